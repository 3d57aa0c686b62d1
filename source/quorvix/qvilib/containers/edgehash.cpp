/*
 * Keeps pointers under unordered pairs of unsigned numbers in a chained hash table. Insert and
 * lookup first put the smaller number in front, so (7, 2) and (2, 7) reach the same entry. Insert
 * links at the head of a chain and grows the table once chains average more than three entries. An
 * iterator walks the live bucket array, so the table must not grow, be cleared or be deleted while
 * one is being stepped.
 */
#include "QVI_edgehash.h"

#include "MEM_guardedalloc.h"

#include <cstdlib>

/* The prime table of GHash with a leading 1, so a table that only ever holds a
 * few edges stays one bucket. */
static const unsigned int qvi_edgehash_primes[] = {
    1,       3,       5,       11,      17,       37,       67,       131,       257,       521,
    1031,    2053,    4099,    8209,    16411,    32771,    65537,    131101,    262147,    524309,
    1048583, 2097169, 4194319, 8388617, 16777259, 33554467, 67108879, 134217757, 268435459,
};
static constexpr int qvi_edgehash_nprimes =
    int(sizeof(qvi_edgehash_primes) / sizeof(qvi_edgehash_primes[0]));

static inline void qvi_edge_order(unsigned int &v0, unsigned int &v1)
{
  if (v1 < v0) {
    const unsigned int t = v0;
    v0 = v1;
    v1 = t;
  }
}

/* On the ordered pair. */
static inline unsigned int qvi_edge_hash(unsigned int v0, unsigned int v1, unsigned int nbuckets)
{
  // The products wrap as unsigned arithmetic. Pair (1, 2) gives 39 ^ 62 = 25, which is bucket 1 of
  // 3 and, after growth, bucket 0 of 5. The two multipliers differ, so (2, 1) would hash to
  // another value: callers order the pair first.
  return ((v0 * 39u) ^ (v1 * 31u)) % nbuckets;
}

EdgeHash *QVI_edgehash_create(void)
{
  EdgeHash *eh = MEM_calloc_struct<EdgeHash>("EdgeHash");
  if (eh == nullptr) {
    return nullptr;
  }
  eh->cursize = 0;
  eh->nbuckets = qvi_edgehash_primes[0];
  eh->nentries = 0;
  eh->buckets = static_cast<EdgeHashEntry **>(std::calloc(eh->nbuckets, sizeof(EdgeHashEntry *)));
  if (eh->buckets == nullptr) {
    MEM_free_block(eh);
    return nullptr;
  }
  return eh;
}

/* Growth as for GHash: the next prime's array, every entry moved bucket by
 * bucket, each chain from its head, to the head of its new chain. Without
 * memory for the new array the table stays as it is, only denser. */
static void qvi_edgehash_grow(EdgeHash *eh)
{
  // At the last prime the bucket count stays fixed and further inserts only lengthen the chains.
  if (eh->cursize + 1 >= qvi_edgehash_nprimes) {
    return;
  }
  const unsigned int nnew = qvi_edgehash_primes[eh->cursize + 1];
  EdgeHashEntry **nbuckets =
      static_cast<EdgeHashEntry **>(std::calloc(nnew, sizeof(EdgeHashEntry *)));
  if (nbuckets == nullptr) {
    return;
  }
  for (unsigned int i = 0; i < eh->nbuckets; i++) {
    EdgeHashEntry *e = eh->buckets[i];
    while (e) {
      // Read before relinking, because e->next is about to point into the new array. Entries keep
      // their addresses, so slots handed out by the pointer lookup survive growth.
      EdgeHashEntry *next = e->next;
      const unsigned int hash = qvi_edge_hash(e->v0, e->v1, nnew);
      e->next = nbuckets[hash];
      nbuckets[hash] = e;
      e = next;
    }
  }
  std::free(eh->buckets);
  eh->buckets = nbuckets;
  eh->nbuckets = nnew;
  eh->cursize++;
}

// Existing edges are not looked for: inserting a pair twice leaves two entries, and a lookup
// returns whichever comes first in the chain. Callers that need unique edges test for the edge
// beforehand. The entry is allocated before the table is touched, so false means nothing changed.
bool QVI_edgehash_insert(EdgeHash *eh, unsigned int v0, unsigned int v1, void *value)
{
  EdgeHashEntry *e = static_cast<EdgeHashEntry *>(std::malloc(sizeof(EdgeHashEntry)));
  if (e == nullptr) {
    return false;
  }
  qvi_edge_order(v0, v1);
  const unsigned int hash = qvi_edge_hash(v0, v1, eh->nbuckets);
  e->v0 = v0;
  e->v1 = v1;
  e->val = value;
  e->next = eh->buckets[hash];
  eh->buckets[hash] = e;

  eh->nentries++;
  // One bucket takes three entries; the fourth (4 > 3) brings 3 buckets and the tenth (10 > 9)
  // brings 5. If growing fails, the next insert passes this test again and retries.
  if (eh->nentries > size_t(eh->nbuckets) * 3) {
    qvi_edgehash_grow(eh);
  }
  return true;
}

// The returned slot lies inside the entry, so the caller can change the value in place until a
// clear or delete frees that entry.
void **QVI_edgehash_lookup_pointer(const EdgeHash *eh, unsigned int v0, unsigned int v1)
{
  qvi_edge_order(v0, v1);
  const unsigned int hash = qvi_edge_hash(v0, v1, eh->nbuckets);
  for (EdgeHashEntry *e = eh->buckets[hash]; e; e = e->next) {
    if (e->v0 == v0 && e->v1 == v1) {
      return &e->val;
    }
  }
  return nullptr;
}

// Null can mean a missing edge or a stored null; the contains test tells them apart.
void *QVI_edgehash_lookup(const EdgeHash *eh, unsigned int v0, unsigned int v1)
{
  void **slot = QVI_edgehash_lookup_pointer(eh, v0, v1);
  return slot ? *slot : nullptr;
}

int QVI_edgehash_contains(const EdgeHash *eh, unsigned int v0, unsigned int v1)
{
  return QVI_edgehash_lookup_pointer(eh, v0, v1) ? 1 : 0;
}

size_t QVI_edgehash_size(const EdgeHash *eh)
{
  return eh->nentries;
}

// The callback gets each stored value, null ones included. The bucket array keeps its grown size
// for refilling.
void QVI_edgehash_clear(EdgeHash *eh, EdgeHashValFreeFP valfreefp)
{
  for (unsigned int i = 0; i < eh->nbuckets; i++) {
    EdgeHashEntry *e = eh->buckets[i];
    while (e) {
      EdgeHashEntry *next = e->next;
      if (valfreefp) {
        valfreefp(e->val);
      }
      std::free(e);
      e = next;
    }
    eh->buckets[i] = nullptr;
  }
  eh->nentries = 0;
}

void QVI_edgehash_delete(EdgeHash *eh, EdgeHashValFreeFP valfreefp)
{
  if (eh == nullptr) {
    return;
  }
  QVI_edgehash_clear(eh, valfreefp);
  std::free(eh->buckets);
  MEM_free_block(eh);
}

/* ---- Iteration ---- */

/* From the bucket after curBucket, the first non-empty one's head. */
static void qvi_edgehash_iter_next_bucket(EdgeHashIter *ehi)
{
  while (ehi->curEntry == nullptr) {
    ehi->curBucket++;
    if (unsigned(ehi->curBucket) == ehi->eh->nbuckets) {
      break;
    }
    ehi->curEntry = ehi->eh->buckets[ehi->curBucket];
  }
}

EdgeHashIter *QVI_edgehash_iter_create(EdgeHash *eh)
{
  EdgeHashIter *ehi = static_cast<EdgeHashIter *>(std::malloc(sizeof(EdgeHashIter)));
  if (ehi == nullptr) {
    return nullptr;
  }
  ehi->eh = eh;
  ehi->curEntry = nullptr;
  // One before the first bucket, since the search steps forward before it reads.
  ehi->curBucket = -1;
  qvi_edgehash_iter_next_bucket(ehi);
  return ehi;
}

void QVI_edgehash_iter_free(EdgeHashIter *ehi)
{
  std::free(ehi);
}

void QVI_edgehash_iter_step(EdgeHashIter *ehi)
{
  // Stepping a finished iterator does nothing; this also keeps curBucket from running past
  // nbuckets.
  if (ehi->curEntry == nullptr) {
    return;
  }
  ehi->curEntry = ehi->curEntry->next;
  qvi_edgehash_iter_next_bucket(ehi);
}

bool QVI_edgehash_iter_done(const EdgeHashIter *ehi)
{
  return ehi->curEntry == nullptr;
}

void QVI_edgehash_iter_key(const EdgeHashIter *ehi, unsigned int *r_v0, unsigned int *r_v1)
{
  if (ehi->curEntry) {
    *r_v0 = ehi->curEntry->v0;
    *r_v1 = ehi->curEntry->v1;
  }
}

void *QVI_edgehash_iter_value(const EdgeHashIter *ehi)
{
  return ehi->curEntry ? ehi->curEntry->val : nullptr;
}

void QVI_edgehash_iter_set_value(EdgeHashIter *ehi, void *value)
{
  if (ehi->curEntry) {
    ehi->curEntry->val = value;
  }
}
