/* Deformation of points along the path of a curve object: the context between object and
 * curve space, the position on the path with its extension past the ends, and the frame that
 * carries each point. */
#include "QKE_lattice.h"

#include "QKE_curve.h"
#include "QKE_deform.h"
#include "curve_intern.h"

#include "QKE_object_eval_hooks.h"
#include "QVI_math_matrix.h"
#include "QVI_math_matrix_invert.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "meshdata_types.h"
#include "object_types.h"

#include <algorithm>
#include <cmath>

// Fills the matrices between the two object spaces and refreshes the inverse matrix stored in ob,
// and in cuob when the offset is wanted. The bounds are left unset, so the caller must fill them
// before deforming.
static void context_prepare(Object *cuob, Object *ob, bool with_origin_offset,
                            CurveDeformContext *cd)
{
  QVI_m4_invert(ob->imat, ob->obmat);
  QVI_m4_mul(cd->to_object_space, cuob->obmat, ob->imat);
  QVI_m4_invert(cd->to_curve_space, cd->to_object_space);
  QVI_m3_from_m4(cd->to_object_space3, cd->to_object_space);
  if (with_origin_offset) {
    QVI_m4_invert(cuob->imat, cuob->obmat);
    // The origin of ob in curve space, later added to the distance along the path so that moving
    // the object slides it along the curve.
    QVI_m4_transform_point_to(cd->origin_offset, cuob->imat, ob->obmat[3]);
  }
  else {
    QVI_v3_zero(cd->origin_offset);
  }
  // Reset here, so a caller that wants a locked axis has to set it after this call.
  cd->locked_axis = 0;
}

static bool path_length(const Curve *cu, int *len, float *totdist)
{
  // On this early return neither output is written, so callers must test the result before reading
  // them.
  if (!cu->path || !QKE_curve_data_hooks.path_measure) {
    return false;
  }
  QKE_curve_data_hooks.path_measure(cu->path, len, totdist);
  return *len > 0;
}

/* Position (with tilt), direction, rotation and radius at fraction f of the path, extended
 * straight past the ends of an open path. */
static bool where_on_path(Object *cuob, float f, float vec[4], float dir[3], float quat[4],
                          float *radius)
{
  Curve *cu = static_cast<Curve *>(cuob->data);
  CurveBevelList *bl = static_cast<CurveBevelList *>(cu->bev.first);
  if (!bl || bl->count == 0 || !QKE_object_eval_hooks.curve_path_point_at) {
    return false;
  }
  const bool cyclic = bl->polyIndex >= 0;
  // An open path is looked up at its nearest end when f lies outside 0 to 1. A cyclic one receives
  // f as it is and is never extended.
  const float lookup = cyclic ? f : std::clamp(f, 0.0f, 1.0f);
  if (!QKE_object_eval_hooks.curve_path_point_at(cuob, lookup, vec, dir, quat, radius, nullptr)) {
    return false;
  }
  if (cyclic || (f >= 0.0f && f <= 1.0f)) {
    return true;
  }
  int len;
  float totdist;
  // If the end points cannot be read, the clamped end position already in vec is kept and still
  // counts as success.
  if (!path_length(cu, &len, &totdist) || len < 2 || !QKE_curve_data_hooks.path_point) {
    return true;
  }
  float a[4], b[4], q[4], r;
  const bool before = f < 0.0f;
  if (!QKE_curve_data_hooks.path_point(cu->path, before ? 0 : len - 1, a, q, &r) ||
      !QKE_curve_data_hooks.path_point(cu->path, before ? 1 : len - 2, b, q, &r)) {
    return true;
  }
  // The step between the last two points at that end is repeated outwards. With 100 points, f =
  // -0.1 gives t = -0.1 and moves ten steps back before the start; f = 1.1 moves ten steps past
  // the end. Direction, rotation and radius stay those of the end.
  const float t = before ? f : f - 1.0f;
  for (int k = 0; k < 3; k++) {
    const float step = before ? b[k] - a[k] : a[k] - b[k];
    vec[k] = a[k] + step * t * float(len);
  }
  return true;
}

/* Moves co (curve space) along the path; the rotation of the frame in quat when given. */
static bool deform_along_path(Scene *scene, Object *cuob, float co[3], float quat_out[4],
                              const CurveDeformContext *cd, int axis)
{
  Curve *cu = static_cast<Curve *>(cuob->data);
  // The path is built on demand, so the first point of a batch may pay for it and the later ones
  // reuse it.
  if (!cu->path) {
    QKE_curve_build_displists(scene, cuob, 0);
    if (!cu->path) {
      return false;
    }
  }
  int len;
  float totdist;
  if (!path_length(cu, &len, &totdist) || totdist == 0.0f) {
    return false;
  }
  // Axes 1 to 3 are positive x, y and z, and 4 to 6 their negatives; both map to index 0 to 2, so
  // axis 5 reads y.
  const int i = axis <= 3 ? axis - 1 : axis - 4;
  const float span = cd->bounds_max[i] - cd->bounds_min[i];
  const bool stretch = cu->flag & CU_STRETCH;
  float f;
  // Stretching spreads the bounds over the whole path, and a zero span lands on its start.
  // Otherwise distances are kept: 3 units from the minimum plus an offset of 2 on a path of length
  // 10 gives 0.5.
  if (axis <= 3) {
    f = stretch ? (span != 0.0f ? (co[i] - cd->bounds_min[i]) / span : 0.0f)
                : (co[i] - cd->bounds_min[i]) / totdist + cd->origin_offset[i] / totdist;
  }
  else {
    /* The far end of the bounds starts the path, so [max, min] maps onto 0 ... 1. */
    f = stretch ? (span != 0.0f ? (cd->bounds_max[i] - co[i]) / span : 0.0f)
                : cd->origin_offset[i] / totdist - (co[i] - cd->bounds_max[i]) / totdist;
  }

  float loc[4], dir[3], q[4], radius = 1.0f;
  if (!where_on_path(cuob, f, loc, dir, q, &radius)) {
    return false;
  }
  // Flattens the path direction on the locked axis and turns the frame from the true direction to
  // the flat one, so the object does not tip along that axis.
  if (cd->locked_axis > 0 && cd->locked_axis <= 3) {
    float flat[3];
    QVI_v3_copy(flat, dir);
    flat[cd->locked_axis - 1] = 0.0f;
    QVI_v3_normalize(dir);
    QVI_v3_normalize(flat);
    float turn[4];
    QVI_quat_between_v3(turn, dir, flat);
    QVI_quat_mul(q, turn, q);
  }

  // The square root of one half, which is both sine and cosine of 45 degrees, makes each of these
  // quaternions a quarter turn. It lines the chosen axis up with the path frame, and negative axes
  // turn the other way.
  const float s = 0.70710677f;
  float fixed[4], cent[3];
  switch (axis) {
    case 1:
      fixed[0] = s, fixed[1] = 0, fixed[2] = s, fixed[3] = 0;
      // The component along the path is zeroed because f has already used it. The other two become
      // the offset across the path: for axis 1, (5, 1, 2) gives (0, 2, 1).
      cent[0] = 0, cent[1] = co[2], cent[2] = co[1];
      break;
    case 2:
      fixed[0] = s, fixed[1] = s, fixed[2] = 0, fixed[3] = 0;
      cent[0] = co[2], cent[1] = 0, cent[2] = -co[0];
      break;
    case 3:
      fixed[0] = s, fixed[1] = 0, fixed[2] = 0, fixed[3] = s;
      cent[0] = co[1], cent[1] = -co[0], cent[2] = 0;
      break;
    case 4:
      fixed[0] = s, fixed[1] = 0, fixed[2] = -s, fixed[3] = 0;
      cent[0] = 0, cent[1] = -co[1], cent[2] = co[2];
      break;
    case 5:
      fixed[0] = s, fixed[1] = -s, fixed[2] = 0, fixed[3] = 0;
      cent[0] = -co[0], cent[1] = 0, cent[2] = -co[2];
      break;
    default:
      fixed[0] = s, fixed[1] = 0, fixed[2] = 0, fixed[3] = -s;
      cent[0] = co[0], cent[1] = -co[1], cent[2] = 0;
      break;
  }
  float rot[4];
  QVI_quat_mul(rot, q, fixed);
  // The radius scales the offset from the path, not the position on it.
  if (cu->flag & CU_PATH_RADIUS) {
    QVI_v3_scale(cent, cent, radius);
  }
  QVI_quat_normalize(rot);
  QVI_quat_rotate_v3(rot, cent);
  // The point is first written here. Every failure returns earlier and leaves co as it was, which
  // the callers rely on when they convert it back.
  QVI_v3_add(co, loc, cent);
  if (quat_out) {
    QVI_quat_copy(quat_out, rot);
  }
  return true;
}

// Inverted limits, so the first point added sets both minimum and maximum.
static void bounds_init(CurveDeformContext *cd)
{
  cd->bounds_min[0] = cd->bounds_min[1] = cd->bounds_min[2] = 1.0e30f;
  cd->bounds_max[0] = cd->bounds_max[1] = cd->bounds_max[2] = -1.0e30f;
}

static void bounds_add(CurveDeformContext *cd, const float co[3])
{
  for (int k = 0; k < 3; k++) {
    cd->bounds_min[k] = std::min(cd->bounds_min[k], co[k]);
    cd->bounds_max[k] = std::max(cd->bounds_max[k], co[k]);
  }
}

// Deforms positions in place; they arrive and leave in the space of ob. The work takes two passes,
// since the bounds over all affected points must be complete before the first one can be placed on
// the path.
void QKE_curve_deform_verts(Scene *scene, Object *cuob, Object *ob, DerivedMesh *dm,
                            float (*positions)[3], int count, const char *vgroup, short axis)
{
  if (!cuob || cuob->type != OB_CURVE || !cuob->data || !ob) {
    return;
  }
  Curve *cu = static_cast<Curve *>(cuob->data);
  const short flag = cu->flag;
  // Switched on for the duration of the call, so a path built on demand sees these flags. The
  // saved value is restored at the end.
  cu->flag |= CU_PATH | CU_FOLLOW;

  CurveDeformContext cd;
  context_prepare(cuob, ob, !(cu->flag & CU_STRETCH), &cd);

  bool use_groups;
  const MDeformVert *dverts = QKE_deform_target_weights(ob, dm, &use_groups);
  // With a group name and usable weights just the group's members move, and an unknown group moves
  // nothing. If groups are not usable, every vertex is deformed at full strength.
  if (vgroup && vgroup[0] && use_groups) {
    const int index = QKE_defgroup_index_of_name(ob, vgroup);
    if (index >= 0 && dverts) {
      auto weight_of = [&](int a) -> const MDeformWeight * {
        for (int j = 0; j < dverts[a].totweight; j++) {
          if (dverts[a].dw[j].def_nr == index) {
            return &dverts[a].dw[j];
          }
        }
        return nullptr;
      };
      bounds_init(&cd);
      for (int a = 0; a < count; a++) {
        // Membership is tested, not the weight, so a member with weight 0 still widens the bounds.
        if (weight_of(a)) {
          float co[3];
          QVI_m4_transform_point_to(co, cd.to_curve_space, positions[a]);
          bounds_add(&cd, co);
        }
      }
      for (int a = 0; a < count; a++) {
        const MDeformWeight *dw = weight_of(a);
        if (!dw) {
          continue;
        }
        float co[3], start[3];
        QVI_m4_transform_point_to(co, cd.to_curve_space, positions[a]);
        QVI_v3_copy(start, co);
        if (deform_along_path(scene, cuob, co, nullptr, &cd, axis)) {
          for (int k = 0; k < 3; k++) {
            // Blends in curve space between the original and the deformed point: from 2 to 6 with
            // weight 0.25 gives 3.
            co[k] = start[k] + dw->weight * (co[k] - start[k]);
          }
        }
        QVI_m4_transform_point_to(positions[a], cd.to_object_space, co);
      }
    }
  }
  else {
    bounds_init(&cd);
    for (int a = 0; a < count; a++) {
      // This pass leaves the points in curve space. The second pass must therefore convert each
      // one back even when its deformation fails.
      QVI_m4_transform_point(cd.to_curve_space, positions[a]);
      bounds_add(&cd, positions[a]);
    }
    for (int a = 0; a < count; a++) {
      deform_along_path(scene, cuob, positions[a], nullptr, &cd, axis);
      QVI_m4_transform_point(cd.to_object_space, positions[a]);
    }
  }
  cu->flag = flag;
}

// Deforms a single point and returns the rotation of its frame in mat. Without a usable curve
// object, mat becomes the identity and co is untouched.
void QKE_curve_deform_vector(Scene *scene, Object *cuob, Object *ob, const float reference[3],
                             float co[3], float mat[3][3], int no_rot_axis)
{
  if (!cuob || cuob->type != OB_CURVE || !cuob->data || !ob) {
    QVI_m3_identity(mat);
    return;
  }
  CurveDeformContext cd;
  context_prepare(cuob, ob, false, &cd);
  cd.locked_axis = no_rot_axis;
  // Both bounds are the reference point, so without stretching f measures the distance from it
  // along the chosen axis.
  QVI_v3_copy(cd.bounds_min, reference);
  QVI_v3_copy(cd.bounds_max, reference);

  float q[4];
  QVI_m4_transform_point(cd.to_curve_space, co);
  // The track flag counts from 0, while the deform axis counts from 1.
  if (deform_along_path(scene, cuob, co, q, &cd, ob->trackflag + 1)) {
    float qmat[3][3];
    QVI_quat_to_m3(qmat, q);
    QVI_m3_mul(mat, cd.to_object_space3, qmat);
  }
  else {
    QVI_m3_identity(mat);
  }
  // Needed after success and failure alike, because co was moved to curve space before the
  // attempt.
  QVI_m4_transform_point(cd.to_object_space, co);
}
