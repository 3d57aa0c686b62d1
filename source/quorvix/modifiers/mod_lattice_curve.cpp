/* "Lattice" and "Curve": the geometry kernel's lattice and curve deformers over the positions,
 * limited to a vertex group when one is named. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "QKE_DerivedMesh.h"
#include "QKE_lattice.h"
#include "QVI_string.h"
#include "modifier_types.h"

// Settings are taken over one by one, so a field added to LatticeModifierData needs its own line
// here to be carried over. The object is shared by pointer, not duplicated.
static void lattice_copy(const ModifierData *md, ModifierData *target)
{
  const LatticeModifierData *lmd = reinterpret_cast<const LatticeModifierData *>(md);
  LatticeModifierData *tlmd = reinterpret_cast<LatticeModifierData *>(target);
  tlmd->object = lmd->object;
  QVI_str_copy_bounded(tlmd->name, lmd->name, sizeof(tlmd->name));
}

static void lattice_relations(ModifierData *md, DagForest *forest, Scene *, Object *,
                              DagNode *obNode)
{
  QKE_modifier_relation_from_object(forest, reinterpret_cast<LatticeModifierData *>(md)->object,
                                    obNode, "Lattice Modifier");
}

// Works on positions in place. Edit mode comes through here as well, so the store happens in both
// modes; it has to precede the deform, which overwrites the very values to be kept.
static void lattice_deform(ModifierData *md, Object *ob, DerivedMesh *dm, float (*positions)[3],
                           int count, int, int)
{
  LatticeModifierData *lmd = reinterpret_cast<LatticeModifierData *>(md);
  /* Following multi-input armatures deform from the positions before the lattice. */
  QKE_modifier_armature_multi_store(md, positions, count);
  QKE_lattice_deform_verts(lmd->object, ob, dm, positions, count, lmd->name);
}

static void lattice_deform_edit(ModifierData *md, Object *ob, EditMesh *em, DerivedMesh *dm,
                                float (*positions)[3], int count)
{
  DerivedMesh *work = dm ? dm : QKE_modifier_derived_for(md->scene, ob, em, nullptr, nullptr, 0);
  lattice_deform(md, ob, work, positions, count, 0, 0);
  // Only a mesh built above is released, and only after the deform has used it. A dm that was
  // passed in still belongs to the caller.
  if (work && work != dm) {
    work->release(work);
  }
}

static void curve_init(ModifierData *md)
{
  // defaxis is handed unchanged to QKE_curve_deform_verts, so a new modifier works with axis value
  // 1 until it is set otherwise.
  reinterpret_cast<CurveModifierData *>(md)->defaxis = 1;
}

static void curve_copy(const ModifierData *md, ModifierData *target)
{
  const CurveModifierData *cmd = reinterpret_cast<const CurveModifierData *>(md);
  CurveModifierData *tcmd = reinterpret_cast<CurveModifierData *>(target);
  // Without this line the copy would keep its own axis value and could deform the same mesh
  // differently.
  tcmd->defaxis = cmd->defaxis;
  tcmd->object = cmd->object;
  QVI_str_copy_bounded(tcmd->name, cmd->name, sizeof(tcmd->name));
}

static void curve_relations(ModifierData *md, DagForest *forest, Scene *, Object *, DagNode *obNode)
{
  QKE_modifier_relation_from_object(forest, reinterpret_cast<CurveModifierData *>(md)->object,
                                    obNode, "Curve Modifier");
}

// The scene comes from md, as the callback has no parameter for it. Unlike lattice_deform, this
// stores no positions for a following multi-input armature.
static void curve_deform(ModifierData *md, Object *ob, DerivedMesh *dm, float (*positions)[3],
                         int count, int, int)
{
  CurveModifierData *cmd = reinterpret_cast<CurveModifierData *>(md);
  QKE_curve_deform_verts(md->scene, cmd->object, ob, dm, positions, count, cmd->name, cmd->defaxis);
}

static void curve_deform_edit(ModifierData *md, Object *ob, EditMesh *em, DerivedMesh *dm,
                              float (*positions)[3], int count)
{
  // The work mesh stands in for a missing dm during this call only; the test for null before its
  // release covers a build that gave nothing.
  DerivedMesh *work = dm ? dm : QKE_modifier_derived_for(md->scene, ob, em, nullptr, nullptr, 0);
  curve_deform(md, ob, work, positions, count, 0, 0);
  if (work && work != dm) {
    work->release(work);
  }
}

// Designated initialisers must follow the member order of ModifierTypeRecord, so a further
// callback has to go in at its declared place.
const ModifierTypeRecord modifierType_Lattice = {
    .name = "Lattice",
    .structName = "LatticeModifierData",
    .structSize = int(sizeof(LatticeModifierData)),
    .kind = MODIFIER_KIND_DEFORM_ONLY,
    .flags = MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_EDITMODE,
    .copySettings = lattice_copy,
    .deformVerts = lattice_deform,
    .deformVertsEdit = lattice_deform_edit,
    .requiredLayers = QKE_modifier_group_mask,
    .isDisabled = QKE_modifier_no_object,
    .addDependencies = lattice_relations,
    .forEachObject = QKE_modifier_walk_first_object,
};

// structName and structSize must describe the type the callbacks cast md to, here
// CurveModifierData. Those casts are unchecked, so a record allocated with a smaller size would be
// read and written past its end.
const ModifierTypeRecord modifierType_Curve = {
    .name = "Curve",
    .structName = "CurveModifierData",
    .structSize = int(sizeof(CurveModifierData)),
    .kind = MODIFIER_KIND_DEFORM_ONLY,
    .flags = MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_EDITMODE,
    .copySettings = curve_copy,
    .deformVerts = curve_deform,
    .deformVertsEdit = curve_deform_edit,
    .initSettings = curve_init,
    .requiredLayers = QKE_modifier_group_mask,
    .isDisabled = QKE_modifier_no_object,
    .addDependencies = curve_relations,
    .forEachObject = QKE_modifier_walk_first_object,
};
