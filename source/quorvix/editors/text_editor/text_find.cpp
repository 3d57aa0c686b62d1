/* Searching is the kernel's plain substring find; this decides what happens around it. */
#include "text_find.h"

#include "text_geometry.h"

#include "MEM_guardedalloc.h"
#include "QKE_report.h"
#include "QKE_text.h"

#include "space_editors_types.h"
#include "text_types.h"

#include <algorithm>
#include <cstring>

namespace
{

/* The text after t in the document's list, the first one after the last. */
Text *next_text(Text *t)
{
  if (t->id.next) {
    return static_cast<Text *>(t->id.next);
  }
  Text *first = t;
  while (first->id.prev) {
    first = static_cast<Text *>(first->id.prev);
  }
  return first;
}

bool selection_equals(const Text *t, const char *str)
{
  if (!QKE_text_has_selection(t)) {
    return false;
  }
  char *sel = QKE_text_selection_to_buffer(t);
  const bool equal = sel && strcmp(sel, str) == 0;
  if (sel) {
    MEM_free_block(sel);
  }
  return equal;
}

void free_line_format(TextLine *line)
{
  if (line && line->format) {
    MEM_free_block(line->format);
    line->format = nullptr;
  }
}

} // namespace

bool text_find_replace(SpaceText *st, ReportList *reports, TextFindMode mode, const char color[4])
{
  Text *t = st->text;
  if (!t || !st->findstr[0] || (mode == TEXT_REPLACE && !st->replacestr[0])) {
    return false;
  }
  const bool all = st->flags & ST_FIND_ALL;
  const bool wrap = bool(st->flags & ST_FIND_WRAP) != all;
  Text *start = nullptr;
  bool first_pass = true;
  for (;;) {
    if (first_pass) {
      QKE_text_markers_clear(t, TEXT_FIND_MARKER_GROUP, 0);
      first_pass = false;
    }
    if (mode != TEXT_FIND && selection_equals(t, st->findstr)) {
      if (mode == TEXT_REPLACE) {
        QKE_text_insert_buffer(t, st->replacestr);
        free_line_format(t->curl);
      }
      else {
        if (QKE_text_marker_find(t, t->curl, t->selc, TEXT_FIND_MARKER_GROUP, 0)) {
          break;
        }
        if (!QKE_text_marker_add(t, t->curl, t->curc, t->selc, color, TEXT_FIND_MARKER_GROUP,
                                 2)) {
          break;
        }
      }
    }
    if (!QKE_text_find_string(t, st->findstr, wrap)) {
      if (!all) {
        QKE_report_list_add_formatted(reports, RPT_ERROR, "Text not found: %s", st->findstr);
        break;
      }
      if (t == start) {
        break;
      }
      if (!start) {
        start = t;
      }
      t = next_text(t);
      st->text = t;
      QKE_text_move_to(t, 0, 0, 0);
      first_pass = true;
      if (t == start) {
        break;
      }
      continue;
    }
    if (mode != TEXT_MARK_ALL) {
      break;
    }
  }
  return true;
}

TextMarker *text_marker_step(Text *text, bool next)
{
  const int line = text->curl ? text_line_index(text, text->curl) : 0;
  const int column = text->curc;
  if (next) {
    for (auto *m = static_cast<TextMarker *>(text->markers.first); m; m = m->next) {
      if (m->lineno > line || (m->lineno == line && m->start > column)) {
        return m;
      }
    }
    return static_cast<TextMarker *>(text->markers.first);
  }
  for (auto *m = static_cast<TextMarker *>(text->markers.last); m; m = m->prev) {
    if (m->lineno < line || (m->lineno == line && m->end <= column)) {
      return m;
    }
  }
  return static_cast<TextMarker *>(text->markers.last);
}

void text_marker_select(Text *text, const TextMarker *marker)
{
  QKE_text_move_to(text, marker->lineno, marker->start, 0);
  QKE_text_move_to(text, marker->lineno, marker->end, 1);
}
