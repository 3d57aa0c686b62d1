/* Standard-library allocator whose nodes are guarded blocks, so that container
 * memory shows up in the guarded allocator's totals and leak reports. */
#pragma once

#include "MEM_guardedalloc.h"

#include <cstddef>
#include <cstdint>
#include <new>

/* The name tag of the blocks; a container owner gives a tag type of its own
 * (a struct with a static constexpr const char *name) to tell its blocks apart. */
struct MEM_AllocatorTag {
  static constexpr const char *name = "STL MEM_Allocator";
};

template <typename T, typename Tag = MEM_AllocatorTag> struct MEM_Allocator {
  using value_type = T;
  template <typename U> struct rebind {
    using other = MEM_Allocator<U, Tag>;
  };

  MEM_Allocator() noexcept = default;
  template <typename U> MEM_Allocator(const MEM_Allocator<U, Tag> &) noexcept {}

  /* Throws std::bad_alloc when the guarded allocator fails, as containers require;
   * callers that must not throw catch it at their boundary. */
  T *allocate(size_t n)
  {
    if (n > SIZE_MAX / sizeof(T)) {
      throw std::bad_array_new_length();
    }
    void *block = MEM_alloc_block(n * sizeof(T), Tag::name);
    if (block == nullptr) {
      throw std::bad_alloc();
    }
    return static_cast<T *>(block);
  }
  void deallocate(T *block, size_t) noexcept { MEM_free_block(block); }

  template <typename U> bool operator==(const MEM_Allocator<U, Tag> &) const noexcept
  {
    return true;
  }
};
