#include "BOP_IndexList.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <vector>

static std::vector<BOP_Index> contents(const BOP_IndexList<4> &list)
{
  return std::vector<BOP_Index>(list.begin(), list.end());
}

/* A list past its own room keeps one guarded block, whatever way it got there, and gives it
 * back as it goes: the mesh's lists are system data too, and their blocks leave with it. */
TEST(BOPIndexList, ListsPastTheirRoomHoldOneGuardedBlockEach)
{
  const size_t before = MEM_blocks_in_use();
  {
    BOP_IndexList<4> small, grown;
    for (BOP_Index i = 0; i < 3; i++) {
      small.push_back(i);
    }
    EXPECT_EQ(MEM_blocks_in_use(), before);
    /* grown twice: the first block is given back when the second is taken */
    for (BOP_Index i = 0; i < 12; i++) {
      grown.push_back(10 + i);
    }
    EXPECT_EQ(MEM_blocks_in_use(), before + 1);
    BOP_IndexList<4> copy(grown);
    EXPECT_EQ(MEM_blocks_in_use(), before + 2);
    EXPECT_EQ(contents(copy), contents(grown));
    /* a block already taken is reused for fewer */
    copy = small;
    EXPECT_EQ(MEM_blocks_in_use(), before + 2);
    EXPECT_EQ(contents(copy), contents(small));
    small = grown;
    EXPECT_EQ(MEM_blocks_in_use(), before + 3);
    grown.erase(grown.begin() + 1);
    grown.eraseIf([](BOP_Index i) { return i % 2 == 0; });
    EXPECT_EQ(contents(grown), (std::vector<BOP_Index>{13, 15, 17, 19, 21}));
    EXPECT_EQ(contents(small).size(), 12u);
  }
  EXPECT_EQ(MEM_blocks_in_use(), before);
}
