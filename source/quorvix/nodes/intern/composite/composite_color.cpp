/* Compositor colour adjustment nodes: RGB Curves, Hue Correct, Color Balance, Hue Saturation
 * Value, Invert, Gamma and Bright/Contrast. Each runs a per-pixel function over its image
 * buffer, or over the sockets' constants when no input carries a buffer. */
#include <algorithm>
#include <cmath>

#include "MEM_guardedalloc.h"
#include "QKE_colortools.h"
#include "QVI_math_color.h"
#include "colortools_types.h"
#include "composite_nodes.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"

// Row order is the index order the exec function relies on: in[0] is Fac, in[1] Image, in[2] Black
// Level and in[3] White Level. Moving a row means changing every index in cmp_curve_rgb_exec as
// well.
static bNodeSocketType cmp_curve_rgb_in[] = {
    SOCK(SOCK_VALUE, "Fac", 1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f),
    SOCK(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f),
    SOCK(SOCK_RGBA, "Black Level", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f),
    SOCK(SOCK_RGBA, "White Level", 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_huecorrect_in[] = {
    SOCK(SOCK_VALUE, "Fac", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f), NODE_SOCK_END};
// Shared by Color Balance and Hue Saturation Value, so a changed default or range shows up in both
// nodes.
static bNodeSocketType cmp_fac_image_in[] = {
    SOCK(SOCK_VALUE, "Fac", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_invert_in[] = {
    SOCK(SOCK_VALUE, "Fac", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_invert_out[] = {
    SOCKN(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
// Image comes first here, unlike the tables that start with Fac, so cmp_gamma_exec reads the
// picture from in[0] and the exponent from in[1].
static bNodeSocketType cmp_gamma_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Gamma", 1.0f, 0.0f, 0.0f, 0.0f, 0.001f, 10.0f), NODE_SOCK_END};
static bNodeSocketType cmp_brightcontrast_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Bright", 0.0f, 0.0f, 0.0f, 0.0f, -100.0f, 100.0f),
    SOCK(SOCK_VALUE, "Contrast", 0.0f, 0.0f, 0.0f, 0.0f, -100.0f, 100.0f), NODE_SOCK_END};
// One output table serves every node registered here except Invert, whose output socket is called
// "Color".
static bNodeSocketType cmp_image_out[] = {
    SOCKN(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};

/* An RGBA result of buf's size; null when it cannot be had. */
static CompBuf *color_result(const CompBuf *buf)
{
  return compbuf_new(buf->width, buf->height, CBUF_RGBA, true);
}

/* out = (1 - f) in + f out for the colour channels; alpha from in. */
static void color_mix_fac(float *out, const float *in, float f)
{
  // On entry out must already hold the fully corrected colour, and in must be a different array
  // that still holds the original. With in 0.8, out 0.4 and f 0.25 the result is 0.75 * 0.8 + 0.25
  // * 0.4 = 0.7. If both pointers named the same array, the mix would return the corrected colour
  // whatever f is, which is why callers pass a copy.
  for (int c = 0; c < 3; c++) {
    out[c] = (1.0f - f) * in[c] + f * out[c];
  }
  out[3] = in[3];
}

/* Hue Correct and Color Balance over (Fac, Image): Fac 0 without a Fac buffer hands on the
 * image; a Fac buffer or a constant below 1 mixes, else the full function runs. Without an
 * image the mixing function runs on the constants when on_constants is set. */
static void color_fac_image_exec(bNode *node, bNodeStack **in, bNodeStack **out, PixelFn1 full,
                                 PixelFn2 mixed, bool on_constants)
{
  // The pixel functions dereference node->storage without a test, so this guard has to stay ahead
  // of every call to them.
  if (!out[0]->hasoutput || !node->storage) {
    return;
  }
  CompBuf *img = cmp_stack_buf(in[1]), *facbuf = cmp_stack_buf(in[0]);
  if (in[0]->vec[0] == 0.0f && !facbuf) {
    out[0]->data = compbuf_share(img);
    return;
  }
  if (!img) {
    if (on_constants) {
      mixed(node, out[0]->vec, in[1]->vec, in[0]->vec);
    }
    return;
  }
  CompBuf *result = color_result(img);
  if (!result) {
    return;
  }
  // A Fac buffer forces the mixing function even when the socket constant is 1, because single
  // pixels may hold less. A constant above 1 without a buffer takes the full function, so it acts
  // like 1.
  if (facbuf || in[0]->vec[0] < 1.0f) {
    process_pixels_2(node, result, img, in[1]->vec, facbuf, in[0]->vec, mixed, CBUF_RGBA,
                     CBUF_VALUE);
  }
  else {
    process_pixels_1(node, result, img, in[1]->vec, full, CBUF_RGBA);
  }
  out[0]->data = result;
}

/* --- RGB Curves --------------------------------------------------------------------------- */

static void pixel_curves(bNode *node, float *out, float *in)
{
  // Alpha and colour are read before anything is written, so the function also works when out and
  // in are the same array. The curve evaluation gets three channels, and the alpha is put back
  // afterwards.
  const float alpha = in[3];
  float col[3] = {in[0], in[1], in[2]};
  QKE_curvemapping_evaluate_levels_rgb(static_cast<CurveMapping *>(node->storage), out, col);
  out[3] = alpha;
}

// Fac is effectively limited to 0..1 by the two shortcuts: the socket allows values down to -1,
// and those give the unchanged image instead of extrapolating. Only factors strictly between 0 and
// 1 pay for both the curves and the mix.
static void pixel_curves_fac(bNode *node, float *out, float *in, float *fac)
{
  const float f = fac[0];
  if (f >= 1.0f) {
    pixel_curves(node, out, in);
  }
  else if (f <= 0.0f) {
    std::copy(in, in + 4, out);
  }
  else {
    // The original is kept aside because color_mix_fac needs it after pixel_curves has filled out.
    float in_copy[4] = {in[0], in[1], in[2], in[3]};
    pixel_curves(node, out, in_copy);
    color_mix_fac(out, in_copy, f);
  }
}

static void cmp_curve_rgb_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CurveMapping *cumap = static_cast<CurveMapping *>(node->storage);
  if (!out[0]->hasoutput || !cumap) {
    return;
  }
  CompBuf *img = cmp_stack_buf(in[1]);
  if (!img) {
    /* constants: combined then own curve, no levels; during a run the own curves' tables
     * already hold the combined one */
    if (cumap->flag & CUMA_PREMULLED) {
      QKE_curvemapping_evaluate_3(cumap, out[0]->vec, in[1]->vec);
    }
    else {
      QKE_curvemapping_evaluate_rgb(cumap, out[0]->vec, in[1]->vec);
    }
    out[0]->vec[3] = in[1]->vec[3];
    return;
  }
  // Tables and levels live in the node's CurveMapping, which pixel_curves reads through
  // node->storage, so both calls must come before the pixel loop. The levels come from the
  // sockets' constants, giving one black and one white level for the whole picture.
  QKE_curvemapping_initialize(cumap);
  QKE_curvemapping_set_levels(cumap, in[2]->vec, in[3]->vec);
  CompBuf *result = color_result(img);
  if (!result) {
    return;
  }
  if (in[0]->vec[0] == 1.0f) {
    process_pixels_1(node, result, img, in[1]->vec, pixel_curves, CBUF_RGBA);
  }
  else {
    process_pixels_2(node, result, img, in[1]->vec, cmp_stack_buf(in[0]), in[0]->vec,
                     pixel_curves_fac, CBUF_RGBA, CBUF_VALUE);
  }
  out[0]->data = result;
}

static void cmp_curve_rgb_init(bNode *node)
{
  node->storage = QKE_curvemapping_new(4, 0.0f, 0.0f, 1.0f, 1.0f);
}

/* --- Hue Correct ---------------------------------------------------------------------------
 * Curve 0 scales hue by twice its height at the hue, curves 1 and 2 scale saturation and
 * value by twice their height at the corrected hue: a curve at 0.5 leaves its part alone. */
static void pixel_huecorrect(bNode *node, float *out, float *in)
{
  CurveMapping *cumap = static_cast<CurveMapping *>(node->storage);
  float h, s, v;
  QVI_color_rgb_to_hsv(in[0], in[1], in[2], &h, &s, &v);
  // The order matters: h is overwritten first, so the saturation and value lookups use the
  // corrected hue. With hue 0.4 and curve 0 at 0.75 the hue becomes 0.4 * 1.5 = 0.6, and curves 1
  // and 2 are then read at 0.6.
  h *= 2.0f * QKE_curvemapping_evaluate(cumap, 0, h);
  s *= 2.0f * QKE_curvemapping_evaluate(cumap, 1, h);
  v *= 2.0f * QKE_curvemapping_evaluate(cumap, 2, h);
  // Hue and saturation are clamped after all three lookups, before the conversion back. Hue 0.8
  // with a factor of 1.5 gives 1.2 and ends at 1 instead of wrapping round. Value is not clamped,
  // so results brighter than 1 survive.
  h = std::clamp(h, 0.0f, 1.0f);
  s = std::clamp(s, 0.0f, 1.0f);
  const float alpha = in[3];
  QVI_color_hsv_to_rgb(h, s, v, &out[0], &out[1], &out[2]);
  out[3] = alpha;
}

static void pixel_huecorrect_fac(bNode *node, float *out, float *in, float *fac)
{
  const float in_copy[4] = {in[0], in[1], in[2], in[3]};
  pixel_huecorrect(node, out, in);
  color_mix_fac(out, in_copy, fac[0]);
}

static void cmp_huecorrect_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  color_fac_image_exec(node, in, out, pixel_huecorrect, pixel_huecorrect_fac, true);
}

static void cmp_huecorrect_init(bNode *node)
{
  CurveMapping *cumap = QKE_curvemapping_new(1, 0.0f, 0.0f, 1.0f, 1.0f);
  cumap->preset = 4;
  // Resets the three curves that pixel_huecorrect evaluates by index: 0 for hue, 1 for saturation,
  // 2 for value.
  for (int c = 0; c < 3; c++) {
    QKE_curvemap_reset(&cumap->cm[c], &cumap->clipr, 4);
  }
  cumap->cur = 1;
  node->storage = cumap;
}

/* --- Color Balance ------------------------------------------------------------------------ */

static float balance_lgg(float x, float lift, float gamma, float gain)
{
  // Lift moves the dark end and leaves 1 in place, since its term is scaled by 1 - x. With lift
  // 1.2, gamma 2 and gain 1, x = 0 becomes 0.2 and then its square root, about 0.447, while x = 1
  // stays 1. The max keeps the base from going negative, where pow with a fractional exponent
  // gives NaN.
  return std::pow(std::max(0.0f, (x + (lift - 1.0f) * (1.0f - x)) * gain), 1.0f / gamma);
}

/* offset, power and slope are kept in the lift, gamma and gain fields */
static float balance_ops(float x, float offset, float power, float slope)
{
  return std::pow(std::max(0.0f, x * slope + offset), 1.0f / power);
}

static void pixel_colorbalance(bNode *node, float *out, float *in)
{
  const NodeColorBalance *n = static_cast<const NodeColorBalance *>(node->storage);
  const float alpha = in[3];
  // custom1 equal to 1 selects the offset, power and slope formula; any other value selects lift,
  // gamma and gain. Each channel has its own three settings, and alpha passes through.
  for (int c = 0; c < 3; c++) {
    out[c] = node->custom1 == 1 ? balance_ops(in[c], n->lift[c], n->gamma[c], n->gain[c])
                                : balance_lgg(in[c], n->lift[c], n->gamma[c], n->gain[c]);
  }
  out[3] = alpha;
}

static void pixel_colorbalance_fac(bNode *node, float *out, float *in, float *fac)
{
  const float in_copy[4] = {in[0], in[1], in[2], in[3]};
  pixel_colorbalance(node, out, in);
  color_mix_fac(out, in_copy, fac[0]);
}

static void cmp_colorbalance_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  color_fac_image_exec(node, in, out, pixel_colorbalance, pixel_colorbalance_fac, false);
}

static void cmp_colorbalance_init(bNode *node)
{
  NodeColorBalance *n = MEM_calloc_struct<NodeColorBalance>("node colorbalance");
  // Ones are neutral for balance_lgg: the lift term vanishes, and the gain and the exponent are
  // both 1, so non-negative channels come out unchanged.
  for (int c = 0; c < 3; c++) {
    n->lift[c] = n->gamma[c] = n->gain[c] = 1.0f;
  }
  node->storage = n;
}

/* --- Hue Saturation Value ----------------------------------------------------------------- */

static void pixel_huesat(bNode *node, float *out, float *in, float *fac)
{
  const NodeHueSat *nhs = static_cast<const NodeHueSat *>(node->storage);
  const float f = fac[0];
  // Neutral settings or a zero factor skip the trip through HSV, so such pixels keep their exact
  // values and are spared rounding.
  if (f == 0.0f || (nhs->hue == 0.5f && nhs->sat == 1.0f && nhs->val == 1.0f)) {
    std::copy(in, in + 4, out);
    return;
  }
  float h, s, v, col[3];
  QVI_color_rgb_to_hsv(in[0], in[1], in[2], &h, &s, &v);
  // A stored hue of 0.5 means no shift. Hue 0.9 with a setting of 0.8 gives 1.2 and wraps to 0.2.
  // A single step of 1 is enough as long as both the pixel's hue and the setting lie in 0..1.
  h += nhs->hue - 0.5f;
  if (h > 1.0f) {
    h -= 1.0f;
  }
  else if (h < 0.0f) {
    h += 1.0f;
  }
  s *= nhs->sat;
  v *= nhs->val;
  QVI_color_hsv_to_rgb(h, s, v, &col[0], &col[1], &col[2]);
  // cmp_huesat_exec runs this function in place, so in and out can be the same pixel. The original
  // must be saved before the corrected colour is copied into out, or the mix would lose it.
  const float in_copy[4] = {in[0], in[1], in[2], in[3]};
  std::copy(col, col + 3, out);
  color_mix_fac(out, in_copy, f);
}

static void cmp_huesat_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  if (!out[0]->hasoutput || !node->storage) {
    return;
  }
  CompBuf *img = cmp_stack_buf(in[1]);
  if (!img) {
    pixel_huesat(node, out[0]->vec, in[1]->vec, in[0]->vec);
    return;
  }
  // The pixels are changed in place, so the node needs a buffer of its own: an RGBA input is
  // duplicated to keep the linked buffer unchanged, and other types are converted to RGBA.
  CompBuf *result = img->type == CBUF_RGBA ? compbuf_duplicate(img)
                                           : compbuf_convert(img, CBUF_RGBA);
  if (!result) {
    return;
  }
  process_pixels_2(node, result, result, in[1]->vec, cmp_stack_buf(in[0]), in[0]->vec,
                   pixel_huesat, CBUF_RGBA, CBUF_VALUE);
  out[0]->data = result;
}

static void cmp_huesat_init(bNode *node)
{
  NodeHueSat *nhs = MEM_calloc_struct<NodeHueSat>("node hue sat");
  nhs->hue = 0.5f;
  nhs->sat = 1.0f;
  nhs->val = 1.0f;
  node->storage = nhs;
}

/* --- Invert ------------------------------------------------------------------------------- */

static void pixel_invert_fac(bNode *node, float *out, float *in, float *fac)
{
  // Bit 1 of custom1 inverts the colour channels and bit 2 inverts alpha; a part whose bit is
  // clear is copied unchanged. With f 0.25 a channel at 0.8 becomes 0.75 * 0.8 + 0.25 * 0.2 =
  // 0.65.
  const float f = fac[0];
  const float in_copy[4] = {in[0], in[1], in[2], in[3]};
  std::copy(in_copy, in_copy + 4, out);
  if (node->custom1 & 1) {
    for (int c = 0; c < 3; c++) {
      out[c] = (1.0f - f) * in_copy[c] + f * (1.0f - in_copy[c]);
    }
  }
  if (node->custom1 & 2) {
    out[3] = (1.0f - f) * in_copy[3] + f * (1.0f - in_copy[3]);
  }
}

static void pixel_invert(bNode *node, float *out, float *in)
{
  float one = 1.0f;
  pixel_invert_fac(node, out, in, &one);
}

static void cmp_invert_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  if (!out[0]->hasoutput) {
    return;
  }
  CompBuf *col = cmp_stack_buf(in[1]), *facbuf = cmp_stack_buf(in[0]);
  if (!col && !facbuf) {
    pixel_invert_fac(node, out[0]->vec, in[1]->vec, in[0]->vec);
    return;
  }
  // Either input may set the size. With only a Fac buffer the result takes its dimensions, and the
  // constant colour is inverted by a different amount at each pixel.
  CompBuf *size_of = col ? col : facbuf;
  if (node->custom1 == 0) {
    out[0]->data = compbuf_share(size_of);
    return;
  }
  CompBuf *result = color_result(size_of);
  if (!result) {
    return;
  }
  if (in[0]->vec[0] < 1.0f || facbuf) {
    process_pixels_2(node, result, col, in[1]->vec, facbuf, in[0]->vec, pixel_invert_fac,
                     CBUF_RGBA, CBUF_VALUE);
  }
  else {
    process_pixels_1(node, result, col, in[1]->vec, pixel_invert, CBUF_RGBA);
  }
  out[0]->data = result;
}

static void cmp_invert_init(bNode *node)
{
  // New nodes invert colour and leave alpha alone; the other bits of custom1 are kept.
  node->custom1 |= 1;
}

/* --- Gamma -------------------------------------------------------------------------------- */

static void pixel_gamma(bNode *, float *out, float *in, float *gamma)
{
  const float g = gamma[0];
  // Only positive channels are raised to the power: 0.5 with gamma 2 gives 0.25. Zero and negative
  // values pass through, as pow on a negative base with a fractional exponent would give NaN.
  for (int c = 0; c < 3; c++) {
    out[c] = in[c] > 0.0f ? std::pow(in[c], g) : in[c];
  }
  out[3] = in[3];
}

static void cmp_gamma_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  if (!out[0]->hasoutput) {
    return;
  }
  CompBuf *img = cmp_stack_buf(in[0]);
  if (!img) {
    pixel_gamma(node, out[0]->vec, in[0]->vec, in[1]->vec);
    return;
  }
  if (CompBuf *result = color_result(img)) {
    process_pixels_2(node, result, img, in[0]->vec, cmp_stack_buf(in[1]), in[1]->vec,
                     pixel_gamma, CBUF_RGBA, CBUF_VALUE);
    out[0]->data = result;
  }
}

/* --- Bright/Contrast ---------------------------------------------------------------------- */

/* Contrast 100 would divide by 1 - 2 d = 0: the gain stops at 1000, which keeps every finite
 * picture finite. */
#define BRIGHTCONTRAST_MIN_DIVISOR 0.001f

static void pixel_brightcontrast(bNode *node, float *out, float *in)
{
  // Brightness and contrast arrive through custom1 and custom2, which cmp_brightcontrast_exec
  // fills before the loop. For contrast 50 and brightness 0, d is 0.25 and the gain a is 2, so out
  // = 2 * in - 0.5: 0.25 goes to 0, 0.5 stays and 0.75 goes to 1.
  const float c = float(node->custom2), b = float(node->custom1) / 100.0f, d = c / 200.0f;
  const float a = c > 0.0f ? 1.0f / std::max(1.0f - 2.0f * d, BRIGHTCONTRAST_MIN_DIVISOR)
                           : 1.0f - 2.0f * d;
  for (int ch = 0; ch < 3; ch++) {
    out[ch] = a * in[ch] + a * (b - d);
  }
}

static short truncate_to_short(float v)
{
  // Clamping comes first because converting a float outside the range of short is undefined. The
  // fraction is then dropped towards zero, so 12.7 is stored as 12.
  return short(std::clamp(v, -32768.0f, 32767.0f));
}

static void cmp_brightcontrast_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  if (!out[0]->hasoutput || !img) {
    return;
  }
  CompBuf *rgba = compbuf_convert(img, CBUF_RGBA);
  node->custom1 = truncate_to_short(in[1]->vec[0]);
  node->custom2 = truncate_to_short(in[2]->vec[0]);
  // pixel_brightcontrast writes three channels only, so the result starts as a duplicate, which
  // supplies the alpha.
  CompBuf *result = compbuf_duplicate(rgba);
  if (result) {
    process_pixels_1(node, result, rgba, in[0]->vec, pixel_brightcontrast, CBUF_RGBA);
    out[0]->data = result;
  }
  // The conversion can hand back img itself, which belongs to the input socket; only a separately
  // converted buffer is released here.
  if (rgba != img) {
    compbuf_release(rgba);
  }
}

/* --- Registration ------------------------------------------------------------------------- */

bool cmp_node_color_type(int type, bNodeType *r_type)
{
  // This assigns the whole of *r_type, so it has to run before curves, standard or any direct
  // assignment of a callback, which it would otherwise wipe out.
  auto color = [r_type, type](const char *name, float width, float minw, float maxw,
                              bNodeSocketType *ins, bNodeSocketType *outs, const char *storage,
                              bNodeExecFn exec) {
    *r_type = node_type_base(type, name, NODE_CLASS_OP_COLOR, NODE_OPTIONS, width, minw, maxw,
                             ins, outs, storage, exec);
  };
  // The free and copy callbacks must match what the init function allocates: this pair goes with a
  // CurveMapping, the standard pair below with the plain structs from MEM_calloc_struct.
  auto curves = [r_type](void (*init)(bNode *)) {
    r_type->initfunc = init;
    r_type->freestoragefunc = QKE_node_storage_free_curves;
    r_type->copystoragefunc = QKE_node_storage_copy_curves;
  };
  auto standard = [r_type](void (*init)(bNode *)) {
    r_type->initfunc = init;
    r_type->freestoragefunc = QKE_node_storage_free_standard;
    r_type->copystoragefunc = QKE_node_storage_copy_standard;
  };
  switch (type) {
    case CMP_NODE_CURVE_RGB:
      color("RGB Curves", 200.0f, 140.0f, 320.0f, cmp_curve_rgb_in, cmp_image_out,
            "CurveMapping", cmp_curve_rgb_exec);
      curves(cmp_curve_rgb_init);
      return true;
    case CMP_NODE_HUECORRECT:
      color("Hue Correct", 320.0f, 140.0f, 400.0f, cmp_huecorrect_in, cmp_image_out,
            "CurveMapping", cmp_huecorrect_exec);
      curves(cmp_huecorrect_init);
      return true;
    case CMP_NODE_COLORBALANCE:
      color("Color Balance", 400.0f, 200.0f, 400.0f, cmp_fac_image_in, cmp_image_out,
            "NodeColorBalance", cmp_colorbalance_exec);
      standard(cmp_colorbalance_init);
      return true;
    case CMP_NODE_HUE_SAT:
      color("Hue Saturation Value", 150.0f, 80.0f, 250.0f, cmp_fac_image_in, cmp_image_out,
            "NodeHueSat", cmp_huesat_exec);
      standard(cmp_huesat_init);
      return true;
    case CMP_NODE_INVERT:
      color("Invert", 120.0f, 120.0f, 140.0f, cmp_invert_in, cmp_invert_out, "",
            cmp_invert_exec);
      r_type->initfunc = cmp_invert_init;
      return true;
    case CMP_NODE_GAMMA:
      color("Gamma", 140.0f, 100.0f, 320.0f, cmp_gamma_in, cmp_image_out, "", cmp_gamma_exec);
      return true;
    case CMP_NODE_BRIGHTCONTRAST:
      color("Bright/Contrast", 140.0f, 100.0f, 320.0f, cmp_brightcontrast_in, cmp_image_out, "",
            cmp_brightcontrast_exec);
      return true;
  }
  // For a type not handled above, *r_type has not been touched, and false tells the caller so.
  return false;
}
