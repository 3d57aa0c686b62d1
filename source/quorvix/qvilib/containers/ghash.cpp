/*
 * Maps caller-defined keys to pointers through a hash and a compare callback, with entries taken
 * from a memory pool and chained per bucket. The table stores key and value pointers as given and
 * frees what they point to only through the callbacks passed to remove and delete. Growth hashes
 * the stored keys again, so a key must stay readable and unchanged while it is in the table.
 * Iterators hold a bucket index and an entry pointer, so inserting during a walk can make it skip
 * or repeat entries.
 */
#include "QVI_ghash.h"

#include "QVI_mempool.h"

#include "MEM_guardedalloc.h"

#include <cstdint>
#include <cstring>

struct GHashEntry {
  GHashEntry *next;
  void *key;
  void *val;
};

/* Bucket counts: primes about doubling, so the modulo spreads the hashes well. */
static const unsigned int qvi_ghash_primes[] = {
    5,       11,      17,      37,      67,       131,      257,      521,       1031,
    2053,    4099,    8209,    16411,   32771,    65537,    131101,   262147,    524309,
    1048583, 2097169, 4194319, 8388617, 16777259, 33554467, 67108879, 134217757, 268435459,
};
static constexpr int qvi_ghash_nprimes =
    int(sizeof(qvi_ghash_primes) / sizeof(qvi_ghash_primes[0]));

/* Entries: 64 per chunk, two chunks ready. */
static constexpr size_t qvi_ghash_pool_chunk = 64;

GHash *QVI_ghash_create(GHashHashFP hashfp, GHashCmpFP cmpfp, const char *info)
{
  GHash *gh = static_cast<GHash *>(MEM_alloc_block(sizeof(GHash), info));
  if (gh == nullptr) {
    return nullptr;
  }
  gh->hashfp = hashfp;
  gh->cmpfp = cmpfp;
  gh->entrypool =
      QVI_mempool_create(sizeof(GHashEntry), qvi_ghash_pool_chunk, qvi_ghash_pool_chunk, false);
  gh->cursize = 0;
  gh->nbuckets = qvi_ghash_primes[0];
  gh->nentries = 0;
  gh->buckets = MEM_calloc_array<GHashEntry *>(gh->nbuckets, "buckets");
  if (gh->entrypool == nullptr || gh->buckets == nullptr) {
    // Either allocation may have failed, so whatever was obtained is given back before the table
    // itself.
    QVI_mempool_destroy(gh->entrypool);
    if (gh->buckets) {
      MEM_free_block(gh->buckets);
    }
    MEM_free_block(gh);
    return nullptr;
  }
  return gh;
}

/* Growth: the next prime's bucket array, then every entry, bucket by bucket
 * and each chain from its head, moved to the head of its new chain. When the
 * new array cannot be had the table keeps its buckets and stays valid, only
 * denser. */
static void qvi_ghash_grow(GHash *gh)
{
  if (gh->cursize + 1 >= qvi_ghash_nprimes) {
    return;
  }
  const unsigned int nnew = qvi_ghash_primes[gh->cursize + 1];
  GHashEntry **nbuckets = MEM_calloc_array<GHashEntry *>(nnew, "buckets");
  if (nbuckets == nullptr) {
    return;
  }
  for (unsigned int i = 0; i < gh->nbuckets; i++) {
    GHashEntry *e = gh->buckets[i];
    while (e) {
      GHashEntry *next = e->next;
      // The full hash is not kept in the entry, so every growth calls hashfp once for each entry.
      const unsigned int hash = gh->hashfp(e->key) % nnew;
      e->next = nbuckets[hash];
      nbuckets[hash] = e;
      e = next;
    }
  }
  MEM_free_block(gh->buckets);
  gh->buckets = nbuckets;
  gh->nbuckets = nnew;
  gh->cursize++;
}

// A key already present is not replaced: a second entry is added, and lookup and remove act on the
// first match in the chain. Growth reverses the relative order of entries that stay together, so
// with duplicates the first match can change.
bool QVI_ghash_insert(GHash *gh, void *key, void *value)
{
  GHashEntry *e = static_cast<GHashEntry *>(QVI_mempool_get(gh->entrypool));
  if (e == nullptr) {
    return false;
  }
  const unsigned int hash = gh->hashfp(key) % gh->nbuckets;
  e->key = key;
  e->val = value;
  e->next = gh->buckets[hash];
  gh->buckets[hash] = e;

  /* Keep at most one entry per two buckets: count > nbuckets * 0.5. */
  gh->nentries++;
  // With 5 buckets the third entry (6 > 5) brings 11, and the sixth (12 > 11) brings 17.
  if (gh->nentries * 2 > gh->nbuckets) {
    qvi_ghash_grow(gh);
  }
  return true;
}

// Equality is a zero from cmpfp, so keys that compare equal must also hash equal, or the wrong
// bucket is searched.
static GHashEntry *qvi_ghash_find(const GHash *gh, const void *key)
{
  const unsigned int hash = gh->hashfp(key) % gh->nbuckets;
  for (GHashEntry *e = gh->buckets[hash]; e; e = e->next) {
    if (gh->cmpfp(key, e->key) == 0) {
      return e;
    }
  }
  return nullptr;
}

// Null stands for a missing key as well as a stored null; haskey separates the two.
void *QVI_ghash_lookup(const GHash *gh, const void *key)
{
  const GHashEntry *e = qvi_ghash_find(gh, key);
  return e ? e->val : nullptr;
}

int QVI_ghash_haskey(const GHash *gh, const void *key)
{
  return qvi_ghash_find(gh, key) ? 1 : 0;
}

// Takes out at most one entry and returns 1 if it did. The passed key is not read after the
// callbacks run, so it may be the stored key pointer itself.
int QVI_ghash_remove(GHash *gh, const void *key, GHashKeyFreeFP keyfreefp, GHashValFreeFP valfreefp)
{
  const unsigned int hash = gh->hashfp(key) % gh->nbuckets;
  // The link is the pointer that leads to e, first the bucket slot and then the previous entry's
  // next, so the head needs no special case.
  GHashEntry **link = &gh->buckets[hash];
  for (GHashEntry *e = *link; e; link = &e->next, e = e->next) {
    if (gh->cmpfp(key, e->key) != 0) {
      continue;
    }
    *link = e->next;
    if (keyfreefp) {
      keyfreefp(e->key);
    }
    if (valfreefp) {
      valfreefp(e->val);
    }
    QVI_mempool_put(gh->entrypool, e);
    gh->nentries--;
    return 1;
  }
  return 0;
}

size_t QVI_ghash_size(const GHash *gh)
{
  return gh->nentries;
}

void QVI_ghash_delete(GHash *gh, GHashKeyFreeFP keyfreefp, GHashValFreeFP valfreefp)
{
  if (gh == nullptr) {
    return;
  }
  // Entries belong to the pool and go with it, so the chains are walked only when there are keys
  // or values to free.
  if (keyfreefp || valfreefp) {
    for (unsigned int i = 0; i < gh->nbuckets; i++) {
      for (GHashEntry *e = gh->buckets[i]; e; e = e->next) {
        if (keyfreefp) {
          keyfreefp(e->key);
        }
        if (valfreefp) {
          valfreefp(e->val);
        }
      }
    }
  }
  MEM_free_block(gh->buckets);
  QVI_mempool_destroy(gh->entrypool);
  MEM_free_block(gh);
}

/* ---- Iteration ---- */

GHashIter *QVI_ghash_iter_create(GHash *gh)
{
  GHashIter *ghi = static_cast<GHashIter *>(MEM_alloc_block(sizeof(GHashIter), "ghash iterator"));
  if (ghi) {
    QVI_ghash_iter_init(ghi, gh);
  }
  return ghi;
}

// Fills an iterator the caller provides, for example on the stack; only one made by the create
// function goes to the free function. On an empty table of 5 buckets the search ends with
// curBucket at 5 and no entry, which counts as done.
void QVI_ghash_iter_init(GHashIter *ghi, GHash *gh)
{
  ghi->gh = gh;
  ghi->curEntry = nullptr;
  ghi->curBucket = -1;
  while (ghi->curEntry == nullptr) {
    ghi->curBucket++;
    if (unsigned(ghi->curBucket) == gh->nbuckets) {
      break;
    }
    ghi->curEntry = gh->buckets[ghi->curBucket];
  }
}

void QVI_ghash_iter_free(GHashIter *ghi)
{
  if (ghi) {
    MEM_free_block(ghi);
  }
}

void *QVI_ghash_iter_key(const GHashIter *ghi)
{
  return ghi->curEntry ? ghi->curEntry->key : nullptr;
}

void *QVI_ghash_iter_value(const GHashIter *ghi)
{
  return ghi->curEntry ? ghi->curEntry->val : nullptr;
}

void QVI_ghash_iter_step(GHashIter *ghi)
{
  if (ghi->curEntry == nullptr) {
    return;
  }
  // Reads the current entry, so that entry must not be removed from the table before the step.
  ghi->curEntry = ghi->curEntry->next;
  while (ghi->curEntry == nullptr) {
    ghi->curBucket++;
    if (unsigned(ghi->curBucket) == ghi->gh->nbuckets) {
      break;
    }
    ghi->curEntry = ghi->gh->buckets[ghi->curBucket];
  }
}

bool QVI_ghash_iter_done(const GHashIter *ghi)
{
  return ghi->curEntry == nullptr;
}

/* ---- Key callbacks ---- */

unsigned int QVI_ghash_ptr_hash(const void *key)
{
  // Where pointers are 64 bits wide only the low 32 bits count; the compare callback still tells
  // apart addresses that differ higher up.
  return unsigned(uintptr_t(key));
}

int QVI_ghash_ptr_compare(const void *a, const void *b)
{
  if (a == b) {
    return 0;
  }
  return uintptr_t(a) < uintptr_t(b) ? -1 : 1;
}

/* A shift-add integer mix in the manner of Thomas Wang's 32-bit hashes. */
unsigned int QVI_ghash_int_hash(const void *key)
{
  // The integer is carried in the pointer value itself; nothing is dereferenced.
  unsigned int k = unsigned(uintptr_t(key));
  k += ~(k << 16);
  k ^= (k >> 5);
  k += (k << 3);
  k ^= (k >> 13);
  k += ~(k << 9);
  k ^= (k >> 17);
  return k;
}

unsigned int QVI_ghash_str_hash(const void *key)
{
  // Unsigned bytes give the same hash whether or not plain char is signed. "ab" gives 97 * 37 + 98
  // = 3687, which is bucket 2 of 5.
  const unsigned char *p = static_cast<const unsigned char *>(key);
  unsigned int h = 0;
  for (; *p; p++) {
    h = h * 37 + *p;
  }
  return h;
}

int QVI_ghash_str_compare(const void *a, const void *b)
{
  const int r = std::strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
  // Reduces the result to -1, 0 or 1, since strcmp promises only the sign.
  return (r > 0) - (r < 0);
}
