/* The tool shelf's tools per context mode and its "Add Tool" search, the redo panel's choice of
 * operator and its redo, and the shelf toggle. The undo stack of the edit mesh is a recording
 * double (the mesh editor's own stack is another module's). */
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_hooks.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_search.h"
#include "ED_screen.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_undo_api.h"

#include "object_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "style_types.h"
#include "userdef_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// The operator callbacks and hooks below are plain functions without captures, so what they share
// with the tests has to live in globals. SetUp resets the undo record, the failure switch and the
// run count; TearDown clears this pointer.
Object *g_edit_object = nullptr;
std::vector<std::string> g_undo_calls;
// While set, the undoable test operator is cancelled from its second run on, so the first call
// still succeeds and a redo fails.
bool g_fail_repeat = false;
int g_runs = 0;

// Answers for "edit_object" alone, and just while g_edit_object is set; 0 means the member is not
// provided here. Setting or clearing the global is thus how a test enters or leaves edit mode.
int edit_provider(const bContext *, const char *member, ContextDataResult *result)
{
  if (std::strcmp(member, "edit_object") == 0 && g_edit_object) {
    CTX_result_set_id_pointer(result, &g_edit_object->id);
    return 1;
  }
  return 0;
}

void define_test_operators()
{
  // The two "Zq Tool" operators differ in their poll result, and the unusual prefix keeps other
  // registered operators out of the search results.
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->ui_name = "Zq Tool Usable";
    ot->idname = "TEST_OT_zq_usable";
    ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
    ot->on_poll = [](bContext *) { return true; };
  });
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->ui_name = "Zq Tool Blocked";
    ot->idname = "TEST_OT_zq_blocked";
    ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
    ot->on_poll = [](bContext *) { return false; };
  });
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->ui_name = "Undoable Move";
    ot->idname = "TEST_OT_undoable";
    // OPTYPE_REGISTER puts a finished operator on the window manager's list and OPTYPE_UNDO makes
    // it push an undo step. The redo panel needs both, which is why a third operator has just the
    // first flag.
    ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
    ot->on_exec = [](bContext *, wmOperator *) {
      g_runs++;
      // g_runs counts this run already, so the first run sees 1 and finishes whatever
      // g_fail_repeat says.
      return int(g_fail_repeat && g_runs > 1 ? OPERATOR_CANCELLED : OPERATOR_FINISHED);
    };
    // Gives the operator a property, so that the redo panel has a "Distance" field to show.
    RNA_def_float_prop(ot->props_struct, "distance", 1.0f, -10.0f, 10.0f, "Distance", "", -10.0f,
                       10.0f);
  });
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->ui_name = "Registered Only";
    ot->idname = "TEST_OT_registered";
    ot->flag = OPTYPE_REGISTER;
    ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
  });
}

class ToolbarTest : public ::testing::Test
{
protected:
  // The hook tables and user preferences are global. These members hold the values found at the
  // start, which TearDown puts back so that one test's replacements do not reach the next.
  CTX_ServiceHooks saved_context_hooks = {};
  UI_ToolkitHooks saved_ui_hooks = {};
  WM_UndoHooks saved_undo_hooks = {};
  ED_View3DHooks saved_view3d_hooks = {};
  bContext *C = nullptr;
  wmWindowManager wm = {};
  wmWindow win = {};
  wmEvent state = {};
  bScreen screen = {};
  ScrArea area = {};
  ARegion tools = {};
  ARegion popup = {};
  SpaceType *st = nullptr;
  uiStyle style = {};
  Object *mesh_object = nullptr;
  UserDef saved_userdef = {};
  WM_OperatorHooks saved_operator_hooks = {};

  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    RNA_init();
    saved_context_hooks = CTX_hooks;
    saved_ui_hooks = UI_hooks;
    saved_undo_hooks = WM_undo_hooks;
    saved_view3d_hooks = ED_view3d_hooks;
    // Has to be copied before undosteps is changed below, or TearDown would restore the changed
    // value.
    saved_userdef = QKE_userdef;
    saved_operator_hooks = WM_operator_hooks;
    QKE_userdef.undosteps = 32;
    // The screen's context field is an untyped pointer, so the provider function is cast to fit.
    screen.context = reinterpret_cast<void *>(edit_provider);
    // Writes the step number and, when there is one, the name: "0 Undoable Move" or plain "-1".
    // Pushes are recorded as "push" and the name, so one list shows the order of both kinds.
    WM_undo_hooks.edit_step = [](bContext *, WM_EditUndoKind, int step, const char *name) {
      g_undo_calls.push_back(std::to_string(step) + (name ? std::string(" ") + name : ""));
    };
    WM_undo_hooks.edit_push = [](bContext *, WM_EditUndoKind, const char *name) {
      g_undo_calls.push_back(std::string("push ") + name);
    };
    // Registers the space type together with its regions and panels, so it has to come before the
    // lookup that follows.
    ED_spacetype_view3d();
    st = QKE_spacetype_find_by_id(SPACE_VIEW3D);
    ASSERT_NE(st, nullptr);
    define_test_operators();
    g_undo_calls.clear();
    g_fail_repeat = false;
    g_runs = 0;

    C = CTX_create();
    // The space data is made by the space type's own create function, which takes the context, so
    // the context is created first.
    QVI_list_push_back(&area.spacedata, st->create(C));
    area.spacetype = SPACE_VIEW3D;
    tools.regiontype = RGN_TYPE_TOOLS;
    tools.winx = 160;
    tools.winy = 400;
    QVI_list_push_back(&screen.areabase, &area);
    win.screen = &screen;
    win.eventstate = &state;
    // Window manager, window, screen and area are fixture members linked into each other's lists,
    // so the lists must not free them. TearDown frees just the blocks, events and space data they
    // have gathered.
    QVI_list_push_back(&wm.windows, &win);
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_area(C, &area);
    CTX_set_region(C, &tools);
    style.columnspace = 8;
    style.templatespace = 5;
    style.boxspace = 5;
    style.buttonspacex = 8;
    style.buttonspacey = 2;
    mesh_object = MEM_calloc_struct<Object>("test object");
    // Seven bytes are the six characters of the name and its terminating zero.
    std::memcpy(mesh_object->id.name, "OBCube", 7);
    mesh_object->type = OB_MESH;
  }
  void TearDown() override
  {
    // The operators on the stack refer to their types and take the context to be freed, so they go
    // before the types are freed and before CTX_free.
    WM_operator_stack_empty(C);
    uiBlocksFree(C, &tools.uiblocks);
    uiBlocksFree(C, &popup.uiblocks);
    QVI_list_free_links(&win.queue);
    QVI_list_free_links(&wm.queue);
    /* Every type, not only the test's own: the space type's stay registered otherwise, with
     * property structs the data-access shutdown below frees. */
    WM_operatortypes_free_all();
    // This data was made by the space type, so it goes while that type is still registered.
    QKE_spacedata_free_list(&area.spacedata);
    CTX_free(C);
    QKE_spacetypes_free();
    MEM_free_block(mesh_object);
    // The global may still point at the object just freed.
    g_edit_object = nullptr;
    CTX_hooks = saved_context_hooks;
    UI_hooks = saved_ui_hooks;
    WM_undo_hooks = saved_undo_hooks;
    ED_view3d_hooks = saved_view3d_hooks;
    WM_operator_hooks = saved_operator_hooks;
    QKE_userdef = saved_userdef;
    RNA_shutdown();
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }

  // Returns null both when the region type is missing and when it has no panel with that
  // identifier; the caller has to check.
  PanelType *panel_type(int regionid, const char *idname)
  {
    ARegionType *art = QKE_regiontype_find_by_id(st, regionid);
    for (auto *pt = art ? static_cast<PanelType *>(art->paneltypes.first) : nullptr; pt;
         pt = pt->next) {
      if (std::strcmp(pt->idname, idname) == 0) {
        return pt;
      }
    }
    return nullptr;
  }

  /* The panel drawn into a fresh block of the tool region; its block. */
  uiBlock *draw_panel(PanelType *pt, Panel *panel)
  {
    // Frees the blocks of the previous call, so a block or button returned earlier from the tool
    // region is no longer valid after the next draw_panel.
    uiBlocksFree(C, &tools.uiblocks);
    uiBlock *block = uiBlockCreate(C, &tools, pt->idname, EMBOSS_NORMAL);
    panel->type = pt;
    // The header callback is optional: the shelf has none, while the redo panel's header sets the
    // drawname that the tests read.
    if (pt->draw_header) {
      pt->draw_header(C, panel);
    }
    panel->layout = uiLayoutRootBegin(block, 1, LAYOUT_TOOLSHELF, 0, 0, 150, 20, &style);
    pt->draw(C, panel);
    uiBlockPlaceLayouts(block, nullptr, nullptr);
    // The layout served just this drawing and the caller's Panel outlives it, so the pointer is
    // cleared.
    panel->layout = nullptr;
    return block;
  }

  // Lists identifiers in the order of the buttons in the block, leaving out buttons that run no
  // operator. A test can therefore look at front() to see which tool comes first.
  static std::vector<std::string> operator_buttons(uiBlock *block)
  {
    std::vector<std::string> names;
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (but->op_type) {
        names.push_back(but->op_type->idname);
      }
    }
    return names;
  }

  // Returns the first button whose label matches exactly, or null.
  static uiBut *labelled(uiBlock *block, const char *label)
  {
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (but->label && std::strcmp(but->label, label) == 0) {
        return but;
      }
    }
    return nullptr;
  }

  /* The "Add Tool" popup's search field. */
  uiBut *open_tool_search()
  {
    Panel panel = {};
    uiBlock *shelf = draw_panel(panel_type(RGN_TYPE_TOOLS, "VIEW3D_PT_tool_shelf"), &panel);
    uiBut *add = labelled(shelf, "Add Tool");
    EXPECT_NE(add, nullptr);
    if (!add) {
      return nullptr;
    }
    EXPECT_EQ(add->type, BTYPE_BLOCK);
    // Calls the button's block function directly, as a click on it would. The popup goes into its
    // own region, so the returned search field stays valid when draw_panel later clears the tool
    // region.
    uiBlock *menu = add->block_func(C, &popup, add->data);
    EXPECT_STREQ(menu->name, "_popup");
    for (auto *but = static_cast<uiBut *>(menu->buttons.first); but; but = but->next) {
      if (but->type == BTYPE_SEARCH_MENU) {
        return but;
      }
    }
    return nullptr;
  }

  /* The names the search field lists for text, with their items. */
  static std::vector<std::string> search(const bContext *C, uiBut *field, const char *text,
                                         std::vector<void *> *r_items = nullptr)
  {
    // Ten names of 64 characters, each with one more byte for the terminating zero. The vectors
    // own the memory that the collector merely points into, so they have to live until the names
    // are copied into strings below.
    std::vector<std::vector<char>> buffers(10, std::vector<char>(65));
    std::vector<char *> names;
    for (auto &b : buffers) {
      names.push_back(b.data());
    }
    std::vector<void *> pointers(10);
    std::vector<int> icons(10);
    uiSearchCollector items = {};
    items.max_items = 10;
    items.name_capacity = 64;
    items.names = names.data();
    items.pointers = pointers.data();
    items.icons = icons.data();
    field->search_fill(C, field->search_fill_arg, text, &items);
    std::vector<std::string> found;
    // Entries from item_count onwards were not filled in.
    for (int i = 0; i < items.item_count; i++) {
      found.push_back(items.names[i]);
      // Items are added in step with the names, so index i means the same entry in both results.
      if (r_items) {
        r_items->push_back(items.pointers[i]);
      }
    }
    return found;
  }
};

TEST_F(ToolbarTest, PanelTypesAreRegisteredForTheirRegions)
{
  PanelType *shelf = panel_type(RGN_TYPE_TOOLS, "VIEW3D_PT_tool_shelf");
  PanelType *redo = panel_type(RGN_TYPE_TOOL_PROPS, "VIEW3D_PT_last_operator");
  ASSERT_NE(shelf, nullptr);
  ASSERT_NE(redo, nullptr);
  EXPECT_STREQ(shelf->label, "Tool Shelf");
  EXPECT_EQ(shelf->draw_header, nullptr);
  EXPECT_STREQ(redo->label, "Operator");
  EXPECT_NE(redo->draw_header, nullptr);
}

TEST_F(ToolbarTest, ToolSearchListsOnlyOperatorsWhosePollPasses)
{
  uiBut *field = open_tool_search();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->icon, ICON_VIEWZOOM);
  EXPECT_EQ(search(C, field, "zq tool"), (std::vector<std::string>{"Zq Tool Usable"}))
      << "case is ignored; the blocked tool's poll fails";
  // The text matches "Zq Tool Blocked" by name, so the empty result comes from its failing poll
  // and not from the spelling.
  EXPECT_EQ(search(C, field, "ZQ TOOL B"), std::vector<std::string>{});
  ASSERT_NE(win.queue.first, nullptr) << "the search field is opened at once";
  const auto *open = static_cast<const wmEvent *>(win.queue.last);
  EXPECT_EQ(open->kind, 20513);
  // The newest event in the window's queue carries the search field itself, which ties it to this
  // popup.
  EXPECT_EQ(open->data, field);
}

TEST_F(ToolbarTest, AToolAddedInMeshEditModeShowsOnlyInThatMode)
{
  // Set before the popup is opened, because an added tool is remembered for the mode that is
  // current at that time.
  g_edit_object = mesh_object;
  ASSERT_STREQ(CTX_get_mode_name(C), "mesh_edit");
  uiBut *field = open_tool_search();
  ASSERT_NE(field, nullptr);
  std::vector<void *> chosen;
  ASSERT_EQ(search(C, field, "Zq Tool Usable", &chosen).size(), 1u);
  // Stands in for picking an entry: the field's own first argument comes first, then the item that
  // the search gave for the chosen name.
  field->callback(C, field->callback_arg1, chosen[0]);
  // The added tools are kept in a list on the space type, not on the drawn panel, so they survive
  // the redraws below.
  ASSERT_NE(st->toolshelf.first, nullptr);

  struct Case {
    Object *edit;
    bool shown;
  };
  // Both cases draw from the same stored list; the mode alone decides whether the tool appears.
  const Case cases[] = {{mesh_object, true}, {nullptr, false}};
  for (const Case &row : cases) {
    g_edit_object = row.edit;
    SCOPED_TRACE(CTX_get_mode_name(C));
    Panel panel = {};
    uiBlock *block = draw_panel(panel_type(RGN_TYPE_TOOLS, "VIEW3D_PT_tool_shelf"), &panel);
    const std::vector<std::string> ops = operator_buttons(block);
    // An added tool comes before the mode's own tools, so looking at the first operator button is
    // enough. The test for empty guards front() when a mode lists no operators.
    EXPECT_EQ(!ops.empty() && ops.front() == "TEST_OT_zq_usable", row.shown);
    if (row.shown) {
      uiBut *tool = labelled(block, "Zq Tool Usable");
      ASSERT_NE(tool, nullptr) << "the operator's own name";
      // The shelf is drawn in the tool region, so the button has to ask for the operator to be
      // invoked in the main region.
      EXPECT_EQ(tool->op_context, WM_OP_INVOKE_REGION_WIN);
    }
    EXPECT_NE(labelled(block, "Add Tool"), nullptr);
  }
}

TEST_F(ToolbarTest, RedoPanelSkipsOperatorsThatPushNoUndoStep)
{
  PanelType *pt = panel_type(RGN_TYPE_TOOL_PROPS, "VIEW3D_PT_last_operator");
  Panel panel = {};
  uiBlock *block = draw_panel(pt, &panel);
  EXPECT_STREQ(panel.drawname, "Operator") << "nothing to redo yet";
  EXPECT_EQ(block->buttons.first, nullptr);

  // The order of the two calls matters: the operator without undo ends up newest, so the panel has
  // to look past it to find the one it can redo.
  EXPECT_TRUE(WM_operator_call_by_name(C, "TEST_OT_undoable", WM_OP_EXEC_DEFAULT, nullptr) &
              OPERATOR_FINISHED);
  EXPECT_TRUE(WM_operator_call_by_name(C, "TEST_OT_registered", WM_OP_EXEC_DEFAULT, nullptr) &
              OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&wm.operators), 2) << "both are registered";
  block = draw_panel(pt, &panel);
  EXPECT_STREQ(panel.drawname, "Undoable Move");
  EXPECT_NE(labelled(block, "Distance"), nullptr) << "the operator's properties";
  EXPECT_NE(block->callback, nullptr) << "any change in the panel redoes";
  // New operators are appended, so the first in the list is the older, undoable one.
  EXPECT_EQ(block->callback_arg1, wm.operators.first);
}

TEST_F(ToolbarTest, RedoUndoesFirstAndTakesBackARepeatThatDoesNotFinish)
{
  // With a mesh in edit mode, undo goes through the edit hooks that SetUp replaced with recording
  // ones.
  g_edit_object = mesh_object;
  PanelType *pt = panel_type(RGN_TYPE_TOOL_PROPS, "VIEW3D_PT_last_operator");
  // This is run 1, which finishes in any case. The two cases below are runs 2 and 3, and
  // g_fail_repeat affects the third alone.
  EXPECT_TRUE(WM_operator_call_by_name(C, "TEST_OT_undoable", WM_OP_EXEC_DEFAULT, nullptr) &
              OPERATOR_FINISHED);
  // The redo prints its messages in debug mode, and the printed text is compared below.
  QKE_globals.flags |= QKE_GFLAG_DEBUG;

  struct Case {
    bool fail;
    std::vector<std::string> undo_calls;
    const char *printed;
  };
  // Both cases first go back by name, recorded as "0 Undoable Move". A finished repeat then pushes
  // a new step. A cancelled one pushes nothing and calls for step -1 without a name, which takes
  // back what the repeat may have changed.
  const Case cases[] = {
      {false, {"0 Undoable Move", "push Undoable Move"}, "operator redo Undoable Move\n"},
      {true, {"0 Undoable Move", "-1"},
       "operator redo Undoable Move\noperator redo failed Undoable Move\n"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.fail ? "failing repeat" : "finishing repeat");
    Panel panel = {};
    uiBlock *block = draw_panel(pt, &panel);
    ASSERT_NE(block->callback, nullptr);
    // Drops what the first run or the previous case recorded, so that just this redo is compared.
    g_undo_calls.clear();
    g_fail_repeat = row.fail;
    testing::internal::CaptureStdout();
    block->callback(C, block->callback_arg1, block->callback_arg2);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_undo_calls, row.undo_calls);
    EXPECT_EQ(printed, row.printed);
  }
  QKE_globals.flags &= ~QKE_GFLAG_DEBUG;
}

TEST_F(ToolbarTest, MacroShowsEachStepsIdentifierAboveItsProperties)
{
  wmOperatorType *macro =
      WM_macro_type_register("TEST_OT_macro", "Two Steps", OPTYPE_REGISTER | OPTYPE_UNDO);
  ASSERT_NE(macro, nullptr);
  // The steps are given by identifier and run in the order they are added; the panel lists them in
  // that order too.
  WM_macro_step_add(macro, "TEST_OT_undoable");
  WM_macro_step_add(macro, "TEST_OT_registered");
  EXPECT_TRUE(WM_operator_call_by_name(C, "TEST_OT_macro", WM_OP_EXEC_DEFAULT, nullptr) &
              OPERATOR_FINISHED);
  Panel panel = {};
  uiBlock *block = draw_panel(panel_type(RGN_TYPE_TOOL_PROPS, "VIEW3D_PT_last_operator"), &panel);
  EXPECT_STREQ(panel.drawname, "Two Steps");
  /* In this order; a test binary that restarted the data-access layer lists more. */
  std::vector<std::string> labels;
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    // Keeps the step identifiers and the one known property and passes over other labels, so the
    // comparison is about their order.
    if (but->label && (std::strncmp(but->label, "TEST_OT_", 8) == 0 ||
                       std::strcmp(but->label, "Distance") == 0)) {
      labels.push_back(but->label);
    }
  }
  // The second step defines no properties of its own, so nothing follows its identifier.
  const std::vector<std::string> expected = {"TEST_OT_undoable", "Distance",
                                             "TEST_OT_registered"};
  EXPECT_EQ(labels, expected);
  // The macro that just ran is still on the stack and refers to its type, so the stack is emptied
  // before the type is unregistered.
  WM_operator_stack_empty(C);
  WM_operatortype_unregister("TEST_OT_macro");
}

/* The toggle itself runs in the real window (view3d_startup_window_test). */
TEST_F(ToolbarTest, ToolShelfOperatorNeedsA3DView)
{
  WM_operatortype_register(VIEW3D_OT_toolshelf);
  wmOperatorType *ot = WM_operatortype_lookup_silent("VIEW3D_OT_toolshelf");
  ASSERT_NE(ot, nullptr);
  EXPECT_STREQ(ot->ui_name, "Tool Shelf");
  EXPECT_STREQ(ot->tip, "Toggles tool shelf display");
  EXPECT_EQ(ot->flag, 0);
  EXPECT_TRUE(ot->on_poll(C));
  // With no area in the context there is no 3D view to act on, so the poll has to refuse instead
  // of reading through a null area.
  CTX_set_area(C, nullptr);
  EXPECT_FALSE(ot->on_poll(C));
  WM_operatortype_unregister("VIEW3D_OT_toolshelf");
}

TEST_F(ToolbarTest, ViewOperatorsRegisterInTheOrderTheToolSearchLists)
{
  view3d_operatortypes_register();
  std::vector<std::string> listed;
  // The list is walked in registration order, and the prefix test leaves out operators of other
  // modules as well as the test's own.
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    if (std::strncmp(ot->idname, "VIEW3D_OT_", 10) == 0) {
      // Skips the ten characters of "VIEW3D_OT_", so "VIEW3D_OT_rotate" is listed as "rotate".
      listed.push_back(ot->idname + 10);
    }
  }
  // The comparison covers both content and order, so an operator that is added, removed or
  // registered at another place has to be changed here as well.
  const std::vector<std::string> expected = {
      "rotate", "move", "zoom", "view_all", "viewnumpad", "view_orbit", "view_pan",
      "view_persportho", "add_background_image", "remove_background_image", "view_selected",
      "view_center_cursor", "select", "select_border", "clip_border", "select_circle",
      "smoothview", "render_border", "zoom_border", "manipulator", "enable_manipulator",
      "cursor3d", "select_lasso", "camera_to_view", "object_as_camera", "localview",
      "game_start", "fly", "layers", "properties", "toolshelf", "snap_selected_to_grid",
      "snap_selected_to_cursor", "snap_cursor_to_grid", "snap_cursor_to_center",
      "snap_cursor_to_selected", "snap_cursor_to_active"};
  EXPECT_EQ(listed, expected);
}

TEST_F(ToolbarTest, OperatorNeedingGLWithoutAWindowDoesNothing)
{
  /* Operators run from scripts or tests have a main region but no window. */
  RegionView3D rv3d = {};
  ARegion main_region = {};
  main_region.regiontype = RGN_TYPE_WINDOW;
  main_region.regiondata = &rv3d;
  // The region is a valid main region with view data, so the missing window is the one thing that
  // can stop the call from going on to set up GL.
  CTX_set_window(C, nullptr);
  CTX_set_region(C, &main_region);
  view3d_operator_needs_opengl(C);
  // The call has to return without a crash and must not put a window into the context.
  EXPECT_EQ(CTX_get_window(C), nullptr);
}

}  // namespace
