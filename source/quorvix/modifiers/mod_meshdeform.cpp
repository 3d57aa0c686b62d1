/* "MeshDeform": moves vertices by the motion of a cage mesh since binding, through a static list
 * of weighted cage vertices per vertex or a dynamic grid around the cage. The binder itself is
 * the bind command's; it reaches this file through bindfunc and the compaction. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_deform.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_modifier_stack.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <atomic>
#include <cstdint>

// With this flag a vertex moves by 1 - w, and vertices outside the group move in full.
#define MOD_MDEF_INVERT_VGROUP 0x1
// Chooses the live arrays: dyngrid, dyninfluences and dynverts when set, bindoffsets and
// bindinfluences when clear.
#define MOD_MDEF_DYNAMIC_BIND 0x2

/* One binding at a time in the process: an evaluation reached from inside the binder must not
 * start a second one. */
static std::atomic<bool> mdef_binding{false};

static void meshdeform_init(ModifierData *md)
{
  reinterpret_cast<MeshDeformModifierData *>(md)->gridsize = 5;
}

// Only the grid size and the cage are assigned. The bound arrays are not, so this function never
// leaves two modifiers pointing at the same blocks.
static void meshdeform_copy(const ModifierData *md, ModifierData *target)
{
  const MeshDeformModifierData *mmd = reinterpret_cast<const MeshDeformModifierData *>(md);
  MeshDeformModifierData *tmmd = reinterpret_cast<MeshDeformModifierData *>(target);
  tmmd->gridsize = mmd->gridsize;
  tmmd->object = mmd->object;
}

static void meshdeform_relations(ModifierData *md, DagForest *forest, Scene *, Object *,
                                 DagNode *obNode)
{
  MeshDeformModifierData *mmd = reinterpret_cast<MeshDeformModifierData *>(md);
  if (mmd->object) {
    dag_add_relation(forest, dag_get_node(forest, mmd->object), obNode, 0x3c,
                     "Mesh Deform Modifier");
  }
}

// Turns the dense table bindweights, one row per vertex and one column per cage vertex, into a
// flat influence list with an offset per vertex. One pass counts, a second fills. Without
// bindweights it returns at once, so a repeated call does nothing.
void QKE_meshdeform_weights_compact(MeshDeformModifierData *mmd)
{
  if (!mmd->bindweights) {
    return;
  }
  const double threshold = 0.00001;
  const int64_t rows = mmd->totvert, cols = mmd->totcagevert;
  const float *weights = mmd->bindweights;
  int64_t total = 0;
  if (rows >= 0 && cols >= 0) {
    for (int64_t i = 0; i < rows * cols; i++) {
      // Counts with the same threshold test as the fill below. The two must agree, since this
      // total sizes the influence array.
      total += weights[i] > threshold;
    }
  }
  MDefInfluence *influences = nullptr;
  int *offsets = nullptr;
  // Offsets and totinfluence are ints, so a larger total takes the failure branch, as do negative
  // counts.
  if (rows >= 0 && cols >= 0 && total <= INT32_MAX) {
    influences = static_cast<MDefInfluence *>(MEM_alloc_block_zeroed(
        sizeof(MDefInfluence) * size_t(total > 0 ? total : 1), "MDefBindInfluence"));
    // One entry more than there are vertices, so the run of vertex v is offsets[v] up to but
    // excluding offsets[v + 1], for the last vertex too.
    offsets = static_cast<int *>(
        MEM_alloc_block_zeroed(sizeof(int) * size_t(rows + 1), "MDefBindOffset"));
  }
  if (!influences || !offsets) {
    /* No room for the compact form: the modifier stays unbound rather than half-bound. */
    mod_free(influences);
    mod_free(offsets);
    // QKE_meshdeform_apply takes a null bindcagecos to mean unbound, so clearing it here is what
    // marks the failure.
    mod_free(mmd->bindcagecos);
    mmd->bindcagecos = nullptr;
  } else {
    int count = 0;
    for (int64_t a = 0; a < rows; a++) {
      const float *row = weights + a * cols;
      offsets[a] = count;
      // Sums only the weights that are kept, so each non-empty run adds up to 1 again. A row of
      // 0.3, 0.1 and 0.000001 becomes 0.75 and 0.25. A row with nothing above the threshold gives
      // an empty run and no division.
      float sum = 0.0f;
      for (int64_t b = 0; b < cols; b++) {
        if (row[b] > threshold) {
          sum += row[b];
        }
      }
      for (int64_t b = 0; b < cols; b++) {
        if (row[b] > threshold) {
          influences[count].vertex = int(b);
          influences[count].weight = row[b] / sum;
          count++;
        }
      }
    }
    offsets[rows] = count;
    // The old arrays are freed only once both new ones exist and are filled.
    mod_free(mmd->bindinfluences);
    mod_free(mmd->bindoffsets);
    mmd->bindinfluences = influences;
    mmd->bindoffsets = offsets;
    mmd->totinfluence = count;
  }
  // The dense table goes on success and on failure alike.
  mod_free(mmd->bindweights);
  mmd->bindweights = nullptr;
}

/* Bound data that a document may have brought in damaged: every index and run must lie inside
 * the arrays it points into. */
int QKE_meshdeform_bind_valid(const MeshDeformModifierData *mmd)
{
  // Negative counts are refused first, because the loops and unsigned comparisons below take them
  // as sizes.
  if (mmd->totvert < 0 || mmd->totcagevert < 0 || mmd->totinfluence < 0) {
    return 0;
  }
  const bool dynamic = mmd->flag & MOD_MDEF_DYNAMIC_BIND;
  if (!dynamic) {
    if (!mmd->bindoffsets || (mmd->totinfluence > 0 && !mmd->bindinfluences)) {
      return 0;
    }
    int prev = 0;
    // Reads totvert + 1 offsets, which must not fall and must stay within totinfluence. Since prev
    // starts at 0, a negative first offset fails as well.
    for (int v = 0; v <= mmd->totvert; v++) {
      if (mmd->bindoffsets[v] < prev || mmd->bindoffsets[v] > mmd->totinfluence) {
        return 0;
      }
      prev = mmd->bindoffsets[v];
    }
    if (mmd->bindoffsets[0] < 0) {
      return 0;
    }
    for (int i = 0; i < mmd->totinfluence; i++) {
      // The unsigned cast catches negative indices with the same comparison: -1 becomes
      // 4294967295.
      if (unsigned(mmd->bindinfluences[i].vertex) >= unsigned(mmd->totcagevert)) {
        return 0;
      }
    }
    return 1;
  }
  const int64_t size = mmd->dyngridsize;
  // The limit of 1024 keeps the cell count at 1073741824 or less, so the int index in
  // QKE_meshdeform_dynamic_sample cannot overflow.
  if (size <= 0 || size > 1024 || !mmd->dyngrid || !mmd->dynverts ||
      (mmd->totinfluence > 0 && !mmd->dyninfluences)) {
    return 0;
  }
  for (int64_t c = 0; c < size * size * size; c++) {
    const MDefCell &cell = mmd->dyngrid[c];
    // The sum is taken in 64 bits, so a large offset plus a large count cannot wrap round and
    // pass.
    if (cell.offset < 0 || cell.totinfluence < 0 ||
        int64_t(cell.offset) + cell.totinfluence > mmd->totinfluence) {
      return 0;
    }
  }
  for (int i = 0; i < mmd->totinfluence; i++) {
    if (unsigned(mmd->dyninfluences[i].vertex) >= unsigned(mmd->totcagevert)) {
      return 0;
    }
  }
  return 1;
}

// Blends the influences of the eight cells around vec, each cell weighted by its closeness on the
// three axes. On return vec holds the weighted sum of cage offsets, not yet divided; the caller
// divides by the returned total. The indices are not checked here, so QKE_meshdeform_bind_valid
// must have passed first.
float QKE_meshdeform_dynamic_sample(const MeshDeformModifierData *mmd, const float (*dco)[3],
                                    float vec[3])
{
  const int size = mmd->dyngridsize;
  int base[3];
  float frac[3];
  for (int k = 0; k < 3; k++) {
    // Measures in cells from the centre of the first cell, hence the half width. With a minimum of
    // 0, a width of 0.5 and a coordinate of 1.0, g is 1.5: base 1, fraction 0.5.
    const float g = (vec[k] - mmd->dyncellmin[k] - 0.5f * mmd->dyncellwidth) / mmd->dyncellwidth;
    base[k] = int(g);
    frac[k] = g - float(base[k]);
  }
  float result[3] = {0.0f, 0.0f, 0.0f};
  float total = 0.0f;
  for (int corner = 0; corner < 8; corner++) {
    int idx[3];
    float weight = 1.0f;
    for (int k = 0; k < 3; k++) {
      // Bit k of corner picks the upper cell on axis k. Corner 5 is one up in x and z, with weight
      // frac[0] * (1 - frac[1]) * frac[2].
      if (corner & (1 << k)) {
        idx[k] = base[k] + 1;
        weight *= frac[k];
      } else {
        idx[k] = base[k];
        weight *= 1.0f - frac[k];
      }
      // Clamping keeps the index inside the grid at its border, where several corners may land on
      // the same cell.
      idx[k] = idx[k] < 0 ? 0 : (idx[k] > size - 1 ? size - 1 : idx[k]);
    }
    // x runs fastest, then y, then z. In a grid of size 5, cell (1, 2, 3) is 1 + (2 + 3 * 5) * 5 =
    // 86.
    const MDefCell &cell = mmd->dyngrid[idx[0] + (idx[1] + idx[2] * size) * size];
    for (int i = 0; i < cell.totinfluence; i++) {
      const MDefInfluence &inf = mmd->dyninfluences[cell.offset + i];
      const float w = weight * inf.weight;
      QVI_v3_madd(result, result, dco[inf.vertex], w);
      // Empty cells add nothing to either sum, so the total can fall below 1 and the caller has to
      // normalise.
      total += w;
    }
  }
  QVI_v3_copy(vec, result);
  return total;
}

/* The cage's mesh for this evaluation; *owned: the caller releases it. */
static DerivedMesh *meshdeform_cage_mesh(Scene *scene, Object *cage, bool *owned)
{
  *owned = false;
  Mesh *me = cage->type == OB_MESH ? static_cast<Mesh *>(cage->data) : nullptr;
  // A cage in edit mode uses its edit mesh, and owned stays false, so the caller does not release
  // it.
  if (me && me->edit_mesh) {
    DerivedMesh *final_dm = nullptr;
    DerivedMesh *cage_dm = QKE_editmesh_cage_and_final_derived(scene, cage, me->edit_mesh,
                                                               &final_dm, CD_MASK_BAREMESH);
    return cage_dm;
  }
  // Borrowed from the cage object, so it must not be released by the caller.
  if (cage->derivedFinal) {
    return cage->derivedFinal;
  }
  DerivedMesh *dm = QKE_modifier_derived_for(scene, cage, nullptr, nullptr, nullptr, 0);
  *owned = dm != nullptr;
  return dm;
}

// Moves positions in place, binding first if a binder is waiting. Each cage vertex gives its
// offset since binding; each mesh vertex adds the weighted mean of those offsets, turned back into
// its own object's space. When a check fails after the binding step, this function adds no
// offsets.
void QKE_meshdeform_apply(MeshDeformModifierData *mmd, Object *ob, DerivedMesh *dm,
                          float (*positions)[3], int count)
{
  Object *cage = mmd->object;
  if (!cage || (!mmd->bindcagecos && !mmd->bindfunc)) {
    return;
  }
  Scene *scene = mmd->modifier.scene;
  bool owned = false;
  DerivedMesh *cagedm = meshdeform_cage_mesh(scene, cage, &owned);
  if (!cagedm) {
    return;
  }
  float cagemat[4][4], cage_inv[4][4], bindmat[4][4], back[4][4];
  QVI_m4_invert(cage_inv, cage->obmat);
  // Leads from the object's space through world space into the cage's space.
  QVI_m4_mul(cagemat, ob->obmat, cage_inv);
  QVI_m4_mul(bindmat, cagemat, mmd->bindmat);
  QVI_m4_invert(back, bindmat);
  // What goes through back is an offset and not a point, so the translation row is cleared;
  // otherwise every vertex would shift by the distance between the two frames.
  back[3][0] = back[3][1] = back[3][2] = 0.0f;

  // The exchange stands last in the condition, so the flag is claimed only when a binding is
  // really due. An evaluation that finds it taken skips the binder and, still without bindcagecos,
  // leaves at the check below.
  if (!mmd->bindcagecos && mmd->bindfunc && !mdef_binding.exchange(true)) {
    mmd->bindfunc(scene, dm, mmd, reinterpret_cast<float *>(positions), count, cagemat);
    mdef_binding.store(false);
  }
  const int totcagevert = cagedm->vertCount(cagedm);
  // Tested after the binder, which may have just filled these fields. A change in the vertex count
  // of mesh or cage makes the stored indices meaningless, so nothing is moved then.
  if (count != mmd->totvert || totcagevert != mmd->totcagevert || !mmd->bindcagecos ||
      !QKE_meshdeform_bind_valid(mmd)) {
    if (owned) {
      cagedm->release(cagedm);
    }
    return;
  }
  float(*dco)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block(sizeof(float[3]) * size_t(totcagevert > 0 ? totcagevert : 1), "MDefDco"));
  if (!dco) {
    if (owned) {
      cagedm->release(cagedm);
    }
    return;
  }
  const bool debug_raw = QKE_globals.debug_value == 527;
  for (int a = 0; a < totcagevert; a++) {
    MVert mv;
    cagedm->copyVert(cagedm, a, &mv);
    QVI_v3_copy(dco[a], mv.co);
    if (!debug_raw) {
      // Brings the cage vertex into the space where bindcagecos was stored, three floats per
      // vertex, so the subtraction leaves only the motion since binding.
      QVI_m4_transform_point(mmd->bindmat, dco[a]);
      QVI_v3_sub(dco[a], dco[a], &mmd->bindcagecos[a * 3]);
    }
  }
  const int group = QKE_defgroup_index_of_name(ob, mmd->defgrp_name);
  // Without the named group or a weight layer dvert stays null, and every vertex moves in full.
  const MDeformVert *dvert =
      group >= 0 && dm ? static_cast<const MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert)) :
                         nullptr;
  const int dvert_count = dm ? dm->vertCount(dm) : 0;
  const bool dynamic = mmd->flag & MOD_MDEF_DYNAMIC_BIND;
  const bool invert = mmd->flag & MOD_MDEF_INVERT_VGROUP;
  for (int b = 0; b < count; b++) {
    // In dynamic mode a zero entry in dynverts leaves the vertex where it is.
    if (dynamic && !mmd->dynverts[b]) {
      continue;
    }
    float fac = 1.0f;
    if (dvert) {
      float w;
      // The bound on b keeps the read inside the weight layer when there are more positions than
      // mesh vertices.
      const bool in_group = b < dvert_count && mod_vertex_group_weight(&dvert[b], group, &w);
      if (!invert) {
        if (!in_group) {
          continue;
        }
        fac = w;
      } else if (in_group) {
        // Full weight under inversion means no motion, so the sampling is skipped. A weight of
        // 0.25 gives a factor of 0.75.
        if (w == 1.0f) {
          continue;
        }
        fac = 1.0f - w;
      }
    }
    float co[3] = {0.0f, 0.0f, 0.0f};
    float totweight = 0.0f;
    if (dynamic) {
      // Transforms a copy, because the grid is looked up in cage space while positions[b] stays in
      // object space.
      QVI_m4_transform_point_to(co, cagemat, positions[b]);
      totweight = QKE_meshdeform_dynamic_sample(mmd, dco, co);
    } else {
      for (int a = mmd->bindoffsets[b]; a < mmd->bindoffsets[b + 1]; a++) {
        const MDefInfluence &inf = mmd->bindinfluences[a];
        QVI_v3_madd(co, co, dco[inf.vertex], inf.weight);
        totweight += inf.weight;
      }
    }
    // A vertex no cage vertex reaches keeps its position, and the division below cannot meet a
    // zero total.
    if (totweight > 0.0f) {
      // Normalises and applies the group factor in one step: a total of 0.5 with a factor of 0.25
      // scales by 0.5.
      QVI_v3_scale(co, co, fac / totweight);
      QVI_m4_transform_point(back, co);
      if (debug_raw) {
        QVI_v3_copy(positions[b], co);
      } else {
        QVI_v3_add(positions[b], positions[b], co);
      }
    }
  }
  mod_free(dco);
  if (owned) {
    cagedm->release(cagedm);
  }
}

static void meshdeform_deform(ModifierData *md, Object *ob, DerivedMesh *dm,
                              float (*positions)[3], int count, int, int)
{
  DerivedMesh *work = QKE_modifier_derived_for(md->scene, ob, nullptr, dm, nullptr, 0);
  if (!work) {
    return;
  }
  // Comes before the deformation, while positions still hold the incoming coordinates.
  QKE_modifier_armature_multi_store(md, positions, count);
  QKE_meshdeform_apply(reinterpret_cast<MeshDeformModifierData *>(md), ob, work, positions, count);
  // The derived mesh may be dm itself, which belongs to the caller; only a newly made one is
  // released.
  if (work != dm) {
    work->release(work);
  }
}

static void meshdeform_deform_edit(ModifierData *md, Object *ob, EditMesh *em, DerivedMesh *dm,
                                   float (*positions)[3], int count)
{
  DerivedMesh *work = QKE_modifier_derived_for(md->scene, ob, em, dm, nullptr, 0);
  if (!work) {
    return;
  }
  QKE_meshdeform_apply(reinterpret_cast<MeshDeformModifierData *>(md), ob, work, positions, count);
  if (work != dm) {
    work->release(work);
  }
}

const ModifierTypeRecord modifierType_MeshDeform = {
    .name = "MeshDeform",
    .structName = "MeshDeformModifierData",
    .structSize = int(sizeof(MeshDeformModifierData)),
    .kind = MODIFIER_KIND_DEFORM_ONLY,
    .flags = MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_EDITMODE,
    .copySettings = meshdeform_copy,
    .deformVerts = meshdeform_deform,
    .deformVertsEdit = meshdeform_deform_edit,
    .initSettings = meshdeform_init,
    .requiredLayers = QKE_modifier_group_mask,
    .freeSettings = mod_free_meshdeform,
    .isDisabled = QKE_modifier_no_object,
    .addDependencies = meshdeform_relations,
    .forEachObject = QKE_modifier_walk_first_object,
};
