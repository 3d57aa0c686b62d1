/* Boid rules: each looks at the boid's surroundings at the start of the step (prev_state, the
 * particle trees of its own and its target systems, the effectors and colliders) and proposes a
 * wanted direction and speed in the step context. Every rule returns 1 when it has an opinion. */
#include "QKE_boids.h"

#include <cmath>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_effectors.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_fluid_sph.h"
#include "QKE_particle_system.h"
#include "QVI_kdtree.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"

#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

/* Neighbours of co within range in tree (nearest first); the caller frees *hits. */
static int boid_range(const KDTree *tree, float range, const float co[3], const float nor[3],
                      KDTreeNearestHit **hits)
{
  *hits = nullptr;
  // An absent or empty tree gives a count of 0 and leaves *hits null, so callers can loop over the
  // count and pass the pointer to boid_hits_free without testing either.
  if (!tree || !tree->root) {
    return 0;
  }
  return QVI_kdtree_range_search(tree, range, co, nor, hits);
}

static void boid_hits_free(KDTreeNearestHit *hits)
{
  if (hits) {
    MEM_free_block(hits);
  }
}

/* The valid target systems of the boid's system, in list order. */
template <typename Fn> static void boid_for_each_target(BoidStepContext *bbd, Fn &&fn)
{
  // Systems that cannot be resolved, or that have no particle tree yet, are skipped here, so the
  // callbacks use epsys->tree and epsys->particles without a check of their own.
  ParticleSystem *psys = bbd->sim->psys;
  for (ParticleTarget *pt = static_cast<ParticleTarget *>(psys->targets.first); pt;
       pt = pt->next) {
    ParticleSystem *epsys = QKE_particle_target_system(bbd->sim->ob, pt);
    if (epsys && epsys->tree) {
      fn(pt, epsys);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Goal and avoid                                                          */

int QKE_boid_rule_goal_avoid(BoidRule *rule, BoidStepContext *bbd, BoidValues *val,
                             ParticleData *pa)
{
  BoidRuleGoalAvoid *gabr = reinterpret_cast<BoidRuleGoalAvoid *>(rule);
  BoidSettings *boids = bbd->part->boids;
  BoidParticle *bpa = pa->boid;
  ParticleSimContext *sim = bbd->sim;
  // The sign lets one function serve both rules. data.to_point runs from the effector to the boid,
  // so 1 keeps it as a way out and -1 turns it into a way in. The same factor selects fields by
  // strength: avoid reacts to positive strengths, goal to negative ones.
  const float mul = rule->type == BOID_RULE_AVOID ? 1.0f : -1.0f;

  EffectorQueryPoint point;
  QKE_effector_point_from_particle(sim, pa, &pa->state, &point);
  float priority = 0.0f, len = 0.0f;
  EffectorCache *found = nullptr;
  EffectorSample data = {}, cur = {};
  int element = 0;
  // Both samples point at the same local element index, so copying cur into data keeps a valid
  // pointer for as long as this call runs.
  data.element_index = cur.element_index = &element;

  // A goal that is the surface the boid stands on does not count as named. The loop below then
  // looks at the other effectors instead of stopping at the one already reached.
  const bool named = gabr->ob && (rule->type != BOID_RULE_GOAL || gabr->ob != bpa->ground);
  ListBase *effectors = sim->psys->effectors;
  if (effectors) {
    for (EffectorCache *eff = static_cast<EffectorCache *>(effectors->first); eff;
         eff = eff->next) {
      // With a named object only its own entry matters: the loop skips to the first match and ends
      // there, whether or not the query succeeds. A boid field supplies a weighted priority, any
      // other entry counts as 1.
      if (named) {
        if (eff->object != gabr->ob) {
          continue;
        }
        if (QKE_effector_data(eff, &cur, &point, 0)) {
          found = eff;
          data = cur;
          priority = (eff->field && eff->field->forcefield == PFIELD_BOID) ?
                         mul * eff->field->f_strength *
                             QKE_effector_falloff(eff, &cur, &point, bbd->part->effector_weights) :
                         1.0f;
        }
        break;
      }
      // The ground under the boid is passed over for goals, otherwise a boid that has landed would
      // keep choosing the place where it already is.
      if (rule->type == BOID_RULE_GOAL && eff->object == bpa->ground) {
        continue;
      }
      // The cheap tests come first, so the effector query runs only for boid fields whose strength
      // has the sign this rule wants. A goal with strength -2 gives mul * strength = 2 and stays
      // in; an avoid rule drops the same field.
      if (!eff->field || eff->field->forcefield != PFIELD_BOID ||
          mul * eff->field->f_strength <= 0.0f || !QKE_effector_data(eff, &cur, &point, 0)) {
        continue;
      }
      const float temp = mul * eff->field->f_strength *
                         QKE_effector_falloff(eff, &cur, &point, bbd->part->effector_weights);
      if (temp == 0.0f) {
        continue;
      }
      // The highest priority wins and equal priorities go to the nearer effector. Since temp is
      // not zero here and priority starts at 0, len is always set by an accepted entry before the
      // tie test can use it.
      if (temp > priority || (temp == priority && cur.distance < len)) {
        priority = temp;
        found = eff;
        data = cur;
        len = cur.distance;
      }
    }
  }

  /* A named object without a field of its own is still a place to go to or away from. */
  EffectorCache temp_eff = {};
  PartDeflect temp_pd = {};
  if (!found && gabr->ob) {
    temp_eff.object = gabr->ob;
    temp_eff.scene = sim->scene;
    temp_eff.field = gabr->ob->pd ? gabr->ob->pd : &temp_pd;
    memcpy(temp_eff.obmat, gabr->ob->obmat, sizeof(temp_eff.obmat));
    QVI_v3_copy(temp_eff.prev_origin, gabr->ob->obmat[3]);
    found = &temp_eff;
    if (!QKE_effector_data(found, &data, &point, 0)) {
      return 0;
    }
    priority = 1.0f;
  }

  // Avoid has to exceed the rule's fear factor, goal only has to be above zero. Writing the test
  // as a negated comparison also rejects a priority that is not a number.
  const float threshold = rule->type == BOID_RULE_AVOID ? gabr->fear_factor : 0.0f;
  if (!found || !(priority > threshold)) {
    return 0;
  }
  const float surface = (found->field && found->field->shape == PFIELD_SHAPE_SURFACE) ? 1.0f :
                                                                                        0.0f;
  // Prediction aims at where the target will be on arrival. The distance divided by the boid's
  // travel per step is the number of steps needed: at distance 5, max_speed 10 and timestep 0.04
  // that is 12.5, so the location moves by 12.5 times data.velocity. Both divisors are tested
  // above zero first, and to_point and distance are rebuilt to match the moved location.
  if ((gabr->options & 0x1) && val->max_speed > 0.0f && bbd->timestep > 0.0f) {
    QKE_effector_data(found, &data, &point, 1);
    QVI_v3_madd(data.location, data.location, data.velocity,
                data.distance / (val->max_speed * bbd->timestep));
    QVI_v3_sub(data.to_point, pa->prev_state.co, data.location);
    data.distance = QVI_v3_length(data.to_point);
  }
  // A climbable surface goal is also recorded in the context, apart from the wanted direction. The
  // recorded goal is replaced only by one with a higher priority, so the order of equal goal rules
  // matters: the first one stays.
  if (rule->type == BOID_RULE_GOAL && surface > 0.0f && (boids->options & BOID_ALLOW_CLIMB)) {
    if (!bbd->goal_ob || bbd->goal_priority < priority) {
      bbd->goal_ob = found->object;
      QVI_v3_copy(bbd->goal_co, data.location);
      QVI_v3_copy(bbd->goal_nor, data.direction);
    }
  }
  else if (rule->type == BOID_RULE_AVOID && bpa->data.mode == BOID_MODE_CLIMB &&
           priority > 2.0f * gabr->fear_factor) {
    QVI_v3_negate(data.to_point, bpa->gravity);
  }
  QVI_v3_scale(bbd->wanted_co, data.to_point, mul);
  // Priority scales the speed directly, so 0.5 at max_speed 10 asks for 5, and a priority above 1
  // asks for more than max_speed.
  bbd->wanted_speed = val->max_speed * priority;

  if (rule->type == BOID_RULE_GOAL && boids->landing_smoothness > 0.0f) {
    // Braking starts once the goal is nearer than twice the current speed. With no surface offset,
    // speed 2 gives a braking length of 4; at distance 1 and smoothness 3 the wanted speed is
    // multiplied by 0.25 cubed, about 0.016. A boid at rest has length 0, which skips the
    // division.
    const float len2 = 2.0f * QVI_v3_length(pa->prev_state.vel);
    const float s = surface * pa->size * boids->height;
    if (len2 > 0.0f && data.distance - s < len2) {
      bbd->wanted_speed *= powf((data.distance - s) / len2, boids->landing_smoothness);
    }
  }
  return 1;
}

/* ---------------------------------------------------------------------- */
/* Avoid collision                                                         */

int QKE_boid_rule_avoid_collision(BoidRule *rule, BoidStepContext *bbd, BoidValues *val,
                                  ParticleData *pa)
{
  BoidRuleAvoidCollision *acbr = reinterpret_cast<BoidRuleAvoidCollision *>(rule);
  ParticleSimContext *sim = bbd->sim;
  const float *co = pa->prev_state.co, *vel = pa->prev_state.vel, *ave = pa->prev_state.ave;
  const float ps = val->personal_space;
  // Colliders are handled first and return at once, so other boids are looked at only when no
  // collider lies ahead.
  int answered = 0;

  if ((acbr->options & 0x2) && sim->colliders) {
    /* The cast runs over vel * look_ahead; its hit fraction is the share of that ray. */
    float end[3], t, nor[3];
    QVI_v3_madd(end, co, vel, acbr->look_ahead);
    if (QKE_particle_collider_cast(sim->colliders, pa->boid->ground, co, end, ps * pa->size, &t,
                                   nor, nullptr)) {
      // The surface normal is nearly opposite to the heading here, so steering along it would only
      // push the boid straight back with no sideways part. Random components give it a way to turn
      // aside.
      if (QVI_v3_dot(nor, ave) < -0.99f) {
        for (int k = 0; k < 3; k++) {
          bbd->wanted_co[k] = QVI_rand_global_float();
        }
      }
      else {
        QVI_v3_copy(bbd->wanted_co, nor);
      }
      // A nearer hit has a smaller t and thus a stronger push away, but a lower wanted speed. With
      // t = 0.25 and speed 4 the push is 0.75 of the boid's space and the speed 0.5 * 4 = 2.
      QVI_v3_scale(bbd->wanted_co, bbd->wanted_co, (1.0f - t) * ps * pa->size);
      bbd->wanted_speed = sqrtf(t) * QVI_v3_length(vel);
      return 1;
    }
  }

  if (acbr->options & 0x1) {
    // Only encounters less than 2 time units ahead count. The lambda captures t_min by reference,
    // so it carries over from the boid's own system to the target systems and the soonest
    // encounter of them all decides the result.
    float t_min = 2.0f;
    auto check = [&](const ParticleSystem *other, const KDTreeNearestHit *hits, int n, int first) {
      for (int i = first; i < n; i++) {
        const ParticleKey &st = other->particles[hits[i].index].prev_state;
        float loc[3], v[3];
        QVI_v3_sub(loc, co, st.co);
        QVI_v3_sub(v, vel, st.vel);
        const float v_sq = QVI_v3_len_sq(v);
        // Equal velocities keep the gap constant, so there is no closest moment, and the division
        // below would be by zero.
        if (v_sq == 0.0f) {
          continue;
        }
        // This is the time at which the two are closest if both keep their velocity. A boid 4
        // behind the other and closing at 4 has loc = -4 and v = 4 along one axis, giving t = 16 /
        // 16 = 1. Zero or negative values mean they are not approaching.
        const float t = -QVI_v3_dot(loc, v) / v_sq;
        if (!(t > 0.0f && t < t_min)) {
          continue;
        }
        // Both positions are advanced to that time, and d points from this boid to the other one.
        // The pair matters only if they then come closer than two personal spaces.
        float a[3], b[3], d[3];
        QVI_v3_madd(a, st.co, st.vel, t);
        QVI_v3_madd(b, co, vel, t);
        QVI_v3_sub(d, a, b);
        const float len = QVI_v3_length(d);
        if (len < 2.0f * ps * pa->size) {
          t_min = t;
          QVI_v3_normalize(d);
          // The boid keeps its velocity and adds a push away from the other, growing as the
          // encounter gets nearer. At speed 4 and t = 0.5 the push is 4 * 1.5 / 2 = 3; near t = 2
          // it fades to nothing.
          QVI_v3_madd(bbd->wanted_co, vel, d, -QVI_v3_length(vel) * (2.0f - t) / 2.0f);
          bbd->wanted_speed = QVI_v3_length(bbd->wanted_co);
          answered = 1;
        }
      }
    };
    // The search radius is the distance covered in look_ahead at the current speed, so a boid at
    // rest has radius 0.
    const float range = acbr->look_ahead * QVI_v3_length(vel);
    KDTreeNearestHit *hits;
    int n = boid_range(sim->psys->tree, range, co, ave, &hits);
    // The scan of the boid's own tree starts at index 1 because its nearest hit is taken to be the
    // boid itself. Target systems are scanned from index 0.
    check(sim->psys, hits, n, 1);
    boid_hits_free(hits);
    boid_for_each_target(bbd, [&](ParticleTarget *, ParticleSystem *epsys) {
      KDTreeNearestHit *thits;
      const int tn = boid_range(epsys->tree, range, co, ave, &thits);
      check(epsys, thits, tn, 0);
      boid_hits_free(thits);
    });
  }
  return answered;
}

/* ---------------------------------------------------------------------- */
/* Separate and flock                                                      */

int QKE_boid_rule_separate(BoidRule * /*rule*/, BoidStepContext *bbd, BoidValues *val,
                           ParticleData *pa)
{
  ParticleSystem *psys = bbd->sim->psys;
  const float *co = pa->prev_state.co;
  const float r = 2.0f * val->personal_space * pa->size;
  // Hits lie within r, so starting at r + 1 lets the first target system hit through when the
  // boid's own system supplied none.
  float len = r + 1.0f;
  int answered = 0;
  KDTreeNearestHit *hits;
  const int n = boid_range(psys->tree, r, co, nullptr, &hits);
  // Entry 0 is taken to be the boid itself, hence the count above 1 and the use of entry 1. A
  // neighbour at distance 0 offers no direction and would cause a division by zero.
  if (n > 1 && hits[1].dist != 0.0f) {
    float d[3];
    QVI_v3_sub(d, co, psys->particles[hits[1].index].state.co);
    // The factor turns a vector of length dist into one of length r - dist, the amount by which
    // the space is intruded on. With r = 2 and dist = 0.5 the factor is 3 and the push 1.5. It is
    // added to wanted_co, so what the context already holds stays part of the answer.
    QVI_v3_madd(bbd->wanted_co, bbd->wanted_co, d, (r - hits[1].dist) / hits[1].dist);
    bbd->wanted_speed = val->max_speed;
    len = hits[1].dist;
    answered = 1;
  }
  boid_hits_free(hits);
  boid_for_each_target(bbd, [&](ParticleTarget *, ParticleSystem *epsys) {
    KDTreeNearestHit *thits;
    const int tn = boid_range(epsys->tree, r, co, nullptr, &thits);
    // A target system adds its push only if its nearest particle is closer than the nearest one so
    // far. Pushes accumulate, so the order of the target list affects the sum.
    if (tn > 0 && thits[0].dist < len) {
      if (thits[0].dist != 0.0f) {
        float d[3];
        QVI_v3_sub(d, co, thits[0].co);
        QVI_v3_madd(bbd->wanted_co, bbd->wanted_co, d, (r - thits[0].dist) / thits[0].dist);
        answered = 1;
      }
      bbd->wanted_speed = val->max_speed;
      len = thits[0].dist;
    }
    boid_hits_free(thits);
  });
  return answered;
}

int QKE_boid_rule_flock(BoidRule * /*rule*/, BoidStepContext *bbd, BoidValues * /*val*/,
                        ParticleData *pa)
{
  ParticleSystem *psys = bbd->sim->psys;
  if (!psys->tree || !psys->tree->root) {
    return 0;
  }
  // Eleven slots hold the boid itself and up to ten neighbours. Entry 0 is left out below, which
  // is why fewer than two hits means there is no flock.
  KDTreeNearestHit hits[11];
  const int n = QVI_kdtree_find_n_nearest(psys->tree, 11, pa->state.co, pa->prev_state.ave, hits);
  if (n < 2) {
    return 0;
  }
  float loc[3] = {0, 0, 0}, vec[3] = {0, 0, 0};
  for (int i = 1; i < n; i++) {
    const ParticleKey &st = psys->particles[hits[i].index].prev_state;
    QVI_v3_add(loc, loc, st.co);
    QVI_v3_add(vec, vec, st.vel);
  }
  // The averages divide by n - 1, the number of neighbours summed. The test for n < 2 above keeps
  // this from being a division by zero.
  QVI_v3_scale(loc, loc, 1.0f / float(n - 1));
  QVI_v3_scale(vec, vec, 1.0f / float(n - 1));
  // Two corrections are added: the velocity change that matches the neighbours and the offset to
  // their centre. Moving at 1 among neighbours averaging 3, with their centre 1 ahead on the same
  // axis, the boid gets 2 + 1 = 3. As in the separate rule, the sum is added to what wanted_co
  // already holds.
  QVI_v3_sub(vec, vec, pa->prev_state.vel);
  QVI_v3_sub(loc, loc, pa->prev_state.co);
  QVI_v3_add(bbd->wanted_co, bbd->wanted_co, vec);
  QVI_v3_add(bbd->wanted_co, bbd->wanted_co, loc);
  bbd->wanted_speed = QVI_v3_length(bbd->wanted_co);
  return 1;
}

/* ---------------------------------------------------------------------- */
/* Follow leader                                                           */

/* Whether a leader at loc with velocity lv blocks the boid: writes the way out. t_min bounds
 * the time ahead that counts and is lowered to the blocking time. */
static bool boid_leader_blocks(BoidStepContext *bbd, BoidValues *val, ParticleData *pa,
                               const float lv[3], const float loc[3], float *t_min,
                               bool *at_rest)
{
  const float *co = pa->prev_state.co;
  const float space = 2.0f * val->personal_space * pa->size;
  float l[3];
  QVI_v3_sub(l, co, loc);
  const float lv_sq = QVI_v3_len_sq(lv);
  *at_rest = false;
  // Below a speed of 0.1 the leader counts as standing still. Its direction is then meaningless
  // and the division by lv_sq unreliable, so only plain distance counts, and a boid inside the
  // space leaves at full speed.
  if (lv_sq < 0.01f) {
    if (QVI_v3_length(l) < space) {
      QVI_v3_copy(bbd->wanted_co, l);
      bbd->wanted_speed = val->max_speed;
      *at_rest = true;
      return true;
    }
    return false;
  }
  // t is the time the leader needs to come level with the boid, and d is the sideways gap at that
  // moment. For a leader moving at 2 and a boid 4 ahead and 1 to the side, t = 8 / 4 = 2 and the
  // gap is 1. A negative t means the boid is behind and in nobody's way.
  const float t = QVI_v3_dot(l, lv) / lv_sq;
  float d[3];
  QVI_v3_madd(d, l, lv, -t);
  if (t > 0.0f && t < *t_min && QVI_v3_length(d) < space) {
    *t_min = t;
    QVI_v3_copy(bbd->wanted_co, l);
    // The sooner the leader arrives, the faster the boid clears the way: t = 1 asks for two thirds
    // of max_speed. Callers start *t_min at 3, which keeps the factor positive.
    bbd->wanted_speed = val->max_speed * (3.0f - t) / 3.0f;
    return true;
  }
  return false;
}

// The flbr->distance value multiplies the leader's velocity, so it acts as a time and not a
// length. At distance 1 behind a leader moving at 2 the target lies 2 units back, and behind a
// resting leader it is the leader's own position. The wanted speed equals the remaining gap.
static int boid_follow(BoidStepContext *bbd, BoidRuleFollowLeader *flbr, ParticleData *pa,
                       const float loc[3], const float vel[3])
{
  float target[3];
  QVI_v3_madd(target, loc, vel, -flbr->distance);
  QVI_v3_sub(bbd->wanted_co, target, pa->prev_state.co);
  bbd->wanted_speed = QVI_v3_length(bbd->wanted_co);
  return 1;
}

int QKE_boid_rule_follow_leader(BoidRule *rule, BoidStepContext *bbd, BoidValues *val,
                                ParticleData *pa)
{
  BoidRuleFollowLeader *flbr = reinterpret_cast<BoidRuleFollowLeader *>(rule);
  ParticleSystem *psys = bbd->sim->psys;
  // A queue size of 0 or 1 means one queue for the whole system, led by particle 0.
  const int n = flbr->queue_size <= 1 ? psys->totpart : flbr->queue_size;
  const int p = int(pa - psys->particles);
  const bool in_line = flbr->options & 0x1;

  if (flbr->ob) {
    float lv[3];
    // An object leader has no particle velocity, so it is derived from the two locations kept by
    // QKE_boid_rules_precalc, which has to run before the rules of a step. A zero timestep gives a
    // zero velocity, and the leader is then treated as resting.
    QVI_v3_sub(lv, flbr->loc, flbr->oloc);
    QVI_v3_scale(lv, lv, bbd->timestep != 0.0f ? 1.0f / bbd->timestep : 0.0f);
    float t_min = 3.0f;
    bool at_rest;
    if (boid_leader_blocks(bbd, val, pa, lv, flbr->oloc, &t_min, &at_rest)) {
      return 1;
    }
    // In line, each particle follows the one before it. Particle 0 has none before it and falls
    // through to the object itself.
    if (p > 0 && in_line) {
      const ParticleKey &prev = psys->particles[p - 1].prev_state;
      return boid_follow(bbd, flbr, pa, prev.co, prev.vel);
    }
    return boid_follow(bbd, flbr, pa, flbr->oloc, lv);
  }

  // The first particle of every queue leads and has no one to follow, so the rule stays silent for
  // it. The n <= 0 test comes first because the modulo would otherwise divide by zero.
  if (n <= 0 || p % n == 0) {
    return 0;
  }
  float t_min = 3.0f;
  bool blocked = false;
  for (int i = 0; i < psys->totpart; i += n) {
    const ParticleKey &leader = psys->particles[i].prev_state;
    bool at_rest;
    if (boid_leader_blocks(bbd, val, pa, leader.vel, leader.co, &t_min, &at_rest)) {
      // A resting leader that is too close settles the matter at once. Moving leaders only record
      // themselves, since a later one may arrive sooner; t_min shrinks with each, so the soonest
      // is what wanted_co holds after the loop.
      if (at_rest) {
        return 1;
      }
      blocked = true;
    }
  }
  if (blocked) {
    return 1;
  }
  // Particle 7 with queues of 5 follows particle 6 in line, or its leader, particle 5, otherwise.
  // Leaders have already returned, so p - 1 is never negative.
  const ParticleKey &target = psys->particles[in_line ? p - 1 : p - p % n].prev_state;
  return boid_follow(bbd, flbr, pa, target.co, target.vel);
}

/* ---------------------------------------------------------------------- */
/* Average speed and fight                                                 */

int QKE_boid_rule_average_speed(BoidRule *rule, BoidStepContext *bbd, BoidValues *val,
                                ParticleData *pa)
{
  BoidRuleAverageSpeed *asbr = reinterpret_cast<BoidRuleAverageSpeed *>(rule);
  BoidParticle *bpa = pa->boid;
  if (asbr->wander > 0.0f) {
    for (int k = 0; k < 3; k++) {
      // The wander vector is a random walk kept on the boid between steps. Each component shifts
      // by at most the wander amount, so the direction drifts instead of jumping.
      bpa->wander[k] += (2.0f * QVI_rand_global_float() - 1.0f) * asbr->wander;
    }
    float vec[3];
    QVI_v3_normalize_to(vec, bpa->wander);
    // The normalised vector is stored before the copy is rotated, so the stored one stays in the
    // boid's own frame. Storing it after the rotation would apply the orientation again each step.
    QVI_v3_copy(bpa->wander, vec);
    QVI_quat_rotate_v3(pa->prev_state.rot, vec);
    QVI_v3_scale(bbd->wanted_co, pa->prev_state.ave, 1.1f);
    QVI_v3_add(bbd->wanted_co, bbd->wanted_co, vec);
  }
  else {
    QVI_v3_copy(bbd->wanted_co, pa->prev_state.ave);
    // A heading with no x or y part is zero or vertical and gives no horizontal direction to keep,
    // so a random one with components between -1 and 1 replaces it.
    if (bbd->wanted_co[0] == 0.0f && bbd->wanted_co[1] == 0.0f) {
      for (int k = 0; k < 3; k++) {
        bbd->wanted_co[k] = 2.0f * (0.5f - QVI_rand_global_float());
      }
    }
  }
  Scene *scene = bbd->sim->scene;
  if (asbr->level > 0.0f && scene && QKE_particle_uses_gravity(scene, bbd->sim->psys)) {
    float proj[3];
    // Removes the share given by level of the part of the direction that runs along gravity: 1
    // leaves level flight, 0.5 halves the climb or dive.
    QVI_v3_project_onto(proj, bbd->wanted_co, scene->physics_settings.gravity);
    QVI_v3_madd(bbd->wanted_co, bbd->wanted_co, proj, -asbr->level);
  }
  bbd->wanted_speed = asbr->speed * val->max_speed;
  return 1;
}

// Sums the health of the particles in range and hands the hit list to the caller, who has to
// release it with boid_hits_free even when the count is 0. Particles without boid data add
// nothing.
static float boid_health_within(const ParticleSystem *psys, float range, const float co[3],
                                KDTreeNearestHit **r_hits, int *r_count)
{
  KDTreeNearestHit *hits;
  const int n = boid_range(psys->tree, range, co, nullptr, &hits);
  float health = 0.0f;
  for (int i = 0; i < n; i++) {
    const BoidParticle *bpa = psys->particles[hits[i].index].boid;
    health += bpa ? bpa->data.health : 0.0f;
  }
  *r_hits = hits;
  *r_count = n;
  return health;
}

int QKE_boid_rule_fight(BoidRule *rule, BoidStepContext *bbd, BoidValues *val, ParticleData *pa)
{
  BoidRuleFight *fbr = reinterpret_cast<BoidRuleFight *>(rule);
  ParticleSystem *psys = bbd->sim->psys;
  BoidSettings *boids = bbd->part->boids;
  const float *co = pa->prev_state.co;
  KDTreeNearestHit *hits;
  int n;
  // The side's own strength starts with its system, the fighter included, and grows below by the
  // allied targets. The hits are not needed and are released before the early return.
  float own = boid_health_within(psys, fbr->distance, co, &hits, &n) * boids->strength;
  boid_hits_free(hits);
  if (!psys->targets.first) {
    return 0;
  }
  // Starting one beyond the search range lets the first enemy found be accepted as the closest.
  float enemy_strength = 0.0f, closest = fbr->distance + 1.0f;
  ParticleData *enemy = nullptr;
  float enemy_co[3] = {0, 0, 0};
  boid_for_each_target(bbd, [&](ParticleTarget *pt, ParticleSystem *epsys) {
    KDTreeNearestHit *thits;
    int tn;
    const float health = boid_health_within(epsys, fbr->distance, co, &thits, &tn);
    const float strength = epsys->part && epsys->part->boids ? epsys->part->boids->strength :
                                                               0.0f;
    // Mode 2 targets add to the enemy's strength and may supply the opponent, mode 1 targets add
    // to the boid's own side, and other modes change neither total.
    if (pt->mode == 2) {
      if (tn > 0 && thits[0].dist < closest) {
        closest = thits[0].dist;
        enemy = epsys->particles + thits[0].index;
        QVI_v3_copy(enemy_co, thits[0].co);
      }
      enemy_strength += strength * health;
    }
    else if (pt->mode == 1) {
      own += strength * health;
    }
    boid_hits_free(thits);
  });
  // Enemies in range whose total strength is zero do not make a fight, so the rule gives no answer
  // for them.
  if (enemy_strength == 0.0f || !enemy) {
    return 0;
  }
  QVI_v3_sub(bbd->wanted_co, enemy_co, co);
  const float distance = QVI_v3_length(bbd->wanted_co);
  if (distance <= boids->range + pa->size + enemy->size) {
    bbd->wanted_speed = 0.0f;
    /* The draw comes first so that facing or not, every fighter uses the same sequence. */
    const float r = QVI_rand_global_float();
    float dir[3];
    QVI_v3_normalize_to(dir, bbd->wanted_co);
    // The boid strikes only when its heading is within 60 degrees of the enemy, since the cosine
    // must exceed 0.5. The damage is written straight to the other particle, so boids handled
    // later in the same step see the reduced health.
    if (QVI_v3_dot(pa->prev_state.ave, dir) > 0.5f && enemy->boid) {
      // Accuracy is the guaranteed share of the damage and the draw fills part of the rest. With
      // accuracy 0.5 and a draw of 0.2 the factor is 0.5 + 0.5 * 0.2 = 0.6.
      enemy->boid->data.health -= boids->strength * bbd->timestep *
                                  (boids->accuracy + (1.0f - boids->accuracy) * r);
    }
  }
  else {
    bbd->wanted_speed = val->max_speed;
  }
  const float own_health = pa->boid && boids->health != 0.0f ? pa->boid->data.health /
                                                                   boids->health :
                                                               0.0f;
  // Retreat is decided after the attack, so a boid that hits in this step may still turn away. At
  // half health and aggression 2 its courage is 1; enemy strength 3 against own strength 2 gives
  // 1.5, so it gives up the fight.
  if (own != 0.0f && own_health * boids->aggression < enemy_strength / own) {
    // The flee_distance value is a factor on the rule's distance: 0.5 with a distance of 20 makes
    // the boid run from enemies nearer than 10 and wait in place beyond that.
    if (distance < fbr->flee_distance * fbr->distance) {
      QVI_v3_negate(bbd->wanted_co, bbd->wanted_co);
      bbd->wanted_speed = val->max_speed;
    }
    else {
      bbd->wanted_speed = 0.0f;
    }
  }
  return 1;
}

/* ---------------------------------------------------------------------- */
/* Apply                                                                   */

int QKE_boid_rule_apply(BoidStepContext *bbd, BoidRule *rule, BoidValues *val, ParticleData *pa,
                        float fuzziness)
{
  // A particle without boid data counts as flying. Land and climb share one rule flag, and in a
  // mode other than these three no rule applies.
  const short mode = pa->boid ? pa->boid->data.mode : BOID_MODE_AIR;
  if (mode == BOID_MODE_LAND || mode == BOID_MODE_CLIMB) {
    if (!(rule->flag & BOIDRULE_ON_LAND)) {
      return 0;
    }
  }
  else if (mode == BOID_MODE_AIR) {
    if (!(rule->flag & BOIDRULE_IN_AIR)) {
      return 0;
    }
  }
  else {
    return 0;
  }
  int answer = 0;
  switch (rule->type) {
    case BOID_RULE_GOAL:
    case BOID_RULE_AVOID:
      answer = QKE_boid_rule_goal_avoid(rule, bbd, val, pa);
      break;
    case BOID_RULE_AVOID_COLLISION:
      answer = QKE_boid_rule_avoid_collision(rule, bbd, val, pa);
      break;
    case BOID_RULE_SEPARATE:
      answer = QKE_boid_rule_separate(rule, bbd, val, pa);
      break;
    case BOID_RULE_FLOCK:
      answer = QKE_boid_rule_flock(rule, bbd, val, pa);
      break;
    case BOID_RULE_FOLLOW_LEADER:
      answer = QKE_boid_rule_follow_leader(rule, bbd, val, pa);
      break;
    case BOID_RULE_AVERAGE_SPEED:
      answer = QKE_boid_rule_average_speed(rule, bbd, val, pa);
      break;
    case BOID_RULE_FIGHT:
      answer = QKE_boid_rule_fight(rule, bbd, val, pa);
      break;
    default:
      break;
  }
  // A rule that stays silent may still have changed the context, so callers should use wanted_co
  // and wanted_speed only after a result of 1.
  if (!answer) {
    return 0;
  }
  // A negative fuzziness accepts an answer however small the change it asks for.
  if (fuzziness < 0.0f) {
    return 1;
  }
  float diff[3];
  QVI_v3_sub(diff, bbd->wanted_co, pa->prev_state.vel);
  // The answer counts only if it differs enough from the present velocity. At speed 4 and
  // fuzziness 0.5 the difference must be at least 2. For a boid at rest the threshold is 0, so its
  // answers pass.
  return QVI_v3_length(diff) >= fuzziness * QVI_v3_length(pa->prev_state.vel) ? 1 : 0;
}
