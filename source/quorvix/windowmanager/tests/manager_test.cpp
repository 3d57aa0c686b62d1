/* The window manager block: taking it into the context, the background rule, the default one,
 * its release, and the window sizes reset. */

#include "WM_api.h"
#include "WM_hooks.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_window_api.h"
#include "wm_intern.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_screen.h"
#include "userdef_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "screen_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Counts how often the screens set-up hook has run; SetUp puts it back to 0.
int g_screens_init = 0;
void count_screens_init(bContext *)
{
  g_screens_init++;
}

struct Manager : testing::Test {
  bContext *C = nullptr;
  WM_ModuleHooks saved = {};

  void SetUp() override
  {
    // The hooks are global and a test may replace one, so the whole table is kept here and put
    // back in TearDown.
    saved = WM_module_hooks;
    QKE_globals_init();
    QKE_kernel_init();
    wm_manager_free_callback_install();
    wm_placeholder_spacetypes_register();
    C = CTX_create();
    // The context and the globals share one main, so a manager made through the context can also
    // be reached through QKE_globals.main.
    CTX_set_main(C, QKE_globals.main);
    g_screens_init = 0;
  }
  void TearDown() override
  {
    // The context refers to the main and goes first. The pointer is then cleared, since the
    // globals outlive the fixture.
    CTX_free(C);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    QKE_spacetypes_free();
    WM_module_hooks = saved;
    QKE_globals.background = 0;
  }
};

TEST_F(Manager, DefaultManagerHasOneWindowOnTheContextScreen)
{
  bScreen *screen = wm_screen_default_create(QKE_globals.main, "Default", nullptr);
  // Must come before the manager is made: its window takes the screen from the context.
  CTX_set_screen(C, screen);
  wmWindowManager *wm = wm_manager_create_default(C);
  ASSERT_NE(wm, nullptr);
  EXPECT_STREQ(wm->id.name, "WMWinMan");
  EXPECT_EQ(CTX_get_window_manager(C), wm);
  ASSERT_EQ(QVI_list_count(&wm->windows), 1);
  const wmWindow *win = static_cast<const wmWindow *>(wm->windows.first);
  EXPECT_EQ(win->winid, 1);
  EXPECT_EQ(win->screen, screen);
  EXPECT_EQ(win->drawmethod, -1);
  EXPECT_STREQ(win->screenname, "Default");
  // Window and screen refer to each other, the window by pointer and the screen by the window's
  // id, here 1 for the first window.
  EXPECT_EQ(screen->winid, 1);
  EXPECT_EQ(wm->winactive, win);
  EXPECT_EQ(wm->windrawable, win);
  EXPECT_EQ(wm->file_saved, 1);
}

TEST_F(Manager, EnsureTakesTheDocumentsManagerButSetsNothingUpInBackground)
{
  WM_module_hooks.screens_init = count_screens_init;
  wm_manager_create_default(C);
  wmWindowManager *wm = CTX_get_window_manager(C);
  // With the context emptied, the next call has to find the manager in the main's list.
  CTX_set_window_manager(C, nullptr);

  QKE_globals.background = 1;
  // In background mode the manager is put into the context, but the set-up stops there: the
  // initialized bits stay 0 and the hook is not called.
  WM_manager_ensure(C);
  EXPECT_EQ(CTX_get_window_manager(C), wm);
  EXPECT_EQ(wm->initialized, 0);
  EXPECT_EQ(g_screens_init, 0);

  QKE_globals.background = 0;
  WM_manager_ensure(C);
  // The second call sees the bits left by the first and does nothing more, so the hook's count
  // stays at 1.
  WM_manager_ensure(C);
  EXPECT_EQ(g_screens_init, 1) << "set up once, cheap afterwards";
  EXPECT_TRUE(wm->initialized & WM_INIT_WINDOW);
}

TEST_F(Manager, EnsureWithoutAnyManagerLeavesTheContextEmpty)
{
  // No manager is created on the way; a caller has to be ready for null afterwards.
  WM_manager_ensure(C);
  EXPECT_EQ(CTX_get_window_manager(C), nullptr);
}

TEST_F(Manager, KeymapsAreFilledOnlyOnceScriptingIsReady)
{
  wmWindowManager *wm = wm_manager_create_default(C);
  // Scripting has not started yet, so the configuration is created but left without keymaps, and
  // the keymap bit stays off so that a later call can fill it.
  WM_keyconfig_setup(C);
  ASSERT_NE(wm->defaultconf, nullptr);
  EXPECT_STREQ(wm->defaultconf->idname, "Quorvix");
  EXPECT_EQ(wm->defaultconf->keymaps.first, nullptr);
  EXPECT_FALSE(wm->initialized & WM_INIT_KEYMAP);
  CTX_set_script_started(C, 1);
  WM_keyconfig_setup(C);
  // Taken after the first filling; a third call must leave this number as it is instead of adding
  // the keymaps again.
  const int filled = QVI_list_count(&wm->defaultconf->keymaps);
  bool has_window_map = false;
  for (auto *km = static_cast<wmKeyMap *>(wm->defaultconf->keymaps.first); km; km = km->next) {
    has_window_map |= std::strcmp(km->idname, "Window") == 0;
  }
  EXPECT_TRUE(has_window_map);
  WM_keyconfig_setup(C);
  EXPECT_EQ(QVI_list_count(&wm->defaultconf->keymaps), filled) << "filled once";
  EXPECT_TRUE(wm->initialized & WM_INIT_KEYMAP);
}

std::vector<std::string> g_calls;
// The window that was in the context when the operator ran.
wmWindow *g_call_window = nullptr;
// One definition serves several operators, with the name passed as the registration data. Each
// callback notes the name and the way it was called, so a test can tell invoke from exec.
void define_start_up_operator(wmOperatorType *ot, void *idname)
{
  // The pointer itself is stored, so the name must live as long as the type; the callers pass
  // string literals.
  ot->idname = static_cast<const char *>(idname);
  ot->ui_name = ot->idname;
  ot->on_invoke = [](bContext *C, wmOperator *op, const wmEvent *) {
    g_calls.push_back(std::string(op->type->idname) + " invoke");
    g_call_window = CTX_get_window(C);
    // The cast makes the lambda return int, the type the callback field expects.
    return int(OPERATOR_FINISHED);
  };
  ot->on_exec = [](bContext *C, wmOperator *op) {
    g_calls.push_back(std::string(op->type->idname) + " exec");
    g_call_window = CTX_get_window(C);
    return int(OPERATOR_FINISHED);
  };
}

TEST_F(Manager, SplashAndGameStartCallTheirOperatorsOnTheFirstWindow)
{
  const int saved_uiflag = QKE_userdef.uiflag;
  WM_operatortype_register_with_data(define_start_up_operator, (void *)"WM_OT_splash");
  WM_operatortype_register_with_data(define_start_up_operator, (void *)"VIEW3D_OT_game_start");
  wmWindowManager *wm = wm_manager_create_default(C);
  wmWindow *first = static_cast<wmWindow *>(wm->windows.first);
  // Lent to the window for the calls and taken away again below, before it goes out of scope.
  wmEvent eventstate = {};
  first->eventstate = &eventstate;
  // With no window in the context, the splash has to pick the manager's first one by itself.
  CTX_set_window(C, nullptr);
  g_calls.clear();
  wm_splash_show(C);
  EXPECT_EQ(g_call_window, first);
  EXPECT_EQ(CTX_get_window(C), nullptr) << "the context's window is given back";
  wm_game_autostart(C);
  // This bit turns the splash off, so the next call adds nothing and the list ends with two
  // entries: one invoke and one exec.
  QKE_userdef.uiflag |= 0x8000000;
  wm_splash_show(C);
  QKE_userdef.uiflag = saved_uiflag;
  first->eventstate = nullptr;
  WM_operatortypes_free_all();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"WM_OT_splash invoke", "VIEW3D_OT_game_start exec"}));
}

TEST_F(Manager, WindowSizesResetToZero)
{
  wmWindowManager *wm = wm_manager_create_default(C);
  wmWindow *win = static_cast<wmWindow *>(wm->windows.first);
  win->posx = 10;
  win->sizex = 640;
  win->sizey = 480;
  // Position and size are both cleared: 10, 640 and 480 all become 0.
  wm_window_sizes_reset(C);
  EXPECT_EQ(win->posx, 0);
  EXPECT_EQ(win->sizex, 0);
  EXPECT_EQ(win->sizey, 0);
}

/* A document read brings its own window manager; the key configurations are the program's: the
 * one a script made goes on with its items, and its key still runs its operator; the default one
 * is built anew. */
TEST_F(Manager, ADocumentReadKeepsTheUsersKeyConfigurations)
{
  // The test changes the global choice of configuration, so the whole field is saved and written
  // back at the end.
  char saved_keyconfig[sizeof(QKE_userdef.keyconfigstr)];
  std::memcpy(saved_keyconfig, QKE_userdef.keyconfigstr, sizeof(saved_keyconfig));
  WM_operatortype_register_with_data(define_start_up_operator, (void *)"TEST_OT_mine");
  // Needed for the set-up below to fill the default keymaps instead of leaving them empty.
  CTX_set_script_started(C, 1);
  wmWindowManager *old_wm = wm_manager_create_default(C);
  WM_keyconfig_setup(C);
  wmKeyConfig *mine = WM_keyconfig_create_user(old_wm, "Mine");
  WM_keymap_item_add(WM_keymap_ensure(mine, "Window", 0, 0), "TEST_OT_mine", F5, WM_EVENT_PRESS,
                     0, 0);
  std::strcpy(QKE_userdef.keyconfigstr, "Mine");

  ListBase old_managers;
  // Moves the present managers out of the main into old_managers, which makes room for the new
  // one. It must be paired with wm_window_match_finish, which empties that list again.
  wm_window_match_prepare(C, &old_managers);
  wmWindowManager *wm = wm_manager_create_default(C); /* the read document's */
  wm_window_match_finish(C, &old_managers);
  EXPECT_EQ(old_managers.first, nullptr);
  // The same pointer, so the configuration was moved and not copied; its items and their settings
  // came along untouched.
  EXPECT_EQ(WM_keyconfig_find(&wm->keyconfigs, "Mine"), mine);
  EXPECT_EQ(wm->defaultconf, nullptr) << "the default configuration is not carried over";
  WM_keyconfig_setup(C);
  ASSERT_NE(wm->defaultconf, nullptr);
  // The user's configuration and the default one just built again.
  EXPECT_EQ(QVI_list_count(&wm->keyconfigs), 2);

  wmWindow *win = static_cast<wmWindow *>(wm->windows.first);
  wmEvent eventstate = {};
  win->eventstate = &eventstate;
  CTX_set_window(C, win);
  // Binds the window to the default keymaps. "Mine" is reached when the event comes, through the
  // active configuration's name.
  wm_window_keymap_handlers_add(wm, win);
  wmEvent press = {};
  press.kind = F5;
  press.state = WM_EVENT_PRESS;
  g_calls.clear();
  // F5 is found in the Window keymap of "Mine" and runs its operator by invoke, which proves that
  // the moved items still work.
  wm_handlers_process(C, &press, &win->handlers);
  EXPECT_EQ(g_calls, std::vector<std::string>{"TEST_OT_mine invoke"});

  // The handlers and the event pointer are cleared before the manager is released, since the event
  // lives on the stack.
  WM_handlers_release(C, &win->handlers);
  WM_handlers_release(C, &win->modalhandlers);
  win->eventstate = nullptr;
  CTX_set_window(C, nullptr);
  wm_manager_release_all(C, &QKE_globals.main->window_managers);
  WM_operatortypes_free_all();
  std::memcpy(QKE_userdef.keyconfigstr, saved_keyconfig, sizeof(saved_keyconfig));
}

TEST_F(Manager, ReleaseFreesTheWindowsAndClearsTheContext)
{
  wmWindowManager *wm = wm_manager_create_default(C);
  // Releasing the whole list also empties the context, which would otherwise hold a dead pointer
  // when TearDown frees it.
  wm_manager_release_all(C, &QKE_globals.main->window_managers);
  EXPECT_EQ(CTX_get_window_manager(C), nullptr);
  EXPECT_EQ(QKE_globals.main->window_managers.first, nullptr);
  (void)wm;
}

} // namespace
