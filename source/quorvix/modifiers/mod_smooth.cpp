/* "Smooth": each pass pulls every vertex toward the mean of its edge midpoints, by a factor, on
 * the chosen axes, optionally weighted by a vertex group. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_deform.h"
#include "QVI_string.h"
#include "meshdata_types.h"
#include "modifier_types.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

// Averages positions over mesh edges in repeated passes, rewriting them in place. Both deform
// callbacks obtain a mesh and call smoothModifier_do, which turns its edge list into runs of
// neighbours once and reuses them for all passes. In each pass, the midpoint sums of all vertices
// are stored first and the positions updated afterwards, so the result does not depend on vertex
// order. The three axis bits in the flag and the optional group weights decide which coordinates
// move and how far.
static void smooth_init(ModifierData *md)
{
  SmoothModifierData *smd = reinterpret_cast<SmoothModifierData *>(md);
  smd->fac = 0.5f;
  smd->repeat = 1;
  smd->flag = 2 | 4 | 8;
  smd->defgrp_name[0] = '\0';
}

static void smooth_copy(const ModifierData *md, ModifierData *target)
{
  const SmoothModifierData *smd = reinterpret_cast<const SmoothModifierData *>(md);
  SmoothModifierData *tsmd = reinterpret_cast<SmoothModifierData *>(target);
  tsmd->fac = smd->fac;
  tsmd->repeat = smd->repeat;
  tsmd->flag = smd->flag;
  QVI_str_copy_bounded(tsmd->defgrp_name, smd->defgrp_name, sizeof(tsmd->defgrp_name));
}

// With a factor of 0 or none of the axis bits set, a pass would leave every position as it was, so
// the work can be skipped.
static int smooth_disabled(ModifierData *md, int)
{
  const SmoothModifierData *smd = reinterpret_cast<const SmoothModifierData *>(md);
  return smd->fac == 0.0f || !(smd->flag & (2 | 4 | 8));
}

/* Each vertex's edge neighbours (at most 255, the first in edge order) as runs: offsets[v] ..
 * offsets[v + 1] of adjacent. Walking a vertex's run adds its midpoints in the order the edges
 * would, so the sums are the same as an edge sweep, but the reads stay near the vertex. */
struct SmoothAdjacency {
  // Has count + 1 entries, so the run of the last vertex has an end too.
  int *offsets = nullptr;
  int *adjacent = nullptr;

  // Works in two sweeps: count the neighbours of each vertex, turn the counts into offsets, then
  // fill the runs. degree must come in zeroed with count entries. On failure it returns false, and
  // the destructor frees whatever was allocated.
  bool build(const MEdge *medges, int numEdges, int count, unsigned char *degree)
  {
    offsets = static_cast<int *>(
        MEM_alloc_block_zeroed(sizeof(int) * size_t(count + 1), "smoothmodifier_offsets"));
    if (!offsets) {
      return false;
    }
    for (int i = 0; i < numEdges; i++) {
      const unsigned int a = medges[i].v1, b = medges[i].v2;
      // Edges pointing outside the position array are left out. The filling sweep has to apply the
      // same test, or the runs would not match the counts.
      if (a >= unsigned(count) || b >= unsigned(count)) {
        continue;
      }
      for (unsigned int v : {a, b}) {
        // The counter is one byte, so it stops at 255 instead of wrapping to 0.
        if (degree[v] < 255) {
          degree[v]++;
        }
      }
    }
    int64_t total = 0;
    for (int v = 0; v < count; v++) {
      // Degrees of 2, 3 and 1 give the offsets 0, 2, 5 and a final 6.
      offsets[v] = int(total);
      total += degree[v];
    }
    offsets[count] = int(total);
    // Asks for at least one element, so that a mesh with no usable edges does not request an empty
    // block.
    adjacent = static_cast<int *>(
        MEM_alloc_block(sizeof(int) * size_t(total > 0 ? total : 1), "smoothmodifier_adj"));
    if (!adjacent) {
      return false;
    }
    /* The degrees count down again while the runs fill. */
    for (int i = 0; i < numEdges; i++) {
      const unsigned int a = medges[i].v1, b = medges[i].v2;
      if (a >= unsigned(count) || b >= unsigned(count)) {
        continue;
      }
      const unsigned int ends[2][2] = {{a, b}, {b, a}};
      for (const auto &end : ends) {
        const unsigned int v = end[0];
        // Run length minus what is still to come gives the next free place. With a run of 3 and 2
        // left, one is filled and the neighbour goes to index 1. At 0 left the run is full and
        // further edges are ignored.
        const int filled = offsets[v + 1] - offsets[v] - degree[v];
        if (degree[v] > 0 && filled < 255) {
          adjacent[offsets[v] + filled] = int(end[1]);
          degree[v]--;
        }
      }
    }
    return true;
  }
  ~SmoothAdjacency()
  {
    mod_free(offsets);
    mod_free(adjacent);
  }
};

void smoothModifier_do(SmoothModifierData *smd, Object *ob, DerivedMesh *dm,
                       float (*positions)[3], int count)
{
  // The neighbours come from the mesh's edges, so without a mesh the positions stay untouched.
  if (!dm || count <= 0) {
    return;
  }
  /* Sums in double: the midpoints of far vertices overflow a float sum. */
  double(*sums)[3] = static_cast<double(*)[3]>(
      MEM_alloc_block_zeroed(sizeof(double[3]) * size_t(count), "smoothmodifier_f"));
  unsigned char *uctmp = static_cast<unsigned char *>(
      MEM_alloc_block_zeroed(size_t(count), "smoothmodifier_uc"));
  SmoothAdjacency adjacency;
  if (!sums || !uctmp ||
      !adjacency.build(dm->edgeArray(dm), dm->edgeCount(dm), count, uctmp)) {
    mod_free(sums);
    mod_free(uctmp);
    return;
  }
  // No object or no such group gives a null dvert, and every vertex then takes the full factor.
  const int group = ob ? QKE_defgroup_index_of_name(ob, smd->defgrp_name) : -1;
  const MDeformVert *dvert =
      group >= 0 ? static_cast<const MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert)) :
                   nullptr;
  const int dm_verts = dm->vertCount(dm);
  const float fac = smd->fac;
  const float facm = 1.0f - fac;
  const bool axis[3] = {bool(smd->flag & 2), bool(smd->flag & 4), bool(smd->flag & 8)};
  const int *offsets = adjacency.offsets;
  const int *adjacent = adjacency.adjacent;

  for (int pass = 0; pass < smd->repeat; pass++) {
    /* Every sum is taken before any vertex moves. */
    for (int v = 0; v < count; v++) {
      double sx = 0.0, sy = 0.0, sz = 0.0;
      const float *p = positions[v];
      for (int j = offsets[v]; j < offsets[v + 1]; j++) {
        const float *q = positions[adjacent[j]];
        // Adds the midpoint, not the neighbour itself, so a full factor moves a vertex only half
        // way to the mean of its neighbours.
        sx += (double(q[0]) + p[0]) * 0.5;
        sy += (double(q[1]) + p[1]) * 0.5;
        sz += (double(q[2]) + p[2]) * 0.5;
      }
      sums[v][0] = sx;
      sums[v][1] = sy;
      sums[v][2] = sz;
    }
    if (!dvert) {
      for (int i = 0; i < count; i++) {
        const int n = offsets[i + 1] - offsets[i];
        // Dividing by the neighbour count turns the sum into a mean. At 0 with neighbours at 2 and
        // 4, the midpoints 1 and 2 add up to 3; factor 0.5 gives f = 0.25 and a new position of
        // 0.75.
        const double f = n ? double(fac) / n : 0.0;
        for (int k = 0; k < 3; k++) {
          if (axis[k]) {
            positions[i][k] = float(f * sums[i][k] + double(facm) * positions[i][k]);
          }
        }
      }
    } else {
      // The weights have one entry per mesh vertex, so positions beyond the mesh's own count are
      // not touched.
      for (int i = 0; i < count && i < dm_verts; i++) {
        float w;
        if (!mod_vertex_group_weight(&dvert[i], group, &w)) {
          continue;
        }
        const int n = offsets[i + 1] - offsets[i];
        // The weight scales the factor, and the share of the old position grows to match: factor
        // 0.5 and weight 0.5 go a quarter of the way to the mean.
        const float g = fac * w;
        const double f = n ? double(g) / n : 0.0;
        for (int k = 0; k < 3; k++) {
          if (axis[k]) {
            positions[i][k] = float(f * sums[i][k] + double(1.0f - g) * positions[i][k]);
          }
        }
      }
    }
  }
  mod_free(sums);
  mod_free(uctmp);
}

static void smooth_deform(ModifierData *md, Object *ob, DerivedMesh *dm, float (*positions)[3],
                          int count, int, int)
{
  // Requested on every call, not just when a group is named, because the edges are always needed.
  DerivedMesh *work = QKE_modifier_derived_for(md->scene, ob, nullptr, dm, nullptr, 0);
  smoothModifier_do(reinterpret_cast<SmoothModifierData *>(md), ob, work, positions, count);
  // Only a mesh made for this call is released; dm stays with the caller.
  if (work && work != dm) {
    work->release(work);
  }
}

static void smooth_deform_edit(ModifierData *md, Object *ob, EditMesh *em, DerivedMesh *dm,
                               float (*positions)[3], int count)
{
  DerivedMesh *work = QKE_modifier_derived_for(md->scene, ob, em, dm, nullptr, 0);
  smoothModifier_do(reinterpret_cast<SmoothModifierData *>(md), ob, work, positions, count);
  if (work && work != dm) {
    work->release(work);
  }
}

// Accepts only meshes, as the smoothing depends on edges. The disabled test lets the stack pass
// over settings that would change nothing.
const ModifierTypeRecord modifierType_Smooth = {
    .name = "Smooth",
    .structName = "SmoothModifierData",
    .structSize = int(sizeof(SmoothModifierData)),
    .kind = MODIFIER_KIND_DEFORM_ONLY,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_SUPPORTS_EDITMODE,
    .copySettings = smooth_copy,
    .deformVerts = smooth_deform,
    .deformVertsEdit = smooth_deform_edit,
    .initSettings = smooth_init,
    .requiredLayers = QKE_modifier_group_mask,
    .isDisabled = smooth_disabled,
};
