#include "MT_random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>

/* Reference: libstdc++'s std::mt19937 given the same 624 words (the seeding multiplies by
 * 69069) and told that they are used up, so its next call regenerates them. */
static std::mt19937 mt_reference(uint32_t seed)
{
  std::stringstream state;
  uint32_t word = seed;
  for (int i = 0; i < 624; i++) {
    state << word << ' ';
    word *= 69069u;
  }
  state << 624;
  std::mt19937 engine;
  state >> engine;
  return engine;
}

TEST(MTRandom, MatchesPublishedValuesForSeed4357)
{
  /* Values from CPython's random module with its state set to these words at position 624. */
  MT_random_seed(4357);
  const uint32_t first[5] = {0xd13c8af5, 0xffc27482, 0x82a6958b, 0x21ac240a, 0x09110bba};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(MT_random_uint32(), first[i]) << "value " << i;
  }
  for (int i = 5; i < 623; i++) {
    MT_random_uint32();
  }
  /* The last value of the first block and the first one after regeneration. */
  EXPECT_EQ(MT_random_uint32(), 0x2b9061bdu);
  EXPECT_EQ(MT_random_uint32(), 0x8472d5cfu);
}

TEST(MTRandom, FollowsReferenceAcrossRegenerations)
{
  const uint32_t seeds[] = {4357, 1, 0x12345678, 0xffffffff};
  for (uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    MT_random_seed(seed);
    std::mt19937 reference = mt_reference(seed);
    /* Three blocks of 624: a missed or doubled regeneration shows at 625 and 1249. */
    for (int i = 0; i < 3 * 624 + 5; i++) {
      const uint32_t expected = uint32_t(reference());
      const uint32_t got = MT_random_uint32();
      ASSERT_EQ(got, expected) << "value " << i;
    }
  }
}

TEST(MTRandom, SeedZeroGivesOnlyZeros)
{
  MT_random_seed(0);
  for (int i = 0; i < 2 * 624 + 1; i++) {
    ASSERT_EQ(MT_random_uint32(), 0u) << "value " << i;
  }
}

TEST(MTRandom, ReseedingRestartsTheSequence)
{
  MT_random_seed(99);
  uint32_t first[700];
  for (uint32_t &v : first) {
    v = MT_random_uint32();
  }
  MT_random_seed(99);
  for (int i = 0; i < 700; i++) {
    ASSERT_EQ(MT_random_uint32(), first[i]) << "value " << i;
  }
}
