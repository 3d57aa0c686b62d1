/* Chained hash table with caller-given hash and comparison callbacks. Keys and
 * values are untyped pointers the table does not own; integer keys live in
 * the pointer itself. Buckets grow through a table of primes so that there is
 * at most one entry per two buckets.
 *
 * No locking: a table belongs to one thread at a time. */
#pragma once

#include <cstddef>

struct QVI_Mempool;

typedef unsigned int (*GHashHashFP)(const void *key);
/* 0 when the keys are equal. */
typedef int (*GHashCmpFP)(const void *a, const void *b);
typedef void (*GHashKeyFreeFP)(void *key);
typedef void (*GHashValFreeFP)(void *value);

struct GHashEntry;

/* Fields are read-only outside the table's own functions. */
struct GHash {
  GHashHashFP hashfp;
  GHashCmpFP cmpfp;
  GHashEntry **buckets;
  QVI_Mempool *entrypool;
  unsigned int nbuckets;
  int cursize; /* index of nbuckets in the prime table */
  size_t nentries;
};

/* A walk over a table, bucket by bucket, each chain from its head. Valid only
 * while the table is not changed; changes are not detected. */
struct GHashIter {
  GHash *gh;
  int curBucket;
  GHashEntry *curEntry;
};

/* A new empty table of 5 buckets, allocated under info (which must outlive
 * it); null when memory runs out. Free with QVI_ghash_delete. */
GHash *QVI_ghash_create(GHashHashFP hashfp, GHashCmpFP cmpfp, const char *info);
/* Adds an entry without looking for the key, so a key can be present more than
 * once and lookups find the newest. Returns false, adding nothing, only when
 * memory runs out. Invalidates iterators. */
bool QVI_ghash_insert(GHash *gh, void *key, void *value);
/* Value of the newest entry of key; null when absent (or when the stored value
 * is null). */
void *QVI_ghash_lookup(const GHash *gh, const void *key);
/* 1 when key is present, else 0. */
int QVI_ghash_haskey(const GHash *gh, const void *key);
/* Removes the newest entry of key after calling the free callbacks (each may
 * be null) on its key and value; 1 when one was removed, else 0. */
int QVI_ghash_remove(GHash *gh, const void *key, GHashKeyFreeFP keyfreefp,
                     GHashValFreeFP valfreefp);
/* Number of entries. */
size_t QVI_ghash_size(const GHash *gh);
/* Calls the free callbacks (each may be null) on every key and value, bucket
 * by bucket in chain order, then frees the table. Null is ignored. */
void QVI_ghash_delete(GHash *gh, GHashKeyFreeFP keyfreefp, GHashValFreeFP valfreefp);

/* A new iterator on the first entry; null when memory runs out. Free with
 * QVI_ghash_iter_free. */
GHashIter *QVI_ghash_iter_create(GHash *gh);
/* Sets a caller-owned iterator on the first entry. */
void QVI_ghash_iter_init(GHashIter *ghi, GHash *gh);
void QVI_ghash_iter_free(GHashIter *ghi);
/* Current key or value; null when the walk is over. */
void *QVI_ghash_iter_key(const GHashIter *ghi);
void *QVI_ghash_iter_value(const GHashIter *ghi);
/* Next entry of the chain, else the first of the next non-empty bucket; does
 * nothing once the walk is over. */
void QVI_ghash_iter_step(GHashIter *ghi);
bool QVI_ghash_iter_done(const GHashIter *ghi);

/* Pointer keys: the address's low 32 bits. */
unsigned int QVI_ghash_ptr_hash(const void *key);
/* 0 for the same pointer, else -1 or 1 by address; also for integer keys. */
int QVI_ghash_ptr_compare(const void *a, const void *b);
/* Integer keys stored in the pointer: an integer mix of the low 32 bits. */
unsigned int QVI_ghash_int_hash(const void *key);
/* Zero-terminated string keys: h = h * 37 + byte. */
unsigned int QVI_ghash_str_hash(const void *key);
/* Byte-wise comparison of zero-terminated strings: -1, 0 or 1. */
int QVI_ghash_str_compare(const void *a, const void *b);
