/* Linking objects into a scene one at a time, as a script's scene.objects.link() does: each
 * link checks that the object has no base yet and sorts the bases. Through the graph of the
 * last sort (DAG_scene_surely_lacks_object, DAG_sort_scene_bases_pushed) beside the peer, a walk
 * over the bases and the full sort per link (how every link went before). The objects depend on
 * nothing but the scene, as fresh ones from a script do. */

#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_scene.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "object_types.h"
#include "scene_types.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

std::vector<Object *> make_objects(int count)
{
  QKE_globals_init();
  std::vector<Object *> objects;
  for (int i = 0; i < count; i++) {
    Object *ob = static_cast<Object *>(QKE_id_alloc_record(ID_OB));
    ob->id.name[0] = 'O';
    ob->id.name[1] = 'B';
    ob->lay = 1;
    QVI_list_push_back(&QKE_globals.main->objects, ob);
    objects.push_back(ob);
  }
  return objects;
}

template <bool through_graph> void bm_link_in_turn(benchmark::State &state)
{
  const int count = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Object *> objects = make_objects(count);
    Scene *scene = QKE_scene_add("Bench");
    state.ResumeTiming();
    for (int i = 0; i < count; i++) {
      Object *ob = objects[size_t(i)];
      const bool lacks = through_graph && DAG_scene_surely_lacks_object(scene, ob);
      if (!lacks && QKE_scene_find_base(ob, scene)) {
        state.SkipWithError("linked twice");
        break;
      }
      Base *base = QKE_scene_add_base(scene, ob);
      if (through_graph) {
        DAG_sort_scene_bases_pushed(scene, base);
      } else {
        DAG_sort_scene_bases(scene);
      }
    }
    state.PauseTiming();
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    state.ResumeTiming();
  }
}

} // namespace

BENCHMARK_TEMPLATE(bm_link_in_turn, true)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(bm_link_in_turn, false)
    ->Arg(2500)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
