/* The paint stroke: the modal machinery that turns a press, drag and release of the pointer into
 * brush applications ("dabs") for sculpting and vertex and weight painting. Each dab is recorded
 * as an item of the operator's "stroke" collection and handed to the mode, so exec can replay a
 * stroke without the pointer. Also the brush circle and the smooth-stroke lag line cursors.
 * Main thread. */
#pragma once

#include "ED_view3d.h"

struct PaintStroke;
struct PointerRNA;
struct StructRNA;
struct bContext;
struct wmEvent;
struct wmOperator;

/* Nonzero when the mouse position (window pixels) hits; fills location (object space). */
typedef int (*StrokeLocationFn)(bContext *C, PaintStroke *stroke, float location[3],
                                const float mouse[2]);
/* Nonzero when the stroke may start; asked on every event until it says yes. */
typedef int (*StrokeStartFn)(bContext *C, wmOperator *op, const wmEvent *event);
/* Applies one dab, the "stroke" item just recorded. */
typedef void (*StrokeStepFn)(bContext *C, PaintStroke *stroke, PointerRNA *item);
/* The left button was released; the mode frees its data here. */
typedef void (*StrokeDoneFn)(bContext *C, PaintStroke *stroke);

/* A new stroke ("PaintStroke") over the active brush of the active paint mode; location_fn may
 * be null. The operator keeps it as its custom data; the stroke frees itself when it ends. */
PaintStroke *paint_stroke_create(bContext *C, StrokeLocationFn location_fn, StrokeStartFn start_fn,
                                 StrokeStepFn step_fn, StrokeDoneFn done_fn);
/* Frees a stroke that never reached its end (an invoke that gave up); null is ignored. */
void paint_stroke_free(bContext *C, PaintStroke *stroke);
/* The modal callback of every stroke operator: 1 (running modal), or 4 (finished) on release,
 * after the done callback; the stroke and the operator's custom data are gone then. */
int paint_stroke_on_event(bContext *C, wmOperator *op, const wmEvent *event);
/* Exec's replay: the step for every recorded item in order, never the start test nor the done
 * callback; frees the stroke, clears the custom data and returns 4 (finished). */
int paint_stroke_run_items(bContext *C, wmOperator *op);

ViewContext3D *paint_stroke_get_view(PaintStroke *stroke);
void *paint_stroke_mode_ptr(PaintStroke *stroke);
void paint_stroke_store_mode_ptr(PaintStroke *stroke, void *mode_data);
/* The GL matrices of the stroke's region for the active object, taken at creation. */
ViewGLMatrices *paint_stroke_gl_matrices(PaintStroke *stroke);

/* The "OperatorStrokeElement" item type of the "stroke" collections, defined on first use. */
StructRNA *paint_stroke_element_struct(void);

/* Installs the brush circle of the active paint settings once, drawn while poll holds. */
void paint_brush_cursor_ensure(bContext *C, bool (*poll)(bContext *C));
bool paint_stroke_cursor_poll(bContext *C);
void paint_brush_circle_draw(bContext *C, int x, int y, void *custom_data);
void paint_stroke_draw_lag_line(bContext *C, int x, int y, void *custom_data);
