/* Per-pixel processors that align inputs of any size, type and offset with an output by their
 * centres, the shared per-pixel callbacks, and plain-address sampling helpers. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "QVI_math_color.h"
#include "node_compbuf.h"

namespace {

/* One processor input: its converted buffer and the pixel handed to compbuf_pixel_at. */
struct ProcInput {
  // Kept so that end() can tell a freshly converted buffer from the caller's own.
  CompBuf *given;
  CompBuf *conv;
  // Points either at the caller's default pixel or at this struct's own scratch. Because of the
  // second case, an input must not be copied or moved after begin().
  float *def;
  float scratch[4];

  // Must run before at(). For a procedural source four floats are copied from default_pixel
  // whatever the type, so it has to hold that many.
  void begin(CompBuf *buf, float *default_pixel, int type)
  {
    given = buf;
    conv = compbuf_convert(buf, type);
    def = default_pixel;
    if (conv && conv->procedural) {
      /* A procedural source writes its sample here, never into the socket's value. */
      std::memcpy(scratch, default_pixel, sizeof(scratch));
      def = scratch;
    }
  }
  // x and y count from the output's centre. The output's half sizes go along so that the lookup
  // can line up an input of another size.
  float *at(const CompBuf *out, int x, int y)
  {
    return compbuf_pixel_at(conv, def, x, y, out->half_width, out->half_height);
  }
  void end()
  {
    // The conversion may return the given buffer itself, which still belongs to the caller; only a
    // different buffer is released here.
    if (conv && conv != given) {
      compbuf_release(conv);
    }
  }
};

// Runs call once for each output pixel, row by row, and then ends the inputs itself, so callers
// only begin them. The inputs come by reference because def may point into their scratch.
template <int N, typename Call>
void process_pixels(CompBuf *out, ProcInput (&inputs)[N], Call call)
{
  float *dst = out->rect;
  const int chan = compbuf_channels(out->type);
  // Coordinates are centred: with height 5 and half_height 2, y runs from -2 to 2; with height 4
  // it runs from -2 to 1. Since dst simply moves on by chan, the output rows must be packed
  // without gaps.
  for (int y = -out->half_height; y < out->height - out->half_height; y++) {
    for (int x = -out->half_width; x < out->width - out->half_width; x++, dst += chan) {
      float *px[N];
      for (int i = 0; i < N; i++) {
        // Each input has its own scratch, so two procedural inputs do not overwrite each other's
        // sample before the call.
        px[i] = inputs[i].at(out, x, y);
      }
      call(dst, px);
    }
  }
  // The pixel pointers may lead into the converted buffers, so these are released only after the
  // last pixel.
  for (ProcInput &input : inputs) {
    input.end();
  }
}

}  // namespace

// type1 is the layout fn expects to read; begin() converts the buffer to it first. The wrappers
// for more inputs work the same way, with pixels passed to fn in argument order.
void process_pixels_1(bNode *node, CompBuf *out, CompBuf *buf1, float *def1, PixelFn1 fn,
                      int type1)
{
  ProcInput inputs[1];
  inputs[0].begin(buf1, def1, type1);
  process_pixels(out, inputs, [&](float *dst, float **px) { fn(node, dst, px[0]); });
}

void process_pixels_2(bNode *node, CompBuf *out, CompBuf *buf1, float *def1, CompBuf *buf2,
                      float *def2, PixelFn2 fn, int type1, int type2)
{
  ProcInput inputs[2];
  inputs[0].begin(buf1, def1, type1);
  inputs[1].begin(buf2, def2, type2);
  process_pixels(out, inputs, [&](float *dst, float **px) { fn(node, dst, px[0], px[1]); });
}

void process_pixels_3(bNode *node, CompBuf *out, CompBuf *buf1, float *def1, CompBuf *buf2,
                      float *def2, CompBuf *buf3, float *def3, PixelFn3 fn, int type1, int type2,
                      int type3)
{
  ProcInput inputs[3];
  inputs[0].begin(buf1, def1, type1);
  inputs[1].begin(buf2, def2, type2);
  inputs[2].begin(buf3, def3, type3);
  process_pixels(out, inputs,
                 [&](float *dst, float **px) { fn(node, dst, px[0], px[1], px[2]); });
}

void process_pixels_4(bNode *node, CompBuf *out, CompBuf *buf1, float *def1, CompBuf *buf2,
                      float *def2, CompBuf *buf3, float *def3, CompBuf *buf4, float *def4,
                      PixelFn4 fn, int type1, int type2, int type3, int type4)
{
  ProcInput inputs[4];
  inputs[0].begin(buf1, def1, type1);
  inputs[1].begin(buf2, def2, type2);
  inputs[2].begin(buf3, def3, type3);
  inputs[3].begin(buf4, def4, type4);
  process_pixels(out, inputs,
                 [&](float *dst, float **px) { fn(node, dst, px[0], px[1], px[2], px[3]); });
}

void pixel_rgba_to_yuva(bNode *, float *out, float *in)
{
  // Alpha is read before the first write, so it survives where out overlaps in.
  const float a = in[3];
  QVI_color_rgb_to_yuv(in[0], in[1], in[2], &out[0], &out[1], &out[2]);
  out[3] = a;
}

void pixel_rgba_to_hsva(bNode *, float *out, float *in)
{
  const float a = in[3];
  QVI_color_rgb_to_hsv(in[0], in[1], in[2], &out[0], &out[1], &out[2]);
  out[3] = a;
}

void pixel_yuva_to_rgba(bNode *, float *out, float *in)
{
  const float a = in[3];
  QVI_color_yuv_to_rgb(in[0], in[1], in[2], &out[0], &out[1], &out[2]);
  out[3] = a;
}

void pixel_hsva_to_rgba(bNode *, float *out, float *in)
{
  const float a = in[3];
  QVI_color_hsv_to_rgb(in[0], in[1], in[2], &out[0], &out[1], &out[2]);
  out[3] = a;
}

void pixel_copy_rgba(bNode *, float *out, float *in)
{
  // memmove allows out and in to be the same pixel.
  std::memmove(out, in, 4 * sizeof(float));
}

// The input's fourth channel is never read, so three floats are enough.
void pixel_copy_rgb_opaque(bNode *, float *out, float *in)
{
  std::memmove(out, in, 3 * sizeof(float));
  out[3] = 1.0f;
}

void pixel_copy_value(bNode *, float *out, float *in)
{
  out[0] = in[0];
}

void pixel_copy_rgb_alpha(bNode *, float *out, float *in1, float *in2)
{
  // Read first because in2 may point into out: if both were the same address, the colour copy
  // would replace the alpha with red.
  const float a = in2[0];
  std::memmove(out, in1, 3 * sizeof(float));
  out[3] = a;
}

// Also false for a buffer without pixels, so callers need no separate test of rect. Coordinates
// here count from the buffer's first pixel, not from its centre.
static bool compbuf_inside(const CompBuf *buf, int x, int y)
{
  return buf->rect && x >= 0 && y >= 0 && x < buf->width && y < buf->height;
}

// Outside the buffer the result is zero in each channel of the buffer's type; out must have room
// for that many floats.
void compbuf_read_pixel(const CompBuf *buf, int x, int y, float *out)
{
  const int chan = compbuf_channels(buf->type);
  if (!compbuf_inside(buf, x, y)) {
    std::memset(out, 0, size_t(chan) * sizeof(float));
    return;
  }
  // For a width of 10 and four channels, pixel (3, 2) starts at float 4 * (3 + 2 * 10) = 92. The
  // casts keep the product from being computed in int.
  std::memcpy(out, buf->rect + size_t(chan) * (size_t(x) + size_t(y) * size_t(buf->width)),
              size_t(chan) * sizeof(float));
}

void compbuf_write_pixel(CompBuf *buf, int x, int y, const float *in)
{
  // Writes outside the buffer are dropped silently, so callers may draw across the edges.
  if (!compbuf_inside(buf, x, y)) {
    return;
  }
  const int chan = compbuf_channels(buf->type);
  std::memcpy(buf->rect + size_t(chan) * (size_t(x) + size_t(y) * size_t(buf->width)), in,
              size_t(chan) * sizeof(float));
}

// Corners outside the buffer read as zero, which makes samples fade out across the border. The
// zero pixel is shared and has four floats, enough for the channel loops of the callers.
static const float *bilinear_corner(const CompBuf *buf, int x, int y)
{
  static const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (!compbuf_inside(buf, x, y)) {
    return zero;
  }
  return buf->rect + size_t(compbuf_channels(buf->type)) *
                         (size_t(x) + size_t(y) * size_t(buf->width));
}

static void bilinear_mix(const CompBuf *buf, const float *c11, const float *c21,
                         const float *c12, const float *c22, float du, float dv, float *out)
{
  // The weights add up to 1. With du 0.25 and dv 0.5 they are 0.375, 0.125, 0.375 and 0.125.
  const float w11 = (1 - du) * (1 - dv), w21 = du * (1 - dv), w12 = (1 - du) * dv, w22 = du * dv;
  const int n = buf->type == CBUF_VALUE ? 1 : 4;
  for (int c = 0; c < n; c++) {
    out[c] = c11[c] * w11 + c21[c] * w21 + c12[c] * w12 + c22[c] * w22;
  }
}

void compbuf_sample_bilinear(const CompBuf *buf, float u, float v, float *out)
{
  // At a whole coordinate floor and ceil agree and the fraction is 0, so that pixel is returned
  // unchanged. For u = -0.25 the columns are -1 and 0 with du 0.75, so a quarter of column 0
  // remains.
  const int x1 = int(std::floor(u)), y1 = int(std::floor(v));
  const int x2 = int(std::ceil(u)), y2 = int(std::ceil(v));
  const int n = buf->type == CBUF_VALUE ? 1 : 4;
  // Leaves early only when no corner can lie inside; a sample straddling the border still goes
  // through the mix.
  if (x2 < 0 || y2 < 0 || x1 >= buf->width || y1 >= buf->height || !buf->rect) {
    std::memset(out, 0, size_t(n) * sizeof(float));
    return;
  }
  bilinear_mix(buf, bilinear_corner(buf, x1, y1), bilinear_corner(buf, x2, y1),
               bilinear_corner(buf, x1, y2), bilinear_corner(buf, x2, y2), u - float(x1),
               v - float(y1), out);
}

void compbuf_sample_bilinear_channel(const CompBuf *buf, float u, float v, int channel,
                                     float *out)
{
  const int x1 = int(std::floor(u)), y1 = int(std::floor(v));
  const int x2 = int(std::ceil(u)), y2 = int(std::ceil(v));
  if (x2 < 0 || y2 < 0 || x1 >= buf->width || y1 >= buf->height || !buf->rect) {
    *out = 0.0f;
    return;
  }
  // An unknown channel falls back to the first one, which keeps the reads below within the pixel.
  if (channel < 0 || channel >= compbuf_channels(buf->type)) {
    channel = 0;
  }
  const float du = u - float(x1), dv = v - float(y1);
  *out = bilinear_corner(buf, x1, y1)[channel] * (1 - du) * (1 - dv) +
         bilinear_corner(buf, x2, y1)[channel] * du * (1 - dv) +
         bilinear_corner(buf, x1, y2)[channel] * (1 - du) * dv +
         bilinear_corner(buf, x2, y2)[channel] * du * dv;
}

void compbuf_sample_bilinear_wrap(const CompBuf *buf, float u, float v, float *out)
{
  // The remainder takes the sign of the dividend, so negative results are shifted up by one size.
  // With width 8, u = -0.25 has floor -1, giving column 7, next column 0 and fraction 0.75. Width
  // and height must not be 0.
  const float fu = std::floor(u), fv = std::floor(v);
  int x1 = int(fu) % buf->width, y1 = int(fv) % buf->height;
  if (x1 < 0) {
    x1 += buf->width;
  }
  if (y1 < 0) {
    y1 += buf->height;
  }
  const int x2 = (x1 + 1) % buf->width, y2 = (y1 + 1) % buf->height;
  bilinear_mix(buf, bilinear_corner(buf, x1, y1), bilinear_corner(buf, x2, y1),
               bilinear_corner(buf, x1, y2), bilinear_corner(buf, x2, y2), u - fu, v - fv, out);
}

CompBuf *compbuf_downscale_box(const CompBuf *buf, int factor)
{
  // A factor of 1 or less gives a duplicate; larger factors give an RGBA buffer whatever the
  // source type.
  if (factor <= 1) {
    return compbuf_duplicate(buf);
  }
  int nw = buf->width / factor, nh = buf->height / factor;
  // Rounds to the nearest size, with an exact half going down: at factor 4, width 10 gives 2 and
  // width 11 gives 3. A source smaller than half the factor would give 0, hence the minimum of 1
  // below.
  nw += 2 * (buf->width % factor) > factor ? 1 : 0;
  nh += 2 * (buf->height % factor) > factor ? 1 : 0;
  CompBuf *out = compbuf_new(std::max(nw, 1), std::max(nh, 1), CBUF_RGBA, true);
  if (!out || !buf->rect) {
    return out;
  }
  const float scale = 1.0f / float(factor * factor);
  const int chan = compbuf_channels(buf->type);
  for (int j = 0; j < out->height; j++) {
    for (int i = 0; i < out->width; i++) {
      float sum[3] = {0, 0, 0};
      // The last cell can reach past the source when the size was rounded up: with width 11 and
      // factor 4, the third cell covers columns 8 to 10 only.
      for (int y = j * factor; y < std::min((j + 1) * factor, buf->height); y++) {
        for (int x = i * factor; x < std::min((i + 1) * factor, buf->width); x++) {
          const float *px = buf->rect + size_t(chan) * (size_t(x) + size_t(y) * buf->width);
          // Stops at the source's own channel count and leaves its alpha out of the sums.
          for (int c = 0; c < std::min(chan, 3); c++) {
            sum[c] += px[c];
          }
        }
      }
      float *dst = out->rect + 4 * (size_t(i) + size_t(j) * out->width);
      dst[0] = sum[0] * scale;
      dst[1] = sum[1] * scale;
      dst[2] = sum[2] * scale;
      dst[3] = 0.0f;
    }
  }
  return out;
}
