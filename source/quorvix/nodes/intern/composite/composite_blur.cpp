/* Compositor blur family: Blur (separable, bokeh ring, recursive Gaussian and size-driven),
 * Vector Blur through the renderer, Bilateral Blur, Directional Blur, Dilate/Erode and the 3x3
 * Filter kernels. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "MEM_guardedalloc.h"
#include "RE_vector_blur.h"
#include "RE_view.h"
#include "composite_nodes.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"
#include "scene_types.h"
#include "QVI_cpu.h"

#define BLUR_FAST_GAUSS 7

static bNodeSocketType cmp_blur_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Size", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_vecblur_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Z", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_VECTOR, "Speed", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_bilateral_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Determinator", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_image_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_mask_in[] = {
    SOCK(SOCK_VALUE, "Mask", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_mask_out[] = {
    SOCKN(SOCK_VALUE, "Mask", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_filter_in[] = {
    SOCK(SOCK_VALUE, "Fac", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_image_out[] = {
    SOCKN(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};

/* A new buffer of buf's size and type carrying its offsets; null when it cannot be had. */
static CompBuf *blur_target_like(const CompBuf *buf)
{
  CompBuf *out = compbuf_new(buf->width, buf->height, buf->type, true);
  if (out) {
    out->offset_x = buf->offset_x;
    out->offset_y = buf->offset_y;
  }
  return out;
}

/* --- Blur: kernel tables ------------------------------------------------------------------ */

/* 2r + 1 weights of the node's shape at i / r, normalised to sum 1. Radius 0 (a side of one
 * pixel cuts every radius to half of it) is the identity: the shape at 0 / 0 would be NaN. */
static std::vector<float> blur_kernel_table(int filtertype, int r)
{
  if (r <= 0) {
    return {1.0f};
  }
  std::vector<float> w(size_t(2 * r + 1));
  float sum = 0.0f;
  for (int i = -r; i <= r; i++) {
    w[size_t(i + r)] = RE_filter_value(filtertype, float(i) / float(r));
    sum += w[size_t(i + r)];
  }
  if (sum != 0.0f) {
    for (float &v : w) {
      v /= sum;
    }
  }
  return w;
}

/* --- Blur: separable ---------------------------------------------------------------------
 * Rows first, then columns, each tap table normalised by the weights of the taps that lie
 * inside the image. The row-filtered rows go through a ring of 2 ry + 1 rows, so a column
 * output row is the weighted sum of ring rows while they are still in cache, and no
 * full-size work buffer is needed (the target may be the source: a source row is only
 * overwritten once every row-filtered row it feeds is in the ring). Inside the image every
 * pass is a weighted sum of shifted float runs, compiled for any processor and for AVX2. */

/* Eight floats at any address; the operations are the same whichever instructions carry them. */
typedef float blur_v8 __attribute__((vector_size(32), aligned(4), may_alias));

/* out[k] = sum over t of w[t] src[t][k], k < n; 32 outputs at a time held in registers. */
static inline void weighted_sum_lines(float *out, const float *const *src, const float *w,
                                      int taps, size_t n)
{
  size_t k = 0;
  for (; k + 32 <= n; k += 32) {
    const blur_v8 *s0 = reinterpret_cast<const blur_v8 *>(src[0] + k);
    blur_v8 a0 = w[0] * s0[0], a1 = w[0] * s0[1], a2 = w[0] * s0[2], a3 = w[0] * s0[3];
    for (int t = 1; t < taps; t++) {
      const float wt = w[t];
      const blur_v8 *st = reinterpret_cast<const blur_v8 *>(src[t] + k);
      a0 += wt * st[0];
      a1 += wt * st[1];
      a2 += wt * st[2];
      a3 += wt * st[3];
    }
    blur_v8 *o = reinterpret_cast<blur_v8 *>(out + k);
    o[0] = a0;
    o[1] = a1;
    o[2] = a2;
    o[3] = a3;
  }
  for (; k < n; k++) {
    float acc = w[0] * src[0][k];
    for (int t = 1; t < taps; t++) {
      acc += w[t] * src[t][k];
    }
    out[k] = acc;
  }
}

static void weighted_sum_any(float *out, const float *const *src, const float *w, int taps,
                             size_t n)
{
  weighted_sum_lines(out, src, w, taps, n);
}

#if QVI_CPU_AVX2_VARIANTS
QVI_TARGET_AVX2 static void weighted_sum_avx2(float *out,
                                                              const float *const *src,
                                                              const float *w, int taps,
                                                              size_t n)
{
  weighted_sum_lines(out, src, w, taps, n);
}
#endif

static void weighted_sum(float *out, const float *const *src, const float *w, int taps,
                         size_t n)
{
#if QVI_CPU_AVX2_VARIANTS
  const bool avx2 = QVI_cpu_has_avx2();
  if (avx2 && compbuf_filters_use_avx2) {
    weighted_sum_avx2(out, src, w, taps, n);
    return;
  }
#endif
  weighted_sum_any(out, src, w, taps, n);
}

/* One row: taps clipped at the ends, shifted runs inside. */
static void blur_row(const float *in, float *out, int width, int chan,
                     const std::vector<float> &w, int r, std::vector<const float *> &ptrs,
                     std::vector<float> &scaled)
{
  auto clipped = [&](int x) {
    const int i0 = std::max(-r, -x), i1 = std::min(r, width - 1 - x);
    float acc[4] = {0, 0, 0, 0}, sum = 0.0f;
    for (int i = i0; i <= i1; i++) {
      const float wt = w[size_t(i + r)];
      const float *p = in + size_t(x + i) * chan;
      for (int c = 0; c < chan; c++) {
        acc[c] += wt * p[c];
      }
      sum += wt;
    }
    const float inv = sum != 0.0f ? 1.0f / sum : 0.0f;
    for (int c = 0; c < chan; c++) {
      out[size_t(x) * chan + c] = acc[c] * inv;
    }
  };
  const int x0 = std::min(r, width), x1 = std::max(x0, width - r);
  for (int x = 0; x < x0; x++) {
    clipped(x);
  }
  for (int x = x1; x < width; x++) {
    clipped(x);
  }
  if (x1 > x0) {
    const size_t k0 = size_t(x0) * chan;
    for (int i = -r; i <= r; i++) {
      ptrs[size_t(i + r)] = in + ptrdiff_t(k0) + ptrdiff_t(i) * chan;
    }
    weighted_sum(out + k0, ptrs.data(), scaled.data(), 2 * r + 1, size_t(x1 - x0) * chan);
  }
}

/* Radius of sizex (sizey) at factor f: at most half the side, at least 1. */
static int blur_radius(int size, float fac, int side)
{
  int r = int(float(size) * fac);
  if (r > side / 2) {
    r = side / 2;
  }
  else if (r < 1) {
    r = 1;
  }
  return r;
}

static void blur_separable(bNode *node, const NodeBlurData *nbd, CompBuf *src, CompBuf *dst,
                           float fac)
{
  const int width = src->width, height = src->height, chan = compbuf_channels(src->type);
  const int rx = blur_radius(nbd->sizex, fac, width);
  const int ry = blur_radius(nbd->sizey, fac, height);
  const std::vector<float> wx = blur_kernel_table(nbd->filtertype, rx);
  const std::vector<float> wy = blur_kernel_table(nbd->filtertype, ry);
  const int ring_rows = 2 * ry + 1;
  const size_t row_len = size_t(width) * chan;
  float *ring = static_cast<float *>(
      MEM_alloc_block(sizeof(float) * row_len * size_t(ring_rows), "blur ring rows"));
  if (!ring) {
    return;
  }
  /* inside a row every tap is present: the full table's sum normalises */
  float full = 0.0f;
  for (float v : wx) {
    full += v;
  }
  std::vector<float> scaled_x(wx.size());
  for (size_t i = 0; i < wx.size(); i++) {
    scaled_x[i] = full != 0.0f ? wx[i] / full : 0.0f;
  }
  std::vector<const float *> ptrs(size_t(std::max(2 * rx + 1, ring_rows)));
  std::vector<float> wcol(static_cast<size_t>(ring_rows));
  int filtered = 0; /* rows already in the ring */
  for (int y = 0; y < height; y++) {
    const int last = std::min(y + ry, height - 1);
    for (; filtered <= last; filtered++) {
      blur_row(src->rect + row_len * filtered, ring + row_len * size_t(filtered % ring_rows),
               width, chan, wx, rx, ptrs, scaled_x);
      if (cmp_node_break(node)) {
        MEM_free_block(ring);
        return;
      }
    }
    const int j0 = std::max(-ry, -y), j1 = std::min(ry, height - 1 - y);
    float sum = 0.0f;
    for (int j = j0; j <= j1; j++) {
      sum += wy[size_t(j + ry)];
    }
    const float inv = sum != 0.0f ? 1.0f / sum : 0.0f;
    int taps = 0;
    for (int j = j0; j <= j1; j++, taps++) {
      ptrs[size_t(taps)] = ring + row_len * size_t((y + j) % ring_rows);
      wcol[size_t(taps)] = wy[size_t(j + ry)] * inv;
    }
    weighted_sum(dst->rect + row_len * y, ptrs.data(), wcol.data(), taps, row_len);
  }
  MEM_free_block(ring);
}

/* --- Blur: bokeh ring ----------------------------------------------------------------------
 * A 2D kernel whose weight is the shape at 2d - 1 (d the elliptic distance in radii), so it
 * peaks on a ring at half the radius; every source pixel (clamped positions one kernel radius
 * past the borders) is scattered into the target through it. */
static void blur_bokeh(bNode *node, const NodeBlurData *nbd, CompBuf *src, CompBuf *dst,
                       float fac)
{
  const int width = src->width, height = src->height;
  const float rx = std::max(1.0f, std::min(float(nbd->sizex) * fac, float(width / 2)));
  const float ry = std::max(1.0f, std::min(float(nbd->sizey) * fac, float(height / 2)));
  const int Rx = int(std::ceil(rx)), Ry = int(std::ceil(ry));
  const int kw = 2 * Rx + 1, kh = 2 * Ry + 1;
  std::vector<float> k(size_t(kw) * kh);
  float sum = 0.0f;
  for (int j = -Ry; j <= Ry; j++) {
    for (int i = -Rx; i <= Rx; i++) {
      const float fj = float(j) / ry, fi = float(i) / rx;
      const float d = std::sqrt(fj * fj + fi * fi);
      const float v = RE_filter_value(nbd->filtertype, 2.0f * d - 1.0f);
      k[size_t(j + Ry) * kw + size_t(i + Rx)] = v;
      sum += v;
    }
  }
  if (sum == 0.0f) {
    k[4] = 1.0f;
  }
  else {
    for (float &v : k) {
      v /= sum;
    }
  }
  const int chan = compbuf_channels(src->type);
  std::fill(dst->rect, dst->rect + compbuf_float_count(dst), 0.0f);
  for (int s = -Ry + 1; s < height + Ry - 1; s++) {
    const int sy = std::clamp(s, 0, height - 1);
    for (int t = -Rx + 1; t < width + Rx - 1; t++) {
      const int sx = std::clamp(t, 0, width - 1);
      const float *p = src->rect + (size_t(sy) * width + sx) * chan;
      const int j0 = std::max(-Ry, -s), j1 = std::min(Ry, height - 1 - s);
      const int i0 = std::max(-Rx, -t), i1 = std::min(Rx, width - 1 - t);
      for (int j = j0; j <= j1; j++) {
        const float *krow = k.data() + size_t(j + Ry) * kw;
        float *drow = dst->rect + size_t(s + j) * width * chan;
        for (int i = i0; i <= i1; i++) {
          const float wt = krow[i + Rx];
          if (wt == 0.0f) {
            continue;
          }
          float *q = drow + size_t(t + i) * chan;
          for (int c = 0; c < chan; c++) {
            q[c] += wt * p[c];
          }
        }
      }
    }
    if (cmp_node_break(node)) {
      return;
    }
  }
}

/* --- Blur: driven by a size image ----------------------------------------------------------
 * The reference, clamped to 0..1 and blurred, scales the radius per pixel; each pixel is the
 * 2D product-kernel mean over its own radius. */
static void blur_with_reference(bNode *node, const NodeBlurData *nbd, CompBuf *img,
                                CompBuf *dst, CompBuf *ref)
{
  if (ref->width != img->width || ref->height != img->height) {
    return;
  }
  const int width = img->width, height = img->height;
  CompBuf *ref1 = compbuf_convert(ref, CBUF_VALUE);
  CompBuf *blurred = compbuf_new(width, height, CBUF_VALUE, true);
  if (!ref1 || !blurred) {
    if (ref1 != ref) {
      compbuf_release(ref1);
    }
    compbuf_release(blurred);
    return;
  }
  const size_t n = size_t(width) * height;
  for (size_t a = 0; a < n; a++) {
    blurred->rect[a] = std::clamp(ref1->rect[a], 0.0f, 1.0f);
  }
  if (ref1 != ref) {
    compbuf_release(ref1);
  }
  blur_separable(node, nbd, blurred, blurred, 1.0f);

  const int Rx = std::max(1, std::min(int(nbd->sizex), width / 2));
  const int Ry = std::max(1, std::min(int(nbd->sizey), height / 2));
  const int rmax = std::max(Rx, Ry);
  std::vector<std::vector<float>> tables(size_t(rmax) + 1);
  for (int r = 1; r <= rmax; r++) {
    tables[size_t(r)] = blur_kernel_table(nbd->filtertype, r);
  }
  const int chan = compbuf_channels(img->type);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      const float v = blurred->rect[size_t(y) * width + x];
      const int rx = std::clamp(int(float(Rx) * v), 1, Rx);
      const int ry = std::clamp(int(float(Ry) * v), 1, Ry);
      float *out = dst->rect + (size_t(y) * width + x) * chan;
      if (rx == 1 && ry == 1) {
        std::memcpy(out, img->rect + (size_t(y) * width + x) * chan, sizeof(float) * chan);
        continue;
      }
      const std::vector<float> &wx = tables[size_t(rx)], &wy = tables[size_t(ry)];
      float acc[4] = {0, 0, 0, 0}, sum = 0.0f;
      const int j0 = std::max(-ry, -y), j1 = std::min(ry, height - 1 - y);
      const int i0 = std::max(-rx, -x), i1 = std::min(rx, width - 1 - x);
      for (int j = j0; j <= j1; j++) {
        const float *row = img->rect + size_t(y + j) * width * chan;
        for (int i = i0; i <= i1; i++) {
          const float wt = wx[size_t(i + rx)] * wy[size_t(j + ry)];
          const float *p = row + size_t(x + i) * chan;
          for (int c = 0; c < chan; c++) {
            acc[c] += wt * p[c];
          }
          sum += wt;
        }
      }
      const float inv = sum != 0.0f ? 1.0f / sum : 0.0f;
      for (int c = 0; c < chan; c++) {
        out[c] = acc[c] * inv;
      }
    }
    if (cmp_node_break(node)) {
      break;
    }
  }
  compbuf_release(blurred);
}

/* --- Blur: execution ---------------------------------------------------------------------- */

/* The recursive Gaussian on every channel of a copy; Size, bokeh and gamma play no part. */
static CompBuf *blur_fast_gauss(const NodeBlurData *nbd, CompBuf *img)
{
  CompBuf *out = img->type == CBUF_VECTOR2   ? compbuf_convert(img, CBUF_VALUE)
                 : img->type == CBUF_VECTOR3 ? compbuf_convert(img, CBUF_RGBA)
                                             : compbuf_duplicate(img);
  if (!out) {
    return nullptr;
  }
  const int sx = nbd->sizex / 2, sy = nbd->sizey / 2;
  const int chan = compbuf_channels(out->type);
  for (int c = 0; c < chan; c++) {
    if (sx == sy && sx > 0) {
      IIR_gauss(out, float(sx), c, 3);
    }
    else {
      if (sx > 0) {
        IIR_gauss(out, float(sx), c, 1);
      }
      if (sy > 0) {
        IIR_gauss(out, float(sy), c, 2);
      }
    }
  }
  return out;
}

static void cmp_blur_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  NodeBlurData *nbd = static_cast<NodeBlurData *>(node->storage);
  if (!img || !nbd || !img->rect) {
    return;
  }
  nbd->image_in_width = img->width;
  nbd->image_in_height = img->height;
  if (!out[0]->hasoutput) {
    return;
  }
  if (nbd->relative) {
    nbd->sizex = short(nbd->percentx * float(img->width));
    nbd->sizey = short(nbd->percenty * float(img->height));
  }
  /* a stored shape outside the table would give all-zero weights, a black picture: it is
   * read as the nearest one (the storage keeps its value) */
  NodeBlurData settings = *nbd;
  settings.filtertype = short(std::clamp(int(nbd->filtertype), 0, BLUR_FAST_GAUSS));
  nbd = &settings;
  if (nbd->filtertype == BLUR_FAST_GAUSS) {
    out[0]->data = blur_fast_gauss(nbd, img);
  }
  else {
    CompBuf *source = img;
    if (img->type == CBUF_VECTOR2 || img->type == CBUF_VECTOR3) {
      source = compbuf_convert(img, CBUF_RGBA);
    }
    CompBuf *result = nullptr;
    const float size = in[1]->vec[0];
    if (CompBuf *ref = cmp_stack_buf(in[1])) {
      if ((result = blur_target_like(source))) {
        blur_with_reference(node, nbd, source, result, ref);
      }
    }
    else if (size <= 0.001f) {
      result = compbuf_share(source);
    }
    else if ((result = blur_target_like(source))) {
      CompBuf *from = nbd->gamma ? compbuf_duplicate(source) : source;
      if (from) {
        if (nbd->gamma) {
          compbuf_gamma_apply(from, false);
        }
        if (nbd->bokeh) {
          blur_bokeh(node, nbd, from, result, size);
        }
        else {
          blur_separable(node, nbd, from, result, size);
        }
        if (nbd->gamma) {
          compbuf_gamma_apply(result, true);
          compbuf_release(from);
        }
      }
    }
    if (source != img) {
      compbuf_release(source);
    }
    if (result && cmp_node_break(node)) {
      compbuf_release(result);
      result = nullptr;
    }
    out[0]->data = result;
  }
  if (CompBuf *result = cmp_stack_buf(out[0])) {
    node_preview_update(static_cast<RenderData *>(data), node, result);
  }
}

static void cmp_blur_init(bNode *node)
{
  node->storage = MEM_calloc_struct<NodeBlurData>("node blur data");
}

/* --- Vector Blur -------------------------------------------------------------------------- */

static void cmp_vecblur_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]), *zbuf = cmp_stack_buf(in[1]),
          *vecbuf = cmp_stack_buf(in[2]);
  const NodeBlurData *nbd = static_cast<const NodeBlurData *>(node->storage);
  if (!img || !vecbuf || !zbuf || !out[0]->hasoutput || !nbd) {
    return;
  }
  if (vecbuf->width != img->width || vecbuf->height != img->height) {
    std::printf("ERROR: cannot do different sized vecbuf yet\n");
    return;
  }
  if (vecbuf->type != CBUF_RGBA) {
    std::printf("ERROR: input should be vecbuf\n");
    return;
  }
  if (zbuf->type != CBUF_VALUE) {
    std::printf("ERROR: input should be zbuf\n");
    return;
  }
  if (zbuf->width != img->width || zbuf->height != img->height) {
    std::printf("ERROR: cannot do different sized zbuf yet\n");
    return;
  }
  if (!img->rect || !vecbuf->rect || !zbuf->rect) {
    return;
  }
  CompBuf *rgba = compbuf_convert(img, CBUF_RGBA);
  CompBuf *result = compbuf_duplicate(rgba);
  if (result) {
    vector_blur_accumulate(nbd, img->width, img->height, result->rect, rgba->rect, vecbuf->rect,
                           zbuf->rect);
  }
  if (rgba != img) {
    compbuf_release(rgba);
  }
  out[0]->data = result;
}

static void cmp_vecblur_init(bNode *node)
{
  NodeBlurData *nbd = MEM_calloc_struct<NodeBlurData>("node blur data");
  nbd->samples = 32;
  nbd->fac = 1.0f;
  node->storage = nbd;
}

/* --- Bilateral Blur ----------------------------------------------------------------------
 * Each iteration replaces a pixel by the mean of itself and its eight neighbours weighted by
 * 1 / (1 + d^2), d mixing the determinator's colour distance and the spatial distance. */
static void cmp_bilateral_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *given = cmp_stack_buf(in[0]);
  const NodeBilateralBlurData *nbbd = static_cast<const NodeBilateralBlurData *>(node->storage);
  if (!given || !out[0]->hasoutput || !nbbd || !given->rect) {
    return;
  }
  CompBuf *img = compbuf_convert(given, CBUF_RGBA);
  if (!img) {
    return;
  }
  CompBuf *det_given = cmp_stack_buf(in[1]), *det = img;
  if (det_given && det_given->rect && det_given->width == img->width &&
      det_given->height == img->height) {
    det = compbuf_convert(det_given, CBUF_RGBA);
    if (!det) {
      if (img != given) {
        compbuf_release(img);
      }
      return;
    }
  }
  else if (det_given) {
    /* a determinator of another size cannot guide pixel by pixel: the image guides itself */
    std::fprintf(stderr, "Bilateral Blur: Determinator %dx%d differs from the image %dx%d, "
                 "the image is used\n", det_given->width, det_given->height, img->width,
                 img->height);
  }
  CompBuf *src = compbuf_duplicate(img), *dst = blur_target_like(img);
  if (src && dst) {
    const int width = img->width, height = img->height;
    /* a stored sigma of 0 would make 0 x inf: NaN weights */
    const float isc = 1.0f / std::max(nbbd->sigma_color * nbbd->sigma_color, 1e-12f);
    const float iss = 1.0f / std::max(nbbd->sigma_space * nbbd->sigma_space, 1e-12f);
    for (int it = 0; it < nbbd->iter; it++) {
      for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
          const size_t c_at = size_t(y) * width + x;
          const float *dc = det->rect + 4 * c_at;
          float acc[4], wsum = 1.0f;
          std::memcpy(acc, src->rect + 4 * c_at, sizeof(acc));
          for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
              const int nx = x + dx, ny = y + dy;
              if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height) {
                continue;
              }
              const size_t n_at = size_t(ny) * width + nx;
              const float *dn = det->rect + 4 * n_at;
              float col = 0.0f;
              for (int c = 0; c < 4; c++) {
                col += (dc[c] - dn[c]) * (dc[c] - dn[c]);
              }
              const float d = col * isc + float(dx != 0 && dy != 0 ? 2 : 1) * iss;
              const float wt = 1.0f / (1.0f + d * d);
              const float *sn = src->rect + 4 * n_at;
              for (int c = 0; c < 4; c++) {
                acc[c] += wt * sn[c];
              }
              wsum += wt;
            }
          }
          float *o = dst->rect + 4 * c_at;
          for (int c = 0; c < 4; c++) {
            o[c] = acc[c] / wsum;
          }
        }
      }
      if (cmp_node_break(node)) {
        break;
      }
      std::swap(src, dst);
    }
    out[0]->data = src;
    src = nullptr;
  }
  compbuf_release(src);
  compbuf_release(dst);
  /* an RGBA determinator is read in place and stays its link's */
  if (det != img && det != det_given) {
    compbuf_release(det);
  }
  if (img != given) {
    compbuf_release(img);
  }
}

static void cmp_bilateral_init(bNode *node)
{
  NodeBilateralBlurData *nbbd =
      MEM_calloc_struct<NodeBilateralBlurData>("node bilateral blur data");
  nbbd->sigma_color = 0.3f;
  nbbd->sigma_space = 5.0f;
  node->storage = nbbd;
}

/* --- Directional Blur ----------------------------------------------------------------------
 * Each iteration averages the image with itself moved, turned and zoomed about the centre;
 * the step halves per iteration (s = 1 / 2^iter) and doubles after each one, so iter rounds
 * cover the whole motion by repeated doubling. */
static void dblur_apply(bNode *node, const NodeDBlurData *nd, CompBuf *img)
{
  if (nd->distance == 0.0f && nd->spin == 0.0f && nd->zoom == 0.0f) {
    return;
  }
  const int width = img->width, height = img->height;
  const float s = 1.0f / float(1 << std::clamp(int(nd->iter), 0, 30));
  const float D = std::sqrt(float(width * width + height * height));
  const float cx = float(width) * nd->center_x, cy = float(height) * nd->center_y;
  const float a = nd->angle * (float(M_PI) / 180.0f);
  float tx = s * D * nd->distance * std::cos(a);
  float ty = -s * D * nd->distance * std::sin(a);
  float rot = s * nd->spin * (float(M_PI) / 180.0f);
  float sc = s * nd->zoom;
  CompBuf *from = compbuf_duplicate(img);
  if (!from) {
    return;
  }
  for (int it = 0; it < nd->iter; it++) {
    const float cs = std::cos(rot), sn = std::sin(rot), k = 1.0f / (1.0f + sc);
    float *px = img->rect;
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++, px += 4) {
        const float u = k * (float(x) - cx) + tx, v = k * (float(y) - cy) + ty;
        const float su = cx + cs * u + sn * v, sv = cy + cs * v - sn * u;
        float col[4];
        if (nd->wrap) {
          compbuf_sample_bilinear_wrap(from, su, sv, col);
        }
        else {
          compbuf_sample_bilinear(from, su, sv, col);
        }
        for (int c = 0; c < 4; c++) {
          px[c] = (px[c] + col[c]) * 0.5f;
        }
      }
    }
    if (it + 1 < nd->iter) {
      std::memcpy(from->rect, img->rect, compbuf_float_count(img) * sizeof(float));
    }
    tx *= 2.0f;
    ty *= 2.0f;
    rot *= 2.0f;
    sc *= 2.0f;
    if (cmp_node_break(node)) {
      break;
    }
  }
  compbuf_release(from);
}

static void cmp_dblur_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  const NodeDBlurData *nd = static_cast<const NodeDBlurData *>(node->storage);
  if (!img || !out[0]->hasoutput || !nd || !img->rect) {
    return;
  }
  CompBuf *result = img->type == CBUF_RGBA ? compbuf_duplicate(img)
                                           : compbuf_convert(img, CBUF_RGBA);
  if (result) {
    dblur_apply(node, nd, result);
  }
  out[0]->data = result;
}

static void cmp_dblur_init(bNode *node)
{
  NodeDBlurData *nd = MEM_calloc_struct<NodeDBlurData>("node dblur data");
  nd->center_x = 0.5f;
  nd->center_y = 0.5f;
  node->storage = nd;
}

/* --- Dilate/Erode --------------------------------------------------------------------------
 * n steps of the 3x3 maximum (minimum), each clamped at the borders, equal one maximum over the
 * (2n + 1) square clamped to the image, which is separable: a window along each row, then one
 * along each column, in one pass over the image whatever n. Small windows repeat the three-tap
 * sweep in cache; larger ones take van Herk / Gil-Werman blocks, three comparisons a pixel. */
template <bool DILATE> static inline float extreme(float p, float q)
{
  return DILATE ? (p < q ? q : p) : (q < p ? q : p);
}

/* out[x] = extreme of a[x], b[x], c[x], eight at a time. */
template <bool DILATE>
static inline void extreme_3(float *out, const float *a, const float *b, const float *c, int n)
{
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const blur_v8 va = *reinterpret_cast<const blur_v8 *>(a + x);
    const blur_v8 vb = *reinterpret_cast<const blur_v8 *>(b + x);
    const blur_v8 vc = *reinterpret_cast<const blur_v8 *>(c + x);
    /* spelled out: a helper returning an eight-float vector would change the call ABI */
    const blur_v8 ab = DILATE ? (va < vb ? vb : va) : (vb < va ? vb : va);
    *reinterpret_cast<blur_v8 *>(out + x) = DILATE ? (ab < vc ? vc : ab) : (vc < ab ? vc : ab);
  }
  for (; x < n; x++) {
    out[x] = extreme<DILATE>(extreme<DILATE>(a[x], b[x]), c[x]);
  }
}

/* out[x] = extreme of out[x] and a[x], eight at a time. */
template <bool DILATE> [[gnu::always_inline]] static inline void extreme_into(float *out, const float *a, int n)
{
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const blur_v8 va = *reinterpret_cast<const blur_v8 *>(a + x);
    const blur_v8 vo = *reinterpret_cast<const blur_v8 *>(out + x);
    *reinterpret_cast<blur_v8 *>(out + x) = DILATE ? (vo < va ? va : vo) : (va < vo ? va : vo);
  }
  for (; x < n; x++) {
    out[x] = extreme<DILATE>(out[x], a[x]);
  }
}

/* out[x] = extreme of a[x] and b[x], eight at a time; out may be a. */
template <bool DILATE>
[[gnu::always_inline]] static inline void extreme_pair(float *out, const float *a,
                                                       const float *b, int n)
{
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const blur_v8 va = *reinterpret_cast<const blur_v8 *>(a + x);
    const blur_v8 vb = *reinterpret_cast<const blur_v8 *>(b + x);
    *reinterpret_cast<blur_v8 *>(out + x) = DILATE ? (va < vb ? vb : va) : (vb < va ? vb : va);
  }
  for (; x < n; x++) {
    out[x] = extreme<DILATE>(a[x], b[x]);
  }
}

/* out[x] = extreme of rows[0..count)[x], each vector of out written once. */
template <bool DILATE>
[[gnu::always_inline]] static inline void extreme_rows(float *out, const float *const *rows,
                                                       int count, int n)
{
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    blur_v8 e = *reinterpret_cast<const blur_v8 *>(rows[0] + x);
    for (int t = 1; t < count; t++) {
      const blur_v8 v = *reinterpret_cast<const blur_v8 *>(rows[t] + x);
      e = DILATE ? (e < v ? v : e) : (v < e ? v : e);
    }
    *reinterpret_cast<blur_v8 *>(out + x) = e;
  }
  for (; x < n; x++) {
    float e = rows[0][x];
    for (int t = 1; t < count; t++) {
      e = extreme<DILATE>(e, rows[t][x]);
    }
    out[x] = e;
  }
}

template <bool DILATE> static inline void extreme_row(const float *in, float *out, int width)
{
  if (width < 2) {
    out[0] = in[0];
    return;
  }
  out[0] = extreme<DILATE>(in[0], in[1]);
  extreme_3<DILATE>(out + 1, in, in + 1, in + 2, width - 2);
  out[width - 1] = extreme<DILATE>(in[width - 2], in[width - 1]);
}

/* Up to this radius the windows repeat the three-tap sweep. */
constexpr int DILATE_SWEEP_RADIUS = 8;

/* What the clamped window ignores past the borders. */
template <bool DILATE> static inline float extreme_identity()
{
  return DILATE ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}

/* The window of radius r along a row, from in into out. scratch holds 3 (width + 2r) floats. */
/* Each pass below is inlined whole into its two instruction-set variants: an out-of-line copy
 * would be built for the baseline set alone. */
#define DILATE_PASS [[gnu::always_inline]] static inline

template <bool DILATE>
DILATE_PASS void window_row(const float *in, float *out, int width, int r, float *scratch)
{
  if (r <= DILATE_SWEEP_RADIUS) {
    /* Windows of 2, 4, 8 ... by doubling over the padded row, then the window of 2r + 1 as two
     * overlapping ones of the largest such length: log2(2r + 1) + 1 comparisons a pixel. */
    const int n = width + 2 * r;
    float *padded = scratch, *doubled = scratch + n;
    std::fill(padded, padded + r, extreme_identity<DILATE>());
    std::copy(in, in + width, padded + r);
    std::fill(padded + r + width, padded + n, extreme_identity<DILATE>());
    if (r == 0) {
      std::copy(in, in + width, out);
      return;
    }
    int length = 1;
    const float *src = padded;
    while (2 * length <= 2 * r + 1) {
      /* doubled[i] covers [i, i + 2 length); the last length - 1 are left as they were */
      extreme_pair<DILATE>(doubled, src, src + length, n - length);
      std::copy(src + n - length, src + n, doubled + n - length);
      src = doubled;
      length *= 2;
    }
    extreme_pair<DILATE>(out, src, src + (2 * r + 1 - length), width);
    return;
  }
  /* Padded with the identity, window [x, x + 2r] of the padded row is the clamped window at x;
   * it spans the end of one block of 2r + 1 and the start of the next. */
  const int k = 2 * r + 1, n = width + 2 * r;
  float *padded = scratch, *prefix = scratch + n, *suffix = scratch + 2 * size_t(n);
  std::fill(padded, padded + r, extreme_identity<DILATE>());
  std::copy(in, in + width, padded + r);
  std::fill(padded + r + width, padded + n, extreme_identity<DILATE>());
  for (int i = 0; i < n; i++) {
    prefix[i] = i % k == 0 ? padded[i] : extreme<DILATE>(prefix[i - 1], padded[i]);
  }
  for (int i = n - 1; i >= 0; i--) {
    suffix[i] = (i % k == k - 1 || i == n - 1) ? padded[i] : extreme<DILATE>(suffix[i + 1], padded[i]);
  }
  for (int x = 0; x < width; x++) {
    out[x] = extreme<DILATE>(suffix[x], prefix[x + 2 * r]);
  }
}

/* A block's first row: the image row, or the identity past the borders. */
template <bool DILATE> static inline void fill_strip_row(float *out, const float *row, int w)
{
  if (row) {
    std::copy(row, row + w, out);
  }
  else {
    std::fill(out, out + w, extreme_identity<DILATE>());
  }
}

/* Columns of this many floats go through the blocks together, eight to a vector. */
constexpr int DILATE_STRIP = 64;

/* The window of radius r along the columns of rect, in place, a strip of columns at a time;
 * prefix and suffix hold (height + 2r) DILATE_STRIP floats each. */
template <bool DILATE>
DILATE_PASS bool window_columns_blocks(
    float *rect, int width, int height, int r, float *prefix, float *suffix, bNode *node)
{
  const int k = 2 * r + 1, n = height + 2 * r;
  for (int x0 = 0; x0 < width; x0 += DILATE_STRIP) {
    const int w = std::min(DILATE_STRIP, width - x0);
    auto padded = [&](int i) -> const float * {
      const int y = i - r;
      return y >= 0 && y < height ? rect + size_t(y) * width + x0 : nullptr;
    };
    for (int i = 0; i < n; i++) {
      float *p = prefix + size_t(i) * DILATE_STRIP;
      const float *row = padded(i);
      if (i % k == 0) {
        fill_strip_row<DILATE>(p, row, w);
      }
      else {
        std::copy(p - DILATE_STRIP, p - DILATE_STRIP + w, p);
        if (row) {
          extreme_into<DILATE>(p, row, w);
        }
      }
    }
    for (int i = n - 1; i >= 0; i--) {
      float *q = suffix + size_t(i) * DILATE_STRIP;
      const float *row = padded(i);
      if (i % k == k - 1 || i == n - 1) {
        fill_strip_row<DILATE>(q, row, w);
      }
      else {
        std::copy(q + DILATE_STRIP, q + DILATE_STRIP + w, q);
        if (row) {
          extreme_into<DILATE>(q, row, w);
        }
      }
    }
    for (int y = 0; y < height; y++) {
      float *out = rect + size_t(y) * width + x0;
      std::copy(suffix + size_t(y) * DILATE_STRIP, suffix + size_t(y) * DILATE_STRIP + w, out);
      extreme_into<DILATE>(out, prefix + size_t(y + 2 * r) * DILATE_STRIP, w);
    }
    if (cmp_node_break(node)) {
      return false;
    }
  }
  return true;
}

/* The window of radius r over the whole image: rows from in, the result in out (which may not
 * be in). Small radii keep the 2r + 1 row results a column window needs in a ring. */
template <bool DILATE>
DILATE_PASS void dilate_window(const float *in, float *out, int width, int height, int r, bNode *node)
{
  std::vector<float> scratch(3 * (size_t(width) + 2 * size_t(r)));
  if (r > DILATE_SWEEP_RADIUS) {
    for (int y = 0; y < height; y++) {
      window_row<DILATE>(in + size_t(y) * width, out + size_t(y) * width, width, r, scratch.data());
      if (cmp_node_break(node)) {
        return;
      }
    }
    std::vector<float> blocks(2 * (size_t(height) + 2 * size_t(r)) * DILATE_STRIP);
    window_columns_blocks<DILATE>(out, width, height, r, blocks.data(),
                                  blocks.data() + blocks.size() / 2, node);
    return;
  }
  /* ring slot of row y: y mod (2r + 1); rows y - r .. y + r are in the ring when row y is made */
  const int k = 2 * r + 1;
  std::vector<float> ring(size_t(k) * width);
  auto slot = [&](int y) { return ring.data() + size_t(y % k) * width; };
  for (int y = 0; y < std::min(r, height); y++) {
    window_row<DILATE>(in + size_t(y) * width, slot(y), width, r, scratch.data());
  }
  for (int y = 0; y < height; y++) {
    if (y + r < height) {
      window_row<DILATE>(in + size_t(y + r) * width, slot(y + r), width, r, scratch.data());
    }
    const int y0 = std::max(0, y - r), y1 = std::min(height - 1, y + r);
    const float *rows[2 * DILATE_SWEEP_RADIUS + 1];
    for (int t = y0; t <= y1; t++) {
      rows[t - y0] = slot(t);
    }
    extreme_rows<DILATE>(out + size_t(y) * width, rows, y1 - y0 + 1, width);
    if (cmp_node_break(node)) {
      return;
    }
  }
}

static void dilate_window_any(const float *in, float *out, int width, int height, int r,
                              bool dilate, bNode *node)
{
  dilate ? dilate_window<true>(in, out, width, height, r, node)
         : dilate_window<false>(in, out, width, height, r, node);
}

#if QVI_CPU_AVX2_VARIANTS
QVI_TARGET_AVX2 static void dilate_window_avx2(
    const float *in, float *out, int width, int height, int r, bool dilate, bNode *node)
{
  dilate ? dilate_window<true>(in, out, width, height, r, node)
         : dilate_window<false>(in, out, width, height, r, node);
}
#endif

static void cmp_dilateerode_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  if (!out[0]->hasoutput) {
    return;
  }
  CompBuf *given = cmp_stack_buf(in[0]);
  if (!given || !given->rect) {
    std::fill(out[0]->vec, out[0]->vec + 4, 0.0f);
    return;
  }
  CompBuf *mask = compbuf_convert(given, CBUF_VALUE);
  if (!mask) {
    return;
  }
  const int steps = std::abs(int(node->custom2));
  CompBuf *result = steps == 0 ? compbuf_duplicate(mask) :
                                 compbuf_new(mask->width, mask->height, CBUF_VALUE, true);
  if (result && steps > 0) {
    result->offset_x = mask->offset_x;
    result->offset_y = mask->offset_y;
    const bool dilate = node->custom2 > 0;
#if QVI_CPU_AVX2_VARIANTS
    if (QVI_cpu_has_avx2() && compbuf_filters_use_avx2) {
      dilate_window_avx2(mask->rect, result->rect, mask->width, mask->height, steps, dilate, node);
    }
    else
#endif
    {
      dilate_window_any(mask->rect, result->rect, mask->width, mask->height, steps, dilate, node);
    }
  }
  if (mask != given) {
    compbuf_release(mask);
  }
  if (result) {
    out[0]->data = result;
  }
}

/* --- Filter ------------------------------------------------------------------------------- */

enum { FILTER_SOFTEN, FILTER_SHARPEN, FILTER_LAPLACE, FILTER_SOBEL, FILTER_PREWITT,
       FILTER_KIRSCH, FILTER_SHADOW };

/* Rows are listed from the row before (y - 1) to the row after (y + 1). */
static const float filter_kernels[7][9] = {
    {1 / 16.f, 2 / 16.f, 1 / 16.f, 2 / 16.f, 4 / 16.f, 2 / 16.f, 1 / 16.f, 2 / 16.f, 1 / 16.f},
    {-1, -1, -1, -1, 9, -1, -1, -1, -1},
    {-1 / 8.f, -1 / 8.f, -1 / 8.f, -1 / 8.f, 1, -1 / 8.f, -1 / 8.f, -1 / 8.f, -1 / 8.f},
    {1, 2, 1, 0, 0, 0, -1, -2, -1},
    {1, 1, 1, 0, 0, 0, -1, -1, -1},
    {5, 5, 5, -3, -3, -3, -2, -2, -2},
    {1, 2, 1, 0, 1, 0, -1, -2, -1},
};

static bool filter_is_edge(int kernel)
{
  return kernel == FILTER_SOBEL || kernel == FILTER_PREWITT || kernel == FILTER_KIRSCH;
}

static void filter_image(const CompBuf *in, CompBuf *out, const float *mat, bool edge, float f)
{
  const int width = in->width, height = in->height, chan = compbuf_channels(in->type);
  if (edge && (chan == 2 || chan == 3)) {
    return;
  }
  const size_t row_len = size_t(width) * chan;
  for (int y = 0; y < height; y++) {
    const float *rows[3] = {in->rect + row_len * (y > 0 ? y - 1 : y), in->rect + row_len * y,
                            in->rect + row_len * (y + 1 < height ? y + 1 : y)};
    float *o = out->rect + row_len * y;
    if (!(edge && chan == 1)) {
      /* the first and last pixel keep their input */
      std::memcpy(o, rows[1], sizeof(float) * chan);
      std::memcpy(o + row_len - chan, rows[1] + row_len - chan, sizeof(float) * chan);
    }
    else if (width <= 2) {
      continue;
    }
    for (int x = 1; x < width - 1; x++) {
      const float *self = rows[1] + size_t(x) * chan;
      float *dst = o + size_t(x) * chan;
      const int nchan = edge ? (chan == 4 ? 3 : 1) : chan;
      for (int c = 0; c < nchan; c++) {
        float gx = 0.0f, gy = 0.0f;
        for (int r = 0; r < 3; r++) {
          for (int k = 0; k < 3; k++) {
            const float nb = rows[r][size_t(x + k - 1) * chan + c];
            gx += mat[r * 3 + k] * nb;
            gy += mat[k * 3 + r] * nb;
          }
        }
        const float v = edge ? std::sqrt(gx * gx + gy * gy) : gx;
        dst[c] = f * v + (1.0f - f) * self[c];
      }
      if (edge && chan == 4) {
        dst[3] = self[3];
      }
    }
  }
}

static void cmp_filter_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[1]);
  if (!out[0]->hasoutput || !img || !img->rect) {
    return;
  }
  CompBuf *result = blur_target_like(img);
  if (!result) {
    return;
  }
  std::fill(result->rect, result->rect + compbuf_float_count(result), 0.0f);
  const int kernel = std::clamp(int(node->custom1), 0, 6);
  filter_image(img, result, filter_kernels[kernel], filter_is_edge(kernel), in[0]->vec[0]);
  out[0]->data = result;
  node_preview_update(static_cast<RenderData *>(data), node, result);
}

/* --- Registration ------------------------------------------------------------------------- */

bool cmp_node_blur_type(int type, bNodeType *r_type)
{
  auto standard_storage = [r_type](void (*init)(bNode *)) {
    r_type->initfunc = init;
    r_type->freestoragefunc = QKE_node_storage_free_standard;
    r_type->copystoragefunc = QKE_node_storage_copy_standard;
  };
  switch (type) {
    case CMP_NODE_BLUR:
      *r_type = node_type_base(type, "Blur", NODE_CLASS_OP_FILTER, NODE_OPTIONS | NODE_PREVIEW,
                               120.0f, 80.0f, 200.0f, cmp_blur_in, cmp_image_out,
                               "NodeBlurData", cmp_blur_exec);
      standard_storage(cmp_blur_init);
      return true;
    case CMP_NODE_VECBLUR:
      *r_type = node_type_base(type, "Vector Blur", NODE_CLASS_OP_FILTER, NODE_OPTIONS, 120.0f,
                               80.0f, 200.0f, cmp_vecblur_in, cmp_image_out, "NodeBlurData",
                               cmp_vecblur_exec);
      standard_storage(cmp_vecblur_init);
      return true;
    case CMP_NODE_BILATERALBLUR:
      *r_type = node_type_base(type, "Bilateral Blur", NODE_CLASS_OP_FILTER, NODE_OPTIONS,
                               150.0f, 120.0f, 200.0f, cmp_bilateral_in, cmp_image_out,
                               "NodeBilateralBlurData", cmp_bilateral_exec);
      standard_storage(cmp_bilateral_init);
      return true;
    case CMP_NODE_DBLUR:
      *r_type = node_type_base(type, "Directional Blur", NODE_CLASS_OP_FILTER, NODE_OPTIONS,
                               150.0f, 120.0f, 200.0f, cmp_image_in, cmp_image_out,
                               "NodeDBlurData", cmp_dblur_exec);
      standard_storage(cmp_dblur_init);
      return true;
    case CMP_NODE_DILATEERODE:
      *r_type = node_type_base(type, "Dilate/Erode", NODE_CLASS_OP_FILTER, NODE_OPTIONS, 130.0f,
                               100.0f, 320.0f, cmp_mask_in, cmp_mask_out, "",
                               cmp_dilateerode_exec);
      return true;
    case CMP_NODE_FILTER:
      *r_type = node_type_base(type, "Filter", NODE_CLASS_OP_FILTER,
                               NODE_OPTIONS | NODE_PREVIEW, 80.0f, 40.0f, 120.0f, cmp_filter_in,
                               cmp_image_out, "", cmp_filter_exec);
      return true;
  }
  return false;
}
