/* Physics settings that objects, modifiers and particle settings carry: point caches and their
 * memory frames, force fields and effector weights, soft bodies (the simulation's and the game
 * engine's), fluid, cloth and smoke settings.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding under 4- or
 * 8-byte pointers. "runtime" marks fields that mean nothing in a stored document. */
#pragma once

#include "listbase_types.h"

struct BVHTree;
struct BodyPoint;
struct BodySpring;
struct DerivedMesh;
struct FLUID_3D;
struct FluidsimModifierData;
struct GPUTexture;
struct Group;
struct Ipo;
struct LinkNode;
struct PTCacheEdit;
struct ParticleSystem;
struct RNG;
struct SBScratch;
struct SmokeModifierData;
struct Tex;
struct WTURBULENCE;

/* ---------------------------------------------------------------------- */
/* Point caches                                                            */

/* One memory frame of a point cache: per present slot an array of totpoint entries. */
struct PTCacheMem {
  struct PTCacheMem *next, *prev;
  int frame;
  int totpoint;
  int data_types; /* bit (1 << slot) for each slot present in data */
  int flag;
  int *index_array; /* one entry per simulated point: 1 + its position here, 0 when absent */
  void *data[8];    /* per slot, totpoint entries of the slot's size */
  void *cur[8];     /* runtime: cells of the current point */
};

static_assert(sizeof(PTCacheMem) % 8 == 0, "PTCacheMem holds pointers: a multiple of 8");

/* Number of data slots of a cached point, and their sizes in bytes. */
#define PTCACHE_DATA_SLOTS 8
#define PTCACHE_SIZE_INDEX 4
#define PTCACHE_SIZE_LOCATION 12
#define PTCACHE_SIZE_VELOCITY 12
#define PTCACHE_SIZE_ROTATION 16
#define PTCACHE_SIZE_AVELOCITY 12
#define PTCACHE_SIZE_SIZE 4
#define PTCACHE_SIZE_TIMES 12
#define PTCACHE_SIZE_BOIDS 20

/* The frames of a simulation, one cache of the owner's list being the current one. */
struct PointCache {
  struct PointCache *next, *prev;
  int flag; /* PTCACHE_* */
  int step; /* stored frames lie at least step frames apart, except the newest */
  int simframe;
  int startframe, endframe;
  int editframe;
  int last_exact;
  int totpoint; /* points found when scanning an external cache */
  int index;    /* among the owner object's caches; -1 not yet assigned */
  int _pad0;
  char name[64];
  char prev_name[64];
  char info[64];
  char path[240]; /* folder of an external cache */
  ListBase mem_cache;
  struct PTCacheEdit *edit;                    /* runtime */
  void (*free_edit)(struct PTCacheEdit *edit); /* runtime */
};

static_assert(sizeof(PointCache) % 8 == 0, "PointCache holds pointers: a multiple of 8");

/* PointCache.flag */
#define PTCACHE_BAKED 0x1
#define PTCACHE_OUTDATED 0x2
#define PTCACHE_SIMULATION_VALID 0x4
#define PTCACHE_BAKING 0x8
#define PTCACHE_DISK_CACHE 0x40
#define PTCACHE_QUICK_CACHE 0x80
#define PTCACHE_FRAMES_SKIPPED 0x100
#define PTCACHE_EXTERNAL 0x200
#define PTCACHE_READ_INFO 0x400
#define PTCACHE_IGNORE_LIBPATH 0x800

/* ---------------------------------------------------------------------- */
/* Force fields                                                            */

/* How strongly each kind of force field acts on one simulation. */
struct EffectorWeights {
  struct Group *group; /* only this group's effectors act; null for all */
  float weight[13];    /* [0] all fields, [t] fields of type t */
  float global_gravity;
  short flag; /* 0x1 also for growing hair */
  short _pad0[3];
};

static_assert(sizeof(EffectorWeights) == 72, "EffectorWeights has no implicit padding");

#define EFFECTOR_WEIGHT_COUNT 13

/* Force-field and collision settings of an object (its pd) or of particle settings. */
struct PartDeflect {
  int flag;         /* PFIELD_* */
  short deflect;    /* non-zero: the object is a collider */
  short forcefield; /* field type, 0 none */
  short falloff;
  short shape;
  short tex_mode;
  short kink, kink_axis;
  short zdir;
  float f_strength, f_damp, f_flow, f_size, f_power;
  float maxdist, mindist;
  float f_power_r, maxrad, minrad;
  /* Particle and soft-body collision. */
  float pdef_damp, pdef_rdamp, pdef_perm, pdef_frict, pdef_rfrict, pdef_stickness;
  float absorption;
  float pdef_sbdamp, pdef_sbift, pdef_sboft;
  /* Curve guides. */
  float clump_fac, clump_pow;
  float kink_freq, kink_shape, kink_amp, free_end;
  float tex_nabla;
  struct Tex *tex; /* one user */
  struct RNG *rng; /* runtime, owned */
  float f_noise;
  int seed;
};

static_assert(sizeof(PartDeflect) % 8 == 0, "PartDeflect holds pointers: a multiple of 8");

/* ---------------------------------------------------------------------- */
/* Soft bodies                                                             */

/* One point of a legacy baked soft-body key. */
struct SBVertex {
  float vec[4];
};

static_assert(sizeof(SBVertex) == 16, "SBVertex has no implicit padding");

struct SoftBody {
  int totpoint, totspring;
  struct BodyPoint *bpoint;   /* runtime */
  struct BodySpring *bspring; /* runtime */
  float nodemass;
  char namedVG_Mass[32];
  float grav;
  float mediafrict;
  float rklimit;
  float physics_speed;
  float goalspring, goalfrict;
  float mingoal, maxgoal;
  float defgoal;
  short vertgroup; /* goal vertex group + 1; 0 none */
  short fuzzyness;
  float inspring, infrict;
  char namedVG_Spring_K[32];
  int sfra, efra;
  int interval;
  short local, solverflags;
  int _pad0;
  struct SBVertex **keys; /* legacy baked keys: totkey arrays of totpointkey points */
  int totpointkey, totkey;
  float secondspring;
  float colball, balldamp, ballstiff;
  short sbc_mode, aeroedge, minloops, maxloops, choke, solver_ID, plastic, springpreload;
  struct SBScratch *scratch; /* runtime */
  float shearstiff, inpush;
  struct PointCache *pointcache; /* the current cache of ptcaches */
  ListBase ptcaches;
  struct EffectorWeights *effector_weights;
  float lcom[3];
  float lrot[3][3];
  float lscale[3][3];
  int _pad1;
};

static_assert(sizeof(SoftBody) % 8 == 0, "SoftBody holds pointers: a multiple of 8");

/* Soft-body settings of the game engine. */
struct BulletSoftBody {
  int flag;
  float linStiff, angStiff, volume;
  int viterations, piterations, diterations, citerations;
  float kSRHR_CL, kSKHR_CL, kSSHR_CL, kSR_SPLT_CL, kSK_SPLT_CL, kSS_SPLT_CL;
  float kVCF, kDP, kDG, kLF, kPR, kVC, kDF, kMT, kCHR, kKHR, kSHR, kAHR;
  int collisionflags;
  int numclusteriterations;
  float welding;
  float margin;
};

static_assert(sizeof(BulletSoftBody) == 120, "BulletSoftBody has no implicit padding");

/* ---------------------------------------------------------------------- */
/* Fluid simulation                                                        */

/* Settings of a fluid-simulation modifier (and, in old documents, of the object itself). */
struct FluidsimSettings {
  struct FluidsimModifierData *fmd; /* the owning modifier */
  short type;                       /* role in the low 8 bits: 1 none, 2 domain, 4 fluid ... */
  short show_advancedoptions;
  short resolutionxyz, previewresxyz;
  float realsize;
  short guiDisplayMode, renderDisplayMode;
  float viscosityValue;
  short viscosityMode, viscosityExponent;
  float gravx, gravy, gravz;
  float animStart, animEnd;
  float gstar;
  int maxRefine;
  float iniVelx, iniVely, iniVelz;
  void *meshSurface; /* runtime: the vertex count of the loaded velocities */
  char surfdataPath[240];
  float bbStart[3], bbSize[3];
  struct Ipo *ipo; /* legacy animation of the settings */
  short typeFlags;
  char domainNovecgen, volumeInitType;
  float partSlipValue;
  int generateTracers;
  float generateParticles;
  float surfaceSmoothing;
  int surfaceSubdivs;
  int flag;
  float particleInfSize, particleInfAlpha;
  int _pad0;
  float *meshSurfNormals; /* runtime: loaded velocities, 3 floats per vertex */
  float cpsTimeStart, cpsTimeEnd, cpsQuality;
  float attractforceStrength, attractforceRadius;
  float velocityforceStrength, velocityforceRadius;
  int lastgoodframe;
};

static_assert(sizeof(FluidsimSettings) % 8 == 0,
              "FluidsimSettings holds pointers: a multiple of 8");

/* ---------------------------------------------------------------------- */
/* Cloth                                                                   */

struct ClothSimSettings {
  float mingoal;
  float Cdis, Cvi;
  float gravity[3];
  float dt, mass;
  float structural, shear, bending;
  float max_bend, max_struct, max_shear;
  float avg_spring_len;
  float timescale;
  float maxgoal;
  float eff_force_scale, eff_wind_scale;
  float sim_time_old;
  float defgoal, goalspring, goalfrict;
  float velocity_smooth;
  float collider_friction;
  int stepsPerFrame;
  int flags;
  int preroll;
  int maxspringlen;
  short solver_type;
  short vgroup_bend, vgroup_mass, vgroup_struct; /* vertex group + 1; 0 none */
  short shapekey_rest;
  short presets;
  short reset;
  short _pad0[3];
  struct EffectorWeights *effector_weights;
};

static_assert(sizeof(ClothSimSettings) % 8 == 0,
              "ClothSimSettings holds pointers: a multiple of 8");

struct ClothCollSettings {
  struct LinkNode *collision_list; /* runtime */
  float epsilon;
  float self_friction;
  float friction;
  float selfepsilon;
  int flags; /* 0x2 collision on */
  short self_loop_count, loop_count;
  struct Group *group; /* only this group's colliders */
};

static_assert(sizeof(ClothCollSettings) % 8 == 0,
              "ClothCollSettings holds pointers: a multiple of 8");

/* ---------------------------------------------------------------------- */
/* Smoke                                                                   */

struct SmokeDomainSettings {
  struct SmokeModifierData *smd; /* the owning modifier */
  struct FLUID_3D *fluid;        /* runtime */
  struct Group *fluid_group;
  struct Group *eff_group;
  struct Group *coll_group;
  struct WTURBULENCE *wt;                       /* runtime */
  struct GPUTexture *tex, *tex_wt, *tex_shadow; /* runtime */
  float *shadow;                                /* runtime */
  float p0[3], p1[3];
  float dx;
  float omega;
  float temp, tempAmb;
  float alpha, beta;
  int res[3];
  int amplify, maxres, flags, _pad0, viewsettings;
  short noise, diss_percent;
  int diss_speed;
  float strength;
  int res_wt[3];
  float dx_wt;
  int v3dnum;
  int cache_comp, cache_high_comp;
  struct PointCache *point_cache[2]; /* [0] the domain cache, [1] the turbulence cache */
  ListBase ptcaches[2];
  struct EffectorWeights *effector_weights;
};

static_assert(sizeof(SmokeDomainSettings) % 8 == 0,
              "SmokeDomainSettings holds pointers: a multiple of 8");

struct SmokeFlowSettings {
  struct SmokeModifierData *smd;
  struct ParticleSystem *psys; /* the emitting system, not owned */
  float density, temp;
  float velocity[3];
  float vgrp_heat_scale[2];
  short vgroup_flow, vgroup_density, vgroup_heat;
  short type; /* 0x2 outflow */
  int _pad0;
};

static_assert(sizeof(SmokeFlowSettings) % 8 == 0,
              "SmokeFlowSettings holds pointers: a multiple of 8");

struct SmokeCollSettings {
  struct SmokeModifierData *smd;
  struct BVHTree *bvhtree; /* runtime */
  struct DerivedMesh *dm;  /* runtime */
  float *points;           /* runtime: numpoints world-space triples */
  float *points_old;       /* runtime */
  float *vel;              /* runtime */
  float mat[4][4];
  float mat_old[4][4];
  int numpoints;
  int numverts;
  short type;
  short _pad0;
  int _pad1;
};

static_assert(sizeof(SmokeCollSettings) % 8 == 0,
              "SmokeCollSettings holds pointers: a multiple of 8");

/* SmokeModifierData.type */
#define MOD_SMOKE_TYPE_DOMAIN 1
#define MOD_SMOKE_TYPE_FLOW 2
#define MOD_SMOKE_TYPE_COLL 4

/* SmokeDomainSettings.flags */
#define MOD_SMOKE_HIGHRES 0x2
#define MOD_SMOKE_DISSOLVE 0x4
#define MOD_SMOKE_DISSOLVE_LOG 0x8
#define MOD_SMOKE_INITVELOCITY 0x10

/* SmokeFlowSettings.type */
#define MOD_SMOKE_FLOW_OUTFLOW 0x2
