/* Freeing guarded blocks that may be absent (names and spare texts of made-up entries). */
#pragma once

#include "MEM_guardedalloc.h"

inline void mem_free_optional(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}
