#include "BOP_BSPTree.h"

BOP_BSPTree::~BOP_BSPTree()
{
  BOP_deleteSubtree(m_root);
}

void BOP_BSPTree::addFace(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                          const BOP_Plane &plane)
{
  if (!m_root) {
    m_root = new BOP_BSPNode(plane);
    return;
  }
  m_root->addFace({p1, p2, p3}, plane);
}

BOP_TAG BOP_BSPTree::classifyFace(const MT_Point3 &p1, const MT_Point3 &p2,
                                  const MT_Point3 &p3, const BOP_Plane &plane) const
{
  return m_root ? m_root->classifyFace(p1, p2, p3, plane) : OUT;
}

BOP_TAG BOP_BSPTree::classifyFaceFast(const MT_Point3 &p1, const MT_Point3 &p2,
                                      const MT_Point3 &p3, const BOP_Plane &plane) const
{
  return m_root ? m_root->classifyFaceFast(p1, p2, p3, plane) : OUT;
}

BOP_TAG BOP_BSPTree::classifyPiece(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                                   const BOP_Plane &plane) const
{
  if (!m_root) {
    return OUT;
  }
  bool straddled = false;
  const BOP_TAG fast = m_root->classifyFaceFast(p1, p2, p3, plane, &straddled);
  /* without a choice on the way the fast answer is the full one */
  if (!straddled) {
    return fast;
  }
  const BOP_TAG centroid = m_root->classifyCentroid(p1, p2, p3, plane);
  if (centroid == fast || m_root->classifyFace(p1, p2, p3, plane) != IN_OUT) {
    return fast;
  }
  return centroid;
}
