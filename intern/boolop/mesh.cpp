#include "BOP_Mesh.h"
#include "BOP_MathUtils.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cstring>

struct BOP_EdgeHashEntry {
  BOP_EdgeHashEntry *next, *prev;
  BOP_Index v1, v2, index;
};

#define BOP_GUARDED_NEW(type)                                    \
  void *type::operator new(std::size_t size) noexcept            \
  {                                                              \
    return MEM_alloc_block(size, #type);                         \
  }                                                              \
  void type::operator delete(void *block) noexcept               \
  {                                                              \
    if (block) {                                                 \
      MEM_free_block(block);                                     \
    }                                                            \
  }
BOP_GUARDED_NEW(BOP_Vertex)
BOP_GUARDED_NEW(BOP_Edge)

static void index_list_add(std::vector<BOP_Index> &list, BOP_Index i)
{
  if (std::find(list.begin(), list.end(), i) == list.end()) {
    list.push_back(i);
  }
}

static void index_list_remove(std::vector<BOP_Index> &list, BOP_Index i)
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

BOP_Mesh::~BOP_Mesh()
{
  for (BOP_Face *f : m_faces) {
    delete f;
  }
  for (BOP_Edge *e : m_edges) {
    delete e;
  }
  for (BOP_Vertex *v : m_vertices) {
    delete v;
  }
  for (int b = 0; b < m_bucketCount; b++) {
    for (BOP_EdgeHashEntry *e = m_buckets[b].first; e;) {
      BOP_EdgeHashEntry *next = e->next;
      MEM_free_block(e);
      e = next;
    }
  }
  if (m_buckets) {
    MEM_free_block(m_buckets);
  }
}

BOP_Index BOP_Mesh::addVertex(const MT_Point3 &p)
{
  m_vertices.push_back(new BOP_Vertex(p));
  return BOP_Index(m_vertices.size() - 1);
}

void BOP_Mesh::linkEntry(BOP_EdgeHashEntry *entry)
{
  const int b = int(entry->v1 >> 5);
  if (b >= m_bucketCount) {
    const int count = ((b + 8) / 8) * 8;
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
  entry->next = nullptr;
  entry->prev = bucket.last;
  if (bucket.last) {
    bucket.last->next = entry;
  }
  else {
    bucket.first = entry;
  }
  bucket.last = entry;
}

BOP_EdgeHashEntry *BOP_Mesh::findEntry(BOP_Index v1, BOP_Index v2) const
{
  const BOP_Index lo = std::min(v1, v2), hi = std::max(v1, v2);
  const int b = int(lo >> 5);
  if (b >= m_bucketCount) {
    return nullptr;
  }
  for (BOP_EdgeHashEntry *e = m_buckets[b].first; e; e = e->next) {
    if (e->v1 == lo && e->v2 == hi) {
      return e;
    }
  }
  return nullptr;
}

BOP_Index BOP_Mesh::addEdge(BOP_Index v1, BOP_Index v2)
{
  BOP_EdgeHashEntry *entry = static_cast<BOP_EdgeHashEntry *>(
      MEM_alloc_block_zeroed(sizeof(BOP_EdgeHashEntry), "edgehash"));
  entry->v1 = std::min(v1, v2);
  entry->v2 = std::max(v1, v2);
  entry->index = BOP_Index(m_edges.size());
  linkEntry(entry);
  m_edges.push_back(new BOP_Edge(v1, v2));
  return entry->index;
}

BOP_Edge *BOP_Mesh::getEdge(BOP_Index v1, BOP_Index v2) const
{
  const BOP_EdgeHashEntry *e = findEntry(v1, v2);
  return e ? m_edges[e->index] : nullptr;
}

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

BOP_Index BOP_Mesh::addFace(BOP_Face *face)
{
  const BOP_Index fi = BOP_Index(m_faces.size());
  m_faces.push_back(face);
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
  for (unsigned int i = 0; i < n; i++) {
    for (unsigned int j = i + 1; j < n; j++) {
      if (face->getVertex(i) == face->getVertex(j)) {
        face->setTag(DISCARDED);
      }
    }
  }
  return fi;
}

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
  Bucket &bucket = m_buckets[e->v1 >> 5];
  (e->prev ? e->prev->next : bucket.first) = e->next;
  (e->next ? e->next->prev : bucket.last) = e->prev;
  e->v1 = std::min(newIndex, other);
  e->v2 = std::max(newIndex, other);
  linkEntry(e);
}

BOP_Index BOP_Mesh::replaceVertexIndex(BOP_Index oldIndex, BOP_Index newIndex)
{
  if (oldIndex == newIndex) {
    return newIndex;
  }
  const std::vector<BOP_Index> edges = m_vertices[oldIndex]->edges;
  BOP_Vertex *oldV = m_vertices[oldIndex], *newV = m_vertices[newIndex];
  for (BOP_Index ei : edges) {
    BOP_Edge *e = m_edges[ei];
    const bool joins = (e->vertex1 == oldIndex && e->vertex2 == newIndex) ||
                       (e->vertex1 == newIndex && e->vertex2 == oldIndex);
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
