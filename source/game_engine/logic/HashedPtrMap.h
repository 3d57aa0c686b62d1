/* The logic manager's table from document objects to game objects: chained buckets, a fixed
 * bucket count, entries in the guarded allocator. (Its name tables are HashedStringMap.) */
#pragma once

#include "GuardedAllocation.h"

#include <cstddef>
#include <cstdint>

/* Hashes the whole pointer: two pointers that differ only above bit 31 land apart. */
class HashedPtr
{
public:
  HashedPtr(const void *pointer) : m_pointer(pointer) {}

  uint32_t Hash() const;
  bool operator==(const HashedPtr &other) const { return m_pointer == other.m_pointer; }
  const void *Pointer() const { return m_pointer; }

private:
  const void *m_pointer;
};

/* Owns its entries but not what the keys point at: a key is only hashed and compared, never
   dereferenced here. */
template <typename Value> class HashedPtrMap
{
public:
  /* A count of zero or less becomes 1, which keeps the modulo in the lookups from dividing by
     zero. The table never grows: 1000 entries in 100 buckets make chains of 10 on average. */
  explicit HashedPtrMap(int buckets = 100) : m_count(buckets > 0 ? buckets : 1)
  {
    m_buckets = MEM_calloc_array<Entry *>(size_t(m_count), "HashedPtrMap buckets");
  }
  HashedPtrMap(const HashedPtrMap &) = delete;
  HashedPtrMap &operator=(const HashedPtrMap &) = delete;
  ~HashedPtrMap()
  {
    /* Has to run before the bucket array is freed, because the chain heads are read from it. */
    Clear();
    if (m_buckets != nullptr) {
      MEM_free_block(m_buckets);
    }
  }

  /* Insert or replace. */
  void Insert(const HashedPtr &key, const Value &value)
  {
    if (m_buckets == nullptr) {
      return;
    }
    /* The unsigned modulo keeps the index in range: hash 250 with 100 buckets gives bucket 50. */
    Entry **slot = &m_buckets[key.Hash() % uint32_t(m_count)];
    for (Entry *e = *slot; e != nullptr; e = e->next) {
      if (e->key == key) {
        e->value = value;
        return;
      }
    }
    /* The new entry takes the old head as its next, so it becomes the front of the chain. */
    Entry *e = new Entry{*slot, key, value};
    if (e != nullptr) {
      *slot = e;
    }
  }
  /* The pointer leads into the entry itself. Inserting other keys leaves it valid, since entries
     never move; removing this key or clearing the map ends it. */
  Value *Find(const HashedPtr &key) const
  {
    if (m_buckets == nullptr) {
      return nullptr;
    }
    for (Entry *e = m_buckets[key.Hash() % uint32_t(m_count)]; e != nullptr; e = e->next) {
      if (e->key == key) {
        return &e->value;
      }
    }
    return nullptr;
  }
  bool Remove(const HashedPtr &key)
  {
    if (m_buckets == nullptr) {
      return false;
    }
    /* slot addresses the link that leads to the entry, so unlinking the head and unlinking a later
       entry are the same assignment. */
    for (Entry **slot = &m_buckets[key.Hash() % uint32_t(m_count)]; *slot != nullptr;
         slot = &(*slot)->next) {
      if ((*slot)->key == key) {
        Entry *gone = *slot;
        *slot = gone->next;
        delete gone;
        return true;
      }
    }
    return false;
  }
  void Clear()
  {
    for (int i = 0; m_buckets != nullptr && i < m_count; i++) {
      while (Entry *e = m_buckets[i]) {
        /* The head moves on before the delete, as the next link lies in the entry being freed. */
        m_buckets[i] = e->next;
        delete e;
      }
    }
  }

private:
  struct Entry {
    GUARDED_CLASS_ALLOC("HashedPtrMap entry")
    Entry *next;
    HashedPtr key;
    Value value;
  };

  Entry **m_buckets;
  int m_count;
};
