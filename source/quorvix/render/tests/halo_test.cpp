/* Halo records, projection, sorting and pixel shading. */
#include "convert_fixture.h"

#include "halo.h"
#include "RE_pipeline.h"
#include "pixel_filter.h"
#include "render_intern.h"
#include "shading_point.h"

#include "QVI_noise.h"
#include "zbuf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// Sets up a 100 x 100 perspective view and a white material for halos. Shading reads the global
// active session rather than re, so tests copy re into it and TearDown puts the old contents back.
struct HaloTest : ConvertFixture {
  RenderSession saved_active;
  ObjectRen *obr = nullptr;
  Material *ma = nullptr;

  void SetUp() override
  {
    ConvertFixture::SetUp();
    std::memcpy(static_cast<void *>(&saved_active), render_active, sizeof(saved_active));
    re->win_width = 100;
    re->win_height = 100;
    re->y_aspect = 1.0f;
    re->parts_x = 1;
    /* Perspective looking down -z, near 0.1, far 100. */
    std::memset(re->win_mat, 0, sizeof(re->win_mat));
    const float n = 0.1f, f = 100.0f;
    // The w of a projected point is -z. A point at x = 20, z = -5 lands at 20 / 5 = 4, far outside
    // the visible -1..1.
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
    ma->mode = 0;
    ma->r = ma->g = ma->b = 1.0f;
  }

  void TearDown() override
  {
    std::memcpy(static_cast<void *>(render_active), &saved_active, sizeof(saved_active));
    ConvertFixture::TearDown();
  }

  // This copies the session as it is now. Later changes to re are not seen by shading code until
  // it is called again.
  void activate() { std::memcpy(static_cast<void *>(render_active), re, sizeof(*re)); }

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
    // Set by hand because no projection runs here, so it must stay the square of the radius.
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

// The angle is measured from the projected end back to the start. An end at x = 1 gives a negative
// dx and dy 0, so the angle is pi, with sin 0 and cos -1. A dx of 0 counts as angle 0 instead of a
// right angle.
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
    // Both row limits at -10000 mark a halo that no row of the picture can reach.
    EXPECT_EQ(har->row_min, -10000);
    EXPECT_EQ(har->row_max, -10000);
  }
  EXPECT_NEAR(visible->screen_x, 50.0f, 1e-4f);
  // 0.5 / 5 * 50 pixels = 5, around the centre at 50, which gives rows 45 to 55.
  EXPECT_NEAR(visible->radius, 5.0f, 1e-3f);
  EXPECT_EQ(visible->row_min, 45);
  EXPECT_EQ(visible->row_max, 55);
  EXPECT_GT(visible->depth_extent, 0);
  // Size 2 would give 2 / 5 * 50 = 20 pixels, but star halos are held to 3.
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
  // Only the first three take part: -2, -9, -4 become -9, -4, -2, since a greater depth is farther
  // away. The halo at -1 keeps slot 3.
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
  // 8388607 is 0x7FFFFF. From there on the depth no longer goes through the projection but becomes
  // a fixed, very far distance.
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
  // With r = 0.25 the root is 0.5 and the sine 0.7071, so the expected falloffs are 0.75, 0.5,
  // 0.293, 0.159 and 0.9375, far enough apart to tell the curves from each other.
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
    // The material is white, so red equals alpha when the colour is already multiplied by it.
    EXPECT_NEAR(col[0], c.fall, 1e-5f);
  }
}

TEST_F(HaloTest, ZeroAlphaOrFullFalloffContributesNothing)
{
  RenderHalo *har = pixel_halo();
  float col[4];
  har->alpha = 0.0f;
  EXPECT_EQ(render_halo_shade_pixel(har, col, 8388607, 4.0f, 2.0f, 0.0f, 1), 0);
  // The last argument asks for counting, yet a halo that adds nothing must not count as visible.
  EXPECT_EQ(har->pixel_count, 0);
  har->alpha = 1.0f;
  // 100 / 100 = 1 puts the pixel on the rim, where the falloff is 1 - 1 = 0.
  EXPECT_EQ(render_halo_shade_pixel(har, col, 8388607, 100.0f, 10.0f, 0.0f, 0), 0);
}

TEST_F(HaloTest, SoftHaloFadesWithOverlap)
{
  activate();
  ma->mode |= 0x10;
  const float co[3] = {0.0f, 0.0f, -5.0f};
  RenderHalo *har = make(co, 1.0f);
  // The fade depends on the halo's real depth and extent, so this test projects the halo instead
  // of setting the fields by hand.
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
    // Only the pointer needs capturing, as pixels is a compile-time constant. Each thread has its
    // own colour, so the halo's counter is the one thing they all change.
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
  // Each shaded pixel adds 6, so 15 * 2000 * 6 = 180000. A single lost update would make the sum
  // smaller.
  EXPECT_EQ(har->pixel_count, threads * pixels * 6);
}

TEST_F(HaloTest, HalfCoveredAaPixelCountsHalf)
{
  re->sample_count = 16;
  // The tables are made on re first, so that the copies made by activate carry them.
  sample_tables_make(re);
  RenderHalo *har = pixel_halo();
  har->depth = 1000;
  activate();
  float full[4];
  ASSERT_EQ(render_halo_shade_pixel(har, full, 0x7FFFFF, 16.0f, 4.0f, 0.0f, 0), 1);

  PixStr front = {};
  front.z = 0; /* a surface nearer than the halo */
  // Eight of the sixteen samples are covered by the nearer surface, so the halo keeps 8 / 16 = 0.5
  // of its full value.
  front.mask = 0x00FF;
  float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  RenderLayer layer = {};
  layer.rect = rect;
  RenderLayer *layers[1] = {&layer};
  halo_pixel_samples(&front, har, layers, 1, 0, 16.0f, 4.0f, 0.0f);
  for (int c = 0; c < 4; c++) {
    EXPECT_NEAR(rect[c], 0.5f * full[c], 1e-6f) << "channel " << c;
  }
  sample_tables_free(re);
}

TEST_F(HaloTest, TileDepthTestHidesHalosBehindSurfaces)
{
  struct Case {
    bool star;
    int halo_depth;
    bool over_empty, over_surface;
  };
  /* The surface pixel's depth is 0x100000 (0x1000 in the halo scale). */
  const Case cases[] = {
      {true, 0, true, false},
      {false, 0x2000, true, false},
      {false, 0x10, true, true},
  };
  for (const Case &c : cases) {
    RenderHalo *har = pixel_halo();
    har->radius = 3.0f;
    har->radius_sq = 9.0f;
    // The centre lies between the two pixels, so both fall within the radius of 3 and depth alone
    // decides which is lit.
    har->screen_x = 1.0f;
    har->screen_y = 0.0f;
    har->row_min = -3;
    har->row_max = 4;
    har->depth = c.halo_depth;
    har->lay = 1;
    har->kind = c.star ? R_HALO_STAR_FIELD : 0;
    RenderHalo *sorted[1] = {har};
    re->sorted_halos = sorted;
    re->tothalo = 1;
    activate();
    // The sorted array is on the stack, so just the active copy may hold it. The session gets its
    // empty list back at once.
    re->sorted_halos = nullptr;
    re->tothalo = 0;

    int rectz[2] = {0x7FFFFFFF, 0x100000};
    float rect[8] = {};
    RenderLayer layer = {};
    layer.rect = rect;
    layer.visible_layers = 1;
    RenderPart part = {};
    part.rectz = rectz;
    part.disp_rect = {0, 2, 0, 1};
    part.width = 2;
    part.height = 1;
    halo_tile(&part, &layer);
    EXPECT_EQ(rect[3] > 0.0f, c.over_empty) << "star " << c.star << " depth " << c.halo_depth;
    EXPECT_EQ(rect[7] > 0.0f, c.over_surface) << "star " << c.star << " depth " << c.halo_depth;
  }
}

TEST_F(HaloTest, FlareNeedsVisiblePixels)
{
  ma->flaresize = 1.0f;
  ma->subsize = 1.0f;
  ma->flareboost = 1.0f;
  re->width = re->win_width = 8;
  re->win_height = 8;
  RenderResult rr = {};
  rr.resolution_x = rr.resolution_y = 8;
  // A flare stands for light that reaches the eye, so a halo with no counted pixels must leave the
  // picture black.
  for (int pixels : {0, 40}) {
    RenderHalo *har = pixel_halo();
    har->radius = 2.0f;
    har->screen_x = har->screen_y = 4.0f;
    har->flares_sub = 4;
    har->pixel_count = pixels;
    std::vector<float> rect(8 * 8 * 4, 0.0f);
    halo_flare_draw(re, &rr, rect.data(), har);
    const float most = *std::max_element(rect.begin(), rect.end());
    EXPECT_EQ(most > 0.0f, pixels > 0) << pixels << " visible pixels";
  }
}

TEST_F(HaloTest, SubFlareTypeAndFieldShift)
{
  ma->subsize = 0.5f;
  ma->flareboost = 1.0f;
  re->width = 105;
  re->win_width = re->win_height = 100;
  RenderHalo *har = pixel_halo();
  har->radius = 4.0f;
  har->screen_x = 70.0f;
  har->screen_y = 20.0f;
  int start_type3 = -1, start_other = -1;
  // Looks for one start of each kind. Type 3 needs a noise value of at least 3 / 3.9, about 0.77,
  // in size. The bound keeps s + 6 below 768.
  for (int s = 0; s < 768 - 9 && (start_type3 < 0 || start_other < 0); s++) {
    const int type = int(std::fabs(3.9f * QVI_noise_gradients[s + 6]));
    (type == 3 ? start_type3 : start_other) = s;
  }
  ASSERT_GE(start_type3, 0);
  for (int start : {start_type3, start_other}) {
    RenderHalo fla = *har;
    const int type = halo_subflare_set(re, har, 1.0f, start, &fla);
    // A noise value of 0.5 gives 0.5 * sqrt(4) = 1, which type 3 turns into 3 * 1 + 10 = 13.
    const float base = 0.5f * std::sqrt(std::fabs(8.0f * QVI_noise_gradients[start + 4]));
    EXPECT_NEAR(fla.radius, type == 3 ? 3.0f * base + 10.0f : base, 1e-4f) << "type " << type;
  }
  struct Case {
    int flags, mode;
    float shift;
  };
  const Case fields[] = {{0, 0, 0.0f}, {R_SEC_FIELD, 0x2000, 0.5f}, {R_SEC_FIELD, 0, -0.5f}};
  RenderHalo plain = *har;
  // Taken before any field flag is set and with the same start, so the comparisons below differ by
  // the field shift alone.
  halo_subflare_set(re, har, 1.0f, 0, &plain);
  for (const Case &c : fields) {
    re->flags = c.flags;
    re->settings.mode = c.mode;
    RenderHalo fla = *har;
    halo_subflare_set(re, har, 1.0f, 0, &fla);
    EXPECT_NEAR(fla.screen_y - plain.screen_y, c.shift, 1e-5f);
    EXPECT_FLOAT_EQ(fla.screen_x, plain.screen_x);
  }
}

} // namespace
