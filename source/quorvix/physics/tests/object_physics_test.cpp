/*
 * Checks that copying an object gives it physics data of its own, and that unlinking a group or an
 * object clears the pointers to it held in physics settings. The tests build objects in a fresh
 * main database, fill particle systems, soft bodies, modifiers or boid rules by hand, call the
 * kernel, and inspect both the touched and the untouched pointers. Heap data hung on an object
 * goes with the database at tear-down, so whatever lives on the stack or is freed by the test
 * itself must be taken off the object first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "MEM_guardedalloc.h"
#include "MOD_modifiertypes.h"
#include "QKE_effect.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_group.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_pointcache.h"
#include "QKE_particle_system.h"
#include "QKE_ptcache.h"
#include "QKE_softbody.h"
#include "QVI_listbase.h"
#include "QVI_rand.h"

#include "id_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"

namespace {

/* Objects with physics settings in a fresh main database, copied and freed through the
 * kernel's own object calls. */
class ObjectPhysics : public ::testing::Test {
 protected:
  Main *saved = nullptr;

  static void SetUpTestSuite()
  {
    // Run once for the suite, whereas the main database is replaced for each test.
    QKE_kernel_init();
    QKE_geometry_init();
    MOD_modifiers_init();
    QKE_physics_object_hooks_install();
  }
  void SetUp() override
  {
    // The kernel calls work on the global main, so the previous one is put aside and comes back in
    // TearDown after the test's own has been destroyed.
    saved = QKE_globals.main;
    QKE_globals.main = MEM_calloc_struct<Main>("Main");
  }
  void TearDown() override
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = saved;
  }

  /* A system of three particles with two hair keys each, keyed keys of two per particle in one
   * block and one boid record each; its settings of the given type. */
  static ParticleSystem *add_system(Object *ob, short type = PART_HAIR)
  {
    QKE_particlesystem_add(nullptr, ob, nullptr);
    // The system just added is the current one, which is how it is found again.
    ParticleSystem *psys = QKE_particlesystem_current(ob);
    psys->part->type = type;
    // The count has to match the arrays allocated below, since copying and freeing go by it.
    psys->totpart = 3;
    psys->particles = MEM_calloc_array<ParticleData>(3, "particles");
    // Keys and boids are one block each for the whole system. Only particle 0 holds the start of a
    // block; the others point into it, so freeing through any other particle would be wrong. Hair
    // is allocated separately for each particle.
    ParticleKey *keys = MEM_calloc_array<ParticleKey>(6, "keys");
    BoidParticle *boids = MEM_calloc_array<BoidParticle>(3, "boids");
    for (int p = 0; p < 3; p++) {
      ParticleData &pa = psys->particles[p];
      pa.hair = MEM_calloc_array<HairKey>(2, "hair");
      // Values differ from particle to particle (hair 1, 2, 3 and keys 0, 10, 20), so a copy that
      // mixes up the particles shows.
      pa.hair[1].co[2] = float(p + 1);
      pa.totkey = 2;
      pa.keys = keys + 2 * p;
      pa.keys[0].co[0] = float(10 * p);
      pa.boid = boids + p;
    }
    return psys;
  }
};

/* Also hair keys of settings no longer of the hair type: they stay until the next update. */
TEST_F(ObjectPhysics, CopiedSystemOwnsEveryArrayAndPointsIntoItsOwnBlocks)
{
  for (const short type : {short(PART_HAIR), short(PART_EMITTER)}) {
    SCOPED_TRACE(type);
    Object *ob = QKE_object_create_bare(OB_MESH, "Emitter");
    ParticleSystem *psys = add_system(ob, type);
    PointCache *cache = psys->pointcache;
    ASSERT_NE(cache, nullptr);

    Object *copy_ob = QKE_object_duplicate(ob);
    ASSERT_NE(copy_ob, nullptr);
    ParticleSystem *copy = static_cast<ParticleSystem *>(copy_ob->particlesystem.first);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, psys);
    EXPECT_EQ(copy->part, psys->part);
    // The settings are shared, not copied: one user for the original system and one for the copy.
    EXPECT_EQ(psys->part->id.us, 2) << "the copy holds a user of the settings";
    ASSERT_NE(copy->particles, psys->particles);
    ASSERT_NE(copy->pointcache, nullptr);
    EXPECT_NE(copy->pointcache, cache);
    // The current cache must be a member of the copy's own list; a pointer carried over would
    // still lead into the original's.
    EXPECT_EQ(copy->pointcache, copy->ptcaches.first);
    // Paths and random numbers are working data, so the copy starts without them.
    EXPECT_EQ(copy->pathcache, nullptr);
    EXPECT_EQ(copy->frand, nullptr);

    for (int p = 0; p < 3; p++) {
      const ParticleData &a = psys->particles[p];
      const ParticleData &b = copy->particles[p];
      EXPECT_NE(b.hair, a.hair) << p;
      EXPECT_EQ(b.hair[1].co[2], float(p + 1)) << p;
      // A plain memory copy would leave keys pointing into the original's block. The copy has to
      // rebase each pointer: particle 2 starts 4 keys into the new block.
      EXPECT_EQ(b.keys, copy->particles[0].keys + 2 * p) << p;
      EXPECT_EQ(b.keys[0].co[0], float(10 * p)) << p;
      EXPECT_NE(b.keys, a.keys) << p;
      EXPECT_EQ(b.boid, copy->particles[0].boid + p) << p;
      EXPECT_NE(b.boid, a.boid) << p;
    }
  }

  /* Freeing all (at tear-down) releases each block once: the leak check and the sanitizer
   * build catch a shared or a lost one. */
}

TEST_F(ObjectPhysics, SoftBodyAndForceFieldCopiesStartWithoutSimulationState)
{
  Object *ob = QKE_object_create_bare(OB_MESH, "Soft");
  SoftBody *sb = MEM_calloc_struct<SoftBody>("SoftBody");
  sb->pointcache = QKE_ptcache_create(&sb->ptcaches);
  sb->effector_weights = QKE_effector_weights_create(nullptr);
  sb->effector_weights->global_gravity = 0.5f;
  sb->totpoint = 4;
  sb->bpoint = MEM_calloc_array<BodyPoint>(4, "bodypoint");
  sb->mediafrict = 0.25f;
  ob->soft = sb;
  ob->pd = QKE_partdeflect_create(1);
  ob->pd->f_strength = 3.0f;
  // Gives the field a generator with a state of its own, so that the copy has something to
  // duplicate.
  ob->pd->rng = QVI_rng_create(7);

  Object *copy = QKE_object_duplicate(ob);
  ASSERT_NE(copy->soft, nullptr);
  EXPECT_NE(copy->soft, sb);
  // Count and array are dropped together; a count of 4 with a null array would send later loops
  // through nothing.
  EXPECT_EQ(copy->soft->totpoint, 0);
  EXPECT_EQ(copy->soft->bpoint, nullptr);
  EXPECT_EQ(copy->soft->mediafrict, 0.25f);
  ASSERT_NE(copy->soft->pointcache, nullptr);
  EXPECT_NE(copy->soft->pointcache, sb->pointcache);
  ASSERT_NE(copy->soft->effector_weights, nullptr);
  EXPECT_NE(copy->soft->effector_weights, sb->effector_weights);
  EXPECT_EQ(copy->soft->effector_weights->global_gravity, 0.5f);

  ASSERT_NE(copy->pd, nullptr) << "an object copy keeps its force field";
  EXPECT_NE(copy->pd, ob->pd);
  EXPECT_EQ(copy->pd->f_strength, 3.0f);
  ASSERT_NE(copy->pd->rng, nullptr);
  EXPECT_NE(copy->pd->rng, ob->pd->rng);
  // Each generator is drawn from once. As they are separate, equal numbers mean that the state was
  // copied.
  EXPECT_EQ(QVI_rng_int(copy->pd->rng), QVI_rng_int(ob->pd->rng)) << "the same sequence";

  /* The program frees soft bodies through the document reader's release until the soft-body
   * kernel is built; this test runs without either. */
  MEM_free_block(sb->bpoint);
  // The original's points were freed above and the copy has none, so both are released alike from
  // here. The cache list goes before the body that holds it, and the cleared pointer keeps
  // tear-down from meeting a freed body.
  for (Object *owner : {ob, copy}) {
    QKE_ptcache_destroy_list(&owner->soft->ptcaches);
    MEM_free_block(owner->soft->effector_weights);
    MEM_free_block(owner->soft);
    owner->soft = nullptr;
  }
}

TEST_F(ObjectPhysics, UnlinkingAGroupClearsItFromParticleSettings)
{
  Object *ob = QKE_object_create_bare(OB_MESH, "Emitter");
  ParticleSettings *part = add_system(ob)->part;
  Group *gone = QKE_group_add("Gone");
  Group *kept = QKE_group_add("Kept");
  struct Case {
    Group *dup, *eff;
    Group *dup_after, *eff_after;
  };
  // The rows hold the group in both slots and then in one at a time, so each slot must be tested
  // on its own and another group left in place.
  for (const Case &c : {Case{gone, gone, nullptr, nullptr}, Case{kept, gone, kept, nullptr},
                        Case{gone, kept, nullptr, kept}}) {
    part->dup_group = c.dup;
    part->eff_group = c.eff;
    // Unlinking clears the references but leaves the group itself alive, which lets one group
    // serve all the rows.
    QKE_group_unlink(gone);
    EXPECT_EQ(part->dup_group, c.dup_after);
    EXPECT_EQ(part->eff_group, c.eff_after);
  }
}

/* Every group slot the simulations read at a step, held once by the group that goes and once
 * by another. */
TEST_F(ObjectPhysics, UnlinkingAGroupClearsItFromSimulations)
{
  Object *ob = QKE_object_create_bare(OB_MESH, "Body");
  ParticleSettings *part = add_system(ob)->part;
  ASSERT_NE(part->effector_weights, nullptr);
  Group *gone = QKE_group_add("Gone");
  Group *kept = QKE_group_add("Kept");
  EffectorWeights soft_weights = {}, cloth_weights = {}, smoke_weights = {};
  // These structures live on the stack and are only lent to the object, which spares allocating
  // whole simulations.
  SoftBody soft = {};
  soft.effector_weights = &soft_weights;
  ClothSimSettings sim = {};
  sim.effector_weights = &cloth_weights;
  ClothCollSettings coll = {};
  ClothModifierData clmd = {};
  clmd.modifier.type = MODIFIER_TYPE_CLOTH;
  clmd.sim_parms = &sim;
  clmd.coll_parms = &coll;
  SmokeDomainSettings domain = {};
  domain.effector_weights = &smoke_weights;
  SmokeModifierData smd = {};
  smd.modifier.type = MODIFIER_TYPE_SMOKE;
  smd.domain = &domain;
  ob->soft = &soft;
  // Passing the whole struct relies on the modifier header, with its list links, being its first
  // member.
  QVI_list_push_back(&ob->modifiers, &clmd);
  QVI_list_push_back(&ob->modifiers, &smd);

  // Holds the address of each slot, so one loop can fill and check them all, and the name tells
  // which one failed.
  const struct {
    const char *name;
    Group **slot;
  } slots[] = {
      {"particle effector weights", &part->effector_weights->group},
      {"soft body effector weights", &soft_weights.group},
      {"cloth effector weights", &cloth_weights.group},
      {"cloth colliders", &coll.group},
      {"smoke fluid", &domain.fluid_group},
      {"smoke effectors", &domain.eff_group},
      {"smoke colliders", &domain.coll_group},
      {"smoke effector weights", &smoke_weights.group},
  };
  // The first round must clear every slot. The second holds the other group and must leave every
  // slot alone, which would catch blind clearing.
  for (Group *held : {gone, kept}) {
    for (const auto &s : slots) {
      *s.slot = held;
    }
    QKE_group_unlink(gone);
    for (const auto &s : slots) {
      EXPECT_EQ(*s.slot, held == gone ? nullptr : kept) << s.name;
    }
  }
  // The stack-built modifiers and soft body have to come off before TearDown destroys the object,
  // or the database would try to free stack memory.
  part->effector_weights->group = nullptr;
  QVI_list_unlink(&ob->modifiers, &clmd);
  QVI_list_unlink(&ob->modifiers, &smd);
  ob->soft = nullptr;
}

TEST_F(ObjectPhysics, UnlinkingAnObjectClearsItFromTargetsAndBoidRules)
{
  Object *gone = QKE_object_create_bare(OB_EMPTY, "Gone");
  Object *kept = QKE_object_create_bare(OB_EMPTY, "Kept");
  Object *ob = QKE_object_create_bare(OB_MESH, "Emitter");
  ParticleSystem *psys = add_system(ob);
  ParticleSettings *part = psys->part;
  part->phystype = PART_PHYS_BOIDS;
  part->dup_ob = gone;
  part->bb_ob = gone;
  psys->target_ob = gone;
  // From here the entries are allocated, because the settings and the system own their lists and
  // release them at tear-down.
  ParticleDupliWeight *count_gone = MEM_calloc_struct<ParticleDupliWeight>("ParticleDupliWeight");
  ParticleDupliWeight *count_kept = MEM_calloc_struct<ParticleDupliWeight>("ParticleDupliWeight");
  count_gone->ob = gone;
  count_kept->ob = kept;
  QVI_list_push_back(&part->dupliweights, count_gone);
  QVI_list_push_back(&part->dupliweights, count_kept);
  ParticleTarget *to_gone = MEM_calloc_struct<ParticleTarget>("ParticleTarget");
  ParticleTarget *to_kept = MEM_calloc_struct<ParticleTarget>("ParticleTarget");
  to_gone->ob = gone;
  to_kept->ob = kept;
  QVI_list_push_back(&psys->targets, to_gone);
  QVI_list_push_back(&psys->targets, to_kept);
  // Particle 0 keeps a null ground, so the three particles cover the empty, the cleared and the
  // kept case.
  psys->particles[1].boid->ground = gone;
  psys->particles[2].boid->ground = kept;

  part->boids = MEM_calloc_struct<BoidSettings>("BoidSettings");
  BoidState *state = MEM_calloc_struct<BoidState>("BoidState");
  QVI_list_push_back(&part->boids->states, state);
  // Avoid and goal rules share one struct while follow-leader has its own. The type is what tells
  // which struct a list entry is, so it must be set to match.
  BoidRuleGoalAvoid *avoid = MEM_calloc_struct<BoidRuleGoalAvoid>("BoidRule");
  avoid->rule.type = BOID_RULE_AVOID;
  avoid->ob = gone;
  BoidRuleGoalAvoid *goal = MEM_calloc_struct<BoidRuleGoalAvoid>("BoidRule");
  goal->rule.type = BOID_RULE_GOAL;
  goal->ob = gone;
  BoidRuleFollowLeader *follow = MEM_calloc_struct<BoidRuleFollowLeader>("BoidRule");
  follow->rule.type = BOID_RULE_FOLLOW_LEADER;
  follow->ob = gone;
  QVI_list_push_back(&state->rules, avoid);
  QVI_list_push_back(&state->rules, goal);
  QVI_list_push_back(&state->rules, follow);

  // Cleared so that the flag checked at the end can only come from the call below.
  ob->recalc = 0;
  QKE_object_clear_references(nullptr, gone);
  // The entry stays in the list with an empty object; only the pointer is cleared.
  EXPECT_EQ(to_gone->ob, nullptr);
  EXPECT_EQ(to_kept->ob, kept);
  EXPECT_EQ(psys->target_ob, nullptr);
  EXPECT_EQ(part->dup_ob, nullptr);
  EXPECT_EQ(part->bb_ob, nullptr);
  EXPECT_EQ(count_gone->ob, nullptr);
  EXPECT_EQ(count_kept->ob, kept);
  EXPECT_EQ(psys->particles[1].boid->ground, nullptr);
  EXPECT_EQ(psys->particles[2].boid->ground, kept);
  EXPECT_EQ(avoid->ob, nullptr);
  EXPECT_EQ(follow->ob, nullptr);
  EXPECT_EQ(goal->ob, nullptr) << "the goal rule reads its object's place";
  // Tests the one bit, as further recalc flags may be set as well.
  EXPECT_TRUE(ob->recalc & OB_RECALC_DATA);
}

}  // namespace
