/* Drawing paths of particle-edit data: their key count, their colours by selection or weight,
 * and which points are rebuilt. */
#include <gtest/gtest.h>

#include <vector>

#include "QKE_modifier_stack.h"
#include "QKE_particle_edit.h"
#include "QVI_math_vector.h"
#include "physics_test_hair.h"

namespace {

/* Edit data of one straight strand of five keys mirroring the hair keys. */
struct EditFixture : HairFixture {
  ToolSettings ts = {};
  std::vector<PTCacheEditKey> keys;
  PTCacheEditPoint point = {};
  PTCacheEdit edit = {};
  EditFixture() : HairFixture(1, straight), keys(5)
  {
    s.scene.toolsettings = &ts;
    // Each edit key points at the position and time of a hair key instead of holding its own. A
    // later change to the hair is therefore visible through the edit data without filling the keys
    // again.
    for (int k = 0; k < 5; k++) {
      keys[size_t(k)] = PTCacheEditKey{};
      keys[size_t(k)].position = hair[0][size_t(k)].co;
      keys[size_t(k)].time = &hair[0][size_t(k)].time;
    }
    point.keys = keys.data();
    point.key_count = 5;
    edit.points = &point;
    edit.point_count = 1;
    edit.system = &tp.psys;
    // Pure red for selected and pure blue for plain, so a blend shows directly in the two
    // channels.
    const unsigned char sel[3] = {255, 0, 0}, plain[3] = {0, 0, 255};
    memcpy(edit.select_colour, sel, 3);
    memcpy(edit.plain_colour, plain, 3);
  }
  ~EditFixture()
  {
    if (edit.paths) {
      MEM_free_block(edit.paths);
    }
    // The buffers hang on the links as separate blocks. They are freed while the list can still be
    // walked, and the links go afterwards.
    for (LinkData *ld = static_cast<LinkData *>(edit.path_buffers.first); ld; ld = ld->next) {
      MEM_free_block(ld->data);
    }
    QVI_list_free_links(&edit.path_buffers);
  }
  void build() { QKE_particle_edit_path_cache(&s.scene, &o.ob, &edit, 1.0f); }
  const ParticleCacheKey *path() const { return edit.paths[0]; }
};

void expect_colour(const float *col, const float *expect)
{
  for (int c = 0; c < 3; c++) {
    EXPECT_NEAR(col[c], expect[c], 1e-5f) << "channel " << c;
  }
}

}  // namespace

TEST(EditPaths, EditPathsHaveAtLeastFourSegments)
{
  const struct {
    // A draw step of 3 gives 2^3 = 8 segments. Steps 0 and 1 would give 1 and 2, and are raised to
    // 4.
    int draw_step, steps;
  } cases[] = {{0, 4}, {1, 4}, {3, 8}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.draw_step);
    EditFixture f;
    f.ts.particle.draw_step = c.draw_step;
    f.build();
    ASSERT_NE(f.edit.paths, nullptr);
    EXPECT_EQ(f.edit.cached_path_count, 1);
    EXPECT_EQ(f.path()[0].steps, c.steps);
    // The steps value counts segments, so the path has one key more and its tip is at index steps.
    EXPECT_NEAR(f.path()[c.steps].co[2], 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(f.path()[c.steps].time, 100.0f);
    EXPECT_FALSE(f.point.flag & EDIT_POINT_RECALC);
  }
}

TEST(EditPaths, ColoursFollowTheSelectionOfTheKeysAround)
{
  const float sel[3] = {1, 0, 0}, plain[3] = {0, 0, 1}, half[3] = {0.5f, 0, 0.5f};
  const struct {
    const char *name;
    bool first, second;
    const float *expect;
  } cases[] = {{"both", true, true, sel},
               {"first", true, false, half},
               {"second", false, true, half},
               {"neither", false, false, plain}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EditFixture f;
    // Eight segments over the four gaps between five edit keys put two segments in each gap.
    f.ts.particle.draw_step = 3;
    f.keys[0].flag = c.first ? EDIT_KEY_SELECTED : 0;
    f.keys[1].flag = c.second ? EDIT_KEY_SELECTED : 0;
    f.build();
    /* Path key 1 lies half-way between edit keys 0 and 1. */
    expect_colour(f.path()[1].col, c.expect);
  }
}

TEST(EditPaths, TheWeightBrushShowsTheHairWeights)
{
  EditFixture f;
  f.ts.particle.brushtype = 6;
  f.ts.particle.draw_step = 3;
  f.build();
  float root[3], between[3], next[3];
  QKE_weight_ramp_color(f.hair[0][0].weight, &root[0], &root[1], &root[2]);
  QKE_weight_ramp_color(f.hair[0][1].weight, &next[0], &next[1], &next[2]);
  // The expected colour is the mean of the two ramp colours, as path key 1 is half-way between the
  // hair keys.
  QVI_v3_lerp(between, root, next, 0.5f);
  expect_colour(f.path()[0].col, root);
  expect_colour(f.path()[1].col, between);
}

TEST(EditPaths, OnceBuiltOnlyFlaggedPointsAreRebuilt)
{
  EditFixture f;
  f.build();
  // The first build covered the point although it was not flagged, since no paths existed yet. Now
  // that they do, the moved tip stays at 4 in the path until the flag is set.
  f.hair[0][4].co[2] = 10.0f;
  f.build();
  EXPECT_NEAR(f.path()[4].co[2], 4.0f, 1e-5f);
  f.point.flag |= EDIT_POINT_RECALC;
  f.build();
  EXPECT_NEAR(f.path()[4].co[2], 10.0f, 1e-5f);
}
