/* Its own executable: the generator is process-wide, so only a fresh process shows the
 * state of a generator that was never seeded. */
#include "MT_random.h"

#include <gtest/gtest.h>

TEST(MTRandomUnseeded, StartsAsIfSeededWith4357)
{
  uint32_t unseeded[3];
  for (uint32_t &v : unseeded) {
    v = MT_random_uint32();
  }
  EXPECT_EQ(unseeded[0], 0xd13c8af5u);

  MT_random_seed(4357);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(MT_random_uint32(), unseeded[i]) << "value " << i;
  }
}
