/* Compositor vector and value nodes: Normal (dot product with a set direction), Normalize
 * (stretch to 0..1), Map Value (offset, scale and clamps) and Vector Curves. */
#include <algorithm>

#include "MEM_guardedalloc.h"
#include "QKE_colortools.h"
#include "QKE_texture.h"
#include "colortools_types.h"
#include "composite_nodes.h"
#include "node_compbuf.h"
#include "node_intern.h"
#include "node_types.h"
#include "texture_types.h"

// Computes four small operations on vectors and values. Normal, Normalize and Map Value look for a
// buffer on their input: without one they work on the stack's constants, with one they fill a new
// value buffer and put it in the output's stack entry. Vector Curves reads only the constant.
// Settings live with the node: Map Value and Vector Curves keep them in its storage, Normal in its
// first output socket. cmp_node_vector_type ties sockets, callbacks and storage handling to the
// node number.
static bNodeSocketType cmp_normal_in[] = {
    SOCK(SOCK_VECTOR, "Normal", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_normal_out[] = {
    SOCKN(SOCK_VECTOR, "Normal", 0.0f, 0.0f, 1.0f, 1.0f, -1.0f, 1.0f),
    SOCKN(SOCK_VALUE, "Dot", 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_value_in[] = {
    SOCK(SOCK_VALUE, "Value", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_value_out[] = {
    SOCKN(SOCK_VALUE, "Value", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_curve_vec_in[] = {
    SOCK(SOCK_VECTOR, "Vector", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_curve_vec_out[] = {
    SOCKN(SOCK_VECTOR, "Vector", 0.0f, 0.0f, 1.0f, 1.0f, -1.0f, 1.0f), NODE_SOCK_END};

/* --- Normal ----------------------------------------------------------------------------------- */

static const float *normal_direction(const bNode *node)
{
  static const float up[3] = {0.0f, 0.0f, 1.0f};
  // The direction is the value kept on the first output socket, not an input; a node without
  // outputs gets (0, 0, 1).
  const bNodeSocket *sock = static_cast<const bNodeSocket *>(node->outputs.first);
  return sock ? sock->ns.vec : up;
}

static void pixel_normal(bNode *node, float *out, float *in)
{
  const float *n = normal_direction(node);
  // The sign is flipped, so a vector pointing against the direction gives a positive result:
  // direction (0, 0, 1) and input (0, 0, -1) yield 1. Nothing is clamped.
  out[0] = -(n[0] * in[0] + n[1] * in[1] + n[2] * in[2]);
}

static void cmp_normal_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CompBuf *buf = cmp_stack_buf(in[0]);
  if (!buf) {
    std::copy(normal_direction(node), normal_direction(node) + 3, out[0]->vec);
    pixel_normal(node, out[1]->vec, in[0]->vec);
    return;
  }
  if (!out[1]->hasoutput) {
    return;
  }
  if (CompBuf *result = compbuf_new(buf->width, buf->height, CBUF_VALUE, true)) {
    process_pixels_1(node, result, buf, in[0]->vec, pixel_normal, CBUF_VECTOR3);
    out[1]->data = result;
  }
}

/* --- Normalize --------------------------------------------------------------------------------
 * Values beyond +-10000 are taken for markers (a sky's depth) and play no part in the range. */
#define NORMALIZE_LIMIT 10000.0f

static void pixel_normalize(bNode *, float *out, float *in, float *min, float *mult)
{
  // mult is one over the range: with values from 2 to 6 it is 0.25, and 3 becomes 0.25. The clamp
  // brings markers left out of the range to 0 or 1.
  out[0] = std::clamp((in[0] - min[0]) * mult[0], 0.0f, 1.0f);
}

static void cmp_normalize_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  if (!out[0]->hasoutput) {
    return;
  }
  CompBuf *buf = cmp_stack_buf(in[0]);
  if (!buf) {
    std::copy(in[0]->vec, in[0]->vec + 4, out[0]->vec);
    return;
  }
  // Hands back buf itself if it already holds values, which is why the end of the function
  // compares the two before releasing.
  CompBuf *values = compbuf_convert(buf, CBUF_VALUE);
  // A converted buffer comes with pixels, so a missing rect can only mean buf itself and leaves
  // nothing to release.
  if (!values || !values->rect) {
    return;
  }
  // Both start beyond the limits on the far side, so a first value within the limits replaces min
  // and max alike.
  float min = NORMALIZE_LIMIT + 1.0f, max = -NORMALIZE_LIMIT - 1.0f;
  const size_t n = compbuf_float_count(values);
  for (size_t a = 0; a < n; a++) {
    const float v = values->rect[a];
    if (v > max && v <= NORMALIZE_LIMIT) {
      max = v;
    }
    if (v < min && v >= -NORMALIZE_LIMIT) {
      min = v;
    }
  }
  if (CompBuf *result = compbuf_new(values->width, values->height, CBUF_VALUE, true)) {
    // A flat image has no range to stretch; its values are copied as they are, which also avoids
    // dividing by zero.
    if (max - min == 0.0f) {
      std::copy(values->rect, values->rect + n, result->rect);
    }
    else {
      float vmin[4] = {min, 0, 0, 0}, vmult[4] = {1.0f / (max - min), 0, 0, 0};
      process_pixels_3(node, result, values, nullptr, nullptr, vmin, nullptr, vmult,
                       pixel_normalize, CBUF_VALUE, CBUF_VALUE, CBUF_VALUE);
    }
    out[0]->data = result;
  }
  if (values != buf) {
    compbuf_release(values);
  }
}

/* --- Map Value --------------------------------------------------------------------------------- */

static void pixel_map_value(bNode *node, float *out, float *in)
{
  const TexMapping *map = static_cast<const TexMapping *>(node->storage);
  // Offset first, then scale: 3 with loc 1 and size 2 gives 8.
  float v = (in[0] + map->loc[0]) * map->size[0];
  // Each clamp has its own flag bit, 1 for the lower and 2 for the upper. The upper one runs last,
  // so with both set it wins if min lies above max.
  if ((map->flag & 1) && v < map->min[0]) {
    v = map->min[0];
  }
  if ((map->flag & 2) && v > map->max[0]) {
    v = map->max[0];
  }
  out[0] = v;
}

static void cmp_map_value_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  if (!out[0]->hasoutput || !node->storage) {
    return;
  }
  CompBuf *buf = cmp_stack_buf(in[0]);
  if (!buf) {
    pixel_map_value(node, out[0]->vec, in[0]->vec);
    return;
  }
  if (CompBuf *result = compbuf_new(buf->width, buf->height, CBUF_VALUE, true)) {
    process_pixels_1(node, result, buf, in[0]->vec, pixel_map_value, CBUF_VALUE);
    out[0]->data = result;
  }
}

static void cmp_map_value_init(bNode *node)
{
  node->storage = QKE_texmapping_create();
}

/* --- Vector Curves: constants only ----------------------------------------------------------- */

static void cmp_curve_vec_exec(void *, bNode *node, bNodeStack **in, bNodeStack **out)
{
  CurveMapping *cumap = static_cast<CurveMapping *>(node->storage);
  if (!cumap) {
    return;
  }
  QKE_curvemapping_initialize(cumap);
  float in3[3] = {in[0]->vec[0], in[0]->vec[1], in[0]->vec[2]};
  QKE_curvemapping_evaluate_levels_rgb(cumap, out[0]->vec, in3);
}

static void cmp_curve_vec_init(bNode *node)
{
  // Three curves over -1 to 1, the range the Vector sockets declare.
  node->storage = QKE_curvemapping_new(3, -1.0f, -1.0f, 1.0f, 1.0f);
}

// Answers for four node numbers; for any other it returns false and leaves r_type untouched, so
// the caller can ask the next family.
bool cmp_node_vector_type(int type, bNodeType *r_type)
{
  switch (type) {
    case CMP_NODE_NORMAL:
      *r_type = node_type_base(type, "Normal", NODE_CLASS_OP_VECTOR, NODE_OPTIONS, 100.0f, 60.0f,
                               200.0f, cmp_normal_in, cmp_normal_out, "", cmp_normal_exec);
      return true;
    case CMP_NODE_NORMALIZE:
      *r_type = node_type_base(type, "Normalize", NODE_CLASS_OP_VECTOR, NODE_OPTIONS, 100.0f,
                               60.0f, 150.0f, cmp_value_in, cmp_value_out, "TexMapping",
                               cmp_normalize_exec);
      return true;
    case CMP_NODE_MAP_VALUE:
      *r_type = node_type_base(type, "Map Value", NODE_CLASS_OP_VECTOR, NODE_OPTIONS, 100.0f,
                               60.0f, 150.0f, cmp_value_in, cmp_value_out, "TexMapping",
                               cmp_map_value_exec);
      // The init callback allocates storage, so the free and copy callbacks that suit it are set
      // along with it; the three must change together.
      r_type->initfunc = cmp_map_value_init;
      r_type->freestoragefunc = QKE_node_storage_free_standard;
      r_type->copystoragefunc = QKE_node_storage_copy_standard;
      return true;
    case CMP_NODE_CURVE_VEC:
      *r_type = node_type_base(type, "Vector Curves", NODE_CLASS_OP_VECTOR, NODE_OPTIONS, 200.0f,
                               140.0f, 320.0f, cmp_curve_vec_in, cmp_curve_vec_out,
                               "CurveMapping", cmp_curve_vec_exec);
      // A curve mapping needs its own free and copy functions in place of the standard pair used
      // by Map Value.
      r_type->initfunc = cmp_curve_vec_init;
      r_type->freestoragefunc = QKE_node_storage_free_curves;
      r_type->copystoragefunc = QKE_node_storage_copy_curves;
      return true;
  }
  return false;
}
