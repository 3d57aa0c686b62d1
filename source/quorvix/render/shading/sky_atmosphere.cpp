/* The physical sky and aerial perspective of sun lamps. The sky is the daylight model of
 * Preetham, Shirley and Smits, "A Practical Analytic Model for Daylight" (SIGGRAPH 1999): Perez
 * distributions of Y, x and y with their turbidity fits, scaled by five user factors, with a
 * horizon and night fade and an optional exposure curve. The atmosphere is Hoffman and Preetham,
 * "Rendering Outdoor Light Scattering in Real Time" (2002): Rayleigh and Mie scattering with a
 * Henyey-Greenstein phase function and Preetham's attenuated sunlight. */
#include "sky_atmosphere.h"

#include "render_lamp.h"

#include "QVI_math_color.h"

#include <cmath>
#include <cstring>

namespace
{

// The float nearest to pi/2, a hair above the true value, so a theta clamped to it still has a
// tiny negative cosine, which perez() then lifts to 0.001.
const float half_pi = 1.5707964f;

// Scales the zenith value z by the ratio of the distribution in the view direction to the same
// distribution at the zenith. For theta = 0 the angle gamma to the sun equals r->theta, num equals
// den and the result is z itself. Theta and gamma are in radians, and c must come from
// sunsky_init().
double perez(const SunSkyRecord *r, const float c[5], float theta, float gamma, float z)
{
  const double ct = std::cos(double(r->theta));
  /* The horizon itself (theta = pi/2 in float lies just below it) would divide by a cosine of 0
   * or below and overflow; it is taken as seen by directional lookups, lifted to z = 0.001. */
  const double cos_view = std::fmax(std::cos(double(theta)), 0.001);
  const float num = float((1.0 + c[0] * std::exp(c[1] / cos_view)) *
                          (1.0 + c[2] * std::exp(c[3] * double(gamma)) +
                           c[4] * std::cos(double(gamma)) * std::cos(double(gamma))));
  const double den = (1.0 + c[0] * std::exp(double(c[1]))) *
                     (1.0 + c[2] * std::exp(c[3] * double(r->theta)) + c[4] * ct * ct);
  return double(z) * double(num) / den;
}

void normalise(float v[3])
{
  const float d = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // A vector this short has no usable direction; it becomes exactly zero instead of being divided
  // by a length near zero.
  if (d > 1e-35f) {
    const float l = std::sqrt(d);
    v[0] /= l;
    v[1] /= l;
    v[2] /= l;
  }
  else {
    v[0] = v[1] = v[2] = 0.0f;
  }
}

} // namespace

float sky_angle_between(float thetav, float phiv, float theta, float phi)
{
  // Spherical law of cosines. Rounding can push the result slightly past 1 or -1 for equal or
  // opposite directions, where acos would return NaN, so the two tests below return the exact end
  // angles.
  const double c = std::sin(double(thetav)) * std::sin(double(theta)) *
                       std::cos(double(phi) - double(phiv)) +
                   std::cos(double(thetav)) * std::cos(double(theta));
  if (c > 1.0) {
    return 0.0f;
  }
  if (c < -1.0) {
    return float(M_PI);
  }
  return float(std::acos(c));
}

// Stores the user settings and derives what the lookups need. The sun angle theta has to be set
// before the zenith values, which are polynomials in it. to_sun must have unit length, since its z
// is taken as the cosine of theta. effect_type is not written here.
void sunsky_init(SunSkyRecord *r, float turbidity, const float to_sun[3],
                 float horizon_brightness, float spread, float sun_brightness, float sun_size,
                 float backscattered_light, float skyblendfac, short skyblendtype,
                 float sky_exposure, short sky_colorspace)
{
  r->turbidity = turbidity;
  r->horizon_brightness = horizon_brightness;
  r->spread = spread;
  r->sun_brightness = sun_brightness;
  r->sun_size = sun_size;
  r->backscattered_light = backscattered_light;
  r->skyblendfac = skyblendfac;
  r->skyblendtype = skyblendtype;
  // Stored negated, so that sky_xyz_radiance() can use it directly as the exponent of its curve; 0
  // switches the curve off.
  r->sky_exposure = -sky_exposure;
  r->sky_colorspace = sky_colorspace;
  std::memcpy(r->to_sun, to_sun, sizeof(r->to_sun));
  r->theta = std::acos(std::fmax(-1.0f, std::fmin(1.0f, to_sun[2])));
  r->phi = std::fabs(r->theta) < 0.00001f ? 0.0f : std::atan2(to_sun[1], to_sun[0]);
  r->sun_solid_angle = 6.7443012e-05f;

  const double T = turbidity, T2 = T * T;
  const double th = r->theta, th2 = th * th, th3 = th2 * th;
  const double chi = (4.0 / 9.0 - T / 120.0) * (M_PI - 2.0 * th);
  // Zenith luminance, with the factor 1000 converting from kcd to cd per square metre. For T = 3
  // and the sun overhead, chi is about 1.318, its tangent 3.87 and the result near 29,500; with
  // the sun on the horizon chi is 0 and about 1,770 remains.
  r->zenith_Y = float(((4.0453 * T - 4.9710) * std::tan(chi) - 0.2155 * T + 2.4192) * 1000.0);
  // With the sun well below the horizon chi is negative and the fit drops under zero, for T = 3 at
  // about 17 degrees below. A tiny positive value keeps the luminance from turning negative.
  if (r->zenith_Y <= 0.0f) {
    r->zenith_Y = 1e-6f;
  }
  r->zenith_x = float(T2 * (0.00165 * th3 - 0.00374 * th2 + 0.00208 * th) +
                      T * (-0.02902 * th3 + 0.06377 * th2 - 0.03202 * th + 0.00394) +
                      (0.11693 * th3 - 0.21196 * th2 + 0.06052 * th + 0.25885));
  r->zenith_y = float(T2 * (0.00275 * th3 - 0.0061 * th2 + 0.00316 * th) +
                      T * (-0.04214 * th3 + 0.0897 * th2 - 0.04153 * th + 0.00515) +
                      (0.15346 * th3 - 0.26756 * th2 + 0.06669 * th + 0.26688));
  // The order matches the rows of the three tables and the indices of c in perez(): a factor
  // scales one coefficient of Y, x and y alike. Factors of 1 give the unmodified model.
  const double fac[5] = {horizon_brightness, spread, sun_brightness, sun_size,
                         backscattered_light};
  const double Y[5][2] = {{0.17872, -1.46303},
                          {-0.3554, 0.42749},
                          {-0.02266, 5.32505},
                          {0.12064, -2.57705},
                          {-0.06696, 0.37027}};
  const double x[5][2] = {{-0.01925, -0.25922},
                          {-0.06651, 0.00081},
                          {-0.00041, 0.21247},
                          {-0.06409, -0.89887},
                          {-0.00325, 0.04517}};
  const double y[5][2] = {{-0.01669, -0.26078},
                          {-0.09495, 0.00921},
                          {-0.00792, 0.21023},
                          {-0.04405, -1.65369},
                          {-0.01092, 0.05291}};
  for (int i = 0; i < 5; i++) {
    // The fits are linear in turbidity: the first Y coefficient at T = 3 is 0.17872 * 3 - 1.46303
    // = -0.92687, before its user factor.
    r->perez_Y[i] = float((Y[i][0] * T + Y[i][1]) * fac[i]);
    r->perez_x[i] = float((x[i][0] * T + x[i][1]) * fac[i]);
    r->perez_y[i] = float((y[i][0] * T + y[i][1]) * fac[i]);
  }
}

// Evaluates luminance Y and chromaticity x, y separately and joins them at the end. The two fades
// and the exposure act on Y alone, so they darken or compress the sky without changing its hue.
void sky_xyz_radiance(const SunSkyRecord *r, float theta, float phi, float xyz[3])
{
  float hfade = 1.0f, nfade = 1.0f;
  // Below the horizon the colour of the horizon is kept and faded smoothly to black at the nadir:
  // theta = 0.75 pi gives u = 0.5 and hfade = 0.5. Lookups through sky_xyz_radiance_dir() stay
  // above the horizon and don't reach this branch.
  if (theta > half_pi) {
    const float u = 1.0f - (theta / float(M_PI) - 0.5f) * 2.0f;
    hfade = u * u * (3.0f - 2.0f * u);
    theta = half_pi;
  }
  // Night fade: the first factor of u falls from 1 to 0 as the sun sinks from horizon to nadir,
  // the second from 1 to 0 as the view rises from horizon to zenith. A sun at 0.75 pi and a view
  // at 0.25 pi give u = 0.25 and nfade of about 0.16.
  if (r->theta > half_pi && theta <= half_pi) {
    const float u = (1.0f - (r->theta / float(M_PI) - 0.5f) * 2.0f) *
                    (1.0f - (0.5f - theta / float(M_PI)) * 2.0f);
    nfade = u * u * (3.0f - 2.0f * u);
  }
  const float gamma = sky_angle_between(theta, phi, r->theta, r->phi);
  const float x = float(perez(r, r->perez_x, theta, gamma, r->zenith_x));
  const float y = float(perez(r, r->perez_y, theta, gamma, r->zenith_y));
  float Y = float(6.666666667e-05 * nfade * hfade * perez(r, r->perez_Y, theta, gamma, r->zenith_Y));
  if (r->sky_exposure != 0.0f) {
    // For a positive user exposure this bends Y into the range 0 to 1: with exposure 1, a Y of
    // 1.965 becomes about 0.86.
    Y = 1.0f - std::exp(r->sky_exposure * Y);
  }
  // Standard conversion from xyY to XYZ; it divides by y, which therefore has to be nonzero.
  xyz[0] = x / y * Y;
  xyz[1] = Y;
  xyz[2] = (1.0f - x - y) / y * Y;
}

void sky_xyz_radiance_dir(const SunSkyRecord *r, const float dir[3], float xyz[3])
{
  float v[3] = {dir[0], dir[1], dir[2]};
  normalise(v);
  // Raising z breaks the unit length that acos below relies on, hence the second normalise. A zero
  // dir ends as (0, 0, 1) and returns the zenith colour.
  if (v[2] < 0.001f) {
    v[2] = 0.001f;
    normalise(v);
  }
  const float theta = std::acos(std::fmax(-1.0f, std::fmin(1.0f, v[2])));
  const float phi = std::fabs(theta) < 0.00001f ? 0.0f : std::atan2(v[1], v[0]);
  sky_xyz_radiance(r, theta, phi, xyz);
}

void sky_rgb_dir(const SunSkyRecord *r, const float dir[3], float rgb[3])
{
  float xyz[3];
  sky_xyz_radiance_dir(r, dir, xyz);
  QVI_color_xyz_to_rgb(xyz[0], xyz[1], xyz[2], &rgb[0], &rgb[1], &rgb[2], r->sky_colorspace);
}

void sunlight_attenuated(float theta, int turbidity, float rgb[3])
{
  const float beta = 0.04608366f * float(turbidity) - 0.04586026f;
  // Relative length of the light's path through the air, with theta converted to degrees inside
  // the power. It is about 1 for a sun overhead and about 36 at 90 degrees, which is what dims and
  // reddens a low sun.
  const float m = 1.0f / (std::cos(theta) + 0.15f * std::pow(93.885f - theta / float(M_PI) * 180.0f,
                                                               -1.253f));
  // Wavelengths of red, green and blue in micrometres. The steep power of the Rayleigh term
  // removes more blue than red: for m = 1 about 95 percent of red passes it, but 83 percent of
  // blue.
  const float lambda[3] = {0.65f, 0.57f, 0.475f};
  for (int i = 0; i < 3; i++) {
    const float rayleigh = std::exp(-m * 0.008735f * std::pow(lambda[i], -4.08f));
    const float aerosol = std::exp(-m * beta * std::pow(lambda[i], -1.3f));
    rgb[i] = rayleigh * aerosol;
  }
}

// Fills the scattering half of the record. atmosphere_shade() also reads to_sun, theta and
// turbidity, so sunsky_init() must have run on the same record.
void atmosphere_init(SunSkyRecord *r, float sun_intensity, float mie_mult, float ray_mult,
                     float inscatter_mult, float extinction_mult, float distance_mult)
{
  r->sun_intensity = sun_intensity;
  r->mie_mult = mie_mult;
  r->ray_mult = ray_mult;
  r->inscatter_mult = inscatter_mult;
  r->extinction_mult = extinction_mult;
  r->distance_mult = distance_mult;
  r->hg_g = 0.8f;
  const float beta_ray[3] = {6.9715281e-04f, 1.1789137e-03f, 2.4445956e-03f};
  const float beta_dash_ray[3] = {4.1608240e-05f, 7.0361231e-05f, 1.4590104e-04f};
  const float beta_mie[3] = {3.7313885e-09f, 4.2178216e-09f, 4.9942983e-09f};
  const float beta_dash_mie[3] = {1.3337876e-03f, 1.7344576e-03f, 2.4976190e-03f};
  std::memcpy(r->beta_ray, beta_ray, sizeof(beta_ray));
  std::memcpy(r->beta_dash_ray, beta_dash_ray, sizeof(beta_dash_ray));
  std::memcpy(r->beta_mie, beta_mie, sizeof(beta_mie));
  std::memcpy(r->beta_dash_mie, beta_dash_mie, sizeof(beta_dash_mie));
}

// rgb is both input and output: the surface colour goes in, and its attenuated value plus the
// light scattered into the ray comes out. view must be a unit vector for c to be a cosine.
void atmosphere_shade(const SunSkyRecord *r, const float view[3], float s, float rgb[3])
{
  s *= r->distance_mult;
  const float c = view[0] * r->to_sun[0] + view[1] * r->to_sun[1] + view[2] * r->to_sun[2];
  const float p1 = 1.0f + c * c;
  const float g = r->hg_g;
  const float p2 = (1.0f - g * g) / std::pow(1.0f + g - 2.0f * g * c, 1.5f);
  float sun[3];
  // The turbidity is truncated here, so 2.9 attenuates the sunlight like 2.
  sunlight_attenuated(r->theta, int(r->turbidity), sun);
  for (int k = 0; k < 3; k++) {
    const float b = r->beta_ray[k] * r->ray_mult + r->beta_mie[k] * r->mie_mult;
    // Share of light that survives the distance. At s = 0 it is 1 and no light is scattered in;
    // for large s it nears 0 and the colour settles at the inscatter term. b divides below, so
    // ray_mult and mie_mult must not both be 0.
    const float e1 = std::exp(-s * b / float(M_LN2));
    const float inscatter = (r->beta_dash_ray[k] * p1 + r->beta_dash_mie[k] * p2) * (1.0f - e1) /
                            b * r->inscatter_mult * r->sun_intensity;
    rgb[k] = rgb[k] * e1 * r->extinction_mult * sun[k] + inscatter;
  }
}
