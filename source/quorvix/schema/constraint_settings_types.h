/* Settings records of the IK and Follow Path constraint types (the data of their bConstraint). */
#pragma once

struct Object;

struct bKinematicConstraint {
  struct Object *tar;
  short iterations;
  short flag; /* 0x1 tip included, 0x2 rotation, 0x4 target-less, 0x8 temporary, 0x10 stretch ... */
  short rootbone;     /* chain length, 0 up to the root */
  short max_rootbone; /* runtime: the chain length the last tree build found */
  char subtarget[32];
  struct Object *poletar;
  char polesubtarget[32];
  float poleangle;
  float weight, orientweight;
  float grabtarget[3]; /* target-less goal in the owner object's space */
  short type;          /* 0 copy pose, 1 distance */
  short mode;          /* distance: 0 inside, 1 outside, 2 on surface */
  float dist;
};

static_assert(sizeof(bKinematicConstraint) == 112 + 2 * (sizeof(void *) - 4),
              "bKinematicConstraint is 112 bytes with 4-byte pointers");

struct bFollowPathConstraint {
  struct Object *tar; /* a curve object */
  float offset;       /* frames subtracted from the curve's path time */
  float offset_fac;   /* fixed position 0..1 */
  int followflag;     /* 0x1 follow, 0x2 fixed position, 0x4 curve radius */
  short trackflag;    /* forward axis 0..5: X, Y, Z, -X, -Y, -Z */
  short upflag;       /* up axis 0..2 */
};

static_assert(sizeof(bFollowPathConstraint) == 20 + (sizeof(void *) - 4),
              "bFollowPathConstraint is 20 bytes with 4-byte pointers");
