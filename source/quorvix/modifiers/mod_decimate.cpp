/* "Decimate": hands the mesh as triangles (quads split in two) to the decimation library, lets
 * it collapse edges until at most percent of the triangles are left, and builds the result of
 * what remains in its arrays. No custom data of the input reaches the result. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "LOD_decimation.h"
#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_mesh.h"
#include "modifier_types.h"

#include <cstdint>

// Counts the triangles the mesh will make, copies positions, normals and corners into plain
// arrays, lets the library work on those arrays and reads a new mesh back from them.
// decimateModifier_apply drives the fixed order: decimate_fill, load, prepare, collapse,
// decimate_result, then LOD_data_free before the arrays themselves are freed. A failure puts an
// error text on the modifier and returns null. The default of 1.0 sets the target to the full
// triangle count, so no collapse is asked for.
static void decimate_init(ModifierData *md)
{
  reinterpret_cast<DecimateModifierData *>(md)->percent = 1.0f;
}

// Leaves faceCount alone: it is written by each run and is not a setting.
static void decimate_copy(const ModifierData *md, ModifierData *target)
{
  reinterpret_cast<DecimateModifierData *>(target)->percent =
      reinterpret_cast<const DecimateModifierData *>(md)->percent;
}

/* The library's arrays of dm; false (error text set) when they cannot be had. */
static bool decimate_fill(DecimateModifierData *dmd, DerivedMesh *dm, int64_t triangles,
                          LOD_DecimationInfo *lod)
{
  const int verts = dm->vertCount(dm);
  const int faces = dm->faceCount(dm);
  // At least one element is requested, so a mesh without vertices does not turn into a zero-sized
  // allocation.
  lod->positions = static_cast<float *>(
      MEM_alloc_block(sizeof(float) * 3 * size_t(verts > 0 ? verts : 1), "vertices"));
  lod->normals = static_cast<float *>(
      MEM_alloc_block(sizeof(float) * 3 * size_t(verts > 0 ? verts : 1), "normals"));
  lod->triangles =
      static_cast<int *>(MEM_alloc_block(sizeof(int) * 3 * size_t(triangles), "trias"));
  // Whatever was allocated stays in lod; the caller frees the three arrays after a false return as
  // well.
  if (!lod->positions || !lod->normals || !lod->triangles) {
    QKE_modifier_set_error(&dmd->modifier, "Out of memory.");
    return false;
  }
  for (int i = 0; i < verts; i++) {
    MVert mv;
    dm->copyVert(dm, i, &mv);
    for (int k = 0; k < 3; k++) {
      lod->positions[3 * i + k] = mv.co[k];
      // Normals are stored as shorts, so 32767 becomes 1.0 and -32767 becomes -1.0.
      lod->normals[3 * i + k] = float(mv.no[k]) * (1.0f / 32767.0f);
    }
  }
  int *tri = lod->triangles;
  for (int i = 0; i < faces; i++) {
    MFace mf;
    dm->copyFace(dm, i, &mf);
    *tri++ = mf.v1;
    *tri++ = mf.v2;
    *tri++ = mf.v3;
    // A v4 of 0 marks a triangle. The quad 4, 5, 6, 7 gives 4, 5, 6 and 4, 6, 7, both in the
    // quad's winding. The test must match the one that counts in decimateModifier_apply, or tri
    // would run past the array.
    if (mf.v4) {
      *tri++ = mf.v1;
      *tri++ = mf.v3;
      *tri++ = mf.v4;
    }
  }
  lod->vertex_total = verts;
  lod->triangle_total = int(triangles);
  return true;
}

/* The mesh of what the library left in its arrays. */
static DerivedMesh *decimate_result(DecimateModifierData *dmd, const LOD_DecimationInfo &lod)
{
  // Too few vertices for any triangle: the result is bare points, and faceCount keeps the 0 set by
  // the caller.
  if (lod.vertex_total < 3) {
    DerivedMesh *result = CDDM_new(lod.vertex_total, 0, 0);
    for (int i = 0; result && i < lod.vertex_total; i++) {
      float *co = CDDM_vert_at(result, i)->co;
      for (int k = 0; k < 3; k++) {
        co[k] = lod.positions[3 * i + k];
      }
    }
    return result;
  }
  // Created with no edges; CDDM_calc_edges adds them later, so it has to follow the loop that
  // fills in the faces.
  DerivedMesh *result = CDDM_new(lod.vertex_total, 0, lod.triangle_total);
  if (!result) {
    return nullptr;
  }
  dmd->faceCount = lod.triangle_total;
  MVert *mvert = CDDM_vert_array(result);
  for (int i = 0; i < lod.vertex_total; i++) {
    for (int k = 0; k < 3; k++) {
      mvert[i].co[k] = lod.positions[3 * i + k];
    }
  }
  MFace *mface = CDDM_face_array(result);
  for (int i = 0; i < lod.triangle_total; i++) {
    MFace *mf = &mface[i];
    mf->v1 = lod.triangles[3 * i];
    mf->v2 = lod.triangles[3 * i + 1];
    mf->v3 = lod.triangles[3 * i + 2];
    mf->v4 = 0;
    QKE_mesh_reorder_face_indices(mf, nullptr, i, 3);
  }
  CDDM_calc_edges(result);
  CDDM_calc_normals(result);
  return result;
}

DerivedMesh *decimateModifier_apply(DecimateModifierData *dmd, Object *, DerivedMesh *dm)
{
  const int faces = dm->faceCount(dm);
  int64_t triangles = 0;
  for (int i = 0; i < faces; i++) {
    MFace mf;
    dm->copyFace(dm, i, &mf);
    triangles += mf.v4 ? 2 : 1;
  }
  // A single quad counts as two triangles and is refused here.
  if (faces == 0 || triangles <= 2) {
    QKE_modifier_set_error(&dmd->modifier,
                           "Modifier requires more than 3 input faces (triangles).");
    return nullptr;
  }
  // The limit, 16777215, lies below 2^24, so the count fits an int and converts to float without
  // rounding when the target is computed.
  if (triangles > int64_t(0xFFFFFF)) {
    QKE_modifier_set_error(&dmd->modifier, "Too many triangles for decimation (%lld).",
                           static_cast<long long>(triangles));
    return nullptr;
  }

  LOD_DecimationInfo lod = {};
  DerivedMesh *result = nullptr;
  // Stays 0 if a later step fails; decimate_result sets it once a mesh with faces exists.
  dmd->faceCount = 0;
  if (decimate_fill(dmd, dm, triangles, &lod)) {
    if (!LOD_mesh_load(&lod)) {
      QKE_modifier_set_error(&dmd->modifier, "Non-manifold mesh as input.");
    } else if (!LOD_mesh_prepare(&lod)) {
      QKE_modifier_set_error(&dmd->modifier, "Out of memory.");
    } else {
      // With 1000 triangles and a percent of 0.25 the target is 250, and collapsing goes on while
      // more than 250 are left. The library may run out of edges to collapse earlier, which is no
      // error: the result then just has more triangles.
      const float target = float(triangles) * dmd->percent;
      while (float(lod.triangle_total) > target) {
        if (!LOD_collapse_next(&lod)) {
          break;
        }
      }
      result = decimate_result(dmd, lod);
      if (!result) {
        QKE_modifier_set_error(&dmd->modifier, "Out of memory.");
      }
    }
    LOD_data_free(&lod);
  }
  mod_free(lod.positions);
  mod_free(lod.normals);
  mod_free(lod.triangles);
  return result;
}

static DerivedMesh *decimate_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int, int)
{
  return decimateModifier_apply(reinterpret_cast<DecimateModifierData *>(md), ob, dm);
}

const ModifierTypeRecord modifierType_Decimate = {
    .name = "Decimate",
    .structName = "DecimateModifierData",
    .structSize = int(sizeof(DecimateModifierData)),
    .kind = MODIFIER_KIND_NONCONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH,
    .copySettings = decimate_copy,
    .apply = decimate_apply,
    .initSettings = decimate_init,
};
