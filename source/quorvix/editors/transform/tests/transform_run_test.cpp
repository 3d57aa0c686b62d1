/* The event handling of a run: the axis keys cycling through orientations, plane locking with
 * shift, the proportional keys, confirm and cancel, release confirm, what counts as consumed,
 * restoring on cancel after a mode switch, and the "Transform Modal Map". */

#include "transform_test_run.h"

#include "QKE_context.h"
#include "QVI_listbase.h"
#include "WM_keymap_api.h"

#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Returns a std::string copy so that EXPECT_EQ compares the characters of the label and not the
// address of a buffer.
std::string text(const TransInfo *t)
{
  return t->constraint.text;
}

// Drops the other bits of the mode so that tests can compare the apply flag and the three axis
// flags exactly. Tests of a constraint that is switched off mask the result again with TC_APPLY,
// which leaves open whether axis bits stay behind.
int axes(const TransInfo *t)
{
  return t->constraint.mode & (TC_APPLY | TC_AXIS_X | TC_AXIS_Y | TC_AXIS_Z);
}

// Takes the event by value so that a temporary from test_press can be passed on by address. In
// these tests a result of 0 means the event was consumed and 8 that it was passed through.
int handle(TransInfo *t, wmEvent e)
{
  return trans_event_handle(t, &e);
}

// Holds what differs between the runs: the run's own orientation, and the label and orientation
// expected after the second press. The first and third press give the same result in all three
// cases.
struct AxisCycleCase {
  const char *name;
  int orientation;
  const char *second;
  int second_orientation;
};

// Three presses of one key go from global to the run's orientation to off. When the run is already
// global, the second step would repeat the first, so local is expected there instead.
TEST(TransformRun, AxisKeyCyclesGlobalUserOff)
{
  const AxisCycleCase cases[] = {
      {"global", TRANS_ORIENT_GLOBAL, " along local X", TRANS_ORIENT_LOCAL},
      {"normal", TRANS_ORIENT_NORMAL, " along normal X", TRANS_ORIENT_NORMAL},
      {"view", TRANS_ORIENT_VIEW, " along view X", TRANS_ORIENT_VIEW},
  };
  for (const AxisCycleCase &c : cases) {
    SCOPED_TRACE(c.name);
    TestRun run(1);
    run.t->orientation = short(c.orientation);
    EXPECT_EQ(handle(run.t, test_press(X)), 0);
    EXPECT_EQ(text(run.t), " along global X");
    EXPECT_EQ(axes(run.t), TC_APPLY | TC_AXIS_X);
    EXPECT_EQ(run.t->constraint.orientation, TRANS_ORIENT_GLOBAL);
    // The hard redraw flag is what makes the next trans_apply run the mode again, so a new
    // constraint shows without a mouse move.
    EXPECT_TRUE(run.t->redraw & TREDRAW_HARD);

    handle(run.t, test_press(X));
    EXPECT_EQ(text(run.t), c.second);
    EXPECT_EQ(axes(run.t), TC_APPLY | TC_AXIS_X);
    EXPECT_EQ(run.t->constraint.orientation, c.second_orientation);

    // The third press has to empty the label as well as clear the apply bit, because mode headers
    // such as push/pull append this text.
    handle(run.t, test_press(X));
    EXPECT_EQ(axes(run.t) & TC_APPLY, 0);
    EXPECT_EQ(text(run.t), "");
  }
}

// Two presses leave X in the normal orientation. Y then begins its own cycle at global instead of
// carrying on with "along normal Y", and its bit replaces the X bit instead of joining it.
TEST(TransformRun, OtherAxisKeySwitchesToGlobal)
{
  TestRun run(1);
  run.t->orientation = TRANS_ORIENT_NORMAL;
  handle(run.t, test_press(X));
  handle(run.t, test_press(X));
  handle(run.t, test_press(Y));
  EXPECT_EQ(text(run.t), " along global Y");
  EXPECT_EQ(axes(run.t), TC_APPLY | TC_AXIS_Y);
}

// Plane locking is held as a modifier bit from the shift press to the shift release. Locking an
// axis stores the two others: shift with Z gives the X and Y bits.
TEST(TransformRun, ShiftLocksAxis)
{
  TestRun run(1);
  handle(run.t, test_press(LEFT_SHIFT));
  EXPECT_TRUE(run.t->modifiers & TM_CONSTRAINT_PLANE);
  handle(run.t, test_press(Z, true));
  EXPECT_EQ(text(run.t), " locking global Z");
  EXPECT_EQ(axes(run.t), TC_APPLY | TC_AXIS_X | TC_AXIS_Y);
  // The letter names the locked axis, although Z is the one axis bit that is not set in the mode.
  EXPECT_EQ(trans_constraint_letter(run.t), 'Z');
  EXPECT_EQ(handle(run.t, test_event(LEFT_SHIFT, WM_EVENT_RELEASE)), 0);
  EXPECT_FALSE(run.t->modifiers & TM_CONSTRAINT_PLANE);
}

// In 2D editing the cycle has two steps, on and off, and the label carries no orientation name.
TEST(TransformRun, TwoDimensionalAxisKeys)
{
  TestRun run(1, TRANS_SPACE_GRAPH);
  run.t->flag |= TF_2D_EDIT;
  handle(run.t, test_press(X));
  EXPECT_EQ(text(run.t), " along X");
  handle(run.t, test_press(X));
  EXPECT_EQ(axes(run.t) & TC_APPLY, 0);
  // Clearing the flags first shows that the Z press asks for no redraw. With no third axis in 2D,
  // the key must leave the constraint off too.
  run.t->redraw = 0;
  handle(run.t, test_press(Z));
  EXPECT_EQ(axes(run.t) & TC_APPLY, 0);
  EXPECT_EQ(run.t->redraw, 0);
}

TEST(TransformRun, NoConstraintIgnoresAxisKeys)
{
  TestRun run(1);
  run.t->flag |= TF_NO_CONSTRAINT;
  // With constraints forbidden the plain key has no use left, so it is passed through.
  EXPECT_EQ(handle(run.t, test_press(X)), 8);
  EXPECT_EQ(axes(run.t), 0);
  /* Modal axis values still count as consumed. */
  EXPECT_EQ(handle(run.t, test_event(EVT_MODAL_MAP, TFM_MODAL_AXIS_X)), 0);
  EXPECT_EQ(axes(run.t), 0);
}

// The modal axis values skip the global step of the plain keys: the first Y already gives the
// run's normal orientation.
TEST(TransformRun, ModalAxisValuesUseRunOrientation)
{
  TestRun run(1);
  run.t->orientation = TRANS_ORIENT_NORMAL;
  handle(run.t, test_event(EVT_MODAL_MAP, TFM_MODAL_AXIS_Y));
  EXPECT_EQ(text(run.t), " along normal Y");
  // A plane value replaces the Y axis constraint that is active. Locking X leaves Y and Z free,
  // and sending the same value again switches the constraint off.
  handle(run.t, test_event(EVT_MODAL_MAP, TFM_MODAL_PLANE_X));
  EXPECT_EQ(text(run.t), " locking normal X");
  EXPECT_EQ(axes(run.t), TC_APPLY | TC_AXIS_Y | TC_AXIS_Z);
  handle(run.t, test_event(EVT_MODAL_MAP, TFM_MODAL_PLANE_X));
  EXPECT_EQ(axes(run.t) & TC_APPLY, 0);
  // Z is switched on first so that the off value has a constraint to remove.
  handle(run.t, test_event(EVT_MODAL_MAP, TFM_MODAL_AXIS_Z));
  handle(run.t, test_event(EVT_MODAL_MAP, TFM_MODAL_CONS_OFF));
  EXPECT_EQ(axes(run.t) & TC_APPLY, 0);
}

TEST(TransformRun, ShiftOCyclesSixFalloffs)
{
  TestRun run(1);
  run.t->flag |= TF_PROP_EDIT;
  // The first press gives 1, so the run starts at falloff 0. Seven presses are needed to see the
  // wrap from 5 to 0 and the step after it.
  const short expected[] = {1, 2, 3, 4, 5, 0, 1};
  for (short falloff : expected) {
    handle(run.t, test_press(O, true));
    EXPECT_EQ(run.t->falloff, falloff);
  }
  // The random falloff is set by hand here, and one press from it has to lead to PROP_SPHERE.
  run.t->falloff = PROP_RANDOM;
  handle(run.t, test_press(O, true));
  EXPECT_EQ(run.t->falloff, PROP_SPHERE);
  /* Without shift, or without proportional editing, nothing. */
  handle(run.t, test_press(O));
  EXPECT_EQ(run.t->falloff, PROP_SPHERE);
  run.t->flag &= ~TF_PROP_EDIT;
  handle(run.t, test_press(O, true));
  EXPECT_EQ(run.t->falloff, PROP_SPHERE);
}

// Each step scales the radius by 1.1 or undoes that: 1.0 to 1.1, back to 1.0, then 1.1, 1.21 and
// 1.1 again. Steps down are compared with a tolerance because float rounding need not return the
// exact start value.
TEST(TransformRun, WheelScalesProportionalRadius)
{
  TestRun run(1);
  run.t->flag |= TF_PROP_EDIT;
  run.t->prop_radius = 1.0f;
  handle(run.t, test_press(WHEELDOWNMOUSE));
  EXPECT_FLOAT_EQ(run.t->prop_radius, 1.1f);
  handle(run.t, test_press(WHEELUPMOUSE));
  EXPECT_NEAR(run.t->prop_radius, 1.0f, 1e-6);
  handle(run.t, test_press(PAGE_UP));
  EXPECT_FLOAT_EQ(run.t->prop_radius, 1.1f);
  /* Numpad keys change it only with alt, but redraw either way. */
  run.t->redraw = 0;
  EXPECT_EQ(handle(run.t, test_press(NUMPAD_PLUS)), 0);
  EXPECT_FLOAT_EQ(run.t->prop_radius, 1.1f);
  EXPECT_EQ(run.t->redraw, TREDRAW_HARD);
  handle(run.t, test_press(NUMPAD_PLUS, false, true));
  EXPECT_FLOAT_EQ(run.t->prop_radius, 1.21f);
  handle(run.t, test_press(NUMPAD_MINUS, false, true));
  EXPECT_NEAR(run.t->prop_radius, 1.1f, 1e-6);
  // The numpad plus and minus were used up by the radius, so they must not have been taken as
  // typed input too.
  EXPECT_EQ(run.t->numeric.state[0], 0);
}

TEST(TransformRun, AltCTogglesConnectedAndCRemovesConstraint)
{
  TestRun run(1);
  run.t->flag |= TF_PROP_EDIT;
  handle(run.t, test_press(C, false, true));
  EXPECT_TRUE(run.t->flag & TF_PROP_CONNECTED);
  handle(run.t, test_press(C, false, true));
  EXPECT_FALSE(run.t->flag & TF_PROP_CONNECTED);
  // A constraint is set first so that plain C has something to remove. With alt the same key
  // switches the connected flag instead.
  handle(run.t, test_press(Y));
  handle(run.t, test_press(C));
  EXPECT_EQ(axes(run.t) & TC_APPLY, 0);
}

struct StateCase {
  const char *name;
  wmEvent event;
  int state;
};

TEST(TransformRun, ConfirmAndCancelKeys)
{
  // Plain space confirms, but with alt the run has to go on in the 3D view, so the state stays at
  // TRANS_RUNNING.
  wmEvent space_alt = test_press(SPACE, false, true);
  const StateCase cases[] = {
      {"escape", test_press(ESC), TRANS_CANCEL},
      {"right button", test_press(RIGHTMOUSE), TRANS_CANCEL},
      {"modal cancel", test_event(EVT_MODAL_MAP, TFM_MODAL_CANCEL), TRANS_CANCEL},
      {"return", test_press(RET), TRANS_CONFIRM},
      {"numpad enter", test_press(NUMPAD_ENTER), TRANS_CONFIRM},
      {"space", test_press(SPACE), TRANS_CONFIRM},
      {"modal confirm", test_event(EVT_MODAL_MAP, TFM_MODAL_CONFIRM), TRANS_CONFIRM},
      {"alt space in the 3D view", space_alt, TRANS_RUNNING},
  };
  for (const StateCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A new run for each case is needed because the previous event may have left the state
    // confirmed or cancelled.
    TestRun run(1);
    handle(run.t, c.event);
    EXPECT_EQ(run.t->state, c.state);
  }
}

// With release confirm on, the released button is compared with start_button. The left button is
// passed through and changes nothing, while the right one, which launched this run, confirms it.
TEST(TransformRun, ReleaseConfirmOnlyForLaunchingButton)
{
  TestRun run(1);
  run.t->flag |= TF_RELEASE_CONFIRM;
  run.t->start_button = RIGHTMOUSE;
  EXPECT_EQ(handle(run.t, test_event(LEFTMOUSE, WM_EVENT_RELEASE)), 8);
  EXPECT_EQ(run.t->state, TRANS_RUNNING);
  handle(run.t, test_event(RIGHTMOUSE, WM_EVENT_RELEASE));
  EXPECT_EQ(run.t->state, TRANS_CONFIRM);

  TestRun scripted(1); /* no launching button: release confirm cannot trigger */
  scripted.t->flag |= TF_RELEASE_CONFIRM;
  handle(scripted.t, test_event(LEFTMOUSE, WM_EVENT_RELEASE));
  EXPECT_EQ(scripted.t->state, TRANS_RUNNING);
}

TEST(TransformRun, MouseMoveStartsRunAndIsConsumed)
{
  TestRun run(1);
  // Starting is the state before the first mouse move. The move itself has to switch the run to
  // TRANS_RUNNING.
  run.t->state = TRANS_STARTING;
  run.t->region->winrct.xmin = 10;
  run.t->region->winrct.ymin = 20;
  // The event position is in window coordinates and the region's corner is subtracted from it: 60
  // - 10 and 70 - 20 both give 50.
  EXPECT_EQ(handle(run.t, test_event(MOUSEMOVE, 0, 60, 70)), 0);
  EXPECT_EQ(run.t->state, TRANS_RUNNING);
  EXPECT_EQ(run.t->mouse_pos[0], 50);
  EXPECT_EQ(run.t->mouse_pos[1], 50);
  EXPECT_TRUE(run.t->redraw & TREDRAW_SOFT);
}

TEST(TransformRun, UnusedKeysPassThrough)
{
  TestRun run(1);
  EXPECT_EQ(handle(run.t, test_press(Q)), 8);
  EXPECT_EQ(handle(run.t, test_event(Q, WM_EVENT_RELEASE)), 8);
  /* Typed digits are used by the numeric input. */
  EXPECT_EQ(handle(run.t, test_press(TWO)), 0);
  EXPECT_TRUE(numeric_input_active(&run.t->numeric));
  // The increment value counts as consumed even after the digit above has made the numeric input
  // active.
  EXPECT_EQ(handle(run.t, test_event(EVT_MODAL_MAP, TFM_MODAL_INCREMENT_UP)), 0);
}

// The keymap sends the two invert values on the press and release of left ctrl, so that bit lasts
// while the key is held. The toggle value sets a separate bit.
TEST(TransformRun, SnapModalValuesFlipModifiers)
{
  TestRun run(1);
  handle(run.t, test_event(EVT_MODAL_MAP, TFM_MODAL_SNAP_INV_ON));
  EXPECT_TRUE(run.t->modifiers & TM_SNAP_INVERT);
  handle(run.t, test_event(EVT_MODAL_MAP, TFM_MODAL_SNAP_INV_OFF));
  EXPECT_FALSE(run.t->modifiers & TM_SNAP_INVERT);
  handle(run.t, test_event(EVT_MODAL_MAP, TFM_MODAL_SNAP_TOGGLE));
  EXPECT_TRUE(run.t->modifiers & TM_SNAP_TOGGLE);
}

// Switching to a mode that already runs returns 0 and must skip the restore that a real switch
// does, or the 3.0 written below would be lost.
TEST(TransformRun, GDuringTranslationDoesNothing)
{
  TestRun run(1);
  run.t->mode = TFM_TRANSLATION;
  run.locs[0] = 3.0f; /* moved by the mode, not yet restored */
  EXPECT_EQ(trans_mode_switch(run.t, TFM_TRANSLATION), 0);
  EXPECT_EQ(run.locs[0], 3.0f);
  run.t->mode = TFM_RESIZE;
  EXPECT_EQ(trans_mode_switch(run.t, TFM_RESIZE), 0);
}

// Follows a run from translation through a switch to rotation and then a cancel. Both the switch
// and the cancel must go back to the initial values, not to where the previous mode had left the
// elements.
TEST(TransformRun, CancelAfterSwitchRestoresStateBeforeRun)
{
  bContext *C = CTX_create();
  TestRun run(2);
  run.t->mode = TFM_TRANSLATION;
  run.t->flag |= TF_NO_CONSTRAINT | TF_NULL_ONE;
  run.t->elements[0].loc_init[0] = 1.0f;
  run.t->elements[1].loc_init[1] = 2.0f;
  // The extension points at the live scale in size, so a restore shows up as size_init copied
  // through that pointer.
  TransExtension ext = {};
  float size[3] = {5.0f, 5.0f, 5.0f};
  ext.size = size;
  ext.size_init[0] = ext.size_init[1] = ext.size_init[2] = 1.0f;
  run.t->elements[1].extension = &ext;
  // The array holds three floats per element, so index 4 is the y of the second element.
  run.locs[0] = 4.0f; /* where translation had moved them */
  run.locs[4] = 6.0f;

  handle(run.t, test_press(R));
  // These flags belong to the mode that was left. If they stayed set, rotation could not be
  // constrained.
  EXPECT_FALSE(run.t->flag & (TF_NO_CONSTRAINT | TF_NULL_ONE));
  EXPECT_EQ(run.locs[0], 1.0f);
  EXPECT_EQ(size[0], 1.0f);

  run.locs[0] = 9.0f; /* where the new mode moved them */
  size[2] = 3.0f;
  // An off-diagonal entry is filled so that the cancel can be seen to clear what the dropped
  // transform left in the matrix.
  run.t->last_matrix[0][1] = 0.5f;
  handle(run.t, test_press(ESC));
  // The result 2 marks a cancel, where 1 means still running and 4 confirmed. The call also frees
  // the elements, so the checks below read the test's own arrays.
  EXPECT_EQ(trans_end(C, run.t), 2);
  EXPECT_EQ(run.locs[0], 1.0f);
  EXPECT_EQ(run.locs[4], 2.0f);
  EXPECT_EQ(size[2], 1.0f);
  EXPECT_EQ(run.t->last_matrix[0][1], 0.0f);
  EXPECT_EQ(run.t->elements, nullptr);
  CTX_free(C);
}

TEST(TransformRun, EndKeepsRunningUntilConfirmOrCancel)
{
  bContext *C = CTX_create();
  TestRun run(1);
  EXPECT_EQ(trans_end(C, run.t), 1);
  // A confirm must leave this value alone, where a cancel would write the initial location back.
  run.locs[0] = 2.0f;
  handle(run.t, test_press(RET));
  EXPECT_EQ(trans_end(C, run.t), 4);
  EXPECT_EQ(run.locs[0], 2.0f);
  CTX_free(C);
}

TEST(TransformRun, ApplyRunsModeOnHardRedrawAndAutoconfirms)
{
  bContext *C = CTX_create();
  TestRun run(1);
  // A lambda used as a plain function pointer cannot capture locals, so the counter is static. It
  // is reset below because a static keeps its value if the test is repeated in one process.
  static int calls;
  calls = 0;
  run.t->apply_op = [](TransInfo *, const short[2]) {
    calls++;
    return 1;
  };
  run.t->redraw = TREDRAW_HARD;
  trans_apply(C, run.t);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(run.t->redraw, 0);
  /* A soft redraw waits for the region's draw callback when one is registered. */
  int handle_stand_in = 0;
  run.t->draw_apply_handle = &handle_stand_in;
  run.t->redraw = TREDRAW_SOFT;
  trans_apply(C, run.t);
  EXPECT_EQ(calls, 1);
  // The draw callback runs the mode that the soft redraw had put off, which raises the count from
  // 1 to 2.
  trans_apply_on_draw(C, run.t->region, run.t);
  EXPECT_EQ(calls, 2);
  run.t->draw_apply_handle = nullptr;
  run.t->options |= TO_AUTOCONFIRM;
  trans_apply(C, run.t);
  EXPECT_EQ(run.t->state, TRANS_CONFIRM);
  CTX_free(C);
}

TEST(TransformRun, FreeReleasesOwnedModeDataOnly)
{
  /* Warp and shear keep their toggle apart: mode_data is always a block the run owns. */
  TestRun warp(1);
  warp.t->mode = TFM_WARP;
  warp.t->mode_toggle = 1;
  warp.t->mode_data = MEM_alloc_block_zeroed(16, "warp test block");
  // No free callback is set here, so trans_free releases the block itself and clears the pointer.
  // The toggle is a plain value and survives.
  trans_free(nullptr, warp.t);
  EXPECT_EQ(warp.t->mode_data, nullptr);
  EXPECT_EQ(warp.t->mode_toggle, 1);

  TestRun slide(1);
  static int freed;
  freed = 0;
  slide.t->mode_data = MEM_alloc_block_zeroed(16, "slide test block");
  // With a callback set, the callback does the freeing. The count shows that it ran exactly once.
  slide.t->mode_data_free = [](TransInfo *t) {
    freed++;
    MEM_free_block(t->mode_data);
  };
  trans_free(nullptr, slide.t);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(slide.t->mode_data, nullptr);
}

TEST(TransformRun, FreeReleasesHandlesSnapPointsAndCompanions)
{
  TestRun run(2);
  // The handle block points at these stack bytes, so trans_free may release the block but not what
  // it points to.
  char types[2] = {1, 2};
  auto *handles = static_cast<TransDataCurveHandleFlags *>(
      MEM_alloc_block_zeroed(sizeof(TransDataCurveHandleFlags), "CurveHandles TransData"));
  handles->h1 = &types[0];
  handles->h2 = &types[1];
  // Only the second element has handles, so the clean-up has to go past one without them.
  run.t->elements[1].handle_types = handles;
  run.t->elements[1].flag |= TDF_BEZTRIPLE;
  run.t->elements_2d = static_cast<TransData2D *>(
      MEM_alloc_block_zeroed(sizeof(TransData2D) * 2, "TransObData2D"));
  run.t->extensions = static_cast<TransExtension *>(
      MEM_alloc_block_zeroed(sizeof(TransExtension) * 2, "TransObExtension"));
  QVI_list_push_back(&run.t->snap_state.points,
                     MEM_alloc_block_zeroed(sizeof(SnapPoint), "SnapPoint"));
  run.t->snap_state.status |= SNAP_STATUS_MULTI;
  trans_free(nullptr, run.t);
  EXPECT_EQ(run.t->elements, nullptr);
  EXPECT_EQ(run.t->elements_2d, nullptr);
  EXPECT_EQ(run.t->extensions, nullptr);
  EXPECT_EQ(run.t->snap_state.points.first, nullptr);
  // The flag has to go together with the points, since it would otherwise speak of a list that is
  // empty.
  EXPECT_FALSE(run.t->snap_state.status & SNAP_STATUS_MULTI);
}

TEST(TransformRun, RestoreWritesHandlesBack)
{
  TestRun run(1);
  float h1[2] = {5, 5}, h2[2] = {6, 6};
  char type1 = 3, type2 = 4;
  // The first two values are the handle types to go back to, 1 and 2. The pointers lead to the
  // live types, which start at 3 and 4.
  TransDataCurveHandleFlags flags = {1, 2, &type1, &type2};
  run.t->elements[0].handle_types = &flags;
  run.t->elements[0].flag |= TDF_BEZTRIPLE | TDF_NO_EXT;
  float value = 8.0f;
  run.t->elements[0].value = &value;
  run.t->elements[0].value_init = 0.5f;
  TransData2D td2d = {};
  td2d.handle1 = h1;
  td2d.handle2 = h2;
  // One component of each initial handle is set and the other stays 0. That h1[1] goes from 5 to 0
  // shows the whole 2D point is copied.
  td2d.handle1_init[0] = 1.0f;
  td2d.handle2_init[1] = 2.0f;
  run.t->elements_2d = &td2d;
  trans_data_restore(run.t);
  // These structs live on the stack, and trans_free releases both pointers when they are set, so
  // they are detached before the run ends.
  run.t->elements_2d = nullptr;
  run.t->elements[0].handle_types = nullptr;
  EXPECT_EQ(type1, 1);
  EXPECT_EQ(type2, 2);
  EXPECT_EQ(value, 0.5f);
  EXPECT_EQ(h1[0], 1.0f);
  EXPECT_EQ(h1[1], 0.0f);
  EXPECT_EQ(h2[1], 2.0f);
}

TEST(TransformRun, ModalKeymapItemsInOrder)
{
  wmWindowManager wm = {};
  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
  wmKeyMap *keymap = trans_modal_keymap_define(keyconf);
  ASSERT_NE(keymap, nullptr);
  // A second definition in the same configuration returns null instead of adding the items twice.
  EXPECT_EQ(trans_modal_keymap_define(keyconf), nullptr);
  const struct {
    int type, val, value;
  } expected[] = {
      {ESC, WM_EVENT_PRESS, TFM_MODAL_CANCEL},
      {LEFTMOUSE, WM_EVENT_PRESS, TFM_MODAL_CONFIRM},
      {RET, WM_EVENT_PRESS, TFM_MODAL_CONFIRM},
      {NUMPAD_ENTER, WM_EVENT_PRESS, TFM_MODAL_CONFIRM},
      {G, WM_EVENT_PRESS, TFM_MODAL_TRANSLATE},
      {R, WM_EVENT_PRESS, TFM_MODAL_ROTATE},
      {S, WM_EVENT_PRESS, TFM_MODAL_RESIZE},
      {TAB, WM_EVENT_PRESS, TFM_MODAL_SNAP_TOGGLE},
      {LEFT_CTRL, WM_EVENT_PRESS, TFM_MODAL_SNAP_INV_ON},
      {LEFT_CTRL, WM_EVENT_RELEASE, TFM_MODAL_SNAP_INV_OFF},
      {A, WM_EVENT_PRESS, TFM_MODAL_ADD_SNAP},
      {A, WM_EVENT_PRESS, TFM_MODAL_REMOVE_SNAP},
      {UP_ARROW, WM_EVENT_PRESS, TFM_MODAL_INCREMENT_UP},
      {DOWN_ARROW, WM_EVENT_PRESS, TFM_MODAL_INCREMENT_DOWN},
  };
  // The count is asserted before the loop because the loop follows the list and indexes the table.
  // A longer list would read past its end.
  ASSERT_EQ(QVI_list_count(&keymap->items), int(sizeof(expected) / sizeof(expected[0])));
  int i = 0;
  for (auto *kmi = static_cast<wmKeyMapItem *>(keymap->items.first); kmi; kmi = kmi->next, i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kmi->type, expected[i].type);
    EXPECT_EQ(kmi->val, expected[i].val);
    EXPECT_EQ(kmi->propvalue, expected[i].value);
  }
  // The table does not cover modifiers, so they are checked by position. The two A items have the
  // same key and event value and differ in the alt that item 11 needs.
  auto *tab = static_cast<wmKeyMapItem *>(QVI_list_link_at(&keymap->items, 7));
  EXPECT_EQ(tab->shift, 1);
  auto *remove_snap = static_cast<wmKeyMapItem *>(QVI_list_link_at(&keymap->items, 11));
  EXPECT_EQ(remove_snap->alt, 1);
  auto *esc = static_cast<wmKeyMapItem *>(keymap->items.first);
  EXPECT_EQ(esc->shift, -1);
  // The configuration is deleted last because the keymap and item pointers used above lead into
  // it.
  WM_keyconfig_delete(&wm, keyconf);
}

} // namespace
