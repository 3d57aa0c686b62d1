/* Hash of a pointer's address for hash maps keyed by pointers. */
#pragma once

#include <cstdint>

inline uint32_t hash_pointer_xor_shift4(const void *p)
{
  const uintptr_t v = reinterpret_cast<uintptr_t>(p);
  return uint32_t(v ^ (v >> 4));
}
