/* NURBS curve and surface evaluation (makeNurbcurve, makeNurbfaces) side by side with a plain
 * rational de Boor evaluator over the same control points, knots and parameter samples. */
#include "QKE_curve.h"

#include "MEM_guardedalloc.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// The caller owns the result and releases it with QKE_nurb_free. Fields not set here stay zero
// from the allocation.
Nurb *make_curve(int points, int order)
{
  Nurb *nu = static_cast<Nurb *>(MEM_alloc_block_zeroed(sizeof(Nurb), "bench nurb"));
  nu->type = CU_NURBS;
  nu->pntsu = short(points);
  nu->pntsv = 1;
  nu->orderu = short(order);
  nu->resolu = 12;
  nu->flagu = CU_NURB_ENDPOINT;
  nu->bp = static_cast<BPoint *>(MEM_alloc_block_zeroed(sizeof(BPoint) * size_t(points), "bench bp"));
  for (int a = 0; a < points; a++) {
    nu->bp[a].vec[0] = float(a);
    nu->bp[a].vec[1] = std::sin(float(a));
    nu->bp[a].vec[2] = std::cos(float(a) * 0.5f);
    // Weights cycle through 1, 1.25 and 1.5, so the curve is truly rational and the divide by w
    // matters.
    nu->bp[a].vec[3] = 1.0f + 0.25f * float(a % 3);
  }
  // Comes after the counts, order and flags are set, since nu is all that makeknots has to work
  // from.
  makeknots(nu, 1);
  return nu;
}

Nurb *make_surface(int u, int v, int order)
{
  Nurb *nu = static_cast<Nurb *>(MEM_alloc_block_zeroed(sizeof(Nurb), "bench surface"));
  nu->type = CU_NURBS;
  nu->pntsu = short(u);
  nu->pntsv = short(v);
  nu->orderu = nu->orderv = short(order);
  nu->resolu = nu->resolv = 4;
  nu->flagu = nu->flagv = CU_NURB_ENDPOINT;
  nu->bp = static_cast<BPoint *>(MEM_alloc_block_zeroed(sizeof(BPoint) * size_t(u * v), "bench bp"));
  for (int j = 0; j < v; j++) {
    for (int i = 0; i < u; i++) {
      // Points are stored with u running fastest. BM_SurfaceDeBoor depends on this: neighbours in
      // v lie pntsu apart.
      BPoint &bp = nu->bp[j * u + i];
      bp.vec[0] = float(i);
      bp.vec[1] = float(j);
      bp.vec[2] = std::sin(float(i)) * std::cos(float(j));
      bp.vec[3] = 1.0f + 0.25f * float((i + j) % 3);
    }
  }
  makeknots(nu, 1);
  makeknots(nu, 2);
  return nu;
}

/* ---- The peer: rational de Boor on homogeneous points ---- */

int find_span(const float *knots, int points, int order, float t)
{
  // Binary search keeping knots[lo] <= t < knots[hi], for t inside the curve's range, which runs
  // from knots[order - 1] to knots[points]. With 8 points and order 4 the answer lies between 3
  // and 7.
  int lo = order - 1, hi = points;
  // The end of the range belongs to no half-open span, so it is given to the last one: 7 for 8
  // points.
  if (t >= knots[hi]) {
    return hi - 1;
  }
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (t < knots[mid]) {
      hi = mid;
    }
    else {
      lo = mid;
    }
  }
  return lo;
}

/* Homogeneous control points (x w, y w, z w, w), stride between consecutive ones. */
void de_boor(const float *knots, const float (*hp)[4], int stride, int points, int order, float t,
             float out[4])
{
  const int k = find_span(knots, points, order, t);
  const int p = order - 1;
  // Room for order 16 at most; the benchmarks use order 4.
  float d[16][4];
  for (int j = 0; j <= p; j++) {
    // Only the order points ending at index k affect span k: for k = 5 and order 4, points 2 to 5.
    const float *src = hp[(j + k - p) * stride];
    for (int c = 0; c < 4; c++) {
      d[j][c] = src[c];
    }
  }
  for (int r = 1; r <= p; r++) {
    // Runs downwards because d[j] needs d[j - 1] from the previous round; going upwards would read
    // a value already overwritten.
    for (int j = p; j >= r; j--) {
      const int i = j + k - p;
      const float den = knots[i + p - r + 1] - knots[i];
      // Repeated knots can make the interval empty. Alpha is then 0, which keeps d[j - 1] and
      // avoids dividing by zero.
      const float alpha = den != 0.0f ? (t - knots[i]) / den : 0.0f;
      for (int c = 0; c < 4; c++) {
        d[j][c] = (1.0f - alpha) * d[j - 1][c] + alpha * d[j][c];
      }
    }
  }
  // The result is still homogeneous; callers divide by its fourth component when they want a
  // position.
  for (int c = 0; c < 4; c++) {
    out[c] = d[p][c];
  }
}

// Blending is linear only on points already multiplied by their weight, so this is done once,
// before timing. A point with x = 1 and weight 1.25 is stored as 1.25 and 1.25.
std::vector<float> homogeneous(const Nurb *nu)
{
  const int n = nu->pntsu * nu->pntsv;
  std::vector<float> hp(size_t(4 * n));
  for (int a = 0; a < n; a++) {
    const float w = nu->bp[a].vec[3];
    hp[4 * a] = nu->bp[a].vec[0] * w;
    hp[4 * a + 1] = nu->bp[a].vec[1] * w;
    hp[4 * a + 2] = nu->bp[a].vec[2] * w;
    hp[4 * a + 3] = w;
  }
  return hp;
}

void BM_CurveOurs(benchmark::State &state)
{
  Nurb *nu = make_curve(int(state.range(0)), 4);
  const int n = nu->resolu * SEGMENTSU(nu);
  std::vector<float> out(size_t(3 * n));
  for (auto _ : state) {
    // The clearing is inside the timed loop and counts towards this benchmark; the de Boor version
    // overwrites every float and does none.
    std::fill(out.begin(), out.end(), 0.0f);
    makeNurbcurve(nu, out.data(), nullptr, nullptr, nullptr, nu->resolu, 12);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  QKE_nurb_free(nu);
}

void BM_CurveDeBoor(benchmark::State &state)
{
  Nurb *nu = make_curve(int(state.range(0)), 4);
  const int n = nu->resolu * SEGMENTSU(nu);
  const std::vector<float> hp = homogeneous(nu);
  const float ustart = nu->knotsu[nu->orderu - 1], uend = nu->knotsu[nu->pntsu];
  // Dividing by n - 1 puts the first sample on the start of the range and the last on its end.
  const float ustep = (uend - ustart) / float(n - 1);
  std::vector<float> out(size_t(3 * n));
  for (auto _ : state) {
    float u = ustart;
    for (int s = 0; s < n; s++, u += ustep) {
      float h[4];
      // u is built up by repeated addition, so rounding can carry it slightly past uend; fmin
      // holds it to the range.
      de_boor(nu->knotsu, reinterpret_cast<const float(*)[4]>(hp.data()), 1, nu->pntsu,
              nu->orderu, std::fmin(u, uend), h);
      out[size_t(3 * s)] = h[0] / h[3];
      out[size_t(3 * s + 1)] = h[1] / h[3];
      out[size_t(3 * s + 2)] = h[2] / h[3];
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  QKE_nurb_free(nu);
}

void BM_SurfaceOurs(benchmark::State &state)
{
  const int size = int(state.range(0));
  Nurb *nu = make_surface(size, size, 4);
  // At resolution 4, size 8 gives 32 x 32 = 1024 samples and size 32 gives 128 x 128 = 16384.
  const int totu = nu->pntsu * nu->resolu, totv = nu->pntsv * nu->resolv;
  std::vector<float> out(size_t(3 * totu * totv));
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.0f);
    makeNurbfaces(nu, out.data(), 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * totu * totv);
  QKE_nurb_free(nu);
}

/* Tensor-product de Boor: the v curve of every control column at the sample's v (computed
 * once per v step, as the v bases are), then a u evaluation over those points. */
void BM_SurfaceDeBoor(benchmark::State &state)
{
  const int size = int(state.range(0));
  Nurb *nu = make_surface(size, size, 4);
  const int totu = nu->pntsu * nu->resolu, totv = nu->pntsv * nu->resolv;
  const std::vector<float> hp = homogeneous(nu);
  const float ustart = nu->knotsu[nu->orderu - 1], uend = nu->knotsu[nu->pntsu];
  const float vstart = nu->knotsv[nu->orderv - 1], vend = nu->knotsv[nu->pntsv];
  const float ustep = (uend - ustart) / float(totu - 1), vstep = (vend - vstart) / float(totv - 1);
  std::vector<float> out(size_t(3 * totu * totv));
  // One homogeneous point per control column for each v step: 8 x 32 points, or 1024 floats, at
  // size 8.
  std::vector<float> column(size_t(4 * nu->pntsu * totv));
  for (auto _ : state) {
    float v = vstart;
    for (int j = 0; j < totv; j++, v += vstep) {
      for (int i = 0; i < nu->pntsu; i++) {
        // Starting at point i with a stride of pntsu walks up control column i. The weights are
        // kept in the result, because the u pass has to blend homogeneous points; dividing here
        // would give a different surface.
        de_boor(nu->knotsv, reinterpret_cast<const float(*)[4]>(hp.data()) + i, nu->pntsu,
                nu->pntsv, nu->orderv, std::fmin(v, vend), &column[size_t(4 * (j * nu->pntsu + i))]);
      }
    }
    float u = ustart;
    for (int i = 0; i < totu; i++, u += ustep) {
      for (int j = 0; j < totv; j++) {
        float h[4];
        // Row j of the intermediate points lies contiguous, so this pass uses a stride of 1.
        de_boor(nu->knotsu, reinterpret_cast<const float(*)[4]>(&column[size_t(4 * j * nu->pntsu)]),
                1, nu->pntsu, nu->orderu, std::fmin(u, uend), h);
        // v runs fastest in the output, the reverse of the control points.
        float *o = &out[size_t(3 * (i * totv + j))];
        o[0] = h[0] / h[3];
        o[1] = h[1] / h[3];
        o[2] = h[2] / h[3];
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * totu * totv);
  QKE_nurb_free(nu);
}

}  // namespace

// Both curve benchmarks take the same control point counts, so their results pair up; the surface
// sizes below are points per side.
BENCHMARK(BM_CurveOurs)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(BM_CurveDeBoor)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(BM_SurfaceOurs)->Arg(8)->Arg(32);
BENCHMARK(BM_SurfaceDeBoor)->Arg(8)->Arg(32);

BENCHMARK_MAIN();
