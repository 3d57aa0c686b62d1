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

BOP_FacesBySource::BOP_FacesBySource(const BOP_Mesh &mesh, size_t count) : m_mesh(mesh)
{
  for (size_t i = 0; i < count; i++) {
    m_lists[mesh.getFace(BOP_Index(i))->getSourceFace()].push_back(BOP_Index(i));
  }
}

std::pair<const BOP_Index *, const BOP_Index *> BOP_FacesBySource::after(BOP_Index i) const
{
  const std::vector<BOP_Index> &list = m_lists.at(m_mesh.getFace(i)->getSourceFace());
  const BOP_Index *end = list.data() + list.size();
  return {std::upper_bound(list.data(), end, i), end};
}
