/* The console's line records, layout, picking and the operations its operators are made of.
 * Main thread. */
#pragma once

#include <cstddef>

struct ARegion;
struct ConsoleLine;
struct ListBase;
struct Report;
struct ReportList;
struct SpaceConsole;
struct SpaceLink;
struct bContext;
struct wmOperatorType;

enum { CONSOLE_TYPE_PYTHON = 0, CONSOLE_TYPE_REPORT = 1 };
enum { CONSOLE_LINE_OUTPUT = 0, CONSOLE_LINE_INPUT, CONSOLE_LINE_INFO, CONSOLE_LINE_ERROR };

/* Lines. */
ConsoleLine *console_history_add(SpaceConsole *sc, const ConsoleLine *from);
/* own: the string (a guarded block) is taken over; else it is copied. */
ConsoleLine *console_line_add_string(ListBase *list, char *str, bool own);
ConsoleLine *console_history_add_string(SpaceConsole *sc, char *str, bool own);
ConsoleLine *console_input_line_ensure(SpaceConsole *sc);
void console_history_free_line(SpaceConsole *sc, ConsoleLine *line);
void console_scrollback_free_line(SpaceConsole *sc, ConsoleLine *line);
/* Raises a preference below 32 to 128, then frees the oldest lines above it. */
void console_scrollback_limit(SpaceConsole *sc);
ConsoleLine *console_history_find(SpaceConsole *sc, const char *str, const ConsoleLine *exclude);
/* Lines hold UTF-8 and the cursor is a byte offset, which a script or a document may set
 * anywhere: read, it is clamped to the line and taken back to the start of the character it
 * is inside, and it is set the same way. */
int console_line_cursor(const ConsoleLine *line);
bool console_line_cursor_set(ConsoleLine *line, int cursor);
/* The column the cursor stands in: the characters before it, not their bytes. */
int console_cursor_column(const ConsoleLine *line);
/* Inserts str (less one trailing line feed) at the cursor; the bytes inserted. */
int console_line_insert(ConsoleLine *line, const char *str);
/* Frees every line of both lists. */
void console_lines_free(SpaceConsole *sc);

/* The report filter of the space as report-type bits. */
int console_report_mask(const SpaceConsole *sc);
bool console_report_shown(const SpaceConsole *sc, const Report *report);

/* Layout of the main region; the character width is the monospace font's, or a fallback when
 * it is not loaded. */
struct ConsoleLayout {
  int cwidth;  /* pixels of one character */
  int columns; /* characters in one row, at least 8 */
  int lheight;
  int winx;
  float view_ymin, view_ymax; /* the visible content */
};
ConsoleLayout console_layout(const SpaceConsole *sc, const ARegion *region);
/* Rows a line of len characters takes. */
int console_line_rows(size_t len, int columns);
/* Content height of both modes: the bottom of the last drawn row plus 2 lheight - 4. */
int console_text_height(SpaceConsole *sc, ARegion *region, ReportList *reports);
int console_text_draw(SpaceConsole *sc, ARegion *region, ReportList *reports);
/* The shown report at region y, or null. */
Report *console_report_pick(SpaceConsole *sc, ARegion *region, ReportList *reports, int y);
/* The selection offset under a region position. */
int console_char_pick(SpaceConsole *sc, ARegion *region, ReportList *reports, const int mval[2]);

void console_area_redraw(bContext *C);
void console_operator_base(wmOperatorType *ot, const char *name, const char *idname,
                           const char *tip, bool (*poll)(bContext *));

/* The console space of the context, or null. */
SpaceConsole *console_space_of_context(const bContext *C);

/* Operations behind the operators; each returns whether anything changed (false: cancel). */
enum { CONSOLE_MOVE_LINE_BEGIN = 0, CONSOLE_MOVE_LINE_END, CONSOLE_MOVE_PREV_CHAR,
       CONSOLE_MOVE_NEXT_CHAR, CONSOLE_MOVE_PREV_WORD, CONSOLE_MOVE_NEXT_WORD };
bool console_move(SpaceConsole *sc, int type);
enum { CONSOLE_DELETE_NEXT_CHAR = 1, CONSOLE_DELETE_PREV_CHAR = 2 };
bool console_delete(SpaceConsole *sc, int type);
void console_history_cycle(SpaceConsole *sc, bool reverse);
/* Appends text as the input line unless remove_duplicates finds it is the input already. */
void console_history_append(SpaceConsole *sc, const char *text, int cursor,
                            bool remove_duplicates);
void console_scrollback_append(SpaceConsole *sc, const char *text, int type);
void console_clear(SpaceConsole *sc, bool scrollback, bool history);
/* The selected scrollback text (a guarded block), null without a selection. */
char *console_selection_text(const SpaceConsole *sc);
/* Inserts text at the cursor, running "CONSOLE_OT_execute" before each further line. */
void console_paste_text(bContext *C, SpaceConsole *sc, const char *text);

/* Report view. */
bool console_report_select_index(ReportList *reports, int index);
void console_report_select_all_toggle(const SpaceConsole *sc, ReportList *reports);
/* Selects (select) or deselects the shown reports from top to bottom (null: oldest, newest). */
bool console_report_select_range(const SpaceConsole *sc, ReportList *reports, Report *top,
                                 Report *bottom, bool select);
void console_report_delete_selected(const SpaceConsole *sc, ReportList *reports);
char *console_report_selected_text(const SpaceConsole *sc, ReportList *reports);
/* Runs the selected operator reports, newest first, through "CONSOLE_OT_execute". */
void console_report_replay(bContext *C, SpaceConsole *sc, ReportList *reports);

/* Drop text for a dragged data block ("qpy.data.objects['Cube']") or path ("\"/a/b\""); names
 * and paths are escaped as script string literals. Guarded block. */
char *console_drop_id_text(const char *collection, const char *name);
char *console_drop_path_text(const char *path);

SpaceLink *console_space_new(const bContext *C);
void console_space_free(SpaceLink *sl);
void console_operatortypes(void);
void console_report_operatortypes(void);
