/* One splitting plane of a BSP tree; the in-child lies behind it, the out-child in front. */
#pragma once

#include "BOP_Plane.h"
#include "BOP_Tag.h"

#include "MT_Point3.h"

#include <cstddef>
#include <vector>

struct BOP_BSPNode {
  BOP_BSPNode *inChild = nullptr;
  BOP_BSPNode *outChild = nullptr;
  BOP_Plane plane;
  int deep = 1;

  explicit BOP_BSPNode(const BOP_Plane &p) : plane(p) {}

  static void *operator new(std::size_t size) noexcept;
  static void operator delete(void *block) noexcept;

  /* Adds the polygon (plane e) below this node; returns the depth after insertion.
   * Walks with an explicit stack, so depth is bounded by memory only. */
  int addFace(const std::vector<MT_Point3> &polygon, const BOP_Plane &e);
  /* 0 when both sides are equally deep, -1 when the in-side is shallower, else 1. */
  int compareDepth() const;
  /* Full answer: IN, OUT, IN_OUT, IN_ON, OUT_ON (UNCLASSIFIED never for a real triangle). */
  BOP_TAG classifyFace(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                       const BOP_Plane &f) const;
  /* One path down the tree: IN or OUT. straddled (when given) tells whether the walk had
   * to choose a piece of the triangle somewhere. */
  BOP_TAG classifyFaceFast(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                           const BOP_Plane &f, bool *straddled = nullptr) const;
  /* IN or OUT for the triangle's centroid; where the centroid lies on a plane, the whole
   * triangle decides the side as in classifyFaceFast. */
  BOP_TAG classifyCentroid(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                           const BOP_Plane &f) const;
};

/* Deletes the node and its subtree, in-side first, without recursion. */
void BOP_deleteSubtree(BOP_BSPNode *node);
