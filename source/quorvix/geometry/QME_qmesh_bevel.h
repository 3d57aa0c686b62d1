/* The bevel tool of the legacy editing structure: cuts every chosen edge into a strip of faces
 * and every chosen corner into a face, recursively for a resolution, records for each new vertex
 * where it came from, in which direction and how far it moves at full width, and finally moves
 * the vertices by the width, limited so that neighbouring bevels do not cross.
 *
 * The "Bevel" modifier runs it between QME_derivedmesh_to_qmesh and QME_qmesh_to_derivedmesh.
 * Single-threaded on the caller's structure. */
#pragma once

#include "QME_qmesh.h"

struct GHash;
struct MemoryArena;

/* Per moved or weighted vertex. */
struct QME_TransData {
  QMesh *bm;
  QME_Vert *v;
  float co[3];  /* a working position */
  float org[3]; /* where the vertex moves from */
  float vec[3]; /* unit direction of the movement */
  float *loc;   /* the coordinates to move; null: the vertex carries weights only */
  float factor; /* distance along vec at full width */
  float weight;
  float maxfactor;
  float *max; /* shared width limit in the arena: -1 no limit yet; or null */
};

struct QME_TransDataHeader {
  GHash *gh;       /* vertex -> record */
  MemoryArena *ma; /* the records and the shared limits */
  int len;         /* record count */
};

/* Option bits. */
enum {
  QME_BEVEL_SELECT = 1,         /* selected elements only */
  QME_BEVEL_VERT = 2,           /* corners only, no edges */
  QME_BEVEL_ANGLE = 8,          /* edges whose faces meet at a corner sharper than the angle */
  QME_BEVEL_WEIGHT = 16,        /* by bevel weights */
  QME_BEVEL_MIN_WEIGHT = 0x80,  /* a vertex takes the smallest weight of its edges */
  QME_BEVEL_MAX_WEIGHT = 0x100, /* ... the largest (neither: the average) */
};

/* What the interactive bevel keeps between its restarts: its option bits (QME_BEVEL_VERT for a
 * bevel of corners only) and the mouse position of its first click in region pixels (0, 0 before
 * the first). Main thread only. */
struct QME_BevelGlobals {
  int options;
  short start_mouse[2];
};
extern QME_BevelGlobals QME_bevel_globals;

/* Element toolFlag bits during a bevel. */
enum {
  QME_BEVEL_ORIG = 1,   /* existed when the pass began */
  QME_BEVEL_BEVEL = 2,  /* to be bevelled */
  QME_BEVEL_NONMAN = 4, /* handled as wire or left alone */
};

/* Bevels bm by width with resolution passes and returns it. With r_td the vertices stay at
 * their positions for width 1 and the header is handed out (free it with QME_transdata_free);
 * otherwise the vertices move to their final positions. defgrp_index is not read; angle is in
 * degrees. Null on no memory, bm untouched. */
QMesh *QME_bevel_run(QMesh *bm, float width, int res, int options, int defgrp_index, float angle,
                     QME_TransDataHeader **r_td);
/* The value a pass bevels with: 1 / (1 + 1/3 + 1/6 + ... over res - 1 terms) for the first pass,
 * then a third of it, then halves. */
float QME_bevel_pass_value(int res, int pass);

/* An empty header; null on no memory. */
QME_TransDataHeader *QME_transdata_create(void);
void QME_transdata_free(QME_TransDataHeader *td);
/* Fills v's record, making one when bm is given (null: a vertex without record is not filled);
 * co, org and vec are copied when given (a new record's org defaults to v's co; vec is
 * normalised). Null for a null vertex, or on no memory. */
QME_TransData *QME_transdata_assign(QME_TransDataHeader *td, QMesh *bm, QME_Vert *v,
                                    const float *co, const float *org, const float *vec, float *loc,
                                    float factor, float weight, float maxfactor, float *max);
QME_TransData *QME_transdata_get(QME_TransDataHeader *td, QME_Vert *v);
