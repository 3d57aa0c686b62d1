/* Operator calls: the register stack, undo nesting, runs concluded inside an invoke, and
 * types without callbacks. */

#include "WM_event_types.h"
#include "qv_test_address_space_limit.h"
#include "WM_operator_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_idprop.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"
#include "WM_undo_api.h"
#include "WM_notifier_api.h"
#include "object_types.h"
#include "userdef_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_undo_pushes;
int g_exec_calls = 0;

/* The undo pushes are seen where the undo front sends them for an object in edit mode: the
 * edit-mode stack of the mesh editor. */
Object g_edit_object = {};
// Context callback of the fixture's screen: answers 1 with the object for "edit_object" and 0, not
// known here, for other members.
int provide_edit_object(const bContext *, const char *member, ContextDataResult *result)
{
  if (std::strcmp(member, "edit_object") != 0) {
    return 0;
  }
  result->ptr.data = &g_edit_object;
  return 1;
}

// Operators point to their type, and types own property definitions in the RNA, so the fixture
// builds and tears down in layers: RNA first, then types, then operators, and the reverse at the
// end. The hook tables and user preferences are saved whole because tests overwrite them.
struct OperatorCalls : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  wmWindow win = {};
  bScreen screen = {};
  CTX_ServiceHooks saved_context = {};
  WM_UndoHooks saved_undo = {};
  UserDef saved_user = {};

  void SetUp() override
  {
    RNA_init();
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    saved_context = CTX_hooks;
    saved_undo = WM_undo_hooks;
    saved_user = QKE_userdef;
    g_undo_pushes.clear();
    g_exec_calls = 0;
  }
  void TearDown() override
  {
    // Must come before the types are freed, as the operators on the register stack still refer to
    // theirs.
    WM_operator_stack_empty(C);
    QKE_report_list_clear(&wm.reports);
    wm_notifier_queue_free(&wm);
    CTX_hooks = saved_context;
    WM_undo_hooks = saved_undo;
    QKE_userdef = saved_user;
    CTX_free(C);
    // Goes before RNA_shutdown, because the types' property structs belong to the RNA.
    WM_operatortypes_free_all();
    RNA_shutdown();
  }

  /* A window whose screen gives a mesh in edit mode; its undo pushes land in g_undo_pushes. */
  void edit_mode_window()
  {
    g_edit_object.type = OB_MESH;
    // The screen keeps its context callback as an untyped pointer, hence the cast; this is how the
    // edit object gets into the context.
    screen.context = reinterpret_cast<void *>(&provide_edit_object);
    // A plain function pointer, so the lambda can't capture and writes to the global list.
    WM_undo_hooks.edit_push = [](bContext *, WM_EditUndoKind, const char *name) {
      g_undo_pushes.push_back(name);
    };
    QKE_userdef.undosteps = 32;
    win.screen = &screen;
    CTX_set_window(C, &win);
  }
};

// The counter lets tests tell a call that ran from one that was refused, which the result alone
// would not prove.
int exec_finish(bContext *, wmOperator *)
{
  g_exec_calls++;
  return OPERATOR_FINISHED;
}

void define_register(wmOperatorType *ot)
{
  ot->ui_name = "Registered";
  ot->idname = "TEST_OT_registered";
  ot->on_exec = exec_finish;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

/* An undo operator that calls another undo operator from its exec. */
int exec_nested(bContext *C, wmOperator *)
{
  wmOperatorType *inner = WM_operatortype_lookup_silent("TEST_OT_registered");
  // Runs in the middle of the outer operator's exec, while that operator's undo nesting is still
  // open. The inner type has the same flags as the outer, so the nesting is the one thing that can
  // keep it from pushing undo and registering.
  wm_operator_invoke_run(C, inner, nullptr, nullptr, nullptr);
  return OPERATOR_FINISHED;
}
void define_outer(wmOperatorType *ot)
{
  ot->ui_name = "Outer";
  ot->idname = "TEST_OT_outer";
  ot->on_exec = exec_nested;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

// The run started here concludes the operator by itself; its result is then returned from the
// invoke, where the caller must not conclude a second time.
int invoke_runs_itself(bContext *C, wmOperator *op, const wmEvent *)
{
  return WM_operator_run(C, op);
}
void define_self_run(wmOperatorType *ot)
{
  ot->ui_name = "Self Run";
  ot->idname = "TEST_OT_self_run";
  ot->on_invoke = invoke_runs_itself;
  ot->on_exec = exec_finish;
  ot->flag = OPTYPE_REGISTER;
}

void define_empty(wmOperatorType *ot)
{
  ot->ui_name = "Empty";
  ot->idname = "TEST_OT_empty";
}

TEST_F(OperatorCalls, The33rdRegisteredOperatorPushesOutTheOldest)
{
  edit_mode_window();
  WM_operatortype_register(define_register);
  wmOperatorType *ot = WM_operatortype_lookup_silent("TEST_OT_registered");
  std::vector<wmOperator *> made;
  for (int i = 0; i < 33; i++) {
    EXPECT_EQ(wm_operator_invoke_run(C, ot, nullptr, nullptr, nullptr), OPERATOR_FINISHED);
    // Notes the operator just put at the end of the stack. The pointers are later compared but
    // never followed, as the first one's operator has been freed by then.
    made.push_back(static_cast<wmOperator *>(wm.operators.last));
  }
  // The stack holds 32: the 33rd run drops made[0], which leaves made[1] in front. The undo pushes
  // have no such limit here and count all 33.
  EXPECT_EQ(QVI_list_count(&wm.operators), 32);
  EXPECT_EQ(wm.operators.first, made[1]);
  EXPECT_EQ(g_undo_pushes.size(), 33u);
  EXPECT_EQ(g_undo_pushes[0], "Registered");
}

TEST_F(OperatorCalls, InsideAnUndoOperatorNoUndoPushAndNoRegistering)
{
  edit_mode_window();
  WM_operatortype_register(define_register);
  WM_operatortype_register(define_outer);
  wmOperatorType *outer = WM_operatortype_lookup_silent("TEST_OT_outer");
  EXPECT_EQ(wm_operator_invoke_run(C, outer, nullptr, nullptr, nullptr), OPERATOR_FINISHED);
  // The inner operator did run: exec_finish is its callback and the outer's doesn't count.
  EXPECT_EQ(g_exec_calls, 1);
  ASSERT_EQ(g_undo_pushes.size(), 1u);
  EXPECT_EQ(g_undo_pushes[0], "Outer");
  ASSERT_EQ(QVI_list_count(&wm.operators), 1);
  EXPECT_EQ(static_cast<wmOperator *>(wm.operators.first)->type, outer);
  // The depth must be back at zero, or later operators would be taken for nested ones and lose
  // their undo push.
  EXPECT_EQ(wm.op_undo_depth, 0);
}

TEST_F(OperatorCalls, InvokeRunningItselfConcludesOnce)
{
  WM_operatortype_register(define_self_run);
  wmOperatorType *ot = WM_operatortype_lookup_silent("TEST_OT_self_run");
  // Passing an event makes the call take the invoke path.
  wmEvent event = {};
  int result = wm_operator_invoke_run(C, ot, &event, nullptr, nullptr);
  EXPECT_EQ(result, OPERATOR_FINISHED | OPERATOR_HANDLED);
  EXPECT_EQ(g_exec_calls, 1);
  // One entry, although both the inner run and the returning invoke reported a finished operator
  // of a registering type.
  EXPECT_EQ(QVI_list_count(&wm.operators), 1);
}

/* A script operator that reloads the scripts unregisters its own type while it runs: the run
 * still concludes on the type (undo push named after it), the type is gone from the lookups
 * at once and not put on the register stack, where a repeat would run a type no script has. */
int exec_remove_own_type(bContext *, wmOperator *op)
{
  g_exec_calls++;
  // The type goes out of the lookups here, but the run that called this still needs it for the
  // name of its undo push, so the memory has to last until the run is over.
  WM_operatortype_remove(op->type);
  return OPERATOR_FINISHED;
}
void define_self_removing(wmOperatorType *ot)
{
  ot->ui_name = "Self Removing";
  ot->idname = "TEST_OT_self_removing";
  ot->on_exec = exec_remove_own_type;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

TEST_F(OperatorCalls, TypeRemovedByItsOwnRunIsFreedAfterTheRun)
{
  edit_mode_window();
  wmEvent event = {};
  // Once with an event and once without, to cover both ways into the run. The null needs its cast
  // so that the braced list has a single element type.
  for (wmEvent *ev : {&event, static_cast<wmEvent *>(nullptr)}) {
    SCOPED_TRACE(ev ? "from an event" : "called");
    g_undo_pushes.clear();
    // Registered anew in each round, since the run before removed it.
    WM_operatortype_register(define_self_removing);
    wmOperatorType *ot = WM_operatortype_lookup_silent("TEST_OT_self_removing");
    ASSERT_NE(ot, nullptr);
    // Tested as a bit, because a call with an event can return further flags such as
    // OPERATOR_HANDLED along with it.
    EXPECT_TRUE(wm_operator_invoke_run(C, ot, ev, nullptr, nullptr) & OPERATOR_FINISHED);
    EXPECT_EQ(WM_operatortype_lookup_silent("TEST_OT_self_removing"), nullptr);
    ASSERT_EQ(g_undo_pushes.size(), 1u);
    EXPECT_EQ(g_undo_pushes[0], "Self Removing");
    EXPECT_EQ(wm.operators.first, nullptr);
  }
  EXPECT_EQ(g_exec_calls, 2);
}

TEST_F(OperatorCalls, TypeWithoutInvokeAndExecIsReported)
{
  WM_operatortype_register(define_empty);
  wmOperatorType *ot = WM_operatortype_lookup_silent("TEST_OT_empty");
  wmEvent event = {};
  // Capturing starts right before the call, so the comparison below sees its message and no output
  // from the registration.
  testing::internal::CaptureStdout();
  EXPECT_EQ(wm_operator_invoke_run(C, ot, &event, nullptr, nullptr), OPERATOR_PASS_THROUGH);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "invalid operator call TEST_OT_empty\n");
  EXPECT_EQ(wm.operators.first, nullptr);
}

bool poll_never(bContext *)
{
  return false;
}
void define_unpollable(wmOperatorType *ot)
{
  ot->ui_name = "Unpollable";
  ot->idname = "TEST_OT_unpollable";
  ot->on_exec = exec_finish;
  ot->on_poll = poll_never;
}

TEST_F(OperatorCalls, FailedPollLeavesNothing)
{
  WM_operatortype_register(define_unpollable);
  wmOperatorType *ot = WM_operatortype_lookup_silent("TEST_OT_unpollable");
  // The same failed poll shows differently at each level: pass-through from the invoking call,
  // cancelled from WM_operator_run on a ready-made operator, and 0 from the call in a context. A
  // name without a type gives 0 as well.
  EXPECT_EQ(wm_operator_invoke_run(C, ot, nullptr, nullptr, nullptr), OPERATOR_PASS_THROUGH);
  wmOperator *op = wm_operator_instance_create(&wm, ot, nullptr, nullptr);
  EXPECT_EQ(WM_operator_run(C, op), OPERATOR_CANCELLED);
  // This operator was made by the test and never reached the register stack, so nothing else would
  // free it.
  WM_operator_release(op);
  EXPECT_EQ(g_exec_calls, 0);
  EXPECT_EQ(wm_operator_call_in_context(ot, C, 12, nullptr, nullptr), 0);
  EXPECT_EQ(WM_operator_call_by_name(C, "TEST_OT_missing", WM_OP_EXEC_DEFAULT, nullptr), 0);
}

void define_with_paths(wmOperatorType *ot)
{
  ot->ui_name = "With Paths";
  ot->idname = "TEST_OT_with_paths";
  ot->on_exec = exec_finish;
  // The length includes the terminating zero: 16 holds a path of 15 characters, and the 8 below
  // holds a name of 7.
  RNA_def_string_file_path_prop(ot->props_struct, "filepath", "", 16, "File Path", "");
  RNA_def_string_prop(ot->props_struct, "name", "", 8, "Name", "");
}

/* A path longer than its property's buffer would be cut into another file's name: the call is
 * refused with a report; a name is cut to fit and the call runs. */
TEST_F(OperatorCalls, PathsLongerThanTheirPropertyAreRefused)
{
  WM_operatortype_register(define_with_paths);
  wmOperatorType *ot = WM_operatortype_lookup_silent("TEST_OT_with_paths");
  struct Case {
    const char *path, *name;
    int result;
  };
  // "/tmp/fifteen.ab" has 15 characters and just fits; "/tmp/sixteen.abc" has 16 and is one too
  // long. The first row's name has 11 characters for room of 7, which does not stop the call.
  const Case cases[] = {
      {"/tmp/fifteen.ab", "a long name", OPERATOR_FINISHED},
      {"/tmp/sixteen.abc", "short", OPERATOR_CANCELLED},
      {"/tmp/a-path-far-longer-than-sixteen", "short", OPERATOR_CANCELLED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    g_exec_calls = 0;
    PointerRNA props;
    WM_op_properties_pointer_from_type(&props, ot);
    IDPropertyTemplate tmpl = {};
    // The pointer made from the type has no storage of its own yet; this group is where the two
    // strings are kept.
    props.data = IDP_create(IDP_GROUP, tmpl, "wmOpItemProp");
    RNA_string_set(&props, "filepath", c.path);
    RNA_string_set(&props, "name", c.name);
    // Reading back the full path shows that setting it did not cut it, so the refusal comes from
    // the call. The string is allocated, because no buffer was given, and is freed here.
    char *kept = RNA_string_get_alloc(&props, "filepath", nullptr, 0);
    EXPECT_STREQ(kept, c.path);
    MEM_free_block(kept);
    ReportList reports = {};
    QKE_report_list_init(&reports, RPT_STORE);
    EXPECT_EQ(wm_operator_invoke_run(C, ot, nullptr, &props, &reports), c.result);
    // A refused call must not have reached exec at all, not merely returned cancelled.
    EXPECT_EQ(g_exec_calls, c.result == OPERATOR_FINISHED ? 1 : 0);
    const Report *last = static_cast<const Report *>(reports.list.last);
    if (c.result == OPERATOR_CANCELLED) {
      ASSERT_NE(last, nullptr);
      EXPECT_NE(std::string(last->message).find("path too long"), std::string::npos);
    }
    else {
      // Cutting the name to fit is silent; a finished call leaves no report.
      EXPECT_EQ(last, nullptr);
    }
    QKE_report_list_clear(&reports);
    WM_op_properties_release(&props);
  }
}

int exec_finish_with_error(bContext *, wmOperator *op)
{
  // An error report and a finished result together: the report alone must not turn the run into a
  // failed one.
  QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", "nothing to do");
  return OPERATOR_FINISHED;
}

void define_erring(wmOperatorType *ot)
{
  ot->ui_name = "Erring";
  ot->idname = "TEST_OT_erring";
  ot->on_exec = exec_finish_with_error;
}

// Same callback under its own identifier, as both types are registered at the same time, plus the
// flag that puts the operator on the register stack.
void define_erring_registered(wmOperatorType *ot)
{
  define_erring(ot);
  ot->idname = "TEST_OT_erring_registered";
  ot->flag = OPTYPE_REGISTER;
}

/* An operator may finish with an error report: the caller who gave the list (a script) still
 * finds it there after the call, and the window manager's list has it too. */
/* The operator made for a call, its properties copied and its report list, runs short too: the
 * call is then cancelled without running, until there is room for all of it. */
TEST_F(OperatorCalls, ShortOfMemoryTheCallIsCancelledUnrun)
{
  WM_operatortype_register(define_with_paths);
  wmOperatorType *ot = WM_operatortype_lookup_silent("TEST_OT_with_paths");
  // The body returns its number of failures and prints the details to stderr itself, where no test
  // macros are used.
  qv_test::run_with_limited_address_space("operator_call", [&](const std::string &) {
    PointerRNA props;
    WM_op_properties_pointer_from_type(&props, ot);
    IDPropertyTemplate tmpl = {};
    props.data = IDP_create(IDP_GROUP, tmpl, "wmOpItemProp");
    RNA_string_set(&props, "filepath", "/tmp/a.qv");
    RNA_string_set(&props, "name", "a name");
    int failures = 0;
    bool finished = false;
    // Room grows by 16 bytes from 0 to 64 KiB until the call succeeds, so the shortage hits one
    // allocation after another on the way to a complete operator. Starting with full room would
    // test none of them.
    for (size_t room = 0; room <= 64 * 1024 && !finished; room += 16) {
      g_exec_calls = 0;
      const auto called = qv_test::run_with_room_left(
          room, [&] { return wm_operator_invoke_run(C, ot, nullptr, &props, nullptr); });
      // Without a result there is nothing to examine, so this counts as a failure and ends the
      // search.
      if (!called) {
        return failures + 1;
      }
      finished = called->result == OPERATOR_FINISHED;
      // Two outcomes pass: finished with exactly one run, or cancelled with no run and the message
      // that it was not run. A run that then ends as cancelled fails, as does a silent cancel.
      if (g_exec_calls != (finished ? 1 : 0) ||
          (!finished && (called->result != OPERATOR_CANCELLED ||
                         called->said.find("out of memory, not run") == std::string::npos))) {
        fprintf(stderr, "%zu bytes: result %d with %d runs\n", room, called->result,
                g_exec_calls);
        failures++;
      }
    }
    IDP_free_property(static_cast<IDProperty *>(props.data));
    // If no amount of room sufficed, the loop has shown cancelled calls alone, which must not pass
    // for success.
    if (!finished) {
      fprintf(stderr, "the call never finished\n");
      failures++;
    }
    return failures;
  });
}

TEST_F(OperatorCalls, ReportsOfAFinishedOperatorStayWithTheCaller)
{
  for (auto define : {define_erring, define_erring_registered}) {
    WM_operatortype_register(define);
  }
  for (const char *idname : {"TEST_OT_erring", "TEST_OT_erring_registered"}) {
    SCOPED_TRACE(idname);
    // Cleared in each round, so that the first report found below belongs to this call.
    QKE_report_list_clear(&wm.reports);
    // Allocated on the heap because a registered operator takes the list over and frees it; a list
    // on the stack could not be handed over like that.
    auto *reports = static_cast<ReportList *>(
        MEM_alloc_block_zeroed(sizeof(ReportList), "wmOperatorReportList"));
    QKE_report_list_init(reports, RPT_STORE);
    EXPECT_EQ(WM_operator_call_with_reports(C, WM_operatortype_lookup_silent(idname),
                                            WM_OP_EXEC_DEFAULT, nullptr, reports),
              OPERATOR_FINISHED);
    char *kept = QKE_report_list_to_string(reports, RPT_ERROR);
    EXPECT_STREQ(kept, "Error: nothing to do\n");
    MEM_free_block(kept);
    const Report *moved = static_cast<const Report *>(wm.reports.list.first);
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(moved->message, "nothing to do");
    /* A registered operator keeps the list and frees it with itself. */
    if (!(reports->flag & 4)) {
      // Here the list was not taken over, so its reports and then the block are freed by the
      // caller. A list that was taken goes when TearDown empties the register stack.
      QKE_report_list_clear(reports);
      MEM_free_block(reports);
    }
  }
}

/* The registered operator kept the script's list with the first run's report in it: a repeat
 * reports only what the repeat itself says. */
TEST_F(OperatorCalls, RepeatOfAScriptCalledOperatorReportsOnlyItsOwnRun)
{
  WM_operatortype_register(define_erring_registered);
  // On the heap, since the operator on the register stack becomes its owner; the test doesn't free
  // it.
  auto *reports = static_cast<ReportList *>(
      MEM_alloc_block_zeroed(sizeof(ReportList), "wmOperatorReportList"));
  QKE_report_list_init(reports, RPT_STORE);
  ASSERT_EQ(WM_operator_call_with_reports(
                C, WM_operatortype_lookup_silent("TEST_OT_erring_registered"),
                WM_OP_EXEC_DEFAULT, nullptr, reports),
            OPERATOR_FINISHED);
  auto *op = static_cast<wmOperator *>(wm.operators.last);
  ASSERT_NE(op, nullptr);
  // Makes sure the operator really kept this list with the first report inside; otherwise the
  // count below would prove nothing.
  ASSERT_EQ(op->reports, reports);
  // Removes the first run's copy, so the window manager's list counts the repeat alone: 1 if only
  // new reports are passed on, 2 if the kept one came along.
  QKE_report_list_clear(&wm.reports);
  EXPECT_EQ(WM_operator_repeat_run(C, op) & OPERATOR_FINISHED, OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&wm.reports.list), 1);
}

// Both are added through the context and so skip the duplicate filter: a second call queues the
// same two codes again.
int exec_notifies(bContext *C, wmOperator *)
{
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_TRANSFORM, nullptr);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_OBJECT_SELECT, nullptr);
  return OPERATOR_FINISHED;
}
void define_notifying(wmOperatorType *ot)
{
  ot->ui_name = "Notifying";
  ot->idname = "TEST_OT_notifying";
  ot->on_exec = exec_notifies;
}

/* A script calling operators in a loop: with windows the next notifier pass hands on what each
 * call queued, in order; in background mode no window's listeners would ever hear it, and the
 * queue must not grow with every call. */
TEST_F(OperatorCalls, ScriptCallsLeaveNotifiersOnlyWhereAWindowHearsThem)
{
  WM_operatortype_register(define_notifying);
  wmOperatorType *ot = WM_operatortype_lookup_silent("TEST_OT_notifying");
  // Two calls with two notifiers each leave four entries in calling order with windows, and none
  // in background mode.
  const struct {
    int background;
    std::vector<unsigned> queued;
  } rows[] = {
      {0, {0x05100000u, 0x04080000u, 0x05100000u, 0x04080000u}},
      {1, {}},
  };
  // The fixture doesn't save this global, so the test restores it; the checks in between are
  // EXPECTs, which let it get that far.
  const int saved_background = QKE_globals.background;
  for (const auto &row : rows) {
    QKE_globals.background = row.background;
    for (int call = 0; call < 2; call++) {
      EXPECT_EQ(WM_operator_call_with_reports(C, ot, WM_OP_EXEC_DEFAULT, nullptr, nullptr),
                OPERATOR_FINISHED);
    }
    std::vector<unsigned> queued;
    for (auto *note = static_cast<wmNoticeEntry *>(wm.queue.first); note; note = note->next) {
      queued.push_back(WM_notifier_code(note));
    }
    EXPECT_EQ(queued, row.queued) << "background " << row.background;
    wm_notifier_queue_free(&wm);
  }
  QKE_globals.background = saved_background;
}

// The entry with a null identifier ends the list; there is no separate count.
const EnumPropertyItem mode_items[] = {
    {0, "A", 0, "A", ""},
    {1, "B", 0, "B", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
// Set when the type is registered, so the test can read the flags of the definition itself, which
// the type's steps and operators share.
PropertyRNA *g_mode_prop = nullptr;
void define_with_enum(wmOperatorType *ot)
{
  ot->ui_name = "With Enum";
  ot->idname = "TEST_OT_with_enum";
  ot->on_exec = exec_finish;
  g_mode_prop = RNA_def_enum(ot->props_struct, "mode", mode_items, 0, "Mode", "");
}

/* Steps store their settings without a context; a running operator lists enum items with one. */
TEST_F(OperatorCalls, EnumPropertiesContextFreeInStepsNotInRunningOperators)
{
  WM_operatortype_register(define_with_enum);
  wmOperatorType *macro = WM_macro_type_register("TEST_OT_enum_macro", "Enum Macro", 0);
  ASSERT_NE(macro, nullptr);
  // Adding the type as a step already marks its enum as context-free, as the check below shows.
  WM_macro_step_add(macro, "TEST_OT_with_enum");
  EXPECT_TRUE(RNA_property_flags_get(g_mode_prop) & PF_NEVER_NONE);

  // A null pointer has no properties to walk and must be accepted.
  WM_operator_properties_sanitize(nullptr, true);
  wmOperatorType *ot = WM_operatortype_lookup_silent("TEST_OT_with_enum");
  // Making an operator to run clears the mark on the shared definition, although the type is still
  // a step of the macro.
  wmOperator *op = wm_operator_instance_create(&wm, ot, nullptr, nullptr);
  EXPECT_FALSE(RNA_property_flags_get(g_mode_prop) & PF_NEVER_NONE);

  /* Through the macro's pointer property into the step's struct. */
  PointerRNA macro_ptr;
  WM_op_properties_pointer_from_type(&macro_ptr, macro);
  // The macro's own struct holds a pointer property per step, not the enum itself, so the mark
  // comes back only if the call descends into those.
  WM_operator_properties_sanitize(&macro_ptr, true);
  EXPECT_TRUE(RNA_property_flags_get(g_mode_prop) & PF_NEVER_NONE);
  WM_operator_release(op);
}

void define_step(wmOperatorType *ot)
{
  ot->ui_name = "Step";
  ot->idname = "TEST_OT_step";
  ot->on_exec = exec_finish;
}

TEST_F(OperatorCalls, NestedMacroFlattensIntoTheOutermostOperator)
{
  WM_operatortype_register(define_step);
  wmOperatorType *inner = WM_macro_type_register("TEST_OT_inner", "Inner", 0);
  WM_macro_step_add(inner, "TEST_OT_step");
  WM_macro_step_add(inner, "TEST_OT_step");
  // The outer macro has the inner one and a plain step. Expanded, the inner's two steps come
  // first, then the inner's own entry, then the plain step: four children in one flat list.
  wmOperatorType *outer = WM_macro_type_register("TEST_OT_outer_macro", "Outer", 0);
  WM_macro_step_add(outer, "TEST_OT_inner");
  WM_macro_step_add(outer, "TEST_OT_step");

  wmOperator *op = wm_operator_instance_create(&wm, outer, nullptr, nullptr);
  std::vector<std::string> steps;
  for (wmOperator *child = static_cast<wmOperator *>(op->macro.first); child;
       child = child->next) {
    steps.push_back(child->idname);
    // Steps of the inner macro name the outermost operator as their parent too, and no child has
    // children of its own.
    EXPECT_EQ(child->opm, op);
    EXPECT_EQ(child->macro.first, nullptr);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"TEST_OT_step", "TEST_OT_step", "TEST_OT_inner",
                                             "TEST_OT_step"}));
  WM_operator_release(op);
}

/* What the callbacks saw of the context and whether they were invoked. */
struct Seen {
  ScrArea *area;
  ARegion *region;
  bool invoked;
};
// Filled while the callback runs, because the call restores the context before it returns and
// nothing would be left to see afterwards.
std::vector<Seen> g_seen;
int exec_record(bContext *C, wmOperator *)
{
  g_seen.push_back({CTX_get_area(C), CTX_get_region(C), false});
  return OPERATOR_FINISHED;
}
int invoke_record(bContext *C, wmOperator *, const wmEvent *)
{
  g_seen.push_back({CTX_get_area(C), CTX_get_region(C), true});
  return OPERATOR_FINISHED;
}
void define_recording(wmOperatorType *ot)
{
  ot->ui_name = "Recording";
  ot->idname = "TEST_OT_recording";
  ot->on_exec = exec_record;
  ot->on_invoke = invoke_record;
}

TEST_F(OperatorCalls, CallContextsPickRegionAndInvokeAndRestore)
{
  WM_operatortype_register(define_recording);
  wmOperatorType *ot = WM_operatortype_lookup_silent("TEST_OT_recording");
  wmEvent eventstate = {};
  wmWindow win = {};
  // Invoking takes its event from the window, so the window must have an event state.
  win.eventstate = &eventstate;
  ScrArea area = {};
  ARegion header = {}, main_region = {}, preview = {};
  // The types 0 and 7 are what the call contexts search for. The header comes first in the list
  // and is also the active region, so finding another one requires a real match on the type.
  header.regiontype = 1;
  main_region.regiontype = 0;
  preview.regiontype = 7;
  QVI_list_push_back(&area.regionbase, &header);
  QVI_list_push_back(&area.regionbase, &main_region);
  QVI_list_push_back(&area.regionbase, &preview);
  CTX_set_window(C, &win);

  // Each case gives the area and region the callback should see and whether it was invoked. The
  // window contexts swap the header for the main region, the area ones clear the region, and the
  // screen ones clear both. The channel and preview contexts both find the region of type 7 and
  // run exec, despite their INVOKE names.
  struct Case {
    int call_context;
    ScrArea *area;
    ARegion *region;
    bool invoked;
  } cases[] = {
      {WM_OP_INVOKE_DEFAULT, &area, &header, true},
      {WM_OP_EXEC_DEFAULT, &area, &header, false},
      {WM_OP_INVOKE_REGION_WIN, &area, &main_region, true},
      {WM_OP_EXEC_REGION_WIN, &area, &main_region, false},
      {WM_OP_INVOKE_REGION_CHANNELS, &area, &preview, false},
      {WM_OP_INVOKE_REGION_PREVIEW, &area, &preview, false},
      {WM_OP_INVOKE_AREA, &area, nullptr, true},
      {WM_OP_EXEC_AREA, &area, nullptr, false},
      {WM_OP_INVOKE_SCREEN, nullptr, nullptr, true},
      {WM_OP_EXEC_SCREEN, nullptr, nullptr, false},
  };
  for (const Case &c : cases) {
    // Set again for each case, so that none depends on the one before having restored it.
    CTX_set_area(C, &area);
    CTX_set_region(C, &header);
    g_seen.clear();
    EXPECT_EQ(wm_operator_call_in_context(ot, C, c.call_context, nullptr, nullptr),
              OPERATOR_FINISHED)
        << c.call_context;
    // Stops before g_seen[0] is read if the callback didn't run.
    ASSERT_EQ(g_seen.size(), 1u) << c.call_context;
    EXPECT_EQ(g_seen[0].area, c.area) << c.call_context;
    EXPECT_EQ(g_seen[0].region, c.region) << c.call_context;
    EXPECT_EQ(g_seen[0].invoked, c.invoked) << c.call_context;
    EXPECT_EQ(CTX_get_area(C), &area) << c.call_context;
    EXPECT_EQ(CTX_get_region(C), &header) << c.call_context;
  }

  /* Invoking needs the window's event state. */
  CTX_set_window(C, nullptr);
  // With no window the invoking call returns 0 and runs nothing, while the exec call needs no
  // event and runs: one entry from two calls.
  g_seen.clear();
  EXPECT_EQ(wm_operator_call_in_context(ot, C, WM_OP_INVOKE_DEFAULT, nullptr, nullptr), 0);
  EXPECT_EQ(wm_operator_call_in_context(ot, C, WM_OP_EXEC_DEFAULT, nullptr, nullptr),
            OPERATOR_FINISHED);
  EXPECT_EQ(g_seen.size(), 1u);
  // The area and regions are local to this test, and TearDown still uses the context after they
  // are gone.
  CTX_set_area(C, nullptr);
  CTX_set_region(C, nullptr);
}

TEST_F(OperatorCalls, CallsByNameInEitherIdentifierForm)
{
  WM_operatortype_register(define_recording);
  wmEvent eventstate = {};
  wmWindow window = {};
  window.eventstate = &eventstate;
  CTX_set_window(C, &window);
  g_seen.clear();
  WM_operator_call_by_name(C, "TEST_OT_recording", WM_OP_INVOKE_DEFAULT, nullptr);
  // The dotted form is the one scripts use; "test.recording" must lead to the same type as
  // TEST_OT_recording.
  WM_operator_call_by_name(C, "test.recording", WM_OP_EXEC_DEFAULT, nullptr);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_TRUE(g_seen[0].invoked);
  EXPECT_FALSE(g_seen[1].invoked);
  // The window is a local variable, so the context must let go of it before TearDown.
  CTX_set_window(C, nullptr);
}

} // namespace
