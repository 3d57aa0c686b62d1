/* Window-system events into window events: modifiers, held keys, the pointer and other
 * windows, wheel steps, the break flag, the code table and the user remapping. */

#include "WM_event_api.h"
#include "WM_window_api.h"
#include "wm_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "WSYS_Types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace
{

// Feeds hand-built window-system events to wm_event_from_system and reads the resulting wmEvent
// entries from a window's queue. The fixture links one window with its own event state into a
// window manager; modifiers and the held key build up in that state from one event to the next, so
// the order of calls inside a test matters. Preferences and the break flag are globals, so SetUp
// clears what the tests depend on and TearDown puts the preferences back. Other tests call the
// clamp, the code table, the remapping and the kept close requests directly, without the queue.
struct Events : testing::Test {
  wmWindowManager wm = {};
  wmWindow win = {};
  wmEvent state = {};
  UserDef saved_userdef = {};

  void SetUp() override
  {
    // The whole struct is copied before the flags are cleared; the other way round TearDown would
    // put back the cleared flags.
    saved_userdef = QKE_userdef;
    QKE_userdef.flag = 0;
    QKE_userdef.uiflag = 0;
    win.eventstate = &state;
    // Several expected numbers rest on this size: with a height of 100 the highest position still
    // inside is 130, and client y 79 becomes win_y 20.
    win.sizex = 200;
    win.sizey = 100;
    // An inactive window drops pointer moves, so without this the cursor test would find empty
    // queues.
    win.active = 1;
    QVI_list_push_back(&wm.windows, &win);
    QKE_globals.break_flag = 0;
  }
  void TearDown() override
  {
    // win is a plain member whose destruction does not free its queue, so events left there by a
    // test are released here.
    wm_window_events_release_all(&win);
    QKE_userdef = saved_userdef;
    QKE_globals.break_flag = 0;
  }

  // Sends one key event and returns the last event in the window's queue. The queue keeps
  // ownership and TearDown frees it, so the pointer must not be freed by the test.
  wmEvent *key(WSYS_Key code, bool press, char ascii = 0, const char *utf8 = "")
  {
    WSYS_EventKeyData kd = {code, ascii, {}};
    // kd.utf8 starts zeroed and its last byte is never written, so the text stays terminated even
    // when strncpy fills the rest.
    std::strncpy(kd.utf8, utf8, sizeof(kd.utf8) - 1);
    wm_event_from_system(&wm, &win, press ? WSYS_EVENT_KEY_DOWN : WSYS_EVENT_KEY_UP, 0.0, &kd);
    return static_cast<wmEvent *>(win.queue.last);
  }
};

TEST_F(Events, ControlAfterShiftCarriesThreeAndShiftStaysOne)
{
  wmEvent *shift = key(WSYS_KEY_LEFT_SHIFT, true);
  EXPECT_EQ(shift->kind, LEFT_SHIFT);
  EXPECT_EQ(shift->shift_key, 1);
  wmEvent *ctrl = key(WSYS_KEY_LEFT_CONTROL, true);
  // A modifier pressed while another is already down gets 3 instead of 1, so the order of the two
  // presses can be read from the event.
  EXPECT_EQ(ctrl->ctrl_key, 3);
  EXPECT_EQ(ctrl->shift_key, 1);
  EXPECT_EQ(state.ctrl_key, 3);
  EXPECT_EQ(state.shift_key, 1);
  // Releasing shift clears only shift: control is not renumbered to 1 although it is now the only
  // modifier held.
  key(WSYS_KEY_LEFT_SHIFT, false);
  EXPECT_EQ(state.shift_key, 0);
  EXPECT_EQ(state.ctrl_key, 3);
}

TEST_F(Events, HeldKeyIsTheOtherKeyNeverItself)
{
  wmEvent *a = key(WSYS_KEY_A, true, 'a');
  EXPECT_EQ(a->kind, A);
  // The event carries the key held before it, so the first press sees 0, while the window state
  // already names A for the event that follows.
  EXPECT_EQ(a->held_key, 0);
  EXPECT_EQ(a->char_code, 'a');
  EXPECT_EQ(state.held_key, A);
  wmEvent *b = key(static_cast<WSYS_Key>(WSYS_KEY_A + 1), true, 'b');
  EXPECT_EQ(b->kind, B);
  EXPECT_EQ(b->held_key, A);
  // B has had no release, yet once A goes up neither the event nor the state names a held key. The
  // release also carries no character, although 'a' was passed in.
  wmEvent *a_up = key(WSYS_KEY_A, false, 'a');
  EXPECT_EQ(a_up->held_key, 0);
  EXPECT_EQ(a_up->char_code, 0);
  EXPECT_EQ(state.held_key, 0);
}

TEST_F(Events, ControlCharactersAreNotKept)
{
  // Tab is code 9, a control character, and leaves 0; space is 32, the first printable ASCII code,
  // and is kept.
  EXPECT_EQ(key(WSYS_KEY_TAB, true, '\t')->char_code, 0);
  EXPECT_EQ(key(WSYS_KEY_SPACE, true, ' ')->char_code, ' ');
}

/* A key that types a character keeps it whole as UTF-8, also one without a code of its own (a
 * national layout's key); events made without it (scripts) type their Latin-1 code. */
TEST_F(Events, TypedCharactersKeepTheirUtf8)
{
  // Room for the longest UTF-8 character, four bytes, and its terminator.
  char typed[5];
  // The character takes three bytes and has no Latin-1 code, so ascii is 0 and the typed text can
  // come only from the utf8 field.
  wmEvent *euro = key(WSYS_KEY_TEXT, true, 0, "\xe2\x82\xac");
  EXPECT_EQ(euro->kind, WM_KEY_UNMAPPED);
  EXPECT_EQ(euro->char_code, 0);
  EXPECT_EQ(WM_event_typed_text(euro, typed), 3);
  EXPECT_STREQ(typed, "\xe2\x82\xac");
  EXPECT_EQ(WM_event_typed_text(key(WSYS_KEY_TEXT, false, 0, "\xe2\x82\xac"), typed), 0)
      << "a release types nothing";
  // Where char is signed, char(0xe9) is -23; char_code has to read it back as 233, without sign
  // extension.
  wmEvent *e_acute = key(WSYS_Key(WSYS_KEY_A + 4), true, char(0xe9), "\xc3\xa9");
  EXPECT_EQ(e_acute->char_code, 0xe9);
  EXPECT_STREQ(e_acute->utf8, "\xc3\xa9");
  // With utf8 empty the Latin-1 code is encoded: 0xdf is split into 0xc0 + 3 and 0x80 + 0x1f,
  // giving the two bytes c3 9f, while 'a' stays a single byte.
  wmEvent made = {};
  made.char_code = 0xdf;
  EXPECT_EQ(WM_event_typed_text(&made, typed), 2);
  EXPECT_STREQ(typed, "\xc3\x9f");
  made.char_code = 'a';
  EXPECT_EQ(WM_event_typed_text(&made, typed), 1);
  EXPECT_STREQ(typed, "a");
}

TEST_F(Events, EscapeReleaseSetsTheBreakFlagAsAPressDoes)
{
  key(WSYS_KEY_ESCAPE, false);
  EXPECT_EQ(QKE_globals.break_flag, 1);
  // Reset by hand, since a flag still set by the release would hide whether the press sets it too.
  QKE_globals.break_flag = 0;
  key(WSYS_KEY_ESCAPE, true);
  EXPECT_EQ(QKE_globals.break_flag, 1);
}

TEST_F(Events, WheelStepOfZeroIsDown)
{
  // Only the positive step goes up; 0 lands on the same side as -1.
  for (auto [step, expected] : {std::pair{1, WHEELUPMOUSE}, std::pair{0, WHEELDOWNMOUSE},
                                std::pair{-1, WHEELDOWNMOUSE}}) {
    WSYS_EventWheelData wd = {step};
    wm_event_from_system(&wm, &win, WSYS_EVENT_WHEEL, 0.0, &wd);
    wmEvent *event = static_cast<wmEvent *>(win.queue.last);
    EXPECT_EQ(event->kind, expected) << "step " << step;
    EXPECT_EQ(event->state, WM_EVENT_PRESS);
  }
}

TEST_F(Events, PositionsUpTo30PixelsAboveStillInside)
{
  // This window covers 0 to 400 across and -50 to 350 upwards, so it lies under all three tested
  // positions. A null target therefore means that the position still counts as inside win, not
  // that no other window was found.
  wmWindow second = {};
  wmEvent second_state = {};
  second.eventstate = &second_state;
  second.posx = 0;
  second.posy = -50;
  second.sizex = 400;
  second.sizey = 400;
  QVI_list_push_back(&wm.windows, &second);

  // 100 + 30 = 130 is the last row inside and 131 is out; below the window there is no such
  // margin, so -1 is out at once.
  for (auto [y, inside] : {std::pair{130, true}, std::pair{131, false}, std::pair{-1, false}}) {
    wmEvent event = state;
    event.win_x = 10;
    event.win_y = static_cast<short>(y);
    EXPECT_EQ(wm_event_target_other_window(&wm, &win, &event) == nullptr, inside) << "y " << y;
  }
  // second is a local, so the manager's list must let go of it before the test returns.
  QVI_list_unlink(&wm.windows, &second);
}

TEST_F(Events, ButtonOverAnotherWindowGoesOnlyThereMovesGoToBoth)
{
  wmWindow second = {};
  wmEvent second_state = {};
  second.eventstate = &second_state;
  second.posx = 300;
  second.posy = 0;
  second.sizex = 100;
  second.sizey = 100;
  QVI_list_push_back(&wm.windows, &second);

  /* No OS window: screen coordinates are the window position plus its client coordinates. */
  WSYS_EventCursorData cd = {350, 100 - 20 - 1};
  // The client y runs downwards and win_y upwards: 79 becomes 100 - 1 - 79 = 20. The x of 350
  // becomes 350 - 300 = 50 in the second window.
  wm_event_from_system(&wm, &win, WSYS_EVENT_CURSOR_MOVE, 0.0, &cd);
  ASSERT_EQ(QVI_list_count(&win.queue), 1);
  ASSERT_EQ(QVI_list_count(&second.queue), 1);
  wmEvent *moved = static_cast<wmEvent *>(second.queue.first);
  EXPECT_EQ(moved->kind, MOUSEMOVE);
  EXPECT_EQ(moved->win_x, 50);
  EXPECT_EQ(moved->win_y, 20);

  // Button data holds no position, so the press relies on where the move before it left the
  // pointer. The count of win stays at 1, which shows that the press was not queued there as well.
  WSYS_EventButtonData bd = {WSYS_BUTTON_LEFT};
  wm_event_from_system(&wm, &win, WSYS_EVENT_BUTTON_DOWN, 0.0, &bd);
  EXPECT_EQ(QVI_list_count(&win.queue), 1);
  ASSERT_EQ(QVI_list_count(&second.queue), 2);
  wmEvent *press = static_cast<wmEvent *>(second.queue.last);
  EXPECT_EQ(press->kind, LEFTMOUSE);
  EXPECT_EQ(press->state, WM_EVENT_PRESS);
  EXPECT_EQ(press->win_x, 50);

  // TearDown releases only win's queue; the events of second have to go here, before it leaves
  // scope.
  wm_window_events_release_all(&second);
  QVI_list_unlink(&wm.windows, &second);
}

TEST_F(Events, InactiveWindowDropsPointerMoves)
{
  win.active = 0;
  // The position lies well inside the window, so only the inactive mark can explain the empty
  // queue.
  WSYS_EventCursorData cd = {5, 5};
  wm_event_from_system(&wm, &win, WSYS_EVENT_CURSOR_MOVE, 0.0, &cd);
  EXPECT_EQ(win.queue.first, nullptr);
}

TEST(EventCoordinates, PositionsClampInsteadOfWrapping)
{
  // In a 16-bit short 40000 would wrap to 40000 - 65536 = -25536 and put the pointer on the
  // opposite side.
  EXPECT_EQ(wm_event_coord_clamp(40000), SHRT_MAX);
  EXPECT_EQ(wm_event_coord_clamp(-40000), SHRT_MIN);
  EXPECT_EQ(wm_event_coord_clamp(-5), -5);
}

TEST(EventCodes, KeyTable)
{
  struct Case {
    // Both are plain ints, so that raw numbers such as 2 or 264 can stand in the same column as
    // named keys.
    int key, code;
  } cases[] = {
      {WSYS_KEY_BACKSPACE, BACK_SPACE}, {2, LINE_FEED},
      {WSYS_KEY_A, A},                  {WSYS_KEY_Z, Z},
      {WSYS_KEY_0 + 5, FIVE},           {WSYS_KEY_NUMPAD_0 + 3, NUMPAD_3},
      {WSYS_KEY_NUMPAD_PLUS, NUMPAD_PLUS}, {WSYS_KEY_F1, F1},
      {WSYS_KEY_F1 + 18, F19},          {WSYS_KEY_F1 + 19, WM_KEY_UNMAPPED},
      {WSYS_KEY_OS, COMMAND},           {WSYS_KEY_GR_LESS, WM_KEY_GR_LESS},
      {264, WM_KEY_LAYER_264},          {3, NONE},
      {265, NONE},                      {WSYS_KEY_PRINT_SCREEN, NONE},
      {WSYS_KEY_EQUAL, EQUAL},          {WSYS_KEY_DELETE, DEL},
  };
  // The table has two different answers for keys without a normal code: F1 + 19, just past F19,
  // gives WM_KEY_UNMAPPED, while 3, 265 and print screen give NONE.
  for (const Case &c : cases) {
    EXPECT_EQ(wm_key_code_from_system(c.key), c.code) << "layer key " << c.key;
  }
}

TEST_F(Events, NumericPadEmulation)
{
  // SetUp cleared the flags, so this bit is the only one set. The pair A, A shows that a key
  // without a numeric pad counterpart passes through unchanged.
  QKE_userdef.flag = 0x2000;
  for (auto [from, to] : {std::pair{EQUAL, NUMPAD_PLUS}, std::pair{ZERO, NUMPAD_0},
                          std::pair{NINE, NUMPAD_9}, std::pair{MINUS, NUMPAD_MINUS},
                          std::pair{BACK_SLASH, NUMPAD_SLASH}, std::pair{A, A}}) {
    wmEvent event = {};
    event.kind = static_cast<short>(from);
    wm_event_user_remap(&event);
    EXPECT_EQ(event.kind, to);
  }
  // The pairs above would still match after a renumbering of the codes; this line pins the number
  // itself.
  EXPECT_EQ(NUMPAD_PLUS, 164);
}

TEST_F(Events, ThreeButtonEmulationFollowsTheEmulatedPress)
{
  QKE_userdef.flag = 0x1000;
  wmEvent press = {};
  press.kind = LEFTMOUSE;
  press.state = WM_EVENT_PRESS;
  press.alt_key = 1;
  wm_event_user_remap(&press);
  EXPECT_EQ(press.kind, MIDDLEMOUSE);
  // The alt that asked for the emulation is removed, so a handler sees a plain middle press.
  EXPECT_EQ(press.alt_key, 0);
  // This release carries no alt, yet it has to become the middle button: the remapping remembers
  // the emulated press between calls, otherwise a middle press would be followed by a left
  // release.
  wmEvent release = {};
  release.kind = LEFTMOUSE;
  release.state = WM_EVENT_RELEASE;
  wm_event_user_remap(&release);
  EXPECT_EQ(release.kind, MIDDLEMOUSE);
  // A press without alt stays left, so the emulation remembered for the earlier click does not
  // carry over.
  wmEvent plain = {};
  plain.kind = LEFTMOUSE;
  plain.state = WM_EVENT_PRESS;
  wm_event_user_remap(&plain);
  EXPECT_EQ(plain.kind, LEFTMOUSE);
  plain.state = WM_EVENT_RELEASE;
  wm_event_user_remap(&plain);
}

TEST_F(Events, UserDependentCodes)
{
  EXPECT_EQ(wm_event_type_resolve(ACTIONMOUSE), LEFTMOUSE);
  EXPECT_EQ(wm_event_type_resolve(SELECTMOUSE), RIGHTMOUSE);
  EXPECT_EQ(wm_event_type_resolve(WHEELINMOUSE), WHEELUPMOUSE);
  // With these bits set, select moves from the right button to the left and wheel-in from up to
  // down, the reverse of the answers above.
  QKE_userdef.flag = 0x4000;
  QKE_userdef.uiflag = 0x4;
  EXPECT_EQ(wm_event_type_resolve(SELECTMOUSE), LEFTMOUSE);
  EXPECT_EQ(wm_event_type_resolve(EVT_TWEAK_A), EVT_TWEAK_R);
  EXPECT_EQ(wm_event_type_resolve(WHEELINMOUSE), WHEELDOWNMOUSE);
  EXPECT_EQ(wm_event_type_resolve(A), A);
}

TEST_F(Events, TweakExit)
{
  wmEvent event = {};
  event.state = 0;
  EXPECT_EQ(WM_tweak_modal_exit_test(&event, EVT_TWEAK_L), 0);
  // The event is unchanged from the call before, so the preference alone turns 0 into 1. LEFTMOUSE
  // is not a tweak event and gets 0 even with the bit set.
  QKE_userdef.flag = 0x200000;
  EXPECT_EQ(WM_tweak_modal_exit_test(&event, EVT_TWEAK_L), 1);
  EXPECT_EQ(WM_tweak_modal_exit_test(&event, LEFTMOUSE), 0);
}

TEST_F(Events, OwnedListDataIsFreedWithTheEvent)
{
  /* A drop event owns the window manager's drags: their links go, the list head is the
   * window manager's field and stays. */
  wmWindowManager owner = {};
  wmEvent event = state;
  event.kind = EVT_DRAG_DROPPED;
  event.data_kind = WM_EVENT_DATA_LISTBASE;
  event.data_owned = 1;
  // The link comes from the guarded allocator because releasing the event frees it; a local Link
  // could not be used here.
  QVI_list_push_back(&owner.drags, MEM_alloc_block_zeroed(sizeof(Link), "drag"));
  event.data = &owner.drags;
  WM_event_queue_append(&win, &event);
  wm_window_events_release_all(&win); /* the test main reports leaks */
  EXPECT_EQ(win.queue.first, nullptr);
  EXPECT_EQ(owner.drags.first, nullptr);
}

} // namespace

/* Closes asked while a game holds the requests are each kept, for as many windows as are open,
 * and carried out once the hold is off: a window closed meanwhile is passed over. */
TEST(HeldRequests, EveryKeptCloseEndsTheHoldersLoopThenIsCarriedOut)
{
  wmWindowManager wm = {};
  std::vector<wmWindow> windows(40);
  bContext *C = CTX_create();
  CTX_set_window_manager(C, &wm);
  WM_window_requests_hold(true);
  for (wmWindow &win : windows) {
    EXPECT_FALSE(WM_window_request_kept(&win));
    wm_window_request_keep_close(&win);
    // Asked twice on purpose: a repeated request must not leave anything kept after the single run
    // that follows the hold.
    wm_window_request_keep_close(&win);
  }
  wm_window_kept_requests_run(C);
  for (size_t i = 0; i < windows.size(); i++) {
    // Adds the index to a failure message, as the 40 windows are otherwise alike.
    SCOPED_TRACE(i);
    EXPECT_TRUE(WM_window_request_kept(&windows[i])) << "kept while the hold is on";
  }
  WM_window_requests_hold(false);
  /* None of them is among the manager's windows any more. */
  wm_window_kept_requests_run(C);
  // The requests must be dropped even though no window was there to close, since a pointer still
  // kept would outlive the vector.
  for (wmWindow &win : windows) {
    EXPECT_FALSE(WM_window_request_kept(&win));
  }
  CTX_free(C);
}
