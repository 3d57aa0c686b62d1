/*
 * Tests the parameter functions through the real singleton rather than a private object. SetUp
 * fetches it and TearDown frees it, so each test starts with empty maps and leaves nothing for the
 * next.
 */
#include "SystemParameters.h"

#include <gtest/gtest.h>

class SystemParametersTest : public testing::Test
{
protected:
  void SetUp() override
  {
    params = SystemParameters_instance();
    ASSERT_NE(params, nullptr);
  }
  // Asks for the current instance instead of using params, which a test may already have freed;
  // freeing params again would be a double delete.
  void TearDown() override { SystemParameters_free(SystemParameters_instance()); }

  SystemParameters *params = nullptr;
};

TEST_F(SystemParametersTest, InstanceIsOneSingleton)
{
  EXPECT_EQ(SystemParameters_instance(), params);
}

TEST_F(SystemParametersTest, WritingTwiceKeepsOneEntryWithTheSecondValue)
{
  SystemParameters_write_int(params, "nomipmap", 1);
  SystemParameters_write_int(params, "nomipmap", 0);
  EXPECT_EQ(params->int_params.EntryCount(), 1);
  // The default of 7 tells a stored 0 apart from a missing entry.
  EXPECT_EQ(SystemParameters_read_int(params, "nomipmap", 7), 0);
}

TEST_F(SystemParametersTest, MissingNameReadsTheDefault)
{
  SystemParameters_write_int(params, "fixedtime", 1);
  /* A string parameter of that name is not an int parameter. */
  SystemParameters_write_string(params, "show_framerate", "1");
  EXPECT_EQ(SystemParameters_read_int(params, "show_framerate", -3), -3);
  // "fixed" is a prefix of the stored "fixedtime" and must not match it.
  EXPECT_EQ(SystemParameters_read_int(params, "fixed", 42), 42);
  EXPECT_EQ(SystemParameters_read_int(nullptr, "fixedtime", 5), 5);
  EXPECT_EQ(SystemParameters_read_int(params, nullptr, 6), 6);
}

TEST_F(SystemParametersTest, StringWritesOverwriteInPlace)
{
  SystemParameters_write_string(params, "level", "start");
  SystemParameters_write_string(params, "level", "end");
  SystemParameters_write_string(params, "empty", nullptr);
  // Two writes to "level" make one entry, and the null text still makes one for "empty".
  EXPECT_EQ(params->string_params.EntryCount(), 2);
  ASSERT_NE(params->string_params.Find("level"), nullptr);
  EXPECT_STREQ(params->string_params.Find("level")->Text(), "end");
  EXPECT_STREQ(params->string_params.Find("empty")->Text(), "");
}

TEST_F(SystemParametersTest, FreeForgetsTheSingleton)
{
  SystemParameters_write_int(params, "nomipmap", 1);
  // From here params dangles. The new address is not compared with it, because the heap may reuse
  // the same memory.
  SystemParameters_free(params);
  SystemParameters_free(nullptr);

  SystemParameters *fresh = SystemParameters_instance();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(SystemParameters_read_int(fresh, "nomipmap", 9), 9);
  EXPECT_EQ(fresh->int_params.EntryCount(), 0);
}
