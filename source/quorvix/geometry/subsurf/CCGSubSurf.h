/* Subdivision kernel: a control mesh of vertices, edges and faces known to the caller by 32-bit
 * handles, with its Catmull-Clark subdivision up to a fixed number of levels stored inside the
 * element records. The caller feeds the whole control mesh at every evaluation (a full sync);
 * unchanged elements keep their records and points, and only the region around changes is
 * recomputed when the sync is processed.
 *
 * A point is an opaque vertex-data element of the caller's size: the kernel reads and writes its
 * first three floats (the position) and, with normals on, three floats at the normal offset.
 * Results: 0 success, 1 out of order, 2 bad argument. No messages; one thread at a time. */
#pragma once

#include <cstddef>
#include <cstdint>

enum {
  CCG_ERROR_NONE = 0,
  CCG_ERROR_INVALID_SYNC_STATE = 1,
  CCG_ERROR_INVALID_VALUE = 2,
};

enum {
  CCG_SYNC_NONE = 0,
  CCG_SYNC_VERTICES = 1,
  CCG_SYNC_EDGES = 2,
  CCG_SYNC_FACES = 3,
};

/* The largest level count: a face record grows as 4^L. */
#define CCG_MAX_LEVELS 13

struct CCGSubsurf;
struct CCGSubsurfVertex;
struct CCGSubsurfEdge;
struct CCGSubsurfFace;
struct CCGSubsurfIterator;

/* Bytes of user data per element kind and of one point. */
struct CCGSubsurfMeshSizes {
  int vertUserSize, edgeUserSize, faceUserSize;
  int vertDataSize;
};

/* The kernel's memory: every record, element array and hash comes from here. release (may be
 * null) runs once when the kernel is freed. */
struct CCGSubsurfAllocator {
  void *(*alloc)(void *handle, size_t size);
  void *(*realloc)(void *handle, void *block, size_t new_size, size_t old_size);
  void (*free)(void *handle, void *block);
  void (*release)(void *handle);
};

/* Records and synchronisation. */

/* Null when levels is outside 1..CCG_MAX_LEVELS or a size is invalid. Without an allocator the
 * guarded allocator is used. Free with CCG_subsurf_free. */
CCGSubsurf *CCG_subsurf_new(const CCGSubsurfMeshSizes *sizes, int levels,
                            const CCGSubsurfAllocator *allocator, void *allocator_handle);
void CCG_subsurf_free(CCGSubsurf *ss);
/* Another count empties the kernel: the next sync feeds a new control mesh. */
int CCG_set_subdivision_levels(CCGSubsurf *ss, int levels);
void CCG_get_use_age_counts(CCGSubsurf *ss, int *r_enabled, int *r_vert_offset,
                            int *r_edge_offset, int *r_face_offset);
int CCG_set_use_age_counts(CCGSubsurf *ss, int enabled, int vert_offset, int edge_offset,
                           int face_offset);
int CCG_set_calc_vertex_normals(CCGSubsurf *ss, int enabled, int normal_offset);

int CCG_init_full_sync(CCGSubsurf *ss);
int CCG_sync_vertex(CCGSubsurf *ss, uint32_t handle, const float co[3], int seam,
                    CCGSubsurfVertex **r_v);
int CCG_sync_edge(CCGSubsurf *ss, uint32_t handle, uint32_t v0, uint32_t v1, float crease,
                  CCGSubsurfEdge **r_e);
int CCG_sync_face(CCGSubsurf *ss, uint32_t handle, int numVerts, const uint32_t *verts,
                  CCGSubsurfFace **r_f);
/* Frees what was not fed again and subdivides the affected region. */
int CCG_process_sync(CCGSubsurf *ss);
int CCG_get_sync_state(const CCGSubsurf *ss);
/* Whether an allocation failed since the last sync began (in the sync, its processing or a level
 * change): the kernel then holds only part of what it was fed, or subdivides it only in part. */
int CCG_is_out_of_memory(const CCGSubsurf *ss);

/* Access. Addresses point into the records and stay valid until the element is freed. */

int CCG_get_subdivision_levels(const CCGSubsurf *ss);
int CCG_get_num_vertices(const CCGSubsurf *ss);
int CCG_get_num_edges(const CCGSubsurf *ss);
int CCG_get_num_faces(const CCGSubsurf *ss);
int CCG_get_edge_size(const CCGSubsurf *ss);
int CCG_get_grid_size(const CCGSubsurf *ss);
int CCG_get_num_final_vertices(const CCGSubsurf *ss);
int CCG_get_num_final_edges(const CCGSubsurf *ss);
int CCG_get_num_final_faces(const CCGSubsurf *ss);

CCGSubsurfFace *CCG_get_face(CCGSubsurf *ss, uint32_t handle);

uint32_t CCG_get_vertex_handle(const CCGSubsurf *ss, const CCGSubsurfVertex *v);
int CCG_get_vertex_num_edges(const CCGSubsurfVertex *v);
int CCG_get_vertex_num_faces(const CCGSubsurfVertex *v);
CCGSubsurfEdge *CCG_get_vertex_edge(const CCGSubsurfVertex *v, int index);
CCGSubsurfFace *CCG_get_vertex_face(const CCGSubsurfVertex *v, int index);
void *CCG_get_vertex_user_data(const CCGSubsurf *ss, CCGSubsurfVertex *v);
void *CCG_get_vertex_data(const CCGSubsurf *ss, CCGSubsurfVertex *v);

uint32_t CCG_get_edge_handle(const CCGSubsurf *ss, const CCGSubsurfEdge *e);
int CCG_get_edge_num_faces(const CCGSubsurfEdge *e);
CCGSubsurfFace *CCG_get_edge_face(const CCGSubsurfEdge *e, int index);
CCGSubsurfVertex *CCG_get_edge_vertex0(const CCGSubsurfEdge *e);
CCGSubsurfVertex *CCG_get_edge_vertex1(const CCGSubsurfEdge *e);
float CCG_get_edge_crease(const CCGSubsurfEdge *e);
void *CCG_get_edge_user_data(const CCGSubsurf *ss, CCGSubsurfEdge *e);
int CCG_get_edge_age(const CCGSubsurf *ss, CCGSubsurfEdge *e);
void *CCG_get_edge_data_array(const CCGSubsurf *ss, CCGSubsurfEdge *e);
/* x is not range-tested. */
void *CCG_get_edge_data(const CCGSubsurf *ss, CCGSubsurfEdge *e, int x);

uint32_t CCG_get_face_handle(const CCGSubsurf *ss, const CCGSubsurfFace *f);
int CCG_get_face_num_verts(const CCGSubsurfFace *f);
CCGSubsurfVertex *CCG_get_face_vertex(const CCGSubsurf *ss, const CCGSubsurfFace *f, int index);
CCGSubsurfEdge *CCG_get_face_edge(const CCGSubsurf *ss, const CCGSubsurfFace *f, int index);
void *CCG_get_face_user_data(const CCGSubsurf *ss, CCGSubsurfFace *f);
void *CCG_get_face_center_data(CCGSubsurfFace *f);
/* S, x and y are not range-tested. */
void *CCG_get_face_grid_edge_data(const CCGSubsurf *ss, CCGSubsurfFace *f, int S, int x);
void *CCG_get_face_grid_data(const CCGSubsurf *ss, CCGSubsurfFace *f, int S, int x, int y);
void *CCG_get_face_grid_data_array(const CCGSubsurf *ss, CCGSubsurfFace *f, int S);

/* Iterators over the current hashes; free each one, and never across a sync or level change. */
CCGSubsurfIterator *CCG_get_vertex_iterator(CCGSubsurf *ss);
CCGSubsurfIterator *CCG_get_edge_iterator(CCGSubsurf *ss);
CCGSubsurfIterator *CCG_get_face_iterator(CCGSubsurf *ss);
void *CCG_iterator_get_current(const CCGSubsurfIterator *it);
int CCG_iterator_is_stopped(const CCGSubsurfIterator *it);
void CCG_iterator_next(CCGSubsurfIterator *it);
void CCG_iterator_free(CCGSubsurfIterator *it);

/* Face-grid updates, outside a sync. faces null: every face. A level of 0 is the finest in the
 * first three; CCG_update_levels takes its level as given (at least 1). All return 0, or
 * CCG_ERROR_INVALID_VALUE when their lists could not be allocated: no point has changed then. */
int CCG_update_from_faces(CCGSubsurf *ss, int level, CCGSubsurfFace **faces, int numFaces);
int CCG_update_to_faces(CCGSubsurf *ss, int level, CCGSubsurfFace **faces, int numFaces);
int CCG_stitch_faces(CCGSubsurf *ss, int level, CCGSubsurfFace **faces, int numFaces);
int CCG_update_normals(CCGSubsurf *ss, CCGSubsurfFace **faces, int numFaces);
int CCG_update_levels(CCGSubsurf *ss, int level, CCGSubsurfFace **faces, int numFaces);
