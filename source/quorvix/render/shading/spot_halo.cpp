/*
 * Adds the glow of spot lamps' light cones to a pixel by measuring how much of the view ray runs
 * inside the cone. The ray is moved into lamp space with z stretched so that the cone becomes x*x
 * + y*y = z*z, which turns the crossings into a quadratic. The stretch of ray found is trimmed by
 * the cone's far cap, the eye and the visible surface, then weighted by distance from the lamp and
 * by shadow. spot_halos_render() selects the lamps and sums their results into the colour.
 */
#include "shading_models.h"

#include "material_shade.h"
#include "render_lamp.h"
#include "shading_point.h"
#include "shadow_buffer.h"

#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "group_types.h"
#include "lamp_types.h"
#include "scene_types.h"

#include <cmath>
#include <utility>

namespace
{

const int la_halo_mode = 0x2, la_layer_mode = 0x4;
const short la_buftype_deep = 3;
const short wo_mist_mode = 0x1;
const double spot_dbl_epsilon = 2.220446e-16;

/* v as a row vector times the 3x3 matrix, in double precision. */
void rotate_double(double out[3], const float m[3][3], const double v[3])
{
  for (int k = 0; k < 3; k++) {
    out[k] = v[0] * m[0][k] + v[1] * m[1][k] + v[2] * m[2][k];
  }
}

void rotate_float_row(float out[3], const float m[3][3], const float v[3])
{
  QVI_m3_transform_v3_to(out, m, v);
}

double length_double(const double v[3])
{
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

} // namespace

void spot_halo(const ShadingPoint *shi, const RenderLamp *lar, float *intensity)
{
  *intensity = 0.0f;
  float haint = lar->haint;
  double P[3];
  if (render_active->settings.mode & R_ORTHO) {
    // In an orthographic view the rays are parallel, so this one starts at the shaded point's own
    // x and y on the plane z = 0.
    const float q[3] = {shi->co[0] - lar->position[0], shi->co[1] - lar->position[1],
                        -lar->position[2]};
    float r[3];
    rotate_float_row(r, lar->view_to_lamp, q);
    P[0] = r[0];
    P[1] = r[1];
    P[2] = double(r[2]) * double(lar->halo_z_factor);
  }
  else {
    // In perspective the rays share the eye point, stored in lamp space. It is used as it stands,
    // so its z must already include halo_z_factor.
    P[0] = lar->halo_cam_pos[0];
    P[1] = lar->halo_cam_pos[1];
    P[2] = lar->halo_cam_pos[2];
  }
  const double view[3] = {shi->view[0], shi->view[1], shi->view[2]};
  double D[3];
  rotate_double(D, lar->view_to_lamp, view);

  if (render_active->world.mode & wo_mist_mode) {
    // Mist is evaluated once, at the lamp's position, and not along the ray.
    haint *= mist_factor(-lar->position[2], lar->position);
    if (haint == 0.0f) {
      return;
    }
  }
  bool clip = false, use_y = false;
  double zmax = 0.0, ymax = 0.0;
  if (shi->co[2] != 0.0f) {
    float q[3], r[3];
    QVI_v3_sub(q, shi->co, lar->position);
    rotate_float_row(r, lar->view_to_lamp, q);
    zmax = double(r[2]) * double(lar->halo_z_factor);
    ymax = r[1];
    // Measured before D[2] is stretched: a ray at right angles to the lamp axis has constant z, so
    // its surface limit must be found from y.
    use_y = std::fabs(D[2]) < spot_dbl_epsilon;
    clip = true;
  }
  D[2] *= lar->halo_z_factor;
  const double L = double(lar->halo_z_factor) * double(lar->dist);

  // Coefficients of a*t*t + 2*b*t + c = 0; b is half the usual one, so the factors 4 and 2 drop
  // out of the roots.
  const double a = D[0] * D[0] + D[1] * D[1] - D[2] * D[2];
  const double b = D[0] * P[0] + D[1] * P[1] - D[2] * P[2];
  const double c = P[0] * P[0] + P[1] * P[1] - P[2] * P[2];
  if (std::fabs(a) < spot_dbl_epsilon) {
    return;
  }
  const double disc = b * b - a * c;
  if (disc < 0.0) {
    return;
  }
  double t1, t2;
  if (disc == 0.0) {
    t1 = t2 = -b / a;
  }
  else {
    const double root = std::sqrt(disc);
    t1 = (-b + root) / a;
    t2 = (-b - root) / a;
  }
  if (t1 > t2) {
    std::swap(t1, t2);
  }
  // The lamp shines along negative z. The equation also describes the mirrored cone on the other
  // side, so crossings with positive z are rejected.
  const double z1 = P[2] + t1 * D[2], z2 = P[2] + t2 * D[2];
  const bool ok1 = z1 <= 0.0;
  const bool ok2 = z2 <= 0.0 && t1 != t2;
  if (!ok1 && !ok2) {
    return;
  }
  if (!use_y) {
    // Where the ray meets the cap at z = -L. It replaces an end that is missing or past the cap:
    // with L = 10, an eye at (0, 0, -5) looking along -z has the double root -5 at the apex, and
    // t2 becomes 5. Clamping at the eye then leaves 0 to 5.
    const double t3 = (-L - P[2]) / D[2];
    if (!ok1 || z1 < -L) {
      t1 = t3;
    }
    if (!ok2 || z2 < -L) {
      t2 = t3;
    }
  }
  else if (!(ok1 && ok2)) {
    return;
  }
  if (t1 < 0.0 && t2 < 0.0) {
    return;
  }
  if (t1 < 0.0) {
    t1 = 0.0;
  }
  if (t2 < 0.0) {
    t2 = 0.0;
  }
  if (t1 == t2) {
    return;
  }
  if (t1 > t2) {
    std::swap(t1, t2);
  }
  if (clip) {
    // Ray parameter of the visible surface: in front of the near end it hides the halo, between
    // the ends it shortens it.
    const double t0 = use_y ? (ymax - P[1]) / D[1] : (zmax - P[2]) / D[2];
    if (t0 < t1) {
      return;
    }
    if (t0 < t2) {
      t2 = t0;
    }
  }
  double p1[3], p2[3], d[3];
  for (int k = 0; k < 3; k++) {
    p1[k] = P[k] + t1 * D[k];
    p2[k] = P[k] + t2 * D[k];
    d[k] = p2[k] - p1[k];
  }
  const double aa = std::sqrt(length_double(p1) / L);
  const double bb = std::sqrt(length_double(p2) / L);
  const double cc = length_double(d) / L;
  // Length inside the cone times the falloff at both ends, which reaches 0 at distance L. For the
  // ray above, ends at 5 and 10 of L = 10 give 0.5 * (0.293 + 0) = 0.146.
  float I = float(cc * ((1.0 - aa) + (1.0 - bb)));
  if (I <= 0.0f) {
    return;
  }
  I *= haint;
  if (lar->shadow_buffer && lar->shadow_buffer->shadhalostep != 0) {
    const float f1[3] = {float(p1[0]), float(p1[1]), float(p1[2])};
    const float f2[3] = {float(p2[0]), float(p2[1]), float(p2[2])};
    // The end points are passed in the stretched lamp space, in order from near to far.
    I *= shadow_buffer_halo(lar, f1, f2);
  }
  *intensity = I;
}

void spot_halos_render(const ShadingPoint *shi, float col[4], float alpha)
{
  if (alpha == 0.0f) {
    return;
  }
  ListBase *lights = shade_light_list(shi);
  for (GroupObject *go = static_cast<GroupObject *>(lights->first); go; go = go->next) {
    const RenderLamp *lar = static_cast<const RenderLamp *>(go->lampren);
    if (lar == nullptr || lar->type != LA_SPOT || !(lar->mode & la_halo_mode) ||
        lar->buftype == la_buftype_deep || lar->haint <= 0.0f) {
      continue;
    }
    // In layer mode the instance's layers must match as well, in addition to the shading point's
    // layers tested next.
    if ((lar->mode & la_layer_mode) && shi->face && shi->instance &&
        !(unsigned(lar->lay) & shi->instance->lay)) {
      continue;
    }
    if (!(unsigned(lar->lay) & shi->lay)) {
      continue;
    }
    float I;
    spot_halo(shi, lar, &I);
    if (I > 0.0f) {
      col[3] += I * alpha;
      col[0] += I * lar->r * alpha;
      col[1] += I * lar->g * alpha;
      col[2] += I * lar->b * alpha;
    }
  }
  // Clamped once after the sum; the colour channels may exceed 1 where halos overlap.
  if (col[3] > 1.0f) {
    col[3] = 1.0f;
  }
}
