#include "BOP_BSPChainIndex.h"
#include "BOP_MathUtils.h"

#include "CPU_features.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

/* The point test, spelled as in the walks: the same expression gives the same bits. */
inline BOP_TAG bsp_point_side(const BOP_Plane &plane, const MT_Point3 &p)
{
  const double d = plane.signedDistance(p);
  return d >= BOP_ZERO ? OUT : (d + BOP_ZERO <= 0.0 ? IN : ON);
}

/* An out-chain's boxes bound the negated planes: in front of n·p + d = 0 is behind
 * -n·p - d = 0, exactly, as negation rounds symmetrically. */
inline BOP_Plane bsp_oriented(const BOP_Plane &plane, bool out)
{
  return out ? plane.negated() : plane;
}

/* Planes a leaf scans. A scan reads its planes in a row where a box test reads a box
 * somewhere else: sixteen rather than eight took 8 % off the classification of a union of
 * two spheres' pieces, 24 no more, 32 added to the insertions. */
constexpr int LEAF = 16;
/* The ball of the longest normal bounds better than the box of normals only where the
 * normals point every way: of 2.6M tests in boxes of 64 planes or more, 14k passed. */
constexpr int BALL = 256;
/* Larger merges rebuild less and leave walks more blocks to search. Four does best for
 * additions one at a time. The tails of runs are already about a run long: sixteen at a
 * time rebuild about half as much there, which the run's thread does alone, for about as
 * much searching (trees of spheres of 2k to 40k faces, of a sphere and a ring). */
constexpr size_t MERGE = 4, MERGE_RUNS = 16;
/* A chain's tail is indexed once it is this long: a shorter one is scanned plane by plane,
 * about as fast as a leaf, and single additions rebuild less. */
constexpr int TAIL = 16;

}  // namespace

void BOP_BSPChainIndex::add(BOP_BSPNode *node, const MT_Point3 &where, const BOP_BSPNode *parent,
                            bool inSide)
{
  bool extend = false;
  if (parent) {
    const Chain &pc = m_chains[size_t(parent->chain)];
    extend = size_t(parent->chainPos) + 1 == pc.nodes.size() &&
             (pc.nodes.size() == 1 || pc.out == !inSide);
  }
  if (!extend) {
    /* most chains stay a few nodes long: grown from nothing they would reallocate twice */
    Chain &fresh = m_chains.emplace_back();
    fresh.nodes.reserve(4);
    fresh.where.reserve(4);
  }
  const int id = extend ? parent->chain : int(m_chains.size() - 1);
  Chain &chain = m_chains[size_t(id)];
  if (extend && chain.nodes.size() == 1) {
    chain.out = !inSide;
    /* the first node's block bounds its plane the other way round */
    chain.blocks.clear();
    chain.indexed = 0;
  }
  node->chain = id;
  node->chainPos = int(chain.nodes.size());
  chain.nodes.push_back(node);
  chain.where.push_back(where);
  if (!m_deferred) {
    indexTail(chain, MERGE);
  }
  else if (!chain.waiting) {
    chain.waiting = true;
    m_waiting.push_back(id);
  }
}

void BOP_BSPChainIndex::setDeferred(bool deferred)
{
  m_deferred = deferred;
  if (!deferred) {
    for (int id : m_waiting) {
      m_chains[size_t(id)].waiting = false;
      indexTail(m_chains[size_t(id)], MERGE_RUNS);
    }
    m_waiting.clear();
  }
}

void BOP_BSPChainIndex::indexTail(Chain &chain, size_t merge)
{
  if (int(chain.nodes.size()) - chain.indexed < TAIL) {
    return;
  }
  Block tail;
  tail.begin = chain.indexed;
  tail.end = int(chain.nodes.size());
  chain.indexed = tail.end;
  chain.blocks.push_back(std::move(tail));
  /* Blocks of one level are merged `merge` at a time, so each position is rebuilt about
   * log(length) / log(merge) times, and a walk searches fewer than `merge` blocks a level. */
  for (;;) {
    const size_t n = chain.blocks.size();
    if (n < merge || chain.blocks[n - merge].level != chain.blocks[n - 1].level) {
      break;
    }
    Block &first = chain.blocks[n - merge];
    first.end = chain.blocks.back().end;
    first.level++;
    chain.blocks.resize(n - merge + 1);
  }
  build(chain, chain.blocks.back());
}

void BOP_BSPChainIndex::build(const Chain &chain, Block &block) const
{
  const int count = block.end - block.begin;
  block.order.resize(size_t(count));
  for (int i = 0; i < count; i++) {
    block.order[size_t(i)] = block.begin + i;
  }
  block.boxes.clear();
  block.boxes.reserve(size_t(2 * (count / LEAF) + 1));
  buildBox(chain, block, 0, count);
  block.planes.resize(size_t(count));
  for (int i = 0; i < count; i++) {
    block.planes[size_t(i)] = chain.nodes[size_t(block.order[size_t(i)])]->plane;
  }
  block.scratch.clear();
  block.scratch.shrink_to_fit();
}

int BOP_BSPChainIndex::buildBox(const Chain &chain, Block &block, int first, int count) const
{
  Box b;
  double centre[3] = {0.0, 0.0, 0.0}, wmin[3], wmax[3];
  for (int k = 0; k < 3; k++) {
    b.nmin[k] = wmin[k] = HUGE_VAL;
    b.nmax[k] = wmax[k] = -HUGE_VAL;
  }
  b.minPos = INT_MAX;
  b.maxPos = INT_MIN;
  b.dmax = 0.0;
  b.nlen2 = 0.0;
  const int *items = block.order.data() + first;
  for (int i = 0; i < count; i++) {
    const BOP_Plane pl = bsp_oriented(chain.nodes[size_t(items[i])]->plane, chain.out);
    const double n[3] = {pl.a, pl.b, pl.c};
    const MT_Point3 &w = chain.where[size_t(items[i])];
    for (int k = 0; k < 3; k++) {
      b.nmin[k] = std::min(b.nmin[k], n[k]);
      b.nmax[k] = std::max(b.nmax[k], n[k]);
      centre[k] += w[k];
      wmin[k] = std::min(wmin[k], w[k]);
      wmax[k] = std::max(wmax[k], w[k]);
    }
    b.dmax = std::max(b.dmax, std::fabs(pl.d));
    /* the root of the largest square: the same as the largest root, for one root */
    b.nlen2 = std::max(b.nlen2, n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    b.minPos = std::min(b.minPos, items[i]);
    b.maxPos = std::max(b.maxPos, items[i]);
  }
  /* The mean of the pieces' points: on or near a small group's planes, wherever they lie.
   * (Their planes' foot points from the origin are that only about a solid round the
   * origin; elsewhere the bound loosens with their distance.) */
  for (int k = 0; k < 3; k++) {
    b.c[k] = centre[k] / count;
  }
  const double nlen = std::sqrt(b.nlen2) * (1.0 + 1e-12);
  b.nlen2 = nlen * nlen;
  b.cabs = std::max({std::fabs(b.c[0]), std::fabs(b.c[1]), std::fabs(b.c[2])});
  b.emax = -HUGE_VAL;
  const MT_Point3 c(b.c[0], b.c[1], b.c[2]);
  for (int i = 0; i < count; i++) {
    const BOP_Plane pl = bsp_oriented(chain.nodes[size_t(items[i])]->plane, chain.out);
    b.emax = std::max(b.emax, pl.signedDistance(c));
  }
  b.limit = -BOP_ZERO - 3e-13 * (3.0 * b.cabs + b.dmax) - 1e-300 - b.emax;
  b.first = first;
  b.count = count;
  b.child[0] = b.child[1] = -1;
  const int self = int(block.boxes.size());
  block.boxes.push_back(b);
  if (count <= LEAF) {
    std::sort(block.order.begin() + first, block.order.begin() + first + count);
    return self;
  }
  /* split where the bound loosens most: a spread of normals costs in proportion to the
   * distance of the point, a spread of the pieces' points directly */
  double extent = 0.0;
  for (int k = 0; k < 3; k++) {
    extent = std::max(extent, wmax[k] - wmin[k]);
  }
  int axis = 0;
  double widest = -1.0;
  for (int k = 0; k < 6; k++) {
    const double w = k < 3 ? (b.nmax[k] - b.nmin[k]) * extent : wmax[k - 3] - wmin[k - 3];
    if (w > widest) {
      widest = w;
      axis = k;
    }
  }
  const int half = count / 2;
  /* keys first: the planes are visited once, not once a comparison */
  std::vector<std::pair<double, int>> &keyed = block.scratch;
  keyed.clear();
  for (int i = 0; i < count; i++) {
    const BOP_Plane pl = bsp_oriented(chain.nodes[size_t(items[i])]->plane, chain.out);
    const double n[3] = {pl.a, pl.b, pl.c};
    keyed.push_back({axis < 3 ? n[axis] : chain.where[size_t(items[i])][axis - 3], items[i]});
  }
  std::nth_element(keyed.begin(), keyed.begin() + half, keyed.end());
  for (int i = 0; i < count; i++) {
    block.order[size_t(first + i)] = keyed[size_t(i)].second;
  }
  const int left = buildBox(chain, block, first, half);
  const int right = buildBox(chain, block, first + half, count - half);
  block.boxes[size_t(self)].child[0] = left;
  block.boxes[size_t(self)].child[1] = right;
  return self;
}

namespace {

/* True only when every (oriented) plane of the box holds every point strictly behind it in
 * the walks' own arithmetic. For a plane (n, d) of the box, n·p + d = (n·c + d) + n·(p - c),
 * at most emax plus the largest n·(p - c) over the box of normals, or over the ball of the
 * longest normal; the slack covers the rounding of this bound and of the walks' distance. */
template<typename Box>
bool bsp_box_holds_in(const Box &b, const MT_Point3 *points, size_t count, double pslack)
{
  const double limit = b.limit - pslack;
  for (size_t i = 0; i < count; i++) {
    const MT_Point3 &p = points[i];
    const double D[3] = {p[0] - b.c[0], p[1] - b.c[1], p[2] - b.c[2]};
    double box = 0.0;
    for (int k = 0; k < 3; k++) {
      box += std::max(b.nmin[k] * D[k], b.nmax[k] * D[k]);
    }
    if (box <= limit) {
      continue;
    }
    if (b.count < BALL) {
      return false;
    }
    /* |D| nlen <= limit, squared: the normal's margin covers the rounding of the squares */
    if (!(limit > 0.0 && (D[0] * D[0] + D[1] * D[1] + D[2] * D[2]) * b.nlen2 <= limit * limit)) {
      return false;
    }
  }
  return true;
}

}  // namespace

struct BOP_BSPChainIndex::Query {
  const MT_Point3 *points;
  size_t count;
  /* the points' share of the bound's slack, from their largest coordinate magnitude */
  double pslack;
  Rule rule;
  const BOP_Plane *face;
  bool out;

  /* n: count, known at compile time where it can be */
  [[gnu::always_inline]] bool sendsOn(const BOP_Plane &pl, size_t n) const
  {
    /* mostly all strictly on the chain's side: no tags needed */
    bool strict = true;
    for (size_t k = 0; k < n; k++) {
      const double d = pl.signedDistance(points[k]);
      strict &= out ? d >= BOP_ZERO : d + BOP_ZERO <= 0.0;
    }
    if (strict) {
      return true;
    }
    const BOP_TAG side = out ? OUT : IN;
    bool anySide = false, anyOther = false;
    for (size_t k = 0; k < n; k++) {
      const BOP_TAG t = bsp_point_side(pl, points[k]);
      if (t == side) {
        anySide = true;
      }
      else if (rule == Rule::Strict) {
        return false;
      }
      else if (t != ON) {
        anyOther = true;
      }
    }
    if (anyOther) {
      return false;
    }
    if (anySide || rule != Rule::Fast) {
      return anySide;
    }
    return (BOP_normalDot(pl, face->normal()) > 0.0) != out;
  }
};

#if CPU_AVX2_VARIANTS
namespace {

/* box + max(nmin D, nmax D), as std::max has it: nmax D only when nmin D < nmax D */
CPU_TARGET_AVX2 inline __m256d bsp_add_bound(__m256d box, double lo, double hi, __m256d d)
{
  return _mm256_add_pd(box, _mm256_max_pd(_mm256_mul_pd(_mm256_set1_pd(hi), d),
                                          _mm256_mul_pd(_mm256_set1_pd(lo), d)));
}

CPU_TARGET_AVX2 inline bool bsp_all(__m256d mask)
{
  return _mm256_movemask_pd(mask) == 0xf;
}

}  // namespace

#endif

template<typename Tests>
[[gnu::always_inline]] inline int BOP_BSPChainIndex::searchTree(const Block &block, int from,
                                                                const Tests &tests) const
{
  int best = INT_MAX;
  /* a box tree over n planes is about log2(n / LEAF) deep; each step pushes at most two */
  int stack[128];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Box &b = block.boxes[size_t(stack[--top])];
    if (b.maxPos < from || b.minPos >= best || tests.held(b)) {
      continue;
    }
    if (b.child[0] < 0) {
      for (int i = 0; i < b.count; i++) {
        const int pos = block.order[size_t(b.first + i)];
        if (pos < from) {
          continue;
        }
        if (pos >= best) {
          break;
        }
        if (!tests.sendsOn(block.planes[size_t(b.first + i)])) {
          best = pos;
          break;
        }
      }
      continue;
    }
    /* the earlier half last, so it is searched first */
    const Box &l = block.boxes[size_t(b.child[0])], &r = block.boxes[size_t(b.child[1])];
    const bool leftFirst = l.minPos <= r.minPos;
    stack[top++] = leftFirst ? b.child[1] : b.child[0];
    stack[top++] = leftFirst ? b.child[0] : b.child[1];
  }
  return best == INT_MAX ? -1 : best;
}

#if CPU_AVX2_VARIANTS
/* flatten: the tests, built for AVX2, can only be inlined once the tree search is inlined
 * here */
CPU_TARGET_AVX2 __attribute__((flatten)) int BOP_BSPChainIndex::searchBlockWide(
    const Block &block, int from, const Query &q) const
{
  /* A triangle's corners by coordinate, a lane each (the last twice), and the tests of the
   * walks with all three at once: the same operations in the same order on each lane give the
   * same bits as the tests of one corner at a time. */
  struct Tests {
    const Query &q;
    __m256d x, y, z;

    /* bsp_box_holds_in */
    CPU_TARGET_AVX2 bool held(const Box &b) const
    {
      const __m256d dx = _mm256_sub_pd(x, _mm256_set1_pd(b.c[0]));
      const __m256d dy = _mm256_sub_pd(y, _mm256_set1_pd(b.c[1]));
      const __m256d dz = _mm256_sub_pd(z, _mm256_set1_pd(b.c[2]));
      __m256d box = bsp_add_bound(_mm256_setzero_pd(), b.nmin[0], b.nmax[0], dx);
      box = bsp_add_bound(box, b.nmin[1], b.nmax[1], dy);
      box = bsp_add_bound(box, b.nmin[2], b.nmax[2], dz);
      const double limit = b.limit - q.pslack;
      const __m256d inside = _mm256_cmp_pd(box, _mm256_set1_pd(limit), _CMP_LE_OQ);
      if (bsp_all(inside)) {
        return true;
      }
      /* a corner past the box's bound: only the ball of a large box can still hold it */
      if (b.count < BALL || !(limit > 0.0)) {
        return false;
      }
      __m256d dd = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
      dd = _mm256_add_pd(dd, _mm256_mul_pd(dz, dz));
      const __m256d ball = _mm256_cmp_pd(_mm256_mul_pd(dd, _mm256_set1_pd(b.nlen2)),
                                         _mm256_set1_pd(limit * limit), _CMP_LE_OQ);
      return bsp_all(_mm256_or_pd(inside, ball));
    }

    CPU_TARGET_AVX2 bool sendsOn(const BOP_Plane &pl) const
    {
      /* signedDistance's a x + b y + c z + d, left to right */
      __m256d d = _mm256_mul_pd(_mm256_set1_pd(pl.a), x);
      d = _mm256_add_pd(d, _mm256_mul_pd(_mm256_set1_pd(pl.b), y));
      d = _mm256_add_pd(d, _mm256_mul_pd(_mm256_set1_pd(pl.c), z));
      d = _mm256_add_pd(d, _mm256_set1_pd(pl.d));
      const __m256d zero = _mm256_set1_pd(BOP_ZERO);
      const __m256d strict = q.out ? _mm256_cmp_pd(d, zero, _CMP_GE_OQ) :
                                     _mm256_cmp_pd(_mm256_add_pd(d, zero), _mm256_setzero_pd(),
                                                   _CMP_LE_OQ);
      /* mostly all strictly on the chain's side: the tags are needed only otherwise */
      return bsp_all(strict) || q.sendsOn(pl, 3);
    }
  };
  __m256d c[3];
  for (int k = 0; k < 3; k++) {
    c[k] = _mm256_set_pd(q.points[2][k], q.points[2][k], q.points[1][k], q.points[0][k]);
  }
  return searchTree(block, from, Tests{q, c[0], c[1], c[2]});
}
#endif

template<size_t N>
int BOP_BSPChainIndex::searchBlock(const Block &block, int from, const Query &q) const
{
  struct Tests {
    const Query &q;
    size_t n;
    [[gnu::always_inline]] bool held(const Box &b) const
    {
      return bsp_box_holds_in(b, q.points, n, q.pslack);
    }
    [[gnu::always_inline]] bool sendsOn(const BOP_Plane &pl) const { return q.sendsOn(pl, n); }
  };
  return searchTree(block, from, Tests{q, N ? N : q.count});
}

const BOP_BSPNode *BOP_BSPChainIndex::walk(const BOP_BSPNode *node, const MT_Point3 *points,
                                            size_t count, Rule rule, const BOP_Plane *face) const
{
  const Chain &chain = m_chains[size_t(node->chain)];
  const int from = node->chainPos;
  double pabs = 0.0;
  for (size_t i = 0; i < count; i++) {
    for (int k = 0; k < 3; k++) {
      pabs = std::max(pabs, std::fabs(points[i][k]));
    }
  }
  const Query q{points, count, 9e-13 * pabs, rule, face, chain.out};
  const bool wide = CPU_AVX2_VARIANTS && count == 3 && CPU_has_avx2();
  for (const Block &block : chain.blocks) {
    if (block.end <= from) {
      continue;
    }
    /* a triangle's corners, or one point */
    int pos = -1;
    if (wide) {
#if CPU_AVX2_VARIANTS
      pos = searchBlockWide(block, from, q);
#endif
    }
    else {
      pos = count == 3 ? searchBlock<3>(block, from, q) :
            count == 1 ? searchBlock<1>(block, from, q) :
                         searchBlock<0>(block, from, q);
    }
    if (pos >= 0) {
      return chain.nodes[size_t(pos)];
    }
  }
  for (size_t pos = size_t(std::max(from, chain.indexed)); pos < chain.nodes.size(); pos++) {
    if (!q.sendsOn(chain.nodes[pos]->plane, count)) {
      return chain.nodes[pos];
    }
  }
  return chain.nodes.back();
}

BOP_BSPNode *BOP_BSPChainIndex::walkInsert(BOP_BSPNode *node, const MT_Point3 *points,
                                           size_t count, const BOP_BSPSides *sides) const
{
  const Chain &chain = m_chains[size_t(node->chain)];
  if (!sides || node->chainPos < chain.indexed) {
    return const_cast<BOP_BSPNode *>(
        walk(static_cast<const BOP_BSPNode *>(node), points, count, Rule::Insert));
  }
  /* Insert sends a polygon on with some point on the chain's side and none on the other */
  const uint8_t on = chain.out ? 1 : 2;
  size_t from = size_t(node->chainPos);
  if (chain.nodes[from]->face >= sides->firstFace) {
    /* The tail from here on is the run's, its nodes in the order of their faces: those of
     * faces before the first the polygon does not pass are passed in one step. */
    const int limit = sides->firstFace + int(sides->run[on - 1]);
    from = size_t(std::partition_point(chain.nodes.begin() + std::ptrdiff_t(from),
                                       chain.nodes.end(),
                                       [&](const BOP_BSPNode *n) { return n->face < limit; }) -
                  chain.nodes.begin());
  }
  for (size_t pos = from; pos < chain.nodes.size(); pos++) {
    const BOP_BSPNode *n = chain.nodes[pos];
    const size_t j = size_t(n->face - sides->firstFace);
    if (n->face >= sides->firstFace && j < sides->count) {
      if (sides->bits[j] != on) {
        return chain.nodes[pos];
      }
      continue;
    }
    int bits = 0;
    for (size_t k = 0; k < count; k++) {
      const BOP_TAG t = bsp_point_side(n->plane, points[k]);
      bits |= (t == OUT ? 1 : 0) | (t == IN ? 2 : 0);
    }
    if (bits != on) {
      return chain.nodes[pos];
    }
  }
  return chain.nodes.back();
}
