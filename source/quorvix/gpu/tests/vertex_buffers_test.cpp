/*
 * Checks the vertex buffer layer from its buffer pool up to drawn pixels. mesh_of makes small
 * meshes whose positions and normals encode the vertex number, a setup or upload call fills
 * dm->drawData, and the tests read the GL buffers back and compare the contents. Elements are
 * triangle corners grouped by material, with a quad split into corners 0 1 2 and 2 3 0. Setup
 * calls can leave client arrays enabled, so GPU_buffer_unbind has to follow before that state is
 * checked again. Releasing a mesh hands its buffers to the global pool, which the fixture empties.
 */
#include "GPU_vertex_buffers.h"

#include <GL/glew.h>

#include <cstring>
#include <vector>

#include "GPU_extensions.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_global.h"
#include "gpu_intern.h"
#include "gpu_test_context.h"
#include "meshdata_types.h"
#include "userdef_types.h"

class GPUVertexBufferTest : public GPUContextTest
{
protected:
  // The arrays are switched off before their buffers are deleted. A null pool means the global
  // one, here and in the other pool calls.
  void TearDown() override
  {
    GPU_buffer_unbind();
    GPU_buffer_pool_free(nullptr);
  }
};

static int dm_pool_count()
{
  // The global pool may not exist yet, which counts as empty.
  const GPUBufferPool *pool = gpu_buffer_pool_global();
  return pool ? pool->count : 0;
}

// The count is in elements of T, not bytes. Reading resets the target's binding to 0 but leaves
// the array pointers alone, as GL keeps the buffer of each pointer separately.
template <typename T>
static std::vector<T> read_buffer(const GPUBuffer *buffer, size_t count,
                                  GLenum target = GL_ARRAY_BUFFER_ARB)
{
  std::vector<T> out(count);
  glBindBufferARB(target, buffer->id);
  glGetBufferSubDataARB(target, 0, GLsizeiptrARB(sizeof(T) * count), out.data());
  glBindBufferARB(target, 0);
  return out;
}

static int gl_buffer_size(const GPUBuffer *buffer)
{
  // Starts at -1 so that a query that writes nothing cannot pass for a size.
  GLint size = -1;
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer->id);
  glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  return size;
}

TEST_F(GPUVertexBufferTest, PoolReusesExactThenNearSizes)
{
  struct Case {
    const char *name;
    std::vector<int> pooled; /* freed in this order */
    int ask;
    int reused; /* index into pooled, -1: a new buffer */
  };
  // A pooled buffer fits when it is at least the size asked for and less than twice that: for
  // 1000, 1200 wins over 1500, while 2000 and 900 do not qualify. An exact match wins even when it
  // was freed earlier than a near one.
  const Case cases[] = {
      {"smallest of the near sizes", {1500, 1200}, 1000, 1},
      {"more than twice as large", {2500}, 1000, -1},
      {"exactly twice as large", {2000}, 1000, -1},
      {"exact size before a nearer one", {1000, 1100}, 1000, 0},
      {"smaller buffers never", {900}, 1000, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GPUBufferPool *pool = GPU_buffer_pool_new();
    std::vector<GPUBuffer *> made;
    // All are allocated before any is freed, otherwise a later request could be served by an
    // earlier buffer.
    for (int size : c.pooled) {
      made.push_back(GPU_buffer_alloc(size, pool));
      ASSERT_NE(made.back(), nullptr);
      EXPECT_EQ(gl_buffer_size(made.back()), size);
    }
    for (GPUBuffer *b : made) {
      GPU_buffer_free(b, pool);
    }
    ASSERT_EQ(pool->count, int(made.size()));
    EXPECT_EQ(pool->buffers[0], made.back()) << "the last freed is first";
    GPUBuffer *got = GPU_buffer_alloc(c.ask, pool);
    ASSERT_NE(got, nullptr);
    if (c.reused >= 0) {
      EXPECT_EQ(got, made[c.reused]);
      EXPECT_EQ(pool->count, int(made.size()) - 1);
    } else {
      EXPECT_EQ(got->size, c.ask);
      EXPECT_EQ(gl_buffer_size(got), c.ask);
      EXPECT_EQ(pool->count, int(made.size()));
    }
    GPU_buffer_free(got, pool);
    GPU_buffer_pool_free(pool);
  }
}

TEST_F(GPUVertexBufferTest, NinthFreeDeletesTheOldest)
{
  GPUBufferPool *pool = GPU_buffer_pool_new();
  std::vector<GPUBuffer *> made;
  for (int i = 0; i < 9; i++) {
    made.push_back(GPU_buffer_alloc(64 + i, pool));
  }
  // Copied out now, as the ninth free removes this buffer.
  const unsigned int oldest = made[0]->id;
  for (GPUBuffer *b : made) {
    GPU_buffer_free(b, pool);
  }
  EXPECT_EQ(pool->count, GPU_BUFFER_POOL_SLOTS);
  EXPECT_FALSE(glIsBufferARB(oldest));
  EXPECT_EQ(pool->buffers[0], made[8]);
  // Eight slots, newest first: made[8] is in slot 0 and made[1] in slot 7, the next to go.
  EXPECT_EQ(pool->buffers[7], made[1]);
  const unsigned int second = made[1]->id;
  GPU_buffer_pool_delete_last(pool);
  EXPECT_EQ(pool->count, 7);
  EXPECT_FALSE(glIsBufferARB(second));
  GPU_buffer_free(nullptr, pool);
  EXPECT_EQ(pool->count, 7);
  GPU_buffer_pool_free(pool);
  GPU_buffer_pool_delete_last(nullptr);
}

/* Faces of vertices on the xy grid (vertex i at (i, i * i, 0)). */
struct FaceSpec {
  // A last index of 0 means a triangle, so a quad must not have vertex 0 as its fourth corner.
  int v[4];
  short mat_nr;
  char flag;
};

static DerivedMesh *mesh_of(int totvert, const std::vector<FaceSpec> &faces,
                            const std::vector<std::pair<int, int>> &edges = {})
{
  DerivedMesh *dm = CDDM_new(totvert, int(edges.size()), int(faces.size()));
  MVert *mvert = CDDM_vert_array(dm);
  for (int i = 0; i < totvert; i++) {
    // The points lie on a parabola, so no three of them are in line and a flat normal exists for
    // each triangle. The normal (i, -i, 32767) tells the vertices apart as well.
    mvert[i].co[0] = float(i);
    mvert[i].co[1] = float(i * i);
    mvert[i].no[0] = short(i);
    mvert[i].no[1] = short(-i);
    mvert[i].no[2] = 32767;
  }
  MFace *mface = CDDM_face_array(dm);
  for (size_t i = 0; i < faces.size(); i++) {
    mface[i].v1 = faces[i].v[0];
    mface[i].v2 = faces[i].v[1];
    mface[i].v3 = faces[i].v[2];
    mface[i].v4 = faces[i].v[3];
    mface[i].mat_nr = faces[i].mat_nr;
    mface[i].flag = faces[i].flag;
  }
  MEdge *medge = CDDM_edge_array(dm);
  for (size_t i = 0; i < edges.size(); i++) {
    medge[i].v1 = edges[i].first;
    medge[i].v2 = edges[i].second;
  }
  return dm;
}

static std::vector<int> chain_of(const GPUMeshDrawData *object, int vertex)
{
  std::vector<int> out;
  // The first link sits in the array itself and further ones hang off next, so a vertex yields at
  // least one element.
  for (const GPUIndexLink *l = &object->indices[vertex]; l; l = l->next) {
    out.push_back(l->element);
  }
  return out;
}

TEST_F(GPUVertexBufferTest, TrianglesGroupedByMaterial)
{
  struct Material {
    // Both start and end count elements, with end exclusive.
    int start, end, mat_nr;
  };
  struct Case {
    const char *name;
    int totvert;
    std::vector<FaceSpec> faces;
    std::vector<Material> materials;
    std::vector<int> face_remap;
    int loose;
  };
  // In the second case the triangle is face 1 but has material -2, so it takes elements 0 to 2 and
  // the quad takes 3 to 8. face_remap has one entry per triangle and names the face it came from:
  // 1, 0, 0.
  const Case cases[] = {
      {"two quads with materials 0 and 1",
       6,
       {{{0, 1, 2, 3}, 0, 0}, {{1, 4, 5, 2}, 1, 0}},
       {{0, 6, 0}, {6, 12, 1}},
       {0, 0, 1, 1},
       0},
      {"materials in ascending number, not face order",
       5,
       {{{0, 1, 2, 3}, 3, 0}, {{1, 2, 4, 0}, -2, 0}},
       {{0, 3, -2}, {3, 9, 3}},
       {1, 0, 0},
       0},
      {"a vertex used by no face", 4, {{{0, 1, 2, 0}, 0, 0}}, {{0, 3, 0}}, {0}, 1},
      {"no faces", 2, {}, {}, {}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DerivedMesh *dm = mesh_of(c.totvert, c.faces);
    GPUMeshDrawData *object = GPU_drawobject_new(dm);
    // Attached by hand, since GPU_drawobject_new is called directly here; the release below then
    // finds it.
    dm->drawData = object;
    ASSERT_EQ(object->material_count, int(c.materials.size()));
    for (size_t i = 0; i < c.materials.size(); i++) {
      EXPECT_EQ(object->materials[i].start, c.materials[i].start);
      EXPECT_EQ(object->materials[i].end, c.materials[i].end);
      EXPECT_EQ(object->materials[i].mat_nr, c.materials[i].mat_nr);
    }
    const int elements = c.materials.empty() ? 0 : c.materials.back().end;
    EXPECT_EQ(object->element_count, elements);
    EXPECT_EQ(std::vector<int>(object->face_remap, object->face_remap + elements / 3),
              c.face_remap);
    EXPECT_EQ(object->loose_vertex_count, c.loose);
    EXPECT_EQ(object->vertex_count, c.totvert);
    dm->release(dm); /* frees the draw data through the GPU layer's slot */
  }
}

TEST_F(GPUVertexBufferTest, IndexChainsAndLooseVertices)
{
  /* Vertex 1 and 2 are shared; vertex 6 is loose. */
  DerivedMesh *dm = mesh_of(7, {{{0, 1, 2, 3}, 0, 0}, {{1, 4, 5, 2}, 1, 0}});
  GPU_vertex_setup(dm);
  GPUMeshDrawData *object = dm->drawData;
  ASSERT_NE(object, nullptr);
  // The first quad fills elements 0 to 5 with vertices 0 1 2 2 3 0 and the second fills 6 to 11
  // with 1 4 5 5 2 1; vertex 1 is therefore at 1, 6 and 11.
  EXPECT_EQ(chain_of(object, 1), (std::vector<int>{1, 6, 11}));
  EXPECT_EQ(chain_of(object, 2), (std::vector<int>{2, 3, 10}));
  EXPECT_EQ(chain_of(object, 6), (std::vector<int>{12}));
  // Links beyond each vertex's first: one for vertex 0, two each for 1 and 2, one for 5. That is
  // the 12 elements less the 6 vertices in use.
  EXPECT_EQ(object->index_mem_used, 6);

  ASSERT_NE(object->vertices, nullptr);
  EXPECT_EQ(object->vertices->size, 13 * 12);
  std::vector<float> pos = read_buffer<float>(object->vertices, 13 * 3);
  /* Second triangle of the second quad: v5, v2, v1. */
  EXPECT_EQ(pos[9 * 3], 5.0f);
  EXPECT_EQ(pos[10 * 3 + 1], 4.0f);
  EXPECT_EQ(pos[11 * 3], 1.0f);
  EXPECT_EQ(pos[12 * 3], 6.0f) << "loose vertex after all elements";
  EXPECT_EQ(pos[12 * 3 + 1], 36.0f);
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  GLint bound = 0;
  // Asks for the buffer behind the vertex pointer, as read_buffer has already cleared the general
  // array binding.
  glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING_ARB, &bound);
  EXPECT_EQ(GLuint(bound), object->vertices->id);
  GPU_buffer_unbind();
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  dm->release(dm);
  EXPECT_EQ(dm_pool_count(), 1) << "released buffers wait in the pool";
}

TEST_F(GPUVertexBufferTest, NormalsSmoothFromVerticesFlatFromCorners)
{
  /* Face 0 flat in the xy plane (positions v0 (0,0) v1 (1,1) v2 (2,4)); face 1 smooth. */
  DerivedMesh *dm = mesh_of(4, {{{0, 1, 2, 0}, 0, 0}, {{1, 2, 3, 0}, 0, ME_FACE_SMOOTH}});
  GPU_normal_setup(dm);
  GPUMeshDrawData *object = dm->drawData;
  ASSERT_NE(object->normals, nullptr);
  EXPECT_EQ(object->normals->size, 6 * 12);
  EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
  std::vector<float> no = read_buffer<float>(object->normals, 6 * 3);
  for (int corner = 0; corner < 3; corner++) {
    SCOPED_TRACE(corner);
    // Vertices 1 and 2 have nonzero x and y in their own normals, so zeros here show that the face
    // normal was used.
    EXPECT_EQ(no[corner * 3], 0.0f);
    EXPECT_EQ(no[corner * 3 + 1], 0.0f);
    EXPECT_FLOAT_EQ(std::abs(no[corner * 3 + 2]), 1.0f);
  }
  /* Unscaled shorts: vertex 3's (3, -3, 32767). */
  EXPECT_EQ(no[5 * 3], 3.0f);
  EXPECT_EQ(no[5 * 3 + 1], -3.0f);
  EXPECT_EQ(no[5 * 3 + 2], 32767.0f);
  dm->release(dm);
}

TEST_F(GPUVertexBufferTest, UvsAndUvEdgesFromTheTextureFaceLayer)
{
  DerivedMesh *dm = mesh_of(5, {{{0, 1, 2, 3}, 1, 0}, {{0, 2, 4, 0}, 0, 0}});
  GPU_uv_setup(dm);
  GPU_uvedge_setup(dm);
  EXPECT_EQ(dm->drawData->uv, nullptr) << "no texture faces, no UV buffer";
  EXPECT_EQ(dm->drawData->uvedges, nullptr);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  // Dropping the draw data makes the next setup build it afresh with the new layer.
  GPU_drawobject_free(dm);

  auto *tface = static_cast<MTFace *>(DM_face_layer_add(dm, CDMTFace, CD_ZEROED, nullptr));
  for (int f = 0; f < 2; f++) {
    for (int c = 0; c < 4; c++) {
      // The u value is 10 * face + corner, so it names the place it came from.
      tface[f].uv[c][0] = float(f * 10 + c);
      tface[f].uv[c][1] = 0.5f;
    }
  }
  GPU_uv_setup(dm);
  GPUMeshDrawData *object = dm->drawData;
  ASSERT_NE(object->uv, nullptr);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  std::vector<float> uv = read_buffer<float>(object->uv, 9 * 2);
  /* The triangle (material 0) first, then the quad's corners 0 1 2 2 3 0. */
  const float u[9] = {10, 11, 12, 0, 1, 2, 2, 3, 0};
  for (int e = 0; e < 9; e++) {
    EXPECT_EQ(uv[e * 2], u[e]) << e;
  }

  GPU_uvedge_setup(dm);
  ASSERT_NE(object->uvedges, nullptr);
  // An edge is two ends of two floats, 16 bytes: four edges for the quad and three for the
  // triangle.
  EXPECT_EQ(object->uvedges->size, 64 + 48);
  std::vector<float> uvedge = read_buffer<float>(object->uvedges, 28);
  /* Face order: the quad's (0,1) (1,2) (2,3) (3,0), then the triangle's (0,1) (1,2) (2,0). */
  const float ends[14] = {0, 1, 1, 2, 2, 3, 3, 0, 10, 11, 11, 12, 12, 10};
  for (int i = 0; i < 14; i++) {
    EXPECT_EQ(uvedge[i * 2], ends[i]) << i;
  }
  dm->release(dm);
}

TEST_F(GPUVertexBufferTest, ColoursFromTheFirstColourLayer)
{
  struct Case {
    const char *name;
    std::vector<int> layers;
    int chosen;
  };
  const Case cases[] = {
      {"vertex colours", {CDMCol}, CDMCol},
      {"weight colours before vertex colours", {CDMCol, CDWeightMCol}, CDWeightMCol},
      {"ID colours first", {CDMCol, CDWeightMCol, CDIDMCol}, CDIDMCol},
      {"no colour layer", {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DerivedMesh *dm = mesh_of(4, {{{0, 1, 2, 3}, 0, 0}});
    for (int kind : c.layers) {
      auto *mcol = static_cast<unsigned char *>(DM_face_layer_add(dm, kind, CD_ZEROED, nullptr));
      for (int corner = 0; corner < 4; corner++) {
        unsigned char *col = &mcol[corner * 4];
        col[0] = 255;
        // Byte 1 carries the layer kind and byte 2 the corner, so the buffer shows which layer was
        // picked. Byte 0 is not copied, so its 255 must not turn up.
        col[1] = static_cast<unsigned char>(kind);
        col[2] = static_cast<unsigned char>(corner);
        col[3] = 100;
      }
    }
    GPU_color_setup(dm);
    GPUMeshDrawData *object = dm->drawData;
    if (!c.chosen) {
      EXPECT_EQ(object->colors, nullptr);
      EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    } else {
      ASSERT_NE(object->colors, nullptr);
      EXPECT_EQ(object->color_type, c.chosen);
      EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
      std::vector<unsigned char> rgb = read_buffer<unsigned char>(object->colors, 18);
      /* Bytes 3, 2, 1 of each corner; corners 0 1 2 2 3 0. */
      const int corners[6] = {0, 1, 2, 2, 3, 0};
      for (int e = 0; e < 6; e++) {
        EXPECT_EQ(rgb[e * 3], 100);
        EXPECT_EQ(rgb[e * 3 + 1], corners[e]);
        EXPECT_EQ(rgb[e * 3 + 2], c.chosen);
      }
    }
    // Without this, the colour array of one case would still be enabled in the case without a
    // layer.
    GPU_buffer_unbind();
    dm->release(dm);
  }
}

TEST_F(GPUVertexBufferTest, UploadedColoursReplaceTheBuffer)
{
  DerivedMesh *dm = mesh_of(5, {{{0, 1, 2, 0}, 0, 0}, {{1, 2, 3, 4}, 0, 0}});
  // Four corners of three bytes per face, even for a triangle, whose unused fourth corner, the
  // three zeros, is skipped. Splitting the quad into 0 1 2 2 3 0 repeats 17 18 19 and 11 12 13.
  const unsigned char rgb3[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,
                                  11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
  GPU_color3_upload(dm, rgb3);
  GPUMeshDrawData *object = dm->drawData;
  ASSERT_NE(object->colors, nullptr);
  const GPUBuffer *first = object->colors;
  std::vector<unsigned char> got = read_buffer<unsigned char>(object->colors, 27);
  const std::vector<unsigned char> want3 = {1,  2,  3,  4,  5,  6,  7,  8,  9,
                                            11, 12, 13, 14, 15, 16, 17, 18, 19,
                                            17, 18, 19, 20, 21, 22, 11, 12, 13};
  EXPECT_EQ(got, want3);

  unsigned char rgb4[32];
  for (int i = 0; i < 32; i++) {
    rgb4[i] = static_cast<unsigned char>(i);
  }
  GPU_color4_upload(dm, rgb4);
  EXPECT_EQ(object->colors, first) << "the old colour buffer went back to the pool and is reused";
  got = read_buffer<unsigned char>(object->colors, 9);
  // The fourth byte of each corner, here 3, 7 and 11, is left out.
  EXPECT_EQ(got, (std::vector<unsigned char>{0, 1, 2, 4, 5, 6, 8, 9, 10}));
  dm->release(dm);
}

TEST_F(GPUVertexBufferTest, EdgesIndexTheFirstElementOfEachVertex)
{
  DerivedMesh *dm =
      mesh_of(6, {{{0, 1, 2, 3}, 1, 0}, {{1, 4, 5, 2}, 0, 0}}, {{0, 1}, {1, 4}, {5, 2}});
  GPU_edge_setup(dm);
  GPUMeshDrawData *object = dm->drawData;
  ASSERT_NE(object->edges, nullptr);
  // Edge indices refer to elements in the vertex buffer, so the edge setup has to make that buffer
  // as well.
  ASSERT_NE(object->vertices, nullptr);
  EXPECT_EQ(object->edges->size, 3 * 8);
  /* Faces are walked in order, so the first quad (material 1, elements 6..12) gives v0 6, v1 7
   * and v2 8 before the second quad (elements 0..6) gives v4 1 and v5 2. */
  std::vector<unsigned int> edges = read_buffer<unsigned int>(object->edges, 6);
  EXPECT_EQ(edges, (std::vector<unsigned int>{6, 7, 7, 1, 2, 8}));
  GLint bound = 0;
  // The element binding survives the read-back above, which went through the array target.
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &bound);
  EXPECT_EQ(GLuint(bound), object->edges->id);
  GPU_buffer_unbind();
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &bound);
  EXPECT_EQ(bound, 0);
  dm->release(dm);
}

/* Draws into a 16 x 16 off-screen buffer cleared to black with identity matrices. */
class GPUVertexBufferDrawTest : public GPUVertexBufferTest
{
protected:
  GPUOffScreen *ofs = nullptr;
  void SetUp() override
  {
    GPUVertexBufferTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it is tested here before GL is
    // used.
    if (IsSkipped()) {
      return;
    }
    ofs = gpu_test_offscreen_begin(16);
    ASSERT_NE(ofs, nullptr);
  }
  void TearDown() override
  {
    // ofs is null when SetUp skipped or failed. The off-screen buffer goes first, in the reverse
    // order of SetUp.
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    GPUVertexBufferTest::TearDown();
  }
  // Reads one row of 16 RGBA pixels, with y counted from the bottom; pixel x starts at byte 4 * x.
  static std::vector<unsigned char> row(int y)
  {
    std::vector<unsigned char> out(16 * 4);
    glReadPixels(0, y, 16, 1, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
  }
};

static DerivedMesh *screen_quad()
{
  DerivedMesh *dm = mesh_of(6, {{{0, 1, 2, 3}, 0, 0}}, {{4, 5}});
  MVert *mvert = CDDM_vert_array(dm);
  // With identity matrices the coordinates run from -1 to 1 over 16 pixels, so the quad covers
  // columns 0 to 7. The edge's y of 0.0625 maps to (1 + 0.0625) * 8 = 8.5, the centre of pixel row
  // 8, which the draw test reads. The positions have to be set before a setup call copies them.
  const float co[6][2] = {{-1, -1}, {0, -1}, {0, 1}, {-1, 1}, {-1, 0.0625f}, {1, 0.0625f}};
  for (int i = 0; i < 6; i++) {
    mvert[i].co[0] = co[i][0];
    mvert[i].co[1] = co[i][1];
    mvert[i].co[2] = 0;
  }
  return dm;
}

TEST_F(GPUVertexBufferDrawTest, FacesWithUploadedColoursAndEdgesAsElements)
{
  DerivedMesh *dm = screen_quad();
  unsigned char red[12 * 1];
  for (int corner = 0; corner < 4; corner++) {
    red[corner * 3] = 255;
    red[corner * 3 + 1] = 0;
    red[corner * 3 + 2] = 0;
  }
  GPU_vertex_setup(dm);
  GPU_color3_upload(dm, red);
  ASSERT_EQ(GPU_buffer_legacy(dm), 0);
  glDrawArrays(GL_TRIANGLES, 0, dm->drawData->element_count);
  GPU_buffer_unbind();
  std::vector<unsigned char> bottom = row(2);
  EXPECT_EQ(bottom[2 * 4], 255) << "left half is the quad";
  EXPECT_EQ(bottom[12 * 4], 0) << "right half stays clear";

  GPU_edge_setup(dm);
  // With the colour array off, glColor3ub decides the colour of the line.
  GPU_color_switch(0);
  glColor3ub(0, 255, 0);
  // Two indices from 0 on, which is the mesh's one edge.
  GPU_buffer_draw_elements(dm->drawData->edges, GL_LINES, 0, 2);
  GPU_buffer_unbind();
  std::vector<unsigned char> middle = row(8);
  EXPECT_EQ(middle[12 * 4 + 1], 255) << "the loose edge crosses the right half";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  dm->release(dm);
}

TEST_F(GPUVertexBufferTest, ColourSwitchFollowsTheStateBit)
{
  GPU_color_switch(1);
  EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
  GPU_color_switch(1);
  GPU_color_switch(0);
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
  /* Off without the bit leaves an array enabled elsewhere alone. */
  glEnableClientState(GL_COLOR_ARRAY);
  GPU_color_switch(0);
  EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
  // The switch would leave this array on, so it is turned off directly.
  glDisableClientState(GL_COLOR_ARRAY);
}

TEST_F(GPUVertexBufferTest, LegacyWithoutBuffers)
{
  DerivedMesh *dm = mesh_of(3, {{{0, 1, 2, 0}, 0, 0}});
  const int saved_flags = QKE_userdef.gameflags;
  QKE_userdef.gameflags |= 8;
  EXPECT_EQ(GPU_buffer_legacy(dm), 1);
  EXPECT_EQ(dm->drawData, nullptr) << "the user's bit makes no draw data";
  QKE_userdef.gameflags = saved_flags;

  const int saved_vbo = gpu_platform.has_vbo;
  gpu_platform.has_vbo = 0;
  GPU_vertex_setup(dm);
  // Restored before the ASSERT, which would return early. From here on VBOs are available again,
  // yet the draw data remembers that it went legacy.
  gpu_platform.has_vbo = saved_vbo;
  ASSERT_NE(dm->drawData, nullptr);
  EXPECT_EQ(dm->drawData->legacy, 1);
  EXPECT_EQ(dm->drawData->vertices, nullptr);
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_EQ(GPU_buffer_legacy(dm), 1);
  GPU_normal_setup(dm);
  EXPECT_EQ(dm->drawData->normals, nullptr) << "legacy stays legacy";
  dm->release(dm);
}

/* Fails the first map_failures calls of glMapBufferARB. */
static int map_failures = 0;
// glMapBufferARB is a function pointer loaded by GLEW, so a test can swap it. The replacement
// needs GLAPIENTRY to match the calling convention, and real_map must be set before the swap.
static PFNGLMAPBUFFERARBPROC real_map = nullptr;
static void *GLAPIENTRY failing_map(GLenum target, GLenum access)
{
  if (map_failures > 0) {
    map_failures--;
    return nullptr;
  }
  return real_map(target, access);
}

TEST_F(GPUVertexBufferTest, RefusedMappingDrainsThePoolThenGoesLegacy)
{
  struct Case {
    const char *name;
    std::vector<int> pooled;
    int failures;
    bool legacy;
  };
  // The position buffer needs 3 * 12 = 36 bytes, and 100 is more than twice that, so the pooled
  // buffers are not reused. A refused mapping empties the pool and tries again; with nothing
  // pooled it goes legacy at once, and with 100 failures the retries are refused too.
  const Case cases[] = {
      {"empty pool", {}, 1, true},
      {"retried with a fresh buffer", {100, 200}, 1, false},
      {"every mapping refused", {100, 200}, 100, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int size : c.pooled) {
      // The 200 cannot reuse the 100, so both stay pooled.
      GPU_buffer_free(GPU_buffer_alloc(size, nullptr), nullptr);
    }
    DerivedMesh *dm = mesh_of(3, {{{0, 1, 2, 0}, 0, 0}});
    real_map = glMapBufferARB;
    glMapBufferARB = failing_map;
    map_failures = c.failures;
    GPU_vertex_setup(dm);
    // Put back before the checks, so that later code maps normally whatever they find.
    glMapBufferARB = real_map;
    EXPECT_EQ(dm->drawData->legacy, int(c.legacy));
    EXPECT_EQ(dm->drawData->vertices == nullptr, c.legacy);
    EXPECT_EQ(dm_pool_count(), 0);
    if (!c.legacy) {
      std::vector<float> pos = read_buffer<float>(dm->drawData->vertices, 9);
      EXPECT_EQ(pos[6], 2.0f);
    }
    GPU_buffer_unbind();
    dm->release(dm);
    GPU_buffer_pool_free(nullptr);
  }
}

TEST_F(GPUVertexBufferTest, InterleavedAttributes)
{
  struct SizeCase {
    std::vector<GPUAttrib> attribs;
    int size;
  };
  // Sizes are packed without padding: 2 * 4 + 3 * 1 + 4 = 15. GL_SHORT adds nothing, so the third
  // row counts its float alone; an empty list gives 0.
  const SizeCase sizes[] = {
      {{{1, 3, GL_FLOAT}, {2, 4, GL_UNSIGNED_BYTE}}, 16},
      {{{1, 2, GL_INT}, {2, 3, GL_BYTE}, {3, 1, GL_UNSIGNED_INT}}, 15},
      {{{1, 2, GL_SHORT}, {2, 1, GL_FLOAT}}, 4},
      {{}, 0},
  };
  for (const SizeCase &s : sizes) {
    EXPECT_EQ(GPU_attrib_data_size(s.attribs.data(), int(s.attribs.size())), s.size);
  }

  GPUBuffer *buffer = GPU_buffer_alloc(64, nullptr);
  ASSERT_NE(buffer, nullptr);
  const GPUAttrib first[2] = {{1, 3, GL_FLOAT}, {2, 4, GL_UNSIGNED_BYTE}};
  GPU_interleaved_attrib_setup(buffer, first, 2);
  GLint enabled = 0, stride = 0, normalised = 0;
  void *pointer = nullptr;
  glGetVertexAttribivARB(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
  glGetVertexAttribivARB(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE_ARB, &stride);
  glGetVertexAttribivARB(2, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED_ARB, &normalised);
  glGetVertexAttribPointervARB(2, GL_VERTEX_ATTRIB_ARRAY_POINTER_ARB, &pointer);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(stride, 16);
  EXPECT_EQ(normalised, 1);
  // With a buffer bound the pointer is a byte offset: attribute 2 follows the 12 bytes of three
  // floats.
  EXPECT_EQ(reinterpret_cast<intptr_t>(pointer), 12);

  const GPUAttrib second[1] = {{3, 2, GL_FLOAT}};
  GPU_interleaved_attrib_setup(buffer, second, 1);
  glGetVertexAttribivARB(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
  EXPECT_EQ(enabled, 0) << "the previous call's attributes are disabled";
  glGetVertexAttribivARB(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
  EXPECT_EQ(enabled, 1);
  GPU_buffer_unbind();
  glGetVertexAttribivARB(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GPU_buffer_free(buffer, nullptr);
}

TEST_F(GPUVertexBufferTest, LockedBufferTakesNewContents)
{
  EXPECT_EQ(GPU_buffer_lock(nullptr), nullptr);
  GPU_buffer_unlock(nullptr);
  GPUBuffer *buffer = GPU_buffer_alloc(16, nullptr);
  auto *data = static_cast<float *>(GPU_buffer_lock(buffer));
  ASSERT_NE(data, nullptr);
  for (int i = 0; i < 4; i++) {
    data[i] = float(i) + 0.5f;
  }
  // A buffer must be unmapped before glGetBufferSubDataARB may read it.
  GPU_buffer_unlock(buffer);
  GLint usage = 0;
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer->id);
  glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_USAGE_ARB, &usage);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  EXPECT_EQ(usage, GL_STREAM_DRAW_ARB);
  EXPECT_EQ(read_buffer<float>(buffer, 4), (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
  GPU_buffer_free(buffer, nullptr);
}
