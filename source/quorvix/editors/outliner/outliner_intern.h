/* The outliner's runtime rows, the store utilities, the element expansion and the tree build.
 * Main thread. */
#pragma once

#include "QKE_rna_pointer.h"

#include <string>

#include "listbase_types.h"
#include "outliner_types.h"

struct ID;
struct Main;
struct Scene;
struct Sequence;
struct bArmature;
struct Bone;

/* Geometry of the rows in view pixels. */
#define OUTLINER_ROW_HEIGHT 19
#define OUTLINER_INDENT 18

/* SpaceOops.search_flags */
#define OUTLINER_MATCH_CASE 1
#define OUTLINER_MATCH_COMPLETE 2
/* SpaceOops.flag */
#define OUTLINER_HIDE_RESTRICT 4

/* SpaceOops.outlinevis */
enum {
  OUTLINER_ALL_SCENES = 0,
  OUTLINER_CURRENT_SCENE = 1,
  OUTLINER_VISIBLE_LAYERS = 2,
  OUTLINER_SELECTED = 3,
  OUTLINER_ACTIVE = 4,
  OUTLINER_SAME_TYPES = 5,
  OUTLINER_GROUPS = 6,
  OUTLINER_LIBRARIES = 7,
  OUTLINER_SEQUENCE = 10,
  OUTLINER_DATABLOCKS = 11,
  OUTLINER_USER_PREFERENCES = 12,
  OUTLINER_KEYMAPS = 13,
};

/* TreeStoreElem.type */
enum {
  OE_ID = 0,
  OE_NLA_BASE = 1,
  OE_NLA_ACTION = 2,
  OE_DEFGROUP_BASE = 3,
  OE_DEFGROUP = 4,
  OE_BONE = 5,
  OE_EBONE = 6,
  OE_CONSTRAINT_BASE = 7,
  OE_CONSTRAINT = 8,
  OE_MODIFIER_BASE = 9,
  OE_MODIFIER = 10,
  OE_LINKED_OB = 11,
  OE_POSE_BASE = 13,
  OE_POSE_CHANNEL = 14,
  OE_ANIM_DATA = 15,
  OE_DRIVER_BASE = 16,
  OE_PROXY = 18,
  OE_R_LAYER_BASE = 19,
  OE_R_LAYER = 20,
  OE_R_PASS = 21,
  OE_LINKED_MAT = 22,
  OE_LINKED_LAMP = 23,
  OE_POSEGRP_BASE = 24,
  OE_POSEGRP = 25,
  OE_SEQUENCE = 26,
  OE_SEQ_STRIP = 27,
  OE_SEQUENCE_DUP = 28,
  OE_LINKED_PSYS = 29,
  OE_RNA_STRUCT = 30,
  OE_RNA_PROPERTY = 31,
  OE_RNA_ARRAY_ELEM = 32,
  OE_NLA_TRACK = 33,
  OE_KEYMAP = 34,
  OE_KEYMAP_ITEM = 35,
};

/* TreeElem.flag */
#define ELEM_ACTIVE_DRAWN 1
#define ELEM_IN_ICON_ROW 2
#define ELEM_HIDDEN_CHILDREN 4
#define ELEM_OWNS_NAME 8

/* One row of the runtime tree ("tree elem"), owned by the list it sits in. */
struct TreeElem {
  TreeElem *next, *prev;
  TreeElem *parent;
  ListBase subtree;
  float xs, ys;
  int store_index;
  short flag, index, idcode, xend;
  char *name;
  void *directdata;
  PointerRNA rnaptr; /* data-access rows: the struct the row shows */
};

/* ---- store ---- */

/* The store element of te; null when te has none (never for a built tree). */
TreeStoreElem *outliner_store_elem(const SpaceOops *soops, const TreeElem *te);
void outliner_store_find_or_add(SpaceOops *soops, int type, TreeElem *te, void *owner, int nr);
void outliner_store_clean(SpaceOops *soops);
/* A store read from a document whose counts do not fit its array is reset to empty. */
void outliner_store_validate(SpaceOops *soops);
/* Frees the store's array and the store. */
void outliner_store_free(SpaceOops *soops);

/* ---- tree utilities ---- */

void outliner_tree_free(ListBase *list);
/* Frees one element that is already unlinked: its subtree, its owned name, itself. */
void outliner_element_free(TreeElem *te);
void outliner_rows_height(const SpaceOops *soops, const ListBase *list, int *h);
void outliner_rows_width(const SpaceOops *soops, const ListBase *list, int *w, int startx);
TreeElem *outliner_find_by_store_index(const ListBase *list, int store_index);
TreeElem *outliner_find_for_store_elem(const SpaceOops *soops, const TreeStoreElem *tse);
ID *outliner_find_ancestor_id(const SpaceOops *soops, const TreeElem *te, short idcode);
int outliner_max_depth(const SpaceOops *soops, const ListBase *list, int depth);
int outliner_flag_depth(const SpaceOops *soops, const ListBase *list, short flag, int level);
void outliner_flag_set_all(const SpaceOops *soops, const ListBase *list, short flag, bool set);
/* The first row, te or below it depth first (collapsed or not), whose row holds view y. */
TreeElem *outliner_row_at(TreeElem *te, float y);
/* The element's closed bit, read through the store. */
bool outliner_element_closed(const SpaceOops *soops, const TreeElem *te);

/* ---- elements ---- */

TreeElem *outliner_element_add(SpaceOops *soops, ListBase *lb, void *owner, TreeElem *parent,
                               int type, int index);
void outliner_scene_contents_add(SpaceOops *soops, ListBase *lb, Scene *sce, TreeElem *parent);
struct SceneRenderLayer;
void outliner_render_passes_add(TreeElem *tenla, SpaceOops *soops, Scene *sce,
                                SceneRenderLayer *srl);
void outliner_bone_add(SpaceOops *soops, ListBase *lb, bArmature *arm, Bone *bone,
                       TreeElem *parent, int *counter);

/* The script form of an operator identifier, at most 63 characters. */
std::string outliner_operator_script_name(const char *idname);

/* The object elements of the running build: objects find their rows here. */
TreeElem *outliner_build_object_element(const void *ob);
void outliner_build_object_element_set(const void *ob, TreeElem *te);
void outliner_build_objects_forget(void);
void outliner_build_object_forget(const void *ob);

/* ---- building ---- */

void outliner_tree_rebuild(SpaceOops *soops, Main *mainvar, Scene *scene);
void outliner_objects_nest_by_parent(SpaceOops *soops, ListBase *lb);
int outliner_sequence_dup_state(const Sequence *seq);
void outliner_sequence_dups_add(SpaceOops *soops, Sequence *seq, TreeElem *group, int index);
void outliner_tree_sort(SpaceOops *soops, ListBase *lb);
bool outliner_tree_filter(SpaceOops *soops, ListBase *lb);
bool outliner_name_matches(const TreeElem *te, const char *filter, int search_flags);

/* The "DATABLOCKS", "USER_PREFERENCES" and "KEYMAPS" views. */
void outliner_build_data_views(SpaceOops *soops, Main *mainvar, bool first_build);

struct View2D;
/* Writes every row's position (xs, ys, xend), highlight and icon-row flags top down from y,
 * whether in view or not, and with draw draws the rows; rows out of view keep xend at xs. */
void outliner_tree_layout(SpaceOops *soops, Scene *scene, const View2D *v2d, ListBase *lb, int x,
                          int *y, bool draw);
/* The view's total size for the tree: rows plus margin high; as wide as the widest row and the
 * restriction columns, or the value column (r_column, else 0) and its buttons in the
 * data-access and key-map views. */
void outliner_view_size(const SpaceOops *soops, int *r_width, int *r_height, int *r_column);

/* ---- clicks and activation ---- */

struct ARegion;
struct bContext;
struct wmOperatorType;

/* Selecting state of outliner_row_select_toggle. */
enum { OUTLINER_SELECT_UNDECIDED = -1, OUTLINER_SELECT_OFF = 0, OUTLINER_SELECT_ON = 1 };

/* Activation modes: 0 tests only, 1 sets, 2 sets extending the selection. The context may be
 * null: then nothing that needs a window (scene switch, mode changes, notifiers) happens. */
void outliner_activate_object(bContext *C, Scene *scene, SpaceOops *soops, TreeElem *te,
                              int mode);
int outliner_id_activate(bContext *C, Scene *scene, SpaceOops *soops, TreeElem *te, int mode);
int outliner_element_activate(bContext *C, Scene *scene, SpaceOops *soops, TreeElem *te,
                              TreeStoreElem *tselem, int mode);
/* 1 when the click at mval (view coordinates) on te or its children was handled. */
int outliner_item_activate_at(bContext *C, Scene *scene, ARegion *region, SpaceOops *soops,
                              TreeElem *te, int extend, const float mval[2]);
void outliner_row_select_toggle(SpaceOops *soops, ListBase *lb, int *row, int *state);

void OUTLINER_OT_item_activate(wmOperatorType *ot);

/* ---- drawing ---- */

/* The icon of a row (0: none). */
int outliner_element_icon(const SpaceOops *soops, const TreeElem *te);

/* How a row is highlighted behind its icon. */
enum OutlinerHighlight {
  OUTLINER_HIGHLIGHT_NONE,
  OUTLINER_HIGHLIGHT_SCENE,         /* white: the current scene */
  OUTLINER_HIGHLIGHT_OBJECT_ACTIVE, /* the 3D view's active colour */
  OUTLINER_HIGHLIGHT_OBJECT_SELECTED, /* the 3D view's select colour */
  OUTLINER_HIGHLIGHT_EDIT_DATA,     /* white: the edit object's data */
  OUTLINER_HIGHLIGHT_DATA,          /* (220, 220, 255): active by the activation test */
};
/* The highlight of te and its colour (alpha 100); r_active_selected tells the name to use the
 * highlighted text colour. */
int outliner_element_highlight(Scene *scene, SpaceOops *soops, TreeElem *te,
                               unsigned char r_color[4], bool *r_active_selected);

/* ---- operators: shared ---- */

struct uiBlock;
struct Object;
struct Base;

/* Names the operator type, with the poll that wants an outliner area. */
void outliner_operator_define(wmOperatorType *ot, const char *idname, const char *ui_name,
                              const char *tip, short flag);
/* The context's space when it is an outliner, else null. */
SpaceOops *outliner_space_of(const bContext *C);
struct wmEvent;
/* Where an event lands in the context's outliner: its space, region and view position. */
struct OutlinerClick {
  SpaceOops *soops;
  ARegion *region;
  float mval[2];
};
/* False without an outliner space and region in the context. */
bool outliner_click_of(bContext *C, const wmEvent *event, OutlinerClick *r_click);
/* Through the context when there is one, else queued globally. */
void outliner_notify(bContext *C, unsigned code, void *reference);
/* Whether te's row lies in the visible part of the view (with a row's margin below). */
bool outliner_row_in_view(const View2D *v2d, const TreeElem *te);

/* ---- expand, select-all and view ---- */

int outliner_item_openclose_at(SpaceOops *soops, TreeElem *te, bool all, const float mval[2]);
void outliner_open_by_depth(SpaceOops *soops, ListBase *lb, int depth, int limit, bool open);
void outliner_show_one_level(SpaceOops *soops, bool open);
bool outliner_has_object_descendant(const SpaceOops *soops, const ListBase *lb);
void outliner_open_hierarchy(SpaceOops *soops, ListBase *lb, const Scene *scene);
TreeElem *outliner_find_object_element(const SpaceOops *soops, const ListBase *lb,
                                       const Object *ob);
/* Moves the visible rectangle so that te's row is centred vertically and starts at its x. */
void outliner_view_center_on(View2D *v2d, const TreeElem *te);

void OUTLINER_OT_item_openclose(wmOperatorType *ot);
void OUTLINER_OT_expanded_toggle(wmOperatorType *ot);
void OUTLINER_OT_show_one_level(wmOperatorType *ot);
void OUTLINER_OT_show_hierarchy(wmOperatorType *ot);
void OUTLINER_OT_selected_toggle(wmOperatorType *ot);
void OUTLINER_OT_show_active(wmOperatorType *ot);

/* ---- restriction columns and toggles ---- */

typedef void (*OutlinerObjectFunc)(bContext *C, Scene *scene, TreeElem *te,
                                   TreeStoreElem *tselem);
void outliner_restrict_buttons_draw(uiBlock *block, Scene *scene, ARegion *region,
                                    SpaceOops *soops, ListBase *lb);
void outliner_restrict_view_changed(bContext *C, Scene *scene, Object *ob);
void outliner_restrict_select_changed(bContext *C, Scene *scene, Object *ob);
void outliner_restrict_render_changed(bContext *C, Scene *scene, Object *ob);
void outliner_render_layer_toggled(bContext *C, Scene *scene);
void outliner_modifier_toggled(bContext *C, Scene *scene, Object *ob);
void outliner_bone_toggled(bContext *C);
/* Every selected object row of lb and its open subtrees, switching to the row's scene first. */
void outliner_selected_objects_apply(bContext *C, Scene *scene, SpaceOops *soops, ListBase *lb,
                                     OutlinerObjectFunc func);
/* The base of an object row: the row's own, else the object's base in scene (null: none). */
Base *outliner_object_row_base(Scene *scene, TreeElem *te, TreeStoreElem *tselem);
void outliner_object_restrict_flip(bContext *C, Scene *scene, TreeElem *te,
                                   TreeStoreElem *tselem, short bit);

void OUTLINER_OT_visibility_toggle(wmOperatorType *ot);
void OUTLINER_OT_selectability_toggle(wmOperatorType *ot);
void OUTLINER_OT_renderability_toggle(wmOperatorType *ot);

/* ---- renaming ---- */

bool outliner_row_renamable(const SpaceOops *soops, const TreeElem *te);
int outliner_item_rename_at(bContext *C, ARegion *region, SpaceOops *soops, TreeElem *te,
                            const float mval[2]);
/* The longest name the row's field takes, terminator included. */
int outliner_rename_field_length(const SpaceOops *soops, const TreeElem *te);
/* The text width + 10, at least 110. */
int outliner_rename_field_width(const char *name);
void outliner_rename_buttons_draw(bContext *C, uiBlock *block, ARegion *region, SpaceOops *soops,
                                  ListBase *lb);
void outliner_rename_done(bContext *C, TreeStoreElem *tselem, const char *old_name);
/* Drops a UTF-8 sequence cut short at the end of name. */
void outliner_name_utf8_trim(char *name);

void OUTLINER_OT_item_rename(wmOperatorType *ot);

/* ---- operation menus ---- */

struct OutlinerSelectionLevels {
  int scenelevel = 0, objectlevel = 0;
  int idlevel = 0;   /* the code of the selected data blocks, -1 when mixed */
  int datalevel = 0; /* the store type of other selected rows, -1 when mixed */
};
typedef void (*OutlinerIdFunc)(bContext *C, Scene *scene, TreeElem *te, TreeStoreElem *parent,
                               TreeStoreElem *tselem);
typedef void (*OutlinerDataFunc)(int value, TreeElem *te, TreeStoreElem *tselem);
void outliner_selected_ids_apply(bContext *C, Scene *scene, SpaceOops *soops, ListBase *lb,
                                 OutlinerIdFunc func);
void outliner_selected_data_apply(SpaceOops *soops, short type, int value, ListBase *lb,
                                  OutlinerDataFunc func);
void outliner_selection_levels(const SpaceOops *soops, const ListBase *lb,
                               OutlinerSelectionLevels *levels);
/* The menu operator the levels call for, or null. */
const char *outliner_operation_menu_for(const OutlinerSelectionLevels &levels);
int outliner_operation_at(bContext *C, ARegion *region, SpaceOops *soops, TreeElem *te,
                          const float mval[2]);

void OUTLINER_OT_operation(wmOperatorType *ot);
void OUTLINER_OT_object_operation(wmOperatorType *ot);
void OUTLINER_OT_group_operation(wmOperatorType *ot);
void OUTLINER_OT_id_operation(wmOperatorType *ot);
void OUTLINER_OT_data_operation(wmOperatorType *ot);

/* ---- drivers and keying sets ---- */

struct KeyingSet;
/* The data path of a property or array-element row, relative to the first data block above it
 * (r_owner; null when none, and then no path). The caller frees r_path. */
void tree_element_to_path(SpaceOops *soops, TreeElem *te, TreeStoreElem *tselem, int *r_index,
                          ID **r_owner, char **r_path, short *r_flag);
/* Mode 0 adds, mode 1 removes drivers of the selected rows of lb and its open subtrees. */
void outliner_drivers_apply(SpaceOops *soops, ListBase *lb, int mode);
/* The scene's active keying set, made (and made active) when there is none; null without scene. */
KeyingSet *outliner_keyingset_verify(Scene *scene);
void outliner_keyingset_apply(SpaceOops *soops, KeyingSet *ks, ListBase *lb, int mode);

void OUTLINER_OT_keyingset_add_selected(wmOperatorType *ot);
void OUTLINER_OT_keyingset_remove_selected(wmOperatorType *ot);
void OUTLINER_OT_drivers_add_selected(wmOperatorType *ot);
void OUTLINER_OT_drivers_delete_selected(wmOperatorType *ot);

/* ---- value and key-map columns ---- */

struct wmKeyMapItem;
/* Event classes of key-map items (wmKeyMapItem.maptype). */
enum { OUTLINER_EVENT_KEYBOARD = 0, OUTLINER_EVENT_MOUSE = 1, OUTLINER_EVENT_TWEAK = 2 };
int outliner_event_class(int type);
void outliner_value_buttons_draw(bContext *C, uiBlock *block, ARegion *region, SpaceOops *soops,
                                 int column, ListBase *lb);
void outliner_keymap_buttons_draw(bContext *C, uiBlock *block, ARegion *region, SpaceOops *soops,
                                  ListBase *lb);
uiBlock *outliner_operator_search_popup(bContext *C, ARegion *region, wmKeyMapItem *kmi);
void outliner_operator_search_items(const bContext *C, wmKeyMapItem *kmi, const char *text,
                                    void *items);
void outliner_operator_search_pick(bContext *C, wmKeyMapItem *kmi, wmOperatorType *ot);
/* The class menu's change: a default event of the chosen class when the class changed. */
void outliner_event_class_changed(bContext *C, wmKeyMapItem *kmi);
/* Menu definition strings, each in a static buffer of its own. */
const char *outliner_event_class_menu_string(void);
const char *outliner_mouse_event_menu_string(void);
const char *outliner_tweak_event_menu_string(void);
const char *outliner_tweak_direction_menu_string(void);
