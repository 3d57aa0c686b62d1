/* 2-D box packing: places rectangles without overlap, growing the bounding area as little as it
 * can, for UV island packing and the scripting geometry module. Not thread-safe per array. */
#pragma once

struct PackBoxVert;

/* One rectangle to place; the caller owns the array. */
struct PackBox {
  float x, y; /* out: lower-left corner */
  float w, h; /* in: size */
  int index;  /* the caller's, untouched */
  int _pad;
  PackBoxVert *v[4]; /* corners while packing (lower-left, upper-right, upper-left,
                      * lower-right); null again afterwards */
};

/* One corner point while packing (internal to the packer). */
struct PackBoxVert {
  float x, y;
  short free; /* quadrants that may still take a box: 1 lower-left, 2 upper-right,
               * 4 upper-left, 8 lower-right */
  short _pad;
  int index;                      /* position in the packer's vertex array */
  PackBox *trb, *blb, *brb, *tlb; /* boxes touching from upper-right, lower-left, lower-right,
                                   * upper-left */
  PackBox *isect_cache[4];        /* per quadrant, the last box that blocked a placement */
};

/* Sorts boxes by area (largest first, in place), places each one and writes the bounding size.
 * Returns 1; 0 when memory runs out or len exceeds INT_MAX / 4 (the boxes keep their order and
 * positions, totals 0).
 * A count of 0 or less gives totals 0. */
int QVI_box_pack_2d(PackBox *boxarray, int len, float *r_tot_width, float *r_tot_height);
