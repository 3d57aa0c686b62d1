/* The boxes of a growing face list, so the pair loops visit only the faces whose box can
 * meet a given one, still in list order: the faces of the first update (the input, nearly
 * all of them) in a box tree, the ones added later sorted along x. */
#pragma once

#include "BOP_BBox.h"
#include "BOP_Interface.h"
#include "BOP_Mesh.h"

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

class BOP_FaceBoxIndex {
public:
  /* Faces of the list from size() on are not indexed yet. */
  size_t size() const { return m_indexed; }
  /* Takes in the faces appended since the last call (usable ones only). */
  void update(const BOP_Mesh &mesh, const BOP_Faces &faces);
  /* Appends, in ascending order, the indexed positions >= first whose box may touch box
   * within the comparison tolerance (a superset of BOP_BBox::intersect, which lets a NaN
   * bound separate nothing). */
  void query(const BOP_BBox &box, size_t first, std::vector<size_t> &out) const
  {
    queryTree(box, first, out);
    queryList(box, first, out);
  }
  /* query's share from the tree made by the first update, which no later update changes:
   * those positions all come before the rest. */
  void queryTree(const BOP_BBox &box, size_t first, std::vector<size_t> &out) const;

  /* Visits, in ascending order, every position from first on whose face may touch box:
   * the indexed ones the query gives, then the unindexed tail, which may grow meanwhile.
   * Stops when visit returns false; returns whether it ran to the end. */
  template<class Visit>
  bool visitNear(const BOP_Mesh &mesh, const BOP_Faces &faces, const BOP_BBox &box,
                 size_t first, Visit visit)
  {
    return visitNear(mesh, faces, box, first, nullptr, visit);
  }
  /* treeHits: queryTree's answer for box and first, if already known. */
  template<class Visit>
  bool visitNear(const BOP_Mesh &mesh, const BOP_Faces &faces, const BOP_BBox &box, size_t first,
                 const std::span<const size_t> *treeHits, Visit visit)
  {
    /* a short tail keeps its plain scan cheap and each update only merges it in */
    if (faces.size() - m_indexed > UPDATE_TAIL) {
      update(mesh, faces);
    }
    const size_t indexed = m_indexed;
    m_near.clear();
    if (first < indexed) {
      if (treeHits) {
        m_near.assign(treeHits->begin(), treeHits->end());
      }
      else {
        queryTree(box, first, m_near);
      }
      queryList(box, first, m_near);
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
  /* The longest unindexed tail visitNear leaves to a plain scan. */
  static constexpr size_t UPDATE_TAIL = 64;
  /* Whether the first update has made the tree. */
  bool hasTree() const { return !m_nodes.empty(); }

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
  /* query's share from the faces added after the tree was made. */
  void queryList(const BOP_BBox &box, size_t first, std::vector<size_t> &out) const;
  /* The entry of face i if usable, and its box's width along x (none bounds a NaN one). */
  static bool makeEntry(const BOP_Mesh &mesh, const BOP_Face *f, size_t i, Entry &out,
                        double &width);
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
  /* a bound over m_entries */
  double m_listLo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL},
         m_listHi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  /* the tail's bound covers faces [m_indexed, m_tailEnd) */
  size_t m_tailEnd = 0;
  double m_tailLo[3], m_tailHi[3];
  std::vector<size_t> m_near;
};
