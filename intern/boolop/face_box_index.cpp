#include "BOP_FaceBoxIndex.h"

#include <algorithm>
#include <cmath>

namespace {

/* Wider than any tolerant comparison, so no touching pair is lost; the exact test follows. */
double margin(double v)
{
  return 1e-6 + 1e-9 * std::fabs(v);
}

}  // namespace

void BOP_FaceBoxIndex::update(const BOP_Mesh &mesh, const BOP_Faces &faces)
{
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
