/* Notifiers: what changed, queued by everything that changes data and handed once per main-loop
 * round to the window manager itself and to the listeners of every window's screen, areas and
 * regions. Main thread only. */
#pragma once

#include "notifier_codes.h"

#include <initializer_list>

struct ARegion;
struct Scene;
struct ScrArea;
struct bContext;
struct bScreen;
struct wmWindow;
struct wmWindowManager;

/* One queued notifier (allocation tag "notifier"); each part holds its masked byte in place. */
struct wmNoticeEntry {
  wmNoticeEntry *next, *prev;
  wmWindowManager *manager;
  wmWindow *window; /* where it was added, or null */
  int region_id;    /* sub-window id of the region it was added in, else 0 */
  unsigned int category_part, data_part, subtype_part, action_part;
  void *reference;
  /* The queue's index: the first queued entry of each code and reference sits in a bucket
   * chain, the later ones hang behind it. */
  wmNoticeEntry *bucket_next, *bucket_prev;
  wmNoticeEntry *same_next, *same_prev;
};

/* Calls into modules other issues build; a null slot skips that step. */
struct WM_NotifierHooks {
  /* Showing and switching screens. */
  void (*screen_set)(bContext *C, bScreen *screen);
  void (*screen_delete)(bContext *C, bScreen *screen);
  void (*scene_set)(bContext *C, Scene *scene);
  void (*scene_delete)(bContext *C, Scene *scene);
  void (*screen_listen)(wmWindow *win, wmNoticeEntry *note);
  /* Drawing regions: the region's redraw rule and its type's listener. */
  void (*region_listen)(ARegion *region, wmNoticeEntry *note);
  /* Area layout: refreshes an area whose refresh flag is set. */
  void (*area_refresh)(bContext *C, ScrArea *area);
  /* Scene statistics of the info header: drops them. */
  void (*scene_stats_clear)(Scene *scene);
  /* Animation playback: the editors' update for a new frame. */
  void (*frame_change_update)(bContext *C);
};
extern WM_NotifierHooks WM_notifier_hooks;

unsigned int WM_notifier_code(const wmNoticeEntry *note);
/* A notice's category, data and action, each masked in place as the codes are written. */
struct wmNoticeParts {
  unsigned category, data, action;
};
inline wmNoticeParts WM_notifier_parts(const wmNoticeEntry *note)
{
  const unsigned code = WM_notifier_code(note);
  return {code & NOTIFY_CATEGORY_MASK, code & NOTIFY_DATA_MASK, code & NOTIFY_ACTION_MASK};
}
/* True when part is one of values: the rows of the editors' listener tables. */
inline bool WM_notifier_part_in(unsigned part, std::initializer_list<unsigned> values)
{
  for (unsigned v : values) {
    if (v == part) {
      return true;
    }
  }
  return false;
}
void *WM_notifier_add(bContext *C, unsigned int code, void *reference);
void WM_notifier_add_global(unsigned int code, void *reference);
int wm_notifier_is_queued(wmWindowManager *wm, unsigned int code, void *reference);
void WM_notifiers_dispatch(bContext *C);
/* Background mode opens no window, and every listener hangs off a window's screen, so nothing
 * ever hears what is queued there: a script that edits in a loop would only fill memory. Frees
 * the queue in background mode; otherwise does nothing, as the next notifier pass delivers it.
 * Called where a script's operator call or a script run ends. */
void WM_notifiers_drop_in_background(bContext *C);
void wm_notifier_queue_free(wmWindowManager *wm);

/* Fills the data-access layer's global notifier slot and the dependency graph's walk of the
 * windows' screens. */
void wm_notifier_hooks_install(void);
/* Frees wm's registered operators, key configurations, notifier queue and drags (its jobs
 * end first). */
void wm_manager_runtime_release(wmWindowManager *wm);
