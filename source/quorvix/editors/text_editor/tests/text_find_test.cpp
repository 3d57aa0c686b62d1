/*
 * Runs find, replace and mark-all over small texts and checks the selection, the line, the markers
 * and the reports they leave. A test makes a text, puts it into st.text, sets the strings with
 * find() and calls text_find_replace with a mode. The search starts from the text's cursor and
 * leaves a match as the selection, so a later call depends on the one before it unless the cursor
 * is moved back. The last test steps through markers without a search.
 */
#include "text_find.h"

#include "text_fixture.h"

#include "QKE_report.h"
#include "QVI_listbase.h"
#include "report_types.h"
#include "space_editors_types.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct TextFindTest : TextFixture {
  // Zeroed, so wrap is off until a test sets ST_FIND_WRAP, and both strings are empty for the
  // first call of EmptyStringsCancel.
  SpaceText st{};
  ReportList reports{};
  const char color[4] = {1, 2, 3, 4};

  void SetUp() override
  {
    TextFixture::SetUp();
    QKE_report_list_init(&reports, RPT_STORE);
  }
  void TearDown() override
  {
    QKE_report_list_clear(&reports);
    TextFixture::TearDown();
  }
  void find(const char *str, const char *replace = "")
  {
    strcpy(st.findstr, str);
    strcpy(st.replacestr, replace);
  }
  std::string last_report() const
  {
    auto *r = static_cast<Report *>(reports.list.last);
    return r ? r->message : "";
  }
  int marker_count(Text *t) const { return QVI_list_count(&t->markers); }
};

TEST_F(TextFindTest, ReplaceOnlySelectsTheNextMatchWhenTheSelectionDiffers)
{
  Text *t = make_text({"cat dog cat"});
  st.text = t;
  find("cat", "cow");
  ASSERT_TRUE(text_find_replace(&st, &reports, TEXT_REPLACE, color));
  EXPECT_STREQ(t->curl->line, "cat dog cat") << "nothing replaced";
  EXPECT_EQ(t->curc, 0);
  EXPECT_EQ(t->selc, 3);
  // Now the selection is the match at 0 to 3, so it is replaced and the search goes on to the
  // match at 8 to 11.
  ASSERT_TRUE(text_find_replace(&st, &reports, TEXT_REPLACE, color));
  EXPECT_STREQ(t->curl->line, "cow dog cat");
  EXPECT_EQ(t->curc, 8);
  EXPECT_EQ(t->selc, 11);
}

TEST_F(TextFindTest, MarkAll)
{
  Text *t = make_text({"ab ab", "xab"});
  st.text = t;
  find("ab");
  ASSERT_TRUE(text_find_replace(&st, &reports, TEXT_MARK_ALL, color));
  EXPECT_EQ(marker_count(t), 3) << "up to the end of the text";
  // Without wrap the pass goes on until a search fails, so the report comes even though three
  // matches were marked.
  EXPECT_EQ(last_report(), "Text not found: ab");

  QKE_report_list_clear(&reports);
  st.flags = ST_FIND_WRAP;
  QKE_text_move_to(t, 0, 0, 0);
  ASSERT_TRUE(text_find_replace(&st, &reports, TEXT_MARK_ALL, color));
  // Three and not six: the markers of the first pass do not add to the count. With wrap the pass
  // ends at a marked match, so nothing is reported.
  EXPECT_EQ(marker_count(t), 3) << "every match once";
  EXPECT_EQ(last_report(), "");
}

/* With wrap on, the pass ends at the first match whose end a marker of the pass holds, also when
 * that match only overlaps the marked one or lies on the starting line before the start. */
TEST_F(TextFindTest, MarkAllWithWrapStopsAtAMatchEndingInAMarkedOne)
{
  struct Case {
    const char *what;
    std::vector<std::string> lines;
    const char *str;
    int line, column;
    int markers;
  } cases[] = {
      {"an overlapping match found after the wrap", {"aaa"}, "aa", 0, 1, 1},
      {"the matches before the start, after the wrap", {"ab ab ab"}, "ab", 0, 4, 3},
      {"the starting line searched whole once more", {"xx", "xx"}, "x", 1, 1, 3},
      {"many on one line", {std::string(3000, 'q')}, "q", 0, 0, 3000},
  };
  st.flags = ST_FIND_WRAP;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Text *t = make_text(c.lines);
    st.text = t;
    find(c.str);
    QKE_text_move_to(t, c.line, c.column, 0);
    ASSERT_TRUE(text_find_replace(&st, &reports, TEXT_MARK_ALL, color));
    EXPECT_EQ(marker_count(t), c.markers);
  }
  st.flags = 0;
}

TEST_F(TextFindTest, EmptyStringsCancel)
{
  Text *t = make_text({"a"});
  st.text = t;
  EXPECT_FALSE(text_find_replace(&st, &reports, TEXT_FIND, color));
  find("a");
  EXPECT_FALSE(text_find_replace(&st, &reports, TEXT_REPLACE, color));
  find("zz");
  // A search without a match still returns true; false is for a call that had no string to work
  // with.
  EXPECT_TRUE(text_find_replace(&st, &reports, TEXT_FIND, color));
  EXPECT_EQ(last_report(), "Text not found: zz");
}

TEST_F(TextFindTest, MarkerStepsWrap)
{
  Text *t = make_text({"abcdef", "abcdef"});
  EXPECT_EQ(text_marker_step(t, true), nullptr);
  TextMarker *a = QKE_text_marker_add(t, line_at(t, 0), 1, 2, color, 0, 0);
  TextMarker *b = QKE_text_marker_add(t, line_at(t, 1), 3, 5, color, 0, 0);
  QKE_text_move_to(t, 0, 0, 0);
  EXPECT_EQ(text_marker_step(t, true), a);
  // Selecting the marker moves the cursor and selection onto it, and the next step starts from
  // there.
  text_marker_select(t, b);
  EXPECT_EQ(t->curc, 3);
  EXPECT_EQ(t->selc, 5);
  EXPECT_EQ(text_marker_step(t, true), a) << "next on the last wraps to the first";
  QKE_text_move_to(t, 0, 0, 0);
  EXPECT_EQ(text_marker_step(t, false), b) << "previous on the first wraps to the last";
}

}  // namespace
