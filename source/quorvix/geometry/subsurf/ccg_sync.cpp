/* Subdivision kernel records, hashes and the full sync.
 *
 * A sync moves every fed element from the previous sync's hash into a new one: unchanged
 * elements are relinked with their points intact, changed ones are replaced, and whatever is
 * left in the old hashes when the sync is processed leaves the mesh. Feeding marks the vertices
 * around every change affected; the pass of ccg_subdivide.cpp recomputes only around those. */
#include "CCGSubSurf.h"
#include "ccg_intern.h"

#include "MEM_guardedalloc.h"

#include <cmath>
#include <cstdint>

// Bucket counts a hash steps through as it fills. The list must stay ascending, because curSizeIdx
// is an index into it and ccg_hash_insert moves one entry on at a time; a new hash starts with the
// first entry.
static const int ccg_hash_sizes[] = {
    1,       3,        5,        11,       17,       37,        67,        131,       257,
    521,     1031,     2053,     4099,     8209,     16411,     32771,     65537,     131101,
    262147,  524309,   1048583,  2097169,  4194319,  8388617,   16777259,  33554467,  67108879,
    134217757, 268435459,
};
static const int ccg_num_hash_sizes = int(sizeof(ccg_hash_sizes) / sizeof(ccg_hash_sizes[0]));

/* Default allocator: the guarded allocator, which keeps track of leaked records. */
static void *ccg_default_alloc(void * /*handle*/, size_t size)
{
  return MEM_alloc_block(size, "CCGSubsurf");
}
static void *ccg_default_realloc(void * /*handle*/, void *block, size_t new_size, size_t)
{
  // The first link appended to an element arrives here with a null array, so null has to mean a
  // fresh allocation.
  if (block == nullptr) {
    return MEM_alloc_block(new_size, "CCGSubsurf");
  }
  return MEM_reallocate_block(block, new_size);
}
// Null is accepted because a vertex without edges or faces is released while its link arrays are
// still null.
static void ccg_default_free(void * /*handle*/, void *block)
{
  if (block != nullptr) {
    MEM_free_block(block);
  }
}
static const CCGSubsurfAllocator ccg_default_allocator = {
    ccg_default_alloc, ccg_default_realloc, ccg_default_free, nullptr};

// Scales in place, so (3, 0, 4) with length 5 becomes (0.6, 0, 0.8). A length too small to divide
// by, or a NaN one, fails the test and gives the zero vector instead of infinities.
void ccg_normalize(float *n)
{
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len > 1e-35f) {
    ccg_mul(n, 1.0f / len);
  }
  else {
    ccg_zero(n);
  }
}

/* Hash. */

CCGSubsurfHash *ccg_hash_new(const CCGSubsurf *ss)
{
  CCGSubsurfHash *h = (CCGSubsurfHash *)ss->allocator.alloc(ss->allocatorHandle,
                                                            sizeof(CCGSubsurfHash));
  if (!h) {
    return nullptr;
  }
  // The hash carries its own copy of the allocator, so ccg_hash_free can release it without being
  // told which kernel it belongs to.
  h->allocator = ss->allocator;
  h->allocatorHandle = ss->allocatorHandle;
  h->numEntries = 0;
  h->curSizeIdx = 0;
  h->curSize = ccg_hash_sizes[0];
  const size_t bytes = sizeof(CCGHashEntry *) * size_t(h->curSize);
  h->buckets = (CCGHashEntry **)h->allocator.alloc(h->allocatorHandle, bytes);
  // A half-made hash is released at once: callers get either a usable empty table or null.
  if (!h->buckets) {
    h->allocator.free(h->allocatorHandle, h);
    return nullptr;
  }
  memset(h->buckets, 0, bytes);
  return h;
}

// The element records are the hash entries, linked through their own next field, so an insert
// needs no memory for itself and a record can be in one hash at a time. Handles are not checked
// for duplicates.
void ccg_hash_insert(CCGSubsurfHash *h, CCGHashEntry *e)
{
  const int hash = int(e->handle % uint32_t(h->curSize));
  e->next = h->buckets[hash];
  h->buckets[hash] = e;
  h->numEntries++;
  // Growth starts above three entries per bucket: with 1 bucket the fourth insert moves to 3, with
  // 3 buckets the tenth moves to 5. The new entry is already linked at this point, so it is moved
  // along with the rest, and a failed growth loses nothing and is tried again at the next insert.
  if (h->numEntries > h->curSize * 3 && h->curSizeIdx + 1 < ccg_num_hash_sizes) {
    const int newSize = ccg_hash_sizes[++h->curSizeIdx];
    const size_t bytes = sizeof(CCGHashEntry *) * size_t(newSize);
    CCGHashEntry **newBuckets = (CCGHashEntry **)h->allocator.alloc(h->allocatorHandle, bytes);
    if (!newBuckets) {
      /* The table stays at its size: slower lookups, still right. */
      h->curSizeIdx--;
      return;
    }
    memset(newBuckets, 0, bytes);
    for (int i = h->curSize - 1; i >= 0; i--) {
      CCGHashEntry *entry = h->buckets[i];
      while (entry) {
        // The successor is read before the entry is relinked, since relinking overwrites next with
        // the chain of the new bucket.
        CCGHashEntry *next = entry->next;
        const int nh = int(entry->handle % uint32_t(newSize));
        entry->next = newBuckets[nh];
        newBuckets[nh] = entry;
        entry = next;
      }
    }
    h->allocator.free(h->allocatorHandle, h->buckets);
    h->buckets = newBuckets;
    h->curSize = newSize;
  }
}

CCGHashEntry *ccg_hash_lookup(const CCGSubsurfHash *h, uint32_t handle)
{
  for (CCGHashEntry *e = h->buckets[handle % uint32_t(h->curSize)]; e; e = e->next) {
    if (e->handle == handle) {
      return e;
    }
  }
  return nullptr;
}

// Unlinks the entry without freeing it; the caller owns it until it goes into another hash. The
// sync functions use this to move a record from an old map to a new one.
CCGHashEntry *ccg_hash_take(CCGSubsurfHash *h, uint32_t handle)
{
  // link points at the pointer that leads to the current entry, so the head of a bucket and an
  // entry further down are unlinked by the same assignment.
  CCGHashEntry **link = &h->buckets[handle % uint32_t(h->curSize)];
  for (CCGHashEntry *e = *link; e; link = &e->next, e = e->next) {
    if (e->handle == handle) {
      *link = e->next;
      h->numEntries--;
      return e;
    }
  }
  return nullptr;
}

// Hands each entry to fn, which has to dispose of it, then frees the table. A null hash is
// ignored, which lets the error paths pass maps that were never allocated.
void ccg_hash_free(CCGSubsurfHash *h, void (*fn)(CCGHashEntry *e, void *user), void *user)
{
  if (!h) {
    return;
  }
  for (int i = h->curSize - 1; i >= 0; i--) {
    CCGHashEntry *e = h->buckets[i];
    while (e) {
      // fn frees the entry, so its successor must be read first.
      CCGHashEntry *next = e->next;
      fn(e, user);
      e = next;
    }
  }
  h->allocator.free(h->allocatorHandle, h->buckets);
  h->allocator.free(h->allocatorHandle, h);
}

/* Element arrays grow one slot at a time; short of memory the array stays as it was. */
template <typename T> static bool ccg_array_append(CCGSubsurf *ss, T ***array, int *count, T *item)
{
  // The old size is passed as well, for allocators that cannot tell how large a block is. On the
  // first append the array is null and that size is 0.
  T **grown = (T **)ss->allocator.realloc(ss->allocatorHandle, *array,
                                          sizeof(T *) * size_t(*count + 1),
                                          sizeof(T *) * size_t(*count));
  if (!grown) {
    ss->outOfMemory = 1;
    return false;
  }
  *array = grown;
  (*array)[(*count)++] = item;
  return true;
}

/* Swaps the last entry into the slot; order is not kept. */
template <typename T> static void ccg_array_remove(T **array, int *count, const T *item)
{
  // One call removes one match, so an item linked twice keeps its other link. Removing a from [a,
  // b, c] leaves [c, b]; an item that is not there changes nothing.
  for (int i = 0; i < *count; i++) {
    if (array[i] == item) {
      array[i] = array[--(*count)];
      return;
    }
  }
}

/* Element creation and release. */

static void ccg_user_init(CCGSubsurf *ss, void *user, int size, int ageOffset)
{
  // User data starts zeroed, with the current age stamped in when ages are on. Records that later
  // syncs relink do not come through here and keep their data.
  memset(user, 0, size_t(size));
  if (ss->useAgeCounts) {
    memcpy((char *)user + ageOffset, &ss->currentAge, sizeof(int));
  }
}

static CCGSubsurfVertex *ccg_vert_new(CCGSubsurf *ss, uint32_t handle)
{
  // One point for each level from 0 to subdivLevels, then the user data, all in a single block.
  // The size depends on the level count, which is why CCG_set_subdivision_levels has to discard
  // the mesh.
  const size_t size = ccg_vert_header() +
                      ccg_align8(size_t(ss->subdivLevels + 1) * ss->meshSizes.vertDataSize) +
                      size_t(ss->meshSizes.vertUserSize);
  CCGSubsurfVertex *v = (CCGSubsurfVertex *)ss->allocator.alloc(ss->allocatorHandle, size);
  if (!v) {
    ss->outOfMemory = 1;
    return nullptr;
  }
  v->next = nullptr;
  v->handle = handle;
  v->numEdges = v->numFaces = 0;
  v->flags = v->pad = 0;
  v->edges = nullptr;
  v->faces = nullptr;
  ccg_user_init(ss, ccg_vert_user(ss, v), ss->meshSizes.vertUserSize, ss->vertUserAgeOffset);
  return v;
}

static CCGSubsurfEdge *ccg_edge_new(CCGSubsurf *ss, uint32_t handle, CCGSubsurfVertex *v0,
                                    CCGSubsurfVertex *v1, float crease)
{
  // An edge has 2^l + 1 points at level l, and this is their sum over levels 0 to subdivLevels.
  // For 2 levels that is 2 + 3 + 5 = 10, and the formula gives 8 + 2.
  const size_t num = (size_t(1) << (ss->subdivLevels + 1)) + size_t(ss->subdivLevels);
  const size_t size = ccg_edge_header() + ccg_align8(num * ss->meshSizes.vertDataSize) +
                      size_t(ss->meshSizes.edgeUserSize);
  CCGSubsurfEdge *e = (CCGSubsurfEdge *)ss->allocator.alloc(ss->allocatorHandle, size);
  if (!e) {
    ss->outOfMemory = 1;
    return nullptr;
  }
  e->next = nullptr;
  e->handle = handle;
  e->numFaces = 0;
  e->flags = e->pad = 0;
  e->crease = crease;
  e->v0 = v0;
  e->v1 = v1;
  e->faces = nullptr;
  // The edge is linked into both end vertices here, but the caller puts it into the hash. If
  // either link fails, the one already made is undone, so no vertex is left pointing at a freed
  // record.
  if (!ccg_array_append(ss, &v0->edges, &v0->numEdges, e)) {
    ss->allocator.free(ss->allocatorHandle, e);
    return nullptr;
  }
  if (!ccg_array_append(ss, &v1->edges, &v1->numEdges, e)) {
    ccg_array_remove(v0->edges, &v0->numEdges, e);
    ss->allocator.free(ss->allocatorHandle, e);
    return nullptr;
  }
  ccg_user_init(ss, ccg_edge_user(ss, e), ss->meshSizes.edgeUserSize, ss->edgeUserAgeOffset);
  return e;
}

/* The record of a face of numVerts corners must be addressable: n * G * (G + 1) points. */
static bool ccg_face_size_fits(const CCGSubsurf *ss, int numVerts)
{
  const size_t G = size_t(ccg_grid_size(ss->subdivLevels));
  size_t points, bytes;
  // The additional point is the face centre, stored once per face. The bound of a quarter of the
  // address range leaves room for the header and user data that ccg_face_new adds to the product.
  return !__builtin_mul_overflow(size_t(numVerts), G * (G + 1), &points) &&
         !__builtin_mul_overflow(points + 1, size_t(ss->meshSizes.vertDataSize), &bytes) &&
         bytes < (SIZE_MAX >> 2);
}

static CCGSubsurfFace *ccg_face_new(CCGSubsurf *ss, uint32_t handle, CCGSubsurfVertex **verts,
                                    CCGSubsurfEdge **edges, int numVerts)
{
  // The corner vertex and edge pointers are part of the record, so its size depends on numVerts as
  // well as on the level count. CCG_sync_face runs ccg_face_size_fits first; this sum has no
  // overflow check of its own.
  const size_t size = ccg_face_header(numVerts) +
                      ccg_align8(ccg_face_num_points(numVerts, ss->subdivLevels) *
                                 ss->meshSizes.vertDataSize) +
                      size_t(ss->meshSizes.faceUserSize);
  CCGSubsurfFace *f = (CCGSubsurfFace *)ss->allocator.alloc(ss->allocatorHandle, size);
  if (!f) {
    ss->outOfMemory = 1;
    return nullptr;
  }
  f->next = nullptr;
  f->handle = handle;
  f->numVerts = numVerts;
  f->flags = f->pad = 0;
  for (int i = 0; i < numVerts; i++) {
    ccg_face_verts(f)[i] = verts[i];
    ccg_face_edges(f)[i] = edges[i];
  }
  // The face is linked once per corner, so numFaces of a vertex counts corners rather than
  // distinct faces. CCG_stitch_faces divides by that count and adds one grid point per corner to
  // match.
  for (int i = 0; i < numVerts; i++) {
    const bool onVert = ccg_array_append(ss, &verts[i]->faces, &verts[i]->numFaces, f);
    if (!onVert || !ccg_array_append(ss, &edges[i]->faces, &edges[i]->numFaces, f)) {
      /* Unlinked from the corners done so far (a corner's vertex may repeat, once per link). */
      if (onVert) {
        ccg_array_remove(verts[i]->faces, &verts[i]->numFaces, f);
      }
      for (int k = 0; k < i; k++) {
        ccg_array_remove(verts[k]->faces, &verts[k]->numFaces, f);
        ccg_array_remove(edges[k]->faces, &edges[k]->numFaces, f);
      }
      ss->allocator.free(ss->allocatorHandle, f);
      return nullptr;
    }
  }
  ccg_user_init(ss, ccg_face_user(ss, f), ss->meshSizes.faceUserSize, ss->faceUserAgeOffset);
  return f;
}

// Frees the two link arrays but not the edges and faces they name, which belong to their own
// hashes.
static void ccg_vert_free(CCGHashEntry *entry, void *user)
{
  CCGSubsurf *ss = (CCGSubsurf *)user;
  CCGSubsurfVertex *v = (CCGSubsurfVertex *)entry;
  ss->allocator.free(ss->allocatorHandle, v->edges);
  ss->allocator.free(ss->allocatorHandle, v->faces);
  ss->allocator.free(ss->allocatorHandle, v);
}

static void ccg_edge_free(CCGHashEntry *entry, void *user)
{
  CCGSubsurf *ss = (CCGSubsurf *)user;
  CCGSubsurfEdge *e = (CCGSubsurfEdge *)entry;
  ss->allocator.free(ss->allocatorHandle, e->faces);
  ss->allocator.free(ss->allocatorHandle, e);
}

static void ccg_face_free(CCGHashEntry *entry, void *user)
{
  CCGSubsurf *ss = (CCGSubsurf *)user;
  ss->allocator.free(ss->allocatorHandle, entry);
}

// For an edge that leaves a mesh whose vertices live on. Both ends are marked affected because
// their surroundings have changed. The end vertices are written to, so they must not have been
// freed yet.
static void ccg_edge_unlink_free(CCGHashEntry *entry, void *user)
{
  CCGSubsurfEdge *e = (CCGSubsurfEdge *)entry;
  ccg_array_remove(e->v0->edges, &e->v0->numEdges, e);
  ccg_array_remove(e->v1->edges, &e->v1->numEdges, e);
  e->v0->flags |= CCG_VERTEX_AFFECTED;
  e->v1->flags |= CCG_VERTEX_AFFECTED;
  ccg_edge_free(entry, user);
}

// Takes one link per corner from the vertices and edges, mirroring ccg_face_new, so a vertex used
// at two corners loses both links. The corner records must still exist, hence faces go before
// edges and vertices.
static void ccg_face_unlink_free(CCGHashEntry *entry, void *user)
{
  CCGSubsurfFace *f = (CCGSubsurfFace *)entry;
  for (int i = 0; i < f->numVerts; i++) {
    CCGSubsurfVertex *v = ccg_face_verts(f)[i];
    CCGSubsurfEdge *e = ccg_face_edges(f)[i];
    ccg_array_remove(v->faces, &v->numFaces, f);
    ccg_array_remove(e->faces, &e->numFaces, f);
    v->flags |= CCG_VERTEX_AFFECTED;
  }
  ccg_face_free(entry, user);
}

/* Creation and settings. */

CCGSubsurf *CCG_subsurf_new(const CCGSubsurfMeshSizes *sizes, int levels,
                            const CCGSubsurfAllocator *allocator, void *allocator_handle)
{
  // A point needs at least 12 bytes, three floats for its position. User sizes may be zero.
  if (levels < 1 || levels > CCG_MAX_LEVELS || sizes == nullptr || sizes->vertDataSize < 12 ||
      sizes->vertUserSize < 0 || sizes->edgeUserSize < 0 || sizes->faceUserSize < 0)
  {
    return nullptr;
  }
  if (allocator == nullptr) {
    allocator = &ccg_default_allocator;
    allocator_handle = nullptr;
  }
  CCGSubsurf *ss = (CCGSubsurf *)allocator->alloc(allocator_handle, sizeof(CCGSubsurf));
  if (!ss) {
    return nullptr;
  }
  // Zeroing comes before the allocations below, so if one of them fails CCG_subsurf_free finds
  // either a valid pointer or null in each field.
  memset(ss, 0, sizeof(*ss));
  ss->allocator = *allocator;
  ss->allocatorHandle = allocator_handle;
  ss->meshSizes = *sizes;
  ss->subdivLevels = levels;
  ss->vMap = ccg_hash_new(ss);
  ss->eMap = ccg_hash_new(ss);
  ss->fMap = ccg_hash_new(ss);
  ss->q = ss->allocator.alloc(ss->allocatorHandle, size_t(sizes->vertDataSize));
  ss->r = ss->allocator.alloc(ss->allocatorHandle, size_t(sizes->vertDataSize));
  ss->syncState = CCG_SYNC_NONE;
  if (!ss->vMap || !ss->eMap || !ss->fMap || !ss->q || !ss->r) {
    CCG_subsurf_free(ss);
    return nullptr;
  }
  return ss;
}

// Frees whole maps without unlinking, for when neighbours go too. The callbacks read nothing from
// neighbouring elements, so no freed record is touched. Any of the maps may be null.
static void ccg_free_maps(CCGSubsurf *ss, CCGSubsurfHash *vMap, CCGSubsurfHash *eMap,
                          CCGSubsurfHash *fMap, bool facesFirst)
{
  if (facesFirst) {
    ccg_hash_free(fMap, ccg_face_free, ss);
    ccg_hash_free(eMap, ccg_edge_free, ss);
    ccg_hash_free(vMap, ccg_vert_free, ss);
  }
  else {
    ccg_hash_free(vMap, ccg_vert_free, ss);
    ccg_hash_free(eMap, ccg_edge_free, ss);
    ccg_hash_free(fMap, ccg_face_free, ss);
  }
}

void CCG_subsurf_free(CCGSubsurf *ss)
{
  if (ss == nullptr) {
    return;
  }
  // Copied out first, because the allocator is still needed after the record that holds it has
  // been freed.
  const CCGSubsurfAllocator allocator = ss->allocator;
  void *handle = ss->allocatorHandle;
  // During a sync the elements are split between the old and the new maps, and since ccg_hash_take
  // removes a record from one before it enters the other, freeing both sets frees no record twice.
  // The temporary arrays come from the guarded allocator even when the kernel has its own, so they
  // go back there.
  if (ss->syncState != CCG_SYNC_NONE) {
    ccg_free_maps(ss, ss->oldVMap, ss->oldEMap, ss->oldFMap, true);
    MEM_free_block(ss->tempVerts);
    MEM_free_block(ss->tempEdges);
  }
  allocator.free(handle, ss->q);
  allocator.free(handle, ss->r);
  ccg_free_maps(ss, ss->vMap, ss->eMap, ss->fMap, true);
  allocator.free(handle, ss);
  // Called last: release may drop the storage behind the handle, so no free may follow it.
  if (allocator.release) {
    allocator.release(handle);
  }
}

int CCG_set_subdivision_levels(CCGSubsurf *ss, int levels)
{
  if (levels < 1 || levels > CCG_MAX_LEVELS) {
    return CCG_ERROR_INVALID_VALUE;
  }
  // Tested before the sync state, so asking for the current count succeeds even during a sync and
  // keeps the mesh.
  if (levels == ss->subdivLevels) {
    return CCG_ERROR_NONE;
  }
  if (ss->syncState != CCG_SYNC_NONE) {
    /* The old maps of the sync hold records laid out for the current count. */
    return CCG_ERROR_INVALID_SYNC_STATE;
  }
  /* Record sizes depend on the level count: start again from an empty mesh. Faces and edges go
   * without unlinking, so free the vertices (and their arrays) last. Short of memory for the
   * empty hashes nothing changes. */
  CCGSubsurfHash *vMap = ccg_hash_new(ss), *eMap = ccg_hash_new(ss), *fMap = ccg_hash_new(ss);
  // The three empty hashes exist before anything is given up; if one is missing, the others are
  // freed and the old mesh stays usable.
  if (!vMap || !eMap || !fMap) {
    ccg_free_maps(ss, vMap, eMap, fMap, true);
    ss->outOfMemory = 1;
    return CCG_ERROR_INVALID_VALUE;
  }
  ss->subdivLevels = levels;
  ss->numGrids = 0;
  ccg_free_maps(ss, ss->vMap, ss->eMap, ss->fMap, true);
  ss->vMap = vMap;
  ss->eMap = eMap;
  ss->fMap = fMap;
  return CCG_ERROR_NONE;
}

// r_enabled is required, while each of the offset pointers may be null.
void CCG_get_use_age_counts(CCGSubsurf *ss, int *r_enabled, int *r_vert_offset,
                            int *r_edge_offset, int *r_face_offset)
{
  *r_enabled = ss->useAgeCounts;
  if (r_vert_offset) {
    *r_vert_offset = ss->vertUserAgeOffset;
  }
  if (r_edge_offset) {
    *r_edge_offset = ss->edgeUserAgeOffset;
  }
  if (r_face_offset) {
    *r_face_offset = ss->faceUserAgeOffset;
  }
}

int CCG_set_use_age_counts(CCGSubsurf *ss, int enabled, int vert_offset, int edge_offset,
                           int face_offset)
{
  if (enabled) {
    const CCGSubsurfMeshSizes &s = ss->meshSizes;
    // Each age is a 4-byte int inside the user data: with 8 bytes of it, offsets 0 to 4 fit. The
    // three are checked before any is stored, so a refused call leaves the earlier settings in
    // force. Existing records are not stamped.
    if (vert_offset < 0 || edge_offset < 0 || face_offset < 0 ||
        vert_offset + 4 > s.vertUserSize || edge_offset + 4 > s.edgeUserSize ||
        face_offset + 4 > s.faceUserSize)
    {
      return CCG_ERROR_INVALID_VALUE;
    }
    ss->useAgeCounts = 1;
    ss->vertUserAgeOffset = vert_offset;
    ss->edgeUserAgeOffset = edge_offset;
    ss->faceUserAgeOffset = face_offset;
  }
  else {
    ss->useAgeCounts = 0;
    ss->vertUserAgeOffset = ss->edgeUserAgeOffset = ss->faceUserAgeOffset = 0;
  }
  return CCG_ERROR_NONE;
}

int CCG_set_calc_vertex_normals(CCGSubsurf *ss, int enabled, int normal_offset)
{
  if (enabled) {
    // The normal is three floats inside the point data: a 24-byte point can hold it at offset 12,
    // since 12 + 12 = 24. This stores the setting and computes nothing.
    if (normal_offset < 0 || normal_offset + 12 > ss->meshSizes.vertDataSize) {
      return CCG_ERROR_INVALID_VALUE;
    }
    ss->calcVertNormals = 1;
    ss->normalDataOffset = normal_offset;
  }
  else {
    ss->calcVertNormals = 0;
    ss->normalDataOffset = 0;
  }
  return CCG_ERROR_NONE;
}

/* Sync. */

int CCG_get_sync_state(const CCGSubsurf *ss) { return ss->syncState; }
int CCG_is_out_of_memory(const CCGSubsurf *ss) { return ss->outOfMemory; }

int CCG_init_full_sync(CCGSubsurf *ss)
{
  if (ss->syncState != CCG_SYNC_NONE) {
    return CCG_ERROR_INVALID_SYNC_STATE;
  }
  // The flag is cleared when a sync starts, so afterwards it tells whether memory ran short since
  // then.
  ss->outOfMemory = 0;
  CCGSubsurfHash *vMap = ccg_hash_new(ss), *eMap = ccg_hash_new(ss), *fMap = ccg_hash_new(ss);
  // Room for faces of up to 12 corners; CCG_sync_face enlarges the arrays for bigger ones.
  const int len = 12;
  CCGSubsurfVertex **tempVerts = (CCGSubsurfVertex **)MEM_alloc_block(
      sizeof(CCGSubsurfVertex *) * size_t(len), "CCGSubsurf tempVerts");
  CCGSubsurfEdge **tempEdges = (CCGSubsurfEdge **)MEM_alloc_block(
      sizeof(CCGSubsurfEdge *) * size_t(len), "CCGSubsurf tempEdges");
  if (!vMap || !eMap || !fMap || !tempVerts || !tempEdges) {
    /* No sync starts: the kernel keeps its mesh. */
    ccg_free_maps(ss, vMap, eMap, fMap, true);
    if (tempVerts) {
      MEM_free_block(tempVerts);
    }
    if (tempEdges) {
      MEM_free_block(tempEdges);
    }
    ss->outOfMemory = 1;
    return CCG_ERROR_INVALID_VALUE;
  }
  // From here on nothing can fail. The age goes up before any element is fed, so records made in
  // the first sync are stamped 1.
  ss->currentAge++;
  ss->oldVMap = ss->vMap;
  ss->oldEMap = ss->eMap;
  ss->oldFMap = ss->fMap;
  ss->vMap = vMap;
  ss->eMap = eMap;
  ss->fMap = fMap;
  // Counted afresh as CCG_sync_face takes in the faces.
  ss->numGrids = 0;
  ss->lenTempArrays = len;
  ss->tempVerts = tempVerts;
  ss->tempEdges = tempEdges;
  ss->syncState = CCG_SYNC_VERTICES;
  return CCG_ERROR_NONE;
}

int CCG_sync_vertex(CCGSubsurf *ss, uint32_t handle, const float co[3], int seam,
                    CCGSubsurfVertex **r_v)
{
  if (ss->syncState != CCG_SYNC_VERTICES) {
    return CCG_ERROR_INVALID_SYNC_STATE;
  }
  const short seamFlag = seam ? CCG_VERTEX_SEAM : 0;
  // Taking the record out of the old map is what saves it: whatever is still there when
  // CCG_process_sync runs is freed.
  CCGSubsurfVertex *v = (CCGSubsurfVertex *)ccg_hash_take(ss->oldVMap, handle);
  if (v == nullptr) {
    v = ccg_vert_new(ss, handle);
    if (!v) {
      return CCG_ERROR_INVALID_VALUE;
    }
    ccg_copy(ccg_vert_co(ss, v, 0), co);
    ccg_hash_insert(ss->vMap, (CCGHashEntry *)v);
    // Not marked changed, as no surviving edge or face can refer to a new record; those around it
    // are made anew and mark their vertices themselves.
    v->flags = short(CCG_VERTEX_AFFECTED | seamFlag);
  }
  else {
    float *vco = ccg_vert_co(ss, v, 0);
    ccg_hash_insert(ss->vMap, (CCGHashEntry *)v);
    // The comparison with the level 0 point is exact, without a tolerance, so the smallest move
    // counts. A NaN coordinate never equals itself and counts as moved in every sync.
    if (vco[0] == co[0] && vco[1] == co[1] && vco[2] == co[2] &&
        (v->flags & CCG_VERTEX_SEAM) == seamFlag)
    {
      v->flags = 0;
    }
    else {
      ccg_copy(vco, co);
      // Affected concerns this vertex; changed tells CCG_sync_edge and CCG_sync_face to spread the
      // affected mark to the vertices around it.
      v->flags = short(CCG_VERTEX_AFFECTED | CCG_VERTEX_CHANGED | seamFlag);
    }
  }
  if (r_v) {
    *r_v = v;
  }
  return CCG_ERROR_NONE;
}

int CCG_sync_edge(CCGSubsurf *ss, uint32_t handle, uint32_t v0h, uint32_t v1h, float crease,
                  CCGSubsurfEdge **r_e)
{
  // The first edge ends the feeding of vertices, and CCG_sync_vertex is refused from then on. The
  // state moves on even if this edge is then rejected.
  if (ss->syncState == CCG_SYNC_VERTICES) {
    ss->syncState = CCG_SYNC_EDGES;
  }
  else if (ss->syncState != CCG_SYNC_EDGES) {
    return CCG_ERROR_INVALID_SYNC_STATE;
  }
  CCGSubsurfVertex *v0 = (CCGSubsurfVertex *)ccg_hash_lookup(ss->vMap, v0h);
  CCGSubsurfVertex *v1 = (CCGSubsurfVertex *)ccg_hash_lookup(ss->vMap, v1h);
  if (v0 == nullptr || v1 == nullptr) {
    /* A caller breaking the feeding order gets an error instead of a record on a null vertex. */
    return CCG_ERROR_INVALID_VALUE;
  }
  CCGSubsurfEdge *e = (CCGSubsurfEdge *)ccg_hash_lookup(ss->oldEMap, handle);
  // The record is kept only if the ends are the same records in the same order. Equal handles are
  // not enough, as a vertex may have been made anew under its old handle. Reading the old ends is
  // possible because old vertices live until CCG_process_sync.
  if (e && e->v0->handle == v0h && e->v1->handle == v1h && e->crease == crease &&
      e->v0 == v0 && e->v1 == v1)
  {
    ccg_hash_take(ss->oldEMap, handle);
    ccg_hash_insert(ss->eMap, (CCGHashEntry *)e);
    e->flags = 0;
    if ((e->v0->flags | e->v1->flags) & CCG_VERTEX_CHANGED) {
      e->v0->flags |= CCG_VERTEX_AFFECTED;
      e->v1->flags |= CCG_VERTEX_AFFECTED;
    }
  }
  else {
    // A differing record under the same handle stays in the old map, where CCG_process_sync
    // unlinks and frees it. Until then both are in the link arrays of their vertices.
    e = ccg_edge_new(ss, handle, v0, v1, crease);
    if (!e) {
      return CCG_ERROR_INVALID_VALUE;
    }
    ccg_hash_insert(ss->eMap, (CCGHashEntry *)e);
    v0->flags |= CCG_VERTEX_AFFECTED;
    v1->flags |= CCG_VERTEX_AFFECTED;
  }
  if (r_e) {
    *r_e = e;
  }
  return CCG_ERROR_NONE;
}

static CCGSubsurfEdge *ccg_vert_find_edge(CCGSubsurfVertex *v, CCGSubsurfVertex *other)
{
  // Searched from the end because edges made in this sync are appended behind the ones carried
  // over: where an old edge and its replacement join the same two vertices, the replacement is
  // found.
  for (int i = v->numEdges - 1; i >= 0; i--) {
    CCGSubsurfEdge *e = v->edges[i];
    if ((e->v0 == v && e->v1 == other) || (e->v0 == other && e->v1 == v)) {
      return e;
    }
  }
  return nullptr;
}

int CCG_sync_face(CCGSubsurf *ss, uint32_t handle, int numVerts, const uint32_t *verts,
                  CCGSubsurfFace **r_f)
{
  if (numVerts > ss->lenTempArrays && ss->syncState != CCG_SYNC_NONE) {
    // At least doubles, to avoid growing again for each slightly larger face: from 12, a face of
    // 13 corners gives 24 and one of 30 gives 30.
    const int len = numVerts > ss->lenTempArrays * 2 ? numVerts : ss->lenTempArrays * 2;
    CCGSubsurfVertex **tempVerts = (CCGSubsurfVertex **)MEM_reallocate_block(
        ss->tempVerts, sizeof(CCGSubsurfVertex *) * size_t(len));
    if (tempVerts) {
      ss->tempVerts = tempVerts;
    }
    CCGSubsurfEdge **tempEdges = nullptr;
    // The arrays grow one after the other. If the second fails, the first stays larger than
    // lenTempArrays says, which does no harm, as the length is raised only once both have room.
    if (tempVerts) {
      tempEdges = (CCGSubsurfEdge **)MEM_reallocate_block(
          ss->tempEdges, sizeof(CCGSubsurfEdge *) * size_t(len));
    }
    if (tempEdges) {
      ss->tempEdges = tempEdges;
    }
    if (!tempVerts || !tempEdges) {
      ss->outOfMemory = 1;
      return CCG_ERROR_INVALID_VALUE;
    }
    ss->lenTempArrays = len;
  }
  // Faces may follow vertices directly, but after the first face neither vertices nor edges are
  // accepted.
  if (ss->syncState == CCG_SYNC_VERTICES || ss->syncState == CCG_SYNC_EDGES) {
    ss->syncState = CCG_SYNC_FACES;
  }
  else if (ss->syncState != CCG_SYNC_FACES) {
    return CCG_ERROR_INVALID_SYNC_STATE;
  }
  if (numVerts < 1 || !ccg_face_size_fits(ss, numVerts)) {
    return CCG_ERROR_INVALID_VALUE;
  }
  CCGSubsurfFace *f = (CCGSubsurfFace *)ccg_hash_lookup(ss->oldFMap, handle);
  for (int k = 0; k < numVerts; k++) {
    ss->tempVerts[k] = (CCGSubsurfVertex *)ccg_hash_lookup(ss->vMap, verts[k]);
    if (ss->tempVerts[k] == nullptr) {
      return CCG_ERROR_INVALID_VALUE;
    }
  }
  for (int k = 0; k < numVerts; k++) {
    // Edge k joins corner k to the next one, and the modulo closes the loop: in a triangle, edge 2
    // runs from corner 2 to corner 0.
    ss->tempEdges[k] = ccg_vert_find_edge(ss->tempVerts[k], ss->tempVerts[(k + 1) % numVerts]);
    if (ss->tempEdges[k] == nullptr) {
      return CCG_ERROR_INVALID_VALUE;
    }
  }
  // Corners are compared position by position, so the same loop started at another corner counts
  // as a different face and is rebuilt.
  bool same = f && f->numVerts == numVerts;
  for (int k = 0; same && k < numVerts; k++) {
    same = ccg_face_verts(f)[k] == ss->tempVerts[k] && ccg_face_edges(f)[k] == ss->tempEdges[k];
  }
  if (same) {
    ccg_hash_take(ss->oldFMap, handle);
    ccg_hash_insert(ss->fMap, (CCGHashEntry *)f);
    f->flags = 0;
    // One grid per corner, so a quad adds 4.
    ss->numGrids += numVerts;
    bool changed = false;
    // A single moved corner affects the whole face, as its points depend on all corners. Without
    // this, corners that stayed in place would not be recomputed.
    for (int k = 0; k < numVerts; k++) {
      changed |= (ss->tempVerts[k]->flags & CCG_VERTEX_CHANGED) != 0;
    }
    if (changed) {
      for (int k = 0; k < numVerts; k++) {
        ss->tempVerts[k]->flags |= CCG_VERTEX_AFFECTED;
      }
    }
  }
  else {
    f = ccg_face_new(ss, handle, ss->tempVerts, ss->tempEdges, numVerts);
    if (!f) {
      return CCG_ERROR_INVALID_VALUE;
    }
    ccg_hash_insert(ss->fMap, (CCGHashEntry *)f);
    ss->numGrids += numVerts;
    for (int k = 0; k < numVerts; k++) {
      ss->tempVerts[k]->flags |= CCG_VERTEX_AFFECTED;
    }
  }
  if (r_f) {
    *r_f = f;
  }
  return CCG_ERROR_NONE;
}

int CCG_process_sync(CCGSubsurf *ss)
{
  if (ss->syncState == CCG_SYNC_NONE) {
    return CCG_ERROR_INVALID_SYNC_STATE;
  }
  // Faces go first, since unlinking them writes to their edges and vertices, then edges, which
  // write to their vertices. The unlinking also marks the surviving vertices affected, so it has
  // to happen before the subdivision below.
  ccg_hash_free(ss->oldFMap, ccg_face_unlink_free, ss);
  ccg_hash_free(ss->oldEMap, ccg_edge_unlink_free, ss);
  ccg_hash_free(ss->oldVMap, ccg_vert_free, ss);
  MEM_free_block(ss->tempVerts);
  MEM_free_block(ss->tempEdges);
  ss->lenTempArrays = 0;
  ss->oldVMap = ss->oldEMap = ss->oldFMap = nullptr;
  ss->tempVerts = nullptr;
  ss->tempEdges = nullptr;
  // The sync is over even if the pass below fails: the old records are gone by now and the kernel
  // holds the newly fed mesh.
  ss->syncState = CCG_SYNC_NONE;
  if (!ccg_subdivide_affected(ss)) {
    ss->outOfMemory = 1;
    return CCG_ERROR_INVALID_VALUE;
  }
  return CCG_ERROR_NONE;
}
