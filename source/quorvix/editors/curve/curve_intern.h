/* Curve and surface edit-mode internals shared by the tool files and reached by the tests: the
 * point walks, the spline tools below the operators and the operator definitions. */
#pragma once

#include "curve_types.h"
#include "listbase_types.h"

struct bContext;
struct Curve;
struct Object;
struct ReportList;
struct wmOperatorType;

/* ---- Small shared helpers ---- */

inline int curve_bp_total(const Nurb *nu)
{
  return nu->pntsu * nu->pntsv;
}
inline bool curve_bezt_any_selected(const BezTriple &b)
{
  return ((b.f1 | b.f2 | b.f3) & BEZT_SELECT) != 0;
}
/* Display-aware: only the centre counts while the handles are hidden. */
inline bool curve_bezt_selected(const Curve *cu, const BezTriple &b)
{
  return (cu->drawflag & 1) ? (b.f2 & BEZT_SELECT) != 0 : curve_bezt_any_selected(b);
}
inline void curve_bezt_select_set(BezTriple &b, bool select)
{
  if (select) {
    b.f1 |= BEZT_SELECT;
    b.f2 |= BEZT_SELECT;
    b.f3 |= BEZT_SELECT;
  }
  else {
    b.f1 &= ~BEZT_SELECT;
    b.f2 &= ~BEZT_SELECT;
    b.f3 &= ~BEZT_SELECT;
  }
}
inline bool curve_bp_selected(const BPoint &bp)
{
  return (bp.f1 & 1) != 0;
}
inline void curve_bp_select_set(BPoint &bp, bool select)
{
  bp.f1 = select ? short(bp.f1 | 1) : short(bp.f1 & ~1);
}

/* The context's curve or surface edit object with its edit list, else null. */
Object *curve_edit_object(bContext *C);
/* Notifier (geometry, data changed) with the curve and the data tag. */
void curve_edit_changed(bContext *C, Object *obedit);
/* The edit-mode polls: curve or surface, curve (type 2), surface (type 3). */
bool curve_poll_surfcurve(bContext *C);
bool curve_poll_curve(bContext *C);
bool curve_poll_surface(bContext *C);
/* Names, poll and exec of an operator with the register and undo flags. */
struct wmOperator;
void curve_operator_define(wmOperatorType *ot, const char *name, const char *idname,
                           bool (*poll)(bContext *), int (*exec)(bContext *, wmOperator *));
/* Runs fn(obedit) on the context's edit curve, then the data notifier and tag; cancelled
 * without an edit curve. */
template <typename Fn> int curve_edit_apply(bContext *C, Fn fn)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit) {
    return 2; /* OPERATOR_CANCELLED */
  }
  fn(obedit);
  curve_edit_changed(C, obedit);
  return 4; /* OPERATOR_FINISHED */
}
/* A new point array of count entries (zeroed). */
BPoint *curve_bp_alloc(int count, const char *tag);
BezTriple *curve_bezt_alloc(int count, const char *tag);
/* Unlinks nu from list and frees it. */
void curve_spline_remove(ListBase *list, Nurb *nu);

/* ---- Primitives, extrude, spin, duplicate, separate ---- */

/* The donut's cross-section variant of the NURBS circle while set. */
void curve_primitive_donut_variant(int on);
/* The primitive builder below ED_curve_primitive_add: grid unit g, whether the curve is
 * three-dimensional, object_align world, the object's world matrix. */
Nurb *curve_primitive_build(ListBase *editnurb, Object *obedit, const float mat[4][4], int type,
                            int newob, float grid, int world_align);
int curve_nurb_full_row_or_column(const Nurb *nu, int *r_row, int *r_column);
bool curve_extrude_selected(ListBase *editnurb);
void curve_duplicate_selected(Object *obedit);
int curve_spin(const float centre[3], Object *obedit, const float *offset, int mode);
void curve_points_rotate(ListBase *editnurb, const float centre[3], const float mat[3][3]);
void curve_points_translate(ListBase *editnurb, const float offset[3]);
void curve_weights_set(ListBase *editnurb, int mode, float value);
/* Mode 0 at location (world space), mode 101 in place. 1 when a point was found. */
int curve_vertex_add(Object *obedit, int mode, const float location[3]);
/* The separate step on the edit object; 0 with a report when the curve has a shape key. */
int curve_separate(bContext *C, ReportList *reports);

/* ---- Selection ---- */

void curve_select_adjacent(ListBase *editnurb, int direction, int continuous, int select);
void curve_select_end_points(Object *obedit, int first, int swap, int select);
void curve_select_swap(Object *obedit);
void curve_select_more(Object *obedit);
void curve_select_less(Object *obedit);
void curve_random_select(Object *obedit, float percent);
/* 1 when something changed, 0 cancelled (no active point or empty list). */
int curve_select_row(Object *obedit);
/* 0 cancelled with a report. */
int curve_select_nth(Object *obedit, int nth, ReportList *reports);
void curve_hide(Object *obedit, int unselected);
void curve_reveal(Object *obedit);
/* The row selection's remembered point and direction. */
const void *curve_select_row_last(void);
int curve_select_row_direction(void);
/* Forgets the remembered point (an edit list is being freed). */
void curve_select_row_forget(void);
/* The click step after the nearest search: part 0 left handle, 1 centre, 2 right handle. */
void curve_select_hit(Object *obedit, Nurb *nu, BezTriple *bezt, BPoint *bp, int part,
                      int extend);

/* ---- Subdivide, delete, segments, conversion ---- */

void curve_subdivide(Object *obedit, int cuts);
void curve_surface_delete_selected(Object *obedit);
/* 0 delete selected, 1 segment, 2 all. */
void curve_delete(Object *obedit, int type);
/* Operator result of the join. */
int curve_make_segment(Object *obedit, ReportList *reports);
void curve_surface_rotate_uv(Nurb *nu);
void curve_knots_reverse(float *knots, int count);
void curve_cyclic_toggle(Object *obedit, int direction);
/* 0 done or nothing to do, 1 not possible. */
int curve_spline_type_convert(Nurb *nu, int type);

/* ---- Point attributes ---- */

void curve_smooth(ListBase *editnurb);
void curve_smooth_radius(ListBase *editnurb);

/* ---- Text edit mode ---- */

/* The context's text edit object with edit buffers (its curve), else null. */
Curve *text_edit_context(bContext *C, Object **r_ob);
bool editfont_text_poll(bContext *C);
/* text_edit_update with the context's scene. */
void text_edit_refresh(bContext *C, Object *ob, int update, int mode);
/* Appends up to the free room of the text; the info entries stay as they were. Returns the
 * characters appended. */
int text_edit_append_utf8(Curve *cu, const char *bytes, int length);
/* The placeholder text's saved position. */
int text_lorem_position(void);

/* ---- Operator definitions ---- */

void CURVE_OT_separate(wmOperatorType *ot);
void CURVE_OT_duplicate(wmOperatorType *ot);
void CURVE_OT_extrude(wmOperatorType *ot);
void CURVE_OT_spin(wmOperatorType *ot);
void CURVE_OT_vertex_add(wmOperatorType *ot);
void CURVE_OT_hide(wmOperatorType *ot);
void CURVE_OT_reveal(wmOperatorType *ot);
void CURVE_OT_de_select_first(wmOperatorType *ot);
void CURVE_OT_de_select_last(wmOperatorType *ot);
void CURVE_OT_select_all(wmOperatorType *ot);
void CURVE_OT_select_inverse(wmOperatorType *ot);
void CURVE_OT_select_linked(wmOperatorType *ot);
void CURVE_OT_select_row(wmOperatorType *ot);
void CURVE_OT_select_next(wmOperatorType *ot);
void CURVE_OT_select_previous(wmOperatorType *ot);
void CURVE_OT_select_more(wmOperatorType *ot);
void CURVE_OT_select_less(wmOperatorType *ot);
void CURVE_OT_select_random(wmOperatorType *ot);
void CURVE_OT_select_nth(wmOperatorType *ot);
void CURVE_OT_delete(wmOperatorType *ot);
void CURVE_OT_spline_type_set(wmOperatorType *ot);
void CURVE_OT_switch_direction(wmOperatorType *ot);
void CURVE_OT_subdivide(wmOperatorType *ot);
void CURVE_OT_make_segment(wmOperatorType *ot);
void CURVE_OT_cyclic_toggle(wmOperatorType *ot);
void CURVE_OT_radius_set(wmOperatorType *ot);
void CURVE_OT_spline_weight_set(wmOperatorType *ot);
void CURVE_OT_handle_type_set(wmOperatorType *ot);
void CURVE_OT_shade_smooth(wmOperatorType *ot);
void CURVE_OT_shade_flat(wmOperatorType *ot);
void CURVE_OT_tilt_clear(wmOperatorType *ot);
void CURVE_OT_smooth(wmOperatorType *ot);
void CURVE_OT_smooth_radius(wmOperatorType *ot);

void FONT_OT_text_insert(wmOperatorType *ot);
void FONT_OT_line_break(wmOperatorType *ot);
void FONT_OT_move(wmOperatorType *ot);
void FONT_OT_move_select(wmOperatorType *ot);
void FONT_OT_delete(wmOperatorType *ot);
void FONT_OT_insert_lorem(wmOperatorType *ot);
void FONT_OT_case_toggle(wmOperatorType *ot);
void FONT_OT_case_set(wmOperatorType *ot);
void FONT_OT_style_toggle(wmOperatorType *ot);
void FONT_OT_style_set(wmOperatorType *ot);
void FONT_OT_text_copy(wmOperatorType *ot);
void FONT_OT_text_cut(wmOperatorType *ot);
void FONT_OT_text_paste(wmOperatorType *ot);
void FONT_OT_file_paste(wmOperatorType *ot);
void FONT_OT_buffer_paste(wmOperatorType *ot);
void FONT_OT_change_character(wmOperatorType *ot);
void FONT_OT_change_spacing(wmOperatorType *ot);
void FONT_OT_open(wmOperatorType *ot);
void FONT_OT_unlink(wmOperatorType *ot);
