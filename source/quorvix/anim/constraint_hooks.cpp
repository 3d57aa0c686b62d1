/* The constraint slots of the kernel's object, evaluation, text and dependency-graph hooks, the
 * document reader's rigging hooks and the pose solver's hooks. */

#include "QKE_anim.h"
#include "HOOK_registry.h"
#include "QKE_constraint.h"

#include "QKE_depsgraph.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"
#include "QKE_text.h"
#include "pose_io.h"

#include "constraint_settings_types.h"
#include "object_types.h"
#include "pose_types.h"

// Connects the constraint system to the modules that call it through hook tables, which
// QKE_constraint_hooks_install fills. Many of the hooks walk one constraint list, or the list of
// each channel in a pose, and hand what they find to a callback along with a small struct holding
// the caller's function and data. Some walks edit what they visit, by clearing or replacing
// objects and texts; others only report targets or ID pointers. No state is kept between calls, as
// the visit structs live on the stack for the length of one walk.
static void hook_list_duplicate(ListBase *target, const ListBase *source, int copy_data)
{
  QKE_constraint_list_duplicate(target, source, copy_data);
}

// Returns how many targets pointed at ob. The walks here that edit targets pass 1 as the last
// argument and those that only read pass 0; single-target types lend out temporary targets, so an
// edit lasts only if it is written back to the settings.
static int hook_clear_target(ListBase *constraints, Object *ob)
{
  int cleared = 0;
  struct Clear {
    Object *ob;
    int *cleared;
  } clear = {ob, &cleared};
  QKE_constraint_list_foreach_target(
      constraints,
      [](bConstraint *, bConstraintTarget *ct, void *user) {
        Clear *c = static_cast<Clear *>(user);
        if (ct->tar == c->ob) {
          ct->tar = nullptr;
          // The sub-target names a part of the object just removed, so it must not outlive it.
          ct->subtarget[0] = '\0';
          (*c->cleared)++;
        }
      },
      &clear, 1);
  return cleared;
}

// Only targets equal to from change, and their sub-target names stay, so a bone name is then
// looked up in to. A null from matches targets without an object.
void QKE_constraint_list_retarget(ListBase *constraints, Object *from, Object *to)
{
  Object *pair[2] = {from, to};
  QKE_constraint_list_foreach_target(
      constraints,
      [](bConstraint *, bConstraintTarget *ct, void *user) {
        Object **p = static_cast<Object **>(user);
        if (ct->tar == p[0]) {
          ct->tar = p[1];
        }
      },
      pair, 1);
}

static void hook_pose_channels_take_over(bPose *pose, Object *from, Object *to)
{
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose ? pose->chanbase.first : nullptr);
       pchan; pchan = pchan->next) {
    // Drops the three lowest flag bits and keeps the others: 0x17 becomes 0x10.
    pchan->flag &= ~(0x1 | 0x2 | 0x4);
    QKE_constraint_list_retarget(&pchan->constraints, from, to);
  }
}

// The result tells whether a constraint target was cleared; resetting the custom object does not
// count towards it. A null pose gives 0.
static int hook_pose_clear_object_refs(bPose *pose, Object *ob)
{
  int cleared = 0;
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose ? pose->chanbase.first : nullptr);
       pchan; pchan = pchan->next) {
    cleared += hook_clear_target(&pchan->constraints, ob);
    if (pchan->custom == ob) {
      pchan->custom = nullptr;
    }
  }
  return cleared > 0 ? 1 : 0;
}

static bConstraintOb *hook_eval_record_make(Scene *scene, Object *ob, void *pchan,
                                            short owner_kind)
{
  return QKE_constraint_eval_context_create(scene, ob, static_cast<bPoseChannel *>(pchan),
                                            owner_kind);
}

// The evaluation record lives only for this call: it is created for the bone, solved against, then
// finished. Finish must come last because the solve works on the record.
void QKE_pose_channel_constraints_solve(Scene *scene, Object *ob, bPoseChannel *pchan,
                                        float ctime)
{
  bConstraintOb *cob =
      QKE_constraint_eval_context_create(scene, ob, pchan, CONSTRAINT_OBTYPE_BONE);
  QKE_constraint_stack_solve(&pchan->constraints, cob, ctime);
  QKE_constraint_eval_context_finish(cob);
}

// Carries the graph's callback through the single user pointer that the target walk offers.
struct DagVisit {
  QKE_DagConstraintTargetFn fn;
  void *user;
};

static void hook_dag_foreach_target(ListBase *constraints, QKE_DagConstraintTargetFn fn,
                                    void *user)
{
  DagVisit visit = {fn, user};
  QKE_constraint_list_foreach_target(
      constraints,
      [](bConstraint *con, bConstraintTarget *ct, void *data) {
        const DagVisit *v = static_cast<const DagVisit *>(data);
        const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
        // Targets are passed on even when tar is null, so fn has to accept that. An unknown
        // constraint type gives an empty name rather than null.
        v->fn(v->user, ct->tar, ct->subtarget, con->type, cti ? cti->ui_name : "");
      },
      &visit, 0);
}

// An object without a pose, or a null object, makes no calls.
static void hook_dag_foreach_pose_target(Object *ob, QKE_DagConstraintTargetFn fn, void *user)
{
  for (bPoseChannel *pchan =
           static_cast<bPoseChannel *>(ob && ob->pose ? ob->pose->chanbase.first : nullptr);
       pchan; pchan = pchan->next) {
    hook_dag_foreach_target(&pchan->constraints, fn, user);
  }
}

struct DagPoseVisit {
  QKE_DagPoseTargetFn fn;
  void *user;
};

static void hook_dag_channel_targets(bPoseChannel *pchan, QKE_DagPoseTargetFn fn, void *user)
{
  DagPoseVisit visit = {fn, user};
  QKE_constraint_list_foreach_target(
      &pchan->constraints,
      [](bConstraint *con, bConstraintTarget *ct, void *data) {
        const DagPoseVisit *v = static_cast<const DagPoseVisit *>(data);
        // Both values stay 0 for types other than IK and for an IK constraint without settings.
        int ik_flag = 0, ik_rootbone = 0;
        if (con->type == CONSTRAINT_TYPE_KINEMATIC && con->data) {
          const auto *ik = static_cast<const bKinematicConstraint *>(con->data);
          ik_flag = ik->flag;
          ik_rootbone = ik->rootbone;
        }
        v->fn(v->user, ct->tar, ct->subtarget, con->type, ik_flag, ik_rootbone);
      },
      &visit, 0);
}

// Returns 1 when the list holds a Script constraint at all, even if it uses another text; only
// references to the given text are cleared.
static int hook_clear_text(ListBase *constraints, Text *text)
{
  int found = 0;
  for (bConstraint *con = static_cast<bConstraint *>(constraints ? constraints->first : nullptr);
       con; con = con->next) {
    if (con->type != CONSTRAINT_TYPE_PYTHON) {
      continue;
    }
    found = 1;
    auto *data = static_cast<bPythonConstraint *>(con->data);
    if (data && data->text == text) {
      data->text = nullptr;
    }
  }
  return found;
}

static int hook_pose_clear_text(bPose *pose, Text *text)
{
  int found = 0;
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose ? pose->chanbase.first : nullptr);
       pchan; pchan = pchan->next) {
    // The call stands on the right of |=, so it runs for each channel. A short-circuiting || would
    // stop clearing after the first channel that reports 1.
    found |= hook_clear_text(&pchan->constraints, text);
  }
  return found;
}

// Null means the constraint's type has no record.
static const char *hook_data_struct(const bConstraint *con)
{
  const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
  return cti ? cti->struct_name : nullptr;
}

struct ReaderVisit {
  QVO_ConstraintIDFn fn;
  void *user;
};

// Walks ID fields rather than targets, so it also reaches pointers that are never collected as
// targets, such as a Script constraint's text. The callback gets the address of the field and can
// replace the pointer in place.
static void hook_reader_foreach_id(ListBase *constraints, QVO_ConstraintIDFn fn, void *user)
{
  ReaderVisit visit = {fn, user};
  QKE_constraint_list_walk_ids(
      constraints,
      [](bConstraint *con, ID **pointer, short code, void *data) {
        const ReaderVisit *v = static_cast<const ReaderVisit *>(data);
        v->fn(v->user, con, pointer, code);
      },
      &visit);
}

// Functions whose signatures already fit a slot are installed directly; the others go through the
// wrappers above.
void QKE_constraint_hooks_install(void)
{
  HOOK_SET(QKE_object_hooks, constraint_list_duplicate, hook_list_duplicate);
  HOOK_SET(QKE_object_hooks, constraint_list_free, QKE_constraint_list_free);
  HOOK_SET(QKE_object_hooks, constraints_clear_target, hook_clear_target);
  HOOK_SET(QKE_object_hooks, pose_channels_take_over, hook_pose_channels_take_over);
  HOOK_SET(QKE_object_hooks, pose_clear_object_refs, hook_pose_clear_object_refs);

  HOOK_SET(QKE_object_eval_hooks, constraint_eval_record_make, hook_eval_record_make);
  HOOK_SET(QKE_object_eval_hooks, constraints_solve, QKE_constraint_stack_solve);
  HOOK_SET(QKE_object_eval_hooks, constraint_eval_record_clear, QKE_constraint_eval_context_finish);

  HOOK_SET(QKE_dag_hooks, foreach_constraint_target, hook_dag_foreach_target);
  HOOK_SET(QKE_dag_hooks, foreach_pose_constraint_target, hook_dag_foreach_pose_target);
  HOOK_SET(QKE_dag_hooks, pose_channel_foreach_target, hook_dag_channel_targets);

  HOOK_SET(QKE_text_hooks, constraints_clear_text, hook_clear_text);
  HOOK_SET(QKE_text_hooks, pose_constraints_clear_text, hook_pose_clear_text);

  HOOK_SET(QVO_rigging_hooks, constraint_data_struct, hook_data_struct);
  HOOK_SET(QVO_rigging_hooks, constraints_foreach_id, hook_reader_foreach_id);
}
