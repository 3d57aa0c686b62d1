/* Selecting many UVs at once: all, inverse, pinned, and the border and circle gestures. */
#include "uvedit_select_intern.h"

#include "ED_image.h"
#include "EM_editmesh.h"
#include "QKE_context.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_view2d.h"
#include "WM_gesture_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "meshdata_types.h"
#include "notifier_codes.h"
#include "scene_types.h"
#include "screen_types.h"

#include <algorithm>
#include <climits>

namespace {

// These numbers are compared with the "action" property, so they must agree with the items that
// WM_op_props_define_select_action registers.
enum { SELECT_TOGGLE = 0, SELECT_SELECT = 1, SELECT_DESELECT = 2, SELECT_INVERT = 3 };

// With sync selection the mesh's own selection changes through the EM_ calls; otherwise only the
// corner flags of the shown faces do, and the mesh selection is left alone.
int select_all_exec(bContext *C, wmOperator *op)
{
  UvSelectScope s;
  if (!uvedit_select_scope(C, &s)) {
    return OPERATOR_CANCELLED;
  }
  int action = RNA_enum_get(op->ptr, "action");
  if (s.sync) {
    switch (action) {
      case SELECT_TOGGLE: EM_select_toggle_all(s.em); break;
      case SELECT_SELECT: EM_select_all(s.em); break;
      case SELECT_DESELECT: EM_deselect_all(s.em); break;
      case SELECT_INVERT: EM_select_swap(s.em); break;
    }
  } else {
    // Toggle is settled once for all shown faces before a flag is written: a single selected
    // corner turns it into deselect, none into select. Deciding face by face would flip each one
    // separately. The switch below therefore has no toggle case.
    if (action == SELECT_TOGGLE) {
      bool any = false;
      uvedit_foreach_shown_face(s.scene, s.image, s.em, [&](EditMeshFace *, MTFace *tf) {
        any = any || (tf->flag & UV_FACE_SEL_ALL);
      });
      action = any ? SELECT_DESELECT : SELECT_SELECT;
    }
    // Only the bits of the face's mask change, so other bits kept in tf->flag survive. With mask 7
    // and flag 5, select gives 7, deselect 0 and invert 2.
    uvedit_foreach_shown_face(s.scene, s.image, s.em, [&](EditMeshFace *efa, MTFace *tf) {
      const int mask = uvedit_face_select_mask(efa);
      switch (action) {
        case SELECT_SELECT: tf->flag = char(tf->flag | mask); break;
        case SELECT_DESELECT: tf->flag = char(tf->flag & ~mask); break;
        case SELECT_INVERT: tf->flag = char(tf->flag ^ mask); break;
      }
    });
  }
  uvedit_select_done(C, s, false);
  return OPERATOR_FINISHED;
}

// Does what "Select or Deselect All" does for its invert action, without reading any property.
int select_inverse_exec(bContext *C, wmOperator *)
{
  UvSelectScope s;
  if (!uvedit_select_scope(C, &s)) {
    return OPERATOR_CANCELLED;
  }
  if (s.sync) {
    EM_select_swap(s.em);
  } else {
    uvedit_foreach_shown_face(s.scene, s.image, s.em, [&](EditMeshFace *efa, MTFace *tf) {
      tf->flag = char(tf->flag ^ uvedit_face_select_mask(efa));
    });
  }
  // Sends the geometry notifier for the mesh data directly, where the other operators here end in
  // uvedit_select_done.
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, s.obedit->data);
  return OPERATOR_FINISHED;
}

// Adds to the selection: pinned corners are marked and nothing is deselected first.
int select_pinned_exec(bContext *C, wmOperator *)
{
  UvSelectScope s;
  if (!uvedit_select_scope(C, &s)) {
    return OPERATOR_CANCELLED;
  }
  uvedit_foreach_shown_face(s.scene, s.image, s.em, [&](EditMeshFace *efa, MTFace *tf) {
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      // Pins are one bit per corner in tf->unwrap, apart from the selection bits in tf->flag.
      if (tf->unwrap & UV_CORNER_PIN(i)) {
        uvedit_corner_mark(s.scene, efa, tf, i);
      }
    }
  });
  uvedit_select_done(C, s, false);
  return OPERATOR_FINISHED;
}

// A closed rectangle in UV space: a point on an edge counts as inside, so a box of no area still
// holds a UV lying exactly on it. contains() relies on min not exceeding max, which the caller has
// to ensure after converting the corners.
struct UvRect {
  float xmin, ymin, xmax, ymax;

  bool contains(const float co[2]) const
  {
    return co[0] >= xmin && co[0] <= xmax && co[1] >= ymin && co[1] <= ymax;
  }
};

// Works in one of two ways: in face mode whole faces are picked by their centre, otherwise, or
// when only pinned UVs are asked for, each corner is tested by itself.
int select_border_exec(bContext *C, wmOperator *op)
{
  UvSelectScope s;
  if (!uvedit_select_scope(C, &s) || !s.region) {
    return OPERATOR_CANCELLED;
  }
  UvRect rect;
  // The box arrives in region pixels and is converted once to UV space, so that the loops can
  // compare stored UVs directly.
  UI_view2d_from_region_coords(&s.region->v2d, RNA_int_get(op->ptr, "xmin"),
                               RNA_int_get(op->ptr, "ymin"), &rect.xmin, &rect.ymin);
  UI_view2d_from_region_coords(&s.region->v2d, RNA_int_get(op->ptr, "xmax"),
                               RNA_int_get(op->ptr, "ymax"), &rect.xmax, &rect.ymax);
  /* A script may give the corners in either order. */
  if (rect.xmin > rect.xmax) {
    std::swap(rect.xmin, rect.xmax);
  }
  if (rect.ymin > rect.ymax) {
    std::swap(rect.ymin, rect.ymax);
  }
  const bool select = RNA_int_get(op->ptr, "gesture_mode") == GESTURE_MODAL_SELECT;
  const bool pinned = RNA_boolean_get(op->ptr, "pinned") != 0;
  // With sync the mesh's select mode decides, without it the UV editor's own.
  const int mode = s.sync ? s.ts->selectmode : s.ts->uv_selectmode;

  if (mode == UV_SELECT_FACE && !pinned) {
    bool any = false;
    for (EditMeshFace *efa = static_cast<EditMeshFace *>(s.em->faces.first); efa;
         efa = efa->next) {
      // The tag is cleared on every face, also on those skipped below, because
      // uvedit_faces_select_sticky acts on whatever tag is set and an old one would pull in a face
      // outside the box. This is why the loop walks the whole list and not just the shown faces.
      efa->mark1 = 0;
      MTFace *tf = ED_uvedit_face_uv(s.em, efa);
      if (!tf || !uvedit_face_shown(s.scene, s.image, efa, tf)) {
        continue;
      }
      float centre[2];
      // The centre alone decides: a face that reaches into the box with its centre outside is not
      // touched.
      uvedit_face_uv_centre(tf, centre, efa->v4 != nullptr);
      if (rect.contains(centre)) {
        efa->mark1 = 1;
        any = true;
      }
    }
    // A box that hits no face ends as cancelled, before any selection change or notifier. The
    // corner branch finishes even when it hits nothing.
    if (!any) {
      return OPERATOR_CANCELLED;
    }
    uvedit_faces_select_sticky(s, select);
  } else {
    // The pin filter holds only without sync; with sync every corner inside the box is set, pinned
    // or not.
    const bool pins_only = pinned && !s.sync;
    uvedit_foreach_shown_face(s.scene, s.image, s.em, [&](EditMeshFace *efa, MTFace *tf) {
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        if (rect.contains(tf->uv[i]) && (!pins_only || (tf->unwrap & UV_CORNER_PIN(i)))) {
          uvedit_corner_set(s.scene, efa, tf, i, select);
        }
      }
    });
  }
  // With sync, setting corners changes mesh vertices, so the rest of the mesh selection has to be
  // brought in line, in the direction of the gesture.
  if (s.sync && s.ts->selectmode != SCE_SELECT_FACE) {
    uvedit_select_flush(s, select ? 1 : -1);
  }
  uvedit_select_done(C, s, false);
  return OPERATOR_FINISHED;
}

int circle_select_exec(bContext *C, wmOperator *op)
{
  UvSelectScope s;
  if (!uvedit_select_scope(C, &s) || !s.region) {
    return OPERATOR_CANCELLED;
  }
  const int radius = RNA_int_get(op->ptr, "radius");
  const bool select = RNA_int_get(op->ptr, "gesture_mode") == GESTURE_MODAL_SELECT;
  /* A circle of no size holds nothing (and must not divide by zero). */
  if (radius > 0) {
    int width, height;
    float zoomx, zoomy, centre[2];
    ED_space_image_size(s.sima, &width, &height);
    ED_space_image_zoom(s.sima, s.region, &zoomx, &zoomy);
    // Scales a UV difference to screen pixels and then to radii, so the test below is against a
    // unit circle. At 512 pixels width, zoom 2 and radius 64, sx is 16: a UV 0.05 away gives 0.8
    // and is inside, one 0.0625 away gives 1.0 and is not. Separate factors for x and y keep the
    // circle round on screen when the image is not square.
    const float sx = float(width) * zoomx / float(radius);
    const float sy = float(height) * zoomy / float(radius);
    UI_view2d_from_region_coords(&s.region->v2d, RNA_int_get(op->ptr, "x"),
                                 RNA_int_get(op->ptr, "y"), &centre[0], &centre[1]);
    /* Faces that are not shown are reached too. */
    for (EditMeshFace *efa = static_cast<EditMeshFace *>(s.em->faces.first); efa;
         efa = efa->next) {
      MTFace *tf = ED_uvedit_face_uv(s.em, efa);
      // The tf test in the loop condition skips faces without UVs.
      for (int i = 0; tf && i < em_face_corner_count(efa); i++) {
        const float du = (tf->uv[i][0] - centre[0]) * sx;
        const float dv = (tf->uv[i][1] - centre[1]) * sy;
        if (du * du + dv * dv < 1.0f) {
          uvedit_corner_set(s.scene, efa, tf, i, select);
        }
      }
    }
  }
  uvedit_select_flush(s, select ? 1 : -1);
  uvedit_select_done(C, s, false);
  return OPERATOR_FINISHED;
}

}  // namespace

void UV_OT_select_all(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Select or Deselect All", "UV_OT_select_all",
                       "Change selection of all UV vertices");
  ot->on_exec = select_all_exec;
  WM_op_props_define_select_action(ot);
}

void UV_OT_select_inverse(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Select Inverse", "UV_OT_select_inverse",
                       "Select inverse of (un)selected UV vertices");
  ot->on_exec = select_inverse_exec;
}

void UV_OT_select_pinned(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Selected Pinned", "UV_OT_select_pinned",
                       "Select all pinned UV vertices");
  ot->on_exec = select_pinned_exec;
}

void UV_OT_select_border(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Border Select", "UV_OT_select_border",
                       "Select UV vertices using border selection");
  // The gesture callbacks run first and the exec then works from properties alone, so a script can
  // call it with the same box.
  ot->on_invoke = WM_gesture_box_invoke;
  ot->on_modal = WM_gesture_box_modal;
  ot->on_exec = select_border_exec;
  RNA_def_boolean_prop(ot->props_struct, "pinned", 0, "Pinned", "Border select pinned UVs only.");
  WM_op_props_define_border_gesture(ot, false);
}

void UV_OT_circle_select(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Circle Select", "UV_OT_circle_select",
                       "Select UV vertices using circle selection");
  ot->on_invoke = WM_gesture_circle_start;
  ot->on_modal = WM_gesture_circle_step;
  ot->on_exec = circle_select_exec;
  // circle_select_exec reads these four by name. The radius defaults to 0, so a call that gives
  // none selects no UV.
  RNA_def_int_prop(ot->props_struct, "x", 0, INT_MIN, INT_MAX, "X", "", INT_MIN, INT_MAX);
  RNA_def_int_prop(ot->props_struct, "y", 0, INT_MIN, INT_MAX, "Y", "", INT_MIN, INT_MAX);
  RNA_def_int_prop(ot->props_struct, "radius", 0, INT_MIN, INT_MAX, "Radius", "", INT_MIN,
                   INT_MAX);
  RNA_def_int_prop(ot->props_struct, "gesture_mode", 0, INT_MIN, INT_MAX, "Gesture Mode", "",
                   INT_MIN, INT_MAX);
}
