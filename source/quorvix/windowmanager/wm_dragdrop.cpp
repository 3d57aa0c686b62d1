/* Drags, drop boxes, the drop in the event pass and the drawing of the drags. */

#include "WM_dragdrop_api.h"
#include "IMB_imbuf.h"
#include "WSYS_hooks.h"
#include "HOOK_registry.h"

#include "WM_draw_api.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_hooks.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "QKE_context.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "id_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Carries drags from their start to the drop. They live in the window manager's list; the event
// pass turns a left-button release into a drop event whose data is that very list, and the drop
// boxes of the handlers then poll each drag, copy its values into their operator's properties and
// run the operator. While the mouse moves, the same polls supply the operator name shown beside
// the cursor. Drawing goes through the drags twice, once to paint and once to measure, and the
// measured rectangle waits to be taken for the next redraw. UI drawing is reached through hooks,
// which may be unset.
WM_DragUIHooks WM_drag_ui_hooks = {};
HOOK_TABLE_BEGIN(WM_DragUIHooks, WM_drag_ui_hooks)
  HOOK_SLOT(icon_draw)
  HOOK_SLOT(image_draw)
  HOOK_SLOT(text_width)
  HOOK_SLOT(text_draw)
  HOOK_SLOT(roundbox_draw)
  HOOK_SLOT(active_text_field)
HOOK_TABLE_END(WM_drag_ui_hooks)

namespace {

/* Every drop-box list of the program. */
ListBase dropbox_lists = {nullptr, nullptr};

/* The rectangle the drags covered when last drawn, for the overlap method to redraw under. */
struct DragRect {
  wmWindow *win;
  rcti rect;
};
// A null win means that no rectangle is waiting. There is one slot for the whole program, so
// drawing in another window replaces it.
DragRect last_drag_rect = {nullptr, {}};

const char *drag_name(const wmDragData *drag)
{
  switch (drag->type) {
    case WM_DRAG_ID:
      // The first two characters of an ID's name are skipped, so a stored "OBCube" would show as
      // "Cube".
      return drag->poin ? static_cast<const ID *>(drag->poin)->name + 2 : nullptr;
    case WM_DRAG_PATH:
    case WM_DRAG_NAME:
      return drag->path;
    default:
      return nullptr;
  }
}

int text_width(const char *text)
{
  return WM_drag_ui_hooks.text_width ? WM_drag_ui_hooks.text_width(text) : 0;
}

// Only ever widens the rectangle, so it must start from a real point; WM_drags_draw starts it at
// the cursor.
void rect_grow(rcti *rect, int xmin, int ymin, int xmax, int ymax)
{
  rect->xmin = std::min(rect->xmin, xmin);
  rect->ymin = std::min(rect->ymin, ymin);
  rect->xmax = std::max(rect->xmax, xmax);
  rect->ymax = std::max(rect->ymax, ymax);
}

void screen_redraw_all(bScreen *screen)
{
  // Set even without the region hook, so the screen itself is still marked for drawing.
  screen->do_draw = 1;
  if (!WM_draw_hooks.region_tag_redraw) {
    return;
  }
  for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      WM_draw_hooks.region_tag_redraw(region);
    }
  }
}

/* The UI name of the first drop box of the handlers that accepts drag, or null. */
const char *dropbox_accepting(bContext *C, ListBase *handlers, wmDragData *drag,
                              const wmEvent *event)
{
  for (auto *h = static_cast<wmHandlerEntry *>(handlers->first); h; h = h->next) {
    if (!h->drop_boxes) {
      continue;
    }
    for (auto *drop = static_cast<wmDropBox *>(h->drop_boxes->first); drop; drop = drop->next) {
      // The first accepting box decides the name, in list order. At the drop, wm_drop_boxes_call
      // runs every accepting box instead.
      if (drop->poll(C, drag, event)) {
        return drop->ot->ui_name;
      }
    }
  }
  return nullptr;
}

// With bounds it only measures, without it only draws. Both use the same positions, so a change to
// one branch must be made in the other or the redraw will miss pixels.
void drag_draw_one(wmDragData *drag, int x, int y, rcti *bounds)
{
  const bool image = drag->imb != nullptr;
  const int w = drag->sx, h = drag->sy;
  if (image) {
    // The image is centred on the cursor: 64 x 48 at (200, 100) covers (168, 76) to (232, 124).
    // Its name then starts at y 60 below it, and the operator name at y 128 above it.
    const int ix = x - w / 2, iy = y - h / 2;
    if (bounds) {
      rect_grow(bounds, ix, iy, ix + w, iy + h);
    } else if (WM_drag_ui_hooks.image_draw) {
      glColor4f(1.0f, 1.0f, 1.0f, 0.65f);
      WM_drag_ui_hooks.image_draw(float(ix), float(iy), drag->imb, drag->scale, 0.65f);
    }
  } else if (bounds) {
    rect_grow(bounds, x - 8, y - 2, x, y + 14);
  } else if (WM_drag_ui_hooks.icon_draw) {
    WM_drag_ui_hooks.icon_draw(float(x - 8), float(y - 2), drag->icon, 0.8f);
  }

  if (const char *name = drag_name(drag)) {
    const int nx = image ? x - w / 2 : x + 10, ny = image ? y - h / 2 - 16 : y + 1;
    if (bounds) {
      rect_grow(bounds, nx, ny, nx + text_width(name), ny + 16);
    } else if (WM_drag_ui_hooks.text_draw) {
      glColor4ub(255, 255, 255, 255);
      WM_drag_ui_hooks.text_draw(nx, ny, name);
    }
  }

  // Empty when no drop box accepts the drag, and then nothing is shown for it.
  if (drag->opname[0]) {
    const int tx = image ? x - w / 2 : x - 8, ty = image ? y + h / 2 + 4 : y + 16;
    const int width = text_width(drag->opname);
    if (bounds) {
      rect_grow(bounds, tx, ty, tx + width + 8, ty + 15);
      return;
    }
    // The backdrop is 8 pixels wider than the text, which starts 4 pixels in: a text of 50 gets a
    // box of 58.
    if (WM_drag_ui_hooks.roundbox_draw) {
      glColor4ub(0, 0, 0, 50);
      WM_drag_ui_hooks.roundbox_draw(float(tx), float(ty), float(tx + width + 8),
                                     float(ty + 15), 4.0f);
    }
    if (WM_drag_ui_hooks.text_draw) {
      glColor4ub(255, 255, 255, 255);
      WM_drag_ui_hooks.text_draw(tx + 4, ty + 4, drag->opname);
    }
  }
}

} // namespace

/* ---------------------------------------------------------------------- */
/* Drop boxes                                                              */

ListBase *WM_dropbox_list_ensure(const char *idname, int spaceid, int regionid)
{
  for (auto *list = static_cast<wmDropBoxList *>(dropbox_lists.first); list; list = list->next) {
    if (list->spaceid == spaceid && list->regionid == regionid &&
        std::strncmp(list->idname, idname, sizeof(list->idname)) == 0) {
      return &list->dropboxes;
    }
  }
  auto *list = MEM_calloc_struct<wmDropBoxList>("dropmap list");
  QVI_str_copy_bounded(list->idname, idname, sizeof(list->idname));
  list->spaceid = short(spaceid);
  list->regionid = short(regionid);
  QVI_list_push_back(&dropbox_lists, list);
  return &list->dropboxes;
}

wmDropBox *WM_dropbox_register(ListBase *dropboxes, const char *idname, wmDropPollFunc poll,
                               wmDropCopyFunc copy)
{
  auto *drop = MEM_calloc_struct<wmDropBox>("wmDropBox");
  drop->poll = poll;
  drop->copy = copy;
  // The operator must already be registered: an unknown one gives an error line and null, and no
  // box is added.
  drop->ot = WM_operatortype_lookup_silent(idname);
  if (!drop->ot) {
    MEM_free_block(drop);
    std::printf("Error: dropbox with unknown operator: %s\n", idname);
    return nullptr;
  }
  // The box keeps one set of operator properties for its whole life. The copy function can fill it
  // at each drop, and a value it does not set again stays from the drop before.
  WM_op_item_properties_ensure(&drop->ptr, &drop->properties, idname);
  QVI_list_push_back(dropboxes, drop);
  return drop;
}

void WM_dropboxes_free_all(void)
{
  while (auto *list = static_cast<wmDropBoxList *>(dropbox_lists.first)) {
    while (auto *drop = static_cast<wmDropBox *>(list->dropboxes.first)) {
      QVI_list_unlink(&list->dropboxes, drop);
      if (drop->ptr) {
        // Releases what the properties hold before the block around them is freed. The operator
        // type was only looked up, so it is left alone.
        WM_op_properties_release(drop->ptr);
        MEM_free_block(drop->ptr);
      }
      MEM_free_block(drop);
    }
    QVI_list_unlink(&dropbox_lists, list);
    MEM_free_block(list);
  }
}

/* ---------------------------------------------------------------------- */
/* Drags                                                                   */

wmDragData *WM_drag_start(bContext *C, int icon, int type, void *poin, double value)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return nullptr;
  }
  auto *drag = MEM_calloc_struct<wmDragData>("new drag");
  drag->icon = icon;
  drag->type = type;
  // A path is copied into the drag, with null giving an empty one. For other types the bare
  // pointer is kept, so what it points to must outlive the drag.
  if (type == WM_DRAG_PATH) {
    QVI_str_copy_bounded(drag->path, poin ? static_cast<const char *>(poin) : "",
                         sizeof(drag->path));
  } else {
    drag->poin = poin;
  }
  drag->value = value;
  QVI_list_push_back(&wm->drags, drag);
  return drag;
}

// Setting an image switches drag_draw_one from the icon to the image. The pointer is kept without
// a copy, and sx and sy are the size in pixels used to place and measure it.
void WM_drag_image_set(wmDragData *drag, ImBuf *imb, float scale, int sx, int sy)
{
  drag->imb = imb;
  drag->scale = scale;
  drag->sx = short(sx);
  drag->sy = short(sy);
}

void WM_drags_free(wmWindowManager *wm)
{
  // Frees the drag records; nothing here releases what their poin or imb point to.
  QVI_list_free_links(&wm->drags);
}

// Refreshes each drag's operator name for the place under the cursor. A position outside the
// window returns early and leaves the names as they were.
void WM_drags_tooltips_update(bContext *C, const wmEvent *event)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  wmWindow *win = CTX_get_window(C);
  if (!wm || !win) {
    return;
  }
  if (event->win_x < 0 || event->win_y < 0 || event->win_x > win->sizex ||
      event->win_y > win->sizey) {
    return;
  }
  ScrArea *area = CTX_get_area(C);
  ARegion *region = CTX_get_region(C);
  for (auto *drag = static_cast<wmDragData *>(wm->drags.first); drag; drag = drag->next) {
    // Cleared first, so a name from the previous place does not linger where nothing accepts the
    // drag.
    drag->opname[0] = '\0';
    // An active text field takes precedence over the drop boxes, which are not polled then.
    if (region && WM_drag_ui_hooks.active_text_field &&
        WM_drag_ui_hooks.active_text_field(region)) {
      QVI_str_copy_bounded(drag->opname, "Paste name", sizeof(drag->opname));
      continue;
    }
    // Window handlers are asked first, then those of the area, then those of the region; the
    // search ends at the first box that accepts.
    const char *name = dropbox_accepting(C, &win->handlers, drag, event);
    if (!name && area) {
      name = dropbox_accepting(C, &area->handlers, drag, event);
    }
    if (!name && region) {
      name = dropbox_accepting(C, &region->handlers, drag, event);
    }
    if (name) {
      QVI_str_copy_bounded(drag->opname, name, sizeof(drag->opname));
    }
  }
}

void WM_drags_draw(bContext *C, wmWindow *win, rcti *bounds)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm || !win->eventstate) {
    return;
  }
  // The last known cursor position of this window places both the painting and the measuring.
  const int x = win->eventstate->win_x, y = win->eventstate->win_y;
  if (bounds) {
    *bounds = {x, x, y, y};
  } else {
    // The drags are drawn partly transparent, so blending is on for this pass and off again after
    // it. Measuring makes no GL calls.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  for (auto *drag = static_cast<wmDragData *>(wm->drags.first); drag; drag = drag->next) {
    drag_draw_one(drag, x, y, bounds);
  }
  if (!bounds) {
    glDisable(GL_BLEND);
  }
}

/* ---------------------------------------------------------------------- */
/* The event pass                                                          */

void wm_drag_event_update(wmWindowManager *wm, wmWindow *win, wmEvent *event)
{
  if (!wm->drags.first || !win->screen) {
    return;
  }
  bool redraw = false;
  if (event->kind == MOUSEMOVE) {
    redraw = true;
  } else if (event->kind == ESC) {
    WM_drags_free(wm);
    redraw = true;
  } else if (event->kind == LEFTMOUSE && event->state == WM_EVENT_RELEASE) {
    event->kind = EVT_DRAG_DROPPED;
    // Data the event already owns as a plain block is freed before the pointer is overwritten, or
    // it would leak. A list is not a single block and must not go through this call.
    if (event->data && event->data_owned && event->data_kind != WM_EVENT_DATA_LISTBASE) {
      MEM_free_block(event->data);
    }
    event->data_kind = WM_EVENT_DATA_LISTBASE;
    // The event points to the manager's own list, not a copy, so the drop boxes work on the live
    // drags.
    event->data = &wm->drags;
    event->data_owned = 1;
    redraw = true;
  }
  if (redraw) {
    win->screen->do_draw_drag = 1;
    const int method = wm_window_draw_method(win);
    // With the overlap methods the drags are painted over regions that would otherwise not be
    // redrawn, so all regions are tagged.
    if (method == WM_DRAW_OVERLAP || method == WM_DRAW_OVERLAP_FLIP) {
      screen_redraw_all(win->screen);
    }
  }
}

// Call it only for a handler that has drop_boxes. Returns the break bit if any box accepted a
// drag, whatever its operator then did, and 0 otherwise.
int wm_drop_boxes_call(bContext *C, wmHandlerEntry *handler, wmEvent *event)
{
  if (event->kind != EVT_DRAG_DROPPED || event->data_kind != WM_EVENT_DATA_LISTBASE || !event->data) {
    return 0;
  }
  auto *drags = static_cast<ListBase *>(event->data);
  int result = 0;
  for (auto *drop = static_cast<wmDropBox *>(handler->drop_boxes->first); drop;
       drop = drop->next) {
    // Every accepting pair runs: one box that accepts both of two dragged paths invokes its
    // operator twice.
    for (auto *drag = static_cast<wmDragData *>(drags->first); drag; drag = drag->next) {
      if (drop->poll(C, drag, event)) {
        // Copying must come before the invoke, which reads the properties in drop->ptr that the
        // copy fills from this drag.
        if (drop->copy) {
          drop->copy(drag, drop);
        }
        wm_operator_invoke_run(C, drop->ot, event, drop->ptr, nullptr);
        result |= WM_HANDLER_BREAK;
      }
    }
  }
  return result;
}

/* ---------------------------------------------------------------------- */
/* Hooks                                                                   */

bool wm_drags_rect_take(wmWindow *win, rcti *r_rect)
{
  if (last_drag_rect.win != win) {
    return false;
  }
  *r_rect = last_drag_rect.rect;
  last_drag_rect.win = nullptr;
  return true;
}

void wm_drags_window_draw(bContext *C, wmWindow *win)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm || !wm->drags.first || !win->screen) {
    return;
  }
  /* Window pixels: the gestures drawn before may have left a region's sub-window current. */
  wmSubWindowSetWhole(win, win->screen->mainwin);
  WM_drags_draw(C, win, nullptr);
  last_drag_rect.win = win;
  // The second pass paints nothing and records the area just covered, for wm_drags_rect_take to
  // hand out.
  WM_drags_draw(C, win, &last_drag_rect.rect);
}

void wm_dragdrop_hooks_install(void)
{
  /* An image dragged in from outside is released by the window-system layer. */
  HOOK_SET(WSYS_image_hooks, imbuf_release,
           [](void *ibuf) { IMB_imbuf_release(static_cast<ImBuf *>(ibuf)); });
}
