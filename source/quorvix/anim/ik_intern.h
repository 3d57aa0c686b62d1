/* Shared by the IK solver glue. */
#pragma once

#include "MEM_guardedalloc.h"

/* The allocator reports a null block; several IK arrays are optional. */
inline void ik_free_block(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}
