/* Particles: the particle systems an object carries (its `particlesystem` list, each paired with a
 * "ParticleSystem" modifier) with their particles, hair keys, boid data, targets and child
 * particles, and the particle-settings data blocks (code "PA") that systems share, with their
 * dupli weights, boid settings (states and rules) and SPH fluid settings.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding under 4- or
 * 8-byte pointers. "runtime" marks fields that mean nothing in a stored document. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

struct AnimData;
struct ClothModifierData;
struct DerivedMesh;
struct EffectorWeights;
struct Group;
struct Ipo;
struct KDTree;
struct Object;
struct PTCacheEdit;
struct PartDeflect;
struct ParticleCacheKey;
struct ParticleDrawData;
struct ParticleRenderData;
struct PointCache;

/* ---------------------------------------------------------------------- */
/* Particles                                                               */

/* The state of a particle at one time. */
struct ParticleKey {
  float co[3];  /* location */
  float vel[3]; /* velocity, units per second */
  float rot[4]; /* rotation quaternion, w first */
  float ave[3]; /* angular velocity */
  float time;
};

static_assert(sizeof(ParticleKey) == 56, "ParticleKey is laid out without implicit padding");

/* One key of a hair strand, in hair space. */
struct HairKey {
  float co[3];
  float time;   /* 0 at the root .. 100 at the tip */
  float weight; /* 1 - time / 100 */
  short editflag;
  short _pad0;
};

static_assert(sizeof(HairKey) == 24, "HairKey is laid out without implicit padding");

struct BoidData {
  float health;
  float acc[3]; /* smoothed acceleration */
  short state_id;
  short mode; /* BOID_MODE_* */
};

static_assert(sizeof(BoidData) == 20, "BoidData is laid out without implicit padding");

/* BoidData.mode */
#define BOID_MODE_AIR 0
#define BOID_MODE_LAND 1
#define BOID_MODE_CLIMB 2
#define BOID_MODE_FALL 3
#define BOID_MODE_LIFTOFF 4

/* One per particle of a boids system; all of a system's records are one block owned by the
 * first particle. */
struct BoidParticle {
  struct Object *ground; /* the object the boid stands or climbs on */
  struct BoidData data;
  float gravity[3]; /* apparent down direction */
  float wander[3];
  float rt;
};

static_assert(sizeof(BoidParticle) == 56, "BoidParticle is laid out without implicit padding");

struct ParticleData {
  struct ParticleKey state;
  struct ParticleKey prev_state;
  struct HairKey *hair;      /* totkey keys, owned */
  struct ParticleKey *keys;  /* keyed keys: totkey entries of one block the first particle owns */
  struct BoidParticle *boid; /* this particle's record of the block the first particle owns */
  int totkey;
  float time; /* birth */
  float lifetime, dietime;
  int num;         /* element of the undeformed emitter mesh, -1 invalid */
  int num_dmcache; /* element of the derived mesh, -1 when it equals num */
  float fuv[4];    /* corner weights on the face */
  float foffset;   /* depth along the inward normal for volume emission */
  float size;
  int hair_index; /* root vertex in the system's hair_in_dm */
  short flag;     /* PARS_* */
  short alive;    /* PARS_DEAD ... */
};

static_assert(sizeof(ParticleData) == 192, "ParticleData is laid out without implicit padding");

/* ParticleData.flag */
#define PARS_UNEXIST 0x1
#define PARS_NO_DISP 0x2
#define PARS_REKEY 0x8

/* ParticleData.alive */
#define PARS_DEAD 1
#define PARS_UNBORN 2
#define PARS_ALIVE 3
#define PARS_DYING 4

struct ChildParticle {
  int num;    /* emitter face of a face child */
  int parent; /* parent particle, or the virtual parent of a face child */
  int pa[4];  /* up to four parents, -1 ends the list */
  float w[4]; /* their weights */
  float fuv[4];
  float foffset;
  float rt;
};

static_assert(sizeof(ChildParticle) == 64, "ChildParticle is laid out without implicit padding");

/* Another particle system a system reacts to or is keyed to. */
struct ParticleTarget {
  struct ParticleTarget *next, *prev;
  struct Object *ob; /* null: the system's own object */
  int psys;          /* 1-based position in the object's particle-system list */
  short flag;        /* PTARGET_* */
  short mode;        /* 0 neutral, 1 friend, 2 enemy */
  float time, duration;
};

static_assert(sizeof(ParticleTarget) == 40, "ParticleTarget is laid out without implicit padding");

/* ParticleTarget.flag */
#define PTARGET_CURRENT 0x1
#define PTARGET_VALID 0x2

/* ---------------------------------------------------------------------- */
/* Particle systems                                                        */

struct ParticleSystem {
  struct ParticleSystem *next, *prev;
  struct ParticleSettings *part; /* one user */

  struct ParticleData *particles; /* totpart, owned */
  struct ChildParticle *child;    /* totchild, owned */

  struct PTCacheEdit *edit;                    /* runtime */
  void (*free_edit)(struct PTCacheEdit *edit); /* runtime */

  struct ParticleCacheKey **pathcache;    /* runtime */
  struct ParticleCacheKey **childcache;   /* runtime */
  ListBase pathcachebufs, childcachebufs; /* runtime */

  struct ClothModifierData *clmd;               /* hair dynamics, owned */
  struct DerivedMesh *hair_in_dm, *hair_out_dm; /* runtime */

  struct Object *target_ob; /* reactor target; null: the emitter itself */
  struct Object *lattice;   /* runtime */
  struct Object *parent;

  ListBase targets; /* ParticleTarget */
  char name[32];

  float imat[4][4]; /* inverse of the emitter's world matrix at the last update */
  float cfra;       /* the time the particles were last brought to */
  float tree_frame; /* the time tree was built for */
  int seed;
  int flag; /* PSYS_* */
  int totpart, totchild;
  int totcached, totchildcache; /* runtime */
  short recalc;                 /* PSYS_RECALC_* */
  short target_psys;            /* 1-based system of target_ob */
  short totkeyed;               /* keyed keys per particle */
  short vg_neg;                 /* bit i inverts vgroup[i] */
  short vgroup[12];             /* vertex group + 1 per purpose; 0 none */
  char bb_uvname[3][32];        /* billboard normal, time-index and split UV layers */

  struct ParticleRenderData *renderdata; /* runtime, while a render runs */

  struct PointCache *pointcache; /* the current cache of ptcaches */
  ListBase ptcaches;             /* PointCache, owned */

  ListBase *effectors;          /* runtime */
  struct KDTree *tree;          /* runtime */
  struct ParticleDrawData *pdd; /* runtime */
  float *frand;                 /* runtime: 1024 random floats */
};

static_assert(sizeof(ParticleSystem) % 8 == 0, "ParticleSystem holds pointers: a multiple of 8");

/* ParticleSystem.flag */
#define PSYS_CURRENT 0x1
#define PSYS_GLOBAL_HAIR 0x2
#define PSYS_HAIR_DYNAMICS 0x4
#define PSYS_KEYED_TIMING 0x8
#define PSYS_HAIR_UPDATED 0x20
#define PSYS_DRAWING 0x40
#define PSYS_DELETE 0x100 /* stored: the modifier is gone; removed at the next object update */
#define PSYS_HAIR_DONE 0x200
#define PSYS_KEYED 0x400
#define PSYS_EDITED 0x800
#define PSYS_DISABLED 0x2000 /* run-time: set and cleared around mesh intersection tests */

/* ParticleSystem.recalc */
#define PSYS_RECALC_REDO 0x8
#define PSYS_RECALC_RESET 0x10
#define PSYS_RECALC_TYPE 0x20
#define PSYS_RECALC_CHILD 0x40
#define PSYS_RECALC_PHYS 0x80

/* ---------------------------------------------------------------------- */
/* Boids                                                                   */

/* The header of every boid rule; BOID_RULE_GOAL ... pick the record that carries it. */
struct BoidRule {
  struct BoidRule *next, *prev;
  int type; /* BOID_RULE_* */
  int flag; /* BOIDRULE_* */
  char name[32];
};

static_assert(sizeof(BoidRule) == 56, "BoidRule is laid out without implicit padding");

/* BoidRule.type */
#define BOID_RULE_GOAL 1
#define BOID_RULE_AVOID 2
#define BOID_RULE_AVOID_COLLISION 3
#define BOID_RULE_SEPARATE 4
#define BOID_RULE_FLOCK 5
#define BOID_RULE_FOLLOW_LEADER 6
#define BOID_RULE_AVERAGE_SPEED 7
#define BOID_RULE_FIGHT 8

/* BoidRule.flag */
#define BOIDRULE_CURRENT 0x1
#define BOIDRULE_IN_AIR 0x4
#define BOIDRULE_ON_LAND 0x8

/* "GOAL" and "AVOID" */
struct BoidRuleGoalAvoid {
  struct BoidRule rule;
  struct Object *ob;
  int options; /* 0x1 predict the target's motion */
  float fear_factor;
  int signal_id, channels;
};

static_assert(sizeof(BoidRuleGoalAvoid) == 80,
              "BoidRuleGoalAvoid is laid out without implicit padding");

/* "AVOID_COLLISION" */
struct BoidRuleAvoidCollision {
  struct BoidRule rule;
  int options; /* 0x1 other boids, 0x2 deflectors */
  float look_ahead;
};

static_assert(sizeof(BoidRuleAvoidCollision) == 64,
              "BoidRuleAvoidCollision is laid out without implicit padding");

/* "FOLLOW_LEADER" */
struct BoidRuleFollowLeader {
  struct BoidRule rule;
  struct Object *ob;
  float loc[3], oloc[3]; /* the leader's location now and one step earlier */
  float cfra;            /* time of loc */
  float distance;        /* time behind the leader */
  int options;           /* 0x1 follow in line */
  int queue_size;
};

static_assert(sizeof(BoidRuleFollowLeader) == 104,
              "BoidRuleFollowLeader is laid out without implicit padding");

/* "AVERAGE_SPEED" */
struct BoidRuleAverageSpeed {
  struct BoidRule rule;
  float wander, level, speed, rt;
};

static_assert(sizeof(BoidRuleAverageSpeed) == 72,
              "BoidRuleAverageSpeed is laid out without implicit padding");

/* "FIGHT" */
struct BoidRuleFight {
  struct BoidRule rule;
  float distance, flee_distance;
};

static_assert(sizeof(BoidRuleFight) == 64, "BoidRuleFight is laid out without implicit padding");

/* Entries of a state's condition and action lists; the boid brain defines nothing beyond the
 * list links and a flag word yet. */
struct BoidCondition {
  struct BoidCondition *next, *prev;
  int flag;
  int _pad0;
};

static_assert(sizeof(BoidCondition) == 24, "BoidCondition is laid out without implicit padding");

struct BoidAction {
  struct BoidAction *next, *prev;
  int flag;
  int _pad0;
};

static_assert(sizeof(BoidAction) == 24, "BoidAction is laid out without implicit padding");

struct BoidState {
  struct BoidState *next, *prev;
  ListBase rules;      /* BoidRule and its kinds, by type */
  ListBase conditions; /* BoidCondition */
  ListBase actions;    /* BoidAction */
  char name[32];
  int id;
  int flag;         /* BOIDSTATE_CURRENT */
  int ruleset_type; /* 0 fuzzy, 1 random, 2 average */
  float rule_fuzziness;
  int signal_id, channels;
  float volume, falloff;
};

static_assert(sizeof(BoidState) == 128, "BoidState is laid out without implicit padding");

/* BoidState.flag */
#define BOIDSTATE_CURRENT 0x1

struct BoidSettings {
  ListBase states; /* BoidState */
  int options;     /* 0x1 allow flight, 0x2 allow land, 0x4 allow climb */
  int last_state_id;
  float landing_smoothness, height, banking;
  float health, aggression, strength, accuracy, range;
  float air_min_speed, air_max_speed, air_max_acc, air_max_ave, air_personal_space;
  float land_jump_speed, land_max_speed, land_max_acc, land_max_ave, land_personal_space;
  float land_stick_force;
  int _pad0;
};

static_assert(sizeof(BoidSettings) == 104, "BoidSettings is laid out without implicit padding");

/* ---------------------------------------------------------------------- */
/* Particle settings                                                       */

/* One object of the dupli group and how often it is used. */
struct ParticleDupliWeight {
  struct ParticleDupliWeight *next, *prev;
  struct Object *ob;
  short count;
  short flag; /* 0x1 current entry */
  int _pad0;
};

static_assert(sizeof(ParticleDupliWeight) == 32,
              "ParticleDupliWeight is laid out without implicit padding");

/* ParticleDupliWeight.flag */
#define PART_DUPLIW_CURRENT 0x1

/* Smoothed-particle hydrodynamics of fluid particles. */
struct SPHFluidSettings {
  float spring_k, radius, rest_length;
  float viscosity_omega, viscosity_beta;
  float stiffness_k, stiffness_knear, rest_density;
  float buoyancy;
};

static_assert(sizeof(SPHFluidSettings) == 36,
              "SPHFluidSettings is laid out without implicit padding");

struct ParticleSettings {
  ID id;
  struct AnimData *adt;

  struct BoidSettings *boids;               /* owned, phystype boids */
  struct SPHFluidSettings *fluid;           /* owned, phystype fluid */
  struct EffectorWeights *effector_weights; /* owned */
  struct PartDeflect *pd, *pd2;             /* owned: the two extra force fields */

  struct Group *dup_group;
  struct Group *eff_group; /* legacy effector group, taken into new effector weights */
  struct Object *dup_ob;
  struct Object *bb_ob;  /* billboards face it; null: the active camera */
  struct Ipo *ipo;       /* legacy */
  ListBase dupliweights; /* ParticleDupliWeight */

  int flag; /* PART_* */
  short type, from, distr;
  short phystype, rotmode, avemode, reactevent;
  short draw, draw_as, draw_size, childtype;
  short ren_as, subframes;
  short draw_step, ren_step, hair_step, keys_step;
  short adapt_angle, adapt_pix;
  short disp, omat, rotfrom, integrator;
  short kink, kink_axis;
  short bb_align, bb_uv_split, bb_anim, bb_split_offset;
  short simplify_flag, simplify_refsize;
  short _pad0;

  /* Emission and timing. */
  float sta, end, lifetime, randlife;
  float timetweak, jitfac, eff_hair;
  int totpart, userjit, grid_res;

  /* Initial velocity and rotation. */
  float normfac, obfac, randfac, partfac, tanfac, tanphase, reactfac;
  float ob_vel[3];
  float avefac, phasefac, randrotfac, randphasefac;

  /* Physics. */
  float mass, size, randsize, reactshape;
  float acc[3];
  float dragfac, brownfac, dampfac;

  /* Children, branching, kinks and roughness. */
  float randlength;
  int child_nbr, ren_child_nbr;
  float parents, childsize, childrandsize, childrad, childflat;
  float clumpfac, clumppow;
  float kink_amp, kink_freq, kink_shape;
  float rough1, rough1_size, rough2, rough2_size, rough2_thres;
  float rough_end, rough_end_shape;
  float clength, clength_thres;
  float branch_thres;

  /* Display and render. */
  float draw_line[2]; /* tail, head */
  float path_start, path_end;
  int trail_count;
  int keyed_loops;
  float simplify_rate, simplify_transition, simplify_viewport;
  float bb_tilt, bb_rand_tilt, bb_offset[2];
  int _pad1;
};

static_assert(sizeof(ParticleSettings) % 8 == 0,
              "ParticleSettings holds pointers: a multiple of 8");

/* ParticleSettings.flag */
#define PART_REACT_STA_END 0x1
#define PART_REACT_MULTIPLE 0x2
#define PART_ANIM_EXPANDED 0x8
#define PART_HAIR_GEOMETRY 0x10
#define PART_UNBORN 0x20
#define PART_DIED 0x40
#define PART_TRAND 0x80
#define PART_EDISTR 0x100
#define PART_HAIR_BSPLINE 0x400
#define PART_DIE_ON_COL 0x1000
#define PART_SIZE_DEFL 0x2000
#define PART_ROT_DYN 0x4000
#define PART_SIZEMASS 0x10000
#define PART_BOIDS_2D 0x80000
#define PART_BRANCHING 0x100000
#define PART_ANIM_BRANCHING 0x200000
#define PART_SELF_EFFECT 0x400000
#define PART_SYMM_BRANCHING 0x1000000
#define PART_GRID_INVERT 0x4000000
#define PART_CHILD_EFFECT 0x8000000
#define PART_CHILD_RENDER 0x20000000
#define PART_CHILD_GUIDE 0x40000000

/* ParticleSettings.type */
#define PART_EMITTER 0
#define PART_HAIR 2
#define PART_FLUID 3

/* ParticleSettings.phystype */
#define PART_PHYS_NO 0
#define PART_PHYS_NEWTON 1
#define PART_PHYS_KEYED 2
#define PART_PHYS_BOIDS 3
#define PART_PHYS_FLUID 4

/* ParticleSettings.rotmode and avemode */
#define PART_ROT_NOR 1
#define PART_ROT_VEL 2
#define PART_AVE_SPIN 1
#define PART_AVE_RAND 2

/* ParticleSettings.distr */
#define PART_DISTR_JIT 0
#define PART_DISTR_RAND 1
#define PART_DISTR_GRID 2

/* ParticleSettings.from */
#define PART_FROM_VERT 0
#define PART_FROM_FACE 1
#define PART_FROM_VOLUME 2
#define PART_FROM_PARTICLE 3

/* ParticleSettings.draw */
#define PART_DRAW_VEL 0x1
#define PART_DRAW_GLOBAL_OB 0x2
#define PART_DRAW_SIZE 0x4
#define PART_DRAW_EMITTER 0x8
#define PART_DRAW_HEALTH 0x10
#define PART_ABS_PATH_TIME 0x20
#define PART_DRAW_COUNT_GR 0x40
#define PART_DRAW_BB_LOCK 0x80
#define PART_DRAW_PARENT 0x100
#define PART_DRAW_NUM 0x200
#define PART_DRAW_RAND_GR 0x400
#define PART_DRAW_REN_ADAPT 0x800
#define PART_DRAW_VEL_LENGTH 0x1000
#define PART_DRAW_MAT_COL 0x2000
#define PART_DRAW_WHOLE_GR 0x4000
#define PART_DRAW_REN_STRAND 0x8000

/* ParticleSettings.draw_as and ren_as */
#define PART_DRAW_NOT 0
#define PART_DRAW_DOT 1
#define PART_DRAW_CIRC 2
#define PART_DRAW_CROSS 3
#define PART_DRAW_AXIS 4
#define PART_DRAW_LINE 5
#define PART_DRAW_PATH 6
#define PART_DRAW_OB 7
#define PART_DRAW_GR 8
#define PART_DRAW_BB 9
#define PART_DRAW_REN 10

/* ParticleSettings.childtype */
#define PART_CHILD_NONE 0
#define PART_CHILD_PARTICLES 1
#define PART_CHILD_FACES 2

/* ParticleSettings.simplify_flag */
#define PART_SIMPLIFY_ENABLE 0x1
#define PART_SIMPLIFY_VIEWPORT 0x2
