/* Changing existing bones and their hierarchy in edit mode: delete, merge, switch direction,
 * parenting, align and roll; and the bone flag and layer operators of edit and pose mode. */

#include "armature_intern.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "UI_layout.h"
#include "UI_popup.h"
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
#include "scene_types.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Implements the operator callbacks and the registration functions that put them into a
// wmOperatorType. The structural operators get the edit bone list through edit_armature, change
// parent pointers, flags and coordinates in place and then send a notifier. Merge and switch
// direction first find the chain tips and walk from them up the parent pointers, so those links
// must not form a loop. The bone flag and bone layer operators share one body for edit and pose
// mode, chosen by a pose argument.
#define CONSTRAINT_DISABLE 0x4

namespace {

// Gives null unless the edit object is an armature with an edit bone list. r_obedit is written in
// either case, so it can be set, or null, when the result is null.
bArmature *edit_armature(bContext *C, Object **r_obedit)
{
  Object *obedit = CTX_get_edit_object(C);
  bArmature *arm = armature_of(obedit);
  *r_obedit = obedit;
  return (arm && arm->edbo) ? arm : nullptr;
}

bool shown(const bArmature *arm, const EditBone *eb)
{
  return ED_armature_editbone_visible(arm, eb) != 0;
}

/* ---- Delete ---- */

struct DeleteTargets {
  Object *ob;
  bArmature *arm;
};

// The one test for what gets deleted, shared by the channel, constraint and bone passes so that
// they agree. It accepts null, which lets callers pass a failed name lookup straight in.
bool doomed(bArmature *arm, EditBone *eb)
{
  return eb && (eb->layer & arm->layer) && (eb->flag & BONE_SELECTED);
}

// Called for each constraint target of a channel that survives. A target on this armature that
// names a doomed bone loses its bone name and the constraint is marked disabled, but it stays in
// the list.
void clear_doomed_target(bConstraint *con, bConstraintTarget *ct, void *user)
{
  auto *d = static_cast<DeleteTargets *>(user);
  if (ct->tar != d->ob || !ct->subtarget[0]) {
    return;
  }
  if (doomed(d->arm, ED_armature_editbone_find_named(d->arm->edbo, ct->subtarget))) {
    con->flag |= CONSTRAINT_DISABLE;
    ct->subtarget[0] = '\0';
  }
}

int delete_exec(bContext *C, wmOperator *)
{
  Object *obedit = nullptr;
  bArmature *arm = edit_armature(C, &obedit);
  if (!arm || armature_context_items<EditBone>(C, "selected_bones").empty()) {
    return OPERATOR_CANCELLED;
  }
  ListBase *edbo = arm->edbo;
  // Mirror bones are selected before anything is removed, so the passes below treat them like
  // bones the user selected. A mirror on a layer that is not shown gets the flag but still fails
  // the layer test in doomed.
  if (arm->flag & ARM_MIRROR_EDIT) {
    for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb; eb = eb->next) {
      if (doomed(arm, eb)) {
        if (EditBone *mirror = ED_armature_editbone_get_mirror(edbo, eb)) {
          mirror->flag |= BONE_SELECTED;
        }
      }
    }
  }
  // Channels and constraints are handled while the edit bones still exist, because they refer to
  // bones by name and doomed needs the bone behind that name. A channel whose name finds no edit
  // bone is kept.
  if (obedit->pose) {
    DeleteTargets d = {obedit, arm};
    for (auto *pchan = static_cast<bPoseChannel *>(obedit->pose->chanbase.first), *next =
             static_cast<bPoseChannel *>(nullptr);
         pchan; pchan = next) {
      next = pchan->next;
      if (doomed(arm, ED_armature_editbone_find_named(edbo, pchan->name))) {
        // The lookup hash is dropped before the channel is freed, so that it cannot keep an entry
        // for freed memory.
        QKE_pose_channels_hash_release(obedit->pose);
        QKE_pose_channel_release(pchan);
        QVI_list_unlink_free(&obedit->pose->chanbase, pchan);
      }
      else {
        QKE_constraint_list_foreach_target(&pchan->constraints, clear_doomed_target, &d, 1);
      }
    }
  }
  for (EditBone *eb = static_cast<EditBone *>(edbo->first), *next; eb; eb = next) {
    // The successor is read first because removing eb makes its next pointer unusable.
    next = eb->next;
    if (doomed(arm, eb)) {
      ED_armature_editbone_remove(arm, eb);
    }
  }
  ED_armature_editbones_sync_selection(edbo);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, obedit);
  return OPERATOR_FINISHED;
}

/* ---- Chains ---- */

bool is_ancestor(const EditBone *bone, const EditBone *ancestor)
{
  for (const EditBone *p = bone ? bone->parent : nullptr; p; p = p->parent) {
    if (p == ancestor) {
      return true;
    }
  }
  return false;
}

/* The tips of the chains of the list, in the order they were found. */
std::vector<EditBone *> chains_find(ListBase *edbo)
{
  std::vector<EditBone *> tips;
  for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb; eb = eb->next) {
    bool on_chain = false, replaced = false;
    // A bone on a known chain adds nothing, a descendant of a known tip replaces that tip, and any
    // other bone starts a new chain. For A, its child B and B's child C, the tip moves from A to B
    // to C. A second child D of A then becomes a tip of its own, and both chains contain A.
    for (EditBone *&tip : tips) {
      if (tip == eb || is_ancestor(tip, eb)) {
        on_chain = true;
        break;
      }
      if (is_ancestor(eb, tip)) {
        tip = eb;
        replaced = true;
        break;
      }
    }
    if (!on_chain && !replaced) {
      tips.push_back(eb);
    }
  }
  return tips;
}

// Replaces the bones from start up to end with one new bone. start is the bone nearest the tip and
// end the one nearest the root, so the new head comes from end and the new tail from start. below
// is the bone of the same chain that hangs under start, or null.
void merge_run(bArmature *arm, EditBone *start, EditBone *end, EditBone *below,
               const std::vector<EditBone *> &tips, EditBone *own_tip)
{
  if (start == end) {
    if ((QKE_globals.flags & QKE_GFLAG_DEBUG)) {
      std::printf("Error: same bone! \n");
      std::printf("\tstart = %s, end = %s \n", start->name, end->name);
    }
  }
  float head[3], tail[3];
  // A bone that is selected or active as a whole gives its outer joint. The other joint is used
  // only if the bone has just that joint selected, and merge_exec collects its runs from selected
  // or active bones.
  const bool end_whole = (end->flag & BONE_SELECTED) || end == arm->act_edbone;
  const bool start_whole = (start->flag & BONE_SELECTED) || start == arm->act_edbone;
  QVI_v3_copy(head, ((end->flag & BONE_TIPSEL) && !end_whole) ? end->tail : end->head);
  QVI_v3_copy(tail, ((start->flag & BONE_ROOTSEL) && !start_whole) ? start->head : start->tail);
  EditBone *nb = ED_armature_editbone_add(arm, "Bone");
  if (!nb) {
    return;
  }
  QVI_v3_copy(nb->head, head);
  QVI_v3_copy(nb->tail, tail);
  nb->parent = end->parent;
  std::vector<EditBone *> run;
  for (EditBone *b = start;; b = b->parent) {
    run.push_back(b);
    // The second test stops at a root, in case end is not an ancestor of start.
    if (b == end || !b->parent) {
      break;
    }
  }
  auto in_run = [&run](const EditBone *b) {
    for (EditBone *r : run) {
      if (r == b) {
        return true;
      }
    }
    return false;
  };
  // Side branches are moved over here: on each other chain, the first bone whose parent lies in
  // the run is attached to the new bone. The chain being merged is skipped, since below covers it.
  for (EditBone *tip : tips) {
    if (tip == own_tip) {
      continue;
    }
    for (EditBone *b = tip; b; b = b->parent) {
      if (b->parent && in_run(b->parent)) {
        b->parent = nb;
        break;
      }
    }
  }
  if (below) {
    below->parent = nb;
  }
  // Removal comes last because the steps above still compare and follow parent pointers to the
  // bones of the run.
  for (EditBone *b : run) {
    ED_armature_editbone_remove(arm, b);
  }
}

int merge_exec(bContext *C, wmOperator *op)
{
  Object *obedit = nullptr;
  bArmature *arm = edit_armature(C, &obedit);
  if (!arm) {
    return OPERATOR_CANCELLED;
  }
  // Any type other than 1 finishes without touching a bone.
  if (RNA_enum_get(op->ptr, "type") != 1) {
    return OPERATOR_FINISHED;
  }
  std::vector<EditBone *> tips = chains_find(arm->edbo);
  if (tips.empty()) {
    return OPERATOR_CANCELLED;
  }
  for (size_t i = 0; i < tips.size(); i++) {
    EditBone *start = nullptr, *end = nullptr, *below = nullptr, *prev = nullptr;
    /* The bones visited are collected first: merging removes bones of this chain. */
    std::vector<EditBone *> chain;
    for (EditBone *b = tips[i]; b; b = b->parent) {
      chain.push_back(b);
    }
    // A run is stored as start, end and below. Take a chain from the tip E, D, C, B, A with D, C
    // and A selected: it gives one run with start D, end C and below E, and A is dropped because a
    // run needs two bones.
    std::vector<std::array<EditBone *, 3>> runs;
    for (EditBone *b : chain) {
      // A bone with a parent must be connected to it, since a gap would break the merged line. A
      // root has no such joint and passes without the flag.
      const bool qualifies = shown(arm, b) && (!b->parent || (b->flag & BONE_CONNECTED)) &&
                             ((b->flag & BONE_SELECTED) || b == arm->act_edbone);
      if (qualifies) {
        if (!start) {
          start = b;
          below = prev;
        }
        end = b;
      }
      else {
        if (start && end && start != end) {
          runs.push_back({start, end, below});
        }
        start = end = nullptr;
      }
      prev = b;
    }
    // A run that reaches the root meets no bone that would close it, so it is stored after the
    // loop.
    if (start && end && start != end) {
      runs.push_back({start, end, below});
    }
    for (const auto &r : runs) {
      merge_run(arm, r[0], r[1], r[2], tips, tips[i]);
    }
  }
  ED_armature_editbones_sync_selection(arm->edbo);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, obedit);
  return OPERATOR_FINISHED;
}

// Null is refused first, so the parent of a root can be passed in without a check.
bool switchable(const bArmature *arm, const EditBone *b)
{
  return b && shown(arm, b) && (b->flag & BONE_SELECTED) && !(b->flag & BONE_EDITMODE_LOCKED);
}

int switch_direction_exec(bContext *C, wmOperator *)
{
  Object *obedit = nullptr;
  bArmature *arm = edit_armature(C, &obedit);
  if (!arm) {
    return OPERATOR_CANCELLED;
  }
  std::vector<EditBone *> tips = chains_find(arm->edbo);
  if (tips.empty()) {
    return OPERATOR_CANCELLED;
  }
  for (EditBone *tip : tips) {
    // The chain is copied before any change, because the loop below overwrites the parent pointers
    // that lead up it.
    std::vector<EditBone *> chain;
    for (EditBone *b = tip; b; b = b->parent) {
      chain.push_back(b);
    }
    EditBone *prev = nullptr;
    for (EditBone *b : chain) {
      if (!switchable(arm, b)) {
        // A bone that keeps its direction is detached from a parent that is about to be reversed,
        // since the parent's tail will no longer be at this joint.
        if (switchable(arm, b->parent)) {
          b->flag &= ~BONE_CONNECTED;
          b->parent = nullptr;
        }
        // Clearing prev makes the next reversed bone a root instead of hanging it under a bone
        // from before the gap.
        prev = nullptr;
        continue;
      }
      float tmp[3];
      QVI_v3_copy(tmp, b->head);
      QVI_v3_copy(b->head, b->tail);
      QVI_v3_copy(b->tail, tmp);
      // The bone handled before, once the child, becomes the parent. If A runs from z 0 to 1 and
      // its child B from 1 to 2, B turns into a root from 2 to 1 and A into its child from 1 to 0.
      b->parent = prev;
      // The joint counts as connected only on exact equality of the coordinates. Bones that were
      // apart before stay parented but unconnected.
      if (prev && prev->tail[0] == b->head[0] && prev->tail[1] == b->head[1] &&
          prev->tail[2] == b->head[2]) {
        b->flag |= BONE_CONNECTED;
      }
      else {
        b->flag &= ~BONE_CONNECTED;
      }
      prev = b;
    }
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, obedit);
  return OPERATOR_FINISHED;
}

/* ---- Parenting ---- */

constexpr int PARENT_CONNECTED = 1;
constexpr int PARENT_OFFSET = 2;

// Moves the whole subtree under bone by d, connected or not, but not bone itself. It scans the
// full list and tests ancestry, so list order does not matter.
void move_descendants(ListBase *edbo, EditBone *bone, const float d[3])
{
  for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb; eb = eb->next) {
    if (is_ancestor(eb, bone)) {
      QVI_v3_add(eb->head, eb->head, d);
      QVI_v3_add(eb->tail, eb->tail, d);
    }
  }
}

} // namespace

// Makes parent the parent of bone; null detaches it. If parent was a descendant of bone, that link
// is cut first, because a loop would keep the ancestor walks, including the one in
// move_descendants, from ending.
void armature_editbone_parent_set(ListBase *edbo, EditBone *bone, EditBone *parent, int type)
{
  // The joint shared with the old parent is given up, so the old parent's tip does not stay
  // selected on account of this bone.
  if (bone->parent && (bone->flag & BONE_CONNECTED)) {
    bone->parent->flag &= ~BONE_TIPSEL;
  }
  bone->parent = parent;
  for (EditBone *p = parent ? parent->parent : nullptr; p; p = p->parent) {
    if (p->parent == bone) {
      p->parent = nullptr;
      p->flag &= ~BONE_CONNECTED;
      break;
    }
  }
  /* The walk starts above the parent, so a direct child taken as parent is cut here. */
  if (parent && parent->parent == bone) {
    parent->parent = nullptr;
    parent->flag &= ~BONE_CONNECTED;
  }
  if (type == PARENT_CONNECTED && parent) {
    bone->flag |= BONE_CONNECTED;
    float d[3];
    // d is taken before the head is overwritten, and it then shifts tail and subtree so that
    // length and direction are kept. With the head at (1,0,0), the tail at (1,0,2) and the
    // parent's tail at (0,0,5), d is (-1,0,5) and the tail lands at (0,0,7).
    QVI_v3_sub(d, parent->tail, bone->head);
    QVI_v3_copy(bone->head, parent->tail);
    bone->rad_head = parent->rad_tail;
    QVI_v3_add(bone->tail, bone->tail, d);
    move_descendants(edbo, bone, d);
  }
  else {
    bone->flag &= ~BONE_CONNECTED;
  }
}

namespace {

// Unlike armature_editbone_parent_set, this moves only the head. The tail stays, so the bone
// changes length and direction while its children keep their place.
void connect_to_parent(EditBone *bone)
{
  if (!bone || !bone->parent) {
    return;
  }
  bone->flag |= BONE_CONNECTED;
  QVI_v3_copy(bone->head, bone->parent->tail);
  bone->rad_head = bone->parent->rad_tail;
}

// With several bones selected, they are parented to the active bone. With one or none, the active
// bone is connected to the parent it already has, and type is not used.
int parent_set_exec(bContext *C, wmOperator *op)
{
  Object *obedit = nullptr;
  bArmature *arm = edit_armature(C, &obedit);
  EditBone *act = arm ? arm->act_edbone : nullptr;
  if (!act) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Operation requires an Active Bone");
    return OPERATOR_CANCELLED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  // Without mirror editing, or without a mirror bone, partner equals act, so the later comparisons
  // need no special case.
  EditBone *partner = act;
  if (arm->flag & ARM_MIRROR_EDIT) {
    if (EditBone *m = ED_armature_editbone_get_mirror(arm->edbo, act)) {
      partner = m;
    }
  }
  const auto selected = armature_context_items<EditBone>(C, "selected_editable_bones");
  if (selected.size() > 1) {
    for (EditBone *eb : selected) {
      if (eb == act || eb == partner) {
        continue;
      }
      // A listed bone that lacks BONE_SELECTED goes to the mirror of the active bone instead of to
      // the active bone.
      armature_editbone_parent_set(arm->edbo, eb, (eb->flag & BONE_SELECTED) ? act : partner, type);
    }
  }
  else {
    connect_to_parent(act);
    if ((arm->flag & ARM_MIRROR_EDIT) && partner != act) {
      connect_to_parent(partner);
    }
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, obedit);
  return OPERATOR_FINISHED;
}

// Builds a menu whose entries run this same operator with type already set. Nothing has been
// changed when it returns, hence the cancelled result.
int parent_set_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  Object *obedit = nullptr;
  bArmature *arm = edit_armature(C, &obedit);
  EditBone *act = arm ? arm->act_edbone : nullptr;
  /* Keeping an offset only means something for a bone that has another parent now. */
  bool offset = false;
  for (EditBone *eb : armature_context_items<EditBone>(C, "selected_editable_bones")) {
    if (eb != act && eb->parent && eb->parent != act) {
      offset = true;
      break;
    }
  }
  uiPupMenuRecord *pup = uiPupMenuBegin(C, "Make Parent ", 0);
  uiLayout *layout = uiPupMenuLayout(pup);
  uiItemOpEnum(layout, op->type->idname, "Connected", 0, "type", PARENT_CONNECTED);
  if (offset) {
    uiItemOpEnum(layout, op->type->idname, "Keep Offset", 0, "type", PARENT_OFFSET);
  }
  uiPupMenuFinish(C, pup);
  return OPERATOR_CANCELLED;
}

int parent_clear_exec(bContext *C, wmOperator *op)
{
  Object *obedit = nullptr;
  bArmature *arm = edit_armature(C, &obedit);
  if (!arm) {
    return OPERATOR_CANCELLED;
  }
  // Type 1 removes the parent. Type 2 just drops the connection, so the bone keeps its parent but
  // can move away from the parent's tail.
  const bool clear = RNA_enum_get(op->ptr, "type") == 1;
  for (EditBone *eb : armature_context_items<EditBone>(C, "selected_editable_bones")) {
    if (eb->parent) {
      eb->parent->flag &= ~BONE_TIPSEL;
    }
    if (clear) {
      eb->parent = nullptr;
    }
    eb->flag &= ~BONE_CONNECTED;
  }
  // The loop cleared tip flags on parents, so the selection flags are synchronised again before
  // the notifier goes out.
  ED_armature_editbones_sync_selection(arm->edbo);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, obedit);
  return OPERATOR_FINISHED;
}

/* ---- Align and roll ---- */

void align_children(ListBase *edbo, EditBone *bone)
{
  for (EditBone *child = static_cast<EditBone *>(edbo->first); child; child = child->next) {
    if (child->parent != bone || !(child->flag & BONE_CONNECTED)) {
      continue;
    }
    float d[3];
    QVI_v3_sub(d, bone->tail, child->head);
    if (QVI_v3_len_sq(d) != 0.0f) {
      QVI_v3_add(child->head, child->head, d);
      QVI_v3_add(child->tail, child->tail, d);
    }
    align_children(edbo, child);
  }
}

// Gives bone the direction and roll of to while keeping its own head and length. A bone of length
// 3 with its head at the origin, aligned to one along +Y, gets its tail at (0,3,0).
void align_to(ListBase *edbo, EditBone *bone, const EditBone *to)
{
  float u[3];
  QVI_v3_sub(u, to->tail, to->head);
  // A target of almost no length has no usable direction. u then stays zero and the tail lands on
  // the head.
  if (QVI_v3_len_sq(u) > 1e-35f) {
    QVI_v3_normalize(u);
  }
  else {
    QVI_v3_zero(u);
  }
  // The length must be measured before the next line overwrites the tail.
  const float len = QVI_v3_dist(bone->tail, bone->head);
  QVI_v3_madd(bone->tail, bone->head, u, len);
  bone->roll = to->roll;
  align_children(edbo, bone);
}

int align_exec(bContext *C, wmOperator *op)
{
  Object *obedit = nullptr;
  bArmature *arm = edit_armature(C, &obedit);
  EditBone *act = arm ? arm->act_edbone : nullptr;
  if (!act) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Operation requires an Active Bone");
    return OPERATOR_CANCELLED;
  }
  EditBone *partner = act;
  if (arm->flag & ARM_MIRROR_EDIT) {
    if (EditBone *m = ED_armature_editbone_get_mirror(arm->edbo, act)) {
      partner = m;
    }
  }
  const auto selected = armature_context_items<EditBone>(C, "selected_editable_bones");
  if (selected.size() > 1) {
    // The active bone and its mirror are the references, so they are left out. Bones are handled
    // in list order, and one that is realigned also drags its connected children along.
    for (EditBone *eb : selected) {
      if (eb != act && eb != partner) {
        align_to(arm->edbo, eb, (eb->flag & BONE_SELECTED) ? act : partner);
      }
    }
  }
  else {
    // With at most one bone selected, the active bone follows its parent instead. A root has
    // nothing to follow and is left unchanged.
    if (act->parent) {
      align_to(arm->edbo, act, act->parent);
    }
    if ((arm->flag & ARM_MIRROR_EDIT) && partner != act && partner->parent) {
      align_to(arm->edbo, partner, partner->parent);
    }
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_TRANSFORM, obedit);
  return OPERATOR_FINISHED;
}

// Only the roll is wanted; the axis that comes out with it is discarded.
float roll_of_m3(const float m[3][3])
{
  float dir[3], roll = 0.0f;
  QKE_mat3_to_axis_roll(m, dir, &roll);
  return roll;
}

int calculate_roll_exec(bContext *C, wmOperator *op)
{
  Object *obedit = nullptr;
  bArmature *arm = edit_armature(C, &obedit);
  if (!arm) {
    return OPERATOR_CANCELLED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  float cursor[3] = {0, 0, 0};
  if (type == 1) {
    QVI_v3_copy(cursor, ED_view3d_cursor_location(CTX_get_scene(C), CTX_get_view3d_space(C)));
    float obmat3[3][3], inv3[3][3];
    QVI_m3_from_m4(obmat3, obedit->obmat);
    QVI_m3_invert(inv3, obmat3);
    QVI_m3_transform_v3(inv3, cursor);
  }
  for (EditBone *eb : armature_context_items<EditBone>(C, "selected_editable_bones")) {
    float delta[3];
    QVI_v3_sub(delta, eb->tail, eb->head);
    if (type == 0) {
      float m0[3][3], t[3][3], tinv[3][3], d[3][3];
      // The matrix is built with roll 0, so the bone's previous roll has no effect on this mode's
      // result.
      QKE_bone_axis_roll_to_mat3(delta, 0.0f, m0);
      const float rows[3][3] = {{1, 0, 0}, {m0[1][0], m0[1][1], m0[1][2]}, {0, 0, 1}};
      QVI_m3_copy(t, rows);
      QVI_m3_normalize_axes(t);
      QVI_m3_invert(tinv, t);
      armature_m3_product(d, m0, tinv);
      eb->roll = roll_of_m3(d);
    }
    else if (type == 1) {
      // b places the bone's own axes at its head, so its inverse expresses the cursor relative to
      // the bone. Here the old roll does count, because the turn found below is measured from it.
      float m[3][3], b[4][4], binv[4][4], v[3];
      QKE_bone_axis_roll_to_mat3(delta, eb->roll, m);
      QVI_m4_from_m3(b, m);
      QVI_v3_copy(b[3], eb->head);
      QVI_m4_invert(binv, b);
      QVI_m4_transform_point_to(v, binv, cursor);
      if (std::fabs(v[0]) >= 1.1920929e-7f && std::fabs(v[2]) >= 1.1920929e-7f) {
        float r[3][3], r4[4][4], t[4][4], t3[3][3];
        const float axis[3] = {0, 1, 0};
        // Y runs along the bone, so x and z of v tell in which direction around the bone the
        // cursor lies. Equal positive x and z, such as 1 and 1, give atan2(1, 1), a turn of 45
        // degrees.
        QVI_axis_angle_to_m3(r, axis, std::atan2(v[0], v[2]));
        QVI_m4_from_m3(r4, r);
        QVI_m4_mul(t, r4, b);
        QVI_m3_from_m4(t3, t);
        eb->roll = roll_of_m3(t3);
      }
    }
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, obedit);
  return OPERATOR_FINISHED;
}

} // namespace

/* ---- Flags ---- */

int armature_flag_apply(int flag, int bit, int mode)
{
  /* "Deform" is stored as its opposite: enabling it clears the bit. */
  const bool inverted = bit == BONE_NO_DEFORM;
  switch (mode) {
    case 0: return inverted ? (flag | bit) : (flag & ~bit);
    case 1: return inverted ? (flag & ~bit) : (flag | bit);
    case 2: return flag ^ bit;
    default: return flag;
  }
}

namespace {

// Common body for both modes. In pose mode the flag is changed on the bone behind the channel, and
// a channel without a bone is skipped. A bit of 0 changes nothing, though the notifier is still
// sent.
int flags_set_run(bContext *C, wmOperator *op, bool pose)
{
  const int bit = RNA_enum_get(op->ptr, "type");
  const int mode = RNA_enum_get(op->ptr, "mode");
  Object *ob = pose ? CTX_get_active_object(C) : CTX_get_edit_object(C);
  if (bit != 0) {
    if (pose) {
      for (bPoseChannel *pchan : armature_context_items<bPoseChannel>(C, "selected_pose_bones")) {
        if (pchan->bone) {
          pchan->bone->flag = armature_flag_apply(pchan->bone->flag, bit, mode);
        }
      }
    }
    else {
      for (EditBone *eb : armature_context_items<EditBone>(C, "selected_bones")) {
        eb->flag = armature_flag_apply(eb->flag, bit, mode);
      }
    }
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return OPERATOR_FINISHED;
}

// The values are the flag bits themselves and go straight to armature_flag_apply. DEFORM carries
// the bit of its opposite, which that function accounts for. The zero entry ends the list.
const EnumPropertyItem flag_type_items[] = {
    {BONE_DRAWWIRE, "DRAWWIRE", 0, "Draw Wire", ""},
    {BONE_NO_DEFORM, "DEFORM", 0, "Deform", ""},
    {BONE_MULT_VG_ENV, "MULT_VG", 0, "Multiply Vertex Groups", ""},
    {BONE_HINGE, "HINGE", 0, "Hinge", ""},
    {BONE_NO_SCALE, "NO_SCALE", 0, "No Scale", ""},
    {BONE_EDITMODE_LOCKED, "LOCKED", 0, "Locked", "(For EditMode only)"},
    {0, nullptr, 0, nullptr, nullptr},
};

// The numbers must match the cases in armature_flag_apply.
const EnumPropertyItem flag_mode_items[] = {
    {0, "CLEAR", 0, "Clear", ""},
    {1, "ENABLE", 0, "Enable", ""},
    {2, "TOGGLE", 0, "Toggle", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

void flags_define(wmOperatorType *ot, const char *idname, bool pose)
{
  ot->ui_name = "Set Bone Flags";
  ot->idname = idname;
  ot->tip = "Set flags for armature bones";
  ot->on_invoke = WM_menu_invoke;
  // The lambdas capture nothing, so the mode is fixed as a literal in each one instead of being
  // taken from pose.
  ot->on_exec = pose ? [](bContext *C, wmOperator *op) { return flags_set_run(C, op, true); }
                     : [](bContext *C, wmOperator *op) { return flags_set_run(C, op, false); };
  ot->on_poll = pose ? armature_poll_pose : armature_poll_edit;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", flag_type_items, 0, "Type", "");
  RNA_def_enum(ot->props_struct, "mode", flag_mode_items, 0, "Mode", "");
}

/* ---- Layers ---- */

/* The "layer" property of the data-access record when the type defines it; otherwise the bits
 * directly (an armature keeps at least one visible layer). */
void layers_write(ID *owner, const char *type, void *data, int *bits, const int layers[32],
                  bool keep_one)
{
  // If the type is known and has a layer property, the write goes through it and bits and keep_one
  // are not used.
  StructRNA *srna = RNA_struct_find(type);
  if (srna) {
    PointerRNA ptr;
    RNA_pointer_make(owner, srna, data, &ptr);
    if (RNA_struct_lookup_property(&ptr, "layer")) {
      RNA_boolean_set_array(&ptr, "layer", layers);
      return;
    }
  }
  // Packs the array with entry i as bit i, so layers 0 and 3 give 1 + 8 = 9.
  int value = 0;
  for (int i = 0; i < 32; i++) {
    if (layers[i]) {
      value |= 1 << i;
    }
  }
  // With keep_one set, an empty selection leaves the old layers in place.
  if (value || !keep_one) {
    *bits = value;
  }
}

// The inverse of the packing in layers_write. Masking with 1 keeps entry 31 correct even when bits
// is negative and the shift copies the sign.
void layers_read(int bits, int layers[32])
{
  for (int i = 0; i < 32; i++) {
    layers[i] = (bits >> i) & 1;
  }
}

int armature_layers_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  bArmature *arm = armature_of(ob);
  if (!arm) {
    return OPERATOR_CANCELLED;
  }
  int layers[32];
  RNA_boolean_get_array(op->ptr, "layers", layers);
  layers_write(&arm->id, "Armature", arm, &arm->layer, layers, true);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return OPERATOR_FINISHED;
}

// Fills the property with the armature's current layers first, so the popup starts from the
// present state.
int armature_layers_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  Object *ob = CTX_get_active_object(C);
  bArmature *arm = armature_of(ob);
  if (!arm) {
    return OPERATOR_CANCELLED;
  }
  int layers[32];
  layers_read(arm->layer, layers);
  RNA_boolean_set_array(op->ptr, "layers", layers);
  return WM_operator_exec_with_redo_popup(C, op);
}

// One bone, edit or pose, in the form layers_write needs. data and bits point into the bone
// itself, so an entry is valid only as long as the bone exists.
struct LayerBone {
  ID *owner;
  const char *type;
  void *data;
  int *bits;
};

std::vector<LayerBone> layer_bones(bContext *C, bool pose)
{
  std::vector<LayerBone> out;
  ListBase list = CTX_get_collection(C, pose ? "selected_pose_bones" : "selected_editable_bones");
  for (auto *item = static_cast<ContextCollectionItem *>(list.first); item; item = item->next) {
    if (pose) {
      auto *pchan = static_cast<bPoseChannel *>(item->ptr.data);
      // A channel without a bone has no layers to change and is left out.
      if (pchan->bone) {
        out.push_back({item->ptr.owner_id, "Bone", pchan->bone, &pchan->bone->layer});
      }
    }
    else {
      auto *eb = static_cast<EditBone *>(item->ptr.data);
      out.push_back({item->ptr.owner_id, "EditBone", eb, &eb->layer});
    }
  }
  // The links of the context list belong to the caller and are freed here. The entries in out
  // point to the bones, not to the links, so they stay usable.
  QVI_list_free_links(&list);
  return out;
}

// Every listed bone gets the same set of layers, replacing what it had. keep_one is false, so a
// bone may end up on no layer when the bits are written directly.
int bone_layers_run(bContext *C, wmOperator *op, bool pose)
{
  int layers[32];
  RNA_boolean_get_array(op->ptr, "layers", layers);
  for (LayerBone &b : layer_bones(C, pose)) {
    layers_write(b.owner, b.type, b.data, b.bits, layers, false);
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, CTX_get_active_object(C));
  return OPERATOR_FINISHED;
}

int bone_layers_invoke_run(bContext *C, wmOperator *op, bool pose)
{
  int bits = 0;
  for (LayerBone &b : layer_bones(C, pose)) {
    // The popup starts from the union of all listed bones. One bone on layer 0 and another on
    // layer 2 give 1 | 4 = 5, and running the operator with that value puts both bones on both
    // layers.
    bits |= *b.bits;
  }
  int layers[32];
  layers_read(bits, layers);
  RNA_boolean_set_array(op->ptr, "layers", layers);
  return WM_operator_exec_with_redo_popup(C, op);
}

void layers_prop(wmOperatorType *ot, const char *description)
{
  RNA_def_boolean_layer_membership_prop(ot->props_struct, "layers", 32, nullptr, "Layer",
                                        description);
}

void armature_layers_define(wmOperatorType *ot, const char *idname, bool (*poll)(bContext *))
{
  armature_operator_define(ot, "Change Armature Layers", idname, poll, armature_layers_exec);
  ot->tip = "Change the visible armature layers";
  ot->on_invoke = armature_layers_invoke;
  layers_prop(ot, "Armature layers to make visible");
}

// pose is a template argument so that the lambdas can use it without capturing it.
template <bool pose> void bone_layers_define(wmOperatorType *ot, const char *idname)
{
  armature_operator_define(
      ot, "Change Bone Layers", idname, pose ? armature_poll_pose : armature_poll_edit,
      [](bContext *C, wmOperator *op) { return bone_layers_run(C, op, pose); });
  ot->tip = "Change the layers that the selected bones belong to";
  ot->on_invoke = [](bContext *C, wmOperator *op, const wmEvent *) {
    return bone_layers_invoke_run(C, op, pose);
  };
  layers_prop(ot, "Armature layers that bone belongs to");
}

// Only value 1 has an effect in merge_exec.
const EnumPropertyItem merge_items[] = {
    {1, "WITHIN_CHAIN", 0, "Within Chains", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// The values match PARENT_CONNECTED and PARENT_OFFSET, which parent_set_invoke puts into its menu
// entries.
const EnumPropertyItem parent_set_items[] = {
    {1, "CONNECTED", 0, "Connected", ""},
    {2, "OFFSET", 0, "Keep Offset", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

const EnumPropertyItem parent_clear_items[] = {
    {1, "CLEAR", 0, "Clear Parent", ""},
    {2, "DISCONNECT", 0, "Disconnect Bone", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// calculate_roll_exec compares against these numbers directly, so the two must change together.
const EnumPropertyItem roll_items[] = {
    {0, "GLOBALUP", 0, "Z-Axis Up", ""},
    {1, "CURSOR", 0, "Z-Axis to Cursor", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

void ARMATURE_OT_delete(wmOperatorType *ot)
{
  armature_operator_define(ot, "Delete Selected Bone(s)", "ARMATURE_OT_delete", armature_poll_edit,
                           delete_exec);
  // Asks for confirmation when invoked interactively; calling exec directly deletes at once.
  ot->on_invoke = WM_operator_invoke_confirm;
}

void ARMATURE_OT_merge(wmOperatorType *ot)
{
  armature_operator_define(ot, "Merge Bones", "ARMATURE_OT_merge", armature_poll_edit, merge_exec);
  ot->tip = "Merge continuous chains of selected bones";
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", merge_items, 0, "Type", "");
}

void ARMATURE_OT_switch_direction(wmOperatorType *ot)
{
  armature_operator_define(ot, "Switch Direction", "ARMATURE_OT_switch_direction",
                           armature_poll_edit, switch_direction_exec);
}

void ARMATURE_OT_parent_set(wmOperatorType *ot)
{
  armature_operator_define(ot, "Make Parent", "ARMATURE_OT_parent_set", armature_poll_edit,
                           parent_set_exec);
  // This callback builds its own menu, since the offset entry depends on the selection. That is
  // why no menu_prop is set here.
  ot->on_invoke = parent_set_invoke;
  RNA_def_enum(ot->props_struct, "type", parent_set_items, 0, "ParentType", "Type of parenting");
}

void ARMATURE_OT_parent_clear(wmOperatorType *ot)
{
  armature_operator_define(ot, "Clear Parent", "ARMATURE_OT_parent_clear", armature_poll_edit,
                           parent_clear_exec);
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", parent_clear_items, 0, "ClearType",
                               "What way to clear parenting");
}

void ARMATURE_OT_align(wmOperatorType *ot)
{
  armature_operator_define(ot, "Align Bones", "ARMATURE_OT_align", armature_poll_edit, align_exec);
  ot->tip = "Align selected bones to the active bone (or to their parent)";
  ot->on_invoke = WM_operator_invoke_confirm;
}

void ARMATURE_OT_calculate_roll(wmOperatorType *ot)
{
  armature_operator_define(ot, "Recalculate Roll", "ARMATURE_OT_calculate_roll", armature_poll_edit,
                           calculate_roll_exec);
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", roll_items, 0, "Type", "");
}

void ARMATURE_OT_flags_set(wmOperatorType *ot)
{
  flags_define(ot, "ARMATURE_OT_flags_set", false);
}

void POSE_OT_flags_set(wmOperatorType *ot)
{
  flags_define(ot, "POSE_OT_flags_set", true);
}

void ARMATURE_OT_armature_layers(wmOperatorType *ot)
{
  armature_layers_define(ot, "ARMATURE_OT_armature_layers", armature_poll_edit);
}

// Uses the same callbacks as the edit mode operator. They read the active object, so only the
// identifier and the poll function differ.
void POSE_OT_armature_layers(wmOperatorType *ot)
{
  armature_layers_define(ot, "POSE_OT_armature_layers", armature_poll_pose);
}

void ARMATURE_OT_bone_layers(wmOperatorType *ot)
{
  bone_layers_define<false>(ot, "ARMATURE_OT_bone_layers");
}

void POSE_OT_bone_layers(wmOperatorType *ot)
{
  bone_layers_define<true>(ot, "POSE_OT_bone_layers");
}
