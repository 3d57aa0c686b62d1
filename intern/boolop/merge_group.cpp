/*
 * Groups faces by their source face in two ways: around one vertex, which shows how many sources
 * meet there, and across the whole mesh, which finds partners for joining. Both leave out
 * discarded faces. The mesh-wide index is a snapshot, so a caller that discards faces while using
 * it has to recheck tags.
 */
#include "BOP_Merge.h"

#include <algorithm>
#include <cstdint>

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
      // A face is reached through each of its edges at v, so it turns up more than once.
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
  std::vector<std::pair<int, BOP_Index>> live;
  live.reserve(count);
  int lo = 0, hi = 0;
  for (size_t i = 0; i < count; i++) {
    const BOP_Face *f = mesh.getFace(BOP_Index(i));
    if (f->getTag() == DISCARDED) {
      continue;
    }
    const int s = f->getSourceFace();
    lo = live.empty() ? s : std::min(lo, s);
    hi = live.empty() ? s : std::max(hi, s);
    live.emplace_back(s, BOP_Index(i));
  }
  const size_t n = live.size();
  /* by source and, within one, by index: counted out when the sources are dense, as the
   * faces of a few operations' inputs are */
  std::vector<std::pair<int, BOP_Index>> keyed(n);
  // Widened before subtracting, as hi - lo can overflow an int.
  const uint64_t span = n ? uint64_t(int64_t(hi) - int64_t(lo)) + 1 : 0;
  if (span <= 4 * uint64_t(n) + 1024) {
    std::vector<uint32_t> start(size_t(span) + 1, 0);
    for (const auto &e : live) {
      start[size_t(e.first - lo) + 1]++;
    }
    // Makes start[s] the first slot of source lo + s. Faces 0, 1, 2 of sources 5, 7, 5 give 0, 2,
    // 2, 3, so faces 0 and 2 take slots 0 and 1, and face 1 slot 2.
    for (size_t s = 1; s < start.size(); s++) {
      start[s] += start[s - 1];
    }
    for (const auto &e : live) {
      keyed[start[size_t(e.first - lo)]++] = e;
    }
  }
  else {
    keyed = live;
    std::sort(keyed.begin(), keyed.end());
  }
  m_order.resize(n);
  m_pos.resize(count);
  m_end.resize(count);
  for (size_t k = 0; k < n;) {
    size_t end = k + 1;
    while (end < n && keyed[end].first == keyed[k].first) {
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

// The range is empty for the last face of a source. Face i must have been live when the index was
// built, since discarded faces get no position.
std::pair<const BOP_Index *, const BOP_Index *> BOP_FacesBySource::after(BOP_Index i) const
{
  return {m_order.data() + m_pos[i] + 1, m_order.data() + m_end[i]};
}
