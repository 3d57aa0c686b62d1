/* Adding a shape key to an object's mesh, lattice or curve: the first one makes a relative key
 * whose block holds the data as it is; later ones hold the data, or with from_mix the current
 * mix of the key. */

#include "QKE_geometry.h"

#include "QKE_key.h"
#include "QKE_object_hooks.h"
#include "HOOK_registry.h"

#include "curve_types.h"
#include "key_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"

/* The data's key pointer, or null for data that holds no key. */
static Key **shape_key_slot(Object *ob)
{
  switch (ob->type) {
  case OB_MESH:
    return &static_cast<Mesh *>(ob->data)->key;
  case OB_LATTICE:
    return &static_cast<Lattice *>(ob->data)->key;
  case OB_CURVE:
  case OB_SURFACE:
    return &static_cast<Curve *>(ob->data)->key;
  default:
    return nullptr;
  }
}

static KeyBlock *shape_key_add(Scene *scene, Object *ob, const char *name, int from_mix)
{
  Key **slot = ob && ob->data ? shape_key_slot(ob) : nullptr;
  if (!slot) {
    return nullptr;
  }
  ID *data = static_cast<ID *>(ob->data);
  const bool new_key = *slot == nullptr;
  if (new_key) {
    *slot = QKE_key_create_for_id(data);
    if (!*slot) {
      return nullptr;
    }
    (*slot)->type = KEY_RELATIVE;
  }
  Key *key = *slot;
  /* Curve blocks store their points in another layout than the evaluated mix, so a curve's new
   * block always starts from its splines. */
  int count = 0;
  if (ob->type == OB_MESH) {
    count = static_cast<Mesh *>(ob->data)->totvert;
  } else if (ob->type == OB_LATTICE) {
    const Lattice *lt = static_cast<Lattice *>(ob->data);
    count = lt->pntsu * lt->pntsv * lt->pntsw;
  }
  float *mix = (!new_key && from_mix && count > 0) ? do_ob_key(scene, ob) : nullptr;
  KeyBlock *kb = QKE_key_append_block(key, name);
  if (!kb) {
    if (mix) {
      MEM_free_block(mix);
    }
    return nullptr;
  }
  if (mix) {
    kb->data = mix;
    kb->totelem = count;
  } else if (ob->type == OB_MESH) {
    QKE_key_block_fill_from_mesh(static_cast<Mesh *>(ob->data), kb);
  } else if (ob->type == OB_LATTICE) {
    QKE_key_block_fill_from_lattice(static_cast<Lattice *>(ob->data), kb);
  } else {
    Curve *cu = static_cast<Curve *>(ob->data);
    QKE_key_block_fill_from_curve(cu, kb, cu->editnurb ? cu->editnurb : &cu->nurb);
  }
  return kb;
}

void QKE_object_shape_key_hooks_install(void)
{
  HOOK_SET(QKE_object_hooks, shape_key_add_to_mesh, shape_key_add);
  HOOK_SET(QKE_object_hooks, shape_key_add_to_lattice, shape_key_add);
  HOOK_SET(QKE_object_hooks, shape_key_add_to_curve, shape_key_add);
}
