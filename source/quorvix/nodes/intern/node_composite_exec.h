/* The compositing executor's shared record and the compositor node numbers it knows. */
#pragma once

#include "node_type_codes.h"

struct bNodeStack;
struct RenderData;

/* One per run, shared by every worker; each running node's threaddata points to it. */
struct CompositeNodeThreadData {
  bNodeStack *stack;
  RenderData *rd;
};

