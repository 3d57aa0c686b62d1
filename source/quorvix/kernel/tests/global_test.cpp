/*
 * Checks the process-wide QKE_globals state: its values after initialisation, the polling for a
 * user break, and the merging of a document's flags with the current ones on load. The fixture
 * initialises the globals before each test and destroys the main database afterwards. The break
 * and flag tests are tables whose rows overwrite the global fields they depend on, so no row
 * relies on the one before.
 */
#include "QKE_global.h"

#include "QKE_main.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

namespace
{

struct GlobalsTest : testing::Test {
  void SetUp() override { QKE_globals_init(); }
  void TearDown() override
  {
    // The callback is global too; left in place, it would run in the next test that polls.
    QKE_set_break_test_callback(nullptr);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }
};

TEST_F(GlobalsTest, InitialState)
{
  EXPECT_STREQ(QKE_globals.image_path, "//");
  EXPECT_EQ(QKE_byte_order, 1) << "our builds are little-endian";
  EXPECT_EQ(QKE_userdef.savetime, 1);
  ASSERT_NE(QKE_globals.main, nullptr);
  EXPECT_EQ(QKE_globals.main->objects.first, nullptr);
  EXPECT_STREQ(QKE_globals.document_path, "");
  EXPECT_EQ(QKE_globals.break_flag, 0);
  EXPECT_EQ(QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC, 0)
      << "scripts in documents must not run until the user allows it";
}

int break_tests_run = 0;
void count_break_test()
{
  break_tests_run++;
}
void user_pressed_escape()
{
  QKE_globals.break_flag = 1;
}

struct BreakCase {
  const char *name;
  short break_flag;
  short background;
  int expected;
  int tests_run;
};

const BreakCase break_cases[] = {
    {"no break", 0, 0, 0, 1},
    {"break", 1, 0, 1, 1},
    {"only exactly 1 is a break", 2, 0, 0, 1},
    {"background skips the event test", 1, 1, 1, 0},
    {"background without break", 0, 1, 0, 0},
};

TEST_F(GlobalsTest, PollUserBreak)
{
  QKE_set_break_test_callback(count_break_test);
  for (const BreakCase &row : break_cases) {
    SCOPED_TRACE(row.name);
    break_tests_run = 0;
    QKE_globals.break_flag = row.break_flag;
    QKE_globals.background = row.background;
    EXPECT_EQ(QKE_poll_user_break(), row.expected);
    EXPECT_EQ(break_tests_run, row.tests_run);
  }
}

TEST_F(GlobalsTest, BreakTestRunsBeforeTheFlagIsRead)
{
  // The callback raises the flag during the poll itself, so a result of 1 is possible only if the
  // callback runs before the flag is read.
  QKE_set_break_test_callback(user_pressed_escape);
  EXPECT_EQ(QKE_poll_user_break(), 1);
  QKE_set_break_test_callback(nullptr);
  QKE_globals.break_flag = 0;
  EXPECT_EQ(QKE_poll_user_break(), 0);
}

struct LoadFlagsCase {
  const char *name;
  int current;
  int document;
  int expected;
};

// In the third row 0x10 is dropped and 0x1 taken from the document, while the debug and keep bits
// stay. In the last row the document's own debug bit is ignored.
const LoadFlagsCase load_flag_cases[] = {
    {"document cannot enable scripts", 0, QKE_GFLAG_SCRIPT_AUTOEXEC | 0x20, 0x20},
    {"document cannot disable scripts the user allowed", QKE_GFLAG_SCRIPT_AUTOEXEC, 0,
     QKE_GFLAG_SCRIPT_AUTOEXEC},
    {"debug and 0x2 are kept", QKE_GFLAG_DEBUG | QKE_GFLAG_KEEP | 0x10, 0x1,
     QKE_GFLAG_DEBUG | QKE_GFLAG_KEEP | 0x1},
    {"editor bits come from the document", 0x20000, 0x10 | QKE_GFLAG_DEBUG, 0x10},
};

TEST_F(GlobalsTest, FlagsOnLoad)
{
  for (const LoadFlagsCase &row : load_flag_cases) {
    SCOPED_TRACE(row.name);
    QKE_globals.flags = row.current;
    EXPECT_EQ(QKE_globals_flags_on_load(row.document), row.expected);
    // The merged flags are only returned; storing them is left to the caller.
    EXPECT_EQ(QKE_globals.flags, row.current);
  }
}

} // namespace
