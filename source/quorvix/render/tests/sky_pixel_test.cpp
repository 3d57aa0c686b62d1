#include "RE_render_types.h"
#include "render_lamp.h"
#include "sky_pixel.h"
#include "sky_atmosphere.h"
#include "tile_view.h"

#include "QVI_math_vector.h"

#include "group_types.h"
#include "lamp_types.h"
#include "object_types.h"
#include "texture_types.h"
#include "world_types.h"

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
  }
  void TearDown() override
  {
    std::memcpy(static_cast<void *>(render_active), &saved, sizeof(saved));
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

TEST_F(SkyPixelTest, RealSkySeenDownwardGetsNoZenithFlag)
{
  /* A black zenith-up slot over a white zenith, and a blend slot pushing the mix past 1. */
  Tex tex;
  std::memset(&tex, 0, sizeof(tex));
  tex.type = TEX_BLEND;
  tex.contrast = 0.0f;
  tex.bright = 1.5f; /* intensity 1 everywhere */
  MTex zenith, blend;
  for (MTex *m : {&zenith, &blend}) {
    std::memset(m, 0, sizeof(*m));
    m->tex = &tex;
    m->texco = TEXCO_VIEW;
    m->projx = 1;
    m->projy = 2;
    m->projz = 3;
    m->size[0] = m->size[1] = m->size[2] = 1.0f;
    m->colfac = 1.0f;
  }
  zenith.mapto = 0x4;
  blend.mapto = 0x1;
  blend.blendtype = 2; /* ADD */
  blend.blendfac = 5.0f;
  blend.def_var = 1.0f;
  render_active->world.mtex[0] = &blend;
  render_active->world.mtex[1] = &zenith;
  render_active->world.skytype = WO_SKYREAL | WO_SKYBLEND | RE_WO_SKYTEX;
  render_active->up_vector[1] = 1.0f;
  /* Looking down the zenith slot does not apply: the mix, limited to 1, gives the white zenith. */
  const float down[3] = {0.0f, -0.6f, -0.8f};
  float col[3];
  render_sky_view(col, nullptr, down, nullptr, 0);
  EXPECT_FLOAT_EQ(col[0], 1.0f);
  /* Looking up it does: the zenith turns black. */
  const float up[3] = {0.0f, 0.6f, -0.8f};
  render_sky_view(col, nullptr, up, nullptr, 0);
  EXPECT_FLOAT_EQ(col[0], 0.0f);
  render_active->world.mtex[0] = render_active->world.mtex[1] = nullptr;
}

TEST_F(SkyPixelTest, PixelWithoutBlendIsTheHorizonThenSunSkiesMix)
{
  float col[4] = {9, 9, 9, 9};
  render_sky_pixel(col, 10.0f, 10.0f, 0);
  EXPECT_FLOAT_EQ(col[0], 0.25f);
  EXPECT_FLOAT_EQ(col[1], 0.5f);
  EXPECT_EQ(col[3], 0.0f);

  /* A sun with a sky record mixes its sky in the pixel's direction over the colour; one without
   * the sky bit adds nothing. */
  SunSkyRecord record = {};
  const float to_sun[3] = {0.0f, 0.5f, 0.866f};
  sunsky_init(&record, 2.0f, to_sun, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 1.0f, 0);
  record.effect_type = 0x1;
  float s[3];
  pixel_view_vector(s, 10.0f, 10.0f);
  s[2] = 0.0f; /* below the horizon: held at it */
  QVI_v3_normalize(s);
  float sky[3];
  sky_rgb_dir(&record, s, sky);
  ASSERT_GT(sky[0], 0.0f);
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
  EXPECT_FLOAT_EQ(col[0], 0.5f * sky[0]);
  EXPECT_FLOAT_EQ(col[1], 0.5f * sky[1]);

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
