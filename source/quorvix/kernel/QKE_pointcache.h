/* Point caches: the per-simulation lists of PointCache records. The cache machinery itself
 * (identifiers, memory frames, baking) belongs to the physics kernel.
 *
 * Main thread only. */
#pragma once

struct ListBase;
struct PointCache;

/* A new zero-filled cache (tag "PointCache") with start frame 1, end frame 250, step 10 and
 * index -1, appended to ptcaches; the list owns it. Null for a null list or on no memory. */
PointCache *QKE_ptcache_create(ListBase *ptcaches);
