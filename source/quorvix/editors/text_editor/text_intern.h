#pragma once
/* What the text editor's operator files share: the polls, the steps after an edit, and the
 * operator type definitions the space registers. */

struct ARegion;
struct SpaceText;
struct Text;
struct TextLine;
struct bContext;
struct wmOperator;
struct wmOperatorType;

/* An edit text that is not linked from a library. */
bool text_edit_poll(bContext *C);
/* text_edit_poll in a text space. */
bool text_space_edit_poll(bContext *C);
/* text_space_edit_poll in a main region. */
bool text_region_edit_poll(bContext *C);

/* The context's text space, null when the area shows another editor. */
SpaceText *text_context_space(const bContext *C);
/* Keeps the cursor in view and sends the edited notifier for text. */
void text_after_edit(bContext *C, Text *text);
/* Keeps the cursor in view and sends the cursor notifier for text. */
void text_after_cursor_move(bContext *C, Text *text);
/* Runs the edit text as a script after an edit when the space asks for live edit and automatic
 * script execution is allowed. */
void text_live_edit(bContext *C);
/* Frees the format of one line (the cursor line after most edits). */
void text_line_format_free(TextLine *line);

/* Fills an operator type's names, callbacks and flags. */
void text_operator_define(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
                          int (*exec)(bContext *, wmOperator *), bool (*poll)(bContext *),
                          short flag = 0);

/* Runs text as a script with op's reports; the result of TEXT_OT_run_script. */
int text_run_script(bContext *C, wmOperator *op);

/* The 41 operator types, in registration order. */
void TEXT_OT_new(wmOperatorType *ot);
void TEXT_OT_open(wmOperatorType *ot);
void TEXT_OT_reload(wmOperatorType *ot);
void TEXT_OT_unlink(wmOperatorType *ot);
void TEXT_OT_save(wmOperatorType *ot);
void TEXT_OT_save_as(wmOperatorType *ot);
void TEXT_OT_make_internal(wmOperatorType *ot);
void TEXT_OT_run_script(wmOperatorType *ot);
void TEXT_OT_refresh_pyconstraints(wmOperatorType *ot);
void TEXT_OT_paste(wmOperatorType *ot);
void TEXT_OT_copy(wmOperatorType *ot);
void TEXT_OT_cut(wmOperatorType *ot);
void TEXT_OT_convert_whitespace(wmOperatorType *ot);
void TEXT_OT_uncomment(wmOperatorType *ot);
void TEXT_OT_comment(wmOperatorType *ot);
void TEXT_OT_unindent(wmOperatorType *ot);
void TEXT_OT_indent(wmOperatorType *ot);
void TEXT_OT_markers_clear(wmOperatorType *ot);
void TEXT_OT_next_marker(wmOperatorType *ot);
void TEXT_OT_previous_marker(wmOperatorType *ot);
void TEXT_OT_select_line(wmOperatorType *ot);
void TEXT_OT_select_all(wmOperatorType *ot);
void TEXT_OT_jump(wmOperatorType *ot);
void TEXT_OT_move(wmOperatorType *ot);
void TEXT_OT_move_select(wmOperatorType *ot);
void TEXT_OT_delete(wmOperatorType *ot);
void TEXT_OT_overwrite_toggle(wmOperatorType *ot);
void TEXT_OT_cursor_set(wmOperatorType *ot);
void TEXT_OT_scroll(wmOperatorType *ot);
void TEXT_OT_scroll_bar(wmOperatorType *ot);
void TEXT_OT_line_number(wmOperatorType *ot);
void TEXT_OT_line_break(wmOperatorType *ot);
void TEXT_OT_insert(wmOperatorType *ot);
void TEXT_OT_properties(wmOperatorType *ot);
void TEXT_OT_find(wmOperatorType *ot);
void TEXT_OT_find_set_selected(wmOperatorType *ot);
void TEXT_OT_replace(wmOperatorType *ot);
void TEXT_OT_replace_set_selected(wmOperatorType *ot);
void TEXT_OT_mark_all(wmOperatorType *ot);
void TEXT_OT_to_3d_object(wmOperatorType *ot);
void TEXT_OT_resolve_conflict(wmOperatorType *ot);
