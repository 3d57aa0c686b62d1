/* The geometry kernel's drawing of a custom-data derived mesh reaching the vertex buffers
 * through the hooks GPU_hooks_install fills: faces per material range, edge runs and uploaded
 * colours, and the same picture as immediate mode. */
#include "GPU_draw.h"
#include "GPU_extensions.h"
#include "GPU_vertex_buffers.h"

#include <GL/glew.h>

#include <vector>

#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "QKE_global.h"
#include "gpu_test_context.h"
#include "meshdata_types.h"
#include "userdef_types.h"

namespace
{

// Kept at namespace scope because the counting lambda must convert to a plain function pointer and
// so cannot capture anything. clear() sets it back to zero.
int draw_arrays_calls;

/* Counts the glDrawArrays calls of the installed slot. */
void (*installed_draw_arrays)(int, int, int);
// Must follow GPU_hooks_install, which fills the slot being wrapped. Wrapping twice without a new
// install would store the wrapper as its own target and recurse without end.
void count_draw_arrays(QKE_DerivedMeshHooks &h)
{
  installed_draw_arrays = h.gl_draw_arrays;
  h.gl_draw_arrays = [](int mode, int first, int count) {
    draw_arrays_calls++;
    installed_draw_arrays(mode, first, count);
  };
}

/* Two quads side by side over the 16 x 16 buffer, material 0 left and 1 right, and a
 * horizontal edge across both at row 8. */
DerivedMesh *two_quads()
{
  // Eight vertices, one edge and two faces. The quads share no vertices: the two points at x = 0
  // appear once for each quad.
  DerivedMesh *dm = CDDM_new(8, 1, 2);
  MVert *mv = CDDM_vert_array(dm);
  const float co[8][2] = {{-1, -1}, {0, -1}, {0, 1}, {-1, 1},
                          {0, -1},  {1, -1}, {1, 1}, {0, 1}};
  for (int i = 0; i < 8; i++) {
    mv[i].co[0] = co[i][0];
    mv[i].co[1] = co[i][1];
    // The largest short value, a normal pointing along +z.
    mv[i].no[2] = 32767;
  }
  MFace *mf = CDDM_face_array(dm);
  mf[0] = {};
  mf[0].v1 = 0, mf[0].v2 = 1, mf[0].v3 = 2, mf[0].v4 = 3;
  mf[1] = {};
  mf[1].v1 = 4, mf[1].v2 = 5, mf[1].v3 = 6, mf[1].v4 = 7;
  mf[1].mat_nr = 1;
  MEdge *me = CDDM_edge_array(dm);
  me[0].v1 = 0, me[0].v2 = 6; /* the diagonal of the whole square */
  return dm;
}

int refuse_second_material(int matnr, GPUAttributeRequest *)
{
  // The callback receives the material number counted from one, so mat_nr 1 arrives here as 2.
  return matnr != 2;
}

class GPUDerivedMeshHooksTest : public GPUContextTest
{
protected:
  QKE_DerivedMeshHooks saved = {};
  GPUOffScreen *ofs = nullptr;
  DerivedMesh *dm = nullptr;
  int saved_gameflags = 0;

  void SetUp() override
  {
    GPUContextTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be checked again
    // before GL is used.
    if (IsSkipped()) {
      return;
    }
    saved = QKE_derivedmesh_hooks;
    saved_gameflags = QKE_userdef.gameflags;
    GPU_hooks_install();
    count_draw_arrays(QKE_derivedmesh_hooks);
    ofs = gpu_test_offscreen_begin(16);
    // A failure here leaves dm null, which TearDown allows for.
    ASSERT_NE(ofs, nullptr);
    dm = two_quads();
    clear();
  }
  void TearDown() override
  {
    if (dm) {
      // The mesh goes first, while its hooks, the GL context and the buffer pool still exist. The
      // hook table is restored last.
      dm->release(dm);
    }
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    GPU_buffer_unbind();
    GPU_buffer_pool_free(nullptr);
    QKE_userdef.gameflags = saved_gameflags;
    QKE_derivedmesh_hooks = saved;
  }
  static void clear()
  {
    // Black background, white current colour and a zero count, so a lit pixel or a counted call
    // comes from the drawing that follows.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3ub(255, 255, 255);
    draw_arrays_calls = 0;
  }
  static std::vector<unsigned char> pixels()
  {
    std::vector<unsigned char> out(16 * 16 * 4);
    glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
  }
  static const unsigned char *at(const std::vector<unsigned char> &p, int x, int y)
  {
    // Four bytes per pixel, rows from the bottom up: pixel (12, 3) starts at byte (3 * 16 + 12) *
    // 4 = 240.
    return &p[size_t(y * 16 + x) * 4];
  }
};

}  // namespace

TEST_F(GPUDerivedMeshHooksTest, SolidFacesDrawPerMaterialRangeFromTheBuffers)
{
  dm->drawSolid(dm, nullptr, 0, refuse_second_material);
  const std::vector<unsigned char> buffered = pixels();
  ASSERT_NE(dm->drawData, nullptr);
  EXPECT_EQ(dm->drawData->legacy, 0);
  EXPECT_NE(dm->drawData->vertices, nullptr);
  EXPECT_NE(dm->drawData->normals, nullptr);
  EXPECT_EQ(draw_arrays_calls, 1) << "one range drawn, the refused one skipped";
  EXPECT_EQ(at(buffered, 3, 3)[0], 255) << "material 1 on the left";
  EXPECT_EQ(at(buffered, 12, 3)[0], 0) << "material 2 refused";
  const QKE_GPUMaterialRange *ranges = nullptr;
  // Each quad becomes two triangles of three vertices, so material 0 covers vertices 0 to 5 and
  // material 1 starts at 6 and ends before 12.
  ASSERT_EQ(QKE_derivedmesh_hooks.gpu_material_ranges(dm, &ranges), 2);
  EXPECT_EQ(ranges[1].mat_nr, 1);
  EXPECT_EQ(ranges[1].start, 6);
  EXPECT_EQ(ranges[1].end, 12);
  const int *faces = nullptr;
  // Maps each of the four triangles back to its face. Triangle 3 is the second half of the right
  // quad, face 1.
  ASSERT_EQ(QKE_derivedmesh_hooks.gpu_triangle_faces(dm, &faces), 4);
  EXPECT_EQ(faces[3], 1);

  QKE_userdef.gameflags |= 8; /* buffers disabled: immediate mode */
  // Resets picture and count, so that the second drawing starts from the same state as the first
  // and the pixels can be compared whole.
  clear();
  dm->drawSolid(dm, nullptr, 0, refuse_second_material);
  // Zero calls prove that the buffers were bypassed; the equal pictures alone would not show it.
  EXPECT_EQ(draw_arrays_calls, 0);
  EXPECT_EQ(pixels(), buffered) << "both modes draw the same picture";
}

TEST_F(GPUDerivedMeshHooksTest, EdgesAndColoursFromTheBuffers)
{
  dm->drawWire(dm, 1, 1);
  ASSERT_NE(dm->drawData, nullptr);
  EXPECT_NE(dm->drawData->edges, nullptr);
  std::vector<unsigned char> p = pixels();
  EXPECT_EQ(at(p, 8, 8)[0], 255) << "the diagonal crosses the centre";
  // Far from the line where x equals y, so it has to stay black.
  EXPECT_EQ(at(p, 2, 13)[0], 0);

  clear();
  // Two faces of four corners with four bytes each. Corner 4, the first of the right quad, starts
  // at byte 16.
  std::vector<unsigned char> cols(2 * 16, 0);
  for (int corner = 0; corner < 8; corner++) {
    cols[size_t(corner) * 4] = corner < 4 ? 255 : 0; /* left red, right green */
    cols[size_t(corner) * 4 + 1] = corner < 4 ? 0 : 255;
  }
  dm->drawVertexColours(dm, 0, cols.data(), nullptr);
  // The colour buffer remembers which kind of layer it was filled from.
  EXPECT_EQ(dm->drawData->color_type, int(CDMCol));
  // One call covers both quads although their materials differ: this drawing is not split by
  // material.
  EXPECT_EQ(draw_arrays_calls, 1);
  p = pixels();
  EXPECT_EQ(at(p, 3, 3)[0], 255);
  EXPECT_EQ(at(p, 12, 3)[1], 255);
  EXPECT_EQ(at(p, 12, 3)[0], 0);
}

TEST_F(GPUDerivedMeshHooksTest, EveryImmediateModeSlotIsFilled)
{
  /* An empty slot would make the kernel's immediate drawing silently draw nothing. */
  const QKE_DerivedMeshHooks &h = QKE_derivedmesh_hooks;
  // The slots have different function types, so each is reduced to a name and a flag. The name
  // identifies an empty slot in the failure message.
  const struct {
    const char *name;
    bool filled;
  } slots[] = {
      {"gl_begin", h.gl_begin != nullptr},
      {"gl_end", h.gl_end != nullptr},
      {"gl_vertex2fv", h.gl_vertex2fv != nullptr},
      {"gl_vertex3fv", h.gl_vertex3fv != nullptr},
      {"gl_normal3fv", h.gl_normal3fv != nullptr},
      {"gl_texcoord2fv", h.gl_texcoord2fv != nullptr},
      {"gl_color3ub", h.gl_color3ub != nullptr},
      {"gl_shade_model", h.gl_shade_model != nullptr},
      {"gl_enable", h.gl_enable != nullptr},
      {"gl_disable", h.gl_disable != nullptr},
      {"gl_polygon_stipple", h.gl_polygon_stipple != nullptr},
      {"gl_vertex_attrib2fv", h.gl_vertex_attrib2fv != nullptr},
      {"gl_vertex_attrib3fv", h.gl_vertex_attrib3fv != nullptr},
      {"gl_vertex_attrib4ubv", h.gl_vertex_attrib4ubv != nullptr},
      {"gl_draw_arrays", h.gl_draw_arrays != nullptr},
      {"gl_cull_face", h.gl_cull_face != nullptr},
  };
  for (const auto &slot : slots) {
    EXPECT_TRUE(slot.filled) << slot.name;
  }
}
