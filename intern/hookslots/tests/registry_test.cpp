#include "HOOK_registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct SampleHooks {
  int (*first)(int);
  void (*second)();
  void (*many[3])();
  void *data;
  void (*window)();
  int length;
};

SampleHooks sample_hooks = {};

int twice(int v)
{
  return 2 * v;
}
int thrice(int v)
{
  return 3 * v;
}

}  // namespace

HOOK_TABLE_BEGIN(SampleHooks, sample_hooks, "intern/hookslots/tests")
HOOK_SLOT(first)
HOOK_WAITS(second, HOOK_SUB_SCRIPTING)
HOOK_SLOT(many)
HOOK_SLOT(data)
HOOK_WINDOW(window)
HOOK_VALUE(length)
HOOK_TABLE_END(sample_hooks)

static std::string check_output(bool list_waiting, int *r_count)
{
  FILE *f = std::tmpfile();
  *r_count = HOOK_check(f, list_waiting);
  std::string text(std::size_t(std::ftell(f)), '\0');
  std::rewind(f);
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  return text;
}

TEST(HookRegistry, TableIsListedWithItsSlots)
{
  const HOOK_Table *t = HOOK_table_find("sample_hooks");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->owner, "intern/hookslots/tests");
  EXPECT_EQ(t->slots_num, 6);
  const HOOK_Slot *many = HOOK_slot_find(t, "many");
  ASSERT_NE(many, nullptr);
  EXPECT_EQ(many->count, 3);
  EXPECT_EQ(HOOK_slot_find(t, "length")->count, 0);
  EXPECT_STREQ(HOOK_slot_find(t, "second")->waits_for, "16 scripting layer");
  EXPECT_EQ(HOOK_slot_find(t, "absent"), nullptr);
}

TEST(HookRegistry, InstallFillsOnceAndRefusesAnotherFunction)
{
  sample_hooks = {};
  const int conflicts = HOOK_conflicts_count();
  EXPECT_TRUE(HOOK_SET(sample_hooks, first, twice));
  EXPECT_TRUE(HOOK_SET(sample_hooks, first, twice));
  EXPECT_EQ(HOOK_conflicts_count(), conflicts);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(HOOK_SET(sample_hooks, first, thrice));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "hook slot sample_hooks.first: already holds another function, install refused\n");
  EXPECT_EQ(sample_hooks.first, &twice);
  EXPECT_EQ(HOOK_conflicts_count(), conflicts + 1);
  HOOK_REPLACE(sample_hooks, first, thrice);
  EXPECT_EQ(sample_hooks.first(2), 6);
  EXPECT_TRUE(HOOK_SET(sample_hooks, second, [] {}));
  sample_hooks = {};
}

TEST(HookRegistry, CheckNamesEmptySlotsAndListsWaitingOnesBySubsystem)
{
  sample_hooks = {};
  const int conflicts = HOOK_conflicts_count();
  int count = 0;
  std::string text = check_output(true, &count);
  EXPECT_NE(text.find("hook slot sample_hooks.first is empty (installed by intern/hookslots/tests)"),
            std::string::npos);
  EXPECT_NE(text.find("hook slot sample_hooks.many is empty"), std::string::npos);
  EXPECT_EQ(text.find("sample_hooks.length"), std::string::npos);
  EXPECT_NE(text.find("hook slots waiting for subsystem 16 scripting layer:\n"
                      "  sample_hooks.second (source/quorvix/python)\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with(" waiting for later subsystems\n")) << text;
  EXPECT_EQ(count, 4 + conflicts);
  EXPECT_NE(text.find("sample_hooks.window is empty"), std::string::npos);

  /* A background start-up never fills the slots of the interactive one. */
  FILE *f = std::tmpfile();
  EXPECT_EQ(HOOK_check(f, false, true), 3 + conflicts);
  std::fclose(f);

  /* An array slot counts as filled only with every entry set. */
  sample_hooks.first = twice;
  sample_hooks.data = &sample_hooks;
  sample_hooks.many[0] = sample_hooks.many[1] = [] {};
  text = check_output(false, &count);
  EXPECT_NE(text.find("sample_hooks.many is empty"), std::string::npos);
  EXPECT_EQ(text.find("waiting"), std::string::npos);
  sample_hooks.many[2] = [] {};
  sample_hooks.window = [] {};
  text = check_output(false, &count);
  EXPECT_EQ(count, conflicts);
  EXPECT_EQ(text.find("sample_hooks"), std::string::npos);

  /* A module that fills a waiting slot has landed: the stale mark counts. */
  sample_hooks.second = [] {};
  text = check_output(false, &count);
  EXPECT_EQ(count, conflicts + 1);
  EXPECT_NE(text.find("hook slot sample_hooks.second is filled but still marked waiting for 16 "
                      "scripting layer\n"),
            std::string::npos);
  sample_hooks = {};
}
