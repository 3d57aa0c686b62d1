/* Registration of the render and shading operators, and this module's entries in the slots the
 * window manager keeps for it. */

#include "ED_render.h"
#include "render_intern.h"

#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "WM_hooks.h"
#include "WM_operator_api.h"

// Registers the module's operator types and puts its functions into the slots through which other
// modules call it. The registration function is not called here: the install function stores it in
// the editor slot for render operators. The same install step hands over the texture copy buffer's
// clear function and then lets the preview code fill its own slots, so one install call connects
// the whole module.
void ED_operatortypes_render(void)
{
  WM_operatortype_register(OBJECT_OT_material_slot_add);
  WM_operatortype_register(OBJECT_OT_material_slot_remove);
  WM_operatortype_register(OBJECT_OT_material_slot_assign);
  WM_operatortype_register(OBJECT_OT_material_slot_select);
  WM_operatortype_register(OBJECT_OT_material_slot_deselect);
  WM_operatortype_register(OBJECT_OT_material_slot_copy);
  WM_operatortype_register(MATERIAL_OT_new);
  WM_operatortype_register(TEXTURE_OT_new);
  WM_operatortype_register(WORLD_OT_new);
  WM_operatortype_register(MATERIAL_OT_copy);
  WM_operatortype_register(MATERIAL_OT_paste);
  WM_operatortype_register(SCENE_OT_render_layer_add);
  WM_operatortype_register(SCENE_OT_render_layer_remove);
  WM_operatortype_register(TEXTURE_OT_slot_copy);
  WM_operatortype_register(TEXTURE_OT_slot_paste);
  WM_operatortype_register(TEXTURE_OT_slot_move);
  WM_operatortype_register(TEXTURE_OT_envmap_save);
  WM_operatortype_register(TEXTURE_OT_envmap_clear);
  WM_operatortype_register(TEXTURE_OT_envmap_clear_all);
  WM_operatortype_register(RENDER_OT_view_show);
  WM_operatortype_register(RENDER_OT_render);
  WM_operatortype_register(RENDER_OT_view_cancel);
  WM_operatortype_register(RENDER_OT_opengl);
}

// Only stores function pointers and registers no operator itself, so a slot that is read before
// this has run does not yet hold this module's function.
void ED_render_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_RENDER], ED_operatortypes_render);
  HOOK_SET(WM_module_hooks, texture_copybuffer_clear, render_texture_copybuffer_clear);
  render_preview_hooks_install();
}
