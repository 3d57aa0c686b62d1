/*
 * Connects UV editing to the transform, mesh, image editor and general editor code by placing its
 * functions in their hook tables. Those modules can then call UV tests, drawing, live unwrap,
 * operator registration and the keymap through the tables.
 */
#include "ED_uvedit.h"
#include "uvedit_intern.h"

#include "ED_image.h"
#include "ED_mesh.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "transform_services.h"

void ED_uvedit_hooks_install(void)
{
  HOOK_SET(TRANS_service_hooks, uv_face_visible, uvedit_face_shown);
  HOOK_SET(TRANS_service_hooks, uv_corner_selected, uvedit_corner_test);
  HOOK_SET(TRANS_service_hooks, uv_nearest, ED_uvedit_nearest_uv_coord);
  // The same function also fills set_face_image below, so both tables assign face images in one
  // way.
  HOOK_SET(ED_mesh_uv_hooks, image_assign, ED_uvedit_set_face_image);
  HOOK_SET(ED_image_uv_hooks, selection_bounds, ED_uvedit_selection_bounds);
  HOOK_SET(ED_image_uv_hooks, set_face_image, ED_uvedit_set_face_image);
  HOOK_SET(ED_image_editor_draw_hooks, draw_uvedit, draw_uvedit_main);
  HOOK_SET(TRANS_service_hooks, live_unwrap_begin, ED_uvedit_live_unwrap_start);
  HOOK_SET(TRANS_service_hooks, live_unwrap_re_solve, ED_uvedit_live_unwrap_update);
  HOOK_SET(TRANS_service_hooks, live_unwrap_end, ED_uvedit_live_unwrap_finish);
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_UV], ED_uvedit_register_operators);
  HOOK_SET(ED_editor_hooks, keymaps[ED_KM_UV], ED_uvedit_keymap_define);
}
