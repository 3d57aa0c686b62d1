/* The leak check of the image library's fuzz targets: guarded blocks left allocated by one input
 * are a finding, reported with the allocator's statistics. */
#pragma once

#include "MEM_guardedalloc.h"

#include <cstdio>
#include <cstdlib>

inline void imb_fuzz_check_blocks(size_t blocks_before, const char *what)
{
  const size_t blocks_after = MEM_blocks_in_use();
  if (blocks_after != blocks_before) {
    std::fprintf(stderr, "%s left %zu guarded blocks allocated\n", what,
                 blocks_after - blocks_before);
    MEM_print_block_statistics();
    std::abort();
  }
}
