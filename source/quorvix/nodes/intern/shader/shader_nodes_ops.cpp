/* Shader nodes that transform values: colour, vector and converter nodes. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "GPU_material.h"
#include "MEM_guardedalloc.h"
#include "QKE_colorband.h"
#include "QKE_colortools.h"
#include "QKE_material_render.h"
#include "QKE_texture.h"
#include "QVI_math_color.h"
#include "QVI_math_vector.h"
#include "colortools_types.h"
#include "node_intern.h"
#include "shader_nodes.h"
#include "texture_types.h"
#include "node_socket_templates.h"

// Supplies the colour, vector and converter nodes for shader trees, each in two forms: an exec
// function that computes on the CPU stack and a gpu function that links a named GPU function with
// the same sockets. An exec function reads its inputs by position in the socket table and writes
// into the output stack entries. Per-node settings live in custom1 or in a storage block that an
// init function creates, and both forms read the same setting, so the two must be changed
// together. At the end, node_shader_type_op ties tables, functions and storage handlers into one
// type record per node.
void node_mix_colour(int mode, float col[3], float fac, const float other[3])
{
  // The three pointers address the neighbouring components of col, so the mix happens in place and
  // the caller's first colour is overwritten by the result.
  QKE_color_mix_by_mode(mode, col, col + 1, col + 2, fac, other);
}

// Shifts hue, scales saturation and value, then blends the result with the original colour by fac.
// A hue of 0.5 means no shift, because 0.5 is subtracted before adding. Each output channel is
// written after the conversion is finished and reads only its own channel of col, so out and col
// may be the same array. The factor is not limited here: a value above 1 pushes past the adjusted
// colour.
void node_hue_sat_apply(float out[4], const float col[4], float hue, float sat, float val,
                        float fac, bool clamp)
{
  float h, s, v, r, g, b;
  QVI_color_rgb_to_hsv(col[0], col[1], col[2], &h, &s, &v);
  h += hue - 0.5f;
  // Hue is circular, so a result outside 0 to 1 is brought back by one turn. With h 0.9 and hue
  // 0.8 the sum is 1.2, which becomes 0.2. One turn is enough while both values lie in 0 to 1,
  // since the shift is then at most half a turn either way.
  if (h > 1.0f) {
    h -= 1.0f;
  }
  else if (h < 0.0f) {
    h += 1.0f;
  }
  s *= sat;
  v *= val;
  // Without clamping, a bright colour keeps a value above 1 and a strong saturation factor can
  // push s above 1; callers that need a displayable range must ask for the clamp.
  if (clamp) {
    s = std::clamp(s, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
  }
  QVI_color_hsv_to_rgb(h, s, v, &r, &g, &b);
  out[0] = (1.0f - fac) * col[0] + fac * r;
  out[1] = (1.0f - fac) * col[1] + fac * g;
  out[2] = (1.0f - fac) * col[2] + fac * b;
  // Alpha takes no part in the adjustment or in the blend.
  out[3] = col[3];
}

/* --- Mix ------------------------------------------------------------------------------- */

static bNodeSocketType sh_mix_in[] = {
    SOCK(SOCK_VALUE, "Fac", 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Color1", 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Color2", 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType sh_mix_out[] = {OSOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f),
                                       NODE_SOCK_END};

// Mixes the second colour into the first with the blend mode in custom1. The inputs are copied
// into local arrays first because the mix overwrites its first colour, and the stack entry of that
// input must keep its value for other readers.
static void sh_mix_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  float fac, col[4], col2[4];
  QKE_node_stack_get_vector(&fac, SOCK_VALUE, in[0]);
  // A linked factor can carry a number outside the socket's range, so it is limited before it
  // reaches the blend.
  fac = std::clamp(fac, 0.0f, 1.0f);
  QKE_node_stack_get_vector(col, SOCK_RGBA, in[1]);
  QKE_node_stack_get_vector(col2, SOCK_RGBA, in[2]);
  node_mix_colour(node->custom1, col, fac, col2);
  // Three floats are copied, so the fourth component of the output entry stays as it was.
  std::memcpy(out[0]->vec, col, 3 * sizeof(float));
}

// Indexed directly by custom1, the same number that sh_mix_exec gives to the CPU mix. The order is
// therefore part of the meaning of a mode: 5 selects "mix_div", for example, and an entry inserted
// in the middle would shift each later mode on the GPU side.
static const char *const sh_mix_gpu_names[] = {
    "mix_blend", "mix_add",   "mix_mult", "mix_sub", "mix_screen", "mix_div",
    "mix_diff",  "mix_dark",  "mix_light", "mix_overlay", "mix_dodge", "mix_burn",
    "mix_hue",   "mix_sat",   "mix_val",  "mix_color", "mix_soft", "mix_linear"};

static int sh_mix_gpu(GPUMaterial *mat, bNode *node, GPUStackSlot *in, GPUStackSlot *out)
{
  // The upper bound is the last index of the name table and has to grow with it. A mode outside
  // the table returns 0 and links nothing.
  if (node->custom1 < 0 || node->custom1 > 17) {
    return 0;
  }
  return GPU_stack_link(mat, sh_mix_gpu_names[node->custom1], in, out);
}

/* --- ColorRamp ------------------------------------------------------------------------- */

static bNodeSocketType sh_valtorgb_in[] = {
    SOCK(SOCK_VALUE, "Fac", 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType sh_valtorgb_out[] = {OSOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f),
                                            OSOCK(SOCK_VALUE, "Alpha", 1.0f, 0.0f, 0.0f, 1.0f),
                                            NODE_SOCK_END};

// Looks the factor up in the colour band held in storage. Without a band both outputs keep what
// they held before.
static void sh_valtorgb_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  if (!node->storage) {
    return;
  }
  float fac;
  QKE_node_stack_get_vector(&fac, SOCK_VALUE, in[0]);
  QKE_colorband_evaluate(static_cast<ColorBand *>(node->storage), fac, out[0]->vec);
  // The band writes its alpha as the fourth component of the colour, so this copy must follow the
  // evaluation.
  out[1]->vec[0] = out[0]->vec[3];
}

static void sh_valtorgb_init(bNode *node)
{
  node->storage = QKE_colorband_create(1);
}

// The band is not evaluated per pixel on the GPU; it is baked into a table of size entries and
// passed as an extra texture argument after the sockets.
static int sh_valtorgb_gpu(GPUMaterial *mat, bNode *node, GPUStackSlot *in, GPUStackSlot *out)
{
  if (!node->storage) {
    return 0;
  }
  // Starting from null lets the check after the bake tell a filled table from one that was not
  // produced.
  float *array = nullptr;
  int size = 0;
  QKE_colorband_bake_table(static_cast<ColorBand *>(node->storage), &array, &size);
  if (!array) {
    return 0;
  }
  return GPU_stack_link(mat, "valtorgb", in, out, GPU_texture(size, array));
}

/* --- RGB to BW ------------------------------------------------------------------------- */

static bNodeSocketType sh_rgbtobw_in[] = {
    SOCK(SOCK_RGBA, "Color", 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType sh_rgbtobw_out[] = {OSOCK(SOCK_VALUE, "Val", 0.0f, 0.0f, 0.0f, 0.0f),
                                           NODE_SOCK_END};

// The weights add up to 1, so a grey keeps its level: 0.5 in all three channels gives 0.5, while
// pure green gives 0.45. Alpha is ignored.
static void sh_rgbtobw_exec(void *, bNode *, bNodeStack **in, bNodeStack **out)
{
  const float *c = in[0]->vec;
  out[0]->vec[0] = 0.35f * c[0] + 0.45f * c[1] + 0.2f * c[2];
}

static int sh_rgbtobw_gpu(GPUMaterial *mat, bNode *, GPUStackSlot *in, GPUStackSlot *out)
{
  return GPU_stack_link(mat, "rgbtobw", in, out);
}

/* --- Normal ---------------------------------------------------------------------------- */

static bNodeSocketType sh_normal_in[] = {
    SOCK(SOCK_VECTOR, "Normal", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType sh_normal_out[] = {OSOCK(SOCK_VECTOR, "Normal", 0.0f, 0.0f, 1.0f, 1.0f),
                                          OSOCK(SOCK_VALUE, "Dot", 1.0f, 0.0f, 0.0f, 1.0f),
                                          NODE_SOCK_END};

// The direction is not an input: it is the value stored on the node's own first output socket, so
// the outputs list must hold at least that socket. It is passed on unchanged, and the second
// output compares it with the incoming vector.
static void sh_normal_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  bNodeSocket *sock = static_cast<bNodeSocket *>(node->outputs.first);
  float vec[3];
  QKE_node_stack_get_vector(vec, SOCK_VECTOR, in[0]);
  std::memcpy(out[0]->vec, sock->ns.vec, 3 * sizeof(float));
  const float *n = sock->ns.vec;
  // The sign is flipped, so vectors that point against each other give a positive result: a stored
  // (0, 0, 1) with an incoming (0, 0, -1) yields 1. Neither vector is normalised here, so their
  // lengths scale the result.
  out[1]->vec[0] = -(n[0] * vec[0] + n[1] * vec[1] + n[2] * vec[2]);
}

// The stored direction goes in as a uniform, because the linked sockets alone would not carry a
// value that belongs to an output socket.
static int sh_normal_gpu(GPUMaterial *mat, bNode *node, GPUStackSlot *in, GPUStackSlot *out)
{
  bNodeSocket *sock = static_cast<bNodeSocket *>(node->outputs.first);
  return GPU_stack_link(mat, "normal", in, out, GPU_uniform(sock->ns.vec));
}

/* --- Mapping --------------------------------------------------------------------------- */

static bNodeSocketType sh_mapping_in[] = {
    SOCK(SOCK_VECTOR, "Vector", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType sh_mapping_out[] = {OSOCK(SOCK_VECTOR, "Vector", 0.0f, 0.0f, 1.0f, 1.0f),
                                           NODE_SOCK_END};

// Applies the stored matrix to the input and then limits the result per component. The limits act
// on the transformed vector, not on the input.
static void sh_mapping_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  const TexMapping *map = static_cast<const TexMapping *>(node->storage);
  if (!map) {
    return;
  }
  float v[3];
  QKE_node_stack_get_vector(v, SOCK_VECTOR, in[0]);
  float *r = out[0]->vec;
  for (int i = 0; i < 3; i++) {
    // The vector is multiplied as a row, and mat[3] holds the translation. With an identity upper
    // part and mat[3] of (1, 0, 0), the input (2, 0, 0) becomes (3, 0, 0).
    r[i] = map->mat[0][i] * v[0] + map->mat[1][i] * v[1] + map->mat[2][i] * v[2] + map->mat[3][i];
  }
  for (int i = 0; i < 3; i++) {
    // Flag bit 1 turns on the lower limit and bit 2 the upper one, independently. The upper limit
    // is tested last, so it wins if the two cross: with min 5 and max 2, a component of 0 goes to
    // 5 and then ends at 2.
    if ((map->flag & 1) && r[i] < map->min[i]) {
      r[i] = map->min[i];
    }
    if ((map->flag & 2) && r[i] > map->max[i]) {
      r[i] = map->max[i];
    }
  }
}

static void sh_mapping_init(bNode *node)
{
  node->storage = QKE_texmapping_create();
}

// Passes the matrix as the address of its first element and the two flag bits as 1.0 or 0.0. Both
// limits are handed over even when disabled; the two numbers tell whether they count.
static int sh_mapping_gpu(GPUMaterial *mat, bNode *node, GPUStackSlot *in, GPUStackSlot *out)
{
  TexMapping *map = static_cast<TexMapping *>(node->storage);
  if (!map) {
    return 0;
  }
  // These are static because their addresses are passed to GPU_uniform, and a static variable
  // keeps a valid address after the function returns. They are shared by all mapping nodes and
  // must keep these values.
  static float one = 1.0f, zero = 0.0f;
  return GPU_stack_link(mat, "mapping", in, out, GPU_uniform(&map->mat[0][0]),
                        GPU_uniform(map->min), GPU_uniform(map->max),
                        GPU_uniform((map->flag & 1) ? &one : &zero),
                        GPU_uniform((map->flag & 2) ? &one : &zero));
}

/* --- Curves ---------------------------------------------------------------------------- */

static bNodeSocketType sh_curve_vec_in[] = {
    SOCKN(SOCK_VALUE, "Fac", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_VECTOR, "Vector", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType sh_curve_vec_out[] = {
    OSOCK(SOCK_VECTOR, "Vector", 0.0f, 0.0f, 1.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType sh_curve_rgb_in[] = {
    SOCK(SOCK_VALUE, "Fac", 1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f),
    SOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType sh_curve_rgb_out[] = {OSOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 1.0f, 1.0f),
                                             NODE_SOCK_END};

// Sends each component through the curve of the same index. The vector is read from in[1] because
// the factor socket takes the first place in the table.
static void sh_curve_vec_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CurveMapping *cumap = static_cast<CurveMapping *>(node->storage);
  if (!cumap) {
    return;
  }
  float vec[3];
  QKE_node_stack_get_vector(vec, SOCK_VECTOR, in[1]);
  for (int i = 0; i < 3; i++) {
    out[0]->vec[i] = QKE_curvemapping_evaluate(cumap, i, vec[i]);
  }
}

static void sh_curve_vec_init(bNode *node)
{
  // Three curves, one per component, spanning -1 to 1 so that negative vector components fall
  // inside the curve range.
  node->storage = QKE_curvemapping_new(3, -1.0f, -1.0f, 1.0f, 1.0f);
}

/* The curves sampled into a table texture for the GLSL function name. */
static int sh_curves_gpu(GPUMaterial *mat, bNode *node, GPUStackSlot *in, GPUStackSlot *out,
                         const char *name)
{
  // One null test covers both ways to end up without a table: a node with no storage, where the
  // call is skipped, and a table that was not filled.
  float *array = nullptr;
  int size = 0;
  if (node->storage) {
    QKE_curvemapping_table_rgba(static_cast<CurveMapping *>(node->storage), &array, &size);
  }
  if (!array) {
    return 0;
  }
  return GPU_stack_link(mat, name, in, out, GPU_texture(size, array));
}

static int sh_curve_vec_gpu(GPUMaterial *mat, bNode *node, GPUStackSlot *in, GPUStackSlot *out)
{
  return sh_curves_gpu(mat, node, in, out, "curves_vec");
}

// Evaluates the curves at full strength into the output and then pulls the result back towards the
// input by the factor. The input is held in a local copy because the blend needs it after the
// output has been written.
static void sh_curve_rgb_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CurveMapping *cumap = static_cast<CurveMapping *>(node->storage);
  if (!cumap) {
    return;
  }
  float fac, vec[4];
  QKE_node_stack_get_vector(&fac, SOCK_VALUE, in[0]);
  QKE_node_stack_get_vector(vec, SOCK_RGBA, in[1]);
  QKE_curvemapping_evaluate_rgb(cumap, out[0]->vec, vec);
  // At a factor of 1 the curve result already is the answer. Otherwise, with an input of 0.4, a
  // curve result of 0.8 and a factor of 0.25, the channel becomes 0.4 + 0.25 * 0.4 = 0.5. The
  // factor is not limited here.
  if (fac != 1.0f) {
    for (int i = 0; i < 3; i++) {
      out[0]->vec[i] = vec[i] + fac * (out[0]->vec[i] - vec[i]);
    }
  }
}

static void sh_curve_rgb_init(bNode *node)
{
  // Four curves here, against three for the vector node, and a range of 0 to 1 to suit colours.
  node->storage = QKE_curvemapping_new(4, 0.0f, 0.0f, 1.0f, 1.0f);
}

static int sh_curve_rgb_gpu(GPUMaterial *mat, bNode *node, GPUStackSlot *in, GPUStackSlot *out)
{
  return sh_curves_gpu(mat, node, in, out, "curves_rgb");
}

/* --- Math ------------------------------------------------------------------------------ */

static bNodeSocketType sh_math_in[] = {
    SOCK(SOCK_VALUE, "Value", 0.5f, 0.5f, 0.5f, 1.0f, -100.0f, 100.0f),
    SOCK(SOCK_VALUE, "Value", 0.5f, 0.5f, 0.5f, 1.0f, -100.0f, 100.0f), NODE_SOCK_END};
static bNodeSocketType sh_math_out[] = {OSOCK(SOCK_VALUE, "Value", 0.0f, 0.0f, 0.0f, 0.0f),
                                        NODE_SOCK_END};

// Computes one operation and returns 1, or returns 0 for an unknown number and leaves out
// untouched. Inputs for which an operation has no usable result are mapped to 0 in the cases that
// test for them. The case numbers must stay in step with sh_math_gpu_names, which is indexed by
// the same value.
int node_math_apply(int operation, float a, float b, bool single_from_b, float *out)
{
  // Operations with one operand work on x, those with two on a and b. The caller decides which
  // input x comes from, so this function needs to know nothing about links.
  const float x = single_from_b ? b : a;
  switch (operation) {
    case 0:
      *out = a + b;
      return 1;
    case 1:
      *out = a - b;
      return 1;
    case 2:
      *out = a * b;
      return 1;
    // A zero divisor gives 0 instead of an infinity or NaN that would spread through the later
    // nodes.
    case 3:
      *out = b == 0.0f ? 0.0f : a / b;
      return 1;
    case 4:
      *out = std::sin(x);
      return 1;
    case 5:
      *out = std::cos(x);
      return 1;
    case 6:
      *out = std::tan(x);
      return 1;
    // Arc sine and arc cosine are defined only from -1 to 1. Outside that range, and for NaN,
    // which fails both comparisons, the result is 0.
    case 7:
      *out = (x <= 1.0f && x >= -1.0f) ? std::asin(x) : 0.0f;
      return 1;
    case 8:
      *out = (x <= 1.0f && x >= -1.0f) ? std::acos(x) : 0.0f;
      return 1;
    case 9:
      *out = std::atan(x);
      return 1;
    // A negative base gives 0 whatever the exponent, since a fractional power of it has no real
    // value.
    case 10:
      *out = a >= 0.0f ? std::pow(a, b) : 0.0f;
      return 1;
    // The logarithm of a to the base b, so 8 and 2 give 3. Both must be above zero, or the result
    // is 0.
    case 11:
      *out = (a > 0.0f && b > 0.0f) ? std::log(a) / std::log(b) : 0.0f;
      return 1;
    case 12:
      *out = std::min(a, b);
      return 1;
    case 13:
      *out = std::max(a, b);
      return 1;
    case 14:
      *out = float(int(x + 0.5f));
      return 1;
    // Both comparisons are strict: equal inputs give 0 here and in the next case as well.
    case 15:
      *out = a < b ? 1.0f : 0.0f;
      return 1;
    case 16:
      *out = a > b ? 1.0f : 0.0f;
      return 1;
  }
  return 0;
}

// Reads both inputs even for operations that use one, because the choice between them is made
// inside node_math_apply. An unknown operation leaves the output entry as it was.
static void sh_math_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  float a, b;
  QKE_node_stack_get_vector(&a, SOCK_VALUE, in[0]);
  QKE_node_stack_get_vector(&b, SOCK_VALUE, in[1]);
  /* The single-operand operations read the second input only when it alone is linked. */
  const bool from_b = !in[0]->hasinput && in[1]->hasinput;
  node_math_apply(node->custom1, a, b, from_b, out[0]->vec);
}

static const char *const sh_math_gpu_names[] = {
    "math_add",  "math_subtract", "math_multiply", "math_divide", "math_sine",
    "math_cosine", "math_tangent", "math_asin",    "math_acos",   "math_atan",
    "math_pow",  "math_log",      "math_min",      "math_max",    "math_round",
    "math_less_than", "math_greater_than"};

static int sh_math_gpu(GPUMaterial *mat, bNode *node, GPUStackSlot *in, GPUStackSlot *out)
{
  const int op = node->custom1;
  if (op < 0 || op > 16) {
    return 0;
  }
  // These are the operations that use x in node_math_apply, and they are linked with one input
  // instead of the whole socket list. The second input is taken only when it is linked and the
  // first is not, the same rule as in sh_math_exec. An added single-operand operation must be
  // listed here too.
  if ((op >= 4 && op <= 9) || op == 14) {
    const int which = (!in[0].link && in[1].link) ? 1 : 0;
    return GPU_link(mat, sh_math_gpu_names[op], GPU_socket(&in[which]), &out[0].link);
  }
  return GPU_stack_link(mat, sh_math_gpu_names[op], in, out);
}

/* --- Vector Math ----------------------------------------------------------------------- */

static bNodeSocketType sh_vect_math_in[] = {
    SOCK(SOCK_VECTOR, "Vector", 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VECTOR, "Vector", 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType sh_vect_math_out[] = {
    OSOCK(SOCK_VECTOR, "Vector", 0.0f, 0.0f, 0.0f, 0.0f),
    OSOCK(SOCK_VALUE, "Value", 0.0f, 0.0f, 0.0f, 0.0f), NODE_SOCK_END};

// Each operation fills the vector output, the value output or both; what it does not write keeps
// its previous content. The inputs are local copies, so writing v component by component cannot
// disturb a later read.
static void sh_vect_math_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  float a[3], b[3];
  QKE_node_stack_get_vector(a, SOCK_VECTOR, in[0]);
  QKE_node_stack_get_vector(b, SOCK_VECTOR, in[1]);
  float *v = out[0]->vec;
  switch (node->custom1) {
    case 0:
    case 1:
      for (int i = 0; i < 3; i++) {
        v[i] = node->custom1 == 0 ? a[i] + b[i] : a[i] - b[i];
      }
      // For add and subtract the value output is the mean of the absolute components: a result of
      // (1, 2, -3) gives 2.
      out[1]->vec[0] = (std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2])) / 3.0f;
      break;
    // The average is a direction: the sum is normalised, so halving it first would change nothing
    // in the vector.
    case 2:
      for (int i = 0; i < 3; i++) {
        v[i] = a[i] + b[i];
      }
      out[1]->vec[0] = QVI_v3_normalize(v);
      break;
    // A dot product has no vector result, so only the value output is written.
    case 3:
      out[1]->vec[0] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
      break;
    // The order of operands matters: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping them
    // flips the sign. The result is then normalised.
    case 4:
      v[0] = a[1] * b[2] - a[2] * b[1];
      v[1] = a[2] * b[0] - a[0] * b[2];
      v[2] = a[0] * b[1] - a[1] * b[0];
      out[1]->vec[0] = QVI_v3_normalize(v);
      break;
    // Normalise takes one operand, chosen by the same link rule as in the Math node. It is copied
    // to the output first because the normalisation works in place.
    case 5: {
      const float *src = (!in[0]->hasinput && in[1]->hasinput) ? b : a;
      std::memcpy(v, src, 3 * sizeof(float));
      out[1]->vec[0] = QVI_v3_normalize(v);
      break;
    }
  }
}

static int sh_vect_math_gpu(GPUMaterial *mat, bNode *node, GPUStackSlot *in, GPUStackSlot *out)
{
  static const char *const names[] = {"vec_math_add", "vec_math_sub", "vec_math_average",
                                      "vec_math_dot", "vec_math_cross"};
  const int op = node->custom1;
  if (op >= 0 && op <= 4) {
    return GPU_stack_link(mat, names[op], in, out);
  }
  // Normalise is kept out of the name table because it links a single chosen input, and both
  // outputs then have to be named explicitly.
  if (op == 5) {
    const int which = (!in[0].link && in[1].link) ? 1 : 0;
    return GPU_link(mat, "vec_math_normalize", GPU_socket(&in[which]), &out[0].link,
                    &out[1].link);
  }
  return 0;
}

/* --- Squeeze, Invert, Separate and Combine, Hue Saturation Value ----------------------- */

static bNodeSocketType sh_squeeze_in[] = {
    SOCK(SOCK_VALUE, "Value", 0.0f, 0.0f, 0.0f, 0.0f, -100.0f, 100.0f),
    SOCK(SOCK_VALUE, "Width", 1.0f, 0.0f, 0.0f, 0.0f, -100.0f, 100.0f),
    SOCK(SOCK_VALUE, "Center", 0.0f, 0.0f, 0.0f, 0.0f, -100.0f, 100.0f), NODE_SOCK_END};
static bNodeSocketType sh_squeeze_out[] = {OSOCK(SOCK_VALUE, "Value", 0.5f, 0.0f, 0.0f, 0.0f),
                                           NODE_SOCK_END};

// A logistic curve that maps any value into 0 to 1. At the centre the exponent is 0 and the result
// 0.5; one unit above it with a width of 1 gives about 0.73. A larger width makes the step
// steeper, a width of 0 gives 0.5 everywhere, and a negative one mirrors the curve.
static void sh_squeeze_exec(void *, bNode *, bNodeStack **in, bNodeStack **out)
{
  float v, w, c;
  QKE_node_stack_get_vector(&v, SOCK_VALUE, in[0]);
  QKE_node_stack_get_vector(&w, SOCK_VALUE, in[1]);
  QKE_node_stack_get_vector(&c, SOCK_VALUE, in[2]);
  out[0]->vec[0] = 1.0f / (1.0f + std::pow(2.71828183f, -((v - c) * w)));
}

static int sh_squeeze_gpu(GPUMaterial *mat, bNode *, GPUStackSlot *in, GPUStackSlot *out)
{
  return GPU_stack_link(mat, "squeeze", in, out);
}

static bNodeSocketType sh_invert_in[] = {
    SOCK(SOCK_VALUE, "Fac", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType sh_invert_out[] = {OSOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f),
                                          NODE_SOCK_END};

// Blends each channel with its complement, leaving alpha unwritten. With a factor of 0.25 a
// channel of 0.2 becomes 0.15 + 0.2 = 0.35. Factors of 1 and above all give the full inverse,
// while a negative factor is used as it is.
static void sh_invert_exec(void *, bNode *, bNodeStack **in, bNodeStack **out)
{
  const float f = in[0]->vec[0];
  const float *c = in[1]->vec;
  for (int i = 0; i < 3; i++) {
    out[0]->vec[i] = f >= 1.0f ? 1.0f - c[i] : c[i] * (1.0f - f) + (1.0f - c[i]) * f;
  }
}

static int sh_invert_gpu(GPUMaterial *mat, bNode *, GPUStackSlot *in, GPUStackSlot *out)
{
  return GPU_stack_link(mat, "invert", in, out);
}

static bNodeSocketType sh_seprgb_in[] = {
    SOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType sh_seprgb_out[] = {OSOCK(SOCK_VALUE, "R", 0.0f, 0.0f, 0.0f, 0.0f),
                                          OSOCK(SOCK_VALUE, "G", 0.0f, 0.0f, 0.0f, 0.0f),
                                          OSOCK(SOCK_VALUE, "B", 0.0f, 0.0f, 0.0f, 0.0f),
                                          NODE_SOCK_END};

// Output i receives channel i, so the order of the output table decides which socket carries red,
// green and blue. Alpha is dropped.
static void sh_seprgb_exec(void *, bNode *, bNodeStack **in, bNodeStack **out)
{
  for (int i = 0; i < 3; i++) {
    out[i]->vec[0] = in[0]->vec[i];
  }
}

static int sh_seprgb_gpu(GPUMaterial *mat, bNode *, GPUStackSlot *in, GPUStackSlot *out)
{
  return GPU_stack_link(mat, "separate_rgb", in, out);
}

static bNodeSocketType sh_combrgb_in[] = {
    SOCK(SOCK_VALUE, "R", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "G", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "B", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType sh_combrgb_out[] = {OSOCK(SOCK_RGBA, "Image", 0.8f, 0.8f, 0.8f, 1.0f),
                                           NODE_SOCK_END};

// The reverse of sh_seprgb_exec. The alpha of the output entry is not written.
static void sh_combrgb_exec(void *, bNode *, bNodeStack **in, bNodeStack **out)
{
  for (int i = 0; i < 3; i++) {
    out[0]->vec[i] = in[i]->vec[0];
  }
}

static int sh_combrgb_gpu(GPUMaterial *mat, bNode *, GPUStackSlot *in, GPUStackSlot *out)
{
  return GPU_stack_link(mat, "combine_rgb", in, out);
}

// The order fixes the indices that sh_hue_sat_exec reads, with the colour last at in[4]. The
// defaults for hue, saturation and value are the neutral 0.5, 1 and 1, so an unedited node passes
// its colour through.
static bNodeSocketType sh_hue_sat_in[] = {
    SOCK(SOCK_VALUE, "Hue", 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_VALUE, "Saturation", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f),
    SOCK(SOCK_VALUE, "Value", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f),
    SOCK(SOCK_VALUE, "Fac", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    SOCK(SOCK_RGBA, "Color", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType sh_hue_sat_out[] = {OSOCK(SOCK_RGBA, "Color", 0.0f, 0.0f, 0.0f, 1.0f),
                                           NODE_SOCK_END};

static void sh_hue_sat_exec(void *, bNode *, bNodeStack **in, bNodeStack **out)
{
  const float hue = in[0]->vec[0], sat = in[1]->vec[0], val = in[2]->vec[0];
  const float fac = in[3]->vec[0];
  const float *col = in[4]->vec;
  // With nothing to change, the colour is copied exactly, alpha included. A trip through HSV and
  // back could alter it slightly by rounding.
  if (fac == 0.0f || (hue == 0.5f && sat == 1.0f && val == 1.0f)) {
    std::memcpy(out[0]->vec, col, 4 * sizeof(float));
    return;
  }
  // No clamping is asked for, so colours brighter than 1 survive the node.
  node_hue_sat_apply(out[0]->vec, col, hue, sat, val, fac, false);
}

static int sh_hue_sat_gpu(GPUMaterial *mat, bNode *, GPUStackSlot *in, GPUStackSlot *out)
{
  return GPU_stack_link(mat, "hue_sat", in, out);
}

/* --- Registration ---------------------------------------------------------------------- */

static bNodeType with_gpu(bNodeType t, bNodeGPUFn gpu)
{
  // The record is taken and returned by value, which lets these helpers be nested around
  // node_type_base in one expression.
  t.gpufunc = gpu;
  return t;
}

// Adds the three storage handlers as a set, so that creating, freeing and copying agree on the
// kind of block. The curves flag has to be true for nodes whose init function makes a
// CurveMapping; the others use the standard handlers.
static bNodeType with_storage(bNodeType t, void (*init)(bNode *), bool curves)
{
  t.initfunc = init;
  t.freestoragefunc = curves ? QKE_node_storage_free_curves : QKE_node_storage_free_standard;
  t.copystoragefunc = curves ? QKE_node_storage_copy_curves : QKE_node_storage_copy_standard;
  return t;
}

// Builds the record for one node type on each call and keeps no state. Nodes that hold data in
// storage go through with_storage; the rest keep their setting, if they have one, in custom1 or on
// a socket.
bNodeType node_shader_type_op(int type)
{
  switch (type) {
    case SH_NODE_MIX_RGB:
      return with_gpu(node_type_base(type, "Mix", NODE_CLASS_OP_COLOR, NODE_OPTIONS, 100, 60, 150,
                                     sh_mix_in, sh_mix_out, "", sh_mix_exec),
                      sh_mix_gpu);
    case SH_NODE_VALTORGB:
      return with_gpu(with_storage(node_type_base(type, "ColorRamp", NODE_CLASS_CONVERTOR,
                                                  NODE_OPTIONS, 240, 200, 300, sh_valtorgb_in,
                                                  sh_valtorgb_out, "ColorBand", sh_valtorgb_exec),
                                   sh_valtorgb_init, false),
                      sh_valtorgb_gpu);
    case SH_NODE_RGBTOBW:
      return with_gpu(node_type_base(type, "RGB to BW", NODE_CLASS_CONVERTOR, 0, 80, 40, 120,
                                     sh_rgbtobw_in, sh_rgbtobw_out, "", sh_rgbtobw_exec),
                      sh_rgbtobw_gpu);
    case SH_NODE_NORMAL:
      return with_gpu(node_type_base(type, "Normal", NODE_CLASS_OP_VECTOR, NODE_OPTIONS, 100, 60,
                                     200, sh_normal_in, sh_normal_out, "", sh_normal_exec),
                      sh_normal_gpu);
    case SH_NODE_MAPPING:
      return with_gpu(with_storage(node_type_base(type, "Mapping", NODE_CLASS_OP_VECTOR,
                                                  NODE_OPTIONS, 240, 160, 320, sh_mapping_in,
                                                  sh_mapping_out, "TexMapping", sh_mapping_exec),
                                   sh_mapping_init, false),
                      sh_mapping_gpu);
    case SH_NODE_CURVE_VEC:
      return with_gpu(
          with_storage(node_type_base(type, "Vector Curves", NODE_CLASS_OP_VECTOR, NODE_OPTIONS,
                                      200, 140, 320, sh_curve_vec_in, sh_curve_vec_out,
                                      "CurveMapping", sh_curve_vec_exec),
                       sh_curve_vec_init, true),
          sh_curve_vec_gpu);
    case SH_NODE_CURVE_RGB:
      return with_gpu(
          with_storage(node_type_base(type, "RGB Curves", NODE_CLASS_OP_COLOR, NODE_OPTIONS, 200,
                                      140, 320, sh_curve_rgb_in, sh_curve_rgb_out,
                                      "CurveMapping", sh_curve_rgb_exec),
                       sh_curve_rgb_init, true),
          sh_curve_rgb_gpu);
    case SH_NODE_MATH:
      return with_gpu(node_type_base(type, "Math", NODE_CLASS_CONVERTOR, NODE_OPTIONS, 120, 110,
                                     160, sh_math_in, sh_math_out, "node_math", sh_math_exec),
                      sh_math_gpu);
    case SH_NODE_VECT_MATH:
      return with_gpu(node_type_base(type, "Vector Math", NODE_CLASS_CONVERTOR, NODE_OPTIONS, 80,
                                     75, 140, sh_vect_math_in, sh_vect_math_out, "node_vect_math",
                                     sh_vect_math_exec),
                      sh_vect_math_gpu);
    case SH_NODE_SQUEEZE:
      return with_gpu(node_type_base(type, "Squeeze Value", NODE_CLASS_CONVERTOR, NODE_OPTIONS,
                                     120, 110, 160, sh_squeeze_in, sh_squeeze_out, "node_squeeze",
                                     sh_squeeze_exec),
                      sh_squeeze_gpu);
    case SH_NODE_INVERT:
      return with_gpu(node_type_base(type, "Invert", NODE_CLASS_OP_COLOR, NODE_OPTIONS, 90, 80,
                                     100, sh_invert_in, sh_invert_out, "", sh_invert_exec),
                      sh_invert_gpu);
    case SH_NODE_SEPRGB:
      return with_gpu(node_type_base(type, "Separate RGB", NODE_CLASS_CONVERTOR, 0, 80, 40, 140,
                                     sh_seprgb_in, sh_seprgb_out, "", sh_seprgb_exec),
                      sh_seprgb_gpu);
    case SH_NODE_COMBRGB:
      return with_gpu(node_type_base(type, "Combine RGB", NODE_CLASS_CONVERTOR, NODE_OPTIONS, 80,
                                     40, 140, sh_combrgb_in, sh_combrgb_out, "", sh_combrgb_exec),
                      sh_combrgb_gpu);
    case SH_NODE_HUE_SAT:
      return with_gpu(node_type_base(type, "Hue Saturation Value", NODE_CLASS_OP_COLOR,
                                     NODE_OPTIONS, 150, 80, 250, sh_hue_sat_in, sh_hue_sat_out, "",
                                     sh_hue_sat_exec),
                      sh_hue_sat_gpu);
  }
  // A type not handled above gets a value-initialised record, with none of the functions or socket
  // tables set.
  return bNodeType{};
}
