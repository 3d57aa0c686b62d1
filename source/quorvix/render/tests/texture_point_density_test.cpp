/*
 * Gathers particles from a physics hook into a tree kept on the PointDensity, then samples that
 * tree at chosen coordinates and compares density and colour with worked values. The fixture links
 * texture, object, scene and session, and its cache helper must run before lookup has points to
 * find. The particle list is shared state in this namespace: cache fills it and the hook reads it
 * back.
 */
#include "RE_texture_caches.h"

#include "RE_render_types.h"
#include "RE_texture.h"

#include "MEM_guardedalloc.h"
#include "object_types.h"
#include "scene_types.h"
#include "texture_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

std::vector<RE_ParticlePoint> particles;

int report_particles(RenderSession *, Object *, int psys,
                     void (*add)(void *user, int index, const RE_ParticlePoint *point), void *user)
{
  // System 1 is the one that exists here; another number reports no points, which
  // NothingToGatherLooksUpZero relies on.
  if (psys != 1) {
    return 0;
  }
  // With a null add the call just returns the count.
  if (add) {
    for (size_t i = 0; i < particles.size(); i++) {
      add(user, int(i), &particles[i]);
    }
  }
  return int(particles.size());
}

struct PointDensityTest : testing::Test {
  Tex tex;
  PointDensity pd;
  Object ob;
  Scene scene;
  RenderSession *re = nullptr;
  TextureSampleResult res;
  void SetUp() override
  {
    std::memset(&tex, 0, sizeof(tex));
    std::memset(&pd, 0, sizeof(pd));
    std::memset(&ob, 0, sizeof(ob));
    std::memset(&scene, 0, sizeof(scene));
    // An identity matrix makes object space equal world space until a test moves the object.
    for (int i = 0; i < 4; i++) {
      ob.obmat[i][i] = 1.0f;
    }
    // Neutral adjustment: (v - 0.5) * 1 + (1 - 0.5) = v.
    tex.bright = tex.contrast = 1.0f;
    tex.rfac = tex.gfac = tex.bfac = 1.0f;
    tex.type = TEX_POINTDENSITY;
    tex.pd = &pd;
    pd.radius = 1.0f;
    pd.object = &ob;
    pd.psys = 1;
    pd.psys_cache_space = 2;
    pd.speed_scale = 1.0f;
    re = MEM_calloc_struct<RenderSession>("test session");
    re->scene = &scene;
    RE_physics_texture_hooks.particle_points = report_particles;
    particles.clear();
    res = {};
  }
  void TearDown() override
  {
    point_density_free(&pd);
    MEM_free_block(re);
    RE_physics_texture_hooks = {};
  }
  // Caching again replaces the earlier points: the constant falloff test later expects 2 * 0.09 =
  // 0.18, not the 0.27 of three points.
  void cache(std::vector<RE_ParticlePoint> points)
  {
    particles = std::move(points);
    point_density_cache(re, &tex);
  }
  float lookup(float x, float y, float z)
  {
    const float co[3] = {x, y, z};
    point_density_lookup(&tex, co, &res);
    return res.intensity;
  }
};

TEST_F(PointDensityTest, FalloffsWithinTheRadius)
{
  cache({{{0.0f, 0.0f, 0.0f}, {}, 0.0f}});
  ASSERT_EQ(pd.totpoints, 1);
  struct Case {
    short falloff;
    float radius, distance, expect;
  };
  // Standard falloff follows 0.5 * (radius² - distance²): at 0.5 that is 0.5 * 0.75 = 0.375.
  // Constant falloff adds radius² = 0.09 per point, and 0.31 lies just outside 0.3. An unknown
  // type such as 9 adds nothing.
  const Case cases[] = {
      {TEX_PD_FALLOFF_STD, 1.0f, 0.0f, 0.5f},       {TEX_PD_FALLOFF_STD, 1.0f, 0.5f, 0.375f},
      {TEX_PD_FALLOFF_STD, 1.0f, 0.999f, 0.0f},     {TEX_PD_FALLOFF_STD, 1.0f, 1.5f, 0.0f},
      {TEX_PD_FALLOFF_CONSTANT, 0.3f, 0.2f, 0.09f}, {TEX_PD_FALLOFF_CONSTANT, 0.3f, 0.31f, 0.0f},
      {TEX_PD_FALLOFF_ROOT, 1.0f, 0.0f, 0.70710677f}, {TEX_PD_FALLOFF_SMOOTH, 1.0f, 0.0f, 0.5f},
      {9, 1.0f, 0.0f, 0.0f},
  };
  for (const Case &c : cases) {
    // Falloff and radius change without caching again, so the lookup has to read them at sample
    // time.
    pd.falloff_type = c.falloff;
    pd.radius = c.radius;
    EXPECT_NEAR(lookup(c.distance, 0.0f, 0.0f), c.expect, 2e-3f)
        << "falloff " << c.falloff << " at " << c.distance;
  }
  /* Constant falloff counts every point in range. */
  cache({{{0.0f, 0.0f, 0.0f}, {}, 0.0f}, {{0.1f, 0.0f, 0.0f}, {}, 0.0f}});
  pd.falloff_type = TEX_PD_FALLOFF_CONSTANT;
  pd.radius = 0.3f;
  EXPECT_NEAR(lookup(0.05f, 0.0f, 0.0f), 0.18f, 1e-5f);
}

TEST_F(PointDensityTest, VelocityColourAndAgeBand)
{
  pd.color_source = 3;
  pd.speed_scale = 2.0f;
  cache({{{0.0f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f}, 0.0f}});
  const float co[3] = {0.0f, 0.0f, 0.0f};
  EXPECT_EQ(point_density_lookup(&tex, co, &res), TEX_SAMPLE_COLOUR);
  // Velocity 0.1 along x times speed_scale 2.
  EXPECT_FLOAT_EQ(res.red, 0.2f);
  EXPECT_EQ(res.green, 0.0f);
  EXPECT_EQ(res.alpha, res.intensity);

  ColorBand band = {};
  // Black at 0 to white at 1, so red reads back the position looked up: (0.25 + 0.75) / 2 = 0.5.
  band.tot = 2;
  band.data[0] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0};
  band.data[1] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0};
  pd.coba = &band;
  pd.color_source = 1;
  cache({{{0.0f, 0.0f, 0.0f}, {}, 0.25f}, {{0.1f, 0.0f, 0.0f}, {}, 0.75f}});
  EXPECT_EQ(point_density_lookup(&tex, co, &res), TEX_SAMPLE_COLOUR);
  EXPECT_NEAR(res.red, 0.5f, 1e-5f) << "the band at the mean age";
  pd.color_source = 0;
  EXPECT_EQ(point_density_lookup(&tex, co, &res), 0);
  // The band is a local, so its pointer is dropped before TearDown passes pd on.
  pd.coba = nullptr;
}

TEST_F(PointDensityTest, NothingToGatherLooksUpZero)
{
  pd.psys = 2; /* no such system */
  cache({{{0.0f, 0.0f, 0.0f}, {}, 0.0f}});
  EXPECT_EQ(pd.point_tree, nullptr);
  EXPECT_EQ(lookup(0.0f, 0.0f, 0.0f), 0.0f);

  /* Object-space particles go through the object's inverse matrix. */
  pd.psys = 1;
  pd.psys_cache_space = 1;
  // Moves the object to x = 5, so the particle at world x = 5 lands on the object's origin, at
  // distance 0 from the lookup.
  ob.obmat[3][0] = 5.0f;
  cache({{{5.0f, 0.0f, 0.0f}, {}, 0.0f}});
  EXPECT_NEAR(lookup(0.0f, 0.0f, 0.0f), 0.5f, 1e-5f);

  /* A preview render caches nothing and frees nothing. */
  scene.r.scemode = 0x8;
  point_densities_free(re);
  EXPECT_NE(pd.point_tree, nullptr);
}

} // namespace
