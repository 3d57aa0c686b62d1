/* Panels: titled, collapsible boxes of a region, each drawn from its own block. The persistent
 * Panel records live in the region; a redraw begins a panel per shown type, ends it with its
 * size, then aligns and draws them all. Headers collapse on a click or the A key and drag the
 * panel; aligned regions animate panels into place. Main thread only. */
#pragma once

#include "QKE_screen.h"

struct ARegion;
struct Panel;
struct PanelType;
struct ScrArea;
struct bContext;
struct rctf;
struct rcti;
struct uiBlock;
struct uiStyle;
struct wmEvent;

/* Panel.flag */
enum {
  PANEL_SELECTED = 0x1,
  PANEL_CLOSED_X = 0x2,
  PANEL_CLOSED_Y = 0x4,
  PANEL_OVERLAP = 0x10,
};
#define PANEL_CLOSED_MASK (PANEL_CLOSED_X | PANEL_CLOSED_Y)
/* Panel.runtime_flag */
enum {
  PANEL_LAST_ADDED = 0x1,
  PANEL_ACTIVE = 0x2,
  PANEL_WAS_ACTIVE = 0x4,
  PANEL_REALIGN = 0x8,
  PANEL_NEW = 0x10,
  PANEL_FIRST = 0x20,
};
/* PanelType.flag: PANEL_TYPE_CLOSED, PANEL_TYPE_NO_HEADER (QKE_screen.h) */
/* Panel.control and Panel.snap bits */
enum { PANEL_CONTROL_ROUND_ALL = 0x2, PANEL_CONTROL_CLOSE = 0x20, PANEL_CONTROL_SCALE = 0x200 };
enum { PANEL_SNAP_BOTTOM = 0x4 };
/* ui_panel_alignment */
enum { PANEL_ALIGN_FREE = 0, PANEL_ALIGN_HORIZONTAL = 1, PANEL_ALIGN_VERTICAL = 2 };
/* Handling states of a dragged or animated panel. */
enum { PANEL_STATE_DRAG = 0, PANEL_STATE_SCALE = 1, PANEL_STATE_ANIMATE = 3, PANEL_STATE_EXIT = 4 };

#define PANEL_HEADER_HEIGHT 20
#define PANEL_CLOSED_WIDTH 20
#define PANEL_DRAG_STEP 4
#define PANEL_ANIMATION_TIME 0.3
#define PANEL_TIMER_INTERVAL 0.02

/* The record of a panel being dragged or animated (tag "uiHandlePanelData"). */
struct uiHandlePanelData {
  int state;
  struct wmTimer *anim_timer;
  /* Owns anim_timer and the windows the panel's handler is registered in. */
  struct wmWindowManager *wm;
  double start_time;
  int start_mx, start_my;
  int start_ofsx, start_ofsy, start_sizex, start_sizey;
};

int ui_panel_alignment(const ScrArea *area, const ARegion *region);
void uiPanelsBegin(const bContext *C, ARegion *region);
/* The region's panel of type for block (made when missing); r_open: whether its body shows. */
Panel *uiPanelBegin(ScrArea *area, ARegion *region, uiBlock *block, PanelType *type,
                    int *r_open);
void uiPanelEnd(uiBlock *block, int width, int height);
/* Places the drawn blocks on their panels, realigns and marks the topmost panel, then clears
 * the region and draws the panels, a dragged one last. */
void uiPanelsEnd(const bContext *C, ARegion *region);
void ui_panels_arrange(const bContext *C, ARegion *region);
/* Moves panels the fraction fac of the way to their aligned places; 1 when any moved. With
 * drag the order follows the panels' positions. */
int uiPanelsAlignStep(ScrArea *area, ARegion *region, float fac, int drag);
void ui_panel_draw(ARegion *region, const uiStyle *style, uiBlock *block, const rcti *rect);
/* Presses on panel headers and the A key; always 0 so that buttons still see the event. */
int ui_panel_region_handler(bContext *C, ARegion *region, const wmEvent *event);
void ui_panel_state_set(bContext *C, ARegion *region, Panel *panel, int state);
/* The collapse triangle: 'h' pointing right, 'v' pointing down. */
void uiPanelTriangleDraw(float x, float y, char direction);
void uiPanelTriangleDrawRect(const rctf *rect, char direction);
/* Fills the panel slots of the toolkit's hooks. */
void UI_panel_hooks_install(void);
