/* The per-type property hash: open addressing with linear probing over a power-of-two table.
 * Entries keep the hash next to the property and compare against the property's own
 * identifier, so a property that takes over copies of its texts stays findable. One key's
 * hash serves the whole base chain of a lookup. The lookup is inline: path resolution does
 * one per step. */
#pragma once

#include "rna_internal_types.h"

#include <cstddef>
#include <cstring>

struct RNAPropertyHashEntry {
  unsigned int hash;
  unsigned int length; /* of the identifier */
  PropertyRNA *prop;   /* null for a free slot */
};

struct RNAPropertyHash {
  RNAPropertyHashEntry *entries;
  unsigned int mask; /* capacity - 1 */
  unsigned int count;
};

RNAPropertyHash *rna_prophash_create(void);
void rna_prophash_free(RNAPropertyHash *hash);
void rna_prophash_insert(RNAPropertyHash *hash, PropertyRNA *prop);
void rna_prophash_remove(RNAPropertyHash *hash, PropertyRNA *prop);

/* Identifiers are short and differ in length or at their ends, so the length and three
 * characters, mixed (the 32-bit finalizer of MurmurHash3), spread them well and cost no loop;
 * the identifier compare settles the rest. */
inline unsigned int rna_prophash_hash_n(const char *key, size_t len)
{
  const unsigned char *c = reinterpret_cast<const unsigned char *>(key);
  unsigned int hash = static_cast<unsigned int>(len);
  if (len > 0) {
    hash = hash * 31u + c[0];
    hash = hash * 31u + c[len / 2];
    hash = hash * 31u + c[len - 1];
  }
  hash ^= hash >> 16;
  hash *= 0x85ebca6bu;
  hash ^= hash >> 13;
  hash *= 0xc2b2ae35u;
  hash ^= hash >> 16;
  return hash;
}

unsigned int rna_prophash_hash(const char *key);

/* The property named by the first len bytes of key (which need no terminator), or null. */
inline PropertyRNA *rna_prophash_lookup_n(const RNAPropertyHash *hash, const char *key,
                                          size_t len, unsigned int key_hash)
{
  for (unsigned int slot = key_hash & hash->mask;; slot = (slot + 1) & hash->mask) {
    const RNAPropertyHashEntry &entry = hash->entries[slot];
    if (!entry.prop) {
      return nullptr;
    }
    const char *identifier = entry.prop->identifier;
    if (entry.hash == key_hash && entry.length == len && identifier &&
        memcmp(identifier, key, len) == 0) {
      return entry.prop;
    }
  }
}

PropertyRNA *rna_prophash_lookup(const RNAPropertyHash *hash, const char *key,
                                 unsigned int key_hash);
