/* Compositor output nodes. */
#include "composite_nodes.h"

bool cmp_node_output_type(int, bNodeType *)
{
  return false;
}
