/* A game mesh's use of one material bucket: the base slot that owns the built arrays, and the
 * user slot of every game object that shows the mesh. */
#pragma once

#include "GuardedAllocation.h"

#include <cstdint>

class RAS_MaterialBucket;
class RAS_MeshSlot;

/* Client object to user slot: a chained table of 100 buckets keyed by pointer (p xor p >> 4);
 * a new key goes to the front of its chain, an existing key has its value replaced. */
class RAS_ClientSlotMap
{
public:
  RAS_ClientSlotMap() = default;
  RAS_ClientSlotMap(const RAS_ClientSlotMap &other);
  RAS_ClientSlotMap &operator=(const RAS_ClientSlotMap &other);
  ~RAS_ClientSlotMap();

  void Insert(const void *client, RAS_MeshSlot *slot);
  /* Null when the client has no slot. */
  RAS_MeshSlot *Find(const void *client) const;
  void Remove(const void *client);
  void Clear();
  int Count() const;

private:
  enum { BUCKETS = 100 };
  struct Entry {
    GUARDED_CLASS_ALLOC("RAS_ClientSlotMap entry")
    Entry *next;
    const void *client;
    RAS_MeshSlot *slot;
  };
  static unsigned BucketOf(const void *client);
  void CopyFrom(const RAS_ClientSlotMap &other);

  Entry *m_buckets[BUCKETS] = {};
};

struct RAS_MeshMaterialEntry {
  RAS_MeshSlot *m_baseslot = nullptr; /* owned by the bucket */
  RAS_MaterialBucket *m_bucket = nullptr;
  RAS_ClientSlotMap m_slots;
};
