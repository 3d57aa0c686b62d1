/* The least key and driver calls the struct wrapper's animation helpers need, over the animation
 * kernel: a key of a property's current value at a frame, its removal, a scripted driver holding
 * the property's value, and its removal. The animation editors bring the full forms (keying
 * flags, keying sets, visual keys) and replace these in the slots. */
#include "QPY_api.h"
#include "qpy_intern.h"

#include "RNA_access.h"

#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_fcurve.h"

#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "id_types.h"

#include <cstdio>
#include <cstring>

/* The property a path names from the block, or false. */
static bool qpy_anim_resolve(ID *id, const char *path, PointerRNA *r_ptr, PropertyRNA **r_prop)
{
  // The path is read relative to the block itself, so the search starts from a pointer made for
  // the block.
  PointerRNA id_ptr;
  RNA_pointer_make_for_id(id, &id_ptr);
  // A path can also end on a struct with no property. The test of *r_prop turns that into false,
  // so callers use the property without a check of their own.
  return RNA_path_resolve_to_property(&id_ptr, path, r_ptr, r_prop) && *r_prop;
}

/* The indices a call covers: index, or every element of an array for -1. */
static int qpy_anim_index_count(PointerRNA *ptr, PropertyRNA *prop, int index)
{
  // For a three-element array, -1 gives 3 and the callers loop over 0 to 2, while index 2 gives 1
  // and they visit element 2 alone. A property that is no array counts as 1 even for -1.
  return index == -1 && RNA_property_is_array(prop) ? RNA_property_array_count(ptr, prop) : 1;
}

// Curves store floats, so booleans, integers and enums are converted. The index is used only for
// arrays, and property types without a number, such as strings, give 0.
static float qpy_anim_value(PointerRNA *ptr, PropertyRNA *prop, int index)
{
  const bool array = RNA_property_is_array(prop);
  switch (RNA_property_value_type(prop)) {
  case PROP_BOOLEAN:
    return float(array ? RNA_property_boolean_get_index(ptr, prop, index)
                       : RNA_property_boolean_read(ptr, prop));
  case PROP_INT:
    return float(array ? RNA_property_int_get_index(ptr, prop, index)
                       : RNA_property_int_read(ptr, prop));
  case PROP_FLOAT:
    return array ? RNA_property_float_get_index(ptr, prop, index)
                 : RNA_property_float_read(ptr, prop);
  case PROP_ENUM:
    return float(RNA_property_enum_read(ptr, prop));
  default:
    return 0.0f;
  }
}

// The new curve is in no list yet: the caller has to link it. It holds its own copy of the path,
// so the caller's string may go away afterwards.
static FCurve *qpy_fcurve_new(const char *path, int index, short flag)
{
  FCurve *fcu = static_cast<FCurve *>(MEM_alloc_block_zeroed(sizeof(FCurve), "FCurve"));
  fcu->rna_path = QVI_str_dup(path);
  fcu->array_index = index;
  fcu->flag = flag;
  return fcu;
}

// Returns 1 when at least one element got its key, so a partly keyed array still counts as done.
static int qpy_keyframe_insert_path(ID *id, const char *group, const char *path, int index,
                                    float frame, int /*flags*/)
{
  PointerRNA ptr;
  PropertyRNA *prop = nullptr;
  if (!id || !qpy_anim_resolve(id, path, &ptr, &prop)) {
    std::printf("Insert Key: Could not insert keyframe, as RNA Path is invalid for the given ID "
                "(ID = %s, Path = %s)\n",
                id ? id->name : "<No ID>", path);
    return 0;
  }
  // Comes after the path is resolved, so that a wrong path does not leave empty animation data on
  // the block.
  AnimData *adt = QKE_animdata_ensure(id);
  if (!adt) {
    return 0;
  }
  if (!adt->action) {
    char name[64];
    // The first two characters of the block's name are skipped: "OBCube" gives "CubeAction". A
    // longer name is cut to fit the 64 bytes.
    std::snprintf(name, sizeof(name), "%sAction", id->name + 2);
    adt->action = QKE_action_create(name);
    if (!adt->action) {
      return 0;
    }
    /* The block's animation data holds the one user; no fake user for a scripted key. */
    adt->action->id.flag &= ~ID_FLAG_FAKEUSER;
    adt->action->id.us = 1;
  }
  bAction *act = adt->action;
  const int first = index == -1 ? 0 : index;
  const int count = qpy_anim_index_count(&ptr, prop, index);
  int done = 0;
  for (int i = first; i < first + count; i++) {
    // Each array element has a curve of its own, found by path and index together. An existing
    // curve is reused and stays in the group it is in.
    FCurve *fcu = QKE_fcurve_lookup(&act->curves, path, i);
    if (!fcu) {
      // Only the first curve of an empty action becomes the active one. Keying a three-element
      // array in a new action makes element 0 active and leaves 1 and 2 merely selected.
      fcu = qpy_fcurve_new(path, i,
                           act->curves.first
                               ? FCURVE_VISIBLE | FCURVE_SELECTED | 0x20
                               : FCURVE_VISIBLE | FCURVE_SELECTED | FCURVE_ACTIVE | 0x20);
      if (group && group[0]) {
        bActionGroup *agrp = QKE_action_group_lookup(act, group);
        if (!agrp) {
          agrp = QKE_action_group_create(act, group);
        }
        QKE_action_group_insert_fcurve(act, agrp, fcu);
      } else {
        QVI_list_push_back(&act->curves, fcu);
      }
    }
    // A negative result means that no key went in, so it is not counted.
    if (QKE_fcurve_point_insert(fcu, frame, qpy_anim_value(&ptr, prop, i), 0) >= 0) {
      done++;
    }
  }
  return done > 0;
}

// A grouped curve leaves through its group, a loose one straight from the action's list. Either
// way it is unlinked before it is freed, so no list points at freed memory.
static void qpy_fcurve_unlink_free(bAction *act, FCurve *fcu)
{
  if (fcu->grp) {
    QKE_action_group_remove_fcurve(act, fcu);
  } else {
    QVI_list_unlink(&act->curves, fcu);
  }
  QKE_fcurve_destroy(fcu);
}

// Removes the key exactly at the frame from each covered curve and returns 1 if there was at least
// one.
static int qpy_keyframe_delete_path(ID *id, const char * /*group*/, const char *path, int index,
                                    float frame, int /*flags*/)
{
  AnimData *adt = id ? QKE_animdata_of_id(id) : nullptr;
  if (!adt || !adt->action) {
    std::printf("ERROR: no ID-block and/or AnimData to delete keyframe from \n");
    return 0;
  }
  PointerRNA ptr;
  PropertyRNA *prop = nullptr;
  if (!qpy_anim_resolve(id, path, &ptr, &prop)) {
    return 0;
  }
  bAction *act = adt->action;
  const int first = index == -1 ? 0 : index;
  const int count = qpy_anim_index_count(&ptr, prop, index);
  int done = 0;
  for (int i = first; i < first + count; i++) {
    FCurve *fcu = QKE_fcurve_lookup(&act->curves, path, i);
    // A curve without Bezier keys has nothing to search here.
    if (!fcu || !fcu->bezt) {
      continue;
    }
    int replace = 0;
    // When replace stays 0, the result is merely the place where a new key would go, and removing
    // that entry would lose a different key.
    const int at = binarysearch_bezt_index(fcu->bezt, frame, fcu->totvert, &replace);
    if (!replace) {
      continue;
    }
    // The later keys close the gap: with 5 keys and at 1, the 3 keys after it move down one place.
    // The allocation keeps its size and only totvert drops.
    std::memmove(fcu->bezt + at, fcu->bezt + at + 1,
                 sizeof(BezTriple) * size_t(fcu->totvert - at - 1));
    fcu->totvert--;
    done++;
    // A curve that lost its last key is removed altogether, and fcu is not valid after that.
    if (fcu->totvert == 0) {
      qpy_fcurve_unlink_free(act, fcu);
    } else {
      QKE_fcurve_recalc_handles(fcu);
    }
  }
  return done > 0;
}

// Elements that already have a driver keep it unchanged and still count as success, so the result
// is 1 once the path and the animation data are there.
static int qpy_driver_create_at_path(ID *id, const char *path, int index, int /*flags*/,
                                     int driver_type)
{
  PointerRNA ptr;
  PropertyRNA *prop = nullptr;
  if (!id || !qpy_anim_resolve(id, path, &ptr, &prop)) {
    std::printf(
        "Add Driver: Could not add Driver, as RNA Path is invalid for the given ID (ID = %s, "
        "Path = %s)\n",
        id ? id->name : "<No ID>", path);
    return 0;
  }
  AnimData *adt = QKE_animdata_ensure(id);
  if (!adt) {
    return 0;
  }
  const int first = index == -1 ? 0 : index;
  const int count = qpy_anim_index_count(&ptr, prop, index);
  for (int i = first; i < first + count; i++) {
    FCurve *fcu = QKE_fcurve_lookup(&adt->drivers, path, i);
    if (fcu) {
      continue;
    }
    fcu = qpy_fcurve_new(path, i, FCURVE_VISIBLE | FCURVE_SELECTED);
    fcu->driver = static_cast<ChannelDriver *>(
        MEM_alloc_block_zeroed(sizeof(ChannelDriver), "ChannelDriver"));
    fcu->driver->type = driver_type;
    // A scripted driver starts with the current value as its expression, so adding it does not
    // make the property jump. Floats keep three decimals: 0.12345 is written as "0.123".
    if (driver_type == DRIVER_TYPE_PYTHON) {
      const float value = qpy_anim_value(&ptr, prop, i);
      const PropertyType type = RNA_property_value_type(prop);
      char *expression = fcu->driver->expression;
      const size_t size = sizeof(fcu->driver->expression);
      if (type == PROP_BOOLEAN) {
        QVI_str_copy_bounded(expression, value != 0.0f ? "True" : "False", size);
      } else if (type == PROP_INT || type == PROP_ENUM) {
        std::snprintf(expression, size, "%d", int(value));
      } else {
        std::snprintf(expression, size, "%.3f", value);
      }
    }
    QVI_list_push_back(&adt->drivers, fcu);
  }
  return 1;
}

// Compares the path as text without resolving it, so a driver whose property no longer exists can
// still be removed. An index of -1 takes the drivers of all elements.
static int qpy_driver_remove_at_path(ID *id, const char *path, int index, int /*flags*/)
{
  AnimData *adt = id ? QKE_animdata_of_id(id) : nullptr;
  if (!adt) {
    return 0;
  }
  int done = 0;
  for (FCurve *fcu = static_cast<FCurve *>(adt->drivers.first), *next; fcu; fcu = next) {
    // Read before the curve may be destroyed below.
    next = fcu->next;
    if (fcu->rna_path && std::strcmp(fcu->rna_path, path) == 0 &&
        (index == -1 || fcu->array_index == index)) {
      QVI_list_unlink(&adt->drivers, fcu);
      QKE_fcurve_destroy(fcu); /* the driver's compiled expression goes back through its slot */
      done++;
    }
  }
  return done > 0;
}

// The functions above are static, so other code reaches them through these slots.
void qpy_anim_keys_install(void)
{
  HOOK_SET(QPY_anim_editor_hooks, keyframe_insert_path, qpy_keyframe_insert_path);
  HOOK_SET(QPY_anim_editor_hooks, keyframe_delete_path, qpy_keyframe_delete_path);
  HOOK_SET(QPY_anim_editor_hooks, driver_create_at_path, qpy_driver_create_at_path);
  HOOK_SET(QPY_anim_editor_hooks, driver_remove_at_path, qpy_driver_remove_at_path);
}
