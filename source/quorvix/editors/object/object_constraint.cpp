/* Constraint editing: adding (with targets found or made), removing, reordering, clearing and
 * copying constraints of objects and pose bones, the Child Of, Stretch To and Limit Distance
 * commands, IK on bones, and the validation that disables unusable constraints. */

#include "ED_object.h"
#include "ED_object_data.h"
#include "object_data_intern.h"

#include "ED_screen.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QPY_api.h"
#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_ik.h"
#include "QKE_main.h"
#include "QKE_text.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_dynstr.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_layout.h"
#include "UI_popup.h"

#include "armature_types.h"
#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "curve_types.h"
#include "id_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "text_types.h"

#include <cstring>
#include <vector>

namespace
{

// Edits the constraint lists of objects and pose bones through operators, and keeps the disable
// flags, pose flags and dependency order in step with those edits. Commands on an existing
// constraint store its name and owner as properties: reference_invoke fills them from the context
// and referenced turns them back into a pointer. The add commands meet in add_constraint, which
// checks the owner, creates the constraint, lets find_target look for a target and then validates
// the whole object. Validation recomputes the disable flag from scratch, so it has to run after
// targets or settings have changed.
constexpr unsigned NOTE_CONSTRAINT = NOTIFY_OBJECT | NDATA_CONSTRAINT;

void report(ReportList *reports, ReportType type, const char *text)
{
  QKE_report_list_add_formatted(reports, type, "%s", text);
}

// Returns null for a null object as well as for other object types, so callers can pass on a
// context object without testing it first.
bArmature *armature_of(Object *ob)
{
  return ob && ob->type == OB_ARMATURE ? static_cast<bArmature *>(ob->data) : nullptr;
}

// The armature stores the active bone, while constraints sit on the pose channel; the bone name
// connects the two. Null comes back when the object is no armature, has no pose or has no active
// bone.
bPoseChannel *active_pose_channel(Object *ob)
{
  bArmature *arm = armature_of(ob);
  if (!arm || !ob->pose || !arm->act_bone) {
    return nullptr;
  }
  return QKE_pose_channel_lookup(ob->pose, arm->act_bone->name);
}

/* A target naming the owner itself is usable only through one of its bones. */
bool self_target_without_bone(Object *owner, Object *target, const char *bone)
{
  // For an armature owner the bone name must exist in that armature: a subtarget naming a real
  // bone passes, an empty or outdated name does not. For other owners, targeting themselves is
  // refused whatever the name says.
  return target == owner && (!armature_of(owner) ||
                             !QKE_armature_bone_lookup(armature_of(owner), bone));
}

// Works on one list, either the object's own or that of one pose channel; owner is the object in
// both cases. Besides setting flags it changes data: targets that are gone or of the wrong type
// are nulled, and unfitting spline point arrays are freed.
void validate_list(Object *owner, ListBase *list)
{
  for (auto *con = static_cast<bConstraint *>(list->first); con; con = con->next) {
    // Cleared first so that a constraint whose problem has been solved becomes usable again. The
    // checks below only ever set the flag.
    con->flag &= ~CONSTRAINT_DISABLE;
    const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
    switch (con->type) {
      case CONSTRAINT_TYPE_KINEMATIC: {
        auto *data = static_cast<bKinematicConstraint *>(con->data);
        // The pointer is looked up in the main database before anything reads through it, because
        // the object may have been removed. The pole target gets the same treatment separately, so
        // one bad target does not hide the other.
        if (data->tar && !QKE_object_is_in_main(data->tar)) {
          data->tar = nullptr;
          con->flag |= CONSTRAINT_DISABLE;
        }
        else if (self_target_without_bone(owner, data->tar, data->subtarget)) {
          con->flag |= CONSTRAINT_DISABLE;
        }
        if (data->poletar && !QKE_object_is_in_main(data->poletar)) {
          data->poletar = nullptr;
          con->flag |= CONSTRAINT_DISABLE;
        }
        else if (data->poletar &&
                 self_target_without_bone(owner, data->poletar, data->polesubtarget)) {
          con->flag |= CONSTRAINT_DISABLE;
        }
        QKE_ik_test_constraint(owner, con);
        // Both IK targets have been handled by hand above, so the general target loop at the end
        // is skipped for this type.
        continue;
      }
      case CONSTRAINT_TYPE_ACTION:
        if (!static_cast<bActionConstraint *>(con->data)->act) {
          con->flag |= CONSTRAINT_DISABLE;
        }
        break;
      case CONSTRAINT_TYPE_FOLLOWPATH: {
        auto *data = static_cast<bFollowPathConstraint *>(con->data);
        // The two axis settings must not name the same axis. With upflag 1, a trackflag of 1 or of
        // 1 + 3 = 4 disables the constraint, while 2 is accepted. Track To and Locked Track below
        // apply the same rule to their own fields.
        if (data->upflag == data->trackflag || data->upflag + 3 == data->trackflag) {
          con->flag |= CONSTRAINT_DISABLE;
        }
        break;
      }
      case CONSTRAINT_TYPE_TRACKTO: {
        auto *data = static_cast<bTrackToConstraint *>(con->data);
        if (data->reserved2 == data->reserved1 || data->reserved2 + 3 == data->reserved1) {
          con->flag |= CONSTRAINT_DISABLE;
        }
        break;
      }
      case CONSTRAINT_TYPE_LOCKTRACK: {
        auto *data = static_cast<bLockTrackConstraint *>(con->data);
        if (data->lockflag == data->trackflag || data->lockflag + 3 == data->trackflag) {
          con->flag |= CONSTRAINT_DISABLE;
        }
        break;
      }
      case CONSTRAINT_TYPE_SPLINEIK: {
        auto *data = static_cast<bSplineIKConstraint *>(con->data);
        // A chain needs one point more than it has bones: chainlen 3 fits numpoints 4. If chainlen
        // then becomes 5, six points are needed, so the old array is freed, the count goes to zero
        // and the lowest flag bit is cleared along with it.
        if (!data->points || data->numpoints != data->chainlen + 1) {
          if (data->points) {
            MEM_free_block(data->points);
            data->points = nullptr;
          }
          data->numpoints = 0;
          data->flag &= ~1;
        }
        break;
      }
      default: break;
    }
    // Types without a target callback have nothing more to check, and their flag stays as the
    // switch left it.
    if (!cti || !cti->collect_targets) {
      continue;
    }
    ListBase targets = {};
    cti->collect_targets(con, &targets);
    for (auto *ct = static_cast<bConstraintTarget *>(targets.first); ct; ct = ct->next) {
      // An empty target slot is not a reason to disable the constraint here; the remaining tests
      // need an object to look at.
      if (!ct->tar) {
        continue;
      }
      if (!QKE_object_is_in_main(ct->tar)) {
        ct->tar = nullptr;
        con->flag |= CONSTRAINT_DISABLE;
        continue;
      }
      if (self_target_without_bone(owner, ct->tar, ct->subtarget)) {
        con->flag |= CONSTRAINT_DISABLE;
        continue;
      }
      // These three types follow a curve, so any other object type is removed as a target and the
      // constraint is disabled. Accepted curves get flag bit 8, the same bit that find_target sets
      // when it picks a curve.
      if (con->type == CONSTRAINT_TYPE_FOLLOWPATH || con->type == CONSTRAINT_TYPE_CLAMPTO ||
          con->type == CONSTRAINT_TYPE_SPLINEIK) {
        if (ct->tar->type != OB_CURVE) {
          ct->tar = nullptr;
          con->flag |= CONSTRAINT_DISABLE;
        }
        else if (ct->tar->data) {
          static_cast<Curve *>(ct->tar->data)->flag |= 8;
        }
      }
    }
    // The loop edits the collected target records, not the constraint itself. Handing the list
    // back is what carries nulled targets over, so this must follow the loop.
    if (cti->return_targets) {
      cti->return_targets(con, &targets, 0);
    }
  }
}

// An armature also needs its data recalculated, because the constraints of its bones act on the
// pose and not just on the object transform.
void tag_object(Object *ob)
{
  DAG_tag_id_and_flush(&ob->id, ob->type == OB_ARMATURE ? OB_RECALC_OB | OB_RECALC_DATA
                                                        : OB_RECALC_OB);
}

} // namespace

// Finds the list by searching for the pointer itself, the object's own list first and then each
// pose channel. The channel is reported only when the constraint belongs to a bone, so a non-null
// list with a null channel means an object constraint.
ListBase *ED_object_constraint_list_of(Object *ob, bConstraint *con, bPoseChannel **r_pchan)
{
  if (r_pchan) {
    *r_pchan = nullptr;
  }
  if (!ob || !con) {
    return nullptr;
  }
  if (QVI_list_index_of(&ob->constraints, con) >= 0) {
    return &ob->constraints;
  }
  if (ob->pose) {
    for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
         pchan = pchan->next) {
      if (QVI_list_index_of(&pchan->constraints, con) >= 0) {
        if (r_pchan) {
          *r_pchan = pchan;
        }
        return &pchan->constraints;
      }
    }
  }
  return nullptr;
}

void ED_object_constraint_activate(Object *ob, bConstraint *con)
{
  // An already active constraint returns before the search, which would otherwise walk through
  // every bone of a pose.
  if (!con || (con->flag & CONSTRAINT_ACTIVE)) {
    return;
  }
  if (ListBase *list = ED_object_constraint_list_of(ob, con, nullptr)) {
    QKE_constraint_make_active(list, con);
  }
}

void ED_object_constraints_validate(Object *ob)
{
  if (!ob) {
    return;
  }
  if (ob->constraints.first) {
    validate_list(ob, &ob->constraints);
  }
  // Bones are validated with the armature object as owner, so a bone constraint that targets its
  // own armature goes through the bone name test in self_target_without_bone.
  if (ob->type == OB_ARMATURE && ob->pose) {
    for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
         pchan = pchan->next) {
      if (pchan->constraints.first) {
        validate_list(ob, &pchan->constraints);
      }
    }
  }
}

void ED_object_constraints_refresh(Object *ob)
{
  if (!ob) {
    return;
  }
  if (ob->pose) {
    QKE_pose_constraint_flags_refresh(ob->pose);
  }
  ED_object_constraints_validate(ob);
  tag_object(ob);
}

// For edits that change which objects depend on each other: on top of the plain refresh it marks
// the pose and sorts the scene bases again. The sort still happens when ob is null, and is left
// out when there is no scene.
void ED_object_constraints_refresh_dependencies(Scene *scene, Object *ob)
{
  ED_object_constraints_refresh(ob);
  if (ob && ob->pose) {
    ob->pose->flag |= 1;
  }
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
}

namespace
{

/* Calls fn(text, position) for every text accepts takes, positions from 1. */
template<typename Fn> void accepted_scripts(Main *main, ED_ScriptConstraintTest accepts, Fn fn)
{
  if (!main || !accepts) {
    return;
  }
  int position = 0;
  for (auto *text = static_cast<Text *>(main->texts.first); text;
       text = static_cast<Text *>(text->id.next)) {
    // The position advances for accepted texts alone. If the second of three texts is refused, the
    // first gets 1 and the third gets 2.
    if (accepts(text)) {
      fn(text, ++position);
    }
  }
}

} // namespace

// The returned string belongs to the caller, who frees it with MEM_free_block. r_position receives
// the place of text among the accepted scripts, or 0, the value of the [None] entry, when text is
// null or not accepted.
char *ED_object_script_constraint_menu(Main *main, Text *text, ED_ScriptConstraintTest accepts,
                                       int *r_position)
{
  DynStr *menu = QVI_dynstr_create();
  QVI_dynstr_append(menu, "Scripts: %t|[None]%x0|");
  int found = 0;
  accepted_scripts(main, accepts, [&](Text *script, int position) {
    // The name is taken from its third character on, past the two-character ID prefix. Scripts a
    // and b give "Scripts: %t|[None]%x0|a%x1|b%x2"; the header already ends in a bar, so only
    // later entries add one.
    QVI_dynstr_appendf(menu, "%s%s%%x%d", position > 1 ? "|" : "", script->id.name + 2,
                       position);
    if (script == text) {
      found = position;
    }
  });
  char *result = QVI_dynstr_make_cstring(menu);
  QVI_dynstr_destroy(menu);
  if (r_position) {
    *r_position = found;
  }
  return result;
}

void ED_object_script_constraint_text_set(Main *main, bConstraint *con,
                                          ED_ScriptConstraintTest accepts, int position)
{
  if (!con || con->type != CONSTRAINT_TYPE_PYTHON || !con->data) {
    return;
  }
  // Stays null when no script has the given position, so 0, or a number past the last script,
  // clears the text. The accept test must be the one the menu was built with, or the positions
  // name different scripts.
  Text *chosen = nullptr;
  accepted_scripts(main, accepts, [&](Text *script, int at) {
    if (at == position) {
      chosen = script;
    }
  });
  static_cast<bPythonConstraint *>(con->data)->text = chosen;
}

/* ---- Operators ---- */

namespace
{

// The numbers are used directly as constraint types, so they must match the CONSTRAINT_TYPE_
// values; the order is that of the menu. Entries with an empty identifier are headings and carry
// 0, which add_constraint turns into a cancel.
const EnumPropertyItem constraint_type_items[] = {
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
    {21, "DAMPED_TRACK", 0, "Damped Track", ""},
    {3, "IK", 0, "Inverse Kinematics", ""},
    {13, "LOCKED_TRACK", 0, "Locked Track", ""},
    {22, "SPLINE_IK", 0, "Spline IK", ""},
    {15, "STRETCH_TO", 0, "Stretch To", ""},
    {2, "TRACK_TO", 0, "Track To", ""},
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

// reference_invoke writes these values and referenced compares against 1, so the numbers must
// change in all three places together.
const EnumPropertyItem owner_items[] = {
    {0, "OBJECT", 0, "Object", "Edit a constraint on the active object"},
    {1, "BONE", 0, "Bone", "Edit a constraint on the active bone"},
    {0, nullptr, 0, nullptr, nullptr},
};

Object *operator_object(bContext *C)
{
  bool linked = false;
  return object_data_context_owner(C, "constraint", "Constraint", &linked);
}

bool constraint_poll(bContext *C)
{
  bool linked = false;
  Object *ob = object_data_context_owner(C, "constraint", "Constraint", &linked);
  // Data linked from a library cannot be edited, so both a library object and a linked constraint
  // context are refused.
  return ob && !ob->id.lib && !linked;
}

void reference_properties(wmOperatorType *ot)
{
  RNA_def_string_prop(ot->props_struct, "constraint", "", 32, "Constraint",
                      "Name of the constraint to edit");
  RNA_def_enum(ot->props_struct, "owner", owner_items, 0, "Owner", "The owner of this constraint");
}

int reference_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  // Both properties are needed to identify a constraint, since an object and its bones may use the
  // same name. If either is missing, both are taken from the constraint in the context,
  // overwriting one that was set.
  if (!RNA_property_was_set(op->ptr, "constraint") || !RNA_property_was_set(op->ptr, "owner")) {
    auto *con = static_cast<bConstraint *>(CTX_get_pointer(C, "constraint").data);
    Object *ob = operator_object(C);
    if (!con) {
      return OPERATOR_CANCELLED;
    }
    RNA_string_set(op->ptr, "constraint", con->name);
    // A constraint outside the object's own list is recorded as a bone constraint. Which bone is
    // not stored; referenced later looks at the active one.
    const bool own = ob && QVI_list_index_of(&ob->constraints, con) >= 0;
    RNA_enum_set(op->ptr, "owner", own ? 0 : 1);
  }
  return op->type->on_exec(C, op);
}

/* The constraint the reference names (of type, when not -1), else null. */
bConstraint *referenced(bContext *C, wmOperator *op, int type, Object **r_ob)
{
  // The object is handed out even when the result is null, so callers test the returned constraint
  // before they use it.
  Object *ob = *r_ob = operator_object(C);
  if (!ob) {
    return nullptr;
  }
  ListBase *list = &ob->constraints;
  if (RNA_enum_get(op->ptr, "owner") == 1) {
    bPoseChannel *pchan = active_pose_channel(ob);
    list = pchan ? &pchan->constraints : nullptr;
  }
  char name[32];
  RNA_string_get(op->ptr, "constraint", name);
  bConstraint *con = list ? QKE_constraint_find_by_name(list, name) : nullptr;
  // The type test protects the casts of con->data in the callers: a Stretch To command given the
  // name of another constraint type gets null and cancels.
  return con && (type < 0 || con->type == type) ? con : nullptr;
}

// Every operator in this file registers through here. With reference set, the operator also gets
// the name and owner properties and the invoke function that fills them; callers that need another
// invoke function set it afterwards.
void define(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
            bool (*poll)(bContext *), int (*exec)(bContext *, wmOperator *), bool reference)
{
  object_data_operator_define(ot, name, idname, tip, poll, exec);
  if (reference) {
    ot->on_invoke = reference_invoke;
    reference_properties(ot);
  }
}

void update(bContext *C, Object *ob)
{
  ED_object_constraints_refresh(ob);
  WM_notifier_add(C, NOTE_CONSTRAINT, nullptr);
}

int childof_set_inverse_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  bConstraint *con = referenced(C, op, CONSTRAINT_TYPE_CHILDOF, &ob);
  if (!con || !con->data) {
    return OPERATOR_CANCELLED;
  }
  auto *data = static_cast<bChildOfConstraint *>(con->data);
  Scene *scene = CTX_get_scene(C);
  bPoseChannel *pchan = ob->pose ? active_pose_channel(ob) : nullptr;
  if (pchan) {
    float saved[4][4], inverse[4][4];
    // Has to be copied before the solve below, which recomputes pose_mat.
    std::memcpy(saved, pchan->pose_mat, sizeof(saved));
    const float influence = con->enforce;
    // Zero influence makes the next solve give the pose the bone would have without this
    // constraint. The old value is put back before the second solve, so that the pose is left with
    // the constraint in force.
    con->enforce = 0.0f;
    QKE_pose_solve(scene, ob);
    QVI_m4_invert(inverse, pchan->pose_mat);
    QVI_m4_mul(inverse, inverse, saved);
    QVI_m4_invert(data->invmat, inverse);
    con->enforce = influence;
    QKE_pose_solve(scene, ob);
  }
  else {
    // The parent-only transform is evaluated into a local record, so its matrix can be read here
    // apart from the object's own obmat.
    Object work;
    QKE_object_reset_work_record(&work);
    QKE_object_evaluate_parent_only(scene, ob, &work);
    QVI_m4_invert(data->invmat, work.obmat);
  }
  WM_notifier_add(C, NOTE_CONSTRAINT, ob);
  return OPERATOR_FINISHED;
}

int childof_clear_inverse_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  bConstraint *con = referenced(C, op, CONSTRAINT_TYPE_CHILDOF, &ob);
  if (!con || !con->data) {
    return OPERATOR_CANCELLED;
  }
  // The identity matrix makes the correction have no effect, because multiplying by it changes
  // nothing.
  QVI_m4_identity(static_cast<bChildOfConstraint *>(con->data)->invmat);
  WM_notifier_add(C, NOTE_CONSTRAINT, ob);
  return OPERATOR_FINISHED;
}

int stretchto_reset_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  bConstraint *con = referenced(C, op, CONSTRAINT_TYPE_STRETCHTO, &ob);
  if (!con) {
    return OPERATOR_CANCELLED;
  }
  static_cast<bStretchToConstraint *>(con->data)->orglength = 0.0f;
  update(C, ob);
  return OPERATOR_FINISHED;
}

int limitdistance_reset_exec(bContext *C, wmOperator *op)
{
  Object *ob = nullptr;
  bConstraint *con = referenced(C, op, CONSTRAINT_TYPE_DISTLIMIT, &ob);
  if (!con) {
    return OPERATOR_CANCELLED;
  }
  static_cast<bDistLimitConstraint *>(con->data)->dist = 0.0f;
  update(C, ob);
  return OPERATOR_FINISHED;
}

int move_exec(bContext *C, wmOperator *op, bool down)
{
  Object *ob = nullptr;
  bConstraint *con = referenced(C, op, -1, &ob);
  ListBase *list = con ? ED_object_constraint_list_of(ob, con, nullptr) : nullptr;
  // Read before the unlink, since the constraint's own links are no use for finding the place
  // afterwards. At either end of the list there is no neighbour and the command cancels.
  bConstraint *neighbour = con ? (down ? con->next : con->prev) : nullptr;
  if (!list || !neighbour) {
    return OPERATOR_CANCELLED;
  }
  // Moving B down in A, B, C takes C as neighbour, leaves A, C after the unlink and gives A, C, B
  // after the insert. Moving B up inserts it before A and gives B, A, C.
  QVI_list_unlink(list, con);
  if (down) {
    QVI_list_insert_after(list, neighbour, con);
  }
  else {
    QVI_list_insert_before(list, neighbour, con);
  }
  WM_notifier_add(C, NOTE_CONSTRAINT, ob);
  return OPERATOR_FINISHED;
}

int move_down_exec(bContext *C, wmOperator *op)
{
  return move_exec(C, op, true);
}

int move_up_exec(bContext *C, wmOperator *op)
{
  return move_exec(C, op, false);
}

bool delete_poll(bContext *C)
{
  PointerRNA ptr = CTX_get_pointer(C, "constraint");
  return ptr.data && ptr.owner_id;
}

// Takes the constraint and its owner straight from the context pointer, so it needs no name or
// owner properties. The list search confirms that the constraint really belongs to that object
// before it is removed.
int delete_exec(bContext *C, wmOperator *)
{
  PointerRNA ptr = CTX_get_pointer(C, "constraint");
  auto *con = static_cast<bConstraint *>(ptr.data);
  auto *ob = reinterpret_cast<Object *>(ptr.owner_id);
  ListBase *list = ED_object_constraint_list_of(ob, con, nullptr);
  if (!list || !QKE_constraint_remove(list, con)) {
    return OPERATOR_CANCELLED;
  }
  // After a removal no remaining constraint is active, whichever one was deleted. The loop
  // restarts from the list head because con must not be used any more.
  for (auto *c = static_cast<bConstraint *>(list->first); c; c = c->next) {
    c->flag &= ~CONSTRAINT_ACTIVE;
  }
  WM_notifier_add(C, NOTE_CONSTRAINT, ob);
  return OPERATOR_FINISHED;
}

bool active_editable_poll(bContext *C)
{
  return ED_poll_object_active_editable(C) != 0;
}

bool pose_poll(bContext *C)
{
  return ED_poll_posemode(C) != 0;
}

int objects_clear_exec(bContext *C, wmOperator *)
{
  Object *ob = ED_object_context_object(C);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  QKE_constraint_list_free(&ob->constraints);
  if (Scene *scene = CTX_get_scene(C)) {
    // The targets of the freed constraints no longer hold the object back in the evaluation order,
    // so the bases are sorted again.
    DAG_sort_scene_bases(scene);
  }
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_OB);
  WM_notifier_add(C, NOTE_CONSTRAINT, ob);
  return OPERATOR_FINISHED;
}

/* The selected pose channels of the active object. */
std::vector<bPoseChannel *> selected_pose_channels(bContext *C)
{
  // Copying the pointers lets the temporary context list be freed here, and callers can then edit
  // constraints while they loop. The channels still belong to the pose.
  std::vector<bPoseChannel *> channels;
  ListBase list = {};
  CTX_get_selected_pose_bones(C, &list);
  for (auto *item = static_cast<ContextCollectionItem *>(list.first); item; item = item->next) {
    if (item->ptr.data) {
      channels.push_back(static_cast<bPoseChannel *>(item->ptr.data));
    }
  }
  QVI_list_free_links(&list);
  return channels;
}

int pose_clear_exec(bContext *C, wmOperator *)
{
  Object *ob = CTX_get_active_object(C);
  for (bPoseChannel *pchan : selected_pose_channels(C)) {
    QKE_constraint_list_free(&pchan->constraints);
    // The flag bits are cleared by hand because this command does not call
    // QKE_pose_constraint_flags_refresh.
    pchan->constflag &= ~(1 | 2 | 0x20);
  }
  if (Scene *scene = CTX_get_scene(C)) {
    DAG_sort_scene_bases(scene);
  }
  if (ob) {
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  }
  WM_notifier_add(C, NOTE_CONSTRAINT, ob);
  return OPERATOR_FINISHED;
}

/* ---- Adding ---- */

bool takes_no_target(int type)
{
  // Type 0 counts as taking no target too, so find_target stops at once for a menu heading.
  return type == CONSTRAINT_TYPE_ROTLIMIT || type == CONSTRAINT_TYPE_LOCLIMIT ||
         type == CONSTRAINT_TYPE_SIZELIMIT || type == CONSTRAINT_TYPE_SAMEVOL || type == 0;
}

/* Finds the target of a new constraint of type, adding an empty when allowed; false when none. */
bool find_target(bContext *C, Object *ob, int type, bool add_empty, Object **r_target,
                 const char **r_bone)
{
  *r_target = nullptr;
  *r_bone = nullptr;
  if (takes_no_target(type)) {
    return false;
  }
  const bool curves_only = type == CONSTRAINT_TYPE_FOLLOWPATH ||
                           type == CONSTRAINT_TYPE_CLAMPTO || type == CONSTRAINT_TYPE_SPLINEIK;
  const bool meshes_only = type == CONSTRAINT_TYPE_SHRINKWRAP;
  // An empty can be neither the curve nor the mesh these types need, so creating one is ruled out
  // whatever the caller asked for.
  if (curves_only || meshes_only) {
    add_empty = false;
  }
  const bool objects_only = curves_only || meshes_only || type == CONSTRAINT_TYPE_RIGIDBODYJOINT;
  bPoseChannel *active = active_pose_channel(ob);
  // Selected bones win over selected objects. The target is then the armature itself and the bone
  // name tells the two ends apart, which is why the active bone is skipped. The name returned
  // points into the channel and is not a copy.
  if (!objects_only && ob->type == OB_ARMATURE) {
    for (bPoseChannel *pchan : selected_pose_channels(C)) {
      if (pchan != active) {
        *r_target = ob;
        *r_bone = pchan->name;
        return true;
      }
    }
  }
  ListBase list = {};
  CTX_get_selected_objects(C, &list);
  for (auto *item = static_cast<ContextCollectionItem *>(list.first); item; item = item->next) {
    auto *other = static_cast<Object *>(item->ptr.data);
    // The first selected object of a fitting type is taken and the rest are ignored. The owner
    // itself is passed over, since it would be its own target without a bone.
    if (!other || other == ob || (curves_only && other->type != OB_CURVE) ||
        (meshes_only && other->type != OB_MESH)) {
      continue;
    }
    *r_target = other;
    if (curves_only && other->data) {
      static_cast<Curve *>(other->data)->flag |= 8;
    }
    break;
  }
  QVI_list_free_links(&list);
  if (*r_target || !add_empty) {
    return *r_target != nullptr;
  }
  Scene *scene = CTX_get_scene(C);
  // Remembered because adding an object can change the active base, and the user should still have
  // the constraint's owner active when the command ends.
  Base *previous = scene ? scene->basact : nullptr;
  Object *empty = scene ? QKE_object_add_of_type(scene, OB_EMPTY) : nullptr;
  if (!empty) {
    return false;
  }
  Base *empty_base = QKE_scene_find_base(empty, scene);
  if (previous && empty_base) {
    // Base and object each hold a layer value. Both are set so that the empty appears on the same
    // layers as the previously active object.
    empty_base->lay = previous->lay;
    empty->lay = previous->lay;
  }
  float position[3];
  // Bone positions are in armature space, so obmat takes them to world space. IK starts from the
  // tail of the bone, where the chain is to reach; other types use the head. Without an active
  // bone the object's own origin is used.
  if (active) {
    QVI_m4_transform_point_to(position, ob->obmat,
                              type == CONSTRAINT_TYPE_KINEMATIC ? active->pose_tail
                                                                : active->pose_head);
  }
  else {
    std::memcpy(position, ob->obmat[3], sizeof(position));
  }
  std::memcpy(empty->loc, position, sizeof(position));
  // Setting loc alone leaves the matrix of the empty outdated, so it is evaluated before the
  // constraint refers to it.
  QKE_object_evaluate_transform(scene, empty);
  if (previous) {
    scene->basact = previous;
    previous->flag |= BA_SELECT;
    previous->object->flag |= BA_SELECT;
  }
  *r_target = empty;
  return true;
}

// Fills the first target slot and leaves any others as they are. A type without target callbacks,
// or with an empty list, ends up without the target and without an error.
void set_first_target(bConstraint *con, Object *target, const char *bone)
{
  const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
  if (!cti || !cti->collect_targets) {
    return;
  }
  ListBase targets = {};
  cti->collect_targets(con, &targets);
  if (auto *ct = static_cast<bConstraintTarget *>(targets.first)) {
    ct->tar = target;
    // Without a bone the name is emptied, so the target is the object as a whole.
    QVI_str_copy_bounded(ct->subtarget, bone ? bone : "", sizeof(ct->subtarget));
  }
  if (cti->return_targets) {
    cti->return_targets(con, &targets, 0);
  }
}

int add_constraint(bContext *C, wmOperator *op, Object *ob, ListBase *list, int type,
                   bool with_targets)
{
  if (!ob) {
    report(op->reports, RPT_ERROR, "No active object to add constraint to.");
    return OPERATOR_CANCELLED;
  }
  if (type == 0) {
    return OPERATOR_CANCELLED;
  }
  bPoseChannel *pchan = active_pose_channel(ob);
  // Tells by address whether the request is for a bone: a list that is neither null nor the
  // object's own counts as a bone list.
  const bool on_bone_list = list && list != &ob->constraints;
  // These checks run before anything is created, so a refused request leaves the lists as they
  // were.
  if ((type == CONSTRAINT_TYPE_KINEMATIC || type == CONSTRAINT_TYPE_SPLINEIK) && !on_bone_list) {
    report(op->reports, RPT_ERROR,
           type == CONSTRAINT_TYPE_KINEMATIC ? "IK Constraint can only be added to Bones."
                                             : "Spline IK Constraint can only be added to Bones.");
    return OPERATOR_CANCELLED;
  }
  if (type == CONSTRAINT_TYPE_RIGIDBODYJOINT && on_bone_list) {
    report(op->reports, RPT_ERROR, "Rigid Body Joint Constraint can only be added to Objects.");
    return OPERATOR_CANCELLED;
  }
  bConstraint *con = on_bone_list && pchan
                         ? QKE_constraint_add_to_pose_channel(ob, pchan, nullptr, short(type))
                         : QKE_constraint_add_to_object(ob, nullptr, short(type));
  if (!con) {
    return OPERATOR_CANCELLED;
  }
  if (with_targets) {
    Object *target = nullptr;
    const char *bone = nullptr;
    // With true as the fourth argument an empty may be added to the scene when nothing suitable is
    // selected. A false result leaves the constraint in place without a target.
    if (find_target(C, ob, type, true, &target, &bone)) {
      set_first_target(con, target, bone);
    }
  }
  if (type == CONSTRAINT_TYPE_CHILDOF && (ob->mode & OB_MODE_POSE)) {
    con->flag |= CONSTRAINT_SPACEONCE;
    con->ownspace = 2;
  }
  if (type == CONSTRAINT_TYPE_PYTHON) {
    /* The menu for no text: nothing is chosen, so the constraint starts without a script. */
    int position = 0;
    char *menu = ED_object_script_constraint_menu(CTX_get_main(C), nullptr,
                                                  QPY_text_is_script_constraint, &position);
    // Just the position is needed here, but the menu text still has to be released.
    MEM_free_block(menu);
    ED_object_script_constraint_text_set(CTX_get_main(C), con, QPY_text_is_script_constraint,
                                         position);
  }
  Scene *scene = CTX_get_scene(C);
  // Runs after the target and the script have been set, so that the disable flag reflects the
  // finished constraint.
  ED_object_constraints_validate(ob);
  if (ob->pose) {
    QKE_pose_constraint_flags_refresh(ob->pose);
  }
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
  if (ob->type == OB_ARMATURE && on_bone_list && pchan) {
    ob->pose->flag |= 1;
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_OB | OB_RECALC_DATA);
  }
  else {
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  }
  WM_notifier_add(C, NOTE_CONSTRAINT | NOTIFY_ACTION_ADDED, ob);
  return OPERATOR_FINISHED;
}

int object_add_exec(bContext *C, wmOperator *op)
{
  Object *ob = ED_object_context_object(C);
  return add_constraint(C, op, ob, ob ? &ob->constraints : nullptr, RNA_enum_get(op->ptr, "type"),
                        std::strstr(op->type->idname, "with_targets") != nullptr);
}

int pose_add_exec(bContext *C, wmOperator *op)
{
  Object *ob = ED_object_context_object(C);
  ListBase *list = ob ? &ob->constraints : nullptr;
  // In pose mode the request goes to the active bone; otherwise the list is that of the object,
  // and add_constraint then refuses IK and Spline IK.
  if (ob && (ob->mode & OB_MODE_POSE)) {
    bPoseChannel *pchan = active_pose_channel(ob);
    list = pchan ? &pchan->constraints : nullptr;
  }
  return add_constraint(C, op, ob, list, RNA_enum_get(op->ptr, "type"),
                        std::strstr(op->type->idname, "with_targets") != nullptr);
}

int copy_exec(bContext *C, wmOperator *)
{
  Object *ob = ED_object_context_object(C);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  ListBase list = {};
  CTX_get_selected_editable_objects(C, &list);
  for (auto *item = static_cast<ContextCollectionItem *>(list.first); item; item = item->next) {
    auto *other = static_cast<Object *>(item->ptr.data);
    // The source must be skipped: freeing its list as a destination would destroy the constraints
    // that are about to be copied.
    if (!other || other == ob) {
      continue;
    }
    if (other->data != ob->data) {
      // The old constraints are freed first, so the copy replaces the destination's list and does
      // not extend it.
      QKE_constraint_list_free(&other->constraints);
      QKE_constraint_list_duplicate(&other->constraints, &ob->constraints, 1);
    }
    if (other->totcol == ob->totcol) {
      other->actcol = ob->actcol;
      WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, other);
    }
  }
  QVI_list_free_links(&list);
  return OPERATOR_FINISHED;
}

bool has_ik(const bPoseChannel *pchan)
{
  for (auto *con = static_cast<bConstraint *>(pchan->constraints.first); con; con = con->next) {
    // Spline IK has its own type and does not count here, so a bone that has just that one may
    // still be given an IK constraint.
    if (con->type == CONSTRAINT_TYPE_KINEMATIC) {
      return true;
    }
  }
  return false;
}

// Only offers the choice: it adds nothing itself and returns cancelled even after the menu has
// opened. Each menu entry names the operator again with with_targets filled in, and ik_add_exec
// does the work.
int ik_add_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  Object *ob = CTX_get_active_object(C);
  bPoseChannel *pchan = active_pose_channel(ob);
  if (!ob || !pchan) {
    report(op->reports, RPT_ERROR, "Must have active bone to add IK Constraint to.");
    return OPERATOR_CANCELLED;
  }
  if (has_ik(pchan)) {
    report(op->reports, RPT_ERROR, "Bone already has IK Constraint.");
    return OPERATOR_CANCELLED;
  }
  uiPupMenuRecord *pup = uiPupMenuBegin(C, "Add IK", 0);
  uiLayout *layout = pup ? uiPupMenuLayout(pup) : nullptr;
  if (!layout) {
    return OPERATOR_CANCELLED;
  }
  Object *target = nullptr;
  const char *bone = nullptr;
  // A trial search with false for adding an empty, so that opening the menu leaves the scene
  // unchanged. It decides the wording: a returned bone name means a selected bone was found, null
  // means an object.
  if (find_target(C, ob, CONSTRAINT_TYPE_KINEMATIC, false, &target, &bone)) {
    uiItemOpBoolean(layout, "POSE_OT_ik_add", bone ? "To Active Bone" : "To Active Object", 0,
                    "with_targets", 1);
  }
  else {
    uiItemOpBoolean(layout, "POSE_OT_ik_add", "To New Empty Object", 0, "with_targets", 1);
    uiItemOpBoolean(layout, "POSE_OT_ik_add", "Without Targets", 0, "with_targets", 0);
  }
  uiPupMenuFinish(C, pup);
  return OPERATOR_CANCELLED;
}

int ik_add_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  // Here pose mode is required as well as an active bone, because a call from a script can arrive
  // without going through ik_add_invoke.
  bPoseChannel *pchan = ob && (ob->mode & OB_MODE_POSE) ? active_pose_channel(ob) : nullptr;
  if (!pchan) {
    report(op->reports, RPT_ERROR, "IK Constraint can only be added to Bones.");
    return OPERATOR_CANCELLED;
  }
  return add_constraint(C, op, ob, &pchan->constraints, CONSTRAINT_TYPE_KINEMATIC,
                        RNA_boolean_get(op->ptr, "with_targets"));
}

int ik_clear_exec(bContext *C, wmOperator *)
{
  Object *ob = CTX_get_active_object(C);
  for (bPoseChannel *pchan : selected_pose_channels(C)) {
    bConstraint *next = nullptr;
    for (auto *con = static_cast<bConstraint *>(pchan->constraints.first); con; con = next) {
      // Fetched before the removal, since con and its links must not be read afterwards.
      next = con->next;
      if (con->type == CONSTRAINT_TYPE_KINEMATIC) {
        QKE_constraint_remove(&pchan->constraints, con);
      }
    }
    pchan->constflag &= ~(1 | 8);
  }
  if (ob) {
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  }
  WM_notifier_add(C, NOTE_CONSTRAINT | NOTIFY_ACTION_REMOVED, ob);
  return OPERATOR_FINISHED;
}

// Call after define: it replaces the invoke function, and WM_menu_invoke builds its menu from the
// property stored in menu_prop. The default type 0 makes a call without a choice cancel in
// add_constraint.
void type_property(wmOperatorType *ot)
{
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", constraint_type_items, 0, "Type", "");
}

} // namespace

void CONSTRAINT_OT_childof_set_inverse(wmOperatorType *ot)
{
  define(ot, "Set Inverse", "CONSTRAINT_OT_childof_set_inverse",
         "Set inverse correction for ChildOf constraint", constraint_poll,
         childof_set_inverse_exec, true);
}

void CONSTRAINT_OT_childof_clear_inverse(wmOperatorType *ot)
{
  define(ot, "Clear Inverse", "CONSTRAINT_OT_childof_clear_inverse",
         "Clear inverse correction for ChildOf constraint", constraint_poll,
         childof_clear_inverse_exec, true);
}

void CONSTRAINT_OT_stretchto_reset(wmOperatorType *ot)
{
  define(ot, "Reset Original Length", "CONSTRAINT_OT_stretchto_reset",
         "Reset original length of bone for Stretch To Constraint", constraint_poll,
         stretchto_reset_exec, true);
}

void CONSTRAINT_OT_limitdistance_reset(wmOperatorType *ot)
{
  define(ot, "Reset Distance", "CONSTRAINT_OT_limitdistance_reset",
         "Reset limiting distance for Limit Distance Constraint", constraint_poll,
         limitdistance_reset_exec, true);
}

void CONSTRAINT_OT_move_down(wmOperatorType *ot)
{
  define(ot, "Move Constraint Down", "CONSTRAINT_OT_move_down",
         "Move constraint down constraint stack", constraint_poll, move_down_exec, true);
}

void CONSTRAINT_OT_move_up(wmOperatorType *ot)
{
  define(ot, "Move Constraint Up", "CONSTRAINT_OT_move_up", "Move constraint up constraint stack",
         constraint_poll, move_up_exec, true);
}

void CONSTRAINT_OT_delete(wmOperatorType *ot)
{
  define(ot, "Delete Constraint", "CONSTRAINT_OT_delete", "Remove constraint from constraint stack",
         delete_poll, delete_exec, false);
}

void OBJECT_OT_constraints_clear(wmOperatorType *ot)
{
  define(ot, "Clear Constraints", "OBJECT_OT_constraints_clear",
         "Clear all the constraints for the active Object only", active_editable_poll,
         objects_clear_exec, false);
  // Comes after define, so that it overrides any flags given by object_data_operator_define.
  ot->flag = 0;
}

void POSE_OT_constraints_clear(wmOperatorType *ot)
{
  define(ot, "Clear Constraints", "POSE_OT_constraints_clear",
         "Clear all the constraints for the selected bones", pose_poll, pose_clear_exec, false);
  ot->flag = 0;
}

void OBJECT_OT_constraint_add(wmOperatorType *ot)
{
  define(ot, "Add Constraint", "OBJECT_OT_constraint_add", "Add a constraint to the active object",
         active_editable_poll, object_add_exec, false);
  type_property(ot);
}

void OBJECT_OT_constraint_add_with_targets(wmOperatorType *ot)
{
  define(ot, "Add Constraint (with Targets)", "OBJECT_OT_constraint_add_with_targets",
         "Add a constraint to the active object, with target (where applicable) set to the "
         "selected Objects/Bones",
         active_editable_poll, object_add_exec, false);
  // Shares object_add_exec with the plain add operator; the idname given above is what switches on
  // the target search.
  type_property(ot);
}

void POSE_OT_constraint_add(wmOperatorType *ot)
{
  define(ot, "Add Constraint", "POSE_OT_constraint_add", "Add a constraint to the active bone",
         pose_poll, pose_add_exec, false);
  type_property(ot);
}

void POSE_OT_constraint_add_with_targets(wmOperatorType *ot)
{
  define(ot, "Add Constraint (with Targets)", "POSE_OT_constraint_add_with_targets",
         "Add a constraint to the active bone, with target (where applicable) set to the "
         "selected Objects/Bones",
         pose_poll, pose_add_exec, false);
  type_property(ot);
}

void OBJECT_OT_constraint_copy(wmOperatorType *ot)
{
  define(ot, "Copy Constraints to Selected", "OBJECT_OT_constraint_copy",
         "Copy constraints to other selected objects.", active_editable_poll, copy_exec, false);
}

void POSE_OT_ik_add(wmOperatorType *ot)
{
  define(ot, "Add IK to Bone", "POSE_OT_ik_add", "Add IK Constraint to the active Bone", pose_poll,
         ik_add_exec, false);
  // Set after define, as the menu replaces any invoke function from there. Running the operator
  // directly skips the menu.
  ot->on_invoke = ik_add_invoke;
  // On by default, so a direct call that leaves the property alone searches for a target and adds
  // an empty if none is selected.
  RNA_def_boolean_prop(ot->props_struct, "with_targets", 1, "With Targets",
                       "Assign IK Constraint with targets derived from the select bones/objects");
}

void POSE_OT_ik_clear(wmOperatorType *ot)
{
  define(ot, "Remove IK", "POSE_OT_ik_clear", "Remove all IK Constraints from selected bones",
         pose_poll, ik_clear_exec, false);
}
