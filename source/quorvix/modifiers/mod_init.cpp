/* Start-up of the module: the type table and the hook slots it fills below it. */
#include "MOD_boolean.h"
#include "MOD_fluidsim.h"
#include "MOD_modifiertypes.h"

#include "HOOK_registry.h"
#include "modifier_types.h"
#include "mod_intern.h"
#include "readfile_library.h"
#include "versioning.h"

/* The document reader's expansion of the data blocks a Mirror, Array or Displace modifier uses. */
static void mod_expand_modifier(FileData *fd, Main *main, ModifierData *md)
{
  auto expand = [fd, main](const void *id) {
    if (id) {
      qvo_expand_pointer(fd, main, id);
    }
  };
  switch (md->type) {
  case MODIFIER_TYPE_MIRROR:
    expand(reinterpret_cast<MirrorModifierData *>(md)->mirror_ob);
    break;
  case MODIFIER_TYPE_ARRAY: {
    const ArrayModifierData *amd = reinterpret_cast<ArrayModifierData *>(md);
    expand(amd->curve_ob);
    expand(amd->offset_ob);
    break;
  }
  case MODIFIER_TYPE_DISPLACE: {
    const DisplaceModifierData *dmd = reinterpret_cast<DisplaceModifierData *>(md);
    expand(dmd->map_object);
    expand(dmd->texture);
    break;
  }
  default:
    break;
  }
}

void MOD_modifiers_init(void)
{
  QKE_modifier_types_fill();
  HOOK_SET(QVO_expand_hooks, modifier, mod_expand_modifier);
  HOOK_SET(QVO_version_hooks, mesh_deform_compact_bind, [](ModifierData *md) {
    QKE_meshdeform_weights_compact(reinterpret_cast<MeshDeformModifierData *>(md));
  });
}
