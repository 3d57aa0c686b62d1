/* A script's bulk object calls through the data access layer, at n and 4n objects: n calls of
 * bpy.data.objects.new(name, mesh) on one shared mesh with two material slots, of
 * bpy.data.objects.remove(ob) on as many unused objects, and of scene.objects.unlink(ob) on a
 * scene holding n of them. A call whose work follows the objects there are grows 16-fold from n
 * to 4n; one whose work follows what it changes grows 4-fold. Our only peer is ourselves. */

#include "RNA_access.h"
#include "rna_internal.h"

#include "QKE_anim.h"
#include "QKE_depsgraph.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_report.h"
#include "QKE_scene.h"

#include "mesh_types.h"
#include "object_types.h"
#include "report_types.h"
#include "scene_types.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

void start_kernels()
{
  static bool started = false;
  if (!started) {
    QKE_kernel_init();
    QKE_geometry_init();
    QKE_anim_hooks_install();
    started = true;
  }
}

/* A fresh main database with the data-access layer over it. */
struct Session {
  ReportList reports = {};
  PointerRNA main_ptr = {};

  Session()
  {
    start_kernels();
    QKE_globals_init();
    RNA_init();
    QKE_report_list_init(&reports, RPT_STORE);
    RNA_pointer_make_for_main(QKE_globals.main, &main_ptr);
  }
  ~Session()
  {
    QKE_report_list_clear(&reports);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    RNA_shutdown();
  }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  /* The container of a collection property of owner: its methods' pointer. */
  static PointerRNA container(PointerRNA *owner, const char *collection)
  {
    PointerRNA ptr = {};
    PropertyRNA *prop = RNA_struct_lookup_property(owner, collection);
    if (!prop || !RNA_property_collection_api_pointer(owner, prop, &ptr)) {
      ptr = {};
    }
    return ptr;
  }

  /* Calls method of ptr with up to two parameters; the pointer it returns, if any. */
  template <typename A, typename B = void *>
  void *call(PointerRNA *ptr, const char *method_name, const char *a_name, A a,
             const char *b_name = nullptr, B b = nullptr)
  {
    MethodRNA *method = RNA_struct_find_method(ptr, method_name);
    if (!method) {
      return nullptr;
    }
    MethodParameterList list;
    RNA_parameter_list_create(&list, ptr, method);
    RNA_parameter_store_by_name(&list, a_name, &a);
    if (b_name) {
      RNA_parameter_store_by_name(&list, b_name, &b);
    }
    RNA_method_call(nullptr, &reports, ptr, method, &list);
    void *result = nullptr;
    if (method->c_ret) {
      void *slot = nullptr;
      RNA_parameter_locate_by_name(&list, method->c_ret->identifier, &slot);
      result = slot ? *static_cast<void **>(slot) : nullptr;
    }
    RNA_parameter_list_release(&list);
    return result;
  }

  /* The shared mesh, two materials in its slots. */
  ID *shared_mesh()
  {
    PointerRNA meshes = container(&main_ptr, "meshes");
    ID *mesh = static_cast<ID *>(call(&meshes, "new", "name", "Shared"));
    Object *first = new_object("Slots", mesh);
    QKE_object_material_assign(first, QKE_material_add("A"), 1);
    QKE_object_material_assign(first, QKE_material_add("B"), 2);
    return mesh;
  }

  Object *new_object(const char *name, ID *data)
  {
    PointerRNA objects = container(&main_ptr, "objects");
    return static_cast<Object *>(call(&objects, "new", "name", name, "object_data", data));
  }

  std::vector<Object *> new_objects(int count, ID *data)
  {
    std::vector<Object *> made;
    PointerRNA objects = container(&main_ptr, "objects");
    for (int i = 0; i < count; i++) {
      const std::string name = "Ob" + std::to_string(i);
      made.push_back(static_cast<Object *>(
          call(&objects, "new", "name", name.c_str(), "object_data", data)));
    }
    return made;
  }

  /* Calls method of the collection once for each object, as its "object" parameter. */
  void call_each(PointerRNA *collection, const char *method_name, const std::vector<Object *> &obs)
  {
    for (Object *ob : obs) {
      call(collection, method_name, "object", ob);
    }
  }

  bool failed() const
  {
    return reports.list.first != nullptr;
  }
};

/* Ends the timed calls: the run fails as `what` where they reported an error or `done` finds
 * their work undone. Timing stays paused, so that the session's end is not timed either. */
template <typename Done>
void check_run(benchmark::State &state, const Session &session, const char *what, Done done)
{
  state.PauseTiming();
  if (session.failed() || !done()) {
    state.SkipWithError(what);
  }
}

void bm_objects_new(benchmark::State &state)
{
  const int count = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      Session session;
      ID *mesh = session.shared_mesh();
      state.ResumeTiming();
      std::vector<Object *> made = session.new_objects(count, mesh);
      check_run(state, session, "objects.new failed", [&] { return made.back()->totcol == 2; });
    }
    state.ResumeTiming();
  }
}

void bm_objects_remove(benchmark::State &state)
{
  const int count = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      Session session;
      ID *mesh = session.shared_mesh();
      std::vector<Object *> made = session.new_objects(count, mesh);
      PointerRNA objects = Session::container(&session.main_ptr, "objects");
      state.ResumeTiming();
      session.call_each(&objects, "remove", made);
      check_run(state, session, "objects.remove failed", [&] { return mesh->us == 1; });
    }
    state.ResumeTiming();
  }
}

void bm_scene_objects_unlink(benchmark::State &state)
{
  const int count = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      Session session;
      ID *mesh = session.shared_mesh();
      std::vector<Object *> made = session.new_objects(count, mesh);
      Scene *scene = QKE_scene_add("Scene");
      PointerRNA scene_ptr;
      RNA_pointer_make_for_id(&scene->id, &scene_ptr);
      PointerRNA objects = Session::container(&scene_ptr, "objects");
      session.call_each(&objects, "link", made);
      state.ResumeTiming();
      session.call_each(&objects, "unlink", made);
      check_run(state, session, "scene.objects.unlink failed",
                [&] { return scene->base.first == nullptr; });
    }
    state.ResumeTiming();
  }
}

} // namespace

BENCHMARK(bm_objects_new)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_objects_remove)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_scene_objects_unlink)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
