/* Smoke settings through the data-access layer: the clamped resolutions, the restart through
 * the smoke solver's slot, the counted groups with the graph re-sort, the plain settings and
 * the paths through the modifier. */
#include "rna_data_fixture.h"

#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_group.h"
#include "QKE_object.h"
#include "QVI_string.h"

#include "group_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"


namespace {
}  // namespace

// Builds a smoke modifier with its domain and flow settings as fixture members and exposes both
// settings through data pointers owned by a bare mesh object. Tests write a property through such
// a pointer and then look at the plain struct fields. Setting and updating are separate steps: the
// setter stores the value, and update() runs the property's callback, so a test calls update()
// before it checks for a restart or a notifier.
class RNASmokeTest : public RNADataTest {
 protected:
  Object *ob = nullptr;
  SmokeModifierData smd = {};
  SmokeDomainSettings domain = {};
  SmokeFlowSettings flow = {};
  PointerRNA dptr = {}, fptr = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    ob = QKE_object_create_bare(OB_MESH, "Domain");
    QVI_str_copy_bounded(smd.modifier.name, "Smoke", sizeof(smd.modifier.name));
    // The modifier is not linked into ob->modifiers, so this back pointer is the way from either
    // settings struct to the modifier's name and time.
    domain.smd = flow.smd = &smd;
    RNA_pointer_make(&ob->id, RNA_struct_find("SmokeDomainSettings"), &domain, &dptr);
    RNA_pointer_make(&ob->id, RNA_struct_find("SmokeFlowSettings"), &flow, &fptr);
    /* A restart of the simulation marks the domain's time unset. */
    smd.domain = &domain;
    // Has to differ from the -1 that a restart stores, or a restart could not be told from no
    // change.
    smd.time = 1.0f;
    // Drops anything queued during setup, so that the counts in the tests cover their own updates
    // alone.
    RNA_notifier_record_clear();
  }
  void TearDown() override
  {
    RNADataTest::TearDown();
  }
  void update(PointerRNA *ptr, const char *property)
  {
    RNA_property_update_with_main(QKE_globals.main, nullptr, ptr,
                                  RNA_struct_lookup_property(ptr, property));
  }
};

TEST_F(RNASmokeTest, ResolutionsClampAndRestartTheSimulation)
{
  RNA_int_set(&dptr, "maxres", 10);
  EXPECT_EQ(domain.maxres, 24);
  RNA_int_set(&dptr, "maxres", 1000);
  EXPECT_EQ(domain.maxres, 512);
  RNA_int_set(&dptr, "amplify", 0);
  EXPECT_EQ(domain.amplify, 1);
  RNA_int_set(&dptr, "dissolve_speed", 500);
  EXPECT_EQ(domain.diss_speed, 100);
  // One update follows four writes, so the single record below also shows that the setters queue
  // nothing themselves.
  update(&dptr, "maxres");
  EXPECT_EQ(smd.time, -1.0f);
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x05160000u);
}

TEST_F(RNASmokeTest, PlainSettingsAndTheViewNeitherRestart)
{
  // Each pass adds its own bit to flags, which starts at 0 and ends at 0x1c.
  for (const char *property : {"dissolve_smoke", "dissolve_smoke_log", "initial_velocity"}) {
    RNA_boolean_set(&dptr, property, 1);
    update(&dptr, property);
  }
  EXPECT_EQ(domain.flags, 0x4 | 0x8 | 0x10);
  RNA_boolean_set(&fptr, "outflow", 1);
  update(&fptr, "outflow");
  EXPECT_EQ(flow.type, 0x2);
  EXPECT_EQ(smd.time, 1.0f);
  RNA_boolean_set(&dptr, "viewhighres", 1);
  update(&dptr, "viewhighres");
  EXPECT_EQ(smd.time, 1.0f);
  // Nothing clears the record between the five updates of this test, so the count of 1 covers them
  // all.
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x05150000u);
}

TEST_F(RNASmokeTest, GroupsMoveOneUserAndRestart)
{
  Group *first = QKE_group_add("First");
  Group *second = QKE_group_add("Second");
  // Taken as a baseline, so the test does not depend on how many users a new group starts with.
  const int first_users = first->id.us, second_users = second->id.us;
  PropertyRNA *prop = RNA_struct_lookup_property(&dptr, "fluid_group");
  RNA_property_pointer_write(&dptr, prop, id_pointer(&first->id));
  // Replacing the group has to release the first one: its count goes up by one and back, while the
  // second keeps the extra user.
  RNA_property_pointer_write(&dptr, prop, id_pointer(&second->id));
  EXPECT_EQ(first->id.us, first_users);
  EXPECT_EQ(second->id.us, second_users + 1);
  EXPECT_EQ(domain.fluid_group, second);
  update(&dptr, "fluid_group");
  EXPECT_EQ(smd.time, -1.0f);
  RNA_property_pointer_write(&dptr, prop, PointerRNA{});
  EXPECT_EQ(second->id.us, second_users);
}

TEST_F(RNASmokeTest, PathsNameTheModifierAndCachesAreItsPair)
{
  PointCache low = {}, high = {};
  domain.point_cache[0] = &low;
  domain.point_cache[1] = &high;
  EXPECT_EQ(RNA_pointer_get(&dptr, "point_cache_low").data, &low);
  EXPECT_EQ(RNA_pointer_get(&dptr, "point_cache_high").data, &high);
  const struct {
    PointerRNA *ptr;
    const char *expected;
  } cases[] = {
      {&dptr, "modifiers[\"Smoke\"].domain_settings"},
      {&fptr, "modifiers[\"Smoke\"].flow_settings"},
  };
  for (const auto &c : cases) {
    char *path = RNA_path_from_id_to_struct_build(c.ptr);
    // Stops here on null, before the string is compared and freed; the caller owns the returned
    // block.
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, c.expected);
    MEM_free_block(path);
  }
}
