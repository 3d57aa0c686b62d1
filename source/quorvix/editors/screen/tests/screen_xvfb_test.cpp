/* The screen operators in a real window under a private X server, driven with XTest: keys and
 * drags go through the window-system layer, the event pass and the screen's keymaps. The play
 * key, maximizing with ctrl+up, corner drags that split or do not, edge drags and Esc, a tool
 * shelf dragged narrow, and a screenshot that reads the window's pixels. */

#include "ED_screen.h"
#include "ED_screen_area_ops.h"
#include "ED_screen_hooks.h"
#include "ED_space_api.h"
#include "UI_interface.h"
#include "UI_popup.h"
#include "screen_test_fixture.h"

#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_hooks.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "QKE_image_format.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_threads.h"
#include "RNA_access.h"
#include "WSYS_api.h"
#include "qv_test_xvfb.h"

#include "scene_types.h"

#include <filesystem>
#include <functional>

/* Last: Xlib's macros (None, Bool) clash with names above. */
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{

namespace fs = std::filesystem;

// Drives a real window with faked X input and checks what the screen operators do to its areas,
// regions and screens. SetUp saves the global hook tables, registers operators and keymaps, opens
// the window and connects a second X client; TearDown takes this apart by hand. The helpers turn
// window coordinates and keys into XTest events, then run rounds of step through pump until the
// events have been handled. The member screen stays the one made in SetUp even when win.screen has
// become another, and the tests rely on that difference.
class RealScreen : public ScreenTest
{
protected:
  // A connection of the test's own, for faking input and syncing. It is opened last in SetUp, so
  // TearDown may find it null.
  Display *display = nullptr;
  Scene *scene = nullptr;
  bScreen *screen = nullptr;
  // Set once the window system runs. SetUp can return before that, and TearDown then has no
  // window, handlers or keymaps to release.
  bool started = false;

  // Copies of process-wide tables; without putting them back, later tests in the same program
  // would run with the hooks of this one.
  ED_EditorHooks saved_editor = {};
  ED_ScreenHooks saved_screen = {};
  WM_DrawHooks saved_draw = {};
  WM_NotifierHooks saved_notifier = {};
  WM_WindowHooks saved_window = {};
  WM_HandlerHooks saved_handler = {};
  WM_ModuleHooks saved_module = {};

  void SetUp() override
  {
    ScreenTest::SetUp();
    QV_XVFB_REQUIRE();
    // The copies come before the install call below, or TearDown would restore this test's own
    // hooks.
    saved_editor = ED_editor_hooks;
    saved_screen = ED_screen_hooks;
    saved_draw = WM_draw_hooks;
    saved_notifier = WM_notifier_hooks;
    saved_window = WM_window_hooks;
    saved_handler = WM_handler_hooks;
    saved_module = WM_module_hooks;
    ED_screen_hooks_install();

    RNA_init();
    ED_operatortypes_screen();
    QKE_scene_idtype_init();
    scene = QKE_scene_add("Scene");
    wm.defaultconf = WM_keyconfig_create(&wm, "Quorvix");
    ED_keymap_screen(wm.defaultconf);
    /* The 3D view's areas take the frame keys, as the editors that show time do. */
    QKE_spacetype_find_by_id(SPACE_VIEW3D)->keymapflag = ED_KEYMAP_FRAMES;

    // Fixed so that the tests can use plain numbers: x runs from 0 to 479 and y from 0 to 359, and
    // the preferences test counts from the origin 40.
    win.posx = 40;
    win.posy = 40;
    win.sizex = 480;
    win.sizey = 360;
    ASSERT_TRUE(wm_window_system_start(C));
    started = true;
    screen = ED_screen_create(&win, scene, "Real");
    auto *area = static_cast<ScrArea *>(screen->areabase.first);
    area->spacetype = area->butspacetype = SPACE_VIEW3D;
    screen_test_space_add(area, SPACE_VIEW3D);
    // The header is linked before the main region; the header menu test takes the first region of
    // the list as the header.
    screen_test_region_add(area, RGN_TYPE_HEADER, RGN_ALIGN_TOP);
    screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
    win.screen = screen;
    wm_windows_os_open_all(&wm);
    ASSERT_NE(win.wsyswin, nullptr);
    ED_screen_rebuild(&wm, &win);
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    wait_until_placed();
  }

  // Releases in order of dependence: handlers and queued events first, then screens, extra
  // windows, timers, the OS window and the window system, and after them key configurations and
  // operator types. The scenes wait until ScreenTest::TearDown is through.
  void TearDown() override
  {
    if (display) {
      XCloseDisplay(display);
    }
    if (started) {
      WM_handlers_release(C, &win.handlers);
      WM_handlers_release(C, &win.modalhandlers);
      wm_window_events_release_all(&win);
      // Includes windows that a test opened, such as the preferences. The context is set to each
      // window before its screen is closed.
      for (wmWindow *w = static_cast<wmWindow *>(wm.windows.first); w; w = w->next) {
        if (w->screen) {
          CTX_set_window(C, w);
          ED_screen_close(C, w, w->screen);
        }
      }
      for (wmWindow *w = static_cast<wmWindow *>(wm.windows.first), *next; w; w = next) {
        // Read first, because w must not be touched after its release. The window win belongs to
        // the fixture, so it is skipped here and its OS window is disposed of below.
        next = w->next;
        if (w != &win) {
          QVI_list_unlink(&wm.windows, w);
          wm_window_release(C, &wm, w);
        }
      }
      // Takes the first timer each time; the removal unlinks it, which is what ends the loop.
      while (auto *timer = static_cast<wmTimer *>(wm.timers.first)) {
        WM_window_timer_remove(&wm, timer->window, timer);
      }
      if (win.wsyswin) {
        WSYS_api_window_dispose(WSYS_api_system_create(), static_cast<WSYS_IWindow *>(win.wsyswin));
        win.wsyswin = nullptr;
      }
      wm_window_system_dispose();
      MEM_free_block(win.eventstate);
      // Cleared so that ScreenTest::TearDown, which runs later, meets no dangling pointer.
      win.eventstate = nullptr;
      while (auto *kc = static_cast<wmKeyConfig *>(wm.keyconfigs.first)) {
        QVI_list_unlink(&wm.keyconfigs, kc);
        WM_keyconfig_destroy(kc);
      }
      WM_operator_stack_empty(C);
      QKE_report_list_clear(&wm.reports);
      WM_operatortypes_free_all();
      RNA_shutdown();
      // The tables go back only now, since the releases above may still call through the installed
      // hooks.
      ED_editor_hooks = saved_editor;
      ED_screen_hooks = saved_screen;
      WM_draw_hooks = saved_draw;
      WM_notifier_hooks = saved_notifier;
      WM_window_hooks = saved_window;
      WM_handler_hooks = saved_handler;
      WM_module_hooks = saved_module;
    }
    ScreenTest::TearDown();
    while (ID *id = static_cast<ID *>(bmain.scenes.first)) {
      QKE_id_free_from_list(&bmain.scenes, id);
    }
    /* The fixture's database is not destroyed through the kernel, which would drop its name
     * index (the screens' among them). */
    QKE_id_name_index_clear();
  }

  WSYS_IWindow *os() { return static_cast<WSYS_IWindow *>(win.wsyswin); }

  /* One round of the main loop without drawing: OS events, the event pass, and the rebuild a
   * notifier asked for. */
  void step()
  {
    WSYS_api_events_process(WSYS_api_system_create(), 0);
    WSYS_api_events_dispatch(WSYS_api_system_create());
    wm_timers_fire(C);
    WM_events_handle(C);
    // A screen notifier only sets the refresh flag, so several in one round cost a single rebuild.
    // The queue is emptied before that rebuild, so a notifier added by it would wait for the next
    // round.
    for (auto *n = static_cast<wmNoticeEntry *>(wm.queue.first); n; n = n->next) {
      if (n->category_part == NOTIFY_SCREEN && win.screen) {
        win.screen->do_refresh = 1;
      }
    }
    wm_notifier_queue_free(&wm);
    if (win.screen && win.screen->do_refresh) {
      ED_screen_rebuild(&wm, &win);
    }
  }
  // Returns true as soon as done holds and false when the rounds run out; the default 300 rounds
  // with 10 ms of sleep give it at least three seconds. The condition is asked after a step, so
  // one step runs even when it already holds. A condition that is constantly false simply runs the
  // loop for that many rounds.
  bool pump(const std::function<bool()> &done, int rounds = 300)
  {
    for (int i = 0; i < rounds; i++) {
      step();
      if (done()) {
        return true;
      }
      QVI_sleep_ms(10);
    }
    return false;
  }
  // XSync makes the server take the faked input before the queue is looked at. An empty queue can
  // also mean that nothing has arrived yet, so three more rounds follow, about 30 ms.
  void settle()
  {
    XSync(display, False);
    pump([&] { return win.queue.first == nullptr; }, 20);
    pump([] { return false; }, 3);
  }

  /* A new window may still be placed by the server: wait until its origin stays put. */
  void wait_until_placed()
  {
    // Start values that no window origin has, so the first reading counts as a move.
    int32_t last_x = INT32_MIN, last_y = INT32_MIN;
    int still = 0;
    pump([&] {
      int32_t x, y;
      WSYS_api_window_client_to_screen(os(), 0, 0, &x, &y);
      // Counts repeats: the sixth equal reading in a row brings it to 5 and ends the wait, and any
      // move starts it again at 0. Pointer positions are computed from this origin, so input sent
      // earlier could miss its target.
      still = (x == last_x && y == last_y) ? still + 1 : 0;
      last_x = x;
      last_y = y;
      return still >= 5;
    });
  }

  /* Window coordinates (y up) to the X pointer. */
  void move(int x, int y)
  {
    int32_t sx, sy;
    // The window system counts y from the top: with a height of 360, y = 150 becomes 209.
    WSYS_api_window_client_to_screen(os(), x, win.sizey - 1 - y, &sx, &sy);
    XTestFakeMotionEvent(display, -1, sx, sy, 0);
    XSync(display, False);
    // Waits for the position itself, because the queue may be empty while the motion is still on
    // its way.
    pump([&] { return win.eventstate->win_x == x && win.eventstate->win_y == y; });
    settle();
  }
  // Presses or releases the left button where the pointer is, so move has to come first.
  void button(bool press)
  {
    XTestFakeButtonEvent(display, 1, press ? True : False, 0);
    settle();
  }
  // Every part settles before the next, so the press is handled at the start point and the release
  // only after the motion. The motion is one jump, with no points in between.
  void drag(int x0, int y0, int x1, int y1)
  {
    move(x0, y0);
    button(true);
    move(x1, y1);
    button(false);
  }
  // Modifiers go down before the key and up after it, so the key's press is seen with them held.
  // With release false the key itself stays down while the modifiers are let go. The whole chord
  // is sent before the one settle.
  void key(KeySym sym, std::initializer_list<KeySym> modifiers = {}, bool release = true)
  {
    for (KeySym m : modifiers) {
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), True, 0);
    }
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), True, 0);
    if (release) {
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), False, 0);
    }
    for (KeySym m : modifiers) {
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), False, 0);
    }
    settle();
  }

  ScrArea *first_area() { return static_cast<ScrArea *>(win.screen->areabase.first); }
  /* Two areas: side by side with the edge at x ('v') or one above the other at y ('h'). */
  void two_areas(char dir, int at)
  {
    ScrArea *area = first_area();
    // The half is provisional; the new edge is moved to its exact place below.
    ASSERT_NE(screen_area_divide(&win, screen, area, dir, 0.5f), nullptr);
    // The new edge runs between v2 and v3 of the divided area for 'h' and between v1 and v2 for
    // 'v'. Both ends get the same y or x, or the edge would slant, and the rebuild then lays the
    // areas out from the moved vertices.
    ScrVert *a = dir == 'h' ? area->v2 : area->v1;
    ScrVert *b = dir == 'h' ? area->v3 : area->v2;
    a->vec[dir == 'h' ? 1 : 0] = b->vec[dir == 'h' ? 1 : 0] = short(at);
    ED_screen_rebuild(&wm, &win);
  }
  /* The interior edge's coordinate across its direction, -1 when none. */
  int edge_coordinate(char dir)
  {
    for (auto *v = static_cast<ScrVert *>(screen->vertbase.first); v; v = v->next) {
      const int other = dir == 'v' ? v->vec[1] : v->vec[0];
      const int mine = dir == 'v' ? v->vec[0] : v->vec[1];
      // Takes a vertex on the window's lower or left border that is not a corner. For 'v' with the
      // edge at 100, the vertex (100, 0) matches, while (0, 0) and (479, 0) do not.
      if (other == 0 && mine > 0 && mine < (dir == 'v' ? win.sizex - 1 : win.sizey - 1)) {
        return mine;
      }
    }
    return -1;
  }
};

TEST_F(RealScreen, ThePlayKeyStartsPlaybackAndStopsIt)
{
  const ScrArea *area = first_area();
  // Keys go to what lies under the pointer, so it is put in the middle of the area that takes the
  // frame keys.
  move((area->totrct.xmin + area->totrct.xmax) / 2, (area->totrct.ymin + area->totrct.ymax) / 2);
  ASSERT_EQ(screen->animtimer, nullptr);
  key(XK_a, {XK_Alt_L});
  ASSERT_NE(screen->animtimer, nullptr) << "Alt A plays";
  // Read after the key has settled, when the timer may already have stepped; the test therefore
  // waits for a change and not for a certain frame.
  const int start = scene->r.cfra;
  EXPECT_TRUE(pump([&] { return scene->r.cfra != start; })) << "the timer steps the frames";
  key(XK_a, {XK_Alt_L});
  EXPECT_EQ(screen->animtimer, nullptr) << "Alt A again stops";
  const int stopped_at = scene->r.cfra;
  EXPECT_NE(stopped_at, start) << "stops where it is";
  // Ten rounds, at least 100 ms, in which a timer still alive could step the frame.
  pump([] { return false; }, 10);
  EXPECT_EQ(scene->r.cfra, stopped_at);
}

TEST_F(RealScreen, CtrlUpMaximizesTheAreaAndBack)
{
  two_areas('v', 240);
  // The order in the list does not tell the side, so the left area is found by its v1 at x = 0.
  ScrArea *left = first_area()->v1->vec[0] == 0 ? first_area() : first_area()->next;
  move(100, 150);
  key(XK_Up, {XK_Control_L});
  // Maximizing shows an extra screen in the window and keeps the old one in the database, hence
  // the count of 2. Going back removes the extra one.
  ASSERT_NE(win.screen, screen);
  EXPECT_EQ(screen->full, 1);
  EXPECT_EQ(win.screen->full, 1);
  EXPECT_TRUE(left->flag & AREA_FLAG_MAXIMIZED);
  EXPECT_EQ(count(bmain.screens), 2);
  move(100, 150);
  key(XK_Down, {XK_Control_L});
  EXPECT_EQ(win.screen, screen);
  EXPECT_EQ(screen->full, 0);
  EXPECT_EQ(count(bmain.screens), 1);
  EXPECT_EQ(count(screen->areabase), 2);
}

TEST_F(RealScreen, CtrlRightSkipsTheScreenAnotherWindowShows)
{
  bScreen *other_window = ED_screen_create(&win, scene, "Shown elsewhere");
  bScreen *next = ED_screen_create(&win, scene, "Next");
  // The id 2 makes this screen count as shown by another window, though the test opens none; 0
  // leaves the next one free to be switched to.
  other_window->winid = 2;
  next->winid = 0;
  move(200, 150);
  key(XK_Right, {XK_Control_L});
  EXPECT_EQ(win.screen, next);
  move(200, 150);
  key(XK_Left, {XK_Control_L});
  EXPECT_EQ(win.screen, screen);
  other_window->winid = 0;
}

/* A corner drag becomes a split only past twelve pixels. */
TEST_F(RealScreen, ACornerDragOfThirteenPixelsSplitsAndTwelveDoesNot)
{
  // Both distances start from one undivided area: 12 leaves it whole, and 13 comes last because
  // its split stays.
  for (const auto &[distance, split] : {std::pair{12, false}, std::pair{13, true}}) {
    SCOPED_TRACE(distance);
    const ScrArea *area = first_area();
    // Four pixels in from the area's lower left corner, where a press begins a corner drag. The
    // drag is level, so the distance lies wholly in x.
    const int x = area->totrct.xmin + 4, y = area->totrct.ymin + 4;
    drag(x, y, x + distance, y);
    EXPECT_EQ(count(screen->areabase), split ? 2 : 1);
    // First equals last while the list holds at most one handler; an operator still running
    // modally would be a second one.
    EXPECT_EQ(win.modalhandlers.first, win.modalhandlers.last) << "only the keymap handler stays";
  }
}

// One case: the edge's direction, how far the pointer travels from 100, and the coordinate where
// the edge must end.
struct EdgeDrag {
  char dir;
  int delta;
  int end;
};

TEST_F(RealScreen, EdgesDraggedLandOnTheGridAndEscPutsThemBack)
{
  // The pointer stops at 107 and the upright edge lands at 104, behind it; it stops at 105 and the
  // level edge lands at 108, beyond it. The two directions thus do not share one rounding rule.
  for (const EdgeDrag &c : {EdgeDrag{'v', 7, 104}, EdgeDrag{'h', 5, 108}}) {
    SCOPED_TRACE(c.dir);
    // Joins what the previous case divided until first and last are the same area.
    while (screen->areabase.first != screen->areabase.last) {
      ScrArea *a = first_area(), *b = a->next;
      ASSERT_EQ(screen_area_merge(C, screen, a, b), 1);
    }
    ED_screen_rebuild(&wm, &win);
    two_areas(c.dir, 100);
    const int x = c.dir == 'v' ? 100 : 240, y = c.dir == 'v' ? 150 : 100;
    const int dx = c.dir == 'v' ? c.delta : 0, dy = c.dir == 'v' ? 0 : c.delta;
    drag(x, y, x + dx, y + dy);
    EXPECT_EQ(edge_coordinate(c.dir), c.end);

    const int at = c.end;
    const int ex = c.dir == 'v' ? at : x, ey = c.dir == 'v' ? y : at;
    move(ex, ey);
    button(true);
    // Three times the first travel, 21 or 15 pixels, so that the edge has to leave its grid place
    // before Esc is tried.
    move(ex + 3 * dx, ey + 3 * dy);
    EXPECT_NE(edge_coordinate(c.dir), at) << "the edge follows the pointer";
    key(XK_Escape);
    EXPECT_EQ(edge_coordinate(c.dir), at) << "Esc returns the edge";
    // Esc came while the button was still down; its release must find no drag left to finish.
    button(false);
    EXPECT_EQ(edge_coordinate(c.dir), at);
  }
}

TEST_F(RealScreen, AToolShelfDraggedUnder24PixelsHidesAndKeepsItsWidth)
{
  ScrArea *area = first_area();
  ARegion *shelf = screen_test_region_add(area, RGN_TYPE_TOOLS, RGN_ALIGN_LEFT);
  shelf->sizex = 120;
  /* Before the main region, which takes what the side regions leave. */
  QVI_list_unlink(&area->regionbase, shelf);
  QVI_list_insert_before(&area->regionbase, area->regionbase.last, shelf);
  ED_screen_rebuild(&wm, &win);
  ASSERT_EQ(shelf->winx, 120);
  // One pixel inside the shelf's right side, the side that moves for a region aligned left.
  const int edge = shelf->winrct.xmax - 1, y = (shelf->winrct.ymin + shelf->winrct.ymax) / 2;
  drag(edge, y, edge - 40, y);
  EXPECT_EQ(shelf->sizex, 80) << "wide enough: it follows";
  EXPECT_FALSE(shelf->flag & RGN_FLAG_HIDDEN);

  // The first drag moved the edge, so it is read again. From 80, a drag of 70 would leave 10
  // pixels, under the limit of 24.
  const int narrow_edge = shelf->winrct.xmax - 1;
  drag(narrow_edge, y, narrow_edge - 70, y);
  EXPECT_TRUE(shelf->flag & RGN_FLAG_HIDDEN);
  EXPECT_EQ(shelf->sizex, 80) << "the width is kept for the next time";
}

TEST_F(RealScreen, CtrlAltUOpensThePreferencesWindowAroundThePointer)
{
  move(450, 300);
  key(XK_u, {XK_Control_L, XK_Alt_L});
  ASSERT_EQ(count(wm.windows), 2);
  auto *prefs = static_cast<wmWindow *>(wm.windows.last);
  // On the screen the pointer is at 40 + 450 = 490 and 40 + 300 = 340; less half of 800 by 480,
  // the window starts at (90, 100).
  EXPECT_EQ(prefs->posx, 40 + 450 - 400);
  EXPECT_EQ(prefs->posy, 40 + 300 - 240);
  EXPECT_EQ(prefs->sizex, 800);
  EXPECT_EQ(prefs->sizey, 480);
  ASSERT_NE(prefs->screen, nullptr);
  EXPECT_EQ(prefs->screen->full, 3);
  auto *area = static_cast<ScrArea *>(prefs->screen->areabase.first);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->spacetype, SPACE_USERPREF);
  EXPECT_EQ(win.screen, screen) << "the main window keeps its screen";
}

TEST_F(RealScreen, ARightClickOnAHeaderOpensTheHeaderMenu)
{
  SpaceType *st = QKE_spacetype_find_by_id(SPACE_VIEW3D);
  // The flag sits on the shared region type, and the rebuild after it lets the existing header
  // region take up the header keymap.
  QKE_regiontype_find_by_id(st, RGN_TYPE_HEADER)->keymapflag = ED_KEYMAP_HEADER;
  ED_screen_rebuild(&wm, &win);
  ARegion *header = static_cast<ARegion *>(first_area()->regionbase.first);
  ASSERT_EQ(header->regiontype, RGN_TYPE_HEADER);
  move((header->winrct.xmin + header->winrct.xmax) / 2,
       (header->winrct.ymin + header->winrct.ymax) / 2);
  XTestFakeButtonEvent(display, 3, True, 0);
  XTestFakeButtonEvent(display, 3, False, 0);
  settle();
  /* The menu is a temporary region of the screen whose first button is its title. */
  auto *popup = static_cast<ARegion *>(win.screen->regionbase.last);
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->regiontype, RGN_TYPE_TEMPORARY);
  auto *block = static_cast<uiBlock *>(popup->uiblocks.first);
  ASSERT_NE(block, nullptr);
  auto *title = static_cast<uiBut *>(block->buttons.first);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->label, "Header");
  /* Closed as when the window goes, from within it: its screen lets go of the menu region. */
  CTX_set_window(C, &win);
  WM_handlers_release(C, &win.modalhandlers);
}

/* A popup at the mouse opened without an area (the start-up splash) is left on the screen the
 * window switches away from: it is never drawn again, and its handler took every key after. */
TEST_F(RealScreen, APopupOnTheScreenSwitchedFromIsCancelledAndKeysReachTheWindow)
{
  bScreen *next = ED_screen_create(&win, scene, "Next");
  next->winid = 0;
  move(200, 150);
  CTX_set_window(C, &win);
  CTX_set_area(C, nullptr);
  CTX_set_region(C, nullptr);
  ASSERT_NE(uiPupBlockOpen(
                C,
                [](bContext *C, ARegion *region, void *) {
                  uiBlock *block = uiBlockCreate(C, region, "popup", EMBOSS_MENU);
                  uiButDefine(block, BTYPE_MENUITEM, 1, "Item", 0, 0, 100, 20, nullptr, 0, 0,
                              0, 0, "");
                  return block;
                },
                nullptr),
            nullptr);
  ASSERT_EQ(count(screen->regionbase), 1);

  ED_screen_switch(C, next);
  ASSERT_EQ(win.screen, next);
  EXPECT_EQ(count(screen->regionbase), 0) << "the popup went with its screen";
  move(200, 150);
  key(XK_Left, {XK_Control_L});
  EXPECT_EQ(win.screen, screen) << "the screen keys are answered again";
}

TEST_F(RealScreen, AScreenshotReadsTheWindowsPixels)
{
  IMB_library_init();
  WSYS_api_window_drawing_context_activate(os());
  // A scissor left on would confine the clear to a part of the window.
  glDisable(GL_SCISSOR_TEST);
  /* What the window shows: the front buffer, which the screenshot reads. */
  glDrawBuffer(GL_FRONT);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  glDrawBuffer(GL_BACK);

  std::string pattern = (fs::temp_directory_path() / "qv_shot_XXXXXX").string();
  // mkdtemp writes the final name into the string in place, so dir may be taken from it only
  // afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
  const fs::path dir = pattern;
  const std::string path = (dir / "shot.png").string();
  // PNG keeps colours without loss, so the pixels can be compared with exactly 0 and 255.
  scene->r.imtype = QKE_IMTYPE_PNG;
  CTX_set_window(C, &win);
  wmOperator *op = wm_operator_instance_create(
      &wm, WM_operatortype_lookup_silent("SCREEN_OT_screenshot"), nullptr, nullptr);
  RNA_string_set(op->ptr, "path", path.c_str());
  const int result = op->type->on_invoke(C, op, win.eventstate);
  WM_operator_release(op);
  EXPECT_TRUE(result & OPERATOR_FINISHED) << result;

  ImBuf *ibuf = IMB_imbuf_load_file(path.c_str(), 0);
  ASSERT_NE(ibuf, nullptr) << path;
  EXPECT_EQ(ibuf->width, win.sizex);
  EXPECT_EQ(ibuf->height, win.sizey);
  ASSERT_NE(ibuf->byte_pixels, nullptr);
  const auto *px = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  // The first pixel, one in the middle and the last; at 480 by 360 these are the indices 0, 86407
  // and 172799.
  for (size_t at : {size_t(0), size_t(ibuf->width) * size_t(ibuf->height) / 2 + 7,
                    size_t(ibuf->width) * size_t(ibuf->height) - 1}) {
    EXPECT_EQ(px[4 * at + 0], 0) << at;
    EXPECT_EQ(px[4 * at + 1], 255) << at;
    EXPECT_EQ(px[4 * at + 2], 0) << at;
  }
  IMB_imbuf_release(ibuf);
  fs::remove_all(dir);
  IMB_library_exit();
}

} // namespace
