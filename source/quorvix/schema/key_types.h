/* Shape keys (code "KE"): an ordered list of shapes of a mesh, curve or lattice, each a full
 * copy of the owner's point positions, mixed into one set of positions at evaluation. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

struct AnimData;
struct Ipo;

struct KeyBlock {
  struct KeyBlock *next, *prev;
  float pos;      /* place on the time axis of absolute keys */
  float curval;   /* current mix value of relative keys */
  short type;     /* interpolation: KEY_LINEAR, KEY_CARDINAL, KEY_BSPLINE */
  short adrcode;  /* creation index */
  short relative; /* list index of the block this one is relative to */
  short flag;     /* KEYBLOCK_* */
  int totelem;    /* elements in data */
  int pad2;
  void *data;     /* totelem * Key.elemsize bytes, owned */
  float *weights; /* run-time per-element group weights, null outside an evaluation */
  char name[32];
  char vgroup[32]; /* the owner object's vertex group that weights this block, or empty */
  float slidermin, slidermax;
};

static_assert(sizeof(KeyBlock) == 128, "KeyBlock is laid out without implicit padding");

struct Key {
  ID id;
  struct AnimData *adt;
  struct KeyBlock *refkey; /* the reference (basis) block */
  /* Element layout: (count, kind) byte pairs ended by a zero count; kinds KEY_ELEM_*. */
  char elemstr[32];
  int elemsize; /* bytes per element: 12 for meshes and lattices, 16 for curves */
  float curval;
  ListBase block;  /* KeyBlock */
  struct Ipo *ipo; /* legacy animation curve, not evaluated */
  ID *from;        /* the owner: a mesh, curve or lattice */
  short type;      /* KEY_NORMAL (absolute) or KEY_RELATIVE */
  short totkey;    /* blocks made by QKE_key_append_block */
  short slurph;    /* delay in frames spread over the element range */
  short flag;
};

static_assert(sizeof(Key) == 168, "Key is laid out without implicit padding");

/* Key.type */
#define KEY_NORMAL 0
#define KEY_RELATIVE 1

/* KeyBlock.type */
#define KEY_LINEAR 0
#define KEY_CARDINAL 1
#define KEY_BSPLINE 2

/* KeyBlock.flag */
#define KEYBLOCK_MUTE 1

/* Element kinds of Key.elemstr. */
#define KEY_ELEM_POINT 4       /* three floats */
#define KEY_ELEM_BEZTRIPLE 100 /* a Bezier point: 10 floats over three elements */
#define KEY_ELEM_BPOINT 101    /* a curve control point: x, y, z, tilt */
