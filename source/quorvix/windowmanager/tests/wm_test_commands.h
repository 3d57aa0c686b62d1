/* A window manager with one window in a fresh temporary home, with the window manager's own
 * operator types registered, for tests that run its commands. */
#pragma once

#include "WM_builtin_operators.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "windowmanager_types.h"

#include "wm_test_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

/* Runs window manager operators against one window, so that a test can inspect the properties,
   reports and handlers they leave behind. A test calls commands_setup first, builds operators with
   make, and ends with commands_teardown, which releases the operators collected in ops. Setup
   swaps in a file browser callback and enters a temporary home. Teardown puts the callback back
   but does not leave the home, which stays with the caller. */
struct WmCommandsTest : testing::Test {
  WmTestHome test_home;
  std::filesystem::path home;
  bContext *C = nullptr;
  wmWindowManager wm = {};
  wmWindow *win = nullptr;
  std::vector<wmOperator *> ops;

  WM_HandlerHooks saved_handler_hooks = {};

  /* Stands in for the file browser, so that operators open it instead of refusing. */
  static int browser_stand_in(wmHandlerEntry *, bContext *, ListBase *, wmEvent *)
  {
    return WM_HANDLER_CONTINUE;
  }

  void commands_setup(const char *prefix)
  {
    saved_handler_hooks = WM_handler_hooks;
    WM_handler_hooks.file_browser_call = browser_stand_in;
    test_home.enter(prefix);
    home = test_home.home;
    RNA_init();
    wm_operatortypes_register();
    C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
    CTX_set_window_manager(C, &wm);
    win = wm_window_create(C);
    win->eventstate = MEM_calloc_struct<wmEvent>("window event state");
    CTX_set_window(C, win);
  }
  /* Frees what the commands made; the main database stays for the caller. */
  void commands_teardown()
  {
    /* Handlers go first because they can point at an operator through run_operator, and the
       operators are released just below. */
    QVI_list_free_links(&win->modalhandlers);
    for (wmOperator *op : ops) {
      WM_operator_release(op);
    }
    QVI_list_unlink(&wm.windows, win);
    wm_window_release(C, &wm, win);
    wm_notifier_queue_free(&wm);
    CTX_free(C);
    WM_operatortypes_free_all();
    RNA_shutdown();
    WM_handler_hooks = saved_handler_hooks;
  }
  wmOperator *make(const char *idname)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr) << idname;
    wmOperator *op = wm_operator_instance_create(&wm, ot, nullptr, nullptr);
    ops.push_back(op);
    return op;
  }
  static std::string string_of(wmOperator *op, const char *name)
  {
    char value[256];
    RNA_string_get(op->ptr, name, value);
    return value;
  }
  static std::string first_report(wmOperator *op)
  {
    auto *report = static_cast<Report *>(op->reports->list.first);
    return report ? report->message : "";
  }
  bool file_browser_opened(wmOperator *op)
  {
    /* Opening shows in two places, and both must name op: a file select handler at the head of the
       modal list and an EVT_FILESELECT event at the tail of the window's queue. */
    auto *h = static_cast<wmHandlerEntry *>(win->modalhandlers.first);
    auto *e = static_cast<wmEvent *>(win->queue.last);
    return h && h->handler_kind == WM_HANDLER_FILESELECT && h->run_operator == op && e &&
           e->kind == EVT_FILESELECT && e->data == op;
  }
};
