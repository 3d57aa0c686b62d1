/*
 * Bends particle paths along curve guides in two passes. QKE_particle_precalc_guides runs first
 * and stores, for each guide and particle, the offset from the guide's start to the emission point
 * and a falloff strength. QKE_particle_apply_guides then carries that offset along the curve to a
 * given time, shapes it and blends the result into the particle's key. Both use the record array
 * kept on each guide effector and indexed by particle, so the numbering must not change between
 * them.
 */
#include "QKE_particle_guides.h"

#include "MEM_guardedalloc.h"
#include "QKE_curve.h"
#include "QKE_curve_path.h"
#include "QKE_effectors.h"
#include "QKE_particle_child.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_emitter.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curve_types.h"
#include "listbase_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"

/* PartDeflect.flag of guides */
#define PFIELD_GUIDE_PATH_ADD 0x4
#define PFIELD_GUIDE_PATH_WEIGHT 0x10000
/* Curve.flag */
#define CU_PATH_RADIUS 0x1000

static bool is_guide(const EffectorCache *eff)
{
  return eff->field && eff->field->forcefield == PFIELD_GUIDE;
}

void QKE_particle_precalc_guides(ParticleSimContext *sim, ListBase *effectors)
{
  if (!effectors) {
    return;
  }
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  for (int p = 0; p < psys->totpart; p++) {
    ParticleData *pa = &psys->particles[p];
    // Only the position is filled in, so the falloff is judged at the point of emission and stays
    // the same for the particle's whole path.
    ParticleKey state = {};
    QKE_particle_on_emitter(sim->psmd, part->from, pa->num, pa->num_dmcache, pa->fuv, pa->foffset,
                            state.co, nullptr, nullptr, nullptr, nullptr, nullptr);
    EffectorQueryPoint point;
    QKE_effector_point_from_particle(sim, pa, &state, &point);
    for (EffectorCache *eff = static_cast<EffectorCache *>(effectors->first); eff;
         eff = eff->next) {
      if (!is_guide(eff)) {
        continue;
      }
      if (!eff->guide_record) {
        // One zeroed slot for each particle, allocated at the first particle and kept for the
        // others. Without memory the guide has no record, and QKE_particle_apply_guides skips it.
        eff->guide_record = MEM_calloc_array<GuideEffectorData>(size_t(psys->totpart),
                                                                "GuideEffectorData");
        if (!eff->guide_record) {
          fprintf(stderr, "particle system %s: no memory for its curve guides\n", psys->name);
          continue;
        }
      }
      GuideEffectorData *data = static_cast<GuideEffectorData *>(eff->guide_record) + p;
      QVI_v3_sub(data->vec_to_point, state.co, eff->guide_location);
      EffectorSample sample = {};
      QVI_v3_copy(sample.direction, eff->guide_direction);
      QVI_v3_copy(sample.to_point, data->vec_to_point);
      sample.distance = QVI_v3_length(data->vec_to_point);
      data->strength = QKE_effector_falloff(eff, &sample, &point, part->effector_weights);
    }
  }
}

/* Turns v by the rotation taking from onto to (from need not be unit). */
static void rotate_between(float v[3], const float from[3], const float to[3])
{
  const float len = QVI_v3_length(from);
  if (len == 0.0f) {
    return;
  }
  float axis[3], q[4];
  QVI_v3_cross(axis, from, to);
  const float c = QVI_v3_dot(from, to) / len;
  // Rounding can carry c slightly past 1 or -1, where acosf would return NaN. c is the cosine only
  // while to has unit length.
  const float angle = c <= -1.0f ? float(M_PI) : (c >= 1.0f ? 0.0f : acosf(c));
  // A zero cross product means parallel vectors. Opposite ones, such as (0, 0, 2) and (0, 0, -1)
  // with c = -1, need a half turn, for which any axis perpendicular to from will do.
  if (QVI_v3_len_sq(axis) == 0.0f) {
    if (angle == 0.0f) {
      return;
    }
    float ortho[3];
    QVI_v3_ortho_basis(axis, ortho, from);
  }
  QVI_axis_angle_to_quat(q, axis, angle);
  QVI_quat_rotate_v3(q, v);
}

// Returns 1 when the key was changed and 0 when it was left as it came in. The key is written
// after the loop, so a return from inside it cannot leave a half-guided particle.
int QKE_particle_apply_guides(ListBase *effectors, ParticleKey *key, int p, float time)
{
  if (!effectors) {
    return 0;
  }
  float effect[3] = {0.0f, 0.0f, 0.0f}, veffect[3] = {0.0f, 0.0f, 0.0f};
  float total = 0.0f;
  for (EffectorCache *eff = static_cast<EffectorCache *>(effectors->first); eff; eff = eff->next) {
    if (!is_guide(eff) || !eff->guide_record) {
      continue;
    }
    const PartDeflect *pd = eff->field;
    const GuideEffectorData *data = static_cast<const GuideEffectorData *>(eff->guide_record) + p;
    if (data->strength <= 0.0f) {
      continue;
    }
    // free_end releases the tail of the path: at 0.25, time 0.6 maps to 0.8 along the curve, while
    // a time above 0.75 passes 1 and this guide no longer acts.
    float guidetime = time / (1.0f - pd->free_end);
    if (guidetime > 1.0f) {
      continue;
    }
    if (pd->flag & PFIELD_GUIDE_PATH_ADD) {
      guidetime *= data->strength;
    }
    float point[4], dir[3], radius = 1.0f, weight = 1.0f;
    if (!QKE_curve_path_point_at(eff->object, guidetime, point, dir, nullptr, &radius, &weight)) {
      return 0;
    }
    QVI_m4_transform_point(eff->object->obmat, point);
    QVI_m4_transform_direction(eff->object->obmat, dir);
    QVI_v3_normalize(dir);

    float v[3];
    QVI_v3_copy(v, data->vec_to_point);
    // At the start of the curve the stored offset already fits. Further on it is turned from the
    // start direction to the local one, then around the local one by the change in the fourth
    // component since the start.
    if (guidetime != 0.0f) {
      rotate_between(v, eff->guide_direction, dir);
      float q[4];
      QVI_axis_angle_to_quat(q, dir, point[3] - eff->guide_location[3]);
      QVI_quat_rotate_v3(q, v);
    }
    const Curve *cu = static_cast<const Curve *>(eff->object->data);
    if (cu && cu->taperobj) {
      const int step = int(lroundf(guidetime * data->strength * 100.0f));
      QVI_v3_scale(v, v, QKE_curve_taper_factor(eff->scene, cu->taperobj, step, 100));
    }
    else if (cu && (cu->flag & CU_PATH_RADIUS)) {
      QVI_v3_scale(v, v, radius);
    }

    // around stays at the origin, so kink and clump work on the offset from the curve; the curve
    // point is added only afterwards.
    ParticleKey around = {}, shaped = {};
    QVI_v3_copy(shaped.co, v);
    if (pd->kink) {
      QKE_particle_kink(&shaped, &around, nullptr, guidetime, pd->kink_freq, pd->kink_shape,
                        pd->kink_amp, pd->kink, pd->kink_axis, nullptr);
    }
    QKE_particle_clump(&shaped, &around, guidetime, pd->clump_fac, pd->clump_pow, 1.0f);
    QVI_v3_add(v, point, shaped.co);

    QVI_v3_madd(effect, effect, v, data->strength);
    QVI_v3_madd(veffect, veffect, dir, data->strength);
    total += data->strength;
    if (pd->flag & PFIELD_GUIDE_PATH_WEIGHT) {
      total *= weight;
    }
  }
  if (total == 0.0f) {
    return 0;
  }
  if (total > 1.0f) {
    QVI_v3_scale(effect, effect, 1.0f / total);
  }
  total = std::clamp(total, 0.0f, 1.0f);
  QVI_v3_lerp(key->co, key->co, effect, total);
  // The guides set the direction of motion, while the speed the key came with is kept.
  const float speed = QVI_v3_length(key->vel);
  QVI_v3_normalize(veffect);
  QVI_v3_scale(key->vel, veffect, speed);
  return 1;
}
