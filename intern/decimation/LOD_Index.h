/* Element indices of the decimation mesh: 32-bit words whose low 24 bits hold the index and
 * whose high byte is free for a tag. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using LOD_Index = uint32_t;
using LOD_IndexList = std::vector<LOD_Index>;

/* "No element"; also one past the largest index, so at most this many elements of a kind. */
constexpr LOD_Index LOD_INDEX_NONE = 0xFFFFFFu;
constexpr LOD_Index LOD_INDEX_MASK = 0xFFFFFFu;
constexpr uint32_t LOD_ELEMENTS_MAX = 0xFFFFFFu;

inline LOD_Index LOD_index(LOD_Index word)
{
  return word & LOD_INDEX_MASK;
}
inline bool LOD_index_same(LOD_Index a, LOD_Index b)
{
  return ((a ^ b) & LOD_INDEX_MASK) == 0;
}
inline bool LOD_index_empty(LOD_Index word)
{
  return LOD_index(word) == LOD_INDEX_NONE;
}
