/* "KeyMapItem": the map type derived from the event type, the event items it offers, the "any"
 * modifier switch and the operator identifier in script form. */
#include "rna_data_fixture.h"

#include "WM_operator_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_string.h"

#include "windowmanager_types.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks how a key map item presents its raw event code: the map type is worked out from the code,
// and the lists offered for the event type and value depend on that map type in turn. The fixture
// wraps a plain struct member that has no owning id, so tests set its fields directly and read
// them through properties, or the other way round. Setting an operator name can allocate
// properties for the item, which teardown has to release.
class RNAKeyMapItemTest : public RNADataTest {
 protected:
  wmKeyMapItem kmi = {};
  PointerRNA ptr = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    RNA_pointer_make(nullptr, RNA_struct_find("KeyMapItem"), &kmi, &ptr);
    ASSERT_NE(ptr.type, nullptr);
  }
  void TearDown() override
  {
    if (kmi.ptr) {
      // The contents are released before the block that holds them, and both steps belong here
      // because the item is a bare member of the fixture.
      WM_op_properties_release(kmi.ptr);
      MEM_free_block(kmi.ptr);
    }
    // Drops the operator types that a test registered, so that they do not reach the next test.
    WM_operatortypes_free_all();
    RNADataTest::TearDown();
  }

  // Collects the identifiers a property offers for the item's present state, so the event type has
  // to be set before the call. The identifiers are copied into strings, which keeps the result
  // valid after the item array is freed.
  std::vector<std::string> offered(const char *property)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(&ptr, property);
    EXPECT_NE(prop, nullptr) << property;
    const EnumPropertyItem *items = nullptr;
    int count = 0, free = 0;
    bContext *C = CTX_create();
    RNA_property_enum_item_list(C, &ptr, prop, &items, &count, &free);
    CTX_free(C);
    std::vector<std::string> ids;
    for (int i = 0; i < count; i++) {
      ids.push_back(items[i].identifier);
    }
    if (free) {
      MEM_free_block(const_cast<EnumPropertyItem *>(items));
    }
    return ids;
  }
};

TEST_F(RNAKeyMapItemTest, MapTypeFollowsTheEventType)
{
  struct Case {
    short type;
    const char *map_type;
  };
  const Case cases[] = {
      {273, "TIMER"},    {277, "TIMER"},   {272, "TIMER"},  {320, "KEYBOARD"},
      {32, "KEYBOARD"},  {97, "KEYBOARD"}, {20496, "TWEAK"}, {20482, "TWEAK"},
      {1, "MOUSE"},      {16, "MOUSE"},    {-2, "TEXTINPUT"}, {0, "KEYBOARD"},
      {321, "KEYBOARD"},
  };
  for (const Case &row : cases) {
    kmi.type = row.type;
    char id[32] = "";
    const char *identifier = nullptr;
    PropertyRNA *prop = RNA_struct_lookup_property(&ptr, "map_type");
    // The value is read first and then translated to its name; the assertion stops the test before
    // a missing name could be copied.
    ASSERT_TRUE(RNA_property_enum_identifier_of(nullptr, &ptr, prop,
                                                RNA_property_enum_read(&ptr, prop), &identifier));
    QVI_str_copy_bounded(id, identifier, sizeof(id));
    EXPECT_STREQ(id, row.map_type) << "type " << row.type;
  }
}

TEST_F(RNAKeyMapItemTest, SettingTheMapTypeResetsTheEventOnlyWhenItChanges)
{
  struct Case {
    short type;
    const char *map_type;
    short type_after, val_after;
  };
  const Case cases[] = {
      {2, "MOUSE", 2, 3},       {273, "TIMER", 273, 3},   {2, "KEYBOARD", 97, 1},
      {97, "MOUSE", 1, 1},      {97, "TWEAK", 20482, -1}, {97, "TEXTINPUT", -2, 0},
      {97, "TIMER", 272, 0},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(testing::Message() << row.type << " to " << row.map_type);
    kmi.type = row.type;
    // A value to recognise: it is still 3 afterwards when the map type did not change, and is
    // replaced when it did. Type 2 set to "MOUSE" keeps 2 and 3, whereas type 97 set to "MOUSE"
    // becomes 1 and 1.
    kmi.val = 3;
    RNA_enum_set_identifier(&ptr, "map_type", row.map_type);
    EXPECT_EQ(kmi.type, row.type_after);
    EXPECT_EQ(kmi.val, row.val_after);
  }
}

TEST_F(RNAKeyMapItemTest, EventItemsFollowTheMapType)
{
  kmi.type = 3;
  std::vector<std::string> types = offered("type");
  ASSERT_EQ(types.size(), 17u) << "buttons, motion and wheel with two separators";
  EXPECT_EQ(types.front(), "LEFTMOUSE");
  // Separators are ordinary entries with an empty identifier, so they count towards the size.
  EXPECT_EQ(types[7], "");
  EXPECT_EQ(types.back(), "WHEELOUTMOUSE");
  EXPECT_EQ(offered("value"),
            (std::vector<std::string>{"ANY", "PRESS", "RELEASE", "CLICK", "DOUBLE_CLICK"}));

  kmi.type = 20484;
  EXPECT_EQ(offered("type").size(), 5u);
  const std::vector<std::string> values = offered("value");
  // Stops the test if the list is shorter than expected, since the next lines index up to 8.
  ASSERT_EQ(values.size(), 9u);
  EXPECT_EQ(values[1], "NORTH");
  EXPECT_EQ(values[8], "NORTH_WEST");

  kmi.type = 274;
  EXPECT_EQ(offered("type"), (std::vector<std::string>{"TIMER", "TIMER0", "TIMER1", "TIMER2"}));
  EXPECT_EQ(offered("value").size(), 6u) << "the whole event value list";

  kmi.type = 97;
  types = offered("type");
  EXPECT_EQ(types.size(), 141u) << "132 event types and 9 separators";
  // Counting the empty identifiers checks the separators apart from the total: 132 + 9 = 141.
  EXPECT_EQ(std::count(types.begin(), types.end(), std::string()), 9);
}

TEST_F(RNAKeyMapItemTest, AnyModifier)
{
  struct Case {
    short shift, ctrl, alt, oskey;
    bool any;
  };
  // "any" needs all four modifiers at -1; a single 0 is enough to make it false, and four
  // modifiers at 1 do not count either.
  const Case cases[] = {
      {-1, -1, -1, -1, true},
      {-1, -1, -1, 0, false},
      {1, 1, 1, 1, false},
  };
  for (const Case &row : cases) {
    kmi.shift = row.shift;
    kmi.ctrl = row.ctrl;
    kmi.alt = row.alt;
    kmi.oskey = row.oskey;
    EXPECT_EQ(RNA_boolean_get(&ptr, "any") != 0, row.any)
        << row.shift << row.ctrl << row.alt << row.oskey;
  }
  RNA_boolean_set(&ptr, "any", 0);
  EXPECT_EQ(kmi.shift, 0);
  EXPECT_EQ(kmi.oskey, 0);
  RNA_boolean_set(&ptr, "any", 1);
  EXPECT_EQ(kmi.ctrl, -1);
  EXPECT_EQ(kmi.alt, -1);
  kmi.shift = 2;
  EXPECT_TRUE(RNA_boolean_get(&ptr, "shift")) << "the second variant reads as held";
  // Writing true stores 1 even though the field held 2, so the variant is lost by a write.
  RNA_boolean_set(&ptr, "shift", 1);
  EXPECT_EQ(kmi.shift, 1);
  // The flag is stored in the negative, so setting it makes "active" read false.
  kmi.flag = KMI_INACTIVE;
  EXPECT_FALSE(RNA_boolean_get(&ptr, "active"));
}

TEST_F(RNAKeyMapItemTest, IdentifierInScriptFormResetsPropertiesOnlyWhenTheOperatorChanges)
{
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->idname = "UI_OT_eyedropper";
    ot->ui_name = "Eyedropper";
  });
  // Copied straight into the field, past the property's setter, so no properties exist yet when
  // the same name is set below.
  QVI_str_copy_bounded(kmi.idname, "UI_OT_eyedropper", sizeof(kmi.idname));
  char text[64];
  RNA_string_get(&ptr, "idname", text);
  EXPECT_STREQ(text, "ui.eyedropper");
  RNA_string_get(&ptr, "name", text);
  EXPECT_STREQ(text, "Eyedropper");

  RNA_string_set(&ptr, "idname", "ui.eyedropper");
  EXPECT_EQ(kmi.ptr, nullptr) << "the same operator keeps its properties";
  RNA_string_set(&ptr, "idname", "view3d.zoom");
  // The part before the dot is put in capitals and the dot becomes "_OT_". This works for a name
  // that has no registered operator type.
  EXPECT_STREQ(kmi.idname, "VIEW3D_OT_zoom");
  EXPECT_NE(kmi.ptr, nullptr) << "made anew for the new operator";
  RNA_string_get(&ptr, "name", text);
  EXPECT_STREQ(text, "") << "no such operator type";
}

}  // namespace
