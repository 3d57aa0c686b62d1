/* The metaball data block (code "MB") and its elements: implicit-surface primitives whose
 * fields add up to one surface per family of metaball objects. Fields are in stored order with
 * explicit pads, so no record has implicit padding. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

struct AnimData;
struct BoundBox;
struct Ipo;
struct Material;

struct MetaElem {
  struct MetaElem *next, *prev;
  struct BoundBox *bb; /* evaluation copies only: the element's bounds in basis space */
  int i1, j1, k1, i2, j2, k2;
  short type; /* MB_BALL ... MB_CUBE; 1, 2, 3: tubes along x, y, z of older documents */
  short flag; /* MB_NEGATIVE, MB_HIDE */
  short selcol1, selcol2;
  float x, y, z; /* position */
  float quat[4]; /* rotation (w, x, y, z) */
  float expx, expy, expz; /* half extents of tube, plane, ellipsoid and cube */
  float rad;
  float rad2; /* rad * rad, set for evaluation */
  float s;    /* stiffness */
  float len;  /* half length of the old tube types */
  float *mat, *imat; /* evaluation copies only: 4x4, element to basis space and back */
};

static_assert(sizeof(MetaElem) == 5 * sizeof(void *) + 24 + 8 + 56,
              "MetaElem is laid out without implicit padding");

struct MetaBall {
  ID id;
  struct AnimData *adt;
  struct BoundBox *bb; /* owned */
  ListBase elems;      /* MetaElem */
  ListBase disp;       /* display lists, freed with the block */
  ListBase *editelems; /* runtime: the element list while in edit mode */
  struct Ipo *ipo;     /* legacy animation */
  struct Material **mat; /* totcol slots, array owned */
  unsigned char flag;    /* update mode: MB_UPDATE_* */
  unsigned char flag2;
  short totcol;
  short texflag; /* 0x1 automatic texture space */
  short pad;
  float loc[3], size[3], rot[3]; /* texture space */
  float wiresize, rendersize;    /* polygoniser cube size in the viewport, while rendering */
  float thresh;
  struct MetaElem *lastelem; /* the active element */
};

static_assert(sizeof(MetaBall) == sizeof(ID) + 5 * sizeof(void *) + 2 * sizeof(ListBase) +
                                      8 + 48 + sizeof(void *),
              "MetaBall is laid out without implicit padding");

/* MetaElem.type */
#define MB_BALL 0
#define MB_TUBEX 1
#define MB_TUBEY 2
#define MB_TUBEZ 3
#define MB_TUBE 4
#define MB_PLANE 5
#define MB_ELIPSOID 6
#define MB_CUBE 7

/* MetaElem.flag */
#define MB_NEGATIVE 0x2
#define MB_HIDE 0x8

/* MetaBall.flag */
#define MB_UPDATE_ALWAYS 0
#define MB_UPDATE_HALFRES 1
#define MB_UPDATE_FAST 2
#define MB_UPDATE_NEVER 3

/* MetaBall.texflag */
#define MB_AUTOSPACE 0x1
