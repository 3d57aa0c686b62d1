/* The redraw timer's repetitions and report, the memory statistics, and the menu invoke of
 * operators with an enum menu property. */

#include "WM_builtin_operators.h"
#include "WM_draw_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace
{

/* Whether `text` has the shape of `pattern`, where '*' stands for one or more digits and '?' for
 * exactly one; the report's figures vary, its wording does not. */
bool matches_shape(const std::string &text, const char *pattern)
{
  size_t i = 0;
  for (const char *p = pattern; *p; p++) {
    const auto digit = [&] { return i < text.size() && std::isdigit((unsigned char)text[i]); };
    if (*p == '*' || *p == '?') {
      if (!digit()) {
        return false;
      }
      i++;
      while (*p == '*' && digit()) {
        i++;
      }
    } else if (i >= text.size() || text[i++] != *p) {
      return false;
    }
  }
  return i == text.size();
}

// The hook lambdas capture nothing and count through these globals, which SetUp sets back to zero
// for each test.
int g_region_draws = 0;
int g_menus = 0;

// The manager, screen, area and region are members of the fixture; the window alone comes from
// wm_window_create. The lists link straight to the members, so TearDown detaches the window before
// releasing it.
struct RedrawTimer : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  bScreen screen = {};
  ScrArea area = {};
  ARegion region = {};
  wmWindow *win = nullptr;
  WM_DrawHooks saved_draw = {};
  WM_PopupHooks saved_popup = {};
  ReportList reports = {};

  void SetUp() override
  {
    RNA_init();
    wm_operatortypes_register();
    saved_draw = WM_draw_hooks;
    saved_popup = WM_popup_hooks;
    g_region_draws = g_menus = 0;
    WM_draw_hooks.region_draw = [](bContext *, ARegion *) { g_region_draws++; };
    WM_popup_hooks.enum_menu = [](bContext *, wmOperator *, const char *, PropertyRNA *) {
      g_menus++;
    };
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    win = wm_window_create(C);
    win->screen = &screen;
    // A sub-window id other than zero makes the window redraw include this region.
    region.swinid = 2;
    QVI_list_push_back(&area.regionbase, &region);
    QVI_list_push_back(&screen.areabase, &area);
    CTX_set_window(C, win);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    QKE_report_list_init(&reports, RPT_STORE);
  }
  void TearDown() override
  {
    QKE_report_list_clear(&reports);
    // The screen belongs to the fixture, so the window lets go of it before it is released.
    win->screen = nullptr;
    QVI_list_unlink(&wm.windows, win);
    wm_window_release(C, &wm, win);
    CTX_free(C);
    WM_draw_hooks = saved_draw;
    WM_popup_hooks = saved_popup;
    WM_operatortypes_free_all();
    RNA_shutdown();
  }

  wmOperator *make()
  {
    return wm_operator_instance_create(&wm, WM_operatortype_lookup_silent("WM_OT_redraw_timer"),
                                       nullptr, &reports);
  }
  // Calls on_exec directly, so no menu is involved, and returns the message of the newest report.
  // Reports pile up in the list during a test, hence the last one is read; without a report the
  // result is an empty string.
  std::string run(const char *type_name, int iterations)
  {
    wmOperator *op = make();
    RNA_enum_set_identifier(op->ptr, "type", type_name);
    RNA_int_set(op->ptr, "iterations", iterations);
    EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_FINISHED);
    WM_operator_release(op);
    auto *report = static_cast<Report *>(reports.list.last);
    EXPECT_NE(report, nullptr);
    EXPECT_EQ(report ? report->type : 0, RPT_WARNING);
    return report ? report->message : "";
  }
};

TEST_F(RedrawTimer, DrawRegionReportsTheTotalAndTheAverage)
{
  const std::string text = run("DRAW", 10);
  EXPECT_EQ(g_region_draws, 10);
  EXPECT_TRUE(matches_shape(text, "10 x Draw Region: *.?? ms,  average: *.????")) << text;
}

TEST_F(RedrawTimer, DrawWindowDrawsEveryRegionWithASubWindow)
{
  // Its swinid stays 0, so three iterations over two regions give 3 draws and not 6. The context
  // must also have the fixture's region again afterwards.
  ARegion without = {};
  QVI_list_push_back(&area.regionbase, &without);
  const std::string text = run("DRAW_WIN", 3);
  EXPECT_EQ(g_region_draws, 3);
  EXPECT_EQ(CTX_get_region(C), &region);
  EXPECT_EQ(text.rfind("3 x Draw Window: ", 0), 0u) << text;
  // The region is a local, so it leaves the fixture's list before it goes out of scope.
  QVI_list_unlink(&area.regionbase, &without);
}

TEST_F(RedrawTimer, AnimationStepsEndOnTheStartFrame)
{
  auto *scene = MEM_calloc_struct<Scene>("scene");
  // Ten steps have to move away from frame 7 and come back to it.
  scene->r.cfra = 7;
  CTX_set_scene(C, scene);
  const std::string text = run("ANIM_STEP", 10);
  EXPECT_EQ(scene->r.cfra, 7);
  EXPECT_EQ(text.rfind("10 x Animation Steps: ", 0), 0u) << text;
  // The context drops the scene before its memory goes. QKE_scene_free is followed by
  // MEM_free_block for the struct itself.
  CTX_set_scene(C, nullptr);
  QKE_scene_free(scene);
  MEM_free_block(scene);
}

TEST_F(RedrawTimer, TheMenuOpensUnlessTheTypeWasGiven)
{
  wmOperator *op = make();
  // With no type set the menu opens once and nothing is drawn. Once a type is set, the same call
  // runs the operator at once: two draws, and the menu count stays at 1.
  EXPECT_EQ(WM_menu_invoke(C, op, nullptr), OPERATOR_CANCELLED);
  EXPECT_EQ(g_menus, 1);
  EXPECT_EQ(g_region_draws, 0);
  RNA_enum_set_identifier(op->ptr, "type", "DRAW");
  RNA_int_set(op->ptr, "iterations", 2);
  EXPECT_EQ(WM_menu_invoke(C, op, nullptr), OPERATOR_FINISHED);
  EXPECT_EQ(g_menus, 1);
  EXPECT_EQ(g_region_draws, 2);
  WM_operator_release(op);
}

TEST_F(RedrawTimer, MenuInvokeWithoutAnEnumPropertyOpensNothing)
{
  wmOperator *op = make();
  // The type outlives this operator, so its menu property is kept here and put back after the
  // call.
  PropertyRNA *saved = op->type->menu_prop;
  op->type->menu_prop = nullptr;
  testing::internal::CaptureStdout();
  EXPECT_EQ(WM_menu_invoke(C, op, nullptr), OPERATOR_CANCELLED);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WM_menu_invoke: WM_OT_redraw_timer has no enum property set\n");
  op->type->menu_prop = saved;
  EXPECT_EQ(g_menus, 0);
  WM_operator_release(op);
}

} // namespace
