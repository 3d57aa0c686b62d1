#include <gtest/gtest.h>

#include <cmath>

#include "QKE_particle_system.h"
#include "QVI_rand.h"
#include "physics_test_scene.h"

namespace {

/* Particles stepping from prev_state to state against one collider. */
struct Deflecting {
  TestScene s;
  TestObject emitter;
  TestQuadCollider collider;
  TestParticles p;
  ParticleSimContext sim;
  ListBase *colliders = nullptr;
  Deflecting(int n, float half, float height, float move_z = 0.0f)
      : collider(half, height, move_z), p(n)
  {
    s.add(emitter);
    s.add(collider.o);
    colliders = QKE_collider_cache_get(&s.scene, &emitter.ob, nullptr);
    sim = {&s.scene, &emitter.ob, &p.psys, nullptr, colliders};
    p.psys.cfra = 0.0f;
  }
  ~Deflecting() { QKE_collider_cache_free(&colliders); }
  /* Particle i moves from a to b over one frame ending at frame 1. */
  void move(int i, const float a[3], const float b[3])
  {
    ParticleData &pa = p.particles[size_t(i)];
    for (int k = 0; k < 3; k++) {
      pa.prev_state.co[k] = a[k];
      pa.state.co[k] = b[k];
      pa.prev_state.vel[k] = pa.state.vel[k] = (b[k] - a[k]) / 0.04f;
    }
    pa.time = -10.0f;
  }
};

TEST(ParticleCollision, FastParticlesNeverTunnelThroughAStaticQuad)
{
  Deflecting d(1000, 200.0f, 0.0f);
  d.collider.pd.pdef_damp = 0.0f;
  RNG *rng = QVI_rng_create(7);
  for (int i = 0; i < 1000; i++) {
    float a[3], b[3];
    for (int k = 0; k < 2; k++) {
      a[k] = (QVI_rng_float(rng) - 0.5f) * 100.0f;
      b[k] = a[k] + (QVI_rng_float(rng) - 0.5f) * 100.0f;
    }
    a[2] = 0.001f + QVI_rng_float(rng) * 50.0f;
    b[2] = a[2] - QVI_rng_float(rng) * 100.0f; /* up to 100 units a frame downwards */
    d.move(i, a, b);
  }
  QVI_rng_free(rng);
  for (int i = 0; i < 1000; i++) {
    QKE_particle_deflect(&d.sim, i, 1.0f, 1.0f);
    EXPECT_GT(d.p.particles[size_t(i)].state.co[2], 0.0f) << "particle " << i;
  }
}

TEST(ParticleCollision, FullPermeabilityLetsEveryParticlePassJustBehind)
{
  Deflecting d(50, 10.0f, 0.0f);
  d.collider.pd.pdef_perm = 1.0f;
  for (int i = 0; i < 50; i++) {
    const float a[3] = {float(i % 7) - 3.0f, 0.5f, 1.0f}, b[3] = {a[0], 0.5f, -1.0f};
    d.move(i, a, b);
    QKE_particle_deflect(&d.sim, i, 1.0f, 1.0f);
    /* The hit places it 0.0001 behind and the rest of the path goes on from there. */
    EXPECT_LT(d.p.particles[size_t(i)].state.co[2], 0.0f) << i;
  }
  /* Fully damped, nothing is left of the motion after the hit. */
  d.collider.pd.pdef_damp = 1.0f;
  const float a[3] = {0, 0, 1.0f}, b[3] = {0, 0, -1.0f};
  d.move(0, a, b);
  QKE_particle_deflect(&d.sim, 0, 1.0f, 1.0f);
  EXPECT_NEAR(d.p.particles[0].state.co[2], -0.0001f, 1e-6f);
}

TEST(ParticleCollision, FullDampingWithoutFrictionKeepsOnlyTangentialMotion)
{
  Deflecting d(1, 10.0f, 0.0f);
  d.collider.pd.pdef_damp = 1.0f;
  d.collider.pd.pdef_frict = 0.0f;
  const float a[3] = {0, 0, 1.0f}, b[3] = {1.0f, 0, -1.0f};
  d.move(0, a, b);
  QKE_particle_deflect(&d.sim, 0, 1.0f, 1.0f);
  const ParticleData &pa = d.p.particles[0];
  EXPECT_NEAR(pa.state.vel[2], 0.0f, 1e-3f);
  EXPECT_GT(pa.state.vel[0], 0.0f);
  EXPECT_GT(pa.state.co[2], 0.0f);
}

TEST(ParticleCollision, AMovingColliderHitsAParticleAtRest)
{
  /* The quad rises from z = -0.5 to z = 0.5 over the frame; the particle rests at z = 0. */
  Deflecting d(1, 10.0f, -0.5f, 1.0f);
  const float rest[3] = {0, 0, 0};
  d.move(0, rest, rest);
  QKE_particle_deflect(&d.sim, 0, 1.0f, 1.0f);
  const ParticleData &pa = d.p.particles[0];
  EXPECT_GT(pa.state.co[2], 0.0f);
  EXPECT_GT(pa.state.vel[2], 0.0f);
}

TEST(ParticleCollision, NotWithItsEmitterInItsBirthStep)
{
  Deflecting d(1, 10.0f, 0.0f);
  /* The collider is the emitter. */
  d.sim.ob = &d.collider.o.ob;
  const float a[3] = {0, 0, 1.0f}, b[3] = {0, 0, -1.0f};
  d.move(0, a, b);
  d.p.particles[0].time = 0.5f; /* born inside this step: system at 0, step to 1 */
  QKE_particle_deflect(&d.sim, 0, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(d.p.particles[0].state.co[2], -1.0f);

  d.move(0, a, b); /* born earlier: it collides */
  QKE_particle_deflect(&d.sim, 0, 1.0f, 1.0f);
  EXPECT_GT(d.p.particles[0].state.co[2], 0.0f);
}

TEST(ParticleCollision, DyingOnCollisionDiesInsideTheStep)
{
  Deflecting d(1, 10.0f, 0.0f);
  d.p.part.flag |= PART_DIE_ON_COL;
  const float a[3] = {0, 0, 1.0f}, b[3] = {0, 0, -3.0f};
  d.move(0, a, b);
  d.p.particles[0].state.time = 0.0f;
  QKE_particle_deflect(&d.sim, 0, 1.0f, 1.0f);
  const ParticleData &pa = d.p.particles[0];
  EXPECT_EQ(pa.alive, PARS_DYING);
  EXPECT_NEAR(pa.dietime, 0.25f, 1e-4f);
  EXPECT_NEAR(pa.state.co[2], 0.0001f, 1e-6f);
}

}  // namespace
