/* Constraints of objects and pose channels ("Constraint"), refined by type into one struct type
 * per kind whose settings live in the record the header's data points at, and the entries of a
 * script constraint's target list ("ConstraintTarget"). */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>

#ifdef RNA_RUNTIME

#include "QKE_animsys.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "ED_object_data.h"

#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "action_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "text_types.h"

#include <cstring>

// Picks the struct type for a constraint from the type code in its header, so that code holding a
// plain "Constraint" pointer reaches the settings of its kind. The choice also decides which
// record layout the accessors below cast the header's data to, so a code paired with the wrong
// type would have one record read as another. A new kind needs a case here, a struct definition in
// the other branch of the #ifdef and an entry in rna_constraint_type_items.
static StructRNA *rna_Constraint_refine(PointerRNA *ptr)
{
  switch (static_cast<bConstraint *>(ptr->data)->type) {
  case CONSTRAINT_TYPE_CHILDOF:
    return &RNA_ChildOfConstraint;
  case CONSTRAINT_TYPE_TRACKTO:
    return &RNA_TrackToConstraint;
  case CONSTRAINT_TYPE_KINEMATIC:
    return &RNA_KinematicConstraint;
  case CONSTRAINT_TYPE_FOLLOWPATH:
    return &RNA_FollowPathConstraint;
  // The three limit kinds, and the three copy kinds after them, get distinct types although each
  // trio shares one set of accessors. The types differ in the properties they expose, not in the
  // record those properties read.
  case CONSTRAINT_TYPE_ROTLIMIT:
    return &RNA_LimitRotationConstraint;
  case CONSTRAINT_TYPE_LOCLIMIT:
    return &RNA_LimitLocationConstraint;
  case CONSTRAINT_TYPE_SIZELIMIT:
    return &RNA_LimitScaleConstraint;
  case CONSTRAINT_TYPE_ROTLIKE:
    return &RNA_CopyRotationConstraint;
  case CONSTRAINT_TYPE_LOCLIKE:
    return &RNA_CopyLocationConstraint;
  case CONSTRAINT_TYPE_SIZELIKE:
    return &RNA_CopyScaleConstraint;
  case CONSTRAINT_TYPE_PYTHON:
    return &RNA_PythonConstraint;
  case CONSTRAINT_TYPE_ACTION:
    return &RNA_ActionConstraint;
  case CONSTRAINT_TYPE_LOCKTRACK:
    return &RNA_LockedTrackConstraint;
  case CONSTRAINT_TYPE_DISTLIMIT:
    return &RNA_LimitDistanceConstraint;
  case CONSTRAINT_TYPE_STRETCHTO:
    return &RNA_StretchToConstraint;
  case CONSTRAINT_TYPE_MINMAX:
    return &RNA_FloorConstraint;
  case CONSTRAINT_TYPE_RIGIDBODYJOINT:
    return &RNA_RigidBodyJointConstraint;
  case CONSTRAINT_TYPE_CLAMPTO:
    return &RNA_ClampToConstraint;
  case CONSTRAINT_TYPE_TRANSFORM:
    return &RNA_TransformConstraint;
  case CONSTRAINT_TYPE_SHRINKWRAP:
    return &RNA_ShrinkwrapConstraint;
  case CONSTRAINT_TYPE_DAMPTRACK:
    return &RNA_DampedTrackConstraint;
  case CONSTRAINT_TYPE_SPLINEIK:
    return &RNA_SplineIKConstraint;
  case CONSTRAINT_TYPE_TRANSLIKE:
    return &RNA_CopyTransformsConstraint;
  case CONSTRAINT_TYPE_SAMEVOL:
    return &RNA_MaintainVolumeConstraint;
  // A code without a case yields the unknown type rather than null, so the caller gets a usable
  // type but none of the settings properties, whose accessors could not know the layout of the
  // record.
  default:
    return &RNA_UnknownType;
  }
}

// Gives the object behind the pointer's owner ID, or null when there is no owner or the ID is of
// another kind. The code test has to come before the cast, because reinterpret_cast checks nothing
// and another kind of ID would be read with Object's layout. The callers take null as "no object"
// and leave out the steps that need one.
static Object *rna_constraint_owner(PointerRNA *ptr)
{
  return ptr->owner_id && QKE_id_code(ptr->owner_id) == ID_OB
             ? reinterpret_cast<Object *>(ptr->owner_id)
             : nullptr;
}

/* The list holding con in ob: its own constraints first, then each pose channel's. */
static ListBase *rna_constraint_list_find(Object *ob, bConstraint *con, bPoseChannel **r_chan)
{
  *r_chan = nullptr;
  // For the object's own list r_chan keeps the null set above. That null is how
  // rna_Constraint_path tells an object constraint from one on a bone, so it has to be reset
  // before the search, whatever the caller passed in.
  if (QVI_list_index_of(&ob->constraints, con) >= 0) {
    return &ob->constraints;
  }
  // Channels exist only in a pose, so an object without one is done after its own list. With a
  // pose, each channel's list is scanned in turn until con turns up; the cost grows with the total
  // number of constraints on the bones.
  if (ob->pose) {
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
         pchan = pchan->next) {
      if (QVI_list_index_of(&pchan->constraints, con) >= 0) {
        *r_chan = pchan;
        return &pchan->constraints;
      }
    }
  }
  // The constraint is in none of the object's lists. r_chan is null here as well, so a caller has
  // to test the returned list, not the channel, to tell this from a constraint of the object
  // itself.
  return nullptr;
}

// Builds the path that leads from the owner to the constraint. A constraint named "Limit" gives
// constraints["Limit"] on the object itself and pose.bones["Arm"].constraints["Limit"] on the bone
// "Arm". The constraint is found by name, so the path is unambiguous only while names are unique
// within a list, which rna_Constraint_name_set takes care of when it renames.
static char *rna_Constraint_path(PointerRNA *ptr)
{
  bConstraint *con = static_cast<bConstraint *>(ptr->data);
  Object *ob = rna_constraint_owner(ptr);
  bPoseChannel *pchan = nullptr;
  ListBase *list = ob ? rna_constraint_list_find(ob, con, &pchan) : nullptr;
  char buf[160];
  // Reported only when there was an object to search; a constraint without an owner object is
  // silent. The message does not end the function: pchan is still null, so the object form of the
  // path is returned.
  if (ob && !list) {
    fprintf(stderr, "rna_Constraint_path: internal error, constraint '%s' not found in object '%s'\n",
            con->name, ob->id.name);
  }
  if (pchan) {
    snprintf(buf, sizeof(buf), "pose.bones[\"%s\"].constraints[\"%s\"]", pchan->name, con->name);
  }
  else {
    snprintf(buf, sizeof(buf), "constraints[\"%s\"]", con->name);
  }
  // buf ends with this call, so the caller is handed a copy. snprintf has already limited the text
  // to 159 characters and a terminator, cutting a longer path instead of writing past the buffer.
  return QVI_str_dup(buf);
}

// Renames a constraint in three steps that depend on their order: keep the old name, store the new
// one and make it unique in its list, then rewrite the animation paths that use the old name.
// Other code finds constraints by name through rna_Constraint_path, so a rename without the last
// step would leave animation pointing at a name that is gone.
static void rna_Constraint_name_set(PointerRNA *ptr, const char *value)
{
  bConstraint *con = static_cast<bConstraint *>(ptr->data);
  // Sized from con->name itself, so the old name fits whole. It has to be taken before the next
  // copy overwrites the field, as the path rename at the end needs both names.
  char old_name[sizeof(con->name)];
  QVI_str_copy_bounded(old_name, con->name, sizeof(old_name));
  QVI_str_copy_bounded(con->name, value, sizeof(con->name));
  if (Object *ob = rna_constraint_owner(ptr)) {
    bPoseChannel *pchan = nullptr;
    if (ListBase *list = rna_constraint_list_find(ob, con, &pchan)) {
      // Uniqueness is kept within the one list that holds con, so the object and each of its bones
      // may have a constraint called "Limit". The new name must already be stored, because the
      // helper is given con and the offset of its name field, not a separate string. Without an
      // owner object, or when no list holds con, the name stays as copied.
      QVI_list_make_unique_name(list, con, "Const", '.', int(offsetof(bConstraint, name)),
                                int(sizeof(con->name)));
    }
  }
  // Passes con->name and not value: the stored name may have been cut to the field size or changed
  // to make it unique. With value, the paths could be rewritten to a name that no constraint
  // carries.
  QKE_animdata_rename_paths_all("constraints", old_name, con->name);
}

// The update shared by most settings: refreshes the pose's constraint flags, validates the
// object's constraints and tags the object for re-evaluation. It reads only the owner of ptr and
// leaves ptr->data alone, which lets ConstraintTarget properties use it too, through
// rna_Constraint_dependency_update, although their data is not a bConstraint. Keep it that way, or
// give the targets an update of their own.
static void rna_Constraint_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  if (Object *ob = rna_constraint_owner(ptr)) {
    // Object constraints have no pose flags to refresh, but the validation and the tagging below
    // still apply to them.
    if (ob->pose) {
      QKE_pose_constraint_flags_refresh(ob->pose);
    }
    ED_object_constraints_validate(ob);
    DAG_tag_id_and_flush(&ob->id, ob->type == OB_ARMATURE ? 3 : 1);
  }
}

// For settings that can change what the constraint depends on, such as a target, a bone name or a
// chain length. On top of the ordinary update it flags the pose and sorts the scene's bases again.
// A property that points at another object needs this one, because rna_Constraint_update alone
// leaves the order of the bases as it was before the new relation.
static void rna_Constraint_dependency_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  rna_Constraint_update(main, scene, ptr);
  Object *ob = rna_constraint_owner(ptr);
  if (ob && ob->pose) {
    ob->pose->flag |= 0x1;
  }
  // Without a scene there are no bases to sort; the owner has still been updated and its pose
  // flagged by then.
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
}

// The update for influence alone. It raises two further pose flags before the shared update, so
// they are already in place when that update refreshes the pose and tags the object. Influence
// does not alter which objects are involved, so the bases are not sorted here.
static void rna_Constraint_influence_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  Object *ob = rna_constraint_owner(ptr);
  if (ob && ob->pose) {
    ob->pose->flag |= 0x2 | 0x4;
  }
  rna_Constraint_update(main, scene, ptr);
}

// The numbers are the values stored in the constraint and the order is the one shown, hence 0, 2,
// 3, 1. LOCAL is 1 here and in the object table below, so a stored 0 or 1 keeps its identifier
// whichever table is offered.
static const EnumPropertyItem rna_constraint_space_bone_items[] = {
    {0, "WORLD", 0, "World Space", ""},
    {2, "POSE", 0, "Pose Space", ""},
    {3, "LOCAL_WITH_PARENT", 0, "Local With Parent", ""},
    {1, "LOCAL", 0, "Local Space", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
// Objects are offered world and local space only. A stored 2 or 3 has no entry in this table, as
// pose space and the parent-relative space are listed for bones alone.
static const EnumPropertyItem rna_constraint_space_object_items[] = {
    {0, "WORLD", 0, "World Space", ""},
    {1, "LOCAL", 0, "Local (Without Parent) Space", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Chooses the spaces offered for the owner. Both tables are static, so free is set to 0 to tell
// the caller not to release the result; the const_cast only fits the callback's return type, and
// the items must not be written to.
static EnumPropertyItem *rna_Constraint_owner_space_itemf(bContext * /*C*/, PointerRNA *ptr,
                                                          int *free)
{
  Object *ob = rna_constraint_owner(ptr);
  *free = 0;
  // Membership in the object's own list decides. A constraint on a bone is not in that list and
  // gets the four bone spaces, and so does one whose owner is not an object, since ob is null
  // then.
  const bool own = ob && QVI_list_index_of(&ob->constraints, ptr->data) >= 0;
  return const_cast<EnumPropertyItem *>(own ? rna_constraint_space_object_items
                                            : rna_constraint_space_bone_items);
}

// Chooses the spaces offered for the target. Here the constraint's targets decide, not its owner:
// an object constraint with an armature among its targets is offered the bone spaces, while a bone
// constraint aimed at plain objects is offered world and local only.
static EnumPropertyItem *rna_Constraint_target_space_itemf(bContext * /*C*/, PointerRNA *ptr,
                                                           int *free)
{
  *free = 0;
  const bool bones = QKE_constraint_targets_have_armature(static_cast<bConstraint *>(ptr->data));
  return const_cast<EnumPropertyItem *>(bones ? rna_constraint_space_bone_items
                                              : rna_constraint_space_object_items);
}

// Reaches the settings record behind the constraint header. The cast is unchecked: T has to be the
// record of this constraint's type, which holds as long as the property was reached through the
// struct type that rna_Constraint_refine returned. The result can be null, and the accessors below
// test it before use.
template <typename T> static T *rna_con_data(PointerRNA *ptr)
{
  return static_cast<T *>(static_cast<bConstraint *>(ptr->data)->data);
}

/* Accessors of one field of the settings record; a missing record reads 0 and ignores sets. */
#define CON_FLOAT(name, T, field, lo, hi)                                                      \
  static float rna_Con_##name##_get(PointerRNA *ptr)                                           \
  {                                                                                            \
    T *d = rna_con_data<T>(ptr);                                                               \
    return d ? float(d->field) : 0.0f;                                                         \
  }                                                                                            \
  static void rna_Con_##name##_set(PointerRNA *ptr, float value)                               \
  {                                                                                            \
    if (T *d = rna_con_data<T>(ptr)) {                                                         \
      d->field = value < float(lo) ? float(lo) : (value > float(hi) ? float(hi) : value);      \
    }                                                                                          \
  }

// The same for whole numbers, with a cast to the field's type after the clamp. lo and hi must lie
// within that type, or the cast could change the value: the short chain length with 0 to 255
// stores 255 for 300 and 0 for -5. Enum settings pass the full range of their storage type, so
// 40000 in a short becomes 32767 instead of wrapping, but the setter does not compare the value
// with the enum's items.
#define CON_INT(name, T, field, type, lo, hi)                                                  \
  static int rna_Con_##name##_get(PointerRNA *ptr)                                             \
  {                                                                                            \
    T *d = rna_con_data<T>(ptr);                                                               \
    return d ? int(d->field) : 0;                                                              \
  }                                                                                            \
  static void rna_Con_##name##_set(PointerRNA *ptr, int value)                                 \
  {                                                                                            \
    if (T *d = rna_con_data<T>(ptr)) {                                                         \
      d->field = static_cast<type>(value < (lo) ? (lo) : (value > (hi) ? (hi) : value));       \
    }                                                                                          \
  }

/* negated: true while the bit is clear. */
#define CON_BIT(name, T, field, bit, negated)                                                  \
  static int rna_Con_##name##_get(PointerRNA *ptr)                                             \
  {                                                                                            \
    T *d = rna_con_data<T>(ptr);                                                               \
    return d && ((d->field & (bit)) != 0) != (negated) ? 1 : 0;                                \
  }                                                                                            \
  static void rna_Con_##name##_set(PointerRNA *ptr, int value)                                 \
  {                                                                                            \
    if (T *d = rna_con_data<T>(ptr)) {                                                         \
      const bool on = (value != 0) != (negated);                                               \
      d->field = on ? (d->field | (bit)) : (d->field & ~(bit));                                \
    }                                                                                          \
  }

// Three accessors for a text held in a fixed array of the record. The getter bounds its copy by
// the size of the field, so value must have room for that many bytes; sizeof does not evaluate its
// operand, which is why d may be null there. length gives the characters without the terminator,
// and set cuts an over-long text to the field.
#define CON_STRING(name, T, field)                                                             \
  static void rna_Con_##name##_get(PointerRNA *ptr, char *value)                               \
  {                                                                                            \
    T *d = rna_con_data<T>(ptr);                                                               \
    QVI_str_copy_bounded(value, d ? d->field : "", sizeof(d->field));                                   \
  }                                                                                            \
  static int rna_Con_##name##_length(PointerRNA *ptr)                                          \
  {                                                                                            \
    T *d = rna_con_data<T>(ptr);                                                               \
    return d ? int(strlen(d->field)) : 0;                                                      \
  }                                                                                            \
  static void rna_Con_##name##_set(PointerRNA *ptr, const char *value)                         \
  {                                                                                            \
    if (T *d = rna_con_data<T>(ptr)) {                                                         \
      QVI_str_copy_bounded(d->field, value, sizeof(d->field));                                          \
    }                                                                                          \
  }

/* An object pointer of the settings, stored unchanged without user counting. */
#define CON_OBJECT(name, T, field)                                                             \
  static PointerRNA rna_Con_##name##_get(PointerRNA *ptr)                                      \
  {                                                                                            \
    T *d = rna_con_data<T>(ptr);                                                               \
    PointerRNA result;                                                                         \
    RNA_pointer_make_for_id(d && d->field ? &d->field->id : nullptr, &result);                 \
    return result;                                                                             \
  }                                                                                            \
  static void rna_Con_##name##_set(PointerRNA *ptr, PointerRNA value)                          \
  {                                                                                            \
    if (T *d = rna_con_data<T>(ptr)) {                                                         \
      d->field = static_cast<Object *>(value.data);                                            \
    }                                                                                          \
  }

/* Action. */
CON_OBJECT(Action_target, bActionConstraint, tar)
CON_STRING(Action_subtarget, bActionConstraint, subtarget)
CON_INT(Action_transform_channel, bActionConstraint, type, short, SHRT_MIN, SHRT_MAX)
CON_INT(Action_frame_start, bActionConstraint, start, int, -300000, 300000)
CON_INT(Action_frame_end, bActionConstraint, end, int, -300000, 300000)
CON_FLOAT(Action_minimum, bActionConstraint, min, -1000, 1000)
CON_FLOAT(Action_maximum, bActionConstraint, max, -1000, 1000)

static PointerRNA rna_Con_Action_action_get(PointerRNA *ptr)
{
  // Written out by hand because act is a bAction and is counted as a user, neither of which
  // CON_OBJECT handles. A missing record and an unset action both give a pointer made from null.
  bActionConstraint *d = rna_con_data<bActionConstraint>(ptr);
  PointerRNA result;
  RNA_pointer_make_for_id(d && d->act ? &d->act->id : nullptr, &result);
  return result;
}

// Swaps the action and keeps the user counts in step: the old action loses one user and the new
// one gains one. Any other code that writes act directly has to do the same, or the counts stop
// matching the number of links.
static void rna_Con_Action_action_set(PointerRNA *ptr, PointerRNA value)
{
  bActionConstraint *d = rna_con_data<bActionConstraint>(ptr);
  if (!d) {
    return;
  }
  // The old action must be released before act is overwritten, since the field is the only link to
  // it here. Setting the action that is already set takes a user off and puts it back, leaving the
  // count where it was.
  if (d->act) {
    QKE_id_user_decrement(&d->act->id);
  }
  // A null value clears the link; the test that follows then leaves out the increment.
  d->act = static_cast<bAction *>(value.data);
  if (d->act) {
    QKE_id_user_increment(&d->act->id);
  }
}

/* Rotation channels are offered in degrees. */
static void rna_Con_Action_minmax_range(PointerRNA *ptr, float *min, float *max)
{
  // Types 0 to 2 are the rotation values of the transform_channel enum and get -90 to 90. Location
  // (20 to 22), scale (10 to 12) and a missing record get -1000 to 1000. The setters of minimum
  // and maximum clamp to the wide range whatever the channel is, so changing the channel leaves
  // the stored numbers alone even when they lie outside the narrow range.
  const bActionConstraint *d = rna_con_data<bActionConstraint>(ptr);
  const bool rotation = d && d->type >= 0 && d->type <= 2;
  *min = rotation ? -90.0f : -1000.0f;
  *max = rotation ? 90.0f : 1000.0f;
}

/* Follow Path: a frame offset seen as a whole number over a float field. */
CON_OBJECT(FollowPath_target, bFollowPathConstraint, tar)
static int rna_Con_FollowPath_offset_get(PointerRNA *ptr)
{
  // trunc drops the fraction towards zero, so 12.7 reads as 12 and -12.7 as -12. Reading a value
  // and writing it back therefore loses any fraction the field held.
  const bFollowPathConstraint *d = rna_con_data<bFollowPathConstraint>(ptr);
  return d ? int(std::trunc(d->offset)) : 0;
}
static void rna_Con_FollowPath_offset_set(PointerRNA *ptr, int value)
{
  if (bFollowPathConstraint *d = rna_con_data<bFollowPathConstraint>(ptr)) {
    // The clamp works on the integer, before the conversion. Whole numbers up to 300000 are exact
    // in a float, so what is set here reads back unchanged through the getter.
    d->offset = float(value < -300000 ? -300000 : (value > 300000 ? 300000 : value));
  }
}
// offset_factor and offset live in separate fields, and setting one does not touch the other. The
// three switches after it share followflag; CON_BIT changes only its own bit, so they can be set
// in any order. With followflag 0x5, use_curve_follow and use_curve_radius read true and
// use_fixed_position reads false.
CON_FLOAT(FollowPath_offset_factor, bFollowPathConstraint, offset_fac, 0, 1)
CON_BIT(FollowPath_use_curve_follow, bFollowPathConstraint, followflag, 0x1, false)
CON_BIT(FollowPath_use_fixed_position, bFollowPathConstraint, followflag, 0x2, false)
CON_BIT(FollowPath_use_curve_radius, bFollowPathConstraint, followflag, 0x4, false)
CON_INT(FollowPath_forward, bFollowPathConstraint, trackflag, short, SHRT_MIN, SHRT_MAX)
CON_INT(FollowPath_up, bFollowPathConstraint, upflag, short, SHRT_MIN, SHRT_MAX)

/* Inverse kinematics. */
CON_OBJECT(Kinematic_target, bKinematicConstraint, tar)
CON_STRING(Kinematic_subtarget, bKinematicConstraint, subtarget)
CON_OBJECT(Kinematic_pole_target, bKinematicConstraint, poletar)
CON_STRING(Kinematic_pole_subtarget, bKinematicConstraint, polesubtarget)
CON_FLOAT(Kinematic_pole_angle, bKinematicConstraint, poleangle, -M_PI, M_PI)
CON_INT(Kinematic_iterations, bKinematicConstraint, iterations, short, 1, 10000)
CON_INT(Kinematic_chain_length, bKinematicConstraint, rootbone, short, 0, 255)
CON_FLOAT(Kinematic_weight, bKinematicConstraint, weight, 0.01, 1)
CON_FLOAT(Kinematic_orient_weight, bKinematicConstraint, orientweight, 0.01, 1)
CON_FLOAT(Kinematic_distance, bKinematicConstraint, dist, 0, 100)
CON_INT(Kinematic_ik_type, bKinematicConstraint, type, short, SHRT_MIN, SHRT_MAX)
CON_INT(Kinematic_limit_mode, bKinematicConstraint, mode, short, SHRT_MIN, SHRT_MAX)
CON_BIT(Kinematic_use_tail, bKinematicConstraint, flag, 0x1, false)
CON_BIT(Kinematic_use_rotation, bKinematicConstraint, flag, 0x2, false)
CON_BIT(Kinematic_use_target, bKinematicConstraint, flag, 0x4, true)
CON_BIT(Kinematic_use_stretch, bKinematicConstraint, flag, 0x10, false)
CON_BIT(Kinematic_use_position, bKinematicConstraint, flag, 0x20, false)
CON_BIT(Kinematic_pos_lock_x, bKinematicConstraint, flag, 0x100, true)
CON_BIT(Kinematic_pos_lock_y, bKinematicConstraint, flag, 0x200, true)
CON_BIT(Kinematic_pos_lock_z, bKinematicConstraint, flag, 0x400, true)
CON_BIT(Kinematic_rot_lock_x, bKinematicConstraint, flag, 0x800, true)
CON_BIT(Kinematic_rot_lock_y, bKinematicConstraint, flag, 0x1000, true)
CON_BIT(Kinematic_rot_lock_z, bKinematicConstraint, flag, 0x2000, true)
static int rna_Con_Kinematic_axis_reference_get(PointerRNA *ptr)
{
  // Returns the masked bit itself rather than 0 or 1, because the enum items of axis_reference are
  // 0 and 16384, and 0x4000 is 16384. CON_BIT would return 1, which matches neither item.
  const bKinematicConstraint *d = rna_con_data<bKinematicConstraint>(ptr);
  return d ? (d->flag & 0x4000) : 0;
}
static void rna_Con_Kinematic_axis_reference_set(PointerRNA *ptr, int value)
{
  if (bKinematicConstraint *d = rna_con_data<bKinematicConstraint>(ptr)) {
    // Any value other than 0 sets the bit, not just 16384. The other bits of flag belong to the
    // switches and locks above and are kept. The bitwise result is an int, hence the cast back to
    // short, in which 0x4000 still fits.
    d->flag = short(value ? (d->flag | 0x4000) : (d->flag & ~0x4000));
  }
}

/* Child Of. */
CON_OBJECT(ChildOf_target, bChildOfConstraint, tar)
CON_STRING(ChildOf_subtarget, bChildOfConstraint, subtarget)
CON_BIT(ChildOf_use_location_x, bChildOfConstraint, flag, 0x1, false)
CON_BIT(ChildOf_use_location_y, bChildOfConstraint, flag, 0x2, false)
CON_BIT(ChildOf_use_location_z, bChildOfConstraint, flag, 0x4, false)
CON_BIT(ChildOf_use_rotation_x, bChildOfConstraint, flag, 0x8, false)
CON_BIT(ChildOf_use_rotation_y, bChildOfConstraint, flag, 0x10, false)
CON_BIT(ChildOf_use_rotation_z, bChildOfConstraint, flag, 0x20, false)
CON_BIT(ChildOf_use_scale_x, bChildOfConstraint, flag, 0x40, false)
CON_BIT(ChildOf_use_scale_y, bChildOfConstraint, flag, 0x80, false)
CON_BIT(ChildOf_use_scale_z, bChildOfConstraint, flag, 0x100, false)

/* Copy Location, Copy Rotation and Copy Scale share one record layout. */
CON_OBJECT(CopyLike_target, bLocateLikeConstraint, tar)
CON_STRING(CopyLike_subtarget, bLocateLikeConstraint, subtarget)
CON_BIT(CopyLike_use_x, bLocateLikeConstraint, flag, 0x1, false)
CON_BIT(CopyLike_use_y, bLocateLikeConstraint, flag, 0x2, false)
CON_BIT(CopyLike_use_z, bLocateLikeConstraint, flag, 0x4, false)
CON_BIT(CopyLike_invert_x, bLocateLikeConstraint, flag, 0x10, false)
CON_BIT(CopyLike_invert_y, bLocateLikeConstraint, flag, 0x20, false)
CON_BIT(CopyLike_invert_z, bLocateLikeConstraint, flag, 0x40, false)
CON_BIT(CopyLike_use_offset, bLocateLikeConstraint, flag, 0x80, false)
CON_BIT(CopyScale_use_offset, bLocateLikeConstraint, flag, 0x8, false)

/* Limit Location, Rotation and Scale share one record layout. */
CON_BIT(Limit_use_minimum_x, bLocLimitConstraint, flag, 0x1, false)
CON_BIT(Limit_use_maximum_x, bLocLimitConstraint, flag, 0x2, false)
CON_BIT(Limit_use_minimum_y, bLocLimitConstraint, flag, 0x4, false)
CON_BIT(Limit_use_maximum_y, bLocLimitConstraint, flag, 0x8, false)
CON_BIT(Limit_use_minimum_z, bLocLimitConstraint, flag, 0x10, false)
CON_BIT(Limit_use_maximum_z, bLocLimitConstraint, flag, 0x20, false)
CON_FLOAT(Limit_minimum_x, bLocLimitConstraint, xmin, -1000, 1000)
CON_FLOAT(Limit_maximum_x, bLocLimitConstraint, xmax, -1000, 1000)
CON_FLOAT(Limit_minimum_y, bLocLimitConstraint, ymin, -1000, 1000)
CON_FLOAT(Limit_maximum_y, bLocLimitConstraint, ymax, -1000, 1000)
CON_FLOAT(Limit_minimum_z, bLocLimitConstraint, zmin, -1000, 1000)
CON_FLOAT(Limit_maximum_z, bLocLimitConstraint, zmax, -1000, 1000)
CON_BIT(Limit_limit_transform, bLocLimitConstraint, flag2, 0x2, false)

/* Floor. */
CON_OBJECT(Floor_target, bMinMaxConstraint, tar)
CON_STRING(Floor_subtarget, bMinMaxConstraint, subtarget)
CON_INT(Floor_floor_location, bMinMaxConstraint, minmaxflag, int, INT_MIN, INT_MAX)
CON_FLOAT(Floor_offset, bMinMaxConstraint, offset, 0, 100)
CON_BIT(Floor_sticky, bMinMaxConstraint, flag, 0x1, false)
CON_BIT(Floor_use_rotation, bMinMaxConstraint, flag, 0x4, false)

/* Clamp To. */
CON_OBJECT(ClampTo_target, bClampToConstraint, tar)
CON_INT(ClampTo_main_axis, bClampToConstraint, flag, int, INT_MIN, INT_MAX)
CON_BIT(ClampTo_cyclic, bClampToConstraint, flag2, 0x1, false)

/* Copy Transforms. */
CON_OBJECT(CopyTransforms_target, bTransLikeConstraint, tar)
CON_STRING(CopyTransforms_subtarget, bTransLikeConstraint, subtarget)

/* Damped Track. */
CON_OBJECT(DampedTrack_target, bDampTrackConstraint, tar)
CON_STRING(DampedTrack_subtarget, bDampTrackConstraint, subtarget)
CON_INT(DampedTrack_track, bDampTrackConstraint, trackflag, int, INT_MIN, INT_MAX)

/* Limit Distance. */
CON_OBJECT(LimitDistance_target, bDistLimitConstraint, tar)
CON_STRING(LimitDistance_subtarget, bDistLimitConstraint, subtarget)
CON_FLOAT(LimitDistance_distance, bDistLimitConstraint, dist, 0, 100)
CON_INT(LimitDistance_limit_mode, bDistLimitConstraint, mode, short, SHRT_MIN, SHRT_MAX)

/* Locked Track. */
CON_OBJECT(LockedTrack_target, bLockTrackConstraint, tar)
CON_STRING(LockedTrack_subtarget, bLockTrackConstraint, subtarget)
CON_INT(LockedTrack_track, bLockTrackConstraint, trackflag, int, INT_MIN, INT_MAX)
CON_INT(LockedTrack_locked, bLockTrackConstraint, lockflag, int, INT_MIN, INT_MAX)

/* Maintain Volume. */
CON_INT(MaintainVolume_axis, bSameVolumeConstraint, flag, int, INT_MIN, INT_MAX)
CON_FLOAT(MaintainVolume_volume, bSameVolumeConstraint, volume, 0.001, 100)

/* Script constraint: its text, its own target list and the state the script leaves. */
static PointerRNA rna_Con_Python_text_get(PointerRNA *ptr)
{
  // The cast to ID relies on Text beginning with its ID, where the object and action getters take
  // the address of the id member instead.
  bPythonConstraint *d = rna_con_data<bPythonConstraint>(ptr);
  PointerRNA result;
  RNA_pointer_make_for_id(d && d->text ? reinterpret_cast<ID *>(d->text) : nullptr, &result);
  return result;
}
static void rna_Con_Python_text_set(PointerRNA *ptr, PointerRNA value)
{
  if (bPythonConstraint *d = rna_con_data<bPythonConstraint>(ptr)) {
    d->text = static_cast<Text *>(value.data);
  }
}
// Starts the walk over the script constraint's targets. The constraint's pointer is kept in
// iter->parent because next and get receive only the iterator, yet have to derive each child from
// the constraint. A missing record is walked as an empty list, which gives no entries instead of a
// failure.
static void rna_Con_Python_targets_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  bPythonConstraint *d = rna_con_data<bPythonConstraint>(ptr);
  ListBase empty = {nullptr, nullptr};
  iter->parent = *ptr;
  rna_iterator_listbase_start(iter, d ? &d->targets : &empty, nullptr);
  // iter->ptr is filled only while the iterator stands on an entry, so a caller has to look at
  // valid before using it.
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, &RNA_ConstraintTarget,
                                         rna_iterator_listbase_get(iter));
  }
}
// Moves first and tests after, so reaching the end leaves iter->ptr as it was on the last entry;
// only valid tells that the walk is over.
static void rna_Con_Python_targets_next(CollectionIterator *iter)
{
  rna_iterator_listbase_next(iter);
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(&iter->parent, &RNA_ConstraintTarget,
                                         rna_iterator_listbase_get(iter));
  }
}
// Builds the pointer anew from the current link without testing valid, so it may be called only
// while the iterator stands on an entry.
static PointerRNA rna_Con_Python_targets_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, &RNA_ConstraintTarget,
                                  rna_iterator_listbase_get(iter));
}
// number_of_targets is a plain field beside the list: setting it neither adds nor removes entries
// in targets. It is clamped to the full int range, which means any int is stored as given.
CON_INT(Python_number_of_targets, bPythonConstraint, tarnum, int, INT_MIN, INT_MAX)
CON_BIT(Python_use_targets, bPythonConstraint, flag, 0x1, false)
CON_BIT(Python_script_error, bPythonConstraint, flag, 0x2, false)

/* Rigid Body Joint. */
CON_OBJECT(RigidBodyJoint_target, bRigidBodyJointConstraint, tar)
CON_OBJECT(RigidBodyJoint_child, bRigidBodyJointConstraint, child)
CON_INT(RigidBodyJoint_pivot_type, bRigidBodyJointConstraint, type, int, INT_MIN, INT_MAX)
CON_FLOAT(RigidBodyJoint_pivot_x, bRigidBodyJointConstraint, pivX, -1000, 1000)
CON_FLOAT(RigidBodyJoint_pivot_y, bRigidBodyJointConstraint, pivY, -1000, 1000)
CON_FLOAT(RigidBodyJoint_pivot_z, bRigidBodyJointConstraint, pivZ, -1000, 1000)
CON_FLOAT(RigidBodyJoint_axis_x, bRigidBodyJointConstraint, axX, -2 * M_PI, 2 * M_PI)
CON_FLOAT(RigidBodyJoint_axis_y, bRigidBodyJointConstraint, axY, -2 * M_PI, 2 * M_PI)
CON_FLOAT(RigidBodyJoint_axis_z, bRigidBodyJointConstraint, axZ, -2 * M_PI, 2 * M_PI)
CON_BIT(RigidBodyJoint_draw_pivot, bRigidBodyJointConstraint, flag, 0x40, false)
CON_BIT(RigidBodyJoint_disable_linked_collision, bRigidBodyJointConstraint, flag, 0x80, false)

/* Shrinkwrap. */
CON_OBJECT(Shrinkwrap_target, bShrinkwrapConstraint, target)
CON_INT(Shrinkwrap_shrinkwrap_type, bShrinkwrapConstraint, shrinkType, short, SHRT_MIN,
        SHRT_MAX)
CON_FLOAT(Shrinkwrap_distance, bShrinkwrapConstraint, dist, 0, 100)
CON_BIT(Shrinkwrap_use_x, bShrinkwrapConstraint, projAxis, 0x1, false)
CON_BIT(Shrinkwrap_use_y, bShrinkwrapConstraint, projAxis, 0x2, false)
CON_BIT(Shrinkwrap_use_z, bShrinkwrapConstraint, projAxis, 0x4, false)

/* Spline IK: the joint bindings are numpoints floats, read and written as one block. */
CON_OBJECT(SplineIK_target, bSplineIKConstraint, tar)
CON_INT(SplineIK_chain_length, bSplineIKConstraint, chainlen, short, 1, 255)
CON_BIT(SplineIK_chain_offset, bSplineIKConstraint, flag, 0x2, false)
CON_BIT(SplineIK_even_divisions, bSplineIKConstraint, flag, 0x8, false)
CON_BIT(SplineIK_y_stretch, bSplineIKConstraint, flag, 0x4, true)
CON_BIT(SplineIK_use_curve_radius, bSplineIKConstraint, flag, 0x10, true)
CON_INT(SplineIK_xz_scaling_mode, bSplineIKConstraint, xzScaleMode, short, SHRT_MIN, SHRT_MAX)
static int rna_Con_SplineIK_joint_bindings_length(PointerRNA *ptr, int length[3])
{
  // The array has one dimension, so only length[0] is filled. The count is 0 unless the block
  // exists and numpoints is positive. The getter and setter below repeat this test, so they copy
  // exactly the number of floats announced here; a change to the condition has to be made in all
  // three.
  const bSplineIKConstraint *d = rna_con_data<bSplineIKConstraint>(ptr);
  length[0] = d && d->points && d->numpoints > 0 ? d->numpoints : 0;
  return length[0];
}
// Copies the whole block, so values needs room for the count reported by the length function: with
// numpoints 4 that is four floats. When there is nothing to read, values is left as it was.
static void rna_Con_SplineIK_joint_bindings_get(PointerRNA *ptr, float *values)
{
  const bSplineIKConstraint *d = rna_con_data<bSplineIKConstraint>(ptr);
  if (d && d->points && d->numpoints > 0) {
    memcpy(values, d->points, sizeof(float) * size_t(d->numpoints));
  }
}
// Overwrites the existing block and cannot change its size: values has to supply numpoints floats,
// and without a block the call does nothing.
static void rna_Con_SplineIK_joint_bindings_set(PointerRNA *ptr, const float *values)
{
  bSplineIKConstraint *d = rna_con_data<bSplineIKConstraint>(ptr);
  if (d && d->points && d->numpoints > 0) {
    memcpy(d->points, values, sizeof(float) * size_t(d->numpoints));
  }
}

/* Stretch To. */
CON_OBJECT(StretchTo_target, bStretchToConstraint, tar)
CON_STRING(StretchTo_subtarget, bStretchToConstraint, subtarget)
CON_INT(StretchTo_volume, bStretchToConstraint, volmode, int, INT_MIN, INT_MAX)
CON_INT(StretchTo_keep_axis, bStretchToConstraint, plane, int, INT_MIN, INT_MAX)
CON_FLOAT(StretchTo_original_length, bStretchToConstraint, orglength, 0, 100)
CON_FLOAT(StretchTo_bulge, bStretchToConstraint, bulge, 0, 100)

/* Track To. */
CON_OBJECT(TrackTo_target, bTrackToConstraint, tar)
CON_STRING(TrackTo_subtarget, bTrackToConstraint, subtarget)
CON_INT(TrackTo_track, bTrackToConstraint, reserved1, int, INT_MIN, INT_MAX)
CON_INT(TrackTo_up, bTrackToConstraint, reserved2, int, INT_MIN, INT_MAX)
CON_BIT(TrackTo_target_z, bTrackToConstraint, flags, 0x1, false)

/* Transformation: source and destination channels, the axis map and the two ranges. */
CON_OBJECT(Transform_target, bTransformConstraint, tar)
CON_STRING(Transform_subtarget, bTransformConstraint, subtarget)
CON_INT(Transform_map_from, bTransformConstraint, from, short, SHRT_MIN, SHRT_MAX)
CON_INT(Transform_map_to, bTransformConstraint, to, short, SHRT_MIN, SHRT_MAX)
CON_INT(Transform_map_to_x_from, bTransformConstraint, map[0], char, CHAR_MIN, CHAR_MAX)
CON_INT(Transform_map_to_y_from, bTransformConstraint, map[1], char, CHAR_MIN, CHAR_MAX)
CON_INT(Transform_map_to_z_from, bTransformConstraint, map[2], char, CHAR_MIN, CHAR_MAX)
CON_BIT(Transform_extrapolate_motion, bTransformConstraint, expo, 0x1, false)
#define CON_TRANSFORM_RANGE(range)                                                             \
  CON_FLOAT(Transform_##range##_x, bTransformConstraint, range[0], -FLT_MAX, FLT_MAX)           \
  CON_FLOAT(Transform_##range##_y, bTransformConstraint, range[1], -FLT_MAX, FLT_MAX)           \
  CON_FLOAT(Transform_##range##_z, bTransformConstraint, range[2], -FLT_MAX, FLT_MAX)
CON_TRANSFORM_RANGE(from_min)
CON_TRANSFORM_RANGE(from_max)
CON_TRANSFORM_RANGE(to_min)
CON_TRANSFORM_RANGE(to_max)

#else

static const int rna_constraint_note = int(NOTIFY_OBJECT | NDATA_CONSTRAINT);

// The numbers are what the type property reads from the header, so they must agree with the codes
// that rna_Constraint_refine switches on. Entries with an empty identifier are headings that group
// the list, and their 0 is not a constraint type; the real types run from 1 to 24. The order is
// for display only, so an entry can be moved but not renumbered without changing the meaning of
// stored constraints.
const EnumPropertyItem rna_constraint_type_items[] = {
    {0, "", 0, "Transform", ""},
    {9, "COPY_LOCATION", 0, "Copy Location", ""},
    {8, "COPY_ROTATION", 0, "Copy Rotation", ""},
    {10, "COPY_SCALE", 0, "Copy Scale", ""},
    {23, "COPY_TRANSFORMS", 0, "Copy Transforms", ""},
    {14, "LIMIT_DISTANCE", 0, "Limit Distance", ""},
    {6, "LIMIT_LOCATION", 0, "Limit Location", ""},
    {5, "LIMIT_ROTATION", 0, "Limit Rotation", ""},
    {7, "LIMIT_SCALE", 0, "Limit Scale", ""},
    {24, "MAINTAIN_VOLUME", 0, "Maintain Volume", ""},
    {19, "TRANSFORM", 0, "Transformation", ""},
    {0, "", 0, "Tracking", ""},
    {18, "CLAMP_TO", 0, "Clamp To", ""},
    {21, "DAMPED_TRACK", 0, "Damped Track", "Tracking by taking the shortest path"},
    {3, "IK", 0, "Inverse Kinematics", ""},
    {13, "LOCKED_TRACK", 0, "Locked Track", "Tracking along a single axis"},
    {22, "SPLINE_IK", 0, "Spline IK", ""},
    {15, "STRETCH_TO", 0, "Stretch To", ""},
    {2, "TRACK_TO", 0, "Track To", "Legacy tracking constraint prone to twisting artifacts"},
    {0, "", 0, "Relationship", ""},
    {12, "ACTION", 0, "Action", ""},
    {1, "CHILD_OF", 0, "Child Of", ""},
    {16, "FLOOR", 0, "Floor", ""},
    {4, "FOLLOW_PATH", 0, "Follow Path", ""},
    {17, "RIGID_BODY_JOINT", 0, "Rigid Body Joint", ""},
    {11, "SCRIPT", 0, "Script", ""},
    {20, "SHRINKWRAP", 0, "Shrinkwrap", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// The full list given to both space properties when they are defined. At run time the two itemf
// callbacks offer either all four spaces or the object pair. Those tables sit in the other branch
// of the #ifdef and are not visible here, so a changed value or identifier has to be repeated
// there.
static const EnumPropertyItem rna_constraint_space_items[] = {
    {0, "WORLD", 0, "World Space", ""},
    {2, "POSE", 0, "Pose Space", ""},
    {3, "LOCAL_WITH_PARENT", 0, "Local With Parent", ""},
    {1, "LOCAL", 0, "Local Space", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Serves two properties called limit_mode, in the inverse kinematics constraint and in Limit
// Distance, so an entry added here appears in both.
static const EnumPropertyItem rna_distance_limit_items[] = {
    {0, "LIMITDIST_INSIDE", 0, "Inside", ""},
    {1, "LIMITDIST_OUTSIDE", 0, "Outside", ""},
    {2, "LIMITDIST_ONSURFACE", 0, "On Surface", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Shared by the up axis of Follow Path and that of Track To. Up axes have no negative direction
// here, unlike the forward and track axes, which carry six entries.
static const EnumPropertyItem rna_up_axis_items[] = {
    {0, "UP_X", 0, "X", ""},
    {1, "UP_Y", 0, "Y", ""},
    {2, "UP_Z", 0, "Z", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

/* Callback names are kept for the generated records; one text per name. */
static const char *con_callback(const char *type, const char *property, const char *what)
{
  // Builds the callback text rna_Con_<type>_<property>_<what>, for example
  // rna_Con_Floor_offset_get. The texts are static so that they outlast the call and the
  // definitions can go on pointing at them. Each may have 79 characters, and snprintf would cut a
  // longer one to a name that no accessor has.
  static char pool[2048][80];
  static int used = 0;
  // Slots are handed out in turn and come round again after 2048 names, when the first text is
  // overwritten. A row takes two names, a string row three, so the number of rows has to stay well
  // below that for the earlier names to remain intact.
  char *name = pool[used++ % 2048];
  snprintf(name, sizeof(pool[0]), "rna_Con_%s_%s_%s", type, property, what);
  return name;
}

// Which update a row is wired to. The dependency variant is for settings that change the relations
// between objects, and CON_UPD_NONE leaves the property without any update.
enum ConUpdate { CON_UPD_CONSTRAINT, CON_UPD_DEPENDENCY, CON_UPD_NONE };

/* One setting of a settings record: 'f' float, 'i' int, 'b' boolean, 'e' enum, 's' string of
 * 32 bytes, 'o' object pointer. type names the accessors (rna_Con_<type>_<identifier>_get). */
struct ConRow {
  // The rows in the functions below are written by position, so the order of these members is part
  // of their meaning: a member added anywhere but at the end shifts the values of the longer rows.
  // A letter that def_con_rows has no case for is treated as a float.
  char kind;
  const char *identifier, *ui_name;
  // Used for ints and floats only; the other kinds are defined with PROP_NONE whatever stands
  // here.
  int subtype = PROP_NONE;
  // Read for ints and floats only. Equal bounds, as in a row that leaves both at 0, mean an
  // unlimited float; for an int they would be taken literally as a range of one value.
  double min = 0, max = 0;
  const EnumPropertyItem *items = nullptr;
  ConUpdate update = CON_UPD_CONSTRAINT;
  // Null takes the type handed to def_con_rows. The rotation limit rows, which do not go through
  // def_con_rows, keep the whole middle part of an accessor name here.
  const char *type = nullptr;
  // Name of a function that supplies the range at run time, passed on for floats only. It comes in
  // addition to min and max, which are still set as the fixed range.
  const char *range = nullptr;
  // A notifier code for this row; 0 stands for rna_constraint_note.
  int note = 0;
  // 0 leaves the enum's default unset, so this is needed only where another value has to be the
  // default, as in an enum whose items do not contain 0.
  int enum_default = 0;
};

/* Returns the last property defined. */
static PropertyRNA *def_con_rows(StructRNA *srna, const char *type, const ConRow *rows, int count)
{
  // Turns a table of rows into properties, in the order of the table. The accessors are referred
  // to only by their text, so nothing in this function notices a row whose identifier has no
  // matching CON_ accessor; row and accessor have to be added, renamed and removed together. With
  // a count of 0 the result is null.
  PropertyRNA *prop = nullptr;
  for (int i = 0; i < count; i++) {
    const ConRow &r = rows[i];
    const char *owner = r.type ? r.type : type;
    const int note = r.note ? r.note : rna_constraint_note;
    const char *get = con_callback(owner, r.identifier, "get");
    const char *set = con_callback(owner, r.identifier, "set");
    switch (r.kind) {
    case 'b':
      prop = RNA_def_property(srna, r.identifier, PROP_BOOLEAN, PROP_NONE);
      RNA_def_property_boolean_funcs(prop, get, set);
      break;
    case 'i':
      prop = RNA_def_property(srna, r.identifier, PROP_INT, r.subtype);
      // Unlike for floats, the range is set as given, so an int row has to state its bounds. They
      // repeat the limits of the CON_INT accessor: the two places are separate, and a bound
      // changed in one does not reach the other.
      RNA_def_property_int_funcs(prop, get, set, nullptr);
      RNA_def_property_range(prop, r.min, r.max);
      break;
    case 'e':
      prop = RNA_def_property(srna, r.identifier, PROP_ENUM, PROP_NONE);
      RNA_def_property_enum_items(prop, r.items);
      RNA_def_property_enum_funcs(prop, get, set, nullptr);
      // Floor Location shows the need: its items start at 1, so its row passes 1. Enums with an
      // item 0 leave this out.
      if (r.enum_default) {
        RNA_def_property_enum_default(prop, r.enum_default);
      }
      break;
    case 's':
      prop = RNA_def_property(srna, r.identifier, PROP_STRING, PROP_NONE);
      RNA_def_property_string_maxlength(prop, 32);
      RNA_def_property_string_funcs(prop, get, con_callback(owner, r.identifier, "length"), set);
      // Texts and object pointers are closed to animation; the same flag is removed for the 'o'
      // kind below.
      RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
      break;
    case 'o':
      prop = RNA_def_property(srna, r.identifier, PROP_POINTER, PROP_NONE);
      RNA_def_property_struct_type(prop, "Object");
      RNA_def_property_pointer_funcs(prop, get, set, nullptr);
      // The pointer is made editable explicitly, and PF_ANIMATABLE is taken off because the target
      // is a reference and not a value to be keyed.
      RNA_def_property_add_flag(prop, PF_EDITABLE);
      RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
      break;
    default:
      prop = RNA_def_property(srna, r.identifier, PROP_FLOAT, r.subtype);
      RNA_def_property_float_funcs(prop, get, set, r.range);
      // Transformation rows such as from_min_x leave both bounds at 0 and get the whole float
      // range, in agreement with the limits that CON_TRANSFORM_RANGE gives their setters. A row
      // with 0 and 100 keeps those bounds.
      if (r.min != r.max) {
        RNA_def_property_range(prop, r.min, r.max);
      }
      else {
        RNA_def_property_range(prop, -FLT_MAX, FLT_MAX);
      }
      break;
    }
    RNA_def_property_ui_text_set(prop, r.ui_name, "");
    // The callbacks are again given by name. A row with its own note changes the notifier only;
    // which function runs depends on update alone.
    switch (r.update) {
    case CON_UPD_CONSTRAINT:
      RNA_def_property_update(prop, note, "rna_Constraint_update");
      break;
    case CON_UPD_DEPENDENCY:
      RNA_def_property_update(prop, note, "rna_Constraint_dependency_update");
      break;
    case CON_UPD_NONE:
      break;
    }
  }
  return prop;
}

// Starts a struct type for one kind of constraint. Each of them is based on "Constraint" and
// describes the same bConstraint header, since the settings sit in a separate record behind it;
// this is why the rows work through accessors instead of naming a field of the struct. The refine
// and path callbacks are set on each type as they are on the base.
static StructRNA *def_con_subtype(QuorvixRNA *root, const char *identifier, const char *name,
                                  const char *description)
{
  StructRNA *srna = RNA_def_struct(root, identifier, "Constraint");
  RNA_def_struct_sdna(srna, "bConstraint");
  RNA_def_struct_ui_text_set(srna, name, description);
  RNA_def_struct_refine_func(srna, "rna_Constraint_refine");
  RNA_def_struct_path_func(srna, "rna_Constraint_path");
  return srna;
}

// Adds head_tail, which is the header's own headtail field and so needs no accessor and no
// settings record. It is a separate step because only some types have it: Copy Location, Copy
// Transforms, Track To and Stretch To.
static void def_head_tail(StructRNA *srna)
{
  PropertyRNA *prop = rna_def_field_float(srna, "head_tail", PROP_FACTOR, "headtail", 0, 1,
                                          "Head/Tail", nullptr);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_update(prop, rna_constraint_note, "rna_Constraint_update");
}

// Defines what every kind of constraint has in common. These properties map straight to fields of
// the header, so they work even for a constraint whose settings record is missing, and the types
// made by def_con_subtype build on them.
static void rna_def_constraint_base(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Constraint", nullptr);
  RNA_def_struct_sdna(srna, "bConstraint");
  RNA_def_struct_ui_text_set(srna, "Constraint",
                             "Constraint modifying the transformation of objects and bones");
  RNA_def_struct_refine_func(srna, "rna_Constraint_refine");
  RNA_def_struct_path_func(srna, "rna_Constraint_path");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_string_maxlength(prop, 30);
  // Only the setter is replaced, because a rename also has to keep the name unique and carry the
  // animation paths along; reading and measuring the text go through the field. Animation is ruled
  // out just below, as the name is part of the path that finds the constraint.
  RNA_def_property_string_funcs(prop, nullptr, nullptr, "rna_Constraint_name_set");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_struct_name_property(srna, prop);

  prop = rna_def_field_enum(srna, "type", "type", rna_constraint_type_items, "Type", nullptr);
  // 9 is COPY_LOCATION. The first entry of the list is a heading, so the default is given
  // explicitly.
  RNA_def_property_enum_default(prop, 9);
  // Read-only, because the type code tells how the settings record is laid out. A new code over
  // the old record would make the accessors read it as the wrong struct.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);

  rna_def_field_flag(srna, "active", "flag", 0x10, "Active", nullptr);
  prop = rna_def_field_flag(srna, "disabled", "flag", 0x4, "Disabled", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  prop = rna_def_field_flag(srna, "expanded", "flag", 0x1, "Expanded", nullptr);
  RNA_def_property_ui_icon(prop, 4);
  // Opening or closing the panel changes no result, so only the notifier goes out and no update
  // function tags the object. proxy_local is treated the same way.
  RNA_def_property_update(prop, rna_constraint_note, nullptr);
  prop = rna_def_field_flag(srna, "proxy_local", "flag", 0x100, "Proxy Local", nullptr);
  RNA_def_property_update(prop, rna_constraint_note, nullptr);

  prop = rna_def_field_float(srna, "influence", PROP_FACTOR, "enforce", 0, 1, "Influence",
                             nullptr);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  // Influence has its own update because of the extra pose flags; it is the only property here
  // that is wired to it.
  RNA_def_property_update(prop, rna_constraint_note, "rna_Constraint_influence_update");

  const struct {
    const char *identifier, *field, *ui_name;
  } errors[] = {{"lin_error", "lin_error", "Lin error"}, {"rot_error", "rot_error", "Rot error"}};
  for (const auto &e : errors) {
    prop = rna_def_field_float(srna, e.identifier, PROP_NONE, e.field, -FLT_MAX, FLT_MAX,
                               e.ui_name, nullptr);
    RNA_def_property_add_flag(prop, PF_RAW_ITEM);
    // Both error values can be read but not set through this interface, and they have no update.
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
  }

  prop = rna_def_field_enum(srna, "owner_space", "ownspace", rna_constraint_space_items,
                            "Owner Space", nullptr);
  // The full list above serves the definition; this callback replaces it with the list that suits
  // the owner. The stored values are the same in both, so no conversion is needed.
  RNA_def_property_enum_funcs(prop, nullptr, nullptr, "rna_Constraint_owner_space_itemf");
  /* The lists depend on the owner only, not on a context. */
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  prop = rna_def_field_enum(srna, "target_space", "tarspace", rna_constraint_space_items,
                            "Target Space", nullptr);
  RNA_def_property_enum_funcs(prop, nullptr, nullptr, "rna_Constraint_target_space_itemf");
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
}

// Describes one entry of a script constraint's targets collection. The entry holds its fields
// directly, without a settings record, so target and subtarget are mapped to the struct and not to
// rna_Con_ accessors. Changing either alters what the constraint depends on, hence the dependency
// update.
static void rna_def_constraint_target(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ConstraintTarget", nullptr);
  RNA_def_struct_sdna(srna, "bConstraintTarget");
  RNA_def_struct_ui_text_set(srna, "Constraint Target",
                             "Target object for multi-target constraints");
  PropertyRNA *prop = rna_def_field_pointer(srna, "target", "tar", "Object", "Target");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, rna_constraint_note, "rna_Constraint_dependency_update");
  prop = RNA_def_property(srna, "subtarget", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "subtarget");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Sub-Target", "");
  RNA_def_property_update(prop, rna_constraint_note, "rna_Constraint_dependency_update");
}

// The Action constraint: its simple settings come from the table, while the action itself is
// defined by hand after it.
static void rna_def_action_constraint(QuorvixRNA *root)
{
  StructRNA *srna = def_con_subtype(root, "ActionConstraint", "Action Constraint",
                                    "Map an action to the transform axes of a bone");
  // The values are stored in the record's type field. The rotation entries must stay 0 to 2,
  // because rna_Con_Action_minmax_range recognises rotation by exactly that span; the groups 10 to
  // 12 and 20 to 22 leave gaps between them.
  static const EnumPropertyItem channel_items[] = {
      {20, "LOCATION_X", 0, "Location X", ""}, {21, "LOCATION_Y", 0, "Location Y", ""},
      {22, "LOCATION_Z", 0, "Location Z", ""}, {0, "ROTATION_X", 0, "Rotation X", ""},
      {1, "ROTATION_Y", 0, "Rotation Y", ""},  {2, "ROTATION_Z", 0, "Rotation Z", ""},
      {10, "SCALE_X", 0, "Scale X", ""},       {11, "SCALE_Y", 0, "Scale Y", ""},
      {12, "SCALE_Z", 0, "Scale Z", ""},       {0, nullptr, 0, nullptr, nullptr},
  };
  // The bounds of minimum and maximum equal those of their setters, while the named range function
  // narrows what is offered to -90 and 90 on a rotation channel. It is looked up by this text, so
  // it has to be spelled out here.
  const ConRow rows[] = {
      {'o', "target", "Target", PROP_NONE, 0, 0, nullptr, CON_UPD_DEPENDENCY},
      {'s', "subtarget", "Sub-Target", PROP_NONE, 0, 0, nullptr, CON_UPD_DEPENDENCY},
      {'e', "transform_channel", "Transform Channel", PROP_NONE, 0, 0, channel_items},
      {'i', "frame_start", "Start Frame", PROP_TIME, -300000, 300000},
      {'i', "frame_end", "End Frame", PROP_TIME, -300000, 300000},
      {'f', "minimum", "Minimum", PROP_NONE, -1000, 1000, nullptr, CON_UPD_CONSTRAINT, nullptr,
       "rna_Con_Action_minmax_range"},
      {'f', "maximum", "Maximum", PROP_NONE, -1000, 1000, nullptr, CON_UPD_CONSTRAINT, nullptr,
       "rna_Con_Action_minmax_range"},
  };
  def_con_rows(srna, "Action", ROWS(rows));
  // An 'o' row would declare the pointer as "Object", so the action needs its own definition. Its
  // setter is the one that counts users.
  PropertyRNA *prop = RNA_def_property(srna, "action", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Action");
  RNA_def_property_pointer_funcs(prop, "rna_Con_Action_action_get", "rna_Con_Action_action_set",
                                 nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Action", "");
  RNA_def_property_update(prop, rna_constraint_note, "rna_Constraint_update");
}

// The Follow Path constraint, whose target is the path. It takes no subtarget, so only the object
// row uses the dependency update.
static void rna_def_follow_path_constraint(QuorvixRNA *root)
{
  StructRNA *srna = def_con_subtype(root, "FollowPathConstraint", "Follow Path Constraint",
                                    "Locks motion to the target path");
  static const EnumPropertyItem forward_items[] = {
      {0, "FORWARD_X", 0, "X", ""},         {1, "FORWARD_Y", 0, "Y", ""},
      {2, "FORWARD_Z", 0, "Z", ""},         {3, "TRACK_NEGATIVE_X", 0, "-X", ""},
      {4, "TRACK_NEGATIVE_Y", 0, "-Y", ""}, {5, "TRACK_NEGATIVE_Z", 0, "-Z", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // offset is an int row although the record keeps a float: its accessors are written by hand but
  // follow the same naming, so the table needs no special case. offset_factor is a separate value
  // from 0 to 1.
  const ConRow rows[] = {
      {'o', "target", "Target", PROP_NONE, 0, 0, nullptr, CON_UPD_DEPENDENCY},
      {'i', "offset", "Offset", PROP_TIME, -300000, 300000},
      {'f', "offset_factor", "Offset Factor", PROP_FACTOR, 0, 1},
      {'b', "use_curve_follow", "Follow Curve"},
      {'b', "use_fixed_position", "Fixed Position"},
      {'b', "use_curve_radius", "Curve Radius"},
      {'e', "forward", "Forward Axis", PROP_NONE, 0, 0, forward_items},
      {'e', "up", "Up Axis", PROP_NONE, 0, 0, rna_up_axis_items},
  };
  def_con_rows(srna, "FollowPath", ROWS(rows));
}

// The inverse kinematics constraint. Most rows use the dependency update, since targets, pole,
// chain length and the switches bear on what takes part in the solution; pole angle, iterations,
// orientation weight and distance use the ordinary one.
static void rna_def_kinematic_constraint(QuorvixRNA *root)
{
  StructRNA *srna = def_con_subtype(root, "KinematicConstraint", "Kinematic Constraint",
                                    "Inverse Kinematics");
  static const EnumPropertyItem ik_type_items[] = {
      {0, "COPY_POSE", 0, "Copy Pose", ""},
      {1, "DISTANCE", 0, "Distance", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // 16384 is the bit 0x4000 of the record's flag, returned unshifted by
  // rna_Con_Kinematic_axis_reference_get. Renumbering the item to 1 would leave that getter
  // returning a value without an entry.
  static const EnumPropertyItem axis_items[] = {
      {0, "BONE", 0, "Bone", ""},
      {16384, "TARGET", 0, "Target", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  const ConUpdate dep = CON_UPD_DEPENDENCY;
  // use_target is stored inverted, so a flag field of 0 reads it as true and the other switches in
  // this table as false. weight is the one row with no update at all, so setting it does not tag
  // the object.
  const ConRow rows[] = {
      {'o', "target", "Target", PROP_NONE, 0, 0, nullptr, dep},
      {'s', "subtarget", "Sub-Target", PROP_NONE, 0, 0, nullptr, dep},
      {'o', "pole_target", "Pole Target", PROP_NONE, 0, 0, nullptr, dep},
      {'s', "pole_subtarget", "Pole Sub-Target", PROP_NONE, 0, 0, nullptr, dep},
      {'f', "pole_angle", "Pole Angle", PROP_ANGLE, -M_PI, M_PI},
      {'i', "iterations", "Iterations", PROP_NONE, 1, 10000},
      {'i', "chain_length", "Chain Length", PROP_NONE, 0, 255, nullptr, dep},
      {'f', "weight", "Weight", PROP_NONE, 0.01, 1, nullptr, CON_UPD_NONE},
      {'f', "orient_weight", "Orientation Weight", PROP_NONE, 0.01, 1},
      {'f', "distance", "Distance", PROP_NONE, 0, 100},
      {'e', "ik_type", "IK Type", PROP_NONE, 0, 0, ik_type_items, dep},
      {'e', "limit_mode", "Limit Mode", PROP_NONE, 0, 0, rna_distance_limit_items, dep},
      {'e', "axis_reference", "Axis Reference", PROP_NONE, 0, 0, axis_items, dep},
      {'b', "use_tail", "Use Tail", PROP_NONE, 0, 0, nullptr, dep},
      {'b', "use_rotation", "Rotation", PROP_NONE, 0, 0, nullptr, dep},
      {'b', "use_target", "Target", PROP_NONE, 0, 0, nullptr, dep},
      {'b', "use_stretch", "Stretch", PROP_NONE, 0, 0, nullptr, dep},
      {'b', "use_position", "Position", PROP_NONE, 0, 0, nullptr, dep},
  };
  def_con_rows(srna, "Kinematic", ROWS(rows));
  // The six locks are kept out of the table because they send a pose notifier instead of the usual
  // constraint one. They are stored inverted too: a clear bit 0x100 reads as pos_lock_x true, and
  // setting the lock clears the bit.
  const char *locks[] = {"pos_lock_x", "pos_lock_y", "pos_lock_z",
                         "rot_lock_x", "rot_lock_y", "rot_lock_z"};
  for (const char *identifier : locks) {
    // note is the second last member, so the members before it have to be written out to reach it.
    // The row is an array of one because ROWS is applied to arrays.
    const ConRow row[] = {{'b', identifier, "Lock", PROP_NONE, 0, 0, nullptr, dep, nullptr,
                           nullptr, int(NOTIFY_OBJECT | NDATA_POSE)}};
    def_con_rows(srna, "Kinematic", ROWS(row));
  }
}

// The Child Of constraint: nine independent switches choose which channels of the parent are taken
// over. Each is one bit of the record's flag, location in 0x1 to 0x4, rotation in 0x8 to 0x20 and
// scale in 0x40 to 0x100, so 0x7 means the location alone.
static void rna_def_child_of_constraint(QuorvixRNA *root)
{
  StructRNA *srna = def_con_subtype(root, "ChildOfConstraint", "Child Of Constraint",
                                    "Creates constraint-based parent-child relationship");
  const ConRow rows[] = {
      {'o', "target", "Target", PROP_NONE, 0, 0, nullptr, CON_UPD_DEPENDENCY},
      {'s', "subtarget", "Sub-Target", PROP_NONE, 0, 0, nullptr, CON_UPD_DEPENDENCY},
      {'b', "use_location_x", "Location X"}, {'b', "use_location_y", "Location Y"},
      {'b', "use_location_z", "Location Z"}, {'b', "use_rotation_x", "Rotation X"},
      {'b', "use_rotation_y", "Rotation Y"}, {'b', "use_rotation_z", "Rotation Z"},
      {'b', "use_scale_x", "Scale X"},       {'b', "use_scale_y", "Scale Y"},
      {'b', "use_scale_z", "Scale Z"},
  };
  def_con_rows(srna, "ChildOf", ROWS(rows));
}

// Defines three types from two tables. Copy Location and Copy Rotation take both, Copy Scale takes
// only the common one and an offset of its own. All read the shared record, so a row added to
// common appears in the three types at once.
static void rna_def_copy_like_constraints(QuorvixRNA *root)
{
  const ConRow common[] = {
      {'o', "target", "Target", PROP_NONE, 0, 0, nullptr, CON_UPD_DEPENDENCY},
      {'s', "subtarget", "Sub-Target", PROP_NONE, 0, 0, nullptr, CON_UPD_DEPENDENCY},
      {'b', "use_x", "Copy X"},
      {'b', "use_y", "Copy Y"},
      {'b', "use_z", "Copy Z"},
  };
  const ConRow inverts[] = {
      {'b', "invert_x", "Invert X"},
      {'b', "invert_y", "Invert Y"},
      {'b', "invert_z", "Invert Z"},
      {'b', "use_offset", "Offset"},
  };
  StructRNA *srna = def_con_subtype(root, "CopyLocationConstraint", "Copy Location Constraint",
                                    "Copies the location of the target");
  def_con_rows(srna, "CopyLike", ROWS(common));
  // Called between the two tables so that head_tail comes after the axes and before the inversions
  // in the order of properties.
  def_head_tail(srna);
  def_con_rows(srna, "CopyLike", ROWS(inverts));

  srna = def_con_subtype(root, "CopyRotationConstraint", "Copy Rotation Constraint",
                         "Copies the rotation of the target");
  def_con_rows(srna, "CopyLike", ROWS(common));
  def_con_rows(srna, "CopyLike", ROWS(inverts));

  srna = def_con_subtype(root, "CopyScaleConstraint", "Copy Scale Constraint",
                         "Copies the scale of the target");
  def_con_rows(srna, "CopyLike", ROWS(common));
  const ConRow offset[] = {{'b', "use_offset", "Offset"}};
  // The type name "CopyScale" leads to an accessor on bit 0x8, while the offset of the other two
  // is bit 0x80 under "CopyLike". Using the inverts table here would read the wrong bit and add
  // inversions that this type does not have.
  def_con_rows(srna, "CopyScale", ROWS(offset));
}

// Defines the three limit types in one loop. They share the six values and the bits of one record
// and differ in the unit of the values and in how the switches are divided: location and scale
// have one per bound, rotation has one per axis.
static void rna_def_limit_constraints(QuorvixRNA *root)
{
  const struct {
    const char *identifier, *name, *description;
    int unit;
    // True for a switch on each minimum and maximum, false for the three per-axis switches of
    // rotation.
    bool flags;
  } kinds[] = {
      {"LimitLocationConstraint", "Limit Location Constraint",
       "Limits the location of the constrained object", PROP_DISTANCE, true},
      {"LimitRotationConstraint", "Limit Rotation Constraint",
       "Limits the rotation of the constrained object", PROP_ANGLE, false},
      {"LimitScaleConstraint", "Limit Size Constraint",
       "Limits the scaling of the constrained object", PROP_NONE, true},
  };
  for (const auto &k : kinds) {
    StructRNA *srna = def_con_subtype(root, k.identifier, k.name, k.description);
    if (k.flags) {
      const ConRow flags[] = {
          {'b', "use_minimum_x", "Minimum X"}, {'b', "use_maximum_x", "Maximum X"},
          {'b', "use_minimum_y", "Minimum Y"}, {'b', "use_maximum_y", "Maximum Y"},
          {'b', "use_minimum_z", "Minimum Z"}, {'b', "use_maximum_z", "Maximum Z"},
      };
      def_con_rows(srna, "Limit", ROWS(flags));
    }
    else {
      // Here type holds the accessor's whole middle part and not just an owner. The names look
      // crossed but follow the bits: use_limit_y goes to Limit_use_maximum_x because that accessor
      // handles bit 0x2, and use_limit_z to Limit_use_minimum_y for bit 0x4.
      const ConRow flags[] = {
          {'b', "use_limit_x", "Limit X", PROP_NONE, 0, 0, nullptr, CON_UPD_CONSTRAINT,
           "Limit_use_minimum_x"},
          {'b', "use_limit_y", "Limit Y", PROP_NONE, 0, 0, nullptr, CON_UPD_CONSTRAINT,
           "Limit_use_maximum_x"},
          {'b', "use_limit_z", "Limit Z", PROP_NONE, 0, 0, nullptr, CON_UPD_CONSTRAINT,
           "Limit_use_minimum_y"},
      };
      for (const ConRow &r : flags) {
        /* The same bits as the first three of the location flags. */
        PropertyRNA *prop = RNA_def_property(srna, r.identifier, PROP_BOOLEAN, PROP_NONE);
        // Static so that the texts outlive the loop. One pair for each of the three rows is
        // enough, as only the rotation entry of kinds takes this branch; a second entry with flags
        // false would overwrite these names with the same text.
        static char names[3][2][64];
        // The row's position in the table, found by subtracting addresses. This needs the loop to
        // go over references to the array's own elements; with copies the subtraction would be
        // meaningless.
        const int i = int(&r - flags);
        snprintf(names[i][0], 64, "rna_Con_%s_get", r.type);
        snprintf(names[i][1], 64, "rna_Con_%s_set", r.type);
        RNA_def_property_boolean_funcs(prop, names[i][0], names[i][1]);
        RNA_def_property_ui_text_set(prop, r.ui_name, "");
        RNA_def_property_update(prop, rna_constraint_note, "rna_Constraint_update");
      }
    }
    // Built inside the loop because the unit changes with the kind: distance for location, angle
    // for rotation, none for scale. The bounds stay at -1000 to 1000 in each case, as the three
    // types share the same setters.
    const ConRow values[] = {
        {'f', "minimum_x", "Minimum X", k.unit, -1000, 1000},
        {'f', "maximum_x", "Maximum X", k.unit, -1000, 1000},
        {'f', "minimum_y", "Minimum Y", k.unit, -1000, 1000},
        {'f', "maximum_y", "Maximum Y", k.unit, -1000, 1000},
        {'f', "minimum_z", "Minimum Z", k.unit, -1000, 1000},
        {'f', "maximum_z", "Maximum Z", k.unit, -1000, 1000},
        {'b', "limit_transform", "For Transform"},
    };
    def_con_rows(srna, "Limit", ROWS(values));
  }
}

// The Floor constraint, with the target object acting as the limit on one side that floor_location
// selects.
static void rna_def_floor_constraint(QuorvixRNA *root)
{
  StructRNA *srna = def_con_subtype(root, "FloorConstraint", "Floor Constraint",
                                    "Uses the target object for location limitation");
  // The values are 1, 2, 4 for the positive and 16, 32, 64 for the negative sides, with 8 left
  // out. One of them is stored at a time. As 0 is not among them, the row below passes 1, FLOOR_X,
  // as the default.
  static const EnumPropertyItem floor_items[] = {
      {1, "FLOOR_X", 0, "X", ""},           {2, "FLOOR_Y", 0, "Y", ""},
      {4, "FLOOR_Z", 0, "Z", ""},           {16, "FLOOR_NEGATIVE_X", 0, "-X", ""},
      {32, "FLOOR_NEGATIVE_Y", 0, "-Y", ""}, {64, "FLOOR_NEGATIVE_Z", 0, "-Z", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  const ConRow rows[] = {
      {'o', "target", "Target", PROP_NONE, 0, 0, nullptr, CON_UPD_DEPENDENCY},
      {'s', "subtarget", "Sub-Target", PROP_NONE, 0, 0, nullptr, CON_UPD_DEPENDENCY},
      {'e', "floor_location", "Floor Location", PROP_NONE, 0, 0, floor_items,
       CON_UPD_CONSTRAINT, nullptr, nullptr, 0, 1},
      {'f', "offset", "Offset", PROP_DISTANCE, 0, 100},
      {'b', "sticky", "Sticky"},
      {'b', "use_rotation", "Use Rotation"},
  };
  def_con_rows(srna, "Floor", ROWS(rows));
}

// The six track axes used by Damped Track, Locked Track and Track To, where the negative ones
// follow at a distance of 3: Y is 1 and -Y is 4.
static const EnumPropertyItem rna_track_axis_items[] = {
    {0, "TRACK_X", 0, "X", ""},           {1, "TRACK_Y", 0, "Y", ""},
    {2, "TRACK_Z", 0, "Z", ""},           {3, "TRACK_NEGATIVE_X", 0, "-X", ""},
    {4, "TRACK_NEGATIVE_Y", 0, "-Y", ""}, {5, "TRACK_NEGATIVE_Z", 0, "-Z", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Kept as single rows so that def_con_targeted can add them one at a time. They leave type empty,
// so each use binds them to the accessors of the constraint being defined.
static const ConRow rna_con_target_row = {'o', "target", "Target", PROP_NONE, 0, 0, nullptr,
                                          CON_UPD_DEPENDENCY};
static const ConRow rna_con_subtarget_row = {'s', "subtarget", "Sub-Target", PROP_NONE, 0, 0,
                                             nullptr, CON_UPD_DEPENDENCY};

/* target and subtarget lead most settings; head_tail follows them where the type has it. */
static StructRNA *def_con_targeted(QuorvixRNA *root, const char *identifier, const char *name,
                                   const char *description, const char *type, bool subtarget,
                                   bool head_tail)
{
  // The accessor prefix is passed separately from the identifier, because the two differ:
  // "ClampToConstraint" has accessors under "ClampTo". With subtarget true, a CON_STRING accessor
  // for that prefix has to exist as well as the CON_OBJECT one.
  StructRNA *srna = def_con_subtype(root, identifier, name, description);
  def_con_rows(srna, type, &rna_con_target_row, 1);
  if (subtarget) {
    def_con_rows(srna, type, &rna_con_subtarget_row, 1);
  }
  if (head_tail) {
    def_head_tail(srna);
  }
  return srna;
}

// Defines the kinds that aim at, stretch to or follow a target: Clamp To, Damped Track, Locked
// Track, Track To, Stretch To and Spline IK. Each block adds the common target rows first and then
// its own table, and srna is reused from one block to the next, so a block has to be kept
// together.
static void rna_def_tracking_constraints(QuorvixRNA *root)
{
  static const EnumPropertyItem clamp_items[] = {
      {0, "CLAMPTO_AUTO", 0, "Auto", ""}, {1, "CLAMPTO_X", 0, "X", ""},
      {2, "CLAMPTO_Y", 0, "Y", ""},       {3, "CLAMPTO_Z", 0, "Z", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Clamp To follows a path object as a whole, so it is defined without a subtarget; Spline IK
  // below is treated alike.
  StructRNA *srna = def_con_targeted(
      root, "ClampToConstraint", "Clamp To Constraint",
      "Constrains an object's location to the nearest point along the target path", "ClampTo",
      false, false);
  const ConRow clamp[] = {
      {'e', "main_axis", "Main Axis", PROP_NONE, 0, 0, clamp_items},
      {'b', "cyclic", "Cyclic"},
  };
  def_con_rows(srna, "ClampTo", ROWS(clamp));

  srna = def_con_targeted(root, "DampedTrackConstraint", "Damped Track Constraint",
                          "Points toward target by taking the shortest rotation path",
                          "DampedTrack", true, false);
  const ConRow damped[] = {{'e', "track", "Track Axis", PROP_NONE, 0, 0, rna_track_axis_items}};
  def_con_rows(srna, "DampedTrack", ROWS(damped));

  static const EnumPropertyItem lock_items[] = {
      {0, "LOCK_X", 0, "X", ""},
      {1, "LOCK_Y", 0, "Y", ""},
      {2, "LOCK_Z", 0, "Z", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  srna = def_con_targeted(
      root, "LockedTrackConstraint", "Locked Track Constraint",
      "Points toward the target along the track axis, while locking the other axis",
      "LockedTrack", true, false);
  // track has six directions and locked only three axes, and the table lets any pair through:
  // nothing in this definition stops both from naming the same axis.
  const ConRow locked[] = {
      {'e', "track", "Track Axis", PROP_NONE, 0, 0, rna_track_axis_items},
      {'e', "locked", "Locked Axis", PROP_NONE, 0, 0, lock_items},
  };
  def_con_rows(srna, "LockedTrack", ROWS(locked));

  srna = def_con_targeted(root, "TrackToConstraint", "Track To Constraint",
                          "Aims the constrained object toward the target", "TrackTo", true, true);
  // target_z is a bit in the record's flags, while the two axes are whole int fields of their own.
  const ConRow track_to[] = {
      {'e', "track", "Track Axis", PROP_NONE, 0, 0, rna_track_axis_items},
      {'e', "up", "Up Axis", PROP_NONE, 0, 0, rna_up_axis_items},
      {'b', "target_z", "Target Z"},
  };
  def_con_rows(srna, "TrackTo", ROWS(track_to));

  static const EnumPropertyItem volume_items[] = {
      {0, "VOLUME_XZX", 0, "XZ", ""},
      {1, "VOLUME_X", 0, "Y", ""},
      {2, "VOLUME_Z", 0, "Z", ""},
      {3, "NO_VOLUME", 0, "None", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Only 0 and 2 are offered, for X and Z. The numbers follow the axis order used elsewhere, so Z
  // stays 2 although it is the second entry.
  static const EnumPropertyItem plane_items[] = {
      {0, "PLANE_X", 0, "X", "Keep X Axis"},
      {2, "PLANE_Z", 0, "Z", "Keep Z Axis"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  srna = def_con_targeted(root, "StretchToConstraint", "Stretch To Constraint",
                          "Stretches to meet the target object", "StretchTo", true, true);
  const ConRow stretch[] = {
      {'e', "volume", "Maintain Volume", PROP_NONE, 0, 0, volume_items},
      {'e', "keep_axis", "Keep Axis", PROP_NONE, 0, 0, plane_items},
      {'f', "original_length", "Original Length", PROP_DISTANCE, 0, 100},
      {'f', "bulge", "Volume Variation", PROP_NONE, 0, 100},
  };
  def_con_rows(srna, "StretchTo", ROWS(stretch));

  static const EnumPropertyItem xz_items[] = {
      {0, "NONE", 0, "None", "Don't scale the X and Z axes (Default)"},
      {1, "BONE_ORIGINAL", 0, "Bone Original", "Use the original scaling of the bones"},
      {2, "VOLUME_PRESERVE", 0, "Volume Preservation",
       "Scale of the X and Z axes is the inverse of the Y-Scale"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  srna = def_con_targeted(root, "SplineIKConstraint", "Spline IK Constraint",
                          "Align 'n' bones along a curve", "SplineIK", false, false);
  // y_stretch and use_curve_radius are stored inverted: a flag field of 0 reads both as on, and
  // chain_offset and even_divisions as off. chain_length starts at 1 here, where the inverse
  // kinematics chain also allows 0, and it uses the dependency update because it changes which
  // bones are involved.
  const ConRow spline[] = {
      {'i', "chain_length", "Chain Length", PROP_NONE, 1, 255, nullptr, CON_UPD_DEPENDENCY},
      {'b', "chain_offset", "Chain Offset"},
      {'b', "even_divisions", "Even Divisions"},
      {'b', "y_stretch", "Y Stretch"},
      {'b', "use_curve_radius", "Use Curve Radius"},
      {'e', "xz_scaling_mode", "XZ Scale Mode", PROP_NONE, 0, 0, xz_items},
  };
  def_con_rows(srna, "SplineIK", ROWS(spline));
  // Defined by hand because the rows describe single values only. The number of values can differ
  // from one constraint to another, so the length function is asked for the current count, and get
  // and set then move that many floats at once.
  PropertyRNA *prop = RNA_def_property(srna, "joint_bindings", PROP_FLOAT, PROP_FACTOR);
  RNA_def_property_array(prop, 32);
  RNA_def_property_add_flag(prop, PF_DYNAMIC_LENGTH);
  RNA_def_property_dynamic_array_funcs(prop, "rna_Con_SplineIK_joint_bindings_length");
  RNA_def_property_float_funcs(prop, "rna_Con_SplineIK_joint_bindings_get",
                               "rna_Con_SplineIK_joint_bindings_set", nullptr);
  RNA_def_property_range(prop, 0, 1);
  RNA_def_property_ui_text_set(prop, "Joint Bindings", "");
  RNA_def_property_update(prop, rna_constraint_note, "rna_Constraint_update");
}

// Defines the remaining kinds with a fixed set of settings: Copy Transforms, Limit Distance,
// Maintain Volume, Rigid Body Joint, Shrinkwrap and Transformation. Copy Transforms has nothing
// beyond target, subtarget and head_tail, which is why no table follows it.
static void rna_def_relationship_constraints(QuorvixRNA *root)
{
  StructRNA *srna = def_con_targeted(root, "CopyTransformsConstraint",
                                     "Copy Transforms Constraint",
                                     "Copies all the transforms of the target", "CopyTransforms",
                                     true, true);

  srna = def_con_targeted(root, "LimitDistanceConstraint", "Limit Distance Constraint",
                          "Limits the distance from target object", "LimitDistance", true, false);
  const ConRow distance[] = {
      {'f', "distance", "Distance", PROP_DISTANCE, 0, 100},
      {'e', "limit_mode", "Limit Mode", PROP_NONE, 0, 0, rna_distance_limit_items},
  };
  def_con_rows(srna, "LimitDistance", ROWS(distance));

  static const EnumPropertyItem axis_items[] = {
      {0, "SAMEVOL_X", 0, "X", ""},
      {1, "SAMEVOL_Y", 0, "Y", ""},
      {2, "SAMEVOL_Z", 0, "Z", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Built with def_con_subtype and not def_con_targeted: this constraint works on its owner alone
  // and its record has no target accessor to bind to.
  srna = def_con_subtype(root, "MaintainVolumeConstraint", "Maintain Volume Constraint",
                         "Maintains a constant volume along a single scaling axis");
  const ConRow volume[] = {
      {'e', "axis", "Free Axis", PROP_NONE, 0, 0, axis_items},
      {'f', "volume", "Volume", PROP_DISTANCE, 0.001, 100},
  };
  def_con_rows(srna, "MaintainVolume", ROWS(volume));

  // The values are stored as they stand and are not consecutive: 1, 2, 4 and 12. With no entry for
  // 0, the pivot_type row names 1, BALL, as the default.
  static const EnumPropertyItem pivot_items[] = {
      {1, "BALL", 0, "Ball", ""},
      {2, "HINGE", 0, "Hinge", ""},
      {4, "CONE_TWIST", 0, "Cone Twist", ""},
      {12, "GENERIC_6_DOF", 0, "Generic 6 DoF", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  srna = def_con_targeted(root, "RigidBodyJointConstraint", "Rigid Body Joint Constraint",
                          "For use with the Game Engine", "RigidBodyJoint", false, false);
  // child is a second object beside the target and therefore uses the dependency update too. The
  // axis values are angles limited to one full turn either way, and the pivot is a distance of up
  // to 1000 on each axis.
  const ConRow joint[] = {
      {'o', "child", "Child Object", PROP_NONE, 0, 0, nullptr, CON_UPD_DEPENDENCY},
      {'e', "pivot_type", "Pivot Type", PROP_NONE, 0, 0, pivot_items, CON_UPD_CONSTRAINT, nullptr,
       nullptr, 0, 1},
      {'f', "pivot_x", "Pivot X", PROP_DISTANCE, -1000, 1000},
      {'f', "pivot_y", "Pivot Y", PROP_DISTANCE, -1000, 1000},
      {'f', "pivot_z", "Pivot Z", PROP_DISTANCE, -1000, 1000},
      {'f', "axis_x", "Axis X", PROP_ANGLE, -2 * M_PI, 2 * M_PI},
      {'f', "axis_y", "Axis Y", PROP_ANGLE, -2 * M_PI, 2 * M_PI},
      {'f', "axis_z", "Axis Z", PROP_ANGLE, -2 * M_PI, 2 * M_PI},
      {'b', "draw_pivot", "Draw Pivot"},
      {'b', "disable_linked_collision", "Disable Linked Collision"},
  };
  def_con_rows(srna, "RigidBodyJoint", ROWS(joint));

  static const EnumPropertyItem shrink_items[] = {
      {0, "NEAREST_SURFACE", 0, "Nearest Surface Point", ""},
      {1, "PROJECT", 0, "Project", ""},
      {2, "NEAREST_VERTEX", 0, "Nearest Vertex", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  srna = def_con_targeted(root, "ShrinkwrapConstraint", "Shrinkwrap Constraint",
                          "Creates constraint-based shrinkwrap relationship", "Shrinkwrap", false,
                          false);
  // The three axis switches are bits of one field, projAxis, so several can be on together: 0x5
  // reads as X and Z. shrinkwrap_type is a single choice held in a field of its own.
  const ConRow shrink[] = {
      {'e', "shrinkwrap_type", "Shrinkwrap Type", PROP_NONE, 0, 0, shrink_items},
      {'f', "distance", "Distance", PROP_DISTANCE, 0, 100},
      {'b', "use_x", "Axis X"},
      {'b', "use_y", "Axis Y"},
      {'b', "use_z", "Axis Z"},
  };
  def_con_rows(srna, "Shrinkwrap", ROWS(shrink));

  static const EnumPropertyItem channel_items[] = {
      {0, "LOCATION", 0, "Loc", ""},
      {1, "ROTATION", 0, "Rot", ""},
      {2, "SCALE", 0, "Scale", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Each of the three map_to rows stores one of these source axes, so the map need not be a
  // permutation: X may feed all three destination axes.
  static const EnumPropertyItem axis_map_items[] = {
      {0, "X", 0, "X", ""},
      {1, "Y", 0, "Y", ""},
      {2, "Z", 0, "Z", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  srna = def_con_targeted(root, "TransformConstraint", "Transformation Constraint",
                          "Maps transformations of the target to the object", "Transform", true,
                          false);
  // The twelve range rows give no bounds and are therefore unlimited, like their setters. They are
  // declared as distances whichever channel map_from or map_to selects, and a minimum is not
  // checked against its maximum, so a range may run backwards.
  const ConRow transform[] = {
      {'e', "map_from", "Map From", PROP_NONE, 0, 0, channel_items},
      {'e', "map_to", "Map To", PROP_NONE, 0, 0, channel_items},
      {'e', "map_to_x_from", "Map To X From", PROP_NONE, 0, 0, axis_map_items},
      {'e', "map_to_y_from", "Map To Y From", PROP_NONE, 0, 0, axis_map_items},
      {'e', "map_to_z_from", "Map To Z From", PROP_NONE, 0, 0, axis_map_items},
      {'b', "extrapolate_motion", "Extrapolate Motion"},
      {'f', "from_min_x", "From Minimum X", PROP_DISTANCE},
      {'f', "from_min_y", "From Minimum Y", PROP_DISTANCE},
      {'f', "from_min_z", "From Minimum Z", PROP_DISTANCE},
      {'f', "from_max_x", "From Maximum X", PROP_DISTANCE},
      {'f', "from_max_y", "From Maximum Y", PROP_DISTANCE},
      {'f', "from_max_z", "From Maximum Z", PROP_DISTANCE},
      {'f', "to_min_x", "To Minimum X", PROP_DISTANCE},
      {'f', "to_min_y", "To Minimum Y", PROP_DISTANCE},
      {'f', "to_min_z", "To Minimum Z", PROP_DISTANCE},
      {'f', "to_max_x", "To Maximum X", PROP_DISTANCE},
      {'f', "to_max_y", "To Maximum Y", PROP_DISTANCE},
      {'f', "to_max_z", "To Maximum Z", PROP_DISTANCE},
  };
  def_con_rows(srna, "Transform", ROWS(transform));
}

// The script constraint. Text and targets need definitions of their own, since the rows cover
// neither a "Text" pointer nor a collection; the plain fields follow as a table.
static void rna_def_python_constraint(QuorvixRNA *root)
{
  StructRNA *srna = def_con_subtype(root, "PythonConstraint", "Python Constraint",
                                    "Uses Python script for constraint evaluation");
  PropertyRNA *prop = RNA_def_property(srna, "text", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Text");
  RNA_def_property_pointer_funcs(prop, "rna_Con_Python_text_get", "rna_Con_Python_text_set",
                                 nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Script", "The text object that contains the Python script");
  RNA_def_property_update(prop, rna_constraint_note, "rna_Constraint_update");

  prop = RNA_def_property(srna, "targets", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "ConstraintTarget");
  // The begin, next and get functions belong to this constraint, because they have to wrap each
  // link as a ConstraintTarget; ending the walk needs nothing special, so the general list
  // function is named for it.
  RNA_def_property_collection_funcs(prop, "rna_Con_Python_targets_begin",
                                    "rna_Con_Python_targets_next", "rna_iterator_listbase_end",
                                    "rna_Con_Python_targets_get", nullptr, nullptr, nullptr);
  // Closes the collection property itself to editing; target and subtarget of the single entries
  // keep their own flags.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Targets", "Target Objects");

  const ConRow rows[] = {
      {'i', "number_of_targets", "Number of Targets", PROP_NONE, INT_MIN, INT_MAX, nullptr,
       CON_UPD_DEPENDENCY},
      {'b', "use_targets", "Use Targets", PROP_NONE, 0, 0, nullptr, CON_UPD_DEPENDENCY},
      {'b', "script_error", "Script Error", PROP_NONE, 0, 0, nullptr, CON_UPD_NONE},
  };
  // def_con_rows returns the property it defined last, so the flag comes off script_error only
  // because that row ends the table. A row added after it would become the read-only one and leave
  // script_error open to changes.
  RNA_def_property_remove_flag(def_con_rows(srna, "Python", ROWS(rows)), PF_EDITABLE);
}

// Adds the methods new and remove to the struct of a constraint collection. prefix names the
// functions behind them: a prefix "rna_X" leads to rna_X_new and rna_X_remove, which have to exist
// under exactly those names. The caller supplies the list of types, so different owners can offer
// different ones.
void rna_def_constraint_list_methods(StructRNA *srna, const char *prefix,
                                     const char *new_description, const EnumPropertyItem *items)
{
  // Static because the names are still referred to after this function returns. There is room for
  // four pairs, and a fifth call would reuse the first pair and change its text, so the array has
  // to grow if more collections call this. Each name is limited to 63 characters.
  static char calls[4][2][64];
  static int used = 0;
  char(*call)[64] = calls[used++ & 3];
  snprintf(call[0], 64, "%s_new", prefix);
  snprintf(call[1], 64, "%s_remove", prefix);
  MethodRNA *func = RNA_def_function(srna, "new", call[0], 0);
  func->description = new_description;
  // The default is 1, so items has to contain an entry with that value; in
  // rna_constraint_type_items it is CHILD_OF.
  PropertyRNA *parm = RNA_def_enum(func, "type", items, 1, "", "Constraint type to add.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  rna_def_method_result(func, "constraint", "Constraint", "New constraint.");

  func = RNA_def_function(srna, "remove", call[1], 0);
  func->description = "Remove a constraint from this object.";
  // The lower bound of 0 rules out negative positions, but nothing here knows the length of the
  // list. The function behind remove has to deal with an index past the end, and the success
  // result gives it a way to say so.
  parm = RNA_def_int_prop(func, "index", 0, 0, INT_MAX, "Index",
                          "The index of the constraint to remove.", 0, INT_MAX);
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  parm = RNA_def_boolean_prop(func, "success", 0, "Success",
                              "Removed the constraint successfully.");
  RNA_def_function_return(func, parm);
}

// Defines all the constraint types. The base goes first because the other kinds name "Constraint"
// as their parent by its text, so it has to be known by the time they are defined. A new kind of
// constraint needs a call here, or its struct would be missing although rna_Constraint_refine
// refers to it.
void RNA_def_constraint(QuorvixRNA *root)
{
  rna_def_constraint_base(root);
  rna_def_constraint_target(root);
  rna_def_action_constraint(root);
  rna_def_follow_path_constraint(root);
  rna_def_kinematic_constraint(root);
  rna_def_child_of_constraint(root);
  rna_def_copy_like_constraints(root);
  rna_def_limit_constraints(root);
  rna_def_floor_constraint(root);
  rna_def_tracking_constraints(root);
  rna_def_relationship_constraints(root);
  rna_def_python_constraint(root);
}

#endif
