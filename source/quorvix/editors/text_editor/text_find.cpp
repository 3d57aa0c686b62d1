/* Searching is the kernel's plain substring find; this decides what happens around it. */
#include "text_find.h"

#include "text_geometry.h"

#include "MEM_guardedalloc.h"
#include "QKE_report.h"
#include "QKE_text.h"

#include "space_editors_types.h"
#include "text_types.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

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

/* The ranges a mark-all pass has marked, per line in start order. The pass asks at every match
 * whether a marker of its group holds the match's end; the group's markers are all the pass's own
 * (it cleared them first), so asking here answers as the text's marker list would, without a
 * walk over all of them per match (a line of a hundred thousand matches never finished). */
class MarkedRanges
{
public:
  void clear()
  {
    lines_.clear();
  }
  bool holds(const TextLine *line, int column) const
  {
    const auto it = lines_.find(line);
    if (it == lines_.end()) {
      return false;
    }
    const Line &l = it->second;
    /* Only ranges starting at most the longest range's length before column can reach it. */
    auto at = std::upper_bound(l.ranges.begin(), l.ranges.end(), column,
                               [](int c, const Range &r) { return c < r.start; });
    while (at != l.ranges.begin()) {
      --at;
      if (int64_t(at->start) + l.longest < column) {
        break;
      }
      if (at->end >= column) {
        return true;
      }
    }
    return false;
  }
  void add(const TextLine *line, int start, int end)
  {
    if (start > end) {
      std::swap(start, end);
    }
    Line &l = lines_[line];
    const auto at = std::upper_bound(l.ranges.begin(), l.ranges.end(), start,
                                     [](int c, const Range &r) { return c < r.start; });
    l.ranges.insert(at, Range{start, end});
    l.longest = std::max<int64_t>(l.longest, int64_t(end) - start);
  }

private:
  struct Range {
    int start, end;
  };
  struct Line {
    std::vector<Range> ranges;
    int64_t longest = 0;
  };
  std::unordered_map<const TextLine *, Line> lines_;
};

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
  MarkedRanges marked;
  for (;;) {
    if (first_pass) {
      QKE_text_markers_clear(t, TEXT_FIND_MARKER_GROUP, 0);
      marked.clear();
      first_pass = false;
    }
    if (mode != TEXT_FIND && selection_equals(t, st->findstr)) {
      if (mode == TEXT_REPLACE) {
        QKE_text_insert_buffer(t, st->replacestr);
        free_line_format(t->curl);
      }
      else {
        if (marked.holds(t->curl, t->selc)) {
          break;
        }
        if (!QKE_text_marker_add(t, t->curl, t->curc, t->selc, color, TEXT_FIND_MARKER_GROUP,
                                 2)) {
          break;
        }
        marked.add(t->curl, t->curc, t->selc);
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
