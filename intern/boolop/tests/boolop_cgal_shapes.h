/* The test shapes as CGAL surface meshes (quads split on their first-to-third diagonal). */
#pragma once

#include "boolop_test_shapes.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

/* Adds the vertices in record order, so v turns a shape's vertex index into its mesh handle, then
   builds the faces from those handles. Both halves of a quad keep its winding: 0,1,2,3 gives 0,1,2
   and 0,2,3. */
inline SurfaceMesh to_cgal(const Shape &s)
{
  SurfaceMesh m;
  std::vector<SurfaceMesh::Vertex_index> v;
  for (const CSG_VertexElement &p : s.verts) {
    v.push_back(m.add_vertex(Kernel::Point_3(p.position[0], p.position[1], p.position[2])));
  }
  for (const CSG_FaceElement &f : s.faces) {
    const int *i = f.vertex_index;
    m.add_face(v[i[0]], v[i[1]], v[i[2]]);
    if (f.vertex_count == 4) {
      m.add_face(v[i[0]], v[i[2]], v[i[3]]);
    }
  }
  return m;
}
