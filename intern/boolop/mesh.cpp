/*
 * Keeps a mesh's vertices, edges and faces linked to one another and finds edges by their two
 * ends. Records are referred to by index, so a removed vertex or face is only tagged DISCARDED and
 * the numbering holds. A new face goes through addFace() to linkFace(), which finds or makes its
 * side edges and fills the lists that lead back to it. Edge entries sit both in an open-addressing
 * table for lookup and in buckets that keep the order of linking; linkEntry() and rekeyEdge()
 * change the two together.
 */
#include "BOP_Mesh.h"
#include "BOP_MathUtils.h"
#include "BOP_ThreadPool.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

// Holds an edge's ends with v1 <= v2 and its index in m_edges; next and prev chain the entries of
// one bucket.
struct BOP_EdgeHashEntry {
  BOP_EdgeHashEntry *next, *prev;
  BOP_Index v1, v2, index;
};

static constexpr size_t RECORD_RUN = 1024;

// Hands out raw space for one record, so callers construct in place. A full block is never moved,
// only followed by another, which keeps earlier pointers valid. All calls on one Runs must pass
// the same size.
void *BOP_Mesh::Runs::next(size_t size, const char *name)
{
  if (blocks.empty() || used == RECORD_RUN) {
    /* the faces' sides may be made beside the trees, which allocate too */
    void *block = BOP_lockedBlock(RECORD_RUN * size, name);
    blocks.push_back(block);
    used = 0;
  }
  return static_cast<char *>(blocks.back()) + size * used++;
}

void BOP_Mesh::Runs::release()
{
  for (void *block : blocks) {
    MEM_free_block(block);
  }
  blocks.clear();
}

template<class List> static void index_list_add(List &list, BOP_Index i)
{
  if (std::find(list.begin(), list.end(), i) == list.end()) {
    list.push_back(i);
  }
}

template<class List> static void index_list_remove(List &list, BOP_Index i)
{
  const auto it = std::find(list.begin(), list.end(), i);
  if (it != list.end()) {
    list.erase(it);
  }
}

void BOP_Vertex::addEdge(BOP_Index e)
{
  index_list_add(edges, e);
}
void BOP_Vertex::removeEdge(BOP_Index e)
{
  index_list_remove(edges, e);
}
bool BOP_Vertex::containsEdge(BOP_Index e) const
{
  return std::find(edges.begin(), edges.end(), e) != edges.end();
}
void BOP_Edge::addFace(BOP_Index f)
{
  index_list_add(faces, f);
}
void BOP_Edge::removeFace(BOP_Index f)
{
  index_list_remove(faces, f);
}
bool BOP_Edge::containsFace(BOP_Index f) const
{
  return std::find(faces.begin(), faces.end(), f) != faces.end();
}
void BOP_Edge::replaceVertexIndex(BOP_Index oldIndex, BOP_Index newIndex)
{
  if (vertex1 == oldIndex) {
    vertex1 = newIndex;
  }
  else if (vertex2 == oldIndex) {
    vertex2 = newIndex;
  }
}

/* records a range when a large mesh's records are let go side by side */
static constexpr size_t RELEASE_GRAIN = 8192;

BOP_Mesh::~BOP_Mesh()
{
  /* Touching every record is most of the time; faces of their own take the allocator lock
   * to go. */
  BOP_parallelFor(m_faces.size(), RELEASE_GRAIN, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; i++) {
      delete m_faces[i];
    }
  });
  BOP_parallelFor(m_edges.size(), RELEASE_GRAIN, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; i++) {
      m_edges[i]->~BOP_Edge();
    }
  });
  BOP_parallelFor(m_vertices.size(), RELEASE_GRAIN, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; i++) {
      m_vertices[i]->~BOP_Vertex();
    }
  });
  // The blocks may go only after the destructors above have run on the records inside them.
  m_faceRuns.release();
  m_edgeRuns.release();
  m_vertexRuns.release();
  m_entryRuns.release();
  if (m_buckets) {
    MEM_free_block(m_buckets);
  }
}

void BOP_Mesh::reserve(size_t vertices, size_t faces)
{
  m_vertices.reserve(m_vertices.size() + vertices);
  m_faces.reserve(m_faces.size() + faces);
  /* a closed triangle mesh has one and a half edges a face */
  const size_t edges = faces + faces / 2, pending = m_faces.size() - m_linked;
  m_edges.reserve(m_edges.size() + edges + pending + pending / 2);
  // The size stays a power of two, as lookupSlot() masks with size - 1, and at least twice the
  // number of entries. For an empty mesh and 1000 faces, 1500 edges take it from 1024 to 4096.
  size_t size = std::max<size_t>(1024, m_lookup.size());
  while (2 * (m_lookupUsed + edges + pending + pending / 2) > size) {
    size *= 2;
  }
  if (size > m_lookup.size()) {
    std::vector<Lookup> grown(size, Lookup{0, nullptr});
    grown.swap(m_lookup);
    for (const Lookup &l : grown) {
      if (l.entry) {
        m_lookup[lookupSlot(l.key)] = l;
      }
    }
  }
}

/* the records of a run all have the largest face's size */
static constexpr size_t FACE_RECORD = 16 * ((16 + sizeof(BOP_Face4) + 15) / 16);
static_assert(sizeof(BOP_Face3) <= sizeof(BOP_Face4));

// FACE_RECORD is 16 more than the size of a BOP_Face4, rounded up to a multiple of 16: a size of
// 40 would give 64.
void *BOP_Mesh::faceRecord(size_t size)
{
  if (size > FACE_RECORD) {
    throw std::bad_alloc();
  }
  return m_faceRuns.next(FACE_RECORD, "BOP_Face");
}

BOP_Index BOP_Mesh::addVertex(const MT_Point3 &p)
{
  BOP_Vertex *v = new (m_vertexRuns.next(sizeof(BOP_Vertex), "BOP_Vertex")) BOP_Vertex(p);
  m_vertices.push_back(v);
  return BOP_Index(m_vertices.size() - 1);
}

BOP_EdgeHashEntry *BOP_Mesh::newEntry()
{
  return new (m_entryRuns.next(sizeof(BOP_EdgeHashEntry), "edgehash")) BOP_EdgeHashEntry{};
}

/* Linear probing from the key's home; the table is at most half full. */
size_t BOP_Mesh::lookupSlot(uint64_t key) const
{
  // The table must not be empty, or the mask would wrap. The free slots that half filling leaves
  // end the search; the result is the key's slot or the free one where it belongs.
  const size_t mask = m_lookup.size() - 1;
  size_t i = BOP_sideHome(key, mask);
  while (m_lookup[i].entry && m_lookup[i].key != key) {
    i = (i + 1) & mask;
  }
  return i;
}

// Grows first, so that the slot is looked up in the final table: 1024 slots hold 512 entries, and
// the 513th doubles them. A key already present keeps its entry.
void BOP_Mesh::lookupInsert(uint64_t key, BOP_EdgeHashEntry *entry)
{
  if (2 * (m_lookupUsed + 1) > m_lookup.size()) {
    std::vector<Lookup> grown(std::max<size_t>(1024, 2 * m_lookup.size()), Lookup{0, nullptr});
    grown.swap(m_lookup);
    for (const Lookup &l : grown) {
      if (l.entry) {
        m_lookup[lookupSlot(l.key)] = l;
      }
    }
  }
  Lookup &slot = m_lookup[lookupSlot(key)];
  if (!slot.entry) {
    slot = {key, entry};
    m_lookupUsed++;
  }
}

void BOP_Mesh::lookupErase(uint64_t key)
{
  if (m_lookup.empty()) {
    return;
  }
  const size_t mask = m_lookup.size() - 1;
  size_t i = lookupSlot(key);
  if (!m_lookup[i].entry) {
    return;
  }
  m_lookup[i].entry = nullptr;
  m_lookupUsed--;
  /* backward shift: later members of the probe run move up so that no search stops short */
  for (size_t j = (i + 1) & mask; m_lookup[j].entry; j = (j + 1) & mask) {
    const size_t home = BOP_sideHome(m_lookup[j].key, mask);
    // An entry moves into the gap at i unless its home lies after the gap. With the gap at 5 and j
    // = 6, home 4 gives 2 >= 1 and moves, while home 6 gives 0 >= 1 and stays. The mask keeps the
    // distances right across the table's end.
    if (((j - home) & mask) >= ((j - i) & mask)) {
      m_lookup[i] = m_lookup[j];
      m_lookup[j].entry = nullptr;
      i = j;
    }
  }
}

void BOP_Mesh::linkEntry(BOP_EdgeHashEntry *entry)
{
  const int b = int(entry->v1 >> 5);
  if (b >= m_bucketCount) {
    // Rounds up to the next multiple of 8 above b. A v1 of 330 falls in bucket 10, as each covers
    // 32 vertices, and makes 16 buckets.
    const int count = ((b + 8) / 8) * 8;
    std::lock_guard<std::mutex> g(BOP_allocatorLock());
    Bucket *grown = static_cast<Bucket *>(
        MEM_alloc_block_zeroed(sizeof(Bucket) * size_t(count), "edgehashtable"));
    if (m_buckets) {
      std::memcpy(grown, m_buckets, sizeof(Bucket) * size_t(m_bucketCount));
      MEM_free_block(m_buckets);
    }
    m_buckets = grown;
    m_bucketCount = count;
  }
  Bucket &bucket = m_buckets[b];
  // Appending keeps a bucket in linking order, which rekeyEdge() relies on to find the earliest
  // twin.
  entry->next = nullptr;
  entry->prev = bucket.last;
  if (bucket.last) {
    bucket.last->next = entry;
  }
  else {
    bucket.first = entry;
  }
  bucket.last = entry;
  /* an entry linked earlier with the same ends comes first in the bucket, and stays found */
  const uint64_t key = BOP_sideKey(entry->v1, entry->v2);
  if (!m_lookup.empty() && m_lookup[lookupSlot(key)].entry) {
    m_twins = true;
    return;
  }
  lookupInsert(key, entry);
}

BOP_EdgeHashEntry *BOP_Mesh::findEntry(BOP_Index v1, BOP_Index v2) const
{
  if (m_lookup.empty()) {
    return nullptr;
  }
  return m_lookup[lookupSlot(BOP_sideKey(v1, v2))].entry;
}

// Does not look for an existing edge and does not touch the ends' edge lists; linkFace() does both
// around this call.
BOP_Index BOP_Mesh::addEdge(BOP_Index v1, BOP_Index v2)
{
  BOP_EdgeHashEntry *entry = newEntry();
  entry->v1 = std::min(v1, v2);
  entry->v2 = std::max(v1, v2);
  entry->index = BOP_Index(m_edges.size());
  linkEntry(entry);
  BOP_Edge *edge = new (m_edgeRuns.next(sizeof(BOP_Edge), "BOP_Edge")) BOP_Edge(v1, v2);
  m_edges.push_back(edge);
  return entry->index;
}

BOP_Edge *BOP_Mesh::getEdge(BOP_Index v1, BOP_Index v2) const
{
  const BOP_EdgeHashEntry *e = findEntry(v1, v2);
  return e ? m_edges[e->index] : nullptr;
}

// Also enters the edge in its ends' lists when it is found with used still unset. On false, index
// is left alone.
bool BOP_Mesh::findEdgeIndex(BOP_Index v1, BOP_Index v2, BOP_Index &index)
{
  const BOP_EdgeHashEntry *e = findEntry(v1, v2);
  if (!e) {
    return false;
  }
  index = e->index;
  BOP_Edge *edge = m_edges[index];
  if (!edge->used) {
    edge->used = true;
    m_vertices[v1]->addEdge(index);
    m_vertices[v2]->addEdge(index);
  }
  return true;
}

// The mesh owns the face from here on. While m_deferLinks is set, the face gets no edges until
// linkFaces(), which catches up on the waiting faces in order and ends the deferring.
BOP_Index BOP_Mesh::addFace(BOP_Face *face)
{
  const BOP_Index fi = BOP_Index(m_faces.size());
  m_faces.push_back(face);
  if (!m_deferLinks) {
    linkFaces();
  }
  return fi;
}

void BOP_Mesh::linkFaces()
{
  for (; m_linked < m_faces.size(); m_linked++) {
    linkFace(BOP_Index(m_linked));
  }
  m_deferLinks = false;
}

void BOP_Mesh::linkFace(BOP_Index fi)
{
  BOP_Face *face = m_faces[fi];
  const unsigned int n = face->size();
  for (unsigned int k = 0; k < n; k++) {
    const BOP_Index a = face->getVertex(k), b = face->getVertex((k + 1) % n);
    BOP_Index e;
    if (!findEdgeIndex(a, b, e)) {
      e = addEdge(a, b);
      m_vertices[a]->addEdge(e);
      m_vertices[b]->addEdge(e);
    }
    m_edges[e]->addFace(fi);
  }
  // A repeated corner leaves no proper face. The tag comes after the linking, so the face still
  // appears in its edges' lists.
  for (unsigned int i = 0; i < n; i++) {
    for (unsigned int j = i + 1; j < n; j++) {
      if (face->getVertex(i) == face->getVertex(j)) {
        face->setTag(DISCARDED);
      }
    }
  }
}

// Sides count from 1: side 3 of a triangle runs from corner 2 back to corner 3 % 3 = 0. Gives
// nullptr if the first corner lists no such edge.
BOP_Edge *BOP_Mesh::getFaceEdge(const BOP_Face *face, unsigned int side) const
{
  const unsigned int n = face->size();
  const BOP_Index a = face->getVertex(side - 1), b = face->getVertex(side % n);
  for (BOP_Index e : m_vertices[a]->edges) {
    BOP_Edge *edge = m_edges[e];
    if (edge->vertex1 == b || edge->vertex2 == b) {
      return edge;
    }
  }
  return nullptr;
}

void BOP_Mesh::discardEdgeFaces(const BOP_Edge *edge)
{
  for (BOP_Index f : edge->faces) {
    m_faces[f]->setTag(DISCARDED);
  }
}

void BOP_Mesh::rekeyEdge(BOP_Index oldIndex, BOP_Index newIndex, BOP_Index other)
{
  BOP_EdgeHashEntry *e = findEntry(oldIndex, other);
  if (!e) {
    return;
  }
  // Unlink under the old ends first, as e->v1 picks the bucket and both ends make the key.
  Bucket &bucket = m_buckets[e->v1 >> 5];
  (e->prev ? e->prev->next : bucket.first) = e->next;
  (e->next ? e->next->prev : bucket.last) = e->prev;
  lookupErase(BOP_sideKey(e->v1, e->v2));
  if (m_twins) {
    /* a later entry with the same ends is found now */
    for (BOP_EdgeHashEntry *t = bucket.first; t; t = t->next) {
      if (t->v1 == e->v1 && t->v2 == e->v2) {
        lookupInsert(BOP_sideKey(t->v1, t->v2), t);
        break;
      }
    }
  }
  e->v1 = std::min(newIndex, other);
  e->v2 = std::max(newIndex, other);
  linkEntry(e);
}

// Works in two passes, first corners of faces, then edges. Only linked faces are reached, since
// they are found through the old vertex's edges.
BOP_Index BOP_Mesh::replaceVertexIndex(BOP_Index oldIndex, BOP_Index newIndex)
{
  if (oldIndex == newIndex) {
    return newIndex;
  }
  // A copy, because the loops take edges out of the vertex's own list.
  const BOP_IndexList<8> edges = m_vertices[oldIndex]->edges;
  BOP_Vertex *oldV = m_vertices[oldIndex], *newV = m_vertices[newIndex];
  for (BOP_Index ei : edges) {
    BOP_Edge *e = m_edges[ei];
    const bool joins = (e->vertex1 == oldIndex && e->vertex2 == newIndex) ||
                       (e->vertex1 == newIndex && e->vertex2 == oldIndex);
    // Faces on an edge between the two vertices would collapse, so they are discarded.
    if (joins) {
      discardEdgeFaces(e);
      oldV->removeEdge(ei);
      newV->removeEdge(ei);
      continue;
    }
    for (BOP_Index fi : e->faces) {
      if (m_faces[fi]->getTag() != DISCARDED) {
        m_faces[fi]->replaceVertexIndex(oldIndex, newIndex);
      }
    }
  }
  for (BOP_Index ei : edges) {
    BOP_Edge *e = m_edges[ei];
    const BOP_Index other = (e->vertex1 == oldIndex) ? e->vertex2 : e->vertex1;
    BOP_Edge *f = getEdge(newIndex, other);
    // The new vertex already has an edge to other, so that one takes over the live faces.
    // Replacing 5 by 9 with edges 5-7 and 9-7, vertex 7 forgets 5-7, whose entry is rekeyed to 7-9
    // but stays behind the one found before.
    if (f) {
      for (BOP_Index fi : e->faces) {
        if (m_faces[fi]->getTag() != DISCARDED) {
          f->addFace(fi);
        }
      }
      m_vertices[other]->removeEdge(ei);
      e->replaceVertexIndex(oldIndex, newIndex);
      if (e->vertex1 == e->vertex2) {
        discardEdgeFaces(e);
        oldV->removeEdge(ei);
        newV->removeEdge(ei);
      }
      rekeyEdge(oldIndex, newIndex, other);
    }
    else {
      e->replaceVertexIndex(oldIndex, newIndex);
      if (e->vertex1 == e->vertex2) {
        discardEdgeFaces(e);
        oldV->removeEdge(ei);
      }
      rekeyEdge(oldIndex, newIndex, other);
      newV->addEdge(ei);
    }
  }
  oldV->tag = DISCARDED;
  return newIndex;
}

// Skips discarded faces, whose tag DEGENERATE would overwrite. The first three corners decide, for
// quads too.
void BOP_Mesh::markDegenerateFaces(size_t firstFace)
{
  for (size_t i = firstFace; i < m_faces.size(); i++) {
    BOP_Face *f = m_faces[i];
    if (f->getTag() == DISCARDED || f->getTag() == DEGENERATE) {
      continue;
    }
    if (BOP_collinear(m_vertices[f->getVertex(0)]->point, m_vertices[f->getVertex(1)]->point,
                      m_vertices[f->getVertex(2)]->point)) {
      f->setTag(DEGENERATE);
    }
  }
}
