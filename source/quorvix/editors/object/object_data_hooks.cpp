/* The slots other modules keep for object-data editing: the 3D view's weight panel and the pose
 * click in weight paint. */

#include "ED_object_data.h"
#include "object_data_intern.h"

#include "ED_armature.h"
#include "HOOK_registry.h"
#include "view3d_buttons.h"

void object_data_hooks_install(void)
{
  HOOK_SET(view3d_buttons_hooks, vgroup_remove_all_verts, ED_vgroup_remove_all_verts);
  HOOK_SET(ED_armature_object_hooks, vgroup_activate_by_name, ED_vgroup_activate_by_name);
  HOOK_SET(ED_armature_object_hooks, vgroup_new_named, ED_vgroup_new_named);
  HOOK_SET(ED_armature_object_hooks, vgroup_weights_create, ED_vgroup_weights_create);
  HOOK_SET(ED_armature_object_hooks, vgroup_vertex_assign, ED_vgroup_vertex_assign);
  HOOK_SET(ED_armature_object_hooks, vgroup_vertex_remove, ED_vgroup_vertex_remove);
  HOOK_SET(ED_armature_object_hooks, vgroup_vertex_weight, ED_vgroup_vertex_weight);
}
