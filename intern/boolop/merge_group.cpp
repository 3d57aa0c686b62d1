#include "BOP_Merge.h"

#include <algorithm>

static bool uses_any(const BOP_Face *f, const std::vector<BOP_Index> &skip)
{
  for (BOP_Index s : skip) {
    if (f->containsVertex(s)) {
      return true;
    }
  }
  return false;
}

BOP_FaceGroups BOP_groupFacesBySource(const BOP_Mesh &mesh, BOP_Index v,
                                      const std::vector<BOP_Index> &skip)
{
  BOP_FaceGroups groups;
  for (BOP_Index ei : mesh.getVertex(v)->edges) {
    for (BOP_Index fi : mesh.getEdgeAt(ei)->faces) {
      BOP_Face *f = mesh.getFace(fi);
      if (f->getTag() == DISCARDED || uses_any(f, skip)) {
        continue;
      }
      auto g = std::find_if(groups.begin(), groups.end(), [&](const std::vector<BOP_Face *> &x) {
        return x.front()->getSourceFace() == f->getSourceFace();
      });
      if (g == groups.end()) {
        groups.push_back({f});
        continue;
      }
      if (std::find(g->begin(), g->end(), f) != g->end()) {
        continue;
      }
      if (f->getTag() == COPLANAR_MATCH) {
        g->insert(g->begin(), f);
      }
      else {
        g->push_back(f);
      }
    }
  }
  return groups;
}

BOP_FacesBySource::BOP_FacesBySource(const BOP_Mesh &mesh, size_t count)
{
  std::vector<std::pair<int, BOP_Index>> keyed(count);
  for (size_t i = 0; i < count; i++) {
    keyed[i] = {mesh.getFace(BOP_Index(i))->getSourceFace(), BOP_Index(i)};
  }
  std::sort(keyed.begin(), keyed.end());
  m_order.resize(count);
  m_pos.resize(count);
  m_end.resize(count);
  for (size_t k = 0; k < count;) {
    size_t end = k + 1;
    while (end < count && keyed[end].first == keyed[k].first) {
      end++;
    }
    for (size_t m = k; m < end; m++) {
      m_order[m] = keyed[m].second;
      m_pos[keyed[m].second] = uint32_t(m);
      m_end[keyed[m].second] = uint32_t(end);
    }
    k = end;
  }
}

std::pair<const BOP_Index *, const BOP_Index *> BOP_FacesBySource::after(BOP_Index i) const
{
  return {m_order.data() + m_pos[i] + 1, m_order.data() + m_end[i]};
}
