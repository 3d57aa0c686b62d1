/* Engine values and expression nodes live in the guarded allocator under their class's name,
 * so one left behind shows up in the leak report. A failed allocation makes the new-expression
 * give null instead of throwing. */
#pragma once

#include "MEM_guardedalloc.h"

#include <cstddef>

#define GUARDED_CLASS_ALLOC(tag) \
  static void *operator new(std::size_t size) noexcept \
  { \
    return MEM_alloc_block(size, tag); \
  } \
  static void operator delete(void *block) noexcept \
  { \
    if (block) { \
      MEM_free_block(block); \
    } \
  }
