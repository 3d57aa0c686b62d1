#include "RNA_services.h"
#include "HOOK_registry.h"

#include "rna_services.h"

#include "HOOK_registry.h"

RNA_ServiceHooks RNA_service_hooks = {};
HOOK_TABLE_BEGIN(RNA_ServiceHooks, RNA_service_hooks)
  HOOK_SLOT(notifier_add_global)
  HOOK_SLOT(editmesh_selection_counts)
  HOOK_SLOT(editmesh_active_uv_face)
  HOOK_SLOT(editmesh_face_layer_add)
  HOOK_SLOT(mesh_geometry_append)
  HOOK_SLOT(mesh_normals_recalc)
  HOOK_SLOT(editmesh_material_set)
  HOOK_SLOT(editmesh_reload)
  HOOK_SLOT(vgroup_new_named)
  HOOK_SLOT(vgroup_vertex_assign)
  HOOK_SLOT(modifier_create)
  HOOK_SLOT(modifier_discard)
  HOOK_SLOT(particle_edit_refresh)
  HOOK_SLOT(node_shader_default)
  HOOK_SLOT(node_active_id_set)
  HOOK_SLOT(node_texture_default)
  HOOK_SLOT(screen_scene_change)
  HOOK_SLOT(opname_to_script_form)
  HOOK_SLOT(opname_from_script_form)
  HOOK_SLOT(operator_ui_name)
  HOOK_SLOT(keymap_item_properties_reset)
  HOOK_SLOT(menutype_lookup)
  HOOK_SLOT(menutype_add)
  HOOK_SLOT(menutype_remove)
  HOOK_SLOT(keymap_ensure)
  HOOK_SLOT(modal_keymap_ensure)
  HOOK_SLOT(keymap_item_add)
  HOOK_SLOT(modal_keymap_item_add)
  HOOK_SLOT(keymap_item_delete)
  HOOK_SLOT(keymap_user_poll_copy)
  HOOK_SLOT(keymap_copy_to_user)
  HOOK_SLOT(keymap_reset_to_default)
  HOOK_SLOT(keymap_item_same_binding)
  HOOK_SLOT(operator_register)
  HOOK_SLOT(operator_unregister)
  HOOK_SLOT(operator_text_get)
  HOOK_SLOT(operator_text_set)
  HOOK_SLOT(operator_options_get)
  HOOK_SLOT(operator_options_set)
  HOOK_SLOT(operator_refine)
  HOOK_SLOT(operator_properties)
  HOOK_SLOT(object_constraints_validate)
HOOK_TABLE_END(RNA_service_hooks)

static constexpr int RNA_NOTIFIER_RECORDS_MAX = 64;
static RNANotifierRecord rna_notifier_records[RNA_NOTIFIER_RECORDS_MAX];
static int rna_notifier_records_used = 0;

void rna_notifier_add_global(unsigned int type, void *reference)
{
  if (RNA_service_hooks.notifier_add_global) {
    RNA_service_hooks.notifier_add_global(type, reference);
    return;
  }
  if (rna_notifier_records_used == RNA_NOTIFIER_RECORDS_MAX) {
    for (int i = 1; i < RNA_NOTIFIER_RECORDS_MAX; i++) {
      rna_notifier_records[i - 1] = rna_notifier_records[i];
    }
    rna_notifier_records_used--;
  }
  rna_notifier_records[rna_notifier_records_used++] = {type, reference};
}

int RNA_notifier_record_count(void)
{
  return rna_notifier_records_used;
}

const RNANotifierRecord *RNA_notifier_record_at(int index)
{
  if (index < 0 || index >= rna_notifier_records_used) {
    return nullptr;
  }
  return &rna_notifier_records[index];
}

void RNA_notifier_record_clear(void)
{
  rna_notifier_records_used = 0;
}
