/* Data-access types by identifier: the layer's generated type records are its own. */
#pragma once

#include "RNA_access.h"

#include <gtest/gtest.h>

inline StructRNA *rna_struct(const char *identifier)
{
  StructRNA *type = RNA_struct_find(identifier);
  EXPECT_NE(type, nullptr) << identifier;
  return type;
}
