/* One operation run by the modeller and by CGAL's corefinement on the same closed meshes. */
#pragma once

#include "BOP_Boolean.h"
#include "BOP_ResultMesh.h"
#include "boolop_test_input.h"

#include "boolop_cgal_shapes.h"

#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/boost/graph/helpers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

/* Sums signed tetrahedra between the origin and each triangle, p0 . (p1 x p2) / 6. The total is
   the enclosed volume only for a closed mesh with consistent winding, and is positive when faces
   wind counter-clockwise seen from outside. */
inline double volume(const CSG_ResultMesh &m)
{
  double v = 0.0;
  for (const CSG_ResultFace &f : m.faces) {
    const MT_Point3 &p0 = m.vertices[f.vertex_index[0]].point;
    /* Fans the face from its first corner: a quad gives the triangles 0 1 2 and 0 2 3. */
    for (size_t k = 1; k + 1 < f.vertex_index.size(); k++) {
      v += p0.dot(m.vertices[f.vertex_index[k]].point.cross(
               m.vertices[f.vertex_index[k + 1]].point)) /
           6.0;
    }
  }
  return v;
}

/* Whether every side of every face is shared with exactly one other face. */
inline bool closed(const CSG_ResultMesh &m)
{
  std::map<std::pair<unsigned, unsigned>, int> uses;
  for (const CSG_ResultFace &f : m.faces) {
    const size_t n = f.vertex_index.size();
    for (size_t k = 0; k < n; k++) {
      const unsigned a = f.vertex_index[k], b = f.vertex_index[(k + 1) % n];
      /* The smaller index goes first so that a side walked as 3-7 by one face and 7-3 by its
         neighbour counts under one key. */
      uses[{std::min(a, b), std::max(a, b)}]++;
    }
  }
  return std::all_of(uses.begin(), uses.end(), [](const auto &e) { return e.second == 2; });
}

/* B's source faces follow A's, as the modifier numbers them: the merges join only pieces of
 * one source face. */
inline std::unique_ptr<CSG_ResultMesh> ours(int op, const Shape &a, const Shape &b,
                                            int debugValue = 0)
{
  std::vector<CSG_FaceElement> facesB = b.faces;
  for (CSG_FaceElement &f : facesB) {
    /* With 12 faces in A, face 0 of B becomes 12. The shift is made on a copy, leaving the
       caller's shape unchanged. */
    f.source_face += int(a.faces.size());
  }
  Input ia(a.verts, a.faces), ib(b.verts, std::move(facesB));
  std::unique_ptr<CSG_ResultMesh> r;
  EXPECT_EQ(BOP_runBoolean(op, r, ia.fit, ia.vit, ib.fit, ib.vit, debugValue), BOP_OK);
  return r;
}

inline double our_volume(int op, const Shape &a, const Shape &b, int debugValue = 0)
{
  const std::unique_ptr<CSG_ResultMesh> r = ours(op, a, b, debugValue);
  /* -1 marks a missing result, which an empty one, with volume 0, cannot be mistaken for. */
  return r ? volume(*r) : -1.0;
}

/* When ok is false the other two fields are only placeholders. */
struct Reference {
  bool ok;
  double volume;
  bool closed;
};

inline Reference theirs(int op, const Shape &a, const Shape &b)
{
  namespace PMP = CGAL::Polygon_mesh_processing;
  /* Corefinement modifies its input meshes, so each call builds its own. */
  SurfaceMesh ma = to_cgal(a), mb = to_cgal(b), out;
  bool ok = false;
  switch (op) {
    case BOP_UNION:
      ok = PMP::corefine_and_compute_union(ma, mb, out);
      break;
    case BOP_INTERSECTION:
      ok = PMP::corefine_and_compute_intersection(ma, mb, out);
      break;
    /* Any other operation is treated as A minus B, so the argument order matters here. */
    default:
      ok = PMP::corefine_and_compute_difference(ma, mb, out);
      break;
  }
  if (!ok) {
    return {false, 0.0, false};
  }
  return {true, CGAL::to_double(PMP::volume(out)), CGAL::is_closed(out)};
}
