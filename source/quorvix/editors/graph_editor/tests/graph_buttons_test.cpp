/* The graph editor's side panels and F-modifier operators: the active curve's label and path
 * field, the active keyframe's handle fields, the drivers panel, and the modifier add menu,
 * copy and paste with their reports. */
#include "graph_fixture.h"

#include "ED_fmodifier_ui.h"
#include "QKE_screen.h"
#include "UI_interface.h"
#include "UI_layout.h"

#include "style_types.h"

#include <string>
#include <vector>

namespace
{

// Registers the panels in a region type of its own, draws one panel at a time into a block, and
// lets the tests look at the buttons that result. No window or screen drawing is involved: what a
// panel shows is read from the labels, the bound properties and the flags of its buttons.
class GraphButtons : public GraphOps
{
protected:
  void SetUp() override
  {
    GraphOps::SetUp();
    graph_buttons_register(&art);
  }
  void TearDown() override
  {
    // Goes first, because freeing the block needs the context and region that the base fixture
    // takes down at the end.
    free_block();
    QVI_list_free_links(&art.paneltypes);
    // The modifier copy buffer outlives an operator call, so it is emptied here. Otherwise a later
    // test that expects nothing to paste would find old modifiers.
    ANIM_fmodifier_buffer_free();
    GraphOps::TearDown();
  }
  // Frees the region's whole block list and clears the pointer, so a second call does nothing.
  // Button pointers taken from the block are invalid afterwards.
  void free_block()
  {
    if (block) {
      uiBlocksFree(C, &region.uiblocks);
      block = nullptr;
    }
  }
  // Gives null for a name that is not registered, which draw turns into a test failure showing the
  // name.
  PanelType *type(const char *idname)
  {
    for (auto *pt = static_cast<PanelType *>(art.paneltypes.first); pt; pt = pt->next) {
      if (std::string(pt->idname) == idname) {
        return pt;
      }
    }
    return nullptr;
  }
  /* The panel drawn into a fresh block. */
  void draw(const char *idname)
  {
    // The previous block is dropped first, so the helpers below see the buttons of the latest draw
    // alone.
    free_block();
    PanelType *pt = type(idname);
    ASSERT_NE(pt, nullptr) << idname;
    block = uiBlockCreate(C, &region, idname, EMBOSS_NORMAL);
    Panel panel = {};
    panel.type = pt;
    panel.layout = uiLayoutRootBegin(block, 1, 1, 0, 0, 200, 20, &style);
    pt->draw(C, &panel);
    int x = 0, y = 0;
    // Resolves the layout while the local panel still exists. The resulting position is not used.
    uiBlockPlaceLayouts(block, &x, &y);
  }
  // One entry per button in block order, with an empty string for a missing label. It needs a
  // block, so draw has to come before it.
  std::vector<std::string> labels() const
  {
    std::vector<std::string> out;
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      out.push_back(but->label ? but->label : "");
    }
    return out;
  }
  // Finds the first button bound to the named RNA property, or null when the panel did not draw
  // that field. Buttons without a property are skipped, since they have no identifier to compare.
  uiBut *button_of(const char *property) const
  {
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (but->prop_ref && std::string(RNA_property_identifier_get(but->prop_ref)) == property) {
        return but;
      }
    }
    return nullptr;
  }
  // Matches a part of a label, so a test can name the telling words without the text around them.
  bool has_label(const std::string &text) const
  {
    for (const std::string &l : labels()) {
      if (l.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  ARegionType art = {};
  uiStyle style = {};
  uiBlock *block = nullptr;
};

// The path resolves to nothing on the object, so the panel falls back to the raw path and index in
// quotes. Its text field can be edited once the curve is marked disabled, which lets a user repair
// the path.
TEST_F(GraphButtons, UnresolvedCurveIsQuotedAndItsPathEditableOnlyWhenDisabled)
{
  FCurve *fcu = curve(act, nullptr, "no_such_path", 2, {{1, 0}},
                      FCURVE_VISIBLE | FCURVE_ACTIVE | FCURVE_SELECTED);
  ASSERT_TRUE(type("GRAPH_PT_properties")->poll(C, type("GRAPH_PT_properties")));
  draw("GRAPH_PT_properties");
  EXPECT_TRUE(has_label("\"no_such_path[2]\"")) << testing::PrintToString(labels());
  uiBut *path = button_of("data_path");
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(path->flag & BUT_DISABLED) << "not editable while the curve is not disabled";
  fcu->flag |= FCURVE_DISABLED;
  // The button's flags are set while drawing, so the change shows after a new draw. That also
  // frees the old button, hence the second lookup.
  draw("GRAPH_PT_properties");
  path = button_of("data_path");
  ASSERT_NE(path, nullptr);
  EXPECT_FALSE(path->flag & BUT_DISABLED);
}

// A null poll means the view panel has no condition of its own. The properties panel changes from
// refused to accepted once an active curve exists, and the drivers panel still refuses because the
// space is in animation mode.
TEST_F(GraphButtons, PanelsNeedAnActiveCurveAndDriversTheDriversMode)
{
  PanelType *props = type("GRAPH_PT_properties"), *drivers = type("GRAPH_PT_drivers");
  EXPECT_EQ(type("GRAPH_PT_view")->poll, nullptr);
  EXPECT_TRUE(type("GRAPH_PT_view")->flag & PANEL_TYPE_CLOSED);
  EXPECT_FALSE(props->poll(C, props));
  curve(act, nullptr, "location", 0, {{1, 0}}, FCURVE_VISIBLE | FCURVE_ACTIVE);
  EXPECT_TRUE(props->poll(C, props));
  EXPECT_FALSE(drivers->poll(C, drivers)) << "animation mode";
}

TEST_F(GraphButtons, ViewPanelGreysTheCursorRowsWhileTheCursorIsHidden)
{
  auto cursor_row = [&] {
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (but->label && std::string(but->label) == "Cursor from Selection") {
        return but;
      }
    }
    // The cast gives both returns of the lambda the same type, which a bare nullptr would not.
    return static_cast<uiBut *>(nullptr);
  };
  sipo.flag |= SIPO_NODRAWCURSOR;
  draw("GRAPH_PT_view");
  ASSERT_NE(cursor_row(), nullptr) << testing::PrintToString(labels());
  // Inactive just greys a button, while disabled blocks it. The row must be the first without
  // being the second.
  EXPECT_TRUE(cursor_row()->flag & BUT_INACTIVE) << "greyed";
  EXPECT_FALSE(cursor_row()->flag & BUT_DISABLED) << "still usable";
  EXPECT_TRUE(has_label("Cursor Y"));
  sipo.flag &= ~SIPO_NODRAWCURSOR;
  draw("GRAPH_PT_view");
  EXPECT_FALSE(cursor_row()->flag & BUT_INACTIVE);
}

// A segment's interpolation is stored in the key that starts it. The left handle of key 1
// therefore depends on key 0, and its right handle on key 1 itself.
TEST_F(GraphButtons, ActiveKeyframeShowsHandlesOnlyNextToBezierSegments)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{1, 0}, {5, 1}, {9, 0}},
                      FCURVE_VISIBLE | FCURVE_ACTIVE);
  // With no key selected there is no active keyframe, so the panel shows its message in place of
  // the fields.
  select_all(fcu, false);
  draw("GRAPH_PT_key_properties");
  EXPECT_TRUE(has_label("No active keyframe on F-Curve"));

  // Selecting the key's middle point is enough to make it the active keyframe.
  fcu->bezt[1].f2 = BEZT_SELECT;
  fcu->bezt[0].ipo = BEZT_IPO_LIN;
  fcu->bezt[1].ipo = BEZT_IPO_LIN;
  draw("GRAPH_PT_key_properties");
  EXPECT_NE(button_of("co"), nullptr);
  EXPECT_EQ(button_of("handle1"), nullptr);
  EXPECT_EQ(button_of("handle2"), nullptr) << "a linear key after a linear one";
  // The segment from key 0 to key 1 is now Bezier while the one after key 1 stays linear, so just
  // the left handle appears.
  fcu->bezt[0].ipo = BEZT_IPO_BEZ;
  draw("GRAPH_PT_key_properties");
  EXPECT_NE(button_of("handle1"), nullptr) << "its predecessor is Bezier";
  EXPECT_EQ(button_of("handle2"), nullptr);
}

TEST_F(GraphButtons, DriversPanelShowsTheDriverAndItsErrors)
{
  // Driver curves are taken from the object's drivers list and not from its action, so this curve
  // is built by hand and added there.
  sipo.mode = SIPO_MODE_DRIVERS;
  AnimData *adt = ob->adt;
  auto *fcu = MEM_calloc_struct<FCurve>("FCurve");
  fcu->rna_path = QVI_str_dup("location");
  fcu->flag = FCURVE_VISIBLE | FCURVE_ACTIVE | FCURVE_SELECTED;
  fcu->driver = MEM_calloc_struct<ChannelDriver>("ChannelDriver");
  fcu->driver->type = DRIVER_TYPE_PYTHON;
  // The invalid flag brings up the error line. The current value of 2.5 is expected as text with
  // three decimals, "2.500".
  fcu->driver->flag = DRIVER_FLAG_INVALID | DRIVER_FLAG_SHOWDEBUG;
  fcu->driver->curval = 2.5f;
  QKE_driver_append_variable(fcu->driver);
  QVI_list_push_back(&adt->drivers, fcu);
  PanelType *drivers = type("GRAPH_PT_drivers");
  ASSERT_TRUE(drivers->poll(C, drivers));
  draw("GRAPH_PT_drivers");
  for (const char *text : {"Update Dependencies", "Remove Driver", "Add Variable",
                           "ERROR: invalid Python expression", "Driver Value:", "2.500",
                           "Value:"}) {
    EXPECT_TRUE(has_label(text)) << text << " in " << testing::PrintToString(labels());
  }
  // The invalid flag is still set, so the error remains, but for a type other than Python its text
  // speaks of the target channels.
  fcu->driver->type = 0;
  draw("GRAPH_PT_drivers");
  EXPECT_TRUE(has_label("ERROR: invalid target channel(s)"));
}

TEST_F(GraphButtons, AddMenuListsEightKindsWithoutFilter)
{
  // The callback collects what the menu would offer. The filter type must not be among the eight.
  std::vector<std::string> names;
  graph_fmodifier_menu_kinds([&](int type, const char *name) {
    EXPECT_NE(type, FMODIFIER_TYPE_FILTER);
    names.push_back(name);
  });
  EXPECT_EQ(names.size(), 8u) << testing::PrintToString(names);
}

// Follows the two modifier lists through the operators. Noise goes to the active curve, giving 1
// and 0; Limits goes to both, giving 2 and 1. The refused Cycles changes neither, and pasting the
// two copied modifiers gives 4 and 3.
TEST_F(GraphButtons, ModifierOperatorsAddCopyAndPasteWithReports)
{
  FCurve *active = curve(act, nullptr, "location", 0, {{1, 0}},
                         FCURVE_VISIBLE | FCURVE_ACTIVE | FCURVE_SELECTED);
  FCurve *other = curve(act, nullptr, "location", 1, {{1, 0}}, FCURVE_VISIBLE | FCURVE_SELECTED);
  // Both operators cancel with a report at this point: the active curve has no modifiers to copy,
  // and the buffer is still empty.
  EXPECT_EQ(exec(op("GRAPH_OT_fmodifier_copy")), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "No F-Modifiers available to be copied");
  EXPECT_EQ(exec(op("GRAPH_OT_fmodifier_paste")), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "No F-Modifiers to paste");

  wmOperator *add = op("GRAPH_OT_fmodifier_add");
  RNA_enum_set(add->ptr, "type", FMODIFIER_TYPE_NOISE);
  ASSERT_EQ(exec(add), OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&active->modifiers), 1) << "only the active curve by default";
  EXPECT_EQ(QVI_list_count(&other->modifiers), 0);
  EXPECT_TRUE(static_cast<FModifier *>(active->modifiers.first)->flag & FMODIFIER_FLAG_ACTIVE);

  add = op("GRAPH_OT_fmodifier_add");
  RNA_enum_set(add->ptr, "type", FMODIFIER_TYPE_LIMITS);
  // Turning this off extends the operator from the active curve to the other selected one.
  RNA_boolean_set(add->ptr, "only_active", false);
  ASSERT_EQ(exec(add), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&active->modifiers), 2);
  EXPECT_EQ(QVI_list_count(&other->modifiers), 1);

  add = op("GRAPH_OT_fmodifier_add");
  RNA_enum_set(add->ptr, "type", FMODIFIER_TYPE_CYCLES); /* Cycles must come first */
  // The refusal also prints details to the console. They are captured to keep them out of the test
  // output, and the report is what gets checked.
  testing::internal::CaptureStdout();
  EXPECT_EQ(exec(add), OPERATOR_CANCELLED);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(last_report(), "Modifier couldn't be added. See console for details.");

  ASSERT_EQ(exec(op("GRAPH_OT_fmodifier_copy")), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(ANIM_fmodifier_buffer()), 2);
  ASSERT_EQ(exec(op("GRAPH_OT_fmodifier_paste")), OPERATOR_FINISHED);
  // Paste appends to what is there: the other curve had one modifier and gains two.
  EXPECT_EQ(QVI_list_count(&other->modifiers), 3);
  EXPECT_EQ(QVI_list_count(&active->modifiers), 4) << "pasted onto every selected curve";
}

} // namespace
