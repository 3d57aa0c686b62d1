/* Asking for huge pages behind a large block before its first use (Linux: madvise; the system
 * may decline): it then faults a few times where small pages fault once per 4 KB, and scattered
 * reads of it miss the TLB far less. */
#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

/* Advises the whole 2 MB pages inside [block, block + len); nothing for less than one. */
inline void MEM_pages_advise_huge(const void *block, size_t len)
{
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t huge_page = uintptr_t(2) << 20;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + huge_page - 1) & ~(huge_page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + len) & ~(huge_page - 1);
  if (block != nullptr && end > start) {
    madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
  }
#else
  (void)block;
  (void)len;
#endif
}
