/*
 * Exercises the modifier module through small type records and plain objects built here, so
 * results depend on known flags, sizes and callbacks. The fixture registers the records and swaps
 * the shape-key hooks of three ID types before each test, then undoes both afterwards, because the
 * type table and the ID operations are shared by the whole process. Tests push modifiers onto one
 * object's stack, change mode bits, parents or data, and compare what the module reports. The
 * virtual modifiers that parents and shape keys produce are reached by walking the chain in front
 * of that object's own stack.
 */
#include "QKE_modifier.h"

#include "QKE_idtype.h"
#include "key_types.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_linklist.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

/* ---- Test modifier types standing in for the modifier module ---- */

struct TestSubsurfData {
  // Must stay the first member: the callbacks cast between ModifierData and this struct, which
  // works only while both start at the same address.
  ModifierData modifier;
  short levels;
  short pad[3];
  float *owned; /* allocated by initSettings, freed by freeSettings */
};

static void subsurf_init(ModifierData *md)
{
  TestSubsurfData *smd = reinterpret_cast<TestSubsurfData *>(md);
  smd->levels = 1;
  // Each modifier gets its own block here, and subsurf_free releases it when the modifier is
  // destroyed.
  smd->owned = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float), "test subsurf owned"));
}

static void subsurf_free(ModifierData *md)
{
  MEM_free_block(reinterpret_cast<TestSubsurfData *>(md)->owned);
}

static void subsurf_copy(const ModifierData *source, ModifierData *target)
{
  // Only levels is copied. Copying owned as well would leave two modifiers freeing the same block
  // and leak the target's own.
  reinterpret_cast<TestSubsurfData *>(target)->levels =
      reinterpret_cast<const TestSubsurfData *>(source)->levels;
}

static int armature_disabled(ModifierData *md, int)
{
  // Any nonzero result means disabled, so an armature without an object never counts as enabled,
  // whatever its mode bits say.
  return reinterpret_cast<ArmatureModifierData *>(md)->object == nullptr;
}

static void armature_walk(ModifierData *md, Object *ob, QKE_ObjectLinkFn walk, void *user)
{
  // Hands over the address of the pointer rather than its value, so that the walker can replace
  // the reference inside the modifier.
  walk(user, ob, &reinterpret_cast<ArmatureModifierData *>(md)->object);
}

static CustomDataMask armature_layers(Object *, ModifierData *)
{
  return CD_MASK_OF(CDMDeformVert);
}

static CustomDataMask build_layers(Object *, ModifierData *)
{
  return CD_MASK_OF(CDMTFace);
}

static int always_time(ModifierData *)
{
  return 1;
}

// Fills a record whose callbacks are all null; the callers add just those their type needs. In the
// tests kind 1 behaves as deform-only, 2 as constructive and 3 as non-constructive.
static ModifierTypeRecord make_type(const char *name, const char *struct_name, int size, int kind,
                                    int flags)
{
  ModifierTypeRecord record = {};
  QVI_str_copy_bounded(record.name, name, sizeof(record.name));
  QVI_str_copy_bounded(record.structName, struct_name, sizeof(record.structName));
  // Creation allocates exactly this many bytes, so it must cover the struct that the type's
  // callbacks cast to.
  record.structSize = size;
  record.kind = kind;
  record.flags = flags;
  return record;
}

static ModifierTypeRecord none_type()
{
  ModifierTypeRecord r = make_type("None", "ModifierData", sizeof(ModifierData), 0, 0x3);
  // Reports disabled unconditionally, which lets a test tell a refusal by the type from one caused
  // by missing mode bits.
  r.isDisabled = [](ModifierData *, int) { return 1; };
  return r;
}

static ModifierTypeRecord subsurf_type()
{
  // The size comes from TestSubsurfData, not from the struct named in the string, because
  // subsurf_init writes levels and owned into the allocated block.
  ModifierTypeRecord r =
      make_type("Subsurf", "SubsurfModifierData", sizeof(TestSubsurfData), 2, 0x1f);
  r.initSettings = subsurf_init;
  r.freeSettings = subsurf_free;
  r.copySettings = subsurf_copy;
  return r;
}

static ModifierTypeRecord armature_type()
{
  ModifierTypeRecord r =
      make_type("Armature", "ArmatureModifierData", sizeof(ArmatureModifierData), 1, 0xa);
  r.isDisabled = armature_disabled;
  r.forEachObject = armature_walk;
  r.requiredLayers = armature_layers;
  return r;
}

static ModifierTypeRecord build_type()
{
  // The 16 bytes beyond ModifierData have no struct here; no callback of this type reads them.
  ModifierTypeRecord r = make_type("Build", "BuildModifierData", sizeof(ModifierData) + 16, 3, 0x3);
  r.requiredLayers = build_layers;
  r.dependsOnTime = always_time;
  return r;
}

// Static storage keeps the addresses handed to registration valid through every test and its
// TearDown.
static const ModifierTypeRecord none_record = none_type();
static const ModifierTypeRecord subsurf_record = subsurf_type();
static const ModifierTypeRecord armature_record = armature_type();
static const ModifierTypeRecord build_record = build_type();
static const ModifierTypeRecord curve_record =
    make_type("Curve", "CurveModifierData", sizeof(CurveModifierData), 1, 0xa);
static const ModifierTypeRecord lattice_record =
    make_type("Lattice", "LatticeModifierData", sizeof(LatticeModifierData), 1, 0xa);
static const ModifierTypeRecord shapekey_record =
    make_type("ShapeKey", "ShapeKeyModifierData", sizeof(ShapeKeyModifierData), 1, 0xa);
/* Constructive, edit mode, no mapping: ends the cage search. */
static const ModifierTypeRecord decimate_record =
    make_type("Decimate", "DecimateModifierData", sizeof(ModifierData), 3, 0x9);

/* ---- Objects and data with a shape key ---- */

struct TestData {
  // Must come first, since test_shape_key turns an ID pointer back into a TestData pointer.
  ID id;
  Key *key;
};

// Replaces the shape-key lookup of the mesh, lattice and curve ID types during a test. It may be
// called only with an ID that heads a TestData; a null key means the data has no shape keys.
static ID *test_shape_key(ID *id)
{
  Key *key = reinterpret_cast<TestData *>(id)->key;
  return key ? &key->id : nullptr;
}

// GoogleTest builds a new fixture for each test, so the objects, data and key start zeroed. The
// registered types and ID hooks outlive the fixture and have to be reset by hand.
class ModifierTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    QKE_modifier_type_register(MODIFIER_TYPE_NONE, &none_record);
    QKE_modifier_type_register(MODIFIER_TYPE_SUBSURF, &subsurf_record);
    QKE_modifier_type_register(MODIFIER_TYPE_ARMATURE, &armature_record);
    QKE_modifier_type_register(MODIFIER_TYPE_BUILD, &build_record);
    QKE_modifier_type_register(MODIFIER_TYPE_CURVE, &curve_record);
    QKE_modifier_type_register(MODIFIER_TYPE_LATTICE, &lattice_record);
    QKE_modifier_type_register(MODIFIER_TYPE_SHAPEKEY, &shapekey_record);
    QKE_modifier_type_register(MODIFIER_TYPE_DECIMATE, &decimate_record);
    // The order matters: TearDown restores mesh, lattice and curve from indexes 0, 1 and 2 of
    // saved_shape_key. Adding a code here needs a matching restore there.
    for (short code : {ID_ME, ID_LT, ID_CU}) {
      QKE_IDTypeOps *ops = QKE_idtype_ops(code);
      saved_shape_key.push_back(ops->shape_key);
      ops->shape_key = test_shape_key;
    }
    std::strcpy(key.id.name, "KEKey");
  }

  void TearDown() override
  {
    // Modifiers go before the types are unregistered, because the callback that frees their
    // settings is found through the type record.
    for (Object *ob : {&ob_, &parent_}) {
      // Takes the head until the list is empty. Unlinking comes before destroying, so the list
      // never points at a freed modifier.
      while (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first)) {
        QVI_list_unlink(&ob->modifiers, md);
        QKE_modifier_destroy(md);
      }
    }
    QKE_idtype_ops(ID_ME)->shape_key = saved_shape_key[0];
    QKE_idtype_ops(ID_LT)->shape_key = saved_shape_key[1];
    QKE_idtype_ops(ID_CU)->shape_key = saved_shape_key[2];
    // Clears the whole table, not just what SetUp filled, so that a type registered inside a
    // single test, such as cloth, does not reach the next one.
    for (int type = 0; type < NUM_MODIFIER_TYPES; type++) {
      QKE_modifier_type_register(type, nullptr);
    }
  }

  // Creates a modifier and gives it to ob_, whose stack TearDown empties, so tests must not
  // destroy the result themselves. The type must be registered, since creation returns null for an
  // empty slot.
  ModifierData *add(int type)
  {
    ModifierData *md = QKE_modifier_create(type);
    QVI_list_push_back(&ob_.modifiers, md);
    // Runs after the push so that the name is compared with the stack it now belongs to: a second
    // Subsurf becomes "Subsurf.001".
    QKE_modifier_make_name_unique(&ob_.modifiers, md);
    return md;
  }

  /* ob_ gets data of code (with or without a shape key). */
  void give_data(const char *code, bool with_key)
  {
    // The ID name starts with the two-letter type code, so "ME" gives "MEData".
    std::strcpy(data.id.name, code);
    std::strcat(data.id.name, "Data");
    data.key = with_key ? &key : nullptr;
    ob_.data = &data;
  }

  std::vector<std::string> stack_names()
  {
    std::vector<std::string> names;
    // The virtual modifiers are linked through next into the object's own list, so one loop
    // collects both in evaluation order.
    for (ModifierData *md = QKE_object_modifiers_with_virtual(&ob_); md; md = md->next) {
      names.push_back(md->name);
    }
    return names;
  }

  Object ob_ = {};
  Object parent_ = {};
  TestData data = {};
  Key key = {};
  std::vector<ID *(*)(ID *)> saved_shape_key;
};

TEST_F(ModifierTest, TypeLookupGivesNullOutsideTheTableAndForEmptySlots)
{
  struct Row {
    const char *name;
    int type;
    const char *expected; /* null: no record */
  };
  // Covers both ends of the index range. The lowest int is written as a subtraction because
  // 2147483648 does not fit in an int.
  const Row rows[] = {
      {"first slot", 0, "None"},
      {"registered", MODIFIER_TYPE_SUBSURF, "Subsurf"},
      {"empty slot", MODIFIER_TYPE_SCREW, nullptr},
      {"one past the table", 35, nullptr},
      {"negative", -1, nullptr},
      {"far negative", -2147483647 - 1, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(row.type);
    if (!row.expected) {
      EXPECT_EQ(mti, nullptr);
      continue;
    }
    // Ends the test on null, as the next check reads through the pointer.
    ASSERT_NE(mti, nullptr);
    EXPECT_STREQ(mti->name, row.expected);
  }
}

TEST_F(ModifierTest, RegistrationRefusesBadRecords)
{
  // Each record has a single defect: an empty name, or a size one byte below ModifierData. The
  // None record, at exactly that size, is accepted in SetUp.
  ModifierTypeRecord unnamed = make_type("", "X", sizeof(ModifierData), 1, 0);
  ModifierTypeRecord too_small = make_type("Small", "X", int(sizeof(ModifierData)) - 1, 1, 0);
  EXPECT_EQ(QKE_modifier_type_register(MODIFIER_TYPE_SCREW, &unnamed), 0);
  EXPECT_EQ(QKE_modifier_type_register(MODIFIER_TYPE_SCREW, &too_small), 0);
  // A valid record is used here, so only the out-of-range type can cause the refusal.
  EXPECT_EQ(QKE_modifier_type_register(35, &subsurf_record), 0);
  EXPECT_EQ(QKE_modifier_type_register(-1, &subsurf_record), 0);
  // A refused registration must leave the slot empty, and creating from an empty slot gives null.
  EXPECT_EQ(QKE_modifier_typeinfo_get(MODIFIER_TYPE_SCREW), nullptr);
  EXPECT_EQ(QKE_modifier_create(MODIFIER_TYPE_SCREW), nullptr);
}

TEST_F(ModifierTest, CreateSetsNameModeAndDefaults)
{
  struct Row {
    const char *name;
    int type;
    int mode;
  };
  // The two modes differ only in the edit-mode bit: 0x17 is 0x13 | 0x4.
  const Row rows[] = {
      {"enabled in edit mode when created", MODIFIER_TYPE_SUBSURF, 0x17},
      {"not enabled in edit mode", MODIFIER_TYPE_ARMATURE, 0x13},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ModifierData *md = QKE_modifier_create(row.type);
    ASSERT_NE(md, nullptr);
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(row.type);
    EXPECT_EQ(md->mode, row.mode);
    EXPECT_EQ(md->type, row.type);
    EXPECT_STREQ(md->name, mti->name);
    EXPECT_EQ(MEM_block_length(md), size_t(mti->structSize));
    // This modifier was never put on ob_, so TearDown would not find it.
    QKE_modifier_destroy(md);
  }
  TestSubsurfData *smd =
      reinterpret_cast<TestSubsurfData *>(QKE_modifier_create(MODIFIER_TYPE_SUBSURF));
  // A level of 1 and a non-null block show that initSettings ran during creation.
  EXPECT_EQ(smd->levels, 1);
  EXPECT_NE(smd->owned, nullptr);
  /* The settings' own block goes with it (the test main checks for leaks). */
  QKE_modifier_set_error(&smd->modifier, "error %d", 3);
  QKE_modifier_destroy(&smd->modifier);
}

TEST_F(ModifierTest, SecondModifierOfATypeGetsANumberedName)
{
  ModifierData *first = add(MODIFIER_TYPE_SUBSURF);
  ModifierData *second = add(MODIFIER_TYPE_SUBSURF);
  ModifierData *third = add(MODIFIER_TYPE_SUBSURF);
  EXPECT_STREQ(first->name, "Subsurf");
  EXPECT_STREQ(second->name, "Subsurf.001");
  EXPECT_STREQ(third->name, "Subsurf.002");
  // Lookup by name finds the exact entry, while lookup by type returns the first match in stack
  // order, or null if there is none.
  EXPECT_EQ(QKE_modifier_find_by_name(&ob_, "Subsurf.001"), second);
  EXPECT_EQ(QKE_modifier_find_of_type(&ob_, MODIFIER_TYPE_SUBSURF), first);
  EXPECT_EQ(QKE_modifier_find_of_type(&ob_, MODIFIER_TYPE_BUILD), nullptr);

  // A null list or a null modifier makes the call do nothing, and the name stays as it was.
  QKE_modifier_make_name_unique(nullptr, first);
  QKE_modifier_make_name_unique(&ob_.modifiers, nullptr);
  EXPECT_STREQ(first->name, "Subsurf");
}

TEST_F(ModifierTest, CopySettingsTakesModeThenTypeSettings)
{
  TestSubsurfData *source = reinterpret_cast<TestSubsurfData *>(add(MODIFIER_TYPE_SUBSURF));
  TestSubsurfData *target = reinterpret_cast<TestSubsurfData *>(add(MODIFIER_TYPE_SUBSURF));
  // Both values differ from what the target was created with, level 1 and mode 0x17, so the checks
  // below cannot pass without a copy.
  source->levels = 4;
  source->modifier.mode = 0x3;
  QKE_modifier_copy_settings(&source->modifier, &target->modifier);
  EXPECT_EQ(target->levels, 4);
  EXPECT_EQ(target->modifier.mode, 0x3);
  /* Each keeps its own owned block. */
  EXPECT_NE(target->owned, source->owned);
}

TEST_F(ModifierTest, ErrorsAreReplacedAndCleared)
{
  ModifierData *md = add(MODIFIER_TYPE_BUILD);
  QKE_modifier_set_error(md, "first %d", 1);
  QKE_modifier_set_error(md, "second %s", "text");
  EXPECT_STREQ(md->error, "second text");
  std::string long_text(5000, 'x');
  QKE_modifier_set_error(md, "%s", long_text.c_str());
  // Messages are cut to fit 2048 bytes including the terminator, so 5000 characters leave 2047.
  EXPECT_EQ(std::strlen(md->error), 2047u);
  QKE_modifiers_clear_errors(&ob_);
  EXPECT_EQ(md->error, nullptr);
}

TEST_F(ModifierTest, EnabledForRequiredMode)
{
  ArmatureModifierData *amd = reinterpret_cast<ArmatureModifierData *>(add(MODIFIER_TYPE_ARMATURE));
  ModifierData *subsurf = add(MODIFIER_TYPE_SUBSURF);
  ModifierData *build = add(MODIFIER_TYPE_BUILD);
  ModifierData *none = add(MODIFIER_TYPE_NONE);
  amd->object = &parent_;
  // Serves only as a distinct non-null address to compare with md->scene. It really points at an
  // Object, so nothing may read it as a scene.
  Scene *scene = reinterpret_cast<Scene *>(&parent_);

  struct Row {
    const char *name;
    ModifierData *md;
    int mode;
    int required;
    int expected;
  };
  // All required bits must be present: 0x11 lacks 0x2 and fails. Edit mode must also be supported
  // by the type, so 0x17 meets 0x5 on Subsurf but not on Build. The top bit disables a modifier
  // even when the required bits are set.
  const Row rows[] = {
      {"viewport", subsurf, 0x13, 0x1, 1},
      {"render bit missing", subsurf, 0x11, 0x2, 0},
      {"edit mode on a type with edit mode", subsurf, 0x17, 0x5, 1},
      {"edit mode on a type without it", build, 0x17, 0x5, 0},
      {"temporarily disabled", subsurf, int(0x80000013u), 0x1, 0},
      {"type says disabled", none, 0x13, 0x1, 0},
      {"armature with its object", &amd->modifier, 0x13, 0x2, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    row.md->mode = row.mode;
    // Cleared before each call so that the check below proves the scene was stored, in the refused
    // cases too.
    row.md->scene = nullptr;
    EXPECT_EQ(QKE_modifier_is_enabled(scene, row.md, row.required), row.expected);
    EXPECT_EQ(row.md->scene, scene);
  }
  amd->object = nullptr;
  EXPECT_EQ(QKE_modifier_is_enabled(scene, &amd->modifier, 0x1), 0);
}

TEST_F(ModifierTest, KindQueries)
{
  ModifierData *armature = add(MODIFIER_TYPE_ARMATURE);
  ModifierData *subsurf = add(MODIFIER_TYPE_SUBSURF);
  ModifierData *build = add(MODIFIER_TYPE_BUILD);
  ModifierData *decimate = add(MODIFIER_TYPE_DECIMATE);
  struct Row {
    const char *name;
    ModifierData *md;
    int mapping, non_constructive, time;
  };
  // Armature maps because of its kind, Subsurf because of its flag, and the two kind 3 types not
  // at all. Only Build sets dependsOnTime; types without that callback answer 0.
  const Row rows[] = {
      {"deform-only always maps", armature, 1, 1, 0},
      {"constructive with mapping flag", subsurf, 1, 0, 0},
      {"non-constructive without mapping", build, 0, 1, 1},
      {"non-constructive edit-mode type", decimate, 0, 1, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QKE_modifier_supports_mapping(row.md), row.mapping);
    EXPECT_EQ(QKE_modifier_is_non_constructive(row.md), row.non_constructive);
    EXPECT_EQ(QKE_modifier_depends_on_time(row.md), row.time);
  }
}

TEST_F(ModifierTest, LayerMasksCarryEveryLaterNeed)
{
  ModifierData *armature = add(MODIFIER_TYPE_ARMATURE); /* needs weights */
  add(MODIFIER_TYPE_SUBSURF);                           /* needs nothing */
  ModifierData *build = add(MODIFIER_TYPE_BUILD);       /* needs UV faces */
  reinterpret_cast<ArmatureModifierData *>(armature)->object = &parent_;
  const CustomDataMask final_mask = CD_MASK_OF(CDOrco);

  // Returns one node per modifier from the given one onwards, in stack order, and the caller frees
  // the list.
  LinkNode *masks = QKE_modifiers_layer_masks(nullptr, &ob_, armature, final_mask, 0x1);
  std::vector<CustomDataMask> got;
  for (LinkNode *node = masks; node; node = node->next) {
    got.push_back(QKE_modifier_mask_of(node));
  }
  QVI_linknode_free_all(masks, nullptr);
  const CustomDataMask weights = CD_MASK_OF(CDMDeformVert), uv = CD_MASK_OF(CDMTFace);
  // Needs accumulate from the end of the stack: Build asks for uv on top of the final mask,
  // Subsurf passes that on unchanged, and Armature adds weights. Hence the first modifier sees the
  // largest mask.
  EXPECT_EQ(got, (std::vector<CustomDataMask>{weights | uv | final_mask, uv | final_mask,
                                              uv | final_mask}));

  /* A modifier not enabled for the mode adds nothing of its own. */
  build->mode = 0;
  masks = QKE_modifiers_layer_masks(nullptr, &ob_, armature, final_mask, 0x1);
  EXPECT_EQ(QKE_modifier_mask_of(masks), weights | final_mask);
  QVI_linknode_free_all(masks, nullptr);
}

TEST_F(ModifierTest, VirtualModifiersStandInFrontOfTheObjectsOwn)
{
  struct Row {
    const char *name;
    short ob_type;
    const char *data_code;
    bool with_key;
    short parent_type;
    short partype;
    std::vector<std::string> expected;
  };
  // The armature parent appears with both PARSKEL and PAROBJECT to show that partype decides. The
  // curve object does have a key and a working hook, so the missing ShapeKey entry comes from its
  // object type alone.
  const Row rows[] = {
      {"armature parent and shape key",
       OB_MESH,
       "ME",
       true,
       OB_ARMATURE,
       PARSKEL,
       {"ShapeKey", "Armature", "Own"}},
      {"lattice object with a key",
       OB_LATTICE,
       "LT",
       true,
       OB_EMPTY,
       PAROBJECT,
       {"ShapeKey", "Own"}},
      {"curve parent", OB_MESH, "ME", false, OB_CURVE, PARSKEL, {"Curve", "Own"}},
      {"lattice parent", OB_MESH, "ME", false, OB_LATTICE, PARSKEL, {"Lattice", "Own"}},
      {"object parent is not skeletal", OB_MESH, "ME", false, OB_ARMATURE, PAROBJECT, {"Own"}},
      {"curve object with a key gets no shape-key modifier",
       OB_CURVE,
       "CU",
       true,
       OB_EMPTY,
       PAROBJECT,
       {"Own"}},
  };
  ModifierData *own = add(MODIFIER_TYPE_SUBSURF);
  // Renamed directly, so the object's own modifier is easy to tell from the virtual ones in the
  // expected lists.
  std::strcpy(own->name, "Own");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ob_.type = row.ob_type;
    give_data(row.data_code, row.with_key);
    parent_.type = row.parent_type;
    // OB_EMPTY marks the rows without a parent.
    ob_.parent = row.parent_type == OB_EMPTY ? nullptr : &parent_;
    ob_.partype = row.partype;
    // The same objects serve all rows, so this also checks that a chain built for an earlier row
    // leaves nothing behind in the object's stack.
    EXPECT_EQ(stack_names(), row.expected);
  }
}

TEST_F(ModifierTest, VirtualRecordsTakeTheirParentAndShapeKeyEditMode)
{
  ob_.type = OB_MESH;
  give_data("ME", true);
  ob_.parent = &parent_;
  ob_.partype = PARSKEL;
  parent_.type = OB_CURVE;
  ob_.trackflag = OB_NEGZ;
  // This bit makes the shape-key modifier active in edit mode; clearing it further down must drop
  // the edit-mode bit again.
  ob_.shapeflag = 0x4;

  ModifierData *shape = QKE_object_modifiers_with_virtual(&ob_);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->type, MODIFIER_TYPE_SHAPEKEY);
  EXPECT_EQ(shape->mode & 0x2c, 0x2c); /* virtual, edit mode, on cage */
  CurveModifierData *cmd = reinterpret_cast<CurveModifierData *>(shape->next);
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->modifier.type, MODIFIER_TYPE_CURVE);
  EXPECT_EQ(cmd->object, &parent_);
  // The deform axis is the object's track axis plus one.
  EXPECT_EQ(cmd->defaxis, OB_NEGZ + 1);
  // Virtual modifiers are not members of ob_.modifiers, so they have no index and give -1.
  EXPECT_EQ(QKE_modifier_index(&ob_, shape), -1);
  EXPECT_EQ(QKE_modifier_index(&ob_, &cmd->modifier), -1);

  ob_.shapeflag = 0;
  // Asked for again because the mode is worked out from shapeflag when the chain is built.
  shape = QKE_object_modifiers_with_virtual(&ob_);
  EXPECT_EQ(shape->mode & MOD_MODE_EDITMODE, 0);
}

TEST_F(ModifierTest, VirtualModifierOfAnUnregisteredTypeIsLeftOut)
{
  // The mesh has a key and would get a ShapeKey entry; with that slot empty the entry is skipped
  // and the object's own stack still comes through.
  QKE_modifier_type_register(MODIFIER_TYPE_SHAPEKEY, nullptr);
  ob_.type = OB_MESH;
  give_data("ME", true);
  add(MODIFIER_TYPE_BUILD);
  EXPECT_EQ(stack_names(), std::vector<std::string>{"Build"});
}

TEST_F(ModifierTest, ArmatureQueriesSeeVirtualModifiers)
{
  ob_.type = OB_MESH;
  give_data("ME", false);
  ob_.parent = &parent_;
  ob_.partype = PARSKEL;
  parent_.type = OB_ARMATURE;
  TestData armature_data = {};
  // TestData starts with its ID, so this pointer equals &armature_data.id, which the uses-armature
  // query is given below.
  parent_.data = &armature_data;

  Object other = {};
  ArmatureModifierData *own = reinterpret_cast<ArmatureModifierData *>(add(MODIFIER_TYPE_ARMATURE));
  own->object = &other;

  /* Nothing selected: the last Armature modifier's object. */
  EXPECT_EQ(QKE_modifier_selected_armature_object(&ob_), &other);
  parent_.flag = 0x1;
  // A selected armature wins over a later unselected one, even when it comes from the virtual
  // modifier of the parent.
  EXPECT_EQ(QKE_modifier_selected_armature_object(&ob_), &parent_);
  EXPECT_EQ(QKE_object_uses_armature(&ob_, &armature_data.id), 1);
  // The mesh's own data is not the data of any armature that deforms it.
  EXPECT_EQ(QKE_object_uses_armature(&ob_, &data.id), 0);

  EXPECT_EQ(QKE_object_has_correctable_deform(nullptr, &ob_), 1);
  /* In edit mode only those enabled in edit mode count; neither armature is. */
  ob_.mode = 0x1;
  EXPECT_EQ(QKE_object_has_correctable_deform(nullptr, &ob_), 0);
  // Turning on edit mode for one armature modifier is enough to change the answer back to 1.
  own->modifier.mode |= MOD_MODE_EDITMODE;
  EXPECT_EQ(QKE_object_has_correctable_deform(nullptr, &ob_), 1);
}

TEST_F(ModifierTest, CageIndexStopsAtTheFirstEditModeModifierWithoutMapping)
{
  ModifierData *a = add(MODIFIER_TYPE_SUBSURF);
  ModifierData *b = add(MODIFIER_TYPE_SUBSURF);
  ModifierData *stop = add(MODIFIER_TYPE_DECIMATE);
  ModifierData *c = add(MODIFIER_TYPE_SUBSURF);
  // The two differ by the on-cage bit, 0x8.
  const int edit = 0x17, on_cage = 0x1f;
  struct Row {
    const char *name;
    int mode_a, mode_b, mode_stop, mode_c;
    int cage, last_possible;
  };
  // Indexes are a 0, b 1, stop 2 and c 3. With stop in edit mode the search ends there, so the
  // last possible cage is 1 and c is ignored. With stop at 0x13 it is skipped, c is reached and
  // both results are 3. Skipped modifiers still take up an index, so b stays 1 when a is off.
  const Row rows[] = {
      {"none on cage", edit, edit, edit, edit, -1, 1},
      {"last on cage before the stop", on_cage, on_cage, edit, edit, 1, 1},
      {"on cage after the stop is not reached", edit, edit, edit, on_cage, -1, 1},
      {"a disabled stop lets the search pass", edit, edit, 0x13, on_cage, 3, 3},
      {"not in edit mode is passed over but counted", 0x13, on_cage, 0x13, 0x13, 1, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    a->mode = row.mode_a;
    b->mode = row.mode_b;
    stop->mode = row.mode_stop;
    c->mode = row.mode_c;
    // A value no row expects, so an output left unwritten is noticed.
    int last_possible = -2;
    EXPECT_EQ(QKE_modifiers_cage_index(nullptr, &ob_, &last_possible, 0), row.cage);
    EXPECT_EQ(last_possible, row.last_possible);
  }
}

TEST_F(ModifierTest, CanBeCage)
{
  ModifierData *subsurf = add(MODIFIER_TYPE_SUBSURF);
  ModifierData *decimate = add(MODIFIER_TYPE_DECIMATE);
  // Subsurf is created with edit mode on and supports mapping, and it needs both to be a cage.
  EXPECT_EQ(QKE_modifier_can_be_cage(nullptr, subsurf), 1);
  subsurf->mode = 0x13;
  EXPECT_EQ(QKE_modifier_can_be_cage(nullptr, subsurf), 0);
  // Edit mode is switched on here so that the missing mapping support is the only reason for the
  // refusal.
  decimate->mode = 0x17;
  EXPECT_EQ(QKE_modifier_can_be_cage(nullptr, decimate), 0);
}

// Receives slot addresses through the walkers' user pointer. They are stored as void pointers so
// that ID and Object slots fit the same list.
struct WalkLog {
  std::vector<void *> slots;
};

TEST_F(ModifierTest, DataBlockWalkFallsBackToTheObjectWalk)
{
  ArmatureModifierData *amd = reinterpret_cast<ArmatureModifierData *>(add(MODIFIER_TYPE_ARMATURE));
  add(MODIFIER_TYPE_BUILD);
  amd->object = &parent_;
  WalkLog log;
  // Armature sets only forEachObject, so its object slot must arrive through that callback, passed
  // as an ID slot. Build sets no walk callback and adds nothing.
  QKE_modifiers_for_each_data_block(
      &ob_,
      [](void *user, Object *, ID **slot) { static_cast<WalkLog *>(user)->slots.push_back(slot); },
      &log);
  ASSERT_EQ(log.slots.size(), 1u);
  EXPECT_EQ(log.slots[0], static_cast<void *>(&amd->object));

  log.slots.clear();
  QKE_modifiers_for_each_object(
      &ob_,
      [](void *user, Object *, Object **slot) {
        static_cast<WalkLog *>(user)->slots.push_back(slot);
        *slot = nullptr; /* the walker may replace the reference */
      },
      &log);
  EXPECT_EQ(log.slots.size(), 1u);
  // The null written by the walker reached the modifier, which shows that it was given the real
  // slot and not a copy.
  EXPECT_EQ(amd->object, nullptr);
}

TEST_F(ModifierTest, SoftbodyAndClothEnabledLookAtTheFirstOfTheirType)
{
  // Static because TearDown still destroys cloth modifiers and clears the slot after the test body
  // has returned; an ordinary local would be gone by then.
  static const ModifierTypeRecord cloth_record =
      make_type("Cloth", "ClothModifierData", sizeof(ModifierData), 3, 0xc1);
  QKE_modifier_type_register(MODIFIER_TYPE_CLOTH, &cloth_record);
  EXPECT_EQ(QKE_object_cloth_enabled(&ob_), 0);
  ModifierData *first = add(MODIFIER_TYPE_CLOTH);
  ModifierData *second = add(MODIFIER_TYPE_CLOTH);
  // The first modifier has neither the viewport nor the render bit, and the second, which has
  // both, must not make up for it.
  first->mode = 0x10;
  second->mode = 0x13;
  EXPECT_EQ(QKE_object_cloth_enabled(&ob_), 0);
  // The render bit alone is enough to count as enabled.
  first->mode = 0x2;
  EXPECT_EQ(QKE_object_cloth_enabled(&ob_), 1);
  EXPECT_EQ(QKE_object_softbody_enabled(&ob_), 0);
}

TEST_F(ModifierTest, TemporaryDataOfArmatureModifiersIsFreed)
{
  ArmatureModifierData *amd = reinterpret_cast<ArmatureModifierData *>(add(MODIFIER_TYPE_ARMATURE));
  // Counted after the modifier exists, so only the prevCos block can change the number.
  const size_t blocks_before = MEM_blocks_in_use();
  // The modifier takes ownership of this block; the call below has to free it and reset the
  // pointer, or it could be freed a second time.
  amd->prevCos = static_cast<float *>(MEM_alloc_block(12, "prevCos"));
  QKE_modifier_free_temporary_data(&amd->modifier);
  EXPECT_EQ(amd->prevCos, nullptr);
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before);
}

} // namespace
