/* Object transform evaluation: local matrices, time offsets, the parent matrix of every parent
 * kind, slow parents and constraints. */

#include "QKE_object_transform.h"
#include "HOOK_registry.h"

#include "QKE_object.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_scene.h"

#include "QVI_math.h"

#include "anim_types.h"
#include "curve_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>

QKE_ObjectEvalHooks QKE_object_eval_hooks = {};
HOOK_TABLE_BEGIN(QKE_ObjectEvalHooks, QKE_object_eval_hooks)
  HOOK_SLOT(curve_path_point_at)
  HOOK_SLOT(pose_channel_matrix)
  HOOK_SLOT(pose_channels_hash_make)
  HOOK_SLOT(pose_solve)
  HOOK_SLOT(pose_copy_result)
  HOOK_SLOT(constraint_eval_record_make)
  HOOK_SLOT(constraints_solve)
  HOOK_SLOT(constraint_eval_record_clear)
  HOOK_SLOT(curve_path_info)
  HOOK_SLOT(curve_build_displists)
  HOOK_SLOT(mesh_edit_vertices)
  HOOK_SLOT(derived_mesh_vertices)
  HOOK_SLOT(curve_points)
  HOOK_SLOT(lattice_points)
  HOOK_SLOT(displist_deformed_verts)
  HOOK_SLOT(mesh_edit_data)
  HOOK_SLOT(mesh_make_derived)
  HOOK_SLOT(mesh_render_derived)
  HOOK_SLOT(mball_build_displist)
  HOOK_SLOT(lattice_eval_modifiers)
  HOOK_SLOT(particle_system_info)
  HOOK_SLOT(particle_system_update)
  HOOK_SLOT(particle_system_modifier_clear_flag)
  HOOK_SLOT(ptcache_foreach)
HOOK_TABLE_END(QKE_object_eval_hooks)

/* Curve flags read by curve-path parents. */
constexpr int CU_OFFS_PATHDIST = 0x100;

/* Constraint evaluation owner kind: an object. */
constexpr int CONSTRAINT_OBTYPE_OBJECT = 1;

/* Process-wide evaluation state (main thread only). */
static float qke_blur_offset = 0.0f;
static float qke_field_offset = 0.0f;
static int qke_curve_speed = 1;
static int qke_no_parent_reevaluation = 0;
static float qke_origin_matrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

/* The objects whose evaluation is under way, innermost first. A parent found here is part of a
 * parent loop: re-evaluating it would never end, so it is used as it stands. */
struct qke_EvalFrame {
  const Object *ob;
  qke_EvalFrame *up;
};
static qke_EvalFrame *qke_eval_chain = nullptr;

static bool qke_is_being_evaluated(const Object *ob)
{
  for (const qke_EvalFrame *frame = qke_eval_chain; frame; frame = frame->up) {
    if (frame->ob == ob) {
      return true;
    }
  }
  return false;
}

static float qke_scene_frame(const Scene *scene)
{
  return scene ? float(scene->r.cfra) : 0.0f;
}

static float qke_clamp01(float value)
{
  return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

/* ---- Local matrices ---- */

void QKE_object_scale_matrix3(const Object *ob, float out[3][3])
{
  const float size[3] = {ob->size[0] + ob->dsize[0], ob->size[1] + ob->dsize[1],
                         ob->size[2] + ob->dsize[2]};
  QVI_m3_from_scale(out, size);
}

void QKE_object_rotation_matrix3(Object *ob, float out[3][3])
{
  float rmat[3][3], dmat[3][3];
  QVI_m3_identity(rmat);
  QVI_m3_identity(dmat);
  if (ob->rotmode > 0) {
    QVI_euler_order_to_m3(rmat, ob->rot, ob->rotmode);
    QVI_euler_order_to_m3(dmat, ob->drot, ob->rotmode);
  } else if (ob->rotmode == ROT_MODE_AXISANGLE) {
    QVI_axis_angle_to_m3(rmat, ob->rotAxis, ob->rotAngle);
    QVI_axis_angle_to_m3(dmat, ob->drotAxis, ob->drotAngle);
  } else {
    QVI_quat_normalize(ob->quat);
    QVI_quat_to_m3(rmat, ob->quat);
    QVI_quat_to_m3(dmat, ob->dquat);
  }
  QVI_m3_mul(out, dmat, rmat); /* b.a: R.D */
}

void QKE_object_rot_scale_to_mat3(Object *ob, float out[3][3])
{
  float smat[3][3], rmat[3][3];
  QKE_object_scale_matrix3(ob, smat);
  QKE_object_rotation_matrix3(ob, rmat);
  QVI_m3_mul(out, rmat, smat); /* b.a: S.R */
}

void QKE_object_local_matrix4(Object *ob, float out[4][4])
{
  float tmat[3][3];
  QKE_object_rot_scale_to_mat3(ob, tmat);
  QVI_m4_from_m3(out, tmat);
  for (int i = 0; i < 3; i++) {
    out[3][i] = ob->loc[i] + ob->dloc[i];
  }
}

void QKE_object_store_rotation_from_matrix3(Object *ob, const float mat[3][3], int use_compat)
{
  if (ob->rotmode == ROT_MODE_QUAT) {
    QVI_m3_to_quat(ob->quat, mat);
    return;
  }
  if (ob->rotmode == ROT_MODE_AXISANGLE) {
    QVI_m3_to_axis_angle(ob->rotAxis, &ob->rotAngle, mat);
    return;
  }
  /* The Euler conversions expect unit rows; scale would bend the angles. */
  float unit[3][3];
  QVI_m3_copy(unit, mat);
  QVI_m3_normalize_axes(unit);
  if (use_compat) {
    const float old[3] = {ob->rot[0], ob->rot[1], ob->rot[2]};
    QVI_m3_to_euler_order_nearest(ob->rot, old, ob->rotmode, unit);
  } else {
    QVI_m3_to_euler_order(ob->rot, ob->rotmode, unit);
  }
}

void QKE_object_set_transform_from_matrix(Object *ob, const float mat[4][4])
{
  float mat3[3][3];
  QVI_v3_copy(ob->loc, mat[3]);
  QVI_m4_axis_lengths(ob->size, mat);
  QVI_m3_from_m4(mat3, mat);
  /* A mirroring matrix has no rotation: negating all three scales and the rows keeps it whole,
   * where positive lengths would turn a mirrored object into an unmirrored one. */
  if (QVI_m3_is_negative(mat3)) {
    QVI_v3_negate(ob->size, ob->size);
    QVI_m3_scale(mat3, -1.0f);
  }
  QKE_object_store_rotation_from_matrix3(ob, mat3, 0);
}

/* ---- Time ---- */

float QKE_object_time_offset(const Object *ob)
{
  float offset = 0.0f;
  for (const Object *link = ob; link;) {
    offset += link->sf;
    const Object *next = link->parent;
    if (!(link->ipoflag & OB_TIMEOFFS_ADD_PARENT) || !next) {
      break;
    }
    /* A parent already counted closes a parent loop. */
    for (const Object *earlier = ob;; earlier = earlier->parent) {
      if (earlier == next) {
        return offset;
      }
      if (earlier == link) {
        break;
      }
    }
    link = next;
  }
  return offset;
}

float QKE_scene_frame_to_time(Scene *scene, Object * /*ob*/, float frame, float offset)
{
  float time = (qke_field_offset + qke_blur_offset) + frame;
  if (scene) {
    time *= scene->r.framelen;
  }
  return time - offset;
}

void QKE_time_set_blur_offset(float value)
{
  qke_blur_offset = value;
}

void QKE_time_set_field_offset(float value)
{
  qke_field_offset = value;
}

void QKE_object_set_curve_speed_switch(int on)
{
  qke_curve_speed = on;
}

void QKE_object_set_no_parent_reevaluation(int value)
{
  qke_no_parent_reevaluation = value;
}

void QKE_object_origin_matrix(float out[3][3])
{
  QVI_m3_copy(out, qke_origin_matrix);
}

/* ---- Parent vertices ---- */

struct qke_PointSearch {
  int index;
  int found;
  int count;
  float co[3];
};

static void qke_take_first_match(void *user, int index, const float co[3])
{
  qke_PointSearch *search = static_cast<qke_PointSearch *>(user);
  if (!search->found && index == search->index) {
    QVI_v3_copy(search->co, co);
    search->found = 1;
  }
}

static void qke_sum_matches(void *user, int index, const float co[3])
{
  qke_PointSearch *search = static_cast<qke_PointSearch *>(user);
  if (index == search->index) {
    QVI_v3_add(search->co, search->co, co);
    search->count++;
  }
}

static void qke_mesh_vertex_position(Object *par, int nr, float out[3])
{
  const QKE_ObjectEvalHooks &hooks = QKE_object_eval_hooks;
  qke_PointSearch search = {nr, 0, 0, {0.0f, 0.0f, 0.0f}};
  if (hooks.mesh_edit_vertices && hooks.mesh_edit_vertices(par, qke_take_first_match, &search)) {
    if (search.found) {
      QVI_v3_copy(out, search.co);
    }
    return;
  }
  if (!par->derivedFinal || !hooks.derived_mesh_vertices) {
    return;
  }
  /* Every derived vertex made from the source vertex counts (subdivision keeps several). */
  hooks.derived_mesh_vertices(par->derivedFinal, qke_sum_matches, &search);
  if (search.count > 0) {
    QVI_v3_scale(out, search.co, 1.0f / float(search.count));
  }
}

static void qke_lattice_point_position(Object *par, int nr, float out[3])
{
  const QKE_ObjectEvalHooks &hooks = QKE_object_eval_hooks;
  qke_PointSearch search = {nr, 0, 0, {0.0f, 0.0f, 0.0f}};
  if (!hooks.lattice_points || !hooks.lattice_points(par, qke_take_first_match, &search) ||
      !search.found) {
    return;
  }
  int deformed_count = 0;
  const float *deformed =
      hooks.displist_deformed_verts ? hooks.displist_deformed_verts(par, &deformed_count) : nullptr;
  /* A deformed list shorter than the lattice is stale; the lattice point is then the answer. */
  if (deformed && nr < deformed_count) {
    QVI_v3_copy(out, deformed + 3 * nr);
    return;
  }
  QVI_v3_copy(out, search.co);
}

void QKE_object_parent_vertex_position(Object *par, int nr, float out[3])
{
  QVI_v3_zero(out);
  if (!par) {
    return;
  }
  switch (par->type) {
  case OB_MESH:
    qke_mesh_vertex_position(par, nr, out);
    break;
  case OB_CURVE:
  case OB_SURFACE: {
    qke_PointSearch search = {nr, 0, 0, {0.0f, 0.0f, 0.0f}};
    if (QKE_object_eval_hooks.curve_points &&
        QKE_object_eval_hooks.curve_points(par, qke_take_first_match, &search) && search.found) {
      QVI_v3_copy(out, search.co);
    }
    break;
  }
  case OB_LATTICE:
    qke_lattice_point_position(par, nr, out);
    break;
  default:
    break;
  }
}

/* ---- Parent matrices ---- */

/* The rotation of the triangle of the three parent vertices, placed at their centre (at the
 * first vertex for a curve child). */
static void qke_vertex3_matrix(Object *ob, Object *par, float mat[4][4])
{
  QVI_m4_identity(mat);
  if (!(par->type == OB_MESH || par->type == OB_SURFACE || par->type == OB_CURVE ||
        par->type == OB_LATTICE)) {
    return;
  }
  float v1[3], v2[3], v3[3], q[4], cmat[3][3];
  QKE_object_parent_vertex_position(par, ob->par1, v1);
  QKE_object_parent_vertex_position(par, ob->par2, v2);
  QKE_object_parent_vertex_position(par, ob->par3, v3);
  QVI_quat_from_triangle(q, v1, v2, v3);
  QVI_quat_to_m3(cmat, q);
  QVI_m4_from_m3(mat, cmat);
  if (ob->type == OB_CURVE) {
    QVI_v3_copy(mat[3], v1);
    return;
  }
  for (int i = 0; i < 3; i++) {
    mat[3][i] = (v1[i] + v2[i] + v3[i]) * 0.3333333f;
  }
}

/* The pose matrix of the named bone with its translation at the bone's tail. */
static void qke_bone_matrix(Object *ob, Object *par, float mat[4][4])
{
  QVI_m4_identity(mat);
  if (par->type != OB_ARMATURE || !QKE_object_eval_hooks.pose_channel_matrix) {
    return;
  }
  /* A stored name may fill all 32 bytes. */
  char bone_name[sizeof(ob->parsubstr) + 1];
  std::memcpy(bone_name, ob->parsubstr, sizeof(ob->parsubstr));
  bone_name[sizeof(ob->parsubstr)] = '\0';

  float pose_mat[4][4];
  float length = 0.0f;
  if (!par->pose ||
      !QKE_object_eval_hooks.pose_channel_matrix(par->pose, bone_name, pose_mat, &length)) {
    std::printf("Object %s with Bone parent: bone %s doesn't exist\n", ob->id.name + 2, bone_name);
    return;
  }
  QVI_m4_copy(mat, pose_mat);
  for (int i = 0; i < 3; i++) {
    mat[3][i] += mat[1][i] * length;
  }
}

/* The path position of the child along a path curve parent:
 * 1. rebuild the curve's display lists when its path (or the path's points) is missing;
 * 2. the fraction t from the child's path switch, the curve's animated time or the frame;
 * 3. with the distance offset, the child's time offset as a distance along the path;
 * 4. sample the path; follow its direction with tilt, scale by its radius, move to the point. */
static void qke_curve_path_matrix(Scene *scene, Object *ob, Object *par, float mat[4][4])
{
  const QKE_ObjectEvalHooks &hooks = QKE_object_eval_hooks;
  QVI_m4_identity(mat);

  QKE_CurvePathInfo info = {};
  if (!hooks.curve_path_info(par, &info)) {
    return;
  }
  if (!info.has_path || !info.path_has_points) {
    if (hooks.curve_build_displists) {
      hooks.curve_build_displists(scene, par, 0);
    }
    if (!hooks.curve_path_info(par, &info)) {
      return;
    }
  }
  if (!info.has_path) {
    return;
  }

  float timeoffs = 0.0f;
  float sf_saved = 0.0f;
  if (info.flag & CU_OFFS_PATHDIST) {
    timeoffs = QKE_object_time_offset(ob);
    sf_saved = ob->sf;
    ob->sf = 0.0f;
  }

  /* A zero pathlen would divide to infinity; the time is then taken as it stands. */
  float t;
  if (ob->ipoflag & OB_PATH_DISABLED) {
    t = 0.0f;
  } else if (qke_curve_speed) {
    t = info.pathlen != 0.0f ? info.ctime / info.pathlen : info.ctime;
    t = qke_clamp01(t);
  } else {
    t = qke_scene_frame(scene) - QKE_object_time_offset(ob);
    if (info.pathlen != 0.0f) {
      t /= info.pathlen;
    }
    t = qke_clamp01(t);
  }

  if (info.flag & CU_OFFS_PATHDIST) {
    if (info.path_totdist != 0.0f) {
      t += timeoffs / info.path_totdist;
    }
    ob->sf = sf_saved;
  }

  float vec[4], dir[3], quat[4], radius = 1.0f;
  if (!hooks.curve_path_point_at ||
      !hooks.curve_path_point_at(par, t, vec, dir, (info.flag & CU_FOLLOW) ? quat : nullptr,
                                 &radius, nullptr)) {
    return;
  }

  if (info.flag & CU_FOLLOW) {
    QVI_quat_from_direction(quat, dir, ob->trackflag, ob->upflag);
    QVI_v3_normalize(dir);
    const float half_tilt = 0.5f * vec[3];
    const float s = std::sin(half_tilt);
    const float tilt[4] = {std::cos(half_tilt), -s * dir[0], -s * dir[1], -s * dir[2]};
    QVI_quat_mul(quat, tilt, quat);
    QVI_quat_to_m4(mat, quat);
  }
  if (info.flag & CU_PATH_RADIUS) {
    QVI_m4_scale_axes(mat, radius);
  }
  QVI_v3_copy(mat[3], vec);
}

static bool qke_is_path_curve(Object *par)
{
  if (par->type != OB_CURVE || !QKE_object_eval_hooks.curve_path_info) {
    return false;
  }
  QKE_CurvePathInfo info = {};
  return QKE_object_eval_hooks.curve_path_info(par, &info) && (info.flag & CU_PATH);
}

/* obmat = L.T with T = parentinv.P, P the parent matrix of ob's parent kind. Kinds without a
 * matrix of their own (1 curve, 2 key, 3, 8-15) follow the parent like an object parent. */
static void qke_solve_parenting(Scene *scene, Object *ob, Object *par, float slowmat[4][4],
                                int simul)
{
  float locmat[4][4], pmat[4][4], tmat[4][4];
  QKE_object_local_matrix4(ob, locmat);
  if (ob->partype & PARSLOW) {
    QVI_m4_copy(slowmat, ob->obmat);
  }

  switch (ob->partype & PARTYPE) {
  case PAROBJECT:
    if (qke_is_path_curve(par)) {
      qke_curve_path_matrix(scene, ob, par, tmat);
      QVI_m4_mul(pmat, tmat, par->obmat);
    } else {
      QVI_m4_copy(pmat, par->obmat);
    }
    break;
  case PARVERT1:
    QVI_m4_identity(pmat);
    if (simul) {
      QVI_v3_copy(pmat[3], par->obmat[3]);
    } else {
      float vec[3];
      QKE_object_parent_vertex_position(par, ob->par1, vec);
      QVI_m4_transform_point_to(pmat[3], par->obmat, vec);
    }
    break;
  case PARVERT3:
    qke_vertex3_matrix(ob, par, tmat);
    QVI_m4_mul(pmat, tmat, par->obmat);
    break;
  case PARBONE:
    qke_bone_matrix(ob, par, tmat);
    QVI_m4_mul(pmat, tmat, par->obmat);
    break;
  case PARSKEL:
  default:
    QVI_m4_copy(pmat, par->obmat);
    break;
  }

  QVI_m4_mul(tmat, ob->parentinv, pmat);
  QVI_m4_mul(ob->obmat, locmat, tmat);

  if (!simul) {
    QVI_m3_from_m4(qke_origin_matrix, tmat);
    if ((ob->partype & PARTYPE) == PARSKEL) {
      QVI_v3_copy(ob->orig, par->obmat[3]);
    } else {
      QVI_v3_copy(ob->orig, pmat[3]);
    }
  }
}

static void qke_mix_slow_parent(Object *ob, const float slowmat[4][4], float fac)
{
  const float keep = 1.0f - fac;
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      ob->obmat[i][j] = fac * ob->obmat[i][j] + keep * slowmat[i][j];
    }
  }
}

static void qke_solve_constraints(Scene *scene, Object *ob, float ctime)
{
  const QKE_ObjectEvalHooks &hooks = QKE_object_eval_hooks;
  if (!hooks.constraint_eval_record_make || !hooks.constraints_solve ||
      !hooks.constraint_eval_record_clear) {
    return;
  }
  bConstraintOb *cob =
      hooks.constraint_eval_record_make(scene, ob, nullptr, CONSTRAINT_OBTYPE_OBJECT);
  if (!cob) {
    return;
  }
  hooks.constraints_solve(&ob->constraints, cob, ctime);
  hooks.constraint_eval_record_clear(cob);
}

/* ---- Evaluation ---- */

/* Steps: drivers; with a parent, the time offset relative to it, the parent re-evaluated at
 * that time on a saved copy of its record, the parenting solved and the record put back; the
 * slow-parent mix (ending here when it has no effect); constraints; the negative-scale bit. */
void QKE_object_evaluate_transform_at_time(Scene *scene, Object *ob, float time)
{
  if (!ob) {
    return;
  }
  qke_EvalFrame frame = {ob, qke_eval_chain};
  qke_eval_chain = &frame;

  if (ob->adt && QKE_scene_hooks.animsys_eval_animdata) {
    QKE_scene_hooks.animsys_eval_animdata(&ob->id, ob->adt, time, ADT_RECALC_DRIVERS);
  }

  float ctime = time;
  if (ob->parent) {
    Object *par = ob->parent;
    float slowmat[4][4];
    QVI_m4_identity(slowmat);
    if (ob->ipoflag & OB_TIMEOFFS_PARENT) {
      ctime -= QKE_object_time_offset(ob);
    }

    if (qke_no_parent_reevaluation == 0 && time != par->ctime && !qke_is_being_evaluated(par)) {
      Object saved;
      std::memcpy(&saved, par, sizeof(Object));
      /* A proxy's parent holds a copied matrix that evaluating would overwrite. */
      if (!par->proxy_from) {
        QKE_object_evaluate_transform_at_time(scene, par, ctime);
      }
      qke_solve_parenting(scene, ob, par, slowmat, 0);
      QKE_object_record_restore(par, &saved);
    } else {
      qke_solve_parenting(scene, ob, par, slowmat, 0);
    }

    if (ob->partype & PARSLOW) {
      const float fac = 1.0f / (1.0f + std::fabs(QKE_object_time_offset(ob)));
      if (fac >= 1.0f) {
        qke_eval_chain = frame.up;
        return;
      }
      qke_mix_slow_parent(ob, slowmat, fac);
    }
  } else {
    QKE_object_local_matrix4(ob, ob->obmat);
  }

  if (ob->constraints.first && !(ob->flag & OB_NO_CONSTRAINTS)) {
    qke_solve_constraints(scene, ob, ctime);
  }

  if (QVI_m4_is_negative(ob->obmat)) {
    ob->transflag |= OB_NEG_SCALE;
  } else {
    ob->transflag &= ~OB_NEG_SCALE;
  }
  qke_eval_chain = frame.up;
}

void QKE_object_evaluate_transform(Scene *scene, Object *ob)
{
  QKE_object_evaluate_transform_at_time(scene, ob, qke_scene_frame(scene));
}

void QKE_object_evaluate_simulated(Scene *scene, Object *ob)
{
  if (!ob) {
    return;
  }
  if (ob->parent) {
    float slowmat[4][4];
    QVI_m4_identity(slowmat);
    qke_solve_parenting(scene, ob, ob->parent, slowmat, 1);
    if (ob->partype & PARSLOW) {
      qke_mix_slow_parent(ob, slowmat, 1.0f / (1.0f + std::fabs(QKE_object_time_offset(ob))));
    }
  } else {
    QKE_object_local_matrix4(ob, ob->obmat);
  }
  if (ob->constraints.first) {
    qke_solve_constraints(scene, ob, qke_scene_frame(scene));
  }
}

void QKE_object_evaluate_parent_only(Scene *scene, Object *ob, Object *work)
{
  if (!ob || !work) {
    return;
  }
  QKE_object_reset_work_record(work);
  QVI_m4_identity(work->obmat);
  QVI_m4_identity(work->parentinv);
  QVI_m4_identity(work->constinv);
  work->parent = ob->parent;
  work->trackflag = ob->trackflag;
  work->upflag = ob->upflag;
  work->partype = ob->partype;
  work->par1 = ob->par1;
  work->par2 = ob->par2;
  work->par3 = ob->par3;
  work->constraints = ob->constraints;
  std::memcpy(work->parsubstr, ob->parsubstr, sizeof(work->parsubstr));
  QKE_object_evaluate_transform_at_time(scene, work, qke_scene_frame(scene));
}
