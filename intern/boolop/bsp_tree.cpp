#include "BOP_BSPTree.h"
#include "BOP_ThreadPool.h"

#include <algorithm>

BOP_BSPTree::~BOP_BSPTree() = default;

static MT_Point3 bsp_centroid(const MT_Point3 &a, const MT_Point3 &b, const MT_Point3 &c)
{
  return MT_Point3((a[0] + b[0] + c[0]) / 3.0, (a[1] + b[1] + c[1]) / 3.0,
                   (a[2] + b[2] + c[2]) / 3.0);
}

void BOP_BSPTree::addFace(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                          const BOP_Plane &plane)
{
  if (!m_root) {
    m_root = m_pool.make(plane, bsp_centroid(p1, p2, p3));
    return;
  }
  m_root->addFace({p1, p2, p3}, plane, m_pool);
  m_depthSettled = m_pool.chains() == nullptr;
}

/* A run of faces is first walked down the tree as it stood before the run, side by side:
 * that is where nearly all of an insertion's time goes. Then, in order, each face's pieces
 * are attached where the walk ended, or walked on below what the run's earlier faces put
 * there. Runs are kept short, as each piece meets the planes of its run's earlier faces. */
void BOP_BSPTree::addFaces(size_t count, const FaceSource &face)
{
  const int threads = BOP_threadCount();
  const BOP_BSPChainIndex *chains = m_pool.chains();
  size_t next = 0;
  MT_Point3 p[3];
  BOP_Plane plane;
  for (; next < count && (!m_root || !chains || threads < 2); next++) {
    face(next, p, plane);
    addFace(p[0], p[1], p[2], plane);
  }
  if (next == count) {
    return;
  }
  const size_t run = 16 * size_t(threads);
  std::vector<std::vector<BOP_BSPSlot>> slots(run);
  std::vector<BOP_Plane> planes(run);
  std::vector<std::vector<MT_Point3>> polygons(run, std::vector<MT_Point3>(3));
  for (; next < count; next += run) {
    const size_t n = std::min(run, count - next);
    for (size_t k = 0; k < n; k++) {
      face(next + k, polygons[k].data(), planes[k]);
    }
    /* Each piece also meets the planes of the run's earlier faces here, side by side: where
     * those faces' nodes come below its place, its walk on past them is a look-up. */
    BOP_parallelFor(n, 8, [&](size_t begin, size_t end) {
      for (size_t k = begin; k < end; k++) {
        slots[k].clear();
        m_root->findSlots(polygons[k], chains, slots[k]);
        for (BOP_BSPSlot &slot : slots[k]) {
          BOP_BSPNode::findSides(slot, planes.data(), k);
        }
      }
    });
    /* the run's nodes are indexed together before the next run's walks */
    m_pool.deferIndex(true);
    for (size_t k = 0; k < n; k++) {
      m_pool.setFace(int(next + k));
      for (BOP_BSPSlot &slot : slots[k]) {
        BOP_BSPNode::fillSlot(slot, planes[k], m_pool, int(next));
      }
    }
    m_pool.setFace(-1);
    m_pool.deferIndex(false);
  }
  m_depthSettled = false;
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
