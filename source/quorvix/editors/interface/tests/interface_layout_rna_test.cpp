/* The script layout methods and properties of "UILayout", called through the data-access layer
 * onto a real block: the forwarding rules the scripts see. */
#include "interface_layout_rna_fixture.h"

#include "WM_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "windowmanager_types.h"

#include <string>
#include <vector>

// Checks what a script gets from a layout: each test calls a method or reads a property by name,
// then compares the buttons in the block or the fields of the layout node. Most start from root(),
// which opens a 300 wide tree, and add to it through the fixture's helpers. Buttons are made
// during the call itself, so these tests inspect them without placing the layout. Tests that print
// on purpose capture stdout around the call.
class LayoutRnaTest : public LayoutRnaFixture {};

TEST_F(LayoutRnaTest, UnknownPropertyPrintsAndAddsNothing)
{
  uiLayout *layout = root();
  testing::internal::CaptureStdout();
  prop(layout, "no_such_thing");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "rna_uiItemR: property not found: no_such_thing\n");
  EXPECT_TRUE(buttons().empty());
  // Not even an empty item may stay behind in the layout.
  EXPECT_EQ(layout->items.first, nullptr);
  // The same layout then takes a valid property, which shows that the failed call left it usable
  // and that the empty result came from the name.
  prop(layout, "count");
  EXPECT_EQ(buttons().size(), 1u);
  EXPECT_EQ(buttons()[0]->prop_ref, RNA_struct_lookup_property(&ptr, "count"));
}

/* The option booleans reach the toolkit's item: each shows in the buttons it makes; an unset
 * text is the property's own name. */
TEST_F(LayoutRnaTest, OptionsShowInTheButtons)
{
  // Each row lists the option names to switch on and what every resulting button must show.
  // Options are passed by name, so a renamed parameter shows up here too.
  const struct {
    const char *name;
    const char *property;
    std::vector<const char *> options;
    size_t buttons;
    int type;
    bool text_shown;
    int emboss;
  } cases[] = {
      {"plain", "count", {}, 1, BTYPE_NUMBER, true, EMBOSS_NORMAL},
      {"slider", "count", {"slider"}, 1, BTYPE_NUMSLIDER, true, EMBOSS_NORMAL},
      {"icon only", "count", {"icon_only"}, 1, BTYPE_NUMBER, false, EMBOSS_NORMAL},
      {"no background", "count", {"no_bg"}, 1, BTYPE_NUMBER, true, EMBOSS_NONE},
      {"expanded icons", "mode", {"expand", "icon_only"}, 2, BTYPE_RADIO, false, EMBOSS_NORMAL},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A new block for each case keeps the buttons of earlier cases out of the count.
    fresh_block();
    prop(root(), c.property, c.options);
    ASSERT_EQ(buttons().size(), c.buttons);
    for (uiBut *but : buttons()) {
      EXPECT_EQ(but->type, c.type);
      EXPECT_EQ(but->emboss, c.emboss);
      // The search is for the word "count", the name shown when no text is given; with icon_only
      // it must be absent.
      EXPECT_EQ(std::string(but->drawtext).find("count") != std::string::npos, c.text_shown)
          << but->drawtext;
    }
  }
}

TEST_F(LayoutRnaTest, ExpandedEnumMakesOneButtonPerValue)
{
  prop(root(), "mode", {"expand"});
  EXPECT_GT(buttons().size(), 1u);
  for (uiBut *but : buttons()) {
    EXPECT_EQ(but->type, BTYPE_RADIO);
  }
}

TEST_F(LayoutRnaTest, LabelIconIsBlankOnlyInMenus)
{
  // Both roots go into the same block, so the buttons come in call order: index 0 is the menu's
  // label and index 1 the panel's.
  label(root(LAYOUT_MENU), "In menu");
  label(root(LAYOUT_PANEL), "In panel");
  ASSERT_EQ(buttons().size(), 2u);
  // 77 is the position of BLANK1 in the icon list, as IconParameterListsTheToolkitIcons checks; a
  // panel label gets 0 instead.
  EXPECT_EQ(buttons()[0]->icon, 77);
  EXPECT_EQ(buttons()[1]->icon, 0);
  EXPECT_STREQ(buttons()[1]->drawtext, "In panel");
}

TEST_F(LayoutRnaTest, StatePropertiesReadAndWriteTheNode)
{
  uiLayout *layout = root();
  PointerRNA lp = layout_ptr(layout);
  PropertyRNA *scale_x = RNA_struct_lookup_property(&lp, "scale_x");
  PropertyRNA *scale_y = RNA_struct_lookup_property(&lp, "scale_y");
  ASSERT_NE(scale_x, nullptr);
  ASSERT_NE(scale_y, nullptr);
  // The value is read first so that the check below needs no assumption about the default: writing
  // scale_y must change scale[1] and leave scale_x as it was.
  const float before = RNA_property_float_read(&lp, scale_x);
  RNA_property_float_write(&lp, scale_y, 2.0f);
  EXPECT_EQ(RNA_property_float_read(&lp, scale_y), 2.0f);
  EXPECT_EQ(layout->scale[1], 2.0f);
  EXPECT_EQ(RNA_property_float_read(&lp, scale_x), before);

  const struct {
    const char *name;
    // Points at a single byte inside the layout, not at a string, so the loop sees the node change
    // directly and not just through the getter.
    const char *field;
  } bytes[] = {{"active", &layout->active}, {"enabled", &layout->enabled}};
  for (const auto &b : bytes) {
    PropertyRNA *p = RNA_struct_lookup_property(&lp, b.name);
    ASSERT_NE(p, nullptr) << b.name;
    RNA_property_boolean_write(&lp, p, 0);
    EXPECT_EQ(*b.field, 0) << b.name;
    EXPECT_EQ(RNA_property_boolean_read(&lp, p), 0) << b.name;
  }
  PropertyRNA *alignment = RNA_struct_lookup_property(&lp, "alignment");
  RNA_property_enum_write(&lp, alignment, 3);
  EXPECT_EQ(layout->alignment, 3);
}

TEST_F(LayoutRnaTest, OperatorContextOfASubLayoutReachesSiblings)
{
  // The lambda captures nothing and fills in the type; its idname is the string that op() looks up
  // below.
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->ui_name = "Nudge";
    ot->idname = "TEST_OT_nudge";
    ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
  });
  uiLayout *layout = root();
  uiLayout *first = row(layout);
  uiLayout *second = row(layout);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  PointerRNA lp = layout_ptr(first);
  // The context is set through the first row, while the button is added to the second. Finding 6
  // on that button and on the second row shows that siblings share one context instead of each row
  // keeping its own.
  RNA_property_enum_write(&lp, RNA_struct_lookup_property(&lp, "operator_context"), 6);
  PointerRNA props = op(second, "TEST_OT_nudge");
  EXPECT_NE(props.data, nullptr) << "operator returns the button's properties";
  ASSERT_EQ(buttons().size(), 1u);
  EXPECT_EQ(buttons()[0]->op_context, 6);
  PointerRNA sp = layout_ptr(second);
  EXPECT_EQ(RNA_property_enum_read(&sp, RNA_struct_lookup_property(&sp, "operator_context")), 6);
  // The button holds properties described by the operator type, so the blocks are freed while the
  // type is still registered.
  uiBlocksFree(C, &region.uiblocks);
  WM_operatortypes_free_all();
}

TEST_F(LayoutRnaTest, UnknownOperatorReturnsNoProperties)
{
  // The capture just keeps the message out of the test log; its text is dropped and not compared.
  testing::internal::CaptureStdout();
  PointerRNA props = op(root(), "TEST_OT_missing");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(props.data, nullptr);
  // An unknown operator still leaves a button in the layout, but a disabled one, while the script
  // gets an empty pointer.
  ASSERT_EQ(buttons().size(), 1u);
  EXPECT_TRUE(buttons()[0]->flag & BUT_DISABLED);
}

TEST_F(LayoutRnaTest, PropEnumUsesTheGivenTextElseTheItemName)
{
  uiLayout *layout = root();
  const char *property = "mode";
  const char *value = "B";
  // The first pass leaves "text" unset instead of storing a null, so the method falls back on its
  // default and the button shows the item name "B". The second pass stores "Custom", which
  // replaces that name.
  for (const char *text : {static_cast<const char *>(nullptr), "Custom"}) {
    call(layout, "prop_enum", [&](MethodParameterList &parms) {
      RNA_parameter_store_by_name(&parms, "data", &ptr);
      RNA_parameter_store_by_name(&parms, "property", &property);
      RNA_parameter_store_by_name(&parms, "value", &value);
      if (text) {
        RNA_parameter_store_by_name(&parms, "text", &text);
      }
    });
  }
  ASSERT_EQ(buttons().size(), 2u);
  EXPECT_STREQ(buttons()[0]->drawtext, "B");
  EXPECT_STREQ(buttons()[1]->drawtext, "Custom");
}

TEST_F(LayoutRnaTest, IntrospectDescribesARowWithALabel)
{
  uiLayout *layout = root();
  label(row(layout), "Hi");
  const char *text = nullptr;
  // The method returns a string, so the result slot is one char pointer and text receives the
  // pointer, not the characters.
  call(layout, "introspect", [](MethodParameterList &) {}, &text, sizeof(text));
  ASSERT_NE(text, nullptr);
  const std::string s = text;
  // rfind with position 0 can match just at the start, so this tests a prefix: the outer list
  // opens with the row, and the row's items open with the label's button.
  EXPECT_EQ(s.rfind("[{'type':'ROW', 'items':[{'type':'BUTTON', ", 0), 0u) << s;
  EXPECT_NE(s.find("'draw_string':'''Hi''', 'tip':'''''', "), std::string::npos) << s;
}

/* The panel, menu and header records hand their current layout to the draw method. */
TEST_F(LayoutRnaTest, PanelMenuHeaderExposeTheirLayout)
{
  uiLayout *layout = root();
  Panel panel = {};
  panel.layout = layout;
  PointerRNA pp;
  RNA_pointer_make(nullptr, RNA_struct_find("Panel"), &panel, &pp);
  PropertyRNA *p = RNA_struct_lookup_property(&pp, "layout");
  ASSERT_NE(p, nullptr);
  PointerRNA got = RNA_property_pointer_read(&pp, p);
  EXPECT_EQ(got.type, &RNA_UILayout);
  EXPECT_EQ(got.data, layout);
  // Scripts may read the layout but not assign another one.
  EXPECT_FALSE(RNA_property_flags_get(p) & PF_EDITABLE);
  for (const char *type : {"Menu", "Header"}) {
    StructRNA *srna = RNA_struct_find(type);
    ASSERT_NE(srna, nullptr);
    PointerRNA tp;
    // Nothing is read through tp, just the presence of the property is checked, so the same panel
    // can serve as data for both types.
    RNA_pointer_make(nullptr, srna, &panel, &tp);
    EXPECT_NE(RNA_struct_lookup_property(&tp, "layout"), nullptr) << type;
  }
}

/* The icon parameter lists the toolkit's icons by their positions. */
TEST_F(LayoutRnaTest, IconParameterListsTheToolkitIcons)
{
  PointerRNA lp = layout_ptr(root());
  MethodRNA *method = RNA_struct_find_method(&lp, "label");
  ASSERT_NE(method, nullptr);
  MethodParameterList parms;
  RNA_parameter_list_create(&parms, &lp, method);
  PropertyRNA *icon = nullptr;
  MethodParameterIterator iter;
  for (RNA_parameter_list_begin(&parms, &iter); iter.valid; RNA_parameter_list_next(&iter)) {
    if (strcmp(RNA_property_identifier_get(iter.parm), "icon") == 0) {
      icon = iter.parm;
    }
  }
  // icon stays usable after the release because the property belongs to the method's definition,
  // not to the parameter list.
  RNA_parameter_list_release(&parms);
  ASSERT_NE(icon, nullptr);
  const EnumPropertyItem *items = nullptr;
  int count = 0, free_items = 0;
  RNA_property_enum_item_list(C, &lp, icon, &items, &count, &free_items);
  ASSERT_NE(items, nullptr);
  EXPECT_STREQ(items[77].identifier, "BLANK1");
  EXPECT_EQ(items[77].value, 77);
  EXPECT_STREQ(items[789].identifier, "SMALL_TRI_RIGHT_VEC");
  // The entry without an identifier ends the list, so the last icon is at 789 and the positions
  // run from 0 to 789. An icon added or removed moves this end.
  EXPECT_EQ(items[790].identifier, nullptr);
  // Zero means that the list is not allocated for the caller, so the test has nothing to free.
  EXPECT_EQ(free_items, 0);
}
