/* The light cache of volume materials: grid size from the object's bounds, the threaded fill,
 * the fill of voxels outside the mesh, the multiple-scattering simulation, lookups and freeing. */
#include "volume_fixture.h"

#include "MEM_guardedalloc.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

// Fixture whose volume material qualifies for the light cache: shaded, with precached shading
// switched on and a scattering of 1. It installs itself as the handle of the statistics and break
// callbacks, so a test can read the texts reported and decide when a cancel is signalled. The
// static helpers make and free grids without a render, for tests that work on the cache data
// alone.
struct VolumePrecacheTest : VolumeFixture {
  std::vector<std::string> texts;
  int break_after = -1; /* polls before the break is reported; -1 never */
  int polls = 0;

  static void on_stats(void *handle, RenderStatsInfo *stats)
  {
    // A null text is stored as an empty string, so tests can compare the last entry without a null
    // check.
    static_cast<VolumePrecacheTest *>(handle)->texts.push_back(stats->info_text ? stats->info_text
                                                                                : "");
  }
  static int on_break(void *handle)
  {
    VolumePrecacheTest *t = static_cast<VolumePrecacheTest *>(handle);
    // With break_after 0 the first poll already reports the break; with 2, two polls pass first. A
    // negative value stops the expression before the counter moves.
    return t->break_after >= 0 && t->polls++ >= t->break_after;
  }

  void SetUp() override
  {
    VolumeFixture::SetUp();
    re->on_stats = on_stats;
    re->stats_handle = this;
    re->test_break = on_break;
    re->test_break_handle = this;
    volume.vol.shade_type = RE_VOL_SHADE_SHADED;
    volume.vol.shadeflag = MA_VOL_PRECACHESHADING;
    volume.vol.scattering = 1.0f;
  }

  /* A volume box and its instance, listed as the session's volume object. */
  ObjectInstanceRen *volume_box(const float lo[3], const float hi[3])
  {
    ObjectRen *obr = box(lo, hi, &volume);
    // The session's list takes over this block, and freeing the precache empties that list, so it
    // comes from the guarded allocator and not from the fixture.
    VolumeObject *vo = MEM_calloc_struct<VolumeObject>("volume object");
    vo->ma = &volume;
    vo->obr = obr;
    QVI_list_push_back(&re->volumes, vo);
    return instance(obr);
  }

  /* A hand-made cache of the given size with every voxel at value. */
  static VolumePrecache *grid(int x, int y, int z, float value)
  {
    VolumePrecache *vp = MEM_calloc_struct<VolumePrecache>("volume light cache");
    vp->resolution[0] = x;
    vp->resolution[1] = y;
    vp->resolution[2] = z;
    const size_t n = size_t(x) * size_t(y) * size_t(z);
    // Each channel is an array of its own. Whoever holds the grid frees all three: grid_free for a
    // loose one, the precache's own free once it hangs on an instance.
    vp->red = MEM_calloc_array<float>(n, "volume light cache data red channel");
    vp->green = MEM_calloc_array<float>(n, "volume light cache data green channel");
    vp->blue = MEM_calloc_array<float>(n, "volume light cache data blue channel");
    for (size_t i = 0; i < n; i++) {
      vp->red[i] = vp->green[i] = vp->blue[i] = value;
    }
    return vp;
  }
  static void grid_free(VolumePrecache *vp)
  {
    MEM_free_block(vp->red);
    MEM_free_block(vp->green);
    MEM_free_block(vp->blue);
    MEM_free_block(vp);
  }
  static size_t count(const VolumePrecache *vp)
  {
    return size_t(vp->resolution[0]) * size_t(vp->resolution[1]) * size_t(vp->resolution[2]);
  }
  static double positive_sum(const VolumePrecache *vp)
  {
    double sum = 0.0;
    // Negative values mark voxels outside the mesh and hold no light, so they are left out of the
    // energy.
    for (const float *c : {vp->red, vp->green, vp->blue}) {
      for (size_t i = 0; i < count(vp); i++) {
        sum += c[i] > 0.0f ? c[i] : 0.0f;
      }
    }
    return sum;
  }
};

TEST_F(VolumePrecacheTest, MaterialsThatUseTheCache)
{
  const struct {
    short shade_type, shadeflag;
    int uses;
  } cases[] = {{RE_VOL_SHADE_SHADED, MA_VOL_PRECACHESHADING, 1},
               {RE_VOL_SHADE_SHADED, 0, 0},
               {RE_VOL_SHADE_SHADELESS, MA_VOL_PRECACHESHADING, 0},
               {RE_VOL_SHADE_SHADOWED, MA_VOL_PRECACHESHADING, 0},
               {RE_VOL_SHADE_MULTIPLE, 0, 1},
               {RE_VOL_SHADE_SHADED_MULTIPLE, 0, 1}};
  // Plain shading needs the flag, and the two multiple-scattering types use the cache without it.
  // Shadeless and shadowed volumes don't, even with the flag set.
  for (const auto &c : cases) {
    volume.vol.shade_type = c.shade_type;
    volume.vol.shadeflag = c.shadeflag;
    EXPECT_EQ(volume_precache_uses_cache(&volume), c.uses) << c.shade_type << " " << c.shadeflag;
  }
}

TEST_F(VolumePrecacheTest, ResolutionFollowsTheProportions)
{
  const struct {
    float d[3];
    int resolution;
    int expect[3];
    int ok;
  } cases[] = {{{4.0f, 1.0f, 1.0f}, 50, {50, 12, 12}, 1},
               {{1.0f, 1.0f, 1.0f}, 20, {20, 20, 20}, 1},
               {{1.0f, 2.0f, 0.5f}, 10, {5, 10, 2}, 1},
               {{1.0f, 0.05f, 1.0f}, 10, {10, 0, 10}, 0},
               {{3.0f, 2.0f, 0.0f}, 50, {50, 33, 0}, 0},
               {{0.0f, 0.0f, 0.0f}, 50, {0, 0, 0}, 0}};
  // The longest side gets the full resolution and the others their share, rounded down: 4 x 1 x 1
  // at 50 gives 12.5, so 12. A side that comes to 0 voxels, such as 0.05 of 1 at 10, makes the
  // grid unusable. The sizes are written even then, and an object of no extent must give zeros
  // without a division by its longest side.
  for (const auto &c : cases) {
    int res[3];
    EXPECT_EQ(volume_precache_resolution(c.d, c.resolution, res), c.ok) << c.d[0] << c.d[1];
    for (int a = 0; a < 3; a++) {
      EXPECT_EQ(res[a], c.expect[a]) << c.d[0] << " " << c.d[1] << " " << c.d[2] << " " << a;
    }
  }
}

TEST_F(VolumePrecacheTest, LongObjectGetsAProportionalGridOverItsBounds)
{
  const float dir[3] = {0.0f, -1.0f, 0.0f};
  sun(dir);
  // A box of 4 x 1 x 1, so the grid is 50 x 12 x 12 and the index arithmetic below can't pass with
  // its axes swapped.
  const float lo[3] = {-2.0f, -0.5f, -5.5f}, hi[3] = {2.0f, 0.5f, -4.5f};
  ObjectInstanceRen *obi = volume_box(lo, hi);
  trace_ready();
  /* The build's box is replaced by the ray structure's. */
  obi->object_ren->bbox[0] = 100.0f;
  RE_volume_precache(re);
  const VolumePrecache *vp = obi->volume_light_cache;
  ASSERT_NE(vp, nullptr);
  EXPECT_EQ(vp->resolution[0], 50);
  EXPECT_EQ(vp->resolution[1], 12);
  EXPECT_EQ(vp->resolution[2], 12);
  for (int a = 0; a < 3; a++) {
    EXPECT_NEAR(obi->object_ren->bbox[a], lo[a], 1e-4f);
    EXPECT_NEAR(obi->object_ren->bbox[3 + a], hi[a], 1e-4f);
  }
  /* A voxel holds the single scattering at its centre. */
  const int x = 20, y = 5, z = 7;
  // The half puts the point at the middle of the voxel: x = -2 + 20.5 · 0.08 = -0.36. Y gives
  // about -0.042 and z -4.875.
  const float co[3] = {-2.0f + (float(x) + 0.5f) * 4.0f / 50.0f,
                       -0.5f + (float(y) + 0.5f) / 12.0f, -5.5f + (float(z) + 0.5f) / 12.0f};
  ShadingPoint shi = point(&volume, obi);
  shi.depth = 1;
  // The camera is at the origin, so the direction to the point is its normalized position.
  QVI_v3_normalize_to(shi.view, co);
  float expect[3];
  volume_in_scatter(&shi, expect, co);
  // X runs fastest, then y, then z: 20 + 50 · (5 + 12 · 7) = 4470.
  const size_t i = size_t(x) + 50 * (size_t(y) + 12 * size_t(z));
  EXPECT_GT(expect[0], 0.0f);
  EXPECT_NEAR(vp->red[i], expect[0], 1e-6f);
  EXPECT_NEAR(vp->blue[i], expect[2], 1e-6f);
  /* Looked up at the same place the cache gives about the same light. */
  float col[3];
  volume_precache_sample(vp, obi->object_ren->bbox, co, col);
  // The lookup works from stored voxels and not from the lamps, so it is held to 5 percent only.
  EXPECT_NEAR(col[1], expect[1], 0.05f * expect[1]);
  // The last report clears the status text.
  EXPECT_EQ(texts.back(), "");

  RE_volume_precache_free(re);
  EXPECT_EQ(obi->volume_light_cache, nullptr);
  EXPECT_EQ(re->volumes.first, nullptr);
}

TEST_F(VolumePrecacheTest, FlatObjectsAndOtherMaterialsGetNoCache)
{
  // Both corners have the same z, so the grid would have no voxels along that axis.
  const float lo[3] = {-2.0f, -0.5f, -5.0f}, hi[3] = {2.0f, 0.5f, -5.0f};
  ObjectInstanceRen *flat = volume_box(lo, hi);
  trace_ready();
  RE_volume_precache(re);
  EXPECT_EQ(flat->volume_light_cache, nullptr);

  const float lo2[3] = {-1.0f, -1.0f, -6.0f}, hi2[3] = {1.0f, 1.0f, -4.0f};
  // Both boxes share this material, so the flag is cleared only after the flat box has been
  // checked.
  volume.vol.shadeflag = 0;
  ObjectInstanceRen *uncached = volume_box(lo2, hi2);
  RE_volume_precache(re);
  EXPECT_EQ(uncached->volume_light_cache, nullptr);
}

TEST_F(VolumePrecacheTest, ThreadCountDoesNotChangeTheCache)
{
  const float dir[3] = {0.3f, -1.0f, 0.2f};
  sun(dir);
  // A cube at resolution 4 has 64 voxels, few enough that five threads ask for more slices than
  // there are voxels along a side.
  volume.vol.precache_resolution = 4;
  const float lo[3] = {-1.0f, -1.0f, -6.0f}, hi[3] = {1.0f, 1.0f, -4.0f};
  ObjectInstanceRen *obi = volume_box(lo, hi);
  trace_ready();
  std::vector<float> first;
  /* 1 thread: one part; 2: 8 parts; 5: more slices than voxels, the extra ones empty. */
  for (int threads : {1, 2, 5}) {
    re->settings.threads = short(threads);
    volume_precache_instance(re, obi, &volume);
    VolumePrecache *vp = obi->volume_light_cache;
    ASSERT_NE(vp, nullptr);
    EXPECT_EQ(re->precache_parts.first, nullptr);
    // The values are copied because the cache is freed at the end of each round.
    std::vector<float> values(vp->red, vp->red + count(vp));
    if (first.empty()) {
      first = values;
    }
    else {
      // The comparison is exact: how the grid is cut into parts must not change a single bit of a
      // voxel.
      EXPECT_EQ(values, first) << threads;
    }
    RE_volume_precache_free(re);
    // The free above emptied the session's list, so the object is listed again for the next round.
    VolumeObject *vo = MEM_calloc_struct<VolumeObject>("volume object");
    vo->ma = &volume;
    vo->obr = obi->object_ren;
    QVI_list_push_back(&re->volumes, vo);
  }
}

TEST_F(VolumePrecacheTest, CancelledPrecacheRunsNoPartAndKeepsZero)
{
  const float dir[3] = {0.0f, -1.0f, 0.0f};
  sun(dir);
  volume.vol.precache_resolution = 6;
  const float lo[3] = {-1.0f, -1.0f, -6.0f}, hi[3] = {1.0f, 1.0f, -4.0f};
  ObjectInstanceRen *obi = volume_box(lo, hi);
  trace_ready();
  re->settings.threads = 2;
  // The object's ray tree is fetched while no break is reported yet, so that the cancel below
  // meets the filling of the grid and not the building of the tree.
  ASSERT_NE(ray_object_tree_get(re, obi), nullptr);
  break_after = 0;
  volume_precache_instance(re, obi, &volume);
  const VolumePrecache *vp = obi->volume_light_cache;
  // A cancelled run still leaves an allocated cache on the instance, zero throughout, which later
  // lookups can read.
  ASSERT_NE(vp, nullptr);
  EXPECT_EQ(positive_sum(vp), 0.0);
  // The sum skips negative values, so it could not tell an outside mark from an unfilled voxel;
  // this loop can.
  for (size_t i = 0; i < count(vp); i++) {
    EXPECT_EQ(vp->green[i], 0.0f) << i;
  }
  EXPECT_EQ(re->precache_parts.first, nullptr);
}

TEST_F(VolumePrecacheTest, OutsideVoxelsTakeTheAverageOfLitNeighbours)
{
  VolumePrecache *vp = grid(3, 3, 3, -1.0f);
  /* One lit voxel in the far corner. */
  vp->red[26] = 4.0f;
  // Voxel 26 is (2, 2, 2): 2 + 3 · (2 + 3 · 2). Each channel is filled on its own, so blue keeps
  // no lit voxel at all.
  vp->green[26] = 2.0f;
  volume_precache_fill_outside(vp);
  /* (1, 1, 1) sees only the corner. */
  EXPECT_EQ(vp->red[13], 4.0f);
  // Thirteen neighbours of (1, 1, 1) were already set to 0 by then. They don't count as lit, or
  // the average would fall below the corner's value.
  EXPECT_EQ(vp->green[13], 2.0f);
  /* (0, 0, 0) is filled first and sees no lit voxel. */
  EXPECT_EQ(vp->red[0], 0.0f);
  /* Blue has no light anywhere: all zero. */
  for (size_t i = 0; i < count(vp); i++) {
    EXPECT_EQ(vp->blue[i], 0.0f) << i;
    EXPECT_GE(vp->red[i], 0.0f) << i;
  }
  /* The fill works in place: (2, 2, 1) comes after (1, 1, 1) and averages it with the corner. */
  EXPECT_EQ(vp->red[2 + 3 * (2 + 3 * 1)], 4.0f);
  grid_free(vp);

  /* Voxels inside keep their values, zeros included. */
  vp = grid(2, 1, 1, 0.0f);
  // The other voxel holds 0 and not a negative value, so it counts as inside and must not pick up
  // the 3 beside it.
  vp->red[1] = 3.0f;
  volume_precache_fill_outside(vp);
  EXPECT_EQ(vp->red[0], 0.0f);
  EXPECT_EQ(vp->red[1], 3.0f);
  grid_free(vp);
}

TEST_F(VolumePrecacheTest, MultipleScatteringSpreadsAndKeepsTheScaledEnergy)
{
  const struct {
    short shade_type;
    float spread, intensity;
    int frames;
    double energy; /* of the result, in units of the single scattering's */
  } cases[] = {{RE_VOL_SHADE_MULTIPLE, 0.2f, 1.0f, 2, 1.0},
               {RE_VOL_SHADE_MULTIPLE, 0.5f, 2.0f, 5, 2.0},
               {RE_VOL_SHADE_SHADED_MULTIPLE, 0.2f, 1.0f, 2, 1.0},
               {RE_VOL_SHADE_SHADED_MULTIPLE, 0.3f, 3.0f, 3, 2.0},
               {RE_VOL_SHADE_MULTIPLE, 0.0f, 1.0f, 0, 1.0},
               /* A document's spread may be anything: no frames, the single scattering kept. */
               {RE_VOL_SHADE_MULTIPLE, -2.0f, 1.0f, 0, 1.0},
               {RE_VOL_SHADE_MULTIPLE, std::nanf(""), 1.0f, 0, 1.0}};
  // The frame counts match the spread times the longest side of the grid: 0.2 · 10 = 2 and 0.5 ·
  // 10 = 5. Pure multiple scattering ends with the intensity times the single light, the shaded
  // kind with the mean of both: (1 + 3) / 2 = 2 for intensity 3.
  for (const auto &c : cases) {
    volume.vol.shade_type = c.shade_type;
    volume.vol.ms_spread = c.spread;
    volume.vol.ms_intensity = c.intensity;
    VolumePrecache *vp = grid(10, 6, 4, 0.0f);
    // The lit voxel is (5, 3, 2), index 155, away from every face of the grid, so it has
    // neighbours on all sides.
    const size_t lit = 5 + 10 * (3 + 6 * 2);
    vp->red[lit] = 6.0f;
    vp->blue[lit] = 3.0f;
    const double single = positive_sum(vp);
    EXPECT_EQ(volume_precache_multiple_scatter(re, vp, &volume), c.frames) << c.spread;
    // The energy is summed over all channels, 6 + 3 = 9 at the start, and may drift by a
    // thousandth of that.
    EXPECT_NEAR(positive_sum(vp), c.energy * single, 1e-3 * single) << c.spread;
    if (c.frames > 0) {
      /* The light spread to the neighbours, per channel. */
      EXPECT_GT(vp->red[lit + 1], 0.0f) << c.spread;
      // One row back in y, since a row has 10 voxels.
      EXPECT_GT(vp->blue[lit - 10], 0.0f) << c.spread;
      EXPECT_EQ(vp->green[lit + 1], 0.0f) << c.spread;
      // Even after scaling by the intensity, the source voxel must have given some of its light
      // away.
      EXPECT_LT(vp->red[lit], c.intensity * 6.0f) << c.spread;
    }
    else {
      /* No simulation frame: the single scattering stays. */
      EXPECT_EQ(vp->red[lit], 6.0f);
      EXPECT_EQ(vp->red[lit + 1], 0.0f);
    }
    grid_free(vp);
  }
}

TEST_F(VolumePrecacheTest, MarchReadsTheCacheInsteadOfTheLamps)
{
  const float lo[3] = {-1.0f, -1.0f, -6.0f}, hi[3] = {1.0f, 1.0f, -4.0f};
  ObjectInstanceRen *obi = volume_box(lo, hi);
  trace_ready();
  // No precache run sets the bounds here, so they are written by hand; the lookup needs them to
  // turn a position into a voxel.
  QVI_v3_copy(obi->object_ren->bbox, lo);
  QVI_v3_copy(obi->object_ren->bbox + 3, hi);
  VolumePrecache *vp = grid(4, 4, 4, 0.0f);
  for (size_t i = 0; i < count(vp); i++) {
    vp->red[i] = 1.0f;
  }
  // The instance holds the grid from here on, so grid_free isn't called; the fixture's teardown
  // frees it.
  obi->volume_light_cache = vp;
  ShadingPoint shi = point(&volume, obi);
  float col[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const float start[3] = {0.0f, 0.0f, -4.0f}, end[3] = {0.0f, 0.0f, -6.0f};
  volume_march(&shi, col, start, end);
  /* No lamp lights the volume; the cache's red does, like an emission of 1. */
  volume.vol.emission = 1.0f;
  // Only red emits, to match the cache, which is lit in red alone. The emission is switched on
  // after the first march, so the cached result can't contain any of it.
  volume.vol.emission_col[1] = volume.vol.emission_col[2] = 0.0f;
  // Without an instance the point has no cache to read, and with no lamps the emission is its only
  // light.
  ShadingPoint uncached = point(&volume);
  float emitted[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  volume_march(&uncached, emitted, start, end);
  EXPECT_GT(col[0], 0.0f);
  EXPECT_NEAR(col[0], emitted[0], 1e-3f);
  EXPECT_EQ(col[1], 0.0f);
}

} // namespace
