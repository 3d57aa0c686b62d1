/* "Bevel": the legacy editing structure's bevel tool over the mesh, with the union of the four
 * option sets. The vertex group is asked for but never read by the tool. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QME_qmesh_bevel.h"
#include "QME_qmesh_convert.h"
#include "QVI_string.h"
#include "modifier_types.h"

// Bevels a mesh by converting the derived mesh to a QMesh, running the bevel tool on it and
// converting the outcome back. The edit-mode and object-mode callbacks both funnel into
// bevelModifier_apply, which returns a new mesh, or null with an error set on the modifier. The
// remaining callbacks set, copy and describe the settings, and the type record at the end ties
// them together.
static void bevel_init(ModifierData *md)
{
  BevelModifierData *bmd = reinterpret_cast<BevelModifierData *>(md);
  bmd->value = 0.1f;
  bmd->res = 1;
  bmd->flags = bmd->val_flags = bmd->lim_flags = bmd->e_flags = 0;
  bmd->bevel_angle = 30.0f;
  bmd->defgrp_name[0] = '\0';
}

static void bevel_copy(const ModifierData *md, ModifierData *target)
{
  const BevelModifierData *bmd = reinterpret_cast<const BevelModifierData *>(md);
  BevelModifierData *tbmd = reinterpret_cast<BevelModifierData *>(target);
  // Fields are copied one by one, so a setting added to the struct must be added here too, or a
  // copied modifier keeps the target's old value.
  tbmd->value = bmd->value;
  tbmd->res = bmd->res;
  tbmd->flags = bmd->flags;
  tbmd->val_flags = bmd->val_flags;
  tbmd->lim_flags = bmd->lim_flags;
  tbmd->e_flags = bmd->e_flags;
  tbmd->bevel_angle = bmd->bevel_angle;
  QVI_str_copy_bounded(tbmd->defgrp_name, bmd->defgrp_name, sizeof(tbmd->defgrp_name));
}

static CustomDataMask bevel_layers(Object *, ModifierData *md)
{
  return reinterpret_cast<BevelModifierData *>(md)->defgrp_name[0] ? CD_MASK_OF(CDMDeformVert) : 0;
}

int QKE_bevel_options(const BevelModifierData *bmd)
{
  // The four option fields are merged into one word, so a bit may carry only one meaning across
  // all of them: flags 1 and lim_flags 4 give 5, and the tool cannot tell which field a bit came
  // from.
  return bmd->flags | bmd->val_flags | bmd->lim_flags | bmd->e_flags;
}

DerivedMesh *bevelModifier_apply(BevelModifierData *bmd, Object *, DerivedMesh *dm)
{
  QMesh *bm = QME_derivedmesh_to_qmesh(dm);
  if (!bm) {
    QKE_modifier_set_error(&bmd->modifier, "Out of memory.");
    return nullptr;
  }
  DerivedMesh *result = nullptr;
  if (QME_bevel_run(bm, bmd->value, bmd->res, QKE_bevel_options(bmd), -1, bmd->bevel_angle,
                    nullptr)) {
    // The input mesh is passed again for the conversion back, so dm must stay alive until this
    // call is done.
    result = QME_qmesh_to_derivedmesh(bm, dm);
  }
  // Destroyed before the result is tested, so both exits below release the working mesh. A failed
  // bevel run and a failed conversion back end in the same null result and the same message.
  QME_mesh_destroy(bm);
  if (!result) {
    QKE_modifier_set_error(&bmd->modifier, "Out of memory.");
    return nullptr;
  }
  CDDM_calc_normals(result);
  return result;
}

static DerivedMesh *bevel_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int, int)
{
  return bevelModifier_apply(reinterpret_cast<BevelModifierData *>(md), ob, dm);
}

static DerivedMesh *bevel_apply_edit(ModifierData *md, Object *ob, EditMesh *, DerivedMesh *dm)
{
  return bevel_apply(md, ob, dm, 0, 1);
}

const ModifierTypeRecord modifierType_Bevel = {
    .name = "Bevel",
    .structName = "BevelModifierData",
    .structSize = int(sizeof(BevelModifierData)),
    .kind = MODIFIER_KIND_CONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_SUPPORTS_EDITMODE | MOD_TYPE_ENABLE_IN_EDITMODE,
    .copySettings = bevel_copy,
    .apply = bevel_apply,
    .applyEdit = bevel_apply_edit,
    .initSettings = bevel_init,
    .requiredLayers = bevel_layers,
};
