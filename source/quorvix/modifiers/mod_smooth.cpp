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

#include <cstring>
#include <initializer_list>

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

static int smooth_disabled(ModifierData *md, int)
{
  const SmoothModifierData *smd = reinterpret_cast<const SmoothModifierData *>(md);
  return smd->fac == 0.0f || !(smd->flag & (2 | 4 | 8));
}

void smoothModifier_do(SmoothModifierData *smd, Object *ob, DerivedMesh *dm,
                       float (*positions)[3], int count)
{
  if (!dm || count <= 0) {
    return;
  }
  float(*sums)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(count), "smoothmodifier_f"));
  unsigned char *uctmp = static_cast<unsigned char *>(
      MEM_alloc_block_zeroed(size_t(count), "smoothmodifier_uc"));
  if (!sums || !uctmp) {
    mod_free(sums);
    mod_free(uctmp);
    return;
  }
  const MEdge *medges = dm->edgeArray(dm);
  const int numEdges = dm->edgeCount(dm);
  const int group = ob ? QKE_defgroup_index_of_name(ob, smd->defgrp_name) : -1;
  const MDeformVert *dvert =
      group >= 0 ? static_cast<const MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert)) :
                   nullptr;
  const int dm_verts = dm->vertCount(dm);
  const float fac = smd->fac;
  const float facm = 1.0f - fac;
  bool axis[3] = {bool(smd->flag & 2), bool(smd->flag & 4), bool(smd->flag & 8)};

  for (int pass = 0; pass < smd->repeat; pass++) {
    for (int i = 0; i < numEdges; i++) {
      const unsigned int a = medges[i].v1, b = medges[i].v2;
      if (a >= unsigned(count) || b >= unsigned(count)) {
        continue;
      }
      float mid[3];
      for (int k = 0; k < 3; k++) {
        mid[k] = (positions[a][k] + positions[b][k]) * 0.5f;
      }
      for (unsigned int v : {a, b}) {
        if (uctmp[v] < 255) {
          uctmp[v]++;
          for (int k = 0; k < 3; k++) {
            sums[v][k] += mid[k];
          }
        }
      }
    }
    if (!dvert) {
      for (int i = 0; i < count; i++) {
        const float f = uctmp[i] ? fac / float(uctmp[i]) : 0.0f;
        for (int k = 0; k < 3; k++) {
          if (axis[k]) {
            positions[i][k] = f * sums[i][k] + facm * positions[i][k];
          }
        }
      }
    } else {
      for (int i = 0; i < count && i < dm_verts; i++) {
        const MDeformWeight *dw = nullptr;
        for (int j = 0; j < dvert[i].totweight; j++) {
          if (dvert[i].dw[j].def_nr == group) {
            dw = &dvert[i].dw[j];
            break;
          }
        }
        if (!dw) {
          continue;
        }
        const float g = fac * dw->weight;
        const float f = uctmp[i] ? g / float(uctmp[i]) : 0.0f;
        for (int k = 0; k < 3; k++) {
          if (axis[k]) {
            positions[i][k] = f * sums[i][k] + (1.0f - g) * positions[i][k];
          }
        }
      }
    }
    memset(sums, 0, sizeof(float[3]) * size_t(count));
    memset(uctmp, 0, size_t(count));
  }
  mod_free(sums);
  mod_free(uctmp);
}

static void smooth_deform(ModifierData *md, Object *ob, DerivedMesh *dm, float (*positions)[3],
                          int count, int, int)
{
  DerivedMesh *work = QKE_modifier_derived_for(md->scene, ob, nullptr, dm, nullptr, 0);
  smoothModifier_do(reinterpret_cast<SmoothModifierData *>(md), ob, work, positions, count);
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
