/* Operator calls: the register stack, undo nesting, runs concluded inside an invoke, and
 * types without callbacks. */

#include "WM_event_types.h"
#include "WM_operator_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_undo_pushes;
int g_exec_calls = 0;

void record_undo(bContext *, const char *name)
{
  g_undo_pushes.push_back(name);
}

struct OperatorCalls : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  WM_OperatorHooks saved = {};

  void SetUp() override
  {
    RNA_init();
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    saved = WM_operator_hooks;
    WM_operator_hooks.undo_push = record_undo;
    g_undo_pushes.clear();
    g_exec_calls = 0;
  }
  void TearDown() override
  {
    WM_operator_stack_empty(C);
    QKE_report_list_clear(&wm.reports);
    WM_operator_hooks = saved;
    CTX_free(C);
    WM_operatortypes_free_all();
    RNA_shutdown();
  }
};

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
  WM_operatortype_register(define_register);
  wmOperatorType *ot = WM_operatortype_lookup_silent("TEST_OT_registered");
  std::vector<wmOperator *> made;
  for (int i = 0; i < 33; i++) {
    EXPECT_EQ(wm_operator_invoke_run(C, ot, nullptr, nullptr, nullptr), OPERATOR_FINISHED);
    made.push_back(static_cast<wmOperator *>(wm.operators.last));
  }
  EXPECT_EQ(QVI_list_count(&wm.operators), 32);
  EXPECT_EQ(wm.operators.first, made[1]);
  EXPECT_EQ(g_undo_pushes.size(), 33u);
  EXPECT_EQ(g_undo_pushes[0], "Registered");
}

TEST_F(OperatorCalls, InsideAnUndoOperatorNoUndoPushAndNoRegistering)
{
  WM_operatortype_register(define_register);
  WM_operatortype_register(define_outer);
  wmOperatorType *outer = WM_operatortype_lookup_silent("TEST_OT_outer");
  EXPECT_EQ(wm_operator_invoke_run(C, outer, nullptr, nullptr, nullptr), OPERATOR_FINISHED);
  EXPECT_EQ(g_exec_calls, 1);
  ASSERT_EQ(g_undo_pushes.size(), 1u);
  EXPECT_EQ(g_undo_pushes[0], "Outer");
  ASSERT_EQ(QVI_list_count(&wm.operators), 1);
  EXPECT_EQ(static_cast<wmOperator *>(wm.operators.first)->type, outer);
  EXPECT_EQ(wm.op_undo_depth, 0);
}

TEST_F(OperatorCalls, InvokeRunningItselfConcludesOnce)
{
  WM_operatortype_register(define_self_run);
  wmOperatorType *ot = WM_operatortype_lookup_silent("TEST_OT_self_run");
  wmEvent event = {};
  int result = wm_operator_invoke_run(C, ot, &event, nullptr, nullptr);
  EXPECT_EQ(result, OPERATOR_FINISHED | OPERATOR_HANDLED);
  EXPECT_EQ(g_exec_calls, 1);
  EXPECT_EQ(QVI_list_count(&wm.operators), 1);
}

TEST_F(OperatorCalls, TypeWithoutInvokeAndExecIsReported)
{
  WM_operatortype_register(define_empty);
  wmOperatorType *ot = WM_operatortype_lookup_silent("TEST_OT_empty");
  wmEvent event = {};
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
  EXPECT_EQ(wm_operator_invoke_run(C, ot, nullptr, nullptr, nullptr), OPERATOR_PASS_THROUGH);
  wmOperator *op = wm_operator_instance_create(&wm, ot, nullptr, nullptr);
  EXPECT_EQ(WM_operator_run(C, op), OPERATOR_CANCELLED);
  WM_operator_release(op);
  EXPECT_EQ(g_exec_calls, 0);
  EXPECT_EQ(wm_operator_call_in_context(ot, C, 12, nullptr, nullptr), 0);
  EXPECT_EQ(WM_operator_call_by_name(C, "TEST_OT_missing", WM_OP_EXEC_DEFAULT, nullptr), 0);
}

} // namespace
