/* The main region's text in both modes: one walk over the lines that draws, measures or picks,
 * so the three can never disagree about where a line is. */
#include "console_intern.h"

#include "QKE_report.h"
#include "QVF_api.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"
#include "UI_resources.h"

#include "screen_types.h"
#include "space_editors_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace
{

// Pen origin of the bottom row. The picking functions add PEN_Y to the mouse height too, so a
// row's hit band starts 4 pixels below its pen line.
constexpr int PEN_X = 4, PEN_Y = 4;

/* The built-in monospace font the text editor draws with too, at lheight - 2 points. */
int console_font_slot(const SpaceConsole *sc)
{
  // A negative slot means there is no font: the layout then uses its fallback width and text_at
  // draws nothing. The size is set here, before the layout reads the space advance, because the
  // advance depends on it.
  const int slot = QVF_mono_font_slot();
  if (slot >= 0) {
    QVF_aspect_set(slot, 1.0f);
    QVF_size_set(slot, std::max(sc->lheight - 2, 1), 72);
  }
  return slot;
}

// Draw is the one mode that makes GL calls for lines and may stop at the top of the view. Measure
// and Pick pass over all lines, so their heights and offsets cover the whole content.
enum class WalkMode { Draw, Measure, Pick };

// State carried from line to line: y is the pen height of the next row and grows upward,
// pick_offset sums the characters of the lines passed below the mouse, and picked freezes that sum
// once the line is found. font stays -1 outside Draw.
struct Walk {
  explicit Walk(WalkMode m) : mode(m) {}
  WalkMode mode;
  ConsoleLayout lay{};
  int font = -1;
  int y = PEN_Y;
  /* the selection relative to the line being drawn; none: both INT_MIN */
  int sel[2] = {INT_MIN, INT_MIN};
  float pick_x = 0, pick_y = 0;
  int pick_offset = 0;
  bool picked = false;
};

/* Half-tone stipple: alternate pixels of alternate rows. */
const GLubyte *halftone()
{
  static GLubyte pattern[128];
  static bool made = false;
  // Filled on the first call and kept: 32 rows of 4 bytes are the 32 by 32 bits that
  // glPolygonStipple reads.
  if (!made) {
    for (int row = 0; row < 32; row++) {
      for (int byte = 0; byte < 4; byte++) {
        pattern[row * 4 + byte] = (row & 1) ? 0xAA : 0x55;
      }
    }
    made = true;
  }
  return pattern;
}

void selection_highlight(Walk &w, int row_len)
{
  if (w.sel[0] == INT_MIN) {
    return;
  }
  const int a = w.sel[0], b = w.sel[1], m = row_len;
  int from = -1, to = -1;
  if (a > m || b < 0) {
  }
  else if (a >= 0 && b <= m) {
    from = a, to = b;
  }
  else if (a < 0 && b <= m) {
    from = b, to = m;
  }
  else if (a <= 0 && b > m) {
    from = 0, to = m;
  }
  else if (a > 0 && b > m) {
    from = 0, to = a;
  }
  if (from >= 0 && to > from && w.mode == WalkMode::Draw) {
    glEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(halftone());
    glEnable(GL_BLEND);
    glColor4ub(255, 255, 255, 96);
    glRecti(PEN_X + from * w.lay.cwidth, w.y - 2, PEN_X + to * w.lay.cwidth,
            w.y + w.lay.lheight - 2);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_STIPPLE);
  }
}

// Keeps the selection relative to the text drawn next. INT_MIN marks "no selection" and must stay
// untouched, since subtracting from it would overflow.
void shift_selection(Walk &w, int by)
{
  if (w.sel[0] != INT_MIN) {
    w.sel[0] -= by;
    w.sel[1] -= by;
  }
}

void text_at(const Walk &w, int x, int y, const char *text, size_t len)
{
  if (w.font < 0) {
    return;
  }
  // A wrapped row is a slice from the middle of its line and QVF_text_draw is given no length, so
  // it needs a terminated copy.
  const std::string row(text, len);
  QVF_pen_position_set(w.font, float(x), float(y), 0.0f);
  QVF_text_draw(w.font, row.c_str());
}

/* The start of the character count characters before end (0 at the latest). */
int chars_back(const char *str, int end, int count)
{
  while (count-- > 0 && end > 0) {
    end = QVI_str_utf8_prev(str, end);
  }
  return end;
}

/* One line of UTF-8, wrapped into rows of whole characters drawn bottom-up; true when the walk
 * must stop. Columns, rows and offsets count characters, as the glyphs are drawn. */
bool console_draw_line(Walk &w, const char *str, size_t bytes, const unsigned char *bg,
                       const unsigned char *fg)
{
  const int lh = w.lay.lheight, c = w.lay.columns;
  const int nbytes = int(std::min<size_t>(bytes, INT_MAX));
  const int n = QVI_str_utf8_count(str, nbytes);
  const int rows = console_line_rows(size_t(n), c);
  const int y_next = w.y + rows * lh;

  if (w.mode != WalkMode::Draw) {
    // A position below the first line walked matches no line and leaves the offset at 0.
    if (w.mode == WalkMode::Pick && !w.picked && w.pick_y >= float(w.y)) {
      if (w.pick_y >= float(y_next)) {
        // The whole line is below the mouse: its characters plus one for the line break, the same
        // count console_selection_text uses.
        w.pick_offset += n + 1;
      }
      else {
        /* rows count from the top of the line on screen */
        const int row_from_top = rows - 1 - int((w.pick_y - float(w.y)) / float(lh));
        // With 200 characters at 80 columns, a line height of 16 and the mouse 20 pixels above the
        // line's pen height, row_from_top is 3 - 1 - 1 = 1, and column 5 gives offset 85. The
        // minimum with n keeps a click to the right of a short last row at the end of the line.
        const int col = std::clamp(int(std::floor(w.pick_x / float(w.lay.cwidth))), 0, c);
        const int at = std::min(row_from_top * c + col, n);
        w.pick_offset += at;
        w.picked = true;
      }
    }
    w.y = y_next;
    return false;
  }

  // Even the top row starts below the view, so nothing is drawn, but y and the selection must
  // still advance past this line or those above it would be misplaced.
  if (float(y_next - lh) < w.lay.view_ymin) {
    w.y = y_next;
    shift_selection(w, n + 1);
    return false;
  }
  // The band reaches a quarter of a line height past the rows on both sides; the next line up
  // paints over the overlap.
  if (bg) {
    glColor3ubv(bg);
    glRecti(0, w.y - lh / 4, w.lay.winx, y_next + lh / 4);
  }
  glColor3ubv(fg);
  /* Rows from the last (partial) one at the bottom up to the first, each found from the start
   * of the one below it. */
  int end = nbytes;
  for (int row = rows - 1; row >= 0; row--) {
    // With 200 characters at 80 columns the bottom row holds 200 - 160 = 40 characters and the two
    // above it 80 each.
    const int len = row == rows - 1 ? n - row * c : c;
    const int start = row == 0 ? 0 : chars_back(str, end, len);
    text_at(w, PEN_X, w.y, str + start, size_t(end - start));
    end = start;
    selection_highlight(w, len);
    shift_selection(w, len + 1);
    // The highlight leaves its translucent white as the current colour, which would tint the next
    // row.
    glColor3ubv(fg);
    w.y += lh;
    // Rows go upward, so once the pen is above the view nothing further can be visible and the
    // whole walk ends.
    if (float(w.y) > w.lay.view_ymax) {
      return true;
    }
  }
  return false;
}

void theme_bytes(int colorid, unsigned char out[3])
{
  UI_theme_color_get_bytes3(colorid, out);
}

int line_color(int type)
{
  switch (type) {
    case CONSOLE_LINE_INPUT:
      return THC_CONSOLE_INPUT;
    case CONSOLE_LINE_INFO:
      return THC_CONSOLE_INFO;
    case CONSOLE_LINE_ERROR:
      return THC_CONSOLE_ERROR;
    default:
      return THC_CONSOLE_OUTPUT;
  }
}

/* PYTHON: the prompt and input on the bottom row, then the scrollback upward. */
void walk_python(SpaceConsole *sc, Walk &w, ConsoleLine **r_picked)
{
  if (sc->sel_start != sc->sel_end) {
    w.sel[0] = sc->sel_start;
    w.sel[1] = sc->sel_end;
  }
  // Adds an empty input line when the history has none, so even measuring or picking can change
  // the space.
  ConsoleLine *input = console_input_line_ensure(sc);
  if (w.mode == WalkMode::Draw) {
    unsigned char col[3];
    theme_bytes(THC_CONSOLE_INPUT, col);
    glColor3ubv(col);
    const size_t prompt_bytes = QVI_str_length_bounded(sc->prompt, sizeof(sc->prompt));
    const int prompt_len = QVI_str_utf8_count(sc->prompt, int(prompt_bytes));
    text_at(w, PEN_X, w.y, sc->prompt, prompt_bytes);
    text_at(w, PEN_X + prompt_len * w.lay.cwidth, w.y, input->line, size_t(input->len));
    theme_bytes(THC_CONSOLE_CURSOR, col);
    glColor3ubv(col);
    // The bar is 2 pixels wide. Its column counts characters, so a multi-byte character before the
    // cursor moves it by one cell.
    const int x = PEN_X + (prompt_len + console_cursor_column(input)) * w.lay.cwidth;
    glRecti(x - 1, w.y - 2, x + 1, w.y + w.lay.lheight - 2);
  }
  // The input takes one row and is not wrapped. Its text has no selection offsets: those start at
  // the newest scrollback line.
  w.y += w.lay.lheight;
  for (auto *line = static_cast<ConsoleLine *>(sc->scrollback.last); line; line = line->prev) {
    unsigned char col[3];
    theme_bytes(line_color(line->type), col);
    const bool was_picked = w.picked;
    if (console_draw_line(w, line->line, size_t(line->len), nullptr, col)) {
      break;
    }
    if (r_picked && !was_picked && w.picked) {
      *r_picked = line;
    }
  }
}

void walk_reports(SpaceConsole *sc, ReportList *reports, Walk &w, Report **r_picked)
{
  if (w.mode == WalkMode::Draw) {
    glClearColor(120 / 255.0f, 120 / 255.0f, 120 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  if (!reports) {
    return;
  }
  static const unsigned char white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
  static const unsigned char blue[2][3] = {{96, 128, 255}, {90, 122, 249}};
  static const unsigned char grey[2][3] = {{120, 120, 120}, {114, 114, 114}};
  int alt = 0;
  for (auto *report = static_cast<Report *>(reports->list.last); report; report = report->prev) {
    // Skipped before y and alt change, so a filtered report takes no height and the stripes of the
    // shown ones keep alternating.
    if (!console_report_shown(sc, report)) {
      continue;
    }
    const bool selected = report->flag & 1;
    const int y_before = w.y;
    if (console_draw_line(w, report->message, strlen(report->message),
                          selected ? blue[alt] : grey[alt], selected ? white : black)) {
      break;
    }
    if (r_picked && w.mode == WalkMode::Pick && w.pick_y >= float(y_before) &&
        w.pick_y < float(w.y) && !*r_picked)
    {
      *r_picked = report;
    }
    alt ^= 1;
  }
}

int walk(SpaceConsole *sc, ARegion *region, ReportList *reports, Walk &w, ConsoleLine **r_line,
         Report **r_report)
{
  w.lay = console_layout(sc, region);
  if (w.mode == WalkMode::Draw) {
    w.font = console_font_slot(sc);
  }
  if (sc->type == CONSOLE_TYPE_REPORT) {
    walk_reports(sc, reports, w, r_report);
  }
  else {
    walk_python(sc, w, r_line);
  }
  // With a line height of 16, the input row and three scrollback rows bring y to 4 + 64 = 68, and
  // the result is 68 + 32 - 4 = 96, which is six line heights.
  return w.y + 2 * w.lay.lheight - 4;
}

} // namespace

ConsoleLayout console_layout(const SpaceConsole *sc, const ARegion *region)
{
  ConsoleLayout lay{};
  lay.lheight = std::max(sc->lheight, 1);
  const int slot = console_font_slot(sc);
  const int advance = slot >= 0 ? int(QVF_space_advance(slot)) : 0;
  /* Without a font the width of a typical monospace glyph at that size. */
  lay.cwidth = advance > 0 ? advance : std::max((lay.lheight - 2) * 6 / 10, 1);
  lay.winx = region->winx;
  // A region 824 pixels wide with 8-pixel characters gives 800 / 8 = 100 columns. The floor of 8
  // also keeps the divisor in console_line_rows positive in a very narrow region.
  lay.columns = std::max((region->winx - 24) / lay.cwidth, 8);
  lay.view_ymin = region->v2d.cur.ymin;
  lay.view_ymax = region->v2d.cur.ymax;
  return lay;
}

int console_line_rows(size_t len, int columns)
{
  // At 80 columns, 80 characters take one row and 81 take two, while 160 take three, the last one
  // empty. The drawing loop accepts such a row of length 0.
  if (len > size_t(columns)) {
    return int(std::min<size_t>(len / size_t(columns) + 1, INT_MAX / 2));
  }
  return 1;
}

int console_text_height(SpaceConsole *sc, ARegion *region, ReportList *reports)
{
  Walk w(WalkMode::Measure);
  return walk(sc, region, reports, w, nullptr, nullptr);
}

int console_text_draw(SpaceConsole *sc, ARegion *region, ReportList *reports)
{
  // Drawing can stop at the top of the view, so this result may be less than the full height that
  // console_text_height returns.
  Walk w(WalkMode::Draw);
  return walk(sc, region, reports, w, nullptr, nullptr);
}

Report *console_report_pick(SpaceConsole *sc, ARegion *region, ReportList *reports, int y)
{
  Walk w(WalkMode::Pick);
  // Adding the view's lower edge turns the region height into content height, the scale the walk's
  // y uses.
  w.pick_y = float(y) + region->v2d.cur.ymin + PEN_Y;
  Report *picked = nullptr;
  walk(sc, region, reports, w, nullptr, &picked);
  return picked;
}

int console_char_pick(SpaceConsole *sc, ARegion *region, ReportList *reports, const int mval[2])
{
  Walk w(WalkMode::Pick);
  w.pick_x = float(mval[0] - PEN_X);
  w.pick_y = float(mval[1]) + region->v2d.cur.ymin + PEN_Y;
  walk(sc, region, reports, w, nullptr, nullptr);
  return w.pick_offset;
}
