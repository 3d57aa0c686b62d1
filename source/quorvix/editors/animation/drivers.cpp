/* Drivers: driver F-curves made, removed, copied and pasted by data path, and the operators
 * that apply this to the button under the mouse. */
#include "ED_drivers.h"

#include "MEM_guardedalloc.h"
#include "QKE_animsys.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_fcurve.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_interface.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "anim_types.h"
#include "fcurve_types.h"
#include "id_types.h"
#include "scene_types.h"
#include "notifier_codes.h"

#include <cstdio>
#include <cstring>

namespace
{
/* The copied driver curve, or null. */
FCurve *channeldriver_copypaste_buf = nullptr;

const char *id_name(const ID *id)
{
  return id ? id->name : "<No ID>";
}

// True only when the path leads to a property, so after success r_ptr and r_prop can be used
// without further checks.
bool path_resolves(ID *id, const char *rna_path, PointerRNA *r_ptr, PropertyRNA **r_prop)
{
  PointerRNA id_ptr;
  RNA_pointer_make_for_id(id, &id_ptr);
  *r_prop = nullptr;
  return rna_path && RNA_path_resolve_to_property(&id_ptr, rna_path, r_ptr, r_prop) && *r_prop;
}

/* The expression of a scripted driver: the element's current value, bounded by the field. */
void expression_from_value(ChannelDriver *driver, PointerRNA *ptr, PropertyRNA *prop, int index,
                           bool array)
{
  char *expr = driver->expression;
  const size_t size = sizeof(driver->expression);
  // The text must be a valid Python expression, hence True and False for booleans. Floats keep
  // three decimals, so 0.12345 becomes 0.123. Other property types leave the expression as it was.
  switch (RNA_property_value_type(prop)) {
    case PROP_BOOLEAN: {
      const int value = array ? RNA_property_boolean_get_index(ptr, prop, index)
                              : RNA_property_boolean_read(ptr, prop);
      QVI_str_copy_bounded(expr, value ? "True" : "False", size);
      break;
    }
    case PROP_INT: {
      const int value = array ? RNA_property_int_get_index(ptr, prop, index)
                              : RNA_property_int_read(ptr, prop);
      std::snprintf(expr, size, "%d", value);
      break;
    }
    case PROP_FLOAT: {
      const float value = array ? RNA_property_float_get_index(ptr, prop, index)
                                : RNA_property_float_read(ptr, prop);
      std::snprintf(expr, size, "%.3f", double(value));
      break;
    }
    default:
      break;
  }
}

} // namespace

// Finds the driver curve for a path and index. The sign of add decides what happens when there is
// none: 0 only looks, a positive value makes a curve with a driver and a generator modifier, and a
// negative one makes a bare curve for pasting to fill. An existing curve is returned as it is.
FCurve *ANIM_driver_fcurve_ensure(ID *id, const char *rna_path, int array_index, short add)
{
  if (!id || !rna_path) {
    return nullptr;
  }
  AnimData *adt = QKE_animdata_of_id(id);
  // A plain lookup must not give the data block animation data it did not have.
  if (!adt && add) {
    adt = QKE_animdata_ensure(id);
  }
  if (!adt) {
    return nullptr;
  }
  FCurve *fcu = QKE_fcurve_lookup(&adt->drivers, rna_path, array_index);
  if (fcu || !add) {
    return fcu;
  }
  fcu = MEM_calloc_struct<FCurve>("FCurve");
  fcu->flag = FCURVE_VISIBLE | FCURVE_SELECTED | FCURVE_AUTO_HANDLES;
  // The curve owns its path, so the caller's string is duplicated and may be freed afterwards.
  fcu->rna_path = QVI_str_dup(rna_path);
  fcu->array_index = array_index;
  if (add > 0) {
    fcu->driver = MEM_calloc_struct<ChannelDriver>("ChannelDriver");
    QKE_fmodifier_append(&fcu->modifiers, FMODIFIER_TYPE_GENERATOR);
  }
  QVI_list_push_back(&adt->drivers, fcu);
  return fcu;
}

// Returns how many elements have a driver curve afterwards, counting those that had one before.
// Existing drivers get the new type too and, when scripted, a new expression.
int ANIM_drivers_create(ID *id, const char *rna_path, int array_index, short /*flag*/, int type)
{
  PointerRNA ptr;
  PropertyRNA *prop = nullptr;
  if (!id || !path_resolves(id, rna_path, &ptr, &prop)) {
    printf("Add Driver: Could not add Driver, as RNA Path is invalid for the given ID (ID = %s, "
           "Path = %s)\n",
           id_name(id), rna_path ? rna_path : "");
    return 0;
  }
  const bool array = RNA_property_is_array(prop);
  int first = array_index, last = array_index;
  // Index -1 stands for the whole property: an array of three runs from 0 to 2, a single value
  // only over 0. An empty array gives last = -1, so the loop does not run and the result is 0.
  if (array_index == -1) {
    first = 0;
    last = array ? RNA_property_array_count(&ptr, prop) - 1 : 0;
  }
  int done = 0;
  for (int index = first; index <= last; index++) {
    FCurve *fcu = ANIM_driver_fcurve_ensure(id, rna_path, index, 1);
    if (!fcu) {
      continue;
    }
    done++;
    if (ChannelDriver *driver = fcu->driver) {
      driver->type = type;
      // The expression starts as the element's current value, so a new scripted driver yields
      // about what the property already had.
      if (type == DRIVER_TYPE_PYTHON) {
        expression_from_value(driver, &ptr, prop, index, array);
      }
    }
  }
  return done;
}

// Returns 1 if anything was removed, not how many. Index -1 removes the drivers of every element
// on the path.
int ANIM_drivers_delete(ID *id, const char *rna_path, int array_index, short /*flag*/)
{
  AnimData *adt = id ? QKE_animdata_of_id(id) : nullptr;
  if (!adt || !rna_path) {
    return 0;
  }
  int removed = 0;
  if (array_index == -1) {
    auto *fcu = static_cast<FCurve *>(adt->drivers.first);
    while (fcu) {
      // The next link is read before the curve is destroyed, as it lies inside the curve.
      FCurve *next = fcu->next;
      if (fcu->rna_path && std::strcmp(fcu->rna_path, rna_path) == 0) {
        // Unlinked before it is destroyed, so the list never points at freed memory.
        QVI_list_unlink(&adt->drivers, fcu);
        QKE_fcurve_destroy(fcu);
        removed = 1;
      }
      fcu = next;
    }
  } else if (FCurve *fcu = QKE_fcurve_lookup(&adt->drivers, rna_path, array_index)) {
    QVI_list_unlink(&adt->drivers, fcu);
    QKE_fcurve_destroy(fcu);
    removed = 1;
  }
  return removed;
}

// Clearing the pointer makes a second call harmless and lets ANIM_driver_buffer_full report an
// empty buffer.
void ANIM_driver_buffer_free(void)
{
  if (channeldriver_copypaste_buf) {
    QKE_fcurve_destroy(channeldriver_copypaste_buf);
    channeldriver_copypaste_buf = nullptr;
  }
}

int ANIM_driver_buffer_full(void)
{
  return channeldriver_copypaste_buf != nullptr;
}

// Replaces the buffer with a copy of the driver curve. A path that does not resolve leaves the old
// buffer alone, but a valid path without a driver empties it and returns 0.
int ANIM_driver_buffer_copy(ID *id, const char *rna_path, int array_index, short /*flag*/)
{
  PointerRNA ptr;
  PropertyRNA *prop = nullptr;
  if (!id || !path_resolves(id, rna_path, &ptr, &prop)) {
    printf("Copy Driver: Could not find Driver, as RNA Path is invalid for the given ID (ID = "
           "%s, Path = %s)\n",
           id_name(id), rna_path ? rna_path : "");
    return 0;
  }
  FCurve *fcu = ANIM_driver_fcurve_ensure(id, rna_path, array_index, 0);
  ANIM_driver_buffer_free();
  if (!fcu || !fcu->driver) {
    return 0;
  }
  /* the buffered copy belongs to no path */
  char *path = fcu->rna_path;
  // The path is taken off the source only while it is duplicated and is put back right after.
  // Nothing may return between these steps, or the source curve would lose its path.
  fcu->rna_path = nullptr;
  channeldriver_copypaste_buf = QKE_fcurve_duplicate(fcu);
  fcu->rna_path = path;
  return 1;
}

// Gives the target curve the buffer's keys, settings and driver but keeps its own path and array
// index. The buffer is only read, so it can be pasted again.
int ANIM_driver_buffer_paste(ID *id, const char *rna_path, int array_index, short /*flag*/)
{
  PointerRNA ptr;
  PropertyRNA *prop = nullptr;
  if (!id || !path_resolves(id, rna_path, &ptr, &prop)) {
    printf("Paste Driver: Could not add Driver, as RNA Path is invalid for the given ID (ID = "
           "%s, Path = %s)\n",
           id_name(id), rna_path ? rna_path : "");
    return 0;
  }
  if (!channeldriver_copypaste_buf) {
    printf("Paste Driver: No Driver to paste. \n");
    return 0;
  }
  // With -1 a missing curve is made without driver or modifier, since both come from the buffer.
  FCurve *fcu = ANIM_driver_fcurve_ensure(id, rna_path, array_index, -1);
  if (!fcu) {
    return 0;
  }
  const FCurve *buf = channeldriver_copypaste_buf;
  // The old keys and samples are freed first because their pointers are overwritten below.
  if (fcu->bezt) {
    MEM_free_block(fcu->bezt);
    fcu->bezt = nullptr;
  }
  if (fcu->fpt) {
    MEM_free_block(fcu->fpt);
    fcu->fpt = nullptr;
  }
  fcu->bezt = static_cast<BezTriple *>(MEM_duplicate_block(buf->bezt));
  fcu->fpt = static_cast<FPoint *>(MEM_duplicate_block(buf->fpt));
  // totvert counts the entries of the arrays just copied and must change together with them.
  fcu->totvert = buf->totvert;
  QKE_fmodifier_list_duplicate(&fcu->modifiers, &buf->modifiers);
  // Only the automatic handles bit comes from the buffer; the target keeps the rest of its flags,
  // such as selection and visibility.
  fcu->flag = short((fcu->flag & ~FCURVE_AUTO_HANDLES) | (buf->flag & FCURVE_AUTO_HANDLES));
  fcu->extend = buf->extend;
  QKE_fcurve_handles_unsettle(fcu);
  QKE_driver_destroy(fcu);
  // A duplicate, as the buffer and the target each destroy their own driver.
  fcu->driver = QKE_driver_duplicate(buf->driver);
  return 1;
}

/* ---- button operators ---- */

namespace
{
// Owns path and frees it when the operator returns, on the early exits too. It is passed by
// pointer because a copy would free the same path twice.
struct ButtonTarget {
  PointerRNA ptr = PointerRNA_NULL;
  PropertyRNA *prop = nullptr;
  int index = 0;
  char *path = nullptr;
  ~ButtonTarget()
  {
    if (path) {
      MEM_free_block(path);
    }
  }
};

/* The button under the mouse with a path from its data block; false when missing (animatable
 * when asked). */
bool button_target(bContext *C, ButtonTarget *t, bool animatable)
{
  uiContextActiveButtonProperty(C, &t->ptr, &t->prop, &t->index);
  if (!t->ptr.data || !t->prop || (animatable && !RNA_property_can_animate(&t->ptr, t->prop))) {
    return false;
  }
  t->path = RNA_path_from_id_to_property_build(&t->ptr, t->prop);
  return t->path != nullptr;
}

// Called after drivers were added or removed. Without a scene the dependency flush is skipped but
// the notifier still goes out.
void drivers_changed(bContext *C)
{
  if (Scene *scene = CTX_get_scene(C)) {
    DAG_scene_flush_tags(scene, scene->lay, 0);
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_DRIVERS, nullptr);
}

int driver_button_add_exec(bContext *C, wmOperator *op)
{
  ButtonTarget t;
  if (!button_target(C, &t, true)) {
    return OPERATOR_CANCELLED;
  }
  // With "all" set the button's own element is ignored and -1 passes the whole array on.
  const int index = RNA_boolean_get(op->ptr, "all") ? -1 : t.index;
  const int made = ANIM_drivers_create(t.ptr.owner_id, t.path, index, 0, DRIVER_TYPE_PYTHON);
  if (made) {
    drivers_changed(C);
  }
  return made ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

int driver_button_remove_exec(bContext *C, wmOperator *op)
{
  ButtonTarget t;
  // Unlike the other button operators this one does not ask for an animatable property, so a
  // driver can still be removed from one that is not.
  if (!button_target(C, &t, false)) {
    return OPERATOR_CANCELLED;
  }
  const int index = RNA_boolean_get(op->ptr, "all") ? -1 : t.index;
  const int removed = ANIM_drivers_delete(t.ptr.owner_id, t.path, index, 0);
  if (removed) {
    drivers_changed(C);
  }
  return removed ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

// Copies only the element under the mouse; there is no "all" here, as the buffer holds a single
// curve.
int copy_driver_button_exec(bContext *C, wmOperator *)
{
  ButtonTarget t;
  if (!button_target(C, &t, true)) {
    return OPERATOR_CANCELLED;
  }
  return ANIM_driver_buffer_copy(t.ptr.owner_id, t.path, t.index, 0) ? OPERATOR_FINISHED
                                                                      : OPERATOR_CANCELLED;
}

// Pastes onto the one element under the mouse and cancels when the buffer is empty.
int paste_driver_button_exec(bContext *C, wmOperator *)
{
  ButtonTarget t;
  if (!button_target(C, &t, true)) {
    return OPERATOR_CANCELLED;
  }
  return ANIM_driver_buffer_paste(t.ptr.owner_id, t.path, t.index, 0) ? OPERATOR_FINISHED
                                                                       : OPERATOR_CANCELLED;
}

} // namespace

// No poll is set, so the exec function finds the button itself and cancels if there is none. "all"
// is on by default: used on one element of an array, the operator drives every element.
void ANIM_OT_driver_button_add(wmOperatorType *ot)
{
  ot->ui_name = "Add Driver";
  ot->idname = "ANIM_OT_driver_button_add";
  ot->tip = "Add driver(s) for the property(s) connected represented by the highlighted button";
  ot->on_exec = driver_button_add_exec;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "all", 1, "All",
                       "Create drivers for all elements of the array.");
}

void ANIM_OT_driver_button_remove(wmOperatorType *ot)
{
  ot->ui_name = "Remove Driver";
  ot->idname = "ANIM_OT_driver_button_remove";
  ot->tip = "Remove the driver(s) for the property(s) connected represented by the highlighted "
            "button";
  ot->on_exec = driver_button_remove_exec;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  // On by default here as well, so removing from one element clears the whole array unless "all"
  // is turned off.
  RNA_def_boolean_prop(ot->props_struct, "all", 1, "All",
                       "Delete drivers for all elements of the array.");
}

void ANIM_OT_copy_driver_button(wmOperatorType *ot)
{
  ot->ui_name = "Copy Driver";
  ot->idname = "ANIM_OT_copy_driver_button";
  ot->tip = "Copy the driver for the highlighted button";
  ot->on_exec = copy_driver_button_exec;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void ANIM_OT_paste_driver_button(wmOperatorType *ot)
{
  ot->ui_name = "Paste Driver";
  ot->idname = "ANIM_OT_paste_driver_button";
  ot->tip = "Paste the driver in the copy/paste buffer for the highlighted button";
  ot->on_exec = paste_driver_button_exec;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}
