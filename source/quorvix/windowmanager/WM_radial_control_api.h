/* The shared parts of radial controls: one number set by moving the pointer around a centre
 * (the distance gives a size or strength, the direction an angle). Editor operators call these
 * from their own invoke and modal callbacks and apply "new_value" in their exec. Main thread
 * only. */
#pragma once

struct bContext;
struct wmEvent;
struct wmOperator;
struct wmOperatorType;
struct wmPaintCursor;

enum {
  WM_RADIALCONTROL_SIZE = 0,
  WM_RADIALCONTROL_STRENGTH = 1,
  WM_RADIALCONTROL_ANGLE = 2,
};

/* The operator's custom data while it runs (allocation tag "radial control"). */
struct wmRadialControl {
  int mode;
  float initial_value;
  float value;
  float max_value;
  int center_x, center_y; /* window pixels */
  wmPaintCursor *cursor;
  unsigned int texture; /* GL texture name, 0 when none */
};

/* "initial_value", "new_value", "mode" and "initial_mouse". */
void WM_op_props_define_radial_control(wmOperatorType *type);
/* A float-alpha ImBuf the caller leaves in op->customdata becomes the control's texture (and
 * is released). Answers running modal. */
int WM_radial_control_begin(bContext *C, wmOperator *op, const wmEvent *event);
int WM_radial_control_step(bContext *C, wmOperator *op, const wmEvent *event);
/* "Size: %d", "Strength: %d" or "Angle: %d" into buffer (maxlen bytes). */
void WM_radial_control_string(wmOperator *op, char *buffer, int maxlen);
