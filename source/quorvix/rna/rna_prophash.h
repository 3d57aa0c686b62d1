/* The per-type property hash: open addressing with linear probing over a power-of-two table.
 * Entries keep the hash next to the property and compare against the property's own
 * identifier, so a property that takes over copies of its texts stays findable. One key's
 * hash serves the whole base chain of a lookup. The lookup is inline: path resolution does
 * one per step. */
#pragma once

#include "rna_internal_types.h"

#include <cstddef>
#include <cstdint>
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
  /* Of two properties under one identifier the earlier stays: set for a hash that stands in
   * for a scan of the list, which finds the first. Otherwise the newest definition wins. */
  bool keep_first;
};

RNAPropertyHash *rna_prophash_create(bool keep_first);
/* A hash of the container's listed properties (PF_BUILT_IN ones left out). */
RNAPropertyHash *rna_prophash_build(ContainerRNA *cont, bool keep_first);
void rna_prophash_free(RNAPropertyHash *hash);
void rna_prophash_insert(RNAPropertyHash *hash, PropertyRNA *prop);
void rna_prophash_remove(RNAPropertyHash *hash, PropertyRNA *prop);

/* Identifiers are short and differ in length or near their ends, so the length and the first
 * and last four bytes, mixed (the 32-bit finalizer of MurmurHash3), spread them well without a
 * loop over the text; numbered runs such as "p1034" and "p1234" differ there too. The
 * identifier compare settles the rest. */
inline unsigned int rna_prophash_hash_n(const char *key, size_t len)
{
  uint32_t head = 0, tail = 0;
  if (len >= 4) {
    memcpy(&head, key, 4);
    memcpy(&tail, key + len - 4, 4);
  }
  else {
    const unsigned char *c = reinterpret_cast<const unsigned char *>(key);
    for (size_t i = 0; i < len; i++) {
      head = head << 8 | c[i];
    }
  }
  uint32_t hash = static_cast<uint32_t>(len) * 0x9e3779b1u ^ head;
  hash ^= hash >> 16;
  hash *= 0x85ebca6bu;
  hash ^= tail;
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
