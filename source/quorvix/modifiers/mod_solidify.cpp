/* "Solidify": gives a surface thickness with a second, turned-around layer and an optional rim. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "QKE_cdderivedmesh.h"
#include "QVI_string.h"
#include "modifier_types.h"

#include <cstring>

// Sets only the thickness and the flags; the other settings keep what the block already holds.
static void solidify_init(ModifierData *md)
{
  SolidifyModifierData *smd = reinterpret_cast<SolidifyModifierData *>(md);
  smd->offset = 0.01f;
  smd->flag = MOD_SOLIDIFY_RIM;
}

// Copies the solidify settings field by field and leaves the shared modifier header of the target
// alone. A field added to the settings has to be added here too, or copies lose it.
static void solidify_copy(const ModifierData *md, ModifierData *target)
{
  const SolidifyModifierData *smd = reinterpret_cast<const SolidifyModifierData *>(md);
  SolidifyModifierData *tsmd = reinterpret_cast<SolidifyModifierData *>(target);
  QVI_str_copy_bounded(tsmd->defgrp_name, smd->defgrp_name, sizeof(tsmd->defgrp_name));
  tsmd->offset = smd->offset;
  tsmd->offset_fac = smd->offset_fac;
  tsmd->crease_inner = smd->crease_inner;
  tsmd->crease_outer = smd->crease_outer;
  tsmd->crease_rim = smd->crease_rim;
  tsmd->flag = smd->flag;
}

// The build may hand back dm itself when it fails, which passes the finite check unchanged. A new
// mesh with a non-finite coordinate is released there and dm is returned with an error set.
static DerivedMesh *solidify_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int, int)
{
  return QKE_modifier_finite_result(
      md, dm, QKE_solidify_build(reinterpret_cast<SolidifyModifierData *>(md), ob, dm));
}

// The two zeros fill parameters that solidify_apply ignores, so edit mode gives the same shell.
static DerivedMesh *solidify_apply_edit(ModifierData *md, Object *ob, EditMesh *, DerivedMesh *dm)
{
  return solidify_apply(md, ob, dm, 0, 0);
}

const ModifierTypeRecord modifierType_Solidify = {
    .name = "Solidify",
    .structName = "SolidifyModifierData",
    .structSize = int(sizeof(SolidifyModifierData)),
    .kind = MODIFIER_KIND_CONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_MAPPING |
             MOD_TYPE_SUPPORTS_EDITMODE | MOD_TYPE_ENABLE_IN_EDITMODE,
    .copySettings = solidify_copy,
    .apply = solidify_apply,
    .applyEdit = solidify_apply_edit,
    .initSettings = solidify_init,
};
