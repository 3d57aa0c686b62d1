/* Both drawings of the brick editor built and drawn into an off-screen buffer: what each shows
 * for the filters and states, the kind panels' rules, the header, and the link buttons the
 * toolkit joins, drags and cuts. */
#include "logic_fixture.h"
#include "logic_panels.h"

#include "GPU_extensions.h"
#include "gpu_offscreen_fixture.h"

#include "ED_screen.h"
#include "QKE_main.h"
#include "RNA_define.h"
#include "UI_link.h"
#include "UI_resources.h"
#include "UI_view2d.h"
#include "WM_operator_api.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

// Side length handed to the off-screen fixture. The tests look at buttons and brick data and read
// no pixels back, so a small target is enough.
constexpr int kSize = 64;

// Combines the editor fixture with an off-screen drawing target. The helpers search the buttons
// left by the latest draw() or panel call, so a test that rebuilds the interface looks its buttons
// up again instead of keeping old pointers.
class LogicDrawGL : public GPUOffscreenFixture<LogicEditorTest, kSize>
{
protected:
  void SetUp() override
  {
    GPUOffscreenFixture<LogicEditorTest, kSize>::SetUp();
    // A skip or fatal failure in the base set-up returns control here rather than ending this
    // function, so it has to be tested before the theme is touched.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    UI_theme_default_init();
    UI_theme_set(SPACE_LOGIC, RGN_TYPE_WINDOW);
  }
  void TearDown() override
  {
    // After a skip in SetUp the theme was never initialised, so there is nothing of this class to
    // release. The base teardown is passed over too.
    if (IsSkipped()) {
      return;
    }
    // The blocks and the global theme list go first, while the context and region of the base
    // fixture are still there to be used. Freeing the themes also keeps them from leaking into the
    // next test.
    UI_region_blocks_free(C, &region);
    QVI_list_free_links(&QKE_userdef.themes);
    GPUOffscreenFixture<LogicEditorTest, kSize>::TearDown();
  }
  int count_tipped(const std::string &tip)
  {
    int n = 0;
    for (uiBut *but : buttons()) {
      // The bool adds 0 or 1. The null test must come first, because comparing a std::string with
      // a null pointer is undefined.
      n += but->tip && tip == but->tip;
    }
    return n;
  }
  int count_labelled(const std::string &label)
  {
    int n = 0;
    for (uiBut *but : buttons()) {
      n += but->label && label == but->label;
    }
    return n;
  }
  /* A button of the brick: its name field (old style) or a data-access item of it. */
  bool shows(void *brick, char *name)
  {
    for (uiBut *but : buttons()) {
      // The old-style match compares the address of the name field, not its text, so two bricks
      // with the same name are told apart. The data-access drawing is matched by the brick that
      // owns the property.
      if (but->data == name || (but->prop_ref && but->prop_owner.data == brick)) {
        return true;
      }
    }
    return false;
  }
  /* A fresh block for one panel at the origin. */
  uiBlock *panel_block()
  {
    // Empties the region, so buttons() afterwards holds just what the panel under test adds; the
    // checks for exactly one button depend on this. Every uiBut pointer fetched earlier is dead
    // from here on.
    UI_region_blocks_free(C, &region);
    return uiBlockCreate(C, &region, "panel test", EMBOSS_NORMAL);
  }
  // Finds the outgoing link button by the address of the brick's links field, as in &sens->links.
  // The field's address is the same whether or not an array exists, so this also works for a brick
  // with no links yet.
  uiBut *link_source(const void *links_slot)
  {
    for (uiBut *but : buttons()) {
      if (but->type == BTYPE_LINK && but->link && but->link->array_slot == links_slot) {
        return but;
      }
    }
    return nullptr;
  }
  // Finds the receiving end of a brick, or null when the brick was not drawn with one.
  uiBut *inlink(const void *brick)
  {
    for (uiBut *but : buttons()) {
      if (but->type == BTYPE_INLINK && but->data == brick) {
        return but;
      }
    }
    return nullptr;
  }
  /* Runs the cut operator with a path given in view coordinates of the region. */
  int cut(std::initializer_list<std::array<float, 2>> points)
  {
    wmOperator *o = op("LOGIC_OT_links_cut");
    // The path is a collection: each point becomes an item of its own with a two-float "loc", in
    // the order given, so neighbouring points form the segments of the stroke.
    PropertyRNA *path = RNA_struct_lookup_property(o->ptr, "path");
    for (const auto &p : points) {
      PointerRNA item;
      RNA_property_collection_append(o->ptr, path, &item);
      const float loc[2] = {p[0], p[1]}; /* the view maps 1:1 onto the region */
      RNA_float_set_array(&item, "loc", loc);
    }
    return exec(o);
  }
};

// The object and its sensor exist from the start and only the active object changes between the
// two halves, so the empty result cannot come from a lack of bricks.
TEST_F(LogicDrawGL, WithoutAnActiveObjectNothingIsDrawnInEitherDrawing)
{
  Object *ob = object(OB_MESH, true);
  sensor(ob, SENS_ALWAYS, "s");
  // Throughout these tests 1 selects the old-style drawing and 0 the data-access one.
  for (int debug : {0, 1}) {
    draw(debug);
    EXPECT_TRUE(buttons().empty()) << debug;
  }
  make_active(ob);
  for (int debug : {0, 1}) {
    draw(debug);
    EXPECT_FALSE(buttons().empty()) << debug;
  }
}

TEST_F(LogicDrawGL, MoreThan24ObjectsShowTheFirst24InEveryColumn)
{
  // 26 objects are two more than the limit, so each column has to leave two out. The columns are
  // told apart by the tooltips of their name buttons.
  for (int i = 0; i < 26; i++) {
    Object *ob = object(OB_EMPTY, true);
    make_active(ob);
  }
  make_active(static_cast<Object *>(QKE_globals.main->objects.first));
  draw(1);
  EXPECT_EQ(count_tipped("Object name, click to show/hide sensors"), 24);
  EXPECT_EQ(count_tipped("Active Object name"), 24);
  EXPECT_EQ(count_tipped("Object name, click to show/hide actuators"), 24);
}

TEST_F(LogicDrawGL, CollapsedBricksOfUnknownKindsSayUnknown)
{
  Object *ob = object(OB_MESH, true);
  make_active(ob);
  ob->scaflag |= OB_SHOWSENS | OB_SHOWCONT | OB_SHOWACT;
  ob->state = 1;
  bSensor *sens = sensor(ob, SENS_ALWAYS, "s");
  bActuator *act = actuator(ob, ACT_OBJECT, "a");
  bController *cont = controller(ob, CONT_LOGIC_AND, "c");
  // Clearing the lowest flag bit collapses the three panels; the show flags set further down open
  // the sensor and the actuator again.
  for (short *flag : {&sens->flag, &act->flag, &cont->flag}) {
    *flag &= ~1;
  }
  // The kinds are overwritten after creation, so each brick was set up as a known kind and keeps
  // that data while its type number matches no panel.
  sens->type = 99;
  act->type = 16;
  cont->type = 42;
  draw(1);
  EXPECT_EQ(count_labelled("unknown"), 3);
  /* shown, an unknown kind draws an empty panel */
  sens->flag |= SENS_SHOW;
  act->flag |= ACT_SHOW;
  draw(1);
  EXPECT_NE(button_labelled("Inv"), nullptr) << "the common row of a sensor";
  draw(0);
  EXPECT_FALSE(buttons().empty());
}

TEST_F(LogicDrawGL, StateFilterHidesSensorsLinkedOnlyToInactiveStates)
{
  Object *ob = object(OB_MESH, true);
  make_active(ob);
  ob->scaflag |= OB_SHOWSENS | OB_SHOWCONT;
  ob->state = 1;
  // Bit 3 is state 4, while the object has just bit 0 on: 8 & 1 is 0, so this controller is
  // inactive. The sensor linked to it is the one to be filtered; the unlinked one must stay.
  bController *inactive = controller(ob, CONT_LOGIC_AND, "off", 1 << 3);
  bSensor *linked = sensor(ob, SENS_ALWAYS, "linked");
  bSensor *lone = sensor(ob, SENS_ALWAYS, "lone");
  link(linked, inactive);
  for (int debug : {0, 1}) {
    draw(debug);
    EXPECT_TRUE(shows(lone, lone->name)) << debug;
    EXPECT_FALSE(shows(linked, linked->name)) << "State bit set " << debug;
    slogic.scaflag &= ~BUTS_SENS_STATE;
    draw(debug);
    EXPECT_TRUE(shows(linked, linked->name)) << "State bit clear " << debug;
    // Put back because the next pass starts by expecting the filter to be on, and so does the
    // check after the loop.
    slogic.scaflag |= BUTS_SENS_STATE;
  }
  /* the data-access drawing shows every brick of an object with all states on */
  ob->scaflag |= OB_ALLSTATE;
  // The State filter is still set here and ob->state is still 1, so it is the all-states flag
  // alone that brings back both the sensor and its inactive controller.
  draw(0);
  EXPECT_TRUE(shows(linked, linked->name));
  EXPECT_TRUE(shows(inactive, inactive->name));
}

TEST_F(LogicDrawGL, OldStyleStatePanelAndControllerIndex)
{
  Object *ob = object(OB_MESH, true);
  make_active(ob);
  ob->scaflag |= OB_SHOWCONT;
  // Starting with no state on tests that drawing itself repairs the value: the object is changed
  // by draw(), not by a button.
  ob->state = 0;
  // Bit 29 is the last of the 30 states. The second controller has an empty mask and so belongs to
  // no state at all.
  controller(ob, CONT_LOGIC_AND, "thirty", 1 << 29);
  controller(ob, CONT_LOGIC_AND, "none", 0);
  draw(1);
  EXPECT_EQ(ob->state, 1) << "an empty state becomes state 1";
  EXPECT_NE(button_labelled("All"), nullptr);
  EXPECT_NE(button_labelled("Ini"), nullptr);
  ob->state = 1 << 29;
  draw(1);
  // Labels count from 1 while bits count from 0, so bit 29 reads "30".
  EXPECT_NE(button_labelled("30"), nullptr);
  EXPECT_EQ(count_tipped("Set controller state index (from 1 to 30)"), 1)
      << "a controller in no active state is not drawn";
  /* the grid's tooltip names the first controller of the state */
  EXPECT_NE(button_tipped("thirty"), nullptr);
}

TEST_F(LogicDrawGL, HeaderOffersThreePlaceholderMenusUnlessHidden)
{
  region.v2d.tot = {0.0f, 10.0f, 0.0f, 26.0f};
  logic_header_region_draw(C, &region);
  // Kept as a baseline, so the hidden case can be checked as three buttons fewer without fixing
  // how many other buttons the header has.
  const size_t with_menus = buttons().size();
  for (const char *label : {"View", "Select", "Add"}) {
    uiBut *but = button_labelled(label);
    ASSERT_NE(but, nullptr) << label;
    EXPECT_EQ(but->type, BTYPE_PULLDOWN);
    // Calls the menu's block function directly, as opening the pulldown would. All three menus are
    // expected to build the same one-item block.
    uiBlock *menu = but->block_func(C, &region, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->name, "logic_addmenu");
    auto *item = static_cast<uiBut *>(menu->buttons.first);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->label, "Nothing yet");
    EXPECT_EQ(item->next, nullptr) << "the only item";
  }
  // Clears the first header and the menu blocks made in the loop, so the second count starts from
  // an empty region.
  UI_region_blocks_free(C, &region);
  area.flag |= AREA_FLAG_HEADER_MENUS_HIDDEN;
  logic_header_region_draw(C, &region);
  EXPECT_EQ(button_labelled("View"), nullptr);
  EXPECT_EQ(buttons().size(), with_menus - 3) << "only the toggle and what precedes it";
  for (uiBut *but : buttons()) {
    EXPECT_NE(but->type, BTYPE_PULLDOWN);
  }
}

/* ---- links ---- */

TEST_F(LogicDrawGL, LinkDragsJoinMatchingKindsOnly)
{
  Object *ob = object(OB_MESH, true);
  make_active(ob);
  ob->scaflag |= OB_SHOWSENS | OB_SHOWCONT | OB_SHOWACT;
  ob->state = 1;
  bSensor *sens = sensor(ob, SENS_ALWAYS, "s");
  bController *cont = controller(ob, CONT_LOGIC_AND, "c");
  bActuator *act = actuator(ob, ACT_OBJECT, "a");
  for (int debug : {1, 0}) {
    draw(debug);
    // Looked up after the draw in each pass, because the two drawings build their own buttons.
    uiBut *from = link_source(&sens->links);
    ASSERT_NE(from, nullptr) << debug;
    ASSERT_NE(inlink(cont), nullptr);
    ASSERT_NE(inlink(act), nullptr);
    // A refused join returns 0 and must leave the sensor's link count alone; an accepted one
    // returns 1 and writes the controller into the links array.
    EXPECT_EQ(ui_link_connect(from, inlink(act)), 0) << "sensor to actuator";
    EXPECT_EQ(sens->totlinks, 0);
    EXPECT_EQ(ui_link_connect(from, inlink(cont)), 1);
    ASSERT_EQ(sens->totlinks, 1);
    EXPECT_EQ(sens->links[0], cont);
    // The redraw has to rebuild the line from the stored link, so the source button is fetched
    // anew instead of using the earlier pointer.
    draw(debug);
    EXPECT_EQ(QVI_list_count(&link_source(&sens->links)->link->lines), 1) << "one line";
    // Takes the link away by hand so the other drawing also starts from an unlinked sensor;
    // otherwise its check for zero links after the refused join would fail.
    MEM_free_block(sens->links);
    sens->links = nullptr;
    sens->totlinks = 0;
  }
}

TEST_F(LogicDrawGL, CutStrokesRemoveTheLinesTheyTouch)
{
  Object *ob = object(OB_MESH, true);
  make_active(ob);
  ob->scaflag |= OB_SHOWSENS | OB_SHOWCONT | OB_SHOWACT;
  ob->state = 1;
  bSensor *sens = sensor(ob, SENS_ALWAYS, "s");
  bController *cont = controller(ob, CONT_LOGIC_AND, "c");
  bActuator *act = actuator(ob, ACT_OBJECT, "a");
  link(sens, cont);
  link(cont, act);
  region.v2d.mask = {0, 1280, 0, 240}; /* region pixels map 1:1 onto the view */
  draw(1);
  uiBut *from = link_source(&cont->links);
  uiBut *to = inlink(act);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  // Each edge is cut to an integer and the halving is integer division, because the stroke below
  // must hit the curve's first point exactly. Edges at 100.4 and 119.8 give (100 + 119) / 2 = 109,
  // not 110.1.
  const float x0 = float((int(from->x1) + int(from->x2)) / 2);
  const float y0 = float((int(from->y1) + int(from->y2)) / 2);

  // One point makes no segment, so nothing can be cut and the event is passed on to other
  // handlers.
  EXPECT_EQ(cut({{x0, y0}}), OPERATOR_CANCELLED | OPERATOR_PASS_THROUGH) << "a click";
  EXPECT_EQ(cont->totlinks, 1);
  // A short vertical stroke, 5 to the left of the button's centre and 30 to 40 below it. The
  // operator reports finished even though it removed nothing, so the link count is what tells a
  // hit from a miss.
  EXPECT_EQ(cut({{x0 - 5, y0 - 40}, {x0 - 5, y0 - 30}}), OPERATOR_FINISHED);
  EXPECT_EQ(cont->totlinks, 1) << "a stroke away from the curve";
  /* a stroke ending exactly on the curve's first point (the link button's centre) */
  EXPECT_EQ(cut({{x0 - 30, y0 + 30}, {x0, y0}}), OPERATOR_FINISHED);
  EXPECT_EQ(cont->totlinks, 0);
  EXPECT_EQ(cont->links, nullptr) << "the only link: no array is left";
  ASSERT_EQ(sens->totlinks, 1) << "the sensor's link is elsewhere";

  /* a cut across the middle of the sensor's line */
  draw(1);
  uiBut *sfrom = link_source(&sens->links);
  uiBut *sto = inlink(cont);
  ASSERT_NE(sfrom, nullptr);
  ASSERT_NE(sto, nullptr);
  // The midpoint between the outer edges of the two buttons, which lies on the stretch between
  // them.
  const float mx = (sfrom->x1 + sto->x2) / 2, my = (sfrom->y1 + sto->y2) / 2;
  // The stroke is vertical and reaches 200 to either side, so it crosses the line whatever its
  // bend is at that point.
  EXPECT_EQ(cut({{mx, my + 200}, {mx, my - 200}}), OPERATOR_FINISHED);
  EXPECT_EQ(sens->totlinks, 0);
}

/* ---- kind panels ---- */

TEST_F(LogicDrawGL, SensorCommonRowAndKeyboardRules)
{
  Object *ob = object(OB_MESH, true);
  bSensor *sens = sensor(ob, SENS_KEYBOARD, "k");
  uiBlock *block = panel_block();
  EXPECT_EQ(logic_sensor_panel_old_style(C, block, ob, sens, 10, 0, 300), 120);
  auto *ks = static_cast<bKeyboardSensor *>(sens->data);
  // Three codes go through one callback: 5 and 400 are rejected and become 0, while 100 is
  // accepted and kept. This shows that each field is judged separately.
  ks->key = 5;
  ks->qual = 100;
  ks->qual2 = 400;
  press(C, button_on(&ks->key));
  EXPECT_EQ(ks->key, 0) << "a mouse button code";
  EXPECT_EQ(ks->qual, 100);
  EXPECT_EQ(ks->qual2, 0);

  // press() runs the button's callback without changing its value, so a test first writes the
  // value a click would have left. Here both toggles are on, and the callback of the one pressed
  // clears the other.
  sens->level = 1;
  sens->tap = 1;
  press(C, button_labelled("Tap"));
  EXPECT_EQ(sens->level, 0) << "Tap on switches Level off";
  sens->level = 1;
  press(C, button_labelled("Level"));
  EXPECT_EQ(sens->tap, 0);

  ks->type |= 1;
  // The option changes which rows exist, so the panel is built again in a fresh block. It comes
  // out at 120 - 24 = 96, without the key button.
  block = panel_block();
  EXPECT_EQ(logic_sensor_panel_old_style(C, block, ob, sens, 10, 0, 300), 96)
      << "24 lower with All keys";
  EXPECT_EQ(button_on(&ks->key), nullptr);
}

TEST_F(LogicDrawGL, SensorKindPanels)
{
  Object *ob = object(OB_MESH, true);
  struct Case {
    // The expected return value of the panel, a label that must be present and one that must not.
    // A null label skips that check.
    int type, height;
    const char *shown, *absent;
  };
  // These are sensors as first created: a property sensor begins in a mode with one value and no
  // minimum, and an armature sensor on a mesh offers no bone field.
  const Case cases[] = {
      {SENS_ALWAYS, 24, "Inv", nullptr},   {SENS_NEAR, 72, "Reset ", nullptr},
      {SENS_PROPERTY, 96, "Value: ", "Min: "}, {SENS_RADAR, 72, "Ang: ", nullptr},
      {SENS_DELAY, 48, "REP", nullptr},    {SENS_ARMATURE, 70, nullptr, "Bone: "},
  };
  for (const Case &c : cases) {
    bSensor *sens = sensor(ob, c.type, "k");
    uiBlock *block = panel_block();
    EXPECT_EQ(logic_sensor_panel_old_style(C, block, ob, sens, 10, 0, 300), c.height) << c.type;
    if (c.shown) {
      EXPECT_NE(button_labelled(c.shown), nullptr) << c.type << " " << c.shown;
    }
    if (c.absent) {
      EXPECT_EQ(button_labelled(c.absent), nullptr) << c.type;
    }
  }
  bSensor *prop = sensor(ob, SENS_PROPERTY, "p");
  static_cast<bPropertySensor *>(prop->data)->type = 3;
  panel_block();
  // panel_block() has just freed the other blocks, so the first block of the region is the new
  // one.
  logic_sensor_panel_old_style(C, static_cast<uiBlock *>(region.uiblocks.first), ob, prop, 10, 0,
                               300);
  EXPECT_EQ(button_labelled("Value: "), nullptr) << "Changed shows no value";
  bSensor *joy = sensor(ob, SENS_JOYSTICK, "j");
  static_cast<bJoystickSensor *>(joy->data)->type = 3;
  panel_block();
  logic_sensor_panel_old_style(C, static_cast<uiBlock *>(region.uiblocks.first), ob, joy, 10, 0,
                               300);
  EXPECT_EQ(button_labelled("All"), nullptr) << "Single Axis has no all-events toggle";
}

TEST_F(LogicDrawGL, ExpressionKeeps127Characters)
{
  Object *ob = object(OB_MESH, true);
  bController *cont = controller(ob, CONT_EXPRESSION, "e");
  uiBlock *block = panel_block();
  EXPECT_EQ(logic_controller_panel_old_style(block, cont, 400, 0, 300), 28);
  uiBut *exp = button_labelled("Exp:");
  ASSERT_NE(exp, nullptr);
  // Three characters more than fit. The text goes in through the button, so this tests the limit
  // applied to typed input.
  const std::string long_text(130, 'x');
  ui_but_set_string(C, exp, long_text.c_str());
  EXPECT_EQ(std::strlen(static_cast<bExpressionCont *>(cont->data)->str), 127u);

  bController *py = controller(ob, CONT_PYTHON, "p");
  // Removes the kind data so that the panel meets a null pointer and has to allocate a record
  // before reading the mode from it.
  MEM_free_block(py->data);
  py->data = nullptr;
  block = panel_block();
  EXPECT_EQ(logic_controller_panel_old_style(block, py, 400, 0, 300), 28);
  ASSERT_NE(py->data, nullptr) << "fresh script data";
  EXPECT_EQ(button_labelled("D"), nullptr) << "script mode";
  static_cast<bPythonCont *>(py->data)->mode = 1;
  block = panel_block();
  logic_controller_panel_old_style(block, py, 400, 0, 300);
  EXPECT_NE(button_labelled("D"), nullptr) << "module mode";
  bController *gate = controller(ob, CONT_LOGIC_OR, "g");
  EXPECT_EQ(logic_controller_panel_old_style(panel_block(), gate, 400, 0, 300), 4);
}

TEST_F(LogicDrawGL, MotionServoDefaultsAndIntegralDrivesP)
{
  Object *ob = object(OB_MESH, true);
  bActuator *act = actuator(ob, ACT_OBJECT, "m");
  auto *oa = static_cast<bObjectActuator *>(act->data);
  EXPECT_EQ(logic_actuator_panel_old_style(C, panel_block(), ob, act, 800, 0, 300), 72);
  uiBut *menu = button_on(&oa->type);
  ASSERT_NE(menu, nullptr);
  // The new type is stored before the press, since the menu's callback picks its defaults from the
  // type already in the record.
  oa->type = 1;
  press(C, menu);
  EXPECT_FLOAT_EQ(oa->forcerot[0], 30.0f);
  EXPECT_FLOAT_EQ(oa->forcerot[1], 0.5f);
  EXPECT_FLOAT_EQ(oa->forcerot[2], 0.0f);
  EXPECT_EQ(oa->flag, 16) << "local linear velocity";
  EXPECT_EQ(logic_actuator_panel_old_style(C, panel_block(), ob, act, 800, 0, 300), 195);
  EXPECT_EQ(button_on(&oa->dloc[0]), nullptr) << "no limit fields without the X limit";
  oa->forcerot[1] = 1.0f;
  press(C, button_labelled(" I : "));
  EXPECT_FLOAT_EQ(oa->forcerot[0], 60.0f);
  // The flag becomes 16 + 2 = 18. The added bit is the X limit, so the first limit field appears
  // while the Y one stays away.
  oa->flag |= 2;
  logic_actuator_panel_old_style(C, panel_block(), ob, act, 800, 0, 300);
  EXPECT_NE(button_on(&oa->dloc[0]), nullptr);
  EXPECT_EQ(button_on(&oa->dloc[1]), nullptr);
  // Going back must also reset the shared fields: forcerot held the servo gains, and the 60 left
  // in its first entry would otherwise be read as a motion value. The menu is looked up again
  // because the panel was rebuilt.
  oa->type = 0;
  press(C, button_on(&oa->type));
  EXPECT_EQ(oa->flag, 15);
  EXPECT_FLOAT_EQ(oa->forcerot[0], 0.0f);
}

TEST_F(LogicDrawGL, ActuatorPanelRules)
{
  Object *ob = object(OB_MESH, true);
  bActuator *cam = actuator(ob, ACT_CAMERA, "c");
  auto *ca = static_cast<bCameraActuator *>(cam->data);
  // Zero matches neither axis radio. Building the panel replaces it with 120, the value that the X
  // radio carries in hard_max.
  ca->axis = 0;
  logic_actuator_panel_old_style(C, panel_block(), ob, cam, 800, 0, 300);
  EXPECT_EQ(ca->axis, 120);
  uiBut *x = button_labelled("X");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->hard_max, 120.0f) << "the X radio is the selected value";

  bActuator *prop = actuator(ob, ACT_PROPERTY, "p");
  EXPECT_EQ(logic_actuator_panel_old_style(C, panel_block(), ob, prop, 800, 0, 300), 68);
  EXPECT_NE(button_labelled("Value: "), nullptr);
  // The missing value field accounts for the lower panel, 46 instead of 68.
  static_cast<bPropertyActuator *>(prop->data)->type = 3;
  EXPECT_EQ(logic_actuator_panel_old_style(C, panel_block(), ob, prop, 800, 0, 300), 46);
  EXPECT_EQ(button_labelled("Value: "), nullptr) << "Toggle shows no value field";

  bActuator *filter = actuator(ob, ACT_2DFILTER, "f");
  auto *fa = static_cast<bTwoDFilterActuator *>(filter->data);
  // One past the last filter kind with a panel: the menu is still offered, so another kind can be
  // chosen, but nothing follows it.
  fa->type = 13;
  logic_actuator_panel_old_style(C, panel_block(), ob, filter, 800, 0, 300);
  EXPECT_EQ(buttons().size(), 1u) << "only the menu";
  fa->type = 12;
  EXPECT_EQ(logic_actuator_panel_old_style(C, panel_block(), ob, filter, 800, 0, 300), 70);

  bActuator *con = actuator(ob, ACT_CONSTRAINT, "k");
  auto *coa = static_cast<bConstraintActuator *>(con->data);
  // The flag starts as 10. Building the panel strips bit 8, which is not an axis bit for this
  // limit, and clears the time, so leftovers of another constraint mode do not survive.
  coa->flag = 8 | 2;
  coa->time = 12;
  logic_actuator_panel_old_style(C, panel_block(), ob, con, 800, 0, 300);
  EXPECT_EQ(coa->flag, 2) << "a location limit keeps only its axis bits";
  EXPECT_EQ(coa->time, 0);

  bActuator *arm = actuator(ob, ACT_ARMATURE, "a");
  EXPECT_EQ(logic_actuator_panel_old_style(C, panel_block(), ob, arm, 800, 0, 300), 0);
  EXPECT_TRUE(buttons().empty()) << "an armature actuator of a mesh draws nothing";

  bActuator *sound = actuator(ob, ACT_SOUND, "s");
  logic_actuator_panel_old_style(C, panel_block(), ob, sound, 800, 0, 300);
  EXPECT_NE(button_labelled("Load Sound"), nullptr);
  EXPECT_EQ(buttons().size(), 1u) << "no sounds in the document: only Load Sound";

  bActuator *state = actuator(ob, ACT_STATE, "st");
  auto *sta = static_cast<bStateActuator *>(state->data);
  sta->mask = 0b11;
  logic_actuator_panel_old_style(C, panel_block(), ob, state, 800, 0, 300);
  uiBut *fifth = nullptr;
  for (uiBut *but : buttons()) {
    // All state buttons point at the same mask, so the address cannot tell them apart. The fifth
    // is known by the bit in its second callback argument, 1 << 4 = 16.
    if (but->data == &sta->mask && but->callback_arg2 == reinterpret_cast<void *>(intptr_t(16))) {
      fifth = but;
    }
  }
  ASSERT_NE(fifth, nullptr);
  // The toggle a click makes is applied by hand, turning 3 into 19. The callback then reduces the
  // mask to the clicked bit, 16.
  sta->mask ^= 16;
  press(C, fifth);
  EXPECT_EQ(sta->mask, 16) << "a plain click keeps only that state";
}

TEST_F(LogicDrawGL, DataAccessPanelsOfferLabelsForTheWrongOwner)
{
  // A camera is neither a mesh nor an armature, so one object brings out all three messages.
  Object *cam = object(OB_CAMERA, true);
  make_active(cam);
  cam->scaflag |= OB_SHOWACT | OB_SHOWSENS;
  bActuator *edit = actuator(cam, ACT_EDIT_OBJECT, "e");
  static_cast<bEditObjectActuator *>(edit->data)->type = 2;
  bActuator *arm = actuator(cam, ACT_ARMATURE, "a");
  bSensor *sens = sensor(cam, SENS_ARMATURE, "s");
  (void)arm;
  (void)sens;
  draw(0);
  EXPECT_NE(button_labelled("Mode only available for mesh objects"), nullptr);
  EXPECT_NE(button_labelled("Actuator only available for armatures"), nullptr);
  EXPECT_NE(button_labelled("Sensor only available for armatures"), nullptr);
}

} // namespace

namespace
{

/* Every kind and sub-mode drawn in both drawings: the data-access items all exist and nothing
 * reads past the kind records. */
TEST_F(LogicDrawGL, EveryKindDrawsInBothDrawings)
{
  // Two owners are needed because some panels draw their real rows for one object type and just a
  // message for another.
  Object *mesh = object(OB_MESH, true);
  Object *armature = object(OB_ARMATURE, true);
  for (Object *ob : {mesh, armature}) {
    ob->scaflag |= OB_SHOWSENS | OB_SHOWCONT | OB_SHOWACT | 0x8000;
    ob->state = 1;
    for (int type = 0; type <= 14; type++) {
      sensor(ob, type, "s");
    }
    for (int type = 0; type <= 7; type++) {
      controller(ob, type, "c");
    }
    // The numbers have gaps; 16, for one, is used above as an actuator kind that does not exist.
    for (int type : {0, 1, 3, 5, 6, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23}) {
      actuator(ob, type, "a");
    }
  }
  /* sub-modes: the kind record's first field that picks the rows, for each value tried */
  struct Mode {
    int kind;
    std::vector<int> values;
  };
  // The lists differ in length and some values lie outside the normal range: filter 13 is the case
  // above that shows only its menu.
  const Mode modes[] = {{ACT_OBJECT, {0, 1}},   {ACT_CONSTRAINT, {0, 1, 2, 3}},
                        {ACT_EDIT_OBJECT, {0, 1, 2, 3, 4}}, {ACT_SCENE, {0, 1, 2, 5}},
                        {ACT_RANDOM, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {ACT_2DFILTER, {1, 2, 12, -1, 13}},
                        {ACT_PROPERTY, {0, 1, 2, 3}}, {ACT_ARMATURE, {0, 1, 3, 4}},
                        {ACT_GAME, {0, 2}}, {ACT_PARENT, {0, 1}}, {ACT_IPO, {0, 6}}};
  // The field that picks the rows differs in name and width between the records, so the cast has
  // to follow the actuator's own type. Other kinds are left untouched.
  auto set_mode = [](bActuator *act, int value) {
    switch (act->type) {
      case ACT_OBJECT:
        static_cast<bObjectActuator *>(act->data)->type = short(value);
        break;
      case ACT_CONSTRAINT:
        static_cast<bConstraintActuator *>(act->data)->type = short(value);
        break;
      case ACT_EDIT_OBJECT:
        static_cast<bEditObjectActuator *>(act->data)->type = short(value);
        break;
      case ACT_SCENE:
        static_cast<bSceneActuator *>(act->data)->type = short(value);
        break;
      case ACT_RANDOM:
        static_cast<bRandomActuator *>(act->data)->distribution = value;
        break;
      case ACT_2DFILTER:
        static_cast<bTwoDFilterActuator *>(act->data)->type = short(value);
        break;
      case ACT_PROPERTY:
        static_cast<bPropertyActuator *>(act->data)->type = value;
        break;
      case ACT_ARMATURE:
        static_cast<bArmatureActuator *>(act->data)->type = value;
        break;
      case ACT_GAME:
        static_cast<bGameActuator *>(act->data)->type = short(value);
        break;
      case ACT_PARENT:
        static_cast<bParentActuator *>(act->data)->type = value;
        break;
      case ACT_IPO:
        static_cast<bIpoActuator *>(act->data)->type = short(value);
        break;
      default:
        break;
    }
  };
  /* round i gives every kind its i-th sub-mode (its last once it has run out) */
  for (Object *ob : {mesh, armature}) {
    make_active(ob);
    // Ten rounds cover the longest list, that of the random actuator.
    for (size_t round = 0; round < 10; round++) {
      for (const Mode &mode : modes) {
        // Clamps to the last entry: in round 7 a kind with two values uses index min(7, 1) = 1,
        // while the random actuator uses its eighth.
        const int value = mode.values[std::min(round, mode.values.size() - 1)];
        for (auto *act = static_cast<bActuator *>(ob->actuators.first); act; act = act->next) {
          if (act->type == mode.kind) {
            set_mode(act, value);
          }
        }
      }
      for (int debug : {0, 1}) {
        // A data-access item that does not exist shows up as "not found" in the printed output, so
        // the output is captured around the draw. Each capture has to be fetched before the next
        // begins, as the test library allows one at a time.
        testing::internal::CaptureStdout();
        draw(debug);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("not found"), std::string::npos)
            << out << " round " << round << " debug " << debug;
        // Guards the text check, which a drawing that built nothing would also pass.
        EXPECT_FALSE(buttons().empty());
      }
    }
  }
  /* sensor and controller sub-modes */
  for (auto *sens = static_cast<bSensor *>(mesh->sensors.first); sens; sens = sens->next) {
    if (sens->type == SENS_JOYSTICK) {
      static_cast<bJoystickSensor *>(sens->data)->type = 1;
    }
    if (sens->type == SENS_PROPERTY) {
      static_cast<bPropertySensor *>(sens->data)->type = 2;
    }
  }
  for (auto *cont = static_cast<bController *>(mesh->controllers.first); cont; cont = cont->next) {
    if (cont->type == CONT_PYTHON) {
      static_cast<bPythonCont *>(cont->data)->mode = 1;
    }
  }
  // The loop above ended with the armature active, so the mesh whose modes were just changed has
  // to be made active again.
  make_active(mesh);
  testing::internal::CaptureStdout();
  draw(0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("not found"), std::string::npos) << out;
}

} // namespace

namespace
{

TEST_F(LogicDrawGL, ExclusiveTogglesAndNameChecks)
{
  Object *ob = object(OB_MESH, true);
  bActuator *ipo = actuator(ob, ACT_IPO, "i");
  auto *ia = static_cast<bIpoActuator *>(ipo->data);
  ia->flag = 1; /* Force */
  logic_actuator_panel_old_style(C, panel_block(), ob, ipo, 800, 0, 300);
  EXPECT_NE(button_labelled("L"), nullptr) << "local while Force is on";
  // Both bits are now on, 1 + 32 = 33. Pressing Add leaves 32, and the same pair pressed through
  // Force leaves 1: the button pressed last wins.
  ia->flag |= 32;
  press(C, button_labelled("Add"));
  EXPECT_EQ(ia->flag, 32) << "Add on switches Force off";
  ia->flag |= 1;
  press(C, button_labelled("Force"));
  EXPECT_EQ(ia->flag, 1);

  bActuator *scene_act = actuator(ob, ACT_SCENE, "sc");
  EXPECT_EQ(logic_actuator_panel_old_style(C, panel_block(), ob, scene_act, 800, 0, 300), 28);
  EXPECT_EQ(buttons().size(), 1u) << "Restart shows only its menu";

  /* the bone and constraint names are checked against the active object */
  make_active(ob);
  // Both buffers start with text, so the check can be seen to clear them in place.
  char bone[32] = "Arm", constraint[32] = "IK";
  logic_armature_names_check(C, bone, constraint);
  EXPECT_STREQ(bone, "") << "not an armature";
  EXPECT_STREQ(constraint, "");
}

} // namespace
