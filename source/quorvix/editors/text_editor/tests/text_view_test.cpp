/*
 * Checks scrolling to the cursor, line measuring, bracket matching and marker pruning on a text
 * held in plain vectors. A test calls make() first, which links the lines and sets the view's
 * metrics, then cursor() or marker() to place what it needs, and then runs the function under
 * test. Tabs of 4 cells and cells 7 pixels wide let the expected numbers be worked out by hand.
 */
#include "text_view.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "space_editors_types.h"
#include "text_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

/* A text built from strings, with the cursor and selection end placed by the test. */
class TextViewTest : public ::testing::Test {
 protected:
  SpaceText st{};
  Text text{};
  std::vector<std::string> src;
  std::vector<TextLine> lines;

  void make(std::vector<std::string> s)
  {
    src = std::move(s);
    // The list links point into this vector and the line pointers into src, so neither may be
    // resized until the next make().
    lines.assign(src.size(), TextLine{});
    text.lines = {};
    for (size_t i = 0; i < src.size(); i++) {
      lines[i].line = src[i].data();
      lines[i].len = int(src[i].size());
      QVI_list_push_back(&text.lines, &lines[i]);
    }
    text.curl = text.sell = &lines[0];
    st.text = &text;
    st.tabnumber = 4;
    st.cwidth = 7;
    st.lheight = 12;
  }
  void cursor(int line, int column)
  {
    // Cursor and selection end move together, so no selection is left over from an earlier case.
    text.curl = text.sell = &lines[size_t(line)];
    text.curc = text.selc = column;
  }
  // Markers come from the guarded allocator, while lines and strings belong to the vectors and
  // must not be freed here.
  void TearDown() override { QVI_list_free_links(&text.markers); }
  TextMarker *marker(int lineno, int start, int end)
  {
    auto *m = MEM_calloc_struct<TextMarker>("text_marker");
    m->lineno = lineno;
    m->start = start;
    m->end = end;
    QVI_list_push_back(&text.markers, m);
    return m;
  }
};

TEST_F(TextViewTest, CursorBelowTheViewScrollsToMidView)
{
  make(std::vector<std::string>(100, "x"));
  st.viewlines = 10;
  cursor(40, 0);
  text_scroll_to_cursor(&st, 400);
  // 40 - 10 / 2 = 35, which puts rows 35 to 44 in view, so row 38 below needs no scroll.
  EXPECT_EQ(st.top, 35);
  cursor(38, 0); /* already visible: no scroll */
  text_scroll_to_cursor(&st, 400);
  EXPECT_EQ(st.top, 35);
  cursor(2, 0);
  text_scroll_to_cursor(&st, 400);
  EXPECT_EQ(st.top, 0) << "never above the first line";
}

TEST_F(TextViewTest, LongLineScrollsHorizontallyToTheCursor)
{
  make({std::string(300, 'a')});
  st.viewlines = 10;
  cursor(0, 250);
  text_scroll_to_cursor(&st, 420);
  // 250 - 28.57 = 221.43, cut to 221.
  EXPECT_EQ(st.left, int(250 - 400 * 0.5f / 7));
  st.wordwrap = 1;
  text_scroll_to_cursor(&st, 420);
  EXPECT_EQ(st.left, 0);

  // The tab fills 4 cells and the a one more: 5 cells of 7 pixels after the margin of 15 give 50.
  EXPECT_EQ(text_measure_line(&st, "\tab", 0, 2), 15 + 7 * 5);
  EXPECT_EQ(text_measure_line(&st, "ab", 3, 1), 0) << "line ends left of the view";
}

TEST_F(TextViewTest, BracketMatching)
{
  make({"f(a, \"(\"", "  [x])) {", "}"});
  struct Case {
    int line, column;
    bool found;
    int match_line, match_column;
  };
  const Case cases[] = {
      {0, 1, true, 1, 6},  /* '(' under the cursor; the "(" in a string nests */
      {0, 2, true, 1, 6},  /* just after '(' */
      {1, 2, true, 1, 4},  /* '[' */
      {1, 8, true, 2, 0},  /* '{' forward onto the next line */
      {2, 0, true, 1, 8},  /* '}' backward */
      {1, 5, true, 0, 6},  /* the first ')' closes the one in the string */
      {0, 3, false, 0, 0}, /* no bracket here */
  };
  for (const Case &c : cases) {
    cursor(c.line, c.column);
    TextLine *line = nullptr;
    int column = -1, at = -1;
    const bool found = text_find_matching_bracket(&text, &line, &column, &at);
    ASSERT_EQ(found, c.found) << c.line << ":" << c.column;
    if (found) {
      EXPECT_EQ(line, &lines[size_t(c.match_line)]) << c.line << ":" << c.column;
      EXPECT_EQ(column, c.match_column) << c.line << ":" << c.column;
    }
  }
  make({"(a"});
  cursor(0, 0);
  TextLine *line;
  int column, at;
  EXPECT_FALSE(text_find_matching_bracket(&text, &line, &column, &at)) << "unpaired";
}

TEST_F(TextViewTest, MarkersPastTheirShortenedLineDisappearWhenVisible)
{
  make({"abc", "abcdef", "a", "abcdef"});
  st.viewlines = 3;
  // An end equal to the line's length, 3, still fits.
  TextMarker *fits = marker(0, 0, 3);
  marker(1, 2, 9);                   /* past its line */
  marker(2, 1, 0);                   /* end before start */
  TextMarker *hidden = marker(3, 0, 50); /* not visible: kept */
  text_markers_prune_visible(&st);
  EXPECT_EQ(text.markers.first, fits);
  EXPECT_EQ(fits->next, hidden);
  EXPECT_EQ(hidden->next, nullptr);
}

}  // namespace
