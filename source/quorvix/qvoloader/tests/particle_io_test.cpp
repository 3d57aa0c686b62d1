/* Particle systems and particle settings written by their writers and read back by the reader
 * core: systems keep their particles, hair keys, boid records (one per particle, in particle
 * order), targets, children, hair-dynamics cloth and point caches; settings keep their force
 * fields, weights, dupli weights, boid states and fluid settings; pointers to other data blocks
 * resolve with their users. Damaged documents give consistent, smaller systems. */

#include "particle_fixture.h"

#include "library_fixture.h"

#include <functional>

using namespace qvo_parttest;

namespace
{

// Holds the source data that the read copies are compared with. SetUp makes the plain blocks,
// while the settings and system pointers stay null until make_systems or one of its helpers fills
// them. The expect methods then search a read database for the counterparts by name, since
// addresses differ after reading.
struct ParticleRoundTrip : ParticleFixture {
  Object *emitter = nullptr;
  Object *target = nullptr;
  Object *leader = nullptr;
  Group *colliders = nullptr;
  Group *effectors = nullptr;
  Tex *field_texture = nullptr;
  ParticleSettings *hair = nullptr;
  ParticleSettings *flock = nullptr;
  ParticleSettings *water = nullptr;
  ParticleSystem *hair_system = nullptr;
  ParticleSystem *boid_system = nullptr;
  ParticleSystem *fluid_system = nullptr;

  void SetUp() override
  {
    ParticleFixture::SetUp();
    // The emitter is added first because the keyed test fetches it by index, through read_object
    // with its default of 0.
    emitter = add<Object>(ID_OB, "Emitter");
    target = add<Object>(ID_OB, "Target");
    leader = add<Object>(ID_OB, "Leader");
    colliders = add<Group>(ID_GR, "Colliders");
    effectors = add<Group>(ID_GR, "Effectors");
    field_texture = add<Tex>(ID_TE, "Field");
  }

  /* Hair settings with every owned record and every pointer to another block. */
  void make_hair_settings()
  {
    // The two force fields get different types and strengths, so a reader that swapped pd and pd2
    // would fail the comparison.
    hair = add_settings("Hair", PART_HAIR, PART_PHYS_NEWTON);
    hair->adt = make_animdata();
    hair->pd = MEM_calloc_struct<PartDeflect>("PartDeflect");
    hair->pd->forcefield = 5;
    hair->pd->f_strength = 2.5f;
    hair->pd->tex = field_texture;
    hair->pd2 = MEM_calloc_struct<PartDeflect>("PartDeflect");
    hair->pd2->forcefield = 1;
    hair->pd2->f_flow = 0.75f;
    hair->effector_weights->group = effectors;
    hair->effector_weights->weight[3] = 0.25f;
    hair->dup_group = colliders;
    hair->dup_ob = target;
    hair->bb_ob = leader;
    hair->hair_step = 7;
    hair->kink = 2;
    hair->rough1 = 0.3f;
    // The order and the counts matter to expect_read_back, which looks for the target first with a
    // count of 3, then the leader.
    for (Object *ob : {target, leader}) {
      ParticleDupliWeight *dw = MEM_calloc_struct<ParticleDupliWeight>("ParticleDupliWeight");
      dw->ob = ob;
      dw->count = short(ob == target ? 3 : 1);
      QVI_list_push_back(&hair->dupliweights, dw);
    }
  }

  // The goal rule must come first and the plain separate rule last: expect_read_back casts the
  // first to BoidRuleGoalAvoid, and a damage test changes the type of the last. The second state
  // has no rules, which covers an empty rule list.
  void make_boid_settings()
  {
    flock = add_settings("Flock", PART_EMITTER, PART_PHYS_BOIDS);
    flock->boids = MEM_calloc_struct<BoidSettings>("Boid Settings");
    flock->boids->options = 0x3;
    flock->boids->air_max_speed = 10.0f;
    flock->boids->land_stick_force = 4.0f;
    BoidState *state = add_state(flock->boids, "State", 0);
    state->flag = BOIDSTATE_CURRENT;
    auto *goal = add_rule<BoidRuleGoalAvoid>(state, BOID_RULE_GOAL, "Goal");
    goal->ob = target;
    goal->options = 1;
    add_rule<BoidRule>(state, BOID_RULE_SEPARATE, "Separate");
    add_state(flock->boids, "State 1", 1);
  }

  // The values are assigned in member order, one after another, so they depend on the layout of
  // SPHFluidSettings. The test compares them with the source record and not with literals.
  void make_fluid_settings()
  {
    water = add_settings("Water", PART_EMITTER, PART_PHYS_FLUID);
    water->fluid = MEM_calloc_struct<SPHFluidSettings>("SPH Fluid Settings");
    *water->fluid = {0.1f, 0.5f, 0.5f, 2.0f, 0.25f, 0.1f, 0.05f, 10.0f, 0.5f};
  }

  /* The emitter's three systems: hair with children, targets, cloth and two caches; boids;
   * fluid. */
  void make_systems()
  {
    // Settings are made before systems because add_system stores the pointer it is given.
    make_hair_settings();
    make_boid_settings();
    make_fluid_settings();

    hair_system = add_system(emitter, hair, "Hair");
    // The three strands get 2, 3 and 4 keys. The damage rows rely on these numbers.
    fill_particles(hair_system, 3, true);
    // The flags are added, since add_system has already set PSYS_CURRENT.
    hair_system->flag |= PSYS_HAIR_DONE | PSYS_HAIR_DYNAMICS;
    hair_system->totchild = 4;
    hair_system->child = MEM_calloc_array<ChildParticle>(4, "child_particles");
    // Four children share three particles, so the parents run 0, 1, 2 and back to 0.
    for (int c = 0; c < 4; c++) {
      ChildParticle &cpa = hair_system->child[c];
      cpa.num = c;
      cpa.parent = c % 3;
      cpa.pa[0] = c % 3;
      cpa.pa[1] = -1;
      cpa.w[0] = 1.0f;
      cpa.fuv[2] = 0.5f;
      cpa.foffset = 0.1f * float(c);
    }
    // One target names an object and the other has none, to show that a null pointer stays null
    // while the rest of the record survives.
    for (Object *ob : {target, static_cast<Object *>(nullptr)}) {
      ParticleTarget *pt = MEM_calloc_struct<ParticleTarget>("ParticleTarget");
      pt->ob = ob;
      pt->psys = ob ? 1 : 2;
      pt->flag = PTARGET_VALID;
      pt->mode = 2;
      pt->time = 4.0f;
      pt->duration = 1.5f;
      QVI_list_push_back(&hair_system->targets, pt);
    }
    hair_system->target_ob = target;
    hair_system->target_psys = 1;
    hair_system->parent = target;
    /* A second cache, current. */
    hair_system->pointcache = QKE_ptcache_create(&hair_system->ptcaches);
    std::strcpy(hair_system->pointcache->name, "Second");
    hair_system->pointcache->endframe = 100;
    // Made after the second cache, so that the cloth shares the current one.
    hair_system->clmd = make_hair_cloth(hair_system, colliders);

    boid_system = add_system(emitter, flock, "Boids");
    fill_particles(boid_system, 4, false);
    // The ground pointer is set on purpose, so that finding null after reading shows it was
    // dropped and had not been empty all along.
    fill_boid_particles(boid_system, leader);

    fluid_system = add_system(emitter, water, "Fluid");
    fill_particles(fluid_system, 2, false);
  }

  // Skips the two-letter type code in front of each name, so "Emitter" matches "OBEmitter". A
  // missing block is recorded as a failure and gives null, which callers must check before using
  // the result.
  template <typename T> T *back(Main *m, short code, const char *name)
  {
    for (ID *id = static_cast<ID *>(QKE_main_list_of_idcode(m, code)->first); id;
         id = static_cast<ID *>(id->next)) {
      if (std::strcmp(id->name + 2, name) == 0) {
        return reinterpret_cast<T *>(id);
      }
    }
    ADD_FAILURE() << "no block " << name;
    return nullptr;
  }

  // A failed ASSERT leaves only this helper, not the test that called it. The helper therefore
  // asserts just what its own later lines need, and uses EXPECT for the rest.
  void expect_system_equal(const ParticleSystem *a, const ParticleSystem *b)
  {
    ASSERT_NE(b, nullptr);
    records.expect_equal("ParticleSystem", a, b);
    // Both arrays are indexed by the source's count from here on, so a smaller copy would be read
    // past its end.
    ASSERT_EQ(a->totpart, b->totpart);
    records.expect_equal_array("ParticleData", a->particles, b->particles, a->totpart);
    for (int p = 0; p < a->totpart; p++) {
      SCOPED_TRACE("particle " + std::to_string(p));
      // Keyed keys are not stored, so this pointer must be null whatever the source had.
      EXPECT_EQ(b->particles[p].keys, nullptr);
      // Compares presence first: hair on one side only is an error, and the key arrays are
      // compared only when both exist.
      EXPECT_EQ(a->particles[p].hair == nullptr, b->particles[p].hair == nullptr);
      if (a->particles[p].hair && b->particles[p].hair) {
        records.expect_equal_array("HairKey", a->particles[p].hair, b->particles[p].hair,
                                   a->particles[p].totkey);
      }
    }
    // The loop below stops at the end of the shorter list, so a lost target would go unnoticed
    // without this count.
    EXPECT_EQ(QVI_list_count(&b->targets), QVI_list_count(&a->targets));
    const ParticleTarget *ta = static_cast<const ParticleTarget *>(a->targets.first);
    const ParticleTarget *tb = static_cast<const ParticleTarget *>(b->targets.first);
    for (; ta && tb; ta = ta->next, tb = tb->next) {
      records.expect_equal("ParticleTarget", ta, tb);
    }
    ASSERT_EQ(a->totchild, b->totchild);
    if (a->totchild) {
      records.expect_equal_array("ChildParticle", a->child, b->child, a->totchild);
    }
    EXPECT_EQ(QVI_list_count(&b->ptcaches), QVI_list_count(&a->ptcaches));
    // The addresses of the caches differ between source and copy, so the current cache is compared
    // by its position in the list. For the hair system that is index 1.
    EXPECT_EQ(QVI_list_index_of(&b->ptcaches, b->pointcache),
              QVI_list_index_of(&a->ptcaches, a->pointcache));
    // These pointers belong to editing, drawing and rendering at run time, and must not come back
    // as stale addresses.
    EXPECT_EQ(b->edit, nullptr);
    EXPECT_EQ(b->pathcache, nullptr);
    EXPECT_EQ(b->frand, nullptr);
    EXPECT_EQ(b->renderdata, nullptr);
    EXPECT_EQ(b->lattice, nullptr);
  }

  // Expects the full set that make_systems builds, read into m. It can run more than once against
  // the same source, because it changes nothing there.
  void expect_read_back(Main *m)
  {
    ASSERT_NE(m, nullptr);
    Object *ob = back<Object>(m, ID_OB, "Emitter");
    Object *back_target = back<Object>(m, ID_OB, "Target");
    Object *back_leader = back<Object>(m, ID_OB, "Leader");
    Group *back_colliders = back<Group>(m, ID_GR, "Colliders");
    Group *back_effectors = back<Group>(m, ID_GR, "Effectors");
    Tex *back_texture = back<Tex>(m, ID_TE, "Field");
    // back has already reported each missing block by name. Stopping here keeps null blocks out of
    // the comparisons below, where null could match null and pass.
    ASSERT_TRUE(ob && back_target && back_leader && back_colliders && back_effectors &&
                back_texture);

    /* Systems, in order, each named by its modifier. */
    ASSERT_EQ(QVI_list_count(&ob->particlesystem), 3);
    // Equal counts are needed before the loop pairs systems and modifiers by index.
    ASSERT_EQ(QVI_list_count(&ob->modifiers), 3);
    // The two arrays run in parallel and follow the order in which make_systems adds the systems.
    const ParticleSystem *sources[] = {hair_system, boid_system, fluid_system};
    const char *settings[] = {"Hair", "Flock", "Water"};
    for (int s = 0; s < 3; s++) {
      SCOPED_TRACE(settings[s]);
      ParticleSystem *psys =
          static_cast<ParticleSystem *>(QVI_list_link_at(&ob->particlesystem, s));
      expect_system_equal(sources[s], psys);
      // Finding the modifier through the system shows that its psys pointer was relinked to the
      // new system and that both lists kept their order.
      EXPECT_EQ(QKE_particlesystem_modifier(ob, psys), QVI_list_link_at(&ob->modifiers, s));
      ParticleSettings *part = back<ParticleSettings>(m, ID_PA, settings[s]);
      EXPECT_EQ(psys->part, part);
      ASSERT_NE(part, nullptr);
      EXPECT_EQ(part->id.us, 1); /* the system */
    }

    /* Hair system: pointers to other blocks, cloth sharing the system's caches. */
    ParticleSystem *hair_back = static_cast<ParticleSystem *>(ob->particlesystem.first);
    EXPECT_EQ(hair_back->target_ob, back_target);
    EXPECT_EQ(hair_back->parent, back_target);
    EXPECT_EQ(static_cast<ParticleTarget *>(hair_back->targets.first)->ob, back_target);
    // The second target was written without an object and must not pick one up.
    EXPECT_EQ(static_cast<ParticleTarget *>(hair_back->targets.last)->ob, nullptr);
    ClothModifierData *clmd = hair_back->clmd;
    ASSERT_NE(clmd, nullptr);
    records.expect_equal("ClothModifierData", hair_system->clmd, clmd);
    records.expect_equal("ClothSimSettings", hair_system->clmd->sim_parms, clmd->sim_parms);
    records.expect_equal("ClothCollSettings", hair_system->clmd->coll_parms, clmd->coll_parms);
    EXPECT_EQ(clmd->coll_parms->group, back_colliders);
    EXPECT_EQ(clmd->point_cache, hair_back->pointcache);
    // The cloth must not claim the caches as its own, or the same cache would have two owners.
    EXPECT_EQ(clmd->ptcaches.first, nullptr);
    EXPECT_EQ(clmd->clothObject, nullptr);
    // The source cloth has no effector weights and the reader adds none.
    EXPECT_EQ(clmd->sim_parms->effector_weights, nullptr);
    EXPECT_STREQ(hair_back->pointcache->name, "Second");

    /* Boid system: one record per particle, in particle order, in one block. */
    ParticleSystem *boid_back =
        static_cast<ParticleSystem *>(QVI_list_link_at(&ob->particlesystem, 1));
    // Every address in the loop is measured from this first record.
    ASSERT_NE(boid_back->particles[0].boid, nullptr);
    for (int p = 0; p < boid_back->totpart; p++) {
      SCOPED_TRACE("boid " + std::to_string(p));
      const BoidParticle *bpa = boid_back->particles[p].boid;
      // The records must lie side by side, with particle p at offset p, because the block belongs
      // to the first particle and the others point into it.
      EXPECT_EQ(bpa, boid_back->particles[0].boid + p);
      records.expect_equal("BoidParticle", boid_system->particles[p].boid, bpa);
      // The source pointed at the leader here, and this pointer is not carried over.
      EXPECT_EQ(bpa->ground, nullptr);
    }

    /* Settings. */
    ParticleSettings *hair_part = back<ParticleSettings>(m, ID_PA, "Hair");
    // The user count is left out, as the fixture does not count users when it sets pointers. The
    // counts made by the reader are checked separately.
    records.expect_equal("ParticleSettings", hair, hair_part, {"us"});
    ASSERT_NE(hair_part->adt, nullptr);
    ASSERT_TRUE(hair_part->pd && hair_part->pd2 && hair_part->effector_weights);
    records.expect_equal("PartDeflect", hair->pd, hair_part->pd);
    records.expect_equal("PartDeflect", hair->pd2, hair_part->pd2);
    EXPECT_EQ(hair_part->pd->tex, back_texture);
    // Only the first force field names the texture, so resolving must count exactly one user.
    EXPECT_EQ(back_texture->id.us, 1);
    records.expect_equal("EffectorWeights", hair->effector_weights, hair_part->effector_weights);
    EXPECT_EQ(hair_part->effector_weights->group, back_effectors);
    EXPECT_EQ(hair_part->dup_group, back_colliders);
    EXPECT_EQ(hair_part->dup_ob, back_target);
    EXPECT_EQ(hair_part->bb_ob, back_leader);
    // The next lines follow first and last without a check, so the length is asserted here.
    ASSERT_EQ(QVI_list_count(&hair_part->dupliweights), 2);
    EXPECT_EQ(static_cast<ParticleDupliWeight *>(hair_part->dupliweights.first)->ob, back_target);
    EXPECT_EQ(static_cast<ParticleDupliWeight *>(hair_part->dupliweights.first)->count, 3);
    EXPECT_EQ(static_cast<ParticleDupliWeight *>(hair_part->dupliweights.last)->ob, back_leader);
    // Hair settings own neither record, and the reader must not make one up.
    EXPECT_EQ(hair_part->boids, nullptr);
    EXPECT_EQ(hair_part->fluid, nullptr);

    ParticleSettings *flock_part = back<ParticleSettings>(m, ID_PA, "Flock");
    ASSERT_NE(flock_part->boids, nullptr);
    records.expect_equal("BoidSettings", flock->boids, flock_part->boids);
    ASSERT_EQ(QVI_list_count(&flock_part->boids->states), 2);
    const BoidState *state = static_cast<const BoidState *>(flock_part->boids->states.first);
    ASSERT_EQ(QVI_list_count(&state->rules), 2);
    // The cast holds because make_boid_settings adds the goal rule first.
    const BoidRuleGoalAvoid *goal = static_cast<const BoidRuleGoalAvoid *>(state->rules.first);
    EXPECT_EQ(goal->ob, back_target);

    ParticleSettings *water_part = back<ParticleSettings>(m, ID_PA, "Water");
    ASSERT_NE(water_part->fluid, nullptr);
    records.expect_equal("SPHFluidSettings", water->fluid, water_part->fluid);
    EXPECT_EQ(water_part->boids, nullptr);
  }
};

} // namespace

// Sends one source through both ways of storing it. The undo step stays in memory, while the file
// is written to a temporary directory and loaded from there, and the same expectations apply to
// both.
TEST_F(ParticleRoundTrip, SystemsAndSettingsComeBackFromUndoStepsAndFiles)
{
  make_systems();
  const struct {
    const char *name;
    bool file;
  } rows[] = {{"undo step", false}, {"file", true}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.file) {
      expect_read_back(round_trip());
      continue;
    }
    TempDir dir;
    const std::string path = (dir / "particles.quorv").string();
    // The writer returns 1 on success. The assertion keeps a failed write from showing up as a
    // confusing read error.
    ASSERT_EQ(QVO_write_file(main, path.c_str(), 0, nullptr), 1);
    expect_read_back(read(read_document_file(path)));
  }
}

// Keys of keyed particles are dropped in reading, and with them the per-particle key count and the
// PSYS_KEYED flag. The user's timing option and totkeyed remain.
TEST_F(ParticleRoundTrip, KeyedKeysAreDroppedWithTheKeyedFlag)
{
  ParticleSettings *part = add_settings("Keyed", PART_EMITTER, PART_PHYS_KEYED);
  ParticleSystem *psys = add_system(emitter, part, "Keyed");
  fill_particles(psys, 3, false);
  psys->totkeyed = 2;
  psys->flag = PSYS_CURRENT | PSYS_KEYED | PSYS_KEYED_TIMING;
  // One block serves all particles, two keys each: particle 0 has keys 0 and 1, particle 2 has
  // keys 4 and 5.
  ParticleKey *keys = MEM_calloc_array<ParticleKey>(6, "Keyed keys");
  for (int p = 0; p < 3; p++) {
    psys->particles[p].keys = keys + 2 * p;
    psys->particles[p].totkey = 2;
    keys[2 * p].time = float(p);
  }

  Main *m = round_trip();
  ParticleSystem *back = static_cast<ParticleSystem *>(read_object(m)->particlesystem.first);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->totpart, 3);
  for (int p = 0; p < 3; p++) {
    EXPECT_EQ(back->particles[p].keys, nullptr);
    // The count has to fall to zero with the pointer, or later code would walk two keys that are
    // not there.
    EXPECT_EQ(back->particles[p].totkey, 0);
    // The particle's own time is unaffected by the loss of its keys.
    EXPECT_EQ(back->particles[p].time, float(p));
  }
  // Only PSYS_KEYED is gone. Comparing the whole flag word shows that no other bit was changed.
  EXPECT_EQ(back->flag, PSYS_CURRENT | PSYS_KEYED_TIMING);
  EXPECT_EQ(back->totkeyed, 2);
}

// Settings stored without effector weights get a new record on reading, which takes its group from
// eff_group. Both rows are added to one source and read in a single round trip.
TEST_F(ParticleRoundTrip, MissingEffectorWeightsAreMadeWithTheEffectorGroup)
{
  const struct {
    const char *name;
    bool with_group;
  } rows[] = {{"effector group", true}, {"no effector group", false}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // The row's name doubles as the settings' name, which is how the second loop finds each one
    // again.
    ParticleSettings *part = add_settings(row.name, PART_EMITTER, PART_PHYS_NEWTON);
    // The defaults made a record, which must be freed before the pointer is cleared.
    MEM_free_block(part->effector_weights);
    part->effector_weights = nullptr;
    part->eff_group = row.with_group ? effectors : nullptr;
  }

  Main *m = round_trip();
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ParticleSettings *part = back<ParticleSettings>(m, ID_PA, row.name);
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part->effector_weights, nullptr);
    // Without an effector group both pointers are expected to be null, and the weights must exist
    // all the same.
    Group *group = row.with_group ? back<Group>(m, ID_GR, "Effectors") : nullptr;
    EXPECT_EQ(part->eff_group, group);
    EXPECT_EQ(part->effector_weights->group, group);
    // New weights start at full strength. A record that was merely zeroed would switch every
    // effector off.
    for (float weight : part->effector_weights->weight) {
      EXPECT_EQ(weight, 1.0f);
    }
    EXPECT_EQ(part->effector_weights->global_gravity, 1.0f);
  }
}

// Covers each rule struct used here, with values beyond the common header. A rule written or read
// as a plain BoidRule would lose its tail.
TEST_F(ParticleRoundTrip, BoidRulesComeBackAsTheirKinds)
{
  ParticleSettings *part = add_settings("Flock", PART_EMITTER, PART_PHYS_BOIDS);
  part->boids = MEM_calloc_struct<BoidSettings>("Boid Settings");
  part->boids->health = 1.0f;
  part->boids->last_state_id = 2;
  BoidState *state = add_state(part->boids, "Hunt", 1);
  state->ruleset_type = 2;
  auto *goal = add_rule<BoidRuleGoalAvoid>(state, BOID_RULE_GOAL, "Goal");
  goal->ob = target;
  goal->options = 1;
  // Goal and avoid share one struct and differ only in their type, so they point at different
  // objects to tell them apart.
  auto *avoid = add_rule<BoidRuleGoalAvoid>(state, BOID_RULE_AVOID, "Avoid");
  avoid->ob = leader;
  avoid->fear_factor = 3.5f;
  auto *collision =
      add_rule<BoidRuleAvoidCollision>(state, BOID_RULE_AVOID_COLLISION, "Avoid Collision");
  collision->options = 0x3;
  collision->look_ahead = 2.0f;
  // This plain rule has no variable of its own, and the table below fetches it as item 3. New
  // rules must go after it or that index must change.
  add_rule<BoidRule>(state, BOID_RULE_FLOCK, "Flock");
  auto *follow = add_rule<BoidRuleFollowLeader>(state, BOID_RULE_FOLLOW_LEADER, "Follow Leader");
  follow->ob = leader;
  follow->loc[0] = 4.0f;
  follow->distance = 1.0f;
  follow->queue_size = 7;
  auto *speed = add_rule<BoidRuleAverageSpeed>(state, BOID_RULE_AVERAGE_SPEED, "Average Speed");
  speed->speed = 0.5f;
  speed->level = 0.25f;
  auto *fight = add_rule<BoidRuleFight>(state, BOID_RULE_FIGHT, "Fight");
  fight->distance = 100.0f;
  fight->flee_distance = 50.0f;
  /* Conditions and actions are not stored. */
  QVI_list_push_back(&state->conditions, MEM_calloc_struct<BoidCondition>("BoidCondition"));
  // Both lists are filled in the source, so their being empty after reading shows that the reader
  // does not keep old addresses in the list heads.
  QVI_list_push_back(&state->actions, MEM_calloc_struct<BoidAction>("BoidAction"));

  Main *m = round_trip();
  ParticleSettings *back_part = nth<ParticleSettings>(m, ID_PA);
  ASSERT_NE(back_part, nullptr);
  ASSERT_NE(back_part->boids, nullptr);
  const BoidState *back_state = static_cast<const BoidState *>(back_part->boids->states.first);
  ASSERT_NE(back_state, nullptr);
  records.expect_equal("BoidState", state, back_state);
  EXPECT_EQ(back_state->conditions.first, nullptr);
  EXPECT_EQ(back_state->actions.first, nullptr);

  // One row per rule, in the order they were added, because the loop below walks the table and the
  // list that was read together. The struct name decides which fields are compared.
  const struct {
    const char *struct_name;
    const BoidRule *source;
    Object *ob; /* resolved object of the kind that has one */
  } rows[] = {
      {"BoidRuleGoalAvoid", &goal->rule, back<Object>(m, ID_OB, "Target")},
      {"BoidRuleGoalAvoid", &avoid->rule, back<Object>(m, ID_OB, "Leader")},
      {"BoidRuleAvoidCollision", &collision->rule, nullptr},
      {"BoidRule", static_cast<BoidRule *>(QVI_list_link_at(&state->rules, 3)), nullptr},
      {"BoidRuleFollowLeader", &follow->rule, back<Object>(m, ID_OB, "Leader")},
      {"BoidRuleAverageSpeed", &speed->rule, nullptr},
      {"BoidRuleFight", &fight->rule, nullptr},
  };
  // Checked before the walk, so that an extra rule at the end is noticed as well as a missing one.
  ASSERT_EQ(QVI_list_count(&back_state->rules), int(std::size(rows)));
  const BoidRule *rule = static_cast<const BoidRule *>(back_state->rules.first);
  for (const auto &row : rows) {
    SCOPED_TRACE(row.source->name);
    ASSERT_NE(rule, nullptr);
    // The block must have the full size of its kind, since code that casts by type reads past the
    // header.
    EXPECT_EQ(MEM_block_length(rule), MEM_block_length(row.source));
    records.expect_equal(row.struct_name, row.source, rule);
    // Only these kinds have an object pointer. The type is tested before the cast because each
    // kind keeps ob in its own struct.
    if (row.source->type == BOID_RULE_GOAL || row.source->type == BOID_RULE_AVOID) {
      EXPECT_EQ(reinterpret_cast<const BoidRuleGoalAvoid *>(rule)->ob, row.ob);
    } else if (row.source->type == BOID_RULE_FOLLOW_LEADER) {
      EXPECT_EQ(reinterpret_cast<const BoidRuleFollowLeader *>(rule)->ob, row.ob);
    }
    rule = rule->next;
  }
}

// A system whose settings cannot be resolved is removed together with its modifier, so no modifier
// points at a system that is gone. The systems on either side must stay intact and in order.
TEST_F(ParticleRoundTrip, SystemWithoutSettingsGoesWithItsModifier)
{
  ParticleSettings *kept = add_settings("Kept", PART_EMITTER, PART_PHYS_NEWTON);
  /* Settings that are in no main database: the document has no block for them. */
  ParticleSettings *lost = MEM_calloc_struct<ParticleSettings>("lost settings");
  // Kept systems stand before and after the orphan, so its removal has to join both lists in the
  // middle.
  add_system(emitter, kept, "First");
  ParticleSystem *orphan = add_system(emitter, lost, "Orphan");
  // Hair and cloth give the orphan data of its own, so that dropping it involves more than a bare
  // record.
  fill_particles(orphan, 2, true);
  orphan->clmd = make_hair_cloth(orphan, nullptr);
  add_system(emitter, kept, "Last");

  Main *m = round_trip();
  orphan->part = nullptr; /* the fixture's release must not count a user of the stray record */
  // The record is in no main database and nothing else would free it. It has to live until
  // round_trip has written the orphan that points to it.
  MEM_free_block(lost);
  Object *ob = back<Object>(m, ID_OB, "Emitter");
  ASSERT_EQ(QVI_list_count(&ob->particlesystem), 2);
  ASSERT_EQ(QVI_list_count(&ob->modifiers), 2);
  const char *names[] = {"First", "Last"};
  for (int s = 0; s < 2; s++) {
    SCOPED_TRACE(names[s]);
    ParticleSystem *psys = static_cast<ParticleSystem *>(QVI_list_link_at(&ob->particlesystem, s));
    EXPECT_STREQ(psys->name, names[s]);
    ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys);
    ASSERT_NE(psmd, nullptr);
    // Each remaining modifier must sit at the index of its system, which fails if the wrong one
    // was removed.
    EXPECT_EQ(psmd, QVI_list_link_at(&ob->modifiers, s));
    EXPECT_EQ(psys->part, nth<ParticleSettings>(m, ID_PA));
  }
  // The two remaining systems are the only users. The dropped one must not be counted here.
  EXPECT_EQ(nth<ParticleSettings>(m, ID_PA)->id.us, 2);
}

/* ---------------------------------------------------------------------- */
/* Damaged documents                                                       */

namespace
{

// Lets a test damage a document between writing and reading. write stores the source as parsed
// blocks, the helpers change blocks found by the address of the source data, and the test then
// serializes doc and reads it. The source must stay alive until the damage is done, because its
// addresses are the keys.
struct ParticleDamage : ParticleRoundTrip {
  Document doc;

  // Replaces any earlier document, so damage from a previous table row does not carry over. Call
  // it after the source is complete, as later changes to the source do not reach doc.
  void write() { doc = parse_document(write_undo()); }
  template <typename T> T *stored(const void *address)
  {
    // The result points into the block's own bytes, so writing through it changes the document and
    // leaves the source untouched for comparison.
    return record_of<T>(block_of(doc, address));
  }
  void erase_block(const void *address)
  {
    for (auto it = doc.blocks.begin(); it != doc.blocks.end(); ++it) {
      // Blocks are matched by the address they had when written. The end block is passed over even
      // if its address field happens to be equal.
      if (it->head.old == uint64_t(uintptr_t(address)) && it->head.code != QVO_CODE_ENDB) {
        doc.blocks.erase(it);
        // Leaves at once, as the iterator is no longer valid after the erase.
        return;
      }
    }
    // Without this failure a wrong address would leave the document whole, and the test would
    // check nothing.
    ADD_FAILURE() << "no block to erase";
  }
  /* Cuts a struct block to its first count records. */
  void shorten_block(const void *address, int count, size_t record_size)
  {
    Block *block = block_of(doc, address);
    ASSERT_NE(block, nullptr);
    // The count and the data are cut together, so the block stays well formed and only disagrees
    // with the particles that refer to it.
    block->head.nr = count;
    block->data.resize(record_size * size_t(count));
  }
};

} // namespace

// Each row builds the full source, damages one thing in its document and checks what the reader
// made of it. The common expectation is that the emitter keeps all three systems, with counts that
// match the arrays behind them.
TEST_F(ParticleDamage, CountsAndRecordsFromTheDocumentAreChecked)
{
  struct Row {
    const char *name;
    // The fixture comes in as an argument, so pointers such as t.hair_system are looked up when
    // the row runs. The table is built before make_systems has set them.
    std::function<void(ParticleDamage &)> damage;
    std::function<void(ParticleDamage &, const ParticleSystem *hair_back,
                       const ParticleSystem *boid_back)>
        check;
  };
  const Row rows[] = {
      {"totpart beyond the stored particles",
       [](ParticleDamage &t) { t.stored<ParticleSystem>(t.hair_system)->totpart = 1000; },
       [](ParticleDamage &, const ParticleSystem *hair_back, const ParticleSystem *) {
         // The claimed 1000 is cut to the three records the block holds.
         EXPECT_EQ(hair_back->totpart, 3);
         // The last particle still has its 2 + 2 keys, so cutting the count did not disturb the
         // hair.
         EXPECT_EQ(hair_back->particles[2].totkey, 4);
       }},
      {"negative totpart",
       [](ParticleDamage &t) { t.stored<ParticleSystem>(t.hair_system)->totpart = -5; },
       [](ParticleDamage &, const ParticleSystem *hair_back, const ParticleSystem *) {
         // A negative count becomes zero, and the pointer must be null along with it.
         EXPECT_EQ(hair_back->totpart, 0);
         EXPECT_EQ(hair_back->particles, nullptr); /* an unclaimed array goes with the read */
       }},
      {"hair totkey beyond the stored keys",
       [](ParticleDamage &t) { t.stored<ParticleData>(t.hair_system->particles)[1].totkey = 500; },
       [](ParticleDamage &, const ParticleSystem *hair_back, const ParticleSystem *) {
         ASSERT_EQ(hair_back->totpart, 3);
         // Particle 1 was written with 1 + 2 keys, so the claimed 500 falls back to 3.
         EXPECT_EQ(hair_back->particles[1].totkey, 3);
         EXPECT_EQ(MEM_block_length(hair_back->particles[1].hair), 3 * sizeof(HairKey));
       }},
      {"hair keys of one particle missing",
       [](ParticleDamage &t) { t.erase_block(t.hair_system->particles[1].hair); },
       [](ParticleDamage &, const ParticleSystem *hair_back, const ParticleSystem *) {
         // Only the particle whose keys are missing loses its hair. The pointer and count go
         // together, and its neighbour keeps all four keys.
         EXPECT_EQ(hair_back->particles[1].hair, nullptr);
         EXPECT_EQ(hair_back->particles[1].totkey, 0);
         EXPECT_EQ(hair_back->particles[2].totkey, 4);
       }},
      {"boid array shorter than totpart",
       [](ParticleDamage &t) {
         // Two of the four records stay, so the reader has to supply the other two.
         t.shorten_block(t.boid_system->particles[0].boid, 2, sizeof(BoidParticle));
       },
       [](ParticleDamage &t, const ParticleSystem *, const ParticleSystem *boid_back) {
         ASSERT_EQ(boid_back->totpart, 4);
         const BoidParticle *first = boid_back->particles[0].boid;
         ASSERT_NE(first, nullptr);
         // The block may be larger than needed but must cover all four particles, since each of
         // them points into it.
         EXPECT_GE(MEM_block_length(first), 4 * sizeof(BoidParticle));
         for (int p = 0; p < 4; p++) {
           EXPECT_EQ(boid_back->particles[p].boid, first + p);
         }
         // Record 1 was still in the document, so its health of 0.9 must survive.
         EXPECT_EQ(first[1].data.health, t.boid_system->particles[1].boid->data.health);
         // Record 3 was cut off and comes back zeroed. The source had about 0.7 there, so reading
         // stale memory or another record would show.
         EXPECT_EQ(first[3].data.health, 0.0f);
       }},
      {"boid array of another struct",
       [](ParticleDamage &t) {
         // Only the first particle's address is changed, as it stands for the whole boid block. It
         // now names the hair system's children, which are stored as a different struct.
         store_address(t.stored<ParticleData>(t.boid_system->particles)[0].boid,
                       t.hair_system->child);
       },
       [](ParticleDamage &, const ParticleSystem *hair_back, const ParticleSystem *boid_back) {
         // No particle may keep a record when the block turns out to be of the wrong kind.
         for (int p = 0; p < boid_back->totpart; p++) {
           EXPECT_EQ(boid_back->particles[p].boid, nullptr);
         }
         EXPECT_EQ(hair_back->totchild, 4); /* the children keep their own owner */
       }},
      {"children beyond the stored array",
       [](ParticleDamage &t) { t.stored<ParticleSystem>(t.hair_system)->totchild = 99; },
       [](ParticleDamage &, const ParticleSystem *hair_back, const ParticleSystem *) {
         // The four stored children limit the claimed 99.
         EXPECT_EQ(hair_back->totchild, 4);
       }},
      {"cloth without its simulation settings",
       [](ParticleDamage &t) { t.erase_block(t.hair_system->clmd->sim_parms); },
       [](ParticleDamage &, const ParticleSystem *hair_back, const ParticleSystem *) {
         // Cloth needs both of its settings records, so losing one drops the whole cloth. The
         // system and its particles stay.
         EXPECT_EQ(hair_back->clmd, nullptr);
         EXPECT_EQ(hair_back->totpart, 3);
       }},
      {"cloth without its collision settings",
       [](ParticleDamage &t) { t.erase_block(t.hair_system->clmd->coll_parms); },
       [](ParticleDamage &, const ParticleSystem *hair_back, const ParticleSystem *) {
         EXPECT_EQ(hair_back->clmd, nullptr);
       }},
      {"cloth preset out of range",
       [](ParticleDamage &t) {
         t.stored<ClothSimSettings>(t.hair_system->clmd->sim_parms)->presets = 77;
       },
       [](ParticleDamage &, const ParticleSystem *hair_back, const ParticleSystem *) {
         // Here the cloth stays and only the bad value changes: 77 becomes 0.
         ASSERT_NE(hair_back->clmd, nullptr);
         EXPECT_EQ(hair_back->clmd->sim_parms->presets, 0);
       }},
      {"names without terminators",
       [](ParticleDamage &t) {
         // Every byte is filled, including the last, so no name has a terminator in the document.
         ParticleSystem *psys = t.stored<ParticleSystem>(t.hair_system);
         std::memset(psys->name, 'x', sizeof(psys->name));
         std::memset(psys->bb_uvname, 'y', sizeof(psys->bb_uvname));
       },
       [](ParticleDamage &, const ParticleSystem *hair_back, const ParticleSystem *) {
         // The reader must end each name in its last byte, which leaves the longest length that
         // fits. Without a terminator strlen would run on into the next member.
         EXPECT_EQ(std::strlen(hair_back->name), sizeof(hair_back->name) - 1);
         for (const auto &uvname : hair_back->bb_uvname) {
           EXPECT_EQ(std::strlen(uvname), sizeof(uvname) - 1);
         }
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Sets the member pointers afresh, so it must only run once the previous row's systems and
    // settings are gone.
    make_systems();
    write();
    row.damage(*this);
    Main *m = read(serialize(doc));
    ASSERT_NE(m, nullptr);
    Object *ob = back<Object>(m, ID_OB, "Emitter");
    // Asserted before the check runs, because the checks use the first two systems without testing
    // them for null.
    ASSERT_EQ(QVI_list_count(&ob->particlesystem), 3);
    row.check(*this, static_cast<ParticleSystem *>(ob->particlesystem.first),
              static_cast<ParticleSystem *>(QVI_list_link_at(&ob->particlesystem, 1)));
    /* The next row builds the same main anew. */
    release_particle_data(main);
    // The release above empties the settings but leaves their records in the main database. They
    // are unlinked and freed here, or the next document would carry the old settings besides the
    // new. Objects, groups and the texture stay and are used again.
    for (ID *id : {&hair->id, &flock->id, &water->id}) {
      QVI_list_unlink(&main->particles, id);
      free_block_contents(id);
      MEM_free_block(id);
    }
  }
}

// The size of a rule's stored struct must agree with its type. A rule that fails this is dropped
// alone, and the other rules and states stay.
TEST_F(ParticleDamage, BoidRuleStoredAsAnotherKindIsDropped)
{
  make_systems();
  BoidState *state = static_cast<BoidState *>(flock->boids->states.first);
  // Points into the source and serves as the key to the stored block. The separate rule is the
  // last one make_boid_settings adds to this state.
  BoidRule *separate = static_cast<BoidRule *>(state->rules.last);
  write();
  /* A plain rule record claiming to be a goal would be read past its end. */
  stored<BoidRule>(separate)->type = BOID_RULE_GOAL;
  Main *m = read(serialize(doc));
  ParticleSettings *flock_back = back<ParticleSettings>(m, ID_PA, "Flock");
  ASSERT_TRUE(flock_back && flock_back->boids);
  const BoidState *back_state = static_cast<const BoidState *>(flock_back->boids->states.first);
  // Of the two rules only the goal is left, whose struct does match its type.
  ASSERT_EQ(QVI_list_count(&back_state->rules), 1);
  EXPECT_STREQ(static_cast<const BoidRule *>(back_state->rules.first)->name, "Goal");
  // The second state comes after the damaged one, so this shows that the list of states was still
  // read to its end.
  EXPECT_EQ(QVI_list_count(&flock_back->boids->states), 2);
}

/* ---------------------------------------------------------------------- */
/* Libraries                                                               */

namespace
{

using ParticleLibrary = qvo_libtest::LibraryFixture;

// Takes the full ID name with its type code, such as "OBEmitter", unlike the back method of the
// round-trip tests.
ID *find_block(Main *m, const char *id_name)
{
  return qvo_main_find_id_name(m, id_name);
}

} // namespace

/* Settings come in with the linked object whose system uses them, and bring the blocks they
 * name: dupli object and group, billboard object, effector group. */
TEST_F(ParticleLibrary, SettingsPulledInByALinkedObjectBringWhatTheyName)
{
  const std::string l_file = path("L.quorv"), doc_file = path("D.quorv");
  {
    // The library is built and saved in a scope of its own, so its database is gone before
    // anything is read. What the test finds later can only come from the files.
    qvo_libtest::DocMain l;
    Object *emitter = l.add<Object>(ID_OB, "Emitter");
    // Creation gives the settings one user, which the system below takes over. The four pointers
    // that follow are set without touching user counts.
    ParticleSettings *part = QKE_particlesettings_create("Part", l.main);
    ASSERT_NE(part, nullptr);
    part->dup_ob = l.add<Object>(ID_OB, "Dupli");
    part->bb_ob = l.add<Object>(ID_OB, "Billboard");
    part->dup_group = l.add<Group>(ID_GR, "Group");
    part->eff_group = l.add<Group>(ID_GR, "Effectors");
    ParticleSystem *psys = MEM_calloc_struct<ParticleSystem>("particle_system");
    psys->part = part; /* the user creation gave */
    std::strcpy(psys->name, "System");
    QVI_list_push_back(&emitter->particlesystem, psys);
    l.save(l_file);
  }
  {
    qvo_libtest::DocMain d;
    Library *lib = d.library("//L.quorv", l_file);
    // The document links only the emitter. The settings and the blocks they name are not mentioned
    // in it, so the reader has to follow the pointers into the library.
    d.add_linked<Object>(lib, ID_OB, "Emitter");
    d.save(doc_file);
  }
  QuorvFileData *qfd = read_file(doc_file);
  ASSERT_NE(qfd, nullptr);
  Main *m = qfd->main;
  Object *emitter = reinterpret_cast<Object *>(find_block(m, "OBEmitter"));
  ASSERT_NE(emitter, nullptr);
  ParticleSystem *psys = static_cast<ParticleSystem *>(emitter->particlesystem.first);
  ASSERT_NE(psys, nullptr);
  ParticleSettings *part = psys->part;
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part->id.name, "PAPart");
  // The document has a single library, so the first one is where all the pulled-in blocks must
  // belong.
  Library *lib = static_cast<Library *>(m->libraries.first);
  // The pointers are taken from the settings that were read, so each row tests that the pointer
  // was resolved and not merely that a block of that name exists.
  const struct {
    const char *name;
    ID *found;
    const char *expected;
  } rows[] = {
      {"dupli object", reinterpret_cast<ID *>(part->dup_ob), "OBDupli"},
      {"billboard object", reinterpret_cast<ID *>(part->bb_ob), "OBBillboard"},
      {"dupli group", reinterpret_cast<ID *>(part->dup_group), "GRGroup"},
      {"effector group", reinterpret_cast<ID *>(part->eff_group), "GREffectors"},
      {"the settings", &part->id, "PAPart"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.found, nullptr);
    EXPECT_STREQ(row.found->name, row.expected);
    // Blocks pulled in indirectly must be marked as belonging to the library. A null here would
    // mean that they had been made local to the document.
    EXPECT_EQ(row.found->lib, lib);
  }
}
