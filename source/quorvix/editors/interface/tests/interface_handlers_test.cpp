/* Button handling fed through the window manager's event pass on a screen with one area and
 * one region, and the apply rules of the edits. */
#include "interface_handler_fixture.h"

// The button covers x 100 to 200 and y 100 to 120, so (150, 110) is inside it and (300, 300) is
// outside. Two rounds share the same press: the first releases outside and must not count, the
// second leaves, comes back and releases inside.
TEST_F(InterfaceHandlerTest, ReleaseAppliesOnlyOverTheButton)
{
  uiBlock *block = redraw_begin();
  uiBut *but = uiButDefine(block, BTYPE_PUSH, 1, "Go", 100, 100, 100, 20, nullptr, 0, 0, 0, 0,
                           "");
  redraw_end(block);

  send(MOUSEMOVE, 0, 150, 110);
  ASSERT_NE(but->active, nullptr) << "hovered";
  EXPECT_EQ(but->active->state, BSTATE_HOVER);
  send(LEFTMOUSE, WM_EVENT_PRESS, 150, 110);
  EXPECT_EQ(but->active->state, BSTATE_WAIT_RELEASE);
  send(MOUSEMOVE, 0, 300, 300);
  // Leaving while the mouse button is held only takes the pressed look away. The state stays
  // alive, which is what lets the second round below re-enter and still apply.
  EXPECT_FALSE(but->flag & BUT_SELECT);
  send(LEFTMOUSE, WM_EVENT_RELEASE, 300, 300);
  EXPECT_EQ(g_pushes, 0) << "released away from the button";
  EXPECT_EQ(but->active, nullptr);
  EXPECT_EQ(win.modalhandlers.first, nullptr) << "the modal handler went with the state";

  send(MOUSEMOVE, 0, 150, 110);
  send(LEFTMOUSE, WM_EVENT_PRESS, 150, 110);
  send(MOUSEMOVE, 0, 300, 300);
  send(MOUSEMOVE, 0, 151, 111);
  EXPECT_TRUE(but->flag & BUT_SELECT) << "re-entered";
  send(LEFTMOUSE, WM_EVENT_RELEASE, 151, 111);
  EXPECT_EQ(g_pushes, 1);
  EXPECT_TRUE(but->flag & BUT_HANDLED_LAST);
}

// Return has no release over the button to wait for, so the apply hangs on a short timer. The push
// is counted only when a TIMER event carrying that very timer comes in.
TEST_F(InterfaceHandlerTest, ReturnOnAPushButtonAppliesAfterAFlash)
{
  uiBlock *block = redraw_begin();
  uiBut *but = uiButDefine(block, BTYPE_PUSH, 1, "Go", 100, 100, 100, 20, nullptr, 0, 0, 0, 0,
                           "");
  redraw_end(block);
  send(MOUSEMOVE, 0, 150, 110);
  send(RET, WM_EVENT_PRESS, 150, 110);
  ASSERT_NE(but->active, nullptr);
  EXPECT_EQ(but->active->state, BSTATE_WAIT_FLASH);
  // The pointer is kept because the TIMER event below has to name it. After that event the timer
  // has left wm.timers, so flash must not be read again.
  wmTimer *flash = but->active->flash_timer;
  ASSERT_NE(flash, nullptr);
  EXPECT_DOUBLE_EQ(flash->interval, 0.02);
  EXPECT_EQ(g_pushes, 0);
  send(LEFTMOUSE, WM_EVENT_PRESS, 150, 110);
  EXPECT_EQ(g_pushes, 0) << "other events wait for the flash";
  send(TIMER, 0, 150, 110, 0, flash);
  EXPECT_EQ(g_pushes, 1);
  EXPECT_EQ(wm.timers.first, nullptr);
}

// The button edits only bit 0x4 of flags. Nothing is released before the check, so the new value
// has to be in place as soon as the press has been handled.
TEST_F(InterfaceHandlerTest, ShiftOnAOneBitToggleSetsThatBitAlone)
{
  struct Case {
    int before;
    short shift;
    int after;
  };
  // With shift, 0xb becomes 0x4: the other bits go and this one is set. Without shift the bit
  // flips, 0xb to 0xf and 0xf to 0xb, except that 0x4 stays 0x4, because the last bit left on is
  // not cleared.
  const Case cases[] = {{0xb, 1, 0x4}, {0x4, 0, 0x4}, {0xb, 0, 0xf}, {0xf, 0, 0xb}};
  for (const Case &c : cases) {
    int flags = c.before;
    uiBlock *block = redraw_begin();
    uiButDefineBitInt(block, BTYPE_TOGGLE_R, 0x4, 1, "T", 100, 100, 100, 20, &flags, 0, 0, 0, 0,
                      "");
    redraw_end(block);
    send(MOUSEMOVE, 0, 150, 110);
    send(LEFTMOUSE, WM_EVENT_PRESS, 150, 110, c.shift);
    EXPECT_EQ(flags, c.after) << c.before << " shift " << c.shift;
    // Moving off the button and freeing the block ends each round cleanly: the button points at
    // flags, which goes out of scope with the loop body.
    send(MOUSEMOVE, 0, 300, 300);
    uiBlocksFree(C, &region.uiblocks);
  }
}

// Both toggles show the same value, which starts at 1 in a range of 0 to 1. A press that got
// through on either one would change it, so the single check at the end covers both.
TEST_F(InterfaceHandlerTest, LockedAndDatalessButtonsReportAndApplyNothing)
{
  float value = 1.0f;
  uiBlock *block = redraw_begin();
  // The lock applies to buttons defined while it is set, so it must come before the first
  // definition and be cleared before the second. Otherwise the dataless button would be disabled
  // too and its error would not be reached.
  uiBlockLockSet(block, 1, "Can't edit this property from a linked data-block");
  uiBut *locked = uiButDefineFloat(block, BTYPE_TOGGLE, 1, "L", 100, 100, 100, 20, &value, 0, 1,
                                   0, 0, "");
  uiBlockLockClear(block);
  uiBut *dataless = uiButDefineFloat(block, BTYPE_TOGGLE, 2, "Lost", 100, 200, 100, 20, &value,
                                     0, 1, 0, 0, "");
  // The pointer is taken away after the definition, so the button is set up in full and only the
  // press finds no data.
  dataless->data = nullptr;
  redraw_end(block);
  EXPECT_TRUE(locked->flag & BUT_DISABLED) << "a lock with a message disables";

  // The error goes to standard output, so the capture has to be running before the first event and
  // be fetched before the checks.
  testing::internal::CaptureStdout();
  send(MOUSEMOVE, 0, 150, 110);
  send(LEFTMOUSE, WM_EVENT_PRESS, 150, 110);
  send(MOUSEMOVE, 0, 150, 210);
  send(LEFTMOUSE, WM_EVENT_PRESS, 150, 210);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("DoButton pointer error: Lost"), std::string::npos) << printed;
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(g_pushes, 0);
}

// Here the button itself carries the lock, not the block, so the press gets as far as the apply
// and is turned down there with the message. The toggle would otherwise have taken value from 1 to
// 0.
TEST_F(InterfaceHandlerTest, LockMessageIsReported)
{
  float value = 1.0f;
  uiBlock *block = redraw_begin();
  uiBut *but = uiButDefineFloat(block, BTYPE_TOGGLE, 1, "L", 100, 100, 100, 20, &value, 0, 1, 0,
                                0, "");
  // Setting the two fields directly leaves the button enabled. Going through uiBlockLockSet with a
  // message would disable it, as the test above checks.
  but->lock = 1;
  but->lock_message = "Locked by the scene";
  redraw_end(block);
  testing::internal::CaptureStdout();
  send(MOUSEMOVE, 0, 150, 110);
  send(LEFTMOUSE, WM_EVENT_PRESS, 150, 110);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Locked by the scene"), std::string::npos) << printed;
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(g_pushes, 0);
  ASSERT_NE(but->active, nullptr) << "the pointer move after the exit hovers it again";
  EXPECT_EQ(but->active->state, BSTATE_HOVER);
  /* Freed while value lives: deactivating the hovered button reads it. */
  uiBlocksFree(C, &region.uiblocks);
}

// The two search functions are called directly on the block, so no events are needed. The order is
// text, label, number, text: labels are passed over, and the search goes round from the last field
// to the first and back.
TEST_F(InterfaceHandlerTest, TabFromTheLastFieldWraps)
{
  char a[8] = "", b[8] = "";
  float n = 0;
  uiBlock *block = redraw_begin();
  uiBut *first = uiButDefine(block, BTYPE_TEXT, 0, "", 0, 0, 50, 20, a, 0, 8, 0, 0, "");
  uiButDefine(block, BTYPE_LABEL, 0, "label", 0, 20, 50, 20, nullptr, 0, 0, 0, 0, "");
  uiBut *number = uiButDefineFloat(block, BTYPE_NUMBER, 0, "", 0, 40, 50, 20, &n, 0, 1, 0, 0, "");
  uiBut *last = uiButDefine(block, BTYPE_TEXT, 0, "", 0, 60, 50, 20, b, 0, 8, 0, 0, "");
  EXPECT_EQ(uiTextEditNextField(block, first), number);
  EXPECT_EQ(uiTextEditNextField(block, last), first);
  EXPECT_EQ(uiTextEditPrevField(block, first), last);
  // A disabled field is passed over like the label, so from the first field the next stop is now
  // the last one, no longer the number.
  number->flag |= BUT_DISABLED;
  EXPECT_EQ(uiTextEditNextField(block, first), last);
}

// The drag is played by hand: the test fills the handling data of an activated button and calls
// the apply and the deactivation itself. The value goes 3, 8 and back to 3.
TEST_F(InterfaceHandlerTest, CancelledDragRestoresTheValue)
{
  float value = 3.0f;
  uiBlock *block = redraw_begin();
  uiBut *but = uiButDefineFloat(block, BTYPE_NUMBER, 1, "N", 100, 100, 100, 20, &value, 0, 10, 0,
                                0, "");
  redraw_end(block);
  CTX_set_region(C, &region);
  uiButActivate(C, &region, but, ACT_PLAIN);
  uiHandleButtonData *data = but->active;
  /* What the drag does: it keeps the value from before and applies live. */
  data->value_before = 3.0;
  data->edit_value = 8.0;
  uiButApplyLive(C, block, but, data);
  EXPECT_EQ(value, 8.0f);
  // A cancelled deactivation does not simply skip the apply. The live apply has already written 8,
  // so value_before has to be written back, and that write counts as an apply of its own.
  data->cancelled = 1;
  uiButDeactivate(C, but, data, false);
  EXPECT_EQ(value, 3.0f);
  // Callbacks wait in a queue until this call, so g_pushes can only be checked after it.
  uiRunQueuedCallbacks(C);
  EXPECT_EQ(g_pushes, 2) << "the live apply and the restoring apply each ran the callback";
}

// The field has no ordinary callback, only a rename function. That function must still be queued,
// and it must be given the text from before the edit.
TEST_F(InterfaceHandlerTest, TextFieldWithOnlyARenameFunctionCallsItWithTheOldText)
{
  char name[16] = "old";
  // The rename function is a lambda without captures, so it can only reach static storage. The
  // string is cleared because a static keeps its content if the test is repeated in one process.
  static std::string renamed_from;
  renamed_from.clear();
  uiBlock *block = redraw_begin();
  uiBut *but = uiButDefine(block, BTYPE_TEXT, 1, "", 100, 100, 100, 20, name, 0, 16, 0, 0, "");
  but->callback = nullptr; /* no block function either */
  uiButRenameFuncSet(
      but, [](bContext *, void *, char *old_text) { renamed_from = old_text ? old_text : "(null)"; },
      nullptr);
  redraw_end(block);
  CTX_set_region(C, &region);
  uiButActivate(C, &region, but, ACT_TEXT_EDIT);
  ASSERT_NE(but->active, nullptr);
  // Writing the edit buffer stands for typing. The three letters and their terminator fit the
  // field's limit of 16.
  std::strcpy(but->active->edit_text, "new");
  uiButDeactivate(C, but, but->active, false);
  // The new text is in place before the queue runs. The old text handed to the rename function
  // must therefore be a copy taken earlier, since name no longer holds it.
  EXPECT_STREQ(name, "new");
  uiRunQueuedCallbacks(C);
  EXPECT_EQ(renamed_from, "old");
}

// The slider is given the whole colour array. From pure red (1, 0, 0), an edit value of 0.25 has
// to arrive as 0.25 in the first channel once the button is left.
TEST_F(InterfaceHandlerTest, ColourChannelSliderEditsReachTheData)
{
  float rgb[3] = {1.0f, 0.0f, 0.0f};
  uiBlock *block = redraw_begin();
  uiBut *but = uiButDefineFloat(block, BTYPE_HSVSLIDER, 1, "V", 100, 100, 100, 20, rgb, 0, 1, 0,
                                0, "");
  redraw_end(block);
  CTX_set_region(C, &region);
  uiButActivate(C, &region, but, ACT_PLAIN);
  but->active->edit_value = 0.25;
  uiButDeactivate(C, but, but->active, false);
  EXPECT_FLOAT_EQ(rgb[0], 0.25f);
  uiRunQueuedCallbacks(C);
  EXPECT_EQ(g_pushes, 1);
}

// Other callbacks wait for uiRunQueuedCallbacks, but one whose argument is the button itself is
// called during the deactivation. A queued call could otherwise outlive the button it points at.
TEST_F(InterfaceHandlerTest, CallbackTakingTheButtonRunsAtOnce)
{
  uiBlock *block = redraw_begin();
  uiBut *but = uiButDefine(block, BTYPE_PUSH, 1, "Go", 100, 100, 100, 20, nullptr, 0, 0, 0, 0,
                           "");
  // Static for the same reason as in the rename test: a lambda without captures cannot see a
  // local. It is reset below so that an earlier run cannot satisfy the check.
  static uiBut *seen;
  seen = nullptr;
  uiButCallbackSet(but, [](bContext *, void *arg, void *) { seen = static_cast<uiBut *>(arg); },
                   but, nullptr);
  redraw_end(block);
  CTX_set_region(C, &region);
  uiButActivate(C, &region, but, ACT_PLAIN);
  uiButDeactivate(C, but, but->active, false);
  EXPECT_EQ(seen, but) << "before the queue runs";
}

// A ends at x 200 where B begins, and the second move lands in the middle of B. That one event has
// to end the handling of A and start that of B, without either of them being applied.
TEST_F(InterfaceHandlerTest, HoverMovesToTheNextButton)
{
  uiBlock *block = redraw_begin();
  uiBut *a = uiButDefine(block, BTYPE_PUSH, 1, "A", 100, 100, 100, 20, nullptr, 0, 0, 0, 0, "");
  uiBut *b = uiButDefine(block, BTYPE_PUSH, 2, "B", 200, 100, 100, 20, nullptr, 0, 0, 0, 0, "");
  redraw_end(block);
  send(MOUSEMOVE, 0, 150, 110);
  EXPECT_NE(a->active, nullptr);
  send(MOUSEMOVE, 0, 250, 110);
  EXPECT_EQ(a->active, nullptr);
  EXPECT_NE(b->active, nullptr) << "the requested pointer move hovers the next one";
  EXPECT_EQ(g_pushes, 0);
}

// Clicking the button makes it wait for a key, and the next key press is stored as the value. With
// 'g' the value goes from 'a' to 'g'; ESC ends the wait and leaves 'a'.
TEST_F(InterfaceHandlerTest, KeyCaptureTakesTheNextNamedKey)
{
  struct Case {
    int key;
    short stored;
  };
  /* ESC cancels and leaves the old value. */
  const Case cases[] = {{'g', short('g')}, {ESC, short('a')}};
  for (const Case &c : cases) {
    short value = 'a';
    uiBlock *block = redraw_begin();
    uiBut *but = uiButDefineKeyEvent(block, 1, "Key ", 100, 100, 100, 20, &value, "");
    redraw_end(block);
    send(MOUSEMOVE, 0, 150, 110);
    send(LEFTMOUSE, WM_EVENT_PRESS, 150, 110);
    ASSERT_NE(but->active, nullptr);
    EXPECT_EQ(but->active->state, BSTATE_WAIT_KEY);
    EXPECT_NE(win.modalhandlers.first, nullptr) << "waiting for a key is modal";
    // The pointer moves off the button while it waits. The key below is sent from out there too,
    // so it can only arrive through the modal handler.
    send(MOUSEMOVE, 0, 300, 300);
    EXPECT_EQ(but->active->state, BSTATE_WAIT_KEY) << "the pointer may leave";
    send(c.key, WM_EVENT_PRESS, 300, 300);
    EXPECT_EQ(value, c.stored) << c.key;
    EXPECT_EQ(win.modalhandlers.first, nullptr);
    // The button points at value, which lives only for this round, so the block goes before the
    // next one starts.
    uiBlocksFree(C, &region.uiblocks);
  }
}

// The toggle is only hovered when its block is freed. Had freeing applied it, value would have
// become 1; running the queue afterwards shows that no callback was left behind either.
TEST_F(InterfaceHandlerTest, FreeingAnActiveButtonCancelsItsEdit)
{
  int value = 0;
  uiBlock *block = redraw_begin();
  uiBut *but = uiButDefineInt(block, BTYPE_TOGGLE, 1, "T", 100, 100, 100, 20, &value, 0, 1, 0, 0,
                              "");
  redraw_end(block);
  send(MOUSEMOVE, 0, 150, 110);
  ASSERT_NE(but->active, nullptr);
  CTX_set_region(C, &region);
  uiBlocksFree(C, &region.uiblocks);
  uiRunQueuedCallbacks(C);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(g_pushes, 0);
}

// A toggle and a push button are both applied before the queue runs. Each has a callback, but only
// the toggle carries BUT_UNDO, so two callbacks and a single undo step are expected.
TEST_F(InterfaceHandlerTest, AnAppliedEditQueuesOneUndoStepAfterItsCallbacks)
{
  int value = 0;
  uiBlock *block = redraw_begin();
  uiBut *but = uiButDefineInt(block, BTYPE_TOGGLE, 1, "Flip", 100, 100, 100, 20, &value, 0, 1, 0,
                              0, "");
  uiBut *push = uiButDefine(block, BTYPE_PUSH, 2, "Go", 100, 200, 100, 20, nullptr, 0, 0, 0, 0,
                            "");
  redraw_end(block);
  EXPECT_TRUE(but->flag & BUT_UNDO);
  EXPECT_FALSE(push->flag & BUT_UNDO);
  CTX_set_region(C, &region);
  // The preferences are global, so the whole struct is saved and put back at the end. The checks
  // in between are EXPECTs, which carry on after a failure, so the restoring line is still
  // reached.
  const UserDef saved = QKE_userdef;
  QKE_userdef.uiflag |= USER_GLOBALUNDO;
  QKE_userdef.undosteps = 32;
  CTX_set_main(C, QKE_globals.main);
  // The stack is compared with its length at this point, so steps that were there before do not
  // matter.
  const int steps = QVI_list_count(QKE_undo_stack());
  uiButActivate(C, &region, but, ACT_PLAIN);
  uiButDeactivate(C, but, but->active, false);
  uiButActivate(C, &region, push, ACT_PLAIN);
  uiButDeactivate(C, push, push->active, false);
  EXPECT_EQ(QVI_list_count(QKE_undo_stack()), steps) << "queued, not yet run";
  uiRunQueuedCallbacks(C);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(g_pushes, 2);
  EXPECT_EQ(QVI_list_count(QKE_undo_stack()) - steps, 1);
  // The steps made here are dropped while undo is still turned on, before the preferences go back.
  QKE_undo_clear();
  QKE_userdef = saved;
}

// The label covers x 100 to 200, and a press near its left end, where the icon sits, waits for a
// drag. The drag then carries the data-block that was attached to the label.
TEST_F(InterfaceHandlerTest, PressOnTheDragIconStartsADragAfterFourPixels)
{
  uiBlock *block = redraw_begin();
  uiBut *label = uiButDefine(block, BTYPE_LABEL, 1, "Lamp", 100, 100, 100, 20, nullptr, 0, 0, 0,
                             0, "");
  uiButDragIDSet(label, &lamp->id);
  redraw_end(block);
  send(MOUSEMOVE, 0, 105, 110);
  ASSERT_NE(label->active, nullptr);
  send(LEFTMOUSE, WM_EVENT_PRESS, 105, 110);
  ASSERT_NE(label->active, nullptr);
  EXPECT_EQ(label->active->state, BSTATE_WAIT_DRAG);
  // Distance is counted as the sum of both offsets from the press at (105, 110). Here it is 2 + 1
  // = 3, and one more pixel to the right gives 3 + 1 = 4, which starts the drag.
  send(MOUSEMOVE, 0, 107, 111);
  EXPECT_EQ(wm.drags.first, nullptr) << "three pixels are not a drag yet";
  send(MOUSEMOVE, 0, 108, 111);
  ASSERT_NE(wm.drags.first, nullptr);
  EXPECT_EQ(static_cast<wmDragData *>(wm.drags.first)->poin, &lamp->id);
  EXPECT_EQ(g_pushes, 0) << "the button left cancelled";
  WM_drags_free(&wm);
}

// A popup field that opens itself is defined anew on every redraw, so three redraws are played:
// the first opens it, the second must carry the editing over, and the third, after it was left,
// must not bring it back.
TEST_F(InterfaceHandlerTest, FieldActivatedOnDefineOpensOnceAndIsDroppedAfterLeaving)
{
  CTX_set_region(C, &region);
  char text[16] = "abc";
  // Each redraw has to define the field with the same arguments, so that the new button can be
  // recognised as the one handled before.
  auto define = [&](uiBlock *block) {
    return uiButDefine(block, BTYPE_TEXT, 4, "", 100, 100, 100, 20, text, 0, 16, 0, 0, "");
  };
  uiBlock *block = redraw_begin();
  uiBut *first = define(block);
  EXPECT_EQ(uiButActivateOnDefine(C, block, first), 1);
  redraw_end(block);
  ASSERT_NE(first->active, nullptr);
  EXPECT_EQ(first->active->state, BSTATE_TEXT_EDIT) << "the field was sent an open request";
  EXPECT_EQ(first->selend - first->selstart, 3) << "opening selects the whole text";
  // The arrow key collapses the selection. That serves as a marker: opening the field afresh would
  // select all three letters again, so a selection that is still empty after the redraw shows that
  // the old editing went on.
  wmEvent right = {};
  right.kind = RIGHT_ARROW;
  right.state = WM_EVENT_PRESS;
  WM_event_queue_append(&win, &right);
  WM_events_handle(C);
  ASSERT_EQ(first->selend, first->selstart);

  // From here on first belongs to the earlier block, so only the newly defined button is looked
  // at.
  block = redraw_begin();
  uiBut *again = define(block);
  EXPECT_EQ(uiButActivateOnDefine(C, block, again), 1) << "still being handled";
  redraw_end(block);
  ASSERT_NE(again->active, nullptr) << "the handling moved to the new field";
  EXPECT_EQ(again->active->state, BSTATE_TEXT_EDIT);
  EXPECT_EQ(again->selend, again->selstart) << "not opened afresh";

  uiButDeactivate(C, again, again->active, false);
  block = redraw_begin();
  uiBut *left = define(block);
  EXPECT_EQ(uiButActivateOnDefine(C, block, left), 0);
  // When the call returns 0, the button has been taken out of its block again, so left must not be
  // used after this point.
  EXPECT_EQ(block->buttons.first, nullptr) << "a field that was left is not made again";
  redraw_end(block);
  uiRunQueuedCallbacks(C);
}

// Three rounds run on the same array and count: the first drag adds the target, the second one
// onto the same target takes it out again, and the third ends over nothing.
TEST_F(InterfaceHandlerTest, DraggingALineOntoATargetConnectsAndAgainDisconnects)
{
  int item = 0;
  void **array = nullptr;
  short count = 0;
  // The redraw makes new buttons, so the caller has to take the returned pointer each time.
  // uiBlockComposeLinks builds the lines from array and count, which is how a connection made by
  // one drag shows up in the next round.
  auto redraw = [&]() {
    uiBlock *block = redraw_begin();
    uiBut *from = uiButDefine(block, BTYPE_LINK, 0, "", 100, 100, 20, 20, nullptr, 0, 0, 0, 0, "");
    uiButLinkSet(from, nullptr, &array, &count, 1, 7);
    uiButDefine(block, BTYPE_INLINK, 0, "", 300, 100, 20, 20, &item, 7, 0, 0, 0, "");
    uiBlockComposeLinks(block);
    redraw_end(block);
    return from;
  };
  uiBut *from = redraw();
  send(MOUSEMOVE, 0, 110, 110);
  send(LEFTMOUSE, WM_EVENT_PRESS, 110, 110);
  ASSERT_NE(from->active, nullptr);
  EXPECT_EQ(from->active->state, BSTATE_WAIT_RELEASE);
  // On the way to the target the free end of the line is stored in link_end, in the same
  // coordinates as the events.
  send(MOUSEMOVE, 0, 250, 150);
  EXPECT_EQ(from->link_end[0], 250) << "the line end follows the pointer";
  EXPECT_EQ(from->link_end[1], 150);
  send(MOUSEMOVE, 0, 310, 110);
  send(LEFTMOUSE, WM_EVENT_RELEASE, 310, 110);
  // This has to be an ASSERT, since with a count of 0 the array would still be null and the next
  // line would read through it.
  ASSERT_EQ(count, 1);
  EXPECT_EQ(array[0], &item);
  EXPECT_EQ(g_pushes, 1);

  from = redraw();
  ASSERT_EQ(QVI_list_count(&from->link->lines), 1);
  send(MOUSEMOVE, 0, 111, 110);
  send(LEFTMOUSE, WM_EVENT_PRESS, 111, 110);
  send(MOUSEMOVE, 0, 310, 111);
  send(LEFTMOUSE, WM_EVENT_RELEASE, 310, 111);
  EXPECT_EQ(count, 0) << "a line onto the target it connects already removes it";
  // With the last entry gone the array itself is released and the pointer set back to null, the
  // same state as at the start.
  EXPECT_EQ(array, nullptr);

  /* Released over empty space: nothing changes. */
  from = redraw();
  send(MOUSEMOVE, 0, 112, 110);
  send(LEFTMOUSE, WM_EVENT_PRESS, 112, 110);
  send(MOUSEMOVE, 0, 500, 300);
  send(LEFTMOUSE, WM_EVENT_RELEASE, 500, 300);
  EXPECT_EQ(count, 0);
  // The link button holds the addresses of array, count and item, which are locals, so the block
  // is freed before the test returns.
  CTX_set_region(C, &region);
  uiBlocksFree(C, &region.uiblocks);
}

/* A list box on the "count" property filling (100, 100) .. (300, 200), drawn in panel. */
class InterfaceListBoxTest : public InterfaceHandlerTest {
 protected:
  // The block is tied to the caller's panel, and the key handling keeps its scroll position and
  // row count there. The tests therefore read the results from the panel and the index from the
  // property.
  void list_box_redraw(Panel &panel)
  {
    uiBlock *block = redraw_begin();
    block->panel = &panel;
    uiButDefineR(block, BTYPE_LISTBOX, 0, "", 100, 100, 200, 100, &ptr, "count", 0, 0, 0, 0, 0,
                 "");
    redraw_end(block);
  }
};

// Plain arrows and the alt wheel move the index, the shift wheel changes the number of rows, and
// the plain wheel scrolls without touching the index.
TEST_F(InterfaceListBoxTest, KeysMoveTheIndexTheScrollAndTheRows)
{
  struct Case {
    const char *name;
    int kind;
    short shift, alt;
    // The values expected after one key: the selected index, the first row shown and the requested
    // number of rows, where 0 means that no number was requested.
    int index, scroll, grip;
  };
  /* From index 2 at the top of three rows shown from row 2. */
  const Case cases[] = {
      {"down", DOWN_ARROW, 0, 0, 3, 2, 0},
      {"up", UP_ARROW, 0, 0, 1, 1, 0},
      {"alt wheel up", WHEELUPMOUSE, 0, 1, 1, 1, 0},
      {"alt wheel down", WHEELDOWNMOUSE, 0, 1, 3, 2, 0},
      {"shift wheel down", WHEELDOWNMOUSE, 1, 0, 2, 2, 4},
      {"shift wheel up", WHEELUPMOUSE, 1, 0, 2, 2, 2},
      {"wheel down", WHEELDOWNMOUSE, 0, 0, 2, 3, 0},
      {"wheel up", WHEELUPMOUSE, 0, 0, 2, 1, 0},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Panel panel = {};
    // Rows 2, 3 and 4 are visible. Going down to 3 stays inside them, so the scroll is left at 2;
    // going up to 1 leaves them, so the scroll follows to 1. Shift and the wheel ask for 3 + 1 or
    // 3 - 1 rows.
    panel.list_scroll = 2;
    panel.list_size = 3;
    values().count = 2;
    list_box_redraw(panel);
    send(row.kind, WM_EVENT_PRESS, 150, 150, row.shift, nullptr, row.alt);
    EXPECT_EQ(values().count, row.index);
    EXPECT_EQ(panel.list_scroll, row.scroll);
    EXPECT_EQ(panel.list_grip_size, row.grip);
    /* Away from the box the keys do nothing. */
    send(row.kind, WM_EVENT_PRESS, 450, 350, row.shift, nullptr, row.alt);
    EXPECT_EQ(values().count, row.index);
    EXPECT_EQ(panel.list_scroll, row.scroll);
    uiBlocksFree(C, &region.uiblocks);
  }
}

// The index starts at the top of the property's range, so one step down has nowhere to go. The
// requested rows start at 1, and asking for fewer leaves them at 1.
TEST_F(InterfaceListBoxTest, IndexStaysInTheRangeAndTheRowsAboveZero)
{
  Panel panel = {};
  panel.list_size = 3;
  panel.list_grip_size = 1;
  values().count = 10000;
  list_box_redraw(panel);
  send(DOWN_ARROW, WM_EVENT_PRESS, 150, 150);
  EXPECT_EQ(values().count, 10000) << "the property's maximum";
  send(WHEELUPMOUSE, WM_EVENT_PRESS, 150, 150, 1);
  EXPECT_EQ(panel.list_grip_size, 1) << "at least one row";
}

// The same drop is played with two kinds of drag. A data-block's name replaces the text and runs
// the callback once, while a file path leaves the field as it was.
TEST_F(InterfaceHandlerTest, DroppedDataBlockNamesAreTypedIntoTextFields)
{
  struct Case {
    const char *name;
    int drag_type;
    const char *text;
    int pushes;
  };
  const Case cases[] = {
      {"data block", WM_DRAG_ID, "lamp", 1},
      {"file path", WM_DRAG_PATH, "old", 0},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    // The counter is global and adds up over the rows, so it starts again at 0 for each of them.
    g_pushes = 0;
    char text[32] = "old";
    uiBlock *block = redraw_begin();
    uiBut *field = uiButDefine(block, BTYPE_TEXT, 1, "", 100, 100, 100, 20, text, 0, 32, 0, 0,
                               "");
    redraw_end(block);
    CTX_set_region(C, nullptr);
    WM_drag_start(C, 0, row.drag_type, row.drag_type == WM_DRAG_ID ? &lamp->id : nullptr, 0.0);
    send(MOUSEMOVE, 0, 150, 110);
    ASSERT_NE(field->active, nullptr);
    send(LEFTMOUSE, WM_EVENT_RELEASE, 150, 110);
    EXPECT_STREQ(text, row.text);
    EXPECT_EQ(g_pushes, row.pushes);
    // The drag is freed by the test itself, so that the second row begins with no drag under way.
    WM_drags_free(&wm);
    uiBlocksFree(C, &region.uiblocks);
  }
}

// While the pointer is over a button, the wheel with alt changes its value without opening it.
// Each step is applied at once, as the count after the first menu step shows.
TEST_F(InterfaceHandlerTest, AltWheelStepsMenusAndColourValues)
{
  short item = 1;
  float colour[3] = {0.5f, 0.25f, 0.25f};
  float bright[3] = {1.0f, 0.5f, 0.5f};
  uiBlock *block = redraw_begin();
  uiButDefineShort(block, BTYPE_MENU, 1, "A %x1|B %x2|C %x3", 100, 100, 100, 20, &item, 0, 0, 0,
                   0, "");
  uiButDefineFloat(block, BTYPE_COLOR, 2, "", 100, 200, 100, 20, colour, 0, 0, 0, 0, "");
  uiButDefineFloat(block, BTYPE_COLOR, 3, "", 300, 200, 100, 20, bright, 0, 0, 0, 0, "");
  redraw_end(block);

  send(MOUSEMOVE, 0, 150, 110);
  send(WHEELUPMOUSE, WM_EVENT_PRESS, 150, 110);
  EXPECT_EQ(item, 1) << "the wheel alone does not step";
  send(WHEELUPMOUSE, WM_EVENT_PRESS, 150, 110, 0, nullptr, 1);
  EXPECT_EQ(item, 2);
  EXPECT_EQ(g_pushes, 1) << "applied";
  // The item is at 2 after the step up. The first step down brings it to 1 and the second has no
  // lower item to go to, so it stays and does not go round to 3.
  send(WHEELDOWNMOUSE, WM_EVENT_PRESS, 150, 110, 0, nullptr, 1);
  send(WHEELDOWNMOUSE, WM_EVENT_PRESS, 150, 110, 0, nullptr, 1);
  EXPECT_EQ(item, 1) << "stepping stops at the first item";

  send(MOUSEMOVE, 0, 150, 210);
  send(WHEELUPMOUSE, WM_EVENT_PRESS, 150, 210, 0, nullptr, 1);
  /* Value 0.5 raised to 0.55 keeps hue and saturation. */
  EXPECT_NEAR(colour[0], 0.55f, 1e-5);
  EXPECT_NEAR(colour[1], 0.275f, 1e-5);
  EXPECT_NEAR(colour[2], 0.275f, 1e-5);
  // The largest channel is already 1, so the value cannot rise, and the other channels must keep
  // their 0.5 as well.
  send(MOUSEMOVE, 0, 350, 210);
  send(WHEELUPMOUSE, WM_EVENT_PRESS, 350, 210, 0, nullptr, 1);
  EXPECT_NEAR(bright[0], 1.0f, 1e-5) << "the value stops at 1";
  EXPECT_NEAR(bright[1], 0.5f, 1e-5);
  /* The buttons point at this test's values. */
  CTX_set_region(C, &region);
  uiBlocksFree(C, &region.uiblocks);
}

// A menu item hands its outcome to the popup that owns the block. Choosing it gives POPUP_ACCEPTED
// and the item's own number 7; escape gives POPUP_CANCELLED; a plain cancel, or a block that stays
// open, reports nothing.
TEST_F(InterfaceHandlerTest, ItemsOfAPopupTellItTheirResult)
{
  struct Case {
    const char *name;
    int cancelled, by_escape;
    unsigned int block_flag;
    int menu_result, but_result;
  };
  const Case cases[] = {
      {"chosen", 0, 0, 0, POPUP_ACCEPTED, 7},
      {"escape", 1, 1, 0, POPUP_CANCELLED, 0},
      {"left cancelled", 1, 0, 0, 0, 0},
      {"stays open", 0, 0, BLOCK_STAY_OPEN, 0, 0},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    uiPopupBlockHandle popup = {};
    uiBlock *block = redraw_begin();
    // The handle is hooked on directly, so no real popup has to be opened for the item to have
    // someone to report to.
    block->handle = &popup;
    block->flag |= row.block_flag;
    uiBut *item = uiButDefine(block, BTYPE_MENUITEM, 7, "A", 100, 100, 100, 20, nullptr, 0, 0, 0,
                              0, "");
    redraw_end(block);
    CTX_set_region(C, &region);
    uiButActivate(C, &region, item, ACT_PLAIN);
    item->active->cancelled = row.cancelled;
    item->active->cancelled_by_escape = row.by_escape;
    uiButDeactivate(C, item, item->active, false);
    EXPECT_EQ(popup.menu_result, row.menu_result);
    EXPECT_EQ(popup.but_result, row.but_result);
    // The handle is a local of this loop, so the block lets go of it before being freed.
    block->handle = nullptr;
    uiBlocksFree(C, &region.uiblocks);
    uiRunQueuedCallbacks(C);
  }
}

// The pointer is grabbed and hidden only for a plain number button with the preference bit on. A
// slider with the same bit, or a number without it, is dragged with a free pointer.
TEST_F(InterfaceHandlerTest, NumberDragsGrabThePointerWithContinuousMouse)
{
  const UserDef saved = QKE_userdef;
  struct Case {
    const char *name;
    int type;
    unsigned int uiflag;
    int grab;
  };
  const Case cases[] = {
      {"number, continuous", BTYPE_NUMBER, 0x1000000, WM_CURSOR_GRAB_HIDE},
      {"number", BTYPE_NUMBER, 0, WM_CURSOR_GRAB_NONE},
      {"slider, continuous", BTYPE_NUMSLIDER, 0x1000000, WM_CURSOR_GRAB_NONE},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    QKE_userdef.uiflag = int(row.uiflag);
    float value = 1;
    uiBlock *block = redraw_begin();
    uiBut *but = uiButDefineFloat(block, row.type, 1, "N", 100, 100, 100, 20, &value, 0, 10, 0, 0,
                                  "");
    redraw_end(block);
    CTX_set_window(C, &win);
    CTX_set_region(C, &region);
    uiButActivate(C, &region, but, ACT_PLAIN);
    // The states are set directly, with no press and drag. Entering the edit starts the grab and
    // points editing_value at the number being changed; leaving it has to undo both.
    uiButSetHandleState(C, but, BSTATE_NUM_EDIT);
    EXPECT_EQ(win.grabcursor, row.grab);
    EXPECT_EQ(but->editing_value, &but->active->edit_value) << "the drag began";
    uiButSetHandleState(C, but, BSTATE_EXIT);
    EXPECT_EQ(win.grabcursor, WM_CURSOR_GRAB_NONE);
    // The pointer led into the active data, which goes away with the deactivation below, so it
    // must already be null here.
    EXPECT_EQ(but->editing_value, nullptr) << "the drag ended";
    uiButDeactivate(C, but, but->active, false);
    uiBlocksFree(C, &region.uiblocks);
    uiRunQueuedCallbacks(C);
  }
  QKE_userdef = saved;
}

/* A block freed with a hovered button after the data it shows is gone (an undo read a new
 * document under the pointer): the button is dropped without reading its value again. */
TEST_F(InterfaceHandlerTest, FreeingAnActiveButtonReadsNoneOfItsData)
{
  // The value is on the heap so that it can be freed under the button, which a local could not be.
  int *value = static_cast<int *>(MEM_alloc_block_zeroed(sizeof(int), "shown value"));
  uiBlock *block = redraw_begin();
  uiBut *but = uiButDefineInt(block, BTYPE_NUMBER, 1, "N", 100, 100, 100, 20, value, 0, 10, 0, 0,
                              "");
  redraw_end(block);
  send(MOUSEMOVE, 0, 150, 110);
  ASSERT_NE(but->active, nullptr);
  // From here the button points at freed memory. The block is freed next, and any read of the
  // value on the way would touch that memory.
  MEM_free_block(value);
  CTX_set_region(C, &region);
  uiBlocksFree(C, &region.uiblocks);
  uiRunQueuedCallbacks(C);
  EXPECT_EQ(g_pushes, 0);
}
