#include "HashedStringMap.h"

#include "hash_lookup2.h"

HashedTextString &HashedTextString::operator=(const HashedTextString &other)
{
  TextString::operator=(other);
  hash_valid = other.hash_valid;
  hash = other.hash;
  return *this;
}

unsigned int HashedTextString::Hash(unsigned int seed) const
{
  if (!hash_valid) {
    /* A string made from null has no text and hashes as zero bytes. */
    hash = hash_lookup2_bytes(Text(), size_t(Length()), seed);
    hash_valid = 1;
  }
  return hash;
}
