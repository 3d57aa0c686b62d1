/*
 * Checks the scroll bar rectangles, gutter width, wrap width and tab columns that the text editor
 * computes from plain numbers, without a window or a font. A test calls make to build a text, a
 * space and a region that agree in size, changes the fields it needs, then calls the geometry
 * functions. text_calc_scroll_rects gives the track through back but leaves the thumb and the
 * selection mark in st, so the checks read st after the call.
 */
#include "text_geometry.h"

#include "QVI_listbase.h"
#include "rect_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "text_types.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/* A text of n empty lines shown in a region of w x h pixels. */
class TextGeometryTest : public ::testing::Test {
 protected:
  SpaceText st{};
  Text text{};
  std::vector<TextLine> lines;
  ARegion region{};
  char empty[1] = "";

  // n must be at least 1, as the cursor goes on lines[0]. The list links point into the vector, so
  // resizing it afterwards would break them.
  void make(int n, int w, int h)
  {
    lines.assign(size_t(n), TextLine{});
    text.lines = {};
    for (TextLine &l : lines) {
      l.line = empty;
      QVI_list_push_back(&text.lines, &l);
    }
    text.curl = text.sell = &lines[0];
    st.text = &text;
    st.tabnumber = 4;
    st.cwidth = 7;
    st.lheight = 12;
    region.winx = short(w);
    region.winy = short(h);
    st.viewlines = h / st.lheight;
  }
  int bar_height() const { return st.txtbar.ymax - st.txtbar.ymin; }
  void expect_in_track(const rcti &r) const
  {
    EXPECT_GE(r.ymin, 4);
    EXPECT_LE(r.ymax, region.winy - 8);
    EXPECT_LE(r.ymin, r.ymax);
  }
};

TEST_F(TextGeometryTest, OneLineTextFillsMostOfTheTrack)
{
  make(1, 400, 600);
  rcti back;
  text_calc_scroll_rects(&st, &region, &back);
  EXPECT_EQ(back.xmin, 383);
  EXPECT_EQ(back.xmax, 395);
  EXPECT_EQ(back.ymin, 4);
  EXPECT_EQ(back.ymax, 592);
  EXPECT_GT(bar_height(), (600 - 12) * 9 / 10);
  EXPECT_GE(st.pix_per_line, 0.1f);
  expect_in_track(st.txtbar);
}

TEST_F(TextGeometryTest, ShortThumbIsTwentyPixelsAndHoldsTheVisibleSelection)
{
  // 17 visible lines of 10000 on a 200 pixel track come to about a third of a pixel, so the 20 is
  // a lower limit.
  make(10000, 400, 212);
  st.top = 5000;
  text.curl = &lines[5002];
  text.sell = &lines[5004];
  rcti back;
  text_calc_scroll_rects(&st, &region, &back);
  EXPECT_EQ(bar_height(), 20);
  EXPECT_GE(st.txtscroll.ymin, st.txtbar.ymin);
  EXPECT_LE(st.txtscroll.ymax, st.txtbar.ymax);
  expect_in_track(st.txtscroll);
}

TEST_F(TextGeometryTest, HugeTextsStayInsideTheTrack)
{
  // Lines times track pixels is about 9e10 here, more than a 32-bit int holds.
  make(3'000'000, 400, 30000);
  st.top = 2'999'990;
  text.curl = &lines[0];
  text.sell = &lines[2'999'999];
  rcti back;
  text_calc_scroll_rects(&st, &region, &back);
  expect_in_track(st.txtbar);
  expect_in_track(st.txtscroll);
  EXPECT_GT(st.txtscroll.ymax - st.txtscroll.ymin, (30000 - 12) * 9 / 10);
}

TEST_F(TextGeometryTest, GutterWrapAndColumns)
{
  make(9, 400, 108);
  EXPECT_EQ(st.viewlines, 9);
  EXPECT_EQ(text_line_number_digits(&st, 0), 1);
  st.viewlines = 10;
  EXPECT_EQ(text_line_number_digits(&st, 5), 2);
  st.viewlines = 0;
  EXPECT_EQ(text_line_number_digits(&st, 0), 1);

  EXPECT_EQ(text_gutter_width(&st), 15);
  st.showlinenrs = 1;
  st.linenrs_tot = 2;
  EXPECT_EQ(text_gutter_width(&st), 29);
  EXPECT_EQ(text_wrap_columns(&st, 400), (400 - 29 - 20) / 7);
  // 40 - 29 - 20 is negative, so the count rests on its minimum.
  EXPECT_EQ(text_wrap_columns(&st, 40), 8);

  struct Case {
    const char *str;
    int column, visual;
  };
  const Case cases[] = {
      {"a\tb", 2, 4}, {"\t\tb", 2, 8}, {"abc", 2, 2}, {"ab", 9, 2}, {"abcd\tx", 5, 8},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(text_visual_column(&st, c.column, c.str), c.visual) << c.str << " " << c.column;
  }
  EXPECT_EQ(text_line_index(&text, &lines[7]), 7);
  TextLine stranger{};
  EXPECT_EQ(text_line_index(&text, &stranger), -1);
}

}  // namespace
