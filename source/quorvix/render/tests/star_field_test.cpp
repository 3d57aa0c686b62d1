/* The star field for the render database and for the 3D view's callbacks. */
#include "convert_fixture.h"

#include "RE_stars.h"
#include "halo.h"

#include "QKE_world.h"
#include "camera_types.h"
#include "world_types.h"

#include <cmath>
#include <vector>

namespace {

// The star callbacks take no user data, so what they receive is collected in one shared record.
struct StarCalls {
  int starts = 0, ends = 0;
  std::vector<std::array<float, 3>> points;
};

StarCalls &star_calls()
{
  static StarCalls calls;
  return calls;
}

void on_start() { star_calls().starts++; }
void on_point(const float co[4]) { star_calls().points.push_back({co[0], co[1], co[2]}); }
void on_end() { star_calls().ends++; }

struct StarFieldTest : ConvertFixture {
  World *world = nullptr;

  void SetUp() override
  {
    ConvertFixture::SetUp();
    // The record is static and outlives each test, so it is reset here to keep the counts from
    // adding up.
    star_calls() = StarCalls();
    world = add_star_world();
    add_camera(6.0f);
    // The session holds its own copy of the world, so a test that edits the world has to copy it
    // again.
    re->world = *world;
  }

  /* The stars a render with the camera at (tx, 0, 0) makes, in world space. */
  std::vector<std::array<float, 3>> render_world_stars(float tx)
  {
    QVI_m4_identity(re->view_mat);
    // Moving the camera by tx shifts the view by -tx; adding tx to a star's view position below
    // brings it back to world space.
    re->view_mat[3][0] = -tx;
    const int before = object_count();
    render_stars_make(re, scene, nullptr, nullptr, nullptr);
    std::vector<std::array<float, 3>> stars;
    // Objects from earlier calls stay in the list, so without this check the last one could be
    // taken for a new star object.
    if (object_count() == before) {
      return stars;
    }
    ObjectRen *obr = static_cast<ObjectRen *>(re->objects.last);
    for (int a = 0; a < obr->tothalo; a++) {
      // Halos are stored in blocks of 256: star 300 is entry 44 of block 1.
      const RenderHalo *har = obr->bloha[a >> 8] + (a & 255);
      stars.push_back({har->co[0] + tx, har->co[1], har->co[2]});
    }
    return stars;
  }
};

TEST_F(StarFieldTest, CloseGridOrNoCameraMakesNothing)
{
  world->stardist = 0.1f;
  re->world = *world;
  // Without a session the stars go to the callbacks; with one they become halos. Neither start nor
  // end may be called when no stars are made.
  render_stars_make(nullptr, scene, on_start, on_point, on_end);
  EXPECT_EQ(star_calls().starts + star_calls().ends, 0);
  EXPECT_TRUE(render_world_stars(0.0f).empty());
  EXPECT_EQ(re->tothalo, 0);

  world->stardist = 2.0f;
  re->world = *world;
  scene->camera = nullptr;
  render_stars_make(nullptr, scene, on_start, on_point, on_end);
  EXPECT_EQ(star_calls().starts + star_calls().ends, 0);
  EXPECT_TRUE(star_calls().points.empty());
}

TEST_F(StarFieldTest, ViewGetsEverySecondStarOfTheGrid)
{
  render_stars_make(nullptr, scene, on_start, on_point, on_end);
  EXPECT_EQ(star_calls().starts, 1);
  EXPECT_EQ(star_calls().ends, 1);
  /* Cells -5 .. 5 on each axis for clip 6 and spacing 2 around the origin. */
  const int cells = 11 * 11 * 11;
  // 1331 cells give 665 stars, the odd one being dropped.
  EXPECT_EQ(int(star_calls().points.size()), cells / 2);
  for (const auto &p : star_calls().points) {
    // The outermost cell corner is at 5 * 2 = 10, and two spacings more give 14.
    EXPECT_LE(std::fabs(p[0]), 14.0f); /* within two spacings of its cell corner */
  }
}

TEST_F(StarFieldTest, RenderStarsHaveAlphaFromDistanceAndStayInTheirCells)
{
  const auto here = render_world_stars(0.0f);
  ASSERT_FALSE(here.empty());
  ObjectRen *obr = static_cast<ObjectRen *>(re->objects.last);
  EXPECT_EQ(re->tothalo, obr->tothalo);
  EXPECT_TRUE(re->flags & R_HALO);
  const float m = world->starmindist, clip = 6.0f;
  for (int a = 0; a < obr->tothalo; a++) {
    const RenderHalo *har = obr->bloha[a >> 8] + (a & 255);
    const float d = QVI_v3_length(har->co);
    ASSERT_TRUE(d < clip && d > m);
    // Brightness rises from 0 at m to 1 at 2 * m, then falls to 0 at the clip distance. At 1.5 * m
    // it is 0.5, and its fourth root gives an alpha of about 0.84.
    const float lin = d <= 2.0f * m ? (d - m) / m : 1.0f - (d - 2.0f * m) / (clip - 2.0f * m);
    EXPECT_NEAR(har->alpha, std::sqrt(std::sqrt(lin)), 1e-5f);
    EXPECT_EQ(har->kind & R_HALO_STAR_FIELD, R_HALO_STAR_FIELD);
    EXPECT_EQ(har->lay, 0xFFFFFFFFu);
    EXPECT_EQ(har->add, 255);
  }

  /* Moving the camera keeps every star that stays in range where it was. */
  const auto moved = render_world_stars(1.0f);
  int shared = 0;
  for (const auto &p : moved) {
    for (const auto &q : here) {
      // World positions are compared with a tolerance because shifting by the camera offset and
      // back can round.
      if (std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) + std::fabs(p[2] - q[2]) < 1e-4f) {
        shared++;
        break;
      }
    }
  }
  EXPECT_GT(shared, 0);
  // Cell coordinates wrap every 256, so -1 matches 255 and 256 matches 0.
  EXPECT_EQ(star_cell_seed(3, -1, 256), star_cell_seed(3, 255, 0));
}

} // namespace
