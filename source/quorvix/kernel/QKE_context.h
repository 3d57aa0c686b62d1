/* The context: where the user works (window manager, window, screen, area, region, menu
 * region), the current main database and scene, and the answers to questions about the
 * current data by member name ("active_object", "selected_objects" ...). Answers come from
 * providers asked in a fixed order: the script dictionary alone while one is set, else the
 * current store, the region type, the area's space type and the screen.
 *
 * Every getter tolerates a null context and missing parts (no window, area ...) and then
 * returns null, 0 or an empty result. Main thread only; lookups nest inside providers. */
#pragma once

#include "QKE_rna_pointer.h"

#include "listbase_types.h"
#include "report_types.h"

struct ARegion;
struct Base;
struct EditBone;
struct ID;
struct Image;
struct Main;
struct Object;
struct RegionView3D;
struct Scene;
struct ScrArea;
struct SpaceAction;
struct SpaceButs;
struct SpaceConsole;
struct SpaceFile;
struct SpaceImage;
struct SpaceIpo;
struct SpaceLogic;
struct SpaceNla;
struct SpaceNode;
struct SpaceOops;
struct SpaceSeq;
struct SpaceText;
struct SpaceTime;
struct StructRNA;
struct Text;
struct ToolSettings;
struct View3D;
struct bPoseChannel;
struct bScreen;
struct wmWindow;
struct wmWindowManager;

struct bContext;

/* One entry of a collection answer; owns nothing. */
struct ContextCollectionItem {
  ContextCollectionItem *next, *prev;
  PointerRNA ptr;
};

/* What one lookup gives. */
struct ContextDataResult {
  PointerRNA ptr; /* a single-pointer answer */
  ListBase list;  /* a collection answer: ContextCollectionItem */
  /* The null-terminated member names a provider answers; set only for the empty member name. */
  const char *const *dir;
  short type; /* CTX_RESULT_* */
};

/* ContextDataResult.type */
#define CTX_RESULT_POINTER 0
#define CTX_RESULT_COLLECTION 1

/* Member overrides pushed by the interface while it builds layouts. */
struct bContextStoreEntry {
  bContextStoreEntry *next, *prev;
  char name[128];
  PointerRNA ptr;
};

struct bContextStore {
  bContextStore *next, *prev;
  ListBase entries; /* bContextStoreEntry */
  int used;         /* set once handed to a button; a used store is never changed again */
};

/* A provider: 1 when it answers member (into result), -1 when it knows the member but has
 * nothing to give now, 0 when it does not know it. Asked with the empty member name it puts its
 * member names into result->dir and returns 1. */
typedef int (*ContextProviderFn)(const bContext *C, const char *member, ContextDataResult *result);

/* Calls into subsystems built separately, installed by them at start-up. Each slot may be null:
 * a missing provider gives none, a missing script lookup answers 0. */
struct CTX_ServiceHooks {
  /* The scripting layer's QPY_context_member_get: looks member up in the script context
   * (CTX_get_script_context); 1 when answered, else 0. */
  int (*script_member_get)(const bContext *C, const char *member, ContextDataResult *result);
};

extern CTX_ServiceHooks CTX_hooks;

/* Space types (ScrArea.spacetype) the space getters test. */
enum {
  CTX_SPACE_VIEW3D = 1,
  CTX_SPACE_GRAPH = 2,
  CTX_SPACE_OUTLINER = 3,
  CTX_SPACE_PROPERTIES = 4,
  CTX_SPACE_FILE = 5,
  CTX_SPACE_IMAGE = 6,
  CTX_SPACE_INFO = 7,
  CTX_SPACE_SEQUENCER = 8,
  CTX_SPACE_TEXT = 9,
  CTX_SPACE_SOUND = 11,
  CTX_SPACE_DOPESHEET = 12,
  CTX_SPACE_NLA = 13,
  CTX_SPACE_SCRIPT = 14,
  CTX_SPACE_TIMELINE = 15,
  CTX_SPACE_NODE = 16,
  CTX_SPACE_LOGIC = 17,
  CTX_SPACE_CONSOLE = 18,
  CTX_SPACE_USERPREF = 19,
};

/* Interaction modes of CTX_get_mode, indexes into CTX_get_mode_name's names. */
enum {
  CTX_MODE_EDIT_MESH = 0,
  CTX_MODE_EDIT_CURVE,
  CTX_MODE_EDIT_SURFACE,
  CTX_MODE_EDIT_TEXT,
  CTX_MODE_EDIT_ARMATURE,
  CTX_MODE_EDIT_METABALL,
  CTX_MODE_EDIT_LATTICE,
  CTX_MODE_POSE,
  CTX_MODE_SCULPT,
  CTX_MODE_PAINT_WEIGHT,
  CTX_MODE_PAINT_VERTEX,
  CTX_MODE_PAINT_TEXTURE,
  CTX_MODE_PARTICLE,
  CTX_MODE_OBJECT,
};

/* Creation and plain fields. */

/* A new zeroed context (guarded); null on no memory. Free with CTX_free. */
bContext *CTX_create(void);
/* Frees the context record (not what it points to). Null: nothing. */
void CTX_free(bContext *C);

/* Sets wm and clears window, screen, area and region. */
void CTX_set_window_manager(bContext *C, wmWindowManager *wm);
/* Sets window, screen := its screen, scene := that screen's scene; clears area and region. */
void CTX_set_window(bContext *C, wmWindow *win);
/* Sets screen, scene := its scene (null without screen); clears area and region. */
void CTX_set_screen(bContext *C, bScreen *screen);
/* Sets area and clears region. */
void CTX_set_area(bContext *C, ScrArea *area);
void CTX_set_region(bContext *C, ARegion *region);
void CTX_set_menu_region(bContext *C, ARegion *region);
void CTX_set_main(bContext *C, Main *main);
void CTX_set_scene(bContext *C, Scene *scene);
/* The store later lookups ask first; the caller keeps owning it. */
void CTX_set_store(bContext *C, bContextStore *store);
void CTX_set_script_started(bContext *C, int started);
/* The script dictionary that, while set, answers every lookup alone (null ends it). */
void CTX_set_script_context(bContext *C, void *dictionary);

wmWindowManager *CTX_get_window_manager(const bContext *C);
wmWindow *CTX_get_window(const bContext *C);
bScreen *CTX_get_screen(const bContext *C);
ScrArea *CTX_get_area(const bContext *C);
ARegion *CTX_get_region(const bContext *C);
ARegion *CTX_get_menu_region(const bContext *C);
bContextStore *CTX_get_store(const bContext *C);
int CTX_get_script_started(const bContext *C);
void *CTX_get_script_context(const bContext *C);

/* Derived getters, no lookup. */

/* The current area's active space (first of its spacedata), null without area. */
void *CTX_get_space_data(const bContext *C);
/* The current region's regiondata, null without region. */
void *CTX_get_region_data(const bContext *C);
/* The window manager's report list, null without window manager. */
ReportList *CTX_get_wm_reports(const bContext *C);
/* The region's data when the area is a 3D view, else null. */
RegionView3D *CTX_get_view3d_region_data(const bContext *C);
/* The area's active space when the area is of the getter's space type, else null. */
View3D *CTX_get_view3d_space(const bContext *C);
SpaceIpo *CTX_get_graph_space(const bContext *C);
SpaceOops *CTX_get_outliner_space(const bContext *C);
SpaceButs *CTX_get_properties_space(const bContext *C);
SpaceFile *CTX_get_file_space(const bContext *C);
SpaceImage *CTX_get_image_space(const bContext *C);
SpaceSeq *CTX_get_sequencer_space(const bContext *C);
SpaceText *CTX_get_text_space(const bContext *C);
SpaceAction *CTX_get_dopesheet_space(const bContext *C);
SpaceNla *CTX_get_nla_space(const bContext *C);
SpaceTime *CTX_get_timeline_space(const bContext *C);
SpaceNode *CTX_get_node_space(const bContext *C);
SpaceLogic *CTX_get_logic_space(const bContext *C);
SpaceConsole *CTX_get_console_space(const bContext *C);

/* Lookup. */

/* Zeroes result and asks the providers for member: 1 answered, -1 known but nothing to give, 0
 * unknown. A collection answer's list belongs to the caller (free its links). */
int CTX_lookup_member(const bContext *C, const char *member, ContextDataResult *result);
/* The answer's pointer when the lookup gives 1, else the empty pointer. */
PointerRNA CTX_get_pointer(const bContext *C, const char *member);
/* As CTX_get_pointer, but empty unless data is set and its type is type or derives from it. */
PointerRNA CTX_get_pointer_of_type(const bContext *C, const char *member, StructRNA *type);
/* The answer's list when the lookup gives 1, else empty; the caller frees its links. */
ListBase CTX_get_collection(const bContext *C, const char *member);
/* The lookup's value; on 1 the answer goes to the outputs (any may be null; the caller frees
 * the list's links), otherwise they are emptied. */
int CTX_get_member(const bContext *C, const char *member, PointerRNA *r_ptr, ListBase *r_list,
                   short *r_type);
/* Calls getter; its list's length (the links are freed), 0 when it gives 0. */
int CTX_count_collection_items(const bContext *C, int (*getter)(const bContext *, ListBase *));
/* LinkData per member name of the store and the providers (data not copied, valid while they
 * are); never "scene", no name twice. The caller frees the links. */
ListBase CTX_get_member_names(const bContext *C);
/* Appends name to names unless it is "scene" or already there (guarded "LinkData"). */
void CTX_member_names_add(ListBase *names, const char *name);

/* For providers: each writes into the result handed to the provider. */

/* 1 when the two member names are equal, else 0 (null never equals). */
int strings_equal(const char *member, const char *name);
/* 1 when member is the empty name that asks for the member list. */
int CTX_member_is_listing_request(const char *member);
void CTX_result_set_id_pointer(ContextDataResult *result, ID *id);
void CTX_result_set_pointer(ContextDataResult *result, ID *owner_id, StructRNA *type, void *data);
/* Append an item to the collection answer (guarded); nothing on no memory. */
void CTX_data_id_list_add(ContextDataResult *result, ID *id);
void CTX_data_list_add(ContextDataResult *result, ID *owner_id, StructRNA *type, void *data);
void CTX_result_set_type(ContextDataResult *result, short type);

/* Store stack. */

/* Adds entry (name, at most 127 characters, and ptr) to the last store of stores: a new store
 * when the list is empty, a copy appended when the last one is used. Returns that store, owned
 * by the list; null on no memory. */
bContextStore *CTX_store_add(ListBase *stores, const char *name, const PointerRNA *ptr);
/* A duplicate of store with its own entries (guarded, caller frees with CTX_store_free). */
bContextStore *CTX_store_copy(const bContextStore *store);
/* Frees store's entries and the record. Null: nothing. */
void CTX_store_free(bContextStore *store);
/* Unlinks and frees every store of the list. */
void CTX_store_free_list(ListBase *stores);

/* Named getters: the answer's data when the lookup gives 1, else null. */

/* "main", falling back to the context's main. */
Main *CTX_get_main(const bContext *C);
/* "scene", falling back to the context's scene. */
Scene *CTX_get_scene(const bContext *C);
/* The tool settings of CTX_get_scene's scene; null without scene. */
ToolSettings *CTX_get_tool_settings(const bContext *C);
Object *CTX_get_active_object(const bContext *C);
Base *CTX_get_active_base(const bContext *C);
Object *CTX_get_edit_object(const bContext *C);
Image *CTX_get_edit_image(const bContext *C);
Text *CTX_get_edit_text(const bContext *C);
EditBone *CTX_get_active_bone(const bContext *C);
bPoseChannel *CTX_get_active_pose_bone(const bContext *C);

/* Collection getters: fill list and return 1 when the lookup gives 1, else empty it and return
 * 0. The caller frees the list's links. */
int CTX_get_selected_nodes(const bContext *C, ListBase *list);
int CTX_get_selected_editable_objects(const bContext *C, ListBase *list);
int CTX_get_selected_editable_bases(const bContext *C, ListBase *list);
int CTX_get_selected_objects(const bContext *C, ListBase *list);
int CTX_get_selected_bases(const bContext *C, ListBase *list);
int CTX_get_visible_bases(const bContext *C, ListBase *list);
int CTX_get_selectable_bases(const bContext *C, ListBase *list);
int CTX_get_selected_bones(const bContext *C, ListBase *list);
int CTX_get_selected_editable_bones(const bContext *C, ListBase *list);
int CTX_get_visible_bones(const bContext *C, ListBase *list);
int CTX_get_selected_pose_bones(const bContext *C, ListBase *list);
int CTX_get_visible_pose_bones(const bContext *C, ListBase *list);

/* Mode. */

/* The interaction mode (CTX_MODE_*): from the edit object's type, else the active object's mode
 * bits; CTX_MODE_OBJECT for a null context or nothing else. */
int CTX_get_mode(const bContext *C);
/* The mode's name ("mesh_edit" ... "objectmode"). Never null. */
const char *CTX_get_mode_name(const bContext *C);
