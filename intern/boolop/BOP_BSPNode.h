/* One splitting plane of a BSP tree; the in-child lies behind it, the out-child in front.
 * The walks take an optional chain index of the tree: the same answers, sooner. */
#pragma once

#include "BOP_Plane.h"
#include "BOP_Tag.h"

#include "MT_Point3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BOP_BSPChainIndex;
class BOP_BSPNodePool;
struct BOP_BSPNode;

/* The sides of one polygon against the planes of faces firstFace + j (j below count),
 * worked out beforehand: 1 some point in front, 2 some behind, 3 both, 0 all on the plane.
 * The nodes those faces made (BOP_BSPNode::face) then need no tests of their own. */
struct BOP_BSPSides {
  int firstFace;
  const uint8_t *bits;
  size_t count;
  /* how many of the first bits are all 1, and all 2 */
  size_t run[2];
};

/* A place where inserting a polygon makes a node: the in- or out-child of node, and the
 * piece of the polygon that reaches it. */
struct BOP_BSPSlot {
  BOP_BSPNode *node;
  bool inSide;
  std::vector<MT_Point3> piece;
  /* the piece's sides against the planes of the faces before it in its run, and how many
   * of them from the first are all 1, and all 2 */
  std::vector<uint8_t> sides;
  size_t run[2] = {0, 0};
};

struct BOP_BSPNode {
  BOP_BSPNode *inChild = nullptr;
  BOP_BSPNode *outChild = nullptr;
  BOP_Plane plane;
  int deep = 1;
  /* where the node sits in its tree's chain index (BOP_BSPChainIndex), -1 when unindexed */
  int chain = -1;
  int chainPos = 0;
  /* the face whose insertion made the node, as its pool numbered it */
  int face = -1;

  explicit BOP_BSPNode(const BOP_Plane &p) : plane(p) {}

  /* Adds the polygon (plane e) below this node, new nodes made from pool. A pool without a
   * chain index keeps every depth on the way; with one, the walk passes down chains through
   * the index and depths wait for settleDepth. Walks with an explicit stack, so depth is
   * bounded by memory only. */
  void addFace(const std::vector<MT_Point3> &polygon, const BOP_Plane &e, BOP_BSPNodePool &pool,
               const BOP_BSPSides *sides = nullptr);
  /* Where addFace would make nodes for polygon, in this tree as it stands, touching nothing;
   * the chain index is required. Safe beside other readers. */
  void findSlots(const std::vector<MT_Point3> &polygon, const BOP_BSPChainIndex *chains,
                 std::vector<BOP_BSPSlot> &slots) const;
  /* Finishes the insertion at a slot found before other polygons were added: makes the node
   * when the place is still empty, else inserts the piece below what is there now. Slots of
   * one polygon lie in disjoint subtrees, so this gives the tree addFace gives. */
  static void fillSlot(BOP_BSPSlot &slot, const BOP_Plane &e, BOP_BSPNodePool &pool,
                       int firstFace);
  /* Fills slot.sides (and slot.run) against planes[0, count). */
  static void findSides(BOP_BSPSlot &slot, const BOP_Plane *planes, size_t count);
  /* Sets every depth below from the subtree heights, which is what the kept depths are. */
  void settleDepth();
  /* 0 when both sides are equally deep, -1 when the in-side is shallower, else 1. */
  int compareDepth() const;
  /* Full answer: IN, OUT, IN_OUT, IN_ON, OUT_ON (UNCLASSIFIED never for a real triangle). */
  BOP_TAG classifyFace(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                       const BOP_Plane &f, const BOP_BSPChainIndex *chains = nullptr) const;
  /* One path down the tree: IN or OUT. straddle (when given) receives the first node where
   * the walk had to choose a piece of the triangle, or null. Reads depths. */
  BOP_TAG classifyFaceFast(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                           const BOP_Plane &f, const BOP_BSPChainIndex *chains = nullptr,
                           const BOP_BSPNode **straddle = nullptr) const;
  /* IN or OUT for the triangle's centroid; where the centroid lies on a plane, the whole
   * triangle decides the side as in classifyFaceFast. */
  BOP_TAG classifyCentroid(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                           const BOP_Plane &f, const BOP_BSPChainIndex *chains = nullptr) const;
};
