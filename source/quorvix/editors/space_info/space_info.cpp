/* The info space: a header region drawing the header types scripts register and a main region
 * that is only cleared. */

#include "ED_info.h"
#include "info_intern.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "UI_resources.h"
#include "WM_notifier_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <GL/gl.h>

namespace
{

constexpr int INFO_HEADER_HEIGHT = 26;

ARegion *region_new(const char *tag, short type, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = type;
  region->alignment = alignment;
  return region;
}

SpaceLink *info_space_new(const bContext *)
{
  auto *sinfo = MEM_calloc_struct<SpaceInfo>("initinfo");
  sinfo->spacetype = SPACE_INFO;
  QVI_list_push_back(&sinfo->regionbase,
                     region_new("header for info", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));
  QVI_list_push_back(&sinfo->regionbase,
                     region_new("main area for info", RGN_TYPE_WINDOW, RGN_ALIGN_NONE));
  return reinterpret_cast<SpaceLink *>(sinfo);
}

void info_free(SpaceLink *) {}
void info_init(wmWindowManager *, ScrArea *) {}
void info_keymap(wmKeyConfig *) {}

SpaceLink *info_duplicate(SpaceLink *sl)
{
  return static_cast<SpaceLink *>(MEM_duplicate_block(sl));
}

void info_main_init(wmWindowManager *, ARegion *) {}

void info_main_draw(const bContext *, ARegion *)
{
  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
}

void info_header_init(wmWindowManager *, ARegion *region)
{
  ED_region_header_setup(region);
}

void info_header_draw(const bContext *C, ARegion *region)
{
  ED_region_header_draw(const_cast<bContext *>(C), region);
}

constexpr unsigned int part(unsigned int value, int shift)
{
  return value << shift;
}

/* Screen changes (3: data 3 or 4), scene (4: data 10), the info space itself (15: data 2, sent
 * after the scene statistics were dropped) and reports (18: action 5) change what it shows. */
void info_header_listener(ARegion *region, wmNoticeEntry *note)
{
  const unsigned int category = note->category_part, data = note->data_part;
  const bool redraw = (category == part(3, 24) && (data == part(3, 16) || data == part(4, 16))) ||
                      (category == part(4, 24) && data == part(10, 16)) ||
                      (category == part(15, 24) && data == part(2, 16)) ||
                      (category == part(18, 24) && note->action_part == 5);
  if (redraw) {
    ED_region_mark_redraw(region);
  }
}

void info_main_listener(ARegion *, wmNoticeEntry *) {}

} // namespace

void ED_spacetype_info(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype info");
  st->spaceid = SPACE_INFO;
  QVI_str_copy_bounded(st->name, "Info", sizeof(st->name));
  st->create = info_space_new;
  st->free = info_free;
  st->init = info_init;
  st->duplicate = info_duplicate;
  st->operatortypes = info_space_operatortypes;
  st->keymap = info_keymap;

  /* Head-first: the header ends up before the main region. */
  auto *main = MEM_calloc_struct<ARegionType>("spacetype info region");
  main->regionid = RGN_TYPE_WINDOW;
  main->keymapflag = ED_KEYMAP_UI | ED_KEYMAP_VIEW2D;
  main->init = info_main_init;
  main->draw = info_main_draw;
  main->listener = info_main_listener;
  QVI_list_push_front(&st->regiontypes, main);

  auto *header = MEM_calloc_struct<ARegionType>("spacetype info region");
  header->regionid = RGN_TYPE_HEADER;
  /* The layout sizes a region from its preferred height: without it a new info space (the
   * strip above a maximized area) got a header of no height and showed only its cleared main
   * region. */
  header->prefsizey = INFO_HEADER_HEIGHT;
  header->minsizey = INFO_HEADER_HEIGHT;
  header->keymapflag = ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES | ED_KEYMAP_HEADER;
  header->init = info_header_init;
  header->draw = info_header_draw;
  header->listener = info_header_listener;
  QVI_list_push_front(&st->regiontypes, header);

  QKE_spacetype_register(st);
}

void ED_info_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_INFO], ED_spacetype_info);
}
