/*
 * Turns a DerivedMesh into buffer objects and switches the OpenGL arrays that read them on and
 * off. The first set-up call builds draw data that gives each triangle corner its own element,
 * grouped by material; a buffer is then filled by a copy function when first needed. Freed buffers
 * go to a pool that GPU_buffer_alloc searches before asking OpenGL. Static state records what is
 * enabled, so a caller runs set-up calls, draws, then calls GPU_buffer_unbind. If a buffer cannot
 * be made the draw data turns legacy and the set-up calls do nothing, which GPU_buffer_legacy
 * reports.
 */
#include "GPU_vertex_buffers.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QVI_math_geom.h"
#include "gpu_intern.h"
#include "meshdata_types.h"
#include "userdef_types.h"

/* Preference gameflags bit of "no vertex buffers". */
constexpr int GPU_USER_DISABLE_VBO = 8;

/* Client-array state word. */
enum {
  GPU_STATE_VERTEX = 1,
  GPU_STATE_NORMAL = 2,
  GPU_STATE_TEXCOORD = 4,
  GPU_STATE_COLOR = 8,
  GPU_STATE_ELEMENT = 16,
};

constexpr int GPU_MAX_ATTRIB_LIST = 32;

static GPUBufferPool *gpu_global_pool = nullptr;
/* -1 until the program-wide pool exists, then 1: every buffer is a buffer object. */
static int gpu_use_vbos = -1;
static int gpu_bind_state = 0;
/* Generic attributes enabled by the last interleaved set-up, ended by index -1. */
static GPUAttrib gpu_attrib_list[GPU_MAX_ATTRIB_LIST + 1] = {{-1, 0, 0}};

/* Material numbers are shorts: a table over every value of one. */
constexpr int GPU_MAT_TABLE_SIZE = 65536;
// Shifts a signed material number to a table index: -32768 goes to 0, 0 to 32768 and 32767 to
// 65535.
static inline int gpu_mat_slot(short mat_nr)
{
  return int(mat_nr) + 32768;
}

/* ---- Pool ---- */

GPUBufferPool *gpu_buffer_pool_global()
{
  return gpu_global_pool;
}

GPUBufferPool *GPU_buffer_pool_new()
{
  return static_cast<GPUBufferPool *>(
      MEM_alloc_block_zeroed(sizeof(GPUBufferPool), "GPU_buffer_pool_new"));
}

static GPUBufferPool *gpu_pool_or_global(GPUBufferPool *pool)
{
  if (pool) {
    return pool;
  }
  if (!gpu_global_pool) {
    gpu_global_pool = GPU_buffer_pool_new();
  }
  if (gpu_use_vbos < 0) {
    gpu_use_vbos = 1;
  }
  return gpu_global_pool;
}

static void gpu_buffer_delete(GPUBuffer *buffer)
{
  if (buffer->id) {
    glDeleteBuffersARB(1, &buffer->id);
  }
  MEM_free_block(buffer);
}

// Closes the gap instead of moving the last entry into it, because slot order is age:
// GPU_buffer_free inserts at 0, and the last slot is the first to be deleted.
static GPUBuffer *gpu_pool_take(GPUBufferPool *pool, int slot)
{
  GPUBuffer *buffer = pool->buffers[slot];
  for (int i = slot; i < pool->count - 1; i++) {
    pool->buffers[i] = pool->buffers[i + 1];
  }
  pool->count--;
  pool->buffers[pool->count] = nullptr;
  return buffer;
}

// An exact match in the pool wins, then the smallest larger buffer below twice the size: for 100
// bytes, 199 is accepted (199 / 2 is 99) and 200 is not. The returned buffer->size can therefore
// exceed size. Null means that no buffer object could be made or that size was negative.
GPUBuffer *GPU_buffer_alloc(int size, GPUBufferPool *pool)
{
  pool = gpu_pool_or_global(pool);
  for (int i = 0; i < pool->count; i++) {
    if (pool->buffers[i]->size == size) {
      return gpu_pool_take(pool, i);
    }
  }
  int best = -1;
  for (int i = 0; i < pool->count; i++) {
    const int have = pool->buffers[i]->size;
    if (have > size && have / 2 < size && (best < 0 || have < pool->buffers[best]->size)) {
      best = i;
    }
  }
  if (best >= 0) {
    char message[64];
    snprintf(message, sizeof(message), "free buffer found. Wasted %d bytes\n",
             pool->buffers[best]->size - size);
    (void)message;
    return gpu_pool_take(pool, best);
  }

  if (!gpu_platform.has_vbo || size < 0) {
    return nullptr;
  }
  GLuint id = 0;
  glGenBuffersARB(1, &id);
  if (!id) {
    return nullptr;
  }
  auto *buffer =
      static_cast<GPUBuffer *>(MEM_alloc_block_zeroed(sizeof(GPUBuffer), "GPU_buffer_alloc"));
  buffer->size = size;
  buffer->id = id;
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, id);
  glBufferDataARB(GL_ARRAY_BUFFER_ARB, size, nullptr, GL_STATIC_DRAW_ARB);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  return buffer;
}

// Hands buffer to the pool instead of deleting it, so the caller must drop its pointer: a later
// GPU_buffer_alloc may give the same one out. A full pool first deletes its last entry, the one
// waiting longest. Null is ignored.
void GPU_buffer_free(GPUBuffer *buffer, GPUBufferPool *pool)
{
  if (!buffer) {
    return;
  }
  pool = gpu_pool_or_global(pool);
  if (pool->count == GPU_BUFFER_POOL_SLOTS) {
    GPU_buffer_pool_delete_last(pool);
  }
  for (int i = pool->count; i > 0; i--) {
    pool->buffers[i] = pool->buffers[i - 1];
  }
  pool->buffers[0] = buffer;
  pool->count++;
}

void GPU_buffer_pool_delete_last(GPUBufferPool *pool)
{
  if (!pool || pool->count <= 0) {
    return;
  }
  pool->count--;
  gpu_buffer_delete(pool->buffers[pool->count]);
  pool->buffers[pool->count] = nullptr;
}

void GPU_buffer_pool_free(GPUBufferPool *pool)
{
  if (!pool) {
    pool = gpu_global_pool;
    // Cleared so that a later allocation starts a new pool instead of using freed memory.
    gpu_global_pool = nullptr;
  }
  if (!pool) {
    return;
  }
  while (pool->count > 0) {
    GPU_buffer_pool_delete_last(pool);
  }
  MEM_free_block(pool);
}

/* ---- Draw data ---- */

GPUMeshDrawData *GPU_drawobject_new(DerivedMesh *dm)
{
  // Corners get their element numbers in two passes over the faces: the first counts elements per
  // material, the second hands out numbers within each material's range. A triangle takes 3
  // elements and a quad 6.
  const int totvert = dm->vertCount(dm);
  const int totface = dm->faceCount(dm);
  const int totedge = dm->edgeCount(dm);
  const MFace *mface = dm->faceArray(dm);

  auto *object = static_cast<GPUMeshDrawData *>(
      MEM_alloc_block_zeroed(sizeof(GPUMeshDrawData), "GPU_drawobject_new_object"));
  object->vertex_count = totvert;
  object->edge_count = totedge;
  // One head entry per mesh vertex, -1 until a corner uses it. Further elements of a shared vertex
  // hang from the head in a list whose entries come from index_mem.
  object->indices = static_cast<GPUIndexLink *>(MEM_alloc_block_zeroed(
      sizeof(GPUIndexLink) * size_t(totvert > 0 ? totvert : 1), "GPU_drawobject_new_indices"));
  for (int i = 0; i < totvert; i++) {
    object->indices[i].element = -1;
  }

  int *counts = static_cast<int *>(
      MEM_alloc_block_zeroed(sizeof(int) * GPU_MAT_TABLE_SIZE, "GPU_drawobject_new_materials"));
  for (int i = 0; i < totface; i++) {
    counts[gpu_mat_slot(mface[i].mat_nr)] += mface[i].v4 ? 6 : 3;
  }
  int used = 0;
  for (int m = 0; m < GPU_MAT_TABLE_SIZE; m++) {
    used += counts[m] > 0;
  }
  object->materials = static_cast<GPUBufferMaterial *>(MEM_alloc_block_zeroed(
      sizeof(GPUBufferMaterial) * size_t(used > 0 ? used : 1), "GPU_drawobject_new_materials"));
  /* counts becomes each material's next free element. */
  int total = 0;
  for (int m = 0; m < GPU_MAT_TABLE_SIZE; m++) {
    // Materials take consecutive ranges in number order: one with two triangles and a next one
    // with a single quad get 0 to 6 and 6 to 12, the end being exclusive.
    if (counts[m] > 0) {
      GPUBufferMaterial &mat = object->materials[object->material_count++];
      mat.start = total;
      mat.end = total + counts[m];
      mat.mat_nr = char(m - 32768);
      counts[m] = total;
      total = mat.end;
    }
  }
  object->element_count = total;

  // One entry per triangle, naming the face it came from. All counts are multiples of 3, so the
  // division is exact.
  object->face_remap = static_cast<int *>(MEM_alloc_block_zeroed(
      sizeof(int) * size_t(total > 0 ? total / 3 : 1), "GPU_drawobject_new_faceRemap"));
  // A corner uses at most one spare link, so total entries cannot run out.
  object->index_mem = static_cast<GPUIndexLink *>(MEM_alloc_block_zeroed(
      sizeof(GPUIndexLink) * size_t(total > 0 ? total : 1), "GPU_drawobject_new_indexMem"));

  for (int i = 0; i < totface; i++) {
    const MFace &f = mface[i];
    int &next = counts[gpu_mat_slot(f.mat_nr)];
    // A quad is split into v1 v2 v3 and v3 v4 v1. gpu_element_corners repeats this order for the
    // copy functions, and the two must agree.
    const int corners[6] = {f.v1, f.v2, f.v3, f.v3, f.v4, f.v1};
    const int n = f.v4 ? 6 : 3;
    object->face_remap[next / 3] = i;
    if (f.v4) {
      object->face_remap[next / 3 + 1] = i;
    }
    for (int j = 0; j < n; j++) {
      const int v = corners[j];
      // A corner with an invalid vertex number stays out of the lists, yet next still moves past
      // it, so the elements after it keep their places.
      if (v < 0 || v >= totvert) {
        continue;
      }
      GPUIndexLink *link = &object->indices[v];
      if (link->element == -1) {
        link->element = next + j;
      } else {
        // New entries go to the end, so the head keeps the vertex's first element, the one
        // gpu_copy_edge uses.
        while (link->next) {
          link = link->next;
        }
        GPUIndexLink *spare = &object->index_mem[object->index_mem_used++];
        spare->element = next + j;
        spare->next = nullptr;
        link->next = spare;
      }
    }
    next += n;
  }
  MEM_free_block(counts);

  // Vertices without a face are numbered after all corner elements, in vertex order, and
  // gpu_copy_vertex must write them in that order. With total 6, loose vertices 4 and 7 become
  // elements 6 and 7.
  for (int i = 0; i < totvert; i++) {
    if (object->indices[i].element == -1) {
      object->indices[i].element = total + object->loose_vertex_count++;
    }
  }
  return object;
}

// The buffers return to the program-wide pool, and clearing drawData makes the next set-up call
// build fresh data. This is also how a mesh leaves the legacy state.
void GPU_drawobject_free(DerivedMesh *dm)
{
  GPUMeshDrawData *object = dm ? dm->drawData : nullptr;
  if (!object) {
    return;
  }
  MEM_free_block(object->materials);
  if (object->material_ranges) {
    MEM_free_block(object->material_ranges);
  }
  MEM_free_block(object->face_remap);
  MEM_free_block(object->indices);
  MEM_free_block(object->index_mem);
  GPU_buffer_free(object->vertices, nullptr);
  GPU_buffer_free(object->normals, nullptr);
  GPU_buffer_free(object->uv, nullptr);
  GPU_buffer_free(object->colors, nullptr);
  GPU_buffer_free(object->edges, nullptr);
  GPU_buffer_free(object->uvedges, nullptr);
  MEM_free_block(object);
  dm->drawData = nullptr;
}

static GPUMeshDrawData *gpu_drawobject_verify(DerivedMesh *dm)
{
  if (!dm->drawData) {
    dm->drawData = GPU_drawobject_new(dm);
  }
  return dm->drawData;
}

/* ---- Filling buffers ---- */

/* index: per material position its next write offset in components; redir: material number
 * slot to material position. */
typedef void (*GPUBufferCopyFn)(DerivedMesh *dm, void *varray, int *index, const int *redir,
                                const void *user);

// Gets a buffer and has copy fill it through a map. A failure sets legacy, and from then on the
// set-up calls skip the mesh, even for buffers already built, until its draw data is freed.
// components is the number of values per element, in the units copy writes, floats or bytes: a
// material starting at element 6 with 3 components is written from offset 18.
static GPUBuffer *gpu_buffer_setup(DerivedMesh *dm, GPUMeshDrawData *object, int size,
                                   GLenum target, const void *user, GPUBufferCopyFn copy,
                                   int components)
{
  GPUBuffer *buffer = GPU_buffer_alloc(size, nullptr);
  if (!buffer) {
    object->legacy = 1;
  }
  if (object->legacy) {
    GPU_buffer_free(buffer, nullptr);
    return nullptr;
  }

  int *redir = static_cast<int *>(
      MEM_alloc_block_zeroed(sizeof(int) * GPU_MAT_TABLE_SIZE, "GPU_buffer_setup"));
  int *index = static_cast<int *>(MEM_alloc_block_zeroed(
      sizeof(int) * size_t(object->material_count > 0 ? object->material_count : 1),
      "GPU_buffer_setup"));

  /* Mapping an empty buffer fails on every driver; there is nothing to copy. */
  bool uploaded = buffer->size == 0;
  // A pass is repeated when glUnmapBufferARB reports that the content was lost. copy advances the
  // offsets, so they are set again at the top of each pass.
  while (!uploaded) {
    for (int i = 0; i < object->material_count; i++) {
      index[i] = object->materials[i].start * components;
      redir[gpu_mat_slot(object->materials[i].mat_nr)] = i;
    }
    glBindBufferARB(target, buffer->id);
    glBufferDataARB(target, buffer->size, nullptr, GL_STATIC_DRAW_ARB);
    void *varray = glMapBufferARB(target, GL_WRITE_ONLY_ARB);
    if (!varray) {
      glBindBufferARB(target, 0);
      // Mapping failed, so the buffer joins the pool and entries are deleted from the old end to
      // release storage before another try. Each round leaves the pool smaller, and once it is
      // empty the object turns legacy, so the retries end.
      GPU_buffer_free(buffer, nullptr);
      GPU_buffer_pool_delete_last(gpu_global_pool);
      buffer = nullptr;
      if (gpu_global_pool->count > 0) {
        GPU_buffer_pool_delete_last(gpu_global_pool);
        buffer = GPU_buffer_alloc(size, nullptr);
      }
      if (!buffer) {
        object->legacy = 1;
        break;
      }
      continue;
    }
    copy(dm, varray, index, redir, user);
    uploaded = glUnmapBufferARB(target) == GL_TRUE;
  }
  glBindBufferARB(target, 0);
  MEM_free_block(index);
  MEM_free_block(redir);
  return buffer;
}

/* Calls fn (face index, face, the element corners as face corner numbers 0-3, their count,
 * the write offset) for every face at its material's offset, then advances that offset by the
 * count times components. */
static const int gpu_element_corners[6] = {0, 1, 2, 2, 3, 0};

// Visits the faces in the same order as the second pass of GPU_drawobject_new, so the data of a
// corner lands at the element number recorded for it there. Changing one walk without the other
// would make edge indices and face_remap point at wrong elements.
template <typename Fn>
static void gpu_faces_at_material_offsets(DerivedMesh *dm, int *index, const int *redir,
                                          int components, Fn fn)
{
  const MFace *mface = dm->faceArray(dm);
  const int totface = dm->faceCount(dm);
  for (int i = 0; i < totface; i++) {
    const MFace &f = mface[i];
    int &at = index[redir[gpu_mat_slot(f.mat_nr)]];
    const int n = f.v4 ? 6 : 3;
    fn(i, f, gpu_element_corners, n, at);
    at += n * components;
  }
}

static int gpu_face_vertex(const MFace &f, int corner)
{
  const int v[4] = {f.v1, f.v2, f.v3, f.v4};
  return v[corner];
}

static void gpu_copy_vertex(DerivedMesh *dm, void *varray, int *index, const int *redir,
                            const void * /*user*/)
{
  auto *out = static_cast<float *>(varray);
  const MVert *mvert = dm->vertArray(dm);
  gpu_faces_at_material_offsets(
      dm, index, redir, 3, [&](int, const MFace &f, const int *corners, int n, int at) {
        for (int j = 0; j < n; j++) {
          memcpy(&out[at + j * 3], mvert[gpu_face_vertex(f, corners[j])].co, sizeof(float) * 3);
        }
      });
  // Loose vertices follow the corners: with 6 corner elements they start at float 18. The draw
  // data is read from dm, so it must be stored there before the copy, as gpu_drawobject_verify
  // does.
  const GPUMeshDrawData *object = dm->drawData;
  const int totvert = dm->vertCount(dm);
  int loose = object->element_count * 3;
  for (int v = 0; v < totvert; v++) {
    if (object->indices[v].element >= object->element_count) {
      memcpy(&out[loose], mvert[v].co, sizeof(float) * 3);
      loose += 3;
    }
  }
}

static void gpu_copy_normal(DerivedMesh *dm, void *varray, int *index, const int *redir,
                            const void * /*user*/)
{
  auto *out = static_cast<float *>(varray);
  const MVert *mvert = dm->vertArray(dm);
  gpu_faces_at_material_offsets(
      dm, index, redir, 3, [&](int, const MFace &f, const int *corners, int n, int at) {
        if (f.flag & ME_FACE_SMOOTH) {
          for (int j = 0; j < n; j++) {
            const short *no = mvert[gpu_face_vertex(f, corners[j])].no;
            for (int c = 0; c < 3; c++) {
              out[at + j * 3 + c] = float(no[c]);
            }
          }
          return;
        }
        // A flat face repeats one normal for its 3 or 6 elements, which is possible because faces
        // do not share elements.
        float normal[3];
        if (f.v4) {
          QVI_v3_quad_normal(normal, mvert[f.v1].co, mvert[f.v2].co, mvert[f.v3].co,
                             mvert[f.v4].co);
        } else {
          QVI_v3_tri_normal(normal, mvert[f.v1].co, mvert[f.v2].co, mvert[f.v3].co);
        }
        for (int j = 0; j < n; j++) {
          memcpy(&out[at + j * 3], normal, sizeof(normal));
        }
      });
}

static void gpu_copy_uv(DerivedMesh *dm, void *varray, int *index, const int *redir,
                        const void * /*user*/)
{
  auto *out = static_cast<float *>(varray);
  const auto *tface = static_cast<const MTFace *>(dm->faceLayerArray(dm, CDMTFace));
  gpu_faces_at_material_offsets(
      dm, index, redir, 2, [&](int i, const MFace &, const int *corners, int n, int at) {
        for (int j = 0; j < n; j++) {
          memcpy(&out[at + j * 2], tface[i].uv[corners[j]], sizeof(float) * 2);
        }
      });
}

/* user: 3 bytes a corner, 4 corners a face. */
static void gpu_copy_color(DerivedMesh *dm, void *varray, int *index, const int *redir,
                           const void *user)
{
  auto *out = static_cast<unsigned char *>(varray);
  const auto *rgb = static_cast<const unsigned char *>(user);
  gpu_faces_at_material_offsets(
      dm, index, redir, 3, [&](int i, const MFace &, const int *corners, int n, int at) {
        for (int j = 0; j < n; j++) {
          // A triangle also takes 12 bytes in user, so corner 3 of face 2 is read from byte 33.
          memcpy(&out[at + j * 3], &rgb[i * 12 + corners[j] * 3], 3);
        }
      });
}

// Each end of an edge refers to its vertex's first element in the vertex buffer. Loose vertices
// have an element too, so an edge without faces still gets valid indices. Edges have no material,
// so the offsets go unread.
static void gpu_copy_edge(DerivedMesh *dm, void *varray, int * /*index*/, const int * /*redir*/,
                          const void * /*user*/)
{
  auto *out = static_cast<unsigned int *>(varray);
  const MEdge *medge = dm->edgeArray(dm);
  const GPUIndexLink *indices = dm->drawData->indices;
  const int totedge = dm->edgeCount(dm);
  for (int i = 0; i < totedge; i++) {
    out[i * 2] = unsigned(indices[medge[i].v1].element);
    out[i * 2 + 1] = unsigned(indices[medge[i].v2].element);
  }
}

static void gpu_copy_uvedge(DerivedMesh *dm, void *varray, int * /*index*/, const int * /*redir*/,
                            const void * /*user*/)
{
  auto *out = static_cast<float *>(varray);
  const MFace *mface = dm->faceArray(dm);
  const auto *tface = static_cast<const MTFace *>(dm->faceLayerArray(dm, CDMTFace));
  const int totface = dm->faceCount(dm);
  // Every side is stored on its own as two UV pairs, the last one running back to corner 0, so
  // sides shared by neighbouring faces appear twice.
  for (int i = 0; i < totface; i++) {
    const int sides = mface[i].v4 ? 4 : 3;
    for (int e = 0; e < sides; e++) {
      memcpy(out, tface[i].uv[e], sizeof(float) * 2);
      memcpy(out + 2, tface[i].uv[(e + 1) % sides], sizeof(float) * 2);
      out += 4;
    }
  }
}

static int gpu_uvedge_size(DerivedMesh *dm)
{
  const MFace *mface = dm->faceArray(dm);
  const int totface = dm->faceCount(dm);
  int size = 0;
  for (int i = 0; i < totface; i++) {
    // A side has 2 ends of 2 floats, 16 bytes, which makes 64 for a quad and 48 for a triangle.
    // The sum must match what gpu_copy_uvedge writes.
    size += mface[i].v4 ? 64 : 48;
  }
  return size;
}

/* The draw data, or null when it is legacy. */
static GPUMeshDrawData *gpu_drawobject_usable(DerivedMesh *dm)
{
  GPUMeshDrawData *object = gpu_drawobject_verify(dm);
  return object->legacy ? nullptr : object;
}

static bool gpu_make_vertices(DerivedMesh *dm)
{
  GPUMeshDrawData *object = gpu_drawobject_usable(dm);
  if (object && !object->vertices) {
    object->vertices = gpu_buffer_setup(
        dm, object, (object->element_count + object->loose_vertex_count) * 12,
        GL_ARRAY_BUFFER_ARB, nullptr, gpu_copy_vertex, 3);
  }
  return object && object->vertices;
}

void GPU_vertex_setup(DerivedMesh *dm)
{
  if (!gpu_make_vertices(dm)) {
    return;
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, dm->drawData->vertices->id);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  gpu_bind_state |= GPU_STATE_VERTEX;
}

void GPU_normal_setup(DerivedMesh *dm)
{
  GPUMeshDrawData *object = gpu_drawobject_usable(dm);
  if (object && !object->normals) {
    object->normals = gpu_buffer_setup(dm, object, object->element_count * 12,
                                       GL_ARRAY_BUFFER_ARB, nullptr, gpu_copy_normal, 3);
  }
  if (!object || !object->normals) {
    return;
  }
  glEnableClientState(GL_NORMAL_ARRAY);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, object->normals->id);
  glNormalPointer(GL_FLOAT, 0, nullptr);
  gpu_bind_state |= GPU_STATE_NORMAL;
}

void GPU_uv_setup(DerivedMesh *dm)
{
  GPUMeshDrawData *object = gpu_drawobject_usable(dm);
  if (object && !object->uv && dm->faceLayerArray(dm, CDMTFace)) {
    object->uv = gpu_buffer_setup(dm, object, object->element_count * 12, GL_ARRAY_BUFFER_ARB,
                                  nullptr, gpu_copy_uv, 2);
  }
  if (!object || !object->uv) {
    return;
  }
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, object->uv->id);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  gpu_bind_state |= GPU_STATE_TEXCOORD;
}

static void gpu_bind_colors(GPUMeshDrawData *object)
{
  glEnableClientState(GL_COLOR_ARRAY);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, object->colors->id);
  glColorPointer(3, GL_UNSIGNED_BYTE, 0, nullptr);
  gpu_bind_state |= GPU_STATE_COLOR;
}

void GPU_color_setup(DerivedMesh *dm)
{
  GPUMeshDrawData *object = gpu_drawobject_usable(dm);
  if (object && !object->colors) {
    const int kinds[3] = {CDIDMCol, CDWeightMCol, CDMCol};
    // The first layer present wins, in the order listed, and color_type notes which. Later calls
    // keep the colours already built, even if the layers have changed since, until an upload
    // replaces them or the draw data is freed.
    for (int kind : kinds) {
      const auto *mcol = static_cast<const unsigned char *>(dm->faceLayerArray(dm, kind));
      if (!mcol) {
        continue;
      }
      const int totface = dm->faceCount(dm);
      auto *rgb = static_cast<unsigned char *>(MEM_alloc_block(
          size_t(totface > 0 ? totface : 1) * 12, "GPU_buffer_color"));
      // Repacks 4 bytes a corner into 3: bytes 3, 2 and 1 become red, green and blue, and byte 0
      // is dropped.
      for (int i = 0; i < totface * 4; i++) {
        rgb[i * 3] = mcol[i * 4 + 3];
        rgb[i * 3 + 1] = mcol[i * 4 + 2];
        rgb[i * 3 + 2] = mcol[i * 4 + 1];
      }
      object->color_type = kind;
      object->colors = gpu_buffer_setup(dm, object, object->element_count * 3,
                                        GL_ARRAY_BUFFER_ARB, rgb, gpu_copy_color, 3);
      MEM_free_block(rgb);
      break;
    }
  }
  if (!object || !object->colors) {
    return;
  }
  gpu_bind_colors(object);
}

/* stride: bytes a corner in data, of which the first three are RGB. */
static void gpu_color_upload(DerivedMesh *dm, const unsigned char *data, int stride)
{
  GPUMeshDrawData *object = gpu_drawobject_usable(dm);
  if (!object) {
    return;
  }
  // An upload replaces the colours each time. The old buffer goes to the pool first, where
  // gpu_buffer_setup can take it straight back for the new data.
  GPU_buffer_free(object->colors, nullptr);
  object->colors = nullptr;
  const unsigned char *rgb = data;
  unsigned char *packed = nullptr;
  if (stride != 3) {
    // data must cover 4 corners for every face, triangles included, because gpu_copy_color indexes
    // it that way.
    const int corners = dm->faceCount(dm) * 4;
    packed = static_cast<unsigned char *>(
        MEM_alloc_block(size_t(corners > 0 ? corners : 1) * 3, "GPU_buffer_color"));
    for (int i = 0; i < corners; i++) {
      memcpy(&packed[i * 3], &data[i * stride], 3);
    }
    rgb = packed;
  }
  object->colors = gpu_buffer_setup(dm, object, object->element_count * 3, GL_ARRAY_BUFFER_ARB,
                                    rgb, gpu_copy_color, 3);
  if (packed) {
    MEM_free_block(packed);
  }
  if (object->colors) {
    gpu_bind_colors(object);
  }
}

void GPU_color3_upload(DerivedMesh *dm, const unsigned char *data)
{
  gpu_color_upload(dm, data, 3);
}

void GPU_color4_upload(DerivedMesh *dm, const unsigned char *data)
{
  gpu_color_upload(dm, data, 4);
}

// Toggles the colour array without setting its pointer, so a colour set-up has to come before
// switching it on. The state bit avoids repeated GL calls and tells GPU_buffer_unbind what to end.
void GPU_color_switch(int on)
{
  if (on) {
    if (!(gpu_bind_state & GPU_STATE_COLOR)) {
      glEnableClientState(GL_COLOR_ARRAY);
    }
    gpu_bind_state |= GPU_STATE_COLOR;
  } else {
    if (gpu_bind_state & GPU_STATE_COLOR) {
      glDisableClientState(GL_COLOR_ARRAY);
    }
    gpu_bind_state &= ~GPU_STATE_COLOR;
  }
}

void GPU_edge_setup(DerivedMesh *dm)
{
  GPUMeshDrawData *object = gpu_drawobject_usable(dm);
  if (object && !object->edges) {
    object->edges = gpu_buffer_setup(dm, object, object->edge_count * 8,
                                     GL_ELEMENT_ARRAY_BUFFER_ARB, nullptr, gpu_copy_edge, 3);
  }
  // The edge indices refer to elements of the vertex buffer, so both buffers are needed. Making
  // the vertices can turn the mesh legacy at this point, and then nothing is bound.
  if (!object || !object->edges || !gpu_make_vertices(dm)) {
    return;
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, object->vertices->id);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, object->edges->id);
  gpu_bind_state |= GPU_STATE_VERTEX | GPU_STATE_ELEMENT;
}

void GPU_uvedge_setup(DerivedMesh *dm)
{
  GPUMeshDrawData *object = gpu_drawobject_usable(dm);
  if (object && !object->uvedges && dm->faceLayerArray(dm, CDMTFace)) {
    object->uvedges = gpu_buffer_setup(dm, object, gpu_uvedge_size(dm), GL_ARRAY_BUFFER_ARB,
                                       nullptr, gpu_copy_uvedge, 2);
  }
  if (!object || !object->uvedges) {
    return;
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, object->uvedges->id);
  glVertexPointer(2, GL_FLOAT, 0, nullptr);
  gpu_bind_state |= GPU_STATE_VERTEX;
}

/* ---- Generic attributes ---- */

int GPU_attrib_data_size(const GPUAttrib *data, int count)
{
  // Adds up the bytes of attributes packed without gaps: 3 floats and 4 unsigned bytes give 16,
  // with the bytes at offset 12. A type not listed adds 0.
  int size = 0;
  for (int i = 0; i < count; i++) {
    switch (data[i].type) {
      case GL_BYTE:
      case GL_UNSIGNED_BYTE:
        size += data[i].size;
        break;
      case GL_INT:
      case GL_UNSIGNED_INT:
      case GL_FLOAT:
        size += data[i].size * 4;
        break;
      default:
        break;
    }
  }
  return size;
}

static void gpu_attribs_disable()
{
  // The list ends at index -1 and has one slot beyond its capacity for that mark. Writing the mark
  // to slot 0 afterwards makes a second call do nothing.
  for (int i = 0; i < GPU_MAX_ATTRIB_LIST && gpu_attrib_list[i].index != -1; i++) {
    glDisableVertexAttribArrayARB(GLuint(gpu_attrib_list[i].index));
  }
  gpu_attrib_list[0].index = -1;
}

void GPU_interleaved_attrib_setup(GPUBuffer *buffer, const GPUAttrib *data, int count)
{
  // The attributes of the previous set-up end first, even for a null buffer, so passing null
  // switches them off.
  gpu_attribs_disable();
  if (!buffer) {
    return;
  }
  /* The list records at most its capacity; further descriptions are not bound. */
  if (count > GPU_MAX_ATTRIB_LIST) {
    count = GPU_MAX_ATTRIB_LIST;
  }
  const int stride = GPU_attrib_data_size(data, count);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer->id);
  intptr_t offset = 0;
  for (int i = 0; i < count; i++) {
    glEnableVertexAttribArrayARB(GLuint(data[i].index));
    glVertexAttribPointerARB(GLuint(data[i].index), data[i].size, GLenum(data[i].type), GL_TRUE,
                             stride, reinterpret_cast<const void *>(offset));
    offset += GPU_attrib_data_size(&data[i], 1);
    gpu_attrib_list[i] = data[i];
  }
  gpu_attrib_list[count].index = -1;
}

void GPU_buffer_unbind()
{
  if (gpu_bind_state & GPU_STATE_VERTEX) {
    glDisableClientState(GL_VERTEX_ARRAY);
  }
  if (gpu_bind_state & GPU_STATE_NORMAL) {
    glDisableClientState(GL_NORMAL_ARRAY);
  }
  if (gpu_bind_state & GPU_STATE_TEXCOORD) {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  if (gpu_bind_state & GPU_STATE_COLOR) {
    glDisableClientState(GL_COLOR_ARRAY);
  }
  if (gpu_bind_state & GPU_STATE_ELEMENT) {
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  }
  gpu_bind_state = 0;
  gpu_attribs_disable();
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

int GPU_buffer_legacy(DerivedMesh *dm)
{
  // The preference is tested first, so no draw data is built for a mesh that will not use buffers.
  if (QKE_userdef.gameflags & GPU_USER_DISABLE_VBO) {
    return 1;
  }
  return gpu_drawobject_verify(dm)->legacy;
}

// The null data discards the old content, so the caller has to write everything it will draw.
// GPU_buffer_unlock unmaps whatever is bound to GL_ARRAY_BUFFER_ARB, so no other buffer may be
// bound there in between. If mapping fails the result is null and the buffer stays bound.
void *GPU_buffer_lock(GPUBuffer *buffer)
{
  if (!buffer) {
    return nullptr;
  }
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer->id);
  glBufferDataARB(GL_ARRAY_BUFFER_ARB, buffer->size, nullptr, GL_STREAM_DRAW_ARB);
  return glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB);
}

void GPU_buffer_unlock(GPUBuffer *buffer)
{
  if (buffer) {
    glUnmapBufferARB(GL_ARRAY_BUFFER_ARB);
  }
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

// start counts indices of 4 bytes, so start 10 reads from byte 40. buffer is tested for null but
// not bound: the index buffer must already be bound, as GPU_edge_setup does for edges.
void GPU_buffer_draw_elements(GPUBuffer *buffer, int mode, int start, int count)
{
  if (!buffer) {
    return;
  }
  glDrawElements(GLenum(mode), count, GL_UNSIGNED_INT,
                 reinterpret_cast<const void *>(intptr_t(start) * 4));
}
