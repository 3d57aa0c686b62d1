/*
 * Simplifies the faces left by an operation: it removes new vertices lying on a seam between just
 * two source faces, and joins neighbouring faces of one source into larger triangles and quads.
 * The steps feed each other, since joining can free a vertex and removing a vertex can make faces
 * fit together. Both rely on the edge and vertex lists that are pruned first. Replaced faces are
 * tagged discarded and their successors added as new faces.
 */
#include "BOP_MathUtils.h"
#include "BOP_Merge.h"

#include <algorithm>

void BOP_NewMerge::run(BOP_Index firstNewVertex)
{
  cleanup();
  m_firstNewVertex = firstNewVertex;
  mergeVertices();
  // This ends because each join turns two live faces into one, and replaceVertex() puts at most
  // one face in place of another.
  bool progress;
  do {
    progress = createQuads() && mergeVertices();
  } while (progress);
}

void BOP_NewMerge::cleanup()
{
  // Vertices of faces with any other tag must stay: those faces leave the edge lists below, so
  // mergeVertices() would not find them to update.
  m_pinned.assign(m_mesh.vertexCount(), false);
  for (size_t i = 0; i < m_mesh.faceCount(); i++) {
    const BOP_Face *f = m_mesh.getFace(BOP_Index(i));
    if (f->getTag() != UNCLASSIFIED && f->getTag() != DISCARDED) {
      for (unsigned int k = 0; k < f->size(); k++) {
        m_pinned[f->getVertex(k)] = true;
      }
    }
  }
  // Edges come before vertices, because the vertex loop keeps or drops an edge by the flag settled
  // here.
  for (size_t i = 0; i < m_mesh.edgeCount(); i++) {
    BOP_Edge *e = m_mesh.getEdgeAt(BOP_Index(i));
    e->faces.eraseIf([&](BOP_Index f) { return m_mesh.getFace(f)->getTag() != UNCLASSIFIED; });
    if (e->faces.empty()) {
      e->used = false;
    }
  }
  for (size_t i = 0; i < m_mesh.vertexCount(); i++) {
    BOP_Vertex *v = m_mesh.getVertex(BOP_Index(i));
    if (v->tag == DISCARDED) {
      continue;
    }
    v->edges.eraseIf([&](BOP_Index e) { return !m_mesh.getEdgeAt(e)->used; });
    if (v->edges.empty()) {
      v->tag = DISCARDED;
    }
  }
}

// Finds each side's edge through the vertex lists, so an edge that a join has already unlinked is
// passed over.
void BOP_NewMerge::detachFace(BOP_Face *face)
{
  const unsigned int n = face->size();
  for (unsigned int k = 0; k < n; k++) {
    /* first-last, last-second last, ..., second-first */
    const BOP_Index a = face->getVertex((n - k) % n), b = face->getVertex(n - 1 - k);
    for (BOP_Index ei : m_mesh.getVertex(a)->edges) {
      BOP_Edge *e = m_mesh.getEdgeAt(ei);
      if ((e->vertex1 == a && e->vertex2 == b) || (e->vertex1 == b && e->vertex2 == a)) {
        auto it = std::find_if(e->faces.begin(), e->faces.end(),
                               [&](BOP_Index f) { return m_mesh.getFace(f) == face; });
        if (it != e->faces.end()) {
          e->faces.erase(it);
        }
        break;
      }
    }
  }
  face->setTag(DISCARDED);
}

void BOP_NewMerge::dropVertexEdges(BOP_Index v)
{
  BOP_Vertex *vert = m_mesh.getVertex(v);
  // A copy, since removeEdge() changes the list being walked.
  const BOP_IndexList<8> edges = vert->edges;
  for (BOP_Index ei : edges) {
    const BOP_Edge *e = m_mesh.getEdgeAt(ei);
    m_mesh.getVertex(e->vertex1 == v ? e->vertex2 : e->vertex1)->removeEdge(ei);
    vert->removeEdge(ei);
  }
}

// Moving v onto a corner next to it collapses that side: a triangle vanishes, and a quad (prev, v,
// next, opp) becomes (prev, next, opp).
void BOP_NewMerge::replaceVertex(BOP_Face *face, BOP_Index v, BOP_Index w)
{
  BOP_Face *made = nullptr;
  if (face->size() == 3) {
    BOP_Index prev, next;
    static_cast<BOP_Face3 *>(face)->getNeighbours(v, prev, next);
    if (w != prev && w != next) {
      made = new (m_mesh) BOP_Face3(prev, w, next, face->getPlane(), face->getSourceFace());
    }
  }
  else {
    BOP_Index prev, next, opp;
    static_cast<BOP_Face4 *>(face)->getNeighbours(v, prev, next, opp);
    const BOP_Plane &plane = face->getPlane();
    const int source = face->getSourceFace();
    made = (w == prev || w == next) ?
               static_cast<BOP_Face *>(new (m_mesh) BOP_Face3(prev, next, opp, plane, source)) :
               new (m_mesh) BOP_Face4(prev, w, next, opp, plane, source);
  }
  if (made) {
    m_mesh.addFace(made);
  }
  detachFace(face);
}

bool BOP_NewMerge::mergeVertices()
{
  std::vector<BOP_Index> candidates;
  for (size_t i = m_firstNewVertex; i < m_mesh.vertexCount(); i++) {
    if (m_mesh.getVertex(BOP_Index(i))->tag != DISCARDED) {
      candidates.push_back(BOP_Index(i));
    }
  }
  bool removed = false;
  for (BOP_Index v : candidates) {
    BOP_Vertex *vert = m_mesh.getVertex(v);
    if (vert->tag == DISCARDED || (v < m_pinned.size() && m_pinned[v])) {
      continue;
    }
    const BOP_FaceGroups groups = BOP_groupFacesBySource(m_mesh, v);
    // No live face is left, as when a join enclosed this vertex and dropVertexEdges() emptied its
    // list. No face changes, so it does not count as progress.
    if (groups.empty()) {
      dropVertexEdges(v);
      vert->tag = DISCARDED;
      continue;
    }
    // Three or more sources make a real corner, and a single one has no seam to follow.
    if (groups.size() != 2) {
      continue;
    }
    std::vector<const BOP_Edge *> seams;
    for (BOP_Index ei : vert->edges) {
      const BOP_Edge *e = m_mesh.getEdgeAt(ei);
      if (e->faces.size() == 2 && m_mesh.getFace(e->faces[0])->getSourceFace() !=
                                      m_mesh.getFace(e->faces[1])->getSourceFace()) {
        seams.push_back(e);
      }
    }
    // With two seam edges the line between the sources runs through v, so v can slide along it to
    // w. Of triangles (w, v, x) and (v, u, x) the first vanishes and the second becomes (w, u, x).
    if (seams.size() != 2) {
      continue;
    }
    const BOP_Index w = seams[0]->vertex1 == v ? seams[0]->vertex2 : seams[0]->vertex1;
    for (const std::vector<BOP_Face *> &group : groups) {
      for (BOP_Face *f : group) {
        replaceVertex(f, v, w);
      }
    }
    vert->tag = DISCARDED;
    for (BOP_Index ei : vert->edges) {
      m_mesh.getEdgeAt(ei)->used = false;
    }
    removed = true;
  }
  return removed;
}

// Returns right after unlinking, because the removal changes the list the loop walks.
void BOP_NewMerge::removeSharedEdge(BOP_Index a, BOP_Index b)
{
  BOP_Index e;
  for (BOP_Index ei : m_mesh.getVertex(a)->edges) {
    const BOP_Edge *edge = m_mesh.getEdgeAt(ei);
    if ((edge->vertex1 == a && edge->vertex2 == b) || (edge->vertex1 == b && edge->vertex2 == a)) {
      e = ei;
      m_mesh.getVertex(a)->removeEdge(e);
      m_mesh.getVertex(b)->removeEdge(e);
      return;
    }
  }
}

static bool first_shared_corner(const BOP_Face *p, const BOP_Face *q, BOP_Index &x)
{
  for (unsigned int k = 0; k < p->size(); k++) {
    if (q->containsVertex(p->getVertex(k))) {
      x = p->getVertex(k);
      return true;
    }
  }
  return false;
}

// The face is not in the mesh yet; createQuads() adds it after its pass.
static BOP_Face3 *tri_like(BOP_Mesh &mesh, const BOP_Face *f, BOP_Index a, BOP_Index b,
                           BOP_Index c)
{
  BOP_Face3 *r = new (mesh) BOP_Face3(a, b, c, f->getPlane(), f->getSourceFace());
  r->setTag(f->getTag());
  return r;
}

static BOP_Face4 *quad_like(BOP_Mesh &mesh, const BOP_Face *f, BOP_Index a, BOP_Index b,
                            BOP_Index c, BOP_Index d)
{
  BOP_Face4 *r = new (mesh) BOP_Face4(a, b, c, d, f->getPlane(), f->getSourceFace());
  r->setTag(f->getTag());
  return r;
}

// Faces wound alike run a shared side in opposite directions, so the corner before x in one is the
// corner after x in the other. (a, b, c) and (a, c, d) have pp = qn = c and give (a, b, c, d).
BOP_Face *BOP_NewMerge::joinTriangles(BOP_Face3 *p, BOP_Face3 *q)
{
  BOP_Index x;
  if (!first_shared_corner(p, q, x)) {
    return nullptr;
  }
  BOP_Index pp, pn, qp, qn;
  p->getNeighbours(x, pp, pn);
  q->getNeighbours(x, qp, qn);
  auto P = [&](BOP_Index i) -> const MT_Point3 & { return m_mesh.getVertex(i)->point; };
  if (pp == qn) {
    // Straight or concave corners rule out the join, and this has to be known before
    // removeSharedEdge() alters the mesh.
    if (BOP_collinear(P(pn), P(x), P(qp)) || BOP_collinear(P(pn), P(pp), P(qp)) ||
        !BOP_convex(P(x), P(pn), P(pp), P(qp))) {
      return nullptr;
    }
    removeSharedEdge(x, pp);
    return quad_like(m_mesh, p, x, pn, pp, qp);
  }
  if (pn == qp) {
    if (BOP_collinear(P(pp), P(x), P(qn)) || BOP_collinear(P(pp), P(pn), P(qn)) ||
        !BOP_convex(P(x), P(qn), P(pn), P(pp))) {
      return nullptr;
    }
    removeSharedEdge(x, pn);
    return quad_like(m_mesh, p, x, qn, pn, pp);
  }
  return nullptr;
}

// Needs two shared sides, as one would leave five corners; the corner between them ends up inside
// and goes. Triangle (1, 4, 2) and quad (1, 2, 3, 4) meet at x = 1 with tn = qp = 4 and tp = qn =
// 2, giving (2, 3, 4).
BOP_Face *BOP_NewMerge::joinTriangleQuad(BOP_Face3 *t, BOP_Face4 *q)
{
  BOP_Index x;
  if (!first_shared_corner(t, q, x)) {
    return nullptr;
  }
  BOP_Index tp, tn, qp, qn, qo;
  t->getNeighbours(x, tp, tn);
  q->getNeighbours(x, qp, qn, qo);
  BOP_Face *r = nullptr;
  BOP_Index gone;
  if (tn == qp && tp == qn) {
    r = tri_like(m_mesh, t, qn, qo, qp);
    gone = x;
  }
  else if (tn == qp && tp == qo) {
    r = tri_like(m_mesh, t, x, qn, qo);
    gone = tn;
  }
  else if (tn == qo && tp == qn) {
    r = tri_like(m_mesh, t, qp, x, qo);
    gone = tp;
  }
  if (r) {
    dropVertexEdges(gone);
  }
  return r;
}

// Two shared sides again, leaving four corners. The cases differ in whether the enclosed corner is
// x, the one after it or the one before it in f.
BOP_Face *BOP_NewMerge::joinQuads(BOP_Face4 *f, BOP_Face4 *g)
{
  BOP_Index x;
  if (!first_shared_corner(f, g, x)) {
    return nullptr;
  }
  BOP_Index fp, fn, fo, gp, gn, go;
  f->getNeighbours(x, fp, fn, fo);
  g->getNeighbours(x, gp, gn, go);
  BOP_Face *r = nullptr;
  BOP_Index gone;
  if (fn == gp && fp == gn) {
    r = quad_like(m_mesh, f, fn, fo, gn, go);
    gone = x;
  }
  else if (fn == gp && fo == go) {
    r = quad_like(m_mesh, f, x, gn, go, fp);
    gone = fn;
  }
  else if (fp == gn && fo == go) {
    r = quad_like(m_mesh, f, x, fn, go, gp);
    gone = fp;
  }
  if (r) {
    dropVertexEdges(gone);
  }
  return r;
}

BOP_Face *BOP_NewMerge::join(BOP_Face *p, BOP_Face *q)
{
  if (p->size() == 3 && q->size() == 3) {
    return joinTriangles(static_cast<BOP_Face3 *>(p), static_cast<BOP_Face3 *>(q));
  }
  if (p->size() == 3) {
    return joinTriangleQuad(static_cast<BOP_Face3 *>(p), static_cast<BOP_Face4 *>(q));
  }
  if (q->size() == 3) {
    return joinTriangleQuad(static_cast<BOP_Face3 *>(q), static_cast<BOP_Face4 *>(p));
  }
  return joinQuads(static_cast<BOP_Face4 *>(p), static_cast<BOP_Face4 *>(q));
}

bool BOP_NewMerge::createQuads()
{
  // New faces wait in made until the pass ends, so this count and the index by source stay in
  // step; a later pass can join them further.
  const size_t n = m_mesh.faceCount();
  const BOP_FacesBySource bySource(m_mesh, n);
  std::vector<BOP_Face *> made;
  for (size_t i = 0; i + 1 < n; i++) {
    BOP_Face *p = m_mesh.getFace(BOP_Index(i));
    if (p->getTag() == DISCARDED) {
      continue;
    }
    const auto [later, end] = bySource.after(BOP_Index(i));
    for (const BOP_Index *j = later; j != end; j++) {
      BOP_Face *q = m_mesh.getFace(*j);
      // An earlier join in this pass may have used up q.
      if (q->getTag() == DISCARDED || q->getSourceFace() != p->getSourceFace()) {
        continue;
      }
      // Once join() returns a face it has already unlinked edges, so both originals must be
      // detached.
      if (BOP_Face *r = join(p, q)) {
        detachFace(p);
        detachFace(q);
        made.push_back(r);
        break;
      }
    }
  }
  for (BOP_Face *f : made) {
    m_mesh.addFace(f);
  }
  return !made.empty();
}
