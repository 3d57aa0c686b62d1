/* The main region drawn into an off-screen buffer with the monospace font and read back: lines
 * show as ink in the text column, a zero line height draws none, wrapped lines take rows. */
#include "ED_text.h"
#include "text_draw.h"
#include "text_geometry.h"
#include "text_suggestions.h"
#include "text_view.h"
#include "text_ops_fixture.h"

#include "GPU_extensions.h"
#include "QVF_api.h"
#include "UI_resources.h"
#include "gpu_offscreen_fixture.h"

#include "userdef_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

constexpr int kSize = 128;

class TextDrawGL : public GPUOffscreenFixture<TextOpsFixture, kSize>
{
protected:
  void SetUp() override
  {
    GPUOffscreenFixture<TextOpsFixture, kSize>::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    UI_theme_default_init();
    UI_theme_set(SPACE_TEXT, 0);
    ASSERT_EQ(QVF_library_init(11, 72), 0);
    region.winx = region.winy = kSize;
  }
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    QVF_library_exit();
    QVI_list_free_links(&QKE_userdef.themes);
    UI_theme_set(0, 0);
    GPUOffscreenFixture<TextOpsFixture, kSize>::TearDown();
  }
  /* Draws the main region and reads it back, bottom row first. */
  std::vector<unsigned char> draw_pixels()
  {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    UI_theme_clear_color(THC_BACK);
    glClear(GL_COLOR_BUFFER_BIT);
    text_draw_main(st, &region);
    std::vector<unsigned char> pixels(size_t(kSize) * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  /* The leftmost x at which two read-backs differ in rows y0 .. y1 - 1 (from the top), -1 when
   * they do not. */
  static int leftmost_difference(const std::vector<unsigned char> &a,
                                 const std::vector<unsigned char> &b, int y0, int y1)
  {
    for (int x = 0; x < kSize; x++) {
      for (int y = y0; y < y1; y++) {
        const size_t at = (size_t(kSize - 1 - y) * kSize + size_t(x)) * 4;
        if (a[at] != b[at] || a[at + 1] != b[at + 1] || a[at + 2] != b[at + 2]) {
          return x;
        }
      }
    }
    return -1;
  }
  /* The topmost row (from the top) at which two read-backs differ, -1 when they do not. */
  static int topmost_difference(const std::vector<unsigned char> &a,
                                const std::vector<unsigned char> &b)
  {
    for (int y = 0; y < kSize; y++) {
      if (leftmost_difference(a, b, y, y + 1) >= 0) {
        return y;
      }
    }
    return -1;
  }
  /* Draws the main region and marks every pixel (x, y from the top) that is not background. */
  std::vector<std::vector<bool>> draw_ink()
  {
    const std::vector<unsigned char> pixels = draw_pixels();
    const unsigned char *back = &pixels[(size_t(kSize) * 2 + 110) * 4];
    std::vector<std::vector<bool>> ink(kSize, std::vector<bool>(kSize, false));
    for (int y = 0; y < kSize; y++) {
      for (int x = 0; x < kSize; x++) {
        const unsigned char *p = &pixels[(size_t(y) * kSize + size_t(x)) * 4];
        ink[size_t(kSize - 1 - y)][size_t(x)] =
            p[0] != back[0] || p[1] != back[1] || p[2] != back[2];
      }
    }
    return ink;
  }
  /* Rows (from the top) of the text column x 20..90 holding ink. */
  std::vector<bool> inked_rows()
  {
    const auto ink = draw_ink();
    std::vector<bool> rows(kSize, false);
    for (int y = 0; y < kSize; y++) {
      for (int x = 20; x < 90; x++) {
        rows[size_t(y)] = rows[size_t(y)] || ink[size_t(y)][size_t(x)];
      }
    }
    return rows;
  }
  /* Columns of the first line's band holding ink. */
  std::vector<bool> inked_columns_of_first_line()
  {
    const auto ink = draw_ink();
    std::vector<bool> columns(kSize, false);
    for (int y = 2; y < st->lheight + 2; y++) {
      for (int x = 17; x < 100; x++) {
        columns[size_t(x)] = columns[size_t(x)] || ink[size_t(y)][size_t(x)];
      }
    }
    return columns;
  }
  static int count(const std::vector<bool> &rows)
  {
    int n = 0;
    for (bool r : rows) {
      n += r;
    }
    return n;
  }
  /* Index of the last inked row, -1 when none. */
  static int last(const std::vector<bool> &rows)
  {
    for (int y = kSize - 1; y >= 0; y--) {
      if (rows[size_t(y)]) {
        return y;
      }
    }
    return -1;
  }
};

TEST_F(TextDrawGL, LinesInkTheTextColumnAndAZeroLineHeightDrawsNone)
{
  show({"MMMM MMMM", "MMMM"});
  text->curc = text->selc = 0;
  st->lheight = 12;
  const std::vector<bool> rows = inked_rows();
  EXPECT_GT(count(rows), 8) << "two lines of glyphs";
  EXPECT_LT(last(rows), 2 * 12 + 6) << "nothing under the second line";
  EXPECT_EQ(st->viewlines, kSize / 12);
  EXPECT_GE(st->cwidth, 4) << "measured from the font";

  st->lheight = 0;
  EXPECT_EQ(count(inked_rows()), 0);
  EXPECT_EQ(st->viewlines, 0);
}

TEST_F(TextDrawGL, EveryByteKeepsItsCellAndInvalidBytesShowAGlyph)
{
  st->lheight = 12;
  /* The cursor sits at the end of a second line, out of the first line's band. */
  const auto ink_in_cells = [&](const char *line) {
    show({line, "end"});
    text->curl = text->sell = line_at(text, 1);
    text->curc = text->selc = 3;
    const std::vector<bool> columns = inked_columns_of_first_line();
    std::vector<bool> cells;
    for (int cell = 0; cell < 3; cell++) {
      bool inked = false;
      for (int x = 15 + cell * st->cwidth + 1; x < 15 + (cell + 1) * st->cwidth - 1; x++) {
        inked |= columns[size_t(x)];
      }
      cells.push_back(inked);
    }
    return cells;
  };
  EXPECT_EQ(ink_in_cells("\xff\xfe"), (std::vector<bool>{true, true, false}))
      << "one replacement glyph per invalid byte";
  EXPECT_EQ(ink_in_cells("\xc3\xa9"), (std::vector<bool>{true, false, false}))
      << "a well-formed character in its first byte's cell";
  EXPECT_EQ(ink_in_cells("a\rb"), (std::vector<bool>{true, false, true}))
      << "a carriage return keeps a blank cell";
  const int saved_tab = st->tabnumber;
  st->tabnumber = 2;
  EXPECT_EQ(ink_in_cells("\t\x80"), (std::vector<bool>{true, false, false}))
      << "a tab and the stray continuation byte after it are one character: one glyph, in the "
         "tab's first cell";
  EXPECT_EQ(ink_in_cells("\tb"), (std::vector<bool>{false, false, true})) << "a tab alone";
  st->tabnumber = saved_tab;
}

TEST_F(TextDrawGL, AnEndStoredInsideACharacterIsDrawnAtItsStart)
{
  st->lheight = 12;
  /* Documents keep byte columns, so the cursor or a selection end can rest on a later byte of
   * a character; the edits act at its start, and it is drawn there too. */
  struct Case {
    const char *what, *line;
    int curc, selc, drawn_curc, drawn_selc;
    bool overwrite;
  };
  const Case cases[] = {
      {"cursor on the second byte", "a\xc3\xa9z", 2, 2, 1, 1, false},
      {"cursor on the third byte", "a\xe2\x82\xac b", 3, 3, 1, 1, false},
      {"overwrite cursor", "a\xc3\xa9z", 2, 2, 1, 1, true},
      {"selection, its sel end inside", "a\xc3\xa9zy", 5, 2, 5, 1, false},
      {"selection, its cur end inside", "ab\xf0\x9f\x98\x80z", 4, 0, 2, 0, false},
      {"both ends in one character", "a\xe2\x82\xac b", 3, 2, 1, 1, false},
      {"cursor on a stray continuation byte", "\xff\x80", 1, 1, 0, 0, false},
  };
  const auto ink = [&](const char *line, int curc, int selc, bool overwrite) {
    show({line});
    st->overwrite = overwrite;
    text->curc = curc;
    text->selc = selc;
    return draw_ink();
  };
  for (const Case &c : cases) {
    EXPECT_TRUE(ink(c.line, c.curc, c.selc, c.overwrite) ==
                ink(c.line, c.drawn_curc, c.drawn_selc, c.overwrite))
        << c.what;
  }
  EXPECT_FALSE(ink("\xff\xfe", 1, 1, false) == ink("\xff\xfe", 0, 0, false))
      << "invalid bytes the cursor steps one at a time are a character each";
}

TEST_F(TextDrawGL, EveryCharacterTheCursorStepsOverShowsOneGlyph)
{
  st->lheight = 12;
  /* The cursor moves step over a character as qvilib bounds it, well-formed or not; after k
   * steps the cursor must stand right of k glyphs, each in its first byte's cell. */
  struct Case {
    const char *what, *line;
  };
  const Case cases[] = {
      {"well-formed characters", "\xc3\xa9\xe2\x82\xac" "z"},
      {"invalid bytes stepped one at a time", "\xff\xfe" "z"},
      {"overlong two-byte forms", "a\xc0\xaf\xc1\xbf" "b"},
      {"overlong three- and four-byte forms", "\xe0\x80\x80\xf0\x80\x80\x80" "z"},
      {"leads F5 to F7", "\xf5\x80\x80\x80\xf7\xbf\xbf\xbf" "z"},
      {"a surrogate, a code point past U+10FFFF", "\xed\xa0\x80\xf4\x90\x80\x80" "z"},
      {"a stray continuation byte", "\xff\x80" "z"},
  };
  const int band_top = 2, band_bottom = 2 + 12;
  for (const Case &c : cases) {
    show({c.line, "end"});
    const int len = text->curl->len;
    std::vector<int> stops = {0};
    while (stops.back() < len && int(stops.size()) <= len) {
      run("TEXT_OT_move", {{"type", "NEXT_CHARACTER"}});
      stops.push_back(cursor().first == 0 ? text->curc : len);
    }
    st->left = 0;
    text->curl = text->sell = line_at(text, 1);
    text->curc = text->selc = 0;
    const std::vector<unsigned char> away = draw_pixels();
    const int cw = st->cwidth;
    std::vector<bool> glyph(size_t(len), false);
    {
      const std::vector<bool> columns = inked_columns_of_first_line();
      for (int cell = 0; cell < len; cell++) {
        for (int x = 15 + cell * cw + 1; x < 15 + (cell + 1) * cw - 1; x++) {
          glyph[size_t(cell)] = glyph[size_t(cell)] || columns[size_t(x)];
        }
      }
    }
    for (size_t k = 0; k < stops.size(); k++) {
      text->curl = text->sell = line_at(text, 0);
      text->curc = text->selc = stops[k];
      const int bar = leftmost_difference(away, draw_pixels(), band_top, band_bottom);
      ASSERT_GE(bar, 0) << c.what;
      /* the bar starts one pixel left of its cell's edge */
      const int cell = (bar - 14 + cw / 2) / cw;
      int glyphs = 0;
      for (int g = 0; g < std::min(cell, len); g++) {
        glyphs += glyph[size_t(g)];
      }
      EXPECT_EQ(glyphs, int(k)) << c.what << ", after step " << k;
    }
  }
}

TEST_F(TextDrawGL, MarkersOverlaysAndScrollingPlaceAColumnInItsDrawnCell)
{
  st->lheight = 12;
  /* A line is drawn a cell a byte with tabs expanded, and a column inside a character where
   * the character starts. What is drawn at a stored column (the cursor, a marker from it, the
   * suggestion box under it) and keeping it in view must place it in that cell, exactly as at
   * the same cell of a plain ASCII line. */
  struct Case {
    const char *what, *line;
    int column, cell;
  };
  const Case cases[] = {
      {"ASCII", "abcdef", 3, 3},
      {"a two-byte character before", "\xc3\xa9" "abcd", 3, 3},
      {"a three-byte character before", "\xe2\x82\xac" "abcd", 4, 4},
      {"a tab before", "\tabcd", 2, 5},
      {"inside a character", "ab\xe2\x82\xac" "cd", 3, 2},
  };
  struct Placed {
    int cursor, marker, box, scrolled;
    bool operator==(const Placed &o) const
    {
      return cursor == o.cursor && marker == o.marker && box == o.box && scrolled == o.scrolled;
    }
  };
  /* the first line's cursor rows, and its rows with a marker's outline */
  const int cursor_rows = 2 + 12, band = 2 + 12 + 2;
  const auto place = [&](const std::string &line, int column) {
    Placed p{};
    show({line, "end"});
    const auto at = [&](int l, int c) {
      text->curl = text->sell = line_at(text, l);
      text->curc = text->selc = c;
    };
    at(1, 0);
    const std::vector<unsigned char> plain = draw_pixels();
    at(0, column);
    p.cursor = leftmost_difference(plain, draw_pixels(), 2, cursor_rows);
    at(1, 0);
    const char colour[4] = {char(255), 0, char(255), char(255)};
    QKE_text_marker_add(text, line_at(text, 0), column, line_at(text, 0)->len, colour, 1, 0);
    p.marker = leftmost_difference(plain, draw_pixels(), 0, band);
    QVI_list_free_links(&text->markers);
    at(0, column);
    const std::vector<unsigned char> bare = draw_pixels();
    texttool_text_set_active(text);
    texttool_suggest_add("print", 'f');
    p.box = leftmost_difference(bare, draw_pixels(), band, kSize);
    texttool_text_clear();
    /* the same line far right of the view, scrolled to */
    const std::string far(40, 'x');
    show({far + line, "end"});
    at(0, 40 + column);
    text_scroll_to_cursor(st, region.winx);
    const std::vector<unsigned char> scrolled = draw_pixels();
    at(1, 0);
    p.scrolled = leftmost_difference(draw_pixels(), scrolled, 2, cursor_rows);
    st->left = 0;
    return p;
  };
  for (const Case &c : cases) {
    const Placed got = place(c.line, c.column);
    const Placed want = place(std::string(size_t(c.cell) + 4, 'a'), c.cell);
    EXPECT_TRUE(got == want) << c.what << ": cursor " << got.cursor << " / " << want.cursor
                             << ", marker " << got.marker << " / " << want.marker << ", box "
                             << got.box << " / " << want.box << ", scrolled " << got.scrolled
                             << " / " << want.scrolled;
    EXPECT_GE(got.scrolled, 0) << c.what << ": in view after scrolling";
  }

  /* A selection scrolls to its drawn end, not to the end it was started from. */
  show({std::string(100, 'a')});
  text->curc = text->selc = 90;
  text_scroll_to_cursor(st, region.winx);
  const int left = st->left;
  st->left = 0;
  text->curc = 0;
  text_scroll_to_cursor(st, region.winx);
  EXPECT_EQ(st->left, left);
  st->left = 0;

  /* With word wrap the suggestion box follows the cursor's row. */
  show({"aaaa bbbb cccc dddd eeee ffff", "end"});
  st->wordwrap = 1;
  text->curc = text->selc = 27;
  const std::vector<unsigned char> wrapped = draw_pixels();
  texttool_text_set_active(text);
  texttool_suggest_add("print", 'f');
  const int box_row = topmost_difference(wrapped, draw_pixels());
  texttool_text_clear();
  int row, column;
  text_wrap_offset(st, &region, text->curl, 27, &row, &column);
  EXPECT_GT(row, 0) << "the cursor is on a later row of its line";
  EXPECT_GE(box_row, (row + 1) * st->lheight) << "the box below the cursor's row";
  st->wordwrap = 0;
}

TEST_F(TextDrawGL, ARowStartingInsideACharacterLeavesItsRestBlank)
{
  st->lheight = 12;
  text_update_character_width(st);
  const int cw = st->cwidth;
  const int max = text_wrap_columns(st, region.winx);
  /* The character's glyph is in its first cell, on the row before or scrolled out to the left;
   * the cells of its other bytes hold no glyph the cursor could not step to. */
  struct Case {
    const char *what;
    std::string line;
    bool wrap;
    int left, row;
    int tab; /* the tab width; a tab and the stray continuation byte after it are one character */
  };
  const Case cases[] = {
      {"a wrapped row", std::string(size_t(max - 1), 'a') + "\xc3\xa9" "z", true, 0, 1, 4},
      {"a four-byte character at the row's edge", std::string(size_t(max - 2), 'a') +
           "\xf0\x9f\x98\x80" "z", true, 0, 1, 4},
      {"the view scrolled into a character", "\xe2\x82\xac" "z", false, 1, 0, 4},
      {"a tab across the row's edge", "a\t\x80" "z", true, 0, 1, max + 1},
      {"the view scrolled into a tab", "\t\x80" "z", false, 2, 0, 4},
  };
  const int saved_tab = st->tabnumber;
  for (const Case &c : cases) {
    show({c.line.c_str(), "end"});
    text->curl = text->sell = line_at(text, 1);
    text->curc = text->selc = 0;
    st->wordwrap = c.wrap;
    st->left = c.left;
    st->tabnumber = c.tab;
    const auto ink = draw_ink();
    /* the z ends the line; the cells before it on this row are the character's */
    const int cells = text_visual_column(st, int(c.line.size()), c.line.c_str());
    const int blank_cells = cells - 1 - (c.wrap ? max : c.left);
    const int y0 = 2 + c.row * st->lheight, y1 = y0 + st->lheight;
    const auto inked = [&](int cell) {
      for (int y = y0; y < y1; y++) {
        for (int x = 15 + cell * cw + 1; x < 15 + (cell + 1) * cw - 1; x++) {
          if (ink[size_t(y)][size_t(x)]) {
            return true;
          }
        }
      }
      return false;
    };
    for (int cell = 0; cell < blank_cells; cell++) {
      EXPECT_FALSE(inked(cell)) << c.what << ": cell " << cell;
    }
    EXPECT_TRUE(inked(blank_cells)) << c.what << ": the z after it";
  }
  st->wordwrap = 0;
  st->left = 0;
  st->tabnumber = saved_tab;
}

TEST_F(TextDrawGL, WrappedLinesTakeMoreRows)
{
  show({"MMMMMMM MMMMMMM MMMMMMM", "MMMM"});
  st->lheight = 12;
  const int plain = last(inked_rows());
  st->wordwrap = 1;
  const int wrapped = last(inked_rows());
  EXPECT_GT(wrapped, plain + 12) << "the long line breaks into rows";
  EXPECT_GE(text_wrap_rows(st, &region, text->curl), 2);
}

/* A line running far past the region, to the right or below, shows the same as the part of it
 * the region holds (a line just long enough to cover it), and its glyphs reach the region's edge
 * where it runs out. */
TEST_F(TextDrawGL, ALineRunningPastTheRegionShowsAsThePartInView)
{
  st->lheight = 12;
  st->showlinenrs = 0;
  st->showsyntax = 0;
  std::string line;
  while (line.size() < 200000) {
    line += "MiWx#";
  }
  show({""});
  draw_pixels();
  const int cw = std::max<int>(st->cwidth, 1);
  const int x0 = 15;
  const int cells_in_view = (kSize - x0 + cw - 1) / cw;
  const int row_cells = text_wrap_columns(st, kSize);
  int rows_in_view = 0;
  for (int y = kSize - st->lheight; y >= -st->lheight; y -= st->lheight) {
    rows_in_view++;
  }
  const std::vector<unsigned char> empty = draw_pixels();
  /* Pixels differing from the empty text's background in rows y0 .. y1 - 1 (from the top) and
   * columns x0 .. x1 - 1. */
  const auto ink_in = [&](const std::vector<unsigned char> &p, int ys, int ye, int xs, int xe) {
    int ink = 0;
    for (int y = ys; y < ye; y++) {
      for (int x = xs; x < xe; x++) {
        const size_t at = (size_t(kSize - 1 - y) * kSize + size_t(x)) * 4;
        ink += p[at] != empty[at] || p[at + 1] != empty[at + 1] || p[at + 2] != empty[at + 2];
      }
    }
    return ink;
  };
  struct Case {
    const char *what;
    bool wrap;
    int left;
    size_t in_view; /* bytes of the line that cover the region */
    int edge[4];    /* rows and columns at the edge it runs out of, from the top left */
  };
  const Case cases[] = {
      {"running out to the right", false, 0, size_t(cells_in_view),
       {2, 2 + st->lheight, kSize - 4, kSize}},
      {"scrolled sideways into it", false, 1003, size_t(1003 + cells_in_view),
       {2, 2 + st->lheight, kSize - 4, kSize}},
      {"wrapped, running out below", true, 0, size_t(rows_in_view * row_cells),
       {kSize - 3, kSize, x0, kSize - 20}},
  };
  /* Everything but the scroll bar, whose size follows the line's length. */
  const auto same_outside_bar = [](const std::vector<unsigned char> &a,
                                   const std::vector<unsigned char> &b) {
    for (int y = 0; y < kSize; y++) {
      for (int x = 0; x < kSize; x++) {
        if (x >= kSize - 18 && x < kSize - 4) {
          continue;
        }
        const size_t at = (size_t(y) * kSize + size_t(x)) * 4;
        if (a[at] != b[at] || a[at + 1] != b[at + 1] || a[at + 2] != b[at + 2]) {
          return false;
        }
      }
    }
    return true;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    st->wordwrap = c.wrap;
    const auto drawn = [&](const std::string &l) {
      show({l.c_str()});
      text->curc = text->selc = 0;
      st->left = c.left;
      st->top = 0;
      return draw_pixels();
    };
    const std::vector<unsigned char> whole = drawn(line);
    const std::vector<unsigned char> part = drawn(line.substr(0, c.in_view));
    EXPECT_TRUE(same_outside_bar(whole, part));
    EXPECT_GT(ink_in(whole, c.edge[0], c.edge[1], c.edge[2], c.edge[3]), 0);
  }
  st->wordwrap = 0;
  st->left = 0;
}

TEST_F(TextDrawGL, SuggestionsShowOnlyOverTheTextTheyBelongTo)
{
  show({"M"});
  st->lheight = 12;
  const int plain = count(inked_rows());
  texttool_text_set_active(text);
  texttool_suggest_add("print", 'f');
  texttool_suggest_add("pass", 'k');
  texttool_suggest_select(texttool_suggest_last());
  const int shown = count(inked_rows());
  EXPECT_GT(shown, plain + 12) << "the box below the cursor line";

  Text *other = make_text({"M"});
  texttool_text_set_active(other);
  texttool_suggest_add("print", 'f');
  EXPECT_EQ(count(inked_rows()), plain) << "another text's suggestions stay hidden";
  texttool_text_clear();
}

} // namespace
