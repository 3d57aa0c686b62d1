/* Window-system objects live in the guarded allocator under their class's name, so that a
 * window, event or timer left behind shows up in the leak report. */
#pragma once

#include <cstddef>

#define WSYS_GUARDED_ALLOC_DECLARE                                                                 \
  static void *operator new(std::size_t size) noexcept;                                            \
  static void operator delete(void *block) noexcept;

#define WSYS_GUARDED_ALLOC_DEFINE(cls, tag)                                                        \
  void *cls::operator new(std::size_t size) noexcept                                               \
  {                                                                                                \
    return MEM_alloc_block(size, tag);                                                             \
  }                                                                                                \
  void cls::operator delete(void *block) noexcept                                                  \
  {                                                                                                \
    if (block) {                                                                                   \
      MEM_free_block(block);                                                                       \
    }                                                                                              \
  }
