/* The keyframe insert and delete operators: by keying set, for the selected objects in the 3D
 * view, and for the property under the mouse. Thin shells over keyframing and keying sets. */
#include "ED_keyframing.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_interface.h"
#include "WM_notifier_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "action_types.h"
#include "anim_types.h"
#include "fcurve_types.h"
#include "object_types.h"
#include "outliner_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"

#include <cstdio>
#include <cstring>

#include "keyingsets_intern.h"
#include "notifier_codes.h"

namespace
{
bool debug_on()
{
  return QKE_globals.flags & QKE_GFLAG_DEBUG;
}

// Shared by the insert and delete operators. In the outliner some display modes turn them off; an
// outliner area without space data counts as mode 0 and passes.
bool anim_keyframe_insert_poll(bContext *C)
{
  ScrArea *area = CTX_get_area(C);
  if (!area || !CTX_get_scene(C)) {
    return false;
  }
  if (area->spacetype == SPACE_OUTLINER) {
    SpaceOops *so = static_cast<SpaceOops *>(area->spacedata.first);
    const int mode = so ? so->outlinevis : 0;
    if (mode == 6 || mode == 7 || mode == 8 || mode == 10 || mode == 12 || mode == 13) {
      return false;
    }
  }
  return true;
}

// Needs just an area, whatever editor it shows.
bool area_active_poll(bContext *C)
{
  return CTX_get_area(C) != nullptr;
}

// Passes on pending update tags for the scene's visible layers, so call it after the data has been
// changed or tagged. A null scene is ignored.
void flush_current_scene(Scene *scene)
{
  if (scene) {
    DAG_scene_flush_tags(scene, scene->lay, 0);
  }
}

/* Inserts (mode 0) or deletes (1) with the keying set "type" names. */
int keyingset_operator_exec(bContext *C, wmOperator *op, short mode)
{
  Scene *scene = CTX_get_scene(C);
  // Reads "type" from the operator's properties, so any operator using this function must define
  // it, along with "confirm_success".
  KeyingSet *ks = ANIM_keyingset_by_type(scene, RNA_int_get(op->ptr, "type"));
  if (!ks) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No active Keying Set");
    return OPERATOR_CANCELLED;
  }
  // Both null arguments leave the data to be keyed to the context. The frame is the scene's
  // current one.
  const int result = ANIM_keyingset_apply(C, nullptr, nullptr, ks, mode, float(scene->r.cfra));
  const short count = short(result);
  const char *verb = mode == 0 ? "added" : "removed";
  if (debug_on()) {
    if (mode == 0) {
      QKE_report_list_add_formatted(op->reports, RPT_INFO,
                                    "KeyingSet '%s' - Successfully added %d Keyframes \n",
                                    ks->name, count);
    } else {
      std::printf("KeyingSet '%s' - Successfully removed %d Keyframes \n", ks->name, count);
    }
  }
  // The result can be one of two codes instead of a count. They have to be sorted out before the
  // count is judged, or a code would be reported as a number of keys.
  if (result == KEYINGSET_APPLY_UNUSABLE) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No suitable context info for active Keying Set");
    return OPERATOR_CANCELLED;
  }
  if (result == KEYINGSET_APPLY_NO_KIND) {
    /* A built-in set whose kind was unregistered keys nothing: say so rather than fail quietly. */
    QKE_report_list_add_formatted(op->reports, RPT_ERROR,
                                  "Keying Set '%s' has no registered type", ks->name);
    return OPERATOR_CANCELLED;
  }
  // Keying nothing is not an error: the user gets a warning, no notifier is sent, and the operator
  // still finishes.
  if (count != 0) {
    if (RNA_boolean_get(op->ptr, "confirm_success")) {
      QKE_report_list_add_formatted(op->reports, RPT_INFO,
                                    "Successfully %s %d Keyframes for KeyingSet '%s'", verb,
                                    count, ks->name);
    }
    WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT, nullptr);
  } else {
    QKE_report_list_add(op->reports, RPT_WARNING,
                        mode == 0 ? "Keying Set failed to insert any keyframes"
                                  : "Keying Set failed to remove any keyframes");
  }
  flush_current_scene(scene);
  return OPERATOR_FINISHED;
}

int insert_key_exec(bContext *C, wmOperator *op)
{
  return keyingset_operator_exec(C, op, 0);
}

int delete_key_exec(bContext *C, wmOperator *op)
{
  return keyingset_operator_exec(C, op, 1);
}

// If the scene has an active keying set, keys are inserted at once; otherwise, or with
// "always_prompt" set, a menu of keying sets is shown.
int insert_key_menu_invoke(bContext *C, wmOperator *op, const wmEvent * /*event*/)
{
  Scene *scene = CTX_get_scene(C);
  if (scene && scene->active_keyingset && !RNA_boolean_get(op->ptr, "always_prompt")) {
    // Both properties are set before on_exec because it reads them: type 0 goes with the active
    // set, and the success message is wanted since no menu was seen.
    RNA_int_set(op->ptr, "type", 0);
    RNA_boolean_set(op->ptr, "confirm_success", 1);
    return op->type->on_exec(C, op);
  }
  ANIM_keyingset_menu_show(C, op->type->ui_name, "ANIM_OT_keyframe_insert_menu");
  // Showing the menu has keyed nothing yet, so this call ends as cancelled.
  return OPERATOR_CANCELLED;
}

// Goes through the selected objects and, for each curve of an object's action, deletes the key at
// the current frame. Objects without an action are reported with a count of 0.
int delete_key_v3d_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  const float cfra = float(scene->r.cfra);
  ListBase list = {};
  CTX_get_selected_objects(C, &list);
  for (auto *item = static_cast<ContextCollectionItem *>(list.first); item; item = item->next) {
    Object *ob = static_cast<Object *>(item->ptr.data);
    if (!ob) {
      // An entry without data has no object to work on or to name in the report.
      continue;
    }
    int success = 0;
    if (ob->adt && ob->adt->action) {
      bAction *act = ob->adt->action;
      for (FCurve *fcu = static_cast<FCurve *>(act->curves.first), *next; fcu; fcu = next) {
        next = fcu->next; /* the curve goes when its last key does */
        // The action is passed as null on purpose: the callee then takes the object's own action
        // and converts the frame through the NLA, which it skips for an explicit action. One index
        // per call also means the curve's path is not read again after the curve has gone.
        success += ANIM_keyframe_delete_path(&ob->id, nullptr, nullptr, fcu->rna_path,
                                             fcu->array_index, cfra, 0);
      }
    }
    // The two characters skipped are the type code at the front of the ID name.
    QKE_report_list_add_formatted(op->reports, RPT_INFO,
                                  "Ob '%s' - Successfully removed %d keyframes \n", ob->id.name + 2,
                                  success);
    // The tag comes before the flush below, which passes it on to whatever depends on the object.
    ob->recalc |= 0x1;
  }
  // Frees the list links made by the context query, not the objects they point to.
  QVI_list_free_links(&list);
  flush_current_scene(scene);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_OBJECT_KEYS, nullptr);
  return OPERATOR_FINISHED;
}

// Keys the property under the mouse in one of two ways: by its path from the ID or, for an NLA
// strip, on the strip's own curves. It finishes only if at least one key went in.
int insert_key_button_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  // With the mode included, auto-key replace mode also applies here, so the button then only
  // changes keys that already exist.
  const short flag = ANIM_keyframing_flags_get(scene, true);
  const float cfra = float(scene->r.cfra);
  const bool all = RNA_boolean_get(op->ptr, "all");
  PointerRNA ptr = PointerRNA_NULL;
  PropertyRNA *prop = nullptr;
  int index = 0;
  uiContextActiveButtonProperty(C, &ptr, &prop, &index);
  // The lookup may find no property, which leaves the null values set above, so each is tested
  // before use.
  if (!ptr.data || !prop || !RNA_property_can_animate(&ptr, prop)) {
    if (debug_on()) {
      std::printf("ptr.data = %p, prop = %p,", ptr.data, static_cast<void *>(prop));
      if (prop) {
        std::printf("animateable = %d \n", RNA_property_can_animate(&ptr, prop));
      } else {
        std::printf("animateable = NULL \n");
      }
    }
    return OPERATOR_CANCELLED;
  }
  short success = 0;
  char *path = RNA_path_from_id_to_property_build(&ptr, prop);
  if (path) {
    if (all && RNA_property_is_array(prop)) {
      // -1 stands for all elements, so a location button keys X, Y and Z together. A property that
      // is not an array keeps the index it came with.
      index = -1;
    }
    // The null action makes the callee find or create the ID's own one and convert the frame to
    // its time.
    success += ANIM_keyframe_insert_path(ptr.owner_id, nullptr, nullptr, path, index, cfra,
                                         flag);
    // The path string was allocated for this caller, and new curves keep their own copy, so it can
    // go.
    MEM_free_block(path);
  } else if (ptr.type == RNA_struct_find("NlaStrip")) {
    NlaStrip *strip = static_cast<NlaStrip *>(ptr.data);
    const char *identifier = RNA_property_identifier_get(prop);
    for (FCurve *fcu = static_cast<FCurve *>(strip->fcurves.first); fcu; fcu = fcu->next) {
      if (fcu->rna_path && std::strcmp(fcu->rna_path, identifier) == 0 &&
          fcu->array_index == index) {
        // The curve must already exist, as none is made here. Flags are 0, so the preferences for
        // visual, only-needed and replace-only keying do not apply to strips.
        success += short(ANIM_keyframe_insert_fcurve(&ptr, prop, fcu, cfra, 0));
        break;
      }
    }
  } else {
    if (debug_on()) {
      std::printf("Button Insert-Key: no path to property \n");
    }
    QKE_report_list_add(op->reports, RPT_WARNING,
                        "Failed to resolve path to property. Try using a Keying Set instead.");
    return OPERATOR_CANCELLED;
  }
  if (success) {
    flush_current_scene(scene);
    WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT, nullptr);
  }
  return success ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

// The counterpart for deletion. It does not ask whether the property can be animated, because it
// only acts on curves that already exist.
int delete_key_button_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  const float cfra = float(scene->r.cfra);
  const bool all = RNA_boolean_get(op->ptr, "all");
  PointerRNA ptr = PointerRNA_NULL;
  PropertyRNA *prop = nullptr;
  int index = 0;
  uiContextActiveButtonProperty(C, &ptr, &prop, &index);
  short success = 0;
  if (ptr.data && prop) {
    char *path = RNA_path_from_id_to_property_build(&ptr, prop);
    if (path) {
      if (all && RNA_property_is_array(prop)) {
        index = -1;
      }
      // The frame goes in as scene time; with a null action the callee converts it.
      success += ANIM_keyframe_delete_path(ptr.owner_id, nullptr, nullptr, path, index, cfra, 0);
      MEM_free_block(path);
    } else if (debug_on()) {
      std::printf("Button Delete-Key: no path to property \n");
    }
  } else if (debug_on()) {
    std::printf("ptr.data = %p, prop = %p \n", ptr.data, static_cast<void *>(prop));
  }
  // Without a removed key there is nothing to update, so neither the flush nor the notifier runs.
  if (success) {
    flush_current_scene(scene);
    WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT, nullptr);
  }
  return success ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

// Defines the property that keyingset_operator_exec reads, so each operator built on that function
// needs this call. The value is its default.
void def_confirm_prop(wmOperatorType *ot, int value)
{
  RNA_def_boolean_prop(ot->props_struct, "confirm_success", value, "Confirm Successful Insert",
                       "Show a popup when the keyframes get successfully added");
}

} // namespace

// Without an invoke callback it runs at once with the "type" it is given.
void ANIM_OT_keyframe_insert(wmOperatorType *ot)
{
  ot->ui_name = "Insert Keyframe";
  ot->idname = "ANIM_OT_keyframe_insert";
  ot->tip = "Insert keyframes on the current frame for all properties in the specified Keying Set";
  ot->on_exec = insert_key_exec;
  ot->on_poll = anim_keyframe_insert_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  anim_keyingset_type_prop_define(ot);
  def_confirm_prop(ot, 1);
}

void ANIM_OT_keyframe_insert_menu(wmOperatorType *ot)
{
  ot->ui_name = "Insert Keyframe Menu";
  ot->idname = "ANIM_OT_keyframe_insert_menu";
  // Invoke chooses between the active keying set and the menu, while exec runs directly with a
  // given "type".
  ot->on_invoke = insert_key_menu_invoke;
  ot->on_exec = insert_key_exec;
  ot->on_poll = area_active_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  anim_keyingset_type_prop_define(ot);
  // Off by default here; the invoke callback turns it on when it skips the menu.
  def_confirm_prop(ot, 0);
  RNA_def_boolean_prop(ot->props_struct, "always_prompt", 0, "Always Show Menu", "");
}

void ANIM_OT_keyframe_delete(wmOperatorType *ot)
{
  ot->ui_name = "Delete Keyframe";
  ot->idname = "ANIM_OT_keyframe_delete";
  ot->tip = "Delete keyframes on the current frame for all properties in the specified Keying Set";
  ot->on_exec = delete_key_exec;
  ot->on_poll = anim_keyframe_insert_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  anim_keyingset_type_prop_define(ot);
  def_confirm_prop(ot, 1);
}

void ANIM_OT_keyframe_delete_v3d(wmOperatorType *ot)
{
  ot->ui_name = "Delete Keyframe";
  ot->idname = "ANIM_OT_keyframe_delete_v3d";
  // The user is asked first; calling exec directly skips the question.
  ot->on_invoke = WM_operator_invoke_confirm;
  ot->on_exec = delete_key_v3d_exec;
  ot->on_poll = area_active_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void ANIM_OT_keyframe_insert_button(wmOperatorType *ot)
{
  ot->ui_name = "Insert Keyframe (Buttons)";
  ot->idname = "ANIM_OT_keyframe_insert_button";
  ot->on_exec = insert_key_button_exec;
  ot->on_poll = anim_keyframe_insert_poll;
  // Unlike the keying set operators this one is not registered. Its target comes from the button
  // active at the moment it runs, not from its stored properties.
  ot->flag = OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "all", 1, "All",
                       "Insert a keyframe for all element of the array.");
}

void ANIM_OT_keyframe_delete_button(wmOperatorType *ot)
{
  ot->ui_name = "Delete Keyframe (Buttons)";
  ot->idname = "ANIM_OT_keyframe_delete_button";
  ot->on_exec = delete_key_button_exec;
  ot->on_poll = anim_keyframe_insert_poll;
  ot->flag = OPTYPE_UNDO;
  // On by default, so one call clears the whole array; turned off, only the element under the
  // mouse loses its key.
  RNA_def_boolean_prop(ot->props_struct, "all", 1, "All",
                       "Delete keyfames from all elements of the array.");
}
