#include "MEM_guardedalloc.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

static void print_error(const char *message)
{
  std::fputs(message, stderr);
  std::fflush(stderr);
}

/* Notes every test after which more guarded blocks are in use than before it, so that a leak at
 * exit names its suspects. Fixtures that fill a cache once show up too, hence only a hint. */
class BlockGrowthListener : public testing::EmptyTestEventListener
{
public:
  std::vector<std::string> grown;

private:
  size_t before_ = 0;
  void OnTestStart(const testing::TestInfo &) override { before_ = MEM_blocks_in_use(); }
  void OnTestEnd(const testing::TestInfo &info) override
  {
    const size_t after = MEM_blocks_in_use();
    if (after > before_) {
      grown.push_back(std::string(info.test_suite_name()) + "." + info.name() + ": " +
                      std::to_string(after - before_) + " more blocks");
    }
  }
};

int main(int argc, char **argv)
{
  MEM_set_error_callback(print_error);
  testing::InitGoogleTest(&argc, argv);
  BlockGrowthListener *growth = new BlockGrowthListener; /* owned by gtest */
  testing::UnitTest::GetInstance()->listeners().Append(growth);
  const int result = RUN_ALL_TESTS();

  /* Same report as the program gives at exit; a leak fails the run. */
  const size_t totblock = MEM_blocks_in_use();
  if (totblock != 0) {
    std::fprintf(stderr, "Error Totblock: %d\n", int(totblock));
    for (const std::string &line : growth->grown) {
      std::fprintf(stderr, "  blocks grew in %s\n", line.c_str());
    }
    MEM_print_block_list();
    return 1;
  }
  return result;
}
