/* The region, screen, scene and history operators: quad view on and off, flipping regions, the
 * header's menu, cycling screens, restoring a maximized area, the notifiers of screen and scene
 * additions and deletions, and repeating registered operators. */

#include "ED_screen_hooks.h"
#include "ED_screen_operators.h"
#include "screen_test_fixture.h"

#include "UI_interface.h"

#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "QKE_report.h"
#include "QKE_scene.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include <string>
#include <vector>

namespace
{

/* The popup menu an invoke opened, closed again: the title, then one line per item (the
 * operator's name, and the index it repeats), and "open"; empty when no menu opened. */
std::vector<std::string> opened_menu(bContext *C, wmWindow *win)
{
  // Only the last region of the screen is looked at. Unless it is a temporary one, no menu counts
  // as open and the empty list is returned.
  std::vector<std::string> lines;
  auto *region = static_cast<ARegion *>(win->screen ? win->screen->regionbase.last : nullptr);
  if (!region || region->regiontype != RGN_TYPE_TEMPORARY) {
    return lines;
  }
  for (auto *block = static_cast<uiBlock *>(region->uiblocks.first); block; block = block->next) {
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (but->type == BTYPE_SEPARATOR) {
        lines.emplace_back("separator");
      }
      else if (but->op_type) {
        std::string line = std::string(but->label) + " " + but->op_type->idname;
        // The index is added only when the item's properties define one. Flip items therefore end
        // at the operator name, while a history item reads "Gamma SCREEN_OT_repeat_history
        // index=2".
        if (but->op_props && RNA_struct_lookup_property(but->op_props, "index")) {
          line += " index=" + std::to_string(RNA_int_get(but->op_props, "index"));
        }
        lines.push_back(line);
      }
      else if (but->type == BTYPE_LABEL && lines.empty()) {
        // A label counts as the title only while nothing has been collected yet, so labels further
        // down the menu are left out.
        lines.push_back(std::string("title ") + but->label);
      }
    }
  }
  // The closing mark keeps a menu without any items distinguishable from no menu at all.
  lines.emplace_back("open");
  /* Closed as when its window goes: the window's handlers release the popup's. */
  WM_handlers_release(C, &win->modalhandlers);
  return lines;
}

// Runs of counted_exec, shared by the three test operators. Tests set it back to 0 just before the
// call they measure, because the preparing runs count too.
int g_counted = 0;
int counted_exec(bContext *, wmOperator *)
{
  g_counted++;
  return OPERATOR_FINISHED;
}
// Registration takes a bare function, so the number that tells the operators apart is a template
// argument and each N yields its own function. N = 1, Beta, is the only one that also has the undo
// flag, which the redo test depends on.
template <int N> void define_counted(wmOperatorType *ot)
{
  static const char *const names[] = {"Alpha", "Beta", "Gamma"};
  static const char *const ids[] = {"TEST_OT_alpha", "TEST_OT_beta", "TEST_OT_gamma"};
  ot->ui_name = names[N];
  ot->idname = ids[N];
  ot->on_exec = counted_exec;
  ot->flag = N == 1 ? OPTYPE_REGISTER | OPTYPE_UNDO : OPTYPE_REGISTER;
}

// Written by the popup hook of the redo test. The hook's lambda captures nothing, so what it saw
// has to pass through globals. The operator is only pointed at, not owned.
wmOperator *g_redo_popup = nullptr;
std::string g_redo_block;

// One entry per call of the single user hook: the scene it was given and its full argument.
std::vector<std::pair<Scene *, bool>> g_single_user;

// Frees the view data that view3d_screen() or a quad split hangs on a main region, and clears the
// pointer so that the region keeps no stale reference.
void free_view_state(ARegion *region)
{
  MEM_free_block(region->regiondata);
  region->regiondata = nullptr;
}

// Base of the operator tests. It adds registered operator types, an event state and a set of owned
// operator instances to the screen fixture, and calls the operators' callbacks directly, so that
// return values, reports and queued notifiers can be checked one by one.
class ScreenOperators : public ScreenTest
{
protected:
  bScreen *screen = nullptr;
  wmEvent state = {};
  // Instances created by make(). They stay alive until TearDown() so that a test can still read an
  // operator's reports after running it.
  std::vector<wmOperator *> ops;
  // The hooks are global, so a test may replace one freely: TearDown() puts this copy back.
  ED_ScreenHooks saved_screen_hooks = {};

  void SetUp() override
  {
    ScreenTest::SetUp();
    // RNA is started before the operator types are registered, and TearDown() shuts it down only
    // after they are freed.
    RNA_init();
    ED_operatortypes_screen();
    // The free callback is set on the shared 3D view region type, so it holds for the main region
    // of each screen these tests build.
    QKE_regiontype_find_by_id(QKE_spacetype_find_by_id(SPACE_VIEW3D), RGN_TYPE_WINDOW)->free =
        free_view_state;
    win.eventstate = &state;
    saved_screen_hooks = ED_screen_hooks;
    g_counted = 0;
    g_redo_popup = nullptr;
    g_single_user.clear();
  }
  // Undoes the setup from the inside out: hooks, operators, reports and events go first, then the
  // operator types, then RNA, then the scenes, and the base fixture last.
  void TearDown() override
  {
    ED_screen_hooks = saved_screen_hooks;
    // Each instance points to its type, so the instances have to go before
    // WM_operatortypes_free_all().
    for (wmOperator *op : ops) {
      WM_operator_release(op);
    }
    ops.clear();
    WM_operator_stack_empty(C);
    QKE_report_list_clear(&wm.reports);
    wm_window_events_release_all(&win);
    // The event state is a member of this fixture and not the window's own, so it is detached
    // before the base teardown handles the window.
    win.eventstate = nullptr;
    WM_operatortypes_free_all();
    RNA_shutdown();
    // Takes the first scene again each time instead of stepping through the list, because freeing
    // an entry also removes it from the list.
    while (ID *id = static_cast<ID *>(bmain.scenes.first)) {
      QKE_id_free_from_list(&bmain.scenes, id);
    }
    ScreenTest::TearDown();
  }

  /* A shown screen whose one area is a 3D view with a header on top and a main region. */
  bScreen *view3d_screen(const char *name)
  {
    // The screen is only created here. It becomes the window's screen, and gets its layout,
    // through show().
    bScreen *s = ED_screen_create(&win, nullptr, name);
    auto *area = static_cast<ScrArea *>(s->areabase.first);
    area->spacetype = area->butspacetype = SPACE_VIEW3D;
    screen_test_space_add(area, SPACE_VIEW3D);
    // The order matters: the main region is added after the header and so ends up last, which quad
    // view requires.
    screen_test_region_add(area, RGN_TYPE_HEADER, RGN_ALIGN_TOP);
    ARegion *main_region = screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
    main_region->regiondata = MEM_calloc_struct<RegionView3D>("region view3d");
    return s;
  }
  // Makes the screen the window's current one and points the context at its first area. The
  // context region is not set here, so a test whose operator works on a region has to set it
  // itself.
  void show(bScreen *s)
  {
    // The outgoing screen is closed while it is still the window's screen. Showing the same screen
    // again skips this.
    if (win.screen && win.screen != s) {
      ED_screen_close(C, &win, win.screen);
    }
    win.screen = s;
    s->winid = short(win.winid);
    ED_screen_rebuild(&wm, &win);
    CTX_set_window(C, &win);
    // area() reads win.screen, so this only works after the new screen has been assigned above.
    CTX_set_area(C, area());
  }
  // Looked up anew at each call, so the result changes when an operator switches or maximizes the
  // screen.
  ScrArea *area() { return static_cast<ScrArea *>(win.screen->areabase.first); }
  // Returns the first region of the type, or null when there is none. In a quad split four regions
  // share the window type, and this gives the first of them.
  ARegion *region_of(ScrArea *a, int type)
  {
    for (auto *r = static_cast<ARegion *>(a->regionbase.first); r; r = r->next) {
      if (r->regiontype == type) {
        return r;
      }
    }
    return nullptr;
  }
  // The type must already be registered, since the callers go straight to op->type. The instance
  // belongs to ops, and callers must not release it.
  wmOperator *make(const char *idname)
  {
    wmOperator *op =
        wm_operator_instance_create(&wm, WM_operatortype_lookup_silent(idname), nullptr, nullptr);
    ops.push_back(op);
    return op;
  }
  // Runs the callback without the window manager's call path, unlike History::run(). The property
  // is set only when a name is given, so a value of 0 can be passed on purpose, as in "delta", 0.
  int exec(const char *idname, const char *int_prop = nullptr, int value = 0)
  {
    wmOperator *op = make(idname);
    if (int_prop) {
      RNA_int_set(op->ptr, int_prop, value);
    }
    return op->type->on_exec(C, op);
  }
  // The menu operators return OPERATOR_CANCELLED even when their menu opens, so tests pair this
  // with opened_menu() to see what really happened.
  int invoke(const char *idname)
  {
    wmOperator *op = make(idname);
    wmEvent e = {};
    return op->type->on_invoke(C, op, &e);
  }
  // Gives an empty string both when the operator has no report list and when the list is empty.
  static std::string first_report(wmOperator *op)
  {
    auto *report = op->reports ? static_cast<Report *>(op->reports->list.first) : nullptr;
    return report ? report->message : "";
  }
  /* The queued notifiers as codes with their references. */
  std::vector<std::pair<unsigned int, void *>> notifiers()
  {
    std::vector<std::pair<unsigned int, void *>> out;
    for (auto *n = static_cast<wmNoticeEntry *>(wm.queue.first); n; n = n->next) {
      // The four parts are joined into one number, so a single hex value in an expectation checks
      // all of them at once.
      out.emplace_back(n->category_part | n->data_part | n->subtype_part | n->action_part,
                       n->reference);
    }
    return out;
  }
};

TEST_F(ScreenOperators, QuadViewSplitsTheLastMainRegionIntoFourViews)
{
  show(view3d_screen("Quad"));
  ARegion *main_region = region_of(area(), RGN_TYPE_WINDOW);
  auto *rv3d = static_cast<RegionView3D *>(main_region->regiondata);
  // Preset so that both directions show: the split must overwrite the lock with 1 in the first
  // quarter, and joining must clear it to 0. Of the two flags, only the clipping bit may disappear
  // in the end, leaving 0x1.
  rv3d->viewlock = 7;
  rv3d->rflag = RV3D_QUAD_CLIPPING | 0x1;
  CTX_set_region(C, main_region);
  EXPECT_EQ(exec("SCREEN_OT_region_quadview"), OPERATOR_FINISHED);

  struct Quarter {
    short viewlock, view, persp;
  } expected[] = {{1, 1, RV3D_ORTHO}, {1, 5, RV3D_ORTHO}, {1, 4, RV3D_ORTHO}, {7, 8, RV3D_CAMOB}};
  // The main region is the last one before the split, so it becomes the first quarter and the
  // three new regions follow it in the list.
  ARegion *region = main_region;
  for (const Quarter &q : expected) {
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->alignment, RGN_ALIGN_QSPLIT);
    auto *view = static_cast<RegionView3D *>(region->regiondata);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->viewlock, q.viewlock);
    EXPECT_EQ(view->view, q.view);
    EXPECT_EQ(view->persp, q.persp);
    region = region->next;
  }
  // Nothing may follow the fourth quarter.
  EXPECT_EQ(region, nullptr);
  EXPECT_NE(main_region->next->regiondata, main_region->regiondata) << "each quarter owns its view";
  ASSERT_FALSE(notifiers().empty());
  EXPECT_EQ(notifiers().back().first, 0x03000001u);

  /* The layout gives the four regions sub-windows on the next refresh. */
  ED_screen_rebuild(&wm, &win);
  // The context region is still the first quarter, so the same operator now joins the views again.
  // The three added regions go, which leaves the header and the main region.
  EXPECT_EQ(exec("SCREEN_OT_region_quadview"), OPERATOR_FINISHED);
  EXPECT_EQ(count(area()->regionbase), 2);
  EXPECT_EQ(main_region->alignment, RGN_ALIGN_NONE);
  EXPECT_EQ(rv3d->viewlock, 0);
  EXPECT_EQ(rv3d->rflag, 0x1);
}

TEST_F(ScreenOperators, QuadViewRefusesOtherRegionsButFinishes)
{
  show(view3d_screen("Quad"));
  ARegion *header = region_of(area(), RGN_TYPE_HEADER);
  ARegion *main_region = region_of(area(), RGN_TYPE_WINDOW);
  /* A tool shelf after the main region makes it not the last one. */
  screen_test_region_add(area(), RGN_TYPE_TOOLS, RGN_ALIGN_LEFT);
  struct Case {
    ARegion *region;
    const char *report;
  } cases[] = {{header, "Only window region can be 4-splitted"},
               {main_region, "Only last region can be 4-splitted"},
               {nullptr, "Only window region can be 4-splitted"}};
  // The main region has the right type but is followed by the tool shelf, so it gets the other
  // message. A missing region is reported like one of the wrong type.
  for (const Case &c : cases) {
    CTX_set_region(C, c.region);
    wmOperator *op = make("SCREEN_OT_region_quadview");
    // A refusal still returns OPERATOR_FINISHED, so the report and the unchanged layout are the
    // only signs of it.
    EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_FINISHED);
    EXPECT_EQ(first_report(op), c.report);
  }
  EXPECT_EQ(count(area()->regionbase), 3);
  EXPECT_EQ(main_region->alignment, RGN_ALIGN_NONE);
}

TEST_F(ScreenOperators, FlipSwapsOppositeSidesOnly)
{
  show(view3d_screen("Flip"));
  ARegion *region = region_of(area(), RGN_TYPE_WINDOW);
  CTX_set_region(C, region);
  // Pairs of the alignment before and after the flip. The last two have no opposite side: they
  // stay as they are, yet the operator finishes.
  const short cases[][2] = {
      {RGN_ALIGN_TOP, RGN_ALIGN_BOTTOM}, {RGN_ALIGN_BOTTOM, RGN_ALIGN_TOP},
      {RGN_ALIGN_LEFT, RGN_ALIGN_RIGHT}, {RGN_ALIGN_RIGHT, RGN_ALIGN_LEFT},
      {RGN_ALIGN_NONE, RGN_ALIGN_NONE},  {RGN_ALIGN_QSPLIT, RGN_ALIGN_QSPLIT}};
  for (const auto &c : cases) {
    region->alignment = c[0];
    EXPECT_EQ(exec("SCREEN_OT_region_flip"), OPERATOR_FINISHED);
    EXPECT_EQ(region->alignment, c[1]) << c[0];
  }
  // The loop ends on the quad split alignment, so the region's own value is put back before the
  // case without a region.
  region->alignment = RGN_ALIGN_NONE;
  CTX_set_region(C, nullptr);
  EXPECT_EQ(exec("SCREEN_OT_region_flip"), OPERATOR_CANCELLED);
}

TEST_F(ScreenOperators, HeaderFlipTakesTheAreasHeaderFromAnotherRegion)
{
  show(view3d_screen("Flip"));
  ARegion *header = region_of(area(), RGN_TYPE_HEADER);
  // With the main region in the context, the operator has to find the header through the area, and
  // must leave the main region's alignment alone.
  CTX_set_region(C, region_of(area(), RGN_TYPE_WINDOW));
  EXPECT_EQ(exec("SCREEN_OT_header_flip"), OPERATOR_FINISHED);
  EXPECT_EQ(header->alignment, RGN_ALIGN_BOTTOM);
  EXPECT_EQ(region_of(area(), RGN_TYPE_WINDOW)->alignment, RGN_ALIGN_NONE);
  CTX_set_region(C, header);
  EXPECT_EQ(exec("SCREEN_OT_header_flip"), OPERATOR_FINISHED);
  EXPECT_EQ(header->alignment, RGN_ALIGN_TOP);

  /* An area without a header. */
  ScrArea *a = area();
  // The context still holds the header, so it is cleared as well. Otherwise the operator could
  // reach the header without the area's list.
  QVI_list_unlink(&a->regionbase, header);
  CTX_set_region(C, nullptr);
  EXPECT_EQ(exec("SCREEN_OT_header_flip"), OPERATOR_CANCELLED);
  // While unlinked, the header is not reached through the area. It goes back to the front, its old
  // place, so that it is freed with the area.
  QVI_list_push_front(&a->regionbase, header);
}

TEST_F(ScreenOperators, HeaderToolboxNamesItsItemsByTheLayout)
{
  show(view3d_screen("Menu"));
  ARegion *header = region_of(area(), RGN_TYPE_HEADER);
  CTX_set_region(C, header);
  EXPECT_EQ(invoke("SCREEN_OT_header_toolbox"), OPERATOR_CANCELLED);
  EXPECT_EQ(opened_menu(C, &win),
            (std::vector<std::string>{"title Header", "Flip to Bottom SCREEN_OT_header_flip",
                                      "separator", "Maximize Area SCREEN_OT_screen_full_area",
                                      "open"}));
  header->alignment = RGN_ALIGN_BOTTOM;
  bScreen *replaced = win.screen;
  // Any shown area with full set counts as maximized here, so the second item changes from
  // "Maximize Area" to "Tile Area".
  area()->full = replaced;
  EXPECT_EQ(invoke("SCREEN_OT_header_toolbox"), OPERATOR_CANCELLED);
  EXPECT_EQ(opened_menu(C, &win),
            (std::vector<std::string>{"title Header", "Flip to Top SCREEN_OT_header_flip",
                                      "separator", "Tile Area SCREEN_OT_screen_full_area",
                                      "open"}));
  area()->full = nullptr;
  // For a file area the maximize item is dropped, but the separator before it stays.
  area()->spacetype = SPACE_FILE;
  EXPECT_EQ(invoke("SCREEN_OT_header_toolbox"), OPERATOR_CANCELLED);
  EXPECT_EQ(opened_menu(C, &win), (std::vector<std::string>{"title Header",
                                                            "Flip to Top SCREEN_OT_header_flip",
                                                            "separator", "open"}));
  // The area was built with 3D view data, so its type is made to match again before teardown.
  area()->spacetype = SPACE_VIEW3D;
}

TEST_F(ScreenOperators, ScreenSetSkipsScreensInUse)
{
  bScreen *a = view3d_screen("A");
  bScreen *b = view3d_screen("B");
  bScreen *c = view3d_screen("C");
  show(a);
  b->winid = 2; /* shown in another window */
  c->winid = 0; /* made for this window, not shown */
  // From A the next screen is B, which is skipped because of its window number, so C is chosen.
  // One more step runs off the end of the list and comes back to A.
  EXPECT_EQ(exec("SCREEN_OT_screen_set", "delta", 1), OPERATOR_FINISHED);
  EXPECT_EQ(win.screen, c);
  EXPECT_EQ(exec("SCREEN_OT_screen_set", "delta", 1), OPERATOR_FINISHED);
  EXPECT_EQ(win.screen, a) << "wraps to the first";
  EXPECT_EQ(exec("SCREEN_OT_screen_set", "delta", -1), OPERATOR_FINISHED);
  EXPECT_EQ(win.screen, c) << "wraps to the last";
  // With full set, C counts as in use like B, which leaves A as the only candidate. The search
  // then ends where it began and still finishes.
  c->full = 1;
  show(a);
  EXPECT_EQ(exec("SCREEN_OT_screen_set", "delta", 1), OPERATOR_FINISHED);
  EXPECT_EQ(win.screen, a) << "every other screen in use: nothing changes";
  // Only steps of 1 and -1 are accepted. A delta of 2 is refused and not taken as two steps.
  for (int delta : {0, 2, -2}) {
    EXPECT_EQ(exec("SCREEN_OT_screen_set", "delta", delta), OPERATOR_CANCELLED) << delta;
  }
  EXPECT_EQ(win.screen, a);
  // Removes the invented in-use marks again, so that teardown meets ordinary screens.
  b->winid = 0;
  c->full = 0;
}

TEST_F(ScreenOperators, ScreenSetFromAMaximizedAreaRestoresItFirst)
{
  bScreen *a = view3d_screen("A");
  show(a);
  EXPECT_EQ(exec("SCREEN_OT_screen_full_area"), OPERATOR_FINISHED);
  ASSERT_NE(win.screen, a);
  EXPECT_EQ(count(bmain.screens), 2);
  // Maximizing shows a second screen, and the maximized area is the last one there. The context
  // must name that area, as the operator decides by its full pointer.
  CTX_set_area(C, static_cast<ScrArea *>(win.screen->areabase.last));
  ASSERT_NE(CTX_get_area(C)->full, nullptr);
  // A delta of 0 cancels the switch, but the restore comes before that check: the old screen is
  // back and the temporary one is gone despite the return value.
  EXPECT_EQ(exec("SCREEN_OT_screen_set", "delta", 0), OPERATOR_CANCELLED);
  EXPECT_EQ(win.screen, a);
  EXPECT_EQ(count(bmain.screens), 1);
}

TEST_F(ScreenOperators, BackToPreviousRestoresOrReports)
{
  bScreen *a = view3d_screen("A");
  show(a);
  wmOperator *op = make("SCREEN_OT_back_to_previous");
  EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_CANCELLED);
  EXPECT_EQ(first_report(op), "No fullscreen areas were found.");

  EXPECT_EQ(exec("SCREEN_OT_screen_full_area"), OPERATOR_FINISHED);
  ASSERT_NE(win.screen, a);
  // Without a context area the operator has to find the maximized one in the shown screen by
  // itself.
  CTX_set_area(C, nullptr);
  EXPECT_EQ(exec("SCREEN_OT_back_to_previous"), OPERATOR_FINISHED);
  EXPECT_EQ(win.screen, a);
  EXPECT_EQ(a->full, 0);
  EXPECT_EQ(count(bmain.screens), 1);
}

TEST_F(ScreenOperators, ScreenAndSceneChangesOnlyQueueNotifiers)
{
  QKE_scene_idtype_init();
  bScreen *a = view3d_screen("A");
  show(a);
  Scene *scene = QKE_scene_add("Scene");
  // The screen carries the scene the scene operators work on. NewSceneWithoutSceneIsReported
  // covers the case where it is left unset.
  a->scene = scene;
  EXPECT_EQ(exec("SCREEN_OT_new"), OPERATOR_FINISHED);
  EXPECT_EQ(exec("SCREEN_OT_delete"), OPERATOR_FINISHED);
  EXPECT_EQ(exec("SCENE_OT_delete"), OPERATOR_FINISHED);
  // Exactly one notifier per operator, in calling order. The size check also shows that show()
  // queued none.
  const auto queued = notifiers();
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[0].first, 0x03010000u);
  ASSERT_NE(queued[0].second, nullptr);
  EXPECT_NE(queued[0].second, a) << "the new screen is a clone";
  // The clone exists at once, so there are two screens, but deletion has only been requested: A is
  // still shown and the scene is still listed.
  EXPECT_EQ(count(bmain.screens), 2);
  EXPECT_EQ(queued[1].first, 0x03020000u);
  EXPECT_EQ(queued[1].second, a);
  EXPECT_EQ(queued[2].first, 0x04000004u);
  EXPECT_EQ(queued[2].second, scene);
  EXPECT_EQ(win.screen, a);
  EXPECT_EQ(count(bmain.scenes), 1);
}

TEST_F(ScreenOperators, NewSceneByKind)
{
  QKE_scene_idtype_init();
  bScreen *a = view3d_screen("A");
  show(a);
  Scene *scene = QKE_scene_add("Scene");
  a->scene = scene;
  // Records the call instead of changing any objects. TearDown() restores the real hook.
  ED_screen_hooks.object_make_single_user = [](Scene *s, bool full) {
    g_single_user.emplace_back(s, full);
  };
  struct Case {
    int type;
    int single_user; /* -1 not called, else its full argument */
  } cases[] = {{SCENE_NEW_EMPTY, -1},
               {SCENE_NEW_LINK_OBJECTS, -1},
               {SCENE_NEW_LINK_OBJECT_DATA, 0},
               {SCENE_NEW_FULL_COPY, 1}};
  for (const Case &c : cases) {
    g_single_user.clear();
    // Notifiers pile up over the cases, so each case checks that the queue grew by one and looks
    // at its last entry.
    const size_t before = notifiers().size();
    wmOperator *op = make("SCENE_OT_new");
    RNA_enum_set(op->ptr, "type", c.type);
    EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_FINISHED);
    const auto queued = notifiers();
    ASSERT_EQ(queued.size(), before + 1);
    EXPECT_EQ(queued.back().first, 0x04010000u);
    auto *added = static_cast<Scene *>(queued.back().second);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, scene);
    if (c.single_user < 0) {
      EXPECT_TRUE(g_single_user.empty()) << c.type;
    } else {
      ASSERT_EQ(g_single_user.size(), 1u) << c.type;
      EXPECT_EQ(g_single_user[0].first, added);
      EXPECT_EQ(g_single_user[0].second, c.single_user == 1);
    }
  }
  // The first scene plus one for each of the four kinds.
  EXPECT_EQ(count(bmain.scenes), 5);
  // The property used for the operator's menu must be the same "type" property that an instance
  // exposes.
  EXPECT_EQ(WM_operatortype_lookup_silent("SCENE_OT_new")->menu_prop,
            RNA_struct_lookup_property(make("SCENE_OT_new")->ptr, "type"));
}

TEST_F(ScreenOperators, NewSceneWithoutSceneIsReported)
{
  // No scene is given to the screen, so there is nothing to start from. Only the presence of a
  // report is checked, not its wording.
  show(view3d_screen("A"));
  wmOperator *op = make("SCENE_OT_new");
  EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_CANCELLED);
  EXPECT_NE(first_report(op), "");
  EXPECT_TRUE(notifiers().empty());
}

// Adds the three counted operators and a shown screen, for tests of the window manager's list of
// registered operators.
class History : public ScreenOperators
{
protected:
  void SetUp() override
  {
    ScreenOperators::SetUp();
    WM_operatortype_register(define_counted<0>);
    WM_operatortype_register(define_counted<1>);
    WM_operatortype_register(define_counted<2>);
    show(view3d_screen("A"));
  }
  // Goes through the window manager, which is what enters an operator in wm.operators. Calling the
  // callback with exec() would leave the list alone.
  void run(const char *idname) { WM_operator_call_by_name(C, idname, WM_OP_EXEC_DEFAULT, nullptr); }
  // Names in list order, oldest first. The position in this list is the index that the history
  // operator takes.
  std::vector<std::string> registered()
  {
    std::vector<std::string> names;
    for (auto *op = static_cast<wmOperator *>(wm.operators.first); op; op = op->next) {
      names.push_back(op->type->ui_name);
    }
    return names;
  }
};

TEST_F(History, RepeatHistoryListsNewestFirstAndKeepsTheChoiceLast)
{
  EXPECT_EQ(invoke("SCREEN_OT_repeat_history"), OPERATOR_CANCELLED);
  EXPECT_TRUE(opened_menu(C, &win).empty()) << "nothing registered: no menu";
  run("TEST_OT_alpha");
  run("TEST_OT_beta");
  run("TEST_OT_gamma");
  ASSERT_EQ(registered(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(invoke("SCREEN_OT_repeat_history"), OPERATOR_CANCELLED);
  // The menu runs against the list order, while each index still counts from the oldest: Gamma is
  // shown first but carries index 2.
  EXPECT_EQ(opened_menu(C, &win), (std::vector<std::string>{
                        "title Repeat History",
                        "Gamma SCREEN_OT_repeat_history index=2",
                        "Beta SCREEN_OT_repeat_history index=1",
                        "Alpha SCREEN_OT_repeat_history index=0",
                        "open",
                    }));
  g_counted = 0;
  // Index 0 is Alpha. It runs once and moves to the end, so the list becomes Beta, Gamma, Alpha.
  EXPECT_EQ(exec("SCREEN_OT_repeat_history", "index", 0), OPERATOR_FINISHED);
  EXPECT_EQ(g_counted, 1);
  EXPECT_EQ(registered(), (std::vector<std::string>{"Beta", "Gamma", "Alpha"}));
  g_counted = 0;
  // Index 2 now means Alpha, which is already last, so it runs again without changing the order.
  EXPECT_EQ(exec("SCREEN_OT_repeat_history", "index", 2), OPERATOR_FINISHED);
  EXPECT_EQ(g_counted, 1);
  EXPECT_EQ(registered(), (std::vector<std::string>{"Beta", "Gamma", "Alpha"}));
  // Three entries allow the indices 0 to 2. Index 3 is refused and nothing runs, so the counter
  // stays at 1.
  EXPECT_EQ(exec("SCREEN_OT_repeat_history", "index", 3), OPERATOR_CANCELLED);
  EXPECT_EQ(g_counted, 1);
}

TEST_F(History, RepeatLastRepeatsWithoutRegisteringItself)
{
  EXPECT_EQ(exec("SCREEN_OT_repeat_last"), OPERATOR_CANCELLED);
  run("TEST_OT_alpha");
  run("TEST_OT_gamma");
  g_counted = 0;
  // Called through the window manager on purpose, since only that path could register the repeat
  // operator. Its flag is 0, so the list keeps just Alpha and Gamma.
  WM_operator_call_by_name(C, "SCREEN_OT_repeat_last", WM_OP_EXEC_DEFAULT, nullptr);
  EXPECT_EQ(g_counted, 1);
  EXPECT_EQ(registered(), (std::vector<std::string>{"Alpha", "Gamma"}));
}

TEST_F(History, RedoLastOffersTheNewestUndoableOperator)
{
  const WM_PopupHooks saved = WM_popup_hooks;
  WM_popup_hooks.operator_popup = [](bContext *, wmOperator *op, const WM_OperatorPopup *popup) {
    g_redo_popup = op;
    g_redo_block = popup->block_name;
  };
  // Nothing has been registered yet, so the hook must not be called.
  EXPECT_EQ(invoke("SCREEN_OT_redo_last"), OPERATOR_CANCELLED);
  EXPECT_EQ(g_redo_popup, nullptr);
  run("TEST_OT_beta");
  // Gamma is newer but lacks the undo flag, so the operator must pass over it and offer Beta.
  run("TEST_OT_gamma");
  EXPECT_EQ(invoke("SCREEN_OT_redo_last"), OPERATOR_CANCELLED);
  // Restored before the assertion below, which would leave the test early if it failed.
  WM_popup_hooks = saved;
  ASSERT_NE(g_redo_popup, nullptr);
  EXPECT_STREQ(g_redo_popup->type->idname, "TEST_OT_beta");
  EXPECT_EQ(g_redo_block, "redo_popup");
}

// Uses no fixture, so it starts and shuts down RNA and the operator types itself. Only the
// registered types are looked at, and none of the operators is run.
TEST(ScreenOperatorTypes, RegisteredInTheirOrderWithTheirFlags)
{
  RNA_init();
  ED_operatortypes_screen();
  const char *const order[] = {"SCREEN_OT_actionzone",
                               "SCREEN_OT_repeat_last",
                               "SCREEN_OT_repeat_history",
                               "SCREEN_OT_redo_last",
                               "SCREEN_OT_area_move",
                               "SCREEN_OT_area_split",
                               "SCREEN_OT_area_join",
                               "SCREEN_OT_area_dupli",
                               "SCREEN_OT_area_swap",
                               "SCREEN_OT_region_quadview",
                               "SCREEN_OT_region_scale",
                               "SCREEN_OT_region_flip",
                               "SCREEN_OT_header_flip",
                               "SCREEN_OT_header_toolbox",
                               "SCREEN_OT_screen_set",
                               "SCREEN_OT_screen_full_area",
                               "SCREEN_OT_back_to_previous",
                               "SCREEN_OT_screenshot",
                               "SCREEN_OT_screencast",
                               "SCREEN_OT_userpref_show",
                               "SCREEN_OT_frame_offset",
                               "SCREEN_OT_frame_jump",
                               "SCREEN_OT_keyframe_jump",
                               "SCREEN_OT_animation_step",
                               "SCREEN_OT_animation_play",
                               "SCREEN_OT_animation_cancel",
                               "SCREEN_OT_new",
                               "SCREEN_OT_delete",
                               "SCENE_OT_new",
                               "SCENE_OT_delete",
                               "ED_OT_undo",
                               "ED_OT_redo"};
  // The list runs in registration order and is compared name by name. The null check after the
  // loop catches any additional type at the end.
  wmOperatorType *ot = WM_operatortype_list_head();
  for (const char *idname : order) {
    ASSERT_NE(ot, nullptr) << idname;
    EXPECT_STREQ(ot->idname, idname);
    ot = ot->next;
  }
  EXPECT_EQ(ot, nullptr);
  for (const char *idname :
       {"SCREEN_OT_new", "SCREEN_OT_delete", "SCENE_OT_new", "SCENE_OT_delete"}) {
    EXPECT_EQ(WM_operatortype_lookup_silent(idname)->flag, OPTYPE_REGISTER | OPTYPE_UNDO) << idname;
  }
  // Without the register flag these operators stay out of the history, so repeating or redoing
  // never finds the repeat operators themselves.
  for (const char *idname :
       {"SCREEN_OT_repeat_last", "SCREEN_OT_repeat_history", "SCREEN_OT_redo_last",
        "SCREEN_OT_header_toolbox", "SCREEN_OT_region_quadview", "SCREEN_OT_screen_set"}) {
    EXPECT_EQ(WM_operatortype_lookup_silent(idname)->flag, 0) << idname;
  }
  WM_operatortypes_free_all();
  RNA_shutdown();
}

} // namespace
