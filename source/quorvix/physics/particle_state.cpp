/*
 * Answers where a particle or child is at a given time. QKE_particle_state_at checks that the
 * particle may be seen, then either interpolates the last two simulated states, offsets a child
 * from its parent, or hands keyed systems to QKE_particle_on_path. The path side is recursive: a
 * child asks for its parents' places on their paths and blends or offsets them, and asks for
 * itself a little earlier or later to find its direction. In the path functions a time of zero or
 * more is a fraction of the path, while a negative one is a frame with its sign flipped. Nothing
 * here changes the stored particles; results go to the caller's key.
 */
#include "QKE_particle_state.h"

#include "QKE_global.h"
#include "QKE_lattice.h"
#include "QKE_object_transform.h"
#include "QKE_particle.h"
#include "QKE_material.h"
#include "QKE_particle_birth.h"
#include "QKE_particle_child.h"
#include "QKE_particle_distribute.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_emitter.h"
#include "QKE_particle_guides.h"
#include "QKE_particle_path.h"
#include "QKE_particle_system.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include <algorithm>

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

/* From the last two simulated states S = state and P = prev_state at the requested time. */
static void state_between_frames(const ParticleData *pa, const ParticleSettings *part,
                                 float requested, float fps, ParticleKey *state)
{
  const ParticleKey &s = pa->state;
  const ParticleKey &prev = pa->prev_state;
  // Without a usable previous state, or with physics that computes positions directly, the stored
  // state is the answer and keeps its own time.
  if (s.time == requested || part->phystype == PART_PHYS_NO ||
      part->phystype == PART_PHYS_KEYED || prev.time <= 0.0f) {
    *state = s;
    return;
  }
  if (prev.time == requested) {
    *state = prev;
    return;
  }
  // Interpolation is trusted up to two frames beyond either state. With states at 10 and 11, a
  // request for 12 gives keyt 2 and so extrapolates.
  if (prev.time - 2.0f < requested && requested < s.time + 2.0f) {
    // This case also keeps the division by dfra below from meeting zero. For a state at 10, a
    // request for 11.5 at 25 fps moves it by 0.06 seconds of velocity.
    if (s.time <= prev.time) {
      /* Just born or the first frame: the previous state says nothing, go along the velocity.
       * The state keeps its own time. */
      *state = s;
      QVI_v3_madd(state->co, s.co, s.vel, (requested - s.time) / fps);
      return;
    }
    const float dfra = s.time - prev.time;
    // The cubic needs tangents as distance over the whole interval, so velocities are multiplied
    // by its length in seconds: two frames at timetweak 1 give 0.08. The result is divided by the
    // same factor afterwards, unless a timetweak of 0 made it zero.
    const float scale = dfra * 0.04f * part->timetweak;
    float v_prev[3], v_s[3];
    QVI_v3_scale(v_prev, prev.vel, scale);
    QVI_v3_scale(v_s, s.vel, scale);
    // The place of the request between the states: 10.5 between 10 and 12 gives 0.25.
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

static float scene_fps(const Scene *scene)
{
  return scene && scene->r.frs_sec > 0 ? float(scene->r.frs_sec) : 25.0f;
}

/* Particle p (a parent) along its path at the state's time. */
static void particle_on_path(ParticleSimContext *sim, int p, ParticleKey *state)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  const bool keyed = part->phystype == PART_PHYS_KEYED && (psys->flag & PSYS_KEYED);
  // Three sources of path keys: keyed targets, the point cache, or the strand itself for hair.
  const bool cached = !keyed && part->type != PART_HAIR;
  const float t = std::clamp(state->time, 0.0f, 1.0f);
  ParticleData *pa = &psys->particles[p];
  ParticlePathInterp pind = {};
  pind.keyed = keyed;
  pind.cache = cached ? psys->pointcache : nullptr;
  pind.bspline = (part->flag & PART_HAIR_BSPLINE) != 0;
  // In edit mode the strand's own keys are followed rather than the output mesh of the hair
  // dynamics.
  pind.dm = QKE_particle_in_edit_mode(sim->scene, psys) ? nullptr : psys->hair_out_dm;
  QKE_particle_interpolation_init(pa, &pind);
  // The state still carries its entry time here, next to the clamped t.
  QKE_particle_interpolate_path(psys, p, pa, t, scene_fps(sim->scene), &pind, state);
  if (keyed || cached || (pa->flag & PARS_REKEY)) {
    return;
  }
  /* Hair keys are in hair space. */
  float hairmat[4][4];
  QKE_particle_hair_to_world_matrix(sim->ob, sim->psmd ? sim->psmd->dm : nullptr, part->from, pa,
                                    hairmat);
  QVI_m4_transform_point(hairmat, state->co);
  QVI_m4_transform_direction(hairmat, state->vel);
  // Guides and lattice work on world positions, so they follow the hair matrix. With
  // PART_CHILD_GUIDE set, the parent is left unguided here.
  if (psys->effectors && !(part->flag & PART_CHILD_GUIDE)) {
    QKE_particle_apply_guides(psys->effectors, state, p, state->time);
  }
  if (psys->lattice) {
    QKE_lattice_deform_point(psys->lattice, state->co, 1.0f);
  }
}

/* Child c at fraction t (or its own life fraction) from its parents' places on their paths. */
static void child_on_path(ParticleSimContext *sim, int p, ParticleKey *state, int vel)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  ChildParticle *cpa = &psys->child[p - psys->totpart];
  const float entry_time = state->time;
  float t = state->time;
  // A negative time is a frame: -30 asks for the fraction of this child's own life reached at
  // frame 30.
  if (state->time < 0.0f) {
    t = QKE_particle_child_lifetime(psys, cpa, -state->time, nullptr, nullptr);
  }
  ParticleKey keys[4] = {};
  float orco[3], hairmat[4][4];
  int from, index;
  const float *fw;
  int totparent = 0;
  DerivedMesh *dm = sim->psmd ? sim->psmd->dm : nullptr;
  if (!QKE_particle_is_face_child(part)) {
    // A child whose parent index is out of range leaves the caller's position as it was.
    if (cpa->parent < 0 || cpa->parent >= psys->totpart) {
      return;
    }
    const ParticleData *pa = &psys->particles[cpa->parent];
    // The parent gets the untouched entry time, sign included, so it works out its own place
    // instead of reusing the child's fraction.
    keys[0].time = entry_time;
    QKE_particle_on_path(sim, cpa->parent, &keys[0], 1);
    totparent = 1;
    QKE_particle_on_emitter(sim->psmd, part->from, pa->num, DMCACHE_ISCHILD, pa->fuv, pa->foffset,
                            nullptr, nullptr, nullptr, nullptr, orco, nullptr);
    QKE_particle_hair_to_world_matrix(sim->ob, dm, part->from, pa, hairmat);
    from = part->from;
    index = pa->num;
    fw = pa->fuv;
  }
  else {
    // Up to four parents; the list ends at the first index that is negative or past the last
    // particle.
    for (int w = 0; w < 4 && cpa->pa[w] >= 0 && cpa->pa[w] < psys->totpart; w++) {
      keys[w].time = entry_time;
      QKE_particle_on_path(sim, cpa->pa[w], &keys[w], 1);
      totparent++;
    }
    if (totparent == 0) {
      return;
    }
    QKE_particle_on_emitter(sim->psmd, PART_FROM_FACE, cpa->num, DMCACHE_ISCHILD, cpa->fuv,
                            cpa->foffset, nullptr, nullptr, nullptr, nullptr, orco, nullptr);
    // Several parents contribute to the position, but the hair matrix comes from the first.
    QKE_particle_hair_to_world_matrix(sim->ob, dm, part->from, &psys->particles[cpa->pa[0]],
                                      hairmat);
    from = PART_FROM_FACE;
    index = cpa->num;
    fw = cpa->fuv;
  }

  ParticleThreadContext ctx = {};
  ctx.sim = *sim;
  ctx.scene = sim->scene;
  ctx.ob = sim->ob;
  ctx.psys = psys;
  ctx.dm = dm;
  ctx.ma = sim->ob ? QKE_object_material_get(sim->ob, part->omat) : nullptr;
  ParticleTextureFactors ptex;
  QKE_particle_child_modifier_factors(part, &ctx, cpa, from, index, fw, orco, &ptex);

  // A face child is the weighted sum of its parents: with weights 0.5, 0.3 and 0.2 the first
  // parent supplies half of the position. A simple child is set off from its single parent.
  if (QKE_particle_is_face_child(part)) {
    QVI_v3_zero(state->co);
    QVI_v3_zero(state->vel);
    for (int w = 0; w < totparent; w++) {
      QVI_v3_madd(state->co, state->co, keys[w].co, cpa->w[w]);
      QVI_v3_madd(state->vel, state->vel, keys[w].vel, cpa->w[w]);
    }
  }
  else {
    QKE_particle_child_offset(cpa, state, &keys[0], part->childflat, part->childrad);
  }
  // Runs once the base position is known, since it reshapes that position relative to the first
  // parent's key.
  QKE_particle_child_modifiers(sim, &ptex, &keys[0], keys[0].rot, cpa, orco, hairmat, state, t);

  if (vel) {
    /* The direction of the path at t, with the interpolated speed. */
    const float speed = QVI_v3_length(state->vel);
    ParticleKey other = {};
    // Looking back needs a t of at least 0.001: a smaller one would give a negative time, which
    // would be read as a frame. At t = 0 the comparison point is 0.001 ahead, and the subtraction
    // is swapped so that the result still points forward.
    const bool before = t >= 0.001f;
    other.time = before ? t - 0.001f : t + 0.001f;
    // Passing 0 for vel ends the recursion: the neighbouring point does not look for a direction
    // of its own.
    QKE_particle_on_path(sim, p, &other, 0);
    if (before) {
      QVI_v3_sub(state->vel, state->co, other.co);
    }
    else {
      QVI_v3_sub(state->vel, other.co, state->co);
    }
    QVI_v3_normalize(state->vel);
    QVI_v3_scale(state->vel, state->vel, speed);
  }
  state->time = entry_time;
}

void QKE_particle_on_path(ParticleSimContext *sim, int p, ParticleKey *state, int vel)
{
  ParticleSystem *psys = sim->psys;
  if (!psys || !psys->part || !psys->particles || p < 0) {
    return;
  }
  // A copy, so that filling in the modifier does not change the caller's context.
  ParticleSimContext local = *sim;
  if (!local.psmd && local.ob) {
    local.psmd = QKE_particlesystem_modifier(local.ob, psys);
  }
  const float time = state->time;
  if (p < psys->totpart) {
    particle_on_path(&local, p, state);
  }
  else if (psys->totchild > 0 && psys->child && p - psys->totpart < psys->totchild) {
    child_on_path(&local, p, state, vel);
  }
  state->time = time;
}

// Returns 1 when the key was filled in and 0 when the particle does not exist or is not to be
// shown. A nonzero always skips the tests on birth and death but not the range checks.
int QKE_particle_state_at(ParticleSimContext *sim, int p, ParticleKey *state, int always)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys ? psys->part : nullptr;
  if (!part || p < 0 || !psys->particles) {
    return 0;
  }
  ParticleSimContext local = *sim;
  if (!local.psmd && local.ob) {
    local.psmd = QKE_particlesystem_modifier(local.ob, psys);
  }
  const float T = state->time > 0.0f ?
                      state->time :
                      (local.scene ? QKE_scene_frame_to_time(local.scene, nullptr,
                                                             float(local.scene->r.cfra), 0.0f) :
                                     0.0f);
  const ChildParticle *cpa = nullptr;
  int parent = p;
  if (p >= psys->totpart) {
    if (psys->totchild <= 0 || !psys->child || p - psys->totpart >= psys->totchild) {
      return 0;
    }
    cpa = &psys->child[p - psys->totpart];
    if (QKE_particle_is_face_child(part)) {
      // Face children have no single parent whose simulated state could be used, so they are found
      // only through keyed paths.
      if (!(psys->flag & PSYS_KEYED)) {
        return 0;
      }
      const float life_t = QKE_particle_child_lifetime(psys, cpa, T, nullptr, nullptr);
      if (!always && ((life_t < 0.0f && !(part->flag & PART_UNBORN)) ||
                      (life_t > 1.0f && !(part->flag & PART_DIED)))) {
        return 0;
      }
      const float r23 = QKE_particle_child_random(psys, p, 23);
      const float r24 = QKE_particle_child_random(psys, p, 24);
      const float life = part->lifetime * r24;
      // The child's birth and lifespan are drawn from its own randoms. With sta 1, end 101 and r23
      // 0.5 it is born at 51; with lifetime 50 and r24 0.8 it lives 40 frames, so frame 71 gives
      // 0.5. A lifespan of zero gives the start of the path.
      state->time = life != 0.0f ? (T - (part->sta + (part->end - part->sta) * r23)) / life : 0.0f;
      QKE_particle_on_path(&local, p, state, 1);
      return 1;
    }
    parent = cpa->parent;
    if (parent < 0 || parent >= psys->totpart) {
      return 0;
    }
  }
  const ParticleData *pa = &psys->particles[parent];
  if (!always) {
    if ((pa->alive == PARS_UNBORN && !(part->flag & PART_UNBORN)) ||
        (pa->alive == PARS_DEAD && !(part->flag & PART_DIED))) {
      return 0;
    }
  }
  /* An entry time at or before 0 asks for the current frame, here as everywhere above. */
  const float requested = std::min(T, pa->dietime);
  state->time = requested;

  if (psys->flag & PSYS_KEYED) {
    // The minus sign marks the value as a frame rather than a fraction of the path.
    state->time = -T;
    QKE_particle_on_path(&local, p, state, 1);
    return 1;
  }

  // Fetched after the returns above, so that the one release at the end covers each way out from
  // here.
  Object *lattice = QKE_particle_lattice_object(local.scene, local.ob, psys);
  if (cpa) {
    // The child is placed around the parent's stored state; kink and then clump shift it from
    // there, both at the parent's life fraction t.
    QKE_particle_child_offset(cpa, state, &pa->state, part->childflat, part->childrad);
    const float t = pa->lifetime != 0.0f ?
                        std::clamp((T - pa->time) / pa->lifetime, 0.0f, 1.0f) :
                        0.0f;
    if (part->kink) {
      QKE_particle_kink(state, &pa->state, pa->state.rot, t, part->kink_freq, part->kink_shape,
                        part->kink_amp, part->kink, part->kink_axis,
                        local.ob ? local.ob->obmat : nullptr);
    }
    QKE_particle_clump(state, &pa->state, t, part->clumpfac, part->clumppow, 1.0f);
  }
  else {
    state_between_frames(pa, part, requested, scene_fps(local.scene), state);
  }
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
