#include "BOP_FaceBoxIndex.h"

#include <algorithm>
#include <cmath>

namespace {

/* Wider than any tolerant comparison, so no touching pair is lost; the exact test follows. */
double margin(double v)
{
  return 1e-6 + 1e-9 * std::fabs(v);
}

constexpr int LEAF = 6;

}  // namespace

void BOP_FaceBoxIndex::build(size_t node)
{
  /* median splits along the widest side of the node's box, children made next to each other */
  Node &n = m_nodes[node];
  const auto begin = m_tree.begin() + n.first, end = begin + n.count;
  for (int k = 0; k < 3; k++) {
    n.lo[k] = begin->lo[k];
    n.hi[k] = begin->hi[k];
  }
  for (auto it = begin + 1; it != end; ++it) {
    for (int k = 0; k < 3; k++) {
      n.lo[k] = std::min(n.lo[k], it->lo[k]);
      n.hi[k] = std::max(n.hi[k], it->hi[k]);
    }
  }
  n.child = -1;
  if (n.count <= LEAF) {
    return;
  }
  int axis = 0;
  for (int k = 1; k < 3; k++) {
    if (n.hi[k] - n.lo[k] > n.hi[axis] - n.lo[axis]) {
      axis = k;
    }
  }
  const int half = n.count / 2, first = n.first, count = n.count;
  std::nth_element(begin, begin + half, end, [axis](const Entry &p, const Entry &q) {
    return p.lo[axis] + p.hi[axis] < q.lo[axis] + q.hi[axis] ||
           (p.lo[axis] + p.hi[axis] == q.lo[axis] + q.hi[axis] && p.index < q.index);
  });
  const int child = int(m_nodes.size());
  m_nodes[node].child = child;
  m_nodes.push_back({{}, {}, first, half, -1});
  m_nodes.push_back({{}, {}, first + half, count - half, -1});
  build(size_t(child));
  build(size_t(child) + 1);
}

void BOP_FaceBoxIndex::update(const BOP_Mesh &mesh, const BOP_Faces &faces)
{
  const bool first = m_indexed == 0 && m_entries.empty() && m_tree.empty();
  const size_t old = m_entries.size();
  for (size_t i = m_indexed; i < faces.size(); i++) {
    const BOP_Face *f = faces[i];
    if (f->getTag() == DISCARDED || f->getTag() == DEGENERATE) {
      continue;
    }
    const BOP_BBox b(mesh.getVertex(f->getVertex(0))->point,
                     mesh.getVertex(f->getVertex(1))->point,
                     mesh.getVertex(f->getVertex(2))->point);
    m_entries.push_back(
        {b.minX,
         {b.minX - margin(b.minX), b.minY - margin(b.minY), b.minZ - margin(b.minZ)},
         {b.maxX + margin(b.maxX), b.maxY + margin(b.maxY), b.maxZ + margin(b.maxZ)},
         i});
    m_maxWidth = std::max(m_maxWidth, b.maxX - b.minX);
  }
  m_indexed = faces.size();
  if (first && m_entries.size() > LEAF) {
    m_tree.swap(m_entries);
    m_nodes.reserve(4 * m_tree.size() / LEAF + 2);
    m_nodes.push_back({{}, {}, 0, int(m_tree.size()), -1});
    build(0);
    m_maxWidth = 0.0;
    return;
  }
  auto byMinX = [](const Entry &p, const Entry &q) { return p.minX < q.minX; };
  std::sort(m_entries.begin() + std::ptrdiff_t(old), m_entries.end(), byMinX);
  std::inplace_merge(m_entries.begin(), m_entries.begin() + std::ptrdiff_t(old), m_entries.end(),
                     byMinX);
}

void BOP_FaceBoxIndex::query(const BOP_BBox &box, size_t first, std::vector<size_t> &out) const
{
  const size_t start = out.size();
  const double lo = box.minX - m_maxWidth - margin(box.minX) - margin(m_maxWidth);
  const double blo[3] = {box.minX - margin(box.minX), box.minY - margin(box.minY),
                         box.minZ - margin(box.minZ)};
  const double bhi[3] = {box.maxX + margin(box.maxX), box.maxY + margin(box.maxY),
                         box.maxZ + margin(box.maxZ)};
  auto overlaps = [&](const double *elo, const double *ehi) {
    return !(ehi[0] < blo[0] || elo[0] > bhi[0] || ehi[1] < blo[1] || elo[1] > bhi[1] ||
             ehi[2] < blo[2] || elo[2] > bhi[2]);
  };
  if (!m_nodes.empty()) {
    int stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const Node &n = m_nodes[size_t(stack[--top])];
      if (!overlaps(n.lo, n.hi)) {
        continue;
      }
      if (n.child >= 0) {
        stack[top++] = n.child;
        stack[top++] = n.child + 1;
        continue;
      }
      for (int i = n.first; i < n.first + n.count; i++) {
        const Entry &e = m_tree[size_t(i)];
        if (e.index >= first && overlaps(e.lo, e.hi)) {
          out.push_back(e.index);
        }
      }
    }
  }
  auto it = std::lower_bound(m_entries.begin(), m_entries.end(), lo,
                             [](const Entry &e, double x) { return e.minX < x; });
  for (; it != m_entries.end() && it->lo[0] <= bhi[0]; ++it) {
    const Entry &e = *it;
    if (e.index < first || e.hi[0] < blo[0] || e.hi[1] < blo[1] || e.lo[1] > bhi[1] ||
        e.hi[2] < blo[2] || e.lo[2] > bhi[2]) {
      continue;
    }
    out.push_back(e.index);
  }
  std::sort(out.begin() + std::ptrdiff_t(start), out.end());
}
