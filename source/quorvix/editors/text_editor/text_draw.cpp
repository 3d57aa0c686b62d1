/* Drawing of the text editor's main region: gutter, lines with their colours, wrap, selection,
 * cursor, matching bracket, markers, scroll bar and the suggestion overlays. */
#include "text_draw.h"

#include "text_format.h"
#include "text_geometry.h"
#include "text_suggestions.h"
#include "text_view.h"

#include "QKE_global.h"
#include "QKE_text.h"
#include "QVF_api.h"
#include "QVI_string_utf8.h"
#include "UI_draw.h"
#include "UI_resources.h"
#include "interface_widget_shape.h"

#include "rect_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "text_types.h"
#include "theme_types.h"
#include "userdef_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{

// The font slot shared by the drawing functions here, negative when there is no font.
// text_font_begin sets it and must run before a glyph is drawn.
int mono_slot = -1;

/* Whether the n bytes at s are exactly one well-formed UTF-8 character of several bytes (no
 * overlong form, surrogate or code point past U+10FFFF), which the font can draw as given. */
bool well_formed_character(const unsigned char *s, int n)
{
  // The first byte fixes the length and narrows the range of the second, which is where overlong
  // forms and surrogates show. ED A0 80, for instance, would be U+D800 and fails because A0 is
  // above 9F. C0 and C1 could start only overlong forms and so have no length.
  const unsigned char c = s[0];
  int len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    lo = c == 0xE0 ? 0xA0 : lo;
    hi = c == 0xED ? 0x9F : hi;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    lo = c == 0xF0 ? 0x90 : lo;
    hi = c == 0xF4 ? 0x8F : hi;
  }
  // The length is compared before s[1] is read, so a single stray byte is rejected without reading
  // past it.
  if (len == 0 || len != n || s[1] < lo || s[1] > hi) {
    return false;
  }
  for (int i = 2; i < len; i++) {
    if ((s[i] & 0xC0) != 0x80) {
      return false;
    }
  }
  return true;
}

/* The last cell of the source byte drawn in cell i: a tab's cells share their byte. */
int last_cell_of_byte(const ExpandedLine &el, int i)
{
  while (i + 1 < el.len && el.indices[i + 1] == el.indices[i]) {
    i++;
  }
  return i;
}

/* Draws the expanded characters [from, to) of el from x. The line is stepped through by the
 * boundaries the cursor moves use (qvilib's, over the source bytes: a tab's cells and the
 * continuation bytes after it are one character), so every character they step over shows as
 * one glyph, in its first cell; every byte keeps its own cell so the columns the kernel counts
 * stay under the cursor. A character that is not well-formed shows one replacement glyph. */
void draw_cells(const ExpandedLine &el, const char *format, bool colour, int from, int to, int x,
                int y, int cwidth)
{
  int i = from;
  // With a tab in cells 0 to 3 and the view starting at cell 2, the last cell of its byte is 3 and
  // the next character starts at 4, so x moves on by two cells and nothing is drawn for the tab.
  // The test i < to comes first to keep the reads inside the line.
  if (i > 0 && i < to &&
      (QVI_str_utf8_is_continuation(el.chars[i]) || el.indices[i - 1] == el.indices[i])) {
    /* a row or view starting inside a character: its glyph is in its first cell, before */
    const int next = QVI_str_utf8_next(el.chars, last_cell_of_byte(el, i), el.len);
    x += (next - i) * cwidth;
    i = next;
  }
  // A character that starts before to is drawn whole even when its later bytes lie beyond it.
  while (i < to) {
    /* a tab's cells are blanks for its one byte, which goes with the bytes after them */
    const int lead = last_cell_of_byte(el, i);
    const int next = QVI_str_utf8_next(el.chars, lead, el.len);
    const int bytes = next - lead;
    const auto c = static_cast<unsigned char>(el.chars[lead]);
    // The format is read at the expanded cell, not at the source byte, so it needs a letter for
    // each cell of a tab.
    if (colour && format) {
      text_format_color_set(format[i]);
    }
    // Room for four bytes and the terminator; left empty, it means a blank cell.
    char glyph[5] = {};
    if (bytes == 1 && c >= 32 && c < 0x7F) {
      glyph[0] = char(c);
    } else if (bytes > 1 || c >= 0x80) {
      const auto *s = reinterpret_cast<const unsigned char *>(el.chars + lead);
      if (well_formed_character(s, bytes)) {
        std::memcpy(glyph, s, size_t(bytes));
      } else {
        std::memcpy(glyph, "\xEF\xBF\xBD", 3);
      }
    }
    /* carriage returns and other control bytes take a blank cell */
    if (glyph[0]) {
      QVF_pen_position_set(mono_slot, float(x), float(y), 0.0f);
      QVF_text_draw(mono_slot, glyph);
    }
    // The advance counts bytes, not glyph widths: a euro sign, three bytes long, takes three
    // cells.
    x += (next - i) * cwidth;
    i = next;
  }
}

/* The wrap rule over an expanded line: calls row(start, end) for every completed row and
 * returns the start of the last, incomplete one. */
template <typename Row> int wrap_rows(const ExpandedLine &el, int max, Row row)
{
  // end is where the row would break: after the last space or hyphen seen, or at max cells if
  // there was none. With max 8, "aaa bbbbbbb" sets end to 4 at the space; at i = 8 the row (0, 4)
  // is complete and the next starts at 4. The character that overflows is not itself tested as a
  // break. text_wrap_offset follows the same rule, and the two must change together or the cursor
  // leaves its glyph.
  int start = 0, end = max;
  for (int i = 0; i < el.len; i++) {
    if (i - start >= max) {
      row(start, end);
      start = end;
      end += max;
    } else if (el.chars[i] == ' ' || el.chars[i] == '-') {
      end = i + 1;
    }
  }
  return start;
}

bool syntax_on(const SpaceText *st)
{
  return st->showsyntax != 0;
}

// A format is kept until something clears it, so code that changes a line must drop its format to
// have it coloured again.
void format_if_needed(const SpaceText *st, TextLine *line)
{
  if (syntax_on(st) && !line->format) {
    text_format_line(st, line);
  }
}

// Null when the user preferences hold no theme, which callers have to check.
const bTheme *first_theme()
{
  return static_cast<const bTheme *>(QKE_userdef.themes.first);
}

/* Visual row and column of (line, column) as the cursor is drawn; everything drawn at a stored
 * column is placed by it. */
void visual_position(const SpaceText *st, const ARegion *region, const TextLine *line, int column,
                     int *r_row, int *r_col)
{
  // With wrap, offl also counts the extra rows of the lines before this one, so line index plus
  // offl is a row counted from the text's start, the same unit as st->top. offc is zero or
  // negative: a cell at 10 in a row that began at 8 gets -8 and shows in column 2.
  int offl = 0, offc = 0;
  text_wrap_offset(st, region, line, text_character_start(line, column), &offl, &offc);
  *r_row = text_line_index(st->text, line) - st->top + offl;
  *r_col = text_cell_column(st, line, column) + offc - st->left;
}

void draw_selection_and_cursor(SpaceText *st, ARegion *region)
{
  Text *text = st->text;
  const int x0 = text_gutter_width(st);
  const int lh = st->lheight, cw = st->cwidth;
  const int H = region->winy, W = region->winx;
  /* An end stored inside a character (a document keeps byte columns) is drawn at its start, in
   * its glyph's cell, where the edits act on it. */
  const int curc = text_character_start(text->curl, text->curc);
  const int selc = text_character_start(text->sell, text->selc);
  int vcurl, vcurc, vsell, vselc;
  visual_position(st, region, text->curl, curc, &vcurl, &vcurc);
  visual_position(st, region, text->sell, selc, &vsell, &vselc);
  // The ends are compared after being moved to character starts, so two columns inside one
  // character make no selection.
  const bool selection = text->curl != text->sell || curc != selc;
  bool hidden = false;
  if (selection) {
    // Taken before the clamping below, which would hide that the cursor is left of the view.
    hidden = vselc < 0;
    int vcurc_c = std::max(vcurc, 0), vselc_c = std::max(vselc, 0);
    UI_theme_color_apply(THC_SHADE2);
    const int y = H - 2;
    if (vcurl == vsell) {
      const int a = std::min(vcurc_c, vselc_c), b = std::max(vcurc_c, vselc_c);
      glRecti(a * cw + x0 - 1, y - vcurl * lh, b * cw + x0, y - (vcurl + 1) * lh);
    } else {
      // The selection may run either way, so the ends are ordered by row, each keeping its own
      // column.
      int upper = vcurl, upper_col = vcurc_c, lower = vsell, lower_col = vselc_c;
      if (vsell < vcurl) {
        std::swap(upper, lower);
        std::swap(upper_col, lower_col);
      }
      glRecti(upper_col * cw + x0 - 1, y - upper * lh, W, y - (upper + 1) * lh);
      // For rows 2 to 5 this one rectangle fills rows 3 and 4; on neighbouring rows there is
      // nothing between.
      if (lower > upper + 1) {
        glRecti(x0 - 4, y - (upper + 1) * lh, W, y - lower * lh);
      }
      glRecti(x0 - 4, y - lower * lh, lower_col * cw + x0, y - (lower + 1) * lh);
    }
  }
  if (hidden || (!selection && vselc < 0)) {
    return;
  }
  // The cursor belongs to the selection's moving end, sell and selc, not to curl.
  UI_theme_color_apply(THC_HILITE);
  const int x = x0 + vselc * cw;
  const int y = H - 2 - vsell * lh;
  // Overwrite shows a flat bar under the cell, insert a thin upright one at its left edge.
  if (st->overwrite) {
    glRecti(x, y - lh - 1, x + cw, y - lh + 1);
  } else {
    glRecti(x - 1, y, x + 1, y - lh);
  }
}

// Redraws both brackets over the text already drawn, so it has to come after the lines and place
// its glyphs on the same baselines. The finder reports the column of the bracket it started from,
// which may be the one before the cursor.
void draw_bracket_match(SpaceText *st, ARegion *region)
{
  TextLine *line = nullptr;
  int column = 0, cursor_column = 0;
  if (!text_find_matching_bracket(st->text, &line, &column, &cursor_column)) {
    return;
  }
  UI_theme_color_apply(THC_HILITE);
  const int x0 = text_gutter_width(st);
  for (auto [l, c] : {std::pair<const TextLine *, int>{st->text->sell, cursor_column},
                      std::pair<const TextLine *, int>{line, column}}) {
    int row, col;
    visual_position(st, region, l, c, &row, &col);
    if (col < 0) {
      continue;
    }
    const int x = x0 + col * st->cwidth;
    const int y = region->winy - st->lheight - row * st->lheight;
    // One byte is enough since brackets are ASCII.
    const char glyph[2] = {l->line[c], '\0'};
    // Drawing twice, one pixel apart, thickens the glyph.
    for (int dx : {0, 1}) {
      QVF_pen_position_set(mono_slot, float(x + dx), float(y), 0.0f);
      QVF_text_draw(mono_slot, glyph);
    }
  }
}

void draw_markers(SpaceText *st, ARegion *region)
{
  // Done before the loop because it can remove markers from the list being walked.
  text_markers_prune_visible(st);
  Text *text = st->text;
  const int x0 = text_gutter_width(st), cw = st->cwidth, lh = st->lheight;
  const int W = region->winx, H = region->winy;
  const TextLine *line = static_cast<TextLine *>(text->lines.first);
  int index = 0;
  int first = 0, rows_above = 0;
  text_first_visible_line(st, region, &first, &rows_above);
  for (auto *marker = static_cast<TextMarker *>(text->markers.first); marker;
       marker = marker->next) {
    // A line takes at least one row, so with wrap too the lines in view fall within viewlines of
    // the first.
    if (marker->lineno < first || marker->lineno >= first + st->viewlines) {
      continue;
    }
    // The walk goes on from the previous marker's line and restarts when a marker lies earlier, so
    // markers in line order cost one pass over the text.
    if (marker->lineno < index) {
      line = static_cast<TextLine *>(text->lines.first);
      index = 0;
    }
    while (line && index < marker->lineno) {
      line = line->next;
      index++;
    }
    if (!line) {
      break;
    }
    int srow, scol, erow, ecol;
    visual_position(st, region, line, marker->start, &srow, &scol);
    visual_position(st, region, line, marker->end, &erow, &ecol);
    glColor4ubv(reinterpret_cast<const GLubyte *>(marker->color));
    const int ys = H - lh * srow - 3;
    // A marker within one row is a closed box. Over several rows, the first is left open to the
    // right, the middle ones get a top and a bottom edge, and the last is open to the left.
    if (srow == erow) {
      glBegin(GL_LINE_LOOP);
      glVertex2i(x0 + cw * scol - 2, ys);
      glVertex2i(x0 + cw * ecol + 1, ys);
      glVertex2i(x0 + cw * ecol + 1, ys - lh);
      glVertex2i(x0 + cw * scol - 2, ys - lh);
      glEnd();
      continue;
    }
    glBegin(GL_LINE_STRIP);
    glVertex2i(W, ys);
    glVertex2i(x0 + cw * scol - 2, ys);
    glVertex2i(x0 + cw * scol - 2, ys - lh);
    glVertex2i(W, ys - lh);
    glEnd();
    glBegin(GL_LINES);
    // Runs zero times when the two ends are on neighbouring rows.
    for (int row = srow + 1; row < erow; row++) {
      const int y = H - lh * row - 3;
      glVertex2i(x0, y);
      glVertex2i(W, y);
      glVertex2i(x0, y - lh);
      glVertex2i(W, y - lh);
    }
    glEnd();
    const int ye = H - lh * erow - 3;
    glBegin(GL_LINE_STRIP);
    glVertex2i(x0, ye);
    glVertex2i(x0 + cw * ecol + 1, ye);
    glVertex2i(x0 + cw * ecol + 1, ye - lh);
    glVertex2i(x0, ye - lh);
    glEnd();
  }
}

void draw_scroll_bar(SpaceText *st, const rcti *back)
{
  if (const bTheme *theme = first_theme()) {
    // A copy, because the drawing call takes a pointer it could write through and the theme must
    // stay as it is.
    uiWidgetColors colors = theme->tui.wcol_scroll;
    UI_scroll_bar_draw(&colors, back, &st->txtbar, (st->flags & 1) ? SCROLL_HANDLE_PRESSED : 0);
  }
  const rcti &r = st->txtscroll;
  const float w = float(r.xmax - 1 - (r.xmin + 1)), h = float(r.ymax - r.ymin);
  unsigned char col[4];
  UI_theme_color_get_bytes4(THC_HILITE, col);
  // The tint over txtscroll has an alpha of 48 out of 255, which has no effect without blending.
  glEnable(GL_BLEND);
  glColor4ub(col[0], col[1], col[2], 48);
  UI_roundbox_corners_set(15);
  UI_roundbox_draw_smooth(float(r.xmin + 1), float(r.ymin), float(r.xmax - 1), float(r.ymax),
                          0.4f * std::min(w, h));
  glDisable(GL_BLEND);
}

/* Where the overlays start: x under the cursor's cell, y at the top of the row below it. */
void overlay_origin(const SpaceText *st, const ARegion *region, int *r_x, int *r_y)
{
  int row, col;
  // Uses curl and curc, whereas the drawn cursor follows sell and selc.
  visual_position(st, region, st->text->curl, st->text->curc, &row, &col);
  *r_x = st->cwidth * col;
  if (st->showlinenrs) {
    *r_x += st->linenrs_tot * st->cwidth;
  }
  *r_y = region->winy - st->lheight * (row + 1) - 2;
}

void draw_suggestions(SpaceText *st, ARegion *region)
{
  SuggItem *first = texttool_suggest_first();
  if (!texttool_text_is_active(st->text) || !first) {
    return;
  }
  SuggItem *selected = texttool_suggest_selected();
  int *top = texttool_suggest_top();
  // Stays -1 when no item is selected, and the list then keeps its scroll position.
  int selected_index = -1, i = 0;
  for (SuggItem *item = first; item; item = item->next, i++) {
    if (item == selected) {
      selected_index = i;
    }
  }
  if (selected_index >= 0) {
    // Keeps the selected item within the seven rows: with item 9 selected and top 0, top becomes 3
    // and rows 3 to 9 show. The result is written through the pointer and so lasts until the next
    // frame.
    if (selected_index > *top + 6) {
      *top = selected_index - 6;
    } else if (selected_index < *top) {
      *top = selected_index;
    }
  }
  const int lh = st->lheight, cw = st->cwidth;
  int x, y;
  overlay_origin(st, region, &x, &y);
  const int boxw = 20 * cw, boxh = 7 * lh;
  UI_theme_color_apply(THC_SHADE1);
  // One pixel larger on each side than the box drawn over it, which leaves a border.
  glRecti(x - 1, y + 1, x + boxw + 1, y - boxh - 1);
  UI_theme_color_apply(THC_BACK);
  glRecti(x, y, x + boxw, y - boxh);
  SuggItem *item = first;
  for (i = 0; item && i < *top; i++) {
    item = item->next;
  }
  for (int row = 0; item && row < 7; row++, item = item->next) {
    const int ry = y - row * lh;
    if (item == selected) {
      UI_theme_color_apply(THC_SHADE2);
      glRecti(x + 16, ry - 3, x + 16 + boxw - 16, ry - lh - 3);
    }
    // Functions, modules and variables, 'f', 'm' and 'v', get a coloured square before the name;
    // 'k' colours the name instead, and other types have neither.
    int name_colour = THC_TEXT;
    int square = -1;
    switch (item->type) {
    case 'f':
      square = THC_SYNTAXL;
      break;
    case 'm':
      square = THC_TEXT;
      break;
    case 'v':
      square = THC_SYNTAXN;
      break;
    case 'k':
      name_colour = THC_SYNTAXB;
      break;
    default:
      break;
    }
    if (square >= 0) {
      UI_theme_color_apply(square);
      glRecti(x + 4, ry - 4 - lh / 2 + 1, x + 7, ry - 4 - lh / 2 - 2);
    }
    UI_theme_color_apply(name_colour);
    // Names are cut after 20 bytes.
    char name[21];
    std::snprintf(name, sizeof(name), "%s", item->name);
    QVF_pen_position_set(mono_slot, float(x + 16), float(ry - lh + 2), 0.0f);
    QVF_text_draw(mono_slot, name);
  }
}

void draw_documentation(SpaceText *st, ARegion *region)
{
  const char *docs = texttool_docs_get();
  if (!texttool_text_is_active(st->text) || !docs) {
    return;
  }
  const int lh = st->lheight, cw = st->cwidth;
  int x, y;
  overlay_origin(st, region, &x, &y);
  // With the suggestions open, the box moves right by their width of 20 cells and a gap.
  if (texttool_suggest_first()) {
    x += 20 * cw + 50;
  }
  const int boxw = 40 * cw, boxh = 11 * lh;
  UI_theme_color_apply(THC_BACK);
  glRecti(x, y, x + boxw, y - boxh);
  UI_theme_color_apply(THC_SHADE1);
  glBegin(GL_LINE_LOOP);
  glVertex2i(x, y);
  glVertex2i(x + boxw, y);
  glVertex2i(x + boxw, y - boxh);
  glVertex2i(x, y - boxh);
  glEnd();
  glBegin(GL_LINE_LOOP); /* the two arrows at the right edge */
  glVertex2i(x + boxw - 10, y - 7);
  glVertex2i(x + boxw - 4, y - 7);
  glVertex2i(x + boxw - 7, y - 2);
  glEnd();
  glBegin(GL_LINE_LOOP);
  glVertex2i(x + boxw - 10, y - boxh + 7);
  glVertex2i(x + boxw - 4, y - boxh + 7);
  glVertex2i(x + boxw - 7, y - boxh + 2);
  glEnd();
  UI_theme_color_apply(THC_TEXT);
  /* Lines of at most 40 characters, broken at the last space or tab; CR LF and CR end lines. */
  char buf[41];
  int lines = 0;
  const char *p = docs;
  // Ten lines at most, in a box eleven rows high; longer documentation is cut off. A pass consumes
  // at least one byte, as an empty line still steps over its line end.
  while (*p && lines < 10) {
    int n = 0, brk = -1;
    while (p[n] && p[n] != '\n' && p[n] != '\r' && n < 40) {
      if (p[n] == ' ' || p[n] == '\t') {
        brk = n;
      }
      n++;
    }
    int take = n;
    // Only a line that goes on past 40 characters is broken at a blank: with the last one at 36,
    // 36 bytes are drawn and the next line starts at 37. A blank at 0 is not used, as it would
    // give an empty line.
    if (n == 40 && p[n] && p[n] != '\n' && p[n] != '\r' && brk > 0) {
      take = brk;
    }
    std::memcpy(buf, p, size_t(take));
    buf[take] = '\0';
    QVF_pen_position_set(mono_slot, float(x + 4), float(y - (lines + 1) * lh), 0.0f);
    QVF_text_draw(mono_slot, buf);
    lines++;
    p += take;
    if (*p == '\r' && p[1] == '\n') {
      // The blank at which the line was broken is skipped; one that follows a hard cut at 40 stays
      // and starts the next line.
      p += 2;
    } else if (*p == '\r' || *p == '\n' || ((*p == ' ' || *p == '\t') && take == brk)) {
      p++;
    }
  }
}

} // namespace

// Prepares the slot for this editor and returns it, negative without a font. Aspect and size are
// set again on each call, so drawing doesn't depend on what the slot was last used for.
int text_font_begin(const SpaceText *st)
{
  mono_slot = QVF_mono_font_slot();
  if (mono_slot >= 0) {
    QVF_aspect_set(mono_slot, 1.0f);
    QVF_size_set(mono_slot, std::max<int>(st->lheight, 1), 72);
  }
  return mono_slot;
}

void text_update_character_width(SpaceText *st)
{
  const int slot = text_font_begin(st);
  const int advance = slot >= 0 ? int(QVF_space_advance(slot)) : 0;
  // The field is a char, hence the upper limit of 127. The lower limit of 1, which also applies
  // without a font, keeps divisions by the cell width valid.
  st->cwidth = char(std::clamp(advance, 1, 127));
}

void text_format_color_set(char letter)
{
  switch (letter) {
  case 'q':
    UI_theme_color_apply(THC_TEXT);
    break;
  case '!':
    UI_theme_color_mix_apply(THC_TEXT, THC_BACK, 0.5f);
    break;
  case '#':
    UI_theme_color_apply(THC_SYNTAXC);
    break;
  case 'b':
    UI_theme_color_apply(THC_SYNTAXB);
    break;
  case 'v':
    UI_theme_color_apply(THC_SYNTAXV);
    break;
  case 'l':
    UI_theme_color_apply(THC_SYNTAXL);
    break;
  case 'n':
    UI_theme_color_apply(THC_SYNTAXN);
    break;
  // An unknown letter changes nothing, so the character keeps the colour of the one before it.
  default:
    break;
  }
}

// Finds how many extra rows precede the given byte column (offl) and what to add to its cell to
// get the column in its row (offc). The walk begins at the text's first line and offl grows across
// lines, while offc starts again at 0 for each. With 8 columns, column 5 of "aaa bbbbbbb" as the
// first line gives offl 1 and offc -4, so it is drawn in column 1 of the second row.
void text_wrap_offset(const SpaceText *st, const ARegion *region, const TextLine *linein,
                      int column, int *r_offl, int *r_offc)
{
  *r_offl = *r_offc = 0;
  if (!st->text || !st->wordwrap || !linein) {
    return;
  }
  const int max = text_wrap_columns(st, region->winx);
  const int tab = std::max(st->tabnumber, 1);
  for (auto *linep = static_cast<const TextLine *>(st->text->lines.first); linep;
       linep = linep->next) {
    // cursin begins as a byte column and becomes a cell as tabs before it are widened: with tabs
    // of 4, column 2 of "\tab" becomes cell 5.
    int start = 0, end = max, cursin = column;
    // True while the current row has no space, tab or hyphen to break at, so that it would be cut
    // at max.
    bool chop = true;
    *r_offc = 0;
    // i counts cells and j source bytes; they part at the first tab wider than one cell.
    for (int i = 0, j = 0; j < linep->len; j++) {
      const char ch = linep->line[j];
      int chars = 1;
      if (ch == '\t') {
        chars = tab - i % tab;
        if (linep == linein && j < column) {
          cursin += chars - 1;
        }
      }
      while (chars--) {
        if (i - start >= max) {
          // In a row being cut hard, a cursor before i stays on this row, and one exactly at i
          // opens the next. When the row has a break point, a cursor still unsettled lies after it
          // and moves down with the rest.
          if (chop && linep == linein && i >= cursin) {
            if (i == cursin) {
              (*r_offl)++;
              *r_offc -= end - start;
            }
            return;
          }
          (*r_offl)++;
          *r_offc -= end - start;
          start = end;
          end += max;
          chop = true;
        } else if (ch == ' ' || ch == '\t' || ch == '-') {
          /* a tab is drawn as spaces, and a row breaks after them as after a space */
          end = i + 1;
          chop = false;
          // A break at or after the cursor settles its row, as the text up to the break stays
          // together.
          if (linep == linein && i >= cursin) {
            return;
          }
        }
        i++;
      }
    }
    if (linep == linein) {
      return;
    }
  }
}

int text_wrap_rows(const SpaceText *st, const ARegion *region, const TextLine *line)
{
  if (!st->wordwrap) {
    return 1;
  }
  ExpandedLine el;
  text_expanded_init(&el);
  text_expand_tabs(st, &el, line->line);
  // Starts at 1 for the last row, which the callback isn't called for, so an empty line also
  // counts as one.
  int rows = 1;
  wrap_rows(el, text_wrap_columns(st, region->winx), [&](int, int) { rows++; });
  text_expanded_free(&el);
  return rows;
}

TextLine *text_first_visible_line(const SpaceText *st, const ARegion *region, int *r_index,
                                  int *r_rows_above)
{
  *r_index = 0;
  *r_rows_above = 0;
  auto *line = st->text ? static_cast<TextLine *>(st->text->lines.first) : nullptr;
  if (!line) {
    return nullptr;
  }
  int rows = std::max(st->top, 0);
  // The last line is never passed, so a top beyond the text gives that line, with the rows above
  // limited to leave its last row in view.
  while (line->next) {
    const int taken = st->wordwrap ? text_wrap_rows(st, region, line) : 1;
    if (rows < taken) {
      break;
    }
    rows -= taken;
    line = line->next;
    (*r_index)++;
  }
  *r_rows_above = st->wordwrap ? std::min(rows, text_wrap_rows(st, region, line) - 1) : 0;
  return line;
}

int text_total_rows(const SpaceText *st, const ARegion *region)
{
  int rows = 0;
  for (auto *line = st->text ? static_cast<const TextLine *>(st->text->lines.first) : nullptr; line;
       line = line->next) {
    // With wrap, each line is expanded anew, so the cost grows with the whole text.
    rows += st->wordwrap ? text_wrap_rows(st, region, line) : 1;
  }
  return rows;
}

int text_draw_wrapped_line(SpaceText *st, const char *str, int x, int y, int width,
                           const char *format, int top, int bottom)
{
  const int cw = std::max<int>(st->cwidth, 1);
  // Has to come to the same count as text_wrap_columns, by which cursor, selection and markers are
  // placed.
  const int max = std::max(width / cw, 8);
  ExpandedLine el;
  text_expanded_init(&el);
  text_expand_tabs(st, &el, str);
  const bool colour = syntax_on(st) && format;
  const int64_t reach = std::abs(int64_t(st->lheight));
  // Reads y by reference and so follows it down the rows. One line height beyond either edge still
  // counts, for glyphs that are partly in view.
  const auto in_sight = [&] { return y <= top + reach && y >= bottom - reach; };
  int rows = 0;
  // Rows out of sight are not drawn but still move y and are counted, as the caller places the
  // next line by the returned number.
  const int start = wrap_rows(el, max, [&](int s, int e) {
    if (in_sight()) {
      draw_cells(el, format, colour, s, e, x, y, cw);
    }
    y -= st->lheight;
    rows++;
  });
  // The last row, with y already moved below the completed ones.
  if (in_sight()) {
    draw_cells(el, format, colour, start, el.len, x, y, cw);
  }
  text_expanded_free(&el);
  return rows + 1;
}

void text_draw_main(SpaceText *st, ARegion *region)
{
  Text *text = st->text;
  if (!text) {
    return;
  }
  // The drawing below follows these pointers without testing them again.
  if (!text->curl || !text->sell || !text->lines.first || !text->lines.last) {
    QKE_text_clean(text);
  }
  // Set before the steps that limit themselves by it, such as the marker drawing; a line height of
  // 0 gives no rows instead of a division by zero.
  st->viewlines = st->lheight > 0 ? region->winy / st->lheight : 0;
  rcti back;
  text_calc_scroll_rects(st, region, &back);

  int skipped = 0, rows_above = 0;
  TextLine *line = text_first_visible_line(st, region, &skipped, &rows_above);
  // Lines above the view are coloured first, so colouring runs in text order.
  for (auto *l = static_cast<TextLine *>(text->lines.first); l && l != line; l = l->next) {
    format_if_needed(st, l);
  }

  // Also selects the font, and must come before the gutter and text positions, which are multiples
  // of the cell width.
  text_update_character_width(st);
  const int cw = st->cwidth;
  int x0;
  if (st->showlinenrs) {
    st->linenrs_tot = char(text_line_number_digits(st, skipped));
    // Three digits of 7 pixels put the text at 36, with the gutter ending at 31.
    x0 = st->linenrs_tot * cw + 15;
    UI_theme_color_apply(THC_GRID);
    glRecti(3, 0, st->linenrs_tot * cw + 10, region->winy - 2);
  } else {
    st->linenrs_tot = 0;
    x0 = 15;
  }
  /* The top line's rows above the view are drawn above it, out of sight. */
  int y = region->winy - st->lheight + rows_above * st->lheight;
  const int wrap_width = region->winx - 20 - x0;
  /* The partly shown cell at the right edge and a glyph reaching back into it included. */
  const int visible_cells = std::max(region->winx - x0, 0) / std::max(cw, 1) + 2;

  // Drawn before the lines so that the glyphs lie on top of the selection.
  draw_selection_and_cursor(st, region);
  UI_theme_color_apply(THC_TEXT);

  if (mono_slot >= 0 && y > 0) {
    // The rows above the view are added because the first line uses them up out of sight. With
    // wrap, the test on y below usually ends the loop earlier.
    for (int drawn = 0; line && drawn < st->viewlines + rows_above; drawn++, line = line->next) {
      format_if_needed(st, line);
      if (st->showlinenrs) {
        UI_theme_color_apply(line == text->curl ? THC_HILITE : THC_TEXT);
        char number[16];
        std::snprintf(number, sizeof(number), "%d", skipped + drawn + 1);
        QVF_pen_position_set(mono_slot, 8.0f, float(y), 0.0f);
        QVF_text_draw(mono_slot, number);
        UI_theme_color_apply(THC_TEXT);
      }
      const char *format = syntax_on(st) ? line->format : nullptr;
      /* Only what the region shows is drawn: the glyphs of a line of a million characters
       * beyond its edges took a second a frame. */
      if (st->wordwrap) {
        y -= text_draw_wrapped_line(st, line->line, x0, y, wrap_width, format, region->winy, 0) *
             st->lheight;
      } else {
        ExpandedLine el;
        text_expanded_init(&el);
        text_expand_tabs(st, &el, line->line);
        // A line that ends left of the view draws nothing but still takes its row.
        if (el.len >= st->left) {
          draw_cells(el, format, format != nullptr, st->left,
                     int(std::min<int64_t>(el.len, int64_t(st->left) + visible_cells)), x0, y,
                     cw);
        }
        text_expanded_free(&el);
        y -= st->lheight;
      }
      // The next baseline would be at or below the bottom edge.
      if (y <= 0) {
        break;
      }
    }
  }

  if (mono_slot >= 0) {
    draw_bracket_match(st, region);
  }
  draw_markers(st, region);
  // The shift for the scroll bar and overlays is undone at the end, or later drawing would inherit
  // it.
  glTranslatef(0.375f, 0.375f, 0.0f);
  draw_scroll_bar(st, &back);
  if (mono_slot >= 0) {
    // The suggestions come last and lie on top where the two meet.
    draw_documentation(st, region);
    draw_suggestions(st, region);
  }
  glTranslatef(-0.375f, -0.375f, 0.0f);
}
