/* The wipe effect: input 1 replaces input 2 behind a moving edge (single, double, iris or
 * clock), softened over a band. */

#include "seq_effects_intern.h"

#include "IMB_imbuf_types.h"
#include "sequence_types.h"

#include <algorithm>
#include <cmath>

/* The single-precision pi the wipe's angles are measured with. */
static constexpr float WIPE_PI = 3.1415927f;

// Computes what stays the same for the whole image, so the per-pixel code only reads it.
WipeGeometry wipe_zone_prepare(const WipeVars *wipe, int width, int height)
{
  WipeGeometry g;
  // The slope of the edge is (|angle| / 45) raised to log2(width). 45 degrees gives 1 and 0 gives
  // 0 at widths above 1; 22.5 degrees at width 256 gives 0.5 to the 8th, or 1/256.
  g.angle = std::pow(std::fabs(wipe->angle) / 45.0f,
                     float(std::log(double(width)) / std::log(2.0)));
  // The slope has lost the sign of the angle. wipe_zone_weight mirrors x to get the other lean.
  g.flip = wipe->angle < 0.0f;
  g.xo = width;
  g.yo = height;
  // The band is a fraction of the mean of width and height, cut to whole pixels: 0.5 at 200 by 100
  // gives 75. A result of 0 makes invwidth infinite, which stays harmless because wipe_band_alpha
  // returns before using it.
  g.width = int(wipe->edgeWidth * float(width + height) / 2.0f);
  g.invwidth = wipe->wipetype == 0 ? 1.0f / float(g.width) : 1.0f / (0.5f * float(g.width));
  // Turns an offset along y from the slanted edge into the perpendicular distance; for slope 1 the
  // factor is about 0.707.
  g.pythangle = 1.0f / std::sqrt(g.angle * g.angle + 1.0f);
  return g;
}

// Gives the weight of a pixel at distance dist from an edge. Outside the band it is the plain
// side, 0 or 1; inside, it starts from 1 - p and moves towards that side with the distance. With
// invwidth 0.05, dist 1 and p 0.5, t is 0.25, so side 1 gives 0.75 and side 0 gives 0.25. Larger
// distances can leave 0 to 1, and wipe_zone_weight clamps them.
float wipe_band_alpha(const WipeGeometry &g, float band, float dist, float p, int side, int dir)
{
  if (band == 0.0f || band < dist) {
    return float(side);
  }
  const float t = dist * g.invwidth * g.invwidth * 100.0f;
  const float alpha = side == 1 ? (1.0f - p) + t : (1.0f - p) - t;
  return dir == 0 ? 1.0f - alpha : alpha;
}

// The edge is the line a * x + y through (posx, posy), and comparing that sum for the pixel and
// for the position tells the side. With slope 0, height 100 and p 0.25 going forward, the edge is
// at y 25 and rows well above that value get weight 1.
static float wipe_single(const WipeGeometry &g, float x, float y, bool forward, float p,
                         float posx, float posy)
{
  const float a = g.angle;
  float b1, b2, hyp;
  if (a == 0.0f) {
    b1 = posy;
    b2 = y;
    hyp = std::fabs(y - posy);
  }
  else {
    b1 = posy + a * posx;
    b2 = y + a * x;
    hyp = std::fabs(a * x + y - posy - a * posx) * g.pythangle;
  }
  if (a < 0.0f) {
    std::swap(b1, b2);
  }
  const bool above = b1 < b2;
  const int side = forward ? (above ? 1 : 0) : (above ? 0 : 1);
  return wipe_band_alpha(g, float(g.width), hyp, p, side, 1);
}

// Two parallel edges close in on the middle, with weight 1 between them and 0 outside. At slope 0,
// height 100 and posy 50 they lie at y 25 and 75.
static float wipe_double(const WipeGeometry &g, float x, float y, bool forward, float p,
                         float posx, float posy)
{
  const float a = g.angle;
  const float xo = float(g.xo), yo = float(g.yo);
  // Going backward is the forward wipe at 1 - p with the weight inverted. posx and posy need no
  // change, since the caller's backward positions already equal the forward ones at 1 - p.
  if (!forward) {
    p = 1.0f - p;
  }
  const float hw = float(g.width) * 0.5f;
  float b1, b2, b3, hyp, hyp2;
  if (a == 0.0f) {
    b1 = posy / 2.0f;
    b3 = yo - posy / 2.0f;
    b2 = y;
    hyp = std::fabs(std::trunc(y - posy / 2.0f));
    hyp2 = std::fabs(std::trunc(y - (yo - posy / 2.0f)));
  }
  else {
    b1 = posy / 2.0f + a * posx / 2.0f;
    b3 = (yo - posy / 2.0f) + a * (xo - posx / 2.0f);
    b2 = y + a * x;
    hyp = std::fabs(std::trunc(a * x + y - posy / 2.0f - a * posx / 2.0f)) * g.pythangle;
    hyp2 = std::fabs(std::trunc(a * x + y - (yo - posy / 2.0f) - a * (xo - posx / 2.0f))) *
           g.pythangle;
  }
  // t1 and t2 reduce to xo * (1 - p) and yo * (1 - p), so pointdist is the image diagonal times 1
  // - p: 250 for 300 by 400 at p 0.5. Once half the band reaches that length, the two outer zones
  // drop to 0 without a soft edge.
  const float t1 = xo * (1.0f - p / 2.0f) - xo * p / 2.0f;
  const float t2 = yo * (1.0f - p / 2.0f) - yo * p / 2.0f;
  const float pointdist = std::sqrt(t1 * t1 + t2 * t2);
  float w;
  if (b2 < b1 && b2 < b3) {
    w = hw < pointdist ? wipe_band_alpha(g, hw, hyp, p, 0, 1) : 0.0f;
  }
  else if (b2 > b1 && b2 > b3) {
    w = hw < pointdist ? wipe_band_alpha(g, hw, hyp2, p, 0, 1) : 0.0f;
  }
  else if (hyp < hw && hw < hyp2) {
    // Here the pixel is within the band of one edge only, so that edge alone sets the weight.
    w = wipe_band_alpha(g, hw, hyp, p, 1, 1);
  }
  else if (hyp > hw && hw > hyp2) {
    w = wipe_band_alpha(g, hw, hyp2, p, 1, 1);
  }
  else {
    // Between the edges, either both bands reach the pixel and their weights multiply, or neither
    // does and the product is 1.
    w = wipe_band_alpha(g, hw, hyp2, p, 1, 1) * wipe_band_alpha(g, hw, hyp, p, 1, 1);
  }
  return forward ? w : 1.0f - w;
}

// A circle around the centre with weight 1 inside. Its radius is half the width times 1 - p times
// the square root of 2, so width 200 at p 0.5 gives about 70.7; the height plays no part. Backward
// inverts both p and the weight, which opens a hole from the centre instead.
static float wipe_iris(const WipeGeometry &g, float x, float y, bool forward, float p)
{
  if (!forward) {
    p = 1.0f - p;
  }
  const float halfx = float(g.xo) / 2.0f, halfy = float(g.yo) / 2.0f;
  const float hw = float(g.width) * 0.5f;
  const float r = halfx - halfx * p;
  const float pointdist = std::sqrt(2.0f * r * r);
  const float d = std::sqrt((halfx - x) * (halfx - x) + (halfy - y) * (halfy - y));
  const float w = wipe_band_alpha(g, hw, std::fabs(d - pointdist), p, d > pointdist ? 0 : 1, 1);
  return forward ? w : 1.0f - w;
}

static float wipe_clock(const WipeGeometry &g, const WipeVars *wipe, float x, float y,
                        bool forward, float p)
{
  const float two_pi = 2.0f * WIPE_PI;
  float t1 = two_pi * p;
  if (forward) {
    t1 = two_pi - t1;
  }
  // Whole pixels from the centre, rounded towards it. The arcsine covers a quarter turn, and the
  // signs of dx and dy then unfold it to a full one: dx -3 and dy -4 give 0.927 + pi, about 4.07.
  const int dx = int(std::trunc(x - float(g.xo) / 2.0f));
  const int dy = int(std::trunc(y - float(g.yo) / 2.0f));
  float t2 = std::asin(float(std::abs(dy)) / std::sqrt(float(dx * dx + dy * dy)));
  if (dx <= 0) {
    t2 = dy < 0 ? t2 + WIPE_PI : WIPE_PI - t2;
  }
  else if (dy <= 0) {
    t2 = two_pi - t2;
  }
  const float hw = wipe->edgeWidth * WIPE_PI;
  float t3, t4;
  // The band is hw wide and slides over the edge as p changes, so that at p 0 and p 1 it lies
  // outside the turn and is cut off by the limits below.
  if (forward) {
    t3 = t1 - hw * p;
    t4 = t1 + hw * (1.0f - p);
  }
  else {
    t3 = t1 - hw * (1.0f - p);
    t4 = t1 + hw * p;
  }
  t3 = std::max(t3, 0.0f);
  t4 = std::min(t4, two_pi);
  float w = t2 < t3 ? 0.0f : t2 > t4 ? 1.0f : (t2 - t3) / (t4 - t3);
  // The centre has no angle, as its arcsine gets 0 / 0, and a band cut to no width divides by 0
  // for a pixel exactly on it. Both cases count as past the band.
  if ((dx == 0 && dy == 0) || std::isnan(w)) {
    w = 1.0f;
  }
  return forward ? 1.0f - w : w;
}

// Returns the share of input 1 at a pixel, from 0 to 1, with input 2 taking the rest. In both
// directions the single wipe goes from input 1 at fac 0 to input 2 at fac 1; forward only decides
// from which end the edge starts.
float wipe_zone_weight(const WipeGeometry &g, float x, float y, const WipeVars *wipe, float fac)
{
  if (g.flip) {
    x = float(g.xo) - x;
  }
  const bool forward = wipe->forward == 1;
  const float p = fac;
  const float posx = forward ? p * float(g.xo) : float(g.xo) - p * float(g.xo);
  const float posy = forward ? p * float(g.yo) : float(g.yo) - p * float(g.yo);
  float w;
  switch (wipe->wipetype) {
  case 0:
    w = wipe_single(g, x, y, forward, p, posx, posy);
    break;
  case 1:
    w = wipe_double(g, x, y, forward, p, posx, posy);
    break;
  case 4:
    w = wipe_iris(g, x, y, forward, p);
    break;
  case 5:
    w = wipe_clock(g, wipe, x, y, forward, p);
    break;
  // An unknown wipe type shows input 2.
  default:
    w = 0.0f;
    break;
  }
  // NaN has to be caught first, because std::clamp would pass it through.
  return std::isnan(w) ? 0.0f : std::clamp(w, 0.0f, 1.0f);
}

// Shared by the byte and float versions, which differ in the value of full alpha and in how they
// mix.
template<typename T, typename Mix>
static void wipe_pixels(const WipeGeometry &g, const WipeVars *wipe, float fac, int width,
                        int height, const T *a, const T *b, T *out, T opaque, Mix mix)
{
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      // The index is computed in size_t so that large images do not overflow int.
      const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
      const float w = wipe_zone_weight(g, float(x), float(y), wipe, fac);
      for (int c = 0; c < 4; c++) {
        // Weight 0 copies input 2 without mixing, so those pixels stay exact. A missing input 2
        // becomes opaque black here, but counts as 0 in all four channels when mixed below.
        if (w == 0.0f) {
          out[i + c] = b ? b[i + c] : (c == 3 ? opaque : T(0));
        }
        else if (a) {
          out[i + c] = mix(a[i + c], b ? b[i + c] : T(0), w);
        }
        else {
          out[i + c] = c == 3 ? opaque : T(0);
        }
      }
    }
  }
}

void wipe_byte(const WipeVars *wipe, float fac, int width, int height, const unsigned char *a,
               const unsigned char *b, unsigned char *out)
{
  const WipeGeometry g = wipe_zone_prepare(wipe, width, height);
  wipe_pixels<unsigned char>(g, wipe, fac, width, height, a, b, out, 255,
                             [](unsigned char va, unsigned char vb, float w) {
                               // Each product is cut to an integer before the sum, which therefore
                               // cannot exceed 255: two values of 255 at w 0.5 give 127 + 127 =
                               // 254.
                               return (unsigned char)(int(float(va) * w) +
                                                      int(float(vb) * (1.0f - w)));
                             });
}

void wipe_float(const WipeVars *wipe, float fac, int width, int height, const float *a,
                const float *b, float *out)
{
  const WipeGeometry g = wipe_zone_prepare(wipe, width, height);
  wipe_pixels<float>(g, wipe, fac, width, height, a, b, out, 1.0f,
                     [](float va, float vb, float w) { return w * va + (1.0f - w) * vb; });
}

void wipe_execute(Scene *, Sequence *seq, int, float fac, float, int width, int height, int,
                  ImBuf *in1, ImBuf *in2, ImBuf *, ImBuf *out)
{
  const auto *wipe = static_cast<const WipeVars *>(seq->effectdata);
  if (!wipe || !out || width <= 0 || height <= 0) {
    return;
  }
  // The output decides the format. An input that lacks pixels of that format is passed as null and
  // treated as missing.
  if (out->float_pixels) {
    wipe_float(wipe, fac, width, height, in1 ? in1->float_pixels : nullptr,
               in2 ? in2->float_pixels : nullptr, out->float_pixels);
  }
  else if (out->byte_pixels) {
    wipe_byte(wipe, fac, width, height,
              in1 ? reinterpret_cast<const unsigned char *>(in1->byte_pixels) : nullptr,
              in2 ? reinterpret_cast<const unsigned char *>(in2->byte_pixels) : nullptr,
              reinterpret_cast<unsigned char *>(out->byte_pixels));
  }
}
