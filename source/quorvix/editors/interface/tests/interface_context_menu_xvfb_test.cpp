/* A number field of a property in a real window under a private X server: an XTest right-click
 * opens its context menu with "Reset to Default Value". */
#include "interface_popup_window_fixture.h"

#include "RNA_define.h"
#include "UI_context_menu.h"
#include "lamp_types.h"
#include "rna_internal_types.h"

namespace {

using popup_window::PopupWindow;

// Backs the property: its get and set callbacks capture nothing, so the value has to live outside
// the test body.
float g_size = 0;

TEST_F(PopupWindow, RightClickOnANumberFieldOpensItsContextMenu)
{
  StructRNA *type = RNA_def_struct(&QUORVIX_RNA, "UITestRightClick", "ID");
  PropertyRNA *prop = RNA_def_property(type, "size", PROP_FLOAT, 0);
  RNA_def_property_remove_flag(prop, PF_ID_PROPERTY_BACKED);
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Size", "");
  // The cast holds because the property was defined as PROP_FLOAT; with another type the callbacks
  // would be written into the wrong struct.
  auto *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
  fprop->get = [](PointerRNA *) { return g_size; };
  fprop->set = [](PointerRNA *, float v) { g_size = v; };
  /* A whole lamp: the animation state reads the data block's animation data. */
  Lamp *lamp = MEM_calloc_struct<Lamp>("test lamp");
  // Seven bytes: the six characters and the terminator.
  std::memcpy(lamp->id.name, "LAlamp", 7);
  g_size = 2;
  PointerRNA ptr = {&lamp->id, type, lamp};

  CTX_set_window(C, win);
  uiBlock *block = uiBlockCreate(C, &region, "fields", EMBOSS_NORMAL);
  uiBut *field = uiButDefineR(block, BTYPE_NUMBER, 0, nullptr, 100, 180, 120, 20, &ptr, "size", 0,
                              0, 0, 0, 0, nullptr);
  ASSERT_NE(field, nullptr);
  uiBlockFinish(C, block);
  CTX_set_window(C, nullptr);
  wait_until_placed();

  // The centre of the field, which spans 100 to 220 and 180 to 200.
  move_to(160, 190);
  // The hover has to arrive before the click is sent, since the menu belongs to the active button.
  ASSERT_TRUE(pump([&] { return field->active != nullptr; })) << "the field is hovered";
  // Button 3 is the right mouse button in X. XSync then makes sure that the server has processed
  // both requests before the wait begins.
  XTestFakeButtonEvent(display, 3, True, 0);
  XTestFakeButtonEvent(display, 3, False, 0);
  XSync(display, False);
  ASSERT_TRUE(pump([&] { return popup() != nullptr; })) << "the right-click opens a menu";
  auto *items = static_cast<uiBlock *>(popup()->uiblocks.first);
  ASSERT_NE(items, nullptr);
  bool found = false;
  for (auto *item = static_cast<uiBut *>(items->buttons.first); item; item = item->next) {
    found = found || (item->label && std::strcmp(item->label, "Reset to Default Value") == 0);
  }
  EXPECT_TRUE(found);
  EXPECT_FLOAT_EQ(g_size, 2) << "opening the menu changes nothing";
  CTX_set_window(C, win);
  CTX_set_region(C, &region);
  // The menu is still open, so its modal handlers go first, then the blocks, and the lamp last
  // because the field's pointer refers to it.
  WM_handlers_release(C, &win->modalhandlers);
  uiBlocksFree(C, &region.uiblocks);
  MEM_free_block(lamp);
}

}  // namespace
