/* Key configurations, keymaps and their items: building them, the user's edited copies, the
 * keymap in force for a name, modal keymaps, and which key runs an operator. Main thread only. */
#pragma once

#include "windowmanager_types.h"

struct EnumPropertyItem;
struct IDProperty;
struct ListBase;
struct bContext;
struct wmWindow;
struct wmWindowManager;

/* Modifiers argument of the item adders. */
#define KM_ANY -1
#define KM_SHIFT 1
#define KM_CTRL 2
#define KM_ALT 4
#define KM_OSKEY 8
#define KM_SHIFT2 16
#define KM_CTRL2 32
#define KM_ALT2 64
#define KM_OSKEY2 128

wmKeyConfig *WM_keyconfig_create(wmWindowManager *wm, const char *name);
wmKeyConfig *WM_keyconfig_create_user(wmWindowManager *wm, const char *name);
wmKeyConfig *WM_keyconfig_find(ListBase *keyconfigs, const char *name);
void WM_keyconfig_delete(wmWindowManager *wm, wmKeyConfig *keyconf);
void WM_keyconfig_destroy(wmKeyConfig *keyconf);

wmKeyMap *WM_keymap_ensure(wmKeyConfig *keyconf, const char *name, int spaceid, int regionid);
wmKeyMapItem *WM_keymap_item_add(wmKeyMap *keymap, const char *idname, int type, int val,
                                 int modifier, int keymodifier);
wmKeyMapItem *WM_keymap_item_ensure(wmKeyMap *keymap, const char *idname, int type, int val,
                                    int modifier, int keymodifier);
wmKeyMapItem *WM_keymap_item_add_menu(wmKeyMap *keymap, const char *menu, int type, int val,
                                      int modifier, int keymodifier);
void WM_keymap_item_delete(wmKeyMap *keymap, wmKeyMapItem *kmi);
void WM_keymap_items_clear(wmKeyMap *keymap);
wmKeyMapItem *WM_keymap_item_find_by_id(wmKeyMap *keymap, int id);
void WM_keymaps_user_sanitize(void);

wmKeyMap *WM_modal_keymap_ensure(wmKeyConfig *keyconf, const char *name,
                                 const EnumPropertyItem *items);
wmKeyMap *WM_modal_keymap_find_by_name(wmKeyConfig *keyconf, const char *name);
wmKeyMapItem *WM_modal_keymap_item_add(wmKeyMap *keymap, int type, int val, int modifier,
                                       int keymodifier, int value);
void modalkeymap_assign(wmKeyMap *keymap, const char *opname);

wmKeyMap *WM_keymap_lookup_active(bContext *C, const char *name, int spaceid, int regionid);
wmKeyMap *WM_keymap_resolve_active(wmWindowManager *wm, wmKeyMap *keymap);
bool WM_keymap_user_poll_copy(wmWindowManager *wm, wmKeyMap *keymap);
wmKeyMap *WM_keymap_copy_to_user_list(wmKeyMap *keymap);
void WM_keymap_reset_to_default(wmKeyMap *keymap);
void WM_keymap_item_reset_to_default(bContext *C, wmKeyMap *keymap, wmKeyMapItem *kmi);

/* The keymap in force for an operator, looked up by its identifier's module; null when none. */
wmKeyMap *WM_keymap_from_opname(bContext *C, const char *idname);
/* The UI name of an event type in the event-type enumeration, "" when it has none. */
const char *WM_event_type_name(int type);
/* The event-type enumeration: items and separators, terminated. */
extern const EnumPropertyItem *const WM_event_type_items;
/* "Shift Ctrl A" and the like, within len bytes; returns buffer. */
char *WM_keymap_item_to_text(const wmKeyMapItem *kmi, char *buffer, int len);
bool WM_keymap_item_same_binding(const wmKeyMapItem *a, const wmKeyMapItem *b);

/* The text of the key that runs the operator, in buffer; null when no key does. */
char *WM_operator_shortcut_text(bContext *C, const char *idname, int opcontext,
                                IDProperty *properties, char *buffer, int len);
/* The id of that item, 0 when none; hotkey: keyboard and mouse-button items only. */
int WM_operator_shortcut_id(bContext *C, const char *idname, int opcontext,
                            IDProperty *properties, bool hotkey, wmKeyMap **r_keymap);

/* Item settings written into the properties group by name. */
void wm_keymap_item_string_set(wmKeyMapItem *kmi, const char *name, const char *value);
void wm_keymap_item_boolean_set(wmKeyMapItem *kmi, const char *name, bool value);
void wm_keymap_item_int_set(wmKeyMapItem *kmi, const char *name, int value);
void wm_keymap_item_float_set(wmKeyMapItem *kmi, const char *name, float value);

/* The "Window" keymap of the default configuration. */
void wm_window_keymap(wmKeyConfig *keyconf);
/* Call after changing a keymap's items other than through the calls above (and before freeing
 * a keymap that was matched against): the event pass's index of items by event code is then
 * rebuilt. */
void WM_keymap_items_changed(const wmKeyMap *keymap);
/* The items of keymap that can match event_type, in keymap order, in *r_items; their number.
 * Valid until a keymap changes. */
int wm_keymap_candidates(const wmKeyMap *keymap, int event_type, wmKeyMapItem *const **r_items);
/* Advances whenever any keymap changes. */
unsigned long long wm_keymaps_generation_get(void);

/* The "Window", "Screen" and "Screen Editing" handlers every window gets. */
void wm_window_keymap_handlers_add(wmWindowManager *wm, wmWindow *win);
/* Moves the configurations the user or a script made (user-defined ones) from one window manager
 * to another, as a document read replaces the window manager; the default configuration stays
 * behind, to be built again, and so does one whose name to already holds. */
void wm_keyconfigs_user_move(wmWindowManager *from, wmWindowManager *to);
/* Fills wm's default configuration: the window manager's, the editors' and the user's maps. */
void wm_keymaps_fill(bContext *C);
/* The version of keymap in force (user-edited first) in the main database's window manager;
 * the event pass has no context at hand. */
wmKeyMap *wm_keymap_active_in_main(wmKeyMap *keymap);
/* Fills the key-configuration slots of the module hooks and the event pass's keymap lookup. */
void wm_keymap_hooks_install(void);
