/* Mesh element records: one MVert per vertex and one MFace per triangle or quad, stored in
 * documents as the mesh's custom-data layers. */
#pragma once

struct MVert {
  float co[3];
  short no[3]; /* unit normal * 32767, truncated toward zero */
  short mat_nr;
  char flag;             /* ME_VERT_* bits */
  unsigned char bweight; /* bevel weight * 255 */
  char _pad[2];
};

static_assert(sizeof(MVert) == 24, "MVert is laid out without implicit padding");

/* MVert.flag: the vertex moved and its normal must be recomputed (set by sculpting). */
#define ME_VERT_PBVH_UPDATE 0x80

/* v4 == 0 marks a triangle, so vertex 0 never stands in the last used corner. */
struct MFace {
  int v1, v2, v3, v4;
  short mat_nr;
  char edcode;
  char flag; /* ME_FACE_* bits */
};

static_assert(sizeof(MFace) == 20, "MFace is laid out without implicit padding");

/* One entry of a mesh's stored selection history, oldest first. */
struct MSelect {
  int index; /* element index */
  int type;  /* 0 vertex, 1 edge, 2 face */
};

static_assert(sizeof(MSelect) == 8, "MSelect is laid out without implicit padding");

/* Element records of the other custom-data layer kinds (QKE_customdata.h). */

struct MSticky {
  float co[2]; /* sticky texture coordinate */
};

/* One vertex's weight in one vertex group. */
struct MDeformWeight {
  int def_nr; /* group index into the owner object's defbase */
  float weight;
};

static_assert(sizeof(MDeformWeight) == 8, "MDeformWeight is laid out without implicit padding");

/* A vertex's group weights, unordered; a group absent from dw has weight 0. */
struct MDeformVert {
  struct MDeformWeight *dw; /* totweight records, owned */
  int totweight;
  int flag;
};

static_assert(sizeof(MDeformVert) == 16, "MDeformVert is laid out without implicit padding");

struct Image;

/* UV coordinates and image of one face. */
struct MTFace {
  float uv[4][2];
  struct Image *tpage; /* not owned */
  char flag;           /* TF_SEL1..TF_SEL4 select corners 1 to 4 */
  char transp;
  short mode;
  short tile;
  short unwrap; /* TF_PIN1..TF_PIN4 pin corners 1 to 4 */
};

static_assert(sizeof(MTFace) == 48, "MTFace is laid out without implicit padding");

/* The per-face record of documents before custom-data layers (read from old documents only). */
struct TFace {
  void *tpage;     /* Image */
  float uv[4][2];  /* scaled by 32767 up to version 173 */
  int col[4];      /* corner colours, one MCol each; byte 0 alpha */
  char flag, transp;
  short mode, tile, unwrap;
};

static_assert(sizeof(TFace) == 64, "TFace is laid out without implicit padding");

/* MTFace.flag */
#define TF_SEL1 4
#define TF_SEL2 8
#define TF_SEL3 16
#define TF_SEL4 32
/* MTFace.unwrap */
/* MTFace.mode */
#define TF_TEX 0x4        /* "tex" */
#define TF_LIGHT 0x10     /* "light" */
#define TF_TWOSIDE 0x200  /* "twoside" */
#define TF_INVISIBLE 0x400 /* "invisible" */
#define TF_OBCOL 0x800    /* "object_color" */
#define TF_BMFONT 0x4000  /* "text" */

#define TF_PIN1 16
#define TF_PIN2 32
#define TF_PIN3 64
#define TF_PIN4 128

/* One face-corner colour; a face-colour element is four of these, one per corner. Drawers read
 * red from byte 3, green from byte 2 and blue from byte 1. */
struct MCol {
  unsigned char a, r, g, b;
};

/* Where a derived face lies inside its original face: four UV corners. */
struct OrigSpaceFace {
  float uv[4][2];
};

struct MFloatProperty {
  float f;
};

struct MIntProperty {
  int i;
};

struct MStringProperty {
  char s[256];
};

/* Image settings of a polygon in the legacy editing structure. */
struct MTexPoly {
  struct Image *tpage; /* not owned */
  char flag, transp;
  short mode, tile, unwrap;
};

static_assert(sizeof(MTexPoly) == 16, "MTexPoly is laid out without implicit padding");

struct MLoopUV {
  float uv[2];
};

struct MLoopCol {
  unsigned char a, r, g, b;
  int pad;
};

/* Multiresolution displacements of one face: totdisp vectors, stored in the document or in
 * the set's external file. */
struct MDisps {
  int totdisp;
  char pad[4];
  float *disps; /* totdisp vectors of 3 floats, owned, or null */
};

static_assert(sizeof(MDisps) == 16, "MDisps is laid out without implicit padding");

/* One edge between two vertices of the mesh's vertex array. */
struct MEdge {
  int v1, v2;
  unsigned char crease;  /* crease * 255 */
  unsigned char bweight; /* bevel weight * 255 */
  short flag;            /* ME_EDGE_* bits */
};

static_assert(sizeof(MEdge) == 12, "MEdge is laid out without implicit padding");

/* MEdge.flag. A new edge gets ME_EDGE_DRAW | ME_EDGE_RENDER. */
#define ME_EDGE_DRAW 0x2
#define ME_EDGE_SEAM 0x4
#define ME_EDGE_RENDER 0x20
#define ME_EDGE_LOOSE 0x80 /* used by no face */
#define ME_EDGE_SHARP 0x200

/* MFace.flag */
#define ME_FACE_SMOOTH 0x1
#define ME_FACE_SEL 0x2
#define ME_FACE_HIDE 0x10

/* MFace.edcode: which sides of a face are drawn as edges, one bit per side from (v1, v2) on. */
#define ME_FACE_V1V2 0x1
#define ME_FACE_V2V3 0x2
#define ME_FACE_V3V4 0x4 /* (v3, v1) of a triangle */
#define ME_FACE_V4V1 0x8
