/*
 * Moves one particle by hand, step by step, and compares its state with results worked out on
 * paper. Falling holds the scene, emitter and particle and ties them together in the simulation
 * context; the tests adjust its settings before stepping. Each step first saves the current state
 * as the previous one and then applies the forces. The integrators are checked first, then
 * damping, fields and drag, and finally the rotation, which is called directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "QKE_particle_system.h"
#include "physics_test_scene.h"

namespace {

constexpr float kG = 9.81f;

/* One particle at rest under gravity (0, 0, -9.81), one step per frame (dtime 0.04). */
struct Falling {
  TestScene s;
  TestObject emitter;
  TestParticles p{1};
  ParticleSimContext sim;
  explicit Falling(int integrator)
  {
    s.scene.physics_settings.gravity[2] = -kG;
    s.scene.physics_settings.flag = PHYS_GLOBAL_GRAVITY;
    p.part.integrator = short(integrator);
    // The context points at members of this object, so a Falling must stay where it was built.
    sim = {&s.scene, &emitter.ob, &p.psys, nullptr, nullptr};
  }
  ParticleData &pa() { return p.particles[0]; }
  void step(float pa_dfra = 1.0f)
  {
    QKE_particle_key_copy(&pa().prev_state, &pa().state, 1);
    QKE_particle_forces_apply(&sim, 0, pa_dfra, 1.0f);
  }
};

TEST(ParticleIntegrators, FallFromRest)
{
  // One unit is g * 0.04^2, and 0.04^2 is 0.0016. After two steps Euler, moving with the old
  // velocity, has fallen 0 + 1 = 1 unit, Verlet 1 + 2 = 3, and the other two the exact g * t^2 /
  // 2, which is 2 units.
  struct Case {
    int integrator;
    const char *name;
    double (*fallen)(int n);
  } cases[] = {
      {PART_INT_EULER, "euler", [](int n) { return kG * 0.0016 * n * (n - 1) / 2.0; }},
      {PART_INT_VERLET, "verlet", [](int n) { return kG * 0.0016 * n * (n + 1) / 2.0; }},
      {PART_INT_MIDPOINT, "midpoint", [](int n) { return kG * std::pow(0.04 * n, 2) / 2.0; }},
      {PART_INT_RK4, "rk4", [](int n) { return kG * std::pow(0.04 * n, 2) / 2.0; }},
  };
  for (const Case &c : cases) {
    Falling f(c.integrator);
    for (int n = 1; n <= 25; n++) {
      f.step();
      const double fallen = c.fallen(n);
      EXPECT_NEAR(-f.pa().state.co[2], fallen, 2e-5 * (1.0 + fallen)) << c.name << " n " << n;
      EXPECT_NEAR(f.pa().state.vel[2], -kG * 0.04 * n, 1e-4) << c.name << " n " << n;
      EXPECT_EQ(f.pa().state.co[0], 0.0f);
    }
  }
}

TEST(ParticleIntegrators, VerletVelocityIsTheDisplacementOverTheStep)
{
  Falling f(PART_INT_VERLET);
  f.pa().state.vel[0] = 3.0f;
  f.p.part.dragfac = 0.7f;
  f.step();
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(f.pa().state.vel[k],
                (f.pa().state.co[k] - f.pa().prev_state.co[k]) / 0.04f, 1e-4f);
  }
}

TEST(ParticleIntegrators, VerletWithoutTimeKeepsTheVelocity)
{
  Falling f(PART_INT_VERLET);
  f.pa().state.vel[1] = 2.0f;
  // With no time passing, displacement over time would be 0 / 0, so the velocity has to be kept as
  // it was.
  f.step(0.0f);
  EXPECT_EQ(f.pa().state.vel[1], 2.0f);
  EXPECT_FALSE(std::isnan(f.pa().state.vel[2]));
}

TEST(ParticleForces, FullDampingStopsInOneStep)
{
  for (int integrator : {PART_INT_EULER, PART_INT_MIDPOINT, PART_INT_RK4, PART_INT_VERLET}) {
    Falling f(integrator);
    f.p.part.dampfac = 1.0f;
    f.pa().state.vel[0] = 5.0f;
    f.step();
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(f.pa().state.vel[k], 0.0f) << integrator;
    }
  }
}

TEST(ParticleForces, HairNeedsTheWeightsBitForFieldsAndGravity)
{
  for (short bit : {short(0), short(1)}) {
    Falling f(PART_INT_EULER);
    TestObject wind;
    PartDeflect *pd = QKE_partdeflect_create(PFIELD_WIND);
    wind.ob.pd = pd;
    f.s.add(f.emitter);
    f.s.add(wind);
    f.p.part.type = PART_HAIR;
    f.p.weights->flag = bit;
    f.p.psys.effectors = QKE_effectors_begin(&f.s.scene, &f.emitter.ob, &f.p.psys, f.p.weights);
    // Two steps are needed: Euler moves with the old velocity, so the first step from rest changes
    // the velocity and the second one the position.
    f.step();
    f.step();
    if (bit) {
      EXPECT_NE(f.pa().state.co[2], 0.0f);
    } else {
      EXPECT_EQ(f.pa().state.co[2], 0.0f);
      EXPECT_EQ(f.pa().state.vel[2], 0.0f);
    }
    // The effectors were gathered from the wind object, so they are ended before its field is
    // freed.
    QKE_effectors_end(&f.p.psys.effectors);
    QKE_partdeflect_free(pd);
  }
}

TEST(ParticleForces, MassScaledBySizeHalvesTheAcceleration)
{
  Falling small(PART_INT_EULER), big(PART_INT_EULER);
  for (Falling *f : {&small, &big}) {
    // Gravity is switched off so that drag alone changes the velocity.
    f->s.scene.physics_settings.flag = 0;
    f->p.part.dragfac = 1.0f;
    f->p.part.flag |= PART_SIZEMASS;
    f->pa().state.vel[0] = 1.0f;
  }
  small.pa().size = 1.0f;
  big.pa().size = 2.0f;
  /* Drag grows with size squared and mass with size: the bigger one slows twice as much. */
  small.step();
  big.step();
  EXPECT_NEAR(1.0f - big.pa().state.vel[0], 2.0f * (1.0f - small.pa().state.vel[0]), 1e-5f);
}

TEST(ParticleRotation, SpinAtRestGetsNoAngularVelocity)
{
  Falling f(PART_INT_EULER);
  f.p.part.avemode = PART_AVE_SPIN;
  // Start from a non-zero spin; the particle does not move, and the result must be reset to zero.
  f.pa().state.ave[0] = 4.0f;
  QKE_particle_rotate(&f.pa(), &f.p.part, 1.0f, 0.04f);
  EXPECT_EQ(f.pa().state.ave[0], 0.0f);
  EXPECT_FLOAT_EQ(f.pa().state.rot[0], 1.0f);
}

}  // namespace
