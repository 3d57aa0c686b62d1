/* Hashed string keys and the chained hash map keyed by them.
 *
 * The map has a fixed number of buckets (it never grows) and owns copies of its keys
 * and values. Entries, bucket arrays and texts come from the system heap. Not
 * thread-safe. */
#pragma once

#include "TextString.h"

#include <new>

/* A TextString that caches its lookup2 hash. The hash is computed on first use and
 * kept: change the text through the TextString operations only before hashing. */
class HashedTextString : public TextString
{
public:
  HashedTextString() = default;
  HashedTextString(const char *str) : TextString(str) {}
  HashedTextString(const TextString &text) : TextString(text) {}
  HashedTextString(const HashedTextString &other) = default;
  HashedTextString &operator=(const HashedTextString &other);

  /* The cached hash, computed with this seed when not yet valid (maps use seed 0). */
  unsigned int Hash(unsigned int seed) const;

private:
  mutable char hash_valid = 0;
  mutable unsigned int hash = 0;
};

/* One map type per value type: int, float and TextString. */
template <typename Value> class HashedStringMap
{
public:
  HashedStringMap() : bucket_count(100), buckets(new (std::nothrow) Entry *[100]()) {}
  ~HashedStringMap()
  {
    Clear();
    delete[] buckets;
  }
  HashedStringMap(const HashedStringMap &) = delete;
  HashedStringMap &operator=(const HashedStringMap &) = delete;

  /* Overwrites the value of an equal key, else adds an entry owning copies of both at
   * the head of its bucket. Does nothing when out of memory. */
  void Insert(const HashedTextString &key, const Value &value)
  {
    if (buckets == nullptr) {
      return;
    }
    if (Value *existing = Find(key)) {
      *existing = value;
      return;
    }
    Entry *&head = buckets[BucketOf(key)];
    Entry *entry = new (std::nothrow) Entry{head, key, value};
    if (entry != nullptr) {
      head = entry;
    }
  }

  /* The value stored under an equal key, or null; the pointer stays valid until the
   * entry is cleared. */
  Value *Find(const HashedTextString &key) const
  {
    if (buckets == nullptr) {
      return nullptr;
    }
    for (Entry *entry = buckets[BucketOf(key)]; entry != nullptr; entry = entry->next) {
      if (entry->key == key) {
        return &entry->value;
      }
    }
    return nullptr;
  }

  /* Calls visit(key, value) for every entry, bucket by bucket. */
  template <typename Visit> void ForEach(Visit visit)
  {
    for (int i = 0; buckets != nullptr && i < bucket_count; i++) {
      for (Entry *entry = buckets[i]; entry != nullptr; entry = entry->next) {
        visit(static_cast<const HashedTextString &>(entry->key), entry->value);
      }
    }
  }

  /* Frees every entry; the bucket array stays. */
  void Clear()
  {
    if (buckets == nullptr) {
      return;
    }
    for (int i = 0; i < bucket_count; i++) {
      Entry *entry = buckets[i];
      while (entry != nullptr) {
        Entry *next = entry->next;
        delete entry;
        entry = next;
      }
      buckets[i] = nullptr;
    }
  }

  int EntryCount() const
  {
    int count = 0;
    for (int i = 0; buckets != nullptr && i < bucket_count; i++) {
      for (const Entry *entry = buckets[i]; entry != nullptr; entry = entry->next) {
        count++;
      }
    }
    return count;
  }

private:
  struct Entry {
    Entry *next;
    HashedTextString key;
    Value value;
  };

  unsigned int BucketOf(const HashedTextString &key) const
  {
    return key.Hash(0) % static_cast<unsigned int>(bucket_count);
  }

  int bucket_count;
  Entry **buckets;
};
