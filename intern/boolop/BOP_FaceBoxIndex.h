/* The boxes of a growing face list, so the pair loops visit only the faces whose box can
 * meet a given one, still in list order: the faces of the first update (the input, nearly
 * all of them) in a box tree, the ones added later sorted along x. */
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

  /* Visits, in ascending order, every position from first on whose face may touch box:
   * the indexed ones the query gives, then the unindexed tail, which may grow meanwhile.
   * Stops when visit returns false; returns whether it ran to the end. */
  template<class Visit>
  bool visitNear(const BOP_Mesh &mesh, const BOP_Faces &faces, const BOP_BBox &box,
                 size_t first, Visit visit)
  {
    /* a short tail keeps its plain scan cheap and each update only merges it in */
    if (faces.size() - m_indexed > 64) {
      update(mesh, faces);
    }
    const size_t indexed = m_indexed;
    m_near.clear();
    if (first < indexed) {
      query(box, first, m_near);
    }
    for (size_t k = 0; k < m_near.size(); k++) {
      if (!visit(m_near[k])) {
        return false;
      }
    }
    /* No visit of a tail apart from box makes a face, so none is missed by skipping it. */
    if (!tailMeets(mesh, faces, box)) {
      return true;
    }
    for (size_t j = first > indexed ? first : indexed; j < faces.size(); j++) {
      if (!visit(j)) {
        return false;
      }
    }
    return true;
  }

private:
  /* minX for the order; the bounds widened by the comparison margin, computed once */
  struct Entry {
    double minX;
    double lo[3], hi[3];
    size_t index;
  };
  /* a box tree node: the bounds of entries [first, first + count) of m_tree; children
   * (none for a leaf) at the next node and at second */
  struct Node {
    double lo[3], hi[3];
    int first, count, second;
  };
  void sortAlongCurve();
  size_t build(size_t node, int first, int count);
  /* Whether box may touch a face of the unindexed tail (a bound over them, widened by the
   * margin, grown as the list grows). */
  bool tailMeets(const BOP_Mesh &mesh, const BOP_Faces &faces, const BOP_BBox &box);

  std::vector<Entry> m_tree;
  std::vector<Node> m_nodes;
  std::vector<Entry> m_entries;
  size_t m_indexed = 0;
  double m_maxWidth = 0.0;
  /* the tail's bound covers faces [m_indexed, m_tailEnd) */
  size_t m_tailEnd = 0;
  double m_tailLo[3], m_tailHi[3];
  std::vector<size_t> m_near;
};
