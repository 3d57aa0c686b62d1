/* The scan-line fill on long outlines, beside GLU's tessellator (Debian libglu1-mesa, already
 * linked by the drawing code) on the same points:
 * - Circle: a plain regular polygon of n points.
 * - Letter: a "D" with its hole as text makes it at a high curve resolution: the curved
 *   segments cut into n points each, the straight ones single edges.
 * - LetterCutStraight: the same with the straight segments cut as finely as the curves, which
 *   gives rows of collinear points along the bars.
 * - Squares: n unit squares apart, each its own group.
 * - CircleEdgesOutOfOrder: the circle with its edges given in a scrambled order, as a mesh's
 *   may be (GLU takes a contour in order, so it has no such case).
 * Both fills are timed from adding the points to counting the triangles; GLU is asked for
 * triangles only (an edge-flag callback) with the odd winding rule, which makes the holes. */
#include "QVI_scanfill.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{

struct Point {
  double co[3];
};
using Loop = std::vector<Point>;

Loop circle(int n)
{
  Loop loop(size_t(n), Point{});
  for (int i = 0; i < n; i++) {
    const double t = 2.0 * M_PI * i / n;
    loop[size_t(i)] = {{std::cos(t), std::sin(t), 0.0}};
  }
  return loop;
}

/* Appends the cubic segment p0..p3 cut into res points, the end left to the next segment. */
void add_bezier(Loop &loop, const double p0[2], const double p1[2], const double p2[2],
                const double p3[2], int res)
{
  for (int i = 0; i < res; i++) {
    const double t = double(i) / res, s = 1.0 - t;
    const double a = s * s * s, b = 3.0 * s * s * t, c = 3.0 * s * t * t, d = t * t * t;
    loop.push_back({{a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
                     a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1], 0.0}});
  }
}

void add_line(Loop &loop, const double p0[2], const double p3[2], int res)
{
  const double p1[2] = {p0[0] + (p3[0] - p0[0]) / 3.0, p0[1] + (p3[1] - p0[1]) / 3.0};
  const double p2[2] = {p0[0] + (p3[0] - p0[0]) * 2.0 / 3.0, p0[1] + (p3[1] - p0[1]) * 2.0 / 3.0};
  add_bezier(loop, p0, p1, p2, p3, res);
}

/* A "D": a straight back, top and bottom bars and a round bowl. A font's straight parts are
 * single edges (long edges facing the finely cut bowl), unless cut_straight asks for them to be
 * cut as finely as the curves (rows of collinear points along the bars). */
Loop letter_d(double x0, double y0, double w, double h, int res, bool cut_straight)
{
  const double a[2] = {x0, y0}, b[2] = {x0 + 0.5 * w, y0};
  const double c1[2] = {x0 + 1.05 * w, y0}, c2[2] = {x0 + w, y0 + 0.55 * h / 2};
  const double m[2] = {x0 + w, y0 + h / 2};
  const double d1[2] = {x0 + w, y0 + h - 0.55 * h / 2}, d2[2] = {x0 + 1.05 * w, y0 + h};
  const double e[2] = {x0 + 0.5 * w, y0 + h}, f[2] = {x0, y0 + h};
  const int straight = cut_straight ? res : 1;
  Loop loop;
  add_line(loop, a, b, straight);
  add_bezier(loop, b, c1, c2, m, res);
  add_bezier(loop, m, d1, d2, e, res);
  add_line(loop, e, f, straight);
  add_line(loop, f, a, straight);
  return loop;
}

/* The letter with its hole. */
std::vector<Loop> letter(int res, bool cut_straight)
{
  return {letter_d(0.0, 0.0, 0.6, 1.0, res, cut_straight),
          letter_d(0.12, 0.15, 0.36, 0.7, res, cut_straight)};
}

std::vector<Loop> squares(int n)
{
  std::vector<Loop> loops;
  for (int i = 0; i < n; i++) {
    const double x = 2.0 * (i % 100), y = 2.0 * (i / 100);
    loops.push_back(
        {{{x, y, 0.0}}, {{x + 1.0, y, 0.0}}, {{x + 1.0, y + 1.0, 0.0}}, {{x, y + 1.0, 0.0}}});
  }
  return loops;
}

/* Adds the loops, each edge from a point to the next, in the order of `order` (by edge number,
 * loops one after the other) or along the loops when it is empty; fills and counts the
 * triangles. */
size_t scanfill(const std::vector<Loop> &loops, const std::vector<size_t> &order = {})
{
  std::vector<EditMeshVert *> from, to;
  for (const Loop &loop : loops) {
    const size_t first = from.size();
    for (const Point &p : loop) {
      const float co[3] = {float(p.co[0]), float(p.co[1]), float(p.co[2])};
      from.push_back(QVI_scanfill_add_vert(co));
    }
    for (size_t i = first; i < from.size(); i++) {
      to.push_back(from[i + 1 < from.size() ? i + 1 : first]);
    }
  }
  for (size_t i = 0; i < from.size(); i++) {
    const size_t e = order.empty() ? i : order[i];
    QVI_scanfill_add_edge(from[e], to[e]);
  }
  size_t faces = 0;
  if (QVI_scanfill_triangulate(0)) {
    for (const Link *l = static_cast<const Link *>(fillfacebase.first); l != nullptr; l = l->next) {
      faces++;
    }
  }
  QVI_scanfill_end();
  return faces;
}

/* A fixed scrambled order of n edges. */
std::vector<size_t> scrambled(size_t n)
{
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; i++) {
    order[i] = i;
  }
  uint32_t state = 99u;
  for (size_t i = n; i > 1; i--) {
    state = state * 1664525u + 1013904223u;
    std::swap(order[i - 1], order[state % i]);
  }
  return order;
}

void GLAPIENTRY glu_vertex(void *, void *counter)
{
  (*static_cast<size_t *>(counter))++;
}

void GLAPIENTRY glu_edge_flag(GLboolean, void *) {}

size_t glu_tess(const std::vector<Loop> &loops)
{
  size_t corners = 0;
  GLUtesselator *tess = gluNewTess();
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(glu_vertex));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(glu_edge_flag));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  gluTessNormal(tess, 0.0, 0.0, 1.0);
  gluTessBeginPolygon(tess, &corners);
  for (const Loop &loop : loops) {
    gluTessBeginContour(tess);
    for (const Point &p : loop) {
      gluTessVertex(tess, const_cast<double *>(p.co), const_cast<Point *>(&p));
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  return corners / 3;
}

void BM_ScanFillCircle(benchmark::State &state)
{
  const std::vector<Loop> loops = {circle(int(state.range(0)))};
  for (auto _ : state) {
    benchmark::DoNotOptimize(scanfill(loops));
  }
}
BENCHMARK(BM_ScanFillCircle)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ScanFillCircleEdgesOutOfOrder(benchmark::State &state)
{
  const std::vector<Loop> loops = {circle(int(state.range(0)))};
  const std::vector<size_t> order = scrambled(loops[0].size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(scanfill(loops, order));
  }
}
BENCHMARK(BM_ScanFillCircleEdgesOutOfOrder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GluTessCircle(benchmark::State &state)
{
  const std::vector<Loop> loops = {circle(int(state.range(0)))};
  for (auto _ : state) {
    benchmark::DoNotOptimize(glu_tess(loops));
  }
}
BENCHMARK(BM_GluTessCircle)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/* The argument is the points per curved segment, four in all. */
void BM_ScanFillLetter(benchmark::State &state)
{
  const std::vector<Loop> loops = letter(int(state.range(0)), false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(scanfill(loops));
  }
}
BENCHMARK(BM_ScanFillLetter)->Arg(8192)->Arg(32767)->Unit(benchmark::kMillisecond);

void BM_GluTessLetter(benchmark::State &state)
{
  const std::vector<Loop> loops = letter(int(state.range(0)), false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(glu_tess(loops));
  }
}
BENCHMARK(BM_GluTessLetter)->Arg(8192)->Arg(32767)->Unit(benchmark::kMillisecond);

/* The argument is the points per segment, straight or curved; ten segments in all. */
void BM_ScanFillLetterCutStraight(benchmark::State &state)
{
  const std::vector<Loop> loops = letter(int(state.range(0)), true);
  for (auto _ : state) {
    benchmark::DoNotOptimize(scanfill(loops));
  }
}
BENCHMARK(BM_ScanFillLetterCutStraight)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_GluTessLetterCutStraight(benchmark::State &state)
{
  const std::vector<Loop> loops = letter(int(state.range(0)), true);
  for (auto _ : state) {
    benchmark::DoNotOptimize(glu_tess(loops));
  }
}
BENCHMARK(BM_GluTessLetterCutStraight)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ScanFillSquares(benchmark::State &state)
{
  const std::vector<Loop> loops = squares(int(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(scanfill(loops));
  }
}
BENCHMARK(BM_ScanFillSquares)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_GluTessSquares(benchmark::State &state)
{
  const std::vector<Loop> loops = squares(int(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(glu_tess(loops));
  }
}
BENCHMARK(BM_GluTessSquares)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
