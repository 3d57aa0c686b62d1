/* Socket template entries of the node-type records: an input taking one link, an input or
 * output taking any number, and an output with the 0..1 range. */
#pragma once

#include "QKE_node_type.h"

#define SOCK(type, name, v1, v2, v3, v4, min, max) \
  {type, 1, name, v1, v2, v3, v4, min, max, nullptr, nullptr, 0}
#define SOCKN(type, name, v1, v2, v3, v4, min, max) \
  {type, 0, name, v1, v2, v3, v4, min, max, nullptr, nullptr, 0}
#define OSOCK(type, name, v1, v2, v3, v4) \
  {type, 0, name, v1, v2, v3, v4, 0.0f, 1.0f, nullptr, nullptr, 0}
