/* The boxes of a growing face list, sorted along x, so the pair loops visit only the faces
 * whose box can meet a given one, still in list order. */
#pragma once

#include "BOP_BBox.h"
#include "BOP_Interface.h"
#include "BOP_Mesh.h"

#include <cstddef>
#include <vector>

class BOP_FaceBoxIndex {
public:
  /* Faces of the list from size() on are not indexed yet. */
  size_t size() const { return m_indexed; }
  /* Takes in the faces appended since the last call (usable ones only). */
  void update(const BOP_Mesh &mesh, const BOP_Faces &faces);
  /* Appends, in ascending order, the indexed positions >= first whose box may touch box
   * within the comparison tolerance (a superset of BOP_BBox::intersect). */
  void query(const BOP_BBox &box, size_t first, std::vector<size_t> &out) const;

private:
  struct Entry {
    double minX, maxX, minY, maxY, minZ, maxZ;
    size_t index;
  };
  std::vector<Entry> m_entries;
  size_t m_indexed = 0;
  double m_maxWidth = 0.0;
};
