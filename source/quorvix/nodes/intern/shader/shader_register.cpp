/* The shader list in its fixed order. */
#include "node_intern.h"
#include "shader_nodes.h"

// Collects the shader node types from their builder functions and registers them in one list, the
// group type first and then the records in array order.
bNodeType node_shader_type_output(void);
bNodeType node_shader_type_material(bool extended);
bNodeType node_shader_type_rgb(void);
bNodeType node_shader_type_value(void);
bNodeType node_shader_type_texture(void);
bNodeType node_shader_type_geometry(void);
bNodeType node_shader_type_camera(void);
bNodeType node_shader_type_op(int type);
const bNodeType *node_group_static_type(void);

void QKE_node_shader_register_types(ListBase *list)
{
  QKE_node_type_register(list, node_group_static_type());
  // The braces run the builders from left to right and the loop below keeps that order, so moving
  // a line changes the registration order. A new operation node needs both a case in
  // node_shader_type_op and a line here, since an unknown type yields an empty record without any
  // error.
  const bNodeType types[] = {
      node_shader_type_output(),
      node_shader_type_op(SH_NODE_MIX_RGB),
      node_shader_type_op(SH_NODE_VALTORGB),
      node_shader_type_op(SH_NODE_RGBTOBW),
      node_shader_type_op(SH_NODE_NORMAL),
      node_shader_type_geometry(),
      node_shader_type_op(SH_NODE_MAPPING),
      node_shader_type_op(SH_NODE_CURVE_VEC),
      node_shader_type_op(SH_NODE_CURVE_RGB),
      node_shader_type_op(SH_NODE_MATH),
      node_shader_type_op(SH_NODE_VECT_MATH),
      node_shader_type_op(SH_NODE_SQUEEZE),
      node_shader_type_camera(),
      node_shader_type_material(false),
      node_shader_type_material(true),
      node_shader_type_value(),
      node_shader_type_rgb(),
      node_shader_type_texture(),
      bNodeType{}, /* the record left empty at start-up */
      node_shader_type_op(SH_NODE_INVERT),
      node_shader_type_op(SH_NODE_SEPRGB),
      node_shader_type_op(SH_NODE_COMBRGB),
      node_shader_type_op(SH_NODE_HUE_SAT),
  };
  // The empty record is registered like the others and so keeps its place in the sequence.
  for (const bNodeType &t : types) {
    QKE_node_type_register(list, &t);
  }
}
