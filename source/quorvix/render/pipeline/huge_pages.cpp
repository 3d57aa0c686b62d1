/* Huge pages for the render's large blocks (Linux: madvise; the system may decline). */

#include "huge_pages.h"

#include "MEM_huge_pages.h"

void render_huge_pages_advise(void *block, size_t len)
{
  MEM_pages_advise_huge(block, len);
}
