/* The eyedropper in a real window: started on the hovered field, a click samples the shown
 * (front buffer) pixel into a colour and leaves a two-element vector as it was. */
#include "UI_ops.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "brush_types.h"
#include "lamp_types.h"

#include "interface_popup_window_fixture.h"

namespace
{

using popup_window::PopupWindow;

// Extends the window fixture with the clean-up an operator run needs and with a way to give the
// front and back buffers different contents.
struct EyedropperWindow : PopupWindow {
  void TearDown() override
  {
    // The operators kept on the stack are emptied before the types they were run from are
    // unregistered, and both happen while the context still exists.
    if (C) {
      WM_operator_stack_empty(C);
      for (const char *name : {"UI_OT_eyedropper", "UI_OT_reset_default_theme",
                               "UI_OT_copy_data_path_button", "UI_OT_reset_default_button",
                               "UI_OT_copy_to_selected_button"}) {
        WM_operatortype_unregister(name);
      }
    }
    PopupWindow::TearDown();
  }

  /* Shows (0.8, 0.4, 0.2) and leaves black in the back buffer: a read of the wrong buffer
   * gives black. */
  void show_colour()
  {
    // The window's GL context has to be current before any of the GL calls below can reach its
    // buffers.
    WSYS_api_window_drawing_context_activate(static_cast<WSYS_IWindow *>(win->wsyswin));
    wmSubWindowSet(win, region.swinid, nullptr);
    glDrawBuffer(GL_FRONT);
    glClearColor(0.8f, 0.4f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    glDrawBuffer(GL_BACK);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
  }
};

TEST_F(EyedropperWindow, ClickSamplesTheShownPixelIntoAColourButNotIntoTwoElements)
{
  uiOperatorTypesRegister();
  Lamp *lamp = MEM_calloc_struct<Lamp>("test lamp");
  Brush *brush = MEM_calloc_struct<Brush>("test brush");
  ASSERT_TRUE(lamp && brush);
  // An ID name starts with a two-letter type code, here LA and BR, and the lengths count the
  // terminating zero: "LALamp" is 6 characters plus 1.
  memcpy(lamp->id.name, "LALamp", 7);
  memcpy(brush->id.name, "BRBrush", 8);
  // The starting values differ from the sampled colour in every element, so both a missing write
  // to the lamp and a stray write to the brush would be noticed.
  lamp->r = lamp->g = lamp->b = 0.5f;
  brush->clone.offset[0] = 0.25f;
  brush->clone.offset[1] = 0.75f;

  struct Case {
    const char *name;
    ID *id;
    const char *property;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"three-element colour", &lamp->id, "color", {0.8f, 0.4f, 0.2f}},
      {"two-element vector", &brush->id, "clone_offset", {0.25f, 0.75f}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    PointerRNA ptr;
    RNA_pointer_make_for_id(row.id, &ptr);
    // The context names the window only while the block is built and while the operator is called;
    // it is null again whenever events are pumped.
    CTX_set_window(C, win);
    uiBlock *block = uiBlockCreate(C, &region, row.name, EMBOSS_NORMAL);
    uiBut *field = uiButDefineR(block, BTYPE_NUMBER, 0, "", 100, 20, 80, 20, &ptr, row.property,
                                0, 0, 0, 0, 0, "");
    ASSERT_NE(field, nullptr);
    uiBlockFinish(C, block);
    CTX_set_window(C, nullptr);

    wait_until_placed();
    // (140, 30) is the middle of the field, which spans 100..180 by 20..40.
    move_to(140, 30);
    ASSERT_TRUE(pump([&] { return field->active != nullptr; })) << "the field is hovered";
    // Painted after the hover has been handled, since a redraw during that pump could cover the
    // colour.
    show_colour();
    CTX_set_window(C, win);
    CTX_set_screen(C, &screen);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    const int started = WM_operator_call_by_name(C, "UI_OT_eyedropper", WM_OP_INVOKE_DEFAULT,
                                                 nullptr);
    CTX_set_region(C, nullptr);
    CTX_set_area(C, nullptr);
    CTX_set_screen(C, nullptr);
    CTX_set_window(C, nullptr);
    ASSERT_EQ(started, OPERATOR_RUNNING_MODAL);
    // The wait below ends when this list is empty, so it would succeed at once if the operator had
    // not added its handler.
    ASSERT_NE(win->modalhandlers.first, nullptr);

    // Well away from the field, so the click is a sample and not a press on the button.
    move_to(20, 200);
    click();
    EXPECT_TRUE(pump([&] { return win->modalhandlers.first == nullptr; }))
        << "the release ends the eyedropper";
    float values[3] = {0, 0, 0};
    RNA_float_get_array(&ptr, row.property, values);
    // Three floats hold either property; only the elements the property has are compared, to
    // within one step of an 8-bit channel.
    for (size_t i = 0; i < row.expected.size(); i++) {
      EXPECT_NEAR(values[i], row.expected[i], 1.0f / 255.0f) << "element " << i;
    }
    uiBlocksFree(C, &region.uiblocks);
  }
  MEM_free_block(lamp);
  MEM_free_block(brush);
}

} // namespace
