/* States between and beyond the last two simulated frames, and who has none. */
#include <gtest/gtest.h>

#include "QKE_particle_birth.h"
#include "QKE_particle_state.h"
#include "physics_test_scene.h"

namespace {

// Holds one particle with two known states a frame apart. The sim context points at the other
// members, so a fixture must stay where it was built.
struct StateFixture {
  TestScene s;
  TestObject o;
  TestParticles tp{1};
  ParticleSimContext sim = {};
  StateFixture()
  {
    s.add(o);
    tp.attach(o.ob);
    sim = {&s.scene, &o.ob, &tp.psys, &tp.psmd, nullptr};
    ParticleData &pa = tp.particles[0];
    pa.time = 0.0f;
    pa.dietime = 100.0f;
    /* One unit a frame along x: frame 1 at x = 0, frame 2 at x = 1 (25 frames a second). */
    pa.prev_state = ParticleKey{{0, 0, 0}, {25, 0, 0}, {1, 0, 0, 0}, {0, 0, 0}, 1.0f};
    pa.state = ParticleKey{{1, 0, 0}, {25, 0, 0}, {1, 0, 0, 0}, {0, 0, 2}, 2.0f};
  }
  // Asks for particle 0. The key's time goes in as the requested frame and comes back as the time
  // of the answer; the 42 in z stays there if no state is written.
  ParticleKey at(float time, int always = 0, int *r_found = nullptr)
  {
    ParticleKey key = {};
    key.co[2] = 42.0f;
    key.time = time;
    const int found = QKE_particle_state_at(&sim, 0, &key, always);
    if (r_found) {
      *r_found = found;
    }
    return key;
  }
};

}  // namespace

TEST(ParticleState, TheLastFrameReturnsTheStateExactly)
{
  StateFixture f;
  // 0.3 has no exact float form, so the byte comparison would notice a result that was computed
  // and rounded instead of copied.
  f.tp.particles[0].state.co[1] = 0.3f;
  const ParticleKey key = f.at(2.0f);
  EXPECT_EQ(0, memcmp(&key, &f.tp.particles[0].state, sizeof(ParticleKey)));
  EXPECT_EQ(key.time, 2.0f);
}

TEST(ParticleState, TwoFramesOrMoreAwayGiveTheStateAtTheRequestedTime)
{
  /* Exactly two frames after the state and before the previous one are already outside. */
  for (float requested : {4.0f, 10.0f}) {
    SCOPED_TRACE(requested);
    StateFixture f;
    const ParticleKey key = f.at(requested);
    const ParticleKey &st = f.tp.particles[0].state;
    EXPECT_EQ(0, memcmp(key.co, st.co, sizeof(key.co)));
    EXPECT_EQ(0, memcmp(key.vel, st.vel, sizeof(key.vel)));
    EXPECT_EQ(0, memcmp(key.rot, st.rot, sizeof(key.rot)));
    // The place stays at x = 1 and is not carried on along the velocity; just the time becomes 4
    // or 10.
    EXPECT_EQ(key.time, requested);
  }
}

TEST(ParticleState, APreviousStateAtOrAfterTheStateExtrapolatesAlongTheVelocity)
{
  for (float prev_time : {2.0f, 3.0f}) {
    SCOPED_TRACE(prev_time);
    StateFixture f;
    // The interval between the states is now zero or negative, so there is nothing to interpolate
    // over.
    f.tp.particles[0].prev_state.time = prev_time;
    const ParticleKey key = f.at(2.5f);
    // Velocity is per second and there are 25 frames in one, so half a frame adds 25 * 0.5 / 25 =
    // 0.5 and x becomes 1.5.
    EXPECT_FLOAT_EQ(key.co[0], 1.0f + 25.0f * 0.5f / 25.0f);
    // On this path the key keeps the state's own time, not the requested 2.5.
    EXPECT_EQ(key.time, 2.0f);
  }
}

TEST(ParticleState, TimesAtOrBeforeZeroAskForTheCurrentFrame)
{
  for (float requested : {0.0f, -1.0f, -30.0f}) {
    SCOPED_TRACE(requested);
    StateFixture f;
    // Frame 2 is also the time of the last state, so the answer must be that state byte for byte.
    f.s.scene.r.cfra = 2;
    const ParticleKey key = f.at(requested);
    EXPECT_EQ(0, memcmp(&key, &f.tp.particles[0].state, sizeof(ParticleKey)));
  }
}

TEST(ParticleState, BetweenTheTwoStatesTheCurveFollowsTheMotion)
{
  StateFixture f;
  int found = 0;
  const ParticleKey key = f.at(1.25f, 0, &found);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(key.co[0], 0.25f, 1e-6f);
  EXPECT_NEAR(key.vel[0], 25.0f, 1e-4f);
  // The spin goes linearly from 0 to 2, so a quarter of the way gives 0.5.
  EXPECT_NEAR(key.ave[2], 0.5f, 1e-6f);
  EXPECT_EQ(key.time, 1.25f);
  /* The previous state exactly, and the death time caps the request. */
  EXPECT_EQ(f.at(1.0f).co[0], 0.0f);
  f.tp.particles[0].dietime = 1.0f;
  EXPECT_EQ(f.at(1.75f).time, 1.0f);
}

TEST(ParticleState, HiddenParticlesHaveNoStateUnlessAlways)
{
  struct Case {
    short alive;
    int flag, always, found;
  } cases[] = {
      {PARS_UNBORN, 0, 0, 0},          {PARS_UNBORN, PART_UNBORN, 0, 1},
      {PARS_UNBORN, 0, 1, 1},          {PARS_DEAD, 0, 0, 0},
      {PARS_DEAD, PART_DIED, 0, 1},    {PARS_ALIVE, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.alive << " " << c.flag << " " << c.always);
    StateFixture f;
    f.tp.particles[0].alive = c.alive;
    f.tp.part.flag = c.flag;
    // -1 is neither answer, so a result that was never set cannot pass.
    int found = -1;
    const ParticleKey key = f.at(2.0f, c.always, &found);
    EXPECT_EQ(found, c.found);
    if (!c.found) {
      EXPECT_EQ(key.co[2], 42.0f);
    }
  }
}

TEST(ParticleState, FaceChildrenOfAnEmitterOfANonKeyedSystemHaveNone)
{
  StateFixture f;
  ChildParticle child = {};
  child.pa[0] = 0;
  child.pa[1] = -1;
  child.w[0] = 1.0f;
  f.tp.psys.child = &child;
  f.tp.psys.totchild = 1;
  f.tp.part.childtype = PART_CHILD_FACES;
  f.tp.part.from = PART_FROM_FACE;
  ParticleKey key = {};
  key.time = 2.0f;
  // Children are numbered after the particles: with one particle, index 1 is the first child. Even
  // the always argument gives it no state.
  EXPECT_EQ(QKE_particle_state_at(&f.sim, 1, &key, 1), 0);
  // The child lives on the stack, so it is detached before the fixture is torn down.
  f.tp.psys.child = nullptr;
}

TEST(ParticleState, TheHookAnswersThroughTheObjectsModifier)
{
  StateFixture f;
  ParticleKey key = {};
  key.time = 2.0f;
  EXPECT_EQ(QKE_particle_state_get(&f.s.scene, &f.o.ob, &f.tp.psys, 0, &key, 0), 1);
  EXPECT_EQ(key.co[0], 1.0f);
  // Index 5 lies beyond the one particle, and there are no children.
  EXPECT_EQ(QKE_particle_state_get(&f.s.scene, &f.o.ob, &f.tp.psys, 5, &key, 0), 0);
}
