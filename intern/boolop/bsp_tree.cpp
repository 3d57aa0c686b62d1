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
                                   const BOP_Plane &plane, bool alongCut) const
{
  if (!m_root) {
    return OUT;
  }
  settleDepth();
  const BOP_BSPChainIndex *chains = m_pool.chains();
  const BOP_BSPNode *straddle = nullptr;
  const BOP_TAG fast = m_root->classifyFaceFast(p1, p2, p3, plane, chains, &straddle);
  BOP_TAG piece = fast;
  BOP_TAG full = UNCLASSIFIED;
  /* without a choice on the way the fast answer is the full one */
  if (straddle) {
    /* above the first choice the centroid takes the triangle's way: the mean of distances
     * that are all on one side (or within the tolerance) is on that side too */
    const BOP_TAG centroid = straddle->classifyCentroid(p1, p2, p3, plane, chains);
    if (centroid != fast) {
      full = m_root->classifyFace(p1, p2, p3, plane, chains);
      if (full == IN_OUT) {
        piece = centroid;
      }
    }
  }
  if (!alongCut) {
    return piece;
  }
  /* The fast walk picks a side by depth wherever a piece touches a plane, and so can put a
   * piece along the cut on the wrong side. Where the walk of the piece's centroid disagrees,
   * the full classification settles it when it finds the piece on one side only. */
  const MT_Point3 c((p1.x() + p2.x() + p3.x()) / 3.0, (p1.y() + p2.y() + p3.y()) / 3.0,
                    (p1.z() + p2.z() + p3.z()) / 3.0);
  if (m_root->classifyFaceFast(c, c, c, plane, chains) == piece) {
    return piece;
  }
  if (full == UNCLASSIFIED) {
    full = m_root->classifyFace(p1, p2, p3, plane, chains);
  }
  switch (full) {
    case IN:
    case IN_ON:
      return IN;
    case OUT:
    case OUT_ON:
      return OUT;
    default:
      return piece;
  }
}
