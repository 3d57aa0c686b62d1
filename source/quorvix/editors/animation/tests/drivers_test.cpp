/* Drivers by data path: adding for all elements with expressions of the current values,
 * re-adding, removing, and the copy buffer's copy and paste. */
#include "anim_fixture.h"

#include "ED_drivers.h"

#include "RNA_access.h"
#include "UI_interface.h"

#include "object_types.h"

#include <string>

namespace
{

// Each test starts from one selected empty, changes its drivers by data path or through the button
// operators, and reads the result back from the object's own driver list. driver() hands out the
// live curve and not a copy, so a test can edit it between two calls and compare pointers
// afterwards. The copy buffer belongs to no object, so TearDown empties it to keep one test's copy
// from being pasted in the next.
class Drivers : public AnimFixture
{
protected:
  void SetUp() override
  {
    AnimFixture::SetUp();
    ob = object(OB_EMPTY, true);
  }
  void TearDown() override
  {
    // InvalidPathsChangeNothing expects a paste to find nothing, so no test may leave a driver in
    // the buffer.
    ANIM_driver_buffer_free();
    AnimFixture::TearDown();
  }
  // Counts curves, one for each driven array element: a fully driven location is 3. No animation
  // data counts as 0.
  int drivers() const
  {
    return ob->adt ? QVI_list_count(&ob->adt->drivers) : 0;
  }
  // Null both when the object has no animation data and when no driver has this path and index.
  FCurve *driver(const char *path, int index) const
  {
    return ob->adt ? QKE_fcurve_lookup(&ob->adt->drivers, path, index) : nullptr;
  }
  Object *ob = nullptr;
};

// Index -1 stands for every element of the array, and the result is the number of drivers made.
TEST_F(Drivers, AllOnAnArrayMakesScriptedDriversOfTheCurrentValues)
{
  ob->loc[0] = 1.5f, ob->loc[1] = -2.0f, ob->loc[2] = 0.125f;
  EXPECT_EQ(ANIM_drivers_create(&ob->id, "location", -1, 0, DRIVER_TYPE_PYTHON), 3);
  ASSERT_EQ(drivers(), 3);
  // The expressions are the values at the time of the call, written with three decimals: 0.125
  // becomes "0.125" and -2 becomes "-2.000".
  const char *expected[3] = {"1.500", "-2.000", "0.125"};
  for (int i = 0; i < 3; i++) {
    FCurve *fcu = driver("location", i);
    ASSERT_NE(fcu, nullptr) << i;
    ASSERT_NE(fcu->driver, nullptr);
    EXPECT_EQ(fcu->driver->type, DRIVER_TYPE_PYTHON);
    EXPECT_STREQ(fcu->driver->expression, expected[i]);
    ASSERT_EQ(QVI_list_count(&fcu->modifiers), 1);
    EXPECT_EQ(static_cast<FModifier *>(fcu->modifiers.first)->type, FMODIFIER_TYPE_GENERATOR);
    // Compared as a whole and not masked, so an extra flag on a new driver curve fails too.
    EXPECT_EQ(fcu->flag, FCURVE_VISIBLE | FCURVE_SELECTED | FCURVE_AUTO_HANDLES);
  }
}

TEST_F(Drivers, BooleansAndIntegersGetTheirOwnExpressions)
{
  ob->index = 7;
  EXPECT_EQ(ANIM_drivers_create(&ob->id, "pass_index", -1, 0, DRIVER_TYPE_PYTHON), 1);
  EXPECT_STREQ(driver("pass_index", 0)->driver->expression, "7");
  // 1 | 4 sets bits 0 and 2, so element 2 of layers reads True and element 1 reads False.
  ob->lay = 1 | 4;
  EXPECT_EQ(ANIM_drivers_create(&ob->id, "layers", 2, 0, DRIVER_TYPE_PYTHON), 1);
  EXPECT_STREQ(driver("layers", 2)->driver->expression, "True");
  EXPECT_EQ(ANIM_drivers_create(&ob->id, "layers", 1, 0, DRIVER_TYPE_PYTHON), 1);
  EXPECT_STREQ(driver("layers", 1)->driver->expression, "False");
}

TEST_F(Drivers, ReAddingResetsTypeAndExpressionButKeepsVariables)
{
  ASSERT_EQ(ANIM_drivers_create(&ob->id, "location", 0, 0, DRIVER_TYPE_PYTHON), 1);
  FCurve *fcu = driver("location", 0);
  // Type, expression and variables are all moved away from what a new driver has, so the second
  // add shows which of them it resets.
  fcu->driver->type = DRIVER_TYPE_SUM;
  QVI_str_copy_bounded(fcu->driver->expression, "var * 2", sizeof(fcu->driver->expression));
  QKE_driver_append_variable(fcu->driver);
  ob->loc[0] = 4.0f;
  EXPECT_EQ(ANIM_drivers_create(&ob->id, "location", 0, 0, DRIVER_TYPE_PYTHON), 1);
  // Adding over an existing driver reuses its curve, so a pointer held across the call stays
  // valid.
  EXPECT_EQ(driver("location", 0), fcu) << "the same curve";
  EXPECT_EQ(fcu->driver->type, DRIVER_TYPE_PYTHON);
  EXPECT_STREQ(fcu->driver->expression, "4.000");
  EXPECT_EQ(QVI_list_count(&fcu->driver->variables), 1);
  EXPECT_EQ(drivers(), 1);
}

TEST_F(Drivers, InvalidPathsChangeNothing)
{
  // One capture covers all three failing calls; each message is then searched for in the joined
  // output.
  testing::internal::CaptureStdout();
  EXPECT_EQ(ANIM_drivers_create(&ob->id, "no_such_thing", -1, 0, DRIVER_TYPE_PYTHON), 0);
  EXPECT_EQ(ANIM_driver_buffer_copy(&ob->id, "no_such_thing", 0, 0), 0);
  // The path is valid here. This call fails because the buffer is empty.
  EXPECT_EQ(ANIM_driver_buffer_paste(&ob->id, "location", 0, 0), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Add Driver: Could not add Driver, as RNA Path is invalid for the given ID "
                     "(ID = OBEmpty, Path = no_such_thing)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Copy Driver: Could not find Driver"), std::string::npos);
  EXPECT_NE(out.find("Paste Driver: No Driver to paste. \n"), std::string::npos);
  EXPECT_EQ(drivers(), 0);
}

TEST_F(Drivers, RemovingAllClearsEveryIndexOfThePath)
{
  ASSERT_EQ(ANIM_drivers_create(&ob->id, "location", -1, 0, DRIVER_TYPE_PYTHON), 3);
  ASSERT_EQ(ANIM_drivers_create(&ob->id, "pass_index", -1, 0, DRIVER_TYPE_PYTHON), 1);
  // Of the four curves this takes location 1 alone, leaving location 0 and 2 and pass_index.
  EXPECT_EQ(ANIM_drivers_delete(&ob->id, "location", 1, 0), 1);
  EXPECT_EQ(driver("location", 1), nullptr);
  EXPECT_EQ(ANIM_drivers_delete(&ob->id, "location", 1, 0), 0) << "nothing left there";
  // Two curves go here, yet the result is 1: deleting reports success and not a count, unlike
  // ANIM_drivers_create.
  EXPECT_EQ(ANIM_drivers_delete(&ob->id, "location", -1, 0), 1);
  EXPECT_EQ(drivers(), 1) << "only the other path's driver is left";
  EXPECT_NE(driver("pass_index", 0), nullptr);
}

TEST_F(Drivers, CopyingWithoutADriverEmptiesTheBufferAndFails)
{
  ASSERT_EQ(ANIM_drivers_create(&ob->id, "location", 0, 0, DRIVER_TYPE_PYTHON), 1);
  ASSERT_EQ(ANIM_driver_buffer_copy(&ob->id, "location", 0, 0), 1);
  EXPECT_TRUE(ANIM_driver_buffer_full());
  // location 2 is a real element but has no driver. The failed copy also discards what the earlier
  // copy had stored.
  EXPECT_EQ(ANIM_driver_buffer_copy(&ob->id, "location", 2, 0), 0);
  EXPECT_FALSE(ANIM_driver_buffer_full()) << "emptied though nothing was copied";
}

TEST_F(Drivers, PastingReplacesTheTargetsDriverAndKeys)
{
  ASSERT_EQ(ANIM_drivers_create(&ob->id, "location", 0, 0, DRIVER_TYPE_PYTHON), 1);
  FCurve *src = driver("location", 0);
  ANIM_fcurve_key_insert(src, 1.0f, 2.0f, KEYINS_FAST);
  ANIM_fcurve_key_insert(src, 5.0f, 3.0f, KEYINS_FAST);
  // Keys, extrapolation and expression differ from the target's, so each pasted part can be told
  // apart.
  src->extend = FCURVE_EXTRAPOLATE_LINEAR;
  QVI_str_copy_bounded(src->driver->expression, "frame", sizeof(src->driver->expression));
  ASSERT_EQ(ANIM_driver_buffer_copy(&ob->id, "location", 0, 0), 1);
  EXPECT_EQ(src->rna_path != nullptr, true) << "the source keeps its path";

  ob->index = 3;
  ASSERT_EQ(ANIM_drivers_create(&ob->id, "pass_index", 0, 0, DRIVER_TYPE_PYTHON), 1);
  FCurve *dst = driver("pass_index", 0);
  // This key has to vanish: the target ends with the two pasted keys, not three.
  ANIM_fcurve_key_insert(dst, 9.0f, 9.0f, KEYINS_FAST);
  // Cleared so that finding the flag set after the paste shows that the paste changed it.
  dst->flag &= ~FCURVE_AUTO_HANDLES;
  ASSERT_EQ(ANIM_driver_buffer_paste(&ob->id, "pass_index", 0, 0), 1);
  ASSERT_EQ(dst->totvert, 2);
  EXPECT_FLOAT_EQ(dst->bezt[1].vec[1][0], 5.0f);
  // The target needs its own array and its own driver, since each curve frees what it holds.
  EXPECT_NE(dst->bezt, src->bezt);
  EXPECT_STREQ(dst->driver->expression, "frame");
  EXPECT_NE(dst->driver, src->driver);
  EXPECT_EQ(dst->extend, FCURVE_EXTRAPOLATE_LINEAR);
  EXPECT_TRUE(dst->flag & FCURVE_AUTO_HANDLES);
  // The path is the target's own: it stays pass_index although the buffered driver came from
  // location.
  EXPECT_STREQ(dst->rna_path, "pass_index");
  EXPECT_EQ(QVI_list_count(&dst->modifiers), 1) << "the buffer's Generator replaces its own";
  EXPECT_TRUE(ANIM_driver_buffer_full()) << "the buffer can be pasted again";
}

/* The button under the mouse: add with "all" drivers every element, copy and paste move one,
 * remove takes them away. */
TEST_F(Drivers, ButtonOperatorsWorkOnTheHighlightedProperty)
{
  // The region lives on the stack, but block and button come from the guarded allocator because
  // the list calls at the end free them.
  ARegion region = {};
  uiBlock *block = MEM_calloc_struct<uiBlock>("uiBlock");
  uiBut *but = MEM_calloc_struct<uiBut>("uiBut");
  QVI_list_push_back(&block->buttons, but);
  QVI_list_push_back(&region.uiblocks, block);
  but->flag = BUT_HANDLED_LAST;
  RNA_pointer_make_for_id(&ob->id, &but->prop_owner);
  but->prop_ref = RNA_struct_lookup_property(&but->prop_owner, "location");
  // Copying takes the driver of this element, while adding with "all" goes past it.
  but->prop_index = 1;
  CTX_set_region(C, &region);

  EXPECT_EQ(exec(op("ANIM_OT_copy_driver_button")), OPERATOR_CANCELLED) << "no driver yet";
  EXPECT_EQ(exec(op("ANIM_OT_driver_button_add")), OPERATOR_FINISHED);
  // "all" was not set on the operator, so three drivers show that it is on by default.
  EXPECT_EQ(drivers(), 3) << "all elements";
  EXPECT_EQ(exec(op("ANIM_OT_copy_driver_button")), OPERATOR_FINISHED);
  EXPECT_TRUE(ANIM_driver_buffer_full());

  but->prop_ref = RNA_struct_lookup_property(&but->prop_owner, "pass_index");
  but->prop_index = 0;
  // pass_index has no driver yet, so the paste has to make one: 3 + 1 = 4.
  EXPECT_EQ(exec(op("ANIM_OT_paste_driver_button")), OPERATOR_FINISHED);
  ASSERT_NE(driver("pass_index", 0), nullptr);
  EXPECT_EQ(drivers(), 4);

  wmOperator *remove = op("ANIM_OT_driver_button_remove");
  // With "all" off only the button's own element, index 0 of pass_index, loses its driver.
  RNA_boolean_set(remove->ptr, "all", 0);
  EXPECT_EQ(exec(remove), OPERATOR_FINISHED);
  EXPECT_EQ(exec(remove), OPERATOR_CANCELLED) << "nothing left to remove";
  but->prop_ref = RNA_struct_lookup_property(&but->prop_owner, "location");
  // A new operator has "all" on again, so the three location drivers go together although the
  // button's index is 0.
  EXPECT_EQ(exec(op("ANIM_OT_driver_button_remove")), OPERATOR_FINISHED);
  EXPECT_EQ(drivers(), 0);

  // The context must let go of the region before the local variable ends. The buttons are freed
  // before the block that holds their list.
  CTX_set_region(C, nullptr);
  QVI_list_free_links(&block->buttons);
  QVI_list_free_links(&region.uiblocks);
}

} // namespace
