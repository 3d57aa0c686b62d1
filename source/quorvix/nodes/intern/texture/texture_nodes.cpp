/* The texture node types other than Output and Viewer: each installs delegates on its outputs
 * that compute the output at the coordinate they are given. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_colorband.h"
#include "QKE_colortools.h"
#include "QKE_image.h"
#include "QKE_texture.h"
#include "QVI_math_color.h"
#include "RE_texture.h"
#include "IMB_convert.h"
#include "IMB_imbuf_types.h"
#include "colortools_types.h"
#include "image_types.h"
#include "node_intern.h"
#include "shader_nodes.h"
#include "texture_nodes.h"
#include "texture_types.h"
#include "node_socket_templates.h"

/* Installs fn as the delegate of every output. */
static void tex_outputs_set(void *data, bNode *node, bNodeStack **in, bNodeStack **out, TexFn fn)
{
  // The index runs beside the output list, so out must hold one stack entry per output socket, in
  // the list's order.
  int a = 0;
  for (bNodeSocket *sock : node_list<bNodeSocket>(node->outputs)) {
    (void)sock;
    // Nothing is computed at this point. The node, its inputs and the call data are handed over
    // with fn, which produces a value later for whatever coordinate it receives.
    QKE_node_tex_delegate_set(node, in, out[a++], fn, static_cast<TexNodeCallData *>(data));
  }
}

// Generates the exec callback that registration needs from a per-point function. It suits nodes
// whose outputs can all share one delegate; Decompose and the procedural textures need a different
// function per output and write their exec by hand.
#define TEX_EXEC(fn_name, colour_fn)                                                  \
  static void fn_name(void *data, bNode *node, bNodeStack **in, bNodeStack **out)    \
  {                                                                                   \
    tex_outputs_set(data, node, in, out, colour_fn);                                  \
  }

// Blends c2 over c1 by fac using blend mode 0. node_mix_colour works in place on its second
// argument, so c1 is copied to out first. For that reason out must not be the same array as c1 or
// c2; the callers pass local arrays for both.
static void tex_mix_by_intensity(float *out, const float c1[4], const float c2[4], float fac)
{
  std::memcpy(out, c1, 4 * sizeof(float));
  node_mix_colour(0, out, fac, c2);
}

/* --- Checker --------------------------------------------------------------------------- */

static bNodeSocketType tex_checker_in[] = {
    SOCK(SOCK_RGBA, "Color1", 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Color2", 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Size", 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f), NODE_SOCK_END};
// Shared by ten node types, from Mix and ColorRamp to Scale, so a change to this socket reaches
// all of them.
static bNodeSocketType tex_colour_out[] = {OSOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f),
                                           NODE_SOCK_END};

/* The parity of the cell holding c: without going through int, as a size of 0 (the end of
 * its range) or a tiny one puts the point past any int, or at no finite cell (taken as even). */
static int tex_checker_cell_parity(float c, float size)
{
  // The small bias keeps a coordinate on a cell edge, whose quotient rounds to just under a whole
  // number, in the upper cell. With size 0.5, c = 1.0 gives q = 2 (even) and c = -0.3 gives -0.6,
  // floored to -1 (odd).
  const float q = std::floor(c / size + 0.00001f);
  // fmod keeps the sign of its first argument, so without fabs cell -1 would give -1 instead of 1
  // and the parity comparisons in tex_checker_colour would fail for negative cells.
  return std::isfinite(q) ? int(std::fmod(std::fabs(q), 2.0f)) : 0;
}

// Picks one of the two colours from the parities of the three cell indices, and evaluates only the
// input that was picked.
static void tex_checker_colour(float *out, TexNodeParams *p, bNode *, bNodeStack **in,
                               short thread)
{
  const float sz = QKE_node_tex_input_value(in[2], p, thread);
  const int xi = tex_checker_cell_parity(p->co[0], sz);
  const int yi = tex_checker_cell_parity(p->co[1], sz);
  const int zi = tex_checker_cell_parity(p->co[2], sz);
  // True when the three parities add up to an odd number. Cell (0,0,0) compares 1 with 0 and takes
  // Color2; cell (1,0,0) compares 0 with 0 and takes Color1; cell (1,1,0) is Color2 again.
  // Crossing one cell face therefore always swaps the colour.
  if (((xi == yi) ? 1 : 0) == zi) {
    QKE_node_tex_input_rgba(out, in[0], p, thread);
  }
  else {
    QKE_node_tex_input_rgba(out, in[1], p, thread);
  }
}
TEX_EXEC(tex_checker_exec, tex_checker_colour)

/* --- Texture --------------------------------------------------------------------------- */

static bNodeSocketType tex_texture_in[] = {
    SOCK(SOCK_RGBA, "Color1", 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Color2", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType tex_texture_out[] = {OSOCK(SOCK_RGBA, "Color", 1.0f, 0.0f, 0.0f, 1.0f),
                                            NODE_SOCK_END};

// Samples the texture linked through node->id. A texture that reports a colour is passed through;
// one that reports only an intensity uses it to blend the two colour inputs.
static void tex_texture_colour(float *out, TexNodeParams *p, bNode *node, bNodeStack **in,
                               short thread)
{
  // This test comes before any use of node->id, so a node in this state never starts another
  // evaluation of the texture.
  if (node->custom2 || !node->need_exec) {
    /* A texture that reaches itself draws a marker instead of sampling. */
    const bool on_diagonal = std::fabs(p->co[0] - p->co[1]) < 0.01f;
    // Red is 1 in both cases, so the marker is a white diagonal on red. At (0.5, 0.505) the
    // difference is 0.005 and the point is white; at (0.5, 0.2) it is red.
    out[0] = 1.0f;
    out[1] = out[2] = on_diagonal ? 1.0f : 0.0f;
    out[3] = 1.0f;
    return;
  }
  Tex *tex = reinterpret_cast<Tex *>(node->id);
  // With no texture chosen, out keeps whatever the caller had in it.
  if (!tex) {
    return;
  }
  TextureSampleResult texres = {};
  // Scratch space for the normal; this node has only a colour output, so the result is not read.
  float nor[3] = {0.0f, 0.0f, 0.0f};
  texres.normal = nor;
  // The evaluation works on a copy, which leaves p->co as it was for the colour inputs evaluated
  // further down.
  float co[3] = {p->co[0], p->co[1], p->co[2]};
  const int retval = texture_evaluate(tex, co, p->dxt, p->dyt, p->osatex, &texres, thread, 0);
  if (retval & TEX_SAMPLE_COLOUR) {
    out[0] = texres.red;
    out[1] = texres.green;
    out[2] = texres.blue;
    out[3] = texres.alpha;
  }
  else {
    // The colour inputs are evaluated only on this path, so whatever is linked to them costs
    // nothing when the texture supplies its own colour.
    float c1[4], c2[4];
    QKE_node_tex_input_rgba(c1, in[0], p, thread);
    QKE_node_tex_input_rgba(c2, in[1], p, thread);
    tex_mix_by_intensity(out, c1, c2, texres.intensity);
  }
}
TEX_EXEC(tex_texture_exec, tex_texture_colour)

/* --- Bricks ---------------------------------------------------------------------------- */

static bNodeSocketType tex_bricks_in[] = {
    SOCK(SOCK_RGBA, "Bricks 1", 0.596f, 0.282f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Bricks 2", 0.632f, 0.504f, 0.05f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Mortar", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Thickness", 0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Bias", 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f),
    SOCK(SOCK_VALUE, "Brick Width", 0.5f, 0.0f, 0.0f, 0.0f, 0.001f, 99.0f),
    SOCK(SOCK_VALUE, "Row Height", 0.25f, 0.0f, 0.0f, 0.0f, 0.001f, 99.0f), NODE_SOCK_END};

// Hashes an integer to a repeatable value from 0 to 1, both ends included. The same n always gives
// the same result, so a brick keeps its tint from sample to sample.
float node_tex_bricks_noise(int n)
{
  n = (n >> 13) ^ n;
  const unsigned int un = unsigned(n);
  // The arithmetic is unsigned because it is meant to wrap modulo 2^32, which would be undefined
  // for signed int. The mask keeps 31 bits. For n = 0 this leaves 1376312589, and the return value
  // is about 0.641.
  const unsigned int m = (un * (un * un * 60493u + 19990303u) + 0u - 771171059u) & 0x7fffffffu;
  return 0.5f * float(m) / 1073741824.0f;
}

// Finds the row, then the brick within the row, then the position inside that brick. The position
// decides between mortar and brick, and the brick's number decides the tint.
static void tex_bricks_colour(float *out, TexNodeParams *p, bNode *node, bNodeStack **in,
                              short thread)
{
  const float *co = p->co;
  float bricks1[4], bricks2[4], mortar[4];
  QKE_node_tex_input_rgba(bricks1, in[0], p, thread);
  QKE_node_tex_input_rgba(bricks2, in[1], p, thread);
  QKE_node_tex_input_rgba(mortar, in[2], p, thread);
  const float mortar_thickness = QKE_node_tex_input_value(in[3], p, thread);
  const float bias = QKE_node_tex_input_value(in[4], p, thread);
  float brick_width = QKE_node_tex_input_value(in[5], p, thread);
  const float row_height = QKE_node_tex_input_value(in[6], p, thread);
  // floor rather than a plain cast, so rows keep the same height across zero: with a row height of
  // 0.25, y = -0.1 falls in row -1, not row 0.
  const int rownum = int(std::floor(co[1] / row_height));
  float offset = 0.0f;
  // Both values are divisors of the modulus below, so both must be nonzero. If either is 0, the
  // width change and the offset are both skipped.
  if (node->custom1 && node->custom2) {
    if (rownum % node->custom2 == 0) {
      // The width changes before the offset is taken from it, so custom3 is a fraction of the
      // row's final brick width. With custom1 = custom2 = 2, custom3 = 0.5, custom4 = 1 and width
      // 0.5, even rows shift by 0.25 and odd rows stay put.
      brick_width *= node->custom4;
    }
    if (rownum % node->custom1 == 0) {
      offset = brick_width * node->custom3;
    }
  }
  const int bricknum = int(std::floor((co[0] + offset) / brick_width));
  // Distance from the brick's left edge. For x = 0.6, offset 0.25 and width 0.5, 0.85 / 0.5 = 1.7
  // gives brick 1 and ins_x = 0.35. The same offset must be used here as for bricknum.
  const float ins_x = (co[0] + offset) - brick_width * float(bricknum);
  const float ins_y = co[1] - row_height * float(rownum);
  // The seed holds the row in the upper 16 bits and the column in the lower 16. The mask stops a
  // negative column from spreading its sign bits over the row: -1 becomes 0xFFFF. As the noise
  // lies in 0 to 1, a bias of 1 gives Bricks 2 everywhere and -1 gives Bricks 1 everywhere.
  const float tint =
      std::clamp(node_tex_bricks_noise((rownum << 16) + (bricknum & 0xFFFF)) + bias, 0.0f, 1.0f);
  // Every brick carries mortar on its four sides, so the joint between two bricks is twice the
  // thickness. With thickness 0.02 and width 0.5, the brick colour runs from 0.02 to 0.48 and the
  // joint is 0.04 wide.
  if (ins_x < mortar_thickness || ins_y < mortar_thickness ||
      ins_x > (brick_width - mortar_thickness) || ins_y > (row_height - mortar_thickness)) {
    std::memcpy(out, mortar, 4 * sizeof(float));
  }
  else {
    tex_mix_by_intensity(out, bricks1, bricks2, tint);
  }
}
TEX_EXEC(tex_bricks_exec, tex_bricks_colour)

static void tex_bricks_init(bNode *node)
{
  // Half a brick of offset and an unchanged width, used by tex_bricks_colour once custom1 and
  // custom2 are both nonzero.
  node->custom3 = 0.5f;
  node->custom4 = 1.0f;
}

/* --- Math, Mix, RGB to BW, ColorRamp ---------------------------------------------------- */

static bNodeSocketType tex_math_in[] = {
    SOCK(SOCK_VALUE, "Value", 0.5f, 0.5f, 0.5f, 1.0f, -100.0f, 100.0f),
    SOCK(SOCK_VALUE, "Value", 0.5f, 0.5f, 0.5f, 1.0f, -100.0f, 100.0f), NODE_SOCK_END};
// Used by both Math and Distance.
static bNodeSocketType tex_value_out[] = {OSOCK(SOCK_VALUE, "Value", 0.0f, 0.0f, 0.0f, 0.0f),
                                          NODE_SOCK_END};

// Evaluates both operands whichever operation custom1 selects, then leaves the calculation to
// node_math_apply, which gets out to write to.
static void tex_math_value(float *out, TexNodeParams *p, bNode *node, bNodeStack **in,
                           short thread)
{
  const float a = QKE_node_tex_input_value(in[0], p, thread);
  const float b = QKE_node_tex_input_value(in[1], p, thread);
  // A false result means custom1 names no known operation. The message is printed for each point
  // evaluated, not once per node.
  if (!node_math_apply(node->custom1, a, b, false, out)) {
    std::fprintf(stderr, "%s:%d: unhandeld value in switch statement: %d\n", __FILE__, __LINE__,
                 node->custom1);
  }
}
TEX_EXEC(tex_math_exec, tex_math_value)

static bNodeSocketType tex_mix_in[] = {
    SOCK(SOCK_VALUE, "Factor", 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Color1", 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Color2", 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};

static void tex_mix_colour(float *out, TexNodeParams *p, bNode *node, bNodeStack **in,
                           short thread)
{
  // The socket's range does not bind a value that arrives over a link, so the factor is clamped:
  // 1.5 mixes as 1.
  const float fac = std::clamp(QKE_node_tex_input_value(in[0], p, thread), 0.0f, 1.0f);
  float col1[4], col2[4];
  QKE_node_tex_input_rgba(col1, in[1], p, thread);
  QKE_node_tex_input_rgba(col2, in[2], p, thread);
  // The blend, in the mode held in custom1, overwrites col1, which is why col1 is a local array
  // and is copied to out afterwards.
  node_mix_colour(node->custom1, col1, fac, col2);
  std::memcpy(out, col1, 4 * sizeof(float));
}
TEX_EXEC(tex_mix_exec, tex_mix_colour)

static bNodeSocketType tex_rgbtobw_in[] = {
    SOCK(SOCK_RGBA, "Color", 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
// Differs from tex_value_out in the socket name, Val instead of Value.
static bNodeSocketType tex_val_out[] = {OSOCK(SOCK_VALUE, "Val", 0.0f, 0.0f, 0.0f, 0.0f),
                                        NODE_SOCK_END};

static void tex_rgbtobw_value(float *out, TexNodeParams *p, bNode *, bNodeStack **in,
                              short thread)
{
  float c[4];
  QKE_node_tex_input_rgba(c, in[0], p, thread);
  // The weights add up to 1, so a grey input keeps its value: 0.5 stays 0.5, while pure green
  // gives 0.45. Alpha plays no part, and only the first component of out is written.
  out[0] = 0.35f * c[0] + 0.45f * c[1] + 0.2f * c[2];
}
TEX_EXEC(tex_rgbtobw_exec, tex_rgbtobw_value)

static bNodeSocketType tex_valtorgb_in[] = {
    SOCK(SOCK_VALUE, "Fac", 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};

static void tex_valtorgb_colour(float *out, TexNodeParams *p, bNode *node, bNodeStack **in,
                                short thread)
{
  // Without a colour band the input is not evaluated and out is left as it was.
  if (node->storage) {
    QKE_colorband_evaluate(static_cast<ColorBand *>(node->storage),
                           QKE_node_tex_input_value(in[0], p, thread), out);
  }
}
TEX_EXEC(tex_valtorgb_exec, tex_valtorgb_colour)

static void tex_valtorgb_init(bNode *node)
{
  // The node owns the band. It is freed and copied by the standard storage functions, chosen by
  // storage kind 1 in the registration table.
  node->storage = QKE_colorband_create(1);
}

/* --- Image ----------------------------------------------------------------------------- */

static bNodeSocketType tex_image_out[] = {OSOCK(SOCK_RGBA, "Image", 0.0f, 0.0f, 0.0f, 1.0f),
                                          NODE_SOCK_END};

// Reads the nearest pixel without filtering. Coordinates from -1 to 1 span the image once, and
// beyond that it repeats. Each early return leaves out as the caller passed it.
static void tex_image_colour(float *out, TexNodeParams *p, bNode *node, bNodeStack **,
                             short)
{
  Image *ima = reinterpret_cast<Image *>(node->id);
  ImageUser *iuser = static_cast<ImageUser *>(node->storage);
  if (!ima) {
    return;
  }
  ImBuf *ibuf = QKE_image_get_buffer(ima, iuser);
  if (!ibuf) {
    return;
  }
  // Half sizes, because the coordinate range is two units wide. An image only one pixel wide or
  // high gives 0 here and is not drawn.
  const int xsize = ibuf->width / 2;
  const int ysize = ibuf->height / 2;
  if (xsize == 0 || ysize == 0) {
    return;
  }
  // Pixels are read only as floats, so a byte image is converted at its first sample. The result
  // stays with the buffer, and later samples skip this step.
  if (!ibuf->float_pixels) {
    IMB_byte_to_float_rect(ibuf);
  }
  // Catches a conversion that produced no float pixels, before they are dereferenced below.
  if (!ibuf->float_pixels) {
    return;
  }
  // For a width of 100, x = -1 gives pixel 0, x = 0 gives 50 and x = 0.5 gives 75. x = 1 gives
  // 100, one past the end, which the wrapping below turns into 0.
  int px = int((p->co[0] + 1.0f) * xsize);
  int py = int((p->co[1] + 1.0f) * ysize);
  // These four loops tile the image by bringing px and py into 0 to size - 1, which the index at
  // the end relies on. For a width of 100, x = -1.5 gives -25 and wraps to 75. They move one image
  // size per step, so far coordinates take longer.
  while (px < 0) {
    px += ibuf->width;
  }
  while (py < 0) {
    py += ibuf->height;
  }
  while (px >= ibuf->width) {
    px -= ibuf->width;
  }
  while (py >= ibuf->height) {
    py -= ibuf->height;
  }
  // The copy below takes four floats per pixel, so buffers with another channel count are not
  // read.
  if (ibuf->channel_count != 4) {
    return;
  }
  // Rows are stored one after another: px = 5, py = 2 at width 100 is pixel 205, starting at float
  // 820. size_t keeps the product from overflowing int on large images.
  std::memcpy(out, ibuf->float_pixels + 4 * (size_t(py) * ibuf->width + px), 4 * sizeof(float));
}
TEX_EXEC(tex_image_exec, tex_image_colour)

static void tex_image_init(bNode *node)
{
  // Zeroed memory owned by the node, so fields not set below stay 0. Storage kind 1 in the
  // registration table frees and copies it.
  ImageUser *iuser = MEM_calloc_struct<ImageUser>("node image user");
  node->storage = iuser;
  if (iuser) {
    iuser->sfra = 1;
    iuser->fie_ima = 2;
    iuser->ok = 1;
  }
}

/* --- RGB Curves, Invert, Hue Saturation Value, Time ------------------------------------ */

static bNodeSocketType tex_curve_rgb_in[] = {
    SOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType tex_curve_rgb_out[] = {OSOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 1.0f, 1.0f),
                                              NODE_SOCK_END};

// Runs the colour through the node's curves. With no curves stored, the colour part of out is left
// alone, but alpha is still written.
static void tex_curve_rgb_colour(float *out, TexNodeParams *p, bNode *node, bNodeStack **in,
                                 short thread)
{
  float cin[4];
  QKE_node_tex_input_rgba(cin, in[0], p, thread);
  if (node->storage) {
    QKE_curvemapping_evaluate_rgb(static_cast<CurveMapping *>(node->storage), out, cin);
  }
  // Alpha skips the curves and comes straight from the input. It is set last, so it holds whatever
  // the curve evaluation left in that component.
  out[3] = cin[3];
}
TEX_EXEC(tex_curve_rgb_exec, tex_curve_rgb_colour)

static void tex_curve_rgb_init(bNode *node)
{
  // Curves need their own free and copy functions, so this type is registered with storage kind 2
  // and not 1.
  node->storage = QKE_curvemapping_new(4, 0.0f, 0.0f, 1.0f, 1.0f);
}

static bNodeSocketType tex_invert_in[] = {
    SOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};

static void tex_invert_colour(float *out, TexNodeParams *p, bNode *, bNodeStack **in,
                              short thread)
{
  float c[4];
  QKE_node_tex_input_rgba(c, in[0], p, thread);
  // There is no clamping, so an input above 1 turns negative: 1.2 becomes -0.2. Alpha is passed on
  // uninverted.
  out[0] = 1.0f - c[0];
  out[1] = 1.0f - c[1];
  out[2] = 1.0f - c[2];
  out[3] = c[3];
}
TEX_EXEC(tex_invert_exec, tex_invert_colour)

static bNodeSocketType tex_hue_sat_in[] = {
    SOCK(SOCK_VALUE, "Hue", 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, 0.5f),
    SOCK(SOCK_VALUE, "Saturation", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f),
    SOCK(SOCK_VALUE, "Value", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f),
    SOCK(SOCK_VALUE, "Factor", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Color", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};

static void tex_hue_sat_colour(float *out, TexNodeParams *p, bNode *, bNodeStack **in,
                               short thread)
{
  // The socket runs from -0.5 to 0.5 with 0 as no change, while the code below takes 0.5 as the
  // neutral hue. An input of 0.25 becomes 0.75.
  const float hue = QKE_node_tex_input_value(in[0], p, thread) + 0.5f;
  const float sat = QKE_node_tex_input_value(in[1], p, thread);
  const float val = QKE_node_tex_input_value(in[2], p, thread);
  const float fac = QKE_node_tex_input_value(in[3], p, thread);
  float col[4];
  QKE_node_tex_input_rgba(col, in[4], p, thread);
  // When the settings change nothing, the input is returned bit for bit and the hue calculation is
  // skipped. The exact comparisons work for the socket defaults, since 0 + 0.5 is exactly 0.5.
  if (fac == 0.0f || (hue == 0.5f && sat == 1.0f && val == 1.0f)) {
    std::memcpy(out, col, 4 * sizeof(float));
    return;
  }
  node_hue_sat_apply(out, col, hue, sat, val, fac, true);
}
TEX_EXEC(tex_hue_sat_exec, tex_hue_sat_colour)

static bNodeSocketType tex_time_out[] = {OSOCK(SOCK_VALUE, "Value", 1.0f, 0.0f, 0.0f, 0.0f),
                                         NODE_SOCK_END};

static void tex_time_value(float *out, TexNodeParams *p, bNode *node, bNodeStack **, short)
{
  // Depends on the current frame and the node's curve, not on the coordinate, so the value is the
  // same over the whole picture within a frame.
  out[0] = node_curve_time_factor(node, p->cfra);
}
TEX_EXEC(tex_time_exec, tex_time_value)

/* --- Rotate, Translate, Scale, At ------------------------------------------------------- */

static bNodeSocketType tex_rotate_in[] = {
    SOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Turns", 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f),
    SOCK(SOCK_VECTOR, "Axis", 0.0f, 0.0f, 1.0f, 0.0f, -1.0f, 1.0f), NODE_SOCK_END};

// Rotates a point around an axis through the origin by angle a in radians, using Rodrigues'
// formula. The axis must have unit length for a pure rotation, as it is not normalised here. With
// axis (0,0,1) and a quarter turn, (1,0,0) becomes (0,1,0).
static void tex_rotate_point(float out[3], const float in[3], const float axis[3], float a)
{
  const float c = std::cos(a), s = std::sin(a);
  const float d = axis[0] * in[0] + axis[1] * in[1] + axis[2] * in[2];
  const float cross[3] = {axis[1] * in[2] - axis[2] * in[1], axis[2] * in[0] - axis[0] * in[2],
                          axis[0] * in[1] - axis[1] * in[0]};
  for (int i = 0; i < 3; i++) {
    out[i] = in[i] * c + axis[i] * d * (1.0f - c) + cross[i] * s;
  }
}

// Rotates the coordinate rather than the picture: the colour input is evaluated at the turned
// point, so the pattern appears turned the opposite way.
static void tex_rotate_colour(float *out, TexNodeParams *p, bNode *, bNodeStack **in,
                              short thread)
{
  float axis[3];
  // The socket counts whole turns, so 0.25 becomes pi / 2.
  const float a = QKE_node_tex_input_value(in[1], p, thread) * float(M_PI) * 2.0f;
  // The angle and axis are read at the original point; only the colour input sees the rotated one.
  QKE_node_tex_input_vector(axis, in[2], p, thread);
  float co[3], dxt[3], dyt[3];
  tex_rotate_point(co, p->co, axis, a);
  // A copy of the parameters, so that p stays unchanged for the caller. The arrays it points to
  // live on this stack frame, which outlasts the evaluation at the end.
  TexNodeParams np = *p;
  np.co = co;
  // The derivatives must turn with the coordinate or the filtering upstream would use the wrong
  // directions. When oversampling is off or either pointer is null, np keeps the values copied
  // from p.
  if (p->osatex && p->dxt && p->dyt) {
    tex_rotate_point(dxt, p->dxt, axis, a);
    tex_rotate_point(dyt, p->dyt, axis, a);
    np.dxt = dxt;
    np.dyt = dyt;
  }
  QKE_node_tex_input_rgba(out, in[0], &np, thread);
}
TEX_EXEC(tex_rotate_exec, tex_rotate_colour)

static bNodeSocketType tex_translate_in[] = {
    SOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VECTOR, "Offset", 0.0f, 0.0f, 0.0f, 0.0f, -10000.0f, 10000.0f), NODE_SOCK_END};

// Evaluates the colour input at the point plus the offset. An offset of 1 along x shows what lies
// at x + 1, so the pattern moves by -1.
static void tex_translate_colour(float *out, TexNodeParams *p, bNode *, bNodeStack **in,
                                 short thread)
{
  float offset[3], co[3];
  QKE_node_tex_input_vector(offset, in[1], p, thread);
  for (int i = 0; i < 3; i++) {
    co[i] = p->co[i] + offset[i];
  }
  // The derivatives are carried over unchanged, because adding a constant to the coordinate does
  // not alter the differences between neighbouring points.
  TexNodeParams np = *p;
  np.co = co;
  QKE_node_tex_input_rgba(out, in[0], &np, thread);
}
TEX_EXEC(tex_translate_exec, tex_translate_colour)

static bNodeSocketType tex_scale_in[] = {
    SOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VECTOR, "Scale", 1.0f, 1.0f, 1.0f, 0.0f, -10.0f, 10.0f), NODE_SOCK_END};

// Multiplies the coordinate per axis before evaluating the colour input. A scale of 2 samples
// twice as far out, so the pattern appears half as large; 0 makes it constant along that axis.
static void tex_scale_colour(float *out, TexNodeParams *p, bNode *, bNodeStack **in,
                             short thread)
{
  float scale[3], co[3], dxt[3], dyt[3];
  QKE_node_tex_input_vector(scale, in[1], p, thread);
  for (int i = 0; i < 3; i++) {
    co[i] = p->co[i] * scale[i];
  }
  TexNodeParams np = *p;
  np.co = co;
  // Scaling the coordinate stretches the step between samples by the same factors, so both
  // derivatives are multiplied as well.
  if (p->osatex && p->dxt && p->dyt) {
    for (int i = 0; i < 3; i++) {
      dxt[i] = p->dxt[i] * scale[i];
      dyt[i] = p->dyt[i] * scale[i];
    }
    np.dxt = dxt;
    np.dyt = dyt;
  }
  QKE_node_tex_input_rgba(out, in[0], &np, thread);
}
TEX_EXEC(tex_scale_exec, tex_scale_colour)

static bNodeSocketType tex_at_in[] = {
    SOCK(SOCK_RGBA, "Texture", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VECTOR, "Coordinates", 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType tex_at_out[] = {OSOCK(SOCK_RGBA, "Texture", 0.0f, 0.0f, 0.0f, 1.0f),
                                       NODE_SOCK_END};

// Replaces the coordinate outright instead of changing it. With a fixed Coordinates value, every
// point gets the same colour; with a link, that input is evaluated at the original point and
// decides where the texture is read.
static void tex_at_colour(float *out, TexNodeParams *p, bNode *, bNodeStack **in, short thread)
{
  float co[3];
  QKE_node_tex_input_vector(co, in[1], p, thread);
  TexNodeParams np = *p;
  np.co = co;
  QKE_node_tex_input_rgba(out, in[0], &np, thread);
}
TEX_EXEC(tex_at_exec, tex_at_colour)

/* --- Coordinates, Distance, Compose, Decompose, Value to Normal ------------------------ */

static bNodeSocketType tex_coord_out[] = {
    OSOCK(SOCK_VECTOR, "Coordinates", 0.0f, 0.0f, 0.0f, 0.0f), NODE_SOCK_END};

// Hands the coordinate being evaluated back as a vector, including any change made by Rotate,
// Translate, Scale or At nodes downstream of it. Only three components are written.
static void tex_coord_vector(float *out, TexNodeParams *p, bNode *, bNodeStack **, short)
{
  out[0] = p->co[0];
  out[1] = p->co[1];
  out[2] = p->co[2];
}
TEX_EXEC(tex_coord_exec, tex_coord_vector)

static bNodeSocketType tex_distance_in[] = {
    SOCK(SOCK_VECTOR, "Coordinate 1", 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f),
    SOCK(SOCK_VECTOR, "Coordinate 2", 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f), NODE_SOCK_END};

static void tex_distance_value(float *out, TexNodeParams *p, bNode *, bNodeStack **in,
                               short thread)
{
  float a[3], b[3];
  QKE_node_tex_input_vector(a, in[0], p, thread);
  QKE_node_tex_input_vector(b, in[1], p, thread);
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  // Straight-line distance: (0,0,0) and (0.3,0.4,0) give 0.5.
  out[0] = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}
TEX_EXEC(tex_distance_exec, tex_distance_value)

static bNodeSocketType tex_compose_in[] = {
    SOCK(SOCK_VALUE, "Red", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Green", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Blue", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Alpha", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};

static void tex_compose_colour(float *out, TexNodeParams *p, bNode *, bNodeStack **in,
                               short thread)
{
  // Relies on the sockets being listed in the channel order red, green, blue, alpha.
  for (int i = 0; i < 4; i++) {
    out[i] = QKE_node_tex_input_value(in[i], p, thread);
  }
}
TEX_EXEC(tex_compose_exec, tex_compose_colour)

static bNodeSocketType tex_decompose_in[] = {
    SOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
// The order matches the channel indices that tex_decompose_exec installs, so the two must change
// together.
static bNodeSocketType tex_decompose_out[] = {
    OSOCK(SOCK_VALUE, "Red", 0.0f, 0.0f, 0.0f, 0.0f),
    OSOCK(SOCK_VALUE, "Green", 0.0f, 0.0f, 0.0f, 0.0f),
    OSOCK(SOCK_VALUE, "Blue", 0.0f, 0.0f, 0.0f, 0.0f),
    OSOCK(SOCK_VALUE, "Alpha", 1.0f, 0.0f, 0.0f, 0.0f), NODE_SOCK_END};

// A delegate is not told which output it serves, so the channel is fixed at compile time and each
// output gets its own instance. Channel must be 0 to 3. Reading all four outputs evaluates the
// colour input four times.
template <int channel>
static void tex_decompose_channel(float *out, TexNodeParams *p, bNode *, bNodeStack **in,
                                  short thread)
{
  float c[4];
  QKE_node_tex_input_rgba(c, in[0], p, thread);
  out[0] = c[channel];
}

static void tex_decompose_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  TexNodeCallData *cdata = static_cast<TexNodeCallData *>(data);
  QKE_node_tex_delegate_set(node, in, out[0], tex_decompose_channel<0>, cdata);
  QKE_node_tex_delegate_set(node, in, out[1], tex_decompose_channel<1>, cdata);
  QKE_node_tex_delegate_set(node, in, out[2], tex_decompose_channel<2>, cdata);
  QKE_node_tex_delegate_set(node, in, out[3], tex_decompose_channel<3>, cdata);
}

static bNodeSocketType tex_valtonor_in[] = {
    SOCK(SOCK_VALUE, "Val", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Nabla", 0.025f, 0.0f, 0.0f, 0.0f, 0.001f, 0.1f), NODE_SOCK_END};
static bNodeSocketType tex_normal_out[] = {OSOCK(SOCK_VECTOR, "Normal", 0.0f, 0.0f, 1.0f, 0.0f),
                                           NODE_SOCK_END};

// Turns a value into a direction by forward differences: the value here minus the value one nabla
// further along each axis. The input is evaluated four times per point. The result is not divided
// by nabla or normalised, so an input equal to x with nabla 0.025 gives (-0.025, 0, 0).
static void tex_valtonor_vector(float *out, TexNodeParams *p, bNode *, bNodeStack **in,
                                short thread)
{
  const float nabla = QKE_node_tex_input_value(in[1], p, thread);
  const float val = QKE_node_tex_input_value(in[0], p, thread);
  float nor[3];
  for (int axis = 0; axis < 3; axis++) {
    // Starts from the original point for every axis. Reusing one array would add the earlier steps
    // to the later ones.
    float co[3] = {p->co[0], p->co[1], p->co[2]};
    co[axis] += nabla;
    TexNodeParams np = *p;
    np.co = co;
    nor[axis] = QKE_node_tex_input_value(in[0], &np, thread);
  }
  out[0] = val - nor[0];
  out[1] = val - nor[1];
  out[2] = val - nor[2];
}
TEX_EXEC(tex_valtonor_exec, tex_valtonor_vector)

/* --- Procedural textures --------------------------------------------------------------- */

#define PROC_COLOURS                                                    \
  SOCK(SOCK_RGBA, "Color 1", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),       \
      SOCK(SOCK_RGBA, "Color 2", 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f)

static bNodeSocketType tex_clouds_in[] = {
    PROC_COLOURS, SOCK(SOCK_VALUE, "Size", 0.25f, 0, 0, 0, 0.0001f, 2.0f), NODE_SOCK_END};
// Shared by Wood, Marble and Stucci, which tex_proc_params handles in one case.
static bNodeSocketType tex_wood_in[] = {
    PROC_COLOURS, SOCK(SOCK_VALUE, "Size", 0.25f, 0, 0, 0, 0.0001f, 2.0f),
    SOCK(SOCK_VALUE, "Turbulence", 5.0f, 0, 0, 0, 0.0f, 200.0f), NODE_SOCK_END};
// There is no Size socket here, so Turbulence sits at index 2 and not 3 as in tex_wood_in.
static bNodeSocketType tex_magic_in[] = {
    PROC_COLOURS, SOCK(SOCK_VALUE, "Turbulence", 5.0f, 0, 0, 0, 0.0f, 200.0f), NODE_SOCK_END};
// Used by Blend and Noise, which have no settings beyond the two colours.
static bNodeSocketType tex_plain_in[] = {PROC_COLOURS, NODE_SOCK_END};
// The order fixes the indices 2 to 6 read in tex_proc_params; a socket inserted here shifts every
// one after it.
static bNodeSocketType tex_musgrave_in[] = {
    PROC_COLOURS,
    SOCK(SOCK_VALUE, "H", 1.0f, 0, 0, 0, 0.0001f, 2.0f),
    SOCK(SOCK_VALUE, "Lacunarity", 2.0f, 0, 0, 0, 0.0f, 6.0f),
    SOCK(SOCK_VALUE, "Octaves", 2.0f, 0, 0, 0, 0.0f, 8.0f),
    SOCK(SOCK_VALUE, "iScale", 1.0f, 0, 0, 0, 0.0f, 10.0f),
    SOCK(SOCK_VALUE, "Size", 0.25f, 0, 0, 0, 0.0001f, 2.0f),
    NODE_SOCK_END};
// Read by position as inputs 2 to 7, with iScale and Size last.
static bNodeSocketType tex_voronoi_in[] = {
    PROC_COLOURS,
    SOCK(SOCK_VALUE, "W1", 1.0f, 0, 0, 0, -2.0f, 2.0f),
    SOCK(SOCK_VALUE, "W2", 0.0f, 0, 0, 0, -2.0f, 2.0f),
    SOCK(SOCK_VALUE, "W3", 0.0f, 0, 0, 0, -2.0f, 2.0f),
    SOCK(SOCK_VALUE, "W4", 0.0f, 0, 0, 0, -2.0f, 2.0f),
    SOCK(SOCK_VALUE, "iScale", 1.0f, 0, 0, 0, 0.01f, 10.0f),
    SOCK(SOCK_VALUE, "Size", 0.25f, 0, 0, 0, 0.0001f, 4.0f),
    NODE_SOCK_END};
static bNodeSocketType tex_distnoise_in[] = {
    PROC_COLOURS, SOCK(SOCK_VALUE, "Size", 0.25f, 0, 0, 0, 0.0001f, 2.0f),
    SOCK(SOCK_VALUE, "Distortion", 1.0f, 0, 0, 0, 0.0f, 10.0f), NODE_SOCK_END};
// For the types with a normal output. tex_proc_exec looks at the number of outputs to decide
// whether to install the normal delegate.
static bNodeSocketType tex_proc_out2[] = {OSOCK(SOCK_RGBA, "Color", 1.0f, 0.0f, 0.0f, 1.0f),
                                          OSOCK(SOCK_VECTOR, "Normal", 0.0f, 0.0f, 1.0f, 0.0f),
                                          NODE_SOCK_END};
static bNodeSocketType tex_proc_out1[] = {OSOCK(SOCK_RGBA, "Color", 1.0f, 0.0f, 0.0f, 1.0f),
                                          NODE_SOCK_END};

// Overwrites settings in tex with the values of the node's inputs. Inputs 0 and 1 are the two
// colours, so settings start at 2. They are evaluated at the current point, so a linked setting
// can vary across the picture. Kinds without a case keep their stored settings.
static void tex_proc_params(Tex *tex, int kind, bNodeStack **in, TexNodeParams *p, short thread)
{
  auto v = [&](int i) { return QKE_node_tex_input_value(in[i], p, thread); };
  switch (kind) {
    case TEX_CLOUDS:
      tex->noisesize = v(2);
      break;
    case TEX_WOOD:
    case TEX_MARBLE:
    case TEX_STUCCI:
      tex->noisesize = v(2);
      tex->turbul = v(3);
      break;
    case TEX_MAGIC:
      tex->turbul = v(2);
      break;
    case TEX_MUSGRAVE:
      tex->mg_H = v(2);
      tex->mg_lacunarity = v(3);
      tex->mg_octaves = v(4);
      tex->ns_outscale = v(5);
      tex->noisesize = v(6);
      break;
    case TEX_VORONOI:
      tex->vn_w1 = v(2);
      tex->vn_w2 = v(3);
      tex->vn_w3 = v(4);
      tex->vn_w4 = v(5);
      tex->ns_outscale = v(6);
      tex->noisesize = v(7);
      break;
    case TEX_DISTNOISE:
      tex->noisesize = v(2);
      tex->dist_amount = v(3);
      break;
  }
}

// Does the work for both outputs of the procedural nodes: copies the stored texture, fills in the
// inputs, samples it, and delivers either the colour or the normal. Without a stored texture, out
// is left untouched.
static void tex_proc_sample(float *out, TexNodeParams *p, bNode *node, bNodeStack **in,
                            short thread, bool normal_output)
{
  const Tex *stored = static_cast<const Tex *>(node->storage);
  if (!stored) {
    return;
  }
  Tex tex = *stored; /* threads never write the node's record */
  float col1[4], col2[4];
  QKE_node_tex_input_rgba(col1, in[0], p, thread);
  QKE_node_tex_input_rgba(col2, in[1], p, thread);
  // The registered type numbers are the texture kinds plus 500, so Voronoi, 512, becomes 12 here.
  // tex_proc_init uses the same rule, and both depend on the numbers in the registration table.
  tex_proc_params(&tex, node->type - 500, in, p, thread);
  TextureSampleResult texres = {};
  float nor[3] = {0.0f, 0.0f, 0.0f};
  // For the normal output, the evaluation writes straight into out. Otherwise the normal goes to a
  // scratch array that is not read.
  texres.normal = normal_output ? out : nor;
  float co[3] = {p->co[0], p->co[1], p->co[2]};
  const int retval = texture_evaluate_with_slot(&tex, co, p->dxt, p->dyt, p->osatex, &texres,
                                                thread, 0, p->shi, p->mtex);
  // Must come before the colour is stored, which would overwrite the normal just written to out.
  if (normal_output) {
    return;
  }
  if (retval & TEX_SAMPLE_COLOUR) {
    out[0] = texres.red;
    out[1] = texres.green;
    out[2] = texres.blue;
    out[3] = texres.alpha;
  }
  else {
    tex_mix_by_intensity(out, col1, col2, texres.intensity);
  }
}

// This function and tex_proc_normal exist because a delegate has no parameter for saying which
// output is wanted; each fixes the flag.
static void tex_proc_colour(float *out, TexNodeParams *p, bNode *node, bNodeStack **in,
                            short thread)
{
  tex_proc_sample(out, p, node, in, thread, false);
}

static void tex_proc_normal(float *out, TexNodeParams *p, bNode *node, bNodeStack **in,
                            short thread)
{
  tex_proc_sample(out, p, node, in, thread, true);
}

static void tex_proc_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  TexNodeCallData *cdata = static_cast<TexNodeCallData *>(data);
  QKE_node_tex_delegate_set(node, in, out[0], tex_proc_colour, cdata);
  // First and last are the same socket when the node has a single output, as with Blend, Magic and
  // Noise, and then there is no out[1] to fill.
  if (node->outputs.first != node->outputs.last) {
    QKE_node_tex_delegate_set(node, in, out[1], tex_proc_normal, cdata);
  }
}

static void tex_proc_init(bNode *node)
{
  Tex *tex = MEM_calloc_struct<Tex>("Tex");
  // Stored even when the allocation failed; tex_proc_sample checks for null.
  node->storage = tex;
  if (!tex) {
    return;
  }
  // Comes before the type and subtype are set, so that the defaults cannot replace them.
  QKE_texture_reset_defaults(tex);
  tex->type = short(node->type - 500);
  // Only Wood sets its own subtype; the other kinds keep the one from the defaults.
  if (tex->type == TEX_WOOD) {
    tex->stype = 2;
  }
}

/* --- Registration ---------------------------------------------------------------------- */

static bNodeType tex_type(int type, const char *name, short nclass, short flag, float w,
                          float minw, float maxw, bNodeSocketType *in, bNodeSocketType *out,
                          const char *storage, bNodeExecFn exec, void (*init)(bNode *) = nullptr,
                          int storage_kind = 0)
{
  // Builds one table entry. storage_kind must suit what init puts in node->storage: 1 for a plain
  // struct such as ColorBand, ImageUser or Tex, 2 for curves. With 0, the free and copy functions
  // stay as node_type_base set them.
  bNodeType t = node_type_base(type, name, nclass, flag, w, minw, maxw, in, out, storage, exec);
  t.initfunc = init;
  if (storage_kind == 1) {
    t.freestoragefunc = QKE_node_storage_free_standard;
    t.copystoragefunc = QKE_node_storage_copy_standard;
  }
  else if (storage_kind == 2) {
    t.freestoragefunc = QKE_node_storage_free_curves;
    t.copystoragefunc = QKE_node_storage_copy_curves;
  }
  return t;
}

// Defined outside this group of node types and declared here so that the registration below can
// add it.
const bNodeType *node_group_static_type(void);

// Adds every texture node type to the list: the group type first, then the table in its written
// order.
void QKE_node_texture_register_types(ListBase *list)
{
  // Short names that keep the table readable: O for nodes with options, P added for those that
  // also show a preview.
  const short O = NODE_OPTIONS, P = NODE_PREVIEW;
  QKE_node_type_register(list, node_group_static_type());
  const bNodeType types[] = {
      tex_type(TEX_NODE_MATH, "Math", NODE_CLASS_CONVERTOR, O, 120, 110, 160, tex_math_in,
               tex_value_out, "node_math", tex_math_exec),
      tex_type(TEX_NODE_MIX_RGB, "Mix", NODE_CLASS_OP_COLOR, O, 100, 60, 150, tex_mix_in,
               tex_colour_out, "", tex_mix_exec),
      tex_type(TEX_NODE_VALTORGB, "ColorRamp", NODE_CLASS_CONVERTOR, O, 240, 200, 300,
               tex_valtorgb_in, tex_colour_out, "ColorBand", tex_valtorgb_exec, tex_valtorgb_init,
               1),
      tex_type(TEX_NODE_RGBTOBW, "RGB to BW", NODE_CLASS_CONVERTOR, 0, 80, 40, 120,
               tex_rgbtobw_in, tex_val_out, "", tex_rgbtobw_exec),
      tex_type(TEX_NODE_VALTONOR, "Value to Normal", NODE_CLASS_CONVERTOR, O, 90, 80, 100,
               tex_valtonor_in, tex_normal_out, "", tex_valtonor_exec),
      tex_type(TEX_NODE_CURVE_RGB, "RGB Curves", NODE_CLASS_OP_COLOR, O, 200, 140, 320,
               tex_curve_rgb_in, tex_curve_rgb_out, "CurveMapping", tex_curve_rgb_exec,
               tex_curve_rgb_init, 2),
      tex_type(TEX_NODE_CURVE_TIME, "Time", NODE_CLASS_INPUT, O, 140, 100, 320, nullptr,
               tex_time_out, "CurveMapping", tex_time_exec, node_curve_time_init, 2),
      tex_type(TEX_NODE_INVERT, "Invert", NODE_CLASS_OP_COLOR, O, 90, 80, 100, tex_invert_in,
               tex_colour_out, "", tex_invert_exec),
      tex_type(TEX_NODE_HUE_SAT, "Hue Saturation Value", NODE_CLASS_OP_COLOR, O, 150, 80, 250,
               tex_hue_sat_in, tex_colour_out, "", tex_hue_sat_exec),
      tex_type(TEX_NODE_COORD, "Coordinates", NODE_CLASS_INPUT, O, 120, 110, 160, nullptr,
               tex_coord_out, "node_coord", tex_coord_exec),
      tex_type(TEX_NODE_DISTANCE, "Distance", NODE_CLASS_CONVERTOR, O, 120, 110, 160,
               tex_distance_in, tex_value_out, "node_distance", tex_distance_exec),
      tex_type(TEX_NODE_COMPOSE, "Compose RGBA", NODE_CLASS_OP_COLOR, 0, 100, 60, 150,
               tex_compose_in, tex_colour_out, "", tex_compose_exec),
      tex_type(TEX_NODE_DECOMPOSE, "Decompose RGBA", NODE_CLASS_OP_COLOR, 0, 100, 60, 150,
               tex_decompose_in, tex_decompose_out, "", tex_decompose_exec),
      node_texture_type_output(),
      node_texture_type_viewer(),
      tex_type(TEX_NODE_CHECKER, "Checker", NODE_CLASS_PATTERN, O | P, 100, 60, 150,
               tex_checker_in, tex_colour_out, "", tex_checker_exec),
      tex_type(TEX_NODE_TEXTURE, "Texture", NODE_CLASS_INPUT, O | P, 120, 80, 240,
               tex_texture_in, tex_texture_out, "", tex_texture_exec),
      tex_type(TEX_NODE_BRICKS, "Bricks", NODE_CLASS_PATTERN, O | P, 150, 60, 150, tex_bricks_in,
               tex_colour_out, "", tex_bricks_exec, tex_bricks_init),
      tex_type(TEX_NODE_IMAGE, "Image", NODE_CLASS_INPUT, O | P, 120, 80, 300, nullptr,
               tex_image_out, "ImageUser", tex_image_exec, tex_image_init, 1),
      tex_type(TEX_NODE_ROTATE, "Rotate", NODE_CLASS_DISTORT, O, 90, 80, 100, tex_rotate_in,
               tex_colour_out, "", tex_rotate_exec),
      tex_type(TEX_NODE_TRANSLATE, "Translate", NODE_CLASS_DISTORT, O, 90, 80, 100,
               tex_translate_in, tex_colour_out, "", tex_translate_exec),
      tex_type(TEX_NODE_SCALE, "Scale", NODE_CLASS_DISTORT, O, 90, 80, 100, tex_scale_in,
               tex_colour_out, "", tex_scale_exec),
      tex_type(TEX_NODE_AT, "At", NODE_CLASS_DISTORT, 0, 100, 60, 150, tex_at_in, tex_at_out, "",
               tex_at_exec),
      tex_type(512, "Voronoi", NODE_CLASS_TEXTURE, O | P, 140, 80, 140, tex_voronoi_in,
               tex_proc_out2, "Tex", tex_proc_exec, tex_proc_init, 1),
      tex_type(505, "Blend", NODE_CLASS_TEXTURE, O | P, 140, 80, 140, tex_plain_in,
               tex_proc_out1, "Tex", tex_proc_exec, tex_proc_init, 1),
      tex_type(504, "Magic", NODE_CLASS_TEXTURE, O | P, 140, 80, 140, tex_magic_in,
               tex_proc_out1, "Tex", tex_proc_exec, tex_proc_init, 1),
      tex_type(503, "Marble", NODE_CLASS_TEXTURE, O | P, 140, 80, 140, tex_wood_in,
               tex_proc_out2, "Tex", tex_proc_exec, tex_proc_init, 1),
      tex_type(501, "Clouds", NODE_CLASS_TEXTURE, O | P, 140, 80, 140, tex_clouds_in,
               tex_proc_out2, "Tex", tex_proc_exec, tex_proc_init, 1),
      tex_type(502, "Wood", NODE_CLASS_TEXTURE, O | P, 140, 80, 140, tex_wood_in, tex_proc_out2,
               "Tex", tex_proc_exec, tex_proc_init, 1),
      tex_type(511, "Musgrave", NODE_CLASS_TEXTURE, O | P, 140, 80, 140, tex_musgrave_in,
               tex_proc_out2, "Tex", tex_proc_exec, tex_proc_init, 1),
      tex_type(507, "Noise", NODE_CLASS_TEXTURE, O | P, 140, 80, 140, tex_plain_in,
               tex_proc_out1, "Tex", tex_proc_exec, tex_proc_init, 1),
      tex_type(506, "Stucci", NODE_CLASS_TEXTURE, O | P, 140, 80, 140, tex_wood_in,
               tex_proc_out2, "Tex", tex_proc_exec, tex_proc_init, 1),
      tex_type(513, "Distorted Noise", NODE_CLASS_TEXTURE, O | P, 140, 80, 140, tex_distnoise_in,
               tex_proc_out2, "Tex", tex_proc_exec, tex_proc_init, 1),
  };
  // Guards against an entry being added or dropped by accident, so the number must be updated with
  // the table. The group type is registered separately and is not counted.
  static_assert(sizeof(types) / sizeof(types[0]) == 33);
  for (const bNodeType &t : types) {
    QKE_node_type_register(list, &t);
  }
}
