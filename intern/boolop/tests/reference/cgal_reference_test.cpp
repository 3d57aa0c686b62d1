/* The operations beside CGAL's corefinement (exact predicates, inexact constructions) on the
 * same closed meshes: both results must enclose the same volume. */
#include "BOP_Boolean.h"
#include "boolop_test_input.h"

#include "boolop_cgal_shapes.h"

#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;

double volume(const CSG_ResultMesh &m)
{
  double v = 0.0;
  for (const CSG_ResultFace &f : m.faces) {
    const MT_Point3 &p0 = m.vertices[f.vertex_index[0]].point;
    for (size_t k = 1; k + 1 < f.vertex_index.size(); k++) {
      v += p0.dot(m.vertices[f.vertex_index[k]].point.cross(
               m.vertices[f.vertex_index[k + 1]].point)) /
           6.0;
    }
  }
  return v;
}

/* B's source faces follow A's, as the modifier numbers them: the merges join only pieces of
 * one source face. */
double ours(int op, const Shape &a, const Shape &b, int debugValue = 0)
{
  std::vector<CSG_FaceElement> facesB = b.faces;
  for (CSG_FaceElement &f : facesB) {
    f.source_face += int(a.faces.size());
  }
  Input ia(a.verts, a.faces), ib(b.verts, std::move(facesB));
  std::unique_ptr<CSG_ResultMesh> r;
  EXPECT_EQ(BOP_runBoolean(op, r, ia.fit, ia.vit, ib.fit, ib.vit, debugValue), BOP_OK);
  return r ? volume(*r) : -1.0;
}

double theirs(int op, const Shape &a, const Shape &b)
{
  SurfaceMesh ma = to_cgal(a), mb = to_cgal(b), out;
  bool ok = false;
  switch (op) {
    case BOP_UNION:
      ok = PMP::corefine_and_compute_union(ma, mb, out);
      break;
    case BOP_INTERSECTION:
      ok = PMP::corefine_and_compute_intersection(ma, mb, out);
      break;
    default:
      ok = PMP::corefine_and_compute_difference(ma, mb, out);
      break;
  }
  EXPECT_TRUE(ok);
  return CGAL::to_double(PMP::volume(out));
}

struct Case {
  const char *name;
  Shape a, b;
};

void compare(const std::vector<Case> &cases)
{
  for (const Case &c : cases) {
    for (int op : {BOP_UNION, BOP_INTERSECTION, BOP_DIFFERENCE}) {
      const double expected = theirs(op, c.a, c.b);
      for (int debugValue : {0, 100}) {
        EXPECT_NEAR(ours(op, c.a, c.b, debugValue), expected, 1e-4 * std::fabs(expected))
            << c.name << " op " << op << " debug value " << debugValue;
      }
    }
  }
}

}  // namespace

TEST(CGALReference, OperationsEncloseTheVolumeOfCorefinement)
{
  compare({
      {"two boxes", box(0, 0, 0, 1, 1, 1), box(0.53f, 0.31f, 0.22f, 1.61f, 1.37f, 1.29f)},
      {"box and sphere", box(0, 0, 0, 1, 1, 1), sphere(0.93f, 0.61f, 0.57f, 0.55f, 24, 12)},
      {"two spheres", sphere(0, 0, 0, 1, 24, 12), sphere(0.61f, 0.23f, 0.17f, 0.8f, 20, 10)},
      {"two coarse spheres", sphere(0, 0, 0, 1, 8, 4), sphere(0.71f, 0.33f, 0.27f, 0.8f, 8, 4)},
      /* a piece grazing the other surface, too shallow for the cut to find */
      {"two spheres, grazing", sphere(0, 0, 0, 1, 24, 12),
       sphere(0.71f, 0.33f, 0.27f, 0.8f, 20, 10)},
      {"sphere and box, grazing", sphere(0, 0, 0, 1, 24, 12),
       box(0.3f, 0.2f, 0.1f, 1.3f, 1.2f, 1.1f)},
  });
}

/* Same-facing coplanar faces of both operands, cut differently on each side. */
TEST(CGALReference, BoxesSharingFacePlanes)
{
  compare({
      {"cubes sharing four planes", box(-1, -1, -1, 1, 1, 1), box(-1, 0, -1, 1, 2, 1)},
      {"cubes sharing four planes, other way", box(0, 0, 0, 2, 2, 2), box(0, -1, 0, 2, 1, 2)},
      {"cubes sharing two planes", box(-1, -1, -1, 1, 1, 1), box(-0.5f, -1, -2, 1.5f, 1, 0)},
      {"cube and a slab on its top", box(-1, -1, -1, 1, 1, 1), box(-0.5f, -0.5f, 0, 0.5f, 0.5f, 1)},
  });
}

