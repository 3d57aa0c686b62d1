/* The physics buttons' operators on hand-made data, run by name through the window manager with
 * the properties editor's context pointers: particle system slots, targets, duplication objects,
 * boids, hair disconnect and connect, point caches, the registration and the "Particle" keymap,
 * and the fluid bake with the fluid library it runs. */
#include "particle_view_fixture.h"

#include "ED_physics.h"
#include "fluid_bake.h"
#include "fluid_bake_intern.h"

#include "QKE_boids.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "MOD_modifiertypes.h"
#include "QKE_customdata.h"
#include "QKE_mesh.h"
#include "QKE_modifier_stack.h"
#include "QKE_particle_emitter.h"
#include "QVI_math_matrix.h"
#include "QVI_path.h"
#include "QKE_global.h"
#include "QKE_pointcache.h"
#include "QKE_ptcache.h"
#include "WM_event_types.h"
#include "WM_jobs_api.h"
#include "WM_keymap_api.h"

#include "physics_types.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// A queued notifier is looked up by its code together with its reference, so the same code sent
// for another object does not satisfy a check.
constexpr unsigned NOTE_OBJECT_PHYSICS = 0x05150000u;
constexpr unsigned NOTE_SCENE_FRAMES = 0x04030000u;

// Operators find their data through the context store, as they do when a button runs them. The
// fixture registers the operator types on top of the particle view, and each test chooses what the
// store points at.
struct PhysicsOps : ParticleView {
  ListBase stores = {nullptr, nullptr};

  void SetUp() override
  {
    ParticleView::SetUp();
    for (auto define :
         {OBJECT_OT_particle_system_add, OBJECT_OT_particle_system_remove, PARTICLE_OT_new,
          PARTICLE_OT_new_target, PARTICLE_OT_target_remove, PARTICLE_OT_target_move_up,
          PARTICLE_OT_target_move_down, PARTICLE_OT_dupliob_copy, PARTICLE_OT_dupliob_remove,
          PARTICLE_OT_dupliob_move_up, PARTICLE_OT_dupliob_move_down, PARTICLE_OT_connect_hair,
          PARTICLE_OT_disconnect_hair, BOID_OT_rule_add, BOID_OT_rule_del, BOID_OT_rule_move_up,
          BOID_OT_rule_move_down, BOID_OT_state_add, BOID_OT_state_del, BOID_OT_state_move_up,
          BOID_OT_state_move_down, PTCACHE_OT_free_bake, PTCACHE_OT_bake_from_cache,
          PTCACHE_OT_add, PTCACHE_OT_remove, PTCACHE_OT_free_bake_all, FLUID_OT_bake})
    {
      WM_operatortype_register(define);
    }
  }
  void TearDown() override
  {
    // The context lets go of its store before the list that owns it is freed, and both happen
    // while the view's context still exists.
    CTX_set_store(C, nullptr);
    CTX_store_free_list(&stores);
    ParticleView::TearDown();
  }
  /* The properties editor's pointers for ob's system psys (and a cache, when given). */
  void point_at(Object *ob, ParticleSystem *psys, PointCache *cache = nullptr)
  {
    // Every call adds to the same list, and the store returned by the last add is the one set, so
    // it has to answer for the pointers added before it. Without a cache no "point_cache" pointer
    // is added.
    PointerRNA obp{&ob->id, RNA_struct_find("Object"), ob};
    CTX_store_add(&stores, "object", &obp);
    PointerRNA psp{&ob->id, RNA_struct_find("ParticleSystem"), psys};
    bContextStore *store = CTX_store_add(&stores, "particle_system", &psp);
    if (cache) {
      PointerRNA pcp{&ob->id, RNA_struct_find("PointCache"), cache};
      store = CTX_store_add(&stores, "point_cache", &pcp);
    }
    CTX_set_store(C, store);
  }
  // The name starts with the two-letter ID code for objects, followed by the name proper.
  static void named(HairEdit &h) { std::snprintf(h.ob.id.name, sizeof(h.ob.id.name), "OBHair"); }
  bool queued(unsigned code, void *reference) { return wm_notifier_is_queued(&wm, code, reference); }
  // Called right before a step whose notifier matters, so that one left from an earlier step
  // cannot answer for it.
  void clear_notifiers() { QVI_list_free_links(&wm.queue); }
};

/* The flags of a list's elements, in order: "c" current, "." not. */
template <typename T> std::string marks(const ListBase &list, const std::vector<T *> &order)
{
  // An element's letter is its index in order counted from 'a', and a star follows when its lowest
  // flag bit is set: a, b, c with b current reads "ab*c". An element that is not in order adds no
  // letter.
  std::string s;
  for (T *e = static_cast<T *>(list.first); e; e = e->next) {
    for (size_t i = 0; i < order.size(); i++) {
      if (order[i] == e) {
        s += char('a' + i);
      }
    }
    s += (e->flag & 0x1) ? "*" : "";
  }
  return s;
}

TEST_F(PhysicsOps, TargetsMoveOnlyWithANeighbourAndRemovingMakesTheLastCurrent)
{
  HairEdit h({{0, 0, 0}}, 2);
  named(h);
  show(h);
  point_at(&h.ob, &h.psys);
  ASSERT_EQ(call("PARTICLE_OT_new_target"), OPERATOR_FINISHED);
  call("PARTICLE_OT_new_target");
  call("PARTICLE_OT_new_target");
  std::vector<ParticleTarget *> t;
  for (auto *e = static_cast<ParticleTarget *>(h.psys.targets.first); e; e = e->next) {
    t.push_back(e);
    // A new target starts out naming system number 1.
    EXPECT_EQ(e->psys, 1);
  }
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(marks(h.psys.targets, t), "abc*") << "the new target is the current one";
  EXPECT_TRUE(queued(NOTE_OBJECT_PHYSICS, &h.ob));

  struct Case {
    // Each row runs one operator on a, b, c with the target at index current marked, and after is
    // the expected list as marks() writes it. Moving c up, for example, turns "abc*" into "ac*b".
    const char *op;
    int current;
    const char *after;
  };
  const Case cases[] = {
      {"PARTICLE_OT_target_move_up", 0, "a*bc"},   /* the first has nowhere to go */
      {"PARTICLE_OT_target_move_down", 2, "abc*"}, /* nor has the last */
      {"PARTICLE_OT_target_move_up", 2, "ac*b"},
      {"PARTICLE_OT_target_move_down", 0, "ba*c"},
  };
  for (const Case &c : cases) {
    /* Back to a, b, c with one current target. */
    h.psys.targets = ListBase{nullptr, nullptr};
    // The targets are relinked, not made again: t keeps their addresses, and emptying the list
    // head above frees nothing. All flags are cleared so that only the chosen one is current.
    for (ParticleTarget *e : t) {
      e->flag = 0;
      QVI_list_push_back(&h.psys.targets, e);
    }
    t[size_t(c.current)]->flag = PTARGET_CURRENT;
    clear_notifiers();
    EXPECT_EQ(call(c.op), OPERATOR_FINISHED) << c.op;
    EXPECT_EQ(marks(h.psys.targets, t), c.after) << c.op << " of " << c.current;
    // The two strings are the results of the rows that cannot move. For these no notifier may be
    // queued, for the other two there must be one.
    EXPECT_EQ(queued(NOTE_OBJECT_PHYSICS, &h.ob), std::string(c.after) != "a*bc" &&
                                                     std::string(c.after) != "abc*")
        << "a move that changes nothing sends nothing";
  }
  /* Order now b, a*, c: removing a leaves b, c with the last current. */
  call("PARTICLE_OT_target_remove");
  EXPECT_EQ(marks(h.psys.targets, t), "bc*");
  // c goes first and then b, which empties the list. Removing from the empty list below still
  // finishes and does not cancel.
  call("PARTICLE_OT_target_remove");
  call("PARTICLE_OT_target_remove");
  EXPECT_EQ(h.psys.targets.first, nullptr);
  EXPECT_EQ(call("PARTICLE_OT_target_remove"), OPERATOR_FINISHED) << "nothing to remove";

  // With no store the operators have no "particle_system" pointer to work on.
  CTX_set_store(C, nullptr);
  EXPECT_EQ(call("PARTICLE_OT_new_target"), OPERATOR_CANCELLED) << "no particle system";
}

TEST_F(PhysicsOps, RemovingTheLastSystemInParticleEditLeavesTheModeWithItsNotifier)
{
  // The add and remove operators make and free real systems with their modifiers and settings, so
  // this test brings up the globals, the kernel, the modifier types and the physics hooks before
  // it runs them.
  QKE_globals_init();
  QKE_kernel_init();
  MOD_modifiers_init();
  QKE_physics_hooks_install();
  HairEdit h({{0, 0, 0}}, 2);
  named(h);
  show(h);
  /* A system of the kernel's own instead of the fixture's. */
  QVI_list_unlink(&h.ob.particlesystem, &h.psys);
  // Both are members of h and not blocks of their own. They are unlinked so that the remove
  // operator cannot reach them, and linked again at the end of the test.
  QVI_list_unlink(&h.ob.modifiers, &h.psmd.modifier);
  // Only the object is in the store for now, which is enough for adding a system.
  PointerRNA obp{&h.ob.id, RNA_struct_find("Object"), &h.ob};
  CTX_set_store(C, CTX_store_add(&stores, "object", &obp));
  ASSERT_EQ(call("OBJECT_OT_particle_system_add"), OPERATOR_FINISHED);
  ASSERT_EQ(call("OBJECT_OT_particle_system_add"), OPERATOR_FINISHED);
  EXPECT_TRUE(queued(NOTE_OBJECT_PHYSICS, &h.ob));
  ASSERT_EQ(QVI_list_count(&h.ob.particlesystem), 2);

  /* New settings for the first system: a copy, and the old ones lose that user. */
  auto *first = static_cast<ParticleSystem *>(h.ob.particlesystem.first);
  ParticleSettings *old = first->part;
  // Read before the operator runs, because the old settings lose a user in it. The copy starts
  // with one user, the first system.
  const int users = old->id.us;
  point_at(&h.ob, first);
  EXPECT_EQ(call("PARTICLE_OT_new"), OPERATOR_FINISHED);
  EXPECT_NE(first->part, old);
  EXPECT_EQ(old->id.us, users - 1);
  EXPECT_EQ(first->part->id.us, 1);

  clear_notifiers();
  // Of the two systems the first removal leaves one, so the mode stays. The second empties the
  // list, and only then is particle edit left and its notifier sent.
  EXPECT_EQ(call("OBJECT_OT_particle_system_remove"), OPERATOR_FINISHED);
  EXPECT_EQ(h.ob.mode, OB_MODE_PARTICLE_EDIT) << "a system is left";
  EXPECT_FALSE(queued(0x04090100u, nullptr));
  EXPECT_EQ(call("OBJECT_OT_particle_system_remove"), OPERATOR_FINISHED);
  EXPECT_EQ(h.ob.particlesystem.first, nullptr);
  EXPECT_EQ(h.ob.mode & OB_MODE_PARTICLE_EDIT, 0);
  EXPECT_TRUE(queued(0x04090100u, nullptr)) << "the mode notifier";
  EXPECT_TRUE(queued(NOTE_OBJECT_PHYSICS, &h.ob));
  QKE_main_destroy(QKE_globals.main);
  // The pointer is cleared along with the data, so nothing that runs later in this process finds
  // the destroyed main.
  QKE_globals.main = nullptr;
  /* Give the fixture its own system back for its clean-up. */
  QVI_list_push_back(&h.ob.particlesystem, &h.psys);
  QVI_list_push_back(&h.ob.modifiers, &h.psmd.modifier);
}

TEST_F(PhysicsOps, DupliObjectsAreCopiedToTheHeadAndRemovedToTheLast)
{
  HairEdit h({{0, 0, 0}}, 2);
  named(h);
  show(h);
  point_at(&h.ob, &h.psys);
  // The weights are single allocated blocks because the list owns them: the remove operator and
  // the final list clean-up free them one by one.
  ParticleDupliWeight *a = MEM_calloc_struct<ParticleDupliWeight>("test dupli weight");
  ParticleDupliWeight *b = MEM_calloc_struct<ParticleDupliWeight>("test dupli weight");
  a->count = 3;
  b->flag = PART_DUPLIW_CURRENT;
  // The counts differ, so the copy's 7 shows that it was made from the current weight b and not
  // from the head a.
  b->count = 7;
  QVI_list_push_back(&h.part.dupliweights, a);
  QVI_list_push_back(&h.part.dupliweights, b);

  ASSERT_EQ(call("PARTICLE_OT_dupliob_copy"), OPERATOR_FINISHED);
  auto *copy = static_cast<ParticleDupliWeight *>(h.part.dupliweights.first);
  ASSERT_NE(copy, a);
  EXPECT_EQ(copy->count, 7);
  // The third letter is the copy: it stands at the head and has taken the current mark from b.
  EXPECT_EQ(marks(h.part.dupliweights, std::vector<ParticleDupliWeight *>{a, b, copy}), "c*ab");
  EXPECT_TRUE(queued(NOTE_OBJECT_PHYSICS, nullptr));

  // One step down puts the copy between a and b, still current. Removing it then marks b, the last
  // of the list, though a comes first.
  call("PARTICLE_OT_dupliob_move_down");
  EXPECT_EQ(marks(h.part.dupliweights, std::vector<ParticleDupliWeight *>{a, b, copy}), "ac*b");
  call("PARTICLE_OT_dupliob_remove");
  EXPECT_EQ(marks(h.part.dupliweights, std::vector<ParticleDupliWeight *>{a, b}), "ab*");
  // The list belongs to the test, so it is emptied before h goes out of scope.
  QVI_list_free_links(&h.part.dupliweights);
}

struct BoidSystem {
  // The boid settings are a member that h.part only points at. The destructor frees what the
  // operators added and takes the pointer back before h is destroyed.
  HairEdit h{{{0, 0, 0}}, 2};
  BoidSettings boids{};
  BoidSystem()
  {
    // The boid operators depend on this physics type: with another one, adding a state is
    // cancelled even though the settings are still attached.
    h.part.phystype = PART_PHYS_BOIDS;
    h.part.type = PART_EMITTER;
    h.part.boids = &boids;
    PhysicsOps::named(h);
  }
  ~BoidSystem()
  {
    // A state holds the heads of its three lists, so those are emptied first. Freeing the states
    // before them would lose the rules, conditions and actions.
    for (auto *s = static_cast<BoidState *>(boids.states.first); s; s = s->next) {
      QVI_list_free_links(&s->rules);
      QVI_list_free_links(&s->conditions);
      QVI_list_free_links(&s->actions);
    }
    QVI_list_free_links(&boids.states);
    h.part.boids = nullptr;
  }
};

TEST_F(PhysicsOps, BoidStatesKeepOneAndOnlyMovingUpNotifies)
{
  BoidSystem b;
  show(b.h);
  point_at(&b.h.ob, &b.h.psys);
  // The settings start with no states, so this adds the first one and makes it current.
  ASSERT_EQ(call("BOID_OT_state_add"), OPERATOR_FINISHED);
  BoidState *only = QKE_boid_state_current(&b.boids);
  ASSERT_NE(only, nullptr);

  /* Deleting the only state leaves a new one, which is current. */
  clear_notifiers();
  EXPECT_EQ(call("BOID_OT_state_del"), OPERATOR_FINISHED);
  // The count and the current flag show the replacement. The address would prove little, since
  // freed memory can be handed out again.
  ASSERT_EQ(QVI_list_count(&b.boids.states), 1);
  BoidState *fresh = static_cast<BoidState *>(b.boids.states.first);
  EXPECT_TRUE(fresh->flag & BOIDSTATE_CURRENT);
  EXPECT_EQ(QKE_boid_state_current(&b.boids), fresh);
  EXPECT_TRUE(queued(NOTE_OBJECT_PHYSICS, &b.h.ob));

  // The added state goes to the end and takes the current mark from the one before it, which gives
  // the moves below a neighbour to pass.
  call("BOID_OT_state_add");
  BoidState *second = QKE_boid_state_current(&b.boids);
  ASSERT_NE(second, fresh);
  EXPECT_FALSE(fresh->flag & BOIDSTATE_CURRENT);

  /* Up notifies; down only tags the settings. */
  clear_notifiers();
  call("BOID_OT_state_move_up");
  EXPECT_EQ(b.boids.states.first, second);
  EXPECT_TRUE(queued(NOTE_OBJECT_PHYSICS, &b.h.ob));
  clear_notifiers();
  call("BOID_OT_state_move_down");
  EXPECT_EQ(b.boids.states.last, second);
  EXPECT_FALSE(queued(NOTE_OBJECT_PHYSICS, &b.h.ob));

  // Only the type changes here, the boid settings stay attached, so it is the type that makes the
  // operator cancel.
  b.h.part.phystype = 1;
  EXPECT_EQ(call("BOID_OT_state_add"), OPERATOR_CANCELLED) << "not boid settings";
}

TEST_F(PhysicsOps, BoidRulesGoToTheCurrentState)
{
  BoidSystem b;
  show(b.h);
  point_at(&b.h.ob, &b.h.psys);
  call("BOID_OT_state_add");
  BoidState *state = QKE_boid_state_current(&b.boids);
  auto add = [&](int type) {
    // The rule type is an operator property, so it is set on the operator's pointer before the
    // run, where the other operators here are called without properties.
    return run(C, "BOID_OT_rule_add", [&](PointerRNA *ptr) { RNA_enum_set(ptr, "type", type); });
  };
  EXPECT_EQ(add(BOID_RULE_GOAL), OPERATOR_FINISHED);
  EXPECT_EQ(add(BOID_RULE_FLOCK), OPERATOR_FINISHED);
  EXPECT_EQ(add(0), OPERATOR_CANCELLED) << "type 0 names no rule";
  // The refused type 0 has added nothing, so goal and flock are the first and the last rule.
  ASSERT_EQ(QVI_list_count(&state->rules), 2);
  auto *goal = static_cast<BoidRule *>(state->rules.first);
  auto *flock = static_cast<BoidRule *>(state->rules.last);
  EXPECT_EQ(goal->type, BOID_RULE_GOAL);
  EXPECT_EQ(marks(state->rules, std::vector<BoidRule *>{goal, flock}), "ab*");
  // The rule added last, flock, is current. It moves above goal and is then deleted, which leaves
  // goal to take the mark.
  call("BOID_OT_rule_move_up");
  EXPECT_EQ(marks(state->rules, std::vector<BoidRule *>{goal, flock}), "b*a");
  call("BOID_OT_rule_del");
  EXPECT_EQ(marks(state->rules, std::vector<BoidRule *>{goal}), "a*") << "the first becomes current";
}

TEST_F(PhysicsOps, DisconnectedHairKeepsItsWorldShapeAndConnectsBackOntoTheEmitter)
{
  // Two hairs of three keys each. The second root, at x -0.5, stands at 1.5 in the world once the
  // object is moved to x 2.
  HairEdit h({{0.25f, 0.25f, 0}, {-0.5f, 0.5f, 0}}, 3);
  named(h);
  h.psmd.dm->topologyUnchanged = 1; /* the emitter is the modifier's mesh */
  use(h);
  h.ob.obmat[3][0] = 2.0f; /* the object stands at x 2 */
  PTCacheEdit *edit = h.psys.edit;
  ParticleEditSettings *pset = PE_scene_settings(&h.scene);
  // Each pass disconnects and connects again, so the next brush starts from connected hair. The
  // brush is set anew every time because disconnecting may reset it.
  for (int brush : {PE_BRUSH_ADD, PE_BRUSH_PUFF, PE_BRUSH_COMB}) {
    pset->brushtype = short(brush);
    point_at(&h.ob, &h.psys);
    ASSERT_EQ(call("PARTICLE_OT_disconnect_hair"), OPERATOR_FINISHED);
    EXPECT_TRUE(h.psys.flag & PSYS_GLOBAL_HAIR);
    EXPECT_EQ(pset->brushtype, brush == PE_BRUSH_COMB ? PE_BRUSH_COMB : -1)
        << "adding and puffing need connected hair";
    // The last key of the first hair: its local x 0.25 plus the object's 2 gives 2.25.
    EXPECT_FLOAT_EQ(h.co(0, 2)[0], 2.25f) << "keys are in world space";
    EXPECT_FLOAT_EQ(h.co(0, 2)[2], 2.0f);
    // Edit keys carry this flag only while the hair is connected. It is cleared here and found set
    // again after connecting.
    EXPECT_FALSE(edit->points[0].keys[1].flag & EDIT_KEY_WORLD);
    EXPECT_TRUE(queued(NOTE_OBJECT_PHYSICS, &h.ob));

    /* Twice changes nothing. */
    call("PARTICLE_OT_disconnect_hair");
    EXPECT_FLOAT_EQ(h.co(0, 2)[0], 2.25f);

    /* The root sits above the face; connecting drops it onto the surface. */
    h.co(1, 0)[2] += 0.5f;
    h.co(1, 1)[2] += 0.5f;
    h.co(1, 2)[2] += 0.5f;
    ASSERT_EQ(call("PARTICLE_OT_connect_hair"), OPERATOR_FINISHED);
    EXPECT_FALSE(h.psys.flag & PSYS_GLOBAL_HAIR);
    // Connecting ties the particle to a face of the emitter again, here face 0, with the weights
    // that are summed further down.
    EXPECT_EQ(h.psys.particles[1].num, 0);
    EXPECT_TRUE(edit->points[1].keys[2].flag & EDIT_KEY_WORLD);
    float world[4][4];
    // Connected keys are stored in the hair's own space, so they are taken to world space before
    // they are compared.
    QKE_particle_hair_to_world_matrix(&h.ob, h.psmd.dm, h.part.from, &h.psys.particles[1], world);
    float root[3], tip[3];
    QVI_m4_transform_point_to(root, world, h.co(1, 0));
    QVI_m4_transform_point_to(tip, world, h.co(1, 2));
    // The root keeps its x -0.5 + 2 = 1.5 and y 0.5 and loses the 0.5 in z. The tip, lifted to z
    // 2.5, comes down by the same amount to 2.
    EXPECT_NEAR(root[0], 1.5f, 1e-5f);
    EXPECT_NEAR(root[1], 0.5f, 1e-5f);
    EXPECT_NEAR(root[2], 0.0f, 1e-5f) << "moved onto the face";
    EXPECT_NEAR(tip[2], 2.0f, 1e-5f) << "the whole hair moved with its root";
    float fw = 0;
    for (float w : h.psys.particles[1].fuv) {
      fw += w;
    }
    // The corner weights must sum to one, or the point they describe on the face would be scaled
    // off it.
    EXPECT_NEAR(fw, 1.0f, 1e-5f);

    /* A connected system is left alone. */
    const float before = h.co(1, 2)[2];
    call("PARTICLE_OT_connect_hair");
    EXPECT_FLOAT_EQ(h.co(1, 2)[2], before);
    /* Back to the start for the next brush. */
    h.ob.obmat[3][0] = 2.0f;
  }
}

TEST_F(PhysicsOps, CachesAreFreedBakedAddedAndTheLastIsKept)
{
  HairEdit h({{0, 0, 0}}, 2);
  named(h);
  show(h);
  PointCache *first = QKE_ptcache_create(&h.psys.ptcaches);
  // The list owns the caches, and pointcache marks the one in use. The test keeps the two
  // consistent by hand, as no operator has run yet.
  h.psys.pointcache = first;
  point_at(&h.ob, &h.psys, first);

  EXPECT_EQ(call("PTCACHE_OT_remove"), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&h.psys.ptcaches), 1) << "removing the only cache does nothing";
  EXPECT_EQ(h.psys.pointcache, first);

  EXPECT_EQ(call("PTCACHE_OT_bake_from_cache"), OPERATOR_FINISHED);
  EXPECT_TRUE(first->flag & PTCACHE_BAKED);
  /* A bake being edited loses its edit data when freed. */
  first->edit = static_cast<PTCacheEdit *>(MEM_alloc_block_zeroed(sizeof(PTCacheEdit), "test"));
  EXPECT_EQ(call("PTCACHE_OT_free_bake"), OPERATOR_FINISHED);
  EXPECT_EQ(first->edit, nullptr);
  EXPECT_FALSE(first->flag & PTCACHE_BAKED);

  clear_notifiers();
  EXPECT_EQ(call("PTCACHE_OT_add"), OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&h.psys.ptcaches), 2);
  PointCache *added = h.psys.pointcache;
  EXPECT_EQ(added, h.psys.ptcaches.last) << "the new cache is current";
  EXPECT_EQ(added->startframe, 1);
  EXPECT_EQ(added->endframe, 250);
  EXPECT_TRUE(queued(NOTE_SCENE_FRAMES, &h.scene));

  added->flag |= PTCACHE_BAKED;
  first->flag |= PTCACHE_BAKED;
  // The operator for all caches goes through the scene's objects, so the object's base has to be
  // in the scene's list for its caches to be reached.
  QVI_list_push_back(&h.scene.base, &h.base);
  EXPECT_EQ(call("PTCACHE_OT_free_bake_all"), OPERATOR_FINISHED);
  EXPECT_FALSE(added->flag & PTCACHE_BAKED);
  // Both caches are baked, but only the one in pointcache is freed. The older one keeps its flag
  // although it is in the same list.
  EXPECT_TRUE(first->flag & PTCACHE_BAKED) << "only the current cache has an identifier";

  // The store set before names the first cache. The context has to name the added one, since that
  // is the cache to be removed; the added pointer is not used after it.
  point_at(&h.ob, &h.psys, added);
  EXPECT_EQ(call("PTCACHE_OT_remove"), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&h.psys.ptcaches), 1);
  EXPECT_EQ(h.psys.pointcache, first) << "the list's first cache becomes current";

  CTX_set_store(C, nullptr);
  EXPECT_NE(call("PTCACHE_OT_add"), OPERATOR_FINISHED) << "no cache pointer: the poll fails";
  EXPECT_EQ(QVI_list_count(&h.psys.ptcaches), 1);
  // The remaining cache was made by this test, so the test frees it and clears the pointer before
  // h is destroyed.
  QKE_ptcache_destroy_list(&h.psys.ptcaches);
  h.psys.pointcache = nullptr;
}

TEST_F(PhysicsOps, ShiftHHidesTheUnselectedHairsAndAltHReveals)
{
  HairEdit h({{0, 0, 0}, {20, 0, 0}}, 2);
  use(h);
  PTCacheEdit *edit = h.psys.edit;
  // The first hair has a selected key, while both keys of the second are unselected, so hiding the
  // unselected takes the second one alone.
  edit->points[0].keys[0].flag |= EDIT_KEY_SELECTED;
  edit->points[1].keys[0].flag &= ~EDIT_KEY_SELECTED;
  edit->points[1].keys[1].flag &= ~EDIT_KEY_SELECTED;

  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
  ED_physics_register_keymaps(keyconf);
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Particle", 0, 0);
  // Ensuring a map that registration had not filled would give one without a poll, so this also
  // shows that the name matches.
  ASSERT_NE(km->poll, nullptr);
  EXPECT_EQ(km->poll(C), 1) << "particle edit mode";
  auto item = [&](int type, int shift, int alt) -> wmKeyMapItem * {
    for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
      // Shift, alt and ctrl are compared exactly, because one key may stand in the map several
      // times with different modifiers.
      if (kmi->type == type && kmi->shift == shift && kmi->alt == alt && kmi->ctrl == 0) {
        return kmi;
      }
    }
    return nullptr;
  };
  wmKeyMapItem *shift_h = item(H, 1, 0), *alt_h = item(H, 0, 1);
  ASSERT_NE(shift_h, nullptr);
  ASSERT_NE(alt_h, nullptr);
  EXPECT_STREQ(shift_h->idname, "PARTICLE_OT_hide");
  EXPECT_STREQ(alt_h->idname, "PARTICLE_OT_reveal");
  // The operator is called by the item's own name and with its own properties, so what the key
  // press would run is tested and not just the operator.
  EXPECT_EQ(WM_operator_call_by_name(C, shift_h->idname, WM_OP_EXEC_DEFAULT, shift_h->ptr),
            OPERATOR_FINISHED);
  EXPECT_FALSE(edit->points[0].flag & EDIT_POINT_HIDDEN);
  EXPECT_TRUE(edit->points[1].flag & EDIT_POINT_HIDDEN) << "the unselected hair";
  WM_operator_call_by_name(C, alt_h->idname, WM_OP_EXEC_DEFAULT, alt_h->ptr);
  EXPECT_FALSE(edit->points[1].flag & EDIT_POINT_HIDDEN);

  /* The other items, in order. */
  std::vector<std::string> names;
  // Only the first 18 items are collected, so items after them do not change the count, but one
  // inserted among them shifts the positions checked below.
  for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi && names.size() < 18;
       kmi = kmi->next)
  {
    names.push_back(kmi->idname);
  }
  ASSERT_EQ(names.size(), 18u);
  EXPECT_EQ(names[0], "PARTICLE_OT_select_all");
  EXPECT_EQ(names[12], "PARTICLE_OT_brush_edit");
  EXPECT_EQ(names[16], "WM_OT_call_menu");
  EXPECT_EQ(names[17], "PARTICLE_OT_weight_set");
  // The configuration owns the map and its items, so km, shift_h and alt_h are dead after this.
  WM_keyconfig_delete(&wm, keyconf);
}

/* ---- The fluid bake and the fluid library it runs ---- */

/* One mesh object with a fluid modifier of the given role. */
struct FluidObject {
  // The parts point at each other by address (the object at the mesh and the modifier, the base at
  // the object), so a FluidObject must stay where it was built.
  Object ob{};
  Base base{};
  Mesh me{};
  FluidsimModifierData fmd{};
  FluidsimSettings fss{};
  explicit FluidObject(int type, const char *name = "OBFluid")
  {
    std::snprintf(ob.id.name, sizeof(ob.id.name), "%s", name);
    ob.type = OB_MESH;
    ob.data = &me;
    for (int i = 0; i < 4; i++) {
      ob.obmat[i][i] = 1.0f;
      // One loop of four serves the matrix diagonal and the three sizes; i = 3 merely sets size[0]
      // again.
      ob.size[i % 3] = 1.0f;
    }
    /* One quad, sloping up to z 2. */
    const float co[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 2}, {-1, 1, 2}};
    // The counts are set first because the layers below are allocated with them.
    me.totvert = 4;
    me.totface = 1;
    auto *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me.vdata, CDMVert, CD_ZEROED, nullptr, me.totvert));
    for (int i = 0; i < 4; i++) {
      std::memcpy(mv[i].co, co[i], sizeof(co[i]));
    }
    auto *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me.fdata, CDMFace, CD_ZEROED, nullptr, me.totface));
    *mf = MFace{0, 1, 2, 3, 0, 0, 0};
    // Sets me.mvert and me.mface to the new layers. The tests write through these pointers.
    QKE_mesh_refresh_layer_pointers(&me);
    fmd.modifier.type = MODIFIER_TYPE_FLUIDSIM;
    fmd.fss = &fss;
    fss.type = short(type);
    fss.resolutionxyz = 64;
    fss.previewresxyz = 24;
    fss.animEnd = 1.0f;
    // With this mode the settings record gives a viscosity of 1e-6; the channels test switches to
    // mode 1 to use its own value and exponent.
    fss.viscosityMode = 2;
    fss.maxRefine = -1;
    QVI_list_push_back(&ob.modifiers, &fmd.modifier);
    base.object = &ob;
  }
  ~FluidObject()
  {
    QKE_mesh_caches_clear(&ob); /* evaluating the frames made them */
    CustomData_release_set(&me.vdata, me.totvert);
    CustomData_release_set(&me.fdata, me.totface);
    if (me.bb) {
      MEM_free_block(me.bb);
    }
  }
};

struct FluidBake : PhysicsOps {
  // Held by pointer: when the vector grows only the pointers move, and the bases linked into
  // scene.base keep their addresses.
  std::vector<std::unique_ptr<FluidObject>> objects;
  Scene scene{};
  ToolSettings ts{};
  std::filesystem::path folder;

  void SetUp() override
  {
    PhysicsOps::SetUp();
    /* the library's messages go to the standard output, not a log file in the working folder */
    setenv("LBX_FORCESTDOUT", "1", 1);
    // Reports are stored in the list and not just printed, because last_report() reads them back
    // from there.
    QKE_report_list_init(&wm.reports, RPT_STORE);
    scene.toolsettings = &ts;
    scene.r.efra = 3;
    // Outside the baked range of 3 frames, so a bake that failed to put the current frame back
    // would be noticed.
    scene.r.cfra = 7;
    screen.scene = &scene;
    CTX_set_scene(C, &scene);
    // The process number and the test's name keep the folders of tests running side by side apart.
    folder = std::filesystem::temp_directory_path() /
             ("qv_fluid_bake_" + std::to_string(getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder / "out");
  }
  void TearDown() override
  {
    // The jobs end first, since a bake still running on its thread uses the objects and writes
    // into the folder. The view underneath is taken down last.
    WM_jobs_end_all(&wm);
    QVI_list_free_links(&wm.timers);
    objects.clear();
    if (scene.theDag) {
      dag_forest_free(scene.theDag);
      MEM_free_block(scene.theDag);
    }
    // The library's debug level outlasts a test, so it is set back before the next one runs.
    lbxChangeDebugLevel(0);
    std::filesystem::remove_all(folder);
    PhysicsOps::TearDown();
  }
  FluidObject *add(int type, const char *name = "OBFluid")
  {
    objects.push_back(std::make_unique<FluidObject>(type, name));
    QVI_list_push_back(&scene.base, &objects.back()->base);
    return objects.back().get();
  }
  FluidObject *domain_in(const std::filesystem::path &dir)
  {
    FluidObject *d = add(FLUID_TYPE_DOMAIN, "OBDomain");
    // The path ends in a slash because the bake takes it as a prefix for its file names.
    std::snprintf(d->fss.surfdataPath, sizeof(d->fss.surfdataPath), "%s/", dir.c_str());
    return d;
  }
  int bake(Object *active)
  {
    // An object that is not among the test's own leaves the scene without an active base.
    scene.basact = nullptr;
    for (auto &o : objects) {
      if (&o->ob == active) {
        scene.basact = &o->base;
      }
    }
    // Cleared so that last_report() can only speak of this bake. A return of 1 means that the bake
    // has started; its job may still be running.
    QKE_report_list_clear(&wm.reports);
    return fluidsimBake(C, &wm.reports, active);
  }
  std::string last_report()
  {
    auto *r = static_cast<Report *>(wm.reports.list.last);
    return r ? r->message : "";
  }
  /* The domain record of 3 frames as the bake makes it, with every object's channels. */
  bool domain_record(FluidObject *domain, FluidBakeChannels *channels, ListBase *list,
                     LbxSettings *s, void *job)
  {
    channels->frames = 3;
    // With the default range of 0 to 1 each of the 3 frames lasts a third of a second.
    channels->frame_time = double(domain->fss.animEnd - domain->fss.animStart) / 3.0;
    float imat[4][4];
    // The channels are exported before the settings record is made, because the record takes its
    // keys from them. A domain matrix without an inverse, say with a zero size, fails here.
    if (!fluid_bake_export_channels(&scene, &domain->ob, channels, list) ||
        !QVI_m4_invert(imat, domain->ob.obmat))
    {
      return false;
    }
    // The defaults go in first so that fields the bake does not set still hold a value.
    lbxDefaultSettings(s);
    fluid_bake_settings_record(s, &scene, &domain->ob, &domain->fss, channels,
                               "/out/fluidsurface", imat, job);
    return true;
  }
  /* The surface files of frames first..last in dir, in order. */
  static bool has_frames(const std::filesystem::path &dir, int first, int last)
  {
    for (int f = first; f <= last; f++) {
      char name[64];
      // The frame is padded to four digits, so frame 3 is fluidsurface_final_0003.bobj.gz. The
      // range includes both ends: 0 to 3 means four files.
      std::snprintf(name, sizeof(name), "fluidsurface_final_%04d.bobj.gz", f);
      if (!std::filesystem::exists(dir / name)) {
        return false;
      }
    }
    return true;
  }
};

TEST_F(FluidBake, ObjectChecksReportWhatIsMissing)
{
  FluidObject *domain = domain_in(folder / "out");
  // A domain and an obstacle but nothing that brings fluid in: the check stops at the missing
  // input.
  FluidObject *obstacle = add(FLUID_TYPE_OBSTACLE);
  EXPECT_EQ(bake(&domain->ob), 0);
  EXPECT_EQ(last_report(), "No fluid input objects in the scene.");

  FluidObject *fluid = add(FLUID_TYPE_FLUID);
  EXPECT_EQ(bake(&fluid->ob), 0) << "the active object is not the domain";
  EXPECT_EQ(last_report(), "There should be only one domain object.");

  // Unlinked only, since objects still owns the domain. With no domain in the scene the report
  // changes from "only one" to "No domain object found".
  QVI_list_unlink(&scene.base, &domain->base);
  EXPECT_EQ(bake(&obstacle->ob), 0);
  EXPECT_EQ(last_report(), "No domain object found.");
  EXPECT_TRUE(std::filesystem::is_empty(folder / "out")) << "nothing reaches the solver";

  // The domain returns to the list, so that the empty frame range is the one thing left to
  // complain about.
  scene.r.efra = 0;
  QVI_list_push_front(&scene.base, &domain->base);
  EXPECT_EQ(bake(&domain->ob), 0);
  EXPECT_EQ(last_report(), "No frames to export - check your animation range settings.");
}

TEST_F(FluidBake, AtMost254CountedObjectsBake)
{
  FluidObject *domain = domain_in(folder / "out");
  add(FLUID_TYPE_PARTICLE); /* not counted */
  for (int i = 0; i < 254; i++) {
    add(i == 0 ? FLUID_TYPE_INFLOW : FLUID_TYPE_OBSTACLE);
  }
  // The check is called directly, so the limit is tested without starting the solver: 254 counted
  // objects pass, and the outflow added next is the 255th.
  EXPECT_EQ(fluid_bake_check_objects(&scene, &domain->ob, &wm.reports), 1);
  add(FLUID_TYPE_OUTFLOW);
  EXPECT_EQ(fluid_bake_check_objects(&scene, &domain->ob, &wm.reports), 0);
  EXPECT_EQ(last_report(), "Cannot bake with more then 256 objects.");
}

TEST_F(FluidBake, TheMostObjectsTheCheckLetsThroughBake)
{
  /* 255 fluid objects: the domain and 254 counted ones, as many as the solver's cells can tell
   * apart, so the solver takes every object the check passes */
  FluidObject *domain = domain_in(folder / "out");
  // A small grid keeps the run short; the number of objects is what matters here.
  domain->fss.resolutionxyz = 12;
  domain->fss.previewresxyz = 0;
  for (int i = 0; i < 254; i++) {
    add(i == 0 ? FLUID_TYPE_FLUID : FLUID_TYPE_OBSTACLE);
  }
  // The capture has to last until the job has ended, because the solver prints from the job's
  // thread.
  testing::internal::CaptureStdout();
  const int baked = bake(&domain->ob);
  WM_jobs_end_all(&wm);
  const std::string messages = testing::internal::GetCapturedStdout();
  ASSERT_EQ(baked, 1) << last_report();
  EXPECT_EQ(wm.reports.list.first, nullptr) << last_report();
  EXPECT_EQ(messages.find("More than 256 objects"), std::string::npos);
  EXPECT_TRUE(has_frames(folder / "out", 0, 3));
}

TEST_F(FluidBake, ABakeWritesEveryFrameOnTheJobThread)
{
  FluidObject *domain = domain_in(folder / "out");
  // Above the resolution of 16, so the bake has to lower the preview and say so.
  domain->fss.previewresxyz = 20;
  domain->fss.resolutionxyz = 16;
  FluidObject *fluid = add(FLUID_TYPE_FLUID, "OBWater");
  fluid->fss.typeFlags = 0x400;
  add(FLUID_TYPE_OBSTACLE, "OBWall");
  add(FLUID_TYPE_PARTICLE, "OBDrops");

  // Set only around the call, so that later bakes in this process do not switch the debug messages
  // on as well.
  setenv("QUORVIX_LBXDEBUG", "5", 1);
  testing::internal::CaptureStdout();
  const int baked = bake(&domain->ob);
  unsetenv("QUORVIX_LBXDEBUG");
  /* The job runs on its own thread; wait for it. */
  WM_jobs_end_all(&wm);
  const std::string messages = testing::internal::GetCapturedStdout();
  ASSERT_EQ(baked, 1) << last_report();
  EXPECT_EQ(domain->fss.previewresxyz, 16) << "the preview never exceeds the resolution";
  // Reading the channels steps the scene through its frames, and afterwards frame 7 must be
  // current again.
  EXPECT_EQ(scene.r.cfra, 7) << "the frame comes back";
  EXPECT_NE(messages.find("fluidsimBake::msg: Debug messages activated due to envvar "
                          "'QUORVIX_LBXDEBUG'"),
            std::string::npos);
  EXPECT_NE(messages.find("fluidsimBake::warning - Preview (20) >= Resolution (16)... setting "
                          "equal."),
            std::string::npos);
  EXPECT_TRUE(has_frames(folder / "out", 0, 3)) << "the start and each of the 3 frames";
  EXPECT_FALSE(has_frames(folder / "out", 4, 4));
  EXPECT_FALSE(std::filesystem::exists(folder / "out" / "fluidsim.cfg.tmp"))
      << "the writability test file is gone";
  EXPECT_EQ(wm.reports.list.first, nullptr) << last_report();
}

TEST_F(FluidBake, TheRecordsCarryTheDomainAndEveryObject)
{
  FluidObject *domain = domain_in(folder / "out");
  // Raised by 1, the quad from z 0 to 2 gives a world box that starts at z 1. Its width from x -1
  // to 1 is the 2 in bbSize.
  domain->ob.obmat[3][2] = 1.0f;
  FluidObject *fluid = add(FLUID_TYPE_FLUID, "OBWater");
  fluid->fss.iniVelx = 0.5f;
  fluid->fss.typeFlags = 0x400;
  add(FLUID_TYPE_OBSTACLE, "OBWall");
  add(FLUID_TYPE_PARTICLE, "OBDrops");

  FluidBakeChannels channels{};
  ListBase list = {nullptr, nullptr};
  LbxSettings s;
  // Only its address counts: the record has to pass the job pointer on unchanged as callbackData.
  int job = 0;
  ASSERT_TRUE(domain_record(domain, &channels, &list, &s, &job));
  EXPECT_EQ(s.version, 1);
  EXPECT_EQ(s.numFrames, 3);
  EXPECT_FLOAT_EQ(s.frameTime, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(s.bbStart[2], 1.0f) << "the domain's world box";
  EXPECT_FLOAT_EQ(s.bbSize[0], 2.0f);
  // Entry 11 is row 2, column 3 of the matrix read row by row, where the inverse of the z shift by
  // 1 stands as -1.
  EXPECT_FLOAT_EQ(s.surfaceMatrix[11], -1.0f) << "the inverse matrix, transposed";
  EXPECT_DOUBLE_EQ(s.viscosity, 1e-6);
  EXPECT_EQ(s.gravityKeyCount, 3);
  EXPECT_EQ(s.viscosityKeyCount, 3);
  EXPECT_STREQ(s.surfdataPath, "/out/fluidsurface");
  ASSERT_NE(s.progressCallback, nullptr);
  EXPECT_EQ(s.callbackData, &job);
  EXPECT_EQ(s.progressCallback(nullptr, 1, 0), 0) << "no break: go on";
  // The callback reads the global break flag, which stands for the escape key. It is reset at
  // once, since any later bake in the process would see it too.
  QKE_globals.break_flag = 1;
  EXPECT_EQ(s.progressCallback(nullptr, 2, 0), 2) << "escape aborts the run";
  QKE_globals.break_flag = 0;

  std::vector<std::string> names;
  for (auto *fo = static_cast<FluidBakeObject *>(list.first); fo; fo = fo->next) {
    LbxMesh mesh;
    float *vertices = nullptr;
    int *triangles = nullptr;
    // On success the call allocates both arrays and leaves them to the caller, so each pass of the
    // loop frees its own.
    ASSERT_EQ(fluid_bake_mesh_record(&scene, fo, 3, &mesh, &vertices, &triangles, &wm.reports), 1);
    // Skips the two-letter ID code, so "OBWater" is listed as "Water".
    names.push_back(mesh.name + 2);
    // The object's single quad is handed over as two triangles on the same four vertices.
    EXPECT_EQ(mesh.numTriangles, 2);
    EXPECT_EQ(mesh.numVertices, 4);
    EXPECT_EQ(mesh.activeKeyCount, 3);
    if (names.back() == "Water") {
      EXPECT_EQ(mesh.boundaryType, 2);
      EXPECT_EQ(mesh.initialVelocityKeyCount, 3);
    }
    else {
      EXPECT_EQ(mesh.initialVelocityKeyCount, 0) << "obstacles have no initial velocity";
    }
    MEM_free_block(vertices);
    MEM_free_block(triangles);
  }
  // Neither the domain nor the particle object gets channels of its own; the others follow in
  // scene order.
  EXPECT_EQ(names, (std::vector<std::string>{"Water", "Wall"}));
  // Freed last, as the mesh records point at keys held by these channels.
  fluid_bake_channels_free(&channels, &list);
}

TEST_F(FluidBake, UnusableMeshesAreRefusedByName)
{
  /* A face a script pointed at a vertex the mesh lacks is mended to vertex 0 when the mesh is
   * evaluated, before the bake reads it, so the bake's own index check is left for what modifiers
   * make: such a mesh bakes. */
  struct Row {
    const char *name;
    // Puts a value that is not a number into one coordinate of the water's mesh.
    bool nan;
    // The face's fourth corner. The mesh has the vertices 0 to 3, so 9 lies outside.
    unsigned v4;
    const char *report; /* null: the bake starts */
  } rows[] = {
      {"a coordinate that is not a number", true, 3,
       "Fluid object \"Water\" has a vertex coordinate that is not a number."},
      {"an index outside the vertices, mended first", false, 9, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    /* The scene's graph of the row before holds its objects: it goes with them. */
    if (scene.theDag) {
      dag_forest_free(scene.theDag);
      MEM_free_block(scene.theDag);
      scene.theDag = nullptr;
    }
    objects.clear();
    // Clearing the objects freed the bases linked here, so the list is emptied before new ones are
    // added.
    scene.base = {nullptr, nullptr};
    std::filesystem::remove_all(folder / "out");
    std::filesystem::create_directories(folder / "out");
    FluidObject *domain = domain_in(folder / "out");
    FluidObject *fluid = add(FLUID_TYPE_FLUID, "OBWater");
    if (row.nan) {
      fluid->me.mvert[2].co[1] = std::nanf("");
    }
    fluid->me.mface->v4 = row.v4;
    fluid->me.flag |= ME_CORNERS_UNCHECKED; /* as the data API's corner writes leave it */
    // A mesh evaluated earlier would hide the edits above, so the caches are dropped before the
    // bake.
    QKE_mesh_caches_clear(&fluid->ob);
    EXPECT_EQ(bake(&domain->ob), row.report ? 0 : 1);
    if (row.report) {
      EXPECT_EQ(last_report(), row.report);
    }
    else {
      EXPECT_EQ(fluid->me.mface->v4, 0u) << "the face now names vertex 0";
    }
    // The job of a started bake must end before its output is looked at, and before the next row
    // frees the objects it uses.
    WM_jobs_end_all(&wm);
    EXPECT_EQ(std::filesystem::is_empty(folder / "out"), row.report != nullptr)
        << "a refused mesh bakes nothing";
  }
}

TEST_F(FluidBake, ChannelsHoldEachFramesValuesAtItsTime)
{
  FluidObject *domain = domain_in(folder / "out");
  domain->fss.animStart = 2.0f;
  domain->fss.animEnd = 5.0f; /* 3 frames: one second a frame */
  domain->fss.viscosityMode = 1;
  domain->fss.viscosityValue = 3.0f;
  // In this mode the viscosity is the value times ten to the minus exponent: 3 * 10^-2 = 0.03.
  domain->fss.viscosityExponent = 2;
  domain->fss.gravz = -1.0f;
  FluidObject *fluid = add(FLUID_TYPE_INFLOW, "OBJet");
  fluid->ob.loc[0] = 4.0f;
  fluid->ob.rotmode = ROT_MODE_EUL;
  // A quarter turn about z. The solver's angle is 360 minus the degrees, so z becomes 270 and the
  // unturned x becomes 360.
  fluid->ob.rot[2] = float(M_PI_2);
  fluid->fss.flag = 0x2;
  FluidBakeChannels channels{};
  ListBase list = {nullptr, nullptr};
  LbxSettings s;
  ASSERT_TRUE(domain_record(domain, &channels, &list, &s, nullptr));
  EXPECT_FLOAT_EQ(s.frameTime, 1.0f);
  EXPECT_DOUBLE_EQ(s.viscosity, 0.03);
  ASSERT_NE(s.gravityKeys, nullptr);
  EXPECT_EQ(s.gravityKeyCount, 3);
  ASSERT_NE(list.first, nullptr);
  LbxMesh mesh;
  float *vertices = nullptr;
  int *triangles = nullptr;
  ASSERT_EQ(fluid_bake_mesh_record(&scene, static_cast<FluidBakeObject *>(list.first), 3, &mesh,
                                   &vertices, &triangles, &wm.reports),
            1);
  ASSERT_EQ(mesh.translationKeyCount, 3);
  /* Per frame: translation, rotation (360 - degrees), activity, each with the time; the first
   * two frames share the start time. */
  const float times[3] = {2.0f, 3.0f, 4.0f};
  for (int f = 0; f < 3; f++) {
    // Translation and rotation keys are four floats, three values and the time; an activity key is
    // two, the value and the time.
    const float *t = mesh.translationKeys + f * 4, *r = mesh.rotationKeys + f * 4,
                *a = mesh.activeKeys + f * 2;
    EXPECT_FLOAT_EQ(t[0], 4.0f);
    EXPECT_FLOAT_EQ(t[3], times[f]) << "frame " << f;
    EXPECT_FLOAT_EQ(r[0], 360.0f);
    EXPECT_NEAR(r[2], 270.0f, 1e-3f);
    EXPECT_FLOAT_EQ(a[0], 1.0f) << "active";
    EXPECT_FLOAT_EQ(a[1], times[f]);
  }
  MEM_free_block(vertices);
  MEM_free_block(triangles);
  fluid_bake_channels_free(&channels, &list);
}

TEST_F(FluidBake, OutputPathsAreTestedExclusivelyAndNeverCut)
{
  /* A test file already there (a planted link, say) is never opened or removed. */
  const std::filesystem::path dir = folder / "taken";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "fluidsim.cfg.tmp") << "keep";
  // The test file must be created new, so one that exists already makes the directory count as not
  // writable, and the file is left in place.
  EXPECT_EQ(fluid_bake_dir_writable((dir / "fluidsim.cfg.tmp").c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "fluidsim.cfg.tmp"));
  // Missing directories on the way are created and kept, while the test file itself is removed
  // again.
  EXPECT_EQ(fluid_bake_dir_writable((folder / "new/sub/fluidsim.cfg.tmp").c_str()), 1);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "new/sub"));
  EXPECT_FALSE(std::filesystem::exists(folder / "new/sub/fluidsim.cfg.tmp"));

  /* An unwritable stored directory falls back to the default beside the document. */
  FluidObject *domain = domain_in(dir);
  add(FLUID_TYPE_FLUID);
  const std::string document = (folder / "scene.quorv").string();
  char saved_document[sizeof(QKE_globals.document_path)];
  // The document path is global, so the whole buffer is saved here and put back at the end for the
  // tests that follow.
  std::memcpy(saved_document, QKE_globals.document_path, sizeof(saved_document));
  std::snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s",
                document.c_str());
  char out[QVI_PATH_MAX];
  int replaced = 0;
  ASSERT_EQ(fluid_bake_output_dir(&domain->ob, out, &replaced, &wm.reports), 1);
  EXPECT_EQ(replaced, 1);
  // The fallback is built from the document's folder, its name without the extension and the
  // domain's full ID name, with an underscore after each of the names.
  EXPECT_EQ(std::string(out), (folder / "fluidsimdata/scene_OBDomain_").string());

  /* A directory too long for the solver's names is refused, not cut. */
  const std::string long_dir = folder.string() + "/" + std::string(230 - folder.string().size(), 'd') + "/";
  std::snprintf(domain->fss.surfdataPath, sizeof(domain->fss.surfdataPath), "%s",
                long_dir.c_str());
  EXPECT_EQ(fluid_bake_output_dir(&domain->ob, out, &replaced, &wm.reports), 0);
  EXPECT_NE(last_report().find("too long"), std::string::npos) << last_report();
  std::memcpy(QKE_globals.document_path, saved_document, sizeof(saved_document));
}

TEST_F(PhysicsOps, RegistrationFollowsTheFixedOrder)
{
  // The types registered by the set-up are dropped first, so that each name found below comes from
  // the registration call under test.
  WM_operatortypes_free_all();
  ED_physics_register_operators();
  for (const char *idname :
       {"PARTICLE_OT_select_all", "PARTICLE_OT_dupliob_move_down", "BOID_OT_state_move_down",
        "FLUID_OT_bake", "PTCACHE_OT_bake_all", "PTCACHE_OT_remove", "OBJECT_OT_particle_system_add"})
  {
    EXPECT_NE(WM_operatortype_lookup_silent(idname), nullptr) << idname;
  }
  wmOperatorType *del = WM_operatortype_lookup_silent("BOID_OT_state_del");
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->tip, nullptr) << "the window manager's default description shows";
}

}  // namespace
