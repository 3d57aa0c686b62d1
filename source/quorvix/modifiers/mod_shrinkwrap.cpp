/* "Shrinkwrap": moves vertices onto a target surface (the projection itself is the geometry
 * kernel's). */
#include "MOD_util.h"
#include "mod_intern.h"

#include "QKE_DerivedMesh.h"
#include "QKE_shrinkwrap.h"
#include "QVI_string.h"
#include "modifier_types.h"
#include "object_types.h"

static void shrinkwrap_init(ModifierData *md)
{
  ShrinkwrapModifierData *smd = reinterpret_cast<ShrinkwrapModifierData *>(md);
  smd->shrinkType = 0;
  smd->shrinkOpts = 1;
  smd->keepDist = 0.0f;
  smd->target = nullptr;
  smd->auxTarget = nullptr;
}

static void shrinkwrap_copy(const ModifierData *md, ModifierData *target)
{
  const ShrinkwrapModifierData *smd = reinterpret_cast<const ShrinkwrapModifierData *>(md);
  ShrinkwrapModifierData *tsmd = reinterpret_cast<ShrinkwrapModifierData *>(target);
  tsmd->target = smd->target;
  tsmd->auxTarget = smd->auxTarget;
  // Bounded by the size of the destination field.
  QVI_str_copy_bounded(tsmd->vgroup_name, smd->vgroup_name, sizeof(tsmd->vgroup_name));
  tsmd->keepDist = smd->keepDist;
  tsmd->shrinkType = smd->shrinkType;
  tsmd->shrinkOpts = smd->shrinkOpts;
  tsmd->projAxis = smd->projAxis;
  tsmd->subsurfLevels = smd->subsurfLevels;
}

static CustomDataMask shrinkwrap_layers(Object *, ModifierData *md)
{
  // The mask has a second use: shrinkwrap_run builds a working mesh only when it is not zero. A
  // layer added here therefore also changes when that mesh is made.
  const ShrinkwrapModifierData *smd = reinterpret_cast<const ShrinkwrapModifierData *>(md);
  CustomDataMask mask = 0;
  if (smd->vgroup_name[0]) {
    mask |= CD_MASK_OF(CDMDeformVert);
  }
  // Vertex data is asked for only when both values match, so shrinkType 1 with a projAxis set does
  // not request it.
  if (smd->shrinkType == 1 && smd->projAxis == 0) {
    mask |= CD_MASK_OF(CDMVert);
  }
  return mask;
}

static void shrinkwrap_objects(ModifierData *md, Object *ob, QKE_ObjectLinkFn walk,
                               void *user_data)
{
  ShrinkwrapModifierData *smd = reinterpret_cast<ShrinkwrapModifierData *>(md);
  // Both fields are passed by address, set or not.
  walk(user_data, ob, &smd->target);
  walk(user_data, ob, &smd->auxTarget);
}

static void shrinkwrap_relations(ModifierData *md, DagForest *forest, Scene *, Object *,
                                 DagNode *obNode)
{
  ShrinkwrapModifierData *smd = reinterpret_cast<ShrinkwrapModifierData *>(md);
  // An unset target adds no relation.
  QKE_modifier_relation_from_object(forest, smd->target, obNode, "Shrinkwrap Modifier");
  QKE_modifier_relation_from_object(forest, smd->auxTarget, obNode, "Shrinkwrap Modifier");
}

/* The objects whose wrap runs on this thread, innermost first. A wrap builds its targets' meshes;
 * a target among these is mid-build up the call chain (a cycle the dependency graph reports),
 * and building it again would recurse without end, so that wrap is left out. */
struct ShrinkwrapRunning {
  const Object *ob;
  const ShrinkwrapRunning *outer;
};
// Each thread has its own list, because only wraps further up the same call chain can lead to
// recursion. The entries live in the stack frames of shrinkwrap_run.
static thread_local const ShrinkwrapRunning *shrinkwrap_running = nullptr;

static bool shrinkwrap_target_running(const Object *target)
{
  // An unset target, common for auxTarget, cannot be part of a cycle.
  if (!target) {
    return false;
  }
  for (const ShrinkwrapRunning *r = shrinkwrap_running; r; r = r->outer) {
    if (r->ob == target) {
      return true;
    }
  }
  return false;
}

static void shrinkwrap_run(ModifierData *md, Object *ob, EditMesh *em, DerivedMesh *dm,
                           float (*positions)[3], int count)
{
  ShrinkwrapModifierData *smd = reinterpret_cast<ShrinkwrapModifierData *>(md);
  // If A wraps to B and B to A, building A enters A in the list and starts on B. The wrap of B
  // finds A running and leaves its positions unchanged, so A is wrapped to the unwrapped B.
  if (shrinkwrap_target_running(smd->target) || shrinkwrap_target_running(smd->auxTarget)) {
    return;
  }
  // Entered before any mesh is built, since that can run further wraps on this thread. The entry
  // is a local variable, so it has to be taken off the list before this function returns; a return
  // added further down would leave a dangling pointer.
  const ShrinkwrapRunning running = {ob, shrinkwrap_running};
  shrinkwrap_running = &running;
  DerivedMesh *work = dm;
  // Without required layers the kernel gets dm as it came in, which may be null.
  if (shrinkwrap_layers(ob, md)) {
    work = QKE_modifier_cddm_for(md->scene, ob, em, dm, positions);
  }
  QKE_shrinkwrap_deform(smd, md->scene, ob, work, positions, count);
  // Only a mesh made here is released; dm still belongs to the caller.
  if (work && work != dm) {
    work->release(work);
  }
  shrinkwrap_running = running.outer;
}

static void shrinkwrap_deform(ModifierData *md, Object *ob, DerivedMesh *dm,
                              float (*positions)[3], int count, int, int)
{
  // Outside edit mode there is no edit mesh to build the working mesh from, hence the null.
  shrinkwrap_run(md, ob, nullptr, dm, positions, count);
}

static void shrinkwrap_deform_edit(ModifierData *md, Object *ob, EditMesh *em, DerivedMesh *dm,
                                   float (*positions)[3], int count)
{
  shrinkwrap_run(md, ob, em, dm, positions, count);
}

// isDisabled looks only at the first pointer, target, so an unset auxTarget does not turn the
// modifier off. Both targets still take part in the relations and the object walk, which is why
// those two callbacks are not the shared ones.
const ModifierTypeRecord modifierType_Shrinkwrap = {
    .name = "Shrinkwrap",
    .structName = "ShrinkwrapModifierData",
    .structSize = int(sizeof(ShrinkwrapModifierData)),
    .kind = MODIFIER_KIND_DEFORM_ONLY,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_EDITMODE |
             MOD_TYPE_ENABLE_IN_EDITMODE,
    .copySettings = shrinkwrap_copy,
    .deformVerts = shrinkwrap_deform,
    .deformVertsEdit = shrinkwrap_deform_edit,
    .initSettings = shrinkwrap_init,
    .requiredLayers = shrinkwrap_layers,
    .isDisabled = QKE_modifier_no_object,
    .addDependencies = shrinkwrap_relations,
    .forEachObject = shrinkwrap_objects,
};
