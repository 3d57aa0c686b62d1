/*
 * Builds, refills, draws and frees the OpenGL buffers of a leaf, which is either a set of mesh
 * faces or a set of square grids. The build functions write the indices once and create the vertex
 * buffer's name; the update functions write positions and normals and can be repeated. The mesh
 * build runs its own update, while a grid leaf needs GPU_update_grid_buffers before its first
 * draw. If a buffer cannot be made or mapped its name is 0, and GPU_draw_buffers draws from the
 * caller's arrays, which GPU_Buffers borrows and does not free.
 */
#include "GPU_buffers.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QVI_ghash.h"
#include "dmgrid_types.h"
#include "meshdata_types.h"

/* Mesh leaves: position, short normal, 2 bytes of padding. */
struct VertexBufferFormat {
  float co[3];
  short no[3];
  short pad;
};
static_assert(sizeof(VertexBufferFormat) == 20, "mesh vertex format is 20 bytes");

// Turns a mesh vertex into its place in the leaf's vertex buffer. A value of 0 or more is that
// place; a negative one counts on from the unique vertices: with uniq_verts 100, -1 gives 100 and
// -3 gives 102. The result has 16 bits, so a leaf must not hold more than 65536 vertices.
static unsigned short gpu_local_index(GHash *map, int vertex, int uniq_verts)
{
  const int value =
      int(intptr_t(QVI_ghash_lookup(map, reinterpret_cast<void *>(intptr_t(vertex)))));
  return static_cast<unsigned short>(value >= 0 ? value : uniq_verts - value - 1);
}

/* Binds *name to target, gives it size bytes and maps them; null after deleting the buffer (and
 * zeroing *name) when mapping fails. gpu_buffer_unmap ends a successful map. */
/* Without a GL context (a background run) the buffer entry points are not loaded: the leaves
 * then get no buffers and draw from the mesh arrays. */
static bool gpu_vbo_available()
{
  return glGenBuffersARB != nullptr && glBindBufferARB != nullptr && glMapBufferARB != nullptr;
}

static void *gpu_buffer_map(GLenum target, GLuint *name, size_t size)
{
  glBindBufferARB(target, *name);
  // Null data gives the buffer new storage with undefined content, so the caller has to write all
  // of it through the map.
  glBufferDataARB(target, GLsizeiptrARB(size), nullptr, GL_STATIC_DRAW_ARB);
  void *data = glMapBufferARB(target, GL_WRITE_ONLY_ARB);
  if (!data) {
    glDeleteBuffersARB(1, name);
    *name = 0;
    glBindBufferARB(target, 0);
  }
  return data;
}

static void gpu_buffer_unmap(GLenum target)
{
  glUnmapBufferARB(target);
  glBindBufferARB(target, 0);
}

GPU_Buffers *GPU_build_mesh_buffers(GHash *vert_map, MVert *mvert, MFace *mface, int *face_indices,
                                    int totface, int *vert_indices, int uniq_verts, int totvert)
{
  GPU_Buffers *buffers =
      static_cast<GPU_Buffers *>(MEM_alloc_block_zeroed(sizeof(GPU_Buffers), "GPU_Buffers"));
  buffers->index_type = GL_UNSIGNED_SHORT;

  unsigned int tottri = 0;
  for (int i = 0; i < totface; i++) {
    // A v4 of 0 marks a triangle, and a quad is split in two: 3 quads and 1 triangle give tottri
    // 7, or 21 indices.
    tottri += mface[face_indices[i]].v4 ? 2 : 1;
  }

  if (gpu_vbo_available()) {
    glGenBuffersARB(1, &buffers->index_buf);
  }
  if (buffers->index_buf) {
    auto *tri_data = static_cast<unsigned short *>(gpu_buffer_map(
        GL_ELEMENT_ARRAY_BUFFER_ARB, &buffers->index_buf, sizeof(unsigned short) * tottri * 3));
    if (tri_data) {
      for (int i = 0; i < totface; i++) {
        const MFace &f = mface[face_indices[i]];
        const int v[3] = {f.v1, f.v2, f.v3};
        for (int j = 0; j < 3; j++) {
          *tri_data++ = gpu_local_index(vert_map, v[j], uniq_verts);
        }
        if (f.v4) {
          // The order v4, v1, v3 goes round the quad the same way as v1, v2, v3, so both halves
          // face the same side.
          const int q[3] = {f.v4, f.v1, f.v3};
          for (int j = 0; j < 3; j++) {
            *tri_data++ = gpu_local_index(vert_map, q[j], uniq_verts);
          }
        }
      }
      gpu_buffer_unmap(GL_ELEMENT_ARRAY_BUFFER_ARB);
    }
  }

  // Tested again because gpu_buffer_map zeroes the name on failure, and drawing from buffers needs
  // both of them.
  if (buffers->index_buf) {
    glGenBuffersARB(1, &buffers->vert_buf);
  }
  GPU_update_mesh_buffers(buffers, mvert, vert_indices, totvert);

  buffers->tot_tri = tottri;
  buffers->mface = mface;
  buffers->face_indices = face_indices;
  buffers->totface = totface;
  return buffers;
}

// vert_indices must list the vertices in the order that gpu_local_index numbers them. Once a
// failed map has zeroed vert_buf, later calls just store mvert, which drawing without buffers
// reads.
void GPU_update_mesh_buffers(GPU_Buffers *buffers, MVert *mvert, int *vert_indices, int totvert)
{
  if (buffers->vert_buf) {
    auto *data = static_cast<VertexBufferFormat *>(gpu_buffer_map(
        GL_ARRAY_BUFFER_ARB, &buffers->vert_buf, sizeof(VertexBufferFormat) * totvert));
    if (data) {
      for (int i = 0; i < totvert; i++) {
        const MVert &v = mvert[vert_indices[i]];
        VertexBufferFormat &out = data[i];
        memcpy(out.co, v.co, sizeof(float) * 3);
        memcpy(out.no, v.no, sizeof(short) * 3);
        out.pad = 0;
      }
      gpu_buffer_unmap(GL_ARRAY_BUFFER_ARB);
    }
  }
  buffers->mvert = mvert;
}

/* Writes the (a + 1, a, b, b + 1) quads of every grid. */
template <typename T> static void gpu_fill_grid_quads(T *quad_data, int totgrid, int gridsize)
{
  for (int k = 0; k < totgrid; k++) {
    // Each grid takes gridsize * gridsize consecutive points. With gridsize 3, grid 1 starts at 9
    // and its first quad is 10, 9, 12, 13.
    const int first = k * gridsize * gridsize;
    for (int j = 0; j < gridsize - 1; j++) {
      for (int i = 0; i < gridsize - 1; i++) {
        const int a = first + j * gridsize + i;
        const int b = first + (j + 1) * gridsize + i;
        *quad_data++ = T(a + 1);
        *quad_data++ = T(a);
        *quad_data++ = T(b);
        *quad_data++ = T(b + 1);
      }
    }
  }
}

GPU_Buffers *GPU_build_grid_buffers(DMGridPoint ** /*grids*/, int * /*grid_indices*/, int totgrid,
                                    int gridsize)
{
  GPU_Buffers *buffers =
      static_cast<GPU_Buffers *>(MEM_alloc_block_zeroed(sizeof(GPU_Buffers), "GPU_Buffers"));
  const unsigned int totquad = unsigned(totgrid) * unsigned(gridsize - 1) * unsigned(gridsize - 1);

  if (gpu_vbo_available()) {
    glGenBuffersARB(1, &buffers->index_buf);
  }
  if (buffers->index_buf) {
    // The number of points decides the index width: 226 grids of 17 by 17 have 65314 points and
    // use shorts, 227 have 65603 and need ints. index_type keeps the choice for the draw call.
    const bool wide = size_t(totgrid) * gridsize * gridsize > 65535;
    buffers->index_type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const size_t index_size = wide ? sizeof(unsigned int) : sizeof(unsigned short);
    void *quad_data =
        gpu_buffer_map(GL_ELEMENT_ARRAY_BUFFER_ARB, &buffers->index_buf, index_size * 4 * totquad);
    if (quad_data) {
      if (wide) {
        gpu_fill_grid_quads(static_cast<unsigned int *>(quad_data), totgrid, gridsize);
      } else {
        gpu_fill_grid_quads(static_cast<unsigned short *>(quad_data), totgrid, gridsize);
      }
      gpu_buffer_unmap(GL_ELEMENT_ARRAY_BUFFER_ARB);
    }
  }
  if (buffers->index_buf) {
    glGenBuffersARB(1, &buffers->vert_buf);
  }
  buffers->tot_quad = totquad;
  return buffers;
}

// Crosses the diagonals v1 - v3 and v2 - v4, which works for bent quads too. A result of almost no
// length is not divided, so a collapsed quad gives a normal near zero instead of a division by
// zero.
static void gpu_quad_normal(float n[3], const float v1[3], const float v2[3], const float v3[3],
                            const float v4[3])
{
  const float d1[3] = {v1[0] - v3[0], v1[1] - v3[1], v1[2] - v3[2]};
  const float d2[3] = {v2[0] - v4[0], v2[1] - v4[1], v2[2] - v4[2]};
  n[0] = d1[1] * d2[2] - d1[2] * d2[1];
  n[1] = d1[2] * d2[0] - d1[0] * d2[2];
  n[2] = d1[0] * d2[1] - d1[1] * d2[0];
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len > 1e-35f) {
    n[0] /= len;
    n[1] /= len;
    n[2] /= len;
  }
}

void GPU_update_grid_buffers(GPU_Buffers *buffers, DMGridPoint **grids, int *grid_indices,
                             int totgrid, int gridsize, int smooth)
{
  if (buffers->vert_buf) {
    const size_t gridpoints = size_t(gridsize) * gridsize;
    auto *data = static_cast<DMGridPoint *>(gpu_buffer_map(
        GL_ARRAY_BUFFER_ARB, &buffers->vert_buf, sizeof(DMGridPoint) * gridpoints * totgrid));
    if (data) {
      for (int i = 0; i < totgrid; i++) {
        const DMGridPoint *grid = grids[grid_indices[i]];
        memcpy(data, grid, sizeof(DMGridPoint) * gridpoints);
        if (!smooth) {
          for (int y = 0; y < gridsize - 1; y++) {
            for (int x = 0; x < gridsize - 1; x++) {
              float n[3];
              gpu_quad_normal(n, grid[(y + 1) * gridsize + x].co,
                              grid[(y + 1) * gridsize + x + 1].co, grid[y * gridsize + x + 1].co,
                              grid[y * gridsize + x].co);
              // Flat shading of GL_QUADS takes the normal of the fourth vertex, which is b + 1 in
              // gpu_fill_grid_quads, so the face normal goes there. With gridsize 3 the first quad
              // writes point 4. No two quads of a grid share that corner, so none overwrites
              // another.
              memcpy(data[(y + 1) * gridsize + x + 1].no, n, sizeof(n));
            }
          }
        }
        data += gridpoints;
      }
      gpu_buffer_unmap(GL_ARRAY_BUFFER_ARB);
    }
  }
  buffers->grids = grids;
  buffers->grid_indices = grid_indices;
  buffers->totgrid = totgrid;
  buffers->gridsize = gridsize;
}

void GPU_draw_buffers(GPU_Buffers *buffers)
{
  if (buffers->vert_buf && buffers->index_buf) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // Binding comes before the pointer calls, whose addresses then mean offsets into the bound
    // buffer; 12 skips the three position floats in both layouts.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers->vert_buf);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers->index_buf);
    if (buffers->tot_quad) {
      glVertexPointer(3, GL_FLOAT, sizeof(DMGridPoint), nullptr);
      glNormalPointer(GL_FLOAT, sizeof(DMGridPoint), reinterpret_cast<void *>(12));
      glDrawElements(GL_QUADS, GLsizei(buffers->tot_quad * 4), buffers->index_type, nullptr);
    } else {
      glVertexPointer(3, GL_FLOAT, sizeof(VertexBufferFormat), nullptr);
      glNormalPointer(GL_SHORT, sizeof(VertexBufferFormat), reinterpret_cast<void *>(12));
      glDrawElements(GL_TRIANGLES, GLsizei(buffers->tot_tri * 3), buffers->index_type, nullptr);
    }
    // With a buffer left bound, later pointer calls for plain arrays would have their addresses
    // taken as offsets.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
  } else if (buffers->totface) {
    for (int i = 0; i < buffers->totface; i++) {
      const MFace &f = buffers->mface[buffers->face_indices[i]];
      glBegin(f.v4 ? GL_QUADS : GL_TRIANGLES);
      const int v[4] = {f.v1, f.v2, f.v3, f.v4};
      for (int j = 0; j < (f.v4 ? 4 : 3); j++) {
        glNormal3sv(buffers->mvert[v[j]].no);
        glVertex3fv(buffers->mvert[v[j]].co);
      }
      glEnd();
    }
  } else if (buffers->totgrid) {
    const int gridsize = buffers->gridsize;
    for (int i = 0; i < buffers->totgrid; i++) {
      const DMGridPoint *grid = buffers->grids[buffers->grid_indices[i]];
      for (int y = 0; y < gridsize - 1; y++) {
        // Each row of cells is one strip that alternates between rows y and y + 1: gridsize 17
        // sends 34 vertices for 16 quads.
        glBegin(GL_QUAD_STRIP);
        for (int x = 0; x < gridsize; x++) {
          const DMGridPoint &a = grid[y * gridsize + x];
          const DMGridPoint &b = grid[(y + 1) * gridsize + x];
          glNormal3fv(a.no);
          glVertex3fv(a.co);
          glNormal3fv(b.no);
          glVertex3fv(b.co);
        }
        glEnd();
      }
    }
  }
}

void GPU_free_buffers(GPU_Buffers *buffers)
{
  if (!buffers) {
    return;
  }
  if (buffers->vert_buf) {
    glDeleteBuffersARB(1, &buffers->vert_buf);
  }
  if (buffers->index_buf) {
    glDeleteBuffersARB(1, &buffers->index_buf);
  }
  MEM_free_block(buffers);
}
