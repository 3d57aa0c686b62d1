/* Selecting bones: edit bones with their head and tail, and the bones behind the pose channels;
 * the mouse picks the 3D view calls, the select-all functions and the selection operators of
 * edit and pose mode, and hiding and revealing in pose mode. */

#include "armature_intern.h"

#include "ED_screen.h"
#include "HOOK_registry.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "armature_types.h"
#include "bone_types.h"
#include "constraint_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "pose_types.h"
#include "rect_types.h"
#include "scene_types.h"

#include <cstring>
#include <vector>

namespace {

// A null bone counts as not visible, so callers can pass a channel's bone without testing it. One
// shared layer bit is enough: a bone on layers 0b0110 shows in an armature displaying 0b0100.
bool visible_pose_bone(const bArmature *arm, const Bone *bone)
{
  return bone && (bone->layer & arm->layer) && !(bone->flag & BONE_HIDDEN_P);
}

} // namespace

/* ---- Hits ---- */

EditBone *armature_editbone_of_code(bArmature *arm, unsigned int code)
{
  // A set top bit makes the code negative as an int and rules it out, as does a code with no part
  // bit. What remains after removing the part bits is the bone's position in the edit bone list.
  if (!arm || !arm->edbo || int(code) < 0 || !(code & ARM_HIT_ANY)) {
    return nullptr;
  }
  /* A code past the list (a stale buffer, another armature's drawing) names nothing. */
  return static_cast<EditBone *>(QVI_list_link_at(arm->edbo, int(code & ~ARM_HIT_ANY)));
}

// Pose codes pack two things: the low 16 bits hold the object's selection colour, and the high 16
// bits the channel's position plus the part bits. For colour 7 and channel 2 the code is (2 << 16)
// | 7 with a part bit added. The colour is not checked here; armature_bone_from_hits does that.
Bone *ED_pose_bone_from_hit(Object *ob, unsigned int code)
{
  if (!ob || !ob->pose || int(code) < 0 || !(code & ARM_HIT_ANY)) {
    return nullptr;
  }
  // The code has been shifted down by 16, so the mask of part bits is shifted by the same amount.
  const int index = int((code >> 16) & ~(ARM_HIT_ANY >> 16));
  auto *pchan = static_cast<bPoseChannel *>(QVI_list_link_at(&ob->pose->chanbase, index));
  return pchan ? pchan->bone : nullptr;
}

// Chooses one bone among overlapping hits so that repeated clicks step through them. With
// findunsel, selected bones are the marked ones, and the first unmarked bone after a marked one
// wins. For hits A, B, C with B selected the result is C; with just C selected it wraps to A; with
// all three selected it is A. Without findunsel the roles swap and selected bones are preferred.
// The result is an EditBone when edit is set and a Bone otherwise, so the caller must cast to
// match.
void *armature_bone_from_hits(Base *base, const unsigned int *hits, int count, bool findunsel,
                              bool edit)
{
  Object *ob = base ? base->object : nullptr;
  bArmature *arm = armature_of(ob);
  if (!arm) {
    return nullptr;
  }
  void *first_unmarked = nullptr, *first_marked = nullptr;
  bool after_marked = false;
  for (int i = 0; i < count; i++) {
    // Each hit takes four integers in the buffer, and the fourth is the drawn code.
    const unsigned int code = hits[4 * i + 3];
    if (int(code) < 0 || !(code & ARM_HIT_ANY)) {
      continue;
    }
    void *bone = nullptr;
    int flag = 0;
    if (edit) {
      if (EditBone *eb = armature_editbone_of_code(arm, code)) {
        bone = eb;
        flag = eb->flag;
      }
    }
    else if (int(code & 0xFFFF) == base->selcol) {
      if (Bone *b = ED_pose_bone_from_hit(ob, code)) {
        bone = b;
        flag = b->flag;
      }
    }
    if (!bone) {
      continue;
    }
    const bool selected = (flag & BONE_SELECTED) != 0;
    const bool marked = findunsel ? selected : !selected;
    if (marked) {
      after_marked = true;
      if (!first_marked) {
        first_marked = bone;
      }
      continue;
    }
    if (after_marked) {
      return bone;
    }
    if (!first_unmarked) {
      first_unmarked = bone;
    }
  }
  return first_unmarked ? first_unmarked : first_marked;
}

// Ranks the hits and keeps the lowest rank, the earlier hit winning a tie. With findunsel an
// unselected end ranks 1, a selected end or an unselected body 2, and a selected body 3. So an
// unselected tip beats a body lying in front of it. Without findunsel ends rank 2 and bodies 3.
// r_parts stays 0 when nothing is found.
EditBone *armature_editbone_from_hits(bArmature *arm, const unsigned int *hits, int count,
                                      bool findunsel, int *r_parts)
{
  *r_parts = 0;
  EditBone *best = nullptr;
  int best_rank = 1000;
  for (int i = 0; i < count; i++) {
    const unsigned int code = hits[4 * i + 3];
    EditBone *eb = armature_editbone_of_code(arm, code);
    if (!eb) {
      continue;
    }
    int parts = 0, rank = 0;
    if (code & ARM_HIT_BODY) {
      // BONE_SELECTED stands for the body in the returned parts, which is what
      // armature_editbone_click tests for.
      parts = BONE_SELECTED;
      rank = (!findunsel || (eb->flag & BONE_SELECTED)) ? 3 : 2;
    }
    else {
      parts = (code & ARM_HIT_HEAD) ? BONE_ROOTSEL : BONE_TIPSEL;
      rank = (findunsel && !(eb->flag & parts)) ? 1 : 2;
    }
    if (count == 1 || rank < best_rank) {
      best = eb;
      best_rank = rank;
      *r_parts = parts;
    }
  }
  return best;
}

/* ---- Select all ---- */

void ED_armature_editbones_select_all(Object *obedit, int mode)
{
  bArmature *arm = armature_of(obedit);
  if (!arm || !arm->edbo) {
    return;
  }
  ListBase *edbo = arm->edbo;
  if (mode == 1) {
    // The toggle first assumes nothing is selected. One bone with any selection flag, even a
    // single end, turns it into a deselect; otherwise the visible bones are selected below and the
    // function returns early.
    mode = 3;
    for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb; eb = eb->next) {
      if (eb->flag & BONE_SEL_ALL) {
        mode = 0;
        break;
      }
    }
    if (mode == 3) {
      for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb; eb = eb->next) {
        if (ED_armature_editbone_visible(arm, eb)) {
          eb->flag |= BONE_SEL_ALL;
          if (eb->parent) {
            eb->parent->flag |= BONE_TIPSEL;
          }
        }
      }
      ED_armature_editbones_sync_selection(edbo);
      return;
    }
  }
  for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb; eb = eb->next) {
    if (mode == 0) {
      eb->flag &= ~BONE_SEL_ALL;
      arm->act_edbone = nullptr;
    }
    else if (mode == 2) {
      arm->act_edbone = nullptr;
    }
    else if (mode == 3 && ED_armature_editbone_visible(arm, eb)) {
      eb->flag ^= BONE_SEL_ALL;
      // An active bone whose flags have just been flipped stops being active.
      if (arm->act_edbone == eb) {
        arm->act_edbone = nullptr;
      }
    }
  }
  ED_armature_editbones_sync_selection(edbo);
}

// The numbers match the edit mode function, but hidden, off-layer and unselectable bones are left
// untouched here in each mode.
void ED_pose_channels_select_all(Object *ob, int mode)
{
  bArmature *arm = armature_of(ob);
  if (!arm || !ob->pose) {
    return;
  }
  auto selectable = [arm](const Bone *bone) {
    return visible_pose_bone(arm, bone) && !(bone->flag & BONE_UNSELECTABLE);
  };
  if (mode == 1) {
    mode = 3;
    for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
         pchan = pchan->next) {
      if (selectable(pchan->bone) && (pchan->bone->flag & BONE_SELECTED)) {
        mode = 0;
        break;
      }
    }
    if (mode == 3) {
      // Mode 4 is used inside this function for plain selection, because 3 already means invert to
      // the loop below.
      mode = 4; /* select */
    }
  }
  for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    Bone *bone = pchan->bone;
    if (!selectable(bone)) {
      continue;
    }
    if (mode == 0) {
      bone->flag &= ~BONE_SEL_ALL;
    }
    else if (mode == 3) {
      bone->flag ^= BONE_SEL_ALL;
    }
    else if (mode == 4) {
      bone->flag |= BONE_SELECTED;
    }
  }
  // An active bone that is not selected after the change is dropped, whichever mode ran. This also
  // covers an active bone the loop skipped.
  if (arm->act_bone && !(arm->act_bone->flag & BONE_SELECTED)) {
    arm->act_bone = nullptr;
  }
}

/* ---- Mouse picks ---- */

static int editbone_pick(bContext *C, const short mouse[2], bool findunsel, EditBone **r_bone,
                         int *r_parts)
{
  ViewContext3D vc = {};
  ED_view3d_context_fill(C, &vc);
  bArmature *arm = armature_of(vc.edit_object);
  *r_bone = nullptr;
  if (!arm || !arm->edbo || !vc.region) {
    return 0;
  }
  // Room for 512 hits of four integers; the size passed to the select call counts integers, not
  // hits.
  unsigned int buffer[4 * 512];
  for (int size : {5, 12}) {
    rcti rect = {mouse[0] - size, mouse[0] + size, mouse[1] - size, mouse[1] + size};
    const short hits = ED_view3d_opengl_select(&vc, buffer, 4 * 512, &rect);
    if (hits > 0) {
      *r_bone = armature_editbone_from_hits(arm, buffer, hits, findunsel, r_parts);
      break;
    }
  }
  return *r_bone != nullptr;
}

// The sketch code gets the click before the bones do, so it runs even when no bone is hit. The
// return value tells the caller whether a bone was picked.
int ED_armature_editbone_mouse_select(bContext *C, const short mouse[2], int extend)
{
  Object *obedit = CTX_get_edit_object(C);
  bArmature *arm = armature_of(obedit);
  if (!arm || !arm->edbo) {
    return 0;
  }
  ED_sketch_select_stroke(C, mouse, extend);
  EditBone *bone = nullptr;
  int parts = 0;
  if (!editbone_pick(C, mouse, true, &bone, &parts)) {
    return 0;
  }
  armature_editbone_click(obedit, bone, parts, extend != 0);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, obedit);
  return 1;
}

// Applies one click to the given parts of a bone. Without extend everything is cleared first, so
// the tests for already selected parts matter when extending. The body case mostly works through
// the end flags and leaves the rest to the sync.
void armature_editbone_click(Object *obedit, EditBone *bone, int parts, bool extend)
{
  bArmature *arm = armature_of(obedit);
  if (!extend) {
    ED_armature_editbones_select_all(obedit, 0);
  }
  if (parts & BONE_SELECTED) {
    // A connected bone has no head of its own to select, since its head is the parent's tip. The
    // parent's tip flag is therefore set in place of BONE_ROOTSEL.
    if (bone->parent && (bone->flag & BONE_CONNECTED)) {
      if (extend && (bone->flag & BONE_SELECTED)) {
        bone->flag &= ~(BONE_SELECTED | BONE_TIPSEL);
        // The shared joint stays selected while the parent itself is selected. In a connected pair
        // A and B, both selected, extending on B clears the tip of B but leaves the tip of A, so A
        // remains whole.
        if (!(bone->parent->flag & BONE_SELECTED)) {
          bone->parent->flag &= ~BONE_TIPSEL;
        }
      }
      else {
        bone->flag |= BONE_TIPSEL;
        bone->parent->flag |= BONE_TIPSEL;
      }
    }
    else if (extend && (bone->flag & BONE_SELECTED)) {
      bone->flag &= ~(BONE_ROOTSEL | BONE_TIPSEL);
    }
    else {
      bone->flag |= BONE_ROOTSEL | BONE_TIPSEL;
    }
  }
  else if (extend && (bone->flag & parts)) {
    bone->flag &= ~parts;
  }
  else {
    bone->flag |= parts;
  }
  ED_armature_editbones_sync_selection(arm->edbo);
  // The check has to follow the sync, because the branches above may have set just the end flags.
  // A bone that does not end up selected does not take over as active.
  if (bone->flag & BONE_SELECTED) {
    arm->act_edbone = bone;
  }
}

// The slots start out null and are filled from elsewhere, so a caller has to test a slot before
// calling through it, as ED_pose_select_from_hits does.
ED_ArmatureObjectHooks ED_armature_object_hooks = {};
HOOK_TABLE_BEGIN(ED_ArmatureObjectHooks, ED_armature_object_hooks)
  HOOK_SLOT(vgroup_activate_by_name)
  HOOK_SLOT(vgroup_new_named)
  HOOK_SLOT(vgroup_weights_create)
  HOOK_SLOT(vgroup_vertex_assign)
  HOOK_SLOT(vgroup_vertex_remove)
  HOOK_SLOT(vgroup_vertex_weight)
HOOK_TABLE_END(ED_armature_object_hooks)

int ED_pose_select_from_hits(Scene *scene, Base *base, const unsigned int *hits, int count,
                             int extend)
{
  Object *ob = base ? base->object : nullptr;
  bArmature *arm = armature_of(ob);
  if (!arm || !ob->pose) {
    return 0;
  }
  // A plain click looks for an unselected bone and so steps through overlapping ones, while an
  // extending click prefers a bone that is already selected.
  auto *bone = static_cast<Bone *>(armature_bone_from_hits(base, hits, count, !extend, false));
  if (!bone) {
    return 0;
  }
  // The click still counts as handled, so the return is 1 although nothing changes.
  if (bone->flag & BONE_UNSELECTABLE) {
    return 1;
  }
  // A click on an object that is not the active one replaces the selection even with extend.
  // Otherwise extending works in stages: an unselected bone is selected and made active, a
  // selected one that is not active becomes active, and one that is both is deselected but remains
  // the active bone.
  if (!extend || (scene && scene->basact != base)) {
    ED_pose_channels_select_all(ob, 0);
    bone->flag |= BONE_SEL_ALL;
    arm->act_bone = bone;
  }
  else if (!(bone->flag & BONE_SELECTED)) {
    bone->flag |= BONE_SELECTED;
    arm->act_bone = bone;
  }
  else if (arm->act_bone == bone) {
    bone->flag &= ~BONE_SELECTED;
  }
  else {
    arm->act_bone = bone;
  }
  /* Weight painting over a pose: the clicked bone's group becomes the one painted. */
  Object *painted = scene && scene->basact ? scene->basact->object : nullptr;
  if (painted && (painted->mode & OB_MODE_WEIGHT_PAINT) && arm->act_bone == bone &&
      ED_armature_object_hooks.vgroup_activate_by_name) {
    ED_armature_object_hooks.vgroup_activate_by_name(painted, bone->name);
    DAG_tag_id_and_flush(&painted->id, OB_RECALC_DATA);
  }
  return 1;
}

/* ---- Operators ---- */

namespace {

bool poll_edit_view3d(bContext *C)
{
  return ED_poll_view3d_active(C) && ED_poll_editarmature(C);
}

bool poll_pose_view3d(bContext *C)
{
  return ED_poll_view3d_active(C) && ED_poll_posemode(C);
}

// The toggle is settled before the loop, so that each bone gets the same action: any selected bone
// means deselect. Unselectable bones are skipped in both directions.
int edit_select_all_exec(bContext *C, wmOperator *op)
{
  int action = RNA_enum_get(op->ptr, "action");
  if (action == SEL_TOGGLE) {
    action = armature_context_items<EditBone>(C, "selected_bones").empty() ? SEL_SELECT : SEL_DESELECT;
  }
  for (EditBone *eb : armature_context_items<EditBone>(C, "visible_bones")) {
    if (eb->flag & BONE_UNSELECTABLE) {
      continue;
    }
    // Inverting looks at BONE_SELECTED alone, so a bone with just one end selected counts as
    // unselected and becomes fully selected.
    const bool select = action == SEL_SELECT || (action == SEL_INVERT && !(eb->flag & BONE_SELECTED));
    if (select) {
      eb->flag |= BONE_SEL_ALL;
      if (eb->parent) {
        eb->parent->flag |= BONE_TIPSEL;
      }
    }
    else {
      eb->flag &= ~BONE_SEL_ALL;
    }
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

int pose_select_all_exec(bContext *C, wmOperator *op)
{
  int action = RNA_enum_get(op->ptr, "action");
  if (action == SEL_TOGGLE) {
    const auto selected = armature_context_items<bPoseChannel>(C, "selected_pose_bones");
    bPoseChannel *active = CTX_get_active_pose_bone(C);
    // Several selected bones mean deselect. A single one means deselect only if the active bone is
    // selected too; with one bone selected and an unselected active bone, the toggle selects
    // everything instead.
    const bool deselect = selected.size() > 1 ||
                          (selected.size() == 1 && active && active->bone &&
                           (active->bone->flag & BONE_SELECTED));
    action = deselect ? SEL_DESELECT : SEL_SELECT;
  }
  for (bPoseChannel *pchan : armature_context_items<bPoseChannel>(C, "visible_pose_bones")) {
    Bone *bone = pchan->bone;
    const bool selectable = !(bone->flag & BONE_UNSELECTABLE);
    switch (action) {
      case SEL_SELECT:
        if (selectable) {
          bone->flag |= BONE_SELECTED;
        }
        break;
      // Deselecting ignores BONE_UNSELECTABLE, so a bone that was selected before it became
      // unselectable can still be cleared. Inverting follows the same rule.
      case SEL_DESELECT: bone->flag &= ~BONE_SEL_ALL; break;
      case SEL_INVERT:
        if (bone->flag & BONE_SELECTED) {
          bone->flag &= ~BONE_SEL_ALL;
        }
        else if (selectable) {
          bone->flag |= BONE_SELECTED;
        }
        break;
      default: break;
    }
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

int edit_select_inverse_exec(bContext *C, wmOperator *)
{
  for (EditBone *eb : armature_context_items<EditBone>(C, "visible_bones")) {
    if (!(eb->flag & BONE_UNSELECTABLE)) {
      eb->flag ^= BONE_SEL_ALL;
    }
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

// Flips the bits directly, with no special case for the active bone, which stays active even when
// it ends up unselected.
int pose_select_inverse_exec(bContext *C, wmOperator *)
{
  for (bPoseChannel *pchan : armature_context_items<bPoseChannel>(C, "visible_pose_bones")) {
    if (!(pchan->bone->flag & BONE_UNSELECTABLE)) {
      pchan->bone->flag ^= BONE_SEL_ALL;
    }
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

// Moves the selection one step from the active bone to its parent or a child. Nothing happens when
// the active bone is hidden or unselectable, yet the operator still syncs the flags and reports
// that it finished.
int edit_select_hierarchy_exec(bContext *C, wmOperator *op)
{
  Object *obedit = CTX_get_edit_object(C);
  bArmature *arm = armature_of(obedit);
  if (!arm || !arm->edbo) {
    return OPERATOR_CANCELLED;
  }
  const bool child = RNA_enum_get(op->ptr, "direction") == 1;
  const bool extend = RNA_boolean_get(op->ptr, "extend");
  EditBone *act = arm->act_edbone;
  if (act && ED_armature_editbone_visible(arm, act) && !(act->flag & BONE_UNSELECTABLE)) {
    if (!child) {
      EditBone *parent = act->parent;
      if (parent && ED_armature_editbone_visible(arm, parent)) {
        parent->flag |= BONE_SEL_ALL;
        arm->act_edbone = parent;
        // Selecting the parent includes its head, which is the joint at the tip of the
        // grandparent, so that flag goes along.
        if (parent->parent) {
          parent->parent->flag |= BONE_TIPSEL;
        }
        if (!extend) {
          act->flag &= ~BONE_SEL_ALL;
        }
      }
    }
    else {
      // When several children share the layer, the last one in the list is taken. The hidden and
      // unselectable tests come after that choice, so a hidden last child ends the step instead of
      // falling back to a sibling.
      EditBone *last = nullptr;
      for (EditBone *eb = static_cast<EditBone *>(arm->edbo->first); eb; eb = eb->next) {
        if (eb->parent == act && (eb->layer & arm->layer)) {
          last = eb;
        }
      }
      if (last && !(last->flag & BONE_HIDDEN_A) && !(last->flag & BONE_UNSELECTABLE)) {
        last->flag |= BONE_SEL_ALL;
        arm->act_edbone = last;
        if (!extend) {
          // The tip flag of the old bone is kept, as that is where the newly selected child
          // begins. Its head is given up, and with it the tip of its parent.
          act->flag &= ~(BONE_SELECTED | BONE_ROOTSEL);
          if (act->parent) {
            act->parent->flag &= ~BONE_TIPSEL;
          }
        }
      }
    }
  }
  ED_armature_editbones_sync_selection(arm->edbo);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, obedit);
  return OPERATOR_FINISHED;
}

int pose_select_hierarchy_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  bArmature *arm = armature_of(ob);
  if (!arm) {
    return OPERATOR_CANCELLED;
  }
  const bool child = RNA_enum_get(op->ptr, "direction") == 1;
  const bool extend = RNA_boolean_get(op->ptr, "extend");
  bool changed = false;
  // Going through the visible channels to find the active one means a hidden active bone is not
  // found and the operator cancels. The loop stops at the active bone whether or not it has a
  // neighbour to move to.
  for (bPoseChannel *pchan : armature_context_items<bPoseChannel>(C, "visible_pose_bones")) {
    Bone *bone = pchan->bone;
    if (bone != arm->act_bone || (bone->flag & BONE_UNSELECTABLE)) {
      continue;
    }
    bPoseChannel *other = child ? pchan->child : pchan->parent;
    if (other && visible_pose_bone(arm, other->bone)) {
      if (!extend) {
        bone->flag &= ~BONE_SELECTED;
      }
      other->bone->flag |= BONE_SELECTED;
      arm->act_bone = other->bone;
      changed = true;
    }
    break;
  }
  if (!changed) {
    return OPERATOR_CANCELLED;
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, ob);
  return OPERATOR_FINISHED;
}

// Adds the parent to the selection and makes it active; unlike the hierarchy operator, it leaves
// the current bone selected. A missing, hidden or unselectable parent cancels.
int pose_select_parent_exec(bContext *C, wmOperator *)
{
  Object *ob = CTX_get_active_object(C);
  bArmature *arm = armature_of(ob);
  bPoseChannel *pchan = CTX_get_active_pose_bone(C);
  bPoseChannel *parent = pchan ? pchan->parent : nullptr;
  if (!arm || !parent || !parent->bone || (parent->bone->flag & (BONE_HIDDEN_P | BONE_UNSELECTABLE))) {
    return OPERATOR_CANCELLED;
  }
  parent->bone->flag |= BONE_SELECTED;
  arm->act_bone = parent->bone;
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, ob);
  return OPERATOR_FINISHED;
}

} // namespace

// Here extend means take away: the chain is deselected when it is set and selected otherwise. The
// walk goes up to the start of the connected chain and then down one line of children. In a chain
// A, B, C where B and C are connected, starting at B reaches B, A and then C.
void armature_select_connected_edit(bArmature *arm, EditBone *bone, bool extend)
{
  auto apply = [extend](EditBone *eb) {
    if (extend) {
      eb->flag &= ~BONE_SEL_ALL;
    }
    else {
      eb->flag |= BONE_SEL_ALL;
    }
  };
  for (EditBone *cur = bone; cur; cur = cur->parent) {
    if (!(cur->flag & BONE_UNSELECTABLE)) {
      apply(cur);
    }
    // The test follows the change because a bone that is not connected still belongs to the chain
    // as its first member.
    if (!(cur->flag & BONE_CONNECTED)) {
      break;
    }
  }
  for (EditBone *cur = bone; cur;) {
    EditBone *next = nullptr;
    // Bones store no list of children in edit mode, so the list is searched for a bone whose
    // parent is cur. The first selectable child decides whether the walk goes on, and side
    // branches are not followed.
    for (EditBone *eb = static_cast<EditBone *>(arm->edbo->first); eb; eb = eb->next) {
      if (eb->parent == cur && !(eb->flag & BONE_UNSELECTABLE)) {
        next = eb;
        break;
      }
    }
    if (!next || !(next->flag & BONE_CONNECTED)) {
      break;
    }
    apply(next);
    cur = next;
  }
  ED_armature_editbones_sync_selection(arm->edbo);
}

// Follows each connected branch down to its end. An unselectable or unconnected child cuts off
// everything below it.
static void pose_connected_children(Bone *bone, bool extend)
{
  for (Bone *child = static_cast<Bone *>(bone->childbase.first); child; child = child->next) {
    if ((child->flag & BONE_CONNECTED) && !(child->flag & BONE_UNSELECTABLE)) {
      if (extend) {
        child->flag &= ~BONE_SELECTED;
      }
      else {
        child->flag |= BONE_SELECTED;
      }
      pose_connected_children(child, extend);
    }
  }
}

// Pose mode counterpart of armature_select_connected_edit, with the same meaning of extend. Going
// up, an unselectable bone ends the walk here, where the edit version skips it and continues.
// Going down, the first child is tested here and the recursion takes over below it.
void armature_select_connected_pose(Bone *bone, bool extend)
{
  for (Bone *cur = bone; cur; cur = cur->parent) {
    if (cur->flag & BONE_UNSELECTABLE) {
      break;
    }
    if (extend) {
      cur->flag &= ~BONE_SELECTED;
    }
    else {
      cur->flag |= BONE_SELECTED;
    }
    if (!(cur->flag & BONE_CONNECTED)) {
      break;
    }
  }
  auto *first = static_cast<Bone *>(bone->childbase.first);
  if (first && (first->flag & BONE_CONNECTED) && !(first->flag & BONE_UNSELECTABLE)) {
    if (extend) {
      first->flag &= ~BONE_SELECTED;
    }
    else {
      first->flag |= BONE_SELECTED;
    }
    pose_connected_children(first, extend);
  }
}

namespace {

/* The bone under the mouse of a select-connected invoke: hits around the region position. */
void *pick_for_linked(bContext *C, const wmEvent *event, bool extend, bool edit)
{
  ViewContext3D vc = {};
  ED_view3d_context_fill(C, &vc);
  if (!vc.region) {
    return nullptr;
  }
  view3d_operator_needs_opengl(C);
  unsigned int buffer[4 * 512];
  // The rectangle has no extent beyond the mouse position, so this pick is stricter than the one
  // for clicks.
  rcti rect = {event->region_x, event->region_x, event->region_y, event->region_y};
  const short hits = ED_view3d_opengl_select(&vc, buffer, 4 * 512, &rect);
  if (hits <= 0 || !vc.scene) {
    return nullptr;
  }
  // Hits are matched against the active base. Passing the negated extend fits what follows: a
  // deselecting call looks for a selected bone, a selecting one for an unselected bone.
  return armature_bone_from_hits(vc.scene->basact, buffer, hits, !extend, edit);
}

int edit_select_linked_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  Object *obedit = CTX_get_edit_object(C);
  bArmature *arm = armature_of(obedit);
  const bool extend = RNA_boolean_get(op->ptr, "extend");
  auto *bone = arm ? static_cast<EditBone *>(pick_for_linked(C, event, extend, true)) : nullptr;
  if (!bone) {
    return OPERATOR_CANCELLED;
  }
  armature_select_connected_edit(arm, bone, extend);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, obedit);
  return OPERATOR_FINISHED;
}

int pose_select_linked_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  const bool extend = RNA_boolean_get(op->ptr, "extend");
  auto *bone = static_cast<Bone *>(pick_for_linked(C, event, extend, false));
  if (!bone) {
    return OPERATOR_CANCELLED;
  }
  armature_select_connected_pose(bone, extend);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

struct TargetSelect {
  Object *ob;
  // Lets the operator cancel when no constraint led to a selectable bone.
  bool found;
};

// Targets on other objects and targets without a bone name are passed over. The pose of ts->ob is
// used untested, which relies on the operator having checked it first.
void select_target_bone(bConstraint *, bConstraintTarget *ct, void *user)
{
  auto *ts = static_cast<TargetSelect *>(user);
  if (ct->tar != ts->ob || !ct->subtarget[0]) {
    return;
  }
  bPoseChannel *target = QKE_pose_channel_lookup(ts->ob->pose, ct->subtarget);
  if (target && target->bone && !(target->bone->flag & BONE_UNSELECTABLE)) {
    target->bone->flag |= BONE_SEL_ALL;
    ts->found = true;
  }
}

int pose_select_constraint_target_exec(bContext *C, wmOperator *)
{
  Object *ob = CTX_get_active_object(C);
  bArmature *arm = armature_of(ob);
  if (!arm || !ob->pose) {
    return OPERATOR_CANCELLED;
  }
  TargetSelect ts = {ob, false};
  for (bPoseChannel *pchan : armature_context_items<bPoseChannel>(C, "visible_pose_bones")) {
    // The active bone contributes its targets even when it is not selected.
    if ((pchan->bone->flag & BONE_SELECTED) || pchan->bone == arm->act_bone) {
      QKE_constraint_list_foreach_target(&pchan->constraints, select_target_bone, &ts, 0);
    }
  }
  if (!ts.found) {
    return OPERATOR_CANCELLED;
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, ob);
  return OPERATOR_FINISHED;
}

// Works in two passes over the same visible channels: the first collects the groups or layers of
// the selected and active bones, the second selects what matches. A single pass would miss
// matching bones that come before the bone that marks them.
int pose_select_grouped_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  bArmature *arm = armature_of(ob);
  if (!arm || !ob->pose) {
    return OPERATOR_CANCELLED;
  }
  const bool extend = RNA_boolean_get(op->ptr, "extend");
  const bool by_group = RNA_enum_get(op->ptr, "type") == 1;
  const auto visible = armature_context_items<bPoseChannel>(C, "visible_pose_bones");
  bool changed = false;
  if (by_group) {
    const int groups = QVI_list_count(&ob->pose->agroups);
    if (groups == 0) {
      return OPERATOR_CANCELLED;
    }
    // One entry more than there are groups, because an index equal to the count is accepted. With
    // 3 groups the entries run from 0 to 3, and a channel with index 4 or -1 is ignored. The block
    // comes zeroed, so unmarked groups read as false.
    char *marks = MEM_calloc_array<char>(size_t(groups) + 1, "pose_select_same_group");
    if (!marks) {
      return OPERATOR_CANCELLED;
    }
    for (bPoseChannel *pchan : visible) {
      Bone *bone = pchan->bone;
      if ((bone->flag & BONE_SELECTED) || bone == arm->act_bone) {
        if (pchan->agrp_index >= 0 && pchan->agrp_index <= groups) {
          marks[pchan->agrp_index] = 1;
        }
        if (!extend && !(bone->flag & BONE_UNSELECTABLE)) {
          bone->flag &= ~BONE_SELECTED;
        }
      }
    }
    for (bPoseChannel *pchan : visible) {
      const int g = pchan->agrp_index;
      if (!(pchan->bone->flag & BONE_UNSELECTABLE) && g >= 0 && g <= groups && marks[g]) {
        pchan->bone->flag |= BONE_SELECTED;
        changed = true;
      }
    }
    MEM_free_block(marks);
  }
  else {
    int layers = 0;
    for (bPoseChannel *pchan : visible) {
      Bone *bone = pchan->bone;
      if ((bone->flag & BONE_SELECTED) || bone == arm->act_bone) {
        // The layers are joined into one mask, and one common bit is enough to match. Seeds on
        // 0b0001 and 0b0110 give 0b0111, which also selects a bone on 0b0100.
        layers |= bone->layer;
        if (!extend && !(bone->flag & BONE_UNSELECTABLE)) {
          bone->flag &= ~BONE_SELECTED;
        }
      }
    }
    for (bPoseChannel *pchan : visible) {
      if (!(pchan->bone->flag & BONE_UNSELECTABLE) && (pchan->bone->layer & layers)) {
        pchan->bone->flag |= BONE_SELECTED;
        changed = true;
      }
    }
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return changed ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

void bones_hide(bArmature *arm, ListBase *bones, bool unselected)
{
  for (Bone *bone = static_cast<Bone *>(bones->first); bone; bone = bone->next) {
    // The comparison covers both uses: with unselected false it hides selected bones, with true
    // the others. Bones on layers that are not displayed are left alone.
    if ((bone->layer & arm->layer) && (((bone->flag & BONE_SELECTED) != 0) != unselected)) {
      bone->flag |= BONE_HIDDEN_P;
      if (arm->act_bone == bone) {
        arm->act_bone = nullptr;
      }
    }
    // Children are visited whatever happened to the parent, since hiding is stored per bone and
    // does not pass down by itself.
    bones_hide(arm, &bone->childbase, unselected);
  }
}

void bones_reveal(bArmature *arm, ListBase *bones)
{
  for (Bone *bone = static_cast<Bone *>(bones->first); bone; bone = bone->next) {
    // Bones hidden on layers that are not displayed stay hidden, so showing another layer later
    // and revealing again brings those back.
    if ((bone->layer & arm->layer) && (bone->flag & BONE_HIDDEN_P)) {
      bone->flag &= ~BONE_HIDDEN_P;
      // What comes back is selected, which shows the user which bones had been hidden.
      bone->flag |= BONE_SELECTED;
    }
    bones_reveal(arm, &bone->childbase);
  }
}

int pose_hide_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  bArmature *arm = armature_of(ob);
  if (!arm) {
    return OPERATOR_CANCELLED;
  }
  bones_hide(arm, &arm->bonebase, RNA_boolean_get(op->ptr, "unselected"));
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, ob);
  return OPERATOR_FINISHED;
}

int pose_reveal_exec(bContext *C, wmOperator *)
{
  Object *ob = CTX_get_active_object(C);
  bArmature *arm = armature_of(ob);
  if (!arm) {
    return OPERATOR_CANCELLED;
  }
  bones_reveal(arm, &arm->bonebase);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, ob);
  return OPERATOR_FINISHED;
}

// The operators compare these values with 1 to mean child, so the numbers must stay in step with
// them. The entry with null names ends the list.
const EnumPropertyItem direction_items[] = {
    {0, "PARENT", 0, "Select Parent", ""},
    {1, "CHILD", 0, "Select Child", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// pose_select_grouped_exec treats 1 as group and everything else as layer.
const EnumPropertyItem grouped_items[] = {
    {0, "LAYER", 0, "Layer", "Shared layers"},
    {1, "GROUP", 0, "Group", "Shared group"},
    {0, nullptr, 0, nullptr, nullptr},
};

void hierarchy_props(wmOperatorType *ot)
{
  RNA_def_enum(ot->props_struct, "direction", direction_items, 0, "Direction", "");
  RNA_def_boolean_prop(ot->props_struct, "extend", false, "Add to Selection", "");
}

// Shared by operators that read extend differently: the connected selections use it to deselect,
// while select grouped uses it to keep the current selection.
void extend_prop(wmOperatorType *ot)
{
  RNA_def_boolean_prop(ot->props_struct, "extend", false, "Extend",
                       "Extend selection instead of deselecting everything first.");
}

} // namespace

void ARMATURE_OT_select_all(wmOperatorType *ot)
{
  armature_operator_define(ot, "deselect all editbone", "ARMATURE_OT_select_all",
                           armature_poll_edit, edit_select_all_exec);
  WM_op_props_define_select_action(ot);
}

void ARMATURE_OT_select_inverse(wmOperatorType *ot)
{
  armature_operator_define(ot, "Select Inverse", "ARMATURE_OT_select_inverse", armature_poll_edit,
                           edit_select_inverse_exec);
}

void ARMATURE_OT_select_hierarchy(wmOperatorType *ot)
{
  armature_operator_define(ot, "Select Hierarchy", "ARMATURE_OT_select_hierarchy",
                           armature_poll_edit, edit_select_hierarchy_exec);
  hierarchy_props(ot);
}

void ARMATURE_OT_select_linked(wmOperatorType *ot)
{
  // There is no exec function, since the bone to start from comes from the mouse position in the
  // event. The poll therefore also asks for an active 3D view.
  armature_operator_define(ot, "Select Connected", "ARMATURE_OT_select_linked", poll_edit_view3d,
                           nullptr);
  ot->on_invoke = edit_select_linked_invoke;
  extend_prop(ot);
}

void POSE_OT_select_all(wmOperatorType *ot)
{
  armature_operator_define(ot, "deselect all bones", "POSE_OT_select_all", armature_poll_pose,
                           pose_select_all_exec);
  // Defines the "action" property that pose_select_all_exec reads.
  WM_op_props_define_select_action(ot);
}

void POSE_OT_select_inverse(wmOperatorType *ot)
{
  armature_operator_define(ot, "Select Inverse", "POSE_OT_select_inverse", armature_poll_pose,
                           pose_select_inverse_exec);
}

void POSE_OT_select_parent(wmOperatorType *ot)
{
  armature_operator_define(ot, "select parent bone", "POSE_OT_select_parent", armature_poll_pose,
                           pose_select_parent_exec);
}

void POSE_OT_select_hierarchy(wmOperatorType *ot)
{
  armature_operator_define(ot, "Select Hierarchy", "POSE_OT_select_hierarchy", armature_poll_pose,
                           pose_select_hierarchy_exec);
  hierarchy_props(ot);
}

void POSE_OT_select_linked(wmOperatorType *ot)
{
  armature_operator_define(ot, "Select Connected", "POSE_OT_select_linked", poll_pose_view3d,
                           nullptr);
  ot->on_invoke = pose_select_linked_invoke;
  extend_prop(ot);
}

void POSE_OT_select_constraint_target(wmOperatorType *ot)
{
  armature_operator_define(ot, "Select Constraint Target", "POSE_OT_select_constraint_target",
                           armature_poll_pose, pose_select_constraint_target_exec);
}

void POSE_OT_select_grouped(wmOperatorType *ot)
{
  armature_operator_define(ot, "Select Grouped", "POSE_OT_select_grouped", armature_poll_pose,
                           pose_select_grouped_exec);
  ot->tip = "Select all visible bones grouped by various properties";
  ot->on_invoke = WM_menu_invoke;
  extend_prop(ot);
  // Invoking opens a menu built from this property, so the user chooses layer or group before exec
  // runs. A direct call to exec uses the default, layer.
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", grouped_items, 0, "Type", "");
}

void POSE_OT_hide(wmOperatorType *ot)
{
  armature_operator_define(ot, "Hide Selected", "POSE_OT_hide", armature_poll_pose, pose_hide_exec);
  RNA_def_boolean_prop(ot->props_struct, "unselected", false, "Unselected", "");
}

void POSE_OT_reveal(wmOperatorType *ot)
{
  armature_operator_define(ot, "Reveal Selected", "POSE_OT_reveal", armature_poll_pose,
                           pose_reveal_exec);
}
