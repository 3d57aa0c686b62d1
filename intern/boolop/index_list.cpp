/*
 * Supplies index lists' heap blocks, sized by index count, through locked allocation calls.
 */
#include "BOP_IndexList.h"
#include "BOP_ThreadPool.h"

BOP_Index *BOP_indexListBlock(size_t count)
{
  return static_cast<BOP_Index *>(BOP_lockedBlock(count * sizeof(BOP_Index), "BOP_IndexList"));
}

void BOP_indexListFree(BOP_Index *block)
{
  BOP_lockedFree(block);
}
