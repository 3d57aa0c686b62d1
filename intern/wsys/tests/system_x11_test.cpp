/*
 * Checks the X11 system on a live server, feeding it input through the fixture's helpers and
 * reading results from the `events` log or from X itself. The fixture tests run twice, without and
 * with a window manager. They act, pump until the expected event is logged, and settle where extra
 * or late events have to show up before counting. Clearing `events` separates the steps of a test,
 * and a second connection named `other` stands for another client. The last test uses no fixture
 * and starts the system with a display that cannot be opened.
 */
#include "x11_testing.h"

#include "WSYS_Rect.h"
#include "WSYS_SystemX11.h"
#include "WSYS_WindowX11.h"

#include "MEM_guardedalloc.h"

#include <GL/gl.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

TEST_P(WSYS_X11Test, KeysTranslateByLevelZeroKeysym)
{
  WSYS_IWindow *window = openWindow(100, 100, 400, 300);
  ASSERT_NE(window, nullptr);
  // Key events go to the window with the input focus, so without this the taps would not reach the
  // window.
  focus(window);
  tapKeysym(XK_KP_Enter);
  tapKeysym(XK_Return);
  tapKeysym(XK_a);
  // Waiting for the third release is enough: the server sends events in order, so the three
  // presses are logged by then.
  ASSERT_TRUE(pump([&] { return ofType(WSYS_EVENT_KEY_UP).size() >= 3; }));
  const std::vector<RecordedEvent> down = ofType(WSYS_EVENT_KEY_DOWN);
  ASSERT_EQ(down.size(), 3u);
  // The two Enter keys must stay distinct, 290 and 13. The letter gives the key code 65 whatever
  // its case, while `ascii` holds the lower-case character.
  EXPECT_EQ(down[0].key, 290);
  EXPECT_EQ(down[1].key, 13);
  EXPECT_EQ(down[2].key, 65);
  EXPECT_EQ(down[2].ascii, 'a');
  EXPECT_EQ(down[0].window, window);
}

TEST_P(WSYS_X11Test, RightShiftAloneIsOnlyTheRightShift)
{
  WSYS_IWindow *window = openWindow(100, 100, 400, 300);
  ASSERT_NE(window, nullptr);
  focus(window);
  keysym(XK_Shift_R, true);
  // The modifier state is asked for while the key is still held, hence the press and release as
  // separate steps.
  ASSERT_TRUE(pump([&] { return received(WSYS_EVENT_KEY_DOWN); }));
  int down = 0;
  EXPECT_TRUE(WSYS_api_modifier_key_state_get(system, WSYS_MODIFIER_RIGHT_SHIFT, &down));
  EXPECT_EQ(down, 1);
  EXPECT_TRUE(WSYS_api_modifier_key_state_get(system, WSYS_MODIFIER_LEFT_SHIFT, &down));
  EXPECT_EQ(down, 0);
  keysym(XK_Shift_R, false);
  ASSERT_TRUE(pump([&] { return received(WSYS_EVENT_KEY_UP); }));
  // A stray event for the other shift could still be on its way. Settling first makes the exact
  // counts of one below meaningful.
  settle();
  const std::vector<RecordedEvent> presses = ofType(WSYS_EVENT_KEY_DOWN);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].key, 257);
  const std::vector<RecordedEvent> releases = ofType(WSYS_EVENT_KEY_UP);
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_EQ(releases[0].key, 257);
}

TEST_P(WSYS_X11Test, ButtonsAndWheel)
{
  WSYS_IWindow *window = openWindow(100, 100, 400, 300);
  ASSERT_NE(window, nullptr);
  focus(window);
  // X reports wheel steps as presses of buttons 4 and 5, so these five clicks must give three
  // button pairs (1, 3 and 8) and two wheel events, +1 for button 4 and -1 for button 5.
  for (unsigned int b : {1u, 3u, 4u, 5u, 8u}) {
    button(b, true);
    button(b, false);
  }
  // Button 8 is clicked last, so its release, the third one, also means that the wheel clicks
  // before it were handled.
  ASSERT_TRUE(pump([&] { return ofType(WSYS_EVENT_BUTTON_UP).size() >= 3; }));
  settle();
  const std::vector<RecordedEvent> presses = ofType(WSYS_EVENT_BUTTON_DOWN);
  ASSERT_EQ(presses.size(), 3u);
  EXPECT_EQ(presses[0].button, WSYS_BUTTON_LEFT);
  EXPECT_EQ(presses[1].button, WSYS_BUTTON_RIGHT);
  EXPECT_EQ(presses[2].button, WSYS_BUTTON_4);
  const std::vector<RecordedEvent> wheel = ofType(WSYS_EVENT_WHEEL);
  ASSERT_EQ(wheel.size(), 2u);
  EXPECT_EQ(wheel[0].z, 1);
  EXPECT_EQ(wheel[1].z, -1);
}

TEST_P(WSYS_X11Test, LeavingTheWrapBoundsWarpsAndTheNextEventCarriesTheJump)
{
  WSYS_IWindow *window = openWindow(100, 100, 400, 300);
  ASSERT_NE(window, nullptr);
  focus(window);
  WSYS_Rect client;
  window->clientBounds(client);
  const int32_t cx = client.m_l + 200, cy = client.m_t + 150;
  moveTo(cx, cy);
  // The grab must start from a known pointer position, so wait until the last logged move is the
  // one just made.
  ASSERT_TRUE(pump([&] {
    const auto moves = ofType(WSYS_EVENT_CURSOR_MOVE);
    return !moves.empty() && moves.back().x == cx && moves.back().y == cy;
  }));
  ASSERT_TRUE(WSYS_api_window_cursor_grab_set(window, WSYS_GRAB_WRAP, nullptr));
  settle(); /* a window manager may still send motion of the pointer at rest */
  events.clear();

  // 20 pixels beyond the right edge, well outside the wrap bounds, which are the client area as no
  // bounds were given.
  const int32_t outside = client.m_r + 20;
  moveTo(outside, cy);
  ASSERT_TRUE(pump([&] { return received(WSYS_EVENT_CURSOR_MOVE); }));
  settle();
  const std::vector<RecordedEvent> moves = ofType(WSYS_EVENT_CURSOR_MOVE);
  ASSERT_FALSE(moves.empty());
  // Consumers see a position that runs on past the edge: the warped pointer plus the accumulated
  // jump equals the place the pointer was sent to.
  for (const RecordedEvent &m : moves) {
    EXPECT_EQ(m.x, outside) << "an event at the raw position outside the bounds, or a lost jump";
  }
  int32_t px = 0, py = 0;
  ASSERT_TRUE(WSYS_api_cursor_position_get(system, &px, &py));
  EXPECT_TRUE(client.containsPoint(px, py)) << px << "," << py;
  int32_t ax = 0, ay = 0;
  static_cast<WSYS_Window *>(window)->grabAccumulation(ax, ay);
  // The real pointer and the accumulation must add up. With a client from 100 to 500, `outside` is
  // 520, and a pointer put back at 103 would need an accumulation of 417.
  EXPECT_EQ(px + ax, outside);
  EXPECT_EQ(ay, 0);

  ASSERT_TRUE(WSYS_api_window_cursor_grab_set(window, WSYS_GRAB_DISABLED, nullptr));
  // Ending the grab has to clear the accumulation, otherwise later positions would stay shifted by
  // the old jump.
  static_cast<WSYS_Window *>(window)->grabAccumulation(ax, ay);
  EXPECT_EQ(ax, 0);
}

TEST_P(WSYS_X11Test, MotionQueuedBeforeAWrapIsNotWrappedTwice)
{
  WSYS_IWindow *window = openWindow(100, 100, 400, 300);
  ASSERT_NE(window, nullptr);
  focus(window);
  WSYS_Rect client;
  window->clientBounds(client);
  const int32_t cy = client.m_t + 150;
  moveTo(client.m_l + 200, cy);
  settle();
  ASSERT_TRUE(WSYS_api_window_cursor_grab_set(window, WSYS_GRAB_WRAP, nullptr));
  settle();
  events.clear();
  /* Both moves reach the queue before the first one is handled. */
  moveTo(client.m_r + 20, cy);
  moveTo(client.m_r + 25, cy);
  // Makes the server carry out both moves before the system handles any event, so the second is
  // already queued when the first causes the warp.
  XSync(display, False);
  settle(300);
  const std::vector<RecordedEvent> moves = ofType(WSYS_EVENT_CURSOR_MOVE);
  ASSERT_FALSE(moves.empty());
  // With the right edge at 500 the moves go to 520 and 525. The second was made before the warp,
  // so its raw position is already right, and adding the jump to it would give a value far beyond
  // 525.
  EXPECT_EQ(moves.back().x, client.m_r + 25) << "a jump counted twice or a move lost";
}

TEST_P(WSYS_X11Test, CloseRequestIsAnEventAndTheWindowStays)
{
  WSYS_IWindow *window = openWindow(100, 100, 400, 300);
  ASSERT_NE(window, nullptr);
  const Window xwindow = Window(uintptr_t(window->osWindow()));
  // A separate connection plays the window manager's part, so the request reaches the system as a
  // message from another client.
  Display *other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XEvent message = {};
  message.xclient.type = ClientMessage;
  message.xclient.window = xwindow;
  message.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  // By the WM_PROTOCOLS convention the first long names the protocol and the second is a
  // timestamp.
  message.xclient.data.l[0] = long(XInternAtom(other, "WM_DELETE_WINDOW", False));
  message.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // which is the system under test.
  XSendEvent(other, xwindow, False, NoEventMask, &message);
  // Nothing else drives this connection, so without the flush the message could stay in Xlib's
  // output buffer and the pump would time out.
  XFlush(other);
  ASSERT_TRUE(pump([&] { return received(WSYS_EVENT_WINDOW_CLOSE); }));
  EXPECT_EQ(ofType(WSYS_EVENT_WINDOW_CLOSE)[0].window, window);
  EXPECT_TRUE(WSYS_api_window_is_valid(system, window));
  // The server is asked directly: a viewable window has been neither destroyed nor unmapped by the
  // close request.
  XWindowAttributes attrs;
  EXPECT_TRUE(XGetWindowAttributes(other, xwindow, &attrs));
  EXPECT_EQ(attrs.map_state, IsViewable);
  XCloseDisplay(other);
}

TEST_P(WSYS_X11Test, SecondWindowSharesDisplayListsWithTheFirst)
{
  WSYS_IWindow *first = openWindow(50, 50, 200, 200);
  WSYS_IWindow *second = openWindow(300, 50, 200, 200);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // GL calls act on the current context, so the first window's context must be active before the
  // list is made.
  ASSERT_TRUE(WSYS_api_window_drawing_context_activate(first));
  const GLuint list = glGenLists(1);
  ASSERT_NE(list, 0u);
  // GL_COMPILE stores the commands without running them; the list only has to exist.
  glNewList(list, GL_COMPILE);
  glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  glEndList();
  ASSERT_TRUE(WSYS_api_window_drawing_context_activate(second));
  EXPECT_EQ(glIsList(list), GL_TRUE);
  // The contexts must differ, or finding the list would merely show that both windows use one
  // context.
  EXPECT_NE(static_cast<WSYS_WindowX11 *>(first)->glContext(),
            static_cast<WSYS_WindowX11 *>(second)->glContext());
  EXPECT_TRUE(WSYS_api_window_swap_buffers(second));
}

TEST_P(WSYS_X11Test, WindowLargerThanTheWorkAreaShrinksToItsTopLeft)
{
  WSYS_IWindow *window = openWindow(300, 200, 3000, 400);
  ASSERT_NE(window, nullptr);
  settle();
  WSYS_Rect client;
  window->clientBounds(client);
  WSYS_Rect outer;
  window->windowBounds(outer);
  // With no frame the result is exact: 300 + 3000 passes 1280, so the client takes the full width
  // from 0, while 200 + 400 = 600 fits the height and is kept.
  if (!withWindowManager()) {
    EXPECT_EQ(client.m_l, 0);
    EXPECT_EQ(client.width(), 1280);
    EXPECT_EQ(client.m_t, 200);
    EXPECT_EQ(client.height(), 400);
    return;
  }
  /* The frame is the window manager's: the whole window stays on the screen's left. */
  EXPECT_LE(client.width(), 1280);
  EXPECT_GE(outer.m_l, 0);
  // The frame's thickness and exact place depend on the window manager, so only a band of 0 to 19
  // pixels is required.
  EXPECT_LT(outer.m_l, 20);
}

/* Shrunk below its size hints' minimum by another client (with no window manager nobody holds
 * it there), the window grows back and its screen never sees the tiny size. */
TEST_P(WSYS_X11Test, WindowShrunkBelowItsMinimumGrowsBackToIt)
{
  // Covers both sides too small, each side alone, and both just one pixel short.
  const struct {
    unsigned int width, height;
  } sizes[] = {{1, 1}, {3, 500}, {500, 3}, {319, 239}};
  for (const auto &size : sizes) {
    WSYS_IWindow *window = openWindow(100, 100, 400, 300);
    ASSERT_NE(window, nullptr);
    const Window xwindow = Window(uintptr_t(window->osWindow()));
    Display *other = XOpenDisplay(QV_xvfb_display().c_str());
    ASSERT_NE(other, nullptr);
    XResizeWindow(other, xwindow, size.width, size.height);
    // Waits until the server has processed the resize, so that closing the connection next cannot
    // lose it.
    XSync(other, False);
    XCloseDisplay(other);
    // Each side is raised on its own: 3 x 500 must become 320 x 500, and 319 x 239 must become 320
    // x 240.
    const unsigned int want_w = std::max(size.width, 320u), want_h = std::max(size.height, 240u);
    XWindowAttributes attrs = {};
    EXPECT_TRUE(pump([&] {
      // `attrs` lives outside the lambda so that the failure message can show the last size seen.
      return XGetWindowAttributes(display, xwindow, &attrs) && attrs.width == int(want_w) &&
             attrs.height == int(want_h);
    }, 3000)) << size.width << " x " << size.height << " became " << attrs.width << " x "
               << attrs.height;
    settle();
    WSYS_Rect client;
    window->clientBounds(client);
    EXPECT_GE(client.width(), 320) << size.width << " x " << size.height;
    EXPECT_GE(client.height(), 240) << size.width << " x " << size.height;
    WSYS_api_window_dispose(system, window);
    // A new window may get the address of the old one, and a stale update event would then end
    // openWindow's wait too early.
    events.clear();
  }
}

/* A sync request whose window closes before the answer goes unanswered: no property is set on
 * the destroyed window (an X error on standard error). */
TEST_P(WSYS_X11Test, SyncRequestOfAClosedWindowIsDropped)
{
  WSYS_IWindow *closing = openWindow(100, 100, 400, 300);
  // The second window shows that dropping one request does not keep the other from being answered.
  WSYS_IWindow *staying = openWindow(200, 100, 400, 300);
  ASSERT_NE(closing, nullptr);
  ASSERT_NE(staying, nullptr);
  // Atoms belong to the server, not to a connection, so those interned here are also valid in
  // messages sent through `other`.
  const Atom sync = XInternAtom(display, "QUORVIX_SYNC", False);
  const Atom synced = XInternAtom(display, "QUORVIX_SYNCED", False);
  Display *other = XOpenDisplay(QV_xvfb_display().c_str());
  ASSERT_NE(other, nullptr);
  for (WSYS_IWindow *window : {closing, staying}) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(uintptr_t(window->osWindow()));
    event.xclient.message_type = sync;
    event.xclient.format = 32;
    // The answer must carry this value back, which the property check at the end looks for.
    event.xclient.data.l[0] = 7;
    XSendEvent(other, event.xclient.window, False, 0, &event);
  }
  XSync(other, False);
  // Lets the system read both requests. They stay unanswered until the explicit call below, which
  // leaves room to close a window in between.
  settle();
  const Window kept = Window(uintptr_t(staying->osWindow()));
  WSYS_api_window_dispose(system, closing);
  testing::internal::CaptureStderr();
  WSYS_api_sync_requests_answer(system);
  // X errors arrive asynchronously. The round trip forces out any error caused by the answer while
  // standard error is still captured.
  XSync(display, False);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("X error"), std::string::npos) << said;
  Atom kind = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char *data = nullptr;
  ASSERT_EQ(XGetWindowProperty(other, kept, synced, 0, 1, False, XA_CARDINAL, &kind, &format,
                               &items, &after, &data),
            Success);
  ASSERT_EQ(items, 1u);
  // Xlib returns format 32 data as an array of long, even where a long has 64 bits, so reading it
  // as a 32-bit type would be wrong.
  EXPECT_EQ(*reinterpret_cast<long *>(data), 7);
  XFree(data);
  XCloseDisplay(other);
}

TEST_P(WSYS_X11Test, WindowEventsOfFocusExposureResizeAndMove)
{
  WSYS_IWindow *window = openWindow(100, 100, 400, 300);
  ASSERT_NE(window, nullptr);
  focus(window);
  EXPECT_TRUE(received(WSYS_EVENT_WINDOW_UPDATE));
  EXPECT_TRUE(received(WSYS_EVENT_WINDOW_ACTIVATE));
  // Opening and focusing have already logged events; without clearing them the waits below could
  // be met by old ones.
  events.clear();
  ASSERT_TRUE(WSYS_api_window_client_size_set(window, 500, 350));
  ASSERT_TRUE(pump([&] { return received(WSYS_EVENT_WINDOW_SIZE); }));
  WSYS_Rect *bounds = WSYS_api_window_client_bounds_get(window);
  EXPECT_EQ(bounds->width(), 500);
  EXPECT_EQ(bounds->height(), 350);
  WSYS_api_rect_dispose(bounds);
  // The window is moved through Xlib and not through the API, so the move event has to come from
  // the server's notice.
  XMoveWindow(display, Window(uintptr_t(window->osWindow())), 150, 160);
  XFlush(display);
  ASSERT_TRUE(pump([&] { return received(WSYS_EVENT_WINDOW_MOVE); }));
  ASSERT_TRUE(window->requestRedraw());
  // Clearing after the request loses nothing, since events are logged only by a dispatch and the
  // next one happens inside pump.
  events.clear();
  ASSERT_TRUE(pump([&] { return received(WSYS_EVENT_WINDOW_UPDATE); }));
}

TEST_P(WSYS_X11Test, TitleStateAndCoordinates)
{
  WSYS_IWindow *window = openWindow(100, 100, 400, 300);
  ASSERT_NE(window, nullptr);
  WSYS_api_window_title_set(window, "Quorvix title");
  char title[128];
  window->title(title);
  EXPECT_STREQ(title, "Quorvix title");
  WSYS_Rect client;
  window->clientBounds(client);
  int32_t x, y;
  // The conversion is relative to the client area, not to the frame: the point 10, 20 lands at the
  // client's origin plus 10 and 20.
  WSYS_api_window_client_to_screen(window, 10, 20, &x, &y);
  EXPECT_EQ(x, client.m_l + 10);
  EXPECT_EQ(y, client.m_t + 20);
  // x and y serve as input and output at once; the inputs are passed by value, so the round trip
  // can reuse them.
  WSYS_api_window_screen_to_client(window, x, y, &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);

  EXPECT_EQ(WSYS_api_window_state_get(window), WSYS_WINDOW_STATE_NORMAL);
  ASSERT_TRUE(WSYS_api_window_state_set(window, WSYS_WINDOW_STATE_MAXIMIZED));
  // A state change takes effect only after the server or the window manager has acted on it, so
  // the state is polled instead of read once.
  EXPECT_TRUE(
      pump([&] { return WSYS_api_window_state_get(window) == WSYS_WINDOW_STATE_MAXIMIZED; }));
  ASSERT_TRUE(WSYS_api_window_state_set(window, WSYS_WINDOW_STATE_NORMAL));
  EXPECT_TRUE(pump([&] { return WSYS_api_window_state_get(window) == WSYS_WINDOW_STATE_NORMAL; }));
  EXPECT_TRUE(WSYS_api_window_order_set(window, WSYS_WINDOW_ORDER_BOTTOM));
  EXPECT_TRUE(WSYS_api_window_modified_set(window, 1));
  EXPECT_TRUE(window->isModified());
}

TEST_P(WSYS_X11Test, CursorShapesAndCustomCursors)
{
  WSYS_IWindow *window = openWindow(100, 100, 400, 300);
  ASSERT_NE(window, nullptr);
  uint8_t bitmap[16][2] = {}, mask[16][2] = {};
  for (int i = 0; i < 16; i++) {
    // Half of each bitmap row is set while the mask covers the full row, which gives two differing
    // halves.
    bitmap[i][0] = 0xff;
    mask[i][0] = mask[i][1] = 0xff;
  }
  ASSERT_TRUE(WSYS_api_window_cursor_custom16_set(window, bitmap, mask, 7, 7));
  EXPECT_EQ(window->cursorShape(), 22);
  ASSERT_TRUE(WSYS_api_window_cursor_shape_set(window, 9));
  EXPECT_EQ(window->cursorShape(), 9);
  EXPECT_TRUE(WSYS_api_window_cursor_shape_set(window, 22)); /* no custom cursor left */
  EXPECT_TRUE(WSYS_api_window_cursor_visible_set(window, 0));
  EXPECT_FALSE(window->cursorVisible());
  EXPECT_TRUE(WSYS_api_window_cursor_visible_set(window, 1));
  uint8_t big[40 * 5] = {};
  // 40 rows of 5 bytes match a one-bit 40 x 40 image, so the refusal concerns the size and not the
  // data.
  EXPECT_FALSE(WSYS_api_window_cursor_custom_set(window, big, big, 40, 40, 0, 0, 0, 1));
}

TEST_P(WSYS_X11Test, NoTabletUnderXvfb)
{
  WSYS_IWindow *window = openWindow(100, 100, 400, 300);
  ASSERT_NE(window, nullptr);
  focus(window);
  // The point lies inside the window, so pointer input has really been handled before the tablet
  // data is asked for.
  moveTo(200, 200);
  settle();
  /* The XTest pointer has no pressure or tilt valuators: it is a mouse, not a tablet. */
  EXPECT_EQ(WSYS_api_window_tablet_data_get(window), nullptr);
}

TEST_P(WSYS_X11Test, DisplaysAndFullScreen)
{
  EXPECT_GE(system->countDisplays(), 1);
  uint32_t w = 0, h = 0;
  WSYS_api_main_display_size(system, &w, &h);
  EXPECT_EQ(w, 1280u);
  EXPECT_EQ(h, 1024u);
  WSYS_IWindow *full = nullptr;
  // Asks for the size that the screen was just shown to have.
  ASSERT_TRUE(system->enterFullScreen({1280, 1024, 32, 60}, &full, false));
  ASSERT_NE(full, nullptr);
  settle();
  WSYS_Rect client;
  full->clientBounds(client);
  EXPECT_EQ(client.width(), 1280);
  EXPECT_EQ(client.height(), 1024);
  EXPECT_TRUE(system->isFullScreen());
  EXPECT_TRUE(system->leaveFullScreen());
  // Leaving full screen also removes its window, so the test does not dispose `full` itself.
  EXPECT_FALSE(system->hasWindow(full));
}

TEST_P(WSYS_X11Test, TerminationSignalIsAQuitEvent)
{
  // The handler runs before raise returns, but the quit event is seen only once the queue is
  // pumped. It concerns no single window, so its window is null.
  std::raise(SIGTERM);
  ASSERT_TRUE(pump([&] { return received(WSYS_EVENT_QUIT); }));
  EXPECT_EQ(ofType(WSYS_EVENT_QUIT)[0].window, nullptr);
}

TEST_P(WSYS_X11Test, WaitingReturnsForATimer)
{
  static int fired = 0;
  // The test body runs once per parameter in the same process, so the static count must start
  // again from 0. It is static so that the lambda needs no capture and can be passed as a plain
  // function.
  fired = 0;
  WSYS_ITimerTask *task = system->addTimer(
      30, 1000, [](WSYS_ITimerTask *, WSYS_Time) { fired++; }, nullptr);
  ASSERT_NE(task, nullptr);
  const WSYS_Time before = system->nowMs();
  settle(50); /* drain what the server sent so far */
  while (fired == 0) {
    WSYS_api_events_process(system, 1);
  }
  EXPECT_GE(system->nowMs() - before, 30u);
  system->dropTimer(task);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, WSYS_X11Test, testing::Values(false, true),
                         wsys_test_param_name);

TEST(WSYS_X11NoDisplay, StartFailsAndReportsAndNothingWaitsForever)
{
  const char *saved = std::getenv("DISPLAY");
  // A copy is needed because setenv may invalidate the pointer that getenv returned.
  const std::string restore = saved ? saved : "";
  setenv("DISPLAY", ":4093", 1);
  testing::internal::CaptureStderr();
  WSYS_ISystem *system = WSYS_api_system_create();
  const std::string err = testing::internal::GetCapturedStderr();
  // A failed connection does not make creation return null: it is reported on standard error, and
  // the calls below then fail one by one without blocking.
  ASSERT_NE(system, nullptr);
  EXPECT_NE(err.find("cannot open display \":4093\""), std::string::npos) << err;
  EXPECT_EQ(WSYS_api_window_create(system, "x", 0, 0, 100, 100, WSYS_WINDOW_STATE_NORMAL,
                                   WSYS_DRAWING_CONTEXT_OPENGL, 0),
            nullptr);
  EXPECT_FALSE(WSYS_api_events_process(system, 1)); /* would block forever otherwise */
  EXPECT_EQ(WSYS_api_clipboard_get(0), nullptr);
  EXPECT_TRUE(WSYS_api_system_dispose(system));
  // The environment belongs to the whole process. A variable that was unset before is removed
  // again, as an empty DISPLAY is not the same as none.
  if (saved) {
    setenv("DISPLAY", restore.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}
