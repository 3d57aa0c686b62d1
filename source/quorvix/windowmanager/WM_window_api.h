/* Windows over the window-system layer: OS windows, the window-system event callback, window
 * geometry, timers and the clipboard. Main thread only. */
#pragma once

struct ARegion;
struct ListBase;
struct ScrArea;
struct Scene;
struct bContext;
struct bScreen;
struct rcti;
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
  /* While above 0, the window's other queued events wait for this timer's event: the fires
   * left, so a timer nobody removes cannot hold them for good. */
  int holds_input;
};

/* Window-system event kind of a document the OS asks the program to open (data: the path). */
#define WM_SYSTEM_EVENT_OPEN_DOCUMENT 21

/* WM_temp_window_open kinds. */
enum {
  WM_WINDOW_RENDER = 0,
  WM_WINDOW_USERPREFS = 1,
};

/* Opens the window system with C as the context of its event callback; false when no display
 * can be opened. */
bool wm_window_system_start(bContext *C);
void wm_window_system_dispose(void);
/* Processes pending OS events (waiting when wait is set); true when there were any. */
bool wm_window_system_events_process(bool wait);
void wm_window_system_events_dispatch(void);
/* Before a document read replaces the window manager, keeps the running OS windows; after it,
 * matches them to the read window manager's windows. */
void wm_windows_match_prepare(bContext *C);
void wm_windows_match_finish(bContext *C);
/* Answers the window system's sync requests; called once a main-loop round has drawn and left
 * no event queued. */
void wm_window_system_sync_answer(void);
/* While on, quit and close requests from the window system are kept instead of carried out
 * (a caller runs its own loop on the window's events, as the game does); the main loop carries
 * them out once it is off. */
void WM_window_requests_hold(bool hold);
/* Whether a quit, or a close of win, has been kept: the holding loop should end. */
bool WM_window_request_kept(const wmWindow *win);
/* The window-system event callback: user_data is the context. */
int wm_system_event_callback(void *system_event, void *user_data);

wmWindow *wm_window_create(bContext *C);
/* A new window 10 pixels right of win with its size and a copy of its screen. */
wmWindow *wm_window_duplicate(bContext *C, wmWindow *win);
/* A new window on rect (display pixels, y up), opened by WM_manager_ensure. */
wmWindow *WM_window_open_at(bContext *C, const rcti *rect);
/* Opens (or reuses) the temporary window of render output or user preferences on rect, clamped
 * to the display, and makes it the context's window. */
wmWindow *WM_temp_window_open(bContext *C, const rcti *rect, int kind);
/* Operator bodies: both answer OPERATOR_FINISHED. */
int wm_window_duplicate_exec(bContext *C);
int wm_window_fullscreen_toggle_exec(bContext *C);
void wm_window_os_window_open(wmWindow *win, const char *title);
void wm_windows_os_open_all(wmWindowManager *wm);
void wm_window_title_update(wmWindowManager *wm, wmWindow *win);
void wm_window_make_current(bContext *C, wmWindow *win);
void wm_window_release(bContext *C, wmWindowManager *wm, wmWindow *win);
void wm_window_shut(bContext *C, wmWindowManager *wm, wmWindow *win);
void wm_display_size_get(int *r_width, int *r_height);
/* Moves rect into the main display; its corner never goes below 0. */
void wm_window_clamp_to_display(rcti *rect);
void wm_window_size_get(const wmWindow *win, int *r_width, int *r_height);
/* From the OS window; 0 by 0 without one. */
void wm_window_client_size_get(const wmWindow *win, int *r_width, int *r_height);
/* Stores a new client rectangle (display coordinates, y down); false when nothing changed or
 * the window is minimized. */
bool wm_window_geometry_update(wmWindow *win, int left, int top, int right, int bottom,
                               int display_height, bool minimized);
void wm_cursor_position_get(wmWindow *win, int *r_x, int *r_y);
int wm_modifier_key_query(char letter);
/* Moves the pointer to a window position (y up) and makes it the event state's previous one. */
void WM_pointer_move_to(wmWindow *win, int x, int y);
void wm_window_send_to_back(wmWindow *win);
/* Swaps the GL buffers of the current context with the scissor test off for the swap. */
void wm_window_present(wmWindow *win);

/* Document reads: prepare takes the main database's window managers into list and stops their
 * windows; finish hands their OS windows to the read ones (or keeps them) and empties list. */
void wm_window_match_prepare(bContext *C, ListBase *r_list);
void wm_window_match_finish(bContext *C, ListBase *list);
/* Applies the user preferences read with a document to the running program. */
void wm_user_preferences_apply(bContext *C);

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
  void (*screen_exit)(bContext *C, wmWindow *win);     /* screens */
  /* Screens: a copy of screen for win; a new screen called name for win showing scene; shows
   * screen in the context's window. */
  bScreen *(*screen_duplicate)(wmWindow *win, bScreen *screen);
  bScreen *(*screen_add)(wmWindow *win, Scene *scene, const char *name);
  void (*screen_set)(bContext *C, bScreen *screen);
  /* Area layout: changes area's editor to space_type. */
  void (*area_space_change)(bContext *C, ScrArea *area, int space_type);
  /* Interface toolkit: fonts and styles from the preferences. */
  void (*ui_styles_setup)(void);
};
extern WM_WindowHooks WM_window_hooks;
