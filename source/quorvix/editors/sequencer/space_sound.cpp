/* The sound space (space type 11, "Sound"): a placeholder editor whose regions only clear, with
 * a header holding a "View" pull-down. */
#include "ED_sequencer.h"
#include "sequencer_intern.h"

#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "UI_view2d.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

namespace
{

// Registers the sound editor and creates its space data with a header and a main region.
// sndspace_type_register fills one SpaceType, using empty functions where this editor has nothing
// to add, and hands it over when its region types are complete. Drawing the main region only
// clears it to the theme's background. Drawing the header clears it in a colour that shows whether
// the area is active, then builds the buttons between applying and restoring the view's
// projection. The menu behind "View" holds a single item with no effect.
ARegion *region_new(const char *tag, short regiontype, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = regiontype;
  region->alignment = alignment;
  return region;
}

void space_free(SpaceLink *) {}

void space_init(wmWindowManager *, ScrArea *) {}

SpaceLink *space_duplicate(SpaceLink *sl)
{
  // Copies this one block only; regions and other linked data are not followed here.
  return static_cast<SpaceLink *>(MEM_duplicate_block(sl));
}

// Fills the operator type callback, so whoever calls it needs no null test for this space.
void nothing(void) {}

void keymap_nothing(wmKeyConfig *) {}

void sndspace_main_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_CUSTOM, region->winx, region->winy);
  if (wm->defaultconf) {
    // keymap_nothing defines no keymap, so the ensure call may be what creates "Sound". No clip
    // rectangles are given, unlike in the sequencer.
    WM_event_add_keymap_handler(&region->handlers,
                                WM_keymap_ensure(wm->defaultconf, "Sound", SPACE_SOUND, 0));
  }
}

void sndspace_main_region_draw(const bContext *, ARegion *)
{
  // glClear fills with the clear colour current at that moment, so the theme colour has to be set
  // first.
  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
}

void sndspace_header_region_init(wmWindowManager *, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_HEADER, region->winx, region->winy);
}

// True if any region of the area holds the screen's active sub-window, so the header is drawn as
// active even when the main region is the active one. A missing screen or area counts as inactive.
bool area_is_active(const bContext *C)
{
  bScreen *screen = CTX_get_screen(C);
  ScrArea *area = CTX_get_area(C);
  if (!screen || !area) {
    return false;
  }
  for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    if (region->swinid == screen->subwinactive) {
      return true;
    }
  }
  return false;
}

uiBlock *view_menu(bContext *C, ARegion *region, void *)
{
  uiBlock *block = uiBlockCreate(C, region, "sound_viewmenu", EMBOSS_MENU);
  // The callback is empty, so choosing the item, which would report the value 1, changes nothing.
  uiBlockMenuCallbackSet(block, [](bContext *, void *, int) {}, nullptr);
  uiButDefineIconText(block, BTYPE_MENUITEM, 1, ICON_BLANK1, "Nothing yet", 0, -20, 120, 19,
                      nullptr, 0.0f, 0.0f, 1.0f, 0.0f, "");
  uiBlockDirectionSet(block, 1);
  uiBlockTextBoundsSet(block, 50);
  uiBlockFinish(C, block);
  return block;
}

/* The animation editors' header buttons of the sound space: a "View" pull-down. The
 * dopesheet has the same stub, but editors do not use one another. */
void sound_header_buttons(const bContext *C, ARegion *region)
{
  bContext *ctx = const_cast<bContext *>(C);
  ScrArea *area = CTX_get_area(C);
  uiBlock *block = uiBlockCreate(C, region, "header buttons", EMBOSS_NORMAL);
  uiBlockHandleFuncSet(block, [](bContext *, void *, int) {}, nullptr);
  // Yields the x position after the toggle button, from which the rest of the header is laid out.
  int x = ED_area_header_pulldown_toggle_button(ctx, block, 1);
  // With bit 0x1 of the area's flag set, the pull-down is left out and x stays just after the
  // toggle. A null area counts as not set.
  if (!area || !(area->flag & 0x1)) {
    // A text 30 wide gives a width of 45, a button 42 wide, and moves x on by 65.
    const int width = UI_style_text_width("View") + 15;
    uiButDefinePulldown(block, view_menu, nullptr, "View", x, 1, short(width - 3), 24, "");
    x += width + 20;
  }
  // The total width follows the last x plus 100, so it shrinks when the pull-down is left out; the
  // height is passed back unchanged.
  UI_view2d_total_rect_set(&region->v2d, x + 100,
                           int(region->v2d.tot.ymax - region->v2d.tot.ymin));
  uiBlockFinish(C, block);
  uiBlockDrawButtons(C, block);
}

void sndspace_header_region_draw(const bContext *C, ARegion *region)
{
  UI_theme_clear_color(area_is_active(C) ? THC_HEADER : THC_HEADER_DESEL);
  glClear(GL_COLOR_BUFFER_BIT);
  // The buttons are placed in the view's coordinates, so they must be drawn before the projection
  // is restored.
  UI_view2d_ortho_apply(C, &region->v2d);
  sound_header_buttons(C, region);
  UI_view2d_ortho_restore(C);
}

ARegionType *region_type_add(SpaceType *st, int regionid, int keymapflag)
{
  auto *art = MEM_calloc_struct<ARegionType>("spacetype sound region");
  art->regionid = regionid;
  art->keymapflag = keymapflag;
  QVI_list_push_back(&st->regiontypes, art);
  return art;
}

} // namespace

// The context is not used, so a null one will do. The caller takes over the block and its two
// regions.
SpaceLink *sndspace_create(const bContext *)
{
  auto *space = MEM_calloc_struct<SpaceSound>("initsound");
  space->spacetype = SPACE_SOUND;
  QVI_list_push_back(&space->regionbase,
                     region_new("header for sound", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));
  ARegion *main = region_new("main area for sound", RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  View2D &v2d = main->v2d;
  v2d.tot.xmin = -4.0f;
  v2d.tot.xmax = 250.0f;
  v2d.tot.ymin = -4.0f;
  v2d.tot.ymax = 255.0f;
  v2d.cur = v2d.tot;
  // Done after the copy from tot, so only the right edge differs: the view opens on -4..50 of the
  // full -4..250.
  v2d.cur.xmax = 50.0f;
  v2d.min[0] = 1.0f;
  // The smallest and largest height are both 259, which is 255 - (-4), the full height of tot; the
  // vertical range can therefore not be zoomed. A change to tot's y range needs the same change
  // here.
  v2d.min[1] = 259.0f;
  v2d.max[0] = 300000.0f;
  v2d.max[1] = 259.0f;
  v2d.minzoom = 0.1f;
  v2d.maxzoom = 10.0f;
  v2d.scroll = 73;
  v2d.keepzoom = 512;
  v2d.keeptot = 0;
  QVI_list_push_back(&space->regionbase, main);
  return reinterpret_cast<SpaceLink *>(space);
}

void sndspace_type_register(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype sound");
  st->spaceid = SPACE_SOUND;
  QVI_str_copy_bounded(st->name, "Sound", sizeof(st->name));
  st->create = sndspace_create;
  st->free = space_free;
  st->init = space_init;
  st->duplicate = space_duplicate;
  st->operatortypes = nothing;
  st->keymap = keymap_nothing;

  ARegionType *art = region_type_add(st, RGN_TYPE_WINDOW, ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES);
  art->init = sndspace_main_region_init;
  art->draw = sndspace_main_region_draw;

  art = region_type_add(st, RGN_TYPE_HEADER, ED_KEYMAP_HEADER | ED_KEYMAP_VIEW2D | ED_KEYMAP_UI);
  art->prefsizey = SEQED_HEADER_HEIGHT;
  art->init = sndspace_header_region_init;
  art->draw = sndspace_header_region_draw;

  // Only the preferred width is set, so init, draw and listener stay null from the zeroed block.
  art = region_type_add(st, RGN_TYPE_CHANNELS, ED_KEYMAP_UI | ED_KEYMAP_VIEW2D);
  art->prefsizex = SNDSPACE_CHANNELS_WIDTH;

  QKE_spacetype_register(st);
}
