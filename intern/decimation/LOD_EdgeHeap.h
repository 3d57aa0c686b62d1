/* A max-heap of edge indices on the edges' keys; each edge records its slot in heap_slot
 * (-1 once removed). Slot 0 is the top. Each slot keeps a copy of its edge's key, taken when the
 * edge goes in (an edge's key never changes while it is in the heap), so sifting stays within
 * the heap's own array. */
#pragma once

#include "LOD_Index.h"

class LOD_Mesh;

class LOD_EdgeHeap
{
public:
  /* Every edge in edge order, then heapified bottom-up. */
  void build(LOD_Mesh &mesh);
  void insert(LOD_Mesh &mesh, LOD_Index e);
  void remove(LOD_Mesh &mesh, int slot);
  /* LOD_INDEX_NONE when empty. */
  LOD_Index top() const { return m_slots.empty() ? LOD_INDEX_NONE : m_slots[0].edge; }
  bool empty() const { return m_slots.empty(); }
  int size() const { return int(m_slots.size()); }
  /* Slot s now holds edge e (an edge moved to another index). */
  void set_slot(int s, LOD_Index e) { m_slots[size_t(s)].edge = e; }
  LOD_Index at(int s) const { return m_slots[size_t(s)].edge; }

  void sift_up(LOD_Mesh &mesh, int slot);
  void sift_down(LOD_Mesh &mesh, int slot);

private:
  void swap_slots(LOD_Mesh &mesh, int a, int b);

  struct Slot {
    float key;
    LOD_Index edge;
  };
  std::vector<Slot> m_slots;
};
