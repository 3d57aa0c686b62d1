/* Bones as transform elements: pose channels in pose mode (their local channels, or a bone's
 * envelope and sizes), edit bones in edit mode (head and tail, radii, sizes or roll), and the
 * temporary IK constraints of automatic IK with their chain length, clean-up and the solved
 * rotations written back after a grab. */
#include "transform.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_editbone.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "QKE_ik.h"
#include "armature_types.h"
#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <cstring>

/* Bone.flag and EditBone.flag bits of a run. */
constexpr int TRANS_BONE_ROOTSEL = 0x2;
constexpr int TRANS_BONE_HIDDEN_A = 0x400;
// Set by trans_bone_children_flags on connected hinge bones below a moved bone;
// trans_pose_element_fill turns it into TDF_NOCENTER.
constexpr int TRANS_BONE_HINGE_CHILD = 0x4000;
constexpr int TRANS_BONE_EDITMODE_LOCKED = 0x80000;
// Set on a transformed bone below another one when rotating around individual centres; its element
// then gets TDF_NOCENTER and TDF_NO_LOC.
constexpr int TRANS_BONE_TRANSFORM_CHILD = 0x100000;
/* bArmature.flag and drawtype. */
constexpr int TRANS_ARM_RESTPOS = 0x1;
constexpr int TRANS_ARM_AUTO_IK = 0x200;
constexpr int TRANS_ARM_ENVELOPE = 3;
/* bPoseChannel.constflag and ikflag. */
constexpr int TRANS_PCHAN_HAS_IK = 0x1;
constexpr int TRANS_PCHAN_HAS_TARGETLESS = 0x8;
constexpr int TRANS_IK_LOCK_X = 0x400;
constexpr int TRANS_IK_LOCK_Y = 0x800;
constexpr int TRANS_IK_LOCK_Z = 0x1000;
/* bKinematicConstraint.flag */
constexpr int TRANS_IK_TIP = 0x1;
// Marks the constraints made by trans_autoik_add. trans_autoik_adjust changes the chain length of
// these alone, and trans_autoik_clear deletes them.
constexpr int TRANS_IK_TEMP = 0x8;
constexpr int TRANS_IK_STRETCH = 0x10;
/* The longest chain the solved rotations are written back along. */
constexpr int TRANS_IK_CHAIN_MAX = 256;

// The next link is read after the body has run, so the body must not remove var from the list.
// trans_autoik_clear has a loop of its own for that reason.
#define TRANS_LIST_FOREACH(type, var, list) \
  for (type var = static_cast<type>((list)->first); var; var = var->next)

static bool trans_bone_visible(const bArmature *arm, const Bone *bone)
{
  return (bone->layer & arm->layer) && !(bone->flag & BONE_HIDDEN_P);
}

static bKinematicConstraint *trans_ik_data(bConstraint *con)
{
  // Null also stands for a kinematic constraint without data, so the callers cover both cases with
  // one test.
  return con->type == CONSTRAINT_TYPE_KINEMATIC ? static_cast<bKinematicConstraint *>(con->data)
                                                : nullptr;
}

static bool trans_ik_is_targetless(const bKinematicConstraint *data)
{
  // An armature as target without a bone name counts as no target.
  return !data->tar || (data->tar->type == OB_ARMATURE && data->subtarget[0] == '\0');
}

// Returns the first IK constraint that has influence but no target. One with influence 0 is passed
// over here, though trans_autoik_add may copy its settings.
bKinematicConstraint *trans_targetless_ik_find(bPoseChannel *pchan)
{
  TRANS_LIST_FOREACH (bConstraint *, con, &pchan->constraints) {
    bKinematicConstraint *data = trans_ik_data(con);
    if (data && con->enforce != 0.0f && trans_ik_is_targetless(data)) {
      return data;
    }
  }
  return nullptr;
}

/* ---- Automatic IK ---- */

static int trans_autoik_add(Object *ob, bPoseChannel *pchan)
{
  // Looks at the existing IK before adding any. A targetless one with influence is marked for this
  // grab and used as it is; an enabled one with a target and influence also rules out a new
  // constraint. A targetless one with influence 0 lends its settings to the new constraint. The
  // result is 1 only when a temporary constraint was added.
  bKinematicConstraint *remembered = nullptr;
  TRANS_LIST_FOREACH (bConstraint *, con, &pchan->constraints) {
    bKinematicConstraint *data = trans_ik_data(con);
    if (!data) {
      continue;
    }
    if (trans_ik_is_targetless(data)) {
      if (con->enforce != 0.0f) {
        data->flag |= CONSTRAINT_IK_AUTO;
        return 0;
      }
      remembered = data;
    }
    if (!(con->flag & CONSTRAINT_DISABLE) && con->enforce != 0.0f) {
      return 0;
    }
  }
  bConstraint *con = QKE_constraint_add_to_pose_channel(ob, pchan, "TempConstraint",
                                                        CONSTRAINT_TYPE_KINEMATIC);
  if (!con || !con->data) {
    return 0;
  }
  pchan->constflag |= TRANS_PCHAN_HAS_IK | TRANS_PCHAN_HAS_TARGETLESS;
  auto *data = static_cast<bKinematicConstraint *>(con->data);
  // The copy replaces all fields, so the flags, target point and chain length below have to be set
  // after it.
  if (remembered) {
    *data = *remembered;
  }
  else {
    data->flag = TRANS_IK_TIP;
  }
  data->flag |= TRANS_IK_TEMP | CONSTRAINT_IK_AUTO;
  // The target starts at the bone's posed tail, so that a chain solved to its tip does not jump
  // when the grab begins.
  QVI_v3_copy(data->grabtarget, pchan->pose_tail);
  data->rootbone = 1;
  /* The solver turns every channel of the chain: their rotation locks hold in it too. */
  for (bPoseChannel *link = pchan; link; link = link->parent) {
    if (link->protectflag & TD_LOCK_ROT_X) {
      link->ikflag |= TRANS_IK_LOCK_X;
    }
    if (link->protectflag & TD_LOCK_ROT_Y) {
      link->ikflag |= TRANS_IK_LOCK_Y;
    }
    if (link->protectflag & TD_LOCK_ROT_Z) {
      link->ikflag |= TRANS_IK_LOCK_Z;
    }
    // The chain goes up as long as each bone is connected to its parent. The first unconnected
    // bone still belongs to it but ends it; three bones joined end to end give rootbone 3.
    if (!link->parent || !link->bone || !(link->bone->flag & BONE_CONNECTED)) {
      break;
    }
    data->rootbone++;
  }
  // The full length is kept separately, because trans_autoik_adjust may shorten rootbone and must
  // be able to restore it.
  data->max_rootbone = data->rootbone;
  return 1;
}

static bool trans_bone_has_connected_child(const Bone *bone)
{
  TRANS_LIST_FOREACH (const Bone *, child, &bone->childbase) {
    if (child->flag & BONE_CONNECTED) {
      return true;
    }
  }
  return false;
}

// Goes down through the connected children and puts a constraint on the last bone of each branch,
// so that a grabbed root pulls its chains by their ends. A root with two connected branches can
// get two constraints; a bone without connected children takes one itself.
static int trans_autoik_add_children(Object *ob, Bone *bone)
{
  if (trans_bone_has_connected_child(bone)) {
    int added = 0;
    TRANS_LIST_FOREACH (Bone *, child, &bone->childbase) {
      if (child->flag & BONE_CONNECTED) {
        added += trans_autoik_add_children(ob, child);
      }
    }
    return added;
  }
  bPoseChannel *pchan = QKE_pose_channel_lookup(ob->pose, bone->name);
  return pchan ? trans_autoik_add(ob, pchan) : 0;
}

// Lets trans_autoik_add_all pass over bones below a selected one, since the topmost selected bone
// already leads the branch.
static bool trans_ancestor_selected(const bPoseChannel *pchan)
{
  for (const bPoseChannel *p = pchan->parent; p; p = p->parent) {
    if (p->bone && (p->bone->flag & BONE_SELECTED)) {
      return true;
    }
  }
  return false;
}

static int trans_autoik_add_all(Object *ob)
{
  auto *arm = static_cast<bArmature *>(ob->data);
  if (!arm || !ob->pose || !(ob->mode & OB_MODE_POSE)) {
    return 0;
  }
  int added = 0;
  TRANS_LIST_FOREACH (bPoseChannel *, pchan, &ob->pose->chanbase) {
    Bone *bone = pchan->bone;
    // Reads BONE_SELECTED and not BONE_TRANSFORM, which trans_pose_flags_count sets later on.
    if (!bone || !(bone->layer & arm->layer) || !(bone->flag & BONE_SELECTED)) {
      continue;
    }
    // A bone connected neither to its parent nor to a child has no chain to solve.
    if (!(bone->flag & BONE_CONNECTED) && !trans_bone_has_connected_child(bone)) {
      continue;
    }
    if (pchan->parent) {
      if (!trans_ancestor_selected(pchan)) {
        added += trans_autoik_add(ob, pchan);
      }
    }
    else {
      added += trans_autoik_add_children(ob, bone);
    }
  }
  return added;
}

static void trans_autoik_adjust(bPoseChannel *pchan, short chainlen)
{
  if (!(pchan->constflag & (TRANS_PCHAN_HAS_IK | TRANS_PCHAN_HAS_TARGETLESS))) {
    return;
  }
  TRANS_LIST_FOREACH (bConstraint *, con, &pchan->constraints) {
    bKinematicConstraint *data = trans_ik_data(con);
    if (data && con->enforce != 0.0f && (data->flag & TRANS_IK_TEMP)) {
      // A length of 0, or one beyond the chain, means the whole chain. With max_rootbone 3, a
      // chainlen of 2 gives 2, while 0 and 5 both give 3.
      data->rootbone = (chainlen != 0 && chainlen <= data->max_rootbone) ? chainlen
                                                                          : data->max_rootbone;
    }
  }
}

void trans_autoik_chain_change(TransInfo *t, int delta)
{
  if (!t->settings) {
    return;
  }
  // A reference into the tool settings: the new length stays there after the run, and it changes
  // even if there is no pose to apply it to.
  short &chainlen = t->settings->autoik_chainlen;
  // Moves by one whatever the size of delta and stops at 0, which stands for the whole chain. One
  // step up from 0 therefore gives a chain of a single bone.
  if (delta > 0) {
    chainlen++;
  }
  else if (delta < 0 && chainlen > 0) {
    chainlen--;
  }
  Object *ob = t->pose_object;
  if (!ob || !ob->pose) {
    return;
  }
  TRANS_LIST_FOREACH (bPoseChannel *, pchan, &ob->pose->chanbase) {
    trans_autoik_adjust(pchan, chainlen);
  }
}

// Undoes trans_autoik_add. The IK bits of each channel are cleared first and then set again from
// the constraints that remain, so a channel with IK of its own keeps them.
void trans_autoik_clear(Object *ob)
{
  if (!ob || !ob->pose) {
    return;
  }
  TRANS_LIST_FOREACH (bPoseChannel *, pchan, &ob->pose->chanbase) {
    pchan->constflag &= short(~(TRANS_PCHAN_HAS_IK | TRANS_PCHAN_HAS_TARGETLESS));
    // Drops the lock bits that trans_autoik_add derived from protectflag.
    pchan->ikflag &= short(~(TRANS_IK_LOCK_X | TRANS_IK_LOCK_Y | TRANS_IK_LOCK_Z));
    bConstraint *next = nullptr;
    for (auto *con = static_cast<bConstraint *>(pchan->constraints.first); con; con = next) {
      // Read before the constraint may be removed, since con must not be used after that.
      next = con->next;
      bKinematicConstraint *data = trans_ik_data(con);
      if (!data) {
        continue;
      }
      if (data->flag & TRANS_IK_TEMP) {
        QKE_constraint_remove(&pchan->constraints, con);
        continue;
      }
      pchan->constflag |= TRANS_PCHAN_HAS_IK;
      if (trans_ik_is_targetless(data)) {
        pchan->constflag |= TRANS_PCHAN_HAS_TARGETLESS;
      }
    }
  }
}

/* The channel's rest matrix in pose space, under its posed parent. */
static void trans_pose_rest_matrix(const bPoseChannel *pchan, float r_rest[4][4])
{
  const Bone *bone = pchan->bone;
  QVI_m4_from_m3(r_rest, bone->bone_mat);
  const bPoseChannel *parent = pchan->parent;
  // A root bone has no parent to follow, so its own matrix and head are the result.
  if (!parent || !parent->bone) {
    QVI_v3_copy(r_rest[3], bone->head);
    return;
  }
  QVI_v3_copy(r_rest[3], bone->head);
  // The head is stored relative to the parent's tail, and a bone runs along its y axis, hence the
  // parent's length on y. With a parent of length 2 and a head of (0, 0, 0) the row becomes (0, 2,
  // 0).
  r_rest[3][1] += parent->bone->length;
  float result[4][4];
  if (bone->flag & BONE_HINGE) {
    /* The rest rotation under the parent's rest matrix; only the head follows the pose. */
    QVI_m4_mul(result, r_rest, parent->bone->arm_mat);
    // Has to come after the multiplication, which fills the whole matrix and would overwrite this
    // row.
    QVI_m4_transform_point_to(result[3], parent->pose_mat, r_rest[3]);
  }
  else if (bone->flag & BONE_NO_SCALE) {
    // The axes are normalized in a copy, so the parent's rotation reaches the child but its scale
    // does not, and the parent's own pose matrix is untouched.
    float parent_mat[4][4];
    QVI_m4_copy(parent_mat, parent->pose_mat);
    QVI_m4_normalize_axes(parent_mat);
    QVI_m4_mul(result, r_rest, parent_mat);
  }
  else {
    QVI_m4_mul(result, r_rest, parent->pose_mat);
  }
  QVI_m4_copy(r_rest, result);
}

/* The channel's rotation (and with stretch its size) from its solved pose matrix. */
static void trans_pose_channel_from_solved(bPoseChannel *pchan, bool stretch)
{
  float rest[4][4], rest_inv[4][4], local[4][4], mat3[3][3];
  trans_pose_rest_matrix(pchan, rest);
  // If the rest matrix has no inverse, for instance under a parent scaled to 0, the channel keeps
  // its old values.
  if (!QVI_m4_invert(rest_inv, rest)) {
    return;
  }
  // Vectors are rows here, so the pose matrix is local times rest. Multiplying by the inverse rest
  // matrix on the right leaves the channel's own change.
  QVI_m4_mul(local, pchan->pose_mat, rest_inv);
  QVI_m3_from_m4(mat3, local);
  float rot[3][3];
  QVI_m3_copy(rot, mat3);
  // The rotation is read from a copy with unit axes, so that scale does not distort the angles.
  QVI_m3_normalize_axes(rot);
  if (pchan->rotmode > 0) {
    QVI_m3_to_euler_order(pchan->eul, pchan->rotmode, rot);
  }
  else if (pchan->rotmode == ROT_MODE_AXISANGLE) {
    QVI_m3_to_axis_angle(pchan->rotAxis, &pchan->rotAngle, rot);
  }
  else {
    QVI_m3_to_quat(pchan->quat, rot);
  }
  if (stretch) {
    /* What is left after the rotation is taken out: rows of mat3 are the scaled axes. */
    float rot_inv[3][3], scale[3][3];
    QVI_m3_copy(rot_inv, rot);
    QVI_m3_transpose(rot_inv);
    QVI_m3_mul(scale, rot_inv, mat3);
    pchan->size[0] = scale[0][0];
    pchan->size[1] = scale[1][1];
    pchan->size[2] = scale[2][2];
  }
}

// Turns the solved chains into ordinary channel values, so that the pose holds once the temporary
// constraints are gone. It takes the constraints marked CONSTRAINT_IK_AUTO and clears the mark, so
// a second call without a new grab finds none and returns 0.
int trans_targetless_ik_apply(Object *ob)
{
  if (!ob || !ob->pose) {
    return 0;
  }
  int applied = 0;
  TRANS_LIST_FOREACH (bPoseChannel *, pchan, &ob->pose->chanbase) {
    bKinematicConstraint *data = trans_targetless_ik_find(pchan);
    if (!data || !(data->flag & CONSTRAINT_IK_AUTO)) {
      continue;
    }
    bPoseChannel *chain[TRANS_IK_CHAIN_MAX];
    int length = 0;
    // Without TRANS_IK_TIP the target is met by the head of the bone, so the chain begins at its
    // parent.
    for (bPoseChannel *link = (data->flag & TRANS_IK_TIP) ? pchan : pchan->parent;
         link && length < TRANS_IK_CHAIN_MAX; link = link->parent)
    {
      chain[length++] = link;
      // A rootbone of 0 sets no limit, and the chain runs to the root or until the array is full.
      // With 2 it holds the starting channel and its parent.
      if (data->rootbone && length >= data->rootbone) {
        break;
      }
    }
    for (int i = length - 1; i >= 0; i--) {
      bPoseChannel *link = chain[i];
      if (!link->bone) {
        continue;
      }
      // Bones of the chain are marked even when they are not selected, because the solver has
      // changed them too.
      link->bone->flag |= BONE_TRANSFORM;
      trans_pose_channel_from_solved(link, (data->flag & TRANS_IK_STRETCH) != 0);
    }
    data->flag &= short(~CONSTRAINT_IK_AUTO);
    if (length) {
      applied = 1;
    }
  }
  return applied;
}

/* ---- Pose channels ---- */

static void trans_bone_children_flags(int mode, short around, ListBase *bones)
{
  const bool individual = (mode == TFM_ROTATION || mode == TFM_TRACKBALL) &&
                          around == TRANS_AROUND_INDIVIDUAL;
  // Descendants already follow their parent, so an element of their own would apply the change
  // twice. They lose BONE_TRANSFORM, except for connected hinge bones and, in a rotation around
  // individual centres, bones that had it.
  TRANS_LIST_FOREACH (Bone *, bone, bones) {
    if ((bone->flag & BONE_HINGE) && (bone->flag & BONE_CONNECTED)) {
      bone->flag |= TRANS_BONE_HINGE_CHILD;
    }
    else if ((bone->flag & BONE_TRANSFORM) && individual) {
      bone->flag |= TRANS_BONE_TRANSFORM_CHILD;
    }
    else {
      bone->flag &= ~BONE_TRANSFORM;
    }
    trans_bone_children_flags(mode, around, &bone->childbase);
  }
}

// Tells whether a grab can shift this channel: it has a targetless IK, or it is free of its parent
// with at least one location axis unlocked, or it is a connected hinge bone. The last case relies
// on trans_bone_children_flags having run before.
static bool trans_pose_channel_can_move(bPoseChannel *pchan)
{
  if (trans_targetless_ik_find(pchan)) {
    return true;
  }
  const Bone *bone = pchan->bone;
  if ((bone->flag & BONE_CONNECTED) && pchan->parent) {
    return (bone->flag & TRANS_BONE_HINGE_CHILD) != 0;
  }
  return (pchan->protectflag & (TD_LOCK_LOC_X | TD_LOCK_LOC_Y | TD_LOCK_LOC_Z)) !=
         (TD_LOCK_LOC_X | TD_LOCK_LOC_Y | TD_LOCK_LOC_Z);
}

// Settles through BONE_TRANSFORM which bones the run takes and returns their number;
// trans_pose_create then fills exactly the bones with that flag. mode is passed by pointer because
// a grab may become a rotation here.
int trans_pose_flags_count(int *mode, short around, Object *ob)
{
  auto *arm = static_cast<bArmature *>(ob->data);
  if (!arm || !ob->pose) {
    return 0;
  }
  TRANS_LIST_FOREACH (bPoseChannel *, pchan, &ob->pose->chanbase) {
    Bone *bone = pchan->bone;
    if (!bone) {
      continue;
    }
    if (trans_bone_visible(arm, bone)) {
      // On a proxy, selected bones on protected layers are not taken.
      const bool protected_layer = ob->proxy && (bone->layer & arm->layer_protected);
      if ((bone->flag & BONE_SELECTED) && !protected_layer) {
        bone->flag |= BONE_TRANSFORM;
      }
      else {
        bone->flag &= ~BONE_TRANSFORM;
      }
      bone->flag &= ~(TRANS_BONE_HINGE_CHILD | TRANS_BONE_TRANSFORM_CHILD);
    }
    else {
      bone->flag &= ~BONE_TRANSFORM;
    }
  }
  if (*mode != TFM_BONESIZE) {
    // Needs the flags of all bones from the loop above. In a single loop, a child met after its
    // parent would get its flag back. Bone sizing skips this step, so a parent and its child can
    // both be taken.
    TRANS_LIST_FOREACH (bPoseChannel *, pchan, &ob->pose->chanbase) {
      if (pchan->bone && (pchan->bone->flag & BONE_TRANSFORM)) {
        trans_bone_children_flags(*mode, around, &pchan->bone->childbase);
      }
    }
  }
  int count = 0;
  bool can_move = false;
  TRANS_LIST_FOREACH (bPoseChannel *, pchan, &ob->pose->chanbase) {
    if (pchan->bone && (pchan->bone->flag & BONE_TRANSFORM)) {
      count++;
      if (*mode == TFM_TRANSLATION && !can_move) {
        can_move = trans_pose_channel_can_move(pchan);
      }
    }
  }
  // If none of the taken bones can shift, the grab becomes a rotation. A single selected bone that
  // is connected to its parent and has neither IK nor hinge gives count 1 and can_move false, so
  // dragging it turns it.
  if (count && *mode == TFM_TRANSLATION && !can_move) {
    *mode = TFM_ROTATION;
  }
  return count;
}

void trans_pose_element_fill(TransInfo *t, bPoseChannel *pchan, Object *ob, TransData *td)
{
  Bone *bone = pchan->bone;
  TransExtension *ext = td->extension;
  td->object = ob;
  // Assigns instead of adding, so a flag set before this call would be lost.
  td->flag = TDF_SELECTED;
  if (bone->flag & TRANS_BONE_HINGE_CHILD) {
    td->flag |= TDF_NOCENTER;
  }
  if (bone->flag & TRANS_BONE_TRANSFORM_CHILD) {
    td->flag |= TDF_NOCENTER | TDF_NO_LOC;
  }
  td->protectflag = pchan->protectflag;
  td->loc = pchan->loc;
  QVI_v3_copy(td->loc_init, pchan->loc);
  QVI_v3_copy(td->center, pchan->pose_mat[3]);
  ext->size = pchan->size;
  QVI_v3_copy(ext->size_init, pchan->size);
  // Links just the rotation form that the channel uses. The pointers of the other two stay null,
  // because the extension block was zeroed.
  if (pchan->rotmode > 0) {
    ext->rot = pchan->eul;
    QVI_v3_copy(ext->rot_init, pchan->eul);
  }
  else if (pchan->rotmode == ROT_MODE_AXISANGLE) {
    ext->rot_axis = pchan->rotAxis;
    ext->rot_angle = &pchan->rotAngle;
    QVI_v3_copy(ext->rot_axis_init, pchan->rotAxis);
    ext->rot_angle_init = pchan->rotAngle;
  }
  else {
    ext->quat = pchan->quat;
    QVI_v4_copy(ext->quat_init, pchan->quat);
  }
  td->rotmode = pchan->rotmode;

  /* A change of the channel's own values passes through its bone, its parent and the object. */
  float object3[3][3], bone3[3][3], parent3[3][3];
  QVI_m3_from_m4(object3, ob->obmat);
  // With this flag a move is measured along the parent's axes, so the bone's own rest rotation
  // drops out of the chain.
  if (t->mode == TFM_TRANSLATION && (bone->flag & BONE_NO_LOCAL_LOCATION)) {
    QVI_m3_identity(bone3);
  }
  else {
    QVI_m3_copy(bone3, bone->bone_mat);
  }
  if (pchan->parent && pchan->parent->bone) {
    // A hinge bone does not turn with its posed parent, so the parent's rest matrix is used, as in
    // trans_pose_rest_matrix.
    if (bone->flag & BONE_HINGE) {
      QVI_m3_from_m4(parent3, pchan->parent->bone->arm_mat);
    }
    else {
      QVI_m3_from_m4(parent3, pchan->parent->pose_mat);
    }
  }
  else {
    QVI_m3_identity(parent3);
  }
  if (trans_constraints_need_inverse(t, &pchan->constraints)) {
    float constinv3[3][3], constinv_inv[3][3];
    QVI_m3_from_m4(constinv3, pchan->constinv);
    // A matrix without an inverse, for example one with zero scale, is replaced by identity so
    // that the products below stay defined.
    if (!QVI_m3_invert(constinv_inv, constinv3)) {
      QVI_m3_identity(constinv_inv);
    }
    /* The constraints' change acts on the world matrix after everything else. */
    QVI_m3_mul_chain(td->to_global, bone3, parent3, object3, constinv_inv);
  }
  else {
    QVI_m3_mul_chain(td->to_global, bone3, parent3, object3);
  }
  if (!QVI_m3_invert(td->from_global, td->to_global)) {
    QVI_m3_identity(td->from_global);
  }
  float pose3[3][3];
  QVI_m3_from_m4(pose3, pchan->pose_mat);
  QVI_m3_mul_chain(td->axes, pose3, object3);
  QVI_m3_normalize_axes(td->axes);

  // Sizing edits the bone itself and not its channel, so the loc set above is replaced: by the
  // envelope distance as a single value, or by the three sizes as a vector with a new loc_init.
  if (t->mode == TFM_BONESIZE) {
    auto *arm = static_cast<bArmature *>(ob->data);
    if (arm && arm->drawtype == TRANS_ARM_ENVELOPE) {
      td->loc = nullptr;
      td->value = &bone->dist;
      td->value_init = bone->dist;
    }
    else {
      /* xwidth, length and zwidth lie side by side. */
      td->loc = &bone->xwidth;
      QVI_v3_copy(td->loc_init, td->loc);
      td->value = nullptr;
    }
  }
  if (t->mode == TFM_TRANSLATION) {
    // With a targetless IK the grab moves the target instead of the bone. The target is a point in
    // pose space, so the object's matrix alone replaces the chain built above. The mark makes
    // trans_targetless_ik_apply write the solved rotations back later.
    if (bKinematicConstraint *data = trans_targetless_ik_find(pchan)) {
      QVI_v3_copy(data->grabtarget,
                  (data->flag & TRANS_IK_TIP) ? pchan->pose_tail : pchan->pose_head);
      td->loc = data->grabtarget;
      QVI_v3_copy(td->loc_init, td->loc);
      data->flag |= CONSTRAINT_IK_AUTO;
      QVI_m3_copy(td->to_global, object3);
      if (!QVI_m3_invert(td->from_global, td->to_global)) {
        QVI_m3_identity(td->from_global);
      }
    }
  }
  td->first_constraint = static_cast<bConstraint *>(pchan->constraints.first);
}

void trans_pose_create(bContext * /*C*/, TransInfo *t, Object *ob)
{
  t->count = 0;
  auto *arm = ob ? QKE_object_armature_data(ob) : nullptr;
  if (!arm || !ob->pose) {
    return;
  }
  // Pose changes would not show in rest position, so the run gets no elements. Bone sizing edits
  // the bones themselves and may go on.
  if ((arm->flag & TRANS_ARM_RESTPOS) && t->mode != TFM_DUMMY && t->mode != TFM_BONESIZE) {
    return;
  }
  bool autoik = false;
  // Must come before trans_pose_flags_count: the added constraints let trans_pose_channel_can_move
  // succeed, which keeps the grab from becoming a rotation.
  if ((arm->flag & TRANS_ARM_AUTO_IK) && t->mode == TFM_TRANSLATION) {
    autoik = trans_autoik_add_all(ob) != 0;
    if (autoik) {
      t->flag |= TF_AUTOIK;
    }
  }
  const int count = trans_pose_flags_count(&t->mode, t->around, ob);
  if (count == 0) {
    /* A run with nothing to move never reaches its end step: the chains added for bones that
     * are selected but hidden would stay in the pose. */
    if (autoik) {
      trans_autoik_clear(ob);
      t->flag &= ~TF_AUTOIK;
    }
    return;
  }
  t->flag |= TF_POSE;
  t->pose_object = ob;
  t->elements = static_cast<TransData *>(
      MEM_alloc_block_zeroed(sizeof(TransData) * size_t(count), "TransPoseBone"));
  t->extensions = static_cast<TransExtension *>(
      MEM_alloc_block_zeroed(sizeof(TransExtension) * size_t(count), "TransPoseBoneExt"));
  if (!t->elements || !t->extensions) {
    MEM_free_block(t->elements);
    MEM_free_block(t->extensions);
    t->elements = nullptr;
    t->extensions = nullptr;
    return;
  }
  t->count = count;
  int filled = 0;
  TRANS_LIST_FOREACH (bPoseChannel *, pchan, &ob->pose->chanbase) {
    if (filled == count) {
      break;
    }
    if (!pchan->bone || !(pchan->bone->flag & BONE_TRANSFORM)) {
      continue;
    }
    TransData *td = &t->elements[filled];
    // Has to be linked before the fill, which writes through this pointer.
    td->extension = &t->extensions[filled];
    td->value = nullptr;
    trans_pose_element_fill(t, pchan, ob, td);
    filled++;
  }
  // trans_autoik_add makes chains of full length; here they are cut to the length in the settings.
  if (autoik && t->settings) {
    TRANS_LIST_FOREACH (bPoseChannel *, pchan, &ob->pose->chanbase) {
      trans_autoik_adjust(pchan, t->settings->autoik_chainlen);
    }
  }
}

/* ---- Edit bones ---- */

static void trans_edit_bone_axes(const EditBone *ebo, float r_axes[3][3])
{
  float dir[3];
  QVI_v3_sub(dir, ebo->tail, ebo->head);
  QKE_bone_axis_roll_to_mat3(dir, ebo->roll, r_axes);
}

// The common start of the edit bone elements. It sets flag and axes outright, so the special
// values of a mode have to be written after this call.
static void trans_edit_bone_element(TransData *td, Object *obedit, const float object3[3][3],
                                    const float object3_inv[3][3])
{
  td->object = obedit;
  td->flag = TDF_SELECTED;
  QVI_m3_copy(td->to_global, object3);
  QVI_m3_copy(td->from_global, object3_inv);
  QVI_m3_identity(td->axes);
}

static void trans_edit_bone_point(TransData *td, EditBone *ebo, float *point, bool link)
{
  td->loc = point;
  QVI_v3_copy(td->loc_init, point);
  QVI_v3_copy(td->center, point);
  trans_edit_bone_axes(ebo, td->axes);
  td->link = link ? ebo : nullptr;
}

void trans_edit_bones_create(bContext * /*C*/, TransInfo *t)
{
  t->count = 0;
  Object *obedit = t->obedit;
  auto *arm = obedit ? static_cast<bArmature *>(obedit->data) : nullptr;
  if (!arm || !arm->edbo) {
    return;
  }
  const bool envelope_drawn = arm->drawtype == TRANS_ARM_ENVELOPE;
  // With envelopes drawn, scaling changes the radii of the bone ends and not their positions. The
  // mode is switched first, because the count and the fill below depend on it.
  if (t->mode == TFM_RESIZE && envelope_drawn) {
    t->mode = TFM_BONE_ENVELOPE;
  }
  const bool whole_bones = t->mode == TFM_BONESIZE || t->mode == TFM_BONE_ROLL;
  int count = 0;
  TRANS_LIST_FOREACH (EditBone *, ebo, arm->edbo) {
    // Stands before the filter, so hidden and locked bones get it as well.
    ebo->oldlength = ebo->length;
    if (!(ebo->layer & arm->layer) ||
        (ebo->flag & (TRANS_BONE_HIDDEN_A | TRANS_BONE_EDITMODE_LOCKED)))
    {
      continue;
    }
    // Sizes and roll belong to the bone as a whole and give one element; in the other modes each
    // selected end gives one. A fully selected bone thus counts 2 in a grab and 1 in a roll.
    if (whole_bones) {
      count += (ebo->flag & BONE_SELECTED) ? 1 : 0;
    }
    else {
      count += ((ebo->flag & BONE_TIPSEL) ? 1 : 0) +
               ((ebo->flag & TRANS_BONE_ROOTSEL) ? 1 : 0);
    }
  }
  if (count == 0) {
    return;
  }
  t->elements = static_cast<TransData *>(
      MEM_alloc_block_zeroed(sizeof(TransData) * size_t(count), "TransEditBone"));
  if (!t->elements) {
    return;
  }
  t->extensions = nullptr;
  float object3[3][3], object3_inv[3][3];
  QVI_m3_from_m4(object3, obedit->obmat);
  if (!QVI_m3_invert(object3_inv, object3)) {
    QVI_m3_identity(object3_inv);
  }
  int filled = 0;
  TRANS_LIST_FOREACH (EditBone *, ebo, arm->edbo) {
    // Has to stay the same test as in the counting loop, or the fill would run past the block.
    if (!(ebo->layer & arm->layer) ||
        (ebo->flag & (TRANS_BONE_HIDDEN_A | TRANS_BONE_EDITMODE_LOCKED)))
    {
      continue;
    }
    // Each selected end has a radius of its own, scaled as a single value about that end.
    if (t->mode == TFM_BONE_ENVELOPE) {
      if (ebo->flag & TRANS_BONE_ROOTSEL) {
        TransData *td = &t->elements[filled++];
        trans_edit_bone_element(td, obedit, object3, object3_inv);
        td->value = &ebo->rad_head;
        td->value_init = ebo->rad_head;
        QVI_v3_copy(td->center, ebo->head);
      }
      if (ebo->flag & BONE_TIPSEL) {
        TransData *td = &t->elements[filled++];
        trans_edit_bone_element(td, obedit, object3, object3_inv);
        td->value = &ebo->rad_tail;
        td->value_init = ebo->rad_tail;
        QVI_v3_copy(td->center, ebo->tail);
      }
      continue;
    }
    if (whole_bones) {
      if (!(ebo->flag & BONE_SELECTED)) {
        continue;
      }
      TransData *td = &t->elements[filled++];
      trans_edit_bone_element(td, obedit, object3, object3_inv);
      QVI_v3_copy(td->center, ebo->head);
      if (t->mode == TFM_BONE_ROLL) {
        td->value = &ebo->roll;
        td->value_init = ebo->roll;
        // Roll is an angle and not a vector, so the object's matrix must not act on it.
        QVI_m3_identity(td->to_global);
        QVI_m3_identity(td->from_global);
      }
      else if (envelope_drawn) {
        td->value = &ebo->dist;
        td->value_init = ebo->dist;
      }
      else {
        td->loc = &ebo->xwidth; /* with length and zwidth */
        QVI_v3_copy(td->loc_init, td->loc);
      }
      if (t->mode == TFM_BONESIZE) {
        float bone3[3][3];
        trans_edit_bone_axes(ebo, bone3);
        // The sizes run along the bone's own axes, so the mapping goes through those axes first
        // and then through the object. axes is the same matrix with its scale removed.
        QVI_m3_mul_chain(td->to_global, bone3, object3);
        if (!QVI_m3_invert(td->from_global, td->to_global)) {
          QVI_m3_identity(td->from_global);
        }
        QVI_m3_copy(td->axes, td->to_global);
        QVI_m3_normalize_axes(td->axes);
      }
      continue;
    }
    /* The roll follows the root's element, or the tip's when the root stays. */
    if (ebo->flag & BONE_TIPSEL) {
      TransData *td = &t->elements[filled++];
      trans_edit_bone_element(td, obedit, object3, object3_inv);
      // With both ends selected the tip's element gets a null link and the root's carries the
      // bone, so the roll is handled once per bone.
      trans_edit_bone_point(td, ebo, ebo->tail, !(ebo->flag & TRANS_BONE_ROOTSEL));
    }
    if (ebo->flag & TRANS_BONE_ROOTSEL) {
      TransData *td = &t->elements[filled++];
      trans_edit_bone_element(td, obedit, object3, object3_inv);
      trans_edit_bone_point(td, ebo, ebo->head, true);
    }
  }
  // Set last, so the early returns above leave the run with a count of 0.
  t->count = filled;
}
