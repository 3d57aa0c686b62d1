/* Operator types: identifier forms, lookup, registration messages, script text and macros. */

#include "WM_operator_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_idprop.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// RNA must be up before a type is registered, because registration gives the type a property
// struct. For the same reason the types are freed first and RNA is shut down last.
struct OperatorTypes : testing::Test {
  void SetUp() override
  {
    RNA_init();
  }
  void TearDown() override
  {
    WM_operatortypes_free_all();
    RNA_shutdown();
  }
};

// Not reset by the fixture, so a test that counts calls has to set it to 0 right before the run it
// measures.
int g_calls = 0;

int finish_exec(bContext *, wmOperator *)
{
  g_calls++;
  return OPERATOR_FINISHED;
}
int cancel_exec(bContext *, wmOperator *)
{
  g_calls++;
  return OPERATOR_CANCELLED;
}
// Used by a type that has no exec, so a macro can reach this step through invoke only.
int modal_invoke(bContext *, wmOperator *, const wmEvent *)
{
  g_calls++;
  return OPERATOR_RUNNING_MODAL;
}

// Two properties with known defaults, false and 3, so that the script text can be checked with a
// value at its default and with one changed. No description is set, which brings out the
// placeholder text.
void define_select(wmOperatorType *ot)
{
  ot->ui_name = "Select";
  ot->idname = "VIEW3D_OT_select";
  ot->on_exec = finish_exec;
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend", "");
  RNA_def_int_prop(ot->props_struct, "count", 3, 0, 10, "Count", "", 0, 10);
}
// Leaves ui_name unset on purpose, to reach the error message and the replacement name.
void define_nameless(wmOperatorType *ot)
{
  ot->idname = "TEST_OT_nameless";
}
void define_finish(wmOperatorType *ot)
{
  ot->ui_name = "Finish";
  ot->idname = "TEST_OT_finish";
  ot->on_exec = finish_exec;
}
void define_cancel(wmOperatorType *ot)
{
  ot->ui_name = "Cancel";
  ot->idname = "TEST_OT_cancel";
  ot->on_exec = cancel_exec;
}
void define_modal(wmOperatorType *ot)
{
  ot->ui_name = "Modal";
  ot->idname = "TEST_OT_modal";
  ot->on_invoke = modal_invoke;
}

// The part before "_OT_" is put in lower case and the separator becomes a dot; the other direction
// reverses both. A name without a separator is copied unchanged. No type is looked up, so the
// fixture is not needed.
TEST(OperatorNames, ScriptFormsBothWays)
{
  char out[64];
  WM_opname_to_script_form(out, "VIEW3D_OT_select");
  EXPECT_STREQ(out, "view3d.select");
  WM_opname_from_script_form(out, "view3d.select");
  EXPECT_STREQ(out, "VIEW3D_OT_select");
  for (const char *plain : {"plainname", ""}) {
    WM_opname_to_script_form(out, plain);
    EXPECT_STREQ(out, plain);
    WM_opname_from_script_form(out, plain);
    EXPECT_STREQ(out, plain);
  }
  // A null name gives an empty string, so the output can be read in this case too.
  WM_opname_from_script_form(out, nullptr);
  EXPECT_STREQ(out, "");
  // The full script form would have 102 characters, "a." and 100 times x. It is cut to 63, which
  // leaves room for the ending null in the 64-byte buffer.
  std::string longname(100, 'x');
  WM_opname_to_script_form(out, ("A_OT_" + longname).c_str());
  EXPECT_EQ(strlen(out), 63u);
}

// Both name forms must lead to the same type. A failed lookup prints the name in both forms,
// whichever was asked for.
TEST_F(OperatorTypes, LookupInEitherFormAndUnknownNamesReported)
{
  WM_operatortype_register(define_select);
  wmOperatorType *ot = WM_operatortype_lookup("VIEW3D_OT_select", false);
  ASSERT_NE(ot, nullptr);
  EXPECT_EQ(WM_operatortype_lookup("view3d.select", false), ot);
  EXPECT_STREQ(RNA_struct_identifier_get(ot->props_struct), "VIEW3D_OT_select");
  EXPECT_STREQ(RNA_struct_ui_description_get(ot->props_struct), "(undocumented operator)");

  testing::internal::CaptureStdout();
  EXPECT_EQ(WM_operatortype_lookup("view3d.missing", false), nullptr);
  EXPECT_EQ(WM_operatortype_lookup("", false), nullptr);
  // Made inside the same capture as the two reported lookups, so a message from the silent one
  // would show up as a third line.
  EXPECT_EQ(WM_operatortype_lookup_silent("view3d.missing"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "search for unknown operator VIEW3D_OT_missing, view3d.missing\n"
            "search for unknown operator , \n");
  EXPECT_TRUE(WM_operatortype_unregister("view3d.select"));
  EXPECT_EQ(WM_operatortype_list_head(), nullptr);
}

// A missing name does not stop the registration: the error goes to stderr and the type is still
// listed, under a dummy name.
TEST_F(OperatorTypes, MissingNameReportedAndReplaced)
{
  testing::internal::CaptureStderr();
  WM_operatortype_register(define_nameless);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: Operator TEST_OT_nameless has no name property!\n");
  EXPECT_STREQ(WM_operatortype_list_head()->ui_name, "Dummy Name");
}

TEST_F(OperatorTypes, ScriptStringLeavesDefaultsOut)
{
  WM_operatortype_register(define_select);
  wmOperatorType *ot = WM_operatortype_lookup_silent("VIEW3D_OT_select");
  PointerRNA ptr;
  WM_op_properties_pointer_from_type(&ptr, ot);
  IDPropertyTemplate tmpl = {};
  // The pointer made from the type has no storage yet. An empty group gives the properties a place
  // to be written and, while it stays empty, each one reads as its default.
  ptr.data = IDP_create(IDP_GROUP, tmpl, "wmOpItemProp");

  // The last argument selects whether properties at their default are written as well. With count
  // still at 3 the call has no arguments; with 7 it reads count=7; with the argument true,
  // extend=False appears too. Each returned string belongs to the caller.
  char *text = WM_operator_script_string(nullptr, ot, &ptr, false);
  EXPECT_STREQ(text, "qpy.ops.view3d.select()");
  MEM_free_block(text);

  RNA_int_set(&ptr, "count", 7);
  text = WM_operator_script_string(nullptr, ot, &ptr, false);
  EXPECT_STREQ(text, "qpy.ops.view3d.select(count=7)");
  MEM_free_block(text);

  text = WM_operator_script_string(nullptr, ot, &ptr, true);
  EXPECT_STREQ(text, "qpy.ops.view3d.select(extend=False, count=7)");
  MEM_free_block(text);
  WM_op_properties_release(&ptr);
}

// The refused second call passes flag 0, so finding OPTYPE_REGISTER still set shows that the first
// macro was left untouched. OPTYPE_MACRO is added by the registration itself.
TEST_F(OperatorTypes, DuplicateMacroRefused)
{
  ASSERT_NE(WM_macro_type_register("TEST_OT_macro", "Macro", OPTYPE_REGISTER), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(WM_macro_type_register("TEST_OT_macro", "Macro", 0), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Macro error: operator TEST_OT_macro exists\n");
  EXPECT_EQ(WM_operatortype_list_head()->flag, OPTYPE_REGISTER | OPTYPE_MACRO);
}

/* A macro operator with hand-made step operators (creating them from the steps is the
 * operator-call module's job). */
struct MacroRun {
  wmOperator macro = {};
  wmOperator steps[2] = {};
  // The list links the members of this object directly, so a MacroRun must stay where it was built
  // and must outlive the calls on its macro.
  MacroRun(wmOperatorType *macro_type, wmOperatorType *first, wmOperatorType *second)
  {
    macro.type = macro_type;
    steps[0].type = first;
    steps[1].type = second;
    QVI_list_push_back(&macro.macro, &steps[0]);
    QVI_list_push_back(&macro.macro, &steps[1]);
  }
};

// Once a step has finished, a later cancel no longer cancels the macro, because something has
// already been done. With the order reversed the first step cancels, the second is never called
// and the count stays at 1.
TEST_F(OperatorTypes, MacroFinishedThenCancelledAnswersFinished)
{
  WM_operatortype_register(define_finish);
  WM_operatortype_register(define_cancel);
  wmOperatorType *mt = WM_macro_type_register("TEST_OT_macro", "Macro", 0);
  WM_macro_step_add(mt, "TEST_OT_finish");
  WM_macro_step_add(mt, "TEST_OT_cancel");
  EXPECT_EQ(QVI_list_count(&mt->macro), 2);
  PointerRNA ptr;
  WM_op_properties_pointer_from_type(&ptr, mt);
  // Adding a step also gives the macro a property under the step's identifier.
  EXPECT_NE(RNA_struct_lookup_property(&ptr, "TEST_OT_finish"), nullptr);

  MacroRun run(mt, WM_operatortype_lookup_silent("TEST_OT_finish"),
               WM_operatortype_lookup_silent("TEST_OT_cancel"));
  g_calls = 0;
  EXPECT_EQ(mt->on_exec(nullptr, &run.macro), OPERATOR_FINISHED);
  EXPECT_EQ(g_calls, 2);
  // The state kept during the run has to be gone once the macro has ended, whichever way it ended.
  EXPECT_EQ(run.macro.customdata, nullptr);
  EXPECT_EQ(mt->on_invoke(nullptr, &run.macro, nullptr), OPERATOR_FINISHED);

  MacroRun cancelled_first(mt, WM_operatortype_lookup_silent("TEST_OT_cancel"),
                           WM_operatortype_lookup_silent("TEST_OT_finish"));
  g_calls = 0;
  EXPECT_EQ(mt->on_exec(nullptr, &cancelled_first.macro), OPERATOR_CANCELLED);
  EXPECT_EQ(g_calls, 1);
}

// The type gets no steps of its own here; the run follows the operators linked in by MacroRun.
// When the second step goes modal, opm points to it, so that later events can reach it.
TEST_F(OperatorTypes, MacroWithModalSecondStepStaysModalOnThatStep)
{
  WM_operatortype_register(define_finish);
  WM_operatortype_register(define_modal);
  wmOperatorType *mt = WM_macro_type_register("TEST_OT_macro", "Macro", 0);
  MacroRun run(mt, WM_operatortype_lookup_silent("TEST_OT_finish"),
               WM_operatortype_lookup_silent("TEST_OT_modal"));
  EXPECT_EQ(mt->on_invoke(nullptr, &run.macro, nullptr), OPERATOR_RUNNING_MODAL);
  EXPECT_EQ(run.macro.opm, &run.steps[1]);
  // Cancelling now still answers finished, since the first step had already finished, and the
  // macro's state is released.
  EXPECT_EQ(mt->on_cancel(nullptr, &run.macro), OPERATOR_FINISHED);
  EXPECT_EQ(run.macro.customdata, nullptr);

  // An operator without steps has no current modal step. on_modal then reports this and ends with
  // finished, so the macro does not stay modal for ever.
  wmOperator empty = {};
  empty.type = mt;
  testing::internal::CaptureStdout();
  EXPECT_EQ(mt->on_modal(nullptr, &empty, nullptr), OPERATOR_FINISHED);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "macro error, calling NULL modal()\n");
}

TEST_F(OperatorTypes, SelectActionProperty)
{
  WM_operatortype_register(define_finish);
  // The list holds just the one type registered above, so its head is that type.
  wmOperatorType *ot = WM_operatortype_list_head();
  WM_op_props_define_select_action(ot);
  PointerRNA ptr;
  WM_op_properties_pointer_make(&ptr, "TEST_OT_finish");
  EXPECT_EQ(RNA_enum_get(&ptr, "action"), 0);
  PointerRNA generic;
  // An unknown identifier still gives a usable pointer, one whose type is the generic properties
  // struct.
  WM_op_properties_pointer_make(&generic, "TEST_OT_nothing");
  EXPECT_STREQ(RNA_struct_identifier_get(generic.type), "OperatorProperties");
}

} // namespace
