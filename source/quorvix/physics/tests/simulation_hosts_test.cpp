/*
 * Checks how modifiers host the simulations: collision, surface, particle system, cloth and smoke.
 * SimulationHosts extends the Simulation fixture by filling the global hook table with the real
 * functions and giving the object field settings. Tests attach a modifier with add(), which ties
 * it to the fixture's scene, and run it with deform(), which sets the scene frame before calling
 * the type's callback. What a modifier keeps from one frame to the next is then visible in its
 * data. Whatever add() made is destroyed in TearDown(), unless a test takes it out of the added
 * list.
 */
#include "physics_test_emitter.h"

#include <string>

#include "MOD_simulation_hooks.h"
#include <initializer_list>
#include "scene_types.h"
#include "modifier_types.h"
#include "physics_types.h"
#include "QVI_listbase.h"
#include "QKE_object.h"
#include "QKE_customdata.h"
#include "QKE_pointcache.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_depsgraph.h"
#include "QKE_bvhutils.h"
#include "QKE_effect.h"
#include "QKE_modifier.h"
#include "QKE_ptcache.h"

namespace {

/* The emitter's own positions, moved along x by dx. */
struct Positions {
  float co[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Moving by 0.5 puts vertex 1 at x = 1.5, and the tests use that vertex because its resting x is
  // 1 rather than 0.
  explicit Positions(float dx = 0.0f)
  {
    for (auto &c : co) {
      c[0] += dx;
    }
  }
};

// The hook table is global, so the old one is saved and put back. Hooks go in after the base
// set-up and come out before the base tear-down.
class SimulationHosts : public Simulation {
 protected:
  MOD_SimulationHooks saved_hooks = {};
  PartDeflect *pd = nullptr;
  void SetUp() override
  {
    Simulation::SetUp();
    saved_hooks = MOD_simulation_hooks;
    MOD_simulation_hooks.particlesystem_enabled = QKE_particlesystem_enabled_check;
    MOD_simulation_hooks.particlesystem_update = QKE_particlesystem_update;
    MOD_simulation_hooks.collision_bvh_build = QKE_collision_bvh_build;
    MOD_simulation_hooks.collision_bvh_update = QKE_collision_bvh_update;
    MOD_simulation_hooks.ptcache_continue_physics = QKE_ptcache_continue_physics;
    MOD_simulation_hooks.ptcache_duplicate_list = QKE_ptcache_duplicate_list;
    pd = QKE_partdeflect_create(0);
    pd->deflect = 1;
    ob->pd = pd;
  }
  void TearDown() override
  {
    // Runs first, while the hooks and the field settings are still in place for the modifiers
    // being destroyed.
    for (ModifierData *md : added) {
      QVI_list_unlink(&ob->modifiers, md);
      QKE_modifier_destroy(md);
    }
    // Cleared before the free, so the object does not carry a dangling pointer into the base
    // tear-down.
    ob->pd = nullptr;
    QKE_partdeflect_free(pd);
    MOD_simulation_hooks = saved_hooks;
    Simulation::TearDown();
  }
  // A modifier that a test destroys itself must leave this list, or TearDown() destroys it a
  // second time.
  std::vector<ModifierData *> added;
  ModifierData *add(int type)
  {
    ModifierData *md = QKE_modifier_create(type);
    md->scene = &s.scene;
    QVI_list_push_back(&ob->modifiers, md);
    added.push_back(md);
    return md;
  }
  // The positions are taken by value, so whatever the callback does to them stays in this call and
  // the caller's triangle is unchanged.
  void deform(ModifierData *md, int frame, Positions pos)
  {
    s.scene.r.cfra = frame;
    QKE_modifier_typeinfo_get(md->type)->deformVerts(md, ob, nullptr, pos.co, 3, 0, 1);
  }
};

TEST_F(SimulationHosts, CollisionKeepsTheFrameAndDropsItsDataOnAStepBack)
{
  CollisionModifierData *collmd =
      reinterpret_cast<CollisionModifierData *>(add(MODIFIER_TYPE_COLLISION));
  // -1000 stands for no frame seen yet; the step back further down must return to it.
  EXPECT_EQ(collmd->time, -1000.0f);
  deform(&collmd->modifier, 1, Positions());
  ASSERT_NE(collmd->bvhtree, nullptr);
  ASSERT_EQ(collmd->numverts, 3);
  EXPECT_EQ(collmd->time, 1.0f);
  deform(&collmd->modifier, 2, Positions(0.5f));
  // x holds where the vertex was at the previous frame and xnew where it is now: 1.0 from frame 1
  // and 1.5 from frame 2.
  EXPECT_EQ(collmd->x[1].co[0], 1.0f);
  EXPECT_EQ(collmd->xnew[1].co[0], 1.5f);

  /* The same frame again changes nothing, whatever the positions. */
  deform(&collmd->modifier, 2, Positions(3.0f));
  EXPECT_EQ(collmd->x[1].co[0], 1.0f);
  EXPECT_EQ(collmd->xnew[1].co[0], 1.5f);

  // Going from frame 2 to 1 frees the arrays and the tree, since motion between the two would run
  // backwards.
  deform(&collmd->modifier, 1, Positions());
  EXPECT_EQ(collmd->x, nullptr);
  EXPECT_EQ(collmd->bvhtree, nullptr);
  EXPECT_EQ(collmd->time, -1000.0f);

  /* The next step forward starts again. */
  deform(&collmd->modifier, 2, Positions(0.5f));
  ASSERT_NE(collmd->x, nullptr);
  // On a first frame x takes the current position, 1 + 0.5, rather than one remembered from before
  // the drop.
  EXPECT_EQ(collmd->x[1].co[0], 1.5f);
}

// Without field settings the modifier prints its message and must leave its data unallocated. The
// capture starts after add(), so only the output of the deform call is compared.
TEST_F(SimulationHosts, CollisionWithoutFieldSettingsSaysSo)
{
  ModifierData *md = add(MODIFIER_TYPE_COLLISION);
  ob->pd = nullptr;
  testing::internal::CaptureStdout();
  deform(md, 1, Positions());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "CollisionModifier deformVerts: Should not happen!\n");
  EXPECT_EQ(reinterpret_cast<CollisionModifierData *>(md)->x, nullptr);
  ob->pd = pd;
}

// From frame 1 to 2 vertex 1 moves from 1.0 to 1.5, a velocity of 0.5. From 2 to 4 a frame is
// missing, so the move of 1.5 gives no velocity, but the position still follows to 1 + 2 = 3.
TEST_F(SimulationHosts, SurfaceVelocitiesAreZeroAfterASkippedFrame)
{
  SurfaceModifierData *surmd = reinterpret_cast<SurfaceModifierData *>(add(MODIFIER_TYPE_SURFACE));
  deform(&surmd->modifier, 1, Positions());
  deform(&surmd->modifier, 2, Positions(0.5f));
  EXPECT_FLOAT_EQ(surmd->v[1].co[0], 0.5f);
  ASSERT_NE(surmd->bvhtree, nullptr);
  EXPECT_NE(surmd->bvhtree->tree, nullptr);
  deform(&surmd->modifier, 4, Positions(2.0f));
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(surmd->v[i].co[0], 0.0f) << i;
  }
  EXPECT_FLOAT_EQ(surmd->x[1].co[0], 3.0f);
}

TEST_F(SimulationHosts, DuplicatedParticleModifiersShareTheSystem)
{
  ModifierData *copy = add(MODIFIER_TYPE_PARTICLE_SYSTEM);
  QKE_modifier_copy_settings(&psmd->modifier, copy);
  // The copy points at the same system but starts without a mesh of its own, so two modifiers
  // never hold the same dm.
  EXPECT_EQ(reinterpret_cast<ParticleSystemModifierData *>(copy)->psys, psys);
  EXPECT_EQ(reinterpret_cast<ParticleSystemModifierData *>(copy)->dm, nullptr);
  EXPECT_EQ(QKE_particlesystem_enabled_check(ob, psys), 1);

  QVI_list_unlink(&ob->modifiers, copy);
  QKE_modifier_destroy(copy);
  // The copy is already destroyed, so it must not be met again in TearDown().
  added.clear();
  EXPECT_EQ(QKE_particlesystem_enabled_check(ob, psys), 0);

  /* The object update then deletes the disabled system; a remaining duplicate lets it go. */
  ModifierData *other = add(MODIFIER_TYPE_PARTICLE_SYSTEM);
  QKE_modifier_copy_settings(&psmd->modifier, other);
  // Each item is unlinked before it is destroyed, so the object's lists never hold a freed node.
  QVI_list_unlink(&ob->modifiers, &psmd->modifier);
  QKE_modifier_destroy(&psmd->modifier);
  QVI_list_unlink(&ob->particlesystem, psys);
  QKE_particlesystem_destroy(ob, psys);
  EXPECT_EQ(reinterpret_cast<ParticleSystemModifierData *>(other)->psys, nullptr);
  Positions pos;
  // Running a modifier whose system is gone must do nothing and not follow the null pointer.
  deform(other, 1, pos);
  // Both blocks are destroyed by now, so the fixture must not keep pointers to them for its
  // tear-down.
  psys = nullptr;
  psmd = nullptr;
}

TEST_F(SimulationHosts, TheParticleModifierRunsTheSystemAndMarksItDone)
{
  // psmd does not come from add(), so its scene is set here.
  psmd->modifier.scene = &s.scene;
  s.scene.r.cfra = 1;
  Positions pos;
  QKE_modifier_typeinfo_get(MODIFIER_TYPE_PARTICLE_SYSTEM)
      ->deformVerts(&psmd->modifier, ob, nullptr, pos.co, 3, 0, 1);
  EXPECT_EQ(psys->totpart, 4);
  EXPECT_EQ(psmd->totdmvert, 3);
  EXPECT_TRUE(psmd->flag & PSYS_MODIFIER_DONE);
  EXPECT_FALSE(psmd->flag & PSYS_MODIFIER_COUNTS_CHANGED);
  /* The object update that follows finds the system done for this frame. */
  const float before = psys->particles[0].state.co[2];
  // The flag stops the system from being stepped twice in one frame. This update uses it up: the
  // particle stays where it is, and the cleared flag lets the next update run.
  QKE_particlesystem_update(&s.scene, ob, psys);
  EXPECT_EQ(psys->particles[0].state.co[2], before);
  EXPECT_FALSE(psmd->flag & PSYS_MODIFIER_DONE);
}

}  // namespace

namespace {

// Every owned block is changed from its default first, so the copy's values can only come from the
// source. The copy already has default settings and a cache when it is copied into, and those have
// to be freed on the way.
TEST_F(SimulationHosts, ClothOwnsItsSettingsAndCachesAndACopyOwnsItsOwn)
{
  ClothModifierData *cloth = reinterpret_cast<ClothModifierData *>(add(MODIFIER_TYPE_CLOTH));
  ASSERT_NE(cloth->sim_parms, nullptr);
  ASSERT_NE(cloth->coll_parms, nullptr);
  ASSERT_NE(cloth->point_cache, nullptr);
  EXPECT_EQ(cloth->point_cache, cloth->ptcaches.first);
  cloth->sim_parms->effector_weights = QKE_effector_weights_create(nullptr);
  cloth->sim_parms->effector_weights->global_gravity = 0.25f;
  cloth->sim_parms->vgroup_mass = 2;
  // A second cache shows that the whole list is duplicated, and that point_cache of the copy names
  // the first entry of its own list.
  QKE_ptcache_create(&cloth->ptcaches);

  ClothModifierData *copy = reinterpret_cast<ClothModifierData *>(add(MODIFIER_TYPE_CLOTH));
  QKE_modifier_copy_settings(&cloth->modifier, &copy->modifier);
  ASSERT_NE(copy->sim_parms, nullptr);
  EXPECT_NE(copy->sim_parms, cloth->sim_parms);
  EXPECT_EQ(copy->sim_parms->vgroup_mass, 2);
  ASSERT_NE(copy->sim_parms->effector_weights, nullptr);
  EXPECT_NE(copy->sim_parms->effector_weights, cloth->sim_parms->effector_weights);
  EXPECT_EQ(copy->sim_parms->effector_weights->global_gravity, 0.25f);
  EXPECT_NE(copy->coll_parms, cloth->coll_parms);
  EXPECT_EQ(QVI_list_count(&copy->ptcaches), 2);
  EXPECT_EQ(copy->point_cache, copy->ptcaches.first);
  EXPECT_NE(copy->point_cache, cloth->point_cache);
  EXPECT_EQ(copy->clothObject, nullptr);
  /* Tear-down frees both: a block shared or lost shows in the leak check. */
}

TEST_F(SimulationHosts, ClothAsksForWeightsAndRestShapeOnlyWhenItUsesThem)
{
  struct Case {
    int flags;
    short mass, structural, bend, rest;
    CustomDataMask mask;
  };
  const CustomDataMask weights = CD_MASK_OF(CDMDeformVert), rest = CD_MASK_OF(CDClothOrco);
  // Weights need both a flag and a vertex group that the flag uses: 0x8 with a mass group, or
  // 0x100 with a bend group. A flag without a group, or groups without a flag, ask for nothing.
  // The rest shape depends on shapekey_rest alone and adds to the weights in the last row.
  for (const Case &c : std::initializer_list<Case>{{0x8, 1, 0, 0, 0, weights},
                                                   {0x100, 0, 0, 3, 0, weights},
                                                   {0x8, 0, 0, 0, 0, 0},
                                                   {0, 1, 1, 1, 0, 0},
                                                   {0, 0, 0, 0, 1, rest},
                                                   {0x100, 0, 2, 0, 1, weights | rest}}) {
    ClothModifierData *cloth = reinterpret_cast<ClothModifierData *>(add(MODIFIER_TYPE_CLOTH));
    cloth->sim_parms->flags = c.flags;
    cloth->sim_parms->vgroup_mass = c.mass;
    cloth->sim_parms->vgroup_struct = c.structural;
    cloth->sim_parms->vgroup_bend = c.bend;
    cloth->sim_parms->shapekey_rest = c.rest;
    EXPECT_EQ(QKE_modifier_typeinfo_get(MODIFIER_TYPE_CLOTH)->requiredLayers(ob, &cloth->modifier),
              c.mask)
        << c.flags << " " << c.mass << c.structural << c.bend << c.rest;
  }
}

TEST_F(SimulationHosts, ClothWithoutItsSolverKeepsTheMeshAndRemakesMissingSettings)
{
  ClothModifierData *cloth = reinterpret_cast<ClothModifierData *>(add(MODIFIER_TYPE_CLOTH));
  // Leaves the modifier without settings, so apply has to make them again before it uses them.
  QKE_modifier_typeinfo_get(MODIFIER_TYPE_CLOTH)->freeSettings(&cloth->modifier);
  DerivedMesh *dm = CDDM_new(3, 0, 0);
  EXPECT_EQ(QKE_modifier_typeinfo_get(MODIFIER_TYPE_CLOTH)->apply(&cloth->modifier, ob, dm, 0, 1),
            dm);
  EXPECT_NE(cloth->sim_parms, nullptr);
  EXPECT_NE(cloth->coll_parms, nullptr);
  // apply handed back the very mesh it was given, so there is one mesh and one release.
  dm->release(dm);
}

TEST_F(SimulationHosts, ClothDependsOnEveryOtherColliderOfTheScene)
{
  // Added at the back, so ob->modifiers.last below is the cloth.
  add(MODIFIER_TYPE_CLOTH);
  Object *wall = QKE_object_create_bare(OB_MESH, "Wall");
  Object *plain = QKE_object_create_bare(OB_MESH, "Plain");
  // Only the wall gets a collision modifier; the plain object is there to show that being in the
  // scene is not enough.
  QVI_list_push_back(&wall->modifiers, QKE_modifier_create(MODIFIER_TYPE_COLLISION));
  // A scene of its own keeps the set of objects down to these three. Its bases are locals, so the
  // list needs no freeing.
  Scene scene = {};
  Base own = {}, wall_base = {}, plain_base = {};
  own.object = ob;
  wall_base.object = wall;
  plain_base.object = plain;
  for (Base *base : {&own, &wall_base, &plain_base}) {
    QVI_list_push_back(&scene.base, base);
  }
  DagForest forest = {};
  DagNode *node = dag_add_node(&forest, ob);
  QKE_modifier_typeinfo_get(MODIFIER_TYPE_CLOTH)
      ->addDependencies(static_cast<ModifierData *>(ob->modifiers.last), &forest, &scene, ob,
                        node);
  // The relation runs from the wall to the cloth's object, so the wall is evaluated first.
  // Counting the links catches one added twice as well as one left out.
  int relations = 0;
  for (DagAdjList *link = dag_get_node(&forest, wall)->child; link; link = link->next) {
    if (link->node == node) {
      EXPECT_EQ(link->type, 0x28);
      EXPECT_STREQ(link->name, "Cloth Collision");
      relations++;
    }
  }
  EXPECT_EQ(relations, 1);
  EXPECT_EQ(dag_get_node(&forest, plain)->child, nullptr);
  dag_forest_free(&forest);
}

// No callback has run yet, so these are the values that creation itself leaves: no role is chosen,
// and the time is -1 rather than the 0 of zeroed memory.
TEST_F(SimulationHosts, SmokeStartsWithoutRolesOrState)
{
  SmokeModifierData *smoke = reinterpret_cast<SmokeModifierData *>(add(MODIFIER_TYPE_SMOKE));
  EXPECT_EQ(smoke->domain, nullptr);
  EXPECT_EQ(smoke->flow, nullptr);
  EXPECT_EQ(smoke->coll, nullptr);
  EXPECT_EQ(smoke->time, -1.0f);
  EXPECT_EQ(smoke->type, 0);
}

}  // namespace
