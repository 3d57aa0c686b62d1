/* What the animation editors' selection operators share: the box of a border gesture and the
 * click operators' choice of a side of the current frame. */
#pragma once

#include "rect_types.h"

struct EnumPropertyItem;
struct View2D;
struct wmOperator;

struct AnimBorderGesture {
  rctf rect;       /* view coordinates, two pixels inside the box at the top and bottom */
  bool select;     /* gesture mode 3 selects, any other deselects */
  short axis_mode; /* with "axis_range": 2 for a box taller than wide, else 1; 0 without */
};
/* The border gesture op holds ("xmin" .. "ymax", "gesture_mode", "axis_range") in v2d. */
AnimBorderGesture ANIM_border_gesture_get(wmOperator *op, const View2D *v2d);

/* "left_right": CHECK (-1), OFF, LEFT and RIGHT. */
extern const EnumPropertyItem ANIM_select_left_right_items[];
