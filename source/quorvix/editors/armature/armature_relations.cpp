/* Operations on whole armature objects through their edit bones: join, separate, apply an
 * object matrix and move the origin. */

#include "armature_intern.h"

#include "ED_mesh.h"
#include "ED_screen.h"
#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "action_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "constraint_types.h"
#include "ipo_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

/* ---- Fixing links after a channel moved between armatures ---- */

struct JoinFix {
  // src is the object the bone leaves and dst the one it joins. The two names are borrowed
  // pointers, so the caller's strings must outlive the walk that uses them.
  Object *src, *dst;
  const char *oldname, *newname;
};

// Runs once per constraint target. A target on the moved bone follows it under its new name, and
// an empty subtarget means the whole object, which moves to dst at the first bone handled. A
// target on some other bone of src stays put until that bone has its own turn.
void join_fix_target(bConstraint *, bConstraintTarget *ct, void *user)
{
  auto *f = static_cast<JoinFix *>(user);
  if (ct->tar != f->src) {
    return;
  }
  if (std::strcmp(ct->subtarget, f->oldname) == 0) {
    ct->tar = f->dst;
    QVI_str_copy_bounded(ct->subtarget, f->newname, sizeof(ct->subtarget));
  }
  else if (!ct->subtarget[0]) {
    ct->tar = f->dst;
  }
}

// Action constraints find their motion by channel name, so a bone renamed from "Bone" to
// "Bone.001" needs the channel in the action renamed too. An action shared by several constraints
// is harmless here: after the first rename the old name no longer matches.
void join_fix_action_channels(ListBase *constraints, const JoinFix &f)
{
  for (auto *con = static_cast<bConstraint *>(constraints->first); con; con = con->next) {
    if (con->type != CONSTRAINT_TYPE_ACTION || !con->data) {
      continue;
    }
    bAction *act = static_cast<bActionConstraint *>(con->data)->act;
    if (!act) {
      continue;
    }
    for (auto *achan = static_cast<bActionChannel *>(act->chanbase.first); achan;
         achan = achan->next) {
      if (std::strcmp(achan->name, f.oldname) == 0) {
        QVI_str_copy_bounded(achan->name, f.newname, sizeof(achan->name));
      }
    }
  }
}

// Called once for each moved channel, after the new name is settled. It walks the objects in main
// and redirects pose constraints, object constraints and parenting from src to dst. Without a
// global main there is nothing to walk, and it returns quietly.
void join_fix_links(Object *src, Object *dst, const char *oldname, const char *newname)
{
  Main *bmain = QKE_globals.main;
  if (!bmain) {
    return;
  }
  JoinFix f = {src, dst, oldname, newname};
  // The cast from the next ID to an Object relies on the ID being the first member of Object.
  for (Object *ob = static_cast<Object *>(bmain->objects.first); ob;
       ob = reinterpret_cast<Object *>(ob->id.next)) {
    if (ob->type == OB_ARMATURE && ob->pose) {
      for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
           pchan = pchan->next) {
        QKE_constraint_list_foreach_target(&pchan->constraints, join_fix_target, &f, 1);
        join_fix_action_channels(&pchan->constraints, f);
      }
    }
    if (ob != src) {
      QKE_constraint_list_foreach_target(&ob->constraints, join_fix_target, &f, 1);
    }
    if (ob->parent == src) {
      // The low four bits of partype hold the kind of parenting, so they are masked out before the
      // comparison. The bone name in parsubstr matters for bone parenting alone.
      if ((ob->partype & 0xf) == PARBONE && std::strcmp(ob->parsubstr, oldname) == 0) {
        QVI_str_copy_bounded(ob->parsubstr, newname, sizeof(ob->parsubstr));
      }
      ob->parent = dst;
    }
  }
}

} // namespace

// Moves the bones and pose channels of the other selected armatures into the active one. Bones are
// relinked rather than copied, so parent pointers between them stay valid. The target must not be
// in edit mode, because its edit bone list is built here and freed again at the end.
int ED_armature_join(bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  bArmature *arm = armature_of(ob);
  if (!scene || !arm || arm->edbo) {
    return OPERATOR_CANCELLED;
  }
  ED_armature_editbones_make(ob);
  ob->mode &= ~OB_MODE_POSE;
  // The channels of the sources are appended to this pose further down, so it has to exist before
  // the loop.
  if (!ob->pose) {
    QKE_pose_rebuild_channels(ob, arm);
  }
  ListBase bases = CTX_get_collection(C, "selected_editable_bases");
  // The walk goes over the context's own list of items, not over the scene's bases, so removing a
  // base at the end of a pass does not disturb it.
  for (auto *item = static_cast<ContextCollectionItem *>(bases.first); item; item = item->next) {
    auto *base = static_cast<Base *>(item->ptr.data);
    Object *src = base->object;
    bArmature *src_arm = armature_of(src);
    // Two objects can share one armature. Joining such a pair would move bones from a list into
    // itself, so it is skipped like the active object.
    if (!src_arm || src == ob || src_arm == arm) {
      continue;
    }
    ED_armature_editbones_make(src);
    src->mode &= ~OB_MODE_POSE;
    float inv[4][4], m[4][4];
    QVI_m4_invert(inv, ob->obmat);
    // m takes a point from the space of src through world space into the space of ob. With src at
    // x = 5 and ob at x = 2, neither rotated nor scaled, the origin of src lands at x = 3.
    QVI_m4_mul(m, src->obmat, inv);
    bPose *src_pose = src->pose;
    for (auto *pchan = src_pose ? static_cast<bPoseChannel *>(src_pose->chanbase.first) : nullptr,
              *next = static_cast<bPoseChannel *>(nullptr);
         pchan; pchan = next) {
      // The next channel is read first, since appending pchan to the other pose rewrites its
      // links.
      next = pchan->next;
      EditBone *eb = ED_armature_editbone_find_named(src_arm->edbo, pchan->name);
      if (!eb) {
        continue;
      }
      char oldname[32];
      // The unique name is written into eb->name in place, so the old one is saved here for the
      // link fixes. The name is checked while eb is still outside the target list, so it cannot
      // clash with itself.
      QVI_str_copy_bounded(oldname, eb->name, sizeof(oldname));
      ED_armature_editbone_unique_name(arm->edbo, eb->name, nullptr);

      float dir[3], orient[3][3], rot[3][3], p[4][4], pinv[4][4], q[4][4], d[4][4];
      // Roll is an angle about the bone's own axis, so moving head and tail alone would twist the
      // bone. p is the old orientation carried over by m, and q is what the unchanged roll gives
      // along the new direction. The angle between the two, read from d, is taken off the roll.
      QVI_v3_sub(dir, eb->tail, eb->head);
      QKE_bone_axis_roll_to_mat3(dir, eb->roll, orient);
      QVI_m3_mul_m3m4(rot, orient, m);
      QVI_m4_from_m3(p, rot);
      QVI_m4_transform_point(m, eb->head);
      QVI_m4_transform_point(m, eb->tail);
      QVI_v3_sub(dir, eb->tail, eb->head);
      QKE_bone_axis_roll_to_mat3(dir, eb->roll, orient);
      QVI_m4_from_m3(q, orient);
      QVI_m4_invert(pinv, p);
      QVI_m4_mul(d, q, pinv);
      eb->roll -= atan2f(d[2][0], d[2][2]);

      join_fix_links(src, ob, oldname, eb->name);
      QVI_str_copy_bounded(pchan->name, eb->name, sizeof(pchan->name));
      QVI_list_unlink(src_arm->edbo, eb);
      QVI_list_push_back(arm->edbo, eb);
      // Both name lookups are dropped before the channel lists change, or a later search could
      // return a channel that has moved to the other pose.
      QKE_pose_channels_hash_release(src_pose);
      QKE_pose_channels_hash_release(ob->pose);
      QVI_list_unlink(&src_pose->chanbase, pchan);
      QVI_list_push_back(&ob->pose->chanbase, pchan);
    }
    /* Bones without a channel come along too, so nothing of the source is lost. */
    while (auto *eb = static_cast<EditBone *>(src_arm->edbo->first)) {
      QVI_list_unlink(src_arm->edbo, eb);
      ED_armature_editbone_unique_name(arm->edbo, eb->name, nullptr);
      QVI_list_push_back(arm->edbo, eb);
    }
    ED_armature_editbones_free(src_arm);
    if (ED_mesh_object_hooks.base_remove) {
      ED_mesh_object_hooks.base_remove(scene, base);
    }
  }
  QVI_list_free_links(&bases);
  DAG_sort_scene_bases(scene);
  // Loading turns the gathered edit bones into the armature's real bones, so it has to come before
  // they are freed.
  ED_armature_editbones_load(ob);
  ED_armature_editbones_free(arm);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, scene);
  return OPERATOR_FINISHED;
}

/* ---- Separate ---- */

namespace {

/* Removes from ob's armature the bones whose selection is selected. */
void separate_remove(Object *ob, bool selected)
{
  bArmature *arm = armature_of(ob);
  ED_armature_editbones_make(ob);
  if (ob->pose) {
    for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first),
              *next = static_cast<bPoseChannel *>(nullptr);
         pchan; pchan = next) {
      next = pchan->next;
      EditBone *eb = ED_armature_editbone_find_named(arm->edbo, pchan->name);
      if (!eb || ((eb->flag & BONE_SELECTED) != 0) != selected) {
        continue;
      }
      // Children of the removed bone become roots. Their parent pointer would otherwise dangle
      // once eb is freed, and a bone without a parent cannot stay connected.
      for (EditBone *child = static_cast<EditBone *>(arm->edbo->first); child; child = child->next) {
        if (child->parent == eb) {
          child->parent = nullptr;
          child->flag &= ~BONE_CONNECTED;
          child->scratch = nullptr;
        }
      }
      for (auto *other = static_cast<bPoseChannel *>(ob->pose->chanbase.first); other;
           other = other->next) {
        if (other->parent == pchan) {
          other->parent = nullptr;
        }
      }
      QKE_pose_channels_hash_release(ob->pose);
      // Release drops what the channel owns, then the unlink frees the channel itself; the order
      // cannot be swapped.
      QKE_pose_channel_release(pchan);
      QVI_list_unlink_free(&ob->pose->chanbase, pchan);
      if (arm->act_edbone == eb) {
        arm->act_edbone = nullptr;
      }
      armature_editbone_free(arm->edbo, eb);
    }
  }
  ED_armature_editbones_load(ob);
  ED_armature_editbones_free(arm);
}

struct SeparateFix {
  Object *src, *dst;
};

// A target follows its bone to whichever object still has it. Both directions are needed, because
// constraints in the duplicate may name bones that stayed in the original. Targets without a bone
// name keep their object.
void separate_fix_target(bConstraint *, bConstraintTarget *ct, void *user)
{
  auto *f = static_cast<SeparateFix *>(user);
  if (!ct->subtarget[0]) {
    return;
  }
  if (ct->tar == f->src && f->dst->pose && QKE_pose_channel_lookup(f->dst->pose, ct->subtarget)) {
    ct->tar = f->dst;
  }
  else if (ct->tar == f->dst && f->src->pose &&
           QKE_pose_channel_lookup(f->src->pose, ct->subtarget)) {
    ct->tar = f->src;
  }
}

void separate_fix_links(Object *src, Object *dst)
{
  Main *bmain = QKE_globals.main;
  if (!bmain) {
    return;
  }
  SeparateFix f = {src, dst};
  for (Object *ob = static_cast<Object *>(bmain->objects.first); ob;
       ob = reinterpret_cast<Object *>(ob->id.next)) {
    if (ob->type == OB_ARMATURE && ob->pose) {
      for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
           pchan = pchan->next) {
        QKE_constraint_list_foreach_target(&pchan->constraints, separate_fix_target, &f, 1);
      }
    }
    if (ob != src) {
      QKE_constraint_list_foreach_target(&ob->constraints, separate_fix_target, &f, 1);
    }
    if (ob->parent == src && (ob->partype & 0xf) == PARBONE && dst->pose &&
        QKE_pose_channel_lookup(dst->pose, ob->parsubstr)) {
      ob->parent = dst;
    }
  }
}

// Splits by duplicating the whole object and deleting complementary halves. The links are fixed
// last, since the lookups tell the two objects apart by the channels that remain in each.
int separate_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  Object *obedit = CTX_get_edit_object(C);
  bArmature *arm = armature_of(obedit);
  if (!arm || !arm->edbo || !ED_mesh_object_hooks.base_duplicate) {
    return OPERATOR_CANCELLED;
  }
  Base *base = QKE_scene_find_base(obedit, scene);
  if (!base) {
    return OPERATOR_CANCELLED;
  }
  ListBase visible = CTX_get_collection(C, "visible_bases");
  for (auto *item = static_cast<ContextCollectionItem *>(visible.first); item; item = item->next) {
    auto *b = static_cast<Base *>(item->ptr.data);
    if (b == base) {
      b->flag |= BA_SELECT;
    }
    else {
      b->flag &= ~BA_SELECT;
    }
  }
  QVI_list_free_links(&visible);
  obedit->mode &= ~OB_MODE_POSE;
  // The edits so far live in the edit bones. They are written back before duplicating, so that the
  // duplicate starts from the current state.
  ED_armature_editbones_load(obedit);
  ED_armature_editbones_free(arm);
  Base *newbase = ED_mesh_object_hooks.base_duplicate(scene, base, 0x200);
  if (!newbase) {
    // The edit bones were freed above, and edit mode still needs them when duplication fails. The
    // normal path rebuilds them for the same reason.
    ED_armature_editbones_make(obedit);
    return OPERATOR_CANCELLED;
  }
  newbase->flag &= ~BA_SELECT;
  Object *newob = newbase->object;
  separate_remove(obedit, true);
  separate_remove(newob, false);
  separate_fix_links(obedit, newob);
  DAG_tag_id_and_flush(&obedit->id, OB_RECALC_DATA);
  DAG_tag_id_and_flush(&newob->id, OB_RECALC_DATA);
  ED_armature_editbones_make(obedit);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, obedit);
  return OPERATOR_FINISHED;
}

} // namespace

void ARMATURE_OT_separate(wmOperatorType *ot)
{
  ot->ui_name = "Separate Bones";
  ot->idname = "ARMATURE_OT_separate";
  ot->tip = "Isolate selected bones into a separate armature";
  ot->on_invoke = WM_operator_invoke_confirm;
  ot->on_exec = separate_exec;
  ot->on_poll = [](bContext *C) { return ED_poll_editarmature(C) != 0; };
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

/* ---- Matrix and origin ---- */

void ED_armature_apply_object_matrix(Object *ob, const float mat[4][4])
{
  bArmature *arm = armature_of(ob);
  if (!arm) {
    return;
  }
  // Radii and envelope distance are single numbers and cannot follow a different scale per axis,
  // so they use the mean. A uniform scale of 2 turns a radius of 0.1 into 0.2.
  const float scale = QVI_m4_mean_scale(mat);
  ED_armature_editbones_make(ob);
  for (EditBone *eb = static_cast<EditBone *>(arm->edbo->first); eb; eb = eb->next) {
    QVI_m4_transform_point(mat, eb->head);
    QVI_m4_transform_point(mat, eb->tail);
    eb->rad_head *= scale;
    eb->rad_tail *= scale;
    eb->dist *= scale;
  }
  ED_armature_editbones_load(ob);
  ED_armature_editbones_free(arm);
}

void ED_armature_origin_set(Scene *scene, View3D *v3d, Object *ob, int mode)
{
  bArmature *arm = armature_of(ob);
  if (!arm) {
    return;
  }
  // In edit mode the existing edit bones are used and left in place for the user; otherwise a
  // temporary set is built and freed at the end.
  const bool was_editing = scene && scene->obedit == ob && arm->edbo;
  if (!was_editing) {
    ED_armature_editbones_make(ob);
  }
  float centre[3];
  if (mode == 2) {
    QVI_v3_copy(centre, ED_view3d_cursor_location(scene, v3d));
    // The cursor is in world space while the bones are local, so the inverse object matrix is
    // refreshed and applied first.
    QVI_m4_invert(ob->imat, ob->obmat);
    QVI_m4_transform_point(ob->imat, centre);
  }
  else {
    // The limits start inverted so that the first point replaces them. With no bones they stay as
    // they are and their midpoint is zero, so neither bones nor object move.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (EditBone *eb = static_cast<EditBone *>(arm->edbo->first); eb; eb = eb->next) {
      QVI_v3_minmax(lo, hi, eb->head);
      QVI_v3_minmax(lo, hi, eb->tail);
    }
    QVI_v3_midpoint(centre, lo, hi);
  }
  for (EditBone *eb = static_cast<EditBone *>(arm->edbo->first); eb; eb = eb->next) {
    QVI_v3_sub(eb->head, eb->head, centre);
    QVI_v3_sub(eb->tail, eb->tail, centre);
  }
  ED_armature_editbones_load(ob);
  // Mode 0 moves the bones to the origin; the others move the object the opposite way, so the
  // bones stay put in the world. With bones from x = 0 to 4 on an unrotated, unscaled object at x
  // = 1, the centre is 2: the bones become -2 to 2 and the object goes to x = 3.
  if (mode != 0 && scene && !scene->obedit) {
    float offset[3];
    QVI_v3_copy(offset, centre);
    QVI_m4_transform_direction(ob->obmat, offset);
    QVI_v3_add(ob->loc, ob->loc, offset);
  }
  if (!was_editing) {
    ED_armature_editbones_free(arm);
  }
}
