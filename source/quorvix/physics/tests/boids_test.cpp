/* Boids: settings, states and rules, the rules' answers, the brain and the body. */
#include <gtest/gtest.h>

#include <cmath>

#include "MEM_guardedalloc.h"
#include "QKE_boids.h"
#include "QKE_particle.h"
#include "QKE_particle_fluid_sph.h"
#include "QKE_particle_simulation.h"
#include "QKE_particle_system.h"
#include "QVI_kdtree.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"
#include "physics_test_scene.h"

namespace {

/* n boids of one system with default boid settings (one state, no rules), in the air, at rest at
 * the given places, heading +x, full health. */
struct TestBoids {
  // The simulation context, the step context and the particles hold pointers into this object's
  // own members, so a TestBoids has to stay where it was built: a copy would still point into the
  // first one.
  TestScene scene;
  TestObject o;
  TestParticles tp;
  BoidSettings *boids = nullptr;
  // Each particle's boid pointer refers to an element here, so the vector must not grow or shrink
  // once the constructor has run.
  std::vector<BoidParticle> records;
  ParticleSimContext sim = {};
  BoidStepContext bbd = {};
  explicit TestBoids(int n) : tp(n)
  {
    tp.part.phystype = PART_PHYS_BOIDS;
    boids = MEM_calloc_struct<BoidSettings>("Boid Settings");
    QKE_boid_settings_defaults(boids);
    tp.part.boids = boids;
    records.resize(size_t(n));
    for (int p = 0; p < n; p++) {
      ParticleData &pa = tp.particles[size_t(p)];
      pa.boid = &records[size_t(p)];
      pa.boid->data.health = boids->health;
      pa.prev_state.ave[0] = pa.state.ave[0] = 1.0f;
    }
    tp.attach(o.ob);
    scene.add(o);
    sim.scene = &scene.scene;
    sim.ob = &o.ob;
    sim.psys = &tp.psys;
    bbd.sim = &sim;
    bbd.part = &tp.part;
    // The expected numbers below rest on this step length: speed 1 moves a boid 0.04 in one step,
    // and a strength of 0.1 costs an enemy 0.004 health.
    bbd.timestep = 0.04f;
    bbd.cfra = 2.0f;
    bbd.dfra = 1.0f;
  }
  ~TestBoids()
  {
    // Only the tree and the settings need freeing by hand; the records go with their vector. Rules
    // pushed into a state are left to the settings, while a rule kept outside any state is freed
    // by the test that made it.
    QVI_kdtree_delete(tp.psys.tree);
    QKE_boid_settings_free(boids);
  }
  ParticleData &pa(int p) { return tp.particles[size_t(p)]; }
  // Sets the current and the previous state alike, so the boid has not moved between them.
  // Velocity and heading are left as they were.
  void place(int p, float x, float y, float z = 0.0f)
  {
    const float co[3] = {x, y, z};
    QVI_v3_copy(pa(p).state.co, co);
    QVI_v3_copy(pa(p).prev_state.co, co);
  }
  // Neighbour searches use this tree, so call it after the last place() and before a rule that
  // looks for other boids.
  void tree() { QKE_particle_tree_update(&tp.psys, bbd.cfra); }
  // Makes a state, marks it current and hands it to the settings. Call it once per TestBoids, as a
  // second call would leave two states marked current. Ruleset 1 is the random one.
  BoidState *state(int ruleset = 0)
  {
    BoidState *st = QKE_boid_state_new(boids);
    st->ruleset_type = ruleset;
    st->flag |= BOIDSTATE_CURRENT;
    QVI_list_push_back(&boids->states, st);
    return st;
  }
  // A snapshot of the limits for the boid's present health and mode; take it again after changing
  // either.
  BoidValues values(int p)
  {
    BoidValues val;
    QKE_boid_values_get(boids, &pa(p), &val);
    return val;
  }
};

}  // namespace

/* ---------------------------------------------------------------------- */
/* Settings                                                                */

TEST(BoidSettings, SwitchingToBoidsMakesOneStateWithSeparateAndFlock)
{
  TestScene scene;
  TestObject o;
  TestParticles tp(3);
  tp.part.phystype = PART_PHYS_BOIDS;
  ParticleSimContext sim = {&scene.scene, &o.ob, &tp.psys, &tp.psmd, nullptr};
  QKE_particlesystem_physics_changed(&sim);
  BoidSettings *boids = tp.part.boids;
  ASSERT_NE(boids, nullptr);
  EXPECT_FLOAT_EQ(boids->air_max_speed, 10.0f);
  // Flight is the only option set by default, so the tests with walkers have to add
  // BOID_ALLOW_LAND themselves.
  EXPECT_EQ(boids->options, BOID_ALLOW_FLIGHT);
  BoidState *first = static_cast<BoidState *>(boids->states.first);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "State");
  EXPECT_EQ(first->id, 0);
  EXPECT_EQ(QKE_boid_state_current(boids), first);
  BoidRule *rule = static_cast<BoidRule *>(first->rules.first);
  ASSERT_NE(rule, nullptr);
  EXPECT_STREQ(rule->name, "Separate");
  EXPECT_EQ(rule->flag, BOIDRULE_CURRENT | BOIDRULE_IN_AIR | BOIDRULE_ON_LAND);
  ASSERT_NE(rule->next, nullptr);
  EXPECT_STREQ(rule->next->name, "Flock");
  EXPECT_NE(tp.particles[2].boid, nullptr);

  // The new state takes its name and id from those already in the settings, here one with id 0,
  // but it is not linked into their list. That is why it is freed directly below.
  BoidState *next = QKE_boid_state_new(boids);
  EXPECT_STREQ(next->name, "State 1");
  EXPECT_EQ(next->id, 1);
  EXPECT_FLOAT_EQ(next->rule_fuzziness, 0.5f);
  EXPECT_EQ(next->channels, -1);
  MEM_free_block(next);

  /* Away from boids the records go. */
  tp.part.phystype = PART_PHYS_NEWTON;
  // Only the per-particle records are dropped by the switch. The settings survive it and are freed
  // by the test.
  QKE_particlesystem_physics_changed(&sim);
  EXPECT_EQ(tp.particles[0].boid, nullptr);
  QKE_boid_settings_free(boids);
}

TEST(BoidSettings, RulesByType)
{
  const struct {
    int type;
    const char *name;
  } cases[] = {{1, "Goal"},         {2, "Avoid"}, {3, "Avoid Collision"}, {4, "Separate"},
               {5, "Flock"},        {6, "Follow Leader"}, {7, "Average Speed"}, {8, "Fight"}};
  for (const auto &c : cases) {
    BoidRule *rule = QKE_boid_rule_new(c.type);
    ASSERT_NE(rule, nullptr);
    EXPECT_STREQ(rule->name, c.name);
    EXPECT_EQ(rule->type, c.type);
    MEM_free_block(rule);
  }
  // The values just outside the valid range 1 to 8, and a negative one, give null instead of a
  // rule of some default type.
  for (int type : {0, -1, 9}) {
    EXPECT_EQ(QKE_boid_rule_new(type), nullptr) << type;
  }
  // A rule is allocated as the larger struct of its type, which begins with the common BoidRule,
  // so the cast gives access to the type's own fields.
  BoidRule *fight = QKE_boid_rule_new(BOID_RULE_FIGHT);
  EXPECT_FLOAT_EQ(reinterpret_cast<BoidRuleFight *>(fight)->flee_distance, 100.0f);
  MEM_free_block(fight);
  BoidRule *ac = QKE_boid_rule_new(BOID_RULE_AVOID_COLLISION);
  EXPECT_FLOAT_EQ(reinterpret_cast<BoidRuleAvoidCollision *>(ac)->look_ahead, 2.0f);
  MEM_free_block(ac);
}

TEST(BoidSettings, HalfHealthFliesAtHalfSpeedAndTurnsAtHalfRate)
{
  TestBoids b(1);
  b.pa(0).boid->data.health = 0.5f;
  BoidValues val = b.values(0);
  // Health scales the limits: 10 * 0.5 = 5 for the speed, and 0.5 * pi * 0.5, about 0.785, for the
  // turn rate.
  EXPECT_FLOAT_EQ(val.max_speed, 5.0f);
  EXPECT_FLOAT_EQ(val.max_acc, 2.5f);
  EXPECT_FLOAT_EQ(val.max_ave, float(0.5 * 3.141592653589793 * 0.5));
  EXPECT_EQ(val.jump_speed, 0.0f);
  // The mode selects which set of limits applies. On land the jump speed counts too and is scaled
  // like the rest, 2 * 0.5 = 1, while in the air it is 0.
  b.pa(0).boid->data.mode = BOID_MODE_LAND;
  b.boids->land_jump_speed = 2.0f;
  val = b.values(0);
  EXPECT_FLOAT_EQ(val.max_speed, 2.5f);
  EXPECT_FLOAT_EQ(val.jump_speed, 1.0f);
}

TEST(BoidSettings, LeaderLocationsMoveOnOncePerStep)
{
  TestBoids b(1);
  BoidState *st = b.state();
  BoidRuleFollowLeader *flbr = reinterpret_cast<BoidRuleFollowLeader *>(
      QKE_boid_rule_new(BOID_RULE_FOLLOW_LEADER));
  QVI_list_push_back(&st->rules, flbr);
  TestObject leader;
  leader.ob.obmat[3][0] = 3.0f;
  flbr->ob = &leader.ob;
  flbr->loc[0] = 1.0f;
  // The first call for a time shifts the location: the old loc 1 becomes oloc, and the object's x
  // of 3 becomes loc. The second call has the same time, so the object's move to 5 is not taken
  // up. Without that, repeated calls within a step would lose the location of the step before.
  QKE_boid_rules_precalc(&b.tp.part, 2.0f);
  EXPECT_EQ(flbr->oloc[0], 1.0f);
  EXPECT_EQ(flbr->loc[0], 3.0f);
  leader.ob.obmat[3][0] = 5.0f;
  QKE_boid_rules_precalc(&b.tp.part, 2.0f);
  EXPECT_EQ(flbr->loc[0], 3.0f);
}

/* ---------------------------------------------------------------------- */
/* Rules                                                                   */

TEST(BoidRules, AGoalWithoutObjectOrFieldGivesNoAnswer)
{
  TestBoids b(1);
  BoidRule *goal = QKE_boid_rule_new(BOID_RULE_GOAL);
  BoidValues val = b.values(0);
  // The rule has no object and the system has no effectors, so there is nothing to head for and
  // the rule reports 0.
  EXPECT_EQ(QKE_boid_rule_goal_avoid(goal, &b.bbd, &val, &b.pa(0)), 0);
  MEM_free_block(goal);
}

TEST(BoidRules, OfTwoEqualGoalFieldsTheNearerWins)
{
  TestBoids b(1);
  TestObject far_ob, near_ob;
  far_ob.ob.obmat[3][0] = -5.0f;
  near_ob.ob.obmat[3][1] = 2.0f;
  PartDeflect pd = {};
  pd.forcefield = PFIELD_BOID;
  // Both effectors share this field, so their strengths are equal and only the distance, 5 against
  // 2, can decide between them.
  pd.f_strength = -1.0f; /* goals attract */
  EffectorCache effs[2] = {};
  TestObject *obs[2] = {&far_ob, &near_ob};
  ListBase list = {nullptr, nullptr};
  for (int i = 0; i < 2; i++) {
    effs[i].object = &obs[i]->ob;
    effs[i].field = &pd;
    memcpy(effs[i].obmat, obs[i]->ob.obmat, sizeof(effs[i].obmat));
    QVI_list_push_back(&list, &effs[i]);
  }
  b.tp.psys.effectors = &list;
  BoidRule *goal = QKE_boid_rule_new(BOID_RULE_GOAL);
  BoidValues val = b.values(0);
  ASSERT_EQ(QKE_boid_rule_goal_avoid(goal, &b.bbd, &val, &b.pa(0)), 1);
  // The wanted place is an offset from the boid. It sits at the origin, so the offset equals the
  // near object's position (0, 2), and the speed is the full maximum of 10.
  EXPECT_FLOAT_EQ(b.bbd.wanted_co[1], 2.0f);
  EXPECT_FLOAT_EQ(b.bbd.wanted_co[0], 0.0f);
  EXPECT_FLOAT_EQ(b.bbd.wanted_speed, 10.0f);
  /* Avoid ignores fields weaker than its fear factor. */
  pd.f_strength = 0.5f;
  BoidRule *avoid = QKE_boid_rule_new(BOID_RULE_AVOID);
  // The strength of 0.5, shared by both fields, is below this factor of 1, so neither field is
  // feared and the rule gives no answer.
  reinterpret_cast<BoidRuleGoalAvoid *>(avoid)->fear_factor = 1.0f;
  EXPECT_EQ(QKE_boid_rule_goal_avoid(avoid, &b.bbd, &val, &b.pa(0)), 0);
  // The list and its effectors are locals that are destroyed before b, so the system must let go
  // of them here.
  b.tp.psys.effectors = nullptr;
  MEM_free_block(goal);
  MEM_free_block(avoid);
}

TEST(BoidRules, FlockNeedsTwoResults)
{
  TestBoids b(1);
  b.tree();
  BoidRule *flock = QKE_boid_rule_new(BOID_RULE_FLOCK);
  BoidValues val = b.values(0);
  // A lone boid finds only itself in the tree. That is one result, too few for a flock.
  EXPECT_EQ(QKE_boid_rule_flock(flock, &b.bbd, &val, &b.pa(0)), 0);
  MEM_free_block(flock);

  TestBoids two(2);
  two.place(1, 1.0f, 0.0f);
  two.pa(1).prev_state.vel[1] = 2.0f;
  two.tree();
  flock = QKE_boid_rule_new(BOID_RULE_FLOCK);
  val = two.values(0);
  ASSERT_EQ(QKE_boid_rule_flock(flock, &two.bbd, &val, &two.pa(0)), 1);
  // With one neighbour the answer is its offset plus its velocity relative to the resting boid:
  // (1, 0) + (0, 2) = (1, 2).
  EXPECT_FLOAT_EQ(two.bbd.wanted_co[0], 1.0f);
  EXPECT_FLOAT_EQ(two.bbd.wanted_co[1], 2.0f);
  MEM_free_block(flock);
}

TEST(BoidRules, WithoutALeaderObjectEveryFifthBoidLeadsAndTheOthersFollow)
{
  TestBoids b(12);
  for (int p = 0; p < 12; p++) {
    b.place(p, float(p), 3.0f * float(p)); /* rows far apart: nobody blocks anybody */
    b.pa(p).prev_state.vel[0] = 1.0f;
  }
  BoidRuleFollowLeader *flbr = reinterpret_cast<BoidRuleFollowLeader *>(
      QKE_boid_rule_new(BOID_RULE_FOLLOW_LEADER));
  flbr->queue_size = 5;
  BoidValues val = b.values(7);
  // With a queue of 5, the boids whose index is a multiple of 5 lead. They follow nobody, so the
  // rule gives no answer for them.
  for (int leader : {0, 5, 10}) {
    EXPECT_EQ(QKE_boid_rule_follow_leader(&flbr->rule, &b.bbd, &val, &b.pa(leader)), 0);
  }
  const struct {
    int options, followed;
  } cases[] = {{0, 5}, {1, 6}};
  // Boid 7 belongs to the queue led by 5. Option 0 makes it follow that leader directly, option 1
  // the boid just ahead of it in the queue, 6.
  for (const auto &c : cases) {
    flbr->options = c.options;
    ASSERT_EQ(QKE_boid_rule_follow_leader(&flbr->rule, &b.bbd, &val, &b.pa(7)), 1);
    /* One time unit behind the followed boid. */
    const ParticleKey &t = b.pa(c.followed).prev_state;
    EXPECT_FLOAT_EQ(b.bbd.wanted_co[0], t.co[0] - 1.0f - 7.0f) << c.options;
    EXPECT_FLOAT_EQ(b.bbd.wanted_co[1], t.co[1] - 21.0f) << c.options;
  }
  MEM_free_block(flbr);
}

TEST(BoidRules, AFighterNotFacingItsEnemyDoesNoDamageButDrawsItsRandomValue)
{
  TestBoids own(1), enemy(1);
  enemy.place(0, 0.5f, 0.0f);
  own.pa(0).prev_state.ave[0] = -1.0f; /* facing away */
  own.tree();
  enemy.tree();
  ParticleTarget pt = {};
  pt.ob = &enemy.o.ob;
  pt.psys = 1;
  pt.mode = 2;
  QVI_list_push_back(&own.tp.psys.targets, &pt);
  BoidRule *fight = QKE_boid_rule_new(BOID_RULE_FIGHT);
  BoidValues val = own.values(0);

  // Finds the second value of the sequence, then seeds again. If the rule draws exactly one value,
  // the next draw afterwards is that second value; drawing none would give the first, and would
  // shift the sequence for whatever draws later.
  QVI_rand_global_seed(7);
  QVI_rand_global_float();
  const float second = QVI_rand_global_float();
  QVI_rand_global_seed(7);
  ASSERT_EQ(QKE_boid_rule_fight(fight, &own.bbd, &val, &own.pa(0)), 1);
  EXPECT_EQ(QVI_rand_global_float(), second);
  EXPECT_FLOAT_EQ(enemy.pa(0).boid->data.health, 1.0f);
  EXPECT_EQ(own.bbd.wanted_speed, 0.0f);

  /* Facing it, the enemy loses strength * timestep with full accuracy. */
  own.pa(0).prev_state.ave[0] = 1.0f;
  ASSERT_EQ(QKE_boid_rule_fight(fight, &own.bbd, &val, &own.pa(0)), 1);
  // The loss is 0.1 * 0.04 = 0.004, which leaves a health of 0.996.
  EXPECT_FLOAT_EQ(enemy.pa(0).boid->data.health, 1.0f - 0.1f * 0.04f);
  // The target is a local that is destroyed before own, so it is unlinked while it still exists.
  own.tp.psys.targets = {nullptr, nullptr};
  MEM_free_block(fight);
}

/* ---------------------------------------------------------------------- */
/* Brain and body                                                          */

TEST(BoidBrain, ZeroHealthMarksTheBoidDyingWithoutMovingIt)
{
  TestBoids b(1);
  b.state();
  b.pa(0).boid->data.health = 0.0f;
  b.place(0, 1.0f, 2.0f, 3.0f);
  // Deciding only marks the boid as dying; it is the full dynamics step, tested at the end, that
  // leaves it dead.
  QKE_boid_decide(&b.bbd, 0, &b.pa(0));
  EXPECT_EQ(b.pa(0).alive, PARS_DYING);
  EXPECT_EQ(b.pa(0).state.co[2], 3.0f);
}

TEST(BoidBrain, TheRandomRulesetAppliesOneRepeatableRule)
{
  TestBoids b(1);
  BoidState *st = b.state(1);
  /* Without rules nothing is applied. */
  QKE_boid_decide(&b.bbd, 0, &b.pa(0));
  EXPECT_EQ(b.bbd.wanted_speed, 0.0f);
  // The speeds are fractions of the maximum of 10, so each rule gives its own wanted speed, 1, 2
  // or 3, and the result shows that one rule alone was applied.
  for (float speed : {0.1f, 0.2f, 0.3f}) {
    BoidRuleAverageSpeed *r = reinterpret_cast<BoidRuleAverageSpeed *>(
        QKE_boid_rule_new(BOID_RULE_AVERAGE_SPEED));
    r->speed = speed;
    QVI_list_push_back(&st->rules, r);
  }
  QKE_boid_decide(&b.bbd, 0, &b.pa(0));
  const float first = b.bbd.wanted_speed;
  const bool one_of = fabsf(first - 1.0f) < 1e-5f || fabsf(first - 2.0f) < 1e-5f ||
                      fabsf(first - 3.0f) < 1e-5f;
  EXPECT_TRUE(one_of) << first;
  // The same boid at the same frame has to pick the same rule again, or repeated runs would
  // differ.
  QKE_boid_decide(&b.bbd, 0, &b.pa(0));
  EXPECT_EQ(b.bbd.wanted_speed, first);
}

TEST(BoidBrain, AWalkerLiftsOffOnlyWhenHeadingWhereItWantsToGo)
{
  /* The goal is up and off to the side at angle a from the heading (+x). */
  const struct {
    float angle_cos, fuzziness;
    short mode;
  } cases[] = {
      {0.96f, 0.0f, BOID_MODE_LIFTOFF},
      {0.94f, 0.0f, BOID_MODE_LAND},
      {0.64f, 0.5f, BOID_MODE_LIFTOFF}, /* 0.95 / 1.5 = 0.633 */
      {0.62f, 0.5f, BOID_MODE_LAND},
  };
  // Lift-off needs a heading cosine above 0.95 / (1 + fuzziness). The cases lie just either side
  // of that limit, 0.95 without fuzziness and 0.633 with 0.5.
  for (const auto &c : cases) {
    TestBoids b(1);
    BoidState *st = b.state();
    st->rule_fuzziness = c.fuzziness;
    b.boids->options |= BOID_ALLOW_LAND;
    b.pa(0).boid->data.mode = BOID_MODE_LAND;
    TestObject goal_ob;
    // The sine that belongs to the cosine puts the goal 10 units away in the plane: for 0.96 it is
    // at (9.6, 2.8), and 1 unit up so that the boid has a reason to leave the ground.
    const float s = sqrtf(1.0f - c.angle_cos * c.angle_cos);
    goal_ob.ob.obmat[3][0] = 10.0f * c.angle_cos;
    goal_ob.ob.obmat[3][1] = 10.0f * s;
    goal_ob.ob.obmat[3][2] = 1.0f;
    BoidRuleGoalAvoid *goal = reinterpret_cast<BoidRuleGoalAvoid *>(
        QKE_boid_rule_new(BOID_RULE_GOAL));
    goal->ob = &goal_ob.ob;
    QVI_list_push_back(&st->rules, goal);
    QKE_boid_decide(&b.bbd, 0, &b.pa(0));
    EXPECT_EQ(b.pa(0).boid->data.mode, c.mode) << c.angle_cos << " " << c.fuzziness;
  }
}

TEST(BoidBody, WithoutCollidersTheGroundIsThePlaneZeroUnderTheBoid)
{
  TestBoids b(1);
  b.place(0, 1.0f, 2.0f, 7.0f);
  float co[3], nor[3];
  // Null means that no collider was hit; the point and the normal are filled in all the same, so a
  // caller can use them without checking the result.
  EXPECT_EQ(QKE_boid_find_ground(&b.pa(0), &b.bbd, co, nor), nullptr);
  EXPECT_EQ(co[0], 1.0f);
  EXPECT_EQ(co[1], 2.0f);
  EXPECT_EQ(co[2], 0.0f);
  EXPECT_EQ(nor[2], 1.0f);
}

TEST(BoidBody, WalkersAreDampedByAFifthOfTheDampingFactor)
{
  TestBoids b(1);
  b.boids->options |= BOID_ALLOW_LAND;
  b.tp.part.dampfac = 0.5f;
  b.pa(0).boid->data.mode = BOID_MODE_LAND;
  // Standing height is size * height, 0.05 here. Started there, the boid is already on the ground
  // and stays a walker.
  b.place(0, 0.0f, 0.0f, b.pa(0).size * b.boids->height);
  b.pa(0).prev_state.vel[0] = 1.0f;
  // The wanted direction and speed match the present velocity, so damping is the only thing that
  // can change the speed.
  b.bbd.wanted_co[0] = 1.0f;
  b.bbd.wanted_speed = 1.0f;
  QKE_boid_integrate(&b.bbd, &b.pa(0));
  EXPECT_EQ(b.pa(0).boid->data.mode, BOID_MODE_LAND);
  // A fifth of 0.5 is 0.1, so the speed drops from 1 to 0.9. The move is still made with the
  // undamped speed, 1 * 0.04 = 0.04.
  EXPECT_NEAR(b.pa(0).state.vel[0], 0.9f, 1e-6f);
  EXPECT_NEAR(b.pa(0).state.co[0], 0.04f, 1e-6f);
  EXPECT_NEAR(b.pa(0).state.co[2], 0.05f, 1e-6f);
}

TEST(BoidBody, FallingBoidsKeepTheirHeading)
{
  TestBoids b(1);
  // Assigned, not added, so that flight is ruled out: a boid 5 units up that cannot fly has to
  // fall.
  b.boids->options = BOID_ALLOW_LAND;
  b.scene.scene.physics_settings.flag |= PHYS_GLOBAL_GRAVITY;
  b.scene.scene.physics_settings.gravity[2] = -9.81f;
  b.place(0, 0.0f, 0.0f, 5.0f);
  b.pa(0).prev_state.vel[1] = 3.0f;
  QKE_boid_integrate(&b.bbd, &b.pa(0));
  EXPECT_EQ(b.pa(0).boid->data.mode, BOID_MODE_FALL);
  // The boid moves along y but goes on facing +x, as falling does not turn it towards its
  // velocity.
  EXPECT_EQ(b.pa(0).state.ave[0], 1.0f);
  EXPECT_LT(b.pa(0).state.vel[2], 0.0f);
}

TEST(BoidBrain, TheDynamicsStepLetsABoidWithoutHealthDieWhereItIs)
{
  TestBoids b(2);
  b.state();
  b.place(0, 1.0f, 0.0f, 2.0f);
  b.place(1, 5.0f, 0.0f, 2.0f);
  b.pa(0).boid->data.health = 0.0f;
  // Set in both states, so the boid starts out moving whichever of the two the step reads.
  b.pa(1).prev_state.vel[0] = b.pa(1).state.vel[0] = 1.0f;
  b.tp.psys.cfra = 1.0f;
  QKE_particle_dynamics_step(&b.sim, 2.0f);
  // Dying and death both happen within this one step. The healthy second boid shows that the step
  // did move the system.
  EXPECT_EQ(b.pa(0).alive, PARS_DEAD);
  EXPECT_EQ(b.pa(0).state.co[0], 1.0f);
  EXPECT_EQ(b.pa(1).alive, PARS_ALIVE);
  EXPECT_GT(b.pa(1).state.co[0], 5.0f);
}
