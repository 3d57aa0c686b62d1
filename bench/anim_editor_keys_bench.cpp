/* The animation editors' key tools on one long F-curve, at n and 4n keys: duplicating every
 * key, cleaning, and selecting the columns of every key, the last both frame by frame and with
 * the frames sorted once. Each should grow no faster than n log n. */

#include "ED_keyframes_edit.h"
#include "ED_keyframes_general.h"
#include "ED_keyframing.h"

#include "MEM_guardedalloc.h"
#include "QKE_fcurve.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "curve_types.h"
#include "fcurve_types.h"

#include <benchmark/benchmark.h>

#include <cmath>

/* Keys in frame order, all selected, with runs of equal values for the clean to drop. */
static FCurve *long_curve(int keys)
{
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  fcu->flag = FCURVE_AUTO_HANDLES;
  fcu->bezt = MEM_calloc_array<BezTriple>(size_t(keys), "beztriple");
  fcu->totvert = keys;
  for (int i = 0; i < keys; i++) {
    fcu->bezt[i] = ANIM_bezt_new_key(float(i), float((i / 3) % 5));
  }
  return fcu;
}

static void BM_DuplicateEveryKey(benchmark::State &state)
{
  const int keys = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    FCurve *fcu = long_curve(keys);
    state.ResumeTiming();
    ANIM_fcurve_selected_keys_duplicate(fcu);
    benchmark::DoNotOptimize(fcu->bezt);
    state.PauseTiming();
    QKE_fcurve_destroy(fcu);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_DuplicateEveryKey)->ArgName("keys")->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

static void BM_Clean(benchmark::State &state)
{
  const int keys = int(state.range(0));
  QKE_userdef.keyhandles_new = state.range(1) ? HD_ALIGN : HD_AUTO;
  for (auto _ : state) {
    state.PauseTiming();
    FCurve *fcu = long_curve(keys);
    state.ResumeTiming();
    ANIM_fcurve_clean(fcu, 0.001f);
    benchmark::DoNotOptimize(fcu->bezt);
    state.PauseTiming();
    QKE_fcurve_destroy(fcu);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_Clean)
    ->ArgNames({"keys", "aligned"})
    ->Args({8000, 0})
    ->Args({32000, 0})
    ->Args({8000, 1})
    ->Args({32000, 1})
    ->Unit(benchmark::kMillisecond);

/* The frames of every key, as the selected keys' columns list them. */
static ListBase frames_of(const FCurve *fcu)
{
  ListBase list = {};
  for (int i = 0; i < fcu->totvert; i++) {
    auto *ce = MEM_calloc_struct<cfraElem>("cfraElem");
    ce->cfra = fcu->bezt[i].vec[1][0];
    QVI_list_push_back(&list, ce);
  }
  return list;
}

static void BM_SelectColumnsFrameByFrame(benchmark::State &state)
{
  FCurve *fcu = long_curve(int(state.range(0)));
  ListBase list = frames_of(fcu);
  KeyframeEditFunc test = ANIM_keyframe_test_get(KEYTEST_FRAME);
  KeyframeEditFunc select = ANIM_keyframe_select_get(KEYFRAME_SELECT_ADD);
  for (auto _ : state) {
    for (auto *ce = static_cast<cfraElem *>(list.first); ce; ce = ce->next) {
      KeyframeEditState ked = {};
      ked.f1 = ce->cfra;
      ANIM_fcurve_keyframes_loop(&ked, fcu, test, select, nullptr);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  QVI_list_free_links(&list);
  QKE_fcurve_destroy(fcu);
}
BENCHMARK(BM_SelectColumnsFrameByFrame)
    ->ArgName("keys")
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond);

static void BM_SelectColumnsSortedOnce(benchmark::State &state)
{
  FCurve *fcu = long_curve(int(state.range(0)));
  ListBase list = frames_of(fcu);
  KeyframeEditFunc select = ANIM_keyframe_select_get(KEYFRAME_SELECT_ADD);
  for (auto _ : state) {
    FrameColumns columns = {};
    columns.list = &list;
    ANIM_frame_columns_map(&columns, nullptr);
    KeyframeEditState ked = {};
    ked.data = &columns;
    ANIM_fcurve_keyframes_loop(&ked, fcu, keyframe_ok_on_frames_cb, select, nullptr);
    ANIM_frame_columns_free(&columns);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  QVI_list_free_links(&list);
  QKE_fcurve_destroy(fcu);
}
BENCHMARK(BM_SelectColumnsSortedOnce)
    ->ArgName("keys")
    ->Arg(8000)
    ->Arg(32000)
    ->Arg(128000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
