/* Sorting a 2D curve's closed lists into outlines and holes, as every evaluation of a text
 * object does: a row of letters, each an outline with a hole, like a text body of that many
 * characters (8191 at most). */
#include "QKE_curve.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

/* A closed polygon of kPoints points round the centre, as a glyph's evaluated curve has them. */
constexpr int kPoints = 48;

Nurb *ring(float x, float y, float radius)
{
  Nurb *nu = static_cast<Nurb *>(MEM_alloc_block_zeroed(sizeof(Nurb), "bench nurb"));
  nu->type = CU_POLY;
  nu->flagu = CU_NURB_CYCLIC;
  nu->pntsu = kPoints;
  nu->pntsv = 1;
  nu->orderu = nu->orderv = 4;
  nu->resolu = nu->resolv = 12;
  nu->bp = static_cast<BPoint *>(MEM_alloc_block_zeroed(sizeof(BPoint) * kPoints, "bench bp"));
  for (int a = 0; a < kPoints; a++) {
    const float angle = 2.0f * float(M_PI) * float(a) / float(kPoints);
    nu->bp[a].vec[0] = x + radius * std::cos(angle);
    nu->bp[a].vec[1] = y + radius * std::sin(angle);
    nu->bp[a].vec[3] = 1.0f;
    nu->bp[a].radius = nu->bp[a].weight = 1.0f;
  }
  makeknots(nu, 1);
  return nu;
}

void BM_BevelListLettersInARow(benchmark::State &state)
{
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();
  Object *ob = QKE_object_add_of_type(nullptr, OB_CURVE);
  Curve *cu = static_cast<Curve *>(ob->data);
  cu->flag &= ~CU_3D;
  for (int i = 0; i < int(state.range(0)); i++) {
    QVI_list_push_back(&cu->nurb, ring(float(i) * 1.2f, 0.0f, 0.5f));
    QVI_list_push_back(&cu->nurb, ring(float(i) * 1.2f, 0.0f, 0.25f));
  }
  for (auto _ : state) {
    makeBevelList(ob);
    benchmark::DoNotOptimize(cu->bev.first);
  }
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
}
BENCHMARK(BM_BevelListLettersInARow)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
