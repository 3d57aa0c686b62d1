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
    m_entries.push_back({b.minX, b.maxX, b.minY, b.maxY, b.minZ, b.maxZ, i});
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
  const double hiX = box.maxX + margin(box.maxX);
  auto it = std::lower_bound(m_entries.begin(), m_entries.end(), lo,
                             [](const Entry &e, double x) { return e.minX < x; });
  for (; it != m_entries.end() && it->minX - margin(it->minX) <= hiX; ++it) {
    const Entry &e = *it;
    if (e.index < first || e.maxX + margin(e.maxX) < box.minX - margin(box.minX) ||
        e.maxY + margin(e.maxY) < box.minY - margin(box.minY) ||
        e.minY - margin(e.minY) > box.maxY + margin(box.maxY) ||
        e.maxZ + margin(e.maxZ) < box.minZ - margin(box.minZ) ||
        e.minZ - margin(e.minZ) > box.maxZ + margin(box.maxZ)) {
      continue;
    }
    out.push_back(e.index);
  }
  std::sort(out.begin() + std::ptrdiff_t(start), out.end());
}
