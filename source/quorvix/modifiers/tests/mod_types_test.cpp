/* The type table: lookups, new modifiers' modes, copying, the shared walkers and masks. */
#include "mod_fixture.h"

#include "MOD_util.h"

#include <cstring>
#include <string>
#include <thread>

using ModifierTypesTest = ModifierTest;

// Checks the table of modifier types and the calls that go through it: lookup by number, starting
// modes, copying, the walkers over object and data-block pointers, layer masks and the enabled
// test. The walkers hand their callback the address of a pointer field, and the collectors store
// that address, so the tests can compare fields without any object being assigned. Modifiers are
// created and destroyed within each test.
TEST_F(ModifierTypesTest, LookupBoundsAndNone)
{
  EXPECT_EQ(QKE_modifier_typeinfo_get(NUM_MODIFIER_TYPES), nullptr);
  EXPECT_EQ(QKE_modifier_typeinfo_get(-1), nullptr);
  const ModifierTypeRecord *none = QKE_modifier_typeinfo_get(MODIFIER_TYPE_NONE);
  ASSERT_NE(none, nullptr);
  EXPECT_STREQ(none->name, "None");
  ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_NONE);
  ASSERT_NE(md, nullptr);
  // The None type has a record and can be created, yet it must count as disabled in whatever mode
  // is asked for.
  for (int mode : {MOD_MODE_REALTIME, MOD_MODE_RENDER, MOD_MODE_REALTIME | MOD_MODE_EDITMODE}) {
    EXPECT_EQ(QKE_modifier_is_enabled(nullptr, md, mode), 0) << mode;
  }
  QKE_modifier_destroy(md);
}

TEST_F(ModifierTypesTest, EveryTypeHasItsRecord)
{
  // The position in this list is the type number. One name too many would not compile; one too few
  // would leave a null at the end and fail the comparison.
  static const char *const names[NUM_MODIFIER_TYPES] = {
      "None", "Subsurf", "Lattice", "Curve", "Build", "Mirror", "Decimate", "Wave", "Armature",
      "Hook", "Softbody", "Boolean", "Array", "EdgeSplit", "Displace", "UVProject", "Smooth",
      "Cast", "MeshDeform", "ParticleSystem", "ParticleInstance", "Explode", "Cloth",
      "Collision", "Bevel", "Shrinkwrap", "Fluidsim", "Mask", "SimpleDeform", "Multires",
      "Surface", "Smoke", "ShapeKey", "Solidify", "Screw"};
  for (int type = 0; type < NUM_MODIFIER_TYPES; type++) {
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(type);
    ASSERT_NE(mti, nullptr) << type;
    EXPECT_STREQ(mti->name, names[type]);
    // Both lookups must give the same record, not an equal copy.
    EXPECT_EQ(mti, MOD_type_record(type));
    // "Subsurf" gives "SubsurfModifierData". Type 0 is the exception and uses the bare
    // "ModifierData".
    const std::string expected =
        type == 0 ? "ModifierData" : std::string(names[type]) + "ModifierData";
    EXPECT_EQ(std::string(mti->structName), expected);
  }
}

TEST_F(ModifierTypesTest, NewModifierModes)
{
  // 0x17 and 0x13 differ in the bit 0x04 alone: new Solidify and Mirror modifiers have it,
  // MeshDeform and Build do not.
  const struct {
    int type;
    int mode;
  } cases[] = {
      {MODIFIER_TYPE_SOLIDIFY, 0x17},
      {MODIFIER_TYPE_MESHDEFORM, 0x13},
      {MODIFIER_TYPE_MIRROR, 0x17},
      {MODIFIER_TYPE_BUILD, 0x13},
  };
  for (const auto &c : cases) {
    ModifierData *md = QKE_modifier_create(c.type);
    ASSERT_NE(md, nullptr);
    EXPECT_EQ(md->mode, c.mode) << md->name;
    QKE_modifier_destroy(md);
  }
}

TEST_F(ModifierTypesTest, FlagsOfPhysicsTypes)
{
  // The whole flag word is compared, so a bit too many fails just as a missing one does.
  EXPECT_EQ(QKE_modifier_typeinfo_get(MODIFIER_TYPE_CLOTH)->flags, 0xc1);
  EXPECT_EQ(QKE_modifier_typeinfo_get(MODIFIER_TYPE_SOFTBODY)->flags, 0xa2);
  EXPECT_EQ(QKE_modifier_typeinfo_get(MODIFIER_TYPE_SURFACE)->flags, 0x101);
}

TEST_F(ModifierTypesTest, CopyWithoutCopySettingsMovesModeOnly)
{
  for (int type : {MODIFIER_TYPE_SOFTBODY, MODIFIER_TYPE_SHAPEKEY, MODIFIER_TYPE_COLLISION,
                   MODIFIER_TYPE_SURFACE}) {
    ModifierData *source = QKE_modifier_create(type);
    ModifierData *target = QKE_modifier_create(type);
    ASSERT_TRUE(source && target);
    const size_t size = size_t(QKE_modifier_typeinfo_get(type)->structSize);
    /* Settings bytes that a copy must not reach. */
    std::memset(reinterpret_cast<char *>(source) + sizeof(ModifierData), 0x5a,
                size - sizeof(ModifierData));
    // A snapshot of the target's own settings, taken before the copy. The common header is left
    // out because the mode in it is meant to change.
    std::vector<char> before(reinterpret_cast<char *>(target) + sizeof(ModifierData),
                             reinterpret_cast<char *>(target) + size);
    source->mode = 0x3;
    QKE_modifier_copy_settings(source, target);
    EXPECT_EQ(target->mode, 0x3) << source->name;
    const std::vector<char> after(reinterpret_cast<char *>(target) + sizeof(ModifierData),
                                  reinterpret_cast<char *>(target) + size);
    EXPECT_EQ(after, before) << source->name;
    // The fill pattern could pass for pointers when the modifier is destroyed, so the settings are
    // zeroed first.
    std::memset(reinterpret_cast<char *>(source) + sizeof(ModifierData), 0,
                size - sizeof(ModifierData));
    QKE_modifier_destroy(source);
    QKE_modifier_destroy(target);
  }
}

static void collect_object_slot(void *user_data, Object *, Object **pointer)
{
  static_cast<std::vector<void *> *>(user_data)->push_back(pointer);
}

static void collect_id_slot(void *user_data, Object *, ID **pointer)
{
  static_cast<std::vector<void *> *>(user_data)->push_back(pointer);
}

TEST_F(ModifierTypesTest, DataBlockWalkOverMaskReachesArmature)
{
  MaskModifierData *mmd = create<MaskModifierData>(MODIFIER_TYPE_MASK);
  ASSERT_NE(mmd, nullptr);
  // One modifier serves as both first and last, which makes a list of a single entry.
  ob_.modifiers = {mmd, mmd};
  std::vector<void *> slots;
  QKE_modifiers_for_each_data_block(&ob_, collect_id_slot, &slots);
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0], &mmd->ob_arm);
  // Emptied before the modifier is destroyed, so the fixture's object is not left pointing at it.
  ob_.modifiers = {nullptr, nullptr};
  QKE_modifier_destroy(&mmd->modifier);
}

TEST_F(ModifierTypesTest, SharedWalkersReachTheirFields)
{
  MirrorModifierData *mirror = create<MirrorModifierData>(MODIFIER_TYPE_MIRROR);
  ArmatureModifierData *armature = create<ArmatureModifierData>(MODIFIER_TYPE_ARMATURE);
  ScrewModifierData *screw = create<ScrewModifierData>(MODIFIER_TYPE_SCREW);
  ArrayModifierData *array = create<ArrayModifierData>(MODIFIER_TYPE_ARRAY);
  // The expected slots are in walking order, which matters for Array with its four. No object has
  // been assigned, so empty slots have to be reported too.
  const struct {
    ModifierData *md;
    std::vector<void *> expected;
  } cases[] = {
      {&mirror->modifier, {&mirror->mirror_ob}},
      {&armature->modifier, {&armature->object}},
      {&screw->modifier, {&screw->ob_axis}},
      {&array->modifier, {&array->start_cap, &array->end_cap, &array->curve_ob, &array->offset_ob}},
  };
  for (const auto &c : cases) {
    std::vector<void *> slots;
    QKE_modifier_typeinfo_get(c.md->type)->forEachObject(c.md, &ob_, collect_object_slot, &slots);
    EXPECT_EQ(slots, c.expected) << c.md->name;
    QKE_modifier_destroy(c.md);
  }
}

TEST_F(ModifierTypesTest, GroupMaskAndNoObject)
{
  SmoothModifierData *smooth = create<SmoothModifierData>(MODIFIER_TYPE_SMOOTH);
  const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(MODIFIER_TYPE_SMOOTH);
  EXPECT_EQ(mti->requiredLayers(&ob_, &smooth->modifier), 0u);
  std::strcpy(smooth->defgrp_name, "Group");
  // Once a vertex group is named, the smooth modifier needs the deform-vertex layer; before that
  // it asks for none.
  EXPECT_EQ(mti->requiredLayers(&ob_, &smooth->modifier), CD_MASK_OF(CDMDeformVert));
  QKE_modifier_destroy(&smooth->modifier);

  LatticeModifierData *lattice = create<LatticeModifierData>(MODIFIER_TYPE_LATTICE);
  // Without its object a lattice modifier counts as disabled, although its mode has not been
  // touched. Setting the pointer alone is enough to enable it.
  EXPECT_EQ(QKE_modifier_is_enabled(nullptr, &lattice->modifier, MOD_MODE_REALTIME), 0);
  lattice->object = &ob_;
  EXPECT_EQ(QKE_modifier_is_enabled(nullptr, &lattice->modifier, MOD_MODE_REALTIME), 1);
  QKE_modifier_destroy(&lattice->modifier);
}

TEST_F(ModifierTypesTest, FillFromManyThreadsRegistersOnce)
{
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; i++) {
    threads.emplace_back([] { QKE_modifier_types_fill(); });
  }
  // Every thread is joined before the table is read; destroying a thread that is still joinable
  // would also end the program.
  for (std::thread &t : threads) {
    t.join();
  }
  // Screw is the last type in the table, so its record being in place shows that the fill got to
  // the end.
  EXPECT_EQ(QKE_modifier_typeinfo_get(MODIFIER_TYPE_SCREW), MOD_type_record(MODIFIER_TYPE_SCREW));
}
