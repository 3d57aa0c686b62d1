/* Closed test shapes as CSG records: boxes of quads, UV spheres of quads with triangle caps;
 * and the same shapes as CGAL surface meshes (quads split on their first-to-third diagonal). */
#pragma once

#include "CSG_BooleanOps.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <vector>

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

struct Shape {
  std::vector<CSG_VertexElement> verts;
  std::vector<CSG_FaceElement> faces;
};

inline Shape box(float x0, float y0, float z0, float x1, float y1, float z1)
{
  Shape s;
  for (int i = 0; i < 8; i++) {
    s.verts.push_back({{i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0}});
  }
  const int q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (int k = 0; k < 6; k++) {
    s.faces.push_back({{q[k][0], q[k][1], q[k][2], q[k][3]}, 4, k});
  }
  return s;
}

/* Outward UV sphere: triangles at the poles, quads between. */
inline Shape sphere(float cx, float cy, float cz, float r, int segs, int rings)
{
  Shape s;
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
  }
  for (int i = 1; i + 1 < rings; i++) {
    for (int j = 0; j < segs; j++) {
      s.faces.push_back({{at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, 4, src++});
    }
  }
  for (int j = 0; j < segs; j++) {
    s.faces.push_back({{south, at(rings - 1, j + 1), at(rings - 1, j), 0}, 3, src++});
  }
  return s;
}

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
