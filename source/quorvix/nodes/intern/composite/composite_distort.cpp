/* Compositor distort nodes: Map UV and Displace resample through per-pixel coordinates, Crop,
 * Flip, Scale, Rotate, and Translate, which only moves the buffer's offsets. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "IMB_rect.h"
#include "IMB_scale.h"
#include "MEM_guardedalloc.h"
#include "RE_image_texture.h"
#include "composite_nodes.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"
#include "scene_types.h"

// Seven image-warping nodes are registered and run here: cmp_node_distort_type fills a node type
// with a socket table and an exec callback, and that callback reads its input buffers from the
// stack and leaves a new buffer in out[0]->data. The nodes that resample convert the image to RGBA
// floats and lend those pixels to a temporary ImBuf for the image library, then detach them before
// the record is released. A conversion can hand back the input itself, so a converted buffer is
// released only when it differs from the input. Crop and Flip copy pixels in the image's own type,
// and Translate shares them.
static bNodeSocketType cmp_image_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_mapuv_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VECTOR, "UV", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};
// cmp_displace_exec reads these sockets by position, in[2] and in[3] being the two scales, so the
// order here and there must agree.
static bNodeSocketType cmp_displace_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VECTOR, "Vector", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "X Scale", 0.0f, 0.0f, 0.0f, 0.0f, -1000.0f, 1000.0f),
    SOCK(SOCK_VALUE, "Y Scale", 0.0f, 0.0f, 0.0f, 0.0f, -1000.0f, 1000.0f), NODE_SOCK_END};
static bNodeSocketType cmp_scale_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "X", 1.0f, 0.0f, 0.0f, 0.0f, 0.0001f, 12000.0f),
    SOCK(SOCK_VALUE, "Y", 1.0f, 0.0f, 0.0f, 0.0f, 0.0001f, 12000.0f), NODE_SOCK_END};
static bNodeSocketType cmp_rotate_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Degr", 0.0f, 0.0f, 0.0f, 0.0f, -10000.0f, 10000.0f), NODE_SOCK_END};
static bNodeSocketType cmp_translate_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "X", 0.0f, 0.0f, 0.0f, 0.0f, -10000.0f, 10000.0f),
    SOCK(SOCK_VALUE, "Y", 0.0f, 0.0f, 0.0f, 0.0f, -10000.0f, 10000.0f), NODE_SOCK_END};
static bNodeSocketType cmp_image_out[] = {
    SOCKN(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};

// Upper limit in pixels for each side of a scaled result. The sides are cut separately, so the
// proportions can change: 4000 x 1000 scaled by 5 asks for 20000 x 5000 and gets 12000 x 5000.
#define DISTORT_SCALE_MAX 12000

/* An image-buffer record over an RGBA compositor buffer's pixels; the pixels stay the
 * buffer's (release with distort_imbuf_release). Null when the record cannot be made. */
static ImBuf *distort_imbuf_wrap(CompBuf *buf)
{
  ImBuf *ibuf = IMB_imbuf_create(buf->width, buf->height, 32, 0);
  if (ibuf) {
    ibuf->float_pixels = buf->rect;
    ibuf->channel_count = 4;
    ibuf->kind_flags |= IMBUF_FLOAT_PIXELS;
    // The cleared bit marks the pixels as borrowed, so that releasing the record leaves them to
    // the CompBuf.
    ibuf->owned_flags &= ~IMBUF_FLOAT_PIXELS;
  }
  return ibuf;
}

static void distort_imbuf_release(ImBuf *ibuf, const float *borrowed)
{
  // Scaling can replace the lent block with one the record owns. Only the lent block is detached
  // here; a block of the record's own stays attached and goes with it.
  if (ibuf->float_pixels == borrowed) {
    ibuf->float_pixels = nullptr;
    ibuf->owned_flags &= ~IMBUF_FLOAT_PIXELS;
  }
  IMB_imbuf_release(ibuf);
}

static CompBuf *distort_zero_rgba(int width, int height)
{
  CompBuf *out = compbuf_new(width, height, CBUF_RGBA, true);
  if (out) {
    // The fill matters to Map UV, which skips the border and the pixels without a coordinate and
    // relies on them being transparent black already.
    std::fill(out->rect, out->rect + compbuf_float_count(out), 0.0f);
  }
  return out;
}

/* --- Map UV ------------------------------------------------------------------------------------
 * The footprint of each output pixel is the spread of its UV neighbours; where UV changes
 * faster than the alpha threshold allows the pixel fades out. */
static float mapuv_spread(const CompBuf *uv, int x, int y, int comp, int nx, int ny)
{
  // comp picks u (0) or v (1), and nx, ny name the axis whose two neighbours weigh most.
  // Neighbours are read one pixel away on all sides without a bounds check, so the caller must
  // keep x and y off the border.
  const float *c = uv->rect + 3 * (size_t(y) * uv->width + x);
  auto diff = [&](int dx, int dy) {
    const float *n = uv->rect + 3 * (size_t(y + dy) * uv->width + (x + dx));
    // A neighbour whose third component is zero holds no coordinate and adds nothing, so the edge
    // of a mapped area does not count as a jump in UV.
    return n[2] != 0.0f ? std::fabs(c[comp] - n[comp]) : 0.0f;
  };
  // The axis neighbours weigh 0.5 each and the four diagonals 0.25 each, 2 in total. If u rises by
  // 0.01 per pixel to the right, the sum is 0.01 + 0.005 + 0.005 = 0.02, twice the step.
  return 0.5f * (diff(-nx, -ny) + diff(nx, ny)) + 0.25f * (diff(-1, -1) + diff(-1, 1)) +
         0.25f * (diff(1, -1) + diff(1, 1));
}

static void cmp_mapuv_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]), *uvbuf = cmp_stack_buf(in[1]);
  if (!out[0]->hasoutput || !img || !uvbuf || !img->rect || !uvbuf->rect) {
    return;
  }
  CompBuf *rgba = compbuf_convert(img, CBUF_RGBA), *uv = compbuf_convert(uvbuf, CBUF_VECTOR3);
  // The result takes the size of the UV buffer, not of the image, since each UV pixel asks for one
  // image sample. If only the ImBuf record fails below, this zeroed buffer is still the output.
  CompBuf *result = rgba && uv ? distort_zero_rgba(uv->width, uv->height) : nullptr;
  ImBuf *ibuf = result ? distort_imbuf_wrap(rgba) : nullptr;
  if (ibuf) {
    // custom1 counts in steps of 0.05. At 10, t is 0.5, so a combined spread of 0.4 leaves an
    // alpha of 0.8 and one of 2 or more leaves none.
    const float t = float(node->custom1) * 0.05f;
    // The loops stay one pixel inside because mapuv_spread reads all the neighbours. The border
    // keeps its zeros, and a UV buffer under three pixels on a side gives an empty picture.
    for (int y = 1; y < uv->height - 1; y++) {
      for (int x = 1; x < uv->width - 1; x++) {
        const float *p = uv->rect + 3 * (size_t(y) * uv->width + x);
        if (p[2] == 0.0f) {
          continue;
        }
        const float du = mapuv_spread(uv, x, y, 0, 1, 0);
        const float dv = mapuv_spread(uv, x, y, 1, 0, 1);
        float alpha = 1.0f - (du + dv) * t;
        // The third UV component scales the pixel too: 0.5 halves it on top of the fade from the
        // spread.
        alpha = alpha < 0.0f ? 0.0f : alpha * p[2];
        float *o = result->rect + 4 * (size_t(y) * result->width + x);
        // The cap of 0.2 bounds only the filter size handed to the sampler; the alpha above was
        // worked out from the full spread.
        RE_image_buffer_sample(ibuf, p[0], p[1], std::min(du, 0.2f), std::min(dv, 0.2f), o);
        if (alpha < 1.0f) {
          // Colour and alpha shrink together, so the faded pixel keeps its ratio of colour to
          // alpha.
          for (int c = 0; c < 4; c++) {
            o[c] *= alpha;
          }
        }
      }
    }
    distort_imbuf_release(ibuf, rgba->rect);
  }
  out[0]->data = result;
  if (rgba != img) {
    compbuf_release(rgba);
  }
  if (uv != uvbuf) {
    compbuf_release(uv);
  }
}

/* --- Displace ---------------------------------------------------------------------------------- */

/* The vector pixel at plain position (i, j): zero outside. */
static const float *displace_vec(const CompBuf *vec, int i, int j)
{
  // Static storage keeps the returned pointer valid after the call, so callers can read three
  // floats whichever way the lookup goes.
  static const float zero[3] = {0, 0, 0};
  if (i < 0 || j < 0 || i >= vec->width || j >= vec->height) {
    return zero;
  }
  return vec->rect + 3 * (size_t(j) * vec->width + i);
}

static void cmp_displace_exec(void *, bNode *, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]), *vecbuf = cmp_stack_buf(in[1]);
  if (!out[0]->hasoutput || !img || !vecbuf || !img->rect || !vecbuf->rect) {
    return;
  }
  CompBuf *rgba = compbuf_convert(img, CBUF_RGBA), *vec = compbuf_convert(vecbuf, CBUF_VECTOR3);
  CompBuf *result = distort_zero_rgba(rgba->width, rgba->height);
  ImBuf *ibuf = result ? distort_imbuf_wrap(rgba) : nullptr;
  if (ibuf) {
    const float sx = in[2]->vec[0], sy = in[3]->vec[0];
    float dx = 0.0f, dy = 0.0f; /* carried over where the neighbourhood is incomplete */
    for (int y = 0; y < result->height; y++) {
      for (int x = 0; x < result->width; x++) {
        // Moves the output position into the vector buffer's own space. With offset_x = 10, x = 10
        // reads vector column 0, while x = 3 gives -7, which displace_vec answers with no
        // displacement.
        const int i = x - vec->offset_x, j = y - vec->offset_y;
        const float *p = displace_vec(vec, i, j);
        // The vector is subtracted because this looks up where the output pixel comes from: i =
        // 50, a scale of 20 and a component of 0.5 read position 40, so the content moves by +10.
        // Dividing by the size, say 200, gives the 0.2 that the sampler takes.
        const float u = (float(i) - sx * p[0]) / float(result->width);
        const float v = (float(j) - sy * p[1]) / float(result->height);
        // Where this test fails, dx and dy keep the clamped values of the pixel visited before,
        // even across a row end. The scan order is therefore part of the result, and the loops
        // cannot be reordered or split without changing those pixels.
        if (i > 0 && i < vec->width - 1 && j > 0 && j < vec->height - 1) {
          auto d = [&](int c, int di, int dj) {
            return std::fabs(p[c] - displace_vec(vec, i + di, j + dj)[c]);
          };
          // The neighbour weights are those of mapuv_spread, then cut to an eighth: a difference
          // of 0.02 to each neighbour read gives 0.125 * 0.04 = 0.005.
          dx = 0.125f * (0.5f * (d(0, 1, 0) + d(0, -1, 0)) + 0.25f * (d(0, -1, 1) + d(0, -1, -1)) +
                         0.25f * (d(0, 1, -1) + d(0, 1, 1)));
          dy = 0.125f * (0.5f * (d(1, 0, 1) + d(1, 0, -1)) + 0.25f * (d(1, -1, 1) + d(1, -1, -1)) +
                         0.25f * (d(1, 1, -1) + d(1, 1, 1)));
        }
        // The filter size never exceeds 0.006, and a positive vector component lifts it to at
        // least 0.004, so such pixels are filtered with a size between the two.
        dx = std::min(dx, 0.006f);
        dy = std::min(dy, 0.006f);
        if (p[0] > 0.0f && dx < 0.004f) {
          dx = 0.004f;
        }
        if (p[1] > 0.0f && dy < 0.004f) {
          dy = 0.004f;
        }
        RE_image_buffer_sample(ibuf, u, v, dx, dy,
                               result->rect + 4 * (size_t(y) * result->width + x));
      }
    }
    distort_imbuf_release(ibuf, rgba->rect);
  }
  out[0]->data = result;
  if (rgba != img) {
    compbuf_release(rgba);
  }
  if (vec != vecbuf) {
    compbuf_release(vec);
  }
}

/* --- Crop ----------------------------------------------------------------------------------- */

static void cmp_crop_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  NodeTwoXYs *xy = static_cast<NodeTwoXYs *>(node->storage);
  if (!img || !xy || !img->rect) {
    return;
  }
  // Brings a corner into 0 to side - 1: with a side of 100, 150 becomes 99 and -5 becomes 0. The
  // lower test must come last, so that it also catches the -1 that a side of 0 produces. v refers
  // to the node's storage, so the limited corner is stored back.
  auto limit = [](short &v, int side) {
    if (v + 1 >= side) {
      v = short(side - 1);
    }
    if (v < 0) {
      v = 0; /* a stored negative corner would read before the pixels */
    }
  };
  limit(xy->x1, img->width);
  limit(xy->x2, img->width);
  limit(xy->y1, img->height);
  limit(xy->y2, img->height);
  // The corners may be stored in either order. Both belong to the crop, while the maxima are
  // exclusive, hence the + 1: x1 = 30 and x2 = 10 give columns 10 to 30, with xmax = 31.
  rcti region = {std::min(xy->x1, xy->x2), std::max(xy->x1, xy->x2) + 1,
                 std::min(xy->y1, xy->y2), std::max(xy->y1, xy->y2) + 1};
  // With bit 0 set, the output shrinks to the region. Otherwise it keeps the image's size and
  // everything outside the region is zero.
  if (node->custom1 & 1) {
    out[0]->data =
        compbuf_from_rect_region(&region, img->rect, img->width, img->height, img->type);
    return;
  }
  CompBuf *result = compbuf_new(img->width, img->height, img->type, true);
  if (!result) {
    return;
  }
  std::fill(result->rect, result->rect + compbuf_float_count(result), 0.0f);
  const size_t chan = size_t(compbuf_channels(img->type));
  for (int y = region.ymin; y < region.ymax; y++) {
    // Image and result agree in size and type, so one float offset serves both and a row of the
    // region is a single copy.
    const size_t at = chan * (size_t(y) * img->width + region.xmin);
    std::memcpy(result->rect + at, img->rect + at,
                chan * size_t(region.xmax - region.xmin) * sizeof(float));
  }
  out[0]->data = result;
}

static void cmp_crop_init(bNode *node)
{
  // Zeroed corners both lie at (0, 0), which crops to one pixel until they are set.
  node->storage = MEM_calloc_struct<NodeTwoXYs>("node xy data");
}

/* --- Flip ----------------------------------------------------------------------------------- */

static void cmp_flip_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  if (!img || !img->rect) {
    return;
  }
  CompBuf *result = compbuf_new(img->width, img->height, img->type, true);
  if (!result) {
    return;
  }
  const int chan = compbuf_channels(img->type);
  // custom1 mirrors left to right at 0, top to bottom at 1 and both ways at 2; other values give a
  // plain copy.
  const bool fx = node->custom1 == 0 || node->custom1 == 2;
  const bool fy = node->custom1 == 1 || node->custom1 == 2;
  for (int y = 0; y < img->height; y++) {
    const int ty = fy ? img->height - 1 - y : y;
    for (int x = 0; x < img->width; x++) {
      const int tx = fx ? img->width - 1 - x : x;
      // Moving chan floats at a time lets the loop serve each buffer type without conversion. With
      // a width of 5, a horizontal flip sends column 0 to column 4 and leaves column 2 in place.
      std::memcpy(result->rect + size_t(chan) * (size_t(ty) * img->width + tx),
                  img->rect + size_t(chan) * (size_t(y) * img->width + x),
                  sizeof(float) * chan);
    }
  }
  out[0]->data = result;
}

/* --- Scale ---------------------------------------------------------------------------------- */

static void cmp_scale_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  if (!out[0]->hasoutput || !img || !img->rect) {
    return;
  }
  const RenderData *rd = static_cast<const RenderData *>(data);
  int nw, nh;
  // custom1 chooses how the sockets are read: 1 takes them as pixel sizes, 2 ignores them for the
  // render percentage, and other values take them as factors.
  switch (node->custom1) {
    case 1:
      nw = std::max(1, int(in[1]->vec[0]));
      nh = std::max(1, int(in[2]->vec[0]));
      break;
    case 2: {
      // Without render data the size stays at 100 percent. At 50, 1920 x 1080 becomes 960 x 540,
      // and a side of one pixel becomes 0, which further down means that the axis is kept.
      const int pct = rd ? rd->size : 100;
      nw = int(float(img->width) * float(pct) / 100.0f);
      nh = int(float(img->height) * float(pct) / 100.0f);
      break;
    }
    default:
      // The fraction is dropped, so 101 pixels at 0.5 give 50; the lower limit of 1 keeps a tiny
      // factor from reaching 0.
      nw = std::max(1, int(float(img->width) * in[1]->vec[0]));
      nh = std::max(1, int(float(img->height) * in[2]->vec[0]));
      break;
  }
  nw = std::min(nw, DISTORT_SCALE_MAX);
  nh = std::min(nh, DISTORT_SCALE_MAX);
  CompBuf *rgba = compbuf_convert(img, CBUF_RGBA);
  ImBuf *ibuf = distort_imbuf_wrap(rgba);
  CompBuf *result = nullptr;
  if (ibuf) {
    IMB_imbuf_scale(ibuf, nw, nh);
    /* no memory stops the scaling part way (after one axis) or before it: only a block of the
     * asked size is a success; an unchanged block is one when no change was asked (a side of
     * 0 keeps that axis) */
    const int want_w = nw ? nw : img->width, want_h = nh ? nh : img->height;
    const bool done = ibuf->width == want_w && ibuf->height == want_h;
    // An unchanged pointer shows that no new block was made, so the input itself is shared, in its
    // original type.
    if (done && ibuf->float_pixels == rgba->rect) {
      result = compbuf_share(img);
    }
    else if (done && ibuf->float_pixels &&
             (result = compbuf_new(ibuf->width, ibuf->height, CBUF_RGBA, false))) {
      // The scaled block changes owner: the new buffer, made without pixels, takes it, and the
      // record must forget it before the release below, which would otherwise free pixels now in
      // use.
      result->rect = ibuf->float_pixels;
      result->owns_rect = 1;
      ibuf->float_pixels = nullptr;
      ibuf->owned_flags &= ~IMBUF_FLOAT_PIXELS;
    }
    distort_imbuf_release(ibuf, rgba->rect);
    if (result) {
      // The offset follows the change in size: going from 200 to 100 pixels wide turns an offset
      // of 10 into 5.
      result->offset_x = int(float(result->width) / float(img->width) * float(img->offset_x));
      result->offset_y = int(float(result->height) / float(img->height) * float(img->offset_y));
    }
  }
  if (!result) {
    // After a failure the picture passes on unscaled. It has to be a copy, because rgba may be
    // released a few lines down.
    result = compbuf_duplicate(rgba);
    std::printf("Scaling to %dx%d failed\n", nw, nh);
  }
  out[0]->data = result;
  if (rgba != img) {
    compbuf_release(rgba);
  }
}

/* --- Rotate --------------------------------------------------------------------------------- */

static void cmp_rotate_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  if (!out[0]->hasoutput || !img || !img->rect) {
    return;
  }
  CompBuf *rgba = compbuf_convert(img, CBUF_RGBA);
  CompBuf *result = distort_zero_rgba(rgba->width, rgba->height);
  ImBuf *src = result ? distort_imbuf_wrap(rgba) : nullptr;
  // The second record wraps the result's pixels, so the samplers write straight into the output.
  // It can fail after the first has succeeded, which is why the two are released under separate
  // tests.
  ImBuf *dst = src ? distort_imbuf_wrap(result) : nullptr;
  if (dst) {
    const float a = in[1]->vec[0] * float(M_PI) / 180.0f;
    const float s = std::sin(a), c = std::cos(a);
    // The integer centre makes x + cx cover each column once: width 5 gives cx = 2 and x from -2
    // to 2, width 4 gives x from -2 to 1.
    const int cx = rgba->width / 2, cy = rgba->height / 2;
    for (int y = -cy; y < rgba->height - cy; y++) {
      for (int x = -cx; x < rgba->width - cx; x++) {
        // Each output pixel is turned back to its source, so no holes appear. At 90 degrees (s =
        // 1, c = 0) the output at (10, 0) from the centre reads the source at (0, -10).
        const float u = float(cx) + c * float(x) + s * float(y);
        const float v = float(cy) + c * float(y) - s * float(x);
        // 0 takes the nearest pixel, 2 is bicubic, and the rest is bilinear, including the 1 that
        // cmp_rotate_init sets.
        switch (node->custom1) {
          case 0:
            IMB_sample_nearest_to(src, dst, u, v, x + cx, y + cy);
            break;
          case 2:
            IMB_sample_bicubic_to(src, dst, u, v, x + cx, y + cy);
            break;
          default:
            IMB_sample_bilinear_to(src, dst, u, v, x + cx, y + cy);
            break;
        }
      }
    }
    // The offset turns forwards, so its signs are opposite to those of the lookup above: at 90
    // degrees (10, 0) becomes (0, 10).
    result->offset_x = int(float(img->offset_x) * c - float(img->offset_y) * s);
    result->offset_y = int(float(img->offset_x) * s + float(img->offset_y) * c);
  }
  if (dst) {
    distort_imbuf_release(dst, result->rect);
  }
  if (src) {
    distort_imbuf_release(src, rgba->rect);
  }
  out[0]->data = result;
  if (rgba != img) {
    compbuf_release(rgba);
  }
}

static void cmp_rotate_init(bNode *node)
{
  node->custom1 = 1;
}

/* --- Translate ------------------------------------------------------------------------------- */

static void cmp_translate_exec(void *, bNode *, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  if (!img) {
    return;
  }
  if (CompBuf *result = compbuf_share(img)) {
    // floor rounds down on both sides of zero, so -0.5 moves by -1 where a bare cast would give 0.
    // The shift adds to the offset the input already has.
    result->offset_x += int(std::floor(in[1]->vec[0]));
    result->offset_y += int(std::floor(in[2]->vec[0]));
    out[0]->data = result;
  }
}

/* --- Registration ------------------------------------------------------------------------------ */

bool cmp_node_distort_type(int type, bNodeType *r_type)
{
  // The helper overwrites the whole of *r_type, so callbacks particular to one node must be set
  // after it has run.
  auto distort = [r_type, type](const char *name, bNodeSocketType *ins, const char *storage,
                                bNodeExecFn exec) {
    *r_type = node_type_base(type, name, NODE_CLASS_DISTORT, NODE_OPTIONS, 140.0f, 100.0f,
                             320.0f, ins, cmp_image_out, storage, exec);
  };
  switch (type) {
    case CMP_NODE_MAP_UV:
      distort("Map UV", cmp_mapuv_in, "", cmp_mapuv_exec);
      return true;
    case CMP_NODE_DISPLACE:
      distort("Displace", cmp_displace_in, "", cmp_displace_exec);
      return true;
    case CMP_NODE_CROP:
      distort("Crop", cmp_image_in, "NodeTwoXYs", cmp_crop_exec);
      // Crop is the one node here with allocated storage, so besides its init it needs the
      // callbacks that free and copy that block.
      r_type->initfunc = cmp_crop_init;
      r_type->freestoragefunc = QKE_node_storage_free_standard;
      r_type->copystoragefunc = QKE_node_storage_copy_standard;
      return true;
    case CMP_NODE_FLIP:
      distort("Flip", cmp_image_in, "", cmp_flip_exec);
      return true;
    case CMP_NODE_SCALE:
      distort("Scale", cmp_scale_in, "", cmp_scale_exec);
      return true;
    case CMP_NODE_ROTATE:
      distort("Rotate", cmp_rotate_in, "", cmp_rotate_exec);
      r_type->initfunc = cmp_rotate_init;
      return true;
    case CMP_NODE_TRANSLATE:
      distort("Translate", cmp_translate_in, "", cmp_translate_exec);
      return true;
  }
  // For a type outside this family, r_type is left as it was.
  return false;
}
