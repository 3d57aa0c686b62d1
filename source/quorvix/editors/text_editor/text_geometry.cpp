/* Shared text-editor geometry. Scroll-bar values are computed in 64-bit products and clamped to
 * the track, so texts of millions of lines cannot wrap them around. */
#include "text_geometry.h"
#include "text_draw.h"

#include "QVI_string_utf8.h"

#include "rect_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "text_types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Turns a space's settings and stored byte columns into gutter widths, wrap columns, expanded
// columns and scroll-bar rectangles. A stored column is first moved to a character start, then
// expanded over tabs; text_cell_column joins the two steps. The scroll-bar calculation builds on
// them, measuring the view and selection in rows, scaling those rows to track pixels and storing
// the results in the SpaceText.
int text_gutter_width(const SpaceText *st)
{
  return st->showlinenrs ? st->linenrs_tot * st->cwidth + 15 : 15;
}

int text_wrap_columns(const SpaceText *st, int region_width)
{
  const int cwidth = std::max<int>(st->cwidth, 1);
  // With a width of 640, cwidth 8 and no line numbers this is (640 - 15 - 20) / 8 = 75 columns.
  return std::max((region_width - text_gutter_width(st) - 20) / cwidth, 8);
}

int text_visual_column(const SpaceText *st, int column, const char *str)
{
  const int tab = std::max(st->tabnumber, 1);
  int visual = 0;
  for (int i = 0; i < column && str[i]; i++) {
    // With a tab width of 4, column 2 of "a\tb" gives 1 for the 'a', then 1 + 4 - 1 = 4, so the
    // 'b' sits at 4.
    visual = str[i] == '\t' ? visual + tab - visual % tab : visual + 1;
  }
  return visual;
}

int text_character_start(const TextLine *line, int column)
{
  if (!line->line) {
    return 0;
  }
  return QVI_str_utf8_char_start(line->line, std::clamp(column, 0, std::max(line->len, 0)));
}

int text_cell_column(const SpaceText *st, const TextLine *line, int column)
{
  return line->line ? text_visual_column(st, text_character_start(line, column), line->line) : 0;
}

int text_line_number_digits(const SpaceText *st, int skipped)
{
  const int n = st->viewlines + skipped;
  // 99 gives 2 digits and 100 gives 3; the test for n > 0 keeps log10 off zero and negative
  // counts.
  return n > 0 ? int(std::floor(std::log10(double(n)))) + 1 : 1;
}

int text_line_index(const Text *text, const TextLine *line)
{
  int i = 0;
  for (auto *l = static_cast<const TextLine *>(text->lines.first); l; l = l->next, i++) {
    if (l == line) {
      return i;
    }
  }
  return -1;
}

namespace
{

/* a * b / c in 64 bits; 0 when c is not positive. */
int scale(int64_t a, int64_t b, int64_t c)
{
  // Multiplies before dividing, so that a small share of a large total is not rounded away early.
  return c > 0 ? int(a * b / c) : 0;
}

int clamp_track(int v, int height)
{
  // The upper bound is raised to 4 in very low regions, since std::clamp needs its bounds in
  // order.
  return std::clamp(v, 4, std::max(height - 8, 4));
}

} // namespace

void text_calc_scroll_rects(SpaceText *st, const ARegion *region, rcti *back)
{
  const int W = region->winx, H = region->winy;
  const Text *text = st->text;
  /* With word wrap the bar measures rows, as `top` does. */
  int total = text_total_rows(st, region) - 1;
  int blank = st->viewlines / 2;
  // Scrolled past the usual blank space, the total grows to reach the view's bottom: 99 + 20 is
  // less than 90 + 40, so blank becomes 31 and the total 130.
  if (total + blank < st->top + st->viewlines) {
    blank = st->top + st->viewlines - total;
  }
  total += blank;

  back->xmin = W - 17;
  back->xmax = W - 5;
  back->ymin = 4;
  back->ymax = H - 8;
  const int available = H - 12;

  int barheight = scale(available, st->viewlines, total);
  int extra = 0;
  // The bar is at least 20 pixels high. The pixels added are taken off its travel, so it still
  // ends inside the track.
  if (barheight < 20) {
    extra = 20 - barheight;
    barheight = 20;
  }
  const int barstart = scale(available - extra, st->top, total);

  st->txtbar.xmin = back->xmin;
  st->txtbar.xmax = back->xmax;
  st->txtbar.ymax = clamp_track(back->ymax - barstart, H);
  st->txtbar.ymin = clamp_track(back->ymax - barstart - barheight, H);

  // Rows per track pixel, with a floor of 0.1 that also covers a region too low to have a track.
  st->pix_per_line = std::max(available > 0 ? float(total) / float(available) : 0.0f, 0.1f);

  auto row_of = [&](const TextLine *line, int column) {
    if (!line) {
      return 0;
    }
    int offl = 0, offc = 0;
    text_wrap_offset(st, region, line, text_character_start(line, column), &offl, &offc);
    return text_line_index(text, line) + offl;
  };
  // The cursor may lie before or after the other end of the selection, hence the min and max
  // below.
  const int a = row_of(text->curl, text->curc);
  const int b = row_of(text->sell, text->selc);
  const int first = std::min(a, b), last = std::max(a, b);
  const int top = st->top, view = st->viewlines;
  int hs = scale(available, first, total);
  int he = scale(available, last, total);
  // An enlarged bar no longer matches the plain scale, so the selection mark is fitted to it: ends
  // inside the view are spread over the bar, and ends outside are kept from falling within it.
  if (extra > 0) {
    if (view > 0 && top <= first && first <= top + view) {
      hs = scale(available - extra, first, total) + scale(extra, first - top, view);
    }
    else if (first > top + view && barstart < hs && hs < barstart + barheight) {
      hs = barstart + barheight;
    }
    else if (last > top && first < top && hs > barstart) {
      hs = barstart;
    }
    if (he <= hs) {
      he = hs + 2;
    }
    if (view > 0 && top <= last && last <= top + view) {
      he = scale(available - extra, last, total) + scale(extra, last - top, view);
    }
    else if (last < top && barstart - 2 <= he && he < barstart + barheight) {
      he = barstart;
    }
    else if (last > top + view && first < top + view && he < barstart + barheight) {
      he = barstart + barheight;
    }
    if (he <= hs) {
      hs = he - 2;
    }
  }
  st->txtscroll.xmin = back->xmin;
  st->txtscroll.xmax = back->xmax;
  st->txtscroll.ymax = clamp_track(H - 8 - hs, H);
  // Region y grows upwards, so later rows give smaller values; a mark under 2 pixels is drawn 2
  // high.
  st->txtscroll.ymin = clamp_track(he - hs < 2 ? H - 8 - (hs + 2) : H - 8 - he, H);
}
