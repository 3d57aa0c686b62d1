// Copying the active object's vertex groups to the other users of its mesh through the
// operator, with 2500 and 10000 objects sharing the mesh in one scene: the time per object stays
// flat when the shared data is tagged once. The scene is rebuilt outside the timing.

#include "ED_object.h"
#include "ED_object_data.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{

// The context callback provide() receives no pointer of its own, so the scene reaches it through
// this global. It is null outside an iteration, and provide() then answers 0.
Scene *bench_scene = nullptr;

// Answers the single member "object" with the active base's object and returns 1; any other name
// gets 0, meaning not found.
int provide(const bContext *, const char *member, ContextDataResult *result)
{
  if (std::strcmp(member, "object") == 0 && bench_scene && bench_scene->basact) {
    result->ptr.data = bench_scene->basact->object;
    return 1;
  }
  return 0;
}

void BM_VertexGroupCopyToLinked(benchmark::State &state)
{
  const int count = int(state.range(0));
  RNA_init();
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();
  ED_object_operatortypes_register();
  wmOperatorType *ot = WM_operatortype_lookup_silent("OBJECT_OT_vertex_group_copy_to_linked");
  wmWindowManager wm{};
  wmWindow win{};
  bScreen screen{};
  // The screen holds the callback as a bare pointer, so the compiler no longer checks provide()
  // against the signature its caller expects.
  screen.context = reinterpret_cast<void *>(&provide);
  win.screen = &screen;
  ReportList reports{};
  QKE_report_list_init(&reports, RPT_STORE);
  for (auto _ : state) {
    state.PauseTiming();
    bench_scene = QKE_scene_add("Bench");
    bench_scene->lay = 1;
    Base *last = nullptr;
    Object *active = QKE_object_add_of_type_in_row(bench_scene, OB_MESH, &last);
    ED_vgroup_new_named(active, "A");
    ED_vgroup_new_named(active, "B");
    for (int i = 1; i < count; i++) {
      Object *other = QKE_object_add_of_type_in_row(bench_scene, OB_MESH, &last);
      // A new object comes with its own mesh data. That user is dropped before the pointer moves
      // to the active mesh, whose count then rises by one per extra object: 2499 times for
      // Arg(2500).
      QKE_id_user_decrement(static_cast<ID *>(other->data));
      other->data = active->data;
      QKE_id_user_increment(static_cast<ID *>(active->data));
    }
    // provide() reads basact, so it must be set before the operator runs.
    bench_scene->basact = QKE_scene_find_base(active, bench_scene);
    DAG_sort_scene_bases(bench_scene);
    bContext *C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_scene(C, bench_scene);
    wmOperator *op = wm_operator_instance_create(&wm, ot, nullptr, &reports);
    state.ResumeTiming();
    const int result = ot->on_exec(C, op);
    benchmark::DoNotOptimize(result);
    state.PauseTiming();
    // The operator and context go before the main database that holds the scene they refer to.
    WM_operator_release(op);
    wm_notifier_queue_free(&wm);
    CTX_free(C);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    bench_scene = nullptr;
    QKE_globals_init();
    // Tested after the teardown, so breaking out leaves the same fresh globals as a finished
    // iteration.
    if (result != OPERATOR_FINISHED) {
      state.SkipWithError("nothing copied");
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
  QKE_report_list_clear(&reports);
  WM_operatortypes_free_all();
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  RNA_shutdown();
}
// One iteration, because the library would otherwise repeat the costly untimed rebuild until the
// short timed part added up.
BENCHMARK(BM_VertexGroupCopyToLinked)
    ->Arg(2500)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
