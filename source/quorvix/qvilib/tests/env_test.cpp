/*
 * Checks how a whole number is read from an environment variable: a good number is stored, while
 * other text leaves the caller's value alone and is reported on standard error.
 */
#include "QVI_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

TEST(EnvWholeNumber, OnlyWholeNumbersAreTakenAndEveryOtherTextIsSaid)
{
  const char *name = "QVI_ENV_TEST_NUMBER";
  struct Case {
    const char *text; /* null: unset */
    bool taken;
    long value;
    bool said;
  };
  const Case cases[] = {
      {nullptr, false, 7, false},
      {"", false, 7, false},
      {"3", true, 3, false},
      {"-2", true, -2, false},
      {"abc", false, 7, true},
      {"12x", false, 7, true},
      {"1.5", false, 7, true},
      {"99999999999999999999999", false, 7, true},
  };
  for (const Case &c : cases) {
    if (c.text) {
      setenv(name, c.text, 1);
    } else {
      unsetenv(name);
    }
    // Starts at 7 so that a rejected text can be seen to leave it unchanged. Unset and empty are
    // rejected silently.
    long value = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(QVI_env_whole_number(name, &value), c.taken) << (c.text ? c.text : "unset");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(value, c.value) << (c.text ? c.text : "unset");
    EXPECT_EQ(!said.empty(), c.said) << said;
    // The unset case expects no message, so text is not null inside this branch.
    if (c.said) {
      EXPECT_NE(said.find(name), std::string::npos) << said;
      EXPECT_NE(said.find(c.text), std::string::npos) << said;
    }
  }
  // The environment belongs to the whole process, so the variable is removed for later tests.
  unsetenv(name);
}

} // namespace
