/*
 * Advances one particle by one step. Forces and impulses are gathered, an integrator turns them
 * into a new position and velocity in pa->state, and a separate routine turns angular velocity
 * into a new orientation. In spin mode QKE_particle_rotate compares prev_state.vel with state.vel,
 * so the new velocity must already be in place when it runs. Both routines take the step length as
 * pa_dfra times the time step, so a particle can cover just a fraction of a step.
 */
#include "QKE_particle_dynamics.h"

#include <cmath>

#include "QKE_effectors.h"
#include "QKE_particle_system.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"

#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

// RK4 blends its four slopes as 1/6 + 1/3 + 1/3 + 1/6 = 1, so the two middle stages count double.
static constexpr float RK4_SIXTH = 0.16666667f;
static constexpr float RK4_THIRD = 0.33333334f;

void QKE_particle_forces_apply(ParticleSimContext *sim, int p, float pa_dfra, float cfra)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  ParticleData *pa = &psys->particles[p];
  const float dtime = pa_dfra * QKE_particle_time_step(psys);
  const bool hair = part->type == PART_HAIR;
  // For hair, missing effector weights also count as blocked. Blocking turns off both effectors
  // and gravity, while drag and Brownian force still act.
  const bool hair_blocked = hair && !(part->effector_weights &&
                                      (part->effector_weights->flag & 0x1));

  QVI_v3_copy(pa->state.ave, pa->prev_state.ave);
  // Kept because Verlet overwrites state.co and then derives the velocity from the distance
  // actually moved.
  float oldpos[3];
  QVI_v3_copy(oldpos, pa->state.co);

  float mass = part->mass;
  if (part->flag & PART_SIZEMASS) {
    mass *= pa->size;
  }
  const int steps = part->integrator == PART_INT_MIDPOINT ? 2 :
                    part->integrator == PART_INT_RK4      ? 4 :
                                                            1;
  // keys[0] is the start state and keys[i] the predicted state at stage i. Multi-stage integrators
  // measure each stage from keys[0], so pa->state is written only in their last stage.
  ParticleKey keys[4] = {};
  QKE_particle_key_copy(&keys[0], &pa->state, 1);
  float dx[4][3] = {}, dv[4][3] = {};

  for (int i = 0; i < steps; i++) {
    float force[3] = {0.0f, 0.0f, 0.0f}, impulse[3] = {0.0f, 0.0f, 0.0f};
    ParticleKey *key = &keys[i];

    if (!hair_blocked) {
      EffectorQueryPoint point;
      QKE_effector_point_from_particle(sim, pa, key, &point);
      QKE_effectors_apply(psys->effectors, sim->colliders, part->effector_weights, &point, force,
                          impulse);
    }
    if (part->dragfac != 0.0f) {
      // Quadratic drag against the motion: dragfac 0.5, size 2 and speed 3 give a force of 0.5 * 4
      // * 3 * 3 = 18.
      QVI_v3_madd(force, force, key->vel,
                  -part->dragfac * pa->size * pa->size * QVI_v3_length(key->vel));
    }
    if (part->brownfac != 0.0f) {
      for (int k = 0; k < 3; k++) {
        // Each axis gets a fresh value within half of brownfac either way, drawn again at each
        // stage, so an RK4 step takes twelve numbers from the global generator.
        force[k] += (QVI_rand_global_float() - 0.5f) * part->brownfac;
      }
    }
    // From here on force holds an acceleration. Gravity is added after the division so that it
    // doesn't depend on mass.
    QVI_v3_scale(force, force, 1.0f / mass);
    if (QKE_particle_uses_gravity(sim->scene, psys) && !hair_blocked) {
      QVI_v3_madd(force, force, sim->scene->physics_settings.gravity,
                  part->effector_weights->global_gravity);
    }
    // An impulse changes velocity directly, without mass or dtime, and must be added before the
    // integrator reads this key.
    QVI_v3_add(key->vel, key->vel, impulse);

    ParticleKey *state = &pa->state;
    switch (part->integrator) {
      case PART_INT_EULER:
        QVI_v3_madd(state->co, keys[0].co, keys[0].vel, dtime);
        QVI_v3_madd(state->vel, keys[0].vel, force, dtime);
        break;
      case PART_INT_MIDPOINT:
        if (i == 0) {
          QVI_v3_madd(keys[1].co, keys[0].co, keys[0].vel, dtime * 0.5f);
          QVI_v3_madd(keys[1].vel, keys[0].vel, force, dtime * 0.5f);
          keys[1].time = keys[0].time;
        } else {
          // Both slopes come from the half-way state but are applied from the start. From rest
          // with acceleration 10 and dtime 1, keys[1].vel is 5, so the particle moves 5 and ends
          // at speed 10.
          QVI_v3_madd(state->co, keys[0].co, keys[1].vel, dtime);
          QVI_v3_madd(state->vel, keys[0].vel, force, dtime);
        }
        break;
      case PART_INT_RK4:
        switch (i) {
          case 0:
          case 1:
          case 2: {
            /* dx_i from the velocity at stage i, dv_i from its force; the next stage sits half
             * way (the last a whole step) along both. */
            if (i == 0) {
              QVI_v3_scale(dx[0], keys[0].vel, dtime);
            } else {
              QVI_v3_madd(dx[i], keys[0].vel, dv[i - 1], 0.5f);
              QVI_v3_scale(dx[i], dx[i], dtime);
            }
            QVI_v3_scale(dv[i], force, dtime);
            const float f = i == 2 ? 1.0f : 0.5f;
            QVI_v3_madd(keys[i + 1].co, keys[0].co, dx[i], f);
            QVI_v3_madd(keys[i + 1].vel, keys[0].vel, dv[i], f);
            keys[i + 1].time = keys[0].time;
            break;
          }
          default:
            // The last slope uses all of dv[2]. From rest with constant acceleration 6 and dtime
            // 1, the dx values are 0, 3, 3 and 6, which blend to 3, the exact distance.
            QVI_v3_add(dx[3], keys[0].vel, dv[2]);
            QVI_v3_scale(dx[3], dx[3], dtime);
            QVI_v3_scale(dv[3], force, dtime);
            QVI_v3_copy(state->co, keys[0].co);
            QVI_v3_madd(state->co, state->co, dx[0], RK4_SIXTH);
            QVI_v3_madd(state->co, state->co, dx[1], RK4_THIRD);
            QVI_v3_madd(state->co, state->co, dx[2], RK4_THIRD);
            QVI_v3_madd(state->co, state->co, dx[3], RK4_SIXTH);
            QVI_v3_copy(state->vel, keys[0].vel);
            QVI_v3_madd(state->vel, state->vel, dv[0], RK4_SIXTH);
            QVI_v3_madd(state->vel, state->vel, dv[1], RK4_THIRD);
            QVI_v3_madd(state->vel, state->vel, dv[2], RK4_THIRD);
            QVI_v3_madd(state->vel, state->vel, dv[3], RK4_SIXTH);
            break;
        }
        break;
      case PART_INT_VERLET:
        // Velocity is updated first, and the position then moves with the new velocity, unlike the
        // Euler case.
        QVI_v3_madd(state->vel, state->vel, force, dtime);
        QVI_v3_madd(state->co, state->co, state->vel, dtime);
        /* A zero-length step keeps the velocity rather than dividing by zero. */
        if (dtime != 0.0f) {
          QVI_v3_sub(state->vel, state->co, oldpos);
          QVI_v3_scale(state->vel, state->vel, 1.0f / dtime);
        }
        break;
    }
  }

  if (part->dampfac != 0.0f) {
    // Damping is applied once per call and isn't scaled by dtime: 0.1 keeps 90% of the velocity
    // however short the step.
    QVI_v3_scale(pa->state.vel, pa->state.vel, 1.0f - part->dampfac);
  }
  QVI_v3_copy(pa->state.ave, keys[0].ave);
  /* Curve guides take the particle over here once they exist; nothing moves it yet. */
  (void)cfra;
}

void QKE_particle_rotate(ParticleData *pa, const ParticleSettings *part, float pa_dfra,
                         float timestep)
{
  const float dtime = pa_dfra * timestep;
  float rot1[4], rot2[4];
  QVI_quat_identity(rot1);

  if (!(part->flag & PART_ROT_DYN) && part->avemode == PART_AVE_SPIN) {
    const float len1 = QVI_v3_length(pa->prev_state.vel);
    const float len2 = QVI_v3_length(pa->state.vel);
    // Without a direction at both ends there is no turn to measure, so the spin is cleared.
    if (len1 == 0.0f || len2 == 0.0f) {
      QVI_v3_zero(pa->state.ave);
    } else {
      QVI_v3_cross(pa->state.ave, pa->prev_state.vel, pa->state.vel);
      QVI_v3_normalize(pa->state.ave);
      // Rounding can push the cosine just past 1 or -1, where acos would give NaN, hence the two
      // explicit ends. The angle is stored as a rate: a quarter turn over dtime 0.5 becomes pi per
      // unit of time, and multiplying by dtime below restores the quarter turn.
      const float cosine = QVI_v3_dot(pa->prev_state.vel, pa->state.vel) / (len1 * len2);
      const float angle = cosine <= -1.0f ? float(M_PI) :
                          cosine >= 1.0f  ? 0.0f :
                                            std::acos(cosine);
      QVI_v3_scale(pa->state.ave, pa->state.ave, angle / dtime);
    }
    QVI_axis_angle_to_quat(rot1, pa->state.vel, dtime * part->avefac);
  }

  float axis[3];
  // The length of ave is the turning rate and its direction the axis. A zero vector has no axis,
  // so it gives no turn.
  const float rotfac = QVI_v3_normalize_to(axis, pa->state.ave);
  if (rotfac == 0.0f) {
    QVI_quat_identity(rot2);
  } else {
    QVI_axis_angle_to_quat(rot2, axis, rotfac * dtime);
  }
  float tmp[4];
  QVI_quat_mul(tmp, rot2, pa->prev_state.rot);
  QVI_quat_mul(pa->state.rot, rot1, tmp);
  // Renormalising each step stops rounding errors in the products from building up in the stored
  // rotation.
  QVI_quat_normalize(pa->state.rot);
}
