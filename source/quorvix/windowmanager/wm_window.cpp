/* Windows over the window-system layer. */

#include "notifier_codes.h"
#include "WM_window_api.h"
#include "WM_draw_api.h"
#include "WM_gesture_api.h"
#include "WM_document_api.h"
#include "WM_dragdrop_api.h"
#include "WM_jobs_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "HOOK_registry.h"

#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_hooks.h"
#include "WM_api.h"
#include "WM_cursors.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "wm_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_idprop.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_threads.h"
#include "RNA_access.h"
#include "WSYS_Types.h"
#include "WSYS_api.h"
#include "rect_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include "GPU_draw_state.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

// Connects the program's windows to the operating system's through one WSYS system, which has to
// be started before any OS window can open. A wmWindow is made first as plain data; its OS window,
// event state and handlers come later, in wm_windows_os_open_all. System events arrive in
// wm_system_event_callback, which finds the wmWindow through the OS window's user data and then
// updates activation, geometry or drops, or passes the event on to the window's queue. Window
// positions and pointer coordinates count from the bottom, the system's from the top, so they are
// flipped at this border. Timers and clipboard text are handled here as well.
WM_WindowHooks WM_window_hooks = {};
HOOK_TABLE_BEGIN(WM_WindowHooks, WM_window_hooks)
  HOOK_SLOT(screen_exit)
  HOOK_SLOT(screen_duplicate)
  HOOK_SLOT(screen_add)
  HOOK_SLOT(screen_set)
  HOOK_SLOT(area_space_change)
  HOOK_SLOT(ui_styles_setup)
HOOK_TABLE_END(WM_window_hooks)

static WSYS_ISystem *wm_system = nullptr;

static void wm_notifier(bContext *C, unsigned int code)
{
  WM_notifier_add(C, code, nullptr);
}

static int wm_system_event_consumer(WSYS_IEvent *event, void *user_data)
{
  return wm_system_event_callback(event, user_data);
}

// Calling it again is harmless, as a running system is kept. The context is handed to the event
// consumer and comes back with every event, so it must outlive the system.
bool wm_window_system_start(bContext *C)
{
  if (wm_system) {
    return true;
  }
  wm_system = WSYS_api_system_create();
  if (!wm_system) {
    return false;
  }
  uint32_t width = 0, height = 0;
  WSYS_api_main_display_size(wm_system, &width, &height);
  // A display without a size cannot hold windows, so the start counts as failed and the half-made
  // system is disposed; a later call can then try again.
  if (width == 0 || height == 0) {
    WSYS_api_system_dispose(wm_system);
    wm_system = nullptr;
    return false;
  }
  WSYS_api_event_consumer_add(wm_system,
                              WSYS_api_event_consumer_create(wm_system_event_consumer, C));
  return true;
}

void wm_window_system_dispose(void)
{
  if (wm_system) {
    WSYS_api_system_dispose(wm_system);
    wm_system = nullptr;
  }
}

void wm_window_system_sync_answer(void)
{
  if (wm_system) {
    WSYS_api_sync_requests_answer(wm_system);
  }
}

// Without a system there are no events, and the answer is false.
bool wm_window_system_events_process(bool wait)
{
  return wm_system && WSYS_api_events_process(wm_system, wait ? 1 : 0);
}

void wm_window_system_events_dispatch(void)
{
  if (wm_system) {
    WSYS_api_events_dispatch(wm_system);
  }
}

/* The window managers of the running program between a document read's two halves. */
static ListBase wm_match_list = {nullptr, nullptr};

// Fills the list that wm_windows_match_finish reads, so the two have to be called as a pair, in
// this order.
void wm_windows_match_prepare(bContext *C)
{
  wm_window_match_prepare(C, &wm_match_list);
}

void wm_windows_match_finish(bContext *C)
{
  wm_window_match_finish(C, &wm_match_list);
}

// Gives 0 by 0 when no system is running.
void wm_display_size_get(int *r_width, int *r_height)
{
  uint32_t width = 0, height = 0;
  if (wm_system) {
    WSYS_api_main_display_size(wm_system, &width, &height);
  }
  *r_width = static_cast<int>(width);
  *r_height = static_cast<int>(height);
}

static wmEvent *wm_event_state_create(void)
{
  return static_cast<wmEvent *>(MEM_alloc_block_zeroed(sizeof(wmEvent), "window event state"));
}

// Only the record is made and linked into the window manager, which must exist in the context. It
// has no size, screen or OS window yet.
wmWindow *wm_window_create(bContext *C)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  wmWindow *win = static_cast<wmWindow *>(MEM_alloc_block_zeroed(sizeof(wmWindow), "window"));
  int max_id = 0;
  for (wmWindow *w = static_cast<wmWindow *>(wm->windows.first); w; w = w->next) {
    if (w->winid > max_id) {
      max_id = w->winid;
    }
  }
  // One above the highest id in use: windows 1 and 4 give 5, and with no windows the first is 1.
  win->winid = max_id + 1;
  win->drawmethod = -1;
  QVI_list_push_back(&wm->windows, win);
  return win;
}

wmWindow *wm_window_duplicate(bContext *C, wmWindow *win)
{
  wmWindow *copy = wm_window_create(C);
  // Ten pixels to the right, so that the copy does not cover the original exactly.
  copy->posx = wm_event_coord_clamp(win->posx + 10);
  copy->posy = win->posy;
  copy->sizex = win->sizex;
  copy->sizey = win->sizey;
  if (win->screen && WM_window_hooks.screen_duplicate) {
    // The copy gets a screen of its own, not a second pointer to the original's.
    copy->screen = WM_window_hooks.screen_duplicate(copy, win->screen);
  }
  if (bScreen *screen = copy->screen) {
    // The first two characters of the id name are skipped.
    QVI_str_copy_bounded(copy->screenname, screen->id.name + 2, sizeof(copy->screenname));
    screen->winid = short(copy->winid);
    screen->do_refresh = 1;
    screen->do_draw = 1;
  }
  copy->drawmethod = -1;
  copy->drawdata = nullptr;
  return copy;
}

// Width and height are plain differences here, without the + 1 of the sub-window rectangles: xmin
// 100 and xmax 740 make 640.
wmWindow *WM_window_open_at(bContext *C, const rcti *rect)
{
  wmWindow *win = wm_window_create(C);
  win->posx = wm_event_coord_clamp(rect->xmin);
  win->posy = wm_event_coord_clamp(rect->ymin);
  win->sizex = wm_event_coord_clamp(rect->xmax - rect->xmin);
  win->sizey = wm_event_coord_clamp(rect->ymax - rect->ymin);
  win->drawmethod = -1;
  win->drawdata = nullptr;
  WM_manager_ensure(C);
  return win;
}

// Moves the rectangle onto the display and cuts it only where it is too large. On a 1920 wide
// display 1800 to 2200 moves left by 280 and becomes 1520 to 1920. Without a running system the
// display is 0 by 0 and the rectangle shrinks to nothing.
void wm_window_clamp_to_display(rcti *rect)
{
  int width, height;
  wm_display_size_get(&width, &height);
  if (rect->xmin < 0) {
    rect->xmax -= rect->xmin;
    rect->xmin = 0;
  }
  if (rect->ymin < 0) {
    rect->ymax -= rect->ymin;
    rect->ymin = 0;
  }
  if (rect->xmax > width) {
    const int d = rect->xmax - width;
    rect->xmax -= d;
    rect->xmin -= d;
  }
  if (rect->ymax > height) {
    const int d = rect->ymax - height;
    rect->ymax -= d;
    rect->ymin -= d;
  }
  // Negative again only if the rectangle is larger than the display. From -50 to 2500 on 1920 it
  // was first moved to 0 to 2550, then to -630 to 1920; now it is cut to 0 to 1920.
  if (rect->xmin < 0) {
    rect->xmin = 0;
  }
  if (rect->ymin < 0) {
    rect->ymin = 0;
  }
}

static const char *wm_temp_window_title(int space_type)
{
  switch (space_type) {
    case 3:
    case SPACE_USERPREF:
      return "Quorvix User Preferences";
    case 5:
      return "Quorvix File View";
    case SPACE_IMAGE:
      return "Quorvix Render";
    default:
      return "Quorvix";
  }
}

// Reuses the first window whose screen is marked temporary and makes a new one only if there is
// none. A reused window keeps its place and takes just the new size.
wmWindow *WM_temp_window_open(bContext *C, const rcti *rect_in, int kind)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return nullptr;
  }
  rcti rect = *rect_in;
  wm_window_clamp_to_display(&rect);
  wmWindow *win = nullptr;
  for (wmWindow *w = static_cast<wmWindow *>(wm->windows.first); w; w = w->next) {
    if (w->screen && w->screen->full == SCREEN_TEMPORARY) {
      win = w;
      break;
    }
  }
  if (!win) {
    win = wm_window_create(C);
    win->posx = wm_event_coord_clamp(rect.xmin);
    win->posy = wm_event_coord_clamp(rect.ymin);
  }
  win->sizex = wm_event_coord_clamp(rect.xmax - rect.xmin);
  win->sizey = wm_event_coord_clamp(rect.ymax - rect.ymin);
  // Only a window that is already open needs this; a new one has no OS window yet and takes its
  // size when that is created.
  if (WSYS_IWindow *os = static_cast<WSYS_IWindow *>(win->wsyswin)) {
    WSYS_api_window_client_size_set(os, uint32_t(win->sizex), uint32_t(win->sizey));
    WSYS_api_window_order_set(os, WSYS_WINDOW_ORDER_TOP);
  }
  if (!win->screen && WM_window_hooks.screen_add) {
    win->screen = WM_window_hooks.screen_add(win, CTX_get_scene(C), "temp");
  }
  if (win->screen) {
    // The mark by which the next call finds this window again.
    win->screen->full = SCREEN_TEMPORARY;
  }
  // The context is pointed at this window first, since the calls that follow work on what the
  // context holds.
  CTX_set_window(C, win);
  WM_manager_ensure(C);
  ScrArea *area = win->screen ? static_cast<ScrArea *>(win->screen->areabase.first) : nullptr;
  if (area) {
    CTX_set_area(C, area);
    if (WM_window_hooks.area_space_change) {
      WM_window_hooks.area_space_change(C, area, kind == WM_WINDOW_RENDER ? SPACE_IMAGE
                                                                          : SPACE_USERPREF);
    }
  }
  if (win->screen && WM_window_hooks.screen_set) {
    WM_window_hooks.screen_set(C, win->screen);
  }
  if (win->wsyswin) {
    // Read after the space change above, so the title names the editor now shown; without an area
    // the plain name is used.
    WSYS_api_window_title_set(static_cast<WSYS_IWindow *>(win->wsyswin),
                              wm_temp_window_title(area ? area->spacetype : -1));
  }
  return win;
}

int wm_window_duplicate_exec(bContext *C)
{
  if (wmWindow *win = CTX_get_window(C)) {
    wm_window_duplicate(C, win);
    WM_manager_ensure(C);
    wm_notifier(C, NOTIFY_WINDOW | NOTIFY_ACTION_ADDED);
  }
  return OPERATOR_FINISHED;
}

int wm_window_fullscreen_toggle_exec(bContext *C)
{
  wmWindow *win = CTX_get_window(C);
  if (WSYS_IWindow *os = win ? static_cast<WSYS_IWindow *>(win->wsyswin) : nullptr) {
    // Every state other than full screen, a minimized window included, switches to full screen.
    const bool full = WSYS_api_window_state_get(os) == WSYS_WINDOW_STATE_FULLSCREEN;
    WSYS_api_window_state_set(os, full ? WSYS_WINDOW_STATE_NORMAL : WSYS_WINDOW_STATE_FULLSCREEN);
  }
  return OPERATOR_FINISHED;
}

void wm_window_os_window_open(wmWindow *win, const char *title)
{
  if (!wm_system) {
    return;
  }
  int display_width, display_height;
  wm_display_size_get(&display_width, &display_height);
  // posy counts from the bottom of the display, while the system wants the top edge. On a display
  // 1080 high, posy 100 and height 600 give a top of 380. wm_window_geometry_update does the
  // reverse.
  WSYS_IWindow *os = WSYS_api_window_create(
      wm_system, title, win->posx, display_height - win->posy - win->sizey,
      static_cast<uint32_t>(win->sizex), static_cast<uint32_t>(win->sizey),
      WSYS_WINDOW_STATE_NORMAL, WSYS_DRAWING_CONTEXT_OPENGL, 0);
  // wsyswin stays null on failure, and the functions that need an OS window test for that.
  if (!os) {
    fprintf(stderr, "%s: the OS window could not be opened\n", title);
    return;
  }
  win->wsyswin = os;
  // The way back from a system event to the wmWindow; without it wm_system_event_callback would
  // ignore this window.
  WSYS_api_window_user_data_set(os, win);
  if (!win->eventstate) {
    win->eventstate = wm_event_state_create();
  }
  // The GL calls below act on the active context, so the new window's has to be active before
  // them.
  WSYS_api_window_drawing_context_activate(os);
  glClearColor(0.55f, 0.55f, 0.55f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  WSYS_api_window_swap_buffers(os);
  glEnable(GL_SCISSOR_TEST);
  GPU_gl_state_reset_defaults();
}

void wm_windows_os_open_all(wmWindowManager *wm)
{
  WM_InitialWindowGeometry &geometry = WM_initial_window_geometry;
  // A width of 0 means that no geometry was chosen. The display size is written through the
  // reference, so the shared setting keeps it for later calls.
  if (geometry.width == 0) {
    int width, height;
    wm_display_size_get(&width, &height);
    geometry.x = 0;
    geometry.y = 0;
    geometry.width = width;
    geometry.height = height;
  }
  for (wmWindow *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
    if (!win->wsyswin) {
      // Windows that already have a width, such as those from a file or a duplicate, keep their
      // own place and size.
      if (win->sizex == 0) {
        win->posx = static_cast<short>(geometry.x);
        win->posy = static_cast<short>(geometry.y);
        win->sizex = static_cast<short>(geometry.width);
        win->sizey = static_cast<short>(geometry.height);
        win->windowstate = 0;
      }
      wm_window_os_window_open(win, "Quorvix");
    }
    // Covers windows whose OS window could not be opened, as well as open ones that lack the
    // state.
    if (!win->eventstate) {
      win->eventstate = wm_event_state_create();
    }
    wm_window_keymap_handlers_add(wm, win);
    wm_window_title_update(wm, win);
  }
}

void wm_window_title_update(wmWindowManager *wm, wmWindow *win)
{
  if (!win->wsyswin) {
    return;
  }
  WSYS_IWindow *os = static_cast<WSYS_IWindow *>(win->wsyswin);
  if (win->screen && win->screen->full == 3) {
    WSYS_api_window_title_set(os, "Quorvix");
    return;
  }
  /* The start-up document keeps the last path for the file browser, but it has no name. */
  const char *path = QKE_globals.document_path;
  if (QKE_globals.save_over && path[0]) {
    // The longer format adds 11 characters to the path and needs one more for the terminator, so
    // 16 is enough.
    size_t length = strlen(path) + 16;
    char *title = static_cast<char *>(MEM_alloc_block(length, "title"));
    QVI_str_format_bounded(title, length, wm->file_saved ? "Quorvix [%s]" : "Quorvix* [%s]",
                           path);
    WSYS_api_window_title_set(os, title);
    MEM_free_block(title);
  }
  else {
    WSYS_api_window_title_set(os, "Quorvix");
  }
  WSYS_api_window_modified_set(os, !wm->file_saved);
}

void wm_window_make_current(bContext *C, wmWindow *win)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  // windrawable remembers whose context is active, which saves switching to it again. It must
  // therefore be cleared when that window is released, or a dead pointer would be compared.
  if (!wm || !win->wsyswin || wm->windrawable == win) {
    return;
  }
  wm->windrawable = win;
  if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
    printf("set drawable %d\n", win->winid);
  }
  WSYS_api_window_drawing_context_activate(static_cast<WSYS_IWindow *>(win->wsyswin));
}

// Frees the window and all it owns but does not take it out of the window manager's list;
// wm_window_shut does that first. Both the context and the window manager may be null.
void wm_window_release(bContext *C, wmWindowManager *wm, wmWindow *win)
{
  // Handlers go first, while the window is still whole, as releasing them may cancel operators
  // that look at it.
  if (C) {
    WM_handlers_release(C, &win->handlers);
    WM_handlers_release(C, &win->modalhandlers);
    if (CTX_get_window(C) == win) {
      CTX_set_window(C, nullptr);
    }
  }
  else if (win->handlers.first || win->modalhandlers.first) {
    /* Freed without a context (the kernel's free of the main database): the handlers still go,
     * their operators cancelled in a context of this window manager alone. */
    bContext *release_context = CTX_create();
    CTX_set_window_manager(release_context, wm);
    WM_handlers_release(release_context, &win->handlers);
    WM_handlers_release(release_context, &win->modalhandlers);
    CTX_free(release_context);
  }
  if (wm && wm->windrawable == win) {
    wm->windrawable = nullptr;
  }
  if (wm && wm->winactive == win) {
    wm->winactive = nullptr;
  }
  for (wmTimer *timer = wm ? static_cast<wmTimer *>(wm->timers.first) : nullptr, *next; timer;
       timer = next) {
    // Taken before the timer is freed below.
    next = timer->next;
    if (timer->window == win) {
      // A job is stopped before its timer goes. If that already removed the timer,
      // WM_window_timer_remove finds it missing from the list and returns.
      if (timer->event_kind == WM_TIMER_JOBS) {
        wm_job_kill_for_timer(wm, timer);
      }
      WM_window_timer_remove(wm, win, timer);
    }
  }
  if (win->eventstate) {
    MEM_free_block(win->eventstate);
    win->eventstate = nullptr;
  }
  wm_window_events_release_all(win);
  wm_draw_state_release(win);
  wm_subwindows_release(win);
  wm_gestures_free(win);
  // The OS window goes after the draw state and sub-windows. Once the system is disposed there is
  // nothing to give it back to, so the step is skipped.
  if (win->wsyswin && wm_system) {
    WSYS_api_window_dispose(wm_system, static_cast<WSYS_IWindow *>(win->wsyswin));
    win->wsyswin = nullptr;
  }
  MEM_free_block(win);
}

void wm_window_shut(bContext *C, wmWindowManager *wm, wmWindow *win)
{
  // Unlinked first, so that the count of remaining windows below no longer sees it.
  QVI_list_unlink(&wm->windows, win);
  wm_draw_state_release(win);
  // Handlers and the screen exit hook work on the context's window, which need not be the one
  // being closed.
  CTX_set_window(C, win);
  WM_handlers_release(C, &win->handlers);
  WM_handlers_release(C, &win->modalhandlers);
  if (WM_window_hooks.screen_exit) {
    WM_window_hooks.screen_exit(C, win);
  }
  wm_window_release(C, wm, win);
  bool ordinary_left = false;
  for (wmWindow *w = static_cast<wmWindow *>(wm->windows.first); w; w = w->next) {
    // A window without a screen counts as ordinary. Windows whose screen has full set to 3 do not
    // keep the program running by themselves.
    if (!w->screen || w->screen->full != 3) {
      ordinary_left = true;
    }
  }
  if (!ordinary_left) {
    WM_shutdown(C);
  }
}

// Takes the system's client rectangle, with y downwards, and returns whether anything changed, so
// the caller redraws only when needed.
bool wm_window_geometry_update(wmWindow *win, int left, int top, int right, int bottom,
                               int display_height, bool minimized)
{
  // The bounds of a minimized window are not its real size, so the last geometry is kept for when
  // it comes back.
  if (minimized) {
    return false;
  }
  int width = right - left;
  int height = bottom - top;
  int posx = left;
  // With a display 1080 high, top 380 and height 600 give 100, the distance from the display's
  // bottom to the window's.
  int posy = display_height - top - height;
  if (width == win->sizex && height == win->sizey && posx == win->posx && posy == win->posy) {
    return false;
  }
  win->sizex = wm_event_coord_clamp(width);
  win->sizey = wm_event_coord_clamp(height);
  win->posx = wm_event_coord_clamp(posx);
  win->posy = wm_event_coord_clamp(posy);
  return true;
}

void wm_cursor_position_get(wmWindow *win, int *r_x, int *r_y)
{
  int32_t x = 0, y = 0;
  if (wm_system) {
    WSYS_api_cursor_position_get(wm_system, &x, &y);
  }
  if (win->wsyswin) {
    // Without an OS window the position stays in screen coordinates.
    WSYS_api_window_screen_to_client(static_cast<WSYS_IWindow *>(win->wsyswin), x, y, &x, &y);
  }
  *r_x = x;
  *r_y = win->sizey - y - 1;
}

void wm_window_size_get(const wmWindow *win, int *r_width, int *r_height)
{
  *r_width = win->sizex;
  *r_height = win->sizey;
}

// Asks the system for the present size, where wm_window_size_get returns the stored one. Both
// outputs are 0 if there is no OS window or no rectangle.
void wm_window_client_size_get(const wmWindow *win, int *r_width, int *r_height)
{
  *r_width = *r_height = 0;
  if (!win->wsyswin) {
    return;
  }
  if (WSYS_Rect *rect = WSYS_api_window_client_bounds_get(static_cast<WSYS_IWindow *>(win->wsyswin))) {
    int32_t left, top, right, bottom;
    WSYS_api_rect_get(rect, &left, &top, &right, &bottom);
    // The rectangle belongs to the caller and is disposed once its four values are read.
    WSYS_api_rect_dispose(rect);
    *r_width = right - left;
    *r_height = bottom - top;
  }
}

void WM_pointer_move_to(wmWindow *win, int x, int y)
{
  if (!win || !win->wsyswin || !wm_system) {
    return;
  }
  int32_t screen_x, screen_y;
  // The reverse of the flip in wm_cursor_position_get: in a window 600 high, y 0 is the bottom row
  // and becomes client row 599.
  WSYS_api_window_client_to_screen(static_cast<WSYS_IWindow *>(win->wsyswin), x,
                                   win->sizey - y - 1, &screen_x, &screen_y);
  WSYS_api_cursor_position_set(wm_system, screen_x, screen_y);
  if (win->eventstate) {
    // The stored last position follows the jump, in window coordinates and not in those of the
    // screen.
    win->eventstate->last_x = wm_event_coord_clamp(x);
    win->eventstate->last_y = wm_event_coord_clamp(y);
  }
}

void wm_window_send_to_back(wmWindow *win)
{
  if (win->wsyswin) {
    WSYS_api_window_order_set(static_cast<WSYS_IWindow *>(win->wsyswin),
                              WSYS_WINDOW_ORDER_BOTTOM);
  }
}

void wm_window_present(wmWindow *win)
{
  if (!win->wsyswin) {
    return;
  }
  // The sub-window code leaves a scissor rectangle set, and it should have no say in showing the
  // whole window. The test is switched on again afterwards, whatever it was before, because
  // sub-window drawing relies on it.
  glDisable(GL_SCISSOR_TEST);
  WSYS_api_window_swap_buffers(static_cast<WSYS_IWindow *>(win->wsyswin));
  glEnable(GL_SCISSOR_TEST);
}

static bool wm_key_down(WSYS_ModifierKeyIndex key)
{
  int down = 0;
  if (wm_system) {
    WSYS_api_modifier_key_state_get(wm_system, key, &down);
  }
  return down != 0;
}

// The letters are case-sensitive: c is Control and C the system key. Any other letter asks for
// Alt. Left and right keys count alike, and without a system the answer is 0.
int wm_modifier_key_query(char letter)
{
  switch (letter) {
    case 's':
      return wm_key_down(WSYS_MODIFIER_LEFT_SHIFT) || wm_key_down(WSYS_MODIFIER_RIGHT_SHIFT);
    case 'c':
      return wm_key_down(WSYS_MODIFIER_LEFT_CONTROL) ||
             wm_key_down(WSYS_MODIFIER_RIGHT_CONTROL);
    case 'C':
      return wm_key_down(WSYS_MODIFIER_OS);
    default:
      return wm_key_down(WSYS_MODIFIER_LEFT_ALT) || wm_key_down(WSYS_MODIFIER_RIGHT_ALT);
  }
}

// The window must have its event state, which is read here without a test. The functions that open
// OS windows create it.
static void wm_window_activated(bContext *C, wmWindowManager *wm, wmWindow *win, double time)
{
  wm->winactive = win;
  win->active = 1;
  wmEvent *state = win->eventstate;
  struct Family {
    short *held;
    char letter;
    int release_key;
  } families[] = {
      {&state->shift_key, 's', WSYS_KEY_LEFT_SHIFT},
      {&state->ctrl_key, 'c', WSYS_KEY_LEFT_CONTROL},
      {&state->alt_key, 'a', WSYS_KEY_LEFT_ALT},
      {&state->os_key, 'C', WSYS_KEY_OS},
  };
  // A modifier let go while another program had the keyboard never sent its release here and would
  // seem stuck. For each one recorded as held but no longer down, a key-up is made up. Keys
  // pressed in the meantime are not added.
  for (const Family &family : families) {
    if (*family.held && !wm_modifier_key_query(family.letter)) {
      WSYS_EventKeyData kd = {family.release_key, 0, {}};
      wm_event_from_system(wm, win, WSYS_EVENT_KEY_UP, time, &kd);
    }
  }
  state->held_key = 0;
  int x, y;
  // The pointer may have moved while the window was inactive, so its place is read afresh, and
  // addmousemove asks for a move event from there.
  wm_cursor_position_get(win, &x, &y);
  state->win_x = wm_event_coord_clamp(x);
  state->win_y = wm_event_coord_clamp(y);
  win->addmousemove = 1;
  wm_window_make_current(C, win);
}

/* A drop from another program: a pointer move to the drop position, then the drop event that
 * carries the window manager's drags, among them the one started here for a file. */
static void wm_window_drop(bContext *C, wmWindowManager *wm, wmWindow *win,
                           const WSYS_EventDragnDropData *drop)
{
  wmEvent *state = win->eventstate;
  if (!state || !drop) {
    return;
  }
  wm_window_screen_to_event(win, drop->x, drop->y, &state->win_x, &state->win_y);
  // The copy brings along modifiers and position; the links and data are cleared because they
  // would belong to another event.
  wmEvent event = *state;
  event.next = event.prev = nullptr;
  event.data_kind = WM_EVENT_DATA_NONE;
  event.data_owned = 0;
  event.data = nullptr;
  event.kind = MOUSEMOVE;
  // Last and present position are equal, so this move shows no distance travelled.
  event.last_x = event.win_x;
  event.last_y = event.win_y;
  wm->winactive = win;
  win->active = 1;
  WM_event_queue_append(win, &event);

  event.kind = EVT_DRAG_DROPPED;
  event.state = WM_EVENT_RELEASE;
  event.data_kind = WM_EVENT_DATA_LISTBASE;
  // The event holds the address of the list, not its contents, so the drag started below, after
  // the event is queued, is still found through it.
  event.data = &wm->drags;
  event.data_owned = 1;
  WM_event_queue_append(win, &event);

  if (drop->dataType == WSYS_DRAG_FILENAMES) {
    const WSYS_FileList *files = static_cast<const WSYS_FileList *>(drop->data);
    // Of several files only the first is taken. Other kinds of drop get just the two events.
    if (files && files->count > 0 && files->strings && files->strings[0]) {
      printf("drop file %s\n", files->strings[0]);
      WM_drag_start(C, 0, 2, files->strings[0], 0.0);
    }
  }
}

static void wm_window_document_open(bContext *C, wmWindow *win, const char *path)
{
  if (!path) {
    return;
  }
  wmWindow *previous = CTX_get_window(C);
  // The operator runs in the context of the window that received the request, which need not be
  // the current one.
  CTX_set_window(C, win);
  PointerRNA properties;
  WM_op_properties_pointer_make(&properties, "WM_OT_open_mainfile");
  IDPropertyTemplate group = {};
  // The properties need a group to live in before the path can be set; WM_op_properties_release
  // gives it back after the call.
  properties.data = IDP_create(IDP_GROUP, group, "wmOpItemProp");
  RNA_string_set(&properties, "path", path);
  WM_operator_call_by_name(C, "WM_OT_open_mainfile", WM_OP_EXEC_DEFAULT, &properties);
  WM_op_properties_release(&properties);
  CTX_set_window(C, previous);
}

int wm_system_event_callback(void *system_event, void *user_data)
{
  bContext *C = static_cast<bContext *>(user_data);
  WSYS_IEvent *event = static_cast<WSYS_IEvent *>(system_event);
  WSYS_EventType kind = WSYS_api_event_type_get(event);
  // Handled before the window is looked up, since a quit request does not depend on one.
  if (kind == WSYS_EVENT_QUIT) {
    // While requests are held, quitting and closing are only noted, so that no window is freed
    // under code still using it.
    if (wm_window_requests_held()) {
      wm_window_request_keep_quit();
      return 1;
    }
    /* The window system asks to quit only on the termination signal. */
    wm_exit_terminated_set();
    WM_shutdown(C);
  }
  WSYS_IWindow *os = WSYS_api_event_window_get(event);
  // An event can still be waiting when its window is already gone, so the handle is checked before
  // its user data is read.
  if (!os || !wm_system || !WSYS_api_window_is_valid(wm_system, os)) {
    return 1;
  }
  wmWindow *win = static_cast<wmWindow *>(WSYS_api_window_user_data_get(os));
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!win || !wm) {
    return 1;
  }
  // The system counts in milliseconds, the events in seconds: 2500 becomes 2.5.
  double time = static_cast<double>(WSYS_api_event_time_get(event)) / 1000.0;
  void *data = WSYS_api_event_data_get(event);
  /* A window taking keys has the keyboard, also where its focus event comes after a key typed
   * as it appeared: activated now it reads the pointer's place, so the key reaches the area
   * under the pointer rather than the window's corner. */
  if (kind == WSYS_EVENT_KEY_DOWN && !win->active) {
    wm_window_activated(C, wm, win, time);
  }
  switch (int(kind)) {
    case WSYS_EVENT_WINDOW_CLOSE:
      if (wm_window_requests_held()) {
        wm_window_request_keep_close(win);
      } else {
        wm_window_shut(C, wm, win);
      }
      break;
    case WSYS_EVENT_WINDOW_ACTIVATE:
      wm_window_activated(C, wm, win, time);
      break;
    case WSYS_EVENT_WINDOW_DEACTIVATE:
      // Passed on while the window still counts as active; the flag is cleared only afterwards.
      wm_event_from_system(wm, win, kind, time, data);
      win->active = 0;
      break;
    case WSYS_EVENT_WINDOW_UPDATE:
      if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
        printf("ghost redraw\n");
      }
      wm_window_make_current(C, win);
      wm_notifier(C, NOTIFY_WINDOW);
      break;
    case WSYS_EVENT_WINDOW_SIZE:
    case WSYS_EVENT_WINDOW_MOVE: {
      bool minimized = WSYS_api_window_state_get(os) == WSYS_WINDOW_STATE_MINIMIZED;
      WSYS_Rect *rect = WSYS_api_window_client_bounds_get(os);
      if (!rect) {
        break;
      }
      int32_t left, top, right, bottom;
      WSYS_api_rect_get(rect, &left, &top, &right, &bottom);
      WSYS_api_rect_dispose(rect);
      int display_width, display_height;
      wm_display_size_get(&display_width, &display_height);
      // Systems may report a size or move that changes nothing, and the draw state is thrown away
      // only for a real change.
      if (wm_window_geometry_update(win, left, top, right, bottom, display_height, minimized)) {
        wm_window_make_current(C, win);
        // The window's context is made current first; the stored drawing no longer fits the new
        // geometry.
        wm_draw_state_release(win);
        wm_notifier(C, NOTIFY_SCREEN | NOTIFY_ACTION_EDITED);
        wm_notifier(C, NOTIFY_WINDOW | NOTIFY_ACTION_EDITED);
      }
      break;
    }
    case WSYS_EVENT_DRAG_DROP:
      wm_window_drop(C, wm, win, static_cast<const WSYS_EventDragnDropData *>(data));
      break;
    case WM_SYSTEM_EVENT_OPEN_DOCUMENT:
      wm_window_document_open(C, win, static_cast<const char *>(data));
      break;
    default:
      wm_event_from_system(wm, win, kind, time, data);
      break;
  }
  return 1;
}

// The first firing comes one interval from now. The interval must be greater than 0, because
// wm_timers_fire_at divides by it. The window manager's list owns the timer until
// WM_window_timer_remove frees it.
wmTimer *WM_window_timer_add(wmWindowManager *wm, wmWindow *win, int event_kind,
                             double interval)
{
  wmTimer *timer = static_cast<wmTimer *>(MEM_alloc_block_zeroed(sizeof(wmTimer), "window timer"));
  double now = QVI_time_now_seconds();
  timer->window = win;
  timer->event_kind = event_kind;
  timer->interval = interval;
  timer->last_fire = timer->start_time = now;
  timer->next_fire = now + interval;
  QVI_list_push_back(&wm->timers, timer);
  return timer;
}

void WM_window_timer_remove(wmWindowManager *wm, wmWindow * /*win*/, wmTimer *timer)
{
  // Only the address is compared, so a timer that was removed earlier can be passed again without
  // being read.
  if (QVI_list_index_of(&wm->timers, timer) == -1) {
    return;
  }
  QVI_list_unlink(&wm->timers, timer);
  // The timer owns its user data, which must therefore be a block from the same allocator.
  if (timer->user_data) {
    MEM_free_block(timer->user_data);
  }
  MEM_free_block(timer);
}

void WM_window_timer_sleep_set(wmWindowManager * /*wm*/, wmWindow * /*win*/, wmTimer *timer,
                               bool paused)
{
  timer->paused = paused ? 1 : 0;
}

// Fires each due timer once, however many intervals have passed, and returns whether an event was
// queued. Job and autosave timers do not count towards that.
bool wm_timers_fire_at(bContext *C, double now)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return false;
  }
  bool queued = false;
  for (wmTimer *timer = static_cast<wmTimer *>(wm->timers.first), *next; timer; timer = next) {
    // Taken first, because the job and autosave handlers may remove the timer.
    next = timer->next;
    if (timer->paused || !(timer->next_fire < now)) {
      continue;
    }
    if (timer->holds_input > 0) {
      timer->holds_input--;
    }
    timer->last_delta = now - timer->last_fire;
    timer->elapsed += timer->last_delta;
    timer->last_fire = now;
    // The next time stays on the grid laid from the start, so delays do not add up. Started at 10
    // with interval 0.5 and fired at 11.2, elapsed is 1.2, which rounds up to 3 intervals, and the
    // next time is 11.5.
    timer->next_fire =
        timer->start_time + timer->interval * std::ceil(timer->elapsed / timer->interval);
    if (timer->event_kind == WM_TIMER_JOBS) {
      wm_jobs_timer_fire(C, wm, timer);
    }
    else if (timer->event_kind == WM_TIMER_AUTOSAVE) {
      wm_autosave_timer_fire(C, wm, timer);
    }
    else if (timer->window && timer->window->eventstate) {
      // Starts from the window's event state, so the timer event carries the present pointer
      // position and modifiers.
      wmEvent event = *timer->window->eventstate;
      event.next = event.prev = nullptr;
      event.kind = static_cast<short>(timer->event_kind);
      event.data_kind = WM_EVENT_DATA_TIMER;
      event.data = timer;
      // The timer stays with the window manager's list, so the event must not free it.
      event.data_owned = 0;
      WM_event_queue_append(timer->window, &event);
      queued = true;
    }
  }
  return queued;
}

bool wm_timers_fire(bContext *C)
{
  return wm_timers_fire_at(C, QVI_time_now_seconds());
}

// Drops every carriage return, so "a\r\nb" becomes "a\nb". The result is never longer than the
// input, and the caller frees it.
char *wm_clipboard_text_from_system(const char *text)
{
  size_t length = strlen(text);
  char *out = static_cast<char *>(MEM_alloc_block(length + 1, "WM_clipboard_text_get"));
  char *p = out;
  for (const char *q = text; *q; q++) {
    if (*q != '\r') {
      *p++ = *q;
    }
  }
  *p = '\0';
  return out;
}

// Puts a carriage return before each newline and expects text with bare newlines, as the function
// above leaves it. For "a\nb" the count is 4, plus one for the terminator. The caller frees the
// result.
char *wm_clipboard_text_to_system(const char *text)
{
  size_t length = 0;
  for (const char *q = text; *q; q++) {
    length += (*q == '\n') ? 2 : 1;
  }
  char *out = static_cast<char *>(MEM_alloc_block(length + 1, "WM_clipboard_text_set"));
  char *p = out;
  for (const char *q = text; *q; q++) {
    if (*q == '\n') {
      *p++ = '\r';
    }
    *p++ = *q;
  }
  *p = '\0';
  return out;
}

// Null means that the system had no text to give; otherwise the caller owns the returned copy.
char *WM_clipboard_text_get(int selection)
{
  char *raw = WSYS_api_clipboard_get(selection);
  if (!raw) {
    return nullptr;
  }
  char *text = wm_clipboard_text_from_system(raw);
  MEM_free_block(raw);
  return text;
}

void WM_clipboard_text_set(const char *text, int selection)
{
  char *converted = wm_clipboard_text_to_system(text);
  WSYS_api_clipboard_put(converted, selection);
  // The converted copy is only needed for the call above; the caller's text is left unchanged.
  MEM_free_block(converted);
}
