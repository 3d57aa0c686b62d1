/* Registration of the screen's operator types. */

#include "ED_screen.h"
#include "ED_screen_area_ops.h"
#include "ED_screen_operators.h"
#include "ED_screen_playback.h"
#include "ED_screen_screenshot.h"

#include "WM_operator_api.h"
#include "WM_undo_api.h"

// Hands the screen editor's operator-type functions to the window manager one by one. Each
// function registered here fills in a wmOperatorType with its names and its poll, exec, invoke or
// modal callbacks. An operator belongs in this list before keymaps or menus refer to it by idname,
// as the header toolbox menu does with SCREEN_OT_header_flip and SCREEN_OT_screen_full_area.
void ED_operatortypes_screen(void)
{
  WM_operatortype_register(SCREEN_OT_actionzone);
  WM_operatortype_register(SCREEN_OT_repeat_last);
  WM_operatortype_register(SCREEN_OT_repeat_history);
  WM_operatortype_register(SCREEN_OT_redo_last);
  WM_operatortype_register(SCREEN_OT_area_move);
  WM_operatortype_register(SCREEN_OT_area_split);
  WM_operatortype_register(SCREEN_OT_area_join);
  WM_operatortype_register(SCREEN_OT_area_dupli);
  WM_operatortype_register(SCREEN_OT_area_swap);
  WM_operatortype_register(SCREEN_OT_region_quadview);
  WM_operatortype_register(SCREEN_OT_region_scale);
  WM_operatortype_register(SCREEN_OT_region_flip);
  WM_operatortype_register(SCREEN_OT_header_flip);
  WM_operatortype_register(SCREEN_OT_header_toolbox);
  WM_operatortype_register(SCREEN_OT_screen_set);
  WM_operatortype_register(SCREEN_OT_screen_full_area);
  WM_operatortype_register(SCREEN_OT_back_to_previous);
  WM_operatortype_register(SCREEN_OT_screenshot);
  WM_operatortype_register(SCREEN_OT_screencast);
  WM_operatortype_register(SCREEN_OT_userpref_show);
  WM_operatortype_register(SCREEN_OT_frame_offset);
  WM_operatortype_register(SCREEN_OT_frame_jump);
  WM_operatortype_register(SCREEN_OT_keyframe_jump);
  WM_operatortype_register(SCREEN_OT_animation_step);
  WM_operatortype_register(SCREEN_OT_animation_play);
  WM_operatortype_register(SCREEN_OT_animation_cancel);
  WM_operatortype_register(SCREEN_OT_new);
  WM_operatortype_register(SCREEN_OT_delete);
  // The scene operators carry their own prefix but are registered together with the screen ones.
  WM_operatortype_register(SCENE_OT_new);
  WM_operatortype_register(SCENE_OT_delete);
  // Undo and redo are declared in the window manager's undo header, yet they become available
  // through this same call.
  WM_operatortype_register(ED_OT_undo);
  WM_operatortype_register(ED_OT_redo);
}
