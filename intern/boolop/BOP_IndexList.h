/* A short list of indices kept in order (a vertex's edges, an edge's faces): the first N in
 * the record itself, so the mesh makes no allocation for the usual vertex or edge, more on
 * the heap. Used as a vector of indices is. */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

using BOP_Index = uint32_t;

/* A guarded block for count indices, taken and given back under the operation's allocator
 * lock (a mesh's lists grow beside the trees and are let go side by side); throws
 * std::bad_alloc when there is none. */
BOP_Index *BOP_indexListBlock(size_t count);
void BOP_indexListFree(BOP_Index *block);

template<uint32_t N> class BOP_IndexList {
public:
  BOP_IndexList() = default;
  BOP_IndexList(const BOP_IndexList &other) { assign(other); }
  BOP_IndexList &operator=(const BOP_IndexList &other)
  {
    if (this != &other) {
      m_size = 0;
      assign(other);
    }
    return *this;
  }
  ~BOP_IndexList()
  {
    if (m_heap) {
      BOP_indexListFree(m_heap);
    }
  }

  BOP_Index *begin() { return data(); }
  BOP_Index *end() { return data() + m_size; }
  const BOP_Index *begin() const { return data(); }
  const BOP_Index *end() const { return data() + m_size; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  BOP_Index operator[](size_t i) const { return data()[i]; }
  BOP_Index &operator[](size_t i) { return data()[i]; }

  void push_back(BOP_Index i)
  {
    if (m_size == m_capacity) {
      grow(2 * m_capacity);
    }
    data()[m_size++] = i;
  }
  /* Removes the element at it, keeping the order of the rest; returns the next. */
  BOP_Index *erase(BOP_Index *it)
  {
    std::memmove(it, it + 1, size_t(end() - it - 1) * sizeof(BOP_Index));
    m_size--;
    return it;
  }
  template<class Pred> void eraseIf(Pred pred)
  {
    m_size = uint32_t(std::remove_if(begin(), end(), pred) - begin());
  }
  void clear() { m_size = 0; }

private:
  BOP_Index *data() { return m_heap ? m_heap : m_local; }
  const BOP_Index *data() const { return m_heap ? m_heap : m_local; }
  void grow(uint32_t capacity)
  {
    BOP_Index *heap = BOP_indexListBlock(capacity);
    std::memcpy(heap, data(), m_size * sizeof(BOP_Index));
    if (m_heap) {
      BOP_indexListFree(m_heap);
    }
    m_heap = heap;
    m_capacity = capacity;
  }
  void assign(const BOP_IndexList &other)
  {
    if (other.m_size > m_capacity) {
      grow(other.m_size);
    }
    std::memcpy(data(), other.data(), other.m_size * sizeof(BOP_Index));
    m_size = other.m_size;
  }

  BOP_Index *m_heap = nullptr;
  uint32_t m_size = 0, m_capacity = N;
  BOP_Index m_local[N];
};
