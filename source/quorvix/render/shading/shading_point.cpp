/*
 * Turns the faces that cover a pixel into shading points and shades them. shading_samples_init
 * prepares a sample set for one part and layer; shading_samples_shade then handles a pixel by
 * filling points from the PixStr list, adding occlusion, deriving texture coordinates and calling
 * shade_sample. The steps for a point have a fixed order: face, view position, u and v, normals,
 * texture coordinates, because each one reads fields written by those before it. Settings,
 * instances and matrices come from the global render_active, which has to be set before a sample
 * set is initialised.
 */
#include "shading_point.h"

#include "RE_pipeline.h"
#include "material_shade.h"
#include "texture_slots.h"
#include "tile_view.h"

#include "QVI_math_color.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "material_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "world_types.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>

// Null until assigned; shading_samples_init then falls back to the one layer it was given.
int (*shading_sample_layers_get)(RenderPart *pa, RenderLayer *rl, RenderLayer **out) = nullptr;

namespace
{

/* RenderData.mode: speed vectors are rendered. */
const int re_mode_speed = 0x100000;
/* RenderSession.flags: tangent-space normals are needed. */
const int re_flag_need_tangent = R_NEED_TANGENT;
/* World.mode bits of occlusion. */
const short re_world_env = 0x10, re_world_ao = 0x40, re_world_indirect = 0x80;
// Value of World.ao_gather_method that selects occ_shading_point_sample over ray_ao.
const short re_ao_gather_approximate = 1;

bool transformed(const ObjectInstanceRen *obi)
{
  // With neither bit set, the stored vertex coordinates and normals are used as they stand and the
  // instance matrices are skipped.
  return obi->flag & (R_INST_TRANSFORMED | R_INST_ENV_TRANSFORMED);
}

// Works on a copy, so the vertex shared by other faces and instances keeps its stored position.
void corner_position(const ShadingPoint *shi, int i, float out[3])
{
  QVI_v3_copy(out, shi->vertex[i]->co);
  if (transformed(shi->instance)) {
    QVI_m4_transform_point(shi->instance->mat, out);
  }
}

/* l v3 - u v1 - v v2 over the three corners. */
void interp3(float out[3], const float *a, const float *b, const float *c, float l, float u,
             float v, int n = 3)
{
  // The weights are -u for the first corner, -v for the second and l = 1 + u + v for the third, so
  // inside the triangle u and v run from -1 to 0. With u = -0.5 and v = -0.25, l is 0.25 and the
  // corners count 0.5, 0.25 and 0.25. Passing derivatives of l, u and v instead gives the
  // derivative of the interpolated value.
  for (int k = 0; k < n; k++) {
    out[k] = l * c[k] - u * a[k] - v * b[k];
  }
}

/* Each of a 2x2 system's terms over its determinant (0 for a degenerate one). */
void divide_by_determinant(float &a, float &b, float &c, float &d)
{
  // The terms are changed in place, so callers then apply them as the inverse matrix without
  // dividing again. A zero determinant turns all four into 0, which makes the solved u and v 0
  // instead of infinite.
  const float det = a * d - c * b;
  const float inv = det != 0.0f ? 1.0f / det : 0.0f;
  a *= inv;
  b *= inv;
  c *= inv;
  d *= inv;
}

// Corner numbers are 0 to 3. Corner 3 yields v4, which set_face tests for null before it asks for
// that corner.
RenderVertex *face_corner(RenderFace *face, int c)
{
  switch (c) {
    case 0:
      return face->v1;
    case 1:
      return face->v2;
    case 2:
      return face->v3;
    default:
      return face->v4;
  }
}

} // namespace

void shading_point_init(ShadingPoint *shi, const RenderPart *pa, const RenderLayer *rl,
                        int sample)
{
  // Clearing everything first means a point without a layer has no passes, no overrides and depth
  // 0, and that later steps may leave fields unwritten.
  std::memset(shi, 0, sizeof(*shi));
  shi->sample = short(sample);
  shi->thread = pa ? pa->thread : 0;
  assert(shi->thread >= 0 && shi->thread < RE_MAX_THREADS);
  shi->is_preview = (render_active->settings.scemode & R_MATNODE_PREVIEW) != 0;
  if (rl) {
    shi->lay = unsigned(rl->visible_layers);
    shi->layer_flag = rl->layer_flags;
    shi->pass_flag = rl->pass_flags;
    // Inverted, so a set bit here means that the pass does contribute to the combined result.
    shi->combined_flag = ~rl->pass_exclude;
    shi->material_override = rl->material_override;
    shi->light_override = rl->light_override;
  }
}

int shading_samples_init(ShadingSampleSet *ssamp, RenderPart *pa, RenderLayer *rl)
{
  const int n = render_active->sample_count > 1 ? render_active->sample_count : 1;
  // At least one point is initialised even when oversampling is off. Each point's sample number
  // equals its index in the set, and shading_samples_fill relies on that when it computes the
  // count.
  for (int i = 0; i < n && i < RE_MAX_OSA; i++) {
    shading_point_init(&ssamp->points[i], pa, rl, i);
    std::memset(&ssamp->outputs[i], 0, sizeof(ShadingOutput));
  }
  ssamp->count = 0;
  if (shading_sample_layers_get) {
    return shading_sample_layers_get(pa, rl, ssamp->layers);
  }
  ssamp->layers[0] = rl;
  return 1;
}

// Sets all that is constant over the triangle, so that shading_point_copy_triangle can reuse it
// for further sub-samples. The material override of the layer must already be in the point, since
// it takes precedence over the face's own material. A face without material gets mode 0 and no
// derivatives.
void shading_point_set_triangle(ShadingPoint *shi, ObjectInstanceRen *obi, ObjectRen *obr,
                                RenderFace *face, int c1, int c2, int c3)
{
  shi->face = face;
  shi->strand = nullptr;
  shi->instance = obi;
  shi->object = obr;
  shi->vertex[0] = face_corner(face, c1);
  shi->vertex[1] = face_corner(face, c2);
  shi->vertex[2] = face_corner(face, c3);
  shi->corner[0] = short(c1);
  shi->corner[1] = short(c2);
  shi->corner[2] = short(c3);
  shi->material = shi->material_override ? shi->material_override : face->mat;
  shi->use_derivatives = shi->material ? short(shi->material->texco & RE_TEXCO_OSA) : 0;
  shi->mode = shi->material ? shi->material->mode_l : 0;
  // Fills face_normal as well as the flipped state, and must come before the vertex normals, which
  // are compared with face_normal below.
  shi->normal_flipped = short(
      rdb_face_normal_for_instance(render_active, obi, face, shi->face_normal));
  // Flat faces skip this: shading_point_set_normals uses face_normal for them and never reads
  // vertex_normals.
  if (face->flag & R_FACE_SMOOTH) {
    for (int i = 0; i < 3; i++) {
      QVI_v3_copy(shi->vertex_normals[i], shi->vertex[i]->no);
      if (transformed(obi)) {
        QVI_m3_transform_v3(obi->normal_matrix, shi->vertex_normals[i]);
        // The normal matrix may scale, so the length is restored before the normals are
        // interpolated.
        QVI_v3_normalize(shi->vertex_normals[i]);
      }
      // Brings vertex normals to the same side as the face normal, so that interpolating between
      // corners cannot mix opposite directions. Faces with either of the two flags keep their
      // vertex normals as stored.
      if (!(face->flag & (R_FACE_NOPUNOFLIP | R_FACE_TANGENT)) &&
          QVI_v3_dot(shi->vertex_normals[i], shi->face_normal) < 0.0f) {
        QVI_v3_negate(shi->vertex_normals[i], shi->vertex_normals[i]);
      }
    }
  }
}

void shading_point_set_face(ShadingPoint *shi, int instance, int facenr)
{
  // A null face is the only sign of failure, so it is cleared first and callers test it after the
  // call.
  shi->face = nullptr;
  // Face numbers start at 1; 0 and the sky value -1 stop here.
  if (facenr <= 0 || instance < 0 || instance >= render_active->instance_count) {
    return;
  }
  ObjectInstanceRen *obi = &render_active->instances[instance];
  ObjectRen *obr = obi->object_ren;
  // Subtracting 1 gives the index and the mask drops the quad bit. For 0x8000005 that is
  // 0x8000004, then index 4, and the untouched facenr still says that the second triangle was hit.
  const int index = (facenr - 1) & RE_FACE_NUMBER_MASK;
  shi->instance = obi;
  shi->object = obr;
  shi->face_index = index;
  if (obr == nullptr || index >= obr->totface) {
    return;
  }
  RenderFace *face = findOrAddVlak(obr, index);
  if (face == nullptr) {
    return;
  }
  // A quad is split along its corners 0 and 2, giving triangles 0, 1, 2 and 0, 2, 3. A set quad
  // bit on a face without v4 still selects the first triangle.
  if ((facenr & RE_QUAD_SECOND) && face->v4) {
    shading_point_set_triangle(shi, obi, obr, face, 0, 2, 3);
  }
  else {
    shading_point_set_triangle(shi, obi, obr, face, 0, 1, 2);
  }
}

void shading_point_copy_triangle(ShadingPoint *shi, const ShadingPoint *from)
{
  // The copied block runs from the start of the struct up to and including mode. It depends on
  // member order: moving a field across mode changes whether it is carried to the next sub-sample
  // or keeps the target's own value.
  const size_t block = offsetof(ShadingPoint, mode) + sizeof(shi->mode);
  std::memcpy(static_cast<void *>(shi), from, block);
}

// Finds the view vector and the camera-space position for a pixel position. Wire materials rebuild
// the position from the z value; others intersect the view ray with the plane of the face, which
// needs face_normal and the corners to be set. The optional derivatives are the change in position
// over one pixel step in x and y.
void shading_point_calc_view_co(ShadingPoint *shi, float x, float y, int z, float view[3],
                                float *dview, float co[3], float *dco_dx, float *dco_dy)
{
  const RenderSession &r = *render_active;
  pixel_view_vector(view, x, y);
  const bool ortho = r.settings.mode & R_ORTHO;
  if (shi->material && shi->material->material_type == MA_TYPE_WIRE) {
    if (ortho) {
      render_co_ortho(co, x, y, z);
    }
    else {
      render_co_from_z(co, view, z);
    }
  }
  else {
    float p[3];
    corner_position(shi, 0, p);
    const float *n = shi->face_normal;
    // The plane of the face is the set of points p with dot(n, p) = d; both projections below
    // solve for a point on it.
    const float d = QVI_v3_dot(p, n);
    if (ortho) {
      const float(*m)[4] = r.win_mat;
      // Size of one pixel in camera units. With a width of 800 and m[0][0] = 0.5, fx is 0.005, so
      // x = 600 lies 200 pixels right of the centre and gives 1.0 before the offset from m[3][0]
      // is taken off.
      const float fx = 2.0f / (float(r.win_width) * m[0][0]);
      const float fy = 2.0f / (float(r.win_height) * m[1][1]);
      co[0] = (x - 0.5f * float(r.win_width)) * fx - m[3][0] / m[0][0];
      co[1] = (y - 0.5f * float(r.win_height)) * fy - m[3][1] / m[1][1];
      // x and y are fixed by the pixel, so only depth is left to solve from the plane. A face seen
      // edge-on has n[2] = 0 and gets depth 0 rather than a division by zero.
      co[2] = n[2] != 0.0f ? (d - n[0] * co[0] - n[1] * co[1]) / n[2] : 0.0f;
      if (dco_dx && dco_dy) {
        dco_dx[0] = fx;
        dco_dx[1] = 0.0f;
        dco_dx[2] = n[2] != 0.0f ? -n[0] * fx / n[2] : 0.0f;
        dco_dy[0] = 0.0f;
        dco_dy[1] = fy;
        dco_dy[2] = n[2] != 0.0f ? -n[1] * fy / n[2] : 0.0f;
        if (dview) {
          const float f = co[2] != 0.0f ? 1.0f / co[2] : 0.0f;
          dview[0] = -r.view_dx * f;
          dview[1] = -r.view_dy * f;
        }
      }
    }
    else {
      // The ray starts at the origin, so scaling view by d / dot(n, view) lands on the plane. When
      // the ray is parallel to the plane the factor becomes 0 and the point falls on the origin.
      const float div = QVI_v3_dot(n, view);
      const float fac = div != 0.0f ? d / div : 0.0f;
      QVI_v3_scale(co, view, fac);
      if (dco_dx && dco_dy) {
        // Denominators for the rays moved by view_dx and view_dy. Each moved ray is intersected
        // with the same plane, and its hit is subtracted from co, so the derivative follows the
        // slope of the face and includes the perspective.
        const float ddx = div - r.view_dx * n[0], ddy = div - r.view_dy * n[1];
        const float a = ddx != 0.0f ? d / ddx : 0.0f;
        const float b = ddy != 0.0f ? d / ddy : 0.0f;
        dco_dx[0] = co[0] - (view[0] - r.view_dx) * a;
        dco_dx[1] = co[1] - view[1] * a;
        dco_dx[2] = co[2] - view[2] * a;
        dco_dy[0] = co[0] - view[0] * b;
        dco_dy[1] = co[1] - (view[1] - r.view_dy) * b;
        dco_dy[2] = co[2] - view[2] * b;
        if (dview) {
          const float f = fac != 0.0f ? 1.0f / fac : 0.0f;
          dview[0] = -r.view_dx * f;
          dview[1] = -r.view_dy * f;
        }
      }
    }
  }
  QVI_v3_zero(shi->camera_co);
  // Has to stay last: the intersection and the view_dx and view_dy steps above use the vector at
  // its unnormalised length.
  QVI_v3_normalize(view);
}

// x and y are the pixel's own coordinates and go to scan_co; xs and ys are the sub-sample position
// that the view ray passes through.
void shading_point_set_view_co(ShadingPoint *shi, float x, float y, float xs, float ys, int z)
{
  shi->pixel_x = int(xs);
  shi->pixel_y = int(ys);
  shi->scan_co[0] = x;
  shi->scan_co[1] = y;
  shi->scan_co[2] = float(z);
  // With R_SHADOW set, position derivatives are computed even when the material does not ask for
  // them.
  const bool derivatives = shi->use_derivatives || (render_active->settings.mode & R_SHADOW);
  float dview[2];
  const bool want_dview = derivatives && shi->material &&
                          (shi->material->texco & TEXCO_REFL);
  shading_point_calc_view_co(shi, xs, ys, z, shi->view, want_dview ? dview : nullptr, shi->co,
                             derivatives ? shi->dco_dx : nullptr,
                             derivatives ? shi->dco_dy : nullptr);
  if (want_dview) {
    shi->dview_dx = dview[0];
    shi->dview_dy = dview[1];
  }
}

// Solves co = v3 + u (v3 - v1) + v (v3 - v2) for u and v, the form that interp3 evaluates. It
// needs co, and for the derivatives dco_dx and dco_dy, so it follows shading_point_set_view_co.
void shading_point_set_uv(ShadingPoint *shi)
{
  const bool smooth = shi->face->flag & R_FACE_SMOOTH;
  const int texco = shi->material ? shi->material->texco : 0;
  // A flat face with no use for texture coordinates needs no u and v, and they keep their former
  // values.
  if (!smooth && !(texco & RE_NEED_UV) && !(shi->pass_flag & RE_PASS_UV)) {
    return;
  }
  float v1[3], v2[3], v3[3];
  corner_position(shi, 0, v1);
  corner_position(shi, 1, v2);
  corner_position(shi, 2, v3);
  // With v2 and v3 the same vertex the face is a line and the system has no solution, so u comes
  // from the distance along it. On a line of length 4, a point 1 away from v1 gets u = -0.75,
  // which weights v1 by 0.75 and the other end by 0.25.
  if (shi->face->v2 == shi->face->v3) {
    const float len = QVI_v3_dist(v2, v1);
    shi->u = len != 0.0f ? -(1.0f - QVI_v3_dist(shi->co, v1) / len) : 0.0f;
    shi->v = 0.0f;
    if (shi->use_derivatives) {
      shi->du_dx = shi->dv_dx = shi->du_dy = shi->dv_dy = 0.0f;
    }
  }
  else {
    const float *n = shi->face_normal;
    // Drops the axis along which the normal is longest and solves in the other two. The triangle
    // keeps its largest projected area there, which keeps the determinant away from 0.
    const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    int a, b;
    if (az >= ax && az >= ay) {
      a = 0;
      b = 1;
    }
    else if (ay >= ax && ay >= az) {
      a = 0;
      b = 2;
    }
    else {
      a = 1;
      b = 2;
    }
    float t00 = v3[a] - v1[a], t01 = v3[b] - v1[b], t10 = v3[a] - v2[a], t11 = v3[b] - v2[b];
    divide_by_determinant(t00, t01, t10, t11);
    shi->u = (shi->co[a] - v3[a]) * t11 - (shi->co[b] - v3[b]) * t10;
    shi->v = (shi->co[b] - v3[b]) * t00 - (shi->co[a] - v3[a]) * t01;
    if (shi->use_derivatives) {
      // Same solution as for u and v, applied to the position step; the constant v3 drops out of a
      // derivative.
      shi->du_dx = shi->dco_dx[a] * t11 - shi->dco_dx[b] * t10;
      shi->dv_dx = shi->dco_dx[b] * t00 - shi->dco_dx[a] * t01;
      shi->du_dy = shi->dco_dy[a] * t11 - shi->dco_dy[b] * t10;
      shi->dv_dy = shi->dco_dy[b] * t00 - shi->dco_dy[a] * t01;
    }
  }
  /* NaN from a degenerate face ends at the lower limit as well. */
  shi->u = shi->u >= -2.0f ? (shi->u <= 1.0f ? shi->u : 1.0f) : -2.0f;
  // Points slightly outside the triangle are allowed, but the limits of -2 and 1 stop a nearly
  // edge-on face from producing huge interpolated values.
  shi->v = shi->v >= -2.0f ? (shi->v <= 1.0f ? shi->v : 1.0f) : -2.0f;
}

void shading_point_set_normals(ShadingPoint *shi)
{
  if (shi->face->flag & R_FACE_SMOOTH) {
    // Needs u and v, so shading_point_set_uv comes first; it never returns early for smooth faces.
    const float l = 1.0f + shi->u + shi->v;
    interp3(shi->normal, shi->vertex_normals[0], shi->vertex_normals[1], shi->vertex_normals[2],
            l, shi->u, shi->v);
    QVI_v3_normalize(shi->normal);
  }
  else {
    QVI_v3_copy(shi->normal, shi->face_normal);
  }
  // Keeps the normal as it was before later code changes shi->normal.
  QVI_v3_copy(shi->original_normal, shi->normal);
}

// vertex_normals are left alone, so calling shading_point_set_normals afterwards on a smooth face
// brings back the unflipped normal.
void shading_point_flip_normals(ShadingPoint *shi)
{
  QVI_v3_negate(shi->face_normal, shi->face_normal);
  QVI_v3_negate(shi->normal, shi->normal);
  QVI_v3_negate(shi->original_normal, shi->original_normal);
  shi->normal_flipped = !shi->normal_flipped;
}

void shading_point_set_global_co(ShadingPoint *shi)
{
  const RenderSession &r = *render_active;
  QVI_m4_transform_point_to(shi->global_co, r.view_inv, shi->co);
  if (shi->use_derivatives) {
    QVI_v3_copy(shi->dglobal_dx, shi->dco_dx);
    QVI_v3_copy(shi->dglobal_dy, shi->dco_dy);
    // Derivatives are directions, so they take the rotation and scale of the matrix but not its
    // translation.
    QVI_m4_transform_direction(r.view_inv, shi->dglobal_dx);
    QVI_m4_transform_direction(r.view_inv, shi->dglobal_dy);
  }
}

// Mirrors view about the normal as view - 2 dot(n, view) n. For view (0.6, 0, -0.8) and normal (0,
// 0, 1), i is 1.6 and the result is (0.6, 0, 0.8). The derivatives are the difference from a
// second reflection with stepped normal and view, so dnormal_dx, dnormal_dy, dview_dx and dview_dy
// must be set beforehand.
void shading_point_calc_reflect(ShadingPoint *shi)
{
  float i = -2.0f * QVI_v3_dot(shi->normal, shi->view);
  QVI_v3_madd(shi->reflect, shi->view, shi->normal, i);
  if (!shi->use_derivatives) {
    return;
  }
  const bool smooth = shi->face && (shi->face->flag & R_FACE_SMOOTH);
  float nx[3], vx[3], ny[3], vy[3];
  QVI_v3_copy(nx, shi->normal);
  QVI_v3_copy(ny, shi->normal);
  // On a flat face the normal does not vary, so only the view is stepped.
  if (smooth) {
    QVI_v3_add(nx, nx, shi->dnormal_dx);
    QVI_v3_add(ny, ny, shi->dnormal_dy);
  }
  QVI_v3_copy(vx, shi->view);
  vx[0] += shi->dview_dx;
  QVI_v3_copy(vy, shi->view);
  vy[1] += shi->dview_dy;
  i = -2.0f * QVI_v3_dot(nx, vx);
  for (int k = 0; k < 3; k++) {
    shi->dreflect_dx[k] = shi->reflect[k] - (vx[k] + i * nx[k]);
  }
  i = -2.0f * QVI_v3_dot(ny, vy);
  for (int k = 0; k < 3; k++) {
    shi->dreflect_dy[k] = shi->reflect[k] - (vy[k] + i * ny[k]);
  }
}

// Maps triangle corners to the positions used by per-corner data such as UVs, colours and
// tangents. Corners 0, 1, 2 become 1, 2, 3 with both flags, 0, 1, 3 with R_FACE_DIVIDE_13 alone
// and 0, 2, 3 with R_FACE_DIVIDE_24 alone; without flags they stay unchanged.
void face_split_corner_indices(const RenderFace *face, int *i1, int *i2, int *i3)
{
  const bool d13 = face->flag & R_FACE_DIVIDE_13, d24 = face->flag & R_FACE_DIVIDE_24;
  if (d13 && d24) {
    (*i1)++;
    (*i2)++;
    (*i3)++;
  }
  else if (d13) {
    (*i3)++;
  }
  else if (d24) {
    (*i2)++;
    (*i3)++;
  }
}

// Gives the point its own copy of the values, so changing them for one sample leaves the shared
// material as it is. Requires a material, which shading_point_set_triangle does not guarantee.
void shade_material_values_load(ShadingPoint *shi)
{
  const Material *ma = shi->material;
  shi->r = ma->r;
  shi->g = ma->g;
  shi->b = ma->b;
  shi->specr = ma->specr;
  shi->specg = ma->specg;
  shi->specb = ma->specb;
  shi->mirr = ma->mirr;
  shi->mirg = ma->mirg;
  shi->mirb = ma->mirb;
  shi->ambr = ma->ambr;
  shi->ambb = ma->ambb;
  shi->ambg = ma->ambg;
  shi->amb = ma->amb;
  shi->emit = ma->emit;
  shi->ang = ma->ang;
  shi->spectra = ma->spectra;
  shi->ray_mirror = ma->ray_mirror;
  shi->alpha = ma->alpha;
  shi->ref = ma->ref;
  shi->spec = ma->spec;
  shi->zoffs = ma->zoffs;
  shi->add = ma->add;
  shi->translucency = ma->translucency;
  shi->har = ma->har;
}

namespace
{

// Computes the vertex tangent first and uses it for normal mapping too, then replaces
// normal_map_tangent with the per-corner tangents where these are requested and present. Both stay
// zero when no data is found.
void texco_tangents(ShadingPoint *shi, float l, float u, float v)
{
  QVI_v3_zero(shi->tangent);
  QVI_v3_zero(shi->normal_map_tangent);
  ObjectRen *obr = shi->object;
  if (shi->mode & RE_MA_TANGENT_V) {
    const float *t1 = rdb_vertex_tangent(obr, shi->vertex[0], 0);
    const float *t2 = rdb_vertex_tangent(obr, shi->vertex[1], 0);
    const float *t3 = rdb_vertex_tangent(obr, shi->vertex[2], 0);
    if (t1 && t2 && t3) {
      interp3(shi->tangent, t1, t2, t3, l, u, v);
      if (transformed(shi->instance)) {
        QVI_m3_transform_v3(shi->instance->normal_matrix, shi->tangent);
      }
      QVI_v3_normalize(shi->tangent);
      QVI_v3_copy(shi->normal_map_tangent, shi->tangent);
    }
  }
  if ((shi->mode & MA_NORMAP_TANG) || (render_active->flags & re_flag_need_tangent)) {
    const float *tangents = rdb_face_tangents(obr, shi->face, 0);
    if (tangents) {
      // Tangents are stored per face corner, three floats each, so the split mapping applies; the
      // vertex tangents above are looked up by vertex and need none.
      int i1 = shi->corner[0], i2 = shi->corner[1], i3 = shi->corner[2];
      face_split_corner_indices(shi->face, &i1, &i2, &i3);
      interp3(shi->normal_map_tangent, tangents + 3 * i1, tangents + 3 * i2, tangents + 3 * i3, l,
              u, v);
      if (transformed(shi->instance)) {
        QVI_m3_transform_v3(shi->instance->normal_matrix, shi->normal_map_tangent);
      }
      QVI_v3_normalize(shi->normal_map_tangent);
    }
  }
}

void texco_layers(ShadingPoint *shi, float l, float u, float v, int texco)
{
  ObjectRen *obr = shi->object;
  int i1 = shi->corner[0], i2 = shi->corner[1], i3 = shi->corner[2];
  face_split_corner_indices(shi->face, &i1, &i2, &i3);
  shi->uv_count = shi->color_count = 0;
  shi->active_uv = obr->render_uv_layer;
  shi->active_color = obr->render_colour_layer;
  const int mode = shi->mode;

  if (mode & (MA_VERTEXCOL | MA_VERTEXCOLP)) {
    char *name = nullptr;
    // Layers are read until the first missing one, so color_count is also the index at which
    // reading stopped.
    for (int n = 0; n < RE_SHADE_MAX_LAYERS; n++) {
      const MCol *mc = rdb_face_colour(obr, shi->face, n, &name, 0);
      if (mc == nullptr) {
        break;
      }
      /* MCol stores a, r, g, b: red is byte 3 in the packed word's order. */
      const MCol *c1 = mc + i1, *c2 = mc + i2, *c3 = mc + i3;
      ShadingColorLayer &layer = shi->color_layers[n];
      layer.color[0] = (l * c3->b - u * c1->b - v * c2->b) / 255.0f;
      layer.color[1] = (l * c3->g - u * c1->g - v * c2->g) / 255.0f;
      layer.color[2] = (l * c3->r - u * c1->r - v * c2->r) / 255.0f;
      layer.name = name;
      shi->color_count++;
    }
    // Must follow the loop, since it checks active_color against color_count. It writes RGB only,
    // hence the separate alpha.
    shading_point_vertex_color_from_layers(shi);
    shi->vertex_color[3] = 1.0f;
  }

  char *name = nullptr;
  for (int n = 0; n < RE_SHADE_MAX_LAYERS; n++) {
    const MTFace *tf = rdb_face_uv(obr, shi->face, n, &name, 0);
    if (tf == nullptr) {
      break;
    }
    ShadingUVLayer &layer = shi->uv_layers[n];
    const float *uv1 = tf->uv[i1], *uv2 = tf->uv[i2], *uv3 = tf->uv[i3];
    // Moves UVs from the 0 to 1 range to -1 to 1: 0.25 becomes -0.5. The derivatives below take
    // the factor 2 but not the offset.
    layer.uv[0] = 2.0f * (l * uv3[0] - u * uv1[0] - v * uv2[0]) - 1.0f;
    layer.uv[1] = 2.0f * (l * uv3[1] - u * uv1[1] - v * uv2[1]) - 1.0f;
    layer.uv[2] = 0.0f;
    if (shi->use_derivatives) {
      for (int k = 0; k < 2; k++) {
        layer.duv_dx[k] = 2.0f * ((shi->du_dx + shi->dv_dx) * uv3[k] - shi->du_dx * uv1[k] -
                                  shi->dv_dx * uv2[k]);
        layer.duv_dy[k] = 2.0f * ((shi->du_dy + shi->dv_dy) * uv3[k] - shi->du_dy * uv1[k] -
                                  shi->dv_dy * uv2[k]);
      }
    }
    layer.name = name;
    shi->uv_count++;
    // Only the active UV layer supplies the face texture. Vertex colours were loaded above, so
    // white is set just when there are none.
    if ((mode & MA_FACETEXTURE) && n == shi->active_uv) {
      if (!(mode & (MA_VERTEXCOL | MA_VERTEXCOLP))) {
        shi->vertex_color[0] = shi->vertex_color[1] = shi->vertex_color[2] = 1.0f;
        shi->vertex_color[3] = 1.0f;
      }
      if (tf->tpage) {
        face_image_texture_apply(shi, tf);
      }
    }
  }
  shi->dupli_uv[0] = 2.0f * shi->instance->dupli_uv[0] - 1.0f;
  shi->dupli_uv[1] = 2.0f * shi->instance->dupli_uv[1] - 1.0f;
  shi->dupli_uv[2] = 0.0f;
  // Without UV layers, u and v themselves serve as coordinates in slot 0, with -1 to 0 stretched
  // to -1 to 1. uv_count stays 0, so the fallback can be told from a real layer.
  if (shi->uv_count == 0) {
    shi->uv_layers[0].uv[0] = 2.0f * (shi->u + 0.5f);
    shi->uv_layers[0].uv[1] = 2.0f * (shi->v + 0.5f);
    shi->uv_layers[0].uv[2] = 0.0f;
    if (mode & MA_FACETEXTURE) {
      shi->vertex_color[0] = shi->vertex_color[1] = shi->vertex_color[2] = 1.0f;
      shi->vertex_color[3] = 1.0f;
    }
  }
  (void)texco;
}

} // namespace

// Fills the inputs that the material's texco and mode bits, the passes and the session ask for. u,
// v, their derivatives and the normals must already be set.
void shading_point_set_texco(ShadingPoint *shi)
{
  const RenderSession &r = *render_active;
  int texco = shi->material ? shi->material->texco : 0;
  const bool smooth = shi->face->flag & R_FACE_SMOOTH;
  const float u = shi->u, v = shi->v, l = 1.0f + u + v;
  // Derivatives of l = 1 + u + v; they take the place of l wherever interp3 produces a derivative.
  const float dxl = shi->du_dx + shi->dv_dx, dyl = shi->du_dy + shi->dv_dy;
  ObjectRen *obr = shi->object;

  // Has to precede shading_point_calc_reflect, which adds these steps to the normal.
  if (smooth && shi->use_derivatives && (texco & (TEXCO_REFL | TEXCO_NORM))) {
    interp3(shi->dnormal_dx, shi->vertex_normals[0], shi->vertex_normals[1],
            shi->vertex_normals[2], dxl, shi->du_dx, shi->dv_dx);
    interp3(shi->dnormal_dy, shi->vertex_normals[0], shi->vertex_normals[1],
            shi->vertex_normals[2], dyl, shi->du_dy, shi->dv_dy);
  }
  if ((shi->mode & (RE_MA_TANGENT_V | MA_NORMAP_TANG)) || (r.flags & re_flag_need_tangent)) {
    if (smooth) {
      texco_tangents(shi, l, u, v);
    }
    else {
      // Weights each corner by one third, so a flat face has one tangent all over; u and v may
      // also be unset here, as shading_point_set_uv can skip flat faces.
      texco_tangents(shi, 1.0f / 3.0f, -1.0f / 3.0f, -1.0f / 3.0f);
    }
  }
  if (unsigned(shi->mode) & MA_STR_SURFDIFF) {
    const float *sn = rdb_face_surface_normal(obr, shi->face, 0);
    if (sn) {
      QVI_v3_copy(shi->surface_normal, sn);
      if (transformed(shi->instance)) {
        QVI_m3_transform_v3(shi->instance->normal_matrix, shi->surface_normal);
      }
    }
    else {
      QVI_v3_copy(shi->surface_normal, shi->normal);
    }
    shi->surface_distance = 0.0f;
  }
  if (r.settings.mode & re_mode_speed) {
    const float *s1 = rdb_vertex_speed(shi->instance, shi->vertex[0], 0);
    const float *s2 = rdb_vertex_speed(shi->instance, shi->vertex[1], 0);
    const float *s3 = rdb_vertex_speed(shi->instance, shi->vertex[2], 0);
    // Four components are interpolated, and if one vertex lacks speed data the whole vector is
    // zero.
    if (s1 && s2 && s3) {
      interp3(shi->speed, s1, s2, s3, l, u, v, 4);
    }
    else {
      QVI_v4_zero(shi->speed);
    }
  }
  if (shi->pass_flag & RE_PASS_UV) {
    // Changes the local copy only: the UV pass needs coordinates even when the material uses none.
    // shading_point_set_uv tests the same pass, so u and v are available.
    texco |= RE_NEED_UV | TEXCO_UV;
  }
  if (texco & RE_NEED_UV) {
    if (texco & TEXCO_ORCO) {
      const float *o1 = shi->vertex[0]->orco;
      if (o1) {
        const float *o2 = shi->vertex[1]->orco, *o3 = shi->vertex[2]->orco;
        interp3(shi->orco, o1, o2, o3, l, u, v);
        if (shi->use_derivatives) {
          interp3(shi->dorco_dx, o1, o2, o3, dxl, shi->du_dx, shi->dv_dx);
          interp3(shi->dorco_dy, o1, o2, o3, dyl, shi->du_dy, shi->dv_dy);
        }
      }
      QVI_v3_copy(shi->dupli_orco, shi->instance->dupli_orco);
    }
    if (texco & TEXCO_GLOB) {
      shading_point_set_global_co(shi);
    }
    if (texco & TEXCO_STRAND) {
      const float a = shi->vertex[0]->scratch, b = shi->vertex[1]->scratch,
                  c = shi->vertex[2]->scratch;
      shi->strand_co = l * c - u * a - v * b;
      if (shi->use_derivatives) {
        shi->dstrand_dx = dxl * c - shi->du_dx * a - shi->dv_dx * b;
        shi->dstrand_dy = dyl * c - shi->du_dy * a - shi->dv_dy * b;
      }
    }
    if ((texco & TEXCO_UV) || (shi->mode & (MA_VERTEXCOL | MA_VERTEXCOLP |
                                               MA_FACETEXTURE))) {
      texco_layers(shi, l, u, v, texco);
    }
    if (texco & TEXCO_NORM) {
      QVI_v3_negate(shi->normal_co, shi->normal);
    }
    if (texco & TEXCO_REFL) {
      shading_point_calc_reflect(shi);
    }
    if (texco & TEXCO_STRESS) {
      const float *s1 = rdb_vertex_stress(obr, shi->vertex[0], 0);
      const float *s2 = rdb_vertex_stress(obr, shi->vertex[1], 0);
      const float *s3 = rdb_vertex_stress(obr, shi->vertex[2], 0);
      if (s1 && s2 && s3) {
        const float s = l * *s3 - u * *s1 - v * *s2;
        // Maps a ratio around 1 to a value around 0 that stays below 1: 4 gives 0.75, 1 gives 0
        // and 0.25 gives -0.75.
        shi->stress = s >= 1.0f ? (s - 1.0f) / s : s - 1.0f;
      }
      else {
        shi->stress = 0.0f;
      }
    }
    if ((texco & TEXCO_TANGENT) && !(shi->mode & RE_MA_TANGENT_V)) {
      QVI_v3_zero(shi->tangent);
      QVI_v3_zero(shi->normal_map_tangent);
    }
  }
  // Window and sticky coordinates depend on the pixel, so they are computed only for points at
  // depth 0.
  if (shi->depth == 0) {
    const float W = float(r.win_width), H = float(r.win_height);
    if (texco & TEXCO_WINDOW) {
      shi->window_co[0] = 2.0f * float(shi->pixel_x) / W - 1.0f;
      shi->window_co[1] = 2.0f * float(shi->pixel_y) / H - 1.0f;
      shi->window_co[2] = 0.0f;
      if (shi->use_derivatives) {
        shi->dwindow_dx[0] = 2.0f / W;
        shi->dwindow_dx[1] = shi->dwindow_dx[2] = 0.0f;
        shi->dwindow_dy[1] = 2.0f / H;
        shi->dwindow_dy[0] = shi->dwindow_dy[2] = 0.0f;
      }
    }
    if (texco & TEXCO_STICKY) {
      const float *S1 = rdb_vertex_sticky(obr, shi->vertex[0], 0);
      const float *S2 = rdb_vertex_sticky(obr, shi->vertex[1], 0);
      const float *S3 = rdb_vertex_sticky(obr, shi->vertex[2], 0);
      if (S1 && S2 && S3) {
        // Projects the three vertices and solves u and v again in screen space, since sticky
        // coordinates are interpolated linearly across the image, unlike the perspective-correct u
        // and v of the point.
        float m[4][4];
        if (transformed(shi->instance)) {
          QVI_m4_mul(m, shi->instance->mat, r.win_mat);
        }
        else {
          QVI_m4_copy(m, r.win_mat);
        }
        float h[3][4];
        for (int i = 0; i < 3; i++) {
          const float p[4] = {shi->vertex[i]->co[0], shi->vertex[i]->co[1],
                              shi->vertex[i]->co[2], 1.0f};
          QVI_m4_transform_v4_to(h[i], m, p);
          h[i][0] /= h[i][3];
          h[i][1] /= h[i][3];
        }
        float s00 = h[2][0] - h[0][0], s01 = h[2][1] - h[0][1], s10 = h[2][0] - h[1][0],
              s11 = h[2][1] - h[1][1];
        divide_by_determinant(s00, s01, s10, s11);
        // Pixel position in the same -1 to 1 range as the projected vertices. One pixel is a step
        // of 1 / (W / 2), which is the divisor in the derivatives below.
        const float X = float(shi->pixel_x) / (W / 2.0f) - 1.0f;
        const float Y = float(shi->pixel_y) / (H / 2.0f) - 1.0f;
        const float a = (X - h[2][0]) * s11 - (Y - h[2][1]) * s10;
        const float b = (Y - h[2][1]) * s00 - (X - h[2][0]) * s01;
        for (int k = 0; k < 2; k++) {
          shi->sticky_co[k] = (1.0f + a + b) * S3[k] - a * S1[k] - b * S2[k];
        }
        shi->sticky_co[2] = 0.0f;
        if (shi->use_derivatives) {
          const float ax = s11 / (W / 2.0f), bx = -s01 / (W / 2.0f);
          const float ay = -s10 / (H / 2.0f), by = s00 / (H / 2.0f);
          for (int k = 0; k < 2; k++) {
            shi->dsticky_dx[k] = (ax + bx) * S3[k] - ax * S1[k] - bx * S2[k];
            shi->dsticky_dy[k] = (ay + by) * S3[k] - ay * S1[k] - by * S2[k];
          }
        }
      }
    }
  }
  // Comes after texco_layers has settled vertex_color, so interpolation works on the stored values
  // and the result is converted once.
  if ((r.settings.color_mgt_flag & 0x1) &&
      (shi->mode & (MA_VERTEXCOL | MA_VERTEXCOLP | MA_FACETEXTURE))) {
    QVI_color_srgb_to_linear_v3(shi->vertex_color, shi->vertex_color);
  }
}

// Adds one point for each list entry, or one for each covered sub-sample when the face has
// R_FACE_FULL_OSA, up to RE_MAX_OSA. The points must come from shading_samples_init, which gives
// them their thread, layer and sample numbers.
void shading_samples_fill(ShadingSampleSet *ssamp, const PixStr *ps, int x, int y)
{
  RenderSession &r = *render_active;
  ssamp->count = 0;
  ShadingPoint *shi = ssamp->points;
  ShadingPoint *last = nullptr;
  const int thread = shi->thread;
  for (; ps; ps = ps->next) {
    if (shi - ssamp->points >= RE_MAX_OSA) {
      break;
    }
    shading_point_set_face(shi, ps->instance, ps->face);
    // shi does not advance, so the next entry reuses the same point.
    if (shi->face == nullptr) {
      continue;
    }
    if (shi->face->flag & R_FACE_FULL_OSA) {
      bool first = true;
      for (int s = 0; s < r.sample_count && shi - ssamp->points < RE_MAX_OSA; s++) {
        if (!(ps->mask & (1 << s))) {
          continue;
        }
        // The first covered sub-sample uses the triangle that shading_point_set_face put in this
        // point; later ones copy it from the previous point and save the lookup.
        if (!first) {
          shading_point_copy_triangle(shi, shi - 1);
        }
        first = false;
        const float xs = float(x) + r.jitter[s][0] + 0.5f;
        const float ys = float(y) + r.jitter[s][1] + 0.5f;
        shi->mask = 1 << s;
        // The counter belongs to the thread and moves on by one per point, so successive points
        // get different numbers.
        shi->sample_number = r.shadow_sample_counters[thread].value++;
        shading_point_set_view_co(shi, float(x), float(y), xs, ys, ps->z);
        shading_point_set_uv(shi);
        shading_point_set_normals(shi);
        last = shi;
        shi++;
      }
    }
    else {
      float xs, ys;
      if (r.sample_count > 0 && r.sample_tables && r.sample_tables->centre_mask) {
        // The coverage mask selects a byte that packs two table indices, the low four bits for x
        // and the rest for y. A byte of 0x35 takes entry 5 for x and entry 3 for y.
        const int b = r.sample_tables->centre_mask[ps->mask];
        xs = float(x) + r.sample_tables->centre_lut[b & 15] + 0.5f;
        ys = float(y) + r.sample_tables->centre_lut[b >> 4] + 0.5f;
      }
      else {
        xs = float(x) + 0.5f;
        ys = float(y) + 0.5f;
      }
      shi->mask = ps->mask;
      shi->sample_number = r.shadow_sample_counters[thread].value++;
      shading_point_set_view_co(shi, float(x), float(y), xs, ys, ps->z);
      shading_point_set_uv(shi);
      shading_point_set_normals(shi);
      last = shi;
      shi++;
    }
    if (last) {
      // Sample numbers equal point indices, so the last point's number plus one is how many are
      // filled.
      ssamp->count = last->sample + 1;
    }
  }
}

void shading_point_ambient_occlusion(ShadingPoint *shi)
{
  const RenderSession &r = *render_active;
  const float amb = shi->material ? shi->material->amb : 0.0f;
  // The approximate method wins over ray tracing when both are available. Materials with no
  // ambient amount, and points without a material, skip the sampling and count as unoccluded.
  if (r.world.ao_gather_method == re_ao_gather_approximate && amb != 0.0f) {
    occ_shading_point_sample(shi);
  } else if ((r.settings.mode & R_RAYTRACE) && amb != 0.0f) {
    ray_ao(shi, shi->ao, shi->env);
  } else {
    shi->ao[0] = shi->ao[1] = shi->ao[2] = 1.0f;
  }
}

void shading_samples_ambient_occlusion(ShadingSampleSet *ssamp)
{
  const RenderSession &r = *render_active;
  if (!(r.settings.mode & R_SHADOW)) {
    return;
  }
  if (!(r.settings.mode & R_RAYTRACE) && r.world.ao_gather_method != re_ao_gather_approximate) {
    return;
  }
  if (!(r.world.mode & (re_world_ao | re_world_env | re_world_indirect))) {
    return;
  }
  // The first point's pass flags decide for all, as shading_samples_init gave the points the same
  // layer.
  const ShadingPoint &p0 = ssamp->points[0];
  const int occlusion = RE_PASS_AO | RE_PASS_ENVIRONMENT | RE_PASS_INDIRECT;
  if (!(((p0.pass_flag & RE_PASS_COMBINED) && (p0.combined_flag & occlusion)) ||
        (p0.pass_flag & occlusion))) {
    return;
  }
  for (int i = 0; i < ssamp->count; i++) {
    shading_point_ambient_occlusion(&ssamp->points[i]);
  }
}

// Returns 0 when no face was found, leaving the outputs untouched. Otherwise full shading runs if
// a pass other than depth and object index is wanted.
int shading_samples_shade(ShadingSampleSet *ssamp, const PixStr *ps, int x, int y)
{
  shading_samples_fill(ssamp, ps, x, y);
  if (ssamp->count == 0) {
    return 0;
  }
  shading_samples_ambient_occlusion(ssamp);
  const int pass_flag = ssamp->points[0].pass_flag;
  if (pass_flag & ~(RE_PASS_Z | RE_PASS_INDEXOB)) {
    for (int i = 0; i < ssamp->count; i++) {
      shading_point_set_texco(&ssamp->points[i]);
      shade_sample(&ssamp->points[i], &ssamp->outputs[i]);
    }
  }
  else if (pass_flag & RE_PASS_Z) {
    for (int i = 0; i < ssamp->count; i++) {
      // Points in front of the camera have negative z, so the sign change gives a positive depth:
      // -5 becomes 5.
      ssamp->outputs[i].z = -ssamp->points[i].co[2];
    }
  }
  return 1;
}

void shading_point_vertex_color_from_layers(ShadingPoint *shi)
{
  // An active index of 2 with only two layers loaded fails the test and gives black, instead of
  // reading a layer that was not filled.
  if (shi->color_count > 0 && shi->active_color >= 0 && shi->active_color < shi->color_count) {
    QVI_v3_copy(shi->vertex_color, shi->color_layers[shi->active_color].color);
  }
  else {
    QVI_v3_zero(shi->vertex_color);
  }
}
