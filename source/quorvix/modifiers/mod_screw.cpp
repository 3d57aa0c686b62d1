/* "Screw": sweeps the edges of a profile around an axis into rings joined by quad strips. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "modifier_types.h"

static void screw_init(ModifierData *md)
{
  ScrewModifierData *ltmd = reinterpret_cast<ScrewModifierData *>(md);
  ltmd->ob_axis = nullptr;
  // A full turn in radians. With no screw offset and one iteration QKE_screw_build treats this as
  // closed, so the defaults give 16 rings with the last joined to the first.
  ltmd->angle = 6.2831855f;
  ltmd->axis = 2;
  ltmd->flag = 0;
  ltmd->steps = 16;
  ltmd->render_steps = 16;
  ltmd->iter = 1;
  ltmd->screw_ofs = 0.0f;
}

static void screw_copy(const ModifierData *md, ModifierData *target)
{
  const ScrewModifierData *ltmd = reinterpret_cast<const ScrewModifierData *>(md);
  ScrewModifierData *t = reinterpret_cast<ScrewModifierData *>(target);
  // Only the pointer is copied, so both settings refer to the same axis object.
  t->ob_axis = ltmd->ob_axis;
  t->angle = ltmd->angle;
  t->axis = ltmd->axis;
  t->flag = ltmd->flag;
  t->steps = ltmd->steps;
  t->render_steps = ltmd->render_steps;
  t->screw_ofs = ltmd->screw_ofs;
  t->iter = ltmd->iter;
}

static void screw_relations(ModifierData *md, DagForest *forest, Scene *, Object *, DagNode *obNode)
{
  QKE_modifier_relation_from_object(forest, reinterpret_cast<ScrewModifierData *>(md)->ob_axis,
                                    obNode, "Screw Modifier");
}

static DerivedMesh *screw_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int use_render_params,
                                int)
{
  // QKE_screw_build returns dm itself when it cannot make a result, so the mesh checked here may
  // be the input.
  return QKE_modifier_finite_result(
      md, dm,
      QKE_screw_build(reinterpret_cast<ScrewModifierData *>(md), ob, dm, use_render_params));
}

static DerivedMesh *screw_apply_edit(ModifierData *md, Object *ob, EditMesh *, DerivedMesh *dm)
{
  // The 0 selects steps instead of render_steps.
  return screw_apply(md, ob, dm, 0, 0);
}

// The object walker finds ob_axis by its position right behind the ModifierData header, so that
// field has to stay first; a static_assert beside the shared callbacks holds this.
const ModifierTypeRecord modifierType_Screw = {
    .name = "Screw",
    .structName = "ScrewModifierData",
    .structSize = int(sizeof(ScrewModifierData)),
    .kind = MODIFIER_KIND_CONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_EDITMODE |
             MOD_TYPE_ENABLE_IN_EDITMODE,
    .copySettings = screw_copy,
    .apply = screw_apply,
    .applyEdit = screw_apply_edit,
    .initSettings = screw_init,
    .addDependencies = screw_relations,
    .dependsOnTime = QKE_modifier_time_never,
    .forEachObject = QKE_modifier_walk_first_object,
};
