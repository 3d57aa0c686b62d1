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

#include <cstdio>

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

unsigned int WM_notifier_code(const wmNoticeEntry *note)
{
  return note->category_part | note->data_part | note->subtype_part | note->action_part;
}

static wmNoticeEntry *wm_notifier_append(wmWindowManager *wm, wmWindow *win, int region_id,
                                         unsigned int code, void *reference)
{
  auto *note = static_cast<wmNoticeEntry *>(MEM_alloc_block_zeroed(sizeof(wmNoticeEntry),
                                                                   "notifier"));
  note->manager = wm;
  note->window = win;
  note->region_id = region_id;
  note->category_part = code & NOTIFY_CATEGORY_MASK;
  note->data_part = code & NOTIFY_DATA_MASK;
  note->subtype_part = code & NOTIFY_SUBTYPE_MASK;
  note->action_part = code & NOTIFY_ACTION_MASK;
  note->reference = reference;
  QVI_list_push_back(&wm->queue, note);
  return note;
}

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

int wm_notifier_is_queued(wmWindowManager *wm, unsigned int code, void *reference)
{
  for (auto *note = static_cast<wmNoticeEntry *>(wm->queue.first); note; note = note->next) {
    if (WM_notifier_code(note) == code && note->reference == reference) {
      return 1;
    }
  }
  return 0;
}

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

static void wm_window_notifiers_handle(bContext *C, wmWindowManager *wm, wmWindow *win)
{
  bool frame_update = false;
  for (auto *note = static_cast<wmNoticeEntry *>(wm->queue.first); note; note = note->next) {
    const unsigned int category = note->category_part;
    if (category == NOTIFY_WM) {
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
      WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_INFO, nullptr);
    }
  }
  if (frame_update && WM_notifier_hooks.frame_change_update) {
    WM_notifier_hooks.frame_change_update(C);
  }
}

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
    QVI_list_unlink(&wm->queue, note);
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
      if (area->do_refresh && WM_notifier_hooks.area_refresh) {
        CTX_set_area(C, area);
        WM_notifier_hooks.area_refresh(C, area);
      }
    }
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
  WM_jobs_end_all(wm);
  while (auto *op = static_cast<wmOperator *>(wm->operators.first)) {
    QVI_list_unlink(&wm->operators, op);
    WM_operator_release(op);
  }
  while (auto *keyconf = static_cast<wmKeyConfig *>(wm->keyconfigs.first)) {
    QVI_list_unlink(&wm->keyconfigs, keyconf);
    WM_keyconfig_destroy(keyconf);
  }
  wm->defaultconf = nullptr;
  wm_notifier_queue_free(wm);
  WM_drags_free(wm);
}

void wm_notifier_hooks_install(void)
{
  HOOK_SET(RNA_notifier_hooks, add_global, WM_notifier_add_global);
  HOOK_SET(RNA_notifier_hooks, add, [](bContext *C, unsigned int type, void *reference) {
    WM_notifier_add(C, type, reference);
  });
  HOOK_SET(QKE_dag_hooks, wm_foreach_window_screen, wm_hook_foreach_window_screen);
}
