#include "BOP_BSPChainIndex.h"
#include "BOP_BSPNode.h"
#include "BOP_BSPNodePool.h"
#include "BOP_MathUtils.h"

#include "CPU_features.h"

#include <algorithm>

static MT_Point3 bsp_centroid(const std::vector<MT_Point3> &poly)
{
  double s[3] = {0.0, 0.0, 0.0};
  for (const MT_Point3 &p : poly) {
    for (int k = 0; k < 3; k++) {
      s[k] += p[k];
    }
  }
  const double n = double(poly.size());
  return MT_Point3(s[0] / n, s[1] / n, s[2] / n);
}

/* BOP_classifyPoint spelled out here: the walks below spend most of their time in it. */
static inline BOP_TAG bsp_point_tag(const MT_Point3 &p, const BOP_Plane &plane)
{
  const double d = plane.signedDistance(p);
  return d >= BOP_ZERO ? OUT : (d + BOP_ZERO <= 0.0 ? IN : ON);
}

int BOP_BSPNode::compareDepth() const
{
  const int din = inChild ? inChild->deep : 0;
  const int dout = outChild ? outChild->deep : 0;
  if (din == dout) {
    return 0;
  }
  return din < dout ? -1 : 1;
}

/* Insertion, or with Find the same walk over the tree as it stands, recording where nodes
 * would be made (with every piece that reaches such a place, wanted or not) and making none. */
template<bool Find>
static void bsp_insert(BOP_BSPNode *root, const std::vector<MT_Point3> &polygon,
                       const BOP_Plane &e, BOP_BSPNodePool *pool,
                       const BOP_BSPChainIndex *chains, std::vector<BOP_BSPSlot> *slots,
                       const BOP_BSPSides *sides = nullptr)
{
  /* Without an index, insertion frames in creation order; a child frame always follows its
   * parent, so a backward pass finishes every child before the parent takes its depth. */
  const bool keepDepth = !Find && chains == nullptr;
  struct Frame {
    BOP_BSPNode *node;
    int parent;
    int result;
  };
  struct Work {
    BOP_BSPNode *node;
    int frame;
    std::vector<MT_Point3> poly;
  };
  /* a path down holds at most deep + 1 frames; most insertions take one path. The stacks
   * are the thread's own, kept between insertions (none is inside another). */
  thread_local std::vector<Frame> frames;
  thread_local std::vector<Work> work;
  thread_local std::vector<int> tags;
  frames.clear();
  work.clear();
  if (keepDepth) {
    frames.reserve(size_t(root->deep) + 2);
    frames.push_back({root, -1, 0});
  }
  work.push_back({root, 0, polygon});
  /* the sides hold for the polygon itself only, not for its pieces */
  bool whole = sides != nullptr;

  while (!work.empty()) {
    Work w = std::move(work.back());
    work.pop_back();
    BOP_BSPNode *node = w.node;
    int bits;
    /* A polygon wholly on one side goes on down in place: the same frames, in the same
     * order, as pushing it and taking it straight back. */
    const size_t n = w.poly.size();
    tags.resize(n);
    for (;;) {
      if (chains) {
        node = chains->walkInsert(node, w.poly.data(), n, whole ? sides : nullptr);
      }
      BOP_BSPNode *child;
      if (n == 3) {
        /* the usual case, a whole input triangle, without the general loop's bookkeeping */
        const MT_Point3 &a = w.poly[0], &b = w.poly[1], &c = w.poly[2];
        const BOP_TAG ta = bsp_point_tag(a, node->plane), tb = bsp_point_tag(b, node->plane),
                      tc = bsp_point_tag(c, node->plane);
        bits = (ta == OUT || tb == OUT || tc == OUT ? 1 : 0) |
               (ta == IN || tb == IN || tc == IN ? 2 : 0);
        child = bits == 2 ? node->inChild : (bits == 1 ? node->outChild : nullptr);
        if (!child) {
          tags[0] = ta;
          tags[1] = tb;
          tags[2] = tc;
        }
      }
      else {
        bits = 0;
        for (size_t i = 0; i < n; i++) {
          tags[i] = bsp_point_tag(w.poly[i], node->plane);
          bits |= (tags[i] == OUT ? 1 : 0) | (tags[i] == IN ? 2 : 0);
        }
        child = bits == 2 ? node->inChild : (bits == 1 ? node->outChild : nullptr);
      }
      if (!child) {
        break;
      }
      if (keepDepth) {
        frames.push_back({child, w.frame, 0});
        w.frame = int(frames.size() - 1);
      }
      node = child;
    }
    whole = false;
    if (bits == 0) {
      continue;
    }
    std::vector<MT_Point3> inPoly, outPoly;
    if (bits == 3) {
      const bool wantIn = Find || node->inChild != nullptr,
                 wantOut = Find || node->outChild != nullptr;
      MT_Point3 prev = w.poly[n - 1];
      int prevTag = tags[n - 1];
      for (size_t i = 0; i < n; i++) {
        const MT_Point3 &cur = w.poly[i];
        const int curTag = tags[i];
        if (prevTag == ON) {
          if (wantIn) {
            inPoly.push_back(prev);
          }
          if (wantOut) {
            outPoly.push_back(prev);
          }
        }
        else {
          if (prevTag == IN ? wantIn : wantOut) {
            (prevTag == IN ? inPoly : outPoly).push_back(prev);
          }
          if (curTag != ON && curTag != prevTag) {
            const MT_Point3 x = BOP_intersectPlane(node->plane, prev, cur);
            if (wantIn) {
              inPoly.push_back(x);
            }
            if (wantOut) {
              outPoly.push_back(x);
            }
          }
        }
        prev = cur;
        prevTag = curTag;
      }
    }
    else if (bits == 2) {
      inPoly = std::move(w.poly);
    }
    else {
      outPoly = std::move(w.poly);
    }
    const bool sides[2] = {(bits & 2) != 0, (bits & 1) != 0};
    BOP_BSPNode **children[2] = {&node->inChild, &node->outChild};
    std::vector<MT_Point3> *polys[2] = {&inPoly, &outPoly};
    for (int s = 0; s < 2; s++) {
      if (!sides[s]) {
        continue;
      }
      if (Find && *children[s] == nullptr) {
        slots->push_back({node, s == 0, std::move(*polys[s]), {}});
      }
      else if (*children[s] == nullptr) {
        /* a piece nobody wanted is not cut; the polygon it came from is near enough */
        const std::vector<MT_Point3> &piece = polys[s]->empty() ? w.poly : *polys[s];
        *children[s] = pool->make(e, bsp_centroid(piece), node, s == 0);
        if (keepDepth) {
          frames[size_t(w.frame)].result = std::max(frames[size_t(w.frame)].result, 2);
        }
      }
      else {
        int frame = 0;
        if (keepDepth) {
          frames.push_back({*children[s], w.frame, 0});
          frame = int(frames.size() - 1);
        }
        work.push_back({*children[s], frame, std::move(*polys[s])});
      }
    }
  }

  for (size_t i = frames.size(); i-- > 0;) {
    Frame &f = frames[i];
    f.node->deep = std::max(f.node->deep, f.result);
    if (f.parent >= 0) {
      Frame &p = frames[size_t(f.parent)];
      p.result = std::max(p.result, f.node->deep + 1);
    }
  }
}

void BOP_BSPNode::addFace(const std::vector<MT_Point3> &polygon, const BOP_Plane &e,
                          BOP_BSPNodePool &pool, const BOP_BSPSides *sides)
{
  bsp_insert<false>(this, polygon, e, &pool, pool.chains(), nullptr, sides);
}

void BOP_BSPNode::findSlots(const std::vector<MT_Point3> &polygon,
                            const BOP_BSPChainIndex *chains,
                            std::vector<BOP_BSPSlot> &slots) const
{
  bsp_insert<true>(const_cast<BOP_BSPNode *>(this), polygon, BOP_Plane(), nullptr, chains,
                   &slots);
}

void BOP_BSPNode::fillSlot(BOP_BSPSlot &slot, const BOP_Plane &e, BOP_BSPNodePool &pool,
                           int firstFace)
{
  BOP_BSPNode *&child = slot.inSide ? slot.node->inChild : slot.node->outChild;
  if (!child) {
    child = pool.make(e, bsp_centroid(slot.piece), slot.node, slot.inSide);
  }
  else {
    const BOP_BSPSides sides{firstFace, slot.sides.data(), slot.sides.size(),
                             {slot.run[0], slot.run[1]}};
    const BOP_BSPChainIndex *chains = pool.chains();
    if (!chains) {
      child->addFace(slot.piece, e, pool, &sides);
      return;
    }
    /* Most pieces go down without a cut and end in one new node: insertion's first steps,
     * without its stacks and copies. A cut hands over to it where the walk stopped. */
    const std::vector<MT_Point3> &piece = slot.piece;
    BOP_BSPNode *node = child;
    int bits;
    for (;;) {
      node = chains->walkInsert(node, piece.data(), piece.size(), &sides);
      bits = 0;
      for (const MT_Point3 &p : piece) {
        const BOP_TAG t = bsp_point_tag(p, node->plane);
        bits |= (t == OUT ? 1 : 0) | (t == IN ? 2 : 0);
      }
      BOP_BSPNode *next = bits == 2 ? node->inChild : (bits == 1 ? node->outChild : nullptr);
      if (!next) {
        break;
      }
      node = next;
    }
    if (bits == 3) {
      node->addFace(piece, e, pool);
    }
    else if (bits != 0) {
      (bits == 2 ? node->inChild : node->outChild) = pool.make(e, bsp_centroid(piece), node,
                                                               bits == 2);
    }
  }
}

/* The sides of a polygon of N corners against planes [j, count), two planes at a time, from
 * j on; returns where it stopped (the last plane of an odd count is left). The products
 * and sums are signedDistance's in its order, lane by lane, so the bits are the same. */
#if CPU_SSE2
template<size_t N>
static size_t bsp_sides_by_two(const MT_Point3 *poly, const BOP_Plane *planes, size_t count,
                               uint8_t *sides)
{
  const __m128d zero = _mm_setzero_pd(), tol = _mm_set1_pd(BOP_ZERO);
  __m128d px[N], py[N], pz[N];
  for (size_t i = 0; i < N; i++) {
    px[i] = _mm_set1_pd(poly[i][0]);
    py[i] = _mm_set1_pd(poly[i][1]);
    pz[i] = _mm_set1_pd(poly[i][2]);
  }
  size_t j = 0;
  for (; j + 1 < count; j += 2) {
    const __m128d ab0 = _mm_loadu_pd(&planes[j].a), cd0 = _mm_loadu_pd(&planes[j].c);
    const __m128d ab1 = _mm_loadu_pd(&planes[j + 1].a), cd1 = _mm_loadu_pd(&planes[j + 1].c);
    const __m128d a = _mm_unpacklo_pd(ab0, ab1), b = _mm_unpackhi_pd(ab0, ab1);
    const __m128d c = _mm_unpacklo_pd(cd0, cd1), d = _mm_unpackhi_pd(cd0, cd1);
    __m128d out = zero, in = zero;
    for (size_t i = 0; i < N; i++) {
      const __m128d dist = _mm_add_pd(
          _mm_add_pd(_mm_add_pd(_mm_mul_pd(a, px[i]), _mm_mul_pd(b, py[i])),
                     _mm_mul_pd(c, pz[i])),
          d);
      out = _mm_or_pd(out, _mm_cmpge_pd(dist, tol));
      in = _mm_or_pd(in, _mm_cmple_pd(_mm_add_pd(dist, tol), zero));
    }
    const int o = _mm_movemask_pd(out), m = _mm_movemask_pd(in);
    sides[j] = uint8_t((o & 1) | (m & 1) << 1);
    sides[j + 1] = uint8_t((o >> 1) | (m >> 1) << 1);
  }
  return j;
}
#endif

void BOP_BSPNode::findSides(BOP_BSPSlot &slot, const BOP_Plane *planes, size_t count)
{
  slot.sides.resize(count);
  /* mostly whole triangles, and the quads one cut leaves */
  size_t j = 0;
#if CPU_SSE2
  if (slot.piece.size() == 3) {
    j = bsp_sides_by_two<3>(slot.piece.data(), planes, count, slot.sides.data());
  }
  else if (slot.piece.size() == 4) {
    j = bsp_sides_by_two<4>(slot.piece.data(), planes, count, slot.sides.data());
  }
#endif
  for (; j < count; j++) {
    int bits = 0;
    for (const MT_Point3 &p : slot.piece) {
      const BOP_TAG t = bsp_point_tag(p, planes[j]);
      bits |= (t == OUT ? 1 : 0) | (t == IN ? 2 : 0);
    }
    slot.sides[j] = uint8_t(bits);
  }
  for (int side = 0; side < 2; side++) {
    size_t k = 0;
    while (k < count && slot.sides[k] == side + 1) {
      k++;
    }
    slot.run[side] = k;
  }
}

void BOP_BSPNode::settleDepth()
{
  /* post-order with an explicit stack: a node's children are done when it is seen again */
  std::vector<std::pair<BOP_BSPNode *, bool>> stack{{this, false}};
  while (!stack.empty()) {
    auto [node, done] = stack.back();
    stack.pop_back();
    if (!done) {
      stack.push_back({node, true});
      for (BOP_BSPNode *child : {node->inChild, node->outChild}) {
        if (child) {
          stack.push_back({child, false});
        }
      }
      continue;
    }
    node->deep = 1 + std::max(node->inChild ? node->inChild->deep : 0,
                              node->outChild ? node->outChild->deep : 0);
  }
}

namespace {

/* Touching turns IN into IN_ON and OUT into OUT_ON. */
BOP_TAG bsp_touch(BOP_TAG t)
{
  return t == IN ? IN_ON : (t == OUT ? OUT_ON : t);
}

bool bsp_compatible(BOP_TAG a, BOP_TAG b)
{
  return a == b || bsp_touch(a) == bsp_touch(b);
}

struct Tri {
  MT_Point3 p[3];
};

/* The pieces of one classification step: which child answers which triangle. */
struct Split {
  enum Rule { RAW, TOUCH, PAIR, TRIPLE, NONE } rule = NONE;
  int count = 0;
  bool inSide[3];
  Tri tri[3];
  void add(bool in, const MT_Point3 &a, const MT_Point3 &b, const MT_Point3 &c)
  {
    inSide[count] = in;
    tri[count] = Tri{{a, b, c}};
    count++;
  }
};

[[gnu::always_inline]] inline int bsp_code(const BOP_BSPNode &node, const Tri &t)
{
  return 16 * bsp_point_tag(t.p[0], node.plane) + 4 * bsp_point_tag(t.p[1], node.plane) +
         bsp_point_tag(t.p[2], node.plane);
}

/* A lone corner on one side: its triangle first, then the two triangles of the quad on
 * the other side along the diagonal the in-circle test chose. */
void bsp_lone_split(Split &s, bool loneIn, const Tri &lone, bool inside, const Tri &in1,
                    const Tri &in2, const Tri &other1, const Tri &other2)
{
  s.rule = Split::TRIPLE;
  s.add(loneIn, lone.p[0], lone.p[1], lone.p[2]);
  for (const Tri *t : {inside ? &in1 : &other1, inside ? &in2 : &other2}) {
    s.add(!loneIn, t->p[0], t->p[1], t->p[2]);
  }
}

Split bsp_full_split(const BOP_BSPNode &node, const Tri &t, const BOP_Plane &f)
{
  const MT_Point3 &p1 = t.p[0], &p2 = t.p[1], &p3 = t.p[2];
  const BOP_Plane &pl = node.plane;
  Split s;
  const int code = bsp_code(node, t);
  switch (code) {
    case 42:
      s.rule = Split::RAW;
      s.add(true, p1, p2, p3);
      break;
    case 21:
      s.rule = Split::RAW;
      s.add(false, p1, p2, p3);
      break;
    case 2: case 8: case 10: case 32: case 34: case 40:
      s.rule = Split::TOUCH;
      s.add(true, p1, p2, p3);
      break;
    case 1: case 4: case 5: case 16: case 17: case 20:
      s.rule = Split::TOUCH;
      s.add(false, p1, p2, p3);
      break;
    case 0:
      s.rule = Split::TOUCH;
      s.add(BOP_normalDot(pl, f.normal()) > 0.0, p1, p2, p3);
      break;
    case 6: case 9: {
      const MT_Point3 g = BOP_intersectPlane(pl, p2, p3);
      s.rule = Split::PAIR;
      s.add(code == 9, p1, p2, g);
      s.add(code == 6, g, p3, p1);
      break;
    }
    case 18: case 33: {
      const MT_Point3 g = BOP_intersectPlane(pl, p1, p3);
      s.rule = Split::PAIR;
      s.add(code == 33, p1, p2, g);
      s.add(code == 18, p2, p3, g);
      break;
    }
    case 24: case 36: {
      const MT_Point3 g = BOP_intersectPlane(pl, p1, p2);
      s.rule = Split::PAIR;
      s.add(code == 36, p1, g, p3);
      s.add(code == 24, g, p2, p3);
      break;
    }
    case 22: case 41: {
      const MT_Point3 g = BOP_intersectPlane(pl, p3, p1), h = BOP_intersectPlane(pl, p3, p2);
      bsp_lone_split(s, code == 22, {{g, h, p3}}, BOP_inCircle(p1, p2, g, h),
                     {{p1, p2, h}}, {{p1, h, g}}, {{p1, p2, g}}, {{p2, h, g}});
      break;
    }
    case 25: case 38: {
      const MT_Point3 g = BOP_intersectPlane(pl, p2, p1), h = BOP_intersectPlane(pl, p2, p3);
      bsp_lone_split(s, code == 25, {{g, p2, h}}, BOP_inCircle(p1, p3, g, h),
                     {{p1, g, h}}, {{p1, h, p3}}, {{p3, g, h}}, {{p1, g, p3}});
      break;
    }
    case 26: case 37: {
      const MT_Point3 g = BOP_intersectPlane(pl, p1, p2), h = BOP_intersectPlane(pl, p1, p3);
      bsp_lone_split(s, code == 37, {{p1, g, h}}, BOP_inCircle(p2, p3, g, h),
                     {{g, p2, h}}, {{p2, p3, h}}, {{g, p3, h}}, {{p2, p3, g}});
      break;
    }
    default:
      break;
  }
  return s;
}

BOP_TAG bsp_combine(Split::Rule rule, const BOP_TAG *a)
{
  switch (rule) {
    case Split::RAW:
      return a[0];
    case Split::TOUCH:
      return bsp_touch(a[0]);
    case Split::PAIR:
      return bsp_compatible(a[0], a[1]) ? bsp_touch(a[0]) : IN_OUT;
    case Split::TRIPLE:
      return (bsp_compatible(a[0], a[1]) && bsp_compatible(a[1], a[2])) ? a[0] : IN_OUT;
    case Split::NONE:
      break;
  }
  return UNCLASSIFIED;
}

}  // namespace

BOP_TAG BOP_BSPNode::classifyFace(const MT_Point3 &p1, const MT_Point3 &p2,
                                  const MT_Point3 &p3, const BOP_Plane &f,
                                  const BOP_BSPChainIndex *chains) const
{
  /* Frames in creation order; a piece's frame always follows its parent's, so a backward
   * pass has every answer ready before its parent combines them. */
  struct Frame {
    Split::Rule rule;
    int parent;
    int slot;
    BOP_TAG answers[3];
  };
  struct Work {
    const BOP_BSPNode *node;
    Tri tri;
    int parent, slot;
  };
  /* the thread's own stacks, kept between calls */
  thread_local std::vector<Frame> frames;
  thread_local std::vector<Work> work;
  frames.clear();
  work.assign(1, {this, Tri{{p1, p2, p3}}, -1, 0});
  while (!work.empty()) {
    Work w = work.back();
    work.pop_back();
    /* a triangle wholly on one side of a node takes that child's answer as it is */
    if (chains) {
      w.node = chains->walk(w.node, w.tri.p, 3, BOP_BSPChainIndex::Rule::Strict);
    }
    const Split s = bsp_full_split(*w.node, w.tri, f);
    frames.push_back({s.rule, w.parent, w.slot, {UNCLASSIFIED, UNCLASSIFIED, UNCLASSIFIED}});
    const int self = int(frames.size() - 1);
    for (int i = 0; i < s.count; i++) {
      const BOP_BSPNode *child = s.inSide[i] ? w.node->inChild : w.node->outChild;
      if (child) {
        work.push_back({child, s.tri[i], self, i});
      }
      else {
        frames[self].answers[i] = s.inSide[i] ? IN : OUT;
      }
    }
  }
  BOP_TAG result = UNCLASSIFIED;
  for (size_t i = frames.size(); i-- > 0;) {
    const BOP_TAG r = bsp_combine(frames[i].rule, frames[i].answers);
    if (frames[i].parent < 0) {
      result = r;
    }
    else {
      frames[frames[i].parent].answers[frames[i].slot] = r;
    }
  }
  return result;
}

/* The side the fast walk takes with a triangle across the plane: the shallower subtree, on
 * a tie the lone corner's side (the out side when a corner is on the plane). */
static bool bsp_split_goes_in(int code, int compare)
{
  const bool loneIn = code == 22 || code == 25 || code == 37;
  return loneIn ? !(compare > 0) : compare < 0;
}

BOP_TAG BOP_BSPNode::classifyFaceFast(const MT_Point3 &p1, const MT_Point3 &p2,
                                      const MT_Point3 &p3, const BOP_Plane &f,
                                      const BOP_BSPChainIndex *chains,
                                      const BOP_BSPNode **straddle) const
{
  if (straddle) {
    *straddle = nullptr;
  }
  const BOP_BSPNode *node = this;
  Tri t{{p1, p2, p3}};
  /* A point given as a triangle (a centroid's walk) never straddles a plane, and its three
   * corners meet every rule as one does: the chains are walked with the one. */
  const bool point = p1[0] == p2[0] && p1[1] == p2[1] && p1[2] == p2[2] && p1[0] == p3[0] &&
                     p1[1] == p3[1] && p1[2] == p3[2];
  for (;;) {
    if (chains) {
      node = chains->walk(node, t.p, point ? 1 : 3, BOP_BSPChainIndex::Rule::Fast, &f);
    }
    const BOP_Plane &pl = node->plane;
    const int code = bsp_code(*node, t);
    const int t1 = code >> 4, t2 = (code >> 2) & 3, t3 = code & 3;
    const bool anyIn = t1 == IN || t2 == IN || t3 == IN;
    const bool anyOut = t1 == OUT || t2 == OUT || t3 == OUT;
    bool goIn;
    if (anyIn && anyOut) {
      if (straddle && !*straddle) {
        *straddle = node;
      }
      goIn = bsp_split_goes_in(code, node->compareDepth());
      const MT_Point3 a = t.p[0], b = t.p[1], d = t.p[2];
      Tri in, out;
      switch (code) {
        case 6: case 9: {
          const MT_Point3 g = BOP_intersectPlane(pl, b, d);
          in = code == 6 ? Tri{{a, g, d}} : Tri{{a, b, g}};
          out = code == 6 ? Tri{{a, b, g}} : Tri{{a, g, d}};
          break;
        }
        case 18: case 33: {
          const MT_Point3 g = BOP_intersectPlane(pl, a, d);
          in = code == 18 ? Tri{{b, d, g}} : Tri{{a, b, g}};
          out = code == 18 ? Tri{{a, b, g}} : Tri{{b, d, g}};
          break;
        }
        case 24: case 36: {
          const MT_Point3 g = BOP_intersectPlane(pl, a, b);
          in = code == 24 ? Tri{{b, d, g}} : Tri{{a, g, d}};
          out = code == 24 ? Tri{{a, g, d}} : Tri{{b, d, g}};
          break;
        }
        case 22: case 41: {
          const MT_Point3 g = BOP_intersectPlane(pl, d, a), h = BOP_intersectPlane(pl, d, b);
          in = code == 22 ? Tri{{g, h, d}} : Tri{{g, a, b}};
          out = code == 22 ? Tri{{g, a, b}} : Tri{{g, h, d}};
          break;
        }
        case 25: case 38: {
          const MT_Point3 g = BOP_intersectPlane(pl, b, a), h = BOP_intersectPlane(pl, b, d);
          in = code == 25 ? Tri{{g, b, h}} : Tri{{a, g, h}};
          out = code == 25 ? Tri{{a, g, h}} : Tri{{g, b, h}};
          break;
        }
        default: { /* 26, 37 */
          const MT_Point3 g = BOP_intersectPlane(pl, a, b), h = BOP_intersectPlane(pl, a, d);
          in = code == 26 ? Tri{{g, b, d}} : Tri{{a, g, h}};
          out = code == 26 ? Tri{{a, g, h}} : Tri{{g, b, d}};
          break;
        }
      }
      t = goIn ? in : out;
    }
    else if (anyIn) {
      goIn = true;
    }
    else if (anyOut) {
      goIn = false;
    }
    else {
      goIn = BOP_normalDot(pl, f.normal()) > 0.0;
    }
    const BOP_BSPNode *next = goIn ? node->inChild : node->outChild;
    if (!next) {
      return goIn ? IN : OUT;
    }
    node = next;
  }
}

BOP_TAG BOP_BSPNode::classifyCentroid(const MT_Point3 &p1, const MT_Point3 &p2,
                                      const MT_Point3 &p3, const BOP_Plane &f,
                                      const BOP_BSPChainIndex *chains) const
{
  const MT_Point3 c((p1.x() + p2.x() + p3.x()) / 3.0, (p1.y() + p2.y() + p3.y()) / 3.0,
                    (p1.z() + p2.z() + p3.z()) / 3.0);
  const Tri t{{p1, p2, p3}};
  const BOP_BSPNode *node = this;
  for (;;) {
    if (chains) {
      node = chains->walk(node, &c, 1, BOP_BSPChainIndex::Rule::Strict);
    }
    bool goIn;
    const BOP_TAG tc = bsp_point_tag(c, node->plane);
    if (tc != ON) {
      goIn = tc == IN;
    }
    else {
      const int code = bsp_code(*node, t);
      const int t1 = code >> 4, t2 = (code >> 2) & 3, t3 = code & 3;
      const bool anyIn = t1 == IN || t2 == IN || t3 == IN;
      const bool anyOut = t1 == OUT || t2 == OUT || t3 == OUT;
      if (anyIn && anyOut) {
        goIn = bsp_split_goes_in(code, node->compareDepth());
      }
      else if (anyIn || anyOut) {
        goIn = anyIn;
      }
      else {
        goIn = BOP_normalDot(node->plane, f.normal()) > 0.0;
      }
    }
    const BOP_BSPNode *next = goIn ? node->inChild : node->outChild;
    if (!next) {
      return goIn ? IN : OUT;
    }
    node = next;
  }
}
