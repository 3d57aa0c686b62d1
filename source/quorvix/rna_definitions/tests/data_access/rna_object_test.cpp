/* The "Object" type and its game settings: hand-written accessors and what they refuse. */
#include "rna_data_fixture.h"
#include "rna_struct_lookup.h"

#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_object.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "curve_types.h"
#include "logic_types.h"
#include "object_types.h"
#include "physics_types.h"

#include <cmath>
#include <cstring>

// Writes the plain fields of bare objects and reads them back through named properties, or the
// other way round, so accepted values and refused ones are both pinned down. A test makes its
// object with add_object, wraps its ID with id_pointer, and asks property() for a handle when it
// needs the RNA_property_* calls instead of the by-name ones. The context C serves the enum item
// lists, which take one. The game-settings fixture further down builds on this one and adds a mesh
// object. Several tests hang stack structs on an object and must detach them before the teardown
// runs.
class RNAObjectTest : public RNADataTest {
 protected:
  bContext *C = nullptr;
  void SetUp() override
  {
    // The base fixture comes first here and last in TearDown, so the context exists entirely
    // within the base set-up.
    RNADataTest::SetUp();
    C = CTX_create();
  }
  void TearDown() override
  {
    CTX_free(C);
    RNADataTest::TearDown();
  }
  Object *add_object(int type, const char *name)
  {
    Object *ob = QKE_object_create_bare(type, name);
    // gtest's ASSERT macros return without a value and so cannot stand in a helper that returns
    // something. A failure is recorded, and the null still goes back to the caller.
    EXPECT_NE(ob, nullptr);
    return ob;
  }
  PropertyRNA *property(PointerRNA *ptr, const char *identifier)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, identifier);
    EXPECT_NE(prop, nullptr) << identifier;
    return prop;
  }
};

TEST_F(RNAObjectTest, LayersKeepAtLeastOne)
{
  Object *ob = add_object(OB_EMPTY, "Empty");
  // Bits 0, 2 and 20: two of the twenty layers, plus one bit above them that the property does not
  // show.
  ob->lay = 0x100005;
  PointerRNA ptr = id_pointer(&ob->id);
  int layers[20] = {};
  // An all-clear array would leave the object on no layer, so the whole write is ignored.
  RNA_boolean_set_array(&ptr, "layers", layers);
  EXPECT_EQ(ob->lay, 0x100005);

  // One layer is enough for the write to count. It replaces the low twenty bits and keeps bit 20:
  // 0x100000 | 1 << 3 = 0x100008.
  layers[3] = 1;
  RNA_boolean_set_array(&ptr, "layers", layers);
  EXPECT_EQ(ob->lay, 0x100008) << "bits above the twenty layers stay";
  RNA_boolean_get_array(&ptr, "layers", layers);
  for (int i = 0; i < 20; i++) {
    EXPECT_EQ(layers[i], i == 3) << i;
  }
}

TEST_F(RNAObjectTest, ParentLoopsClearTheRelation)
{
  Object *a = add_object(OB_EMPTY, "A");
  Object *b = add_object(OB_EMPTY, "B");
  Object *c = add_object(OB_EMPTY, "C");
  b->parent = a;
  c->parent = b;
  // Filled in beforehand so the refusal can be seen to reset the type bits, the slow-parent bit
  // and the bone name, and not just leave the parent null.
  a->partype = PARSLOW | PARVERT1;
  strcpy(a->parsubstr, "Bone");
  a->parent = nullptr;
  PointerRNA ptr = id_pointer(&a->id);
  PointerRNA grandchild = id_pointer(&c->id);
  // c hangs on b and b on a, so making c the parent of a would close the ring a, c, b, a.
  RNA_property_pointer_write(&ptr, property(&ptr, "parent"), grandchild);
  EXPECT_EQ(a->parent, nullptr);
  EXPECT_EQ(a->partype, 0);
  EXPECT_STREQ(a->parsubstr, "");

  Object *d = add_object(OB_EMPTY, "D");
  // The refused write zeroed partype, so the slow-parent bit is set again to see it survive an
  // accepted parent and a change of type.
  a->partype = PARSLOW;
  PointerRNA other = id_pointer(&d->id);
  RNA_property_pointer_write(&ptr, property(&ptr, "parent"), other);
  EXPECT_EQ(a->parent, d);
  RNA_enum_set(&ptr, "parent_type", PARVERT1);
  EXPECT_EQ(a->partype, PARSLOW | PARVERT1) << "the slow-parent bit stays";
  // partype now holds both bits, so the getter has to leave PARSLOW out of its answer.
  EXPECT_EQ(RNA_enum_get(&ptr, "parent_type"), PARVERT1);
  RNA_string_set(&ptr, "parent_bone", "Arm");
  EXPECT_STREQ(a->parsubstr, "Arm");
}

TEST_F(RNAObjectTest, ParentTypeWithoutParentClearsTypeAndBone)
{
  Object *ob = add_object(OB_EMPTY, "Lonely");
  ob->partype = PARSLOW;
  strcpy(ob->parsubstr, "Bone");
  PointerRNA ptr = id_pointer(&ob->id);
  // Without a parent no type can be set: the write ends in a full reset, which takes the
  // slow-parent bit along. With a parent, as in the test before, that bit is kept.
  RNA_enum_set(&ptr, "parent_type", PARBONE);
  EXPECT_EQ(ob->partype, 0);
  EXPECT_STREQ(ob->parsubstr, "");
}

TEST_F(RNAObjectTest, ParentTypeItemsFollowTheParent)
{
  struct Case {
    int parent_type; /* -1: no parent */
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {-1, {"OBJECT"}},
      {OB_CURVE, {"OBJECT", "CURVE"}},
      {OB_ARMATURE, {"OBJECT", "ARMATURE", "BONE"}},
      {OB_MESH, {"OBJECT", "VERTEX", "VERTEX_3"}},
      {OB_LAMP, {"OBJECT"}},
  };
  Object *ob = add_object(OB_EMPTY, "Child");
  PointerRNA ptr = id_pointer(&ob->id);
  PropertyRNA *prop = property(&ptr, "parent_type");
  for (const Case &c : cases) {
    // Only the type is filled in, as the list of items depends on it. The child points at this
    // stack object, so the parent is cleared again after the loop.
    Object parent = {};
    parent.type = static_cast<short>(c.parent_type);
    // In the -1 case the struct is left unattached, which tests the missing parent and not an odd
    // type.
    ob->parent = c.parent_type < 0 ? nullptr : &parent;
    const EnumPropertyItem *items = nullptr;
    int total = 0, free = 0;
    RNA_property_enum_item_list(C, &ptr, prop, &items, &total, &free);
    std::vector<std::string> got;
    for (int i = 0; i < total; i++) {
      got.push_back(items[i].identifier);
    }
    EXPECT_EQ(got, c.items) << c.parent_type;
    // A list may be a static table or be allocated for this one call; free tells which, and only
    // the allocated kind may be released.
    if (free) {
      MEM_free_block(const_cast<EnumPropertyItem *>(items));
    }
  }
  ob->parent = nullptr;
}

TEST_F(RNAObjectTest, EmptyBoundBoxReadsAllBitsSet)
{
  Object *ob = add_object(OB_EMPTY, "Empty");
  PointerRNA ptr = id_pointer(&ob->id);
  PropertyRNA *prop = property(&ptr, "bound_box");
  // Eight corners of three coordinates each.
  EXPECT_EQ(RNA_property_array_count(&ptr, prop), 24);
  float values[24];
  RNA_property_float_read_array(&ptr, prop, values);
  for (float value : values) {
    // All bits set is a NaN as a float, and a NaN is unequal even to itself, so the bit patterns
    // are compared instead of the values.
    unsigned int bits;
    memcpy(&bits, &value, sizeof(bits));
    EXPECT_EQ(bits, 0xFFFFFFFFu);
  }
}

TEST_F(RNAObjectTest, PhysicsSettingsAreMadeOnceOnRead)
{
  Object *ob = add_object(OB_EMPTY, "Empty");
  PointerRNA ptr = id_pointer(&ob->id);
  ASSERT_EQ(ob->pd, nullptr);
  // Reading the pointer is what allocates the record. The later reads, through either property,
  // must return this same one and not replace it.
  PointerRNA first = RNA_pointer_get(&ptr, "collision");
  ASSERT_NE(ob->pd, nullptr);
  PartDeflect *pd = ob->pd;
  EXPECT_EQ(first.data, pd);
  EXPECT_EQ(RNA_pointer_get(&ptr, "collision").data, pd);
  EXPECT_EQ(RNA_pointer_get(&ptr, "field").data, pd) << "both read the same record";
  // A record made by a mere read starts with forcefield 0.
  EXPECT_EQ(pd->forcefield, 0);
}

TEST_F(RNAObjectTest, LockedTransformItemsAreNotEditable)
{
  Object *ob = add_object(OB_EMPTY, "Empty");
  PointerRNA ptr = id_pointer(&ob->id);
  struct Case {
    const char *property;
    short protectflag;
    int index;
    int editable;
  };
  // Each item has its own lock bit: 0x2 locks location item 1 and leaves item 0 editable. The
  // four-part rotations need more for item 0: 0x200 alone leaves the quaternion's editable, and
  // 0x400 has to join it. With 0x10 | 0x400, item 2 is locked but item 1 is not.
  const Case cases[] = {
      {"location", 0x2, 1, 0},
      {"location", 0x2, 0, 1},
      {"scale", 0x100, 2, 0},
      {"rotation_euler", 0x8, 0, 0},
      {"rotation_quaternion", 0x200, 0, 1},
      {"rotation_quaternion", 0x200 | 0x400, 0, 0},
      {"rotation_quaternion", 0x10 | 0x400, 2, 0},
      {"rotation_axis_angle", 0x10 | 0x400, 1, 1},
  };
  for (const Case &c : cases) {
    ob->protectflag = c.protectflag;
    PropertyRNA *prop = property(&ptr, c.property);
    // The callback is called directly below, so a null one has to end the test here.
    ASSERT_NE(prop->itemeditable, nullptr) << c.property;
    EXPECT_EQ(prop->itemeditable(&ptr, c.index), c.editable)
        << c.property << " " << c.index << " with " << c.protectflag;
  }
}

TEST_F(RNAObjectTest, ActiveMaterialIndexIsOneBasedInside)
{
  Object *ob = add_object(OB_EMPTY, "Empty");
  PointerRNA ptr = id_pointer(&ob->id);
  PropertyRNA *prop = property(&ptr, "active_material_index");
  // actcol counts from one and the property from zero. An unset 0 and a first slot 1 both read as
  // 0, so the index does not become negative.
  for (int actcol : {0, 1}) {
    ob->actcol = actcol;
    EXPECT_EQ(RNA_property_int_read(&ptr, prop), 0);
  }
  // Starting at -1 shows that both limits are really written. Without materials the range is 0 to
  // 0, and the maximum does not drop to -1.
  int min = -1, max = -1;
  RNA_property_int_hard_range(&ptr, prop, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 0);
  RNA_property_int_write(&ptr, prop, 0);
  EXPECT_EQ(ob->actcol, 1);
}

TEST_F(RNAObjectTest, DataIsRefusedOnEmptiesAndInEditMode)
{
  Object *empty = add_object(OB_EMPTY, "Empty");
  ID *data = static_cast<ID *>(add_obdata_from_type(OB_LAMP));
  PointerRNA ptr = id_pointer(&empty->id);
  PropertyRNA *prop = property(&ptr, "data");
  EXPECT_FALSE(RNA_property_is_editable(&ptr, prop));
  // The refusal to edit an empty's data needs no lamp and is already checked; the rest needs a
  // real data block.
  if (!data) {
    GTEST_SKIP() << "no lamp data without the lamp type";
  }
  PointerRNA value = id_pointer(data);
  // The write is issued although the property counts as not editable, so it is the setter that
  // must leave the data null.
  RNA_property_pointer_write(&ptr, prop, value);
  EXPECT_EQ(empty->data, nullptr);

  Object *other = add_object(OB_LAMP, "Other");
  other->data = add_obdata_from_type(OB_LAMP);
  ID *before = static_cast<ID *>(other->data);
  other->mode = 1;
  PointerRNA other_ptr = id_pointer(&other->id);
  // The handle was looked up on the empty but belongs to the struct type, so it serves this second
  // object too.
  RNA_property_pointer_write(&other_ptr, prop, value);
  EXPECT_EQ(other->data, before);
  other->mode = 0;
  // Taken just before the accepted write, as the count is compared relative to it. The swap adds
  // one user to the new data and takes the old data's only one, leaving it at 0.
  const short users = data->us;
  RNA_property_pointer_write(&other_ptr, prop, value);
  EXPECT_EQ(other->data, data);
  EXPECT_EQ(data->us, users + 1);
  EXPECT_EQ(before->us, 0) << "the old data lost its user";
}

// Adds a mesh object and its "game" pointer. That pointer's data is the object itself, so tests
// can set fields on ob and read them through game. The ASSERT in SetUp keeps a test body from
// running with a pointer to something else.
class RNAGameSettingsTest : public RNAObjectTest {
 protected:
  Object *ob = nullptr;
  PointerRNA game = PointerRNA_NULL;
  void SetUp() override
  {
    RNAObjectTest::SetUp();
    ob = add_object(OB_MESH, "Body");
    PointerRNA ptr = id_pointer(&ob->id);
    game = RNA_pointer_get(&ptr, "game");
    ASSERT_EQ(game.data, ob);
  }
};

TEST_F(RNAGameSettingsTest, PhysicsTypeRewritesTheGameFlags)
{
  struct Case {
    int type;
    int cleared, set;
  };
  // cleared lists the bits that must be off after choosing the type and set those that must be on;
  // bits in neither mask are not checked. Type 2 from a full 0xFFFFF, for example, must lose
  // 0xE0400 and still have 0x10005.
  const Case cases[] = {
      {0, 0x1 | 0x10000 | 0x40000 | 0x80000, 0},
      {1, 0x1 | 0x400 | 0x20000 | 0x40000 | 0x80000, 0x10000},
      {2, 0x400 | 0x20000 | 0x40000 | 0x80000, 0x10000 | 0x1 | 0x4},
      {3, 0x20000 | 0x40000 | 0x80000, 0x10000 | 0x400 | 0x1 | 0x4},
      {4, 0x400 | 0x40000 | 0x80000, 0x10000 | 0x20000 | 0x1 | 0x4},
      {5, 0x1 | 0x10000 | 0x80000, 0x40000},
      {6, 0x1 | 0x4 | 0x40 | 0x80 | 0x100 | 0x400 | 0x1000 | 0x20000 | 0x40000,
       0x10000 | 0x80000 | 0x200},
  };
  for (const Case &c : cases) {
    // From 0 the set mask is put to the test, and from twenty set bits the cleared mask is.
    for (int start : {0, ~0 & 0xFFFFF}) {
      ob->gameflag = start;
      RNA_enum_set(&game, "physics_type", c.type);
      EXPECT_EQ(ob->gameflag & c.cleared, 0) << c.type;
      EXPECT_EQ(ob->gameflag & c.set, c.set) << c.type;
      EXPECT_EQ(ob->body_type, c.type);
      // The flags are built again by hand from the masks, so the getter is tested apart from what
      // the setter wrote.
      ob->gameflag = start;
      ob->gameflag &= ~c.cleared;
      ob->gameflag |= c.set;
      // Type 0 sets nothing and leaves bits such as 0x400 and 0x20000 alone, so it is read back
      // only when starting from no flags.
      if (c.type != 0 || start == 0) {
        EXPECT_EQ(RNA_enum_get(&game, "physics_type"), c.type) << c.type << " from " << start;
      }
    }
  }
}

TEST_F(RNAGameSettingsTest, ReadingPhysicsTypeStoresItAndMakesSoftBodySettings)
{
  // The type is worked out from gameflag, not from body_type. The getter also stores what it
  // found, so the stale 3 becomes 0.
  ob->gameflag = 0;
  ob->body_type = 3;
  EXPECT_EQ(RNA_enum_get(&game, "physics_type"), 0);
  EXPECT_EQ(ob->body_type, 0);

  // The bits that mean type 4 in the table of the previous test. Reading that type allocates bsoft
  // as a side effect.
  ob->gameflag = 0x10000 | 0x20000 | 0x1;
  ASSERT_EQ(ob->bsoft, nullptr);
  EXPECT_EQ(RNA_enum_get(&game, "physics_type"), 4);
  EXPECT_NE(ob->bsoft, nullptr);
}

TEST_F(RNAGameSettingsTest, SoftBodyUsesTriangleMeshBoundsOnlyWithCollisionBounds)
{
  for (int use_bounds : {0, 1}) {
    // 0x800 is the collision-bounds switch. Without it the bound type stays 0 when the body turns
    // soft; with it the type becomes 4.
    ob->gameflag = use_bounds ? 0x800 : 0;
    ob->boundtype = 0;
    RNA_enum_set(&game, "physics_type", 4);
    EXPECT_EQ(ob->boundtype, use_bounds ? 4 : 0);
    EXPECT_NE(ob->bsoft, nullptr);
  }

  PropertyRNA *prop = property(&game, "collision_bounds");
  const EnumPropertyItem *items = nullptr;
  int total = 0, free = 0;
  // body_type is still 4 from the loop, which narrows the list to two shapes. Setting it to 2
  // further down brings back six.
  RNA_property_enum_item_list(C, &game, prop, &items, &total, &free);
  EXPECT_EQ(total, 2);
  EXPECT_STREQ(items[0].identifier, "TRIANGLE_MESH");
  EXPECT_STREQ(items[1].identifier, "CONVEX_HULL");
  if (free) {
    MEM_free_block(const_cast<EnumPropertyItem *>(items));
  }
  ob->body_type = 2;
  RNA_property_enum_item_list(C, &game, prop, &items, &total, &free);
  EXPECT_EQ(total, 6);
  if (free) {
    MEM_free_block(const_cast<EnumPropertyItem *>(items));
  }
}

TEST_F(RNAGameSettingsTest, StatesKeepOneButInitialStatesMayAllClear)
{
  // Bits 0, 2 and 30 are set; bit 30 lies above the thirty states the property shows.
  ob->state = 0x40000005;
  ob->init_state = 0x3;
  int values[30] = {};
  RNA_boolean_set_array(&game, "state", values);
  EXPECT_EQ(ob->state, 0x40000005);
  RNA_boolean_set_array(&game, "initial_state", values);
  EXPECT_EQ(ob->init_state, 0);

  // The thirty low bits are replaced and the rest kept: 0x40000000 | 1 << 1 = 0x40000002.
  values[1] = 1;
  RNA_boolean_set_array(&game, "state", values);
  EXPECT_EQ(ob->state, 0x40000002) << "bits 30 and 31 stay";

  // With this bit set, the getter reports each state as on, although the stored mask still has
  // only one of them.
  ob->scaflag |= 0x1000;
  RNA_boolean_get_array(&game, "state", values);
  for (int value : values) {
    EXPECT_NE(value, 0);
  }
}

TEST_F(RNAGameSettingsTest, UsedStatesAreTheControllersMasks)
{
  bController a = {}, b = {};
  // used_state joins the masks of all controllers. Bit 29 is the last state, so the upper end of
  // the array is covered as well.
  a.state_mask = 1 << 2;
  b.state_mask = 1 << 29;
  QVI_list_push_back(&ob->controllers, &a);
  QVI_list_push_back(&ob->controllers, &b);
  int values[30];
  RNA_boolean_get_array(&game, "used_state", values);
  for (int i = 0; i < 30; i++) {
    EXPECT_EQ(values[i], i == 2 || i == 29) << i;
  }
  // Both controllers live on the stack, so the list has to be emptied before the object is torn
  // down.
  ob->controllers = ListBase{nullptr, nullptr};
}

TEST_F(RNAObjectTest, CurveDataDecidesTheObjectType)
{
  Object *ob = add_object(OB_SURFACE, "Surface");
  Curve *cu = QKE_curve_create("Curve", OB_CURVE);
  ASSERT_NE(cu, nullptr);
  const short users = cu->id.us;
  PointerRNA ptr = id_pointer(&ob->id);
  PointerRNA value = id_pointer(&cu->id);
  // Assigning the curve moves the user count and also settles the type anew: the object starts as
  // a surface and ends as a curve.
  RNA_property_pointer_write(&ptr, property(&ptr, "data"), value);
  EXPECT_EQ(ob->data, cu);
  EXPECT_EQ(cu->id.us, users + 1);
  EXPECT_EQ(ob->type, OB_CURVE) << "a curve without v-direction points is no surface";
}

TEST_F(RNAObjectTest, RotationModeConvertsTheStoredRotation)
{
  Object *ob = add_object(OB_EMPTY, "Turned");
  ob->rotmode = ROT_MODE_XYZ;
  ob->rot[2] = float(M_PI_2);
  PointerRNA ptr = id_pointer(&ob->id);
  // Changing the mode carries the rotation over. A quarter turn about z becomes a quaternion with
  // cos 45° and sin 45°, both the root of 0.5, in its first and last parts.
  RNA_enum_set(&ptr, "rotation_mode", ROT_MODE_QUAT);
  EXPECT_EQ(ob->rotmode, ROT_MODE_QUAT);
  EXPECT_NEAR(ob->quat[0], std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(ob->quat[3], std::sqrt(0.5f), 1e-5f);
}
