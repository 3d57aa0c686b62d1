/* Mouse gestures: shapes drawn with the mouse while an operator runs modal (tweaks, rectangles,
 * circles, lassos, lines), the ready-made invoke and modal callbacks operators plug in, their
 * drawing over the regions and the gesture modal keymaps. Main thread only. */
#pragma once

#include "WM_event_types.h"

struct ListBase;
struct bContext;
struct wmKeyConfig;
struct wmOperator;
struct wmOperatorType;
struct wmWindow;

/* wmGesture.type */
enum {
  WM_GESTURE_TWEAK = 0,
  WM_GESTURE_LINES = 1,
  WM_GESTURE_RECT = 2,
  WM_GESTURE_CROSS_RECT = 3,
  WM_GESTURE_LASSO = 4,
  WM_GESTURE_CIRCLE = 5,
  WM_GESTURE_STRAIGHTLINE = 6,
};

/* Modal values of the gesture modal keymaps. */
enum {
  GESTURE_MODAL_CANCEL = 1,
  GESTURE_MODAL_CONFIRM = 2,
  GESTURE_MODAL_SELECT = 3,
  GESTURE_MODAL_DESELECT = 4,
  GESTURE_MODAL_NOP = 5,
  GESTURE_MODAL_CIRCLE_ADD = 6,
  GESTURE_MODAL_CIRCLE_SUB = 7,
  GESTURE_MODAL_BEGIN = 8,
  GESTURE_MODAL_IN = 9,
  GESTURE_MODAL_OUT = 10,
};

/* Tweak directions (the value of a tweak event). */
enum {
  EVT_GESTURE_N = 1,
  EVT_GESTURE_NE = 2,
  EVT_GESTURE_E = 3,
  EVT_GESTURE_SE = 4,
  EVT_GESTURE_S = 5,
  EVT_GESTURE_SW = 6,
  EVT_GESTURE_W = 7,
  EVT_GESTURE_NW = 8,
};

/* Room of a lasso's point array, and its growth step. */
#define WM_LASSO_POINTS_STEP 1024

/* One gesture of a window (allocation tag "new gesture"), on its gesture list. Coordinates are
 * relative to the region's sub-window origin. */
struct wmGesture {
  wmGesture *next, *prev;
  int event_type; /* the event that started it */
  int mode;       /* 0 until the shape has begun, 1 after */
  int type;       /* WM_GESTURE_* */
  int swinid;     /* the region's sub-window */
  int points;     /* lasso and lines: points in use */
  int size;       /* lasso and lines: points allocated */
  /* Rectangle (xmin, xmax, ymin, ymax as rcti; a circle keeps x = xmin, y = ymin, radius =
   * xmax), or for lasso and lines short pairs (tag "lasso points"). */
  void *customdata;
};

wmGesture *WM_gesture_begin(bContext *C, const wmEvent *event, int type);
void WM_gesture_finish(bContext *C, wmGesture *gesture);
void WM_gestures_clear(bContext *C);
void WM_gesture_redraw_tag(bContext *C);
/* Draws the window's gestures in their regions' sub-windows; GL context current. */
void WM_gestures_paint(wmWindow *win);
/* Frees a window's gestures without a context (window release). */
void wm_gestures_free(wmWindow *win);

/* The tweak direction of a tweak gesture (EVT_GESTURE_*), 0 for none. */
int wm_gesture_tweak_direction(const wmGesture *gesture);
/* Feeds the window's pending tweak with event, ends it or starts one; result is the event
 * pass's handler answer for event. */
void WM_tweak_follow_event(bContext *C, wmWindow *win, wmEvent *event, int result);

void WM_op_props_define_border_gesture(wmOperatorType *type, bool extend);
void WM_op_props_define_straight_line(wmOperatorType *type, int cursor);

int WM_gesture_box_invoke(bContext *C, wmOperator *op, const wmEvent *event);
int WM_gesture_box_modal(bContext *C, wmOperator *op, const wmEvent *event);
int WM_gesture_circle_start(bContext *C, wmOperator *op, const wmEvent *event);
int WM_gesture_circle_step(bContext *C, wmOperator *op, const wmEvent *event);
int WM_gesture_lasso_start(bContext *C, wmOperator *op, const wmEvent *event);
int WM_gesture_lines_start(bContext *C, wmOperator *op, const wmEvent *event);
int WM_gesture_lasso_step(bContext *C, wmOperator *op, const wmEvent *event);
int WM_gesture_line_start(bContext *C, wmOperator *op, const wmEvent *event);
int WM_gesture_line_step(bContext *C, wmOperator *op, const wmEvent *event);

/* The last applied circle radius (new circles start with it). */
int wm_gesture_circle_last_radius(void);
void wm_gesture_circle_last_radius_set(int radius);

/* The four gesture modal keymaps, each made only when keyconf has none of that name. */
void wm_gesture_keymaps(wmKeyConfig *keyconf);

