/* Boid physics of particle settings: the settings ("BoidSettings"), their states
 * ("BoidState") and each state's rules ("BoidRule", refined by type into six kinds). Changes
 * reset the particle systems that use the settings. */
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cstdio>
#include <initializer_list>

#ifdef RNA_RUNTIME

#include "QVI_string.h"

#include "particle_types.h"

// Publishes boid settings, states and rules as RNA structs, with runtime callbacks in the
// RNA_RUNTIME branch and struct definitions in the other. The definitions name their callbacks by
// string, so a rename must be made on both sides. Settings hold a list of states, each state holds
// a list of rules, and both lists get a current entry and index from the same helper. A generic
// rule pointer is narrowed here by its stored type: type 6 gives the follow-leader struct, while 4
// (separate) and 5 (flock) have no struct of their own and stay plain BoidRule.
static StructRNA *rna_BoidRule_refine(PointerRNA *ptr)
{
  switch (static_cast<BoidRule *>(ptr->data)->type) {
  case BOID_RULE_GOAL:
    return &RNA_BoidRuleGoal;
  case BOID_RULE_AVOID:
    return &RNA_BoidRuleAvoid;
  case BOID_RULE_AVOID_COLLISION:
    return &RNA_BoidRuleAvoidCollision;
  case BOID_RULE_FOLLOW_LEADER:
    return &RNA_BoidRuleFollowLeader;
  case BOID_RULE_AVERAGE_SPEED:
    return &RNA_BoidRuleAverageSpeed;
  case BOID_RULE_FIGHT:
    return &RNA_BoidRuleFight;
  default:
    return &RNA_BoidRule;
  }
}

// Builds the path of a rule relative to its state, using the collection name "rules" and the
// rule's name as key: a rule named "Flee" gives rules["Flee"]. The text is formatted in a stack
// buffer, so a duplicate has to be returned, and the caller owns it.
static char *rna_BoidRule_path(PointerRNA *ptr)
{
  char buf[64];
  snprintf(buf, sizeof(buf), "rules[\"%s\"]", static_cast<BoidRule *>(ptr->data)->name);
  return QVI_str_dup(buf);
}

// The first argument is the prefix of the generated accessors. The same text is passed to
// def_boid_active, which builds the callback names from it, so the two spellings must stay equal.
RNA_LIST_CURRENT_ACCESSORS(BoidSettings_active_boid_state, BoidSettings, states, BoidState,
                           RNA_BoidState)
RNA_LIST_CURRENT_ACCESSORS(BoidState_active_boid_rule, BoidState, rules, BoidRule, RNA_BoidRule)

#else

static const char *const BOID_RESET = "rna_particle_update_reset";
// Used for the rules' object pointers; the plain numeric and boolean rows use BOID_RESET.
static const char *const BOID_RESET_SORT = "rna_particle_update_reset_sort";

// The numbers are the values kept in BoidRule.type, so renumbering an item changes the meaning of
// existing rules. A new kind with properties of its own needs an item here, a case in
// rna_BoidRule_refine and an entry in the kinds table below.
static const EnumPropertyItem boid_rule_type_items[] = {
    {1, "GOAL", 0, "Goal", "Go to assigned object or loudest assigned signal source"},
    {2, "AVOID", 0, "Avoid", "Get away from assigned object or loudest assigned signal source"},
    {3, "AVOID_COLLISION", 0, "Avoid Collision",
     "Maneuver to avoid collisions with other boids and deflector objects in near future"},
    {4, "SEPARATE", 0, "Separate", "Keep from going through other boids"},
    {5, "FLOCK", 0, "Flock", "Move to center of neighbors and match their velocity"},
    {6, "FOLLOW_LEADER", 0, "Follow Leader", "Follow a boid or assigned object"},
    {7, "AVERAGE_SPEED", 0, "Average Speed", "Maintain speed, flight level or wander"},
    {8, "FIGHT", 0, "Fight", "Go to closest enemy and attack when in range"},
    {0, nullptr, 0, nullptr, nullptr},
};

// FUZZY is 0, so a state whose ruleset_type is zeroed reads as fuzzy evaluation.
static const EnumPropertyItem boid_ruleset_items[] = {
    {0, "FUZZY", 0, "Fuzzy", ""},
    {1, "RANDOM", 0, "Random", ""},
    {2, "AVERAGE", 0, "Average", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

/* The current entry of a list, its index and the list itself. */
static void def_boid_active(StructRNA *srna, const char *prefix, const char *what,
                            const char *item_type, const char *ui_name, const char *index_id,
                            const char *index_name, const char *list, const char *list_ui_name)
{
  // The pointer to the current entry is computed by a callback and maps to no stored field.
  PropertyRNA *prop = RNA_def_property(srna, what, PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, item_type);
  // Only a getter is given. Together with the removed PF_EDITABLE flag, this leaves the index
  // property below as the way to select another entry.
  RNA_def_property_pointer_funcs(prop, rna_kept_callback_name("rna", prefix, "get"), nullptr,
                                 nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, ui_name, "");

  // The index is virtual as well: reading, writing and limiting it all go through the accessors
  // generated for the list, so pointer and index describe the same selection.
  prop = RNA_def_property(srna, index_id, PROP_INT, PROP_UNSIGNED);
  RNA_def_property_int_funcs(prop, rna_kept_callback_name("rna", prefix, "index_get"),
                             rna_kept_callback_name("rna", prefix, "index_set"),
                             rna_kept_callback_name("rna", prefix, "index_range"));
  // The fixed range only excludes negative values and spans the rest of a 32-bit int. The
  // index_range callback supplies the limits that depend on the list.
  RNA_def_property_range(prop, 0, 2147483647);
  RNA_def_property_ui_range(prop, 0, 10000, 1, 0);
  RNA_def_property_ui_text_set(prop, index_name, "");

  prop = RNA_def_property(srna, list, PROP_COLLECTION, PROP_NONE);
  // The same string serves as RNA identifier and as record member, so the exposed collection name
  // and the field name must be identical ("rules", "states"). No counter field is named.
  RNA_def_property_collection_sdna(prop, nullptr, list, nullptr);
  RNA_def_property_struct_type(prop, item_type);
  // The collection itself cannot be assigned; its entries remain reachable through it.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, list_ui_name, "");
}

static void rna_def_boid_rules(QuorvixRNA *root)
{
  // The base struct comes first because the six kinds below name it as their parent and inherit
  // its name, type, in_air and on_land.
  StructRNA *srna = RNA_def_struct(root, "BoidRule", nullptr);
  RNA_def_struct_ui_text_set(srna, "Boid Rule", "");
  RNA_def_struct_sdna(srna, "BoidRule");
  RNA_def_struct_refine_func(srna, "rna_BoidRule_refine");
  RNA_def_struct_path_func(srna, "rna_BoidRule_path");
  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Name", "");
  // Makes the name the lookup key of a rule, which the quoted form built by rna_BoidRule_path
  // relies on. It must run before prop is reused for the type.
  RNA_def_struct_name_property(srna, prop);
  prop = rna_def_field_enum(srna, "type", "type", boid_rule_type_items, "Type", nullptr);
  // The items start at 1, so a default of 0 would match none of them; 1 is GOAL.
  RNA_def_property_enum_default(prop, 1);
  // The type decides which record the rule's memory is read as. Changing it on an existing rule
  // would make, for example, a goal record be read as a fight record, so it is read-only.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  static const SettingRow base[] = {
      {'b', "in_air", "flag", PROP_NONE, 0, 0, 0x4, "In Air"},
      {'b', "on_land", "flag", PROP_NONE, 0, 0, 0x8, "On Land"},
  };
  rna_def_field_rows(srna, ROWS(base), BOID_RESET);

  // One entry per refined struct: its RNA name, the record behind it, its label, whether it
  // targets an object, and its own rows. Goal and Avoid share the BoidRuleGoalAvoid record, so
  // "predict" is bit 0x1 of the same options field in both, and only Avoid exposes fear_factor.
  const struct {
    const char *identifier, *record, *ui_name;
    bool object;
    std::initializer_list<SettingRow> rows;
  } kinds[] = {
      {"BoidRuleGoal",
       "BoidRuleGoalAvoid",
       "Goal",
       true,
       {{'b', "predict", "options", PROP_NONE, 0, 0, 0x1, "Predict"}}},
      {"BoidRuleAvoid",
       "BoidRuleGoalAvoid",
       "Avoid",
       true,
       {{'f', "fear_factor", "fear_factor", PROP_NONE, 0, 100, 0, "Fear factor"},
        {'b', "predict", "options", PROP_NONE, 0, 0, 0x1, "Predict"}}},
      {"BoidRuleAvoidCollision",
       "BoidRuleAvoidCollision",
       "Avoid Collision",
       false,
       {{'b', "boids", "options", PROP_NONE, 0, 0, 0x1, "Boids"},
        {'b', "deflectors", "options", PROP_NONE, 0, 0, 0x2, "Deflectors"},
        {'f', "look_ahead", "look_ahead", PROP_NONE, 0, 100, 0, "Look ahead"}}},
      {"BoidRuleFollowLeader",
       "BoidRuleFollowLeader",
       "Follow Leader",
       true,
       {{'f', "distance", "distance", PROP_NONE, 0, 100, 0, "Distance"},
        {'b', "line", "options", PROP_NONE, 0, 0, 0x1, "Line"},
        {'i', "queue_size", "queue_size", PROP_NONE, 0, 100, 0, "Queue Size"}}},
      {"BoidRuleAverageSpeed",
       "BoidRuleAverageSpeed",
       "Average Speed",
       false,
       {{'f', "level", "level", PROP_NONE, 0, 1, 0, "Level"},
        {'f', "speed", "speed", PROP_NONE, 0, 1, 0, "Speed"},
        {'f', "wander", "wander", PROP_NONE, 0, 1, 0, "Wander"}}},
      {"BoidRuleFight",
       "BoidRuleFight",
       "Fight",
       false,
       {{'f', "distance", "distance", PROP_NONE, 0, 100, 0, "Fight Distance"},
        {'f', "flee_distance", "flee_distance", PROP_NONE, 0, 100, 0, "Flee Distance"}}},
  };
  // The row arrays behind the initializer lists live as long as kinds, which ends when this
  // function returns, so the rows are consumed inside the loop.
  for (const auto &k : kinds) {
    srna = RNA_def_struct(root, k.identifier, "BoidRule");
    RNA_def_struct_ui_text_set(srna, k.ui_name, "");
    RNA_def_struct_sdna(srna, k.record);
    // Passes the pointer and count by hand because ROWS is used for plain arrays and these rows
    // sit in an initializer list.
    rna_def_field_rows(srna, k.rows.begin(), int(k.rows.size()), BOID_RESET);
    if (k.object) {
      prop = rna_def_field_pointer(srna, "object", "ob", "Object", "Object");
      // Pointer properties are made editable explicitly. This one is also barred from animation,
      // and its update goes through the sorting reset.
      RNA_def_property_add_flag(prop, PF_EDITABLE);
      RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
      RNA_def_property_update(prop, 0, BOID_RESET_SORT);
    }
  }
}

static void rna_def_boid_state(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "BoidState", nullptr);
  RNA_def_struct_ui_text_set(srna, "Boid State", "Boid state for boid physics");
  RNA_def_struct_sdna(srna, "BoidState");
  // The prefix repeats the name given to RNA_LIST_CURRENT_ACCESSORS for the rules list; "rules" is
  // also the collection name that rna_BoidRule_path writes.
  def_boid_active(srna, "BoidState_active_boid_rule", "active_boid_rule", "BoidRule",
                  "Active Boid Rule", "active_boid_rule_index", "Active Boid Rule Index", "rules",
                  "Boid Rules");
  static const SettingRow rows[] = {
      {'f', "falloff", "falloff", PROP_NONE, 0, 10, 0, "Falloff"},
      {'f', "rule_fuzziness", "rule_fuzziness", PROP_NONE, 0, 1, 0, "Rule Fuzziness"},
      {'f', "volume", "volume", PROP_NONE, 0, 100, 0, "Volume"},
  };
  rna_def_field_rows(srna, ROWS(rows), BOID_RESET);
  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Name", "");
  // Registers the name as the key by which a state is identified in the settings' "states"
  // collection.
  RNA_def_struct_name_property(srna, prop);
  rna_def_field_enum(srna, "ruleset_type", "ruleset_type", boid_ruleset_items, "Rule Evaluation",
                     nullptr);
}

static void rna_def_boid_settings(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "BoidSettings", nullptr);
  RNA_def_struct_ui_text_set(srna, "Boid Settings", "Settings for boid physics");
  RNA_def_struct_sdna(srna, "BoidSettings");
  def_boid_active(srna, "BoidSettings_active_boid_state", "active_boid_state", "BoidState",
                  "Active Boid Rule", "active_boid_state_index", "Active Boid State Index",
                  "states", "Boid States");
  // Float rows give a minimum and maximum and leave the mask at 0; boolean rows leave the range at
  // 0 and give a mask. The three allow_ rows share the options field, so their bits must stay
  // distinct: options 0x5 means flight and climbing are allowed and land is not.
  static const SettingRow rows[] = {
      {'f', "accuracy", "accuracy", PROP_NONE, 0, 1, 0, "Accuracy"},
      {'f', "aggression", "aggression", PROP_NONE, 0, 100, 0, "Aggression"},
      {'f', "air_max_acc", "air_max_acc", PROP_NONE, 0, 1, 0, "Max Air Acceleration"},
      {'f', "air_max_ave", "air_max_ave", PROP_NONE, 0, 1, 0, "Max Air Angular Velocity"},
      {'f', "air_max_speed", "air_max_speed", PROP_NONE, 0, 100, 0, "Max Air Speed"},
      {'f', "air_min_speed", "air_min_speed", PROP_NONE, 0, 1, 0, "Min Air Speed"},
      {'f', "air_personal_space", "air_personal_space", PROP_NONE, 0, 10, 0, "Air Personal Space"},
      {'b', "allow_climb", "options", PROP_NONE, 0, 0, 0x4, "Allow Climbing"},
      {'b', "allow_flight", "options", PROP_NONE, 0, 0, 0x1, "Allow Flight"},
      {'b', "allow_land", "options", PROP_NONE, 0, 0, 0x2, "Allow Land"},
      {'f', "banking", "banking", PROP_NONE, 0, 2, 0, "Banking"},
      {'f', "health", "health", PROP_NONE, 0, 100, 0, "Health"},
      {'f', "height", "height", PROP_NONE, 0, 2, 0, "Height"},
      {'f', "land_jump_speed", "land_jump_speed", PROP_NONE, 0, 100, 0, "Jump Speed"},
      {'f', "land_max_acc", "land_max_acc", PROP_NONE, 0, 1, 0, "Max Land Acceleration"},
      {'f', "land_max_ave", "land_max_ave", PROP_NONE, 0, 1, 0, "Max Land Angular Velocity"},
      {'f', "land_max_speed", "land_max_speed", PROP_NONE, 0, 100, 0, "Max Land Speed"},
      {'f', "land_personal_space", "land_personal_space", PROP_NONE, 0, 10, 0,
       "Land Personal Space"},
      {'f', "land_stick_force", "land_stick_force", PROP_NONE, 0, 1000, 0, "Land Stick Force"},
      {'f', "landing_smoothness", "landing_smoothness", PROP_NONE, 0, 10, 0, "Landing Smoothness"},
      {'f', "range", "range", PROP_NONE, 0, 100, 0, "Range"},
      {'f', "strength", "strength", PROP_NONE, 0, 100, 0, "Strength"},
  };
  rna_def_field_rows(srna, ROWS(rows), BOID_RESET);
}

// Works from the innermost type outward: rules, then the states that list them, then the settings
// that list the states.
void RNA_def_boid(QuorvixRNA *root)
{
  rna_def_boid_rules(root);
  rna_def_boid_state(root);
  rna_def_boid_settings(root);
}

#endif
