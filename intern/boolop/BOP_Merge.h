/* Rebuilding larger faces after the cut: removing vertices the cut added where they are not
 * needed and joining pieces of one source face. Each object serves one operation. */
#pragma once

#include "BOP_Mesh.h"

#include <cstdint>
#include <utility>
#include <vector>

using BOP_FaceGroups = std::vector<std::vector<BOP_Face *>>;

/* The live faces around v by source face; COPLANAR_MATCH faces lead their group. Faces
 * using any vertex of skip are left out. */
BOP_FaceGroups BOP_groupFacesBySource(const BOP_Mesh &mesh, BOP_Index v,
                                      const std::vector<BOP_Index> &skip = {});

/* Live faces (not DISCARDED) of index below count by source face, each list in index order:
 * the joins only ever pair faces of one source. */
class BOP_FacesBySource {
public:
  BOP_FacesBySource(const BOP_Mesh &mesh, size_t count);
  /* The faces of live face i's source after i. */
  std::pair<const BOP_Index *, const BOP_Index *> after(BOP_Index i) const;

private:
  /* faces 0 to count - 1 by source, in order within each; where each face sits there, and
   * where its source's faces end */
  std::vector<BOP_Index> m_order;
  std::vector<uint32_t> m_pos, m_end;
};

/* Keeps edge records consistent while it works: faces leave their edges' lists, edges no
 * live face uses are marked unused. */
class BOP_NewMerge {
public:
  explicit BOP_NewMerge(BOP_Mesh &mesh) : m_mesh(mesh) {}
  void run(BOP_Index firstNewVertex);

  void cleanup();
  bool mergeVertices();
  bool createQuads();
  void detachFace(BOP_Face *face);
  void dropVertexEdges(BOP_Index v);

private:
  void replaceVertex(BOP_Face *face, BOP_Index v, BOP_Index w);
  BOP_Face *join(BOP_Face *p, BOP_Face *q);
  BOP_Face *joinTriangles(BOP_Face3 *p, BOP_Face3 *q);
  BOP_Face *joinTriangleQuad(BOP_Face3 *t, BOP_Face4 *q);
  BOP_Face *joinQuads(BOP_Face4 *f, BOP_Face4 *g);
  void removeSharedEdge(BOP_Index a, BOP_Index b);

  BOP_Mesh &m_mesh;
  BOP_Index m_firstNewVertex = 0;
  /* Corners of faces that stay in the result but leave the edge lists at cleanup
   * (coplanar matches, degenerate faces): moving such a corner would not move them. */
  std::vector<bool> m_pinned;
};

/* Relies on face tags alone; only straight runs of edges lose their added vertices. */
class BOP_OldMerge {
public:
  explicit BOP_OldMerge(BOP_Mesh &mesh) : m_mesh(mesh) {}
  void run(BOP_Index firstNewVertex);

  bool mergeFaces();
  bool createQuads();

private:
  using Faces = std::vector<BOP_Face *>;
  bool mergeGroup(Faces group, Faces &oldFaces, Faces &newFaces, std::vector<BOP_Index> &verts,
                  BOP_Index v);
  BOP_Face *mergePair(BOP_Face *f, BOP_Face *g, std::vector<BOP_Index> &verts, BOP_Index v);
  BOP_Face *mergeQuadTriangle(BOP_Face4 *q, BOP_Face3 *t, std::vector<BOP_Index> &verts,
                              BOP_Index v);
  bool between(BOP_Index v, BOP_Index a, BOP_Index b) const;
  bool collinear(BOP_Index a, BOP_Index b, BOP_Index c) const;
  bool convex(BOP_Index a, BOP_Index b, BOP_Index c, BOP_Index d) const;

  BOP_Mesh &m_mesh;
  BOP_Index m_firstNewVertex = 0;
};

/* The quad two faces make at v, or none. */
BOP_Face4 *BOP_quadTriangleToQuad(BOP_Mesh &mesh, const BOP_Face4 *q, const BOP_Face3 *t,
                                  BOP_Index v);
BOP_Face4 *BOP_triangleTriangleToQuad(BOP_Mesh &mesh, const BOP_Face3 *p,
                                      const BOP_Face3 *q, BOP_Index x);
