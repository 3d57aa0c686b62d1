/* Compositor input nodes: RGB and Value constants, and the Time factor. */
#include "composite_nodes.h"
#include "node_intern.h"
#include "node_types.h"
#include "scene_types.h"

// Provides single values rather than pixel buffers: a colour, a number, and a factor read from a
// curve at the current frame. The two constants live in the node's own first output socket, and
// their exec functions copy them to the stack. The Time node keeps a curve as storage instead, and
// cmp_node_input_type ties each type to its sockets and callbacks.
static bNodeSocketType cmp_rgb_out[] = {
    SOCKN(SOCK_RGBA, "RGBA", 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 1.0f), NODE_SOCK_END};
static bNodeSocketType cmp_value_out[] = {
    SOCKN(SOCK_VALUE, "Value", 0.5f, 0.0f, 0.0f, 0.0f, -100.0f, 100.0f), NODE_SOCK_END};

static void cmp_rgb_exec(void *, bNode *node, bNodeStack **, bNodeStack **out)
{
  // The value set by the user sits on the output socket itself; with no socket the stack keeps
  // what it had.
  const bNodeSocket *sock = static_cast<const bNodeSocket *>(node->outputs.first);
  if (sock) {
    out[0]->vec[0] = sock->ns.vec[0];
    out[0]->vec[1] = sock->ns.vec[1];
    out[0]->vec[2] = sock->ns.vec[2];
  }
}

static void cmp_value_exec(void *, bNode *node, bNodeStack **, bNodeStack **out)
{
  const bNodeSocket *sock = static_cast<const bNodeSocket *>(node->outputs.first);
  if (sock) {
    out[0]->vec[0] = sock->ns.vec[0];
  }
}

static bNodeSocketType cmp_time_out[] = {
    SOCKN(SOCK_VALUE, "Fac", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), NODE_SOCK_END};

static void cmp_time_exec(void *data, bNode *node, bNodeStack **, bNodeStack **out)
{
  const RenderData *rd = static_cast<const RenderData *>(data);
  // Frame 1 is used when there is no render data.
  out[0]->vec[0] = node_curve_time_factor(node, rd ? rd->cfra : 1);
}

bool cmp_node_input_type(int type, bNodeType *r_type)
{
  switch (type) {
    case CMP_NODE_RGB:
      *r_type = node_type_base(type, "RGB", NODE_CLASS_INPUT, NODE_OPTIONS, 140.0f, 80.0f,
                               140.0f, nullptr, cmp_rgb_out, "", cmp_rgb_exec);
      return true;
    case CMP_NODE_VALUE:
      *r_type = node_type_base(type, "Value", NODE_CLASS_INPUT, NODE_OPTIONS, 80.0f, 40.0f,
                               120.0f, nullptr, cmp_value_out, "", cmp_value_exec);
      return true;
    case CMP_NODE_TIME:
      *r_type = node_type_base(type, "Time", NODE_CLASS_INPUT, NODE_OPTIONS, 140.0f, 100.0f,
                               320.0f, nullptr, cmp_time_out, "CurveMapping", cmp_time_exec);
      // The storage is a CurveMapping, so it takes the curve versions of free and copy instead of
      // the standard ones.
      r_type->initfunc = node_curve_time_init;
      r_type->freestoragefunc = QKE_node_storage_free_curves;
      r_type->copystoragefunc = QKE_node_storage_copy_curves;
      return true;
  }
  return false;
}
