/* The outliner space type: a new space with its header and main regions, freeing and copying
 * the space with its store, the listeners and the "Outliner" key map. */
#include "ED_outliner.h"
#include "outliner_intern.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "UI_view2d.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"

#include "event_codes.h"

#include "notifier_codes.h"
#include "screen_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <cstring>
#include <initializer_list>

namespace
{
constexpr auto in = &WM_notifier_part_in;

ARegion *region_new(const char *tag, short regiontype, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = regiontype;
  region->alignment = alignment;
  return region;
}

void space_init(wmWindowManager *, ScrArea *) {}

void main_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_LIST, region->winx, region->winy);
  if (wm->defaultconf) {
    WM_event_add_keymap_handler_clipped(
        &region->handlers, WM_keymap_ensure(wm->defaultconf, "Outliner", SPACE_OUTLINER, 0),
        &region->v2d.mask, &region->winrct);
  }
}

void main_region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (outliner_main_region_listens(note)) {
    ED_region_mark_redraw(region);
  }
}

void header_region_init(wmWindowManager *, ARegion *region)
{
  ED_region_header_setup(region);
}

void header_region_draw(const bContext *C, ARegion *region)
{
  ED_region_header_draw(const_cast<bContext *>(C), region);
}

void header_region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (outliner_header_region_listens(note)) {
    ED_region_mark_redraw(region);
  }
}

ARegionType *region_type_new(SpaceType *st, int regionid, int keymapflag)
{
  auto *art = MEM_calloc_struct<ARegionType>("spacetype time region");
  art->regionid = regionid;
  art->keymapflag = keymapflag;
  QVI_list_push_back(&st->regiontypes, art);
  return art;
}

} // namespace

SpaceLink *outliner_space_new(const bContext *)
{
  auto *soops = MEM_calloc_struct<SpaceOops>("initoutliner");
  soops->spacetype = SPACE_OUTLINER;
  QVI_list_push_back(&soops->regionbase,
                     region_new("header for outliner", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));
  ARegion *main = region_new("main area for outliner", RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  main->v2d.minzoom = main->v2d.maxzoom = 1.0f;
  main->v2d.scroll = 0x12;
  main->v2d.keeptot = 2;
  main->v2d.keepzoom = 0x303;
  main->v2d.align = 6;
  QVI_list_push_back(&soops->regionbase, main);
  return reinterpret_cast<SpaceLink *>(soops);
}

void outliner_space_free(SpaceLink *sl)
{
  auto *soops = reinterpret_cast<SpaceOops *>(sl);
  outliner_tree_free(&soops->tree);
  outliner_store_free(soops);
}

SpaceLink *outliner_space_duplicate(SpaceLink *sl)
{
  auto *copy = static_cast<SpaceOops *>(MEM_duplicate_block(sl));
  copy->tree.first = copy->tree.last = nullptr;
  copy->treestore = nullptr;
  return reinterpret_cast<SpaceLink *>(copy);
}

bool outliner_main_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  switch (n.category) {
    case NOTIFY_SCENE:
      return in(n.data, {NDATA_FRAME, NDATA_RENDER_OPTIONS, NDATA_ACTIVE_OBJECT, NDATA_OBJECT_SELECT,
                         NDATA_MODE, NDATA_KEYING_SET, NDATA_SCENE_LAYER});
    case NOTIFY_OBJECT:
    case NOTIFY_GROUP:
      return true;
    case NOTIFY_LAMP:
      return n.data == NDATA_LIGHTING_DRAW;
    case NOTIFY_SPACE:
      return n.data == NDATA_SPACE_OUTLINER;
    case NOTIFY_ID:
      return n.action == NOTIFY_ACTION_RENAMED;
    default:
      return false;
  }
}

bool outliner_header_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  return (n.category == NOTIFY_SCENE && n.data == NDATA_KEYING_SET) ||
         (n.category == NOTIFY_SPACE && n.data == NDATA_SPACE_OUTLINER);
}

void outliner_operatortypes_register(void)
{
  /* In this order. */
  for (void (*define)(wmOperatorType *) :
       {OUTLINER_OT_item_activate, OUTLINER_OT_item_openclose, OUTLINER_OT_item_rename,
        OUTLINER_OT_operation, OUTLINER_OT_object_operation, OUTLINER_OT_group_operation,
        OUTLINER_OT_id_operation, OUTLINER_OT_data_operation, OUTLINER_OT_show_one_level,
        OUTLINER_OT_show_active, OUTLINER_OT_show_hierarchy, OUTLINER_OT_selected_toggle,
        OUTLINER_OT_expanded_toggle, OUTLINER_OT_renderability_toggle,
        OUTLINER_OT_selectability_toggle, OUTLINER_OT_visibility_toggle,
        OUTLINER_OT_keyingset_add_selected, OUTLINER_OT_keyingset_remove_selected,
        OUTLINER_OT_drivers_add_selected, OUTLINER_OT_drivers_delete_selected}) {
    WM_operatortype_register(define);
  }
}

void outliner_keymap_define(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Outliner", SPACE_OUTLINER, 0);
  struct Item {
    const char *idname;
    int type, value, modifier;
    bool ensure;
    const char *property;
    bool property_value;
  };
  static const Item items[] = {
      {"OUTLINER_OT_item_rename", LEFTMOUSE, WM_EVENT_DBL_CLICK, 0, false, nullptr, false},
      /* On the click, not the press: a handled press clears the window's click bookkeeping,
       * so a second click could never make the double click that renames. */
      {"OUTLINER_OT_item_activate", LEFTMOUSE, WM_EVENT_CLICK, 0, false, "extend", false},
      {"OUTLINER_OT_item_activate", LEFTMOUSE, WM_EVENT_CLICK, KM_SHIFT, false, "extend", true},
      {"OUTLINER_OT_item_openclose", RET, WM_EVENT_PRESS, 0, false, "all", false},
      {"OUTLINER_OT_item_openclose", RET, WM_EVENT_PRESS, KM_SHIFT, false, "all", true},
      {"OUTLINER_OT_item_rename", LEFTMOUSE, WM_EVENT_PRESS, KM_CTRL, false, nullptr, false},
      {"OUTLINER_OT_operation", RIGHTMOUSE, WM_EVENT_PRESS, 0, false, nullptr, false},
      {"OUTLINER_OT_show_hierarchy", HOME, WM_EVENT_PRESS, 0, false, nullptr, false},
      {"OUTLINER_OT_show_active", PERIOD, WM_EVENT_PRESS, 0, false, nullptr, false},
      {"OUTLINER_OT_show_active", NUMPAD_PERIOD, WM_EVENT_PRESS, 0, false, nullptr, false},
      {"OUTLINER_OT_show_one_level", NUMPAD_PLUS, WM_EVENT_PRESS, 0, false, nullptr, false},
      {"OUTLINER_OT_show_one_level", NUMPAD_MINUS, WM_EVENT_PRESS, 0, false, "open", false},
      {"OUTLINER_OT_selected_toggle", A, WM_EVENT_PRESS, 0, true, nullptr, false},
      {"OUTLINER_OT_expanded_toggle", A, WM_EVENT_PRESS, KM_SHIFT, true, nullptr, false},
      {"OUTLINER_OT_renderability_toggle", R, WM_EVENT_PRESS, 0, true, nullptr, false},
      {"OUTLINER_OT_selectability_toggle", S, WM_EVENT_PRESS, 0, true, nullptr, false},
      {"OUTLINER_OT_visibility_toggle", V, WM_EVENT_PRESS, 0, true, nullptr, false},
      {"OUTLINER_OT_keyingset_add_selected", K, WM_EVENT_PRESS, 0, true, nullptr, false},
      {"OUTLINER_OT_keyingset_remove_selected", K, WM_EVENT_PRESS, KM_ALT, true, nullptr, false},
      {"ANIM_OT_keyframe_insert", I, WM_EVENT_PRESS, 0, true, nullptr, false},
      {"ANIM_OT_keyframe_delete", I, WM_EVENT_PRESS, KM_ALT, true, nullptr, false},
      {"OUTLINER_OT_drivers_add_selected", D, WM_EVENT_PRESS, 0, true, nullptr, false},
      {"OUTLINER_OT_drivers_delete_selected", D, WM_EVENT_PRESS, KM_ALT, true, nullptr, false},
  };
  for (const Item &item : items) {
    wmKeyMapItem *kmi =
        item.ensure ? WM_keymap_item_ensure(km, item.idname, item.type, item.value, item.modifier, 0)
                    : WM_keymap_item_add(km, item.idname, item.type, item.value, item.modifier, 0);
    if (kmi && item.property) {
      wm_keymap_item_boolean_set(kmi, item.property, item.property_value);
    }
  }
}

void ED_spacetype_outliner(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype time");
  st->spaceid = SPACE_OUTLINER;
  QVI_str_copy_bounded(st->name, "Outliner", sizeof(st->name));
  st->create = outliner_space_new;
  st->free = outliner_space_free;
  st->init = space_init;
  st->duplicate = outliner_space_duplicate;
  st->operatortypes = outliner_operatortypes_register;
  st->keymap = outliner_keymap_define;

  ARegionType *art = region_type_new(st, RGN_TYPE_WINDOW, ED_KEYMAP_UI | ED_KEYMAP_VIEW2D);
  art->init = main_region_init;
  art->draw = outliner_main_region_draw;
  art->listener = main_region_listener;

  art = region_type_new(st, RGN_TYPE_HEADER,
                        ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES | ED_KEYMAP_HEADER);
  art->prefsizey = 26;
  art->init = header_region_init;
  art->draw = header_region_draw;
  art->listener = header_region_listener;

  QKE_spacetype_register(st);
}

void ED_outliner_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_OUTLINER], ED_spacetype_outliner);
}
