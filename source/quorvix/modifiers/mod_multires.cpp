/* "Multires": the multiresolution mesh of the input at the level in use. */
#include "MOD_boolean.h"
#include "mod_intern.h"

#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_modifier.h"
#include "QKE_multires.h"
#include "modifier_types.h"
#include "object_types.h"

// With every level at zero a new modifier starts without any subdivision.
static void multires_init(ModifierData *md)
{
  MultiresModifierData *mmd = reinterpret_cast<MultiresModifierData *>(md);
  mmd->lvl = mmd->sculptlvl = mmd->renderlvl = mmd->totlvl = 0;
}

static void multires_copy(const ModifierData *md, ModifierData *target)
{
  const MultiresModifierData *mmd = reinterpret_cast<const MultiresModifierData *>(md);
  MultiresModifierData *tmmd = reinterpret_cast<MultiresModifierData *>(target);
  tmmd->lvl = mmd->lvl;
  tmmd->sculptlvl = mmd->sculptlvl;
  tmmd->renderlvl = mmd->renderlvl;
  tmmd->totlvl = mmd->totlvl;
}

// Builds the subdivided mesh, then either flattens it into a plain copy or hands it on as it is.
// Returns dm when nothing was built or the copy fails.
static DerivedMesh *multires_apply(ModifierData *md, Object *ob, DerivedMesh *dm,
                                   int useRenderParams, int isFinalCalc)
{
  MultiresModifierData *mmd = reinterpret_cast<MultiresModifierData *>(md);
  DerivedMesh *result =
      QKE_multires_make_result(mmd, 0, dm, ob, useRenderParams, isFinalCalc);
  if (!result || result == dm) {
    return dm;
  }
  // Renders and non-final evaluations get an independent copy. Only a final evaluation outside
  // rendering goes past this block.
  if (useRenderParams || !isFinalCalc) {
    DerivedMesh *copy = CDDM_copy(result);
    // Must run before result is released, since it compares the copy with it. A partly filled copy
    // counts as failed and is released too.
    const bool complete = copy && mod_copy_complete(result, copy);
    result->release(result);
    if (!complete) {
      if (copy) {
        copy->release(copy);
      }
      QKE_modifier_set_error(md, "Out of memory for the copy of the subdivision, input kept");
      return dm;
    }
    return copy;
  }
  // The sculpt session receives the tree of the very mesh returned below, so this step belongs
  // after the copying branch, which releases that mesh.
  if ((ob->mode & 0x2) && ob->sculpt && MOD_thin_hooks.sculptsession_pbvh_set &&
      result->sculptPBVH) {
    MOD_thin_hooks.sculptsession_pbvh_set(ob->sculpt, result->sculptPBVH(ob, result));
  }
  return result;
}

const ModifierTypeRecord modifierType_Multires = {
    .name = "Multires",
    .structName = "MultiresModifierData",
    .structSize = int(sizeof(MultiresModifierData)),
    .kind = MODIFIER_KIND_CONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_NEEDS_ORIGINAL_DATA,
    .copySettings = multires_copy,
    .apply = multires_apply,
    .initSettings = multires_init,
};
