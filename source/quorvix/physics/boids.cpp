/* Boid settings, states and rules: creation with defaults, the current state, per-boid limits
 * and the per-step leader locations of follow-leader rules. Freeing and copying the settings
 * belong to the particle settings' own life cycle (QKE_particle.h). */
#include "QKE_boids.h"

#include <cstdio>

#include "MEM_guardedalloc.h"
#include "QKE_particle_system.h"
#include "QVI_string.h"

#include "object_types.h"
#include "particle_types.h"

// Kept in double so that the turn rates in QKE_boid_values_get are rounded to float only once, at
// the end.
static constexpr double kPi = 3.141592653589793;

void QKE_boid_settings_defaults(BoidSettings *boids)
{
  if (!boids) {
    return;
  }
  // Only the scalar settings are written. The list of states is left alone, so the caller needs a
  // zeroed or already valid record.
  boids->options = BOID_ALLOW_FLIGHT;
  boids->last_state_id = 0;
  boids->landing_smoothness = 3.0f;
  boids->banking = 1.0f;
  boids->height = 1.0f;
  boids->health = 1.0f;
  boids->aggression = 2.0f;
  boids->strength = 0.1f;
  boids->accuracy = 1.0f;
  boids->range = 1.0f;
  // The air and land limits mix units: the maximum speeds are absolute, while the minimum air
  // speed and the accelerations are fractions of a maximum speed and the turn rates are multiples
  // of pi. QKE_boid_values_get does the conversion.
  boids->air_min_speed = 0.0f;
  boids->air_max_speed = 10.0f;
  boids->air_max_acc = 0.5f;
  boids->air_max_ave = 0.5f;
  boids->air_personal_space = 1.0f;
  boids->land_jump_speed = 0.0f;
  boids->land_max_speed = 5.0f;
  boids->land_max_acc = 0.5f;
  boids->land_max_ave = 0.5f;
  boids->land_personal_space = 1.0f;
  boids->land_stick_force = 0.0f;
}

BoidState *QKE_boid_state_new(BoidSettings *boids)
{
  BoidState *state = MEM_calloc_struct<BoidState>("BoidState");
  if (!state) {
    return nullptr;
  }
  // The counter holds the next id to hand out. The first state gets 0 and is named plain State,
  // the next gets 1 and becomes State 1. Without settings the id is 0 as well.
  state->id = boids ? boids->last_state_id++ : 0;
  if (state->id) {
    snprintf(state->name, sizeof(state->name), "State %i", state->id);
  }
  else {
    QVI_str_copy_bounded(state->name, "State", sizeof(state->name));
  }
  state->rule_fuzziness = 0.5f;
  state->volume = 1.0f;
  // All bits set. The record is zeroed otherwise, so the new state has no rules, is not marked
  // current and is not yet in a list; linking it is up to the caller.
  state->channels = -1;
  return state;
}

BoidRule *QKE_boid_rule_new(int type)
{
  // Indexed by the rule type, so the order has to follow the type constants and a new kind needs
  // its entry here, in both switches and in QKE_boid_rule_apply. The range test below keeps the
  // index inside the table.
  static const char *const names[] = {"",         "Goal",          "Avoid",
                                      "Avoid Collision", "Separate", "Flock",
                                      "Follow Leader", "Average Speed", "Fight"};
  if (type < BOID_RULE_GOAL || type > BOID_RULE_FIGHT) {
    return nullptr;
  }
  // Separate and flock have no settings of their own and use the bare header. A kind with a larger
  // record must set its size here, because the rule functions cast the header to that record and
  // would otherwise read past the block.
  size_t size = sizeof(BoidRule);
  const char *tag = "BoidRule";
  switch (type) {
    case BOID_RULE_GOAL:
    case BOID_RULE_AVOID:
      size = sizeof(BoidRuleGoalAvoid);
      tag = "BoidRuleGoalAvoid";
      break;
    case BOID_RULE_AVOID_COLLISION:
      size = sizeof(BoidRuleAvoidCollision);
      tag = "BoidRuleAvoidCollision";
      break;
    case BOID_RULE_FOLLOW_LEADER:
      size = sizeof(BoidRuleFollowLeader);
      tag = "BoidRuleFollowLeader";
      break;
    case BOID_RULE_AVERAGE_SPEED:
      size = sizeof(BoidRuleAverageSpeed);
      tag = "BoidRuleAverageSpeed";
      break;
    case BOID_RULE_FIGHT:
      size = sizeof(BoidRuleFight);
      tag = "BoidRuleFight";
      break;
    default:
      break;
  }
  /* The header is the first member of every kind. */
  BoidRule *rule = static_cast<BoidRule *>(MEM_alloc_block_zeroed(size, tag));
  if (!rule) {
    return nullptr;
  }
  // The block is zeroed, so only settings whose default is not zero appear here.
  switch (type) {
    case BOID_RULE_AVOID_COLLISION:
      reinterpret_cast<BoidRuleAvoidCollision *>(rule)->look_ahead = 2.0f;
      break;
    case BOID_RULE_FOLLOW_LEADER:
      reinterpret_cast<BoidRuleFollowLeader *>(rule)->distance = 1.0f;
      break;
    case BOID_RULE_AVERAGE_SPEED:
      reinterpret_cast<BoidRuleAverageSpeed *>(rule)->speed = 0.5f;
      break;
    case BOID_RULE_FIGHT:
      reinterpret_cast<BoidRuleFight *>(rule)->distance = 100.0f;
      reinterpret_cast<BoidRuleFight *>(rule)->flee_distance = 100.0f;
      break;
    default:
      break;
  }
  rule->type = type;
  // New rules run both in the air and on land until the user narrows them; with neither flag set
  // QKE_boid_rule_apply would skip the rule in every mode.
  rule->flag = BOIDRULE_IN_AIR | BOIDRULE_ON_LAND;
  QVI_str_copy_bounded(rule->name, names[type], sizeof(rule->name));
  return rule;
}

BoidState *QKE_boid_state_current(BoidSettings *boids)
{
  if (!boids) {
    return nullptr;
  }
  // If several states carry the flag, the first in the list wins; null means that none does.
  for (BoidState *state = static_cast<BoidState *>(boids->states.first); state;
       state = state->next) {
    if (state->flag & BOIDSTATE_CURRENT) {
      return state;
    }
  }
  return nullptr;
}

void QKE_particle_boid_data_check(ParticleSystem *psys)
{
  QKE_particlesystem_match_boid_records(psys);
}

void QKE_boid_values_get(const BoidSettings *boids, const ParticleData *pa, BoidValues *val)
{
  const BoidParticle *bpa = pa->boid;
  // Health relative to the configured full health weakens the limits. Missing boid data or a full
  // health of 0 counts as healthy, which also avoids a division by zero.
  const float health = bpa && boids->health != 0.0f ? bpa->data.health / boids->health : 1.0f;
  const short mode = bpa ? bpa->data.mode : BOID_MODE_AIR;
  if (mode == BOID_MODE_LAND || mode == BOID_MODE_CLIMB) {
    // Acceleration is a share of the already weakened speed. With the land defaults and half
    // health, max_speed is 2.5, max_acc 1.25 and max_ave 0.5 * pi * 0.5, about 0.79.
    val->max_speed = boids->land_max_speed * health;
    val->max_acc = val->max_speed * boids->land_max_acc;
    val->max_ave = float(double(boids->land_max_ave) * kPi * double(health));
    val->min_speed = 0.0f;
    val->personal_space = boids->land_personal_space;
    val->jump_speed = boids->land_jump_speed * health;
  }
  else {
    val->max_speed = boids->air_max_speed * health;
    val->max_acc = val->max_speed * boids->air_max_acc;
    val->max_ave = float(double(boids->air_max_ave) * kPi * double(health));
    // The minimum is a share of the unweakened top speed and ignores health: 0.2 of 10 stays 2 for
    // a hurt boid.
    val->min_speed = boids->air_min_speed * boids->air_max_speed;
    val->personal_space = boids->air_personal_space;
    val->jump_speed = 0.0f;
  }
}

void QKE_boid_rules_precalc(ParticleSettings *part, float cfra)
{
  if (!part || !part->boids) {
    return;
  }
  for (BoidState *state = static_cast<BoidState *>(part->boids->states.first); state;
       state = state->next) {
    for (BoidRule *rule = static_cast<BoidRule *>(state->rules.first); rule; rule = rule->next) {
      if (rule->type != BOID_RULE_FOLLOW_LEADER) {
        continue;
      }
      BoidRuleFollowLeader *flbr = reinterpret_cast<BoidRuleFollowLeader *>(rule);
      // The frame test makes repeated calls for one frame harmless. A second shift would copy loc
      // into oloc, and the follow-leader rule would then see a leader that stands still.
      if (flbr->ob && flbr->cfra != cfra) {
        for (int k = 0; k < 3; k++) {
          // The old location has to be saved before the new one overwrites it, since the
          // difference of the two is the leader's movement for this step.
          flbr->oloc[k] = flbr->loc[k];
          flbr->loc[k] = flbr->ob->obmat[3][k];
        }
        flbr->cfra = cfra;
      }
    }
  }
}
