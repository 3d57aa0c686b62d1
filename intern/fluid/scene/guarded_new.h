/* Class-wide new and delete through the guarded allocator, with the class name as the tag; a
 * failed allocation gives a null pointer, which the callers test. */
#pragma once

#include "MEM_guardedalloc.h"

#include <cstddef>

#define LBX_GUARDED_NEW(tag) \
  static void *operator new(size_t size) noexcept \
  { \
    return MEM_alloc_block(size, tag); \
  } \
  static void operator delete(void *block) noexcept \
  { \
    if (block) { \
      MEM_free_block(block); \
    } \
  }
