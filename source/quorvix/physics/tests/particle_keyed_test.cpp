/* Keys of keyed particles taken from the states of their target systems. */
#include <gtest/gtest.h>

#include <memory>

#include "QKE_particle_keyed.h"
#include "QKE_particle_path.h"
#include "QKE_particle_simulation.h"
#include "QKE_particle_state.h"
#include "QKE_particle_system.h"
#include "QVI_listbase.h"
#include "physics_test_scene.h"

namespace {

/* A keyed system of n particles on the emitter and target systems on objects of their own, each
 * target particle i at x = 100 * target number + i. */
struct KeyedFixture {
  TestScene s;
  TestObject emitter;
  TestParticles keyed;
  // Held by pointer so that the addresses stored in the targets stay good while the vector grows.
  std::vector<std::unique_ptr<TestObject>> objects;
  std::vector<std::unique_ptr<TestParticles>> systems;
  std::vector<ParticleTarget> targets;
  ParticleSimContext sim = {};
  explicit KeyedFixture(int n) : keyed(n)
  {
    keyed.part.phystype = PART_PHYS_KEYED;
    keyed.part.keyed_loops = 1;
    keyed.attach(emitter.ob);
    for (int p = 0; p < n; p++) {
      // Born at 10 with a lifetime of 30, so a particle's keys spread over frames 10 to 40.
      keyed.particles[size_t(p)].time = 10.0f;
      keyed.particles[size_t(p)].lifetime = 30.0f;
    }
    sim = {&s.scene, &emitter.ob, &keyed.psys, &keyed.psmd, nullptr};
    targets.reserve(8);
  }
  // The keys are allocated by run() and are not freed by the test's own members.
  ~KeyedFixture() { QKE_particle_free_keyed_keys(&keyed.psys); }
  /* A target naming a system of count particles, or a missing one when count < 0. */
  void add_target(int count, float time = 0.0f, float duration = 0.0f)
  {
    // Even a missing target gets an object; without a system attached to it, system number 1
    // cannot be found there.
    objects.push_back(std::make_unique<TestObject>());
    Object *ob = &objects.back()->ob;
    if (count >= 0) {
      systems.push_back(std::make_unique<TestParticles>(count));
      TestParticles &tp = *systems.back();
      tp.part.phystype = PART_PHYS_NO;
      for (int i = 0; i < count; i++) {
        // This target is not in the list yet, so size() + 1 is its number: the first one starts at
        // 100, the second at 200.
        tp.particles[size_t(i)].state.co[0] = 100.0f * float(targets.size() + 1) + float(i);
      }
      tp.attach(*ob);
    }
    ParticleTarget pt = {};
    pt.ob = ob;
    pt.psys = 1;
    pt.time = time;
    pt.duration = duration;
    targets.push_back(pt);
    // The targets are list nodes stored in a vector, and a push past the reserved room would move
    // them. Linking them anew from cleared pointers keeps the list right either way.
    keyed.psys.targets = {};
    for (ParticleTarget &t : targets) {
      t.next = t.prev = nullptr;
      QVI_list_push_back(&keyed.psys.targets, &t);
    }
  }
  void run()
  {
    // The count settles how many keys a particle gets and which targets are valid, so it has to
    // run before the keys are set.
    QKE_particle_keyed_targets_count(&sim);
    QKE_particle_keyed_keys_set(&sim);
  }
  const ParticleKey &key(int p, int k) const { return keyed.particles[size_t(p)].keys[k]; }
};

}  // namespace

TEST(KeyedParticles, TwoTargetsLoopedTwiceGiveFourKeysOverTheLifetime)
{
  KeyedFixture f(3);
  f.keyed.part.keyed_loops = 2;
  f.add_target(3);
  f.add_target(3);
  f.run();
  // Two targets times two loops are four keys, which split the lifetime of 30 into three gaps of
  // 10.
  ASSERT_EQ(f.keyed.psys.totkeyed, 4);
  EXPECT_TRUE(f.keyed.psys.flag & PSYS_KEYED);
  const float target_x[4] = {100, 200, 100, 200};
  for (int p = 0; p < 3; p++) {
    ASSERT_EQ(f.keyed.particles[size_t(p)].totkey, 4);
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(f.key(p, k).co[0], target_x[k] + float(p));
      EXPECT_FLOAT_EQ(f.key(p, k).time, 10.0f + float(k) * 10.0f);
    }
  }
}

TEST(KeyedParticles, ASmallerTargetIsReusedCyclically)
{
  KeyedFixture f(5);
  f.add_target(2);
  f.run();
  ASSERT_EQ(f.keyed.psys.totkeyed, 1);
  for (int p = 0; p < 5; p++) {
    // Particle p takes target particle p % 2, so particle 4 reads particle 0 at x = 100.
    EXPECT_EQ(f.key(p, 0).co[0], 100.0f + float(p % 2));
    EXPECT_EQ(f.key(p, 0).time, 10.0f); /* one key: the particle's birth */
  }
}

TEST(KeyedParticles, AMissingFirstTargetWithoutDurationsLeavesNoKeys)
{
  KeyedFixture f(2);
  f.add_target(-1);
  f.add_target(2);
  // Set beforehand so that the test sees the count clear it.
  f.keyed.psys.flag |= PSYS_KEYED;
  f.run();
  EXPECT_EQ(f.keyed.psys.totkeyed, 0);
  EXPECT_FALSE(f.keyed.psys.flag & PSYS_KEYED);
  EXPECT_EQ(f.keyed.particles[0].keys, nullptr);
  EXPECT_FALSE(f.targets[0].flag & PTARGET_VALID);
  EXPECT_TRUE(f.targets[1].flag & PTARGET_VALID);
}

TEST(KeyedParticles, ADurationRestsThatLongAtEachTarget)
{
  KeyedFixture f(2);
  f.keyed.psys.flag |= PSYS_KEYED_TIMING;
  f.keyed.part.keyed_loops = 5; /* not used with keyed timing */
  f.add_target(2, 0.0f, 10.0f);
  f.add_target(2, 20.0f, 10.0f);
  f.run();
  // A target with a duration gives two keys, one on arrival and one on leaving. Target times count
  // from the birth at 10: the first is held from 10 to 20, the second, at 20, from 30 to 40.
  ASSERT_EQ(f.keyed.psys.totkeyed, 4);
  const float x[4] = {100, 100, 200, 200};
  const float t[4] = {10, 20, 30, 40};
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(f.key(1, k).co[0], x[k] + 1.0f);
    EXPECT_EQ(f.key(1, k).time, t[k]);
  }
}

TEST(KeyedParticles, StatesRestAtEachTargetForItsDuration)
{
  KeyedFixture f(2);
  f.keyed.psys.flag |= PSYS_KEYED_TIMING;
  f.add_target(2, 0.0f, 10.0f);
  f.add_target(2, 20.0f, 10.0f);
  f.run();
  for (ParticleData &pa : f.keyed.particles) {
    // The state query needs the time of death, which the fixture leaves unset: birth 10 plus
    // lifetime 30.
    pa.dietime = 40.0f;
  }
  // Particle 1 rests at 101 until 20, travels until 30 and rests at 201 until 40. Time 25 is
  // halfway, (101 + 201) / 2 = 151, and 50 lies past death, where the last key stands.
  const struct {
    float time, x;
  } cases[] = {{10, 101}, {15, 101}, {25, 151}, {35, 201}, {50, 201}};
  for (const auto &c : cases) {
    ParticleKey state = {};
    state.time = c.time;
    ASSERT_EQ(QKE_particle_state_at(&f.sim, 1, &state, 1), 1);
    EXPECT_NEAR(state.co[0], c.x, 1e-3f) << "time " << c.time;
  }
}

TEST(KeyedParticles, TheKeyedPathsAreRebuiltFromTheKeys)
{
  KeyedFixture f(2);
  f.keyed.part.keyed_loops = 2;
  f.keyed.part.draw_as = PART_DRAW_REN;
  f.keyed.part.ren_as = PART_DRAW_PATH;
  // The path has 2 to the power draw_step segments, here 4, so its last key is keys[4].
  f.keyed.part.draw_step = 2;
  f.keyed.part.path_end = 1.0f;
  f.add_target(2);
  f.add_target(2);
  f.run();
  for (ParticleData &pa : f.keyed.particles) {
    pa.dietime = 40.0f;
  }
  QKE_particle_path_cache_update(&f.sim, 1.0f);
  ASSERT_NE(f.keyed.psys.pathcache, nullptr);
  for (int p = 0; p < 2; p++) {
    const ParticleCacheKey *keys = f.keyed.psys.pathcache[p];
    ASSERT_EQ(keys[0].steps, 4);
    /* Keys 100, 200, 100, 200 at 10, 20, 30, 40: the path starts and ends on them. */
    EXPECT_NEAR(keys[0].co[0], 100.0f + float(p), 1e-3f);
    EXPECT_NEAR(keys[4].co[0], 200.0f + float(p), 1e-3f);
  }
  // The fixture's destructor frees the keyed keys but not this path cache.
  QKE_particle_free_path_cache(&f.keyed.psys, nullptr);
}
