/* The user preferences space: a header and a main region laying out the panel and header types
 * scripts register; the space keeps no data of its own. */

#include "ED_preferences.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

namespace
{

constexpr int USERPREF_HEADER_HEIGHT = 26;

// The zeroed allocation leaves every field other than the type and the alignment at 0, and the tag
// becomes the name of the memory block.
ARegion *region_new(const char *tag, short type, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = type;
  region->alignment = alignment;
  return region;
}

// Adds the header before the main region, an order that code walking regionbase sees. The context
// is unused, so a null one works. The cast at the end relies on SpaceUserPref beginning with the
// same fields as SpaceLink.
SpaceLink *userpref_space_new(const bContext *)
{
  auto *spref = MEM_calloc_struct<SpaceUserPref>("inituserpref");
  spref->spacetype = SPACE_USERPREF;
  QVI_list_push_back(&spref->regionbase,
                     region_new("header for userpref", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));
  QVI_list_push_back(&spref->regionbase,
                     region_new("main area for userpref", RGN_TYPE_WINDOW, RGN_ALIGN_NONE));
  return reinterpret_cast<SpaceLink *>(spref);
}

// Neither the record nor its regions are released here; this callback and the three after it are
// empty but still fill their slots in the space type.
void userpref_free(SpaceLink *) {}
void userpref_init(wmWindowManager *, ScrArea *) {}
void userpref_operatortypes(void) {}
void userpref_keymap(wmKeyConfig *) {}

// Copies the record as a single block, so the region list in the copy holds the same pointers as
// the source. The regions themselves are not duplicated.
SpaceLink *userpref_duplicate(SpaceLink *sl)
{
  return static_cast<SpaceLink *>(MEM_duplicate_block(sl));
}

void userpref_main_init(wmWindowManager *wm, ARegion *region)
{
  ED_region_panels_setup(wm, region);
}

void userpref_main_draw(const bContext *C, ARegion *region)
{
  ED_region_panels_build_draw(const_cast<bContext *>(C), region, true, nullptr, -1);
}

void userpref_header_init(wmWindowManager *, ARegion *region)
{
  ED_region_header_setup(region);
}

void userpref_header_draw(const bContext *C, ARegion *region)
{
  ED_region_header_draw(const_cast<bContext *>(C), region);
}

void userpref_region_listener(ARegion *, wmNoticeEntry *) {}

} // namespace

// Builds the whole type, with its callbacks and both region types, before handing it over in the
// last call. The zeroed allocation leaves callbacks that are not assigned here, such as listener
// and refresh, null.
void ED_spacetype_userpref(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype userpref");
  st->spaceid = SPACE_USERPREF;
  QVI_str_copy_bounded(st->name, "Userpref", sizeof(st->name));
  st->create = userpref_space_new;
  st->free = userpref_free;
  st->init = userpref_init;
  st->duplicate = userpref_duplicate;
  st->operatortypes = userpref_operatortypes;
  st->keymap = userpref_keymap;

  auto *header = MEM_calloc_struct<ARegionType>("spacetype userpref region");
  header->regionid = RGN_TYPE_HEADER;
  // With the minimum equal to the preferred height, both read 26.
  header->prefsizey = header->minsizey = USERPREF_HEADER_HEIGHT;
  header->keymapflag = ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_HEADER;
  header->init = userpref_header_init;
  header->draw = userpref_header_draw;
  header->listener = userpref_region_listener;
  QVI_list_push_back(&st->regiontypes, header);

  auto *main = MEM_calloc_struct<ARegionType>("spacetype userpref region");
  main->regionid = RGN_TYPE_WINDOW;
  main->keymapflag = ED_KEYMAP_UI;
  main->init = userpref_main_init;
  main->draw = userpref_main_draw;
  main->listener = userpref_region_listener;
  QVI_list_push_back(&st->regiontypes, main);

  QKE_spacetype_register(st);
}

void ED_preferences_hooks_install(void)
{
  // Stores just the function's address in the registry; the type comes into being when that slot
  // is called.
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_USERPREF], ED_spacetype_userpref);
}
