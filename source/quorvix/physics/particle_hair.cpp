/* Hair keys, the hair step, hair dynamics through the cloth solver, and segment tests against
 * the emitter mesh. */
#include "QKE_particle_hair.h"

#include <algorithm>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_cloth.h"
#include "QKE_customdata.h"
#include "QKE_modifier.h"
#include "QKE_particle_distribute.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_emitter.h"
#include "QKE_particle_simulation.h"
#include "QKE_particle_system.h"
#include "QKE_ptcache.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_matrix_invert.h"

#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"

/* The growth runs hair_step + 1 steps, a hair_step of 0 as 1 (see the driver). */
static int hair_key_count(const ParticleSettings *part)
{
  // One key for the start and one for each step: a hair_step of 5 gives 6 keys, 0 gives 2.
  return std::max<int>(part->hair_step, 1) + 1;
}

// Appends at most one key to each strand, so it is meant to be called once for every growth step.
// Key 0 is held in object space as the base for the others, which are stored as offsets from it
// and, when there is an emitter mesh, turned into the frame of the particle's face.
void QKE_particle_hair_save(ParticleSimContext *sim, float /*cfra*/)
{
  ParticleSystem *psys = sim->psys;
  const int keys = hair_key_count(psys->part);
  float imat[4][4];
  QVI_m4_invert(imat, sim->ob->obmat);
  DerivedMesh *dm = sim->psmd ? sim->psmd->dm : nullptr;
  for (int p = 0; p < psys->totpart; p++) {
    ParticleData *pa = &psys->particles[p];
    if (pa->totkey == 0 || !pa->hair) {
      // A buffer with no keys counted belongs to a strand that starts again; it is replaced
      // because it may have been sized for another number of steps.
      if (pa->hair) {
        MEM_free_block(pa->hair);
      }
      pa->hair = MEM_calloc_array<HairKey>(size_t(keys), "HairKeys");
      pa->totkey = 0;
      if (!pa->hair) {
        continue;
      }
    }
    /* A particle past its keys (grown again without being freed) keeps the keys it has. */
    if (pa->totkey >= keys) {
      continue;
    }
    HairKey *key = &pa->hair[pa->totkey];
    QVI_m4_transform_point_to(key->co, imat, pa->state.co);
    if (pa->totkey > 0) {
      for (int k = 0; k < 3; k++) {
        key->co[k] -= pa->hair[0].co[k];
      }
      if (dm) {
        QKE_particle_vec_rot_to_face(dm, pa, key->co);
      }
    }
    key->time = pa->state.time;
    // The weight falls with time, from 1 at time 0 to 0.25 at 75. Hair dynamics later uses it as
    // the vertex's pin weight.
    key->weight = 1.0f - key->time / 100.0f;
    pa->totkey++;
    if (pa->totkey == keys) {
      // The root can be zeroed only after the last key is stored, because each key before that
      // needed its object space position for the subtraction.
      pa->hair[0].co[0] = pa->hair[0].co[1] = pa->hair[0].co[2] = 0.0f;
    }
  }
}

// After a reset, the element cache and the cloth are dealt with before the dynamics run. The path
// cache is updated last, when this frame's hair_out_dm is in place.
void QKE_particle_hair_step(ParticleSimContext *sim, float cfra)
{
  ParticleSystem *psys = sim->psys;
  QKE_particle_display_subset(sim);
  if (psys->recalc & PSYS_RECALC_RESET) {
    if (sim->psmd && sim->psmd->dm) {
      QKE_particle_element_cache_calc(sim->ob, sim->psmd->dm, psys);
    }
    if (psys->clmd) {
      cloth_free_modifier(sim->ob, psys->clmd);
    }
  }
  if (psys->part->type == PART_HAIR && (psys->flag & PSYS_HAIR_DYNAMICS)) {
    QKE_particle_hair_dynamics(sim);
  }
  QKE_particle_effectors_rebuild(sim);
  QKE_particle_path_cache_update(sim, cfra);
  psys->flag |= PSYS_HAIR_UPDATED;
}

/* ------------------------------------------------------------------ */
/* Hair dynamics
 *
 * Each strand becomes a chain of vertices: a fake root mirrored below the root key (so the root
 * keeps its direction under the bending springs), then one vertex per key; the key weights are
 * the goal weights of the cloth's pin group, the root and its fake root fully pinned. */

/* The system's cloth modifier, made on first use: goal on, springs that push back, no self
 * collision; it shares the system's point cache. */
static ClothModifierData *hair_cloth_modifier(ParticleSystem *psys)
{
  if (psys->clmd) {
    return psys->clmd;
  }
  ClothModifierData *clmd =
      reinterpret_cast<ClothModifierData *>(QKE_modifier_create(MODIFIER_TYPE_CLOTH));
  // An incomplete modifier is destroyed and not stored, so one kept here has both parameter blocks
  // and a failed attempt is repeated on the next call.
  if (!clmd || !clmd->sim_parms || !clmd->coll_parms) {
    if (clmd) {
      QKE_modifier_destroy(&clmd->modifier);
    }
    return nullptr;
  }
  clmd->sim_parms->goalspring = 0.0f;
  clmd->sim_parms->flags |= CLOTH_SIM_PIN | CLOTH_SIM_SPRINGS_PUSH;
  clmd->coll_parms->flags &= ~CLOTH_COLL_SELF;
  /* The caches are the system's. */
  QKE_ptcache_destroy_list(&clmd->ptcaches);
  // Cleared so that no pointer to a destroyed cache remains; QKE_particle_hair_dynamics sets it to
  // the system's cache on each step.
  clmd->point_cache = nullptr;
  psys->clmd = clmd;
  return clmd;
}

// The input mesh can be kept while both counts match, since positions and edges are written anew
// on each step.
static bool hair_mesh_fits(const DerivedMesh *dm, int verts, int edges)
{
  return dm && dm->numVerts == verts && dm->numEdges == edges;
}

// Turns the strands into a mesh in hair_in_dm, lets the cloth solver step it and keeps the result
// in hair_out_dm. Without a point cache the solver is not run and hair_out_dm ends up null.
void QKE_particle_hair_dynamics(ParticleSimContext *sim)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  Object *ob = sim->ob;
  ClothModifierData *clmd = hair_cloth_modifier(psys);
  if (!clmd) {
    return;
  }
  /* Counted in 64 bits: a count past the mesh's int range gives no mesh, not a wrapped one. */
  long long total_keys = 0;
  for (int p = 0; p < psys->totpart; p++) {
    total_keys += std::max(psys->particles[p].totkey, 0);
  }
  // A strand has one vertex more than it has keys, and as many edges as keys. Two strands of 3
  // keys give 8 vertices and 6 edges.
  const long long verts = total_keys + psys->totpart;
  if (verts > 0x7fffffff) {
    return;
  }
  const int nverts = int(verts), nedges = int(total_keys);
  if (!hair_mesh_fits(psys->hair_in_dm, nverts, nedges)) {
    if (psys->hair_in_dm) {
      psys->hair_in_dm->release(psys->hair_in_dm);
    }
    psys->hair_in_dm = CDDM_new(nverts, nedges, 0);
    if (!psys->hair_in_dm) {
      return;
    }
    DM_vert_layer_add(psys->hair_in_dm, CDMDeformVert, CD_ZEROED, nullptr);
  }
  DerivedMesh *dm = psys->hair_in_dm;
  MVert *mverts = CDDM_vert_array(dm);
  MEdge *medges = CDDM_edge_array(dm);
  MDeformVert *dverts = static_cast<MDeformVert *>(DM_vert_layer_array(dm, CDMDeformVert));
  clmd->sim_parms->vgroup_mass = 1;

  for (int p = 0; p < psys->totpart; p++) {
    ParticleData *pa = &psys->particles[p];
    // hair_index is the vertex of the root, with the fake root just before it. Strands of 3 keys
    // get 1, 5, 9 and so on.
    pa->hair_index = p == 0 ? 1 : psys->particles[p - 1].hair_index +
                                      psys->particles[p - 1].totkey + 1;
  }
  DerivedMesh *emitter = sim->psmd ? sim->psmd->dm : nullptr;
  // Each vertex has a single weight, in group 0. Its slot is allocated at first use and reused for
  // as long as the mesh is kept.
  auto set_weight = [&](int vertex, float weight) {
    if (!dverts) {
      return;
    }
    MDeformVert &dv = dverts[vertex];
    if (!dv.dw) {
      dv.dw = MEM_calloc_array<MDeformWeight>(1, "deformWeight");
      dv.totweight = dv.dw ? 1 : 0;
    }
    if (dv.dw) {
      dv.dw->def_nr = 0;
      dv.dw->weight = weight;
    }
  };
  int edge = 0;
  for (int p = 0; p < psys->totpart; p++) {
    const ParticleData *pa = &psys->particles[p];
    if (pa->totkey <= 0 || !pa->hair) {
      continue;
    }
    float hairmat[4][4];
    QKE_particle_hair_to_object_matrix(ob, emitter, part->from, pa, hairmat);
    const HairKey *keys = pa->hair;
    const int root = pa->hair_index;
    float fake[3];
    for (int k = 0; k < 3; k++) {
      const float next = pa->totkey > 1 ? keys[1].co[k] : keys[0].co[k];
      // A root at 0 with the next key at 1 puts the fake root at -1. A strand of one key has no
      // direction, so there the two coincide.
      fake[k] = keys[0].co[k] + (keys[0].co[k] - next);
    }
    QVI_m4_transform_point_to(mverts[root - 1].co, hairmat, fake);
    medges[edge].v1 = root - 1;
    medges[edge++].v2 = root;
    set_weight(root - 1, 1.0f);
    for (int k = 0; k < pa->totkey; k++) {
      QVI_m4_transform_point_to(mverts[root + k].co, hairmat, keys[k].co);
      if (k > 0) {
        medges[edge].v1 = root + k - 1;
        medges[edge++].v2 = root + k;
      }
      set_weight(root + k, keys[k].weight);
    }
  }

  if (psys->hair_out_dm) {
    psys->hair_out_dm->release(psys->hair_out_dm);
    psys->hair_out_dm = nullptr;
  }
  clmd->point_cache = psys->pointcache;
  /* The settings' weights act for this step only; the modifier's own come back after it (not
   * cleared: they are the modifier's to free). */
  EffectorWeights *own_weights = clmd->sim_parms->effector_weights;
  clmd->sim_parms->effector_weights = part->effector_weights;
  if (clmd->point_cache) {
    psys->hair_out_dm = QKE_cloth_modifier_step(clmd, sim->scene, ob, dm, 0, 0);
    // The same mesh in both fields would be released twice, once as input and once as output.
    if (psys->hair_out_dm == dm) {
      /* No copy could be made: the input stays the system's own. */
      psys->hair_out_dm = nullptr;
    }
  }
  clmd->sim_parms->effector_weights = own_weights;
}

/* ------------------------------------------------------------------ */
/* Segment against mesh */

void QKE_particle_quad_weights(float w[4], const float (*corners)[3])
{
  // The weights are first turned back into the point they describe, which is then weighed against
  // all four corners together. This is needed because weights from one triangle of a quad leave
  // the opposite corner at zero.
  float p[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 4; i++) {
    for (int k = 0; k < 3; k++) {
      p[k] += w[i] * corners[i][k];
    }
  }
  QVI_v3_poly_mean_value_weights(w, corners, 4, p);
}

// Looks for the nearest face met on the way from co1 to co2. min_d is input as well as output: the
// caller's value is the limit, and only a smaller lambda replaces it, together with min_face. A
// radius above zero sweeps a sphere and fills ipoint; otherwise a plain segment is tested and
// min_w filled. The output of the other mode is not touched, and a return of 0 means that nothing
// was written.
int QKE_particle_intersect_mesh(Scene * /*scene*/, Object *ob, DerivedMesh *dm,
                                const float (*vert_cos)[3], const float co1[3],
                                const float co2[3], float *min_d, int *min_face, float min_w[4],
                                const float (*face_minmax)[6], const float segment_minmax[6],
                                float radius, float ipoint[3])
{
  if (!dm) {
    QKE_particlesystems_disable_all(ob);
    dm = ob->derivedFinal ? ob->derivedFinal : ob->derivedDeform;
    QKE_particlesystems_enable_all(ob);
    if (!dm) {
      return 0;
    }
  }
  float seg_min[3], seg_max[3];
  if (segment_minmax) {
    memcpy(seg_min, segment_minmax, sizeof(seg_min));
    memcpy(seg_max, segment_minmax + 3, sizeof(seg_max));
  }
  else {
    for (int k = 0; k < 3; k++) {
      seg_min[k] = std::min({1e30f, co1[k], co2[k]});
      seg_max[k] = std::max({-1e30f, co1[k], co2[k]});
    }
  }
  const MVert *mverts = dm->vertArray(dm);
  const MFace *faces = dm->faceArray(dm);
  int intersect = 0;
  for (int i = 0; i < dm->numFaces; i++) {
    const MFace &f = faces[i];
    const int idx[4] = {f.v1, f.v2, f.v3, f.v4};
    const int n = f.v4 ? 4 : 3;
    float c[4][3] = {};
    for (int j = 0; j < n; j++) {
      memcpy(c[j], vert_cos ? vert_cos[idx[j]] : mverts[idx[j]].co, sizeof(float[3]));
    }
    float fmin[3], fmax[3];
    // Each entry holds three minima, then three maxima, in face order. The boxes must describe the
    // same coordinates as vert_cos or the mesh, or faces would be rejected wrongly.
    if (face_minmax) {
      memcpy(fmin, face_minmax[i], sizeof(fmin));
      memcpy(fmax, face_minmax[i] + 3, sizeof(fmax));
    }
    else {
      for (int k = 0; k < 3; k++) {
        fmin[k] = 1e30f;
        fmax[k] = -1e30f;
        for (int j = 0; j < n; j++) {
          fmin[k] = std::min(fmin[k], c[j][k]);
          fmax[k] = std::max(fmax[k], c[j][k]);
        }
      }
    }
    if (!QVI_v3_aabb_overlap(seg_min, seg_max, fmin, fmax)) {
      continue;
    }
    float lambda = 0.0f;
    if (radius > 0.0f) {
      float hit[3];
      // A quad is split along the diagonal between corners 0 and 2, into the triangles 0-1-2 and
      // 0-2-3.
      const int corners[2][3] = {{1, 2, 0}, {3, 0, 2}};
      for (int t = 0; t < (n == 4 ? 2 : 1); t++) {
        if (QVI_v3_sweep_sphere_tri(co1, co2, radius, c[corners[t][0]], c[corners[t][1]],
                                    c[corners[t][2]], &lambda, hit) &&
            lambda < *min_d) {
          *min_d = lambda;
          memcpy(ipoint, hit, sizeof(hit));
          *min_face = i;
          intersect = 1;
        }
      }
      continue;
    }
    float uv[2];
    if (QVI_v3_segment_tri_intersect(co1, co2, c[0], c[1], c[2], &lambda, uv) &&
        lambda < *min_d) {
      *min_d = lambda;
      // uv belongs to the triangle's second and third corners: 0.25 and 0.25 give the weights 0.5,
      // 0.25, 0.25, 0.
      min_w[0] = 1.0f - uv[0] - uv[1];
      min_w[1] = uv[0];
      min_w[2] = uv[1];
      min_w[3] = 0.0f;
      if (n == 4) {
        QKE_particle_quad_weights(min_w, c);
      }
      *min_face = i;
      intersect = 1;
    }
    // The second half is tested even after a hit on the first. The strict comparison keeps the
    // first result when both halves report the same lambda, as on their shared diagonal.
    if (n == 4 && QVI_v3_segment_tri_intersect(co1, co2, c[0], c[2], c[3], &lambda, uv) &&
        lambda < *min_d) {
      *min_d = lambda;
      min_w[0] = 1.0f - uv[0] - uv[1];
      min_w[1] = 0.0f;
      min_w[2] = uv[0];
      min_w[3] = uv[1];
      QKE_particle_quad_weights(min_w, c);
      *min_face = i;
      intersect = 1;
    }
  }
  return intersect;
}
