/* Blocks matched by name, freed when not made again, setters that hand state to buttons. */
#include "interface_test_fixture.h"

#include "QVF_api.h"
#include "UI_popup_handle.h"
#include "UI_style.h"
#include "userdef_types.h"

// Follows blocks from creation through replacement to freeing, and checks which state set on a
// block reaches its buttons. Lock, alignment and callback setters affect buttons defined after the
// call, so the order of calls is what those tests turn on. The alive field carries a block through
// one freeing pass, and the next pass frees it unless it was made again or has a popup handle. The
// preferences test works on global state instead, which it saves and puts back.
TEST_F(InterfaceTest, BlockWithoutRegionOrSubWindowIsAMenu)
{
  ARegion no_window = {};
  uiBlock *popup = uiBlockCreate(C, nullptr, "popup", EMBOSS_NORMAL);
  uiBlock *bare = uiBlockCreate(C, &no_window, "bare", EMBOSS_NORMAL);
  uiBlock *normal = region_block();
  for (uiBlock *menu : {popup, bare}) {
    EXPECT_TRUE(menu->flag & BLOCK_MENU);
    EXPECT_EQ(menu->autoopen, 2);
    /* Measured on the 600-pixel main window: its ortho matrix gives one unit a pixel. */
    EXPECT_NEAR(menu->aspect, 1.0f, 1e-5f);
  }
  EXPECT_FALSE(normal->flag & BLOCK_MENU);
  EXPECT_EQ(normal->autoopen, 0);
  // The popup was made without a region, so it is freed on its own. The other block hangs in the
  // list of a local region and is freed through that list.
  uiBlockFree(C, popup);
  uiBlocksFree(C, &no_window.uiblocks);
}

TEST_F(InterfaceTest, SecondBlockOfANameReplacesTheFirst)
{
  uiBlock *first = region_block("panel");
  uiBlock *other = region_block("other");
  uiBlock *second = region_block("panel");
  EXPECT_EQ(second->previous_block, first);
  EXPECT_EQ(first->alive, 0);
  EXPECT_EQ(other->alive, 1);
  EXPECT_EQ(second->alive, 1);
  EXPECT_EQ(region.uiblocks.first, second) << "the new block goes to the head";

  /* The redraw ends: the replaced block goes, the others lose alive until made again. */
  uiBlocksFreeInactive(C, &region.uiblocks);
  EXPECT_EQ(QVI_list_count(&region.uiblocks), 2);
  EXPECT_EQ(second->alive, 0);
  // Nothing was made again between the two passes, so the count goes from 3 to 2 to 0.
  uiBlocksFreeInactive(C, &region.uiblocks);
  EXPECT_EQ(QVI_list_count(&region.uiblocks), 0) << "blocks not made again are freed";
}

TEST_F(InterfaceTest, PopupBlocksSurviveFreeInactive)
{
  uiBlock *block = region_block();
  uiPopupBlockHandle handle = {};
  block->handle = &handle;
  // With alive at 0 a plain block would be freed by the next pass, so the handle is what keeps
  // this one.
  block->alive = 0;
  uiBlocksFreeInactive(C, &region.uiblocks);
  EXPECT_EQ(region.uiblocks.first, block);
  // The handle is a local, so the block must not point at it once the test returns.
  block->handle = nullptr;
}

TEST_F(InterfaceTest, BlockNameIsBoundedAndTerminated)
{
  std::string name(300, 'n');
  uiBlock *block = region_block(name.c_str());
  EXPECT_EQ(strlen(block->name), sizeof(block->name) - 1);
}

TEST_F(InterfaceTest, LockAndAlignmentReachNewButtons)
{
  uiBlock *block = region_block();
  short a = 0, b = 0;
  // The message is dropped together with the zero lock, so a later button cannot pick up a text
  // without a lock.
  uiBlockLockSet(block, 0, "ignored");
  EXPECT_EQ(block->lock_message, nullptr) << "a zero lock changes nothing";
  // 0x10003 is 65539; its low 16 bits are 3, still nonzero, so the button ends up disabled.
  uiBlockLockSet(block, 0x10003, "Locked");
  // The group opened here gets number 1, but of the three buttons defined inside it only the
  // number button joins; the label and the option stay at 0.
  uiBlockAlignStart(block);
  uiBut *num = uiButDefineShort(block, BTYPE_NUMBER, 1, "A", 0, 0, 100, 20, &a, 0, 10, 0, 0, "");
  uiBut *label = uiButDefine(block, BTYPE_LABEL, 0, "L", 100, 0, 50, 20, nullptr, 0, 0, 0, 0, "");
  uiBut *check = uiButDefineShort(block, BTYPE_OPTION, 2, "C", 150, 0, 50, 20, &b, 0, 1, 0, 0, "");
  uiBlockAlignStop(block);
  // Both states are closed before the last button is defined, which is why it has neither lock nor
  // group.
  uiBlockLockClear(block);
  uiBut *after = uiButDefineShort(block, BTYPE_NUMBER, 3, "D", 0, 20, 100, 20, &a, 0, 10, 0, 0, "");

  EXPECT_EQ(num->lock, 3) << "the low 16 bits of the block's lock";
  EXPECT_TRUE(num->flag & BUT_DISABLED);
  EXPECT_STREQ(num->lock_message, "Locked");
  EXPECT_EQ(num->aligngroup, 1);
  for (uiBut *but : {label, check}) {
    EXPECT_EQ(but->aligngroup, 0);
    EXPECT_TRUE(but->flag & BLOCK_ALIGN_OPEN) << "still carries the block's alignment bits";
  }
  EXPECT_EQ(after->lock, 0);
  EXPECT_FALSE(after->flag & BUT_DISABLED);
  EXPECT_EQ(after->aligngroup, 0);
}

TEST_F(InterfaceTest, OwnedArgumentsAreDuplicatedPerButtonAndFreed)
{
  uiBlock *block = region_block();
  // Heap memory is needed because the block takes this over and frees it. The button gets its own
  // copy: another address, the same value 7.
  int *owned = static_cast<int *>(MEM_alloc_block_zeroed(sizeof(int), "owned"));
  *owned = 7;
  auto func = [](bContext *, void *, void *) {};
  uiBlockCallbackNSet(block, func, owned, nullptr);
  uiBut *but = uiButDefine(block, BTYPE_PUSH, 0, "P", 0, 0, 10, 10, nullptr, 0, 0, 0, 0, "");
  ASSERT_NE(but->owned_arg, nullptr);
  EXPECT_NE(but->owned_arg, owned);
  EXPECT_EQ(*static_cast<int *>(but->owned_arg), 7);
  /* Replacing the owned argument frees the previous one; freeing the block frees the rest. */
  uiButCallbackNSet(but, func, MEM_alloc_block_zeroed(4, "owned2"), nullptr);
  uiBlockCallbackNSet(block, func, MEM_alloc_block_zeroed(4, "owned3"), nullptr);
}

TEST_F(InterfaceTest, LoadedPreferencesArePatchedAndTheStylesSetUp)
{
  const UserDef saved = QKE_userdef;
  // Zero stands for a field that was not set, and loading replaces it: 0 becomes 350 here and 200
  // for propwidth.
  QKE_userdef.dbl_click_time = 0;
  QKE_userdef.propwidth = 0;
  ASSERT_EQ(QVF_library_init(11, 72), 0);
  UI_preferences_loaded();
  EXPECT_EQ(QKE_userdef.dbl_click_time, 350) << "an unset field of older preferences";
  EXPECT_EQ(QKE_userdef.propwidth, 200);
  EXPECT_NE(UI_style_get(), nullptr);
  QVF_library_exit();
  // The fonts and styles are freed before the saved struct is copied back; the copy overwrites the
  // list heads, and the links could no longer be reached.
  QVI_list_free_links(&QKE_userdef.uifonts);
  QVI_list_free_links(&QKE_userdef.uistyles);
  QKE_userdef = saved;
}
