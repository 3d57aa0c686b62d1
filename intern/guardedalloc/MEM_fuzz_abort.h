/* For libFuzzer targets: a fault the guarded allocator finds (a write past a block's end, a bad
 * or double free) ends the run as a crash, which the fuzzer keeps with its input. Without a
 * callback the allocator says nothing and such an overflow shows, at most, as a leak. */
#pragma once

#include "MEM_guardedalloc.h"

#include <cstdio>
#include <cstdlib>

inline void MEM_fuzz_abort_on_error(void)
{
  MEM_set_error_callback([](const char *message) {
    std::fputs(message, stderr);
    std::fflush(stderr);
    std::abort();
  });
}

/* For libFuzzer targets: guarded blocks one input left allocated (what names the work) are a
 * finding, reported with the allocator's statistics. */
inline void MEM_fuzz_check_blocks(size_t blocks_before, const char *what)
{
  const size_t blocks_after = MEM_blocks_in_use();
  if (blocks_after != blocks_before) {
    std::fprintf(stderr, "%s left %zu guarded blocks allocated\n", what,
                 blocks_after - blocks_before);
    MEM_print_block_statistics();
    std::abort();
  }
}
