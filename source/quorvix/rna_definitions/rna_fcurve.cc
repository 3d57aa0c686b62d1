/* Animation curves ("FCurve"), their keys and samples, drivers with their variables and
 * targets, and the collection types that carry the scripting methods of those lists. */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"
#include "QKE_id.h"

#include <cfloat>
#include <climits>
#include <cstdio>

#include "rna_fcurve_intern.h"

/* F-curve modifier kinds by type code. */
const EnumPropertyItem rna_fmodifier_type_items[] = {
    {0, "NULL", 0, "Invalid", ""},
    {1, "GENERATOR", 0, "Generator", ""},
    {2, "FNGENERATOR", 0, "Built-In Function", ""},
    {3, "ENVELOPE", 0, "Envelope", ""},
    {4, "CYCLES", 0, "Cycles", ""},
    {5, "NOISE", 0, "Noise", ""},
    {6, "FILTER", 0, "Filter", ""},
    {7, "PYTHON", 0, "Python", ""},
    {8, "LIMITS", 0, "Limits", ""},
    {9, "STEPPED", 0, "Stepped Interpolation", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

#ifdef RNA_RUNTIME

#include "QKE_fcurve.h"
#include "QKE_action.h"
#include "QKE_animsys.h"
#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "id_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "userdef_types.h"

#include <cstdio>
#include <cstring>

// Copies a stored path into value and writes an empty string for a null path, so script code sees
// text in both cases. There is no size argument: value needs room for rna_owned_path_length()
// characters plus the terminator, so a path of 8 characters needs 9 bytes. The get and length
// callbacks of one property must therefore read the same field.
void rna_owned_path_get(const char *path, char *value)
{
  std::strcpy(value, path ? path : "");
}

// Length without the terminator, 0 for a null path. It has to agree with rna_owned_path_get, which
// writes exactly this many characters and one closing zero byte.
int rna_owned_path_length(const char *path)
{
  return path ? int(std::strlen(path)) : 0;
}

// Replaces a path that its struct owns: the old text is freed and the new one duplicated, so the
// caller keeps ownership of value. Null and "" are both stored as a null pointer, which the getter
// turns back into "". Code that reads rna_path directly must therefore expect null for "no path".
void rna_owned_path_set(char **path, const char *value)
{
  // A path that was never set is null and has nothing to free.
  if (*path) {
    MEM_free_block(*path);
  }
  *path = value && value[0] ? QVI_str_dup(value) : nullptr;
}

/* FCurve.data_path and DriverTarget.data_path: allocated texts, no fixed field to copy. */

static void rna_FCurve_data_path_get(PointerRNA *ptr, char *value)
{
  rna_owned_path_get(static_cast<FCurve *>(ptr->data)->rna_path, value);
}

// Tells the caller how large a buffer rna_FCurve_data_path_get needs, less the terminator.
static int rna_FCurve_data_path_length(PointerRNA *ptr)
{
  return rna_owned_path_length(static_cast<FCurve *>(ptr->data)->rna_path);
}

// Hands over the address of the field, not its value, because the helper both frees the old text
// and stores the new pointer.
static void rna_FCurve_data_path_set(PointerRNA *ptr, const char *value)
{
  rna_owned_path_set(&static_cast<FCurve *>(ptr->data)->rna_path, value);
}

static void rna_DriverTarget_data_path_get(PointerRNA *ptr, char *value)
{
  rna_owned_path_get(static_cast<DriverTarget *>(ptr->data)->rna_path, value);
}

static int rna_DriverTarget_data_path_length(PointerRNA *ptr)
{
  return rna_owned_path_length(static_cast<DriverTarget *>(ptr->data)->rna_path);
}

// Same ownership rule as for the curve: the target owns its path, and assigning "" leaves null.
// The update callback registered for data_path then refreshes the driver side; this setter only
// changes the text.
static void rna_DriverTarget_data_path_set(PointerRNA *ptr, const char *value)
{
  rna_owned_path_set(&static_cast<DriverTarget *>(ptr->data)->rna_path, value);
}

// Accepts a null ID, which a pointer without an owner has, and returns null for it. Callers need
// just one null test, for an ID that is missing as well as for one without animation data.
AnimData *rna_anim_data_of(ID *id)
{
  return id ? QKE_animdata_of_id(id) : nullptr;
}

/* FCurve.group. */

static void rna_FCurve_group_set(PointerRNA *ptr, PointerRNA value)
{
  // The setter can't simply store grp, because membership also decides where the curve sits in the
  // action's list. The checks below run first and leave everything untouched on failure; only then
  // is the curve unlinked and linked again.
  FCurve *fcu = static_cast<FCurve *>(ptr->data);
  bActionGroup *agrp = static_cast<bActionGroup *>(value.data);
  AnimData *adt = rna_anim_data_of(ptr->owner_id);
  bAction *act = adt ? adt->action : nullptr;
  // A group from another ID is ignored without a message, since linking it would tie the curve to
  // a different action's data. Clearing the group skips this test because agrp is null then.
  if (agrp && value.owner_id != ptr->owner_id) {
    return;
  }
  // For a curve without a group, null is the current value, so clearing it again also ends here.
  // Past this point the assignment is a real change.
  if (fcu->grp == agrp) {
    printf("ERROR: F-Curve already belongs to the group\n");
    return;
  }
  // Reached when the owner is null, has no animation data, or has animation data without an
  // action. There is no list to move the curve in, so the group stays as it was.
  if (!act) {
    printf("ERROR: cannot assign F-Curve to group, since F-Curve is not attached to any ID\n");
    return;
  }
  /* A curve the action does not list (a driver's, say) stays in the list that holds it. */
  if (QVI_list_index_of(&act->curves, fcu) < 0) {
    return;
  }
  // The curve has to leave its old place before it is linked again, since one list link can't sit
  // in two places. Both branches depend on this: the insert places it with its new group, and the
  // push puts an ungrouped curve at the end of act->curves.
  QKE_action_group_remove_fcurve(act, fcu);
  if (agrp) {
    QKE_action_group_insert_fcurve(act, agrp, fcu);
  }
  else {
    QVI_list_push_back(&act->curves, fcu);
  }
}

/* Keys and samples: the array that exists, with the shared count. */

#define RNA_FCURVE_ARRAY(name, field, type, srna)                                              \
  static void rna_FCurve_##name##_begin(CollectionIterator *iter, PointerRNA *ptr)             \
  {                                                                                            \
    FCurve *fcu = static_cast<FCurve *>(ptr->data);                                            \
    rna_iterator_array_start(iter, fcu->field, sizeof(type), fcu->field ? fcu->totvert : 0, 0, \
                             nullptr);                                                         \
    iter->parent = *ptr;                                                                       \
    if (iter->valid) {                                                                         \
      iter->ptr = rna_pointer_derive_child(ptr, &srna, rna_iterator_array_get(iter));          \
    }                                                                                          \
  }                                                                                            \
  static void rna_FCurve_##name##_next(CollectionIterator *iter)                               \
  {                                                                                            \
    rna_iterator_array_next(iter);                                                             \
    if (iter->valid) {                                                                         \
      iter->ptr = rna_pointer_derive_child(&iter->parent, &srna, rna_iterator_array_get(iter)); \
    }                                                                                          \
  }                                                                                            \
  static PointerRNA rna_FCurve_##name##_get(CollectionIterator *iter)                          \
  {                                                                                            \
    return rna_pointer_derive_child(&iter->parent, &srna, rna_iterator_array_get(iter));       \
  }                                                                                            \
  static int rna_FCurve_##name##_length(PointerRNA *ptr)                                       \
  {                                                                                            \
    FCurve *fcu = static_cast<FCurve *>(ptr->data);                                            \
    return fcu->field ? fcu->totvert : 0;                                                      \
  }                                                                                            \
  /* Straight into the array: walking to the index made every indexed read a walk. */          \
  static PointerRNA rna_FCurve_##name##_lookup_int(PointerRNA *ptr, int index)                 \
  {                                                                                            \
    FCurve *fcu = static_cast<FCurve *>(ptr->data);                                            \
    if (index < 0 || index >= rna_FCurve_##name##_length(ptr)) {                               \
      return PointerRNA_NULL;                                                                  \
    }                                                                                          \
    return rna_pointer_derive_child(ptr, &srna, fcu->field + index);                           \
  }

// Each use creates the begin, next, get, length and lookup_int callbacks for one array.
// def_array_collection builds the same names as text from a prefix, for example
// "rna_FCurve_keyframe_points" plus "_begin", so renaming an argument here means changing the
// prefix there. Both arrays share totvert, and the one whose pointer is null reports length 0:
// with totvert 12 and only bezt set, there are 12 keys and no samples.
RNA_FCURVE_ARRAY(keyframe_points, bezt, BezTriple, RNA_Keyframe)
RNA_FCURVE_ARRAY(sampled_points, fpt, FPoint, RNA_FCurveSample)

/* Keyframe: rows of vec, frame and value only. */

#define RNA_KEYFRAME_ROW(name, row)                                                           \
  static void rna_Keyframe_##name##_get(PointerRNA *ptr, float *values)                       \
  {                                                                                           \
    const BezTriple *bezt = static_cast<BezTriple *>(ptr->data);                              \
    values[0] = bezt->vec[row][0];                                                            \
    values[1] = bezt->vec[row][1];                                                            \
  }                                                                                           \
  static void rna_Keyframe_##name##_set(PointerRNA *ptr, const float *values)                 \
  {                                                                                           \
    BezTriple *bezt = static_cast<BezTriple *>(ptr->data);                                    \
    bezt->vec[row][0] = values[0];                                                            \
    bezt->vec[row][1] = values[1];                                                            \
  }

RNA_KEYFRAME_ROW(handle1, 0)
RNA_KEYFRAME_ROW(co, 1)
RNA_KEYFRAME_ROW(handle2, 2)

/* Driver updates. */

static void rna_driver_update(Main * /*main*/, Scene *scene, ChannelDriver *driver, ID *id)
{
  // Every driver edit that comes through here drops the invalid mark, since the edit may have
  // changed what made the driver invalid.
  driver->flag &= ~DRIVER_FLAG_INVALID;
  // Scene and owner are each optional. The sort comes before the owner is tagged, because an
  // edited driver may depend on other data than before and the flush should follow the new
  // relations.
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
  if (id) {
    DAG_tag_id_and_flush(id, 3);
  }
  // Sent even when scene or id is null. The properties that use these callbacks are defined with
  // notifier 0 and leave the broadcast to this line.
  rna_notifier_add_global(NOTIFY_SCENE | NDATA_FRAME, scene);
}

// Update callback for properties of the driver itself: ptr->data is the driver, so no search is
// needed. Callbacks of variables get a DriverVar instead and have to find the driver through
// rna_driver_of_variable.
static void rna_ChannelDriver_update_data(Main *main, Scene *scene, PointerRNA *ptr)
{
  rna_driver_update(main, scene, static_cast<ChannelDriver *>(ptr->data), ptr->owner_id);
}

// Marks the expression for recompiling before the common update runs, so that whatever the update
// sets off already sees the flag. A plain data change, such as the driver type, goes straight to
// rna_ChannelDriver_update_data and leaves the flag alone.
static void rna_ChannelDriver_update_expr(Main *main, Scene *scene, PointerRNA *ptr)
{
  static_cast<ChannelDriver *>(ptr->data)->flag |= DRIVER_FLAG_RECOMPILE;
  rna_ChannelDriver_update_data(main, scene, ptr);
}

/* The driver of the owner whose variable list holds dvar, or null. */
static ChannelDriver *rna_driver_of_variable(ID *owner, const DriverVar *dvar)
{
  // A variable has no link back to its driver here, so the owner's driver curves are walked and
  // each variable list is searched for this address. The cost grows with all variables of the
  // owner, which is acceptable for an edit but not for evaluation.
  AnimData *adt = rna_anim_data_of(owner);
  for (FCurve *fcu = adt ? static_cast<FCurve *>(adt->drivers.first) : nullptr; fcu;
       fcu = fcu->next) {
    // A curve in the drivers list may have no driver, hence the test before its variables are
    // read. The match is by address, not by name, so two drivers that both have a variable "var"
    // are told apart.
    if (fcu->driver && QVI_list_index_of(&fcu->driver->variables, dvar) >= 0) {
      return fcu->driver;
    }
  }
  return nullptr;
}

static void rna_DriverTarget_update_data(Main *main, Scene *scene, PointerRNA *ptr)
{
  AnimData *adt = rna_anim_data_of(ptr->owner_id);
  for (FCurve *fcu = adt ? static_cast<FCurve *>(adt->drivers.first) : nullptr; fcu;
       fcu = fcu->next) {
    if (fcu->driver) {
      rna_driver_update(main, scene, fcu->driver, ptr->owner_id);
      return;
    }
  }
}

// Updates just the driver that holds the variable. If the owner has no animation data, or none of
// its drivers lists the variable, nothing is refreshed and no notifier goes out.
static void rna_DriverVariable_update_type(Main *main, Scene *scene, PointerRNA *ptr)
{
  ChannelDriver *driver = rna_driver_of_variable(ptr->owner_id,
                                                 static_cast<DriverVar *>(ptr->data));
  if (driver) {
    rna_driver_update(main, scene, driver, ptr->owner_id);
  }
}

/* A key or handle moved, or a handle type changed, by a script: the curve's handles are no
 * longer what the last recalculation left. */
static void rna_Keyframe_update_handles(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  // A key knows neither its curve nor its index, so the owner ID is passed along with the key's
  // address. The handles are only marked here, not recalculated, which keeps a script loop over
  // many keys cheap.
  QKE_fcurve_handles_unsettle_key(ptr->owner_id, static_cast<const BezTriple *>(ptr->data));
}

/* The handle mode or the extrapolation (which flattens automatic end handles) changed: a full
 * recalculation would now give other handles. */
static void rna_FCurve_update_handle_mode(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  // Here ptr->data is the curve, so it can be marked directly, without the search by owner that a
  // single key needs.
  QKE_fcurve_handles_unsettle(static_cast<FCurve *>(ptr->data));
}

// The first call receives a pointer to a variable although it serves targets; that works because
// it reads only ptr->owner_id. If it ever starts to read ptr->data, this call has to change too.
// Afterwards the driver that holds the variable is looked up and flagged.
static void rna_DriverVariable_update_name(Main *main, Scene *scene, PointerRNA *ptr)
{
  rna_DriverTarget_update_data(main, scene, ptr);
  ChannelDriver *driver = rna_driver_of_variable(ptr->owner_id,
                                                 static_cast<DriverVar *>(ptr->data));
  if (driver) {
    // Records that a variable name changed, in a flag separate from DRIVER_FLAG_RECOMPILE, which
    // is set when the expression text itself was edited.
    driver->flag |= DRIVER_FLAG_RENAMEVAR;
  }
}

// The type is changed through QKE_driver_variable_set_type instead of a plain store, so script
// edits take the same route as other callers of that function. The new value has to be one of the
// type_items in rna_def_driver_variable.
static void rna_DriverVariable_type_set(PointerRNA *ptr, int value)
{
  QKE_driver_variable_set_type(static_cast<DriverVar *>(ptr->data), value);
}

// The raw stored count of a variable, not of a target; it isn't limited to any range.
// rna_DriverVariable_targets_length does the limiting.
static int rna_DriverTarget_targets_length(PointerRNA *ptr)
{
  return static_cast<DriverVar *>(ptr->data)->num_targets;
}

static void rna_DriverVariable_targets_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  DriverVar *dvar = static_cast<DriverVar *>(ptr->data);
  // Limits the count to 0 to 8, so a stored 12 gives 8 steps and a stored -1 gives none. The same
  // limits are in rna_DriverVariable_targets_length; both must change together, or the reported
  // length and the number of items visited would differ.
  int count = dvar->num_targets < 0 ? 0 : (dvar->num_targets > 8 ? 8 : dvar->num_targets);
  rna_iterator_array_start(iter, dvar->targets, sizeof(DriverTarget), count, 0, nullptr);
  iter->parent = *ptr;
  // The first item is built here because the iterator must already hold it when begin returns.
  // With a count of 0 the iterator is not valid and ptr stays unset.
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, &RNA_DriverTarget, rna_iterator_array_get(iter));
  }
}

// Steps first and then tests: after the last target the iterator turns invalid, and no pointer
// past the end may be built.
static void rna_DriverVariable_targets_next(CollectionIterator *iter)
{
  rna_iterator_array_next(iter);
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(&iter->parent, &RNA_DriverTarget,
                                         rna_iterator_array_get(iter));
  }
}

// Derives the item from iter->parent, which begin stored. That way each target carries the owner
// ID of its variable, and the update callbacks rely on that owner to find the animation data.
static PointerRNA rna_DriverVariable_targets_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, &RNA_DriverTarget, rna_iterator_array_get(iter));
}

// Must give the number of items that begin and next visit, so it uses the same limits: 2 stays 2,
// 9 becomes 8 and -3 becomes 0.
static int rna_DriverVariable_targets_length(PointerRNA *ptr)
{
  int n = rna_DriverTarget_targets_length(ptr);
  return n < 0 ? 0 : (n > 8 ? 8 : n);
}

/* DriverTarget. */

static PointerRNA rna_DriverTarget_id_get(PointerRNA *ptr)
{
  DriverTarget *dtar = static_cast<DriverTarget *>(ptr->data);
  // An unset target gives the null pointer, so there is no ID to build a result from.
  if (!dtar->id) {
    return PointerRNA_NULL;
  }
  // Built from the target ID itself and not derived from ptr. The ID a target points at is a
  // separate datablock, so the result must not carry the driver's owner.
  PointerRNA result;
  RNA_pointer_make_for_id(dtar->id, &result);
  return result;
}

static void rna_DriverTarget_id_set(PointerRNA *ptr, PointerRNA value)
{
  static_cast<DriverTarget *>(ptr->data)->id = static_cast<ID *>(value.data);
}

// Reports the struct type that belongs to idtype, so the pointer is treated as, say, an object and
// not as a general ID. It follows idtype and not the ID that is assigned, which is why
// rna_DriverTarget_id_type_set drops an ID of the wrong kind.
static StructRNA *rna_DriverTarget_id_typef(PointerRNA *ptr)
{
  return RNA_id_code_struct(static_cast<short>(static_cast<DriverTarget *>(ptr->data)->idtype));
}

// While idtype is 0 no kind of ID has been chosen and the pointer can't be edited; id_type has to
// be set first.
static int rna_DriverTarget_id_editable(PointerRNA *ptr)
{
  return static_cast<DriverTarget *>(ptr->data)->idtype != 0;
}

// Bit 0x2 of the target's flag fixes the type to objects. The editable test here and the setter
// below read the same bit, so the lock holds for an edit in the interface as well as for a direct
// call of the setter.
static int rna_DriverTarget_id_type_editable(PointerRNA *ptr)
{
  return (static_cast<DriverTarget *>(ptr->data)->flag & 0x2) == 0;
}

static void rna_DriverTarget_id_type_set(PointerRNA *ptr, int value)
{
  DriverTarget *dtar = static_cast<DriverTarget *>(ptr->data);
  // With bit 0x2 set the requested value is ignored and ID_OB stored. Without it the value is
  // taken as given.
  dtar->idtype = (dtar->flag & 0x2) ? ID_OB : value;
  // The first two characters of an ID's name hold its type code. If an object is assigned and the
  // type is changed to another kind, the codes differ and the pointer is cleared; setting the type
  // it already has keeps the ID. The comparison uses the type just stored, so it has to come after
  // that assignment.
  if (dtar->id && ID_CODE(dtar->id->name[0], dtar->id->name[1]) != dtar->idtype) {
    dtar->id = nullptr;
  }
}

/* FCurveModifiers.active. */

static PointerRNA rna_FCurve_active_modifier_get(PointerRNA *ptr)
{
  FCurve *fcu = static_cast<FCurve *>(ptr->data);
  // The active modifier is marked by a flag on the modifier itself, not by a pointer in the curve.
  // The first flagged one wins, and an empty list or a list without a flag gives the null pointer.
  for (FModifier *fcm = static_cast<FModifier *>(fcu->modifiers.first); fcm; fcm = fcm->next) {
    if (fcm->flag & FMODIFIER_FLAG_ACTIVE) {
      return rna_pointer_derive_child(ptr, RNA_struct_find("FModifier"), fcm);
    }
  }
  return PointerRNA_NULL;
}

// Makes at most one modifier of the list active. Null is valid and leaves none active, which is
// how a script clears FCurveModifiers.active.
void rna_fmodifier_list_set_active(ListBase *modifiers, FModifier *active)
{
  // All flags are cleared first, the new one's too, and the new one is set afterwards. In the
  // other order the loop would wipe the flag that was just set.
  for (FModifier *fcm = static_cast<FModifier *>(modifiers->first); fcm; fcm = fcm->next) {
    fcm->flag &= ~FMODIFIER_FLAG_ACTIVE;
  }
  if (active) {
    active->flag |= FMODIFIER_FLAG_ACTIVE;
  }
}

static void rna_FCurve_active_modifier_set(PointerRNA *ptr, PointerRNA value)
{
  FCurve *fcu = static_cast<FCurve *>(ptr->data);
  rna_fmodifier_list_set_active(&fcu->modifiers, static_cast<FModifier *>(value.data));
}

/* Methods. */

static float rna_FCurve_evaluate(FCurve *fcu, float frame)
{
  return QKE_fcurve_value_at(fcu, frame);
}

static void rna_FCurve_range(FCurve *fcu, float range[2])
{
  // Start values of 0 and 1. The caller gets them for any bound that QKE_fcurve_key_range doesn't
  // write, so the output is never uninitialized.
  range[0] = 0.0f;
  range[1] = 1.0f;
  QKE_fcurve_key_range(fcu, &range[0], &range[1]);
}

// Returns the address of the new or replaced key inside the curve's key array. That address isn't
// lasting: removing an earlier key moves the later ones down by one, so a kept pointer then shows
// the neighbouring key.
static BezTriple *rna_FCurve_keyframe_points_add(FCurve *fcu, float frame, float value, int replace,
                                            int needed, int fast)
{
  // The three script booleans become one option mask and can be combined freely. Each tests for
  // nonzero, so any true value works.
  const int options = (replace ? FCURVE_INSERT_REPLACE : 0) | (needed ? FCURVE_INSERT_NEEDED : 0) |
                      (fast ? FCURVE_INSERT_FAST : 0);
  const int index = QKE_fcurve_point_insert(fcu, frame, value, options);
  // A negative index means that no key was placed, and the script gets None. The array is read
  // again from fcu after the insert, since inserting may have allocated it anew.
  return (index >= 0 && fcu->bezt) ? &fcu->bezt[index] : nullptr;
}

// Removes one key, given by its address. The address must lie in this curve's key array; a key of
// another curve, or any key while bezt is null, is reported as an error and leaves the curve
// unchanged.
static void rna_FCurve_keyframe_points_remove(FCurve *fcu, ReportList *reports, void *key,
                                              int fast)
{
  BezTriple *bezt = static_cast<BezTriple *>(key);
  if (!fcu->bezt || bezt < fcu->bezt || bezt >= fcu->bezt + fcu->totvert) {
    QKE_report_list_add(reports, RPT_ERROR, "bezier not in fcurve.");
    return;
  }
  // The index is taken before anything moves. The call below is told about the range from the
  // removed key to the last one, because every address in it will hold another key or none
  // afterwards. With 5 keys and index 1, that is 5 - 1 = 4 keys.
  const int index = static_cast<int>(bezt - fcu->bezt);
  /* The key goes and the later ones move down one. */
  QKE_id_data_freed(nullptr, bezt, sizeof(BezTriple) * size_t(fcu->totvert - index));
  // Moves the later keys down: with 5 keys and index 1, keys 2, 3 and 4 move to 1, 2 and 3, which
  // is 5 - 1 - 1 = 3 keys. For the last key, index 4, nothing follows and the move is skipped. The
  // ranges overlap, so it has to be memmove.
  if (index + 1 < fcu->totvert) {
    memmove(fcu->bezt + index, fcu->bezt + index + 1,
            sizeof(BezTriple) * size_t(fcu->totvert - index - 1));
  }
  // Lowered only after the range and the move were computed from the old count. The array keeps
  // its allocated size; only the count tells how many keys are in use.
  fcu->totvert--;
  // The neighbours' handles were computed with the removed key in place, so they are marked in
  // every case. With fast set this mark is all that records that a recalculation is still due.
  QKE_fcurve_handles_unsettle(fcu);
  // A curve without keys holds a null pointer, not an empty block. The collection callbacks and
  // the range test above use that pointer to see whether keys exist.
  if (fcu->totvert == 0) {
    MEM_free_block(fcu->bezt);
    fcu->bezt = nullptr;
  }
  if (!fast) {
    QKE_fcurve_recalc_handles(fcu);
  }
}

// Adds a modifier of the given type code to the curve's list, where the codes are those of
// rna_fmodifier_type_items. The result goes back to the script as the method's return value.
static FModifier *rna_FCurve_modifiers_new(FCurve *fcu, int type)
{
  return QKE_fmodifier_append(&fcu->modifiers, type);
}

// Finds the modifier by its position in the list. An index without a modifier gives null and the
// method returns 0, so a script can tell from "success" whether something was removed.
static int rna_FCurve_modifiers_remove(FCurve *fcu, int index)
{
  FModifier *fcm = static_cast<FModifier *>(QVI_list_link_at(&fcu->modifiers, index));
  return (fcm && remove_fmodifier(&fcu->modifiers, fcm))
             ? 1
             : 0;
}

// The collection type is defined over ChannelDriver, so the method receives the driver itself and
// can append to its list directly.
static DriverVar *rna_Driver_variables_new(ChannelDriver *driver)
{
  return QKE_driver_append_variable(driver);
}

static void rna_Driver_variables_remove(ChannelDriver *driver, void *var)
{
  DriverVar *dvar = static_cast<DriverVar *>(var);
  // A variable that isn't in this driver's list, or null, is ignored without a report. The check
  // keeps the removal from unlinking and freeing a variable that another driver holds.
  if (dvar && QVI_list_index_of(&driver->variables, dvar) >= 0) {
    QKE_driver_remove_variable(driver, dvar);
  }
}

#else


// Defines a flag property with a notifier but no callback. With noteflag 0 no update is registered
// at all; callers use that when they need a notifier and a callback together and then call
// RNA_def_property_update on the result, as "auto_clamped_handles" does.
static PropertyRNA *def_flag(StructRNA *srna, const char *identifier, const char *field, int bit,
                             const char *ui_name, unsigned int noteflag)
{
  PropertyRNA *prop = rna_def_field_flag(srna, identifier, field, bit, ui_name, nullptr);
  if (noteflag) {
    RNA_def_property_update(prop, int(noteflag), nullptr);
  }
  return prop;
}

// For selection fields that take up a whole byte: bit 0 means the field itself holds 0 or 1,
// unlike the single bits passed to def_flag. All properties made here send the key selection
// notifier.
static PropertyRNA *def_byte_flag(StructRNA *srna, const char *identifier, const char *field,
                                  const char *ui_name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, field, 0);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_update(prop, int(NOTIFY_ANIMATION | NDATA_KEYFRAME_SELECT), nullptr);
  return prop;
}

// The enum counterpart of def_flag, with the same rule: noteflag 0 leaves the update to the
// caller.
static PropertyRNA *def_enum(StructRNA *srna, const char *identifier, const char *field,
                             const EnumPropertyItem *items, const char *ui_name,
                             unsigned int noteflag)
{
  PropertyRNA *prop = rna_def_field_enum(srna, identifier, field, items, ui_name, nullptr);
  if (noteflag) {
    RNA_def_property_update(prop, int(noteflag), nullptr);
  }
  return prop;
}

// Defines a collection whose callbacks follow the naming scheme of RNA_FCURVE_ARRAY. The prefix
// has to match the generated function names exactly, since they are passed on as text here.
static PropertyRNA *def_array_collection(StructRNA *srna, const char *identifier,
                                         const char *type, const char *prefix,
                                         const char *ui_name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, type);
  // The names are static because the definitions keep using the text after this function returns.
  // There are 8 sets of 5 names; a ninth call would take set 8 & 7 = 0 and overwrite the first, so
  // more than 8 collections need a larger table. A name longer than 95 characters would be cut
  // off.
  static char names[8][5][96];
  static int used = 0;
  char(*n)[96] = names[used++ & 7];
  snprintf(n[0], 96, "%s_begin", prefix);
  snprintf(n[1], 96, "%s_next", prefix);
  snprintf(n[2], 96, "%s_get", prefix);
  snprintf(n[3], 96, "%s_length", prefix);
  snprintf(n[4], 96, "%s_lookup_int", prefix);
  RNA_def_property_collection_funcs(prop, n[0], n[1], "rna_iterator_array_end", n[2], n[3],
                                    n[4], nullptr);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  return prop;
}

// Defines the key type over BezTriple. Position and handles go through accessor functions because
// the script sees two numbers per point, while the remaining fields are bound directly. Changes
// that affect the handle shape also run rna_Keyframe_update_handles.
static void rna_def_keyframe(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Keyframe", nullptr);
  RNA_def_struct_sdna(srna, "BezTriple");
  RNA_def_struct_ui_text_set(
      srna, "Keyframe", "Bezier curve point with two handles defining a Keyframe on an F-Curve");

  static const EnumPropertyItem handle_items[] = {
      {0, "FREE", 0, "Free", ""},
      {1, "AUTO", 0, "Auto", ""},
      {2, "VECTOR", 0, "Vector", ""},
      {3, "ALIGNED", 0, "Aligned", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem ipo_items[] = {
      {0, "CONSTANT", 0, "Constant", ""},
      {1, "LINEAR", 0, "Linear", ""},
      {2, "BEZIER", 0, "Bezier", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The stored number identifies a type, not its place in the list: "Breakdown" is 2 although it
  // comes second, and "Extreme" is 1. Reordering entries only changes the display; changing a
  // number would alter the meaning of keys already stored.
  static const EnumPropertyItem key_type_items[] = {
      {0, "KEYFRAME", 0, "Keyframe", ""},
      {2, "BREAKDOWN", 0, "Breakdown", ""},
      {1, "EXTREME", 0, "Extreme", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  const unsigned int edit_note = NOTIFY_ANIMATION | NDATA_KEYFRAME_PROPERTIES;

  // Each row ties a property to the get and set functions that RNA_KEYFRAME_ROW generates. The vec
  // row is fixed in the macro uses (handle1 0, co 1, handle2 2), so the order of this table has no
  // effect on which data is read.
  const char *rows[][4] = {{"co", "rna_Keyframe_co_get", "rna_Keyframe_co_set", "Control Point"},
                           {"handle1", "rna_Keyframe_handle1_get", "rna_Keyframe_handle1_set",
                            "Handle 1"},
                           {"handle2", "rna_Keyframe_handle2_get", "rna_Keyframe_handle2_set",
                            "Handle 2"}};
  for (const auto &row : rows) {
    PropertyRNA *prop = RNA_def_property(srna, row[0], PROP_FLOAT, PROP_TRANSLATION);
    RNA_def_property_array(prop, 2);
    RNA_def_property_float_funcs(prop, row[1], row[2], nullptr);
    // Only the interface range is limited to -10000 to 10000; no hard range is set, so scripts may
    // store values beyond it.
    RNA_def_property_ui_range(prop, -10000, 10000, 10, 3);
    RNA_def_property_ui_text_set(prop, row[3], "");
    RNA_def_property_update(prop, int(NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT),
                            "rna_Keyframe_update_handles");
  }
  // The enum is made with notifier 0 and gets notifier and callback in a single call, because
  // def_enum can register only a notifier. Without the callback, a changed handle type would leave
  // the handles counted as up to date.
  RNA_def_property_update(def_enum(srna, "handle1_type", "h1", handle_items, "Handle 1 Type", 0),
                          int(edit_note), "rna_Keyframe_update_handles");
  RNA_def_property_update(def_enum(srna, "handle2_type", "h2", handle_items, "Handle 2 Type", 0),
                          int(edit_note), "rna_Keyframe_update_handles");
  def_byte_flag(srna, "selected_handle1", "f1", "Handle 1 selected");
  def_byte_flag(srna, "selected", "f2", "Selected");
  def_byte_flag(srna, "selected_handle2", "f3", "Handle 2 selected");
  def_enum(srna, "interpolation", "ipo", ipo_items, "Interpolation", edit_note);
  // The key type is stored in the field named "hide" of BezTriple, so for keys of a curve that
  // field is not a visibility flag.
  def_enum(srna, "type", "hide", key_type_items, "Type", edit_note);
}

// Samples are plain points without handles. "point" is therefore bound straight to the field, with
// two components, and its update sends only a notifier, with no handle callback as for a key.
static void rna_def_fcurve_sample(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "FCurveSample", nullptr);
  RNA_def_struct_sdna(srna, "FPoint");
  RNA_def_struct_ui_text_set(srna, "F-Curve Sample", "Sample point for F-Curve");

  PropertyRNA *prop = RNA_def_property(srna, "point", PROP_FLOAT, PROP_XYZ);
  RNA_def_property_float_sdna(prop, nullptr, "vec");
  RNA_def_property_array(prop, 2);
  RNA_def_property_ui_range(prop, -10000, 10000, 10, 3);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "Point", "");
  RNA_def_property_update(prop, int(NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT), nullptr);

  def_flag(srna, "selected", "flag", 0x1, "Selected", NOTIFY_ANIMATION | NDATA_KEYFRAME_SELECT);
}

// The properties here pass notifier 0 with the shared callback, since rna_driver_update sends the
// notifier itself.
static void rna_def_driver_target(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "DriverTarget", nullptr);
  RNA_def_struct_sdna(srna, "DriverTarget");
  RNA_def_struct_ui_text_set(srna, "Driver Target", "Source of input values for driver variables");
  const char *update = "rna_DriverTarget_update_data";

  PropertyRNA *prop = RNA_def_property(srna, "bone_target", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "pchan_name");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Bone Name", "");
  RNA_def_property_update(prop, 0, update);

  prop = RNA_def_property(srna, "data_path", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_DriverTarget_data_path_get",
                                "rna_DriverTarget_data_path_length",
                                "rna_DriverTarget_data_path_set");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Data Path", "");
  RNA_def_property_update(prop, 0, update);

  // Reading, assigning and the reported type all go through callbacks, because the kind of ID
  // depends on id_type. The property is editable in principle, but the editable callback refuses
  // while no type is chosen.
  prop = RNA_def_property(srna, "id", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "ID");
  RNA_def_property_pointer_funcs(prop, "rna_DriverTarget_id_get", "rna_DriverTarget_id_set",
                                 "rna_DriverTarget_id_typef");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_editable_func(prop, "rna_DriverTarget_id_editable");
  RNA_def_property_ui_text_set(prop, "ID", "");
  RNA_def_property_update(prop, 0, update);

  // The setter is needed besides the plain field binding: it enforces the object lock and clears
  // an ID that no longer matches the type.
  prop = RNA_def_property(srna, "id_type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, "idtype");
  RNA_def_property_enum_items(prop, rna_id_type_items);
  RNA_def_property_enum_default(prop, 16975);
  RNA_def_property_enum_funcs(prop, nullptr, "rna_DriverTarget_id_type_set", nullptr);
  RNA_def_property_editable_func(prop, "rna_DriverTarget_id_type_editable");
  RNA_def_property_ui_text_set(prop, "ID Type", "");
  RNA_def_property_update(prop, 0, update);

  prop = rna_def_field_flag(srna, "use_local_space_transforms", "flag", 0x4, "Local Space",
                            update);

  static const EnumPropertyItem transform_items[] = {
      {0, "LOC_X", 0, "X Location", ""}, {1, "LOC_Y", 0, "Y Location", ""},
      {2, "LOC_Z", 0, "Z Location", ""}, {3, "ROT_X", 0, "X Rotation", ""},
      {4, "ROT_Y", 0, "Y Rotation", ""}, {5, "ROT_Z", 0, "Z Rotation", ""},
      {6, "SCALE_X", 0, "X Scale", ""},  {7, "SCALE_Y", 0, "Y Scale", ""},
      {8, "SCALE_Z", 0, "Z Scale", ""},  {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "transform_type", "transChan", transform_items, "Type", update);
}

// A variable combines a name, used in the driver's expression, with a type and the targets it
// reads. Name and type have separate update callbacks, because a rename must set an extra flag on
// the driver.
static void rna_def_driver_variable(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "DriverVariable", nullptr);
  RNA_def_struct_sdna(srna, "DriverVar");
  RNA_def_struct_ui_text_set(srna, "Driver Variable",
                             "Variable from some source/target for driver relationship");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(
      prop, "Name",
      "Name to use in scripted expressions/functions. (No spaces or dots are allowed. Also, must "
      "not start with a symbol or digit)");
  RNA_def_property_update(prop, 0, "rna_DriverVariable_update_name");
  RNA_def_struct_name_property(srna, prop);

  // Targets sit in a fixed array within the variable, so the collection uses array callbacks
  // instead of a list binding. No index lookup function is registered, unlike for the keys, where
  // curves can hold many items.
  prop = RNA_def_property(srna, "targets", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "DriverTarget");
  RNA_def_property_collection_funcs(prop, "rna_DriverVariable_targets_begin",
                                    "rna_DriverVariable_targets_next", "rna_iterator_array_end",
                                    "rna_DriverVariable_targets_get",
                                    "rna_DriverVariable_targets_length", nullptr, nullptr);
  RNA_def_property_ui_text_set(prop, "Targets", "Sources of input data for evaluating this variable");

  // The values are stored in the variable, the order is only for display: "Transform Channel" is 3
  // but listed second. New entries need a new number and must not reuse an existing one.
  static const EnumPropertyItem type_items[] = {
      {0, "SINGLE_PROP", 0, "Single Property", "Use the value from some RNA property (Default)"},
      {3, "TRANSFORMS", 0, "Transform Channel", "Final transformation value of object or bone"},
      {1, "ROTATION_DIFF", 0, "Rotational Difference", "Use the angle between two bones"},
      {2, "LOC_DIFF", 0, "Distance", "Distance between two bones or objects"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = RNA_def_property(srna, "type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, "type");
  RNA_def_property_enum_items(prop, type_items);
  RNA_def_property_enum_funcs(prop, nullptr, "rna_DriverVariable_type_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Type", "Driver variable type");
  RNA_def_property_update(prop, 0, "rna_DriverVariable_update_type");
}

// Defines the driver and then the type that carries the methods of its variables list. "variables"
// names that second type as text, so it can be defined afterwards.
static void rna_def_driver(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Driver", nullptr);
  RNA_def_struct_sdna(srna, "ChannelDriver");
  RNA_def_struct_ui_text_set(srna, "Driver",
                             "Driver for the value of a setting based on an external value");

  PropertyRNA *prop = RNA_def_property(srna, "expression", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "expression");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Expression", "Expression to use for Scripted Expression");
  // The expression is the property that needs the recompile flag, so it uses its own callback; the
  // driver type below uses the plain data update.
  RNA_def_property_update(prop, 0, "rna_ChannelDriver_update_expr");

  rna_def_field_flag(srna, "invalid", "flag", 0x1, "Invalid", nullptr);
  rna_def_field_flag(srna, "show_debug_info", "flag", 0x20, "Show Debug Info",
                     nullptr);

  static const EnumPropertyItem type_items[] = {
      {0, "AVERAGE", 0, "Averaged Value", ""},  {2, "SUM", 0, "Sum Values", ""},
      {1, "SCRIPTED", 0, "Scripted Expression", ""}, {3, "MIN", 0, "Minimum Value", ""},
      {4, "MAX", 0, "Maximum Value", ""},       {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "type", "type", type_items, "Type", "rna_ChannelDriver_update_data");

  prop = RNA_def_property(srna, "variables", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "variables", nullptr);
  RNA_def_property_struct_type(prop, "DriverVariable");
  RNA_def_property_srna(prop, "ChannelDriverVariables");
  RNA_def_property_ui_text_set(prop, "Variables", "Properties acting as inputs for this driver");

  // srna now refers to the collection type. Properties meant for Driver itself must be defined
  // above this line, or they would end up on the collection.
  srna = RNA_def_struct(root, "ChannelDriverVariables", nullptr);
  // Defined over ChannelDriver as well, so "new" and "remove" receive the driver as their first
  // argument, as rna_Driver_variables_new and rna_Driver_variables_remove expect.
  RNA_def_struct_sdna(srna, "ChannelDriver");
  RNA_def_struct_ui_text_set(srna, "ChannelDriver Variables",
                             "Collection of channel driver Variables");
  MethodRNA *func = RNA_def_function(srna, "new", "rna_Driver_variables_new", 0);
  func->description = "Add a new variable for the driver.";
  rna_def_method_result(func, "var", "DriverVariable", "Newly created Driver Variable.");

  func = RNA_def_function(srna, "remove", "rna_Driver_variables_remove", 0);
  func->description = "Remove an existing variable from the driver.";
  PropertyRNA *parm = RNA_def_property(func, "var", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "DriverVariable");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  RNA_def_property_ui_text_set(parm, "", "Variable to remove from the driver.");
}

// Both types below are defined over FCurve, so their methods get the curve itself as self. They
// have no data of their own and only group the methods of the curve's two lists.
static void rna_def_fcurve_collections(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "FCurveKeyframePoints", nullptr);
  RNA_def_struct_sdna(srna, "FCurve");
  RNA_def_struct_ui_text_set(srna, "Keyframe Points", "Collection of keyframe points");

  // The parameters must be defined in the order of the C function after fcu: frame, value,
  // replace, needed, fast. The first two are required; the booleans default to off, which gives a
  // plain insert.
  MethodRNA *func = RNA_def_function(srna, "add", "rna_FCurve_keyframe_points_add", 0);
  func->description = "Add a keyframe point to a F-Curve.";
  PropertyRNA *parm = RNA_def_float_prop(func, "frame", 0.0f, -FLT_MAX, FLT_MAX, "",
                                         "X Value of this keyframe point", -FLT_MAX, FLT_MAX);
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  parm = RNA_def_float_prop(func, "value", 0.0f, -FLT_MAX, FLT_MAX, "",
                            "Y Value of this keyframe point", -FLT_MAX, FLT_MAX);
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  RNA_def_boolean_prop(func, "replace", 0, "Replace", "Replace existing keyframes");
  RNA_def_boolean_prop(func, "needed", 0, "Needed", "Only adds keyframes that are needed");
  RNA_def_boolean_prop(func, "fast", 0, "Fast",
                       "Fast keyframe insertion to avoid recalculating the curve each time");
  rna_def_method_result(func, "keyframe", "Keyframe", "Newly created keyframe");

  // MF_USE_REPORTS matches the ReportList argument that follows fcu in the C function and is used
  // for the "not in fcurve" error. Flag and signature have to change together.
  func = RNA_def_function(srna, "remove", "rna_FCurve_keyframe_points_remove", MF_USE_REPORTS);
  func->description = "Remove keyframe from an fcurve.";
  parm = RNA_def_property(func, "keyframe", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Keyframe");
  // The key can be neither left out nor None, so the C function tests only whether it lies in the
  // array.
  RNA_def_property_add_flag(parm, PF_REQUIRED | PF_NEVER_NONE);
  RNA_def_property_ui_text_set(parm, "", "Keyframe to remove.");
  RNA_def_boolean_prop(func, "fast", 0, "Fast",
                       "Fast keyframe removal to avoid recalculating the curve each time");

  srna = RNA_def_struct(root, "FCurveModifiers", nullptr);
  RNA_def_struct_sdna(srna, "FCurve");
  RNA_def_struct_ui_text_set(srna, "F-Curve Modifiers", "Collection of F-Curve Modifiers");

  PropertyRNA *prop = RNA_def_property(srna, "active", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "FModifier");
  RNA_def_property_pointer_funcs(prop, "rna_FCurve_active_modifier_get",
                                 "rna_FCurve_active_modifier_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Active F-Curve Modifier", "Active F-Curve Modifier");

  func = RNA_def_function(srna, "new", "rna_FCurve_modifiers_new", 0);
  func->description = "Add a constraint to this object";
  // The default 1 is the "GENERATOR" entry. Entry 0, "Invalid", is part of the table but not a
  // kind to start from.
  parm = RNA_def_enum(func, "type", rna_fmodifier_type_items, 1, "", "Constraint type to add.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  rna_def_method_result(func, "fmodifier", "FModifier", "New fmodifier.");

  func = RNA_def_function(srna, "remove", "rna_FCurve_modifiers_remove", 0);
  func->description = "Remove a modifier from this fcurve.";
  // The boolean is both defined and declared as the return value, so it isn't an argument; the
  // only thing a script passes is the index. The hard minimum of 0 keeps negative indices away
  // from the list lookup.
  parm = RNA_def_boolean_prop(func, "success", 0, "Success", "Removed the constraint successfully.");
  RNA_def_function_return(func, parm);
  parm = RNA_def_int_prop(func, "index", 0, 0, INT_MAX, "Index", "", 0, INT_MAX);
  RNA_def_property_add_flag(parm, PF_REQUIRED);
}

// Defines the curve itself. The types of its keys, samples, driver and modifiers are given by
// name, so they may be defined later in RNA_def_fcurve.
static void rna_def_fcurve_type(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "FCurve", nullptr);
  RNA_def_struct_sdna(srna, "FCurve");
  RNA_def_struct_ui_text_set(srna, "F-Curve", "F-Curve defining values of a period of time");
  RNA_def_struct_ui_icon(srna, 167);
  const unsigned int base_note = NOTIFY_ANIMATION;

  // Clamping changes how automatic handles are computed, so besides the notifier it runs the
  // callback that marks the whole curve. In this type the bits 0x1, 0x2, 0x8, 0x10, 0x20 and 0x400
  // of "flag" are taken by properties; a further one needs a bit not in use.
  RNA_def_property_update(def_flag(srna, "auto_clamped_handles", "flag", 0x20,
                                   "Auto Clamped Handles", 0),
                          int(NOTIFY_ANIMATION | NDATA_KEYFRAME_PROPERTIES),
                          "rna_FCurve_update_handle_mode");

  PropertyRNA *prop = RNA_def_property(srna, "color", PROP_FLOAT, PROP_COLOR);
  RNA_def_property_float_sdna(prop, nullptr, "color");
  RNA_def_property_array(prop, 3);
  // The hard range allows any float, while the interface slider covers 0 to 1. Scripts can thus
  // store values above 1.
  RNA_def_property_range(prop, -FLT_MAX, FLT_MAX);
  RNA_def_property_ui_range(prop, 0, 1, 10, 3);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "Color", "Color of the F-Curve in the Graph Editor");
  RNA_def_property_update(prop, int(base_note), nullptr);

  static const EnumPropertyItem color_mode_items[] = {
      {0, "AUTO_RAINBOW", 0, "Auto Rainbow", ""},
      {1, "AUTO_RGB", 0, "Auto XYZ to RGB", ""},
      {2, "CUSTOM", 0, "User Defined", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_enum(srna, "color_mode", "color_mode", color_mode_items, "Color Mode", base_note);

  prop = RNA_def_property(srna, "data_path", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_FCurve_data_path_get", "rna_FCurve_data_path_length",
                                "rna_FCurve_data_path_set");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Data Path", "RNA Path to property affected by F-Curve");
  RNA_def_property_update(prop, int(base_note), nullptr);

  def_flag(srna, "disabled", "flag", 0x400, "Disabled", NOTIFY_ANIMATION | NDATA_KEYFRAME_PROPERTIES);

  // Read-only for scripts: the pointer shows the curve's driver but can't be replaced, while the
  // driver's own properties stay editable.
  prop = rna_def_field_pointer(srna, "driver", "driver", "Driver", "Driver");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);

  static const EnumPropertyItem extend_items[] = {
      {0, "CONSTANT", 0, "Constant", ""},
      {1, "LINEAR", 0, "Linear", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Extrapolation uses the same callback as the clamping flag, because both influence the end
  // handles. The notifier is passed here and not to def_enum for the reason given at def_flag.
  RNA_def_property_update(def_enum(srna, "extrapolation", "extend", extend_items,
                                   "Extrapolation", 0),
                          int(base_note), "rna_FCurve_update_handle_mode");

  // Reading uses the grp field directly, so the get callback is null. Only assigning goes through
  // rna_FCurve_group_set, which also moves the curve in the action's list; writing the field alone
  // would leave list and group out of step.
  prop = rna_def_field_pointer(srna, "group", "grp", "ActionGroup", "Group");
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_FCurve_group_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_update(prop, int(base_note), nullptr);

  prop = def_array_collection(srna, "keyframe_points", "Keyframe", "rna_FCurve_keyframe_points",
                              "Keyframes");
  // Attaches the type with the "add" and "remove" methods to the list. The sampled points below
  // get no such type and therefore offer no methods for adding or removing.
  RNA_def_property_srna(prop, "FCurveKeyframePoints");

  def_flag(srna, "locked", "flag", 0x8, "Locked", NOTIFY_ANIMATION | NDATA_CHANNELS);

  prop = RNA_def_property(srna, "modifiers", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "modifiers", nullptr);
  RNA_def_property_struct_type(prop, "FModifier");
  RNA_def_property_srna(prop, "FCurveModifiers");
  RNA_def_property_ui_text_set(prop, "Modifiers", "Modifiers of this F-Curve");

  def_flag(srna, "muted", "flag", 0x10, "Muted", NOTIFY_ANIMATION | NDATA_CHANNELS);

  prop = RNA_def_property(srna, "array_index", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "array_index");
  RNA_def_property_range(prop, INT_MIN, INT_MAX);
  RNA_def_property_ui_range(prop, -10000, 10000, 1, 0);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "RNA Array Index",
                               "Index to the specific property affected by F-Curve if applicable");
  RNA_def_property_update(prop, int(base_note), nullptr);

  def_array_collection(srna, "sampled_points", "FCurveSample", "rna_FCurve_sampled_points",
                       "Sampled Points");

  def_flag(srna, "selected", "flag", 0x2, "Selected", NOTIFY_ANIMATION | NDATA_KEYFRAME_SELECT);
  // Visibility sends a graph space notifier, unlike the other flags of this type, which send
  // animation notifiers.
  def_flag(srna, "visible", "flag", 0x1, "Visible", NOTIFY_SPACE | NDATA_SPACE_GRAPH);

  MethodRNA *func = RNA_def_function(srna, "evaluate", "rna_FCurve_evaluate", 0);
  func->description = "Evaluate fcurve.";
  PropertyRNA *parm = RNA_def_float_prop(func, "frame", 1.0f, -FLT_MAX, FLT_MAX, "Frame",
                                         "Evaluate fcurve at given frame", -FLT_MAX, FLT_MAX);
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  // The return value is a named parameter too, marked by the call below. Its default of 0 is no
  // result: the value comes from rna_FCurve_evaluate.
  parm = RNA_def_float_prop(func, "position", 0, -FLT_MAX, FLT_MAX, "Position",
                            "FCurve position", -FLT_MAX, FLT_MAX);
  RNA_def_function_return(func, parm);

  func = RNA_def_function(srna, "range", "rna_FCurve_range", 0);
  func->description = "Get the time extents for F-Curve.";
  // An array of two floats can't be a plain C return value, so it is an output parameter:
  // rna_FCurve_range receives the array and fills in the minimum and maximum.
  parm = RNA_def_property(func, "range", PROP_FLOAT, PROP_NONE);
  RNA_def_property_array(parm, 2);
  RNA_def_property_ui_text_set(parm, "Range", "Min/Max values");
  RNA_def_property_add_flag(parm, PF_OUTPUT);
}

// Registers all types of the curve family. Types refer to each other by name, so FCurve can come
// first although it mentions Keyframe, Driver and the collection types that follow.
void RNA_def_fcurve(QuorvixRNA *root)
{
  rna_def_fcurve_type(root);
  rna_def_fcurve_collections(root);
  rna_def_keyframe(root);
  rna_def_fcurve_sample(root);
  rna_def_driver(root);
  rna_def_driver_variable(root);
  rna_def_driver_target(root);
}

#endif
