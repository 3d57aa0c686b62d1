/* Shared by the text modules (text.cpp, text_edit.cpp, text_marker.cpp, text_undo.cpp). */
#pragma once

#include "text_types.h"

/* Non-zero while nothing may be recorded (QKE_text_undo_is_applying). One flag for the program:
 * texts are edited on the main thread only. */
extern int qke_text_undoing;

/* Sets the flag for the lifetime of the guard and restores the previous value afterwards. */
struct QkeTextUndoingGuard {
  int saved;
  QkeTextUndoingGuard() : saved(qke_text_undoing) { qke_text_undoing = 1; }
  ~QkeTextUndoingGuard() { qke_text_undoing = saved; }
  QkeTextUndoingGuard(const QkeTextUndoingGuard &) = delete;
  QkeTextUndoingGuard &operator=(const QkeTextUndoingGuard &) = delete;
};

/* A move record even when both positions are equal: the block operations always leave one, so
 * that every block edit can be undone. */
void qke_text_undo_add_move_record(Text *text, int op, int from_line, int from_column, int to_line,
                                   int to_column);

/* 0-based index of line in the text; 0 for a line not in it. */
int qke_text_line_index(const Text *text, const TextLine *line);
/* The line at index, the last line when index is too large, the first when negative; null only
 * for a text without lines. */
TextLine *qke_text_line_at(const Text *text, int index);
/* A new guarded string of n bytes of text and a terminator ("textline_string"); null on no
 * memory. */
char *qke_text_string_n(const char *text, int n);

/* Lines hold UTF-8 but columns count bytes. The characters are the ones the text editor's cursor
 * steps over and draws as one glyph (qvilib's steps): a byte that is not a continuation and the
 * continuation bytes after it, so a stray continuation byte goes with the character before it.
 * The bytes of the character that starts at column; 0 at or past the end. */
int qke_text_char_bytes(const TextLine *line, int column);
/* column clamped to the line and, when inside a character, moved back to its start. */
int qke_text_char_start(const TextLine *line, int column);

/* Inserts c at the cursor as typed, without turning a tab into spaces: '\n' splits the line. The
 * undo steps use it so that a restored byte is the byte that was removed. */
void qke_text_insert_char_raw(Text *text, char c);

/* Marker bookkeeping of the edits (text_marker.cpp). Line indices are 0-based. */

/* n bytes inserted at column on line: markers overlapping from column - 1 on grow or move. */
void qke_text_markers_insert(Text *text, int line_index, int column, int n);
/* The byte at column of line removed: markers behind it move, markers over it shrink. */
void qke_text_markers_remove_byte(Text *text, int line_index, int column);
/* The line was split at column: the part from column on (a new line below) takes the markers
 * that start after column; markers of later lines move down one line. */
void qke_text_markers_split(Text *text, int line_index, int column);
/* count whole lines were inserted before line line_index: it and later lines move down. */
void qke_text_markers_lines_inserted(Text *text, int line_index, int count);
/* Removes the markers of line_index and moves those of later lines up one line. */
void qke_text_markers_line_deleted(Text *text, int line_index);
/* Line b (index b_index) was appended to a line of a_length bytes just above it. */
void qke_text_markers_join(Text *text, int b_index, int a_length);
/* The selection from (cl, cc) to (sl, sc), cursor first, is about to be deleted: markers over
 * it go, markers behind it on the selection line move to the cursor line. cl_len and sl_len are
 * the two lines' lengths before the deletion. */
void qke_text_markers_delete_range(Text *text, int cl, int cc, int cl_len, int sl, int sc,
                                   int sl_len);
/* Backspace or Delete right at a marker's edge: removes the marker, or its whole group when it
 * edits as a group (and is not temporary). */
void qke_text_marker_edit_remove(Text *text, TextMarker *marker);
