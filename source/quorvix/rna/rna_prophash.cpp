/*
 * Builds and maintains an open-addressed table from identifiers to properties. It starts at 16
 * slots and inserts grow it so that at most half are taken; the probe loops rely on this, since
 * they end only at a match or a free slot. Inserts, growth and removal all place entries through
 * one routine, which also settles duplicates. The properties are not owned: freeing releases just
 * the entries and the header.
 */
#include "rna_prophash.h"

#include "rna_internal.h"

#include "MEM_guardedalloc.h"

#include <cstring>

unsigned int rna_prophash_hash(const char *key)
{
  return rna_prophash_hash_n(key, strlen(key));
}

static RNAPropertyHashEntry *rna_prophash_entries(unsigned int capacity)
{
  return static_cast<RNAPropertyHashEntry *>(
      MEM_alloc_block_zeroed(sizeof(RNAPropertyHashEntry) * capacity, "RNA_init gh entries"));
}

RNAPropertyHash *rna_prophash_create(bool keep_first)
{
  RNAPropertyHash *hash = static_cast<RNAPropertyHash *>(
      MEM_alloc_block_zeroed(sizeof(RNAPropertyHash), "RNA_init gh"));
  // The mask must stay one below a power of two, as slots are found with a bitwise and: 15 means
  // 16 slots.
  hash->mask = 15;
  hash->entries = rna_prophash_entries(hash->mask + 1);
  hash->keep_first = keep_first;
  return hash;
}

RNAPropertyHash *rna_prophash_build(ContainerRNA *cont, bool keep_first)
{
  RNAPropertyHash *hash = rna_prophash_create(keep_first);
  for (PropertyRNA *prop = static_cast<PropertyRNA *>(cont->properties.first); prop;
       prop = prop->next) {
    if (!(prop->flag & PF_BUILT_IN)) {
      rna_prophash_insert(hash, prop);
    }
  }
  return hash;
}

void rna_prophash_free(RNAPropertyHash *hash)
{
  if (!hash) {
    return;
  }
  MEM_free_block(hash->entries);
  MEM_free_block(hash);
}

static void rna_prophash_place(RNAPropertyHash *hash, unsigned int key_hash, PropertyRNA *prop)
{
  unsigned int slot = key_hash & hash->mask;
  while (hash->entries[slot].prop) {
    RNAPropertyHashEntry &entry = hash->entries[slot];
    if (entry.hash == key_hash && strcmp(entry.prop->identifier, prop->identifier) == 0) {
      // Same identifier: count stays as it is, and keep_first decides which of the two properties
      // survives.
      if (!hash->keep_first) {
        entry.prop = prop;
      }
      return;
    }
    slot = (slot + 1) & hash->mask;
  }
  hash->entries[slot] = {key_hash, static_cast<unsigned int>(strlen(prop->identifier)), prop};
  hash->count++;
}

void rna_prophash_insert(RNAPropertyHash *hash, PropertyRNA *prop)
{
  // With 16 slots the eighth entry still fits (16 > 16 is false); the ninth gives 18 > 16 and
  // doubles the table to 32.
  if ((hash->count + 1) * 2 > hash->mask + 1) {
    RNAPropertyHashEntry *old = hash->entries;
    unsigned int old_capacity = hash->mask + 1;
    hash->mask = old_capacity * 2 - 1;
    hash->entries = rna_prophash_entries(old_capacity * 2);
    hash->count = 0;
    for (unsigned int i = 0; i < old_capacity; i++) {
      if (old[i].prop) {
        rna_prophash_place(hash, old[i].hash, old[i].prop);
      }
    }
    MEM_free_block(old);
  }
  rna_prophash_place(hash, rna_prophash_hash(prop->identifier), prop);
}

PropertyRNA *rna_prophash_lookup(const RNAPropertyHash *hash, const char *key,
                                 unsigned int key_hash)
{
  return rna_prophash_lookup_n(hash, key, strlen(key), key_hash);
}

void rna_prophash_remove(RNAPropertyHash *hash, PropertyRNA *prop)
{
  unsigned int slot = rna_prophash_hash(prop->identifier) & hash->mask;
  // Matches by pointer, so a different property under the same identifier is left in place.
  while (hash->entries[slot].prop && hash->entries[slot].prop != prop) {
    slot = (slot + 1) & hash->mask;
  }
  if (!hash->entries[slot].prop) {
    return;
  }
  /* Backward shift: later entries of the probe run move into the gap. */
  hash->entries[slot].prop = nullptr;
  hash->count--;
  for (unsigned int next = (slot + 1) & hash->mask; hash->entries[next].prop;
       next = (next + 1) & hash->mask) {
    // Copied and cleared before it is placed again, so it can land in the gap or return to this
    // slot; the decrement offsets the increment made by the placement.
    RNAPropertyHashEntry entry = hash->entries[next];
    hash->entries[next].prop = nullptr;
    hash->count--;
    rna_prophash_place(hash, entry.hash, entry.prop);
  }
}
