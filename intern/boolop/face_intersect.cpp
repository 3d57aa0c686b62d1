#include "BOP_FaceBoxIndex.h"
#include "BOP_Intersect.h"
#include "BOP_MathUtils.h"
#include "BOP_ParallelLists.h"
#include "BOP_Split.h"
#include "BOP_ThreadPool.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>

namespace {

const MT_Point3 &pt(const BOP_Mesh &mesh, BOP_Index v)
{
  return mesh.getVertex(v)->point;
}

const MT_Point3 &corner(const BOP_Mesh &mesh, const BOP_Face *f, unsigned int k)
{
  return pt(mesh, f->getVertex(k));
}

int point_tag(const MT_Point3 &p, const BOP_Plane &plane)
{
  const int c = BOP_classifyPoint(p, plane);
  return c < 0 ? IN : (c > 0 ? OUT : ON);
}

bool all_on_plane(const BOP_Mesh &mesh, const BOP_Face *f, const BOP_Plane &plane)
{
  for (unsigned int k = 0; k < 3; k++) {
    if (!BOP_pointOnPlane(corner(mesh, f, k), plane)) {
      return false;
    }
  }
  return true;
}

bool unusable(const BOP_Face *f)
{
  return f->getTag() == DISCARDED || f->getTag() == DEGENERATE;
}

void ensure_bbox(const BOP_Mesh &mesh, BOP_Face *f)
{
  if (!f->getBBox()) {
    f->setBBox(corner(mesh, f, 0), corner(mesh, f, 1), corner(mesh, f, 2));
  }
}

/* Whether the side (v1, v2) of cutter has a live face of cutter's own list beyond it, in
 * the same plane and facing the same way. Such a side bounds nothing: what it would cut
 * lies on that face as well. Cutting along it anyway splits the other operand's faces at
 * each diagonal of this one's triangulation, and where the two operands' corners differ by
 * a float's rounding the cuts pass a hair from the other's corners, leaving slivers that the
 * next cutter splits again. */
bool inner_side(const BOP_Mesh &mesh, const BOP_Face *cutter, BOP_Index v1, BOP_Index v2)
{
  const std::vector<BOP_Face *> *list = cutter->getList();
  const BOP_Edge *e = mesh.getEdge(v1, v2);
  if (!e || !list || list == BOP_Face::listNone()) {
    return false;
  }
  const BOP_Plane &plane = cutter->getPlane();
  for (const BOP_Index fi : e->faces) {
    const BOP_Face *n = mesh.getFace(fi);
    if (n != cutter && !unusable(n) && n->getList() == list &&
        n->getPlane().normal().dot(plane.normal()) > 0.0 && all_on_plane(mesh, n, plane) &&
        all_on_plane(mesh, cutter, n->getPlane())) {
      return true;
    }
  }
  return false;
}

void split_and_mark(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, const BOP_Segment &seg)
{
  const size_t n = mesh.faceCount();
  BOP_splitFace(mesh, faces, face, seg);
  mesh.markDegenerateFaces(n);
}

/* One end of a segment as a point: a corner's position, or where the other plane crosses
 * the side. */
MT_Point3 end_point(const BOP_Mesh &mesh, const BOP_Face *face, const BOP_Plane &other, int config,
                    BOP_Index vertex)
{
  if (BOP_Segment::isEdge(config)) {
    const unsigned int k = BOP_Segment::edgeNumber(config) - 1;
    return BOP_intersectPlane(other, corner(mesh, face, k), corner(mesh, face, (k + 1) % 3));
  }
  return pt(mesh, vertex);
}

bool coincide(const MT_Point3 &p, const MT_Point3 &q)
{
  return BOP_fuzzyZero(p.distance(q));
}

struct Points {
  MT_Point3 p[4];
  int marker[4];
  int count = 0;

  void add(const MT_Point3 &q, int m)
  {
    if (count >= 4) {
      return;
    }
    p[count] = q;
    marker[count] = m;
    count++;
  }
  void remove(int i)
  {
    for (int k = i; k + 1 < count && k + 1 < 4; k++) {
      p[k] = p[k + 1];
      marker[k] = marker[k + 1];
    }
    count--;
  }
  /* Only points of different segments fuse. */
  void fuse(int from, int into)
  {
    if (marker[from] != marker[into]) {
      marker[into] = 3;
      remove(from);
    }
  }
};

/* Sorts the points along the line (possibly inverting the segments to match) and fuses
 * coincident ends of different segments. */
void sort_and_fuse(Points &pts, BOP_Segment &segA, BOP_Segment &segB)
{
  if (pts.count == 2) {
    if (coincide(pts.p[0], pts.p[1])) {
      pts.marker[0] = 3;
      pts.count = 1;
    }
    return;
  }
  if (pts.count < 3) {
    return;
  }
  const int c = pts.count;
  int fi = 0, fj = 1;
  double best = -1.0;
  for (int i = 0; i < c; i++) {
    for (int j = i + 1; j < c; j++) {
      const double d = pts.p[i].distance(pts.p[j]);
      if (d > best) {
        best = d;
        fi = i;
        fj = j;
      }
    }
  }
  int order[4];
  int n = 0;
  order[n++] = fi;
  for (int k = 0; k < c; k++) {
    if (k != fi && !(c == 4 && k == fj)) {
      order[n++] = k;
    }
  }
  const MT_Point3 first = pts.p[fi];
  /* insertion sort: a later point moves ahead only when strictly nearer */
  for (int i = 2; i < n; i++) {
    const int v = order[i];
    const double d = first.distance(pts.p[v]);
    int j = i;
    while (j > 1 && d < first.distance(pts.p[order[j - 1]])) {
      order[j] = order[j - 1];
      j--;
    }
    order[j] = v;
  }
  if (c == 4) {
    order[n++] = fj;
  }
  int pos[4];
  for (int k = 0; k < c; k++) {
    pos[order[k]] = k;
  }
  if (pts.marker[1] == 1) {
    if (pos[1] < pos[0]) {
      segA.invert();
    }
    if (c == 4 && pos[3] < pos[2]) {
      segB.invert();
    }
  }
  else if (pos[2] < pos[1]) {
    segB.invert();
  }
  MT_Point3 sortedP[4];
  int sortedM[4];
  for (int k = 0; k < c; k++) {
    sortedP[k] = pts.p[order[k]];
    sortedM[k] = pts.marker[order[k]];
  }
  for (int k = 0; k < c; k++) {
    pts.p[k] = sortedP[k];
    pts.marker[k] = sortedM[k];
  }
  const MT_Point3 *sp = pts.p;
  if (coincide(sp[0], sp[1])) {
    if (coincide(sp[1], sp[2]) && sp[1].distance(sp[2]) <= sp[0].distance(sp[1])) {
      pts.fuse(2, 1);
    }
    else {
      pts.fuse(1, 0);
      if (pts.count == 3 && coincide(pts.p[1], pts.p[2])) {
        pts.fuse(2, 1);
      }
    }
  }
  else if (coincide(sp[1], sp[2])) {
    pts.fuse(2, 1);
  }
  else if (pts.count == 4 && coincide(sp[2], sp[3])) {
    pts.fuse(3, 2);
  }
}

}  // namespace

BOP_Segment BOP_faceSegment(const BOP_Plane &plane, const BOP_Mesh &mesh, const BOP_Face *face)
{
  const int code = 16 * point_tag(corner(mesh, face, 0), plane) +
                   4 * point_tag(corner(mesh, face, 1), plane) +
                   point_tag(corner(mesh, face, 2), plane);
  BOP_Segment s;
  auto vertex = [&](int k, int &config, BOP_Index &v) {
    config = k;
    v = face->getVertex(k - 1);
  };
  switch (code) {
    case 1:
    case 2:
      vertex(1, s.config1, s.vertex1);
      vertex(2, s.config2, s.vertex2);
      break;
    case 4:
    case 8:
      vertex(1, s.config1, s.vertex1);
      vertex(3, s.config2, s.vertex2);
      break;
    case 5:
    case 10:
      vertex(1, s.config1, s.vertex1);
      break;
    case 6:
    case 9:
      vertex(1, s.config1, s.vertex1);
      s.config2 = 12;
      break;
    case 16:
    case 32:
      vertex(2, s.config1, s.vertex1);
      vertex(3, s.config2, s.vertex2);
      break;
    case 17:
    case 34:
      vertex(2, s.config1, s.vertex1);
      break;
    case 18:
    case 33:
      vertex(2, s.config1, s.vertex1);
      s.config2 = 13;
      break;
    case 20:
    case 40:
      vertex(3, s.config1, s.vertex1);
      break;
    case 22:
    case 41:
      s.config1 = 12;
      s.config2 = 13;
      break;
    case 24:
    case 36:
      s.config1 = 11;
      vertex(3, s.config2, s.vertex2);
      break;
    case 25:
    case 38:
      s.config1 = 11;
      s.config2 = 12;
      break;
    case 26:
    case 37:
      s.config1 = 11;
      s.config2 = 13;
      break;
    default:
      break;
  }
  return s;
}

BOP_Index BOP_vertexForBoth(BOP_Mesh &mesh, const MT_Point3 &point, int configA, int configB,
                            BOP_Index vertexA, BOP_Index vertexB, bool invert)
{
  const bool va = BOP_Segment::isVertex(configA), vb = BOP_Segment::isVertex(configB);
  if (va && vb) {
    return invert ? mesh.replaceVertexIndex(vertexA, vertexB) :
                    mesh.replaceVertexIndex(vertexB, vertexA);
  }
  if (va) {
    return vertexA;
  }
  if (vb) {
    return vertexB;
  }
  return mesh.addVertex(point);
}

BOP_Index BOP_vertexForOne(BOP_Mesh &mesh, const MT_Point3 &point, int config, BOP_Index vertex)
{
  return BOP_Segment::isVertex(config) ? vertex : mesh.addVertex(point);
}

void BOP_mergeSegments(BOP_Mesh &mesh, const BOP_Face *faceA, const BOP_Face *faceB,
                       const BOP_Plane &planeA, const BOP_Plane &planeB, BOP_Segment segA,
                       BOP_Segment segB, bool invert, BOP_Segment &outA, BOP_Segment &outB)
{
  Points pts;
  auto collect = [&](const BOP_Face *face, const BOP_Plane &other, const BOP_Segment &s, int m) {
    if (BOP_Segment::isUndefined(s.config1)) {
      return;
    }
    pts.add(end_point(mesh, face, other, s.config1, s.vertex1), m);
    if (!BOP_Segment::isUndefined(s.config2)) {
      pts.add(end_point(mesh, face, other, s.config2, s.vertex2), m);
    }
  };
  collect(faceA, planeB, segA, 1);
  collect(faceB, planeA, segB, 2);
  sort_and_fuse(pts, segA, segB);

  int number = 0;
  for (int k = 0; k < pts.count; k++) {
    number = number * 10 + pts.marker[k];
  }
  const int A1 = segA.config1, A2 = segA.config2, B1 = segB.config1, B2 = segB.config2;
  const BOP_Index a1 = segA.vertex1, a2 = segA.vertex2, b1 = segB.vertex1, b2 = segB.vertex2;
  const int Aint = segA.combined(), Bint = segB.combined();
  const MT_Point3 *P = pts.p;
  auto both = [&](int i, int ca, BOP_Index va, int cb, BOP_Index vb) {
    return BOP_vertexForBoth(mesh, P[i], ca, cb, va, vb, invert);
  };
  auto one = [&](int i, int c, BOP_Index v) { return BOP_vertexForOne(mesh, P[i], c, v); };
  auto set = [&](int oa1, int oa2, int ob1, int ob2, BOP_Index v1, BOP_Index v2) {
    outA.config1 = oa1;
    outA.config2 = oa2;
    outB.config1 = ob1;
    outB.config2 = ob2;
    outA.vertex1 = outB.vertex1 = v1;
    outA.vertex2 = outB.vertex2 = v2;
  };
  outA = BOP_Segment();
  outB = BOP_Segment();
  /* each row places its first vertex before its second, as the mesh numbers them */
  BOP_Index v1;
  switch (number) {
    case 3:
      set(A1, 0, B1, 0, both(0, A1, a1, B1, b1), 0);
      break;
    case 13:
      set(A2, 0, B1, 0, both(1, A2, a2, B1, b1), 0);
      break;
    case 23:
      set(A1, 0, B2, 0, both(1, A1, a1, B2, b2), 0);
      break;
    case 31:
    case 32:
      set(A1, 0, B1, 0, both(0, A1, a1, B1, b1), 0);
      break;
    case 33:
      v1 = both(0, A1, a1, B1, b1);
      set(A1, A2, B1, B2, v1, both(1, A2, a2, B2, b2));
      break;
    case 121:
      set(Aint, 0, B1, 0, one(1, B1, b1), 0);
      break;
    case 212:
      set(A1, 0, Bint, 0, one(1, A1, a1), 0);
      break;
    case 123:
      v1 = one(1, B1, b1);
      set(Aint, A2, B1, B2, v1, both(2, A2, a2, B2, b2));
      break;
    case 132:
      set(A2, 0, B1, 0, both(1, A2, a2, B1, b1), 0);
      break;
    case 213:
      v1 = one(1, A1, a1);
      set(A1, A2, Bint, B2, v1, both(2, A2, a2, B2, b2));
      break;
    case 231:
      set(A1, 0, B2, 0, both(1, A1, a1, B2, b2), 0);
      break;
    case 312:
      v1 = both(0, A1, a1, B1, b1);
      set(A1, A2, B1, Bint, v1, one(1, A2, a2));
      break;
    case 321:
      v1 = both(0, A1, a1, B1, b1);
      set(A1, Aint, B1, B2, v1, one(1, B2, b2));
      break;
    case 1212:
      v1 = one(1, B1, b1);
      set(Aint, A2, B1, Bint, v1, one(2, A2, a2));
      break;
    case 1221:
      v1 = one(1, B1, b1);
      set(Aint, Aint, B1, B2, v1, one(2, B2, b2));
      break;
    case 2112:
      v1 = one(1, A1, a1);
      set(A1, A2, Bint, Bint, v1, one(2, A2, a2));
      break;
    case 2121:
      v1 = one(1, A1, a1);
      set(A1, Aint, Bint, B2, v1, one(2, B2, b2));
      break;
    default:
      break;
  }
  outA.order();
  outB.order();
}

void BOP_intersectNonCoplanarFaces(BOP_Mesh &mesh, BOP_Faces &facesA, BOP_Faces &facesB,
                                   BOP_Face *faceA, BOP_Face *faceB)
{
  const BOP_Plane planeA = faceA->getPlane(), planeB = faceB->getPlane();
  const BOP_Segment segA = BOP_faceSegment(planeB, mesh, faceA);
  const BOP_Segment segB = BOP_faceSegment(planeA, mesh, faceB);
  if (BOP_Segment::isUndefined(segA.config1) || BOP_Segment::isUndefined(segB.config1)) {
    return;
  }
  BOP_Segment outA, outB;
  BOP_mergeSegments(mesh, faceA, faceB, planeA, planeB, segA, segB, false, outA, outB);
  split_and_mark(mesh, facesA, faceA, outA);
  split_and_mark(mesh, facesB, faceB, outB);
}

void BOP_cutByEdge(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, const BOP_Segment &edge,
                   const BOP_Plane &edgePlane, bool invert)
{
  const BOP_Segment s = BOP_faceSegment(edgePlane, mesh, face);
  if (BOP_Segment::isUndefined(s.config1)) {
    return;
  }
  BOP_Segment outEdge, outFace;
  BOP_mergeSegments(mesh, nullptr, face, edgePlane, face->getPlane(), edge, s, invert, outEdge,
                    outFace);
  if (!BOP_Segment::isUndefined(outFace.config1)) {
    split_and_mark(mesh, faces, face, outFace);
  }
}

void BOP_intersectCoplanarFaces(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *cutter,
                                BOP_Face *face, bool invert)
{
  const size_t first = faces.size();
  const MT_Vector3 normal = cutter->getPlane().normal();
  const int source = face->getSourceFace();
  for (unsigned int k = 0; k < 3; k++) {
    const BOP_Index v1 = cutter->getVertex(k), v2 = cutter->getVertex((k + 1) % 3);
    const MT_Point3 &p1 = pt(mesh, v1), &p2 = pt(mesh, v2);
    const MT_Vector3 dir = p2 - p1;
    /* a side of no length has no plane to cut along; an inner side bounds nothing */
    if (BOP_fuzzyZero(dir.length()) || inner_side(mesh, cutter, v1, v2)) {
      continue;
    }
    const BOP_Plane plane = BOP_Plane::fromNormalPoint(dir.cross(normal), p1);
    BOP_Segment edge;
    edge.config1 = int(k + 1);
    edge.config2 = int((k + 1) % 3 + 1);
    edge.vertex1 = v1;
    edge.vertex2 = v2;
    if (k == 0 || face->getTag() != DISCARDED) {
      BOP_cutByEdge(mesh, faces, face, edge, plane, invert);
      continue;
    }
    const size_t end = faces.size();
    for (size_t i = first; i < end; i++) {
      BOP_Face *piece = faces[i];
      if (piece->getTag() != DISCARDED && piece->getSourceFace() == source) {
        BOP_cutByEdge(mesh, faces, piece, edge, plane, invert);
      }
    }
  }
}

namespace {

/* The tree part of each input A face's query, found side by side before the loop (on one
 * thread the loop's own queries are as quick): the tree holds B's faces as they stand
 * before any cut, and no cut changes it. An A face's box and start are what the loop would
 * query with unless a cut before its turn moved one of its corners; the loop checks, and
 * queries itself then. */
struct TreeAhead {
  BOP_ParallelLists hits;
  std::vector<BOP_BBox> boxes;
  std::vector<size_t> starts;

  void find(const BOP_Mesh &mesh, const BOP_Faces &facesA, const BOP_FaceBoxIndex &index)
  {
    boxes.resize(facesA.size());
    starts.resize(facesA.size());
    hits.build(facesA.size(), [&](size_t i, std::vector<size_t> &out) {
      const BOP_Face *a = facesA[i];
      if (unusable(a)) {
        return;
      }
      boxes[i] = a->getBBox() ?
                     *a->getBBox() :
                     BOP_BBox(corner(mesh, a, 0), corner(mesh, a, 1), corner(mesh, a, 2));
      starts[i] = a->getSplit();
      index.queryTree(boxes[i], starts[i], out);
    });
  }
  /* Whether face i's hits were found for this box and start. */
  bool holds(size_t i, const BOP_BBox &box, size_t start) const
  {
    if (i >= hits.size() || starts[i] != start) {
      return false;
    }
    const BOP_BBox &b = boxes[i];
    return b.minX == box.minX && b.minY == box.minY && b.minZ == box.minZ && b.maxX == box.maxX &&
           b.maxY == box.maxY && b.maxZ == box.maxZ;
  }
};

}  // namespace

bool BOP_intersectFaces(BOP_Mesh &mesh, BOP_Faces &facesA, BOP_Faces &facesB, size_t faceLimit)
{
  bool coplanar = false;
  return BOP_intersectFaces(mesh, facesA, facesB, faceLimit, coplanar);
}

bool BOP_intersectFaces(BOP_Mesh &mesh, BOP_Faces &facesA, BOP_Faces &facesB, size_t faceLimit,
                        bool &coplanar)
{
  bool within = true;
  BOP_FaceBoxIndex index;
  TreeAhead ahead;
  /* as the loop's first query would make it: nothing changes B before */
  if (facesB.size() > BOP_FaceBoxIndex::UPDATE_TAIL) {
    index.update(mesh, facesB);
    if (index.hasTree() && BOP_threadCount() > 1) {
      ahead.find(mesh, facesA, index);
    }
  }
  for (size_t i = 0; i < facesA.size() && within; i++) {
    BOP_Face *a = facesA[i];
    ensure_bbox(mesh, a);
    if (unusable(a)) {
      continue;
    }
    const size_t start = a->getSplit();
    std::span<const size_t> treeHits;
    const std::span<const size_t> *near = nullptr;
    if (ahead.holds(i, *a->getBBox(), start)) {
      treeHits = ahead.hits[i];
      near = &treeHits;
    }
    /* Same pairs in the same order as visiting every face of B from start on: the faces
     * left out have boxes apart from a's. */
    const bool whole = index.visitNear(mesh, facesB, *a->getBBox(), start, near, [&](size_t j) {
      a->setSplit(unsigned(j));
      BOP_Face *b = facesB[j];
      if (unusable(b)) {
        return true;
      }
      ensure_bbox(mesh, b);
      if (!a->getBBox()->intersect(*b->getBBox())) {
        return true;
      }
      if (!all_on_plane(mesh, a, b->getPlane())) {
        BOP_intersectNonCoplanarFaces(mesh, facesA, facesB, a, b);
      }
      else {
        coplanar = true;
        if (b->getPlane().normal().dot(a->getPlane().normal()) > 0.0) {
          BOP_intersectCoplanarFaces(mesh, facesB, a, b, false);
        }
      }
      within = mesh.faceCount() <= faceLimit;
      return within && !unusable(a);
    });
    if (whole && start < facesB.size()) {
      a->setSplit(unsigned(facesB.size() - 1));
    }
  }

  std::erase_if(facesA, [](BOP_Face *f) {
    if (f->getTag() != DISCARDED) {
      return false;
    }
    f->setList(BOP_Face::listNone());
    return true;
  });
  return within;
}

/* Whether b lies within a (same-facing, coplanar): by its corners, or else by its centroid,
 * since b may be cut along other A faces than a and so span several of them. */
static bool coplanar_overlap(const BOP_Mesh &mesh, const BOP_Face *a, const BOP_Face *b)
{
  const MT_Vector3 nB = b->getPlane().normal();
  BOP_Plane sides[3];
  for (unsigned int k = 0; k < 3; k++) {
    const MT_Point3 &p = corner(mesh, a, k), &q = corner(mesh, a, (k + 1) % 3);
    sides[k] = BOP_Plane::fromNormalPoint((q - p).cross(nB), p);
  }
  bool anyOut = false;
  for (unsigned int k = 0; k < 3; k++) {
    const MT_Point3 &p = corner(mesh, b, k);
    int code = 0;
    for (const BOP_Plane &s : sides) {
      const int t = point_tag(p, s);
      code = code * 4 + t;
      anyOut = anyOut || t == OUT;
    }
    if (code == 42) {
      return true;
    }
  }
  if (!anyOut) {
    return true;
  }
  const MT_Point3 &p = corner(mesh, b, 0), &q = corner(mesh, b, 1), &r = corner(mesh, b, 2);
  const MT_Point3 c((p.x() + q.x() + r.x()) / 3.0, (p.y() + q.y() + r.y()) / 3.0,
                    (p.z() + q.z() + r.z()) / 3.0);
  for (const BOP_Plane &s : sides) {
    if (point_tag(c, s) == OUT) {
      return false;
    }
  }
  return true;
}

/* The box of f grown by the farthest a point can lie outside f and still be tagged within
 * it by the tolerant side tests; a sliver too thin to bound that gives nothing. */
static std::optional<BOP_BBox> reach_box(const BOP_Mesh &mesh, const BOP_Face *f)
{
  const MT_Point3 &p = corner(mesh, f, 0), &q = corner(mesh, f, 1), &r = corner(mesh, f, 2);
  const double longest = std::max({p.distance(q), q.distance(r), r.distance(p)});
  const double twiceArea = (q - p).cross(r - p).length();
  if (longest <= 0.0 || twiceArea <= 0.0) {
    return std::nullopt;
  }
  const double lowest = twiceArea / longest;
  if (lowest <= 4.0 * BOP_ZERO) {
    return std::nullopt;
  }
  /* the in-radius is at least a third of the lowest height */
  const double grow = 6.0 * BOP_ZERO * longest / lowest + 4.0 * BOP_ZERO;
  BOP_BBox box(p, q, r);
  box.minX -= grow;
  box.minY -= grow;
  box.minZ -= grow;
  box.maxX += grow;
  box.maxY += grow;
  box.maxZ += grow;
  return box;
}

void BOP_removeOppositePairs(BOP_Faces &faces)
{
  /* each listed triangle by its corners from the lowest, the way round as a flag */
  struct Entry {
    std::array<BOP_Index, 3> corners;
    bool backward;
    size_t position;
  };
  std::vector<Entry> entries;
  for (size_t i = 0; i < faces.size(); i++) {
    const BOP_Face *f = faces[i];
    if (f->getTag() == DISCARDED || f->size() != 3) {
      continue;
    }
    const BOP_Index v[3] = {f->getVertex(0), f->getVertex(1), f->getVertex(2)};
    const int low = v[1] < v[0] ? (v[2] < v[1] ? 2 : 1) : (v[2] < v[0] ? 2 : 0);
    const BOP_Index b = v[(low + 1) % 3], c = v[(low + 2) % 3];
    entries.push_back({{v[low], std::min(b, c), std::max(b, c)}, c < b, i});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry &x, const Entry &y) {
    return x.corners != y.corners ? x.corners < y.corners : x.position < y.position;
  });
  std::vector<size_t> forward, backward;
  for (size_t run = 0; run < entries.size();) {
    size_t end = run;
    forward.clear();
    backward.clear();
    for (; end < entries.size() && entries[end].corners == entries[run].corners; end++) {
      (entries[end].backward ? backward : forward).push_back(entries[end].position);
    }
    for (size_t k = 0; k < std::min(forward.size(), backward.size()); k++) {
      faces[forward[k]]->setTag(DISCARDED);
      faces[backward[k]]->setTag(DISCARDED);
    }
    run = end;
  }
}

void BOP_removeCoplanarDuplicates(BOP_Mesh &mesh, BOP_Faces &facesA, BOP_Faces &facesB)
{
  /* matches leave the list at the end, which keeps the positions the index knows */
  BOP_FaceBoxIndex index;
  index.update(mesh, facesB);
  /* Which B faces each A face covers is found side by side, from B's tags before any match:
   * a match only discards, so in list order each A face then takes the ones of its list
   * still there, as the loop over them one by one would. On one thread each list is taken
   * as soon as it is found. */
  auto cover = [&](size_t i, std::vector<size_t> &out) {
    const BOP_Face *a = facesA[i];
    if (a->getTag() == DISCARDED) {
      return;
    }
    const size_t begin = out.size();
    const std::optional<BOP_BBox> reach = reach_box(mesh, a);
    if (reach) {
      index.query(*reach, 0, out);
    }
    else {
      for (size_t j = 0; j < facesB.size(); j++) {
        out.push_back(j);
      }
    }
    size_t kept = begin;
    for (size_t k = begin; k < out.size(); k++) {
      const BOP_Face *b = facesB[out[k]];
      /* both ways: a sliver lies on the plane of any face it touches, whatever the angle */
      if (b->getTag() != DISCARDED && all_on_plane(mesh, a, b->getPlane()) &&
          all_on_plane(mesh, b, a->getPlane()) && coplanar_overlap(mesh, a, b)) {
        out[kept++] = out[k];
      }
    }
    out.resize(kept);
  };
  auto take = [&](size_t i, std::span<const size_t> covered) {
    bool matched = false;
    for (const size_t j : covered) {
      BOP_Face *b = facesB[j];
      if (b->getTag() != DISCARDED) {
        b->setTag(DISCARDED);
        b->setList(BOP_Face::listNone());
        matched = true;
      }
    }
    if (matched) {
      facesA[i]->setTag(COPLANAR_MATCH);
    }
  };
  if (BOP_threadCount() > 1) {
    BOP_ParallelLists covered;
    covered.build(facesA.size(), cover);
    for (size_t i = 0; i < facesA.size(); i++) {
      take(i, covered[i]);
    }
  }
  else {
    std::vector<size_t> covered;
    for (size_t i = 0; i < facesA.size(); i++) {
      covered.clear();
      cover(i, covered);
      take(i, covered);
    }
  }
  std::erase_if(facesB, [](const BOP_Face *b) { return b->getList() == BOP_Face::listNone(); });
}

bool BOP_cutCoplanarByB(BOP_Mesh &mesh, BOP_Faces &facesA, BOP_Faces &facesB, size_t faceLimit)
{
  bool within = true;
  BOP_FaceBoxIndex index;
  size_t j = 0;
  /* Up to the first B face that cuts, the loop changes nothing: with threads to share them,
   * those are found side by side and skipped. The index is the one the loop's first look
   * would make. */
  if (facesA.size() > BOP_FaceBoxIndex::UPDATE_TAIL && BOP_threadCount() > 1) {
    index.update(mesh, facesA);
    BOP_ParallelLists cutters;
    cutters.build(facesB.size(), [&](size_t k, std::vector<size_t> &out) {
      const BOP_Face *b = facesB[k];
      if (unusable(b)) {
        return;
      }
      const size_t begin = out.size();
      index.query(BOP_BBox(corner(mesh, b, 0), corner(mesh, b, 1), corner(mesh, b, 2)), 0, out);
      size_t kept = begin;
      for (size_t n = begin; n < out.size(); n++) {
        const BOP_Face *a = facesA[out[n]];
        if (!unusable(a) && all_on_plane(mesh, b, a->getPlane()) &&
            a->getPlane().normal().dot(b->getPlane().normal()) > 0.0) {
          out[kept++] = out[n];
        }
      }
      out.resize(kept);
    });
    while (j < facesB.size() && cutters[j].empty()) {
      j++;
    }
  }
  for (; j < facesB.size() && within; j++) {
    BOP_Face *b = facesB[j];
    if (unusable(b)) {
      continue;
    }
    const BOP_BBox box(corner(mesh, b, 0), corner(mesh, b, 1), corner(mesh, b, 2));
    /* a cut needs b's side to overlap a's crossing, so a meets b's box */
    index.visitNear(mesh, facesA, box, 0, [&](size_t i) {
      BOP_Face *a = facesA[i];
      if (unusable(a)) {
        return true;
      }
      if (all_on_plane(mesh, b, a->getPlane()) &&
          a->getPlane().normal().dot(b->getPlane().normal()) > 0.0) {
        BOP_intersectCoplanarFaces(mesh, facesA, b, a, true);
      }
      within = mesh.faceCount() <= faceLimit;
      return within && !unusable(b);
    });
  }
  return within;
}
