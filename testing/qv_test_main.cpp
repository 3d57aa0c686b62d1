#include "MEM_guardedalloc.h"

#include <cstdio>
#include <gtest/gtest.h>

static void print_error(const char *message)
{
  std::fputs(message, stderr);
  std::fflush(stderr);
}

int main(int argc, char **argv)
{
  MEM_set_error_callback(print_error);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();

  /* Same report as the program gives at exit; a leak fails the run. */
  const size_t totblock = MEM_blocks_in_use();
  if (totblock != 0) {
    std::fprintf(stderr, "Error Totblock: %d\n", int(totblock));
    MEM_print_block_list();
    return 1;
  }
  return result;
}
