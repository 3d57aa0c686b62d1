/* Curve, surface and text-object edit data: the edit spline list of curves and surfaces, the
 * edit buffers of text objects, their writing back and their edit-mode undo steps, and the text
 * typing and cursor operators. Main thread. */
#pragma once

struct bContext;
struct Curve;
struct ListBase;
struct Nurb;
struct Object;
struct ReportList;
struct Scene;

/* ---- Curves and surfaces ---- */

/* The edit spline list of a curve or surface object, else null. */
ListBase *ED_curve_edit_list(Object *ob);
/* Builds the edit list from the stored splines (the active shape key shown); the first spline
 * holding a selected point becomes the active one. */
void ED_curve_edit_make(Object *ob);
/* Writes the edit list back: into the active shape key block, and into the splines when there is
 * no key or the reference block is active. */
void ED_curve_edit_load(Object *ob);
/* Frees the edit list and clears editnurb; nothing without one. */
void ED_curve_edit_free(Object *ob);
/* 1 when any point (hidden ones too) has a selected part. */
int curve_spline_has_selection(const Nurb *nu);
/* Selected points; a Bezier point with hidden handles counts by its centre only. */
int curve_spline_count_selected(const Curve *cu, const Nurb *nu);
/* Writes value into every selection flag of the list, hidden points too. */
void curve_select_flags_set(ListBase *editnurb, int value);
/* Pushes an edit-mode undo step of the context's curve edit object. */
void ED_curve_undo_push(bContext *C, const char *name);
/* The snapshot operations behind ED_curve_undo_push (edit data: the Curve). */
void *curve_undo_get_data(bContext *C);
void *curve_undo_from_edit(void *cu);
int curve_undo_to_edit(void *undo, void *cu);
void curve_undo_free(void *undo);

/* A new spline of type (spline kind in the low three bits, shape in bits 8-11) placed by mat in
 * the edit object's space; the caller appends it. With newob the object and its data take the
 * shape's name. Null without an edit curve or memory. */
Nurb *ED_curve_primitive_add(bContext *C, const float mat[4][4], int type, int newob);
/* Select or deselect every visible point, walking from each spline's first point; both clear
 * the active point. */
void ED_curve_select_all(Object *obedit);
void ED_curve_deselect_all(Object *obedit);
/* The click selection of the 3D view: 1 when a point or handle was hit. */
int ED_curve_mouse_select(bContext *C, const short mouse[2], int extend);
/* The curve, surface and text operator types in their fixed order. */
void ED_curve_operatortypes_register(void);
/* "Font" and "Curve". */
struct wmKeyConfig;
void ED_curve_keymaps_define(wmKeyConfig *keyconf);


/* ---- Text objects ---- */

#define TEXT_MAX_CHARS 32766
#define TEXT_BUFFER_CHARS 32770

/* Builds or refills the edit buffers; 0 (and nothing built) for a text of more than
 * TEXT_MAX_CHARS characters, which could not be written back whole. */
int ED_text_edit_make(Object *ob);
/* Writes the buffers back into str and strinfo. */
void ED_text_edit_load(Object *ob);
/* The text and a format record for each of its characters written back while editing goes on
 * (the buffers, the length in characters and the text at the start of editing are kept). */
void ED_text_edit_flush(Object *ob);
void ED_text_edit_free(Object *ob);
/* Frees an edit-text record with its six buffers (the curve module's slot). */
struct EditFont;
void ED_text_editfont_free(EditFont *ef);
/* 1 inserted, 0 refused (full text). */
int text_edit_insert_char(Object *ob, unsigned int c);
/* Removes the selection; inserted tells a character was just typed at the cursor. Returns the
 * selection's direction, 0 without one. */
int text_edit_selection_kill(Object *ob, int inserted);
/* The refresh after every edit: current style, active material, str, layout (mode), the data tag
 * (with update) and the data notifier. */
void text_edit_update(Object *ob, bContext *C, Scene *scene, int update, int mode);
/* Rebuilds str from the text buffer. */
void text_edit_string_update(Curve *cu);
/* The character made of before and typed, or before when they form no pair. */
unsigned int text_accent_compose(unsigned int before, unsigned int typed);
/* Cursor after the next or previous word boundary of str from pos. */
int text_word_next(const Curve *cu, int pos);
int text_word_previous(const Curve *cu, int pos);
/* Arms or reads the accent composition of the typing operator. */
void text_accent_arm(int armed);
int text_accent_armed(void);
void ED_text_undo_push(bContext *C, const char *name);
void *text_undo_get_data(bContext *C);
void *text_undo_from_edit(void *cu);
int text_undo_to_edit(void *undo, void *cu);
void text_undo_free(void *undo);

/* Text objects from the lines of text (Text block): with split one object per non-empty line,
 * each a unit lower; nothing without a text or lines. */
struct Text;
struct TextLine;
void ED_text_to_object(bContext *C, Text *text, int split);
Object *ED_text_object_from_lines(const float offset[3], bContext *C, TextLine *first, int count);
/* Pastes the file at path at the end of the text, only as much as fits; 0 cancelled (with an
 * error report when reports is given and the file cannot be opened). */
int text_edit_paste_file(bContext *C, ReportList *reports, const char *path);
/* Fills the lower modules' slots that curve and text editing provide. */
void ED_curve_hooks_install(void);
