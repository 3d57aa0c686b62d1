/* The 3D view's operator types and its keymaps. */

#include "ED_view3d.h"
#include "view3d_intern.h"

#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"

#include "windowmanager_types.h"

void view3d_operatortypes_register(void)
{
  WM_operatortype_register(VIEW3D_OT_rotate);
  WM_operatortype_register(VIEW3D_OT_move);
  WM_operatortype_register(VIEW3D_OT_zoom);
}

void view3d_keymap_define(wmKeyConfig *keyconf)
{
  view3d_rotate_keymap_define(keyconf);
  view3d_move_keymap_define(keyconf);
  view3d_zoom_keymap_define(keyconf);
}

void view3d_ops_hooks_install(void)
{
  ED_view3d_hooks.operatortypes = view3d_operatortypes_register;
  ED_view3d_hooks.keymap = view3d_keymap_define;
}
