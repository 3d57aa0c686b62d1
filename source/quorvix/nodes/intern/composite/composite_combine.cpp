/* Compositor combining nodes: Mix by colour mode, AlphaOver in its three variants and Z Combine
 * with a hard or anti-aliased seam. */
#include <algorithm>

#include "MEM_guardedalloc.h"
#include "QKE_material_render.h"
#include "RE_vector_blur.h"
#include "composite_nodes.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"
#include "scene_types.h"

// Fac may go up to 5, so pixel_mix can receive factors above 1. Index 1 is the base image and
// index 2 the one mixed onto it.
static bNodeSocketType cmp_mix_in[] = {
    SOCK(SOCK_VALUE, "Fac", 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f),
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_alphaover_in[] = {
    SOCK(SOCK_VALUE, "Fac", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_image_out[] = {
    SOCKN(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};

/* Fills an RGBA result of the first image buffer's size over (image 1, image 2, Fac) with
 * fn; false without image buffers (the caller then works on the constants). */
static bool cmp_two_images_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out,
                                PixelFn3 fn)
{
  CompBuf *img1 = cmp_stack_buf(in[1]), *img2 = cmp_stack_buf(in[2]);
  if (!img1 && !img2) {
    return false;
  }
  // The first image decides the size when both are linked. An unlinked image is passed as a null
  // buffer together with its socket constant, which then stands in at every pixel.
  CompBuf *size_of = img1 ? img1 : img2;
  CompBuf *result = compbuf_new(size_of->width, size_of->height, CBUF_RGBA, true);
  if (result) {
    process_pixels_3(node, result, img1, in[1]->vec, img2, in[2]->vec, cmp_stack_buf(in[0]),
                     in[0]->vec, fn, CBUF_RGBA, CBUF_RGBA, CBUF_VALUE);
    node_preview_update(static_cast<RenderData *>(data), node, result);
    out[0]->data = result;
  }
  // True is also returned when the result could not be allocated. The caller then leaves the
  // output without a buffer and does not fall back to the constants.
  return true;
}

/* --- Mix --------------------------------------------------------------------------------- */

static void pixel_mix(bNode *node, float *out, float *in1, float *in2, float *fac)
{
  float f = fac[0];
  // With custom2 set, the second image's alpha scales the factor: Fac 0.5 and alpha 0.5 mix with
  // 0.25, and fully transparent pixels mix with 0.
  if (node->custom2) {
    f *= in2[3];
  }
  const float alpha = in1[3];
  // The blend function works in place on three channels, so out is loaded with the first image
  // beforehand. The result keeps the first image's alpha whatever the mode.
  out[0] = in1[0];
  out[1] = in1[1];
  out[2] = in1[2];
  QKE_color_mix_by_mode(node->custom1, &out[0], &out[1], &out[2], f, in2);
  out[3] = alpha;
}

static void cmp_mix_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  if (out[0]->hasoutput && !cmp_two_images_exec(data, node, in, out, pixel_mix)) {
    pixel_mix(node, out[0]->vec, in[1]->vec, in[2]->vec, in[0]->vec);
  }
}

/* --- AlphaOver --------------------------------------------------------------------------- */

/* The shared ends of every variant; true when out is settled. */
static bool alphaover_trivial(float *out, const float *bg, const float *fg, float f)
{
  // Foreground alpha of 0 or less gives the plain background, even if the foreground still carries
  // colour. The opaque shortcut also needs f to be exactly 1, since a smaller factor must let the
  // background through.
  if (fg[3] <= 0.0f) {
    std::copy(bg, bg + 4, out);
    return true;
  }
  if (f == 1.0f && fg[3] >= 1.0f) {
    std::copy(fg, fg + 4, out);
    return true;
  }
  return false;
}

static void pixel_alphaover_plain(bNode *, float *out, float *bg, float *fg, float *fac)
{
  const float f = fac[0];
  if (alphaover_trivial(out, bg, fg, f)) {
    return;
  }
  // The foreground colour is taken as already multiplied by its alpha, so only f scales it. Over a
  // background of 1, a foreground of 0.25 with alpha 0.5 and f 1 gives 0.5 * 1 + 0.25 = 0.75.
  const float m = 1.0f - f * fg[3];
  for (int c = 0; c < 4; c++) {
    out[c] = m * bg[c] + f * fg[c];
  }
}

static void pixel_alphaover_convert(bNode *, float *out, float *bg, float *fg, float *fac)
{
  const float f = fac[0];
  if (alphaover_trivial(out, bg, fg, f)) {
    return;
  }
  // Here the foreground colour is not yet multiplied by alpha, so a does it: 0.5 with alpha 0.5
  // over 1 at f 1 gives 0.5 + 0.25 = 0.75. Alpha itself is added with f alone, as a would multiply
  // it in twice.
  const float a = fg[3] * f, bg_alpha = bg[3], fg_alpha = fg[3];
  for (int c = 0; c < 3; c++) {
    out[c] = (1.0f - a) * bg[c] + a * fg[c];
  }
  out[3] = (1.0f - a) * bg_alpha + f * fg_alpha;
}

static void pixel_alphaover_mixed(bNode *node, float *out, float *bg, float *fg, float *fac)
{
  const float f = fac[0];
  if (alphaover_trivial(out, bg, fg, f)) {
    return;
  }
  const float x = static_cast<const NodeTwoFloats *>(node->storage)->x;
  // The setting x slides the colour weight k between the other two variants: x = 0 gives f, as in
  // the plain one, and x = 1 gives f * alpha, as in the converting one. With f 1, alpha 0.5 and x
  // 0.5, k is 0.75.
  const float m = 1.0f - fg[3] * f, k = f * (fg[3] * x + 1.0f - x);
  const float bg_alpha = bg[3], fg_alpha = fg[3];
  for (int c = 0; c < 3; c++) {
    out[c] = m * bg[c] + k * fg[c];
  }
  out[3] = m * bg_alpha + f * fg_alpha;
}

static void cmp_alphaover_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  if (!out[0]->hasoutput) {
    return;
  }
  const NodeTwoFloats *ntf = static_cast<const NodeTwoFloats *>(node->storage);
  // A non-zero x takes precedence over custom1. The mixed function reads the storage without a
  // test, and this check for null is what allows that.
  PixelFn3 fn = (ntf && ntf->x != 0.0f) ? pixel_alphaover_mixed
                : node->custom1             ? pixel_alphaover_convert
                                            : pixel_alphaover_plain;
  if (!cmp_two_images_exec(data, node, in, out, fn)) {
    pixel_alphaover_plain(node, out[0]->vec, in[1]->vec, in[2]->vec, in[0]->vec);
  }
}

static void cmp_alphaover_init(bNode *node)
{
  // The zeroed struct has x = 0, so custom1 picks the variant until x is set.
  node->storage = MEM_calloc_struct<NodeTwoFloats>("NodeTwoFloats");
}

static bNodeSocketType cmp_zcombine_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Z", 0.8f, 0.0f, 0.0f, 0.0f, 0.0f, 10000.0f),
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Z", 0.8f, 0.0f, 0.0f, 0.0f, 0.0f, 10000.0f), NODE_SOCK_END};
static bNodeSocketType cmp_zcombine_out[] = {
    SOCKN(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCKN(SOCK_VALUE, "Z", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10000.0f), NODE_SOCK_END};

static void pixel_zcombine_hard(bNode *node, float *out, float *src1, float *z1, float *src2,
                                float *z2)
{
  // The smaller depth wins and a tie keeps the first image. With custom1 set, the nearer depth is
  // written back through z1, which turns the first depth buffer into the Z output.
  if (z2[0] >= z1[0]) {
    std::copy(src1, src1 + 4, out);
  }
  else {
    std::copy(src2, src2 + 4, out);
    if (node->custom1) {
      z1[0] = z2[0];
    }
  }
}

static void pixel_zcombine_mask(bNode *node, float *out, float *z1, float *z2)
{
  // Same decision as the hard variant, ties included, but recorded as 1 for the second image and 0
  // for the first, so the seam can be smoothed before any colours are mixed.
  if (z2[0] < z1[0]) {
    out[0] = 1.0f;
    if (node->custom1) {
      z1[0] = z2[0];
    }
  }
  else {
    out[0] = 0.0f;
  }
}

static void pixel_zcombine_mix(bNode *, float *out, float *src1, float *src2, float *mask)
{
  const float m = mask[0];
  for (int c = 0; c < 4; c++) {
    out[c] = (1.0f - m) * src1[c] + m * src2[c];
  }
}

static void cmp_zcombine_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  RenderData *rd = static_cast<RenderData *>(data);
  CompBuf *cbuf = cmp_stack_buf(in[0]);
  if (!cbuf || (!out[0]->hasoutput && !out[1]->hasoutput)) {
    return;
  }
  CompBuf *zbuf = nullptr;
  if (out[1]->hasoutput) {
    /* the nearer depth is written into a buffer of its own */
    if (CompBuf *z1 = cmp_stack_buf(in[1])) {
      zbuf = compbuf_duplicate(z1);
    }
    else if ((zbuf = compbuf_new(cbuf->width, cbuf->height, CBUF_VALUE, true))) {
      std::fill(zbuf->rect, zbuf->rect + compbuf_float_count(zbuf), in[1]->vec[0]);
    }
    // custom1 is reset on every run and tells the pixel functions whether they may write to the
    // first depth. It must be 0 in the other branch, where zbuf is the linked input buffer itself.
    node->custom1 = 1;
    out[1]->data = zbuf;
  }
  else {
    node->custom1 = 0;
    zbuf = cmp_stack_buf(in[1]);
  }
  CompBuf *result = compbuf_new(cbuf->width, cbuf->height, CBUF_RGBA, true);
  if (!result) {
    return;
  }
  /* without a Z output the first depth is only read: a private copy takes the writes */
  float z1_value[4] = {in[1]->vec[0], 0.0f, 0.0f, 0.0f};
  // Full sample rendering takes the hard choice per pixel and skips the mask; otherwise the seam
  // is smoothed through it.
  if (rd && (rd->scemode & R_FULL_SAMPLE)) {
    process_pixels_4(node, result, cbuf, in[0]->vec, zbuf, z1_value, cmp_stack_buf(in[2]),
                     in[2]->vec, cmp_stack_buf(in[3]), in[3]->vec, pixel_zcombine_hard,
                     CBUF_RGBA, CBUF_VALUE, CBUF_RGBA, CBUF_VALUE);
  }
  else {
    CompBuf *mask = compbuf_new(cbuf->width, cbuf->height, CBUF_VALUE, true);
    unsigned char *bytes = mask ? static_cast<unsigned char *>(
                                      MEM_alloc_block(compbuf_float_count(mask), "aa buf"))
                                : nullptr;
    if (!bytes) {
      compbuf_release(mask);
      compbuf_release(result);
      return;
    }
    // This pass also finishes the Z output, so the returned depth keeps its hard edge and only the
    // colour seam is softened.
    process_pixels_2(node, mask, zbuf, z1_value, cmp_stack_buf(in[3]), in[3]->vec,
                     pixel_zcombine_mask, CBUF_VALUE, CBUF_VALUE);
    const size_t n = compbuf_float_count(mask);
    for (size_t a = 0; a < n; a++) {
      bytes[a] = mask->rect[a] != 0.0f ? 255 : 0;
    }
    vector_mask_antialias(mask->width, mask->height, bytes);
    for (size_t a = 0; a < n; a++) {
      // Only bytes above 1 are scaled back, so 128 becomes about 0.502. Bytes of 0 and 1 leave the
      // value from the hard mask in place.
      if (bytes[a] > 1) {
        mask->rect[a] = float(bytes[a]) / 255.0f;
      }
    }
    // The mask has no fallback constant: the early return above guarantees that its buffer exists
    // here.
    process_pixels_3(node, result, cbuf, in[0]->vec, cmp_stack_buf(in[2]), in[2]->vec, mask,
                     nullptr, pixel_zcombine_mix, CBUF_RGBA, CBUF_RGBA, CBUF_VALUE);
    MEM_free_block(bytes);
    compbuf_release(mask);
  }
  out[0]->data = result;
}

bool cmp_node_combine_type(int type, bNodeType *r_type)
{
  switch (type) {
    case CMP_NODE_MIX_RGB:
      *r_type = node_type_base(type, "Mix", NODE_CLASS_OP_COLOR, NODE_OPTIONS | NODE_PREVIEW,
                               110.0f, 60.0f, 120.0f, cmp_mix_in, cmp_image_out, "",
                               cmp_mix_exec);
      return true;
    case CMP_NODE_ALPHAOVER:
      *r_type = node_type_base(type, "AlphaOver", NODE_CLASS_OP_COLOR, NODE_OPTIONS, 80.0f,
                               40.0f, 120.0f, cmp_alphaover_in, cmp_image_out, "NodeTwoFloats",
                               cmp_alphaover_exec);
      // The callbacks are set after the assignment of the whole type, which would overwrite them,
      // and they match the NodeTwoFloats allocated by cmp_alphaover_init.
      r_type->initfunc = cmp_alphaover_init;
      r_type->freestoragefunc = QKE_node_storage_free_standard;
      r_type->copystoragefunc = QKE_node_storage_copy_standard;
      return true;
    case CMP_NODE_ZCOMBINE:
      *r_type = node_type_base(type, "Z Combine", NODE_CLASS_OP_COLOR, NODE_OPTIONS, 80.0f, 40.0f,
                               120.0f, cmp_zcombine_in, cmp_zcombine_out, "", cmp_zcombine_exec);
      return true;
  }
  return false;
}
