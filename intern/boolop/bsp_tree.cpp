#include "BOP_BSPTree.h"

BOP_BSPTree::~BOP_BSPTree() = default;

void BOP_BSPTree::addFace(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                          const BOP_Plane &plane)
{
  if (!m_root) {
    m_root = m_pool.make(plane);
    return;
  }
  m_root->addFace({p1, p2, p3}, plane, m_pool);
  m_depthSettled = m_pool.chains() == nullptr;
}

void BOP_BSPTree::settleDepth() const
{
  if (!m_depthSettled) {
    m_root->settleDepth();
    m_depthSettled = true;
  }
}

BOP_TAG BOP_BSPTree::classifyFace(const MT_Point3 &p1, const MT_Point3 &p2,
                                  const MT_Point3 &p3, const BOP_Plane &plane) const
{
  return m_root ? m_root->classifyFace(p1, p2, p3, plane, m_pool.chains()) : OUT;
}

BOP_TAG BOP_BSPTree::classifyFaceFast(const MT_Point3 &p1, const MT_Point3 &p2,
                                      const MT_Point3 &p3, const BOP_Plane &plane) const
{
  settleDepth();
  return m_root ? m_root->classifyFaceFast(p1, p2, p3, plane, m_pool.chains()) : OUT;
}

BOP_TAG BOP_BSPTree::classifyPiece(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                                   const BOP_Plane &plane) const
{
  if (!m_root) {
    return OUT;
  }
  settleDepth();
  const BOP_BSPChainIndex *chains = m_pool.chains();
  const BOP_BSPNode *straddle = nullptr;
  const BOP_TAG fast = m_root->classifyFaceFast(p1, p2, p3, plane, chains, &straddle);
  /* without a choice on the way the fast answer is the full one */
  if (!straddle) {
    return fast;
  }
  /* above the first choice the centroid takes the triangle's way: the mean of distances
   * that are all on one side (or within the tolerance) is on that side too */
  const BOP_TAG centroid = straddle->classifyCentroid(p1, p2, p3, plane, chains);
  if (centroid == fast || m_root->classifyFace(p1, p2, p3, plane, chains) != IN_OUT) {
    return fast;
  }
  return centroid;
}
