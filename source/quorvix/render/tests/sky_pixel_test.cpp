#include "RE_render_types.h"
#include "render_lamp.h"
#include "sky_pixel.h"
#include "tile_view.h"

#include "group_types.h"
#include "lamp_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

struct SkyPixelTest : testing::Test {
  RenderSession saved;
  void SetUp() override
  {
    std::memcpy(static_cast<void *>(&saved), render_active, sizeof(saved));
    std::memset(static_cast<void *>(render_active), 0, sizeof(*render_active));
    render_active->world.horr = 0.25f;
    render_active->world.horg = 0.5f;
    render_active->world.horb = 0.75f;
    render_active->world.zenr = 1.0f;
    render_active->world.zeng = 1.0f;
    render_active->world.zenb = 1.0f;
    render_active->win_width = 100;
    render_active->win_height = 50;
    render_active->view_plane = {-1.0f, 1.0f, -0.5f, 0.5f};
    render_active->clip_start = 0.1f;
    for (int i = 0; i < 3; i++) {
      render_active->camera_rotation[i][i] = 1.0f;
    }
    render_sky_hooks = {};
  }
  void TearDown() override
  {
    std::memcpy(static_cast<void *>(render_active), &saved, sizeof(saved));
    render_sky_hooks = {};
  }
};

TEST_F(SkyPixelTest, PlainBlendedSkyMixesByTheViewHeight)
{
  render_active->world.skytype = WO_SKYBLEND;
  struct Case {
    float y, mixf;
  };
  const Case cases[] = {{-1.0f, 0.5f}, {-0.5f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}};
  for (const Case &c : cases) {
    const float view[3] = {0.0f, c.y, 0.0f};
    float col[3];
    render_sky_view(col, nullptr, view, nullptr, 0);
    EXPECT_FLOAT_EQ(col[0], 0.25f + 0.75f * c.mixf) << c.y;
    EXPECT_FLOAT_EQ(col[2], 0.75f + 0.25f * c.mixf) << c.y;
  }
  /* Paper sky maps view.y from -1..1 onto 0..1. */
  render_active->world.skytype = WO_SKYBLEND | WO_SKYPAPER;
  const float down[3] = {0.0f, -1.0f, 0.0f};
  float col[3];
  render_sky_view(col, nullptr, down, nullptr, 0);
  EXPECT_FLOAT_EQ(col[0], 0.25f);
}

int seen_sky_flag;
float seen_lo[3];

void record_world_textures(const float *, const float lo[3], const float *, float *, float *,
                           float *mixf, int sky_flag, int)
{
  seen_sky_flag = sky_flag;
  std::memcpy(seen_lo, lo, sizeof(seen_lo));
  *mixf = 5.0f;
}

TEST_F(SkyPixelTest, RealSkySeenDownwardGetsNoZenithFlag)
{
  render_sky_hooks.world_textures_apply = record_world_textures;
  render_active->world.skytype = WO_SKYREAL | WO_SKYBLEND | RE_WO_SKYTEX;
  render_active->up_vector[1] = 1.0f;
  const float down[3] = {0.0f, -0.6f, -0.8f};
  float col[3];
  render_sky_view(col, nullptr, down, nullptr, 0);
  EXPECT_EQ(seen_sky_flag, 0);
  /* y and z of the world direction swap; the texture's mix is limited to 1. */
  EXPECT_FLOAT_EQ(seen_lo[1], -0.8f);
  EXPECT_FLOAT_EQ(seen_lo[2], -0.6f);
  EXPECT_FLOAT_EQ(col[0], 1.0f);

  const float up[3] = {0.0f, 0.6f, -0.8f};
  render_sky_view(col, nullptr, up, nullptr, 0);
  EXPECT_EQ(seen_sky_flag, RE_SKY_FLAG_UP);
}

void sky_red(const SunSkyRecord *, const float[3], float rgb[3])
{
  rgb[0] = 1.0f;
  rgb[1] = 0.0f;
  rgb[2] = 0.0f;
}

TEST_F(SkyPixelTest, PixelWithoutBlendIsTheHorizonThenSunSkiesMix)
{
  float col[4] = {9, 9, 9, 9};
  render_sky_pixel(col, 10.0f, 10.0f, 0);
  EXPECT_FLOAT_EQ(col[0], 0.25f);
  EXPECT_FLOAT_EQ(col[1], 0.5f);
  EXPECT_EQ(col[3], 0.0f);

  /* A sun with a sky record mixes over the colour; one without the sky bit adds nothing. */
  render_sky_hooks.sky_rgb_dir = sky_red;
  SunSkyRecord record = {};
  record.effect_type = 0x1;
  RenderLamp lar;
  std::memset(&lar, 0, sizeof(lar));
  lar.type = LA_SUN;
  lar.sunsky = &record;
  Lamp la;
  std::memset(&la, 0, sizeof(la));
  la.skyblendtype = 0;
  la.skyblendfac = 0.5f;
  Object ob;
  std::memset(&ob, 0, sizeof(ob));
  ob.data = &la;
  GroupObject go = {};
  go.ob = &ob;
  go.lampren = &lar;
  render_active->lights.first = render_active->lights.last = &go;

  /* Also over the background image, which is black without an image. */
  render_active->settings.bufflag = 0x1;
  render_sky_pixel(col, 10.0f, 10.0f, 0);
  EXPECT_FLOAT_EQ(col[0], 0.5f);
  EXPECT_FLOAT_EQ(col[1], 0.0f);

  record.effect_type = 0x2;
  render_sky_pixel(col, 10.0f, 10.0f, 0);
  EXPECT_FLOAT_EQ(col[0], 0.0f);
}

TEST_F(SkyPixelTest, ViewVectorsAndPositionsFromDepth)
{
  float v[3];
  pixel_view_vector(v, 50.0f, 25.0f);
  EXPECT_FLOAT_EQ(v[0], 0.0f);
  EXPECT_FLOAT_EQ(v[1], 0.0f);
  EXPECT_FLOAT_EQ(v[2], -0.1f);
  pixel_view_vector(v, 100.0f, 0.0f);
  EXPECT_FLOAT_EQ(v[0], 1.0f);
  EXPECT_FLOAT_EQ(v[1], -0.5f);
  render_active->settings.mode = R_ORTHO;
  pixel_view_vector(v, 100.0f, 0.0f);
  EXPECT_EQ(v[0], 0.0f);

  /* A perspective window matrix maps depth back to view z. */
  float(*m)[4] = render_active->win_mat;
  m[0][0] = m[1][1] = 1.0f;
  m[2][2] = -1.0f;
  m[2][3] = -1.0f;
  m[3][2] = -2.0f;
  const float view[3] = {0.5f, 0.25f, -1.0f};
  float co[3];
  render_co_from_z(co, view, 0);
  EXPECT_FLOAT_EQ(co[2], -2.0f);
  EXPECT_FLOAT_EQ(co[0], 1.0f);
  EXPECT_FLOAT_EQ(co[1], 0.5f);
}

} // namespace
