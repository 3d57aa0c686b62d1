/* What the data-access layer needs of modules built after it, as named hook slots those modules
 * fill at start-up. Main thread only. */
#pragma once

#include "RNA_notifier.h"

struct EditMesh;
struct MTFace;
struct Mesh;
struct MenuType;
struct ModifierData;
struct Object;
struct ReportList;
struct Scene;
struct bDeformGroup;
struct ID;
struct Material;
struct Tex;
struct bNodeTree;
struct bContext;
struct wmKeyConfig;
struct wmKeyMap;
struct wmKeyMapItem;
struct wmWindowManager;
struct Main;
struct MethodParameterList;
struct MethodRNA;
struct PointerRNA;
struct StructRNA;

struct RNA_ServiceHooks {
  /* Window manager: operator identifiers between the internal ("UI_OT_eyedropper") and the
   * script form ("ui.eyedropper"), 64 bytes out. Unset: identifiers are shown as stored. */
  void (*opname_to_script_form)(char *out, const char *idname);
  void (*opname_from_script_form)(char *out, const char *name);
  /* Window manager: the UI name of the operator type idname, null when there is none. */
  const char *(*operator_ui_name)(const char *idname);
  /* Window manager: a key map item's properties made anew for its operator. Unset: kept. */
  void (*keymap_item_properties_reset)(wmKeyMapItem *kmi);
  /* Window manager: the menu-type registry. lookup is quiet (null when absent); add takes the
   * type over; remove unlinks and frees it. Unset: script menus cannot register. */
  MenuType *(*menutype_lookup)(const char *idname);
  void (*menutype_add)(MenuType *mt);
  void (*menutype_remove)(MenuType *mt);
  /* Window manager: the key maps. modifier is -1 (any) or the sum of shift 1, ctrl 2, alt 4,
   * oskey 8. user_poll_copy gives a user-defined keymap the poll and modal items of its system
   * keymap (false when there is none). Unset: the methods that need them do nothing. */
  wmKeyMap *(*keymap_ensure)(wmKeyConfig *keyconf, const char *name, int spaceid, int regionid);
  wmKeyMap *(*modal_keymap_ensure)(wmKeyConfig *keyconf, const char *name);
  wmKeyMapItem *(*keymap_item_add)(wmKeyMap *keymap, const char *idname, int type, int val,
                                   int modifier, int keymodifier);
  wmKeyMapItem *(*modal_keymap_item_add)(wmKeyMap *keymap, int type, int val, int modifier,
                                         int keymodifier, int value);
  void (*keymap_item_delete)(wmKeyMap *keymap, wmKeyMapItem *kmi);
  bool (*keymap_user_poll_copy)(wmWindowManager *wm, wmKeyMap *keymap);
  wmKeyMap *(*keymap_copy_to_user)(wmKeyMap *keymap);
  void (*keymap_reset_to_default)(wmKeyMap *keymap);
  bool (*keymap_item_same_binding)(const wmKeyMapItem *a, const wmKeyMapItem *b);
  /* Window manager: operator types from script classes. operator_register makes one from the
   * class data (validated on a template operator of type base) and returns its new struct type,
   * null with a report when refused; operator_unregister removes the type of a struct type made
   * so. Unset: script operators cannot register. */
  StructRNA *(*operator_register)(Main *main, ReportList *reports, StructRNA *base, void *data,
                                  const char *identifier,
                                  int (*validate)(PointerRNA *, void *, int *),
                                  int (*call)(PointerRNA *, MethodRNA *, MethodParameterList *),
                                  void (*free_fn)(void *));
  void (*operator_unregister)(Main *main, StructRNA *type);
  /* Window manager: the texts of an operator's type (0 identifier, 1 UI name, 2 description);
   * set writes only into a type being registered. Unset: empty, not written. */
  const char *(*operator_text_get)(void *op, int field);
  void (*operator_text_set)(void *op, int field, const char *value);
  /* Window manager: an operator type's option flags, and the struct type an operator is seen as
   * (its script class's type, else null). */
  int (*operator_options_get)(void *op);
  void (*operator_options_set)(void *op, int value);
  StructRNA *(*operator_refine)(void *op);
  /* Window manager: the operator's input properties (its type's property struct over its
   * group); an empty pointer when there are none. */
  PointerRNA (*operator_properties)(void *op);
};

extern RNA_ServiceHooks RNA_service_hooks;
