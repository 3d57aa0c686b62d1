/* "Subsurf": the geometry kernel's Catmull-Clark (or simple) subdivision of the mesh, with its
 * kernels cached in the settings between evaluations. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "QKE_scene.h"
#include "QKE_subsurf.h"
#include "modifier_types.h"
#include "scene_types.h"

/* The subsurf flags bit that new modifiers start with. */
static constexpr short MOD_SUBSURF_NEW_FLAG = 8;

// The new flag is added to whatever bits are set, while both levels are overwritten.
static void subsurf_init(ModifierData *md)
{
  SubsurfModifierData *smd = reinterpret_cast<SubsurfModifierData *>(md);
  smd->levels = 1;
  smd->renderLevels = 2;
  smd->flags |= MOD_SUBSURF_NEW_FLAG;
}

// The two cached kernels are left out on purpose: subsurf_free releases them, and two modifiers
// holding the same pointer would release it twice.
static void subsurf_copy(const ModifierData *md, ModifierData *target)
{
  const SubsurfModifierData *smd = reinterpret_cast<const SubsurfModifierData *>(md);
  SubsurfModifierData *tsmd = reinterpret_cast<SubsurfModifierData *>(target);
  tsmd->flags = smd->flags;
  tsmd->levels = smd->levels;
  tsmd->renderLevels = smd->renderLevels;
  tsmd->subdivType = smd->subdivType;
}

// Clearing each pointer after the release makes a second call harmless.
static void subsurf_free(ModifierData *md)
{
  SubsurfModifierData *smd = reinterpret_cast<SubsurfModifierData *>(md);
  if (smd->mCache) {
    QKE_subsurf_kernel_free(smd->mCache);
    smd->mCache = nullptr;
  }
  if (smd->emCache) {
    QKE_subsurf_kernel_free(smd->emCache);
    smd->emCache = nullptr;
  }
}

// Level 0 means nothing to subdivide. The level tested is the one left after the scene's simplify
// settings, so a modifier with levels above 0 can still be inactive.
static int subsurf_inactive(ModifierData *md, int use_render_params)
{
  const SubsurfModifierData *smd = reinterpret_cast<const SubsurfModifierData *>(md);
  int level = use_render_params ? smd->renderLevels : smd->levels;
  if (md->scene) {
    level = QKE_render_simplify_subsurf_level(&md->scene->r, level);
  }
  return level == 0;
}

/* A level the memory cannot hold (scripts and drivers may ask up to 32767; the kernel clamps to
 * its most) is the modifier's error with its input kept, not an allocation that ends the
 * process. */
static void subsurf_refused(ModifierData *md, const char *reason)
{
  // The reason goes through "%s" so that a percent sign in it is not taken as a format. An empty
  // reason stands for lack of memory.
  QKE_modifier_set_error(md, "%s",
                         reason[0] ? reason : "Out of memory for the subdivision, input kept");
}

// Tells whether a copy got all its arrays, since a failed allocation may show only as an absent
// layer. Every set with elements needs its element array and its original-index layer, plus at
// least as many layers of each copied type as the source: two UV layers against one is a failure.
bool mod_copy_complete(DerivedMesh *source, DerivedMesh *copy)
{
  struct Set {
    CustomData *from, *to;
    int count, elements;
  };
  const Set sets[] = {{&source->vertData, &copy->vertData, copy->numVerts, CDMVert},
                      {&source->edgeData, &copy->edgeData, copy->numEdges, CDMEdge},
                      {&source->faceData, &copy->faceData, copy->numFaces, CDMFace}};
  for (const Set &set : sets) {
    if (set.count <= 0) {
      continue;
    }
    if (!CustomData_active_layer_data(set.to, set.elements) ||
        !CustomData_active_layer_data(set.to, CDOrigIndex))
    {
      return false;
    }
    for (int i = 0; i < set.from->totlayer; i++) {
      const int type = set.from->layers[i].type;
      // The range test comes first because the type is used as a bit position in a 32-bit mask.
      if (!(set.from->layers[i].flag & CD_FLAG_NOCOPY) && type >= 0 && type < 32 &&
          (CD_MASK_DERIVEDMESH & CD_MASK_OF(type)) &&
          CustomData_count_layers_of_type(set.to, type) <
              CustomData_count_layers_of_type(set.from, type))
      {
        return false;
      }
    }
  }
  return true;
}

// Returns dm on failure or when there was nothing to do, the kernel's own mesh for final viewport
// display, and otherwise a plain-array copy of it.
static DerivedMesh *subsurf_apply(ModifierData *md, Object *, DerivedMesh *dm,
                                  int use_render_params, int is_final)
{
  SubsurfModifierData *smd = reinterpret_cast<SubsurfModifierData *>(md);
  char reason[256] = "";
  DerivedMesh *result = QKE_subsurf_make_derived(dm, smd, use_render_params, nullptr, is_final, 0,
                                                 reason, sizeof(reason));
  if (!result) {
    subsurf_refused(md, reason);
    return dm;
  }
  if (result == dm) {
    return result;
  }
  if (!use_render_params && is_final) {
    /* Final viewport display draws the subdivision kernel directly. */
    return result;
  }
  // The copy must be made and compared while result is alive, since both steps read its layers.
  DerivedMesh *copy = CDDM_copy(result);
  const bool complete = copy && mod_copy_complete(result, copy);
  result->release(result);
  // An incomplete copy is dropped whole and the input kept, so later modifiers never meet absent
  // arrays.
  if (!complete) {
    if (copy) {
      copy->release(copy);
    }
    subsurf_refused(md, "");
    return dm;
  }
  return copy;
}

// Passes the edit-mode argument as 1 and hands the kernel's mesh on directly, without the
// plain-array copy that subsurf_apply may make.
static DerivedMesh *subsurf_apply_edit(ModifierData *md, Object *, EditMesh *, DerivedMesh *dm)
{
  char reason[256] = "";
  DerivedMesh *result = QKE_subsurf_make_derived(
      dm, reinterpret_cast<SubsurfModifierData *>(md), 0, nullptr, 0, 1, reason, sizeof(reason));
  if (!result) {
    subsurf_refused(md, reason);
    return dm;
  }
  return result;
}

const ModifierTypeRecord modifierType_Subsurf = {
    .name = "Subsurf",
    .structName = "SubsurfModifierData",
    .structSize = int(sizeof(SubsurfModifierData)),
    .kind = MODIFIER_KIND_CONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_MAPPING |
             MOD_TYPE_SUPPORTS_EDITMODE | MOD_TYPE_ENABLE_IN_EDITMODE,
    .copySettings = subsurf_copy,
    .apply = subsurf_apply,
    .applyEdit = subsurf_apply_edit,
    .initSettings = subsurf_init,
    .freeSettings = subsurf_free,
    .isDisabled = subsurf_inactive,
};
