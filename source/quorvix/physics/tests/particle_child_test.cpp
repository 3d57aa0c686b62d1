/* Child strands: the shapes that bend them, their paths from the parent paths, virtual parents
 * and the states of children and keyed particles. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "QKE_particle_child.h"
#include "QKE_particle_distribute.h"
#include "QKE_particle_state.h"
#include "QKE_particle_texture.h"
#include "QKE_texture_hooks.h"
#include "QVI_math_vector.h"
#include "physics_test_hair.h"

#include "material_types.h"
#include "texture_types.h"

namespace {

// The failing component is named in the message, since one call checks three numbers against the
// same tolerance.
void expect_near3(const float *a, const float *b, float eps = 1e-5f)
{
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(a[k], b[k], eps) << "component " << k;
  }
}

/* child becomes tp's only child, wholly of particle 0; every random value is 1. */
void one_face_child(TestParticles &tp, ChildParticle &child)
{
  // With 1 as every random value, a random share such as randlife takes its full effect and the
  // results can be worked out by hand.
  for (float &r : tp.frand) {
    r = 1.0f;
  }
  child = ChildParticle{};
  child.pa[0] = 0;
  // A negative index ends the list of parents, so particle 0 with weight 1 decides everything.
  child.pa[1] = -1;
  child.w[0] = 1.0f;
  // The system only borrows the caller's child; each test that calls this sets psys.child back to
  // null before it ends.
  tp.psys.child = &child;
  tp.psys.totchild = 1;
}

ParticleKey key_at(float x, float y, float z)
{
  ParticleKey key = {};
  key.co[0] = x;
  key.co[1] = y;
  key.co[2] = z;
  // The quaternion has its real part first, so this is the rotation that turns nothing.
  key.rot[0] = 1.0f;
  return key;
}

}  // namespace

TEST(ChildShapes, ACurlOfAmplitudeZeroTurnsTheTipHalfWayRound)
{
  ParticleKey parent = key_at(0, 0, 0);
  // The curl turns about the parent's direction, here z, so the child moves in the x-y plane. With
  // frequency 1 the angle is t x pi: t 0.5 is a quarter turn, from (1, 0, 0) to (0, 1, 0).
  parent.vel[2] = 1.0f;
  const struct {
    float t;
    float expect[3];
  } cases[] = {{0.0f, {1, 0, 0}}, {0.5f, {0, 1, 0}}, {1.0f, {-1, 0, 0}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.t);
    // The kink rewrites the key in place, so each case starts from a new one.
    ParticleKey key = key_at(1, 0, 0);
    QKE_particle_kink(&key, &parent, nullptr, c.t, 1.0f, 0.0f, 0.0f, PART_KINK_CURL, 0, nullptr);
    expect_near3(key.co, c.expect);
  }
}

// The pull towards the parent is full at the root and fades evenly to nothing at the tip. A child
// 2 away therefore stands at x = 2t: at t 0.5 half of the distance is left, which is 1.
TEST(ChildShapes, AClumpOfMinusOneWithPowerZeroStartsOnTheParent)
{
  const ParticleKey parent = key_at(0, 0, 0);
  const struct {
    float t;
    float expect_x;
  } cases[] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 2.0f}};
  for (const auto &c : cases) {
    ParticleKey key = key_at(2, 0, 0);
    QKE_particle_clump(&key, &parent, c.t, -1.0f, 0.0f, 1.0f);
    EXPECT_NEAR(key.co[0], c.expect_x, 1e-6f) << "t " << c.t;
  }
}

TEST(ChildShapes, ABraidOfShapeZeroIsFinalOnlyFromTwoPi)
{
  const ParticleKey parent = key_at(0, 0, 0);
  const float identity[4] = {1, 0, 0, 0};
  /* A child at y = 1 around its parent: at 1.5 pi and at 2.5 pi the braid's target is the
   * parent's place; before 2 pi the child is only on its way there. */
  const struct {
    float freq, expect_y;
  } cases[] = {{1.5f, 1.0f - sqrtf(0.75f)}, {2.5f, 0.0f}};
  // For frequency 1.5 the angle 1.5 pi is 0.75 of 2 pi, and the part of the way covered is the
  // square root of that, 0.866. From y = 1 towards y = 0 this leaves about 0.134.
  for (const auto &c : cases) {
    ParticleKey key = key_at(0, 1, 0);
    QKE_particle_kink(&key, &parent, identity, 1.0f, c.freq, 0.0f, 1.0f, PART_KINK_BRAID, 0,
                      nullptr);
    EXPECT_NEAR(key.co[1], c.expect_y, 1e-5f) << "frequency " << c.freq;
    EXPECT_NEAR(key.co[2], 0.0f, 1e-5f) << "frequency " << c.freq;
  }
}

TEST(VirtualParents, AHundredChildrenWithParentsOneHaveThirtyParents)
{
  TestParticles tp(1);
  tp.part.parents = 1.0f;
  // The count is 0.3 x parents x children, here 0.3 x 1 x 100. The number of children is an
  // argument, so the array need not be attached yet.
  EXPECT_EQ(QKE_particle_virtual_parent_count(&tp.psys, 100), 30);
  std::vector<ChildParticle> children(100);
  tp.psys.child = children.data();
  tp.psys.totchild = 100;
  ParticleSimContext sim = {nullptr, nullptr, &tp.psys, &tp.psmd, nullptr};
  QKE_particle_find_parents(&sim);
  // Children 0 to 29 are the virtual parents themselves, so only those from 30 on must name one of
  // them.
  for (int c = 30; c < 100; c++) {
    EXPECT_GE(children[size_t(c)].parent, 0);
    EXPECT_LT(children[size_t(c)].parent, 30);
  }
  tp.psys.child = nullptr;
}

namespace {

/* Particle children of straight strands of length 4: child c of parent c, on it. */
struct ChildFixture : HairFixture {
  std::vector<ChildParticle> children;
  // The parents' paths are cached last, once children and settings are in place, because the child
  // paths made later are built from them. A test may still change child settings such as clength
  // before it makes the child paths.
  explicit ChildFixture(int n) : HairFixture(n, straight), children(size_t(n))
  {
    tp.part.childtype = PART_CHILD_PARTICLES;
    tp.part.disp = 100;
    tp.part.clength = 1.0f;
    for (float &r : tp.frand) {
      r = 0.5f;
    }
    for (int c = 0; c < n; c++) {
      ChildParticle &cpa = children[size_t(c)];
      cpa = ChildParticle{};
      cpa.parent = c;
      cpa.pa[0] = c;
      cpa.pa[1] = -1;
      cpa.w[0] = 1.0f;
    }
    tp.psys.child = children.data();
    tp.psys.totchild = n;
    QKE_particle_path_cache(&sim);
  }
  // The vector of children is destroyed before the base fixture that holds tp, so the system must
  // let go of it first.
  ~ChildFixture() { tp.psys.child = nullptr; }
  // Valid only after QKE_particle_child_paths_cache has run for this fixture.
  ParticleCacheKey *child_path(int c) { return tp.psys.childcache[c]; }
  // Sums the segments of a path. steps counts segments, so keys 0 to steps are read; a path marked
  // with -1 steps gives length 0.
  float length(const ParticleCacheKey *keys)
  {
    float len = 0.0f;
    for (int k = 1; k <= keys[0].steps; k++) {
      len += QVI_v3_dist(keys[k].co, keys[k - 1].co);
    }
    return len;
  }
};

}  // namespace

TEST(ChildPaths, ACutLengthWithoutThresholdStopsEveryChildThere)
{
  const struct {
    float clength;
    int steps;
    float length;
  } cases[] = {{1.0f, 8, 4.0f}, {0.5f, 5, 2.0f}};
  // A whole strand has 8 segments of 0.5. A cut at 0.5 x 4 = 2 falls on key 4, and the fifth step
  // adds no length: 5 steps, still 2 long.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.clength);
    ChildFixture f(3);
    f.tp.part.clength = c.clength;
    f.tp.part.clength_thres = 0.0f;
    QKE_particle_child_paths_cache(&f.sim, 1.0f, 0);
    ASSERT_EQ(f.tp.psys.totchildcache, 3);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(f.child_path(i)[0].steps, c.steps);
      EXPECT_NEAR(f.length(f.child_path(i)), c.length, 1e-4f);
      // The cut works from the tip, so the root stays on its parent strand, which stands at x = i.
      EXPECT_NEAR(f.child_path(i)[0].co[0], float(i), 1e-6f);
    }
  }
}

TEST(ChildPaths, AChildAboveItsExistenceFactorHasNoPath)
{
  QKE_TextureHooks saved = QKE_texture_hooks;
  QKE_texture_hooks.texture_slot_sample = [](MTex *, const float *, float *in, float *, float *,
                                             float *, float *) {
    *in = 1.0f;
    return 0;
  };
  // The sampled value and padensfac are both 1, so the mix returns its first argument unchanged.
  // The density of the case thus becomes the child's existence factor, 1 or 0.
  QKE_texture_hooks.texture_mix_value = [](float tex, float base, float fact, float facg, int) {
    return fact * facg * tex + (1.0f - fact * facg) * base;
  };
  for (const float density : {1.0f, 0.0f}) {
    SCOPED_TRACE(density);
    ChildFixture f(1);
    f.tp.part.childtype = PART_CHILD_FACES;
    f.tp.part.from = PART_FROM_FACE;
    MTex mtex = {};
    mtex.def_var = density;
    mtex.padensfac = 1.0f;
    mtex.pmapto = PAMAP_DENS;
    Material ma = {};
    ma.mtex[0] = &mtex;
    ParticleThreadContext ctx = {};
    ASSERT_EQ(QKE_particle_child_path_init(&ctx, &f.sim, 1.0f, 0), 1);
    // Set after the init, so that the context uses this material and its density texture.
    ctx.ma = &ma;
    ParticleThread thread = {&ctx, nullptr, nullptr, 0, 1};
    // A path of n steps has n + 1 keys. They start zeroed, which the check of key 8 below relies
    // on when no path is written.
    std::vector<ParticleCacheKey> keys(size_t(ctx.steps + 1));
    QKE_particle_child_path_make(&thread, &f.children[0], keys.data(), 0);
    // -1 steps marks a child without a path, as distinct from a path of no length.
    EXPECT_EQ(keys[0].steps, density == 0.0f ? -1 : 8);
    EXPECT_EQ(keys[8].co[2], density == 0.0f ? 0.0f : 4.0f);
  }
  QKE_texture_hooks = saved;
}

TEST(ChildStates, FaceChildrenHaveStatesInKeyedSystems)
{
  TestScene s;
  TestObject o;
  TestParticles tp(1);
  s.add(o);
  tp.attach(o.ob);
  ParticleKey keys[2] = {key_at(100, 0, 0), key_at(200, 0, 0)};
  keys[0].time = 10.0f;
  keys[1].time = 40.0f;
  ParticleData &pa = tp.particles[0];
  pa.keys = keys;
  pa.totkey = 2;
  pa.time = 10.0f;
  pa.lifetime = 30.0f;
  pa.dietime = 40.0f;
  tp.part.phystype = PART_PHYS_KEYED;
  tp.part.childtype = PART_CHILD_FACES;
  tp.part.from = PART_FROM_FACE;
  tp.part.lifetime = 30.0f;
  // All emission happens at frame 10, and with lifetime 30 the face child lives from 10 to 40, as
  // its parent does. Frame 25 is the middle of both lives.
  tp.part.sta = tp.part.end = 10.0f;
  ChildParticle child = {};
  one_face_child(tp, child);
  ParticleSimContext sim = {&s.scene, &o.ob, &tp.psys, &tp.psmd, nullptr};

  for (const bool keyed : {false, true}) {
    SCOPED_TRACE(keyed ? "keyed" : "not keyed");
    tp.psys.flag = keyed ? PSYS_KEYED : 0;
    ParticleKey state = {};
    state.time = 25.0f;
    // Indices past the particles name children: with one particle, index 1 is child 0.
    const int found = QKE_particle_state_at(&sim, 1, &state, 0);
    EXPECT_EQ(found, keyed ? 1 : 0);
    if (keyed) {
      /* Half-way between the keys, the Hermite curve of zero tangents is half-way too. */
      EXPECT_NEAR(state.co[0], 150.0f, 1e-3f);
      /* Along the path with the keys' interpolated speed: 1.5 x 100 units per 30 frames. */
      EXPECT_NEAR(state.vel[0], 125.0f, 1e-2f);
      EXPECT_NEAR(state.vel[1], 0.0f, 1e-4f);
      EXPECT_NEAR(state.vel[2], 0.0f, 1e-4f);
    }
    /* The keyed parent itself along its keys. */
    ParticleKey parent = {};
    parent.time = 25.0f;
    EXPECT_EQ(QKE_particle_state_at(&sim, 0, &parent, 0), 1);
    // Unlike the child, the parent has a state without the keyed flag too, but its keys are then
    // ignored and x stays 0.
    EXPECT_NEAR(parent.co[0], keyed ? 150.0f : 0.0f, 1e-3f);
  }
  tp.psys.child = nullptr;
}

TEST(ChildStates, AChildWithoutLifeIsAtTimeZero)
{
  TestParticles tp(1);
  tp.particles[0].time = 5.0f;
  tp.particles[0].lifetime = 0.0f;
  ChildParticle child = {};
  one_face_child(tp, child);
  const struct {
    const char *name;
    short childtype;
    float lifetime, randlife;
  } cases[] = {{"face child, lifetime 0", PART_CHILD_FACES, 0.0f, 0.0f},
               {"face child, randlife 1", PART_CHILD_FACES, 50.0f, 1.0f},
               {"particle child of a parent without life", PART_CHILD_PARTICLES, 50.0f, 0.0f}};
  // Three ways to a life of 0: the setting itself, 50 x (1 - 1 x 1) with the random value 1, and
  // the parent's own lifetime, which a particle child takes instead of the setting's 50.
  for (const auto &c : cases) {
    tp.part.childtype = c.childtype;
    tp.part.from = PART_FROM_FACE;
    tp.part.lifetime = c.lifetime;
    tp.part.randlife = c.randlife;
    // Starting at -1 shows that both outputs are written even when there is no life. Frame 20 is
    // 15 frames after birth, which cannot be divided by a life of 0.
    float birth = -1.0f, death = -1.0f;
    EXPECT_EQ(QKE_particle_child_lifetime(&tp.psys, &child, 20.0f, &birth, &death), 0.0f)
        << c.name;
    EXPECT_EQ(birth, 5.0f) << c.name;
    EXPECT_EQ(death, 5.0f) << c.name;
  }
  tp.psys.child = nullptr;
}

TEST(ChildPaths, ThreadedChildrenEqualChildrenMadeOnOneThread)
{
  /* Enough face children to be split over threads, a tenth of them virtual parents; branching
   * keeps everything on one thread. */
  const int n = 12000;
  std::vector<std::vector<ParticleCacheKey>> made[2];
  for (const bool one_thread : {true, false}) {
    HairFixture f(2, bent);
    f.s.scene.r.mode |= R_FIXED_THREADS;
    // A fixed number of threads keeps the expected count of 4 independent of the machine.
    f.s.scene.r.threads = 4;
    f.tp.part.childtype = PART_CHILD_FACES;
    f.tp.part.from = PART_FROM_FACE;
    f.tp.part.disp = 100;
    f.tp.part.clength = 1.0f;
    f.tp.part.parents = 1.0f / 3.0f;
    f.tp.part.clumpfac = 0.5f;
    f.tp.part.kink = PART_KINK_RADIAL;
    f.tp.part.kink_amp = 0.2f;
    f.tp.part.kink_freq = 2.0f;
    if (one_thread) {
      f.tp.part.flag |= PART_BRANCHING;
    }
    std::vector<ChildParticle> children(static_cast<size_t>(n));
    for (int c = 0; c < n; c++) {
      ChildParticle &cpa = children[size_t(c)];
      cpa = ChildParticle{};
      cpa.pa[0] = 0;
      cpa.pa[1] = 1;
      cpa.pa[2] = -1;
      // The weights run through 97 mixes of the two strands and add up to 1: child 48 gets 0.5 and
      // 0.5.
      cpa.w[0] = float(c % 97) / 96.0f;
      cpa.w[1] = 1.0f - cpa.w[0];
      // Below 1200, so each child names a virtual parent: child 2345 gets 345.
      cpa.parent = c % 1000;
    }
    f.tp.psys.child = children.data();
    f.tp.psys.totchild = n;
    QKE_particle_path_cache(&f.sim);
    ParticleThreadContext ctx = {};
    // This context only shows the thread count and the number of virtual parents, 0.3 x 1/3 x
    // 12000; the paths come from the separate cache call below.
    const int threads = QKE_particle_child_path_init(&ctx, &f.sim, 1.0f, 0);
    for (float **vg : {&ctx.vg_length, &ctx.vg_clump}) {
      EXPECT_EQ(*vg, nullptr);
    }
    EXPECT_EQ(threads, one_thread ? 1 : 4);
    EXPECT_EQ(ctx.totparent, 1200);
    QKE_particle_child_paths_cache(&f.sim, 1.0f, 0);
    ASSERT_EQ(f.tp.psys.totchildcache, n);
    auto &out = made[one_thread ? 0 : 1];
    for (int c = 0; c < n; c++) {
      // The 9 keys of 8 steps are copied, because the cache belongs to a fixture that ends with
      // this pass.
      out.emplace_back(f.tp.psys.childcache[c], f.tp.psys.childcache[c] + 9);
    }
    f.tp.psys.child = nullptr;
  }
  for (int c = 0; c < n; c++) {
    for (int k = 0; k <= 8; k++) {
      // Compared bit by bit, not within a tolerance: the split over threads must not change the
      // arithmetic.
      ASSERT_EQ(memcmp(made[0][size_t(c)][size_t(k)].co, made[1][size_t(c)][size_t(k)].co,
                       sizeof(float[3])),
                0)
          << "child " << c << " key " << k;
    }
  }
}
