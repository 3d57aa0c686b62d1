/* Colour mixing by mode. Each mode mixes a target channel x with the mixing colour's channel c
 * at factor f (m = 1 - f); the hue, saturation, value and colour modes work on the whole colour
 * in HSV (hue 0..1). Intermediates are single-precision floats. */

#include "QKE_material_render.h"

#include "material_types.h"

#include "QVI_math_color.h"

#include <cmath>

// Works on one channel at a time. Several modes do not clamp, so adding can pass 1 and subtracting
// can fall below 0. An unknown mode leaves the channel as it is.
static void qke_mix_channel(int mode, float *x, float c, float f)
{
  const float m = 1.0f - f;
  switch (mode) {
  case MA_RAMP_BLEND:
    *x = m * *x + f * c;
    break;
  case MA_RAMP_ADD:
    *x += f * c;
    break;
  case MA_RAMP_MULT:
    *x *= m + f * c;
    break;
  case MA_RAMP_SUB:
    *x -= f * c;
    break;
  case MA_RAMP_SCREEN:
    *x = 1.0f - (m + f * (1.0f - c)) * (1.0f - *x);
    break;
  case MA_RAMP_DIV:
    // A zero divisor would give infinity or NaN, so the channel stays unchanged.
    if (c != 0.0f) {
      *x = m * *x + f * *x / c;
    }
    break;
  case MA_RAMP_DIFF:
    *x = m * *x + f * std::fabs(*x - c);
    break;
  case MA_RAMP_DARK: {
    // The limit runs from 1 at f = 0 to c at f = 1 and only lowers x: x 0.8, c 0.2 and f 0.5 give
    // a limit of 0.6.
    const float t = c + m * (1.0f - c);
    if (*x > t) {
      *x = t;
    }
    break;
  }
  case MA_RAMP_LIGHT: {
    const float t = f * c;
    if (*x < t) {
      *x = t;
    }
    break;
  }
  case MA_RAMP_OVERLAY:
    if (*x < 0.5f) {
      *x *= m + 2.0f * f * c;
    } else {
      *x = 1.0f - (m + 2.0f * f * (1.0f - c)) * (1.0f - *x);
    }
    break;
  case MA_RAMP_DODGE:
    // Black stays black; for the rest, a divisor at or below zero means white and avoids the
    // division.
    if (*x != 0.0f) {
      const float t = 1.0f - f * c;
      if (t <= 0.0f) {
        *x = 1.0f;
      } else {
        const float q = *x / t;
        *x = q > 1.0f ? 1.0f : q;
      }
    }
    break;
  case MA_RAMP_BURN: {
    const float t = m + f * c;
    if (t <= 0.0f) {
      *x = 0.0f;
    } else {
      const float q = 1.0f - (1.0f - *x) / t;
      *x = q < 0.0f ? 0.0f : (q > 1.0f ? 1.0f : q);
    }
    break;
  }
  case MA_RAMP_SOFT: {
    const float s = 1.0f - (1.0f - *x) * (1.0f - c);
    *x = m * *x + f * ((1.0f - *x) * c * *x + *x * s);
    break;
  }
  case MA_RAMP_LINEAR:
    *x += f * (2.0f * c - 1.0f);
    break;
  default:
    break;
  }
}

static bool qke_mode_is_hsv(int mode)
{
  return mode == MA_RAMP_HUE || mode == MA_RAMP_SAT || mode == MA_RAMP_VAL || mode == MA_RAMP_COLOR;
}

static void qke_mix_hsv(int mode, float *r, float *g, float *b, float f, const float col[3])
{
  const float m = 1.0f - f;
  float col_h, col_s, col_v;
  float h, s, v;
  QVI_color_rgb_to_hsv(col[0], col[1], col[2], &col_h, &col_s, &col_v);
  QVI_color_rgb_to_hsv(*r, *g, *b, &h, &s, &v);

  switch (mode) {
  case MA_RAMP_HUE:
  case MA_RAMP_COLOR: {
    // A grey mixing colour has no hue to give, so the target is kept.
    if (col_s == 0.0f) {
      return;
    }
    /* Hue alone keeps the target's saturation; colour takes the mixing colour's. */
    const float new_s = mode == MA_RAMP_HUE ? s : col_s;
    // The converted colour goes to temporaries because the blend below still needs the old
    // channels; the value stays the target's own.
    float nr = *r, ng = *g, nb = *b;
    QVI_color_hsv_to_rgb(col_h, new_s, v, &nr, &ng, &nb);
    *r = m * *r + f * nr;
    *g = m * *g + f * ng;
    *b = m * *b + f * nb;
    break;
  }
  case MA_RAMP_SAT:
    // A grey target has no hue of its own; raising its saturation would tint it with an arbitrary
    // one.
    if (s != 0.0f) {
      QVI_color_hsv_to_rgb(h, m * s + f * col_s, v, r, g, b);
    }
    break;
  case MA_RAMP_VAL:
    QVI_color_hsv_to_rgb(h, s, m * v + f * col_v, r, g, b);
    break;
  default:
    break;
  }
}

// g and b may be null to mix a single value in r. The HSV modes need all three channels and
// otherwise change nothing.
void QKE_color_mix_by_mode(int mode, float *r, float *g, float *b, float fac, const float col[3])
{
  if (!r || !col) {
    return;
  }
  if (qke_mode_is_hsv(mode)) {
    if (g && b) {
      qke_mix_hsv(mode, r, g, b, fac, col);
    }
    return;
  }
  qke_mix_channel(mode, r, col[0], fac);
  if (g) {
    qke_mix_channel(mode, g, col[1], fac);
    if (b) {
      qke_mix_channel(mode, b, col[2], fac);
    }
  }
}
