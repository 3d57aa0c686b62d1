/* Unwrapping: the UV layer a mesh needs first, the unwrap operator, live unwrapping while pinned
 * UVs move, and resetting faces to the unit square. */
#include "ED_uvedit.h"
#include "UV_parametrizer.h"
#include "uvedit_intern.h"
#include "uvedit_unwrap_intern.h"

#include "ED_screen.h"
#include "EM_editmesh.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_depsgraph.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_notifier_api.h"
#include "WM_types.h"
#include "image_types.h"
#include "meshdata_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

namespace {

/* Set only between a live start and its finish. */
PHandle *live_handle = nullptr;

// Render and compositing results are not picked by layer_image as the image for new UVs when it
// searches the screen.
bool image_is_result(const Image *image)
{
  return image->type == IMA_TYPE_R_RESULT || image->type == IMA_TYPE_COMPOSITE;
}

/* The image new UVs show: the context's edit image, else the first image editor's that is no
 * render or compositing result. */
Image *layer_image(bContext *C)
{
  if (Image *image = CTX_get_edit_image(C)) {
    return image;
  }
  bScreen *screen = CTX_get_screen(C);
  if (!screen) {
    return nullptr;
  }
  for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    // The cast is made for areas of every type, but the pointer is followed only once spacetype
    // has shown an image editor; the order of the tests below matters.
    auto *sima = static_cast<SpaceImage *>(area->spacedata.first);
    if (area->spacetype == SPACE_IMAGE && sima && sima->image && !image_is_result(sima->image)) {
      return sima->image;
    }
  }
  return nullptr;
}

// Solves the selected faces anew and packs the resulting islands. Everything happens in the
// handle, and the mesh changes only at param_write_uvs.
int unwrap_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *obedit = CTX_get_edit_object(C);
  // Comes first because a mesh without UVs has nothing for the handle to be built on or written
  // to.
  if (!ED_uvedit_ensure_layer(C, scene, obedit)) {
    return OPERATOR_CANCELLED;
  }
  PHandle *handle = uvedit_build_handle(scene, uvedit_edit_mesh(obedit), false,
                                        RNA_boolean_get(op->ptr, "fill_holes") != 0, true,
                                        RNA_boolean_get(op->ptr, "correct_aspect") != 0);
  // The last argument is true for method 0, angle based, and false for conformal. Begin, solve and
  // end belong together, and packing works on the solved islands.
  param_conformal_begin(handle, false, RNA_enum_get(op->ptr, "method") == 0);
  param_conformal_solve(handle);
  param_conformal_end(handle);
  param_pack_charts(handle, scene->toolsettings->uvcalc_margin);
  param_write_uvs(handle);
  param_handle_free(handle);
  return uvedit_uvs_changed(C, obedit);
}

int reset_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  Object *obedit = CTX_get_edit_object(C);
  if (!ED_uvedit_ensure_layer(C, scene, obedit)) {
    return OPERATOR_CANCELLED;
  }
  static const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Writes all four slots without asking for the corner count. A triangle uses the first three and
  // becomes (0,0), (1,0), (1,1), half of the square.
  uvedit_foreach_projected_face(uvedit_edit_mesh(obedit), [](EditMeshFace *, MTFace *tf, int) {
    for (int i = 0; i < 4; i++) {
      tf->uv[i][0] = square[i][0];
      tf->uv[i][1] = square[i][1];
    }
  });
  return uvedit_uvs_changed(C, obedit);
}

// unwrap_exec tests for the number 0, so the angle based item has to keep it. The entry with a
// null identifier ends the list.
const EnumPropertyItem method_items[] = {
    {0, "ANGLE_BASED", 0, "Angle Based", ""},
    {1, "CONFORMAL", 0, "Conformal", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

}  // namespace

bool uvedit_unwrap_poll(bContext *C)
{
  return ED_poll_uvmap(C) != 0;
}

void uvedit_unwrap_define(wmOperatorType *ot, const char *ui_name, const char *idname,
                          int (*exec)(bContext *, wmOperator *))
{
  ot->ui_name = ui_name;
  ot->idname = idname;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  ot->on_exec = exec;
  ot->on_poll = uvedit_unwrap_poll;
}

// The common ending of operators that changed UVs: it tags the object for recalculation, tells the
// editors, and returns the finished code so that an exec can return the call itself.
int uvedit_uvs_changed(bContext *C, Object *obedit)
{
  DAG_tag_id_and_flush(&obedit->id, OB_RECALC_DATA);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, obedit->data);
  return OPERATOR_FINISHED;
}

// Returns 1 when UVs exist afterwards. A layer that was already there is left as it is, with its
// images and selection.
int ED_uvedit_ensure_layer(bContext *C, Scene *scene, Object *obedit)
{
  if (ED_uvedit_has_uvs(obedit)) {
    return 1;
  }
  EditMesh *em = uvedit_edit_mesh(obedit);
  if (em && em->faces.first) {
    EM_data_layer_add(em, &em->fdata, CDMTFace);
  }
  // Asked again instead of trusting the add: it fails for an object without an edit mesh, for a
  // mesh without faces and for a layer that could not be made.
  if (!ED_uvedit_has_uvs(obedit)) {
    return 0;
  }
  ED_uvedit_set_face_image(scene, obedit, layer_image(C), nullptr);
  // Only a new layer gets here, and its faces all start selected, so the UV editor has something
  // to work on at once.
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    uvedit_face_mark(scene, efa, ED_uvedit_face_uv(em, efa));
  }
  return 1;
}

// Opens a session of start, any number of updates, and finish. Without UVs no session opens and
// the later calls do nothing.
void ED_uvedit_live_unwrap_start(Scene *scene, Object *obedit)
{
  if (!ED_uvedit_has_uvs(obedit)) {
    return;
  }
  /* An unpaired start would lose the running handle: end it, keeping its UVs. */
  ED_uvedit_live_unwrap_finish(0);
  const ToolSettings *ts = scene->toolsettings;
  // The handle outlives this call so that each update can solve again without rebuilding it. No UV
  // changes until the first update.
  live_handle = uvedit_build_handle(scene, uvedit_edit_mesh(obedit), false,
                                    (ts->uvcalc_flag & UVCALC_FILLHOLES) != 0, true, true);
  param_conformal_begin(live_handle, true, ts->unwrapper == 1);
}

// Solves and writes to the mesh each time, but neither tags nor notifies; that is left to the
// caller.
void ED_uvedit_live_unwrap_update(void)
{
  if (live_handle) {
    param_conformal_solve(live_handle);
    param_write_uvs(live_handle);
  }
}

// Harmless without a session, which lets the start call it every time. When cancel is 0 nothing is
// written here: the UVs of the last update simply stay.
void ED_uvedit_live_unwrap_finish(int cancel)
{
  if (!live_handle) {
    return;
  }
  param_conformal_end(live_handle);
  if (cancel) {
    param_restore_uvs(live_handle);
  }
  param_handle_free(live_handle);
  // Clearing the pointer marks the session as over; a second finish or a late update would
  // otherwise use a freed handle.
  live_handle = nullptr;
}

void UV_OT_unwrap(wmOperatorType *ot)
{
  uvedit_unwrap_define(ot, "Unwrap", "UV_OT_unwrap", unwrap_exec);
  // unwrap_exec looks these properties up by name, so the names here and there have to match.
  RNA_def_enum(ot->props_struct, "method", method_items, 0, "Method",
               "Unwrapping method. Angle Based usually gives better results than Conformal, "
               "while being somewhat slower.");
  RNA_def_boolean_prop(ot->props_struct, "fill_holes", 1, "Fill Holes",
                       "Virtual fill holes in mesh before unwrapping, to better avoid overlaps "
                       "and preserve symmetry.");
  RNA_def_boolean_prop(ot->props_struct, "correct_aspect", 1, "Correct Aspect",
                       "Map UV's taking image aspect ratio into account.");
}

void UV_OT_reset(wmOperatorType *ot)
{
  uvedit_unwrap_define(ot, "Reset", "UV_OT_reset", reset_exec);
}
