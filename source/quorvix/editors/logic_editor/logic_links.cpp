/* Brick links: cutting link lines with a Ctrl+drag stroke. */
#include "logic_intern.h"

#include "ED_screen.h"
#include "ED_view3d_select.h"
#include "interface_widgets.h"

#include "QKE_context.h"
#include "QVI_math_geom.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_interface.h"
#include "UI_link.h"
#include "UI_view2d.h"
#include "WM_gesture_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "logic_types.h"
#include "object_types.h"
#include "rect_types.h"
#include "screen_types.h"

#include <climits>

namespace
{

// Size of the stack array in links_cut_exec and also the limit handed to the path reader; both
// uses must stay on this one constant.
constexpr int CUT_MAX_POINTS = 256;
constexpr int CUT_RESOLUTION = 11; /* segments of a link curve */

// Each edge loses its fraction before the sum, so edges 10.6 and 21.9 give (10 + 21) / 2 = 15.
void button_centre(const uiBut *but, int *x, int *y)
{
  *x = (int(but->x1) + int(but->x2)) / 2;
  *y = (int(but->y1) + int(but->y2)) / 2;
}

// Approximates the link by 11 straight segments between the two button centres and tests them
// against each stroke segment, stopping at the first hit.
bool line_crosses(const uiLinkLine *line, const float (*path)[2], int count)
{
  // Carries two end points, not an ordered box: xmin exceeds xmax when the target button lies left
  // of the source.
  rcti rect;
  button_centre(line->from, &rect.xmin, &rect.ymin);
  button_centre(line->to, &rect.xmax, &rect.ymax);
  float curve[CUT_RESOLUTION + 1][2];
  if (!UI_link_curve_points(&rect, curve, CUT_RESOLUTION)) {
    return false;
  }
  // A path of fewer than two points has no segment, so the loop is skipped and nothing counts as
  // crossed.
  for (int i = 0; i + 1 < count; i++) {
    for (int b = 0; b < CUT_RESOLUTION; b++) {
      const int hit = QVI_v2_segments_intersect(path[i], path[i + 1], curve[b], curve[b + 1]);
      // Merely touching the curve cuts the link too, so a stroke that ends exactly on the line
      // still works.
      if (hit == QVI_ISECT_TOUCH || hit == QVI_ISECT_CROSS) {
        return true;
      }
    }
  }
  return false;
}

int links_cut_exec(bContext *C, wmOperator *op)
{
  ARegion *region = CTX_get_region(C);
  if (!region) {
    return OPERATOR_CANCELLED;
  }
  float path[CUT_MAX_POINTS][2];
  const int count = UI_view2d_path_from_region(&region->v2d, op->ptr, "path", path,
                                               CUT_MAX_POINTS);
  // A click without a drag has no segment to cut with; pass-through leaves the event to other
  // handlers.
  if (count < 2) {
    return OPERATOR_CANCELLED | OPERATOR_PASS_THROUGH;
  }
  logic_links_cut(region, path, count);
  return OPERATOR_FINISHED;
}

bool links_cut_poll(bContext *C)
{
  return ED_poll_logic_editor_active(C) != 0;
}

} // namespace

void LOGIC_OT_links_cut(wmOperatorType *ot)
{
  ot->ui_name = "Cut links";
  ot->idname = "LOGIC_OT_links_cut";
  ot->tip = nullptr;
  ot->on_invoke = WM_gesture_lines_start;
  ot->on_modal = WM_gesture_lasso_step;
  ot->on_exec = links_cut_exec;
  ot->on_poll = links_cut_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  // links_cut_exec reads the stroke back by this property name, so the two strings must match.
  RNA_def_collection_runtime_prop(ot->props_struct, "path", ED_view3d_mouse_path_struct(), "Path",
                                  "");
  RNA_def_int_prop(ot->props_struct, "cursor", 9, 0, INT_MAX, "Cursor", "", 0, INT_MAX);
}

int logic_links_cut(ARegion *region, const float (*path)[2], int count)
{
  int cut = 0;
  for (auto *block = static_cast<uiBlock *>(region->uiblocks.first); block; block = block->next) {
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (but->type != BTYPE_LINK || !but->link) {
        continue;
      }
      // The successor is fetched before the test because the line must not be read after
      // uiLinkLineDelete.
      uiLinkLine *next;
      for (auto *line = static_cast<uiLinkLine *>(but->link->lines.first); line; line = next) {
        next = line->next;
        if (line_crosses(line, path, count)) {
          uiLinkLineDelete(line, but);
          cut++;
        }
      }
    }
  }
  return cut;
}
