/* The game's view of the document world: background, mist and ambient colours. */

#include "QuorvixWorldInfo.h"

#include "world_types.h"

#include <gtest/gtest.h>

namespace
{

// Every field gets a different value, so a getter that reads the wrong channel or distance fails
// its check.
World horizon_world(short mode)
{
  World world{};
  world.horr = 0.1f;
  world.horg = 0.2f;
  world.horb = 0.3f;
  world.ambr = 0.4f;
  world.ambg = 0.5f;
  world.ambb = 0.6f;
  world.miststa = 5.0f;
  world.mistdist = 25.0f;
  world.mode = mode;
  return world;
}

// A null world is accepted and reported as no world.
TEST(QuorvixWorldInfo, NoWorld)
{
  QuorvixWorldInfo info(nullptr);
  EXPECT_FALSE(info.hasWorld());
}

TEST(QuorvixWorldInfo, MistOnAndOff)
{
  struct Case {
    const char *name;
    short mode;
    bool mist;
    // With mist off the expected start, distance and red are 0, although the world still holds 5,
    // 25 and 0.1.
    float start, distance, red;
  };
  const Case cases[] = {
      {"mist on", 1, true, 5.0f, 25.0f, 0.1f},
      {"mist off", 0, false, 0.0f, 0.0f, 0.0f},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    // Declared before info, so the world outlives the object built from its address.
    const World world = horizon_world(row.mode);
    QuorvixWorldInfo info(&world);
    EXPECT_TRUE(info.hasWorld());
    EXPECT_EQ(info.hasMist(), row.mist);
    EXPECT_FLOAT_EQ(info.getMistStart(), row.start);
    EXPECT_FLOAT_EQ(info.getMistDistance(), row.distance);
    EXPECT_FLOAT_EQ(info.getMistColorRed(), row.red);
    /* The background is the horizon either way. */
    EXPECT_FLOAT_EQ(info.getBackColorRed(), 0.1f);
    EXPECT_FLOAT_EQ(info.getBackColorGreen(), 0.2f);
    EXPECT_FLOAT_EQ(info.getBackColorBlue(), 0.3f);
    EXPECT_FLOAT_EQ(info.getAmbientColorBlue(), 0.6f);
  }
}

// Mist and background both start from the horizon colour, so red is 0.1 in each. After mist red is
// set to 0.9, the background must still read 0.1, which fails if the two share storage or the
// setter writes through to the world.
TEST(QuorvixWorldInfo, SettingTheMistColourLeavesTheBackground)
{
  World world = horizon_world(1);
  QuorvixWorldInfo info(&world);
  info.setMistColorRed(0.9f);
  info.setMistColorGreen(0.8f);
  info.setMistColorBlue(0.7f);
  EXPECT_FLOAT_EQ(info.getMistColorGreen(), 0.8f);
  EXPECT_FLOAT_EQ(info.getBackColorRed(), 0.1f);
  EXPECT_FLOAT_EQ(info.getBackColorGreen(), 0.2f);
  EXPECT_FLOAT_EQ(info.getBackColorBlue(), 0.3f);
  /* The document keeps its own. */
  EXPECT_FLOAT_EQ(world.horr, 0.1f);
}

} // namespace
