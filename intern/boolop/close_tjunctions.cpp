#include "BOP_MathUtils.h"
#include "BOP_Split.h"
#include "BOP_ThreadPool.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

/* A corner this near a side sits on it: the cut places points a few times the plane
 * tolerance off the sides it means. */
constexpr double ON_SIDE = 64.0 * BOP_ZERO;

/* How many live faces use each side: open addressing on the side's key, grown when half
 * full. */
class SideUses {
public:
  explicit SideUses(size_t expected)
  {
    size_t n = 1024;
    while (n < 2 * expected) {
      n *= 2;
    }
    m_slots.assign(n, Slot{});
  }
  int &operator[](uint64_t key)
  {
    Slot *slot = &m_slots[find(key)];
    if (!slot->used) {
      if (2 * (m_used + 1) > m_slots.size()) {
        grow();
        slot = &m_slots[find(key)];
      }
      *slot = Slot{key, 0, true};
      m_used++;
    }
    return slot->count;
  }
  /* 0 for a side no face uses; takes no slot, so threads may ask at once */
  int count(uint64_t key) const
  {
    const Slot &slot = m_slots[find(key)];
    return slot.used ? slot.count : 0;
  }

private:
  struct Slot {
    uint64_t key = 0;
    int count = 0;
    bool used = false;
  };
  size_t find(uint64_t key) const
  {
    const size_t mask = m_slots.size() - 1;
    size_t i = BOP_sideHome(key, mask);
    while (m_slots[i].used && m_slots[i].key != key) {
      i = (i + 1) & mask;
    }
    return i;
  }
  void grow()
  {
    std::vector<Slot> old(2 * m_slots.size());
    old.swap(m_slots);
    for (const Slot &o : old) {
      if (o.used) {
        m_slots[find(o.key)] = o;
      }
    }
  }
  std::vector<Slot> m_slots;
  size_t m_used = 0;
};

/* faces a range when the live ones' sides are read side by side */
constexpr size_t FACE_GRAIN = 2048;
/* a quad's */
constexpr size_t MAX_SIDES = 4;

struct OpenSide {
  BOP_Index face;
  unsigned int side;
};

/* Where on the side from p to q the point r lies (0 to 1), when it lies on it. */
bool on_side(const MT_Point3 &p, const MT_Point3 &q, const MT_Point3 &r, double &t)
{
  const MT_Vector3 d = q - p;
  const double len2 = d.dot(d);
  if (len2 <= 0.0) {
    return false;
  }
  t = (r - p).dot(d) / len2;
  if (t <= 0.0 || t >= 1.0) {
    return false;
  }
  return (p + d * t).distance(r) < ON_SIDE && !BOP_fuzzyZero(r.distance(p)) &&
         !BOP_fuzzyZero(r.distance(q));
}

/* Whether every corner of the face sits on the line between the two farthest apart. */
bool flat(const BOP_Mesh &mesh, const BOP_Face *f)
{
  const unsigned int n = f->size();
  auto at = [&](unsigned int k) -> const MT_Point3 & {
    return mesh.getVertex(f->getVertex(k))->point;
  };
  if (n == 3) {
    /* Plainly not flat: the corner off the longest side is at least twice the distance away
     * from that side's line (twice the area over its length), whichever pair is farthest. */
    const MT_Vector3 ab = at(1) - at(0), ac = at(2) - at(0), bc = at(2) - at(1);
    const double cross2 = ab.cross(ac).length2();
    const double longest2 = std::max({ab.length2(), ac.length2(), bc.length2()});
    if (cross2 > 4.0 * ON_SIDE * ON_SIDE * longest2) {
      return false;
    }
  }
  unsigned int a = 0, b = 1;
  for (unsigned int i = 0; i < n; i++) {
    for (unsigned int j = i + 1; j < n; j++) {
      if (at(i).distance(at(j)) > at(a).distance(at(b))) {
        a = i;
        b = j;
      }
    }
  }
  const MT_Vector3 d = at(b) - at(a);
  const double len2 = d.dot(d);
  for (unsigned int k = 0; k < n; k++) {
    const double t = len2 > 0.0 ? std::clamp((at(k) - at(a)).dot(d) / len2, 0.0, 1.0) : 0.0;
    if ((at(a) + d * t).distance(at(k)) >= ON_SIDE) {
      return false;
    }
  }
  return true;
}

/* Slivers (faces with no area) leave in groups joined by the sides only they share, when no
 * other side of the group is shared by exactly two faces: such slivers are what stacks on
 * sides, or crosses a side the faces beside it share. Returns whether any left. */
bool drop_stray_slivers(BOP_Mesh &mesh, SideUses &uses)
{
  const size_t count = mesh.faceCount();
  /* the test of each face only reads the mesh */
  std::vector<uint8_t> isFlat(count);
  BOP_parallelFor(count, FACE_GRAIN, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; i++) {
      const BOP_Face *f = mesh.getFace(BOP_Index(i));
      isFlat[i] = f->getTag() != DISCARDED && flat(mesh, f);
    }
  });
  std::vector<BOP_Index> slivers;
  std::unordered_map<uint64_t, std::vector<size_t>> users;
  for (size_t i = 0; i < count; i++) {
    const BOP_Face *f = mesh.getFace(BOP_Index(i));
    if (isFlat[i]) {
      for (unsigned int k = 0; k < f->size(); k++) {
        users[BOP_sideKey(f->getVertex(k), f->getVertex((k + 1) % f->size()))].push_back(
            slivers.size());
      }
      slivers.push_back(BOP_Index(i));
    }
  }
  std::vector<size_t> group(slivers.size());
  for (size_t i = 0; i < group.size(); i++) {
    group[i] = i;
  }
  auto root = [&](size_t i) {
    while (group[i] != i) {
      i = group[i] = group[group[i]];
    }
    return i;
  };
  for (const auto &[key, list] : users) {
    if (uses[key] == 2 && list.size() == 2) {
      group[root(list[0])] = root(list[1]);
    }
  }
  std::unordered_map<size_t, bool> keep;
  for (const auto &[key, list] : users) {
    const bool inner = list.size() == 2 && root(list[0]) == root(list[1]);
    if (uses[key] == 2 && !inner) {
      for (size_t s : list) {
        keep[root(s)] = true;
      }
    }
  }
  bool dropped = false;
  for (size_t i = 0; i < slivers.size(); i++) {
    if (keep[root(i)]) {
      continue;
    }
    BOP_Face *f = mesh.getFace(slivers[i]);
    for (unsigned int k = 0; k < f->size(); k++) {
      uses[BOP_sideKey(f->getVertex(k), f->getVertex((k + 1) % f->size()))]--;
    }
    f->setTag(DISCARDED);
    dropped = true;
  }
  return dropped;
}

/* Replaces triangle (u, w, x) by the fan from x over u, on..., w. */
void fan(BOP_Mesh &mesh, const BOP_Face *parent, BOP_Index u, BOP_Index w, BOP_Index x,
         const std::vector<BOP_Index> &on)
{
  BOP_Index prev = u;
  for (size_t i = 0; i <= on.size(); i++) {
    const BOP_Index next = i < on.size() ? on[i] : w;
    BOP_Face3 *piece =
        new (mesh) BOP_Face3(prev, next, x, parent->getPlane(), parent->getSourceFace());
    piece->setTag(parent->getTag());
    mesh.addFace(piece);
    prev = next;
  }
}

/* Splits side k of the live face f at the vertices on it, fanned from the opposite corner;
 * a quad is first cut along the diagonal that keeps it inside. */
void split_side(BOP_Mesh &mesh, BOP_Face *f, unsigned int k, std::vector<BOP_Index> on)
{
  const unsigned int n = f->size();
  const BOP_Index u = f->getVertex(k), w = f->getVertex((k + 1) % n);
  if (n == 3) {
    fan(mesh, f, u, w, f->getVertex((k + 2) % 3), on);
  }
  else {
    const BOP_TrianglePair pair =
        BOP_splitQuad(mesh, f->getVertex(0), f->getVertex(1), f->getVertex(2), f->getVertex(3),
                      f->getPlane(), f->getSourceFace());
    for (BOP_Face3 *t : {pair.first, pair.second}) {
      unsigned int s;
      t->setTag(f->getTag());
      if (t->getEdgeIndex(u, w, s) && t->getVertex(s - 1) == u) {
        fan(mesh, t, u, w, t->getVertex((s + 1) % 3), on);
        delete t;
      }
      else {
        mesh.addFace(t);
      }
    }
  }
  f->setTag(DISCARDED);
}

/* the pass's side keys, a guarded block taken and let go under the operation's allocator
 * lock like the mesh's own */
class SideKeys {
 public:
  explicit SideKeys(size_t count)
      : m_keys(static_cast<uint64_t *>(BOP_lockedBlock(count * sizeof(uint64_t), "BOP_SideKeys")))
  {
  }
  ~SideKeys()
  {
    BOP_lockedFree(m_keys);
  }
  SideKeys(const SideKeys &) = delete;
  SideKeys &operator=(const SideKeys &) = delete;
  uint64_t &operator[](size_t i)
  {
    return m_keys[i];
  }

 private:
  uint64_t *m_keys;
};

}  // namespace

void BOP_closeTJunctions(BOP_Mesh &mesh)
{
  /* each pass can only add corners to sides, so a few passes settle */
  for (int pass = 0; pass < 4; pass++) {
    const size_t count = mesh.faceCount();
    SideUses uses(count);
    /* the live faces' sides are read side by side (the faces lie all over memory), then
     * counted in face order */
    SideKeys keys(MAX_SIDES * count);
    std::vector<uint8_t> sides(count);
    BOP_parallelFor(count, FACE_GRAIN, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; i++) {
        const BOP_Face *f = mesh.getFace(BOP_Index(i));
        if (f->getTag() == DISCARDED) {
          continue;
        }
        const unsigned int n = f->size();
        for (unsigned int k = 0; k < n; k++) {
          const BOP_Index next = f->getVertex(k + 1 < n ? k + 1 : 0);
          keys[MAX_SIDES * i + k] = BOP_sideKey(f->getVertex(k), next);
        }
        sides[i] = uint8_t(n);
      }
    });
    for (size_t i = 0; i < count; i++) {
      for (unsigned int k = 0; k < sides[i]; k++) {
        uses[keys[MAX_SIDES * i + k]]++;
      }
    }
    bool changed = drop_stray_slivers(mesh, uses);
    /* each live face's sides only it uses, one bit a side (a sliver just dropped has none) */
    std::vector<uint8_t> openSides(count);
    BOP_parallelFor(count, FACE_GRAIN, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; i++) {
        const bool live = sides[i] && mesh.getFace(BOP_Index(i))->getTag() != DISCARDED;
        for (unsigned int k = 0; live && k < sides[i]; k++) {
          if (uses.count(keys[MAX_SIDES * i + k]) == 1) {
            openSides[i] |= uint8_t(1u << k);
          }
        }
      }
    });
    std::vector<OpenSide> open;
    std::unordered_set<BOP_Index> seen;
    /* ends of open sides by x, so each side looks only at those within its own span */
    std::vector<std::pair<double, BOP_Index>> ends;
    for (size_t i = 0; i < count; i++) {
      if (!openSides[i]) {
        continue;
      }
      const BOP_Face *f = mesh.getFace(BOP_Index(i));
      for (unsigned int k = 0; k < f->size(); k++) {
        const BOP_Index a = f->getVertex(k), b = f->getVertex((k + 1) % f->size());
        if (openSides[i] & (1u << k)) {
          open.push_back({BOP_Index(i), k});
          for (const BOP_Index v : {a, b}) {
            if (seen.insert(v).second) {
              ends.emplace_back(mesh.getVertex(v)->point.x(), v);
            }
          }
        }
      }
    }
    std::sort(ends.begin(), ends.end());
    for (const OpenSide &s : open) {
      BOP_Face *f = mesh.getFace(s.face);
      if (f->getTag() == DISCARDED) {
        continue;
      }
      const BOP_Index u = f->getVertex(s.side), w = f->getVertex((s.side + 1) % f->size());
      const MT_Point3 &p = mesh.getVertex(u)->point, &q = mesh.getVertex(w)->point;
      const double lo = std::min(p.x(), q.x()) - ON_SIDE, hi = std::max(p.x(), q.x()) + ON_SIDE;
      std::vector<std::pair<double, BOP_Index>> on;
      for (auto e = std::lower_bound(ends.begin(), ends.end(), std::make_pair(lo, BOP_Index(0)));
           e != ends.end() && e->first <= hi; ++e)
      {
        double t;
        if (!f->containsVertex(e->second) && on_side(p, q, mesh.getVertex(e->second)->point, t)) {
          on.emplace_back(t, e->second);
        }
      }
      if (on.empty()) {
        continue;
      }
      std::sort(on.begin(), on.end());
      std::vector<BOP_Index> order;
      for (const auto &e : on) {
        order.push_back(e.second);
      }
      split_side(mesh, f, s.side, std::move(order));
      changed = true;
    }
    if (!changed) {
      return;
    }
  }
}
