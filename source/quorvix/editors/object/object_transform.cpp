/* Clearing location, rotation, scale and the parent-inverse offset, baking the visual transform,
 * applying location, rotation or scale into the geometry and moving the origin. */

#include "ED_object.h"
#include "object_intern.h"

#include "ED_armature.h"
#include "ED_screen.h"
#include "ED_view3d.h"
#include "EM_editmesh.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QKE_report.h"
#include "QVI_editmesh_types.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "curve_types.h"
#include "id_types.h"
#include "key_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <cfloat>
#include <cmath>
#include <set>

namespace
{

constexpr unsigned NOTE_TRANSFORM = NOTIFY_OBJECT | NDATA_TRANSFORM;

// Bits of Object::protectflag, with the array index matching the component index: a flag of 0x10
// locks rot[1] and leaves rot[0] and rot[2] free.
constexpr short LOCK_LOC[3] = {0x1, 0x2, 0x4};
constexpr short LOCK_ROT[3] = {0x8, 0x10, 0x20};
// Lock for the fourth rotation value, which is quat[0] in quaternion mode and rotAngle in
// axis-angle mode.
constexpr short LOCK_ROTW = 0x200;
constexpr short LOCK_SCALE[3] = {0x40, 0x80, 0x100};
constexpr short LOCK_ROT_ANY = 0x8 | 0x10 | 0x20 | 0x200;
constexpr float AXIS_EPSILON = 1.1920929e-7f;

// These are the values of the operator's "type" property, so the item table in
// OBJECT_OT_origin_set and the tests in origin_set_exec both depend on them.
enum { ORIGIN_GEOMETRY_TO_ORIGIN = 0, ORIGIN_TO_GEOMETRY = 1, ORIGIN_TO_CURSOR = 2 };
// Compared with View3D::around; with any other pivot setting the edit-mesh centre is the middle of
// the bounding box.
enum { PIVOT_MEDIAN = 3 };

/* ---- Clearing ---- */

void clear_location(Object *ob)
{
  // The delta is cleared along with the location under the same lock, otherwise an unlocked axis
  // could keep an offset.
  for (int i = 0; i < 3; i++) {
    if (!(ob->protectflag & LOCK_LOC[i])) {
      ob->loc[i] = 0.0f;
      ob->dloc[i] = 0.0f;
    }
  }
}

// The neutral values differ: 1 for the size, 0 for its delta.
void clear_scale(Object *ob)
{
  for (int i = 0; i < 3; i++) {
    if (!(ob->protectflag & LOCK_SCALE[i])) {
      ob->size[i] = 1.0f;
      ob->dsize[i] = 0.0f;
    }
  }
}

// Treats each stored value by itself, including W or the angle, with no conversion to Euler
// angles. clear_rotation takes this path when OB_LOCK_ROT4D is set.
void clear_rotation_per_component(Object *ob)
{
  const short lock = ob->protectflag;
  if (ob->rotmode == ROT_MODE_AXISANGLE) {
    if (!(lock & LOCK_ROTW)) {
      ob->rotAngle = 0.0f;
    }
    for (int i = 0; i < 3; i++) {
      if (!(lock & LOCK_ROT[i])) {
        ob->rotAxis[i] = 0.0f;
      }
    }
    /* Never leave a null axis. */
    if (std::fabs(ob->rotAxis[0] - ob->rotAxis[1]) < AXIS_EPSILON &&
        std::fabs(ob->rotAxis[1] - ob->rotAxis[2]) < AXIS_EPSILON) {
      // With no axis component locked the loop has just left (0, 0, 0), which has no direction; it
      // becomes (0, 1, 0).
      ob->rotAxis[1] = 1.0f;
    }
  } else if (ob->rotmode == ROT_MODE_QUAT) {
    if (!(lock & LOCK_ROTW)) {
      // The identity quaternion is (1, 0, 0, 0), so W rests at 1 while the other three rest at 0.
      ob->quat[0] = 1.0f;
    }
    for (int i = 0; i < 3; i++) {
      if (!(lock & LOCK_ROT[i])) {
        ob->quat[i + 1] = 0.0f;
      }
    }
  } else {
    for (int i = 0; i < 3; i++) {
      if (!(lock & LOCK_ROT[i])) {
        ob->rot[i] = 0.0f;
      }
    }
  }
}

/* Keeps the locked Euler components of the current rotation. */
void clear_rotation_keeping_locked_eulers(Object *ob)
{
  float eul[3];
  // The lock bits speak of X, Y and Z angles, which quaternions and axis-angle don't store. Both
  // are turned into XYZ Eulers, cleared there and converted back; the Euler modes use their stored
  // angles directly, in their own order.
  if (ob->rotmode == ROT_MODE_QUAT) {
    float mat[3][3];
    QVI_quat_to_m3(mat, ob->quat);
    QVI_m3_to_euler_order(eul, ROT_MODE_XYZ, mat);
  } else if (ob->rotmode == ROT_MODE_AXISANGLE) {
    QVI_axis_angle_to_euler_order(eul, ROT_MODE_XYZ, ob->rotAxis, ob->rotAngle);
  } else {
    QVI_v3_copy(eul, ob->rot);
  }
  for (int i = 0; i < 3; i++) {
    if (!(ob->protectflag & LOCK_ROT[i])) {
      eul[i] = 0.0f;
    }
  }
  if (ob->rotmode == ROT_MODE_QUAT) {
    // Read before the conversion overwrites the quaternion.
    const float old_w = ob->quat[0];
    QVI_euler_to_quat(ob->quat, eul);
    // A quaternion and its negative describe the same rotation. Restoring the sign of W keeps the
    // stored values on the side they were: an old W of -0.9 and a new one of 0.95 give -0.95.
    if ((old_w < 0.0f) != (ob->quat[0] < 0.0f)) {
      QVI_quat_scale(ob->quat, -1.0f);
    }
  } else if (ob->rotmode == ROT_MODE_AXISANGLE) {
    QVI_euler_order_to_axis_angle(ob->rotAxis, &ob->rotAngle, eul, ROT_MODE_XYZ);
  } else {
    QVI_v3_copy(ob->rot, eul);
  }
}

// With no rotation lock at all the stored values are simply reset. With a lock, OB_LOCK_ROT4D
// decides whether the bits apply to raw components or to Euler angles.
void clear_rotation(Object *ob)
{
  if (!(ob->protectflag & LOCK_ROT_ANY)) {
    if (ob->rotmode == ROT_MODE_QUAT) {
      QVI_quat_identity(ob->quat);
    } else if (ob->rotmode == ROT_MODE_AXISANGLE) {
      ob->rotAxis[0] = ob->rotAxis[2] = 0.0f;
      ob->rotAxis[1] = 1.0f;
      ob->rotAngle = 0.0f;
    } else {
      QVI_v3_zero(ob->rot);
    }
  } else if (ob->protectflag & OB_LOCK_ROT4D) {
    clear_rotation_per_component(ob);
  } else {
    clear_rotation_keeping_locked_eulers(ob);
  }
}

// Shared body of the three clear commands; the callback does the clearing and keyingset names what
// is keyed afterwards.
int clear_exec(bContext *C, void (*clear)(Object *), const char *keyingset)
{
  Scene *scene = CTX_get_scene(C);
  for (Object *ob : object_selected_editable_objects(C)) {
    // Objects in weight paint mode keep their transform and get no key, but are still tagged for
    // recalculation below.
    if (!(ob->mode & OB_MODE_WEIGHT_PAINT)) {
      clear(ob);
      ED_ObjectServiceHooks &h = ED_object_service_hooks;
      // The hooks may be unset, so both are tested before use. Keying comes after the clear so
      // that the cleared values are recorded, at the current frame.
      if (scene && h.autokey_allowed && h.builtin_keyingset_apply &&
          h.autokey_allowed(scene, &ob->id)) {
        h.builtin_keyingset_apply(C, ob, keyingset, float(scene->r.cfra));
      }
    }
    ob->recalc |= OB_RECALC_OB;
  }
  // Runs once, after all objects are tagged.
  object_scene_flush(scene);
  WM_notifier_add(C, NOTE_TRANSFORM, nullptr);
  return OPERATOR_FINISHED;
}

int location_clear_exec(bContext *C, wmOperator *)
{
  return clear_exec(C, clear_location, "Location");
}

int rotation_clear_exec(bContext *C, wmOperator *)
{
  return clear_exec(C, clear_rotation, "Rotation");
}

int scale_clear_exec(bContext *C, wmOperator *)
{
  return clear_exec(C, clear_scale, "Scaling");
}

int origin_clear_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  for (Object *ob : object_selected_editable_objects(C)) {
    // The parent-inverse offset only has meaning with a parent; other objects are tagged and
    // otherwise left alone.
    if (ob->parent) {
      float mat[3][3], v[3];
      QVI_m3_from_m4(mat, ob->parentinv);
      QVI_v3_negate(v, ob->loc);
      // The new translation is the rotation and scale part of parentinv applied to -loc, so
      // parentinv times loc gives zero and the object lands on its parent's origin. With an
      // identity part and loc (1, 2, 3) it is (-1, -2, -3).
      QVI_m3_transform_v3(mat, v);
      QVI_v3_copy(ob->parentinv[3], v);
    }
    ob->recalc |= OB_RECALC_OB;
  }
  object_scene_flush(scene);
  WM_notifier_add(C, NOTE_TRANSFORM, nullptr);
  return OPERATOR_FINISHED;
}

int visual_transform_apply_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  bool changed = false;
  for (Object *ob : object_selected_editable_objects(C)) {
    // The matrix is brought up to date first, because the next call takes the object's own
    // transform from it. The second evaluation rebuilds obmat from those new values.
    QKE_object_evaluate_transform(scene, ob);
    QKE_object_set_transform_from_matrix(ob, ob->obmat);
    QKE_object_evaluate_transform(scene, ob);
    changed = true;
  }
  // Reached with changed still false when the selection held no editable object.
  if (!changed) {
    return OPERATOR_CANCELLED;
  }
  WM_notifier_add(C, NOTE_TRANSFORM, nullptr);
  return OPERATOR_FINISHED;
}

/* ---- Applying ---- */

int real_users(const ID *id)
{
  return id->us - ((id->flag & ID_FLAG_FAKEUSER) ? 1 : 0);
}

// Accepts a null key and skips blocks without data. The data is read as totelem packed triples of
// floats, so the key must use that layout.
void key_blocks_transform(Key *key, const float mat[4][4])
{
  for (auto *kb = key ? static_cast<KeyBlock *>(key->block.first) : nullptr; kb; kb = kb->next) {
    auto *co = static_cast<float *>(kb->data);
    for (int i = 0; co && i < kb->totelem; i++) {
      QVI_m4_transform_point(mat, co + 3 * i);
    }
  }
}

// Transforms control points in place. Radii are multiplied on Bezier points only; a factor of 1
// leaves them unchanged, which is what a plain shift passes.
void curve_points_transform(ListBase *nurbs, const float mat[4][4], float radius_scale)
{
  for (auto *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
    if (nu->bezt) {
      for (int i = 0; i < nu->pntsu; i++) {
        BezTriple &bezt = nu->bezt[i];
        // Both handles are moved with the knot, so the shape of the segment follows the matrix.
        for (float *p : {bezt.vec[0], bezt.vec[1], bezt.vec[2]}) {
          QVI_m4_transform_point(mat, p);
        }
        bezt.radius *= radius_scale;
      }
    } else if (nu->bp) {
      // These points form a grid of pntsu by pntsv, stored as one array.
      for (int i = 0; i < nu->pntsu * nu->pntsv; i++) {
        QVI_m4_transform_point(mat, nu->bp[i].vec);
      }
    }
  }
}

// Returns the message to report, or null if the object may go ahead. Data with several real users
// is refused because changing it would alter the other objects too. Types without a case pass here
// and are skipped later by transform_apply.
const char *apply_refusal(Object *ob)
{
  switch (ob->type) {
  case OB_MESH:
    return real_users(static_cast<ID *>(ob->data)) > 1
               ? "Can't apply to a multi user mesh, doing nothing."
               : nullptr;
  case OB_CURVE:
  case OB_SURFACE: {
    auto *cu = static_cast<Curve *>(ob->data);
    if (real_users(&cu->id) > 1) {
      return "Can't apply to a multi user curve, doing nothing.";
    }
    return cu->key ? "Can't apply to a curve with vertex keys, doing nothing." : nullptr;
  }
  case OB_ARMATURE:
    return real_users(static_cast<ID *>(ob->data)) > 1
               ? "Can't apply to a multi user armature, doing nothing."
               : nullptr;
  default:
    return nullptr;
  }
}

// Bakes the chosen parts of the object's transform into its geometry, then resets those parts so
// they aren't applied twice. The flags come in the order location, scale, rotation; each command
// below sets a single one.
int transform_apply(bContext *C, wmOperator *op, bool apply_loc, bool apply_scale, bool apply_rot)
{
  Scene *scene = CTX_get_scene(C);
  const std::vector<Object *> objects = object_selected_editable_objects(C);
  // Every object is checked before any is changed, so one refusal cancels the whole command with
  // nothing half applied.
  for (Object *ob : objects) {
    if (!ob->data) {
      continue;
    }
    if (const char *refusal = apply_refusal(ob)) {
      QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", refusal);
      return OPERATOR_CANCELLED;
    }
  }
  bool changed = false;
  for (Object *ob : objects) {
    float rs[3][3];
    // rs holds just the parts being applied; for location alone it is the identity and the
    // geometry is only shifted.
    if (apply_scale && apply_rot) {
      QKE_object_rot_scale_to_mat3(ob, rs);
    } else if (apply_scale) {
      QKE_object_scale_matrix3(ob, rs);
    } else if (apply_rot) {
      QKE_object_rotation_matrix3(ob, rs);
    } else {
      QVI_m3_identity(rs);
    }
    float mat[4][4];
    QVI_m4_from_m3(mat, rs);
    if (apply_loc) {
      QVI_v3_copy(mat[3], ob->loc);
      if (!(apply_scale && apply_rot)) {
        /* The location must land where the transform still applied would have put it. */
        float full[3][3], inv[3][3], correction[3][3];
        QKE_object_rot_scale_to_mat3(ob, full);
        QVI_m3_invert(inv, full);
        QVI_m3_mul(correction, inv, rs);
        // For location alone, rotation and scale still act on the shifted points, so the shift is
        // passed through their inverse. With loc (4, 0, 0) and scale 2 it becomes (2, 0, 0): a
        // point at x = 1 was at 4 + 2 = 6 and is now at 2 * (1 + 2) = 6.
        QVI_m3_transform_v3(correction, mat[3]);
      }
    }
    if (ob->type == OB_MESH && ob->data) {
      auto *me = static_cast<Mesh *>(ob->data);
      for (int i = 0; i < me->totvert; i++) {
        QVI_m4_transform_point(mat, me->mvert[i].co);
      }
      // Key blocks hold their own coordinates and need the same matrix, or the shapes would no
      // longer fit the mesh.
      key_blocks_transform(me->key, mat);
      // Rotation and scale change the directions of the faces, so normals are rebuilt from the new
      // positions.
      QKE_mesh_compute_normals(me->mvert, me->totvert, me->mface, me->totface, nullptr);
    } else if ((ob->type == OB_CURVE || ob->type == OB_SURFACE) && ob->data) {
      // A unit vector along the diagonal. Its length after rs serves as one scale factor for the
      // radii: 2 for a scale of (2, 2, 2), 1 for a pure rotation and about 2.45 for (1, 1, 4).
      const float third[3] = {0.57735026f, 0.57735026f, 0.57735026f};
      float scaled[3];
      QVI_m3_transform_v3_to(scaled, rs, third);
      curve_points_transform(&static_cast<Curve *>(ob->data)->nurb, mat, QVI_v3_length(scaled));
    } else if (ob->type == OB_ARMATURE && ob->data) {
      ED_armature_apply_object_matrix(ob, mat);
    } else {
      // Nothing took over the transform for this type, so the resets below must be skipped or the
      // object would lose it.
      continue;
    }
    if (apply_loc) {
      QVI_v3_zero(ob->loc);
    }
    if (apply_scale) {
      ob->size[0] = ob->size[1] = ob->size[2] = 1.0f;
    }
    if (apply_rot) {
      // All rotation forms are reset, whichever one rotmode selects, so a later change of mode
      // doesn't bring an old rotation back.
      QVI_v3_zero(ob->rot);
      QVI_quat_identity(ob->quat);
      ob->rotAxis[0] = ob->rotAxis[2] = 0.0f;
      ob->rotAxis[1] = 1.0f;
      ob->rotAngle = 0.0f;
    }
    // obmat must reflect the reset values before the children are fixed, because their new parent
    // inverse is computed from the parent's state.
    QKE_object_evaluate_transform(scene, ob);
    object_children_parent_inverse_fix(ob, scene, CTX_get_main(C));
    // Both flags are needed: the object's transform and its geometry have changed.
    ob->recalc |= OB_RECALC_OB | OB_RECALC_DATA;
    changed = true;
  }
  if (!changed) {
    return OPERATOR_CANCELLED;
  }
  WM_notifier_add(C, NOTE_TRANSFORM, nullptr);
  return OPERATOR_FINISHED;
}

int location_apply_exec(bContext *C, wmOperator *op)
{
  return transform_apply(C, op, true, false, false);
}

int scale_apply_exec(bContext *C, wmOperator *op)
{
  return transform_apply(C, op, false, true, false);
}

int rotation_apply_exec(bContext *C, wmOperator *op)
{
  return transform_apply(C, op, false, false, true);
}

/* ---- Origin ---- */

void minmax_point(const float p[3], float min[3], float max[3])
{
  // The caller seeds min with FLT_MAX and max with -FLT_MAX, so the first point sets both.
  for (int i = 0; i < 3; i++) {
    min[i] = std::fmin(min[i], p[i]);
    max[i] = std::fmax(max[i], p[i]);
  }
}

// Gives the middle per axis: -1 and 3 yield 1. If min is still above max no point was seen, and
// the axis gets 0, so empty geometry has a zero centre.
void box_middle(const float min[3], const float max[3], float r_mid[3])
{
  for (int i = 0; i < 3; i++) {
    r_mid[i] = min[i] <= max[i] ? 0.5f * (min[i] + max[i]) : 0.0f;
  }
}

// Widens a box the caller has already seeded. Bezier handles count as well as knots, so a long
// handle shifts the middle even where the curve doesn't reach it.
void curve_minmax(ListBase *nurbs, float min[3], float max[3])
{
  for (auto *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
    if (nu->bezt) {
      for (int i = 0; i < nu->pntsu; i++) {
        for (const float *p : nu->bezt[i].vec) {
          minmax_point(p, min, max);
        }
      }
    } else if (nu->bp) {
      for (int i = 0; i < nu->pntsu * nu->pntsv; i++) {
        minmax_point(nu->bp[i].vec, min, max);
      }
    }
  }
}

// Subtracts offset from each point through a pure translation matrix, so a point lying at offset
// ends up at zero.
void curve_points_offset(ListBase *nurbs, const float offset[3])
{
  float mat[4][4];
  QVI_m4_identity(mat);
  QVI_v3_negate(mat[3], offset);
  curve_points_transform(nurbs, mat, 1.0f);
}

/* The cursor in ob's local space. */
void cursor_local(Scene *scene, View3D *v3d, Object *ob, float r_co[3])
{
  // Also refreshes ob->imat, and relies on ob->obmat being current.
  QVI_m4_invert(ob->imat, ob->obmat);
  QVI_v3_copy(r_co, ED_view3d_cursor_location(scene, v3d));
  QVI_m4_transform_point(ob->imat, r_co);
}

/* Moves ob by its local centre c so the geometry stays in place. */
void object_move_by_centre(Scene *scene, Main *main, Object *ob, const float centre[3])
{
  float mat[3][3], d[3];
  // Only the 3x3 part is used, because centre is a displacement here and not a position. For an
  // unparented object at x = 1 with scale 2, a centre at x = 3 adds 6, giving 7, which is where
  // that point was before the shift.
  QVI_m3_from_m4(mat, ob->obmat);
  QVI_m3_transform_v3_to(d, mat, centre);
  QVI_v3_add(ob->loc, ob->loc, d);
  // Evaluated before the fix, which needs the moved parent to work out the children's new
  // inverses.
  QKE_object_evaluate_transform(scene, ob);
  object_children_parent_inverse_fix(ob, scene, main);
}

// Gathers the average and the bounding box in one pass. For vertices at x = 0, 0 and 3 the median
// is 1 and the box middle 1.5. A mesh without vertices gives zero either way.
void editmesh_centre(EditMesh *em, bool median, float r_centre[3])
{
  float min[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, max[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  float sum[3] = {0.0f, 0.0f, 0.0f};
  int count = 0;
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    QVI_v3_add(sum, sum, eve->co);
    minmax_point(eve->co, min, max);
    count++;
  }
  if (median) {
    QVI_v3_scale(sum, sum, count ? 1.0f / float(count) : 0.0f);
    QVI_v3_copy(r_centre, sum);
  } else {
    box_middle(min, max, r_centre);
  }
}

// Shifts geometry by minus a local centre and, unless the geometry is being moved to the origin,
// moves the object by the same centre so that it stays in place. An edited mesh is handled first,
// then the selected objects; linked or shared data that can't be changed is counted and reported
// at the end.
int origin_set_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Main *main = CTX_get_main(C);
  View3D *v3d = CTX_get_view3d_space(C);
  Object *obedit = CTX_get_edit_object(C);
  const int centermode = RNA_enum_get(op->ptr, "type");
  // The 3D view supplies the pivot setting and the cursor, so the command can't run without one.
  if (!scene || scene->id.lib || !v3d) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s",
                                  "Operation cannot be performed on Lib data");
    return OPERATOR_CANCELLED;
  }
  // In edit mode the object itself stays put, which leaves moving the geometry as the one choice.
  if (obedit && centermode != ORIGIN_GEOMETRY_TO_ORIGIN) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s",
                                  "Operation cannot be performed in EditMode");
    return OPERATOR_CANCELLED;
  }
  int changed = 0, lib_errors = 0, multiuser_errors = 0;
  if (obedit && obedit->type == OB_MESH) {
    if (EditMesh *em = static_cast<Mesh *>(obedit->data)->edit_mesh) {
      float centre[3];
      editmesh_centre(em, v3d->around == PIVOT_MEDIAN, centre);
      for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
        QVI_v3_sub(eve->co, eve->co, centre);
      }
      EM_normals_recompute(em);
      changed++;
      // The edit mesh changed outside the object loop, which skips meshes in edit mode, so its
      // data is tagged here.
      DAG_tag_id_and_flush(static_cast<ID *>(obedit->data), OB_RECALC_DATA);
    }
  }
  const std::vector<Object *> objects = object_selected_editable_objects(C);
  // done holds objects already dealt with, including those handled as fellow users of a mesh.
  // meshes_done keeps a shared mesh from being shifted twice.
  std::set<Object *> done;
  std::set<void *> meshes_done;
  for (Object *ob : objects) {
    if (done.count(ob) || !ob->data) {
      continue;
    }
    done.insert(ob);
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float min[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, max[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool stop = false, processed = true;
    if (ob->type == OB_MESH && !obedit) {
      auto *me = static_cast<Mesh *>(ob->data);
      if (me->id.lib) {
        lib_errors++;
        continue;
      }
      // Matters for geometry to origin, where other users of the mesh aren't entered in done and
      // get here on their own turn.
      if (meshes_done.count(me)) {
        continue;
      }
      if (centermode == ORIGIN_TO_CURSOR) {
        cursor_local(scene, v3d, ob, centre);
      } else {
        for (int i = 0; i < me->totvert; i++) {
          minmax_point(me->mvert[i].co, min, max);
        }
        // In object mode the centre is the middle of the bounding box; the view's pivot setting is
        // not consulted.
        box_middle(min, max, centre);
      }
      float mat[4][4];
      QVI_m4_identity(mat);
      QVI_v3_negate(mat[3], centre);
      // Vertices and key blocks are shifted by the same amount, so the shapes keep their offsets
      // from the mesh.
      for (int i = 0; i < me->totvert; i++) {
        QVI_v3_sub(me->mvert[i].co, me->mvert[i].co, centre);
      }
      key_blocks_transform(me->key, mat);
      meshes_done.insert(me);
      if (centermode != ORIGIN_GEOMETRY_TO_ORIGIN) {
        object_move_by_centre(scene, main, ob, centre);
        // The mesh has shifted for its other users in the selection too. Each is moved by the same
        // local centre through its own matrix, so differently rotated or scaled users also stay in
        // place.
        for (Object *other : objects) {
          if (other != ob && other->data == me && !done.count(other)) {
            done.insert(other);
            // Tagged here because the outer loop skips objects in done and won't reach the tagging
            // at its end.
            other->recalc = OB_RECALC_OB | OB_RECALC_DATA;
            object_move_by_centre(scene, main, other, centre);
          }
        }
      }
      changed++;
    } else if (ob->type == OB_CURVE || ob->type == OB_SURFACE) {
      auto *cu = static_cast<Curve *>(ob->data);
      if (cu->id.lib) {
        lib_errors++;
        continue;
      }
      // While this curve is being edited its points live in a separate list, and that is the one
      // to shift.
      ListBase *nurbs = ob == obedit && cu->editnurb ? cu->editnurb : &cu->nurb;
      if (centermode == ORIGIN_TO_CURSOR) {
        cursor_local(scene, v3d, ob, centre);
        // A curve without CU_3D is flat, so the cursor's height is dropped and the points stay in
        // their plane.
        if (!(cu->flag & CU_3D)) {
          centre[2] = 0.0f;
        }
      } else {
        curve_minmax(nurbs, min, max);
        box_middle(min, max, centre);
      }
      curve_points_offset(nurbs, centre);
      // Outside edit mode, the object is moved to make up for the shifted points.
      if (centermode != ORIGIN_GEOMETRY_TO_ORIGIN && !obedit) {
        object_move_by_centre(scene, main, ob, centre);
      }
      changed++;
      if (ob == obedit) {
        if (centermode == ORIGIN_GEOMETRY_TO_ORIGIN) {
          DAG_tag_id_and_flush(&cu->id, OB_RECALC_DATA);
        }
        // Once the edited curve is handled the remaining selection is left alone.
        stop = true;
      }
    } else if (ob->type == OB_TEXT) {
      auto *cu = static_cast<Curve *>(ob->data);
      // Without a bounding box there is no size to work from; the object is neither changed nor
      // tagged nor counted as an error.
      if (!cu->bb) {
        processed = false;
      } else if (cu->id.lib) {
        lib_errors++;
        continue;
      } else {
        const float(*bb)[3] = cu->bb->vec;
        // Guards the division; a size of 0 is treated as 1.
        const float fsize = cu->fsize != 0.0f ? cu->fsize : 1.0f;
        // Text is centred through its offsets, not by moving points or the object. They are in
        // units of the text size: a box 4 wide at size 2 gives xof = -0.5 * 4 / 2 = -1.
        cu->xof = -0.5f * (bb[4][0] - bb[0][0]) / fsize;
        cu->yof = (-0.5f - 0.5f * (bb[0][1] - bb[2][1])) / fsize;
        changed++;
      }
    } else if (ob->type == OB_ARMATURE) {
      ID *arm = static_cast<ID *>(ob->data);
      if (arm->lib) {
        lib_errors++;
        continue;
      }
      // Shared armatures are counted and skipped. Unlike for meshes, there is no step here that
      // moves the other users along.
      if (real_users(arm) > 1) {
        multiuser_errors++;
        continue;
      }
      ED_armature_origin_set(scene, v3d, ob, centermode);
      changed++;
      // The object may have moved, so it is evaluated again before its children are given new
      // inverses.
      QKE_object_evaluate_transform(scene, ob);
      object_children_parent_inverse_fix(ob, scene, main);
      stop = obedit != nullptr;
    } else {
      processed = false;
    }
    // Objects of unhandled types keep their recalc flags untouched.
    if (processed) {
      ob->recalc = OB_RECALC_OB | OB_RECALC_DATA;
    }
    if (stop) {
      break;
    }
  }
  if (changed) {
    object_scene_flush(scene);
    WM_notifier_add(C, NOTE_TRANSFORM, nullptr);
  }
  const int errors = lib_errors + multiuser_errors;
  // Skipped objects lead to warnings, not to a cancel. Two linked objects, one shared armature and
  // four changes read "3 Object(s) Not Centered, 4 Changed:", followed by a line for each kind.
  if (errors) {
    QKE_report_list_add_formatted(op->reports, RPT_WARNING,
                                  "%i Object(s) Not Centered, %i Changed:", errors, changed);
    if (lib_errors) {
      QKE_report_list_add_formatted(op->reports, RPT_WARNING, "|%i linked library objects",
                                    lib_errors);
    }
    if (multiuser_errors) {
      QKE_report_list_add_formatted(op->reports, RPT_WARNING, "|%i multiuser armature object(s)",
                                    multiuser_errors);
    }
  }
  return OPERATOR_FINISHED;
}

} // namespace

// Keeps direct children in place after ob has moved. It must run once ob has been evaluated and
// while each child's obmat still holds its old world matrix. Deeper descendants need no change,
// since their own parent doesn't move. With a null main it does nothing.
void object_children_parent_inverse_fix(Object *ob, Scene *scene, Main *main)
{
  for (auto *child = main ? static_cast<Object *>(main->objects.first) : nullptr; child;
       child = static_cast<Object *>(child->id.next)) {
    if (child->parent != ob) {
      continue;
    }
    // The child's own transform takes over its world matrix; the inverse set below cancels the
    // parent's part, so the two together give the old placement.
    QKE_object_set_transform_from_matrix(child, child->obmat);
    // A scratch object that receives the matrix coming from the parent alone; it isn't added to
    // main.
    Object work;
    QKE_object_evaluate_parent_only(scene, child, &work);
    QVI_m4_invert(child->parentinv, work.obmat);
  }
}

void OBJECT_OT_location_clear(wmOperatorType *ot)
{
  object_operator_define(ot, "Clear Location", "OBJECT_OT_location_clear",
                         "Clear the object's location", location_clear_exec,
                         object_poll_active_editable);
}

void OBJECT_OT_rotation_clear(wmOperatorType *ot)
{
  object_operator_define(ot, "Clear Rotation", "OBJECT_OT_rotation_clear",
                         "Clear the object's rotation", rotation_clear_exec,
                         object_poll_active_editable);
}

void OBJECT_OT_scale_clear(wmOperatorType *ot)
{
  object_operator_define(ot, "Clear Scale", "OBJECT_OT_scale_clear", "Clear the object's scale",
                         scale_clear_exec, object_poll_active_editable);
}

void OBJECT_OT_origin_clear(wmOperatorType *ot)
{
  object_operator_define(ot, "Clear Origin", "OBJECT_OT_origin_clear", "Clear the object's origin",
                         origin_clear_exec, object_poll_active_editable);
}

void OBJECT_OT_visual_transform_apply(wmOperatorType *ot)
{
  object_operator_define(ot, "Apply Visual Transform", "OBJECT_OT_visual_transform_apply",
                         "Apply the object's visual transformation to its data",
                         visual_transform_apply_exec, object_poll_active_editable);
}

void OBJECT_OT_location_apply(wmOperatorType *ot)
{
  object_operator_define(ot, "Apply Location", "OBJECT_OT_location_apply",
                         "Apply the object's location to its data", location_apply_exec,
                         object_poll_active_editable);
}

void OBJECT_OT_scale_apply(wmOperatorType *ot)
{
  object_operator_define(ot, "Apply Scale", "OBJECT_OT_scale_apply",
                         "Apply the object's scale to its data", scale_apply_exec,
                         object_poll_active_editable);
}

void OBJECT_OT_rotation_apply(wmOperatorType *ot)
{
  object_operator_define(ot, "Apply Rotation", "OBJECT_OT_rotation_apply",
                         "Apply the object's rotation to its data", rotation_apply_exec,
                         object_poll_active_editable);
}

void OBJECT_OT_origin_set(wmOperatorType *ot)
{
  // Static, so the table outlives this call; the entry with null names marks its end.
  static const EnumPropertyItem types[] = {
      {ORIGIN_GEOMETRY_TO_ORIGIN, "GEOMETRY_ORIGIN", 0, "Geometry to Origin",
       "Move object geometry to object origin"},
      {ORIGIN_TO_GEOMETRY, "ORIGIN_GEOMETRY", 0, "Origin to Geometry",
       "Move object origin to center of object geometry"},
      {ORIGIN_TO_CURSOR, "ORIGIN_CURSOR", 0, "Origin to 3D Cursor",
       "Move object origin to position of the 3d cursor"},
      {0, nullptr, 0, nullptr, nullptr}};
  // Uses the 3D view poll, unlike the other commands here, since origin_set_exec refuses to run
  // without a view.
  object_operator_define(
      ot, "Set Origin", "OBJECT_OT_origin_set",
      "Set the object's origin, by either moving the data, or set to center of data, or use 3d "
      "cursor",
      origin_set_exec, object_poll_view3d);
  // Invoking opens a menu built from menu_prop, so the user picks the type before origin_set_exec
  // reads it.
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", types, 0, "Type", "");
}
