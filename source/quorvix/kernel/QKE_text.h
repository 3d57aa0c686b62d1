/* Text data blocks (code "TX"): loading from and reloading of files, copying, freeing and
 * unlinking, the cursor and selection, motion, every editing operation, markers over ranges of a
 * line, extraction and search, and the small character tests of syntax colouring and word motion.
 *
 * Every editing and motion operation records itself in the text's undo history (QKE_text_undo.h)
 * unless an undo or redo step is being applied. Every operation accepts a null text or a text
 * without a cursor line and then does nothing (0 or null where a result is given); editing ends
 * with QKE_text_clean, so the line list is never empty afterwards. Positions are (line, column)
 * with columns as byte indices. Blocks live in the current main database (QKE_globals.main).
 * Main thread only. */
#pragma once

#include "text_types.h"

struct ListBase;
struct ReportList;
struct Main;
struct Object;
struct SpaceLink;
struct bPose;

/* Installs the text free and copy in the per-type dispatch. */
void QKE_text_idtype_init(void);

/* Calls into the scripting layer, the game logic, the animation kernel and the text editor,
 * filled once at start-up. While a slot is empty its part is skipped. */
struct QKE_TextHooks {
  /* Scripting layer: frees the compiled form of text (text->compiled, non-null). */
  void (*compiled_free)(Text *text);
  /* Game logic: every script controller (type 3) of ob whose text is text gets null. */
  void (*controllers_clear_text)(Object *ob, Text *text);
  /* Animation kernel: every script constraint (type 11) of the list whose text is text gets
   * null; 1 when the list holds any script constraint at all, else 0. */
  int (*constraints_clear_text)(ListBase *constraints, Text *text);
  /* Animation kernel: the same over the constraints of every channel of pose. */
  int (*pose_constraints_clear_text)(bPose *pose, Text *text);
  /* Text editor: space is a text editor space (type 9); when it shows text, it shows none and
   * its top line becomes 0. */
  void (*space_clear_text)(SpaceLink *space, Text *text);
};

extern QKE_TextHooks QKE_text_hooks;

/* Data blocks. */

/* A new in-memory text (flags changed | in memory, plus tabs as spaces unless the preferences
 * type tabs) with one empty line and one user; null without a current main database or on no
 * memory. */
Text *QKE_text_add_empty(const char *name);
/* Loads a file into a new text named after the file part of path; relbase (a document path, may
 * be null) resolves a "//" path. name keeps path as passed. Null when the path does not fit, the
 * file cannot be opened or read, or on no memory. */
Text *QKE_text_load(const char *path, const char *relbase);
/* QKE_text_load that also reports which file could not be read and why, including a file holding
 * a zero byte or one that is no regular file (reports may be null). A file ending in a line feed sets TXT_FINAL_NEWLINE, which the editor's save keeps. */
Text *QKE_text_load_reported(const char *path, const char *relbase, ReportList *reports);
/* Replaces the lines with the file's content ("//" against the document path) and starts a fresh
 * history; markers stay. 1 on success; 0 without a name or when the file cannot be read or holds
 * a zero byte (the text unchanged). */
int QKE_text_reload(Text *text);
/* A new text in the current main database with copies of the name and lines, flags | changed,
 * cursor at the start, no markers and a fresh history; null on failure. */
Text *QKE_text_copy(Text *text);
/* Frees what the text owns (lines, markers, name, history, compiled form); the record stays. */
void QKE_text_free(Text *text);
/* Clears every reference to text in main (scenes' dome text, script controllers, script
 * constraints, text editors; objects with script constraints are tagged for data
 * recalculation), then sets its user count to 0. Null main or text: nothing. */
void QKE_text_unlink(Main *main, Text *text);

/* Lines. */

/* A detached line holding a copy of text ("" for null); null on no memory. */
TextLine *QKE_text_line_new(const char *text);
/* A detached line holding at most n bytes of text (stopping at its terminator); null on no
 * memory. Negative n counts as 0. */
TextLine *QKE_text_line_new_n(const char *text, int n);
/* Frees a detached (or already unlinked) line with its text and colouring. Null: nothing. */
void QKE_text_line_free(TextLine *line);
/* The line takes ownership of string (a guarded, zero-terminated block), frees its old text and
 * colouring and sets len. Null line or string: nothing. */
void QKE_text_line_set_string(TextLine *line, char *string);
/* Removes every byte below 32 other than tab from the line (carriage returns vanish). */
void QKE_text_line_cleanup(TextLine *line);
/* Steps from line from to line to: positive forward, negative backward; 0 when they are the
 * same, either is null or to is not reachable from from. */
int QKE_text_line_span(const TextLine *from, const TextLine *to);

/* Cursor and selection. */

/* Makes the text consistent: one empty line for an empty list, list ends at the chain's true
 * ends, a missing cursor or selection line replaced (column 0). Null: nothing. */
void QKE_text_clean(Text *text);
/* Marks the text changed and drops its compiled form. */
void QKE_text_make_dirty(Text *text);
/* 0 when both ends are at the same line and column (or the text is null), else 1. */
int QKE_text_has_selection(const Text *text);
void QKE_text_select_all(Text *text);
/* Cursor to column 0, selection end to the end of the cursor line. */
void QKE_text_select_line(Text *text);
/* The selection end joins the cursor. */
void QKE_text_selection_collapse(Text *text);
/* The end that comes first; *line null for a text without cursor or selection line. */
void QKE_text_cursor_first(const Text *text, TextLine **line, int *column);
/* Exchanges cursor and selection end (recorded). */
void QKE_text_cursor_swap(Text *text);
/* Swaps the ends when the selection end lies before the cursor (not recorded). */
void QKE_text_cursor_order(Text *text);
/* Put the cursor at the first (last) end, record the selection end's move onto it and collapse. */
void QKE_text_selection_pop_first(Text *text);
void QKE_text_selection_pop_last(Text *text);

/* Motion. sel 0 moves the cursor and collapses the selection onto it; sel 1 moves only the
 * selection end. */

void QKE_text_move_left(Text *text, int sel);
void QKE_text_move_right(Text *text, int sel);
void QKE_text_move_up(Text *text, int sel);
void QKE_text_move_down(Text *text, int sel);
void QKE_text_move_line_start(Text *text, int sel);
void QKE_text_move_line_end(Text *text, int sel);
void QKE_text_move_text_start(Text *text, int sel);
void QKE_text_move_text_end(Text *text, int sel);
/* To the line at 0-based index (the last line when too large, the first when negative), the
 * column limited to 0 .. its length. */
void QKE_text_move_to(Text *text, int line_index, int column, int sel);
void QKE_text_move_to_line(Text *text, int line_index, int sel);
void QKE_text_jump_word_left(Text *text, int sel);
void QKE_text_jump_word_right(Text *text, int sel);

/* Editing: each marks the text changed, drops its compiled form and keeps markers in step. */

/* Types byte c at the cursor ('\n' splits the line, a tab may become spaces); 1, or 0 without a
 * text or cursor line. */
int QKE_text_add_char(Text *text, char c);
/* Overwrites the byte under the cursor with c (types it at a line end, over a selection or for
 * '\n'); 1, or 0 without a text or cursor line. */
int QKE_text_replace_char(Text *text, char c);
void QKE_text_split_line(Text *text);
/* The Delete and Backspace keys. */
void QKE_text_delete_char(Text *text);
void QKE_text_backspace_char(Text *text);
/* Removes the selected text (does not mark the text changed). */
void QKE_text_delete_selection(Text *text);
/* Removes the selected text and marks the text changed. */
void QKE_text_delete_selected(Text *text);
void QKE_text_delete_word_left(Text *text);
void QKE_text_delete_word_right(Text *text);
/* Replaces the selection by text (zero-terminated; null: nothing), recorded as one step. */
void QKE_text_insert_buffer(Text *text, const char *in);
/* Block operations on the lines between cursor line and selection line, in either order. */
void QKE_text_indent(Text *text);
void QKE_text_unindent(Text *text);
void QKE_text_comment(Text *text);
void QKE_text_uncomment(Text *text);
/* The file on disk against the text's mtime: 0 not newer (or no file name), 1 newer, 2 missing,
 * -1 not a regular file. The name is made absolute against the current document. */
int QKE_text_file_modified(const Text *text);
/* Empties the text to one empty line without recording. */
void QKE_text_clear(Text *text);
/* Inserts str and puts cursor and selection at the end of the text. */
void QKE_text_write(Text *text, const char *str);
/* Removes line (which must be in the text) with its markers; markers of later lines move up. A
 * cursor or selection end on it moves as QKE_text_clean decides. */
void QKE_text_delete_line(Text *text, TextLine *line);
/* Appends line b (which must follow a directly) to a, moving its markers and an end on it, and
 * deletes b. Other lines: nothing. */
void QKE_text_join_lines(Text *text, TextLine *a, TextLine *b);

/* Extraction and search. */

/* The whole text as a new guarded buffer the caller frees: one line without a newline, several
 * lines each followed by '\n'. Null without cursor or selection line, lines, or memory. */
char *QKE_text_to_buffer(const Text *text);
/* The selected text, lines joined by '\n' ("" for no selection), as a new guarded buffer the
 * caller frees; null without cursor or selection line or memory. */
char *QKE_text_selection_to_buffer(const Text *text);
/* Searches str from the selection end on (wrapping to the first line when wrap is set) and
 * selects the hit; 1 when found, 0 otherwise (also for a null or empty str). */
int QKE_text_find_string(Text *text, const char *str, int wrap);

/* Markers. group 0 matches any group; a marker matches flags when it has all their bits. */

/* A new marker on line (of text) from start to end (ordered), kept in the sorted list; returns
 * it (owned by the text), null on no memory or a null line. */
TextMarker *QKE_text_marker_add(Text *text, TextLine *line, int start, int end, const char color[4],
                                int group, int flags);
/* The first matching marker of line that is empty and lies within start .. end, or overlaps
 * start .. end; null when none. */
TextMarker *QKE_text_marker_find_region(Text *text, TextLine *line, int start, int end, int group,
                                        int flags);
/* Removes every marker QKE_text_marker_find_region could find; 1 when any was removed. */
int QKE_text_marker_clear_region(Text *text, TextLine *line, int start, int end, int group,
                                 int flags);
/* The first matching marker of line with start <= column <= end; null when none. */
TextMarker *QKE_text_marker_find(Text *text, TextLine *line, int column, int group, int flags);
/* Removes every matching marker; 1 when any was removed. */
int QKE_text_markers_clear(Text *text, int group, int flags);

/* Character tests. */

/* 1, 2, 3 for '(', '[', '{'; -1, -2, -3 for ')', ']', '}'; else 0. */
int QKE_text_check_bracket(char c);
/* 1 for the delimiters of word motion and colouring: ():"' ~!%^&*-+=[]{};/<>|.#, and tab. */
int QKE_text_check_delimiter(char c);
int QKE_text_check_digit(char c);
/* Digits, ASCII letters and '_'. */
int QKE_text_check_identifier(char c);
/* Tab, '\n', '\r' and space. */
int QKE_text_check_whitespace(char c);
/* Indentation steps for a new line after the cursor line; 0 without a cursor line. */
int QKE_text_auto_indent_level(const Text *text);
