/* Union of two overlapping UV spheres: the boolean modeller beside CGAL's corefinement
 * (exact predicates, inexact constructions) on the same triangles. */
#include "BOP_Boolean.h"
#include "BOP_ThreadPool.h"
#include "CSG_BooleanOps.h"

#include "boolop_cgal_shapes.h"

#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

struct Triangles {
  const Shape &shape;
  size_t pos = 0;
};

int v_done(CSG_IteratorPtr h)
{
  const Triangles *t = static_cast<Triangles *>(h);
  return t->pos >= t->shape.verts.size();
}
int f_done(CSG_IteratorPtr h)
{
  const Triangles *t = static_cast<Triangles *>(h);
  return t->pos >= t->shape.faces.size();
}
void v_fill(CSG_IteratorPtr h, void *e)
{
  const Triangles *t = static_cast<Triangles *>(h);
  *static_cast<CSG_VertexElement *>(e) = t->shape.verts[t->pos];
}
void f_fill(CSG_IteratorPtr h, void *e)
{
  const Triangles *t = static_cast<Triangles *>(h);
  *static_cast<CSG_FaceElement *>(e) = t->shape.faces[t->pos];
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
  explicit Input(const Shape &s) : v{s}, f{s}
  {
    vit = {&v, v_done, v_fill, step, reset, int(s.verts.size())};
    fit = {&f, f_done, f_fill, step, reset, int(s.faces.size())};
  }
};

/* range(0) rings; segs = 2 * rings, so about 4 * rings^2 triangles a sphere (quads counted
 * as two) */
Shape sphere_a(int rings)
{
  return sphere(0, 0, 0, 1, 2 * rings, rings);
}
/* its source faces follow A's, as the modifier numbers them */
Shape sphere_b(int rings)
{
  Shape s = sphere(0.61f, 0.23f, 0.17f, 0.8f, 2 * rings, rings);
  const int first = int(sphere_a(rings).faces.size());
  for (CSG_FaceElement &f : s.faces) {
    f.source_face += first;
  }
  return s;
}

size_t triangles(const Shape &s)
{
  size_t n = 0;
  for (const CSG_FaceElement &f : s.faces) {
    n += size_t(f.vertex_count - 2);
  }
  return n;
}

void BM_BoolopUnion(benchmark::State &state)
{
  const Shape a = sphere_a(int(state.range(0))), b = sphere_b(int(state.range(0)));
  BOP_setThreadCount(int(state.range(1)));
  for (auto _ : state) {
    Input ia(a), ib(b);
    std::unique_ptr<CSG_ResultMesh> r;
    BOP_runBoolean(BOP_UNION, r, ia.fit, ia.vit, ib.fit, ib.vit, 0);
    benchmark::DoNotOptimize(r);
  }
  BOP_setThreadCount(0);
  state.counters["triangles"] = double(triangles(a));
}

void BM_CGALCorefineUnion(benchmark::State &state)
{
  const Shape a = sphere_a(int(state.range(0))), b = sphere_b(int(state.range(0)));
  for (auto _ : state) {
    SurfaceMesh ma = to_cgal(a), mb = to_cgal(b), out;
    benchmark::DoNotOptimize(CGAL::Polygon_mesh_processing::corefine_and_compute_union(ma, mb, out));
  }
  state.counters["triangles"] = double(triangles(a));
}

}  // namespace

/* 71 rings: 19,880 triangles a sphere; the second argument is the thread count, 0 the
 * default */
BENCHMARK(BM_BoolopUnion)
    ->ArgNames({"rings", "threads"})
    ->ArgsProduct({{22, 71}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_CGALCorefineUnion)->Arg(22)->Arg(71)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
