/* The engine side of generated GLSL materials on the tests' X server: what binds, which
 * attribute channels a drawing mode gets, and the transparency an object colour gives. */
#include <GL/glew.h>

#include "GPU_material.h"
#include "QKE_material.h"
#include "QV_MaterialDesc.h"
#include "QV_QuorvixShader.h"
#include "RAS_MeshSlot.h"
#include "gpu_test_glsl.h"
#include "material_types.h"
#include "scene_types.h"
#include "world_types.h"
#include "stub_rasterizer.h"

#include <gtest/gtest.h>

namespace
{

// Runs during static initialisation, before the tests start. Googletest owns the environment from
// then on and deletes it, so nothing here may free it.
testing::Environment *const codegen_environment =
    testing::AddGlobalTestEnvironment(new GPUCodegenEnvironment);

// Stands in for a rasterizer and notes what SetAttribs asks for. The count starts at -1, so a
// recorded 0 was really set.
struct AttribRecorder : StubRasterizer {
  void SetAttribCount(int count) override { attrib_count = count; }
  void SetAttribSource(int source, int unit) override
  {
    if (unit >= 0 && unit < 16) {
      sources[unit] = source;
    }
  }
  int attrib_count = -1;
  int sources[16] = {};
};

// The shaders get pointers to these structs, so they live in the fixture and outlast the shader in
// the test body. GPU_material_free runs in TearDown, after that shader is destroyed.
struct GeneratedShaderInGL : GPUContextTest {
  void SetUp() override
  {
    GPUContextTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    QKE_material_init(&ma);
    scene.lay = 1;
    world.range = 1.0f;
    scene.world = &world;
  }
  void TearDown() override
  {
    GPU_material_free(&ma);
    // The current program is context state; without the reset, a test expecting current_program()
    // to be 0 could see the program of an earlier one.
    glUseProgram(0);
  }
  static int current_program()
  {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
  }
  Scene scene = {};
  World world = {};
  Material ma = {};
};

TEST_F(GeneratedShaderInGL, WithoutADocumentMaterialNothingBinds)
{
  QV_QuorvixShader shader(&scene, nullptr, 1);
  EXPECT_FALSE(shader.Ok());
  EXPECT_EQ(shader.GetAttribNum(), 0);
  shader.SetProg(true, 0.0);
  EXPECT_EQ(current_program(), 0);
  AttribRecorder rasty;
  // Any value but 0 does here: it shows that SetAttribs writes the zero itself.
  rasty.attrib_count = 7;
  shader.SetAttribs(&rasty, nullptr);
  EXPECT_EQ(rasty.attrib_count, 0);
}

TEST_F(GeneratedShaderInGL, OnlyTexturedDrawingGetsAttributes)
{
  ma.mode |= MA_SHLESS | MA_VERTEXCOLP; /* the vertex colours become an attribute */
  QV_QuorvixShader shader(&scene, &ma, 1);
  ASSERT_TRUE(shader.Ok());
  const int wanted = shader.GetAttribNum();
  // With no attribute at all the textured row would look like the others, and sources[wanted - 1]
  // would be read at index -1.
  ASSERT_GT(wanted, 0);
  QV_MaterialDesc desc;
  struct Row {
    const char *name;
    int mode;
    bool attributes;
  };
  const Row rows[] = {
      {"bounding box", RAS_IRasterizer::DRAW_BOUNDINGBOX, false},
      {"wireframe", RAS_IRasterizer::DRAW_WIREFRAME, false},
      {"solid", RAS_IRasterizer::DRAW_SOLID, false},
      {"shaded", RAS_IRasterizer::DRAW_SHADED, false},
      {"textured", RAS_IRasterizer::DRAW_TEXTURED, true},
      {"shadow", RAS_IRasterizer::DRAW_SHADOW, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    AttribRecorder rasty;
    rasty.m_drawingmode = row.mode;
    shader.SetAttribs(&rasty, &desc);
    EXPECT_EQ(rasty.attrib_count, row.attributes ? wanted : 0);
    if (row.attributes) {
      EXPECT_EQ(rasty.sources[wanted - 1], RAS_IRasterizer::TEXCO_VCOL);
    }
  }
}

TEST_F(GeneratedShaderInGL, ObjectColourAlphaMakesAnObjectColourMaterialTransparent)
{
  ma.shade_flag |= MA_SHADE_OBCOLOR;
  QV_QuorvixShader shader(&scene, &ma, 1);
  ASSERT_TRUE(shader.Ok());
  double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  struct Row {
    const char *name;
    bool object_colour;
    double alpha;
    int mode;
  };
  // Mode 2 needs both the slot's object colour and an alpha below 1: the third row has alpha 0.5
  // as well but stays at 0. The opaque row follows the transparent one on the same shader, so
  // Update also has to take the mode back to 0.
  const Row rows[] = {
      {"object colour of alpha 0.5", true, 0.5, 2},
      {"opaque object colour", true, 1.0, 0},
      {"slot without object colour", false, 0.5, 0},
  };
  StubRasterizer rasty;
  shader.SetProg(true, 0.0);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    RAS_MeshSlot slot;
    slot.m_OpenGLMatrix = matrix;
    slot.m_bObjectColour = row.object_colour;
    slot.m_RGBAcolour = MT_Vector4(1.0, 0.0, 0.0, row.alpha);
    shader.Update(slot, &rasty);
    EXPECT_EQ(shader.GetTransparencyMode(), row.mode);
  }
  shader.SetProg(false);
}

} // namespace
