/* Making new bones in edit mode: add, extrude (forked), click-extrude, duplicate, fill between
 * joints and subdivide. */

#include "armature_intern.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_constraint.h"
#include "QKE_context.h"
#include "QKE_idprop.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "armature_types.h"
#include "bone_types.h"
#include "constraint_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <cstring>
#include <vector>

namespace {

// Runs the operators that add bones to the edit-bone list of the armature in edit mode. The run
// functions get that armature through edit_armature, cancel when there is none, and then change
// arm->edbo in place. Extrude and duplicate append to the list they are walking, so their loops
// end at the first bone they made. Duplicate also uses the scratch pointer to lead from a source
// bone to its copy, which the parent and constraint steps then follow. The ARMATURE_OT functions
// at the end tie the run functions to operator types.
bArmature *edit_armature(bContext *C, Object **r_obedit)
{
  Object *obedit = CTX_get_edit_object(C);
  bArmature *arm = armature_of(obedit);
  *r_obedit = obedit;
  // An armature without an edit-bone list counts as none, so after one null test callers may use
  // arm->edbo.
  return (arm && arm->edbo) ? arm : nullptr;
}

bool shown(const bArmature *arm, const EditBone *eb)
{
  return ED_armature_editbone_visible(arm, eb) != 0;
}

/* ---- Add ---- */

int primitive_add_exec(bContext *C, wmOperator *op)
{
  Object *obedit = nullptr;
  bArmature *arm = edit_armature(C, &obedit);
  if (!arm) {
    return OPERATOR_CANCELLED;
  }
  char name[32];
  RNA_string_get(op->ptr, "name", name);
  Scene *scene = CTX_get_scene(C);
  EditBone *bone = ED_armature_editbone_add_primitive(scene, CTX_get_view3d_space(C),
                                                      CTX_get_view3d_region_data(C));
  if (!bone) {
    return OPERATOR_CANCELLED;
  }
  char unique[32];
  QVI_str_copy_bounded(unique, name, sizeof(unique));
  ED_armature_editbone_unique_name(arm->edbo, unique, bone);
  QVI_str_copy_bounded(bone->name, unique, sizeof(bone->name));
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, obedit);
  return OPERATOR_FINISHED;
}

/* ---- Extrude ---- */

EditBone *extrude_one(bArmature *arm, EditBone *src, bool from_tail, const char *suffix)
{
  EditBone *nb = MEM_calloc_struct<EditBone>("extrudebone");
  if (!nb) {
    return nullptr;
  }
  if (from_tail) {
    QVI_v3_copy(nb->head, src->tail);
    QVI_v3_copy(nb->tail, src->tail);
    nb->parent = src;
    // The tip selection is copied from src, so the caller must leave src's flags alone until this
    // has run.
    nb->flag = (src->flag & BONE_TIPSEL) | BONE_CONNECTED;
  }
  else {
    QVI_v3_copy(nb->head, src->head);
    QVI_v3_copy(nb->tail, src->head);
    nb->parent = src->parent;
    nb->flag = BONE_TIPSEL;
    if (src->parent && (src->flag & BONE_CONNECTED)) {
      nb->flag |= BONE_CONNECTED;
    }
  }
  nb->weight = src->weight;
  nb->dist = src->dist;
  nb->xwidth = src->xwidth;
  nb->zwidth = src->zwidth;
  nb->ease1 = src->ease1;
  nb->ease2 = src->ease2;
  nb->layer = src->layer;
  nb->rad_head = src->rad_tail;
  nb->rad_tail = src->rad_tail;
  nb->segments = 1;
  QVI_str_copy_bounded(nb->name, src->name, sizeof(nb->name));
  // The suffixes passed in have two characters: a name of 29 plus 2 plus the terminator fills 32
  // bytes exactly, while one of 30 would overrun and so goes without a suffix.
  if (suffix && std::strlen(nb->name) < 30) {
    std::strcat(nb->name, suffix);
  }
  // The name is settled before nb joins the list, so nb cannot clash with itself and no bone has
  // to be passed.
  ED_armature_editbone_unique_name(arm->edbo, nb->name, nullptr);
  QVI_list_push_back(arm->edbo, nb);
  return nb;
}

int extrude_exec(bContext *C, wmOperator *op)
{
  Object *obedit = nullptr;
  bArmature *arm = edit_armature(C, &obedit);
  if (!arm) {
    return OPERATOR_CANCELLED;
  }
  bool forked = RNA_boolean_get(op->ptr, "forked");
  const bool mirror = (arm->flag & ARM_MIRROR_EDIT) != 0;
  ListBase *edbo = arm->edbo;
  // At a connected joint the parent's tip and the child's root are the same point. The root is
  // deselected up front because the main loop clears the parent's flags once it is extruded; the
  // child would then look like a free root and the joint would be extruded twice.
  for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb; eb = eb->next) {
    if (shown(arm, eb) && (eb->flag & BONE_ROOTSEL) && eb->parent && (eb->flag & BONE_CONNECTED) &&
        (eb->parent->flag & BONE_TIPSEL)) {
      eb->flag &= ~BONE_ROOTSEL;
    }
  }
  EditBone *first_new = nullptr, *only_new = nullptr;
  int added = 0;
  // New bones go to the end of this same list and may have their tip selected. Stopping at the
  // first of them keeps them from being extruded in turn.
  for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb && eb != first_new; eb = eb->next) {
    if (!shown(arm, eb)) {
      continue;
    }
    bool from_tail;
    // A selected body or tip wins over a selected root, so a fully selected bone grows from its
    // tail only.
    if (eb->flag & (BONE_SELECTED | BONE_TIPSEL)) {
      from_tail = true;
    }
    else if ((eb->flag & BONE_ROOTSEL) && (!eb->parent || !(eb->parent->flag & BONE_TIPSEL))) {
      from_tail = false;
    }
    else {
      eb->flag &= ~BONE_SEL_ALL;
      continue;
    }
    EditBone *partner = nullptr;
    if (mirror) {
      // The mirror bone is extruded together with eb, from the same end. Its selection is cleared
      // so that it does not get a turn of its own later in the list, and forking is switched off
      // from here on, for the bones still to come as well.
      partner = ED_armature_editbone_get_mirror(edbo, eb);
      if (partner) {
        partner->flag &= ~BONE_SEL_ALL;
        forked = false;
      }
    }
    // Forking uses eb as its own partner, so both passes extrude the same bone: "Arm" gives
    // "Arm_L" and "Arm_R", if those names are free.
    if (!partner && forked) {
      partner = eb;
    }
    const bool fork_names = partner && forked;
    for (int pass = 0; pass < (partner ? 2 : 1); pass++) {
      EditBone *src = pass == 0 ? eb : partner;
      EditBone *nb = extrude_one(arm, src, from_tail, fork_names ? (pass == 0 ? "_L" : "_R") : nullptr);
      if (!nb) {
        continue;
      }
      if (!first_new) {
        first_new = nb;
      }
      only_new = nb;
      added++;
    }
    // Cleared only after both passes, since extrude_one reads the tip flag of its source.
    eb->flag &= ~BONE_SEL_ALL;
  }
  if (added == 0) {
    return OPERATOR_CANCELLED;
  }
  // A single new bone becomes active. With several, the old active bone stays only if its body or
  // tip is still selected, which the next test checks.
  if (added == 1) {
    arm->act_edbone = only_new;
  }
  if (arm->act_edbone && !(arm->act_edbone->flag & BONE_SELECTED) &&
      !(arm->act_edbone->flag & BONE_TIPSEL)) {
    arm->act_edbone = nullptr;
  }
  ED_armature_editbones_sync_selection(edbo);
  return OPERATOR_FINISHED;
}

/* ---- Click-extrude ---- */

int click_extrude_exec(bContext *C, wmOperator *)
{
  Object *obedit = nullptr;
  bArmature *arm = edit_armature(C, &obedit);
  if (!arm || !arm->edbo->first) {
    return OPERATOR_CANCELLED;
  }
  Scene *scene = CTX_get_scene(C);
  EditBone *src = nullptr;
  bool from_tail = true;
  for (EditBone *eb = static_cast<EditBone *>(arm->edbo->first); eb; eb = eb->next) {
    if (shown(arm, eb) && ((eb->flag & BONE_TIPSEL) || eb == arm->act_edbone)) {
      src = eb;
      break;
    }
  }
  if (!src) {
    from_tail = false;
    for (EditBone *eb = static_cast<EditBone *>(arm->edbo->first); eb; eb = eb->next) {
      if (shown(arm, eb) && ((eb->flag & BONE_ROOTSEL) || eb == arm->act_edbone)) {
        src = eb;
        break;
      }
    }
  }
  if (!src) {
    return OPERATOR_CANCELLED;
  }
  ED_armature_editbones_select_all(obedit, 0);
  EditBone *partner = (arm->flag & ARM_MIRROR_EDIT) ? ED_armature_editbone_get_mirror(arm->edbo, src)
                                                    : nullptr;
  const float *cursor = ED_view3d_cursor_location(scene, CTX_get_view3d_space(C));
  float obmat3[3][3], inv3[3][3];
  QVI_m3_from_m4(obmat3, obedit->obmat);
  // The cursor is brought into armature space in two steps: subtract the object's position, then
  // apply the inverse of the 3x3 part of its matrix.
  QVI_m3_invert(inv3, obmat3);
  for (int pass = 0; pass < (partner ? 2 : 1); pass++) {
    EditBone *from = pass == 0 ? src : partner;
    EditBone *nb = ED_armature_editbone_add(arm, from->name);
    if (!nb) {
      break;
    }
    arm->act_edbone = nb;
    if (from_tail) {
      QVI_v3_copy(nb->head, from->tail);
      nb->flag |= BONE_CONNECTED;
      nb->parent = from;
    }
    else {
      QVI_v3_copy(nb->head, from->head);
      nb->parent = from->parent;
    }
    nb->rad_head = from->rad_tail;
    float tail[3];
    QVI_v3_sub(tail, cursor, obedit->obmat[3]);
    if (pass == 1) {
      tail[0] = -tail[0];
    }
    QVI_m3_transform_v3_to(nb->tail, inv3, tail);
    // The sizes follow from the length, so both ends must be set first: a length of 2 gives a tail
    // radius of 0.1 and a dist of 0.5.
    nb->length = QVI_v3_dist(nb->tail, nb->head);
    nb->rad_tail = nb->length * 0.05f;
    nb->dist = nb->length * 0.25f;
  }
  ED_armature_editbones_sync_selection(arm->edbo);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, obedit);
  return OPERATOR_FINISHED;
}

// The run function takes its target from the 3D cursor, so the cursor is moved under the mouse for
// that call and put back afterwards, whatever the result. Without a region to project in, the
// cursor stays put and the bone ends there.
int click_extrude_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  Scene *scene = CTX_get_scene(C);
  float *cursor = ED_view3d_cursor_location(scene, CTX_get_view3d_space(C));
  if (!cursor) {
    return OPERATOR_CANCELLED;
  }
  float saved[3];
  QVI_v3_copy(saved, cursor);
  ViewContext3D vc = {};
  ED_view3d_context_fill(C, &vc);
  if (vc.region && vc.region_view) {
    short mouse[2] = {event->region_x, event->region_y};
    ED_view3d_move_point_under_mouse(&vc, cursor, mouse);
  }
  const int result = click_extrude_exec(C, op);
  QVI_v3_copy(cursor, saved);
  return result;
}

/* ---- Duplicate ---- */

struct Retarget {
  Object *src_ob, *dst_ob;
  ListBase *edbo;
};

// Called per constraint target. Targets on another object, or without a bone name, are left alone,
// as are those whose bone has no copy in scratch. The scratch pointers must therefore be null or
// point to copies before this runs.
void retarget_one(bConstraint *, bConstraintTarget *ct, void *user)
{
  auto *r = static_cast<Retarget *>(user);
  if (ct->tar != r->src_ob || !ct->subtarget[0]) {
    return;
  }
  EditBone *target = ED_armature_editbone_find_named(r->edbo, ct->subtarget);
  if (target && target->scratch) {
    ct->tar = r->dst_ob;
    QVI_str_copy_bounded(ct->subtarget, static_cast<EditBone *>(target->scratch)->name,
                         sizeof(ct->subtarget));
  }
}

} // namespace

void ED_armature_editbone_retarget_subtargets(Object *src_ob, Object *dst_ob, ListBase *edbo,
                                              bPoseChannel *pchan)
{
  if (!pchan) {
    return;
  }
  Retarget r = {src_ob, dst_ob, edbo};
  QKE_constraint_list_foreach_target(&pchan->constraints, retarget_one, &r, 1);
}

namespace {

int duplicate_exec(bContext *C, wmOperator *)
{
  Object *obedit = nullptr;
  bArmature *arm = edit_armature(C, &obedit);
  if (!arm) {
    return OPERATOR_CANCELLED;
  }
  // This collection only tells whether anything is selected; the bones to copy are found below
  // from their flags.
  ListBase selected = CTX_get_collection(C, "selected_bones");
  const bool any = selected.first != nullptr;

  QVI_list_free_links(&selected);
  if (!any) {
    return OPERATOR_CANCELLED;
  }
  ListBase *edbo = arm->edbo;
  ED_armature_editbones_sync_selection(edbo);
  ED_armature_editbones_clear_scratch(edbo);
  auto candidate = [arm](EditBone *eb) { return shown(arm, eb) && (eb->flag & BONE_SELECTED); };
  if (arm->flag & ARM_MIRROR_EDIT) {
    // Selecting the mirror bones is enough to have them duplicated too, because the copy loop goes
    // by the same flag.
    for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb; eb = eb->next) {
      if (candidate(eb)) {
        if (EditBone *mirror = ED_armature_editbone_get_mirror(edbo, eb)) {
          mirror->flag |= BONE_SELECTED;
        }
      }
    }
  }
  std::vector<EditBone *> sources;
  EditBone *first_dup = nullptr;
  // The copies join the list being walked, so the loop ends at the first one instead of copying
  // copies.
  for (EditBone *eb = static_cast<EditBone *>(edbo->first); eb && eb != first_dup; eb = eb->next) {
    if (!candidate(eb)) {
      continue;
    }
    EditBone *dup = ED_armature_editbone_copy_named(edbo, eb);
    if (!dup) {
      continue;
    }
    if (!first_dup) {
      first_dup = dup;
    }
    sources.push_back(eb);
    if (obedit->pose) {
      bPoseChannel *src_chan = QKE_pose_channel_verify(obedit->pose, eb->name);
      bPoseChannel *dup_chan = QKE_pose_channel_verify(obedit->pose, dup->name);
      if (src_chan && dup_chan) {
        QKE_pose_channel_copy_settings(dup_chan, src_chan);
      }
    }
  }
  // A second pass, because a parent or a constraint target may stand later in the list than the
  // bone using it; all scratch links have to exist first. With a chain A, B, C and only B and C
  // selected, the copy of C hangs on the copy of B, and the copy of B on A itself.
  for (EditBone *eb : sources) {
    auto *dup = static_cast<EditBone *>(eb->scratch);
    /* Scratch was cleared first, so only a duplicated parent links to a copy. */
    if (eb->parent && eb->parent->scratch) {
      dup->parent = static_cast<EditBone *>(eb->parent->scratch);
    }
    else if (eb->parent) {
      dup->parent = eb->parent;
      // The copy keeps the original parent but is detached from its tail, so it can be moved
      // freely.
      dup->flag &= ~BONE_CONNECTED;
    }
    if (obedit->pose) {
      ED_armature_editbone_retarget_subtargets(obedit, obedit, edbo,
                                               QKE_pose_channel_lookup(obedit->pose, dup->name));
    }
  }
  // If the active bone was duplicated, its copy takes over as active.
  if (arm->act_edbone && arm->act_edbone->scratch) {
    for (EditBone *s : sources) {
      if (s == arm->act_edbone) {
        arm->act_edbone = static_cast<EditBone *>(s->scratch);
        break;
      }
    }
  }
  for (EditBone *eb : sources) {
    eb->flag &= ~BONE_SEL_ALL;
  }
  ED_armature_active_editbone_validate(arm);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, obedit);
  return OPERATOR_FINISHED;
}

/* ---- Fill ---- */

struct Joint {
  Joint *next, *prev;
  EditBone *head_owner, *tail_owner;
  float vec[3];
};

void joint_add(ListBase *points, EditBone *eb, bool tail)
{
  const float *pos = tail ? eb->tail : eb->head;
  for (Joint *p = static_cast<Joint *>(points->first); p; p = p->next) {
    // Joints merge only at exactly equal coordinates and only between a parent's tail and its
    // child's head. Unrelated bones that touch give two joints.
    if (!(p->vec[0] == pos[0] && p->vec[1] == pos[1] && p->vec[2] == pos[2])) {
      continue;
    }
    if (tail && p->head_owner && p->head_owner->parent == eb) {
      p->tail_owner = eb;
      return;
    }
    // The test for a tail owner matters: without it, a bone with no parent would match a joint
    // with no tail owner, null against null.
    if (!tail && p->tail_owner && eb->parent == p->tail_owner) {
      p->head_owner = eb;
      return;
    }
  }
  Joint *p = MEM_calloc_struct<Joint>("EditBonePoint");
  if (!p) {
    return;
  }
  QVI_v3_copy(p->vec, pos);
  (tail ? p->tail_owner : p->head_owner) = eb;
  QVI_list_push_back(points, p);
}

int fill_exec(bContext *C, wmOperator *op)
{
  Object *obedit = nullptr;
  bArmature *arm = edit_armature(C, &obedit);
  if (!arm) {
    return OPERATOR_CANCELLED;
  }
  ListBase points = {nullptr, nullptr};
  ListBase visible = CTX_get_collection(C, "visible_bones");
  for (auto *item = static_cast<ContextCollectionItem *>(visible.first); item; item = item->next) {
    auto *eb = static_cast<EditBone *>(item->ptr.data);
    // The head of a connected bone is skipped, as that joint is counted through the parent's tail.
    if ((eb->flag & BONE_ROOTSEL) && !(eb->flag & BONE_CONNECTED)) {
      joint_add(&points, eb, false);
    }
    if (eb->flag & BONE_TIPSEL) {
      joint_add(&points, eb, true);
    }
  }
  QVI_list_free_links(&visible);
  const int count = QVI_list_count(&points);
  int result = OPERATOR_FINISHED;
  Scene *scene = CTX_get_scene(C);
  float cursor[3];
  // Bone coordinates are in object space, so the cursor is taken there too. The object's inverse
  // matrix is refreshed first, since the stored one may be out of date.
  auto cursor_local = [&]() {
    QVI_v3_copy(cursor, ED_view3d_cursor_location(scene, CTX_get_view3d_space(C)));
    QVI_m4_invert(obedit->imat, obedit->obmat);
    QVI_m4_transform_point(obedit->imat, cursor);
  };
  if (count == 0) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No joints selected");
    result = OPERATOR_CANCELLED;
  }
  else if (count == 1) {
    cursor_local();
    auto *p = static_cast<Joint *>(points.first);
    if (EditBone *nb = ED_armature_editbone_add(arm, "Bone")) {
      QVI_v3_copy(nb->head, p->vec);
      QVI_v3_copy(nb->tail, cursor);
    }
  }
  else if (count == 2) {
    auto *a = static_cast<Joint *>(points.first);
    auto *b = a->next;
    // Both joints belong to one bone, which already spans them.
    if ((a->head_owner && a->head_owner == b->tail_owner) ||
        (a->tail_owner && a->tail_owner == b->head_owner)) {
      QKE_report_list_add(op->reports, RPT_ERROR, "Same bone selected...");
      result = OPERATOR_CANCELLED;
    }
    else {
      Joint *start, *end;
      // Two heads or two tails give no direction, so the cursor decides: the new bone starts at
      // the nearer joint, or at b when the distances are equal.
      if ((a->head_owner && b->head_owner) || (a->tail_owner && b->tail_owner)) {
        cursor_local();
        const bool a_first = QVI_v3_dist(a->vec, cursor) < QVI_v3_dist(b->vec, cursor);
        start = a_first ? a : b;
        end = a_first ? b : a;
      }
      else {
        start = a->head_owner ? a : b;
        end = start == a ? b : a;
      }
      if (EditBone *nb = ED_armature_editbone_add(arm, "Bone")) {
        QVI_v3_copy(nb->head, start->vec);
        QVI_v3_copy(nb->tail, end->vec);
        nb->parent = start->tail_owner ? start->tail_owner : start->head_owner;
        nb->flag |= BONE_CONNECTED;
      }
    }
  }
  else {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "Too many points selected: %d \n", count);
    result = OPERATOR_CANCELLED;
  }
  QVI_list_free_links(&points);
  if (result == OPERATOR_FINISHED) {
    WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, obedit);
  }
  return result;
}

/* ---- Subdivide ---- */

int subdivide_run(bContext *C, int cuts)
{
  Object *obedit = nullptr;
  bArmature *arm = edit_armature(C, &obedit);
  if (!arm) {
    return OPERATOR_CANCELLED;
  }
  ListBase list = CTX_get_collection(C, "selected_editable_bones");
  std::vector<EditBone *> bones;
  for (auto *item = static_cast<ContextCollectionItem *>(list.first); item; item = item->next) {
    bones.push_back(static_cast<EditBone *>(item->ptr.data));
  }
  QVI_list_free_links(&list);
  for (EditBone *eb : bones) {
    // Each round takes the last 1/k off what is left of eb. For a bone from 0 to 9 and two cuts, k
    // = 3 splits off 6 to 9 and k = 2 splits off 3 to 6, leaving eb with 0 to 3.
    for (int k = cuts + 1; k > 1; k--) {
      EditBone *nb = armature_editbone_byte_copy(eb, "ebone subdiv");
      if (!nb) {
        break;
      }
      nb->next = nb->prev = nullptr;
      // The byte copy still points at eb's properties; a duplicate gives each bone its own to
      // free.
      nb->prop = eb->prop ? IDP_duplicate(eb->prop) : nullptr;
      QVI_list_push_back(arm->edbo, nb);
      const float c = 1.0f / float(k);
      for (int i = 0; i < 3; i++) {
        nb->head[i] = c * eb->head[i] + (1.0f - c) * eb->tail[i];
      }
      QVI_v3_copy(nb->tail, eb->tail);
      // Must follow the loop above, which still needs eb's old tail to place the cut.
      QVI_v3_copy(eb->tail, nb->head);
      // The radius at the cut is the mean of both ends: 1.0 and 0.5 give 0.75, and a second cut on
      // the shortened eb gives 0.875.
      const float r = 0.5f * (eb->rad_head + eb->rad_tail);
      eb->rad_tail = nb->rad_head = r;
      nb->flag |= BONE_CONNECTED;
      ED_armature_editbone_unique_name(arm->edbo, nb->name, nb);
      // Whatever hung on eb moves to nb, which now holds eb's old tail. In later rounds this
      // includes the piece cut before, so the pieces end up chained in order.
      for (EditBone *child = static_cast<EditBone *>(arm->edbo->first); child; child = child->next) {
        if (child->parent == eb) {
          child->parent = nb;
        }
      }
      // Set after the loop, otherwise nb would count as a child of eb and become its own parent.
      nb->parent = eb;
    }
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, obedit);
  return OPERATOR_FINISHED;
}

int subdivide_exec(bContext *C, wmOperator *op)
{
  int cuts = 1;
  // Shared by the simple and multi operators. The simple one has no such property, so its presence
  // is tested first; a count that was not set explicitly means one cut.
  if (RNA_struct_lookup_property(op->ptr, "number_cuts") && RNA_property_was_set(op->ptr, "number_cuts")) {
    cuts = RNA_int_get(op->ptr, "number_cuts");
  }
  return subdivide_run(C, cuts);
}

const EnumPropertyItem subdiv_type_items[] = {
    {0, "SIMPLE", 0, "Simple", ""},
    {1, "MULTI", 0, "Multi", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

int subdivs_exec(bContext *C, wmOperator *op)
{
  switch (RNA_enum_get(op->ptr, "type")) {
    // The property is written back so that it agrees with the single cut made, whatever value it
    // held.
    case 0: RNA_int_set(op->ptr, "number_cuts", 1); return subdivide_run(C, 1);
    case 1: return subdivide_run(C, RNA_int_get(op->ptr, "number_cuts"));
    default: return OPERATOR_FINISHED;
  }
}

// Only opens a menu with the subdivision types and changes nothing itself, hence the cancelled
// result.
int subdivs_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  uiPupMenuRecord *pup = uiPupMenuBegin(C, "Subdivision Type", 0);
  uiItemsOpEnum(uiPupMenuLayout(pup), op->type->idname, "type");
  uiPupMenuFinish(C, pup);
  return OPERATOR_CANCELLED;
}

// Gives all operators here the edit-mode poll.
void define(wmOperatorType *ot, const char *ui_name, const char *idname,
            int (*exec)(bContext *, wmOperator *))
{
  armature_operator_define(ot, ui_name, idname, armature_poll_edit, exec);
}

void cuts_prop(wmOperatorType *ot)
{
  RNA_def_int_prop(ot->props_struct, "number_cuts", 2, 1, 2147483647, "Number of Cuts", "", 1, 10);
}

} // namespace

void ARMATURE_OT_bone_primitive_add(wmOperatorType *ot)
{
  define(ot, "Add Bone", "ARMATURE_OT_bone_primitive_add", primitive_add_exec);
  // The limit of 32 matches the buffer the run function reads the name into; the two must change
  // together.
  RNA_def_string_prop(ot->props_struct, "name", "Bone", 32, "Name", "Name of the newly created bone");
}

void ARMATURE_OT_extrude(wmOperatorType *ot)
{
  define(ot, "Extrude", "ARMATURE_OT_extrude", extrude_exec);
  RNA_def_boolean_prop(ot->props_struct, "forked", false, "Forked", "");
}

void ARMATURE_OT_click_extrude(wmOperatorType *ot)
{
  define(ot, "Click-Extrude", "ARMATURE_OT_click_extrude", click_extrude_exec);
  // Invoked with an event, the bone goes to the mouse; run directly, it goes to the 3D cursor.
  ot->on_invoke = click_extrude_invoke;
}

void ARMATURE_OT_duplicate(wmOperatorType *ot)
{
  define(ot, "Duplicate Selected Bone(s)", "ARMATURE_OT_duplicate", duplicate_exec);
}

void ARMATURE_OT_fill(wmOperatorType *ot)
{
  define(ot, "Fill Between Joints", "ARMATURE_OT_fill", fill_exec);
  ot->tip = "Add bone between selected joint(s) and/or 3D-Cursor";
}

void ARMATURE_OT_subdivide_simple(wmOperatorType *ot)
{
  define(ot, "Subdivide Simple", "ARMATURE_OT_subdivide_simple", subdivide_exec);
}

void ARMATURE_OT_subdivide_multi(wmOperatorType *ot)
{
  define(ot, "Subdivide Multi", "ARMATURE_OT_subdivide_multi", subdivide_exec);
  cuts_prop(ot);
}

void ARMATURE_OT_subdivs(wmOperatorType *ot)
{
  define(ot, "subdivs", "ARMATURE_OT_subdivs", subdivs_exec);
  ot->on_invoke = subdivs_invoke;
  RNA_def_enum(ot->props_struct, "type", subdiv_type_items, 0, "Type", "");
  cuts_prop(ot);
}
