/* Drag and drop inside the program: drags of data blocks, paths and names, the drop boxes
 * editors register (a poll and an operator that performs the drop), the drop in the event pass,
 * the tooltip of the accepting drop box and the drawing of the drags. Main thread only. */
#pragma once

#include "listbase_types.h"
#include "rect_types.h"

struct ARegion;
struct IDProperty;
struct ImBuf;
struct PointerRNA;
struct bContext;
struct wmEvent;
struct wmHandlerEntry;
struct wmOperatorType;
struct wmWindow;
struct wmWindowManager;

/* wmDragData.type */
enum {
  WM_DRAG_ID = 0,
  WM_DRAG_PATH = 2,
  WM_DRAG_NAME = 3,
};

/* One drag (allocation tag "new drag"), on the window manager's drags. */
struct wmDragData {
  wmDragData *next, *prev;
  int icon;
  int type;    /* WM_DRAG_*; other values pass through */
  void *poin;  /* what is dragged (not for paths) */
  char path[240];
  double value;
  ImBuf *imb; /* drawn instead of the icon when set; not owned */
  float scale;
  short sx, sy; /* drawn size of the image */
  char opname[240]; /* UI name of the accepting drop box's operator, "" when none */
};

struct wmDropBox;
using wmDropPollFunc = bool (*)(bContext *C, wmDragData *drag, const wmEvent *event);
using wmDropCopyFunc = void (*)(wmDragData *drag, wmDropBox *drop);

/* One drop box (allocation tag "wmDropBox"). */
struct wmDropBox {
  wmDropBox *next, *prev;
  wmDropPollFunc poll;
  wmDropCopyFunc copy; /* fills ptr from the drag */
  wmOperatorType *ot;
  IDProperty *properties; /* "wmOpItemProp" */
  PointerRNA *ptr;        /* "wmOpItemPtr" */
};

/* The drop boxes of one name, space and region type (allocation tag "dropmap list"). */
struct wmDropBoxList {
  wmDropBoxList *next, *prev;
  ListBase dropboxes;
  char idname[64];
  short spaceid, regionid;
  int pad;
};

ListBase *WM_dropbox_list_ensure(const char *idname, int spaceid, int regionid);
/* Null, after "Error: dropbox with unknown operator: %s\n", when no operator type has idname. */
wmDropBox *WM_dropbox_register(ListBase *dropboxes, const char *idname, wmDropPollFunc poll,
                               wmDropCopyFunc copy);
void WM_dropboxes_free_all(void);

wmDragData *WM_drag_start(bContext *C, int icon, int type, void *poin, double value);
void WM_drag_image_set(wmDragData *drag, ImBuf *imb, float scale, int sx, int sy);
/* Frees every drag of wm. */
void WM_drags_free(wmWindowManager *wm);

/* The accepting drop box's operator name for every drag while the pointer is in the window. */
void WM_drags_tooltips_update(bContext *C, const wmEvent *event);
/* Draws the drags at the window's pointer; with bounds, only grows bounds (starting at the
 * pointer) over what would be drawn. */
void WM_drags_draw(bContext *C, wmWindow *win, rcti *bounds);

/* The event pass's drag step: pointer moves redraw the drags, Esc drops them, a left release
 * becomes the drop event carrying them. */
void wm_drag_event_update(wmWindowManager *wm, wmWindow *win, wmEvent *event);
/* A drop-box handler's part of the handler walk: 1 when a drop box took the drop. */
int wm_drop_boxes_call(bContext *C, wmHandlerEntry *handler, wmEvent *event);
/* Takes (and clears) the rectangle win's drags covered in the previous draw pass, false when
 * there is none; draws the drags over win and keeps the rectangle they cover now. */
bool wm_drags_rect_take(wmWindow *win, rcti *r_rect);
void wm_drags_window_draw(bContext *C, wmWindow *win);

/* The interface toolkit's drawing and button queries the drags need; null slots draw nothing
 * (text widths count 0). */
struct WM_DragUIHooks {
  void (*icon_draw)(float x, float y, int icon, float alpha);
  void (*image_draw)(float x, float y, ImBuf *imb, float scale, float alpha);
  int (*text_width)(const char *text);
  void (*text_draw)(int x, int y, const char *text);
  /* Rounded box with all corners rounded, in the current colour. */
  void (*roundbox_draw)(float x1, float y1, float x2, float y2, float radius);
  /* Whether the region's active button is a text, search or name field. */
  bool (*active_text_field)(ARegion *region);
};
extern WM_DragUIHooks WM_drag_ui_hooks;

/* Fills the window-system layer's image release. */
void wm_dragdrop_hooks_install(void);
