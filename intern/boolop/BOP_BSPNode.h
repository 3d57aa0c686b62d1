/* One splitting plane of a BSP tree; the in-child lies behind it, the out-child in front. */
#pragma once

#include "BOP_Plane.h"
#include "BOP_Tag.h"

#include "MT_Point3.h"

#include <cstddef>
#include <vector>

class BOP_BSPNodePool;

struct BOP_BSPNode {
  BOP_BSPNode *inChild = nullptr;
  BOP_BSPNode *outChild = nullptr;
  BOP_Plane plane;
  int deep = 1;

  explicit BOP_BSPNode(const BOP_Plane &p) : plane(p) {}

  /* Adds the polygon (plane e) below this node, new nodes made from pool; returns the depth
   * after insertion. Walks with an explicit stack, so depth is bounded by memory only. */
  int addFace(const std::vector<MT_Point3> &polygon, const BOP_Plane &e, BOP_BSPNodePool &pool);
  /* 0 when both sides are equally deep, -1 when the in-side is shallower, else 1. */
  int compareDepth() const;
  /* Full answer: IN, OUT, IN_OUT, IN_ON, OUT_ON (UNCLASSIFIED never for a real triangle). */
  BOP_TAG classifyFace(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                       const BOP_Plane &f) const;
  /* One path down the tree: IN or OUT. straddle (when given) receives the first node where
   * the walk had to choose a piece of the triangle, or null. */
  BOP_TAG classifyFaceFast(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                           const BOP_Plane &f, const BOP_BSPNode **straddle = nullptr) const;
  /* IN or OUT for the triangle's centroid; where the centroid lies on a plane, the whole
   * triangle decides the side as in classifyFaceFast. */
  BOP_TAG classifyCentroid(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                           const BOP_Plane &f) const;
};
