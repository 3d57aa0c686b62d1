/*
 * Builds the strands drawn while particles are being edited, sampling each edit point at even
 * times from birth to death and storing position, time and colour in edit->paths. Everything is
 * rebuilt when no paths exist or their count no longer matches point_count; otherwise only points
 * flagged EDIT_POINT_RECALC are sampled again. The PTCacheEdit holds the buffers between calls,
 * and cached_path_count records how many strands they describe. For hair systems the child paths
 * are refreshed once the parents are done.
 */
#include "QKE_particle_path.h"

#include "MEM_guardedalloc.h"
#include "QKE_modifier_stack.h"
#include "QKE_particle.h"
#include "QKE_particle_child.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_edit.h"
#include "QKE_particle_emitter.h"
#include "QKE_particle_system.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "listbase_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

/* ParticleEditSettings.brushtype */
#define PE_BRUSH_WEIGHT 6
/* PTCacheEditCacheId.flag: velocities per second */
#define EDIT_CACHE_VELOCITY_PER_SECOND 0x1

// Clearing paths and cached_path_count together makes the next QKE_particle_edit_path_cache call
// rebuild everything.
void QKE_particle_edit_paths_free(PTCacheEdit *edit)
{
  if (edit->paths) {
    MEM_free_block(edit->paths);
    edit->paths = nullptr;
  }
  // The data blocks go before the links, since each link holds the pointer needed to free its
  // block.
  for (LinkData *ld = static_cast<LinkData *>(edit->path_buffers.first); ld; ld = ld->next) {
    if (ld->data) {
      MEM_free_block(ld->data);
    }
  }
  QVI_list_free_links(&edit->path_buffers);
  edit->cached_path_count = 0;
}

static void weight_colour(float weight, float col[3])
{
  QKE_weight_ramp_color(weight, &col[0], &col[1], &col[2]);
}

/* The fraction of time between the two edit keys of the pair. */
static float pair_fraction(const ParticlePathInterp &pind, float time)
{
  // Two keys at the same time give 0, the first key's value, instead of a division by zero. With
  // keys at 10 and 20, time 15 gives 0.5. Both ekey pointers must be set.
  const float t0 = *pind.ekey[0]->time, t1 = *pind.ekey[1]->time;
  return t1 != t0 ? (time - t0) / (t1 - t0) : 0.0f;
}

void QKE_particle_edit_path_cache(Scene *scene, Object *ob, PTCacheEdit *edit, float frame)
{
  if (!edit || !scene) {
    return;
  }
  const ParticleEditSettings *pset = scene->toolsettings ? &scene->toolsettings->particle :
                                                           nullptr;
  ParticleSystem *psys = edit->system;
  ParticleSettings *part = psys ? psys->part : nullptr;
  ParticleSystemModifierData *psmd = psys && ob ? QKE_particlesystem_modifier(ob, psys) : nullptr;
  // The segment count doubles with each draw step but never drops below 4: steps 0 to 2 give 4,
  // step 3 gives 8. A strand has one more key than it has segments.
  const int segments = std::max(4, int(powf(2.0f, float(pset ? pset->draw_step : 0))));
  const bool weight_brush = pset && pset->brushtype == PE_BRUSH_WEIGHT;

  const bool rebuild = !edit->paths || edit->cached_path_count != edit->point_count;
  if (rebuild) {
    QKE_particle_free_path_cache(psys, nullptr);
    QKE_particle_edit_paths_free(edit);
    edit->paths = QKE_particle_path_buffers_alloc(&edit->path_buffers, edit->point_count,
                                                  segments + 1);
    if (!edit->paths) {
      fprintf(stderr, "particle edit: no memory for %d paths\n", edit->point_count);
      return;
    }
    for (int i = 0; i < edit->point_count; i++) {
      // New buffers hold no strands yet, so every point is marked for sampling.
      edit->points[i].flag |= EDIT_POINT_RECALC;
    }
  }
  // Freeing the old paths reset the count to 0, so after a rebuild this is false and no point is
  // skipped.
  const bool cached = edit->cached_path_count > 0;
  const float fps = (psys || (edit->cache_id.flag & EDIT_CACHE_VELOCITY_PER_SECOND)) ? 25.0f :
                                                                                        1.0f;
  float sel_col[3] = {1.0f, 1.0f, 1.0f}, nosel_col[3] = {0.0f, 0.0f, 0.0f};
  if (!weight_brush) {
    for (int c = 0; c < 3; c++) {
      sel_col[c] = float(edit->select_colour[c]) / 255.0f;
      nosel_col[c] = float(edit->plain_colour[c]) / 255.0f;
    }
  }
  const bool hair_weights = weight_brush && psys;
  const bool global_hair = psys && (psys->flag & PSYS_GLOBAL_HAIR);

  for (int i = 0; i < edit->point_count; i++) {
    PTCacheEditPoint *point = &edit->points[i];
    ParticleData *pa = psys && i < psys->totpart ? &psys->particles[i] : nullptr;
    if (cached && !(point->flag & EDIT_POINT_RECALC)) {
      continue;
    }
    ParticleCacheKey *keys = edit->paths[i];
    // Clearing also leaves the colour black when the weight brush is on but the strand has no hair
    // weights to show.
    memset(keys, 0, sizeof(ParticleCacheKey) * size_t(segments + 1));
    keys[0].steps = segments;
    ParticlePathInterp pind = {};
    pind.epoint = point;
    pind.bspline = part && (part->flag & PART_HAIR_BSPLINE);
    HairKey *hkey[2] = {nullptr, nullptr};
    const HairKey *hlast = nullptr;
    if (hair_weights && pa && pa->hair && pa->totkey > 0) {
      hkey[1] = pa->hair;
      hlast = pa->hair + pa->totkey - 1;
    }
    QKE_particle_interpolation_init(pa, &pind);
    float hairmat[4][4], rotmat[3][3];
    if (pa) {
      QKE_particle_hair_to_world_matrix(ob, psmd ? psmd->dm : nullptr, part->from, pa, hairmat);
      for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
          // The rows are taken in reverse order, so the first axis of rotmat is the third row of
          // hairmat, the face normal.
          rotmat[r][c] = hairmat[2 - r][c];
        }
      }
    }
    const float birth = pind.birthtime, death = pind.dietime;
    // A strand with no lifetime or no key pair can't be sampled. A step count of -1 marks it as
    // having no path, and the colour code below can rely on both time and keys.
    if (death <= birth || !pind.ekey[1]) {
      keys[0].steps = -1;
      continue;
    }
    float tangent[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k <= segments; k++) {
      ParticleCacheKey *key = &keys[k];
      const float time = birth + (float(k) / float(segments)) * (death - birth);
      ParticleKey result = {};
      result.time = -time;
      QKE_particle_interpolate_path(psys, i, pa, time, fps, &pind, &result);
      QVI_v3_copy(key->co, result.co);
      // Global hair keeps its coordinates as interpolated; other hair is moved from the emitting
      // face's space to world space. Rotations start at the second key, as they need an earlier
      // one to measure from.
      if (pa && !global_hair) {
        QVI_m4_transform_point(hairmat, key->co);
        if (k >= 1) {
          QKE_particle_path_rotations(keys, k, segments, tangent, rotmat);
        }
      }
      key->vel[0] = key->vel[2] = 0.0f;
      key->vel[1] = 1.0f;
      key->time = time;

      if (hair_weights && hkey[1]) {
        // At the root there is no earlier hair key, and hkey[0] is still null.
        if (k == 0) {
          weight_colour(hkey[1]->weight, key->col);
        }
        else {
          float c0[3], c1[3];
          weight_colour(hkey[0]->weight, c0);
          weight_colour(hkey[1]->weight, c1);
          QVI_v3_lerp(key->col, c0, c1, pair_fraction(pind, time));
        }
        // Moves the hair key pair on for the next sample: hkey[1] stops at the first key not
        // earlier than that time, or at the last key, and hkey[0] trails it by one. With birth 0,
        // death 100 and 4 segments, the sample at k = 0 looks ahead to time 25.
        const float next = birth + (float(k + 1) / float(segments)) * (death - birth);
        while (hkey[1] < hlast && hkey[1]->time < next) {
          hkey[1]++;
        }
        hkey[0] = hkey[1] > pa->hair ? hkey[1] - 1 : hkey[1];
      }
      else if (!weight_brush) {
        // The colour fades along the segment only when exactly one of its two keys is selected.
        const bool s0 = pind.ekey[0]->flag & EDIT_KEY_SELECTED;
        const bool s1 = pind.ekey[1]->flag & EDIT_KEY_SELECTED;
        const float f = pair_fraction(pind, time);
        if (s0 && s1) {
          QVI_v3_copy(key->col, sel_col);
        }
        else if (s0) {
          QVI_v3_lerp(key->col, sel_col, nosel_col, f);
        }
        else if (s1) {
          QVI_v3_lerp(key->col, nosel_col, sel_col, f);
        }
        else {
          QVI_v3_copy(key->col, nosel_col);
        }
      }
    }
  }

  edit->cached_path_count = edit->point_count;
  if (psys && part->type == PART_HAIR) {
    ParticleSimContext sim = {scene, ob, psys, psmd, nullptr};
    QKE_particle_child_paths_cache(&sim, frame, 1);
  }
  // After a rebuild every flag is cleared; a partial refresh leaves the flags as it found them.
  if (rebuild) {
    for (int i = 0; i < edit->point_count; i++) {
      edit->points[i].flag &= ~EDIT_POINT_RECALC;
    }
  }
}
