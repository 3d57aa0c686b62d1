/* Poses of armature objects ("Pose"), their channels ("PoseBone" with "PoseBoneConstraints"),
 * bone groups ("BoneGroup") and the IK solver parameters ("IKParam", "Taskspace"). */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>

#ifdef RNA_RUNTIME

#include "ED_armature.h"
#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_ik.h"
#include "ED_object_data.h"

#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "armature_types.h"
#include "bone_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "constraint_settings_types.h"
#include "pose_types.h"
#include "theme_types.h"
#include "userdef_types.h"

#include <cstring>

// Exposes the pose of an armature object to the property system in two halves chosen by
// RNA_RUNTIME: callbacks that read and change pose data, and definitions that name those callbacks
// by string. Callbacks work on ptr->data and go through ptr->owner_id when they need the object,
// its pose or its armature; that step gives null when the owner is not an object. Setters change
// the data, and update callbacks tag the owner for recalculation. IK edits also clear or refresh
// what the solver keeps with the pose. Bone groups are stored as one-based numbers with 0 for
// none, while the index properties count from 0.
static Object *rna_pose_owner(PointerRNA *ptr)
{
  return ptr->owner_id && QKE_id_code(ptr->owner_id) == ID_OB
             ? reinterpret_cast<Object *>(ptr->owner_id)
             : nullptr;
}

static void rna_Pose_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  // Tagging needs only an ID, so the owner's type is not checked here, unlike in the callbacks
  // that go on to use the object.
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, 2);
  }
}

static char *rna_PoseBone_path(PointerRNA *ptr)
{
  // A bone called Arm gives pose.bones["Arm"]. snprintf cuts a longer path at 79 characters, and
  // the result is duplicated because buf ends with this call.
  char buf[80];
  snprintf(buf, sizeof(buf), "pose.bones[\"%s\"]", static_cast<bPoseChannel *>(ptr->data)->name);
  return QVI_str_dup(buf);
}

/* A proxy's bones on the layers it takes from its source stay as the source has them. */
static int rna_PoseBone_editable(PointerRNA *ptr)
{
  const bPoseChannel *pchan = static_cast<bPoseChannel *>(ptr->data);
  const Object *ob = rna_pose_owner(ptr);
  const bArmature *arm = ob && ob->type == OB_ARMATURE ? static_cast<bArmature *>(ob->data)
                                                        : nullptr;
  // The bone is locked only when all the conditions hold. On a proxy, a bone with layers 0x5 is
  // locked if the protected layers are 0x4, and stays editable if they are 0x2, since the masks
  // then share no bit.
  if (ob && ob->proxy && pchan->bone && arm && (pchan->bone->layer & arm->layer_protected)) {
    return 0;
  }
  return 1;
}

// Null stands both for an owner that is not an object and for an object without a pose, so callers
// need one test for the two cases.
static bPose *rna_pose_of_owner(PointerRNA *ptr)
{
  Object *ob = rna_pose_owner(ptr);
  return ob ? ob->pose : nullptr;
}

// Object data is a bArmature only for the type OB_ARMATURE, so the type is checked before the
// cast.
static bArmature *rna_pose_armature(PointerRNA *ptr)
{
  Object *ob = rna_pose_owner(ptr);
  return ob && ob->type == OB_ARMATURE ? static_cast<bArmature *>(ob->data) : nullptr;
}

/* The armature rename also renames this channel, in every object using the armature. */
static void rna_PoseBone_name_set(PointerRNA *ptr, const char *value)
{
  bPoseChannel *pchan = static_cast<bPoseChannel *>(ptr->data);
  // Both names are copied first. The rename reaches pchan->name itself, so handing that buffer
  // over as the old name would let it change while the rename is still using it. Copying also cuts
  // the new name to the size a channel can hold.
  char old_name[sizeof(pchan->name)], new_name[sizeof(pchan->name)];
  QVI_str_copy_bounded(old_name, pchan->name, sizeof(old_name));
  QVI_str_copy_bounded(new_name, value, sizeof(new_name));
  bArmature *arm = rna_pose_armature(ptr);
  if (arm) {
    ED_armature_bone_rename(arm, old_name, new_name);
  }
  else {
    // With no armature there is no bone to keep in step, so the name is written straight to this
    // channel.
    QVI_str_copy_bounded(pchan->name, new_name, sizeof(pchan->name));
  }
}

// The group for custom properties is made on the first call with create set. A plain read of a
// channel without one returns null and leaves the channel unchanged.
static IDProperty *rna_PoseBone_idproperties(PointerRNA *ptr, int create)
{
  bPoseChannel *pchan = static_cast<bPoseChannel *>(ptr->data);
  if (create && !pchan->prop) {
    IDPropertyTemplate value = {};
    pchan->prop = IDP_create(IDP_GROUP, value, "RNA_PoseBone group");
  }
  return pchan->prop;
}

// Used by the IK limits, degrees of freedom, stiffness and stretch. Besides the usual tag it
// clears the IK cache of the pose, so that the next solve does not build on state from the old
// settings.
static void rna_PoseBone_ik_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  rna_Pose_update(main, scene, ptr);
  Object *ob = rna_pose_owner(ptr);
  if (ob && ob->pose) {
    QKE_ik_clear_cache(ob->pose);
  }
}

static void rna_PoseBone_matrix_local_get(PointerRNA *ptr, float *values)
{
  // The matrix starts as the identity, so it has defined contents before the helper is given it.
  float mat[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  QKE_pose_channel_local_matrix(static_cast<bPoseChannel *>(ptr->data), mat);
  // Copies 16 floats row by row, which fits the array length of 16 declared for matrix_local.
  memcpy(values, mat, sizeof(mat));
}

static void rna_PoseBone_matrix_local_set(PointerRNA *ptr, const float *values)
{
  float mat[4][4];
  // The property hands over 16 floats in a row, while the helper takes a 4 by 4 array, so the
  // values are copied rather than cast. The channel itself is changed only through
  // QKE_pose_channel_apply_matrix.
  memcpy(mat, values, sizeof(mat));
  QKE_pose_channel_apply_matrix(static_cast<bPoseChannel *>(ptr->data), mat);
}

// Finds the channel that belongs to a bone, as the two are matched by name. The comparison is
// exact, the first match wins and null means no such channel. The pose must not be null.
static bPoseChannel *rna_pose_channel_named(bPose *pose, const char *name)
{
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (strcmp(pchan->name, name) == 0) {
      return pchan;
    }
  }
  return nullptr;
}

/* An IK constraint other than an automatic one on the channel or below it. */
static bool rna_pose_channel_in_ik_chain(bPose *pose, const bPoseChannel *pchan, int depth)
{
  for (const bConstraint *con = static_cast<bConstraint *>(pchan->constraints.first); con;
       con = con->next) {
    // The cast comes before the constraint type is known. The order of the tests below matters,
    // because flag may be read only once the type is kinematic and data is present.
    const auto *data = static_cast<const bKinematicConstraint *>(con->data);
    if (con->type == CONSTRAINT_TYPE_KINEMATIC && data && !(data->flag & 0x4)) {
      return true;
    }
  }
  // Without a bone there are no children to follow. The depth limit bounds the recursion: a
  // channel at depth 1001 still has its own constraints checked, but nothing below it is visited.
  if (!pchan->bone || depth > 1000) {
    return false;
  }
  // Children come from the armature's bone tree, and each is matched to its channel by name; a
  // child without a channel is skipped with everything below it. With bones Shoulder, Elbow and
  // Hand in a row and an IK constraint on Hand, a search from Shoulder reaches Hand at depth 2 and
  // returns true.
  for (const Bone *child = static_cast<Bone *>(pchan->bone->childbase.first); child;
       child = child->next) {
    const bPoseChannel *sub = rna_pose_channel_named(pose, child->name);
    if (sub && rna_pose_channel_in_ik_chain(pose, sub, depth + 1)) {
      return true;
    }
  }
  return false;
}

static int rna_PoseBone_has_ik_get(PointerRNA *ptr)
{
  bPose *pose = rna_pose_of_owner(ptr);
  // The search goes down from the channel because the constraint sits further along the chain than
  // the bones it moves. The chain length set in the constraint is not looked at, so an ancestor at
  // any distance within the depth limit counts.
  return pose && rna_pose_channel_in_ik_chain(pose, static_cast<bPoseChannel *>(ptr->data), 0);
}

/* Between Euler orders the values stay; any other change converts the stored rotation. */
static void rna_PoseBone_rotation_mode_set(PointerRNA *ptr, int value)
{
  bPoseChannel *pchan = static_cast<bPoseChannel *>(ptr->data);
  // The conversion needs both the old and the new mode, so rotmode may be overwritten only after
  // it. The other order would pass the same mode twice.
  QKE_rotation_mode_convert(pchan->quat, pchan->eul, pchan->rotAxis, &pchan->rotAngle,
                            pchan->rotmode, short(value));
  pchan->rotmode = short(value);
}

// Packs the separately stored angle and axis into four values, angle first. A quarter turn about Y
// reads as roughly 1.5708, 0, 1, 0.
static void rna_PoseBone_rotation_axis_angle_get(PointerRNA *ptr, float *values)
{
  const bPoseChannel *pchan = static_cast<bPoseChannel *>(ptr->data);
  values[0] = pchan->rotAngle;
  values[1] = pchan->rotAxis[0];
  values[2] = pchan->rotAxis[1];
  values[3] = pchan->rotAxis[2];
}

// The reverse of the getter, with the angle in slot 0. The axis is stored as given, without being
// normalized.
static void rna_PoseBone_rotation_axis_angle_set(PointerRNA *ptr, const float *values)
{
  bPoseChannel *pchan = static_cast<bPoseChannel *>(ptr->data);
  pchan->rotAngle = values[0];
  pchan->rotAxis[0] = values[1];
  pchan->rotAxis[1] = values[2];
  pchan->rotAxis[2] = values[3];
}

// Generates the getter and setter for three axis locks kept as neighbouring bits of protectflag.
// The argument first is the X bit and is shifted for Y and Z, so 0x8 gives 0x8, 0x10 and 0x20. The
// setter touches just its own three bits, which keeps the other locks in the same word intact.
#define RNA_POSE_LOCK_ARRAY(name, first)                                                        \
  static void rna_PoseBone_##name##_get(PointerRNA *ptr, int *values)                          \
  {                                                                                            \
    const bPoseChannel *pchan = static_cast<bPoseChannel *>(ptr->data);                        \
    for (int i = 0; i < 3; i++) {                                                              \
      values[i] = (pchan->protectflag & ((first) << i)) ? 1 : 0;                               \
    }                                                                                          \
  }                                                                                            \
  static void rna_PoseBone_##name##_set(PointerRNA *ptr, const int *values)                    \
  {                                                                                            \
    bPoseChannel *pchan = static_cast<bPoseChannel *>(ptr->data);                              \
    for (int i = 0; i < 3; i++) {                                                              \
      const short bit = short((first) << i);                                                   \
      pchan->protectflag = short(values[i] ? (pchan->protectflag | bit)                        \
                                           : (pchan->protectflag & ~bit));                     \
    }                                                                                          \
  }

// The starting bits are three places apart so the groups do not overlap: location has 0x1 to 0x4,
// rotation 0x8 to 0x20 and scale 0x40 to 0x100. The names generated here must match the strings in
// rna_def_pose_bone.
RNA_POSE_LOCK_ARRAY(lock_location, 0x1)
RNA_POSE_LOCK_ARRAY(lock_rotation, 0x8)
RNA_POSE_LOCK_ARRAY(lock_scale, 0x40)

static int rna_group_count(const bPose *pose)
{
  return pose ? QVI_list_count(&pose->agroups) : 0;
}

static PointerRNA rna_PoseBone_bone_group_get(PointerRNA *ptr)
{
  const bPoseChannel *pchan = static_cast<bPoseChannel *>(ptr->data);
  bPose *pose = rna_pose_of_owner(ptr);
  // agrp_index counts from one, so a stored 3 means the link at position 2. The value 0 is kept
  // for a channel without a group.
  void *group = pose ? QVI_list_link_at(&pose->agroups, pchan->agrp_index - 1) : nullptr;
  return rna_pointer_derive_child(ptr, &RNA_BoneGroup, group);
}

static void rna_PoseBone_bone_group_set(PointerRNA *ptr, PointerRNA value)
{
  bPoseChannel *pchan = static_cast<bPoseChannel *>(ptr->data);
  bPose *pose = rna_pose_of_owner(ptr);
  // The list position is stored plus one, so the first group becomes 1. An empty value or a
  // missing pose writes 0, which takes the channel out of its group.
  pchan->agrp_index = short(pose && value.data ? QVI_list_index_of(&pose->agroups, value.data) + 1
                                               : 0);
}

static int rna_PoseBone_bone_group_index_get(PointerRNA *ptr)
{
  // A stored 0 (no group) and a stored 1 (first group) both come out as 0, so the index alone
  // cannot tell the two apart.
  const int index = static_cast<bPoseChannel *>(ptr->data)->agrp_index - 1;
  return index < 0 ? 0 : index;
}

static void rna_PoseBone_bone_group_index_set(PointerRNA *ptr, int value)
{
  // An index of 2 is stored as 3. Setting 0 therefore assigns the first group and does not clear
  // the assignment.
  static_cast<bPoseChannel *>(ptr->data)->agrp_index = short(value + 1);
}

static void rna_PoseBone_bone_group_index_range(PointerRNA *ptr, int *min, int *max)
{
  // Four groups give the range 0 to 3; one group, none or a missing pose gives 0 to 0.
  const int count = rna_group_count(rna_pose_of_owner(ptr));
  *min = 0;
  *max = count > 1 ? count - 1 : 0;
}

// The constraint collection is defined on bPoseChannel, so ptr->data is the channel and not a list
// or a constraint.
static PointerRNA rna_PoseBoneConstraints_active_get(PointerRNA *ptr)
{
  bPoseChannel *pchan = static_cast<bPoseChannel *>(ptr->data);
  bConstraint *con = QKE_constraint_active_get(&pchan->constraints);
  return rna_pointer_derive_child(ptr, &RNA_Constraint, con);
}

static void rna_PoseBoneConstraints_active_set(PointerRNA *ptr, PointerRNA value)
{
  bPoseChannel *pchan = static_cast<bPoseChannel *>(ptr->data);
  QKE_constraint_make_active(&pchan->constraints, static_cast<bConstraint *>(value.data));
}

// The added constraint also becomes the active one. If adding fails, null is returned and the
// active constraint stays as it was.
static bConstraint *rna_PoseBoneConstraints_new(bPoseChannel *pchan, int type)
{
  bConstraint *con = QKE_constraint_add_to_list(&pchan->constraints, nullptr,
                                                static_cast<short>(type));
  if (con) {
    QKE_constraint_make_active(&pchan->constraints, con);
  }
  return con;
}

// The constraint is chosen by its position in the list. The result is 1 when one was removed and 0
// otherwise.
static int rna_PoseBoneConstraints_remove(bPoseChannel *pchan, int index)
{
  return QKE_constraint_remove_at(&pchan->constraints, index)
             ? 1
             : 0;
}

// active_group follows the same one-based rule as the channels' agrp_index: a stored 0 or 1 reads
// as 0, a stored 4 as 3.
static int rna_Pose_active_bone_group_index_get(PointerRNA *ptr)
{
  const int index = static_cast<bPose *>(ptr->data)->active_group - 1;
  return index < 0 ? 0 : index;
}

static void rna_Pose_active_bone_group_index_set(PointerRNA *ptr, int value)
{
  // Adds back the one that the getter takes off, so index 0 makes the first group active.
  static_cast<bPose *>(ptr->data)->active_group = value + 1;
}

static void rna_Pose_active_bone_group_index_range(PointerRNA *ptr, int *min, int *max)
{
  const int count = rna_group_count(static_cast<bPose *>(ptr->data));
  *min = 0;
  *max = count > 1 ? count - 1 : 0;
}

static PointerRNA rna_Pose_active_bone_group_get(PointerRNA *ptr)
{
  bPose *pose = static_cast<bPose *>(ptr->data);
  // Takes one off the stored number to get a list position, as the index getter does, but without
  // raising a result below 0.
  return rna_pointer_derive_child(ptr, &RNA_BoneGroup,
                                  QVI_list_link_at(&pose->agroups, pose->active_group - 1));
}

static void rna_Pose_active_bone_group_set(PointerRNA *ptr, PointerRNA value)
{
  bPose *pose = static_cast<bPose *>(ptr->data);
  // An empty value stores 0, the mark for no active group; a group stores its position plus one.
  pose->active_group = value.data ? QVI_list_index_of(&pose->agroups, value.data) + 1 : 0;
}

static PointerRNA rna_Pose_ik_param_get(PointerRNA *ptr)
{
  bPose *pose = static_cast<bPose *>(ptr->data);
  // The parameter block has a different layout for each solver, so the type given out has to
  // follow iksolver. Reading the block under the wrong type would take its fields from the wrong
  // places.
  return rna_pointer_derive_child(ptr, pose->iksolver == 1 ? &RNA_Taskspace : &RNA_IKParam,
                                  pose->ikparam);
}

static StructRNA *rna_IKParam_refine(PointerRNA *ptr)
{
  // Only the block is at hand here, so the choice rests on its own iksolver and not on the one in
  // the pose. The block is read as a bIKParam even when it is a bTaskspace, so both must keep
  // iksolver in the same place.
  return static_cast<bIKParam *>(ptr->data)->iksolver == 1 ? &RNA_Taskspace : &RNA_IKParam;
}

/* A theme set copies the colours of the first theme's set; custom colours start from a fixed
 * trio while still blank. */
static void rna_BoneGroup_color_set_set(PointerRNA *ptr, int value)
{
  bActionGroup *grp = static_cast<bActionGroup *>(ptr->data);
  // Valid values are -1 for custom, 0 for the default and 1 to 20 for theme sets. Others are
  // dropped before anything is stored, which also keeps the tarm index below between 0 and 19.
  if (value < -1 || value > 20) {
    return;
  }
  grp->customCol = value;
  const bTheme *theme = static_cast<bTheme *>(QKE_userdef.themes.first);
  // Set 1 is copied from tarm[0] and set 20 from tarm[19]. Since it is a copy, a later change to
  // the theme does not reach the group. With no theme loaded the number is stored and the colours
  // stay as they are.
  if (value >= 1 && theme) {
    grp->cs = theme->tarm[value - 1];
  }
  else if (value == -1 && grp->cs.solid[0] == 0) {
    // Going from a theme set to custom keeps the copied colours as a starting point when solid[0]
    // is not zero; these values fill in otherwise.
    const unsigned char solid[4] = {255, 0, 0, 255}, select[4] = {129, 230, 20, 255},
                        active[4] = {24, 182, 224, 255};
    memcpy(grp->cs.solid, solid, 4);
    memcpy(grp->cs.select, select, 4);
    memcpy(grp->cs.active, active, 4);
  }
}

static PointerRNA rna_BoneGroup_colors_get(PointerRNA *ptr)
{
  // The pointer leads to the group's own copy of the colours, so edits made through it change this
  // group and not the theme.
  return rna_pointer_derive_child(ptr, &RNA_ThemeBoneColorSet,
                                  &static_cast<bActionGroup *>(ptr->data)->cs);
}


/* The old solver's data and parameters go; the new one starts from its defaults. */
static void rna_Pose_ik_solver_set(PointerRNA *ptr, int value)
{
  bPose *pose = static_cast<bPose *>(ptr->data);
  // Choosing the current solver again changes nothing. Without this return its parameters would be
  // thrown away and set back to defaults.
  if (pose->iksolver == value) {
    return;
  }
  // Both helpers get only the pose, so the order carries the meaning: removal runs while iksolver
  // still names the solver that owns the data, and the setup runs once it names the new one.
  QKE_ik_remove_pose_data(pose);
  pose->iksolver = value;
  QKE_pose_ik_parameters_init(pose);
}

static void rna_Pose_ik_solver_update(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  bPose *pose = static_cast<bPose *>(ptr->data);
  // The same bit is raised by rna_Taskspace_mode_update. It is set ahead of the refresh and the
  // tag, so both find it in place.
  pose->flag |= 0x1;
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
  QKE_pose_constraint_flags_refresh(pose);
  // Validation works on a whole object, so it needs the ID code check before the cast. The tag
  // below takes any ID and asks only for an owner.
  if (ptr->owner_id && QKE_id_code(ptr->owner_id) == ID_OB) {
    ED_object_constraints_validate(reinterpret_cast<Object *>(ptr->owner_id));
  }
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, 3);
  }
}

// Brings the entered values into their working range, hands them to the solver and tags the owner.
// The property ranges start at 0 for these five fields, so the lower limits are enforced here.
static void rna_Taskspace_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  bTaskspace *ts = static_cast<bTaskspace *>(ptr->data);
  ts->precision = ts->precision < 0.0001f ? 0.0001f : ts->precision;
  ts->minstep = ts->minstep < 0.001f ? 0.001f : ts->minstep;
  // Compared after minstep has been raised, so the step range cannot be left upside down. With
  // both entered as 0, minstep becomes 0.001 and maxstep then follows to 0.001.
  ts->maxstep = ts->maxstep < ts->minstep ? ts->minstep : ts->maxstep;
  // Feedback and the maximum velocity are both held between 0.01 and 100, so an entered 0 ends up
  // as 0.01.
  ts->feedback = ts->feedback < 0.01f ? 0.01f : (ts->feedback > 100.0f ? 100.0f : ts->feedback);
  ts->maxvel = ts->maxvel < 0.01f ? 0.01f : (ts->maxvel > 100.0f ? 100.0f : ts->maxvel);
  Object *ob = rna_pose_owner(ptr);
  if (ob && ob->pose) {
    // Comes after the clamping, so that the solver picks up the corrected values and not the ones
    // typed in.
    QKE_ik_update_parameters(ob->pose);
  }
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, 2);
  }
}

static void rna_Taskspace_mode_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  Object *ob = rna_pose_owner(ptr);
  if (ob && ob->pose) {
    // Changing the mode or the solver raises this pose flag before the common update runs. Changes
    // to the other parameters go straight to rna_Taskspace_update and leave the flag alone.
    ob->pose->flag |= 0x1;
  }
  rna_Taskspace_update(main, scene, ptr);
}

static int rna_Taskspace_mode_get(PointerRNA *ptr)
{
  // Mode, reiteration and auto_step share one flag word, in the bits 0x8, 0x6 and 0x1. The bit is
  // returned unshifted, so the enum values are 0 and 8.
  return static_cast<bTaskspace *>(ptr->data)->flag & 0x8;
}
static void rna_Taskspace_mode_set(PointerRNA *ptr, int value)
{
  bTaskspace *ts = static_cast<bTaskspace *>(ptr->data);
  // The bit is cleared and then set from the masked value, which leaves the reiteration and
  // auto_step bits untouched.
  ts->flag = short((ts->flag & ~0x8) | (value & 0x8));
}
static int rna_Taskspace_reiteration_get(PointerRNA *ptr)
{
  // The two bits are read together as one choice, so 6 is a single enum value and not two separate
  // settings.
  return static_cast<bTaskspace *>(ptr->data)->flag & 0x6;
}
static void rna_Taskspace_reiteration_set(PointerRNA *ptr, int value)
{
  bTaskspace *ts = static_cast<bTaskspace *>(ptr->data);
  // Clearing both bits first is what lets the setting go down, for example from 6 to 2; merely
  // adding bits would leave it at 6.
  ts->flag = short((ts->flag & ~0x6) | (value & 0x6));
}

#else

static const int rna_pose_note = int(NOTIFY_OBJECT | NDATA_POSE);

// Used both for the solver of a pose and for the read-only copy in its parameters. The value 1 is
// the one the callbacks compare with iksolver to pick the Taskspace type, so the numbers must stay
// in step with those tests.
static const EnumPropertyItem rna_ik_solver_items[] = {
    {0, "LEGACY", 0, "Legacy", "Original IK solver"},
    {1, "TASKSPACE", 0, "Taskspace", "Multi constraint, stateful IK solver"},
    {0, nullptr, 0, nullptr, nullptr},
};

// Gives a channel property what an edit of a pose bone needs: the proxy check that can lock it,
// and the notifier with an update callback. IK settings pass rna_PoseBone_ik_update in place of
// the default, so that the IK cache is cleared as well.
static void pose_bone_common(PropertyRNA *prop, const char *update = "rna_Pose_update")
{
  RNA_def_property_editable_func(prop, "rna_PoseBone_editable");
  RNA_def_property_update(prop, rna_pose_note, update);
}

// Defines the channel type, partly through tables and loops for properties that differ only in
// name, field or range. Callbacks appear as strings, so a renamed function must be changed here by
// hand.
static void rna_def_pose_bone(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "PoseBone", nullptr);
  RNA_def_struct_sdna(srna, "bPoseChannel");
  RNA_def_struct_ui_text_set(srna, "Pose Bone", "Channel defining pose data for a bone in a Pose");
  RNA_def_struct_path_func(srna, "rna_PoseBone_path");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  // Writing goes through a function because the bone in the armature has to be renamed too; a
  // direct write to the field would part the channel from its bone.
  RNA_def_property_string_funcs(prop, nullptr, nullptr, "rna_PoseBone_name_set");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_editable_func(prop, "rna_PoseBone_editable");
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_struct_name_property(srna, prop);
  RNA_def_struct_idproperties_func(srna, "rna_PoseBone_idproperties");

  // These are values of no change: scale 1, and the quaternion with w first. The axis-angle one
  // follows the order of its getter, so it means angle 0 about the Y axis. They are static because
  // the definitions are handed pointers to them.
  static const float unit_scale[3] = {1, 1, 1}, unit_quat[4] = {1, 0, 0, 0},
                     unit_axis_angle[4] = {0, 0, 1, 0};
  const struct {
    const char *identifier, *field, *ui_name;
    int subtype, length;
    const float *defaults;
  } arrays[] = {
      {"location", "loc", "Location", PROP_TRANSLATION, 3, nullptr},
      {"scale", "size", "Scale", PROP_XYZ, 3, unit_scale},
      {"rotation_euler", "eul", "Euler Rotation", PROP_EULER, 3, nullptr},
      {"rotation_quaternion", "quat", "Quaternion Rotation", PROP_QUATERNION, 4, unit_quat},
  };
  for (const auto &a : arrays) {
    prop = RNA_def_property(srna, a.identifier, PROP_FLOAT, a.subtype);
    RNA_def_property_float_sdna(prop, nullptr, a.field);
    RNA_def_property_array(prop, a.length);
    RNA_def_property_add_flag(prop, PF_RAW_ITEM);
    RNA_def_property_ui_range(prop, -10000, 10000, 10, 3);
    RNA_def_property_ui_text_set(prop, a.ui_name, "");
    // Location and Euler rotation have no array in the table and skip this call.
    if (a.defaults) {
      RNA_def_property_float_default_array(prop, a.defaults);
    }
    pose_bone_common(prop);
  }
  // Has no field of its own, because the channel stores the angle and the axis apart; the two
  // callbacks pack and unpack them.
  prop = RNA_def_property(srna, "rotation_axis_angle", PROP_FLOAT, PROP_AXISANGLE);
  RNA_def_property_array(prop, 4);
  RNA_def_property_float_funcs(prop, "rna_PoseBone_rotation_axis_angle_get",
                               "rna_PoseBone_rotation_axis_angle_set", nullptr);
  RNA_def_property_float_default_array(prop, unit_axis_angle);
  RNA_def_property_ui_text_set(prop, "Axis-Angle Rotation", "");
  pose_bone_common(prop);

  // The numbers are stored in rotmode as they are and passed to the rotation conversion: 0 is the
  // quaternion, 1 to 6 are the Euler orders and -1 is axis-angle. They must not be renumbered just
  // to tidy the list.
  static const EnumPropertyItem rotation_mode_items[] = {
      {0, "QUATERNION", 0, "Quaternion (WXYZ)", "No Gimbal Lock (default)"},
      {1, "XYZ", 0, "XYZ Euler", "XYZ Rotation Order. Prone to Gimbal Lock"},
      {2, "XZY", 0, "XZY Euler", "XZY Rotation Order. Prone to Gimbal Lock"},
      {3, "YXZ", 0, "YXZ Euler", "YXZ Rotation Order. Prone to Gimbal Lock"},
      {4, "YZX", 0, "YZX Euler", "YZX Rotation Order. Prone to Gimbal Lock"},
      {5, "ZXY", 0, "ZXY Euler", "ZXY Rotation Order. Prone to Gimbal Lock"},
      {6, "ZYX", 0, "ZYX Euler", "ZYX Rotation Order. Prone to Gimbal Lock"},
      {-1, "AXIS_ANGLE", 0, "Axis Angle",
       "Axis Angle (W+XYZ). Defines a rotation around some axis defined by 3D-Vector"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = rna_def_field_enum(srna, "rotation_mode", "rotmode", rotation_mode_items,
                            "Rotation Mode", nullptr);
  // Only the setter is replaced, since a change has to convert the stored rotation. Reading takes
  // rotmode directly.
  RNA_def_property_enum_funcs(prop, nullptr, "rna_PoseBone_rotation_mode_set", nullptr);
  pose_bone_common(prop);

  // Entry i here belongs with entry i of lock_sets, so a change in the order of one table has to
  // be made in the other. The loop below joins them.
  const char *locks[][3] = {{"lock_location", "rna_PoseBone_lock_location_get", "Lock Location"},
                            {"lock_rotation", "rna_PoseBone_lock_rotation_get", "Lock Rotation"},
                            {"lock_scale", "rna_PoseBone_lock_scale_get", "Lock Scale"}};
  const char *lock_sets[] = {"rna_PoseBone_lock_location_set", "rna_PoseBone_lock_rotation_set",
                             "rna_PoseBone_lock_scale_set"};
  for (int i = 0; i < 3; i++) {
    prop = RNA_def_property(srna, locks[i][0], PROP_BOOLEAN, PROP_XYZ);
    RNA_def_property_array(prop, 3);
    RNA_def_property_boolean_funcs(prop, locks[i][1], lock_sets[i]);
    RNA_def_property_ui_text_set(prop, locks[i][2], "");
    pose_bone_common(prop);
  }
  // The bits 0x200 and 0x400 come directly after 0x100, the last one used by the scale locks, so
  // the single flags and the generated arrays can share protectflag.
  pose_bone_common(rna_def_field_flag(srna, "lock_rotation_w", "protectflag", 0x200,
                                      "Lock Rotation (4D Angle)", nullptr));
  pose_bone_common(rna_def_field_flag(srna, "lock_rotations_4d", "protectflag", 0x400,
                                      "Lock Rotations (4D)", nullptr));

  rna_def_field_flag(srna, "selected", "selectflag", 0x1, "Selected", nullptr);

  prop = rna_def_field_pointer(srna, "bone", "bone", "Bone", "Bone");
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  rna_def_field_pointer(srna, "parent", "parent", "PoseBone", "Parent");
  rna_def_field_pointer(srna, "child", "child", "PoseBone", "Child");
  rna_def_field_pointer(srna, "motion_path", "mpath", "MotionPath", "Motion Path");
  // The custom shape pointers are given PF_EDITABLE and the shared channel update here, unlike the
  // parent, child and motion path pointers above.
  prop = rna_def_field_pointer(srna, "custom_shape", "custom", "Object", "Custom Object");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  pose_bone_common(prop);
  prop = rna_def_field_pointer(srna, "custom_shape_transform", "custom_tx", "PoseBone",
                               "Custom Shape Transform");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  pose_bone_common(prop);

  // No field is named, since the channel stores a number and not a pointer; the callbacks
  // translate between that number and the group.
  prop = rna_def_field_pointer(srna, "bone_group", nullptr, "BoneGroup", "Bone Group");
  RNA_def_property_pointer_funcs(prop, "rna_PoseBone_bone_group_get",
                                 "rna_PoseBone_bone_group_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  pose_bone_common(prop);
  prop = RNA_def_property(srna, "bone_group_index", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "agrp_index");
  RNA_def_property_int_funcs(prop, "rna_PoseBone_bone_group_index_get",
                             "rna_PoseBone_bone_group_index_set",
                             "rna_PoseBone_bone_group_index_range");
  // These limits are the span of a 16-bit integer, matching the cast to short in the setter. The
  // upper end that fits the current pose comes from the range callback.
  RNA_def_property_range(prop, -32768, 32767);
  RNA_def_property_ui_text_set(prop, "Bone Group Index", "");
  pose_bone_common(prop);

  prop = RNA_def_property(srna, "constraints", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "constraints", nullptr);
  RNA_def_property_struct_type(prop, "Constraint");
  // The items are of type Constraint, but the collection as a whole gets its own type, which is
  // where the active constraint and the list methods are defined.
  RNA_def_property_srna(prop, "PoseBoneConstraints");
  RNA_def_property_ui_text_set(prop, "Constraints", "");

  // Results read straight from the channel's fields. The length also selects the subtype: 3 makes
  // a position and 16 a matrix.
  const struct {
    const char *identifier, *field, *ui_name;
    int length;
  } readonly[] = {{"head", "pose_head", "Pose Head Position", 3},
                  {"tail", "pose_tail", "Pose Tail Position", 3},
                  {"matrix", "pose_mat", "Pose Matrix", 16},
                  {"matrix_channel", "chan_mat", "Channel Matrix", 16}};
  for (const auto &r : readonly) {
    prop = RNA_def_property(srna, r.identifier, PROP_FLOAT,
                            r.length == 3 ? PROP_TRANSLATION : PROP_MATRIX);
    RNA_def_property_float_sdna(prop, nullptr, r.field);
    RNA_def_property_array(prop, r.length);
    RNA_def_property_add_flag(prop, PF_RAW_ITEM);
    // These values come out of the pose calculation, so they can be read but not set through the
    // property.
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    RNA_def_property_ui_text_set(prop, r.ui_name, "");
  }

  // An 'f' row is a float with a range and a 'b' row is a single bit. The bits here start at 0x8
  // because the lower three of ikflag are used by the degrees of freedom below.
  const SettingRow ik_rows[] = {
      {'f', "ik_stretch", "ikstretch", PROP_NONE, 0, 1, 0, "IK Stretch"},
      {'b', "ik_limit_x", "ikflag", PROP_NONE, 0, 0, 0x8, "IK X Limit"},
      {'b', "ik_limit_y", "ikflag", PROP_NONE, 0, 0, 0x10, "IK Y Limit"},
      {'b', "ik_limit_z", "ikflag", PROP_NONE, 0, 0, 0x20, "IK Z Limit"},
      {'b', "ik_rot_control", "ikflag", PROP_NONE, 0, 0, 0x40, "IK rot control"},
      {'b', "ik_lin_control", "ikflag", PROP_NONE, 0, 0, 0x80, "IK lin control"},
  };
  rna_def_field_rows(srna, ROWS(ik_rows), "rna_PoseBone_ik_update", rna_pose_note);
  const char *dofs[][2] = {{"ik_dof_x", "IK X DoF"}, {"ik_dof_y", "IK Y DoF"},
                           {"ik_dof_z", "IK Z DoF"}};
  for (int i = 0; i < 3; i++) {
    prop = RNA_def_property(srna, dofs[i][0], PROP_BOOLEAN, PROP_NONE);
    // The stored bits 0x1, 0x2 and 0x4 switch an axis off, while the property says that it is
    // free. An ikflag of 0 therefore reads as true for X, Y and Z.
    RNA_def_property_boolean_negative_sdna(prop, nullptr, "ikflag", 1 << i);
    RNA_def_property_ui_text_set(prop, dofs[i][1], "");
    pose_bone_common(prop, "rna_PoseBone_ik_update");
  }
  // The minimum limits run from minus pi to 0 and the maximum ones from 0 to pi, so a minimum
  // cannot pass its maximum. Stiffness ends at 0.99, just short of 1. The %c in each label is
  // filled with the axis letter.
  const struct {
    const char *field, *ui_name;
    float min, max;
    int subtype;
  } ik_axes[] = {{"limitmin", "IK %c Minimum", float(-M_PI), 0, PROP_ANGLE},
                 {"limitmax", "IK %c Maximum", 0, float(M_PI), PROP_ANGLE},
                 {"stiffness", "IK %c Stiffness", 0, 0.99f, PROP_NONE}};
  const char *ik_axis_names[3][3] = {{"ik_min_x", "ik_min_y", "ik_min_z"},
                                     {"ik_max_x", "ik_max_y", "ik_max_z"},
                                     {"ik_stiffness_x", "ik_stiffness_y", "ik_stiffness_z"}};
  // The definitions are handed pointers to these strings, so the buffers are static and every
  // property has one to itself. A single reused buffer would leave all nine with the text of the
  // last pass.
  static char ik_axis_ui[3][3][24], ik_axis_field[3][3][16];
  for (int row = 0; row < 3; row++) {
    for (int axis = 0; axis < 3; axis++) {
      // Row 0 with axis 1 gives the label "IK Y Minimum", the field "limitmin[1]" and the
      // identifier "ik_min_y". The letter comes from adding the axis to 'X', as X, Y and Z follow
      // one another in the character set.
      snprintf(ik_axis_ui[row][axis], sizeof(ik_axis_ui[0][0]), ik_axes[row].ui_name,
               'X' + axis);
      snprintf(ik_axis_field[row][axis], sizeof(ik_axis_field[0][0]), "%s[%d]",
               ik_axes[row].field, axis);
      prop = RNA_def_property(srna, ik_axis_names[row][axis], PROP_FLOAT, ik_axes[row].subtype);
      RNA_def_property_float_sdna(prop, nullptr, ik_axis_field[row][axis]);
      RNA_def_property_range(prop, ik_axes[row].min, ik_axes[row].max);
      RNA_def_property_add_flag(prop, PF_RAW_ITEM);
      RNA_def_property_ui_text_set(prop, ik_axis_ui[row][axis], "");
      pose_bone_common(prop, "rna_PoseBone_ik_update");
    }
  }

  // There is no field behind this one: reading computes the matrix from the channel and writing
  // applies it back through the helpers.
  prop = RNA_def_property(srna, "matrix_local", PROP_FLOAT, PROP_MATRIX);
  RNA_def_property_array(prop, 16);
  RNA_def_property_float_funcs(prop, "rna_PoseBone_matrix_local_get",
                               "rna_PoseBone_matrix_local_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Local Matrix", "");

  prop = RNA_def_property(srna, "has_ik", PROP_BOOLEAN, PROP_NONE);
  // Worked out on each read by walking the bones below the channel. There is no setter, and the
  // editable flag is removed to match.
  RNA_def_property_boolean_funcs(prop, "rna_PoseBone_has_ik_get", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Has IK",
                               "Is part of an IK chain");
  const SettingRow weights[] = {
      {'f', "ik_rot_weight", "ikrotweight", PROP_NONE, 0, 1, 0, "IK Rot Weight"},
      {'f', "ik_lin_weight", "iklinweight", PROP_NONE, 0, 1, 0, "IK Lin Weight"},
  };
  rna_def_field_rows(srna, ROWS(weights), "rna_Pose_update", rna_pose_note);
}

// The type of the constraints collection itself. It is laid over bPoseChannel, so its callbacks
// and methods receive the channel that owns the list.
static void rna_def_pose_bone_constraints(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "PoseBoneConstraints", nullptr);
  RNA_def_struct_sdna(srna, "bPoseChannel");
  RNA_def_struct_ui_text_set(srna, "PoseBone Constraints", "Collection of pose bone constraints");
  PropertyRNA *prop = RNA_def_property(srna, "active", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Constraint");
  RNA_def_property_pointer_funcs(prop, "rna_PoseBoneConstraints_active_get",
                                 "rna_PoseBoneConstraints_active_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Active Constraint", "");

  // The second argument is the prefix of the runtime functions for this list, such as
  // rna_PoseBoneConstraints_new, so those names have to keep it.
  rna_def_constraint_list_methods(srna, "rna_PoseBoneConstraints", "Add a constraint to this object",
                                  rna_constraint_type_items);
}

static void rna_def_bone_group(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "BoneGroup", nullptr);
  RNA_def_struct_sdna(srna, "bActionGroup");
  RNA_def_struct_ui_text_set(srna, "Bone Group", "Groups of Pose Channels (Bones)");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_struct_name_property(srna, prop);

  // There are 23 entries: the default, 20 theme sets, custom and the closing entry. The items hold
  // pointers into names, so that array has to live as long as they do.
  static EnumPropertyItem color_items[23];
  static char names[20][2][32];
  color_items[0] = {0, "DEFAULT", 0, "Default Colors", ""};
  // Item 1 becomes THEME01 with the label "01 - Theme Color Set". Names are stored from position 0
  // and items from 1, as item 0 is the default.
  for (int i = 1; i <= 20; i++) {
    snprintf(names[i - 1][0], 32, "THEME%02d", i);
    snprintf(names[i - 1][1], 32, "%02d - Theme Color Set", i);
    color_items[i] = {i, names[i - 1][0], 0, names[i - 1][1], ""};
  }
  // The position in the array is not the value: custom sits at 21 but is stored as -1, which the
  // setter tests for.
  color_items[21] = {-1, "CUSTOM", 0, "Custom Color Set", ""};
  color_items[22] = {0, nullptr, 0, nullptr, nullptr};
  prop = rna_def_field_enum(srna, "color_set", "customCol", color_items, "Color Set", nullptr);
  // The setter does more than store the number, since it also fills in the group's colours;
  // writing customCol alone would leave the old ones showing.
  RNA_def_property_enum_funcs(prop, nullptr, "rna_BoneGroup_color_set_set", nullptr);
  RNA_def_property_update(prop, rna_pose_note, "rna_Pose_update");

  prop = rna_def_field_pointer(srna, "colors", nullptr, "ThemeBoneColorSet", "Colors");
  RNA_def_property_pointer_funcs(prop, "rna_BoneGroup_colors_get", nullptr, nullptr);
  // The getter returns the address of a member inside the group, so there is a colour set for
  // every group, whichever set is chosen.
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  RNA_def_property_ui_text_set(prop, "Colors",
                               "Copy of the colors associated with the group's color set");
  RNA_def_property_update(prop, rna_pose_note, "rna_Pose_update");
}

/* The three colours and the flag word of a bone colour set, as groups and themes keep them. */
static void rna_def_ik_params(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "IKParam", nullptr);
  RNA_def_struct_sdna(srna, "bIKParam");
  RNA_def_struct_ui_text_set(srna, "IKParam", "Base type for IK solver parameters");
  // Lets a pointer typed as the base be turned into Taskspace when the block belongs to that
  // solver, so its extra properties can be reached.
  RNA_def_struct_refine_func(srna, "rna_IKParam_refine");
  PropertyRNA *prop = rna_def_field_enum(srna, "ik_solver", "iksolver", rna_ik_solver_items,
                                         "IK Solver", nullptr);
  // Read-only here, because the number describes the layout of this block. The solver is changed
  // through the pose, whose setter replaces the whole block.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);

  srna = RNA_def_struct(root, "Taskspace", "IKParam");
  RNA_def_struct_sdna(srna, "bTaskspace");
  RNA_def_struct_ui_text_set(srna, "bTaskspace", "Parameters for the Taskspace IK solver");
  RNA_def_struct_refine_func(srna, "rna_IKParam_refine");
  // The zero minimums for precision, the two steps, feedback and velocity are only what may be
  // typed in; rna_Taskspace_update raises such values before the solver gets them.
  const SettingRow rows[] = {
      {'b', "auto_step", "flag", PROP_NONE, 0, 0, 0x1, "Auto step"},
      {'f', "precision", "precision", PROP_NONE, 0, 0.1, 0, "Precision"},
      {'i', "num_iter", "numiter", PROP_NONE, 1, 1000, 0, "Iterations"},
      {'i', "num_step", "numstep", PROP_NONE, 1, 50, 0, "Num steps"},
      {'f', "min_step", "minstep", PROP_NONE, 0, 0.1, 0, "Min step"},
      {'f', "max_step", "maxstep", PROP_NONE, 0, 1, 0, "Max step"},
      {'f', "feedback", "feedback", PROP_NONE, 0, 100, 0, "Feedback"},
      {'f', "max_velocity", "maxvel", PROP_NONE, 0, 100, 0, "Max Velocity"},
      {'f', "dampmax", "dampmax", PROP_NONE, 0, 1, 0, "Damp"},
      {'f', "dampeps", "dampeps", PROP_NONE, 0, 1, 0, "Epsilon"},
  };
  rna_def_field_rows(srna, ROWS(rows), "rna_Taskspace_update", rna_pose_note);

  // The values are the raw result of masking with 0x8 in the getter, so simulation has to be 8 and
  // not 1.
  static const EnumPropertyItem mode_items[] = {
      {0, "ANIMATION", 0, "Animation",
       "Stateless solver computing pose starting from current action and non-IK constraints"},
      {8, "SIMULATION", 0, "Simulation",
       "Statefull solver running in real-time context and ignoring actions and non-IK "
       "constraints"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Always is 6, which contains the bit 2 of Initial, so the getter has to return both bits for
  // the two to be told apart.
  static const EnumPropertyItem reiteration_items[] = {
      {0, "NEVER", 0, "Never", ""},
      {2, "INITIAL", 0, "Initial", ""},
      {6, "ALWAYS", 0, "Always", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem solver_items[] = {
      {0, "SDLS", 0, "SDLS", "Selective Damped Least Square"},
      {1, "DLS", 0, "DLS", "Damped Least Square with Numerical Filtering"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = RNA_def_property(srna, "mode", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, mode_items);
  RNA_def_property_enum_funcs(prop, "rna_Taskspace_mode_get", "rna_Taskspace_mode_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Mode", "");
  // Uses the update that also raises the pose flag, as the solver choice below does. Reiteration
  // is content with the plain parameter update.
  RNA_def_property_update(prop, rna_pose_note, "rna_Taskspace_mode_update");
  prop = RNA_def_property(srna, "reiteration", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, reiteration_items);
  RNA_def_property_enum_funcs(prop, "rna_Taskspace_reiteration_get",
                              "rna_Taskspace_reiteration_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Reiteration", "");
  RNA_def_property_update(prop, rna_pose_note, "rna_Taskspace_update");
  prop = rna_def_field_enum(srna, "solver", "solver", solver_items, "Solver", nullptr);
  RNA_def_property_update(prop, rna_pose_note, "rna_Taskspace_mode_update");
}

// Defines the pose itself, with its channels and groups read directly from the lists in bPose. The
// active group and the IK solver go through callbacks, because the stored numbers need translating
// or a change has effects beyond one field.
static void rna_def_pose_struct(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Pose", nullptr);
  RNA_def_struct_sdna(srna, "bPose");
  RNA_def_struct_ui_text_set(srna, "Pose",
                             "A collection of pose channels, including settings for animating bones");

  PropertyRNA *prop = RNA_def_property(srna, "bones", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "chanbase", nullptr);
  RNA_def_property_struct_type(prop, "PoseBone");
  RNA_def_property_ui_text_set(prop, "Pose Bones", "");

  prop = RNA_def_property(srna, "bone_groups", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "agroups", nullptr);
  RNA_def_property_struct_type(prop, "BoneGroup");
  RNA_def_property_ui_text_set(prop, "Bone Groups", "");

  prop = rna_def_field_pointer(srna, "active_bone_group", nullptr, "BoneGroup",
                               "Active Bone Group");
  RNA_def_property_pointer_funcs(prop, "rna_Pose_active_bone_group_get",
                                 "rna_Pose_active_bone_group_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, rna_pose_note, "rna_Pose_update");
  prop = RNA_def_property(srna, "active_bone_group_index", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "active_group");
  // The callbacks take over from the field named above, because active_group counts from one and
  // the property from zero.
  RNA_def_property_int_funcs(prop, "rna_Pose_active_bone_group_index_get",
                             "rna_Pose_active_bone_group_index_set",
                             "rna_Pose_active_bone_group_index_range");
  RNA_def_property_ui_text_set(prop, "Active Bone Group Index", "");
  RNA_def_property_update(prop, rna_pose_note, "rna_Pose_update");

  prop = rna_def_field_pointer(srna, "ik_param", nullptr, "IKParam", "IK Param");
  // The pointer has a getter only: the parameter block is replaced by choosing another solver, not
  // by assigning to this property.
  RNA_def_property_pointer_funcs(prop, "rna_Pose_ik_param_get", nullptr, nullptr);
  prop = rna_def_field_enum(srna, "ik_solver", "iksolver", rna_ik_solver_items, "IK Solver",
                            nullptr);
  // The setter swaps the solver's data within the pose; the update that follows refreshes the
  // constraint flags, validates the object's constraints and tags it.
  RNA_def_property_enum_funcs(prop, nullptr, "rna_Pose_ik_solver_set", nullptr);
  RNA_def_property_update(prop, rna_pose_note, "rna_Pose_ik_solver_update");

  prop = rna_def_field_pointer(srna, "animation_visualisation", "avs", "AnimViz",
                               "Animation Visualisation");
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
}

void RNA_def_pose(QuorvixRNA *root)
{
  // Pose refers to PoseBone, BoneGroup and IKParam by name although they are defined in the calls
  // after it, so these references do not depend on the order here.
  rna_def_pose_struct(root);
  rna_def_pose_bone(root);
  rna_def_pose_bone_constraints(root);
  rna_def_bone_group(root);
  rna_def_ik_params(root);
}

#endif
