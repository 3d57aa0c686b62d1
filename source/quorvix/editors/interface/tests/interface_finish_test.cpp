/* Finishing blocks: carried state, alignment, bounds, placement, shortcuts, coordinates. */
#include "interface_test_fixture.h"

#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

// Defines a push button without data, callback or tooltip. x and y are its lower left corner, so
// x2 is x + w and y2 is y + h. The size is narrowed to short.
static uiBut *push(uiBlock *block, int x, int y, int w, int h, const char *label = "B")
{
  return uiButDefine(block, BTYPE_PUSH, 0, label, x, y, short(w), short(h), nullptr, 0, 0, 0, 0,
                     "");
}

TEST_F(InterfaceTest, RowOfThreeAlignsAndMeetsAtTheGaps)
{
  uiBlock *block = region_block();
  uiBlockAlignStart(block);
  uiBut *a = push(block, 0, 0, 100, 20);
  uiBut *b = push(block, 102, 0, 100, 20);
  uiBut *c = push(block, 206, 0, 100, 20);
  uiBlockAlignStop(block);
  uiBlockFinish(C, block);
  // A flag names each side on which a button joins a neighbour, so the ends of the row have one
  // and the middle has two.
  EXPECT_EQ(a->flag & BUT_ALIGN_MASK, unsigned(BUT_ALIGN_RIGHT));
  EXPECT_EQ(b->flag & BUT_ALIGN_MASK, BUT_ALIGN_RIGHT | BUT_ALIGN_LEFT);
  EXPECT_EQ(c->flag & BUT_ALIGN_MASK, unsigned(BUT_ALIGN_LEFT));
  // Neighbours meet in the middle of their gap: 100 and 102 give 101, while 202 and 206 give 204.
  // Both buttons get the same edge, leaving no seam.
  EXPECT_EQ(a->x2, 101.0f);
  EXPECT_EQ(b->x1, 101.0f);
  EXPECT_EQ(b->x2, 204.0f);
  EXPECT_EQ(c->x1, 204.0f);
  // Stopping the group clears the block's own align bits; the buttons keep theirs.
  EXPECT_EQ(block->flag & BLOCK_ALIGN_MASK, 0u);
  EXPECT_EQ(block->finished, 1);
}

TEST_F(InterfaceTest, ColumnOfThreeAligns)
{
  uiBlock *block = region_block();
  uiBlockAlignStart(block);
  // From top to bottom the buttons cover 40..60, 18..38 and -4..16. The gaps 38..40 and 16..18
  // close at 39 and 17.
  uiBut *a = push(block, 0, 40, 100, 20);
  uiBut *b = push(block, 0, 18, 100, 20);
  uiBut *c = push(block, 0, -4, 100, 20);
  uiBlockAlignStop(block);
  ui_block_align_all(block);
  EXPECT_EQ(a->flag & BUT_ALIGN_MASK, unsigned(BUT_ALIGN_BOTTOM));
  EXPECT_EQ(b->flag & BUT_ALIGN_MASK, BUT_ALIGN_BOTTOM | BUT_ALIGN_TOP);
  EXPECT_EQ(c->flag & BUT_ALIGN_MASK, unsigned(BUT_ALIGN_TOP));
  EXPECT_EQ(a->y1, 39.0f);
  EXPECT_EQ(b->y2, 39.0f);
  EXPECT_EQ(b->y1, 17.0f);
  EXPECT_EQ(c->y2, 17.0f);
}

TEST_F(InterfaceTest, LabelSplitsAnAlignmentGroup)
{
  uiBlock *block = region_block();
  uiBlockAlignStart(block);
  // All four buttons touch edge to edge, so it is the label's type and not a distance that splits
  // the group. It leaves a alone on the left and the pair c, d on the right.
  uiBut *a = push(block, 0, 0, 100, 20);
  uiBut *label = uiButDefine(block, BTYPE_LABEL, 0, "L", 100, 0, 100, 20, nullptr, 0, 0, 0, 0,
                             "");
  uiBut *c = push(block, 200, 0, 100, 20);
  uiBut *d = push(block, 300, 0, 100, 20);
  uiBlockAlignStop(block);
  ui_block_align_all(block);
  EXPECT_EQ(a->flag & BUT_ALIGN_MASK, 0u) << "a run of one";
  EXPECT_EQ(label->flag & BUT_ALIGN_MASK, unsigned(BLOCK_ALIGN_OPEN)) << "keeps the block's bits";
  EXPECT_EQ(c->flag & BUT_ALIGN_MASK, unsigned(BUT_ALIGN_RIGHT));
  EXPECT_EQ(d->flag & BUT_ALIGN_MASK, unsigned(BUT_ALIGN_LEFT));
}

TEST_F(InterfaceTest, GridOfTwoRowsAligns)
{
  uiBlock *block = region_block();
  uiBlockAlignStart(block);
  // a and b form the upper row, c and d the lower one. Each corner joins one neighbour sideways
  // and one vertically, hence two flags each.
  uiBut *a = push(block, 0, 20, 100, 20);
  uiBut *b = push(block, 100, 20, 100, 20);
  uiBut *c = push(block, 0, 0, 100, 20);
  uiBut *d = push(block, 100, 0, 100, 20);
  uiBlockAlignStop(block);
  ui_block_align_all(block);
  EXPECT_EQ(a->flag & BUT_ALIGN_MASK, BUT_ALIGN_RIGHT | BUT_ALIGN_BOTTOM);
  EXPECT_EQ(b->flag & BUT_ALIGN_MASK, BUT_ALIGN_BOTTOM | BUT_ALIGN_LEFT);
  EXPECT_EQ(c->flag & BUT_ALIGN_MASK, BUT_ALIGN_TOP | BUT_ALIGN_RIGHT);
  EXPECT_EQ(d->flag & BUT_ALIGN_MASK, BUT_ALIGN_LEFT | BUT_ALIGN_TOP);
}

TEST_F(InterfaceTest, SafetyMarginAndMinimumWidth)
{
  struct Case {
    const char *first_label;
    float margin;
  };
  // "ERRO" stops one letter short of "ERROR" and gets the same wide margin as an ordinary label;
  // the first row, which has the whole word, gets the narrow one.
  for (const Case &c : {Case{"ERROR: no file", 10.0f}, Case{"ERRO", 40.0f}, Case{"Ok", 40.0f}}) {
    uiBlock *block = region_block(c.first_label);
    push(block, 10, 10, 50, 20, c.first_label);
    // The button spans 10..60 by 10..30, so a margin of 5 gives 5..65 by 5..35. The minimum width
    // then moves only the right edge, to 5 + 200 = 205. The safety rectangle starts a further 10
    // or 40 to the left, at -5 or -35.
    uiBlockBoundsSet(block, 5);
    block->min_width = 200;
    uiBlockFinish(C, block);
    EXPECT_EQ(block->minx, 5.0f);
    EXPECT_EQ(block->maxx, 205.0f) << "widened to the minimum width";
    EXPECT_EQ(block->maxy, 35.0f);
    EXPECT_EQ(block->safety.xmin, 5.0f - c.margin) << c.first_label;
  }
  // A block without buttons or requested bounds must also get through finishing, and ends with
  // plain bounds and no margin.
  uiBlock *empty = region_block("empty");
  uiBlockFinish(C, empty);
  EXPECT_EQ(empty->boundskind, BOUNDS_PLAIN);
  EXPECT_EQ(empty->bounds, 0);
}

TEST_F(InterfaceTest, FontSizeForAspect)
{
  struct Case {
    int points;
    float aspect;
    int expected;
  };
  // The scaled sizes fit points / sqrt(aspect) rounded up: 11 / 2 = 5.5 gives 6 and 12 / 1.414 =
  // 8.49 gives 9. At 0.9 that would give 13, so the 12 expected there shows that an aspect close
  // to 1 leaves the size alone.
  const Case cases[] = {{11, 1.05f, 11}, {11, 4.0f, 6}, {11, 0.25f, 22}, {12, 0.9f, 12},
                        {12, 2.0f, 9}};
  for (const Case &c : cases) {
    EXPECT_EQ(ui_fontstyle_scale_for_aspect(c.points, c.aspect), c.expected) << c.aspect;
  }
}

TEST_F(InterfaceTest, PopupStaysInsideTheWindow)
{
  struct Case {
    short mouse_x, mouse_y;
    float minx, miny;
  };
  /* A 100 x 50 popup in a 600 x 400 window. */
  const Case cases[] = {
      {595, 100, 490, 100}, {100, 395, 100, 330}, {0, 0, 10, 10}, {200, 100, 200, 100}};
  // The popup opens at the mouse and is pushed back to keep 10 pixels free on the left, right and
  // bottom and 20 at the top: x is at most 600 - 100 - 10 = 490 and y at most 400 - 50 - 20 = 330.
  win.sizex = 600;
  win.sizey = 400;
  wmEvent event = {};
  // Finishing a popup reads the mouse position from the window's event state. This one is a local,
  // so the pointer is cleared again before the test returns.
  win.eventstate = &event;
  for (const Case &c : cases) {
    event.win_x = c.mouse_x;
    event.win_y = c.mouse_y;
    uiBlock *block = uiBlockCreate(C, nullptr, "popup", EMBOSS_NORMAL);
    push(block, 0, 0, 100, 50);
    uiBlockPopupBoundsSet(block, 0, 0, 0);
    uiBlockFinish(C, block);
    EXPECT_EQ(block->minx, c.minx) << c.mouse_x << "," << c.mouse_y;
    EXPECT_EQ(block->miny, c.miny) << c.mouse_x << "," << c.mouse_y;
    // The block was created without a region, so no region list owns it and the test frees it in
    // each pass.
    uiBlockFree(C, block);
  }
  win.eventstate = nullptr;
}

TEST_F(InterfaceTest, CentredBlock)
{
  win.sizex = 600;
  win.sizey = 400;
  uiBlock *block = region_block();
  push(block, 0, 0, 100, 50);
  uiBlockCentredBoundsSet(block, 0);
  uiBlockFinish(C, block);
  // Half of what the block leaves free on each axis: (600 - 100) / 2 = 250 and (400 - 50) / 2 =
  // 175.
  EXPECT_EQ(block->minx, 250.0f);
  EXPECT_EQ(block->miny, 175.0f);
}

TEST_F(InterfaceTest, HandlingStateMovesToTheEqualButtonOfTheNextRedraw)
{
  int value = 3;
  uiBlock *old = region_block();
  uiBut *old_but = uiButDefineInt(old, BTYPE_NUMBER, 5, "N", 0, 0, 100, 20, &value, 0, 10, 0, 0,
                                  "");
  // Differs from the first button in return value, label and position, so it finds no equal in the
  // next redraw and stays in the old block.
  uiBut *other = uiButDefineInt(old, BTYPE_NUMBER, 6, "M", 0, 20, 100, 20, &value, 0, 10, 0, 0,
                                "");
  // The zeroed bytes take the place of real handling data; the test follows only the pointer as it
  // moves from the old button to the new one.
  old_but->active = static_cast<uiHandleButtonData *>(MEM_alloc_block_zeroed(16, "handling"));
  old_but->cursor = 2;
  double editing = 7.0;
  old_but->editing_value = &editing;

  // The same region and block name make this the next redraw of the block above. Finishing it
  // matches the buttons, moves the state over and drops the link to the old block.
  uiBlock *block = region_block();
  uiBut *but = uiButDefineInt(block, BTYPE_NUMBER, 5, "N", 0, 0, 100, 20, &value, 0, 10, 0, 0,
                              "");
  uiBlockFinish(C, block);
  EXPECT_NE(but->active, nullptr);
  EXPECT_EQ(but->cursor, 2);
  EXPECT_EQ(but->editing_value, &editing);
  // The variable still holds 3, so the 7 can only have come through editing_value.
  EXPECT_STREQ(but->drawtext, "N 7") << "shown from the edit buffer";
  EXPECT_EQ(block->previous_block, nullptr);
  EXPECT_EQ(old->buttons.first, other) << "the equal old button was freed";
  EXPECT_EQ(old->buttons.last, other);
  // The new button now owns the made-up data. It is freed and cleared here so that no later
  // clean-up takes it for real handling state, and editing_value is reset because it points at a
  // local.
  MEM_free_block(but->active);
  but->active = nullptr;
  but->editing_value = nullptr;
}

TEST_F(InterfaceTest, ButtonEquality)
{
  int a = 0, b = 0;
  uiBlock *block = region_block();
  uiBut *x = uiButDefineInt(block, BTYPE_NUMBER, 1, "", 0, 0, 10, 10, &a, 0, 1, 0, 0, "");
  uiBut *same = uiButDefineInt(block, BTYPE_NUMBER, 1, "", 0, 0, 10, 10, &a, 0, 1, 0, 0, "");
  uiBut *other_data = uiButDefineInt(block, BTYPE_NUMBER, 1, "", 0, 0, 10, 10, &b, 0, 1, 0, 0,
                                     "");
  uiBut *other_ret = uiButDefineInt(block, BTYPE_NUMBER, 2, "", 0, 0, 10, 10, &a, 0, 1, 0, 0, "");
  EXPECT_TRUE(ui_but_matches_previous(same, x));
  EXPECT_FALSE(ui_but_matches_previous(other_data, x));
  EXPECT_FALSE(ui_but_matches_previous(other_ret, x));
  // A button that passes itself as argument has another address after every redraw. Comparing that
  // argument would lose the match, so it counts as equal although x has no such argument.
  same->callback_arg1 = same;
  EXPECT_TRUE(ui_but_matches_previous(same, x)) << "an argument that is the button itself";
}

TEST_F(InterfaceTest, MenuShortcutsOnlyOnTheFirstFinish)
{
  uiBlock *menu = uiBlockCreate(C, nullptr, "menu", EMBOSS_MENU);
  uiBut *item = push(menu, 0, 0, 100, 20, "Item");
  uiBlockFinish(C, menu);
  EXPECT_STREQ(item->label, "Item") << "no operator, no shortcut";
  // Horizontal bounds that are already set mark a block that was finished before, and such a block
  // adds no shortcuts to its labels.
  menu->minx = 0;
  menu->maxx = 100;
  uiBlockFinish(C, menu);
  EXPECT_STREQ(item->label, "Item");
  uiBlockFree(C, menu);
}

TEST_F(InterfaceTest, BlockAndWindowCoordinatesRoundTrip)
{
  // Order is xmin, xmax, ymin, ymax with inclusive ends, which makes the region 600 x 400.
  region.winrct = {100, 699, 50, 449};
  uiBlock *block = region_block();
  float x = 10.0f, y = 20.0f;
  ui_block_to_window_coords(&region, block, &x, &y);
  // The region's corner plus a fraction of 0.375 that the region's projection contributes: 10 +
  // 100 + 0.375.
  EXPECT_NEAR(x, 110.375f, 1e-3f);
  EXPECT_NEAR(y, 70.375f, 1e-3f);
  ui_window_to_block_coords(&region, block, &x, &y);
  EXPECT_NEAR(x, 10.0f, 1e-3f);
  EXPECT_NEAR(y, 20.0f, 1e-3f);
  // The integer form has to round: 110 - 100.375 is 9.625, which must become 10 and would be 9 if
  // it were cut off.
  int ix = 110, iy = 70;
  ui_window_to_block_int(&region, block, &ix, &iy);
  EXPECT_EQ(ix, 10);
  EXPECT_EQ(iy, 20);
  // Takes the 10 and 20 left by the previous call and subtracts the region's corner alone: 10 -
  // 100 = -90 and 20 - 50 = -30.
  ui_window_to_region_coords(&region, &ix, &iy);
  EXPECT_EQ(ix, -90);
  EXPECT_EQ(iy, -30);

  uiBut *but = push(block, 10, 20, 100, 20);
  rcti rect;
  ui_but_pixel_rect(&region, block, but, &rect);
  // The rectangle is relative to the region: the corner at (100, 50) is not added, and the
  // fraction is dropped.
  EXPECT_EQ(rect.xmin, 10);
  EXPECT_EQ(rect.ymin, 20);
  EXPECT_EQ(rect.xmax, 110);
  EXPECT_EQ(rect.ymax, 40);
}

TEST_F(InterfaceTest, FlippingMirrorsUnalignedMenus)
{
  uiBlock *block = uiBlockCreate(C, nullptr, "menu", EMBOSS_MENU);
  uiBut *top = push(block, 0, 40, 100, 20);
  uiBut *bottom = push(block, 0, 0, 100, 20);
  // Each button is mirrored within the span 0..60 of the whole menu: the top one at 40..60 moves
  // to 0..20 and the bottom one to 40..60.
  ui_block_flip_order(block);
  EXPECT_EQ(top->y1, 0.0f);
  EXPECT_EQ(bottom->y1, 40.0f);
  // A single aligned button is enough to hold back the flip.
  top->flag |= BUT_ALIGN_TOP;
  ui_block_flip_order(block);
  EXPECT_EQ(top->y1, 0.0f) << "aligned buttons are never flipped";
  uiBlockFree(C, block);
}

TEST_F(InterfaceTest, MenuItemsGainTheirOperatorsShortcut)
{
  WM_operatortype_register([](wmOperatorType *ot) {
    ot->ui_name = "Go";
    ot->idname = "TEST_OT_go";
    ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
  });
  wmKeyMap keymap = {};
  WM_keymap_item_add(&keymap, "TEST_OT_go", 'g', WM_EVENT_PRESS, 0, 0);
  WM_event_add_keymap_handler(&win.handlers, &keymap);

  uiBlock *menu = uiBlockCreate(C, nullptr, "menu", EMBOSS_MENU);
  // With no label given the button takes the operator's ui_name, "Go"; finishing then adds a bar
  // and the key.
  uiBut *item = uiButDefineOperator(menu, BTYPE_PUSH, "TEST_OT_go", 0, nullptr, 0, 20, 100, 20,
                                    nullptr);
  // Longer than labelbuf, so the label needs an allocation of its own, which the assertion below
  // confirms before the shortcut replaces it.
  const std::string long_label(200, 'l');
  uiBut *long_item = uiButDefineOperator(menu, BTYPE_PUSH, "TEST_OT_go", 0, long_label.c_str(),
                                         0, 0, 100, 20, nullptr);
  ASSERT_NE(long_item->label, long_item->labelbuf);
  uiBlockBoundsSet(menu, 0);
  uiBlockFinish(C, menu);
  EXPECT_STREQ(item->label, "Go|G");
  EXPECT_STREQ(item->drawtext, "Go|G");
  /* The long label's own copy is freed: the shortcut label lives in labelbuf, cut to fit. */
  EXPECT_EQ(long_item->label, long_item->labelbuf);
  EXPECT_EQ(strlen(long_item->label), sizeof(long_item->labelbuf) - 1);

  uiBlockFinish(C, menu);
  EXPECT_STREQ(item->label, "Go|G") << "bounds are known: no second shortcut";
  uiBlockFree(C, menu);
  // The handler refers to the local keymap, so it is released before the keymap's items; the
  // operator type goes last, after the menu and the keymap item that use it.
  WM_handlers_release(C, &win.handlers);
  WM_keymap_items_clear(&keymap);
  WM_operatortypes_free_all();
}
