/* Animation state of property buttons: animated, keyed on the current frame or driven; the
 * scripted driver expression shown in place of a driven value; automatic keying after an edit;
 * the wrappers of the keyframe, driver and keying-set button operators. */
#include "UI_interface.h"
#include "UI_hooks.h"
#include "interface_intern.h"

#include "QKE_context.h"
#include "MEM_guardedalloc.h"
#include "QKE_animsys.h"
#include "QKE_fcurve.h"
#include "RNA_access.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"

#include "action_types.h"
#include "anim_types.h"
#include "fcurve_types.h"
#include "pose_types.h"
#include "screen_types.h"

#include <cstring>

/* A driver wins over an action curve of the same path: the driver overrides what the action
 * writes, so the button must show it as driven. */
static FCurve *but_fcurve(uiBut *but, bAction **r_action, int *r_driven)
{
  *r_action = nullptr;
  *r_driven = 0;
  // Without a property, an owning data-block or permission to animate there can be no curve, and
  // the path lookup below needs all three.
  PointerRNA *ptr = &but->prop_owner;
  if (!but->prop_ref || !ptr->owner_id || !RNA_property_can_animate(ptr, but->prop_ref)) {
    return nullptr;
  }
  AnimData *adt = QKE_animdata_of_id(ptr->owner_id);
  if (!adt) {
    return nullptr;
  }
  // The path string belongs to this function. It serves both lookups and is freed once they are
  // done, so no return may be added in between.
  char *path = RNA_path_from_id_to_property_build(ptr, but->prop_ref);
  if (!path) {
    return nullptr;
  }
  *r_action = adt->action;
  FCurve *fcu = QKE_fcurve_lookup(&adt->drivers, path, but->prop_index);
  if (fcu) {
    *r_driven = 1;
  }
  else if (adt->action) {
    fcu = QKE_fcurve_lookup(&adt->action->curves, path, but->prop_index);
  }
  MEM_free_block(path);
  return fcu;
}

// Works out the flags from scratch for the given frame. The old animation bits are cleared first,
// so a button whose curve was removed loses its state.
void ui_but_anim_state_update(uiBut *but, float frame)
{
  but->flag &= ~BUT_ANIM_MASK;
  bAction *action;
  int driven;
  FCurve *fcu = but_fcurve(but, &action, &driven);
  if (!fcu) {
    return;
  }
  // Returning here keeps a driven button from also being marked animated or keyed.
  if (driven) {
    but->flag |= BUT_DRIVEN;
    return;
  }
  but->flag |= BUT_ANIMATED;
  /* A muted curve never reports a key. */
  if (fcu->bezt && fcu->totvert > 0 && !(fcu->flag & FCURVE_MUTED)) {
    // The search sets replace when a key already sits at the frame; the index it returns is not
    // needed.
    int replace = 0;
    binarysearch_bezt_index(fcu->bezt, frame, fcu->totvert, &replace);
    if (replace) {
      but->flag |= BUT_KEY_ON_FRAME;
    }
  }
}

// Gives the driver whose expression may be shown and edited, or null when the button has no driver
// of that type.
static ChannelDriver *scripted_driver(uiBut *but)
{
  bAction *action;
  int driven;
  FCurve *fcu = but_fcurve(but, &action, &driven);
  if (fcu && driven && fcu->driver && fcu->driver->type == 1) {
    return fcu->driver;
  }
  return nullptr;
}

int ui_but_driver_expression_get(uiBut *but, char *buf, int maxlen)
{
  ChannelDriver *driver = scripted_driver(but);
  // The length is checked before the cast to size_t, which would turn -1 into a huge size. On a 0
  // return buf is left untouched.
  if (!driver || maxlen <= 0) {
    return 0;
  }
  ui_text_copy(buf, driver->expression, size_t(maxlen));
  return 1;
}

int ui_but_driver_expression_set(uiBut *but, const char *text)
{
  ChannelDriver *driver = scripted_driver(but);
  if (!driver) {
    return 0;
  }
  // Writes straight into the driver of the curve, and text longer than the expression field is
  // cut.
  ui_text_copy(driver->expression, text, sizeof(driver->expression));
  return 1;
}

// Adds a key only where an action curve already exists for the property: it never starts animating
// one, and driven properties are left alone.
void ui_but_autokey(bContext *C, uiBut *but, Scene *scene, float frame)
{
  bAction *action;
  int driven;
  FCurve *fcu = but_fcurve(but, &action, &driven);
  if (!fcu || driven) {
    return;
  }
  ID *id = but->prop_owner.owner_id;
  // Both hooks must be installed, and the first must agree for this scene, data-block and frame;
  // otherwise the edit stays unkeyed.
  if (!UI_hooks.autokey_allowed || !UI_hooks.keyframe_insert ||
      !UI_hooks.autokey_allowed(scene, id, frame)) {
    return;
  }
  int flags = UI_hooks.autokey_flags ? UI_hooks.autokey_flags(scene) : 0;
  fcu->flag &= ~2;
  UI_hooks.keyframe_insert(id, fcu->grp ? fcu->grp->name : nullptr, fcu->rna_path,
                           fcu->array_index, frame, flags);
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT, nullptr);
}

void uiContextActiveButtonProperty(const bContext *C, PointerRNA *r_ptr, PropertyRNA **r_prop,
                                   int *r_index)
{
  *r_ptr = PointerRNA{};
  *r_prop = nullptr;
  *r_index = 0;
  // The button handled last still counts after it has been left, because but_deactivate leaves
  // BUT_HANDLED_LAST on it. If none matches, the outputs keep the empty values set above.
  const uiBut *but = uiContextRegionFindButton(C, [](const uiBut *b) {
    return (b->active || (b->flag & BUT_HANDLED_LAST)) && b->prop_owner.owner_id;
  });
  if (but) {
    *r_ptr = but->prop_owner;
    *r_prop = but->prop_ref;
    *r_index = but->prop_index;
  }
}

// This wrapper and the ones below hand over no button and no operator properties, so the operator
// has to find its target through the context.
int ui_but_anim_keyframe_insert(bContext *C)
{
  return WM_operator_call_by_name(C, "ANIM_OT_keyframe_insert_button", 0, nullptr);
}
int ui_but_anim_keyframe_delete(bContext *C)
{
  return WM_operator_call_by_name(C, "ANIM_OT_keyframe_delete_button", 0, nullptr);
}
int ui_but_anim_driver_add(bContext *C)
{
  return WM_operator_call_by_name(C, "ANIM_OT_driver_button_add", 0, nullptr);
}
int ui_but_anim_driver_remove(bContext *C)
{
  return WM_operator_call_by_name(C, "ANIM_OT_driver_button_remove", 0, nullptr);
}
int ui_but_anim_keyingset_add(bContext *C)
{
  return WM_operator_call_by_name(C, "ANIM_OT_keyingset_button_add", 0, nullptr);
}
int ui_but_anim_keyingset_remove(bContext *C)
{
  return WM_operator_call_by_name(C, "ANIM_OT_keyingset_button_remove", 0, nullptr);
}
