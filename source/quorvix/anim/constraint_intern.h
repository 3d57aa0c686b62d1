/* Shared by the constraint files: the type records each file defines, the temporary targets of
 * the single-target types and the standard target matrix. */
#pragma once

#include "QKE_constraint.h"

#include "id_types.h"
#include "listbase_types.h"

struct Object;

extern const ConstraintTypeRecord constraint_type_childof;
extern const ConstraintTypeRecord constraint_type_trackto;
extern const ConstraintTypeRecord constraint_type_kinematic;
extern const ConstraintTypeRecord constraint_type_followpath;
extern const ConstraintTypeRecord constraint_type_rotlimit;
extern const ConstraintTypeRecord constraint_type_loclimit;
extern const ConstraintTypeRecord constraint_type_sizelimit;
extern const ConstraintTypeRecord constraint_type_rotlike;
extern const ConstraintTypeRecord constraint_type_loclike;
extern const ConstraintTypeRecord constraint_type_sizelike;
extern const ConstraintTypeRecord constraint_type_python;
extern const ConstraintTypeRecord constraint_type_action;
extern const ConstraintTypeRecord constraint_type_locktrack;
extern const ConstraintTypeRecord constraint_type_distlimit;
extern const ConstraintTypeRecord constraint_type_stretchto;
extern const ConstraintTypeRecord constraint_type_minmax;
extern const ConstraintTypeRecord constraint_type_rigidbodyjoint;
extern const ConstraintTypeRecord constraint_type_clampto;
extern const ConstraintTypeRecord constraint_type_transform;
extern const ConstraintTypeRecord constraint_type_shrinkwrap;
extern const ConstraintTypeRecord constraint_type_damptrack;
extern const ConstraintTypeRecord constraint_type_splineik;
extern const ConstraintTypeRecord constraint_type_translike;
extern const ConstraintTypeRecord constraint_type_samevol;

/* Appends a zeroed temporary target (space from the constraint's tarspace). With a sub-target
 * field (subtarget not null) the kind and rotation order follow the target object's type; without
 * one a present object is kind 1 with rotation order 0. */
bConstraintTarget *constraint_target_push(const bConstraint *con, ListBase *list, Object *tar,
                                          const char *subtarget);
/* Pops the first target; unless no_copy writes its object, sub-target (when the field exists)
 * and space back; frees it when temporary. */
void constraint_target_pop(bConstraint *con, ListBase *list, int no_copy, Object **tar,
                           char subtarget[32]);

/* The standard target matrix: the target object's (bone's, vertex group's) matrix in the
 * target space; identity without an object. */
void constraint_standard_target_matrix(bConstraint *con, bConstraintOb *cob,
                                       bConstraintTarget *ct, float time);

/* The first target's matrix when it has an object, else null (solve then does nothing). */
const bConstraintTarget *constraint_first_target(const ListBase *targets);

template <typename T>
concept ConstraintWithSubtarget = requires(T *data) { data->subtarget[0]; };

template <typename T> int constraint_single_target_collect(bConstraint *con, ListBase *list)
{
  T *data = static_cast<T *>(con->data);
  if (!data) {
    return 0;
  }
  if constexpr (ConstraintWithSubtarget<T>) {
    constraint_target_push(con, list, data->tar, data->subtarget);
  }
  else {
    constraint_target_push(con, list, data->tar, nullptr);
  }
  return 1;
}

template <typename T>
void constraint_single_target_return(bConstraint *con, ListBase *list, int no_copy)
{
  T *data = static_cast<T *>(con->data);
  if (!data) {
    return;
  }
  if constexpr (ConstraintWithSubtarget<T>) {
    constraint_target_pop(con, list, no_copy, &data->tar, data->subtarget);
  }
  else {
    constraint_target_pop(con, list, no_copy, &data->tar, nullptr);
  }
}

template <typename T>
void constraint_single_target_walk(bConstraint *con, QKE_ConstraintIDFn fn, void *user_data)
{
  if (T *data = static_cast<T *>(con->data)) {
    fn(con, reinterpret_cast<ID **>(&data->tar), ID_OB, user_data);
  }
}
