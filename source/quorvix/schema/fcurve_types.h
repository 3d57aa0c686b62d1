/* F-curves: the keyframes or samples that map time to one property value, the modifiers that
 * remap time and reshape values, and the drivers that compute a curve's input from other
 * properties.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding under 8-byte
 * pointers. */
#pragma once

#include "listbase_types.h"
#include "rect_types.h"

struct ID;
struct IDProperty;
struct bActionGroup;

/* One baked sample: time and value. */
struct FPoint {
  float vec[2];
  int flag; /* 0x1 selected */
  int pad;
};

/* One modifier of an F-curve's or NLA strip's stack. */
struct FModifier {
  struct FModifier *next, *prev;
  void *data;  /* owned type-specific settings */
  void *edata; /* owned scratch between the time and value stages */
  char name[64];
  short type; /* FMODIFIER_TYPE_* */
  short flag; /* FMODIFIER_FLAG_* */
  float influence;
};

/* FModifier.type */
#define FMODIFIER_TYPE_NULL 0
#define FMODIFIER_TYPE_GENERATOR 1
#define FMODIFIER_TYPE_FN_GENERATOR 2
#define FMODIFIER_TYPE_ENVELOPE 3
#define FMODIFIER_TYPE_CYCLES 4
#define FMODIFIER_TYPE_NOISE 5
#define FMODIFIER_TYPE_FILTER 6
#define FMODIFIER_TYPE_PYTHON 7
#define FMODIFIER_TYPE_LIMITS 8
#define FMODIFIER_TYPE_STEPPED 9
#define FMODIFIER_NUM_TYPES 10

/* FModifier.flag */
#define FMODIFIER_FLAG_DISABLED 0x1
#define FMODIFIER_FLAG_EXPANDED 0x2
#define FMODIFIER_FLAG_ACTIVE 0x4
#define FMODIFIER_FLAG_MUTED 0x8

struct FMod_Generator {
  float *coefficients; /* owned, arraysize values */
  int arraysize;
  int poly_order;
  int mode; /* 0 expanded polynomial, 1 factorised */
  int flag; /* 0x1 additive */
};

struct FMod_FunctionGenerator {
  float amplitude, phase_multiplier, phase_offset, value_offset;
  int type; /* 0 sine, 1 cosine, 2 tangent, 3 square root, 4 natural log, 5 normalised sinc */
  int flag; /* 0x1 additive */
};

struct FCM_EnvelopeData {
  float min, max, time;
  short f1, f2;
};

struct FMod_Envelope {
  struct FCM_EnvelopeData *data; /* owned, totvert points sorted by time */
  int totvert;
  float midval;
  float min, max;
};

struct FMod_Cycles {
  short before_mode, after_mode; /* 0 none, 1 repeat, 2 repeat with offset, 3 mirror */
  short before_cycles, after_cycles; /* 0 without limit */
};

struct FMod_Noise {
  float size, strength, phase, pad;
  short depth;
  short modification; /* 0 replace, 1 add, 2 subtract, 3 multiply */
};

struct FMod_Python {
  struct ID *script;        /* a text block */
  struct IDProperty *prop; /* owned settings group */
};

struct FMod_Limits {
  rctf rect;
  int flag; /* 0x1 min x, 0x2 max x, 0x4 min y, 0x8 max y */
  int pad;
};

struct FMod_Stepped {
  float step_size, offset;
  float start_frame, end_frame;
  int flag; /* 0x1 use start frame, 0x2 use end frame */
};

/* One input of a driver variable: a property through a path, or an object or bone transform. */
struct DriverTarget {
  struct ID *id;
  char *rna_path; /* owned */
  char pchan_name[32];
  short transChan; /* 0..2 location, 3..5 rotation, 6..8 scale */
  short flag;      /* 0x1 uses the bone name, 0x2 must be an object, 0x4 local space */
  int idtype;
};

#define MAX_DRIVER_TARGETS 8

struct DriverVar {
  struct DriverVar *next, *prev;
  char name[64];
  struct DriverTarget targets[MAX_DRIVER_TARGETS];
  short num_targets;
  short type; /* 0 single property, 1 rotation difference, 2 location difference, 3 transform */
  float curval;
};

struct ChannelDriver {
  ListBase variables; /* DriverVar, owned */
  char expression[256];
  void *expr_comp; /* runtime: the scripting layer's compiled expression */
  float curval;
  float influence;
  int type; /* 0 average, 1 scripted, 2 sum, 3 minimum, 4 maximum */
  int flag; /* DRIVER_FLAG_* */
};

/* ChannelDriver.type */
#define DRIVER_TYPE_AVERAGE 0
#define DRIVER_TYPE_PYTHON 1
#define DRIVER_TYPE_SUM 2
#define DRIVER_TYPE_MIN 3
#define DRIVER_TYPE_MAX 4

/* ChannelDriver.flag */
#define DRIVER_FLAG_INVALID 0x1
#define DRIVER_FLAG_RECALC 0x2
#define DRIVER_FLAG_RECOMPILE 0x8
#define DRIVER_FLAG_RENAMEVAR 0x10
#define DRIVER_FLAG_SHOWDEBUG 0x20

struct FCurve {
  struct FCurve *next, *prev;
  struct bActionGroup *grp;
  struct ChannelDriver *driver; /* owned */
  ListBase modifiers;           /* FModifier, owned */
  struct BezTriple *bezt;       /* owned, totvert keys sorted by time */
  struct FPoint *fpt;           /* owned, totvert samples */
  int totvert;
  float curval;
  short flag;   /* FCURVE_* */
  short extend; /* 0 constant, 1 linear */
  int array_index;
  char *rna_path; /* owned */
  int color_mode;
  float color[3];
};

/* FCurve.flag */
#define FCURVE_VISIBLE 0x1
#define FCURVE_SELECTED 0x2
#define FCURVE_ACTIVE 0x4
#define FCURVE_PROTECTED 0x8
#define FCURVE_MUTED 0x10
#define FCURVE_AUTO_HANDLES 0x20
#define FCURVE_DISABLED 0x400
#define FCURVE_INT_VALUES 0x800
#define FCURVE_DISCRETE_VALUES 0x1000
/* Runtime only, cleared on write and on read: the handles are what a full recalculation of the
 * keys as they are now leaves. Whoever changes keys, handle types or the handle mode without
 * recalculating every key clears it. */
#define FCURVE_HANDLES_SETTLED 0x4000

/* FCurve.extend */
#define FCURVE_EXTRAPOLATE_CONSTANT 0
#define FCURVE_EXTRAPOLATE_LINEAR 1

static_assert(sizeof(FPoint) == 16, "FPoint is laid out without implicit padding");
static_assert(sizeof(FModifier) == 104, "FModifier is laid out without implicit padding");
static_assert(sizeof(FMod_Generator) == 24, "FMod_Generator is laid out without implicit padding");
static_assert(sizeof(FMod_Envelope) == 24, "FMod_Envelope is laid out without implicit padding");
static_assert(sizeof(FMod_Noise) == 20, "FMod_Noise is laid out without implicit padding");
static_assert(sizeof(DriverTarget) == 56, "DriverTarget is laid out without implicit padding");
static_assert(sizeof(DriverVar) == 536, "DriverVar is laid out without implicit padding");
static_assert(sizeof(ChannelDriver) == 296, "ChannelDriver is laid out without implicit padding");
static_assert(sizeof(FCurve) == 104, "FCurve is laid out without implicit padding");
