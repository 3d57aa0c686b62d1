/*
 * Manages particle systems on one mesh object: adding, selecting, resetting and removing them,
 * along with their settings, instance weights, edit queries and memory. Each test gets a new main
 * database, because adding a system creates a settings block in it, and the old database is put
 * back afterwards. A system comes with a modifier on the object, so the tests look at both lists.
 * Tests about freeing compare the number of allocated blocks before and after.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MEM_guardedalloc.h"
#include "MOD_modifiertypes.h"
#include "QKE_global.h"
#include "QKE_group.h"
#include "QKE_id.h"
#include "QKE_object.h"
#include "QKE_lattice.h"
#include "QKE_modifier.h"
#include "QKE_particle.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_particle_simulation.h"
#include "QKE_particle_system.h"
#include "QVI_listbase.h"

#include "group_types.h"
#include "id_types.h"
#include "modifier_types.h"
#include "physics_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

namespace {

/* A mesh object in a fresh main database (settings are data blocks there). */
class ParticleSystems : public ::testing::Test {
 protected:
  Main *saved = nullptr;
  Object ob = {};

  // Runs once before the first test; adding a system creates a modifier, so the modifier types
  // have to be registered by then.
  static void SetUpTestSuite()
  {
    QKE_kernel_init();
    MOD_modifiers_init();
  }
  void SetUp() override
  {
    saved = QKE_globals.main;
    QKE_globals.main = MEM_calloc_struct<Main>("Main");
    ob.type = OB_MESH;
    // An ID name begins with a two-letter type code, here OB, followed by the visible name.
    strcpy(ob.id.name, "OBMesh");
  }
  void TearDown() override
  {
    // The systems have to go while their database still exists, since their settings live in it.
    // The loop ends because removing the current system makes another one current until the list
    // is empty.
    while (QKE_particlesystem_current(&ob)) {
      QKE_particlesystem_remove_current(nullptr, &ob);
    }
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = saved;
  }
};

TEST_F(ParticleSystems, NamesOfSystemsAndModifiers)
{
  ModifierData *first = QKE_particlesystem_add(nullptr, &ob, nullptr);
  ASSERT_NE(first, nullptr);
  ParticleSystem *p1 = QKE_particlesystem_current(&ob);
  EXPECT_STREQ(p1->name, "ParticleSystem");
  // The first system's name carries no number but its modifier's does; from the second on, both
  // end in the same number.
  EXPECT_STREQ(first->name, "ParticleSystem 1");
  // Skips the two-letter type code at the start of the ID name.
  EXPECT_STREQ(p1->part->id.name + 2, "ParticleSettings");
  // Compares the whole flag word, so a new default flag makes this fail.
  EXPECT_EQ(p1->flag, PSYS_CURRENT | 0x10);
  ASSERT_NE(p1->pointcache, nullptr);

  ModifierData *second = QKE_particlesystem_add(nullptr, &ob, nullptr);
  ParticleSystem *p2 = QKE_particlesystem_current(&ob);
  EXPECT_NE(p1, p2);
  EXPECT_STREQ(p2->name, "ParticleSystem 2");
  EXPECT_STREQ(second->name, "ParticleSystem 2");
  // Adding a system moves the current mark to it, so the first one must have lost its own.
  EXPECT_FALSE(p1->flag & PSYS_CURRENT);
  EXPECT_EQ(QKE_particlesystem_current_index(&ob), 1);
  QKE_particlesystem_set_current_index(&ob, 0);
  EXPECT_EQ(QKE_particlesystem_current(&ob), p1);
}

TEST_F(ParticleSystems, OnlyMeshesGetSystems)
{
  ob.type = OB_CURVE;
  // A refused object must be left untouched: no system and no modifier, not just a null result.
  EXPECT_EQ(QKE_particlesystem_add(nullptr, &ob, nullptr), nullptr);
  EXPECT_EQ(ob.particlesystem.first, nullptr);
  EXPECT_EQ(ob.modifiers.first, nullptr);
}

TEST_F(ParticleSystems, RemovingTheOnlySystemEndsParticleEdit)
{
  QKE_particlesystem_add(nullptr, &ob, nullptr);
  QKE_particlesystem_add(nullptr, &ob, nullptr);
  ob.mode = OB_MODE_PARTICLE_EDIT;
  QKE_particlesystem_remove_current(nullptr, &ob);
  // One of the two systems is left, so particle edit mode goes on; it ends with the second
  // removal.
  EXPECT_EQ(ob.mode, OB_MODE_PARTICLE_EDIT);
  EXPECT_NE(QKE_particlesystem_current(&ob), nullptr);
  QKE_particlesystem_remove_current(nullptr, &ob);
  EXPECT_EQ(ob.mode, 0);
  EXPECT_EQ(ob.particlesystem.first, nullptr);
  EXPECT_EQ(ob.modifiers.first, nullptr);
  // With no system left, another removal must do nothing.
  QKE_particlesystem_remove_current(nullptr, &ob);
}

TEST_F(ParticleSystems, RandomTableRemadeOnReset)
{
  QKE_particlesystem_add(nullptr, &ob, nullptr);
  ParticleSystem *psys = QKE_particlesystem_current(&ob);
  ASSERT_EQ(QKE_particlesystem_enabled_check(&ob, psys), 1);
  ASSERT_NE(psys->frand, nullptr);
  // Taken as a copy, because the table itself is overwritten below and made again on reset.
  const std::vector<float> first(psys->frand, psys->frand + PSYS_RANDOM_TABLE_SIZE);
  // Marks the table: the -1 must survive an ordinary check and vanish on reset. The remade table
  // equals the first one, so the random numbers repeat from run to run.
  psys->frand[0] = -1.0f;
  EXPECT_EQ(QKE_particlesystem_enabled_check(&ob, psys), 1);
  EXPECT_EQ(psys->frand[0], -1.0f);
  psys->recalc = PSYS_RECALC_RESET;
  EXPECT_EQ(QKE_particlesystem_enabled_check(&ob, psys), 1);
  EXPECT_EQ(std::vector<float>(psys->frand, psys->frand + PSYS_RANDOM_TABLE_SIZE), first);

  QKE_particlesystems_disable_all(&ob);
  EXPECT_EQ(QKE_particlesystem_enabled_check(&ob, psys), 0);
  QKE_particlesystems_enable_all(&ob);
  EXPECT_EQ(QKE_particlesystem_enabled_check(&ob, psys), 1);
}

TEST_F(ParticleSystems, ShownCounts)
{
  ParticleSystem psys = {};
  ParticleSettings part = {};
  ParticleData pa[4] = {};
  pa[0].alive = PARS_ALIVE;
  pa[1].alive = PARS_DEAD;
  pa[2].alive = PARS_UNBORN;
  pa[3].alive = PARS_ALIVE;
  // Alive but marked as not displayed, so it must not be counted under any of the flags.
  pa[3].flag = PARS_NO_DISP;
  psys.part = &part;
  psys.particles = pa;
  psys.totpart = 4;
  struct Case {
    int flag, shown;
  };
  // Flag 0 counts just the living pa[0]. PART_DIED adds pa[1], PART_UNBORN adds pa[2], and both
  // together give 3.
  for (const Case &c : {Case{0, 1}, Case{PART_DIED, 2}, Case{PART_UNBORN, 2},
                        Case{PART_DIED | PART_UNBORN, 3}}) {
    part.flag = c.flag;
    EXPECT_EQ(QKE_particle_count_shown(&psys), c.shown) << c.flag;
  }
  // The flags of the last case still apply, so this takes a share of three shown particles, not of
  // one.
  EXPECT_EQ(QKE_particle_count_shown_of_share(&psys, 2, 1), 1);
}

TEST_F(ParticleSystems, DupliWeightsFollowTheGroup)
{
  ParticleSettings *part = QKE_particlesettings_create("Dupli", nullptr);
  Group *group = QKE_group_add("Instances");
  Object *a = QKE_object_create_bare(OB_MESH, "A");
  Object *b = QKE_object_create_bare(OB_MESH, "B");
  QKE_group_add_object(group, a, nullptr, nullptr);
  QKE_group_add_object(group, b, nullptr, nullptr);
  part->dup_group = group;
  // Weights are kept just while the settings render a group; with another mode the sync deletes
  // them.
  part->ren_as = PART_DRAW_GR;

  /* First sync: one weight per object counting 1, the first marked current, none returned. */
  EXPECT_EQ(QKE_particle_dupli_weights_sync(part), nullptr);
  ASSERT_EQ(QVI_list_count(&part->dupliweights), 2);
  auto *first = static_cast<ParticleDupliWeight *>(part->dupliweights.first);
  EXPECT_EQ(first->ob, a);
  EXPECT_EQ(first->count, 1);
  // The first sync set the current mark after finding none, so this one finds and returns it.
  EXPECT_EQ(QKE_particle_dupli_weights_sync(part), first);

  /* An object leaving the group loses its weight. */
  QVI_list_free_links(&group->gobject);
  QKE_group_add_object(group, b, nullptr, nullptr);
  // The current mark sat on the weight of a and went away with it, so nothing is returned although
  // b keeps its weight.
  EXPECT_EQ(QKE_particle_dupli_weights_sync(part), nullptr);
  ASSERT_EQ(QVI_list_count(&part->dupliweights), 1);
  EXPECT_EQ(static_cast<ParticleDupliWeight *>(part->dupliweights.first)->ob, b);

  /* Rendering anything else drops them all. */
  part->ren_as = PART_DRAW_OB;
  EXPECT_EQ(QKE_particle_dupli_weights_sync(part), nullptr);
  EXPECT_EQ(part->dupliweights.first, nullptr);
}

TEST_F(ParticleSystems, MakingLibrarySettingsLocal)
{
  Library lib = {};
  struct Case {
    const char *name;
    bool local_user, library_user;
    bool becomes_local, copied;
  } cases[] = {
      {"only local users", true, false, true, false},
      {"local and library users", true, true, false, true},
      {"no local user", false, true, false, false},
  };
  for (const Case &c : cases) {
    ParticleSettings *part = QKE_particlesettings_create("Linked", nullptr);
    part->id.lib = &lib;
    // Users are counted by hand: one for each system made below, plus one extra.
    part->id.us = 0;
    std::vector<Object *> users;
    // The local user is made first, so in the case with both users[0] is local and users[1]
    // belongs to the library. The checks on the copy rely on this order.
    for (const bool library : {false, true}) {
      if ((library && !c.library_user) || (!library && !c.local_user)) {
        continue;
      }
      Object *user = QKE_object_create_bare(OB_MESH, library ? "Lib" : "Local");
      user->id.lib = library ? &lib : nullptr;
      ParticleSystem *psys = MEM_calloc_struct<ParticleSystem>("particle_system");
      psys->part = part;
      part->id.us++;
      QVI_list_push_back(&user->particlesystem, psys);
      users.push_back(user);
    }
    part->id.us++; /* a second user so the one-user shortcut does not apply */
    // Settings from earlier cases stay in the database, so the change in the count is compared and
    // not the count itself.
    const int settings_before = QVI_list_count(&QKE_globals.main->particles);
    QKE_particlesettings_make_local(part);
    EXPECT_EQ(part->id.lib == nullptr, c.becomes_local) << c.name;
    EXPECT_EQ(QVI_list_count(&QKE_globals.main->particles) - settings_before, c.copied ? 1 : 0)
        << c.name;
    if (c.copied) {
      ParticleSystem *local = static_cast<ParticleSystem *>(users[0]->particlesystem.first);
      ParticleSystem *linked = static_cast<ParticleSystem *>(users[1]->particlesystem.first);
      EXPECT_NE(local->part, part) << c.name;
      // Just the local system moved to the copy, which therefore has one user, while the library
      // system keeps the linked settings.
      EXPECT_EQ(local->part->id.us, 1) << c.name;
      EXPECT_EQ(local->part->id.lib, nullptr) << c.name;
      EXPECT_EQ(linked->part, part) << c.name;
    }
    for (Object *user : users) {
      // The systems were put together by hand, so they are taken off their objects before TearDown
      // destroys the database.
      QVI_list_free_links(&user->particlesystem);
    }
  }
}

TEST_F(ParticleSystems, EditGravityAndLatticeQueries)
{
  ModifierData *psmd = QKE_particlesystem_add(nullptr, &ob, nullptr);
  ParticleSystem *psys = QKE_particlesystem_current(&ob);
  Scene scene = {};
  Base base = {};
  base.object = &ob;
  // The edit query gets no object; it finds the edited one through the scene's active base.
  scene.basact = &base;

  EXPECT_EQ(QKE_particle_in_edit_mode(&scene, psys), 0);
  ob.mode = OB_MODE_PARTICLE_EDIT;
  EXPECT_EQ(QKE_particle_in_edit_mode(&scene, psys), 0); /* no edit data */
  // No real edit data lies behind this pointer, so it has to be cleared again before TearDown
  // frees the point cache.
  psys->pointcache->edit = reinterpret_cast<PTCacheEdit *>(&base);
  EXPECT_EQ(QKE_particle_in_edit_mode(&scene, psys), 1);
  // A system with render data does not count as edited, even with the mode and the edit data in
  // place.
  psys->renderdata = reinterpret_cast<ParticleRenderData *>(&base);
  EXPECT_EQ(QKE_particle_in_edit_mode(&scene, psys), 0);
  psys->renderdata = nullptr;

  /* Gravity needs the scene's switch and a weight. */
  for (const int flag : {0, PHYS_GLOBAL_GRAVITY}) {
    for (const float weight : {0.0f, 1.0f}) {
      scene.physics_settings.flag = flag;
      psys->part->effector_weights->global_gravity = weight;
      // Of the four combinations, just the switch on together with weight 1 gives 1.
      EXPECT_EQ(QKE_particle_uses_gravity(&scene, psys), flag && weight != 0.0f ? 1 : 0);
    }
  }

  /* Only a lattice after the system's modifier deforms it, and not while editing. */
  Object *lattice = QKE_object_create_bare(OB_LATTICE, "Lattice");
  lattice->data = QKE_lattice_create("Lattice");
  LatticeModifierData *before = reinterpret_cast<LatticeModifierData *>(
      QKE_modifier_create(MODIFIER_TYPE_LATTICE));
  before->object = lattice;
  // Modifiers run in list order, so a lattice placed ahead of the system's modifier has no effect
  // on the particles.
  QVI_list_insert_before(&ob.modifiers, psmd, before);
  EXPECT_EQ(QKE_particle_lattice_object(&scene, &ob, psys), nullptr);
  // An entry can be in one place of the list at a time, so it is unlinked before it goes to the
  // end. Despite its name, the modifier now comes after the system's.
  QVI_list_unlink(&ob.modifiers, before);
  QVI_list_push_back(&ob.modifiers, before);
  EXPECT_EQ(QKE_particle_lattice_object(&scene, &ob, psys), nullptr); /* edit mode */
  psys->pointcache->edit = nullptr;
  /* A lattice object without its data, or another kind of object, deforms nothing. */
  Object *bare = QKE_object_create_bare(OB_LATTICE, "Bare");
  before->object = bare;
  EXPECT_EQ(QKE_particle_lattice_object(&scene, &ob, psys), nullptr);
  // The emitter is a mesh, so it is the wrong kind of object for a lattice modifier.
  before->object = &ob;
  EXPECT_EQ(QKE_particle_lattice_object(&scene, &ob, psys), nullptr);
  before->object = lattice;
  EXPECT_EQ(QKE_particle_lattice_object(&scene, &ob, psys), lattice);
  QKE_lattice_deform_finish(lattice);
  // The modifier must leave the list before it is destroyed, or TearDown would meet a freed entry.
  QVI_list_unlink(&ob.modifiers, before);
  QKE_modifier_destroy(&before->modifier);
  QKE_lattice_release(static_cast<Lattice *>(lattice->data));
}

TEST_F(ParticleSystems, PathCachesFreeTheirKeyBuffers)
{
  ParticleSystem psys = {};
  psys.pathcache = MEM_calloc_array<ParticleCacheKey *>(2, "psys->pathcache");
  psys.childcache = MEM_calloc_array<ParticleCacheKey *>(2, "psys->childcache");
  // The key memory hangs on these buffer lists and not on the entries of the caches, which stay
  // null here.
  for (ListBase *bufs : {&psys.pathcachebufs, &psys.childcachebufs}) {
    LinkData *ld = MEM_calloc_struct<LinkData>("PathCacheLinkData");
    ld->data = MEM_alloc_block_zeroed(64, "Path cache keys");
    QVI_list_push_back(bufs, ld);
  }
  psys.totcached = psys.totchildcache = 2;
  // Counted after the allocations, so the difference below is made up of frees alone.
  const size_t blocks = MEM_blocks_in_use();
  QKE_particle_free_path_cache(&psys, nullptr);
  // Six blocks go: two cache arrays, two list links and two key buffers.
  EXPECT_EQ(MEM_blocks_in_use(), blocks - 6);
  EXPECT_EQ(psys.pathcache, nullptr);
  EXPECT_EQ(psys.childcache, nullptr);
  EXPECT_EQ(psys.totcached + psys.totchildcache, 0);
  EXPECT_EQ(psys.pathcachebufs.first, nullptr);

  ParticleKey key = {{1, 2, 3}, {4, 5, 6}, {1, 0, 0, 0}, {0, 0, 0}, 7.0f};
  float loc[3], time;
  // Outputs that are not wanted, here velocity and rotation, may be null.
  QKE_particle_key_from(&key, loc, nullptr, nullptr, &time);
  EXPECT_EQ(loc[2], 3.0f);
  EXPECT_EQ(time, 7.0f);
}

/* A hair system whose settings became an emitter still holds its hair keys until the next free:
 * every way of freeing the particles takes them, whatever the type now says. */
TEST_F(ParticleSystems, HairKeysFreedAfterTheTypeLeftHair)
{
  struct Row {
    const char *name;
    // The lambdas capture nothing and so convert to a plain function pointer, which lets frees
    // with different arguments share one table.
    void (*free)(Object *ob, ParticleSystem *psys);
  };
  const Row rows[] = {
      {"free particles", [](Object *, ParticleSystem *psys) { QKE_particle_free_particles(psys); }},
      {"free hair", [](Object *ob, ParticleSystem *psys) { QKE_particle_free_hair(ob, psys, 0); }},
      {"reset", [](Object *, ParticleSystem *psys) {
         QKE_particlesystem_reset(psys, PSYS_RESET_ALL);
       }},
  };
  QKE_particlesystem_add(nullptr, &ob, nullptr);
  ParticleSystem *psys = QKE_particlesystem_current(&ob);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const size_t blocks = MEM_blocks_in_use();
    // The count has to match the array, because freeing walks the particles to find their hair.
    psys->totpart = 3;
    psys->particles = MEM_calloc_array<ParticleData>(3, "particles");
    for (int p = 0; p < 3; p++) {
      psys->particles[p].hair = MEM_calloc_array<HairKey>(4, "HairKeys");
      psys->particles[p].totkey = 4;
    }
    // Set after the keys are allocated, so a free that looked at the type first would leave them
    // behind.
    psys->part->type = PART_EMITTER;
    row.free(&ob, psys);
    // A row may drop the particle array or keep it; either way no hair pointer may remain.
    EXPECT_EQ(psys->particles ? psys->particles[0].hair : nullptr, nullptr);
    // Releases the array for a row that kept it, and must do nothing where it is already gone.
    QKE_particle_free_particles(psys);
    // Each row allocates four blocks, the array and three key arrays. The count returns to its
    // start just if all of them were freed, which also leaves the shared system empty for the next
    // row.
    EXPECT_EQ(MEM_blocks_in_use(), blocks);
  }
}

}  // namespace
