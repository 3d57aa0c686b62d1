#include "BOP_IndexList.h"
#include "BOP_ThreadPool.h"

#include "MEM_guardedalloc.h"

#include <mutex>
#include <new>

BOP_Index *BOP_indexListBlock(size_t count)
{
  void *block;
  {
    std::lock_guard<std::mutex> g(BOP_allocatorLock());
    block = MEM_alloc_block(count * sizeof(BOP_Index), "BOP_IndexList");
  }
  if (!block) {
    throw std::bad_alloc();
  }
  return static_cast<BOP_Index *>(block);
}

void BOP_indexListFree(BOP_Index *block)
{
  std::lock_guard<std::mutex> g(BOP_allocatorLock());
  MEM_free_block(block);
}
