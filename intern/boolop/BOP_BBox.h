/* Axis-aligned box of a face's three points. */
#pragma once

#include "MT_Point3.h"

struct BOP_BBox {
  double minX, minY, minZ, maxX, maxY, maxZ;

  BOP_BBox() = default;
  BOP_BBox(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3);
  /* Touching within the comparison tolerance counts. */
  bool intersect(const BOP_BBox &other) const;
};
