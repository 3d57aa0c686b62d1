/* "EdgeSplit": splits the mesh along sharp edges so that smooth shading shows them hard. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "QKE_cdderivedmesh.h"
#include "modifier_types.h"

// Registers the modifier and holds its settings, while edgesplitModifier_doSplit does the cutting;
// normal and edit mode share one path, and the defaults split both by an angle of 30 degrees and
// by edges flagged sharp.
static void edgesplit_init(ModifierData *md)
{
  EdgeSplitModifierData *emd = reinterpret_cast<EdgeSplitModifierData *>(md);
  emd->split_angle = 30.0f;
  emd->flags = MOD_EDGESPLIT_FROMANGLE | MOD_EDGESPLIT_FROMFLAG;
}

static void edgesplit_copy(const ModifierData *md, ModifierData *target)
{
  const EdgeSplitModifierData *emd = reinterpret_cast<const EdgeSplitModifierData *>(md);
  EdgeSplitModifierData *temd = reinterpret_cast<EdgeSplitModifierData *>(target);
  temd->split_angle = emd->split_angle;
  temd->flags = emd->flags;
}

static DerivedMesh *edgesplit_apply(ModifierData *md, Object *, DerivedMesh *dm, int, int)
{
  DerivedMesh *result = edgesplitModifier_doSplit(dm, reinterpret_cast<EdgeSplitModifierData *>(md));
  // doSplit returns the input itself when neither criterion is on or when it fails. Only a new
  // mesh needs new normals, so the caller's mesh is left untouched.
  if (result != dm) {
    CDDM_calc_normals(result);
  }
  return result;
}

// The edit mesh is ignored: the split reads everything from dm, and the two ints are not used by
// edgesplit_apply either.
static DerivedMesh *edgesplit_apply_edit(ModifierData *md, Object *ob, EditMesh *, DerivedMesh *dm)
{
  return edgesplit_apply(md, ob, dm, 0, 0);
}

const ModifierTypeRecord modifierType_EdgeSplit = {
    .name = "EdgeSplit",
    .structName = "EdgeSplitModifierData",
    .structSize = int(sizeof(EdgeSplitModifierData)),
    .kind = MODIFIER_KIND_CONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_MAPPING |
             MOD_TYPE_SUPPORTS_EDITMODE | MOD_TYPE_ENABLE_IN_EDITMODE,
    .copySettings = edgesplit_copy,
    .apply = edgesplit_apply,
    .applyEdit = edgesplit_apply_edit,
    .initSettings = edgesplit_init,
};
