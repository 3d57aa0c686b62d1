/* Constraints of objects and pose channels: the table of constraint types with their callbacks,
 * the evaluation context an owner hands its matrix in, the stack that applies every enabled
 * constraint in list order, the coordinate-space conversions, target matrices and the list
 * operations. Main thread only. */
#pragma once

#include "constraint_types.h"

struct ID;
struct ListBase;
struct Object;
struct Scene;
struct bPoseChannel;

/* bConstraintOb.owner_kind */
#define CONSTRAINT_OBTYPE_OBJECT 1
#define CONSTRAINT_OBTYPE_BONE 2

/* bConstraintTarget.type */
#define CONSTRAINT_TARGET_NONE 0
#define CONSTRAINT_TARGET_OBJECT 1
#define CONSTRAINT_TARGET_BONE 2
#define CONSTRAINT_TARGET_VGROUP 3

/* The owner of one stack evaluation, from the start of the stack to its end. */
struct bConstraintOb {
  Scene *scene; /* may be null */
  Object *owner_object;
  bPoseChannel *owner_channel; /* null for an object */
  float work_matrix[4][4];     /* the owner's matrix being constrained */
  float start_matrix[4][4];    /* the owner's matrix before the stack */
  short owner_kind;            /* CONSTRAINT_OBTYPE_* */
  short rotation_order;        /* Euler order of the owner, 1 (XYZ) for objects */
};

/* An ID pointer of a constraint's settings: its address and the ID code it may name. */
typedef void (*QKE_ConstraintIDFn)(bConstraint *con, ID **pointer, short code, void *user_data);

struct ConstraintTypeRecord {
  short type;
  short settings_size;
  char ui_name[32];     /* default constraint name */
  char struct_name[32]; /* schema name of the settings record, also its allocation tag */
  void (*release_settings)(bConstraint *con) = nullptr;
  void (*remap_new_ids)(bConstraint *con) = nullptr;
  void (*walk_ids)(bConstraint *con, QKE_ConstraintIDFn fn, void *user_data) = nullptr;
  void (*copy_settings)(bConstraint *dst, const bConstraint *src) = nullptr;
  void (*init_settings)(void *settings) = nullptr;
  int (*collect_targets)(bConstraint *con, ListBase *list) = nullptr;
  void (*return_targets)(bConstraint *con, ListBase *list, int no_copy) = nullptr;
  void (*compute_target_matrix)(bConstraint *con, bConstraintOb *cob, bConstraintTarget *ct,
                                float time) = nullptr;
  void (*solve)(bConstraint *con, bConstraintOb *cob, ListBase *targets) = nullptr;
};

/* Types. A number outside 0..24 prints a console line; 0 gives null silently. */
const ConstraintTypeRecord *QKE_constraint_typeinfo_from_type(int type);
const ConstraintTypeRecord *QKE_constraint_typeinfo_of(const bConstraint *con);

/* Evaluation: create the context, solve the stack, finish the context, in one go. */
bConstraintOb *QKE_constraint_eval_context_create(Scene *scene, Object *ob, bPoseChannel *pchan,
                                                  short owner_kind);
/* Writes the result to the owner and frees the context. */
void QKE_constraint_eval_context_finish(bConstraintOb *cob);
void QKE_constraint_stack_solve(ListBase *list, bConstraintOb *cob, float time);
void QKE_constraint_matrix_change_space(Object *ob, bPoseChannel *pchan, float mat[4][4],
                                        short from, short to);
/* The matrix of the index-th target as the stack would compute it; identity without targets,
 * untouched for an index past the end. */
void QKE_constraint_target_matrix_get(Scene *scene, bConstraint *con, int index, short owner_kind,
                                      void *owner, float out[4][4], float time);

/* Lists. */
void QKE_constraint_name_make_unique(bConstraint *con, ListBase *list);
bConstraint *QKE_constraint_add_to_object(Object *ob, const char *name, short type);
/* A new constraint of type appended to list with a name made unique there; neither made active
 * nor marked for proxies (the document reader's conversions). Null when it cannot be made. */
bConstraint *QKE_constraint_add_to_list(ListBase *list, const char *name, short type);
bConstraint *QKE_constraint_add_to_pose_channel(Object *ob, bPoseChannel *pchan,
                                                const char *name, short type);
void QKE_constraint_data_free(bConstraint *con);
void QKE_constraint_list_free(ListBase *list);
/* Targets of the list that name from are set to to. */
void QKE_constraint_list_retarget(ListBase *constraints, Object *from, Object *to);
/* Solves a pose channel's constraints on its pose_mat at ctime. */
void QKE_pose_channel_constraints_solve(Scene *scene, Object *ob, bPoseChannel *pchan,
                                        float ctime);
int QKE_constraint_remove(ListBase *list, bConstraint *con);
int QKE_constraint_remove_at(ListBase *list, int index);
/* 1 when one of con's targets is an armature object (its subtargets then name bones). */
int QKE_constraint_targets_have_armature(bConstraint *con);
/* dst receives duplicates of src's constraints with their settings; with make_extern every
 * linked data block they name becomes directly used. */
void QKE_constraint_list_duplicate(ListBase *dst, const ListBase *src, int make_extern);
/* Targets and other ID pointers that have a duplicate (ID newid) point to it. */
void QKE_constraint_list_remap_new_ids(ListBase *list);
void QKE_constraint_list_walk_ids(ListBase *list, QKE_ConstraintIDFn fn, void *user_data);
bConstraint *QKE_constraint_find_by_name(ListBase *list, const char *name);
bConstraint *QKE_constraint_active_get(ListBase *list);
void QKE_constraint_make_active(ListBase *list, bConstraint *con);
int QKE_constraint_is_proxy_local(Object *ob, bPoseChannel *pchan);
/* Moves the proxy-local constraints of src to the end of dst, keeping their order. */
void QKE_constraint_list_take_proxy_local(ListBase *dst, ListBase *src);

/* Every target of every constraint of the list: fn gets the constraint and the target (with
 * its object, sub-target and, for bones, its rotation order). Temporary targets are freed. */
typedef void (*QKE_ConstraintTargetFn)(bConstraint *con, bConstraintTarget *ct, void *user_data);
void QKE_constraint_list_foreach_target(ListBase *list, QKE_ConstraintTargetFn fn,
                                        void *user_data, int write_back);

/* The scripting layer's part of Script constraints, called only while scripts may run: a
 * target matrix and the evaluation on the owner. An empty slot skips its part. */
struct bPythonConstraint;
struct QKE_ConstraintHooks {
  void (*script_target_matrix)(bPythonConstraint *data, bConstraintTarget *ct);
  void (*script_evaluate)(bPythonConstraint *data, bConstraintOb *cob, ListBase *targets);
};
extern QKE_ConstraintHooks QKE_constraint_hooks;

/* Fills the constraint slots of the kernel's, dependency graph's, document reader's and pose
 * solver's hook tables. */
void QKE_constraint_hooks_install(void);
