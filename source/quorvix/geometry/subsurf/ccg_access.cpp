/* Reading the subdivision kernel: counts, neighbours, addresses of user data and finest points,
 * and iterators over the element hashes (bucket by bucket from 0, each chain from its head). */
#include "CCGSubSurf.h"
#include "ccg_intern.h"

// Answers queries by arithmetic on the packed element records: counts come from the hashes, and
// points and user data are addresses computed from the level count and the point size, so callers
// receive pointers into live kernel storage rather than copies. Indexed neighbour queries yield
// null outside their range, while the S, x and y of point queries go unchecked into the address.
// An iterator is allocated through the allocator of the hash it walks, and has to be released with
// CCG_iterator_free while that hash still exists.
int CCG_get_subdivision_levels(const CCGSubsurf *ss) { return ss->subdivLevels; }
int CCG_get_num_vertices(const CCGSubsurf *ss) { return ss->vMap->numEntries; }
int CCG_get_num_edges(const CCGSubsurf *ss) { return ss->eMap->numEntries; }
int CCG_get_num_faces(const CCGSubsurf *ss) { return ss->fMap->numEntries; }
int CCG_get_edge_size(const CCGSubsurf *ss)
{
  // Points along an edge, both ends included: 2 levels give 5.
  return ss->subdivLevels <= 0 ? -1 : ccg_edge_size(ss->subdivLevels);
}
int CCG_get_grid_size(const CCGSubsurf *ss)
{
  // Points per side of one corner's grid: 2 levels give 3.
  return ss->subdivLevels <= 0 ? -1 : ccg_grid_size(ss->subdivLevels);
}

int CCG_get_num_final_vertices(const CCGSubsurf *ss)
{
  const int Ez = ccg_edge_size(ss->subdivLevels), G = ccg_grid_size(ss->subdivLevels);
  // Shared points count once: an edge adds the points between its ends, a grid its inner points
  // plus those of one interior edge. A single quad at 2 levels has Ez 5 and G 3, so 4 + 1 + 4 * 3
  // + 4 * (1 + 1) = 25, a 5 x 5 patch.
  return ss->vMap->numEntries + ss->fMap->numEntries + ss->eMap->numEntries * (Ez - 2) +
         ss->numGrids * ((G - 2) * (G - 2) + (G - 2));
}

int CCG_get_num_final_edges(const CCGSubsurf *ss)
{
  const int Ez = ccg_edge_size(ss->subdivLevels), G = ccg_grid_size(ss->subdivLevels);
  // The same quad gives 4 * 4 + 4 * (2 + 4) = 40.
  return ss->eMap->numEntries * (Ez - 1) + ss->numGrids * ((G - 1) + 2 * (G - 1) * (G - 2));
}

int CCG_get_num_final_faces(const CCGSubsurf *ss)
{
  const int G = ccg_grid_size(ss->subdivLevels);
  return ss->numGrids * (G - 1) * (G - 1);
}

CCGSubsurfFace *CCG_get_face(CCGSubsurf *ss, uint32_t handle)
{
  return (CCGSubsurfFace *)ccg_hash_lookup(ss->fMap, handle);
}

uint32_t CCG_get_vertex_handle(const CCGSubsurf *, const CCGSubsurfVertex *v) { return v->handle; }
int CCG_get_vertex_num_edges(const CCGSubsurfVertex *v) { return v->numEdges; }
int CCG_get_vertex_num_faces(const CCGSubsurfVertex *v) { return v->numFaces; }
CCGSubsurfEdge *CCG_get_vertex_edge(const CCGSubsurfVertex *v, int index)
{
  return index < 0 || index >= v->numEdges ? nullptr : v->edges[index];
}
CCGSubsurfFace *CCG_get_vertex_face(const CCGSubsurfVertex *v, int index)
{
  return index < 0 || index >= v->numFaces ? nullptr : v->faces[index];
}
void *CCG_get_vertex_user_data(const CCGSubsurf *ss, CCGSubsurfVertex *v)
{
  return ccg_vert_user(ss, v);
}
void *CCG_get_vertex_data(const CCGSubsurf *ss, CCGSubsurfVertex *v)
{
  return ss->subdivLevels < 0 ? nullptr : ccg_vert_co(ss, v, ss->subdivLevels);
}

uint32_t CCG_get_edge_handle(const CCGSubsurf *, const CCGSubsurfEdge *e) { return e->handle; }
int CCG_get_edge_num_faces(const CCGSubsurfEdge *e) { return e->numFaces; }
CCGSubsurfFace *CCG_get_edge_face(const CCGSubsurfEdge *e, int index)
{
  return index < 0 || index >= e->numFaces ? nullptr : e->faces[index];
}
CCGSubsurfVertex *CCG_get_edge_vertex0(const CCGSubsurfEdge *e) { return e->v0; }
CCGSubsurfVertex *CCG_get_edge_vertex1(const CCGSubsurfEdge *e) { return e->v1; }
float CCG_get_edge_crease(const CCGSubsurfEdge *e) { return e->crease; }
void *CCG_get_edge_user_data(const CCGSubsurf *ss, CCGSubsurfEdge *e)
{
  return ccg_edge_user(ss, e);
}
int CCG_get_edge_age(const CCGSubsurf *ss, CCGSubsurfEdge *e)
{
  if (!ss->useAgeCounts) {
    return 0;
  }
  int age;
  memcpy(&age, (char *)ccg_edge_user(ss, e) + ss->edgeUserAgeOffset, sizeof(int));
  // The age is how far the counter has moved since the edge was last recomputed: a stored 3 with
  // currentAge 5 gives 2.
  return ss->currentAge - age;
}
void *CCG_get_edge_data_array(const CCGSubsurf *ss, CCGSubsurfEdge *e)
{
  return ss->subdivLevels < 0 ? nullptr : ccg_edge_co(ss, e, ss->subdivLevels, 0);
}
void *CCG_get_edge_data(const CCGSubsurf *ss, CCGSubsurfEdge *e, int x)
{
  return ss->subdivLevels < 0 ? nullptr : ccg_edge_co(ss, e, ss->subdivLevels, x);
}

uint32_t CCG_get_face_handle(const CCGSubsurf *, const CCGSubsurfFace *f) { return f->handle; }
int CCG_get_face_num_verts(const CCGSubsurfFace *f) { return f->numVerts; }
CCGSubsurfVertex *CCG_get_face_vertex(const CCGSubsurf *, const CCGSubsurfFace *f, int index)
{
  return index < 0 || index >= f->numVerts
             ? nullptr
             : ccg_face_verts(const_cast<CCGSubsurfFace *>(f))[index];
}
CCGSubsurfEdge *CCG_get_face_edge(const CCGSubsurf *, const CCGSubsurfFace *f, int index)
{
  // Edge index runs from corner index to the next corner, the last one wrapping to corner 0.
  return index < 0 || index >= f->numVerts
             ? nullptr
             : ccg_face_edges(const_cast<CCGSubsurfFace *>(f))[index];
}
void *CCG_get_face_user_data(const CCGSubsurf *ss, CCGSubsurfFace *f)
{
  return ccg_face_user(ss, f);
}
void *CCG_get_face_center_data(CCGSubsurfFace *f) { return ccg_face_center(f); }
void *CCG_get_face_grid_edge_data(const CCGSubsurf *ss, CCGSubsurfFace *f, int S, int x)
{
  // x runs from 0 at the face centre to G - 1 at the midpoint of edge S.
  return ccg_face_ie_co(ss, f, ss->subdivLevels, S, x);
}
void *CCG_get_face_grid_data(const CCGSubsurf *ss, CCGSubsurfFace *f, int S, int x, int y)
{
  // (0, 0) is the face centre and (G - 1, G - 1) the vertex of corner S; x = G - 1 lies on edge S,
  // y = G - 1 on the edge before it.
  return ccg_face_grid_co(ss, f, ss->subdivLevels, S, x, y);
}
void *CCG_get_face_grid_data_array(const CCGSubsurf *ss, CCGSubsurfFace *f, int S)
{
  // The G * G points are contiguous with x running fastest, so (x, y) is point y * G + x.
  return ccg_face_grid_co(ss, f, ss->subdivLevels, S, 0, 0);
}

/* Iteration. */

static void ccg_iterator_advance(CCGSubsurfIterator *it)
{
  while (++it->bucket < it->hash->curSize) {
    if (it->hash->buckets[it->bucket]) {
      it->current = it->hash->buckets[it->bucket];
      return;
    }
  }
  it->current = nullptr;
}

static CCGSubsurfIterator *ccg_iterator_new(CCGSubsurfHash *h)
{
  CCGSubsurfIterator *it = (CCGSubsurfIterator *)h->allocator.alloc(h->allocatorHandle,
                                                                    sizeof(CCGSubsurfIterator));
  if (!it) {
    return nullptr;
  }
  it->hash = h;
  // The advance increments before it looks, so -1 makes bucket 0 the first one examined.
  it->bucket = -1;
  it->current = nullptr;
  ccg_iterator_advance(it);
  return it;
}

CCGSubsurfIterator *CCG_get_vertex_iterator(CCGSubsurf *ss) { return ccg_iterator_new(ss->vMap); }
CCGSubsurfIterator *CCG_get_edge_iterator(CCGSubsurf *ss) { return ccg_iterator_new(ss->eMap); }
CCGSubsurfIterator *CCG_get_face_iterator(CCGSubsurf *ss) { return ccg_iterator_new(ss->fMap); }
/* An iterator that could not be allocated is one that has stopped. */
void *CCG_iterator_get_current(const CCGSubsurfIterator *it) { return it ? it->current : nullptr; }
int CCG_iterator_is_stopped(const CCGSubsurfIterator *it) { return !it || it->current == nullptr; }
void CCG_iterator_next(CCGSubsurfIterator *it)
{
  if (!it || it->current == nullptr) {
    return;
  }
  // The link is read from the current element, so that element must still be alive when the
  // iterator moves on.
  it->current = it->current->next;
  if (it->current == nullptr) {
    ccg_iterator_advance(it);
  }
}
void CCG_iterator_free(CCGSubsurfIterator *it)
{
  if (it) {
    it->hash->allocator.free(it->hash->allocatorHandle, it);
  }
}
