/* The slots other modules keep for object-data editing: the data-access layer's vertex-group,
 * modifier and constraint-check calls, the 3D view's weight panel and the pose click in weight paint. */

#include "ED_object_data.h"
#include "object_data_intern.h"

#include "ED_armature.h"
#include "HOOK_registry.h"
#include "RNA_services.h"
#include "view3d_buttons.h"

namespace
{

void rna_vgroup_vertex_assign(Object *ob, bDeformGroup *group, int index, float weight, int mode)
{
  ED_vgroup_vertex_assign(ob, group, index, weight, mode);
}

void rna_modifier_discard(ReportList *reports, Scene *scene, Object *ob, ModifierData *md)
{
  ED_object_modifier_delete(reports, scene, ob, md);
}

} // namespace

void object_data_hooks_install(void)
{
  HOOK_SET(RNA_service_hooks, vgroup_new_named, ED_vgroup_new_named);
  HOOK_SET(RNA_service_hooks, vgroup_vertex_assign, rna_vgroup_vertex_assign);
  HOOK_SET(RNA_service_hooks, modifier_create, ED_object_modifier_create);
  HOOK_SET(RNA_service_hooks, modifier_discard, rna_modifier_discard);
  HOOK_SET(RNA_service_hooks, object_constraints_validate, ED_object_constraints_validate);
  HOOK_SET(view3d_buttons_hooks, vgroup_remove_all_verts, ED_vgroup_remove_all_verts);
  HOOK_SET(ED_armature_object_hooks, vgroup_activate_by_name, ED_vgroup_activate_by_name);
  HOOK_SET(ED_armature_object_hooks, vgroup_new_named, ED_vgroup_new_named);
  HOOK_SET(ED_armature_object_hooks, vgroup_weights_create, ED_vgroup_weights_create);
  HOOK_SET(ED_armature_object_hooks, vgroup_vertex_assign, ED_vgroup_vertex_assign);
  HOOK_SET(ED_armature_object_hooks, vgroup_vertex_remove, ED_vgroup_vertex_remove);
  HOOK_SET(ED_armature_object_hooks, vgroup_vertex_weight, ED_vgroup_vertex_weight);
}
