/* Boid settings, states and rules through the data-access layer: refinement by rule type, the
 * rule path, the current state and rule chosen by index, and the reset updates. */
#include "rna_data_fixture.h"

#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "object_types.h"
#include "particle_types.h"

// The fixture builds one set of boid settings with three states, of which the middle one holds the
// rules goal, separate and flock at indices 0, 1 and 2. The records are members linked into the
// lists by address, so they stay valid for the whole test and are not freed one by one. An object
// serves as the owning ID of the pointers made from them.
class RNABoidTest : public RNADataTest {
 protected:
  BoidSettings boids = {};
  BoidState states[3] = {};
  BoidRuleGoalAvoid goal = {};
  BoidRule separate = {}, flock = {};
  PointerRNA settings = {};
  Object *owner = nullptr;

  void SetUp() override
  {
    RNADataTest::SetUp();
    owner = QKE_object_create_bare(OB_EMPTY, "Flock");
    for (BoidState &state : states) {
      QVI_list_push_back(&boids.states, &state);
    }
    // The goal rule is a larger record that starts from a common BoidRule, and that inner part is
    // what goes into the list. It is given a name because the rule path is built from it.
    goal.rule.type = BOID_RULE_GOAL;
    QVI_str_copy_bounded(goal.rule.name, "Goal", sizeof(goal.rule.name));
    separate.type = BOID_RULE_SEPARATE;
    flock.type = BOID_RULE_FLOCK;
    for (BoidRule *rule : {&goal.rule, &separate, &flock}) {
      QVI_list_push_back(&states[1].rules, rule);
    }
    RNA_pointer_make(&owner->id, RNA_struct_find("BoidSettings"), &boids, &settings);
  }

  // Starts from the general "BoidRule" and lets RNA_pointer_make refine it by the rule's type
  // number, so callers get the specific type back.
  PointerRNA rule_ptr(BoidRule *rule)
  {
    PointerRNA ptr;
    RNA_pointer_make(&owner->id, RNA_struct_find("BoidRule"), rule, &ptr);
    return ptr;
  }
};

TEST_F(RNABoidTest, RulesRefineByTypeWithSeparateAndFlockPlain)
{
  // Types 4, 5 and the unlisted 40 stay plain "BoidRule".
  const struct {
    int type;
    const char *expected;
  } cases[] = {
      {1, "BoidRuleGoal"},         {2, "BoidRuleAvoid"},        {3, "BoidRuleAvoidCollision"},
      {4, "BoidRule"},             {5, "BoidRule"},             {6, "BoidRuleFollowLeader"},
      {7, "BoidRuleAverageSpeed"}, {8, "BoidRuleFight"},        {40, "BoidRule"},
  };
  // One plain record is reused for all types. It has no room for the extra fields of the refined
  // ones, so the loop looks at the pointer's type and reads no property through it.
  BoidRule rule = {};
  for (const auto &c : cases) {
    rule.type = c.type;
    PointerRNA ptr = rule_ptr(&rule);
    EXPECT_STREQ(RNA_struct_identifier_get(ptr.type), c.expected) << c.type;
  }
  PointerRNA plain = rule_ptr(&separate);
  EXPECT_EQ(RNA_struct_lookup_property(&plain, "predict"), nullptr);
  EXPECT_NE(RNA_struct_lookup_property(&plain, "on_land"), nullptr);
  // The type of a rule decides how its record is read, and it cannot be edited through the
  // property.
  EXPECT_FALSE(RNA_property_is_editable(&plain, RNA_struct_lookup_property(&plain, "type")));
}

TEST_F(RNABoidTest, RulePathIsRelativeToItsState)
{
  PointerRNA ptr = rule_ptr(&goal.rule);
  // The path starts at the state's "rules" and picks the rule by its quoted name. The string is
  // allocated, and the caller frees it.
  char *path = RNA_path_from_id_to_struct_build(&ptr);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "rules[\"Goal\"]");
  MEM_free_block(path);
}

TEST_F(RNABoidTest, CurrentStateAndRuleFollowTheIndex)
{
  // No state is flagged yet, so there is no current state, although the index reads 0. An index of
  // 0 alone therefore does not mean that the first state is current.
  EXPECT_EQ(RNA_pointer_get(&settings, "active_boid_state").data, nullptr);
  EXPECT_EQ(RNA_int_get(&settings, "active_boid_state_index"), 0);
  RNA_int_set(&settings, "active_boid_state_index", 1);
  EXPECT_EQ(RNA_pointer_get(&settings, "active_boid_state").data, &states[1]);
  EXPECT_EQ(RNA_int_get(&settings, "active_boid_state_index"), 1);
  // The choice is kept as a flag in the states themselves. Both neighbours must be 0 for the OR to
  // be 0, so exactly the chosen state is marked.
  EXPECT_EQ(states[0].flag | states[2].flag, 0);

  PointerRNA state;
  RNA_pointer_make(&owner->id, RNA_struct_find("BoidState"), &states[1], &state);
  RNA_int_set(&state, "active_boid_rule_index", 0);
  // Index 0 in the middle state is the goal rule, and the pointer comes back refined to its
  // specific type.
  PointerRNA rule = RNA_pointer_get(&state, "active_boid_rule");
  EXPECT_EQ(rule.data, &goal.rule);
  EXPECT_STREQ(RNA_struct_identifier_get(rule.type), "BoidRuleGoal");
  PropertyRNA *index = RNA_struct_lookup_property(&state, "active_boid_rule_index");
  int min = 0, max = 0;
  RNA_property_int_hard_range(&state, index, &min, &max);
  // The upper limit follows the length of the rule list: three rules give a highest index of 2.
  EXPECT_EQ(max, 2);
}

TEST_F(RNABoidTest, ChangesResetTheParticleSystems)
{
  RNA_notifier_record_clear();
  // Values above the limit are cut, here from 500 to 100. The notifier comes from the update that
  // follows, not from the write.
  RNA_float_set(&settings, "health", 500.0f);
  EXPECT_FLOAT_EQ(boids.health, 100.0f);
  RNA_property_update_with_main(QKE_globals.main, nullptr, &settings,
                                RNA_struct_lookup_property(&settings, "health"));
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x05190000u);
}
