/* "Armature": deforms by an armature's pose; with multi set it deforms the positions stored
 * before the previous modifier and mixes by its vertex group. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "QKE_DerivedMesh.h"
#include "QKE_armature_deform.h"
#include "QVI_string.h"
#include "modifier_types.h"
#include "object_types.h"

// Moves points by an armature's pose in object mode and in edit mode, and offers its callbacks to
// the modifier stack through one record. The object-mode path stores the incoming positions,
// deforms in place, then drops what prevCos holds. The edit-mode callbacks share one routine,
// which can also fill deform matrices and passes no stored positions to mix with. The armature is
// a link to another object, so it is reported as a dependency too, and a missing link reports the
// modifier as disabled.
static void armature_init(ModifierData *md)
{
  reinterpret_cast<ArmatureModifierData *>(md)->deformflag = 3;
}

static void armature_copy(const ModifierData *md, ModifierData *target)
{
  const ArmatureModifierData *amd = reinterpret_cast<const ArmatureModifierData *>(md);
  ArmatureModifierData *tamd = reinterpret_cast<ArmatureModifierData *>(target);
  tamd->object = amd->object;
  tamd->deformflag = amd->deformflag;
  QVI_str_copy_bounded(tamd->defgrp_name, amd->defgrp_name, sizeof(tamd->defgrp_name));
}

// The deform callbacks hand the armature link on without testing it, so a null link has to be
// reported here.
static int armature_disabled(ModifierData *md, int)
{
  return reinterpret_cast<ArmatureModifierData *>(md)->object == nullptr;
}

static void armature_relations(ModifierData *md, DagForest *forest, Scene *, Object *,
                               DagNode *obNode)
{
  QKE_modifier_relation_from_object(forest, reinterpret_cast<ArmatureModifierData *>(md)->object,
                                    obNode, "Armature Modifier");
}

static void armature_deform(ModifierData *md, Object *ob, DerivedMesh *dm, float (*positions)[3],
                            int count, int, int)
{
  ArmatureModifierData *amd = reinterpret_cast<ArmatureModifierData *>(md);
  // Has to run before the deform call, which rewrites positions in place; afterwards the incoming
  // coordinates would be lost.
  QKE_modifier_armature_multi_store(md, positions, count);
  QKE_armature_deform_points(amd->object, ob, dm, positions, nullptr, count, amd->deformflag,
                             reinterpret_cast<float(*)[3]>(amd->prevCos), amd->defgrp_name);
  /* The stored positions serve one evaluation only. */
  mod_free(amd->prevCos);
  // Cleared as well as freed, so that a later evaluation does not take a dead pointer for stored
  // positions.
  amd->prevCos = nullptr;
}

static void armature_matrices_edit(ModifierData *md, Object *ob, EditMesh *em, DerivedMesh *dm,
                                   float (*positions)[3], float (*matrices)[3][3], int count)
{
  ArmatureModifierData *amd = reinterpret_cast<ArmatureModifierData *>(md);
  // Without a mesh from the caller, one is derived from the edit mesh for the length of this call.
  DerivedMesh *work = dm ? dm : QKE_modifier_derived_for(md->scene, ob, em, nullptr, nullptr, 0);
  QKE_armature_deform_points(amd->object, ob, work, positions, matrices, count, amd->deformflag,
                             nullptr, amd->defgrp_name);
  // A mesh passed in as dm stays the caller's to release.
  if (work && work != dm) {
    work->release(work);
  }
}

static void armature_deform_edit(ModifierData *md, Object *ob, EditMesh *em, DerivedMesh *dm,
                                 float (*positions)[3], int count)
{
  armature_matrices_edit(md, ob, em, dm, positions, nullptr, count);
}

const ModifierTypeRecord modifierType_Armature = {
    .name = "Armature",
    .structName = "ArmatureModifierData",
    .structSize = int(sizeof(ArmatureModifierData)),
    .kind = MODIFIER_KIND_DEFORM_ONLY,
    .flags = MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_EDITMODE,
    .copySettings = armature_copy,
    .deformVerts = armature_deform,
    .deformVertsEdit = armature_deform_edit,
    .deformMatricesEdit = armature_matrices_edit,
    .initSettings = armature_init,
    .requiredLayers = QKE_modifier_weights_always,
    .isDisabled = armature_disabled,
    .addDependencies = armature_relations,
    .forEachObject = QKE_modifier_walk_third_object,
};
