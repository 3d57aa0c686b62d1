/* Projections of the selected faces' corners straight from their positions: onto a sphere, a
 * cylinder or a cube, or through the 3D view or its camera; then the bounds options fit the
 * result into the image. A face whose projection comes out non-finite (a zero radius, a
 * degenerate camera) keeps its UVs. */
#include "ED_uvedit.h"
#include "uvedit_intern.h"
#include "uvedit_unwrap_intern.h"

#include "ED_image.h"
#include "ED_screen.h"
#include "ED_view3d.h"
#include "EM_editmesh.h"
#include "QKE_context.h"
#include "QVI_math.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_uvproject.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

/* View3D.around values the centre tells apart. */
constexpr short AROUND_BOUNDBOX = 0;
constexpr short AROUND_CURSOR = 1;

/* uv(co, out) for each corner into scratch; the face takes them only when all are finite
 * (then true). */
template<typename Fn> bool project_face(EditMeshFace *efa, MTFace *tf, int corners, Fn uv)
{
  // The UVs are gathered here first and written in a second loop, so a corner that fails late
  // leaves no half-projected face: if the third of four corners gives NaN, the first two are still
  // untouched. Corners are visited in order from 0, which the counter in cube_project relies on.
  float out[4][2];
  for (int i = 0; i < corners; i++) {
    uv(em_face_vert(efa, i)->co, out[i]);
    if (!std::isfinite(out[i][0]) || !std::isfinite(out[i][1])) {
      return false;
    }
  }
  for (int i = 0; i < corners; i++) {
    tf->uv[i][0] = out[i][0];
    tf->uv[i][1] = out[i][1];
  }
  return true;
}

// Picks the point that uvproj_round_project subtracts from each corner before its matrix is
// applied. Without a 3D view the bounding box is used, so the cursor branch always has a view to
// pass on.
void uvproj_centre(bContext *C, Scene *scene, Object *obedit, EditMesh *em, float r_centre[3])
{
  View3D *v3d = CTX_get_view3d_space(C);
  const short around = v3d ? v3d->around : AROUND_BOUNDBOX;
  if (around == AROUND_CURSOR) {
    const float *cursor = ED_view3d_cursor_location(scene, v3d);
    for (int k = 0; k < 3; k++) {
      r_centre[k] = cursor[k] - obedit->obmat[3][k];
    }
    return;
  }
  // Other pivot settings map around the object's own origin, which is zero in the coordinates of
  // the corners.
  if (around != AROUND_BOUNDBOX) {
    r_centre[0] = r_centre[1] = r_centre[2] = 0.0f;
    return;
  }
  // The limits start inverted so that the first corner replaces them. With no selected face they
  // stay as they are, and the centre comes out as (1e20 - 1e20) / 2 = 0.
  float min[3] = {1e20f, 1e20f, 1e20f}, max[3] = {-1e20f, -1e20f, -1e20f};
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    if (!(efa->select & EM_SELECT)) {
      continue;
    }
    for (int i = 0; i < (efa->v4 ? 4 : 3); i++) {
      const float *co = em_face_vert(efa, i)->co;
      for (int k = 0; k < 3; k++) {
        min[k] = std::min(min[k], co[k]);
        max[k] = std::max(max[k], co[k]);
      }
    }
  }
  // The middle of the box, not the mean of the corners, so a densely divided area does not pull
  // the centre: x from -1 to 3 gives 1.
  for (int k = 0; k < 3; k++) {
    r_centre[k] = (min[k] + max[k]) / 2.0f;
  }
}

/* Object rotation, then the view's, then a turn by side degrees about z and a tilt by up
 * degrees about x, scaled by 1 / radius; translations dropped. */
void uvproj_rotation_matrix(float r_mat[4][4], const RegionView3D *rv3d, const Object *obedit,
                            float up_angle, float side_angle, float radius)
{
  // Only the 3x3 parts of side and up are filled. With row 3 of view and object cleared below, the
  // product turns and scales but does not move, and its [3][3] is 0, so it does not suit a
  // perspective divide.
  float view[4][4], object[4][4], side[4][4] = {}, up[4][4] = {};
  if (rv3d) {
    QVI_m4_copy(view, rv3d->viewmat);
  } else {
    QVI_m4_identity(view);
  }
  QVI_m4_copy(object, obedit->obmat);
  for (int k = 0; k < 4; k++) {
    view[3][k] = object[3][k] = 0.0f;
  }
  // The added half turn means that a side angle of 0 gives cos = -1 and sin = 0, which negates x
  // and y and keeps z. A side angle of 90 gives cos = 0 and sin = -1.
  const float s = (side_angle + 180.0f) * float(M_PI) / 180.0f;
  side[0][0] = std::cos(s);
  side[0][1] = -std::sin(s);
  side[1][0] = std::sin(s);
  side[1][1] = std::cos(s);
  side[2][2] = 1.0f;
  // Each entry of up carries 1 / radius, so a radius of 2 halves the projected positions. A radius
  // of 0 makes entries infinite or NaN, which uvproj_round_project tests for before it maps
  // anything.
  const float t = up_angle * float(M_PI) / 180.0f;
  up[0][0] = 1.0f / radius;
  up[1][1] = std::cos(t) / radius;
  up[1][2] = -std::sin(t) / radius;
  up[2][1] = std::sin(t) / radius;
  up[2][2] = std::cos(t) / radius;
  QVI_m4_mul_chain(r_mat, up, side, view, object);
}

// Builds the matrix for the sphere and cylinder from the operator's direction, align and radius
// properties.
void uvproj_transform(bContext *C, wmOperator *op, Object *obedit, float r_mat[4][4])
{
  // Looked up before it is read because the sphere operator defines no radius property; it then
  // works with 1.
  const float radius = RNA_struct_lookup_property(op->ptr, "radius") ?
                           RNA_float_get(op->ptr, "radius") :
                           1.0f;
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  // The align property counts only in case 1, where the value 1 gives a side angle of 0 and the
  // other value 90. The last choice leaves out the view, the object's rotation and the radius
  // alike.
  switch (RNA_enum_get(op->ptr, "direction")) {
    case 0:
      uvproj_rotation_matrix(r_mat, rv3d, obedit, 90.0f, 0.0f, radius);
      break;
    case 1:
      uvproj_rotation_matrix(r_mat, rv3d, obedit, 0.0f,
                             RNA_enum_get(op->ptr, "align") == 1 ? 0.0f : 90.0f, radius);
      break;
    default:
      QVI_m4_identity(r_mat);
      break;
  }
}

/* The corner with the largest u (the first on ties) stays; corners more than half a turn below
 * it come round, so a face across the back seam stays in one piece. */
void uvproj_wrap_seam(MTFace *tf, int corners)
{
  int top = 0;
  for (int i = 1; i < corners; i++) {
    if (tf->uv[i][0] > tf->uv[top][0]) {
      top = i;
    }
  }
  // The top corner is skipped, so its u stays a fixed reference while the others change. With u
  // values 0.95, 0.05 and 0.98 the top is 0.98; 0.05 lies 0.93 below it and becomes 1.05, while
  // 0.95 stays. The result may thus pass 1.
  for (int i = 0; i < corners; i++) {
    if (i != top && tf->uv[top][0] - tf->uv[i][0] > 0.5f) {
      tf->uv[i][0] += 1.0f;
    }
  }
}

/* Scales u (or v) about the image centre so the UVs keep the active face image's aspect. */
void uvproj_correct_aspect(EditMesh *em)
{
  // Both start equal, so without an active face, or one with UVs, the equality test below ends the
  // function and nothing is scaled.
  float aspx = 1.0f, aspy = 1.0f;
  if (EditMeshFace *active = EM_active_face_get(em, 1)) {
    if (MTFace *tf = ED_uvedit_face_uv(em, active)) {
      ED_image_uv_aspect(tf->tpage, &aspx, &aspy);
    }
  }
  if (aspx == aspy) {
    return;
  }
  const bool scale_u = aspy < aspx;
  // The smaller aspect over the larger, so positive aspects only shrink an axis. With aspx 2 and
  // aspy 1 the factor is 0.5 on u: 1.0 becomes 0.75 and 0.0 becomes 0.25.
  const float factor = scale_u ? aspy / aspx : aspx / aspy;
  // A NaN aspect is not equal to anything, so it gets past the test above and is stopped here
  // before it can reach the UVs.
  if (!std::isfinite(factor)) {
    return;
  }
  const int axis = scale_u ? 0 : 1;
  uvedit_foreach_projected_face(em, [&](EditMeshFace *, MTFace *tf, int corners) {
    for (int i = 0; i < corners; i++) {
      tf->uv[i][axis] = (tf->uv[i][axis] - 0.5f) * factor + 0.5f;
    }
  });
}

/* d over the extent w; a zero extent maps everything to 0. An extent so small that its inverse
 * overflows divides instead, which keeps the result in [0, 1]. */
float bounds_scaled(float d, float w)
{
  // The negated comparison sends a NaN extent this way too. For a zero extent d is also 0, and the
  // product avoids 0 / 0.
  if (!(w > 0.0f)) {
    return d * w;
  }
  // For w = 1e-39 the inverse is beyond the float range and becomes infinite; d = 0 would then
  // give 0 * inf = NaN, while d / w gives 0.
  const float inv = 1.0f / w;
  return std::isfinite(inv) ? d * inv : d / w;
}

// The aspect correction comes first because the bounds have to be measured on, or clipped from,
// the corrected UVs. When both bounds options are set, scaling wins and clipping is not read.
void uvproj_apply_bounds(wmOperator *op, EditMesh *em)
{
  if (RNA_boolean_get(op->ptr, "correct_aspect")) {
    uvproj_correct_aspect(em);
  }
  if (RNA_boolean_get(op->ptr, "scale_to_bounds")) {
    // The limits span all projected faces together, so the faces keep their places relative to
    // each other. That takes two passes: no UV may change before the last corner has been
    // measured.
    float min[2] = {1e30f, 1e30f}, max[2] = {-1e30f, -1e30f};
    uvedit_foreach_projected_face(em, [&](EditMeshFace *, MTFace *tf, int corners) {
      for (int i = 0; i < corners; i++) {
        for (int k = 0; k < 2; k++) {
          min[k] = std::min(min[k], tf->uv[i][k]);
          max[k] = std::max(max[k], tf->uv[i][k]);
        }
      }
    });
    const float w[2] = {max[0] - min[0], max[1] - min[1]};
    // Each axis has its own extent. With u running from 2 to 6, w is 4 and u = 3 becomes (3 - 2) /
    // 4 = 0.25.
    uvedit_foreach_projected_face(em, [&](EditMeshFace *, MTFace *tf, int corners) {
      for (int i = 0; i < corners; i++) {
        for (int k = 0; k < 2; k++) {
          tf->uv[i][k] = bounds_scaled(tf->uv[i][k] - min[k], w[k]);
        }
      }
    });
  } else if (RNA_boolean_get(op->ptr, "clip_to_bounds")) {
    // Clipping moves each corner by itself, so a face that crosses the border changes shape: a u
    // of 1.3 becomes 1.0 while a neighbour at 0.8 stays.
    uvedit_foreach_projected_face(em, [](EditMeshFace *, MTFace *tf, int corners) {
      for (int i = 0; i < corners; i++) {
        for (int k = 0; k < 2; k++) {
          tf->uv[i][k] = std::clamp(tf->uv[i][k], 0.0f, 1.0f);
        }
      }
    });
  }
}

using ProjectFn = void (*)(bContext *, wmOperator *, Scene *, Object *, EditMesh *);

/* Every projection: UVs made when missing (else CANCELLED), the corners mapped, the bounds
 * options applied, the change sent. */
template<ProjectFn project> int uvproj_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Object *obedit = CTX_get_edit_object(C);
  if (!ED_uvedit_ensure_layer(C, scene, obedit)) {
    return OPERATOR_CANCELLED;
  }
  EditMesh *em = uvedit_edit_mesh(obedit);
  // A projection reports no failure. Faces it leaves alone keep their old UVs, and the bounds step
  // still runs over the mesh afterwards.
  project(C, op, scene, obedit, em);
  uvproj_apply_bounds(op, em);
  return uvedit_uvs_changed(C, obedit);
}

/* The sphere and cylinder: the mapping of each corner relative to the centre through the
 * direction's matrix, then the seam fix. */
template<void (*mapping)(float *, float *, float, float, float)>
void uvproj_round_project(bContext *C, wmOperator *op, Scene *scene, Object *obedit,
                          EditMesh *em)
{
  float mat[4][4], centre[3];
  uvproj_transform(C, op, obedit, mat);
  uvproj_centre(C, scene, obedit, em, centre);
  /* A zero radius gives no direction to map by. */
  if (!std::all_of(&mat[0][0], &mat[0][0] + 16, [](float x) { return std::isfinite(x); })) {
    return;
  }
  uvedit_foreach_projected_face(em, [&](EditMeshFace *efa, MTFace *tf, int corners) {
    const bool projected = project_face(efa, tf, corners, [&](const float co[3], float uv[2]) {
      float p[3] = {co[0] - centre[0], co[1] - centre[1], co[2] - centre[2]};
      QVI_m4_transform_point_to(p, mat, p);
      mapping(&uv[0], &uv[1], p[0], p[1], p[2]);
      // A u of exactly 1 is the same place as 0, so it is brought down before the seam fix. Beside
      // a corner at 0.9 the fix lifts it back to 1.0; beside one at 0.1 it stays 0.
      if (uv[0] >= 1.0f) {
        uv[0] -= 1.0f;
      }
    });
    // Only for freshly projected faces: the seam fix would otherwise shift UVs the face was meant
    // to keep.
    if (projected) {
      uvproj_wrap_seam(tf, corners);
    }
  });
}

// Projects each face along the axis its normal points along most, dropping that coordinate and
// using the other two as u and v. Only the object's translation is added; its rotation plays no
// part.
void cube_project(bContext *, wmOperator *op, Scene *, Object *obedit, EditMesh *em)
{
  const float s = RNA_float_get(op->ptr, "cube_size");
  const float *loc = obedit->obmat[3];
  uvedit_foreach_projected_face(em, [&](EditMeshFace *efa, MTFace *tf, int corners) {
    float n[3];
    // The normal comes from the first three corners, also for a quad. The signs are dropped next,
    // so opposite sides of the cube use the same pair of axes.
    QVI_v3_tri_normal(n, efa->v1->co, efa->v2->co, efa->v3->co);
    for (float &c : n) {
      c = std::fabs(c);
    }
    int a = 1, b = 2; /* facing x */
    // Ties go to z first and then to y: a normal of (0.7, 0, 0.7) is taken as facing z and maps x
    // and y. A zero normal ends up here too.
    if (n[2] >= n[0] && n[2] >= n[1]) {
      a = 0, b = 1;
    } else if (n[1] >= n[0] && n[1] >= n[2]) {
      a = 0, b = 2;
    }
    float first[2] = {0.0f, 0.0f};
    int corner = 0;
    project_face(efa, tf, corners, [&](const float co[3], float uv[2]) {
      uv[0] = 0.5f * s * (co[a] + loc[a]) + 0.5f;
      uv[1] = 0.5f * s * (co[b] + loc[b]) + 0.5f;
      // The whole tiles of the first corner are taken off every corner, so the face moves as one
      // piece and starts inside the image. With s = 1 and no translation, x = 3 gives 2.0, hence
      // 0.0, and x = 5 gives 3.0, hence 1.0.
      if (corner++ == 0) {
        first[0] = std::floor(uv[0]);
        first[1] = std::floor(uv[1]);
      }
      uv[0] -= first[0];
      uv[1] -= first[1];
    });
  });
}

void project_from_view(bContext *C, wmOperator *op, Scene *scene, Object *obedit,
                       EditMesh *em)
{
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  View3D *v3d = CTX_get_view3d_space(C);
  ARegion *region = CTX_get_region(C);
  Object *camera = v3d ? v3d->camera : nullptr;
  // The camera is used only while the view looks through it and the object really is a camera;
  // otherwise the plain view projection below applies.
  const bool use_camera = rv3d && rv3d->persp == RV3D_CAMOB && camera &&
                          camera->type == OB_CAMERA;

  // Tested first, so the orthographic option also wins in a camera view. The matrix matches the
  // equator direction with a radius of 1.
  if (RNA_boolean_get(op->ptr, "orthographic")) {
    float mat[4][4];
    uvproj_rotation_matrix(mat, rv3d, obedit, 90.0f, 0.0f, 1.0f);
    uvedit_foreach_projected_face(em, [&](EditMeshFace *efa, MTFace *tf, int corners) {
      project_face(efa, tf, corners, [&](const float co[3], float uv[2]) {
        QVI_uvproject_from_view_ortho(uv, co, mat);
      });
    });
  } else if (use_camera) {
    /* No camera info (a camera matrix without inverse) projects nothing. */
    UvCameraInfo *uci = QVI_uvproject_camera_info(camera, obedit->obmat, float(scene->r.xsch),
                                                  float(scene->r.ysch));
    if (uci) {
      uvedit_foreach_projected_face(em, [&](EditMeshFace *efa, MTFace *tf, int corners) {
        project_face(efa, tf, corners, [&](const float co[3], float uv[2]) {
          QVI_uvproject_from_camera(uv, co, uci);
        });
      });
      // The info belongs to this function and is freed only after the last face, since the lambda
      // above reads it for each corner.
      QVI_uvproject_camera_info_free(uci);
    }
  } else if (rv3d) {
    const float width = region ? float(region->winx) : 0.0f;
    const float height = region ? float(region->winy) : 0.0f;
    uvedit_foreach_projected_face(em, [&](EditMeshFace *efa, MTFace *tf, int corners) {
      project_face(efa, tf, corners, [&](const float co[3], float uv[2]) {
        QVI_uvproject_from_view(uv, co, rv3d->persmat, obedit->obmat, width, height);
      });
    });
  }
}

// Stricter than the shared poll: the view projections take their matrices from the 3D region.
bool project_from_view_poll(bContext *C)
{
  return uvedit_unwrap_poll(C) && CTX_get_view3d_region_data(C) != nullptr;
}

// Shared by all four projections; uvproj_apply_bounds reads these properties by name, so the names
// must stay in step.
void uvproj_define_bounds_props(wmOperatorType *ot)
{
  RNA_def_boolean_prop(ot->props_struct, "correct_aspect", 1, "Correct Aspect",
                       "Map UV's taking image aspect ratio into account.");
  RNA_def_boolean_prop(ot->props_struct, "clip_to_bounds", 0, "Clip to Bounds",
                       "Clip UV coordinates to bounds after unwrapping.");
  RNA_def_boolean_prop(ot->props_struct, "scale_to_bounds", 0, "Scale to Bounds",
                       "Scale UV coordinates to bounds after unwrapping.");
}

// The numbers are the cases that uvproj_transform switches on, and the null entry ends the list.
const EnumPropertyItem direction_items[] = {
    {0, "VIEW_ON_EQUATOR", 0, "View on Equator", "3D view is on the equator"},
    {1, "VIEW_ON_POLES", 0, "View on Poles", "3D view is on the poles"},
    {2, "ALIGN_TO_OBJECT", 0, "Align to Object", "Align according to object transform"},
    {0, nullptr, 0, nullptr, nullptr},
};
const EnumPropertyItem align_items[] = {
    {0, "POLAR_ZX", 0, "Polar ZX", "Polar 0 is X"},
    {1, "POLAR_ZY", 0, "Polar ZY", "Polar 0 is Y"},
    {0, nullptr, 0, nullptr, nullptr},
};

void uvproj_define_direction_props(wmOperatorType *ot)
{
  RNA_def_enum(ot->props_struct, "direction", direction_items, 0, "Direction",
               "Direction of the sphere or cylinder.");
  RNA_def_enum(ot->props_struct, "align", align_items, 0, "Align",
               "How to determine rotation around the pole.");
}

}  // namespace

// Defines no radius, which uvproj_transform answers with 1.
void UV_OT_sphere_project(wmOperatorType *ot)
{
  uvedit_unwrap_define(ot, "Sphere Projection", "UV_OT_sphere_project",
                       uvproj_exec<uvproj_round_project<QVI_v3_to_sphere_uv>>);
  uvproj_define_direction_props(ot);
  uvproj_define_bounds_props(ot);
}

void UV_OT_cylinder_project(wmOperatorType *ot)
{
  uvedit_unwrap_define(ot, "Cylinder Projection", "UV_OT_cylinder_project",
                       uvproj_exec<uvproj_round_project<QVI_v3_to_tube_uv>>);
  uvproj_define_direction_props(ot);
  // The hard minimum admits 0, while the interface range starts at 0.0001; a zero typed in or set
  // by a script leads to the finite test in uvproj_round_project.
  RNA_def_float_prop(ot->props_struct, "radius", 1.0f, 0.0f, FLT_MAX, "Radius",
                     "Radius of the sphere or cylinder.", 0.0001f, 100.0f);
  uvproj_define_bounds_props(ot);
}

void UV_OT_cube_project(wmOperatorType *ot)
{
  uvedit_unwrap_define(ot, "Cube Projection", "UV_OT_cube_project",
                       uvproj_exec<cube_project>);
  // A size of 0 is within range and puts every corner at 0.5, since 0.5 * 0 * x + 0.5 no longer
  // depends on the position.
  RNA_def_float_prop(ot->props_struct, "cube_size", 1.0f, 0.0f, FLT_MAX, "Cube Size",
                     "Size of the cube to project on.", 0.001f, 100.0f);
  uvproj_define_bounds_props(ot);
}

void UV_OT_project_from_view(wmOperatorType *ot)
{
  uvedit_unwrap_define(ot, "Project From View", "UV_OT_project_from_view",
                       uvproj_exec<project_from_view>);
  // Set after the shared definition, so that this poll is the one that stays in force.
  ot->on_poll = project_from_view_poll;
  RNA_def_boolean_prop(ot->props_struct, "orthographic", 0, "Orthographic",
                       "Use orthographic projection.");
  uvproj_define_bounds_props(ot);
}
