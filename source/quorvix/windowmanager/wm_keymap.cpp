/* Key configurations, keymaps and items, modal keymaps, and the user's edited copies of keymaps
 * with the lookup of the keymap in force. */

#include "WM_gesture_api.h"
#include "HOOK_registry.h"
#include "WM_keymap_api.h"
#include "ED_space_api.h"
#include "WM_handler_api.h"
#include "WM_hooks.h"
#include "WM_api.h"
#include "WM_operator_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_main.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"
#include "QVO_readfile.h"
#include "RNA_access.h"
#include "userdef_types.h"

#include <cstdio>
#include <cstring>

// Builds key configurations and their keymaps, and decides which version of a keymap applies. A
// keymap is identified by name, space and region together, and is looked for first in the user's
// list in the preferences, then in the configuration the preferences name, then in the default
// one. User keymaps are copies whose items keep the ids of their originals, which is how a single
// item finds its default again. Code that adds, removes or rebinds items reports it through
// WM_keymap_items_changed, because the event lookup caches item pointers by event code. Start-up
// fills the default configuration first and then completes the user keymaps from it.
static bool wm_name_equal(const char *a, const char *b)
{
  // At most 64 bytes are compared, so names that differ only after that count as equal.
  return std::strncmp(a, b, 64) == 0;
}

/* ---------------------------------------------------------------------- */
/* Key configurations                                                      */

wmKeyConfig *WM_keyconfig_create(wmWindowManager *wm, const char *name)
{
  // Duplicate names are not refused here; WM_keyconfig_find returns the first match in list order.
  auto *keyconf =
      static_cast<wmKeyConfig *>(MEM_alloc_block_zeroed(sizeof(wmKeyConfig), "wmKeyConfig"));
  QVI_str_copy_bounded_utf8(keyconf->idname, name, sizeof(keyconf->idname));
  QVI_list_push_back(&wm->keyconfigs, keyconf);
  return keyconf;
}

wmKeyConfig *WM_keyconfig_create_user(wmWindowManager *wm, const char *name)
{
  wmKeyConfig *keyconf = WM_keyconfig_create(wm, name);
  // The flag lets wm_keyconfigs_user_move carry the configuration over to another window manager.
  keyconf->flag |= KEYCONF_USER;
  return keyconf;
}

wmKeyConfig *WM_keyconfig_find(ListBase *keyconfigs, const char *name)
{
  for (auto *keyconf = static_cast<wmKeyConfig *>(keyconfigs->first); keyconf;
       keyconf = keyconf->next) {
    if (wm_name_equal(keyconf->idname, name)) {
      return keyconf;
    }
  }
  return nullptr;
}

// Frees the properties by whichever route owns them. With a ptr the group hangs from ptr->data and
// is released through it; a bare group, with no ptr made yet, is freed directly. Both fields end
// up null, so a second call does nothing.
static void wm_keymap_item_properties_free(wmKeyMapItem *kmi)
{
  if (kmi->ptr) {
    WM_op_properties_release(kmi->ptr);
    MEM_free_block(kmi->ptr);
    kmi->ptr = nullptr;
  }
  else if (kmi->properties) {
    IDP_free_property(kmi->properties);
  }
  kmi->properties = nullptr;
}

void WM_keymap_items_clear(wmKeyMap *keymap)
{
  // Reported first, so the cached index that points at these items is dropped along with them.
  WM_keymap_items_changed(keymap);
  while (auto *kmi = static_cast<wmKeyMapItem *>(keymap->items.first)) {
    QVI_list_unlink(&keymap->items, kmi);
    wm_keymap_item_properties_free(kmi);
    QKE_id_data_block_freed(nullptr, kmi);
    MEM_free_block(kmi);
  }
}

// Frees the configuration and its keymaps but does not unlink it; the caller takes it off its list
// beforehand, as WM_keyconfig_delete does.
void WM_keyconfig_destroy(wmKeyConfig *keyconf)
{
  while (auto *keymap = static_cast<wmKeyMap *>(keyconf->keymaps.first)) {
    QVI_list_unlink(&keyconf->keymaps, keymap);
    WM_keymap_items_clear(keymap);
    QKE_id_data_block_freed(nullptr, keymap);
    MEM_free_block(keymap);
  }
  QKE_id_data_block_freed(nullptr, keyconf);
  MEM_free_block(keyconf);
}

void WM_keyconfig_delete(wmWindowManager *wm, wmKeyConfig *keyconf)
{
  // A pointer that is not in this window manager's list is ignored.
  if (QVI_list_index_of(&wm->keyconfigs, keyconf) == -1) {
    return;
  }
  // If the preferences name the configuration being deleted, they are switched to the default's
  // name. This comes before defaultconf is cleared because the name is read from it.
  if (wm_name_equal(QKE_userdef.keyconfigstr, keyconf->idname) && wm->defaultconf) {
    QVI_str_copy_bounded(QKE_userdef.keyconfigstr, wm->defaultconf->idname,
                         sizeof(QKE_userdef.keyconfigstr));
  }
  if (wm->defaultconf == keyconf) {
    wm->defaultconf = nullptr;
  }
  QVI_list_unlink(&wm->keyconfigs, keyconf);
  WM_keyconfig_destroy(keyconf);
}

// Moves user configurations between window managers, leaving behind the default one and names the
// target already has. If from holds user configurations A and B and to already holds B, A moves
// and B stays in from.
void wm_keyconfigs_user_move(wmWindowManager *from, wmWindowManager *to)
{
  if (from == to) {
    return;
  }
  for (auto *keyconf = static_cast<wmKeyConfig *>(from->keyconfigs.first), *next = keyconf;
       keyconf; keyconf = next) {
    // Taken before the push, which rewrites the configuration's links for its new list.
    next = keyconf->next;
    if (!(keyconf->flag & KEYCONF_USER) || keyconf == from->defaultconf ||
        WM_keyconfig_find(&to->keyconfigs, keyconf->idname)) {
      continue;
    }
    QVI_list_unlink(&from->keyconfigs, keyconf);
    QVI_list_push_back(&to->keyconfigs, keyconf);
  }
}

/* ---------------------------------------------------------------------- */
/* Keymaps and items                                                       */

static wmKeyMap *wm_keymap_list_find(ListBase *keymaps, const char *name, int spaceid,
                                     int regionid)
{
  for (auto *keymap = static_cast<wmKeyMap *>(keymaps->first); keymap; keymap = keymap->next) {
    if (keymap->spaceid == spaceid && keymap->regionid == regionid &&
        wm_name_equal(keymap->idname, name)) {
      return keymap;
    }
  }
  return nullptr;
}

// Returns the existing keymap or appends an empty one. The space and region are stored as shorts
// but compared as ints, so both must fit a short for a later call to find the keymap again.
wmKeyMap *WM_keymap_ensure(wmKeyConfig *keyconf, const char *name, int spaceid, int regionid)
{
  if (wmKeyMap *keymap = wm_keymap_list_find(&keyconf->keymaps, name, spaceid, regionid)) {
    return keymap;
  }
  auto *keymap = static_cast<wmKeyMap *>(MEM_alloc_block_zeroed(sizeof(wmKeyMap), "keymap list"));
  QVI_str_copy_bounded_utf8(keymap->idname, name, sizeof(keymap->idname));
  keymap->spaceid = static_cast<short>(spaceid);
  keymap->regionid = static_cast<short>(regionid);
  QVI_list_push_back(&keyconf->keymaps, keymap);
  return keymap;
}

// Turns two flag bits into one state: 1 for the first bit, 2 for the second alone, 0 for neither.
// With both bits set, as in KM_SHIFT | KM_SHIFT2, the first wins and the result is 1.
static short wm_modifier_from_bits(int modifier, int first, int second)
{
  if (modifier & first) {
    return 1;
  }
  return (modifier & second) ? 2 : 0;
}

static void wm_keymap_item_event_set(wmKeyMapItem *kmi, int type, int val, int modifier,
                                     int keymodifier)
{
  kmi->type = static_cast<short>(type);
  kmi->val = static_cast<short>(val);
  kmi->keymodifier = static_cast<short>(keymodifier);
  // KM_ANY is compared as a whole value, not as a bit, and must return here so that its bits are
  // not read as separate modifiers.
  if (modifier == KM_ANY) {
    kmi->shift = kmi->ctrl = kmi->alt = kmi->oskey = KM_ANY;
    return;
  }
  kmi->shift = wm_modifier_from_bits(modifier, KM_SHIFT, KM_SHIFT2);
  kmi->ctrl = wm_modifier_from_bits(modifier, KM_CTRL, KM_CTRL2);
  kmi->alt = wm_modifier_from_bits(modifier, KM_ALT, KM_ALT2);
  kmi->oskey = wm_modifier_from_bits(modifier, KM_OSKEY, KM_OSKEY2);
}

static void wm_keymap_item_properties_make(wmKeyMapItem *kmi)
{
  // Needs idname filled in already, since the properties are built for that operator.
  WM_op_item_properties_ensure(&kmi->ptr, &kmi->properties, kmi->idname);
  WM_operator_properties_sanitize(kmi->ptr, true);
}

// Numbers an item from the keymap's counter: with kmi_id at 4, the new item gets 5. User keymaps
// hand out no numbers, so an item added there keeps id 0 and cannot be mistaken for a copy of a
// default item.
static void wm_keymap_item_id_assign(wmKeyMap *keymap, wmKeyMapItem *kmi)
{
  if (!(keymap->flag & KEYMAP_USER)) {
    keymap->kmi_id++;
    kmi->id = keymap->kmi_id;
  }
}

static wmKeyMapItem *wm_keymap_item_new(wmKeyMap *keymap)
{
  auto *kmi =
      static_cast<wmKeyMapItem *>(MEM_alloc_block_zeroed(sizeof(wmKeyMapItem), "keymap entry"));
  QVI_list_push_back(&keymap->items, kmi);
  // The null argument marks all cached indexes as out of date. An index is rebuilt at the next
  // lookup, by which time the caller has filled in the item's event.
  WM_keymap_items_changed(nullptr);
  return kmi;
}

wmKeyMapItem *WM_keymap_item_add(wmKeyMap *keymap, const char *idname, int type, int val,
                                 int modifier, int keymodifier)
{
  wmKeyMapItem *kmi = wm_keymap_item_new(keymap);
  QVI_str_copy_bounded(kmi->idname, idname, sizeof(kmi->idname));
  wm_keymap_item_event_set(kmi, type, val, modifier, keymodifier);
  wm_keymap_item_properties_make(kmi);
  wm_keymap_item_id_assign(keymap, kmi);
  return kmi;
}

// Matches on the operator name alone. An item already bound to another key is returned as it is,
// and the event arguments are then ignored.
wmKeyMapItem *WM_keymap_item_ensure(wmKeyMap *keymap, const char *idname, int type, int val,
                                    int modifier, int keymodifier)
{
  for (auto *kmi = static_cast<wmKeyMapItem *>(keymap->items.first); kmi; kmi = kmi->next) {
    if (wm_name_equal(kmi->idname, idname)) {
      return kmi;
    }
  }
  return WM_keymap_item_add(keymap, idname, type, val, modifier, keymodifier);
}

/* Written straight into the group: the operator's type may not be registered yet. */
void wm_keymap_item_string_set(wmKeyMapItem *kmi, const char *name, const char *value)
{
  IDPropertyTemplate tmpl = {};
  tmpl.str = value;
  // The item must already have a property group, which WM_keymap_item_add makes.
  IDP_group_replace(kmi->properties, IDP_create(IDP_STRING, tmpl, name));
}

void wm_keymap_item_int_set(wmKeyMapItem *kmi, const char *name, int value)
{
  IDPropertyTemplate tmpl = {};
  tmpl.i = value;
  IDP_group_replace(kmi->properties, IDP_create(IDP_INT, tmpl, name));
}

void wm_keymap_item_float_set(wmKeyMapItem *kmi, const char *name, float value)
{
  IDPropertyTemplate tmpl = {};
  tmpl.f = value;
  IDP_group_replace(kmi->properties, IDP_create(IDP_FLOAT, tmpl, name));
}

void wm_keymap_item_boolean_set(wmKeyMapItem *kmi, const char *name, bool value)
{
  // Booleans are stored as integer properties holding 0 or 1.
  wm_keymap_item_int_set(kmi, name, value ? 1 : 0);
}

wmKeyMapItem *WM_keymap_item_add_menu(wmKeyMap *keymap, const char *menu, int type, int val,
                                      int modifier, int keymodifier)
{
  wmKeyMapItem *kmi =
      WM_keymap_item_add(keymap, "WM_OT_call_menu", type, val, modifier, keymodifier);
  // The same operator opens the various menus, so the property tells which one.
  wm_keymap_item_string_set(kmi, "name", menu);
  return kmi;
}

void WM_keymap_item_delete(wmKeyMap *keymap, wmKeyMapItem *kmi)
{
  // An item that belongs to another keymap, or has already been removed, is left alone.
  if (QVI_list_index_of(&keymap->items, kmi) == -1) {
    return;
  }
  QVI_list_unlink(&keymap->items, kmi);
  wm_keymap_item_properties_free(kmi);
  QKE_id_data_block_freed(nullptr, kmi);
  MEM_free_block(kmi);
  WM_keymap_items_changed(keymap);
}

wmKeyMapItem *WM_keymap_item_find_by_id(wmKeyMap *keymap, int id)
{
  for (auto *kmi = static_cast<wmKeyMapItem *>(keymap->items.first); kmi; kmi = kmi->next) {
    // Ids start at 1 in a configuration's keymap; looking for 0 finds the first unnumbered item,
    // if there is one.
    if (kmi->id == id) {
      return kmi;
    }
  }
  return nullptr;
}

// Gives the user keymaps' items their operator properties. Modal items are skipped because they
// carry a propvalue instead of an operator.
void WM_keymaps_user_sanitize(void)
{
  WM_keymap_items_changed(nullptr);
  for (auto *keymap = static_cast<wmKeyMap *>(QKE_userdef.keymaps.first); keymap;
       keymap = keymap->next) {
    if (keymap->flag & KEYMAP_MODAL) {
      continue;
    }
    for (auto *kmi = static_cast<wmKeyMapItem *>(keymap->items.first); kmi; kmi = kmi->next) {
      wm_keymap_item_properties_make(kmi);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Modal keymaps                                                           */

wmKeyMap *WM_modal_keymap_ensure(wmKeyConfig *keyconf, const char *name,
                                 const EnumPropertyItem *items)
{
  wmKeyMap *keymap = WM_keymap_ensure(keyconf, name, 0, 0);
  keymap->flag |= KEYMAP_MODAL;
  // Set on each call, also for a keymap that exists already. The array is borrowed, not copied, so
  // it must outlive the keymap.
  keymap->modal_items = items;
  return keymap;
}

// Ignores space and region, and passes over an ordinary keymap of the same name.
wmKeyMap *WM_modal_keymap_find_by_name(wmKeyConfig *keyconf, const char *name)
{
  for (auto *keymap = static_cast<wmKeyMap *>(keyconf->keymaps.first); keymap;
       keymap = keymap->next) {
    if ((keymap->flag & KEYMAP_MODAL) && wm_name_equal(keymap->idname, name)) {
      return keymap;
    }
  }
  return nullptr;
}

wmKeyMapItem *WM_modal_keymap_item_add(wmKeyMap *keymap, int type, int val, int modifier,
                                       int keymodifier, int value)
{
  wmKeyMapItem *kmi = wm_keymap_item_new(keymap);
  wm_keymap_item_event_set(kmi, type, val, modifier, keymodifier);
  // The value stands in for an operator, so idname stays empty and no properties are made.
  kmi->propvalue = static_cast<short>(value);
  wm_keymap_item_id_assign(keymap, kmi);
  return kmi;
}

void modalkeymap_assign(wmKeyMap *keymap, const char *opname)
{
  wmOperatorType *ot = WM_operatortype_lookup_silent(opname);
  // An unregistered operator is reported and nothing is assigned, so operator types must be
  // registered before this call.
  if (!ot) {
    printf("error: modalkeymap_assign, unknown operator %s\n", opname);
    return;
  }
  ot->modal_keymap = keymap;
}

/* ---------------------------------------------------------------------- */
/* The keymap in force and the user list                                   */

static wmKeyConfig *wm_keyconfig_active(wmWindowManager *wm)
{
  // Null when the preferences name a configuration this window manager does not have; callers then
  // fall back to the default.
  return WM_keyconfig_find(&wm->keyconfigs, QKE_userdef.keyconfigstr);
}

wmKeyMap *WM_keymap_lookup_active(bContext *C, const char *name, int spaceid, int regionid)
{
  // Checked before the window manager is needed, so a user keymap is found even without one.
  if (wmKeyMap *keymap = wm_keymap_list_find(&QKE_userdef.keymaps, name, spaceid, regionid)) {
    return keymap;
  }
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return nullptr;
  }
  if (wmKeyConfig *active = wm_keyconfig_active(wm)) {
    if (wmKeyMap *keymap = wm_keymap_list_find(&active->keymaps, name, spaceid, regionid)) {
      return keymap;
    }
  }
  return wm->defaultconf ?
             wm_keymap_list_find(&wm->defaultconf->keymaps, name, spaceid, regionid) :
             nullptr;
}

// Copies the two pointers that a user copy starts without: the poll function and the modal item
// table. Both remain owned by others.
static void wm_keymap_runtime_take(wmKeyMap *to, const wmKeyMap *from)
{
  to->poll = from->poll;
  to->modal_items = from->modal_items;
}

// Finds the version that replaces a given keymap: the user's, else the active configuration's,
// else the keymap itself, so the result is not null for a valid argument. The replacement takes
// over the poll and modal table of the keymap passed in.
wmKeyMap *WM_keymap_resolve_active(wmWindowManager *wm, wmKeyMap *keymap)
{
  if (wmKeyMap *user = wm_keymap_list_find(&QKE_userdef.keymaps, keymap->idname, keymap->spaceid,
                                           keymap->regionid)) {
    wm_keymap_runtime_take(user, keymap);
    return user;
  }
  wmKeyConfig *active = wm ? wm_keyconfig_active(wm) : nullptr;
  // When the active configuration is the default one, no search is made and the keymap passed in
  // is used.
  if (active && active != wm->defaultconf) {
    if (wmKeyMap *found = wm_keymap_list_find(&active->keymaps, keymap->idname, keymap->spaceid,
                                              keymap->regionid)) {
      if (found != keymap) {
        wm_keymap_runtime_take(found, keymap);
      }
      return found;
    }
  }
  return keymap;
}

/* The keymap of keymap's name, space and region in the active configuration, else in the
 * default one. */
static wmKeyMap *wm_keymap_configured(wmWindowManager *wm, const wmKeyMap *keymap)
{
  wmKeyMap *found = nullptr;
  if (wmKeyConfig *active = wm_keyconfig_active(wm)) {
    found = wm_keymap_list_find(&active->keymaps, keymap->idname, keymap->spaceid,
                                keymap->regionid);
  }
  if (!found && wm->defaultconf) {
    found = wm_keymap_list_find(&wm->defaultconf->keymaps, keymap->idname, keymap->spaceid,
                                keymap->regionid);
  }
  return found;
}

// Refreshes a user keymap's poll and modal table from the configurations; if neither has a
// matching keymap, the fields are left as they were and the result is false.
bool WM_keymap_user_poll_copy(wmWindowManager *wm, wmKeyMap *keymap)
{
  wmKeyMap *source = wm_keymap_configured(wm, keymap);
  if (!source) {
    return false;
  }
  wm_keymap_runtime_take(keymap, source);
  return true;
}

static wmKeyMapItem *wm_keymap_item_copy_for_user(const wmKeyMapItem *kmi)
{
  auto *copy =
      static_cast<wmKeyMapItem *>(MEM_alloc_block(sizeof(wmKeyMapItem), "keymap entry"));
  *copy = *kmi;
  // The plain struct copy shares pointers with the original. The links are reset here, and the
  // properties and ptr are replaced below so that freeing either item leaves the other intact. The
  // id is kept, so the copy can be traced to its default.
  copy->next = copy->prev = nullptr;
  copy->properties = kmi->properties ? IDP_duplicate(kmi->properties) : nullptr;
  copy->ptr =
      static_cast<PointerRNA *>(MEM_alloc_block_zeroed(sizeof(PointerRNA), "UserKeyMapItemPtr"));
  WM_op_properties_pointer_make(copy->ptr, copy->idname);
  // Both fields must refer to the same group, since it is released through ptr.
  copy->ptr->data = copy->properties;
  return copy;
}

wmKeyMap *WM_keymap_copy_to_user_list(wmKeyMap *keymap)
{
  wmKeyMap *user = wm_keymap_list_find(&QKE_userdef.keymaps, keymap->idname, keymap->spaceid,
                                       keymap->regionid);
  if (user) {
    // The keymap struct is kept and only its items are replaced, so pointers to the user keymap
    // stay valid.
    WM_keymap_items_clear(user);
  }
  else {
    user = static_cast<wmKeyMap *>(MEM_alloc_block(sizeof(wmKeyMap), "keymap list"));
    *user = *keymap;
    user->next = user->prev = nullptr;
    // The struct copy brought along the source's list head; without this reset the new items would
    // be appended to the source's own list.
    user->items = {nullptr, nullptr};
    // Stops later additions from drawing ids that could match a default item.
    user->flag |= KEYMAP_USER;
    user->poll = nullptr;
    user->modal_items = nullptr;
    QVI_list_push_back(&QKE_userdef.keymaps, user);
  }
  for (auto *kmi = static_cast<wmKeyMapItem *>(keymap->items.first); kmi; kmi = kmi->next) {
    QVI_list_push_back(&user->items, wm_keymap_item_copy_for_user(kmi));
    // Cleared after copying, so the user's item keeps the expanded state and the original is
    // folded.
    kmi->flag &= ~KMI_EXPANDED;
  }
  WM_keymap_items_changed(user);
  return user;
}

// Deletes the user copy, after which lookups reach the configurations again. The argument may be
// that very copy, so the caller must not use it afterwards.
void WM_keymap_reset_to_default(wmKeyMap *keymap)
{
  wmKeyMap *user = wm_keymap_list_find(&QKE_userdef.keymaps, keymap->idname, keymap->spaceid,
                                       keymap->regionid);
  if (!user) {
    return;
  }
  WM_keymap_items_clear(user);
  QVI_list_unlink(&QKE_userdef.keymaps, user);
  MEM_free_block(user);
}

void WM_keymap_item_reset_to_default(bContext *C, wmKeyMap *keymap, wmKeyMapItem *kmi)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return;
  }
  // Searches the configurations only; the user list would return the edited keymap itself.
  wmKeyMap *defaults = wm_keymap_configured(wm, keymap);
  wmKeyMapItem *orig = defaults ? WM_keymap_item_find_by_id(defaults, kmi->id) : nullptr;
  // Nothing to restore for an item without a counterpart, or when it is the default item already.
  if (!orig || orig == kmi) {
    return;
  }
  if (!wm_name_equal(kmi->idname, orig->idname)) {
    QVI_str_copy_bounded(kmi->idname, orig->idname, sizeof(kmi->idname));
    // Done after the name changes, so the properties are rebuilt for the restored operator before
    // its values are copied in.
    WM_keymap_item_properties_reset(kmi);
  }
  if (orig->properties) {
    if (kmi->properties) {
      IDP_free_property(kmi->properties);
    }
    kmi->properties = IDP_duplicate(orig->properties);
    if (kmi->ptr) {
      // The old group has just been freed, so ptr must be pointed at the duplicate.
      kmi->ptr->data = kmi->properties;
    }
  }
  kmi->propvalue = orig->propvalue;
  kmi->type = orig->type;
  kmi->val = orig->val;
  kmi->shift = orig->shift;
  kmi->ctrl = orig->ctrl;
  kmi->alt = orig->alt;
  kmi->oskey = orig->oskey;
  kmi->keymodifier = orig->keymodifier;
  kmi->maptype = orig->maptype;
  // The event code may have changed, and the cached index sorts items by it.
  WM_keymap_items_changed(keymap);
}

/* ---------------------------------------------------------------------- */
/* Start-up: filling the default configuration                             */

void wm_keymaps_fill(bContext *C)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm || !wm->defaultconf) {
    return;
  }
  wm_window_keymap(wm->defaultconf);
  wm_gesture_keymaps(wm->defaultconf);
  ED_spacetypes_keymaps_define(wm->defaultconf);
  // Runs once the configuration is filled: the user items get their properties, then the loop
  // copies poll functions from the keymaps defined above.
  WM_keymaps_user_sanitize();
  for (auto *keymap = static_cast<wmKeyMap *>(QKE_userdef.keymaps.first); keymap;
       keymap = keymap->next) {
    WM_keymap_user_poll_copy(wm, keymap);
  }
}

/* The event pass has no context at hand: the window manager is the main database's first. */
wmKeyMap *wm_keymap_active_in_main(wmKeyMap *keymap)
{
  Main *bmain = QKE_globals.main;
  // Without a main database the window manager is null, and WM_keymap_resolve_active then checks
  // the user list alone.
  wmWindowManager *wm = bmain ? static_cast<wmWindowManager *>(bmain->window_managers.first) : nullptr;
  return WM_keymap_resolve_active(wm, keymap);
}

/* The user preferences' keymaps are freed by the kernel; their items are this module's. */
static void wm_hook_keymap_free(void *keymap)
{
  WM_keymap_items_clear(static_cast<wmKeyMap *>(keymap));
}

void wm_keymap_hooks_install(void)
{
  // A hook that is already set is left in place.
  if (!QVO_keymap_free_hook) {
    QVO_keymap_free_hook = wm_hook_keymap_free;
  }
}
