/*
 * Maps client pointers to mesh slots through a fixed array of buckets, each the head of a singly
 * linked chain. The map owns its chain entries but neither the clients nor the slots they point
 * to. Insert keeps one entry per client, so Find and Remove can stop at the first match. Copies
 * get entries of their own, so two maps never delete the same one.
 */
#include "RAS_MeshMaterialEntry.h"

RAS_ClientSlotMap::RAS_ClientSlotMap(const RAS_ClientSlotMap &other)
{
  CopyFrom(other);
}

RAS_ClientSlotMap &RAS_ClientSlotMap::operator=(const RAS_ClientSlotMap &other)
{
  // Without this test, assigning a map to itself would clear the entries it is about to copy.
  if (this != &other) {
    // CopyFrom overwrites the heads without freeing them, so the old chains must go first.
    Clear();
    CopyFrom(other);
  }
  return *this;
}

RAS_ClientSlotMap::~RAS_ClientSlotMap()
{
  Clear();
}

unsigned RAS_ClientSlotMap::BucketOf(const void *client)
{
  // Allocated addresses tend to end in zero bits; folding in higher bits spreads them over more
  // buckets.
  const uintptr_t p = reinterpret_cast<uintptr_t>(client);
  return unsigned((p ^ (p >> 4)) % BUCKETS);
}

/* Entry by entry, each chain rebuilt in its original order. */
void RAS_ClientSlotMap::CopyFrom(const RAS_ClientSlotMap &other)
{
  for (int b = 0; b < BUCKETS; b++) {
    Entry **tail = &m_buckets[b];
    for (const Entry *e = other.m_buckets[b]; e != nullptr; e = e->next) {
      Entry *copy = new Entry{nullptr, e->client, e->slot};
      if (copy == nullptr) {
        return;
      }
      *tail = copy;
      tail = &copy->next;
    }
  }
}

void RAS_ClientSlotMap::Insert(const void *client, RAS_MeshSlot *slot)
{
  Entry *&head = m_buckets[BucketOf(client)];
  for (Entry *e = head; e != nullptr; e = e->next) {
    if (e->client == client) {
      e->slot = slot;
      return;
    }
  }
  Entry *e = new Entry{head, client, slot};
  if (e != nullptr) {
    head = e;
  }
}

RAS_MeshSlot *RAS_ClientSlotMap::Find(const void *client) const
{
  for (const Entry *e = m_buckets[BucketOf(client)]; e != nullptr; e = e->next) {
    if (e->client == client) {
      return e->slot;
    }
  }
  return nullptr;
}

void RAS_ClientSlotMap::Remove(const void *client)
{
  // The link is the pointer that leads to the entry, so a chain's head and its later entries are
  // unhooked by the same assignment.
  for (Entry **link = &m_buckets[BucketOf(client)]; *link != nullptr; link = &(*link)->next) {
    if ((*link)->client == client) {
      Entry *gone = *link;
      *link = gone->next;
      delete gone;
      return;
    }
  }
}

void RAS_ClientSlotMap::Clear()
{
  for (Entry *&head : m_buckets) {
    while (head != nullptr) {
      Entry *next = head->next;
      delete head;
      head = next;
    }
  }
}

int RAS_ClientSlotMap::Count() const
{
  int count = 0;
  for (const Entry *head : m_buckets) {
    for (const Entry *e = head; e != nullptr; e = e->next) {
      count++;
    }
  }
  return count;
}
