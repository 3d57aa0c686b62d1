/* The 2-D mapping of an image texture slot: flat, cube, tube or sphere projection of the 3-D
 * texture coordinate, repetition with mirroring and cropping, and the matching change of the
 * derivative vectors while oversampling. */
#include "image_texture_intern.h"

#include "RE_database.h"
#include "RE_render_types.h"
#include "RE_texture.h"
#include "shading_point.h"

#include "QVI_math_matrix.h"
#include "object_types.h"
#include "scene_types.h"
#include "texture_types.h"

#include <algorithm>
#include <cmath>

namespace
{

const short texco_global = 8;
const short proj_xy = 0x10, proj_xz = 0x20, proj_yz = 0x40;
const short tex_mirror_x = 0x80, tex_mirror_y = 0x100;

// u is the angle about the z axis and v the height: (1, 0, 0) has atan2 = pi/2, so u = (1 - 0.5) /
// 2 = 0.25 and v = 0.5. A point on the axis has no angle, and there v is zeroed along with u.
void tube_map(float x, float y, float z, float *u, float *v)
{
  *v = (z + 1.0f) / 2.0f;
  const float len = std::sqrt(x * x + y * y);
  if (len > 0.0f) {
    *u = float((1.0 - std::atan2(double(x / len), double(y / len)) / M_PI) / 2.0);
  }
  else {
    *u = *v = 0.0f;
  }
}

// v runs from 0 at -z through 0.5 at the equator to 1 at +z, while u is fixed at 0 on the poles,
// where the angle is undefined. The clamp keeps rounding in z / len from leaving the domain of
// acos.
void sphere_map(float x, float y, float z, float *u, float *v)
{
  const float len = std::sqrt(x * x + y * y + z * z);
  if (len > 0.0f) {
    *u = (x == 0.0f && y == 0.0f) ? 0.0f : (1.0f - std::atan2(x, y) / float(M_PI)) / 2.0f;
    *v = 1.0f - std::acos(std::clamp(z / len, -1.0f, 1.0f)) / float(M_PI);
  }
  else {
    *u = *v = 0.0f;
  }
}

/* The dominant plane of the face's normal in undeformed coordinates, as a proj_* flag; 0 when
 * the face has no undeformed coordinates. Computed per lookup: the database is read-only while
 * render threads shade. */
short face_projection_flag(const RenderFace *face)
{
  if (face == nullptr || !face->v1 || !face->v2 || !face->v3 || !face->v1->orco ||
      !face->v2->orco || !face->v3->orco) {
    return 0;
  }
  const float *a = face->v1->orco, *b = face->v2->orco, *c = face->v3->orco;
  const float e1[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  const float e2[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
  const float n[3] = {std::fabs(e1[1] * e2[2] - e1[2] * e2[1]),
                      std::fabs(e1[2] * e2[0] - e1[0] * e2[2]),
                      std::fabs(e1[0] * e2[1] - e1[1] * e2[0])};
  // Both comparisons are strict, so a tie for the largest component, such as (1, 1, 0), falls
  // through to the yz plane.
  if (n[2] > n[0] && n[2] > n[1]) {
    return proj_xy;
  }
  if (n[1] > n[0] && n[1] > n[2]) {
    return proj_xz;
  }
  return proj_yz;
}

// Returns 0 for the xy, 1 for the xz and 2 for the yz plane, the numbering that project() and the
// derivative swap rely on. Ties resolve differently from face_projection_flag: (1, 1, 1) gives 0
// and (1, 1, 0) gives 1.
int cube_plane_from_vector(const float n[3])
{
  const float x = std::fabs(n[0]), y = std::fabs(n[1]), z = std::fabs(n[2]);
  if (x <= z && y <= z) {
    return 0;
  }
  if (y < x || y < z) {
    return 2;
  }
  return 1;
}

int cube_plane(const MTex *slot, const ShadingPoint *shi, const float co[3])
{
  const float *normal = shi ? shi->face_normal : nullptr;
  // Without a face normal the coordinate itself chooses the plane, as seen from the origin.
  float n[3] = {co[0], co[1], co[2]};
  bool turned = false;
  if (normal) {
    n[0] = normal[0];
    n[1] = normal[1];
    n[2] = normal[2];
    if (slot->texco == TEXCO_OBJECT && slot->object) {
      QVI_m4_transform_direction(slot->object->imat, n);
      turned = true;
    }
    else if (slot->texco == texco_global) {
      QVI_m4_transform_direction(render_active->view_inv, n);
      turned = true;
    }
  }
  // An untransformed normal is not used while the face has undeformed coordinates: their dominant
  // plane is stable under deformation. The slot's projx and projy then tell which mapped plane it
  // became, so with codes 1, 2, 3 the xz plane gives 1.
  if (!turned && shi) {
    const short flag = face_projection_flag(shi->face);
    if (flag) {
      const short axis_flag[4] = {0, proj_xy, proj_xz, proj_yz};
      auto selects = [&](char code) { return code >= 1 && code <= 3 && axis_flag[int(code)] == flag; };
      if (selects(slot->projx)) {
        return 0;
      }
      return selects(slot->projy) ? 1 : 2;
    }
  }
  return cube_plane_from_vector(n);
}

void project(const MTex *slot, int plane, const float co[3], float *fx, float *fy)
{
  switch (slot->mapping) {
    case MTEX_MAP_TUBE:
      tube_map(co[0], co[1], co[2], fx, fy);
      break;
    case MTEX_MAP_SPHERE:
      sphere_map(co[0], co[1], co[2], fx, fy);
      break;
    case MTEX_MAP_CUBE: {
      // Plane 0 reads x and y, plane 1 x and z, plane 2 y and z; on plane 1 the point (0.5, 0.9,
      // -1) lands at (0.75, 0).
      const float a = co[plane == 2 ? 1 : 0], b = co[plane == 0 ? 1 : 2];
      *fx = (a + 1.0f) / 2.0f;
      *fy = (b + 1.0f) / 2.0f;
      break;
    }
    default:
      *fx = (co[0] + 1.0f) / 2.0f;
      *fy = (co[1] + 1.0f) / 2.0f;
      break;
  }
}

// Wraps into 0..1 but leaves exactly 1 alone, so the far edge of an image does not jump to the
// near one. For example 2.25 gives 0.25 and -0.25 gives 0.75.
float fraction(float v)
{
  if (v > 1.0f) {
    return v - std::trunc(v);
  }
  if (v < 0.0f) {
    return v + 1.0f - std::trunc(v);
  }
  return v;
}

// Odd tiles are flipped when mirroring. With f = 0.4 and 3 repeats, scaled is 1.2, the fraction
// 0.2 and the tile number 1, so the result is 0.8.
void repeat_axis(float *f, short repeat, bool mirror)
{
  const float scaled = *f * float(repeat);
  *f = fraction(scaled);
  if (mirror && (int(std::floor(scaled)) & 1)) {
    *f = 1.0f - *f;
  }
}

} // namespace

// Rewrites co[0] and co[1] in place and leaves co[2]. The derivatives change only while
// oversampling and when both are given; a slot without a texture gets the projection alone, with
// no repeat or crop.
void texture_2d_mapping(const MTex *slot, const ShadingPoint *shi, float co[3], float dx[3],
                        float dy[3])
{
  const Tex *tex = slot->tex;
  const int plane = slot->mapping == MTEX_MAP_CUBE ? cube_plane(slot, shi, co) : 0;
  float fx, fy;
  project(slot, plane, co, &fx, &fy);
  const bool repeat = tex && tex->extend == TEX_REPEAT;
  const bool crop_x = tex && (tex->cropxmin != 0.0f || tex->cropxmax != 1.0f);
  const bool crop_y = tex && (tex->cropymin != 0.0f || tex->cropymax != 1.0f);
  const bool oversampling = (render_active->settings.mode & R_OSA) && render_active->settings.osa;

  if (!oversampling || dx == nullptr || dy == nullptr) {
    if (repeat) {
      if (tex->xrepeat > 1) {
        repeat_axis(&fx, tex->xrepeat, tex->flag & tex_mirror_x);
      }
      if (tex->yrepeat > 1) {
        repeat_axis(&fy, tex->yrepeat, tex->flag & tex_mirror_y);
      }
    }
  }
  else {
    switch (slot->mapping) {
      case MTEX_MAP_TUBE:
      case MTEX_MAP_SPHERE: {
        // For y <= 0 the angle jumps between -pi and pi where x changes sign. Differencing
        // projected points across that seam would give a footprint nearly as wide as the image, so
        // the raw vectors are halved there instead.
        const bool same_side = (co[0] >= 0.0f) == (co[0] + dx[0] >= 0.0f) &&
                               (co[0] >= 0.0f) == (co[0] + dy[0] >= 0.0f);
        if (co[1] > 0.0f || same_side) {
          const float cx[3] = {co[0] + dx[0], co[1] + dx[1], co[2] + dx[2]};
          const float cy[3] = {co[0] + dy[0], co[1] + dy[1], co[2] + dy[2]};
          float ux, uy, vx, vy;
          project(slot, plane, cx, &ux, &uy);
          project(slot, plane, cy, &vx, &vy);
          // These differences need fx and fy as project() left them, so repetition and cropping
          // have to come later.
          dx[0] = ux - fx;
          dx[1] = uy - fy;
          dy[0] = vx - fx;
          dy[1] = vy - fy;
        }
        else {
          dx[0] /= 2.0f;
          dx[1] /= 2.0f;
          dy[0] /= 2.0f;
          dy[1] /= 2.0f;
        }
        break;
      }
      case MTEX_MAP_CUBE:
        // The components are reordered so that d[0] and d[1] follow the same axes project() read
        // for this plane, then halved to match its (c + 1) / 2.
        for (float *d : {dx, dy}) {
          if (plane == 1) {
            std::swap(d[1], d[2]);
          }
          else if (plane == 2) {
            const float t = d[0];
            d[0] = d[1];
            d[1] = d[2];
            d[2] = t;
          }
          d[0] /= 2.0f;
          d[1] /= 2.0f;
          d[2] /= 2.0f;
        }
        break;
      default:
        for (int i = 0; i < 3; i++) {
          dx[i] /= 2.0f;
          dy[i] /= 2.0f;
        }
        break;
    }
    if (repeat) {
      // Only the box filter gets a wrapped and mirrored coordinate here; for the other filters the
      // coordinate is just multiplied and can exceed 1. The derivatives grow by the repeat count
      // either way.
      const bool box = tex->texfilter == TXF_BOX;
      if (tex->xrepeat > 1) {
        if (box) {
          repeat_axis(&fx, tex->xrepeat, tex->flag & tex_mirror_x);
        }
        else {
          fx *= float(tex->xrepeat);
        }
        dx[0] *= float(tex->xrepeat);
        dy[0] *= float(tex->xrepeat);
      }
      if (tex->yrepeat > 1) {
        if (box) {
          repeat_axis(&fy, tex->yrepeat, tex->flag & tex_mirror_y);
        }
        else {
          fy *= float(tex->yrepeat);
        }
        dx[1] *= float(tex->yrepeat);
        dy[1] *= float(tex->yrepeat);
      }
      const float largest = float(std::max(tex->xrepeat, tex->yrepeat));
      if (largest != 1.0f) {
        dx[2] *= largest;
        dy[2] *= largest;
      }
    }
    if (crop_x) {
      dx[0] *= tex->cropxmax - tex->cropxmin;
      dy[0] *= tex->cropxmax - tex->cropxmin;
    }
    if (crop_y) {
      dx[1] *= tex->cropymax - tex->cropymin;
      dy[1] *= tex->cropymax - tex->cropymin;
    }
  }
  // Cropping comes after repetition, so a wrapped tile spans the crop window: with limits 0.25 and
  // 0.75, fx = 0.2 becomes 0.35.
  if (crop_x) {
    fx = tex->cropxmin + fx * (tex->cropxmax - tex->cropxmin);
  }
  if (crop_y) {
    fy = tex->cropymin + fy * (tex->cropymax - tex->cropymin);
  }
  co[0] = fx;
  co[1] = fy;
}
