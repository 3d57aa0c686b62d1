/* SPH fluid particles: the particle tree and the neighbour correction. */
#include <gtest/gtest.h>

#include <cmath>

#include "MEM_guardedalloc.h"
#include "QKE_particle_fluid_sph.h"
#include "QKE_particle_simulation.h"
#include "QKE_particle_system.h"
#include "QVI_kdtree.h"
#include "physics_test_scene.h"

namespace {

/* n fluid particles at the given x positions, at rest, alive, with default fluid settings. */
struct TestFluid {
  TestScene scene;
  TestObject o;
  TestParticles tp;
  // part.fluid points at this member, and sim points into scene, o and tp, so a TestFluid has to
  // stay where it was built; a copy would still refer to the original.
  SPHFluidSettings fluid = {};
  ParticleSimContext sim = {};
  explicit TestFluid(std::initializer_list<float> xs) : tp(int(xs.size()))
  {
    tp.part.phystype = PART_PHYS_FLUID;
    tp.part.fluid = &fluid;
    // Writes through part.fluid, so that pointer has to be set first.
    QKE_particle_fluid_defaults(&tp.part);
    int p = 0;
    for (float x : xs) {
      ParticleData &pa = tp.particles[size_t(p++)];
      pa.state.co[0] = pa.prev_state.co[0] = x;
      pa.state.time = 0.0f;
    }
    tp.attach(o.ob);
    scene.add(o);
    sim.scene = &scene.scene;
    sim.ob = &o.ob;
    sim.psys = &tp.psys;
    // A second update for the same frame keeps the tree, so a test that changes alive or flag
    // later has to move to another frame before the tree shows it.
    tp.psys.cfra = 1.0f;
    QKE_particle_tree_update(&tp.psys, 1.0f);
  }
  ~TestFluid() { QVI_kdtree_delete(tp.psys.tree); }
  ParticleData &pa(int p) { return tp.particles[size_t(p)]; }
  // Moves particle p alone, finding neighbours in the tree built earlier. A frame lasts 0.04
  // seconds here, so dfra 2 is a step of 0.08.
  void apply(int p, float dfra = 1.0f)
  {
    QKE_particle_fluid_sph_apply(&tp.part, &pa(p), &sim, &tp.psys, dfra, 1.0f);
  }
};

}  // namespace

TEST(FluidSPH, NewSettingsHoldTheirDefaults)
{
  ParticleSettings part = {};
  SPHFluidSettings fluid = {};
  part.fluid = &fluid;
  QKE_particle_fluid_defaults(&part);
  EXPECT_FLOAT_EQ(fluid.radius, 0.5f);
  EXPECT_FLOAT_EQ(fluid.rest_length, 0.5f);
  EXPECT_FLOAT_EQ(fluid.viscosity_omega, 2.0f);
  EXPECT_FLOAT_EQ(fluid.stiffness_k, 0.1f);
  EXPECT_FLOAT_EQ(fluid.stiffness_knear, 0.05f);
  EXPECT_FLOAT_EQ(fluid.rest_density, 10.0f);
  EXPECT_EQ(fluid.buoyancy, 0.0f);
}

TEST(FluidSPH, TheTreeHoldsOnlyAliveDisplayedParticles)
{
  TestFluid f({0.0f, 1.0f, 2.0f, 3.0f});
  f.pa(1).alive = PARS_DEAD;
  f.pa(2).flag |= PARS_NO_DISP;
  f.tp.psys.cfra = 2.0f;
  QKE_particle_tree_update(&f.tp.psys, 2.0f);
  ASSERT_NE(f.tp.psys.tree, nullptr);
  EXPECT_EQ(f.tp.psys.tree->totnode, 2);
  EXPECT_EQ(f.tp.psys.tree_frame, 2.0f);
  KDTree *same = f.tp.psys.tree;
  QKE_particle_tree_update(&f.tp.psys, 2.0f);
  EXPECT_EQ(f.tp.psys.tree, same);
}

TEST(FluidSPH, AParticleWithoutNeighboursMovesWithItsVelocity)
{
  // The neighbour at distance 2 is outside the default radius of 0.5, so only the velocity acts: x
  // = 1 * 0.08 and z = -2 * 0.08.
  TestFluid f({0.0f, 2.0f});
  f.pa(0).state.vel[0] = 1.0f;
  f.pa(0).state.vel[2] = -2.0f;
  f.apply(0, 2.0f);
  EXPECT_FLOAT_EQ(f.pa(0).state.co[0], 0.08f);
  EXPECT_FLOAT_EQ(f.pa(0).state.co[2], -0.16f);
  EXPECT_FLOAT_EQ(f.pa(0).state.vel[0], 1.0f);
}

TEST(FluidSPH, AStepOfNoTimeLeavesTheParticle)
{
  TestFluid f({0.0f, 0.25f});
  f.pa(0).state.vel[0] = 1.0f;
  f.pa(0).state.co[0] = 0.5f;
  f.apply(0, 0.0f);
  EXPECT_EQ(f.pa(0).state.co[0], 0.5f);
  EXPECT_EQ(f.pa(0).state.vel[0], 1.0f);
}

TEST(FluidSPH, AboveTheRestDensityNeighboursPushBelowItTheyPull)
{
  const struct {
    float mass;
    bool apart;
  } cases[] = {{100.0f, true}, {1.0f, false}};
  for (const auto &c : cases) {
    // Density grows with the particle's mass: at the same spacing, 100 lands above the rest
    // density of 10 and 1 below it.
    TestFluid f({0.0f, 0.25f});
    f.tp.part.mass = c.mass;
    f.apply(0);
    /* Particle 0 sits left of its neighbour: apart means further left. */
    if (c.apart) {
      EXPECT_LT(f.pa(0).state.co[0], 0.0f) << c.mass;
    }
    else {
      EXPECT_GT(f.pa(0).state.co[0], 0.0f) << c.mass;
    }
    // The particle began at rest at x = 0, so its new velocity is its displacement over the 0.04
    // second step.
    EXPECT_FLOAT_EQ(f.pa(0).state.vel[0], f.pa(0).state.co[0] / 0.04f);
  }
}

TEST(FluidSPH, BuoyancyActsAlongGravityUnlessNegative)
{
  const struct {
    float buoyancy;
    bool moves;
  } cases[] = {{1.0f, true}, {0.0f, false}, {-1.0f, false}};
  for (const auto &c : cases) {
    TestFluid f({0.0f, 0.25f});
    f.scene.scene.physics_settings.flag |= PHYS_GLOBAL_GRAVITY;
    f.scene.scene.physics_settings.gravity[2] = -9.81f;
    f.fluid.buoyancy = c.buoyancy;
    f.apply(0);
    /* density 0.25 < 10: buoyancy lifts against gravity. */
    const float dt = 0.04f;
    // With buoyancy 1 this is -9.81 * 0.0016 * -9.75 * 0.5, about 0.077: the two negative factors
    // make it point up. The neighbour lies along x, so its pressure leaves z alone.
    const float expected = c.moves ? -9.81f * dt * dt * c.buoyancy * (0.25f - 10.0f) * 0.5f : 0;
    EXPECT_NEAR(f.pa(0).state.co[2], expected, 1e-6f) << c.buoyancy;
  }
}

TEST(FluidSPH, AMissingTargetLosesItsValidBitAndAFoundOneCountsItsParticles)
{
  TestFluid f({0.0f});
  TestFluid other({0.25f});
  ParticleTarget missing = {};
  missing.psys = 3;
  // Set here and left clear on the found target, so both expected results need a write by the
  // call.
  missing.flag = PTARGET_VALID;
  ParticleTarget found = {};
  found.ob = &other.o.ob;
  found.psys = 1;
  QVI_list_push_back(&f.tp.psys.targets, &missing);
  QVI_list_push_back(&f.tp.psys.targets, &found);
  f.tp.part.mass = 100.0f;
  f.apply(0);
  EXPECT_FALSE(missing.flag & PTARGET_VALID);
  EXPECT_TRUE(found.flag & PTARGET_VALID);
  EXPECT_LT(f.pa(0).state.co[0], 0.0f);
  // The targets are locals declared after f and die before it, so the list is emptied to leave no
  // dangling links for the fixture's teardown.
  f.tp.psys.targets = {nullptr, nullptr};
}

TEST(FluidSPH, TheDynamicsStepBuildsTheTreeAndCorrectsEveryParticle)
{
  TestFluid f({0.0f, 0.25f});
  QVI_kdtree_delete(f.tp.psys.tree);
  // Cleared as well as freed: the step has to find no tree, and the destructor deletes whatever
  // pointer is left here.
  f.tp.psys.tree = nullptr;
  f.tp.part.mass = 100.0f;
  f.tp.psys.cfra = 1.0f;
  QKE_particle_dynamics_step(&f.sim, 2.0f);
  ASSERT_NE(f.tp.psys.tree, nullptr);
  EXPECT_LT(f.pa(0).state.co[0], 0.0f);
  EXPECT_GT(f.pa(1).state.co[0], 0.25f);
  EXPECT_EQ(f.pa(0).state.time, 2.0f);
}
