/* Keys added to one F-curve one at a time, as a script's keyframe_points.add does: in frame
 * order and scattered, with the handles recalculated at each key and with fast insertion. At n
 * and 4n keys the time per key should grow no faster than the key search. And a key reached by
 * its index through the data access, as a script's keyframe_points[i] does, at n and 4n keys:
 * the time per read should not grow at all. */

#include "QKE_fcurve.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "RNA_access.h"
#include "curve_types.h"
#include "fcurve_types.h"

#include <benchmark/benchmark.h>

static void BM_FCurveKeysAddedOneByOne(benchmark::State &state)
{
  const int keys = int(state.range(0));
  const int options = state.range(1) ? FCURVE_INSERT_FAST : 0;
  const bool scattered = state.range(2) != 0;
  QKE_userdef.keyhandles_new = HD_AUTO;
  for (auto _ : state) {
    FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
    fcu->flag = FCURVE_AUTO_HANDLES;
    for (int i = 0; i < keys; i++) {
      /* 7919 is prime to every n used, so the scattered frames are all different. */
      const int frame = scattered ? int((long(i) * 7919) % keys) : i;
      QKE_fcurve_point_insert(fcu, float(frame), float(i % 13), options);
    }
    benchmark::DoNotOptimize(fcu->bezt);
    QKE_fcurve_destroy(fcu);
  }
  state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_FCurveKeysAddedOneByOne)
    ->ArgNames({"keys", "fast", "scattered"})
    ->Args({8000, 0, 0})
    ->Args({32000, 0, 0})
    ->Args({8000, 1, 0})
    ->Args({32000, 1, 0})
    ->Args({8000, 0, 1})
    ->Args({32000, 0, 1})
    ->Unit(benchmark::kMillisecond);

static void BM_FCurveKeyByIndex(benchmark::State &state)
{
  const int keys = int(state.range(0));
  RNA_init();
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  for (int i = 0; i < keys; i++) {
    QKE_fcurve_point_insert(fcu, float(i), 0.0f, FCURVE_INSERT_FAST);
  }
  PointerRNA ptr;
  RNA_pointer_make(nullptr, RNA_struct_find("FCurve"), fcu, &ptr);
  PropertyRNA *prop = RNA_struct_lookup_property(&ptr, "keyframe_points");
  int index = 0;
  for (auto _ : state) {
    PointerRNA key;
    RNA_property_collection_find_by_index(&ptr, prop, keys - 1 - index, &key);
    benchmark::DoNotOptimize(key.data);
    index = (index + 1) % keys;
  }
  QKE_fcurve_destroy(fcu);
  RNA_shutdown();
}
BENCHMARK(BM_FCurveKeyByIndex)->Arg(25000)->Arg(100000);

BENCHMARK_MAIN();
