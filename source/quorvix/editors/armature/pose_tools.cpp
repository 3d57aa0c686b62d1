/* Pose-mode tools on whole channels: apply the pose as rest, apply the visual transform, clear
 * location, rotation and scale, flip quaternions, bone paths, bone groups and the pose copy
 * buffer. */

#include "armature_intern.h"

#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_idprop.h"
#include "QKE_main.h"
#include "QKE_motion_path.h"
#include "QKE_object_transform.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"
#include "transform_services.h"

#include "armature_types.h"
#include "bone_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"

#include <cmath>
#include <cstring>
#include <vector>

// Operator callbacks that change pose channels directly, then tag the object or solve its pose and
// send a notifier so that views follow. The work mostly runs over the selected channels from the
// context, while applying the pose as rest, clearing paths and copying walk the whole channel
// list. Clearing, quaternion flips and pasting share one keying path: autokey_channel decides and
// marks the bone, keyingset_apply inserts the keys. Copy and paste meet in g_pose_copybuf, which
// holds a whole pose whose channels carry POSE_COPY_MARK if they were selected and on a visible
// layer. The POSE_OT functions at the end bind these callbacks to operator types.
#define POSE_LOC_X 0x1
#define POSE_ROT_X 0x8
#define POSE_ROT_Y 0x10
#define POSE_ROT_Z 0x20
// The x bit of each lock group is shifted by the axis index in the clear functions, so x, y and z
// must stay adjacent: 0x40 << 2 gives 0x100 for the z scale.
#define POSE_SCALE_X 0x40
#define POSE_ROT_W 0x200
#define POSE_ROT_4D 0x400
// Lives in the channel's flag, not in protectflag like the bits above. copy_exec sets it and
// paste_exec reads it back from the buffer.
#define POSE_COPY_MARK 0x800

namespace {

/* The program-wide pose copy buffer. */
bPose *g_pose_copybuf = nullptr;

std::vector<bPoseChannel *> selected_channels(bContext *C)
{
  return armature_context_items<bPoseChannel>(C, "selected_pose_bones");
}

// Without a scene the keys and solves fall back to frame 0.
float scene_frame(Scene *scene)
{
  return scene ? float(scene->r.cfra) : 0.0f;
}

/* Whether automatic keying may key ob now; the channel's bone keeps a mark when it may not. */
bool autokey_channel(Scene *scene, Object *ob, bPoseChannel *pchan)
{
  // A hook that is not installed counts as a refusal, so the bone then gets the mark as well.
  const bool allowed = TRANS_service_hooks.anim_autokey_allowed &&
                       TRANS_service_hooks.anim_autokey_allowed(scene, &ob->id);
  if (pchan->bone) {
    if (allowed) {
      pchan->bone->flag &= ~BONE_NO_SELECT_KEYED;
    }
    else {
      pchan->bone->flag |= BONE_NO_SELECT_KEYED;
    }
  }
  return allowed;
}

// The two null arguments are the channel and the action, so the call names neither a single
// channel nor a particular action.
void keyingset_apply(bContext *C, const char *name, Scene *scene)
{
  pose_builtin_keyingset_key(C, CTX_get_active_object(C), nullptr, nullptr, name,
                             scene_frame(scene));
}

/* ---- Apply pose as rest ---- */

float roll_from_pose(const float pose_mat[4][4], const float dir[3])
{
  // Finds the roll that makes an edit bone along dir match the posed orientation. A zero-roll
  // matrix for dir is inverted and combined with the rotation part of pose_mat; the y angle of
  // what remains is the roll.
  float m[3][3], minv[3][3], p[3][3], d[3][3];
  QKE_bone_axis_roll_to_mat3(dir, 0.0f, m);
  QVI_m3_invert(minv, m);
  QVI_m3_from_m4(p, pose_mat);
  armature_m3_product(d, p, minv);
  float e1[3], e2[3];
  // One rotation has two Euler readings, and the one with the smaller sum of absolute angles is
  // used. With (3.14, 0.2, 3.14) against (0, 2.94, 0) the sums are 6.48 and 2.94, so the roll is
  // 2.94. On a tie the first reading wins.
  QVI_m3_to_euler_order_pair(e1, e2, d, QVI_EULER_XYZ);
  const float s1 = std::fabs(e1[0]) + std::fabs(e1[1]) + std::fabs(e1[2]);
  const float s2 = std::fabs(e2[0]) + std::fabs(e2[1]) + std::fabs(e2[2]);
  return s1 > s2 ? e2[1] : e1[1];
}

// Resets all three rotation forms whatever rotmode is, so no old rotation reappears when the mode
// changes later. The axis becomes y, not zero, because a zero axis has no direction.
void channel_reset(bPoseChannel *pchan)
{
  QVI_v3_zero(pchan->loc);
  QVI_v3_zero(pchan->eul);
  QVI_quat_identity(pchan->quat);
  pchan->rotAngle = 0.0f;
  pchan->rotAxis[0] = pchan->rotAxis[2] = 0.0f;
  pchan->rotAxis[1] = 1.0f;
  pchan->size[0] = pchan->size[1] = pchan->size[2] = 1.0f;
}

int armature_apply_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  bArmature *arm = armature_of(ob);
  if (!arm) {
    return OPERATOR_CANCELLED;
  }
  // Both the object's pose and the armature's bones are written below, so a library link on either
  // one stops the operator.
  if (ob->id.lib || arm->id.lib) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Cannot apply pose to lib-linked armature.");
    return OPERATOR_CANCELLED;
  }
  // The rest pose is rewritten through temporary edit bones: make them, move them onto the posed
  // bones, load them back into the armature, then free them.
  ED_armature_editbones_make(ob);
  if (ob->pose) {
    for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
         pchan = pchan->next) {
      EditBone *eb = ED_armature_editbone_find_named(arm->edbo, pchan->name);
      // A channel without an edit bone of the same name keeps its pose values, as there is no rest
      // bone to absorb them.
      if (!eb) {
        continue;
      }
      QVI_v3_copy(eb->head, pchan->pose_head);
      QVI_v3_copy(eb->tail, pchan->pose_tail);
      float dir[3];
      QVI_v3_sub(dir, eb->tail, eb->head);
      // The roll needs the new direction, so head and tail are copied first. The channel is reset
      // afterwards because its offset is now part of the rest bone; keeping both would apply the
      // pose twice.
      eb->roll = roll_from_pose(pchan->pose_mat, dir);
      channel_reset(pchan);
      eb->flag |= BONE_NO_SELECT_KEYED;
    }
  }
  ED_armature_editbones_load(ob);
  ED_armature_editbones_free(arm);
  // The solve has to follow the load, so that pose matrices come from the new rest bones before
  // the children below are evaluated against them.
  QKE_pose_solve(scene, ob);
  if (Main *bmain = QKE_globals.main) {
    // Objects parented to a bone would shift when its rest matrix changes, so each one gets its
    // parent inverse rebuilt. The low four bits of partype hold the parent kind.
    for (Object *child = static_cast<Object *>(bmain->objects.first); child;
         child = reinterpret_cast<Object *>(child->id.next)) {
      if (child->parent != ob || (child->partype & 0xf) != PARBONE) {
        continue;
      }
      // The child's own transform is first set from its current obmat. Then parentinv becomes the
      // inverse of the parent-only matrix in work, so that the parent's contribution is cancelled
      // and the child stays in place.
      QKE_object_set_transform_from_matrix(child, child->obmat);
      Object work;
      QKE_object_evaluate_parent_only(scene, child, &work);
      QVI_m4_invert(child->parentinv, work.obmat);
    }
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return OPERATOR_FINISHED;
}

/* ---- Visual transform ---- */

int visual_transform_apply_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  if (!armature_of(ob)) {
    return OPERATOR_CANCELLED;
  }
  const float frame = scene_frame(scene);
  for (bPoseChannel *pchan : selected_channels(C)) {
    // Solves the channel twice, with last argument 1 and then 0, to get the final matrix w and the
    // base matrix b. As delta is w times the inverse of b, delta times b gives w again: a final x
    // of 5 over a base x of 2 leaves a delta of 3.
    QKE_pose_channel_solve(scene, ob, pchan, frame, 1);
    float w[4][4], b[4][4], binv[4][4], delta[4][4];
    QVI_m4_copy(w, pchan->pose_mat);
    QKE_pose_channel_solve(scene, ob, pchan, frame, 0);
    QVI_m4_copy(b, pchan->pose_mat);
    QVI_m4_invert(binv, b);
    QVI_m4_mul(delta, w, binv);
    QKE_pose_channel_apply_matrix(pchan, delta);
    // pose_mat still holds the result of the solve with 0, so the channel is solved again from its
    // new values before the next one is handled.
    QKE_pose_channel_solve(scene, ob, pchan, frame, 1);
  }
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return OPERATOR_FINISHED;
}

} // namespace

/* ---- Clearing ---- */

void pose_clear_loc(bPoseChannel *pchan)
{
  // Each axis has its own lock bit: 0x1, 0x2 and 0x4 for x, y and z. A locked axis keeps its
  // value.
  for (int i = 0; i < 3; i++) {
    if (!(pchan->protectflag & (POSE_LOC_X << i))) {
      pchan->loc[i] = 0.0f;
    }
  }
}

void pose_clear_scale(bPoseChannel *pchan)
{
  // The lock bits are 0x40, 0x80 and 0x100, and the cleared value is 1, since a scale of 0 would
  // flatten the bone.
  for (int i = 0; i < 3; i++) {
    if (!(pchan->protectflag & (POSE_SCALE_X << i))) {
      pchan->size[i] = 1.0f;
    }
  }
}

// Clears rotation in one of three ways: with no rotation lock the active form is reset outright;
// with POSE_ROT_4D the stored components are cleared one by one; with other locks the rotation
// passes through Euler angles, so that a lock means an axis. Only the form that rotmode selects is
// written: 0 is quaternion, -1 axis and angle, anything else Euler.
void pose_clear_rot(bPoseChannel *pchan)
{
  const short lock = pchan->protectflag;
  if (!(lock & (POSE_ROT_X | POSE_ROT_Y | POSE_ROT_Z | POSE_ROT_W))) {
    if (pchan->rotmode == 0) {
      QVI_quat_identity(pchan->quat);
    }
    else if (pchan->rotmode == -1) {
      pchan->rotAngle = 0.0f;
      pchan->rotAxis[0] = pchan->rotAxis[2] = 0.0f;
      pchan->rotAxis[1] = 1.0f;
    }
    else {
      QVI_v3_zero(pchan->eul);
    }
    return;
  }
  if (lock & POSE_ROT_4D) {
    if (pchan->rotmode == -1) {
      if (!(lock & POSE_ROT_W)) {
        pchan->rotAngle = 0.0f;
      }
      for (int i = 0; i < 3; i++) {
        if (!(lock & (POSE_ROT_X << i))) {
          pchan->rotAxis[i] = 0.0f;
        }
      }
      const float eps = 1.1920929e-7f;
      const float *a = pchan->rotAxis;
      // Clearing all three components leaves the axis at (0, 0, 0), which has no direction, so y
      // is set to 1 to keep it usable.
      if (std::fabs(a[0] - a[1]) < eps && std::fabs(a[1] - a[2]) < eps) {
        pchan->rotAxis[1] = 1.0f;
      }
    }
    else if (pchan->rotmode == 0) {
      if (!(lock & POSE_ROT_W)) {
        pchan->quat[0] = 1.0f;
      }
      for (int i = 0; i < 3; i++) {
        // quat[0] is w, so axis i sits at index i + 1: the x lock 0x8 guards quat[1].
        if (!(lock & (POSE_ROT_X << i))) {
          pchan->quat[i + 1] = 0.0f;
        }
      }
    }
    else {
      for (int i = 0; i < 3; i++) {
        if (!(lock & (POSE_ROT_X << i))) {
          pchan->eul[i] = 0.0f;
        }
      }
    }
    return;
  }
  // Here locks refer to Euler axes. With only y locked, angles of (30, 45, 60) degrees become (0,
  // 45, 0) and are then converted back to the channel's own form.
  float eul[3];
  if (pchan->rotmode == 0) {
    float m[3][3];
    QVI_quat_to_m3(m, pchan->quat);
    QVI_m3_to_euler(eul, m);
  }
  else if (pchan->rotmode == -1) {
    QVI_axis_angle_to_euler_order(eul, QVI_EULER_XYZ, pchan->rotAxis, pchan->rotAngle);
  }
  else {
    QVI_v3_copy(eul, pchan->eul);
  }
  for (int i = 0; i < 3; i++) {
    if (!(lock & (POSE_ROT_X << i))) {
      eul[i] = 0.0f;
    }
  }
  if (pchan->rotmode == 0) {
    // A quaternion and its negative are the same rotation, but interpolating keys of opposite sign
    // takes the long way round. The sign of w is therefore carried over: an old w of -0.9 and a
    // new one of 0.95 give -0.95.
    const float old_w = pchan->quat[0];
    QVI_euler_to_quat(pchan->quat, eul);
    if ((old_w < 0.0f) != (pchan->quat[0] < 0.0f)) {
      QVI_quat_scale(pchan->quat, -1.0f);
    }
  }
  else if (pchan->rotmode == -1) {
    QVI_euler_order_to_axis_angle(pchan->rotAxis, &pchan->rotAngle, eul, QVI_EULER_XYZ);
  }
  else {
    QVI_v3_copy(pchan->eul, eul);
  }
}

namespace {

// Shared body of the three clear operators; clear changes one channel and keyingset names the
// built-in set that records the change.
int clear_run(bContext *C, void (*clear)(bPoseChannel *), const char *keyingset)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  if (!armature_of(ob) || !ob->pose) {
    return OPERATOR_CANCELLED;
  }
  bool key = false;
  for (bPoseChannel *pchan : selected_channels(C)) {
    clear(pchan);
    // The |= operator does not short-circuit, so autokey_channel runs for each selected channel
    // and updates its bone's mark even once key is true.
    key |= autokey_channel(scene, ob, pchan);
  }
  if (key) {
    // Keys go in once, after the loop, because the call covers the selection and must see all
    // cleared values. Paths are baked again only after keying, since without new keys the
    // animation they trace has not changed.
    keyingset_apply(C, keyingset, scene);
    if ((ob->pose->avs.path_bakeflag & 0x4) && TRANS_service_hooks.anim_pose_motion_paths_recalc) {
      TRANS_service_hooks.anim_pose_motion_paths_recalc(C, scene, ob);
    }
  }
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_TRANSFORM, ob);
  return OPERATOR_FINISHED;
}

int quaternions_flip_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  if (!armature_of(ob)) {
    return OPERATOR_CANCELLED;
  }
  for (bPoseChannel *pchan : selected_channels(C)) {
    // Other rotation modes do not use quat, so negating it would change nothing visible.
    if (pchan->rotmode != 0) {
      continue;
    }
    QVI_quat_scale(pchan->quat, -1.0f);
    if (autokey_channel(scene, ob, pchan)) {
      keyingset_apply(C, "LocRotScale", scene);
    }
  }
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_TRANSFORM, ob);
  return OPERATOR_FINISHED;
}

/* ---- Paths ---- */

Object *paths_object(bContext *C)
{
  // In the properties editor the object comes from the context pointer, which can differ from the
  // active object; elsewhere the active object is used. The result may be null, and callers check
  // it.
  const ScrArea *area = CTX_get_area(C);
  if (area && area->spacetype == SPACE_BUTS) {
    PointerRNA ptr = CTX_get_pointer(C, "object");
    return static_cast<Object *>(ptr.data);
  }
  return CTX_get_active_object(C);
}

} // namespace

void ED_pose_motion_paths_recalc(bContext *, Scene *scene, Object *ob)
{
  // The target list is local to this call: its links are freed at the end, while the baked paths
  // stay with the channels.
  ListBase targets = {nullptr, nullptr};
  QKE_motionpath_gather_targets(ob, &targets);
  if (targets.first) {
    QKE_motionpath_bake(scene, &targets);
  }
  QVI_list_free_links(&targets);
}

namespace {

int paths_calculate_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = paths_object(C);
  if (!ob || !ob->pose) {
    return OPERATOR_CANCELLED;
  }
  // Each selected channel needs a path before the bake, because the bake gathers its targets from
  // the object and not from the selection. Paths made earlier on other channels can therefore be
  // refreshed too.
  for (bPoseChannel *pchan : selected_channels(C)) {
    QKE_motionpath_ensure(scene, ob, pchan);
  }
  ob->pose->flag |= 0x1;
  ED_pose_motion_paths_recalc(C, scene, ob);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return OPERATOR_FINISHED;
}

int paths_clear_exec(bContext *C, wmOperator *)
{
  Object *ob = paths_object(C);
  if (!ob || !ob->pose) {
    return OPERATOR_CANCELLED;
  }
  bool any_left = false;
  for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    // Walks all channels instead of the selection because it must also learn whether any path
    // survives. The 0x4 bit is dropped only when none does; clear_run reads that bit to decide on
    // a new bake.
    if (pchan->mpath && pchan->bone && (pchan->bone->flag & BONE_SELECTED)) {
      QKE_motionpath_destroy(pchan->mpath);
      pchan->mpath = nullptr;
    }
    any_left |= pchan->mpath != nullptr;
  }
  if (!any_left) {
    ob->pose->avs.path_bakeflag &= ~0x4;
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return OPERATOR_FINISHED;
}

/* ---- Groups ---- */

int group_add_exec(bContext *C, wmOperator *)
{
  Object *ob = paths_object(C);
  if (!ob || !ob->pose) {
    return OPERATOR_CANCELLED;
  }
  QKE_pose_group_add(ob);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return OPERATOR_FINISHED;
}

int group_remove_exec(bContext *C, wmOperator *)
{
  Object *ob = paths_object(C);
  if (!ob || !ob->pose) {
    return OPERATOR_CANCELLED;
  }
  QKE_pose_group_remove_active(ob);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return OPERATOR_FINISHED;
}

int group_assign_exec(bContext *C, wmOperator *op)
{
  Object *ob = paths_object(C);
  if (!ob || !ob->pose) {
    return OPERATOR_CANCELLED;
  }
  // Type 0 asks for a new group, and values from 1 up pick an existing one. active_group is read
  // again in the loop below, so a group added here is assigned through the index that the add call
  // leaves there.
  ob->pose->active_group = RNA_int_get(op->ptr, "type");
  if (ob->pose->active_group == 0) {
    QKE_pose_group_add(ob);
  }
  bool done = false;
  for (bPoseChannel *pchan : selected_channels(C)) {
    pchan->agrp_index = short(ob->pose->active_group);
    done = true;
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return done ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

int group_assign_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  Object *ob = paths_object(C);
  if (!ob || !ob->pose) {
    return OPERATOR_CANCELLED;
  }
  // With an active group the operator runs at once; otherwise a menu offers the choice.
  if (ob->pose->active_group > 0) {
    RNA_int_set(op->ptr, "type", ob->pose->active_group);
    return group_assign_exec(C, op);
  }
  uiPupMenuRecord *pup = uiPupMenuBegin(C, op->type->ui_name, 0);
  uiLayout *layout = uiPupMenuLayout(pup);
  uiItemOpInt(layout, op->type->idname, "New Group", 0, "type", 0);
  uiItemSeparator(layout);
  // Entries count from 1 because 0 is taken by "New Group": the second group in the list sends
  // type 2.
  int index = 1;
  for (auto *grp = static_cast<bActionGroup *>(ob->pose->agroups.first); grp;
       grp = grp->next, index++) {
    uiItemOpInt(layout, op->type->idname, grp->name, 0, "type", index);
  }
  uiPupMenuFinish(C, pup);
  // Opening the menu changes nothing, so this call ends as cancelled. The chosen entry runs the
  // operator again with its own type.
  return OPERATOR_CANCELLED;
}

int group_unassign_exec(bContext *C, wmOperator *)
{
  Object *ob = paths_object(C);
  bArmature *arm = armature_of(ob);
  if (!arm || !ob->pose) {
    return OPERATOR_CANCELLED;
  }
  bool changed = false;
  for (bPoseChannel *pchan : selected_channels(C)) {
    // Index 0 means no group. If no selected channel had one, the operator reports cancelled.
    if (pchan->agrp_index) {
      pchan->agrp_index = 0;
      changed = true;
    }
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return changed ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

/* ---- Copy and paste ---- */

int copy_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  bArmature *arm = armature_of(ob);
  if (!ob || !ob->pose) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No Pose to Copy");
    return OPERATOR_CANCELLED;
  }
  ED_pose_copy_buffer_free();
  for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    // Marks are set on the source pose before copying, so that they travel into the buffer with
    // the channel flags. They are also removed from channels that no longer qualify, otherwise an
    // earlier copy would leak into this one.
    const bool mark = pchan->bone && (pchan->bone->flag & BONE_SELECTED) && arm &&
                      (pchan->bone->layer & arm->layer);
    if (mark) {
      pchan->flag |= POSE_COPY_MARK;
    }
    else {
      pchan->flag &= ~POSE_COPY_MARK;
    }
  }
  copy_pose(&g_pose_copybuf, ob->pose, 0);
  /* Copied without constraints, the buffer's channels share the pose's constraints and paths;
   * freeing the buffer freed them under the pose. */
  for (auto *pchan = static_cast<bPoseChannel *>(g_pose_copybuf->chanbase.first); pchan;
       pchan = pchan->next) {
    pchan->constraints.first = pchan->constraints.last = nullptr;
    pchan->path = nullptr;
    pchan->mpath = nullptr;
  }
  return OPERATOR_FINISHED;
}

void rotation_take(bPoseChannel *dst, const bPoseChannel *src)
{
  // With equal modes all rotation forms are copied unchanged, with no conversion loss.
  if (dst->rotmode == src->rotmode) {
    QVI_v3_copy(dst->eul, src->eul);
    QVI_quat_copy(dst->quat, src->quat);
    QVI_v3_copy(dst->rotAxis, src->rotAxis);
    dst->rotAngle = src->rotAngle;
    return;
  }
  float quat[4], eul[3], axis[3], angle = src->rotAngle;
  // The conversion writes to its arguments, so it works on local copies. src belongs to the copy
  // buffer and must stay as it was for further pastes.
  QVI_quat_copy(quat, src->quat);
  QVI_v3_copy(eul, src->eul);
  QVI_v3_copy(axis, src->rotAxis);
  QKE_rotation_mode_convert(quat, eul, axis, &angle, src->rotmode, dst->rotmode);
  QVI_quat_copy(dst->quat, quat);
  QVI_v3_copy(dst->eul, eul);
  QVI_v3_copy(dst->rotAxis, axis);
  dst->rotAngle = angle;
}

void rotation_flip(bPoseChannel *pchan)
{
  // Mirrors across the x axis: x location and the y and z angles change sign, so angles of (10,
  // 20, 30) become (10, -20, -30). Axis-angle and quaternion rotations take the same step through
  // XYZ Euler angles and back.
  pchan->loc[0] = -pchan->loc[0];
  float eul[3];
  if (pchan->rotmode > 0) {
    pchan->eul[1] = -pchan->eul[1];
    pchan->eul[2] = -pchan->eul[2];
  }
  else if (pchan->rotmode == -1) {
    QVI_axis_angle_to_euler_order(eul, QVI_EULER_XYZ, pchan->rotAxis, pchan->rotAngle);
    eul[1] = -eul[1];
    eul[2] = -eul[2];
    QVI_euler_order_to_axis_angle(pchan->rotAxis, &pchan->rotAngle, eul, QVI_EULER_XYZ);
  }
  else {
    QVI_quat_to_euler_order(eul, QVI_EULER_XYZ, pchan->quat);
    eul[1] = -eul[1];
    eul[2] = -eul[2];
    QVI_euler_to_quat(pchan->quat, eul);
  }
}

int paste_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  if (!ob || !ob->pose) {
    return OPERATOR_CANCELLED;
  }
  if (!g_pose_copybuf) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Copy buffer is empty");
    return OPERATOR_CANCELLED;
  }
  const bool flip = RNA_boolean_get(op->ptr, "flipped");
  for (auto *src = static_cast<bPoseChannel *>(g_pose_copybuf->chanbase.first); src;
       src = src->next) {
    // The buffer holds every channel of the copied pose, so unmarked ones are skipped here.
    if (!(src->flag & POSE_COPY_MARK)) {
      continue;
    }
    char name[32];
    QVI_str_copy_bounded(name, src->name, sizeof(name));
    // Flipping changes the name before the lookup, so values land on the opposite bone. A name
    // with no channel in this pose is skipped without a report.
    if (flip) {
      QKE_bone_name_flip(name, 0);
    }
    bPoseChannel *pchan = QKE_pose_channel_lookup(ob->pose, name);
    if (!pchan) {
      continue;
    }
    QVI_v3_copy(pchan->loc, src->loc);
    QVI_v3_copy(pchan->size, src->size);
    pchan->flag = src->flag;
    rotation_take(pchan, src);
    // Mirroring comes after rotation_take because it must work in the target channel's rotation
    // mode.
    if (flip) {
      rotation_flip(pchan);
    }
    // The target gets its own duplicate, so the buffer can be pasted again or freed independently.
    // If the source has no properties, the target keeps what it had.
    if (src->prop) {
      if (pchan->prop) {
        IDP_free_property(pchan->prop);
      }
      pchan->prop = IDP_duplicate(src->prop);
    }
    if (autokey_channel(scene, ob, pchan)) {
      keyingset_apply(C, "LocRotScale", scene);
    }
  }
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  const bool autokey_on = scene ? (scene->toolsettings && (scene->toolsettings->autokey_mode & 0x1))
                                : false;
  // With automatic keying off, the pasted values exist only in the channels. Solving now and
  // clearing recalc drops the pending update, so that a later evaluation of the animation does not
  // overwrite them.
  if (!autokey_on) {
    QKE_pose_solve(scene, ob);
    ob->recalc = 0;
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return OPERATOR_FINISHED;
}

void define(wmOperatorType *ot, const char *ui_name, const char *idname, const char *tip,
            int (*exec)(bContext *, wmOperator *))
{
  armature_operator_define(ot, ui_name, idname, armature_poll_pose, exec);
  ot->tip = tip;
}

} // namespace

// Can be called on an empty buffer. The pointer returns to null so that a second call does nothing
// and paste_exec reports an empty buffer.
void ED_pose_copy_buffer_free(void)
{
  if (g_pose_copybuf) {
    QKE_pose_destroy(g_pose_copybuf);
    g_pose_copybuf = nullptr;
  }
}

void POSE_OT_armature_apply(wmOperatorType *ot)
{
  define(ot, "Apply Pose as Rest Pose", "POSE_OT_armature_apply",
         "Apply the current pose as the new rest pose", armature_apply_exec);
}

void POSE_OT_visual_transform_apply(wmOperatorType *ot)
{
  define(ot, "Apply Visual Transform to Pose", "POSE_OT_visual_transform_apply",
         "Apply final constrained position of pose bones to their transform.",
         visual_transform_apply_exec);
}

void POSE_OT_loc_clear(wmOperatorType *ot)
{
  // The lambda captures nothing and so converts to the plain function pointer that define takes.
  // Invoking asks for confirmation first; a direct exec does not.
  define(ot, "Clear Pose Location", "POSE_OT_loc_clear", nullptr,
         [](bContext *C, wmOperator *) { return clear_run(C, pose_clear_loc, "Location"); });
  ot->on_invoke = WM_operator_invoke_confirm;
}

void POSE_OT_rot_clear(wmOperatorType *ot)
{
  define(ot, "Clear Pose Rotation", "POSE_OT_rot_clear", nullptr,
         [](bContext *C, wmOperator *) { return clear_run(C, pose_clear_rot, "Rotation"); });
  ot->on_invoke = WM_operator_invoke_confirm;
}

void POSE_OT_scale_clear(wmOperatorType *ot)
{
  define(ot, "Clear Pose Scale", "POSE_OT_scale_clear", nullptr,
         [](bContext *C, wmOperator *) { return clear_run(C, pose_clear_scale, "Scaling"); });
  ot->on_invoke = WM_operator_invoke_confirm;
}

void POSE_OT_quaternions_flip(wmOperatorType *ot)
{
  define(ot, "Flip Quats", "POSE_OT_quaternions_flip",
         "Flip quaternion values to achieve desired rotations, while maintaining the same "
         "orientations",
         quaternions_flip_exec);
}

void POSE_OT_paths_calculate(wmOperatorType *ot)
{
  define(ot, "Calculate Bone Paths", "POSE_OT_paths_calculate",
         "Calculate paths for the selected bones", paths_calculate_exec);
}

void POSE_OT_paths_clear(wmOperatorType *ot)
{
  define(ot, "Clear Bone Paths", "POSE_OT_paths_clear", "Clear path caches for selected bones",
         paths_clear_exec);
}

void POSE_OT_group_add(wmOperatorType *ot)
{
  define(ot, "Add Bone Group", "POSE_OT_group_add", "Add a new bone group", group_add_exec);
}

void POSE_OT_group_remove(wmOperatorType *ot)
{
  define(ot, "Remove Bone Group", "POSE_OT_group_remove", "Removes the active bone group",
         group_remove_exec);
}

void POSE_OT_group_assign(wmOperatorType *ot)
{
  define(ot, "Add Selected to Bone Group", "POSE_OT_group_assign",
         "Add selected bones to the chosen bone group", group_assign_exec);
  // define sets only exec, so the invoke that offers the group menu is added here.
  ot->on_invoke = group_assign_invoke;
  RNA_def_int_prop(ot->props_struct, "type", 0, 0, 10, "Bone Group Index", "", 0, 2147483647);
}

void POSE_OT_group_unassign(wmOperatorType *ot)
{
  define(ot, "Remove Selected from Bone Groups", "POSE_OT_group_unassign",
         "Remove selected bones from all bone groups", group_unassign_exec);
}

void POSE_OT_copy(wmOperatorType *ot)
{
  define(ot, "Copy Pose", "POSE_OT_copy",
         "Copies the current pose of the selected bones to copy/paste buffer", copy_exec);
  // Plain assignment replaces whatever flags define gave. Copying fills only the buffer and
  // temporary marks, so it registers without an undo step.
  ot->flag = OPTYPE_REGISTER;
}

void POSE_OT_paste(wmOperatorType *ot)
{
  define(ot, "Paste Pose", "POSE_OT_paste", "Pastes the stored pose on to the current pose",
         paste_exec);
  RNA_def_boolean_prop(ot->props_struct, "flipped", false, "Flipped on X-Axis", "");
}
