/* Modifiers: the ordered settings records in an object's `modifiers` list. Every settings record
 * starts with a ModifierData header; the header's `type` picks the static type record
 * (QKE_modifier.h) that says what the modifier does. The settings records of the types the
 * modifier stack itself reads (armature, curve and lattice deform, shape keys) are here too.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding under 4- or
 * 8-byte pointers. "runtime" marks fields that mean nothing in a stored document. */
#pragma once

#include "listbase_types.h"

struct Object;
struct Scene;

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

/* "ShapeKey": the header only; the stack puts one in front for data with a shape key. */
struct ShapeKeyModifierData {
  ModifierData modifier;
};

static_assert(sizeof(ShapeKeyModifierData) == 80,
              "ShapeKeyModifierData is laid out without implicit padding");
