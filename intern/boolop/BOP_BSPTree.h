/* A BSP tree over the face planes of one input, answering whether a triangle lies inside,
 * outside, across or against the solid those faces bound. */
#pragma once

#include "BOP_BSPNode.h"
#include "BOP_BSPNodePool.h"

#include <cstddef>
#include <functional>

class BOP_BSPTree {
public:
  /* indexChains false: the plain walks, depths kept on every insertion (the index's
   * reference) */
  explicit BOP_BSPTree(bool indexChains = true) : m_pool(indexChains) {}
  BOP_BSPTree(const BOP_BSPTree &) = delete;
  BOP_BSPTree &operator=(const BOP_BSPTree &) = delete;
  virtual ~BOP_BSPTree();
  virtual void addFace(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                       const BOP_Plane &plane);
  /* Face i of a list: its three corners and its plane. Called from several threads at once. */
  using FaceSource = std::function<void(size_t i, MT_Point3 *corners, BOP_Plane &plane)>;
  /* The tree addFace gives for faces 0 to count - 1 in order, with the insertions' walks
   * shared among the operation's threads. */
  void addFaces(size_t count, const FaceSource &face);

  /* 0 for an empty tree. */
  int getDeep() const
  {
    settleDepth();
    return m_root ? m_root->deep : 0;
  }
  /* An empty tree answers OUT. */
  BOP_TAG classifyFace(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                       const BOP_Plane &plane) const;
  BOP_TAG classifyFaceFast(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                           const BOP_Plane &plane) const;
  /* IN or OUT for a piece left by the cutting: the fast answer, unless the piece still lies
   * across the solid's surface (a crossing too shallow for the cut to see), where the fast
   * walk's choice of side is arbitrary; then where the piece's centroid lies. A piece with
   * a corner the cut made (alongCut) is also checked by its centroid's own walk. */
  BOP_TAG classifyPiece(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                        const BOP_Plane &plane, bool alongCut = false) const;
  /* With depths settled. */
  const BOP_BSPNode *getRoot() const
  {
    settleDepth();
    return m_root;
  }

private:
  /* Insertion through the chain index leaves depths to the first query after it. */
  void settleDepth() const;

  BOP_BSPNodePool m_pool;
  BOP_BSPNode *m_root = nullptr;
  mutable bool m_depthSettled = true;
};
