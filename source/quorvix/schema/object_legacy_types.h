/* Object records of old documents that the current model replaced: the effects (wave, build
 * and the old particle effect), hooks, action strips with their modifiers, and constraint
 * channels. Reading turns the effects and hooks into modifiers and version patching converts the
 * rest; no writer stores them.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding under 4- or
 * 8-byte pointers. */
#pragma once

#include "listbase_types.h"

struct Group;
struct Ipo;
struct Object;
struct Particle;
struct bAction;

/* The head every effect starts with; type picks the record. */
struct Effect {
  struct Effect *next, *prev;
  short type; /* EFF_* */
  short flag, buttype, rt;
};

static_assert(sizeof(Effect) % 8 == 0, "Effect holds pointers: a multiple of 8");

/* Effect.type */
#define EFF_BUILD 0
#define EFF_PARTICLE 1
#define EFF_WAVE 2

struct BuildEff {
  struct BuildEff *next, *prev;
  short type, flag, buttype, stype;
  float len, sfra;
};

static_assert(sizeof(BuildEff) % 8 == 0, "BuildEff holds pointers: a multiple of 8");

struct WaveEff {
  struct WaveEff *next, *prev;
  short type, flag, buttype, stype;
  float startx, starty, height, width;
  float narrow, speed, minfac, damp;
  float timeoffs, lifetime;
};

static_assert(sizeof(WaveEff) % 8 == 0, "WaveEff holds pointers: a multiple of 8");

/* The old particle effect; version patching turns it into a particle system. */
struct PartEff {
  struct PartEff *next, *prev;
  short type, flag, buttype, stype, vertgroup, userjit;
  float sta, end, lifetime;
  int totpart, totkey, seed;
  float normfac, obfac, randfac, texfac, randlife;
  float force[3];
  float damp;
  float nabla, vectsize, maxlen, _pad0;
  float defvec[3];
  float mult[4], life[4];
  short child[4], mat[4];
  short texmap, curmult;
  short staticstep, omat, timetex, speedtex, flag2, flag2neg;
  short disp, vertgroup_v;
  char vgroupname[32], vgroupname_v[32];
  float imat[4][4];
  struct Particle *keys; /* runtime: computed particles, never stored */
  struct Group *group;
};

static_assert(sizeof(PartEff) % 8 == 0, "PartEff holds pointers: a multiple of 8");

/* An old hook; reading turns each into a "Hook" modifier. */
struct ObHook {
  struct ObHook *next, *prev;
  struct Object *parent;
  float parentinv[4][4];
  float mat[4][4];
  float cent[3];
  float falloff;
  char name[32];
  int *indexar; /* totindex vertex indices */
  int totindex, curindex;
  short type, active;
  float force;
};

static_assert(sizeof(ObHook) % 8 == 0, "ObHook holds pointers: a multiple of 8");

/* A modifier of a legacy action strip, applied to the pose channel named channel. */
struct bActionModifier {
  struct bActionModifier *next, *prev;
  short type, flag; /* type: 0 path deform, 1 noise */
  char channel[32];
  float noisesize, turbul;
  short channels;
  short no_rot_axis;
  struct Object *ob; /* the curve of a path deform */
};

static_assert(sizeof(bActionModifier) % 8 == 0, "bActionModifier holds pointers: a multiple of 8");

/* An action strip of an object's legacy NLA (nlastrips). */
struct bActionStrip {
  struct bActionStrip *next, *prev;
  short flag, mode;
  short stride_axis;
  short curmod;
  struct Ipo *ipo;
  struct bAction *act;
  struct Object *object;
  float start, end;
  float actstart, actend;
  float actoffs;
  float stridelen;
  float repeat;
  float scale;
  float blendin, blendout;
  char stridechannel[32];
  char offs_bone[32];
  ListBase modifiers; /* bActionModifier */
};

static_assert(sizeof(bActionStrip) % 8 == 0, "bActionStrip holds pointers: a multiple of 8");

/* Legacy animation of one constraint, by the constraint's name. */
struct bConstraintChannel {
  struct bConstraintChannel *next, *prev;
  struct Ipo *ipo;
  short flag;
  char name[30];
};

static_assert(sizeof(bConstraintChannel) % 8 == 0,
              "bConstraintChannel holds pointers: a multiple of 8");
