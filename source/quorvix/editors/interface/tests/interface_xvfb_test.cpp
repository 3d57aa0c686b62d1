/* A toggle in a region of a real window under a private X server, clicked with XTest. */
#include "interface_popup_window_fixture.h"

#include "QKE_undo.h"

namespace {

/* Clicks push undo steps of the whole document. */
struct ToggleWindow : popup_window::PopupWindow {
  void SetUp() override
  {
    PopupWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    QKE_userdef.uiflag |= USER_GLOBALUNDO;
    QKE_userdef.undosteps = 32;
  }
  void TearDown() override
  {
    if (C) {
      QKE_undo_clear();
    }
    PopupWindow::TearDown();
  }
};

TEST_F(ToggleWindow, ClickedToggleFlipsWithOneUndoPush)
{
  short flags = 0;
  CTX_set_window(C, win);
  uiBlock *block = uiBlockCreate(C, &region, "toggles", EMBOSS_NORMAL);
  uiBut *toggle = uiButDefineBitShort(block, BTYPE_TOGGLE, 0x2, 1, "Show", 100, 100, 100, 20,
                                      &flags, 0, 0, 0, 0, "Show it");
  ASSERT_NE(toggle, nullptr);
  uiBlockFinish(C, block);
  CTX_set_window(C, nullptr);
  const int undo_steps = QVI_list_count(QKE_undo_stack());

  wait_until_placed();
  move_to(150, 110);
  EXPECT_TRUE(pump([&] { return toggle->active != nullptr; })) << "hovered";
  click();
  EXPECT_TRUE(pump([&] { return flags != 0; }));
  settle(display);
  EXPECT_EQ(flags, 0x2);
  EXPECT_EQ(QVI_list_count(QKE_undo_stack()) - undo_steps, 1);
}

}  // namespace
