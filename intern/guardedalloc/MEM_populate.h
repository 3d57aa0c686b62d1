/* Faulting in the whole pages of a block ahead of its use, in one call instead of one fault per
 * page. Nothing is written, so it may run on another thread while the block is already in use; a
 * kernel without the request, or a range already given back, makes it do nothing. */
#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

inline void MEM_pages_populate(const void *block, size_t len)
{
#ifdef MADV_POPULATE_WRITE
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + len) & ~(page - 1);
  if (end > start) {
    madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
  }
#else
  (void)block;
  (void)len;
#endif
}
