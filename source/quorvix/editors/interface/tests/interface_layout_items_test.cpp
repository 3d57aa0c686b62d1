/* Layout items: property buttons chosen by type and subtype, operator items with enum headers,
 * labels, separators and the not-found label. */
#include "interface_layout_fixture.h"

#include "QKE_id.h"
#include "WM_api.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "windowmanager_types.h"
#include "object_types.h"
#include "WM_types.h"
#include "style_types.h"

#include <set>
#include <string>
#include <vector>

namespace {

// An entry with an identifier is a real choice, and one with only a name is a header. A null
// identifier ends the list. The tests count on this exact content: three headers that open three
// columns, and four choices with the values 1 to 4.
const EnumPropertyItem g_add_items[] = {
    {0, "", 0, "Mesh", ""},
    {1, "CUBE", 0, "Cube", ""},
    {2, "PLANE", 0, "Plane", ""},
    {0, "", 0, "Curve", ""},
    {3, "BEZIER", 0, "Bezier", ""},
    {0, "", 0, "Other", ""},
    {4, "EMPTY", 0, "Empty", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

}  // namespace

// A test adds items to a layout from column(), calls place() and then reads buttons(). All three
// helpers work on whatever the block member points to at the time, so a test that assigns a new
// block moves them all over to it.
class LayoutItemsTest : public LayoutFixture {
 protected:
  void SetUp() override
  {
    // Must run first: it brings up the base fixture, the style that column() passes on and the
    // first block.
    LayoutFixture::SetUp();

    PropertyRNA *xyz = def_prop(lamp_type, "offset", PROP_FLOAT, PROP_XYZ);
    RNA_def_property_array(xyz, 3);
    // The getter is stored straight into the concrete property type. It has no captures, so it
    // converts to a plain function pointer. It ignores the owner and returns fixed values, and it
    // must fill exactly as many elements as the array length set above it.
    reinterpret_cast<FloatPropertyRNA *>(xyz)->getarray = [](PointerRNA *, float *v) {
      v[0] = v[1] = v[2] = 0.0f;
    };
    PropertyRNA *color = def_prop(lamp_type, "tint", PROP_FLOAT, PROP_COLOR);
    RNA_def_property_array(color, 4);
    reinterpret_cast<FloatPropertyRNA *>(color)->getarray = [](PointerRNA *, float *v) {
      v[0] = v[1] = v[2] = v[3] = 1.0f;
    };
    PropertyRNA *layers = def_prop(lamp_type, "layers", PROP_BOOLEAN, PROP_LAYER);
    RNA_def_property_array(layers, 20);
    reinterpret_cast<BooleanPropertyRNA *>(layers)->getarray = [](PointerRNA *, int *v) {
      for (int i = 0; i < 20; i++) {
        // Layer 0 alone is on; the other 19 read as off.
        v[i] = i == 0;
      }
    };
  }

  // Each call begins a new root layout in the current block. To put several items in one column,
  // keep the returned pointer, as the enum tests do.
  uiLayout *column(int width = 300)
  {
    return uiLayoutColumn(uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 0, 0, width, 10, &style), 0);
  }

  // Copies the block's linked list in list order, which need not be the order of the property
  // indices. The pointers still belong to the block, so the list must not be used once the blocks
  // are freed.
  std::vector<uiBut *> buttons() const
  {
    std::vector<uiBut *> list;
    for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      list.push_back(but);
    }
    return list;
  }

  // Turns the layouts into button positions. The buttons already exist when an item is added, but
  // x1, y1, x2 and y2 are to be read only after this call.
  void place() { uiBlockPlaceLayouts(block, nullptr, nullptr); }
};

// One vector property becomes three number buttons, one per array index. The name is passed as "",
// and no label button is added: the count is exactly 3.
TEST_F(LayoutItemsTest, XyzVectorShowsLetteredFieldsInAnAlignedColumn)
{
  uiItemR(column(), &ptr, "offset", 0, "", 0);
  place();
  const std::vector<uiBut *> list = buttons();
  ASSERT_EQ(list.size(), 3u);
  const char *names[] = {"X:", "Y:", "Z:"};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(list[i]->type, BTYPE_NUMBER);
    // Only the letter and the colon are compared, because the value follows them in the same text.
    EXPECT_EQ(strncmp(list[i]->drawtext, names[i], 2), 0) << list[i]->drawtext;
    EXPECT_EQ(list[i]->prop_index, i);
    // Comparing the groups with each other would also pass if all were 0, so the test first
    // requires a group other than 0.
    EXPECT_NE(list[i]->aligngroup, 0);
    EXPECT_EQ(list[i]->aligngroup, list[0]->aligngroup);
    EXPECT_EQ(list[i]->x1, list[0]->x1);
  }
  // The y axis points up, so the first field has the larger y1.
  EXPECT_GT(list[0]->y1, list[1]->y1);
}

// The swatch stands for the colour as a whole and the extra number button edits array index 3
// alone. Red, green and blue get no number fields of their own, which is why there are 2 buttons
// and not 5.
TEST_F(LayoutItemsTest, FourElementColourShowsASwatchAndAlpha)
{
  uiItemR(column(), &ptr, "tint", 0, "", 0);
  place();
  const std::vector<uiBut *> list = buttons();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->type, BTYPE_COLOR);
  EXPECT_EQ(list[1]->type, BTYPE_NUMBER);
  EXPECT_EQ(list[1]->prop_index, 3);
  EXPECT_EQ(strncmp(list[1]->drawtext, "A:", 2), 0) << list[1]->drawtext;
}

TEST_F(LayoutItemsTest, TwentyLayersMakeTwoGroupsOfTwoRowsOfFive)
{
  /* A left-aligned row keeps the buttons at their own size (an expanding one would stretch
   * the absolute area to its width). */
  uiLayout *row = uiLayoutRow(column(), 0);
  uiLayoutAlignmentSet(row, LAYOUT_ALIGN_LEFT);
  uiItemR(row, &ptr, "layers", 0, "", 0);
  place();
  const std::vector<uiBut *> list = buttons();
  ASSERT_EQ(list.size(), 20u);
  // Sets keep distinct positions only, so their sizes give the number of rows and columns. Twenty
  // buttons in 2 rows make 10 columns, provided that both rows use exactly the same x positions.
  std::set<float> rows;
  std::set<float> columns;
  for (uiBut *but : list) {
    EXPECT_EQ(but->x2 - but->x1, 15.0f);
    EXPECT_EQ(but->y2 - but->y1, 15.0f);
    EXPECT_EQ(but->icon, 77);
    rows.insert(but->y1);
    columns.insert(but->x1);
  }
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(columns.size(), 10u);
  /* Upper row of the first group holds 0..4, the lower one 10..14; the second group 5..9. */
  EXPECT_EQ(list[0]->prop_index, 0);
  // Buttons are added group by group, and row by row within a group. Positions 0 to 4 are layers 0
  // to 4, positions 5 to 9 are layers 10 to 14, and position 10 starts the second group with layer
  // 5.
  EXPECT_EQ(list[5]->prop_index, 10);
  EXPECT_EQ(list[10]->prop_index, 5);
  EXPECT_GT(list[0]->y1, list[5]->y1);
  // Button 4 ends the upper row of the first group and button 10 starts that of the second. Their
  // left edges differ by one button width of 15 plus a gap of 8, so 23. The fixture gives both
  // columnspace and buttonspacex the value 8, so changing either may matter here.
  EXPECT_EQ(list[10]->x1 - list[4]->x1, 15.0f + 8.0f);
}

TEST_F(LayoutItemsTest, MissingPropertyPrintsAndAddsADisabledLabel)
{
  // The message is printed while the item is added, not during place(), so the capture has to
  // start before uiItemR. Reading the captured text also ends the capture, which must happen
  // before another one can start.
  testing::internal::CaptureStdout();
  uiItemR(column(), &ptr, "nowhere", 0, nullptr, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "uiItemR: property not found: nowhere\n");
  place();
  const std::vector<uiBut *> list = buttons();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->type, BTYPE_LABEL);
  EXPECT_TRUE(list[0]->flag & BUT_DISABLED);
  EXPECT_STREQ(list[0]->drawtext, "nowhere");
}

// The same property can give different buttons: "count" is a number field by default and a slider
// with the flag, while "factor" is a slider without it.
TEST_F(LayoutItemsTest, ScalarPropertiesGetTheirButtonKinds)
{
  struct Case {
    const char *prop;
    int flags;
    int type;
  };
  const Case cases[] = {
      {"count", 0, BTYPE_NUMBER},
      {"count", PROP_ITEM_SLIDER, BTYPE_NUMSLIDER},
      {"factor", 0, BTYPE_NUMSLIDER},
  };
  for (const Case &c : cases) {
    block = region_block(c.prop);
    uiItemR(column(), &ptr, c.prop, c.flags, nullptr, 0);
    place();
    ASSERT_FALSE(buttons().empty()) << c.prop;
    // Only the last button is checked, so a label placed before the field does not affect the
    // result.
    EXPECT_EQ(buttons().back()->type, c.type) << c.prop << " " << c.flags;
  }
}

// The menu item adds two buttons, a label with a colon appended to the given name and the menu
// itself. The expanded one adds a radio button for each of the two values and no label, which
// makes 4.
TEST_F(LayoutItemsTest, EnumMenuShowsItsMenuStringAndExpandedEnumRadios)
{
  uiLayout *col = column();
  uiItemR(col, &ptr, "mode", 0, "Ignored", 0);
  uiItemR(col, &ptr, "mode", PROP_ITEM_EXPAND, nullptr, 0);
  place();
  const std::vector<uiBut *> list = buttons();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]->type, BTYPE_LABEL);
  EXPECT_STREQ(list[0]->drawtext, "Ignored:");
  EXPECT_EQ(list[1]->type, BTYPE_MENU);
  EXPECT_EQ(list[2]->type, BTYPE_RADIO);
  EXPECT_EQ(list[3]->type, BTYPE_RADIO);
  // A radio button keeps the enum value it stands for in hard_max; the second choice has the value
  // 2.
  EXPECT_EQ(list[3]->hard_max, 2.0f);
}

TEST_F(LayoutItemsTest, OperatorEnumHeadersStartColumns)
{
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->ui_name = "Add";
    ot->idname = "TEST_OT_add";
    // The operator does nothing and is never run here; only its properties and names matter to the
    // layout.
    ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
    RNA_def_enum(ot->props_struct, "type", g_add_items, 1, "Type", "");
  });
  uiItemsOpEnum(column(), "TEST_OT_add", "type");
  EXPECT_TRUE(block->flag & BLOCK_KEEP_ORDER);
  place();
  // The map is sorted by x1, so walking it visits the columns from left to right. Within a column
  // the names stay in list order, header first.
  std::map<float, std::vector<std::string>> columns;
  for (uiBut *but : buttons()) {
    columns[but->x1].push_back(but->drawtext);
  }
  ASSERT_EQ(columns.size(), 3u);
  auto it = columns.begin();
  EXPECT_EQ(it->second, (std::vector<std::string>{"Mesh", "Cube", "Plane"}));
  ++it;
  EXPECT_EQ(it->second, (std::vector<std::string>{"Curve", "Bezier"}));
  ++it;
  EXPECT_EQ(it->second, (std::vector<std::string>{"Other", "Empty"}));
  for (uiBut *but : buttons()) {
    if (but->type == BTYPE_LABEL) {
      // The whole flag word is compared, so a header must be left-aligned and carry no other flag,
      // such as the disabled one that not-found labels have.
      EXPECT_EQ(but->flag, unsigned(BUT_TEXT_LEFT));
    }
    else {
      ASSERT_NE(but->op_props, nullptr);
      EXPECT_NE(but->op_props->data, nullptr);
    }
  }
  // The blocks go first because their buttons still refer to the operator type that the next call
  // frees.
  uiBlocksFree(C, &region.uiblocks);
  WM_operatortypes_free_all();
}

TEST_F(LayoutItemsTest, UnknownOperatorAddsTheNotFoundLabel)
{
  // For an unknown operator the returned pointer has null data, so a caller has to check it before
  // setting operator properties through it.
  PointerRNA result = uiItemOpFull(column(), "TEST_OT_missing", nullptr, 0, nullptr, 0, 0);
  EXPECT_EQ(result.data, nullptr);
  place();
  ASSERT_EQ(buttons().size(), 1u);
  EXPECT_TRUE(buttons()[0]->flag & BUT_DISABLED);
  EXPECT_STREQ(buttons()[0]->drawtext, "TEST_OT_missing");
}

// The items go straight into a menu root instead of a column. The separator counts as a button, so
// there are 2, and in a menu it is 6 units high.
TEST_F(LayoutItemsTest, MenuRootsGiveBlankIconsAndSeparatorsAreSmall)
{
  uiLayout *menu = uiLayoutRootBegin(block, 1, LAYOUT_MENU, 0, 0, 200, 10, &style);
  uiItemLabel(menu, "Title", 0);
  uiItemSeparator(menu);
  place();
  ASSERT_EQ(buttons().size(), 2u);
  EXPECT_EQ(buttons()[0]->icon, 77);
  EXPECT_EQ(buttons()[1]->type, BTYPE_SEPARATOR);
  EXPECT_EQ(buttons()[1]->y2 - buttons()[1]->y1, 6.0f);
}

// Checks one property added in three ways. The valid identifier gives one radio button, the
// unknown one gives a disabled button in its place, and the full listing gives three more for "A",
// the header "G" and "B", so 5 in all.
TEST_F(LayoutItemsTest, EnumValuesByIdentifierAndAllInColumns)
{
  uiLayout *col = column();
  uiItemEnumRByIdentifier(col, &ptr, "mode", "B");
  // The capture starts after the valid item, so the expected text is what the failing call alone
  // prints.
  testing::internal::CaptureStdout();
  uiItemEnumRByIdentifier(col, &ptr, "mode", "NOPE");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "uiItemEnumR: enum property value not found: NOPE\n");
  uiItemEnumAllR(col, &ptr, "mode");
  place();
  const std::vector<uiBut *> list = buttons();
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0]->type, BTYPE_RADIO);
  EXPECT_EQ(list[0]->hard_max, 2.0f);
  EXPECT_STREQ(list[0]->drawtext, "B");
  EXPECT_TRUE(list[1]->flag & BUT_DISABLED);
  /* "A", then the header "G" opens a second column holding "B". */
  EXPECT_STREQ(list[2]->drawtext, "A");
  EXPECT_STREQ(list[3]->drawtext, "G");
  EXPECT_EQ(list[3]->flag, unsigned(BUT_TEXT_LEFT));
  EXPECT_GT(list[3]->x1, list[2]->x1);
  EXPECT_EQ(list[4]->x1, list[3]->x1);
}

TEST_F(LayoutItemsTest, MenuEnumOperatorFillsItsSubMenu)
{
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->ui_name = "Add";
    ot->idname = "TEST_OT_add";
    ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
    RNA_def_enum(ot->props_struct, "type", g_add_items, 1, "Type", "");
  });
  uiItemMenuEnumOp(column(), "TEST_OT_add", "type", nullptr, 0);
  // Read before place(): the button is in the list as soon as the item is added, and the test
  // needs no position from it.
  uiBut *menu = static_cast<uiBut *>(block->buttons.last);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->type, BTYPE_MENU);
  // The button passes itself as the data of its own fill function. What that function needs
  // travels with the button in owned_arg, so the button has to stay alive for as long as the menu
  // may be filled.
  EXPECT_EQ(menu->data, menu);
  ASSERT_NE(menu->owned_arg, nullptr);
  ASSERT_NE(menu->menu_func, nullptr);
  place();

  uiBlock *sub = region_block("sub");
  uiLayout *sublayout = uiLayoutRootBegin(sub, 1, LAYOUT_MENU, 0, 0, 200, 10, &style);
  // Called by hand, as opening the menu would do. The caller supplies the layout and the function
  // only fills it; placing the sub-block is again left to the caller.
  menu->menu_func(C, sublayout, menu->data);
  EXPECT_EQ(uiLayoutOpContextGet(sublayout), 7);
  uiBlockPlaceLayouts(sub, nullptr, nullptr);
  int operators = 0;
  for (uiBut *but = static_cast<uiBut *>(sub->buttons.first); but; but = but->next) {
    // Headers have no operator type and are skipped. Of the seven named entries in g_add_items,
    // four are choices, hence the count of 4. Each must carry the same operator context as the
    // sub-layout.
    if (but->op_type) {
      operators++;
      EXPECT_EQ(but->op_context, 7);
    }
  }
  EXPECT_EQ(operators, 4);
  uiBlocksFree(C, &region.uiblocks);
  WM_operatortypes_free_all();
}

TEST_F(LayoutItemsTest, AllPropertiesLabelEachProperty)
{
  uiLayoutAllProperties(column(), &ptr, 2);
  place();
  int labels = 0, values = 0;
  for (uiBut *but : buttons()) {
    (but->type == BTYPE_LABEL ? labels : values)++;
  }
  // These are lower bounds, not exact counts: an array property gives several value buttons,
  // "offset" alone three, and the number moves with the properties defined on the test type.
  EXPECT_GE(labels, 4);
  EXPECT_GE(values, 4);
}

// Each case gets one check further than the one before: the property must exist, it must be a
// pointer or a string, and the search property must be a collection. "count" does exist, but as it
// is no collection it is reported as not found. Unlike uiItemR, a refused item adds no button at
// all, not even a disabled label.
TEST_F(LayoutItemsTest, PointerSearchItemRefusesWhatItCannotSearch)
{
  struct Case {
    const char *prop;
    const char *search;
    const char *message;
  };
  const Case cases[] = {
      {"nowhere", "count", "uiItemPointerR: property not found: nowhere\n"},
      {"count", "count", "uiItemPointerR: property count must be a pointer or string.\n"},
      {"name", "count", "uiItemPointerR: search collection property not found: count\n"},
  };
  uiLayout *col = column();
  for (const Case &c : cases) {
    testing::internal::CaptureStdout();
    uiItemPointerR(col, &ptr, c.prop, &ptr, c.search, nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
  }
  place();
  EXPECT_TRUE(buttons().empty());
}

// These buttons are defined directly on the block with fixed rectangles, so no layout or place()
// is involved. Their order matters: the target is taken from the field that comes before the
// handled button.
TEST_F(LayoutItemsTest, FileBrowseTargetIsTheFieldBeforeTheLastHandledButton)
{
  uiBut *field = uiButDefineR(block, BTYPE_TEXT, 0, "", 0, 0, 100, 20, &ptr, "name", 0, 0, 0, 0,
                              0, "");
  uiBut *browse = uiButDefine(block, BTYPE_PUSH, 0, "", 0, 0, 20, 20, nullptr, 0, 0, 0, 0, "");
  PointerRNA target;
  PropertyRNA *prop;
  uiFileBrowseTargetProperty(C, &target, &prop);
  // prop starts uninitialized, so this also requires the function to write null when no button is
  // marked as handled last.
  EXPECT_EQ(prop, nullptr);
  browse->flag |= BUT_HANDLED_LAST;
  uiFileBrowseTargetProperty(C, &target, &prop);
  EXPECT_EQ(prop, field->prop_ref);
  EXPECT_EQ(target.data, ptr.data);
}

TEST_F(LayoutItemsTest, ObjectIconFollowsItsData)
{
  Object ob = {};
  // Eight bytes are the seven characters and the terminating zero. The leading two letters are the
  // code that tells the kind of data block.
  memcpy(ob.id.name, "OBthing", 8);
  EXPECT_EQ(ui_id_icon(&ob.id), 189);
  // Without data the object has an icon of its own. Once it has data, it shows the icon of that
  // data, here the lamp's.
  ob.data = &lamp->id;
  EXPECT_EQ(ui_id_icon(&ob.id), ui_id_icon(&lamp->id));
  EXPECT_EQ(ui_id_icon(&lamp->id), RNA_struct_icon(RNA_id_code_struct(QKE_id_code(&lamp->id))));
}

namespace {

// Valid only for a pointer made with a wmKeyMapItem as its data, as both key-binding tests do.
wmKeyMapItem *kmi_of(PointerRNA *p) { return static_cast<wmKeyMapItem *>(p->data); }

/* A key-map item as the data-access layer shows it: its key and its modifier booleans. */
StructRNA *define_keymap_item_type()
{
  StructRNA *srna = RNA_def_struct(&QUORVIX_RNA, "KeyMapItem", nullptr);
  // The values live in the wmKeyMapItem and are reached through the get and set callbacks below.
  // The flag for ID property storage is therefore removed, and the property is marked editable.
  auto def = [&](const char *name, int type) {
    PropertyRNA *prop = RNA_def_property(srna, name, type, PROP_NONE);
    RNA_def_property_remove_flag(prop, PF_ID_PROPERTY_BACKED);
    RNA_def_property_add_flag(prop, PF_EDITABLE);
    return prop;
  };
  PropertyRNA *type = def("type", PROP_ENUM);
  // The items are the window manager's own event list, so a stored key code has a name to show.
  RNA_def_property_enum_items(type, WM_event_type_items);
  auto *etype = reinterpret_cast<EnumPropertyRNA *>(type);
  etype->get = [](PointerRNA *p) { return int(kmi_of(p)->type); };
  etype->set = [](PointerRNA *p, int v) { kmi_of(p)->type = short(v); };
  auto *shift = reinterpret_cast<BooleanPropertyRNA *>(def("shift", PROP_BOOLEAN));
  shift->get = [](PointerRNA *p) { return int(kmi_of(p)->shift); };
  shift->set = [](PointerRNA *p, int v) { kmi_of(p)->shift = short(v); };
  auto *ctrl = reinterpret_cast<BooleanPropertyRNA *>(def("ctrl", PROP_BOOLEAN));
  ctrl->get = [](PointerRNA *p) { return int(kmi_of(p)->ctrl); };
  ctrl->set = [](PointerRNA *p, int v) { kmi_of(p)->ctrl = short(v); };
  auto *alt = reinterpret_cast<BooleanPropertyRNA *>(def("alt", PROP_BOOLEAN));
  alt->get = [](PointerRNA *p) { return int(kmi_of(p)->alt); };
  alt->set = [](PointerRNA *p, int v) { kmi_of(p)->alt = short(v); };
  auto *oskey = reinterpret_cast<BooleanPropertyRNA *>(def("oskey", PROP_BOOLEAN));
  oskey->get = [](PointerRNA *p) { return int(kmi_of(p)->oskey); };
  oskey->set = [](PointerRNA *p, int v) { kmi_of(p)->oskey = short(v); };
  return srna;
}

// Walks the option table up to the entry with a null name. An unknown name records a test failure
// but does not stop the test: the caller goes on with 0, meaning no flags.
int script_option(const char *name)
{
  for (const uiItemScriptOption *o = UI_item_script_options; o->name; o++) {
    if (strcmp(o->name, name) == 0) {
      return o->flag;
    }
  }
  ADD_FAILURE() << "no script option " << name;
  return 0;
}

}  // namespace

TEST_F(LayoutItemsTest, KeyBindingFieldShowsTheKeyAndStoresTheModifiers)
{
  StructRNA *kmi_type = define_keymap_item_type();
  wmKeyMapItem kmi = {};
  kmi.type = A;
  kmi.shift = 1;
  PointerRNA kmi_ptr = {};
  // The pointer has no owning data block and refers to the local kmi, so kmi must outlive every
  // use of the buttons, including the callbacks called below.
  RNA_pointer_make(nullptr, kmi_type, &kmi, &kmi_ptr);

  uiLayout *layout = column();
  uiItemR(layout, &kmi_ptr, "type", PROP_ITEM_KEY_BINDING, "", 0);
  uiItemR(layout, &kmi_ptr, "type", PROP_ITEM_KEY_BINDING | PROP_ITEM_IMMEDIATE, "", 0);
  /* Only a key-map item gets a key-binding field: the lamp's enum stays a menu. */
  uiItemR(layout, &ptr, "mode", PROP_ITEM_KEY_BINDING, "", 0);
  place();
  std::vector<uiBut *> list = buttons();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->type, BTYPE_HOTKEY);
  EXPECT_STREQ(list[0]->label, "Shift A");
  EXPECT_FALSE(list[0]->flag & BUT_IMMEDIATE);
  EXPECT_EQ(list[1]->type, BTYPE_HOTKEY);
  EXPECT_TRUE(list[1]->flag & BUT_IMMEDIATE);
  EXPECT_EQ(list[2]->type, BTYPE_MENU);

  struct Case {
    short mods;
    short shift, ctrl, alt, oskey;
  };
  // The order is deliberate in effect, as each case starts from the state the last one left. The
  // first must clear the shift set above, the second turns on ctrl and oskey, and the third must
  // clear those two while it turns on shift and alt. A callback that only ever set modifiers would
  // fail.
  const Case cases[] = {{0x0, 0, 0, 0, 0}, {0x2 | 0x8, 0, 1, 0, 1}, {0x1 | 0x4, 1, 0, 1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "modifiers " << c.mods);
    // Stands in for a key press: the field keeps the pressed modifiers in the button, and its
    // callback copies them to the four booleans of the key-map item.
    list[0]->hotkey_mods = c.mods;
    ASSERT_NE(list[0]->callback, nullptr);
    list[0]->callback(C, list[0]->callback_arg1, list[0]->callback_arg2);
    EXPECT_EQ(kmi.shift, c.shift);
    EXPECT_EQ(kmi.ctrl, c.ctrl);
    EXPECT_EQ(kmi.alt, c.alt);
    EXPECT_EQ(kmi.oskey, c.oskey);
  }
}

TEST_F(LayoutItemsTest, ScriptOptionsSelectTheirButtonKinds)
{
  StructRNA *kmi_type = define_keymap_item_type();
  wmKeyMapItem kmi = {};
  kmi.type = B;
  PointerRNA kmi_ptr = {};
  RNA_pointer_make(nullptr, kmi_type, &kmi, &kmi_ptr);
  struct Case {
    const char *option;
    PointerRNA *owner;
    const char *property;
    int type;
    int buttons;
  };
  // The flags come from the script option names, so this covers the option table and the button
  // choice together. "expand" expects 2 buttons because "mode" has two values; the others expect
  // one.
  const Case cases[] = {
      {"expand", &ptr, "mode", BTYPE_RADIO, 2},
      {"slider", &ptr, "count", BTYPE_NUMSLIDER, 1},
      {"event", &kmi_ptr, "type", BTYPE_KEYEVENT, 1},
      {"full_event", &kmi_ptr, "type", BTYPE_HOTKEY, 1},
      {"icon_only", &ptr, "mode", BTYPE_MENU, 1},
      {"no_bg", &ptr, "count", BTYPE_NUMBER, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.option);
    block = region_block(c.option);
    uiItemR(column(), c.owner, c.property, script_option(c.option), "", 0);
    place();
    std::vector<uiBut *> list = buttons();
    ASSERT_EQ(int(list.size()), c.buttons);
    for (uiBut *but : list) {
      EXPECT_EQ(but->type, c.type);
      // Only "no_bg" changes the way the button is drawn; its type stays a plain number field.
      EXPECT_EQ(but->emboss, strcmp(c.option, "no_bg") == 0 ? EMBOSS_NONE : EMBOSS_NORMAL);
    }
  }
  EXPECT_EQ(script_option("toggle"), PROP_ITEM_TOGGLE);
  uiBlocksFree(C, &region.uiblocks);
}

TEST_F(LayoutItemsTest, MenuItemOpensTheRegisteredMenuType)
{
  // Static, because the draw callback is a plain function pointer and cannot capture locals.
  static MenuType *drawn_type = nullptr;
  static uiLayout *drawn_layout = nullptr;
  auto *mt = MEM_calloc_struct<MenuType>("menutype");
  strcpy(mt->idname, "TEST_MT_tools");
  strcpy(mt->label, "Tools");
  mt->draw = [](const bContext *, Menu *menu) {
    drawn_type = menu->type;
    drawn_layout = menu->layout;
    uiItemLabel(menu->layout, "Drawn", 0);
  };
  WM_menu_type_add(mt);

  struct Case {
    const char *menu;
    const char *name;
    const char *label;
    const char *printed;
  };
  // A null name falls back to the label of the menu type, and a given name replaces it. For an
  // unknown type the identifier itself is shown, and both the lookup and the item print a line.
  const Case cases[] = {
      {"TEST_MT_tools", nullptr, "Tools", ""},
      {"TEST_MT_tools", "Own", "Own", ""},
      {"TEST_MT_none", nullptr, "TEST_MT_none",
       "search for unknown menutype TEST_MT_none\nuiItemM: not found TEST_MT_none\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.menu << " named " << (c.name ? c.name : "(none)"));
    block = region_block(c.label);
    testing::internal::CaptureStdout();
    uiItemM(column(), C, c.menu, c.name, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    place();
    uiBut *but = static_cast<uiBut *>(block->buttons.first);
    ASSERT_NE(but, nullptr);
    EXPECT_STREQ(but->label, c.label);
    // A case with an expected message is the unknown menu. It has no function to call, so the rest
    // of the loop is skipped.
    if (c.printed[0]) {
      EXPECT_EQ(but->type, BTYPE_LABEL);
      EXPECT_TRUE(but->flag & BUT_DISABLED);
      continue;
    }
    EXPECT_EQ(but->type, BTYPE_MENU);
    ASSERT_NE(but->menu_func, nullptr);
    uiBlock *sub = region_block("sub");
    uiLayout *sublayout = uiLayoutRootBegin(sub, 1, LAYOUT_MENU, 0, 0, 200, 10, &style);
    // Cleared for each case, so that a menu function that draws nothing cannot pass on the value
    // left by the case before.
    drawn_type = nullptr;
    but->menu_func(C, sublayout, but->data);
    EXPECT_EQ(drawn_type, mt);
    EXPECT_EQ(drawn_layout, sublayout);
    uiBlockPlaceLayouts(sub, nullptr, nullptr);
    ASSERT_NE(sub->buttons.first, nullptr);
    EXPECT_STREQ(static_cast<uiBut *>(sub->buttons.first)->label, "Drawn");
  }
  // Blocks before types again, since the menu buttons refer to the registered type. mt must not be
  // used after the release.
  uiBlocksFree(C, &region.uiblocks);
  WM_menu_type_release_all();
}

namespace {
// At file level so that the callbacks, which cannot capture, can reach them. The callbacks copy
// sizeof(g_members) bytes, so this length and the 20 given to RNA_def_property_array must change
// together.
int g_members[20];
int g_member_updates;
}  // namespace

TEST_F(LayoutItemsTest, LayerMembershipClickLeavesOnlyThatLayerUnlessShifted)
{
  PropertyRNA *members = def_prop(lamp_type, "members", PROP_BOOLEAN, PROP_LAYER_MEMBERSHIP);
  RNA_def_property_array(members, 20);
  auto *bmembers = reinterpret_cast<BooleanPropertyRNA *>(members);
  bmembers->getarray = [](PointerRNA *, int *v) { memcpy(v, g_members, sizeof(g_members)); };
  bmembers->setarray = [](PointerRNA *, const int *v) { memcpy(g_members, v, sizeof(g_members)); };
  members->update = [](Main *, Scene *, PointerRNA *) { g_member_updates++; };
  wmEvent state = {};
  // The click callback learns about shift from the window's event state. That points to a local
  // here, so it is set back to null at the end of the test.
  win.eventstate = &state;

  uiItemR(column(), &ptr, "members", 0, "", 0);
  place();
  uiBut *fifth = nullptr;
  for (uiBut *but : buttons()) {
    // Found by index, because buttons are listed by group and row: layer 5 is not the sixth
    // button.
    if (but->prop_index == 5) {
      fifth = but;
    }
  }
  ASSERT_NE(fifth, nullptr);
  ASSERT_NE(fifth->callback, nullptr);
  struct Case {
    short shift;
    bool others_kept;
  };
  for (const Case &c : {Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(testing::Message() << "shift " << c.shift);
    for (int i = 0; i < 20; i++) {
      // Turns on layers 0, 3, 6, 9, 12, 15 and 18. Layer 5 is not among them and is set
      // separately, as the callback runs after the button has already changed its own value.
      g_members[i] = i % 3 == 0;
    }
    g_members[5] = 1; /* the click's own toggle */
    g_member_updates = 0;
    state.shift_key = c.shift;
    fifth->callback(C, fifth->callback_arg1, fifth->callback_arg2);
    for (int i = 0; i < 20; i++) {
      // Without shift only layer 5 may stay on. With shift the seven others stay too: layer 6 is
      // expected to be 1 and layer 7 to be 0.
      EXPECT_EQ(g_members[i], i == 5 || (c.others_kept && i % 3 == 0)) << "layer " << i;
    }
    // One click must give one update, however many layers it clears.
    EXPECT_EQ(g_member_updates, 1);
  }
  /* Plain layer buttons toggle on their own. */
  block = region_block("layers");
  uiItemR(column(), &ptr, "layers", 0, "", 0);
  place();
  for (uiBut *but : buttons()) {
    EXPECT_EQ(but->callback, nullptr);
  }
  win.eventstate = nullptr;
  uiBlocksFree(C, &region.uiblocks);
}
