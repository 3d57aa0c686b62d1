/* One transform run: beginning it from the context and the operator, handling every event
 * (the "Transform Modal Map" values, the axis, proportional and mode keys), applying the mode
 * when a redraw is due, and ending it with confirm or cancel. */
#include "transform.h"

#include "ED_space_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_ptcache.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_types.h"
#include "WM_cursors.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_types.h"

#include "armature_types.h"
#include "object_types.h"
#include "screen_types.h"

#include <cmath>

/* Region draw phases. */
constexpr int TRANS_DRAW_PHASE_VIEW = 0;
// trans_run_begin registers trans_apply_on_draw for this phase and trans_view_draw for the one
// above.
constexpr int TRANS_DRAW_PHASE_PRE = 2;

// Runs the init function of a mode and returns 1, or returns 0 and leaves t alone for a mode that
// has none. trans_run_begin passes its mode through trans_mode_substitute first, while
// trans_mode_switch and trans_middle_press name their target directly.
static int trans_init_mode(TransInfo *t, int mode)
{
  switch (mode) {
    case TFM_TRANSLATION:
      trans_translation_init(t);
      return 1;
    case TFM_ROTATION:
      trans_rotation_init(t);
      return 1;
    case TFM_TRACKBALL:
      trans_trackball_init(t);
      return 1;
    case TFM_RESIZE:
      trans_resize_init(t);
      return 1;
    case TFM_SHRINKFATTEN:
      /* Outside mesh edit mode shrink/fatten scales. */
      if (!(t->obedit && t->obedit->type == OB_MESH)) {
        trans_resize_init(t);
      }
      else {
        trans_shrinkfatten_init(t);
      }
      return 1;
    case TFM_TOSPHERE:
      trans_tosphere_init(t);
      return 1;
    case TFM_SHEAR:
      trans_shear_init(t);
      return 1;
    case TFM_WARP:
      trans_warp_init(t);
      return 1;
    case TFM_PUSHPULL:
      trans_pushpull_init(t);
      return 1;
    case TFM_TILT:
      trans_tilt_init(t);
      return 1;
    case TFM_CURVE_SHRINKFATTEN:
      trans_curve_shrinkfatten_init(t);
      return 1;
    case TFM_CREASE:
      trans_crease_init(t);
      return 1;
    case TFM_BWEIGHT:
      trans_bweight_init(t);
      return 1;
    case TFM_BEVEL:
      trans_bevel_init(t);
      return 1;
    case TFM_MIRROR:
      trans_mirror_init(t);
      return 1;
    case TFM_ALIGN:
      trans_align_init(t);
      return 1;
    case TFM_EDGESLIDE:
      trans_edge_slide_init(t);
      return 1;
    case TFM_BONESIZE:
      trans_bonesize_init(t);
      return 1;
    case TFM_BONE_ENVELOPE:
      trans_envelope_init(t);
      return 1;
    case TFM_BONE_ROLL:
      trans_bone_roll_init(t);
      return 1;
    case TFM_BAKE_TIME:
      trans_bake_time_init(t);
      return 1;
    case TFM_TIME_TRANSLATE:
      trans_time_translate_init(t);
      return 1;
    case TFM_TIME_SLIDE:
      trans_time_slide_init(t);
      return 1;
    case TFM_TIME_SCALE:
      trans_time_scale_init(t);
      return 1;
    case TFM_SEQSLIDE:
      trans_seqslide_init(t);
      return 1;
    default:
      /* "INIT" and "DUMMY" move nothing; "TIME_EXTEND" was substituted above. */
      return 0;
  }
}

/* The mode the run initialises for the requested one. */
static int trans_mode_substitute(const TransInfo *t, int mode)
{
  // A bone-size run on a posed armature with drawtype 3 becomes an envelope run. The data pointer
  // is tested because drawtype is read through it.
  if (mode == TFM_BONESIZE && t->pose_object && t->pose_object->type == OB_ARMATURE &&
      t->pose_object->data && static_cast<bArmature *>(t->pose_object->data)->drawtype == 3)
  {
    return TFM_BONE_ENVELOPE;
  }
  // Time extend has no init function of its own, so it has to be replaced here: by a plain
  // translation in the graph and NLA editors, by a time translation elsewhere.
  if (mode == TFM_TIME_EXTEND) {
    return (t->spacetype == TRANS_SPACE_GRAPH || t->spacetype == SPACE_NLA)
               ? TFM_TRANSLATION
               : TFM_TIME_TRANSLATE;
  }
  return mode;
}

// In such a run the axis keys accept X and Y only, in global orientation, and the plane
// constraints are ignored.
static bool trans_view2d_data(const TransInfo *t)
{
  return (t->flag & TF_2D_EDIT) != 0;
}

// Accepts every context, so the poll does not hold back trans_helpline_draw while its paint cursor
// is registered.
static bool trans_helpline_poll(bContext * /*C*/)
{
  return true;
}

/* The event holds the modifier of the first "SNAP_INV_ON" press item of the modal keymap. */
static bool trans_event_holds_snap_invert(bContext *C, wmOperator *op, const wmEvent *event)
{
  if (!op || !op->type || !op->type->modal_keymap) {
    return false;
  }
  wmKeyMap *keymap = op->type->modal_keymap;
  // The operator type's keymap is only the starting point: with a window manager, the active
  // keymap resolved from it is searched instead, and that may be null.
  if (wmWindowManager *wm = CTX_get_window_manager(C)) {
    keymap = WM_keymap_resolve_active(wm, keymap);
  }
  if (!keymap) {
    return false;
  }
  for (wmKeyMapItem *kmi = static_cast<wmKeyMapItem *>(keymap->items.first); kmi;
       kmi = kmi->next)
  {
    // The first matching press item decides. With the item trans_modal_keymap_define adds for
    // LEFT_CTRL, the answer is the event's ctrl_key, so holding either Ctrl key counts.
    if (kmi->propvalue != TFM_MODAL_SNAP_INV_ON || kmi->val != WM_EVENT_PRESS) {
      continue;
    }
    switch (kmi->type) {
      case LEFT_CTRL:
      case RIGHT_CTRL:
        return event->ctrl_key != 0;
      case LEFT_SHIFT:
      case RIGHT_SHIFT:
        return event->shift_key != 0;
      case LEFT_ALT:
      case RIGHT_ALT:
        return event->alt_key != 0;
      case COMMAND:
        return event->os_key != 0;
      // An item bound to a key that is not a modifier ends the search, because no held state is
      // looked up for such a key.
      default:
        return false;
    }
  }
  return false;
}

// Sets up a run in t and returns 1, or returns 0 when there is nothing to transform, with t
// already passed through trans_free. The TransInfo block itself stays with the caller either way.
// Both op and event may be null.
int trans_run_begin(bContext *C, TransInfo *t, wmOperator *op, const wmEvent *event, int mode)
{
  t->state = TRANS_STARTING;
  t->options = 0;
  t->mode = mode;
  if (event) {
    // trans_release_event compares the released button with this value, so a tweak is stored as
    // its mouse button: a left tweak, or a kind of 0, becomes LEFTMOUSE. Other events keep their
    // kind, so a run started with the G key stores G and no button release matches it.
    const int kind = event->kind;
    t->start_button = short(kind == EVT_TWEAK_R   ? RIGHTMOUSE
                            : kind == EVT_TWEAK_L ? LEFTMOUSE
                            : kind == 0           ? LEFTMOUSE
                                                  : kind);
  }
  else {
    t->start_button = -1;
  }

  // The space type, region and flags are read only after this call. State, options and mode are
  // set before it.
  trans_info_init(C, t, op, event);

  if (t->spacetype == SPACE_VIEW3D) {
    trans_orientation_init(C, t);
    if (t->region && t->region->type) {
      // The callbacks receive t itself as customdata, so the TransInfo must keep its address for
      // as long as they are registered. A non-null draw_apply_handle also makes trans_apply leave
      // soft redraws to the draw callback.
      t->draw_apply_handle = ED_region_draw_callback_add(t->region->type, trans_apply_on_draw, t,
                                                         TRANS_DRAW_PHASE_PRE);
      t->draw_view_handle = ED_region_draw_callback_add(t->region->type, trans_view_draw, t,
                                                        TRANS_DRAW_PHASE_VIEW);
    }
    if (wmWindowManager *wm = CTX_get_window_manager(C)) {
      t->cursor_handle = WM_paint_cursor_add(wm, trans_helpline_poll, trans_helpline_draw, t);
    }
  }
  else {
    // The image editor gets the overlay callback but no apply callback. With draw_apply_handle
    // null, trans_apply applies pointer moves at once instead of waiting for a draw.
    if (t->spacetype == SPACE_IMAGE && t->region && t->region->type) {
      t->draw_view_handle = ED_region_draw_callback_add(t->region->type, trans_view_draw, t,
                                                        TRANS_DRAW_PHASE_VIEW);
    }
    // Outside the 3D view the run's orientation axes are the global ones.
    QVI_m3_identity(t->orient_matrix);
  }

  trans_data_create(C, t);
  // Nothing to transform ends the run here. Callbacks may have been registered by now, so the way
  // out goes through trans_free instead of a bare return.
  if (t->count == 0) {
    trans_free(C, t);
    return 0;
  }

  // A key that was already down when the run starts sends no new press, so the modal keymap would
  // not report it. The flag is taken from the starting event instead, and releasing the key later
  // clears it through TFM_MODAL_SNAP_INV_OFF.
  if (event && trans_event_holds_snap_invert(C, op, event)) {
    t->modifiers |= TM_SNAP_INVERT;
  }
  snap_init(t, op);

  // The order matters: the mouse input is started with the centre in pixels, so the centre has to
  // be calculated first, and that in turn needs the elements made by trans_data_create.
  trans_proportional_factors_calculate(t);
  trans_center_calculate(t);
  trans_mouse_input_init(t, &t->mouse, t->center_px, t->mouse_pos);

  /* A converter may have changed the mode (a grab of bones that cannot move rotates). */
  trans_init_mode(t, trans_mode_substitute(t, t->mode));

  // Only a value that was explicitly set counts, so a property default is not taken for a
  // requested result. The property is looked up first because the operator may not have one. A
  // repeat with the value (2, 0, 0) fills values and given_values with 2, 0, 0, 0 and marks the
  // run TF_AUTOVALUES.
  if (op && op->ptr && RNA_struct_lookup_property(op->ptr, "value") &&
      RNA_property_was_set(op->ptr, "value"))
  {
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    RNA_float_get_array(op->ptr, "value", values);
    QVI_v4_copy(t->values, values);
    QVI_v4_copy(t->given_values, values);
    t->flag |= TF_AUTOVALUES;
  }
  if (op && op->ptr && RNA_struct_lookup_property(op->ptr, "axis") &&
      RNA_property_was_set(op->ptr, "axis"))
  {
    RNA_float_get_array(op->ptr, "axis", t->axis);
    // The squared length is compared, and an axis that is practically zero becomes exactly zero
    // instead of being normalised. An axis of (0, 0, 2) becomes (0, 0, 1).
    if (QVI_v3_len_sq(t->axis) <= 1e-35f) {
      QVI_v3_zero(t->axis);
    }
    else {
      QVI_v3_normalize(t->axis);
    }
  }
  if (op && op->ptr && RNA_struct_lookup_property(op->ptr, "constraint_axis") &&
      RNA_property_was_set(op->ptr, "constraint_axis"))
  {
    int axes[3] = {0, 0, 0};
    RNA_boolean_get_array(op->ptr, "constraint_axis", axes);
    // All three flags off means no constraint, even when the property was set. Flags of 1, 1, 0
    // give TC_APPLY with the X and Y bits, in the run's orientation.
    if (axes[0] || axes[1] || axes[2]) {
      const int bits = TC_APPLY | (axes[0] ? TC_AXIS_X : 0) | (axes[1] ? TC_AXIS_Y : 0) |
                       (axes[2] ? TC_AXIS_Z : 0);
      trans_constraint_set_user(t, t->orientation, bits, "%s");
    }
  }
  return 1;
}

// Finds the centre of the current selection for a given pivot setting by building a temporary run
// without operator, event or mode. It returns 1 and writes r_centre when there is something to
// transform. Otherwise it returns 0 and leaves r_centre untouched.
int trans_center_calculate_for_view(bContext *C, int around, float r_centre[3])
{
  TransInfo *t = static_cast<TransInfo *>(MEM_alloc_block_zeroed(sizeof(TransInfo),
                                                                 "TransInfo data"));
  if (!t) {
    return 0;
  }
  t->state = TRANS_RUNNING;
  t->options = 0;
  t->mode = TFM_DUMMY;
  trans_info_init(C, t, nullptr, nullptr);
  // Set after trans_info_init so that the caller's pivot replaces whatever that put there, and
  // before trans_center_calculate, which has to work with it.
  t->around = short(around);
  trans_data_create(C, t);
  int found = 0;
  if (t->count > 0) {
    trans_center_calculate(t);
    QVI_v3_copy(r_centre, t->constraint.center);
    found = 1;
  }
  trans_after_update(C, t);
  trans_free(C, t);
  // trans_free releases what the run holds but not the TransInfo block, which was allocated here.
  MEM_free_block(t);
  return found;
}

/* ---- Mode switching (G, R, S) ---- */

int trans_mode_switch(TransInfo *t, int mode)
{
  // Only translation, rotation, trackball and resize switch among each other; a run in another
  // mode refuses and 0 is returned. Asking for rotation while rotating gives trackball, and asking
  // again gives rotation back. Asking for translation while translating changes nothing.
  int target = 0;
  switch (mode) {
    case TFM_TRANSLATION:
      if (t->mode == TFM_ROTATION || t->mode == TFM_RESIZE || t->mode == TFM_TRACKBALL) {
        target = TFM_TRANSLATION;
      }
      break;
    case TFM_ROTATION:
      if (t->mode == TFM_ROTATION) {
        target = TFM_TRACKBALL;
      }
      else if (t->mode == TFM_TRANSLATION || t->mode == TFM_RESIZE ||
               t->mode == TFM_TRACKBALL)
      {
        target = TFM_ROTATION;
      }
      break;
    case TFM_RESIZE:
      if (t->mode == TFM_TRANSLATION || t->mode == TFM_ROTATION || t->mode == TFM_TRACKBALL) {
        target = TFM_RESIZE;
      }
      break;
    default:
      break;
  }
  if (!target) {
    return 0;
  }
  // The elements go back to their starting values before the new mode is initialised, so that it
  // works from the original data and does not add to what the old mode did. The hard redraw makes
  // the next trans_apply run the new mode without waiting for a pointer move.
  trans_restrictions_clear(t);
  trans_data_restore(t);
  trans_init_mode(t, target);
  snap_init(t, nullptr);
  t->redraw |= TREDRAW_HARD;
  return 1;
}

/* ---- Axis keys ---- */

static const int trans_axis_bit[3] = {TC_AXIS_X, TC_AXIS_Y, TC_AXIS_Z};
// Indexed by the locked axis, each entry holds the two axes left free: locking X (index 0) allows
// Y and Z.
static const int trans_plane_bits[3] = {TC_AXIS_Y | TC_AXIS_Z, TC_AXIS_X | TC_AXIS_Z,
                                        TC_AXIS_X | TC_AXIS_Y};
// The placeholder leaves room for the orientation's name. The 2D texts below have none, since
// those constraints are always global.
static const char *const trans_along_text[3] = {"along %s X", "along %s Y", "along %s Z"};
static const char *const trans_along_2d_text[2] = {"along X", "along Y"};
static const char *const trans_locking_text[3] = {"locking %s X", "locking %s Y",
                                                  "locking %s Z"};

/* The modal "AXIS_*" and "PLANE_*" values: along or locking axis in the run's orientation, or
 * off when the constraint's letter is that axis already. */
static void trans_modal_axis(TransInfo *t, int axis, bool plane, int letter)
{
  if (t->flag & TF_NO_CONSTRAINT) {
    return;
  }
  const bool two_d = trans_view2d_data(t);
  // There is no Z axis to constrain in 2D, and locking one of two axes is not offered, so these
  // requests change nothing and ask for no redraw.
  if (two_d && (axis == 2 || plane)) {
    return;
  }
  // The letters X, Y and Z are consecutive, so axis 1 gives 'Y'. The letter is the one in force
  // when the event arrived.
  if (letter == 'X' + axis) {
    trans_constraint_stop(t);
  }
  else if (two_d) {
    trans_constraint_set_user(t, TRANS_ORIENT_GLOBAL, TC_APPLY | trans_axis_bit[axis],
                              trans_along_2d_text[axis]);
  }
  else if (plane) {
    trans_constraint_set_user(t, t->orientation, TC_APPLY | trans_plane_bits[axis],
                              trans_locking_text[axis]);
  }
  else {
    trans_constraint_set_user(t, t->orientation, TC_APPLY | trans_axis_bit[axis],
                              trans_along_text[axis]);
  }
  t->redraw |= TREDRAW_HARD;
}

/* The X, Y and Z keys: global first, then the run's orientation (local when that is global),
 * then off. */
static void trans_axis_key(TransInfo *t, int axis, int letter)
{
  if (t->flag & TF_NO_CONSTRAINT) {
    return;
  }
  if (trans_view2d_data(t)) {
    if (axis == 2) {
      return;
    }
    if (letter == 'X' + axis) {
      trans_constraint_stop(t);
    }
    else {
      trans_constraint_set_user(t, TRANS_ORIENT_GLOBAL, TC_APPLY | trans_axis_bit[axis],
                                trans_along_2d_text[axis]);
    }
    t->redraw |= TREDRAW_HARD;
    return;
  }
  // The flag follows the Shift presses and releases seen by trans_press_event and
  // trans_release_event, not the shift state of this event.
  const bool plane = (t->modifiers & TM_CONSTRAINT_PLANE) != 0;
  const int bits = TC_APPLY | (plane ? trans_plane_bits[axis] : trans_axis_bit[axis]);
  const char *text = plane ? trans_locking_text[axis] : trans_along_text[axis];
  // With a global run orientation, three presses of X give global X, local X and then no
  // constraint. With another orientation the second press uses that one. Pressing a different axis
  // key starts over at global for the new axis.
  if (letter != 'X' + axis) {
    trans_constraint_set_user(t, TRANS_ORIENT_GLOBAL, bits, text);
  }
  else if (t->constraint.orientation == TRANS_ORIENT_GLOBAL) {
    const int orientation = t->orientation == TRANS_ORIENT_GLOBAL ? TRANS_ORIENT_LOCAL
                                                                  : t->orientation;
    trans_constraint_set_user(t, orientation, bits, text);
  }
  else {
    trans_constraint_stop(t);
  }
  t->redraw |= TREDRAW_HARD;
}

static void trans_prop_radius_scale(TransInfo *t, float factor)
{
  // Without proportional editing the radius is left alone. The factors depend on it, so they are
  // recalculated whenever it changes.
  if (t->flag & TF_PROP_EDIT) {
    t->prop_radius *= factor;
    trans_proportional_factors_calculate(t);
  }
}

/* ---- Event handling ---- */

static void trans_modal_event(TransInfo *t, const wmEvent *event, int letter)
{
  // Cancel and confirm only record the state here; restoring the data and freeing the run are left
  // to trans_end.
  switch (event->state) {
    case TFM_MODAL_CANCEL:
      t->state = TRANS_CANCEL;
      break;
    case TFM_MODAL_CONFIRM:
      t->state = TRANS_CONFIRM;
      break;
    case TFM_MODAL_TRANSLATE:
      trans_mode_switch(t, TFM_TRANSLATION);
      break;
    case TFM_MODAL_ROTATE:
      trans_mode_switch(t, TFM_ROTATION);
      break;
    case TFM_MODAL_RESIZE:
      trans_mode_switch(t, TFM_RESIZE);
      break;
    case TFM_MODAL_SNAP_INV_ON:
      t->modifiers |= TM_SNAP_INVERT;
      t->redraw |= TREDRAW_HARD;
      break;
    case TFM_MODAL_SNAP_INV_OFF:
      t->modifiers &= ~TM_SNAP_INVERT;
      t->redraw |= TREDRAW_HARD;
      break;
    // The toggle has its own bit, apart from the held inversion, so releasing the inversion key
    // does not undo it.
    case TFM_MODAL_SNAP_TOGGLE:
      t->modifiers ^= TM_SNAP_TOGGLE;
      t->redraw |= TREDRAW_HARD;
      break;
    case TFM_MODAL_AXIS_X:
    case TFM_MODAL_AXIS_Y:
    case TFM_MODAL_AXIS_Z:
      // The subtraction turns the value into an axis index from 0 to 2, which needs the three axis
      // values to stay consecutive in the enum. The plane values below rely on the same.
      trans_modal_axis(t, event->state - TFM_MODAL_AXIS_X, false, letter);
      break;
    case TFM_MODAL_PLANE_X:
    case TFM_MODAL_PLANE_Y:
    case TFM_MODAL_PLANE_Z:
      trans_modal_axis(t, event->state - TFM_MODAL_PLANE_X, true, letter);
      break;
    case TFM_MODAL_CONS_OFF:
      if (!(t->flag & TF_NO_CONSTRAINT)) {
        trans_constraint_stop(t);
        t->redraw |= TREDRAW_HARD;
      }
      break;
    case TFM_MODAL_ADD_SNAP:
      snap_point_add(t);
      t->redraw |= TREDRAW_HARD;
      break;
    case TFM_MODAL_REMOVE_SNAP:
      snap_point_remove(t);
      t->redraw |= TREDRAW_HARD;
      break;
    default:
      break;
  }
  // Numeric input sees every modal event, including the increment values, which have no case
  // above.
  t->redraw |= char(numeric_input_event(&t->numeric, event));
}

static void trans_middle_press(TransInfo *t, const wmEvent *event)
{
  if (t->flag & TF_NO_CONSTRAINT) {
    return;
  }
  // With a camera the middle button does not pick an axis: it constrains a translation to local Z,
  // or turns a rotation into a trackball after restoring the data.
  if (t->flag & TF_CAMERA) {
    if (t->mode == TFM_TRANSLATION) {
      trans_constraint_set_user(t, TRANS_ORIENT_LOCAL, TC_APPLY | TC_AXIS_Z, "along %s Z");
    }
    else if (t->mode == TFM_ROTATION) {
      trans_data_restore(t);
      trans_init_mode(t, TFM_TRACKBALL);
    }
  }
  else {
    // While this flag is set, pointer moves turn on TC_SELECT and trans_apply updates the picked
    // axis. Releasing the button clears it. If a constraint is already active, the press removes
    // it instead of starting a pick.
    t->modifiers |= TM_CONSTRAINT_SELECT;
    if (t->constraint.mode & TC_APPLY) {
      trans_constraint_stop(t);
    }
    else {
      // With Shift the axis is picked among those of the run's orientation, otherwise among the
      // global ones, whose name then has to replace the orientation's in orient_name.
      if (event->shift_key) {
        trans_constraint_select_init(t, t->orient_matrix);
      }
      else {
        float identity[3][3];
        QVI_m3_identity(identity);
        QVI_str_copy_bounded(t->orient_name, "global", sizeof(t->orient_name));
        trans_constraint_select_init(t, identity);
      }
      trans_constraint_select_end(t);
    }
  }
  t->redraw |= TREDRAW_HARD;
}

/* A key or button press; returns whether it was consumed. */
static bool trans_press_event(TransInfo *t, const wmEvent *event, int letter)
{
  switch (event->kind) {
    case MIDDLEMOUSE:
      trans_middle_press(t, event);
      break;
    case RIGHTMOUSE:
    case ESC:
      t->state = TRANS_CANCEL;
      break;
    case RET:
    case NUMPAD_ENTER:
      t->state = TRANS_CONFIRM;
      break;
    case SPACE:
      // Alt+Space in the 3D view is left alone so that it does not end the run.
      if (!(t->spacetype == SPACE_VIEW3D && event->alt_key)) {
        t->state = TRANS_CONFIRM;
      }
      break;
    case WHEELUPMOUSE:
    case PAGE_DOWN:
      if (t->flag & TF_AUTOIK) {
        trans_autoik_chain_change(t, -1);
      }
      else {
        // This is the inverse of the 1.1 used for the opposite direction, so one step each way
        // brings a radius of 1.0 to about 0.909 and back to 1.0.
        trans_prop_radius_scale(t, 0.9090909f);
      }
      t->redraw = TREDRAW_HARD;
      break;
    case WHEELDOWNMOUSE:
    case PAGE_UP:
      if (t->flag & TF_AUTOIK) {
        trans_autoik_chain_change(t, 1);
      }
      else {
        trans_prop_radius_scale(t, 1.1f);
      }
      t->redraw = TREDRAW_HARD;
      break;
    case NUMPAD_MINUS:
      if (event->alt_key) {
        trans_prop_radius_scale(t, 0.9090909f);
      }
      t->redraw = TREDRAW_HARD;
      break;
    case NUMPAD_PLUS:
      if (event->alt_key) {
        trans_prop_radius_scale(t, 1.1f);
      }
      t->redraw = TREDRAW_HARD;
      break;
    case C:
      if (event->alt_key) {
        // Switching between connected and plain distance changes what the factors are based on, so
        // the elements are sorted again before the factors are recalculated.
        t->flag ^= TF_PROP_CONNECTED;
        trans_elements_sort_by_distance(t);
        trans_proportional_factors_calculate(t);
        t->redraw = TREDRAW_HARD;
      }
      else {
        trans_constraint_stop(t);
        t->redraw |= TREDRAW_HARD;
      }
      break;
    case O:
      // The falloff steps through 0 to 5 and wraps, so 5 is followed by 0. A run that started with
      // 6 goes to 1 and cannot get back to 6 with this key.
      if (event->shift_key && (t->flag & TF_PROP_EDIT)) {
        /* "RANDOM" (6) is reached only through the property or the tool settings. */
        t->falloff = short((t->falloff + 1) % 6);
        trans_proportional_factors_calculate(t);
        t->redraw |= TREDRAW_HARD;
      }
      break;
    case G:
      trans_mode_switch(t, TFM_TRANSLATION);
      break;
    case R:
      trans_mode_switch(t, TFM_ROTATION);
      break;
    case S:
      trans_mode_switch(t, TFM_RESIZE);
      break;
    case X:
      trans_axis_key(t, 0, letter);
      break;
    case Y:
      trans_axis_key(t, 1, letter);
      break;
    case Z:
      trans_axis_key(t, 2, letter);
      break;
    case LEFT_SHIFT:
    case RIGHT_SHIFT:
      t->modifiers |= TM_CONSTRAINT_PLANE;
      t->redraw |= TREDRAW_HARD;
      break;
    default:
      break;
  }
  t->redraw |= char(numeric_input_event(&t->numeric, event));
  // Consumption is judged by the pending redraw alone. Confirm and cancel keys ask for none
  // themselves; they take effect through t->state.
  return t->redraw != 0;
}

static bool trans_release_event(TransInfo *t, const wmEvent *event)
{
  bool consumed = false;
  if (event->kind == MIDDLEMOUSE) {
    consumed = true;
    if (!(t->flag & TF_NO_CONSTRAINT)) {
      t->modifiers &= ~TM_CONSTRAINT_SELECT;
      trans_constraint_select_end(t);
      t->redraw |= TREDRAW_HARD;
    }
  }
  else if (event->kind == LEFT_SHIFT || event->kind == RIGHT_SHIFT) {
    t->modifiers &= ~TM_CONSTRAINT_PLANE;
    t->redraw |= TREDRAW_HARD;
    consumed = true;
  }
  // A run begun by dragging ends when the same button is let go: a left tweak stored LEFTMOUSE, so
  // the left release confirms. The button test keeps runs started from a key from ending on that
  // key's release.
  if ((t->flag & TF_RELEASE_CONFIRM) && event->kind == t->start_button &&
      (t->start_button == LEFTMOUSE || t->start_button == RIGHTMOUSE))
  {
    t->state = TRANS_CONFIRM;
  }
  return consumed;
}

// Feeds one event to the run and returns 0 when it was consumed or left a redraw pending, 8
// otherwise. It does not apply the mode or end the run; trans_apply and trans_end act on the
// redraw bits and the state it leaves.
int trans_event_handle(TransInfo *t, const wmEvent *event)
{
  // Read before any handler runs, because the handlers change the constraint and have to compare
  // with the one in force when the event came in.
  const int letter = trans_constraint_letter(t);
  bool consumed = false;

  if (trans_mouse_input_event(t, &t->mouse, event)) {
    t->redraw |= TREDRAW_HARD;
  }

  if (event->kind == MOUSEMOVE) {
    if (t->modifiers & TM_CONSTRAINT_SELECT) {
      t->constraint.mode |= TC_SELECT;
    }
    trans_event_region_mouse(t, event, t->mouse_pos);
    // A move asks for a soft redraw only, so several moves taken before the next draw can share
    // one application of the mode.
    t->redraw |= TREDRAW_SOFT;
    if (t->state == TRANS_STARTING) {
      t->state = TRANS_RUNNING;
    }
    // Works from mouse_pos, so the position has to be updated from the event first.
    trans_mouse_input_apply(t, &t->mouse, t->mouse_pos, t->values);
    consumed = true;
  }
  else if (event->kind == EVT_MODAL_MAP) {
    trans_modal_event(t, event, letter);
    // The range test relies on the enum order from TFM_MODAL_CANCEL to TFM_MODAL_REMOVE_SNAP. A
    // value outside it counts as handled only if it left a redraw pending.
    consumed = event->state >= TFM_MODAL_CANCEL && event->state <= TFM_MODAL_REMOVE_SNAP;
  }
  else if (event->state == WM_EVENT_PRESS) {
    consumed = trans_press_event(t, event, letter);
  }
  else if (event->state == WM_EVENT_RELEASE) {
    consumed = trans_release_event(t, event);
  }
  else {
    consumed = true;
  }

  // The mode's own handler comes last, after the shared keys have had their effect, and can still
  // ask for a redraw.
  if (t->event_op) {
    t->redraw |= char(t->event_op(t, event));
  }
  return (consumed || t->redraw) ? 0 : 8;
}

/* ---- Applying and ending ---- */

void trans_apply(bContext *C, TransInfo *t)
{
  /* A confirm taken before the view drew the last pointer moves still applies them: else a run
   * confirmed in the same pass as its moves (a busy machine) would end where it started. */
  if ((t->redraw & TREDRAW_HARD) ||
      ((t->redraw & TREDRAW_SOFT) && (!t->draw_apply_handle || t->state == TRANS_CONFIRM)))
  {
    // The picked axis is brought up to date first, so that the mode below is applied with the
    // constraint the pointer now selects.
    if (t->constraint.mode & TC_SELECT) {
      trans_constraint_select_update(t);
    }
    if (t->apply_op) {
      t->apply_op(t, t->mouse_pos);
    }
    trans_view_redraw_notify(C, t);
    t->redraw = 0;
  }
  else if (t->redraw & TREDRAW_SOFT) {
    // The soft bit is kept here: the requested redraw leads to trans_apply_on_draw, which looks
    // for it and does the real work.
    trans_view_redraw_notify(C, t);
  }
  if (t->options & TO_AUTOCONFIRM) {
    t->state = TRANS_CONFIRM;
  }
  // This comes after redraw was cleared, so the mode is applied again on the next pass while
  // physics goes on, even without a new event.
  if (QKE_ptcache_continue_physics()) {
    t->redraw |= TREDRAW_HARD;
  }
}

void trans_apply_on_draw(const bContext *C, ARegion * /*region*/, void *customdata)
{
  TransInfo *t = static_cast<TransInfo *>(customdata);
  // Adding the hard bit makes trans_apply run the mode instead of asking for another redraw. The
  // callback is registered on the region type, so it may run for several regions; after the first
  // one the soft bit is gone and the others apply nothing.
  if (t->redraw & TREDRAW_SOFT) {
    t->redraw |= TREDRAW_HARD;
    trans_apply(const_cast<bContext *>(C), t);
  }
}

void trans_view_draw(const bContext *C, ARegion * /*region*/, void *customdata)
{
  TransInfo *t = static_cast<TransInfo *>(customdata);
  trans_constraint_draw(C, t);
  trans_prop_circle_draw(C, t);
  snap_draw(C, t);
}

// Returns 1 while the run goes on, 4 once it has been confirmed and 2 once it has been cancelled,
// after which the run's data is freed.
int trans_end(bContext *C, TransInfo *t)
{
  if (t->state != TRANS_CONFIRM && t->state != TRANS_CANCEL) {
    return 1;
  }
  int result = 4;
  if (t->state == TRANS_CANCEL) {
    // The data is restored before trans_after_update, so that the update works on the original
    // values and not on the cancelled ones.
    trans_data_restore(t);
    result = 2;
  }
  trans_after_update(C, t);
  trans_free(C, t);
  // t is still used after trans_free, which leaves the block itself to the caller.
  trans_header_clear(C, t);
  t->undo_name = nullptr;
  trans_view_redraw_notify(C, t);
  return result;
}

/* ---- The modal keymap ---- */

static const EnumPropertyItem trans_modal_items[] = {
    {TFM_MODAL_CANCEL, "CANCEL", 0, "Cancel", ""},
    {TFM_MODAL_CONFIRM, "CONFIRM", 0, "Confirm", ""},
    {TFM_MODAL_TRANSLATE, "TRANSLATE", 0, "Translate", ""},
    {TFM_MODAL_ROTATE, "ROTATE", 0, "Rotate", ""},
    {TFM_MODAL_RESIZE, "RESIZE", 0, "Resize", ""},
    {TFM_MODAL_SNAP_INV_ON, "SNAP_INV_ON", 0, "Invert Snap On", ""},
    {TFM_MODAL_SNAP_INV_OFF, "SNAP_INV_OFF", 0, "Invert Snap Off", ""},
    {TFM_MODAL_SNAP_TOGGLE, "SNAP_TOGGLE", 0, "Snap Toggle", ""},
    {TFM_MODAL_AXIS_X, "AXIS_X", 0, "Orientation X axis", ""},
    {TFM_MODAL_AXIS_Y, "AXIS_Y", 0, "Orientation Y axis", ""},
    {TFM_MODAL_AXIS_Z, "AXIS_Z", 0, "Orientation Z axis", ""},
    {TFM_MODAL_PLANE_X, "PLANE_X", 0, "Orientation X plane", ""},
    {TFM_MODAL_PLANE_Y, "PLANE_Y", 0, "Orientation Y plane", ""},
    {TFM_MODAL_PLANE_Z, "PLANE_Z", 0, "Orientation Z plane", ""},
    {TFM_MODAL_CONS_OFF, "CONS_OFF", 0, "Remove Constraints", ""},
    {TFM_MODAL_ADD_SNAP, "ADD_SNAP", 0, "Add Snap Point", ""},
    {TFM_MODAL_REMOVE_SNAP, "REMOVE_SNAP", 0, "Remove Last Snap Point", ""},
    {TFM_MODAL_INCREMENT_UP, "INCREMENT_UP", 0, "Numinput Increment Up", ""},
    {TFM_MODAL_INCREMENT_DOWN, "INCREMENT_DOWN", 0, "Numinput Increment Down", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

wmKeyMap *trans_modal_keymap_define(wmKeyConfig *keyconf)
{
  // A second call finds the keymap and adds no duplicate items, so a null result may simply mean
  // that it was defined before.
  if (WM_modal_keymap_find_by_name(keyconf, "Transform Modal Map")) {
    return nullptr;
  }
  wmKeyMap *keymap = WM_modal_keymap_ensure(keyconf, "Transform Modal Map", trans_modal_items);
  if (!keymap) {
    return nullptr;
  }
  struct Item {
    int type, val, modifier, value;
  };
  // KM_ANY lets Esc, Enter and the left button work while Shift or Ctrl is held, and lets the
  // release of Ctrl end the inversion whatever else is down. G, R and S need no modifier held. The
  // X, Y and Z keys are not bound here; trans_press_event handles them as plain presses.
  static const Item items[] = {
      {ESC, WM_EVENT_PRESS, KM_ANY, TFM_MODAL_CANCEL},
      {LEFTMOUSE, WM_EVENT_PRESS, KM_ANY, TFM_MODAL_CONFIRM},
      {RET, WM_EVENT_PRESS, KM_ANY, TFM_MODAL_CONFIRM},
      {NUMPAD_ENTER, WM_EVENT_PRESS, KM_ANY, TFM_MODAL_CONFIRM},
      {G, WM_EVENT_PRESS, 0, TFM_MODAL_TRANSLATE},
      {R, WM_EVENT_PRESS, 0, TFM_MODAL_ROTATE},
      {S, WM_EVENT_PRESS, 0, TFM_MODAL_RESIZE},
      {TAB, WM_EVENT_PRESS, KM_SHIFT, TFM_MODAL_SNAP_TOGGLE},
      {LEFT_CTRL, WM_EVENT_PRESS, KM_ANY, TFM_MODAL_SNAP_INV_ON},
      {LEFT_CTRL, WM_EVENT_RELEASE, KM_ANY, TFM_MODAL_SNAP_INV_OFF},
      {A, WM_EVENT_PRESS, 0, TFM_MODAL_ADD_SNAP},
      {A, WM_EVENT_PRESS, KM_ALT, TFM_MODAL_REMOVE_SNAP},
      {UP_ARROW, WM_EVENT_PRESS, 0, TFM_MODAL_INCREMENT_UP},
      {DOWN_ARROW, WM_EVENT_PRESS, 0, TFM_MODAL_INCREMENT_DOWN},
  };
  for (const Item &item : items) {
    WM_modal_keymap_item_add(keymap, item.type, item.val, item.modifier, 0, item.value);
  }
  return keymap;
}
