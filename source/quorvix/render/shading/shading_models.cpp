/*
 * Turns light, view and normal directions into scalar diffuse and specular factors, and tints
 * colours with the material's ramps. The specular models build the half vector between light and
 * view, measure it against the normal or strand tangent, and shape that value into a highlight.
 * Area lamps get their energy from a sum over the quad's edges, repeated per jitter offset and
 * averaged. Ramps work in two stages: ramp_add_to_diffuse and ramp_specular handle single
 * contributions, while the two result functions need the finished sum, because its luminance picks
 * the ramp position.
 */
#include "shading_models.h"

#include "render_lamp.h"
#include "shading_point.h"

#include "QKE_colorband.h"
#include "QKE_material_render.h"
#include "material_types.h"

#include <algorithm>
#include <cmath>

namespace
{

float dot3(const float a[3], const float b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Vectors too short to divide by become zero, so later dot products with them give 0 instead of
// NaN.
void normalize3(float v[3])
{
  const float d = dot3(v, v);
  if (d > 1.0e-35f) {
    const float inv = 1.0f / std::sqrt(d);
    v[0] *= inv;
    v[1] *= inv;
    v[2] *= inv;
  }
  else {
    v[0] = v[1] = v[2] = 0.0f;
  }
}

// When l and v are opposite their sum vanishes and h is the zero vector.
void half_vector(const float l[3], const float v[3], float h[3])
{
  h[0] = l[0] + v[0];
  h[1] = l[1] + v[1];
  h[2] = l[2] + v[2];
  normalize3(h);
}

/* The dot product with a tangent turned into the one with the best-fitting normal. */
float sq_star(float x)
{
  // Rounding can lift x * x just above 1, which must not reach sqrt. The result is never negative,
  // which is why the tangent branches of the callers need no test for a negative cosine.
  const float d = 1.0f - x * x;
  return d > 0.0f ? std::sqrt(d) : 0.0f;
}

// Dot products of unit vectors can land slightly outside -1..1, where std::acos returns NaN; the
// ends are pinned to pi and 0.
float acos_star(float x)
{
  if (x <= -1.0f) {
    return float(M_PI);
  }
  if (x >= 1.0f) {
    return 0.0f;
  }
  return std::acos(x);
}

double acos_star_d(double x)
{
  if (x <= -1.0) {
    return M_PI;
  }
  if (x >= 1.0) {
    return 0.0;
  }
  return std::acos(x);
}

// Full light up to the angle size, then a linear fade to 0 over smooth, all in radians. With size
// 0.5 and smooth 0.2, an angle of 0.6 gives 0.5.
float toon_step(float a, float size, float smooth)
{
  if (a < size) {
    return 1.0f;
  }
  if (a >= size + smooth || smooth == 0.0f) {
    return 0.0f;
  }
  return 1.0f - (a - size) / smooth;
}

} // namespace

// Squares m repeatedly, so it holds x^2, x^4, x^8 and so on, and multiplies in the powers whose
// bits are set in h. Hardness 50 is 0x2 + 0x10 + 0x20, giving x^2 * x^16 * x^32. Bits above 0x100
// are ignored, so the usable range ends at 511.
float spec_power(float x, int h)
{
  if (x >= 1.0f) {
    return 1.0f;
  }
  if (x <= 0.0f) {
    return 0.0f;
  }
  float m = x * x;
  if (m < 0.01f) {
    m = 0.01f;
  }
  float r = (h & 0x1) ? x : 1.0f;
  if (h & 0x2) {
    r *= m;
  }
  m *= m;
  if (h & 0x4) {
    r *= m;
  }
  m *= m;
  if (h & 0x8) {
    r *= m;
  }
  m *= m;
  if (h & 0x10) {
    r *= m;
  }
  m *= m;
  // From here m is x^32 or higher, and a tiny value is cut to 0 and stays 0 through the later
  // squarings. For x = 0.8, x^32 is about 0.0008, so hardness 32 returns exactly 0.
  if (m < 0.001f) {
    m = 0.0f;
  }
  if (h & 0x20) {
    r *= m;
  }
  m *= m;
  if (h & 0x40) {
    r *= m;
  }
  m *= m;
  if (h & 0x80) {
    r *= m;
  }
  if (m < 0.001f) {
    m = 0.0f;
  }
  if (h & 0x100) {
    r *= m * m;
  }
  return r;
}

float spec_phong(const float n[3], const float l[3], const float v[3], int hardness, int tangent)
{
  float h[3];
  half_vector(l, v, h);
  float r = dot3(n, h);
  if (tangent) {
    r = sq_star(r);
  }
  return r > 0.0f ? spec_power(r, hardness) : 0.0f;
}

float spec_cooktorr(const float n[3], const float l[3], const float v[3], int hardness, int tangent)
{
  float h[3];
  half_vector(l, v, h);
  float nh = dot3(n, h);
  if (tangent) {
    nh = sq_star(nh);
  }
  else if (nh < 0.0f) {
    return 0.0f;
  }
  float nv = dot3(n, v);
  if (tangent) {
    nv = sq_star(nv);
  }
  else if (nv < 0.0f) {
    nv = 0.0f;
  }
  // The added 0.1 keeps the divisor above zero at grazing views, where the highlight is boosted up
  // to ten times.
  return spec_power(nh, hardness) / (nv + 0.1f);
}

float spec_blinn(const float n[3], const float l[3], const float v[3], float refrac, float p,
                 int tangent)
{
  // A refrac of at least 1 keeps the square root for pp real, and a nonzero p keeps the width w
  // finite.
  if (refrac < 1.0f || p == 0.0f) {
    return 0.0f;
  }
  // Higher p narrows the highlight. The two formulas meet at p = 100, where both give 0.1.
  const float w = p < 100.0f ? std::sqrt(1.0f / p) : 10.0f / p;
  float h[3];
  half_vector(l, v, h);
  float nh = dot3(n, h);
  if (tangent) {
    nh = sq_star(nh);
  }
  else if (nh < 0.0f) {
    return 0.0f;
  }
  float nv = dot3(n, v);
  if (tangent) {
    nv = sq_star(nv);
  }
  if (nv <= 0.01f) {
    nv = 0.01f;
  }
  float nl = dot3(n, l);
  if (tangent) {
    if (1.0f - nl * nl <= 0.0f) {
      return 0.0f;
    }
    nl = sq_star(nl);
  }
  if (nl <= 0.01f) {
    return 0.0f;
  }
  float vh = dot3(v, h);
  if (vh <= 0.0f) {
    vh = 0.01f;
  }
  const float b = 2.0f * nh * nv / vh;
  const float c = 2.0f * nh * nl / vh;
  float g = 0.0f;
  if (b > 1.0f && c > 1.0f) {
    g = 1.0f;
  }
  else if (b < 1.0f && b < c) {
    g = b;
  }
  else if (c < 1.0f && c < b) {
    g = c;
  }
  // Fresnel reflectance for the angle between view and half vector. At refrac 1, pp equals vh, f1
  // is 0 and the highlight vanishes.
  const float pp = std::sqrt(refrac * refrac + vh * vh - 1.0f);
  const float f1 = (pp - vh) * (pp - vh) / ((pp + vh) * (pp + vh));
  const float f2 = vh * (pp + vh) - 1.0f;
  const float f3 = vh * (pp - vh) + 1.0f;
  const float fresnel = f1 * (1.0f + f2 * f2 / (f3 * f3));
  const float a = acos_star(nh);
  const float r = fresnel * g * std::exp(-(a * a) / (2.0f * w * w));
  return r > 0.0f ? r : 0.0f;
}

float spec_toon(const float n[3], const float l[3], const float v[3], float size, float smooth,
                int tangent)
{
  float h[3];
  half_vector(l, v, h);
  float r = dot3(n, h);
  if (tangent) {
    r = sq_star(r);
  }
  return toon_step(acos_star(r), size, smooth);
}

float spec_wardiso(const float n[3], const float l[3], const float v[3], float rms, int tangent)
{
  float h[3];
  half_vector(l, v, h);
  float nh = dot3(n, h), nv = dot3(n, v), nl = dot3(n, l);
  if (tangent) {
    nh = sq_star(nh);
    nv = sq_star(nv);
    nl = sq_star(nl);
  }
  // These floors keep the tangent and the division by sqrt(nv * nl) finite; directions behind the
  // surface are not rejected but treated as grazing.
  if (nh <= 0.0f) {
    nh = 0.001f;
  }
  if (nv <= 0.0f) {
    nv = 0.001f;
  }
  if (nl <= 0.0f) {
    nl = 0.001f;
  }
  const float t = std::tan(acos_star(nh));
  const float alpha = std::max(rms, 0.001f);
  return nl * (1.0f / (12.566370614359172f * alpha * alpha)) *
         std::exp(-(t * t) / (alpha * alpha)) / std::sqrt(nv * nl);
}

// At rough 0, A is 1 and B is 0, so inp comes back unchanged. The n . l test is separate because
// inp may be an area-lamp energy that does not follow l.
float diff_oren_nayar(float inp, const float n[3], const float l[3], const float v[3], float rough)
{
  float nv = dot3(n, v);
  if (nv < 0.0f) {
    nv = 0.0f;
  }
  const float nl = dot3(n, l);
  if (nl <= 0.0f || inp < 0.0f) {
    return 0.0f;
  }
  const float theta_l = acos_star(nl), theta_v = acos_star(nv);
  // Light and view flattened into the surface plane; their dot product t is the cosine of the
  // azimuth between them, and only views on the light's side gain brightness.
  float lb[3] = {l[0] - nl * n[0], l[1] - nl * n[1], l[2] - nl * n[2]};
  float vb[3] = {v[0] - nv * n[0], v[1] - nv * n[1], v[2] - nv * n[2]};
  normalize3(lb);
  normalize3(vb);
  float t = dot3(lb, vb);
  if (t < 0.0f) {
    t = 0.0f;
  }
  const float a = std::max(theta_l, theta_v);
  // The 0.95 keeps the angle short of pi / 2, where tan would blow up.
  const float b = std::min(theta_l, theta_v) * 0.95f;
  const float r2 = rough * rough;
  const float A = 1.0f - 0.5f * r2 / (r2 + 0.33f);
  const float B = 0.45f * r2 / (r2 + 0.09f);
  return inp * (A + B * t * std::sin(a) * std::tan(b));
}

float diff_toon(const float n[3], const float l[3], float size, float smooth)
{
  return toon_step(acos_star(dot3(n, l)), size, smooth);
}

// A darkness of 1 returns inp. Below 1 the exponent is negative, so the 0.1 floor bounds the gain;
// above 1 surfaces facing the eye darken, and 1.001 keeps the base positive when nv is 1.
float diff_minnaert(float inp, const float n[3], const float v[3], float darkness)
{
  if (inp <= 0.0f) {
    return 0.0f;
  }
  float nv = dot3(n, v);
  if (nv < 0.0f) {
    nv = 0.0f;
  }
  if (darkness <= 1.0f) {
    return inp * std::pow(std::max(nv * inp, 0.1f), darkness - 1.0f);
  }
  return inp * std::pow(1.001f - nv, darkness - 1.0f);
}

// Since s runs from 1 to 2, a positive power lowers the result below 1 only when base exceeds 1.
// Base 1.25, power 2 and a dot product of -1 give 1.25 - 0.25 * 4 = 0.25.
float fresnel_factor(const float a[3], const float b[3], float base, float power)
{
  if (power == 0.0f) {
    return 1.0f;
  }
  const float t = dot3(a, b);
  const float s = t > 0.0f ? 1.0f + t : 1.0f - t;
  const float r = base + (1.0f - base) * std::pow(s, power);
  return std::clamp(r, 0.0f, 1.0f);
}

double normalize_double(double v[3])
{
  const double d = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (d > 1.0e-17) {
    const double len = std::sqrt(d);
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
    return len;
  }
  v[0] = v[1] = v[2] = 0.0;
  return 0.0;
}

float area_lamp_energy(const float corners[4][3], const float co[3], const float n[3])
{
  double w[5][3];
  for (int i = 0; i < 4; i++) {
    for (int k = 0; k < 3; k++) {
      w[i][k] = double(co[k]) - double(corners[i][k]);
    }
    normalize_double(w[i]);
  }
  // Repeats the first direction so the loop below can close the quad with the edge from corner 3
  // to corner 0.
  for (int k = 0; k < 3; k++) {
    w[4][k] = w[0][k];
  }
  double sum = 0.0;
  for (int i = 0; i < 4; i++) {
    const double *a = w[i], *b = w[i + 1];
    double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    normalize_double(c);
    const double r = acos_star_d(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
    // Each edge adds the angle it spans seen from co, weighted by how far its plane normal leans
    // along n. The order of the corners sets the sign, and an edge touching co adds nothing
    // because its cross product is zero.
    sum += r * (double(n[0]) * c[0] + double(n[1]) * c[1] + double(n[2]) * c[2]);
  }
  return sum > 0.0 ? float(sum) : 0.0f;
}

float area_lamp_energy_multisample(const RenderLamp *lar, const float co[3], const float n[3])
{
  const float d[3] = {co[0] - lar->position[0], co[1] - lar->position[1],
                      co[2] - lar->position[2]};
  if (dot3(d, lar->direction) < 0.0f || lar->ray_totsamp <= 0 || lar->jitter == nullptr) {
    return 0.0f;
  }
  float sum = 0.0f;
  for (int s = 0; s < lar->ray_totsamp; s++) {
    const float jx = lar->jitter[2 * s], jy = lar->jitter[2 * s + 1];
    float o[3];
    for (int k = 0; k < 3; k++) {
      // Jitter pairs are offsets in the lamp's own x and y, turned into view space to shift the
      // whole quad.
      o[k] = jx * lar->lamp_to_view[0][k] + jy * lar->lamp_to_view[1][k];
    }
    float corners[4][3];
    for (int i = 0; i < 4; i++) {
      for (int k = 0; k < 3; k++) {
        corners[i][k] = lar->area_corners[i][k] + o[k];
      }
    }
    sum += area_lamp_energy(corners, co, n);
  }
  return std::pow(sum / float(lar->ray_totsamp) * lar->area_factor, lar->k);
}

namespace
{

double ramp_luminance(const float c[3])
{
  return 0.3 * double(c[0]) + 0.58 * double(c[1]) + 0.12 * double(c[2]);
}

void ramp_blend(const ColorBand *band, int blend, float factor, float position, float col[3])
{
  // The band's alpha scales the blend factor; col stays as it was when the band yields no colour.
  float c[4];
  if (QKE_colorband_evaluate(band, position, c)) {
    QKE_color_mix_by_mode(blend, &col[0], &col[1], &col[2], c[3] * factor, c);
  }
}

} // namespace

void ramp_add_to_diffuse(float diff[3], const ShadingPoint *shi, float shader, float er, float eg,
                         float eb)
{
  const Material *ma = shi->material;
  // A ramp driven by the result takes the plain branch here, since ramp_diffuse_result applies it
  // later.
  if (ma->ramp_col && (ma->mode & MA_RAMP_COL) && ma->rampin_col != MA_RAMP_IN_RESULT) {
    float f = 0.0f;
    if (ma->rampin_col == MA_RAMP_IN_SHADER) {
      f = shader;
    }
    else if (ma->rampin_col == MA_RAMP_IN_ENERGY) {
      const float e[3] = {er, eg, eb};
      f = float(ramp_luminance(e));
    }
    else if (ma->rampin_col == MA_RAMP_IN_NOR) {
      f = dot3(shi->view, shi->normal);
    }
    float c[3] = {shi->r, shi->g, shi->b};
    ramp_blend(ma->ramp_col, ma->rampblend_col, ma->rampfac_col, f, c);
    diff[0] += er * c[0];
    diff[1] += eg * c[1];
    diff[2] += eb * c[2];
  }
  else {
    diff[0] += er * shi->r;
    diff[1] += eg * shi->g;
    diff[2] += eb * shi->b;
  }
}

// Overwrites out rather than adding to it. Energy only selects the ramp position and does not
// scale the colour.
void ramp_specular(const ShadingPoint *shi, float shader, float energy, float out[3])
{
  const Material *ma = shi->material;
  out[0] = shi->specr;
  out[1] = shi->specg;
  out[2] = shi->specb;
  if (ma->ramp_spec && ma->rampin_spec != MA_RAMP_IN_RESULT) {
    float f = 0.0f;
    if (ma->rampin_spec == MA_RAMP_IN_SHADER) {
      f = shader;
    }
    else if (ma->rampin_spec == MA_RAMP_IN_ENERGY) {
      f = energy;
    }
    else if (ma->rampin_spec == MA_RAMP_IN_NOR) {
      f = dot3(shi->view, shi->normal);
    }
    ramp_blend(ma->ramp_spec, ma->rampblend_spec, ma->rampfac_spec, f, out);
  }
}

void ramp_diffuse_result(const ShadingPoint *shi, float col[3])
{
  const Material *ma = shi->material;
  if (ma->ramp_col && ma->rampin_col == MA_RAMP_IN_RESULT) {
    ramp_blend(ma->ramp_col, ma->rampblend_col, ma->rampfac_col, float(ramp_luminance(col)), col);
  }
}

void ramp_spec_result(const ShadingPoint *shi, float col[3])
{
  const Material *ma = shi->material;
  if (ma->ramp_spec && ma->rampin_spec == MA_RAMP_IN_RESULT) {
    ramp_blend(ma->ramp_spec, ma->rampblend_spec, ma->rampfac_spec, float(ramp_luminance(col)),
               col);
  }
}
