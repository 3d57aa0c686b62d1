/* X-mirror of hair edits: the partner table, the copying of one hair onto its partner as the
 * update pass runs it, and the twins the "Mirror" operator and the add brush create. */
#include "ED_particle_ops.h"
#include "ED_particle_tool.h"
#include "particle_edit_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_particle_emitter.h"
#include "QVI_kdtree.h"
#include "QVI_math_matrix.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "windowmanager_types.h"
#include "notifier_codes.h"

#include <utility>

#include <cstdio>
#include <cstring>

// Keeps hairs matched across the emitter's X axis and makes twins for hairs that lack a match. A
// table pairs each hair with the one rooted at its mirrored position; it is built on first need
// and reused until it is dropped. One routine copies a single hair onto its partner through
// texture space, and both the update pass and the twin creation go through it. Twins are placed on
// the mirror face first and then shaped by that same routine. Edit points and particles share
// their indices throughout, so both arrays must change together.
void pe_build_mirror_table(ParticleSystem *psys, Object *ob)
{
  PTCacheEdit *edit = psys ? psys->edit : nullptr;
  DerivedMesh *dm = pe_emitter_mesh(ob, psys);
  if (!edit || !dm) {
    return;
  }
  const int totpart = psys->totpart;
  KDTree *tree = QVI_kdtree_create(totpart);
  // An existing table is refilled in place, so it must have been dropped whenever the particle
  // count grew. At least one entry is requested, so that a system with no particles is not taken
  // for a failed allocation.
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
    // A hair without keys has no root to compare, so it stays out of the tree.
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
    // Set before the test for empty hairs, so that they too end up with -1, meaning no partner.
    table[i] = -1;
    if (pa.totkey <= 0) {
      continue;
    }
    float mat[4][4], co[3];
    QKE_particle_hair_to_orco_matrix(ob, dm, from, &pa, mat);
    QVI_m4_transform_point_to(co, mat, pa.hair[0].co);
    // A root at (0.3, 0.1, 0) looks for a neighbour near (-0.3, 0.1, 0).
    co[0] = -co[0];
    KDTreeNearestHit hit;
    const int d = QVI_kdtree_nearest(tree, co, nullptr, &hit);
    // A hair on the mirror plane finds itself and gets no partner. The distance limit keeps hairs
    // that are merely close from being paired.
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

// The source must be an element of psys->particles, as its index is worked out from its address. A
// given partner bypasses the table, which lets new twins be filled before any table knows them.
// Null means that nothing was mirrored.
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

  // Hairs with different key counts cannot be copied key by key, so the partner first receives
  // duplicates of both source arrays.
  if (partner_pa->totkey != pa->totkey) {
    // Both copies are made before the partner's arrays are freed, so running out of memory leaves
    // the partner as it was.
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
      // Just the selection survives from the copied flags; a tag is set again further down if the
      // source key has one.
      mkey.flag &= EDIT_KEY_SELECTED;
      // The duplicated keys still point at the source's hair, and without this step edits to the
      // partner would move the source.
      mkey.position = partner_pa->hair[k].co;
      mkey.time = &partner_pa->hair[k].time;
    }
  }

  // Each key goes from the source's hair space to texture space, has its x negated there, and
  // returns through the inverse of the partner's matrix into the partner's hair space.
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
    // Tags are added but not removed: a partner that already carries one keeps it when the source
    // has none. The point flags below work the same way.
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
  // If both hairs of a pair were changed, the lower index wins. With 3 and 8 both flagged, 3 is
  // copied onto 8 and 8 loses its flag before the loop gets there.
  for (int p = 0; p < count; p++) {
    if (edit->points[p].flag & EDIT_POINT_RECALC) {
      PTCacheEditPoint *mpoint = pe_mirror_hair(nullptr, ob, dm, psys, &psys->particles[p]);
      /* A partner visited later is not mirrored back. */
      if (mpoint) {
        mpoint->flag &= ~EDIT_POINT_RECALC;
      }
    }
  }
  // Gives the partners back the flag that the first loop removed, so they are also recalculated.
  for (int p = 0; p < count; p++) {
    const int mi = edit->mirror_partners[p];
    if ((edit->points[p].flag & EDIT_POINT_RECALC) && mi >= 0 && mi < count) {
      edit->points[mi].flag |= EDIT_POINT_RECALC;
    }
  }
}

/* The face coordinates of a particle on the mirror face: corners 1 and 3 swapped (the winding
 * turns over), then rotated by the faces' corner offset. */
static void mirror_face_weights(float fuv[4], bool quad, int rotation)
{
  // Triangle weights (0.5, 0.3, 0.2) become (0.2, 0.3, 0.5) after the swap, and (0.5, 0.2, 0.3)
  // after one rotation step. The sum stays the same.
  std::swap(fuv[0], fuv[2]);
  for (int r = 0; r < rotation; r++) {
    if (quad) {
      const float last = fuv[3];
      fuv[3] = fuv[2];
      fuv[2] = fuv[1];
      fuv[1] = fuv[0];
      fuv[0] = last;
    }
    else {
      const float last = fuv[2];
      fuv[2] = fuv[1];
      fuv[1] = fuv[0];
      fuv[0] = last;
    }
  }
}

// First mirrors the hairs that have partners and counts the twins needed, then grows the arrays
// once and fills the new slots. Global hair and objects without mesh data are left alone.
void pe_mirror_hairs_x(Scene *scene, Object *ob, int tagged)
{
  PTCacheEdit *edit = PE_find_edit(scene, ob);
  ParticleSystem *psys = edit ? edit->system : nullptr;
  DerivedMesh *dm = pe_emitter_mesh(ob, psys);
  if (!psys || (psys->flag & PSYS_GLOBAL_HAIR) || !dm || ob->type != OB_MESH || !ob->data) {
    return;
  }
  const Mesh *me = static_cast<const Mesh *>(ob->data);
  // When the hook is not set no face has a mirror, so no twins are made, but existing partners are
  // still updated.
  int *mirrorfaces = PE_hooks.mirror_faces_x ? PE_hooks.mirror_faces_x(ob, nullptr) : nullptr;
  if (!edit->mirror_partners) {
    pe_build_mirror_table(psys, ob);
  }
  const int count = psys->totpart < edit->point_count ? psys->totpart : edit->point_count;
  // The array holds two entries per face: the mirror face or -1, then the corner rotation. Face 4
  // is found at entries 8 and 9.
  auto mirror_face = [&](const ParticleData &pa) {
    return mirrorfaces && pa.num >= 0 && pa.num < me->totface ? mirrorfaces[pa.num * 2] : -1;
  };
  int extra = 0;
  for (int p = 0; p < count; p++) {
    PTCacheEditPoint &point = edit->points[p];
    if (point.flag & EDIT_POINT_HIDDEN) {
      continue;
    }
    if (!tagged && pe_point_has_selected_key(&point)) {
      const int partner = edit->mirror_partners ? edit->mirror_partners[p] : -1;
      if (partner >= 0 && partner < count) {
        pe_mirror_hair(nullptr, ob, dm, psys, &psys->particles[p]);
        continue;
      }
      point.flag |= EDIT_POINT_TAGGED;
    }
    // The fill loop below must accept the same hairs as this count, or slots would be left over or
    // run short.
    if ((point.flag & EDIT_POINT_TAGGED) && mirror_face(psys->particles[p]) != -1) {
      extra++;
    }
  }

  if (extra && pe_grow_hair_arrays(edit, extra, "ParticleData new", "PTCacheEditPoint new")) {
    int next = count;
    for (int p = 0; p < count && next < psys->totpart; p++) {
      // Points and particles are looked up again by index, because growing may have replaced both
      // arrays.
      const PTCacheEditPoint &point = edit->points[p];
      ParticleData *pa = &psys->particles[p];
      const int face = mirror_face(*pa);
      if (!(point.flag & EDIT_POINT_TAGGED) || (point.flag & EDIT_POINT_HIDDEN) || face == -1) {
        continue;
      }
      ParticleData *newpa = &psys->particles[next];
      PTCacheEditPoint *newpoint = &edit->points[next];
      *newpa = *pa;
      *newpoint = point;
      // The plain struct copies above share the source's arrays. The twin needs its own, or both
      // hairs would free the same memory.
      newpa->hair = pa->hair ? static_cast<HairKey *>(MEM_duplicate_block(pa->hair)) : nullptr;
      newpoint->keys = point.keys ?
                           static_cast<PTCacheEditKey *>(MEM_duplicate_block(point.keys)) :
                           nullptr;
      if ((pa->hair && !newpa->hair) || (point.keys && !newpoint->keys)) {
        std::fprintf(stderr, "particle edit: no memory to mirror a hair of \"%s\"\n",
                     psys->name);
        if (newpa->hair) {
          MEM_free_block(newpa->hair);
        }
        if (newpoint->keys) {
          MEM_free_block(newpoint->keys);
        }
        newpa->hair = nullptr;
        newpa->totkey = 0;
        newpoint->keys = nullptr;
        newpoint->key_count = 0;
        // The slot is used up even on failure and holds a valid hair with no keys.
        next++;
        continue;
      }
      for (int k = 0; k < newpoint->key_count && k < newpa->totkey; k++) {
        newpoint->keys[k].position = newpa->hair[k].co;
        newpoint->keys[k].time = &newpa->hair[k].time;
      }
      // Must run while both indices still refer to the source face; the twin's own face number is
      // set afterwards.
      mirror_face_weights(newpa->fuv, me->mface[pa->num].v4 != 0, mirrorfaces[pa->num * 2 + 1]);
      newpa->num = face;
      newpa->num_dmcache = QKE_particle_dm_face_lookup(ob, dm, face, newpa->fuv, nullptr);
      // The twin is passed explicitly because growing dropped the mirror table. Its face and
      // weights are already set, so its matrix describes the mirrored place.
      pe_mirror_hair(newpa, ob, dm, psys, pa);
      next++;
    }
  }
  // Runs over the grown count, as the twins copied the tag from their sources.
  for (int p = 0; p < edit->point_count; p++) {
    edit->points[p].flag &= ~EDIT_POINT_TAGGED;
  }
  if (mirrorfaces) {
    MEM_free_block(mirrorfaces);
  }
}

static int mirror_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  pe_mirror_hairs_x(scene, ob, 0);
  // Keys were moved and hairs possibly added, so the world positions are refreshed before the
  // redraw notice goes out.
  pe_update_world_positions(ob, PE_find_edit(scene, ob));
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_PARTICLE, ob);
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  return OPERATOR_FINISHED;
}

void PARTICLE_OT_mirror(wmOperatorType *ot)
{
  ot->ui_name = "Mirror";
  ot->idname = "PARTICLE_OT_mirror";
  ot->on_exec = mirror_exec;
  // PE_mode_poll returns an int, so the lambda turns it into the bool given back here.
  ot->on_poll = [](bContext *C) { return PE_mode_poll(C) != 0; };
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}
