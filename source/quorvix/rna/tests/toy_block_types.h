/* A toy data block, apart from toy_types.h so that the schema binding tests need no ID. */
#pragma once

#include "id_types.h"

struct ToyBlock {
  ID id;
  struct ToyBlock *link;
};
