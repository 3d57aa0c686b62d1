/* The input filters every strip image passes before it joins the stack: crop and offset,
 * de-interlace, flips, colour balance, float conversion, the multiplier, premultiplication and
 * scaling to the output size. */

#include "SEQ_render.h"

#include "IMB_convert.h"
#include "IMB_imbuf.h"
#include "IMB_rect.h"
#include "IMB_scale.h"

#include "scene_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns a strip's raw image into one of the requested size, ready for compositing.
// seq_input_needs_preprocess tells whether there is work, and seq_input_preprocess runs the
// filters in a fixed order on the image held by the slot. Cropping may replace that image, so the
// slot, not an earlier pointer, names the current one. Byte and float pixels have separate paths,
// and the multiplier is either folded into the colour balance or applied on its own.
ImBuf *seq_ibuf_new(int width, int height, bool use_float)
{
  return IMB_imbuf_create(width, height, 32, use_float ? IMBUF_FLOAT_PIXELS : IMBUF_BYTE_PIXELS);
}

static size_t seq_ibuf_pixels(const ImBuf *ibuf)
{
  return size_t(std::max<int>(ibuf->width, 0)) * size_t(std::max<int>(ibuf->height, 0));
}

void seq_ibuf_make_black(ImBuf *ibuf)
{
  if (!ibuf) {
    return;
  }
  const size_t n = seq_ibuf_pixels(ibuf);
  if (ibuf->byte_pixels) {
    std::memset(ibuf->byte_pixels, 0, n * 4);
  }
  if (ibuf->float_pixels) {
    std::memset(ibuf->float_pixels, 0, n * 4 * sizeof(float));
  }
}

void seq_ibuf_multiply(ImBuf *ibuf, float factor)
{
  if (!ibuf) {
    return;
  }
  const size_t n = seq_ibuf_pixels(ibuf) * 4;
  if (ibuf->byte_pixels) {
    // The factor becomes fixed point with 8 fraction bits: 0.5 is 128, and 128 * 200 >> 8 = 100.
    // Products from 255 * 256 = 65280 up saturate, and negative ones become 0. Float pixels are
    // not limited. Alpha is scaled too in both forms.
    const int m = int(256.0f * factor);
    unsigned char *p = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
    for (size_t i = 0; i < n; i++) {
      const int v = m * p[i];
      p[i] = v >= 65280 ? 255 : (unsigned char)(std::max(v, 0) >> 8);
    }
  }
  if (ibuf->float_pixels) {
    for (size_t i = 0; i < n; i++) {
      ibuf->float_pixels[i] *= factor;
    }
  }
}

static float seq_strip_multiplier(const Sequence *seq)
{
  float m = seq->mul;
  // A replacing strip has nothing to blend with, so its opacity acts as a brightness factor: mul 2
  // at opacity 50 gives 1.
  if (seq->blend_mode == SEQ_BLEND_REPLACE && !(seq->type & SEQ_TYPE_EFFECT)) {
    m *= seq->blend_opacity / 100.0f;
  }
  return m;
}

bool seq_input_needs_preprocess(const Sequence *seq, const TStripElem *slot, int seqrectx,
                                int seqrecty)
{
  constexpr int filters = SEQ_DEINTERLACE | SEQ_USE_CROP | SEQ_USE_TRANSFORM | SEQ_FLIPX |
                          SEQ_FLIPY | SEQ_USE_COLOR_BALANCE | SEQ_MAKE_PREMUL;
  // Any of these flags forces the pass, even when size and multiplier already fit. A new filter
  // switched by a flag has to be listed here to run on such strips.
  if (seq->flag & filters) {
    return true;
  }
  if (slot->ibuf && (slot->ibuf->width != seqrectx || slot->ibuf->height != seqrecty)) {
    return true;
  }
  return seq_strip_multiplier(seq) != 1.0f;
}

/* Colour balance. */

struct SeqColorBalance {
  // Values ready for use in (lift + gain * v) ^ gamma: lift is an amount to add, with 0 as
  // neutral, and gamma is the final exponent.
  float lift[3], gamma[3], gain[3];
};

static SeqColorBalance seq_color_balance_prepare(const StripColorBalance *cb)
{
  SeqColorBalance out;
  for (int c = 0; c < 3; c++) {
    // The setting is neutral at 1: a lift of 1.2 adds 0.2, or subtracts 0.2 when inverted.
    out.lift[c] = (cb->flag & SEQ_COLOR_BALANCE_INVERSE_LIFT) ? 1.0f - cb->lift[c] :
                                                                 cb->lift[c] - 1.0f;
    out.gain[c] = cb->gain[c];
    if (cb->flag & SEQ_COLOR_BALANCE_INVERSE_GAIN) {
      out.gain[c] = cb->gain[c] != 0.0f ? 1.0f / cb->gain[c] : 1000000.0f;
    }
    out.gamma[c] = cb->gamma[c];
    // The plain setting is the one that gets inverted: gamma 2 becomes the exponent 0.5, which
    // brightens. A zero gives a very large number instead of a division by zero.
    if (!(cb->flag & SEQ_COLOR_BALANCE_INVERSE_GAMMA)) {
      out.gamma[c] = cb->gamma[c] != 0.0f ? 1.0f / cb->gamma[c] : 1000000.0f;
    }
  }
  return out;
}

static float seq_color_balance_value(float v, float lift, float gain, float gamma, float mul)
{
  return std::pow(lift + gain * v, gamma) * mul;
}

static void seq_color_balance_table_byte(const SeqColorBalance &cb, int c, float mul,
                                         unsigned char table[256])
{
  for (int i = 0; i < 256; i++) {
    float v = seq_color_balance_value(float(i) / 255.0f, cb.lift[c], cb.gain[c], cb.gamma[c],
                                      mul);
    // A negative base with a fractional exponent makes std::pow return NaN. std::clamp would let
    // it through and its conversion to an integer is undefined, so it becomes 0 first.
    v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    table[i] = (unsigned char)int(255.0f * v);
  }
}

static void seq_color_balance_table_float(const SeqColorBalance &cb, int c, float mul,
                                          float table[256])
{
  for (int i = 0; i < 256; i++) {
    // Not clamped, unlike the byte table: float pixels can hold results above 1.
    table[i] = seq_color_balance_value(float(i) / 255.0f, cb.lift[c], cb.gain[c], cb.gamma[c],
                                       mul);
  }
}

static void seq_color_balance_byte(ImBuf *ibuf, const SeqColorBalance &cb, float mul)
{
  unsigned char tables[3][256];
  for (int c = 0; c < 3; c++) {
    seq_color_balance_table_byte(cb, c, mul, tables[c]);
  }
  unsigned char *p = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  for (size_t i = 0, n = seq_ibuf_pixels(ibuf); i < n; i++, p += 4) {
    for (int c = 0; c < 3; c++) {
      // Bytes have 256 possible values, so one lookup replaces a std::pow per channel. Alpha is
      // left alone.
      p[c] = tables[c][p[c]];
    }
  }
}

static void seq_color_balance_byte_to_float(ImBuf *ibuf, const SeqColorBalance &cb, float mul)
{
  float tables[4][256];
  for (int c = 0; c < 3; c++) {
    seq_color_balance_table_float(cb, c, mul, tables[c]);
  }
  for (int i = 0; i < 256; i++) {
    // The fourth table converts alpha to 0..1 without correcting it.
    tables[3][i] = float(i) / 255.0f;
  }
  if (!imb_addrectfloatImBuf(ibuf)) {
    return;
  }
  const unsigned char *p = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  float *f = ibuf->float_pixels;
  for (size_t i = 0, n = seq_ibuf_pixels(ibuf); i < n; i++, p += 4, f += 4) {
    for (int c = 0; c < 4; c++) {
      f[c] = tables[c][p[c]];
    }
  }
}

static void seq_color_balance_float(ImBuf *ibuf, const SeqColorBalance &cb, float mul)
{
  float *f = ibuf->float_pixels;
  for (size_t i = 0, n = seq_ibuf_pixels(ibuf); i < n; i++, f += 4) {
    for (int c = 0; c < 3; c++) {
      // The same formula as the tables, computed per pixel because float input has no fixed set of
      // values.
      f[c] = std::pow(f[c] * cb.gain[c] + cb.lift[c], cb.gamma[c]) * mul;
    }
  }
}

/* Crop and offset: the visible source rectangle placed at the offset in a new image, black
 * when nothing stays visible. */
static void seq_crop_and_offset(Sequence *seq, TStripElem *slot, const Scene *scene)
{
  const Strip *strip = seq->strip;
  StripCrop c = {};
  StripTransform t = {};
  if ((seq->flag & SEQ_USE_CROP) && strip && strip->crop) {
    c = *strip->crop;
  }
  if ((seq->flag & SEQ_USE_TRANSFORM) && strip && strip->transform) {
    t = *strip->transform;
  }
  ImBuf *ibuf = slot->ibuf;
  /* In 64 bits: a script may set each side up to the int maximum. */
  const long long cut_x = (long long)c.left + c.right, cut_y = (long long)c.top + c.bottom;
  // The margins together use up a whole side, so nothing is left to copy. The image is blackened
  // at its current size, and scaling in seq_input_preprocess still brings it to the output size.
  if (cut_y >= ibuf->height || cut_x >= ibuf->width) {
    seq_ibuf_make_black(ibuf);
    return;
  }
  const int sx = int(ibuf->width - cut_x);
  const int sy = int(ibuf->height - cut_y);
  int dx = sx, dy = sy;
  // With an offset in use the target is the scene's render size, and scene must not be null.
  // Otherwise the target is just the cropped rectangle.
  if (seq->flag & SEQ_USE_TRANSFORM) {
    dx = scene->r.xsch;
    dy = scene->r.ysch;
  }
  if (t.xofs >= dx || t.yofs >= dy || sx <= 0 || sy <= 0) {
    seq_ibuf_make_black(ibuf);
    return;
  }
  ImBuf *target = seq_ibuf_new(dx, dy, ibuf->float_pixels != nullptr);
  if (!target) {
    return;
  }
  IMB_rect_region_copy(target, ibuf, t.xofs, t.yofs, c.left, c.bottom, sx, sy);
  // The old image is released after its pixels are copied, and the slot takes over the new one. If
  // the target cannot be created, the slot keeps the uncropped image.
  IMB_imbuf_release(ibuf);
  slot->ibuf = target;
}

void seq_input_preprocess(Sequence *seq, TStripElem *slot, Scene *scene, int seqrectx,
                          int seqrecty)
{
  if (!slot->ibuf) {
    return;
  }
  if (seq->strip) {
    // Records the source size before cropping or scaling changes it.
    seq->strip->orx = slot->ibuf->width;
    seq->strip->ory = slot->ibuf->height;
  }
  // Movies are left out here; their reader takes a de-interlace request of its own, see
  // seq_movie_reopen.
  if ((seq->flag & SEQ_DEINTERLACE) && seq->type != SEQ_TYPE_MOVIE) {
    IMB_filter_columns(slot->ibuf);
  }
  if (seq->flag & (SEQ_USE_CROP | SEQ_USE_TRANSFORM)) {
    seq_crop_and_offset(seq, slot, scene);
  }
  // Read after the crop, which may have released the image the slot held before.
  ImBuf *ibuf = slot->ibuf;
  if (seq->flag & SEQ_FLIPX) {
    IMB_flip_horizontal(ibuf);
  }
  if (seq->flag & SEQ_FLIPY) {
    IMB_flip_vertical(ibuf);
  }

  // A multiplier of 0 counts as unset and is written back to the strip as 1, so it cannot be used
  // to get black.
  if (seq->mul == 0.0f) {
    seq->mul = 1.0f;
  }
  float mul = seq_strip_multiplier(seq);

  const StripColorBalance *balance = seq->strip ? seq->strip->color_balance : nullptr;
  if ((seq->flag & SEQ_USE_COLOR_BALANCE) && balance) {
    const SeqColorBalance cb = seq_color_balance_prepare(balance);
    if (ibuf->float_pixels) {
      seq_color_balance_float(ibuf, cb, mul);
    }
    else if (seq->flag & SEQ_MAKE_FLOAT) {
      seq_color_balance_byte_to_float(ibuf, cb, mul);
    }
    else if (ibuf->byte_pixels) {
      seq_color_balance_byte(ibuf, cb, mul);
    }
    // The balance has already applied the multiplier, so it is reset to keep the later step from
    // applying it twice.
    mul = 1.0f;
  }

  if (seq->flag & SEQ_MAKE_FLOAT) {
    if (!ibuf->float_pixels && ibuf->byte_pixels) {
      const short profile = ibuf->colour_profile;
      // The profile is set aside during the conversion, which therefore sees 0, and put back
      // afterwards.
      ibuf->colour_profile = 0;
      IMB_byte_to_float_rect(ibuf);
      ibuf->colour_profile = profile;
    }
    /* Without float pixels the bytes are all there is. */
    if (ibuf->float_pixels) {
      IMB_rect_free(ibuf);
    }
  }

  if (mul != 1.0f) {
    seq_ibuf_multiply(ibuf, mul);
  }

  // Needs 32 planes, so that there is an alpha channel, and skips images that carry a depth
  // buffer.
  if ((seq->flag & SEQ_MAKE_PREMUL) && ibuf->planes == 32 && !ibuf->z_int && !ibuf->z_float) {
    IMB_premultiply_pixels(ibuf);
  }

  // Compared with the current size, which a crop may have changed. Scaling comes last, so the
  // filters above work on source pixels; the scene's R_OSA mode selects the scaler, and without a
  // scene the fast one is used.
  if (ibuf->width != seqrectx || ibuf->height != seqrecty) {
    if (scene && (scene->r.mode & R_OSA)) {
      IMB_imbuf_scale(ibuf, seqrectx, seqrecty);
    }
    else {
      IMB_imbuf_scale_fast(ibuf, seqrectx, seqrecty);
    }
  }
}
