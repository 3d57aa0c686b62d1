/* Bringing a screen onto its window and taking it off, switching and deleting screens,
 * maximizing one area into a temporary screen and back, changing the scene the screens show,
 * the screen's notifier listener and tracking the region under the pointer. */

#include "ED_screen.h"
#include "ED_screen_hooks.h"
#include "ED_screen_playback.h"
#include "UI_interface.h"
#include "screen_intern.h"
#include "HOOK_registry.h"

#include "WM_cursors.h"
#include "WM_draw_api.h"
#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_window_api.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_scene.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_rect.h"
#include "QVI_string.h"

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <cstdio>
#include <cstring>

// Puts screens on windows and takes them off, and keeps the areas, regions, timers and context
// that hang on them in step. ED_screen_switch is the centre: it closes the old screen with
// ED_screen_close, gives the new one the window's id and sets it up with ED_screen_rebuild.
// Maximizing, restoring and removing a screen all go through it and then compare win->screen to
// learn whether the switch took place. A winid of 0 marks a screen no window shows, and full marks
// the two screens of a maximized layout.
ED_ScreenHooks ED_screen_hooks = {};
// The slots start out null, so a caller has to test a slot before calling it, as scene_new_exec
// does with object_make_single_user.
HOOK_TABLE_BEGIN(ED_ScreenHooks, ED_screen_hooks)
  HOOK_SLOT(file_browser_exit)
  HOOK_SLOT(image_textures_frame_update)
  HOOK_SLOT(keyframe_column_find)
  HOOK_SLOT(object_make_single_user)
  HOOK_SLOT(edit_bone_mirror)
HOOK_TABLE_END(ED_screen_hooks)

namespace {

// The list stores untyped pointers, so T has to be the type the list really holds. An empty list
// gives null.
template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

constexpr int CURSOR_AREA_CORNER = 1002, CURSOR_LEFT_RIGHT = 1003, CURSOR_UP_DOWN = 1004,
              CURSOR_STANDARD = 1006;
constexpr int USER_GLOBAL_SCENE = 0x10;
constexpr short RV3D_PERSP_ON = 1;
constexpr int SPACE_IMAGE_FLAG_FULL_RESTORE = 0x8000, SPACE_IMAGE_FLAG_PREVIOUS = 0x10000;

bool debug_prints()
{
  return QKE_globals.flags & QKE_GFLAG_DEBUG;
}

Main *main_db()
{
  return QKE_globals.main;
}

void screen_free_from_main(bScreen *screen)
{
  if (Main *main = main_db()) {
    QKE_id_free_from_list(&main->screens, &screen->id);
  }
}

// Keeps the view's camera if the new scene has a base for it, and otherwise takes any camera of
// that scene, which may leave it null.
void view3d_scene_sync(View3D *v3d, SpaceLink *sl, Scene *scene)
{
  QKE_view3d_sync_to_scene(v3d, scene);
  if (!v3d->camera || !QKE_scene_find_base(v3d->camera, scene)) {
    v3d->camera = QKE_scene_find_any_camera(scene);
  }
  if (v3d->camera) {
    return;
  }
  for (auto *region = first<ARegion>(sl->regionbase); region; region = region->next) {
    if (region->regiontype == RGN_TYPE_WINDOW && region->regiondata) {
      auto *rv3d = static_cast<RegionView3D *>(region->regiondata);
      if (rv3d->persp == RV3D_PERSP_CAMERA) {
        rv3d->persp = RV3D_PERSP_ON;
      }
    }
  }
}

void screen_scene_set(bScreen *screen, Scene *scene)
{
  screen->scene = scene;
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    // The walk covers every space in the area and not just the first, so an editor brought back
    // later already has the new scene.
    for (auto *sl = first<SpaceLink>(area->spacedata); sl; sl = sl->next) {
      if (sl->spacetype == SPACE_VIEW3D) {
        view3d_scene_sync(reinterpret_cast<View3D *>(sl), sl, scene);
      }
    }
  }
}

/* The area the pointer is in: inside totrct (borders excluded) and not over an action zone. */
ScrArea *screen_area_under(bScreen *screen, int x, int y)
{
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    const rcti &r = area->totrct;
    // The comparisons are strict: with xmin 0 and xmax 100, an x of 0 or 100 is outside. A pointer
    // on the border between two areas is therefore in neither, which lets the caller show the
    // cursor for moving an edge.
    if (x > r.xmin && x < r.xmax && y > r.ymin && y < r.ymax && !area_action_zone_at(area, x, y)) {
      return area;
    }
  }
  return nullptr;
}

// Action zones are tried before edges, so a zone close to an edge decides the cursor. If neither
// is hit, the standard cursor is set, which also clears an arrow left from an earlier position.
void screen_cursor_update(wmWindow *win, bScreen *screen, int x, int y)
{
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    if (ScrActionZone *az = area_action_zone_at(area, x, y)) {
      if (az->kind == AZONE_AREA) {
        WM_window_cursor_set(win, CURSOR_AREA_CORNER);
      } else {
        WM_window_cursor_set(win, (az->side == 'l' || az->side == 'r') ? CURSOR_LEFT_RIGHT
                                                                         : CURSOR_UP_DOWN);
      }
      return;
    }
  }
  if (ScrEdge *edge = screen_edge_find_at(screen, x, y)) {
    // An edge moves across its own direction, so a horizontal one gets the up and down arrow.
    WM_window_cursor_set(win, screen_edge_is_horizontal(edge) ? CURSOR_UP_DOWN
                                                              : CURSOR_LEFT_RIGHT);
    return;
  }
  WM_window_cursor_set(win, CURSOR_STANDARD);
}

} // namespace

ARegion *screen_region_by_subwindow(bScreen *screen, int swinid, ScrArea **r_area)
{
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    for (auto *region = first<ARegion>(area->regionbase); region; region = region->next) {
      // An id of 0 means no sub-window. Without the test, looking for 0 would match the first
      // closed region.
      if (swinid && region->swinid == swinid) {
        if (r_area) {
          *r_area = area;
        }
        return region;
      }
    }
  }
  return nullptr;
}

void screen_region_cursor_set(wmWindow *win, ScrArea *area, ARegion *region)
{
  if (region->type && region->type->cursor) {
    region->type->cursor(win, area, region);
  } else {
    WM_window_cursor_set(win, CURSOR_STANDARD);
  }
}

// a and b are the sub-windows that were active before and after a pointer move. An area holding
// either has its headers redrawn, even if the pointer is in another of its regions.
void screen_headers_tag_for_subwindows(bScreen *screen, int a, int b)
{
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    bool holds = false;
    for (auto *region = first<ARegion>(area->regionbase); region; region = region->next) {
      if (region->swinid && (region->swinid == a || region->swinid == b)) {
        holds = true;
      }
    }
    if (!holds) {
      continue;
    }
    for (auto *region = first<ARegion>(area->regionbase); region; region = region->next) {
      if (region->regiontype == RGN_TYPE_HEADER) {
        ED_region_mark_redraw(region);
      }
    }
  }
}

void ED_screen_rebuild(wmWindowManager *wm, wmWindow *win)
{
  bScreen *screen = win->screen;
  if (!screen) {
    return;
  }
  // The areas are fitted to the window size first, since the area setup below works from their
  // rectangles.
  screen_fit_to_window(screen, win->sizex, win->sizey);
  rcti whole;
  // The rectangle includes its last pixel, so a window 800 wide spans 0 to 799.
  QVI_rcti_init(&whole, 0, win->sizex - 1, 0, win->sizey - 1);
  // A main sub-window that already exists is moved and keeps its id; a new one is added only after
  // ED_screen_close has reset the id to 0, or on first use.
  if (screen->mainwin) {
    wm_subwindow_position(win, screen->mainwin, &whole);
  } else {
    screen->mainwin = short(wm_subwindow_add(win, &whole));
  }
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    ED_area_setup(wm, win, area);
  }
  // Wakes the playback timer that ED_screen_switch put to sleep when this screen was taken off its
  // window.
  if (screen->animtimer && wm) {
    WM_window_timer_sleep_set(wm, win, screen->animtimer, false);
  }
  if (debug_prints()) {
    std::printf("set screen\n");
  }
  screen->do_refresh = 0;
  screen->context = reinterpret_cast<void *>(ED_screen_context_lookup);
}

void ED_window_screens_setup(wmWindowManager *wm)
{
  Main *main = main_db();
  for (auto *win = first<wmWindow>(wm->windows); win; win = win->next) {
    if (!win->screen && main) {
      win->screen = first<bScreen>(main->screens);
    }
    // The id is written only if the screen has none, so a screen that already belongs to a window
    // keeps its owner.
    if (win->screen && win->screen->winid == 0) {
      win->screen->winid = short(win->winid);
    }
    ED_screen_rebuild(wm, win);
  }
}

// Takes away what ties a region to its window: handlers, panel activity, sub-window and header
// text. The region itself stays, and the context region is changed only for the duration of the
// call.
void ED_region_close(bContext *C, ARegion *region)
{
  ARegion *previous = CTX_get_region(C);
  CTX_set_region(C, region);
  WM_handlers_release(C, &region->handlers);
  /* A panel drag or animation cannot go on in a closed region; switching screens drops the
   * panel's handler without ending it, which would leave its timer waking the window. */
  for (auto *panel = first<Panel>(region->panels); panel; panel = panel->next) {
    if (panel->activedata && QKE_screen_hooks.panel_handling_free) {
      QKE_screen_hooks.panel_handling_free(panel);
    }
  }
  if (region->swinid) {
    if (wmWindow *win = CTX_get_window(C)) {
      wm_subwindow_close(win, region->swinid);
    }
    // With the id at 0, lookups by sub-window skip this region, and a second close does not close
    // the sub-window again.
    region->swinid = 0;
  }
  if (region->headerstr) {
    MEM_free_block(region->headerstr);
    region->headerstr = nullptr;
  }
  CTX_set_region(C, previous);
}

void ED_area_close(bContext *C, ScrArea *area)
{
  ScrArea *previous = CTX_get_area(C);
  ARegion *previous_region = CTX_get_region(C);
  CTX_set_area(C, area);
  for (auto *region = first<ARegion>(area->regionbase); region; region = region->next) {
    ED_region_close(C, region);
  }
  WM_handlers_release(C, &area->handlers);
  CTX_set_area(C, previous);
  CTX_set_region(C, previous_region);
}

// Detaches a screen from win and closes its regions and areas. A temporary screen is also freed,
// while others stay in Main with winid 0, ready to be shown again.
void ED_screen_close(bContext *C, wmWindow *win, bScreen *screen)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  wmWindow *previous = CTX_get_window(C);
  CTX_set_window(C, win);
  // An animation timer still attached is removed for good. ED_screen_switch detaches it beforehand
  // to keep it.
  if (screen->animtimer && wm) {
    WM_window_timer_remove(wm, win, screen->animtimer);
  }
  screen->animtimer = nullptr;
  if (screen->mainwin) {
    wm_subwindow_close(win, screen->mainwin);
  }
  screen->mainwin = screen->subwinactive = 0;
  /* Its screen-level regions lose their sub-windows for good: a popup among them could never be
   * drawn or answered again, while its window handler swallowed every event. */
  uiPopupsCloseInScreen(C, win, screen);
  for (auto *region = first<ARegion>(screen->regionbase); region; region = region->next) {
    ED_region_close(C, region);
  }
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    ED_area_close(C, area);
  }
  screen->winid = 0;
  // This test reads previous->screen, which can be the very screen being closed, so it has to come
  // before the temporary screen is freed below.
  if (previous && previous->screen && previous->screen->full == SCREEN_TEMPORARY) {
    CTX_set_window(C, nullptr);
  } else {
    CTX_set_window(C, previous);
  }
  if (screen->full == SCREEN_TEMPORARY) {
    // The window must let go of the screen before it is freed, or win->screen would dangle.
    if (win->screen == screen) {
      win->screen = nullptr;
    }
    screen_free_from_main(screen);
  }
}

// Shows screen on the context window. Requests that cannot be met return without a message, so a
// caller that depends on the switch has to check win->screen afterwards.
void ED_screen_switch(bContext *C, bScreen *screen)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  wmWindow *win = CTX_get_window(C);
  Main *main = main_db();
  // The pointer is looked up in Main before anything is read through it, so a screen that is no
  // longer in the list is turned down.
  if (!win || !screen || !main || QVI_list_index_of(&main->screens, screen) == -1) {
    return;
  }
  // A screen belongs to one window at a time; one shown elsewhere is left there.
  if (screen->winid != 0 && screen->winid != win->winid) {
    return;
  }
  // screen_area_maximize_toggle is not sent elsewhere by this search: the temporary screen it has
  // just made has no area pointing to it, and it clears full on the old screen before going back.
  if (screen->full) {
    for (auto *sc = first<bScreen>(main->screens); sc; sc = reinterpret_cast<bScreen *>(sc->id.next)) {
      auto *area = first<ScrArea>(sc->areabase);
      if (area && area->full == screen) {
        screen = sc;
        break;
      }
    }
  }
  bScreen *old = win->screen;
  if (screen == old) {
    return;
  }
  if (old) {
    // Modal handlers hang on the window and not on the area, so ED_area_close would not reach
    // them.
    for (auto *area = first<ScrArea>(old->areabase); area; area = area->next) {
      WM_handlers_remove_for_area(C, &win->modalhandlers, area);
    }
    wmTimer *timer = old->animtimer;
    if (timer && wm) {
      WM_window_timer_sleep_set(wm, win, timer, true);
    }
    // The field is emptied during the close, because ED_screen_close removes a timer it finds
    // there. Afterwards the sleeping timer is put back, so playback can resume when the screen
    // returns.
    old->animtimer = nullptr;
    ED_screen_close(C, win, old);
    old->animtimer = timer;
  }
  win->screen = screen;
  // ED_screen_close may have set the context window to null, so it is set again before the
  // rebuild.
  CTX_set_window(C, win);
  screen->winid = short(win->winid);
  ED_screen_rebuild(wm, win);
  /* Neither buffer holds this screen's picture: the other screen drew over all of it. */
  for (auto *area = first<ScrArea>(screen->areabase); area; area = area->next) {
    for (auto *region = first<ARegion>(area->regionbase); region; region = region->next) {
      ED_region_mark_redraw(region);
      region->swap = WIN_NONE_OK;
    }
  }
  screen->do_draw = 1;
  screen->swap = WIN_NONE_OK;
  WM_notifier_add(C, NOTIFY_WINDOW, nullptr);
  // Closing a screen resets subwinactive to 0. The requested mouse move lets the region under a
  // resting pointer be found again.
  WM_event_request_mousemove(C);
}

void ED_screen_remove(bContext *C, bScreen *screen)
{
  wmWindow *win = CTX_get_window(C);
  // A screen with full 1 is half of a maximized layout; removing it would leave the other half
  // pointing to freed memory.
  if (!screen || screen->full == 1 || !win) {
    return;
  }
  bScreen *free_one = nullptr;
  // Earlier screens are searched first, nearest one first, and later ones only if none is free.
  // With A, B and C, removing B while another window shows A leads to C.
  for (auto *sc = reinterpret_cast<bScreen *>(screen->id.prev); sc && !free_one;
       sc = reinterpret_cast<bScreen *>(sc->id.prev)) {
    if (sc->winid == 0) {
      free_one = sc;
    }
  }
  for (auto *sc = reinterpret_cast<bScreen *>(screen->id.next); sc && !free_one;
       sc = reinterpret_cast<bScreen *>(sc->id.next)) {
    if (sc->winid == 0) {
      free_one = sc;
    }
  }
  if (!free_one) {
    return;
  }
  ED_screen_switch(C, free_one);
  // The screen is freed only once the window has really moved on, because the switch can decline.
  if (win->screen != screen) {
    screen_layout_release(C, screen);
    screen_free_from_main(screen);
  }
}

/* A maximized area lives in a temporary screen ("<name>-temp") whose top strip is an info
 * editor; both screens carry full 1 and every area of the temporary one points back to the
 * replaced screen, so restoring can find its partner area. */
ScrArea *screen_area_maximize_toggle(bContext *C, wmWindow *win, ScrArea *area)
{
  if (area) {
    // The interface blocks are freed before the area's contents are handed to another area further
    // down.
    for (auto *region = first<ARegion>(area->regionbase); region; region = region->next) {
      UI_region_blocks_free(C, region);
    }
  }
  bScreen *current = win->screen;
  if (!current) {
    return nullptr;
  }
  if (area && area->full) {
    bScreen *old = area->full;
    // This has to be cleared before the switch below, which would otherwise look for the maximized
    // layout belonging to old.
    old->full = 0;
    ScrArea *partner = nullptr;
    for (auto *a = first<ScrArea>(old->areabase); a; a = a->next) {
      // The area that was maximized is the one still carrying full in the old screen, so the first
      // hit is the partner.
      if (a->full) {
        partner = a;
        break;
      }
    }
    if (!partner) {
      if (debug_prints()) {
        std::printf("something wrong in areafullscreen\n");
      }
      return nullptr;
    }
    area_data_copy(partner, area, 1);
    area->flag &= ~AREA_FLAG_MAXIMIZED;
    /* The partner is no longer maximized either once its contents are back. */
    partner->flag &= ~AREA_FLAG_MAXIMIZED;
    partner->full = nullptr;
    // The playback timer moves to the screen about to be shown. Left on the temporary screen, it
    // would be closed and freed along with it.
    old->animtimer = current->animtimer;
    current->animtimer = nullptr;
    ED_screen_switch(C, old);
    // After this the area passed in no longer exists, as it was part of the temporary screen.
    // Callers have to go on with the returned area.
    if (win->screen != current) {
      screen_layout_release(C, current);
      screen_free_from_main(current);
    }
  } else {
    /* Too low for the 0.99 cut: there is nowhere to put the info strip. */
    if (win->sizey - 1 <= 54) {
      return nullptr;
    }
    bScreen *old = current;
    ScrArea *target = area ? area : first<ScrArea>(old->areabase);
    if (!target) {
      return nullptr;
    }
    char name[20];
    // The first two characters of the ID name are skipped. The result is cut to 19 characters, so
    // a name of 17 characters ends in "-t" and not in "-temp".
    std::snprintf(name, sizeof(name), "%s-%s", old->id.name + 2, "temp");
    bScreen *temp = ED_screen_create(win, old->scene, name);
    if (!temp) {
      return nullptr;
    }
    old->full = 1;
    temp->full = 1;
    temp->winid = 0;
    temp->animtimer = old->animtimer;
    old->animtimer = nullptr;
    ScrArea *big = first<ScrArea>(temp->areabase);
    ScrArea *info = screen_area_divide(win, temp, big, 'h', 0.99f);
    if (info) {
      ED_area_space_set(C, info, SPACE_INFO);
      // Whatever handlers and sub-windows the strip has by now are taken off again;
      // ED_screen_switch sets up all areas of the screen when it is shown.
      ED_area_close(C, info);
      info->full = old;
    }
    area_data_copy(big, target, 1);
    target->flag |= AREA_FLAG_MAXIMIZED;
    target->full = old;
    big->full = old;
    ED_screen_switch(C, temp);
  }
  ScrArea *shown = win->screen ? first<ScrArea>(win->screen->areabase) : nullptr;
  // The area that was in the context is now freed or on a hidden screen, so the context is moved
  // to the first area shown.
  CTX_set_area(C, shown);
  return shown;
}

// Maximizes the area unless it already is, then changes its editor type. If maximizing fails, the
// toggle returns null and the editor changes in the area as it stands. The result is 1 in either
// case.
int ED_screen_maximized_new_space(bContext *C, ScrArea *area, int space_type)
{
  ScrArea *chosen = area;
  if (!area || !area->full) {
    if (ScrArea *shown = screen_area_maximize_toggle(C, CTX_get_window(C), area)) {
      chosen = shown;
    }
  }
  if (chosen && chosen->full) {
    bScreen *screen = CTX_get_screen(C);
    for (auto *a = screen ? first<ScrArea>(screen->areabase) : nullptr; a; a = a->next) {
      if (!(a->flag & AREA_FLAG_MAXIMIZED)) {
        chosen = a;
        break;
      }
    }
  }
  if (chosen) {
    ED_area_space_set(C, chosen, space_type);
  }
  return 1;
}

void ED_screen_maximized_previous_space(bContext *C, ScrArea *area)
{
  ED_area_space_previous(C, area);
  // The editor is changed back first, so the restore copies the previous editor into the partner
  // area.
  if (area->full) {
    screen_area_maximize_toggle(C, CTX_get_window(C), area);
  }
}

void ED_screen_maximized_restore(bContext *C, ScrArea *area)
{
  auto *sl = first<SpaceLink>(area->spacedata);
  // With a single space in the area there is no earlier editor to return to, so only the layout is
  // restored.
  if (!sl || !sl->next) {
    screen_area_maximize_toggle(C, CTX_get_window(C), area);
    return;
  }
  if (sl->spacetype == SPACE_IMAGE) {
    auto *sima = reinterpret_cast<SpaceImage *>(sl);
    if (sima->flag & SPACE_IMAGE_FLAG_FULL_RESTORE) {
      sima->flag &= ~0xFFFF;
    }
    if (sima->flag & SPACE_IMAGE_FLAG_PREVIOUS) {
      sima->flag &= ~0x1FFFF;
      ED_screen_maximized_previous_space(C, area);
    }
  } else if (sl->spacetype == SPACE_FILE) {
    ED_screen_maximized_previous_space(C, area);
  } else {
    screen_area_maximize_toggle(C, CTX_get_window(C), area);
  }
}

// With USER_GLOBAL_SCENE set, all screens in Main change scene together; without it, only the
// context screen does. The context scene is set before the frame change, which works from the
// context.
void ED_screen_scene_change(bContext *C, Scene *scene)
{
  Main *main = main_db();
  bScreen *current = CTX_get_screen(C);
  if ((QKE_userdef.flag & USER_GLOBAL_SCENE) && main) {
    for (auto *sc = first<bScreen>(main->screens); sc; sc = reinterpret_cast<bScreen *>(sc->id.next)) {
      screen_scene_set(sc, scene);
    }
  } else if (current) {
    screen_scene_set(current, scene);
  }
  CTX_set_scene(C, scene);
  QKE_scene_prepare_as_current(scene);
  ED_screen_frame_changed(C, 0);
  WM_notifier_add(C, NOTIFY_WINDOW, nullptr);
}

void ED_screen_scene_removed(bContext *C, Scene *scene)
{
  // The previous scene is preferred and the next one is the fallback. The last remaining scene has
  // neither and is kept.
  Scene *replacement = scene->id.prev ? static_cast<Scene *>(scene->id.prev)
                                      : static_cast<Scene *>(scene->id.next);
  if (!replacement) {
    return;
  }
  // The change to the replacement comes before the unlinking, so the context no longer uses the
  // scene when it goes.
  ED_screen_scene_change(C, replacement);
  if (Main *main = main_db()) {
    QKE_scene_unlink(main, scene, replacement);
  }
}

void ED_screen_notifier_listen(wmWindow *win, wmNoticeEntry *note)
{
  bScreen *screen = win->screen;
  if (!screen) {
    return;
  }
  const unsigned int code = WM_notifier_code(note);
  const unsigned int category = code & NOTIFY_CATEGORY_MASK;
  const unsigned int data = code & NOTIFY_DATA_MASK;
  if ((category == NOTIFY_WM && data == NDATA_FILE_READ) || category == NOTIFY_WINDOW) {
    screen->do_draw = 1;
  } else if (category == NOTIFY_SCREEN || category == NOTIFY_SCENE) {
    if (category == NOTIFY_SCREEN && (code & NOTIFY_ACTION_MASK) == NOTIFY_ACTION_EDITED) {
      // An edited layout needs the areas set up again as well as a redraw; the cases above only
      // redraw.
      screen->do_refresh = 1;
      screen->do_draw = 1;
    }
    if (data == NDATA_MODE) {
      ScrArea *area = nullptr;
      // The notifier may concern a region in another window's screen. It is then not found here,
      // and the cursor stays as it is.
      if (ARegion *region = screen_region_by_subwindow(screen, note->region_id, &area)) {
        screen_region_cursor_set(win, area, region);
      }
    }
  }
}

// Finds the sub-window under the pointer and stores it in subwinactive. Borders and action zones
// count as the main sub-window.
void ED_screen_active_region_update(wmWindow *win, const wmEvent *event)
{
  bScreen *screen = win->screen;
  if (!screen) {
    return;
  }
  const int old = screen->subwinactive;
  const int x = event->win_x, y = event->win_y;
  if (ScrArea *area = screen_area_under(screen, x, y)) {
    for (auto *region = first<ARegion>(area->regionbase); region; region = region->next) {
      // The loop does not stop at a hit, so of several overlapping regions the last in the list
      // wins. If no region contains the pointer, the old value stays.
      if (region->swinid && QVI_rcti_contains_point(&region->winrct, x, y)) {
        screen->subwinactive = region->swinid;
      }
    }
  } else {
    screen->subwinactive = screen->mainwin;
  }
  if (screen->subwinactive != old) {
    screen_headers_tag_for_subwindows(screen, old, screen->subwinactive);
  }
  // In the main sub-window the cursor is worked out on each call, since zones and edges need
  // different cursors there. Inside a region it is set only on entry.
  if (screen->subwinactive == screen->mainwin) {
    screen_cursor_update(win, screen, x, y);
  } else if (screen->subwinactive != old) {
    ScrArea *area = nullptr;
    if (ARegion *region = screen_region_by_subwindow(screen, screen->subwinactive, &area)) {
      screen_region_cursor_set(win, area, region);
    }
  }
}

int ED_screen_area_has_focus(const bContext *C)
{
  wmWindow *win = CTX_get_window(C);
  bScreen *screen = CTX_get_screen(C);
  ScrArea *area = CTX_get_area(C);
  if (!win || !screen || !area) {
    return 0;
  }
  if (win->eventstate) {
    // Over an action zone the active sub-window is the main one, so the region test below would
    // fail. A region zone still counts as focus for its area.
    ScrActionZone *az = area_action_zone_at(area, win->eventstate->win_x, win->eventstate->win_y);
    if (az && az->kind == AZONE_REGION) {
      return 1;
    }
  }
  for (auto *region = first<ARegion>(area->regionbase); region; region = region->next) {
    if (region->swinid && region->swinid == screen->subwinactive) {
      return 1;
    }
  }
  return 0;
}
