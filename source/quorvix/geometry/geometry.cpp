/*
 * Connects the geometry code to the rest of the kernel by filling function tables. The init
 * function registers the ID operations of shape keys first, then the mesh, mball and curve types
 * and the modifier hooks, and finally sets single functions in the texture, curve, object and
 * dependency graph hooks.
 */
#include "QKE_geometry.h"

#include "QKE_deform.h"
#include "QKE_depsgraph.h"
#include "QKE_modifier_stack.h"
#include "QKE_object_hooks.h"
#include "HOOK_registry.h"

#include "QKE_colortools.h"
#include "QKE_curve.h"
#include "QKE_idtype.h"
#include "QKE_key.h"
#include "QKE_mball.h"
#include "QKE_mesh.h"
#include "QKE_mesh_convert.h"
#include "QKE_modifier.h"
#include "QKE_texture_hooks.h"

static void key_free_id(ID *id)
{
  QKE_key_release(reinterpret_cast<Key *>(id));
}

static ID *key_copy_id(ID *id)
{
  Key *copy = QKE_key_duplicate(reinterpret_cast<Key *>(id));
  // A failed duplicate is passed on as null rather than taking a member's address through a null
  // pointer.
  return copy ? &copy->id : nullptr;
}

static void key_make_local_id(ID *id)
{
  QKE_key_make_local(reinterpret_cast<Key *>(id));
}

void QKE_geometry_register_types(void)
{
  QKE_IDTypeOps *ops = QKE_idtype_ops(ID_KE);
  // Without an entry for ID_KE nothing is registered, and init carries on.
  if (!ops) {
    return;
  }
  ops->free = key_free_id;
  ops->copy = key_copy_id;
  ops->make_local = key_make_local_id;
}

void QKE_geometry_init(void)
{
  QKE_geometry_register_types();
  QKE_mesh_register_types();
  QKE_mball_register_types();
  QKE_curve_register_types();
  QKE_modifiers_register_kernel_hooks();
  HOOK_SET(QKE_texture_hooks, key_interp_weights, QKE_key_interp_weights);
  HOOK_SET(QKE_curve_hooks, bezier_forward_differences, QKE_bezier_forward_differences);
  QKE_object_shape_key_hooks_install();
  HOOK_SET(QKE_object_hooks, vgroup_list_copy, QKE_defgroup_list_duplicate);
  HOOK_SET(QKE_dag_hooks, object_shape_key,
           [](Object *ob) { return reinterpret_cast<ID *>(QKE_object_shape_key(ob)); });
}
