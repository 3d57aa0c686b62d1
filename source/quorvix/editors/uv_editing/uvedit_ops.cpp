/* The UV editing tools as operators: align, weld, stitch, pin and the two snaps. The image
 * editor of the context, when there is one, gives the image of the same-image filter, the 2D
 * cursor and the pixel grid. */
#include "ED_uvedit.h"
#include "uvedit_intern.h"

#include "ED_image.h"
#include "EM_editmesh.h"
#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "QVI_editmesh_types.h"
#include "image_types.h"
#include "meshdata_types.h"
#include "space_editors_types.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

bool uvedit_ops_poll(bContext *C)
{
  return ED_poll_uvedit(C) != 0;
}

bool uvedit_ops_poll_image_editor(bContext *C)
{
  return ED_poll_uvedit(C) && ED_poll_image_editor_active(C);
}

// Fills only the common fields. The caller sets on_exec and its properties, and any different poll
// must be assigned after this call, since the call overwrites on_poll.
void uvedit_operator_base(wmOperatorType *ot, const char *name, const char *idname, const char *tip)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  ot->on_poll = uvedit_ops_poll;
}

namespace
{

constexpr unsigned UV_NOTE_DATA = NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA;
constexpr unsigned UV_NOTE_IMAGE_SPACE = NOTIFY_SPACE | NDATA_SPACE_IMAGE;

// Lets the tools that can work without an image editor pass a null image instead of reading
// through a null space.
Image *space_image_of(SpaceImage *sima)
{
  return sima ? sima->image : nullptr;
}

/* The integer part of c * size + 0.5, over size: the nearest pixel corner. Computed in double
 * so that coordinates near the float limit stay finite. */
float pixel_round(float c, int size)
{
  const double s = double(std::max(size, 1));
  return float(std::trunc(double(c) * s + 0.5) / s);
}

bool finite2(const float v[2])
{
  return std::isfinite(v[0]) && std::isfinite(v[1]);
}

/* ---- Align, weld ---- */

int weld_align_run(bContext *C, int tool)
{
  Scene *scene = CTX_get_scene(C);
  Object *obedit = CTX_get_edit_object(C);
  uvedit_weld_align(scene, space_image_of(CTX_get_image_space(C)), obedit, tool);
  WM_notifier_add(C, UV_NOTE_DATA, obedit->data);
  return OPERATOR_FINISHED;
}

int align_exec(bContext *C, wmOperator *op)
{
  return weld_align_run(C, RNA_enum_get(op->ptr, "axis"));
}

int weld_exec(bContext *C, wmOperator *)
{
  return weld_align_run(C, 'w');
}

/* ---- Stitch ---- */

int stitch_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *obedit = CTX_get_edit_object(C);
  const float limit = RNA_float_get(op->ptr, "limit");
  // When the stitch reports failure the operator is cancelled and no notifier goes out. The limit
  // is passed along even when use_limit is off.
  if (!uvedit_stitch(scene, space_image_of(CTX_get_image_space(C)), obedit,
                     RNA_boolean_get(op->ptr, "use_limit"), limit)) {
    return OPERATOR_CANCELLED;
  }
  WM_notifier_add(C, UV_NOTE_DATA, obedit->data);
  return OPERATOR_FINISHED;
}

/* ---- Pin ---- */

int pin_exec(bContext *C, wmOperator *op)
{
  Object *obedit = CTX_get_edit_object(C);
  uvedit_pin_selection(CTX_get_scene(C), space_image_of(CTX_get_image_space(C)), obedit,
                       RNA_boolean_get(op->ptr, "clear"));
  WM_notifier_add(C, UV_NOTE_DATA, obedit->data);
  return OPERATOR_FINISHED;
}

/* ---- Snap cursor ---- */

enum { SNAP_CURSOR_PIXELS = 0, SNAP_CURSOR_SELECTION = 1 };

// Changes only the cursor stored in the image space, so the notifier names that space and not the
// mesh.
int snap_cursor_exec(bContext *C, wmOperator *op)
{
  SpaceImage *sima = CTX_get_image_space(C);
  if (!sima) {
    return OPERATOR_CANCELLED;
  }
  switch (RNA_enum_get(op->ptr, "target")) {
  case SNAP_CURSOR_PIXELS: {
    // Rounding cannot turn an infinite or NaN coordinate into a usable one, so the operator stops
    // before writing. The selection target needs no such check, because it does not start from the
    // old cursor position.
    if (!finite2(sima->cursor)) {
      QKE_report_list_add(op->reports, RPT_ERROR, "The 2D cursor is not at a finite location");
      return OPERATOR_CANCELLED;
    }
    int width, height;
    ED_space_image_size(sima, &width, &height);
    sima->cursor[0] = pixel_round(sima->cursor[0], width);
    sima->cursor[1] = pixel_round(sima->cursor[1], height);
    break;
  }
  case SNAP_CURSOR_SELECTION:
    // The centre is written straight into the cursor. A false result cancels the operator.
    if (!ED_uvedit_selection_centre(CTX_get_scene(C), sima->image, CTX_get_edit_object(C),
                                    sima->cursor, 0)) {
      return OPERATOR_CANCELLED;
    }
    break;
  default:
    return OPERATOR_CANCELLED;
  }
  WM_notifier_add(C, UV_NOTE_IMAGE_SPACE, sima);
  return OPERATOR_FINISHED;
}

/* ---- Snap selection ---- */

enum { SNAP_TO_PIXELS = 0, SNAP_TO_CURSOR = 1, SNAP_TO_ADJACENT_UNSELECTED = 2 };

// The result tells whether any face took part, not whether a UV moved. With faces shown but no
// corner selected it is still true, and the operator finishes.
bool snap_to_pixels(Scene *scene, SpaceImage *sima, EditMesh *em)
{
  int width, height;
  ED_space_image_size(sima, &width, &height);
  const auto round = [&](EditMeshFace *, MTFace *tf, int i) {
    tf->uv[i][0] = pixel_round(tf->uv[i][0], width);
    tf->uv[i][1] = pixel_round(tf->uv[i][1], height);
  };
  return uvedit_foreach_selected_corner(scene, sima->image, em, round);
}

// All selected corners land on the same point. The caller has already checked that sima is not
// null and that the cursor is finite.
bool snap_to_cursor(Scene *scene, SpaceImage *sima, EditMesh *em)
{
  const auto to_cursor = [&](EditMeshFace *, MTFace *tf, int i) {
    tf->uv[i][0] = sima->cursor[0];
    tf->uv[i][1] = sima->cursor[1];
  };
  return uvedit_foreach_selected_corner(scene, sima->image, em, to_cursor);
}

/* Each selected UV whose vertex has unselected UVs on shown faces takes their mean. The sums
 * are doubles: many UVs near the float limit would sum to infinity in float. */
bool snap_to_adjacent_unselected(Scene *scene, Image *image, EditMesh *em)
{
  // Every vertex is reset, since -1 is what marks a vertex without a selected corner in the later
  // passes.
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->tmp.l = -1;
  }
  intptr_t count = 0;
  const bool shown =
      uvedit_foreach_selected_corner(scene, image, em, [&](EditMeshFace *efa, MTFace *, int i) {
        EditMeshVert *eve = em_face_vert(efa, i);
        // A vertex reached through several selected corners keeps its first number, so the numbers
        // run from 0 to count - 1 without gaps and can index the arrays.
        if (eve->tmp.l == -1) {
          eve->tmp.l = count++;
        }
      });
  if (!shown) {
    return false;
  }
  // Faces are shown but no corner is selected: there is nothing to move, yet this counts as
  // success, and no empty arrays are requested.
  if (count == 0) {
    return true;
  }
  // Two doubles per numbered vertex, u at index * 2 and v just after it. The zeroed memory is the
  // starting value for the sums and counts.
  double *coords = MEM_calloc_array<double>(size_t(count) * 2, "snap to adjacent coords");
  int *counts = MEM_calloc_array<int>(size_t(count), "snap to adjacent counts");
  if (!coords || !counts) {
    MEM_free_block(coords);
    MEM_free_block(counts);
    // No UV has been written yet, so a failed allocation cancels the operator with the UVs as they
    // were.
    return false;
  }
  uvedit_foreach_shown_face(scene, image, em, [&](EditMeshFace *efa, MTFace *tf) {
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      const intptr_t index = em_face_vert(efa, i)->tmp.l;
      // Only unselected corners add to the sum, and only at vertices that also have a selected
      // one. A vertex's corners are spread over several faces, so this walk must end before any
      // mean is taken.
      if (index != -1 && !uvedit_corner_test(scene, efa, tf, i)) {
        coords[index * 2] += tf->uv[i][0];
        coords[index * 2 + 1] += tf->uv[i][1];
        counts[index]++;
      }
    }
  });
  uvedit_foreach_selected_corner(scene, image, em, [&](EditMeshFace *efa, MTFace *tf, int i) {
    const intptr_t index = em_face_vert(efa, i)->tmp.l;
    // Unselected UVs (0.2, 0.4) and (0.4, 0.8) sum to (0.6, 1.2) with count 2, so each selected UV
    // at that vertex becomes (0.3, 0.6). Where the count is 0 the UV stays put, which also avoids
    // a division by zero.
    if (index != -1 && counts[index] != 0) {
      tf->uv[i][0] = float(coords[index * 2] / counts[index]);
      tf->uv[i][1] = float(coords[index * 2 + 1] / counts[index]);
    }
  });
  MEM_free_block(coords);
  MEM_free_block(counts);
  return true;
}

int snap_selection_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *obedit = CTX_get_edit_object(C);
  EditMesh *em = uvedit_edit_mesh(obedit);
  SpaceImage *sima = CTX_get_image_space(C);
  const int target = RNA_enum_get(op->ptr, "target");
  // Pixels need the image size and the cursor target needs the cursor, both taken from sima.
  // Adjacent unselected uses only UVs, so it runs without an image editor and passes a null image.
  if ((target == SNAP_TO_PIXELS || target == SNAP_TO_CURSOR) && !sima) {
    QKE_report_list_add(op->reports, RPT_ERROR,
                        target == SNAP_TO_PIXELS
                            ? "Snapping to pixels needs an image editor"
                            : "Snapping to the 2D cursor needs an image editor");
    return OPERATOR_CANCELLED;
  }
  if (target == SNAP_TO_CURSOR && !finite2(sima->cursor)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "The 2D cursor is not at a finite location");
    return OPERATOR_CANCELLED;
  }
  // Stays false for an unknown target, so that ends as cancelled, just like a snap that found no
  // shown face.
  bool done = false;
  switch (target) {
  case SNAP_TO_PIXELS:
    done = snap_to_pixels(scene, sima, em);
    break;
  case SNAP_TO_CURSOR:
    done = snap_to_cursor(scene, sima, em);
    break;
  case SNAP_TO_ADJACENT_UNSELECTED:
    done = snap_to_adjacent_unselected(scene, space_image_of(sima), em);
    break;
  default:
    break;
  }
  if (!done) {
    return OPERATOR_CANCELLED;
  }
  return uvedit_uvs_changed(C, obedit);
}

// The zero row at the end closes the list, here and in the two tables below, so new items go
// before it.
const EnumPropertyItem align_axis_items[] = {
    {'a', "ALIGN_AUTO", 0, "Align Auto",
     "Automatically choose the axis on which there is most alignment already"},
    {'x', "ALIGN_X", 0, "Align X", "Align UVs on X axis"},
    {'y', "ALIGN_Y", 0, "Align Y", "Align UVs on Y axis"},
    {0, nullptr, 0, nullptr, nullptr},
};

const EnumPropertyItem snap_cursor_items[] = {
    {SNAP_CURSOR_PIXELS, "PIXELS", 0, "Pixels", ""},
    {SNAP_CURSOR_SELECTION, "SELECTION", 0, "Selection", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

const EnumPropertyItem snap_selection_items[] = {
    {SNAP_TO_PIXELS, "PIXELS", 0, "Pixels", ""},
    {SNAP_TO_CURSOR, "CURSOR", 0, "Cursor", ""},
    {SNAP_TO_ADJACENT_UNSELECTED, "ADJACENT_UNSELECTED", 0, "Adjacent Unselected", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

void UV_OT_align(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Align", "UV_OT_align", "Align selected UV vertices to an axis");
  ot->on_exec = align_exec;
  RNA_def_enum(ot->props_struct, "axis", align_axis_items, 'a', "Axis",
               "Axis to align UV locations on.");
}

void UV_OT_weld(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Weld", "UV_OT_weld", "Weld selected UV vertices together");
  ot->on_exec = weld_exec;
}

void UV_OT_stitch(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Stitch", "UV_OT_stitch", "Stitch selected UV vertices by proximity");
  ot->on_exec = stitch_exec;
  RNA_def_boolean_prop(ot->props_struct, "use_limit", 1, "Use Limit",
                       "Stitch UVs within a specified limit distance.");
  // The default of 0.01 is in UV units, about 10 pixels across an image 1024 pixels wide. The
  // range starts at 0, so a negative distance cannot be set.
  RNA_def_float_prop(ot->props_struct, "limit", 0.01f, 0.0f, FLT_MAX, "Limit",
                     "Limit distance in normalized coordinates.", 0.0f, FLT_MAX);
}

void UV_OT_snap_cursor(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Snap Cursor", "UV_OT_snap_cursor", "Snap cursor to target type");
  ot->on_exec = snap_cursor_exec;
  // Replaces the poll set by uvedit_operator_base, so it has to come after that call. The cursor
  // lives in the image editor, so the operator needs one.
  ot->on_poll = uvedit_ops_poll_image_editor;
  RNA_def_enum(ot->props_struct, "target", snap_cursor_items, SNAP_CURSOR_PIXELS, "Target",
               "Target to snap the selected UV's to.");
}

void UV_OT_snap_selection(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Snap Selection", "UV_OT_snap_selection",
                       "Snap selected UV vertices to target type");
  // Keeps the common poll, which does not ask for an image editor, because one of the targets
  // works without it. The exec function checks for the editor when the chosen target needs it.
  ot->on_exec = snap_selection_exec;
  RNA_def_enum(ot->props_struct, "target", snap_selection_items, SNAP_TO_PIXELS, "Target",
               "Target to snap the selected UV's to.");
}

void UV_OT_pin(wmOperatorType *ot)
{
  uvedit_operator_base(
      ot, "Pin", "UV_OT_pin",
      "Set/clear selected UV vertices as anchored between multiple unwrap operations");
  ot->on_exec = pin_exec;
  // Off by default, so the plain operator sets pins. The keymap switches it on for Alt P.
  RNA_def_boolean_prop(ot->props_struct, "clear", 0, "Clear",
                       "Clear pinning for the selection instead of setting it.");
}
