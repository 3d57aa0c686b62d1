/* Compositor keying nodes: Luminance, Channel, Color, Chroma, Distance and Difference Key write
 * a matte into the image's alpha (never raising it) and output it alone; Color Spill removes
 * the cast a green or blue screen leaves. */
#include <algorithm>
#include <cmath>

#include "MEM_guardedalloc.h"
#include "QVI_math_color.h"
#include "composite_nodes.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"
#include "scene_types.h"

// Computes per-pixel mattes from colour and removes screen spill. Most keyers pass pixel functions
// to matte_run, which takes a copy into the working colour space, keys it in place and converts it
// back; the Distance and Difference keyers compare two inputs in a single pass through
// distance_matte_run. Settings reach the pixel functions through the node, so a key colour needed
// in another space is stored there before the run. Result buffers pass to the output stacks, while
// temporary conversions are released before return.
static bNodeSocketType cmp_matte_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_matte_key_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Key Color", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_diff_matte_in[] = {
    SOCK(SOCK_RGBA, "Image 1", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Image 2", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_matte_out[] = {
    SOCKN(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCKN(SOCK_VALUE, "Matte", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_spill_out[] = {
    SOCKN(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};

static NodeChroma *chroma(bNode *node)
{
  return static_cast<NodeChroma *>(node->storage);
}

/* New keyer storage on node with the given tolerances. */
static NodeChroma *chroma_storage(bNode *node, const char *tag, float t1, float t2, float t3,
                                  float fstrength)
{
  // Fields without a parameter, such as key and fsize, keep the zeros of the allocation. The node
  // owns the struct from here; the callbacks set at registration free and copy it.
  NodeChroma *c = MEM_calloc_struct<NodeChroma>(tag);
  c->t1 = t1;
  c->t2 = t2;
  c->t3 = t3;
  c->fstrength = fstrength;
  node->storage = c;
  return c;
}

/* 1 above hi, 0 below lo, linear between. */
static float soft_threshold(float x, float lo, float hi)
{
  if (x > hi) {
    return 1.0f;
  }
  if (x < lo) {
    return 0.0f;
  }
  return (x - lo) / (hi - lo);
}

/* The keyed image to output 0, its alpha to output 1 when used, and the preview. */
static void matte_outputs(void *data, bNode *node, bNodeStack **out, CompBuf *keyed)
{
  out[0]->data = keyed;
  if (out[1]->hasoutput) {
    out[1]->data = compbuf_channel_to_value(keyed, 3);
  }
  node_preview_update(static_cast<RenderData *>(data), node, keyed);
}

/* The keyers' frame: keyed (in place on an RGBA duplicate) by the space-converting pixel
 * functions to, key and from; false when the inputs ask for nothing. */
static bool matte_run(void *data, bNode *node, bNodeStack **in, bNodeStack **out, PixelFn1 to,
                      PixelFn1 key, PixelFn1 from)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  if (!in[0]->hasinput || !img || !img->rect || (!out[0]->hasoutput && !out[1]->hasoutput) ||
      !node->storage) {
    return false;
  }
  // Can be img itself, hence the comparison before the release below. Keying works on the
  // duplicate so that the input's pixels stay as they are.
  CompBuf *q = compbuf_convert(img, CBUF_RGBA);
  CompBuf *r = compbuf_duplicate(q);
  if (r) {
    if (to) {
      process_pixels_1(node, r, q, in[0]->vec, to, CBUF_RGBA);
    }
    // From here input and output are the same buffer, so key and from must read what they need
    // before writing over it. Without to, r already holds the plain RGB copy.
    process_pixels_1(node, r, r, in[0]->vec, key, CBUF_RGBA);
    if (from) {
      process_pixels_1(node, r, r, in[0]->vec, from, CBUF_RGBA);
    }
    matte_outputs(data, node, out, r);
  }
  if (q != img) {
    compbuf_release(q);
  }
  return true;
}

/* --- Luminance Key ------------------------------------------------------------------------- */

static void pixel_luma_key(bNode *node, float *out, float *in)
{
  const NodeChroma *c = chroma(node);
  // t1 is the upper and t2 the lower limit, and in[0] is luma after the YUV conversion. With 0.8
  // and 0.2, luma 0.35 gives 0.25; a pixel that came in with alpha 0.1 stays at 0.1.
  const float a = soft_threshold(in[0], c->t2, c->t1);
  std::copy(in, in + 3, out);
  out[3] = std::min(in[3], a);
}

static void cmp_luma_matte_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  matte_run(data, node, in, out, pixel_rgba_to_yuva, pixel_luma_key, pixel_yuva_to_rgba);
}

static void cmp_luma_matte_init(bNode *node)
{
  chroma_storage(node, "node chroma", 1.0f, 0.0f, 0.0f, 0.0f);
}

/* --- Channel Key ----------------------------------------------------------------------------- */

static void pixel_rgba_to_ycca_norm(bNode *, float *out, float *in)
{
  const float a = in[3];
  QVI_color_rgb_to_ycc(in[0], in[1], in[2], &out[0], &out[1], &out[2], QVI_YCC_ITU_BT601);
  for (int c = 0; c < 3; c++) {
    // The conversion works on a 0..255 scale; dividing keeps t1 and t2 on the same scale as in the
    // other colour spaces.
    out[c] /= 255.0f;
  }
  out[3] = a;
}

static void pixel_ycca_norm_to_rgba(bNode *, float *out, float *in)
{
  const float a = in[3];
  QVI_color_ycc_to_rgb(in[0] * 255.0f, in[1] * 255.0f, in[2] * 255.0f, &out[0], &out[1],
                       &out[2], QVI_YCC_ITU_BT601);
  out[3] = a;
}

static void pixel_channel_key(bNode *node, float *out, float *in)
{
  const NodeChroma *c = chroma(node);
  /* stored channel numbers outside 1..3 would read past the pixel */
  const int m = std::clamp(int(node->custom2), 1, 3) - 1;
  const int limit = std::clamp(int(c->channel), 1, 3) - 1;
  float d = 0.0f;
  // d is how far the matte channel exceeds its limit: one chosen channel, or the larger of the
  // other two. An algorithm other than 0 or 1 leaves d at 0. Green (0.2, 0.9, 0.3) under algorithm
  // 1 gives d = 0.9 - 0.3 = 0.6.
  if (c->algorithm == 0) {
    d = in[m] - in[limit];
  }
  else if (c->algorithm == 1) {
    d = in[m] - std::max(in[(m + 1) % 3], in[(m + 2) % 3]);
  }
  const float x = 1.0f - d;
  float a;
  // The stronger the matte channel, the lower x: d = 0.6 gives x = 0.4 and, with t1 = 1 and t2 =
  // 0, alpha 0.4. A matte channel below its limit puts x above 1, which keeps the alpha under that
  // t1.
  if (x > c->t1) {
    a = in[3];
  }
  else if (x < c->t2) {
    a = 0.0f;
  }
  else {
    a = (x - c->t2) / (c->t1 - c->t2);
  }
  std::copy(in, in + 3, out);
  out[3] = std::min(in[3], a);
}

static void cmp_channel_matte_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  // Both stay null for custom1 = 1 and unlisted values: matte_run then skips the conversions and
  // keys plain RGB.
  PixelFn1 to = nullptr, from = nullptr;
  switch (node->custom1) {
    case 2:
      to = pixel_rgba_to_hsva;
      from = pixel_hsva_to_rgba;
      break;
    case 3:
      to = pixel_rgba_to_yuva;
      from = pixel_yuva_to_rgba;
      break;
    case 4:
      to = pixel_rgba_to_ycca_norm;
      from = pixel_ycca_norm_to_rgba;
      break;
  }
  matte_run(data, node, in, out, to, pixel_channel_key, from);
}

static void cmp_channel_matte_init(bNode *node)
{
  NodeChroma *c = chroma_storage(node, "node chroma", 1.0f, 0.0f, 0.0f, 0.0f);
  c->algorithm = 1;
  c->channel = 1;
  node->custom1 = 1;
  node->custom2 = 2;
}

/* --- Color Key ------------------------------------------------------------------------------- */

static void pixel_color_key(bNode *node, float *out, float *in)
{
  const NodeChroma *c = chroma(node);
  std::copy(in, in + 4, out);
  // Pixel and key are both HSV here. All three differences must be strictly below their
  // tolerances, so a tolerance of 0 matches nothing. There is no soft edge: alpha is either
  // cleared or kept.
  if (std::fabs(in[0] - c->key[0]) < c->t1 && std::fabs(in[1] - c->key[1]) < c->t2 &&
      std::fabs(in[2] - c->key[2]) < c->t3) {
    out[3] = 0.0f;
  }
}

static void cmp_color_matte_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  // The key goes into storage before the run, since pixel_color_key reads it there. Missing
  // storage is passed over here and ends the work in matte_run.
  if (NodeChroma *c = chroma(node)) {
    QVI_color_rgb_to_hsv(in[1]->vec[0], in[1]->vec[1], in[1]->vec[2], &c->key[0], &c->key[1],
                         &c->key[2]);
  }
  matte_run(data, node, in, out, pixel_rgba_to_hsva, pixel_color_key, pixel_hsva_to_rgba);
}

static void cmp_color_matte_init(bNode *node)
{
  chroma_storage(node, "node color", 0.01f, 0.1f, 0.1f, 1.0f);
}

/* --- Chroma Key ------------------------------------------------------------------------------
 * In the CbCr plane, colours inside a wedge of the acceptance angle around the key direction
 * lose their component along it (after Keith Jack, "Video Demystified", chroma keying). */
static void rgb_to_ycc_norm(const float *in, float *out)
{
  QVI_color_rgb_to_ycc(in[0], in[1], in[2], &out[0], &out[1], &out[2], QVI_YCC_ITU_BT601);
  // Removing the offsets 16 and 128 puts neutral colours at Cb = Cr = 0, so that the angle of (Cb,
  // Cr) stands for the hue. pixel_chroma_to_rgba adds the same offsets back.
  out[0] = (out[0] - 16.0f) / 255.0f;
  out[1] = (out[1] - 128.0f) / 255.0f;
  out[2] = (out[2] - 128.0f) / 255.0f;
}

static void pixel_rgba_to_chroma(bNode *, float *out, float *in)
{
  const float a = in[3];
  float ycc[3];
  rgb_to_ycc_norm(in, ycc);
  std::copy(ycc, ycc + 3, out);
  out[3] = a;
}

static void pixel_chroma_to_rgba(bNode *, float *out, float *in)
{
  const float a = in[3];
  QVI_color_ycc_to_rgb(in[0] * 255.0f + 16.0f, in[1] * 255.0f + 128.0f, in[2] * 255.0f + 128.0f,
                       &out[0], &out[1], &out[2], QVI_YCC_ITU_BT601);
  out[3] = a;
}

static void pixel_chroma_key(bNode *node, float *out, float *in)
{
  const NodeChroma *c = chroma(node);
  const float theta = std::atan2(c->key[2], c->key[1]);
  const float ct = std::cos(theta), st = std::sin(theta);
  // Rotates the CbCr plane so that the key direction becomes the x axis: x is the part along the
  // key, z the part across it.
  const float x = ct * in[1] + st * in[2];
  const float z = ct * in[2] - st * in[1];
  // t1 is the full wedge angle in degrees, and pi / 360 halves it on the way to radians. At t1 =
  // 90 the tangent is 1, so x = 0.3 and z = 0.1 give kfg = 0.2; with z = 0.4 it is -0.1 and the
  // pixel stays as it is.
  const float kfg = x - std::fabs(z) / std::tan(c->t1 * float(M_PI) / 360.0f);
  std::copy(in, in + 4, out);
  if (kfg <= 0.0f) {
    return;
  }
  // Moving back by kfg along the key direction puts the colour on the edge of the wedge. Luma
  // falls by the same amount at t3 = 0 and not at all at t3 = 1.
  float cb = in[1] - kfg * ct, cr = in[2] - kfg * st;
  const float y = in[0] - kfg * (1.0f - c->t3);
  float matte;
  // Compares the angle of the remaining chroma, measured from the Cb axis in degrees, with half of
  // t2, so t2 = 10 reaches 5 degrees to either side. Inside it the pixel loses all chroma and
  // becomes fully transparent.
  if (c->t2 * 0.5f > std::fabs(std::atan2(cr, cb)) * 180.0f / float(M_PI)) {
    cb = cr = 0.0f;
    matte = 0.0f;
  }
  else {
    matte = (kfg + c->fsize) * c->fstrength;
  }
  out[0] = y;
  out[1] = cb;
  out[2] = cr;
  out[3] = std::min(in[3], matte);
}

static void cmp_chroma_matte_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  if (NodeChroma *c = chroma(node)) {
    rgb_to_ycc_norm(in[1]->vec, c->key);
  }
  matte_run(data, node, in, out, pixel_rgba_to_chroma, pixel_chroma_key, pixel_chroma_to_rgba);
}

static void cmp_chroma_matte_init(bNode *node)
{
  chroma_storage(node, "node chroma", 30.0f, 10.0f, 0.0f, 1.0f);
}

/* --- Distance and Difference Key ---------------------------------------------------------- */

/* alpha 0 within t1 of the key, fading in over the next t2, else kept. */
static float distance_alpha(float d, float alpha, const NodeChroma *c)
{
  if (d < c->t1) {
    return 0.0f;
  }
  // With t1 = t2 = 0.1, d = 0.05 gives 0, 0.15 gives at most 0.5 and 0.3 keeps alpha. When t2 is 0
  // this test cannot pass after the one above, so there is no division by zero.
  if (d < c->t1 + c->t2) {
    return std::min(alpha, (d - c->t1) / c->t2);
  }
  return alpha;
}

/* in2: the key colour (a constant) */
static void pixel_distance_key(bNode *node, float *out, float *in, float *key)
{
  const float d = std::sqrt((in[0] - key[0]) * (in[0] - key[0]) +
                            (in[1] - key[1]) * (in[1] - key[1]) +
                            (in[2] - key[2]) * (in[2] - key[2]));
  std::copy(in, in + 3, out);
  out[3] = distance_alpha(d, in[3], chroma(node));
}

static void pixel_difference_key(bNode *node, float *out, float *in1, float *in2)
{
  // Mean of the three channel differences, where the Distance Key takes the straight-line
  // distance, so equal tolerances act differently: (0.5, 0.5, 0.5) against (0.6, 0.5, 0.3) is 0.1
  // here but about 0.22 there.
  const float d = (std::fabs(in2[0] - in1[0]) + std::fabs(in2[1] - in1[1]) +
                   std::fabs(in2[2] - in1[2])) /
                  3.0f;
  std::copy(in1, in1 + 3, out);
  out[3] = distance_alpha(d, in1[3], chroma(node));
}

/* Distance and Difference Key: image 1 keyed against input 2 (a buffer or its constant). */
static void distance_matte_run(void *data, bNode *node, bNodeStack **in, bNodeStack **out,
                               CompBuf *second, PixelFn2 fn)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  if (!img || !img->rect || (!out[0]->hasoutput && !out[1]->hasoutput) || !chroma(node)) {
    return;
  }
  CompBuf *q = compbuf_convert(img, CBUF_RGBA);
  CompBuf *q2 = compbuf_convert(second, CBUF_RGBA);
  if (CompBuf *r = compbuf_duplicate(q)) {
    process_pixels_2(node, r, q, in[0]->vec, q2, in[1]->vec, fn, CBUF_RGBA, CBUF_RGBA);
    matte_outputs(data, node, out, r);
  }
  if (q != img) {
    compbuf_release(q);
  }
  if (q2 != second) {
    compbuf_release(q2);
  }
}

static void cmp_distance_matte_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  if (NodeChroma *c = chroma(node)) {
    std::copy(in[1]->vec, in[1]->vec + 3, c->key);
  }
  /* "Key Color" is read as its constant only */
  distance_matte_run(data, node, in, out, nullptr, pixel_distance_key);
}

static void cmp_diff_matte_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  distance_matte_run(data, node, in, out, cmp_stack_buf(in[1]), pixel_difference_key);
}

static void cmp_distance_matte_init(bNode *node)
{
  chroma_storage(node, "node chroma", 0.1f, 0.1f, 0.0f, 0.0f);
}

/* --- Color Spill ------------------------------------------------------------------------------
 * The spill is how far the suppressed channel rises above a limit taken from the others; it
 * is taken from that channel and handed to the others by the unspill scales. */
static int spill_channel(const bNode *node)
{
  // 0, 1 or 2 for red, green or blue. cmp_color_spill_exec checks the range before it runs the
  // pixel functions, which index with it unchecked.
  return node->custom1 - 1;
}

static void pixel_spill_map(bNode *node, float *out, float *in)
{
  const NodeColorspill *ncs = static_cast<const NodeColorspill *>(node->storage);
  const int k = spill_channel(node);
  /* a stored limiting channel outside 0..2 would read past the colour */
  const int lim = std::clamp(int(ncs->limchan), 0, 2);
  // Green (0.2, 0.8, 0.4) has the average limit 0.3 and, with limscale 1, a spill of 0.5. A result
  // of 0 or less means no spill, and pixel_spill_apply passes such pixels through.
  const float limit = node->custom2 == 1 ? 0.5f * (in[(k + 1) % 3] + in[(k + 2) % 3]) : in[lim];
  out[0] = in[k] - limit * ncs->limscale;
}

static void pixel_spill_apply(bNode *node, float *out, float *in, float *spill)
{
  const NodeColorspill *ncs = static_cast<const NodeColorspill *>(node->storage);
  std::copy(in, in + 4, out);
  if (spill[0] <= 0.0f) {
    return;
  }
  const int k = spill_channel(node);
  const float scales[3] = {ncs->uspillr, ncs->uspillg, ncs->uspillb};
  for (int c = 0; c < 3; c++) {
    // With a spill of 0.5 and scales (0.5, 1, 0), (0.2, 0.8, 0.4) becomes (0.45, 0.3, 0.4) when
    // green is suppressed.
    out[c] = c == k ? in[c] - spill[0] * scales[c] : in[c] + spill[0] * scales[c];
  }
}

static void cmp_color_spill_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  NodeColorspill *ncs = static_cast<NodeColorspill *>(node->storage);
  if (!out[0]->hasoutput || !in[0]->hasinput || !img || !img->rect || !ncs) {
    return;
  }
  CompBuf *q = compbuf_convert(img, CBUF_RGBA);
  CompBuf *result = compbuf_duplicate(q);
  const int k = spill_channel(node);
  // A channel out of range or a failed spill buffer leaves result as an unchanged copy, which
  // still goes to the output.
  if (result && k >= 0 && k <= 2) {
    if (CompBuf *spill = compbuf_new(q->width, q->height, CBUF_VALUE, true)) {
      process_pixels_1(node, spill, q, in[0]->vec, pixel_spill_map, CBUF_RGBA);
      // Without unspill the chosen channel gives up its whole excess and the others gain nothing.
      // The scales replace those in the node's storage, because pixel_spill_apply reads them
      // there, so this must come before the second pass.
      if (!ncs->unspill) {
        ncs->uspillr = k == 0 ? 1.0f : 0.0f;
        ncs->uspillg = k == 1 ? 1.0f : 0.0f;
        ncs->uspillb = k == 2 ? 1.0f : 0.0f;
      }
      process_pixels_2(node, result, q, in[0]->vec, spill, nullptr, pixel_spill_apply,
                       CBUF_RGBA, CBUF_VALUE);
      compbuf_release(spill);
    }
  }
  out[0]->data = result;
  if (q != img) {
    compbuf_release(q);
  }
}

static void cmp_color_spill_init(bNode *node)
{
  NodeColorspill *ncs = MEM_calloc_struct<NodeColorspill>("node colorspill");
  ncs->limscale = 1.0f;
  node->custom1 = 2;
  node->storage = ncs;
}

/* --- Registration -------------------------------------------------------------------------- */

bool cmp_node_matte_type(int type, bNodeType *r_type)
{
  auto matte = [r_type, type](const char *name, bNodeSocketType *ins, bNodeSocketType *outs,
                              const char *storage, bNodeExecFn exec, void (*init)(bNode *)) {
    *r_type = node_type_base(type, name, NODE_CLASS_MATTE, NODE_OPTIONS | NODE_PREVIEW, 200.0f,
                             80.0f, 300.0f, ins, outs, storage, exec);
    r_type->initfunc = init;
    r_type->freestoragefunc = QKE_node_storage_free_standard;
    r_type->copystoragefunc = QKE_node_storage_copy_standard;
  };
  switch (type) {
    case CMP_NODE_LUMA_MATTE:
      matte("Luminance Key", cmp_matte_in, cmp_matte_out, "NodeChroma", cmp_luma_matte_exec,
            cmp_luma_matte_init);
      return true;
    case CMP_NODE_COLOR_SPILL:
      matte("Color Spill", cmp_matte_in, cmp_spill_out, "NodeColorspill", cmp_color_spill_exec,
            cmp_color_spill_init);
      // Set after the matte call, which assigns the whole type with the preview flag; this node
      // writes no preview.
      r_type->flag = NODE_OPTIONS;
      return true;
    case CMP_NODE_CHANNEL_MATTE:
      matte("Channel Key", cmp_matte_in, cmp_matte_out, "NodeChroma", cmp_channel_matte_exec,
            cmp_channel_matte_init);
      return true;
    case CMP_NODE_COLOR_MATTE:
      matte("Color Key", cmp_matte_key_in, cmp_matte_out, "NodeChroma", cmp_color_matte_exec,
            cmp_color_matte_init);
      return true;
    case CMP_NODE_CHROMA_MATTE:
      matte("Chroma Key", cmp_matte_key_in, cmp_matte_out, "NodeChroma", cmp_chroma_matte_exec,
            cmp_chroma_matte_init);
      return true;
    case CMP_NODE_DIST_MATTE:
      matte("Distance Key", cmp_matte_key_in, cmp_matte_out, "NodeChroma",
            cmp_distance_matte_exec, cmp_distance_matte_init);
      return true;
    case CMP_NODE_DIFF_MATTE:
      matte("Difference Key", cmp_diff_matte_in, cmp_matte_out, "NodeChroma",
            cmp_diff_matte_exec, cmp_distance_matte_init);
      return true;
  }
  return false;
}
