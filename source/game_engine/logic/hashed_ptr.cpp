/*
 * XORs both halves of the address into 32 bits and scrambles them by shifts and adds.
 */
#include "HashedPtrMap.h"

uint32_t HashedPtr::Hash() const
{
  const uint64_t bits = uint64_t(reinterpret_cast<uintptr_t>(m_pointer));
  uint32_t k = uint32_t(bits) ^ uint32_t(bits >> 32);
  k += ~(k << 16);
  k ^= (k >> 5);
  k += (k << 3);
  k ^= (k >> 13);
  k += ~(k << 9);
  k ^= (k >> 17);
  return k;
}
