#pragma once
/* Find, replace and mark-all over the space's text (and with "find_all" the following texts),
 * and stepping between markers. Redraw notifiers and keeping the cursor in view are left to
 * the operators that call these. */

struct ReportList;
struct SpaceText;
struct Text;
struct TextMarker;

enum TextFindMode {
  TEXT_FIND = 0,
  TEXT_REPLACE = 1,
  TEXT_MARK_ALL = 2,
};

#define TEXT_FIND_MARKER_GROUP 0x20000
#define ST_FIND_WRAP 0x20
#define ST_FIND_ALL 0x40

/* False (nothing changed) for an empty find string, or an empty replacement in replace mode;
 * else true, with "Text not found: %s" reported when the search ran out. color is the mark-all
 * marker colour. st->text may move on to a following text with "find_all". */
bool text_find_replace(SpaceText *st, ReportList *reports, TextFindMode mode,
                       const char color[4]);

/* The marker after (next) or before the cursor, wrapping to the first (last); null without
 * markers. */
TextMarker *text_marker_step(Text *text, bool next);
/* Selects the marker's range (clamped to its line), each end recorded as a cursor step. */
void text_marker_select(Text *text, const TextMarker *marker);
