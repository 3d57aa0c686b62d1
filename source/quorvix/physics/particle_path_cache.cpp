/*
 * Builds the paths of parent particles as runs of keys evenly spaced in time. Pooled key buffers
 * are obtained first; each path is then sampled through QKE_particle_interpolate_path, brought
 * into world space and walked again in key order for effectors, guides, lattice, rotation and
 * velocity. The random generator is global state and is seeded again per particle where a random
 * length is drawn. psys->lattice is set only while the paths are being built.
 */
#include "QKE_particle_path.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_lattice.h"
#include "QKE_material.h"
#include "QKE_particle.h"
#include "QKE_particle_child.h"
#include "QKE_particle_distribute.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_emitter.h"
#include "QKE_particle_guides.h"
#include "QKE_particle_system.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "listbase_types.h"
#include "material_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

#define PATH_CACHE_BLOCK 1024

// Returns one pointer per path into key blocks shared by up to 1024 paths: a count of 2500 makes
// blocks of 1024, 1024 and 452. The blocks belong to buffers, so the single path pointers must not
// be freed. On failure everything made here is released, buffers stays as it was and the result is
// null.
ParticleCacheKey **QKE_particle_path_buffers_alloc(ListBase *buffers, int count,
                                                   int keys_per_path)
{
  // At least one pointer is requested, so a count of zero yields a valid empty result and not the
  // null that signals failure.
  ParticleCacheKey **paths =
      MEM_calloc_array<ParticleCacheKey *>(size_t(count > 0 ? count : 1), "PathCacheArray");
  if (!paths) {
    return nullptr;
  }
  ListBase made = {nullptr, nullptr};
  for (int start = 0; start < count; start += PATH_CACHE_BLOCK) {
    const int n = count - start < PATH_CACHE_BLOCK ? count - start : PATH_CACHE_BLOCK;
    LinkData *link = MEM_calloc_struct<LinkData>("PathCacheLinkData");
    ParticleCacheKey *keys =
        MEM_calloc_array<ParticleCacheKey>(size_t(n) * size_t(keys_per_path), "ParticleCacheKey");
    if (!link || !keys) {
      if (link) {
        MEM_free_block(link);
      }
      if (keys) {
        MEM_free_block(keys);
      }
      for (LinkData *ld = static_cast<LinkData *>(made.first); ld; ld = ld->next) {
        MEM_free_block(ld->data);
      }
      QVI_list_free_links(&made);
      MEM_free_block(paths);
      return nullptr;
    }
    link->data = keys;
    QVI_list_push_back(&made, link);
    for (int i = 0; i < n; i++) {
      paths[start + i] = keys + size_t(i) * size_t(keys_per_path);
    }
  }
  // The new links are joined to buffers only after every block has succeeded, which lets the error
  // path above free its own blocks without touching older ones.
  if (made.first) {
    if (buffers->last) {
      static_cast<Link *>(buffers->last)->next = static_cast<Link *>(made.first);
      static_cast<Link *>(made.first)->prev = static_cast<Link *>(buffers->last);
      buffers->last = made.last;
    }
    else {
      *buffers = made;
    }
  }
  return paths;
}

// Carries the root frame along the path by turning it through the angle between successive
// segments, which adds no twist of its own. Call it for k = 1 up to steps in order, keeping
// tangent between calls. Call k writes the rotation of key k - 1; the last key has no segment
// after it and copies its neighbour.
void QKE_particle_path_rotations(ParticleCacheKey *keys, int k, int steps, float tangent[3],
                                 const float rotmat[3][3])
{
  float prev_tangent[3];
  QVI_v3_copy(prev_tangent, tangent);
  QVI_v3_sub(tangent, keys[k].co, keys[k - 1].co);
  QVI_v3_normalize(tangent);
  if (k == 1) {
    QVI_m3_to_quat(keys[0].rot, rotmat);
  }
  else {
    const float c = QVI_v3_dot(tangent, prev_tangent);
    // Nearly parallel segments give a cross product too short to serve as an axis, so the rotation
    // is carried over unchanged.
    if (c > 0.999999f) {
      memcpy(keys[k - 1].rot, keys[k - 2].rot, sizeof(keys[0].rot));
    }
    else {
      // Rounding can push the dot product slightly outside -1 to 1, where acosf would return NaN.
      const float angle = c <= -1.0f ? float(M_PI) : (c >= 1.0f ? 0.0f : acosf(c));
      float axis[3], q[4];
      QVI_v3_cross(axis, prev_tangent, tangent);
      QVI_axis_angle_to_quat(q, axis, angle);
      QVI_quat_mul(keys[k - 1].rot, q, keys[k - 2].rot);
    }
  }
  if (k == steps) {
    memcpy(keys[k].rot, keys[k - 1].rot, sizeof(keys[0].rot));
  }
}

static float scene_fps(const Scene *scene)
{
  return scene && scene->r.frs_sec > 0 ? float(scene->r.frs_sec) : 25.0f;
}

/* The strand frame of a hair root as rows (normal, tangent, binormal) of hairmat. */
static void hair_rotation_matrix(const float hairmat[4][4], float rotmat[3][3])
{
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      rotmat[r][c] = hairmat[2 - r][c];
    }
  }
}

/* A path key as the particle key the guides read and move (location and velocity only). */
static void guides_on_path_key(ListBase *effectors, ParticleCacheKey *key, int p, float t)
{
  ParticleKey pk = {};
  QVI_v3_copy(pk.co, key->co);
  QVI_v3_copy(pk.vel, key->vel);
  if (QKE_particle_apply_guides(effectors, &pk, p, t)) {
    QVI_v3_copy(key->co, pk.co);
    QVI_v3_copy(key->vel, pk.vel);
  }
}

// The early returns leave an existing path cache in place. Past them the old cache is freed before
// the new one is allocated, so a failed allocation leaves the system without paths.
void QKE_particle_path_cache(ParticleSimContext *sim)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys ? psys->part : nullptr;
  Object *ob = sim->ob;
  if (!part || !ob) {
    return;
  }
  ParticleSystemModifierData *psmd = sim->psmd ? sim->psmd : QKE_particlesystem_modifier(ob, psys);
  PointCache *cache = psys->pointcache;
  const int step_pow = psys->renderdata ? part->ren_step : part->draw_step;
  // The setting is an exponent: 3 gives 8 segments and therefore 9 keys, hence the steps + 1 in
  // the allocation.
  const int steps = int(powf(2.0f, float(step_pow)));
  const float fps = scene_fps(sim->scene);

  if (!(psys->flag & (PSYS_HAIR_DONE | PSYS_KEYED)) && !(cache && (cache->flag & PTCACHE_BAKED))) {
    return;
  }
  if (QKE_particle_in_edit_mode(sim->scene, psys) && !psys->renderdata && psys->edit &&
      sim->scene->toolsettings && !(sim->scene->toolsettings->particle.flag & 0x10)) {
    /* The edit paths are shown instead. */
    return;
  }
  if (steps < 1) {
    return;
  }

  QVI_rand_global_seed_hashed(unsigned(psys->seed));
  const bool keyed = psys->flag & PSYS_KEYED;
  DerivedMesh *hair_dm = psys->hair_out_dm;
  // When simulated hair has an output mesh, its vertices take precedence over the cached frames.
  const bool baked = cache && (cache->flag & PTCACHE_BAKED) && !hair_dm;
  const bool global_hair = psys->flag & PSYS_GLOBAL_HAIR;
  const bool child_effector = part->flag & PART_CHILD_EFFECT;

  QKE_particle_free_path_cache(psys, psys->edit);
  psys->pathcache = QKE_particle_path_buffers_alloc(&psys->pathcachebufs, psys->totpart,
                                                    steps + 1);
  if (!psys->pathcache) {
    fprintf(stderr, "particle system %s: no memory for %d paths\n", psys->name, psys->totpart);
    return;
  }

  psys->lattice = QKE_particle_lattice_object(sim->scene, ob, psys);
  float col[3] = {0.5f, 0.5f, 0.5f};
  if (part->draw & PART_DRAW_MAT_COL) {
    if (const Material *ma = QKE_object_material_get(ob, part->omat)) {
      col[0] = ma->r;
      col[1] = ma->g;
      col[2] = ma->b;
    }
  }
  DerivedMesh *dm = psmd ? psmd->dm : nullptr;
  float *vg_effector = nullptr, *vg_length = nullptr;
  // These weight arrays are owned here and freed at the end. A null array means that no weighting
  // applies, not a weight of zero.
  if (part->from != PART_FROM_PARTICLE && !global_hair) {
    if (!child_effector) {
      vg_effector = QKE_particle_vgroup_weights(dm, psys, 11);
    }
    if (psys->totchild == 0) {
      vg_length = QKE_particle_vgroup_weights(dm, psys, 2);
    }
  }

  for (int p = 0; p < psys->totpart; p++) {
    ParticleData *pa = &psys->particles[p];
    // The keys of a skipped particle keep the zeros of the fresh buffer, including a step count of
    // 0.
    if (pa->flag & (PARS_UNEXIST | PARS_NO_DISP)) {
      continue;
    }
    ParticleCacheKey *keys = psys->pathcache[p];
    float length_factor = 1.0f;
    if (psys->totchild == 0) {
      // Seeding from the particle index makes the length repeatable on every rebuild and
      // independent of skipped particles. A randlength of 0.4 and a draw of 0.5 give a factor of
      // 0.8.
      QVI_rand_global_seed_hashed(unsigned(p) + unsigned(psys->seed));
      length_factor = 1.0f - part->randlength * QVI_rand_global_float();
      if (vg_length) {
        length_factor *= QKE_particle_value_from_verts(dm, part->from, pa, vg_length);
      }
    }

    ParticlePathInterp pind = {};
    pind.keyed = keyed;
    pind.cache = baked ? cache : nullptr;
    pind.bspline = (part->flag & PART_HAIR_BSPLINE) != 0;
    pind.dm = hair_dm;
    memset(keys, 0, sizeof(ParticleCacheKey) * size_t(steps + 1));
    keys[0].steps = steps;
    QKE_particle_interpolation_init(pa, &pind);

    float hairmat[4][4], rotmat[3][3];
    QKE_particle_hair_to_world_matrix(ob, dm, part->from, pa, hairmat);
    hair_rotation_matrix(hairmat, rotmat);

    float birth = pind.birthtime, death = pind.dietime;
    if (part->draw & PART_ABS_PATH_TIME) {
      birth = std::max(birth, part->path_start);
      death = std::min(death, part->path_end);
    }
    else {
      const float life = death - birth;
      // The end is computed before birth is overwritten, since both fractions refer to the full
      // life. Birth 10, death 50, path_start 0.25 and path_end 0.5 give a path from 20 to 30.
      death = birth + life * part->path_end;
      birth = birth + life * part->path_start;
    }
    if (death <= birth) {
      // A step count of -1 marks a path without extent, as opposed to the 0 of a skipped particle.
      keys[0].steps = -1;
      continue;
    }
    death = birth + length_factor * (death - birth);

    for (int k = 0; k <= steps; k++) {
      ParticleKey result = {};
      const float t = birth + (float(k) / float(steps)) * (death - birth);
      // A negative time tells the interpolator to use its absolute value as the sample time and
      // not to derive one from the fraction t.
      result.time = -t;
      QKE_particle_interpolate_path(psys, p, pa, t, fps, &pind, &result);
      // Hair mesh vertices are in object space and plain hair keys are relative to their root, so
      // each needs its own matrix. Keyed, baked and global hair positions are used as they come.
      if (hair_dm) {
        QVI_m4_transform_point(ob->obmat, result.co);
      }
      else if (!keyed && !baked && !global_hair) {
        QVI_m4_transform_point(hairmat, result.co);
      }
      QVI_v3_copy(keys[k].co, result.co);
      QVI_v3_copy(keys[k].col, col);
    }

    float vec[3];
    // The first segment is measured before the loop below starts to move any keys.
    QVI_v3_sub(vec, keys[1].co, keys[0].co);
    float length = QVI_v3_length(vec);
    const float effector_factor =
        vg_effector ? QKE_particle_value_from_verts(dm, part->from, pa, vg_effector) : 1.0f;

    float tangent[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k <= steps; k++) {
      ParticleCacheKey *key = &keys[k];
      if (!global_hair) {
        if (k >= 1 && !child_effector) {
          QKE_particle_path_effectors(sim, p, key, k, steps, vec, effector_factor, &length);
        }
        if (psys->effectors && !child_effector) {
          guides_on_path_key(psys->effectors, key, p, float(k) / float(steps));
        }
        if (psys->lattice) {
          QKE_lattice_deform_point(psys->lattice, key->co, 1.0f);
        }
        if (k >= 1) {
          QKE_particle_path_rotations(keys, k, steps, tangent, rotmat);
        }
      }
      if (k >= 1) {
        // This velocity is the offset from the previous key, not a rate per second. The root has
        // no previous key and takes the value of key 1.
        QVI_v3_sub(key->vel, key->co, keys[k - 1].co);
        if (k == 1) {
          QVI_v3_copy(keys[0].vel, key->vel);
        }
      }
    }
  }

  psys->totcached = psys->totpart;
  if (psys->lattice) {
    QKE_lattice_deform_finish(psys->lattice);
    psys->lattice = nullptr;
  }
  for (float *vg : {vg_effector, vg_length}) {
    if (vg) {
      MEM_free_block(vg);
    }
  }
}
