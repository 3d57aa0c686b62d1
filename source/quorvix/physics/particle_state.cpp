#include "QKE_particle_state.h"

#include "QKE_global.h"
#include "QKE_lattice.h"
#include "QKE_object_transform.h"
#include "QKE_particle.h"
#include "QKE_particle_birth.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_system.h"
#include "QVI_math_geom.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include <algorithm>

#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

/* From the last two simulated states S = state and P = prev_state at the requested time. */
static void state_between_frames(const ParticleData *pa, const ParticleSettings *part,
                                 float requested, float fps, ParticleKey *state)
{
  const ParticleKey &s = pa->state;
  const ParticleKey &prev = pa->prev_state;
  if (s.time == requested || part->phystype == PART_PHYS_NO ||
      part->phystype == PART_PHYS_KEYED || prev.time <= 0.0f) {
    *state = s;
    return;
  }
  if (prev.time == requested) {
    *state = prev;
    return;
  }
  if (prev.time - 2.0f < requested && requested < s.time + 2.0f) {
    if (s.time <= prev.time) {
      /* Just born or the first frame: the previous state says nothing, go along the velocity. */
      *state = s;
      state->time = requested;
      QVI_v3_madd(state->co, s.co, s.vel, (requested - s.time) / fps);
      return;
    }
    const float dfra = s.time - prev.time;
    const float scale = dfra * 0.04f * part->timetweak;
    float v_prev[3], v_s[3];
    QVI_v3_scale(v_prev, prev.vel, scale);
    QVI_v3_scale(v_s, s.vel, scale);
    const float keyt = (requested - prev.time) / dfra;
    QVI_v3_interp_cubic(state->co, state->vel, prev.co, v_prev, s.co, v_s, keyt);
    if (scale != 0.0f) {
      QVI_v3_scale(state->vel, state->vel, 1.0f / scale);
    }
    QVI_v3_lerp(state->ave, prev.ave, s.ave, keyt);
    QVI_quat_slerp(state->rot, prev.rot, s.rot, keyt);
    state->time = requested;
    return;
  }
  *state = s;
  state->time = requested;
}

int QKE_particle_state_at(ParticleSimContext *sim, int p, ParticleKey *state, int always)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys ? psys->part : nullptr;
  if (!part || p < 0 || !psys->particles) {
    return 0;
  }
  if (p >= psys->totpart) {
    /* Child states come from the child machinery, which this system does not have yet. */
    return 0;
  }
  if (psys->flag & PSYS_KEYED) {
    /* Keyed particles are placed along their key paths, which are not built yet. */
    return 0;
  }
  const ParticleData *pa = &psys->particles[p];
  if (!always) {
    if ((pa->alive == PARS_UNBORN && !(part->flag & PART_UNBORN)) ||
        (pa->alive == PARS_DEAD && !(part->flag & PART_DIED))) {
      return 0;
    }
  }
  const float requested = std::min(state->time, pa->dietime);
  const float fps = sim->scene && sim->scene->r.frs_sec > 0 ? float(sim->scene->r.frs_sec) : 25.0f;
  state_between_frames(pa, part, requested, fps, state);

  Object *lattice = QKE_particle_lattice_object(sim->scene, sim->ob, psys);
  if (lattice) {
    QKE_lattice_deform_point(lattice, state->co, 1.0f);
    QKE_lattice_deform_finish(lattice);
  }
  return 1;
}

int QKE_particle_state_get(Scene *scene, Object *ob, ParticleSystem *psys, int p,
                              ParticleKey *state, int always)
{
  ParticleSimContext sim = {scene, ob, psys, ob ? QKE_particlesystem_modifier(ob, psys) : nullptr,
                            nullptr};
  return QKE_particle_state_at(&sim, p, state, always);
}
