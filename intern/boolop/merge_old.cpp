/*
 * Takes vertices from a given index on out of the mesh again by joining the faces around them,
 * where those come from one source face and the joined outline is a triangle or quad. run()
 * alternates mergeFaces(), which works through a queue of vertices, with createQuads(), which
 * joins triangles so that another pass may succeed. Replaced faces and vertices stay in the mesh,
 * tagged DISCARDED, and new faces are appended.
 */
#include "BOP_MathUtils.h"
#include "BOP_Merge.h"

#include <algorithm>

namespace {

const MT_Point3 &P(const BOP_Mesh &mesh, BOP_Index i)
{
  return mesh.getVertex(i)->point;
}

template<class F> F *made_like(const BOP_Face *like, F *made)
{
  made->setTag(like->getTag());
  return made;
}

// Takes plane, source face and tag from f. The caller holds the triangle until addFace() hands it
// to the mesh, and must delete it otherwise.
BOP_Face3 *tri_like(BOP_Mesh &mesh, const BOP_Face *f, BOP_Index a, BOP_Index b,
                    BOP_Index c)
{
  return made_like(f, new (mesh) BOP_Face3(a, b, c, f->getPlane(), f->getSourceFace()));
}

BOP_Face4 *quad_like(BOP_Mesh &mesh, const BOP_Face *f, BOP_Index a, BOP_Index b, BOP_Index c,
                     BOP_Index d)
{
  return made_like(f, new (mesh) BOP_Face4(a, b, c, d, f->getPlane(), f->getSourceFace()));
}

void add_once(std::vector<BOP_Index> &list, BOP_Index v)
{
  if (std::find(list.begin(), list.end(), v) == list.end()) {
    list.push_back(v);
  }
}

}  // namespace

// With the quad running qp, v, qn, qo and the triangle tp, v, tn, qp == tn means they share the
// edge v-qp. The joined outline is qo, qp, tp, v, qn, and v can go only if it lies between qn and
// tp.
BOP_Face4 *BOP_quadTriangleToQuad(BOP_Mesh &mesh, const BOP_Face4 *q, const BOP_Face3 *t,
                                  BOP_Index v)
{
  BOP_Index qp, qn, qo, tp, tn;
  if (!q->getNeighbours(v, qp, qn, qo) || !t->getNeighbours(v, tp, tn)) {
    return nullptr;
  }
  if (qp == tn) {
    if (BOP_between(P(mesh, v), P(mesh, qn), P(mesh, tp)) &&
        !BOP_collinear(P(mesh, tp), P(mesh, qp), P(mesh, qo)) &&
        BOP_convex(P(mesh, qo), P(mesh, qp), P(mesh, tp), P(mesh, qn))) {
      return quad_like(mesh, q, qo, qp, tp, qn);
    }
  }
  else if (qn == tp) {
    if (BOP_between(P(mesh, v), P(mesh, qp), P(mesh, tn)) &&
        !BOP_collinear(P(mesh, tn), P(mesh, qn), P(mesh, qo)) &&
        BOP_convex(P(mesh, qo), P(mesh, qp), P(mesh, tn), P(mesh, qn))) {
      return quad_like(mesh, q, qo, qp, tn, qn);
    }
  }
  return nullptr;
}

// Keeps all four corners: with p running pp, x, pn and q running qp, x, qn, pp == qn gives x, pn,
// pp, qp. Both ends of the shared edge must be real corners, hence the two collinear tests.
// Triangles meeting only at x give nullptr.
BOP_Face4 *BOP_triangleTriangleToQuad(BOP_Mesh &mesh, const BOP_Face3 *p,
                                      const BOP_Face3 *q, BOP_Index x)
{
  BOP_Index pp, pn, qp, qn;
  if (!p->getNeighbours(x, pp, pn) || !q->getNeighbours(x, qp, qn)) {
    return nullptr;
  }
  if (pp == qn) {
    if (!BOP_collinear(P(mesh, pn), P(mesh, x), P(mesh, qp)) &&
        !BOP_collinear(P(mesh, pn), P(mesh, pp), P(mesh, qp)) &&
        BOP_convex(P(mesh, x), P(mesh, pn), P(mesh, pp), P(mesh, qp))) {
      return quad_like(mesh, p, x, pn, pp, qp);
    }
  }
  else if (pn == qp) {
    if (!BOP_collinear(P(mesh, pp), P(mesh, x), P(mesh, qn)) &&
        !BOP_collinear(P(mesh, pp), P(mesh, pn), P(mesh, qn)) &&
        BOP_convex(P(mesh, x), P(mesh, qn), P(mesh, pn), P(mesh, pp))) {
      return quad_like(mesh, p, x, qn, pn, pp);
    }
  }
  return nullptr;
}

bool BOP_OldMerge::between(BOP_Index v, BOP_Index a, BOP_Index b) const
{
  return BOP_between(P(m_mesh, v), P(m_mesh, a), P(m_mesh, b));
}

bool BOP_OldMerge::collinear(BOP_Index a, BOP_Index b, BOP_Index c) const
{
  return BOP_collinear(P(m_mesh, a), P(m_mesh, b), P(m_mesh, c));
}

bool BOP_OldMerge::convex(BOP_Index a, BOP_Index b, BOP_Index c, BOP_Index d) const
{
  return BOP_convex(P(m_mesh, a), P(m_mesh, b), P(m_mesh, c), P(m_mesh, d));
}

void BOP_OldMerge::run(BOP_Index firstNewVertex)
{
  m_firstNewVertex = firstNewVertex;
  mergeFaces();
  bool progress;
  do {
    // Another round is worth it only if new quads let a vertex go; without new quads mergeFaces()
    // is not run again.
    progress = createQuads() && mergeFaces();
  } while (progress);
}

// Removes a vertex wholly or not at all: results gather in oldFaces and newFaces, and the mesh's
// faces change only once every group at v, and at each vertex that must go with it, is joined.
bool BOP_OldMerge::mergeFaces()
{
  std::vector<BOP_Index> L;
  for (size_t i = m_firstNewVertex; i < m_mesh.vertexCount(); i++) {
    if (m_mesh.getVertex(BOP_Index(i))->tag != DISCARDED) {
      L.push_back(BOP_Index(i));
    }
  }
  bool removedAny = false;
  while (!L.empty()) {
    const BOP_Index v = L.front();
    Faces oldFaces, newFaces;
    std::vector<BOP_Index> verts{v};
    BOP_FaceGroups groups = BOP_groupFacesBySource(m_mesh, v);
    bool ok = !groups.empty();
    if (!ok) {
      m_mesh.getVertex(v)->tag = DISCARDED;
    }
    for (size_t g = 0; ok && g < groups.size(); g++) {
      ok = mergeGroup(groups[g], oldFaces, newFaces, verts, v);
    }
    // mergeGroup() can append to verts while this loop runs, so the size is read anew each turn.
    for (size_t k = 1; ok && k < verts.size(); k++) {
      const BOP_Index w = verts[k];
      const std::vector<BOP_Index> before(verts.begin(), verts.begin() + std::ptrdiff_t(k));
      groups = BOP_groupFacesBySource(m_mesh, w, before);
      for (size_t g = 0; ok && g < groups.size(); g++) {
        ok = mergeGroup(groups[g], oldFaces, newFaces, verts, w);
      }
    }
    if (!ok) {
      L.erase(L.begin());
      // These never reached the mesh, so they are deleted here; the old faces are not tagged yet
      // and stay in use.
      for (BOP_Face *f : newFaces) {
        delete f;
      }
      continue;
    }
    for (BOP_Face *f : oldFaces) {
      f->setTag(DISCARDED);
    }
    for (BOP_Face *f : newFaces) {
      m_mesh.addFace(f);
      // Corners that failed earlier are queued again, as the faces around them have changed.
      for (unsigned int k = 0; k < f->size(); k++) {
        if (f->getVertex(k) >= m_firstNewVertex) {
          add_once(L, f->getVertex(k));
        }
      }
    }
    // Runs after the queueing above, which can put these vertices back. L holds a vertex at most
    // once, so one erase does.
    for (BOP_Index w : verts) {
      m_mesh.getVertex(w)->tag = DISCARDED;
      auto it = std::find(L.begin(), L.end(), w);
      if (it != L.end()) {
        L.erase(it);
      }
    }
    removedAny = true;
  }
  return removedAny;
}

// On false, newFaces may already hold some results, which the caller deletes. The group is a copy
// because the pairing uses it up.
bool BOP_OldMerge::mergeGroup(Faces group, Faces &oldFaces, Faces &newFaces,
                              std::vector<BOP_Index> &verts, BOP_Index v)
{
  if (group.size() == 2) {
    BOP_Face *r = mergePair(group[0], group[1], verts, v);
    if (!r) {
      return false;
    }
    newFaces.push_back(r);
    oldFaces.push_back(group[0]);
    oldFaces.push_back(group[1]);
    return true;
  }
  if (group.size() != 4) {
    return false;
  }
  BOP_Face *f0 = group[0];
  // First try to make a quad of group[0] and a partner with v alone removed, kept only if the
  // other two faces join as well. Only the first such quad is tried before the plain pairing
  // below.
  for (size_t g = 1; g < 4; g++) {
    BOP_Face *fg = group[g];
    BOP_Face4 *quad = nullptr;
    if (f0->size() == 4 && fg->size() == 3) {
      quad = BOP_quadTriangleToQuad(m_mesh, static_cast<BOP_Face4 *>(f0),
                                    static_cast<BOP_Face3 *>(fg), v);
    }
    else if (f0->size() == 3 && fg->size() == 4) {
      quad = BOP_quadTriangleToQuad(m_mesh, static_cast<BOP_Face4 *>(fg),
                                    static_cast<BOP_Face3 *>(f0), v);
    }
    if (!quad) {
      continue;
    }
    Faces rest;
    for (size_t k = 1; k < 4; k++) {
      if (k != g) {
        rest.push_back(group[k]);
      }
    }
    const size_t vertsBefore = verts.size();
    if (BOP_Face *r = mergePair(rest[0], rest[1], verts, v)) {
      newFaces.push_back(quad);
      newFaces.push_back(r);
      oldFaces.insert(oldFaces.end(), group.begin(), group.end());
      return true;
    }
    delete quad;
    verts.resize(vertsBefore);
    break;
  }
  while (!group.empty()) {
    bool paired = false;
    for (size_t k = 1; k < group.size() && !paired; k++) {
      if (BOP_Face *r = mergePair(group[0], group[k], verts, v)) {
        newFaces.push_back(r);
        oldFaces.push_back(group[0]);
        oldFaces.push_back(group[k]);
        // The later index goes first, since erasing the front would shift it: with k = 2, faces 1
        // and 3 remain.
        group.erase(group.begin() + std::ptrdiff_t(k));
        group.erase(group.begin());
        paired = true;
      }
    }
    if (!paired) {
      return false;
    }
  }
  return true;
}

// Where the far end of the shared edge is flat too, a triangle results: with qp between tp and qo,
// the outline qo, qp, tp, v, qn shrinks to qn, qo, tp. Then qp must be a new vertex, and it joins
// verts so that the other faces at it are merged in the same step.
BOP_Face *BOP_OldMerge::mergeQuadTriangle(BOP_Face4 *q, BOP_Face3 *t,
                                          std::vector<BOP_Index> &verts, BOP_Index v)
{
  BOP_Index qp, qn, qo, tp, tn;
  q->getNeighbours(v, qp, qn, qo);
  t->getNeighbours(v, tp, tn);
  if (qp == tn) {
    if (!between(v, qn, tp)) {
      return nullptr;
    }
    if (!collinear(tp, qp, qo) && convex(qo, qp, tp, qn)) {
      return quad_like(m_mesh, q, qo, qp, tp, qn);
    }
    if (between(qp, tp, qo) && qp >= m_firstNewVertex) {
      add_once(verts, qp);
      return tri_like(m_mesh, q, qn, qo, tp);
    }
    return nullptr;
  }
  if (qn == tp) {
    if (!between(v, qp, tn)) {
      return nullptr;
    }
    if (!collinear(tn, qn, qo) && convex(qo, qp, tn, qn)) {
      return quad_like(m_mesh, q, qo, qp, tn, qn);
    }
    if (between(qn, qo, tn) && qn >= m_firstNewVertex) {
      add_once(verts, qn);
      return tri_like(m_mesh, q, qp, tn, qo);
    }
  }
  return nullptr;
}

BOP_Face *BOP_OldMerge::mergePair(BOP_Face *f, BOP_Face *g, std::vector<BOP_Index> &verts,
                                  BOP_Index v)
{
  if (f->size() == 3 && g->size() == 3) {
    BOP_Index fp, fn, gp, gn;
    static_cast<BOP_Face3 *>(f)->getNeighbours(v, fp, fn);
    static_cast<BOP_Face3 *>(g)->getNeighbours(v, gp, gn);
    if (fp == gn && between(v, fn, gp)) {
      return tri_like(m_mesh, f, fp, gp, fn);
    }
    if (fn == gp && between(v, fp, gn)) {
      return tri_like(m_mesh, f, fp, gn, fn);
    }
    return nullptr;
  }
  if (f->size() == 4 && g->size() == 3) {
    return mergeQuadTriangle(static_cast<BOP_Face4 *>(f), static_cast<BOP_Face3 *>(g), verts, v);
  }
  if (f->size() == 3 && g->size() == 4) {
    return mergeQuadTriangle(static_cast<BOP_Face4 *>(g), static_cast<BOP_Face3 *>(f), verts, v);
  }
  BOP_Index fp, fn, fo, gp, gn, go;
  static_cast<BOP_Face4 *>(f)->getNeighbours(v, fp, fn, fo);
  static_cast<BOP_Face4 *>(g)->getNeighbours(v, gp, gn, go);
  // Two quads leave six outline corners, gp, v, fn, fo, fp, go, so both ends of the shared edge
  // must drop out. Thus fp has to be new as well and lie between go and fo.
  if (fp == gn) {
    if (fp >= m_firstNewVertex && between(v, gp, fn) && between(fp, go, fo)) {
      add_once(verts, fp);
      return quad_like(m_mesh, f, go, gp, fn, fo);
    }
    return nullptr;
  }
  if (fn == gp && fn >= m_firstNewVertex && between(v, fp, gn) && between(fn, fo, go)) {
    add_once(verts, fn);
    return quad_like(m_mesh, f, fo, fp, gn, go);
  }
  return nullptr;
}

bool BOP_OldMerge::createQuads()
{
  const size_t n = m_mesh.faceCount();
  const BOP_FacesBySource bySource(m_mesh, n);
  std::vector<BOP_Face *> made;
  // Written as i + 1 < n because n - 1 would wrap round for an empty mesh.
  for (size_t i = 0; i + 1 < n; i++) {
    BOP_Face *p = m_mesh.getFace(BOP_Index(i));
    if (p->size() != 3 || p->getTag() == DISCARDED) {
      continue;
    }
    const auto [later, end] = bySource.after(BOP_Index(i));
    for (const BOP_Index *j = later; j != end; j++) {
      BOP_Face *q = m_mesh.getFace(*j);
      if (q->size() != 3 || q->getTag() == DISCARDED || q->getSourceFace() != p->getSourceFace()) {
        continue;
      }
      BOP_Index x = 0;
      bool shared = false;
      // Any common corner will do: triangles with a common edge share both its ends, so the first
      // one found is one of them.
      for (unsigned int k = 0; k < 3 && !shared; k++) {
        x = p->getVertex(k);
        shared = q->containsVertex(x);
      }
      if (!shared) {
        continue;
      }
      if (BOP_Face4 *quad = BOP_triangleTriangleToQuad(m_mesh, static_cast<BOP_Face3 *>(p),
                                                       static_cast<BOP_Face3 *>(q), x)) {
        p->setTag(DISCARDED);
        q->setTag(DISCARDED);
        made.push_back(quad);
        break;
      }
    }
  }
  // Added after the search, so that the mesh keeps the n faces bySource was built from until then.
  for (BOP_Face *f : made) {
    m_mesh.addFace(f);
  }
  return !made.empty();
}
