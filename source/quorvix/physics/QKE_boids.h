/* Boids: particles that steer themselves. Settings with their states and rules, the per-boid
 * limits, the rules that each propose a wanted velocity, and the brain (choose a state and
 * rules) and body (turn, accelerate, fly, walk, land, climb) of a boids dynamics step.
 * Main thread only. */
#pragma once

struct BoidParticle;
struct BoidRule;
struct BoidSettings;
struct BoidState;
struct ListBase;
struct Object;
struct ParticleData;
struct ParticleSettings;
struct ParticleSimContext;
struct ParticleSystem;

/* Limits of one boid for one step, from its health and mode. */
struct BoidValues {
  float max_speed, max_acc, max_ave, min_speed, personal_space, jump_speed;
};

/* One boids dynamics step; the rules write their answer into wanted_co / wanted_speed. */
struct BoidStepContext {
  ParticleSimContext *sim;
  ParticleSettings *part;
  float timestep, cfra, dfra;
  float wanted_co[3], wanted_speed;
  Object *goal_ob; /* a surface goal to climb, cleared before each particle */
  float goal_co[3], goal_nor[3], goal_priority;
};

/* BoidSettings.options */
#define BOID_ALLOW_FLIGHT 0x1
#define BOID_ALLOW_LAND 0x2
#define BOID_ALLOW_CLIMB 0x4

/* BoidData.mode */
#define BOID_MODE_AIR 0
#define BOID_MODE_LAND 1
#define BOID_MODE_CLIMB 2
#define BOID_MODE_FALL 3
#define BOID_MODE_LIFTOFF 4

/* ---- Settings, states and rules ---- */
void QKE_boid_settings_defaults(BoidSettings *boids);
/* A new state (tag "BoidState"), not linked; takes the next id. Null on no memory. */
BoidState *QKE_boid_state_new(BoidSettings *boids);
/* A new rule of type (tag by kind) with its defaults; null for type < 1, unknown types or no
 * memory. */
BoidRule *QKE_boid_rule_new(int type);
/* The first state marked current, or null. */
BoidState *QKE_boid_state_current(BoidSettings *boids);
/* Boid records for every particle of boid systems, none for the others. */
void QKE_particle_boid_data_check(ParticleSystem *psys);
void QKE_boid_values_get(const BoidSettings *boids, const ParticleData *pa, BoidValues *values);
/* Moves every follow-leader rule's leader location on to cfra. */
void QKE_boid_rules_precalc(ParticleSettings *part, float cfra);

/* ---- Rules ---- */
/* 1 when rule applies to the boid's mode and answers (and, with fuzziness >= 0, the answer
 * differs from the current velocity by at least fuzziness times its length). */
int QKE_boid_rule_apply(BoidStepContext *bbd, BoidRule *rule, BoidValues *val, ParticleData *pa,
                        float fuzziness);
int QKE_boid_rule_goal_avoid(BoidRule *rule, BoidStepContext *bbd, BoidValues *val,
                             ParticleData *pa);
int QKE_boid_rule_avoid_collision(BoidRule *rule, BoidStepContext *bbd, BoidValues *val,
                                  ParticleData *pa);
int QKE_boid_rule_separate(BoidRule *rule, BoidStepContext *bbd, BoidValues *val,
                           ParticleData *pa);
int QKE_boid_rule_flock(BoidRule *rule, BoidStepContext *bbd, BoidValues *val, ParticleData *pa);
int QKE_boid_rule_follow_leader(BoidRule *rule, BoidStepContext *bbd, BoidValues *val,
                                ParticleData *pa);
int QKE_boid_rule_average_speed(BoidRule *rule, BoidStepContext *bbd, BoidValues *val,
                                ParticleData *pa);
int QKE_boid_rule_fight(BoidRule *rule, BoidStepContext *bbd, BoidValues *val, ParticleData *pa);

/* ---- Brain and body ---- */
void QKE_boid_decide(BoidStepContext *bbd, int p, ParticleData *pa);
void QKE_boid_integrate(BoidStepContext *bbd, ParticleData *pa);
/* The ground under (or, climbing, beside) the boid, or null; location and normal are always
 * written (z = 0 plane without colliders). */
Object *QKE_boid_find_ground(ParticleData *pa, BoidStepContext *bbd, float ground_co[3],
                             float ground_nor[3]);
void QKE_boid_climb(ParticleData *pa, const float surface_nor[3], const BoidSettings *boids,
                    const float surface_co[3]);
float QKE_boid_goal_signed_distance(const float goal_nor[3], const float co[3],
                                    const float goal_co[3]);
