/* Tooltips: which lines a button gets, where the region opens and that it is freed with its
 * data. */
#include "interface_handler_fixture.h"

#include "UI_popup.h"
#include "UI_style.h"
#include "UI_tooltip.h"
#include "UI_view2d.h"

#include "QVF_api.h"
#include "RNA_types.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"

#include "id_types.h"

#include <string>
#include <vector>

namespace {

// These back the getters and setters that SetUp installs for "spot_size" and "rotation". Those
// callbacks are plain function pointers and can't capture fixture members, hence the globals.
// SetUp doesn't reset them, so a test that depends on their values assigns them first.
float g_angle = 0.0f;
float g_euler[3] = {0, 0, 0};

// Folds each line and its grey flag into one string, so that a single vector comparison checks
// wording, order and colour together.
std::vector<std::string> lines_of(const uiTooltipData &data)
{
  std::vector<std::string> lines;
  for (int a = 0; a < data.line_count; a++) {
    lines.push_back(std::string(data.lines[a]) + (data.line_grey[a] ? " [grey]" : ""));
  }
  return lines;
}

} // namespace

class TooltipTest : public InterfaceHandlerTest {
 protected:
  wmKeyMap keymap = {};

  void SetUp() override
  {
    // The base goes first: everything below uses the context, window, screen and lamp type it
    // provides.
    InterfaceHandlerTest::SetUp();
    UI_popup_hooks_install();
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);

    PropertyRNA *angle = def_prop(lamp_type, "spot_size", PROP_FLOAT, PROP_ANGLE);
    auto *fangle = reinterpret_cast<FloatPropertyRNA *>(angle);
    fangle->get = [](PointerRNA *) { return g_angle; };
    fangle->set = [](PointerRNA *, float v) { g_angle = v; };
    PropertyRNA *euler = def_prop(lamp_type, "rotation", PROP_FLOAT, PROP_EULER);
    // The length has to match g_euler, because the array callbacks copy all three floats in one
    // memcpy.
    RNA_def_property_array(euler, 3);
    auto *feuler = reinterpret_cast<FloatPropertyRNA *>(euler);
    feuler->getarray = [](PointerRNA *, float *v) { memcpy(v, g_euler, sizeof(g_euler)); };
    feuler->setarray = [](PointerRNA *, const float *v) { memcpy(g_euler, v, sizeof(g_euler)); };

    WM_operatortype_register([](wmOperatorType *ot) {
      ot->ui_name = "Go";
      ot->idname = "TEST_OT_go";
      ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
    });
    // A plain press of G without modifiers. The tooltip can find this item only because the keymap
    // is then hung on the window's handlers; the "Shortcut: G" line depends on both steps.
    WM_keymap_item_add(&keymap, "TEST_OT_go", 'g', WM_EVENT_PRESS, 0, 0);
    WM_event_add_keymap_handler(&win.handlers, &keymap);
  }

  void TearDown() override
  {
    // Checked before anything is torn down, so a test that opens a tooltip and forgets to remove
    // its region fails here under its own name.
    EXPECT_EQ(screen.regionbase.first, nullptr) << "every tooltip region was freed";
    // Undone from the user to the used: the handler refers to the keymap, and the keymap's item
    // names the operator type.
    WM_handlers_release(C, &win.handlers);
    WM_keymap_items_clear(&keymap);
    WM_operatortype_unregister("TEST_OT_go");
    InterfaceHandlerTest::TearDown();
  }

  /* A block of the test region whose coordinates are the region's pixels. */
  uiBlock *pixel_block(const char *name = "tips")
  {
    uiBlock *block = region_block(name);
    block->aspect = 1.0f;
    return block;
  }

  // Runs the line collector alone. No region is opened, so the caller has nothing to remove
  // afterwards.
  std::vector<std::string> collect(uiBut *but)
  {
    uiTooltipData data;
    uiTooltipLinesCollect(C, but, &data);
    return lines_of(data);
  }
};

TEST_F(TooltipTest, LinesFollowWhatTheButtonIsBoundTo)
{
  g_angle = 0.5f;
  // Only element 2 is non-zero: a line built from the wrong element would read 0.000000 instead of
  // -1.250000.
  g_euler[2] = -1.25f;
  // Static, so that the captureless lambdas in the table can name these buffers and the buttons
  // can keep pointing at them.
  static char text[32] = "hello";
  static char empty[32] = "";
  // One button and the exact lines it must give, top to bottom. The block is passed in so that the
  // loop decides where the button lives.
  struct Row {
    const char *name;
    uiBut *(*make)(uiBlock *block, PointerRNA *ptr);
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"plain button without tip",
       [](uiBlock *block, PointerRNA *) {
         return uiButDefine(block, BTYPE_PUSH, 0, "Push", 0, 0, 100, 20, nullptr, 0, 0, 0, 0,
                            nullptr);
       },
       {}},
      {"tip only",
       [](uiBlock *block, PointerRNA *) {
         return uiButDefine(block, BTYPE_PUSH, 0, "Push", 0, 0, 100, 20, nullptr, 0, 0, 0, 0,
                            "Pushes");
       },
       {"Pushes"}},
      {"text field shows its value",
       [](uiBlock *block, PointerRNA *) {
         return uiButDefine(block, BTYPE_TEXT, 0, "Name:", 0, 0, 100, 20, text, 0, 31, 0, 0,
                            "The name");
       },
       {"The name", "Value: hello [grey]"}},
      {"empty text field has no value line",
       [](uiBlock *block, PointerRNA *) {
         return uiButDefine(block, BTYPE_TEXT, 0, "", 0, 0, 100, 20, empty, 0, 31, 0, 0,
                            nullptr);
       },
       {}},
      {"operator outside a popup",
       [](uiBlock *block, PointerRNA *) {
         // The same operator button is used in OperatorInAPopupBlockShowsNoShortcut. Here its
         // block lacks BLOCK_MENU, so the key is listed, ahead of the Python line.
         return uiButDefineOperator(block, BTYPE_PUSH, "TEST_OT_go", 0, "Go", 0, 0, 100, 20,
                                    nullptr);
       },
       {"Shortcut: G [grey]", "Python: qpy.ops.test.go() [grey]"}},
      {"scalar angle in radians",
       [](uiBlock *block, PointerRNA *ptr) {
         return uiButDefineR(block, BTYPE_NUMBER, 0, "Size", 0, 0, 100, 20, ptr, "spot_size", 0,
                             0, 0, 0, 0, nullptr);
       },
       {"Radians: 0.500000 [grey]", "Python: UITestLamp.spot_size [grey]"}},
      {"euler element at the button's index",
       [](uiBlock *block, PointerRNA *ptr) {
         // The 2 after the property name is the array index. It selects g_euler[2] for the Radians
         // line, while the Python line names the whole property without an index.
         return uiButDefineR(block, BTYPE_NUMBER, 0, "Z", 0, 0, 100, 20, ptr, "rotation", 2, 0,
                             0, 0, 0, nullptr);
       },
       {"Radians: -1.250000 [grey]", "Python: UITestLamp.rotation [grey]"}},
      {"percentage is no angle",
       [](uiBlock *block, PointerRNA *ptr) {
         return uiButDefineR(block, BTYPE_NUMBER, 0, "Factor", 0, 0, 100, 20, ptr, "factor", 0,
                             0, 0, 0, 0, nullptr);
       },
       {"Python: UITestLamp.factor [grey]"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    uiBlock *block = pixel_block(row.name);
    uiBut *but = row.make(block, &ptr);
    // Fatal on purpose: the next line would hand a null button to the collector.
    ASSERT_NE(but, nullptr);
    EXPECT_EQ(collect(but), row.expected);
    // Only rows without lines also try to open a tooltip. Since that must yield null and leave the
    // screen's region list empty, the loop never has a region to remove.
    if (row.expected.empty()) {
      EXPECT_EQ(uiTooltipOpen(C, &region, but), nullptr) << "no line: no tooltip";
      EXPECT_EQ(screen.regionbase.first, nullptr);
    }
  }
}

TEST_F(TooltipTest, OperatorInAPopupBlockShowsNoShortcut)
{
  uiBlock *menu = pixel_block("menu");
  // Set before the button is defined. Compared with the table's operator row, this flag is the
  // only difference that matters, and just the shortcut line disappears; the Python line stays.
  menu->flag |= BLOCK_MENU;
  uiBut *but =
      uiButDefineOperator(menu, BTYPE_PUSH, "TEST_OT_go", 0, "Go", 0, 0, 100, 20, nullptr);
  const std::vector<std::string> expected = {"Python: qpy.ops.test.go() [grey]"};
  EXPECT_EQ(collect(but), expected);
}

TEST_F(TooltipTest, LibraryOfTheOwnerDataBlock)
{
  Library library = {};
  strcpy(library.name, "//props.quorv");
  lamp->id.lib = &library;
  uiBut *but = uiButDefineR(pixel_block(), BTYPE_NUMBER, 0, "Factor", 0, 0, 100, 20, &ptr,
                            "factor", 0, 0, 0, 0, 0, "How much");
  const std::vector<std::string> expected = {"How much", "Python: UITestLamp.factor [grey]",
                                             "Library: //props.quorv [grey]"};
  EXPECT_EQ(collect(but), expected);
  // The library is a local while the lamp outlives this function, so the link must go before
  // returning. The check above is non-fatal, which guarantees that this line is reached.
  lamp->id.lib = nullptr;
}

TEST_F(TooltipTest, LongTipIsCutToOneLine)
{
  // Long enough to fill three lines, so wrapping would show up as a count above 1.
  const std::string tip(3 * UI_TOOLTIP_LINE_LENGTH, 't');
  uiBut *but = uiButDefine(pixel_block(), BTYPE_PUSH, 0, "Push", 0, 0, 100, 20, nullptr, 0, 0, 0,
                           0, tip.c_str());
  uiTooltipData data;
  ASSERT_EQ(uiTooltipLinesCollect(C, but, &data), 1);
  // One byte of the line buffer is left for the terminating zero; the rest of the tip is dropped.
  EXPECT_EQ(strlen(data.lines[0]), size_t(UI_TOOLTIP_LINE_LENGTH - 1));
}

TEST_F(TooltipTest, TooltipOffOrMissingButtonOpensNothing)
{
  uiBut *but = uiButDefine(pixel_block(), BTYPE_PUSH, 0, "Push", 0, 0, 100, 20, nullptr, 0, 0, 0,
                           0, "Pushes");
  // The button does have a tip, so without this flag a tooltip would open; the flag alone is what
  // stops it.
  but->flag |= BUT_TOOLTIP_OFF;
  EXPECT_EQ(uiTooltipOpen(C, &region, but), nullptr);
  EXPECT_EQ(uiTooltipOpen(C, &region, nullptr), nullptr);
}

/* Without fonts every line measures 0 wide and high: the rectangle is then 16 + 16 wide and
 * 15 + 15 high around the button's centre and bottom edge. */
TEST_F(TooltipTest, RegionHangsBelowTheButtonAndStaysInTheWindow)
{
  // Expected region rectangles, written as text edge plus frame: 8 pixels left, right and above,
  // 10 below. For "inside" the text spans 134..150 by 170..185, so the region is 126..158 by
  // 160..193. For "right edge" the text would end at 560 + 50 = 610 and moves left by 10 to end at
  // 600; the frame may still reach 608, past the window.
  struct Row {
    const char *name;
    int x, y; /* button's lower-left corner, 100 x 20 */
    rcti winrct;
  };
  /* Window 600 x 400. Centre x + 50 - 16 = x1; y1 - 15 = y2 (the text's top). */
  const Row rows[] = {
      {"inside", 100, 200, {150 - 16 - 8, 150 + 8, 185 - 15 - 10, 185 + 8}},
      {"bottom edge moves up 56", 100, 5, {150 - 16 - 8, 150 + 8, -25 + 56 - 10, -10 + 56 + 8}},
      {"right edge shifts left", 560, 200, {600 - 16 - 8, 600 + 8, 185 - 15 - 10, 185 + 8}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    uiBut *but = uiButDefine(pixel_block(row.name), BTYPE_PUSH, 0, "Push", row.x, row.y, 100, 20,
                             nullptr, 0, 0, 0, 0, "Pushes");
    ARegion *tip = uiTooltipOpen(C, &region, but);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->regiontype, RGN_TYPE_TEMPORARY);
    EXPECT_EQ(tip->winrct.xmin, row.winrct.xmin);
    EXPECT_EQ(tip->winrct.xmax, row.winrct.xmax);
    EXPECT_EQ(tip->winrct.ymin, row.winrct.ymin);
    EXPECT_EQ(tip->winrct.ymax, row.winrct.ymax);
    auto *data = static_cast<uiTooltipData *>(tip->regiondata);
    // The text rectangle is relative to the region, not the window. For "inside" the region is 32
    // wide and 33 high, which gives 8..24 by 10..25.
    EXPECT_EQ(data->text_rect.xmin, 8);
    EXPECT_EQ(data->text_rect.ymin, 10);
    EXPECT_EQ(data->text_rect.xmax, tip->winrct.xmax - tip->winrct.xmin - 8);
    EXPECT_EQ(data->text_rect.ymax, tip->winrct.ymax - tip->winrct.ymin - 8);
    // Removed within the loop, so that each row opens its tooltip on a screen without others.
    uiScreenOverlayRegionRemove(C, tip);
  }
}

TEST_F(TooltipTest, MeasuredLinesSetTheTextBlock)
{
  // From here on lines have a real size, unlike in the other tests of this fixture, which measure
  // 0.
  ASSERT_EQ(QVF_library_init(11, 72), 0);
  UI_preferences_loaded();
  uiBut *but = uiButDefine(pixel_block(), BTYPE_PUSH, 0, "Push", 560, 200, 100, 20, nullptr, 0,
                           0, 0, 0, "Pushes the thing");
  but->flag |= BUT_DRIVEN; /* no driver: no expression line */
  uiBut *wide = uiButDefineOperator(pixel_block("op"), BTYPE_PUSH, "TEST_OT_go", 0, "Go", 100,
                                    200, 100, 20, "Goes");
  // Two tooltips are open at once here, since opening one this way doesn't close another. Both
  // have to be removed below.
  ARegion *tip = uiTooltipOpen(C, &region, but);
  ARegion *op_tip = uiTooltipOpen(C, &region, wide);
  ASSERT_NE(tip, nullptr);
  ASSERT_NE(op_tip, nullptr);
  auto *data = static_cast<uiTooltipData *>(tip->regiondata);
  auto *op_data = static_cast<uiTooltipData *>(op_tip->regiondata);
  EXPECT_EQ(data->line_count, 1);
  EXPECT_GT(data->line_height, 0);
  EXPECT_EQ(data->text_height, data->line_height);
  EXPECT_EQ(data->fstyle.align, 1);
  ASSERT_EQ(op_data->line_count, 3);
  // Three lines (tip, shortcut, Python) with a gap of 5 pixels between neighbours, so two gaps.
  // The single line above has none, and its text height equals the line height.
  EXPECT_EQ(op_data->text_height, 3 * op_data->line_height + 2 * 5);
  // Measured with the font style stored in the tooltip itself, so the expected width follows
  // whatever font was loaded.
  const int width = int(QVF_text_width(UI_fontstyle_slot(&data->fstyle), data->lines[0]));
  ASSERT_GT(width, 0);
  EXPECT_EQ(tip->winrct.xmax, 608) << "the right edge is the window's";
  // The text rectangle is 16 wider than the measured text, and the frame adds 8 on both sides.
  EXPECT_EQ(tip->winrct.xmax - tip->winrct.xmin, width + 16 + 16) << "shifted, not narrowed";
  // The regions go before the font library and the style lists that this test loaded for itself.
  uiScreenOverlayRegionRemove(C, op_tip);
  uiScreenOverlayRegionRemove(C, tip);
  QVF_library_exit();
  QVI_list_free_links(&QKE_userdef.uifonts);
  QVI_list_free_links(&QKE_userdef.uistyles);
}

TEST_F(TooltipTest, ButtonInAZoomedViewIsPlacedThroughTheView)
{
  /* Two pixels per view unit in both directions. */
  region.v2d.flag |= V2D_IS_INITIALISED;
  // 300 x 200 view units on 600 x 400 pixels give the factor 2. The offsets from the button are
  // applied in view units and then scaled: x 134..150 becomes 268..300, y 70..85 becomes 140..170.
  // The frame of 8 and 10 is added afterwards and stays in pixels.
  region.v2d.cur = {0, 300, 0, 200};
  region.v2d.mask = {0, 600, 0, 400};
  uiBut *but = uiButDefine(pixel_block(), BTYPE_PUSH, 0, "Push", 100, 100, 100, 20, nullptr, 0,
                           0, 0, 0, "Pushes");
  ARegion *tip = uiTooltipOpen(C, &region, but);
  ASSERT_NE(tip, nullptr);
  /* View x 134 .. 150 and y 70 .. 85 without fonts. */
  EXPECT_EQ(tip->winrct.xmin, 268 - 8);
  EXPECT_EQ(tip->winrct.xmax, 300 + 8);
  EXPECT_EQ(tip->winrct.ymin, 140 - 10);
  EXPECT_EQ(tip->winrct.ymax, 170 + 8);
  uiScreenOverlayRegionRemove(C, tip);
  region.v2d = {};
}

TEST_F(TooltipTest, ScriptedDriverShowsItsExpression)
{
  lamp->adt = MEM_calloc_struct<AnimData>("AnimData");
  auto *fcu = MEM_calloc_struct<FCurve>("FCurve");
  // The path must equal the button's property for the driver to be found. The allocation is
  // zeroed, and the button is for element 0.
  fcu->rna_path = QVI_str_dup("location");
  fcu->driver = MEM_calloc_struct<ChannelDriver>("ChannelDriver");
  fcu->driver->type = 1;
  QVI_str_copy_bounded(fcu->driver->expression, "sin(frame)", sizeof(fcu->driver->expression));
  QVI_list_push_back(&lamp->adt->drivers, fcu);
  uiBut *but = uiButDefineR(pixel_block(), BTYPE_NUMBER, 0, "X", 0, 0, 100, 20, &ptr, "location",
                            0, 0, 0, 0, 0, nullptr);
  // Finds the driver through the lamp's animation data and raises BUT_DRIVEN. The flag is checked
  // next, so a failed lookup isn't mistaken for a missing tooltip line.
  ui_but_anim_state_update(but, 1.0f);
  ASSERT_TRUE(but->flag & BUT_DRIVEN);
  const std::vector<std::string> expected = {"Expression: sin(frame) [grey]",
                                             "Python: UITestLamp.location [grey]"};
  EXPECT_EQ(collect(but), expected);
}
