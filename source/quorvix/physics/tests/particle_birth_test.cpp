/*
 * Checks the birth time, lifetime and death time that initialising a whole particle system gives
 * to emitted and hair particles. Each test changes a few settings in a small fixture, runs the
 * initialisation and reads the particle array.
 */
#include <gtest/gtest.h>

#include "QKE_particle_birth.h"

#include "object_types.h"
#include "particle_types.h"

namespace {

struct BirthFixture {
  Object ob = {};
  ParticleSystem psys = {};
  ParticleSettings part = {};
  ParticleData pa[8] = {};
  BirthFixture()
  {
    part.sta = 1.0f;
    part.end = 201.0f;
    part.lifetime = 50.0f;
    part.from = PART_FROM_FACE;
    // The system points at members of the same fixture, so a fixture must not be copied.
    psys.part = &part;
    psys.particles = pa;
    psys.totpart = 8;
  }
};

TEST(ParticleBirth, TimesSpreadOverTheEmissionRange)
{
  BirthFixture f;
  QKE_particles_initialize_all(nullptr, &f.ob, &f.psys);
  for (int p = 0; p < 8; p++) {
    // The steps are 200 / 8 = 25 frames: particle 3 is born at 76 and the last at 176, so none is
    // born at the end frame itself.
    EXPECT_FLOAT_EQ(f.pa[p].time, 1.0f + 200.0f * float(p) / 8.0f);
    EXPECT_FLOAT_EQ(f.pa[p].lifetime, 50.0f);
    EXPECT_FLOAT_EQ(f.pa[p].dietime, f.pa[p].time + 50.0f);
    EXPECT_FALSE(f.pa[p].flag & PARS_UNEXIST);
  }
}

TEST(ParticleBirth, HairIsBornAtZeroAndLivesHundred)
{
  BirthFixture f;
  f.part.type = PART_HAIR;
  // Would shorten emitted particles; hair must ignore it, as it does the lifetime of 50.
  f.part.randlife = 0.9f;
  QKE_particles_initialize_all(nullptr, &f.ob, &f.psys);
  for (const ParticleData &pa : f.pa) {
    EXPECT_EQ(pa.time, 0.0f);
    EXPECT_EQ(pa.lifetime, 100.0f);
    EXPECT_EQ(pa.dietime, 100.0f);
  }
}

TEST(ParticleBirth, RandomLifeIsRepeatableWithinHalfToAll)
{
  BirthFixture a, b, other;
  for (BirthFixture *f : {&a, &b, &other}) {
    f->part.randlife = 0.5f;
  }
  other.psys.seed = 7;
  QKE_particles_initialize_all(nullptr, &a.ob, &a.psys);
  QKE_particles_initialize_all(nullptr, &b.ob, &b.psys);
  QKE_particles_initialize_all(nullptr, &other.ob, &other.psys);
  bool differs = false;
  for (int p = 0; p < 8; p++) {
    // With randlife at 0.5, up to half of the 50 frames may be lost, which leaves 25 to 50.
    EXPECT_GE(a.pa[p].lifetime, 25.0f);
    EXPECT_LE(a.pa[p].lifetime, 50.0f);
    EXPECT_EQ(a.pa[p].lifetime, b.pa[p].lifetime);
    // One differing particle is enough, as single values could coincide under another seed.
    differs = differs || a.pa[p].lifetime != other.pa[p].lifetime;
  }
  EXPECT_TRUE(differs);
}

}  // namespace
