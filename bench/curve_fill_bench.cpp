/* Filling a 2D curve's closed outlines into triangles character by character, as every
 * evaluation of a text object does: a row of letters of one 48-point outline each, like a text
 * of that many characters (a text object made from a text block holds up to 32766). */
#include "QKE_displist.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

constexpr int kPoints = 48;

void BM_FillLettersInARow(benchmark::State &state)
{
  ListBase outlines = {nullptr, nullptr};
  for (int c = 0; c < int(state.range(0)); c++) {
    DisplayList *dl = QKE_displist_new(DL_POLYGON);
    dl->parts = 1;
    dl->points = kPoints;
    dl->charIndex = c;
    dl->verts = static_cast<float *>(
        MEM_alloc_block_zeroed(sizeof(float[3]) * kPoints, "bench outline"));
    for (int a = 0; a < kPoints; a++) {
      const float angle = 2.0f * float(M_PI) * float(a) / float(kPoints);
      dl->verts[3 * a] = float(c) * 1.2f + 0.5f * std::cos(angle);
      dl->verts[3 * a + 1] = 0.5f * std::sin(angle);
    }
    QVI_list_push_back(&outlines, dl);
  }
  for (auto _ : state) {
    ListBase filled = {nullptr, nullptr};
    filldisplist(&outlines, &filled);
    benchmark::DoNotOptimize(filled.first);
    QKE_displist_free_list(&filled);
  }
  QKE_displist_free_list(&outlines);
}
BENCHMARK(BM_FillLettersInARow)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
