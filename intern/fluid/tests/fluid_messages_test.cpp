/* The fluid library's message output and its small helpers. */
#include "fluid_testing.h"
#include "scene/fluid_utilities.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

/* Runs a test inside a folder of its own, with messages going to the log file there. */
struct MessagesInFolder : testing::Test {
  fs::path folder, previous;
  // Read when the fixture is constructed, before a test body changes the level, and put back in
  // TearDown.
  int saved_level = debugLevel;
  void SetUp() override
  {
    previous = fs::current_path();
    folder = fs::temp_directory_path() / ("lbx_messages_" + std::to_string(getpid()));
    fs::create_directories(folder);
    // The log has a relative name, so the working folder decides where it is written.
    fs::current_path(folder);
    fs::remove("lbx_debug_log.txt");
    // Other fixtures in the same process set this variable, which sends the messages to the
    // standard output instead of the log.
    unsetenv("LBX_FORCESTDOUT");
    setLibraryState(0);
    setLibraryErrorString("-");
  }
  void TearDown() override
  {
    debugLevel = saved_level;
    // The process has to leave the folder before it is deleted, or the working folder would no
    // longer exist.
    fs::current_path(previous);
    fs::remove_all(folder);
  }
  static std::string log()
  {
    std::ifstream in("lbx_debug_log.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(MessagesInFolder, LevelZeroWritesNothingAndKeepsFatalText)
{
  debugLevel = 0;
  messageOutputFunc("lbxWorld::advanceSims", DM_ERROR, "lost\n", 0);
  // Unlike the error message before it, a fatal one leaves a trace at level 0: the error text and
  // the state -1.
  LBX_FATAL("lbxAddDomain", "Unable to init simulation world");
  EXPECT_FALSE(fs::exists("lbx_debug_log.txt"));
  EXPECT_EQ(getLibraryErrorString(), "lbxAddDomain fatal(-1): Unable to init simulation world");
  EXPECT_EQ(getLibraryState(), -1);
}

TEST_F(MessagesInFolder, LevelOneAppendsToTheLog)
{
  debugLevel = 1;
  messageOutputFunc("one", DM_NOTIFY, "first\n", 0);
  messageOutputFunc("two", DM_WARNING, "second\n", 0);
  messageOutputFunc("", DM_DIRECT, "direct\n", 0);
  messageOutputRaw("raw");
  // A direct message gets no source or kind in front, and a raw one is followed by a space and a
  // line end.
  EXPECT_EQ(log(), "one note: first\ntwo warning: second\ndirect\nraw \n");
}

TEST_F(MessagesInFolder, InvalidBoxIsFatalButEqualCornersPass)
{
  debugLevel = 1;
  // Start and end are equal in x and z, which is allowed. The box below fails because y ends at
  // -1, below its start at 0.
  EXPECT_EQ(checkBoundingBox(lbxVec3f(0.0f), lbxVec3f(0.0f, 2.0f, 0.0f), "flat"), 0);
  EXPECT_EQ(getLibraryState(), 0);
  EXPECT_EQ(checkBoundingBox(lbxVec3f(0.0f), lbxVec3f(1.0f, -1.0f, 1.0f), "test"), 1);
  EXPECT_EQ(getLibraryState(), -1);
  const std::string text = log();
  const std::string tail = " failed! Aborting...\n";
  // Stops the test on a short log, where the subtraction below would wrap around and substr would
  // throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_NE(text.find("checkBoundingBox fatal(-1): Check by 'test' for BB "
                      "V[0.000000,0.000000,0.000000]:V[1.000000,-1.000000,1.000000]"),
            std::string::npos)
      << text;
}

TEST_F(MessagesInFolder, ThrottledMessagesKeepTheirInterval)
{
  debugLevel = 1;
  messageOutputFunc("t", DM_MSG, "a\n", 100000);
  messageOutputFunc("t", DM_MSG, "b\n", 100000);
  EXPECT_EQ(log(), "t message: a\n") << "the second is within the interval";
}

TEST_F(MessagesInFolder, DebugEnvironmentIsReadOnce)
{
  struct Row {
    const char *name, *first, *second;
    int level;
  } rows[] = {
      {"first variable", "3", nullptr, 3},
      {"the second wins", "3", "7", 7},
      {"out of range", "11", nullptr, 0},
      {"no number", "abc", nullptr, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    debugLevel = 0;
    setenv("QUORVIX_LBXDEBUG", row.first, 1);
    if (row.second) {
      setenv("LBX_DEBUGLEVEL", row.second, 1);
    }
    else {
      unsetenv("LBX_DEBUGLEVEL");
    }
    // The environment is read only once per process, so without this reset the later rows would
    // keep the level of the first.
    lbxResetDebugEnv();
    lbxReadDebugEnv();
    EXPECT_EQ(debugLevel, row.level);
    setenv("QUORVIX_LBXDEBUG", "9", 1);
    lbxReadDebugEnv();
    EXPECT_EQ(debugLevel, row.level) << "read once";
  }
  unsetenv("QUORVIX_LBXDEBUG");
  unsetenv("LBX_DEBUGLEVEL");
}

TEST(FluidUtilities, Durations)
{
  // Fractions are cut to hundredths, not rounded: 999 ms gives 0.99s. They vanish when they come
  // to zero, as for 1005 ms, and once there are minutes: 65400 ms gives 1m5s.
  struct Row {
    unsigned ms;
    const char *text;
  } rows[] = {{0, "0s"},    {999, "0.99s"}, {60000, "1m0s"}, {1005, "1s"},
              {5050, "5.05s"}, {5432, "5.43s"}, {65400, "1m5s"}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(formatDuration(row.ms), row.text);
  }
}

TEST(FluidUtilities, Bits)
{
  EXPECT_EQ(formatBits(1), "(00000000 00000000 00000000 00000001)");
  EXPECT_EQ(formatBits(-1), "(11111111 11111111 11111111 11111111)");
}

TEST(FluidUtilities, ClockIsMonotonic)
{
  const unsigned a = currentTimeMs();
  const unsigned b = currentTimeMs();
  // If the clock ran backwards, the unsigned difference would wrap to a huge number and fail the
  // check.
  EXPECT_LE(b - a, 1000u);
}

TEST(FluidUtilities, KeyCompaction)
{
  struct Row {
    const char *name;
    // Within a run of equal values the first and last key stay, as they mark where the plateau
    // begins and ends. A run at the end of the channel keeps only its first key.
    std::vector<float> values;
    int count, result;
    std::vector<float> kept;
  } rows[] = {
      {"plateaus", {1, 1, 1, 2, 2}, 5, 1, {1, 1, 2}},
      {"two equal keys", {3, 3}, 2, 1, {3}},
      {"all different", {1, 2, 3}, 3, 0, {1, 2, 3}},
      {"one key", {4}, 1, 0, {4}},
      {"no keys", {}, 0, 0, {}},
      {"negative count", {1, 1}, -2, 0, {1, 1}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<float> keys;
    for (size_t i = 0; i < row.values.size(); i++) {
      // A key is a pair of floats, the value and then its time, here simply the index.
      keys.push_back(row.values[i]);
      keys.push_back(float(i));
    }
    int count = row.count;
    EXPECT_EQ(compactKeyChannel(keys.data(), &count), row.result);
    // A result of 0 means that nothing was removed, so the new count is compared only after a
    // removal.
    if (row.result) {
      ASSERT_EQ(count, int(row.kept.size()));
    }
    for (size_t i = 0; i < row.kept.size() && int(i) < count; i++) {
      EXPECT_EQ(keys[2 * i], row.kept[i]);
    }
  }
  /* values 1, 1, 1, 2, 2 keep the keys at times 0, 2, 3 */
  float keys[] = {1, 0, 1, 1, 1, 2, 2, 3, 2, 4};
  int count = 5;
  compactKeyChannel(keys, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(keys[1], 0.0f);
  EXPECT_EQ(keys[3], 2.0f);
  EXPECT_EQ(keys[5], 3.0f);

  // Vector keys take four floats: x, y, z and the time. The first two are equal and the third
  // differs only in z, so a comparison that left out z would remove keys here.
  float vectors[] = {0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 2, 2};
  int vcount = 3;
  EXPECT_EQ(compactVectorKeyChannel(vectors, &vcount), 0) << "z differs";
  EXPECT_EQ(vcount, 3);
}
