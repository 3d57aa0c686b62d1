/* Curve control points, the single poly, Bezier or NURBS curve or surface that holds them, and
 * the curve data block (code "CU") behind curve, surface and text objects.
 * Fields are in stored order with explicit pads, so no record has implicit padding. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

struct AnimData;
struct BoundBox;
struct EditFont;
struct Ipo;
struct Key;
struct Material;
struct Object;
struct Path;
struct SelBox;
struct VFont;

/* One Bezier point: first handle, key point, second handle. */
struct BezTriple {
  float vec[3][3];
  float alfa; /* tilt in radians */
  float weight;
  float radius;
  short ipo;                /* not used by curves */
  unsigned char h1, h2;     /* handle types: 0 free, 1 automatic, 2 vector, 3 aligned */
  unsigned char f1, f2, f3; /* selection of first handle, key point, second handle (0x1) */
  unsigned char hide;
};

/* One control point of a poly, B-spline or NURBS curve or surface. */
struct BPoint {
  float vec[4]; /* x, y, z and the rational weight */
  float alfa;   /* tilt */
  float weight;
  short f1; /* 0x1 selected */
  short hide;
  float radius;
  float pad;
};

struct Nurb {
  struct Nurb *next, *prev;
  short type; /* 0 poly, 1 Bezier, 2 B-spline, 3 cardinal, 4 NURBS */
  short mat_nr;
  short hide; /* 0x1 hidden in the viewport */
  short flag; /* 0x1 smooth shading, 0x8 2D (z stays 0) */
  short pntsu, pntsv;
  short resolu, resolv;
  short orderu, orderv;
  short flagu, flagv; /* 0x1 cyclic, 0x2 endpoint knots, 0x4 Bezier knots */
  float *knotsu, *knotsv;
  struct BPoint *bp;
  struct BezTriple *bezt; /* pntsu points, Bezier curves only */
  short tilt_interp, radius_interp;
  int charidx; /* the text character whose outline this curve is */
};

static_assert(sizeof(BezTriple) == 56, "BezTriple is laid out without implicit padding");
static_assert(sizeof(BPoint) == 36, "BPoint is laid out without implicit padding");
static_assert(sizeof(Nurb) == 80, "Nurb is laid out without implicit padding");

/* A frame text flows into. */
struct TextBox {
  float x, y, w, h;
};

/* Formatting of one text character. */
struct CharInfo {
  short kern;
  short mat_nr;
  unsigned char flag;
  unsigned char pad;
  short pad2;
};

struct Curve {
  ID id;
  struct AnimData *adt;
  struct BoundBox *bb; /* owned */
  ListBase nurb;       /* Nurb: the splines */
  ListBase disp;       /* runtime: display lists */
  ListBase *editnurb;  /* runtime: the edit-mode Nurb list */
  struct Object *bevobj, *taperobj, *textoncurve;
  struct Ipo *ipo;   /* legacy animation */
  struct Path *path; /* runtime */
  struct Key *key;
  struct Material **mat; /* totcol slots, array owned */
  ListBase bev;          /* runtime: bevel lists */

  float loc[3], size[3], rot[3]; /* texture space */
  short texflag;                 /* 0x1 automatic texture space */
  short pad1;
  short drawflag;   /* 0x1 hide handles, 0x2 hide normals in edit mode */
  short twist_mode; /* 0 Z up, 3 minimum, 4 tangent */
  short pad[2];
  float twist_smooth;
  float pad2;

  short pathlen; /* frames */
  short totcol;
  short flag; /* 0x1 3D, 0x2 front, 0x4 back, 0x8 path, 0x10 follow, 0x1000 path radius ... */
  short bevresol;
  float width, ext1, ext2;
  short resolu, resolv;         /* given to new Nurbs */
  short resolu_ren, resolv_ren; /* while rendering; 0: the Nurb's own */
  int actnu;                    /* edit mode: the active Nurb */
  void *lastsel;                /* edit mode: the last selected point */

  /* Text. */
  short len, lines, pos, spacemode;
  float spacing, linedist, shear, fsize, wordspace, ulpos, ulheight;
  float xof, yof;
  float linewidth;
  char *str; /* owned */
  struct SelBox *selboxes;
  struct EditFont *editfont; /* runtime, owned */
  char family[24];
  struct VFont *vfont, *vfontb, *vfonti, *vfontbi;
  int sepchar;
  float ctime; /* path evaluation time */
  int totbox, actbox;
  struct TextBox *tb; /* owned */
  int selstart, selend;
  struct CharInfo *strinfo; /* owned */
  struct CharInfo curinfo;  /* formatting of newly typed characters */
};

static_assert(sizeof(TextBox) == 16, "TextBox has no implicit padding");
static_assert(sizeof(CharInfo) == 8, "CharInfo has no implicit padding");
static_assert(sizeof(Curve) == 348 + 31 * (sizeof(void *) - 4),
              "Curve is 348 bytes with 4-byte pointers");

/* Nurb.type */
#define CU_POLY 0
#define CU_BEZIER 1
#define CU_BSPLINE 2
#define CU_CARDINAL 3
#define CU_NURBS 4
/* Nurb.flag */
#define CU_SMOOTH 0x1
#define CU_2D 0x8
/* Nurb.flagu, flagv */
#define CU_NURB_CYCLIC 0x1
#define CU_NURB_ENDPOINT 0x2
#define CU_NURB_BEZIER 0x4
/* BezTriple.h1, h2 */
#define HD_FREE 0
#define HD_AUTO 1
#define HD_VECT 2
#define HD_ALIGN 3
/* BezTriple.ipo */
#define BEZT_IPO_CONST 0
#define BEZT_IPO_LIN 1
#define BEZT_IPO_BEZ 2
/* BezTriple.f1, f2, f3 */
#define BEZT_SELECT 0x1
/* Curve.flag */
#define CU_3D 0x1
#define CU_FRONT 0x2
#define CU_BACK 0x4
#define CU_PATH 0x8
#define CU_FOLLOW 0x10
#define CU_UV_ORCO 0x20
#define CU_STRETCH 0x80
#define CU_PATH_RADIUS 0x1000
#define CU_DEFORM_FILL 0x2000
/* Curve.twist_mode */
#define CU_TWIST_Z_UP 0
#define CU_TWIST_MINIMUM 3
#define CU_TWIST_TANGENT 4
