/* The paint modes' operator registration, the brush operators, the face selection of
 * face-masked painting and the five keymaps of sculpting and painting. */
#include "ED_sculpt.h"
#include "paint_vertex_weight.h"
#include "sculpt_intern.h"

#include "ED_mesh.h"
#include "ED_screen.h"
#include "ED_space_api.h"
#include "QKE_brush.h"
#include "QKE_context.h"
#include "QKE_paint.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "brush_types.h"
#include "event_codes.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "windowmanager_types.h"

/* ---- Brushes ---- */

static int brush_add_exec(bContext *C, wmOperator * /*op*/)
{
  /* The brush goes to the mode being painted in, whatever "type" says. */
  Paint *paint = QKE_paint_of_active_mode(CTX_get_scene(C));
  Brush *brush = QKE_brush_create("Brush");
  // Without an active paint mode the brush is still created, just not selected anywhere.
  if (brush && paint) {
    QKE_paint_select_brush(paint, brush);
  }
  return OPERATOR_FINISHED;
}

static void BRUSH_OT_add(wmOperatorType *ot)
{
  static const EnumPropertyItem types[] = {
      {OB_MODE_SCULPT, "SCULPT", 0, "Sculpt", ""},
      {OB_MODE_VERTEX_PAINT, "VERTEX_PAINT", 0, "Vertex Paint", ""},
      {OB_MODE_WEIGHT_PAINT, "WEIGHT_PAINT", 0, "Weight Paint", ""},
      {OB_MODE_TEXTURE_PAINT, "TEXTURE_PAINT", 0, "Texture Paint", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  ot->ui_name = "Add Brush";
  ot->tip = "Add brush by mode type";
  ot->idname = "BRUSH_OT_add";
  ot->on_exec = brush_add_exec;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_enum(ot->props_struct, "type", types, OB_MODE_VERTEX_PAINT, "Type",
               "Which paint mode to create the brush for.");
}

// Looks the brush up afresh from the scene's active paint mode, so poll and exec of the preset
// operator each see the current one.
static Brush *active_mode_brush(bContext *C)
{
  return QKE_paint_active_brush(QKE_paint_of_active_mode(CTX_get_scene(C)));
}

// A preset reshapes the falloff curve, so a brush without a curve disables the operator.
static bool brush_curve_preset_poll(bContext *C)
{
  Brush *brush = active_mode_brush(C);
  return brush && brush->curve;
}

static int brush_curve_preset_exec(bContext *C, wmOperator *op)
{
  if (Brush *brush = active_mode_brush(C)) {
    // The enum value, 1 to 3, is passed on unchanged, so the numbers in the shapes table must
    // match those QKE_brush_falloff_preset_apply expects.
    QKE_brush_falloff_preset_apply(brush, RNA_enum_get(op->ptr, "shape"));
  }
  return OPERATOR_FINISHED;
}

static void BRUSH_OT_curve_preset(wmOperatorType *ot)
{
  static const EnumPropertyItem shapes[] = {{1, "SHARP", 0, "Sharp", ""},
                                            {2, "SMOOTH", 0, "Smooth", ""},
                                            {3, "MAX", 0, "Max", ""},
                                            {0, nullptr, 0, nullptr, nullptr}};
  ot->ui_name = "Preset";
  ot->tip = "Set brush shape";
  ot->idname = "BRUSH_OT_curve_preset";
  ot->on_exec = brush_curve_preset_exec;
  ot->on_poll = brush_curve_preset_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_enum(ot->props_struct, "shape", shapes, 2, "Mode", "");
}

/* ---- Face selection ---- */

static bool face_select_poll(bContext *C)
{
  return paint_face_mask_poll(C) != 0;
}

// Shared ending of the selection operators: the region is redrawn to show the new selection, and a
// context without a region still finishes normally.
static int face_select_done(bContext *C)
{
  if (ARegion *region = CTX_get_region(C)) {
    ED_region_mark_redraw(region);
  }
  return OPERATOR_FINISHED;
}

static int face_select_linked_exec(bContext *C, wmOperator * /*op*/)
{
  // No pointer position is involved, hence the null; mode 2 is passed only here, while the pick
  // operator passes 0 or 1.
  ED_facesel_linked_select(C, CTX_get_active_object(C), nullptr, 2);
  return face_select_done(C);
}

static void PAINT_OT_face_select_linked(wmOperatorType *ot)
{
  ot->ui_name = "Select Linked";
  ot->tip = "Select linked faces";
  ot->idname = "PAINT_OT_face_select_linked";
  ot->on_exec = face_select_linked_exec;
  ot->on_poll = face_select_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

static int face_select_linked_pick_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  const short mouse[2] = {short(event->region_x), short(event->region_y)};
  ED_facesel_linked_select(C, CTX_get_active_object(C), mouse,
                           RNA_boolean_get(op->ptr, "extend") ? 1 : 0);
  return face_select_done(C);
}

static void PAINT_OT_face_select_linked_pick(wmOperatorType *ot)
{
  ot->ui_name = "Select Linked Pick";
  ot->tip = "Select linked faces";
  ot->idname = "PAINT_OT_face_select_linked_pick";
  // Only on_invoke is set because the operator needs the pointer position from an event; it has no
  // way to run from properties alone.
  ot->on_invoke = face_select_linked_pick_invoke;
  ot->on_poll = face_select_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend", "Extend the existing selection");
}

static int face_select_all_exec(bContext *C, wmOperator *op)
{
  // The action property picks the change to make; the operator type must define it through
  // WM_op_props_define_select_action for this read to work.
  ED_facesel_deselect_all(CTX_get_active_object(C), RNA_enum_get(op->ptr, "action"));
  return face_select_done(C);
}

static void PAINT_OT_face_select_all(wmOperatorType *ot)
{
  ot->ui_name = "Face Selection";
  ot->tip = "Change selection for all faces";
  ot->idname = "PAINT_OT_face_select_all";
  ot->on_exec = face_select_all_exec;
  ot->on_poll = face_select_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  WM_op_props_define_select_action(ot);
}

// The keymaps below name operators by their idname strings, so renaming one means changing its
// keymap items too. Texture, weight and vertex painting register their operators through their own
// functions.
void ED_paint_register_operators(void)
{
  WM_operatortype_register(BRUSH_OT_add);
  WM_operatortype_register(BRUSH_OT_curve_preset);
  ED_paint_texture_register_operators();
  ED_paint_weight_register_operators();
  ED_paint_vertex_register_operators();
  WM_operatortype_register(PAINT_OT_face_select_linked);
  WM_operatortype_register(PAINT_OT_face_select_linked_pick);
  WM_operatortype_register(PAINT_OT_face_select_all);
}

/* ---- Keymaps ---- */

static wmKeyMapItem *press(wmKeyMap *km, const char *idname, int type, int modifier = 0)
{
  return WM_keymap_item_add(km, idname, type, WM_EVENT_PRESS, modifier, 0);
}

static void path_item(wmKeyMap *km, const char *idname, int type, int modifier, const char *path)
{
  wmKeyMapItem *kmi = press(km, idname, type, modifier);
  wm_keymap_item_string_set(kmi, "path", path);
}

static void paint_keymap_brush_index_keys(wmKeyMap *km, const char *path)
{
  // Counting from ONE relies on consecutive digit key codes: i = 2 binds the 3 key to slot 2, and
  // i = 9 binds ZERO to slot 9.
  for (int i = 0; i < 10; i++) {
    /* "ONE" .. "NINE" pick slots 0 .. 8, "ZERO" the tenth. */
    const int key = i < 9 ? ONE + i : ZERO;
    wmKeyMapItem *kmi = press(km, "WM_OT_context_set_int", key);
    wm_keymap_item_string_set(kmi, "path", path);
    wm_keymap_item_int_set(kmi, "value", i);
  }
}

// The two factors are reciprocals, so a press of each cancels out apart from rounding: 100 goes to
// 90 and back to 100.
static void paint_keymap_brush_size_keys(wmKeyMap *km, const char *path)
{
  wmKeyMapItem *kmi = press(km, "WM_OT_context_scale_int", LEFT_BRACKET);
  wm_keymap_item_string_set(kmi, "path", path);
  wm_keymap_item_float_set(kmi, "value", 0.9f);
  kmi = press(km, "WM_OT_context_scale_int", RIGHT_BRACKET);
  wm_keymap_item_string_set(kmi, "path", path);
  wm_keymap_item_float_set(kmi, "value", 1.0f / 0.9f);
}

// F alone selects mode 0, Shift+F mode 1 and Ctrl+F mode 2; the last is bound only when with_angle
// is set, which the sculpt keymap alone does.
static void radial_keys(wmKeyMap *km, const char *idname, int with_angle)
{
  wm_keymap_item_int_set(press(km, idname, F), "mode", 0);
  wm_keymap_item_int_set(press(km, idname, F, KM_SHIFT), "mode", 1);
  if (with_angle) {
    wm_keymap_item_int_set(press(km, idname, F, KM_CTRL), "mode", 2);
  }
}

static void sculpt_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Sculpt", 0, 0);
  km->poll = sculpt_stroke_poll;
  radial_keys(km, "SCULPT_OT_radial_control", 1);
  // Shift needs an item of its own because the first one is bound with no modifier.
  press(km, "SCULPT_OT_brush_stroke", LEFTMOUSE);
  press(km, "SCULPT_OT_brush_stroke", LEFTMOUSE, KM_SHIFT);
  // Ctrl with 0 to 5 names the level directly, since relative is left unset; ZERO + level needs
  // the codes for 0 to 5 to be consecutive.
  for (int level = 0; level <= 5; level++) {
    wm_keymap_item_int_set(press(km, "OBJECT_OT_subdivision_set", ZERO + level, KM_CTRL), "level", level);
  }
  // With relative on, level is a step and not a target: Page Up goes one level up and Page Down
  // one level down.
  wmKeyMapItem *kmi = press(km, "OBJECT_OT_subdivision_set", PAGE_UP);
  wm_keymap_item_int_set(kmi, "level", 1);
  wm_keymap_item_boolean_set(kmi, "relative", 1);
  kmi = press(km, "OBJECT_OT_subdivision_set", PAGE_DOWN);
  wm_keymap_item_int_set(kmi, "level", -1);
  wm_keymap_item_boolean_set(kmi, "relative", 1);
  // The paths are plain strings that the compiler cannot check, so renaming one of these
  // properties means updating its key here by hand.
  paint_keymap_brush_index_keys(km, "tool_settings.sculpt.active_brush_index");
  paint_keymap_brush_size_keys(km, "tool_settings.sculpt.brush.size");
  // A and S are each bound twice in this map; Shift is what separates the airbrush and smooth
  // stroke toggles from the anchor toggle and the Smooth brush.
  path_item(km, "WM_OT_context_toggle", A, 0, "tool_settings.sculpt.brush.use_anchor");
  path_item(km, "WM_OT_context_toggle", S, KM_SHIFT, "tool_settings.sculpt.brush.use_smooth_stroke");
  path_item(km, "WM_OT_context_toggle", R, 0, "tool_settings.sculpt.brush.use_rake");
  path_item(km, "WM_OT_context_toggle", A, KM_SHIFT, "tool_settings.sculpt.brush.use_airbrush");
  // Each key selects a brush by name, so it depends on a brush with exactly that name existing,
  // unlike the digit keys, which go by slot.
  static const struct {
    int key, modifier;
    const char *name;
  } tools[] = {{D, 0, "Draw"},  {S, 0, "Smooth"}, {P, 0, "Pinch"},
               {G, 0, "Grab"},  {L, 0, "Layer"},  {T, KM_SHIFT, "Flatten"}};
  for (const auto &tool : tools) {
    kmi = press(km, "WM_OT_context_set_enum", tool.key, tool.modifier);
    wm_keymap_item_string_set(kmi, "path", "tool_settings.sculpt.active_brush_name");
    wm_keymap_item_string_set(kmi, "value", tool.name);
  }
}

static void vertex_paint_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Vertex Paint", 0, 0);
  km->poll = vpaint_mode_poll;
  radial_keys(km, "PAINT_OT_vertex_paint_radial_control", 0);
  WM_keymap_item_ensure(km, "PAINT_OT_vertex_paint", LEFTMOUSE, WM_EVENT_PRESS, 0, 0);
  press(km, "PAINT_OT_sample_color", RIGHTMOUSE);
  press(km, "PAINT_OT_vertex_color_set", K, KM_SHIFT);
  paint_keymap_brush_index_keys(km, "tool_settings.vertex_paint.active_brush_index");
  paint_keymap_brush_size_keys(km, "tool_settings.vertex_paint.brush.size");
  // The mask switch belongs to the painted object's data, not to the tool settings that hold the
  // brush.
  path_item(km, "WM_OT_context_toggle", M, 0, "vertex_paint_object.data.use_paint_mask");
}

static void weight_paint_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Weight Paint", 0, 0);
  km->poll = wpaint_mode_poll;
  radial_keys(km, "PAINT_OT_weight_paint_radial_control", 0);
  WM_keymap_item_ensure(km, "PAINT_OT_weight_paint", LEFTMOUSE, WM_EVENT_PRESS, 0, 0);
  press(km, "PAINT_OT_weight_set", K, KM_SHIFT);
  paint_keymap_brush_index_keys(km, "tool_settings.weight_paint.active_brush_index");
  paint_keymap_brush_size_keys(km, "tool_settings.weight_paint.brush.size");
  path_item(km, "WM_OT_context_toggle", M, 0, "weight_paint_object.data.use_paint_mask");
  WM_keymap_item_ensure(km, "PAINT_OT_weight_from_bones", W, WM_EVENT_PRESS, 0, 0);
}

static void image_paint_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Image Paint", 0, 0);
  km->poll = paint_texture_keymap_poll;
  radial_keys(km, "PAINT_OT_texture_paint_radial_control", 0);
  press(km, "PAINT_OT_image_paint", LEFTMOUSE);
  // Both operators are bound to the same plain right press, and nothing in the two items sets one
  // above the other except their order.
  press(km, "PAINT_OT_grab_clone", RIGHTMOUSE);
  press(km, "PAINT_OT_sample_color", RIGHTMOUSE);
  press(km, "PAINT_OT_clone_cursor_set", LEFTMOUSE, KM_CTRL);
  paint_keymap_brush_index_keys(km, "tool_settings.image_paint.active_brush_index");
  paint_keymap_brush_size_keys(km, "tool_settings.image_paint.brush.size");
  path_item(km, "WM_OT_context_toggle", M, 0, "texture_paint_object.data.use_paint_mask");
}

static void face_mask_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Face Mask", 0, 0);
  km->poll = paint_face_mask_poll;
  press(km, "PAINT_OT_face_select_all", A);
  // Ctrl+L needs no pointer position, while plain L works from the one in the event, with extend
  // left at its default of 0.
  press(km, "PAINT_OT_face_select_linked", L, KM_CTRL);
  press(km, "PAINT_OT_face_select_linked_pick", L);
}

// Some keys recur across these maps, the left button for instance; the poll set on each map
// decides where its own bindings apply.
void ED_paint_keymaps_define(wmKeyConfig *keyconf)
{
  sculpt_keymap(keyconf);
  vertex_paint_keymap(keyconf);
  weight_paint_keymap(keyconf);
  image_paint_keymap(keyconf);
  face_mask_keymap(keyconf);
}
