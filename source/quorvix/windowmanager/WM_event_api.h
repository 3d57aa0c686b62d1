/* Turning window-system events into window events, the per-window event queues and the
 * user-dependent remapping of event codes. Main thread only. */
#pragma once

#include "WM_event_types.h"

struct bContext;
struct wmOperator;
struct wmWindow;
struct wmWindowManager;

/* Window-system event kinds this module converts beyond the layer's own list. */
#define WM_SYSTEM_EVENT_TRACKPAD 5
#define WM_SYSTEM_EVENT_TIMER 22

/* Layer data of a trackpad gesture (kind 5). */
struct wmSystemTrackpadData {
  int subtype; /* 2 rotate, 4 zoom, else pan */
  int x, y;    /* screen */
  int deltaX, deltaY;
};

/* Appends a heap copy of event (tag "event") to win's queue. */
void WM_event_queue_append(wmWindow *win, const wmEvent *event);
/* Frees the data the event owns, then the event. */
void wm_event_release(wmEvent *event);
void wm_window_events_release_all(wmWindow *win);

/* Converts one window-system event for win and queues what it gives; data is the layer's
 * event data for that kind. */
void wm_event_from_system(wmWindowManager *wm, wmWindow *win, int kind, double time,
                          void *data);
int wm_key_code_from_system(int key);
void wm_event_tablet_data_attach(wmWindow *win, wmEvent *event);
/* Another window under the event's position, which is rewritten in its coordinates; or null. */
wmWindow *wm_event_target_other_window(wmWindowManager *wm, wmWindow *win, wmEvent *event);
void WM_event_request_mousemove(bContext *C);
void wm_event_broadcast_fileselect(bContext *C, wmOperator *op, int action);
int wm_event_type_resolve(int kind);
void wm_event_user_remap(wmEvent *event);
int WM_tweak_modal_exit_test(const wmEvent *event, int start_kind);

/* Position of a screen point in win's coordinates (y up), clamped into the event fields. */
void wm_window_screen_to_event(const wmWindow *win, int x, int y, short *r_x, short *r_y);
/* Clamps a pixel coordinate into the signed 16-bit event fields. */
short wm_event_coord_clamp(int value);

