/* Soft bodies: settings life cycle, building points and springs from meshes, lattices and
 * curves, keeping the goal shape in step, and the per-frame step around the point cache.
 * Everything simulated is in world space; the object step converts on the way in and out. */
#include "QKE_softbody.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "MEM_guardedalloc.h"
#include "QKE_curve.h"
#include "QKE_deform.h"
#include "QKE_effect.h"
#include "QKE_global.h"
#include "QKE_pointcache.h"
#include "QKE_ptcache.h"
#include "QVI_ghash.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_task_pool.h"

#include "curve_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"
#include "softbody_intern.h"

/* ---------------------------------------------------------------------- */
/* Settings                                                                */

void sb_new_scratch(SoftBody *sb)
{
  if (!sb) {
    return;
  }
  // The scratch pointer is overwritten, so an earlier scratch has to be freed before this call. On
  // failure it is null, which sb_reset and sb_estimate_transform both test for.
  SBScratch *s = MEM_calloc_struct<SBScratch>("SBScratch");
  if (!s) {
    fprintf(stderr, "soft body: no memory for the scratch\n");
    sb->scratch = nullptr;
    return;
  }
  s->collider_hash = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare,
                                      "sb_new_scratch gh");
  s->needs_collider_build = 1;
  for (int k = 0; k < 3; k++) {
    // The bounds start wide open, so until real ones are computed nothing is ruled out by them.
    s->bounds_min[k] = -1e30f;
    s->bounds_max[k] = 1e30f;
  }
  sb->scratch = s;
}

// Adapter that gives the collider mesh free the untyped signature the hash expects.
static void sb_collider_value_free(void *value)
{
  sb_collider_mesh_free(static_cast<ccd_Mesh *>(value));
}

void sb_free_scratch(SoftBody *sb)
{
  SBScratch *s = sb ? sb->scratch : nullptr;
  if (!s) {
    return;
  }
  // The hash owns its collider meshes but not its keys, which are compared as bare pointers; hence
  // no free function for the keys.
  QVI_ghash_delete(s->collider_hash, nullptr, sb_collider_value_free);
  if (s->faces) {
    MEM_free_block(s->faces);
  }
  if (s->reference) {
    MEM_free_block(s->reference);
  }
  if (s->spring_terms_block) {
    MEM_free_block(s->spring_terms_block);
  }
  if (s->spring_term_slots) {
    MEM_free_block(s->spring_term_slots);
  }
  if (s->spring_factors) {
    MEM_free_block(s->spring_factors);
  }
  if (s->motion_block) {
    MEM_free_block(s->motion_block);
  }
  if (s->ranges_block) {
    MEM_free_block(s->ranges_block);
  }
  if (s->span_block) {
    MEM_free_block(s->span_block);
  }
  MEM_free_block(s);
  sb->scratch = nullptr;
}

// Makes settings with default values and an empty simulation: points and springs come later, from
// sb_rebuild. Without a scene, as when sb_renew calls it, the frame range is 1 to 250. Returns
// null when the settings themselves cannot be allocated.
SoftBody *QKE_softbody_new(Scene *scene)
{
  SoftBody *sb = MEM_calloc_struct<SoftBody>("softbody");
  if (!sb) {
    return nullptr;
  }
  sb->mediafrict = 0.5f;
  sb->nodemass = 1.0f;
  sb->grav = 9.8f;
  sb->physics_speed = 1.0f;
  sb->rklimit = 0.1f;
  sb->goalspring = 0.5f;
  sb->goalfrict = 0.0f;
  sb->mingoal = 0.0f;
  sb->maxgoal = 1.0f;
  sb->defgoal = 0.7f;
  sb->inspring = 0.5f;
  sb->infrict = 0.5f;
  sb->interval = 10;
  sb->sfra = scene ? scene->r.sfra : 1;
  sb->efra = scene ? scene->r.efra : 250;
  sb->colball = 0.49f;
  sb->balldamp = 0.50f;
  sb->ballstiff = 1.0f;
  sb->sbc_mode = 1;
  sb->minloops = 10;
  sb->maxloops = 300;
  sb->choke = 3;
  sb->shearstiff = 1.0f;
  sb->inpush = 0.5f;
  sb->solverflags = SBSO_AUTOSTEP;
  QVI_m3_identity(sb->lrot);
  QVI_m3_identity(sb->lscale);
  sb_new_scratch(sb);
  sb->pointcache = QKE_ptcache_create(&sb->ptcaches);
  if (!sb->effector_weights) {
    sb->effector_weights = QKE_effector_weights_create(nullptr);
  }
  return sb;
}

// Frees each key before the array that holds them. totkey must match the array, as it is the sole
// bound of the loop.
static void sb_free_keys(SoftBody *sb)
{
  if (sb->keys) {
    for (int k = 0; k < sb->totkey; k++) {
      if (sb->keys[k]) {
        MEM_free_block(sb->keys[k]);
      }
    }
    MEM_free_block(sb->keys);
    sb->keys = nullptr;
  }
  sb->totkey = sb->totpointkey = 0;
}

// Throws away what is simulated: points, springs, scratch and keys. Settings, effector weights and
// point cache stay, so sb_renew can build new points on the same body. Counts and pointers are
// cleared together, which makes a second call harmless.
void QKE_softbody_free_simulation(SoftBody *sb)
{
  if (!sb) {
    return;
  }
  if (sb->bpoint) {
    // Each point owns its spring list, so the lists go before the point array.
    for (int a = 0; a < sb->totpoint; a++) {
      if (sb->bpoint[a].springs) {
        MEM_free_block(sb->bpoint[a].springs);
      }
    }
    MEM_free_block(sb->bpoint);
  }
  if (sb->bspring) {
    MEM_free_block(sb->bspring);
  }
  sb->totpoint = sb->totspring = 0;
  sb->bpoint = nullptr;
  sb->bspring = nullptr;
  sb_free_scratch(sb);
  sb_free_keys(sb);
}

void QKE_softbody_free(SoftBody *sb)
{
  if (!sb) {
    return;
  }
  QKE_softbody_free_simulation(sb);
  QKE_ptcache_destroy_list(&sb->ptcaches);
  // The cache belonged to the list just destroyed; this pointer was a second reference to it, so
  // it is cleared and not freed.
  sb->pointcache = nullptr;
  if (sb->effector_weights) {
    MEM_free_block(sb->effector_weights);
  }
  MEM_free_block(sb);
}

/* ---------------------------------------------------------------------- */
/* Goal and mass                                                           */

/* ---------------------------------------------------------------------- */
/* Points and springs                                                      */

bool sb_renew(Object *ob, int totpoint, int totspring)
{
  // An object that already has a soft body keeps its settings and cache, and loses the simulation
  // built from its old shape. Otherwise new settings are made. The arrays made below are zeroed,
  // so every point starts without a spring list.
  if (ob->soft) {
    QKE_softbody_free_simulation(ob->soft);
  }
  else {
    ob->soft = QKE_softbody_new(nullptr);
    if (!ob->soft) {
      fprintf(stderr, "soft body %s: no memory for the settings\n", ob->id.name + 2);
      return false;
    }
  }
  SoftBody *sb = ob->soft;
  // An empty body is a valid result: the settings exist, but bpoint stays null, which the position
  // functions test for.
  if (totpoint <= 0) {
    return true;
  }
  sb->bpoint = MEM_calloc_array<BodyPoint>(size_t(totpoint), "bodypoint");
  if (totspring > 0) {
    sb->bspring = MEM_calloc_array<BodySpring>(size_t(totspring), "bodyspring");
  }
  // Both arrays or neither: a body with points but without the springs asked for would be stepped
  // as a loose cloud.
  if (!sb->bpoint || (totspring > 0 && !sb->bspring)) {
    fprintf(stderr, "soft body %s: no memory for %d points and %d springs\n", ob->id.name + 2,
            totpoint, totspring);
    QKE_softbody_free_simulation(sb);
    return false;
  }
  sb->totpoint = totpoint;
  sb->totspring = totspring;
  // Defaults for every point; the mesh, lattice and curve builders then overwrite them where the
  // object has weights of its own.
  const float goal = (ob->softflag & OB_SB_GOAL) ? sb->defgoal : 0.0f;
  for (int a = 0; a < totpoint; a++) {
    BodyPoint *bp = sb->bpoint + a;
    bp->goal = goal;
    bp->mass = 1.0f;
    bp->spring_weight = 1.0f;
  }
  return true;
}

/* Grows the spring array by extra zeroed springs after the existing ones. */
static bool sb_springs_grow(SoftBody *sb, int64_t extra)
{
  // totspring is left as it is: the caller fills the new tail and then raises the count, so a
  // half-filled tail is not taken for springs. The sum is 64-bit so it cannot wrap before the
  // check. On failure the old array is still in place. Pointers into the old array are dead after
  // a success.
  const int64_t total = int64_t(sb->totspring) + extra;
  if (total > std::numeric_limits<int>::max()) {
    fprintf(stderr, "soft body: %lld springs are too many\n", (long long)total);
    return false;
  }
  BodySpring *grown = MEM_calloc_array<BodySpring>(size_t(total), "bodyspring");
  if (!grown) {
    fprintf(stderr, "soft body: no memory for %lld springs\n", (long long)total);
    return false;
  }
  if (sb->bspring) {
    memcpy(grown, sb->bspring, sizeof(BodySpring) * size_t(sb->totspring));
    MEM_free_block(sb->bspring);
  }
  sb->bspring = grown;
  return true;
}

// Gives each point the indices of the springs that end at it. For springs 0-1 and 1-2, point 1
// gets the list {0, 1} and points 0 and 2 get one entry each. Must be run again whenever springs
// are added, or the new ones are missing from the lists.
void sb_build_point_spring_lists(Object *ob)
{
  SoftBody *sb = ob->soft;
  for (int a = 0; a < sb->totpoint; a++) {
    BodyPoint *bp = sb->bpoint + a;
    if (bp->springs) {
      MEM_free_block(bp->springs);
      bp->springs = nullptr;
    }
    bp->spring_count = 0;
  }
  /* Count first, then fill: the same lists as appending one entry at a time. */
  for (int s = 0; s < sb->totspring; s++) {
    const BodySpring *bs = sb->bspring + s;
    sb->bpoint[bs->v1].spring_count++;
    sb->bpoint[bs->v2].spring_count++;
  }
  for (int a = 0; a < sb->totpoint; a++) {
    BodyPoint *bp = sb->bpoint + a;
    if (bp->spring_count) {
      bp->springs = MEM_calloc_array<int>(size_t(bp->spring_count), "bpsprings");
    }
    // The count is reset to serve as the write position of the filling loop, which brings it back
    // to the full number. If the list could not be allocated it stays 0, so readers see an empty
    // list.
    bp->spring_count = 0;
  }
  for (int s = 0; s < sb->totspring; s++) {
    const BodySpring *bs = sb->bspring + s;
    for (int end : {bs->v1, bs->v2}) {
      BodyPoint *bp = sb->bpoint + end;
      if (bp->springs) {
        bp->springs[bp->spring_count++] = s;
      }
    }
  }
}

// Sets each point's collision radius from the rest lengths of its springs, so lengths and spring
// lists must be ready. With lengths 1, 2 and 6 and colball 0.5, mode 1 (mean) gives 1.5, mode 2
// (shortest) 0.5, mode 3 (longest) 3 and mode 4 (middle of the extremes) 1.75.
void sb_compute_collision_balls(Object *ob)
{
  SoftBody *sb = ob->soft;
  for (int a = 0; a < sb->totpoint; a++) {
    BodyPoint *bp = sb->bpoint + a;
    int n = 0;
    float sum = 0.0f, min = 1e22f, max = -1e22f;
    for (int b = 0; b < bp->spring_count; b++) {
      const BodySpring *bs = sb->bspring + bp->springs[b];
      // Edge springs count; quad diagonals and second-order springs are longer and would swell the
      // radius.
      if (bs->springtype == 1) {
        n++;
        sum += bs->len;
        min = std::fmin(min, bs->len);
        max = std::fmax(max, bs->len);
      }
    }
    bp->ball = 0.0f;
    // A point without edge springs gets radius 0 in every mode, even mode 0, whose radius does not
    // depend on length.
    if (n == 0) {
      continue;
    }
    switch (sb->sbc_mode) {
      case 0:
        bp->ball = sb->colball;
        break;
      case 1:
        bp->ball = sb->colball * sum / float(n);
        break;
      case 2:
        bp->ball = sb->colball * min;
        break;
      case 3:
        bp->ball = sb->colball * max;
        break;
      case 4:
        bp->ball = sb->colball * (min + max) / 2.0f;
        break;
      default:
        break;
    }
  }
}

/* Every point tied to every point of higher index reached over two springs; a pair reached
 * through two middle points is added twice. */
static void add_2nd_order_springs(Object *ob)
{
  SoftBody *sb = ob->soft;
  // The first pass counts and the second writes. Both see the same springs, because neither the
  // point lists nor totspring change until the end. The lists hold indices rather than pointers,
  // so they survive the array moving between the passes.
  for (int pass = 0; pass < 2; pass++) {
    int64_t count = 0;
    BodySpring *out = pass ? sb->bspring + sb->totspring : nullptr;
    for (int a = 0; a < sb->totpoint; a++) {
      const BodyPoint *bpa = sb->bpoint + a;
      for (int i = bpa->spring_count - 1; i >= 0; i--) {
        const BodySpring *s = sb->bspring + bpa->springs[i];
        int b;
        if (s->v1 == a) {
          b = s->v2;
        }
        else if (s->v2 == a) {
          b = s->v1;
        }
        else {
          printf("oops we should not get here -  add_2nd_order_springs");
          continue;
        }
        const BodyPoint *bpb = sb->bpoint + b;
        for (int j = bpb->spring_count - 1; j >= 0; j--) {
          const BodySpring *t = sb->bspring + bpb->springs[j];
          for (int c : {t->v1, t->v2}) {
            // Requiring c above a adds a pair from one side and keeps a point from being tied to
            // itself. In the chain 0-1-2, point 0 adds the spring 0-2, while point 2 finds 0 and
            // skips it. Points already joined by an edge, as in a triangle, are tied as well.
            if (c != b && c > a) {
              if (out) {
                out->v1 = a;
                out->v2 = c;
                out->springtype = 2;
                out++;
              }
              count++;
            }
          }
        }
      }
    }
    if (pass == 0) {
      // With nothing to add, or no memory, the body goes on with its existing springs.
      if (count == 0 || !sb_springs_grow(sb, count)) {
        return;
      }
    }
    else {
      sb->totspring += int(count);
    }
  }
}

/* The weight of vertex index in group, or nothing when it has none. */
static void sb_vertex_weight(const MDeformVert *dvert, int index, int group, float *r_weight)
{
  // With no weights, no group or no entry for the vertex, r_weight keeps the default the caller
  // put there.
  if (!dvert || group < 0) {
    return;
  }
  const MDeformVert *dv = dvert + index;
  for (int i = 0; i < dv->totweight; i++) {
    if (dv->dw[i].def_nr == group) {
      *r_weight = dv->dw[i].weight;
      return;
    }
  }
}

// Measures every spring between its points' target_start, which must already hold world positions.
// Existing lengths are overwritten, including those of diagonals and second-order springs, which
// are created with length 0.
static void sb_set_rest_lengths(Object *ob, const float scale)
{
  SoftBody *sb = ob->soft;
  for (int s = 0; s < sb->totspring; s++) {
    BodySpring *bs = sb->bspring + s;
    bs->len = QVI_v3_dist(sb->bpoint[bs->v1].target_start, sb->bpoint[bs->v2].target_start) *
              scale;
  }
}

// Points come from vertices and springs from edges, then quad diagonals, then second-order ties.
// Rest lengths are measured once all springs exist, and collision radii after that, since they
// read the lengths. Velocities and current positions are left to sb_reset.
void sb_mesh_to_softbody(Object *ob)
{
  Mesh *me = static_cast<Mesh *>(ob->data);
  const int totedge = (ob->softflag & OB_SB_EDGES) ? me->totedge : 0;
  if (!sb_renew(ob, me->totvert, totedge)) {
    return;
  }
  SoftBody *sb = ob->soft;
  const int mass_group = QKE_defgroup_index_of_name(ob, sb->namedVG_Mass);
  const int spring_group = QKE_defgroup_index_of_name(ob, sb->namedVG_Spring_K);
  for (int a = 0; a < sb->totpoint; a++) {
    BodyPoint *bp = sb->bpoint + a;
    if (ob->softflag & OB_SB_GOAL) {
      bp->goal = sb->defgoal;
      if (sb->vertgroup) {
        // vertgroup counts from 1, with 0 for none: a setting of 3 reads group 2.
        sb_vertex_weight(me->dvert, a, sb->vertgroup - 1, &bp->goal);
      }
    }
    if (sb->namedVG_Mass[0] && mass_group >= 0) {
      // A vertex outside the group keeps the mass of 1 given by sb_renew.
      sb_vertex_weight(me->dvert, a, mass_group, &bp->mass);
    }
    bp->spring_weight = 1.0f;
    if (sb->namedVG_Spring_K[0] && spring_group >= 0) {
      sb_vertex_weight(me->dvert, a, spring_group, &bp->spring_weight);
    }
  }
  if (!(ob->softflag & OB_SB_EDGES) || me->totedge == 0 || !me->medge) {
    return;
  }
  for (int e = 0; e < me->totedge; e++) {
    BodySpring *bs = sb->bspring + e;
    bs->v1 = me->medge[e].v1;
    bs->v2 = me->medge[e].v2;
    bs->springtype = 1;
  }
  // A quad held by its four edges alone can fold flat; two diagonals of type 3 brace it. Quad 0,
  // 1, 2, 3 gets 0-2 and 1-3. If the array cannot grow, the body is built without them.
  if ((ob->softflag & OB_SB_QUADS) && me->mface) {
    int64_t quads = 0;
    for (int f = 0; f < me->totface; f++) {
      quads += me->mface[f].v4 ? 1 : 0;
    }
    if (quads && sb_springs_grow(sb, 2 * quads)) {
      // Taken after growing, because the array has moved.
      BodySpring *bs = sb->bspring + sb->totspring;
      for (int f = 0; f < me->totface; f++) {
        const MFace *mf = me->mface + f;
        if (mf->v4) {
          *bs++ = BodySpring{mf->v1, mf->v3, 0.0f, 0.0f, {0, 0, 0}, 3, 0};
          *bs++ = BodySpring{mf->v2, mf->v4, 0.0f, 0.0f, {0, 0, 0}, 3, 0};
        }
      }
      sb->totspring += int(2 * quads);
    }
  }
  sb_build_point_spring_lists(ob);
  // Second-order springs are found by walking the point lists, so these are built first, and then
  // again to include the springs just added.
  if (sb->secondspring > 0.0000001f) {
    add_2nd_order_springs(ob);
    sb_build_point_spring_lists(ob);
  }
  for (int a = 0; a < sb->totpoint; a++) {
    QVI_m4_transform_point_to(sb->bpoint[a].target_start, ob->obmat, me->mvert[a].co);
  }
  // The preload is a percentage: 80 makes each spring rest at 0.8 of its modelled length, so the
  // body pulls itself together. 0 means unset and keeps the full length.
  sb_set_rest_lengths(ob, sb->springpreload ? float(sb->springpreload) / 100.0f : 1.0f);
  if (ob->softflag & OB_SB_SELF) {
    sb_compute_collision_balls(ob);
  }
}

// Builds points and springs for a u by v by w lattice. Spring counts are worked out beforehand in
// 64 bits and checked, as the product of three dimensions can exceed an int. Lengths are measured
// here in world space as each spring is made, and no preload is applied.
void sb_lattice_to_softbody(Object *ob)
{
  Lattice *lt = static_cast<Lattice *>(ob->data);
  const int64_t u = lt->pntsu, v = lt->pntsv, w = lt->pntsw;
  const int64_t totpoint = u * v * w;
  int64_t totspring = 0;
  if (ob->softflag & OB_SB_EDGES) {
    // Links along the three axes. A 2 x 2 x 2 lattice gives 2 * (2 + 2) + 4 = 12, the edges of a
    // cube; with quads on, (4 * 2 - 4) * 1 * 1 adds its 4 space diagonals. The loops below must
    // create exactly this many.
    totspring = w * (u * (v - 1) + v * (u - 1)) + (w - 1) * u * v;
    if (ob->softflag & OB_SB_QUADS) {
      totspring += (4 * w - 4) * (u - 1) * (v - 1);
    }
  }
  if (totpoint <= 0 || totspring < 0 || totpoint > std::numeric_limits<int>::max() ||
      totspring > std::numeric_limits<int>::max()) {
    fprintf(stderr, "soft body %s: lattice of %lld x %lld x %lld points cannot be simulated\n",
            ob->id.name + 2, (long long)u, (long long)v, (long long)w);
    // Drops the old simulation, so points of an earlier lattice size are not kept.
    sb_renew(ob, 0, 0);
    return;
  }
  if (!sb_renew(ob, int(totpoint), int(totspring))) {
    return;
  }
  SoftBody *sb = ob->soft;
  if ((ob->softflag & OB_SB_GOAL) && lt->def) {
    for (int a = 0; a < sb->totpoint; a++) {
      sb->bpoint[a].goal = lt->def[a].weight;
    }
  }
  if (!(ob->softflag & OB_SB_EDGES) || !lt->def) {
    return;
  }
  const bool quads = (ob->softflag & OB_SB_QUADS) != 0;
  const int iu = int(u), iv = int(v), iw = int(w), uv = iu * iv;
  BodySpring *bs = sb->bspring;
  int made = 0;
  auto add = [&](int a, int b, int type) {
    // Keeps a mismatch between count and loops from writing past the array.
    if (made >= sb->totspring) {
      return;
    }
    float pa[3], pb[3];
    QVI_m4_transform_point_to(pa, ob->obmat, lt->def[a].vec);
    QVI_m4_transform_point_to(pb, ob->obmat, lt->def[b].vec);
    *bs++ = BodySpring{a, b, QVI_v3_dist(pa, pb), 0.0f, {0, 0, 0}, type, 0};
    made++;
  };
  for (int layer = 0; layer < iw; layer++) {
    for (int row = 0; row < iv; row++) {
      for (int col = 0; col < iu; col++) {
        // u runs fastest, then v, then w. In a 3 x 2 x 2 lattice, column 2, row 1, layer 1 is (1 *
        // 2 + 1) * 3 + 2 = 11, the last point.
        const int i = (layer * iv + row) * iu + col;
        if (layer > 0) {
          // Each axis link is made from its higher end, so it is added once and border points need
          // no partner beyond the lattice.
          add(i, i - uv, 1);
        }
        if (row > 0) {
          add(i, i - iu, 1);
        }
        if (col > 0) {
          add(i - 1, i, 1);
        }
        if (!quads) {
          continue;
        }
        // The four diagonals all lead to the previous column, so each is made once, from its end
        // in the higher column. In the 3 x 2 x 2 lattice, point 11 links to 11 - 6 - 3 - 1 = 1:
        // one layer, one row and one column back.
        if (layer > 0) {
          if (row > 0 && col > 0) {
            add(i, i - uv - iu - 1, 2);
          }
          if (row < iv - 1 && col > 0) {
            add(i, i - uv + iu - 1, 2);
          }
        }
        if (layer < iw - 1) {
          if (row > 0 && col > 0) {
            add(i, i + uv - iu - 1, 2);
          }
          if (row < iv - 1 && col > 0) {
            add(i, i + uv + iu - 1, 2);
          }
        }
      }
    }
  }
  sb->totspring = made;
  sb_build_point_spring_lists(ob);
}

// Points follow the order of the curve's coordinates, three per Bezier triple and one per plain
// control point. Springs chain neighbours within one spline and do not join separate splines.
// Surfaces get points and goals but no springs.
void sb_curve_to_softbody(Object *ob)
{
  Curve *cu = static_cast<Curve *>(ob->data);
  const int totpoint = QKE_nurbs_total_points(&cu->nurb);
  int64_t totspring = 0;
  const bool springs = ob->type == OB_CURVE && (ob->softflag & OB_SB_EDGES);
  if (springs) {
    totspring = totpoint;
    // A chain of n points has n - 1 springs, so each spline takes one off: a spline of two Bezier
    // triples has 6 points and 5 springs. The result is held at 0 or above for empty splines.
    for (Nurb *nu = static_cast<Nurb *>(cu->nurb.first); nu; nu = nu->next) {
      totspring--;
    }
    totspring = totspring < 0 ? 0 : totspring;
  }
  if (!sb_renew(ob, totpoint, int(totspring))) {
    return;
  }
  SoftBody *sb = ob->soft;
  if (totpoint <= 0) {
    return;
  }
  const bool goal = (ob->softflag & OB_SB_GOAL) != 0;
  int point = 0, made = 0;
  auto add = [&](int a, const float *ca, int b, const float *cb) {
    if (made >= sb->totspring) {
      return;
    }
    float pa[3], pb[3];
    QVI_m4_transform_point_to(pa, ob->obmat, ca);
    QVI_m4_transform_point_to(pb, ob->obmat, cb);
    sb->bspring[made++] = BodySpring{a, b, QVI_v3_dist(pa, pb), 0.0f, {0, 0, 0}, 1, 0};
  };
  for (Nurb *nu = static_cast<Nurb *>(cu->nurb.first); nu && point < totpoint; nu = nu->next) {
    if (nu->bezt) {
      // The whole triple must fit, as three points are written at once.
      for (int i = 0; i < nu->pntsu && point + 3 <= totpoint; i++) {
        const BezTriple *bezt = nu->bezt + i;
        if (goal) {
          for (int k = 0; k < 3; k++) {
            sb->bpoint[point + k].goal = bezt->weight;
          }
        }
        if (springs) {
          // Joins the last handle of the previous triple to the first handle of this one; the two
          // springs after it run through the triple itself.
          if (i > 0) {
            add(point - 1, nu->bezt[i - 1].vec[2], point, bezt->vec[0]);
          }
          add(point, bezt->vec[0], point + 1, bezt->vec[1]);
          add(point + 1, bezt->vec[1], point + 2, bezt->vec[2]);
        }
        point += 3;
      }
    }
    else if (nu->bp) {
      const int n = nu->pntsu * nu->pntsv;
      for (int i = 0; i < n && point < totpoint; i++) {
        const BPoint *bpt = nu->bp + i;
        if (goal) {
          sb->bpoint[point].goal = bpt->weight;
        }
        if (springs && i > 0) {
          add(point - 1, nu->bp[i - 1].vec, point, bpt->vec);
        }
        point++;
      }
    }
  }
  // Trimmed to the springs really made, so unfilled entries, which would tie point 0 to itself,
  // are not simulated.
  sb->totspring = made;
  if (made) {
    sb_build_point_spring_lists(ob);
    if (ob->softflag & OB_SB_SELF) {
      sb_compute_collision_balls(ob);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Positions                                                               */

void sb_update_position(const SBCoordinates *in, BodyPoint *bp, int a)
{
  // The goal moves on by a frame: the old end becomes the new start before the end is replaced, so
  // the order of these lines matters. A step can then follow the goal from start to end.
  QVI_v3_copy(bp->target_start, bp->target_end);
  QVI_m4_transform_point_to(bp->target_end, in->ob->obmat, in->coords[a]);
  QVI_v3_copy(bp->target, bp->target_end);
}

// Covers begin up to but not including end. Each point touches its own data alone, so ranges can
// run on different threads without locks.
void sb_update_positions_range(void *data, int begin, int end)
{
  const SBCoordinates *in = static_cast<const SBCoordinates *>(data);
  for (int a = begin; a < end; a++) {
    sb_update_position(in, in->sb->bpoint + a, a);
  }
}

void sb_to_vertex_coordinate(const SBCoordinates *in, const BodyPoint *bp, int a)
{
  QVI_v3_copy(in->coords[a], bp->pos);
  // A local body hands out its positions without the inverse matrix. Otherwise imat must be up to
  // date, which sb_to_vertex_coordinates sees to before it starts the ranges.
  if (!in->local) {
    QVI_m4_transform_point(in->ob->imat, in->coords[a]);
  }
}

void sb_to_vertex_coordinates_range(void *data, int begin, int end)
{
  const SBCoordinates *in = static_cast<const SBCoordinates *>(data);
  for (int a = begin; a < end; a++) {
    sb_to_vertex_coordinate(in, in->sb->bpoint + a, a);
  }
}

void sb_update_positions(Object *ob, SoftBody *sb, float (*coords)[3], int count, int threads)
{
  if (!sb || !sb->bpoint) {
    return;
  }
  SBCoordinates in = {ob, sb, coords, 0};
  // Bounded by the smaller of the two counts, so neither the points nor the coordinates are read
  // past their end.
  QVI_task_parallel_range(std::min(sb->totpoint, count), sb_point_grain(sb->totpoint), threads,
                          sb_update_positions_range, &in);
}

// Finds the rotation, scale and centre that best carry the start shape onto the current points. It
// needs the reference made by sb_reset and does nothing without it. centre may be null, and lcom
// is updated either way. If a buffer cannot be allocated, all results keep their old values.
void sb_estimate_transform(Object *ob, float centre[3], float rot[3][3], float scale[3][3])
{
  SoftBody *sb = ob ? ob->soft : nullptr;
  if (!sb || !sb->bpoint || !sb->scratch || !sb->scratch->reference) {
    return;
  }
  float(*opos)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block(sizeof(float[3]) * size_t(sb->totpoint), "SB_OPOS"));
  float(*rpos)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block(sizeof(float[3]) * size_t(sb->totpoint), "SB_RPOS"));
  if (opos && rpos) {
    for (int a = 0; a < sb->totpoint; a++) {
      // Positions sit inside the point structures, while the estimate takes plain arrays of
      // vectors, hence the copies.
      QVI_v3_copy(opos[a], sb->bpoint[a].pos);
      QVI_v3_copy(rpos[a], sb->scratch->reference[a]);
    }
    float lloc[3], rloc[3];
    QVI_point_cloud_estimate_transform(sb->totpoint, opos, nullptr, rpos, nullptr, lloc, rloc,
                                       rot, scale);
    if (centre) {
      QVI_v3_copy(centre, lloc);
    }
    QVI_v3_copy(sb->lcom, lloc);
  }
  if (opos) {
    MEM_free_block(opos);
  }
  if (rpos) {
    MEM_free_block(rpos);
  }
}

// Puts the body at rest in the given shape: positions, goals and the previous state all match, and
// velocities are zero, so the first step sees no sudden motion. The scratch is replaced as well,
// which drops colliders and reference data of the old run.
void sb_reset(Object *ob, SoftBody *sb, float (*coords)[3], int count)
{
  if (!sb || !sb->bpoint) {
    return;
  }
  for (int a = 0; a < sb->totpoint && a < count; a++) {
    BodyPoint *bp = sb->bpoint + a;
    QVI_m4_transform_point_to(bp->pos, ob->obmat, coords[a]);
    QVI_v3_copy(bp->target_start, bp->pos);
    QVI_v3_copy(bp->target_end, bp->pos);
    QVI_v3_copy(bp->target, bp->pos);
    QVI_v3_copy(bp->prev_pos, bp->pos);
    QVI_v3_zero(bp->vec);
    QVI_v3_zero(bp->prev_vec);
    QVI_v3_zero(bp->prev_dx);
    QVI_v3_zero(bp->prev_dv);
  }
  sb_free_scratch(sb);
  sb_new_scratch(sb);
  SBScratch *s = sb->scratch;
  if (!s) {
    return;
  }
  s->needs_collider_build = 1;
  QVI_v3_zero(sb->lcom);
  QVI_m3_identity(sb->lrot);
  QVI_m3_identity(sb->lscale);
  s->reference = static_cast<float(*)[3]>(
      MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(sb->totpoint), "SB_Reference"));
  // The reference is the shape at rest and must be filled before the estimate below, which
  // compares the points with it.
  if (s->reference) {
    for (int a = 0; a < sb->totpoint; a++) {
      QVI_v3_copy(s->reference[a], sb->bpoint[a].pos);
    }
  }
  // Run without output arguments, it sets the stored centre of the body and nothing else on it.
  sb_estimate_transform(ob, nullptr, nullptr, nullptr);
  if (ob->type == OB_MESH && (ob->softflag & OB_SB_FACECOLL)) {
    const Mesh *me = static_cast<const Mesh *>(ob->data);
    if (me && me->mface && me->totface > 0) {
      s->faces = MEM_calloc_array<SBFace>(size_t(me->totface), "SB_body_Faces");
      if (s->faces) {
        // The count is set once the array exists, so a failed allocation leaves no faces to visit.
        s->face_count = me->totface;
        for (int f = 0; f < me->totface; f++) {
          const MFace *mf = me->mface + f;
          s->faces[f] = SBFace{mf->v1, mf->v2, mf->v3, mf->v4, {0, 0, 0}, 0};
        }
      }
    }
  }
}

// Writes the simulated positions back to the object's coordinates. Coordinates past the point
// count are left as they were.
void sb_to_vertex_coordinates(int count, Object *ob, float (*coords)[3], int local, int threads)
{
  SoftBody *sb = ob->soft;
  if (!sb || !sb->bpoint) {
    return;
  }
  if (sb->solverflags & SBSO_ESTIMATEIPO) {
    sb_estimate_transform(ob, sb->lcom, sb->lrot, sb->lscale);
  }
  // Renewed here because the object may have moved since; the ranges then share the inverse and
  // read it without changing it.
  QVI_m4_invert(ob->imat, ob->obmat);
  SBCoordinates in = {ob, sb, coords, local};
  QVI_task_parallel_range(std::min(sb->totpoint, count), sb_point_grain(sb->totpoint), threads,
                          sb_to_vertex_coordinates_range, &in);
}

/* ---------------------------------------------------------------------- */
/* Object step                                                             */

static void sb_rebuild(Object *ob, float (*coords)[3], int count)
{
  // Each builder makes points and springs by type; any other object gets count loose points. The
  // two calls after the switch then give the points their place, and return at once if building
  // left none.
  switch (ob->type) {
    case OB_MESH:
      sb_mesh_to_softbody(ob);
      break;
    case OB_LATTICE:
      sb_lattice_to_softbody(ob);
      break;
    case OB_CURVE:
    case OB_SURFACE:
      sb_curve_to_softbody(ob);
      break;
    default:
      sb_renew(ob, count, 0);
      break;
  }
  sb_update_positions(ob, ob->soft, coords, count);
  sb_reset(ob, ob->soft, coords, count);
}

// Springs may be missing because edges were switched on after the points were built. A mesh
// without edges answers no: it could never gain springs and would be rebuilt on each step. Curves
// are not rebuilt for this reason either.
static bool sb_wants_springs(Object *ob)
{
  SoftBody *sb = ob->soft;
  if (!(ob->softflag & OB_SB_EDGES) || sb->bspring) {
    return false;
  }
  if (ob->type == OB_MESH) {
    const Mesh *me = static_cast<const Mesh *>(ob->data);
    return me && me->totedge > 0;
  }
  return ob->type == OB_LATTICE;
}

// Brings coords to frame cfra. The start frame takes the input shape as it is; later frames come
// from the cache if it has them, and are otherwise simulated from the last valid frame and stored.
// Baked or linked bodies are not simulated when the cache has nothing for them. The early returns
// leave coords unchanged, so the object shows its plain shape.
void QKE_softbody_object_step(Scene *scene, Object *ob, float cfra, float (*coords)[3],
                              int count)
{
  SoftBody *sb = ob ? ob->soft : nullptr;
  if (!sb || !sb->pointcache) {
    return;
  }
  PointCache *cache = sb->pointcache;
  int framenr = int(cfra);
  const int framedelta = framenr - cache->simframe;
  PTCacheID pid;
  QKE_ptcache_id_for_softbody(&pid, ob, sb);
  int startframe, endframe;
  float timescale = 1.0f;
  QKE_ptcache_frame_range(&pid, scene, float(framenr), &startframe, &endframe, &timescale);

  // A changed vertex count means the cached frames no longer fit the mesh, and before the start
  // frame there is nothing to show.
  if ((sb->bpoint && count != sb->totpoint) || framenr < startframe) {
    QKE_ptcache_mark_invalid(cache);
    return;
  }
  // Past the end the last frame is held.
  framenr = framenr < endframe ? framenr : endframe;

  if (!sb->bpoint || sb_wants_springs(ob)) {
    sb_rebuild(ob, coords, count);
    sb = ob->soft;
  }
  if (sb->totpoint == 0) {
    return;
  }
  // Outdated frames are cleared at the start frame, so a changed setting takes effect when
  // playback returns here.
  if (framenr == startframe) {
    QKE_ptcache_reset(scene, &pid, PTCACHE_RESET_OUTDATED);
    /* The reset may have freed the simulation; the start frame takes the shape as it is. */
    if (!sb->bpoint) {
      sb_rebuild(ob, coords, count);
      if (sb->totpoint == 0) {
        return;
      }
    }
    sb_update_positions(ob, sb, coords, count);
    QKE_ptcache_mark_valid(cache, framenr);
    cache->flag &= ~(PTCACHE_OUTDATED | PTCACHE_FRAMES_SKIPPED);
    return;
  }

  // Used by the cache reading to blend between frames; 25 stands in when there is no scene or no
  // rate.
  const float fps = scene && scene->r.frs_sec ? float(scene->r.frs_sec) : 25.0f;
  const int result = QKE_ptcache_read_frame(&pid, float(framenr), fps);
  if (result == PTCACHE_READ_EXACT || result == PTCACHE_READ_INTERPOLATED) {
    sb_to_vertex_coordinates(count, ob, coords, sb->local);
    QKE_ptcache_mark_valid(cache, framenr);
    // A blended frame is stored while the cache is outdated or has gaps, so the next visit reads
    // it directly.
    if (result == PTCACHE_READ_INTERPOLATED &&
        (cache->flag & (PTCACHE_OUTDATED | PTCACHE_FRAMES_SKIPPED))) {
      QKE_ptcache_write_frame(&pid, framenr);
    }
    return;
  }
  // An older cached state is let through, as the step below can carry on from it; with no usable
  // state a linked or baked body must stop here.
  if (result != PTCACHE_READ_OLD && (ob->id.lib || (cache->flag & PTCACHE_BAKED))) {
    QKE_ptcache_mark_invalid(cache);
    return;
  }

  // The points still hold the start state, and the step will overwrite it, so this is the last
  // moment to store it.
  if (cache->simframe == startframe && ((cache->flag & PTCACHE_OUTDATED) || !cache->last_exact)) {
    QKE_ptcache_write_frame(&pid, startframe);
  }
  /* In the solver's point ranges, so each range's points stay with the worker that steps them. */
  const int threads = (QKE_globals.debug_value & 0x10) ? 1 : sb_thread_count(scene, sb->totpoint);
  const SBFrameShape shape = {coords, count};
  // The step covers the frames since the last valid one, scaled by the cache's time scale: from
  // frame 10 to 12 at scale 0.5 it advances by 1. The shape is passed along so that the step has
  // the coordinates and their count.
  sb_step(scene, ob, sb, float(framedelta) * timescale, &shape);
  QKE_ptcache_mark_valid(cache, framenr);
  // Storing is split as described above; debug bit 0x10 brings it down to one thread.
  pid.store_threads = threads;
  pid.store_grain = sb_point_grain(sb->totpoint);
  QKE_ptcache_write_frame(&pid, framenr);
}
