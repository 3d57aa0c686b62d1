/* Filling a run record from the context and the operator, the view matrices and projections
 * of each editor, restoring the elements, freeing the record, saving the outcome into the
 * operator and the tool settings, and the editor notifications after each step. */
#include "transform.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "ED_view3d.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "UI_view2d.h"
#include "WM_cursors.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <cstring>

/* UserDef.flag: drags confirm on release. */
constexpr int TRANS_USER_RELEASE_CONFIRM = 1 << 21;
/* SpaceImage.flag: coordinates shown normalised. */
constexpr int TRANS_SI_COORD_FLOATS = 0x200;

// Accepts a null operator or one without properties and answers false, so callers can probe
// optional properties without checking op first.
static bool op_has(wmOperator *op, const char *name)
{
  return op && op->ptr && RNA_struct_lookup_property(op->ptr, name) != nullptr;
}

// Tells an explicitly given value from a mere default. Callers use it to decide whether the
// property wins over the editor's or the user's settings. It relies on op_has() first, so the
// property lookup never sees a null op.
static bool op_set(wmOperator *op, const char *name)
{
  return op_has(op, name) && RNA_property_was_set(op->ptr, name);
}

// Turns window coordinates into region coordinates by subtracting the region's lower left corner:
// with winrct.xmin at 300, an event at win_x 450 gives 150. Without a region the window
// coordinates pass through unchanged.
void trans_event_region_mouse(const TransInfo *t, const wmEvent *event, short r_mval[2])
{
  const int ox = t->region ? t->region->winrct.xmin : 0;
  const int oy = t->region ? t->region->winrct.ymin : 0;
  r_mval[0] = short(event->win_x - ox);
  r_mval[1] = short(event->win_y - oy);
}

static int trans_custom_orientation_count(const TransInfo *t)
{
  return t->scene ? QVI_list_count(&t->scene->transform_spaces) : 0;
}

// Guards each read of regiondata as a RegionView3D and each ED_view3d call here. Other regions of
// a 3D view area fail the test, as does a window region whose regiondata is still null.
static bool trans_is_main_view3d_region(const TransInfo *t)
{
  return t->spacetype == SPACE_VIEW3D && t->region &&
         t->region->regiontype == RGN_TYPE_WINDOW && t->region->regiondata;
}

// The caller must have set t->mode and t->options beforehand, because both are read or extended
// here rather than reset. A null event means a run without interaction: TF_MODAL stays off and the
// mouse starts at (0, 0). Always returns 1.
int trans_info_init(bContext *C, TransInfo *t, wmOperator *op, const wmEvent *event)
{
  t->scene = CTX_get_scene(C);
  t->settings = CTX_get_tool_settings(C);
  t->region = CTX_get_region(C);
  t->area = CTX_get_area(C);
  t->obedit = CTX_get_edit_object(C);
  t->elements = nullptr;
  t->extensions = nullptr;
  t->help_line = HLP_NONE;
  // Has to precede the flag tests below, since every later step only adds bits to it.
  t->flag = 0;
  t->redraw = TREDRAW_HARD;

  if (event) {
    trans_event_region_mouse(t, event, t->start_mouse);
    t->start_event_type = event->kind;
  }
  else {
    t->start_mouse[0] = t->start_mouse[1] = 0;
  }
  t->value = 0.0f;
  QVI_v3_zero(t->last_translation);
  QVI_v3_zero(t->center);
  t->constraint.start_mouse[0] = t->mouse_pos[0] = t->start_mouse[0];
  t->constraint.start_mouse[1] = t->mouse_pos[1] = t->start_mouse[1];
  t->apply_op = nullptr;
  t->event_op = nullptr;
  t->count = 0;
  QVI_m3_identity(t->last_matrix);
  // An event is what makes the run modal. The flag must be in place before the 3D view and
  // proportional settings are read, as both branch on it.
  if (event) {
    t->flag |= TF_MODAL;
  }
  if (t->mode == TFM_CREASE) {
    t->options |= TO_EDGE;
  }

  // Stays 0 without an area, which sends the run into the generic 2D branch below and makes the
  // projection functions fall through to their default case.
  t->spacetype = t->area ? char(t->area->spacetype) : 0;
  if (t->spacetype == SPACE_VIEW3D) {
    View3D *v3d = CTX_get_view3d_space(C);
    bScreen *screen = CTX_get_screen(C);
    t->view = v3d;
    t->playback_timer = screen ? screen->animtimer : nullptr;
    if (v3d) {
      // The previous twtype is kept in saved_twtype before it is zeroed. A run without an event
      // leaves the view's own value alone.
      if (t->flag & TF_MODAL) {
        t->saved_twtype = v3d->twtype;
        v3d->twtype = 0;
      }
      if (v3d->flag & V3D_ALIGN) {
        t->flag |= TF_V3D_ALIGN;
      }
      t->around = v3d->around;
      if (op_set(op, "constraint_orientation")) {
        t->orientation = short(RNA_enum_get(op->ptr, "constraint_orientation"));
        // Custom orientations occupy the values from TRANS_ORIENT_CUSTOM upwards, one per entry in
        // the scene's list. With two entries, TRANS_ORIENT_CUSTOM + 1 is accepted and + 2 falls
        // back to global, which covers a stored value whose orientation has since been deleted.
        if (t->orientation >= TRANS_ORIENT_CUSTOM + trans_custom_orientation_count(t)) {
          t->orientation = TRANS_ORIENT_GLOBAL;
        }
      }
      else {
        t->orientation = v3d->twmode;
      }
    }
  }
  else if (t->spacetype == TRANS_SPACE_GRAPH) {
    SpaceIpo *sipo = CTX_get_graph_space(C);
    t->view = t->region ? &t->region->v2d : nullptr;
    t->around = sipo ? short(sipo->around) : 0;
  }
  else if (t->spacetype == SPACE_IMAGE) {
    SpaceImage *sima = CTX_get_image_space(C);
    t->view = t->region ? &t->region->v2d : nullptr;
    t->around = sima ? short(sima->around) : 0;
  }
  else {
    t->view = t->region ? &t->region->v2d : nullptr;
    t->around = 0;
  }

  // An explicitly set property wins even when it is false; the user preference counts only when
  // the operator was given nothing.
  const bool release_confirm = op_set(op, "release_confirm")
                                   ? RNA_boolean_get(op->ptr, "release_confirm") != 0
                                   : (QKE_userdef.flag & TRANS_USER_RELEASE_CONFIRM) != 0;
  if (release_confirm) {
    t->flag |= TF_RELEASE_CONFIRM;
  }

  // The operator's value comes first; otherwise the X mirror flag of the mesh being edited
  // decides. Edit objects of other types leave mirroring off.
  bool mirror = false;
  if (op_set(op, "mirror")) {
    mirror = RNA_boolean_get(op->ptr, "mirror") != 0;
  }
  else if (t->obedit && t->obedit->type == OB_MESH && t->obedit->data) {
    mirror = (static_cast<Mesh *>(t->obedit->data)->editflag & ME_EDIT_MIRROR_X) != 0;
  }
  if (mirror) {
    t->mirror_side = 1;
    t->flag |= TF_MIRROR;
  }

  // The choice is 0 for off, 1 for proportional and 2 for proportional limited to connected
  // elements; trans_properties_save() writes the same numbers back. The tool settings supply it
  // only in a modal run, so a scripted run that does not name the property stays off.
  if (op_has(op, "proportional")) {
    int choice = 0;
    if (op_set(op, "proportional")) {
      choice = RNA_enum_get(op->ptr, "proportional");
    }
    else if ((t->flag & TF_MODAL) && t->settings) {
      choice = t->settings->proportional;
    }
    if (choice == 1) {
      t->flag |= TF_PROP_EDIT;
    }
    else if (choice == 2) {
      t->flag |= TF_PROP_EDIT | TF_PROP_CONNECTED;
    }
    t->prop_radius = op_set(op, "proportional_size")
                         ? RNA_float_get(op->ptr, "proportional_size")
                         : (t->settings ? t->settings->proportional_size : 1.0f);
    // Keeps the radius positive for operators that support proportional editing. Radius and
    // falloff are filled in even when the choice is 0.
    if (t->prop_radius <= 0.0f) {
      t->prop_radius = 1.0f;
    }
    t->falloff = op_set(op, "proportional_editing_falloff")
                     ? short(RNA_enum_get(op->ptr, "proportional_editing_falloff"))
                     : short(t->settings ? t->settings->prop_mode : 0);
  }
  else {
    t->prop_radius = 0.0f;
    t->falloff = 0;
  }

  // Needs spacetype and region, which decide whether real view matrices are available, so it
  // cannot move above their assignment.
  trans_view_matrices_set(t);

  numeric_input_clear(&t->numeric);
  std::memset(&t->ndof, 0, sizeof(t->ndof));
  // The clearing above leaves the factors at zero, so they are set to the neutral 1 afterwards.
  t->ndof.factor[0] = t->ndof.factor[1] = t->ndof.factor[2] = 1.0f;
  return 1;
}

// Copies the matrices instead of pointing at the region's, so the run keeps its own set until this
// is called again. Anywhere but in a main 3D region they become identity, letting the same matrix
// code run for 2D editors.
void trans_view_matrices_set(TransInfo *t)
{
  if (trans_is_main_view3d_region(t)) {
    const RegionView3D *rv3d = static_cast<const RegionView3D *>(t->region->regiondata);
    QVI_m4_copy(t->viewmat, rv3d->viewmat);
    QVI_m4_copy(t->viewinv, rv3d->viewinv);
    QVI_m4_copy(t->persmat, rv3d->persmat);
    QVI_m4_copy(t->persinv, rv3d->persinv);
    t->persp = rv3d->persp;
  }
  else {
    QVI_m4_identity(t->viewmat);
    QVI_m4_identity(t->viewinv);
    QVI_m4_identity(t->persmat);
    QVI_m4_identity(t->persinv);
    t->persp = 0;
  }
  trans_center_2d_update(t);
}

// Returns null outside the image editor, which callers use as their test for it. The cast holds
// because the area's first space belongs to the editor type recorded in t->spacetype.
static SpaceImage *trans_image_space(const TransInfo *t)
{
  if (t->spacetype != SPACE_IMAGE || !t->area) {
    return nullptr;
  }
  return static_cast<SpaceImage *>(t->area->spacedata.first);
}

/* The image's UV aspect; (1, 1) when the image editor's services are not installed. */
void trans_uv_aspect(const TransInfo *t, float *r_x, float *r_y)
{
  *r_x = *r_y = 1.0f;
  SpaceImage *sima = trans_image_space(t);
  if (sima && TRANS_service_hooks.image_uv_aspect) {
    TRANS_service_hooks.image_uv_aspect(sima, r_x, r_y);
  }
}

// Call this only for 2D editors. In a 3D view t->view holds a View3D, so the cast would be wrong
// there; the callers select by spacetype first. The result is null when the run has no region.
static View2D *trans_view2d(const TransInfo *t)
{
  return static_cast<View2D *>(t->view);
}

// Leaves adr untouched when the editor is not handled or has no usable view, so callers that need
// a defined result must initialise it.
void trans_project_int(TransInfo *t, const float vec[3], int adr[2])
{
  switch (t->spacetype) {
    case SPACE_VIEW3D:
      if (trans_is_main_view3d_region(t)) {
        ED_view3d_project_int(t->region, vec, adr);
      }
      break;
    case SPACE_IMAGE: {
      float ax, ay;
      trans_uv_aspect(t, &ax, &ay);
      // Vectors in the image editor carry the UV aspect, while the view works in plain UV units,
      // so it is divided out first: with ax = 2, a vec[0] of 1.0 is looked up at 0.5. A zero
      // aspect skips the projection.
      if (trans_view2d(t) && ax != 0.0f && ay != 0.0f) {
        UI_view2d_to_region_coords(trans_view2d(t), vec[0] / ax, vec[1] / ay, &adr[0], &adr[1]);
      }
      break;
    }
    case TRANS_SPACE_GRAPH:
    case TRANS_SPACE_DOPESHEET:
    case SPACE_NLA:
    case TRANS_SPACE_SEQUENCER:
      if (trans_view2d(t)) {
        UI_view2d_to_region_coords(trans_view2d(t), vec[0], vec[1], &adr[0], &adr[1]);
      }
      break;
    default:
      break;
  }
}

// Only the 3D view gives fractional positions. The 2D editors go through the integer projection
// and so return whole pixels.
void trans_project_float(TransInfo *t, const float vec[3], float adr[2])
{
  switch (t->spacetype) {
    case SPACE_VIEW3D:
      if (trans_is_main_view3d_region(t)) {
        ED_view3d_project_float_region(t->region, vec, adr);
      }
      break;
    case TRANS_SPACE_GRAPH:
    case SPACE_IMAGE:
    case SPACE_NLA: {
      // Starts at zero because trans_project_int() may write nothing, for instance without a view.
      int a[2] = {0, 0};
      trans_project_int(t, vec, a);
      adr[0] = float(a[0]);
      adr[1] = float(a[1]);
      break;
    }
    default:
      break;
  }
}

/* Data units per region pixel of a 2D view, per axis. */
static void trans_view2d_scale(const View2D *v2d, float vec[3], int dx, int dy)
{
  // With 10 units shown across a 200 pixel mask the scale is 0.05, so a dx of 40 becomes 2 units.
  // A mask of zero width or height gives no movement on that axis instead of a division by zero.
  const int mw = v2d->mask.xmax - v2d->mask.xmin, mh = v2d->mask.ymax - v2d->mask.ymin;
  const float sx = mw != 0 ? (v2d->cur.xmax - v2d->cur.xmin) / float(mw) : 0.0f;
  const float sy = mh != 0 ? (v2d->cur.ymax - v2d->cur.ymin) / float(mh) : 0.0f;
  vec[0] = sx * float(dx);
  vec[1] = sy * float(dy);
  vec[2] = 0.0f;
}

void trans_pixel_delta_to_vector(TransInfo *t, float vec[3], int dx, int dy)
{
  /* With no view to measure it in (a background exec), a pixel delta moves nothing; the mouse
   * input's first values were read from whatever the caller's array held. */
  vec[0] = vec[1] = vec[2] = 0.0f;
  switch (t->spacetype) {
    case SPACE_VIEW3D:
      if (trans_is_main_view3d_region(t)) {
        ED_view3d_pixel_delta_to_world(t->region, vec, float(dx), float(dy));
      }
      break;
    case TRANS_SPACE_GRAPH:
    case SPACE_NLA:
      if (trans_view2d(t)) {
        trans_view2d_scale(trans_view2d(t), vec, dx, dy);
      }
      break;
    case TRANS_SPACE_SEQUENCER:
    case SPACE_NODE:
      if (t->region) {
        trans_view2d_scale(&t->region->v2d, vec, dx, dy);
      }
      break;
    case SPACE_IMAGE:
      if (trans_view2d(t)) {
        float ax, ay;
        trans_view2d_scale(trans_view2d(t), vec, dx, dy);
        // Multiplies the aspect in, the counterpart of the division in trans_project_int(), so
        // deltas and projected positions share one space.
        trans_uv_aspect(t, &ax, &ay);
        vec[0] *= ax;
        vec[1] *= ay;
      }
      break;
    default:
      break;
  }
}

void trans_aspect_apply(TransInfo *t, float vec[3])
{
  SpaceImage *sima = trans_image_space(t);
  if (!sima || t->mode != TFM_TRANSLATION) {
    return;
  }
  if (!(sima->flag & TRANS_SI_COORD_FLOATS) && TRANS_service_hooks.image_size) {
    // These sizes stand unless the service overwrites them.
    int w = 256, h = 256;
    TRANS_service_hooks.image_size(sima, &w, &h);
    vec[0] *= float(w);
    vec[1] *= float(h);
  }
  float ax, ay;
  trans_uv_aspect(t, &ax, &ay);
  if (ax != 0.0f && ay != 0.0f) {
    vec[0] /= ax;
    vec[1] /= ay;
  }
}

// Runs the steps of trans_aspect_apply() backwards, turning a displayed value into an internal
// one: 128 * 2 / 512 gives 0.5 again. Both must test the same flag and mode, or a value would not
// survive the round trip.
void trans_aspect_remove(TransInfo *t, float vec[3])
{
  SpaceImage *sima = trans_image_space(t);
  if (!sima || t->mode != TFM_TRANSLATION) {
    return;
  }
  float ax, ay;
  trans_uv_aspect(t, &ax, &ay);
  vec[0] *= ax;
  vec[1] *= ay;
  if (!(sima->flag & TRANS_SI_COORD_FLOATS) && TRANS_service_hooks.image_size) {
    int w = 256, h = 256;
    TRANS_service_hooks.image_size(sima, &w, &h);
    // A zero size skips the division, leaving the vector in pixels.
    if (w != 0 && h != 0) {
      vec[0] /= float(w);
      vec[1] /= float(h);
    }
  }
}

// Writes the initial values back through the element's pointers. A null pointer means the element
// does not have that channel, so each one is tested separately.
void trans_element_restore(TransInfo * /*t*/, TransData *td)
{
  if (td->loc) {
    QVI_v3_copy(td->loc, td->loc_init);
  }
  if (td->value) {
    *td->value = td->value_init;
  }
  TransExtension *ext = td->extension;
  // TDF_NO_EXT marks elements whose extension must not be touched, even though the pointer may be
  // set.
  if (ext && !(td->flag & TDF_NO_EXT)) {
    if (ext->rot) {
      QVI_v3_copy(ext->rot, ext->rot_init);
    }
    if (ext->quat) {
      QVI_v4_copy(ext->quat, ext->quat_init);
    }
    if (ext->rot_angle) {
      *ext->rot_angle = ext->rot_angle_init;
    }
    if (ext->rot_axis) {
      QVI_v3_copy(ext->rot_axis, ext->rot_axis_init);
    }
    if (ext->size) {
      QVI_v3_copy(ext->size, ext->size_init);
    }
  }
  // Handle types are restored as well as positions, so an edit that changed the type of a curve
  // handle is fully undone.
  if ((td->flag & TDF_BEZTRIPLE) && td->handle_types) {
    TransDataCurveHandleFlags *h = td->handle_types;
    if (h->h1) {
      *h->h1 = h->ih1;
    }
    if (h->h2) {
      *h->h2 = h->ih2;
    }
  }
}

// Puts every element back to its starting state but keeps the record usable, so it can be followed
// by another step. The recalculation comes last so that it works from restored values.
void trans_data_restore(TransInfo *t)
{
  for (int i = 0; i < t->count; i++) {
    trans_element_restore(t, &t->elements[i]);
  }
  if (t->elements_2d) {
    for (int i = 0; i < t->count; i++) {
      TransData2D *td2d = &t->elements_2d[i];
      if (td2d->handle1) {
        td2d->handle1[0] = td2d->handle1_init[0];
        td2d->handle1[1] = td2d->handle1_init[1];
      }
      if (td2d->handle2) {
        td2d->handle2[0] = td2d->handle2_init[0];
        td2d->handle2[1] = td2d->handle2_init[1];
      }
    }
  }
  // The elements no longer carry any transform, so the remembered one returns to identity with
  // them.
  QVI_m3_identity(t->last_matrix);
  trans_data_recalc(t);
}

void trans_restrictions_clear(TransInfo *t)
{
  t->flag &= ~(TF_NO_CONSTRAINT | TF_NULL_ONE);
}

// Tears the record down and clears the pointers it releases. t->region and t->area must still be
// valid, since the draw callbacks and the image space are reached through them, and t->state must
// already hold the outcome.
void trans_free(bContext *C, TransInfo *t)
{
  ARegionType *art = t->region ? t->region->type : nullptr;
  if (t->draw_apply_handle && art) {
    ED_region_draw_callback_remove(art, t->draw_apply_handle);
  }
  if (t->draw_view_handle && art) {
    ED_region_draw_callback_remove(art, t->draw_view_handle);
  }
  t->draw_apply_handle = t->draw_view_handle = nullptr;
  if (t->cursor_handle) {
    wmWindowManager *wm = C ? CTX_get_window_manager(C) : nullptr;
    if (wm) {
      WM_paint_cursor_remove(wm, static_cast<wmPaintCursor *>(t->cursor_handle));
    }
    t->cursor_handle = nullptr;
  }

  // A mode with nested allocations installs mode_data_free; otherwise the data is one plain block.
  // The callback runs while the elements still exist, and the pointer is cleared here afterwards,
  // so the callback need not do it.
  if (t->mode_data) {
    if (t->mode_data_free) {
      t->mode_data_free(t);
    }
    else {
      MEM_free_block(t->mode_data);
    }
    t->mode_data = nullptr;
  }
  t->mode_data_free = nullptr;

  if (t->elements) {
    // Each handle record is a separate allocation reachable only through its element, so these go
    // before the element array.
    for (int i = 0; i < t->count; i++) {
      TransData *td = &t->elements[i];
      if ((td->flag & TDF_BEZTRIPLE) && td->handle_types) {
        MEM_free_block(td->handle_types);
        td->handle_types = nullptr;
      }
    }
    MEM_free_block(t->elements);
    t->elements = nullptr;
  }
  QVI_list_free_links(&t->snap_state.points);
  // The list of snap points is now empty, so the bit that announces several points must go with
  // it.
  t->snap_state.status &= ~SNAP_STATUS_MULTI;
  if (t->extensions) {
    MEM_free_block(t->extensions);
    t->extensions = nullptr;
  }
  if (t->elements_2d) {
    MEM_free_block(t->elements_2d);
    t->elements_2d = nullptr;
  }
  SpaceImage *sima = trans_image_space(t);
  if (sima && (sima->flag & TRANS_SI_LIVE_UNWRAP) && TRANS_service_hooks.live_unwrap_end) {
    // Passes true when the run was cancelled, letting the service tell a discarded unwrap from a
    // confirmed one.
    TRANS_service_hooks.live_unwrap_end(t->state == TRANS_CANCEL);
  }
  trans_mouse_input_free(&t->mouse);
}

// With a scene only its tool settings count, and missing settings mean off; the user preference is
// consulted only when there is no scene.
static bool trans_autokey_on(const TransInfo *t)
{
  if (t->scene) {
    return t->settings && (t->settings->autokey_mode & 1);
  }
  return (QKE_userdef.autokey_mode & 1) != 0;
}

void trans_header_clear(bContext * /*C*/, TransInfo *t)
{
  if (t->area) {
    ED_area_header_text_set(t->area, nullptr);
  }
  if (t->spacetype == SPACE_VIEW3D && trans_autokey_on(t)) {
    WM_notifier_add_global(NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT, nullptr);
  }
}

void trans_view_redraw_notify(bContext *C, TransInfo *t)
{
  switch (t->spacetype) {
    case SPACE_VIEW3D:
      WM_notifier_add(C, NOTIFY_OBJECT | NDATA_TRANSFORM, nullptr);
      // Adds the object key notification only while the animation is playing with automatic keying
      // on.
      if (t->playback_timer && trans_autokey_on(t)) {
        WM_notifier_add(C, NOTIFY_OBJECT | NDATA_OBJECT_KEYS, nullptr);
      }
      break;
    case TRANS_SPACE_GRAPH:
    case TRANS_SPACE_DOPESHEET:
      WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT, nullptr);
      break;
    case SPACE_NLA:
      WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_NLA, nullptr);
      break;
    case SPACE_NODE:
      WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_NODE_VIEW, nullptr);
      break;
    case TRANS_SPACE_SEQUENCER:
      WM_notifier_add(C, NOTIFY_SCENE | NDATA_SEQUENCER, nullptr);
      break;
    case SPACE_IMAGE: {
      SpaceImage *sima = trans_image_space(t);
      // With lock set, the geometry change is announced so that other editors follow the edit;
      // otherwise redrawing this area is enough.
      if (sima && sima->lock) {
        WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, t->obedit ? t->obedit->data : nullptr);
      }
      else if (t->area) {
        ED_area_mark_redraw(t->area);
      }
      break;
    }
    default:
      break;
  }
}

// Stores the outcome so that a repeated run can read it back in trans_info_init(). The tool
// settings must be handled before the operator's properties: writing a property marks it as set,
// and the "was it set" tests below would then always fail.
void trans_properties_save(bContext * /*C*/, TransInfo *t, wmOperator *op)
{
  if (op_has(op, "value")) {
    RNA_float_set_array(op->ptr, "value", (t->flag & TF_AUTOVALUES) ? t->given_values : t->values);
  }
  const int choice = (t->flag & TF_PROP_EDIT) ? ((t->flag & TF_PROP_CONNECTED) ? 2 : 1) : 0;

  // Only an interactive run changes the user's defaults, and a value given explicitly to the
  // operator is not carried over into them.
  if ((t->flag & TF_MODAL) && t->settings) {
    if (op_has(op, "proportional") && !RNA_property_was_set(op->ptr, "proportional")) {
      t->settings->proportional = char(choice);
    }
    if (op_has(op, "proportional_size") && !RNA_property_was_set(op->ptr, "proportional_size")) {
      t->settings->proportional_size = t->prop_radius;
    }
    if (op_has(op, "proportional_editing_falloff") &&
        !RNA_property_was_set(op->ptr, "proportional_editing_falloff"))
    {
      t->settings->prop_mode = char(t->falloff);
    }
    // Bit 0 of snap_flag takes the state the user left snapping in, whether that turns it on or
    // off.
    if (t->modifiers & TM_SNAP_TOGGLE) {
      t->settings->snap_flag |= 1;
    }
    else {
      t->settings->snap_flag &= ~1;
    }
    if (t->spacetype == SPACE_VIEW3D && t->view && op_has(op, "constraint_orientation") &&
        !RNA_property_was_set(op->ptr, "constraint_orientation"))
    {
      static_cast<View3D *>(t->view)->twmode = t->orientation;
    }
  }

  // An operator that defines "proportional" must define the falloff and size properties too, as
  // they are written without a check of their own.
  if (op_has(op, "proportional")) {
    RNA_enum_set(op->ptr, "proportional", choice);
    RNA_enum_set(op->ptr, "proportional_editing_falloff", t->falloff);
    RNA_float_set(op->ptr, "proportional_size", t->prop_radius);
  }
  if (op_has(op, "axis")) {
    RNA_float_set_array(op->ptr, "axis", t->axis);
  }
  if (op_has(op, "mirror")) {
    RNA_boolean_set(op->ptr, "mirror", (t->flag & TF_MIRROR) != 0);
  }
  if (op_has(op, "constraint_axis")) {
    int axes[3] = {0, 0, 0};
    const bool applied = (t->constraint.mode & TC_APPLY) != 0;
    // While a constraint is applied its own orientation is saved, because the axes below are
    // relative to it. As above, "constraint_axis" implies that "constraint_orientation" exists.
    RNA_enum_set(op->ptr, "constraint_orientation",
                 applied ? t->constraint.orientation : t->orientation);
    // Axis bits count only together with TC_APPLY. A mode holding TC_AXIS_X without it saves (0,
    // 0, 0), while X and Y with it save (1, 1, 0).
    if (applied) {
      axes[0] = (t->constraint.mode & TC_AXIS_X) != 0;
      axes[1] = (t->constraint.mode & TC_AXIS_Y) != 0;
      axes[2] = (t->constraint.mode & TC_AXIS_Z) != 0;
    }
    RNA_boolean_set_array(op->ptr, "constraint_axis", axes);
  }
}
