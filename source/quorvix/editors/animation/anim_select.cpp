/* The selection-operator pieces the dopesheet, graph and NLA editors share. */
#include "ED_anim_select.h"

#include "RNA_access.h"
#include "RNA_types.h"
#include "UI_view2d.h"
#include "WM_types.h"

AnimBorderGesture ANIM_border_gesture_get(wmOperator *op, const View2D *v2d)
{
  const int xmin = RNA_int_get(op->ptr, "xmin"), xmax = RNA_int_get(op->ptr, "xmax");
  const int ymin = RNA_int_get(op->ptr, "ymin"), ymax = RNA_int_get(op->ptr, "ymax");
  AnimBorderGesture border = {};
  // Any gesture_mode other than 3 means deselect.
  border.select = RNA_int_get(op->ptr, "gesture_mode") == 3;
  if (RNA_boolean_get(op->ptr, "axis_range")) {
    // The longer side in pixels decides, measured before the view conversion so that zoom has no
    // effect. A box 200 wide and 50 high gives 1, a tall one 2, and a square one 1.
    border.axis_mode = (xmax - xmin) < (ymax - ymin) ? 2 : 1;
  }
  // The box is taken in by two pixels at the bottom and at the top.
  UI_view2d_from_region_coords(v2d, xmin, ymin + 2, &border.rect.xmin, &border.rect.ymin);
  UI_view2d_from_region_coords(v2d, xmax, ymax - 2, &border.rect.xmax, &border.rect.ymax);
  return border;
}

const EnumPropertyItem ANIM_select_left_right_items[] = {
    {-1, "CHECK", 0, "Check if Select Left or Right", ""},
    {0, "OFF", 0, "Don't select", ""},
    {1, "LEFT", 0, "Before current frame", ""},
    {2, "RIGHT", 0, "After current frame", ""},
    {0, nullptr, 0, nullptr, nullptr}};
