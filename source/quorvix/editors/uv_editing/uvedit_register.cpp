/* Every UV operator type of the image editor, in the order key configurations and the
 * operator search list them. */
#include "ED_uvedit.h"
#include "uvedit_intern.h"

#include "WM_operator_api.h"

// Hands the definition function of each UV operator to the window manager, one call per type;
// every such function fills in the wmOperatorType it is given, with its name, callbacks and
// properties. The calls share no state, so their order matters only for listing, and a new
// operator needs its own line here.
void ED_uvedit_register_operators(void)
{
  WM_operatortype_register(UV_OT_select_all);
  WM_operatortype_register(UV_OT_select_inverse);
  // Single picks and loops share pick_exec, and the two linked types share select_linked_run; a
  // flag tells them apart.
  WM_operatortype_register(UV_OT_select);
  WM_operatortype_register(UV_OT_select_loop);
  WM_operatortype_register(UV_OT_select_linked);
  WM_operatortype_register(UV_OT_select_linked_pick);
  WM_operatortype_register(UV_OT_unlink_selection);
  WM_operatortype_register(UV_OT_select_pinned);
  WM_operatortype_register(UV_OT_select_border);
  WM_operatortype_register(UV_OT_circle_select);
  WM_operatortype_register(UV_OT_snap_cursor);
  WM_operatortype_register(UV_OT_snap_selection);
  WM_operatortype_register(UV_OT_align);
  WM_operatortype_register(UV_OT_stitch);
  WM_operatortype_register(UV_OT_weld);
  WM_operatortype_register(UV_OT_pin);
  WM_operatortype_register(UV_OT_average_islands_scale);
  WM_operatortype_register(UV_OT_cube_project);
  WM_operatortype_register(UV_OT_cylinder_project);
  WM_operatortype_register(UV_OT_project_from_view);
  WM_operatortype_register(UV_OT_minimize_stretch);
  WM_operatortype_register(UV_OT_pack_islands);
  WM_operatortype_register(UV_OT_reset);
  WM_operatortype_register(UV_OT_sphere_project);
  WM_operatortype_register(UV_OT_unwrap);
  WM_operatortype_register(UV_OT_reveal);
  WM_operatortype_register(UV_OT_hide);
  WM_operatortype_register(UV_OT_cursor_set);
  WM_operatortype_register(UV_OT_tile_set);
}
