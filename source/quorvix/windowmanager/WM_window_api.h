/* Windows over the window-system layer: OS windows, the window-system event callback, window
 * geometry, timers and the clipboard. Main thread only. */
#pragma once

struct bContext;
struct wmEvent;
struct wmWindow;
struct wmWindowManager;

/* One window timer (allocation tag "window timer"). */
struct wmTimer {
  wmTimer *next, *prev;
  wmWindow *window; /* may be null */
  double interval;  /* seconds */
  int event_kind;
  int paused; /* a paused timer does not fire */
  void *user_data; /* freed with the timer when set */
  double elapsed;
  double last_delta;
  double last_fire, next_fire, start_time;
};

/* Fills the window-system slots of WM_module_hooks that are still empty with this module's
 * entries, with C as the context of the window-system event callback. */
void wm_window_hooks_install(bContext *C);

bool wm_window_system_start(bContext *C);
void wm_window_system_dispose(void);
/* The window-system event callback: user_data is the context. */
int wm_system_event_callback(void *system_event, void *user_data);

wmWindow *wm_window_create(bContext *C);
void wm_window_os_window_open(wmWindow *win, const char *title);
void wm_windows_os_open_all(wmWindowManager *wm);
void wm_window_title_update(wmWindowManager *wm, wmWindow *win);
void wm_window_make_current(bContext *C, wmWindow *win);
void wm_window_release(bContext *C, wmWindowManager *wm, wmWindow *win);
void wm_window_shut(bContext *C, wmWindowManager *wm, wmWindow *win);
void wm_display_size_get(int *r_width, int *r_height);
/* Stores a new client rectangle (display coordinates, y down); false when nothing changed or
 * the window is minimized. */
bool wm_window_geometry_update(wmWindow *win, int left, int top, int right, int bottom,
                               int display_height, bool minimized);
void wm_cursor_position_get(wmWindow *win, int *r_x, int *r_y);
int wm_modifier_key_query(char letter);

wmTimer *WM_window_timer_add(wmWindowManager *wm, wmWindow *win, int event_kind,
                             double interval);
void WM_window_timer_remove(wmWindowManager *wm, wmWindow *win, wmTimer *timer);
void WM_window_timer_sleep_set(wmWindowManager *wm, wmWindow *win, wmTimer *timer, bool paused);
/* Fires the due timers at time now; true when an event was queued. */
bool wm_timers_fire_at(bContext *C, double now);
bool wm_timers_fire(bContext *C);

char *WM_clipboard_text_get(int selection);
void WM_clipboard_text_set(const char *text, int selection);
/* The clipboard conversions: carriage returns dropped, line feeds preceded by one. */
char *wm_clipboard_text_from_system(const char *text);
char *wm_clipboard_text_to_system(const char *text);

/* Calls into modules other issues build; a null slot skips that step. */
struct WM_WindowHooks {
  void (*job_timer)(bContext *C, wmTimer *timer);      /* background jobs */
  void (*autosave_timer)(bContext *C, wmTimer *timer); /* autosave */
  void (*draw_data_release)(wmWindow *win);            /* window drawing */
  void (*screen_exit)(bContext *C, wmWindow *win);     /* screens */
  void (*gpu_default_state)(void);                     /* GPU layer */
  /* Key configurations: handlers of "Window", "Screen" and "Screen Editing". */
  void (*window_keymap_handlers_add)(wmWindowManager *wm, wmWindow *win);
};
extern WM_WindowHooks WM_window_hooks;
