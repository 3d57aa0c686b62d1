/*
 * Checks the GPU lamp made from a lamp object: copied settings, one lamp per scene and parent,
 * placement, and the shadow buffer. Each test fills a LampScene, asks GPU_lamp_get for the lamp
 * and reads its fields. The lamps hang on the object and are dropped when the fixture goes. The
 * first tests run without a GL context, as their lamps ask for no shadow buffer; those that do use
 * the context fixture.
 */
#include "GPU_material.h"

#include <cmath>

#include "GPU_extensions.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "gpu_material_intern.h"
#include "gpu_test_context.h"
#include "gpu_test_glsl.h"
#include "lamp_types.h"
#include "object_types.h"
#include "scene_types.h"

// Registered during static initialisation, before main can start the tests. gtest takes ownership,
// so nothing here deletes it.
static testing::Environment *const codegen_environment =
    testing::AddGlobalTestEnvironment(new GPUCodegenEnvironment);

/* A lamp object with the settings a new lamp has, in a scene of its own. */
struct LampScene {
  Scene scene = {};
  Object ob = {};
  Lamp la = {};
  explicit LampScene(int type, int mode = 0)
  {
    gpu_test_lamp_object(&ob, &la, type);
    la.mode = mode;
  }
  // One call drops the lamps of every scene and parent, since they share ob's list. It runs while
  // ob is still alive.
  ~LampScene() { GPU_lamp_free(&ob); }
};

TEST(GPULamp, SettingsCopied)
{
  struct Row {
    const char *name;
    int type, mode;
    float spotsize, energy;
    float spotsi, energy_out, col_out;
  };
  // spotsi is the cosine of half the cone angle: 170 degrees gives cos 85, about 0.087, and 180
  // gives 0.
  const float cos85 = cosf(float(M_PI) * 170.0f / 360.0f);
  const float cos90 = cosf(float(M_PI) * 180.0f / 360.0f);
  const Row rows[] = {
      {"halo spot limited to 170 degrees", LA_SPOT, GPU_LAMP_HALO, 180.0f, 2.0f, cos85, 2.0f, 2.0f},
      {"spot without halo keeps 180", LA_SPOT, 0, 180.0f, 2.0f, cos90, 2.0f, 2.0f},
      {"negative lamp", LA_LOCAL, GPU_LAMP_NEG, 45.0f, 3.0f, cosf(float(M_PI) * 45.0f / 360.0f),
       -3.0f, -3.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LampScene fixture(row.type, row.mode);
    fixture.la.spotsize = row.spotsize;
    fixture.la.energy = row.energy;
    GPULamp *lamp = GPU_lamp_get(&fixture.scene, &fixture.ob, nullptr);
    ASSERT_NE(lamp, nullptr);
    EXPECT_NEAR(lamp->spotsi, row.spotsi, 1e-6f);
    // The blend of 0.15 scales what the cosine leaves of 1: at 45 degrees, (1 - 0.924) * 0.15 is
    // about 0.011.
    EXPECT_NEAR(lamp->spotbl, (1.0f - row.spotsi) * 0.15f, 1e-6f);
    EXPECT_FLOAT_EQ(lamp->energy, row.energy_out);
    // The lamp is white, so its colour after the energy is applied equals the energy, sign
    // included.
    EXPECT_FLOAT_EQ(lamp->col[1], row.col_out);
    EXPECT_FLOAT_EQ(lamp->bias, 0.005f);
    EXPECT_EQ(lamp->size, 512);
  }
}

TEST(GPULamp, OnePerSceneAndParent)
{
  LampScene fixture(LA_LOCAL);
  Object parent_a = {}, parent_b = {};
  GPULamp *plain = GPU_lamp_get(&fixture.scene, &fixture.ob, nullptr);
  GPULamp *a = GPU_lamp_get(&fixture.scene, &fixture.ob, &parent_a);
  GPULamp *b = GPU_lamp_get(&fixture.scene, &fixture.ob, &parent_b);
  EXPECT_NE(plain, a);
  EXPECT_NE(a, b);
  EXPECT_EQ(GPU_lamp_get(&fixture.scene, &fixture.ob, &parent_a), a);
  Scene other = {};
  EXPECT_NE(GPU_lamp_get(&other, &fixture.ob, nullptr), plain);
  EXPECT_EQ(QVI_list_count(&fixture.ob.gpulamp), 4);
}

TEST(GPULamp, PlacementNormalised)
{
  LampScene fixture(LA_SUN);
  GPULamp *lamp = GPU_lamp_get(&fixture.scene, &fixture.ob, nullptr);
  float mat[4][4];
  QVI_m4_identity(mat);
  mat[2][2] = 4.0f; /* a scaled z axis */
  mat[3][0] = 1.0f;
  mat[3][1] = 2.0f;
  GPU_lamp_update(lamp, 6, mat);
  EXPECT_EQ(lamp->lay, 6);
  EXPECT_FLOAT_EQ(lamp->vec[2], 1.0f);
  EXPECT_FLOAT_EQ(lamp->co[1], 2.0f);
  EXPECT_FLOAT_EQ(lamp->imat[3][0], -1.0f);
  // The colour is stored already multiplied by the energy: 0.5 * 2 and 0.25 * 2.
  GPU_lamp_update_colors(lamp, 0.5f, 0.25f, 1.0f, 2.0f);
  EXPECT_FLOAT_EQ(lamp->col[0], 1.0f);
  EXPECT_FLOAT_EQ(lamp->col[1], 0.5f);
}

class GPULampGLTest : public GPUContextTest
{
};

TEST_F(GPULampGLTest, ShadowBufferOnlyForBufferedSpots)
{
  struct Row {
    const char *name;
    int type, lamp_mode, gpu_mode, game_flag;
    int has_buffer, layer;
  };
  // The two results are separate: with shadows switched off the buffer goes but the layer stays 1,
  // the object's lay, while -1 means there is no shadow layer.
  const Row rows[] = {
      {"buffered spot", LA_SPOT, LA_SHAD_BUF, 0, 0, 1, -1},
      {"buffered spot, shadow on its layer", LA_SPOT, LA_SHAD_BUF, GPU_LAMP_LAYER_SHADOW, 0, 1, 1},
      {"buffered spot, layer lamp", LA_SPOT, LA_SHAD_BUF, GPU_LAMP_LAYER, 0, 1, 1},
      {"glsl_shadows off", LA_SPOT, LA_SHAD_BUF, GPU_LAMP_LAYER, GPU_GAME_GLSL_NO_SHADOWS, 0, 1},
      {"glsl_lights off", LA_SPOT, LA_SHAD_BUF, 0, GPU_GAME_GLSL_NO_LIGHTS, 0, -1},
      {"spot without buffered shadows", LA_SPOT, 0, GPU_LAMP_LAYER, 0, 0, -1},
      {"buffered point lamp", LA_LOCAL, LA_SHAD_BUF, GPU_LAMP_LAYER, 0, 0, -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LampScene fixture(row.type, row.lamp_mode | row.gpu_mode);
    fixture.la.bufsize = 64;
    fixture.scene.gm.flag = row.game_flag;
    GPULamp *lamp = GPU_lamp_get(&fixture.scene, &fixture.ob, nullptr);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(GPU_lamp_has_shadow_buffer(lamp), row.has_buffer);
    EXPECT_EQ(GPU_lamp_shadow_layer(lamp), row.layer);
  }
}

TEST_F(GPULampGLTest, ShadowBufferBindGivesTheLampView)
{
  LampScene fixture(LA_SPOT, LA_SHAD_BUF);
  fixture.la.bufsize = 64;
  fixture.ob.obmat[3][2] = 5.0f;
  GPULamp *lamp = GPU_lamp_get(&fixture.scene, &fixture.ob, nullptr);
  ASSERT_EQ(GPU_lamp_has_shadow_buffer(lamp), 1);
  float viewmat[4][4], winmat[4][4];
  int size = 0;
  GPU_lamp_shadow_buffer_bind(lamp, viewmat, &size, winmat);
  GPU_lamp_shadow_buffer_unbind(lamp);
  EXPECT_EQ(size, 64);
  // The view matrix is the inverse of the lamp's, so z 5 becomes -5.
  EXPECT_FLOAT_EQ(viewmat[3][2], -5.0f);
  EXPECT_FLOAT_EQ(winmat[0][0], lamp->winmat[0][0]);
  /* The lamp's position lands in the middle of the 0..1 shadow map. */
  float p[4] = {0.0f, 0.0f, 0.0f, 1.0f}, out[4];
  // The point is the world origin, 5 units ahead on the lamp's axis. There x and y are 0 before
  // the map's shift by half, so each ends as 0.5 after the divide by out[3].
  for (int j = 0; j < 4; j++) {
    out[j] = p[0] * lamp->persmat[0][j] + p[1] * lamp->persmat[1][j] +
             p[2] * lamp->persmat[2][j] + p[3] * lamp->persmat[3][j];
  }
  EXPECT_NEAR(out[0] / out[3], 0.5f, 1e-5f);
  EXPECT_NEAR(out[1] / out[3], 0.5f, 1e-5f);
}
