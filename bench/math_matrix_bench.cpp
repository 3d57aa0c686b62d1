/* 4x4 float matrix kernels against Eigen and GLM on the same data.
 *
 * Our matrices are row-major with row vectors (p' = p.M). Read as column-major, the same 16
 * floats are M transposed, which is exactly the column-vector matrix Eigen and GLM expect: so
 * each library works on our memory without any conversion, and our a.b is their B*A. */

#include "QVI_math_matrix.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstring>
#include <random>

namespace
{

// Each timed iteration walks all 256 entries, so the item counts below are iterations times kCount
// and the reported rate is per matrix or per point.
constexpr int kCount = 256;

// The maps below promise Eigen 16-byte alignment, which lets it use aligned loads and stores. The
// type is 64 bytes, a multiple of 16, so every element of an array keeps that alignment, not just
// the first.
struct alignas(16) Mat4 {
  float m[4][4];
};

struct Data {
  Mat4 a[kCount], b[kCount], out[kCount];
  float points[kCount][3];
  float points_out[kCount][4];

  // The seed is fixed, so each run works on the same numbers. Reordering the draws in these loops
  // would change all the data after that point.
  Data()
  {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int n = 0; n < kCount; n++) {
      for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
          /* Diagonally weighted so every matrix is comfortably invertible, yet the pivot search
           * still meets a mix of row exchanges. */
          a[n].m[i][j] = u(rng) + ((i == j && (n & 1)) ? 2.0f : 0.0f);
          b[n].m[i][j] = u(rng);
        }
      }
      // Point coordinates span -10 to 10, ten times the range of the random matrix terms.
      for (int j = 0; j < 3; j++) {
        points[n][j] = 10.0f * u(rng);
      }
    }
  }
};

// Built on the first call and shared by all the benchmarks. They write only to out and points_out,
// so a, b and points stay the same whichever benchmarks run and in whatever order.
Data &data()
{
  static Data d;
  return d;
}

using EMap = Eigen::Map<Eigen::Matrix4f, Eigen::Aligned16>;
using ECMap = Eigen::Map<const Eigen::Matrix4f, Eigen::Aligned16>;

// The tolerance is absolute near zero and relative for large values, with y as the reference: at
// eps 1e-5 a y of 0 allows a difference of 1e-5, and a y of 3 allows 4e-5.
bool near(const float *x, const float *y, int n, float eps)
{
  for (int i = 0; i < n; i++) {
    // Written as a negated <= so that a NaN on either side fails: comparing with NaN gives false,
    // where a plain > test would let it pass.
    if (!(std::fabs(x[i] - y[i]) <= eps * (1.0f + std::fabs(y[i])))) {
      return false;
    }
  }
  return true;
}

/* The layouts line up: all three compute the same products, inverses and points. */
bool same_results()
{
  Data &d = data();
  float ours[4][4], inv[4][4], p[3];
  QVI_m4_mul(ours, d.a[0].m, d.b[0].m);
  // The operands are swapped because (a.b) transposed is b transposed times a transposed. The
  // result can then be compared float by float in memory order, with no transpose.
  Eigen::Matrix4f e = ECMap(&d.b[0].m[0][0]) * ECMap(&d.a[0].m[0][0]);
  glm::mat4 g = glm::make_mat4(&d.b[0].m[0][0]) * glm::make_mat4(&d.a[0].m[0][0]);
  if (!near(&ours[0][0], e.data(), 16, 1e-5f) || !near(&ours[0][0], glm::value_ptr(g), 16, 1e-5f)) {
    return false;
  }
  // Entry 1 has an odd index, so its diagonal was raised by 2 and lies between 1 and 3. The
  // tolerance is ten times looser than for the product, as inversion magnifies rounding.
  QVI_m4_invert(inv, d.a[1].m);
  Eigen::Matrix4f ei = ECMap(&d.a[1].m[0][0]).inverse();
  glm::mat4 gi = glm::inverse(glm::make_mat4(&d.a[1].m[0][0]));
  if (!near(&inv[0][0], ei.data(), 16, 1e-4f) || !near(&inv[0][0], glm::value_ptr(gi), 16, 1e-4f)) {
    return false;
  }
  QVI_m4_transform_point_to(p, d.a[2].m, d.points[2]);
  const float *q = d.points[2];
  // A w of 1 makes the translation terms count. Only x, y and z are compared afterwards, with no
  // divide by w.
  Eigen::Vector4f ep = ECMap(&d.a[2].m[0][0]) * Eigen::Vector4f(q[0], q[1], q[2], 1.0f);
  glm::vec4 gp = glm::make_mat4(&d.a[2].m[0][0]) * glm::vec4(q[0], q[1], q[2], 1.0f);
  return near(p, ep.data(), 3, 1e-5f) && near(p, glm::value_ptr(gp), 3, 1e-5f);
}

bool check(benchmark::State &state)
{
  // The static runs the comparison once per process, on the first call, and later callers reuse
  // the answer. It happens before the timed loops, so it costs them nothing.
  static const bool ok = same_results();
  if (!ok) {
    // Marks the calling benchmark as failed; the caller must still return on false, before its
    // loop and item count.
    state.SkipWithError("libraries disagree on the data layout");
  }
  return ok;
}

/* ---- Multiply ---- */

void BM_Multiply_Qvi(benchmark::State &state)
{
  Data &d = data();
  if (!check(state)) {
    return;
  }
  for (auto _ : state) {
    for (int n = 0; n < kCount; n++) {
      QVI_m4_mul(d.out[n].m, d.a[n].m, d.b[n].m);
    }
    // Makes the compiler treat the results as read, so it can't drop the stores to out as dead.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Multiply_Eigen(benchmark::State &state)
{
  Data &d = data();
  for (auto _ : state) {
    for (int n = 0; n < kCount; n++) {
      // With noalias Eigen writes the product straight into out instead of through a temporary.
      // That holds only because out never overlaps a or b.
      EMap(&d.out[n].m[0][0]).noalias() = ECMap(&d.b[n].m[0][0]) * ECMap(&d.a[n].m[0][0]);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Multiply_Glm(benchmark::State &state)
{
  Data &d = data();
  for (auto _ : state) {
    for (int n = 0; n < kCount; n++) {
      // make_mat4 copies 16 floats into a GLM matrix, so two copies in and one copy out are part
      // of the time measured here.
      const glm::mat4 r = glm::make_mat4(&d.b[n].m[0][0]) * glm::make_mat4(&d.a[n].m[0][0]);
      memcpy(d.out[n].m, glm::value_ptr(r), sizeof(r));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

/* ---- Invert ---- */

void BM_Invert_Qvi(benchmark::State &state)
{
  Data &d = data();
  if (!check(state)) {
    return;
  }
  // Sums the return values so that they are used; DoNotOptimize after the loop keeps the sum
  // itself alive.
  int ok = 0;
  for (auto _ : state) {
    for (int n = 0; n < kCount; n++) {
      ok += QVI_m4_invert(d.out[n].m, d.a[n].m);
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(ok);
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Invert_Eigen(benchmark::State &state)
{
  Data &d = data();
  for (auto _ : state) {
    for (int n = 0; n < kCount; n++) {
      // For a fixed 4x4 size Eigen works from cofactors rather than a pivoting elimination, and
      // inverse() reports no status, so there is nothing to sum as in the Qvi version.
      EMap(&d.out[n].m[0][0]) = ECMap(&d.a[n].m[0][0]).inverse();
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Invert_Glm(benchmark::State &state)
{
  Data &d = data();
  for (auto _ : state) {
    for (int n = 0; n < kCount; n++) {
      const glm::mat4 r = glm::inverse(glm::make_mat4(&d.a[n].m[0][0]));
      memcpy(d.out[n].m, glm::value_ptr(r), sizeof(r));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

/* ---- Point transform: one matrix, many points ---- */

void BM_TransformPoint_Qvi(benchmark::State &state)
{
  Data &d = data();
  if (!check(state)) {
    return;
  }
  for (auto _ : state) {
    for (int n = 0; n < kCount; n++) {
      QVI_m4_transform_point_to(d.points_out[n], d.a[0].m, d.points[n]);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_TransformPoint_Eigen(benchmark::State &state)
{
  Data &d = data();
  // The map holds only a pointer, so the matrix floats are still read from d.a[0] inside the loop.
  const ECMap m(&d.a[0].m[0][0]);
  for (auto _ : state) {
    for (int n = 0; n < kCount; n++) {
      const float *p = d.points[n];
      const Eigen::Vector4f r = m * Eigen::Vector4f(p[0], p[1], p[2], 1.0f);
      // Copies x, y and z and drops w, without a perspective divide.
      memcpy(d.points_out[n], r.data(), sizeof(float[3]));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_TransformPoint_Glm(benchmark::State &state)
{
  Data &d = data();
  // Unlike in the multiply and invert loops, the copy into GLM's type is made once, before timing
  // starts.
  const glm::mat4 m = glm::make_mat4(&d.a[0].m[0][0]);
  for (auto _ : state) {
    for (int n = 0; n < kCount; n++) {
      const float *p = d.points[n];
      const glm::vec4 r = m * glm::vec4(p[0], p[1], p[2], 1.0f);
      memcpy(d.points_out[n], glm::value_ptr(r), sizeof(float[3]));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

} // namespace

BENCHMARK(BM_Multiply_Qvi);
BENCHMARK(BM_Multiply_Eigen);
BENCHMARK(BM_Multiply_Glm);
BENCHMARK(BM_Invert_Qvi);
BENCHMARK(BM_Invert_Eigen);
BENCHMARK(BM_Invert_Glm);
BENCHMARK(BM_TransformPoint_Qvi);
BENCHMARK(BM_TransformPoint_Eigen);
BENCHMARK(BM_TransformPoint_Glm);

BENCHMARK_MAIN();
