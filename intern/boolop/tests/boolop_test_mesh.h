/* Small working meshes built corner by corner for the cutting tests. */
#pragma once

#include "BOP_Interface.h"

#include <vector>

/* Builds small meshes by hand and measures the faces in them. Each triangle goes both into the
   mesh and into a list the caller picks, such as A or B, while live reads the mesh alone and so
   also sees faces added later by other code. */
struct TestMesh {
  BOP_Mesh mesh;
  BOP_Faces A, B;

  BOP_Index v(double x, double y, double z) { return mesh.addVertex(MT_Point3(x, y, z)); }
  const MT_Point3 &p(BOP_Index i) const { return mesh.getVertex(i)->point; }
  BOP_Face *tri(BOP_Faces &list, BOP_Index a, BOP_Index b, BOP_Index c, int source)
  {
    /* The plane follows the corner order, so swapping two corners flips the normal; the vertices
       must already be in the mesh. */
    BOP_Face *f = new BOP_Face3(a, b, c, BOP_Plane::fromPoints(p(a), p(b), p(c)), source);
    list.push_back(f);
    mesh.addFace(f);
    return f;
  }
  /* An axis-aligned box, outward-facing, two triangles a side. */
  void box(BOP_Faces &list, MT_Point3 lo, MT_Point3 hi, int firstSource)
  {
    BOP_Index c[8];
    for (int i = 0; i < 8; i++) {
      c[i] = v(i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]);
    }
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    int s = firstSource;
    for (const auto &q : quads) {
      tri(list, c[q[0]], c[q[1]], c[q[2]], s);
      /* Both halves of a side share one source number: firstSource 10 gives 10 to 15. */
      tri(list, c[q[0]], c[q[2]], c[q[3]], s);
      s++;
    }
  }
  double area(const BOP_Face *f) const
  {
    double a = 0.0;
    /* Fans out from corner 0; a triangle wound against its plane counts negative, and under three
       corners the sum stays 0. */
    for (unsigned int k = 1; k + 1 < f->size(); k++) {
      a += 0.5 * (p(f->getVertex(k)) - p(f->getVertex(0)))
                     .cross(p(f->getVertex(k + 1)) - p(f->getVertex(0)))
                     .dot(f->getPlane().normal());
    }
    return a;
  }
  std::vector<BOP_Face *> live() const
  {
    std::vector<BOP_Face *> out;
    for (size_t i = 0; i < mesh.faceCount(); i++) {
      BOP_Face *f = mesh.getFace(BOP_Index(i));
      if (f->getTag() != DISCARDED) {
        out.push_back(f);
      }
    }
    return out;
  }
};
