/* View decisions shared by the drawing and the operators. */
#include "text_view.h"

#include "text_draw.h"
#include "text_format.h"
#include "text_geometry.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_text.h"
#include "QVI_listbase.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "text_types.h"

#include <algorithm>

// Decides where the view stands and checks brackets and markers against the lines. Scrolling
// follows the selection end: text_update_cursor_moved refreshes the character width and finds the
// region's width, then text_scroll_to_cursor adjusts top and left, by visual rows under word wrap
// and otherwise by line index and text_measure_line. Bracket matching only reads the text, whereas
// pruning unlinks and frees markers.
int text_measure_line(const SpaceText *st, const char *str, int first, int limit)
{
  ExpandedLine el;
  text_expanded_init(&el);
  const int len = text_expand_tabs(st, &el, str);
  int count = 0;
  for (int i = first; i < len && el.indices[i] < limit; i++) {
    count += st->cwidth;
  }
  text_expanded_free(&el);
  // With first at 0, a count of 0 is a real measure: column 0, right after the gutter. With the
  // view scrolled sideways it means that nothing before limit is in view.
  if (len < first || (first != 0 && count == 0)) {
    return 0;
  }
  return count + text_gutter_width(st);
}

namespace
{

/* With word wrap the view holds rows and `top` counts them: the cursor is in view while its row
 * lies between the top row and the bottom; else the view puts the cursor's row at mid view. A
 * line taller than the view is thereby scrolled through row by row. */
void scroll_wrapped_to_cursor(SpaceText *st, int width, int index)
{
  const Text *text = st->text;
  if (index < 0) {
    st->top = 0;
    return;
  }
  ARegion region{};
  region.winx = width;
  const int column = text_character_start(text->sell, text->selc);
  int offl = 0, offc = 0;
  text_wrap_offset(st, &region, text->sell, column, &offl, &offc);
  const int row = index + offl;
  if (row >= st->top && row - st->top < std::max(st->viewlines, 1)) {
    return;
  }
  // Row 100 in a view of 40 lines gives top 80. Near the start this goes negative, which the
  // caller clamps to 0.
  st->top = row - st->viewlines / 2;
}

} // namespace

void text_scroll_to_cursor(SpaceText *st, int width)
{
  Text *text = st->text;
  if (!text || !text->sell) {
    return;
  }
  const int i = text_line_index(text, text->sell);
  if (st->wordwrap) {
    scroll_wrapped_to_cursor(st, width, i);
    st->left = 0;
  }
  else {
    if (i < st->top || i >= st->top + st->viewlines) {
      st->top = i - st->viewlines / 2;
    }
    /* the cursor as drawn: at the selection end, in its character's cell */
    const int column = text_character_start(text->sell, text->selc);
    const int h = text_measure_line(st, text->sell->line, st->left, column);
    // Either the cursor is left of the view (0) or inside the 20 pixel margin at the right. Both
    // recentre it: with width 420, cwidth 10 and the cursor in cell 50, left becomes 50 - 400 *
    // 0.5 / 10 = 30.
    if (h == 0 || h > width - 20) {
      st->left = int(text_cell_column(st, text->sell, column) -
                     (width - 20) * 0.5f / std::max<int>(st->cwidth, 1));
    }
  }
  st->top = std::max(st->top, 0);
  st->left = std::max(st->left, 0);
}

void text_update_cursor_moved(bContext *C)
{
  auto *st = static_cast<SpaceText *>(CTX_get_space_data(C));
  ScrArea *area = CTX_get_area(C);
  if (!st || st->spacetype != SPACE_TEXT || !st->text || !st->text->curl || !area) {
    return;
  }
  // Comes before scrolling, which divides by the character width and measures with it.
  text_update_character_width(st);
  int width = 0;
  for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    if (region->regiontype == RGN_TYPE_WINDOW) {
      width = region->winx;
    }
  }
  text_scroll_to_cursor(st, width);
}

namespace
{

int bracket_at(const TextLine *line, int column)
{
  return column >= 0 && column < line->len ? QKE_text_check_bracket(line->line[column]) : 0;
}

} // namespace

bool text_find_matching_bracket(const Text *text, TextLine **r_line, int *r_column,
                                int *r_cursor_column)
{
  TextLine *start = text->sell;
  if (!start) {
    return false;
  }
  int column = text->selc;
  int kind = bracket_at(start, column);
  // The character at the cursor wins; the one before it is tried only when that is no bracket.
  if (!kind && column > 0) {
    column--;
    kind = bracket_at(start, column);
  }
  if (!kind) {
    return false;
  }
  *r_cursor_column = column;
  /* Opening brackets search forward, closing ones backward, from just past the bracket. */
  const int step = kind > 0 ? 1 : -1;
  int depth = 0;
  TextLine *line = start;
  int c = column + step;
  while (line) {
    for (; c >= 0 && c < line->len; c += step) {
      const int b = QKE_text_check_bracket(line->line[c]);
      // Only brackets of the starting kind and its opposite count. From column 0 of "(a(b)c)",
      // column 2 raises the depth to 1, column 4 lowers it to 0 and column 6 is the match.
      if (b == kind) {
        depth++;
      }
      else if (b == -kind) {
        if (depth == 0) {
          *r_line = line;
          *r_column = c;
          return true;
        }
        depth--;
      }
    }
    line = step > 0 ? line->next : line->prev;
    // An empty line gives -1 when going backward, so the inner loop skips it.
    c = line && step < 0 ? line->len - 1 : 0;
  }
  return false;
}

void text_markers_prune_visible(SpaceText *st)
{
  Text *text = st->text;
  const int first = st->top, last = st->top + st->viewlines - 1;
  TextLine *line = static_cast<TextLine *>(text->lines.first);
  int index = 0;
  for (auto *marker = static_cast<TextMarker *>(text->markers.first); marker;) {
    TextMarker *next = marker->next;
    if (marker->lineno >= first && marker->lineno <= last) {
      // Markers need not be sorted: the walk continues from the line reached for the previous
      // marker and restarts at the first line only when a marker lies further up.
      if (marker->lineno < index) {
        line = static_cast<TextLine *>(text->lines.first);
        index = 0;
      }
      while (line && index < marker->lineno) {
        line = line->next;
        index++;
      }
      if (line && index == marker->lineno &&
          (marker->end > line->len || marker->end < marker->start)) {
        QVI_list_unlink(&text->markers, marker);
        MEM_free_block(marker);
      }
    }
    marker = next;
  }
}
