/* Cloth settings through the data-access layer: the stiffness maxima, the collider friction, the
 * pre-roll restart, the vertex-group numbers, the rest shape key without shape keys, the
 * collision group's users and the paths through the cloth modifier. */
#include "rna_data_fixture.h"

#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_group.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "deform_types.h"
#include "group_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"

// Each check writes a cloth property through the access layer and reads the plain struct behind
// it. The two settings structs are members of the test object, and gtest builds that object anew
// for every test, so values start at zero. Their pointers name the object as owner ID, which is
// how a vertex group name or a modifier path can be resolved from settings that are linked to no
// modifier. A set and its update are separate calls: update() runs the step that follows a write,
// and tests of restarts and notifiers need it.
class RNAClothTest : public RNADataTest {
 protected:
  Object *ob = nullptr;
  ClothSimSettings sim = {};
  ClothCollSettings coll = {};
  PointerRNA settings = {}, collision = {};

  // The base SetUp has to run first, because it prepares the main database and the type
  // definitions that the calls below look up. The notifier record is cleared last, so counts in a
  // test cover that test's own updates.
  void SetUp() override
  {
    RNADataTest::SetUp();
    ob = QKE_object_create_bare(OB_MESH, "Sheet");
    bDeformGroup *group = MEM_calloc_struct<bDeformGroup>("bDeformGroup");
    QVI_str_copy_bounded(group->name, "Pins", sizeof(group->name));
    QVI_list_push_back(&ob->defbase, group);
    RNA_pointer_make(&ob->id, RNA_struct_find("ClothSettings"), &sim, &settings);
    RNA_pointer_make(&ob->id, RNA_struct_find("ClothCollisionSettings"), &coll, &collision);
    RNA_notifier_record_clear();
  }

  void update(PointerRNA *ptr, const char *property)
  {
    RNA_property_update_with_main(QKE_globals.main, nullptr, ptr,
                                  RNA_struct_lookup_property(ptr, property));
  }
};

TEST_F(RNAClothTest, StiffnessMaximaNeverFallBelowTheStiffness)
{
  // The stiffness is written first because it is the floor for its maximum: with 5 stored, asking
  // for a maximum of 2 stores 5.
  RNA_float_set(&settings, "bending_stiffness", 5.0f);
  RNA_float_set(&settings, "bending_stiffness_max", 2.0f);
  EXPECT_FLOAT_EQ(sim.max_bend, 5.0f);
  RNA_float_set(&settings, "bending_stiffness_max", 20000.0f);
  EXPECT_FLOAT_EQ(sim.max_bend, 20000.0f) << "the setter applies no upper bound";
  RNA_float_set(&settings, "structural_stiffness", 15.0f);
  RNA_float_set(&settings, "structural_stiffness_max", 1.0f);
  EXPECT_FLOAT_EQ(sim.max_struct, 15.0f);
}

TEST_F(RNAClothTest, ColliderFrictionIsItsOwnFieldInItsRange)
{
  RNA_float_set(&settings, "collider_friction", 0.25f);
  EXPECT_FLOAT_EQ(sim.collider_friction, 0.25f);
  EXPECT_FLOAT_EQ(sim.velocity_smooth, 0.0f) << "internal friction is another field";
  // Out-of-range input is clamped, not refused: 3.0 becomes 1.0.
  RNA_float_set(&settings, "collider_friction", 3.0f);
  EXPECT_FLOAT_EQ(sim.collider_friction, 1.0f);
}

TEST_F(RNAClothTest, PreRollRequestsARestartAndQualityOnlyTags)
{
  RNA_int_set(&settings, "quality", 10);
  update(&settings, "quality");
  // Quality leaves the flag at 0, so the 1 checked further down can only come from pre_roll.
  EXPECT_EQ(sim.reset, 0);
  RNA_int_set(&settings, "pre_roll", 30);
  update(&settings, "pre_roll");
  EXPECT_EQ(sim.reset, 1);
  EXPECT_EQ(sim.preroll, 30);
  // The two updates left one record each, so index 1 is the one sent for pre_roll.
  ASSERT_EQ(RNA_notifier_record_count(), 2);
  EXPECT_EQ(RNA_notifier_record_at(1)->type, 0x05160000u);
}

TEST_F(RNAClothTest, VertexGroupsRestShapeKeyAndDistances)
{
  char name[64];
  // The name is stored as a number counted from one: "Pins" is the sole group in defbase and gives
  // 1. An unknown name stores 0, dropping the earlier choice, and 0 reads back as an empty name.
  RNA_string_set(&settings, "mass_vertex_group", "Pins");
  EXPECT_EQ(sim.vgroup_mass, 1);
  RNA_string_set(&settings, "mass_vertex_group", "Missing");
  EXPECT_EQ(sim.vgroup_mass, 0);
  RNA_string_get(&settings, "mass_vertex_group", name);
  EXPECT_STREQ(name, "");

  // No shape keys were set up, so index 2 matches nothing. Reading must give null and leave the
  // stored index as it was.
  sim.shapekey_rest = 2;
  EXPECT_EQ(RNA_pointer_get(&settings, "rest_shape_key").data, nullptr);
  EXPECT_EQ(sim.shapekey_rest, 2);

  // Both distances have a lower limit above zero: 0.1 is raised to 0.5 here, and 0 to 0.001 below.
  RNA_float_set(&collision, "self_min_distance", 0.1f);
  EXPECT_FLOAT_EQ(coll.selfepsilon, 0.5f);
  RNA_float_set(&collision, "min_distance", 0.0f);
  EXPECT_FLOAT_EQ(coll.epsilon, 0.001f);
}

TEST_F(RNAClothTest, CollisionGroupMovesOneUser)
{
  Group *first = QKE_group_add("First");
  Group *second = QKE_group_add("Second");
  // The counts are compared with these starting values, so the test does not depend on how many
  // users a new group has.
  const int first_users = first->id.us, second_users = second->id.us;
  PropertyRNA *prop = RNA_struct_lookup_property(&collision, "group");
  RNA_property_pointer_write(&collision, prop, id_pointer(&first->id));
  EXPECT_EQ(first->id.us, first_users + 1);
  RNA_property_pointer_write(&collision, prop, id_pointer(&second->id));
  EXPECT_EQ(first->id.us, first_users);
  EXPECT_EQ(second->id.us, second_users + 1);
  // An empty pointer clears the field and gives back the user held on the second group.
  RNA_property_pointer_write(&collision, prop, PointerRNA{});
  EXPECT_EQ(second->id.us, second_users);
  EXPECT_EQ(coll.group, nullptr);
}

TEST_F(RNAClothTest, PathsGoThroughTheClothModifier)
{
  // Without a cloth modifier on the object there is no path to build, and the result is null.
  EXPECT_EQ(RNA_path_from_id_to_struct_build(&settings), nullptr);
  // This is just the common modifier header, with no link to sim or coll, so type and name are all
  // the path has to go by.
  ModifierData *md = MEM_calloc_struct<ModifierData>("ModifierData");
  md->type = MODIFIER_TYPE_CLOTH;
  QVI_str_copy_bounded(md->name, "Cloth", sizeof(md->name));
  QVI_list_push_back(&ob->modifiers, md);
  const struct {
    PointerRNA *ptr;
    const char *expected;
  } cases[] = {
      {&settings, "modifiers[\"Cloth\"].settings"},
      {&collision, "modifiers[\"Cloth\"].collision_settings"},
  };
  for (const auto &c : cases) {
    char *path = RNA_path_from_id_to_struct_build(c.ptr);
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, c.expected);
    // The path is allocated for the caller, so every turn of the loop frees its own.
    MEM_free_block(path);
  }
  // Unlinking comes before freeing, so the object's modifier list keeps no pointer to freed memory
  // when teardown runs.
  QVI_list_unlink(&ob->modifiers, md);
  MEM_free_block(md);
}
