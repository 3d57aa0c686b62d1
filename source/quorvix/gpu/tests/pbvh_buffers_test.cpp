/*
 * Builds mesh and grid buffers, reads them back from GL and compares them with values worked out
 * by hand. The mesh test covers the mapping from mesh vertices to local ones; the grid tests cover
 * quad indices, index width and flat normals. Two of the tests also draw, to see that GL reports
 * no error.
 */
#include "GPU_buffers.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "QVI_ghash.h"
#include "dmgrid_types.h"
#include "gpu_test_context.h"
#include "meshdata_types.h"

using GPUPbvhBuffersTest = GPUContextTest;

// T must match the buffer's index_type, or the bytes are cut up wrongly. The binding is reset so
// that it does not affect a later draw.
template <typename T> static std::vector<T> read_indices(const GPU_Buffers *buffers, size_t count)
{
  std::vector<T> out(count);
  glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers->index_buf);
  glGetBufferSubDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0, sizeof(T) * count, out.data());
  glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  return out;
}

TEST_F(GPUPbvhBuffersTest, QuadFaceGivesTwoTriangles)
{
  MVert verts[5] = {};
  for (int i = 0; i < 5; i++) {
    verts[i].co[0] = float(i);
    verts[i].no[2] = 32767;
  }
  MFace faces[1] = {};
  faces[0].v1 = 1;
  faces[0].v2 = 2;
  faces[0].v3 = 3;
  faces[0].v4 = 4;
  int face_indices[1] = {0};
  /* Vertices 1..3 are owned (local 0..2), vertex 4 is the first shared one. */
  GHash *map = QVI_ghash_create(QVI_ghash_int_hash, QVI_ghash_ptr_compare, "test map");
  for (int v = 1; v <= 3; v++) {
    // Key and value are integers stored in the pointers themselves, so deleting the map needs no
    // free functions. The -1 given to vertex 4 marks the first shared vertex, which lands after
    // the 3 owned ones at local index 3.
    QVI_ghash_insert(map, reinterpret_cast<void *>(intptr_t(v)),
                     reinterpret_cast<void *>(intptr_t(v - 1)));
  }
  QVI_ghash_insert(map, reinterpret_cast<void *>(intptr_t(4)),
                   reinterpret_cast<void *>(intptr_t(-1)));
  int vert_indices[4] = {1, 2, 3, 4};
  GPU_Buffers *buffers =
      GPU_build_mesh_buffers(map, verts, faces, face_indices, 1, vert_indices, 3, 4);
  QVI_ghash_delete(map, nullptr, nullptr);
  ASSERT_NE(buffers, nullptr);
  ASSERT_NE(buffers->index_buf, 0u);
  ASSERT_NE(buffers->vert_buf, 0u);
  EXPECT_EQ(buffers->tot_tri, 2u);
  EXPECT_EQ(buffers->index_type, unsigned(GL_UNSIGNED_SHORT));
  EXPECT_EQ(read_indices<unsigned short>(buffers, 6),
            (std::vector<unsigned short>{0, 1, 2, 3, 0, 2}));

  std::vector<unsigned char> vbo(20 * 4);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers->vert_buf);
  glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, vbo.size(), vbo.data());
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  float x = 0;
  short nz = 0;
  // A vertex takes 20 bytes: three floats, then the normal's shorts. Local vertex 3 starts at byte
  // 60 and its normal z is at 60 + 12 + 2 * 2 = 76.
  memcpy(&x, &vbo[20 * 3], sizeof(float));
  memcpy(&nz, &vbo[20 * 3 + 16], sizeof(short));
  EXPECT_EQ(x, 4.0f);
  EXPECT_EQ(nz, 32767);
  GPU_draw_buffers(buffers);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GPU_free_buffers(buffers);
  GPU_free_buffers(nullptr);
}

TEST_F(GPUPbvhBuffersTest, GridQuadsAndIndexWidth)
{
  // A 3 x 3 grid has 2 * 2 quads, so two grids give 8 quads and 32 indices. The second grid's
  // indices begin at entry 16 and are offset by its first vertex, 9.
  GPU_Buffers *two = GPU_build_grid_buffers(nullptr, nullptr, 2, 3);
  ASSERT_NE(two->index_buf, 0u);
  EXPECT_EQ(two->tot_quad, 8u);
  EXPECT_EQ(two->index_type, unsigned(GL_UNSIGNED_SHORT));
  std::vector<unsigned short> quads = read_indices<unsigned short>(two, 32);
  EXPECT_EQ(std::vector<unsigned short>(quads.begin(), quads.begin() + 4),
            (std::vector<unsigned short>{1, 0, 3, 4}));
  EXPECT_EQ(std::vector<unsigned short>(quads.begin() + 16, quads.begin() + 20),
            (std::vector<unsigned short>{10, 9, 12, 13}));
  GPU_free_buffers(two);

  // 61 grids of 33 * 33 points make 66429 vertices, more than 16-bit indices can reach, so the
  // type widens. The last index is 66428.
  GPU_Buffers *big = GPU_build_grid_buffers(nullptr, nullptr, 61, 33);
  EXPECT_EQ(big->tot_quad, 62464u);
  EXPECT_EQ(big->index_type, unsigned(GL_UNSIGNED_INT));
  std::vector<unsigned int> wide = read_indices<unsigned int>(big, 62464 * 4);
  EXPECT_EQ(wide.back(), 60u * 33 * 33 + 32 * 33 + 32);
  GPU_free_buffers(big);
}

TEST_F(GPUPbvhBuffersTest, FlatGridNormalsKeepTheFirstRowAndColumn)
{
  const int size = 3;
  std::vector<DMGridPoint> grid(size * size);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      DMGridPoint &p = grid[y * size + x];
      p.co[0] = float(x);
      p.co[1] = float(y);
      p.co[2] = 0.0f;
      p.no[0] = 7.0f;
      p.no[1] = 7.0f;
      p.no[2] = 7.0f;
    }
  }
  DMGridPoint *grids[1] = {grid.data()};
  int grid_indices[1] = {0};
  GPU_Buffers *buffers = GPU_build_grid_buffers(grids, grid_indices, 1, size);
  ASSERT_NE(buffers->vert_buf, 0u);
  GPU_update_grid_buffers(buffers, grids, grid_indices, 1, size, 0);
  std::vector<DMGridPoint> back(size * size);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers->vert_buf);
  glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, sizeof(DMGridPoint) * back.size(), back.data());
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const DMGridPoint &p = back[y * size + x];
      // A flat quad takes its normal from its last vertex, the corner at x + 1, y + 1. Points with
      // x or y 0 are no quad's last vertex and keep the marker 7.
      if (x == 0 || y == 0) {
        EXPECT_EQ(p.no[0], 7.0f);
      } else {
        EXPECT_EQ(p.no[0], 0.0f);
        EXPECT_NEAR(std::abs(p.no[2]), 1.0f, 1e-6f);
      }
    }
  }
  GPU_draw_buffers(buffers);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GPU_free_buffers(buffers);
}
