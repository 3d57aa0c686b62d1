/* The vertices and 16-bit indices of one kind of primitive, drawn in one call. Mesh slots share
 * arrays and count themselves in m_users; the slot that drops the count to 0 deletes the array.
 * Invariant: every index is below the vertex count, and both counts stay below 65535 (the slot
 * starts a new array first), so every offset fits in 16 bits. */
#pragma once

#include "GuardedAllocation.h"
#include "RAS_MeshVertex.h"

#include <cstdint>
#include <vector>

class RAS_PrimitiveArray
{
public:
  GUARDED_CLASS_ALLOC("RAS_PrimitiveArray")

  enum { LINE = 2, TRIANGLE = 3, QUAD = 4 };

  RAS_PrimitiveArray() = default;
  RAS_PrimitiveArray(const RAS_PrimitiveArray &) = default;
  RAS_PrimitiveArray &operator=(const RAS_PrimitiveArray &) = default;

  std::vector<RAS_MeshVertex> m_vertex;
  std::vector<uint16_t> m_index;
  int m_type = TRIANGLE; /* LINE, TRIANGLE or QUAD: indices per primitive */
  int m_users = 0;
};
