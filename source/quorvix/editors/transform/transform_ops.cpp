/* The "TRANSFORM_OT_" operator types: thin wrappers that name a mode, declare the properties a
 * redo or a script passes back in and hand the work to the run; the orientation and snap-type
 * operators; the shared property set; the transform keys of each editor. */

#include "transform.h"
#include "transform_orientations.h"
#include "transform_services.h"

#include "ED_screen.h"
#include "ED_mesh.h"
#include "ED_particle.h"
#include "EM_editmesh.h"
#include "ED_view3d.h"
#include "view3d_buttons.h"
#include "view3d_header.h"
#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_motion_path.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "WM_popup_api.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "scene_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <cfloat>
#include <cstring>

// These results are separate bits, so the modal step can join those of the event and of the end of
// the run with an or, test for one and mask another out.
constexpr int OP_RUNNING_MODAL = 1;
constexpr int OP_CANCELLED = 2;
constexpr int OP_FINISHED = 4;
constexpr int OP_PASS_THROUGH = 8;

// Ties an operator's idname to the mode it runs and the function that fills in its type. A null
// idname ends a table of these, so loops test that field before using the others.
struct TransformModeRow {
  const char *idname;
  int mode;
  void (*define)(wmOperatorType *ot);
};

/* ---- Property items ---- */

static const EnumPropertyItem transform_mode_items[] = {
    {TFM_INIT, "INIT", 0, "Init", ""},
    {TFM_DUMMY, "DUMMY", 0, "Dummy", ""},
    {TFM_TRANSLATION, "TRANSLATION", 0, "Translation", ""},
    {TFM_ROTATION, "ROTATION", 0, "Rotation", ""},
    {TFM_RESIZE, "RESIZE", 0, "Resize", ""},
    {TFM_TOSPHERE, "TOSPHERE", 0, "Tosphere", ""},
    {TFM_SHEAR, "SHEAR", 0, "Shear", ""},
    {TFM_WARP, "WARP", 0, "Warp", ""},
    {TFM_SHRINKFATTEN, "SHRINKFATTEN", 0, "Shrinkfatten", ""},
    {TFM_TILT, "TILT", 0, "Tilt", ""},
    {TFM_TRACKBALL, "TRACKBALL", 0, "Trackball", ""},
    {TFM_PUSHPULL, "PUSHPULL", 0, "Pushpull", ""},
    {TFM_CREASE, "CREASE", 0, "Crease", ""},
    {TFM_MIRROR, "MIRROR", 0, "Mirror", ""},
    {TFM_BONESIZE, "BONESIZE", 0, "Bonesize", ""},
    {TFM_BONE_ENVELOPE, "BONE_ENVELOPE", 0, "Bone_Envelope", ""},
    {TFM_CURVE_SHRINKFATTEN, "CURVE_SHRINKFATTEN", 0, "Curve_Shrinkfatten", ""},
    {TFM_BONE_ROLL, "BONE_ROLL", 0, "Bone_Roll", ""},
    {TFM_TIME_TRANSLATE, "TIME_TRANSLATE", 0, "Time_Translate", ""},
    {TFM_TIME_SLIDE, "TIME_SLIDE", 0, "Time_Slide", ""},
    {TFM_TIME_SCALE, "TIME_SCALE", 0, "Time_Scale", ""},
    {TFM_TIME_EXTEND, "TIME_EXTEND", 0, "Time_Extend", ""},
    {TFM_BAKE_TIME, "BAKE_TIME", 0, "Bake_Time", ""},
    {TFM_BEVEL, "BEVEL", 0, "Bevel", ""},
    {TFM_BWEIGHT, "BWEIGHT", 0, "Bweight", ""},
    {TFM_ALIGN, "ALIGN", 0, "Align", ""},
    {TFM_EDGESLIDE, "EDGESLIDE", 0, "Edge Slide", ""},
    {TFM_SEQSLIDE, "SEQSLIDE", 0, "Sequence Slide", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Used in two ways: as the fixed item list when the property is defined, and as the head of the
// list that rna_transform_orientation_items builds for each scene.
static const EnumPropertyItem builtin_orientation_items[] = {
    {TRANS_ORIENT_GLOBAL, "GLOBAL", 0, "Global", ""},
    {TRANS_ORIENT_NORMAL, "NORMAL", 0, "Normal", ""},
    {TRANS_ORIENT_GIMBAL, "GIMBAL", 0, "Gimbal", ""},
    {TRANS_ORIENT_LOCAL, "LOCAL", 0, "Local", ""},
    {TRANS_ORIENT_VIEW, "VIEW", 0, "View", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem proportional_items[] = {
    {0, "DISABLED", 0, "Disable", ""},
    {1, "ENABLED", 0, "Enable", ""},
    {2, "CONNECTED", 0, "Connected", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem falloff_items[] = {
    {PROP_SMOOTH, "SMOOTH", 0, "Smooth", ""},
    {PROP_SPHERE, "SPHERE", 0, "Sphere", ""},
    {PROP_ROOT, "ROOT", 0, "Root", ""},
    {PROP_SHARP, "SHARP", 0, "Sharp", ""},
    {PROP_LIN, "LINEAR", 0, "Linear", ""},
    {PROP_CONST, "CONSTANT", 0, "Constant", ""},
    {PROP_RANDOM, "RANDOM", 0, "Random", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem snap_target_items[] = {
    {0, "CLOSEST", 0, "Closest", "Snap closest point onto target"},
    {1, "CENTER", 0, "Center", "Snap center onto target"},
    {2, "MEDIAN", 0, "Median", "Snap median onto target"},
    {3, "ACTIVE", 0, "Active", "Snap active onto target"},
    {0, nullptr, 0, nullptr, nullptr},
};

// snap_type_exec stores the chosen value in the tool settings as a char, so values added here must
// fit in one.
static const EnumPropertyItem snap_element_items[] = {
    {0, "INCREMENT", 0, "Increment", "Snap to increments of grid"},
    {1, "VERTEX", 0, "Vertex", "Snap to vertices"},
    {2, "EDGE", 0, "Edge", "Snap to edges"},
    {3, "FACE", 0, "Face", "Snap to faces"},
    {4, "VOLUME", 0, "Volume", "Snap to volume"},
    {0, nullptr, 0, nullptr, nullptr},
};

// Builds the list anew on each call: the built-in orientations, then the scene's own. Setting
// *free to 1 hands the array over to the caller to free. With a null context, or a scene without
// its own orientations, only the built-in items are listed.
EnumPropertyItem *rna_transform_orientation_items(bContext *C, PointerRNA * /*ptr*/, int *free)
{
  EnumPropertyItem *items = nullptr;
  int count = 0;
  for (const EnumPropertyItem *it = builtin_orientation_items; it->identifier; it++) {
    RNA_enum_item_append(&items, &count, it);
  }
  Scene *scene = C ? CTX_get_scene(C) : nullptr;
  if (scene && scene->transform_spaces.first) {
    RNA_enum_item_append_separator(&items, &count);
    // A custom orientation has no stored value; its number is its place in the scene's list, so
    // the third is TRANS_ORIENT_CUSTOM + 2. Removing one shifts the numbers of those after it. The
    // delete operator subtracts the same base to get back to the index.
    int value = TRANS_ORIENT_CUSTOM;
    for (auto *ts = static_cast<TransformOrientation *>(scene->transform_spaces.first); ts;
         ts = ts->next, value++)
    {
      const EnumPropertyItem item = {value, ts->name, 0, ts->name, ""};
      RNA_enum_item_append(&items, &count, &item);
    }
  }
  RNA_enum_item_terminate(&items, &count);
  *free = 1;
  return items;
}

// The static items are what the property is registered with; the callback adds the custom
// orientations of the scene once there is a context to read them from.
static PropertyRNA *def_orientation_enum(wmOperatorType *ot, const char *identifier)
{
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, identifier, builtin_orientation_items, 0,
                                   "Orientation", "Transformation orientation");
  RNA_def_enum_item_callback(prop, rna_transform_orientation_items);
  return prop;
}

// Each bit adds a group of properties that other code finds by these names, so a renamed string
// breaks redo and scripts. The function is also installed as a hook for the mesh operators, which
// get the same set. The value property isn't defined here but by each operator.
void transform_properties_define(wmOperatorType *ot, int bits)
{
  void *srna = ot->props_struct;
  if (bits & TFM_PROP_AXIS) {
    PropertyRNA *prop = RNA_def_property(srna, "axis", PROP_FLOAT, PROP_DIRECTION);
    RNA_def_property_array(prop, 3);
    RNA_def_property_ui_text_set(prop, "Axis", "The axis around which the transformation occurs");
  }
  if (bits & TFM_PROP_CONSTRAINT) {
    RNA_def_boolean_xyz_prop(srna, "constraint_axis", 3, nullptr, "Constraint Axis", "");
    def_orientation_enum(ot, "constraint_orientation");
  }
  if (bits & TFM_PROP_MIRROR) {
    RNA_def_boolean_prop(srna, "mirror", 0, "Mirror Editing", "");
  }
  if (bits & TFM_PROP_PROPORTIONAL) {
    RNA_def_enum(srna, "proportional", proportional_items, 0, "Proportional Editing", "");
    RNA_def_enum(srna, "proportional_editing_falloff", falloff_items, 0,
                 "Proportional Editing Falloff", "Falloff type for proportional editing mode.");
    RNA_def_float_prop(srna, "proportional_size", 1.0f, 0.0f, FLT_MAX, "Proportional Size", "",
                       0.0f, 100.0f);
  }
  // The target and align bits count only together with the snap bit; without it they add nothing.
  if (bits & TFM_PROP_SNAP) {
    RNA_def_boolean_prop(srna, "snap", 0, "Use Snapping Options", "");
    if (bits & TFM_PROP_SNAP_TARGET) {
      RNA_def_enum(srna, "snap_target", snap_target_items, 0, "Target", "");
      RNA_def_float_xyz_prop(srna, "snap_point", 3, nullptr, -FLT_MAX, FLT_MAX, "Point", "",
                             -FLT_MAX, FLT_MAX);
    }
    if (bits & TFM_PROP_SNAP_ALIGN) {
      RNA_def_boolean_prop(srna, "snap_align", 0, "Align with Point Normal", "");
      RNA_def_float_xyz_prop(srna, "snap_normal", 3, nullptr, -FLT_MAX, FLT_MAX, "Normal", "",
                             -FLT_MAX, FLT_MAX);
    }
  }
  // Defined whatever the bits are, since every operator using this set can be started by a drag;
  // the node editor's keys switch it on.
  RNA_def_boolean_prop(srna, "release_confirm", 0, "Confirm on Release",
                       "Always confirm operation when releasing button");
}

/* ---- The transform operators ---- */

static const TransformModeRow *transform_mode_row(const char *idname);

// The area polls return an int while an operator type wants a bool, so these small functions
// convert the result.
static bool poll_area(bContext *C)
{
  return ED_poll_area_active(C) != 0;
}
static bool poll_editmesh(bContext *C)
{
  return ED_poll_editmesh(C) != 0;
}
static bool poll_editcurve(bContext *C)
{
  return ED_poll_editcurve(C) != 0;
}
static bool poll_sequencer(bContext *C)
{
  return ED_poll_sequencer_active(C) != 0;
}

// Ends the life of the run's data, whichever way the run ended. Clearing customdata matters
// because transformop_start takes a set pointer as a sign that the run has already begun. Anything
// still needed from the data must be read before this call.
static void transformop_release(bContext * /*C*/, wmOperator *op)
{
  MEM_free_block(op->customdata);
  op->customdata = nullptr;
  QKE_globals.moving = 0;
}

// Allocates the run's data and begins the run, returning zero when it could not begin. The data is
// attached to the operator and the moving flag set even then, so a caller that gets zero must call
// transformop_release.
static int transformop_start(wmOperator *op, bContext *C, const wmEvent *event)
{
  // An invoke with a preset value goes on to transformop_exec, which calls this again; the second
  // call must keep the run that is already under way.
  if (op->customdata) {
    return 1;
  }
  auto *t = static_cast<TransInfo *>(MEM_alloc_block_zeroed(sizeof(TransInfo), "TransInfo data"));
  const TransformModeRow *row = transform_mode_row(op->type->idname);
  // Operators in the mode table have their mode fixed by their row. TRANSFORM_OT_transform has no
  // row, so its mode comes from the property, as it would for a row with mode -1.
  const int mode = row && row->mode != -1 ? row->mode : RNA_enum_get(op->ptr, "mode");
  const int result = trans_run_begin(C, t, op, event, mode);
  QKE_globals.moving = 1;
  op->customdata = t;
  return result;
}

// Runs the whole transform in one go, with no event, for scripts and redo or when invoke finds a
// preset value. The settings are saved to the operator after the end and before the release,
// because saving reads the run's data.
static int transformop_exec(bContext *C, wmOperator *op)
{
  if (!transformop_start(op, C, nullptr)) {
    /* The window manager never cancels an operator whose start failed: free here. */
    transformop_release(C, op);
    return OP_CANCELLED;
  }
  auto *t = static_cast<TransInfo *>(op->customdata);
  // With no user to confirm, the run is marked to confirm itself, so that the one apply and end
  // below complete it.
  t->options |= TO_AUTOCONFIRM;
  trans_apply(C, t);
  trans_end(C, t);
  trans_properties_save(C, t, op);
  transformop_release(C, op);
  return OP_FINISHED;
}

static int transformop_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  if (!transformop_start(op, C, event)) {
    transformop_release(C, op);
    return OP_CANCELLED;
  }
  // The lookup comes first because not every operator has a value: the mirror operator defines
  // none. A value set by the caller means the result is already known, so the transform runs at
  // once and never waits for the mouse.
  if (RNA_struct_lookup_property(op->ptr, "value") && RNA_property_was_set(op->ptr, "value")) {
    return transformop_exec(C, op);
  }
  // From here the run lives across events: the data stays on the operator, and either
  // transformop_modal or transformop_cancel releases it.
  WM_event_add_modal_op_handler(C, op);
  op->flag |= 1;
  return OP_RUNNING_MODAL;
}

// One step per event: the event changes the state, the apply acts on it, and trans_end reports
// whether the run is over. In that order a confirming event still gets a last apply before the run
// ends.
static int transformop_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *t = static_cast<TransInfo *>(op->customdata);
  int result = trans_event_handle(t, event);
  trans_apply(C, t);
  result |= trans_end(C, t);
  // While the running bit is set, the data must stay for the next event, so this returns before
  // anything is saved or freed.
  if (result & OP_RUNNING_MODAL) {
    return result;
  }
  trans_properties_save(C, t, op);
  transformop_release(C, op);
  // The event that ends the run is used up, so the pass-through bit is removed. If the handler
  // gave 8 and the end gave 4, the joined 12 becomes 4, plain finished.
  return result & ~OP_PASS_THROUGH;
}

static int transformop_cancel(bContext *C, wmOperator *op)
{
  auto *t = static_cast<TransInfo *>(op->customdata);
  if (t) {
    // The state has to be set before trans_end, which then ends the run as cancelled rather than
    // confirmed.
    t->state = TRANS_CANCEL;
    trans_end(C, t);
    trans_properties_save(C, t, op);
  }
  transformop_release(C, op);
  return OP_CANCELLED;
}

// Fills in what all the transform operators share; the caller then adds its own properties. The
// idname must be spelled as in the mode table, since transform_mode_row compares the strings to
// find the mode.
static void transform_type_common(wmOperatorType *ot, const char *name, const char *idname,
                                  const char *tip, bool (*poll)(bContext *))
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING;
  ot->on_invoke = transformop_invoke;
  ot->on_exec = transformop_exec;
  ot->on_modal = transformop_modal;
  ot->on_cancel = transformop_cancel;
  ot->on_poll = poll;
}

// Defines a value of two to four floats with no real limit. Where a default is passed, the callers
// keep it in a static array, so the pointer stays valid after the define function returns.
static void def_xyz_value(wmOperatorType *ot, int len, const float *def, const char *name)
{
  RNA_def_float_xyz_prop(ot->props_struct, "value", len, def, -FLT_MAX, FLT_MAX, name, "",
                         -FLT_MAX, FLT_MAX);
}

static void def_float_value(wmOperatorType *ot, const char *name)
{
  RNA_def_float_prop(ot->props_struct, "value", 0.0f, -FLT_MAX, FLT_MAX, name, "", -FLT_MAX,
                     FLT_MAX);
}

// The same pair is passed as hard and as soft limits, so a factor can't be set beyond the range
// the slider shows.
static void def_factor_value(wmOperatorType *ot, float min, float max)
{
  RNA_def_float_factor_prop(ot->props_struct, "value", 0.0f, min, max, "Factor", "", min, max);
}

// Only the soft limits vary; the hard ones are open. Rotate's slider spans one full turn each way,
// yet a script can still pass a larger angle.
static void def_angle_value(wmOperatorType *ot, float softmin, float softmax)
{
  RNA_def_float_euler_prop(ot->props_struct, "value", 1, nullptr, -FLT_MAX, FLT_MAX, "Angle", "",
                           softmin, softmax);
}

constexpr float TWO_PI_F = 6.2831855f;

static void TRANSFORM_OT_translate(wmOperatorType *ot)
{
  transform_type_common(ot, "Translate", "TRANSFORM_OT_translate", "Translate selected items",
                        poll_area);
  def_xyz_value(ot, 3, nullptr, "Vector");
  transform_properties_define(ot, 0x7B);
}

static void TRANSFORM_OT_resize(wmOperatorType *ot)
{
  // A scale of 1 on each axis changes nothing, which makes it the neutral default here, where
  // translate passes none.
  static const float one[3] = {1.0f, 1.0f, 1.0f};
  transform_type_common(ot, "Resize", "TRANSFORM_OT_resize", "Resize selected items", poll_area);
  def_xyz_value(ot, 3, one, "Vector");
  transform_properties_define(ot, 0x5B);
}

static void TRANSFORM_OT_trackball(wmOperatorType *ot)
{
  static const float one[2] = {1.0f, 1.0f};
  transform_type_common(ot, "Trackball", "TRANSFORM_OT_trackball",
                        "Trackball style rotation of selected items", poll_area);
  def_xyz_value(ot, 2, one, "angle");
  transform_properties_define(ot, 0x0B);
}

static void TRANSFORM_OT_rotate(wmOperatorType *ot)
{
  transform_type_common(ot, "Rotate", "TRANSFORM_OT_rotate", "Rotate selected items", poll_area);
  def_angle_value(ot, -TWO_PI_F, TWO_PI_F);
  transform_properties_define(ot, 0x5F);
}

// Needs a curve in edit mode, unlike the other angle operators, which only ask for an active area.
static void TRANSFORM_OT_tilt(wmOperatorType *ot)
{
  transform_type_common(ot, "Tilt", "TRANSFORM_OT_tilt",
                        "Tilt selected control vertices of 3d curve", poll_editcurve);
  def_angle_value(ot, -TWO_PI_F, TWO_PI_F);
  transform_properties_define(ot, 0x4B);
}

static void TRANSFORM_OT_warp(wmOperatorType *ot)
{
  transform_type_common(ot, "Warp", "TRANSFORM_OT_warp", "Warp selected items around the cursor",
                        poll_area);
  def_angle_value(ot, 0.0f, 1.0f);
  transform_properties_define(ot, 0x0B);
}

static void TRANSFORM_OT_shear(wmOperatorType *ot)
{
  transform_type_common(ot, "Shear", "TRANSFORM_OT_shear",
                        "Shear selected items along the horizontal screen axis", poll_area);
  def_float_value(ot, "Offset");
  transform_properties_define(ot, 0x0B);
}

static void TRANSFORM_OT_push_pull(wmOperatorType *ot)
{
  transform_type_common(ot, "Push/Pull", "TRANSFORM_OT_push_pull", "Push/Pull selected items",
                        poll_area);
  def_float_value(ot, "Distance");
  transform_properties_define(ot, 0x0B);
}

// Limited to mesh editing by its poll, as are the edge slide and edge crease operators.
static void TRANSFORM_OT_shrink_fatten(wmOperatorType *ot)
{
  transform_type_common(ot, "Shrink/Fatten", "TRANSFORM_OT_shrink_fatten",
                        "Shrink/fatten selected vertices along normals", poll_editmesh);
  def_float_value(ot, "Offset");
  transform_properties_define(ot, 0x0B);
}

static void TRANSFORM_OT_tosphere(wmOperatorType *ot)
{
  transform_type_common(ot, "To Sphere", "TRANSFORM_OT_tosphere",
                        "Move selected vertices outward in a spherical shape around mesh center",
                        poll_area);
  def_factor_value(ot, 0.0f, 1.0f);
  transform_properties_define(ot, 0x0B);
}

// No value is defined, so invoke can't take the direct path and always starts a modal run.
static void TRANSFORM_OT_mirror(wmOperatorType *ot)
{
  transform_type_common(ot, "Mirror", "TRANSFORM_OT_mirror",
                        "Mirror selected vertices around one or more axes", poll_area);
  transform_properties_define(ot, 0x42);
}

static void TRANSFORM_OT_edge_slide(wmOperatorType *ot)
{
  transform_type_common(ot, "Edge Slide", "TRANSFORM_OT_edge_slide", "Slide an edge loop along a mesh",
                        poll_editmesh);
  // The sign picks the side: the factor runs from -1 to 1, with 0, the default, in the middle.
  def_factor_value(ot, -1.0f, 1.0f);
  transform_properties_define(ot, 0x09);
}

static void TRANSFORM_OT_edge_crease(wmOperatorType *ot)
{
  transform_type_common(ot, "Edge Crease", "TRANSFORM_OT_edge_crease", "Change the crease of edges",
                        poll_editmesh);
  def_factor_value(ot, -1.0f, 1.0f);
  transform_properties_define(ot, 0x08);
}

// The two components are the horizontal and vertical shift that the sequence slide mode reads from
// its values.
static void TRANSFORM_OT_seq_slide(wmOperatorType *ot)
{
  static const float one[2] = {1.0f, 1.0f};
  transform_type_common(ot, "Sequence Slide", "TRANSFORM_OT_seq_slide",
                        "Slide a sequence strip in time", poll_sequencer);
  def_xyz_value(ot, 2, one, "angle");
  transform_properties_define(ot, 0x08);
}

// The generic operator: it can run any mode in transform_mode_items, including the time modes that
// have no operator of their own. Its value has four components so that one property can serve
// every mode. It must stay out of the table below, or its mode property would be ignored.
static void TRANSFORM_OT_transform(wmOperatorType *ot)
{
  transform_type_common(ot, "Transform", "TRANSFORM_OT_transform",
                        "Transform selected items by mode type", poll_area);
  RNA_def_enum(ot->props_struct, "mode", transform_mode_items, 0, "Mode", "");
  def_xyz_value(ot, 4, nullptr, "Values");
  transform_properties_define(ot, 0x7F);
}

// The one list behind three things: the mode lookup at the start of a run, the registration of the
// types and the assignment of the modal keymap. A new operator with a fixed mode needs only a row
// here and its define function. The last row, with a null idname, ends every loop.
static const TransformModeRow transform_operator_modes[] = {
    {"TRANSFORM_OT_translate", TFM_TRANSLATION, TRANSFORM_OT_translate},
    {"TRANSFORM_OT_rotate", TFM_ROTATION, TRANSFORM_OT_rotate},
    {"TRANSFORM_OT_tosphere", TFM_TOSPHERE, TRANSFORM_OT_tosphere},
    {"TRANSFORM_OT_resize", TFM_RESIZE, TRANSFORM_OT_resize},
    {"TRANSFORM_OT_shear", TFM_SHEAR, TRANSFORM_OT_shear},
    {"TRANSFORM_OT_warp", TFM_WARP, TRANSFORM_OT_warp},
    {"TRANSFORM_OT_shrink_fatten", TFM_SHRINKFATTEN, TRANSFORM_OT_shrink_fatten},
    {"TRANSFORM_OT_push_pull", TFM_PUSHPULL, TRANSFORM_OT_push_pull},
    {"TRANSFORM_OT_tilt", TFM_TILT, TRANSFORM_OT_tilt},
    {"TRANSFORM_OT_trackball", TFM_TRACKBALL, TRANSFORM_OT_trackball},
    {"TRANSFORM_OT_mirror", TFM_MIRROR, TRANSFORM_OT_mirror},
    {"TRANSFORM_OT_edge_slide", TFM_EDGESLIDE, TRANSFORM_OT_edge_slide},
    {"TRANSFORM_OT_edge_crease", TFM_CREASE, TRANSFORM_OT_edge_crease},
    {"TRANSFORM_OT_seq_slide", TFM_SEQSLIDE, TRANSFORM_OT_seq_slide},
    {nullptr, 0, nullptr},
};

// A linear search by exact name. Null is a normal answer, and transformop_start takes it to mean
// that the mode is in the operator's properties.
static const TransformModeRow *transform_mode_row(const char *idname)
{
  for (const TransformModeRow *row = transform_operator_modes; row->idname; row++) {
    if (strcmp(row->idname, idname) == 0) {
      return row;
    }
  }
  return nullptr;
}

/* ---- Orientation and snap operators ---- */

static int select_orientation_exec(bContext *C, wmOperator *op)
{
  // The value uses the numbering of rna_transform_orientation_items, so it can name a built-in
  // orientation or one of the scene's. The notifier then makes the 3D view show the change.
  transform_orientation_select_value(C, RNA_enum_get(op->ptr, "orientation"));
  WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_VIEW3D, CTX_get_view3d_space(C));
  return OP_FINISHED;
}

// Only opens a menu with one entry per orientation. Picking an entry runs the same operator again
// with the property set, which goes through exec. This call has changed nothing yet, so it returns
// cancelled and leaves no undo step.
static int select_orientation_invoke(bContext *C, wmOperator * /*op*/, const wmEvent * /*event*/)
{
  uiPupMenuRecord *record = uiPupMenuBegin(C, "Orientation", 0);
  uiItemsOpEnum(uiPupMenuLayout(record), "TRANSFORM_OT_select_orientation", "orientation");
  uiPupMenuFinish(C, record);
  return OP_CANCELLED;
}

static void TRANSFORM_OT_select_orientation(wmOperatorType *ot)
{
  ot->ui_name = "Select Orientation";
  ot->idname = "TRANSFORM_OT_select_orientation";
  ot->tip = "Select transformation orientation";
  ot->flag = OPTYPE_UNDO;
  ot->on_invoke = select_orientation_invoke;
  ot->on_exec = select_orientation_exec;
  ot->on_poll = poll_area;
  def_orientation_enum(ot, "orientation");
}

// Removes the orientation the 3D view is using, not one named by a property. The view's twmode
// counts custom orientations from TRANS_ORIENT_CUSTOM, so a twmode of that plus 2 gives index 2.
static int delete_orientation_exec(bContext *C, wmOperator * /*op*/)
{
  View3D *v3d = CTX_get_view3d_space(C);
  if (v3d) {
    transform_orientation_remove_index(C, v3d->twmode - TRANS_ORIENT_CUSTOM);
  }
  // Two notifiers are sent because two things change: the orientation the view uses and the list
  // kept in the scene.
  WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_VIEW3D, v3d);
  WM_notifier_add(C, NOTIFY_SCENE | NOTIFY_ACTION_EDITED, CTX_get_scene(C));
  return OP_FINISHED;
}

static int delete_orientation_invoke(bContext *C, wmOperator *op, const wmEvent * /*event*/)
{
  return delete_orientation_exec(C, op);
}

// Delete is offered only in a 3D view whose orientation is numbered above the built-in ones. Exec
// relies on this, as its subtraction would give a negative index for a built-in orientation.
static bool delete_orientation_poll(bContext *C)
{
  if (!ED_poll_area_active(C)) {
    return false;
  }
  View3D *v3d = CTX_get_view3d_space(C);
  return v3d && v3d->twmode > TRANS_ORIENT_GIMBAL;
}

static void TRANSFORM_OT_delete_orientation(wmOperatorType *ot)
{
  ot->ui_name = "Delete Orientation";
  ot->idname = "TRANSFORM_OT_delete_orientation";
  ot->tip = "Delete transformation orientation";
  ot->flag = OPTYPE_UNDO;
  ot->on_invoke = delete_orientation_invoke;
  ot->on_exec = delete_orientation_exec;
  ot->on_poll = delete_orientation_poll;
}

// Reads the three properties and leaves the work to transform_orientation_create, which gets the
// operator's reports so it can tell the user about problems. The use flag asks for the new
// orientation to be selected, and overwrite for one of the same name to be replaced.
static int create_orientation_exec(bContext *C, wmOperator *op)
{
  char name[36] = {};
  const int use = RNA_boolean_get(op->ptr, "use");
  const int overwrite = RNA_boolean_get(op->ptr, "overwrite");
  RNA_string_get(op->ptr, "name", name);
  name[sizeof(name) - 1] = '\0';
  transform_orientation_create(C, op->reports, name, use, overwrite);
  WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_VIEW3D, CTX_get_view3d_space(C));
  WM_notifier_add(C, NOTIFY_SCENE | NOTIFY_ACTION_EDITED, CTX_get_scene(C));
  return OP_FINISHED;
}

// No menu or dialog is opened: the properties as set by the key or the caller are used at once,
// with their defaults for the rest.
static int create_orientation_invoke(bContext *C, wmOperator *op, const wmEvent * /*event*/)
{
  return create_orientation_exec(C, op);
}

static void TRANSFORM_OT_create_orientation(wmOperatorType *ot)
{
  ot->ui_name = "Create Orientation";
  ot->idname = "TRANSFORM_OT_create_orientation";
  ot->tip = "Create transformation orientation from selection";
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  ot->on_invoke = create_orientation_invoke;
  ot->on_exec = create_orientation_exec;
  ot->on_poll = poll_area;
  RNA_def_string_prop(ot->props_struct, "name", "", TRANS_ORIENT_NAME_MAX, "Name",
                      "Text to insert at the cursor position.");
  RNA_def_boolean_prop(ot->props_struct, "use", 0, "Use after creation",
                       "Select orientation after its creation");
  RNA_def_boolean_prop(ot->props_struct, "overwrite", 0, "Overwrite previous",
                       "Overwrite previously created orientation with same name");
}

static int snap_type_exec(bContext *C, wmOperator *op)
{
  // Without tool settings nothing is stored, but the notifier is still sent and the operator still
  // reports that it finished.
  if (ToolSettings *ts = CTX_get_tool_settings(C)) {
    ts->snap_mode = char(RNA_enum_get(op->ptr, "type"));
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_TOOL_SETTINGS, nullptr);
  return OP_FINISHED;
}

static void TRANSFORM_OT_snap_type(wmOperatorType *ot)
{
  ot->ui_name = "Snap Type";
  ot->idname = "TRANSFORM_OT_snap_type";
  ot->tip = "Set the snap element type";
  ot->flag = OPTYPE_UNDO;
  ot->on_invoke = WM_menu_invoke;
  ot->on_exec = snap_type_exec;
  ot->on_poll = poll_area;
  // WM_menu_invoke builds its menu from menu_prop, so the enum has to be assigned there and not
  // just defined.
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", snap_element_items, 0, "Type",
                               "Set the snap element type");
}

// Registers the operators with a fixed mode from the table, then the generic one and the
// orientation and snap operators, which aren't in it. An operator type must be registered here
// before the keymap items below can run it.
void ED_transform_operatortypes(void)
{
  for (const TransformModeRow *row = transform_operator_modes; row->idname; row++) {
    WM_operatortype_register(row->define);
  }
  WM_operatortype_register(TRANSFORM_OT_transform);
  WM_operatortype_register(TRANSFORM_OT_select_orientation);
  WM_operatortype_register(TRANSFORM_OT_create_orientation);
  WM_operatortype_register(TRANSFORM_OT_delete_orientation);
  WM_operatortype_register(TRANSFORM_OT_snap_type);
}

/* ---- Keymap items ---- */

struct TransformKey {
  const char *idname;
  int type, value, modifier;
  const char *prop; /* an int ("mode") or boolean property set on the item, or null */
  int prop_value;
};

// Ends a key list: the loop stops at the null idname, so every list must finish with it.
#define TK_END {nullptr, 0, 0, 0, nullptr, 0}
#define TRANSLATE "TRANSFORM_OT_translate"
#define ROTATE "TRANSFORM_OT_rotate"
#define RESIZE "TRANSFORM_OT_resize"
#define MODAL "TRANSFORM_OT_transform"
#define SNAP_TOGGLE "WM_OT_context_toggle"

// S is bound three times and told apart by its modifiers: alone it resizes, with Shift and Alt it
// runs the sphere mode, and with Ctrl added it shears. Creating an orientation by key sets "use",
// so the new one is selected right away.
static const TransformKey keys_view3d[] = {
    {TRANSLATE, G, WM_EVENT_PRESS, 0, nullptr, 0},
    {TRANSLATE, EVT_TWEAK_S, KM_ANY, 0, nullptr, 0},
    {ROTATE, R, WM_EVENT_PRESS, 0, nullptr, 0},
    {RESIZE, S, WM_EVENT_PRESS, 0, nullptr, 0},
    {"TRANSFORM_OT_warp", W, WM_EVENT_PRESS, KM_SHIFT, nullptr, 0},
    {"TRANSFORM_OT_tosphere", S, WM_EVENT_PRESS, KM_SHIFT | KM_ALT, nullptr, 0},
    {"TRANSFORM_OT_shear", S, WM_EVENT_PRESS, KM_SHIFT | KM_CTRL | KM_ALT, nullptr, 0},
    {"TRANSFORM_OT_select_orientation", SPACE, WM_EVENT_PRESS, KM_ALT, nullptr, 0},
    {"TRANSFORM_OT_create_orientation", SPACE, WM_EVENT_PRESS, KM_CTRL | KM_ALT, "use", 1},
    {"TRANSFORM_OT_mirror", M, WM_EVENT_PRESS, KM_CTRL, nullptr, 0},
    {SNAP_TOGGLE, TAB, WM_EVENT_PRESS, KM_SHIFT, nullptr, 0},
    {"TRANSFORM_OT_snap_type", TAB, WM_EVENT_PRESS, KM_SHIFT | KM_CTRL, nullptr, 0},
    TK_END,
};
// Keys on the curves move in time and value, so the normal translate, rotate and resize operators
// apply. Only extend goes through the generic operator, as it has none of its own.
static const TransformKey keys_graph[] = {
    {TRANSLATE, G, WM_EVENT_PRESS, 0, nullptr, 0},
    {TRANSLATE, EVT_TWEAK_S, KM_ANY, 0, nullptr, 0},
    {MODAL, E, WM_EVENT_PRESS, 0, "mode", TFM_TIME_EXTEND},
    {ROTATE, R, WM_EVENT_PRESS, 0, nullptr, 0},
    {RESIZE, S, WM_EVENT_PRESS, 0, nullptr, 0},
    TK_END,
};
static const TransformKey keys_image[] = {
    {TRANSLATE, G, WM_EVENT_PRESS, 0, nullptr, 0},
    {TRANSLATE, EVT_TWEAK_S, KM_ANY, 0, nullptr, 0},
    {ROTATE, R, WM_EVENT_PRESS, 0, nullptr, 0},
    {RESIZE, S, WM_EVENT_PRESS, 0, nullptr, 0},
    {"TRANSFORM_OT_mirror", M, WM_EVENT_PRESS, KM_CTRL, nullptr, 0},
    {SNAP_TOGGLE, TAB, WM_EVENT_PRESS, KM_SHIFT, nullptr, 0},
    TK_END,
};
// G and the drag run the sequence slide, which keeps strips on whole frames and channels, in place
// of the general translate.
static const TransformKey keys_sequencer[] = {
    {"TRANSFORM_OT_seq_slide", G, WM_EVENT_PRESS, 0, nullptr, 0},
    {"TRANSFORM_OT_seq_slide", EVT_TWEAK_S, KM_ANY, 0, nullptr, 0},
    {MODAL, E, WM_EVENT_PRESS, 0, "mode", TFM_TIME_EXTEND},
    TK_END,
};
// Every entry here uses the generic operator with a mode, because the time modes have no rows in
// the operator table.
static const TransformKey keys_dopesheet[] = {
    {MODAL, G, WM_EVENT_PRESS, 0, "mode", TFM_TIME_TRANSLATE},
    {MODAL, EVT_TWEAK_S, KM_ANY, 0, "mode", TFM_TIME_TRANSLATE},
    {MODAL, E, WM_EVENT_PRESS, 0, "mode", TFM_TIME_EXTEND},
    {MODAL, S, WM_EVENT_PRESS, 0, "mode", TFM_TIME_SCALE},
    {MODAL, T, WM_EVENT_PRESS, 0, "mode", TFM_TIME_SLIDE},
    TK_END,
};
// Moving uses the translation mode here, not the time translate of the dopesheet, while extend and
// scale are the same time modes as there.
static const TransformKey keys_nla[] = {
    {MODAL, G, WM_EVENT_PRESS, 0, "mode", TFM_TRANSLATION},
    {MODAL, EVT_TWEAK_S, KM_ANY, 0, "mode", TFM_TRANSLATION},
    {MODAL, E, WM_EVENT_PRESS, 0, "mode", TFM_TIME_EXTEND},
    {MODAL, S, WM_EVENT_PRESS, 0, "mode", TFM_TIME_SCALE},
    TK_END,
};
// The drags set release_confirm, so letting go of the button that began the drag also ends it. The
// move started with G has no button held down and leaves the option off.
static const TransformKey keys_node[] = {
    {TRANSLATE, G, WM_EVENT_PRESS, 0, nullptr, 0},
    {TRANSLATE, EVT_TWEAK_A, KM_ANY, 0, "release_confirm", 1},
    {TRANSLATE, EVT_TWEAK_S, KM_ANY, 0, "release_confirm", 1},
    {ROTATE, R, WM_EVENT_PRESS, 0, nullptr, 0},
    {RESIZE, S, WM_EVENT_PRESS, 0, nullptr, 0},
    TK_END,
};

static const TransformKey *transform_keys_for_space(int spacetype)
{
  switch (spacetype) {
    case SPACE_VIEW3D:
      return keys_view3d;
    case TRANS_SPACE_GRAPH:
      return keys_graph;
    case SPACE_IMAGE:
      return keys_image;
    case TRANS_SPACE_SEQUENCER:
      return keys_sequencer;
    case TRANS_SPACE_DOPESHEET:
      return keys_dopesheet;
    case SPACE_NLA:
      return keys_nla;
    case SPACE_NODE:
      return keys_node;
    // An editor without a list gets null, which the caller takes as no keys to add.
    default:
      return nullptr;
  }
}

// Adds one editor's transform keys to its keymap. It also links the modal keymap, which handles
// keys during a run, to every transform operator; the generic one is named separately because it
// isn't in the table. Without a modal keymap that part is skipped and the editor's keys are still
// added.
void ED_transform_keymap_items_for_space(wmKeyConfig *keyconf, wmKeyMap *keymap, int spacetype)
{
  if (wmKeyMap *modal = trans_modal_keymap_define(keyconf)) {
    for (const TransformModeRow *row = transform_operator_modes; row->idname; row++) {
      modalkeymap_assign(modal, row->idname);
    }
    modalkeymap_assign(modal, "TRANSFORM_OT_transform");
  }
  const TransformKey *keys = transform_keys_for_space(spacetype);
  for (; keys && keys->idname; keys++) {
    wmKeyMapItem *kmi = WM_keymap_item_add(keymap, keys->idname, keys->type, keys->value,
                                           keys->modifier, 0);
    // The snap toggle is tested first because its row has no property, yet its operator needs a
    // path to the setting it flips. Of the other rows, those without a property are left with the
    // operator's defaults.
    if (strcmp(keys->idname, SNAP_TOGGLE) == 0) {
      wm_keymap_item_string_set(kmi, "path", "tool_settings.snap");
    }
    else if (keys->prop && strcmp(keys->prop, "mode") == 0) {
      wm_keymap_item_int_set(kmi, keys->prop, keys->prop_value);
    }
    else if (keys->prop) {
      wm_keymap_item_boolean_set(kmi, keys->prop, keys->prop_value != 0);
    }
  }
}

/* The 3D view's orientation of the active element. */
static int active_element_matrix(bContext *C, float r_mat[3][3])
{
  float normal[3], tangent[3];
  // The normal and tangent serve only to find out whether the selection gives an orientation. If
  // not, 0 is returned and r_mat is left as it was, so callers must check the result before using
  // the matrix.
  if (transform_orientation_selection_normal(C, normal, tangent, 1) == 0) {
    return 0;
  }
  transform_orientation_selection_matrix(C, r_mat, 1);
  return 1;
}

// The median is used whatever pivot the user has chosen in the view. The return value tells
// whether a centre was found.
static int selection_centre(bContext *C, float r_centre[3])
{
  return trans_center_calculate_for_view(C, V3D_AROUND_MEDIAN, r_centre);
}

// Puts functions of the transform code into the hook tables of the 3D view, its header and
// buttons, and the mesh operators, so that those can call them through the table. It has to run
// before they register operators or build keymaps, since two of the hooks do exactly that.
void ED_transform_hooks_install(void)
{
  HOOK_SET(ED_view3d_hooks, selection_centre, selection_centre);
  HOOK_SET(ED_mesh_operator_hooks, transform_properties_define, transform_properties_define);
  HOOK_SET(ED_view3d_hooks, transform_operatortypes, ED_transform_operatortypes);
  HOOK_SET(ED_view3d_hooks, transform_keymap, ED_transform_keymap_items_for_space);
  HOOK_SET(ED_view3d_hooks, active_element_matrix, active_element_matrix);
  HOOK_SET(view3d_header_hooks, transform_orientation_menu_string,
           transform_orientation_menu_string);
  HOOK_SET(view3d_header_hooks, transform_orientation_count, transform_orientation_count);
  HOOK_SET(view3d_buttons_hooks, transform_orientation_create, transform_orientation_create);
  // The slot and the function have different names here, unlike in most of the other lines, so a
  // search for the slot's name alone won't find the function.
  HOOK_SET(view3d_buttons_hooks, transform_orientations_clear, transform_orientation_clear_all);
  trans_manipulator_hooks_install();
}
