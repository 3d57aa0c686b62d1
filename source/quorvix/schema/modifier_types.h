/* Modifiers: the ordered settings records in an object's `modifiers` list. Every settings record
 * starts with a ModifierData header; the header's `type` picks the static type record
 * (QKE_modifier.h) that says what the modifier does. The settings records of the types the
 * modifier stack and the document reader read are here too.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding under 4- or
 * 8-byte pointers. "runtime" marks fields that mean nothing in a stored document. */
#pragma once

#include "listbase_types.h"

struct BVHTree;
struct BVHTreeFromMesh;
struct Cloth;
struct ClothCollSettings;
struct ClothSimSettings;
struct DerivedMesh;
struct FluidsimSettings;
struct Image;
struct MFace;
struct MVert;
struct Object;
struct ParticleSystem;
struct PointCache;
struct Scene;
struct SmokeCollSettings;
struct SmokeDomainSettings;
struct SmokeFlowSettings;
struct Tex;

struct ModifierData {
  struct ModifierData *next, *prev;
  int type; /* MODIFIER_TYPE_*, index into the type table */
  int mode; /* MOD_MODE_* */
  int stackindex;
  int pad;
  char name[32];       /* at most 31 characters, unique in the object's list */
  struct Scene *scene; /* runtime: the scene of the current evaluation */
  char *error;         /* runtime: owned text of the last evaluation error, or null */
};

static_assert(sizeof(ModifierData) == 80, "ModifierData is laid out without implicit padding");

/* ModifierData.type */
#define MODIFIER_TYPE_NONE 0
#define MODIFIER_TYPE_SUBSURF 1
#define MODIFIER_TYPE_LATTICE 2
#define MODIFIER_TYPE_CURVE 3
#define MODIFIER_TYPE_BUILD 4
#define MODIFIER_TYPE_MIRROR 5
#define MODIFIER_TYPE_DECIMATE 6
#define MODIFIER_TYPE_WAVE 7
#define MODIFIER_TYPE_ARMATURE 8
#define MODIFIER_TYPE_HOOK 9
#define MODIFIER_TYPE_SOFTBODY 10
#define MODIFIER_TYPE_BOOLEAN 11
#define MODIFIER_TYPE_ARRAY 12
#define MODIFIER_TYPE_EDGESPLIT 13
#define MODIFIER_TYPE_DISPLACE 14
#define MODIFIER_TYPE_UVPROJECT 15
#define MODIFIER_TYPE_SMOOTH 16
#define MODIFIER_TYPE_CAST 17
#define MODIFIER_TYPE_MESHDEFORM 18
#define MODIFIER_TYPE_PARTICLE_SYSTEM 19
#define MODIFIER_TYPE_PARTICLE_INSTANCE 20
#define MODIFIER_TYPE_EXPLODE 21
#define MODIFIER_TYPE_CLOTH 22
#define MODIFIER_TYPE_COLLISION 23
#define MODIFIER_TYPE_BEVEL 24
#define MODIFIER_TYPE_SHRINKWRAP 25
#define MODIFIER_TYPE_FLUIDSIM 26
#define MODIFIER_TYPE_MASK 27
#define MODIFIER_TYPE_SIMPLEDEFORM 28
#define MODIFIER_TYPE_MULTIRES 29
#define MODIFIER_TYPE_SURFACE 30
#define MODIFIER_TYPE_SMOKE 31
#define MODIFIER_TYPE_SHAPEKEY 32
#define MODIFIER_TYPE_SOLIDIFY 33
#define MODIFIER_TYPE_SCREW 34
#define NUM_MODIFIER_TYPES 35

/* ModifierData.mode; the names are the data-access properties. */
#define MOD_MODE_REALTIME 0x1 /* "realtime": enabled in the viewport */
#define MOD_MODE_RENDER 0x2   /* "render" */
#define MOD_MODE_EDITMODE 0x4 /* "editmode" */
#define MOD_MODE_ON_CAGE 0x8  /* "on_cage": applied to the edit cage */
#define MOD_MODE_EXPANDED 0x10
#define MOD_MODE_VIRTUAL 0x20 /* stands for a skeletal parent or a shape key; never stored */
/* Bit 31: temporarily disabled; a negative mode is never enabled. */
#define MOD_MODE_DISABLE_TEMP (int(0x80000000u))

/* "Mirror" */
struct MirrorModifierData {
  ModifierData modifier;
  short axis;               /* not read by the modifier: old documents' single axis, now in flag */
  short flag;               /* MOD_MIR_* */
  float tolerance;          /* distance from a mirror plane within which a vertex is shared */
  struct Object *mirror_ob; /* whose frame holds the mirror planes; null: the object's own */
};

static_assert(sizeof(MirrorModifierData) == 96,
              "MirrorModifierData is laid out without implicit padding");

/* MirrorModifierData.flag */
#define MOD_MIR_CLIPPING 0x1
#define MOD_MIR_MIRROR_U 0x2
#define MOD_MIR_MIRROR_V 0x4
#define MOD_MIR_AXIS_X 0x8
#define MOD_MIR_AXIS_Y 0x10
#define MOD_MIR_AXIS_Z 0x20
#define MOD_MIR_VGROUP 0x40

/* "Armature" */
struct ArmatureModifierData {
  ModifierData modifier;
  short deformflag; /* the armature's deform bits */
  short multi;      /* non-zero: deform the positions stored before the previous modifier */
  int pad2;
  struct Object *object; /* the armature object */
  float *prevCos;        /* runtime: 3 floats per vertex, owned; freed as temporary data */
  char defgrp_name[32];  /* vertex group limiting the effect */
};

static_assert(sizeof(ArmatureModifierData) == 136,
              "ArmatureModifierData is laid out without implicit padding");

/* "Curve" */
struct CurveModifierData {
  ModifierData modifier;
  struct Object *object; /* the curve object */
  char name[32];         /* vertex group */
  short defaxis;         /* deform axis, 1 to 6: +X +Y +Z -X -Y -Z */
  char pad[6];
};

static_assert(sizeof(CurveModifierData) == 128,
              "CurveModifierData is laid out without implicit padding");

/* "Lattice" */
struct LatticeModifierData {
  ModifierData modifier;
  struct Object *object; /* the lattice object */
  char name[32];         /* vertex group */
};

static_assert(sizeof(LatticeModifierData) == 120,
              "LatticeModifierData is laid out without implicit padding");

/* "Shrinkwrap" */
struct ShrinkwrapModifierData {
  ModifierData modifier;
  struct Object *target;    /* the surface moved onto */
  struct Object *auxTarget; /* a second surface for projections */
  char vgroup_name[32];     /* vertex group of the weights */
  float keepDist;           /* distance kept from the surface */
  short shrinkType;         /* MOD_SHRINKWRAP_* */
  short shrinkOpts;         /* MOD_SHRINKWRAP_OPT_* bits */
  char projAxis;            /* 0 along the normals, else MOD_SHRINKWRAP_AXIS_* bits */
  char subsurfLevels;       /* subdivide before taking positions and normals */
  char pad[6];
};

static_assert(sizeof(ShrinkwrapModifierData) == 144,
              "ShrinkwrapModifierData is laid out without implicit padding");

/* ShrinkwrapModifierData.shrinkType */
#define MOD_SHRINKWRAP_NEAREST_SURFACEPOINT 0
#define MOD_SHRINKWRAP_PROJECT 1
#define MOD_SHRINKWRAP_NEAREST_VERTEX 2
/* ShrinkwrapModifierData.shrinkOpts */
#define MOD_SHRINKWRAP_OPT_PROJECT_POSITIVE 0x1
#define MOD_SHRINKWRAP_OPT_PROJECT_NEGATIVE 0x2
#define MOD_SHRINKWRAP_OPT_CULL_FRONT 0x8
#define MOD_SHRINKWRAP_OPT_CULL_BACK 0x10
#define MOD_SHRINKWRAP_OPT_KEEP_ABOVE_SURFACE 0x20
/* ShrinkwrapModifierData.projAxis */
#define MOD_SHRINKWRAP_AXIS_X 0x1
#define MOD_SHRINKWRAP_AXIS_Y 0x2
#define MOD_SHRINKWRAP_AXIS_Z 0x4

/* "ShapeKey": the header only; the stack puts one in front for data with a shape key. */
struct ShapeKeyModifierData {
  ModifierData modifier;
};

static_assert(sizeof(ShapeKeyModifierData) == 80,
              "ShapeKeyModifierData is laid out without implicit padding");

/* "Subsurf" */
struct SubsurfModifierData {
  ModifierData modifier;
  short subdivType; /* 0 Catmull-Clark, 1 simple */
  short levels, renderLevels;
  short flags;
  void *emCache, *mCache; /* runtime: subdivision caches of edit mode and object mode, owned */
};

static_assert(sizeof(SubsurfModifierData) == 104,
              "SubsurfModifierData is laid out without implicit padding");

/* "Multires": per-face displacements of a subdivided surface, kept in the CDMDisps face layer. */
struct MultiresModifierData {
  ModifierData modifier;
  char lvl;       /* level shown in the viewport */
  char sculptlvl; /* level used in sculpt mode */
  char renderlvl; /* level used for rendering */
  char totlvl;    /* levels stored */
  char simple;    /* 1: simple subdivision */
  char flags;     /* 1: optimal display of control edges */
  char pad[2];
};

static_assert(sizeof(MultiresModifierData) == 88,
              "MultiresModifierData is laid out without implicit padding");

/* "Build" */
struct BuildModifierData {
  ModifierData modifier;
  float start, length; /* frames */
  int randomize, seed;
};

static_assert(sizeof(BuildModifierData) == 96,
              "BuildModifierData is laid out without implicit padding");

/* "Wave" */
struct WaveModifierData {
  ModifierData modifier;
  struct Object *objectcenter; /* overrides startx, starty */
  char defgrp_name[32];
  struct Tex *texture;
  struct Object *map_object;
  short flag;
  short _pad0;
  float startx, starty, height, width;
  float narrow, speed, damp, falloff;
  int texmapping;
  char uvlayer_name[32];
  float timeoffs, lifetime;
};

static_assert(sizeof(WaveModifierData) == 216,
              "WaveModifierData is laid out without implicit padding");

/* "Hook" */
struct HookModifierData {
  ModifierData modifier;
  struct Object *object;
  char subtarget[32]; /* bone of object to follow instead of the object */
  float parentinv[4][4];
  float cent[3];
  float falloff; /* 0: no falloff */
  int *indexar;  /* totindex vertex indices, owned */
  int totindex;
  float force;
  char name[32]; /* vertex group used without an index list */
};

static_assert(sizeof(HookModifierData) == 248,
              "HookModifierData is laid out without implicit padding");

/* One weighted cage vertex of a mesh-deform binding. */
struct MDefInfluence {
  int vertex;
  float weight;
};

/* A cell of the dynamic binding grid: a run of influences. */
struct MDefCell {
  int offset;
  int totinfluence;
};

static_assert(sizeof(MDefInfluence) == 8, "MDefInfluence has no implicit padding");
static_assert(sizeof(MDefCell) == 8, "MDefCell has no implicit padding");

/* "MeshDeform" */
struct MeshDeformModifierData {
  ModifierData modifier;
  struct Object *object; /* the cage */
  char defgrp_name[32];
  short gridsize, flag, mode, _pad0;
  /* Static binding, owned: per vertex a run of bindoffsets[v] .. bindoffsets[v + 1]. */
  struct MDefInfluence *bindinfluences; /* totinfluence */
  int *bindoffsets;                     /* totvert + 1 */
  float *bindcagecos;                   /* 3 x totcagevert; present when bound */
  int totvert, totcagevert;
  /* Dynamic binding, owned. */
  struct MDefCell *dyngrid;            /* dyngridsize cubed */
  struct MDefInfluence *dyninfluences; /* totinfluence */
  int *dynverts;                       /* totvert */
  int *_pad1;
  int dyngridsize;
  int totinfluence;
  float dyncellmin[3];
  float dyncellwidth;
  float bindmat[4][4];
  float *bindweights; /* totvert x totcagevert until compacted */
  float *bindcos;     /* cage positions of old documents, moved to bindcagecos */
  /* runtime: the bind request of the bind command */
  void (*bindfunc)(struct Scene *scene, struct DerivedMesh *dm, struct MeshDeformModifierData *mmd,
                   float *vertexcos, int totvert, float cagemat[4][4]);
};

static_assert(sizeof(MeshDeformModifierData) == 304,
              "MeshDeformModifierData is laid out without implicit padding");

/* "ParticleSystem" */
struct ParticleSystemModifierData {
  ModifierData modifier;
  struct ParticleSystem *psys; /* shared with the object's list */
  struct DerivedMesh *dm;      /* runtime: the emitter mesh, owned */
  int totdmvert, totdmedge, totdmface;
  short flag, rt;
};

static_assert(sizeof(ParticleSystemModifierData) == 112,
              "ParticleSystemModifierData is laid out without implicit padding");

/* "Explode" */
struct ExplodeModifierData {
  ModifierData modifier;
  int *facepa; /* runtime: particle index per face */
  short flag;
  short vgroup; /* vertex group + 1; 0 none */
  float protect;
};

static_assert(sizeof(ExplodeModifierData) == 96,
              "ExplodeModifierData is laid out without implicit padding");

/* "Cloth" */
struct ClothModifierData {
  ModifierData modifier;
  struct Cloth *clothObject;            /* runtime */
  struct ClothSimSettings *sim_parms;   /* owned, with its effector weights */
  struct ClothCollSettings *coll_parms; /* owned */
  struct PointCache *point_cache;       /* the current cache of ptcaches */
  ListBase ptcaches;                    /* PointCache, owned */
};

static_assert(sizeof(ClothModifierData) == 128,
              "ClothModifierData is laid out without implicit padding");

/* "Collision" */
struct CollisionModifierData {
  ModifierData modifier;
  /* runtime: vertices in world space */
  struct MVert *x, *xnew, *xold, *current_xnew, *current_x, *current_v;
  struct MFace *mfaces; /* runtime */
  int numverts, numfaces;
  float time; /* -1000: not initialised */
  float _pad0;
  struct BVHTree *bvhtree; /* runtime */
};

static_assert(sizeof(CollisionModifierData) == 160,
              "CollisionModifierData is laid out without implicit padding");

/* "Surface" */
struct SurfaceModifierData {
  ModifierData modifier;
  struct MVert *x;                 /* runtime: world positions */
  struct MVert *v;                 /* runtime: velocities */
  struct DerivedMesh *dm;          /* runtime, owned */
  struct BVHTreeFromMesh *bvhtree; /* runtime */
  int cfra, numverts;
};

static_assert(sizeof(SurfaceModifierData) == 120,
              "SurfaceModifierData is laid out without implicit padding");

/* "Fluidsim" */
struct FluidsimModifierData {
  ModifierData modifier;
  struct FluidsimSettings *fss;   /* owned */
  struct PointCache *point_cache; /* not used */
};

static_assert(sizeof(FluidsimModifierData) == 96,
              "FluidsimModifierData is laid out without implicit padding");

/* "Smoke": the record of the role in type is owned and present (MOD_SMOKE_TYPE_*). */
struct SmokeModifierData {
  ModifierData modifier;
  struct SmokeDomainSettings *domain;
  struct SmokeFlowSettings *flow;
  struct SmokeCollSettings *coll;
  float time; /* -1: no state */
  int type;   /* MOD_SMOKE_TYPE_* */
};

static_assert(sizeof(SmokeModifierData) == 112,
              "SmokeModifierData is laid out without implicit padding");

/* "Decimate" */
struct DecimateModifierData {
  ModifierData modifier;
  float percent; /* ratio of triangles to keep */
  int faceCount; /* triangles of the last result, written by the modifier */
};

static_assert(sizeof(DecimateModifierData) == 88,
              "DecimateModifierData is laid out without implicit padding");

/* "Softbody": the header only; the state lives in the object's soft-body record. */
struct SoftbodyModifierData {
  ModifierData modifier;
};

static_assert(sizeof(SoftbodyModifierData) == 80,
              "SoftbodyModifierData is laid out without implicit padding");

/* "Boolean" */
struct BooleanModifierData {
  ModifierData modifier;
  struct Object *object; /* the other operand */
  int operation;         /* 0 intersect, 1 union, 2 difference */
  int pad;
};

static_assert(sizeof(BooleanModifierData) == 96,
              "BooleanModifierData is laid out without implicit padding");

/* "Array" */
struct ArrayModifierData {
  ModifierData modifier;
  struct Object *start_cap; /* mesh added before the first copy */
  struct Object *end_cap;   /* mesh added after the last copy */
  struct Object *curve_ob;  /* curve whose length is fitted (MOD_ARR_FITCURVE) */
  struct Object *offset_ob; /* whose transformation joins the offset (MOD_ARR_OFF_OBJ) */
  float offset[3];          /* constant translation */
  float scale[3];           /* translation in multiples of the mesh's extent */
  float length;             /* length fitted with MOD_ARR_FITLENGTH */
  float merge_dist;
  int fit_type;    /* MOD_ARR_FIXEDCOUNT, MOD_ARR_FITLENGTH, MOD_ARR_FITCURVE */
  int offset_type; /* MOD_ARR_OFF_* bits */
  int flags;       /* MOD_ARR_MERGE* bits */
  int count;       /* copies with MOD_ARR_FIXEDCOUNT */
};

static_assert(sizeof(ArrayModifierData) == 160,
              "ArrayModifierData is laid out without implicit padding");

/* ArrayModifierData.fit_type */
#define MOD_ARR_FIXEDCOUNT 0
#define MOD_ARR_FITLENGTH 1
#define MOD_ARR_FITCURVE 2
/* ArrayModifierData.offset_type */
#define MOD_ARR_OFF_CONST 0x1
#define MOD_ARR_OFF_RELATIVE 0x2
#define MOD_ARR_OFF_OBJ 0x4
/* ArrayModifierData.flags */
#define MOD_ARR_MERGE 0x1
#define MOD_ARR_MERGEFINAL 0x2

/* "EdgeSplit" */
struct EdgeSplitModifierData {
  ModifierData modifier;
  float split_angle; /* degrees */
  int flags;         /* MOD_EDGESPLIT_* */
};

static_assert(sizeof(EdgeSplitModifierData) == 88,
              "EdgeSplitModifierData is laid out without implicit padding");

/* EdgeSplitModifierData.flags */
#define MOD_EDGESPLIT_FROMANGLE 0x2
#define MOD_EDGESPLIT_FROMFLAG 0x4

/* "Displace" */
struct DisplaceModifierData {
  ModifierData modifier;
  struct Tex *texture; /* sampled per vertex; without it the modifier is inactive */
  float strength;
  int direction; /* 0 X, 1 Y, 2 Z, 3 normal, 4 RGB to XYZ */
  char defgrp_name[32];
  float midlevel;  /* texture value that displaces nothing */
  int texmapping;  /* 0 local, 1 global, 2 object, 3 UV */
  struct Object *map_object;
  char uvlayer_name[32];
};

static_assert(sizeof(DisplaceModifierData) == 176,
              "DisplaceModifierData is laid out without implicit padding");

/* "UVProject" */
#define MOD_UVPROJECT_MAXPROJECTORS 10
struct UVProjectModifierData {
  ModifierData modifier;
  struct Object *projectors[10]; /* the first num_projectors are used */
  struct Image *image;           /* assigned with MOD_UVPROJECT_OVERRIDEIMAGE */
  int flags;
  int num_projectors;
  float aspectx, aspecty; /* 0 counts as 1 */
  float scalex, scaley;   /* 0 counts as 1 */
  char uvlayer_name[32];
};

static_assert(sizeof(UVProjectModifierData) == 224,
              "UVProjectModifierData is laid out without implicit padding");

#define MOD_UVPROJECT_OVERRIDEIMAGE 0x1

/* "Smooth" */
struct SmoothModifierData {
  ModifierData modifier;
  float fac;
  char defgrp_name[32];
  short flag; /* axes that move: 2 X, 4 Y, 8 Z */
  short repeat;
};

static_assert(sizeof(SmoothModifierData) == 120,
              "SmoothModifierData is laid out without implicit padding");

/* "Cast" */
struct CastModifierData {
  ModifierData modifier;
  struct Object *object; /* control object */
  float fac;
  float radius; /* 0: no limit */
  float size;   /* 0 or less: automatic */
  char defgrp_name[32];
  short flag; /* 2 X, 4 Y, 8 Z, 16 use the object's transformation, 32 size from radius */
  short type; /* 0 sphere, 1 cylinder, 2 cuboid */
};

static_assert(sizeof(CastModifierData) == 136,
              "CastModifierData is laid out without implicit padding");

/* "ParticleInstance" */
struct ParticleInstanceModifierData {
  ModifierData modifier;
  struct Object *ob; /* carries the particle system */
  short psys;        /* particle system number on ob, from 1 */
  short flag;
  short axis; /* 0 X, 1 Y, 2 Z */
  short rt;
  float position;
  float random_position;
};

static_assert(sizeof(ParticleInstanceModifierData) == 104,
              "ParticleInstanceModifierData is laid out without implicit padding");

/* "Bevel" */
struct BevelModifierData {
  ModifierData modifier;
  float value; /* width */
  int res;     /* segments */
  short flags, val_flags, lim_flags, e_flags;
  float bevel_angle; /* degrees */
  char defgrp_name[32];
  int pad;
};

static_assert(sizeof(BevelModifierData) == 136,
              "BevelModifierData is laid out without implicit padding");

/* "Mask" */
struct MaskModifierData {
  ModifierData modifier;
  struct Object *ob_arm; /* armature whose selected bones pick the groups */
  char vgroup[32];       /* group kept in vertex-group mode */
  int mode;              /* 0 vertex group, 1 armature */
  int flag;              /* 1 invert */
};

static_assert(sizeof(MaskModifierData) == 128,
              "MaskModifierData is laid out without implicit padding");

/* "SimpleDeform" */
struct SimpleDeformModifierData {
  ModifierData modifier;
  struct Object *origin; /* origin of the deformation space */
  char vgroup_name[32];
  float factor;
  float limit[2];  /* lower and upper fraction of the extent */
  char mode;       /* 1 twist, 2 bend, 3 taper, 4 stretch */
  char axis;       /* 1 keep X, 2 keep Y */
  char originOpts; /* 1 relative to the object */
  char pad;
};

static_assert(sizeof(SimpleDeformModifierData) == 136,
              "SimpleDeformModifierData is laid out without implicit padding");

/* "Solidify" */
struct SolidifyModifierData {
  ModifierData modifier;
  char defgrp_name[32]; /* scales the thickness per vertex */
  float offset;         /* thickness */
  float offset_fac;     /* -1 inside, 0 centred, 1 outside */
  float crease_inner;
  float crease_outer;
  float crease_rim;
  int flag; /* MOD_SOLIDIFY_* */
};

static_assert(sizeof(SolidifyModifierData) == 136,
              "SolidifyModifierData is laid out without implicit padding");

/* SolidifyModifierData.flag */
#define MOD_SOLIDIFY_RIM 0x1
#define MOD_SOLIDIFY_EVEN 0x2
#define MOD_SOLIDIFY_NORMAL_CALC 0x4
#define MOD_SOLIDIFY_VGROUP_INV 0x8

/* "Screw" */
struct ScrewModifierData {
  ModifierData modifier;
  struct Object *ob_axis; /* its local axis gives the direction, its origin the pivot */
  int steps;
  int render_steps;
  int iter;        /* repeats of the revolution */
  float screw_ofs; /* offset along the axis over the whole sweep */
  float angle;     /* radians; negative sweeps the other way */
  short axis;      /* 0 X, 1 Y, 2 Z */
  short flag;      /* MOD_SCREW_* */
};

static_assert(sizeof(ScrewModifierData) == 112,
              "ScrewModifierData is laid out without implicit padding");

/* ScrewModifierData.flag */
#define MOD_SCREW_NORMAL_FLIP 0x1
#define MOD_SCREW_NORMAL_CALC 0x2
#define MOD_SCREW_OBJECT_OFFSET 0x4
