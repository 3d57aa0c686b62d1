/* Operator popups: what the menu, search, confirmation, dialog and redo helpers hand to the
 * interface toolkit's entries and what they answer; the items both searches list and what
 * choosing one runs; the data-block item lists; the debug and menu-call operators. */

#include "WM_draw_api.h"
#include "WM_keymap_api.h"
#include "WM_popup_api.h"
#include "WM_undo_api.h"

#include "QKE_geometry.h"
#include "QKE_id.h"
#include "QKE_scene.h"
#include "QVO_datablocks.h"
#include "wm_intern.h"
#include "QKE_main.h"
#include "QKE_undo.h"

#include "id_types.h"
#include "userdef_types.h"

#include "wm_test_commands.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

namespace
{

struct SearchCall {
  char *text = nullptr;
  WM_SearchSource source = {};
  int calls = 0;
};
SearchCall g_search;
// Filled by the operator_popup hook with a copy of each description, so the fields can be compared
// after the helper has returned.
std::vector<WM_OperatorPopup> g_popups;
// g_menus takes both the titles of enum menus and the names passed to menu_invoke, so an entry
// alone does not tell which hook was called.
std::vector<std::string> g_menus, g_confirms;
// Gets one entry per run of curve_exec (the chosen value), count_exec or add_scene_exec (0), so
// its size counts runs. cancel_exec adds nothing.
std::vector<int> g_exec_values;
int g_field; /* what the stand-in search popup answers as its field */

// Four of the five names hold the letters "ar", SmoothStAr with a capital A, and Constant does
// not, which lets one search text show both filtering and that case is ignored. The entry with a
// null identifier ends the list.
const EnumPropertyItem kCurves[] = {
    {1, "LINEAR", 0, "Linear", ""},     {2, "SQUARE", 0, "Square", ""},
    {3, "SHARP", 0, "Sharp", ""},       {4, "CONSTANT", 0, "Constant", ""},
    {5, "SMOOTHSTAR", 0, "SmoothStAr", ""}, {0, nullptr, 0, nullptr, nullptr},
};

// Reads "curve", which only define_curve adds. The other types that share this function are
// expected to be refused before it runs.
int curve_exec(bContext *, wmOperator *op)
{
  g_exec_values.push_back(RNA_enum_get(op->ptr, "curve"));
  return OPERATOR_FINISHED;
}
// The default is 1 (Linear) while the tests pick 3 (Sharp), so a recorded 3 proves that the choice
// reached the run and not the default.
void define_curve(wmOperatorType *ot)
{
  ot->ui_name = "Set Curve";
  ot->idname = "TEST_OT_curve";
  ot->on_exec = curve_exec;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "curve", kCurves, 1, "Curve", "");
}
// Sets menu_prop to an integer property, so the helpers get past the check for a missing property
// and stop at the check of its type.
void define_int_menu(wmOperatorType *ot)
{
  ot->ui_name = "Int Menu";
  ot->idname = "TEST_OT_int_menu";
  ot->on_exec = curve_exec;
  ot->menu_prop = RNA_def_int_prop(ot->props_struct, "count", 0, 0, 9, "Count", "", 0, 9);
}
bool never(bContext *) { return false; }
int count_exec(bContext *, wmOperator *)
{
  g_exec_values.push_back(0);
  return OPERATOR_FINISHED;
}
int cancel_exec(bContext *, wmOperator *) { return OPERATOR_CANCELLED; }
// Changes the main database, unlike count_exec, so that an undo has something visible to take
// back.
int add_scene_exec(bContext *, wmOperator *)
{
  g_exec_values.push_back(0);
  QKE_scene_add("Added");
  return OPERATOR_FINISHED;
}

/* Types without properties of their own. */
struct TestType {
  const char *idname, *ui_name;
  int (*exec)(bContext *, wmOperator *);
  bool (*poll)(bContext *);
  short flag;
};
// "Move Cube", "Remove Thing" and "CAMERA MOVE" all contain "mov" in some mix of case, but the
// second has a poll that fails. The rows with OPTYPE_UNDO are the ones expected to add undo steps.
// Registration passes the address of a row, so the table has to outlive that call.
const TestType kTestTypes[] = {
    {"TEST_OT_no_enum", "No Enum", curve_exec, nullptr, 0},
    {"TEST_OT_move_cube", "Move Cube", count_exec, nullptr, 0},
    {"TEST_OT_remove_thing", "Remove Thing", count_exec, never, 0},
    {"TEST_OT_camera_move", "CAMERA MOVE", count_exec, nullptr, 0},
    {"TEST_OT_cancels", "Cancels", cancel_exec, nullptr, OPTYPE_UNDO},
    {"TEST_OT_undoable", "Undoable", count_exec, nullptr, OPTYPE_UNDO},
    {"TEST_OT_no_exec", "No Exec", nullptr, nullptr, 0},
    {"WM_OT_doc_edit", "Edit Documentation", count_exec, nullptr, 0},
    {"TEST_OT_add_scene", "Add Scene", add_scene_exec, nullptr, OPTYPE_UNDO},
};
// Receives a row of kTestTypes as its data and copies the pointers, not the strings; these are
// literals and live as long as the program. A null poll or exec is copied as null.
void define_test_type(wmOperatorType *ot, void *data)
{
  const auto *t = static_cast<const TestType *>(data);
  ot->idname = t->idname;
  ot->ui_name = t->ui_name;
  ot->on_exec = t->exec;
  ot->on_poll = t->poll;
  ot->flag = t->flag;
}

/* The toolkit's result list, here a vector with room for `room` items. */
struct Results {
  // names and pointers grow together, so pointers[i] is what has to be handed to choose for the
  // entry shown as names[i].
  std::vector<std::string> names;
  std::vector<void *> pointers;
  size_t room = 100;
};
// Stands in for the toolkit's add function. When the list is full it answers false and stores
// nothing: with room for 2, a third item is refused and the first two stay.
bool results_add(void *items, const char *name, void *pointer, int)
{
  auto *r = static_cast<Results *>(items);
  if (r->names.size() >= r->room) {
    return false;
  }
  r->names.push_back(name);
  r->pointers.push_back(pointer);
  return true;
}

// Replaces the toolkit's hooks with recorders, so no interface is drawn. A test calls a helper and
// then looks at the globals above to see what the helper asked for.
struct OperatorPopups : WmCommandsTest {
  WM_PopupHooks saved_popups = {};
  WM_DrawHooks saved_draw = {};

  void SetUp() override
  {
    commands_setup("qv_operator_popups_");
    WM_operatortype_register(define_curve);
    WM_operatortype_register(define_int_menu);
    for (const TestType &t : kTestTypes) {
      // The register call takes a plain void pointer, hence the const_cast; define_test_type turns
      // it back into a const pointer and only reads the row.
      WM_operatortype_register_with_data(define_test_type, const_cast<TestType *>(&t));
    }
    // The hooks are program-wide, so they must be saved before the assignments below; saving later
    // would make TearDown put the recorders back.
    saved_popups = WM_popup_hooks;
    saved_draw = WM_draw_hooks;
    // The recorders are globals and outlive a fixture, so entries from an earlier test would
    // otherwise be counted in this one.
    g_search = {};
    g_popups.clear();
    g_menus.clear();
    g_confirms.clear();
    g_exec_values.clear();
    // The lambdas capture nothing, which is why they record into globals and not into members of
    // the fixture. The address answered here is later looked for in the queued event.
    WM_popup_hooks.search_popup = [](bContext *, char *text, const WM_SearchSource *source) {
      g_search.text = text;
      g_search.source = *source;
      g_search.calls++;
      return static_cast<void *>(&g_field);
    };
    WM_popup_hooks.operator_popup = [](bContext *, wmOperator *, const WM_OperatorPopup *p) {
      g_popups.push_back(*p);
    };
    WM_popup_hooks.enum_menu = [](bContext *, wmOperator *, const char *title, PropertyRNA *) {
      g_menus.push_back(title);
    };
    WM_popup_hooks.menu_invoke = [](bContext *, const char *name) { g_menus.push_back(name); };
    WM_popup_hooks.confirm_menu = [](bContext *, wmOperator *, const char *label) {
      g_confirms.push_back(label);
    };
  }
  // The main pointer is cleared right after its database is destroyed, so nothing that runs later
  // can follow it. The hooks go back to the values SetUp saved.
  void TearDown() override
  {
    commands_teardown();
    QKE_undo_clear();
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    WM_popup_hooks = saved_popups;
    WM_draw_hooks = saved_draw;
    test_home.leave();
  }
  // Asks the last opened search for its matches. A search popup must have been opened first: SetUp
  // empties g_search, and its items callback is null until the hook has copied a source.
  Results search(const char *text, size_t room = 100)
  {
    Results r;
    r.room = room;
    g_search.source.items(C, g_search.source.arg, text, &r, results_add);
    return r;
  }
  /* The button-open event the search queued last, or null. */
  const wmEvent *button_open_event() const
  {
    // Looks at the newest event only, so it has to be called before anything else is queued on the
    // window.
    auto *e = static_cast<const wmEvent *>(win->queue.last);
    return e && e->kind == EVT_OPEN_REQUEST ? e : nullptr;
  }
};

// Setting the property beforehand counts as the caller's choice: the operator runs at once with 3
// and no menu opens. Left unset, the same type opens a menu titled with its name and answers
// cancelled, since nothing has run yet.
TEST_F(OperatorPopups, MenuInvokeRunsAtOnceWhenTheCallerChose)
{
  wmOperator *chosen = make("TEST_OT_curve");
  RNA_enum_set(chosen->ptr, "curve", 3);
  wmEvent e = {};
  EXPECT_EQ(WM_menu_invoke(C, chosen, &e), OPERATOR_FINISHED);
  EXPECT_EQ(g_exec_values, std::vector<int>{3});
  EXPECT_TRUE(g_menus.empty());

  wmOperator *open = make("TEST_OT_curve");
  EXPECT_EQ(WM_menu_invoke(C, open, &e), OPERATOR_CANCELLED);
  EXPECT_EQ(g_menus, std::vector<std::string>{"Set Curve"});
  EXPECT_EQ(g_exec_values.size(), 1u);
}

// The two types fail at different checks: one has no menu property at all, the other has one that
// is not an enum. Both helpers must print their own message, cancel, and open nothing.
TEST_F(OperatorPopups, MenuAndSearchNeedAnEnumProperty)
{
  const struct {
    const char *idname;
    std::string menu, search;
  } rows[] = {
      {"TEST_OT_no_enum", "WM_menu_invoke: TEST_OT_no_enum has no enum property set\n",
       "WM_enum_search_invoke: TEST_OT_no_enum has no enum property set\n"},
      {"TEST_OT_int_menu", "WM_menu_invoke: TEST_OT_int_menu \"count\" is not an enum property\n",
       "WM_enum_search_invoke: TEST_OT_int_menu \"count\" is not an enum property\n"},
  };
  for (const auto &row : rows) {
    wmOperator *op = make(row.idname);
    wmEvent e = {};
    // Output is captured separately around each call, so a message printed by the wrong helper
    // would not go unnoticed.
    testing::internal::CaptureStdout();
    EXPECT_EQ(WM_menu_invoke(C, op, &e), OPERATOR_CANCELLED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.menu);
    testing::internal::CaptureStdout();
    EXPECT_EQ(WM_enum_search_popup_invoke(C, op, &e), OPERATOR_CANCELLED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.search);
  }
  EXPECT_TRUE(g_menus.empty());
  EXPECT_EQ(g_search.calls, 0);
  EXPECT_TRUE(g_exec_values.empty());
}

TEST_F(OperatorPopups, EnumSearchListsMatchingItemsAndRunsTheChosenOne)
{
  wmOperator *op = make("TEST_OT_curve");
  wmEvent e = {};
  EXPECT_EQ(WM_enum_search_popup_invoke(C, op, &e), OPERATOR_CANCELLED);
  ASSERT_EQ(g_search.calls, 1);
  ASSERT_NE(g_search.text, nullptr);
  // Opening the search also queues an event that carries the field the hook returned, so that the
  // field becomes active without a click.
  const wmEvent *open = button_open_event();
  ASSERT_NE(open, nullptr) << "the search starts at once";
  EXPECT_EQ(open->state, WM_EVENT_PRESS);
  EXPECT_EQ(open->data, &g_field);

  const struct {
    const char *text;
    size_t room;
    std::vector<std::string> names;
  } rows[] = {
      {"ar", 100, {"Linear", "Square", "Sharp", "SmoothStAr"}},
      {"AR", 100, {"Linear", "Square", "Sharp", "SmoothStAr"}},
      {"ar", 2, {"Linear", "Square"}},
      {"", 100, {"Linear", "Square", "Sharp", "Constant", "SmoothStAr"}},
      {"xyz", 100, {}},
  };
  // The rows show that upper and lower case match alike, that an empty text keeps the whole list
  // in its defined order, and that a full list ends the results early: "ar" with room for 2 gives
  // Linear and Square.
  for (const auto &row : rows) {
    EXPECT_EQ(search(row.text, row.room).names, row.names) << row.text << " / " << row.room;
  }
  /* The chosen item runs the operator with that value, whatever the instance had. */
  const Results sharp = search("sha");
  ASSERT_EQ(sharp.names, std::vector<std::string>{"Sharp"});
  // The pointer is passed back just as results_add received it. The instance was never given a
  // value, so the recorded 3 can only come from the entry "Sharp".
  g_search.source.choose(C, g_search.source.arg, sharp.pointers[0]);
  EXPECT_EQ(g_exec_values, std::vector<int>{3});
}

TEST_F(OperatorPopups, OperatorSearchListsAvailableOperatorsWithTheirKeys)
{
  // The keymap lives on the stack but is attached to the window's handlers, so the handlers are
  // released before its items are cleared at the end of the test.
  wmKeyMap keymap = {};
  // Binding G to this operator is what makes its entry read "Move Cube|G". "CAMERA MOVE" has no
  // binding and is listed by its bare name.
  WM_keymap_item_add(&keymap, "TEST_OT_move_cube", G, WM_EVENT_PRESS, 0, 0);
  WM_event_add_keymap_handler(&win->handlers, &keymap);
  wmOperator *op = make("WM_OT_search_menu");
  wmEvent e = {};
  EXPECT_EQ(op->type->on_invoke(C, op, &e), OPERATOR_CANCELLED);
  ASSERT_EQ(g_search.calls, 1);
  ASSERT_NE(button_open_event(), nullptr);

  /* "Remove Thing" holds the letters too, but its poll fails. */
  const Results moves = search("mOv");
  EXPECT_EQ(moves.names, (std::vector<std::string>{"Move Cube|G", "CAMERA MOVE"}));
  EXPECT_EQ(search("mov", 1).names, std::vector<std::string>{"Move Cube|G"});

  // Entry 1 is "CAMERA MOVE", whose count_exec adds the single value expected below.
  g_search.source.choose(C, g_search.source.arg, moves.pointers[1]);
  EXPECT_EQ(g_exec_values.size(), 1u) << "the chosen operator ran";
  WM_handlers_release(C, &win->handlers);
  WM_keymap_items_clear(&keymap);
  WM_operator_stack_empty(C);
}

// A given message is used as the label; with null the label falls back to the type's name. Both
// calls answer cancelled, because asking is not running.
TEST_F(OperatorPopups, ConfirmationLabelIsTheMessageOrTheName)
{
  wmOperator *op = make("TEST_OT_move_cube");
  EXPECT_EQ(WM_operator_confirm_message(C, op, "Really?"), OPERATOR_CANCELLED);
  EXPECT_EQ(WM_operator_confirm_message(C, op, nullptr), OPERATOR_CANCELLED);
  EXPECT_EQ(g_confirms, (std::vector<std::string>{"Really?", "Move Cube"}));
  EXPECT_TRUE(g_exec_values.empty()) << "the button runs it, not the question";
}

// Each row opens one popup and compares its whole description. The dialog and the plain block stay
// modal, while a redo popup answers cancelled. Only the dialog has an OK button, and the
// documentation edit gets a wider redo popup with one column: 500 against 300 with two.
TEST_F(OperatorPopups, PopupBlocksAndAnswers)
{
  const struct {
    const char *name;
    std::function<int(wmOperator *)> open;
    const char *idname;
    int answer;
    WM_OperatorPopup popup;
  } rows[] = {
      {"dialog", [&](wmOperator *op) { return WM_operator_props_dialog_popup(C, op, 250, 40); },
       "TEST_OT_move_cube", OPERATOR_RUNNING_MODAL,
       {WM_POPUP_DIALOG, "operator dialog", 250, 40, 2, true, true}},
      {"ui", [&](wmOperator *op) { return WM_operator_ui_popup(C, op, 200, 90); },
       "TEST_OT_move_cube", OPERATOR_RUNNING_MODAL,
       {WM_POPUP_UI, "opui_popup", 200, 90, 0, false, false}},
      {"redo", [&](wmOperator *op) { return WM_operator_redo_popup(C, op); }, "TEST_OT_move_cube",
       OPERATOR_CANCELLED, {WM_POPUP_REDO, "redo_popup", 300, 20, 2, true, false}},
      {"redo of the documentation edit", [&](wmOperator *op) { return WM_operator_redo_popup(C, op); },
       "WM_OT_doc_edit", OPERATOR_CANCELLED,
       {WM_POPUP_REDO, "redo_popup", 500, 20, 1, true, false}},
      {"debug", [&](wmOperator *op) {
         wmEvent e = {};
         return op->type->on_invoke(C, op, &e);
       },
       "WM_OT_debug_menu", OPERATOR_RUNNING_MODAL,
       {WM_POPUP_DEBUG, "_popup", 300, 20, 2, true, false}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Emptied for every row, so a size of 1 means that this row opened exactly one popup.
    g_popups.clear();
    wmOperator *op = make(row.idname);
    EXPECT_EQ(row.open(op), row.answer);
    ASSERT_EQ(g_popups.size(), 1u);
    const WM_OperatorPopup &p = g_popups[0];
    EXPECT_EQ(p.kind, row.popup.kind);
    EXPECT_STREQ(p.block_name, row.popup.block_name);
    EXPECT_EQ(p.width, row.popup.width);
    EXPECT_EQ(p.height, row.popup.height);
    EXPECT_EQ(p.columns, row.popup.columns);
    EXPECT_EQ(p.title, row.popup.title);
    EXPECT_EQ(p.ok_button, row.popup.ok_button);
  }
}

// A popup follows only a run that finished: a type without exec is turned away before anything
// happens, and a cancelled one opens nothing although its undo step is still counted. An undo step
// depends on OPTYPE_UNDO, so "Move Cube" gets its popup but adds no step.
TEST_F(OperatorPopups, ExecWithRedoPopup)
{
  // Undo steps are counted below, so global undo has to be on and the limit well above the few
  // steps that the rows add.
  QKE_userdef.uiflag |= USER_GLOBALUNDO;
  QKE_userdef.undosteps = 32;
  const struct {
    const char *idname;
    int answer;
    size_t popups;
    int steps_added;
  } rows[] = {
      {"TEST_OT_no_exec", OPERATOR_CANCELLED, 0, 0},
      {"TEST_OT_cancels", OPERATOR_CANCELLED, 0, 1},
      {"TEST_OT_undoable", OPERATOR_FINISHED, 1, 1},
      {"TEST_OT_move_cube", OPERATOR_FINISHED, 1, 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.idname);
    g_popups.clear();
    // The stack keeps growing from row to row, so each row is measured by the difference from this
    // count and not by the total.
    const int steps = QVI_list_count(QKE_undo_stack());
    wmOperator *op = make(row.idname);
    EXPECT_EQ(WM_operator_exec_with_redo_popup(C, op), row.answer);
    EXPECT_EQ(g_popups.size(), row.popups);
    EXPECT_EQ(QVI_list_count(QKE_undo_stack()) - steps, row.steps_added);
  }
  QKE_userdef.uiflag &= ~USER_GLOBALUNDO;
}

/* A redo panel's change takes the operator's step back and runs it again: one scene added, not
 * two. */
TEST_F(OperatorPopups, ARedoChangeUndoesAndRepeats)
{
  QKE_geometry_init();
  QVO_register_datablock_types();
  wm_manager_free_callback_install();
  QKE_userdef.uiflag |= USER_GLOBALUNDO;
  QKE_userdef.undosteps = 32;
  // Gives the redo an earlier state to go back to, one without the added scene.
  QKE_undo_push(C, "original");
  // Starts from QKE_globals.main on every call and keeps no pointer between calls, so the count is
  // right even if the undo puts another database in its place.
  auto added = [] {
    int count = 0;
    for (ID *id = static_cast<ID *>(QKE_globals.main->scenes.first); id;
         id = static_cast<ID *>(id->next)) {
      // The first two characters of an ID name are its type code, so the comparison starts after
      // them. Only five letters are compared, so a numbered name such as "Added.001" would count
      // as well.
      count += std::strncmp(id->name + 2, "Added", 5) == 0;
    }
    return count;
  };
  wmOperator *op = make("TEST_OT_add_scene");
  EXPECT_EQ(WM_operator_exec_with_redo_popup(C, op), OPERATOR_FINISHED);
  ASSERT_EQ(g_popups.size(), 1u);
  EXPECT_EQ(added(), 1);
  // The operator runs a second time, but its first scene is undone before that: one added, one
  // taken back, one added again leaves 1. Without the undo the count would be 2.
  WM_operator_popup_property_changed(C, op);
  EXPECT_EQ(g_exec_values.size(), 2u);
  EXPECT_EQ(added(), 1);
  QKE_userdef.uiflag &= ~USER_GLOBALUNDO;
}

TEST_F(OperatorPopups, DebugMenuSetsTheDebugValueAndRebuildsTheScreen)
{
  // Static, so that the hook's lambda can use it without a capture. It is cleared because it would
  // keep its contents if the test ran again in the same process.
  static std::vector<wmWindow *> refreshed;
  refreshed.clear();
  WM_draw_hooks.screen_refresh = [](bContext *, wmWindow *w) { refreshed.push_back(w); };
  // A value other than zero, so that finding it in the property shows that the invoke copied the
  // current setting into the operator.
  QKE_globals.debug_value = 7;
  wmOperator *op = make("WM_OT_debug_menu");
  wmEvent e = {};
  op->type->on_invoke(C, op, &e);
  EXPECT_EQ(RNA_int_get(op->ptr, "debugval"), 7);

  RNA_int_set(op->ptr, "debugval", -42);
  // Confirming runs the operator and also marks the event as handled, hence the two flags. The
  // operator must not be used after this line.
  EXPECT_EQ(WM_operator_popup_confirmed(C, op), OPERATOR_FINISHED | OPERATOR_HANDLED);
  ops.erase(std::find(ops.begin(), ops.end(), op)); /* concluded and freed by the run */
  EXPECT_EQ(QKE_globals.debug_value, -42);
  EXPECT_EQ(refreshed, std::vector<wmWindow *>{win});
  auto *note = static_cast<wmNoticeEntry *>(wm.queue.last);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(WM_notifier_code(note), NOTIFY_WINDOW);
  QKE_globals.debug_value = 0;
}

// The menu opens through menu_invoke under the name in the property. The answer is cancelled even
// though the menu was shown.
TEST_F(OperatorPopups, CallMenuPopsUpTheNamedMenu)
{
  wmOperator *op = make("WM_OT_call_menu");
  RNA_string_set(op->ptr, "name", "VIEW3D_MT_add");
  EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_CANCELLED);
  EXPECT_EQ(g_menus, std::vector<std::string>{"VIEW3D_MT_add"});
}

// Checks the lists for all blocks and for local blocks only, with one linked scene and one linked
// group that the local lists must leave out.
TEST_F(OperatorPopups, DataBlockItemListsNumberTheIncludedBlocks)
{
  Main *main = QKE_globals.main;
  Library *lib = reinterpret_cast<Library *>(QKE_id_create_in_list(&main->libraries, ID_LI, "L"));
  auto add = [&](short code, const char *name, bool linked) {
    ID *id = QKE_id_create_in_list(QKE_main_list_of_idcode(main, code), code, name);
    // A block counts as linked once its lib pointer is set, so this assignment alone decides
    // whether a local list skips it.
    if (linked) {
      id->lib = lib;
    }
  };
  add(ID_SC, "Alpha", false);
  add(ID_SC, "Omega", false);
  add(ID_SC, "Zeta", true);
  // Team is created before Crew but is expected after it, so the lists do not simply follow the
  // order of creation.
  add(ID_GR, "Team", true);
  add(ID_GR, "Crew", false);
  add(ID_IM, "Picture", false);
  add(ID_AC, "Walk", false);
  using ItemsFn = EnumPropertyItem *(*)(bContext *, PointerRNA *, int *);
  const struct {
    const char *name;
    ItemsFn fn;
    std::vector<std::string> names;
  } rows[] = {
      {"scenes", WM_enum_items_scenes, {"Alpha", "Omega", "Zeta"}},
      {"local scenes", WM_enum_items_scenes_local, {"Alpha", "Omega"}},
      {"groups", WM_enum_items_groups, {"Crew", "Team"}},
      {"local groups", WM_enum_items_groups_local, {"Crew"}},
      {"images", WM_enum_items_images, {"Picture"}},
      {"actions", WM_enum_items_actions, {"Walk"}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    int free = 0;
    EnumPropertyItem *items = row.fn(C, nullptr, &free);
    ASSERT_NE(items, nullptr);
    EXPECT_TRUE(free);
    std::vector<std::string> names;
    int i = 0;
    for (; items[i].identifier; i++) {
      // The value is the item's position in the returned list: Alpha is 0, Omega 1 and, where
      // linked scenes are included, Zeta 2.
      EXPECT_EQ(items[i].value, i);
      EXPECT_STREQ(items[i].identifier, items[i].name);
      names.push_back(items[i].name);
    }
    EXPECT_EQ(names, row.names);
    // The free flag answered above tells the caller that the array is its own to release.
    MEM_free_block(items);

    int none_free = 0;
    // Without a context the function still returns an array, holding just the end marker, so a
    // caller can loop over it as usual and has to free it too.
    EnumPropertyItem *none = row.fn(nullptr, nullptr, &none_free);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0].identifier, nullptr) << "no context: empty";
    MEM_free_block(none);
  }
}

} // namespace
