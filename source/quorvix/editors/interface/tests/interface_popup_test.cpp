/* Popups: placement next to the opener, safety rectangles, the temporary regions, keyboard and
 * pointer handling of open menus and submenus, popup menus with their remembered choice,
 * menu types, confirmations, error and report popups. */
#include "interface_handler_fixture.h"

#include "UI_icons.h"
#include "UI_layout.h"
#include "UI_menu_string.h"
#include "UI_popup.h"

#include "QKE_main.h"
#include "QKE_report.h"
#include "WM_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The starting value -100 is not a choice that a menu in these tests offers, so a callback that
// never ran cannot be mistaken for one that delivered 0 or 1.
int g_accepted_value = -100;
int g_accepts = 0, g_cancels = 0, g_runs = 0;

// Attached to a popup's handle as accept_callback. The handle keeps the choice as a float, and
// here it arrives as an int, so an item defined with 4.0f is recorded as 4.
void record_accept(bContext *, void *, int value)
{
  g_accepted_value = value;
  g_accepts++;
}
void record_cancel(void *) { g_cancels++; }

int count_exec(bContext *, wmOperator *)
{
  g_runs++;
  return OPERATOR_FINISHED;
}
void define_count(wmOperatorType *ot)
{
  ot->ui_name = "Count";
  ot->idname = "TEST_OT_count";
  ot->on_exec = count_exec;
}
// SetUp does not reset this flag, so a test that turns it off has to turn it on again before it
// ends.
bool g_count_polls = true;
bool count_poll(bContext *) { return g_count_polls; }
void define_polled_count(wmOperatorType *ot)
{
  // define_count goes first because it writes idname as well; called after the next line, it would
  // register this type under the plain name.
  define_count(ot);
  ot->idname = "TEST_OT_polled_count";
  ot->on_poll = count_poll;
}

/* Three 20-high buttons stacked at y 2h, h and 0 (labels "A" top, "B", "C" bottom). */
uiBlock *stacked_block(bContext *C, ARegion *region, int width, int height)
{
  uiBlock *block = uiBlockCreate(C, region, "stack", EMBOSS_MENU);
  const char *names[] = {"A", "B", "C"};
  // Definition order runs from top to bottom: with height 20, "A" lands at y 40, "B" at 20 and "C"
  // at 0. The placement test relies on this when it compares the first and last button to see
  // whether the order flipped.
  for (int i = 0; i < 3; i++) {
    uiButDefine(block, BTYPE_MENUITEM, i + 1, names[i], 0, (2 - i) * height, short(width),
                short(height), nullptr, 0, 0, 0, 0, "");
  }
  return block;
}

// Finds the first button whose label matches exactly, leading spaces included. Buttons without a
// label are skipped, and the result is null when nothing matches, so callers check it before use.
uiBut *button_named(uiBlock *block, const char *label)
{
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (but->label && strcmp(but->label, label) == 0) {
      return but;
    }
  }
  return nullptr;
}

} // namespace

// Each open popup is one region in the screen's regionbase. The fixture's own region is not in
// that list, so counting the list counts the popups, and its last entry is the newest, innermost
// one.
class PopupTest : public InterfaceHandlerTest {
 protected:
  // Both hook tables are globals shared with every other test in the program, so whole copies are
  // kept here and written back in TearDown.
  WM_PopupHooks saved_popup_hooks = {};
  WM_OperatorHooks saved_operator_hooks = {};

  void SetUp() override
  {
    InterfaceHandlerTest::SetUp();
    saved_popup_hooks = WM_popup_hooks;
    saved_operator_hooks = WM_operator_hooks;
    // The copies above must be taken first; after this call the tables already hold the popup
    // functions.
    UI_popup_hooks_install();
    /* Setting the window manager forgets the window; the event pass sets both. */
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    g_accepted_value = -100;
    g_accepts = g_cancels = g_runs = 0;
  }

  // The base teardown runs while the popup hooks are still installed, and the list is checked
  // after it. A region found there is one that neither the test nor the base teardown released.
  void TearDown() override
  {
    InterfaceHandlerTest::TearDown();
    EXPECT_EQ(screen.regionbase.first, nullptr) << "every popup region was freed";
    WM_popup_hooks = saved_popup_hooks;
    WM_operator_hooks = saved_operator_hooks;
  }

  /* The event pass leaves the context without a window; calls between events need one. */
  void send(int kind, int value, int x, int y, short shift = 0, void *data = nullptr,
            short alt = 0)
  {
    InterfaceHandlerTest::send(kind, value, x, y, shift, data, alt);
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
  }

  int popup_count() { return QVI_list_count(&screen.regionbase); }

  /* The newest popup: its region, handle and block. */
  ARegion *top_region() { return static_cast<ARegion *>(screen.regionbase.last); }
  // The region's regiondata is the popup's handle, which carries the result, the chosen value and
  // the callbacks. Null when no popup is open.
  uiPopupBlockHandle *top_handle()
  {
    return top_region() ? static_cast<uiPopupBlockHandle *>(top_region()->regiondata) : nullptr;
  }
  uiBlock *top_block()
  {
    return top_region() ? static_cast<uiBlock *>(top_region()->uiblocks.first) : nullptr;
  }

  /* The centre of a popup's button in window pixels. */
  void window_centre(ARegion *popup, const uiBut *but, int *r_x, int *r_y)
  {
    *r_x = popup->winrct.xmin + int((but->x1 + but->x2) / 2);
    *r_y = popup->winrct.ymin + int((but->y1 + but->y2) / 2);
  }

  // Hovers the item, then presses and releases on it. The position is worked out once, before any
  // event is sent, because the click may close the popup and free both the region and the item. A
  // missing label ends just this helper, not the calling test, as an ASSERT returns from its own
  // function.
  void click_item(const char *label)
  {
    uiBut *item = button_named(top_block(), label);
    ASSERT_NE(item, nullptr) << label;
    int x, y;
    window_centre(top_region(), item, &x, &y);
    send(MOUSEMOVE, 0, x, y);

    send(LEFTMOUSE, WM_EVENT_PRESS, x, y);
    send(LEFTMOUSE, WM_EVENT_RELEASE, x, y);
  }

  // Writes the pointer position straight into the window's event state without sending an event.
  // Tests call it before they open a popup that is placed at the mouse.
  void pointer_at(int x, int y)
  {
    state.win_x = short(x);
    state.win_y = short(y);
  }
};

TEST_F(PopupTest, PlacementFollowsTheRoomAroundTheOpener)
{
  // One row gives an opener 100 x 20 in size and a stack of three items of the given size.
  // direction is the wish, direction_after what placement settled on, minx and miny the block's
  // expected lower left corner.
  struct Case {
    const char *name;
    short direction;
    int opener_x, opener_y, width, height;
    short direction_after;
    float minx, miny;
    bool reversed;
  };
  // The stack is three items high, so 20-high items make 60. Below an opener at y 300 it starts at
  // 300 - 60 = 240; above one at y 10 it starts at 10 + 20 = 30. A side menu lines its top up with
  // the opener's: 320 - 60 = 260, at x 50 + 100 = 150, or at 450 - 100 = 350 when it goes left.
  const Case cases[] = {
      {"room below", UI_DIR_DOWN, 50, 300, 100, 20, UI_DIR_DOWN, 50, 240, false},
      {"near the bottom opens up", UI_DIR_DOWN, 50, 10, 100, 20, UI_DIR_TOP, 50, 30, true},
      {"shifted when asked", UI_DIR_DOWN | UI_DIR_SHIFT_FLIPPED, 50, 10, 100, 20, UI_DIR_TOP, 75,
       30, true},
      {"room above", UI_DIR_TOP, 50, 10, 100, 20, UI_DIR_TOP, 50, 30, false},
      {"too wide for both sides", UI_DIR_DOWN, 250, 300, 590, 20, UI_DIR_DOWN, 5, 240, false},
      {"side menu to the right", UI_DIR_RIGHT, 50, 300, 100, 20, UI_DIR_RIGHT, 150, 260, false},
      {"right edge flips left", UI_DIR_RIGHT, 450, 300, 100, 20, UI_DIR_LEFT, 350, 260, false},
      {"side menu without vertical room", UI_DIR_RIGHT, 50, 100, 100, 150, UI_DIR_RIGHT, 150,
       454, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uiBlock *openers = region_block("openers");
    uiBut *opener = uiButDefine(openers, BTYPE_MENU, 0, "M%t|a", c.opener_x, c.opener_y, 100, 20,
                                nullptr, 0, 0, 0, 0, "");
    // Built without a region, so no region's block list holds it and the loop frees it by itself
    // at the end of the row.
    uiBlock *popup = stacked_block(C, nullptr, c.width, c.height);
    // Set before placing, because uiPopupPlace reads the wish from this field and writes the
    // direction it used back into it.
    popup->direction = c.direction;
    uiPopupPlace(popup, &win, &region, opener);
    EXPECT_EQ(popup->direction, c.direction_after);
    /* Window pixels are a fraction off the block's (the pixel projection's 0.375). */
    EXPECT_NEAR(popup->minx, c.minx, 1.0);
    EXPECT_NEAR(popup->miny, c.miny, 1.0);
    const uiBut *first = static_cast<uiBut *>(popup->buttons.first);
    const uiBut *last = static_cast<uiBut *>(popup->buttons.last);
    // Two rows end at the same place, x 50 and y 30 going up, yet differ here: a popup asked to
    // open upward keeps its order, while one that wanted to go down and was turned round has "A"
    // at the bottom, next to the opener.
    EXPECT_EQ(first->y1 < last->y1, c.reversed) << "A stays on top unless the order flipped";
    EXPECT_FLOAT_EQ(first->aspect, 1.0f);
    uiBlockFree(C, popup);
    // Empties the fixture's region, so the next row does not meet this row's opener.
    uiBlocksFree(C, &region.uiblocks);
  }
}

TEST_F(PopupTest, SafetyRectangleAndTheParentsEntries)
{
  // keep lists xmin, xmax, ymin, ymax. For the pulldown, the opener covers 50..150 x 300..320 and
  // the stack 50..150 x 240..300. Growing the stack by 40 gives 10..190 and a lower edge of 200,
  // while the upper edge, which meets the opener, grows by just 3 to 303.
  struct Case {
    const char *name;
    short direction;
    int opener_x, opener_y;
    rctf keep;
  };
  /* 3 pixels of slack where the opener's own rectangle covers, 40 on the other sides. */
  const Case cases[] = {
      {"pulldown below", UI_DIR_DOWN, 50, 300, {10, 190, 200, 303}},
      {"submenu to the right", UI_DIR_RIGHT, 50, 200, {147, 290, 120, 260}},
      {"flipped upward keeps its left edge tight", UI_DIR_DOWN, 50, 10, {47, 190, 27, 130}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uiBlock *openers = region_block("openers");
    uiBut *opener = uiButDefine(openers, BTYPE_MENU, 0, "M%t|a", c.opener_x, c.opener_y, 100, 20,
                                nullptr, 0, 0, 0, 0, "");
    // Stands for the entry of a menu one level further out. It is allocated because the opener's
    // block takes it into its list, and the values 1 to 4 make it easy to recognise later.
    auto *parent = MEM_calloc_struct<uiSafetyRct>("uiSafetyRct");
    parent->keep_rect = {1, 2, 3, 4};
    QVI_list_push_back(&openers->safety_rects, parent);
    uiBlock *popup = stacked_block(C, nullptr, 100, 20);
    popup->direction = c.direction;
    uiPopupPlace(popup, &win, &region, opener);
    // One entry for this popup and one taken over from the opener's block. The popup's own entry
    // must come first, with the outer levels after it.
    ASSERT_EQ(QVI_list_count(&popup->safety_rects), 2);
    auto *own = static_cast<uiSafetyRct *>(popup->safety_rects.first);
    EXPECT_NEAR(own->opener_rect.xmin, float(c.opener_x), 1.0);
    EXPECT_NEAR(own->opener_rect.ymax, float(c.opener_y + 20), 1.0);
    EXPECT_NEAR(own->keep_rect.xmin, c.keep.xmin, 1.0);
    EXPECT_NEAR(own->keep_rect.xmax, c.keep.xmax, 1.0);
    EXPECT_NEAR(own->keep_rect.ymin, c.keep.ymin, 1.0);
    EXPECT_NEAR(own->keep_rect.ymax, c.keep.ymax, 1.0);
    EXPECT_FLOAT_EQ(own->next->keep_rect.ymax, 4.0f) << "the parent's entry follows";
    uiBlockFree(C, popup);
    uiBlocksFree(C, &region.uiblocks);
  }
}

TEST_F(PopupTest, MenuButtonOpensATemporaryRegionAndAClickChooses)
{
  short value = 1;
  uiBlock *block = redraw_begin();
  uiBut *menu = uiButDefineShort(block, BTYPE_MENU, 0, "Mode%t|A%x1|B%x2|C%x3", 100, 300, 100,
                                 20, &value, 0, 0, 0, 0, "");
  redraw_end(block);
  send(MOUSEMOVE, 0, 150, 310);
  // The press alone opens the menu; the popup is checked before any release is sent.
  send(LEFTMOUSE, WM_EVENT_PRESS, 150, 310);
  ASSERT_EQ(popup_count(), 1);
  ARegion *popup = top_region();
  EXPECT_EQ(popup->regiontype, RGN_TYPE_TEMPORARY);
  EXPECT_EQ(popup->alignment, 7);
  EXPECT_NE(popup->swinid, 0);
  ASSERT_NE(menu->active, nullptr);
  // The same handle is reachable from both ends: from the opener through its active data, and from
  // the popup's region through regiondata.
  EXPECT_EQ(menu->active->submenu, top_handle());
  uiBlock *items = top_block();
  EXPECT_TRUE(items->flag & BLOCK_MENU);
  /* The block sits in region pixels inside margins of 8 (10 below). */
  EXPECT_NEAR(items->minx, 8.0f, 1.0);
  EXPECT_NEAR(items->miny, 10.0f, 1.0);
  // The far margin is 8 as well, and the 1 makes the size include the last pixel: a block ending
  // at 108 would need a region 108 + 8 + 1 = 117 wide.
  EXPECT_EQ(popup->winx, int(items->maxx) + 8 + 1);
  EXPECT_EQ(popup->winy, int(items->maxy) + 8 + 1);
  click_item("B");
  EXPECT_EQ(value, 2);
  EXPECT_EQ(menu->active, nullptr);
  EXPECT_EQ(popup_count(), 0);
}

/* A popup belongs to the screen it opened in: released after the window had changed screens (the
 * start-up splash at quit, after a new screen was added and deleted) it was freed but left in
 * its screen's list, which the screen's own release then read. */
TEST_F(PopupTest, PopupReleasedOnAnotherScreenLeavesItsOwn)
{
  // Window and context both point to another screen further down. Listing the popup's screen in a
  // Main keeps it reachable from the context even then.
  Main bmain = {};
  QVI_list_push_back(&bmain.screens, &screen);
  CTX_set_main(C, &bmain);
  pointer_at(300, 200);
  ASSERT_NE(uiPupBlockOpen(
                C,
                [](bContext *C, ARegion *region, void *) {
                  return stacked_block(C, region, 100, 20);
                },
                nullptr),
            nullptr);
  ASSERT_EQ(popup_count(), 1);

  bScreen other = {};
  win.screen = &other;
  CTX_set_screen(C, &other);
  // Releasing the window's modal handlers is what frees the popup here; no event is sent and the
  // popup is not dismissed by hand.
  WM_handlers_release(C, &win.modalhandlers);
  // The fixture's own screen goes back before the checks, since other lives on this function's
  // stack and teardown still uses the window and the context.
  win.screen = &screen;
  CTX_set_screen(C, &screen);
  EXPECT_EQ(popup_count(), 0);
  EXPECT_EQ(other.regionbase.first, nullptr);
  // bmain is a local variable, so the screen is taken out of its list and the context drops its
  // pointer before it goes out of scope.
  QVI_list_unlink(&bmain.screens, &screen);
  CTX_set_main(C, nullptr);
}

TEST_F(PopupTest, ButtonTypesOpenTheirPopups)
{
  struct Case {
    const char *name;
    // A plain function pointer; the lambdas in the table capture nothing and so convert to it.
    // Each defines one button that edits the given value, where its type has one.
    uiBut *(*define)(uiBlock *block, short *value);
    int items;      /* menu items in the popup; -1: no popup */
    int first_icon; /* of the first item defined (icon-text rows define theirs last first) */
  };
  // The icon row runs from 0 to 3, which makes four items, the first with the base icon 10. The
  // icon-text row has base icon 20 and defines its last entry first, so the first button found is
  // "b" with 20 + 1 = 21. A first_icon of 0 leaves the icon unchecked.
  const Case cases[] = {
      {"icon row",
       [](uiBlock *b, short *v) {
         return uiButDefineIconShort(b, BTYPE_ICONROW, 0, 10, 100, 300, 40, 20, v, 0, 3, 0, 0,
                                     "");
       },
       4, 10},
      {"icon-text row",
       [](uiBlock *b, short *v) {
         return uiButDefineIconTextShort(b, BTYPE_ICONTEXTROW, 0, 20, "T%t|a%x0|b%x1", 100, 300,
                                         100, 20, v, 0, 1, 0, 0, "");
       },
       2, 21},
      {"pulldown of a block",
       [](uiBlock *b, short *) {
         return uiButDefinePulldown(
             b, [](bContext *C, ARegion *region, void *) {
               return stacked_block(C, region, 100, 20);
             },
             nullptr, "File", 100, 300, 100, 20, "");
       },
       3, 0},
      {"block without a function",
       [](uiBlock *b, short *) {
         return uiButDefineBlock(b, nullptr, nullptr, "None", 100, 300, 100, 20, "");
       },
       -1, 0},
      {"push button",
       [](uiBlock *b, short *v) {
         return uiButDefineShort(b, BTYPE_PUSH, 0, "Go", 100, 300, 100, 20, v, 0, 0, 0, 0, "");
       },
       -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    short value = 0;
    uiBlock *block = region_block("openers");
    uiBut *but = c.define(block, &value);
    ASSERT_NE(but, nullptr);
    uiBlockFinish(C, block);
    // uiButMenuOpen is called directly with handler data made on the stack, so no event handling
    // is involved. The data is never attached to the button, which is why the popup has to be
    // closed by hand below.
    uiHandleButtonData data = {};
    data.region = &region;
    uiButMenuOpen(but, &data, C);
    if (c.items < 0) {
      EXPECT_EQ(data.submenu, nullptr);
      EXPECT_EQ(popup_count(), 0);
    }
    else {
      ASSERT_NE(data.submenu, nullptr);
      ASSERT_EQ(popup_count(), 1);
      // first_icon starts at -1 rather than 0, because 0 is a real value meaning no icon and must
      // stop the search like any other.
      int items = 0, first_icon = -1;
      for (auto *b = static_cast<uiBut *>(top_block()->buttons.first); b; b = b->next) {
        if (b->type == BTYPE_MENUITEM) {
          items++;
          first_icon = first_icon < 0 ? b->icon : first_icon;
        }
      }
      EXPECT_EQ(items, c.items);
      if (c.first_icon) {
        EXPECT_EQ(first_icon, c.first_icon);
      }
      uiPopupRegionClose(C, data.submenu);
    }
    uiBlocksFree(C, &region.uiblocks);
  }
}

TEST_F(PopupTest, PressingTheOpenerOfAnOpenPulldownIsNoOutsideClick)
{
  short value = 1;
  uiBlock *block = redraw_begin();
  uiButDefineShort(block, BTYPE_MENU, 0, "Mode%t|A%x1|B%x2", 100, 300, 100, 20, &value, 0, 0, 0,
                   0, "");
  redraw_end(block);
  send(MOUSEMOVE, 0, 150, 310);
  send(LEFTMOUSE, WM_EVENT_PRESS, 150, 310);
  ASSERT_EQ(popup_count(), 1);
  uiPopupBlockHandle *handle = top_handle();
  // The event goes straight to uiMenuProcessEvent instead of through the window's queue, so
  // menu_result can be read before the opener's handler acts on it. The first press, at (150,
  // 310), lies inside the opener's 100..200 x 300..320; the second is away from both opener and
  // popup.
  wmEvent press = {};
  press.kind = LEFTMOUSE;
  press.state = WM_EVENT_PRESS;
  press.win_x = 150;
  press.win_y = 310;
  uiMenuProcessEvent(C, &press, handle, 1);
  EXPECT_EQ(handle->menu_result, 0);
  press.win_x = 500;
  press.win_y = 50;
  uiMenuProcessEvent(C, &press, handle, 1);
  EXPECT_EQ(handle->menu_result, POPUP_LEFT);
  // Puts the popup back to undecided, so the teardown finds an ordinary open menu.
  handle->menu_result = 0;
}

TEST_F(PopupTest, RebuildingAPopupBlockKeepsItsHandle)
{
  // Static so that the lambda can use it without a capture; with a capture it would no longer
  // convert to the function pointer uiPupBlockOpen takes.
  static uiPopupBlockHandle *kept;
  kept = MEM_calloc_struct<uiPopupBlockHandle>("uiPopupBlockHandle");
  pointer_at(300, 200);
  uiPopupBlockHandle *handle = uiPupBlockOpen(
      C,
      [](bContext *C, ARegion *region, void *) {
        uiBlock *block = stacked_block(C, region, 100, 20);
        // A block that arrives with a handle already set stands for a rebuilt one: opening must
        // take that handle over instead of making another. The test does not free it, so it goes
        // away with the popup.
        block->handle = kept;
        uiBlockPopupBoundsSet(block, 5, 0, 0);
        return block;
      },
      nullptr);
  EXPECT_EQ(handle, kept);
  EXPECT_EQ(handle->region, top_region());
  EXPECT_EQ(handle->is_popup, 1);
  EXPECT_TRUE(top_block()->flag & BLOCK_AT_MOUSE);
  EXPECT_TRUE(top_block()->flag & BLOCK_NUMBER_KEYS);
  // Dismissing has to undo both halves of opening: the region in the screen and the handler in the
  // window.
  uiPupBlockDismiss(C, top_block());
  EXPECT_EQ(popup_count(), 0);
  EXPECT_EQ(win.modalhandlers.first, nullptr);
}

/* A menu at the mouse with a title and numbered items, accepted into g_accepted_value. */
class PopupMenuTest : public PopupTest {
 protected:
  // Opens a menu at (300, 200) with items "Item 1" to "Item count". Each item is a float button on
  // the handle's chosen_value with its number as the minimum, so choosing "Item 4" stores 4.0
  // there. The handle already exists after uiPupMenuBegin, as the items need its address.
  void open_numbered_menu(const char *title, int count)
  {
    pointer_at(300, 200);
    uiPupMenuRecord *pup = uiPupMenuBegin(C, title, 0);
    for (int i = 1; i <= count; i++) {
      char name[16];
      snprintf(name, sizeof(name), "Item %d", i);
      uiButDefineFloat(pup->block, BTYPE_MENUITEM, 0, name, 0, 0, 100, 20,
                       &pup->block->handle->chosen_value, float(i), 0, 0, 0, "");
    }
    uiPupMenuFinish(C, pup);
    ASSERT_NE(top_handle(), nullptr);
    // The callbacks can be attached after the menu is finished because nothing has been handled
    // yet; the first event pass comes after this.
    top_handle()->accept_callback = record_accept;
    top_handle()->cancel_callback = record_cancel;
    /* The pointer move the opening asked for. */
    WM_events_handle(C);
    // That pass did not go through send, so the window and screen it cleared are put back here.
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
  }

  uiBut *active_item() { return uiRegionActiveButton(top_region()); }
};

TEST_F(PopupMenuTest, ArrowsWrapRound)
{
  open_numbered_menu("Numbers", 4);
  /* The pointer rests on the title: nothing is highlighted. */
  int x, y;
  window_centre(top_region(), button_named(top_block(), "Numbers"), &x, &y);
  // Resting on the title matters: over an item, the arrows would start from that item instead of
  // from nothing.
  send(MOUSEMOVE, 0, x, y);
  EXPECT_EQ(active_item(), nullptr);
  send(UP_ARROW, WM_EVENT_PRESS, x, y);
  ASSERT_NE(active_item(), nullptr);
  EXPECT_STREQ(active_item()->label, "Item 4") << "up with nothing highlighted: the last";
  send(DOWN_ARROW, WM_EVENT_PRESS, x, y);
  ASSERT_NE(active_item(), nullptr);
  EXPECT_STREQ(active_item()->label, "Item 1") << "down on the last: the first";
  // The same key as before, this time with shift held; the highlight has to stay where it was.
  send(DOWN_ARROW, WM_EVENT_PRESS, x, y, /*shift*/ 1);
  EXPECT_STREQ(active_item()->label, "Item 1") << "held modifiers do not step";
  send(ESC, WM_EVENT_PRESS, x, y);
  EXPECT_EQ(popup_count(), 0);
  EXPECT_EQ(g_cancels, 1);
  EXPECT_EQ(g_accepts, 0);
}

TEST_F(PopupMenuTest, NumberKeysApplyTheNthSelectableItem)
{
  struct Case {
    int key;
    short alt;
    int value;
  };
  // A digit picks the item by its place, not counting the title. 0 stands for the tenth item and
  // Alt adds ten, so Alt with 3 gives 13, which is why the menu below has 15 items.
  const Case cases[] = {{THREE, 0, 3}, {THREE, 1, 13}, {ZERO, 0, 10}, {NUMPAD_2, 0, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    // SetUp runs once for the whole test and not per row, so the count of accepts is cleared here.
    g_accepts = 0;
    open_numbered_menu("Numbers", 15);
    send(c.key, WM_EVENT_PRESS, 300, 200, 0, nullptr, c.alt);
    uiBut *item = active_item();
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->active->flash_timer, nullptr) << "the item flashes before it applies";
    // Plays the end of the flash by sending a timer event that carries this very timer, so the
    // test does not wait for real time to pass.
    send(TIMER, 0, 300, 200, 0, item->active->flash_timer);
    EXPECT_EQ(g_accepts, 1);
    EXPECT_EQ(g_accepted_value, c.value);
    EXPECT_EQ(popup_count(), 0);
  }
}

TEST_F(PopupMenuTest, KeysTypedWhileTheChosenItemFlashesWaitForItToApply)
{
  /* A busy machine hands the program the number key and what was typed after it in one pass:
   * an Esc behind the choice must not reach the menu and cancel it. */
  open_numbered_menu("Numbers", 4);
  send(TWO, WM_EVENT_PRESS, 300, 200);
  uiBut *item = active_item();
  ASSERT_NE(item, nullptr);
  // Kept in a local because the item is freed together with the menu once the choice applies.
  wmTimer *flash = item->active->flash_timer;
  ASSERT_NE(flash, nullptr);
  // The Esc is held in the window's queue rather than dropped: the menu neither closes nor cancels
  // now, and the queue is found empty at the end.
  send(ESC, WM_EVENT_PRESS, 300, 200);
  EXPECT_EQ(popup_count(), 1) << "the menu stays until the flash is over";
  EXPECT_EQ(g_cancels, 0);
  send(TIMER, 0, 300, 200, 0, flash);
  EXPECT_EQ(g_accepts, 1);
  EXPECT_EQ(g_accepted_value, 2);
  EXPECT_EQ(g_cancels, 0) << "the Esc came after the choice";
  EXPECT_EQ(popup_count(), 0);
  EXPECT_EQ(win.queue.first, nullptr) << "and was handled once the menu had gone";
}

TEST_F(PopupMenuTest, ReopeningPutsTheLastChoiceUnderThePointer)
{
  open_numbered_menu("Add", 5);
  click_item("Item 4");
  EXPECT_EQ(g_accepted_value, 4);
  ASSERT_EQ(popup_count(), 0);
  // The title has to be the same as before, since that is what the remembered choice is looked up
  // by.
  open_numbered_menu("Add", 5);
  uiBut *item = button_named(top_block(), "Item 4");
  ASSERT_NE(item, nullptr);
  // The popup's buttons are in region pixels, so the window position of the pointer is made
  // relative to the region's corner before the two are compared.
  const int x = 300 - top_region()->winrct.xmin, y = 200 - top_region()->winrct.ymin;
  EXPECT_TRUE(x >= item->x1 && x <= item->x2 && y >= item->y1 && y <= item->y2)
      << "pointer (" << x << ", " << y << ") item " << item->x1 << ".." << item->x2 << " x "
      << item->y1 << ".." << item->y2;
  send(ESC, WM_EVENT_PRESS, 300, 200);
}

TEST_F(PopupMenuTest, TitlesWithANegativeHashAreRemembered)
{
  /* An int32 hash of this title is negative: the memory must not index before its table. */
  const char *title = "A rather long menu title that overflows";
  // Checks the premise of the test. If the hash were changed so that this title came out positive,
  // the rest would still pass but prove nothing about negative values.
  ASSERT_LT(uiMenuTitleHash(title), 0);
  open_numbered_menu(title, 3);
  click_item("Item 2");
  open_numbered_menu(title, 3);
  // The recalled button must belong to the menu now open, not to the closed one it was chosen in.
  EXPECT_EQ(uiPopupMenuRecall(top_block(), nullptr), button_named(top_block(), "Item 2"));
  send(ESC, WM_EVENT_PRESS, 300, 200);
}

/* Levels of popup blocks at the mouse, each with a first item opening the next. */
class SubmenuTest : public PopupTest {
 protected:
  // Builds the block for one depth and hands itself, with the next depth, to the "Deeper" button.
  // Depths 1 and 2 have "Deeper" above "Leaf"; depth 3 has just the leaf, which ends the chain.
  static uiBlock *level(bContext *C, ARegion *region, void *arg)
  {
    // The depth travels as the pointer's own value, so nothing is allocated and the pointer is
    // never followed.
    const intptr_t depth = reinterpret_cast<intptr_t>(arg);
    uiBlock *block = uiBlockCreate(C, region, depth == 1 ? "one" : depth == 2 ? "two" : "three",
                                   EMBOSS_MENU);
    if (depth < 3) {
      uiButDefineBlock(block, level, reinterpret_cast<void *>(depth + 1), "Deeper", 0, 20, 100,
                       20, "");
    }
    uiButDefine(block, BTYPE_MENUITEM, 0, "Leaf", 0, 0, 100, 20, nullptr, 0, 0, 0, 0, "");
    // The outermost level is placed at the mouse; the deeper ones open to the right of the button
    // they come from.
    if (depth == 1) {
      uiBlockPopupBoundsSet(block, 5, 0, 0);
    }
    else {
      uiBlockBoundsSet(block, 5);
      uiBlockDirectionSet(block, UI_DIR_RIGHT);
    }
    return block;
  }

  void open_three_levels()
  {
    pointer_at(100, 300);
    uiPopupBlockHandle *handle = uiPupBlockOpen(C, level, reinterpret_cast<void *>(1));
    ASSERT_NE(handle, nullptr);
    // Attached to the outermost handle alone, so g_cancels counts the closing of the whole menu
    // and stays 0 while inner levels come and go.
    handle->cancel_callback = record_cancel;
    // Each right arrow opens one more level, which makes three regions together with the first.
    send(RIGHT_ARROW, WM_EVENT_PRESS, 100, 300);
    send(RIGHT_ARROW, WM_EVENT_PRESS, 100, 300);
    ASSERT_EQ(popup_count(), 3);
  }
};

TEST_F(SubmenuTest, EscapeClosesEveryLevel)
{
  open_three_levels();
  send(ESC, WM_EVENT_PRESS, 100, 300);
  EXPECT_EQ(popup_count(), 0);
  EXPECT_EQ(g_cancels, 1);
  EXPECT_EQ(win.modalhandlers.first, nullptr);
}

TEST_F(SubmenuTest, LeftArrowClosesOnlyItsOwnLevel)
{
  open_three_levels();
  // Every press removes the innermost level: 3, 2, 1, then 0. The cancel is counted with the last
  // one, as that closes the handle that has the callback.
  send(LEFT_ARROW, WM_EVENT_PRESS, 100, 300);
  EXPECT_EQ(popup_count(), 2);
  send(LEFT_ARROW, WM_EVENT_PRESS, 100, 300);
  EXPECT_EQ(popup_count(), 1);
  EXPECT_EQ(g_cancels, 0);
  send(LEFT_ARROW, WM_EVENT_PRESS, 100, 300);
  EXPECT_EQ(popup_count(), 0) << "a top-level popup closes";
  EXPECT_EQ(g_cancels, 1);
}

// Checks how long a submenu keeps its grace while the pointer travels towards it. It ends when the
// pointer heads away or takes too long, but a pointer that has hardly moved keeps it even after 5
// seconds.
TEST_F(SubmenuTest, AimGraceHoldsWhilePointingAtTheBlock)
{
  struct Case {
    const char *name;
    short direction;
    int x, y;
    double later;
    int active;
  };
  /* The block spans 100..200 x 100..200; the pointer started at (0, 150). */
  const Case cases[] = {
      {"towards the block", UI_DIR_RIGHT, 40, 160, 0.5, 1},
      {"barely moved", UI_DIR_RIGHT, 2, 151, 5.0, 1},
      {"away from it", UI_DIR_RIGHT, -40, 150, 0.5, 0},
      {"too late", UI_DIR_RIGHT, 40, 160, 1.5, 0},
      {"pulldowns have none", UI_DIR_DOWN, 40, 160, 0.5, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Block and handle are bare locals with just the fields the check needs. They are in no list,
    // so there is nothing to free.
    uiBlock block = {};
    block.minx = block.miny = 100;
    block.maxx = block.maxy = 200;
    block.direction = c.direction;
    uiPopupBlockHandle handle = {};
    handle.aim_active = 1;
    handle.aim_x = 0;
    handle.aim_y = 150;
    handle.aim_time = g_now;
    // The start time is stored before the test clock moves on, so the elapsed time is exactly
    // c.later.
    g_now += c.later;
    EXPECT_EQ(uiMenuAimCheck(&block, &handle, c.x, c.y), c.active);
    // The answer is also stored: a failed check clears aim_active, so the grace does not come back
    // on a later move.
    EXPECT_EQ(handle.aim_active, c.active);
  }
  // The loop moved the clock on by 0.5 + 5.0 + 0.5 + 1.5 + 0.5 = 8 seconds; it is set to a fixed
  // time again because g_now outlives this test.
  g_now = 10.0;
}

TEST_F(PopupMenuTest, MenuTypesOpenByName)
{
  // Static for the poll lambda, which has to stay free of captures to fit the function pointer.
  static int polls_pass;
  auto *mt = MEM_calloc_struct<MenuType>("menutype");
  strcpy(mt->idname, "TEST_MT_tools");
  strcpy(mt->label, "Tools");
  mt->poll = [](const bContext *, MenuType *) { return polls_pass; };
  mt->draw = [](const bContext *, Menu *menu) {
    uiItemMenuValue(menu->layout, "Cut", 0, 1);
    uiItemMenuValue(menu->layout, "Copy", 0, 2);
  };
  WM_menu_type_add(mt);
  polls_pass = 0;
  uiPupMenuInvoke(C, "TEST_MT_tools");
  EXPECT_EQ(popup_count(), 0) << "a failing poll opens nothing";
  polls_pass = 1;
  // Goes through the hook instead of calling the function by name, which also shows that
  // installing the hooks connected it.
  WM_popup_hooks.menu_invoke(C, "TEST_MT_tools");
  ASSERT_EQ(popup_count(), 1);
  EXPECT_NE(button_named(top_block(), "Tools"), nullptr);
  EXPECT_NE(button_named(top_block(), "Copy"), nullptr);
  top_handle()->accept_callback = record_accept;
  WM_events_handle(C);
  CTX_set_window(C, &win);
  CTX_set_screen(C, &screen);
  click_item("Copy");
  EXPECT_EQ(g_accepted_value, 2) << "a menu-value item returns its value";
  if (popup_count() != 0) {
    send(ESC, WM_EVENT_PRESS, 300, 200);
  }
  // The test does not free the type itself; removing it from the registry also ends its life.
  WM_menu_type_remove(mt);

  // The complaint about an unknown name goes to standard output. The captured text is compared as
  // a whole, so any further output would fail the test too.
  testing::internal::CaptureStdout();
  uiPupMenuInvoke(C, "TEST_MT_missing");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "uiPupMenuInvoke: named menu \"TEST_MT_missing\" not found\n");
  EXPECT_EQ(popup_count(), 0);
}

TEST_F(PopupMenuTest, ConfirmationRunsItsOperatorOnlyForPositiveValues)
{
  WM_operatortype_register(define_count);
  const int values[] = {0, -1, 1};
  for (int value : values) {
    SCOPED_TRACE(value);
    g_runs = 0;
    uiPupMenuConfirmName(C, "TEST_OT_count", "Delete", "Really %s", "now");
    uiPopupBlockHandle *handle = top_handle();
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(button_named(top_block(), "Really now"), nullptr);
    // Plays the user's answer by writing value and result into the handle. The pointer move after
    // it is there just to make the popup's handler run and act on them.
    handle->chosen_value = float(value);
    handle->menu_result = POPUP_ACCEPTED;
    send(MOUSEMOVE, 0, 301, 200);
    EXPECT_EQ(popup_count(), 0);
    EXPECT_EQ(g_runs, value > 0 ? 1 : 0);
  }
  WM_operatortype_unregister("TEST_OT_count");
}

TEST_F(PopupMenuTest, OperatorPopupsRunOrFreeTheirInstance)
{
  WM_operatortype_register(define_count);
  wmOperatorType *type = WM_operatortype_lookup("TEST_OT_count", false);
  struct Case {
    const char *name;
    // True opens a popup block made for the operator, false the ready-made confirmation menu.
    bool block;
    int result;
    float value;
    int runs;
  };
  // An operator runs when the popup is accepted and its value is above 0. Accepted with 0 does not
  // run, and neither does cancelled or left with 1.
  const Case cases[] = {
      {"block accepted", true, POPUP_ACCEPTED, 1.0f, 1},
      {"block accepted with 0", true, POPUP_ACCEPTED, 0.0f, 0},
      {"block cancelled", true, POPUP_CANCELLED, 1.0f, 0},
      {"confirmation accepted", false, POPUP_ACCEPTED, 1.0f, 1},
      {"confirmation accepted with 0", false, POPUP_ACCEPTED, 0.0f, 0},
      {"confirmation left", false, POPUP_LEFT, 1.0f, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_runs = 0;
    pointer_at(300, 200);
    // The popup takes the instance over. The test has no release for it in either branch, so
    // running or dropping it must free it.
    wmOperator *op = wm_operator_instance_create(&wm, type, nullptr, nullptr);
    if (c.block) {
      uiPupBlockForOperator(
          C, [](bContext *C, ARegion *region, void *) {
            uiBlock *block = stacked_block(C, region, 100, 20);
            uiBlockPopupBoundsSet(block, 5, 0, 0);
            return block;
          },
          op, WM_OP_EXEC_DEFAULT);
      ASSERT_NE(top_handle(), nullptr);
      // A block popup starts out with the value 1, so accepting it without choosing anything
      // counts as a yes.
      EXPECT_FLOAT_EQ(top_handle()->chosen_value, 1.0f);
    }
    else {
      uiPupMenuConfirmOperator(C, op, "Sure?", "Count it");
      ASSERT_NE(top_handle(), nullptr);
      EXPECT_NE(button_named(top_block(), "Count it"), nullptr);
    }
    top_handle()->chosen_value = c.value;
    top_handle()->menu_result = c.result;
    send(MOUSEMOVE, 0, 301, 200);
    EXPECT_EQ(popup_count(), 0);
    EXPECT_EQ(g_runs, c.runs) << "unrun instances are freed (the leak check)";
  }
  WM_operatortype_unregister("TEST_OT_count");
}

TEST_F(PopupMenuTest, AcceptedConfirmationWhosePollFailsFreesItsInstance)
{
  WM_operatortype_register(define_polled_count);
  // Turned off before the popup opens, and it still opens: the poll matters when the choice is
  // accepted, not when the question is asked.
  g_count_polls = false;
  pointer_at(300, 200);
  wmOperator *op = wm_operator_instance_create(
      &wm, WM_operatortype_lookup("TEST_OT_polled_count", false), nullptr, nullptr);
  uiPupMenuConfirmOperator(C, op, "Sure?", "Count it");
  ASSERT_NE(top_handle(), nullptr);
  top_handle()->chosen_value = 1.0f;
  top_handle()->menu_result = POPUP_ACCEPTED;
  send(MOUSEMOVE, 0, 301, 200);
  EXPECT_EQ(popup_count(), 0);
  EXPECT_EQ(g_runs, 0) << "the failed poll kept it from running; the leak check sees it freed";
  g_count_polls = true;
  WM_operatortype_unregister("TEST_OT_polled_count");
}

TEST_F(PopupMenuTest, OperatorConfirmationOffersOneOperatorButton)
{
  WM_operatortype_register(define_count);
  wmOperator *op =
      wm_operator_instance_create(&wm, WM_operatortype_lookup("TEST_OT_count", false), nullptr,
                                  nullptr);
  // Cancelled is the expected answer although a popup is now open. The operator stays with the
  // caller here, so the test releases it at the end.
  EXPECT_EQ(WM_operator_confirm_message(C, op, "Count all"), OPERATOR_CANCELLED);
  ASSERT_EQ(popup_count(), 1);
  uiBut *title = button_named(top_block(), " OK?");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->type, BTYPE_LABEL);
  uiBut *confirm = button_named(top_block(), "Count all");
  ASSERT_NE(confirm, nullptr);
  // The button carries the operator's type, so it would start the operator by type rather than
  // continue the instance given above.
  EXPECT_EQ(confirm->op_type, op->type);
  EXPECT_EQ(confirm->op_context, WM_OP_EXEC_REGION_WIN);
  send(ESC, WM_EVENT_PRESS, 300, 200);
  WM_operator_release(op);
  WM_operatortype_unregister("TEST_OT_count");
}

TEST_F(PopupMenuTest, OperatorDialogsRunOnOkAndRedoPopupsNeverOwnTheirOperator)
{
  WM_operatortype_register(define_count);
  wmOperatorType *type = WM_operatortype_lookup("TEST_OT_count", false);
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "escape");
    g_runs = 0;
    pointer_at(300, 200);
    wmOperator *op = wm_operator_instance_create(&wm, type, nullptr, nullptr);
    // Running modal means the dialog has taken the operator over: pressing OK runs it, Esc frees
    // it, and the test releases it in neither case.
    EXPECT_EQ(WM_operator_props_dialog_popup(C, op, 200, 60), OPERATOR_RUNNING_MODAL);
    ASSERT_EQ(popup_count(), 1);
    EXPECT_STREQ(top_block()->name, "operator dialog");
    EXPECT_NE(button_named(top_block(), "Count"), nullptr) << "the title";
    ASSERT_NE(button_named(top_block(), "OK"), nullptr);
    // Handles what opening the dialog queued. This pass leaves the context without a window, and
    // the send after it sets the window again.
    WM_events_handle(C);
    send(MOUSEMOVE, 0, 300, 200);
    if (ok) {
      click_item("OK");
    }
    else {
      send(ESC, WM_EVENT_PRESS, 300, 200);
    }
    EXPECT_EQ(popup_count(), 0);
    EXPECT_EQ(g_runs, ok ? 1 : 0) << "a dialog left unconfirmed frees its operator";
  }
  wmOperator *op = wm_operator_instance_create(&wm, type, nullptr, nullptr);
  // Unlike the dialog, the redo popup just borrows the operator. The test closes the popup first
  // and then releases the operator itself.
  EXPECT_EQ(WM_operator_redo_popup(C, op), OPERATOR_CANCELLED);
  ASSERT_EQ(popup_count(), 1);
  EXPECT_NE(top_block()->callback, nullptr) << "a change repeats the operator";
  send(ESC, WM_EVENT_PRESS, 300, 200);
  EXPECT_EQ(popup_count(), 0);
  WM_operator_release(op);
  WM_operatortype_unregister("TEST_OT_count");
}

// In menu strings a bar separates items, and %t, %x, %i and %l are markup. A message that happens
// to contain them must come out as plain text: one item, with no icon and no value of its own.
TEST_F(PopupMenuTest, MessagesAreShownAsWritten)
{
  struct Case {
    const char *name;
    void (*open)(bContext *C);
    const char *title, *item;
    int title_icon;
  };
  const Case cases[] = {
      {"confirmation",
       [](bContext *C) { uiPupMenuConfirmName(C, "TEST_OT_count", "Del|ete %x", "%s", "a|b%x9"); },
       "Del|ete %x", "a|b%x9", 0},
      {"okay", [](bContext *C) { uiPupMenuOkay(C, "TEST_OT_count", "Save %s?", "c%i3.txt"); },
       "OK? ", "Save c%i3.txt?", ICON_QUESTION},
      {"error", [](bContext *C) { uiPupMenuShowError(C, "Cannot read %s", "100%|x%l"); },
       "Error ", "Cannot read 100%|x%l", ICON_ERROR},
      {"report",
       [](bContext *C) {
         // The debug report must not show up, so the warning decides both the title and the single
         // item.
         ReportList reports;
         QKE_report_list_init(&reports, RPT_STORE);
         QKE_report_list_add(&reports, RPT_DEBUG, "hidden");
         QKE_report_list_add(&reports, RPT_WARNING, "50% | done %t");
         WM_operator_hooks.reports_popup(C, &reports);
         // The list is emptied while the popup is still open, and the labels are read after that,
         // so the popup cannot depend on the reports' own text.
         QKE_report_list_clear(&reports);
       },
       "Warning ", "50% | done %t", ICON_ERROR},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.open(C);
    ASSERT_EQ(popup_count(), 1);
    uiBlock *block = top_block();
    std::vector<std::string> labels;
    uiBut *title = nullptr;
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (but->type == BTYPE_LABEL) {
        title = but;
      }
      else {
        labels.push_back(but->label ? but->label : "");
        EXPECT_EQ(but->icon, 0) << "no icon comes from the message";
        // An item's value sits in its minimum. Were the text "a|b%x9" read as markup, it would
        // split at the bar and its second part would carry 9.
        EXPECT_FLOAT_EQ(but->hard_min, 1.0f) << "the message gives no value";
      }
    }
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->label, c.title);
    if (c.title_icon) {
      EXPECT_EQ(title->icon, c.title_icon);
    }
    ASSERT_EQ(labels.size(), 1u) << "one item";
    EXPECT_EQ(labels[0], c.item);
    send(ESC, WM_EVENT_PRESS, 300, 200);
    EXPECT_EQ(popup_count(), 0);
  }
}

TEST_F(PopupMenuTest, ReportPopupsNeedShownReports)
{
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  uiReportsPopup(C, &reports);
  EXPECT_EQ(popup_count(), 0) << "an empty list";
  QKE_report_list_add(&reports, RPT_INFO, "below the print level");
  // The print level is set to the severity of the one report in the list, and no popup is expected
  // for it; the error added next is what brings one up.
  reports.printlevel = RPT_INFO;
  uiReportsPopup(C, &reports);
  EXPECT_EQ(popup_count(), 0);
  QKE_report_list_add(&reports, RPT_ERROR, "broken");
  uiReportsPopup(C, nullptr);
  EXPECT_EQ(popup_count(), 0);
  uiReportsPopup(C, &reports);
  ASSERT_EQ(popup_count(), 1);
  EXPECT_NE(button_named(top_block(), "broken"), nullptr);
  send(ESC, WM_EVENT_PRESS, 300, 200);
  QKE_report_list_clear(&reports);
}

TEST(MenuStringEscapeTest, EscapedTextsParseBackAsWritten)
{
  const char *texts[] = {"plain", "100%", "a|b", "%t%x3%i5%l", "||%%", ""};
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    // menu has room for the text twice: two escaped texts of at most 127 characters, 6 characters
    // of markup and the terminator make 261 of the 300 bytes.
    char escaped[128], menu[300];
    uiMenuStringEscape(escaped, text, sizeof(escaped));
    // Uses the text as heading and as the one item with value 7. For "a|b" this gives
    // "a%|b%t|a%|b%x7", where the bar after %t is the only one that separates.
    snprintf(menu, sizeof(menu), "%s%%t|%s%%x7", escaped, escaped);
    MenuData *md = MenuDataParse(menu);
    ASSERT_NE(md->heading, nullptr);
    EXPECT_STREQ(md->heading, text);
    // An empty text is checked as a heading only; nothing is asked of its item.
    if (text[0]) {
      ASSERT_EQ(md->count, 1);
      EXPECT_STREQ(md->items[0].text, text);
      EXPECT_EQ(md->items[0].value, 7);
      EXPECT_EQ(md->items[0].icon, 0);
      EXPECT_EQ(md->items[0].separator, 0);
    }
    MenuDataFree(md);
  }
  char small[4];
  uiMenuStringEscape(small, "a|b|c", sizeof(small));
  // The 4 bytes hold "a", the escaped bar as two characters, and the terminator; the rest of the
  // text is cut off.
  EXPECT_STREQ(small, "a%|");
}

namespace {
void one_item_menu(bContext *, uiLayout *layout, void *)
{
  uiItemLabel(layout, "Item", 0);
}

// The label is defined first and sits on top, so a menu that highlights its first item has to step
// over it to reach "A".
uiBlock *titled_block(bContext *C, ARegion *region, void *)
{
  uiBlock *block = uiBlockCreate(C, region, "items", EMBOSS_MENU);
  uiButDefine(block, BTYPE_LABEL, 0, "Title", 0, 40, 100, 20, nullptr, 0, 0, 0, 0, "");
  uiButDefine(block, BTYPE_MENUITEM, 1, "A", 0, 20, 100, 20, nullptr, 0, 0, 0, 0, "");
  uiBlockPopupBoundsSet(block, 5, 0, 0);
  return block;
}
} // namespace

TEST_F(PopupTest, MenuOpenedByKeyHighlightsItsFirstItem)
{
  uiBlock *block = redraw_begin();
  uiBut *opener = uiButDefineBlock(block, titled_block, nullptr, "File", 100, 100, 100, 20, "");
  redraw_end(block);
  CTX_set_region(C, &region);
  // Opens the menu by activating the button directly, with no mouse event, which is how a key
  // opens it. The popup must then have a highlight although no pointer is over it.
  uiButActivate(C, &region, opener, ACT_OPEN);
  ASSERT_NE(opener->active, nullptr);
  EXPECT_EQ(opener->active->state, BSTATE_MENU_OPEN);
  ASSERT_EQ(popup_count(), 1);
  uiBut *first = button_named(top_block(), "A");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->active, nullptr) << "the label is skipped";
  EXPECT_EQ(first->active->state, BSTATE_HOVER);
  EXPECT_EQ(first->active->opened_by_mouse, 0);
  send(ESC, WM_EVENT_PRESS, 150, 110);
}

TEST_F(PopupTest, MenuOpenerHoldsEveryEventWhileOpen)
{
  uiBlock *block = redraw_begin();
  uiBut *menu = uiButDefineMenu(block, one_item_menu, nullptr, "File", 100, 100, 100, 20, "");
  uiBut *other = uiButDefine(block, BTYPE_PUSH, 1, "Go", 300, 100, 100, 20, nullptr, 0, 0, 0, 0,
                             "");
  redraw_end(block);
  send(MOUSEMOVE, 0, 150, 110);
  send(LEFTMOUSE, WM_EVENT_PRESS, 150, 110);
  ASSERT_NE(menu->active, nullptr);
  EXPECT_EQ(menu->active->state, BSTATE_MENU_OPEN);
  EXPECT_EQ(popup_count(), 1);
  EXPECT_EQ(menu->active->submenu, top_handle());
  // (350, 110) lies on "Go", which covers 300..400 x 100..120, so without the open menu this press
  // would reach that button.
  send(LEFTMOUSE, WM_EVENT_PRESS, 350, 110);
  EXPECT_EQ(g_pushes, 0) << "the open menu's handler keeps the press";
  /* Moving onto another button leaves the menu, cancelled. */
  send(MOUSEMOVE, 0, 350, 110);
  EXPECT_EQ(menu->active, nullptr);
  EXPECT_EQ(popup_count(), 0);
  EXPECT_NE(other->active, nullptr);
  EXPECT_EQ(g_pushes, 0);
}

TEST_F(PopupTest, PopupHandlerTakesTheWindowsEventsUntilUninstalled)
{
  uiBlock *block = redraw_begin();
  uiBut *but = uiButDefine(block, BTYPE_PUSH, 1, "Go", 100, 100, 100, 20, nullptr, 0, 0, 0, 0,
                           "");
  redraw_end(block);
  pointer_at(400, 300);
  uiPopupBlockHandle *popup = uiPupBlockOpen(C, titled_block, nullptr);
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup_count(), 1);
  ASSERT_NE(win.modalhandlers.first, nullptr);
  // The pointer is now over "Go", yet the button must not light up, as the modal handler sees the
  // event before the region does.
  send(MOUSEMOVE, 0, 150, 110);
  EXPECT_EQ(but->active, nullptr) << "the popup's handler kept the event";

  // Removes just the handler. From here no handler would close the popup, so it is installed again
  // below before the window's handlers are released.
  uiPopupEventHandlerUninstall(&win.modalhandlers, popup);
  EXPECT_EQ(popup_count(), 1) << "uninstalling leaves the popup to its owner";
  send(MOUSEMOVE, 0, 151, 110);
  EXPECT_NE(but->active, nullptr);

  /* A window closed with the popup open frees it through the remove callback. */
  uiPopupEventHandlerInstall(C, &win.modalhandlers, popup);
  WM_handlers_release(C, &win.modalhandlers);
  EXPECT_EQ(popup_count(), 0);
}

/* A menu button with its real popup open; each case sets the popup's outcome. */
class PopupResultTest : public PopupTest {
 protected:
  // A member rather than a local of SetUp, because the button keeps the address and writes the
  // choice there during the test.
  short value = 1;
  uiBut *menu = nullptr;
  uiPopupBlockHandle *popup = nullptr;

  void SetUp() override
  {
    PopupTest::SetUp();
    uiBlock *block = redraw_begin();
    menu = uiButDefineShort(block, BTYPE_MENU, 5, "A %x1|B %x2", 100, 100, 100, 20, &value, 0, 0,
                            0, 0, "");
    redraw_end(block);
    send(MOUSEMOVE, 0, 150, 110);
    send(LEFTMOUSE, WM_EVENT_PRESS, 150, 110);
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
    // menu->active and popup without checking them again.
    ASSERT_NE(menu->active, nullptr);
    popup = menu->active->submenu;
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup_count(), 1);
  }
};

TEST_F(PopupResultTest, AcceptedChoiceIsApplied)
{
  ASSERT_EQ(menu->active->state, BSTATE_MENU_OPEN);
  // The outcome is written into the real popup's handle, and the next event makes the opener's
  // handler read it. It does not matter that the event itself is a mere pointer move.
  popup->menu_result = POPUP_ACCEPTED;
  popup->chosen_value = 2;
  send(MOUSEMOVE, 0, 151, 110);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(popup_count(), 0);
  EXPECT_EQ(g_pushes, 1);
  EXPECT_EQ(win.modalhandlers.first, nullptr);
  ASSERT_NE(menu->active, nullptr) << "the pointer move asked for hovers it again";
  EXPECT_EQ(menu->active->state, BSTATE_HOVER);
}

TEST_F(PopupResultTest, CancelledChoiceLeavesTheValue)
{
  popup->menu_result = POPUP_CANCELLED;
  // A value other than the current one is left in the handle on purpose: value staying 1 shows
  // that the result decides, not the choice.
  popup->chosen_value = 2;
  send(MOUSEMOVE, 0, 151, 110);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(popup_count(), 0);
  EXPECT_EQ(g_pushes, 0);
}

TEST_F(PopupResultTest, UpdateAppliesLiveAndKeepsThePopupOpen)
{
  popup->menu_result = POPUP_UPDATED;
  popup->chosen_value = 2;
  send(MOUSEMOVE, 0, 151, 110);
  EXPECT_EQ(value, 2);
  ASSERT_EQ(popup_count(), 1);
  // The result is cleared once applied, so the next event does not apply the same choice again and
  // the popup can report another one.
  EXPECT_EQ(popup->menu_result, 0);
  ASSERT_NE(menu->active, nullptr);
  EXPECT_EQ(menu->active->state, BSTATE_MENU_OPEN);
  send(ESC, WM_EVENT_PRESS, 151, 110);
}

TEST_F(PopupResultTest, LeftByKeyReturnsToHover)
{
  popup->menu_result = POPUP_LEFT;
  // The kind of event decides what being left means. With a key, the opener falls back to hover
  // and keeps the focus; the next test has the same result with the pointer outside, and there the
  // button is let go.
  send(LEFT_ARROW, WM_EVENT_PRESS, 151, 110);
  ASSERT_NE(menu->active, nullptr);
  EXPECT_EQ(menu->active->state, BSTATE_HOVER);
  EXPECT_EQ(menu->active->opened_by_mouse, 0);
  EXPECT_EQ(popup_count(), 0);
  EXPECT_EQ(value, 1);
}

TEST_F(PopupResultTest, LeftByPointerOutsideCancels)
{
  popup->menu_result = POPUP_LEFT;
  // (500, 300) is well away from the opener at 100..200 x 100..120, so there is nothing left to
  // hover.
  send(MOUSEMOVE, 0, 500, 300);
  EXPECT_EQ(menu->active, nullptr);
  EXPECT_EQ(popup_count(), 0);
  EXPECT_EQ(g_pushes, 0);
}
