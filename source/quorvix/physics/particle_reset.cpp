/*
 * Gives particles their state at birth: place, velocity, rotation, spin and whether they are
 * unborn, alive or dead. QKE_particles_reset_all runs QKE_particle_reset over a range, which
 * starts either from the emitter's surface or from a particle of another system, then adds up the
 * velocity parts and derives the rotation from the result. Boids leave early with a state of their
 * own. Random values come from the system's table by particle index, so a reset with the same
 * table draws the same numbers again.
 */
#include "QKE_particle_birth.h"
#include "QKE_particle_state.h"
#include "QKE_particle_texture.h"

#include "QKE_DerivedMesh.h"
#include "QKE_material.h"
#include "QKE_particle.h"
#include "QKE_animsys.h"
#include "QKE_object_transform.h"
#include "QKE_particle_distribute.h"
#include "QKE_particle_emitter.h"
#include "QVI_math_rotation.h"

#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

#include <cmath>

namespace {

float dot3(const float a[3], const float b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

/* Vectors too short to have a direction become zero. */
void normalize3(float v[3])
{
  // d is the squared length, so the limit corresponds to a length of about 3e-18.
  const float d = dot3(v, v);
  const float s = d > 1e-35f ? 1.0f / std::sqrt(d) : 0.0f;
  v[0] *= s;
  v[1] *= s;
  v[2] *= s;
}

// Vectors multiply from the left, so the rows of m are the axes. Row 3, the translation, is left
// out, which suits directions; mul_point adds it.
void mul_dir(const float m[4][4], float v[3])
{
  const float x = v[0], y = v[1], z = v[2];
  for (int k = 0; k < 3; k++) {
    v[k] = m[0][k] * x + m[1][k] * y + m[2][k] * z;
  }
}

void mul_point(const float m[4][4], float v[3])
{
  mul_dir(m, v);
  for (int k = 0; k < 3; k++) {
    v[k] += m[3][k];
  }
}

float frand_at(const ParticleSystem *psys, int i)
{
  // Indices wrap at 1024, so 1030 reads entry 6. Without a table, 0.5 turns into 0 in the -1..1
  // ranges built from it, which means no random push.
  return psys->frand ? psys->frand[i % 1024] : 0.5f;
}

/* The source particle's state at this particle's birth; all zero without one. */
void source_particle_state(Scene *scene, Object *ob, ParticleSystem *psys, ParticleData *pa,
                           ParticleKey *state)
{
  ParticleSystem *source = ob ? QKE_particle_emission_source(ob, psys) : nullptr;
  // On these early returns state keeps what the caller put in. A system is refused as its own
  // source.
  if (!source || source == psys || !source->particles || pa->num < 0 ||
      pa->num >= source->totpart) {
    return;
  }
  Object *source_ob = psys->target_ob ? psys->target_ob : ob;
  // Set before the call, because it tells which moment of the source particle is wanted.
  state->time = pa->time;
  QKE_particle_state_get(scene, source_ob, source, pa->num, state, 1);
}

/* A boid starts at rest, heading along the emitter's surface away from its random direction. */
void boid_birth_state(Scene *scene, Object *ob, const ParticleSettings *part, ParticleData *pa,
                      const float loc[3], const float nor[3], const float r_vel[3])
{
  BoidParticle *bpa = pa->boid;
  for (int k = 0; k < 3; k++) {
    pa->state.co[k] = loc[k];
    pa->state.vel[k] = 0.0f;
  }
  bpa->gravity[0] = bpa->gravity[1] = 0.0f;
  // Down with length 1 is the fallback when scene gravity is off or has no Z part; otherwise only
  // its Z part is taken over.
  bpa->gravity[2] = -1.0f;
  if (scene && (scene->physics_settings.flag & PHYS_GLOBAL_GRAVITY) &&
      scene->physics_settings.gravity[2] != 0.0f) {
    bpa->gravity[2] = scene->physics_settings.gravity[2];
  }
  float *ave = pa->state.ave;
  if (std::fabs(nor[2]) == 1.0f && ob) {
    /* A flat emitter gives no heading of its own: outward from the object's origin. */
    for (int k = 0; k < 3; k++) {
      ave[k] = loc[k] - ob->obmat[3][k];
    }
    normalize3(ave);
  }
  else {
    for (int k = 0; k < 3; k++) {
      ave[k] = nor[k];
    }
  }
  const float d = dot3(r_vel, ave);
  float mat[3][3];
  for (int k = 0; k < 3; k++) {
    mat[0][k] = ave[k] - d * ave[k];
    mat[2][k] = -r_vel[k];
  }
  normalize3(mat[0]);
  normalize3(mat[2]);
  // Cross product of rows 2 and 0, which supplies the remaining axis.
  mat[1][0] = mat[2][1] * mat[0][2] - mat[2][2] * mat[0][1];
  mat[1][1] = mat[2][2] * mat[0][0] - mat[2][0] * mat[0][2];
  mat[1][2] = mat[2][0] * mat[0][1] - mat[2][1] * mat[0][0];
  QVI_m3_to_quat(pa->state.rot, mat);
  const BoidSettings *boids = part->boids;
  bpa->data.health = boids ? boids->health : 0.0f;
  bpa->data.acc[0] = bpa->data.acc[1] = bpa->data.acc[2] = 0.0f;
  const BoidState *first = boids ? static_cast<const BoidState *>(boids->states.first) : nullptr;
  // Starts in the first state of the settings, or with id 0 if there is none.
  bpa->data.state_id = short(first ? first->id : 0);
  bpa->data.mode = BOID_MODE_AIR;
}

}  // namespace

// pa must point into psys->particles, since its index is taken from the pointer difference. The
// old state and prev_state are read for the velocity before being replaced.
void QKE_particle_reset(Scene *scene, Object *ob, ParticleSystem *psys, ParticleData *pa,
                        float dtime, float cfra)
{
  const ParticleSettings *part = psys->part;
  const int p = int(pa - psys->particles);
  float r_vel[3], r_ave[3], r_rot[4];
  for (int k = 0; k < 3; k++) {
    // Table values of 0..1 become -1..1. Each quantity has its own offset from the index, so
    // velocity, spin, rotation and phase read different entries for one particle.
    r_vel[k] = 2.0f * (frand_at(psys, p + 10 + k) - 0.5f);
    r_ave[k] = 2.0f * (frand_at(psys, p + 13 + k) - 0.5f);
  }
  for (int k = 0; k < 4; k++) {
    r_rot[k] = 2.0f * (frand_at(psys, p + 16 + k) - 0.5f);
  }
  QVI_quat_normalize(r_rot);
  const float r_phase = frand_at(psys, p + 20);

  float loc[3] = {0, 0, 0}, nor[3] = {0, 0, 0}, utan[3] = {0, 0, 0}, vtan[3] = {0, 0, 0};
  float p_vel[3] = {0, 0, 0};
  ParticleSystemModifierData *psmd = ob ? QKE_particlesystem_modifier(ob, psys) : nullptr;
  const bool tangents = part->tanfac != 0.0f;
  ParticleTextureFactors ptex = {};
  // Neutral value for the case where no texture is read, as when a particle is the source.
  ptex.ivel = 1.0f;
  static const float unit[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  // Points into the object instead of copying, so the transform evaluated below for the birth time
  // is picked up by the later steps.
  const float(*obmat)[4] = ob ? ob->obmat : unit;

  if (part->from == PART_FROM_PARTICLE) {
    /* Born where the source particle is at this particle's birth, leaving across its path. */
    ParticleKey source = {};
    source.rot[0] = 1.0f;
    source_particle_state(scene, ob, psys, pa, &source);
    for (int k = 0; k < 3; k++) {
      loc[k] = source.co[k];
      // The source's velocity stands in for the normal and keeps its length, so a normfac of 1
      // passes on the full source velocity.
      nor[k] = source.vel[k];
    }
    float dir[3] = {source.vel[0], source.vel[1], source.vel[2]};
    const float speed = std::sqrt(dot3(dir, dir));
    normalize3(dir);
    const float along = dot3(r_vel, dir);
    for (int k = 0; k < 3; k++) {
      // Takes out the part along the path. A random (1, 0.5, 0) on a path along X leaves (0, 0.5,
      // 0), which at a speed of 3 becomes (0, 3, 0).
      p_vel[k] = r_vel[k] - along * dir[k];
    }
    normalize3(p_vel);
    for (int k = 0; k < 3; k++) {
      p_vel[k] *= speed;
      pa->fuv[k] = loc[k];
    }
  }
  else {
    /* Born within this step: the emitter where it was at the exact birth time. */
    if (part->type != PART_HAIR && scene && ob && cfra > pa->time && pa->time >= psys->cfra) {
      // Without this, a fast emitter would release all births of a step from a single place
      // instead of spreading them along its way.
      QKE_animsys_eval_animdata(&ob->id, ob->adt, pa->time, ADT_RECALC_ANIM);
      QKE_object_evaluate_transform_at_time(scene, ob, pa->time);
    }
    QKE_particle_on_emitter(psmd, part->from, pa->num, pa->num_dmcache, pa->fuv, pa->foffset, loc,
                            nor, tangents ? utan : nullptr, tangents ? vtan : nullptr, nullptr,
                            nullptr);
    QKE_particle_texture_get(scene, ob, psys, ob ? QKE_object_material_get(ob, part->omat) : nullptr,
                             pa, &ptex, PARTICLE_TEXMAP_IVEL);
    mul_point(obmat, loc);
    mul_dir(obmat, nor);
    normalize3(nor);
    if (tangents) {
      // The phase counts half turns: 0 gives -vtan, 0.5 gives -utan.
      const float c = -std::cos(float(M_PI) * part->tanphase);
      const float s = -std::sin(float(M_PI) * part->tanphase);
      for (int k = 0; k < 3; k++) {
        vtan[k] = vtan[k] * c + s * utan[k];
      }
      mul_dir(obmat, vtan);
      // Removing the part along the normal keeps the tangent in the surface, so that tanfac and
      // normfac stay independent.
      const float d = dot3(vtan, nor);
      for (int k = 0; k < 3; k++) {
        vtan[k] -= d * nor[k];
      }
      normalize3(vtan);
    }
    if (part->randfac != 0.0f) {
      // Turned with the object, so the random directions follow a rotating emitter; normalizing
      // removes the object's scale.
      mul_dir(obmat, r_vel);
      normalize3(r_vel);
    }
    if (part->avemode == PART_AVE_RAND) {
      mul_dir(obmat, r_ave);
      normalize3(r_ave);
    }
    if (part->randrotfac != 0.0f) {
      float obrot[4], tmp[4];
      QVI_m4_to_quat(obrot, obmat);
      QVI_quat_mul(tmp, r_rot, obrot);
      for (int k = 0; k < 4; k++) {
        r_rot[k] = tmp[k];
      }
    }
  }

  // Boids skip the velocity and rotation steps below, so lifetime, status and time have to be set
  // here as well.
  if (part->phystype == PART_PHYS_BOIDS && pa->boid) {
    boid_birth_state(scene, ob, part, pa, loc, nor, r_vel);
    pa->dietime = pa->time + pa->lifetime;
    pa->alive = cfra < pa->time ? PARS_UNBORN : (cfra >= pa->dietime ? PARS_DEAD : PARS_ALIVE);
    pa->state.time = cfra;
    return;
  }

  float vel[3] = {0, 0, 0};
  if (dtime > 0.0f) {
    for (int k = 0; k < 3; k++) {
      vel[k] = pa->state.vel[k] - pa->prev_state.vel[k];
    }
  }
  // Replaces the value above with the emitter's movement. The old state.co must still be in place
  // here: a move of 2 with obfac 0.5 and a dtime of 0.04 gives 25.
  if (dtime != 0.0f && part->obfac != 0.0f) {
    for (int k = 0; k < 3; k++) {
      vel[k] = (loc[k] - pa->state.co[k]) * part->obfac / dtime;
    }
  }
  for (int k = 0; k < 3; k++) {
    vel[k] += part->normfac * nor[k];
    if (psmd) {
      vel[k] += part->tanfac * vtan[k];
    }
    vel[k] += part->randfac * r_vel[k];
    vel[k] += part->partfac * p_vel[k];
  }
  for (int axis = 0; axis < 3; axis++) {
    if (part->ob_vel[axis] != 0.0f) {
      float row[3] = {obmat[axis][0], obmat[axis][1], obmat[axis][2]};
      // Only the direction of the object's axis counts: with ob_vel 3, an axis scaled by 5 still
      // adds 3.
      normalize3(row);
      for (int k = 0; k < 3; k++) {
        vel[k] += part->ob_vel[axis] * row[k];
      }
    }
  }
  for (int k = 0; k < 3; k++) {
    // Applied after all parts are summed, so the texture scales the whole starting velocity,
    // emitter movement included.
    vel[k] *= ptex.ivel;
    pa->state.vel[k] = vel[k];
    pa->state.co[k] = loc[k];
  }
  pa->state.rot[0] = 1.0f;
  pa->state.rot[1] = pa->state.rot[2] = pa->state.rot[3] = 0.0f;

  if (part->rotmode != 0) {
    float dir[3] = {0, 0, 0};
    switch (part->rotmode) {
      case PART_ROT_NOR:
        dir[0] = nor[0], dir[1] = nor[1], dir[2] = nor[2];
        break;
      case PART_ROT_VEL:
        dir[0] = vel[0], dir[1] = vel[1], dir[2] = vel[2];
        break;
      case 3:
      case 4:
      case 5:
        // Modes 3 to 5 are the world axes X, Y and Z.
        dir[part->rotmode - 3] = 1.0f;
        break;
      case 6:
      case 7:
      case 8:
        for (int k = 0; k < 3; k++) {
          // Modes 6 to 8 are the object's own axes: 7 takes row 1, its Y axis.
          dir[k] = obmat[part->rotmode - 6][k];
        }
        break;
      default:
        break;
    }
    const float neg[3] = {-dir[0], -dir[1], -dir[2]};
    float q2[4], base[4];
    QVI_quat_from_direction(q2, neg, 0, 2);
    if (part->randrotfac != 0.0f) {
      // Blends from the chosen direction towards the random rotation: 0 would leave the first, 1
      // gives the second.
      QVI_quat_slerp(base, q2, r_rot, part->randrotfac);
    }
    else {
      for (int k = 0; k < 4; k++) {
        base[k] = q2[k];
      }
    }
    float phase = part->phasefac;
    if (part->randphasefac != 0.0f) {
      // The phase counts half turns as well: a randphasefac of 0.5 and a random 0.4 add 0.2, or 36
      // degrees about X.
      phase += part->randphasefac * r_phase;
    }
    const float xaxis[3] = {1.0f, 0.0f, 0.0f};
    float qphase[4];
    QVI_axis_angle_to_quat(qphase, xaxis, phase * 3.1415927f);
    QVI_quat_mul(pa->state.rot, base, qphase);
  }

  pa->state.ave[0] = pa->state.ave[1] = pa->state.ave[2] = 0.0f;
  if (part->avemode == PART_AVE_SPIN || part->avemode == PART_AVE_RAND) {
    const float *src = part->avemode == PART_AVE_SPIN ? vel : r_ave;
    for (int k = 0; k < 3; k++) {
      pa->state.ave[k] = src[k];
    }
    // The source gives only the axis and avefac the speed; a particle at rest therefore gets no
    // spin in spin mode.
    normalize3(pa->state.ave);
    for (int k = 0; k < 3; k++) {
      pa->state.ave[k] *= part->avefac;
    }
  }

  pa->dietime = pa->time + pa->lifetime;
  // The end is exclusive: born at 10 with a lifetime of 50, a particle is unborn at 9, alive from
  // 10 and dead from 60.
  pa->alive = cfra < pa->time ? PARS_UNBORN : (cfra >= pa->dietime ? PARS_DEAD : PARS_ALIVE);
  pa->state.time = cfra;
}

void QKE_particles_reset_all(int from, Scene *scene, Object *ob, ParticleSystem *psys, float dtime,
                             float cfra)
{
  if (!psys || !psys->part || !psys->particles) {
    return;
  }
  // A negative start means all particles; those before the start keep their state, and a start at
  // or past the end resets none.
  for (int p = from < 0 ? 0 : from; p < psys->totpart; p++) {
    QKE_particle_reset(scene, ob, psys, psys->particles + p, dtime, cfra);
  }
}
