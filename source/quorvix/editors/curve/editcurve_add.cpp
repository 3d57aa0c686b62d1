/* The tools that make splines and points in curve and surface edit mode: the primitive shapes,
 * extruding surface rows and columns, the spin, adding a point at a curve end, duplicating the
 * selection into new splines and separating selected splines into a new object. */

#include "ED_curve.h"
#include "curve_intern.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "WM_event_types.h"
#include "ED_mesh.h"
#include "WM_cursors.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_base_select.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "curve_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "scene_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// Works on the edit list of a curve or surface object, with the points' select bits as the
// hand-over between steps. Extruding, duplicating and adding a point read which points are
// selected, copy them, deselect the old ones and leave the copies selected. That lets steps be
// chained: the spin repeats extrude, turn and scale, and the tube, sphere and donut are built by
// running those same tools on a spline that is linked into the list for a while. Separating moves
// whole splines instead of copying them.
constexpr int USER_ADD_VIEWALIGNED = 0x80000;
constexpr float SQRT2 = 1.41421356237309504880f;

// Read by the NURBS circle branch of curve_primitive_build. It outlives a call, so a circle built
// while it is still set gets the donut section instead of the plain ring.
int donut_variant = 0;

// Eight points round a square of half-width 1: even entries are the middles of the sides, odd
// entries the corners, which get a lower weight so that the curve is drawn less towards them. The
// first five run from (0, -1) by way of -X to (0, 1), the half profile the sphere spins.
const float unit_circle[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1},
                                 {0, 1},  {1, 1},   {1, 0},  {1, -1}};

// The matrix is applied to x, y and z before vec[3] is written, and vec[3] is reset to 1, so a
// caller that wants another weight there must set it after this call. The point comes out
// selected.
void bp_init(BPoint &bp, float x, float y, float z, const float mat[4][4])
{
  bp.vec[0] = x;
  bp.vec[1] = y;
  bp.vec[2] = z;
  QVI_m4_transform_point(mat, bp.vec);
  bp.vec[3] = 1.0f;
  bp.weight = 1.0f;
  bp.radius = 1.0f;
  bp.f1 = 1;
}

// Returns null without memory. Otherwise the record is zeroed, so it starts with no points, knots
// or list links, and the caller fills in sizes and orders.
Nurb *nurb_alloc(int kind)
{
  Nurb *nu = MEM_calloc_struct<Nurb>("addNurbprim");
  if (nu) {
    nu->type = short(kind);
    nu->resolu = 4;
    nu->resolv = 4;
  }
  return nu;
}

void name_new(Object *obedit, const char *name)
{
  QKE_id_rename(&obedit->id, name);
  if (obedit->data) {
    QKE_id_rename(static_cast<ID *>(obedit->data), name);
  }
}

/* A copy of nu's record without arrays of its own. */
Nurb *nurb_record_copy(const Nurb *nu, const char *tag)
{
  Nurb *copy = static_cast<Nurb *>(MEM_alloc_block(sizeof(Nurb), tag));
  if (!copy) {
    return nullptr;
  }
  // The raw copy also brings over nu's list links and array pointers. They are cleared so that the
  // copy owns nothing yet and freeing it or giving it knots can't touch nu's arrays.
  std::memcpy(copy, nu, sizeof(Nurb));
  copy->next = copy->prev = nullptr;
  copy->bp = nullptr;
  copy->bezt = nullptr;
  copy->knotsu = copy->knotsv = nullptr;
  return copy;
}

} // namespace

/* ---- Shared helpers of the tool files ---- */

Object *curve_edit_object(bContext *C)
{
  Object *obedit = CTX_get_edit_object(C);
  // An edit object without an edit list counts as none, so code that gets an object from here can
  // rely on the list being there.
  return ED_curve_edit_list(obedit) ? obedit : nullptr;
}

void curve_edit_changed(bContext *C, Object *obedit)
{
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, obedit->data);
  DAG_tag_id_and_flush(static_cast<ID *>(obedit->data), 2);
}

BPoint *curve_bp_alloc(int count, const char *tag)
{
  // A count of zero or less still asks for one element, so the size passed on is at least 1. The
  // zeroed block means new points start deselected.
  return MEM_calloc_array<BPoint>(size_t(count > 0 ? count : 1), tag);
}

BezTriple *curve_bezt_alloc(int count, const char *tag)
{
  return MEM_calloc_array<BezTriple>(size_t(count > 0 ? count : 1), tag);
}

void curve_spline_remove(ListBase *list, Nurb *nu)
{
  // Unlinking has to come first, because it needs the list links stored inside nu.
  QVI_list_unlink(list, nu);
  QKE_nurb_free(nu);
}

void curve_primitive_donut_variant(int on)
{
  donut_variant = on;
}

bool curve_poll_surfcurve(bContext *C)
{
  return ED_poll_editsurfcurve(C) != 0;
}

bool curve_poll_curve(bContext *C)
{
  return ED_poll_editcurve(C) != 0;
}

bool curve_poll_surface(bContext *C)
{
  return ED_poll_editsurface(C) != 0;
}

// Writes on_exec even when exec is null. The definitions at the end of the file pass null and
// assign on_exec and on_invoke afterwards; in the reverse order the assignment would be lost.
void curve_operator_define(wmOperatorType *ot, const char *name, const char *idname,
                           bool (*poll)(bContext *), int (*exec)(bContext *, wmOperator *))
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->on_poll = poll;
  ot->on_exec = exec;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

/* ---- Point moves used by the spin and the tube ---- */

void curve_points_rotate(ListBase *editnurb, const float centre[3], const float mat[3][3])
{
  // mat need not be a rotation: the spin also passes its scale matrices through here, and each
  // selected point's offset from centre is transformed either way. Just xyz changes, the weight in
  // vec[3] stays.
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    if (nu->type != CU_NURBS || !nu->bp) {
      continue;
    }
    for (int i = 0; i < curve_bp_total(nu); i++) {
      BPoint &bp = nu->bp[i];
      if (curve_bp_selected(bp)) {
        float d[3];
        QVI_v3_sub(d, bp.vec, centre);
        QVI_m3_transform_v3(mat, d);
        QVI_v3_add(bp.vec, centre, d);
      }
    }
  }
}

// Each selected part moves by itself, so a Bezier handle can move without its centre. The tube
// uses this to place its two rings.
void curve_points_translate(ListBase *editnurb, const float offset[3])
{
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER) {
      for (int i = 0; nu->bezt && i < nu->pntsu; i++) {
        BezTriple &b = nu->bezt[i];
        if (b.f1 & BEZT_SELECT) {
          QVI_v3_add(b.vec[0], b.vec[0], offset);
        }
        if (b.f2 & BEZT_SELECT) {
          QVI_v3_add(b.vec[1], b.vec[1], offset);
        }
        if (b.f3 & BEZT_SELECT) {
          QVI_v3_add(b.vec[2], b.vec[2], offset);
        }
      }
    }
    else {
      for (int i = 0; nu->bp && i < curve_bp_total(nu); i++) {
        if (curve_bp_selected(nu->bp[i])) {
          QVI_v3_add(nu->bp[i].vec, nu->bp[i].vec, offset);
        }
      }
    }
    // Runs for each spline, selected or not, since an offset with a Z part would otherwise lift a
    // 2D spline out of its plane.
    QKE_nurb_flatten_if_2d(nu);
  }
}

// Mode 1 multiplies the weight in vec[3], any other mode overwrites it. Multiplying lets the spin
// take back one step's factor in the next: 0.25 * SQRT2 is about 0.354, 4 / SQRT2 about 2.828, and
// their product is 1.
void curve_weights_set(ListBase *editnurb, int mode, float value)
{
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    if (nu->type != CU_NURBS || !nu->bp) {
      continue;
    }
    for (int i = 0; i < curve_bp_total(nu); i++) {
      BPoint &bp = nu->bp[i];
      if (curve_bp_selected(bp)) {
        bp.vec[3] = mode == 1 ? bp.vec[3] * value : value;
      }
    }
  }
}

/* ---- Primitives ---- */

Nurb *curve_primitive_build(ListBase *editnurb, Object *obedit, const float mat[4][4], int type,
                            int newob, float grid, int world_align)
{
  const float g = grid;
  Curve *cu = static_cast<Curve *>(obedit->data);
  // type packs two values: the low three bits give the spline kind and bits 8 to 11 the shape.
  // 0x204 therefore splits into kind 4 and shape 0x200.
  const int kind = type & 7;
  const int shape = type & 0xF00;
  // The old points are deselected first, because the tube, sphere and donut branches link the new
  // spline into this list and run tools that act on whatever is selected in it.
  curve_select_flags_set(editnurb, 0);
  Nurb *nu = nullptr;
  // The tube and the donut get their spline from a nested call, so one allocated here would be
  // lost when nu is overwritten.
  if (shape != 0x400 && shape != 0x600) {
    nu = nurb_alloc(kind);
    if (!nu) {
      return nullptr;
    }
  }
  switch (shape) {
    case 0x100: {
      nu->resolu = 12;
      if (newob) {
        name_new(obedit, "Curve");
      }
      if (kind == CU_BEZIER) {
        if (!(cu->flag & CU_3D)) {
          nu->flag |= CU_2D;
        }
        nu->pntsu = 2;
        nu->bezt = MEM_calloc_array<BezTriple>(2, "addNurbprim1");
        if (!nu->bezt) {
          break;
        }
        // Each triple is left handle, centre, right handle. With g = 1 the first point sits at
        // (-1, 0) with handles at (-1.5, -0.5) and (-0.5, 0.5), in one line as the aligned handle
        // type wants.
        const float pts[2][3][3] = {
            {{-1.5f * g, -0.5f * g, 0}, {-g, 0, 0}, {-0.5f * g, 0.5f * g, 0}},
            {{0, 0, 0}, {g, 0, 0}, {2 * g, 0, 0}}};
        for (int i = 0; i < 2; i++) {
          BezTriple &b = nu->bezt[i];
          b.h1 = b.h2 = HD_ALIGN;
          curve_bezt_select_set(b, true);
          b.radius = 1.0f;
          b.weight = i == 0 ? 0.0f : 1.0f;
          for (int k = 0; k < 3; k++) {
            QVI_v3_copy(b.vec[k], pts[i][k]);
            QVI_m4_transform_point(mat, b.vec[k]);
          }
        }
        QKE_nurb_recalc_handles(nu);
      }
      else {
        nu->pntsu = 4;
        nu->pntsv = 1;
        nu->orderu = 4;
        nu->bp = curve_bp_alloc(4, "addNurbprim3");
        if (!nu->bp) {
          break;
        }
        const float xs[4][2] = {{-1.5f, 0}, {-1, 1}, {1, 1}, {1.5f, 0}};
        for (int i = 0; i < 4; i++) {
          bp_init(nu->bp[i], xs[i][0] * g, xs[i][1] * g, 0, mat);
        }
        if (kind == CU_NURBS) {
          makeknots(nu, 1);
        }
      }
      break;
    }
    case 0x200: {
      nu->resolu = 12;
      if (newob) {
        name_new(obedit, "CurveCircle");
      }
      if (kind == CU_BEZIER) {
        if (!(cu->flag & CU_3D)) {
          nu->flag |= CU_2D;
        }
        nu->pntsu = 4;
        nu->flagu = CU_NURB_CYCLIC;
        nu->bezt = MEM_calloc_array<BezTriple>(4, "addNurbprim1");
        if (!nu->bezt) {
          break;
        }
        // Just the centres are placed. The automatic handles are worked out from the neighbouring
        // points by QKE_nurb_recalc_handles, which is why it runs after the loop, when all four
        // centres are known.
        const float centres[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
        for (int i = 0; i < 4; i++) {
          BezTriple &b = nu->bezt[i];
          b.h1 = b.h2 = HD_AUTO;
          curve_bezt_select_set(b, true);
          b.radius = 1.0f;
          b.weight = 1.0f;
          b.vec[1][0] = centres[i][0] * g;
          b.vec[1][1] = centres[i][1] * g;
          QVI_m4_transform_point(mat, b.vec[1]);
        }
        QKE_nurb_recalc_handles(nu);
      }
      else if (kind == CU_NURBS) {
        nu->pntsu = 8;
        nu->pntsv = 1;
        nu->orderu = 4;
        nu->flagu = CU_NURB_CYCLIC;
        nu->bp = curve_bp_alloc(8, "addNurbprim6");
        if (!nu->bp) {
          break;
        }
        for (int i = 0; i < 8; i++) {
          const float cx = unit_circle[i][0], cy = unit_circle[i][1];
          // With g = 1 the section is centred at x = -0.75 and spans x from -1 to -0.5 in the XZ
          // plane, so a full turn about Z leaves a hole of radius 0.5.
          if (donut_variant) {
            bp_init(nu->bp[i], 0.25f * cx * g - 0.75f * g, 0, 0.25f * cy * g, mat);
          }
          else {
            bp_init(nu->bp[i], cx * g, cy * g, 0, mat);
          }
          // Odd entries are the corners of the square and get about 0.354 against 1 for the side
          // middles. This must follow bp_init, which resets the weight to 1.
          nu->bp[i].vec[3] = (i & 1) ? 0.25f * SQRT2 : 1.0f;
        }
        makeknots(nu, 1);
      }
      break;
    }
    case 0x300: {
      if (newob) {
        name_new(obedit, "Surf");
      }
      if (kind != CU_NURBS) {
        break;
      }
      nu->pntsu = nu->pntsv = 4;
      nu->orderu = nu->orderv = 4;
      nu->flag = CU_SMOOTH;
      nu->bp = curve_bp_alloc(16, "addNurbprim6");
      if (!nu->bp) {
        break;
      }
      for (int v = 0; v < 4; v++) {
        for (int u = 0; u < 4; u++) {
          // The four middle points are raised by g and the twelve border points stay at 0, which
          // gives a bulging patch. The row number v sets X and u sets Y: v = 0, u = 3 lands at
          // (-1.5 g, 1.5 g) before mat is applied.
          const bool inner = (u == 1 || u == 2) && (v == 1 || v == 2);
          bp_init(nu->bp[v * 4 + u], (float(v) - 1.5f) * g, (float(u) - 1.5f) * g,
                  inner ? g : 0.0f, mat);
        }
      }
      makeknots(nu, 1);
      makeknots(nu, 2);
      break;
    }
    case 0x400: {
      if (kind != CU_NURBS) {
        return nullptr;
      }
      if (newob) {
        name_new(obedit, "SurfTube");
      }
      // newob goes in as 0, or the nested circle would rename the object that was just named here.
      nu = curve_primitive_build(editnurb, obedit, mat, 0x204, 0, g, world_align);
      if (!nu) {
        return nullptr;
      }
      nu->resolv = 4;
      nu->flag = CU_SMOOTH;
      // The translate and extrude tools walk a list, so the spline is linked for their sake and
      // unlinked afterwards. The caller gets a spline that is in no list and has to link it
      // itself.
      QVI_list_push_back(editnurb, nu);
      const float down[3] = {0, 0, -g}, up[3] = {0, 0, 2 * g};
      // With g = 1 and a ring at z = 0, this moves it to -1. Extruding then leaves a selected copy
      // in the same place, and moving that copy by 2 puts the second ring at 1.
      curve_points_translate(editnurb, down);
      curve_extrude_selected(editnurb);
      curve_points_translate(editnurb, up);
      QVI_list_unlink(editnurb, nu);
      // Extruding deselected the first ring, so all points are selected again to match the other
      // shapes.
      for (int i = 0; i < curve_bp_total(nu); i++) {
        curve_bp_select_set(nu->bp[i], true);
      }
      break;
    }
    case 0x500: {
      if (newob) {
        name_new(obedit, "SurfSphere");
      }
      if (kind != CU_NURBS) {
        break;
      }
      nu->pntsu = 5;
      nu->pntsv = 1;
      nu->orderu = 3;
      nu->flag = CU_SMOOTH;
      nu->bp = curve_bp_alloc(5, "addNurbprim6");
      if (!nu->bp) {
        break;
      }
      // The first five entries of unit_circle, laid out in XZ, make a half profile from the lower
      // pole to the upper one. The two corners get a weight of about 0.707.
      for (int i = 0; i < 5; i++) {
        bp_init(nu->bp[i], unit_circle[i][0] * g, 0, unit_circle[i][1] * g, mat);
        nu->bp[i].vec[3] = (i & 1) ? 0.5f * SQRT2 : 1.0f;
      }
      nu->flagu = CU_NURB_BEZIER;
      makeknots(nu, 1);
      QVI_list_push_back(editnurb, nu);
      // mat placed the profile, so the spin has to turn about mat's translation. For a new,
      // world-aligned object the centre is the object's own origin instead.
      float centre[3] = {0, 0, 0};
      if (!(newob && world_align)) {
        QVI_v3_copy(centre, mat[3]);
      }
      // The list holds just this one selected spline, so the spin acts on it alone. Seven
      // extrusions turn the row of five points into eight rows, 40 points in all, and leave the
      // newest row selected.
      curve_spin(centre, obedit, nullptr, 2);
      makeknots(nu, 2);
      for (int i = 0; i < curve_bp_total(nu); i++) {
        curve_bp_select_set(nu->bp[i], true);
      }
      QVI_list_unlink(editnurb, nu);
      break;
    }
    case 0x600: {
      if (kind != CU_NURBS) {
        return nullptr;
      }
      if (newob) {
        name_new(obedit, "SurfDonut");
      }
      // The switch is on for the nested call alone and is cleared before the null test, so a
      // failed build can't leave it set for the next circle.
      donut_variant = 1;
      nu = curve_primitive_build(editnurb, obedit, mat, 0x204, 0, g, world_align);
      donut_variant = 0;
      if (!nu) {
        return nullptr;
      }
      nu->resolu = nu->resolv = 4;
      nu->flag = CU_SMOOTH;
      QVI_list_push_back(editnurb, nu);
      float centre[3] = {0, 0, 0};
      if (!(newob && world_align)) {
        QVI_v3_copy(centre, mat[3]);
      }
      // The closed section of eight points becomes eight rows, 64 points in all, with the ring
      // closed in V by the spin.
      curve_spin(centre, obedit, nullptr, 2);
      QVI_list_unlink(editnurb, nu);
      for (int i = 0; i < curve_bp_total(nu); i++) {
        curve_bp_select_set(nu->bp[i], true);
      }
      break;
    }
    case 0x700: {
      nu->pntsu = 5;
      nu->pntsv = 1;
      nu->orderu = 5;
      nu->flagu = CU_NURB_ENDPOINT;
      nu->resolu = 8;
      nu->bp = curve_bp_alloc(5, "addNurbprim3");
      if (!nu->bp) {
        break;
      }
      // A straight line along X from -2 g to 2 g in steps of g. The order of 5 equals the number
      // of points.
      for (int i = 0; i < 5; i++) {
        bp_init(nu->bp[i], float(i - 2) * g, 0, 0, mat);
      }
      if (kind == CU_NURBS) {
        makeknots(nu, 1);
      }
      break;
    }
    default: break;
  }
  nu->flag |= CU_SMOOTH;
  QKE_nurb_flatten_if_2d(nu);
  return nu;
}

Nurb *ED_curve_primitive_add(bContext *C, const float mat[4][4], int type, int newob)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit) {
    return nullptr;
  }
  View3D *v3d = CTX_get_view3d_space(C);
  // Without a 3D view in the context the shapes are built with a grid unit of 1.
  const float grid = v3d ? v3d->grid : 1.0f;
  // True while the view-aligned bit of the user preferences is clear. In the builder it matters
  // just for the spin centre of the sphere and the donut.
  const int world_align = (QKE_userdef.flag & USER_ADD_VIEWALIGNED) == 0;
  return curve_primitive_build(ED_curve_edit_list(obedit), obedit, mat, type, newob, grid,
                               world_align);
}

/* ---- Extrude ---- */

int curve_nurb_full_row_or_column(const Nurb *nu, int *r_row, int *r_column)
{
  /* Lines of count points spaced step apart, the i-th starting at first(i): how many are fully
   * selected (the last one's index in r_line), or -1 when one is partly selected past one point. */
  auto full_lines = [nu](int lines, int count, int step, auto first, int *r_line) {
    int full = 0;
    for (int i = 0; i < lines; i++) {
      int sel = 0;
      for (int k = 0; k < count; k++) {
        sel += curve_bp_selected(nu->bp[first(i) + k * step]);
      }
      if (sel == count) {
        full++;
        *r_line = i;
      } else if (sel > 1) {
        // One selected point in a line is let through, because a fully selected row puts exactly
        // one point in each column it crosses.
        return -1;
      }
    }
    return full;
  };
  *r_row = *r_column = -1;
  // Rows are contiguous, columns step by pntsu. With pntsu = 4 and pntsv = 3, row 1 covers points
  // 4 to 7 and column 1 covers points 1, 5 and 9.
  const int full_rows = full_lines(
      nu->pntsv, nu->pntsu, 1, [nu](int v) { return v * nu->pntsu; }, r_row);
  if (full_rows < 0) {
    return 0;
  }
  const int full_cols = full_lines(
      nu->pntsu, nu->pntsv, nu->pntsu, [](int u) { return u; }, r_column);
  if (full_cols < 0) {
    return 0;
  }
  // Just one full line in one direction is accepted. Two full rows in a grid of three or more rows
  // already failed above, since each column then holds two selected points without being full.
  if (full_rows == 1 && full_cols == 0) {
    return 1;
  }
  if (full_cols == 1 && full_rows == 0) {
    return 2;
  }
  return 0;
}

// True when at least one spline grew. In a grown spline the new line is selected and the rest
// deselected, which the spin and the tube rely on to move just the new points. Splines without a
// bp array, such as Bezier ones, are skipped.
bool curve_extrude_selected(ListBase *editnurb)
{
  bool any = false;
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    if (!nu->bp) {
      continue;
    }
    const int total = curve_bp_total(nu);
    if (nu->pntsv == 1) {
      // A one-row spline has to be selected as a whole and becomes a surface with a second row. A
      // ring of 8 points turns into 16, with 0 to 7 deselected and 8 to 15 selected.
      bool all = true;
      for (int i = 0; i < total && all; i++) {
        all = curve_bp_selected(nu->bp[i]);
      }
      if (!all) {
        continue;
      }
      BPoint *grown = curve_bp_alloc(2 * total, "extrudeNurb1");
      if (!grown) {
        continue;
      }
      std::memcpy(grown, nu->bp, sizeof(BPoint) * size_t(total));
      std::memcpy(grown + total, nu->bp, sizeof(BPoint) * size_t(total));
      for (int i = 0; i < total; i++) {
        curve_bp_select_set(grown[i], false);
      }
      MEM_free_block(nu->bp);
      nu->bp = grown;
      nu->pntsv = 2;
      // An order can't exceed the number of points in its direction, and there are two rows now.
      // The spin raises it to 4 once it has added its rows.
      nu->orderv = 2;
      makeknots(nu, 2);
      any = true;
      continue;
    }
    int row, column;
    const int which = curve_nurb_full_row_or_column(nu, &row, &column);
    if (!which) {
      continue;
    }
    const int nu_u = nu->pntsu, nu_v = nu->pntsv;
    // Just a line on the border can grow. A full line inside the surface leaves the spline as it
    // is.
    if (which == 1 && (row == 0 || row == nu_v - 1)) {
      for (int i = 0; i < total; i++) {
        curve_bp_select_set(nu->bp[i], false);
      }
      BPoint *grown = curve_bp_alloc(total + nu_u, "extrudeNurb1");
      if (!grown) {
        continue;
      }
      const BPoint *src = nu->bp + row * nu_u;
      // The copy goes in front of row 0 or behind the last row, so it lies next to its source and
      // the row order across the surface is kept.
      if (row == 0) {
        std::memcpy(grown, src, sizeof(BPoint) * size_t(nu_u));
        std::memcpy(grown + nu_u, nu->bp, sizeof(BPoint) * size_t(total));
        for (int u = 0; u < nu_u; u++) {
          curve_bp_select_set(grown[u], true);
        }
      }
      else {
        std::memcpy(grown, nu->bp, sizeof(BPoint) * size_t(total));
        std::memcpy(grown + total, src, sizeof(BPoint) * size_t(nu_u));
        for (int u = 0; u < nu_u; u++) {
          curve_bp_select_set(grown[total + u], true);
        }
      }
      MEM_free_block(nu->bp);
      nu->bp = grown;
      nu->pntsv++;
      // The row count changed but the row length didn't, so just the V knots need rebuilding; the
      // column case below rebuilds the U knots instead.
      makeknots(nu, 2);
      any = true;
    }
    else if (which == 2 && (column == 0 || column == nu_u - 1)) {
      for (int i = 0; i < total; i++) {
        curve_bp_select_set(nu->bp[i], false);
      }
      BPoint *grown = curve_bp_alloc(total + nu_v, "extrudeNurb1");
      if (!grown) {
        continue;
      }
      BPoint *out = grown;
      // A column is not contiguous, so the array is rebuilt row by row with one more point in
      // each: 3 rows of 4 points become 3 rows of 5, 15 in all. The extra point goes before the
      // row for column 0 and after it for the last column.
      for (int v = 0; v < nu_v; v++) {
        const BPoint *rowp = nu->bp + v * nu_u;
        if (column == 0) {
          *out = rowp[0];
          curve_bp_select_set(*out++, true);
        }
        std::memcpy(out, rowp, sizeof(BPoint) * size_t(nu_u));
        out += nu_u;
        if (column != 0) {
          *out = rowp[nu_u - 1];
          curve_bp_select_set(*out++, true);
        }
      }
      MEM_free_block(nu->bp);
      nu->bp = grown;
      nu->pntsu++;
      makeknots(nu, 1);
      any = true;
    }
  }
  return any;
}

/* ---- Spin ---- */

int curve_spin(const float centre[3], Object *obedit, const float *offset, int mode)
{
  ListBase *editnurb = ED_curve_edit_list(obedit);
  if (!editnurb) {
    return 0;
  }
  float bmat[3][3], imat[3][3];
  QVI_m3_from_m4(bmat, obedit->obmat);
  // An object matrix that can't be inverted, such as one with a zero scale, falls back to the
  // identity for the way back instead of stopping the spin.
  if (!QVI_m3_invert(imat, bmat)) {
    QVI_m3_identity(imat);
  }
  // half is pi / 8, the half angle that a quaternion needs for a turn of 45 degrees about Z.
  const float half = 0.39269909262657166f;
  const float quat[4] = {std::cos(half), 0.0f, 0.0f, std::sin(half)};
  float qmat[3][3], tmp[3][3], rot[3][3], scale1[3][3], scale2[3][3];
  QVI_quat_to_m3(qmat, quat);
  // The product imat * qmat * bmat takes an offset to world axes, turns it there and brings it
  // back, so the turn is about world Z even when the object is rotated. The two scale matrices are
  // built the same way and stretch world X and Y but not Z.
  QVI_m3_mul(tmp, qmat, bmat);
  QVI_m3_mul(rot, imat, tmp);
  const float up[3] = {SQRT2, SQRT2, 1.0f}, down[3] = {1 / SQRT2, 1 / SQRT2, 1.0f};
  float smat[3][3];
  QVI_m3_from_scale(smat, up);
  QVI_m3_mul(tmp, smat, bmat);
  QVI_m3_mul(scale1, imat, tmp);
  QVI_m3_from_scale(smat, down);
  QVI_m3_mul(tmp, smat, bmat);
  QVI_m3_mul(scale2, imat, tmp);
  float step[3] = {0, 0, 0};
  if (offset) {
    QVI_v3_copy(step, offset);
  }
  bool made = false;
  // Seven turns of 45 degrees, together with the starting profile, make eight rows. The last gap,
  // from 315 degrees back to the start, is closed by the cyclic flag below.
  for (int a = 0; a < 7; a++) {
    if (mode == 0 || mode == 2) {
      // Nothing to extrude on the first step gives 0, which spin_exec reports as an error. Once a
      // step has succeeded the result is 1.
      if (!curve_extrude_selected(editnurb)) {
        return made ? 1 : 0;
      }
    }
    else {
      curve_duplicate_selected(obedit);
    }
    made = true;
    curve_points_rotate(editnurb, centre, rot);
    if (mode == 0 || mode == 2) {
      // Even steps push the new row out to a corner of a square, odd steps bring it back to the
      // middle of a side. A point at (1, 0) with weight 1 goes to (1, 1) with weight 0.354, then
      // to (0, 1) with weight 1.
      if ((a & 1) == 0) {
        curve_points_rotate(editnurb, centre, scale1);
        curve_weights_set(editnurb, 1, 0.25f * SQRT2);
      }
      else {
        curve_points_rotate(editnurb, centre, scale2);
        curve_weights_set(editnurb, 1, 4.0f / SQRT2);
      }
    }
    if (offset) {
      QVI_m3_transform_v3(bmat, step);
      curve_points_translate(editnurb, step);
    }
  }
  // The newest points are still selected, so the selection shows which splines to close. The flag
  // and order are set before makeknots so that the V knots are built for the closed ring.
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    if (curve_spline_has_selection(nu)) {
      nu->orderv = 4;
      nu->flagv |= CU_NURB_CYCLIC;
      makeknots(nu, 2);
    }
  }
  return 1;
}

/* ---- Adding a point ---- */

namespace
{

/* The one selected point, or none when selected points lie in two splines. */
bool single_selected_point(ListBase *editnurb, Nurb **r_nu, BezTriple **r_bezt, BPoint **r_bp)
{
  *r_nu = nullptr;
  *r_bezt = nullptr;
  *r_bp = nullptr;
  for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
    const int total = nu->type == CU_BEZIER ? nu->pntsu : curve_bp_total(nu);
    for (int i = 0; i < total; i++) {
      const bool sel = nu->type == CU_BEZIER ? nu->bezt && curve_bezt_any_selected(nu->bezt[i])
                                             : nu->bp && curve_bp_selected(nu->bp[i]);
      if (!sel) {
        continue;
      }
      // Selected points in a second spline leave no clear place to add to, so the search stops
      // there and clears its results.
      if (*r_nu && *r_nu != nu) {
        *r_nu = nullptr;
        *r_bezt = nullptr;
        *r_bp = nullptr;
        return false;
      }
      const bool had = *r_bezt || *r_bp;
      *r_nu = nu;
      if (had) {
        *r_bezt = nullptr;
        *r_bp = nullptr;
      }
      else if (nu->type == CU_BEZIER) {
        *r_bezt = &nu->bezt[i];
      }
      else {
        *r_bp = &nu->bp[i];
      }
    }
  }
  return *r_bezt || *r_bp;
}

} // namespace

// Returns 0 when the search gives no point to work from. Otherwise it returns 1, also when that
// point lies inside the spline or on a surface of several rows, where nothing is added. In mode
// 101 the new point stays on top of its source, ready to be moved by a transform.
int curve_vertex_add(Object *obedit, int mode, const float location[3])
{
  ListBase *editnurb = ED_curve_edit_list(obedit);
  if (!editnurb) {
    return 0;
  }
  float bmat[3][3], imat[3][3];
  QVI_m3_from_m4(bmat, obedit->obmat);
  if (!QVI_m3_invert(imat, bmat)) {
    QVI_m3_identity(imat);
  }
  Nurb *nu;
  BezTriple *bezt;
  BPoint *bp;
  if (!single_selected_point(editnurb, &nu, &bezt, &bp)) {
    return 0;
  }
  float local[3] = {0, 0, 0};
  if (location) {
    // From world to object space: the object's origin is taken off first, then the inverse of the
    // 3x3 part is applied. Without a location local stays zero, which is why mode 0 needs one and
    // mode 101 can pass null.
    QVI_v3_sub(local, location, obedit->obmat[3]);
    QVI_m3_transform_v3(imat, local);
  }
  if (bezt) {
    const int index = int(bezt - nu->bezt);
    // In a spline of one point both are true and first wins, so the new point goes in front.
    const bool first = index == 0, last = index == nu->pntsu - 1;
    if (first || last) {
      BezTriple *grown = curve_bezt_alloc(nu->pntsu + 1, "addvert_Nurb");
      if (grown) {
        const int at = first ? 0 : nu->pntsu;
        // Growing at the start shifts the old points up by one: the old first point lands at 1 and
        // slot 0 is free. Growing at the end keeps the old indices and frees the slot at pntsu.
        std::memcpy(grown + (first ? 1 : 0), nu->bezt, sizeof(BezTriple) * size_t(nu->pntsu));
        BezTriple &former = grown[first ? 1 : nu->pntsu - 1];
        // The source is deselected before it is copied and just the copy is selected again, so the
        // next call goes on from the new end.
        curve_bezt_select_set(former, false);
        grown[at] = former;
        BezTriple &made = grown[at];
        curve_bezt_select_set(made, true);
        made.h2 = made.h1;
        MEM_free_block(nu->bezt);
        nu->bezt = grown;
        nu->pntsu++;
        if (mode == 0) {
          float delta[3];
          // The handles move by the same delta as the centre, which keeps their shape. With the
          // centre at (2, 0), the left handle at (1, 0) and a target of (5, 1), delta is (3, 1)
          // and the handle goes to (4, 1).
          QVI_v3_sub(delta, local, made.vec[1]);
          QVI_v3_copy(made.vec[1], local);
          QVI_v3_add(made.vec[0], made.vec[0], delta);
          QVI_v3_add(made.vec[2], made.vec[2], delta);
          QKE_nurb_recalc_handles(nu);
        }
      }
    }
  }
  else if (nu->pntsv == 1) {
    // The same steps as for the Bezier case, on a one-row spline.
    const int index = int(bp - nu->bp);
    const bool first = index == 0, last = index == nu->pntsu - 1;
    if (first || last) {
      BPoint *grown = curve_bp_alloc(nu->pntsu + 1, first ? "addvert_Nurb3" : "addvert_Nurb4");
      if (grown) {
        const int at = first ? 0 : nu->pntsu;
        std::memcpy(grown + (first ? 1 : 0), nu->bp, sizeof(BPoint) * size_t(nu->pntsu));
        BPoint &former = grown[first ? 1 : nu->pntsu - 1];
        curve_bp_select_set(former, false);
        grown[at] = former;
        curve_bp_select_set(grown[at], true);
        MEM_free_block(nu->bp);
        nu->bp = grown;
        nu->pntsu++;
        // The knots depend on the number of points, so they are rebuilt after pntsu has gone up.
        makeknots(nu, 1);
        if (mode == 0) {
          // A placed point gets weight 1 instead of the one copied from its neighbour. An in-place
          // copy keeps the neighbour's weight.
          QVI_v3_copy(nu->bp[at].vec, local);
          nu->bp[at].vec[3] = 1.0f;
        }
      }
    }
  }
  QKE_nurb_flatten_if_2d(nu);
  return 1;
}

/* ---- Duplicate ---- */

namespace
{

// These overloads give duplicate_runs one spelling for both point types; the type of its src
// argument picks the right set.
bool any_selected(const BezTriple &b)
{
  return curve_bezt_any_selected(b);
}
bool any_selected(const BPoint &bp)
{
  return curve_bp_selected(bp);
}
void select_set(BezTriple &b, bool select)
{
  curve_bezt_select_set(b, select);
}
void select_set(BPoint &bp, bool select)
{
  curve_bp_select_set(bp, select);
}
void points_set(Nurb *nu, BezTriple *points)
{
  nu->bezt = points;
}
void points_set(Nurb *nu, BPoint *points)
{
  nu->bp = points;
}

/* Every run of selected points of a one-row spline becomes a new selected spline, the last one
 * active; the run is deselected in nu. False without memory. */
template <typename P>
bool duplicate_runs(Curve *cu, ListBase *editnurb, Nurb *nu, P *src, const char *rec_tag,
                    const char *pts_tag)
{
  // Runs don't wrap round the end of a cyclic spline. With 5 points and 0 and 4 selected, this
  // makes two new splines of one point each.
  for (int a = 0; a < nu->pntsu;) {
    if (!any_selected(src[a])) {
      a++;
      continue;
    }
    int run = 0;
    while (a + run < nu->pntsu && any_selected(src[a + run])) {
      run++;
    }
    Nurb *made = nurb_record_copy(nu, rec_tag);
    // The points are allocated before anything in nu changes, so running out of memory here leaves
    // the current run selected and in place.
    P *points = made ? MEM_calloc_array<P>(size_t(run), pts_tag) : nullptr;
    if (!points) {
      MEM_free_block(made);
      return false;
    }
    std::memcpy(points, src + a, sizeof(P) * size_t(run));
    for (int k = 0; k < run; k++) {
      select_set(src[a + k], false);
      select_set(points[k], true);
    }
    points_set(made, points);
    made->pntsu = short(run);
    // A piece cut out of a ring is open. A ring that is selected as a whole keeps its cyclic flag.
    if ((nu->flagu & CU_NURB_CYCLIC) && run != nu->pntsu) {
      made->flagu &= ~CU_NURB_CYCLIC;
    }
    makeknots(made, 1);
    QVI_list_push_back(editnurb, made);
    cu->actnu = QVI_list_count(editnurb) - 1;
    a += run;
  }
  return true;
}

} // namespace

void curve_duplicate_selected(Object *obedit)
{
  ListBase *editnurb = ED_curve_edit_list(obedit);
  if (!editnurb) {
    return;
  }
  Curve *cu = static_cast<Curve *>(obedit->data);
  cu->lastsel = nullptr;
  Nurb *last = static_cast<Nurb *>(editnurb->last);
  // Walking backwards from the old tail keeps the appended copies out of the loop. They are
  // selected, so a forward walk would reach them and duplicate them without end.
  for (Nurb *nu = last; nu; nu = nu->prev) {
    if (nu->type == CU_BEZIER && nu->bezt) {
      if (!duplicate_runs(cu, editnurb, nu, nu->bezt, "adduplicateN", "adduplicateN")) {
        return;
      }
    }
    else if (nu->bp && nu->pntsv == 1) {
      if (!duplicate_runs(cu, editnurb, nu, nu->bp, "adduplicateN3", "adduplicateN4")) {
        return;
      }
    }
    else if (nu->bp && curve_spline_has_selection(nu)) {
      int columns = 0, common = 0;
      bool rectangle = true;
      // Counts the selected points of each column. Columns with a selection must all have the same
      // number, which is kept in common: 2 columns with 3 selected points each give columns = 2
      // and common = 3, so 6 points are copied.
      for (int u = 0; u < nu->pntsu; u++) {
        int count = 0;
        for (int v = 0; v < nu->pntsv; v++) {
          count += curve_bp_selected(nu->bp[v * nu->pntsu + u]);
        }
        if (count) {
          if (common && count != common) {
            rectangle = false;
          }
          common = count;
          columns++;
        }
      }
      if (!rectangle) {
        if ((QKE_globals.flags & QKE_GFLAG_DEBUG)) {
          std::printf("Can't duplicate Nurb\n");
        }
        continue;
      }
      Nurb *made = nurb_record_copy(nu, "adduplicateN5");
      BPoint *points = made ? curve_bp_alloc(columns * common, "adduplicateN6") : nullptr;
      if (!points) {
        MEM_free_block(made);
        return;
      }
      // A single column is turned into a one-row spline, so its points run along U.
      if (columns == 1) {
        made->pntsu = short(common);
        made->pntsv = 1;
      }
      else {
        made->pntsu = short(columns);
        made->pntsv = short(common);
      }
      made->bp = points;
      // The copied record still has the orders of the larger surface. They are fitted to the new
      // point counts before the validity tests and the knots, which depend on them.
      QKE_nurb_clamp_order_u(made);
      QKE_nurb_clamp_order_v(made);
      // nu is read row by row, so the selected points arrive in the row order of the new spline.
      // The originals are deselected on the way, which leaves the copy as the selection.
      BPoint *out = points;
      for (int i = 0; i < curve_bp_total(nu); i++) {
        if (curve_bp_selected(nu->bp[i])) {
          *out++ = nu->bp[i];
          curve_bp_select_set(nu->bp[i], false);
        }
      }
      if (QKE_nurb_valid_u(made)) {
        if (made->pntsu == nu->pntsu && nu->knotsu) {
          // The knots are duplicated and not shared, so each of the two splines owns and frees its
          // own array.
          made->knotsu = static_cast<float *>(MEM_duplicate_block(nu->knotsu));
        }
        else {
          makeknots(made, 1);
        }
      }
      if (QKE_nurb_valid_v(made)) {
        if (made->pntsv == nu->pntsv && nu->knotsv) {
          made->knotsv = static_cast<float *>(MEM_duplicate_block(nu->knotsv));
        }
        else {
          makeknots(made, 2);
        }
      }
      QVI_list_push_back(editnurb, made);
      cu->actnu = QVI_list_count(editnurb) - 1;
    }
  }
}

/* ---- Separate ---- */

int curve_separate(bContext *C, ReportList *reports)
{
  Scene *scene = CTX_get_scene(C);
  Base *oldbase = scene ? scene->basact : nullptr;
  // Takes the object of the scene's active base, not the context's edit object, because the base
  // itself has to be duplicated.
  Object *oldob = oldbase ? oldbase->object : nullptr;
  if (!oldob || !ED_curve_edit_list(oldob)) {
    return 0;
  }
  Curve *oldcu = static_cast<Curve *>(oldob->data);
  if (oldcu->key) {
    QKE_report_list_add(reports, RPT_ERROR, "Can't separate a curve with vertex keys.");
    return 0;
  }
  // The base duplicator is reached through a hook that may be unset. Nothing has been changed up
  // to this point, so leaving here has no side effects.
  if (!ED_mesh_object_hooks.base_duplicate) {
    return 0;
  }
  WM_windows_busy_cursor(C, true);
  Base *newbase = ED_mesh_object_hooks.base_duplicate(scene, oldbase, 0);
  if (!newbase) {
    WM_windows_busy_cursor(C, false);
    return 0;
  }
  ED_object_base_select_set(newbase, 0);
  Object *newob = newbase->object;
  Curve *newcu = QKE_curve_duplicate(oldcu);
  if (!newcu) {
    WM_windows_busy_cursor(C, false);
    return 0;
  }
  // The new curve starts without an edit list, so the list made for newob below is its own and
  // oldcu keeps the one being edited.
  newcu->editnurb = nullptr;
  newob->data = newcu;
  // newob no longer points at the old curve data, so oldcu has one user less.
  oldcu->id.us--;
  ED_curve_edit_make(newob);
  ListBase *newlist = ED_curve_edit_list(newob);
  if (newlist) {
    // The list made for newob is emptied first, so it ends up with just the splines that are moved
    // over from the old list. A spline with any selected point moves as a whole.
    QKE_nurb_list_free(newlist);
    ListBase *oldlist = oldcu->editnurb;
    for (Nurb *nu = static_cast<Nurb *>(oldlist->first); nu;) {
      // next is read before the unlink and the push, since both rewrite nu's links and the walk
      // would otherwise go on in the new list.
      Nurb *next = nu->next;
      if (curve_spline_has_selection(nu)) {
        QVI_list_unlink(oldlist, nu);
        QVI_list_push_back(newlist, nu);
      }
      nu = next;
    }
    // Both may refer to a spline that has just moved to the other object, so they are reset.
    oldcu->lastsel = nullptr;
    oldcu->actnu = -1;
    // The edit list has to be written into the new curve before it is freed, or the moved splines
    // would be lost. The old object keeps its edit list.
    ED_curve_edit_load(newob);
    ED_curve_edit_free(newob);
  }
  DAG_tag_id_and_flush(&oldob->id, 2);
  DAG_tag_id_and_flush(&newob->id, 2);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, oldcu);
  WM_windows_busy_cursor(C, false);
  return 1;
}

/* ---- Operators ---- */

namespace
{

int separate_exec(bContext *C, wmOperator *op)
{
  return curve_separate(C, op->reports) ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

// Hands the operator's own properties to the transform. That is why duplicate and extrude define a
// "mode" property which their exec functions don't read.
void transform_after(bContext *C, wmOperator *op)
{
  RNA_int_set(op->ptr, "mode", 1);
  WM_operator_call_by_name(C, "TRANSFORM_OT_transform", WM_OP_INVOKE_REGION_WIN, op->ptr);
}

int duplicate_exec(bContext *C, wmOperator *)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  curve_duplicate_selected(obedit);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
  return OPERATOR_FINISHED;
}

int duplicate_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  duplicate_exec(C, op);
  transform_after(C, op);
  return OPERATOR_FINISHED;
}

int extrude_exec(bContext *C, wmOperator *)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  Curve *cu = static_cast<Curve *>(obedit->data);
  ListBase *editnurb = cu->editnurb;
  bool single_row_point = false;
  if (obedit->type == OB_SURFACE) {
    for (Nurb *nu = static_cast<Nurb *>(editnurb->first); nu; nu = nu->next) {
      // A surface may hold a one-row spline with a single selected point. Extruding rows needs the
      // whole row selected, so such a case goes the way of a curve and grows by a point at its
      // end.
      if (nu->pntsv == 1 && curve_spline_count_selected(cu, nu) == 1) {
        single_row_point = true;
      }
    }
  }
  if (obedit->type == OB_CURVE || single_row_point) {
    if (curve_vertex_add(obedit, 101, nullptr)) {
      curve_edit_changed(C, obedit);
    }
  }
  else if (curve_extrude_selected(editnurb)) {
    curve_edit_changed(C, obedit);
  }
  return OPERATOR_FINISHED;
}

int extrude_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  extrude_exec(C, op);
  transform_after(C, op);
  return OPERATOR_FINISHED;
}

int spin_exec(bContext *C, wmOperator *op)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  /* "center" is a world point, the routine turns about a point of the object's space; the
   * rotation is about world Z, so "axis" only records the view the spin was started from and
   * is not fed in as a per-step shift, which would screw the surface along the view. */
  float centre[3], imat[4][4];
  RNA_float_get_array(op->ptr, "center", centre);
  if (QVI_m4_invert(imat, obedit->obmat)) {
    QVI_m4_transform_point(imat, centre);
  }
  if (!curve_spin(centre, obedit, nullptr, 0)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Can't spin");
    return OPERATOR_CANCELLED;
  }
  curve_edit_changed(C, obedit);
  return OPERATOR_FINISHED;
}

int spin_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  Scene *scene = CTX_get_scene(C);
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  if (scene) {
    // Each invoke takes the centre afresh from the 3D cursor. Running exec directly uses the
    // stored property, which is how the spin can be repeated about the same point.
    RNA_float_set_array(op->ptr, "center",
                        ED_view3d_cursor_location(scene, CTX_get_view3d_space(C)));
  }
  if (rv3d) {
    RNA_float_set_array(op->ptr, "axis", rv3d->viewinv[2]);
  }
  return spin_exec(C, op);
}

int vertex_add_exec(bContext *C, wmOperator *op)
{
  Object *obedit = curve_edit_object(C);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  float location[3];
  RNA_float_get_array(op->ptr, "location", location);
  if (!curve_vertex_add(obedit, 0, location)) {
    return OPERATOR_CANCELLED;
  }
  curve_edit_changed(C, obedit);
  return OPERATOR_FINISHED;
}

int vertex_add_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  // A location given beforehand wins over the mouse. Without a 3D view region there is nothing to
  // project the mouse into, so the property is used as it stands.
  if (CTX_get_view3d_region_data(C) && !RNA_property_was_set(op->ptr, "location")) {
    float location[3] = {0, 0, 0};
    ViewContext3D vc;
    ED_view3d_context_fill(C, &vc);
    short mouse[2] = {event->region_x, event->region_y};
    ED_view3d_move_point_under_mouse(&vc, location, mouse);
    RNA_float_set_array(op->ptr, "location", location);
  }
  return vertex_add_exec(C, op);
}

} // namespace

void CURVE_OT_separate(wmOperatorType *ot)
{
  curve_operator_define(ot, "Separate", "CURVE_OT_separate", curve_poll_surfcurve, nullptr);
  ot->on_exec = separate_exec;
}

void CURVE_OT_duplicate(wmOperatorType *ot)
{
  curve_operator_define(ot, "Duplicate", "CURVE_OT_duplicate", curve_poll_surfcurve, nullptr);
  ot->on_exec = duplicate_exec;
  ot->on_invoke = duplicate_invoke;
  RNA_def_int_prop(ot->props_struct, "mode", 1, 0, INT_MAX, "Mode", "", 0, INT_MAX);
}

void CURVE_OT_extrude(wmOperatorType *ot)
{
  curve_operator_define(ot, "Extrude", "CURVE_OT_extrude", curve_poll_surfcurve, nullptr);
  ot->on_exec = extrude_exec;
  ot->on_invoke = extrude_invoke;
  RNA_def_int_prop(ot->props_struct, "mode", 1, 0, INT_MAX, "Mode", "", 0, INT_MAX);
}

void CURVE_OT_spin(wmOperatorType *ot)
{
  // The spin has the surface poll because it adds rows in V, which turns a one-row spline into a
  // surface.
  curve_operator_define(ot, "Spin", "CURVE_OT_spin", curve_poll_surface, nullptr);
  ot->on_exec = spin_exec;
  ot->on_invoke = spin_invoke;
  RNA_def_float_xyz_prop(ot->props_struct, "center", 3, nullptr, -3.4028235e38f, 3.4028235e38f,
                         "Center", "Center in global view space", -3.4028235e38f,
                         3.4028235e38f);
  RNA_def_float_xyz_prop(ot->props_struct, "axis", 3, nullptr, -1.0f, 1.0f, "Axis",
                         "Axis in global view space", -1.0f, 1.0f);
}

void CURVE_OT_vertex_add(wmOperatorType *ot)
{
  // Has the curve poll. On a surface, curve_vertex_add is reached through the extrude operator
  // instead.
  curve_operator_define(ot, "Add Vertex", "CURVE_OT_vertex_add", curve_poll_curve, nullptr);
  ot->on_exec = vertex_add_exec;
  ot->on_invoke = vertex_add_invoke;
  RNA_def_float_xyz_prop(ot->props_struct, "location", 3, nullptr, -3.4028235e38f,
                         3.4028235e38f, "Location", "Location to add new vertex at.", -10000.0f,
                         10000.0f);
}
