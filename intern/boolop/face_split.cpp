/*
 * Replaces a triangle with smaller ones along a cut segment and keeps the triangle across a cut
 * side matching it. BOP_splitFace looks at where the segment's two ends lie (inside, on a side or
 * at a corner) and picks one split routine. That routine offers its pieces through a Splitter,
 * which passes them to BOP_addPiece and discards the parent when it goes out of scope. Pieces are
 * appended to the same face list and to the mesh, while the parent stays in both, only tagged
 * DISCARDED.
 */
#include "BOP_MathUtils.h"
#include "BOP_Split.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

const MT_Point3 &pt(const BOP_Mesh &mesh, BOP_Index v)
{
  return mesh.getVertex(v)->point;
}

/* Every piece of a split carries its parent's plane, source face and tag, and resumes the
 * pair loop where the parent stood. */
struct Splitter {
  BOP_Mesh &mesh;
  BOP_Faces &faces;
  BOP_Face *parent;
  // Taken at construction, before the destructor sets DISCARDED, so the pieces get the tag the
  // parent had while live.
  BOP_TAG tag;

  Splitter(BOP_Mesh &m, BOP_Faces &f, BOP_Face *p) : mesh(m), faces(f), parent(p), tag(p->getTag())
  {
  }
  void offer(BOP_Face3 *piece)
  {
    const unsigned int split = parent->getSplit();
    // The parent link must be set before BOP_addPiece, whose repeat check walks it. When that call
    // returns false the piece is already deleted and must not be touched.
    piece->setParent(parent);
    if (BOP_addPiece(mesh, faces, piece, tag)) {
      piece->setSplit(split);
    }
  }
  void tri(BOP_Index a, BOP_Index b, BOP_Index c)
  {
    offer(new (mesh) BOP_Face3(a, b, c, parent->getPlane(), parent->getSourceFace()));
  }
  void quad(BOP_Index a, BOP_Index b, BOP_Index c, BOP_Index d)
  {
    const BOP_TrianglePair t =
        BOP_splitQuad(mesh, a, b, c, d, parent->getPlane(), parent->getSourceFace());
    offer(t.first);
    offer(t.second);
  }
  // Runs after the last piece is offered, so the parent still has its old tag during the split. It
  // is retired and not deleted, because its pieces keep pointing to it and descends_from follows
  // those links.
  ~Splitter()
  {
    parent->setTag(DISCARDED);
    parent->freeBBox();
  }
};

/* The same corners the same way round: a triangle with them the other way round faces
 * the other way, as the two sides of a fold do, and is a face of its own. */
bool same_corners(const BOP_Face *f, BOP_Index a, BOP_Index b, BOP_Index c)
{
  if (f->size() != 3) {
    return false;
  }
  for (unsigned int k = 0; k < 3; k++) {
    // Any rotation matches: corners 5, 7, 9 equal a face stored as 7, 9, 5 but not one stored as
    // 5, 9, 7.
    if (f->getVertex(k) == a) {
      return f->getVertex((k + 1) % 3) == b && f->getVertex((k + 2) % 3) == c;
    }
  }
  return false;
}

bool listed(const BOP_Faces &faces, const BOP_Face *f)
{
  // A face that knows its list answers at once, and one that belongs to another list or to
  // listNone() is out. Only a face with no list pointer set needs the linear search.
  const BOP_Faces *list = f->getList();
  if (list == &faces) {
    return true;
  }
  if (list) {
    return false;
  }
  return std::find(faces.begin(), faces.end(), f) != faces.end();
}

bool descends_from(const BOP_Face *piece, const BOP_Face *f)
{
  // Starts at the parent, so a piece is not its own ancestor.
  for (const BOP_Face *p = piece->getParent(); p; p = p->getParent()) {
    if (p == f) {
      return true;
    }
  }
  return false;
}

/* Whether the piece would repeat the corners of a listed triangle; every such face is on the
 * side (a, b). One retired ancestor does not count: a split at a corner that lies a hair off
 * a later cut hands back the piece's grandparent, which must then come back or leave a
 * hole. A second one does, so a corner triple enters the list at most twice and the splits
 * still end. */
bool repeats_listed(const BOP_Mesh &mesh, const BOP_Faces &faces, const BOP_Face *piece)
{
  const BOP_Index a = piece->getVertex(0), b = piece->getVertex(1), c = piece->getVertex(2);
  const BOP_Edge *e = mesh.getEdge(a, b);
  if (!e) {
    return false;
  }
  int ancestors = 0;
  for (BOP_Index fi : e->faces) {
    const BOP_Face *f = mesh.getFace(fi);
    if (same_corners(f, a, b, c) && f->getSourceFace() == piece->getSourceFace() &&
        listed(faces, f)) {
      /* the parent, retired once this split ends, counts as that ancestor */
      const bool retired = f->getTag() == DISCARDED || f == piece->getParent();
      // A live repeat, or a retired one outside the piece's ancestry, blocks it at once. Say a
      // grandparent has corners 1, 2, 3: a piece 1, 2, 3 finds one ancestor and is let in. If that
      // piece is split in turn and a descendant comes out as 1, 2, 3 again, the count reaches 2
      // and the descendant is dropped.
      if (!retired || !descends_from(piece, f) || ++ancestors > 1) {
        return true;
      }
    }
  }
  return false;
}

/* The triangle across the given side of face (taken before face is split) split at p. */
void split_neighbour_on_edge(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *n, const BOP_Edge *edge,
                             BOP_Index p)
{
  unsigned int side;
  // The shared side can have a different number in n, so it is looked up by its end vertices.
  if (n && n->getEdgeIndex(edge->vertex1, edge->vertex2, side)) {
    BOP_splitOnEdge(mesh, faces, n, p, side);
  }
}

BOP_Face *neighbour(BOP_Mesh &mesh, const BOP_Faces &faces, BOP_Face *face, unsigned int side,
                    const BOP_Edge **edge)
{
  *edge = mesh.getFaceEdge(face, side);
  // With no edge the result is null too, and the callers test the neighbour before they read the
  // edge.
  return *edge ? BOP_findNeighbour(mesh, faces, face, *edge) : nullptr;
}

}  // namespace

bool BOP_addPiece(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *piece, BOP_TAG tag)
{
  const BOP_Index a = piece->getVertex(0), b = piece->getVertex(1), c = piece->getVertex(2);
  bool drop = a == b || b == c || c == a;
  if (!drop) {
    // Has to come before the piece joins the list and the mesh; afterwards it would find itself as
    // a live repeat.
    drop = repeats_listed(mesh, faces, piece);
  }
  if (drop) {
    delete piece;
    return false;
  }
  piece->setTag(tag);
  // Takes over the piece. The list may reallocate here, so loops that split while walking it must
  // go by index.
  faces.push_back(piece);
  piece->setList(&faces);
  mesh.addFace(piece);
  return true;
}

BOP_Face *BOP_findNeighbour(const BOP_Mesh &mesh, const BOP_Faces &faces, const BOP_Face *face,
                            const BOP_Edge *edge)
{
  for (BOP_Index fi : edge->faces) {
    BOP_Face *f = mesh.getFace(fi);
    if (f != face && f->getTag() != DISCARDED && listed(faces, f)) {
#ifdef QV_BOP_CROSSCHECK
      // Cross-check builds compare the list pointer with a real search: this catches a face the
      // pointer claims is listed but the search does not find.
      if (std::find(faces.begin(), faces.end(), f) == faces.end()) abort();
#endif
      return f;
    }
#ifdef QV_BOP_CROSSCHECK
    // The opposite mismatch: the face is in the list although its pointer says otherwise.
    if (f != face && f->getTag() != DISCARDED && std::find(faces.begin(), faces.end(), f) != faces.end()) abort();
#endif
  }
  return nullptr;
}

void BOP_splitOnEdge(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, BOP_Index p,
                     unsigned int side)
{
  const BOP_Index a = face->getVertex(0), b = face->getVertex(1), c = face->getVertex(2);
  Splitter s(mesh, faces, face);
  switch (side) {
    // Side 1 runs a to b, side 2 b to c and side 3 c to a. The pieces keep the parent's way round,
    // as they also take over its plane.
    case 1:
      s.tri(a, p, c);
      s.tri(p, b, c);
      break;
    case 2:
      s.tri(a, b, p);
      s.tri(a, p, c);
      break;
    default:
      s.tri(a, b, p);
      s.tri(b, c, p);
      break;
  }
}

void BOP_splitInside(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, BOP_Index p)
{
  const BOP_Index a = face->getVertex(0), b = face->getVertex(1), c = face->getVertex(2);
  Splitter s(mesh, faces, face);
  s.tri(a, b, p);
  s.tri(b, c, p);
  s.tri(c, a, p);
}

void BOP_splitSameEdge(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, BOP_Index p,
                       BOP_Index q, unsigned int side)
{
  const unsigned int k = side - 1;
  const BOP_Index s0 = face->getVertex(k), e = face->getVertex((k + 1) % 3),
                  o = face->getVertex((k + 2) % 3);
  const MT_Point3 &ps = pt(mesh, s0);
  // The points may come in either order along the side, so they are sorted by distance from its
  // start; otherwise the pieces would overlap. If both are the same vertex, the middle triangle
  // repeats a corner and BOP_addPiece drops it.
  const bool qNear = BOP_comp(ps.distance(pt(mesh, p)), ps.distance(pt(mesh, q))) > 0;
  const BOP_Index near = qNear ? q : p, far = qNear ? p : q;
  Splitter s(mesh, faces, face);
  s.tri(s0, near, o);
  s.tri(near, far, o);
  s.tri(far, e, o);
}

void BOP_splitTwoEdges(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, BOP_Index p,
                       unsigned int sp, BOP_Index q, unsigned int sq)
{
  // Points and sides swap together, which leaves just the side pairs 1-2, 1-3 and 2-3 to handle.
  if (sp > sq) {
    std::swap(p, q);
    std::swap(sp, sq);
  }
  const BOP_Index a = face->getVertex(0), b = face->getVertex(1), c = face->getVertex(2);
  Splitter s(mesh, faces, face);
  if (sp == 1 && sq == 2) {
    // With p on a-b and q on b-c, the cut takes off corner b as a triangle and leaves the quad c,
    // a, p, q.
    s.tri(b, q, p);
    s.quad(c, a, p, q);
  }
  else if (sp == 1 && sq == 3) {
    s.tri(a, p, q);
    s.quad(b, c, q, p);
  }
  else {
    s.tri(c, q, p);
    s.quad(a, b, p, q);
  }
}

void BOP_splitInsideEdge(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, BOP_Index in,
                         BOP_Index on, unsigned int side)
{
  const BOP_Index a = face->getVertex(0), b = face->getVertex(1), c = face->getVertex(2);
  Splitter s(mesh, faces, face);
  switch (side) {
    case 1:
      // Both quads have the cut from in to on as a side, so it survives whichever diagonals
      // BOP_splitQuad picks.
      s.quad(c, a, on, in);
      s.quad(b, c, in, on);
      break;
    case 2:
      s.quad(a, b, on, in);
      s.quad(c, a, in, on);
      break;
    default:
      s.quad(b, c, on, in);
      s.quad(a, b, in, on);
      break;
  }
}

void BOP_splitTwoInside(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, BOP_Index p,
                        BOP_Index q)
{
  BOP_Index v[3] = {face->getVertex(0), face->getVertex(1), face->getVertex(2)};
  const MT_Point3 &pp = pt(mesh, p), &pq = pt(mesh, q);
  unsigned int x = 2;
  for (unsigned int k = 0; k < 2; k++) {
    // Looks for the corner to join to both points: the first one whose circle test fails. If
    // corners 0 and 1 both pass, corner 2 is used untested.
    if (!BOP_inCircleEither(pt(mesh, v[k]), pp, pq, pt(mesh, v[(k + 1) % 3]),
                            pt(mesh, v[(k + 2) % 3]))) {
      x = k;
      break;
    }
  }
  const BOP_Index vx = v[x], vy = v[(x + 1) % 3], vz = v[(x + 2) % 3];
  // S gets joined to vy and T to vz, so this decides which point goes to which side. Three
  // triangles and a quad follow, five pieces in all.
  const bool pFirst = BOP_inCircle(pt(mesh, vx), pt(mesh, vy), pq, pp);
  const BOP_Index S = pFirst ? p : q, T = pFirst ? q : p;
  Splitter s(mesh, faces, face);
  s.tri(vx, S, T);
  s.tri(vx, vy, S);
  s.tri(vx, T, vz);
  s.quad(vy, vz, T, S);
}

BOP_TrianglePair BOP_splitQuad(BOP_Mesh &mesh, BOP_Index i1, BOP_Index i2, BOP_Index i3,
                               BOP_Index i4, const BOP_Plane &plane, int sourceFace)
{
  const MT_Point3 &p1 = pt(mesh, i1), &p2 = pt(mesh, i2), &p3 = pt(mesh, i3), &p4 = pt(mesh, i4);
  const MT_Vector3 d13 = p3 - p1, d24 = p4 - p2;
  const MT_Vector3 n = d13.cross(d24);
  int kind = 0;
  const BOP_Plane e24 = BOP_Plane::fromNormalPoint(n.cross(d24), p2);
  if (BOP_comp0(e24.signedDistance(p1)) == BOP_comp0(e24.signedDistance(p3))) {
    kind = 1;
  }
  else {
    const BOP_Plane e13 = BOP_Plane::fromNormalPoint(n.cross(d13), p1);
    if (BOP_comp0(e13.signedDistance(p2)) == BOP_comp0(e13.signedDistance(p4))) {
      kind = -1;
    }
  }
  if (kind == 0) {
    const MT_Vector3 pn = plane.normal();
    const bool flat = BOP_Plane::fromPoints(p1, p2, p3).normal().dot(pn) == 0.0 ||
                      BOP_Plane::fromPoints(p1, p3, p4).normal().dot(pn) == 0.0;
    kind = (!BOP_inCircle(p1, p2, p4, p3) || flat) ? -1 : 1;
  }
  if (kind == 1) {
    return {new (mesh) BOP_Face3(i1, i2, i3, plane, sourceFace),
            new (mesh) BOP_Face3(i1, i3, i4, plane, sourceFace)};
  }
  return {new (mesh) BOP_Face3(i1, i2, i4, plane, sourceFace),
          new (mesh) BOP_Face3(i2, i3, i4, plane, sourceFace)};
}

void BOP_splitFace(BOP_Mesh &mesh, BOP_Faces &faces, BOP_Face *face, const BOP_Segment &seg)
{
  const int c1 = seg.config1, c2 = seg.config2;
  // Relies on an ordered segment: inside ends before side ends, side ends before corners. A corner
  // first therefore means no end lies inside or on a side, and there is nothing to split.
  if (BOP_Segment::isUndefined(c1) || BOP_Segment::isVertex(c1)) {
    return;
  }
  const bool c2Point = BOP_Segment::isVertex(c2) || BOP_Segment::isUndefined(c2);
  if (BOP_Segment::isInside(c1)) {
    if (c2Point) {
      // The point is joined to all three corners, so a cut that ends at a corner already runs
      // along a side of a piece.
      BOP_splitInside(mesh, faces, face, seg.vertex1);
    }
    else if (BOP_Segment::isInside(c2)) {
      BOP_splitTwoInside(mesh, faces, face, seg.vertex1, seg.vertex2);
    }
    else {
      const unsigned int k = BOP_Segment::edgeNumber(c2);
      const BOP_Edge *edge;
      // Looked up before the split, while the face and its side are still intact. The edge is read
      // again after the mesh has grown, so edges must stay in place in memory.
      BOP_Face *n = neighbour(mesh, faces, face, k, &edge);
      BOP_splitInsideEdge(mesh, faces, face, seg.vertex1, seg.vertex2, k);
      split_neighbour_on_edge(mesh, faces, n, edge, seg.vertex2);
    }
    return;
  }
  const unsigned int k = BOP_Segment::edgeNumber(c1);
  const BOP_Edge *edgeK;
  BOP_Face *nK = neighbour(mesh, faces, face, k, &edgeK);
  if (c2Point) {
    BOP_splitOnEdge(mesh, faces, face, seg.vertex1, k);
    split_neighbour_on_edge(mesh, faces, nK, edgeK, seg.vertex1);
  }
  else if (c2 != c1) {
    const unsigned int t = BOP_Segment::edgeNumber(c2);
    const BOP_Edge *edgeT;
    BOP_Face *nT = neighbour(mesh, faces, face, t, &edgeT);
    BOP_splitTwoEdges(mesh, faces, face, seg.vertex1, k, seg.vertex2, t);
    split_neighbour_on_edge(mesh, faces, nK, edgeK, seg.vertex1);
    /* the same triangle may lie across both sides only when it is already gone */
    if (nT != nK || (nT && nT->getTag() != DISCARDED)) {
      split_neighbour_on_edge(mesh, faces, nT, edgeT, seg.vertex2);
    }
  }
  else {
    BOP_splitSameEdge(mesh, faces, face, seg.vertex1, seg.vertex2, k);
    unsigned int side;
    if (nK && nK->getEdgeIndex(edgeK->vertex1, edgeK->vertex2, side)) {
      // The points can be passed in the same order, since the routine sorts them from the start of
      // the neighbour's own side.
      BOP_splitSameEdge(mesh, faces, nK, seg.vertex1, seg.vertex2, side);
    }
  }
}
