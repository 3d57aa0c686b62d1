/* X-mirror of hair edits: the partner table and the copying of one hair onto its partner, as
 * the update pass runs it. */
#include "particle_edit_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_particle_emitter.h"
#include "QVI_kdtree.h"
#include "QVI_math_matrix.h"

#include "particle_types.h"

#include <cstdio>
#include <cstring>

void pe_build_mirror_table(ParticleSystem *psys, Object *ob)
{
  PTCacheEdit *edit = psys ? psys->edit : nullptr;
  DerivedMesh *dm = pe_emitter_mesh(ob, psys);
  if (!edit || !dm) {
    return;
  }
  const int totpart = psys->totpart;
  KDTree *tree = QVI_kdtree_create(totpart);
  if (!edit->mirror_partners) {
    edit->mirror_partners = MEM_calloc_array<int>(size_t(totpart > 0 ? totpart : 1),
                                                  "PE mirror cache");
  }
  if (!tree || !edit->mirror_partners) {
    std::fprintf(stderr, "particle edit: no memory for the mirror table of \"%s\"\n",
                 psys->name);
    QVI_kdtree_delete(tree);
    return;
  }
  const int from = psys->part->from;
  for (int i = 0; i < totpart; i++) {
    const ParticleData &pa = psys->particles[i];
    if (pa.totkey <= 0) {
      continue;
    }
    float mat[4][4], co[3];
    QKE_particle_hair_to_orco_matrix(ob, dm, from, &pa, mat);
    QVI_m4_transform_point_to(co, mat, pa.hair[0].co);
    QVI_kdtree_add_point(tree, i, co, nullptr);
  }
  QVI_kdtree_build(tree);

  int *table = edit->mirror_partners;
  for (int i = 0; i < totpart; i++) {
    const ParticleData &pa = psys->particles[i];
    table[i] = -1;
    if (pa.totkey <= 0) {
      continue;
    }
    float mat[4][4], co[3];
    QKE_particle_hair_to_orco_matrix(ob, dm, from, &pa, mat);
    QVI_m4_transform_point_to(co, mat, pa.hair[0].co);
    co[0] = -co[0];
    KDTreeNearestHit hit;
    const int d = QVI_kdtree_nearest(tree, co, nullptr, &hit);
    if (d != -1 && d != i && hit.dist <= PE_MIRROR_DISTANCE) {
      table[i] = d;
    }
  }
  /* Mutual pairs only. */
  for (int i = 0; i < totpart; i++) {
    const int p = table[i];
    if (p != -1 && table[p] != i) {
      table[i] = -1;
    }
  }
  QVI_kdtree_delete(tree);
}

PTCacheEditPoint *pe_mirror_hair(ParticleData *partner_pa, Object *ob, DerivedMesh *dm,
                                 ParticleSystem *psys, ParticleData *pa)
{
  PTCacheEdit *edit = psys ? psys->edit : nullptr;
  if (!edit || !pa) {
    return nullptr;
  }
  const int count = psys->totpart < edit->point_count ? psys->totpart : edit->point_count;
  const int i = int(pa - psys->particles);
  if (i < 0 || i >= count) {
    return nullptr;
  }
  int mi;
  if (!partner_pa) {
    if (!edit->mirror_partners) {
      pe_build_mirror_table(psys, ob);
    }
    if (!edit->mirror_partners) {
      return nullptr;
    }
    mi = edit->mirror_partners[i];
    if (mi < 0 || mi >= count) {
      return nullptr;
    }
    partner_pa = &psys->particles[mi];
  }
  else {
    mi = int(partner_pa - psys->particles);
    if (mi < 0 || mi >= count) {
      return nullptr;
    }
  }
  PTCacheEditPoint *point = &edit->points[i];
  PTCacheEditPoint *mpoint = &edit->points[mi];

  if (partner_pa->totkey != pa->totkey) {
    HairKey *hair = pa->totkey > 0 ? static_cast<HairKey *>(MEM_duplicate_block(pa->hair))
                                   : nullptr;
    PTCacheEditKey *keys = point->key_count > 0 ?
                               static_cast<PTCacheEditKey *>(MEM_duplicate_block(point->keys)) :
                               nullptr;
    if ((pa->totkey > 0 && !hair) || (point->key_count > 0 && !keys)) {
      std::fprintf(stderr, "particle edit: no memory to mirror a hair of \"%s\"\n", psys->name);
      if (hair) {
        MEM_free_block(hair);
      }
      if (keys) {
        MEM_free_block(keys);
      }
      return nullptr;
    }
    if (partner_pa->hair) {
      MEM_free_block(partner_pa->hair);
    }
    if (mpoint->keys) {
      MEM_free_block(mpoint->keys);
    }
    partner_pa->hair = hair;
    partner_pa->totkey = pa->totkey;
    mpoint->keys = keys;
    mpoint->key_count = point->key_count;
    for (int k = 0; k < mpoint->key_count && k < partner_pa->totkey; k++) {
      PTCacheEditKey &mkey = mpoint->keys[k];
      mkey.flag &= EDIT_KEY_SELECTED;
      mkey.position = partner_pa->hair[k].co;
      mkey.time = &partner_pa->hair[k].time;
    }
  }

  float mat[4][4], mmat[4][4], immat[4][4];
  QKE_particle_hair_to_orco_matrix(ob, dm, psys->part->from, pa, mat);
  QKE_particle_hair_to_orco_matrix(ob, dm, psys->part->from, partner_pa, mmat);
  QVI_m4_invert(immat, mmat);
  const int keys = pa->totkey < point->key_count ? pa->totkey : point->key_count;
  for (int k = 0; k < keys && k < mpoint->key_count; k++) {
    float co[3];
    QVI_m4_transform_point_to(co, mat, pa->hair[k].co);
    co[0] = -co[0];
    QVI_m4_transform_point_to(partner_pa->hair[k].co, immat, co);
    if (point->keys[k].flag & EDIT_KEY_TAGGED) {
      mpoint->keys[k].flag |= EDIT_KEY_TAGGED;
    }
  }
  if (point->flag & EDIT_POINT_TAGGED) {
    mpoint->flag |= EDIT_POINT_TAGGED;
  }
  if (point->flag & EDIT_POINT_RECALC) {
    mpoint->flag |= EDIT_POINT_RECALC;
  }
  return mpoint;
}

void pe_apply_mirror(Object *ob, ParticleSystem *psys)
{
  PTCacheEdit *edit = psys ? psys->edit : nullptr;
  DerivedMesh *dm = pe_emitter_mesh(ob, psys);
  if (!edit || !dm) {
    return;
  }
  if (!edit->mirror_partners) {
    pe_build_mirror_table(psys, ob);
  }
  if (!edit->mirror_partners) {
    return;
  }
  const int count = psys->totpart < edit->point_count ? psys->totpart : edit->point_count;
  for (int p = 0; p < count; p++) {
    if (edit->points[p].flag & EDIT_POINT_RECALC) {
      PTCacheEditPoint *mpoint = pe_mirror_hair(nullptr, ob, dm, psys, &psys->particles[p]);
      /* A partner visited later is not mirrored back. */
      if (mpoint) {
        mpoint->flag &= ~EDIT_POINT_RECALC;
      }
    }
  }
  for (int p = 0; p < count; p++) {
    const int mi = edit->mirror_partners[p];
    if ((edit->points[p].flag & EDIT_POINT_RECALC) && mi >= 0 && mi < count) {
      edit->points[mi].flag |= EDIT_POINT_RECALC;
    }
  }
}
