/* Curve control points and the single poly, Bezier or NURBS curve or surface that holds them.
 * Fields are in stored order with explicit pads, so no record has implicit padding. */
#pragma once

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
