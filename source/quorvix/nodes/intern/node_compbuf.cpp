/* Compositor buffers: construction, sharing chains, conversion, centred reads, previews and
 * the pass-through of muted nodes. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QVI_math_color.h"
#include "QVI_threads.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"
#include "scene_types.h"

/* Returned for reads outside a buffer; never written. */
static float compbuf_zero_pixel[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// Types with two, three or four channels are numbered by that count, so the type itself is the
// answer; anything else counts as one channel.
int compbuf_channels(int type)
{
  return (type == CBUF_VECTOR2 || type == CBUF_VECTOR3 || type == CBUF_RGBA) ? type : 1;
}

static const char *compbuf_rect_tag(int type)
{
  switch (type) {
    case CBUF_VECTOR2:
      return "compbuf Vector2 rect";
    case CBUF_VECTOR3:
      return "compbuf Vector3 rect";
    case CBUF_RGBA:
      return "compbuf RGBA rect";
    default:
      return "compbuf Fac rect";
  }
}

// Each factor is widened before multiplying, so the product is not computed in int, where a large
// buffer could overflow.
size_t compbuf_float_count(const CompBuf *buf)
{
  return size_t(buf->width) * size_t(buf->height) * size_t(compbuf_channels(buf->type));
}

// With alloc false the record has no pixels and rect stays null. Returns null for a refused size
// or when the pixels cannot be allocated, so callers have to check the result.
CompBuf *compbuf_new(int width, int height, int type, bool alloc)
{
  if (width < 1 || height < 1 || width > COMPBUF_MAX_SIDE || height > COMPBUF_MAX_SIDE) {
    std::fprintf(stderr, "compositor buffer %d x %d: size outside 1..%d, refused\n", width,
                 height, COMPBUF_MAX_SIDE);
    return nullptr;
  }
  CompBuf *buf = MEM_calloc_struct<CompBuf>("compbuf");
  buf->width = width;
  buf->height = height;
  // Rounds down: a side of 5 has half size 2 and a side of 1 has 0, so code that divides by it
  // needs a substitute.
  buf->half_width = width / 2;
  buf->half_height = height / 2;
  buf->type = short(type);
  if (alloc) {
    buf->rect = static_cast<float *>(
        MEM_alloc_block_mapped(compbuf_float_count(buf) * sizeof(float), compbuf_rect_tag(type)));
    if (!buf->rect) {
      /* a record without its pixels would be read as a picture by every caller */
      std::fprintf(stderr, "compositor buffer %d x %d: out of memory\n", width, height);
      MEM_free_block(buf);
      return nullptr;
    }
    buf->owns_rect = 1;
  }
  buf->display_rect = {0, width, 0, height};
  return buf;
}

CompBuf *compbuf_duplicate(const CompBuf *buf)
{
  if (!buf) {
    return nullptr;
  }
  CompBuf *dup = compbuf_new(buf->width, buf->height, buf->type, true);
  if (!dup) {
    return nullptr;
  }
  if (buf->rect) {
    std::memcpy(dup->rect, buf->rect, compbuf_float_count(buf) * sizeof(float));
  }
  dup->offset_x = buf->offset_x;
  dup->offset_y = buf->offset_y;
  return dup;
}

// Makes a second record for the same pixels instead of copying them. The sharers form a doubly
// linked chain in which one record at most carries owns_rect; the new one starts without it and
// relies on compbuf_release to pass it on.
CompBuf *compbuf_share(CompBuf *buf)
{
  if (!buf) {
    return nullptr;
  }
  CompBuf *dup = MEM_calloc_struct<CompBuf>("compbuf");
  dup->rect = buf->rect;
  dup->width = buf->width;
  dup->height = buf->height;
  dup->half_width = buf->half_width;
  dup->half_height = buf->half_height;
  dup->type = buf->type;
  dup->offset_x = buf->offset_x;
  dup->offset_y = buf->offset_y;
  dup->display_rect = {0, buf->width, 0, buf->height};
  CompBuf *last = buf;
  // Appending at the tail lets any member of the chain be shared without overwriting a link in the
  // middle.
  while (last->next_shared) {
    last = last->next_shared;
  }
  last->next_shared = dup;
  dup->prev_shared = last;
  return dup;
}

// Frees owned pixels only with the last record that shares them. With A owning and B sharing,
// releasing A makes B the owner and keeps the pixels; releasing B then frees them.
void compbuf_release(CompBuf *buf)
{
  if (!buf) {
    return;
  }
  if (buf->prev_shared || buf->next_shared) {
    if (buf->prev_shared) {
      buf->prev_shared->next_shared = buf->next_shared;
    }
    if (buf->next_shared) {
      buf->next_shared->prev_shared = buf->prev_shared;
    }
    if (buf->owns_rect) {
      // Either neighbour will do as heir, since the whole chain points at the same rect. Clearing
      // the flag on buf then keeps the test below from freeing pixels still in use.
      CompBuf *heir = buf->prev_shared ? buf->prev_shared : buf->next_shared;
      heir->owns_rect = 1;
      buf->owns_rect = 0;
    }
  }
  if (buf->owns_rect && buf->rect) {
    MEM_free_block(buf->rect);
  }
  MEM_free_block(buf);
}

void compbuf_set_source_node(CompBuf *buf, bNode *node)
{
  if (buf) {
    buf->source_node = node;
  }
}

// Cuts a region out of a larger picture packed with the channels of type. The upper edges are
// clipped, so xmin 10 and xmax 50 in a width of 30 give 20 columns; a negative lower edge or an
// empty result returns null.
CompBuf *compbuf_from_rect_region(const rcti *region, const float *rect, int rect_width,
                                  int rect_height, int type)
{
  const int x0 = region->xmin, y0 = region->ymin;
  const int x1 = std::min(region->xmax, rect_width), y1 = std::min(region->ymax, rect_height);
  if (x0 < 0 || y0 < 0 || x0 >= x1 || y0 >= y1 || !rect) {
    return nullptr;
  }
  CompBuf *buf = compbuf_new(x1 - x0, y1 - y0, type, true);
  if (!buf) {
    return nullptr;
  }
  const size_t chan = size_t(compbuf_channels(type));
  for (int row = 0; row < buf->height; row++) {
    const float *src = rect + chan * (size_t(x0) + size_t(y0 + row) * size_t(rect_width));
    std::memcpy(buf->rect + chan * size_t(row) * size_t(buf->width), src,
                chan * size_t(buf->width) * sizeof(float));
  }
  return buf;
}

// Picks the nearest source pixel by stepping in 16.16 fixed point. The ends map onto each other:
// from height 5 to 3 the step is 4 * 65536 / 2 = 131072, which samples rows 0, 2 and 4.
CompBuf *compbuf_resize_nearest(const CompBuf *buf, int new_width, int new_height)
{
  if (buf->width == new_width && buf->height == new_height) {
    return compbuf_duplicate(buf);
  }
  CompBuf *out = compbuf_new(new_width, new_height, buf->type, true);
  if (!out) {
    return nullptr;
  }
  /* A side of one has no step to take: every sample comes from the first source row. */
  const int stepx = new_width > 1 ? int(double(buf->width - 1) * 65536.0 / (new_width - 1) + 0.5)
                                  : 0;
  const int stepy =
      new_height > 1 ? int(double(buf->height - 1) * 65536.0 / (new_height - 1) + 0.5) : 0;
  const int chan = compbuf_channels(buf->type);
  float *dst = out->rect;
  // Half a unit in fixed point, so the shift rounds to the nearest row instead of down.
  int accy = 32768;
  for (int y = 0; y < new_height; y++, accy += stepy) {
    const int sy = std::min(accy >> 16, buf->height - 1);
    int accx = 32768;
    for (int x = 0; x < new_width; x++, accx += stepx, dst += chan) {
      const int sx = std::min(accx >> 16, buf->width - 1);
      const float *src = buf->rect + size_t(chan) * (size_t(sx) + size_t(sy) * buf->width);
      std::memcpy(dst, src, size_t(chan) * sizeof(float));
    }
  }
  return out;
}

// Types are first reduced to channel counts, and equal counts are copied straight across. out and
// in must not overlap, because of memcpy.
void pixel_convert(float *out, const float *in, int out_type, int in_type)
{
  out_type = compbuf_channels(out_type);
  in_type = compbuf_channels(in_type);
  if (out_type == in_type) {
    std::memcpy(out, in, size_t(in_type) * sizeof(float));
    return;
  }
  switch (out_type) {
    case CBUF_VALUE:
      if (in_type == CBUF_VECTOR2) {
        out[0] = (in[0] + in[1]) * 0.5f;
      }
      else if (in_type == CBUF_VECTOR3) {
        out[0] = (in[0] + in[1] + in[2]) * 0.333333f;
      }
      else {
        // Only RGBA is left here: colour is weighted to one value and alpha ignored, so (1, 0.5,
        // 0) gives 0.35 + 0.225 = 0.575.
        out[0] = in[0] * 0.35f + in[1] * 0.45f + in[2] * 0.2f;
      }
      break;
    case CBUF_VECTOR2:
      out[0] = in[0];
      out[1] = in_type == CBUF_VALUE ? in[0] : in[1];
      break;
    default: /* 3-vector, and RGBA with alpha 1 */
      if (in_type == CBUF_VALUE) {
        out[0] = out[1] = out[2] = in[0];
      }
      else {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in_type == CBUF_VECTOR2 ? 0.0f : in[2];
      }
      if (out_type == CBUF_RGBA) {
        out[3] = 1.0f;
      }
      break;
  }
}

// May return buf itself, so the caller must compare pointers before releasing the result. Null
// means a null input or a failed allocation.
CompBuf *compbuf_convert(CompBuf *buf, int type)
{
  if (!buf || buf->type == type) {
    return buf;
  }
  CompBuf *out = compbuf_new(buf->width, buf->height, type, true);
  if (!out) {
    return nullptr;
  }
  out->offset_x = buf->offset_x;
  out->offset_y = buf->offset_y;
  // The callback is carried over, not evaluated: procedural_type still names what it computes,
  // while type holds what readers want.
  if (buf->procedural) {
    out->procedural = buf->procedural;
    std::memcpy(out->procedural_scale, buf->procedural_scale, sizeof(out->procedural_scale));
    std::memcpy(out->procedural_offset, buf->procedural_offset, sizeof(out->procedural_offset));
    out->procedural_type = buf->procedural_type;
    out->source_node = buf->source_node;
    return out;
  }
  if (!buf->rect) {
    return out;
  }
  const size_t count = size_t(buf->width) * size_t(buf->height);
  const int in_chan = compbuf_channels(buf->type), out_chan = compbuf_channels(type);
  const float *src = buf->rect;
  float *dst = out->rect;
  for (size_t a = 0; a < count; a++, src += in_chan, dst += out_chan) {
    pixel_convert(dst, src, type, buf->type);
  }
  return out;
}

// Reads a pixel with (0, 0) at the middle of the picture. The result points into the buffer, at
// default_pixel or at the shared zero pixel. A procedural buffer writes its pixel to
// default_pixel, which needs room for the buffer's channels.
float *compbuf_pixel_at(CompBuf *buf, float *default_pixel, int x, int y, int half_width,
                        int half_height)
{
  if (!buf) {
    return default_pixel;
  }
  if (buf->procedural) {
    /* A side of one has a half size of 0: divide by 1 instead. */
    const float hw = half_width ? float(half_width) : 1.0f;
    const float hh = half_height ? float(half_height) : 1.0f;
    buf->procedural(buf, default_pixel, float(x) / hw, float(y) / hh);
    return default_pixel;
  }
  if (!buf->rect) {
    return compbuf_zero_pixel;
  }
  y -= buf->offset_y;
  // An even side has one more step below zero than above: 4 rows run from -2 to 1, 5 rows from -2
  // to 2.
  if (y < -buf->half_height || y >= buf->height - buf->half_height) {
    return compbuf_zero_pixel;
  }
  x -= buf->offset_x;
  if (x < -buf->half_width || x >= buf->width - buf->half_width) {
    return compbuf_zero_pixel;
  }
  return buf->rect + size_t(compbuf_channels(buf->type)) *
                         (size_t(x + buf->half_width) +
                          size_t(y + buf->half_height) * size_t(buf->width));
}

CompBuf *compbuf_channel_to_value(const CompBuf *buf, int channel)
{
  if (!buf || buf->type != CBUF_RGBA || !buf->rect) {
    return nullptr;
  }
  if (channel < 0 || channel > 3) {
    channel = 3;
  }
  CompBuf *out = compbuf_new(buf->width, buf->height, CBUF_VALUE, true);
  if (!out) {
    return nullptr;
  }
  out->offset_x = buf->offset_x;
  out->offset_y = buf->offset_y;
  const size_t count = size_t(buf->width) * size_t(buf->height);
  for (size_t a = 0; a < count; a++) {
    out->rect[a] = buf->rect[4 * a + size_t(channel)];
  }
  return out;
}

// Height comes before width here, unlike in compbuf_new. buf needs a callback that writes RGBA,
// since its output goes straight into four-channel pixels.
CompBuf *compbuf_render_procedural(int height, int width, CompBuf *buf)
{
  CompBuf *out = compbuf_new(width, height, CBUF_RGBA, true);
  if (!out) {
    return nullptr;
  }
  const float hw = out->half_width ? float(out->half_width) : 1.0f;
  const float hh = out->half_height ? float(out->half_height) : 1.0f;
  float *dst = out->rect;
  for (int y = -out->half_height; y < out->height - out->half_height; y++) {
    for (int x = -out->half_width; x < out->width - out->half_width; x++, dst += 4) {
      // Scales by the half sizes as compbuf_pixel_at does: at width 140, x runs from -70 to 69 and
      // u from -1 to 69 / 70.
      buf->procedural(buf, dst, float(x) / hw, float(y) / hh);
    }
  }
  return out;
}

static unsigned char preview_byte(float v)
{
  if (v <= 0.0f) {
    return 0;
  }
  // The threshold is about 254.5 / 255, where rounding reaches 255; stopping here keeps larger
  // values from overflowing the cast.
  if (v > 0.9980392f) {
    return 255;
  }
  return (unsigned char)(v * 255.0f + 0.5f);
}

void node_preview_update(const RenderData *rd, bNode *node, CompBuf *buf)
{
  if (!node->preview || !buf || (!buf->rect && !buf->procedural)) {
    return;
  }
  CompBuf *rgba = compbuf_convert(buf, CBUF_RGBA);
  int xsize, ysize;
  if (buf->height < buf->width) {
    xsize = 140;
    // The longer side becomes 140, so 1920 x 1080 gives 140 x 78. At least 1 is kept, as
    // compbuf_new refuses a size of 0.
    ysize = std::max(1, buf->height * 140 / buf->width);
  }
  else {
    xsize = std::max(1, buf->width * 140 / buf->height);
    ysize = 140;
  }
  CompBuf *scaled = rgba->procedural ? compbuf_render_procedural(ysize, xsize, rgba)
                                     : compbuf_resize_nearest(rgba, xsize, ysize);
  const size_t count = size_t(xsize) * size_t(ysize);
  unsigned char *bytes =
      static_cast<unsigned char *>(MEM_alloc_block(count * 4, "bNodePreview.rect"));
  // With this flag set, colour goes from linear to sRGB; alpha is stored without that step.
  const bool cm = rd && (rd->color_mgt_flag & 1);
  for (size_t a = 0; a < count; a++) {
    const float *px = scaled->rect + 4 * a;
    for (int c = 0; c < 3; c++) {
      bytes[4 * a + size_t(c)] = preview_byte(cm ? QVI_color_linear_to_srgb(px[c]) : px[c]);
    }
    bytes[4 * a + 3] = preview_byte(px[3]);
  }
  compbuf_release(scaled);
  if (rgba != buf) {
    compbuf_release(rgba);
  }
  // The bytes are complete before the lock is taken, so it covers just the swap of picture and
  // size. The preview owns the new bytes from here.
  QVI_threads_lock_global(QVI_LOCK_PREVIEW);
  if (node->preview->rect) {
    MEM_free_block(node->preview->rect);
  }
  node->preview->rect = bytes;
  node->preview->xsize = short(xsize);
  node->preview->ysize = short(ysize);
  QVI_threads_unlock_global(QVI_LOCK_PREVIEW);
}

/* Calls fn on every pixel of an RGBA buffer with pixels; other buffers are left alone. */
template <typename Fn> static void compbuf_rgba_each(CompBuf *buf, Fn fn)
{
  if (!buf || buf->type != CBUF_RGBA || !buf->rect) {
    return;
  }
  const size_t count = size_t(buf->width) * size_t(buf->height);
  for (size_t a = 0; a < count; a++) {
    fn(buf->rect + 4 * a);
  }
}

void compbuf_gamma_apply(CompBuf *buf, bool inverse)
{
  compbuf_rgba_each(buf, [inverse](float *px) {
    for (int c = 0; c < 3; c++) {
      px[c] = px[c] > 0.0f ? (inverse ? std::sqrt(px[c]) : px[c] * px[c]) : 0.0f;
    }
  });
}

void compbuf_premultiply(CompBuf *buf, bool inverse)
{
  compbuf_rgba_each(buf, [inverse](float *px) {
    for (int c = 0; c < 3; c++) {
      // Dividing by an alpha near 0 would blow up, so colour becomes 0 there. Otherwise 0.4 at
      // alpha 0.5 goes to 0.2 and the inverse restores it.
      px[c] = !inverse ? px[c] * px[3] : std::fabs(px[3]) < 0.00001f ? 0.0f : px[c] / px[3];
    }
  });
}

// Lets a muted node hand input buffers to outputs of the same type, without converting. The first
// buffer of each type is noted and goes to the first wanted output of that type; later outputs of
// that type get nothing.
void node_pass_on_muted(bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *found[5] = {nullptr, nullptr, nullptr, nullptr, nullptr}; /* by channel type */
  int index = 0;
  for (bNodeSocket *sock : node_list<bNodeSocket>(node->inputs)) {
    (void)sock;
    CompBuf *buf = in[index] ? static_cast<CompBuf *>(in[index]->data) : nullptr;
    index++;
    if (buf && buf->type != CBUF_VECTOR2 && buf->type >= 1 && buf->type <= 4 &&
        !found[buf->type]) {
      found[buf->type] = buf;
    }
  }
  if (!found[CBUF_VALUE] && !found[CBUF_VECTOR3] && !found[CBUF_RGBA]) {
    return;
  }
  index = 0;
  for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
    // The index advances before the skip below, which keeps the stack in step with the socket
    // list.
    bNodeStack *ns = out[index++];
    if (!ns || !ns->hasoutput) {
      continue;
    }
    const int want = sock->type == SOCK_VALUE  ? CBUF_VALUE
                     : sock->type == SOCK_VECTOR ? CBUF_VECTOR3
                                                 : CBUF_RGBA;
    if (found[want]) {
      // Shared, so input and output have a record each to release while the pixels exist once.
      ns->data = compbuf_share(found[want]);
      found[want] = nullptr;
    }
  }
}
