/* Intrusive doubly linked rings: an engine object sits in a list through links of its own, so
 * joining or leaving a list never allocates. An element whose links point to itself is alone; a
 * head is an element that stands for the list. Single-threaded, every operation constant time. */
#pragma once

class SG_DList
{
public:
  SG_DList() : m_flink(this), m_blink(this) {}
  /* A copy is a new element: it is alone whatever the original's place. */
  SG_DList(const SG_DList &) : m_flink(this), m_blink(this) {}
  SG_DList &operator=(const SG_DList &) { return *this; }
  /* Leaves the ring it is in. Inline: every engine value ends through here. */
  virtual ~SG_DList() { Delink(); }

  /* As a head: no elements. As an element: alone. */
  bool Empty() const { return m_flink == this; }

  /* Links item as the last (AddBack) or first (AddFront) element of this head. An item that is
   * already in a ring stays where it is and the answer is false. */
  bool AddBack(SG_DList *item)
  {
    if (!item->Empty()) {
      return false;
    }
    item->m_blink = m_blink;
    item->m_flink = this;
    m_blink->m_flink = item;
    m_blink = item;
    return true;
  }
  bool AddFront(SG_DList *item)
  {
    if (!item->Empty()) {
      return false;
    }
    item->m_flink = m_flink;
    item->m_blink = this;
    m_flink->m_blink = item;
    m_flink = item;
    return true;
  }
  /* Takes this element out of its ring; false when it was alone. */
  bool Delink()
  {
    if (Empty()) {
      return false;
    }
    m_blink->m_flink = m_flink;
    m_flink->m_blink = m_blink;
    m_flink = m_blink = this;
    return true;
  }

  /* As a head: the first or last element, null when the list is empty. */
  SG_DList *First() const { return Empty() ? nullptr : m_flink; }
  SG_DList *Last() const { return Empty() ? nullptr : m_blink; }
  /* The neighbours in the ring; the head's own address ends an iteration. A loop that may take
   * the current element out must read its successor first. */
  SG_DList *Next() const { return m_flink; }
  SG_DList *Prev() const { return m_blink; }

protected:
  SG_DList *m_flink;
  SG_DList *m_blink;
};

/* A head typed by its element class, which owns nothing: the elements outlive it. Copying it
 * fills the copy with the elements' replicas (T::GetReplica, which may answer null); a replica
 * that is already in a ring is left out. */
template <typename T> class SG_DListHead : public SG_DList
{
public:
  SG_DListHead() = default;
  SG_DListHead(const SG_DListHead &other) : SG_DList()
  {
    for (SG_DList *it = other.First(); it != nullptr && it != &other; it = it->Next()) {
      T *replica = static_cast<T *>(it)->GetReplica();
      if (replica != nullptr) {
        AddBack(replica);
      }
    }
  }
  SG_DListHead &operator=(const SG_DListHead &) = delete;

  T *First() const { return static_cast<T *>(SG_DList::First()); }
  T *Last() const { return static_cast<T *>(SG_DList::Last()); }
  /* The element after item, or null at the end of this list. */
  T *After(const T *item) const
  {
    SG_DList *next = item->Next();
    return next == this ? nullptr : static_cast<T *>(next);
  }
};
