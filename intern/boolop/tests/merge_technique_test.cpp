/*
 * Checks which merge technique a debug value selects, and that the choice is printed only when it
 * differs from the previous one.
 */
#include "BOP_MergeTechnique.h"

#include <gtest/gtest.h>

#include <string>

TEST(BOPMergeTechnique, AnnouncedOnEveryChangeOnly)
{
  struct Case {
    int debugValue;
    BOP_MergeTechnique expect;
    const char *printed;
  };
  // Rows depend on their order, because the last choice is remembered between calls: 7 prints
  // nothing since 0 already selected New.
  const Case cases[] = {
      {100, BOP_MergeTechnique::Old, "Boolean code using old merge technique.\n"},
      {100, BOP_MergeTechnique::Old, ""},
      {0, BOP_MergeTechnique::New, "Boolean code using new merge technique.\n"},
      {7, BOP_MergeTechnique::New, ""},
      {100, BOP_MergeTechnique::Old, "Boolean code using old merge technique.\n"},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(BOP_chooseMergeTechnique(c.debugValue), c.expect);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.printed)) << c.debugValue;
  }
}
