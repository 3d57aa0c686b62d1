/* Settings records of the constraint types (the data of their bConstraint) that the document
 * reader restores as plain records. */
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

/* Child Of. */
struct bChildOfConstraint {
  struct Object *tar;
  int flag; /* 0x1-0x4 location X-Z, 0x8-0x20 rotation X-Z, 0x40-0x100 scale X-Z */
  int pad;
  float invmat[4][4]; /* inverse of the target's matrix when the relation was set */
  char subtarget[32];
};

/* Track To. */
struct bTrackToConstraint {
  struct Object *tar;
  int reserved1; /* track axis 0..5: X, Y, Z, -X, -Y, -Z */
  int reserved2; /* up axis 0..2 */
  int flags;     /* 0x1 the target's Z axis is the up reference */
  int pad;
  char subtarget[32];
};

/* Copy Rotation: the layout of Copy Location. */
struct bRotateLikeConstraint {
  struct Object *tar;
  int flag; /* 0x1 X, 0x2 Y, 0x4 Z; 0x10-0x40 invert X-Z, 0x80 offset */
  int reserved1;
  char subtarget[32];
};

/* Copy Scale. */
struct bSizeLikeConstraint {
  struct Object *tar;
  int flag; /* 0x1 X, 0x2 Y, 0x4 Z; 0x8 offset */
  int reserved1;
  char subtarget[32];
};

/* Locked Track. */
struct bLockTrackConstraint {
  struct Object *tar;
  int trackflag; /* 0..5: X, Y, Z, -X, -Y, -Z */
  int lockflag;  /* 0..2 */
  char subtarget[32];
};

/* Limit Distance. */
struct bDistLimitConstraint {
  struct Object *tar;
  char subtarget[32];
  float dist; /* the radius; 0 until measured */
  float soft; /* width of the soft zone */
  short flag; /* 0x1 soft zone on */
  short mode; /* 0 inside, 1 outside, 2 on surface */
  int pad;
};

/* Stretch To. */
struct bStretchToConstraint {
  struct Object *tar;
  int volmode;     /* 0 X and Z, 1 X, 2 Z, 3 no volume keeping */
  int plane;       /* axis kept: 0 X, 2 Z */
  float orglength; /* rest length; 0 until measured */
  float bulge;     /* volume variation; 0 means 1 */
  char subtarget[32];
};

/* RigidBody Joint (read by the game engine converter). */
struct bRigidBodyJointConstraint {
  struct Object *tar;
  struct Object *child;
  int type; /* 1 ball, 2 hinge, 4 cone twist, 12 generic six degrees of freedom */
  float pivX, pivY, pivZ;
  float axX, axY, axZ; /* pivot rotation */
  float minLimit[6];
  float maxLimit[6];
  float extraFz;
  short flag; /* 0x40 draw the pivot, 0x80 no collision between the linked bodies */
  short pad, pad1, pad2;
};

/* Clamp To. */
struct bClampToConstraint {
  struct Object *tar; /* a curve object */
  int flag;           /* main axis: 0 automatic, 1 X, 2 Y, 3 Z */
  int flag2;          /* 0x1 cyclic */
};

/* Transform. */
struct bTransformConstraint {
  struct Object *tar;
  char subtarget[32];
  short from, to; /* channels: 0 location, 1 rotation, 2 scale */
  char map[3];    /* source axis of each destination axis */
  char expo;      /* 0x1 extrapolate */
  float from_min[3], from_max[3]; /* rotation in degrees */
  float to_min[3], to_max[3];
};

/* Shrinkwrap. */
struct bShrinkwrapConstraint {
  struct Object *target; /* a mesh object */
  float dist;
  short shrinkType; /* 0 nearest surface point, 1 projection, 2 nearest vertex */
  char projAxis;    /* 0x1 X, 0x2 Y, 0x4 Z */
  char pad[9];
};

/* Damped Track. */
struct bDampTrackConstraint {
  struct Object *tar;
  int trackflag; /* 0..5: X, Y, Z, -X, -Y, -Z */
  int pad;
  char subtarget[32];
};

/* Copy Transforms. */
struct bTransLikeConstraint {
  struct Object *tar;
  char subtarget[32];
};

/* Maintain Volume. */
struct bSameVolumeConstraint {
  int flag; /* the free axis 0..2 */
  float volume;
};

/* Limit Rotation (radians) and Limit Scaling: the layout of Limit Location. */
struct bRotLimitConstraint {
  float xmin, xmax, ymin, ymax, zmin, zmax;
  short flag; /* 0x1 limit X, 0x2 Y, 0x4 Z */
  short flag2;
};

struct bSizeLimitConstraint {
  float xmin, xmax, ymin, ymax, zmin, zmax;
  short flag; /* 0x1 use X minimum, 0x2 X maximum ... 0x20 Z maximum */
  short flag2;
};

static_assert(sizeof(bChildOfConstraint) == 108 + (sizeof(void *) - 4),
              "bChildOfConstraint is 108 bytes with 4-byte pointers");
static_assert(sizeof(bTrackToConstraint) == 52 + (sizeof(void *) - 4), "bTrackToConstraint: 52 bytes");
static_assert(sizeof(bRotateLikeConstraint) == 44 + (sizeof(void *) - 4),
              "bRotateLikeConstraint: 44 bytes");
static_assert(sizeof(bSizeLikeConstraint) == sizeof(bRotateLikeConstraint),
              "bSizeLikeConstraint: 44 bytes");
static_assert(sizeof(bLockTrackConstraint) == sizeof(bRotateLikeConstraint),
              "bLockTrackConstraint: 44 bytes");
static_assert(sizeof(bDistLimitConstraint) == 52 + (sizeof(void *) - 4), "bDistLimitConstraint: 52 bytes");
static_assert(sizeof(bStretchToConstraint) == 52 + (sizeof(void *) - 4), "bStretchToConstraint: 52 bytes");
static_assert(sizeof(bRigidBodyJointConstraint) == 96 + 2 * (sizeof(void *) - 4),
              "bRigidBodyJointConstraint: 96 bytes");
static_assert(sizeof(bClampToConstraint) == 12 + (sizeof(void *) - 4), "bClampToConstraint: 12 bytes");
static_assert(sizeof(bTransformConstraint) == 92 + (sizeof(void *) - 4), "bTransformConstraint: 92 bytes");
static_assert(sizeof(bShrinkwrapConstraint) == 20 + (sizeof(void *) - 4),
              "bShrinkwrapConstraint: 20 bytes");
static_assert(sizeof(bDampTrackConstraint) == sizeof(bRotateLikeConstraint),
              "bDampTrackConstraint: 44 bytes");
static_assert(sizeof(bTransLikeConstraint) == 36 + (sizeof(void *) - 4), "bTransLikeConstraint: 36 bytes");
static_assert(sizeof(bSameVolumeConstraint) == 8, "bSameVolumeConstraint: 8 bytes");
static_assert(sizeof(bRotLimitConstraint) == 28 && sizeof(bSizeLimitConstraint) == 28,
              "the limit records have no implicit padding");
