/*
 * Keeps the current window manager, window, screen, area, region, scene and database for operators
 * and drawing code, and answers questions by member name such as "active_object". The setters keep
 * the chain consistent by clearing the levels below the one that changes, so a caller sets window,
 * then area, then region. Named getters go through CTX_lookup_member, which consults the script
 * dictionary or else the store and the region, area and screen providers; providers fill a
 * ContextDataResult with the helpers further down. The lookup level in the context is shared state
 * that stops providers from recursing endlessly. Lists handed out by a successful lookup belong to
 * the caller, who frees their links.
 */
#include "QKE_context.h"
#include "HOOK_registry.h"

#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include "MEM_guardedalloc.h"

#include <cstring>

// Hooks start out null, so code that calls one tests it first; CTX_lookup_member answers 0 when a
// script dictionary is set but no hook is installed.
CTX_ServiceHooks CTX_hooks = {};
HOOK_TABLE_BEGIN(CTX_ServiceHooks, CTX_hooks)
  HOOK_SLOT(script_member_get)
HOOK_TABLE_END(CTX_hooks)

/* Provider levels of a lookup in progress. */
enum {
  // The values follow the order in which the levels are asked, because CTX_lookup_member compares
  // them with "<". A new level has to take its place in both orders.
  CTX_LEVEL_NONE = 0,
  CTX_LEVEL_STORE = 1,
  CTX_LEVEL_REGION = 2,
  CTX_LEVEL_AREA = 3,
  CTX_LEVEL_SCREEN = 4,
};

/* Object.mode bits that name a paint or pose mode. */
constexpr int CTX_OBMODE_SCULPT = 0x02;
constexpr int CTX_OBMODE_VERTEX_PAINT = 0x04;
constexpr int CTX_OBMODE_WEIGHT_PAINT = 0x08;
constexpr int CTX_OBMODE_TEXTURE_PAINT = 0x10;
constexpr int CTX_OBMODE_PARTICLE_EDIT = 0x20;
constexpr int CTX_OBMODE_POSE = 0x40;

// The pointers are borrowed: CTX_free releases this record and nothing it points to. A zeroed
// record is a valid empty context, with lookups starting at CTX_LEVEL_NONE.
struct bContext {
  wmWindowManager *wm;
  wmWindow *window;
  bScreen *screen;
  ScrArea *area;
  ARegion *region;
  // Kept apart from region: member lookup doesn't ask this region's type, and the window, screen
  // and area setters leave the field as it is.
  ARegion *menu_region;
  bContextStore *store;
  Main *main;
  Scene *scene;
  /* Level of the lookup in progress. Lookups take a const context, as every getter does, and
   * still save and restore it around the providers they call. */
  mutable int recursion;
  int script_started;
  // Opaque here. While it is non-null every member lookup goes to the script hook, including the
  // ones behind CTX_get_scene and CTX_get_main.
  void *script_context;
};

/* -------------------------------------------------------------------- */
/* Creation and plain fields */

bContext *CTX_create(void)
{
  return MEM_calloc_struct<bContext>("bContext");
}

void CTX_free(bContext *C)
{
  if (C) {
    MEM_free_block(C);
  }
}

static bScreen *qke_ctx_window_screen(wmWindow *win)
{
  return win ? win->screen : nullptr;
}

static Scene *qke_ctx_screen_scene(bScreen *screen)
{
  return screen ? screen->scene : nullptr;
}

void CTX_set_window_manager(bContext *C, wmWindowManager *wm)
{
  /* Setting the manager already in use keeps the window the context is working in. */
  if (!C || C->wm == wm) {
    return;
  }
  // Everything below the manager is dropped, since a window of the old manager must not stay
  // current under the new one. The scene, store and menu region are left alone.
  C->wm = wm;
  C->window = nullptr;
  C->screen = nullptr;
  C->area = nullptr;
  C->region = nullptr;
}

// Takes screen and scene from the window, so a null window clears both. It overwrites a scene set
// earlier: call CTX_set_scene after this, not before, to work on a different scene.
void CTX_set_window(bContext *C, wmWindow *win)
{
  if (!C) {
    return;
  }
  C->window = win;
  C->screen = qke_ctx_window_screen(win);
  C->scene = qke_ctx_screen_scene(C->screen);
  C->area = nullptr;
  C->region = nullptr;
}

void CTX_set_screen(bContext *C, bScreen *screen)
{
  if (!C) {
    return;
  }
  C->screen = screen;
  C->scene = qke_ctx_screen_scene(screen);
  C->area = nullptr;
  C->region = nullptr;
}

void CTX_set_area(bContext *C, ScrArea *area)
{
  if (!C) {
    return;
  }
  // The old region belongs to the previous area, so it is cleared even when the same area is set
  // again. Set the region after the area.
  C->area = area;
  C->region = nullptr;
}

void CTX_set_region(bContext *C, ARegion *region)
{
  if (C) {
    C->region = region;
  }
}

void CTX_set_menu_region(bContext *C, ARegion *region)
{
  if (C) {
    C->menu_region = region;
  }
}

void CTX_set_main(bContext *C, Main *main)
{
  if (C) {
    C->main = main;
  }
}

void CTX_set_scene(bContext *C, Scene *scene)
{
  if (C) {
    C->scene = scene;
  }
}

void CTX_set_store(bContext *C, bContextStore *store)
{
  if (C) {
    C->store = store;
  }
}

void CTX_set_script_started(bContext *C, int started)
{
  if (C) {
    C->script_started = started;
  }
}

void CTX_set_script_context(bContext *C, void *dictionary)
{
  if (C) {
    C->script_context = dictionary;
  }
}

wmWindowManager *CTX_get_window_manager(const bContext *C)
{
  return C ? C->wm : nullptr;
}

wmWindow *CTX_get_window(const bContext *C)
{
  return C ? C->window : nullptr;
}

bScreen *CTX_get_screen(const bContext *C)
{
  return C ? C->screen : nullptr;
}

ScrArea *CTX_get_area(const bContext *C)
{
  return C ? C->area : nullptr;
}

ARegion *CTX_get_region(const bContext *C)
{
  return C ? C->region : nullptr;
}

ARegion *CTX_get_menu_region(const bContext *C)
{
  return C ? C->menu_region : nullptr;
}

bContextStore *CTX_get_store(const bContext *C)
{
  return C ? C->store : nullptr;
}

int CTX_get_script_started(const bContext *C)
{
  return C ? C->script_started : 0;
}

void *CTX_get_script_context(const bContext *C)
{
  return C ? C->script_context : nullptr;
}

/* -------------------------------------------------------------------- */
/* Derived getters */

void *CTX_get_space_data(const bContext *C)
{
  // The first entry of the area's space list is the one in use; an area with an empty list gives
  // null.
  return (C && C->area) ? C->area->spacedata.first : nullptr;
}

void *CTX_get_region_data(const bContext *C)
{
  return (C && C->region) ? C->region->regiondata : nullptr;
}

ReportList *CTX_get_wm_reports(const bContext *C)
{
  return (C && C->wm) ? &C->wm->reports : nullptr;
}

// The typed space getters cast an untyped pointer, so this test of the area's space type is what
// makes their casts valid. A new getter has to pass the constant that matches its return type.
static bool qke_ctx_area_is(const bContext *C, int spacetype)
{
  return C && C->area && C->area->spacetype == spacetype;
}

/* The active space when the area is of spacetype. */
static void *qke_ctx_space_of_type(const bContext *C, int spacetype)
{
  return qke_ctx_area_is(C, spacetype) ? CTX_get_space_data(C) : nullptr;
}

RegionView3D *CTX_get_view3d_region_data(const bContext *C)
{
  // Region data has no type of its own, so the area is checked before the cast. With a 3D view
  // area but no region set, the result is still null.
  if (!qke_ctx_area_is(C, CTX_SPACE_VIEW3D)) {
    return nullptr;
  }
  return static_cast<RegionView3D *>(CTX_get_region_data(C));
}

View3D *CTX_get_view3d_space(const bContext *C)
{
  return static_cast<View3D *>(qke_ctx_space_of_type(C, CTX_SPACE_VIEW3D));
}

SpaceIpo *CTX_get_graph_space(const bContext *C)
{
  return static_cast<SpaceIpo *>(qke_ctx_space_of_type(C, CTX_SPACE_GRAPH));
}

SpaceOops *CTX_get_outliner_space(const bContext *C)
{
  return static_cast<SpaceOops *>(qke_ctx_space_of_type(C, CTX_SPACE_OUTLINER));
}

SpaceButs *CTX_get_properties_space(const bContext *C)
{
  return static_cast<SpaceButs *>(qke_ctx_space_of_type(C, CTX_SPACE_PROPERTIES));
}

SpaceFile *CTX_get_file_space(const bContext *C)
{
  return static_cast<SpaceFile *>(qke_ctx_space_of_type(C, CTX_SPACE_FILE));
}

SpaceImage *CTX_get_image_space(const bContext *C)
{
  return static_cast<SpaceImage *>(qke_ctx_space_of_type(C, CTX_SPACE_IMAGE));
}

SpaceSeq *CTX_get_sequencer_space(const bContext *C)
{
  return static_cast<SpaceSeq *>(qke_ctx_space_of_type(C, CTX_SPACE_SEQUENCER));
}

SpaceText *CTX_get_text_space(const bContext *C)
{
  return static_cast<SpaceText *>(qke_ctx_space_of_type(C, CTX_SPACE_TEXT));
}

SpaceAction *CTX_get_dopesheet_space(const bContext *C)
{
  return static_cast<SpaceAction *>(qke_ctx_space_of_type(C, CTX_SPACE_DOPESHEET));
}

SpaceNla *CTX_get_nla_space(const bContext *C)
{
  return static_cast<SpaceNla *>(qke_ctx_space_of_type(C, CTX_SPACE_NLA));
}

SpaceTime *CTX_get_timeline_space(const bContext *C)
{
  return static_cast<SpaceTime *>(qke_ctx_space_of_type(C, CTX_SPACE_TIMELINE));
}

SpaceNode *CTX_get_node_space(const bContext *C)
{
  return static_cast<SpaceNode *>(qke_ctx_space_of_type(C, CTX_SPACE_NODE));
}

SpaceLogic *CTX_get_logic_space(const bContext *C)
{
  return static_cast<SpaceLogic *>(qke_ctx_space_of_type(C, CTX_SPACE_LOGIC));
}

SpaceConsole *CTX_get_console_space(const bContext *C)
{
  return static_cast<SpaceConsole *>(qke_ctx_space_of_type(C, CTX_SPACE_CONSOLE));
}

/* -------------------------------------------------------------------- */
/* Member lookup
 *
 * 1. The script dictionary, while set, answers alone.
 * 2. Providers are asked in order store, region, area, screen, each only when the lookup in
 *    progress (a provider asking the context itself) started below its level, so a provider
 *    never recurses into itself or the levels before it.
 * 3. The store's last matching entry, the one pushed most recently, wins outright. Otherwise
 *    the first provider answering 1 ends the walk; -1 (known, nothing to give) survives only
 *    when nobody answers 1. */

static ContextProviderFn qke_ctx_region_provider(const bContext *C)
{
  // The caller has checked that C->region is set. A region whose type is null has no provider, and
  // the lookup moves on to the area; the area's version works the same way.
  return C->region->type ? C->region->type->context : nullptr;
}

static ContextProviderFn qke_ctx_area_provider(const bContext *C)
{
  return C->area->type ? C->area->type->context : nullptr;
}

static ContextProviderFn qke_ctx_screen_provider(const bContext *C)
{
  // The screen stores its callback under another pointer type, hence the cast. The function stored
  // there must really have the ContextProviderFn signature, as the compiler can't check it.
  return reinterpret_cast<ContextProviderFn>(C->screen->context);
}

/* Folds a provider's answer into done: 1 beats -1 beats 0, whatever order they come in. */
static int qke_ctx_combine(int done, int answer)
{
  // Answers are reduced to their sign, so a provider returning 2 counts as 1. With done -1 and
  // answer 0 the result stays -1; with done -1 and answer 1 it becomes 1.
  if (done == 1 || answer > 0) {
    return 1;
  }
  if (done == -1 || answer < 0) {
    return -1;
  }
  return 0;
}

// Returns 1 when found, -1 when the member is known but has nothing to give, and 0 when unknown.
// Whatever the answer, result->list may hold links that the caller has to keep or free. The level
// is written into the context during the call, so one context can't serve two threads at once.
int CTX_lookup_member(const bContext *C, const char *member, ContextDataResult *result)
{
  if (!result) {
    return 0;
  }
  // Cleared before the other arguments are checked, so that callers may pass an uninitialised
  // result and free its list even after a lookup that failed at once.
  std::memset(result, 0, sizeof(*result));
  if (!C || !member) {
    return 0;
  }
  if (C->script_context) {
    return CTX_hooks.script_member_get ? CTX_hooks.script_member_get(C, member, result) : 0;
  }

  // The level at entry tells who is asking. If the region provider (level 2) asks for another
  // member, the nested lookup skips the store and the region and asks the area and the screen.
  // Each way out below must restore this value, or later lookups would skip providers for good.
  const int level = C->recursion;
  int done = 0;

  if (level < CTX_LEVEL_STORE && C->store) {
    C->recursion = CTX_LEVEL_STORE;
    for (const bContextStoreEntry *entry =
             static_cast<const bContextStoreEntry *>(C->store->entries.first);
         entry; entry = entry->next) {
      // No break on a match: entries are appended, so letting later ones overwrite earlier ones
      // leaves the newest pointer. With "modifier" pushed twice, the second pointer is returned.
      if (std::strcmp(entry->name, member) == 0) {
        result->ptr = entry->ptr;
        done = 1;
      }
    }
    if (done == 1) {
      C->recursion = level;
      return 1;
    }
  }
  if (level < CTX_LEVEL_REGION && C->region) {
    C->recursion = CTX_LEVEL_REGION;
    if (ContextProviderFn provider = qke_ctx_region_provider(C)) {
      // All providers write into the same result. One that answers -1 or 0 may still have left
      // data there, which is why callers look at the pointer, list or type only after an answer of
      // 1.
      done = qke_ctx_combine(done, provider(C, member, result));
    }
  }
  if (done != 1 && level < CTX_LEVEL_AREA && C->area) {
    C->recursion = CTX_LEVEL_AREA;
    if (ContextProviderFn provider = qke_ctx_area_provider(C)) {
      done = qke_ctx_combine(done, provider(C, member, result));
    }
  }
  if (done != 1 && level < CTX_LEVEL_SCREEN && C->screen) {
    C->recursion = CTX_LEVEL_SCREEN;
    if (ContextProviderFn provider = qke_ctx_screen_provider(C)) {
      done = qke_ctx_combine(done, provider(C, member, result));
    }
  }

  C->recursion = level;
  return done;
}

PointerRNA CTX_get_pointer(const bContext *C, const char *member)
{
  ContextDataResult result;
  const int found = CTX_lookup_member(C, member, &result);
  /* A provider may have filled a list as well; nobody asked for it. */
  QVI_list_free_links(&result.list);
  return found == 1 ? result.ptr : PointerRNA{};
}

PointerRNA CTX_get_pointer_of_type(const bContext *C, const char *member, StructRNA *type)
{
  const PointerRNA ptr = CTX_get_pointer(C, member);
  // An empty pointer is rejected before its type is looked at. A member that exists but isn't of
  // type or derived from it gives the same empty result as an unknown member.
  if (ptr.data && QKE_rna_struct_derives_from(ptr.type, type)) {
    return ptr;
  }
  return PointerRNA{};
}

ListBase CTX_get_collection(const bContext *C, const char *member)
{
  ContextDataResult result;
  if (CTX_lookup_member(C, member, &result) == 1) {
    // The links pass to the caller, who frees them with QVI_list_free_links; the data they refer
    // to isn't owned by the list.
    return result.list;
  }
  QVI_list_free_links(&result.list);
  return ListBase{};
}

// Each output may be null. A list the caller takes through r_list is the caller's to free; without
// r_list it is freed here. The return value keeps -1 and 0 apart, although the outputs are empty
// in both cases.
int CTX_get_member(const bContext *C, const char *member, PointerRNA *r_ptr, ListBase *r_list,
                   short *r_type)
{
  ContextDataResult result;
  const int found = CTX_lookup_member(C, member, &result);
  if (found != 1) {
    // The links go first, because resetting the result drops the last pointer to them.
    QVI_list_free_links(&result.list);
    result = ContextDataResult{};
  }
  if (r_ptr) {
    *r_ptr = result.ptr;
  }
  if (r_list) {
    *r_list = result.list;
  } else {
    QVI_list_free_links(&result.list);
  }
  if (r_type) {
    *r_type = result.type;
  }
  return found;
}

// Counting needs the whole list built: the getter allocates it, and its links are freed again
// before returning. A getter that returns 0 must leave nothing allocated in the list, as
// qke_ctx_collection does.
int CTX_count_collection_items(const bContext *C, int (*getter)(const bContext *, ListBase *))
{
  if (!getter) {
    return 0;
  }
  ListBase list = {};
  if (!getter(C, &list)) {
    return 0;
  }
  const int count = QVI_list_count(&list);
  QVI_list_free_links(&list);
  return count;
}

void CTX_member_names_add(ListBase *names, const char *name)
{
  // "scene" is left out of listings, although it can be looked up and has its own getter.
  if (!names || !name || std::strcmp(name, "scene") == 0) {
    return;
  }
  for (const LinkData *link = static_cast<const LinkData *>(names->first); link;
       link = link->next) {
    if (std::strcmp(static_cast<const char *>(link->data), name) == 0) {
      return;
    }
  }
  LinkData *link = MEM_calloc_struct<LinkData>("LinkData");
  if (!link) {
    return;
  }
  // The string isn't copied, so it must outlive the list. Names taken from the store point into
  // its entries and become invalid when the store is freed.
  link->data = const_cast<char *>(name);
  QVI_list_push_back(names, link);
}

static void qke_ctx_names_from_provider(const bContext *C, ContextProviderFn provider,
                                        ListBase *names)
{
  if (!provider) {
    return;
  }
  ContextDataResult result = {};
  // An empty member name asks a provider for its directory instead of a value;
  // CTX_member_is_listing_request is the provider's test for it. The answer is a null-terminated
  // array of names in result.dir, and the return value isn't needed.
  provider(C, "", &result);
  for (const char *const *dir = result.dir; dir && *dir; dir++) {
    CTX_member_names_add(names, *dir);
  }
  QVI_list_free_links(&result.list);
}

// Unlike a lookup, this asks the store and all three providers without stopping at the first
// answer, and CTX_member_names_add drops repeats. The caller frees the links, not the names.
ListBase CTX_get_member_names(const bContext *C)
{
  ListBase names = {};
  if (!C) {
    return names;
  }
  if (C->store) {
    for (const bContextStoreEntry *entry =
             static_cast<const bContextStoreEntry *>(C->store->entries.first);
         entry; entry = entry->next) {
      CTX_member_names_add(&names, entry->name);
    }
  }
  if (C->region) {
    qke_ctx_names_from_provider(C, qke_ctx_region_provider(C), &names);
  }
  if (C->area) {
    qke_ctx_names_from_provider(C, qke_ctx_area_provider(C), &names);
  }
  if (C->screen) {
    qke_ctx_names_from_provider(C, qke_ctx_screen_provider(C), &names);
  }
  return names;
}

/* -------------------------------------------------------------------- */
/* For providers */

int strings_equal(const char *member, const char *name)
{
  return member && name && std::strcmp(member, name) == 0;
}

int CTX_member_is_listing_request(const char *member)
{
  return member && member[0] == '\0';
}

void CTX_result_set_id_pointer(ContextDataResult *result, ID *id)
{
  if (result) {
    result->ptr = QKE_rna_pointer_make_for_id(id);
  }
}

void CTX_result_set_pointer(ContextDataResult *result, ID *owner_id, StructRNA *type, void *data)
{
  if (result) {
    result->ptr = QKE_rna_pointer_make(owner_id, type, data);
  }
}

// Appends one item, so the collection keeps the order in which the provider adds things. On no
// memory the item is left out and the items before it stay.
static void qke_ctx_list_add(ContextDataResult *result, const PointerRNA &ptr,
                             const char *alloc_name)
{
  ContextCollectionItem *item = MEM_calloc_struct<ContextCollectionItem>(alloc_name);
  if (!item) {
    return;
  }
  item->ptr = ptr;
  QVI_list_push_back(&result->list, item);
}

void CTX_data_id_list_add(ContextDataResult *result, ID *id)
{
  if (result) {
    qke_ctx_list_add(result, QKE_rna_pointer_make_for_id(id), "CTX_data_id_list_add");
  }
}

void CTX_data_list_add(ContextDataResult *result, ID *owner_id, StructRNA *type, void *data)
{
  if (result) {
    qke_ctx_list_add(result, QKE_rna_pointer_make(owner_id, type, data), "CTX_data_list_add");
  }
}

void CTX_result_set_type(ContextDataResult *result, short type)
{
  if (result) {
    result->type = type;
  }
}

/* -------------------------------------------------------------------- */
/* Store stack */

/* A copy of every entry of src appended to dst; false when one could not be made. */
static bool qke_ctx_entries_copy(ListBase *dst, const ListBase *src)
{
  for (const bContextStoreEntry *entry = static_cast<const bContextStoreEntry *>(src->first); entry;
       entry = entry->next) {
    bContextStoreEntry *copy = MEM_calloc_struct<bContextStoreEntry>("bContextStoreEntry");
    if (!copy) {
      return false;
    }
    // The copy still carries the link pointers of src until it is pushed onto dst. On failure dst
    // keeps the entries copied so far, and the caller frees them.
    std::memcpy(copy, entry, sizeof(*copy));
    QVI_list_push_back(dst, copy);
  }
  return true;
}

bContextStore *CTX_store_copy(const bContextStore *store)
{
  if (!store) {
    return nullptr;
  }
  bContextStore *copy = MEM_calloc_struct<bContextStore>("bContextStore");
  if (!copy) {
    return nullptr;
  }
  std::memcpy(copy, store, sizeof(*copy));
  copy->next = copy->prev = nullptr;
  // The copied list header still points at the entries of the original. Without this reset the new
  // entries would be appended to the original's chain, and freeing the copy would free entries it
  // doesn't own.
  copy->entries = ListBase{};
  if (!qke_ctx_entries_copy(&copy->entries, &store->entries)) {
    CTX_store_free(copy);
    return nullptr;
  }
  return copy;
}

void CTX_store_free(bContextStore *store)
{
  if (!store) {
    return;
  }
  QVI_list_free_links(&store->entries);
  MEM_free_block(store);
}

void CTX_store_free_list(ListBase *stores)
{
  if (!stores) {
    return;
  }
  while (bContextStore *store = static_cast<bContextStore *>(stores->first)) {
    // Unlinked before it is freed, so that stores->first already names the next store when the
    // loop tests it again.
    QVI_list_unlink(stores, store);
    CTX_store_free(store);
  }
}

// Adds to the last store of the list, creating one when the list is empty. The store returned can
// differ from the one returned before, so the caller should go on with the newest. The name and
// pointer are copied into the entry; null means an argument was null or memory ran out.
bContextStore *CTX_store_add(ListBase *stores, const char *name, const PointerRNA *ptr)
{
  if (!stores || !name || !ptr) {
    return nullptr;
  }
  bContextStore *store = static_cast<bContextStore *>(stores->last);
  if (!store) {
    store = MEM_calloc_struct<bContextStore>("bContextStore");
    if (!store) {
      return nullptr;
    }
    QVI_list_push_back(stores, store);
  } else if (store->used) {
    /* A button holds the used store: leave it as the button saw it. */
    store = CTX_store_copy(store);
    if (!store) {
      return nullptr;
    }
    QVI_list_push_back(stores, store);
  }

  bContextStoreEntry *entry = MEM_calloc_struct<bContextStoreEntry>("bContextStoreEntry");
  if (!entry) {
    return nullptr;
  }
  QVI_str_copy_bounded(entry->name, name, sizeof(entry->name));
  entry->ptr = *ptr;
  QVI_list_push_back(&store->entries, entry);
  return store;
}

/* -------------------------------------------------------------------- */
/* Named getters */

static void *qke_ctx_data(const bContext *C, const char *member)
{
  // The getters built on this cast the data by member name without looking at its RNA type, so a
  // provider answering "active_object" must supply an Object. CTX_get_pointer_of_type is the
  // checked way.
  return CTX_get_pointer(C, member).data;
}

static int qke_ctx_collection(const bContext *C, const char *member, ListBase *list)
{
  if (!list) {
    return 0;
  }
  ContextDataResult result;
  if (CTX_lookup_member(C, member, &result) == 1) {
    *list = result.list;
    return 1;
  }
  // The list is overwritten on failure as well as success, so the caller must not pass one that
  // still owns links.
  QVI_list_free_links(&result.list);
  *list = ListBase{};
  return 0;
}

Main *CTX_get_main(const bContext *C)
{
  if (!C) {
    return nullptr;
  }
  ContextDataResult result;
  const int found = CTX_lookup_member(C, "main", &result);
  QVI_list_free_links(&result.list);
  // A provider can override the stored database. The field is used for both 0 and -1, but an
  // answer of 1 with null data returns null and doesn't fall back. CTX_get_scene follows the same
  // rule.
  return found == 1 ? static_cast<Main *>(result.ptr.data) : C->main;
}

Scene *CTX_get_scene(const bContext *C)
{
  if (!C) {
    return nullptr;
  }
  ContextDataResult result;
  const int found = CTX_lookup_member(C, "scene", &result);
  QVI_list_free_links(&result.list);
  return found == 1 ? static_cast<Scene *>(result.ptr.data) : C->scene;
}

ToolSettings *CTX_get_tool_settings(const bContext *C)
{
  // Goes through the lookup instead of reading C->scene, so the settings come from the same scene
  // that CTX_get_scene reports when a provider overrides it.
  Scene *scene = CTX_get_scene(C);
  return scene ? scene->toolsettings : nullptr;
}

Object *CTX_get_active_object(const bContext *C)
{
  return static_cast<Object *>(qke_ctx_data(C, "active_object"));
}

Base *CTX_get_active_base(const bContext *C)
{
  return static_cast<Base *>(qke_ctx_data(C, "active_base"));
}

Object *CTX_get_edit_object(const bContext *C)
{
  return static_cast<Object *>(qke_ctx_data(C, "edit_object"));
}

Image *CTX_get_edit_image(const bContext *C)
{
  return static_cast<Image *>(qke_ctx_data(C, "edit_image"));
}

Text *CTX_get_edit_text(const bContext *C)
{
  return static_cast<Text *>(qke_ctx_data(C, "edit_text"));
}

EditBone *CTX_get_active_bone(const bContext *C)
{
  return static_cast<EditBone *>(qke_ctx_data(C, "active_bone"));
}

bPoseChannel *CTX_get_active_pose_bone(const bContext *C)
{
  return static_cast<bPoseChannel *>(qke_ctx_data(C, "active_pose_bone"));
}

int CTX_get_selected_nodes(const bContext *C, ListBase *list)
{
  return qke_ctx_collection(C, "selected_nodes", list);
}

int CTX_get_selected_editable_objects(const bContext *C, ListBase *list)
{
  return qke_ctx_collection(C, "selected_editable_objects", list);
}

int CTX_get_selected_editable_bases(const bContext *C, ListBase *list)
{
  return qke_ctx_collection(C, "selected_editable_bases", list);
}

int CTX_get_selected_objects(const bContext *C, ListBase *list)
{
  return qke_ctx_collection(C, "selected_objects", list);
}

int CTX_get_selected_bases(const bContext *C, ListBase *list)
{
  return qke_ctx_collection(C, "selected_bases", list);
}

int CTX_get_visible_bases(const bContext *C, ListBase *list)
{
  return qke_ctx_collection(C, "visible_bases", list);
}

int CTX_get_selectable_bases(const bContext *C, ListBase *list)
{
  return qke_ctx_collection(C, "selectable_bases", list);
}

int CTX_get_selected_bones(const bContext *C, ListBase *list)
{
  return qke_ctx_collection(C, "selected_bones", list);
}

int CTX_get_selected_editable_bones(const bContext *C, ListBase *list)
{
  return qke_ctx_collection(C, "selected_editable_bones", list);
}

int CTX_get_visible_bones(const bContext *C, ListBase *list)
{
  return qke_ctx_collection(C, "visible_bones", list);
}

int CTX_get_selected_pose_bones(const bContext *C, ListBase *list)
{
  return qke_ctx_collection(C, "selected_pose_bones", list);
}

int CTX_get_visible_pose_bones(const bContext *C, ListBase *list)
{
  return qke_ctx_collection(C, "visible_pose_bones", list);
}

/* -------------------------------------------------------------------- */
/* Mode */

static int qke_ctx_edit_mode_of(const Object *ob)
{
  switch (ob->type) {
  case OB_MESH:
    return CTX_MODE_EDIT_MESH;
  case OB_CURVE:
    return CTX_MODE_EDIT_CURVE;
  case OB_SURFACE:
    return CTX_MODE_EDIT_SURFACE;
  case OB_TEXT:
    return CTX_MODE_EDIT_TEXT;
  case OB_ARMATURE:
    return CTX_MODE_EDIT_ARMATURE;
  case OB_META:
    return CTX_MODE_EDIT_METABALL;
  case OB_LATTICE:
    return CTX_MODE_EDIT_LATTICE;
  // Object types without an edit mode of their own are reported as object mode.
  default:
    return CTX_MODE_OBJECT;
  }
}

int CTX_get_mode(const bContext *C)
{
  if (!C) {
    return CTX_MODE_OBJECT;
  }
  // An edit object decides the mode by its type alone; the paint and pose bits of the active
  // object are then not looked at.
  if (const Object *edit = CTX_get_edit_object(C)) {
    return qke_ctx_edit_mode_of(edit);
  }
  const Object *active = CTX_get_active_object(C);
  if (!active) {
    return CTX_MODE_OBJECT;
  }
  /* The first bit set in this order decides. */
  static const struct {
    int bit, mode;
  } paint_modes[] = {
      {CTX_OBMODE_POSE, CTX_MODE_POSE},
      {CTX_OBMODE_SCULPT, CTX_MODE_SCULPT},
      {CTX_OBMODE_WEIGHT_PAINT, CTX_MODE_PAINT_WEIGHT},
      {CTX_OBMODE_VERTEX_PAINT, CTX_MODE_PAINT_VERTEX},
      {CTX_OBMODE_TEXTURE_PAINT, CTX_MODE_PAINT_TEXTURE},
      {CTX_OBMODE_PARTICLE_EDIT, CTX_MODE_PARTICLE},
  };
  for (const auto &row : paint_modes) {
    // Several bits may be set together. A mode of 0x0A holds sculpt (0x02) and weight paint (0x08)
    // and gives sculpt, whose row comes first; 0x48 holds pose (0x40) and weight paint and gives
    // pose.
    if (active->mode & row.bit) {
      return row.mode;
    }
  }
  return CTX_MODE_OBJECT;
}

// Indexed directly by the mode value, so the order must match the CTX_MODE constants. The
// assertion below checks the number of names, not their order: swapping two would compile and
// report the wrong mode.
static const char *const qke_ctx_mode_names[] = {
    "mesh_edit",   "curve_edit",   "surface_edit", "text_edit",   "armature_edit",
    "mball_edit",  "lattice_edit", "posemode",     "sculpt_mode", "weightpaint",
    "vertexpaint", "texturepaint", "particlemode", "objectmode",
};

static_assert(sizeof(qke_ctx_mode_names) / sizeof(qke_ctx_mode_names[0]) == CTX_MODE_OBJECT + 1,
              "one name per mode");

const char *CTX_get_mode_name(const bContext *C)
{
  return qke_ctx_mode_names[CTX_get_mode(C)];
}
