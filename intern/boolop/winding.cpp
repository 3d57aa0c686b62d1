/*
 * Sorts copies of a face set's triangles into a tree of bounding boxes, then answers two questions
 * from it: the winding number at a point, and whether three points share the plane of a face near
 * them. Nodes lie in one array, parent before children, and each covers a run of m_triangles. Both
 * queries walk the tree with a stack of node indices and leave it unchanged.
 */
#include "BOP_Winding.h"
#include "BOP_MathUtils.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int LEAF = 4;
/* a node farther than this many of its radii is taken as its area vectors at its centre;
 * the winding is then off by well under a tenth, and only its side of 1/2 is used */
constexpr double FAR = 3.0;

/* The signed solid angle of the triangle seen from the origin, positive where it faces
 * away (Van Oosterom and Strackee). */
double solid_angle(const MT_Vector3 &a, const MT_Vector3 &b, const MT_Vector3 &c)
{
  const double la = a.length(), lb = b.length(), lc = c.length();
  // atan2 keeps the quadrant when the second term is negative, so a triangle close by can fill up
  // to half the sphere, 2 pi, either way.
  return 2.0 * std::atan2(a.dot(b.cross(c)),
                          la * lb * lc + a.dot(b) * lc + a.dot(c) * lb + b.dot(c) * la);
}

}  // namespace

BOP_Winding::BOP_Winding(const BOP_Mesh &mesh, const BOP_Faces &faces)
{
  m_triangles.reserve(faces.size());
  double volume = 0.0;
  for (const BOP_Face *f : faces) {
    Triangle t;
    for (unsigned int k = 0; k < 3; k++) {
      t.p[k] = mesh.getVertex(f->getVertex(k))->point;
    }
    t.plane = f->getPlane();
    volume += t.p[0].dot(t.p[1].cross(t.p[2]));
    m_triangles.push_back(t);
  }
  // The sum is six times the enclosed volume, and only its sign counts. A closed mesh turned
  // inside out winds -1 inside and 0 outside; the base of 1 makes that 0 and 1, so its solid is
  // the space around it.
  m_base = volume < 0.0 ? 1.0 : 0.0;
  if (!m_triangles.empty()) {
    m_nodes.reserve(2 * m_triangles.size() / LEAF + 1);
    build(0, int(m_triangles.size()));
  }
}

int BOP_Winding::build(int first, int count)
{
  const int self = int(m_nodes.size());
  // Takes the slot before the children are built, so the first child is always at self + 1 and
  // only the second needs an index. The node is filled in a local and stored at the end, as the
  // recursion may move the array.
  m_nodes.push_back({});
  Node n;
  n.lo[0] = n.lo[1] = n.lo[2] = HUGE_VAL;
  n.hi[0] = n.hi[1] = n.hi[2] = -HUGE_VAL;
  n.area = MT_Vector3(0, 0, 0);
  MT_Vector3 weighted(0, 0, 0);
  double total = 0.0;
  for (int i = first; i < first + count; i++) {
    const Triangle &t = m_triangles[size_t(i)];
    for (const MT_Point3 &p : t.p) {
      for (int k = 0; k < 3; k++) {
        n.lo[k] = std::min(n.lo[k], p[k]);
        n.hi[k] = std::max(n.hi[k], p[k]);
      }
    }
    const MT_Vector3 area = (t.p[1] - t.p[0]).cross(t.p[2] - t.p[0]) * 0.5;
    const double a = area.length();
    n.area += area;
    weighted += (MT_Vector3(t.p[0][0], t.p[0][1], t.p[0][2]) +
                 MT_Vector3(t.p[1][0], t.p[1][1], t.p[1][2]) +
                 MT_Vector3(t.p[2][0], t.p[2][1], t.p[2][2])) *
                (a / 3.0);
    total += a;
  }
  const MT_Point3 mid((n.lo[0] + n.hi[0]) / 2, (n.lo[1] + n.hi[1]) / 2, (n.lo[2] + n.hi[2]) / 2);
  // Triangles without area give no weights to divide by.
  n.centre = total > 0.0 ? MT_Point3(weighted[0] / total, weighted[1] / total, weighted[2] / total) :
                           mid;
  // Reaches the farthest box corner, so the sphere about the centre holds the node's triangles
  // whole.
  n.radius = 0.0;
  for (int corner = 0; corner < 8; corner++) {
    const MT_Point3 c(corner & 1 ? n.hi[0] : n.lo[0], corner & 2 ? n.hi[1] : n.lo[1],
                      corner & 4 ? n.hi[2] : n.lo[2]);
    n.radius = std::max(n.radius, c.distance(n.centre));
  }
  n.first = first;
  n.count = count;
  n.second = -1;
  if (count > LEAF) {
    int axis = 0;
    for (int k = 1; k < 3; k++) {
      if (n.hi[k] - n.lo[k] > n.hi[axis] - n.lo[axis]) {
        axis = k;
      }
    }
    auto key = [axis](const Triangle &t) { return t.p[0][axis] + t.p[1][axis] + t.p[2][axis]; };
    auto begin = m_triangles.begin() + first, half = begin + count / 2;
    // Splits by count, not by position, so both halves have triangles even when all keys are
    // equal: 5 become 2 and 3. Only this node's own run is reordered.
    std::nth_element(begin, half, begin + count,
                     [&](const Triangle &x, const Triangle &y) { return key(x) < key(y); });
    build(first, count / 2);
    n.second = build(first + count / 2, count - count / 2);
  }
  m_nodes[size_t(self)] = n;
  return self;
}

double BOP_Winding::windingAt(const MT_Point3 &p) const
{
  double angle = 0.0;
  thread_local std::vector<int> stack;
  stack.clear();
  if (!m_nodes.empty()) {
    stack.push_back(0);
  }
  while (!stack.empty()) {
    const Node &n = m_nodes[size_t(stack.back())];
    const int self = stack.back();
    stack.pop_back();
    const MT_Vector3 d = n.centre - p;
    const double dist = d.length();
    // Area 0.5 facing straight away at distance 4 adds 0.5 * 4 / 64 = 0.03125. The strict
    // comparison also keeps a distance of 0 out of the division.
    if (dist > FAR * n.radius) {
      angle += n.area.dot(d) / (dist * dist * dist);
    }
    else if (n.second < 0) {
      for (int i = n.first; i < n.first + n.count; i++) {
        const Triangle &t = m_triangles[size_t(i)];
        angle += solid_angle(t.p[0] - p, t.p[1] - p, t.p[2] - p);
      }
    }
    else {
      stack.push_back(self + 1);
      stack.push_back(n.second);
    }
  }
  return angle / (4.0 * M_PI) + m_base;
}

bool BOP_Winding::liesOnFace(const MT_Point3 &p, const MT_Point3 &q, const MT_Point3 &r) const
{
  double lo[3], hi[3];
  for (int k = 0; k < 3; k++) {
    /* the margin of the tolerant comparisons */
    lo[k] = std::min({p[k], q[k], r[k]}) - 1e-6;
    hi[k] = std::max({p[k], q[k], r[k]}) + 1e-6;
  }
  thread_local std::vector<int> stack;
  // The stack outlives the call, and the early return below can leave nodes on it.
  stack.clear();
  if (!m_nodes.empty()) {
    stack.push_back(0);
  }
  while (!stack.empty()) {
    const int self = stack.back();
    const Node &n = m_nodes[size_t(self)];
    stack.pop_back();
    if (n.hi[0] < lo[0] || n.lo[0] > hi[0] || n.hi[1] < lo[1] || n.lo[1] > hi[1] ||
        n.hi[2] < lo[2] || n.lo[2] > hi[2]) {
      continue;
    }
    if (n.second >= 0) {
      stack.push_back(self + 1);
      stack.push_back(n.second);
      continue;
    }
    for (int i = n.first; i < n.first + n.count; i++) {
      const BOP_Plane &plane = m_triangles[size_t(i)].plane;
      // One plane must hold all three points; points on the planes of different faces do not
      // count.
      if (BOP_pointOnPlane(p, plane) && BOP_pointOnPlane(q, plane) &&
          BOP_pointOnPlane(r, plane)) {
        return true;
      }
    }
  }
  return false;
}
