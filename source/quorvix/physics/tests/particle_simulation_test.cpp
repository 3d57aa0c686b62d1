/*
 * Runs an emitter of four particles through frames and checks their motion, the replay from the
 * point cache, hair growth, resizing and resets. The tests change part or psys and then call
 * go_to, and each frame builds on the one before, so the order of the calls is part of what is
 * tested.
 */
#include "physics_test_emitter.h"

namespace {

TEST_F(Simulation, AStartBeforeTheCacheRunsTheMissingFramesOnTheFirst)
{
  go_to(1);
  ASSERT_EQ(psys->totpart, 4);
  EXPECT_EQ(psys->cfra, 1.0f);
  /* Reset at -10, then eleven whole-frame steps -9 ... 1 from rest. */
  for (int p = 0; p < 4; p++) {
    // A step moves the particle with its old velocity, so eleven steps from rest add 0 + 1 + ... +
    // 10 = 55 = 11 * 10 / 2 units of kG * 0.04 * 0.04.
    EXPECT_NEAR(fall(p), kG * 0.0016f * 11 * 10 / 2, 1e-4f) << p;
    EXPECT_NEAR(psys->particles[p].state.vel[2], -kG * 0.04f * 11, 1e-4f);
  }
}

TEST_F(Simulation, SubframesStepThreeTimesAFrame)
{
  part->subframes = 2;
  go_to(1);
  float z = psys->particles[0].state.co[2], v = psys->particles[0].state.vel[2];
  go_to(2);
  // Two subframes split the 0.04 second frame into three steps.
  const float h = 0.04f / 3.0f;
  for (int i = 0; i < 3; i++) {
    // The place must move before the velocity changes, as in the simulation; swapped, each step
    // would fall kG * h * h further.
    z += v * h;
    v -= kG * h;
  }
  EXPECT_NEAR(psys->particles[0].state.co[2], z, 1e-5f);
  EXPECT_NEAR(psys->particles[0].state.vel[2], v, 1e-5f);
  EXPECT_EQ(psys->cfra, 2.0f);
}

TEST_F(Simulation, FramesComeBackFromTheCacheAndSteppingBackResets)
{
  go_to(1);
  go_to(2);
  go_to(3);
  const float at3 = psys->particles[1].state.co[2];
  go_to(2);
  go_to(3);
  EXPECT_FLOAT_EQ(psys->particles[1].state.co[2], at3);

  /* Stepping back without the cache puts every particle at its birth place on the emitter. */
  ParticleSimContext sim = {&s.scene, ob, psys, psmd, nullptr};
  // The system stands at frame 3, so a direct step to 2 goes backwards.
  QKE_particle_dynamics_step(&sim, 2.0f);
  for (int p = 0; p < 4; p++) {
    EXPECT_NEAR(psys->particles[p].state.co[2], 0.0f, 1e-6f) << p;
    EXPECT_EQ(psys->particles[p].state.vel[2], 0.0f);
  }
}

TEST_F(Simulation, ABakedCacheMissingTheFrameHidesEveryParticle)
{
  go_to(1);
  psys->pointcache->flag |= PTCACHE_BAKED;
  QKE_ptcache_free_frames(&psys->pointcache->mem_cache);
  go_to(5);
  for (int p = 0; p < psys->totpart; p++) {
    EXPECT_TRUE(psys->particles[p].flag & PARS_NO_DISP) << p;
  }
}

TEST_F(Simulation, HairGrowsInHairStepSteps)
{
  struct Case {
    short hair_step;
    float before_last;
  } cases[] = {{5, 80.0f}, {0, 0.0f}, {1, 0.0f}};
  // Five steps over 0 to 100 put the key before the last at 80. Steps 0 and 1 both grow in one go
  // from 0.
  for (const Case &c : cases) {
    part->type = PART_HAIR;
    part->sta = part->end = 0.0f;
    part->hair_step = c.hair_step;
    // Finished hair is not grown again, so each case clears the mark and asks for a reset.
    psys->flag &= ~PSYS_HAIR_DONE;
    psys->recalc |= PSYS_RECALC_RESET;
    go_to(1);
    EXPECT_TRUE(psys->flag & PSYS_HAIR_DONE);
    EXPECT_EQ(psys->particles[0].state.time, 100.0f) << c.hair_step;
    EXPECT_EQ(psys->particles[0].prev_state.time, c.before_last) << c.hair_step;
  }
}

TEST_F(Simulation, ResizingKeepsTheFirstParticles)
{
  go_to(1);
  ParticleSimContext sim = {&s.scene, ob, psys, psmd, nullptr};
  QKE_particles_realloc(&sim, 100);
  for (int p = 0; p < 100; p++) {
    // The index stored in x shows whether a particle kept its slot.
    psys->particles[p].state.co[0] = float(p);
    psys->particles[p].hair = MEM_calloc_array<HairKey>(2, "hair keys");
    psys->particles[p].totkey = 2;
  }
  QKE_particles_realloc(&sim, 50);
  ASSERT_EQ(psys->totpart, 50);
  for (int p = 0; p < 50; p++) {
    EXPECT_EQ(psys->particles[p].state.co[0], float(p));
    EXPECT_NE(psys->particles[p].hair, nullptr);
  }
  QKE_particles_realloc(&sim, 150);
  ASSERT_EQ(psys->totpart, 150);
  EXPECT_EQ(psys->particles[49].state.co[0], 49.0f);
  for (int p = 50; p < 150; p++) {
    EXPECT_EQ(psys->particles[p].state.co[0], 0.0f);
    EXPECT_EQ(psys->particles[p].hair, nullptr);
  }
  for (int p = 0; p < 50; p++) {
    MEM_free_block(psys->particles[p].hair);
    psys->particles[p].hair = nullptr;
  }
}

TEST_F(Simulation, ResetModes)
{
  go_to(1);
  psys->flag |= PSYS_EDITED;
  QKE_particlesystem_reset(psys, PSYS_RESET_DEPSGRAPH);
  EXPECT_EQ(psys->totpart, 4);
  psys->flag &= ~PSYS_EDITED;
  QKE_particlesystem_reset(psys, PSYS_RESET_DEPSGRAPH);
  EXPECT_EQ(psys->totpart, 0);
  EXPECT_EQ(psys->particles, nullptr);
}

}  // namespace
