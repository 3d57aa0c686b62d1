/*
 * Supplies the X11 tests with their fixture: it starts the system on the test server, injects
 * input through XTest and logs the events that come back. Input is sent over the system's own
 * connection and then flushed; it shows up in `events` only after pump has processed and
 * dispatched it. The other waiting helpers are built on pump.
 */
#include "x11_testing.h"

#include "WSYS_Rect.h"
#include "WSYS_SystemX11.h"

#include <X11/extensions/XTest.h>

#include <poll.h>

// Copies what the tests need out of the event, strings included, so that a record does not rely on
// the event after the callback. The event type decides which struct the payload is cast to, so a
// new case must match its type.
int wsys_test_record(WSYS_IEvent *event, void *user)
{
  auto *log = static_cast<std::vector<RecordedEvent> *>(user);
  RecordedEvent r;
  r.type = event->kind();
  r.window = event->origin();
  void *data = event->payload();
  switch (r.type) {
  case WSYS_EVENT_KEY_DOWN:
  case WSYS_EVENT_KEY_UP:
    r.key = static_cast<WSYS_EventKeyData *>(data)->key;
    r.ascii = static_cast<WSYS_EventKeyData *>(data)->ascii;
    break;
  case WSYS_EVENT_CURSOR_MOVE:
    r.x = static_cast<WSYS_EventCursorData *>(data)->x;
    r.y = static_cast<WSYS_EventCursorData *>(data)->y;
    break;
  case WSYS_EVENT_BUTTON_DOWN:
  case WSYS_EVENT_BUTTON_UP:
    r.button = static_cast<WSYS_EventButtonData *>(data)->button;
    break;
  case WSYS_EVENT_WHEEL:
    r.z = static_cast<WSYS_EventWheelData *>(data)->z;
    break;
  case WSYS_EVENT_DRAG_ENTERED:
  case WSYS_EVENT_DRAG_UPDATED:
  case WSYS_EVENT_DRAG_EXITED:
  case WSYS_EVENT_DRAG_DROP: {
    const auto *drag = static_cast<WSYS_EventDragnDropData *>(data);
    r.x = drag->x;
    r.y = drag->y;
    r.dataType = drag->dataType;
    // A drag may carry no data. The flag records that, and the casts below are guarded by the same
    // check.
    r.hasData = drag->data != nullptr;
    if (drag->data && drag->dataType == WSYS_DRAG_FILENAMES) {
      const auto *list = static_cast<const WSYS_FileList *>(drag->data);
      for (int i = 0; i < list->count; i++) {
        r.files.emplace_back(list->strings[i]);
      }
    } else if (drag->data && drag->dataType == WSYS_DRAG_STRING) {
      r.text = static_cast<const char *>(drag->data);
    }
    break;
  }
  default:
    break;
  }
  log->push_back(r);
  return 1;
}

void WSYS_X11Test::SetUp()
{
  QV_XVFB_REQUIRE();
  std::string reason;
  if (!QV_xvfb_window_manager(withWindowManager(), &reason)) {
    // The skip returns from SetUp with `system` still null, which TearDown has to allow for.
    GTEST_SKIP() << "openbox: " << reason;
  }
  system = WSYS_api_system_create();
  ASSERT_NE(system, nullptr);
  display = static_cast<WSYS_SystemX11 *>(system)->xDisplay();
  ASSERT_NE(display, nullptr) << "the system did not connect to " << QV_xvfb_display();
  ASSERT_TRUE(WSYS_api_event_consumer_add(
      system, WSYS_api_event_consumer_create(wsys_test_record, &events)));
}

void WSYS_X11Test::TearDown()
{
  if (system == nullptr) {
    return;
  }
  /* As the window manager does: its windows close before the system goes. */
  for (WSYS_IWindow *window : opened) {
    // A test may have closed some of its windows itself, so each one is checked before it is
    // disposed.
    if (WSYS_api_window_is_valid(system, window)) {
      WSYS_api_window_dispose(system, window);
    }
  }
  WSYS_api_system_dispose(system);
  system = nullptr;
}

WSYS_IWindow *WSYS_X11Test::openWindow(int32_t left, int32_t top, uint32_t width, uint32_t height,
                                       WSYS_DrawingContextType type, WSYS_WindowState state)
{
  WSYS_IWindow *window =
      WSYS_api_window_create(system, "wsys test", left, top, width, height, state, type, 0);
  if (window) {
    opened.push_back(window);
  }
  // A minimized window is not drawn, so waiting for its first update would only use up the
  // timeout. For others the result of the wait is ignored, and the window is returned even if no
  // update came.
  if (window && state != WSYS_WINDOW_STATE_MINIMIZED) {
    pump(
        [&] {
          for (const RecordedEvent &e : events) {
            if (e.type == WSYS_EVENT_WINDOW_UPDATE && e.window == window) {
              return true;
            }
          }
          return false;
        });
  }
  return window;
}

bool WSYS_X11Test::pump(const std::function<bool()> &done, int timeout_ms)
{
  // The timeout counts passes of a nominal 5 ms, not real time: a poll that returns early still
  // counts in full. With 50 the loop makes 11 passes. `done` is tested after a dispatch, so even a
  // timeout of 0 handles events once.
  for (int waited = 0; waited <= timeout_ms; waited += 5) {
    WSYS_api_events_process(system, 0);
    WSYS_api_events_dispatch(system);
    if (done()) {
      return true;
    }
    // Sleeps until the server sends something or 5 ms pass, so the loop does not spin.
    pollfd pfd = {ConnectionNumber(display), POLLIN, 0};
    poll(&pfd, 1, 5);
  }
  return false;
}

void WSYS_X11Test::settle(int ms)
{
  // The condition is never met, so the pump runs for its full number of passes.
  pump([] { return false; }, ms);
}

bool WSYS_X11Test::received(WSYS_EventType type) const
{
  for (const RecordedEvent &e : events) {
    if (e.type == type) {
      return true;
    }
  }
  return false;
}

std::vector<RecordedEvent> WSYS_X11Test::ofType(WSYS_EventType type) const
{
  std::vector<RecordedEvent> out;
  for (const RecordedEvent &e : events) {
    if (e.type == type) {
      out.push_back(e);
    }
  }
  return out;
}

void WSYS_X11Test::keysym(unsigned long sym, bool press)
{
  const KeyCode code = XKeysymToKeycode(display, sym);
  // A failed assertion returns only from this helper; the calling test is marked as failed but
  // carries on.
  ASSERT_NE(code, 0) << "keysym " << sym << " has no key on this server";
  XTestFakeKeyEvent(display, code, press, CurrentTime);
  XFlush(display);
}

void WSYS_X11Test::tapKeysym(unsigned long sym)
{
  keysym(sym, true);
  keysym(sym, false);
}

void WSYS_X11Test::moveTo(int32_t x, int32_t y)
{
  // Screen -1 means the screen the pointer is on. The coordinates are relative to the root window,
  // not to a test window.
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XFlush(display);
}

void WSYS_X11Test::button(unsigned int number, bool press)
{
  XTestFakeButtonEvent(display, number, press, CurrentTime);
  XFlush(display);
}

void WSYS_X11Test::focus(WSYS_IWindow *window)
{
  /* Focus needs a viewable window; a window manager maps it in its own time. */
  const Window xwindow = Window(uintptr_t(window->osWindow()));
  // XSetInputFocus on a window that is not viewable is an X error, so the mapping has to be
  // complete first.
  pump([&] {
    XWindowAttributes attrs;
    return XGetWindowAttributes(display, xwindow, &attrs) && attrs.map_state == IsViewable;
  });
  WSYS_Rect client;
  window->clientBounds(client);
  // The pointer goes to the middle of the client area so that button and wheel input lands in this
  // window too.
  moveTo(client.m_l + client.width() / 2, client.m_t + client.height() / 2);
  XSetInputFocus(display, xwindow, RevertToParent, CurrentTime);
  XFlush(display);
  /* A loaded machine can take seconds to hand focus over; only a failing test waits it out. */
  pump([&] { return received(WSYS_EVENT_WINDOW_ACTIVATE); });
}

std::string wsys_test_param_name(const testing::TestParamInfo<bool> &info)
{
  return info.param ? "WithOpenbox" : "WithoutWindowManager";
}
