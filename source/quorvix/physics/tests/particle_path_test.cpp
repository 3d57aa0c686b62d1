/* Parent paths of hair, the key interpolation they and the state queries share, and curve guides
 * moving path keys and particle keys. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../../anim/tests/path_curve_fixture.h"
#include "QKE_particle_guides.h"
#include "QKE_particle_path.h"
#include "QKE_particle_system.h"
#include "QKE_ptcache.h"
#include "QVI_math_vector.h"
#include "physics_test_hair.h"

namespace {

void expect_near3(const float *a, const float *b, float eps = 1e-5f)
{
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(a[k], b[k], eps) << "component " << k;
  }
}

// The steps differ in length and direction from key to key, so a path that picks the wrong key or
// segment ends up visibly elsewhere.
void wavy(int k, float co[3])
{
  co[0] = 0.3f * float(k * k);
  co[1] = sinf(float(k));
  co[2] = float(k);
}

// Compares component by component, so a quaternion and its negative count as different although
// they turn alike.
bool same_rotation(const float a[4], const float b[4])
{
  for (int i = 0; i < 4; i++) {
    if (fabsf(a[i] - b[i]) > 1e-6f) {
      return false;
    }
  }
  return true;
}

}  // namespace

TEST(ParticlePaths, DrawStepThreeGivesNineKeysEndingAtTheTip)
{
  HairFixture f(3, straight);
  QKE_particle_path_cache(&f.sim);
  ASSERT_NE(f.tp.psys.pathcache, nullptr);
  EXPECT_EQ(f.tp.psys.totcached, 3);
  for (int p = 0; p < 3; p++) {
    const ParticleCacheKey *keys = f.path(p);
    // The first key of a path stores its number of segments: 2 to the power 3 is 8, hence nine
    // keys.
    EXPECT_EQ(keys[0].steps, 8);
    /* Every second key falls on a hair key. */
    for (int k = 0; k <= 8; k += 2) {
      // Eight path segments over four hair segments put path key k at hair key k / 2: key 6 is
      // hair key 3, at z = 3.
      const float expect[3] = {float(p), 0.0f, 0.5f * float(k)};
      expect_near3(keys[k].co, expect);
    }
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    for (int k = 0; k <= 8; k++) {
      expect_near3(keys[k].col, grey);
    }
    float seg[3];
    // At the ends the velocity is the one neighbouring segment: the last one for the tip and the
    // first one for the root.
    QVI_v3_sub(seg, keys[8].co, keys[7].co);
    expect_near3(keys[8].vel, seg);
    QVI_v3_sub(seg, keys[1].co, keys[0].co);
    expect_near3(keys[0].vel, seg);
  }
}

TEST(ParticlePaths, AStartPastDeathInAbsoluteTimeLeavesNoPath)
{
  HairFixture f(1, straight);
  f.tp.part.draw |= PART_ABS_PATH_TIME;
  // Hair time ends at 100, so an absolute range from 150 to 200 has nothing to show. The cache is
  // still allocated, and steps = -1 marks the strand as having no path.
  f.tp.part.path_start = 150.0f;
  f.tp.part.path_end = 200.0f;
  QKE_particle_path_cache(&f.sim);
  ASSERT_NE(f.tp.psys.pathcache, nullptr);
  EXPECT_EQ(f.path(0)[0].steps, -1);
  const float zero[3] = {0, 0, 0};
  expect_near3(f.path(0)[1].co, zero);
}

TEST(ParticlePaths, StrandRotationsTurnOnlyWhereTheStrandBends)
{
  struct Case {
    const char *name;
    void (*shape)(int, float[3]);
    short draw_step;
    bool all_equal;
  };
  // Draw step 0 gives a single segment, the shortest path, where the root and the tip have to
  // share one rotation.
  const Case cases[] = {{"one segment", straight, 0, true},
                        {"straight", straight, 3, true},
                        {"bent", bent, 2, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HairFixture f(1, c.shape);
    f.tp.part.draw_step = c.draw_step;
    QKE_particle_path_cache(&f.sim);
    const ParticleCacheKey *keys = f.path(0);
    const int steps = keys[0].steps;
    bool all_equal = true;
    for (int k = 1; k <= steps; k++) {
      all_equal = all_equal && same_rotation(keys[k].rot, keys[0].rot);
    }
    EXPECT_EQ(all_equal, c.all_equal);
    // No segment follows the tip, so it takes the rotation of the key before it.
    EXPECT_TRUE(same_rotation(keys[steps].rot, keys[steps - 1].rot));
  }
}

TEST(ParticlePaths, WithoutAnyKeysOrBakeNothingIsBuilt)
{
  HairFixture f(1, straight);
  // Without this flag the strands do not count as grown, and there is no bake to fall back on.
  f.tp.psys.flag &= ~PSYS_HAIR_DONE;
  QKE_particle_path_cache(&f.sim);
  EXPECT_EQ(f.tp.psys.pathcache, nullptr);
}

TEST(PathInterpolation, AtAHairKeysTimeThePathIsThatKey)
{
  HairFixture f(1, wavy);
  const ParticleData *pa = &f.tp.particles[0];
  for (int k = 0; k < 5; k++) {
    SCOPED_TRACE(k);
    ParticlePathInterp pind = {};
    QKE_particle_interpolation_init(pa, &pind);
    ParticleKey result = {};
    // A negative time is absolute, a positive one a fraction of the life. For k = 0 this is zero,
    // which is the root in either reading.
    result.time = -pa->hair[k].time;
    QKE_particle_interpolate_path(&f.tp.psys, 0, pa, 0.0f, 25.0f, &pind, &result);
    expect_near3(result.co, pa->hair[k].co);
  }
  /* Past the tip the tip stands. */
  ParticlePathInterp pind = {};
  QKE_particle_interpolation_init(pa, &pind);
  ParticleKey result = {};
  result.time = -150.0f;
  QKE_particle_interpolate_path(&f.tp.psys, 0, pa, 0.0f, 25.0f, &pind, &result);
  expect_near3(result.co, pa->hair[4].co);
}

namespace {

/* A keyed particle's place at time (a fraction, or minus an absolute time). */
ParticleKey keyed_path_at(ParticleSystem *psys, const ParticleData &pa, float time)
{
  ParticlePathInterp pind = {};
  // Has to be set before the init call, which chooses by it whether to read the particle's keyed
  // keys or its hair.
  pind.keyed = 1;
  QKE_particle_interpolation_init(&pa, &pind);
  ParticleKey result = {};
  result.time = time;
  QKE_particle_interpolate_path(psys, 0, &pa, time, 25.0f, &pind, &result);
  return result;
}

}  // namespace

TEST(PathInterpolation, OneKeyedKeyIsReturnedWithItsOwnTimeAndVelocity)
{
  ParticleKey key = {{1, 2, 3}, {4, 5, 6}, {1, 0, 0, 0}, {0, 0, 0}, 7.0f};
  ParticleData pa = {};
  pa.keys = &key;
  pa.totkey = 1;
  pa.time = 0.0f;
  pa.dietime = 20.0f;
  // Half of the life from 0 to 20 would be frame 10, but a single key leaves nothing to
  // interpolate, so its own time of 7 comes back. No system is needed for that.
  const ParticleKey result = keyed_path_at(nullptr, pa, 0.5f);
  expect_near3(result.co, key.co);
  expect_near3(result.vel, key.vel);
  EXPECT_EQ(result.time, 7.0f);
}

TEST(PathInterpolation, KeyedTimingWithoutTargetsKeepsTheParticlesOwnTime)
{
  TestParticles tp(1);
  tp.part.phystype = PART_PHYS_KEYED;
  tp.psys.flag |= PSYS_KEYED | PSYS_KEYED_TIMING;
  ParticleKey keys[2] = {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0}, 10.0f},
                         {{30, 0, 0}, {0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0}, 40.0f}};
  ParticleData &pa = tp.particles[0];
  pa.keys = keys;
  pa.totkey = 2;
  pa.time = 10.0f;
  pa.dietime = 40.0f;
  // Absolute time 25 is (25 - 10) / (40 - 10) = 0.5 of the life. Both velocities are zero, so the
  // midpoint of the curve is the mean of 0 and 30.
  const ParticleKey result = keyed_path_at(&tp.psys, pa, -25.0f);
  EXPECT_NEAR(result.co[0], 15.0f, 1e-4f);
}

namespace {

/* A memory cache of one particle moving one unit a frame along x over frames 1 .. 3. */
struct MemoryCache {
  PointCache cache = {};
  PTCacheMem frames[3] = {};
  float co[3][3] = {}, vel[3][3] = {};
  MemoryCache()
  {
    for (int f = 0; f < 3; f++) {
      PTCacheMem &pm = frames[f];
      pm.frame = f + 1;
      pm.totpoint = 1;
      pm.data_types = (1 << PTCACHE_DATA_LOCATION) | (1 << PTCACHE_DATA_VELOCITY);
      co[f][0] = float(f);
      // One unit a frame at 25 frames a second. This agrees with the rate passed in x_at, which
      // keeps the interpolated motion linear: at frame t, x is t - 1.
      vel[f][0] = 25.0f;
      pm.data[PTCACHE_DATA_LOCATION] = co[f];
      pm.data[PTCACHE_DATA_VELOCITY] = vel[f];
      QVI_list_push_back(&cache.mem_cache, &pm);
    }
    cache.startframe = 1;
    cache.endframe = 3;
  }
  // Takes pind by reference because the search position in the cache is kept there from call to
  // call. Neither a system nor a particle is passed; the cache alone supplies the states.
  float x_at(ParticlePathInterp &pind, float time)
  {
    ParticleKey result = {};
    result.time = -time;
    QKE_particle_interpolate_path(nullptr, 0, nullptr, 0.0f, 25.0f, &pind, &result);
    return result.co[0];
  }
};

}  // namespace

TEST(PathInterpolation, EachRecordKeepsItsOwnCacheCursor)
{
  MemoryCache m;
  ParticlePathInterp a = {}, b = {};
  // The init call looks at the cache, so it has to be set before it.
  a.cache = b.cache = &m.cache;
  QKE_particle_interpolation_init(nullptr, &a);
  QKE_particle_interpolation_init(nullptr, &b);
  /* a walks forward while b starts again from the first frames. */
  EXPECT_NEAR(m.x_at(a, 2.5f), 1.5f, 1e-5f);
  EXPECT_NEAR(m.x_at(b, 1.5f), 0.5f, 1e-5f);
  // Had b's start at the early frames moved a shared cursor, a would not continue from where it
  // stood.
  EXPECT_NEAR(m.x_at(a, 2.75f), 1.75f, 1e-5f);
  EXPECT_NEAR(m.x_at(b, 1.25f), 0.25f, 1e-5f);
  /* Past the last frame the last frame stands. */
  EXPECT_NEAR(m.x_at(a, 9.0f), 2.0f, 1e-5f);
}

namespace {

/* Guides along straight curves parallel to x, ten units long, guide g at y = 2g. */
struct GuideFixture {
  std::vector<std::unique_ptr<PathCurve>> curves;
  std::vector<PartDeflect> fields;
  std::vector<EffectorCache> entries;
  std::vector<std::vector<GuideEffectorData>> records;
  ListBase list = {};
  // The vectors get their full size here and do not grow afterwards: the list links the entries
  // themselves, and these point at fields and records.
  explicit GuideFixture(int n) : fields(size_t(n)), entries(size_t(n)), records(size_t(n))
  {
    for (int g = 0; g < n; g++) {
      const float y = 2.0f * float(g);
      curves.push_back(std::make_unique<PathCurve>(0, 2, 1, false));
      PathCurve &c = *curves.back();
      c.bevel({{{0, y, 0}}, {{10, y, 0}}}, false);
      // The path has to be built from the bevel points before a position on it can be asked for
      // below.
      QKE_curve_path_build(&c.ob);
      for (int k = 0; k < 4; k++) {
        // An identity matrix makes the curve's own coordinates those of the scene.
        c.ob.obmat[k][k] = 1.0f;
      }
      fields[size_t(g)] = PartDeflect{};
      fields[size_t(g)].forcefield = PFIELD_GUIDE;
      EffectorCache &eff = entries[size_t(g)];
      eff = EffectorCache{};
      eff.field = &fields[size_t(g)];
      eff.object = &c.ob;
      /* As the effector list takes them: the path's start and direction there. */
      QKE_curve_path_point_at(&c.ob, 0.0f, eff.guide_location, eff.guide_direction, nullptr,
                              nullptr, nullptr);
      // Four records a guide, indexed by particle number, so moved() takes p from 0 to 3. They
      // start with no offset from the curve and full strength.
      records[size_t(g)].assign(4, GuideEffectorData{{0, 0, 0}, 1.0f});
      eff.guide_record = records[size_t(g)].data();
      QVI_list_push_back(&list, &eff);
    }
  }
  ParticleKey moved(int p, float time, int *r_moved = nullptr)
  {
    // Starts well off the guides and moves along z at speed 2, so a changed position, direction or
    // speed shows at once.
    ParticleKey key = {{-3, -3, -3}, {0, 0, 2}, {1, 0, 0, 0}, {0, 0, 0}, 0.0f};
    const int m = QKE_particle_apply_guides(&list, &key, p, time);
    if (r_moved) {
      *r_moved = m;
    }
    return key;
  }
};

}  // namespace

TEST(CurveGuides, AFreeEndReleasesTheParticleForTheRestOfItsLife)
{
  // A free end of 0.25 squeezes the guide into the first 0.75 of life: time 0.6 is 0.6 / 0.75 =
  // 0.8 along it, x = 8, with y = 1 from the offset. At time 0.8 the guide is over and the key
  // stays as it was.
  GuideFixture f(1);
  f.fields[0].free_end = 0.25f;
  f.records[0][0].vec_to_point[1] = 1.0f;
  int moved = 0;
  ParticleKey key = f.moved(0, 0.6f, &moved);
  EXPECT_EQ(moved, 1);
  const float on_guide[3] = {8.0f, 1.0f, 0.0f};
  expect_near3(key.co, on_guide, 1e-3f);
  /* The speed is kept, the direction is the curve's. */
  float point[4], dir[3];
  QKE_curve_path_point_at(&f.curves[0]->ob, 0.8f, point, dir, nullptr, nullptr, nullptr);
  QVI_v3_normalize(dir);
  // 2 is the length of the velocity the key came with.
  QVI_v3_scale(dir, dir, 2.0f);
  expect_near3(key.vel, dir);
  key = f.moved(0, 0.8f, &moved);
  EXPECT_EQ(moved, 0);
  const float untouched[3] = {-3, -3, -3};
  expect_near3(key.co, untouched);
}

TEST(CurveGuides, GuidesOfFullStrengthPullToTheMeanOfTheirTargets)
{
  GuideFixture f(2);
  const ParticleKey key = f.moved(0, 0.5f);
  // At half the life both guides aim at x = 5, one at y = 0 and the other at y = 2; equal
  // strengths meet at y = 1.
  const float mean[3] = {5.0f, 1.0f, 0.0f};
  expect_near3(key.co, mean, 1e-3f);
}

TEST(CurveGuides, AGuideOfStrengthZeroHasNoInfluence)
{
  GuideFixture f(2);
  f.records[1][0].strength = 0.0f;
  ParticleKey key = f.moved(0, 0.5f);
  const float first[3] = {5.0f, 0.0f, 0.0f};
  expect_near3(key.co, first, 1e-3f);
  f.records[0][0].strength = 0.0f;
  // Starts at 1 so that the 0 has to come from the call.
  int moved = 1;
  key = f.moved(0, 0.5f, &moved);
  EXPECT_EQ(moved, 0);
}

TEST(CurveGuides, ParentPathsAreGuidedUnlessChildrenTakeTheEffectors)
{
  for (const bool child_effector : {false, true}) {
    SCOPED_TRACE(child_effector ? "child effector" : "parents guided");
    HairFixture h(1, straight);
    GuideFixture g(1);
    g.records[0][0].vec_to_point[2] = 1.0f;
    h.tp.psys.effectors = &g.list;
    if (child_effector) {
      h.tp.part.flag |= PART_CHILD_EFFECT;
    }
    QKE_particle_path_cache(&h.sim);
    // The list belongs to g, which is destroyed before h, so the system must let go of it first.
    h.tp.psys.effectors = nullptr;
    const ParticleCacheKey *keys = h.path(0);
    for (int k = 0; k <= 8; k += 2) {
      // Key k sits k / 8 along the ten unit guide, so key 4 is at x = 5, lifted to z = 1 by the
      // offset.
      const float guided[3] = {10.0f * float(k) / 8.0f, 0.0f, 1.0f};
      const float hair[3] = {0.0f, 0.0f, 0.5f * float(k)};
      expect_near3(keys[k].co, child_effector ? hair : guided, 1e-3f);
    }
    if (!child_effector) {
      // The odd keys fall between hair keys; they lie on the guide too, so it acts on the path
      // keys and not just on the hair keys.
      for (int k = 1; k <= 8; k += 2) {
        EXPECT_NEAR(keys[k].co[2], 1.0f, 1e-3f) << "key " << k;
      }
    }
  }
}
