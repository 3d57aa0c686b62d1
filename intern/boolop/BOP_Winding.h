/* How often an input's surface winds around a point (1 inside, 0 outside; an inverted input
 * is counted as its complement), from the solid angles of its triangles as they were loaded.
 * Unlike a tree of the input's planes it has a sound answer for an input folded onto itself
 * (faces lying on one another the opposite way), and beside a plane the input lies on. */
#pragma once

#include "BOP_Interface.h"
#include "BOP_Mesh.h"
#include "BOP_Plane.h"

#include <array>
#include <vector>

class BOP_Winding {
public:
  /* The faces as they stand now; later cuts change none of what is kept. */
  BOP_Winding(const BOP_Mesh &mesh, const BOP_Faces &faces);
  bool inside(const MT_Point3 &p) const { return windingAt(p) > 0.5; }
  double windingAt(const MT_Point3 &p) const;
  /* Whether the triangle lies on the plane of a face it touches. */
  bool liesOnFace(const MT_Point3 &p, const MT_Point3 &q, const MT_Point3 &r) const;

private:
  struct Triangle {
    std::array<MT_Point3, 3> p;
    BOP_Plane plane;
  };
  /* A box tree over the triangles; each node also holds its triangles' summed area vectors
   * and their area-weighted centre, which stand for them at a distance. */
  struct Node {
    double lo[3] = {}, hi[3] = {};
    MT_Vector3 area{0.0, 0.0, 0.0};
    MT_Point3 centre{0.0, 0.0, 0.0};
    double radius = 0.0;
    int first = 0, count = 0, second = -1;
  };
  int build(int first, int count);

  std::vector<Triangle> m_triangles;
  std::vector<Node> m_nodes;
  /* 1 for an inverted input, whose own winding is -1 inside and 0 outside */
  double m_base = 0.0;
};
