/*
 * Keeps the edge with the largest key in slot 0 of an array where slot s has its children at 2s +
 * 1 and 2s + 2. Entries change places only through swap_slots, which also updates both edges'
 * heap_slot, so an edge can be removed from the middle without a search.
 */
#include "LOD_EdgeHeap.h"

#include "LOD_Mesh.h"

#include <utility>

void LOD_EdgeHeap::swap_slots(LOD_Mesh &mesh, int a, int b)
{
  std::swap(m_slots[size_t(a)], m_slots[size_t(b)]);
  mesh.edges()[m_slots[size_t(a)].edge].heap_slot = a;
  mesh.edges()[m_slots[size_t(b)].edge].heap_slot = b;
}

void LOD_EdgeHeap::sift_up(LOD_Mesh &mesh, int slot)
{
  while (slot > 0) {
    const int parent = (slot - 1) / 2;
    /* An equal key rises past its parent. */
    if (!(m_slots[size_t(parent)].key <= m_slots[size_t(slot)].key)) {
      break;
    }
    swap_slots(mesh, slot, parent);
    slot = parent;
  }
}

void LOD_EdgeHeap::sift_down(LOD_Mesh &mesh, int slot)
{
  const int count = size();
  for (;;) {
    int largest = slot;
    const int left = 2 * slot + 1, right = 2 * slot + 2;
    if (left < count && m_slots[size_t(slot)].key < m_slots[size_t(left)].key) {
      largest = left;
    }
    if (right < count && m_slots[size_t(right)].key > m_slots[size_t(largest)].key) {
      largest = right;
    }
    if (largest == slot) {
      return;
    }
    swap_slots(mesh, slot, largest);
    slot = largest;
  }
}

void LOD_EdgeHeap::build(LOD_Mesh &mesh)
{
  std::vector<LOD_MeshEdge> &edges = mesh.edges();
  m_slots.resize(edges.size());
  for (size_t i = 0; i < edges.size(); i++) {
    m_slots[i] = {edges[i].key, LOD_Index(i)};
    edges[i].heap_slot = int(i);
  }
  // Starts at the last slot with a child: for 6 edges that is slot 2, whose child is 5. With no
  // edges it starts at -1 and the loop is skipped.
  for (int s = (size() - 2) / 2; s >= 0; s--) {
    sift_down(mesh, s);
  }
}

void LOD_EdgeHeap::insert(LOD_Mesh &mesh, LOD_Index e)
{
  LOD_MeshEdge &edge = mesh.edges()[LOD_index(e)];
  m_slots.push_back({edge.key, LOD_index(e)});
  edge.heap_slot = size() - 1;
  sift_up(mesh, size() - 1);
}

void LOD_EdgeHeap::remove(LOD_Mesh &mesh, int slot)
{
  const int last = size() - 1;
  if (slot != last) {
    swap_slots(mesh, slot, last);
    m_slots.pop_back();
    // The entry from the end may come from another branch, so it can be larger than its new parent
    // or smaller than its new children; both directions are tried. The removed edge's heap_slot is
    // left for the caller to reset.
    sift_up(mesh, slot);
    sift_down(mesh, slot);
  } else {
    m_slots.pop_back();
  }
}
