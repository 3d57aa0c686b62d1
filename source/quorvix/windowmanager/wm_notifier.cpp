/* The notifier queue and the notifier pass of the main loop. */

#include "WM_dragdrop_api.h"
#include "WM_notifier_api.h"
#include "WM_hooks.h"
#include "WM_jobs_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_window_api.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_scene.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "RNA_notifier.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <cstdint>
#include <cstdio>

// Queues notices of changes on a window manager and delivers them in the main loop. The dispatch
// first lets each window act on the whole queue, then takes the notices off one at a time for the
// screen, region and area listeners, and last refreshes areas and updates scenes. One hash index,
// shared by all window managers, lets the global add skip a notice that is already queued, so
// edits of the queue must keep list and index in step. The editors are reached through hooks,
// which may be null.
WM_NotifierHooks WM_notifier_hooks = {};
HOOK_TABLE_BEGIN(WM_NotifierHooks, WM_notifier_hooks)
  HOOK_SLOT(screen_set)
  HOOK_SLOT(screen_delete)
  HOOK_SLOT(scene_set)
  HOOK_SLOT(scene_delete)
  HOOK_SLOT(screen_listen)
  HOOK_SLOT(region_listen)
  HOOK_SLOT(area_refresh)
  HOOK_SLOT(scene_stats_clear)
  HOOK_SLOT(frame_change_update)
HOOK_TABLE_END(WM_notifier_hooks)

static bool wm_debug(void)
{
  return (QKE_globals.flags & QKE_GFLAG_DEBUG) != 0;
}

// Joins the parts split off by wm_notifier_append back into one code, the form in which the index
// hashes and compares notices.
unsigned int WM_notifier_code(const wmNoticeEntry *note)
{
  return note->category_part | note->data_part | note->subtype_part | note->action_part;
}

/* An index of the queued notifiers by code and reference, so that the global add finds one
 * already queued without walking a queue a script may have filled with thousands. It belongs to
 * one window manager at a time and holds no memory of its own; it is rebuilt from the queue
 * whenever the queue's ends are not where the index left them (the queue freed or edited
 * elsewhere, or another window manager). */
namespace {
constexpr unsigned int QUEUE_INDEX_BUCKETS = 4096;
// A bucket chains one notice for each distinct code and reference; further notices with the same
// pair hang behind that head through same_next. A thousand equal notices therefore cost a search
// one step, not a thousand.
struct NotifierQueueIndex {
  // Compared but not followed, so it may outlive the window manager; null means that the index
  // belongs to none.
  wmWindowManager *wm;
  // The queue's ends as the index last saw them. A change in the middle does not show here, so
  // single notices have to leave through wm_notifier_unlink.
  void *first, *last;
  wmNoticeEntry *buckets[QUEUE_INDEX_BUCKETS];
};
NotifierQueueIndex queue_index;
}  // namespace

static unsigned int wm_notifier_bucket(unsigned int code, const void *reference)
{
  uint64_t h = uint64_t(uintptr_t(reference)) * 0x9E3779B97F4A7C15ull;
  h ^= uint64_t(code) * 0xC2B2AE3D27D4EB4Full;
  // The modulo by 4096 keeps just the low 12 bits, so the high bits are folded down first to have
  // a say in the bucket.
  h ^= h >> 29;
  return unsigned(h % QUEUE_INDEX_BUCKETS);
}

static bool wm_notifier_same(const wmNoticeEntry *note, unsigned int code, const void *reference)
{
  return WM_notifier_code(note) == code && note->reference == reference;
}

// Looks at chain heads alone and returns the head for the pair, behind which its duplicates hang.
static wmNoticeEntry *wm_notifier_index_find(unsigned int code, const void *reference)
{
  for (wmNoticeEntry *head = queue_index.buckets[wm_notifier_bucket(code, reference)]; head;
       head = head->bucket_next) {
    if (wm_notifier_same(head, code, reference)) {
      return head;
    }
  }
  return nullptr;
}

static void wm_notifier_index_add(wmNoticeEntry *note)
{
  const unsigned int code = WM_notifier_code(note);
  // A rebuild adds notices that still carry links from the earlier index, so all four are cleared
  // before use.
  note->bucket_next = note->bucket_prev = note->same_next = note->same_prev = nullptr;
  if (wmNoticeEntry *head = wm_notifier_index_find(code, note->reference)) {
    // A duplicate goes in right behind the head, which keeps its place in the bucket: with A and B
    // present, adding C gives A, C, B. A set same_prev is what marks a notice as not being a head.
    note->same_prev = head;
    note->same_next = head->same_next;
    if (head->same_next) {
      head->same_next->same_prev = note;
    }
    head->same_next = note;
    return;
  }
  // A reference to the slot itself, so that the assignment at the end changes the table.
  wmNoticeEntry *&bucket = queue_index.buckets[wm_notifier_bucket(code, note->reference)];
  note->bucket_next = bucket;
  if (bucket) {
    bucket->bucket_prev = note;
  }
  bucket = note;
}

// The notice must be in the index, with its code and reference unchanged since it was added, as
// both are hashed again to find the bucket.
static void wm_notifier_index_remove(wmNoticeEntry *note)
{
  // Not a head, so no bucket chain points at it and mending its neighbours among the duplicates is
  // enough.
  if (note->same_prev) {
    note->same_prev->same_next = note->same_next;
    if (note->same_next) {
      note->same_next->same_prev = note->same_prev;
    }
    return;
  }
  /* The first of its code and reference: the next of them, if any, takes its place. */
  wmNoticeEntry *next_head = note->same_next;
  wmNoticeEntry *&bucket =
      queue_index.buckets[wm_notifier_bucket(WM_notifier_code(note), note->reference)];
  // With X, A, Y in the bucket and a duplicate A2 behind A, removing A leaves X, A2, Y; without A2
  // it leaves X, Y.
  wmNoticeEntry *replacement = next_head ? next_head : note->bucket_next;
  if (next_head) {
    next_head->same_prev = nullptr;
    next_head->bucket_next = note->bucket_next;
    next_head->bucket_prev = note->bucket_prev;
    if (note->bucket_next) {
      note->bucket_next->bucket_prev = next_head;
    }
  }
  else if (note->bucket_next) {
    note->bucket_next->bucket_prev = note->bucket_prev;
  }
  if (note->bucket_prev) {
    note->bucket_prev->bucket_next = replacement;
  }
  else {
    // Without a predecessor the notice was first in its bucket, so the slot takes the replacement,
    // or null when the chain is now empty.
    bucket = replacement;
  }
}

// Makes the index match wm's queue, rebuilding it from the list when the owner or either end
// differs. Must run before the index is read or changed.
static void wm_notifier_index_sync(wmWindowManager *wm)
{
  if (queue_index.wm == wm && queue_index.first == wm->queue.first &&
      queue_index.last == wm->queue.last) {
    return;
  }
  queue_index.wm = wm;
  // The old entries may point to notices already freed, so the slots are cleared without following
  // them.
  for (wmNoticeEntry *&bucket : queue_index.buckets) {
    bucket = nullptr;
  }
  for (auto *note = static_cast<wmNoticeEntry *>(wm->queue.first); note; note = note->next) {
    wm_notifier_index_add(note);
  }
  queue_index.first = wm->queue.first;
  queue_index.last = wm->queue.last;
}

// Belongs after each edit of the queue made together with the index; without it the next sync
// would see moved ends and rebuild everything.
static void wm_notifier_index_note_ends(wmWindowManager *wm)
{
  queue_index.first = wm->queue.first;
  queue_index.last = wm->queue.last;
}

static wmNoticeEntry *wm_notifier_append(wmWindowManager *wm, wmWindow *win, int region_id,
                                         unsigned int code, void *reference)
{
  // Must come before the push: a sync afterwards could rebuild the index with the new notice in
  // it, and the add below would then enter it twice.
  wm_notifier_index_sync(wm);
  auto *note = static_cast<wmNoticeEntry *>(MEM_alloc_block_zeroed(sizeof(wmNoticeEntry),
                                                                   "notifier"));
  if (!note) {
    return nullptr; /* short of memory the change goes unannounced: a later redraw shows it */
  }
  note->manager = wm;
  note->window = win;
  note->region_id = region_id;
  note->category_part = code & NOTIFY_CATEGORY_MASK;
  note->data_part = code & NOTIFY_DATA_MASK;
  note->subtype_part = code & NOTIFY_SUBTYPE_MASK;
  note->action_part = code & NOTIFY_ACTION_MASK;
  note->reference = reference;
  QVI_list_push_back(&wm->queue, note);
  wm_notifier_index_add(note);
  wm_notifier_index_note_ends(wm);
  return note;
}

/* Takes note out of the queue without freeing it. */
static void wm_notifier_unlink(wmWindowManager *wm, wmNoticeEntry *note)
{
  // Done while the notice is still in the list, so that a rebuild includes it and the removal
  // below finds valid links.
  wm_notifier_index_sync(wm);
  QVI_list_unlink(&wm->queue, note);
  wm_notifier_index_remove(note);
  wm_notifier_index_note_ends(wm);
}

// Queues a notice tied to the context's window and region, with region id 0 when there is none.
// Equal notices are not filtered out here, and reference comes back unchanged even without a
// window manager.
void *WM_notifier_add(bContext *C, unsigned int code, void *reference)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return reference;
  }
  ARegion *region = CTX_get_region(C);
  wm_notifier_append(wm, CTX_get_window(C), region ? region->swinid : 0, code, reference);
  return reference;
}

// The window does not enter into the comparison, so a notice queued for one window also counts
// when the global add asks.
int wm_notifier_is_queued(wmWindowManager *wm, unsigned int code, void *reference)
{
  wm_notifier_index_sync(wm);
  return wm_notifier_index_find(code, reference) ? 1 : 0;
}

// Needs no context: the notice goes to the first window manager of the main database, with no
// window and region id 0.
void WM_notifier_add_global(unsigned int code, void *reference)
{
  Main *bmain = QKE_globals.main;
  auto *wm = bmain ? static_cast<wmWindowManager *>(bmain->window_managers.first) : nullptr;
  if (!wm || wm_notifier_is_queued(wm, code, reference)) {
    return;
  }
  wm_notifier_append(wm, nullptr, 0, code, reference);
}

void wm_notifier_queue_free(wmWindowManager *wm)
{
  QVI_list_free_links(&wm->queue);
  // The buckets now point to freed notices. Giving up the owner forces a rebuild at the next sync,
  // even if a new queue happens to start at the same address.
  if (queue_index.wm == wm) {
    queue_index.wm = nullptr;
  }
}

void WM_notifiers_drop_in_background(bContext *C)
{
  if (!QKE_globals.background) {
    return;
  }
  if (wmWindowManager *wm = CTX_get_window_manager(C)) {
    wm_notifier_queue_free(wm);
  }
  /* Global notifiers go to the document's first window manager, which a script may have left
   * out of the context. */
  Main *bmain = QKE_globals.main;
  if (auto *wm = bmain ? static_cast<wmWindowManager *>(bmain->window_managers.first) : nullptr) {
    wm_notifier_queue_free(wm);
  }
}

static void wm_screen_notifier_handle(bContext *C, wmNoticeEntry *note)
{
  auto *screen = static_cast<bScreen *>(note->reference);
  const WM_NotifierHooks &h = WM_notifier_hooks;
  if (note->data_part == NDATA_SCREEN_SET) {
    if (wm_debug()) {
      printf("screen set %p\n", note->reference);
    }
    if (h.screen_set) {
      h.screen_set(C, screen);
    }
  }
  else if (note->data_part == NDATA_SCREEN_DELETE) {
    if (wm_debug()) {
      printf("screen delete %p\n", note->reference);
    }
    if (h.screen_delete) {
      h.screen_delete(C, screen);
    }
  }
}

/* Returns whether the window needs the editors' update for a new frame. */
static bool wm_scene_notifier_handle(bContext *C, wmNoticeEntry *note)
{
  auto *scene = static_cast<Scene *>(note->reference);
  const WM_NotifierHooks &h = WM_notifier_hooks;
  bool frame = false;
  if (note->data_part == NDATA_SCENE_SET) {
    if (wm_debug()) {
      printf("scene set %p\n", note->reference);
    }
    if (h.scene_set) {
      h.scene_set(C, scene);
    }
  }
  else if (note->data_part == NDATA_FRAME) {
    frame = true;
  }
  // Tested apart from the data part above, since a notice carries both and the action can apply
  // whatever the data part is.
  if (note->action_part == NOTIFY_ACTION_REMOVED) {
    if (wm_debug()) {
      printf("scene delete %p\n", note->reference);
    }
    if (h.scene_delete) {
      h.scene_delete(C, scene);
    }
  }
  return frame;
}

// Reads the queue without taking anything off, as the other windows and the listeners still need
// the same notices.
static void wm_window_notifiers_handle(bContext *C, wmWindowManager *wm, wmWindow *win)
{
  bool frame_update = false;
  for (auto *note = static_cast<wmNoticeEntry *>(wm->queue.first); note; note = note->next) {
    const unsigned int category = note->category_part;
    if (category == NOTIFY_WM) {
      // The window of the notice is not compared here, so the title changes in whichever windows
      // are being handled, not just the sender's.
      if (note->data_part == NDATA_FILE_READ || note->data_part == NDATA_FILE_SAVED) {
        wm->file_saved = 1;
        wm_window_title_update(wm, win);
      }
      else if (note->data_part == NDATA_DATA_CHANGED) {
        wm_window_title_update(wm, win);
      }
    }
    if (note->window == win) {
      if (category == NOTIFY_SCREEN) {
        wm_screen_notifier_handle(C, note);
      }
    }
    // A notice without a window concerns this one when it names no scene or the context's scene; a
    // global notice about another scene is passed over.
    if (category == NOTIFY_SCENE &&
        (note->window == win ||
         (!note->window && (!note->reference || note->reference == CTX_get_scene(C))))) {
      frame_update |= wm_scene_notifier_handle(C, note);
    }
    if (category == NOTIFY_SCENE || category == NOTIFY_OBJECT || category == NOTIFY_GEOMETRY ||
        category == NOTIFY_WM) {
      if (WM_notifier_hooks.scene_stats_clear && CTX_get_scene(C)) {
        WM_notifier_hooks.scene_stats_clear(CTX_get_scene(C));
      }
      // Joins the end of the queue being walked, so this loop still reaches it. Its category is
      // not among the four tested above, so it does not set off another and the loop ends.
      WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_INFO, nullptr);
    }
  }
  // Run after the walk, so that ten frame notices in the queue cause one update for this window,
  // not ten.
  if (frame_update && WM_notifier_hooks.frame_change_update) {
    WM_notifier_hooks.frame_change_update(C);
  }
}

// Tells whether a notice is about a screen or scene that this window does not show. Without a
// reference, or in another category, it concerns all windows.
static bool wm_window_skips(wmWindow *win, const wmNoticeEntry *note)
{
  if (!note->reference) {
    return false;
  }
  if (note->category_part == NOTIFY_SCREEN) {
    return note->reference != win->screen;
  }
  if (note->category_part == NOTIFY_SCENE) {
    return !win->screen || note->reference != win->screen->scene;
  }
  return false;
}

static void wm_region_listen(ARegion *region, wmNoticeEntry *note)
{
  if (WM_notifier_hooks.region_listen) {
    WM_notifier_hooks.region_listen(region, note);
  }
}

static void wm_screen_listeners_call(bContext *C, wmWindowManager *wm, wmNoticeEntry *note)
{
  for (auto *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
    if (!win->screen || wm_window_skips(win, note)) {
      continue;
    }
    // Listeners run with their own window in the context; it is not put back here, and the
    // dispatch clears it when done.
    CTX_set_window(C, win);
    if (WM_notifier_hooks.screen_listen) {
      WM_notifier_hooks.screen_listen(win, note);
    }
    for (auto *region = static_cast<ARegion *>(win->screen->regionbase.first); region;
         region = region->next) {
      wm_region_listen(region, note);
    }
    for (auto *area = static_cast<ScrArea *>(win->screen->areabase.first); area;
         area = area->next) {
      if (area->type && area->type->listener) {
        area->type->listener(area, note);
      }
      for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
           region = region->next) {
        wm_region_listen(region, note);
      }
    }
  }
}

void WM_notifiers_dispatch(bContext *C)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return;
  }
  for (auto *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
    CTX_set_window(C, win);
    wm_window_notifiers_handle(C, wm, win);
  }
  /* Listeners may add notifiers: they join the queue and are delivered in this loop. */
  while (auto *note = static_cast<wmNoticeEntry *>(wm->queue.first)) {
    // Off the queue before delivery, so a listener that empties the queue cannot free the notice
    // still in use; it is freed once all windows have heard it.
    wm_notifier_unlink(wm, note);
    wm_screen_listeners_call(C, wm, note);
    MEM_free_block(note);
  }
  for (auto *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
    if (!win->screen) {
      continue;
    }
    CTX_set_window(C, win);
    for (auto *area = static_cast<ScrArea *>(win->screen->areabase.first); area;
         area = area->next) {
      // The do_refresh flag is not cleared here, which leaves that to the hook; an area whose flag
      // stays set is refreshed again in the next pass.
      if (area->do_refresh && WM_notifier_hooks.area_refresh) {
        CTX_set_area(C, area);
        WM_notifier_hooks.area_refresh(C, area);
      }
    }
    // The area belongs to this window's screen and must not stay in the context for the scene
    // update or the next window.
    CTX_set_area(C, nullptr);
    if (!QKE_globals_rendering() && win->screen->scene) {
      QKE_scene_update_tagged(win->screen->scene);
    }
  }
  CTX_set_window(C, nullptr);
}

/* ---------------------------------------------------------------------- */
/* Hooks                                                                   */

/* The dependency graph finds the visible scene and layers through the windows' screens: with
 * a window manager and no way to walk it, every tag would go nowhere. */
static void wm_hook_foreach_window_screen(wmWindowManager *wm,
                                          void (*fn)(bScreen *screen, void *user), void *user)
{
  for (auto *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
    if (win->screen) {
      fn(win->screen, user);
    }
  }
}

void wm_manager_runtime_release(wmWindowManager *wm)
{
  // Jobs end first, so that none is still running when the operators, key configurations and
  // notices below are freed.
  WM_jobs_end_all(wm);
  while (auto *op = static_cast<wmOperator *>(wm->operators.first)) {
    QVI_list_unlink(&wm->operators, op);
    WM_operator_release(op);
  }
  while (auto *keyconf = static_cast<wmKeyConfig *>(wm->keyconfigs.first)) {
    QVI_list_unlink(&wm->keyconfigs, keyconf);
    WM_keyconfig_destroy(keyconf);
  }
  // May point to one of the configurations just destroyed; null also makes
  // wm_window_keymap_handlers_add return early.
  wm->defaultconf = nullptr;
  wm_notifier_queue_free(wm);
  WM_drags_free(wm);
}

void wm_notifier_hooks_install(void)
{
  HOOK_SET(RNA_notifier_hooks, add_global, WM_notifier_add_global);
  // The lambda is there to drop the reference that WM_notifier_add returns.
  HOOK_SET(RNA_notifier_hooks, add, [](bContext *C, unsigned int type, void *reference) {
    WM_notifier_add(C, type, reference);
  });
  HOOK_SET(QKE_dag_hooks, wm_foreach_window_screen, wm_hook_foreach_window_screen);
}
