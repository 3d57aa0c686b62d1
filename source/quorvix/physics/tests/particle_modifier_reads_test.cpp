/* The "Explode" and "ParticleInstance" modifiers over a simulated system: what the physics
 * kernel answers through MOD_particle_hooks. */
#include "physics_test_emitter.h"

#include "MOD_particle_hooks.h"
#include "QKE_modifier.h"
#include "QVI_listbase.h"
#include "modifier_types.h"
#include "particle_types.h"

namespace {

class ParticleModifierReads : public Simulation {
 protected:
  MOD_ParticleHooks saved_hooks = {};
  void SetUp() override
  {
    Simulation::SetUp();
    saved_hooks = MOD_particle_hooks;
    // Replaces the global hooks, so they are saved just before; without the installed ones the
    // modifiers would have no simulated particles to read.
    QKE_particle_modifier_hooks_install();
    s.scene.r.framelen = 1.0f;
    part->totpart = 2;
    // The simulation is started at frame 1 and then carried to 5, so the particles have fallen by
    // the time a modifier reads them.
    go_to(1);
    go_to(5);
  }
  void TearDown() override
  {
    MOD_particle_hooks = saved_hooks;
    Simulation::TearDown();
  }
};

TEST_F(ParticleModifierReads, InstancesSitAtTheSimulatedParticles)
{
  ASSERT_EQ(psys->totpart, 2);
  // Guards the test: with hardly any fall, instances left at the emitter could pass as well.
  ASSERT_GT(fall(0), 1.0f);
  auto *pimd = reinterpret_cast<ParticleInstanceModifierData *>(
      QKE_modifier_create(MODIFIER_TYPE_PARTICLE_INSTANCE));
  pimd->ob = ob;
  pimd->modifier.scene = &s.scene;
  Object instanced = {};
  instanced.type = OB_MESH;
  instanced.trackflag = 2;
  // Vertex 0 stays at the origin, so in the result the first vertex of copy p, at index 3 * p,
  // sits right on particle p.
  DerivedMesh *point = CDDM_new(3, 0, 1);
  CDDM_vert_at(point, 1)->co[0] = 0.1f;
  CDDM_vert_at(point, 2)->co[1] = 0.1f;
  *CDDM_face_at(point, 0) = MFace{1, 2, 0, 0, 0, 0, 0};
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_PARTICLE_INSTANCE);
  DerivedMesh *result = mti->apply(&pimd->modifier, &instanced, point, 0, 1);
  ASSERT_NE(result, point);
  ASSERT_EQ(result->vertCount(result), 6);
  for (int p = 0; p < 2; p++) {
    MVert mv;
    result->copyVert(result, 3 * p, &mv);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(mv.co[k], psys->particles[p].state.co[k], 1e-4f) << p << " " << k;
    }
  }
  result->release(result);
  point->release(point);
  // The object belongs to the fixture, so the modifier gives up its reference before it is
  // destroyed.
  pimd->ob = nullptr;
  QKE_modifier_destroy(&pimd->modifier);
}

TEST_F(ParticleModifierReads, ExplodedFaceFallsWithItsParticle)
{
  auto *emd = reinterpret_cast<ExplodeModifierData *>(QKE_modifier_create(MODIFIER_TYPE_EXPLODE));
  emd->modifier.scene = &s.scene;
  QVI_list_push_back(&ob->modifiers, emd);
  DerivedMesh *dm = CDDM_from_mesh(me, ob);
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_EXPLODE);
  DerivedMesh *result = mti->apply(&emd->modifier, ob, dm, 0, 1);
  ASSERT_NE(result, dm);
  ASSERT_NE(emd->facepa, nullptr);
  // facepa maps a face to the particle that carries it. Which of the two takes face 0 is left
  // open, so the fall is compared with that particle's.
  const int p = emd->facepa[0];
  ASSERT_GE(p, 0);
  ASSERT_LT(p, 2);
  for (int v = 0; v < 3; v++) {
    MVert mv;
    result->copyVert(result, v, &mv);
    EXPECT_NEAR(mv.co[2], -fall(p), 1e-3f) << v;
  }
  result->release(result);
  dm->release(dm);
  // Unlinked before it is destroyed, or the object's list would keep a freed node for the teardown
  // to walk.
  QVI_list_unlink(&ob->modifiers, emd);
  QKE_modifier_destroy(&emd->modifier);
}

}  // namespace
