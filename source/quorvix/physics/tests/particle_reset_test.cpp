#include <gtest/gtest.h>

#include "QKE_cdderivedmesh.h"
#include "QKE_DerivedMesh.h"
#include "QKE_particle_birth.h"
#include "QVI_listbase.h"

#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"

#include <cmath>

namespace {

/* An emitter with one triangle in the z = 0 plane and one particle on it. */
struct ResetFixture {
  Object ob = {};
  ParticleSystem psys = {};
  ParticleSettings part = {};
  ParticleSystemModifierData psmd = {};
  ParticleData pa = {};
  float frand[1024];
  ResetFixture()
  {
    for (int i = 0; i < 1024; i++) {
      frand[i] = float((i * 37) % 1024) / 1024.0f;
    }
    for (int k = 0; k < 4; k++) {
      ob.obmat[k][k] = 1.0f;
    }
    ob.obmat[3][2] = 2.0f;
    DerivedMesh *dm = CDDM_new(3, 0, 1);
    MVert *mv = CDDM_vert_array(dm);
    mv[1].co[0] = 1.0f;
    mv[2].co[1] = 1.0f;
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
    QKE_particles_reset_all(0, nullptr, &f.ob, &f.psys, 0.0f, c.cfra);
    EXPECT_EQ(f.pa.alive, c.alive) << c.cfra;
    EXPECT_EQ(f.pa.state.time, c.cfra);
    EXPECT_EQ(f.pa.dietime, 30.0f);
  }
}

}  // namespace
