/* The boid brain (pick the state and ask its rules, decide on lift-off and jumps) and body (turn
 * and accelerate within the limits, add fields, integrate, and move between flying, falling,
 * walking and climbing). */
#include "QKE_boids.h"

#include <algorithm>
#include <cmath>

#include "QKE_effectors.h"
#include "QKE_modifier.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_system.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

// Steers one boid per call in two phases that share the step context: QKE_boid_decide fills
// wanted_co and wanted_speed from the rules of the boid's state, then QKE_boid_integrate turns
// them into acceleration, motion, a new mode and a rotation. Decide has to run first, since
// integrate reads the wish and the goal from the context. Both start from prev_state; integrate
// writes the result to state. The mode in the boid's data carries over between steps and selects
// whether gravity or the wish drives the boid and how the ground is treated.
static float boid_gravity_z(const BoidStepContext *bbd)
{
  const Scene *scene = bbd->sim->scene;
  return scene ? scene->physics_settings.gravity[2] : 0.0f;
}

/* a minus its projection on b (a when b is zero). */
static void boid_reject(float out[3], const float a[3], const float b[3])
{
  // For a = (1,1,0) and b = (2,0,0) the factor is 2/4, so (1,0,0) is taken away and (0,1,0) is
  // left; b need not be unit length.
  const float len_sq = QVI_v3_len_sq(b);
  if (len_sq == 0.0f) {
    QVI_v3_copy(out, a);
    return;
  }
  QVI_v3_madd(out, a, b, -QVI_v3_dot(a, b) / len_sq);
}

/* Unit x, y of v dotted: the 2-D heading agreement. */
static float boid_dot_xy(const float a[3], const float b[3])
{
  float a2[2] = {a[0], a[1]}, b2[2] = {b[0], b[1]};
  QVI_v2_normalize(a2);
  QVI_v2_normalize(b2);
  return a2[0] * b2[0] + a2[1] * b2[1];
}

static BoidState *boid_state_of(BoidSettings *boids, BoidParticle *bpa)
{
  for (BoidState *state = static_cast<BoidState *>(boids->states.first); state;
       state = state->next) {
    if (state->id == bpa->data.state_id) {
      return state;
    }
  }
  // An id that matches no state falls back to the first state and is stored, so later steps find
  // it directly. Null comes back only when there are no states.
  BoidState *first = static_cast<BoidState *>(boids->states.first);
  if (first) {
    bpa->data.state_id = short(first->id);
  }
  return first;
}

// Positive on the side the normal points to and negative behind the plane; it is a true distance
// only for a unit normal.
float QKE_boid_goal_signed_distance(const float goal_nor[3], const float co[3],
                                    const float goal_co[3])
{
  float d[3];
  QVI_v3_sub(d, co, goal_co);
  return QVI_v3_dot(goal_nor, d);
}

void QKE_boid_decide(BoidStepContext *bbd, int p, ParticleData *pa)
{
  BoidSettings *boids = bbd->part->boids;
  BoidParticle *bpa = pa->boid;
  if (!boids || !bpa) {
    return;
  }
  BoidState *state = boid_state_of(boids, bpa);
  if (!state) {
    return;
  }
  // A boid without health is marked dying before the wish is cleared or any rule runs.
  if (bpa->data.health <= 0.0f) {
    pa->alive = PARS_DYING;
    return;
  }
  QVI_v3_zero(bbd->wanted_co);
  bbd->wanted_speed = 0.0f;
  /* Every boid and frame has its own repeatable sequence. */
  QVI_rand_global_seed(unsigned(p) + unsigned(bbd->sim->psys->seed));
  // This draw depends on the boid and the system's seed but not on the frame, so the random rule
  // choice below stays the same from frame to frame. The reseeding after it adds the whole frame
  // number; subframes of one frame share a sequence.
  const int rand = QVI_rand_global_int();
  QVI_rand_global_seed(unsigned(rand) + unsigned(int(bbd->cfra)));

  BoidValues val;
  QKE_boid_values_get(boids, pa, &val);

  switch (state->ruleset_type) {
    case 0:
      // List order is priority: the first rule that reports it applied ends the search.
      for (BoidRule *rule = static_cast<BoidRule *>(state->rules.first); rule; rule = rule->next) {
        if (QKE_boid_rule_apply(bbd, rule, &val, pa, state->rule_fuzziness)) {
          break;
        }
      }
      break;
    case 1: {
      const int count = QVI_list_count(&state->rules);
      /* A state without rules applies none. */
      if (count > 0) {
        // The unsigned remainder keeps the index in range even for a negative draw; a draw of 10
        // with 3 rules picks index 1.
        const int index = int(unsigned(rand) % unsigned(count));
        BoidRule *rule = static_cast<BoidRule *>(QVI_list_link_at(&state->rules, index));
        if (rule) {
          QKE_boid_rule_apply(bbd, rule, &val, pa, -1.0f);
        }
      }
      break;
    }
    case 2: {
      float wanted_co[3] = {0, 0, 0}, wanted_speed = 0.0f;
      int n = 0;
      for (BoidRule *rule = static_cast<BoidRule *>(state->rules.first); rule; rule = rule->next) {
        if (QKE_boid_rule_apply(bbd, rule, &val, pa, -1.0f)) {
          QVI_v3_add(wanted_co, wanted_co, bbd->wanted_co);
          wanted_speed += bbd->wanted_speed;
          n++;
          // The wish is cleared after each rule that applied, so its share is not added again with
          // the next one.
          QVI_v3_zero(bbd->wanted_co);
          bbd->wanted_speed = 0.0f;
        }
      }
      if (n > 1) {
        QVI_v3_scale(wanted_co, wanted_co, 1.0f / float(n));
        wanted_speed /= float(n);
      }
      // When no rule applied, the sums are still zero and the boid wishes to stand still.
      QVI_v3_copy(bbd->wanted_co, wanted_co);
      bbd->wanted_speed = wanted_speed;
      break;
    }
    default:
      break;
  }

  if (bpa->data.mode != BOID_MODE_LAND) {
    return;
  }
  // Fuzziness loosens the heading test below: at 0 the agreement must exceed 0.95, about 18
  // degrees, while at 0.5 it must exceed 0.63, about 51 degrees.
  const float mul = 1.0f + state->rule_fuzziness;
  const float *ave = pa->prev_state.ave, *vel = pa->prev_state.vel;
  if ((boids->options & BOID_ALLOW_FLIGHT) && bbd->wanted_co[2] > 0.0f) {
    // Lift-off waits until the boid already faces the wanted direction; until then it stays on
    // land and keeps turning.
    if (boid_dot_xy(ave, bbd->wanted_co) > 0.95f / mul) {
      bpa->data.mode = BOID_MODE_LIFTOFF;
    }
  }
  else if (val.jump_speed > 0.0f && bbd->wanted_co[2] > 0.0f) {
    const float cur_v = sqrtf(vel[0] * vel[0] + vel[1] * vel[1]);
    if (!(boid_dot_xy(ave, bbd->wanted_co) > 0.95f / mul) || cur_v <= state->rule_fuzziness) {
      return;
    }
    // Ballistic take-off: z_v is the upward speed that just reaches the wanted height, and
    // ground_v covers the wanted horizontal distance in the time that takes. With gravity -10 and
    // a height of 5, z_v is 10, the rise lasts one second and ground_v equals the distance.
    // Gravity that does not point down gives 0 for both.
    const float gz = boid_gravity_z(bbd);
    const float wz = bbd->wanted_co[2];
    const float zarg = -2.0f * gz * wz;
    const float z_v = zarg > 0.0f ? sqrtf(zarg) : 0.0f;
    const float garg = -0.5f * gz / wz;
    const float ground_v = sqrtf(bbd->wanted_co[0] * bbd->wanted_co[0] +
                                 bbd->wanted_co[1] * bbd->wanted_co[1]) *
                           (garg > 0.0f ? sqrtf(garg) : 0.0f);
    // The size of the velocity change the jump needs, given the speed the boid already has along
    // the ground.
    const float len = sqrtf((ground_v - cur_v) * (ground_v - cur_v) + z_v * z_v);
    if (len < val.jump_speed * mul || (boids->options & BOID_ALLOW_FLIGHT)) {
      float jump[3] = {ave[0] * ground_v, ave[1] * ground_v, z_v * ground_v};
      QVI_v3_normalize(jump);
      QVI_v3_scale(jump, jump, std::min(len, val.jump_speed));
      jump[0] += vel[0];
      jump[1] += vel[1];
      // The jump goes into prev_state because integrate starts its motion from there.
      QVI_v3_copy(pa->prev_state.vel, jump);
      bpa->data.mode = BOID_MODE_FALL;
    }
  }
}

// Tries the surface being climbed, then a vertical cast against the colliders, then the plane z =
// 0 with an upward normal, for which it returns null. It measures from state.co, so that must hold
// the current position before the call.
Object *QKE_boid_find_ground(ParticleData *pa, BoidStepContext *bbd, float ground_co[3],
                             float ground_nor[3])
{
  BoidParticle *bpa = pa->boid;
  if (bpa->data.mode == BOID_MODE_CLIMB && bpa->ground) {
    SurfaceModifierData *surmd = reinterpret_cast<SurfaceModifierData *>(
        QKE_modifier_find_of_type(bpa->ground, MODIFIER_TYPE_SURFACE));
    float co[3], nor[3], vel[3];
    if (QKE_effector_surface_closest(surmd, pa->state.co, co, nor, vel)) {
      // The closest point is shifted by the surface's vel and looked up again, so that the ground
      // found follows a moving surface.
      QVI_v3_add(co, co, vel);
      if (QKE_effector_surface_closest(surmd, co, ground_co, ground_nor, nullptr)) {
        return bpa->ground;
      }
    }
  }
  ListBase *colliders = bbd->sim->colliders;
  if (colliders) {
    float from[3], to[3], t, nor[3];
    Object *hit = nullptr;
    QVI_v3_copy(from, pa->state.co);
    QVI_v3_copy(to, pa->state.co);
    // The cast spans 4000 units centred on the boid, and t is the fraction along it: 0.5 is the
    // boid's own height.
    from[2] += 2000.0f;
    to[2] -= 2000.0f;
    if (QKE_particle_collider_cast(colliders, nullptr, from, to, 0.0f, &t, nor, &hit)) {
      for (int k = 0; k < 3; k++) {
        ground_co[k] = from[k] + (to[k] - from[k]) * t;
      }
      QVI_v3_normalize_to(ground_nor, nor);
      return hit;
    }
  }
  ground_co[0] = pa->state.co[0];
  ground_co[1] = pa->state.co[1];
  ground_co[2] = 0.0f;
  ground_nor[0] = ground_nor[1] = 0.0f;
  ground_nor[2] = 1.0f;
  return nullptr;
}

void QKE_boid_climb(ParticleData *pa, const float surface_nor[3], const BoidSettings *boids,
                    const float surface_co[3])
{
  BoidParticle *bpa = pa->boid;
  // The boid's down direction turns towards the surface a bit per call: (0,0,-1) with normal
  // (1,0,0) becomes about (-0.71,0,-0.71). The position is then set to body height off the
  // surface, and the velocity loses its part along the normal.
  QVI_v3_sub(bpa->gravity, bpa->gravity, surface_nor);
  QVI_v3_normalize(bpa->gravity);
  QVI_v3_madd(pa->state.co, surface_co, surface_nor, pa->size * boids->height);
  float proj[3];
  QVI_v3_scale(proj, surface_nor, QVI_v3_dot(pa->state.vel, surface_nor) /
                                      std::max(QVI_v3_len_sq(surface_nor), 1e-35f));
  QVI_v3_sub(pa->state.vel, pa->state.vel, proj);
}

/* Step 2: the acceleration towards the wanted velocity within the boid's limits. */
static void boid_wanted_acceleration(BoidStepContext *bbd, ParticleData *pa, BoidValues *val,
                                     float mass, float acc[3])
{
  BoidSettings *boids = bbd->part->boids;
  BoidParticle *bpa = pa->boid;
  const float *co = pa->prev_state.co, *vel = pa->prev_state.vel;
  const float dtime = bbd->dfra * bbd->timestep;
  float ground_co[3] = {0, 0, 0}, ground_nor[3] = {0, 0, 1};
  // These defaults keep level above landing_level, so the minimum speed is enforced below unless a
  // landing is under way.
  float landing_level = 2.0f, level = 3.0f;

  if (bpa->data.mode == BOID_MODE_LIFTOFF) {
    // Lift-off lasts one step and skips the landing test, which could otherwise bring the boid
    // down again at once.
    bpa->data.mode = BOID_MODE_AIR;
    QKE_boid_find_ground(pa, bbd, ground_co, ground_nor);
  }
  else if (bpa->data.mode == BOID_MODE_AIR && (boids->options & BOID_ALLOW_LAND)) {
    QKE_boid_find_ground(pa, bbd, ground_co, ground_nor);
    // Height above ground in units of twice the size, less a half: size 0.5 at 2 units up gives
    // 1.5. The braking level grows with descent speed and mass, so a faster or heavier boid starts
    // to brake higher up.
    level = (co[2] - ground_co[2]) / (2.0f * pa->size) - 0.5f;
    landing_level = -boids->landing_smoothness * vel[2] * mass;
    if (vel[2] < 0.0f) {
      if (level < 1.0f) {
        bbd->wanted_co[0] = bbd->wanted_co[1] = bbd->wanted_co[2] = 0.0f;
        bbd->wanted_speed = 0.0f;
        bpa->data.mode = BOID_MODE_FALL;
      }
      else if (level < landing_level) {
        // The wish fades as the ground nears: at level 4 with a landing level of 6 it is scaled by
        // 3/6.
        bbd->wanted_speed *= (level - 1.0f) / landing_level;
        bbd->wanted_co[2] *= (level - 1.0f) / landing_level;
      }
    }
  }

  float old_dir[3], wanted_dir[3], new_dir[3];
  QVI_v3_copy(old_dir, pa->prev_state.ave);
  const float wanted_len = QVI_v3_normalize_to(wanted_dir, bbd->wanted_co);
  if (wanted_len == 0.0f) {
    QVI_v3_copy(new_dir, old_dir);
  }
  else {
    // Nearly opposite headings leave the cross product almost zero and so no usable turning axis;
    // a random direction supplies one.
    if (boid_dot_xy(old_dir, wanted_dir) < -0.99f) {
      for (int k = 0; k < 3; k++) {
        wanted_dir[k] = 2.0f * (0.5f - QVI_rand_global_float());
      }
      QVI_v3_normalize(wanted_dir);
    }
    const float angle = std::min(QVI_safe_acos(QVI_v3_dot(old_dir, wanted_dir)), val->max_ave);
    float axis[3], q[4];
    QVI_v3_cross(axis, old_dir, wanted_dir);
    QVI_axis_angle_to_quat(q, axis, angle);
    QVI_v3_copy(new_dir, old_dir);
    QVI_quat_rotate_v3(q, new_dir);
    QVI_v3_normalize(new_dir);
    // The velocity direction takes the whole capped angle, but the facing only its share for this
    // step: 0.5 radians at a dtime of 0.04 turns the facing by 0.02.
    QVI_axis_angle_to_quat(q, axis, angle * dtime);
    QVI_v3_copy(pa->state.ave, old_dir);
    QVI_quat_rotate_v3(q, pa->state.ave);
    QVI_v3_normalize(pa->state.ave);
  }

  const float old_speed = QVI_v3_length(vel);
  // Speed moves towards the wish by at most max_acc: from 5 towards 1 with a limit of 2 it becomes
  // 3.
  const float new_speed = bbd->wanted_speed < old_speed ?
                              std::max(bbd->wanted_speed, old_speed - val->max_acc) :
                              std::min(bbd->wanted_speed, old_speed + val->max_acc);
  float new_vel[3];
  QVI_v3_scale(new_vel, new_dir, new_speed);
  if (level >= landing_level) {
    const float xy_sq = new_vel[0] * new_vel[0] + new_vel[1] * new_vel[1];
    // Horizontal speed is raised to min_speed and the vertical part takes what remains of the
    // total. For (1,0,4) with a minimum of 2, the result is 2 across and about 3.6 up. A landing
    // boid skips this so that it can slow down further.
    const float len2 = std::max(xy_sq, val->min_speed * val->min_speed);
    const float zarg = new_speed * new_speed - len2;
    const float z = zarg > 0.0f ? sqrtf(zarg) : 0.0f;
    new_vel[2] = new_vel[2] < 0.0f ? -z : z;
    float xy[2] = {new_vel[0], new_vel[1]};
    QVI_v2_normalize(xy);
    new_vel[0] = xy[0] * sqrtf(len2);
    new_vel[1] = xy[1] * sqrtf(len2);
  }
  const float len = QVI_v3_normalize(new_vel);
  QVI_v3_scale(new_vel, new_vel, std::min(len, val->max_speed));
  // This is a velocity difference; integrate scales it by the step time, so the boid approaches
  // the target velocity gradually.
  QVI_v3_sub(acc, new_vel, vel);
}

void QKE_boid_integrate(BoidStepContext *bbd, ParticleData *pa)
{
  BoidSettings *boids = bbd->part->boids;
  BoidParticle *bpa = pa->boid;
  ParticleSimContext *sim = bbd->sim;
  if (!boids || !bpa) {
    return;
  }
  const float dtime = bbd->dfra * bbd->timestep;
  float mass = bbd->part->mass;
  if (bbd->part->flag & PART_SIZEMASS) {
    mass *= pa->size;
  }
  BoidValues val;
  QKE_boid_values_get(boids, pa, &val);
  // The ground searches below read state.co, so the copy has to come before them.
  QKE_particle_key_copy(&pa->state, &pa->prev_state, 0);
  const float gz = boid_gravity_z(bbd);
  const bool uses_gravity = sim->scene && QKE_particle_uses_gravity(sim->scene, sim->psys);

  // A boid that may not fly and is neither on land nor climbing has to fall, but only where
  // gravity acts on the system.
  if (!(boids->options & BOID_ALLOW_FLIGHT) && bpa->data.mode != BOID_MODE_LAND &&
      bpa->data.mode != BOID_MODE_CLIMB && uses_gravity) {
    bpa->data.mode = BOID_MODE_FALL;
  }
  float acc[3];
  if (bpa->data.mode == BOID_MODE_FALL) {
    acc[0] = acc[1] = 0.0f;
    acc[2] = gz;
  }
  else {
    boid_wanted_acceleration(bbd, pa, &val, mass, acc);
  }

  if (sim->psys->effectors) {
    EffectorQueryPoint point;
    QKE_effector_point_from_particle(sim, pa, &pa->state, &point);
    float force[3] = {0, 0, 0};
    QKE_effectors_apply(sim->psys->effectors, sim->colliders, bbd->part->effector_weights,
                        &point, force, nullptr);
    if (bpa->data.mode == BOID_MODE_LAND || bpa->data.mode == BOID_MODE_CLIMB) {
      const float len = QVI_v3_normalize(force);
      // Sticking to the ground absorbs the first land_stick_force of the field force: 3 against 2
      // leaves 1, and a weaker force has no effect.
      QVI_v3_scale(force, force, std::max(len - boids->land_stick_force, 0.0f));
    }
    QVI_v3_add(acc, acc, force);
  }
  for (int k = 0; k < 3; k++) {
    // A smoothed acceleration for the banking below, which keeps the body from jerking: from 0
    // with acc 10 and dtime 0.25 it becomes 2.5/1.25 = 2. It is taken before the division by mass.
    bpa->data.acc[k] = (bpa->data.acc[k] + acc[k] * dtime) / (1.0f + dtime);
  }
  if (mass != 0.0f) {
    QVI_v3_scale(acc, acc, 1.0f / mass);
  }
  for (int k = 0; k < 3; k++) {
    pa->state.co[k] += pa->prev_state.vel[k] * dtime + acc[k] * dtime * dtime * 0.5f;
    pa->state.vel[k] += acc[k] * dtime;
  }

  float ground_co[3] = {0, 0, 0}, ground_nor[3] = {0, 0, 1};
  if (bpa->data.mode != BOID_MODE_AIR) {
    bpa->ground = QKE_boid_find_ground(pa, bbd, ground_co, ground_nor);
  }
  const float grav[3] = {0.0f, 0.0f, gz < 0.0f ? -1.0f : 0.0f};
  const float height = pa->size * boids->height;
  auto goal_reached = [&]() {
    if (bbd->goal_ob &&
        QKE_boid_goal_signed_distance(bbd->goal_nor, pa->state.co, bbd->goal_co) <= height) {
      // Mode and ground must be set before the search, because its climbing branch looks at both;
      // the boid is then placed on the goal's surface.
      bpa->data.mode = BOID_MODE_CLIMB;
      bpa->ground = bbd->goal_ob;
      QKE_boid_find_ground(pa, bbd, ground_co, ground_nor);
      QKE_boid_climb(pa, ground_nor, boids, ground_co);
      return true;
    }
    return false;
  };
  auto land = [&]() {
    pa->state.co[2] = ground_co[2] + height;
    pa->state.vel[2] = 0.0f;
    bpa->data.mode = BOID_MODE_LAND;
  };

  switch (bpa->data.mode) {
    case BOID_MODE_AIR: {
      float d[3];
      // When speeding up, only the sideways part of the acceleration tilts the body; when braking,
      // all of it does. Down swings away from the acceleration, so the boid leans into its turn.
      if (QVI_v3_dot(bpa->data.acc, pa->state.vel) > 0.0f) {
        boid_reject(d, bpa->data.acc, pa->state.vel);
      }
      else {
        QVI_v3_copy(d, bpa->data.acc);
      }
      QVI_v3_madd(bpa->gravity, grav, d, -boids->banking);
      QVI_v3_normalize(bpa->gravity);
      if (!goal_reached() && (boids->options & BOID_ALLOW_LAND) &&
          pa->state.co[2] <= ground_co[2] + height) {
        land();
      }
      break;
    }
    case BOID_MODE_LAND: {
      if (!goal_reached()) {
        // Up to 1.1 body heights the boid is snapped to the ground, so small dips do not make it
        // fall; beyond that it falls.
        if (pa->state.co[2] - ground_co[2] > 1.1f * height) {
          bpa->data.mode = BOID_MODE_FALL;
        }
        else {
          pa->state.co[2] = ground_co[2] + height;
          pa->state.vel[2] = 0.0f;
        }
      }
      if (boids->banking > 0.0f) {
        float d[3];
        boid_reject(d, bpa->data.acc, pa->state.vel);
        QVI_v3_negate(bpa->gravity, ground_nor);
        QVI_v3_madd(bpa->gravity, bpa->gravity, d, -boids->banking);
      }
      else {
        QVI_v3_sub(bpa->gravity, bpa->gravity, ground_nor);
      }
      QVI_v3_normalize(bpa->gravity);
      break;
    }
    case BOID_MODE_CLIMB:
      QKE_boid_climb(pa, ground_nor, boids, ground_co);
      break;
    case BOID_MODE_FALL:
      // Down drifts back to the world's down in proportion to the step time, so a boid that leaves
      // a wall rights itself gradually.
      QVI_v3_madd(bpa->gravity, bpa->gravity, grav, dtime);
      QVI_v3_normalize(bpa->gravity);
      if (boids->options & BOID_ALLOW_LAND) {
        // The goal is tested before landing, so a boid that reaches both starts to climb.
        if (!goal_reached()) {
          if (pa->state.co[2] <= ground_co[2] + 1.01f * height) {
            land();
          }
          else if ((boids->options & BOID_ALLOW_FLIGHT) && bbd->wanted_co[2] > 0.0f) {
            bpa->data.mode = BOID_MODE_AIR;
          }
        }
      }
      else {
        bpa->data.mode = BOID_MODE_AIR;
      }
      break;
    default:
      break;
  }

  // A falling boid keeps its facing, and so does one slower than a tenth of its size, whose
  // velocity gives no steady direction.
  if (bpa->data.mode != BOID_MODE_FALL && QVI_v3_length(pa->state.vel) > 0.1f * pa->size) {
    QVI_v3_normalize_to(pa->state.ave, pa->state.vel);
  }
  if (bpa->data.mode == BOID_MODE_LAND || bpa->data.mode == BOID_MODE_CLIMB) {
    // The facing was taken from the velocity before this damping; a dampfac of 0.5 keeps 0.9 of
    // the speed per call.
    QVI_v3_scale(pa->state.vel, pa->state.vel, 1.0f - 0.2f * bbd->part->dampfac);
  }

  float m[3][3];
  // The axes are forward, side and up. In the air the facing is kept exactly and up is made
  // perpendicular to it; otherwise up follows the boid's gravity exactly and the facing is
  // flattened against it.
  if (bpa->data.mode == BOID_MODE_AIR) {
    QVI_v3_copy(m[0], pa->state.ave);
    boid_reject(m[2], bpa->gravity, pa->state.ave);
    QVI_v3_normalize(m[2]);
  }
  else {
    boid_reject(m[0], pa->state.ave, bpa->gravity);
    QVI_v3_normalize(m[0]);
    QVI_v3_copy(m[2], bpa->gravity);
  }
  QVI_v3_negate(m[2], m[2]);
  QVI_v3_cross(m[1], m[2], m[0]);
  QVI_m3_to_quat(pa->state.rot, m);
}
