/* Panels of a region: made from their types, sized, aligned, collapsed, dragged and animated
 * through the window manager's event pass. */

#include "interface_handler_fixture.h"

#include "UI_panel.h"

#include "QKE_screen.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "style_types.h"

#include <utility>
#include <vector>

namespace {

// Makes panels from their types in one region and checks how they are stacked, collapsed, dragged,
// animated and released. A redraw begins the panels, makes a block for each shown type, arranges
// them and frees the blocks no longer used. Panels outlive that pass while their blocks are
// renewed, so tests keep Panel pointers across redraws but look blocks up again. Events are sent
// at window pixels worked out from block coordinates, and results are read from the panel's
// offsets, its flags and activedata, which holds a record while a drag, scaling or animation runs.
struct PanelTest : public InterfaceHandlerTest {
  uiStyle style = {};
  SpaceButs properties = {};
  PanelType first_type = {}, second_type = {}, third_type = {};
  /* Aligned regions show their panels below the view's top edge, as the panel view does. */
  bool view_from_top = false;

  void SetUp() override
  {
    InterfaceHandlerTest::SetUp();
    UI_panel_hooks_install();
    style.panelspace = 8;
    style.panelouter = 4;
    QVI_list_push_back(&QKE_userdef.uistyles, &style);
    name_type(first_type, "TEST_PT_first");
    name_type(second_type, "TEST_PT_second");
    name_type(third_type, "TEST_PT_third");
  }

  void TearDown() override
  {
    // The base class releases the window's handlers, which can still refer to panels, so the
    // panels are freed only after it.
    InterfaceHandlerTest::TearDown();
    QVI_list_free_links(&region.panels);
    // The style is a member of the fixture, so it is unlinked from the global list and not freed
    // with it.
    QVI_list_unlink(&QKE_userdef.uistyles, &style);
    // The list may hold the properties member, which was not allocated; its ends are cleared
    // instead of its links being freed.
    area.spacedata = {nullptr, nullptr};
  }

  static void name_type(PanelType &type, const char *idname)
  {
    QVI_str_copy_bounded(type.idname, idname, sizeof(type.idname));
    // Skips the eight characters of "TEST_PT_", so the label of "TEST_PT_first" is "first". The
    // name must have that prefix.
    QVI_str_copy_bounded(type.label, idname + 8, sizeof(type.label));
  }

  // Gives the region vertical alignment. Panels then get negative offsets below a top edge at 0,
  // which is why the projection has to change as well.
  void tool_shelf()
  {
    region.regiontype = RGN_TYPE_TOOLS;
    view_from_top = true;
  }

  // Makes the region the main one of a properties editor, whose align setting picks the stacking
  // direction. It links a member into the area's list, so that list must be emptied before a
  // second call.
  void properties_window(int align)
  {
    area.spacetype = SPACE_BUTS;
    properties.spacetype = SPACE_BUTS;
    properties.align = short(align);
    QVI_list_push_back(&area.spacedata, &properties);
    region.regiontype = RGN_TYPE_WINDOW;
  }

  /* One redraw of the region as the panel-region drawing makes it: a block per shown type,
   * its body height when open. */
  void redraw(const std::vector<std::pair<PanelType *, int>> &shown)
  {
    CTX_set_window(C, &win);
    CTX_set_region(C, &region);
    uiPanelsBegin(C, &region);
    for (auto [type, height] : shown) {
      uiBlock *block = uiBlockCreate(C, &region, type->idname, EMBOSS_NORMAL);
      pixel_view(block);
      int open = 0;
      uiPanelBegin(&area, &region, block, type, &open);
      // A collapsed panel passes a height of 0, which keeps its stored size, so sizey still holds
      // the body height it will have when opened.
      uiPanelEnd(block, 200, open ? height : 0);
      uiBlockFinish(C, block);
    }
    ui_panels_arrange(C, &region);
    // Drops the blocks of types not shown in this pass; their panels stay in the region's list
    // with their order and flags.
    uiBlocksFreeInactive(C, &region.uiblocks);
  }

  /* One unit a pixel of the 600 x 400 region. */
  void pixel_view(uiBlock *block)
  {
    std::memset(block->winmat, 0, sizeof(block->winmat));
    // Scale and offset map x 0..600 to -1..1: 300 gives 300 * 2 / 600 - 1 = 0, the middle of the
    // region.
    block->winmat[0][0] = 2.0f / 600.0f;
    block->winmat[1][1] = 2.0f / 400.0f;
    block->winmat[2][2] = -1.0f;
    block->winmat[3][0] = -1.0f;
    // Seen from the top, y 0 is the region's upper edge and -400 its lower one; otherwise y runs
    // from 0 at the bottom to 400.
    block->winmat[3][1] = view_from_top ? 1.0f : -1.0f;
    block->winmat[3][3] = 1.0f;
    block->aspect = 1.0f;
  }

  // Compares the type's address, not its name. The result is null until the type has been begun
  // once.
  Panel *panel_of(const PanelType &type)
  {
    for (Panel *p = static_cast<Panel *>(region.panels.first); p; p = p->next) {
      if (p->type == &type) {
        return p;
      }
    }
    return nullptr;
  }

  uiBlock *block_of(const PanelType &type)
  {
    for (uiBlock *b = static_cast<uiBlock *>(region.uiblocks.first); b; b = b->next) {
      if (b->panel && b->panel->type == &type) {
        return b;
      }
    }
    return nullptr;
  }

  /* Window pixel of a point given in the panel block's coordinates. */
  std::pair<int, int> window_point(const PanelType &type, float bx, float by)
  {
    // The conversion writes the window position back into its arguments. The type must have been
    // shown in the last redraw, or there is no block to convert from.
    ui_block_to_window_coords(&region, block_of(type), &bx, &by);
    return {int(bx), int(by)};
  }

  /* A drag begun on the header of the tool shelf's only panel; the press point. */
  std::pair<int, int> drag_begun()
  {
    tool_shelf();
    redraw({{&first_type, 60}});
    // The header sits on top of the body and is 20 high, so sizey + 10 is its middle line.
    const auto point = window_point(first_type, 10, panel_of(first_type)->sizey + 10);
    send(LEFTMOUSE, WM_EVENT_PRESS, point.first, point.second);
    return point;
  }

  // Reads through panel_of(), so the type's panel must exist; a null result means that nothing is
  // being handled.
  uiHandlePanelData *handling(const PanelType &type)
  {
    return static_cast<uiHandlePanelData *>(panel_of(type)->activedata);
  }
};

TEST_F(PanelTest, DefaultClosedTypeCollapsesTowardsTheRegionsAlignment)
{
  struct Case {
    const char *what;
    int regiontype;
    int properties_align; /* -1: not a properties editor */
    int type_flag;
    int expected;
  };
  const Case cases[] = {
      {"tool shelf", RGN_TYPE_TOOLS, -1, PANEL_TYPE_CLOSED, PANEL_CLOSED_Y},
      {"side bar", RGN_TYPE_UI, -1, PANEL_TYPE_CLOSED, PANEL_CLOSED_Y},
      {"horizontal properties", RGN_TYPE_WINDOW, PANEL_ALIGN_HORIZONTAL, PANEL_TYPE_CLOSED,
       PANEL_CLOSED_X},
      {"vertical properties", RGN_TYPE_WINDOW, PANEL_ALIGN_VERTICAL, PANEL_TYPE_CLOSED,
       PANEL_CLOSED_Y},
      {"free region", RGN_TYPE_WINDOW, -1, PANEL_TYPE_CLOSED, PANEL_CLOSED_X},
      {"open by default", RGN_TYPE_TOOLS, -1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new panel, as one left from the case before would bring its collapse flag
    // along.
    QVI_list_free_links(&region.panels);
    // Takes out the properties editor linked by an earlier case, or the free region would still be
    // treated as one.
    area.spacedata = {nullptr, nullptr};
    area.spacetype = 0;
    region.regiontype = short(c.regiontype);
    if (c.properties_align >= 0) {
      properties_window(c.properties_align);
    }
    first_type.flag = c.type_flag;
    // Neither 0 nor 1, so the check below also proves that uiPanelBegin wrote the variable.
    int open = -1;
    uiBlock *block = uiBlockCreate(C, &region, "closed", EMBOSS_NORMAL);
    Panel *panel = uiPanelBegin(&area, &region, block, &first_type, &open);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->flag & PANEL_CLOSED_MASK, c.expected);
    EXPECT_EQ(open, c.expected ? 0 : 1);
    EXPECT_EQ(panel->ofsy, style.panelouter);
    EXPECT_STREQ(panel->drawname, "first");
    // The block refers to the panel, which the next round frees, so the block goes first.
    uiBlocksFree(C, &region.uiblocks);
  }
}

TEST_F(PanelTest, ANewTypeIsOrderedAfterThePanelBegunBeforeIt)
{
  redraw({{&first_type, 40}, {&second_type, 40}});
  // The third type is begun between the two known ones and takes order 1, pushing the second type
  // from 1 to 2. The known panels are found again, so the list grows only to three.
  redraw({{&first_type, 40}, {&third_type, 40}, {&second_type, 40}});
  EXPECT_EQ(panel_of(first_type)->sortorder, 0);
  EXPECT_EQ(panel_of(third_type)->sortorder, 1);
  EXPECT_EQ(panel_of(second_type)->sortorder, 2);
  EXPECT_EQ(QVI_list_count(&region.panels), 3);
  EXPECT_TRUE(panel_of(first_type)->runtime_flag & PANEL_FIRST);
  EXPECT_FALSE(panel_of(second_type)->runtime_flag & PANEL_FIRST);
}

TEST_F(PanelTest, AChangedHeightKeepsTheTopEdge)
{
  struct Case {
    int before, after;
    bool realign;
  };
  // ofsy is the bottom edge, so a fixed top means moving it: from 100 to 60 it rises by 40, from
  // 60 to 100 it falls by 40. A height of 0 is what a collapsed panel passes; it keeps the old
  // size and asks for no realignment.
  const Case cases[] = {{100, 60, true}, {60, 100, true}, {100, 100, false}, {100, 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " to " << c.after);
    QVI_list_free_links(&region.panels);
    int open = 0;
    uiBlock *block = uiBlockCreate(C, &region, "sized", EMBOSS_NORMAL);
    Panel *panel = uiPanelBegin(&area, &region, block, &first_type, &open);
    uiPanelEnd(block, 200, c.before);
    const int top = panel->ofsy + panel->sizey;
    // Begins a second pass, in which uiPanelBegin finds the panel made above instead of making
    // another.
    uiPanelsBegin(C, &region);
    uiPanelBegin(&area, &region, block, &first_type, &open);
    uiPanelEnd(block, 200, c.after);
    EXPECT_EQ(panel->ofsy + panel->sizey, top);
    EXPECT_EQ(panel->sizey, c.after ? c.after : c.before);
    EXPECT_EQ(bool(panel->runtime_flag & PANEL_REALIGN), c.realign);
    uiBlocksFree(C, &region.uiblocks);
  }
}

TEST_F(PanelTest, AlignmentStacksPanelsAndTurnsWrongCollapses)
{
  /* Vertical: each panel starts below the previous one's body, or below its header only when
   * that one is collapsed upward; a sideways collapse there becomes an upward one. */
  tool_shelf();
  redraw({{&first_type, 60}, {&second_type, 40}, {&third_type, 30}});
  panel_of(second_type)->flag = PANEL_CLOSED_X;
  // Begins the panels once more so that they count as shown, but does not arrange them: the calls
  // below do the stacking and their return values can be checked.
  uiPanelsBegin(C, &region);
  for (PanelType *type : {&first_type, &second_type, &third_type}) {
    int open = 0;
    uiPanelBegin(&area, &region, nullptr, type, &open);
  }
  // A factor of 1 takes the panels the whole way in one step. The result tells whether anything
  // changed, so the repeated call further down returns 0 once the stack is settled.
  EXPECT_EQ(uiPanelsAlignStep(&area, &region, 1.0f, 0), 1);
  EXPECT_EQ(panel_of(second_type)->flag & PANEL_CLOSED_MASK, PANEL_CLOSED_Y);
  // The body of 60, the spacing of 4 and the header of 20 put the first panel 84 below the top
  // edge.
  EXPECT_EQ(panel_of(first_type)->ofsy, -(60 + 4 + 20));
  EXPECT_EQ(panel_of(second_type)->ofsy, -84 - (40 + 24));
  // The collapsed panel keeps its offset of -148 for a hidden body of 40, so its header starts at
  // -108, and the third panel goes 54 below that, to -162.
  EXPECT_EQ(panel_of(third_type)->ofsy, (-148 + 40) - (30 + 24));
  EXPECT_EQ(uiPanelsAlignStep(&area, &region, 1.0f, 0), 0);

  /* Horizontal: side by side with level tops; a sideways-collapsed panel is 20 wide and an
   * upward collapse there becomes a sideways one. */
  region.regiontype = RGN_TYPE_WINDOW;
  properties_window(PANEL_ALIGN_HORIZONTAL);
  panel_of(second_type)->flag = PANEL_CLOSED_Y;
  EXPECT_EQ(uiPanelsAlignStep(&area, &region, 1.0f, 0), 1);
  EXPECT_EQ(panel_of(second_type)->flag & PANEL_CLOSED_MASK, PANEL_CLOSED_X);
  EXPECT_EQ(panel_of(first_type)->ofsx, 0);
  EXPECT_EQ(panel_of(second_type)->ofsx, 200);
  EXPECT_EQ(panel_of(third_type)->ofsx, 220);
  // Level tops are measured at the top of the body, and the collapsed panel still counts its full
  // stored height of 40.
  EXPECT_EQ(panel_of(second_type)->ofsy + 40, panel_of(first_type)->ofsy + 60);
  EXPECT_EQ(panel_of(third_type)->ofsy + 30, panel_of(first_type)->ofsy + 60);
}

TEST_F(PanelTest, PanelsThatAppearOrGoAreRestacked)
{
  tool_shelf();
  redraw({{&first_type, 60}, {&second_type, 40}});
  EXPECT_EQ(panel_of(first_type)->ofsy, -(60 + 24));
  EXPECT_EQ(panel_of(second_type)->ofsy, -84 - (40 + 24));
  // The first panel is not begun here, so the second moves up to its place although the first
  // stays in the list. When shown again below, the first returns above the second because its
  // order was kept.
  redraw({{&second_type, 40}});
  EXPECT_EQ(panel_of(second_type)->ofsy, -(40 + 24));
  redraw({{&first_type, 60}, {&second_type, 40}});
  EXPECT_EQ(panel_of(second_type)->ofsy, -148);
}

TEST_F(PanelTest, DraggingMovesInWholeStepsOfFourPixels)
{
  struct Case {
    int pixels;
    float view_width; /* 0: a view not yet fitted */
    int moved;
  };
  // Rounding to steps of four is done on pixels and towards zero, before scaling to the view: 7
  // gives 4 and -5 gives -4. In a view 1200 wide a pixel is two units, so 4 pixels move 8 units,
  // while 3 pixels move none, though they are 6 units. A width of 0 counts as one unit a pixel.
  const Case cases[] = {
      {3, 0, 0}, {4, 0, 4}, {7, 0, 4}, {-3, 0, 0}, {-5, 0, -4}, {4, 1200, 8}, {3, 1200, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixels << " pixels, view " << c.view_width);
    region.v2d.cur = {0, c.view_width, 0, c.view_width ? 800.0f : 0.0f};
    redraw({{&first_type, 100}});
    Panel *panel = panel_of(first_type);
    // The panel is the same one in each round and was moved by the case before, so its place is
    // set anew before the point is worked out.
    panel->ofsx = 40;
    panel->ofsy = 100;
    auto [x, y] = window_point(first_type, 100, panel->sizey + 10);
    send(LEFTMOUSE, WM_EVENT_PRESS, x, y);
    ASSERT_NE(handling(first_type), nullptr);
    EXPECT_EQ(handling(first_type)->state, PANEL_STATE_DRAG);
    EXPECT_TRUE(panel->flag & PANEL_SELECTED);
    send(MOUSEMOVE, 0, x + c.pixels, y + c.pixels);
    EXPECT_EQ(panel->ofsx, 40 + c.moved);
    EXPECT_EQ(panel->ofsy, 100 + c.moved);
    send(LEFTMOUSE, WM_EVENT_RELEASE, x + c.pixels, y + c.pixels);
    EXPECT_EQ(handling(first_type), nullptr);
    EXPECT_FALSE(panel->flag & PANEL_SELECTED);
    EXPECT_EQ(win.modalhandlers.first, nullptr);
    EXPECT_EQ(wm.timers.first, nullptr);
  }
}

TEST_F(PanelTest, AKeyOpensACollapsedPanelOnlyOverItsHeader)
{
  struct Case {
    const char *what;
    bool collapsed;
    bool on_header;
    bool collapsed_after;
  };
  // On an open panel the key works from the body too and collapses it. On a collapsed one the
  // space of the hidden body does not react, only the header does.
  const Case cases[] = {
      {"collapsed, over the body", true, false, true},
      {"collapsed, over the header", true, true, false},
      {"open, over the body", false, false, true},
  };
  tool_shelf();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    redraw({{&first_type, 60}});
    Panel *panel = panel_of(first_type);
    panel->flag = c.collapsed ? PANEL_CLOSED_Y : 0;
    // Runs a pass with the flag in force. The size stays 60, so y 30 is still in the hidden body
    // and y 70 in the header.
    redraw({{&first_type, 60}});
    ASSERT_EQ(panel->sizey, 60);
    auto [x, y] = window_point(first_type, 50, c.on_header ? 70.0f : 30.0f);
    send(A, WM_EVENT_PRESS, x, y);
    EXPECT_EQ(bool(panel->flag & PANEL_CLOSED_Y), c.collapsed_after);
    // Opening or closing starts an animation with a modal handler; it is released so that it does
    // not take the next case's events.
    WM_handlers_release(C, &win.modalhandlers);
  }
}

TEST_F(PanelTest, HeaderClickTogglesAndAnimationEndsWithinItsTime)
{
  tool_shelf();
  redraw({{&first_type, 60}, {&second_type, 40}});
  Panel *first = panel_of(first_type), *second = panel_of(second_type);
  const int second_before = second->ofsy;
  auto [x, y] = window_point(first_type, 20, first->sizey + 10);
  send(LEFTMOUSE, WM_EVENT_PRESS, x, y);
  send(LEFTMOUSE, WM_EVENT_RELEASE, x, y);
  ASSERT_TRUE(first->flag & PANEL_CLOSED_Y);
  uiHandlePanelData *data = handling(first_type);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->state, PANEL_STATE_ANIMATE);
  // Copied now, because the record is freed when the animation ends.
  const double start = data->start_time;
  /* Collapsed upward, the first panel keeps only its header: the second moves up by the
   * first's body. */
  const int target = second_before + 60;

  g_now = start + 0.1;
  // The animation advances on events of its own timer, so the event has to carry that timer.
  send(TIMER, 0, x, y, 0, data->anim_timer);
  ASSERT_NE(handling(first_type), nullptr);
  EXPECT_GT(second->ofsy, second_before);
  EXPECT_LT(second->ofsy, target);

  // Past the end of the animation: this step must land exactly on the target and take down the
  // record, the handler and the timer.
  g_now = start + 0.3;
  send(TIMER, 0, x, y, 0, handling(first_type)->anim_timer);
  EXPECT_EQ(second->ofsy, target);
  EXPECT_EQ(handling(first_type), nullptr);
  EXPECT_EQ(win.modalhandlers.first, nullptr);
  EXPECT_EQ(wm.timers.first, nullptr);

  /* Clicked again the panel opens. */
  std::tie(x, y) = window_point(first_type, 20, first->sizey + 10);
  send(LEFTMOUSE, WM_EVENT_PRESS, x, y);
  EXPECT_FALSE(first->flag & PANEL_CLOSED_MASK);
}

}  // namespace

namespace {

TEST_F(PanelTest, HeaderZonesToggleDragOrScale)
{
  enum { NOTHING, TOGGLED, DRAGGING, SCALING };
  struct Case {
    const char *what;
    short control;
    int kind;
    int x, y; /* in the block, whose header spans y 100..120 */
    int expected;
  };
  // A close button shifts the zones after it to the right: with it x 20 is the button, 40 the
  // triangle and 60 the title, while without it 40 is already the title. The corner at 190, 10
  // scales only when the panel has the scale control.
  const Case cases[] = {
      {"triangle", 0, LEFTMOUSE, 10, 110, TOGGLED},
      {"title", 0, LEFTMOUSE, 40, 110, DRAGGING},
      {"close button", PANEL_CONTROL_CLOSE, LEFTMOUSE, 20, 110, NOTHING},
      {"after the close button", PANEL_CONTROL_CLOSE, LEFTMOUSE, 40, 110, TOGGLED},
      {"title after the close button", PANEL_CONTROL_CLOSE, LEFTMOUSE, 60, 110, DRAGGING},
      {"return on the title", 0, RET, 100, 110, TOGGLED},
      {"scale corner", PANEL_CONTROL_SCALE, LEFTMOUSE, 190, 10, SCALING},
      {"body without a scale corner", 0, LEFTMOUSE, 190, 10, NOTHING},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    redraw({{&first_type, 100}});
    Panel *panel = panel_of(first_type);
    panel->flag = 0;
    panel->control = c.control;
    panel->ofsx = 40;
    panel->ofsy = 100;
    auto [x, y] = window_point(first_type, float(c.x), float(c.y));
    send(c.kind, WM_EVENT_PRESS, x, y);
    int got = NOTHING;
    // The collapse flag is looked at first, because a toggle can leave a handling record as well,
    // and that would be taken for scaling.
    if (panel->flag & PANEL_CLOSED_MASK) {
      got = TOGGLED;
    }
    else if (uiHandlePanelData *data = handling(first_type)) {
      got = data->state == PANEL_STATE_DRAG ? DRAGGING : SCALING;
    }
    EXPECT_EQ(got, c.expected);
    send(LEFTMOUSE, WM_EVENT_RELEASE, x, y);
    EXPECT_EQ(handling(first_type), nullptr) << "a release in a free region ends the handling";
  }
}

TEST_F(PanelTest, ADraggedPanelMarksThePanelItCovers)
{
  redraw({{&first_type, 100}, {&second_type, 100}});
  Panel *dragged = panel_of(first_type), *below = panel_of(second_type);
  dragged->ofsx = below->ofsx = 0;
  dragged->ofsy = 200;
  below->ofsy = 60;
  auto [x, y] = window_point(first_type, 100, 110);
  send(LEFTMOUSE, WM_EVENT_PRESS, x, y);
  ASSERT_NE(handling(first_type), nullptr);
  // 132 pixels are 33 whole steps of four, so the panel goes from 200 to exactly 68.
  send(MOUSEMOVE, 0, x, y - 132);
  EXPECT_EQ(dragged->ofsy, 68);
  EXPECT_TRUE(below->flag & PANEL_OVERLAP);
  EXPECT_FALSE(dragged->flag & PANEL_OVERLAP);
  // Moves count from the press, so the panel is now at 140. Its lower edge still reaches 20 units
  // into the other body, which spans 60 to 160, and that little does not count as covering.
  send(MOUSEMOVE, 0, x, y - 60);
  EXPECT_FALSE(below->flag & PANEL_OVERLAP);
  send(MOUSEMOVE, 0, x, y - 132);
  EXPECT_TRUE(below->flag & PANEL_OVERLAP);
  send(LEFTMOUSE, WM_EVENT_RELEASE, x, y - 132);
  EXPECT_FALSE(below->flag & PANEL_OVERLAP) << "ending the drag clears the marks";
}

TEST_F(PanelTest, TabsFollowTheirMainPanelAndInheritItWhenItGoes)
{
  tool_shelf();
  redraw({{&first_type, 60}, {&second_type, 40}, {&third_type, 30}});
  Panel *main = panel_of(first_type), *tab = panel_of(second_type), *other = panel_of(third_type);
  tab->paneltab = main;
  other->paneltab = main;
  uiPanelsAlignStep(&area, &region, 1.0f, 0);
  EXPECT_EQ(tab->ofsx, main->ofsx);
  // The bodies are 40 and 60 high, so with level tops the tab's offset lies 20 above the main
  // panel's.
  EXPECT_EQ(tab->ofsy + tab->sizey, main->ofsy + main->sizey) << "tops level with the main panel";

  /* The main panel is not shown: its first shown tab takes over the others and it. */
  redraw({{&second_type, 40}, {&third_type, 30}});
  EXPECT_EQ(tab->paneltab, nullptr);
  EXPECT_EQ(other->paneltab, tab);
  // The hidden panel stays in the list and becomes a tab of its successor.
  EXPECT_EQ(main->paneltab, tab);
  EXPECT_EQ(tab->ofsy, -(40 + 24)) << "the new main panel is stacked first";
}

}  // namespace

namespace {

TEST_F(PanelTest, HandlingLeftBehindByTheWindowManagerIsDropped)
{
  /* Switching screens removes the window's handlers of the old areas, ending their handling. */
  auto [x, y] = drag_begun();
  Panel *panel = panel_of(first_type);
  ASSERT_NE(handling(first_type), nullptr);
  WM_handlers_remove_for_area(C, &win.modalhandlers, &area);
  ASSERT_EQ(win.modalhandlers.first, nullptr);
  EXPECT_EQ(handling(first_type), nullptr);
  EXPECT_EQ(wm.timers.first, nullptr);
  // The button is let go with no handler left to take the event, and this must cause no trouble.
  send(LEFTMOUSE, WM_EVENT_RELEASE, x, y);

  redraw({{&first_type, 60}});
  EXPECT_EQ(handling(first_type), nullptr);
  EXPECT_EQ(wm.timers.first, nullptr);
  std::tie(x, y) = window_point(first_type, 100, panel->sizey + 10);
  send(LEFTMOUSE, WM_EVENT_PRESS, x, y);
  ASSERT_NE(handling(first_type), nullptr) << "the next drag starts afresh";
  EXPECT_EQ(handling(first_type)->state, PANEL_STATE_DRAG);
  EXPECT_NE(win.modalhandlers.first, nullptr);
}

}  // namespace

namespace {

TEST_F(PanelTest, FreeingTheRegionsPanelsEndsTheirHandling)
{
  /* An area closed or a document loaded mid-drag frees the panels under a live handler. */
  auto [x, y] = drag_begun();
  ASSERT_NE(handling(first_type), nullptr);
  ASSERT_NE(wm.timers.first, nullptr);
  uiBlocksFreeInactive(C, &region.uiblocks);
  for (uiBlock *b = static_cast<uiBlock *>(region.uiblocks.first); b; b = b->next) {
    // The blocks outlive the panels in this test, so they must not keep pointing to them.
    b->panel = nullptr;
  }

  // No context is passed, so the handling record and its timer have to be ended without one.
  QKE_region_free_data(nullptr, &region);
  EXPECT_EQ(region.panels.first, nullptr);
  EXPECT_EQ(wm.timers.first, nullptr) << "the drag's timer would keep waking the window";
  send(MOUSEMOVE, WM_EVENT_NOTHING, x + 20, y);
  // Looked at only after another event, since the handler may outlast the panels and go when that
  // event reaches it.
  EXPECT_EQ(win.modalhandlers.first, nullptr);
}

TEST_F(PanelTest, AHandlerWhosePanelIsGoneNeitherReadsNorFreesIt)
{
  auto [x, y] = drag_begun();
  Panel *panel = panel_of(first_type);
  ASSERT_NE(handling(first_type), nullptr);
  for (uiBlock *b = static_cast<uiBlock *>(region.uiblocks.first); b; b = b->next) {
    b->panel = nullptr;
  }
  /* Freed behind the handler's back: a region type's own free reaching no hook. */
  auto *data = static_cast<uiHandlePanelData *>(panel->activedata);
  if (data->anim_timer) {
    // The timer is known only through the record, so it is removed before the record is freed.
    WM_window_timer_remove(&wm, &win, data->anim_timer);
  }
  MEM_free_block(data);
  // Taken out of the list before it is freed, so that a walk over the region's panels does not
  // meet it.
  QVI_list_unlink(&region.panels, panel);
  MEM_free_block(panel);

  send(MOUSEMOVE, WM_EVENT_NOTHING, x + 20, y);
  send(LEFTMOUSE, WM_EVENT_RELEASE, x + 20, y);
  /* Tear-down releases the handler, which must not free through the dead panel. */
  EXPECT_NE(win.modalhandlers.first, nullptr);
}

}  // namespace
