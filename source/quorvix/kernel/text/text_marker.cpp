/* Markers over ranges of text lines, and how edits carry them along. Markers are kept sorted by
 * line, then start; every walk below relies on that order only to stop early. */

#include "QKE_text.h"

#include "text_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <cstring>

static bool qke_marker_matches(const TextMarker *marker, int group, int flags)
{
  return (group == 0 || marker->group == group) && (marker->flags & flags) == flags;
}

/* An empty marker inside start .. end, or a marker overlapping start .. end. */
static bool qke_marker_in_region(const TextMarker *marker, int start, int end)
{
  if (marker->start == marker->end) {
    return start <= marker->start && marker->start <= end;
  }
  return marker->start < end && start < marker->end;
}

TextMarker *QKE_text_marker_add(Text *text, TextLine *line, int start, int end, const char color[4],
                                int group, int flags)
{
  if (!text || !line) {
    return nullptr;
  }
  if (start > end) {
    const int swap = start;
    start = end;
    end = swap;
  }
  TextMarker *marker = MEM_calloc_struct<TextMarker>("text_marker");
  if (!marker) {
    return nullptr;
  }
  marker->lineno = qke_text_line_index(text, line);
  marker->start = start;
  marker->end = end;
  marker->group = group;
  marker->flags = flags;
  if (color) {
    std::memcpy(marker->color, color, 4);
  }
  TextMarker *before = static_cast<TextMarker *>(text->markers.last);
  for (; before; before = before->prev) {
    if (before->lineno < marker->lineno ||
        (before->lineno == marker->lineno && before->start < start)) {
      break;
    }
  }
  if (before) {
    QVI_list_insert_after(&text->markers, before, marker);
  } else {
    QVI_list_push_front(&text->markers, marker);
  }
  return marker;
}

TextMarker *QKE_text_marker_find_region(Text *text, TextLine *line, int start, int end, int group,
                                        int flags)
{
  if (!text || !line) {
    return nullptr;
  }
  const int index = qke_text_line_index(text, line);
  for (TextMarker *marker = static_cast<TextMarker *>(text->markers.first); marker;
       marker = marker->next) {
    if (marker->lineno < index || !qke_marker_matches(marker, group, flags)) {
      continue;
    }
    if (marker->lineno > index) {
      break;
    }
    if (qke_marker_in_region(marker, start, end)) {
      return marker;
    }
  }
  return nullptr;
}

int QKE_text_marker_clear_region(Text *text, TextLine *line, int start, int end, int group,
                                 int flags)
{
  if (!text || !line) {
    return 0;
  }
  const int index = qke_text_line_index(text, line);
  int removed = 0;
  TextMarker *marker = static_cast<TextMarker *>(text->markers.first);
  while (marker) {
    TextMarker *next = marker->next;
    if (marker->lineno > index) {
      break;
    }
    if (marker->lineno == index && qke_marker_matches(marker, group, flags) &&
        qke_marker_in_region(marker, start, end)) {
      QVI_list_unlink_free(&text->markers, marker);
      removed = 1;
    }
    marker = next;
  }
  return removed;
}

TextMarker *QKE_text_marker_find(Text *text, TextLine *line, int column, int group, int flags)
{
  if (!text || !line) {
    return nullptr;
  }
  const int index = qke_text_line_index(text, line);
  for (TextMarker *marker = static_cast<TextMarker *>(text->markers.first); marker;
       marker = marker->next) {
    if (marker->lineno > index) {
      break;
    }
    if (marker->lineno == index && qke_marker_matches(marker, group, flags) &&
        marker->start <= column && column <= marker->end) {
      return marker;
    }
  }
  return nullptr;
}

int QKE_text_markers_clear(Text *text, int group, int flags)
{
  if (!text) {
    return 0;
  }
  int removed = 0;
  TextMarker *marker = static_cast<TextMarker *>(text->markers.first);
  while (marker) {
    TextMarker *next = marker->next;
    if (qke_marker_matches(marker, group, flags)) {
      QVI_list_unlink_free(&text->markers, marker);
      removed = 1;
    }
    marker = next;
  }
  return removed;
}

void qke_text_marker_edit_remove(Text *text, TextMarker *marker)
{
  if (!(marker->flags & TMARK_EDITALL) || (marker->flags & TMARK_TEMP)) {
    QVI_list_unlink_free(&text->markers, marker);
    return;
  }
  const int group = marker->group;
  TextMarker *each = static_cast<TextMarker *>(text->markers.first);
  while (each) {
    TextMarker *next = each->next;
    if (each->group == group && (each->flags & TMARK_EDITALL)) {
      QVI_list_unlink_free(&text->markers, each);
    }
    each = next;
  }
}

/* Edits. A marker edge at the edit point follows the text's own rule: inserted bytes land
 * inside a marker that starts or ends there; a removed byte shrinks only a marker that holds it.
 * Markers that end before the edit point are never touched, overlapping ones included. */

void qke_text_markers_insert(Text *text, int line_index, int column, int n)
{
  for (TextMarker *marker = static_cast<TextMarker *>(text->markers.first); marker;
       marker = marker->next) {
    if (marker->lineno > line_index) {
      break;
    }
    if (marker->lineno != line_index) {
      continue;
    }
    if (marker->start > column) {
      marker->start += n;
    }
    if (marker->end >= column) {
      marker->end += n;
    }
  }
}

void qke_text_markers_remove_byte(Text *text, int line_index, int column)
{
  for (TextMarker *marker = static_cast<TextMarker *>(text->markers.first); marker;
       marker = marker->next) {
    if (marker->lineno > line_index) {
      break;
    }
    if (marker->lineno != line_index) {
      continue;
    }
    if (marker->start > column) {
      marker->start--;
    }
    if (marker->end > column) {
      marker->end--;
    }
  }
}

void qke_text_markers_split(Text *text, int line_index, int column)
{
  for (TextMarker *marker = static_cast<TextMarker *>(text->markers.first); marker;
       marker = marker->next) {
    if (marker->lineno == line_index && marker->start > column) {
      marker->lineno++;
      marker->start -= column;
      marker->end -= column;
    } else if (marker->lineno > line_index) {
      marker->lineno++;
    }
  }
}

void qke_text_markers_lines_inserted(Text *text, int line_index, int count)
{
  for (TextMarker *marker = static_cast<TextMarker *>(text->markers.first); marker;
       marker = marker->next) {
    if (marker->lineno >= line_index) {
      marker->lineno += count;
    }
  }
}

void qke_text_markers_line_deleted(Text *text, int line_index)
{
  TextMarker *marker = static_cast<TextMarker *>(text->markers.first);
  while (marker) {
    TextMarker *next = marker->next;
    if (marker->lineno == line_index) {
      QVI_list_unlink_free(&text->markers, marker);
    } else if (marker->lineno > line_index) {
      marker->lineno--;
    }
    marker = next;
  }
}

void qke_text_markers_join(Text *text, int b_index, int a_length)
{
  for (TextMarker *marker = static_cast<TextMarker *>(text->markers.first); marker;
       marker = marker->next) {
    if (marker->lineno == b_index) {
      marker->lineno--;
      marker->start += a_length;
      marker->end += a_length;
    }
  }
}

/* A column of the cursor line (cursor_line set) or of the selection line after the range from
 * cc to sc is cut out: before the cut it stays, inside it lands on the cut, behind it moves up
 * to the cursor column. */
static int qke_column_after_cut(int column, int cc, int sc, bool on_cursor_line)
{
  if (column >= sc) {
    return column - sc + cc;
  }
  if (on_cursor_line && column <= cc) {
    return column;
  }
  return cc;
}

/* Deleting a selection from (cl, cc) to (sl, sc):
 * 1. on one line: when the first marker over the range does not hold all of it, every marker
 *    over the range goes; on several lines the markers over the rest of the cursor line go;
 * 2. from the first marker of the selection line over (sc - 1, its end) on, the markers of that
 *    line move to the cursor line, their columns following the cut;
 * the markers left on the lines in between go with those lines (qke_text_markers_line_deleted). */
void qke_text_markers_delete_range(Text *text, int cl, int cc, int cl_len, int sl, int sc,
                                   int sl_len)
{
  const bool one_line = cl == sl;
  int cut_start = cc, cut_end = one_line ? sc : cl_len;
  bool clear = !one_line;
  if (one_line) {
    for (TextMarker *marker = static_cast<TextMarker *>(text->markers.first); marker;
         marker = marker->next) {
      if (marker->lineno == cl && qke_marker_in_region(marker, cc, sc)) {
        clear = marker->start > cc || marker->end < sc;
        break;
      }
    }
  }
  if (clear) {
    TextMarker *marker = static_cast<TextMarker *>(text->markers.first);
    while (marker) {
      TextMarker *next = marker->next;
      if (marker->lineno == cl && qke_marker_in_region(marker, cut_start, cut_end)) {
        QVI_list_unlink_free(&text->markers, marker);
      }
      marker = next;
    }
  }

  bool moving = false;
  for (TextMarker *marker = static_cast<TextMarker *>(text->markers.first); marker;
       marker = marker->next) {
    if (marker->lineno != sl) {
      continue;
    }
    if (!moving) {
      moving = qke_marker_in_region(marker, sc - 1, sl_len);
    }
    if (moving) {
      marker->lineno = cl;
      marker->start = qke_column_after_cut(marker->start, cc, sc, one_line);
      marker->end = qke_column_after_cut(marker->end, cc, sc, one_line);
    }
  }
}
