/* Soft-body settings through the data-access layer: the floats over 16-bit fields, the switches
 * kept in the owner object, the vertex-group names and the path through the soft-body
 * modifier. */
#include "rna_data_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "deform_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"

// Hangs a SoftBody on a bare mesh object with two vertex groups and works on it through a pointer
// that pairs the object's ID with the soft-body data. The pairing matters because part of the
// state lies outside the SoftBody: most switches land in ob->softflag, and group names are checked
// against ob->defbase.
class RNASoftBodyTest : public RNADataTest {
 protected:
  Object *ob = nullptr;
  SoftBody sb = {};
  PointerRNA ptr = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    ob = QKE_object_create_bare(OB_MESH, "Jelly");
    ob->soft = &sb;
    // The order fixes the numbers used later: counted from 1, Goal is 1 and Mass is 2.
    for (const char *name : {"Goal", "Mass"}) {
      bDeformGroup *group = MEM_calloc_struct<bDeformGroup>("bDeformGroup");
      QVI_str_copy_bounded(group->name, name, sizeof(group->name));
      QVI_list_push_back(&ob->defbase, group);
    }
    RNA_pointer_make(&ob->id, RNA_struct_find("SoftBodySettings"), &sb, &ptr);
  }

  void TearDown() override
  {
    // sb belongs to the fixture, so the object lets go of it before the base teardown can reach it
    // through ob.
    ob->soft = nullptr;
    RNADataTest::TearDown();
  }
};

TEST_F(RNASoftBodyTest, FloatsOverShortFieldsTruncateAndClamp)
{
  // Fractions are cut, not rounded: 12.7 gives 12 and 7.9 gives 7. 40000 does not fit a signed
  // 16-bit field, so it must be clamped to 30000 before it is narrowed.
  const struct {
    const char *property;
    float value, expected;
  } cases[] = {
      {"aero", 12.7f, 12.0f},       {"aero", 40000.0f, 30000.0f},  {"aero", -3.0f, 0.0f},
      {"plastic", 150.0f, 100.0f},  {"spring_length", 7.9f, 7.0f}, {"spring_length", 900, 200},
  };
  for (const auto &c : cases) {
    RNA_float_set(&ptr, c.property, c.value);
    EXPECT_FLOAT_EQ(RNA_float_get(&ptr, c.property), c.expected) << c.property << " " << c.value;
  }
  // The last write to each field remains: -3 became 0 and 900 became 200.
  EXPECT_EQ(sb.aeroedge, 0);
  EXPECT_EQ(sb.springpreload, 200);
}

TEST_F(RNASoftBodyTest, SwitchesOfTheOwnerObject)
{
  const struct {
    const char *property;
    int bit;
  } cases[] = {
      {"edge_collision", 0x800}, {"face_collision", 0x400}, {"new_aero", 0x4000},
      {"self_collision", 0x200}, {"stiff_quads", 0x8},      {"use_edges", 0x4},
      {"use_goal", 0x2},
  };
  for (const auto &c : cases) {
    // Bit 0x1 is none of the switches in the table and must survive both writes, as in 0x1, 0x801,
    // 0x1 for edge_collision.
    ob->softflag = 0x1;
    RNA_boolean_set(&ptr, c.property, 1);
    EXPECT_EQ(ob->softflag, 0x1 | c.bit) << c.property;
    EXPECT_TRUE(RNA_boolean_get(&ptr, c.property));
    RNA_boolean_set(&ptr, c.property, 0);
    EXPECT_EQ(ob->softflag, 0x1) << c.property;
  }
  // Unlike the switches above, this one is stored in the SoftBody itself.
  RNA_boolean_set(&ptr, "auto_step", 1);
  EXPECT_EQ(sb.solverflags, 0x2);
}

TEST_F(RNASoftBodyTest, VertexGroupNamesMustBeTheObjects)
{
  char name[64];
  // The goal group is kept as a position counted from 1, so 0 is free to mean no group and reads
  // back as an empty name.
  RNA_string_set(&ptr, "goal_vertex_group", "Mass");
  EXPECT_EQ(sb.vertgroup, 2);
  RNA_string_get(&ptr, "goal_vertex_group", name);
  EXPECT_STREQ(name, "Mass");
  RNA_string_set(&ptr, "goal_vertex_group", "Missing");
  EXPECT_EQ(sb.vertgroup, 0);
  RNA_string_get(&ptr, "goal_vertex_group", name);
  EXPECT_STREQ(name, "");

  // These two keep the name itself instead of a position; a name the object lacks is not stored.
  RNA_string_set(&ptr, "mass_vertex_group", "Goal");
  EXPECT_STREQ(sb.namedVG_Mass, "Goal");
  RNA_string_set(&ptr, "spring_vertex_group", "Missing");
  EXPECT_STREQ(sb.namedVG_Spring_K, "");
}

TEST_F(RNASoftBodyTest, PathGoesThroughTheSoftBodyModifier)
{
  // Without a soft-body modifier on the object there is nothing to name, so no path is built.
  EXPECT_EQ(RNA_path_from_id_to_struct_build(&ptr), nullptr);
  ModifierData *md = MEM_calloc_struct<ModifierData>("ModifierData");
  md->type = MODIFIER_TYPE_SOFTBODY;
  QVI_str_copy_bounded(md->name, "Softbody", sizeof(md->name));
  QVI_list_push_back(&ob->modifiers, md);
  char *path = RNA_path_from_id_to_struct_build(&ptr);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "modifiers[\"Softbody\"].settings");
  MEM_free_block(path);
  // Unlinked before it is freed, so the object's list never holds a dangling entry at teardown.
  QVI_list_unlink(&ob->modifiers, md);
  MEM_free_block(md);
}
