/* Effector weights, point-cache creation and the legacy records an object of an old document
 * can hold: the particle effect lookup and the frees, checked by the leak check at exit. */

#include "QKE_effect.h"
#include "QKE_pointcache.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "object_legacy_types.h"
#include "object_types.h"
#include "physics_types.h"

#include <gtest/gtest.h>

namespace
{

// The record is zeroed and only its type is set, so a test fills in whatever else it needs. T has
// to match the type value, since the code under test sees a plain list and can tell the kinds
// apart only by that field. The list then holds the record, and each test ends by passing it to
// the function that must free it.
template <typename T> T *append_effect(ListBase *effects, short type)
{
  T *eff = MEM_calloc_struct<T>("effect");
  eff->type = type;
  QVI_list_push_back(effects, eff);
  return eff;
}

} // namespace

TEST(EffectorWeights, NewWeightsLetEveryFieldActFully)
{
  // A bare ID stands in for the group because the test only compares the address; it must not be
  // read as a full Group.
  ID group = {};
  EffectorWeights *weights = QKE_effector_weights_create(reinterpret_cast<Group *>(&group));
  ASSERT_NE(weights, nullptr);
  EXPECT_EQ(weights->group, reinterpret_cast<Group *>(&group));
  for (float weight : weights->weight) {
    EXPECT_EQ(weight, 1.0f);
  }
  EXPECT_EQ(weights->global_gravity, 1.0f);
  EXPECT_EQ(weights->flag, 0);
  MEM_free_block(weights);
}

TEST(PointCache, NewCachesAppendWithTheDefaultRange)
{
  ListBase caches = {};
  PointCache *first = QKE_ptcache_create(&caches);
  PointCache *second = QKE_ptcache_create(&caches);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(caches.first, first);
  EXPECT_EQ(caches.last, second);
  EXPECT_EQ(second->startframe, 1);
  EXPECT_EQ(second->endframe, 250);
  EXPECT_EQ(second->step, 10);
  EXPECT_EQ(second->index, -1);
  EXPECT_EQ(second->flag, 0);
  // Without a list the call returns null, so no cache is made that nobody would own.
  EXPECT_EQ(QKE_ptcache_create(nullptr), nullptr);
  QVI_list_free_links(&caches);
}

TEST(ObjectEffects, FirstParticleEffectSkipsOtherKinds)
{
  Object ob = {};
  EXPECT_EQ(QKE_object_first_particle_effect(&ob), nullptr);
  // The wave effect goes in first, so a lookup that returned the head of the list without testing
  // its type would fail. The second particle effect further down shows that the earliest match
  // wins.
  append_effect<WaveEff>(&ob.effect, EFF_WAVE);
  PartEff *first = append_effect<PartEff>(&ob.effect, EFF_PARTICLE);
  append_effect<PartEff>(&ob.effect, EFF_PARTICLE);
  EXPECT_EQ(QKE_object_first_particle_effect(&ob), first);
  EXPECT_EQ(QKE_object_first_particle_effect(nullptr), nullptr);
  QKE_object_free_effects(&ob.effect);
  // Both ends must be null: a stale last pointer would make the next append write into a freed
  // record.
  EXPECT_EQ(ob.effect.first, nullptr);
  EXPECT_EQ(ob.effect.last, nullptr);
}

TEST(ObjectEffects, FreeingTakesTheParticleKeysAlong)
{
  ListBase effects = {};
  PartEff *paf = append_effect<PartEff>(&effects, EFF_PARTICLE);
  // The size is arbitrary, as the keys are never read as particles. They are a separate allocation
  // hanging off the effect, so freeing the effect record alone would leave them behind for the
  // leak check. The build effect after it makes the free continue past a record of another type.
  paf->keys = static_cast<Particle *>(MEM_alloc_block_zeroed(64, "keys"));
  append_effect<BuildEff>(&effects, EFF_BUILD);
  QKE_object_free_effects(&effects);
  EXPECT_EQ(effects.first, nullptr);
}

TEST(ObjectLegacyData, ReleaseFreesEveryLegacyRecordAndDropsActionUsers)
{
  Object ob = {};
  ID action = {};
  // The strip below stands for one of these two users, so the release must take the count from 2
  // to 1. The action lives on the stack and must only lose a user, never be freed.
  action.us = 2;
  append_effect<WaveEff>(&ob.effect, EFF_WAVE);
  ObHook *hook = MEM_calloc_struct<ObHook>("hook");
  // Hook indices, strip modifiers and the fluid normals are nested allocations: each must be freed
  // before the record that points to it, or its address is lost.
  hook->indexar = MEM_calloc_array<int>(4, "hook indices");
  QVI_list_push_back(&ob.hooks, hook);
  bActionStrip *strip = MEM_calloc_struct<bActionStrip>("strip");
  strip->act = reinterpret_cast<bAction *>(&action);
  QVI_list_push_back(&strip->modifiers, MEM_calloc_struct<bActionModifier>("strip modifier"));
  QVI_list_push_back(&ob.nlastrips, strip);
  QVI_list_push_back(&ob.constraintChannels,
                     MEM_calloc_struct<bConstraintChannel>("constraint channel"));
  ob.fluidsimSettings = MEM_calloc_struct<FluidsimSettings>("fluidsimsettings");
  ob.fluidsimSettings->meshSurfNormals = MEM_calloc_array<float>(3, "velocities");

  QKE_object_release_legacy_data(&ob);
  EXPECT_EQ(ob.effect.first, nullptr);
  EXPECT_EQ(ob.hooks.first, nullptr);
  EXPECT_EQ(ob.nlastrips.first, nullptr);
  EXPECT_EQ(ob.constraintChannels.first, nullptr);
  EXPECT_EQ(ob.fluidsimSettings, nullptr);
  EXPECT_EQ(action.us, 1);
  QKE_object_release_legacy_data(nullptr);
}

TEST(PhysicsSettingsTest, ForceFieldDefaultsFollowTheFieldType)
{
  struct Case {
    int type;
    short shape;
    float flow, size;
  };
  // Each row gives type, shape, flow and size. Type 4 expects shape 1 with a flow of 1.0, type 6
  // expects shape 0 with a size of 1.0, and type 0 expects zero in all three.
  const Case cases[] = {{0, 0, 0.0f, 0.0f}, {2, 1, 0.0f, 0.0f}, {4, 1, 1.0f, 0.0f},
                        {6, 0, 0.0f, 1.0f}};
  for (const Case &c : cases) {
    PartDeflect *pd = QKE_partdeflect_create(c.type);
    ASSERT_NE(pd, nullptr);
    EXPECT_EQ(pd->forcefield, c.type);
    EXPECT_EQ(pd->shape, c.shape) << c.type;
    EXPECT_FLOAT_EQ(pd->f_flow, c.flow) << c.type;
    EXPECT_FLOAT_EQ(pd->f_size, c.size) << c.type;
    EXPECT_EQ(pd->flag, 0xC000);
    EXPECT_FLOAT_EQ(pd->f_strength, 1.0f);
    EXPECT_FLOAT_EQ(pd->pdef_sboft, 0.02f);
    // The seed is checked as a range, 0 to 127, and not as a fixed value.
    EXPECT_GE(pd->seed, 0);
    EXPECT_LT(pd->seed, 128);
    QKE_partdeflect_free(pd);
  }
}

TEST(PhysicsSettingsTest, GameSoftBodyMatchesShapeWithoutClusterCollision)
{
  BulletSoftBody *bsb = QKE_bulletsoftbody_new();
  ASSERT_NE(bsb, nullptr);
  // Single bits are tested here, so other bits of the flag may change without breaking the test;
  // the collision mask 0xC requires both of its bits to be clear.
  EXPECT_TRUE(bsb->flag & 0x2);
  EXPECT_TRUE(bsb->flag & 0x8);
  EXPECT_EQ(bsb->collisionflags & 0xC, 0);
  EXPECT_EQ(bsb->piterations, 2);
  EXPECT_EQ(bsb->numclusteriterations, 64);
  EXPECT_FLOAT_EQ(bsb->kAHR, 0.7f);
  MEM_free_block(bsb);
}
