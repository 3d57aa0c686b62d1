#include "RE_render_types.h"
#include "render_lamp.h"
#include "shading_models.h"
#include "shading_point.h"

#include "group_types.h"
#include "lamp_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

/* A spot at the origin of its own space opening along -z, seen by a ray crossing the cone at
 * z = -5 from x = -8 along +x. */
struct SpotHaloTest : testing::Test {
  RenderSession saved;
  RenderLamp lar;
  ShadingPoint shi;
  GroupObject go = {};

  void SetUp() override
  {
    std::memcpy(static_cast<void *>(&saved), render_active, sizeof(saved));
    std::memset(static_cast<void *>(&render_active->settings), 0, sizeof(render_active->settings));
    std::memset(static_cast<void *>(&render_active->world), 0, sizeof(render_active->world));
    std::memset(&lar, 0, sizeof(lar));
    std::memset(&shi, 0, sizeof(shi));
    for (int i = 0; i < 3; i++) {
      lar.view_to_lamp[i][i] = 1.0f;
    }
    lar.type = LA_SPOT;
    lar.mode = 0x2;
    lar.lay = 1;
    lar.haint = 2.0f;
    lar.halo_z_factor = 1.0f;
    lar.dist = 10.0f;
    lar.r = lar.g = lar.b = 1.0f;
    lar.halo_cam_pos[0] = -8.0f;
    lar.halo_cam_pos[2] = -5.0f;
    shi.view[0] = 1.0f;
    shi.lay = 1;
    go.lampren = &lar;
  }
  void TearDown() override
  {
    std::memcpy(static_cast<void *>(render_active), &saved, sizeof(saved));
  }
};

TEST_F(SpotHaloTest, SkySampleIntegratesTheWholeChord)
{
  float I;
  spot_halo(&shi, &lar, &I);
  /* Chord from (-5, 0, -5) to (5, 0, -5): c' = 1, a' = b' = sqrt(sqrt(50) / 10). */
  const float ab = std::sqrt(std::sqrt(50.0f) / 10.0f);
  EXPECT_NEAR(I, 2.0f * (2.0f * (1.0f - ab)), 1e-4f);

  /* Missing the cone gives nothing. */
  shi.view[0] = 0.0f;
  shi.view[2] = 1.0f;
  lar.halo_cam_pos[0] = -20.0f;
  spot_halo(&shi, &lar, &I);
  EXPECT_EQ(I, 0.0f);
}

TEST_F(SpotHaloTest, SurfaceInFrontOfTheConeClipsTheHalo)
{
  /* A slightly downward ray; a surface point before it enters the cone hides the halo, one
   * beyond the cone leaves the whole chord. */
  shi.view[2] = -0.1f;
  shi.co[0] = -7.0f;
  shi.co[2] = -5.1f;
  float I;
  spot_halo(&shi, &lar, &I);
  EXPECT_EQ(I, 0.0f);
  shi.co[0] = 12.0f;
  shi.co[2] = -7.0f;
  float far;
  spot_halo(&shi, &lar, &far);
  shi.co[0] = shi.co[2] = 0.0f;
  float sky;
  spot_halo(&shi, &lar, &sky);
  EXPECT_GT(far, 0.0f);
  EXPECT_FLOAT_EQ(far, sky);
}

TEST_F(SpotHaloTest, RenderAddsPremultipliedLightAndLimitsAlpha)
{
  render_active->lights.first = render_active->lights.last = &go;
  float col[4] = {0.0f, 0.0f, 0.0f, 0.9f};
  spot_halos_render(&shi, col, 1.0f);
  EXPECT_GT(col[0], 0.0f);
  EXPECT_EQ(col[3], 1.0f);
  float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  spot_halos_render(&shi, none, 0.0f);
  EXPECT_EQ(none[0], 0.0f);
  lar.lay = 2;
  spot_halos_render(&shi, none, 1.0f);
  EXPECT_EQ(none[0], 0.0f);
  render_active->lights.first = render_active->lights.last = nullptr;
}

} // namespace
