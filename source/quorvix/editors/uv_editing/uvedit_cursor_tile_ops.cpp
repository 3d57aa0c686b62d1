/* The image editor's 2D cursor and the tile of the selected faces, set by value or by a click
 * in the main region. */
#include "ED_uvedit.h"
#include "uvedit_intern.h"

#include "QKE_context.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"
#include "UI_view2d.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "image_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{

constexpr unsigned UV_NOTE_IMAGE_SPACE = NOTIFY_SPACE | NDATA_SPACE_IMAGE;

/* The event's region position in the view units of the context region; false without one. */
bool event_view_position(bContext *C, const wmEvent *event, float r_co[2])
{
  ARegion *region = CTX_get_region(C);
  if (!region || !event) {
    return false;
  }
  UI_view2d_from_region_coords(&region->v2d, event->region_x, event->region_y, &r_co[0], &r_co[1]);
  return true;
}

/* ---- 2D cursor ---- */

int cursor_set_exec(bContext *C, wmOperator *op)
{
  SpaceImage *sima = CTX_get_image_space(C);
  if (!sima) {
    return OPERATOR_CANCELLED;
  }
  float location[2];
  RNA_float_get_array(op->ptr, "location", location);
  // A rejected location leaves the cursor unchanged; NaN in either component fails the test just
  // as infinity does.
  if (!std::isfinite(location[0]) || !std::isfinite(location[1])) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Cursor location must be finite");
    return OPERATOR_CANCELLED;
  }
  sima->cursor[0] = location[0];
  sima->cursor[1] = location[1];
  WM_notifier_add(C, UV_NOTE_IMAGE_SPACE, nullptr);
  return OPERATOR_FINISHED;
}

// Stores the clicked position in the operator's property and runs exec on it, so a click and a
// typed value go through the same check.
int cursor_set_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  float location[2];
  if (!event_view_position(C, event, location)) {
    return OPERATOR_CANCELLED;
  }
  RNA_float_set_array(op->ptr, "location", location);
  return cursor_set_exec(C, op);
}

/* ---- Tile ---- */

Image *tiled_edit_image(bContext *C)
{
  Image *ima = CTX_get_edit_image(C);
  // A null result covers both no edited image and one without the tile flag, so callers need a
  // single test.
  return ima && (ima->tpageflag & IMA_TILES) ? ima : nullptr;
}

// Turns column and row into one index, counted row by row: with xrep 4, tile (1, 2) is 4 * 2 + 1 =
// 9. Nothing is written to the faces until the index passes the range check.
int tile_set_exec(bContext *C, wmOperator *op)
{
  Image *ima = tiled_edit_image(C);
  if (!ima) {
    return OPERATOR_CANCELLED;
  }
  int tile[2];
  RNA_int_get_array(op->ptr, "tile", tile);
  /* Faces store the tile index in a short; a larger one would wrap to another tile. */
  const int64_t index = int64_t(ima->xrep) * tile[1] + tile[0];
  // The index was computed in 64 bits, so the test sees its true value even for a row near
  // INT_MAX.
  if (index < 0 || index > SHRT_MAX) {
    char message[96];
    std::snprintf(message, sizeof(message), "Tile %d, %d is out of range (index %lld, at most %d)",
                  tile[0], tile[1], static_cast<long long>(index), SHRT_MAX);
    QKE_report_list_add(op->reports, RPT_ERROR, message);
    return OPERATOR_CANCELLED;
  }
  ED_uvedit_set_tile(C, CTX_get_scene(C), CTX_get_edit_object(C), ima, int(index));
  WM_notifier_add(C, UV_NOTE_IMAGE_SPACE, nullptr);
  return OPERATOR_FINISHED;
}

// A click inside the image replaces the tile property; a click outside leaves it alone, and exec
// then applies the value it already holds.
int tile_set_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  Image *ima = tiled_edit_image(C);
  float co[2];
  if (!ima || !event_view_position(C, event, co)) {
    return OPERATOR_CANCELLED;
  }
  if (co[0] >= 0.0f && co[0] < 1.0f && co[1] >= 0.0f && co[1] < 1.0f) {
    // Truncation picks the cell: with 4 by 2 tiles, (0.3, 0.6) gives int(1.2) and int(1.2), so
    // tile (1, 1) and index 5. The upper bound in the test above is exclusive because 1.0 would
    // give column 4, one past the last.
    const int tile[2] = {int(co[0] * ima->xrep), int(co[1] * ima->yrep)};
    if (SpaceImage *sima = CTX_get_image_space(C)) {
      sima->curtile = short(ima->xrep * tile[1] + tile[0]);
    }
    RNA_int_set_array(op->ptr, "tile", tile);
  }
  return tile_set_exec(C, op);
}

} // namespace

void UV_OT_cursor_set(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Set 2D Cursor", "UV_OT_cursor_set", "Set 2D cursor location");
  ot->on_exec = cursor_set_exec;
  ot->on_invoke = cursor_set_invoke;
  ot->on_poll = uvedit_ops_poll_image_editor;
  PropertyRNA *prop = RNA_def_property(ot->props_struct, "location", PROP_FLOAT, PROP_NONE);
  RNA_def_property_array(prop, 2);
  // The hard limits allow any finite value, so the cursor may lie outside the image; the narrower
  // range below is for the interface.
  RNA_def_property_range(prop, -FLT_MAX, FLT_MAX);
  RNA_def_property_ui_range(prop, -10.0, 10.0, 1, 3);
  RNA_def_property_ui_text_set(prop, "Location", "Cursor location in 0.0-1.0 coordinates.");
}

void UV_OT_tile_set(wmOperatorType *ot)
{
  uvedit_operator_base(ot, "Set Tile", "UV_OT_tile_set", "Set UV image tile coordinates");
  ot->on_exec = tile_set_exec;
  ot->on_invoke = tile_set_invoke;
  static const int zero[2] = {0, 0};
  RNA_def_int_xyz_prop(ot->props_struct, "tile", 2, zero, 0, INT_MAX, "Tile", "Tile coordinate.", 0,
                       10);
}
