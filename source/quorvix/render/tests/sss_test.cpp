/*
 * Checks subsurface scattering from the bottom up: the dipole constants and lookup tables, the
 * tree that sums samples with them, the session's bookkeeping, and the per-pixel gathering of
 * front and back faces. A tree works with three settings made beforehand, one per colour channel,
 * and the tests free it before those settings. The session tests use a zeroed session, so its
 * pointers start out null.
 */
#include "sss.h"

#include "RE_render_types.h"

#include <array>

#include "MEM_guardedalloc.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"
#include "material_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

TEST(ScatterSettings, DipoleConstantsFollowTheIndexOfRefraction)
{
  struct Case {
    float ior, fdr, a;
  };
  // A follows from Fdr as (1 + Fdr) / (1 - Fdr): for 1.3 that is 1.44476 / 0.55524 = 2.60206. With
  // an index of 1 almost nothing is reflected inside, so A stays close to 1.
  const Case cases[] = {{1.3f, 0.44476f, 2.60206f}, {1.0f, 0.0016f, 1.00321f}};
  for (const Case &c : cases) {
    ScatterSettings *ss = scatter_settings_make(0.5f, 1.0f, c.ior, 1.0f, 1.0f, 1.0f);
    EXPECT_NEAR(ss->Fdr, c.fdr, 1e-5f) << c.ior;
    EXPECT_NEAR(ss->A, c.a, 1e-4f) << c.ior;
    scatter_settings_free(ss);
  }
}

TEST(ScatterSettings, FullReflectanceIsCappedBelowOne)
{
  ScatterSettings *ss = scatter_settings_make(1.0f, 1.0f, 1.3f, 0.5f, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(ss->ro, 0.999f);
  // The fourth argument blends the capped reflectance with white: 0.999 * 0.5 + 0.5 = 0.9995.
  EXPECT_FLOAT_EQ(ss->color, 0.999f * 0.5f + 0.5f);
  EXPECT_GT(ss->alpha_, 0.0f);
  EXPECT_LE(ss->alpha_, 1.0f);
  scatter_settings_free(ss);
}

TEST(ScatterSettings, TablesInterpolateAndFarDistancesAreComputed)
{
  ScatterSettings *ss = scatter_settings_make(0.8f, 2.0f, 1.3f, 1.0f, 1.0f, 1.0f);
  /* r^2 = 100 indexes entry 10000, past the last pair: computed directly. */
  EXPECT_EQ(scatter_rd_table(ss, 100.0f), scatter_rd(ss, 100.0f));
  // Scaled to a table index this would be 2e10, more than an int can hold, so the far case has to
  // be recognised before any conversion.
  EXPECT_EQ(scatter_rd_table(ss, 2e8f), scatter_rd(ss, 2e8f));
  /* r^2 = 99.99 lies between entries 9999 and 10000 of the squared-distance table. */
  const float x = 99.99f * 100.0f;
  // Repeats the lookup by hand: the squared distance times 100 gives the entry, and its fraction
  // is the weight of the following one.
  const float t = x - std::floor(x);
  const int i = int(x);
  EXPECT_NEAR(scatter_rd_table(ss, 99.99f), (1 - t) * ss->tableRd[i] + t * ss->tableRd[i + 1],
              1e-9f);
  // The tolerance is relative to the directly computed value: 0.1 percent here and 1 percent at
  // the larger distance below.
  EXPECT_NEAR(scatter_rd_table(ss, 0.37f), scatter_rd(ss, 0.37f), 1e-3f * scatter_rd(ss, 0.37f));
  EXPECT_NEAR(scatter_rd_table(ss, 2500.0f), scatter_rd(ss, 2500.0f),
              1e-2f * scatter_rd(ss, 2500.0f));
  scatter_settings_free(ss);
}

struct TreeFixture : testing::Test {
  // Null entries let TearDown run even if a test made no settings.
  ScatterSettings *ss[3] = {};
  void make_settings(float front, float back)
  {
    // Overwrites the pointers without freeing them, so earlier settings must be released before a
    // second call.
    for (auto &s : ss) {
      s = scatter_settings_make(0.8f, 1.0f, 1.3f, 1.0f, front, back);
    }
  }
  void TearDown() override
  {
    for (auto *s : ss) {
      if (s) {
        scatter_settings_free(s);
      }
    }
  }
  ScatterTree *tree_of(std::vector<std::array<float, 3>> co, std::vector<float> area)
  {
    // Positions, colours and areas are gone once this function returns, so the tests rely on the
    // build having taken what it needs from them.
    std::vector<std::array<float, 3>> col(co.size(), {1, 1, 1});
    ScatterTree *tree = scatter_tree_new(ss, 1.0f, 0.05f,
                                         reinterpret_cast<float(*)[3]>(co.data()),
                                         reinterpret_cast<float(*)[3]>(col.data()), area.data(),
                                         int(co.size()));
    scatter_tree_build(tree);
    return tree;
  }
};

TEST_F(TreeFixture, ClusteredSamplesDescendUntilTheySeparateOrDepthRunsOut)
{
  make_settings(1.0f, 1.0f);
  std::vector<std::array<float, 3>> co;
  // Nine samples span only 0.008 on one axis while the tenth is a whole unit away on each, so the
  // first splits leave the nine together.
  for (int i = 0; i < 9; i++) {
    co.push_back({0.001f * float(i), 0, 0});
  }
  co.push_back({1, 1, 1});
  ScatterTree *tree = tree_of(co, std::vector<float>(co.size(), 0.01f));
  /* The cluster's node narrows in place (no new nodes) until its samples straddle a split. */
  EXPECT_EQ(scatter_tree_depth(tree), 2);
  float out[3];
  scatter_tree_sample_scaled(tree, co[0].data(), out);
  EXPECT_GT(out[0], 0.0f);
  scatter_tree_free(tree);

  /* Identical samples never separate: one leaf holds them all. */
  ScatterTree *same = tree_of(std::vector<std::array<float, 3>>(12, {0.5f, 0.5f, 0.5f}),
                              std::vector<float>(12, 0.01f));
  EXPECT_EQ(scatter_tree_depth(same), 0);
  // The sampling point is the origin, about 0.87 from the twelve samples, so light must arrive
  // from a leaf that does not contain the point.
  scatter_tree_sample_scaled(same, co[0].data(), out);
  EXPECT_GT(out[0], 0.0f);
  scatter_tree_free(same);
}

TEST_F(TreeFixture, BackFacingSampleCountsOnlyWithTheBackWeight)
{
  struct Case {
    float back_weight;
    bool lit;
  };
  for (const Case &c : {Case{0.0f, false}, Case{1.0f, true}}) {
    make_settings(1.0f, c.back_weight);
    // A negative area marks a sample as back-facing. Both samples are, so with a back weight of 0
    // nothing is left to light the point between them.
    ScatterTree *tree = tree_of({{0, 0, 0}, {0.2f, 0, 0}}, {-0.01f, -0.01f});
    const float p[3] = {0.1f, 0, 0};
    float out[3];
    scatter_tree_sample_scaled(tree, p, out);
    EXPECT_EQ(out[0] > 0.0f, c.lit) << c.back_weight;
    scatter_tree_free(tree);
    // Frees this round's settings before the next round replaces them. The pointers are then
    // cleared, because the framework runs TearDown once more after the test and would free them
    // twice.
    TearDown();
    for (auto &s : ss) {
      s = nullptr;
    }
  }
}

TEST(ScatterSession, MaterialWithoutDataIsBlackAndNotDone)
{
  RenderSession *re = MEM_calloc_struct<RenderSession>("test session");
  Material ma{};
  float col[3] = {1, 1, 1};
  // The same array is passed as position and result, and the call must overwrite it with black
  // even though it fails.
  EXPECT_EQ(sss_sample(re, &ma, col, col), 0);
  EXPECT_EQ(col[0], 0.0f);
  EXPECT_EQ(col[2], 0.0f);

  struct Case {
    short flags;
    int mode;
    int done;
  };
  // The pass is still pending only in the last case: scattering is on, the flag is clear and the
  // empty table has no tree for the material.
  const Case cases[] = {{0, 0, 1}, {0x100, R_SSS, 1}, {0, R_SSS, 0}};
  re->sss_trees = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare, "test");
  for (const Case &c : cases) {
    re->flags = c.flags;
    re->settings.mode = c.mode;
    EXPECT_EQ(sss_pass_done(re, &ma), c.done) << c.flags << " " << c.mode;
  }
  sss_free(re);
  // The pointer must be cleared as well as the table freed, so that the session doesn't keep a
  // dangling one.
  EXPECT_EQ(re->sss_trees, nullptr);
  MEM_free_block(re);
}

TEST(ScatterSession, GatheredPointsListIgnoresEmptyParts)
{
  RenderSession *re = MEM_calloc_struct<RenderSession>("test session");
  ListBase points = {nullptr, nullptr};
  re->sss_points = &points;
  sss_points_add(re, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(points.first, nullptr);
  float(*co)[3] = MEM_calloc_array<float[3]>(2, "SSSCo");
  float(*color)[3] = MEM_calloc_array<float[3]>(2, "SSSColor");
  float *area = MEM_calloc_array<float>(2, "SSSArea");
  sss_points_add(re, co, color, area, 2);
  ASSERT_NE(points.first, nullptr);
  EXPECT_EQ(points.first, points.last);
  /* The entry holds the arrays themselves; the gathering frees them with it. */
  MEM_free_block(co);
  MEM_free_block(color);
  MEM_free_block(area);
  QVI_list_free_links(&points);
  MEM_free_block(re);
}

} // namespace

namespace
{

TEST(ScatterGather, PixelsKeepNearestFrontAndFarthestBackOutsideTheCrop)
{
  RenderPart pa{};
  pa.width = 4;
  pa.height = 3;
  // A border of 1 in a 4 by 3 part leaves only pixels (1, 1) and (2, 1), stored at 1 * 4 + 1 = 5
  // and 6.
  pa.crop = 1;
  // The front depths start at the largest int and the back depths near the smallest, so the first
  // face at a pixel wins both comparisons.
  std::vector<int> o(12, 0), p(12, 0), z(12, 0x7FFFFFFF), bo(12, 0), bp(12, 0),
      bz(12, -2147483647);
  pa.recto = o.data();
  pa.rectp = p.data();
  pa.rectz = z.data();
  pa.rectbacko = bo.data();
  pa.rectbackp = bp.data();
  pa.rectbackz = bz.data();
  ScatterGatherState state = {&pa, 0};
  /* A closed object: its front face at depth 10 and back face at 20 over pixel (1, 1). */
  scatter_pixel_add(&state, 0, 1, 1, 1, 20);
  scatter_pixel_add(&state, 0, 2, 1, 1, 10);
  scatter_pixel_add(&state, 0, 3, 1, 1, 10); /* equal depth: the first stays in front */
  scatter_pixel_add(&state, 0, 4, 1, 1, 20); /* equal depth: the last stays at the back */
  // Four faces still make two points, because a pixel is counted once per buffer, when its slot is
  // first filled.
  EXPECT_EQ(state.point_count, 2);
  EXPECT_EQ(p[5], 2);
  EXPECT_EQ(z[5], 10);
  EXPECT_EQ(bp[5], 4);
  EXPECT_EQ(bz[5], 20);
  /* The crop border is never gathered. */
  for (auto xy : {std::array<int, 2>{0, 1}, {3, 1}, {1, 0}, {2, 2}}) {
    // Depth 5 is nearer than anything stored, so only the border test can keep face 7 out.
    scatter_pixel_add(&state, 0, 7, xy[0], xy[1], 5);
    EXPECT_EQ(p[size_t(xy[1] * 4 + xy[0])], 0);
  }
  EXPECT_EQ(state.point_count, 2);
  /* A single-sided plane: front and back are the same face, counted in both buffers. */
  scatter_pixel_add(&state, 1, 9, 2, 1, 30);
  EXPECT_EQ(p[6], 9);
  EXPECT_EQ(bp[6], 9);
  EXPECT_EQ(state.point_count, 4);
}

} // namespace
