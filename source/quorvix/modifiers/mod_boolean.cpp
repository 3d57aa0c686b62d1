/* "Boolean": hands the mesh and the operand object's final mesh to the boolean modeller. */
#include "MOD_boolean.h"
#include "MOD_util.h"
#include "mod_intern.h"

#include "HOOK_registry.h"
#include "QKE_DerivedMesh.h"
#include "modifier_types.h"
#include "object_types.h"

// Defines the hook table MOD_thin_hooks and the Boolean modifier's callbacks. On evaluation the
// modifier takes the operand's derivedFinal mesh, turns back early when either mesh has too few
// faces, and otherwise lets QKE_boolean_dm_new build the result. When nothing can be built the
// input mesh itself is returned, so callers must not assume they got a new one.
MOD_ThinHooks MOD_thin_hooks = {};
HOOK_TABLE_BEGIN(MOD_ThinHooks, MOD_thin_hooks)
  HOOK_SLOT(sculptsession_pbvh_set)
HOOK_TABLE_END(MOD_thin_hooks)

static void boolean_copy(const ModifierData *md, ModifierData *target)
{
  const BooleanModifierData *bmd = reinterpret_cast<const BooleanModifierData *>(md);
  BooleanModifierData *tbmd = reinterpret_cast<BooleanModifierData *>(target);
  tbmd->object = bmd->object;
  tbmd->operation = bmd->operation;
}

static CustomDataMask boolean_layers(Object *, ModifierData *)
{
  return CD_MASK_OF(CDMDeformVert) | CD_MASK_OF(CDMEdge) | CD_MASK_OF(CDMTFace);
}

static void boolean_relations(ModifierData *md, DagForest *forest, Scene *, Object *,
                              DagNode *obNode)
{
  // The result is computed from the operand's derivedFinal, so the operand has to come before this
  // object in the dependency graph.
  QKE_modifier_relation_from_object(forest, reinterpret_cast<BooleanModifierData *>(md)->object,
                                    obNode, "Boolean Modifier");
}

DerivedMesh *QKE_boolean_apply(BooleanModifierData *bmd, Object *ob, DerivedMesh *dm)
{
  Object *operand = bmd->object;
  // Borrowed from the operand object and not released here. It is null when the operand has no
  // evaluated mesh, which leaves the input unchanged without an error.
  DerivedMesh *operand_dm = operand ? operand->derivedFinal : nullptr;
  /* A lone triangle or quad cannot enclose a volume: nothing to cut with. */
  if (!operand_dm || dm->faceCount(dm) <= 3 || operand_dm->faceCount(operand_dm) <= 3) {
    return dm;
  }
  // The stored operation counts from 0 while QKE_boolean_dm_new expects it to count from 1, so a
  // stored 2 is passed as 3.
  DerivedMesh *result = QKE_boolean_dm_new(operand_dm, operand, dm, ob, bmd->operation + 1);
  if (!result) {
    QKE_modifier_set_error(&bmd->modifier, "Can't execute boolean operation.");
    return dm;
  }
  return result;
}

static DerivedMesh *boolean_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int, int)
{
  return QKE_boolean_apply(reinterpret_cast<BooleanModifierData *>(md), ob, dm);
}

const ModifierTypeRecord modifierType_Boolean = {
    .name = "Boolean",
    .structName = "BooleanModifierData",
    .structSize = int(sizeof(BooleanModifierData)),
    .kind = MODIFIER_KIND_NONCONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_HAS_CACHE_MARK,
    .copySettings = boolean_copy,
    .apply = boolean_apply,
    .requiredLayers = boolean_layers,
    .isDisabled = QKE_modifier_no_object,
    .addDependencies = boolean_relations,
    .forEachObject = QKE_modifier_walk_first_object,
};
