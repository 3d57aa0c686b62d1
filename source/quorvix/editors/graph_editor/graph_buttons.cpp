/* The graph editor's buttons region: view settings, the active curve and keyframe, its driver
 * (in drivers mode) and its modifiers, with the F-modifier add, copy and paste operators. Each
 * panel works on a copy of the active curve's channel, freed when it is drawn. */
#include "ED_graph.h"
#include "graph_intern.h"

#include "ED_anim_api.h"
#include "ED_anim_channels.h"
#include "ED_drivers.h"
#include "ED_fmodifier_ui.h"
#include "ED_keyframes_edit.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_fcurve.h"
#include "QKE_id.h"
#include "QKE_report.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "UI_templates.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "id_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "notifier_codes.h"

#include <cstdio>
#include <cstring>

namespace
{
// Event number of the drivers panel's push buttons. driver_handle_cb compares against it to decide
// whether the scene's dependencies are sorted again.
constexpr int B_REDRAW = 10;

/* The active curve's channel for a panel, freed on scope exit. */
struct ActiveChannel {
  AnimFilterContext ac = {};
  bAnimListElem *ale = nullptr;
  explicit ActiveChannel(const bContext *C)
  {
    if (graph_animcontext_get(const_cast<bContext *>(C), &ac)) {
      ale = graph_active_channel_get(&ac);
    }
  }
  ~ActiveChannel()
  {
    if (ale) {
      MEM_free_block(ale);
    }
  }
  // A copy would free the same channel twice.
  ActiveChannel(const ActiveChannel &) = delete;
  ActiveChannel &operator=(const ActiveChannel &) = delete;
  FCurve *fcurve() const
  {
    return ale ? static_cast<FCurve *>(ale->data) : nullptr;
  }
};

uiLayout *panel_layout(Panel *panel)
{
  return static_cast<uiLayout *>(panel->layout);
}

/* ---- polls ---- */

int active_fcurve_panel_poll(const bContext *C, PanelType *)
{
  // The temporary lives until the end of this expression, so the channel is freed again before the
  // poll returns; just the result of the comparison leaves.
  return ActiveChannel(C).fcurve() != nullptr;
}

// The mode is tested first, so outside drivers mode no channel has to be looked up.
int drivers_panel_poll(const bContext *C, PanelType *pt)
{
  SpaceIpo *sipo = graph_space_of_area(CTX_get_area(C));
  return sipo && sipo->mode == SIPO_MODE_DRIVERS && active_fcurve_panel_poll(C, pt);
}

/* ---- view ---- */

void view_panel_draw(const bContext *C, Panel *panel)
{
  SpaceIpo *sipo = graph_space_of_area(CTX_get_area(C));
  Scene *scene = CTX_get_scene(C);
  if (!sipo) {
    return;
  }
  PointerRNA space_ptr, scene_ptr;
  RNA_pointer_make(nullptr, RNA_struct_find("SpaceGraphEditor"), sipo, &space_ptr);
  RNA_pointer_make_for_id(reinterpret_cast<ID *>(scene), &scene_ptr);
  uiLayout *col = uiLayoutColumn(panel_layout(panel), 0);
  uiItemR(col, &space_ptr, "show_cursor", 0, nullptr, 0);
  uiLayout *sub = uiLayoutColumn(col, 1);
  // The cursor rows follow the show_cursor setting: switching it off marks this sub-column
  // inactive, but the switch itself sits in the outer column and keeps its normal state.
  uiLayoutActiveSet(sub, RNA_boolean_get(&space_ptr, "show_cursor"));
  uiItemOp(sub, "Cursor from Selection", 0, "GRAPH_OT_frame_jump");
  // The value takes 70 percent of the row and the "To Keys" button the rest. Without a scene the
  // frame field is left out, while the button is still added.
  uiLayout *row = uiLayoutSplitItem(sub, 0.7f, 1);
  if (scene) {
    uiItemR(row, &scene_ptr, "frame_current", 0, "Cursor X", 0);
  }
  uiItemOpEnum(row, "GRAPH_OT_snap", "To Keys", 0, "type", 1);
  row = uiLayoutSplitItem(sub, 0.7f, 1);
  uiItemR(row, &space_ptr, "cursor_value", 0, "Cursor Y", 0);
  // Same operator as in the row above, told apart by the type value alone: 1 next to Cursor X, 6
  // next to Cursor Y. Both numbers have to agree with the enum of GRAPH_OT_snap.
  uiItemOpEnum(row, "GRAPH_OT_snap", "To Keys", 0, "type", 6);
}

/* ---- active curve and keyframe ---- */

void fcurve_ptr(bAnimListElem *ale, PointerRNA *r_ptr)
{
  // The pointer carries the ID that owns the animation along with the curve. It refers to the
  // curve itself, so edits made through it change the real data and not the panel's channel copy.
  RNA_pointer_make(ale->id, RNA_struct_find("FCurve"), ale->data, r_ptr);
}

void properties_panel_draw(const bContext *C, Panel *panel)
{
  ActiveChannel chan(C);
  FCurve *fcu = chan.fcurve();
  if (!fcu) {
    return;
  }
  uiLayout *layout = panel_layout(panel);
  // This panel needs no reaction to block events; its fields work directly on the RNA properties.
  uiBlockHandleFuncSet(uiLayoutBlock(layout), [](bContext *, void *, int) {}, nullptr);
  PointerRNA ptr;
  fcurve_ptr(chan.ale, &ptr);
  char name[256];
  const int icon = graph_fcurve_label(name, chan.ale->id, fcu);
  uiItemLabel(uiLayoutRow(layout, 1), name, icon);

  uiLayout *col = uiLayoutColumn(layout, 1);
  // Path and index can be edited just while the curve is flagged as disabled. Once the flag is
  // cleared, as driver_update_flags_cb does, the next draw locks them again.
  uiLayoutEnabledSet(col, (fcu->flag & FCURVE_DISABLED) != 0);
  uiItemR(col, &ptr, "data_path", 0, "", ICON_RNA);
  uiItemR(col, &ptr, "array_index", 0, nullptr, 0);

  col = uiLayoutColumn(layout, 1);
  uiItemLabel(col, "Display Color:", 0);
  uiLayout *row = uiLayoutRow(col, 1);
  uiItemR(row, &ptr, "color_mode", 0, "", 0);
  uiLayout *sub = uiLayoutRow(row, 1);
  // The color itself can be edited in custom mode only; in the other modes the field stays in view
  // but locked.
  uiLayoutEnabledSet(sub, fcu->color_mode == FCURVE_COLOR_CUSTOM);
  uiItemR(sub, &ptr, "color", 0, "", 0);
}

void key_properties_panel_draw(const bContext *C, Panel *panel)
{
  ActiveChannel chan(C);
  FCurve *fcu = chan.fcurve();
  if (!fcu) {
    return;
  }
  uiLayout *layout = panel_layout(panel);
  uiBlockHandleFuncSet(uiLayoutBlock(layout), [](bContext *, void *, int) {}, nullptr);
  // The index is -1 without a selected key, so it has to be tested before it is added to the bezt
  // pointer below.
  const int active = graph_active_keyframe_index(fcu);
  if (active < 0) {
    uiItemLabel(layout, "No active keyframe on F-Curve", 0);
    return;
  }
  BezTriple *bezt = fcu->bezt + active;
  // The curve piece left of a key takes its interpolation from the key before it. For key 3,
  // handle1 therefore depends on key 2 and handle2 on key 3. Key 0 has no predecessor and stands
  // in for itself, which also avoids reading before the array.
  const BezTriple *prev = active > 0 ? bezt - 1 : bezt;
  PointerRNA key_ptr;
  RNA_pointer_make(chan.ale->id, RNA_struct_find("Keyframe"), bezt, &key_ptr);
  uiItemR(uiLayoutColumn(layout, 0), &key_ptr, "interpolation", 0, nullptr, 0);
  uiLayout *col = uiLayoutColumn(layout, 1);
  uiItemR(col, &key_ptr, "co", 0, "Key", 0);
  if (prev->ipo == BEZT_IPO_BEZ) {
    uiItemR(col, &key_ptr, "handle1", 0, nullptr, 0);
  }
  if (bezt->ipo == BEZT_IPO_BEZ) {
    uiItemR(col, &key_ptr, "handle2", 0, nullptr, 0);
  }
}

/* ---- drivers ---- */

void driver_handle_cb(bContext *C, void *, int event)
{
  Scene *scene = CTX_get_scene(C);
  if (event == B_REDRAW && scene) {
    DAG_sort_scene_bases(scene);
    DAG_scene_flush_tags(scene, scene->lay, 0);
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, scene);
}

// Clears the error marks of the curve and of its driver without evaluating anything. The button
// that calls this also sends B_REDRAW, which leads to the dependency sort in driver_handle_cb.
void driver_update_flags_cb(bContext *, void *fcu_v, void *)
{
  auto *fcu = static_cast<FCurve *>(fcu_v);
  fcu->flag &= ~FCURVE_DISABLED;
  if (fcu->driver) {
    fcu->driver->flag &= ~DRIVER_FLAG_INVALID;
  }
}

// Works on the button's own copy of the channel. The driver is named by ID, path and array index
// rather than by pointer, so a curve without a path is left alone.
void driver_remove_cb(bContext *, void *ale_v, void *)
{
  auto *ale = static_cast<bAnimListElem *>(ale_v);
  auto *fcu = static_cast<FCurve *>(ale->data);
  if (ale->id && fcu && fcu->rna_path) {
    ANIM_drivers_delete(ale->id, fcu->rna_path, fcu->array_index, 0);
  }
}

void driver_add_var_cb(bContext *, void *driver, void *)
{
  QKE_driver_append_variable(static_cast<ChannelDriver *>(driver));
}

// Both pointers refer to the live driver and were stored when the panel was drawn. The variable is
// gone after this call, so the panel must be drawn again before its button can be used again.
void driver_delete_var_cb(bContext *, void *driver, void *dvar)
{
  QKE_driver_remove_variable(static_cast<ChannelDriver *>(driver), static_cast<DriverVar *>(dvar));
}

void driver_target_id_row(uiLayout *layout, bContext *C, PointerRNA *target_ptr,
                          const char *label)
{
  uiLayout *row = uiLayoutRow(layout, 1);
  uiTemplateAnyID(row, C, target_ptr, "id", "id_type", label);
}

/* The ID selector of a target and, for an object with a pose, its bone search. */
void driver_bone_target(uiLayout *layout, bContext *C, DriverTarget *dtar,
                        PointerRNA *target_ptr, const char *label)
{
  driver_target_id_row(layout, C, target_ptr, label);
  // The ID may be cast to an object only after its code has been checked. A null ID or another
  // type gets the selector alone, and so does an object without a pose, because there are no bones
  // to search.
  if (dtar->id && QKE_id_code(dtar->id) == ID_OB) {
    auto *ob = reinterpret_cast<Object *>(dtar->id);
    if (ob->pose) {
      PointerRNA pose_ptr;
      RNA_pointer_make(dtar->id, RNA_struct_find("Pose"), ob->pose, &pose_ptr);
      uiItemPointerR(layout, target_ptr, "bone_target", &pose_ptr, "bones", "", ICON_BONE_DATA);
    }
  }
}

// Draws the targets a variable type uses. Pointers are made for both target slots up front,
// whatever the type, so the targets array must hold at least two elements.
void driver_variable_settings(uiLayout *layout, bContext *C, ID *id, DriverVar *dvar)
{
  PointerRNA tptr[2];
  for (int i = 0; i < 2; i++) {
    RNA_pointer_make(id, RNA_struct_find("DriverTarget"), &dvar->targets[i], &tptr[i]);
  }
  switch (dvar->type) {
    case 0: {
      driver_target_id_row(layout, C, &tptr[0], "Prop:");
      // The path is looked up starting from the chosen ID, so the path field appears after an ID
      // has been set.
      if (dvar->targets[0].id) {
        PointerRNA root;
        RNA_pointer_make_for_id(dvar->targets[0].id, &root);
        uiTemplatePathBuilder(uiLayoutColumn(layout, 1), C, &tptr[0], "data_path", &root, "Path");
      }
      break;
    }
    // Both types compare two targets and share this code. Type 2 has different labels and adds the
    // local space switch to each target.
    case 1:
    case 2: {
      const bool distance = dvar->type == 2;
      const char *labels[2] = {distance ? "Ob/Bone 1:" : "Bone 1:",
                               distance ? "Ob/Bone 2:" : "Bone 2:"};
      for (int i = 0; i < 2; i++) {
        uiLayout *col = uiLayoutColumn(layout, 1);
        driver_bone_target(col, C, &dvar->targets[i], &tptr[i], labels[i]);
        if (distance) {
          uiItemR(col, &tptr[i], "use_local_space_transforms", 0, nullptr, 0);
        }
      }
      break;
    }
    // A single target, read through one of its transform channels, so just the first slot is
    // shown.
    case 3: {
      uiLayout *col = uiLayoutColumn(layout, 1);
      driver_bone_target(col, C, &dvar->targets[0], &tptr[0], "Ob/Bone:");
      uiLayout *row = uiLayoutRow(layout, 1);
      uiItemR(row, &tptr[0], "transform_type", 0, "", 0);
      uiItemR(row, &tptr[0], "use_local_space_transforms", 0, nullptr, 0);
      break;
    }
    default:
      break;
  }
}

void drivers_panel_draw(const bContext *C, Panel *panel)
{
  ActiveChannel chan(C);
  FCurve *fcu = chan.fcurve();
  // The poll guarantees an active curve in drivers mode but does not look at the driver, so that
  // is checked here.
  if (!fcu || !fcu->driver) {
    return;
  }
  ChannelDriver *driver = fcu->driver;
  uiLayout *layout = panel_layout(panel);
  uiBlock *block = uiLayoutBlock(layout);
  uiBlockHandleFuncSet(block, driver_handle_cb, nullptr);

  uiLayout *col = uiLayoutColumn(layout, 0);
  // uiButDefine takes a block and no layout, so the block's current layout decides where the
  // button lands. This has to be set again before buttons are placed elsewhere, as for "Add
  // Variable" and the delete icons below.
  uiBlockLayoutSet(block, col);
  uiBut *but = uiButDefine(block, BTYPE_PUSH, B_REDRAW, "Update Dependencies", 0, 0, 200, 22,
                           nullptr, 0, 0, 0, 0, "Force updates of dependencies");
  uiButCallbackSet(but, driver_update_flags_cb, fcu, nullptr);
  // The click comes after this draw has ended and chan has freed its channel, so passing chan.ale
  // itself would leave the button with a dangling pointer.
  but = uiButDefine(block, BTYPE_PUSH, B_REDRAW, "Remove Driver", 0, 0, 200, 18, nullptr, 0, 0,
                    0, 0, "Remove this driver");
  /* the button keeps its own copy of the channel */
  uiButCallbackNSet(but, driver_remove_cb, MEM_duplicate_block(chan.ale), nullptr);

  PointerRNA driver_ptr;
  RNA_pointer_make(chan.ale->id, RNA_struct_find("Driver"), driver, &driver_ptr);
  col = uiLayoutColumn(layout, 1);
  uiItemR(col, &driver_ptr, "type", 0, nullptr, 0);
  if (driver->type == DRIVER_TYPE_PYTHON) {
    uiItemR(col, &driver_ptr, "expression", 0, "Expr", 0);
  }
  // The flag alone does not say what went wrong; the driver's type picks the message. A Python
  // driver reports its expression, any other type its targets.
  if (driver->flag & DRIVER_FLAG_INVALID) {
    uiItemLabel(col,
                driver->type == DRIVER_TYPE_PYTHON ? "ERROR: invalid Python expression"
                                                   : "ERROR: invalid target channel(s)",
                ICON_ERROR);
  }
  col = uiLayoutColumn(layout, 1);
  uiItemR(col, &driver_ptr, "show_debug_info", 0, nullptr, 0);
  char value[64];
  if (driver->flag & DRIVER_FLAG_SHOWDEBUG) {
    uiLayout *row = uiLayoutRow(col, 1);
    uiItemLabel(row, "Driver Value:", 0);
    // Three decimals, so 1.5 is shown as 1.500. The text is built only while the driver's debug
    // flag is set.
    std::snprintf(value, sizeof(value), "%.3f", double(driver->curval));
    uiItemLabel(row, value, 0);
  }

  uiLayout *row = uiLayoutRow(layout, 0);
  uiBlockLayoutSet(block, row);
  but = uiButDefine(block, BTYPE_PUSH, B_REDRAW, "Add Variable", 0, 0, 200, 20, nullptr, 0, 0, 0,
                    0, "Add a new target variable for this Driver");
  uiButCallbackSet(but, driver_add_var_cb, driver, nullptr);

  // Buttons made in this loop merely store their callbacks. A variable is deleted on a later click
  // and not here, so the list does not change while it is walked.
  for (auto *dvar = static_cast<DriverVar *>(driver->variables.first); dvar; dvar = dvar->next) {
    PointerRNA dvar_ptr;
    RNA_pointer_make(chan.ale->id, RNA_struct_find("DriverVariable"), dvar, &dvar_ptr);
    uiLayout *box = uiLayoutBoxItem(layout);
    row = uiLayoutRow(box, 0);
    uiItemR(row, &dvar_ptr, "name", 0, "", 0);
    // Drops the button frame for the delete icon. The setting belongs to the block and stays until
    // changed, so it is set back before the next field is added.
    uiBlockEmbossSet(block, EMBOSS_NONE);
    uiBlockLayoutSet(block, row);
    but = uiButDefineIcon(block, BTYPE_PUSH, B_REDRAW, ICON_X, 0, 0, 20, 20, nullptr, 0, 0, 0, 0,
                          "Delete target variable.");
    uiButCallbackSet(but, driver_delete_var_cb, driver, dvar);
    uiBlockEmbossSet(block, EMBOSS_NORMAL);
    uiItemR(uiLayoutRow(box, 0), &dvar_ptr, "type", 0, "", 0);
    // The settings templates need a context that is not const, hence the cast. The ID is the owner
    // of the curve and not that of a target.
    driver_variable_settings(uiLayoutBoxItem(box), const_cast<bContext *>(C), chan.ale->id,
                             dvar);
    if (driver->flag & DRIVER_FLAG_SHOWDEBUG) {
      row = uiLayoutRow(box, 1);
      uiItemLabel(row, "Value:", 0);
      std::snprintf(value, sizeof(value), "%.3f", double(dvar->curval));
      uiItemLabel(row, value, 0);
    }
  }
}

/* ---- modifiers ---- */

void modifiers_handle_cb(bContext *C, void *, int event)
{
  // Other event values send no notifier from here, so a modifier control that counts on this
  // handler for a refresh has to use one of these two.
  if (event == 2 || event == 20) {
    WM_notifier_add(C, NOTIFY_ANIMATION, nullptr);
  }
}

void modifiers_panel_draw(const bContext *C, Panel *panel)
{
  ActiveChannel chan(C);
  FCurve *fcu = chan.fcurve();
  if (!fcu) {
    return;
  }
  uiLayout *layout = panel_layout(panel);
  uiBlock *block = uiLayoutBlock(layout);
  uiBlockHandleFuncSet(block, modifiers_handle_cb, nullptr);
  uiLayout *row = uiLayoutRow(layout, 0);
  uiBlockLayoutSet(block, row);
  // The invoke context leads to fmodifier_add_invoke, which asks for the type in a menu before
  // anything is added.
  uiButDefineOperator(block, BTYPE_PUSH, "GRAPH_OT_fmodifier_add", WM_OP_INVOKE_REGION_WIN,
                      "Add Modifier", 10, 0, 150, 20,
                      "Adds a new F-Curve Modifier for the active F-Curve");
  uiLayout *sub = uiLayoutRow(row, 1);
  uiItemOpFull(sub, "GRAPH_OT_fmodifier_copy", "", ICON_COPYDOWN, nullptr,
               WM_OP_INVOKE_REGION_WIN, 0);
  uiItemOpFull(sub, "GRAPH_OT_fmodifier_paste", "", ICON_PASTEDOWN, nullptr,
               WM_OP_INVOKE_REGION_WIN, 0);
  // The next link is read after a modifier has been drawn, so drawing must not free it. The
  // drawing call gets the list as well as the modifier.
  for (auto *fcm = static_cast<FModifier *>(fcu->modifiers.first); fcm; fcm = fcm->next) {
    ANIM_fmodifier_panel_draw(uiLayoutColumn(layout, 1), chan.ale->id, &fcu->modifiers, fcm);
  }
}

// Builds one panel type and hands it over to the region type's list. The memory starts zeroed, so
// fields not set here are zero or null. Names longer than their fixed buffers are cut. A null poll
// is accepted, as for the view panel.
void panel_type_add(ARegionType *art, const char *idname, const char *tag, const char *label,
                    int (*poll)(const bContext *, PanelType *),
                    void (*draw)(const bContext *, Panel *), int flag = 0)
{
  auto *pt = MEM_calloc_struct<PanelType>(tag);
  QVI_str_copy_bounded(pt->idname, idname, sizeof(pt->idname));
  QVI_str_copy_bounded(pt->label, label, sizeof(pt->label));
  pt->space_type = SPACE_IPO;
  pt->region_type = RGN_TYPE_UI;
  pt->poll = poll;
  pt->draw = draw;
  pt->flag = flag;
  QVI_list_push_back(&art->paneltypes, pt);
}

/* ---- F-modifier operators ---- */

int fmodifier_add_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  uiPupMenuRecord *menu = uiPupMenuBegin(C, "Add F-Curve Modifier", 0);
  uiLayout *layout = uiPupMenuLayout(menu);
  // Read from this call and copied into each entry below; otherwise the second run would fall back
  // to the property's default.
  const bool only_active = RNA_boolean_get(op->ptr, "only_active");
  graph_fmodifier_menu_kinds([&](int type, const char *name) {
    // The exec context makes the entry go straight to fmodifier_add_exec. With an invoke context
    // it would open this menu again.
    PointerRNA props = uiItemOpFull(layout, "GRAPH_OT_fmodifier_add", name, 0, nullptr,
                                    WM_OP_EXEC_REGION_WIN, OP_ITEM_RETURN_PROPS);
    if (props.data) {
      RNA_enum_set(&props, "type", type);
      RNA_boolean_set(&props, "only_active", only_active);
    }
  });
  uiPupMenuFinish(C, menu);
  return OPERATOR_CANCELLED;
}

int fmodifier_add_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  // With only_active set, the active curve is enough and need not be selected or shown in the
  // graph. Otherwise the curves must be both. NO_DUPLICATES matters in either case: a curve listed
  // twice would receive two modifiers.
  const int filter = RNA_boolean_get(op->ptr, "only_active")
                         ? (ANIMFILTER_VISIBLE | ANIMFILTER_EDITABLE | ANIMFILTER_CURVES_ONLY |
                            ANIMFILTER_ACTIVE | ANIMFILTER_NO_DUPLICATES)
                         : (ANIMFILTER_VISIBLE | ANIMFILTER_SELECTED | ANIMFILTER_EDITABLE |
                            ANIMFILTER_CURVES_ONLY | ANIMFILTER_CURVE_VISIBLE |
                            ANIMFILTER_NO_DUPLICATES);
  ListBase list = {};
  ANIM_animdata_filter(&ac, &list, filter, ac.data, ac.datatype);
  int result = OPERATOR_FINISHED;
  for (auto *ale = static_cast<bAnimListElem *>(list.first); ale; ale = ale->next) {
    auto *fcu = static_cast<FCurve *>(ale->data);
    FModifier *fcm = fcu ? QKE_fmodifier_append(&fcu->modifiers, type) : nullptr;
    // One failure ends the loop and turns the result into cancelled. An empty list does not enter
    // the loop and counts as finished.
    if (!fcm) {
      QKE_report_list_add(op->reports, RPT_ERROR,
                          "Modifier couldn't be added. See console for details.");
      result = OPERATOR_CANCELLED;
      break;
    }
    QKE_fmodifier_set_active(&fcu->modifiers, fcm);
  }
  // Frees the channel elements and not the curves they refer to. It stands before the result is
  // checked so that both outcomes release the list.
  QVI_list_free_links(&list);
  if (result == OPERATOR_FINISHED) {
    ANIM_keyframes_refresh(&ac);
    WM_notifier_add(C, NOTIFY_ANIMATION, nullptr);
  }
  return result;
}

int fmodifier_copy_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  // Emptied before the copy is tried, so after a failed copy a paste finds nothing instead of
  // modifiers from an earlier one.
  ANIM_fmodifier_buffer_free();
  bAnimListElem *ale = graph_active_channel_get(&ac);
  auto *fcu = ale ? static_cast<FCurve *>(ale->data) : nullptr;
  const int ok = fcu ? ANIM_fmodifiers_copy_to_buffer(&fcu->modifiers, false) : 0;
  // The element is the caller's to free. This comes ahead of the error return, and ok already
  // holds what is needed from the curve.
  if (ale) {
    MEM_free_block(ale);
  }
  if (!ok) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No F-Modifiers available to be copied");
    return OPERATOR_CANCELLED;
  }
  return OPERATOR_FINISHED;
}

int fmodifier_paste_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  ListBase list = {};
  ANIM_animdata_filter(&ac, &list,
                       ANIMFILTER_VISIBLE | ANIMFILTER_SELECTED | ANIMFILTER_EDITABLE |
                           ANIMFILTER_CURVES_ONLY | ANIMFILTER_CURVE_VISIBLE,
                       ac.data, ac.datatype);
  int pasted = 0;
  for (auto *ale = static_cast<bAnimListElem *>(list.first); ale; ale = ale->next) {
    if (auto *fcu = static_cast<FCurve *>(ale->data)) {
      // Adds up the results over the selected curves. The operator fails only if the sum is zero:
      // with results of 0 and 2 for two curves, the paste counts as done.
      pasted += ANIM_fmodifiers_paste_from_buffer(&fcu->modifiers, false);
    }
  }
  QVI_list_free_links(&list);
  if (!pasted) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No F-Modifiers to paste");
    return OPERATOR_CANCELLED;
  }
  // Reached only after something was pasted, so a failed paste triggers neither a refresh nor a
  // notifier.
  ANIM_keyframes_refresh(&ac);
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT, nullptr);
  return OPERATOR_FINISHED;
}

} // namespace

// The active key is the first one with any part selected, be it the key or one of its two handles.
// With keys 2 and 5 selected the result is 2. A null curve, a curve without a bezt array and one
// with nothing selected give -1.
int graph_active_keyframe_index(const FCurve *fcu)
{
  for (int i = 0; fcu && fcu->bezt && i < fcu->totvert; i++) {
    const BezTriple &b = fcu->bezt[i];
    if ((b.f1 | b.f2 | b.f3) & BEZT_SELECT) {
      return i;
    }
  }
  return -1;
}

// Appends the panels in this order. The view panel has no poll and starts closed. The keyframe
// panel shares the curve poll, so it also appears for a curve without a selected key and then
// shows a message instead of fields.
void graph_buttons_register(ARegionType *art)
{
  panel_type_add(art, "GRAPH_PT_view", "spacetype graph panel view", "View Properties", nullptr,
                 view_panel_draw, PANEL_TYPE_CLOSED);
  panel_type_add(art, "GRAPH_PT_properties", "spacetype graph panel properties",
                 "Active F-Curve", active_fcurve_panel_poll, properties_panel_draw);
  panel_type_add(art, "GRAPH_PT_key_properties", "spacetype graph panel properties",
                 "Active Keyframe", active_fcurve_panel_poll, key_properties_panel_draw);
  panel_type_add(art, "GRAPH_PT_drivers", "spacetype graph panel drivers", "Drivers",
                 drivers_panel_poll, drivers_panel_draw);
  panel_type_add(art, "GRAPH_PT_modifiers", "spacetype graph panel modifiers", "Modifiers",
                 active_fcurve_panel_poll, modifiers_panel_draw);
}

// Has both an invoke and an exec: the first offers the types, the second adds the modifier. The
// two properties carry the choice from one to the other.
void GRAPH_OT_fmodifier_add(wmOperatorType *ot)
{
  ot->ui_name = "Add F-Curve Modifier";
  ot->idname = "GRAPH_OT_fmodifier_add";
  ot->tip = "Add F-Modifiers to the selected F-Curves";
  ot->on_invoke = fmodifier_add_invoke;
  ot->on_exec = fmodifier_add_exec;
  ot->on_poll = graph_selected_fcurve_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_enum(ot->props_struct, "type", ANIM_fmodifier_type_items, 0, "Type", "");
  // On by default, so a call that does not set it works on the active curve and not on the
  // selection.
  RNA_def_boolean_prop(ot->props_struct, "only_active", 1, "Only Active",
                       "Only add F-Modifier to active F-Curve.");
}

// Needs an active curve, whereas pasting goes to the selected ones. It has no properties; the
// modifiers travel through the shared buffer.
void GRAPH_OT_fmodifier_copy(wmOperatorType *ot)
{
  ot->ui_name = "Copy F-Modifiers";
  ot->idname = "GRAPH_OT_fmodifier_copy";
  ot->tip = "Copy the F-Modifier(s) of the active F-Curve.";
  ot->on_exec = fmodifier_copy_exec;
  ot->on_poll = graph_active_fcurve_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

// The poll asks for editable keys and does not look at the buffer. An empty buffer is therefore
// noticed during the run and reported as an error there.
void GRAPH_OT_fmodifier_paste(wmOperatorType *ot)
{
  ot->ui_name = "Paste F-Modifiers";
  ot->idname = "GRAPH_OT_fmodifier_paste";
  ot->tip = "Add copied F-Modifiers to the selected F-Curves";
  ot->on_exec = fmodifier_paste_exec;
  ot->on_poll = graph_editable_keys_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}
