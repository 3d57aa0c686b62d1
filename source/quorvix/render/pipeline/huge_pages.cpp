/* Huge pages for the render's large blocks (Linux: madvise; the system may decline). */

#include "huge_pages.h"

#include <cstdint>

#include <sys/mman.h>

void render_huge_pages_advise(void *block, size_t len)
{
  constexpr uintptr_t huge_page = uintptr_t(2) << 20;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + huge_page - 1) & ~(huge_page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + len) & ~(huge_page - 1);
  if (block && end > start) {
    madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
  }
}
