/* Closed test shapes as CSG records: boxes of quads, UV spheres of quads with triangle caps,
 * rings and L-shaped prisms. */
#pragma once

#include "CSG_BooleanOps.h"

#include <cmath>
#include <vector>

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

/* Outward ring around the z axis: tube radius r at distance R from the axis, all quads. */
inline Shape ring(float cx, float cy, float cz, float R, float r, int segs, int sides)
{
  Shape s;
  for (int i = 0; i < segs; i++) {
    const double ph = 2.0 * M_PI * i / segs;
    for (int j = 0; j < sides; j++) {
      const double th = 2.0 * M_PI * j / sides;
      const double w = R + r * std::cos(th);
      s.verts.push_back({{float(cx + w * std::cos(ph)), float(cy + w * std::sin(ph)),
                          float(cz + r * std::sin(th))}});
    }
  }
  auto at = [&](int i, int j) { return (i % segs) * sides + (j % sides); };
  int src = 0;
  for (int i = 0; i < segs; i++) {
    for (int j = 0; j < sides; j++) {
      s.faces.push_back({{at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, 4, src++});
    }
  }
  return s;
}

/* Outward L-shaped prism: the L of the square [x0, x0 + 2w]^2 (in x and y) without its
 * corner quarter [x0 + w, x0 + 2w] x [y0 + w, y0 + 2w], from z0 to z0 + h. */
inline Shape l_prism(float x0, float y0, float z0, float w, float h)
{
  const float xy[6][2] = {{x0, y0},         {x0 + 2 * w, y0}, {x0 + 2 * w, y0 + w},
                          {x0 + w, y0 + w}, {x0 + w, y0 + 2 * w}, {x0, y0 + 2 * w}};
  Shape s;
  for (int k = 0; k < 2; k++) {
    for (const auto &p : xy) {
      s.verts.push_back({{p[0], p[1], k ? z0 + h : z0}});
    }
  }
  int src = 0;
  /* the caps as two convex quads each, split along the inner corner's diagonal */
  s.faces.push_back({{0, 3, 2, 1}, 4, src++});
  s.faces.push_back({{0, 5, 4, 3}, 4, src++});
  s.faces.push_back({{6, 7, 8, 9}, 4, src++});
  s.faces.push_back({{6, 9, 10, 11}, 4, src++});
  for (int k = 0; k < 6; k++) {
    const int n = (k + 1) % 6;
    s.faces.push_back({{k, n, n + 6, k + 6}, 4, src++});
  }
  return s;
}

/* The shape turned by angle (radians) about the unit axis through pivot. */
inline Shape rotated(Shape s, const double axis[3], double angle, const double pivot[3])
{
  const double c = std::cos(angle), sn = std::sin(angle), t = 1.0 - c;
  const double x = axis[0], y = axis[1], z = axis[2];
  const double m[3][3] = {{t * x * x + c, t * x * y - sn * z, t * x * z + sn * y},
                          {t * x * y + sn * z, t * y * y + c, t * y * z - sn * x},
                          {t * x * z - sn * y, t * y * z + sn * x, t * z * z + c}};
  for (CSG_VertexElement &v : s.verts) {
    double p[3];
    for (int i = 0; i < 3; i++) {
      p[i] = v.position[i] - pivot[i];
    }
    for (int i = 0; i < 3; i++) {
      v.position[i] = float(pivot[i] + m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2]);
    }
  }
  return s;
}
