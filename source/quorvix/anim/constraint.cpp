/* The constraint stack: type lookup, evaluation contexts, the stack loop with its space
 * conversions and influence mixing, target matrices and the constraint list operations. */

#include "QKE_constraint.h"

#include "QKE_action.h"
#include "constraint_intern.h"

#include "QKE_DerivedMesh.h"
#include "QKE_deform.h"
#include "QKE_displist.h"
#include "QKE_id.h"
#include "QKE_modifier_stack.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_transform.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"

#include "armature_types.h"
#include "bone_types.h"
#include "curve_types.h"
#include "deform_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

/* ---------------------------------------------------------------------- */
/* Type records                                                            */

static const ConstraintTypeRecord *constraint_registry[25];
static bool constraint_registry_empty = true;

// Each record is stored under its own type number, so the order of the array does not matter. A
// slot that no record claims stays null, as static storage starts zeroed.
static void constraint_registry_fill()
{
  const ConstraintTypeRecord *records[] = {
      &constraint_type_childof,        &constraint_type_trackto,   &constraint_type_kinematic,
      &constraint_type_followpath,     &constraint_type_rotlimit,  &constraint_type_loclimit,
      &constraint_type_sizelimit,      &constraint_type_rotlike,   &constraint_type_loclike,
      &constraint_type_sizelike,       &constraint_type_python,    &constraint_type_action,
      &constraint_type_locktrack,      &constraint_type_distlimit, &constraint_type_stretchto,
      &constraint_type_minmax,         &constraint_type_rigidbodyjoint, &constraint_type_clampto,
      &constraint_type_transform,      &constraint_type_shrinkwrap, &constraint_type_damptrack,
      &constraint_type_splineik,       &constraint_type_translike, &constraint_type_samevol,
  };
  for (const ConstraintTypeRecord *cti : records) {
    constraint_registry[cti->type] = cti;
  }
  constraint_registry_empty = false;
}

// The first lookup fills the registry. Type 0 gives null silently, while a number outside 1 to 24
// also prints a message; callers must therefore be ready for null.
const ConstraintTypeRecord *QKE_constraint_typeinfo_from_type(int type)
{
  if (constraint_registry_empty) {
    constraint_registry_fill();
  }
  if (type > 0 && type < 25) {
    return constraint_registry[type];
  }
  if (type != 0) {
    std::printf("No valid constraint type-info data available. Type = %i \n", type);
  }
  return nullptr;
}

const ConstraintTypeRecord *QKE_constraint_typeinfo_of(const bConstraint *con)
{
  return con ? QKE_constraint_typeinfo_from_type(con->type) : nullptr;
}

/* ---------------------------------------------------------------------- */
/* Evaluation contexts                                                     */

static short constraint_channel_rotation_order(const bPoseChannel *pchan)
{
  // A rotmode of zero or below falls back to order 1, the value object owners get.
  return pchan->rotmode > 0 ? pchan->rotmode : 1;
}

// The caller owns the result and hands it to QKE_constraint_eval_context_finish, which writes it
// back and frees it. An owner that fits neither case gets an identity matrix, and a failed
// allocation gives null.
bConstraintOb *QKE_constraint_eval_context_create(Scene *scene, Object *ob, bPoseChannel *pchan,
                                                  short owner_kind)
{
  bConstraintOb *cob = MEM_calloc_struct<bConstraintOb>("bConstraintOb");
  if (!cob) {
    return nullptr;
  }
  cob->scene = scene;
  cob->owner_kind = owner_kind;
  cob->owner_object = ob;
  if (owner_kind == CONSTRAINT_OBTYPE_OBJECT && ob) {
    QVI_m4_copy(cob->work_matrix, ob->obmat);
    cob->rotation_order = 1;
  }
  else if (owner_kind == CONSTRAINT_OBTYPE_BONE && ob && pchan) {
    cob->owner_channel = pchan;
    // A bone is evaluated in world space like an object, because the stack converts from world
    // space before each solve.
    QVI_m4_mul(cob->work_matrix, pchan->pose_mat, ob->obmat);
    cob->rotation_order = constraint_channel_rotation_order(pchan);
  }
  else {
    QVI_m4_identity(cob->work_matrix);
  }
  // The untouched copy lets the finish step work out what the whole stack changed.
  QVI_m4_copy(cob->start_matrix, cob->work_matrix);
  return cob;
}

void QKE_constraint_eval_context_finish(bConstraintOb *cob)
{
  if (!cob) {
    return;
  }
  // delta satisfies start * delta = work. Its inverse is stored as constinv, so the constrained
  // matrix times constinv gives back the matrix from before the stack ran.
  float inverse_start[4][4], delta[4][4];
  QVI_m4_invert(inverse_start, cob->start_matrix);
  QVI_m4_mul(delta, inverse_start, cob->work_matrix);
  Object *ob = cob->owner_object;
  if (cob->owner_kind == CONSTRAINT_OBTYPE_OBJECT && ob) {
    QVI_m4_copy(ob->obmat, cob->work_matrix);
    QVI_m4_invert(ob->constinv, delta);
  }
  else if (cob->owner_kind == CONSTRAINT_OBTYPE_BONE && ob && cob->owner_channel) {
    // This undoes the multiplication by obmat made at creation, so ob->imat must be the inverse of
    // that same obmat.
    QVI_m4_mul(cob->owner_channel->pose_mat, cob->work_matrix, ob->imat);
    QVI_m4_invert(cob->owner_channel->constinv, delta);
  }
  MEM_free_block(cob);
}

/* ---------------------------------------------------------------------- */
/* Space conversion                                                        */

/* The channel's rest matrix in pose space (with the parent's pose applied). */
static void constraint_channel_rest_matrix(const bPoseChannel *pchan, float rest[4][4])
{
  const Bone *bone = pchan->bone;
  if (!pchan->parent) {
    QVI_m4_copy(rest, bone->arm_mat);
    return;
  }
  float offset[4][4];
  QVI_m4_from_m3(offset, bone->bone_mat);
  QVI_v3_copy(offset[3], bone->head);
  // The head is measured from the parent's tail, so the parent's length is added along Y: a head
  // at Y 0.5 under a parent of length 2 gives 2.5.
  offset[3][1] += pchan->parent->bone ? pchan->parent->bone->length : 0.0f;
  if (!(bone->flag & BONE_HINGE)) {
    QVI_m4_mul(rest, offset, pchan->parent->pose_mat);
    return;
  }
  // A hinged bone ignores its parent's posed rotation but still moves with it: the axes come from
  // the parent's rest matrix, the position from its pose matrix.
  float hinge[4][4];
  if (pchan->parent->bone) {
    QVI_m4_copy(hinge, pchan->parent->bone->arm_mat);
  }
  else {
    QVI_m4_identity(hinge);
  }
  QVI_m4_transform_point_to(hinge[3], pchan->parent->pose_mat, offset[3]);
  // The offset already went into hinge[3]; leaving it here as well would apply it twice.
  QVI_v3_zero(offset[3]);
  QVI_m4_mul(rest, offset, hinge);
}

// Takes mat out of the space that of defines, the reverse of multiplying by of on the right.
static void constraint_mul_inverse(float mat[4][4], const float of[4][4])
{
  float inverse[4][4];
  QVI_m4_invert(inverse, of);
  QVI_m4_mul(mat, mat, inverse);
}

// Converts mat in place. With a channel, pose space is the hub: the other spaces are first brought
// to pose space, and one recursive call goes on from there. The pose case does not recurse, so the
// depth stays at two.
void QKE_constraint_matrix_change_space(Object *ob, bPoseChannel *pchan, float mat[4][4],
                                        short from, short to)
{
  if (!ob || !mat || from == to) {
    return;
  }
  if (!pchan) {
    // For objects only the world and local pair is converted. Without a parent the two are the
    // same, and any other pair leaves mat as it is.
    if (!ob->parent) {
      return;
    }
    float parent[4][4];
    // The parent's effective matrix includes parentinv, the offset kept between child and parent,
    // so both directions must use this product and not the bare obmat.
    QVI_m4_mul(parent, ob->parentinv, ob->parent->obmat);
    if (from == CONSTRAINT_SPACE_WORLD && to == CONSTRAINT_SPACE_LOCAL) {
      constraint_mul_inverse(mat, parent);
    }
    else if (from == CONSTRAINT_SPACE_LOCAL && to == CONSTRAINT_SPACE_WORLD) {
      QVI_m4_mul(mat, mat, parent);
    }
    return;
  }

  const Bone *bone = pchan->bone;
  // Filled only when the channel has a bone, and each use below tests for the bone first. Without
  // one, conversions that need the rest matrix leave mat unchanged.
  float rest[4][4];
  if (bone) {
    constraint_channel_rest_matrix(pchan, rest);
  }
  switch (from) {
  case CONSTRAINT_SPACE_WORLD:
    constraint_mul_inverse(mat, ob->obmat);
    // When the goal is pose space itself, the matrix is already there and no second step is
    // needed.
    if (to == CONSTRAINT_SPACE_LOCAL || to == CONSTRAINT_SPACE_PARLOCAL) {
      QKE_constraint_matrix_change_space(ob, pchan, mat, CONSTRAINT_SPACE_POSE, to);
    }
    break;
  case CONSTRAINT_SPACE_LOCAL:
    if (bone) {
      QVI_m4_mul(mat, mat, rest);
      if (to == CONSTRAINT_SPACE_WORLD || to == CONSTRAINT_SPACE_PARLOCAL) {
        QKE_constraint_matrix_change_space(ob, pchan, mat, CONSTRAINT_SPACE_POSE, to);
      }
    }
    break;
  case CONSTRAINT_SPACE_POSE:
    if (to == CONSTRAINT_SPACE_WORLD) {
      QVI_m4_mul(mat, mat, ob->obmat);
    }
    else if (to == CONSTRAINT_SPACE_LOCAL && bone) {
      constraint_mul_inverse(mat, rest);
    }
    else if (to == CONSTRAINT_SPACE_PARLOCAL && bone) {
      constraint_mul_inverse(mat, bone->arm_mat);
    }
    break;
  case CONSTRAINT_SPACE_PARLOCAL:
    if (bone) {
      QVI_m4_mul(mat, bone->arm_mat, mat);
      if (to == CONSTRAINT_SPACE_WORLD || to == CONSTRAINT_SPACE_LOCAL) {
        QKE_constraint_matrix_change_space(ob, pchan, mat, CONSTRAINT_SPACE_POSE, to);
      }
    }
    break;
  default:
    break;
  }
}

/* ---------------------------------------------------------------------- */
/* Target matrices                                                         */

constexpr int CONSTRAINT_DEFORMVERT_KIND = 2;
// The mask is the bit of the layer number above, 1 << 2 = 4, so the mesh is requested with the
// same layer that is read from it afterwards.
constexpr int CONSTRAINT_DEFORMVERT_MASK = 0x4;

/* Rotation from the group's mean normal, translation its mean position; out starts as obmat. */
static void constraint_mesh_vgroup_matrix(Scene *scene, Object *ob, const char *name,
                                          float out[4][4])
{
  QVI_m4_copy(out, ob->obmat);
  const int group = QKE_defgroup_index_of_name(ob, name);
  if (group < 0) {
    return;
  }
  Mesh *me = static_cast<Mesh *>(ob->data);
  DerivedMesh *dm = nullptr;
  bool release = false;
  // In edit mode the mesh is built from the edit data and has to be released at the end. The final
  // mesh in the other branch is only borrowed, so it must not be released here.
  if (me && me->edit_mesh) {
    dm = QKE_editmesh_base_derived(ob, me->edit_mesh);
    release = true;
  }
  else if (scene || ob->derivedFinal) {
    // Without a scene nothing can be evaluated on request, so only a final mesh the object already
    // holds is used.
    dm = scene ? QKE_object_final_derived(scene, ob, CONSTRAINT_DEFORMVERT_MASK)
               : ob->derivedFinal;
  }
  if (!dm) {
    return;
  }
  const MDeformVert *dverts =
      static_cast<const MDeformVert *>(dm->vertLayerArray(dm, CONSTRAINT_DEFORMVERT_KIND));
  if (dverts) {
    float co[3] = {0, 0, 0}, no[3] = {0, 0, 0};
    int count = 0;
    const int verts = dm->vertCount(dm);
    for (int v = 0; v < verts; v++) {
      for (int w = 0; w < dverts[v].totweight; w++) {
        // Membership alone counts and the weight is ignored. The break keeps a vertex that lists
        // the group twice from being added twice.
        if (dverts[v].dw[w].def_nr == group) {
          float vco[3], vno[3];
          dm->vertCo(dm, v, vco);
          dm->vertNormal(dm, v, vno);
          QVI_v3_add(co, co, vco);
          QVI_v3_add(no, no, vno);
          count++;
          break;
        }
      }
    }
    if (count > 0) {
      QVI_v3_scale(co, co, 1.0f / float(count));
      QVI_v3_scale(no, no, 1.0f / float(count));
    }
    float imat[3][3], tmat[3][3];
    // Normals go through the inverse transpose of the object matrix, which keeps them
    // perpendicular to the surface under non-uniform scale.
    QVI_m3_from_m4(tmat, ob->obmat);
    QVI_m3_invert(imat, tmat);
    QVI_m3_transpose(imat);
    float normal[3];
    QVI_m3_transform_v3_to(normal, imat, no);
    if (QVI_v3_len_sq(normal) > 1e-35f) {
      QVI_v3_normalize(normal);
    }
    else {
      QVI_v3_zero(normal);
    }
    float axes[3][3];
    // Z follows the normal. X is the cross product of Z with the object's transformed Y axis, and
    // Y completes the right-angled frame. Normalizing the axes then drops the object's scale.
    QVI_v3_copy(axes[2], normal);
    QVI_v3_cross(axes[0], normal, imat[1]);
    QVI_v3_cross(axes[1], axes[2], axes[0]);
    QVI_m4_from_m3(out, axes);
    QVI_m4_normalize_axes(out);
    // The position is written last, since building out from the 3x3 axes replaces the whole
    // matrix.
    QVI_m4_transform_point_to(out[3], ob->obmat, co);
  }
  if (release) {
    dm->release(dm);
  }
}

// Only the translation comes from the group, while rotation and scale stay those of the object. If
// no point belongs to the group, the mean stays at zero and the result is the object's origin.
static void constraint_lattice_vgroup_matrix(Object *ob, const char *name, float out[4][4])
{
  QVI_m4_copy(out, ob->obmat);
  const int group = QKE_defgroup_index_of_name(ob, name);
  const Lattice *lt = static_cast<const Lattice *>(ob->data);
  if (group < 0 || !lt || !lt->dvert) {
    return;
  }
  const DisplayList *dl = QKE_displist_find_type(&ob->disp, DL_VERTS);
  const int points = int(lt->pntsu) * lt->pntsv * lt->pntsw;
  float co[3] = {0, 0, 0};
  int count = 0;
  for (int p = 0; p < points; p++) {
    const MDeformVert &dv = lt->dvert[p];
    for (int w = 0; w < dv.totweight; w++) {
      if (dv.dw[w].def_nr == group) {
        // Deformed positions from the display list win over the lattice's own points. They are
        // packed as three floats per point, so point 5 starts at index 15.
        const float *pco = (dl && dl->verts) ? &dl->verts[3 * p] : (lt->def ? lt->def[p].vec : nullptr);
        if (pco) {
          QVI_v3_add(co, co, pco);
          count++;
        }
        break;
      }
    }
  }
  if (count > 0) {
    QVI_v3_scale(co, co, 1.0f / float(count));
  }
  QVI_m4_transform_point_to(out[3], ob->obmat, co);
}

// Picks the matrix by the kind of target: whole object, vertex group or bone. A bone name that is
// not found falls back to the object.
static void constraint_target_matrix_in_space(Scene *scene, Object *ob, const char *subtarget,
                                              float out[4][4], short from, short to,
                                              float headtail)
{
  bPoseChannel *pchan = nullptr;
  if (!subtarget || subtarget[0] == '\0') {
    QVI_m4_copy(out, ob->obmat);
  }
  else if (ob->type == OB_MESH) {
    constraint_mesh_vgroup_matrix(scene, ob, subtarget, out);
  }
  else if (ob->type == OB_LATTICE) {
    constraint_lattice_vgroup_matrix(ob, subtarget, out);
  }
  else {
    pchan = QKE_pose_channel_lookup(ob->pose, subtarget);
    if (!pchan) {
      QVI_m4_copy(out, ob->obmat);
    }
    else if (headtail < 1e-6f) {
      // With headtail near zero the pose matrix already has its origin at the head, so no point
      // has to be worked out.
      QVI_m4_mul(out, pchan->pose_mat, ob->obmat);
    }
    else {
      float mat[4][4];
      QVI_m4_copy(mat, pchan->pose_mat);
      // Only the origin slides along the bone and the axes stay: 0.5 puts it midway between head
      // and tail, 1 at the tail.
      QVI_v3_lerp(mat[3], pchan->pose_head, pchan->pose_tail, headtail);
      QVI_m4_mul(out, mat, ob->obmat);
    }
  }
  // pchan is null unless a bone was found, so vertex groups and plain objects are converted as
  // objects.
  QKE_constraint_matrix_change_space(ob, pchan, out, from, to);
}

// The usual compute_target_matrix callback. cob may be null, in which case vertex groups work
// without a scene, and a target with no object gets the identity matrix.
void constraint_standard_target_matrix(bConstraint *con, bConstraintOb *cob,
                                       bConstraintTarget *ct, float /*time*/)
{
  if (ct && ct->tar) {
    constraint_target_matrix_in_space(cob ? cob->scene : nullptr, ct->tar, ct->subtarget,
                                      ct->matrix, CONSTRAINT_SPACE_WORLD, ct->space,
                                      con->headtail);
  }
  else if (ct) {
    QVI_m4_identity(ct->matrix);
  }
}

// Looks at the first entry only: when that one has no object the result is null, even if later
// targets have one.
const bConstraintTarget *constraint_first_target(const ListBase *targets)
{
  const bConstraintTarget *ct =
      targets ? static_cast<const bConstraintTarget *>(targets->first) : nullptr;
  return ct && ct->tar ? ct : nullptr;
}

/* Records for the temporary targets of one constraint, lent by the walk over a list's targets
 * while the constraint's type collects and returns them: a walk over a large scene's
 * constraints then allocates nothing. The records are zeroed as the allocated ones are, and
 * flagged temporary alike; one beyond them is allocated. */
struct ConstraintTargetScratch {
  bConstraintTarget records[4];
  // Counts the records handed out for the current constraint. It goes back to 0 before the next
  // collect, when the earlier records are no longer in use.
  int used;
};
// Set only around a type's collect and return calls, and null otherwise. Being per thread, it
// keeps walks on different threads from sharing records.
static thread_local ConstraintTargetScratch *target_scratch = nullptr;

static bool constraint_target_is_lent(const bConstraintTarget *ct)
{
  // Tells by address whether a target lies in the current scratch. Such a record lives on the
  // walker's stack and must not reach MEM_free_block.
  return target_scratch && ct >= target_scratch->records &&
         ct < target_scratch->records + std::size(target_scratch->records);
}

// Appends a target to the list for a type's collect_targets. On a failed allocation it returns
// null and the list is unchanged.
bConstraintTarget *constraint_target_push(const bConstraint *con, ListBase *list, Object *tar,
                                          const char *subtarget)
{
  bConstraintTarget *ct;
  if (target_scratch && target_scratch->used < int(std::size(target_scratch->records))) {
    ct = &target_scratch->records[target_scratch->used++];
    *ct = bConstraintTarget{};
  }
  else {
    ct = MEM_calloc_struct<bConstraintTarget>("tempConstraintTarget");
  }
  if (!ct) {
    return nullptr;
  }
  ct->tar = tar;
  ct->space = con->tarspace;
  // Bit 0x1 marks the target as temporary, which is what lets constraint_target_pop free it.
  ct->flag = 0x1;
  if (subtarget) {
    QVI_str_copy_bounded(ct->subtarget, subtarget, sizeof(ct->subtarget));
    // The kind depends on both the object and a non-empty name: an armature with an empty name is
    // treated as a plain object and takes the object's rotmode.
    if (tar && tar->type == OB_ARMATURE && subtarget[0]) {
      ct->type = CONSTRAINT_TARGET_BONE;
      const bPoseChannel *pchan = QKE_pose_channel_lookup(tar->pose, subtarget);
      ct->rotOrder = pchan ? pchan->rotmode : 1;
    }
    else if (tar && (tar->type == OB_MESH || tar->type == OB_LATTICE) && subtarget[0]) {
      ct->type = CONSTRAINT_TARGET_VGROUP;
      ct->rotOrder = 1;
    }
    else if (tar) {
      ct->type = CONSTRAINT_TARGET_OBJECT;
      ct->rotOrder = tar->rotmode;
    }
  }
  else if (tar) {
    // Types that pass no subtarget get no rotation order, so rotOrder keeps its zero.
    ct->type = CONSTRAINT_TARGET_OBJECT;
  }
  QVI_list_push_back(list, ct);
  return ct;
}

// Takes the front target, so a type must pop its targets in the order it pushed them. With no_copy
// zero, tar must be valid, because the object, the name and the space are written back to the
// constraint.
void constraint_target_pop(bConstraint *con, ListBase *list, int no_copy, Object **tar,
                           char subtarget[32])
{
  bConstraintTarget *ct = static_cast<bConstraintTarget *>(list->first);
  if (!ct) {
    return;
  }
  QVI_list_unlink(list, ct);
  if (!no_copy) {
    *tar = ct->tar;
    if (subtarget) {
      QVI_str_copy_bounded(subtarget, ct->subtarget, 32);
    }
    con->tarspace = char(ct->space);
  }
  // Only temporary targets from the allocator are freed here; after this, ct may no longer be
  // used.
  if ((ct->flag & 0x1) && !constraint_target_is_lent(ct)) {
    MEM_free_block(ct);
  }
}

// Computes the matrix of one collected target outside a stack run. An index with no target leaves
// out as the caller set it, while a type that has no targets gives the identity matrix.
void QKE_constraint_target_matrix_get(Scene *scene, bConstraint *con, int index, short owner_kind,
                                      void *owner, float out[4][4], float time)
{
  const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
  if (!cti || !cti->collect_targets) {
    QVI_m4_identity(out);
    return;
  }
  bConstraintOb *cob = MEM_calloc_struct<bConstraintOb>("tempConstraintOb");
  if (!cob) {
    return;
  }
  cob->scene = scene;
  cob->owner_kind = owner_kind;
  QVI_m4_identity(cob->work_matrix);
  if (owner_kind == CONSTRAINT_OBTYPE_OBJECT && owner) {
    cob->owner_object = static_cast<Object *>(owner);
    QVI_m4_copy(cob->work_matrix, cob->owner_object->obmat);
    cob->rotation_order = 1;
  }
  else if (owner_kind == CONSTRAINT_OBTYPE_BONE && owner) {
    cob->owner_channel = static_cast<bPoseChannel *>(owner);
    // Only the channel is known here, so a bone's matrix stays in pose space, unlike in
    // QKE_constraint_eval_context_create, where it is multiplied by obmat.
    QVI_m4_copy(cob->work_matrix, cob->owner_channel->pose_mat);
    cob->rotation_order = constraint_channel_rotation_order(cob->owner_channel);
  }
  QVI_m4_copy(cob->start_matrix, cob->work_matrix);

  ListBase targets = {nullptr, nullptr};
  cti->collect_targets(con, &targets);
  bConstraintTarget *ct = static_cast<bConstraintTarget *>(QVI_list_link_at(&targets, index));
  if (ct) {
    if (cti->compute_target_matrix) {
      cti->compute_target_matrix(con, cob, ct, time);
    }
    // The matrix must be copied before the targets are returned, as returning them may free ct.
    // The 1 passed to return_targets keeps the constraint's settings unchanged.
    QVI_m4_copy(out, ct->matrix);
  }
  if (cti->return_targets) {
    cti->return_targets(con, &targets, 1);
  }
  MEM_free_block(cob);
}

/* ---------------------------------------------------------------------- */
/* The stack                                                               */

void QKE_constraint_stack_solve(ListBase *list, bConstraintOb *cob, float time)
{
  if (!cob || !list) {
    return;
  }
  for (bConstraint *con = static_cast<bConstraint *>(list->first); con; con = con->next) {
    const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
    // A skipped constraint leaves the matrix exactly as it was, without even a conversion there
    // and back. An influence of zero counts as switched off.
    if (!cti || (con->flag & (CONSTRAINT_DISABLE | CONSTRAINT_OFF)) || !cti->solve ||
        con->enforce == 0.0f) {
      continue;
    }
    QKE_constraint_matrix_change_space(cob->owner_object, cob->owner_channel, cob->work_matrix,
                                       CONSTRAINT_SPACE_WORLD, con->ownspace);
    // Taken after the conversion, so that the influence mix below compares two matrices in the
    // same space.
    float old_matrix[4][4];
    QVI_m4_copy(old_matrix, cob->work_matrix);

    ListBase targets = {nullptr, nullptr};
    if (cti->collect_targets) {
      cti->collect_targets(con, &targets);
      // Each target needs its matrix before solve runs, because the solver reads them from the
      // list. Types with no callback of their own get the identity.
      for (bConstraintTarget *ct = static_cast<bConstraintTarget *>(targets.first); ct;
           ct = ct->next) {
        if (cti->compute_target_matrix) {
          cti->compute_target_matrix(con, cob, ct, time);
        }
        else {
          QVI_m4_identity(ct->matrix);
        }
      }
    }
    cti->solve(con, cob, &targets);
    if (cti->return_targets) {
      cti->return_targets(con, &targets, 1);
    }

    /* At full influence the mix is the solved matrix itself; going through the inverse would
     * only add rounding. */
    if (con->enforce < 1.0f) {
      // delta is the change the solver made, blended from identity by the influence and applied to
      // the old matrix. If X moves from 1 to 5, delta shifts by 4; at 0.25 that becomes 1 and X
      // ends at 2.
      float delta[4][4], identity[4][4];
      QVI_m4_invert(delta, old_matrix);
      QVI_m4_mul(delta, cob->work_matrix, delta);
      QVI_m4_identity(identity);
      QVI_m4_interpolate(delta, identity, delta, con->enforce);
      QVI_m4_mul(cob->work_matrix, delta, old_matrix);
    }

    if (!(con->flag & CONSTRAINT_SPACEONCE)) {
      QKE_constraint_matrix_change_space(cob->owner_object, cob->owner_channel,
                                         cob->work_matrix, con->ownspace,
                                         CONSTRAINT_SPACE_WORLD);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Lists                                                                   */

void QKE_constraint_name_make_unique(bConstraint *con, ListBase *list)
{
  QVI_list_make_unique_name(list, con, "Const", '.', int(offsetof(bConstraint, name)),
                            int(sizeof(con->name)));
}

// Builds a constraint that is in no list yet. An unknown type still gives one, but with null data,
// and the stack skips it because it finds no type record.
static bConstraint *constraint_new(const char *name, short type)
{
  bConstraint *con = MEM_calloc_struct<bConstraint>("Constraint");
  if (!con) {
    return nullptr;
  }
  con->flag = CONSTRAINT_EXPAND;
  con->enforce = 1.0f;
  con->type = type;
  const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_from_type(type);
  if (cti) {
    con->data = MEM_alloc_block_zeroed(size_t(cti->settings_size), cti->struct_name);
    // The block is already zeroed, so a type's init only has to set the values that differ from
    // zero.
    if (con->data && cti->init_settings) {
      cti->init_settings(con->data);
    }
  }
  // An empty name counts as none: the type's display name is used then, or "Const" when the type
  // is unknown.
  const char *given = (name && name[0]) ? name : (cti ? cti->ui_name : "Const");
  QVI_str_copy_bounded(con->name, given, sizeof(con->name));
  return con;
}

static bConstraint *constraint_add(Object *ob, bPoseChannel *pchan, const char *name, short type)
{
  // A channel takes precedence over the object. Without one, ob is read directly, which is why the
  // object wrapper returns null for a null ob.
  ListBase *list = pchan ? &pchan->constraints : &ob->constraints;
  bConstraint *con = constraint_new(name, type);
  if (!con) {
    return nullptr;
  }
  QVI_list_push_back(list, con);
  QKE_constraint_name_make_unique(con, list);
  if (QKE_constraint_is_proxy_local(ob, pchan)) {
    con->flag |= CONSTRAINT_PROXY_LOCAL;
  }
  // The new constraint becomes the active one and the flag is cleared on all others in the list.
  QKE_constraint_make_active(list, con);
  return con;
}

// Unlike the object and channel versions, this neither makes the constraint active nor marks it as
// proxy local, since a bare list does not tell its owner.
bConstraint *QKE_constraint_add_to_list(ListBase *list, const char *name, short type)
{
  bConstraint *con = list ? constraint_new(name, type) : nullptr;
  if (con) {
    QVI_list_push_back(list, con);
    QKE_constraint_name_make_unique(con, list);
  }
  return con;
}

bConstraint *QKE_constraint_add_to_object(Object *ob, const char *name, short type)
{
  return ob ? constraint_add(ob, nullptr, name, type) : nullptr;
}

bConstraint *QKE_constraint_add_to_pose_channel(Object *ob, bPoseChannel *pchan,
                                                const char *name, short type)
{
  return pchan ? constraint_add(ob, pchan, name, type) : nullptr;
}

// Frees the settings but not the constraint itself. data ends up null, so a second call does
// nothing.
void QKE_constraint_data_free(bConstraint *con)
{
  if (!con || !con->data) {
    return;
  }
  const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
  // The type's release must run first, while the settings block it reads still exists.
  if (cti && cti->release_settings) {
    cti->release_settings(con);
  }
  MEM_free_block(con->data);
  con->data = nullptr;
}

void QKE_constraint_list_free(ListBase *list)
{
  if (!list) {
    return;
  }
  for (bConstraint *con = static_cast<bConstraint *>(list->first); con; con = con->next) {
    // Both blocks are reported before their memory goes. The links themselves are freed after the
    // loop, so reading con->next stays valid throughout.
    QKE_id_data_block_freed(nullptr, con->data);
    QKE_id_data_block_freed(nullptr, con);
    QKE_constraint_data_free(con);
  }
  QVI_list_free_links(list);
}

// con must be a member of list, which is not checked. It is freed here, so the caller's pointer is
// dead after a return of 1.
int QKE_constraint_remove(ListBase *list, bConstraint *con)
{
  if (!list || !con) {
    return 0;
  }
  /* The list does not say whose constraints these are: wrappers of any block are looked at. */
  QKE_id_data_block_freed(nullptr, con->data);
  QKE_id_data_block_freed(nullptr, con);
  QKE_constraint_data_free(con);
  QVI_list_unlink(list, con);
  MEM_free_block(con);
  return 1;
}

int QKE_constraint_remove_at(ListBase *list, int index)
{
  if (!list) {
    return 0;
  }
  // An index that finds no constraint gives null, which QKE_constraint_remove answers with 0.
  return QKE_constraint_remove(list, static_cast<bConstraint *>(QVI_list_link_at(list, index)));
}

static void constraint_make_id_extern(bConstraint * /*con*/, ID **pointer, short /*code*/,
                                      void * /*user_data*/)
{
  // Only blocks that come from a library are touched; local ones and empty pointers are passed
  // over.
  if (*pointer && (*pointer)->lib) {
    QKE_id_make_extern(*pointer);
  }
}

void QKE_constraint_list_duplicate(ListBase *dst, const ListBase *src, int make_extern)
{
  if (!dst) {
    return;
  }
  // dst is overwritten without freeing what it held, so it should arrive empty. It must not be the
  // same list as src, which is read only after this line.
  dst->first = dst->last = nullptr;
  for (const bConstraint *source = static_cast<const bConstraint *>(src ? src->first : nullptr);
       source; source = source->next) {
    bConstraint *con = static_cast<bConstraint *>(MEM_duplicate_block(source));
    if (!con) {
      continue;
    }
    QVI_list_push_back(dst, con);
    if (!source->data) {
      continue;
    }
    // The byte copy still points at the source's settings, so it needs a block of its own. If that
    // allocation fails, data becomes null and the two never share settings.
    con->data = MEM_duplicate_block(source->data);
    const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
    if (con->data && cti && cti->copy_settings) {
      // The settings were copied byte by byte, so a type whose settings own further memory
      // duplicates it here, before the IDs are walked.
      cti->copy_settings(con, source);
    }
    if (con->data && make_extern && cti && cti->walk_ids) {
      cti->walk_ids(con, constraint_make_id_extern, nullptr);
    }
  }
}

// Calls fn on every collected target. With write_back set, changes fn makes to a target are copied
// into the constraint when the targets are returned; otherwise they are dropped. Targets must not
// be kept after fn returns.
void QKE_constraint_list_foreach_target(ListBase *list, QKE_ConstraintTargetFn fn,
                                        void *user_data, int write_back)
{
  if (!list) {
    return;
  }
  /* The records are lent to the type's collect and return only: what fn does meanwhile
   * (another walk among it) allocates as before. */
  ConstraintTargetScratch scratch;
  // An enclosing walk on this thread may have lent its own records, so its pointer is put back
  // after each use.
  ConstraintTargetScratch *const outer = target_scratch;
  for (bConstraint *con = static_cast<bConstraint *>(list->first); con; con = con->next) {
    const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
    if (!cti || !cti->collect_targets) {
      continue;
    }
    ListBase targets = {nullptr, nullptr};
    scratch.used = 0;
    target_scratch = &scratch;
    cti->collect_targets(con, &targets);
    target_scratch = outer;
    for (bConstraintTarget *ct = static_cast<bConstraintTarget *>(targets.first); ct;
         ct = ct->next) {
      fn(con, ct, user_data);
    }
    // constraint_target_pop needs the scratch in place to recognise its records. Without it, they
    // would be passed to MEM_free_block although they live on the stack.
    target_scratch = &scratch;
    if (cti->return_targets) {
      cti->return_targets(con, &targets, write_back ? 0 : 1);
    }
    target_scratch = outer;
  }
}

// Meant for use after a duplication, when id.newid points from an old block to its copy. Targets
// without a newid stay as they are.
void QKE_constraint_list_remap_new_ids(ListBase *list)
{
  QKE_constraint_list_foreach_target(
      list,
      [](bConstraint *, bConstraintTarget *ct, void *) {
        if (ct->tar && ct->tar->id.newid) {
          ct->tar = reinterpret_cast<Object *>(ct->tar->id.newid);
        }
      },
      nullptr, 1);
  for (bConstraint *con = static_cast<bConstraint *>(list ? list->first : nullptr); con;
       con = con->next) {
    const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
    if (cti && cti->remap_new_ids) {
      // A second pass gives types the chance to remap IDs that they do not report as targets.
      cti->remap_new_ids(con);
    }
  }
}

// fn receives the address of each ID pointer, so it can replace the pointer as well as read it.
void QKE_constraint_list_walk_ids(ListBase *list, QKE_ConstraintIDFn fn, void *user_data)
{
  if (!list) {
    return;
  }
  for (bConstraint *con = static_cast<bConstraint *>(list->first); con; con = con->next) {
    const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
    if (cti && cti->walk_ids) {
      cti->walk_ids(con, fn, user_data);
    }
  }
}

// Names must match exactly, including case, and the first match wins.
bConstraint *QKE_constraint_find_by_name(ListBase *list, const char *name)
{
  if (!list || !name) {
    return nullptr;
  }
  for (bConstraint *con = static_cast<bConstraint *>(list->first); con; con = con->next) {
    if (std::strcmp(con->name, name) == 0) {
      return con;
    }
  }
  return nullptr;
}

bConstraint *QKE_constraint_active_get(ListBase *list)
{
  if (!list) {
    return nullptr;
  }
  for (bConstraint *con = static_cast<bConstraint *>(list->first); con; con = con->next) {
    if (con->flag & CONSTRAINT_ACTIVE) {
      return con;
    }
  }
  return nullptr;
}

// Passing null, or a constraint from another list, clears the flag everywhere and leaves the list
// with no active constraint.
void QKE_constraint_make_active(ListBase *list, bConstraint *con)
{
  if (!list) {
    return;
  }
  for (bConstraint *walk = static_cast<bConstraint *>(list->first); walk; walk = walk->next) {
    if (walk == con) {
      walk->flag |= CONSTRAINT_ACTIVE;
    }
    else {
      walk->flag &= ~CONSTRAINT_ACTIVE;
    }
  }
}

// Tells whether a constraint added to this owner counts as local to a proxy. Objects that are not
// proxies give 0.
int QKE_constraint_is_proxy_local(Object *ob, bPoseChannel *pchan)
{
  if (!ob || !ob->proxy) {
    return 0;
  }
  if (!ob->pose || !pchan) {
    // Constraints on the proxy object itself, with no channel involved, are local.
    return 1;
  }
  const bArmature *arm = ob->type == OB_ARMATURE ? static_cast<bArmature *>(ob->data) : nullptr;
  // One shared layer is enough: a bone on layers 0x3 with protected layers 0x2 gives 1.
  return (pchan->bone && arm && (pchan->bone->layer & arm->layer_protected)) ? 1 : 0;
}

// Moves the flagged constraints to the end of dst in their original order. Nothing is copied or
// freed, so pointers to them stay valid.
void QKE_constraint_list_take_proxy_local(ListBase *dst, ListBase *src)
{
  if (!dst || !src) {
    return;
  }
  for (bConstraint *con = static_cast<bConstraint *>(src->first); con;) {
    // Read before the move, because linking con into dst changes its next pointer.
    bConstraint *next = con->next;
    if (con->flag & CONSTRAINT_PROXY_LOCAL) {
      QVI_list_unlink(src, con);
      QVI_list_push_back(dst, con);
    }
    con = next;
  }
}

// Returns 1 if at least one target is an armature. The targets are collected only to look at them,
// and the 1 passed on return leaves the settings as they were.
int QKE_constraint_targets_have_armature(bConstraint *con)
{
  const ConstraintTypeRecord *cti = QKE_constraint_typeinfo_of(con);
  if (!cti || !cti->collect_targets) {
    return 0;
  }
  ListBase targets = {nullptr, nullptr};
  cti->collect_targets(con, &targets);
  int armature = 0;
  for (bConstraintTarget *ct = static_cast<bConstraintTarget *>(targets.first); ct;
       ct = ct->next) {
    armature |= ct->tar && ct->tar->type == OB_ARMATURE;
  }
  if (cti->return_targets) {
    cti->return_targets(con, &targets, 1);
  }
  return armature;
}
