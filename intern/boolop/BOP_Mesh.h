/* The working mesh of one boolean operation: vertices, edges and faces of both inputs and
 * of every piece cut from them. Records are only appended; removal is by tagging. */
#pragma once

#include "BOP_Face.h"
#include "BOP_IndexList.h"
#include "BOP_Tag.h"

#include "MT_Point3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct BOP_Vertex {
  MT_Point3 point;
  BOP_IndexList<8> edges;
  BOP_TAG tag = UNCLASSIFIED;

  explicit BOP_Vertex(const MT_Point3 &p) : point(p) {}
  void addEdge(BOP_Index e);
  void removeEdge(BOP_Index e);
  bool containsEdge(BOP_Index e) const;
};

struct BOP_Edge {
  BOP_Index vertex1, vertex2;
  BOP_IndexList<4> faces;
  bool used = true;

  BOP_Edge(BOP_Index v1, BOP_Index v2) : vertex1(v1), vertex2(v2) {}
  void addFace(BOP_Index f);
  void removeFace(BOP_Index f);
  bool containsFace(BOP_Index f) const;
  /* The first end is tested first. */
  void replaceVertexIndex(BOP_Index oldIndex, BOP_Index newIndex);
};

/* The key of the side joining a and b, either way round. */
inline uint64_t BOP_sideKey(BOP_Index a, BOP_Index b)
{
  return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}
/* Where a probe for a side's key starts in an open-addressing table of mask + 1 slots: eight
 * slots a step of the smaller end, offset by the distance to the other, so that the sides of
 * nearby vertices, which faces made one after another share, lie in nearby slots rather than
 * a cache miss apart each, and the sides of one vertex start apart. */
inline size_t BOP_sideHome(uint64_t key, size_t mask)
{
  const uint32_t lo = uint32_t(key >> 32), hi = uint32_t(key);
  return (size_t(lo) * 8 + size_t(hi - lo)) & mask;
}

struct BOP_EdgeHashEntry;

class BOP_Mesh {
public:
  BOP_Mesh() = default;
  BOP_Mesh(const BOP_Mesh &) = delete;
  BOP_Mesh &operator=(const BOP_Mesh &) = delete;
  ~BOP_Mesh();

  /* Room for that many more vertices and faces (and their edges), made at once. */
  void reserve(size_t vertices, size_t faces);
  BOP_Index addVertex(const MT_Point3 &p);
  /* Room for one face record of at most size bytes (see BOP_Face's new), kept until the
   * mesh goes. */
  void *faceRecord(size_t size);
  BOP_Index addEdge(BOP_Index v1, BOP_Index v2);
  /* Takes ownership; a face repeating a corner is tagged DISCARDED. */
  BOP_Index addFace(BOP_Face *face);
  /* From here, addFace only takes the face: its sides (and the DISCARDED tag) wait for
   * linkFaces, which makes them for all waiting faces in order and ends the deferral.
   * Meanwhile nothing may look at edges or tags; vertices and faces may be read while
   * linkFaces runs on another thread. */
  void deferLinks() { m_deferLinks = true; }
  void linkFaces();
  BOP_Edge *getEdge(BOP_Index v1, BOP_Index v2) const;
  /* Registers a found edge again when it was unused. */
  bool findEdgeIndex(BOP_Index v1, BOP_Index v2, BOP_Index &e);
  BOP_Edge *getFaceEdge(const BOP_Face *face, unsigned int side) const;
  BOP_Index replaceVertexIndex(BOP_Index oldIndex, BOP_Index newIndex);
  void discardEdgeFaces(const BOP_Edge *edge);
  void rekeyEdge(BOP_Index oldIndex, BOP_Index newIndex, BOP_Index other);
  void markDegenerateFaces(size_t firstFace);

  size_t vertexCount() const { return m_vertices.size(); }
  size_t edgeCount() const { return m_edges.size(); }
  size_t faceCount() const { return m_faces.size(); }
  BOP_Vertex *getVertex(BOP_Index i) const { return m_vertices[i]; }
  BOP_Edge *getEdgeAt(BOP_Index i) const { return m_edges[i]; }
  BOP_Face *getFace(BOP_Index i) const { return m_faces[i]; }
  int bucketCount() const { return m_bucketCount; }

private:
  void linkFace(BOP_Index fi);
  BOP_EdgeHashEntry *findEntry(BOP_Index v1, BOP_Index v2) const;
  void linkEntry(BOP_EdgeHashEntry *entry);
  BOP_EdgeHashEntry *newEntry();
  /* The lookup beside the buckets: for each pair of ends, the entry the bucket scan would
   * find first (open addressing; an empty slot has no entry). */
  struct Lookup {
    uint64_t key;
    BOP_EdgeHashEntry *entry;
  };
  size_t lookupSlot(uint64_t key) const;
  void lookupInsert(uint64_t key, BOP_EdgeHashEntry *entry);
  void lookupErase(uint64_t key);

  std::vector<BOP_Vertex *> m_vertices;
  std::vector<BOP_Edge *> m_edges;
  std::vector<BOP_Face *> m_faces;
  /* faces [0, m_linked) have their sides */
  size_t m_linked = 0;
  bool m_deferLinks = false;
  struct Bucket {
    BOP_EdgeHashEntry *first, *last;
  };
  Bucket *m_buckets = nullptr;
  int m_bucketCount = 0;
  std::vector<Lookup> m_lookup;
  size_t m_lookupUsed = 0;
  /* whether two entries ever had the same ends, when the lookup must rescan a bucket */
  bool m_twins = false;
  /* Vertices, edges and hash entries, made by the mesh alone, and the faces made with it
   * live as long as it does: each kind in runs of adjacent records, one guarded block a run. */
  struct Runs {
    std::vector<void *> blocks;
    size_t used = 0;
    void *next(size_t size, const char *name);
    void release();
  };
  Runs m_vertexRuns, m_edgeRuns, m_entryRuns, m_faceRuns;
};
