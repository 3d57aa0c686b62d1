/*
 * Converts single colours between RGB and HSV, YUV, YCC, XYZ, hex text, bytes and gray, and
 * applies the sRGB curve in both directions. Each conversion depends on its arguments alone, and
 * RGB components are floats with 1 as full scale. Results are not clamped at the top, so callers
 * must expect values outside 0 to 1. An unknown space number leaves the outputs as they were.
 */
#include "QVI_math_color.h"

#include <cmath>
#include <cstdio>

void QVI_color_hsv_to_rgb(float h, float s, float v, float *r, float *g, float *b)
{
  h *= 360.0f;
  // Hue is given in turns, so 1 is the same colour as 0; without this it would land in sector 6
  // and be rejected below.
  if (h == 360.0f) {
    h = 0.0f;
  }
  if (s == 0.0f) {
    *r = v;
    *g = v;
    *b = v;
    return;
  }
  h /= 60.0f;
  /* Range-check the sector in float: a huge or NaN hue must not reach the int cast. */
  const float sector = std::floor(h);
  // Written as a negated range test so that NaN fails it too; the outputs then keep their old
  // values.
  if (!(sector >= 0.0f && sector <= 5.0f)) {
    return;
  }
  // Hue 0.5 with s = v = 1 gives h = 3, so i = 3 and f = 0; then p = 0 and q = 1, and the result
  // is (0, 1, 1).
  const int i = int(sector);
  const float f = h - sector;
  const float p = v * (1.0f - s);
  const float q = v * (1.0f - s * f);
  const float t = v * (1.0f - s * (1.0f - f));
  switch (i) {
  case 0:
    *r = v, *g = t, *b = p;
    break;
  case 1:
    *r = q, *g = v, *b = p;
    break;
  case 2:
    *r = p, *g = v, *b = t;
    break;
  case 3:
    *r = p, *g = q, *b = v;
    break;
  case 4:
    *r = t, *g = p, *b = v;
    break;
  default:
    *r = v, *g = p, *b = q;
    break;
  }
}

void QVI_color_rgb_to_hsv(float r, float g, float b, float *lh, float *ls, float *lv)
{
  const float cmax = std::fmax(r, std::fmax(g, b));
  const float cmin = std::fmin(r, std::fmin(g, b));
  float h = 0.0f;
  float s = 0.0f;
  if (cmax != 0.0f) {
    s = (cmax - cmin) / cmax;
  }
  // Gray and black have no hue and keep h = 0; the test also keeps d from being zero in the
  // divisions.
  if (s != 0.0f) {
    const float d = cmax - cmin;
    const float rc = (cmax - r) / d;
    const float gc = (cmax - g) / d;
    const float bc = (cmax - b) / d;
    if (r == cmax) {
      h = bc - gc;
    } else if (g == cmax) {
      h = 2.0f + rc - bc;
    } else {
      h = 4.0f + gc - rc;
    }
    h *= 60.0f;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5, then -30 degrees, which
    // becomes 330.
    if (h < 0.0f) {
      h += 360.0f;
    }
  }
  *lh = h / 360.0f;
  *ls = s;
  *lv = cmax;
}

// The weights of u and of v each sum to zero, so a gray input gives u = v = 0 up to rounding.
void QVI_color_rgb_to_yuv(float r, float g, float b, float *ly, float *lu, float *lv)
{
  *ly = 0.299f * r + 0.587f * g + 0.114f * b;
  *lu = 0.436f * b - (0.147f * r + 0.289f * g);
  *lv = 0.615f * r - 0.515f * g - 0.1f * b;
}

void QVI_color_yuv_to_rgb(float y, float u, float v, float *lr, float *lg, float *lb)
{
  *lr = y + 1.14f * v;
  *lg = y - 0.394f * u - 0.581f * v;
  *lb = y + 2.032f * u;
}

void QVI_color_rgb_to_ycc(float r, float g, float b, float *ly, float *lcb, float *lcr, int space)
{
  const float R = 255.0f * r;
  const float G = 255.0f * g;
  const float B = 255.0f * b;
  // The YCC side is scaled to 255. White gives a luma of about 235 in the two ITU cases and 255 in
  // the JFIF case; gray puts both chroma values at about 128.
  switch (space) {
  case QVI_YCC_ITU_BT601:
    *ly = 0.257f * R + 0.504f * G + 0.098f * B + 16.0f;
    *lcb = -0.148f * R - 0.291f * G + 0.439f * B + 128.0f;
    *lcr = 0.439f * R - 0.368f * G - 0.071f * B + 128.0f;
    break;
  case QVI_YCC_ITU_BT709:
    *ly = 0.183f * R + 0.614f * G + 0.062f * B + 16.0f;
    *lcb = -0.101f * R - 0.338f * G + 0.439f * B + 128.0f;
    *lcr = 0.439f * R - 0.399f * G - 0.040f * B + 128.0f;
    break;
  case QVI_YCC_JFIF_0_255:
    *ly = 0.299f * R + 0.587f * G + 0.114f * B;
    *lcb = -0.16874f * R - 0.33126f * G + 0.5f * B + 128.0f;
    *lcr = 0.5f * R - 0.41869f * G - 0.08131f * B + 128.0f;
    break;
  default:
    break;
  }
}

void QVI_color_ycc_to_rgb(float y, float cb, float cr, float *lr, float *lg, float *lb, int space)
{
  float r, g, b;
  switch (space) {
  case QVI_YCC_ITU_BT601: {
    const float yy = 1.164f * (y - 16.0f);
    r = yy + 1.596f * (cr - 128.0f);
    g = yy - 0.813f * (cr - 128.0f) - 0.392f * (cb - 128.0f);
    b = yy + 2.017f * (cb - 128.0f);
    break;
  }
  case QVI_YCC_ITU_BT709: {
    const float yy = 1.164f * (y - 16.0f);
    r = yy + 1.793f * (cr - 128.0f);
    g = yy - 0.534f * (cr - 128.0f) - 0.213f * (cb - 128.0f);
    b = yy + 2.115f * (cb - 128.0f);
    break;
  }
  case QVI_YCC_JFIF_0_255:
    // The constants fold in the chroma offset of 128: 1.402 * 128 = 179.456.
    r = y + 1.402f * cr - 179.456f;
    g = y - 0.34414f * cb - 0.71414f * cr + 135.45984f;
    b = y + 1.772f * cb - 226.816f;
    break;
  default:
    // r, g and b are unset here, so the division below must not be reached.
    return;
  }
  *lr = r / 255.0f;
  *lg = g / 255.0f;
  *lb = b / 255.0f;
}

void QVI_color_hex_to_rgb(const char *text, float *r, float *g, float *b)
{
  if (text == nullptr) {
    return;
  }
  if (text[0] == '#') {
    text++;
  }
  unsigned int ri = 0, gi = 0, bi = 0;
  const int fields = std::sscanf(text, "%02x%02x%02x", &ri, &gi, &bi);
  // One parsed pair is enough: "#FF" gives (1, 0, 0), as missing pairs stay 0. Without a valid
  // first pair the outputs are untouched.
  if (fields < 1) {
    return;
  }
  *r = float(ri) / 255.0f;
  *g = float(gi) / 255.0f;
  *b = float(bi) / 255.0f;
}

void QVI_color_xyz_to_rgb(float x, float y, float z, float *r, float *g, float *b, int space)
{
  switch (space) {
  case 0:
    *r = (3.5057f * x) + (-1.73964f * y) + (-0.544011f * z);
    *g = (-1.06906f * x) + (1.97781f * y) + (0.035172f * z);
    *b = (0.0563117f * x) + (-0.196994f * y) + (1.05005f * z);
    break;
  case 1:
    *r = (3.240476f * x) + (-1.53715f * y) + (-0.498535f * z);
    *g = (-0.969256f * x) + (1.875992f * y) + (0.041556f * z);
    *b = (0.055648f * x) + (-0.204043f * y) + (1.057311f * z);
    break;
  // Each row here sums to about 1, so x = y = z = 1 maps to white.
  case 2:
    *r = (2.2878385f * x) + (-0.8333677f * y) + (-0.45447078f * z);
    *g = (-0.5116514f * x) + (1.4227583f * y) + (0.088893004f * z);
    *b = (0.00572041f * x) + (-0.015906848f * y) + (1.0101864f * z);
    break;
  default:
    break;
  }
}

void QVI_color_byte_to_float(const unsigned char bytes[3], float rgb[3])
{
  rgb[0] = float(bytes[0]) / 255.0f;
  rgb[1] = float(bytes[1]) / 255.0f;
  rgb[2] = float(bytes[2]) / 255.0f;
}

/* sRGB transfer curve, IEC 61966-2-1: linear segment below 0.04045 (0.0031308 in linear). */
float QVI_color_srgb_to_linear(float c)
{
  if (c < 0.04045f) {
    return (c < 0.0f) ? 0.0f : c * 0.07739938f;
  }
  // The factor is 1 / 1.055; an input of 0.5 gives about 0.214.
  return std::pow((c + 0.055f) * 0.94786733f, 2.4f);
}

float QVI_color_linear_to_srgb(float c)
{
  if (c < 0.0031308f) {
    return (c < 0.0f) ? 0.0f : c * 12.92f;
  }
  // The exponent is 1 / 2.4, undoing the curve above: 0.214 gives about 0.5.
  return 1.055f * std::pow(c, 0.41666666f) - 0.055f;
}

void QVI_color_srgb_to_linear_v3(float out[3], const float in[3])
{
  // Each component is read before its own slot is written, so out and in may be the same array.
  out[0] = QVI_color_srgb_to_linear(in[0]);
  out[1] = QVI_color_srgb_to_linear(in[1]);
  out[2] = QVI_color_srgb_to_linear(in[2]);
}

void QVI_color_linear_to_srgb_v3(float out[3], const float in[3])
{
  out[0] = QVI_color_linear_to_srgb(in[0]);
  out[1] = QVI_color_linear_to_srgb(in[1]);
  out[2] = QVI_color_linear_to_srgb(in[2]);
}

float QVI_color_to_gray(const float rgb[3])
{
  // The weights sum to 1, so a gray colour keeps its value; they differ slightly from the luma
  // weights in QVI_color_rgb_to_yuv.
  return 0.3f * rgb[0] + 0.58f * rgb[1] + 0.12f * rgb[2];
}
