/* Renaming a bone everywhere its name is used, and the flip and auto-side naming operators of
 * edit and pose mode. */

#include "armature_intern.h"

#include "ED_screen.h"
#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_context.h"
#include "QKE_deform.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_modifier.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "armature_types.h"
#include "bone_types.h"
#include "constraint_types.h"
#include "deform_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "pose_types.h"

#include <cstring>
#include <vector>

/* ---- Unique names among the bones ---- */

static Bone *bone_find_in(ListBase *bones, const char *name)
{
  // The walk is depth-first: a bone is tested before its children, and its whole subtree before
  // its next sibling. An empty list gives null.
  for (Bone *bone = static_cast<Bone *>(bones->first); bone; bone = bone->next) {
    if (std::strcmp(bone->name, name) == 0) {
      return bone;
    }
    if (Bone *found = bone_find_in(&bone->childbase, name)) {
      return found;
    }
  }
  return nullptr;
}

// Callback for armature_unique_name_by, with the armature passed as user. Searching from bonebase
// down makes a name count as taken at any depth, not just among siblings.
static int bone_name_taken(const char *name, void *user)
{
  return bone_find_in(&static_cast<bArmature *>(user)->bonebase, name) != nullptr;
}

// Edits the 32-byte buffer in place. There is no way to exclude a bone, so one that already holds
// the name counts as a clash even if it is the bone about to be renamed.
void armature_bone_unique_name(bArmature *arm, char name[32])
{
  armature_unique_name_by(name, bone_name_taken, arm);
}

/* ---- Rename ---- */

namespace {

// Carries the rename through the void pointer of the constraint walk. The pointers are borrowed
// and need to stay valid only while the walk runs.
struct SubtargetRename {
  Object *target;
  const char *oldname;
  const char *newname;
};

void subtarget_rename(bConstraint *, bConstraintTarget *ct, void *user)
{
  auto *r = static_cast<SubtargetRename *>(user);
  // Both the object and the name have to match, because bones of different armature objects may
  // share a name.
  if (ct->tar == r->target && std::strcmp(ct->subtarget, r->oldname) == 0) {
    QVI_str_copy_bounded(ct->subtarget, r->newname, sizeof(ct->subtarget));
  }
}

/* Every constraint target of the database naming ob with oldname as sub-target. */
void constraint_subtargets_rename(Main *bmain, Object *ob, const char *oldname, const char *newname)
{
  SubtargetRename r = {ob, oldname, newname};
  for (Object *other = static_cast<Object *>(bmain->objects.first); other;
       other = reinterpret_cast<Object *>(other->id.next)) {
    QKE_constraint_list_foreach_target(&other->constraints, subtarget_rename, &r, 1);
    // Constraints live on the object itself and on each of its pose channels, so both lists are
    // walked. An object without a pose has only the first.
    if (other->pose) {
      for (auto *pchan = static_cast<bPoseChannel *>(other->pose->chanbase.first); pchan;
           pchan = pchan->next) {
        QKE_constraint_list_foreach_target(&pchan->constraints, subtarget_rename, &r, 1);
      }
    }
  }
}

} // namespace

// Settles the final name on the bone first, then carries it to whatever refers to the bone by
// name. The result can differ from the requested name when that is taken, so everything after the
// unique step uses the local newname, not newnamep.
void ED_armature_bone_rename(bArmature *arm, const char *oldnamep, const char *newnamep)
{
  // Names equal within 32 bytes end here. Otherwise the unique check on the Bone branch would find
  // the bone itself holding the name and treat it as a clash.
  if (!arm || !oldnamep || !newnamep || std::strncmp(oldnamep, newnamep, 32) == 0) {
    return;
  }
  // Private copies are needed because oldnamep may point into the bone whose name is overwritten
  // below, while the old text is still needed to match references. The unique step also needs a
  // writable buffer for the new name.
  char oldname[32], newname[32];
  QVI_str_copy_bounded(oldname, oldnamep, sizeof(oldname));
  QVI_str_copy_bounded_utf8(newname, newnamep, sizeof(newname));

  // While an edit bone list exists, only the edit bone is renamed and the Bone hierarchy is left
  // alone. An unknown old name returns before any reference is touched.
  if (arm->edbo) {
    EditBone *eb = ED_armature_editbone_find_named(arm->edbo, oldname);
    if (!eb) {
      return;
    }
    ED_armature_editbone_unique_name(arm->edbo, newname, eb);
    QVI_str_copy_bounded(eb->name, newname, sizeof(eb->name));
  }
  else {
    Bone *bone = QKE_armature_bone_lookup(arm, oldname);
    if (!bone) {
      return;
    }
    // Runs while the bone still carries its old name, so the bone does not clash with its own new
    // one.
    armature_bone_unique_name(arm, newname);
    QVI_str_copy_bounded(bone->name, newname, sizeof(bone->name));
  }

  // Without a main database the bone keeps its new name and the reference updates are skipped.
  Main *bmain = QKE_globals.main;
  if (!bmain) {
    return;
  }
  for (Object *ob = static_cast<Object *>(bmain->objects.first); ob;
       ob = reinterpret_cast<Object *>(ob->id.next)) {
    // Several objects can share one armature, so each user gets its channel renamed and its own
    // pass over all constraint targets.
    if (ob->data == arm) {
      if (ob->pose) {
        if (bPoseChannel *pchan = QKE_pose_channel_lookup(ob->pose, oldname)) {
          QVI_str_copy_bounded(pchan->name, newname, sizeof(pchan->name));
          // The channel hash is dropped after the name changes, so that later lookups do not
          // depend on one built with the old name.
          QKE_pose_channels_hash_release(ob->pose);
        }
      }
      constraint_subtargets_rename(bmain, ob, oldname, newname);
    }
    // The parent type sits in the low four bits of partype, so PARBONE still matches with a higher
    // bit such as 0x10 set. Only then is parsubstr compared as a bone name.
    if (ob->parent && ob->parent->data == arm && (ob->partype & 0xf) == PARBONE &&
        std::strcmp(ob->parsubstr, oldname) == 0) {
      QVI_str_copy_bounded(ob->parsubstr, newname, sizeof(ob->parsubstr));
    }
    if (QKE_object_uses_armature(ob, &arm->id)) {
      // Vertex groups are tied to bones by name, so the group has to follow the bone to keep
      // deforming with it.
      if (bDeformGroup *dg = QKE_defgroup_lookup_name(ob, oldname)) {
        QVI_str_copy_bounded(dg->name, newname, sizeof(dg->name));
      }
    }
    // Animation paths spell out the bone name below pose.bones and would otherwise still address
    // the old one.
    if (ob->adt) {
      QKE_animdata_rename_paths(&ob->id, ob->adt, "pose.bones", oldname, newname, 0, 0, 1);
    }
  }
}

/* ---- Operators ---- */

namespace {

/* Names and positions of the selected bones, taken before any rename changes the lists. */
struct SelectedBone {
  char name[32];
  float head[3], tail[3];
};

std::vector<SelectedBone> selected_bones(bContext *C, bool pose)
{
  std::vector<SelectedBone> out;
  ListBase list = CTX_get_collection(C, pose ? "selected_pose_bones" : "selected_editable_bones");
  for (auto *item = static_cast<ContextCollectionItem *>(list.first); item; item = item->next) {
    // Zeroed so that a pose channel without a bone still has defined positions, with head and tail
    // both at the origin.
    SelectedBone sb = {};
    if (pose) {
      auto *pchan = static_cast<bPoseChannel *>(item->ptr.data);
      QVI_str_copy_bounded(sb.name, pchan->name, sizeof(sb.name));
      if (pchan->bone) {
        QVI_v3_copy(sb.head, pchan->bone->head);
        QVI_v3_copy(sb.tail, pchan->bone->tail);
      }
    }
    else {
      auto *eb = static_cast<EditBone *>(item->ptr.data);
      QVI_str_copy_bounded(sb.name, eb->name, sizeof(sb.name));
      QVI_v3_copy(sb.head, eb->head);
      QVI_v3_copy(sb.tail, eb->tail);
    }
    out.push_back(sb);
  }
  // The collection's links belong to this function and are freed once the entries are copied out.
  QVI_list_free_links(&list);
  return out;
}

// Pose mode takes the active object and also demands a pose; edit mode takes the edit object. Null
// makes the operators cancel.
Object *naming_object(bContext *C, bool pose)
{
  Object *ob = pose ? CTX_get_active_object(C) : CTX_get_edit_object(C);
  if (!ob || !armature_of(ob) || (pose && !ob->pose)) {
    return nullptr;
  }
  return ob;
}

int flip_names_run(bContext *C, bool pose)
{
  Object *ob = naming_object(C, pose);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  bArmature *arm = armature_of(ob);
  for (const SelectedBone &sb : selected_bones(C, pose)) {
    char newname[32];
    // The flip works on a copy because sb.name must stay the lookup key. A name that comes back
    // unchanged makes the rename return at once.
    QVI_str_copy_bounded(newname, sb.name, sizeof(newname));
    QKE_bone_name_flip(newname, 1);
    ED_armature_bone_rename(arm, sb.name, newname);
  }
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return OPERATOR_FINISHED;
}

int autoside_names_run(bContext *C, wmOperator *op, bool pose)
{
  Object *ob = naming_object(C, pose);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  bArmature *arm = armature_of(ob);
  // The two operators define this property under different names, so the strings here must agree
  // with those passed to autoside_define.
  const short axis = short(RNA_enum_get(op->ptr, pose ? "axis" : "type"));
  for (const SelectedBone &sb : selected_bones(C, pose)) {
    char newname[32];
    QVI_str_copy_bounded(newname, sb.name, sizeof(newname));
    // The range test comes first so that head and tail are never indexed outside 0 to 2. With axis
    // 1, the Y values of head and tail decide the side, and a false result leaves the bone as it
    // is.
    if (axis >= 0 && axis <= 2 && QKE_bone_name_autoside(newname, axis, sb.head[axis], sb.tail[axis])) {
      ED_armature_bone_rename(arm, sb.name, newname);
    }
  }
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_POSE, ob);
  return OPERATOR_FINISHED;
}

// The values double as indices into the head and tail vectors, so they must stay 0, 1 and 2. The
// entry with a null identifier ends the list.
const EnumPropertyItem axis_items[] = {
    {0, "XAXIS", 0, "X-Axis", "Left/Right"},
    {1, "YAXIS", 0, "Y-Axis", "Front/Back"},
    {2, "ZAXIS", 0, "Z-Axis", "Top/Bottom"},
    {0, nullptr, 0, nullptr, nullptr},
};

void autoside_define(wmOperatorType *ot, const char *idname, const char *prop, bool pose)
{
  ot->ui_name = "AutoName by Axis";
  ot->idname = idname;
  ot->tip = "Automatically renames the selected bones according to which side of the target "
            "axis they fall on";
  ot->on_invoke = WM_menu_invoke;
  // The exec callback has no argument for the mode, so each captureless lambda fixes it to pose or
  // edit.
  ot->on_exec = pose ? [](bContext *C, wmOperator *op) { return autoside_names_run(C, op, true); }
                     : [](bContext *C, wmOperator *op) { return autoside_names_run(C, op, false); };
  ot->on_poll = pose ? armature_poll_pose : armature_poll_edit;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  ot->menu_prop =
      RNA_def_enum(ot->props_struct, prop, axis_items, 0, "Axis", "Axis tag names with.");
}

void flip_define(wmOperatorType *ot, const char *idname, bool pose)
{
  ot->ui_name = "Flip Names";
  ot->idname = idname;
  ot->tip = "Flips (and corrects) the names of selected bones";
  ot->on_exec = pose ? [](bContext *C, wmOperator *) { return flip_names_run(C, true); }
                     : [](bContext *C, wmOperator *) { return flip_names_run(C, false); };
  ot->on_poll = pose ? armature_poll_pose : armature_poll_edit;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

} // namespace

void ARMATURE_OT_flip_names(wmOperatorType *ot)
{
  flip_define(ot, "ARMATURE_OT_flip_names", false);
}

void POSE_OT_flip_names(wmOperatorType *ot)
{
  flip_define(ot, "POSE_OT_flip_names", true);
}

void ARMATURE_OT_autoside_names(wmOperatorType *ot)
{
  autoside_define(ot, "ARMATURE_OT_autoside_names", "type", false);
}

void POSE_OT_autoside_names(wmOperatorType *ot)
{
  autoside_define(ot, "POSE_OT_autoside_names", "axis", true);
}
