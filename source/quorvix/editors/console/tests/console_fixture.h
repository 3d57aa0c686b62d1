/* A context whose area shows a new console space, with the console's operators registered and
 * stand-ins for the script operators that record what they were asked to run. */
#pragma once

#include "console_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/* Gives a console test a context built from plain members instead of a running program: window
   manager, window, screen, area and region are linked by hand around one new console space. SetUp
   registers the operators before a test asks for one; op() then makes an instance, the test sets
   its properties, and exec() calls its exec callback directly, without the poll. Results are read
   from the static executed list and from history(), scrollback() and input(). TearDown has to keep
   its order, because operators point at their types and the space is still read while it is taken
   apart. */
class ConsoleTest : public ::testing::Test
{
protected:
  /* Static because the operator callbacks are plain functions with no fixture to reach; SetUp
     empties it so that one test's lines do not show up in the next. */
  static inline std::vector<std::string> executed;
  static inline int banners = 0;

  bContext *C = nullptr;
  CTX_ServiceHooks saved{};
  wmWindowManager wm{};
  wmWindow win{};
  bScreen screen{};
  ScrArea area{};
  ARegion region{};
  SpaceConsole *sc = nullptr;
  ReportList *reports = nullptr;
  std::vector<wmOperator *> ops;

  /* Runs the input line as the interface script does: the line goes to the scrollback and a
   * new empty input line follows. */
  static int execute_standin(bContext *C, wmOperator *)
  {
    SpaceConsole *sc = console_space_of_context(C);
    ConsoleLine *input = console_input_line_ensure(sc);
    executed.emplace_back(input->line);
    console_scrollback_append(sc, input->line, CONSOLE_LINE_INPUT);
    console_history_add(sc, nullptr);
    return OPERATOR_FINISHED;
  }
  static int banner_standin(bContext *, wmOperator *)
  {
    banners++;
    return OPERATOR_FINISHED;
  }

  void SetUp() override
  {
    executed.clear();
    banners = 0;
    RNA_init();
    console_operatortypes();
    WM_operatortype_register([](wmOperatorType *ot) {
      ot->idname = "CONSOLE_OT_execute";
      ot->ui_name = "Execute";
      ot->on_exec = execute_standin;
    });
    WM_operatortype_register([](wmOperatorType *ot) {
      ot->idname = "CONSOLE_OT_banner";
      ot->ui_name = "Banner";
      ot->on_exec = banner_standin;
    });
    saved = CTX_hooks;
    C = CTX_create();
    QKE_report_list_init(&wm.reports, RPT_STORE);
    reports = &wm.reports;
    CTX_set_window_manager(C, &wm);
    win.screen = &screen;
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    sc = reinterpret_cast<SpaceConsole *>(console_space_new(nullptr));
    area.spacetype = SPACE_CONSOLE;
    QVI_list_push_back(&area.spacedata, sc);
    CTX_set_area(C, &area);
    region.winx = 400;
    region.winy = 300;
    /* The view starts at 0 and is as high as the region, so tests can pass region pixels with no
       vertical scroll or scale to allow for. */
    region.v2d.cur.ymin = 0;
    region.v2d.cur.ymax = 300;
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    for (wmOperator *op : ops) {
      WM_operator_release(op);
    }
    /* This empties the space but leaves its regions and the struct itself; the regions go next and
       the struct last, since regionbase is a part of it. */
    console_space_free(reinterpret_cast<SpaceLink *>(sc));
    QVI_list_free_links(&sc->regionbase);
    MEM_free_block(sc);
    QKE_report_list_clear(&wm.reports);
    WM_operatortypes_free_all();
    RNA_shutdown();
    CTX_set_area(C, nullptr);
    CTX_free(C);
    CTX_hooks = saved;
  }

  wmOperator *op(const char *idname)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr) << idname;
    if (!ot) {
      return nullptr;
    }
    wmOperator *made = wm_operator_instance_create(&wm, ot, nullptr, nullptr);
    ops.push_back(made);
    return made;
  }
  int exec(wmOperator *o) { return o ? o->type->on_exec(C, o) : 0; }

  /* Oldest first. The last entry is the line being edited, so after cycling it can repeat the
     entry before it. */
  std::vector<std::string> history() const
  {
    std::vector<std::string> out;
    for (auto *l = static_cast<ConsoleLine *>(sc->history.first); l; l = l->next) {
      out.emplace_back(l->line);
    }
    return out;
  }
  std::vector<std::string> scrollback() const
  {
    std::vector<std::string> out;
    for (auto *l = static_cast<ConsoleLine *>(sc->scrollback.first); l; l = l->next) {
      out.emplace_back(l->line);
    }
    return out;
  }
  std::string input() { return console_input_line_ensure(sc)->line; }
  void history_of(std::initializer_list<const char *> lines)
  {
    for (const char *l : lines) {
      console_history_add_string(sc, const_cast<char *>(l), false);
    }
  }
  /* New reports go to the end of the list, so its last one is the report just made; tests set its
     flag through the result. */
  Report *report(ReportType type, const char *message)
  {
    QKE_report_list_add(reports, type, message);
    return static_cast<Report *>(reports->list.last);
  }
};
