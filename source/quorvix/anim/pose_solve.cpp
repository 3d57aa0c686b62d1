/* Pose channels built from an armature's bones, the per-channel and whole-pose solve, and the
 * conversions between pose space and a channel's own space. */

#include "QKE_armature.h"

#include "QKE_action.h"
#include "QKE_anim.h"
#include "QKE_constraint.h"
#include "QKE_ik.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_depsgraph.h"
#include "QKE_idprop.h"
#include "QKE_object_hooks.h"
#include "QKE_object_transform.h"
#include "QKE_lattice.h"
#include "QVI_listbase.h"
#include "QVI_math_transform.h"
#include "QVI_noise.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "QKE_spline_ik.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_legacy_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

/* Channel flag bits a solve recomputes. */
constexpr int POSE_IKTREE = 0x2000;
// Bits that survive the start of a solve. ANDing a channel's flag with it drops 0x200, 0x400,
// 0x2000 and 0x8000, so POSE_IKTREE from the previous solve cannot make a channel run a tree that
// no longer exists.
constexpr int POSE_SOLVE_CLEAR_MASK = 0x59FF;

constexpr int ACTSTRIP_HOLDLASTFRAME = 0x8;
constexpr int ACTSTRIP_MUTE = 0x40;
constexpr int ACTSTRIP_MOD_DEFORM = 0;
constexpr int ACTSTRIP_MOD_NOISE = 1;

// Binds bone and its descendants to channels found or made by name, and returns how many were
// bound. A bone with two childless children gives 3. If no channel can be had for a bone, its
// whole subtree is left out and counts 0.
static int rebuild_channels_walk(bPose *pose, Bone *bone, bPoseChannel *parent)
{
  bPoseChannel *pchan = QKE_pose_channel_verify(pose, bone->name);
  if (!pchan) {
    return 0;
  }
  pchan->bone = bone;
  pchan->parent = parent;
  int counter = 1;
  for (Bone *child = static_cast<Bone *>(bone->childbase.first); child; child = child->next) {
    counter += rebuild_channels_walk(pose, child, pchan);
    if (child->flag & BONE_CONNECTED) {
      // Runs after the child's own walk, so its channel can be looked up by name. With several
      // connected children the last one in the list wins.
      pchan->child = QKE_pose_channel_lookup(pose, child->name);
    }
  }
  return counter;
}

/* ID properties of src with the values of old kept where names match; old is freed. */
static IDProperty *proxy_properties_take(const IDProperty *src, IDProperty *old)
{
  IDProperty *props = src ? IDP_duplicate(src) : nullptr;
  if (props && old) {
    IDP_group_sync_values(props, old);
  }
  // The old group is freed even when src has no properties, in which case the channel ends up with
  // none. The caller must drop its own pointer to old.
  if (old) {
    IDP_free_property(old);
  }
  return props;
}

// Channels on a protected layer are replaced by the source's channel of the same name, while other
// channels take just the custom shape and the set of properties. The first loop changes nothing,
// so a protected channel absent from the source leaves this pose as it was.
void QKE_pose_proxy_sync(Object *ob, Object *from, int layer_protected)
{
  if (!ob || !ob->pose || !from || !from->pose) {
    return;
  }
  bPose *pose = ob->pose;
  bPose *src = from->pose;
  bool missing = false;
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (pchan->bone && (pchan->bone->layer & layer_protected) &&
        !QKE_pose_channel_lookup(src, pchan->name)) {
      printf("failed to sync proxy armature because '%s' is missing pose channel '%s'\n",
             from->id.name + 2, pchan->name);
      missing = true;
    }
  }
  if (missing) {
    return;
  }
  if (pose->proxy_layer) {
    if (bArmature *arm = QKE_object_armature_data(ob)) {
      arm->layer = pose->proxy_layer;
    }
  }
  // This acts on the source's own pose, not on a copy, and comes before any channel is read, so
  // the channels taken below carry the values it leaves.
  QKE_pose_reset_to_rest(src);
  QVI_list_free_links(&pose->agroups);
  QVI_list_duplicate(&pose->agroups, &src->agroups);
  pose->active_group = src->active_group;

  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    bPoseChannel *pchanp = QKE_pose_channel_lookup(src, pchan->name);
    if (!pchanp) {
      continue;
    }
    if (pchan->bone && (pchan->bone->layer & layer_protected)) {
      // A shallow copy brings over the source's settings. List links, relations and bone are then
      // put back to this channel's own, because the source's pointers lead into the other pose.
      bPoseChannel taken = *pchanp;
      taken.next = pchan->next;
      taken.prev = pchan->prev;
      taken.parent = pchan->parent;
      taken.child = pchan->child;
      taken.bone = pchan->bone;
      /* Buffers the source owns stay with it; the solve rebuilds them. */
      taken.path = nullptr;
      taken.mpath = nullptr;
      taken.iktree.first = taken.iktree.last = nullptr;
      taken.b_bone_mats = nullptr;
      taken.dual_quat = nullptr;
      taken.b_bone_dual_quats = nullptr;
      taken.prop = proxy_properties_take(pchanp->prop, pchan->prop);
      // The helper has already freed this group, so the pointer must be gone before the channel is
      // released below.
      pchan->prop = nullptr;

      taken.constraints.first = taken.constraints.last = nullptr;
      if (QKE_object_hooks.constraint_list_duplicate) {
        QKE_object_hooks.constraint_list_duplicate(&taken.constraints, &pchanp->constraints, 1);
      }
      // Local constraints move over to the new list instead of being freed with the old one. They
      // land behind the source's: copied A and B plus local C give A, B, C. The next pointer is
      // read first because pushing a constraint onto another list relinks it.
      for (bConstraint *con = static_cast<bConstraint *>(pchan->constraints.first); con;) {
        bConstraint *next = con->next;
        if (con->flag & CONSTRAINT_PROXY_LOCAL) {
          QVI_list_unlink(&pchan->constraints, con);
          QVI_list_push_back(&taken.constraints, con);
        }
        con = next;
      }
      // Runs on the joined list, so references to the source object are redirected in the kept
      // local constraints as well as in the copied ones.
      QKE_constraint_list_retarget(&taken.constraints, from, ob);
      // Release comes after the local constraints have left the list and before the overwrite,
      // which would otherwise lose the pointers to what the old channel still owns.
      QKE_pose_channel_release(pchan);
      *pchan = taken;
    }
    else {
      pchan->custom = pchanp->custom;
      pchan->custom_tx = pchanp->custom_tx;
      pchan->prop = proxy_properties_take(pchanp->prop, pchan->prop);
    }
  }
}

// Brings the channel list in line with the armature's bones, keeping existing channels, and their
// settings, for bones that still exist. A failed pose allocation returns with ob->pose still null,
// so callers have to test it again.
void QKE_pose_rebuild_channels(Object *ob, bArmature *arm)
{
  if (!ob || !arm) {
    return;
  }
  if (!ob->pose) {
    ob->pose = MEM_calloc_struct<bPose>("new pose");
    if (!ob->pose) {
      return;
    }
    if (QKE_object_hooks.animviz_settings_init) {
      QKE_object_hooks.animviz_settings_init(&ob->pose->avs);
    }
  }
  bPose *pose = ob->pose;
  QKE_armature_bones_repair(arm);
  // Clearing the bone pointers marks each channel as stale. The walk below sets them again for
  // bones that exist, and whatever is still null afterwards has lost its bone and is removed.
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    pchan->bone = nullptr;
    pchan->child = nullptr;
  }
  int counter = 0;
  for (Bone *bone = static_cast<Bone *>(arm->bonebase.first); bone; bone = bone->next) {
    counter += rebuild_channels_walk(pose, bone, nullptr);
  }
  bool removed = false;
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;) {
    bPoseChannel *next = pchan->next;
    if (!pchan->bone) {
      QKE_pose_channel_release(pchan);
      // References to the channel elsewhere are dealt with while its address is still valid,
      // before the unlink frees the block.
      QKE_id_data_block_freed(&ob->id, pchan);
      QVI_list_unlink_free(&pose->chanbase, pchan);
      removed = true;
    }
    pchan = next;
  }
  // The name lookup table may still point at the freed channels, so it is dropped when at least
  // one was removed.
  if (removed) {
    QKE_pose_channels_hash_release(pose);
  }
  if (ob->proxy) {
    if (QKE_object_hooks.proxy_take_drivers) {
      QKE_object_hooks.proxy_take_drivers(ob, ob->proxy);
    }
    QKE_pose_proxy_sync(ob, ob->proxy, arm->layer_protected);
  }
  // This has to follow the proxy sync, which can replace whole constraint lists and would leave
  // flags computed earlier out of date.
  QKE_pose_constraint_flags_refresh(pose);
  if (counter > 1) {
    DAG_pose_channels_sort(ob);
  }
  // Clears the bit that makes QKE_pose_solve call this function, so the next solve does not
  // rebuild again.
  pose->flag &= ~0x1;
  pose->flag |= 0x20;
}

// Recomputes each channel's constflag from its constraint list. Pose bit 0x8 is cleared first and
// set again only by a follow-path constraint that targets a curve, so removing the last such
// constraint also removes the bit.
void QKE_pose_constraint_flags_refresh(bPose *pose)
{
  if (!pose) {
    return;
  }
  pose->flag &= ~0x8;
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    pchan->constflag = 0;
    for (bConstraint *con = static_cast<bConstraint *>(pchan->constraints.first); con;
         con = con->next) {
      if (con->type == CONSTRAINT_TYPE_KINEMATIC) {
        pchan->constflag |= 0x1;
        auto *data = static_cast<bKinematicConstraint *>(con->data);
        // A kinematic constraint gets the extra bit 0x8 when it has no usable goal: no data, no
        // target object, or an armature target without a bone name.
        if (!data || !data->tar ||
            (data->tar->type == OB_ARMATURE && data->subtarget[0] == '\0')) {
          pchan->constflag |= 0x8;
        }
        // A negative rootbone asks for the chain length to be worked out here. The walk counts up
        // to and including the first bone that is not connected to its parent. For C connected to
        // B connected to a loose A, starting at C gives 3 and starting at C's parent gives 2. The
        // result is no longer negative, so later refreshes keep it.
        if (data && data->rootbone < 0) {
          short count = 0;
          for (bPoseChannel *walk = (data->flag & 0x1) ? pchan : pchan->parent; walk;
               walk = walk->parent) {
            count++;
            if (!walk->bone || !(walk->bone->flag & BONE_CONNECTED)) {
              break;
            }
          }
          data->rootbone = count;
        }
      }
      else if (con->type == CONSTRAINT_TYPE_FOLLOWPATH) {
        pchan->constflag |= 0x2;
        auto *data = static_cast<bFollowPathConstraint *>(con->data);
        if (data && data->tar && data->tar->type == OB_CURVE) {
          pose->flag |= 0x8;
        }
      }
      else if (con->type == CONSTRAINT_TYPE_SPLINEIK) {
        pchan->constflag |= 0x20;
      }
      else {
        pchan->constflag |= 0x2;
      }
    }
  }
}

bPoseChannel *QKE_pose_channel_of_active_bone(Object *ob)
{
  bArmature *arm = QKE_object_armature_data(ob);
  if (!arm || !ob->pose || !arm->act_bone) {
    return nullptr;
  }
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (pchan->bone == arm->act_bone) {
      // A bone that shares no layer bit with the armature yields null even though it is active:
      // bone layer 0x4 against armature layers 0x3 gives 0.
      return (pchan->bone->layer & arm->layer) ? pchan : nullptr;
    }
  }
  return nullptr;
}

/* ---- Local transform and spaces ---- */

static void channel_rotation_m3(const bPoseChannel *pchan, float rot[3][3])
{
  // The same coding of rotmode is used throughout: above zero is an Euler order, -1 is axis and
  // angle, and the remaining values mean quaternion. Only the fields of the current mode are read.
  if (pchan->rotmode > 0) {
    QVI_euler_order_to_m3(rot, pchan->eul, pchan->rotmode);
  }
  else if (pchan->rotmode == -1) {
    QVI_axis_angle_to_m3(rot, pchan->rotAxis, pchan->rotAngle);
  }
  else {
    float q[4];
    // Normalized on a copy, so the stored, possibly unnormalized quaternion keeps its values.
    QVI_quat_copy(q, pchan->quat);
    QVI_quat_normalize(q);
    QVI_quat_to_m3(rot, q);
  }
}

void QKE_pose_channel_local_matrix(const bPoseChannel *pchan, float out[4][4])
{
  float smat[3][3], rmat[3][3], tmat[3][3];
  QVI_m3_from_scale(smat, pchan->size);
  channel_rotation_m3(pchan, rmat);
  // Scale is applied before rotation, so it acts along the bone's own axes and causes no shear
  // here.
  QVI_m3_mul(tmat, rmat, smat);
  QVI_m4_from_m3(out, tmat);
  // A connected bone's location is ignored, which keeps its head on the parent's tail. A channel
  // without a bone does use its location.
  if (!(pchan->bone && (pchan->bone->flag & BONE_CONNECTED))) {
    QVI_v3_copy(out[3], pchan->loc);
  }
}

void QKE_pose_channel_update_local(bPoseChannel *pchan)
{
  QKE_pose_channel_local_matrix(pchan, pchan->chan_mat);
}

// Splits mat into location, scale and rotation, and writes the rotation into the fields of the
// channel's current mode. The fields of the other modes keep their old values.
void QKE_pose_channel_apply_matrix(bPoseChannel *pchan, const float mat[4][4])
{
  QVI_v3_copy(pchan->loc, mat[3]);
  QVI_m4_axis_lengths(pchan->size, mat);
  if (pchan->rotmode > 0) {
    QVI_m4_to_euler_order(pchan->eul, pchan->rotmode, mat);
  }
  else if (pchan->rotmode == -1) {
    float q[4];
    QVI_m4_to_quat(q, mat);
    QVI_quat_to_axis_angle(pchan->rotAxis, &pchan->rotAngle, q);
  }
  else {
    QVI_m4_to_quat(pchan->quat, mat);
  }
}

// Takes the channel's own transform out of pose_mat, which leaves what rest pose, parents and
// constraints contribute, then removes that remainder from the input. Passing pose_mat itself
// therefore gives back the channel's own location, rotation and scale as a matrix.
void QKE_pose_mat_to_channel_space(const bPoseChannel *pchan, const float in[4][4],
                                   float out[4][4])
{
  float smat[3][3], rmat[3][3], tmat[3][3], xmat[4][4], xinv[4][4], diff[4][4], diff_inv[4][4];
  QVI_m3_from_scale(smat, pchan->size);
  channel_rotation_m3(pchan, rmat);
  QVI_m3_mul(tmat, rmat, smat);
  QVI_m4_from_m3(xmat, tmat);
  // Location goes in for connected bones too, unlike in QKE_pose_channel_local_matrix, so the two
  // matrices differ when such a bone has a nonzero loc.
  QVI_v3_copy(xmat[3], pchan->loc);
  QVI_m4_invert(xinv, xmat);
  QVI_m4_mul(diff, xinv, pchan->pose_mat);
  QVI_m4_invert(diff_inv, diff);
  QVI_m4_mul(out, in, diff_inv);
}

void QKE_pose_loc_to_channel_space(const bPoseChannel *pchan, const float in[3], float out[3])
{
  float mat[4][4], res[4][4];
  QVI_m4_identity(mat);
  QVI_v3_copy(mat[3], in);
  QKE_pose_mat_to_channel_space(pchan, mat, res);
  QVI_v3_copy(out, res[3]);
}

void QKE_rotation_mode_convert(float quat[4], float eul[3], float axis[3], float *angle,
                               short old_mode, short new_mode)
{
  // Changing from one Euler order to another leaves the three angles exactly as they are; no
  // conversion between orders takes place.
  if (old_mode == new_mode || (old_mode > 0 && new_mode > 0)) {
    return;
  }
  if (new_mode == 0) {
    if (old_mode == -1) {
      QVI_axis_angle_to_quat(quat, axis, *angle);
    }
    else {
      QVI_euler_order_to_quat(quat, eul, old_mode);
    }
  }
  else if (new_mode == -1) {
    if (old_mode > 0) {
      QVI_euler_order_to_axis_angle(axis, angle, eul, old_mode);
    }
    else {
      QVI_quat_to_axis_angle(axis, angle, quat);
    }
    if (fabsf(axis[0] - axis[1]) < FLT_EPSILON && fabsf(axis[1] - axis[2]) < FLT_EPSILON) {
      axis[0] = 0.0f;
      axis[1] = 1.0f;
      axis[2] = 0.0f;
    }
  }
  else {
    if (old_mode == -1) {
      QVI_axis_angle_to_euler_order(eul, new_mode, axis, *angle);
    }
    else {
      QVI_quat_to_euler_order(eul, new_mode, quat);
    }
  }
}

/* ---- Legacy action-strip modifiers ---- */

static bool strip_covers(const bActionStrip *strip, float frame)
{
  // Both ends count as inside, so two strips that meet at frame 10 both cover it. strip_applies
  // settles that tie in favour of the later one.
  return frame >= strip->start && frame <= strip->end;
}

/* Whether strip acts at frame: inside its range, or past its end while holding and not taken
 * over by a later strip; at its very end it gives way to a strip starting there. */
static bool strip_applies(const bActionStrip *strip, float frame)
{
  const bool held = frame > strip->end && (strip->flag & ACTSTRIP_HOLDLASTFRAME);
  if (!strip_covers(strip, frame) && !held) {
    return false;
  }
  for (const bActionStrip *later = strip->next; later; later = later->next) {
    if (later->flag & ACTSTRIP_MUTE) {
      continue;
    }
    // A held strip loses to a later one that covers the frame or is itself holding past its end.
    // With A at 1-10 and B at 20-30, both holding, A acts at frame 15, but at 25 and at 40 B has
    // taken over. Muted later strips were skipped above and displace nothing.
    if (held && (strip_covers(later, frame) ||
                 (frame >= later->start && (later->flag & ACTSTRIP_HOLDLASTFRAME)))) {
      return false;
    }
    if (frame == strip->end && later->start == frame) {
      return false;
    }
  }
  return true;
}

/* Three noise deltas of p, one per component raised by nor. */
static void strip_noise_deltas(const bActionModifier *amod, const float p[3], float nor,
                               float out[3])
{
  for (int c = 0; c < 3; c++) {
    float q[3] = {p[0], p[1], p[2]};
    q[c] += nor;
    out[c] = QVI_noise_generic(amod->noisesize, q[0], q[1], q[2], 0, 0) - nor;
  }
}

static void strip_modifier_noise(const bActionModifier *amod, bPoseChannel *pchan)
{
  // A turbulence of 50 gives 0.25. This value both shifts the noise sample points and is
  // subtracted from the noise.
  const float nor = amod->turbul / 200.0f;
  float loc[3], eul[3], eul_old[3], size[3], delta[3];
  QVI_v3_copy(loc, pchan->pose_mat[3]);
  QVI_m4_to_euler(eul, pchan->pose_mat);
  QVI_v3_copy(eul_old, eul);
  QVI_m4_axis_lengths(size, pchan->pose_mat);

  // The order of the three parts matters. Rotation rebuilds the whole matrix from loc, eul and
  // size, so it must see the changed size, and location comes last because the rebuild would
  // overwrite it.
  if (amod->channels & 0x4) {
    strip_noise_deltas(amod, size, nor, delta);
    for (int c = 0; c < 3; c++) {
      const float old = size[c];
      size[c] += delta[c];
      // An axis of zero length has no direction to scale and would divide by zero, so it stays
      // zero.
      if (old != 0.0f) {
        QVI_v3_scale(pchan->pose_mat[c], pchan->pose_mat[c], size[c] / old);
      }
    }
  }
  if (amod->channels & 0x2) {
    strip_noise_deltas(amod, eul, nor, delta);
    QVI_euler_make_compatible(delta, eul_old);
    QVI_v3_add(eul, eul, delta);
    QVI_euler_make_compatible(eul, eul_old);
    QVI_m4_from_loc_euler_size(pchan->pose_mat, loc, eul, size);
  }
  if (amod->channels & 0x1) {
    strip_noise_deltas(amod, loc, nor, delta);
    QVI_v3_add(pchan->pose_mat[3], loc, delta);
  }
}

static void strip_modifier_path_deform(Scene *scene, Object *ob, const bActionModifier *amod,
                                       bPoseChannel *pchan)
{
  if (!amod->ob || amod->ob->type != OB_CURVE || amod->channel[0] == '\0') {
    return;
  }
  float co[3], rot[3][3], pose3[3][3], result[3][3];
  QVI_v3_copy(co, pchan->bone->arm_mat[3]);
  QVI_m3_identity(rot);
  QKE_curve_deform_vector(scene, amod->ob, ob, pchan->bone->arm_mat[3], co, rot,
                          amod->no_rot_axis);
  QVI_m3_from_m4(pose3, pchan->pose_mat);
  QVI_m3_mul(result, rot, pose3);
  for (int i = 0; i < 3; i++) {
    QVI_v3_copy(pchan->pose_mat[i], result[i]);
  }
}

// Modifiers run in strip order and then list order, each working on the pose_mat left by the one
// before, so reordering strips can change the result.
static void pose_channel_strip_modifiers(Scene *scene, Object *ob, bPoseChannel *pchan)
{
  const float frame = float(scene->r.cfra);
  for (bActionStrip *strip = static_cast<bActionStrip *>(ob->nlastrips.first); strip;
       strip = strip->next) {
    if (!strip_applies(strip, frame)) {
      continue;
    }
    for (bActionModifier *amod = static_cast<bActionModifier *>(strip->modifiers.first); amod;
         amod = amod->next) {
      if (strcmp(amod->channel, pchan->name) != 0) {
        continue;
      }
      if (amod->type == ACTSTRIP_MOD_NOISE) {
        strip_modifier_noise(amod, pchan);
      }
      else if (amod->type == ACTSTRIP_MOD_DEFORM) {
        strip_modifier_path_deform(scene, ob, amod, pchan);
      }
    }
  }
}

/* ---- Solving ---- */

void QKE_pose_channel_solve(Scene *scene, Object *ob, bPoseChannel *pchan, float ctime,
                            int with_extras)
{
  // The parent's pose_mat is read below and must already be solved, so channels have to be visited
  // parents first.
  Bone *bone = pchan->bone;
  if (!bone) {
    return;
  }
  if (with_extras) {
    QKE_pose_channel_local_matrix(pchan, pchan->chan_mat);
  }
  else {
    // Without extras the channel's own rotation and scale are left out, and strip modifiers and
    // constraints are skipped further down.
    QVI_m4_identity(pchan->chan_mat);
  }

  bPoseChannel *parent = pchan->parent;
  if (parent && parent->bone) {
    const Bone *pbone = parent->bone;
    float offset[4][4];
    // Builds the bone's rest placement relative to its parent. The head is stored relative to the
    // parent's tail, so the parent's length is added along Y: with a parent of length 2, a head at
    // (0, 0.5, 0) becomes (0, 2.5, 0).
    QVI_m4_from_m3(offset, bone->bone_mat);
    offset[3][0] = bone->head[0];
    offset[3][1] = bone->head[1] + pbone->length;
    offset[3][2] = bone->head[2];

    float pmat[4][4];
    // A hinge bone follows the parent's rest matrix and so ignores its posed rotation and scale.
    // The no-scale case keeps the posed rotation but brings the axes to unit length.
    if (bone->flag & BONE_HINGE) {
      QVI_m4_copy(pmat, pbone->arm_mat);
    }
    else if (bone->flag & BONE_NO_SCALE) {
      QVI_m4_copy(pmat, parent->pose_mat);
      QVI_m4_normalize_axes(pmat);
    }
    else {
      QVI_m4_copy(pmat, parent->pose_mat);
    }
    QVI_m4_mul_chain(pchan->pose_mat, pmat, offset, pchan->chan_mat);

    // The replaced parent matrix would also misplace the head, so it is computed again from the
    // parent's real pose. For an unrotated parent at the origin with length 1 and scale 2, the
    // head belongs at y = 2, where the normalized matrix would put it at 1.
    if (bone->flag & (BONE_HINGE | BONE_NO_SCALE | BONE_NO_LOCAL_LOCATION)) {
      float head[3], loc[3];
      QVI_m4_transform_point_to(head, parent->pose_mat, offset[3]);
      QVI_v3_copy(loc, pchan->loc);
      // Location normally follows the bone's rest axes. With BONE_NO_LOCAL_LOCATION that turn is
      // skipped, and the location is read along the parent's axes.
      if (!(bone->flag & BONE_NO_LOCAL_LOCATION)) {
        QVI_m4_transform_direction(offset, loc);
      }
      QVI_m4_transform_direction((bone->flag & BONE_HINGE) ? pbone->arm_mat : parent->pose_mat,
                                 loc);
      QVI_v3_add(pchan->pose_mat[3], head, loc);
    }
  }
  else {
    QVI_m4_mul(pchan->pose_mat, pchan->chan_mat, bone->arm_mat);
    if (bone->flag & BONE_NO_LOCAL_LOCATION) {
      QVI_v3_add(pchan->pose_mat[3], pchan->loc, bone->arm_mat[3]);
    }
    // Added to parentless bones only, since their children pick it up through the parent's
    // pose_mat.
    if (!(bone->flag & BONE_NO_CYCLICOFFSET) && ob->pose) {
      QVI_v3_add(pchan->pose_mat[3], pchan->pose_mat[3], ob->pose->cyclic_offset);
    }
  }

  if (with_extras && scene) {
    pose_channel_strip_modifiers(scene, ob, pchan);
  }
  // Constraints see the result of the strip modifiers. A connected bone gets its head back
  // afterwards, so a constraint can turn or scale it but not pull it off its parent.
  if (with_extras && pchan->constraints.first) {
    float head[3];
    QVI_v3_copy(head, pchan->pose_mat[3]);
    QKE_pose_channel_constraints_solve(scene, ob, pchan, ctime);
    if (bone->flag & BONE_CONNECTED) {
      QVI_v3_copy(pchan->pose_mat[3], head);
    }
  }

  // Derived last, from the final matrix. The Y axis carries the scale, so a bone of length 2 with
  // a Y axis of length 1.5 has its tail 3 units from its head.
  QVI_v3_copy(pchan->pose_head, pchan->pose_mat[3]);
  QVI_v3_madd(pchan->pose_tail, pchan->pose_head, pchan->pose_mat[1], bone->length);
}

void QKE_pose_solve(Scene *scene, Object *ob)
{
  if (!ob || ob->type != OB_ARMATURE || !scene) {
    return;
  }
  bArmature *arm = static_cast<bArmature *>(ob->data);
  if (!arm) {
    return;
  }
  if (!ob->pose || (ob->pose->flag & 0x1)) {
    QKE_pose_rebuild_channels(ob, arm);
  }
  bPose *pose = ob->pose;
  // The rebuild may have failed to allocate a pose.
  if (!pose) {
    return;
  }
  const float ctime = QKE_scene_frame_to_time(scene, ob, float(scene->r.cfra), 0.0f);

  // While the armature is being edited, or its flag bit 0x1 is set, channels take the rest
  // matrices and no trees or constraints run.
  if (arm->edbo || (arm->flag & 0x1)) {
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
         pchan = pchan->next) {
      if (Bone *bone = pchan->bone) {
        QVI_m4_copy(pchan->pose_mat, bone->arm_mat);
        QVI_v3_copy(pchan->pose_head, bone->arm_head);
        QVI_v3_copy(pchan->pose_tail, bone->arm_tail);
      }
    }
  }
  else {
    // Refreshed ahead of the trees, because the spline solve uses imat to bring curve points into
    // armature space.
    QVI_m4_invert(ob->imat, ob->obmat);
    // Old tree marks must go before the two init calls, since those set them anew on the tree
    // roots.
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
         pchan = pchan->next) {
      pchan->flag &= POSE_SOLVE_CLEAR_MASK;
    }
    QKE_ik_initialize_trees(scene, ob, ctime);
    splineik_init_trees(scene, ob, ctime);
    // Relies on the list having parents before children. A tree's root is reached first and solves
    // the whole chain; the bones it marks POSE_DONE_TREE are then passed over here, so the plain
    // solve does not undo their result.
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
         pchan = pchan->next) {
      if (pchan->flag & POSE_IKTREE) {
        QKE_ik_execute_tree(scene, ob, pchan, ctime);
      }
      /* A root of both kinds of tree runs both: the spline trees are freed by their run. */
      if (pchan->flag & POSE_IKSPLINE) {
        splineik_tree_execute(scene, ob, pchan, ctime);
      }
      else if (!(pchan->flag & (POSE_IKTREE | POSE_DONE_TREE))) {
        QKE_pose_channel_solve(scene, ob, pchan, ctime, 1);
      }
    }
    QKE_ik_release_trees(scene, ob, ctime);
  }

  // From here on chan_mat no longer holds the channel's local transform but the change from rest
  // to pose. A bone whose pose_mat equals its arm_mat gets the identity.
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (Bone *bone = pchan->bone) {
      float inv[4][4];
      QVI_m4_invert(inv, bone->arm_mat);
      QVI_m4_mul(pchan->chan_mat, inv, pchan->pose_mat);
    }
  }
}
