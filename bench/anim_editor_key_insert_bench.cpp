/* Keys added one at a time to one F-curve by the animation editors' insertion (as keying from the
 * graph editor, dope sheet or timeline does): in frame order, backwards and scattered, with the
 * handles recalculated at each key and with fast insertion. At n and 4n keys the time per key
 * should grow no faster than the key search, backwards and scattered aside (their keys move up
 * one in the array). */

#include "ED_keyframing.h"

#include "MEM_guardedalloc.h"
#include "QKE_fcurve.h"
#include "QKE_global.h"
#include "curve_types.h"
#include "fcurve_types.h"

#include <benchmark/benchmark.h>

enum Order { IN_ORDER, BACKWARDS, SCATTERED };

static void BM_EditorKeysAddedOneByOne(benchmark::State &state)
{
  const int keys = int(state.range(0));
  const short flag = state.range(1) ? KEYINS_FAST : 0;
  const Order order = Order(state.range(2));
  QKE_userdef.keyhandles_new = HD_AUTO;
  for (auto _ : state) {
    FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
    fcu->flag = FCURVE_AUTO_HANDLES;
    for (int i = 0; i < keys; i++) {
      /* 7919 is prime to every n used, so the scattered frames are all different. */
      const int frame = order == IN_ORDER  ? i :
                        order == BACKWARDS ? keys - 1 - i :
                                             int((long(i) * 7919) % keys);
      ANIM_fcurve_key_insert(fcu, float(frame), float(i % 13), flag);
    }
    benchmark::DoNotOptimize(fcu->bezt);
    QKE_fcurve_destroy(fcu);
  }
  state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_EditorKeysAddedOneByOne)
    ->ArgNames({"keys", "fast", "order"})
    ->Args({4000, 0, IN_ORDER})
    ->Args({16000, 0, IN_ORDER})
    ->Args({4000, 0, BACKWARDS})
    ->Args({16000, 0, BACKWARDS})
    ->Args({4000, 0, SCATTERED})
    ->Args({16000, 0, SCATTERED})
    ->Args({4000, 1, IN_ORDER})
    ->Args({16000, 1, IN_ORDER})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
