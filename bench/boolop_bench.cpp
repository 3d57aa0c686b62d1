/* Union of two overlapping UV spheres: the boolean modeller beside CGAL's corefinement
 * (exact predicates, inexact constructions) on the same triangles. */
#include "BOP_Boolean.h"
#include "CSG_BooleanOps.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

struct Triangles {
  std::vector<CSG_VertexElement> verts;
  std::vector<CSG_FaceElement> faces;
  size_t pos = 0;
};

/* About 2 * segs * (rings - 1) outward triangles. */
Triangles sphere(float cx, float cy, float cz, float r, int segs, int rings)
{
  Triangles s;
  s.verts.push_back({{cx, cy, cz + r}});
  for (int i = 1; i < rings; i++) {
    const double th = M_PI * i / rings;
    for (int j = 0; j < segs; j++) {
      const double ph = 2.0 * M_PI * j / segs;
      s.verts.push_back({{float(cx + r * std::sin(th) * std::cos(ph)),
                          float(cy + r * std::sin(th) * std::sin(ph)),
                          float(cz + r * std::cos(th))}});
    }
  }
  const int south = int(s.verts.size());
  s.verts.push_back({{cx, cy, cz - r}});
  auto at = [&](int ring, int j) { return 1 + (ring - 1) * segs + (j % segs); };
  int src = 0;
  for (int j = 0; j < segs; j++) {
    s.faces.push_back({{0, at(1, j), at(1, j + 1), 0}, 3, src++});
    s.faces.push_back({{south, at(rings - 1, j + 1), at(rings - 1, j), 0}, 3, src++});
  }
  for (int i = 1; i + 1 < rings; i++) {
    for (int j = 0; j < segs; j++) {
      s.faces.push_back({{at(i, j), at(i + 1, j), at(i + 1, j + 1), 0}, 3, src++});
      s.faces.push_back({{at(i, j), at(i + 1, j + 1), at(i, j + 1), 0}, 3, src++});
    }
  }
  return s;
}

int v_done(CSG_IteratorPtr h)
{
  const Triangles *t = static_cast<Triangles *>(h);
  return t->pos >= t->verts.size();
}
int f_done(CSG_IteratorPtr h)
{
  const Triangles *t = static_cast<Triangles *>(h);
  return t->pos >= t->faces.size();
}
void v_fill(CSG_IteratorPtr h, void *e)
{
  const Triangles *t = static_cast<Triangles *>(h);
  *static_cast<CSG_VertexElement *>(e) = t->verts[t->pos];
}
void f_fill(CSG_IteratorPtr h, void *e)
{
  const Triangles *t = static_cast<Triangles *>(h);
  *static_cast<CSG_FaceElement *>(e) = t->faces[t->pos];
}
void step(CSG_IteratorPtr h)
{
  static_cast<Triangles *>(h)->pos++;
}
void reset(CSG_IteratorPtr h)
{
  static_cast<Triangles *>(h)->pos = 0;
}

/* Separate position counters for the vertex and the face walk of one input. */
struct Input {
  Triangles v, f;
  CSG_Iterator vit, fit;
  explicit Input(const Triangles &t) : v(t), f(t)
  {
    vit = {&v, v_done, v_fill, step, reset, int(v.verts.size())};
    fit = {&f, f_done, f_fill, step, reset, int(f.faces.size())};
  }
};

SurfaceMesh to_cgal(const Triangles &s)
{
  SurfaceMesh m;
  std::vector<SurfaceMesh::Vertex_index> v;
  for (const CSG_VertexElement &p : s.verts) {
    v.push_back(m.add_vertex(Kernel::Point_3(p.position[0], p.position[1], p.position[2])));
  }
  for (const CSG_FaceElement &f : s.faces) {
    m.add_face(v[f.vertex_index[0]], v[f.vertex_index[1]], v[f.vertex_index[2]]);
  }
  return m;
}

/* range(0) rings; segs = 2 * rings, so about 4 * rings^2 triangles a sphere */
Triangles sphere_a(int rings)
{
  return sphere(0, 0, 0, 1, 2 * rings, rings);
}
Triangles sphere_b(int rings)
{
  return sphere(0.61f, 0.23f, 0.17f, 0.8f, 2 * rings, rings);
}

void BM_BoolopUnion(benchmark::State &state)
{
  const Triangles a = sphere_a(int(state.range(0))), b = sphere_b(int(state.range(0)));
  for (auto _ : state) {
    Input ia(a), ib(b);
    std::unique_ptr<CSG_ResultMesh> r;
    BOP_runBoolean(BOP_UNION, r, ia.fit, ia.vit, ib.fit, ib.vit, 0);
    benchmark::DoNotOptimize(r);
  }
  state.counters["triangles"] = double(a.faces.size());
}

void BM_CGALCorefineUnion(benchmark::State &state)
{
  const Triangles a = sphere_a(int(state.range(0))), b = sphere_b(int(state.range(0)));
  for (auto _ : state) {
    SurfaceMesh ma = to_cgal(a), mb = to_cgal(b), out;
    benchmark::DoNotOptimize(CGAL::Polygon_mesh_processing::corefine_and_compute_union(ma, mb, out));
  }
  state.counters["triangles"] = double(a.faces.size());
}

}  // namespace

/* 71 rings: 19,880 triangles a sphere */
BENCHMARK(BM_BoolopUnion)->Arg(22)->Arg(71)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CGALCorefineUnion)->Arg(22)->Arg(71)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
