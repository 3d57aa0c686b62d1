/* Particle systems through the data-access layer with the kernel behind its slots: boid records
 * that follow the assigned settings, targets checked against the systems they name, cloth data
 * made for hair dynamics once, and the requests that settings changes pass to their systems. */
#include "physics_test_emitter.h"

#include "QKE_depsgraph.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_notifier.h"

namespace
{

// Puts the data-access layer on top of the simulation fixture. The layer starts after the base
// fixture and stops before it, so the object, system and settings exist for as long as the layer
// runs.
class ParticleAccess : public Simulation
{
protected:

  void SetUp() override
  {
    Simulation::SetUp();
    RNA_init();
  }
  void TearDown() override
  {
    RNA_shutdown();
    Simulation::TearDown();
  }
  // The object is the owner ID of the pointer. A target has no link back to its object, so an
  // update callback can only reach the object's systems through this owner.
  PointerRNA ptr_of(const char *type, void *data)
  {
    PointerRNA ptr;
    RNA_pointer_make(&ob->id, RNA_struct_find(type), data, &ptr);
    return ptr;
  }
  // Runs the update step alone; the caller writes the value first if it matters. Clearing the
  // record beforehand makes a later count that of this one update.
  void update(PointerRNA *ptr, const char *property, Scene *scene = nullptr)
  {
    RNA_notifier_record_clear();
    RNA_property_update_with_main(QKE_globals.main, scene, ptr,
                                  RNA_struct_lookup_property(ptr, property));
  }
  // Writes the pointer through its property instead of the struct field, since the property's
  // setter is what moves the user count and makes or drops the boid records.
  void assign(ParticleSettings *settings)
  {
    PointerRNA system = ptr_of("ParticleSystem", psys);
    PointerRNA value;
    RNA_pointer_make_for_id(&settings->id, &value);
    RNA_property_pointer_write(&system, RNA_struct_lookup_property(&system, "settings"), value);
  }
};

TEST_F(ParticleAccess, BoidRecordsFollowTheAssignedSettings)
{
  go_to(1);
  ASSERT_EQ(psys->totpart, 4);
  ASSERT_EQ(psys->particles[0].boid, nullptr);
  ParticleSettings *boids = QKE_particlesettings_create("Flock", QKE_globals.main);
  // Set before the assignment, which decides from the physics type whether records are needed.
  boids->phystype = PART_PHYS_BOIDS;
  const int users = part->id.us;
  assign(boids);
  EXPECT_EQ(part->id.us, users - 1);
  ASSERT_NE(psys->particles[0].boid, nullptr);
  // The records lie in one array, so particle 3 must point three records past particle 0.
  for (int p = 0; p < psys->totpart; p++) {
    EXPECT_EQ(psys->particles[p].boid, psys->particles[0].boid + p) << p;
  }
  /* The block is the kernel's one record per particle, freed with the first particle. */
  EXPECT_EQ(MEM_block_length(psys->particles[0].boid), sizeof(BoidParticle) * 4);
  assign(part);
  for (int p = 0; p < psys->totpart; p++) {
    EXPECT_EQ(psys->particles[p].boid, nullptr) << p;
  }
  EXPECT_EQ(part->id.us, users);
}

TEST_F(ParticleAccess, TargetsAreCheckedAgainstTheSystemsTheyName)
{
  ModifierData *second = QKE_particlesystem_add(nullptr, ob, "Second");
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(QVI_list_count(&ob->particlesystem), 2);
  ParticleTarget *pt = MEM_calloc_struct<ParticleTarget>("ParticleTarget");
  // The target starts out valid, so the first case, system 3 of 2, shows that the update clears
  // the flag and the next one that it sets it again.
  pt->flag = PTARGET_CURRENT | PTARGET_VALID;
  QVI_list_push_back(&psys->targets, pt);
  PointerRNA target = ptr_of("ParticleTarget", pt);
  // The request lands on the object's current system, which need not be the one that holds the
  // target.
  ParticleSystem *current = QKE_particlesystem_current(ob);
  ASSERT_NE(current, nullptr);

  const struct {
    int system;
    bool valid;
  } cases[] = {{3, false}, {2, true}, {1, true}};
  for (const auto &c : cases) {
    current->recalc = 0;
    RNA_int_set(&target, "system", c.system);
    update(&target, "system");
    EXPECT_EQ((pt->flag & PTARGET_VALID) != 0, c.valid) << c.system;
    EXPECT_EQ(current->recalc, PSYS_RECALC_RESET) << c.system;
    EXPECT_EQ(RNA_notifier_record_count(), 1);
    char name[96];
    // Systems are numbered from 1, the list from 0. For system 3 the lookup finds nothing, and the
    // result is read only in valid cases.
    RNA_string_get(&target, "name", name);
    const ParticleSystem *named =
        static_cast<ParticleSystem *>(QVI_list_link_at(&ob->particlesystem, c.system - 1));
    EXPECT_STREQ(name, c.valid ? named->name : "Invalid target!") << c.system;
  }

  // A new time asks for a redo, not for the reset that a change of system needs.
  current->recalc = 0;
  RNA_float_set(&target, "time", 12);
  update(&target, "time");
  EXPECT_EQ(current->recalc, PSYS_RECALC_REDO);
  EXPECT_EQ(RNA_notifier_record_count(), 1);
}

TEST_F(ParticleAccess, HairDynamicsMakesClothDataOnce)
{
  PointerRNA system = ptr_of("ParticleSystem", psys);
  ASSERT_EQ(psys->clmd, nullptr);
  psys->recalc = 0;
  RNA_boolean_set(&system, "hair_dynamics", 1);
  update(&system, "hair_dynamics");
  ClothModifierData *clmd = psys->clmd;
  ASSERT_NE(clmd, nullptr);
  EXPECT_EQ(clmd->sim_parms->goalspring, 0.0f);
  // Both bits must be set; masking leaves the other flags out of the comparison.
  EXPECT_EQ(clmd->sim_parms->flags & (0x8 | 0x2000), 0x8 | 0x2000);
  EXPECT_EQ(clmd->coll_parms->flags & 0x4, 0);
  EXPECT_EQ(psys->recalc, PSYS_RECALC_REDO);
  EXPECT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_pointer_get(&system, "cloth").data, clmd);

  // Switching off keeps the cloth data, so switching on again finds it: the pointer stays the same
  // and no redo is requested, though the notifier is still sent.
  psys->recalc = 0;
  RNA_boolean_set(&system, "hair_dynamics", 0);
  update(&system, "hair_dynamics");
  RNA_boolean_set(&system, "hair_dynamics", 1);
  update(&system, "hair_dynamics");
  EXPECT_EQ(psys->clmd, clmd);
  EXPECT_EQ(psys->recalc, 0);
  EXPECT_EQ(RNA_notifier_record_count(), 1);
}

/* The flush hands a settings block's bits to every system that uses it; what arrives is the
 * tag the update asked for. */
class ParticleSettingsTags : public ParticleAccess
{
protected:
  Scene *scene = nullptr;
  PointerRNA settings = {};

  void SetUp() override
  {
    ParticleAccess::SetUp();
    // Clears what the setup itself may have requested, so only the tested update can set bits.
    psys->recalc = 0;
    scene = QKE_scene_add("Scene");
    QKE_scene_add_base(scene, ob);
    // The scene's base is one more user of the object, counted here by hand.
    ob->id.us++;
    RNA_pointer_make_for_id(&part->id, &settings);
  }
};

TEST_F(ParticleSettingsTags, ChangesReachTheSystemsWithTheirRequest)
{
  // Builds the graph that the flush follows from the settings to the object and its systems.
  DAG_sort_scene_bases(scene);
  const struct {
    const char *property;
    int recalc;
  } cases[] = {
      {"type", PSYS_RECALC_RESET | PSYS_RECALC_TYPE},
      {"physics_type", PSYS_RECALC_RESET | PSYS_RECALC_PHYS},
      {"amount", PSYS_RECALC_RESET},
      {"child_nbr", PSYS_RECALC_CHILD},
      {"draw_step", PSYS_RECALC_REDO},
      {"abs_path_time", PSYS_RECALC_REDO},
  };
  for (const auto &c : cases) {
    // Requests are bits that add up, so both are cleared before each case.
    psys->recalc = 0;
    ob->recalc = 0;
    update(&settings, c.property);
    EXPECT_EQ(psys->recalc, c.recalc) << c.property;
    EXPECT_EQ(ob->recalc & OB_RECALC_DATA, OB_RECALC_DATA) << c.property;
    EXPECT_EQ(RNA_notifier_record_count(), 1) << c.property;
  }
}

/* A scene never sorted has no graph to flush through: the request arrives only because the
 * sort comes first. */
TEST_F(ParticleSettingsTags, DupliObjectSortsTheSceneBeforeTheRedo)
{
  ASSERT_EQ(scene->theDag, nullptr);
  // The only update here that is given a scene, because the sort needs one to work on.
  update(&settings, "dupli_object", scene);
  EXPECT_NE(scene->theDag, nullptr);
  EXPECT_EQ(psys->recalc, PSYS_RECALC_REDO);
  EXPECT_EQ(RNA_notifier_record_count(), 1);
}

TEST_F(ParticleAccess, EditedHairIsEditable)
{
  PointerRNA system = ptr_of("ParticleSystem", psys);
  part->type = PART_HAIR;
  EXPECT_FALSE(RNA_boolean_get(&system, "edited"));
  psys->flag |= PSYS_EDITED;
  EXPECT_TRUE(RNA_boolean_get(&system, "edited"));
  EXPECT_TRUE(RNA_boolean_get(&system, "editable"));
  // The edited flag is still set, so it is the type alone that makes the system not editable.
  part->type = PART_EMITTER;
  EXPECT_FALSE(RNA_boolean_get(&system, "editable"));
}

} // namespace
