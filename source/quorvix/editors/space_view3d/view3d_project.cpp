/*
 * Converts between world points and region pixels, and holds the view's clip planes and layer mask
 * helpers. Forward projection goes through project_v4 and then a divide by w; the variants differ
 * in what they accept and in how they report a point they can't place. The way back uses the
 * inverse matrices held in RegionView3D, either as a segment or ray under a pixel or as a movement
 * at a reference depth. That depth is zfac, shared state that ED_view3d_zoom_factor_init stores
 * and the pixel-to-world functions read, so it has to be called first with a point at the wanted
 * depth. Clip planes count a positive distance as inside throughout.
 */
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "QKE_context.h"

#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "camera_types.h"
#include "object_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// A little inside the limits of short and int, so that a coordinate that passes the range test
// still fits after floor.
static constexpr float SHORT_RANGE = 32700.0f;
static constexpr float INT_RANGE = 2140000000.0f;
// Smallest w accepted by the projections through persmat. At or below it a point lies at or behind
// the eye, or so near that the divide would blow up.
static constexpr float W_MIN = 0.001f;
static constexpr float W_MIN_MATRIX = 1.1920929e-7f;
static constexpr float LENGTH_SQ_MIN = 1.0e-35f;

static RegionView3D *region_view(ARegion *region)
{
  return static_cast<RegionView3D *>(region->regiondata);
}

// Treats p as a row vector with w = 1, so the translation is in m[3]. The result is homogeneous:
// callers must look at out[3] before dividing by it.
static void project_v4(const float m[4][4], const float p[3], float out[4])
{
  for (int j = 0; j < 4; j++) {
    out[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
  }
}

/* Normalises v in place; a squared length not above 1e-35 gives the zero vector. */
static void normalize_guarded(float v[3])
{
  const float len_sq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (len_sq > LENGTH_SQ_MIN) {
    const float f = 1.0f / std::sqrt(len_sq);
    v[0] *= f;
    v[1] *= f;
    v[2] *= f;
  }
  else {
    v[0] = v[1] = v[2] = 0.0f;
  }
}

/* ---- Projection ---- */

void ED_view3d_project_short_unclipped(ARegion *region, const float point[3], short out[2])
{
  RegionView3D *rv3d = region_view(region);
  // Failure is signalled in out[0] alone, and out[1] then keeps the caller's old value, so test
  // out[0] before reading either.
  out[0] = PROJECT_INVALID_SHORT;
  float v[4];
  project_v4(rv3d->persmat, point, v);
  if (v[3] <= W_MIN) {
    return;
  }
  // Maps -1..1 to the region's width. With winx 800 and x/w = 0.5 this is 400 * 1.5 = 600. The
  // half width is an integer division, so 801 also gives 400.
  const float fx = float(region->winx / 2) * (1.0f + v[0] / v[3]);
  const float fy = float(region->winy / 2) * (1.0f + v[1] / v[3]);
  // Points off the region still pass as long as they fit in a short. A NaN fails these comparisons
  // and leaves the invalid mark in place.
  if (fx > -SHORT_RANGE && fx < SHORT_RANGE && fy > -SHORT_RANGE && fy < SHORT_RANGE) {
    out[0] = short(std::floor(fx));
    out[1] = short(std::floor(fy));
  }
}

void ED_view3d_project_int(ARegion *region, const float point[3], int out[2])
{
  RegionView3D *rv3d = region_view(region);
  // Same contract as the short version: out[0] carries the failure mark and out[1] is then left
  // alone.
  out[0] = PROJECT_INVALID_INT;
  float v[4];
  project_v4(rv3d->persmat, point, v);
  if (v[3] <= W_MIN) {
    return;
  }
  const float fx = float(region->winx / 2) * (1.0f + v[0] / v[3]);
  const float fy = float(region->winy / 2) * (1.0f + v[1] / v[3]);
  if (fx > -INT_RANGE && fx < INT_RANGE && fy > -INT_RANGE && fy < INT_RANGE) {
    out[0] = int(std::floor(fx));
    out[1] = int(std::floor(fy));
  }
}

// Gives a position for points behind the eye too: a negative w is divided by as it is, which
// mirrors the point through the centre. With w within 0.001 of zero the region's centre is
// returned, so there is no failure value to test.
void ED_view3d_project_int_noclip(ARegion *region, const float point[3], int out[2])
{
  RegionView3D *rv3d = region_view(region);
  float v[4];
  project_v4(rv3d->persmat, point, v);
  if (std::fabs(v[3]) > W_MIN) {
    out[0] = int(std::floor(float(region->winx / 2) * (1.0f + v[0] / v[3])));
    out[1] = int(std::floor(float(region->winy / 2) * (1.0f + v[1] / v[3])));
  }
  else {
    out[0] = region->winx / 2;
    out[1] = region->winy / 2;
  }
}

// Uses exact float halves, unlike the integer versions: a width of 801 has its centre at 400.5,
// not 400. The caller must have ruled out a w near zero.
static void project_float(const ARegion *region, const float v[4], float out[2])
{
  out[0] = float(region->winx) * 0.5f + float(region->winx) * 0.5f * (v[0] / v[3]);
  out[1] = float(region->winy) * 0.5f + float(region->winy) * 0.5f * (v[1] / v[3]);
}

void ED_view3d_project_float_region(ARegion *region, const float point[3], float out[2])
{
  float v[4];
  project_v4(region_view(region)->persmat, point, v);
  if (v[3] > W_MIN) {
    project_float(region, v, out);
  }
  else {
    // Failure is written to out[0] only, as the short sentinel converted to float; out[1] is not
    // touched.
    out[0] = float(PROJECT_INVALID_SHORT);
  }
}

void ED_view3d_project_float_noclip(ARegion *region, const float point[3], float out[2])
{
  float v[4];
  project_v4(region_view(region)->persmat, point, v);
  if (std::fabs(v[3]) > W_MIN) {
    project_float(region, v, out);
  }
  else {
    out[0] = float(region->winx) * 0.5f;
    out[1] = float(region->winy) * 0.5f;
  }
}

// Projects with a matrix from the caller, such as one from ED_view3d_object_projection_matrix, so
// the point can be in object space. It accepts a far smaller w than the persmat versions, and
// reports failure as (0, 0) rather than with a sentinel.
void ED_view3d_project_with_matrix(ARegion *region, const float point[3], float out[2],
                                   const float matrix[4][4])
{
  float v[4];
  project_v4(matrix, point, v);
  if (v[3] > W_MIN_MATRIX) {
    project_float(region, v, out);
  }
  else {
    out[0] = out[1] = 0.0f;
  }
}

void ED_view3d_object_projection_matrix(RegionView3D *rv3d, Object *ob, float out[4][4])
{
  float m[4][4];
  // With row vectors the left factor applies first: object to world, then world to view, then view
  // to clip space. Swapping the operands would change the result.
  QVI_m4_mul(m, ob->obmat, rv3d->viewmat);
  QVI_m4_mul(out, m, rv3d->winmat);
}

int ED_view3d_boundbox_visible(RegionView3D *rv3d, const float matrix[4][4], const BoundBox *box)
{
  // Without a box, or with flag bit 0x1 set on it, there is nothing to test against, so the answer
  // is visible.
  if (!box || (box->flag & 0x1)) {
    return 1;
  }
  float m[4][4];
  QVI_m4_mul(m, matrix, rv3d->persmat);
  // Each corner gets one bit for each of the six clip-space sides it lies beyond, and common keeps
  // the bits shared by all corners so far. The box is rejected only if one side has all eight
  // corners beyond it. A corner off the left (1) followed by one off the right (2) gives 1 & 2 =
  // 0, hence visible. The test errs towards visible: a box that straddles several sides may pass
  // without touching the view.
  int common = 0x3f;
  for (int a = 0; a < 8; a++) {
    float v[4];
    project_v4(m, box->vec[a], v);
    const float w = v[3];
    int bits = 0;
    bits |= v[0] < -w ? 1 : 0;
    bits |= v[0] > w ? 2 : 0;
    bits |= v[1] < -w ? 4 : 0;
    bits |= v[1] > w ? 8 : 0;
    bits |= v[2] < -w ? 16 : 0;
    bits |= v[2] > w ? 32 : 0;
    common &= bits;
    if (common == 0) {
      return 1;
    }
  }
  return 0;
}

/* ---- Back from the region ---- */

void ED_view3d_zoom_factor_init(RegionView3D *rv3d, const float point[3])
{
  if (!rv3d) {
    return;
  }
  const float(*m)[4] = rv3d->persmat;
  // This is the w that project_v4 would give for the point, which is the scale between clip space
  // and world units at its depth.
  float zfac = m[0][3] * point[0] + m[1][3] * point[1] + m[2][3] * point[2] + m[3][3];
  // zfac is kept positive and away from zero: a point level with the eye gets 1, and one behind it
  // gets the magnitude, so that mouse movement does not reverse.
  if (std::fabs(zfac) < 1.0e-6f) {
    zfac = 1.0f;
  }
  else if (zfac < 0.0f) {
    zfac = -zfac;
  }
  rv3d->zfac = zfac;
}

// Turns a pixel movement into a world vector parallel to the screen, at the depth last stored in
// zfac. With winx 800, zfac 10 and dx 40, fx is 2 * 40 * 10 / 800 = 1, so out is one times the
// first row of persinv.
void ED_view3d_pixel_delta_to_world(ARegion *region, float out[3], float dx, float dy)
{
  RegionView3D *rv3d = region_view(region);
  const float fx = 2.0f * dx * rv3d->zfac / float(region->winx);
  const float fy = 2.0f * dy * rv3d->zfac / float(region->winy);
  for (int i = 0; i < 3; i++) {
    out[i] = fx * rv3d->persinv[0][i] + fy * rv3d->persinv[1][i];
  }
}

// Here point is both input and output: on entry it supplies the depth to keep, on return it is the
// world position under (x, y).
void ED_view3d_region_to_world(ARegion *region, float point[3], short x, short y)
{
  RegionView3D *rv3d = region_view(region);
  const int hx = region->winx / 2, hy = region->winy / 2;
  const float dx = float(x - hx) * rv3d->zfac / float(hx);
  const float dy = float(y - hy) * rv3d->zfac / float(hy);
  float v[4];
  // The old position has to be projected before the loop below overwrites it. If zfac was set from
  // this same point and its w is positive, d comes out as 1.
  project_v4(rv3d->persmat, point, v);
  const float d = v[3] / rv3d->zfac;
  for (int i = 0; i < 3; i++) {
    point[i] = dx * rv3d->persinv[0][i] + dy * rv3d->persinv[1][i] + d * rv3d->persinv[2][i] -
               rv3d->ofs[i];
  }
}

void ED_view3d_move_point_under_mouse(ViewContext3D *vc, float point[3], short mouse[2])
{
  // The wanted position is saved first because the projection below writes the point's present
  // pixel into mouse. The caller therefore gets mouse back changed, holding where the point was.
  const short remembered[2] = {mouse[0], mouse[1]};
  ED_view3d_project_short_unclipped(vc->region, point, mouse);
  ED_view3d_zoom_factor_init(vc->region_view, point);
  if (mouse[0] != PROJECT_INVALID_SHORT) {
    float delta[3];
    // The vector runs from the wanted pixel to the present one, which is why it is subtracted. A
    // point seen at x = 120 with the mouse at 100 gives +20 and moves back by 20 pixels' worth. A
    // point that can't be projected stays where it is.
    ED_view3d_pixel_delta_to_world(vc->region, delta, float(mouse[0] - remembered[0]),
                                   float(mouse[1] - remembered[1]));
    point[0] -= delta[0];
    point[1] -= delta[1];
    point[2] -= delta[2];
  }
}

/* Clips the segment start..end to the inside of plane; false when nothing is left. */
static bool segment_clip_plane(float start[3], float end[3], const float plane[4])
{
  const float ds = start[0] * plane[0] + start[1] * plane[1] + start[2] * plane[2] + plane[3];
  const float de = end[0] * plane[0] + end[1] * plane[1] + end[2] * plane[2] + plane[3];
  // With both ends outside, the segment is left unchanged and the result alone tells the caller.
  if (ds < 0.0f && de < 0.0f) {
    return false;
  }
  if (ds >= 0.0f && de >= 0.0f) {
    return true;
  }
  // The signs differ here, so the divisor can't be zero. With ds = 3 and de = -1, t = 3 / 4, and
  // the end moves to three quarters of the way.
  const float t = ds / (ds - de);
  float cut[3];
  for (int i = 0; i < 3; i++) {
    cut[i] = start[i] + t * (end[i] - start[i]);
  }
  float *outside = ds < 0.0f ? start : end;
  outside[0] = cut[0];
  outside[1] = cut[1];
  outside[2] = cut[2];
  return true;
}

// A camera view counts as orthographic when the object is a real camera with orthographic data;
// any other object used as the camera is treated as perspective.
static bool view_is_ortho_for_rays(View3D *v3d, RegionView3D *rv3d)
{
  if (rv3d->persp == RV3D_ORTHO) {
    return true;
  }
  if (rv3d->persp == RV3D_CAMOB && v3d->camera && v3d->camera->type == OB_CAMERA) {
    const Camera *cam = static_cast<const Camera *>(v3d->camera->data);
    return cam && cam->type == CAM_ORTHO;
  }
  return false;
}

void ED_view3d_win_to_segment(ARegion *region, View3D *v3d, const float mouse[2], float start[3],
                              float end[3])
{
  RegionView3D *rv3d = region_view(region);
  // Pixels to the -1..1 range: mouse x 600 in a width of 800 gives 0.5.
  const float nx = 2.0f * mouse[0] / float(region->winx) - 1.0f;
  const float ny = 2.0f * mouse[1] / float(region->winy) - 1.0f;
  if (view_is_ortho_for_rays(v3d, rv3d)) {
    float v[4] = {nx, ny, 0.0f, 1.0f};
    // An orthographic inverse leaves w at 1, so no divide is needed. The segment then reaches 1000
    // units to either side of this point along the view's z axis, starting on the viewer's side.
    QVI_m4_transform_v4(rv3d->persinv, v);
    for (int i = 0; i < 3; i++) {
      start[i] = v[i] + 1000.0f * rv3d->viewinv[2][i];
      end[i] = v[i] - 1000.0f * rv3d->viewinv[2][i];
    }
  }
  else {
    // In perspective the pixel is unprojected on the near plane, and the ray runs from the eye
    // through it. The divide by v[3] is needed here.
    float v[4] = {nx, ny, -1.0f, 1.0f};
    QVI_m4_transform_v4(rv3d->persinv, v);
    const float *eye = rv3d->viewinv[3];
    float dir[3];
    for (int i = 0; i < 3; i++) {
      dir[i] = v[i] / v[3] - eye[i];
    }
    normalize_guarded(dir);
    for (int i = 0; i < 3; i++) {
      // near and far are measured along the ray itself, not along the view axis, so towards the
      // edges of the view the ends fall short of the actual planes.
      start[i] = eye[i] + dir[i] * v3d->near;
      end[i] = eye[i] + dir[i] * v3d->far;
    }
  }
  if (rv3d->rflag & RV3D_FLAG_CLIPPING) {
    // The planes are applied in turn, each one to what the earlier ones left, so the segment can
    // only get shorter.
    for (int a = 0; a < 4; a++) {
      segment_clip_plane(start, end, rv3d->clip[a]);
    }
  }
}

// The ray starts where the segment does, which with clipping on may be a point on a clip plane. If
// both ends coincide, the direction is the zero vector.
void ED_view3d_win_to_ray(ARegion *region, View3D *v3d, const float mouse[2], float start[3],
                          float direction[3])
{
  float end[3];
  ED_view3d_win_to_segment(region, v3d, mouse, start, end);
  for (int i = 0; i < 3; i++) {
    direction[i] = end[i] - start[i];
  }
  normalize_guarded(direction);
}

void ED_view3d_view_vector_at(RegionView3D *rv3d, const float point[3], float out[3])
{
  if (rv3d->persp != RV3D_ORTHO) {
    float eye_space[4];
    project_v4(rv3d->viewmat, point, eye_space);
    // In view space the eye is the origin, so doubling the coordinates gives a point as far behind
    // this one as the eye is in front. Subtracting it from the point leaves the vector from the
    // point to the eye. The orthographic branch also points towards the viewer, so callers can
    // rely on one sense.
    const float doubled[3] = {2.0f * eye_space[0], 2.0f * eye_space[1], 2.0f * eye_space[2]};
    float back[3];
    QVI_m4_transform_point_to(back, rv3d->viewinv, doubled);
    for (int i = 0; i < 3; i++) {
      out[i] = point[i] - back[i];
    }
  }
  else {
    out[0] = rv3d->viewinv[2][0];
    out[1] = rv3d->viewinv[2][1];
    out[2] = rv3d->viewinv[2][2];
  }
  normalize_guarded(out);
}

/* GL's unprojection of window point (x, y, depth 0..1) through the given matrices. */
static bool unproject(double x, double y, double depth, const ViewGLMatrices *mats, float out[3])
{
  float mvp[4][4], inv[4][4];
  float mv[4][4], proj[4][4];
  for (int i = 0; i < 16; i++) {
    // GL's flat arrays of 16 split into rows of four give the row-vector layout used here, with
    // the translation in row 3.
    mv[i / 4][i % 4] = float(mats->modelview[i]);
    proj[i / 4][i % 4] = float(mats->projection[i]);
  }
  QVI_m4_mul(mvp, mv, proj);
  if (!QVI_m4_invert(inv, mvp)) {
    return false;
  }
  const float n[4] = {float((x - mats->viewport[0]) / mats->viewport[2] * 2.0 - 1.0),
                      float((y - mats->viewport[1]) / mats->viewport[3] * 2.0 - 1.0),
                      float(depth * 2.0 - 1.0), 1.0f};
  float v[4];
  QVI_m4_transform_v4_to(v, inv, n);
  if (v[3] == 0.0f) {
    return false;
  }
  out[0] = v[0] / v[3];
  out[1] = v[1] / v[3];
  out[2] = v[2] / v[3];
  return true;
}

void ED_view3d_clip_planes_from_rect(float corners[8][3], float planes[4][4],
                                     ViewGLMatrices *mats, const rcti *rect)
{
  // Tiny terms in the first two diagonal entries are flattened to exact zero before the inversion.
  // This, and the viewport change below, alters the caller's mats.
  if (std::fabs(mats->modelview[0]) < 1.0e-6) {
    mats->modelview[0] = 0.0;
  }
  if (std::fabs(mats->modelview[5]) < 1.0e-6) {
    mats->modelview[5] = 0.0;
  }
  // The rectangle is measured from the region's own corner, so the viewport's offset in the window
  // must not be subtracted again.
  mats->viewport[0] = mats->viewport[1] = 0;
  const double xs[4] = {double(rect->xmin), double(rect->xmax), double(rect->xmax),
                        double(rect->xmin)};
  const double ys[4] = {double(rect->ymin), double(rect->ymin), double(rect->ymax),
                        double(rect->ymax)};
  // Corners 0 to 3 are the rectangle at the near depth, starting at (xmin, ymin) and going by way
  // of xmax; 4 to 7 are the same four at the far depth. A corner that can't be unprojected becomes
  // the origin.
  for (int i = 0; i < 4; i++) {
    if (!unproject(xs[i], ys[i], 0.0, mats, corners[i])) {
      std::memset(corners[i], 0, sizeof(float[3]));
    }
    if (!unproject(xs[i], ys[i], 1.0, mats, corners[i + 4])) {
      std::memset(corners[i + 4], 0, sizeof(float[3]));
    }
  }
  for (int i = 0; i < 4; i++) {
    // Each side plane goes through two neighbouring near corners and the far corner behind the
    // first. With this order the normals point into the volume: along the bottom edge, right
    // crossed with into-the-screen gives up. There is no near or far plane, only the four sides.
    const float *a = corners[i], *b = corners[(i + 1) % 4], *c = corners[i + 4];
    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                  e1[0] * e2[1] - e1[1] * e2[0]};
    normalize_guarded(n);
    planes[i][0] = n[0];
    planes[i][1] = n[1];
    planes[i][2] = n[2];
    planes[i][3] = -(n[0] * a[0] + n[1] * a[1] + n[2] * a[2]);
  }
}

/* ---- Clipping ---- */

int ED_view3d_clipping_point_test(RegionView3D *rv3d, const float point[3], int use_local)
{
  const float(*planes)[4] = use_local ? rv3d->clip_local : rv3d->clip;
  for (int a = 0; a < 4; a++) {
    const float *p = planes[a];
    if (p[0] * point[0] + p[1] * point[1] + p[2] * point[2] + p[3] <= 0.0f) {
      return 1;
    }
  }
  return 0;
}

void ED_view3d_clipping_enable(RegionView3D *rv3d)
{
  // A locked quad view has a closed box of six planes; a border drawn by the user fills just the
  // first four.
  const int count = rv3d->viewlock ? 6 : 4;
  for (int a = 0; a < count; a++) {
    const double plane[4] = {rv3d->clip[a][0], rv3d->clip[a][1], rv3d->clip[a][2],
                             rv3d->clip[a][3]};
    // GL transforms the plane by the modelview matrix current at this call, so the plain view
    // matrix must be loaded before enabling, not an object's.
    glClipPlane(GLenum(GL_CLIP_PLANE0 + a), plane);
    glEnable(GLenum(GL_CLIP_PLANE0 + a));
  }
}

void ED_view3d_clipping_disable(void)
{
  // Turns off all six whatever was enabled, so it needs no view and works after either count.
  for (int a = 0; a < 6; a++) {
    glDisable(GLenum(GL_CLIP_PLANE0 + a));
  }
}

int ED_view3d_layers_from_array(int old, const bool values[20])
{
  bool any = false;
  for (int i = 0; i < 20; i++) {
    any = any || values[i];
  }
  // An array with nothing set keeps the old mask, so a view is not left without layers by this
  // call.
  if (!any) {
    return old;
  }
  // Only the low 20 bits are rewritten; higher bits of the old mask survive. With old = 1 and just
  // values[2] set, the result is 4.
  unsigned int lay = unsigned(old);
  for (int i = 0; i < 20; i++) {
    if (values[i]) {
      lay |= 1u << i;
    }
    else {
      lay &= ~(1u << i);
    }
  }
  return int(lay);
}
