/* A screen with one area and one region whose events run through the window manager's event
 * pass, for tests of button handling. */
#pragma once

#include "interface_test_fixture.h"

#include "QKE_report.h"
#include "QKE_undo.h"
#include "WM_notifier_api.h"
#include "WM_cursors.h"
#include "WM_dragdrop_api.h"
#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_gesture_api.h"
#include "WM_handler_api.h"
#include "WM_window_api.h"
#include "UI_link.h"
#include "UI_popup_handle.h"
#include "interface_intern.h"
#include "userdef_types.h"

inline int g_pushes = 0;
inline void count_push(bContext *, void *, void *) { g_pushes++; }
inline double g_now = 10.0;
inline double fake_now() { return g_now; }

class InterfaceHandlerTest : public InterfaceTest {
 protected:
  wmWindowManager wm = {};
  wmEvent state = {};
  ScrArea area = {};
  WM_HandlerHooks saved_handler_hooks = {};

  void SetUp() override
  {
    InterfaceTest::SetUp();
    saved_handler_hooks = WM_handler_hooks;
    WM_time_source_set(fake_now);
    win.eventstate = &state;
    win.sizex = 600;
    win.sizey = 400;
    QVI_list_push_back(&wm.windows, &win);
    CTX_set_window_manager(C, &wm);
    CTX_set_region(C, nullptr);
    area.totrct = region.winrct;
    area.winrct = region.winrct;
    QVI_list_push_back(&screen.areabase, &area);
    QVI_list_push_back(&area.regionbase, &region);
    uiRegionEventHandlerInstall(&region.handlers);
    g_pushes = 0;
  }

  void TearDown() override
  {
    CTX_set_window(C, &win);
    CTX_set_region(C, &region);
    WM_handlers_release(C, &region.handlers);
    WM_handlers_release(C, &win.modalhandlers);
    QVI_list_free_links(&win.queue);
    while (wmTimer *timer = static_cast<wmTimer *>(wm.timers.first)) {
      WM_window_timer_remove(&wm, &win, timer);
    }
    /* A press the test never released leaves the window's tweak pending. */
    wm_gestures_free(&win);
    WM_handler_hooks = saved_handler_hooks;
    WM_time_source_set(nullptr);
    wm_notifier_queue_free(&wm);
    InterfaceTest::TearDown();
  }

  /* One event through the window manager's pass (the context region is the pass's). */
  void send(int kind, int value, int x, int y, short shift = 0, void *data = nullptr,
            short alt = 0)
  {
    wmEvent event = {};
    event.kind = short(kind);
    event.state = short(value);
    event.win_x = short(x);
    event.win_y = short(y);
    event.last_x = state.win_x;
    event.last_y = state.win_y;
    event.shift_key = shift;
    event.alt_key = alt;
    event.data = data;
    /* The window-system layer keeps the last pointer position in the event state. */
    state.win_x = event.win_x;
    state.win_y = event.win_y;
    WM_event_queue_append(&win, &event);
    WM_events_handle(C);
    /* The pointer move a deactivation asks for. */
    if (win.queue.first) {
      WM_events_handle(C);
    }
  }

  /* The region's blocks as one redraw makes them. */
  uiBlock *redraw_begin()
  {
    uiBlock *block = region_block("buttons");
    uiBlockCallbackSet(block, count_push, nullptr, nullptr);
    return block;
  }

  void redraw_end(uiBlock *block)
  {
    uiBlockFinish(C, block);
    uiBlocksFreeInactive(C, &region.uiblocks);
  }
};
