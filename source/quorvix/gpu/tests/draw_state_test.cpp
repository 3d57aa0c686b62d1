/*
 * Checks the GL state set up for drawing objects: material slots, default and scene lights, and
 * bitmap text. The slot tests build a SlotObject, call GPU_begin_object_materials, enable slots
 * and then compare both the shared GMS state and what GL reports. Begin must come before enable,
 * and end drops the arrays again. The light tests read back which GL lights are on, and the text
 * test captures vertices in feedback mode instead of reading pixels.
 */
#include "GPU_draw_state.h"

#include "QKE_mesh.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "GPU_extensions.h"
#include "GPU_functions.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_material.h"
#include "QKE_material_hooks.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "gpu_draw_state_intern.h"
#include "gpu_test_context.h"
#include "gpu_test_glsl.h"
#include "image_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

static testing::Environment *const codegen_environment =
    testing::AddGlobalTestEnvironment(new GPUCodegenEnvironment);

/* A mesh object with count material slots, drawn in a view of layer 1. */
struct SlotObject {
  Scene scene = {};
  View3D v3d = {};
  RegionView3D rv3d = {};
  Mesh me = {};
  Object ob = {};
  // The mesh points at the slots array and the slots point at these materials, so neither vector
  // may be resized after construction. The object also points at its own mesh member, so a
  // SlotObject must not be copied.
  std::vector<Material> materials;
  std::vector<Material *> slots;

  explicit SlotObject(int count) : materials(size_t(count)), slots(size_t(count))
  {
    // The name starts with the two-letter type code of meshes, the type whose slots the fixture
    // registers.
    strcpy(me.id.name, "MEmesh");
    for (int i = 0; i < count; i++) {
      QKE_material_init(&materials[size_t(i)]);
      slots[size_t(i)] = &materials[size_t(i)];
    }
    me.mat = slots.data();
    me.totcol = short(count);
    ob.type = OB_MESH;
    ob.data = &me;
    ob.totcol = count;
    // The same layer bit as the view below, so the object counts as visible in it.
    ob.lay = 1;
    QVI_m4_identity(ob.obmat);
    ob.col[0] = ob.col[1] = ob.col[2] = ob.col[3] = 1.0f;
    v3d.lay = 1;
    QVI_m4_identity(rv3d.viewmat);
    QVI_m4_identity(rv3d.viewinv);
  }
  ~SlotObject()
  {
    // Ends the drawing before the materials it refers to are freed. A test may have ended it
    // already.
    GPU_end_object_materials();
    for (Material &ma : materials) {
      GPU_material_free(&ma);
    }
  }
};

class GPUDrawStateTest : public GPUGLSLTest
{
protected:
  QKE_MaterialDataType saved = {};
  void SetUp() override
  {
    GPUGLSLTest::SetUp();
    QKE_material_init_default();
    // The table entry is shared by the whole program, so it is copied before registering and put
    // back in TearDown.
    saved = *QKE_material_data_type(ID_ME);
    /* The material slots of meshes as the program's start-up registers them. */
    QKE_mesh_register_types();
  }
  void TearDown() override
  {
    *QKE_material_data_type(ID_ME) = saved;
    // The default material outlives the test, so the GPU data attached to it is released here.
    GPU_material_free(&QKE_material_default);
  }
};

TEST_F(GPUDrawStateTest, ArraysAllocatedAboveEightSlots)
{
  struct Row {
    int slots;
    bool allocated;
  };
  // Slot 0 is extra, so 7 material slots need 8 entries and still fit the fixed arrays, while 8
  // need 9 and are allocated.
  const Row rows[] = {{0, false}, {7, false}, {8, true}, {9, true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.slots);
    SlotObject s(row.slots);
    GPU_begin_object_materials(&s.v3d, &s.rv3d, &s.scene, &s.ob, 0, nullptr);
    EXPECT_EQ(GMS.slot_count, row.slots + 1);
    EXPECT_EQ(GMS.matbuf != GMS.matbuf_fixed, row.allocated);
    EXPECT_EQ(GMS.slot_alpha != GMS.slot_alpha_fixed, row.allocated);
    /* Every slot's colours are set; slot 0 only without material slots. */
    const int last = row.slots;
    // The diffuse colour is a product, 0.8 * 0.8 = 0.64, unlike that of the shadeless material in
    // the next test.
    EXPECT_FLOAT_EQ(GMS.matbuf[last].diffuse[0], 0.8f * 0.8f);
    EXPECT_FLOAT_EQ(GMS.matbuf[last].specular[0], 0.5f);
    GPU_end_object_materials();
    // The pointer is cleared even when it referred to the fixed array, which marks that no drawing
    // is open.
    EXPECT_EQ(GMS.matbuf, nullptr);
  }
}

TEST_F(GPUDrawStateTest, EnableSetsSlotColoursAndCaches)
{
  SlotObject s(2);
  s.materials[1].r = 0.5f;
  s.materials[1].ref = 1.0f;
  s.materials[1].mode |= MA_SHLESS;
  GPU_begin_object_materials(&s.v3d, &s.rv3d, &s.scene, &s.ob, 0, nullptr);
  // Slots count from one, so slot 2 is materials[1].
  EXPECT_EQ(GPU_enable_material(2, nullptr), 1);
  float diffuse[4], specular[4];
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  // Material queries take one face at a time, so the front is read although both faces are set.
  glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  EXPECT_FLOAT_EQ(diffuse[0], 0.5f); /* shadeless: the plain colour */
  EXPECT_FLOAT_EQ(specular[0], 0.0f);
  /* A repeated slot returns the cached result without touching GL. */
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, specular);
  EXPECT_EQ(GPU_enable_material(2, nullptr), 1);
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  EXPECT_FLOAT_EQ(diffuse[0], 0.0f);
  /* A slot past the end is slot 0. */
  EXPECT_EQ(GPU_enable_material(7, nullptr), 1);
  EXPECT_EQ(GMS.last_slot, 0);
  GPU_end_object_materials();
  EXPECT_EQ(GPU_enable_material(1, nullptr), 0); /* no begin */
}

TEST_F(GPUDrawStateTest, PassesDrawTheirSlots)
{
  // The result says whether the slot is drawn in this pass. do_alpha_pass tells the caller whether
  // a second, transparent pass is needed: a solid pass reports 1 here because slot 2 has alpha.
  struct Row {
    const char *name;
    bool transparent_view;
    int slot, result, do_alpha_pass;
  };
  const Row rows[] = {
      {"solid pass, solid slot", false, 1, 1, 1},
      {"solid pass, alpha slot", false, 2, 0, 1},
      {"alpha pass, solid slot", true, 1, 0, 0},
      {"alpha pass, alpha slot", true, 2, 1, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SlotObject s(2);
    s.v3d.transp = row.transparent_view ? 1 : 0;
    s.materials[1].alpha = 0.5f;
    // Starts at a value that is not expected in the rows, so an output left unwritten is noticed.
    int do_alpha_pass = -1;
    GPU_begin_object_materials(&s.v3d, &s.rv3d, &s.scene, &s.ob, 0, &do_alpha_pass);
    EXPECT_EQ(do_alpha_pass, row.do_alpha_pass);
    // The slot's alpha mode is recorded the same way in both passes; the pass only decides whether
    // it is drawn.
    EXPECT_EQ(GMS.slot_alpha[2], 2);
    EXPECT_EQ(GPU_enable_material(row.slot, nullptr), row.result);
    // A refused slot is not to be drawn, so its blend state is not examined.
    if (row.result) {
      EXPECT_EQ(GPU_get_alpha_mode(), row.transparent_view ? 2 : 0);
      EXPECT_EQ(glIsEnabled(GL_BLEND), row.transparent_view ? GL_TRUE : GL_FALSE);
    }
    // Brings back solid mode without blending, also after a refused slot.
    GPU_disable_material();
    EXPECT_EQ(GPU_get_alpha_mode(), 0);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  }
}

TEST_F(GPUDrawStateTest, GLSLSlotsBindTheirMaterial)
{
  SlotObject s(2);
  // With GLSL these flags make the slot transparent; the alpha value is left as it was
  // initialised.
  s.materials[1].mode |= MA_TRANSP | MA_ZTRANSP;
  gpu_test_expect_settings_graph_valid(&s.scene, &s.materials[0]);
  gpu_test_expect_settings_graph_valid(&s.scene, &s.materials[1]);
  int do_alpha_pass = 0;
  GPU_begin_object_materials(&s.v3d, &s.rv3d, &s.scene, &s.ob, 1, &do_alpha_pass);
  EXPECT_EQ(do_alpha_pass, 1);
  // Indexed by slot number, so entry 1 is the first material.
  EXPECT_EQ(GMS.glsl_materials[1], &s.materials[0]);
  EXPECT_EQ(GMS.slot_alpha[1], 0);
  EXPECT_EQ(GMS.slot_alpha[2], 2);
  GPUVertexAttribs attribs;
  // Filled with set bits, so a layer count of 0 can only have been written by the call.
  memset(&attribs, 0xff, sizeof(attribs));
  EXPECT_EQ(GPU_enable_material(1, &attribs), 1);
  EXPECT_EQ(attribs.totlayer, 0);
  EXPECT_EQ(GMS.bound_material, &s.materials[0]);
  GPUMaterial *gpumat = GPU_material_get(&s.scene, &s.materials[0]);
  // Binding is recorded twice, in the GPU material and in GMS.bound_material. Disabling has to
  // clear both.
  EXPECT_EQ(GPU_material_bound(gpumat), 1);
  GPU_disable_material();
  EXPECT_EQ(GPU_material_bound(gpumat), 0);
  EXPECT_EQ(GMS.bound_material, nullptr);
}

TEST_F(GPUDrawStateTest, DefaultLights)
{
  SolidLight saved[3];
  // The lights are global user settings, so they are copied here and restored below. This array
  // hides the fixture's member of the same name.
  memcpy(saved, QKE_userdef.light, sizeof(saved));
  memset(QKE_userdef.light, 0, sizeof(QKE_userdef.light));
  // With all lights switched off, the call fills in its own defaults, turns on light 0 and returns
  // the number of lights enabled.
  EXPECT_EQ(GPU_default_lights(), 1);
  EXPECT_EQ(QKE_userdef.light[0].flag, 1);
  EXPECT_FLOAT_EQ(QKE_userdef.light[2].col[0], 0.8f);
  EXPECT_EQ(glIsEnabled(GL_LIGHT0), GL_TRUE);
  EXPECT_EQ(glIsEnabled(GL_LIGHT1), GL_FALSE);
  QKE_userdef.light[2].flag = 1;
  // Lights keep their own index: entries 0 and 2 give a count of 2 but use GL_LIGHT0 and
  // GL_LIGHT2, not GL_LIGHT1.
  EXPECT_EQ(GPU_default_lights(), 2);
  EXPECT_EQ(glIsEnabled(GL_LIGHT2), GL_TRUE);
  // Only the single lights are set up; lighting as a whole stays off.
  EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_FALSE);
  memcpy(QKE_userdef.light, saved, sizeof(saved));
  GPU_gl_state_reset_defaults();
  EXPECT_EQ(glIsEnabled(GL_NORMALIZE), GL_TRUE);
  GLint depth_func = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
  EXPECT_EQ(depth_func, GL_LEQUAL);
}

TEST_F(GPUDrawStateTest, SceneLightsStopAtEight)
{
  struct Row {
    int lamps, lamp_lay, expected;
  };
  // Ten lamps are cut to the eight GL lights, three all fit, and lamps on layer 2 are left out
  // because the call asks for layer 1.
  const Row rows[] = {{10, 1, 8}, {3, 1, 3}, {3, 2, 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.lamps);
    Scene scene = {};
    // Sized in full beforehand: the scene's list and the bases hold pointers to the elements,
    // which growing would invalidate.
    std::vector<Base> bases(size_t(row.lamps));
    std::vector<Object> obs(size_t(row.lamps));
    std::vector<Lamp> las(size_t(row.lamps));
    for (int i = 0; i < row.lamps; i++) {
      gpu_test_lamp_object(&obs[size_t(i)], &las[size_t(i)], i % 2 ? LA_SPOT : LA_SUN);
      obs[size_t(i)].size[0] = obs[size_t(i)].size[1] = obs[size_t(i)].size[2] = 1.0f;
      obs[size_t(i)].lay = row.lamp_lay;
      bases[size_t(i)].object = &obs[size_t(i)];
      bases[size_t(i)].lay = row.lamp_lay;
      QVI_list_push_back(&scene.base, &bases[size_t(i)]);
    }
    Object ob = {};
    // Has both layer bits, so in the last row it is the layer argument that excludes the lamps,
    // not the object.
    ob.lay = 3;
    float viewmat[4][4];
    QVI_m4_identity(viewmat);
    EXPECT_EQ(GPU_scene_object_lights(&scene, &ob, 1, viewmat, 0), row.expected);
    for (int light = 0; light < 8; light++) {
      // Lights past the count must be off. The row with three lamps follows the one with ten, so
      // lights left on by the earlier row would show here.
      EXPECT_EQ(glIsEnabled(GLenum(GL_LIGHT0 + light)), light < row.expected ? GL_TRUE : GL_FALSE);
    }
  }
}

/* The x, y window positions of the vertices of the polygons drawn by draw (the driver may
 * split them into triangles), captured in feedback mode. */
template <typename Fn> static std::vector<std::pair<float, float>> feedback_vertices(Fn draw)
{
  std::vector<float> buffer(4096);
  // The buffer has to be given to GL before feedback mode is entered. GL_2D stores just x and y
  // for each vertex.
  glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns the number of floats written, or a negative value if the buffer
  // overflowed; the loop then does not run and the list stays empty.
  const GLint used = glRenderMode(GL_RENDER);
  std::vector<std::pair<float, float>> vertices;
  for (GLint i = 0; i < used;) {
    if (buffer[size_t(i)] != GL_POLYGON_TOKEN) {
      break;
    }
    // A polygon record is the token, the vertex count and the x, y pairs, so a triangle takes 2 +
    // 3 * 2 = 8 floats.
    const int count = int(buffer[size_t(i) + 1]);
    for (int v = 0; v < count; v++) {
      vertices.emplace_back(buffer[size_t(i + 2 + v * 2)], buffer[size_t(i + 3 + v * 2)]);
    }
    i += 2 + count * 2;
  }
  return vertices;
}

static bool has_vertex(const std::vector<std::pair<float, float>> &vertices, float x, float y)
{
  // Compares floats exactly, which suits the whole-number positions the text test expects.
  return std::find(vertices.begin(), vertices.end(), std::make_pair(x, y)) != vertices.end();
}

TEST_F(GPUDrawStateTest, BitmapTextGlyphsAdvanceAndBreakLines)
{
  GPUOffScreen *ofs = gpu_test_offscreen_begin(64);
  ASSERT_NE(ofs, nullptr);
  // One unit is one pixel of the 64 x 64 buffer, so window positions equal the coordinates passed
  // in.
  glOrtho(0.0, 64.0, 0.0, 64.0, -1.0, 1.0);
  ImBuf ibuf = {};
  Image ima = {};
  QVI_list_push_back(&ima.ibufs, &ibuf);
  MTFace face = {};
  face.tpage = &ima;
  // The glyph quad is 4 wide and 5 high, with its lower left corner at (0, 10).
  float v1[3] = {0, 10, 0}, v2[3] = {4, 10, 0}, v3[3] = {4, 15, 0}, v4[3] = {0, 15, 0};
  unsigned int colours[4] = {0xff000000u, 0xff000000u, 0xff000000u, 0xff000000u};

  /* Without a font table a glyph is the face itself and advances by 1; a line break goes back
   * to the line start, one line of 1.2 * 5 down. */
  std::vector<std::pair<float, float>> vertices = feedback_vertices([&] {
    // The a spans x 0 to 4 and the b, moved by 1, spans 1 to 5. The break returns x to 0 and
    // lowers y by 6, so the c spans y 4 to 9.
    GPU_render_bitmap_text(&face, 0x4000, "ab\nc", 4, colours, v1, v2, v3, v4, -1);
  });
  EXPECT_TRUE(has_vertex(vertices, 0.0f, 10.0f));
  EXPECT_TRUE(has_vertex(vertices, 4.0f, 15.0f));
  EXPECT_TRUE(has_vertex(vertices, 5.0f, 15.0f));
  EXPECT_TRUE(has_vertex(vertices, 0.0f, 4.0f));
  EXPECT_TRUE(has_vertex(vertices, 4.0f, 9.0f));
  // Would be present if the c had kept the advance of the first line.
  EXPECT_FALSE(has_vertex(vertices, 1.0f, 4.0f));
  EXPECT_FALSE(has_vertex(vertices, 2.0f, 10.0f)); /* the line break draws nothing */

  /* A triangle after a tab of four advances; nothing without the font bit, text or image. */
  vertices = feedback_vertices([&] {
    // The tab moves the x by four, so its corners run from (4, 10) to (8, 15). The fourth corner
    // is null because a triangle uses three.
    GPU_render_bitmap_text(&face, 0x4000 | 0x800, "\tx", 2, nullptr, v1, v2, v3, nullptr, 1);
  });
  // Three vertices are the one triangle, so the tab itself draws nothing.
  EXPECT_EQ(vertices.size(), 3u);
  EXPECT_TRUE(has_vertex(vertices, 4.0f, 10.0f));
  EXPECT_TRUE(has_vertex(vertices, 8.0f, 15.0f));
  EXPECT_TRUE(feedback_vertices([&] {
                GPU_render_bitmap_text(&face, 0, "a", 1, colours, v1, v2, v3, v4, -1);
              }).empty());
  EXPECT_TRUE(feedback_vertices([&] {
                // The length argument decides: the string holds a letter, but a length of 0 draws
                // nothing.
                GPU_render_bitmap_text(&face, 0x4000, "a", 0, colours, v1, v2, v3, v4, -1);
              }).empty());
  // Comes last because the face has no image from here on.
  face.tpage = nullptr;
  EXPECT_TRUE(feedback_vertices([&] {
                GPU_render_bitmap_text(&face, 0x4000, "a", 1, colours, v1, v2, v3, v4, -1);
              }).empty());
  GPU_offscreen_unbind(ofs);
  GPU_offscreen_free(ofs);
}
