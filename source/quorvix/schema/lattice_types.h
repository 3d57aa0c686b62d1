/* The lattice data block (code "LT"): a regular 3-D grid of control points whose offsets from
 * their rest grid deform the objects bound to it. Fields are in stored order with explicit pads,
 * so the record has no implicit padding. */
#pragma once

#include "curve_types.h"
#include "id_types.h"

struct Ipo;
struct Key;
struct MDeformVert;

struct Lattice {
  ID id;
  short pntsu, pntsv, pntsw; /* points per axis, product at most 32000 */
  short flag;                /* 0x1 grid spacing, 0x2 outside mode */
  short opntsu, opntsv, opntsw, pad2;
  char typeu, typev, typew; /* interpolation per axis: 0 linear, 1 cardinal, 2 B-spline */
  char type;
  int pad;
  float fu, fv, fw; /* start of the rest grid per axis */
  float du, dv, dw; /* step of the rest grid per axis */
  struct BPoint *def; /* pntsu * pntsv * pntsw points, u fastest */
  struct Ipo *ipo;
  struct Key *key;
  struct MDeformVert *dvert; /* one per point, or null */
  char vgroup[32];           /* vertex group of the lattice object weighting the deformation */
  float *latticedata;        /* runtime: 3 floats per point, offsets from the rest grid */
  float latmat[4][4];        /* runtime: deformed object space to lattice space */
  struct Lattice *editlatt;  /* runtime: the edit-mode copy */
};

static_assert(sizeof(Lattice) == 72 + 48 + 4 * sizeof(void *) + 32 + sizeof(void *) + 64 +
                                     sizeof(void *),
              "Lattice is laid out without implicit padding");

/* Lattice.flag */
#define LT_GRID 1
#define LT_OUTSIDE 2
