/* Halo records, projection, sorting and pixel shading. */
#include "convert_fixture.h"

#include "halo.h"
#include "zbuf.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace {

struct HaloTest : ConvertFixture {
  RenderSession saved_active;
  ObjectRen *obr = nullptr;
  Material *ma = nullptr;

  void SetUp() override
  {
    ConvertFixture::SetUp();
    std::memcpy(static_cast<void *>(&saved_active), &render_active, sizeof(saved_active));
    re->win_width = 100;
    re->win_height = 100;
    re->y_aspect = 1.0f;
    re->parts_x = 1;
    /* Perspective looking down -z, near 0.1, far 100. */
    std::memset(re->win_mat, 0, sizeof(re->win_mat));
    const float n = 0.1f, f = 100.0f;
    re->win_mat[0][0] = 1.0f;
    re->win_mat[1][1] = 1.0f;
    re->win_mat[2][2] = -(f + n) / (f - n);
    re->win_mat[2][3] = -1.0f;
    re->win_mat[3][2] = -2.0f * f * n / (f - n);
    Object *ob = add_object(OB_MESH, "Halos");
    obr = rdb_new_object(re, ob, nullptr, 0, 0, 1);
    ma = QKE_material_add("Halo");
    ma->alpha = 1.0f;
    ma->har = 25;
    ma->r = ma->g = ma->b = 1.0f;
  }

  void TearDown() override
  {
    std::memcpy(static_cast<void *>(&render_active), &saved_active, sizeof(saved_active));
    ConvertFixture::TearDown();
  }

  void activate() { std::memcpy(static_cast<void *>(&render_active), re, sizeof(*re)); }

  RenderHalo *make(const float co[3], float size, const float *line_end = nullptr)
  {
    return halo_from_vertex(re, obr, ma, co, line_end, nullptr, size, 0.0f, 0);
  }

  /* A halo 10 pixels wide in front of everything, with the session active. */
  RenderHalo *pixel_halo()
  {
    activate();
    const float co[3] = {0.0f, 0.0f, -5.0f};
    RenderHalo *har = make(co, 0.5f);
    har->radius = 10.0f;
    har->radius_sq = 100.0f;
    har->depth = 0;
    har->depth_extent = 1;
    return har;
  }
};

TEST_F(HaloTest, CreationSkipsZeroSizeAndCountsMadeHalos)
{
  const float co[3] = {0.0f, 0.0f, -5.0f};
  EXPECT_EQ(make(co, 0.0f), nullptr);
  EXPECT_EQ(obr->tothalo, 0);
  RenderHalo *har = make(co, 0.5f);
  ASSERT_NE(har, nullptr);
  EXPECT_EQ(obr->tothalo, 1);
  EXPECT_FLOAT_EQ(har->alpha, 1.0f);
  EXPECT_FLOAT_EQ(har->hardness, 25.0f);
}

TEST_F(HaloTest, LineHaloAngleAndDirection)
{
  struct Case {
    float end[3];
    float sin, cos;
  };
  const Case cases[] = {
      {{0.0f, 1.0f, -5.0f}, 0.0f, 1.0f}, /* vertical: dx is 0 */
      {{1.0f, 0.0f, -5.0f}, 0.0f, -1.0f},
  };
  const float co[3] = {0.0f, 0.0f, -5.0f};
  for (const Case &c : cases) {
    RenderHalo *har = make(co, 0.2f, c.end);
    ASSERT_NE(har, nullptr);
    EXPECT_TRUE(har->kind & R_HALO_LINE);
    EXPECT_NEAR(har->line_sin, c.sin, 1e-6f);
    EXPECT_NEAR(har->line_cos, c.cos, 1e-6f);
    EXPECT_NEAR(QVI_v3_length(har->no), 1.0f, 1e-6f);
  }
}

TEST_F(HaloTest, ProjectionMarksHiddenHalosAndLimitsStarRadius)
{
  const float front[3] = {0.0f, 0.0f, -5.0f};
  const float behind[3] = {0.0f, 0.0f, 5.0f};
  const float aside[3] = {20.0f, 0.0f, -5.0f};
  RenderHalo *visible = make(front, 0.5f);
  RenderHalo *back = make(behind, 0.5f);
  RenderHalo *out = make(aside, 0.5f);
  RenderHalo *star = make(front, 2.0f);
  ASSERT_TRUE(visible && back && out && star);
  star->kind |= R_HALO_STAR_FIELD;

  halos_project(re, project_point_diagonal, 0, 0.0f);
  for (RenderHalo *har : {back, out}) {
    EXPECT_EQ(har->row_min, -10000);
    EXPECT_EQ(har->row_max, -10000);
  }
  EXPECT_NEAR(visible->screen_x, 50.0f, 1e-4f);
  EXPECT_NEAR(visible->radius, 5.0f, 1e-3f);
  EXPECT_EQ(visible->row_min, 45);
  EXPECT_EQ(visible->row_max, 55);
  EXPECT_GT(visible->depth_extent, 0);
  EXPECT_FLOAT_EQ(star->radius, 3.0f);
  EXPECT_FLOAT_EQ(star->radius_sq, 9.0f);
}

TEST_F(HaloTest, SortPutsFarFirstAndLeavesTailUnsorted)
{
  const float depths[] = {-2.0f, -9.0f, -4.0f, -1.0f};
  for (float z : depths) {
    const float co[3] = {0.0f, 0.0f, z};
    make(co, 0.1f);
  }
  re->tothalo = obr->tothalo;
  halos_project(re, project_point_diagonal, 0, 0.0f);
  render_halos_sort(re, 3);
  ASSERT_NE(re->sorted_halos, nullptr);
  EXPECT_GE(re->sorted_halos[0]->depth, re->sorted_halos[1]->depth);
  EXPECT_GE(re->sorted_halos[1]->depth, re->sorted_halos[2]->depth);
  EXPECT_NEAR(re->sorted_halos[0]->co[2], -9.0f, 0.0f);
  EXPECT_NEAR(re->sorted_halos[3]->co[2], -1.0f, 0.0f); /* added after the count: stays last */
}

TEST_F(HaloTest, DepthBeyondFarReadsAsFarDistance)
{
  activate();
  EXPECT_FLOAT_EQ(halo_depth_from_z(8388607), 1e11f);
  EXPECT_FLOAT_EQ(halo_depth_from_z(9000000), 1e11f);
  EXPECT_LT(halo_depth_from_z(0), 1e11f);
}

TEST_F(HaloTest, HardnessChoosesFalloff)
{
  RenderHalo *har = pixel_halo();
  const float dist_sq = 25.0f; /* r = 0.25 */
  const float r = 0.25f;
  struct Case {
    float hardness;
    float fall;
  };
  const float sine = std::sin(std::sqrt(r) * float(M_PI_2));
  const Case cases[] = {
      {25.0f, 1.0f - r},
      {35.0f, 1.0f - std::sqrt(r)},
      {45.0f, 1.0f - sine},
      {60.0f, 1.0f - std::sqrt(sine)},
      {10.0f, 1.0f - r * r},
  };
  for (const Case &c : cases) {
    har->hardness = c.hardness;
    float col[4];
    ASSERT_EQ(render_halo_shade_pixel(har, col, 8388607, dist_sq, 5.0f, 0.0f, 0), 1);
    EXPECT_NEAR(col[3], c.fall, 1e-5f) << "hardness " << c.hardness;
    EXPECT_NEAR(col[0], c.fall, 1e-5f);
  }
}

TEST_F(HaloTest, ZeroAlphaOrFullFalloffContributesNothing)
{
  RenderHalo *har = pixel_halo();
  float col[4];
  har->alpha = 0.0f;
  EXPECT_EQ(render_halo_shade_pixel(har, col, 8388607, 4.0f, 2.0f, 0.0f, 1), 0);
  EXPECT_EQ(har->pixel_count, 0);
  har->alpha = 1.0f;
  EXPECT_EQ(render_halo_shade_pixel(har, col, 8388607, 100.0f, 10.0f, 0.0f, 0), 0);
}

TEST_F(HaloTest, SoftHaloFadesWithOverlap)
{
  activate();
  ma->mode |= 0x10;
  const float co[3] = {0.0f, 0.0f, -5.0f};
  RenderHalo *har = make(co, 1.0f);
  halos_project(re, project_point_diagonal, 0, 0.0f);
  activate();
  float col[4];
  /* A surface well behind the halo: not faded. */
  ASSERT_EQ(render_halo_shade_pixel(har, col, 8388606, 0.0f, 0.0f, 0.0f, 0), 1);
  EXPECT_NEAR(col[3], 1.0f, 1e-5f);
  /* The surface through the halo centre: half of its depth shows. */
  ASSERT_EQ(render_halo_shade_pixel(har, col, har->depth, 0.0f, 0.0f, 0.0f, 0), 1);
  EXPECT_NEAR(col[3], 0.5f, 1e-3f);
}

TEST_F(HaloTest, PixelCountIsExactAcrossThreads)
{
  RenderHalo *har = pixel_halo();
  const int threads = 15, pixels = 2000;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++) {
    pool.emplace_back([har] {
      float col[4];
      for (int i = 0; i < pixels; i++) {
        render_halo_shade_pixel(har, col, 8388607, 16.0f, 4.0f, 0.0f, 1);
      }
    });
  }
  for (std::thread &t : pool) {
    t.join();
  }
  EXPECT_EQ(har->pixel_count, threads * pixels * 6);
}

} // namespace
