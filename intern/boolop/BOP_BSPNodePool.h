/* The nodes of one BSP tree, made in runs of adjacent records: a tree of a convex solid is
 * one long chain, and its walks then read memory in order. */
#pragma once

#include "BOP_BSPChainIndex.h"
#include "BOP_BSPNode.h"

#include <cstddef>
#include <vector>

class BOP_BSPNodePool {
public:
  /* indexChains false leaves the walks plain and the depths kept as they go */
  explicit BOP_BSPNodePool(bool indexChains = true) : m_indexed(indexChains) {}
  BOP_BSPNodePool(const BOP_BSPNodePool &) = delete;
  BOP_BSPNodePool &operator=(const BOP_BSPNodePool &) = delete;
  /* Frees every node made. */
  ~BOP_BSPNodePool();
  /* A new childless node on plane p (deep 1), owned by the pool: the in-child (inSide) or the
   * out-child of parent, or a root. where: a point of the piece that makes it. */
  BOP_BSPNode *make(const BOP_Plane &p, const MT_Point3 &where, const BOP_BSPNode *parent = nullptr,
                    bool inSide = true);
  /* See BOP_BSPChainIndex::setDeferred; nothing when not indexing. */
  void deferIndex(bool deferred)
  {
    if (m_indexed) {
      m_chains.setDeferred(deferred);
    }
  }
  /* The face number new nodes record (BOP_BSPNode::face). */
  void setFace(int face) { m_face = face; }
  /* Null when not indexing. */
  const BOP_BSPChainIndex *chains() const { return m_indexed ? &m_chains : nullptr; }

private:
  static constexpr size_t CHUNK = 1024;
  std::vector<BOP_BSPNode *> m_chunks;
  size_t m_used = CHUNK;
  bool m_indexed;
  int m_face = -1;
  BOP_BSPChainIndex m_chains;
};
