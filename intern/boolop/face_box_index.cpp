/*
 * Finds the faces whose boxes may touch a query box. The first batch that update takes in, if
 * larger than a leaf, becomes a box tree; later batches go into a list sorted by lowest x, so a
 * full query needs both queryTree and queryList. Each call appends its candidates by ascending
 * face index, using bounds widened by a margin, so the exact test is left to the caller. Faces
 * added since the last update are in neither, and tailMeets tells whether they could matter. The
 * face list must only grow between updates.
 */
#include "BOP_FaceBoxIndex.h"
#include "BOP_ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

/* Wider than any tolerant comparison, so no touching pair is lost; the exact test follows. */
double margin(double v)
{
  return 1e-6 + 1e-9 * std::fabs(v);
}

constexpr int LEAF = 6;
/* faces an index's thread takes at a time when it indexes a whole list */
constexpr size_t PARALLEL_GRAIN = 2048;

/* A NaN bound separates nothing in BOP_BBox::intersect (no tolerant comparison with it
 * fails), so it stands for no bound on its side. */
double lower(double v)
{
  return std::isnan(v) ? -HUGE_VAL : v - margin(v);
}
double upper(double v)
{
  return std::isnan(v) ? HUGE_VAL : v + margin(v);
}

/* The query box as the entries' bounds are kept. */
struct Bounds {
  double lo[3], hi[3];
  explicit Bounds(const BOP_BBox &box)
      : lo{lower(box.minX), lower(box.minY), lower(box.minZ)},
        hi{upper(box.maxX), upper(box.maxY), upper(box.maxZ)}
  {
  }
  bool overlaps(const double *elo, const double *ehi) const
  {
    return !(ehi[0] < lo[0] || elo[0] > hi[0] || ehi[1] < lo[1] || elo[1] > hi[1] ||
             ehi[2] < lo[2] || elo[2] > hi[2]);
  }
};

}  // namespace

/* Nodes of the tree over count entries: each node's first child follows it, the second
 * comes after the first's whole subtree. */
static size_t tree_nodes(int count)
{
  // Has to halve exactly as build does, which fills m_nodes without resizing it. For 13 entries:
  // halves of 6 and 7, the 7 split again into 3 and 4, so 1 + 1 + 3 = 5 nodes.
  return count <= LEAF ? 1 : 1 + tree_nodes(count / 2) + tree_nodes(count - count / 2);
}

/* Every third bit from the low ten bits of v. */
static uint32_t spread_bits(uint32_t v)
{
  // Bit i ends at bit 3 * i, leaving two gaps for the other axes: 5 (binary 101) becomes 65, with
  // bits 0 and 6 set.
  v &= 0x3ff;
  v = (v | (v << 16)) & 0x030000ff;
  v = (v | (v << 8)) & 0x0300f00f;
  v = (v | (v << 4)) & 0x030c30c3;
  v = (v | (v << 2)) & 0x09249249;
  return v;
}

/* The tree's entries in the order of their centres along a space-filling curve (a radix sort
 * of the codes), so that each half of a run lies close together. Where entries go changes
 * no answer: a query gives every entry its box meets, in ascending index order. */
void BOP_FaceBoxIndex::sortAlongCurve()
{
  const size_t n = m_tree.size();
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const Entry &e : m_tree) {
    for (int k = 0; k < 3; k++) {
      const double c = e.lo[k] + e.hi[k];
      lo[k] = std::min(lo[k], c);
      hi[k] = std::max(hi[k], c);
    }
  }
  double scale[3];
  for (int k = 0; k < 3; k++) {
    // Scale 0 puts the entries in one cell when their centres share this coordinate, instead of
    // dividing by zero.
    scale[k] = hi[k] > lo[k] ? 1023.0 / (hi[k] - lo[k]) : 0.0;
  }
  std::vector<uint32_t> code(n), order(n), code2(n), order2(n);
  BOP_parallelFor(n, PARALLEL_GRAIN, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; i++) {
      uint32_t c = 0;
      for (int k = 0; k < 3; k++) {
        const double t = (m_tree[i].lo[k] + m_tree[i].hi[k] - lo[k]) * scale[k];
        // An unbounded side can make t NaN, which fails t > 0.0 and lands in cell 0, so the
        // integer conversion never sees it.
        c |= spread_bits(t > 0.0 ? (t < 1023.0 ? uint32_t(t) : 1023u) : 0u) << k;
      }
      code[i] = c;
      order[i] = uint32_t(i);
    }
  });
  // Three passes of ten bits, lowest first, cover the 30-bit code. Each keeps equal digits in
  // their earlier order, which is what lets the later passes build on the first.
  for (int shift = 0; shift < 30; shift += 10) {
    uint32_t start[1025] = {};
    for (size_t i = 0; i < n; i++) {
      start[((code[i] >> shift) & 1023) + 1]++;
    }
    // Running sums turn counts into first positions: digits 2, 0, 2 give start[0] = 0 and start[2]
    // = 1, so the 0 goes to place 0 and the 2s to places 1 and 2.
    for (int b = 1; b <= 1024; b++) {
      start[b] += start[b - 1];
    }
    for (size_t i = 0; i < n; i++) {
      const uint32_t at = start[(code[i] >> shift) & 1023]++;
      code2[at] = code[i];
      order2[at] = order[i];
    }
    code.swap(code2);
    order.swap(order2);
  }
  std::vector<Entry> sorted(n);
  BOP_parallelFor(n, PARALLEL_GRAIN, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; i++) {
      sorted[i] = m_tree[order[i]];
    }
  });
  m_tree.swap(sorted);
}

/* Runs halved down to the leaves; a node's box is its children's. Returns the nodes used. */
size_t BOP_FaceBoxIndex::build(size_t node, int first, int count)
{
  Node &n = m_nodes[node];
  n.first = first;
  n.count = count;
  n.second = -1;
  if (count <= LEAF) {
    const auto begin = m_tree.begin() + first, end = begin + count;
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
    return 1;
  }
  const int half = count / 2;
  const size_t below = build(node + 1, first, half);
  // The first child's subtree takes up below nodes, so with 13 entries at node 0 the 6-entry leaf
  // is node 1 and the second child is node 2.
  const size_t second = node + 1 + below;
  const size_t after = build(second, first + half, count - half);
  n.second = int(second);
  const Node &a = m_nodes[node + 1], &b = m_nodes[second];
  for (int k = 0; k < 3; k++) {
    n.lo[k] = std::min(a.lo[k], b.lo[k]);
    n.hi[k] = std::max(a.hi[k], b.hi[k]);
  }
  return 1 + below + after;
}

bool BOP_FaceBoxIndex::makeEntry(const BOP_Mesh &mesh, const BOP_Face *f, size_t i, Entry &out,
                                 double &width)
{
  if (f->getTag() == DISCARDED || f->getTag() == DEGENERATE) {
    return false;
  }
  const BOP_BBox b(mesh.getVertex(f->getVertex(0))->point, mesh.getVertex(f->getVertex(1))->point,
                   mesh.getVertex(f->getVertex(2))->point);
  const Bounds e(b);
  // A NaN minX would break the ordering that the sort and binary search rely on, so it is stored
  // as the lowest value.
  out = {std::isnan(b.minX) ? -HUGE_VAL : b.minX,
         {e.lo[0], e.lo[1], e.lo[2]},
         {e.hi[0], e.hi[1], e.hi[2]},
         i};
  width = b.maxX - b.minX;
  if (std::isnan(width)) {
    // std::max would pass over a NaN and lose this width; infinity makes queryList start from the
    // front of the list.
    width = HUGE_VAL;
  }
  return true;
}

void BOP_FaceBoxIndex::update(const BOP_Mesh &mesh, const BOP_Faces &faces)
{
  const bool first = m_indexed == 0 && m_entries.empty() && m_tree.empty();
  const size_t old = m_entries.size();
  const size_t count = faces.size() - m_indexed;
  if (count >= PARALLEL_GRAIN * 2) {
    /* a whole input's faces: each entry reads a face's corners, spread over memory */
    std::vector<Entry> made(count);
    std::vector<double> widths(count);
    std::vector<uint8_t> usable(count);
    BOP_parallelFor(count, PARALLEL_GRAIN, [&](size_t begin, size_t end) {
      for (size_t k = begin; k < end; k++) {
        usable[k] = makeEntry(mesh, faces[m_indexed + k], m_indexed + k, made[k], widths[k]);
      }
    });
    for (size_t k = 0; k < count; k++) {
      if (usable[k]) {
        m_entries.push_back(made[k]);
        m_maxWidth = std::max(m_maxWidth, widths[k]);
      }
    }
  }
  else {
    Entry e;
    double width;
    for (size_t i = m_indexed; i < faces.size(); i++) {
      if (makeEntry(mesh, faces[i], i, e, width)) {
        m_entries.push_back(e);
        m_maxWidth = std::max(m_maxWidth, width);
      }
    }
  }
  m_indexed = faces.size();
  if (first && m_entries.size() > LEAF) {
    m_tree.swap(m_entries);
    sortAlongCurve();
    m_nodes.resize(tree_nodes(int(m_tree.size())));
    build(0, 0, int(m_tree.size()));
    // These widths belong to entries now in the tree; the list is empty and starts its own
    // maximum.
    m_maxWidth = 0.0;
    return;
  }
  for (size_t k = old; k < m_entries.size(); k++) {
    for (int a = 0; a < 3; a++) {
      m_listLo[a] = std::min(m_listLo[a], m_entries[k].lo[a]);
      m_listHi[a] = std::max(m_listHi[a], m_entries[k].hi[a]);
    }
  }
  auto byMinX = [](const Entry &p, const Entry &q) { return p.minX < q.minX; };
  std::sort(m_entries.begin() + std::ptrdiff_t(old), m_entries.end(), byMinX);
  std::inplace_merge(m_entries.begin(), m_entries.begin() + std::ptrdiff_t(old), m_entries.end(),
                     byMinX);
}

bool BOP_FaceBoxIndex::tailMeets(const BOP_Mesh &mesh, const BOP_Faces &faces,
                                 const BOP_BBox &box)
{
  // Starts over once update has taken in the faces gathered so far; otherwise only new ones are
  // read. With 100 indexed and 105 faces, the first call reads 100 to 104, and a call at 108 faces
  // reads just 105 to 107.
  if (m_tailEnd <= m_indexed) {
    m_tailEnd = m_indexed;
    for (int k = 0; k < 3; k++) {
      m_tailLo[k] = HUGE_VAL;
      m_tailHi[k] = -HUGE_VAL;
    }
  }
  for (; m_tailEnd < faces.size(); m_tailEnd++) {
    const BOP_Face *f = faces[m_tailEnd];
    for (unsigned int c = 0; c < f->size(); c++) {
      const MT_Point3 &p = mesh.getVertex(f->getVertex(c))->point;
      for (int k = 0; k < 3; k++) {
        m_tailLo[k] = std::min(m_tailLo[k], lower(p[k]));
        m_tailHi[k] = std::max(m_tailHi[k], upper(p[k]));
      }
    }
  }
  const double blo[3] = {box.minX, box.minY, box.minZ}, bhi[3] = {box.maxX, box.maxY, box.maxZ};
  for (int k = 0; k < 3; k++) {
    if (m_tailHi[k] < blo[k] - margin(blo[k]) || m_tailLo[k] > bhi[k] + margin(bhi[k])) {
      return false;
    }
  }
  return true;
}

void BOP_FaceBoxIndex::queryTree(const BOP_BBox &box, size_t first, std::vector<size_t> &out) const
{
  if (m_nodes.empty()) {
    return;
  }
  const size_t start = out.size();
  const Bounds q(box);
  // An inner node is popped and two are pushed, so the stack grows by one a level; halving an int
  // count reaches a leaf in about 30 levels, well within 64.
  int stack[64];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const int self = stack[--top];
    const Node &n = m_nodes[size_t(self)];
    if (!q.overlaps(n.lo, n.hi)) {
      continue;
    }
    if (n.second >= 0) {
      stack[top++] = self + 1;
      stack[top++] = n.second;
      continue;
    }
    for (int i = n.first; i < n.first + n.count; i++) {
      const Entry &e = m_tree[size_t(i)];
      if (e.index >= first && q.overlaps(e.lo, e.hi)) {
        out.push_back(e.index);
      }
    }
  }
  // Only what this call added is sorted; what out already held stays in front.
  std::sort(out.begin() + std::ptrdiff_t(start), out.end());
}

void BOP_FaceBoxIndex::queryList(const BOP_BBox &box, size_t first, std::vector<size_t> &out) const
{
  const Bounds q(box);
  if (!q.overlaps(m_listLo, m_listHi)) {
    return;
  }
  const size_t start = out.size();
  // No list entry is wider than m_maxWidth, so one starting further left than this cannot reach
  // the box: at minX 10 and width 3 the scan starts just below 7, since an entry from 6.5 ends by
  // 9.5.
  const double lo = box.minX - m_maxWidth - margin(box.minX) - margin(m_maxWidth);
  auto it = std::isnan(lo) ? m_entries.begin() :
                             std::lower_bound(m_entries.begin(), m_entries.end(), lo,
                                              [](const Entry &e, double x) { return e.minX < x; });
  // lo[0] rises with minX, so the first entry starting past the box ends the scan.
  for (; it != m_entries.end() && it->lo[0] <= q.hi[0]; ++it) {
    const Entry &e = *it;
    if (e.index < first || e.hi[0] < q.lo[0] || e.hi[1] < q.lo[1] || e.lo[1] > q.hi[1] ||
        e.hi[2] < q.lo[2] || e.lo[2] > q.hi[2]) {
      continue;
    }
    out.push_back(e.index);
  }
  std::sort(out.begin() + std::ptrdiff_t(start), out.end());
}
