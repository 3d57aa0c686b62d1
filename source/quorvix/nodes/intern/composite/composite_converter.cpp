/* Compositor converter nodes: Alpha Convert, Separate and Combine in RGB, HSV, YUV and YCbCr,
 * Math, ID Mask, Set Alpha, ColorRamp and RGB to BW. Each works on buffers when an input
 * carries one and on the input constants otherwise. */
#include <algorithm>
#include <cmath>

#include "MEM_guardedalloc.h"
#include "QKE_colorband.h"
#include "QVI_math_color.h"
#include "RE_vector_blur.h"
#include "colortools_types.h"
#include "composite_nodes.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"
#include "scene_types.h"

// Supplies the exec callbacks, socket tables and type registration for the compositor's channel,
// colour and arithmetic nodes. cmp_node_converter_type binds a node type to its socket arrays and
// an exec function, and the separate and combine families each share one exec function that
// branches on node->type again. An exec function fetches buffers with cmp_stack_buf, allocates a
// result, usually runs a per-pixel callback through process_pixels_1, _2 or _4, and hands the
// result over in out[n]->data. Input buffers are not modified, so in-place work happens on a
// duplicate or a converted copy. Without an input buffer, Alpha Convert and ID Mask give no
// output, while the other nodes write a single value to out[n]->vec.
static bNodeSocketType cmp_image_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_image_out[] = {
    SOCKN(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};

// Expands to a whole braced initialiser with the end marker, so the four sockets sit at indices 0
// to 3 in argument order. cmp_separate_exec writes channel c to out[c], so this order has to match
// the channel order of the pixel functions.
#define CHANNELS_OUT(a, b, c, d)                                                           \
  {                                                                                        \
    SOCKN(SOCK_VALUE, a, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),                              \
        SOCKN(SOCK_VALUE, b, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),                          \
        SOCKN(SOCK_VALUE, c, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),                          \
        SOCKN(SOCK_VALUE, d, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END            \
  }
// The fourth socket starts at 1 and the others at 0, so a Combine node with nothing linked to
// alpha gives opaque pixels. The socket index is also the argument position in pixel_combine.
#define CHANNELS_IN(a, b, c, d)                                                            \
  {                                                                                        \
    SOCK(SOCK_VALUE, a, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),                               \
        SOCK(SOCK_VALUE, b, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),                           \
        SOCK(SOCK_VALUE, c, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),                           \
        SOCK(SOCK_VALUE, d, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END             \
  }

static bNodeSocketType cmp_seprgba_out[] = CHANNELS_OUT("R", "G", "B", "A");
static bNodeSocketType cmp_sephsva_out[] = CHANNELS_OUT("H", "S", "V", "A");
static bNodeSocketType cmp_sepyuva_out[] = CHANNELS_OUT("Y", "U", "V", "A");
static bNodeSocketType cmp_sepycca_out[] = CHANNELS_OUT("Y", "Cb", "Cr", "A");
static bNodeSocketType cmp_combrgba_in[] = CHANNELS_IN("R", "G", "B", "A");
static bNodeSocketType cmp_combhsva_in[] = CHANNELS_IN("H", "S", "V", "A");
static bNodeSocketType cmp_combyuva_in[] = CHANNELS_IN("Y", "U", "V", "A");
static bNodeSocketType cmp_combycca_in[] = CHANNELS_IN("Y", "Cb", "Cr", "A");
static bNodeSocketType cmp_math_in[] = {
    SOCK(SOCK_VALUE, "Value", 0.5f, 0.5f, 0.5f, 1.0f, -10000.0f, 10000.0f),
    SOCK(SOCK_VALUE, "Value", 0.5f, 0.5f, 0.5f, 1.0f, -10000.0f, 10000.0f), NODE_SOCK_END};
static bNodeSocketType cmp_math_out[] = {
    SOCKN(SOCK_VALUE, "Value", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_idmask_in[] = {
    SOCK(SOCK_VALUE, "ID value", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_idmask_out[] = {
    SOCKN(SOCK_VALUE, "Alpha", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_setalpha_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Alpha", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_valtorgb_in[] = {
    SOCK(SOCK_VALUE, "Fac", 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_valtorgb_out[] = {
    SOCKN(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCKN(SOCK_VALUE, "Alpha", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_rgbtobw_out[] = {
    SOCKN(SOCK_VALUE, "Val", 0.8f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};

/* --- Alpha Convert ---------------------------------------------------------------------- */

static void cmp_premulkey_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]);
  // Nothing is computed for a constant input: out[0] keeps whatever it held before.
  if (!out[0]->hasoutput || !img || !img->rect) {
    return;
  }
  // An image that is already RGBA comes back as the same pointer. That is why a duplicate is taken
  // before the in-place premultiply, and why the release at the end is made only if the pointers
  // differ.
  CompBuf *rgba = compbuf_convert(img, CBUF_RGBA);
  CompBuf *result = compbuf_duplicate(rgba);
  if (result) {
    // custom1 picks the direction of the conversion: 1 passes true, and any other value passes
    // false.
    compbuf_premultiply(result, node->custom1 == 1);
    out[0]->data = result;
  }
  if (rgba != img) {
    compbuf_release(rgba);
  }
}

/* --- Separate and Combine ------------------------------------------------------------------ */

static void pixel_rgba_to_ycca(bNode *, float *out, float *in)
{
  // cmp_separate_exec passes the same array as in and out. Alpha is read before anything is
  // written, and the three colours go to the conversion by value, so the aliasing does no harm.
  const float a = in[3];
  QVI_color_rgb_to_ycc(in[0], in[1], in[2], &out[0], &out[1], &out[2], QVI_YCC_ITU_BT601);
  for (int c = 0; c < 3; c++) {
    // The conversion works on a 0 to 255 scale, while the sockets carry 0 to 1: 51 becomes 0.2.
    // pixel_combine multiplies by 255 to undo this, so the two must change together.
    out[c] /= 255.0f;
  }
  out[3] = a;
}

/* The colour space of each separate node: null for RGBA itself. */
static PixelFn1 separate_space(int type)
{
  switch (type) {
    case CMP_NODE_SEPHSVA:
      return pixel_rgba_to_hsva;
    case CMP_NODE_SEPYUVA:
      return pixel_rgba_to_yuva;
    case CMP_NODE_SEPYCCA:
      return pixel_rgba_to_ycca;
  }
  return nullptr;
}

// Serves the four separate nodes: the pixels are brought to RGBA, converted to the node's colour
// space if it has one, and split into one value buffer per linked output.
static void cmp_separate_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  const PixelFn1 space = separate_space(node->type);
  CompBuf *img = cmp_stack_buf(in[0]);
  // The constant path converts one pixel in place in a local copy, so in[0]->vec stays as it was.
  // The four outputs are written whether or not they are linked.
  if (!img) {
    float px[4];
    std::copy(in[0]->vec, in[0]->vec + 4, px);
    if (space) {
      space(node, px, px);
    }
    for (int c = 0; c < 4; c++) {
      out[c]->vec[0] = px[c];
    }
    return;
  }
  if (!out[0]->hasoutput && !out[1]->hasoutput && !out[2]->hasoutput && !out[3]->hasoutput) {
    return;
  }
  CompBuf *conv = compbuf_convert(img, CBUF_RGBA);
  CompBuf *work = conv;
  if (space) {
    // The colour conversion overwrites its buffer. An RGBA image is still the input itself at this
    // point, so it has to be duplicated, whereas any other type was already copied by the
    // conversion and can be reused.
    work = img->type == CBUF_RGBA ? compbuf_duplicate(img) : conv;
    if (work) {
      process_pixels_1(node, work, work, in[0]->vec, space, CBUF_RGBA);
    }
  }
  // work is null when the conversion or the duplicate failed, and the outputs then get no data.
  if (work) {
    for (int c = 0; c < 4; c++) {
      if (out[c]->hasoutput) {
        // A separate one-channel buffer is made for each linked output, so the RGBA work buffer
        // can be released afterwards.
        out[c]->data = compbuf_channel_to_value(work, c);
      }
    }
  }
  // Only temporaries are released. The duplicate goes first if one was made, then the converted
  // copy; the input belongs to the stack and is kept.
  if (work != conv && work != img) {
    compbuf_release(work);
  }
  if (conv != img) {
    compbuf_release(conv);
  }
}

static void pixel_combine(bNode *node, float *out, float *a, float *b, float *c, float *d)
{
  // The four values are copied to locals before out is written, so the result does not depend on
  // whether out overlaps an input.
  const float v0 = a[0], v1 = b[0], v2 = c[0], alpha = d[0];
  switch (node->type) {
    case CMP_NODE_COMBHSVA:
      QVI_color_hsv_to_rgb(v0, v1, v2, &out[0], &out[1], &out[2]);
      break;
    case CMP_NODE_COMBYUVA:
      QVI_color_yuv_to_rgb(v0, v1, v2, &out[0], &out[1], &out[2]);
      break;
    case CMP_NODE_COMBYCCA:
      // Brings the 0 to 1 socket values back to the 0 to 255 scale, with the same BT.601 constant
      // as pixel_rgba_to_ycca, so that Separate followed by Combine returns to the starting
      // colour.
      QVI_color_ycc_to_rgb(v0 * 255.0f, v1 * 255.0f, v2 * 255.0f, &out[0], &out[1], &out[2],
                           QVI_YCC_ITU_BT601);
      break;
    default:
      out[0] = v0;
      out[1] = v1;
      out[2] = v2;
      break;
  }
  out[3] = alpha;
}

static void cmp_combine_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *size_of = nullptr;
  // The first input that has a buffer sets the size of the result. With buffers on G and A only,
  // the size comes from G.
  for (int a = 0; a < 4 && !size_of; a++) {
    size_of = cmp_stack_buf(in[a]);
  }
  if (!size_of) {
    pixel_combine(node, out[0]->vec, in[0]->vec, in[1]->vec, in[2]->vec, in[3]->vec);
    return;
  }
  if (CompBuf *result = compbuf_new(size_of->width, size_of->height, CBUF_RGBA, true)) {
    // Each channel is passed as a pair of buffer and constant, so linked and unlinked channels can
    // be mixed freely. A null buffer makes the constant in vec stand in for that channel.
    process_pixels_4(node, result, cmp_stack_buf(in[0]), in[0]->vec, cmp_stack_buf(in[1]),
                     in[1]->vec, cmp_stack_buf(in[2]), in[2]->vec, cmp_stack_buf(in[3]),
                     in[3]->vec, pixel_combine, CBUF_VALUE, CBUF_VALUE, CBUF_VALUE, CBUF_VALUE);
    out[0]->data = result;
  }
}

/* --- Math -------------------------------------------------------------------------------------- */

/* false for an unknown operation (the output is then left as it is) */
static bool math_apply(int op, float a, float b, float *r)
{
  // The case numbers are the values kept in node->custom1, so renumbering them would change what
  // existing nodes compute. Sine, cosine, tangent, their inverses and rounding use a alone and
  // ignore b.
  switch (op) {
    case 0: *r = a + b; break;
    case 1: *r = a - b; break;
    case 2: *r = a * b; break;
    // A zero divisor gives 0 instead of infinity or NaN, which would spread to the nodes
    // downstream.
    case 3: *r = b == 0.0f ? 0.0f : a / b; break;
    case 4: *r = std::sin(a); break;
    case 5: *r = std::cos(a); break;
    case 6: *r = std::tan(a); break;
    // Arcsine and arccosine are defined on -1 to 1 only; outside that range the result is 0
    // instead of NaN.
    case 7: *r = (a >= -1.0f && a <= 1.0f) ? std::asin(a) : 0.0f; break;
    case 8: *r = (a >= -1.0f && a <= 1.0f) ? std::acos(a) : 0.0f; break;
    case 9: *r = std::atan(a); break;
    // A negative base gives 0 for any exponent, even a whole one: -2 to the power 2 yields 0, not
    // 4. This keeps fractional exponents from producing NaN.
    case 10: *r = a >= 0.0f ? std::pow(a, b) : 0.0f; break;
    // Logarithm of a to the base b by change of base: a = 8 and b = 2 give 3. Zero or negative
    // operands give 0.
    case 11: *r = (a > 0.0f && b > 0.0f) ? std::log(a) / std::log(b) : 0.0f; break;
    case 12: *r = std::min(a, b); break;
    case 13: *r = std::max(a, b); break;
    case 14: *r = float(int(a + 0.5f)); break;
    // The comparison here and the next one are both strict, so equal operands give 0 for either
    // operation.
    case 15: *r = a < b ? 1.0f : 0.0f; break;
    case 16: *r = a > b ? 1.0f : 0.0f; break;
    default: return false;
  }
  return true;
}

static void pixel_math(bNode *node, float *out, float *in1, float *in2)
{
  // The return value is dropped: for an unknown operation the pixel keeps what was in the result
  // buffer, which cmp_math_exec has set to 0.
  math_apply(node->custom1, in1[0], in2[0], out);
}

static void cmp_math_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  if (!out[0]->hasoutput) {
    return;
  }
  CompBuf *a = cmp_stack_buf(in[0]), *b = cmp_stack_buf(in[1]);
  // The first operand's buffer has priority in setting the result size; the second one counts only
  // when the first operand is a constant.
  CompBuf *size_of = a ? a : b;
  if (!size_of) {
    math_apply(node->custom1, in[0]->vec[0], in[1]->vec[0], out[0]->vec);
    return;
  }
  if (CompBuf *result = compbuf_new(size_of->width, size_of->height, CBUF_VALUE, true)) {
    // Needed because pixel_math writes nothing for an unknown operation; without the fill such a
    // node would hand on whatever the new buffer contained.
    std::fill(result->rect, result->rect + compbuf_float_count(result), 0.0f);
    process_pixels_2(node, result, a, in[0]->vec, b, in[1]->vec, pixel_math, CBUF_VALUE,
                     CBUF_VALUE);
    out[0]->data = result;
  }
}

/* --- ID Mask -------------------------------------------------------------------------------- */

static void cmp_idmask_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *idbuf = cmp_stack_buf(in[0]);
  const RenderData *rd = static_cast<const RenderData *>(data);
  // The input must be a one-channel buffer, because the loops below step through idbuf and result
  // with the same index.
  if (!out[0]->hasoutput || !idbuf || idbuf->type != CBUF_VALUE || !idbuf->rect) {
    return;
  }
  CompBuf *result = compbuf_new(idbuf->width, idbuf->height, CBUF_VALUE, true);
  if (!result) {
    return;
  }
  const size_t n = compbuf_float_count(idbuf);
  const float m = float(node->custom1);
  // With full sampling the mask stays hard, 1 on an exact match and 0 elsewhere. Otherwise, and
  // also when no render data is passed, the edges are smoothed below.
  if (rd && (rd->scemode & R_FULL_SAMPLE)) {
    for (size_t a = 0; a < n; a++) {
      result->rect[a] = idbuf->rect[a] == m ? 1.0f : 0.0f;
    }
  }
  else {
    std::fill(result->rect, result->rect + n, 0.0f);
    // vector_mask_antialias works in place on bytes, one per pixel, so the match is first written
    // as 255 or 0 in a scratch block that is freed before leaving.
    unsigned char *mask = static_cast<unsigned char *>(MEM_alloc_block_zeroed(n, "anti ali buf"));
    if (!mask) {
      compbuf_release(result);
      return;
    }
    for (size_t a = 0; a < n; a++) {
      mask[a] = idbuf->rect[a] == m ? 255 : 0;
    }
    vector_mask_antialias(idbuf->width, idbuf->height, mask);
    for (size_t a = 0; a < n; a++) {
      // Scales bytes back to 0 to 1, the factor being 1/255: 128 becomes about 0.502. Values of 0
      // and 1 are skipped and keep the 0 from the fill.
      if (mask[a] > 1) {
        result->rect[a] = float(mask[a]) * 0.003921569f;
      }
    }
    MEM_free_block(mask);
  }
  out[0]->data = result;
}

/* --- Set Alpha, ColorRamp, RGB to BW ------------------------------------------------------------ */

static void cmp_setalpha_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *img = cmp_stack_buf(in[0]), *alpha = cmp_stack_buf(in[1]);
  // With two constants the colour comes from the first input and the alpha from the second; the
  // image's own alpha is ignored.
  if (!img && !alpha) {
    std::copy(in[0]->vec, in[0]->vec + 3, out[0]->vec);
    out[0]->vec[3] = in[1]->vec[0];
    return;
  }
  // An alpha buffer alone is enough: it sets the size, and the constant colour is spread over it.
  CompBuf *size_of = img ? img : alpha;
  CompBuf *result = compbuf_new(size_of->width, size_of->height, CBUF_RGBA, true);
  if (!result) {
    return;
  }
  // A constant alpha of exactly 1 takes the simpler opaque copy. That branch is reached only with
  // alpha null, so img is non-null there after the test at the top.
  if (alpha || in[1]->vec[0] != 1.0f) {
    process_pixels_2(node, result, img, in[0]->vec, alpha, in[1]->vec, pixel_copy_rgb_alpha,
                     CBUF_RGBA, CBUF_VALUE);
  }
  else {
    process_pixels_1(node, result, img, in[0]->vec, pixel_copy_rgb_opaque, CBUF_RGBA);
  }
  out[0]->data = result;
}

static void pixel_valtorgb(bNode *node, float *out, float *in)
{
  QKE_colorband_evaluate(static_cast<const ColorBand *>(node->storage), in[0], out);
}

static void cmp_valtorgb_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  // The ramp in node->storage is needed by both paths below, so a node without one produces
  // nothing.
  if ((!out[0]->hasoutput && !out[1]->hasoutput) || !node->storage) {
    return;
  }
  CompBuf *fac = cmp_stack_buf(in[0]);
  if (!fac) {
    QKE_colorband_evaluate(static_cast<const ColorBand *>(node->storage), in[0]->vec[0],
                           out[0]->vec);
    return;
  }
  // The RGBA result is built even when only Alpha is linked, since the alpha output is channel 3
  // of the evaluated ramp and not of the input.
  if (CompBuf *result = compbuf_new(fac->width, fac->height, CBUF_RGBA, true)) {
    process_pixels_1(node, result, fac, in[0]->vec, pixel_valtorgb, CBUF_VALUE);
    out[0]->data = result;
    if (out[1]->hasoutput) {
      out[1]->data = compbuf_channel_to_value(result, 3);
    }
  }
}

static void cmp_valtorgb_init(bNode *node)
{
  // The node owns this ramp; the free and copy callbacks set at registration manage it from here
  // on.
  node->storage = QKE_colorband_create(1);
}

static void pixel_rgbtobw(bNode *, float *out, float *in)
{
  // The weights add up to 1, so a grey keeps its value: 0.8 in each channel gives 0.8, while pure
  // red gives 0.35. Alpha plays no part.
  out[0] = 0.35f * in[0] + 0.45f * in[1] + 0.2f * in[2];
}

static void cmp_rgbtobw_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  if (!out[0]->hasoutput) {
    return;
  }
  CompBuf *img = cmp_stack_buf(in[0]);
  if (!img) {
    pixel_rgbtobw(node, out[0]->vec, in[0]->vec);
    return;
  }
  if (CompBuf *result = compbuf_new(img->width, img->height, CBUF_VALUE, true)) {
    process_pixels_1(node, result, img, in[0]->vec, pixel_rgbtobw, CBUF_RGBA);
    out[0]->data = result;
  }
}

/* --- Registration ------------------------------------------------------------------------------ */

bool cmp_node_converter_type(int type, bNodeType *r_type)
{
  // Holds the arguments common to the registrations below. It assigns the whole of *r_type, so any
  // callback has to be set after the call.
  auto conv = [r_type, type](const char *name, short flag, float width, bNodeSocketType *ins,
                             bNodeSocketType *outs, const char *storage, bNodeExecFn exec) {
    *r_type = node_type_base(type, name, NODE_CLASS_CONVERTOR, flag, width, 80.0f, 250.0f, ins,
                             outs, storage, exec);
  };
  switch (type) {
    case CMP_NODE_PREMULKEY:
      conv("Alpha Convert", NODE_OPTIONS, 140.0f, cmp_image_in, cmp_image_out, "",
           cmp_premulkey_exec);
      return true;
    case CMP_NODE_SEPRGBA:
      conv("Separate RGBA", 0, 80.0f, cmp_image_in, cmp_seprgba_out, "", cmp_separate_exec);
      return true;
    case CMP_NODE_SEPHSVA:
      conv("Separate HSVA", 0, 80.0f, cmp_image_in, cmp_sephsva_out, "", cmp_separate_exec);
      return true;
    case CMP_NODE_SEPYUVA:
      conv("Separate YUVA", 0, 80.0f, cmp_image_in, cmp_sepyuva_out, "", cmp_separate_exec);
      return true;
    case CMP_NODE_SEPYCCA:
      conv("Separate YCbCrA", 0, 80.0f, cmp_image_in, cmp_sepycca_out, "", cmp_separate_exec);
      return true;
    case CMP_NODE_COMBRGBA:
      conv("Combine RGBA", NODE_OPTIONS, 80.0f, cmp_combrgba_in, cmp_image_out, "",
           cmp_combine_exec);
      return true;
    case CMP_NODE_COMBHSVA:
      conv("Combine HSVA", NODE_OPTIONS, 80.0f, cmp_combhsva_in, cmp_image_out, "",
           cmp_combine_exec);
      return true;
    case CMP_NODE_COMBYUVA:
      conv("Combine YUVA", NODE_OPTIONS, 80.0f, cmp_combyuva_in, cmp_image_out, "",
           cmp_combine_exec);
      return true;
    case CMP_NODE_COMBYCCA:
      conv("Combine YCbCrA", NODE_OPTIONS, 80.0f, cmp_combycca_in, cmp_image_out, "",
           cmp_combine_exec);
      return true;
    case CMP_NODE_MATH:
      conv("Math", NODE_OPTIONS, 120.0f, cmp_math_in, cmp_math_out, "", cmp_math_exec);
      return true;
    case CMP_NODE_ID_MASK:
      conv("ID Mask", NODE_OPTIONS, 140.0f, cmp_idmask_in, cmp_idmask_out, "", cmp_idmask_exec);
      return true;
    case CMP_NODE_SETALPHA:
      conv("Set Alpha", NODE_OPTIONS, 120.0f, cmp_setalpha_in, cmp_image_out, "",
           cmp_setalpha_exec);
      return true;
    case CMP_NODE_VALTORGB:
      conv("ColorRamp", NODE_OPTIONS, 240.0f, cmp_valtorgb_in, cmp_valtorgb_out, "ColorBand",
           cmp_valtorgb_exec);
      // These three belong together because ColorRamp is the only node here with storage: one
      // creates the ramp, the others free and copy it. Set before conv, they would be overwritten.
      r_type->initfunc = cmp_valtorgb_init;
      r_type->freestoragefunc = QKE_node_storage_free_standard;
      r_type->copystoragefunc = QKE_node_storage_copy_standard;
      return true;
    case CMP_NODE_RGBTOBW:
      conv("RGB to BW", 0, 80.0f, cmp_image_in, cmp_rgbtobw_out, "", cmp_rgbtobw_exec);
      return true;
  }
  // An unknown type leaves *r_type untouched, so a caller can go on to ask another registration
  // function.
  return false;
}
