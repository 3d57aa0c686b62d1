/* The brush image that painting stamps, the brush texture cache and the radial control. */

#include "QKE_brush.h"

#include "QKE_image.h"
#include "QKE_texture_hooks.h"
#include "brush_intern.h"

#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"

#include <climits>
#include <cmath>

unsigned char qke_brush_float_to_byte(float value)
{
  /* NaN falls into the first case. */
  if (!(value > 0.0f)) {
    return 0;
  }
  // From here up, value * 255 + 0.5 would reach 255 or more; catching it first also keeps huge
  // values out of the int conversion. Below it, 0.5 gives 127.5 + 0.5 = 128.
  if (value > 1.0f - 0.5f / 255.0f) {
    return 255;
  }
  return static_cast<unsigned char>(int(value * 255.0f + 0.5f));
}

int qke_brush_float_to_int(float value)
{
  // The negated test also catches NaN, which fails every ordered comparison; the next line then
  // tells it apart, as only NaN differs from itself.
  if (!(value > float(INT_MIN))) {
    return value != value ? 0 : INT_MIN;
  }
  // INT_MAX has no exact float and rounds up to 2147483648, which no longer fits an int, so the
  // comparison must include equality.
  if (value >= float(INT_MAX)) {
    return INT_MAX;
  }
  return int(value);
}

/* Makes sure the image has the pixel array the fill writes; 0 when it cannot. */
static int qke_stamp_pixels_ensure(ImBuf *ibuf, int use_float)
{
  if (use_float) {
    // The fill steps four floats per pixel, so an array with another channel count cannot be used
    // as it is.
    if (!ibuf->float_pixels || ibuf->channel_count != 4) {
      return imb_addrectfloatImBuf(ibuf);
    }
    return 1;
  }
  return ibuf->byte_pixels ? 1 : imb_addrectImBuf(ibuf);
}

/* Pixel (x, y) lies at (x + offset, y + offset) from the brush centre, offset the integer part
 * of 0.5 - size / 2; the falloff reaches zero at half the brush size. */
void QKE_brush_stamp_image_fill(Brush *brush, int use_float, int texfall, int size,
                                ImBuf **image_ref)
{
  if (!brush || !image_ref) {
    return;
  }
  // An image passed in is reused and keeps its own width and height; size then affects only the
  // offset. A new one is handed back through image_ref and belongs to the caller.
  ImBuf *ibuf = *image_ref;
  if (!ibuf) {
    ibuf = IMB_imbuf_create(size, size, 32, use_float ? IMBUF_FLOAT_PIXELS : IMBUF_BYTE_PIXELS);
    *image_ref = ibuf;
    if (!ibuf) {
      return;
    }
  }
  if (!qke_stamp_pixels_ensure(ibuf, use_float)) {
    return;
  }
  // Integer halving: size 25 gives 12. Size 1 gives 0, and the falloff then reads the end of its
  // curve without dividing.
  const float maxsize = float(brush->size / 2);
  // Size 25 gives -12, so pixels run from -12 to 12. Size 64 gives -31.5, cut to -31, so they run
  // from -31 to 32.
  const int offset = int(0.5f - float(size) * 0.5f);
  const float alpha = brush->alpha;
  const int width = ibuf->width, height = ibuf->height;

  if (use_float) {
    for (int y = 0; y < height; y++) {
      float *dst = ibuf->float_pixels + size_t(y) * size_t(width) * 4;
      for (int x = 0; x < width; x++, dst += 4) {
        const float xy[2] = {float(x + offset), float(y + offset)};
        const float dist = std::sqrt(xy[0] * xy[0] + xy[1] * xy[1]);
        if (texfall == QKE_BRUSH_STAMP_FALLOFF) {
          dst[0] = brush->rgb[0];
          dst[1] = brush->rgb[1];
          dst[2] = brush->rgb[2];
          dst[3] = alpha * QKE_brush_falloff_clamped(brush, dist, maxsize);
        } else if (texfall == QKE_BRUSH_STAMP_TEXTURE) {
          // This mode stores the bare sample: brush colour, strength and falloff play no part.
          QKE_brush_texture_sample(brush, xy, dst);
        } else {
          float rgba[4];
          QKE_brush_texture_sample(brush, xy, rgba);
          dst[0] = rgba[0] * brush->rgb[0];
          dst[1] = rgba[1] * brush->rgb[1];
          dst[2] = rgba[2] * brush->rgb[2];
          dst[3] = rgba[3] * alpha * QKE_brush_falloff_clamped(brush, dist, maxsize);
        }
      }
    }
    return;
  }

  // The colour is the same for every pixel, so the falloff mode converts it once. The combined
  // mode multiplies the float colour instead and rounds only the product.
  const unsigned char crgb[3] = {qke_brush_float_to_byte(brush->rgb[0]),
                                 qke_brush_float_to_byte(brush->rgb[1]),
                                 qke_brush_float_to_byte(brush->rgb[2])};
  for (int y = 0; y < height; y++) {
    unsigned char *dst =
        reinterpret_cast<unsigned char *>(ibuf->byte_pixels) + size_t(y) * size_t(width) * 4;
    for (int x = 0; x < width; x++, dst += 4) {
      const float xy[2] = {float(x + offset), float(y + offset)};
      const float dist = std::sqrt(xy[0] * xy[0] + xy[1] * xy[1]);
      if (texfall == QKE_BRUSH_STAMP_FALLOFF) {
        dst[0] = crgb[0];
        dst[1] = crgb[1];
        dst[2] = crgb[2];
        dst[3] = qke_brush_float_to_byte(alpha * QKE_brush_falloff(brush, dist, maxsize));
      } else if (texfall == QKE_BRUSH_STAMP_TEXTURE) {
        float rgba[4];
        QKE_brush_texture_sample(brush, xy, rgba);
        for (int c = 0; c < 4; c++) {
          dst[c] = qke_brush_float_to_byte(rgba[c]);
        }
      } else {
        float rgba[4];
        QKE_brush_texture_sample(brush, xy, rgba);
        dst[0] = qke_brush_float_to_byte(rgba[0] * brush->rgb[0]);
        dst[1] = qke_brush_float_to_byte(rgba[1] * brush->rgb[1]);
        dst[2] = qke_brush_float_to_byte(rgba[2] * brush->rgb[2]);
        dst[3] = qke_brush_float_to_byte(rgba[3] * alpha *
                                         QKE_brush_falloff_clamped(brush, dist, maxsize));
      }
    }
  }
}

/* Rows and columns run from -1 in steps of 2 / side; a colour result gives the intensity
 * 0.35 r + 0.45 g + 0.2 b (the weights the material texture code uses for colour textures). */
unsigned int *QKE_brush_texture_bytes(Brush *brush, int half_side)
{
  // The upper limit keeps the int index below in range: 16384 gives a side of 32768 and 2^30
  // texels.
  if (!brush || !brush->mtex.tex || half_side <= 0 || half_side > 16384) {
    return nullptr;
  }
  Tex *tex = brush->mtex.tex;
  const int side = half_side * 2;
  unsigned int *texels =
      MEM_calloc_array<unsigned int>(size_t(side) * size_t(side), "Brush texture cache");
  if (!texels) {
    return nullptr;
  }
  /* Loads an image texture's picture before it is sampled. */
  if (tex->ima) {
    QKE_image_get_buffer(tex->ima, nullptr);
  }
  // With no sampler installed the caller still gets an array, left all zero; it must free the
  // result with MEM_free_block either way.
  if (!QKE_texture_hooks.texture_sample_plain) {
    return texels;
  }
  // For a side of 128 the step is 1/64, so the last sample lies at 0.984375 and never at 1.
  const float step = 2.0f / float(side);
  float y = -1.0f;
  for (int iy = 0; iy < side; iy++, y += step) {
    float x = -1.0f;
    for (int ix = 0; ix < side; ix++, x += step) {
      const float co[3] = {x, y, 0.0f};
      QKE_TexSample result = {};
      const int bits = QKE_texture_hooks.texture_sample_plain(tex, co, &result);
      float intensity = result.tin;
      if (bits & QKE_TEX_SAMPLE_RGB) {
        // Colour (1, 0.5, 0) gives 0.35 + 0.225 = 0.575, which is stored as byte 146.
        intensity = 0.35f * result.tr + 0.45f * result.tg + 0.2f * result.tb;
      }
      /* Truncated to a byte; outside 0..1 the byte saturates rather than wrapping. */
      float value = intensity * 255.0f;
      value = !(value > 0.0f) ? 0.0f : (value > 255.0f ? 255.0f : value);
      const unsigned char byte = static_cast<unsigned char>(value);
      unsigned char *texel = reinterpret_cast<unsigned char *>(&texels[iy * side + ix]);
      // All four bytes are equal, so readers need not care about the byte order of the int.
      texel[0] = texel[1] = texel[2] = texel[3] = byte;
    }
  }
  return texels;
}

// Builds a one-channel 128 x 128 picture of the falloff, multiplied by the brush texture if there
// is one. A null brush gives plain 1.0 everywhere, since the falloff returns 1 and no texture is
// read.
ImBuf *QKE_brush_radial_falloff_image(Brush *brush)
{
  const int side = 128;
  const int half = side / 2;
  ImBuf *ibuf = MEM_calloc_struct<ImBuf>("radial control texture");
  if (!ibuf) {
    return nullptr;
  }
  ibuf->float_pixels = MEM_calloc_array<float>(size_t(side) * side, "radial control rect");
  if (!ibuf->float_pixels) {
    MEM_free_block(ibuf);
    return nullptr;
  }
  ibuf->width = ibuf->height = short(side);
  ibuf->channel_count = 1;
  // The image is put together by hand, so the float array has to be marked here as both present
  // and owned.
  ibuf->kind_flags |= IMBUF_FLOAT_PIXELS;
  ibuf->owned_flags |= IMBUF_FLOAT_PIXELS;

  float *rect = ibuf->float_pixels;
  for (int i = 0; i < side; i++) {
    for (int j = 0; j < side; j++) {
      // Pixel (64, 64) is the centre with distance 0. The corner (0, 0) is about 90.5 away, beyond
      // half, and so reads the end of the curve.
      const float magnitude = std::sqrt(float((i - half) * (i - half) + (j - half) * (j - half)));
      rect[i * side + j] = QKE_brush_falloff_clamped(brush, magnitude, float(half));
    }
  }
  if (unsigned int *texels = QKE_brush_texture_bytes(brush, half)) {
    for (int i = 0; i < side * side; i++) {
      const unsigned char *texel = reinterpret_cast<const unsigned char *>(&texels[i]);
      // The three bytes are averaged and scaled to 0..1: 127 in each gives about 0.498.
      rect[i] *= float(texel[0] + texel[1] + texel[2]) / 3.0f / 255.0f;
    }
    MEM_free_block(texels);
  }
  return ibuf;
}

static int qke_operator_mode(wmOperator *op)
{
  return QKE_texture_hooks.operator_int_get ? QKE_texture_hooks.operator_int_get(op, "mode") : 0;
}

// Hands the operator its start value and preview image. Size is multiplied by size_weight both
// here and in the apply function, so it survives the round trip only if the two weights multiply
// to 1: size 50 with 0.5 shows 25, and 25 with 2 restores 50.
void QKE_brush_radial_control_begin(wmOperator *op, Brush *brush, float size_weight)
{
  if (!brush) {
    return;
  }
  float initial = 0.0f;
  switch (qke_operator_mode(op)) {
  case QKE_RADIAL_CONTROL_SIZE:
    initial = float(brush->size) * size_weight;
    break;
  case QKE_RADIAL_CONTROL_STRENGTH:
    initial = brush->alpha;
    break;
  case QKE_RADIAL_CONTROL_ANGLE:
    initial = brush->mtex.rot;
    break;
  default:
    break;
  }
  if (QKE_texture_hooks.operator_float_set) {
    QKE_texture_hooks.operator_float_set(op, "initial_value", initial);
  }
  ImBuf *image = QKE_brush_radial_falloff_image(brush);
  if (QKE_texture_hooks.operator_customdata_set) {
    // The operator takes over the image here; without the hook nobody would hold it, so it is
    // released at once.
    QKE_texture_hooks.operator_customdata_set(op, image);
  } else {
    IMB_imbuf_release(image);
  }
}

int QKE_brush_radial_control_apply(wmOperator *op, Brush *brush, float size_weight)
{
  // Every path returns this value, even when there is no brush or no hook to read from and nothing
  // changes.
  const int finished = 4;
  if (!brush || !QKE_texture_hooks.operator_float_get) {
    return finished;
  }
  const float value = QKE_texture_hooks.operator_float_get(op, "new_value");
  switch (qke_operator_mode(op)) {
  case QKE_RADIAL_CONTROL_SIZE:
    // The conversion saturates, so an extreme value cannot overflow the integer size.
    brush->size = qke_brush_float_to_int(value * size_weight);
    break;
  case QKE_RADIAL_CONTROL_STRENGTH:
    brush->alpha = value;
    break;
  case QKE_RADIAL_CONTROL_ANGLE:
    /* Degrees in, radians stored: pi / 180 as a single float. */
    brush->mtex.rot = value * 0.0174532924f;
    break;
  default:
    break;
  }
  return finished;
}
