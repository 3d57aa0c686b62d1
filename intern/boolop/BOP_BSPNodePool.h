/* The nodes of one BSP tree, made in runs of adjacent records: a tree of a convex solid is
 * one long chain, and its walks then read memory in order. */
#pragma once

#include "BOP_BSPNode.h"

#include <cstddef>
#include <vector>

class BOP_BSPNodePool {
public:
  BOP_BSPNodePool() = default;
  BOP_BSPNodePool(const BOP_BSPNodePool &) = delete;
  BOP_BSPNodePool &operator=(const BOP_BSPNodePool &) = delete;
  /* Frees every node made. */
  ~BOP_BSPNodePool();
  /* A new childless node on plane p (deep 1), owned by the pool. */
  BOP_BSPNode *make(const BOP_Plane &p);

private:
  static constexpr size_t CHUNK = 1024;
  std::vector<BOP_BSPNode *> m_chunks;
  size_t m_used = CHUNK;
};
