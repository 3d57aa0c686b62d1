/*
 * Resets particles on a small emitter and checks the rotation, velocity, place and life state they
 * are born with. A case builds a fresh fixture, changes a few settings or emitter fields, runs one
 * reset and reads the result from the fixture's own particle, so nothing carries over between
 * cases. Apart from the life state test, the resets ask for frame 15, which lies inside the
 * particle's life from frame 10 to frame 30.
 */
#include <gtest/gtest.h>

#include "QKE_cdderivedmesh.h"
#include "QKE_DerivedMesh.h"
#include "QKE_particle_birth.h"
#include "QVI_listbase.h"

#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

#include <cmath>

namespace {

/* An emitter with one triangle in the z = 0 plane and one particle on it. */
struct ResetFixture {
  // The members point at one another (psys at part, frand and pa, the modifier at psys), so a
  // fixture must not be copied or moved.
  Object ob = {};
  ParticleSystem psys = {};
  ParticleSettings part = {};
  ParticleSystemModifierData psmd = {};
  ParticleData pa = {};
  float frand[1024];
  ResetFixture()
  {
    for (int i = 0; i < 1024; i++) {
      // 37 is odd, so i * 37 modulo 1024 takes each value from 0 to 1023 once. The table is thus
      // fixed and stays in [0, 1): entry 1 is 37 / 1024.
      frand[i] = float((i * 37) % 1024) / 1024.0f;
    }
    for (int k = 0; k < 4; k++) {
      ob.obmat[k][k] = 1.0f;
    }
    // Row 3 holds the translation. Lifting the emitter to z = 2 tells a world space place from a
    // local one, which has z = 0.
    ob.obmat[3][2] = 2.0f;
    DerivedMesh *dm = CDDM_new(3, 0, 1);
    dm->topologyUnchanged = 1; /* the emitter mesh itself, unmodified */
    MVert *mv = CDDM_vert_array(dm);
    mv[1].co[0] = 1.0f;
    mv[2].co[1] = 1.0f;
    // The corners (0,0,0), (1,0,0) and (0,1,0) in this order give the normal +z.
    CDDM_face_array(dm)[0] = MFace{0, 1, 2, 0, 0, 0, 0};
    psmd.modifier.type = MODIFIER_TYPE_PARTICLE_SYSTEM;
    psmd.psys = &psys;
    psmd.dm = dm;
    QVI_list_push_back(&ob.modifiers, &psmd.modifier);
    part.from = PART_FROM_FACE;
    psys.part = &part;
    psys.frand = frand;
    psys.particles = &pa;
    psys.totpart = 1;
    pa.num_dmcache = -1;
    // Equal weights put the particle at the centre of the face, (1/3, 1/3, 0) before the emitter's
    // matrix.
    pa.fuv[0] = pa.fuv[1] = pa.fuv[2] = 1.0f / 3.0f;
    pa.time = 10.0f;
    pa.lifetime = 20.0f;
  }
  ~ResetFixture() { psmd.dm->release(psmd.dm); }
};

TEST(ParticleReset, RotationModeNoneIsIdentityWhateverTheRandomFactor)
{
  for (float randrot : {0.0f, 0.5f, 1.0f}) {
    ResetFixture f;
    // The rotation mode stays 0 from the zeroed settings, so neither the random factor nor the
    // phase may turn the particle.
    f.part.randrotfac = randrot;
    f.part.phasefac = 0.3f;
    QKE_particle_reset(nullptr, &f.ob, &f.psys, &f.pa, 0.0f, 15.0f);
    EXPECT_FLOAT_EQ(f.pa.state.rot[0], 1.0f) << randrot;
    EXPECT_FLOAT_EQ(f.pa.state.rot[1], 0.0f);
    EXPECT_FLOAT_EQ(f.pa.state.rot[2], 0.0f);
    EXPECT_FLOAT_EQ(f.pa.state.rot[3], 0.0f);
  }
}

TEST(ParticleReset, AlignedRotationIsAUnitQuaternion)
{
  for (short rotmode : {1, 3, 5, 8}) {
    ResetFixture f;
    f.part.rotmode = rotmode;
    QKE_particle_reset(nullptr, &f.ob, &f.psys, &f.pa, 0.0f, 15.0f);
    const float *q = f.pa.state.rot;
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-5f) << rotmode;
  }
}

TEST(ParticleReset, VelocityAndPlaceInWorldSpace)
{
  const struct {
    const char *name;
    float normfac, obfac, dtime;
    float vel[3];
  } cases[] = {
      {"normal speed along the face normal", 2.0f, 0.0f, 0.0f, {0, 0, 2}},
      {"emitter speed without motion or step adds nothing", 0.0f, 1.0f, 0.0f, {0, 0, 0}},
  };
  for (const auto &c : cases) {
    ResetFixture f;
    f.part.normfac = c.normfac;
    f.part.obfac = c.obfac;
    QKE_particle_reset(nullptr, &f.ob, &f.psys, &f.pa, c.dtime, 15.0f);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(f.pa.state.vel[k], c.vel[k], 1e-5f) << c.name;
    }
    EXPECT_NEAR(f.pa.state.co[0], 1.0f / 3.0f, 1e-5f) << c.name;
    EXPECT_NEAR(f.pa.state.co[2], 2.0f, 1e-5f) << c.name;
  }
}

TEST(ParticleReset, AliveByTime)
{
  const struct {
    float cfra;
    short alive;
  } cases[] = {{5.0f, PARS_UNBORN}, {10.0f, PARS_ALIVE}, {29.9f, PARS_ALIVE}, {30.0f, PARS_DEAD}};
  for (const auto &c : cases) {
    ResetFixture f;
    // Birth and death both count from their exact frame: 10.0 is already alive, 29.9 still is, and
    // 30.0 is dead.
    QKE_particles_reset_all(0, nullptr, &f.ob, &f.psys, 0.0f, c.cfra);
    EXPECT_EQ(f.pa.alive, c.alive) << c.cfra;
    EXPECT_EQ(f.pa.state.time, c.cfra);
    EXPECT_EQ(f.pa.dietime, 30.0f);
  }
}

TEST(ParticleReset, EmissionFromParticlesStartsAcrossTheSourcePath)
{
  // Speed 0 leaves no direction to be perpendicular to; the result must then be a zero velocity
  // and not NaN, which would fail the comparisons.
  for (const float speed : {3.0f, 0.0f}) {
    ResetFixture f;
    ParticleSettings source_part = {};
    ParticleSystem source = {};
    ParticleData source_pa = {};
    source.part = &source_part;
    source.particles = &source_pa;
    source.totpart = 1;
    source_pa.state.co[0] = 5.0f;
    source_pa.state.vel[1] = speed;
    QVI_list_push_back(&f.ob.particlesystem, &source);
    // The number counts from 1: the source is the first system in the object's list.
    f.psys.target_psys = 1;
    f.part.from = PART_FROM_PARTICLE;
    f.part.partfac = 1.0f;
    f.pa.num = 0;
    QKE_particle_reset(nullptr, &f.ob, &f.psys, &f.pa, 0.0f, 15.0f);
    /* The source's place as it stands, not moved by the emitter's matrix. */
    EXPECT_FLOAT_EQ(f.pa.state.co[0], 5.0f) << speed;
    EXPECT_FLOAT_EQ(f.pa.state.co[2], 0.0f) << speed;
    // With a particle as source, fuv holds the source's place instead of face weights.
    EXPECT_FLOAT_EQ(f.pa.fuv[0], 5.0f) << speed;
    const float *v = f.pa.state.vel;
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), speed, 1e-4f);
    EXPECT_NEAR(v[1], 0.0f, 1e-5f) << "across the source's direction";
  }
}

TEST(ParticleReset, BoidsStartAtRestHeadingOutward)
{
  ResetFixture f;
  BoidSettings boids = {};
  BoidState state = {};
  state.id = 7;
  QVI_list_push_back(&boids.states, &state);
  boids.health = 2.0f;
  BoidParticle bpa = {};
  f.part.phystype = PART_PHYS_BOIDS;
  f.part.boids = &boids;
  // This speed would show up in the velocity if boids took it; they must start at rest.
  f.part.normfac = 5.0f;
  f.pa.boid = &bpa;
  f.psys.cfra = 12.0f; /* born before the last step: the emitter matrix stands */
  Scene scene = {};
  scene.physics_settings.flag = PHYS_GLOBAL_GRAVITY;
  scene.physics_settings.gravity[2] = -5.0f;
  QKE_particle_reset(&scene, &f.ob, &f.psys, &f.pa, 0.0f, 15.0f);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(f.pa.state.vel[k], 0.0f);
  }
  EXPECT_FLOAT_EQ(f.pa.state.co[2], 2.0f);
  /* The face normal is exactly vertical: the heading points from the origin to the place. */
  const float r = std::sqrt(0.5f);
  // Just the horizontal part of the place (1/3, 1/3, 2) counts: (1/3, 1/3) scaled to length 1 is
  // (0.7071, 0.7071).
  EXPECT_NEAR(f.pa.state.ave[0], r, 1e-5f);
  EXPECT_NEAR(f.pa.state.ave[1], r, 1e-5f);
  EXPECT_NEAR(f.pa.state.ave[2], 0.0f, 1e-5f);
  const float *q = f.pa.state.rot;
  EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-5f);
  EXPECT_EQ(bpa.gravity[2], -5.0f);
  EXPECT_EQ(bpa.data.health, 2.0f);
  EXPECT_EQ(bpa.data.state_id, 7);
  EXPECT_EQ(bpa.data.mode, BOID_MODE_AIR);
  EXPECT_EQ(f.pa.alive, PARS_ALIVE);
}

TEST(ParticleReset, BornWithinTheStepUsesTheEmitterAtTheBirthTime)
{
  /* The emitter's matrix is stale (z 2); its transform says z 7. */
  const struct {
    const char *name;
    float last_time;
    short type;
    float z;
  } cases[] = {
      {"born since the last step", 5.0f, PART_EMITTER, 7.0f},
      {"born before the last step", 12.0f, PART_EMITTER, 2.0f},
      {"hair", 5.0f, PART_HAIR, 2.0f},
  };
  for (const auto &c : cases) {
    ResetFixture f;
    f.ob.loc[2] = 7.0f;
    // Unit size and the identity quaternion reduce the object's transform to a plain move to z =
    // 7.
    f.ob.size[0] = f.ob.size[1] = f.ob.size[2] = 1.0f;
    f.ob.quat[0] = 1.0f;
    // The birth frame is 10, so a last step at 5 puts the birth inside the step and one at 12 does
    // not.
    f.psys.cfra = c.last_time;
    f.part.type = c.type;
    Scene scene = {};
    scene.r.framelen = 1.0f;
    QKE_particle_reset(&scene, &f.ob, &f.psys, &f.pa, 1.0f, 15.0f);
    EXPECT_NEAR(f.pa.state.co[2], c.z, 1e-5f) << c.name;
  }
}

}  // namespace
