/* Conformal unwrap of an open hemisphere (a pole fan of 500 triangles plus 198 bands of 500 quads,
 * 198,500 triangles) with two pinned vertices on the rim, opposite each other. The parametrizer's
 * build, conformal solve (no flattening) and pack are compared with CGAL's
 * LSCM_parameterizer_3 holding the same two vertices (Debian libcgal-dev, with its default
 * Eigen solver). The second pair times a live re-solve with a moved pin, which reuses the
 * kept factorisation, against the first live solve. The CGAL run parameterises a mesh built
 * before timing; the parametrizer's build from the caller's arrays is inside its timing. */

#include "UV_parametrizer.h"

#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_parameterization/LSCM_parameterizer_3.h>
#include <CGAL/Surface_mesh_parameterization/Two_vertices_parameterizer_3.h>
#include <CGAL/Surface_mesh_parameterization/parameterize.h>
#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{

const int SEGMENTS = 500;
const int RINGS = 200; /* the pole is ring 0 */

struct Hemisphere {
  std::vector<std::array<float, 3>> co;
  std::vector<std::array<int, 4>> faces; /* [3] == -1 for triangles */
  int pin_a, pin_b;

  Hemisphere()
  {
    co.push_back({0.0f, 0.0f, 1.0f});
    for (int r = 1; r < RINGS; r++) {
      const double theta = 0.5 * M_PI * double(r) / double(RINGS - 1);
      for (int s = 0; s < SEGMENTS; s++) {
        const double phi = 2.0 * M_PI * double(s) / double(SEGMENTS);
        co.push_back({float(std::sin(theta) * std::cos(phi)),
                      float(std::sin(theta) * std::sin(phi)), float(std::cos(theta))});
      }
    }
    auto ring = [](int r, int s) { return 1 + (r - 1) * SEGMENTS + (s % SEGMENTS); };
    for (int s = 0; s < SEGMENTS; s++) {
      faces.push_back({0, ring(1, s), ring(1, s + 1), -1});
    }
    for (int r = 1; r < RINGS - 1; r++) {
      for (int s = 0; s < SEGMENTS; s++) {
        faces.push_back({ring(r, s), ring(r + 1, s), ring(r + 1, s + 1), ring(r, s + 1)});
      }
    }
    pin_a = ring(RINGS - 1, 0);
    pin_b = ring(RINGS - 1, SEGMENTS / 2);
  }
};

const Hemisphere &hemisphere()
{
  static Hemisphere h;
  return h;
}

/* Per-corner UVs, pins and selection in the layout the parametrizer reads. */
struct Corners {
  std::vector<std::array<float, 2>> uv;
  std::vector<ParamBool> pin, select;
};

Corners corners_for(const Hemisphere &m)
{
  Corners c;
  for (const auto &f : m.faces) {
    for (int k = 0; k < 4; k++) {
      const int v = f[k];
      c.uv.push_back({0.0f, 0.0f});
      c.pin.push_back(0);
      c.select.push_back(0);
      if (v == m.pin_a) {
        c.uv.back() = {0.0f, 0.5f};
        c.pin.back() = c.select.back() = 1;
      }
      else if (v == m.pin_b) {
        c.uv.back() = {1.0f, 0.5f};
        c.pin.back() = c.select.back() = 1;
      }
    }
  }
  return c;
}

PHandle *build(const Hemisphere &m, Corners &c)
{
  PHandle *h = param_handle_create();
  for (size_t i = 0; i < m.faces.size(); i++) {
    const auto &f = m.faces[i];
    const int n = f[3] < 0 ? 3 : 4;
    ParamKey keys[4];
    float *cos[4], *uvs[4];
    for (int k = 0; k < n; k++) {
      keys[k] = f[k];
      cos[k] = const_cast<float *>(m.co[f[k]].data());
      uvs[k] = c.uv[4 * i + k].data();
    }
    param_handle_add_face(h, ParamKey(i), n, keys, cos, uvs, &c.pin[4 * i], &c.select[4 * i]);
  }
  param_handle_build_charts(h, false, false);
  return h;
}

void BM_ParametrizerUnwrap(benchmark::State &state)
{
  const Hemisphere &m = hemisphere();
  Corners c = corners_for(m);
  for (auto _ : state) {
    PHandle *h = build(m, c);
    param_conformal_begin(h, false, false);
    param_conformal_solve(h);
    param_conformal_end(h);
    param_pack_charts(h, 0.0f);
    param_write_uvs(h);
    param_handle_free(h);
    benchmark::DoNotOptimize(c.uv.data());
  }
  state.counters["triangles"] = double(m.faces.size() * 2 - SEGMENTS);
}
BENCHMARK(BM_ParametrizerUnwrap)->Unit(benchmark::kMillisecond)->Iterations(3);

using Kernel = CGAL::Simple_cartesian<double>;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
using VertexIndex = SurfaceMesh::Vertex_index;
namespace SMP = CGAL::Surface_mesh_parameterization;

void BM_CgalLscm(benchmark::State &state)
{
  const Hemisphere &m = hemisphere();
  SurfaceMesh sm;
  std::vector<VertexIndex> verts;
  for (const auto &p : m.co) {
    verts.push_back(sm.add_vertex(Kernel::Point_3(p[0], p[1], p[2])));
  }
  for (const auto &f : m.faces) {
    /* The same diagonals as the parametrizer's quad split would pick are not needed: CGAL
     * takes triangles, so each quad is split along 0-2 here. */
    sm.add_face(verts[f[0]], verts[f[1]], verts[f[2]]);
    if (f[3] >= 0) {
      sm.add_face(verts[f[0]], verts[f[2]], verts[f[3]]);
    }
  }
  const auto border = CGAL::Polygon_mesh_processing::longest_border(sm).first;
  auto uv_map = sm.add_property_map<VertexIndex, Kernel::Point_2>("v:uv").first;
  using Border = SMP::Two_vertices_parameterizer_3<SurfaceMesh>;
  using Lscm = SMP::LSCM_parameterizer_3<SurfaceMesh, Border>;
  int status = 0;
  for (auto _ : state) {
    Lscm lscm(Border(verts[m.pin_a], verts[m.pin_b]));
    status |= int(SMP::parameterize(sm, lscm, border, uv_map));
    benchmark::DoNotOptimize(&uv_map);
  }
  if (status != 0) {
    state.SkipWithError("CGAL parameterisation failed");
  }
  state.counters["triangles"] = double(sm.number_of_faces());
}
BENCHMARK(BM_CgalLscm)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ParametrizerLiveFirstSolve(benchmark::State &state)
{
  const Hemisphere &m = hemisphere();
  Corners c = corners_for(m);
  for (auto _ : state) {
    state.PauseTiming();
    PHandle *h = build(m, c);
    state.ResumeTiming();
    param_conformal_begin(h, true, false);
    param_conformal_solve(h);
    state.PauseTiming();
    param_conformal_end(h);
    param_handle_free(h);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ParametrizerLiveFirstSolve)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ParametrizerLiveResolveMovedPin(benchmark::State &state)
{
  const Hemisphere &m = hemisphere();
  Corners c = corners_for(m);
  PHandle *h = build(m, c);
  param_conformal_begin(h, true, false);
  param_conformal_solve(h);
  float shift = 0.0f;
  for (auto _ : state) {
    shift += 0.01f;
    for (size_t i = 0; i < c.uv.size(); i++) {
      if (c.pin[i] && c.uv[i][0] > 0.5f) {
        c.uv[i][1] = 0.5f + shift;
      }
    }
    param_conformal_solve(h);
    param_write_uvs(h);
  }
  param_conformal_end(h);
  param_handle_free(h);
}
BENCHMARK(BM_ParametrizerLiveResolveMovedPin)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
