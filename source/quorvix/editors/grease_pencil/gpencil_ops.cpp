/* Registration of the grease-pencil operator types and keymap, and the slots of the editors
 * that draw grease pencil. */
#include "ED_gpencil.h"
#include "gpencil_intern.h"

#include "ED_space_api.h"
#include "ED_view3d.h"
#include "HOOK_registry.h"
#include "WM_operator_api.h"
#include "view3d_buttons.h"

namespace
{

void view3d_gpencil_draw(Scene *scene, View3D * /*v3d*/, ARegion *region, int screen_space)
{
  ED_gpencil_draw_view3d_scene(scene, region, screen_space == 0);
}

} // namespace

void ED_gpencil_operatortypes(void)
{
  WM_operatortype_register(GPENCIL_OT_draw);
  gpencil_edit_operatortypes_register();
}

void ED_gpencil_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_GPENCIL], ED_gpencil_operatortypes);
  HOOK_SET(ED_editor_hooks, keymaps[ED_KM_GPENCIL], ED_gpencil_keymap_define);
  HOOK_SET(ED_view3d_hooks, gpencil_draw, view3d_gpencil_draw);
  HOOK_SET(view3d_buttons_hooks, gpencil_panel_draw, ED_gpencil_panel_draw);
}
