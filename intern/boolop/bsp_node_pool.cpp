/*
 * Hands out BSP nodes from fixed-size chunks, building each one in place in the newest chunk, and
 * lets the chunks go when the pool ends. The allocator lock covers only taking and freeing chunks,
 * so one pool takes calls from one thread at a time.
 */
#include "BOP_BSPNodePool.h"

#include "BOP_ThreadPool.h"
#include "MEM_guardedalloc.h"

#include <mutex>
#include <new>
#include <type_traits>

// Chunks are freed as raw blocks and no node's destructor is run, so nodes may own nothing.
static_assert(std::is_trivially_destructible_v<BOP_BSPNode>);

/* The two inputs' trees may grow side by side. */

BOP_BSPNodePool::~BOP_BSPNodePool()
{
  std::lock_guard<std::mutex> g(BOP_allocatorLock());
  for (BOP_BSPNode *chunk : m_chunks) {
    MEM_free_block(chunk);
  }
}

BOP_BSPNode *BOP_BSPNodePool::make(const BOP_Plane &p, const MT_Point3 &where,
                                   const BOP_BSPNode *parent, bool inSide)
{
  if (m_used == CHUNK) {
    void *block;
    {
      std::lock_guard<std::mutex> g(BOP_allocatorLock());
      block = MEM_alloc_block(CHUNK * sizeof(BOP_BSPNode), "BOP_BSPNode");
    }
    if (!block) {
      throw std::bad_alloc();
    }
    m_chunks.push_back(static_cast<BOP_BSPNode *>(block));
    m_used = 0;
  }
  BOP_BSPNode *node = new (m_chunks.back() + m_used++) BOP_BSPNode(p);
  node->face = m_face;
  if (m_indexed) {
    m_chains.add(node, where, parent, inSide);
  }
  return node;
}
