/* The toolkit's operators on the property of the hovered button: copying its data path,
 * resetting it to its default and copying it to the selected items. */
#include "interface_handler_fixture.h"

#include "QKE_context.h"
#include "QKE_idprop.h"
#include "UI_ops.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "object_types.h"

#include <cstring>

namespace {

// Runs operators on the property of the button under the pointer. SetUp registers the operator
// types, draws a number button for one element of "location", hovers it with a mouse move and
// fills the context; run() then calls an operator by name with a property group that it makes and
// frees itself. These two variables are the selection that selection_provider reports. They are
// globals because the provider is a plain function that cannot reach the fixture, and TearDown
// empties the list by zeroing the count.
PointerRNA g_selected[2];
int g_selected_count = 0;

// Adds the first g_selected_count entries to the result and returns 1 for the one member it knows;
// for another name it returns 0 and leaves the result alone.
int selection_provider(const bContext *, const char *member, ContextDataResult *result)
{
  if (!strings_equal(member, "selected_editable_objects")) {
    return 0;
  }
  for (int i = 0; i < g_selected_count; i++) {
    CTX_data_list_add(result, g_selected[i].owner_id, g_selected[i].type, g_selected[i].data);
  }
  CTX_result_set_type(result, CTX_RESULT_COLLECTION);
  return 1;
}

class InterfaceOpsTest : public InterfaceHandlerTest {
 protected:
  CTX_ServiceHooks saved_context_hooks = {};
  uiBut *element = nullptr;

  void SetUp() override
  {
    InterfaceHandlerTest::SetUp();
    saved_context_hooks = CTX_hooks;
    uiOperatorTypesRegister();
    uiBlock *block = redraw_begin();
    // Index 2 is the third element of the array, so an operator run on a single element touches
    // location[2] only.
    element = uiButDefineR(block, BTYPE_NUMBER, 0, nullptr, 100, 100, 100, 20, &ptr, "location",
                           2, 0, 0, 0, 0, nullptr);
    redraw_end(block);
    send(MOUSEMOVE, 0, 150, 110);
    ASSERT_NE(element->active, nullptr);
    // Set after the mouse move because the event pass works on this same context and need not
    // leave these values in place. A test that sends another move sets them again.
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    CTX_hooks = saved_context_hooks;
    g_selected_count = 0;
    CTX_set_window_manager(C, &wm);
    // Operators are dropped before their types are unregistered below, since a kept operator
    // refers to its type.
    WM_operator_stack_empty(C);
    for (const char *name : {"UI_OT_eyedropper", "UI_OT_reset_default_theme",
                             "UI_OT_copy_data_path_button", "UI_OT_reset_default_button",
                             "UI_OT_copy_to_selected_button"}) {
      WM_operatortype_unregister(name);
    }
    InterfaceHandlerTest::TearDown();
  }

  /* Runs opname without interaction, with "all" set to all unless all is -1. */
  int run(const char *opname, int all = -1)
  {
    wmOperatorType *ot = WM_operatortype_lookup(opname, true);
    EXPECT_NE(ot, nullptr) << opname;
    // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value,
    // so a missing type is caught by hand. The 0 has no result flag set, so the caller's check
    // fails too.
    if (!ot) {
      return 0;
    }
    PointerRNA props = {};
    WM_op_properties_pointer_from_type(&props, ot);
    IDPropertyTemplate tmpl = {};
    props.data = IDP_create(IDP_GROUP, tmpl, "wmOperatorProperties");
    if (all >= 0) {
      RNA_boolean_set(&props, "all", all);
    }
    const int result = WM_operator_call_by_name(C, opname, WM_OP_EXEC_DEFAULT, &props);
    // The group was created here and stays with this function, so it is freed once the call is
    // over.
    IDP_free_property(static_cast<IDProperty *>(props.data));
    return result;
  }
};

TEST_F(InterfaceOpsTest, CopyDataPathIsNeitherRegisteredNorUndone)
{
  const UserDef saved = QKE_userdef;
  // Undo is switched on so that a step pushed by the operator would show; with undo off the count
  // could stay the same for the wrong reason.
  QKE_userdef.uiflag |= USER_GLOBALUNDO;
  QKE_userdef.undosteps = 32;
  CTX_set_main(C, QKE_globals.main);
  const int steps = QVI_list_count(QKE_undo_stack());
  EXPECT_EQ(run("UI_OT_copy_data_path_button") & OPERATOR_CANCELLED, OPERATOR_CANCELLED);
  EXPECT_EQ(wm.operators.first, nullptr) << "not the last registered operator";
  EXPECT_EQ(QVI_list_count(QKE_undo_stack()), steps);
  QKE_undo_clear();
  QKE_userdef = saved;
}

TEST_F(InterfaceOpsTest, ResetToDefaultTakesOneElementOrAll)
{
  struct Case {
    int all;
    float expected[3];
  };
  // With 0 only the hovered third element goes back to its default, turning {1, 2, 3} into {1, 2,
  // 0}; with 1 the whole array does.
  const Case cases[] = {
      {0, {1, 2, 0}},
      {1, {0, 0, 0}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.all);
    float *location = values().location;
    location[0] = 1;
    location[1] = 2;
    location[2] = 3;
    EXPECT_EQ(run("UI_OT_reset_default_button", row.all) & OPERATOR_FINISHED, OPERATOR_FINISHED);
    for (int i = 0; i < 3; i++) {
      EXPECT_FLOAT_EQ(location[i], row.expected[i]) << i;
    }
  }
}

TEST_F(InterfaceOpsTest, CopyToSelectedNeedsAnotherSelectedItem)
{
  wmOperatorType *ot = WM_operatortype_lookup("UI_OT_copy_to_selected_button", true);
  ASSERT_NE(ot, nullptr);
  EXPECT_FALSE(ot->on_poll(C)) << "a lamp owner has no selection list";

  StructRNA *object_type = RNA_struct_find("Object");
  ASSERT_NE(object_type, nullptr);
  Object *active = MEM_calloc_struct<Object>("test object");
  Object *other = MEM_calloc_struct<Object>("test object");
  // The lengths include the terminating zero: eight characters and one here, seven and one below.
  std::memcpy(active->id.name, "OBactive", 9);
  std::memcpy(other->id.name, "OBother", 8);
  active->loc[0] = 5;
  PointerRNA active_ptr = {&active->id, object_type, active};
  PointerRNA other_ptr = {&other->id, object_type, other};
  // The screen stores its context callback as an untyped pointer, so the compiler cannot check the
  // signature of selection_provider against the one it is called with.
  screen.context = reinterpret_cast<void *>(selection_provider);
  uiBlock *block = redraw_begin();
  uiButDefineR(block, BTYPE_NUMBER, 0, nullptr, 100, 200, 100, 20, &active_ptr, "location", 0, 0,
               0, 0, 0, nullptr);
  redraw_end(block);
  // Moves the hover from the button made in SetUp to the new one, whose owner is the active
  // object.
  send(MOUSEMOVE, 0, 150, 210);
  CTX_set_window(C, &win);
  CTX_set_screen(C, &screen);
  CTX_set_region(C, &region);

  g_selected[0] = active_ptr;
  g_selected_count = 1;
  EXPECT_FALSE(ot->on_poll(C)) << "only the active object is selected";
  g_selected[1] = other_ptr;
  g_selected_count = 2;
  EXPECT_TRUE(ot->on_poll(C));
  EXPECT_EQ(run("UI_OT_copy_to_selected_button", 0) & OPERATOR_FINISHED, OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(other->loc[0], 5);
  // The buttons point into the active object, so they are freed before it.
  uiBlocksFree(C, &region.uiblocks);
  MEM_free_block(active);
  MEM_free_block(other);
}

}  // namespace
