/* Windows over a window-system layer of no display: opening at a rectangle, duplicates,
 * temporary windows, full screen, pointer moves, drops and document-open requests from the OS,
 * handing OS windows across a document read, and the read preferences. */

#include "WM_window_api.h"

#include "WM_api.h"
#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_hooks.h"
#include "WM_dragdrop_api.h"
#include "WM_jobs_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"

#include "MEM_CacheLimiter.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_threads.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WSYS_IEvent.h"
#include "WSYS_SystemNull.h"
#include "WSYS_api.h"
#include "rect_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"
#include "wm_intern.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{

/* Test screens: one area each, owned by the fixture. */
std::vector<bScreen *> g_screens;
// The name gets a two-character prefix, so "Layout" is stored as "SRLayout" and readers skip it
// with id.name + 2. The screen goes on g_screens and TearDown frees it, so callers must not.
bScreen *test_screen_new(const char *name)
{
  bScreen *screen = MEM_calloc_struct<bScreen>("test screen");
  QVI_str_format_bounded(screen->id.name, sizeof(screen->id.name), "SR%s", name);
  ScrArea *area = MEM_calloc_struct<ScrArea>("test area");
  QVI_list_push_back(&screen->areabase, area);
  g_screens.push_back(screen);
  return screen;
}
bScreen *screen_duplicate(wmWindow *, bScreen *screen)
{
  // The prefix is dropped here because test_screen_new puts it on again; without the + 2 a copy of
  // "SRLayout" would be named "SRSRLayout".
  return test_screen_new(screen->id.name + 2);
}
bScreen *screen_add(wmWindow *, Scene *, const char *name)
{
  return test_screen_new(name);
}
void area_space_change(bContext *, ScrArea *area, int space_type)
{
  area->spacetype = char(space_type);
}
// Screens handed to the screen_set hook, in call order. SetUp clears the list, so a test sees its
// own calls alone.
std::vector<bScreen *> g_screens_set;
void screen_set(bContext *, bScreen *screen)
{
  g_screens_set.push_back(screen);
}
// Calls of the screens_init hook. SetUp does not reset it, so a test that reads it sets it to zero
// first.
int g_screens_init = 0;
void screens_init(bContext *)
{
  g_screens_init++;
}

// Asks the OS window itself rather than a field of wmWindow, so win must already have its OS
// window.
std::string title_of(wmWindow *win)
{
  char title[128];
  static_cast<WSYS_IWindow *>(win->wsyswin)->title(title);
  return title;
}

// Runs each test on a started null window system with an empty window manager. The manager is a
// plain member, not a block in a Main, so TearDown releases its contents piece by piece. Tests may
// overwrite the global hook tables because these are saved and put back around each test.
struct NullWindows : testing::Test {
  WSYS_SystemNull *system = nullptr;
  bContext *C = nullptr;
  wmWindowManager wm = {};
  WM_ModuleHooks saved_module;
  WM_WindowHooks saved_window;
  WM_HandlerHooks saved_handler;
  WM_OperatorHooks saved_operator;

  void SetUp() override
  {
    saved_module = WM_module_hooks;
    saved_window = WM_window_hooks;
    saved_handler = WM_handler_hooks;
    saved_operator = WM_operator_hooks;
    // The tests keep this pointer to read the cursor, set modifier keys and ask whether an OS
    // window still exists.
    system = static_cast<WSYS_SystemNull *>(WSYS_api_system_create_null());
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    ASSERT_TRUE(wm_window_system_start(C));
    g_screens_set.clear();
  }
  void TearDown() override
  {
    // Windows go before the window system is disposed, as they hold OS windows of it. Unlinking
    // first makes the loop advance: each pass takes whatever is now at the head, until the list is
    // empty.
    while (wmWindow *w = static_cast<wmWindow *>(wm.windows.first)) {
      QVI_list_unlink(&wm.windows, w);
      wm_window_release(C, &wm, w);
    }
    wm_window_system_dispose();
    /* Key configuration and notifiers the window set-up made. */
    wm_manager_runtime_release(&wm);
    CTX_free(C);
    // Screens outlive the windows that point to them, so they are freed after the windows. The
    // area list is freed first, since its head lies inside the screen block.
    for (bScreen *screen : g_screens) {
      QVI_list_free_links(&screen->areabase);
      MEM_free_block(screen);
    }
    // The vector is shared by the tests of this program; left filled, the next TearDown would free
    // the same screens again.
    g_screens.clear();
    WM_module_hooks = saved_module;
    WM_window_hooks = saved_window;
    WM_handler_hooks = saved_handler;
    WM_operator_hooks = saved_operator;
  }

  /* A window at (posx, posy) of sizex by sizey with its OS window. */
  wmWindow *open(int posx, int posy, int sizex, int sizey)
  {
    // The new window belongs to the manager in the context. Position and size must be set before
    // the OS windows are opened, because the opening takes its rectangle from them. They are
    // stored as short, so values have to stay within 32767.
    wmWindow *win = wm_window_create(C);
    win->posx = short(posx);
    win->posy = short(posy);
    win->sizex = short(sizex);
    win->sizey = short(sizey);
    wm_windows_os_open_all(&wm);
    return win;
  }
  // The cast holds because SetUp created a null system, whose windows are of this class. The
  // result is null while win has no OS window.
  WSYS_WindowNull *os(wmWindow *win) { return static_cast<WSYS_WindowNull *>(win->wsyswin); }
};

TEST_F(NullWindows, PointerMoveToWindowPosition)
{
  /* Display 1280 x 1024: a 300 x 200 window with its lower left at (100, 200) has its top at
   * screen row 1024 - 200 - 200 = 624. */
  wmWindow *win = open(100, 200, 300, 200);
  ASSERT_NE(win->wsyswin, nullptr);
  // The window counts y upwards from its bottom row, the screen downwards from its top. Row 20 of
  // a 200-high window is row 200 - 20 - 1 = 179 from the top, which gives screen (110, 803).
  WM_pointer_move_to(win, 10, 20);
  int32_t x = 0, y = 0;
  WSYS_api_cursor_position_get(system, &x, &y);
  EXPECT_EQ(x, 110);
  EXPECT_EQ(y, 624 + (200 - 20 - 1));
  EXPECT_EQ(win->eventstate->last_x, 10);
  EXPECT_EQ(win->eventstate->last_y, 20);
  int wx, wy;
  // The way back: 803 - 624 = 179 rows below the top edge, and 200 - 179 - 1 = 20.
  wm_cursor_position_get(win, &wx, &wy);
  EXPECT_EQ(wx, 10);
  EXPECT_EQ(wy, 20);
}

TEST_F(NullWindows, OpenAtRectangleAndSizes)
{
  // The order is xmin, xmax, ymin, ymax, so the size is 500 - 100 = 400 by 350 - 50 = 300 and the
  // lower left corner is (100, 50).
  const rcti rect = {100, 500, 50, 350};
  wmWindow *win = WM_window_open_at(C, &rect);
  EXPECT_EQ(win->winid, 1);
  EXPECT_EQ(win->posx, 100);
  EXPECT_EQ(win->posy, 50);
  EXPECT_EQ(win->drawmethod, -1);
  ASSERT_NE(win->wsyswin, nullptr);
  int width, height;
  wm_window_size_get(win, &width, &height);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 300);
  wm_window_client_size_get(win, &width, &height);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 300);
  WSYS_Rect bounds;
  os(win)->clientBounds(bounds);
  // posy is measured from the bottom of the display and the layer's top from above: 1024 - 50 -
  // 300 = 674.
  EXPECT_EQ(bounds.m_t, 1024 - 50 - 300);
  wmWindow bare = {};
  // Without an OS window the width is written as 0; the 400 left in the variable by the call
  // before must not survive.
  wm_window_client_size_get(&bare, &width, &height);
  EXPECT_EQ(width, 0);

  wm_window_send_to_back(win);
  EXPECT_EQ(os(win)->order, WSYS_WINDOW_ORDER_BOTTOM);
  // Opening may already have presented frames, so the count is compared with its value just before
  // the call.
  const int frames = os(win)->frames;
  wm_window_present(win);
  EXPECT_EQ(os(win)->frames, frames + 1);
}

TEST_F(NullWindows, DuplicateSitsTenPixelsRightWithACopyOfTheScreen)
{
  WM_window_hooks.screen_duplicate = screen_duplicate;
  wmWindow *win = open(40, 30, 320, 240);
  // The screen is attached after the opening, so the source already has an OS window. The operator
  // finds its source through the window in the context.
  win->screen = test_screen_new("Layout");
  CTX_set_window(C, win);
  EXPECT_EQ(wm_window_duplicate_exec(C), OPERATOR_FINISHED);
  // The copy follows its source in the window list; here it is the second and last window.
  wmWindow *copy = win->next;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->winid, 2);
  EXPECT_EQ(copy->posx, 50);
  EXPECT_EQ(copy->posy, 30);
  EXPECT_EQ(copy->sizex, 320);
  EXPECT_EQ(copy->sizey, 240);
  ASSERT_NE(copy->screen, nullptr);
  EXPECT_NE(copy->screen, win->screen);
  EXPECT_STREQ(copy->screenname, "Layout");
  EXPECT_EQ(copy->screen->winid, 2);
  EXPECT_EQ(copy->screen->do_draw, 1);
  EXPECT_EQ(copy->screen->do_refresh, 1);
  EXPECT_NE(copy->wsyswin, nullptr); /* opened by WM_manager_ensure */
  ASSERT_EQ(QVI_list_count(&wm.queue), 1);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x02000003u, nullptr));
}

TEST_F(NullWindows, ClampToDisplay)
{
  struct Row {
    const char *name;
    rcti in, out;
  };
  // A rectangle that fits is shifted with its size kept: 1200..1400 sticks out by 120 past 1280
  // and becomes 1080..1280, and 1000..1100 sticks out by 76 past 1024 and becomes 924..1024. One
  // that is 1600 wide cannot fit, so its edges are cut to 0..1280.
  const Row rows[] = {
      {"inside", {10, 110, 20, 120}, {10, 110, 20, 120}},
      {"left of the display", {-10, 90, 0, 50}, {0, 100, 0, 50}},
      {"below the display", {0, 50, -30, 70}, {0, 50, 0, 100}},
      {"right of the display", {1200, 1400, 0, 10}, {1080, 1280, 0, 10}},
      {"above the display", {0, 10, 1000, 1100}, {0, 10, 924, 1024}},
      {"wider than the display", {-100, 1500, 0, 10}, {0, 1280, 0, 10}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The clamp works in place, so it gets a copy of the constant row.
    rcti rect = row.in;
    wm_window_clamp_to_display(&rect);
    EXPECT_EQ(rect.xmin, row.out.xmin);
    EXPECT_EQ(rect.xmax, row.out.xmax);
    EXPECT_EQ(rect.ymin, row.out.ymin);
    EXPECT_EQ(rect.ymax, row.out.ymax);
  }
}

TEST_F(NullWindows, TemporaryWindowIsReusedAndTitledByItsEditor)
{
  WM_window_hooks.screen_add = screen_add;
  WM_window_hooks.area_space_change = area_space_change;
  WM_window_hooks.screen_set = screen_set;
  // This window's screen keeps full at zero, unlike the 3 of a temporary window's screen, so the
  // request below has to open a new window instead of taking this one.
  wmWindow *main_win = open(0, 0, 640, 480);
  main_win->screen = test_screen_new("Main");

  const rcti render_rect = {1200, 1400, 100, 300}; /* past the right edge */
  wmWindow *temp = WM_temp_window_open(C, &render_rect, WM_WINDOW_RENDER);
  ASSERT_NE(temp, main_win);
  // The rectangle ends 120 pixels past the display's 1280, so it moves left from 1200 to 1080 and
  // keeps its width of 200.
  EXPECT_EQ(temp->posx, 1080);
  EXPECT_EQ(temp->sizex, 200);
  ASSERT_NE(temp->screen, nullptr);
  EXPECT_STREQ(temp->screen->id.name + 2, "temp");
  EXPECT_EQ(temp->screen->full, 3);
  EXPECT_EQ(CTX_get_window(C), temp);
  ASSERT_NE(temp->wsyswin, nullptr);
  EXPECT_EQ(title_of(temp), "Quorvix Render");
  ASSERT_EQ(g_screens_set.size(), 1u);
  EXPECT_EQ(g_screens_set[0], temp->screen);

  const rcti prefs_rect = {100, 900, 100, 580};
  // The second request gets the same window back with a new size, 900 - 100 = 800 by 580 - 100 =
  // 480, and a new title. The window count of two below shows that no third one was made.
  EXPECT_EQ(WM_temp_window_open(C, &prefs_rect, WM_WINDOW_USERPREFS), temp);
  EXPECT_EQ(temp->sizex, 800);
  EXPECT_EQ(temp->sizey, 480);
  int width, height;
  // The client size comes from the OS window, so this shows that the real window was resized along
  // with the fields of temp.
  wm_window_client_size_get(temp, &width, &height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(title_of(temp), "Quorvix User Preferences");
  EXPECT_EQ(QVI_list_count(&wm.windows), 2);

  /* The main window's title follows the document, the temporary one stays "Quorvix". */
  wm_window_title_update(&wm, temp);
  EXPECT_EQ(title_of(temp), "Quorvix");
}

TEST_F(NullWindows, FullScreenToggles)
{
  wmWindow *win = open(0, 0, 200, 100);
  CTX_set_window(C, win);
  EXPECT_EQ(wm_window_fullscreen_toggle_exec(C), OPERATOR_FINISHED);
  EXPECT_EQ(WSYS_api_window_state_get(os(win)), WSYS_WINDOW_STATE_FULLSCREEN);
  wm_window_fullscreen_toggle_exec(C);
  EXPECT_EQ(WSYS_api_window_state_get(os(win)), WSYS_WINDOW_STATE_NORMAL);
  // With no window in the context the operator has nothing to toggle and still reports that it
  // finished.
  CTX_set_window(C, nullptr);
  EXPECT_EQ(wm_window_fullscreen_toggle_exec(C), OPERATOR_FINISHED);
}

TEST_F(NullWindows, FileDropQueuesAMoveThenTheDropWithTheDrags)
{
  wmWindow *win = open(100, 200, 300, 200);
  // The list, its array of names and the name itself are separate blocks. They are handed over
  // with the event, and the test frees none of them itself.
  WSYS_FileList *files = static_cast<WSYS_FileList *>(
      MEM_alloc_block_zeroed(sizeof(WSYS_FileList), "test file list"));
  files->count = 1;
  files->strings = static_cast<char **>(MEM_alloc_block_zeroed(sizeof(char *), "test names"));
  files->strings[0] = QVI_str_dup("/tmp/dropped.quorv");
  /* Screen (150, 700) is window (50, 624 + 200 - 1 - 700 = 123). */
  WSYS_IEvent *event = new WSYS_EventDragnDrop(0, WSYS_EVENT_DRAG_DROP, WSYS_DRAG_FILENAMES,
                                               os(win), 150, 700, files);
  // The callback prints the dropped path. Capturing just around the call keeps other output out of
  // the comparison.
  testing::internal::CaptureStdout();
  wm_system_event_callback(event, C);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "drop file /tmp/dropped.quorv\n");
  // The event is gone before the drag is looked at, so the path compared below has to be the
  // drag's own.
  delete event;

  // The window was not active before: the drop itself activates it.
  EXPECT_EQ(wm.winactive, win);
  EXPECT_EQ(win->active, 1);
  /* The drop started a path drag, which copied the path. */
  ASSERT_EQ(QVI_list_count(&wm.drags), 1);
  const wmDragData *drag = static_cast<wmDragData *>(wm.drags.first);
  EXPECT_EQ(drag->type, WM_DRAG_PATH);
  EXPECT_STREQ(drag->path, "/tmp/dropped.quorv");
  // The move comes first, so whoever handles the queue learns the new pointer position before the
  // drop at that place.
  ASSERT_EQ(QVI_list_count(&win->queue), 2);
  const wmEvent *move = static_cast<wmEvent *>(win->queue.first);
  EXPECT_EQ(move->kind, MOUSEMOVE);
  EXPECT_EQ(move->win_x, 50);
  EXPECT_EQ(move->win_y, 123);
  EXPECT_EQ(move->last_x, 50);
  EXPECT_EQ(move->last_y, 123);
  EXPECT_EQ(move->data, nullptr);
  const wmEvent *drop = move->next;
  EXPECT_EQ(drop->kind, EVT_DRAG_DROPPED);
  EXPECT_EQ(drop->state, WM_EVENT_RELEASE);
  EXPECT_EQ(drop->data_kind, WM_EVENT_DATA_LISTBASE);
  // The event points at the manager's list itself, not at a copy, and data_owned passes the
  // freeing to the event.
  EXPECT_EQ(drop->data, &wm.drags);
  EXPECT_EQ(drop->data_owned, 1);
  EXPECT_EQ(win->eventstate->win_x, 50);
  /* The drop owns the drags: releasing the queue frees them (the test main counts leaks). */
  wm_window_events_release_all(win);
  EXPECT_EQ(wm.drags.first, nullptr);
}

TEST_F(NullWindows, ActivationReleasesModifiersLetGoElsewhere)
{
  /* Shift went down in this window and up while another had the focus: the layer reports it
   * up now. */
  wmWindow *win = open(0, 0, 200, 100);
  system->setModifierKeys(WSYS_ModifierKeys());
  win->eventstate->shift_key = 1;
  win->eventstate->held_key = A;
  // The event can live on the stack because the callback leaves its disposal to whoever made it.
  WSYS_Event activate(0, WSYS_EVENT_WINDOW_ACTIVATE, os(win));
  wm_system_event_callback(&activate, C);
  EXPECT_EQ(wm.winactive, win);
  EXPECT_EQ(win->active, 1);
  EXPECT_EQ(win->addmousemove, 1);
  EXPECT_EQ(win->eventstate->held_key, 0);
  EXPECT_EQ(win->eventstate->shift_key, 0);
  // Shift was the one modifier recorded as down, so there is one release. The held key A is
  // cleared without an event of its own.
  ASSERT_EQ(QVI_list_count(&win->queue), 1);
  const wmEvent *release = static_cast<wmEvent *>(win->queue.first);
  EXPECT_EQ(release->kind, LEFT_SHIFT);
  EXPECT_EQ(release->state, WM_EVENT_RELEASE);
  wm_window_events_release_all(win);
}

TEST_F(NullWindows, AKeyBeforeTheFocusEventActivatesTheWindowAtThePointer)
{
  wmWindow *win = open(100, 200, 300, 200);
  // No activation event has been sent, so whatever activates the window below is the key press.
  ASSERT_EQ(win->active, 0);
  /* Screen (150, 700) is window (50, 123), as for a drop. */
  system->warpCursor(150, 700);
  // The code for P is reached by its distance from A, 15, which relies on the layer numbering its
  // letter keys in alphabetical order.
  WSYS_EventKey press(0, WSYS_EVENT_KEY_DOWN, os(win), WSYS_KEY_A + (int32_t('P') - 'A'), 'p');
  wm_system_event_callback(&press, C);
  EXPECT_EQ(wm.winactive, win);
  EXPECT_EQ(win->active, 1);
  ASSERT_EQ(QVI_list_count(&win->queue), 1);
  const wmEvent *key = static_cast<wmEvent *>(win->queue.first);
  EXPECT_EQ(key->kind, P);
  // The key event carries the pointer position although no move was delivered: 150 - 100 = 50
  // across, and 700 - 624 = 76 rows down, 200 - 1 - 76 = 123 up.
  EXPECT_EQ(key->win_x, 50);
  EXPECT_EQ(key->win_y, 123);
  wm_window_events_release_all(win);
}

TEST_F(NullWindows, QuitAndCloseAskedWhileHeldWaitForTheHoldToEnd)
{
  wmWindow *first = open(0, 0, 200, 100);
  wmWindow *second = open(0, 0, 200, 100);
  WM_window_requests_hold(true);
  WSYS_Event close_second(0, WSYS_EVENT_WINDOW_CLOSE, os(second));
  wm_system_event_callback(&close_second, C);
  // Asking twice must not lead to two closes, as the later run would then meet a window that is
  // already released.
  wm_system_event_callback(&close_second, C);
  EXPECT_EQ(QVI_list_count(&wm.windows), 2) << "nothing closes under the holder";
  EXPECT_TRUE(WM_window_request_kept(second));
  EXPECT_FALSE(WM_window_request_kept(first));
  wm_window_kept_requests_run(C);
  EXPECT_EQ(QVI_list_count(&wm.windows), 2) << "not while the hold is on";

  WM_window_requests_hold(false);
  wm_window_kept_requests_run(C);
  EXPECT_EQ(QVI_list_count(&wm.windows), 1);
  // Closing one of two windows does not end the program, since an ordinary window remains.
  EXPECT_EQ(wm.windows.first, first);
  EXPECT_FALSE(WM_window_request_kept(second));

  WM_window_requests_hold(true);
  // A quit names no window, which is why it counts as a kept request for the first one as well.
  WSYS_Event quit(0, WSYS_EVENT_QUIT, nullptr);
  wm_system_event_callback(&quit, C);
  EXPECT_TRUE(WM_window_request_kept(first)) << "a kept quit ends every holder";
  WM_window_requests_hold(false);
  // The exit is tested in a child process, where the code is 143. In the parent the window stays
  // and TearDown releases it.
  EXPECT_EXIT(wm_window_kept_requests_run(C), testing::ExitedWithCode(128 + 15), "");
}

TEST_F(NullWindows, ClosingTheLastOrdinaryWindowQuits)
{
  wmWindow *first = open(0, 0, 200, 100);
  wmWindow *second = open(0, 0, 200, 100);
  // The address is noted before the close because the window struct is released by it. Afterwards
  // it serves only to ask the system whether it still knows such a window.
  void *second_os = second->wsyswin;
  WSYS_Event close_second(0, WSYS_EVENT_WINDOW_CLOSE, os(second));
  wm_system_event_callback(&close_second, C);
  EXPECT_EQ(QVI_list_count(&wm.windows), 1);
  EXPECT_EQ(WSYS_api_window_is_valid(system, static_cast<WSYS_IWindow *>(second_os)), 0);

  /* With only a temporary window (render output) left the program ends. */
  bScreen *temporary = test_screen_new("temp");
  temporary->full = 3;
  wmWindow *render = open(0, 0, 200, 100);
  render->screen = temporary;
  // The exit happens in a child process, so both windows still exist here for TearDown to release.
  EXPECT_EXIT(wm_window_shut(C, &wm, first), testing::ExitedWithCode(0), "");
}

int g_job_ends = 0;
// The job has no end of its own: it returns once another thread sets stop. That makes the release
// of the window responsible for stopping it.
void job_run_until_stopped(void *, std::atomic<short> *stop, std::atomic<short> *)
{
  while (!*stop) {
    QVI_sleep_ms(1);
  }
}

TEST_F(NullWindows, ReleaseEndsTheJobsOfItsTimersAndRemovesThem)
{
  g_job_ends = 0;
  wmWindow *win = open(0, 0, 200, 100);
  wmWindow *other = open(0, 0, 200, 100);
  /* A running job polled by a timer of win. */
  wmWorkerJob *job = WM_job_get_for_owner(&wm, win, &g_job_ends, 0);
  WM_job_set_data(job, MEM_alloc_block_zeroed(8, "job data"), [](void *d) { MEM_free_block(d); });
  WM_job_set_timing(job, 0.1, 0, 0);
  // The end callback cannot capture anything as a plain function, so it counts in a global.
  WM_job_set_callbacks(job, job_run_until_stopped, nullptr, nullptr,
                       [](void *) { g_job_ends++; });
  WM_job_launch(&wm, job);
  ASSERT_NE(job->timer, nullptr);
  EXPECT_EQ(job->timer->event_kind, WM_TIMER_JOBS);
  WM_window_timer_add(&wm, win, TIMER, 0.5)->user_data =
      MEM_alloc_block_zeroed(8, "timer data"); /* freed with the timer */
  wmTimer *kept = WM_window_timer_add(&wm, other, TIMER, 0.5);
  // As in TearDown, the window leaves the manager's list before it is released.
  QVI_list_unlink(&wm.windows, win);
  wm_window_release(C, &wm, win);
  /* The job was stopped, ended and freed with its timer. */
  EXPECT_EQ(g_job_ends, 1);
  EXPECT_EQ(wm.jobs.first, nullptr);
  // Head and tail are the same timer, so both timers of win are gone and the one of the other
  // window is untouched.
  EXPECT_EQ(wm.timers.first, kept);
  EXPECT_EQ(wm.timers.last, kept);
  WM_window_timer_remove(&wm, other, kept);
}

/* A document-open request of the OS: kind 21 with the path as data. */
class OpenDocumentEvent : public WSYS_Event
{
public:
  // Only the pointer is stored, so the path must outlive the event. The cast is there because
  // m_data is not const.
  OpenDocumentEvent(WSYS_IWindow *window, const char *path)
      : WSYS_Event(0, WSYS_EventType(WM_SYSTEM_EVENT_OPEN_DOCUMENT), window)
  {
    m_data = const_cast<char *>(path);
  }
};

std::string g_opened;
wmWindow *g_open_window = nullptr;
// Notes the window while the operator runs, since the callback puts the former context window back
// before the test can look.
int exec_open(bContext *C, wmOperator *op)
{
  char path[256];
  // The property is defined with a length of 240, so the text fits the 256 bytes.
  RNA_string_get(op->ptr, "path", path);
  g_opened = path;
  g_open_window = CTX_get_window(C);
  return OPERATOR_FINISHED;
}
void define_open(wmOperatorType *ot)
{
  ot->ui_name = "Open";
  ot->idname = "WM_OT_open_mainfile";
  ot->on_exec = exec_open;
  RNA_def_string_prop(ot->props_struct, "path", "", 240, "Path", "");
}

TEST_F(NullWindows, OpenDocumentRequestRunsTheOpenOperatorInThatWindow)
{
  // RNA comes up before the operator type, whose properties need it, and the end goes in reverse:
  // operators on the stack, then the types, then RNA.
  RNA_init();
  WM_operatortype_register(define_open);
  wmWindow *win = open(0, 0, 200, 100);
  // A different window in the context makes both the switch to win and the return from it visible.
  wmWindow other = {};
  CTX_set_window(C, &other);
  OpenDocumentEvent event(os(win), "/tmp/asked.quorv");
  wm_system_event_callback(&event, C);
  EXPECT_EQ(g_opened, "/tmp/asked.quorv");
  EXPECT_EQ(g_open_window, win);
  EXPECT_EQ(CTX_get_window(C), &other);
  // The context must not keep pointing at a local variable.
  CTX_set_window(C, nullptr);
  WM_operator_stack_empty(C);
  WM_operatortypes_free_all();
  RNA_shutdown();
}

/* A window manager block in main with windows of the given ids. */
wmWindowManager *manager_add(Main *main, std::initializer_list<int> ids)
{
  wmWindowManager *wm = reinterpret_cast<wmWindowManager *>(
      QKE_id_create_in_list(&main->window_managers, ID_WM, "WinMan"));
  for (int id : ids) {
    // Made by hand, so that the id can be chosen and the size stays zero. Such a window has no OS
    // window until one is opened for it.
    wmWindow *win = MEM_calloc_struct<wmWindow>("window");
    win->winid = id;
    QVI_list_push_back(&wm->windows, win);
  }
  return wm;
}

// Keeps window managers in a Main, as a document read does. The manager of the base fixture stays
// empty and is taken out of the context, so each test starts with none running.
struct WindowMatch : NullWindows {
  Main *main = nullptr;
  void SetUp() override
  {
    NullWindows::SetUp();
    main = MEM_calloc_struct<Main>("test main");
    CTX_set_main(C, main);
    CTX_set_window_manager(C, nullptr);
  }
  void TearDown() override
  {
    // Managers go while the window system is still up, because their windows may hold OS windows;
    // the base TearDown disposes of it.
    wm_manager_release_all(C, &main->window_managers);
    CTX_set_main(C, nullptr);
    MEM_free_block(main);
    NullWindows::TearDown();
  }
};

TEST_F(WindowMatch, ReadWindowsTakeOverTheRunningOnesById)
{
  wmWindowManager *running = manager_add(main, {1, 2});
  CTX_set_window_manager(C, running);
  wm_windows_os_open_all(running);
  wmWindow *old1 = static_cast<wmWindow *>(running->windows.first);
  void *os2 = old1->next->wsyswin;
  // Set after the opening, so the 33 found later can only have come from the running window: the
  // read one starts at 0.
  old1->posx = 33;
  running->winactive = old1;
  void *os1 = old1->wsyswin;
  wmEvent *state1 = old1->eventstate;
  ASSERT_NE(os1, nullptr);

  ListBase kept;
  // Prepare moves the running managers out of main into kept, which leaves room for the read ones
  // while the OS windows stay open.
  wm_window_match_prepare(C, &kept);
  EXPECT_EQ(kept.first, running);
  EXPECT_EQ(main->window_managers.first, nullptr);

  /* The document read brings a window manager with windows 1 and 3. */
  wmWindowManager *read = manager_add(main, {1, 3});
  // A value other than zero, so that the check below shows finish resetting it.
  read->initialized = 3;
  CTX_set_window_manager(C, read);
  // Finish pairs windows by winid. Window 1 is in both lists and takes over the OS window, event
  // state and geometry; 3 has no partner and waits for an opening; 2 goes with the old manager.
  wm_window_match_finish(C, &kept);
  EXPECT_EQ(kept.first, nullptr);
  EXPECT_EQ(QVI_list_count(&main->window_managers), 1);
  wmWindow *new1 = static_cast<wmWindow *>(read->windows.first);
  EXPECT_EQ(new1->wsyswin, os1);
  // The OS window leads back to its wmWindow through this pointer; left unchanged, it would point
  // at the released old window.
  EXPECT_EQ(WSYS_api_window_user_data_get(static_cast<WSYS_IWindow *>(os1)), new1);
  EXPECT_EQ(new1->eventstate, state1);
  EXPECT_EQ(new1->posx, 33);
  EXPECT_EQ(new1->sizex, 1280); /* the first-window geometry: the display */
  EXPECT_EQ(read->winactive, new1);
  EXPECT_EQ(read->initialized, 0);
  EXPECT_EQ(new1->next->wsyswin, nullptr);
  /* Window 2 had no match: its OS window is gone with the old manager. */
  EXPECT_EQ(WSYS_api_window_is_valid(system, static_cast<WSYS_IWindow *>(os1)), 1);
  EXPECT_EQ(WSYS_api_window_is_valid(system, static_cast<WSYS_IWindow *>(os2)), 0);
}

TEST_F(WindowMatch, DocumentWithoutWindowsKeepsTheRunningOnes)
{
  WM_window_hooks.screen_duplicate = screen_duplicate;
  WM_module_hooks.screens_init = screens_init;
  g_screens_init = 0;
  wmWindowManager *running = manager_add(main, {1, 2});
  CTX_set_window_manager(C, running);
  ListBase kept;
  wm_window_match_prepare(C, &kept);
  bScreen *current = test_screen_new("Read");
  CTX_set_screen(C, current);
  // Nothing was read into main, so finish puts the kept manager back and gives its windows screens
  // from the one in the context.
  wm_window_match_finish(C, &kept);
  EXPECT_EQ(main->window_managers.first, running);
  EXPECT_EQ(kept.first, nullptr);
  wmWindow *w1 = static_cast<wmWindow *>(running->windows.first);
  wmWindow *w2 = w1->next;
  EXPECT_EQ(w1->screen, current);
  EXPECT_EQ(current->winid, 1);
  EXPECT_NE(w2->screen, current); /* the screen already had a window: a copy */
  ASSERT_NE(w2->screen, nullptr);
  EXPECT_EQ(w2->screen->winid, 2);
  EXPECT_STREQ(w2->screenname, "Read");
  // The hook runs once for the whole manager, not once for each of its two windows.
  EXPECT_EQ(g_screens_init, 1);
  EXPECT_EQ(CTX_get_window_manager(C), running);
}

TEST_F(WindowMatch, NoWindowsAnywhereGivesTheDefaultManager)
{
  ListBase kept;
  wm_window_match_prepare(C, &kept);
  EXPECT_EQ(kept.first, nullptr);
  wm_window_match_finish(C, &kept);
  wmWindowManager *created = static_cast<wmWindowManager *>(main->window_managers.first);
  ASSERT_NE(created, nullptr);
  EXPECT_STREQ(created->id.name + 2, "WinMan");
  EXPECT_EQ(QVI_list_count(&created->windows), 1);
  // The created window is about to be released with its manager, so the context lets go of it
  // first.
  CTX_set_window(C, nullptr);
}

TEST(UserPreferences, ApplyToTheRunningProgram)
{
  bContext *C = CTX_create();
  // The preferences act on program-wide state, so the flags, the user settings and the cache limit
  // are saved here and put back at the end.
  const int saved_flags = QKE_globals.flags;
  const UserDef saved = QKE_userdef;
  const int saved_limit = MEM_cache_limiter_get_maximum();
  struct Row {
    const char *name;
    int user_flag, megabytes;
    bool autoexec;
    int limit;
  };
  // Megabytes become bytes by a shift of 20: 32 gives 33554432. 4096 would give 4294967296, more
  // than an int holds, so the limit stops at INT_MAX.
  const Row rows[] = {
      {"scripts allowed", 0, 32, true, 32 << 20},
      {"scripts kept off", 0x400000, 0, false, 0},
      {"a limit past an int of bytes", 0, 4096, true, INT_MAX},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared before each row, so that a set flag comes from this call and not from the row
    // before.
    QKE_globals.flags &= ~QKE_GFLAG_SCRIPT_AUTOEXEC;
    QKE_userdef.flag = row.user_flag;
    QKE_userdef.memcachelimit = row.megabytes;
    wm_user_preferences_apply(C);
    EXPECT_EQ((QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC) != 0, row.autoexec);
    EXPECT_EQ(MEM_cache_limiter_get_maximum(), row.limit);
  }
  QKE_globals.flags = saved_flags;
  QKE_userdef = saved;
  MEM_cache_limiter_set_maximum(saved_limit);
  CTX_free(C);
}

} // namespace
