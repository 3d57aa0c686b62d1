/* Hash keyed by an unordered pair of vertex indices, for finding mesh edges:
 * (a, b) and (b, a) are the same key. Buckets, entries and iterators come from
 * the system heap so they never show in the guarded block list; the table
 * record itself is a guarded block. At most three entries per bucket.
 *
 * No locking: a table belongs to one thread at a time. */
#pragma once

#include <cstddef>

typedef void (*EdgeHashValFreeFP)(void *value);

struct EdgeHashEntry {
  EdgeHashEntry *next;
  unsigned int v0, v1; /* v0 <= v1 */
  void *val;
};

/* Fields are read-only outside the table's own functions. */
struct EdgeHash {
  EdgeHashEntry **buckets;
  unsigned int nbuckets;
  int cursize; /* index of nbuckets in the prime table */
  size_t nentries;
};

/* A walk over a table, bucket by bucket, each chain from its head. Valid only
 * while the table is not changed; changes are not detected. */
struct EdgeHashIter {
  EdgeHash *eh;
  int curBucket;
  EdgeHashEntry *curEntry;
};

/* A new empty table of 1 bucket; null when memory runs out. Free with
 * QVI_edgehash_delete. */
EdgeHash *QVI_edgehash_create(void);
/* Adds the pair without looking for it, so a pair can be present more than
 * once and lookups find the newest. Returns false, adding nothing, only when
 * memory runs out. Invalidates iterators. */
bool QVI_edgehash_insert(EdgeHash *eh, unsigned int v0, unsigned int v1, void *value);
/* Address of the newest matching entry's value slot, for changing it in
 * place; null when absent. Valid until the entry is freed. */
void **QVI_edgehash_lookup_pointer(const EdgeHash *eh, unsigned int v0, unsigned int v1);
/* Value of the newest matching entry; null when absent. */
void *QVI_edgehash_lookup(const EdgeHash *eh, unsigned int v0, unsigned int v1);
/* 1 when the pair is present, else 0. */
int QVI_edgehash_contains(const EdgeHash *eh, unsigned int v0, unsigned int v1);
/* Number of entries. */
size_t QVI_edgehash_size(const EdgeHash *eh);
/* Frees every entry after calling valfreefp (may be null) on its value; the
 * bucket array keeps its size. */
void QVI_edgehash_clear(EdgeHash *eh, EdgeHashValFreeFP valfreefp);
/* Clears, then frees the buckets and the table. Null is ignored. */
void QVI_edgehash_delete(EdgeHash *eh, EdgeHashValFreeFP valfreefp);

/* A new iterator on the first entry; null when memory runs out. Free with
 * QVI_edgehash_iter_free. */
EdgeHashIter *QVI_edgehash_iter_create(EdgeHash *eh);
void QVI_edgehash_iter_free(EdgeHashIter *ehi);
/* Next entry of the chain, else the first of the next non-empty bucket; does
 * nothing once the walk is over. */
void QVI_edgehash_iter_step(EdgeHashIter *ehi);
bool QVI_edgehash_iter_done(const EdgeHashIter *ehi);
/* Writes the current pair, smaller index first; writes nothing when the walk
 * is over. */
void QVI_edgehash_iter_key(const EdgeHashIter *ehi, unsigned int *r_v0, unsigned int *r_v1);
/* Current value; null when the walk is over. */
void *QVI_edgehash_iter_value(const EdgeHashIter *ehi);
/* Replaces the current value; nothing when the walk is over. */
void QVI_edgehash_iter_set_value(EdgeHashIter *ehi, void *value);
