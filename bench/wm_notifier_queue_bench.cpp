/* A script's run of data changes: the queue already holds n notifiers (added with a context, so
 * each call queues one) when every further change adds its global notifier again, which the
 * queue must find already there. At n and 4n the time per add should stay flat. */

#include "WM_notifier_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "windowmanager_types.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_GlobalNotifierAlreadyQueued(benchmark::State &state)
{
  const int queued = int(state.range(0));
  Main bmain = {};
  wmWindowManager wm = {};
  QVI_list_push_back(&bmain.window_managers, &wm);
  Main *saved_main = QKE_globals.main;
  QKE_globals.main = &bmain;
  bContext *C = CTX_create();
  CTX_set_window_manager(C, &wm);
  std::vector<int> datums(size_t(queued) + 1);
  for (int i = 0; i < queued; i++) {
    WM_notifier_add(C, 0x105A0000u, &datums[size_t(i)]);
  }
  /* Queued last, so a walk from the head passes every other notifier first. */
  WM_notifier_add_global(0x105A0000u, &datums.back());
  for (auto _ : state) {
    WM_notifier_add_global(0x105A0000u, &datums.back());
  }
  benchmark::DoNotOptimize(wm.queue.last);
  wm_notifier_queue_free(&wm);
  CTX_free(C);
  QKE_globals.main = saved_main;
}
BENCHMARK(BM_GlobalNotifierAlreadyQueued)->Arg(25000)->Arg(100000);

BENCHMARK_MAIN();
