/* What the screen code asks of the interface toolkit (button blocks, layouts, panels, themes,
 * fonts, 2D views). The toolkit fills these slots at start-up; a null slot skips that step. */
#pragma once

#include "QKE_screen.h"

struct ARegion;
struct HeaderType;
struct ListBase;
struct Panel;
struct PanelType;
struct ScrArea;
struct View2D;
struct bContext;
struct uiBlock;
struct uiLayout;
struct uiPopupMenu;

/* View2D kinds of the region set-up. */
enum { ED_V2D_HEADER = 3, ED_V2D_PANELS_LIST = 4 };
/* Layout kinds. */
enum { ED_LAYOUT_HEADER = 0, ED_LAYOUT_PANEL = 1, ED_LAYOUT_TOOLSHELF = 2 };
/* View2D.flag bit: the view was fitted to its region. */
#define ED_V2D_IS_INITIALISED 0x400


struct ED_ToolkitHooks {
  /* Frees every button block of the region / only those the last drawing did not rebuild. */
  void (*region_blocks_free)(const bContext *C, ARegion *region);
  void (*region_blocks_free_inactive)(const bContext *C, ARegion *region);
  /* Adds the interface's button and panel handlers. */
  void (*region_handlers_add)(ListBase *handlers);
  /* Themes: the colours of the space and region type; clear to / set a theme colour. */
  void (*theme_set)(int space_type, int region_type);
  void (*theme_clear_color)(int color_id);
  void (*theme_color)(int color_id);
  /* The default font at region pixel (x, y). */
  void (*text_draw)(int x, int y, const char *text);
  /* 2D views. */
  void (*view2d_region_reinit)(View2D *v2d, int kind, int winx, int winy);
  void (*view2d_view_ortho)(const bContext *C, View2D *v2d);
  void (*view2d_view_restore)(const bContext *C);
  void (*view2d_total_rect_set)(View2D *v2d, int width, int height);
  /* Applies the offset stored for the tab; true when one was stored. */
  bool (*view2d_tab_offset_apply)(View2D *v2d, int tab);
  void (*view2d_scrollers_draw)(const bContext *C, View2D *v2d);
  /* Blocks, layouts and panels. */
  uiBlock *(*block_begin)(const bContext *C, ARegion *region, const char *name);
  void (*block_end)(const bContext *C, uiBlock *block);
  void (*block_draw)(const bContext *C, uiBlock *block);
  uiLayout *(*layout_begin)(uiBlock *block, bool vertical, int kind, int x, int y, int size,
                            int unit);
  /* Resolves the block's layouts: the x and y they end at. */
  void (*layout_resolve)(uiBlock *block, int *r_x, int *r_y);
  int (*layout_width)(uiLayout *layout);
  void (*panels_begin)(const bContext *C, ARegion *region);
  void (*panels_end)(const bContext *C, ARegion *region);
  /* The region's panel of the type for block; r_open tells whether it is open. */
  Panel *(*panel_begin)(ScrArea *area, ARegion *region, uiBlock *block, PanelType *pt,
                        int *r_open);
  void (*panel_layout_set)(Panel *panel, uiLayout *layout);
  void (*panel_end)(uiBlock *block, int width, int height);
  /* An icon-text row menu button bound to a char value; chosen calls func(C, arg). */
  void (*menu_button_add)(uiBlock *block, const char *menu, int icon, int x, int y, int w, int h,
                          char *value, int min, int max, const char *tip,
                          void (*func)(bContext *C, void *arg), void *arg);
  /* An icon toggle of bit on a short value. */
  void (*icon_toggle_add)(uiBlock *block, int bit, int icon, int x, int y, int w, int h,
                          short *value, const char *tip);
  void (*block_emboss_set)(uiBlock *block, bool on);
  /* Popup menus: begin makes a menu titled title whose layout the items fill; end opens it. */
  uiPopupMenu *(*popup_menu_begin)(bContext *C, const char *title, int icon);
  uiLayout *(*popup_menu_layout)(uiPopupMenu *menu);
  void (*popup_menu_end)(bContext *C, uiPopupMenu *menu);
  /* An item named name that calls the operator; the int variant sets one integer property. */
  void (*item_operator)(uiLayout *layout, const char *name, int icon, const char *idname);
  void (*item_operator_int)(uiLayout *layout, const char *name, int icon, const char *idname,
                            const char *property, int value);
  void (*item_separator)(uiLayout *layout);
  /* The first interface style's inner and outer panel margins. */
  void (*style_margins)(int *r_panelspace, int *r_panelouter);
};
extern ED_ToolkitHooks ED_toolkit_hooks;
