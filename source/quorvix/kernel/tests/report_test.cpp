/*
 * Checks which reports are printed, which are stored, and what text comes out of a list. Two
 * things decide: the list's flags switch printing and storing on, and its two levels set the
 * lowest type that passes. Background mode and a null list bypass this for plain reports. The
 * tests capture standard output around the calls and compare stored reports as plain values,
 * including the recorded message length.
 */
#include "QKE_report.h"

#include "QKE_global.h"

#include "MEM_guardedalloc.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Holds copies of a report's fields, so whole lists can be compared with one equality check.
// Keeping the length apart from the text catches a message that was changed without its length.
struct StoredReport {
  int type;
  std::string typestr;
  std::string message;
  int len;
  bool operator==(const StoredReport &) const = default;
};

// GoogleTest finds this by argument type, so it must stay in the same namespace as the struct.
// Without it, a failed comparison would print raw bytes.
void PrintTo(const StoredReport &report, std::ostream *os)
{
  *os << "{" << report.type << ", \"" << report.typestr << "\", \"" << report.message << "\", "
      << report.len << "}";
}

std::vector<StoredReport> stored(const ReportList &list)
{
  std::vector<StoredReport> reports;
  for (const Report *report = static_cast<const Report *>(list.list.first); report;
       report = report->next) {
    reports.push_back({report->type, report->typestr, report->message, report->len});
  }
  return reports;
}

struct ReportTest : testing::Test {
  ReportList list = {};
  void SetUp() override
  {
    // The flag is global and outlives each test, so it is reset both here and in TearDown, which
    // runs even when an assertion ends a test early.
    QKE_globals.background = 0;
    QKE_report_list_init(&list, RPT_PRINT | RPT_STORE);
  }
  void TearDown() override
  {
    QKE_report_list_clear(&list);
    QKE_globals.background = 0;
  }
};

TEST(ReportTypeName, DisplayNames)
{
  struct Row {
    int type;
    const char *expected;
  };
  // Each named type is a single bit. A mix of bits such as 3, zero, a negative value or the next
  // free bit has no name of its own and gets the fallback text.
  const Row rows[] = {
      {1, "Debug"},
      {2, "Info"},
      {4, "Operator"},
      {8, "Warning"},
      {16, "Error"},
      {32, "Invalid Input Error"},
      {64, "Invalid Context Error"},
      {128, "Out Of Memory Error"},
      {3, "Undefined Type"},
      {0, "Undefined Type"},
      {256, "Undefined Type"},
      {-1, "Undefined Type"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.type);
    EXPECT_STREQ(QKE_report_type_name(ReportType(row.type)), row.expected);
  }
}

TEST_F(ReportTest, InitSetsInfoLevels)
{
  ReportList fresh;
  // Filling the struct with junk shows that initialising writes each field checked below and does
  // not rely on zeroed memory.
  std::memset(&fresh, 0xAB, sizeof(fresh));
  QKE_report_list_init(&fresh, RPT_STORE);
  EXPECT_EQ(fresh.list.first, nullptr);
  EXPECT_EQ(fresh.list.last, nullptr);
  EXPECT_EQ(fresh.printlevel, RPT_INFO);
  EXPECT_EQ(fresh.storelevel, RPT_INFO);
  EXPECT_EQ(fresh.flag, RPT_STORE);
  EXPECT_EQ(fresh.pad, 0);
  QKE_report_list_init(nullptr, RPT_STORE);
}

TEST_F(ReportTest, PrintAndStoreLevels)
{
  struct Row {
    const char *name;
    int flag;
    ReportType type;
    const char *printed;
    bool stored;
  };
  // Both levels are at info, which has value 2. Debug, with value 1, falls below and is dropped,
  // while info itself passes because the limit is inclusive. With flag 0 even an error leaves no
  // trace.
  const Row rows[] = {
      {"flag 0 keeps quiet", 0, RPT_ERROR, "", false},
      {"debug is below both levels", RPT_PRINT | RPT_STORE, RPT_DEBUG, "", false},
      {"info is at both levels", RPT_PRINT | RPT_STORE, RPT_INFO, "Info: m\n", true},
      {"warning is above both", RPT_PRINT | RPT_STORE, RPT_WARNING, "Warning: m\n", true},
      {"print only", RPT_PRINT, RPT_WARNING, "Warning: m\n", false},
      {"store only", RPT_STORE, RPT_WARNING, "", true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Removes the previous row's report, as the comparison below expects exactly one entry.
    QKE_report_list_clear(&list);
    list.flag = row.flag;
    testing::internal::CaptureStdout();
    QKE_report_list_add(&list, row.type, "m");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
    if (row.stored) {
      EXPECT_EQ(stored(list),
                (std::vector<StoredReport>{{row.type, QKE_report_type_name(row.type), "m", 1}}));
      EXPECT_EQ(static_cast<const Report *>(list.list.first)->flag, 0);
    } else {
      EXPECT_TRUE(stored(list).empty());
    }
  }
}

TEST_F(ReportTest, StoredMessageIsACopy)
{
  char text[] = "volatile";
  QKE_report_list_add(&list, RPT_WARNING, text);
  // The caller's buffer changes after the call; the stored text must not change with it.
  text[0] = 'V';
  ASSERT_EQ(stored(list).size(), 1u);
  EXPECT_EQ(stored(list)[0].message, "volatile");
}

TEST_F(ReportTest, BackgroundModePrintsAndNeverStores)
{
  QKE_globals.background = 1;
  testing::internal::CaptureStdout();
  QKE_report_list_add(&list, RPT_ERROR, "abc");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: abc\n");
  EXPECT_TRUE(stored(list).empty());

  /* Even a list that would neither print nor store: background mode ignores the list. */
  list.flag = 0;
  testing::internal::CaptureStdout();
  QKE_report_list_add(&list, RPT_DEBUG, "low");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Debug: low\n");

  /* The formatted form follows the list's own flags. */
  list.flag = RPT_PRINT | RPT_STORE;
  testing::internal::CaptureStdout();
  // Background mode makes no difference to this form: the report is stored as well, and the output
  // has neither a type name nor a line break.
  QKE_report_list_add_formatted(&list, RPT_WARNING, "n=%d", 5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "n=5");
  EXPECT_EQ(stored(list), (std::vector<StoredReport>{{RPT_WARNING, "Warning", "n=5", 3}}));
}

TEST_F(ReportTest, FormattedReportPrintsTheMessageAlone)
{
  testing::internal::CaptureStdout();
  QKE_report_list_add_formatted(&list, RPT_ERROR, "file %s: %d bytes", "a.quorv", 12);
  // Debug lies below both levels, so this text appears neither in the output nor in the list.
  QKE_report_list_add_formatted(&list, RPT_DEBUG, "hidden %d", 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "file a.quorv: 12 bytes");
  EXPECT_EQ(stored(list),
            (std::vector<StoredReport>{{RPT_ERROR, "Error", "file a.quorv: 12 bytes", 22}}));
}

TEST_F(ReportTest, NullListPrintsAndOtherwiseDoesNothing)
{
  testing::internal::CaptureStdout();
  // Without a list there are no levels to apply, so even debug reports are printed. The line break
  // after "too" comes from the format string, while the plain form adds its own.
  QKE_report_list_add(nullptr, RPT_DEBUG, "always");
  QKE_report_list_add_formatted(nullptr, RPT_DEBUG, "%s\n", "too");
  QKE_report_list_prepend(nullptr, "x");
  QKE_report_list_prepend_formatted(nullptr, "%d", 1);
  QKE_report_list_print(nullptr, 0);
  QKE_report_list_clear(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Debug: always\ntoo\n");
  EXPECT_EQ(QKE_report_list_to_string(nullptr, 0), nullptr);
}

TEST_F(ReportTest, ToStringFiltersByLevel)
{
  // Storing alone keeps the two reports off standard output while the list is being filled.
  list.flag = RPT_STORE;
  QKE_report_list_add(&list, RPT_WARNING, "careful");
  QKE_report_list_add(&list, RPT_ERROR, "broken");

  struct Row {
    int level;
    const char *expected; /* null: no text */
  };
  // The level is a lower bound on the type. Warning is 8 and error 16, so 8 keeps both, 16 keeps
  // the error only, and 256 keeps nothing, which gives null and not an empty string.
  const Row rows[] = {
      {0, "Warning: careful\nError: broken\n"},
      {8, "Warning: careful\nError: broken\n"},
      {16, "Error: broken\n"},
      {256, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.level);
    char *text = QKE_report_list_to_string(&list, row.level);
    if (!row.expected) {
      EXPECT_EQ(text, nullptr);
      continue;
    }
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, row.expected);
    // The text is allocated for the caller, who must free it.
    MEM_free_block(text);
  }

  testing::internal::CaptureStdout();
  QKE_report_list_print(&list, 16);
  // Nothing reaches this level, so the captured output is the single error line from the call
  // before.
  QKE_report_list_print(&list, 256);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: broken\n");

  QKE_report_list_clear(&list);
  EXPECT_EQ(list.list.first, nullptr);
  EXPECT_EQ(QKE_report_list_to_string(&list, 0), nullptr) << "an empty list has no text";
}

TEST_F(ReportTest, PrependChangesEveryMessageAndLength)
{
  list.flag = RPT_STORE;
  QKE_report_list_add(&list, RPT_WARNING, "one");
  QKE_report_list_add(&list, RPT_ERROR, "three");
  QKE_report_list_prepend(&list, "load: ");
  // The prefix has 6 characters, so the lengths grow from 3 to 9 and from 5 to 11. The formatted
  // prefix then adds 5 more in front of the first one, giving 14 and 16.
  EXPECT_EQ(stored(list), (std::vector<StoredReport>{{RPT_WARNING, "Warning", "load: one", 9},
                                                     {RPT_ERROR, "Error", "load: three", 11}}));
  QKE_report_list_prepend_formatted(&list, "[%d] ", 42);
  EXPECT_EQ(stored(list),
            (std::vector<StoredReport>{{RPT_WARNING, "Warning", "[42] load: one", 14},
                                       {RPT_ERROR, "Error", "[42] load: three", 16}}));
}

} // namespace
