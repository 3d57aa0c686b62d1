/* Constraints of objects and pose channels: the record every constraint has, the target record
 * of multi-target types, and the settings records of the types whose contents the document
 * reader and writer or the version patches handle themselves. The other types' settings belong
 * to the rigging kernel, which names each type's settings struct.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding under 4- or
 * 8-byte pointers. "runtime" marks fields that mean nothing in a stored document. */
#pragma once

#include "listbase_types.h"

struct IDProperty;
struct Ipo;
struct bAction;
struct Object;
struct Text;

struct bConstraint {
  struct bConstraint *next, *prev;
  void *data;    /* owned settings record of the type */
  short type;    /* CONSTRAINT_TYPE_* */
  short flag;    /* CONSTRAINT_* */
  char ownspace; /* CONSTRAINT_SPACE_*: space the owner's matrix is handed in */
  char tarspace; /* space of the target matrices */
  char name[30];
  float enforce;  /* influence 0..1 */
  float headtail; /* along a target bone: 0 head, 1 tail */
  int pad;
  struct Ipo *ipo;            /* legacy curve link */
  float lin_error, rot_error; /* runtime: residual errors of the Taskspace solver */
};

/* A target of a constraint (the persistent targets of script constraints, the temporary ones of
 * every other type). */
struct bConstraintTarget {
  struct bConstraintTarget *next, *prev;
  struct Object *tar;
  char subtarget[32]; /* bone or vertex-group name */
  float matrix[4][4]; /* runtime: the target matrix of one evaluation */
  short space;        /* CONSTRAINT_SPACE_* of matrix */
  short flag;         /* 0x1 temporary */
  short type;         /* 0 none, 1 object, 2 bone, 3 vertex group */
  short rotOrder;
};

/* Script constraint (type 11). */
struct bPythonConstraint {
  struct Text *text;
  struct IDProperty *prop; /* owned property group */
  int flag;                /* 0x1 use targets, 0x2 the script raised an error */
  int tarnum;              /* entries of targets */
  ListBase targets;        /* bConstraintTarget */
  struct Object *tar;      /* legacy single target */
  char subtarget[32];
};

/* Spline-IK constraint (type 22). */
struct bSplineIKConstraint {
  struct Object *tar; /* the curve */
  float *points;      /* owned: numpoints joint bindings along the curve */
  short numpoints;
  short chainlen;
  short flag;
  short xzScaleMode;
};

/* Copy Location (type 9); Copy Rotation and Copy Scale share the layout. */
struct bLocateLikeConstraint {
  struct Object *tar;
  int flag; /* 0x1 X, 0x2 Y, 0x4 Z; 0x10-0x40 invert X-Z, 0x80 offset */
  int reserved1;
  char subtarget[32];
};

/* Limit Location (type 6); Limit Rotation (5, radians) and Limit Scale (7) share the layout. */
struct bLocLimitConstraint {
  float xmin, xmax, ymin, ymax, zmin, zmax;
  short flag;  /* location and scale: 0x1 use X minimum, 0x2 X maximum ... 0x20 Z maximum */
  short flag2; /* 0x2 also limit interactive transforms; old documents: owner space local */
};

/* Action (type 12). */
struct bActionConstraint {
  struct Object *tar;
  short type;     /* target channel: 0-2 X-Z rotation, 10-12 X-Z scale, 20-22 X-Z location */
  short local;    /* old documents: target space local */
  int start, end; /* frames of the action */
  float min, max; /* channel range, degrees for rotation */
  int pad;
  struct bAction *act;
  char subtarget[32];
};

/* Floor (type 16). */
struct bMinMaxConstraint {
  struct Object *tar;
  int minmaxflag; /* floor axis 0..5 = +X, +Y, +Z, -X, -Y, -Z */
  float offset;
  int flag; /* 0x1 sticky, 0x2 stuck, 0x4 use the target's rotation */
  short sticky, stuck, pad1, pad2;
  float cache[3]; /* the stuck position */
  char subtarget[32];
};

static_assert(sizeof(bConstraint) % 8 == 0, "bConstraint holds pointers");
static_assert(sizeof(bConstraintTarget) == 116 + 3 * (sizeof(void *) - 4),
              "bConstraintTarget is 116 bytes with 4-byte pointers");
static_assert(sizeof(bPythonConstraint) % 8 == 0, "bPythonConstraint holds pointers");
static_assert(sizeof(bSplineIKConstraint) % 8 == 0, "bSplineIKConstraint holds pointers");
static_assert(sizeof(bLocateLikeConstraint) % 8 == 0, "bLocateLikeConstraint holds pointers");
static_assert(sizeof(bMinMaxConstraint) % 8 == 0, "bMinMaxConstraint holds pointers");
static_assert(sizeof(bLocLimitConstraint) == 28, "bLocLimitConstraint has no implicit padding");
static_assert(sizeof(bActionConstraint) == 64 + 2 * (sizeof(void *) - 4),
              "bActionConstraint is 64 bytes with 4-byte pointers");

/* bConstraint.type */
#define CONSTRAINT_TYPE_NULL 0
#define CONSTRAINT_TYPE_CHILDOF 1
#define CONSTRAINT_TYPE_TRACKTO 2
#define CONSTRAINT_TYPE_KINEMATIC 3
#define CONSTRAINT_TYPE_FOLLOWPATH 4
#define CONSTRAINT_TYPE_ROTLIMIT 5
#define CONSTRAINT_TYPE_LOCLIMIT 6
#define CONSTRAINT_TYPE_SIZELIMIT 7
#define CONSTRAINT_TYPE_ROTLIKE 8
#define CONSTRAINT_TYPE_LOCLIKE 9
#define CONSTRAINT_TYPE_SIZELIKE 10
#define CONSTRAINT_TYPE_PYTHON 11
#define CONSTRAINT_TYPE_ACTION 12
#define CONSTRAINT_TYPE_LOCKTRACK 13
#define CONSTRAINT_TYPE_DISTLIMIT 14
#define CONSTRAINT_TYPE_STRETCHTO 15
#define CONSTRAINT_TYPE_MINMAX 16
#define CONSTRAINT_TYPE_RIGIDBODYJOINT 17
#define CONSTRAINT_TYPE_CLAMPTO 18
#define CONSTRAINT_TYPE_TRANSFORM 19
#define CONSTRAINT_TYPE_SHRINKWRAP 20
#define CONSTRAINT_TYPE_DAMPTRACK 21
#define CONSTRAINT_TYPE_SPLINEIK 22
#define CONSTRAINT_TYPE_TRANSLIKE 23
#define CONSTRAINT_TYPE_SAMEVOL 24

/* bConstraint.flag */
#define CONSTRAINT_EXPAND 0x1
#define CONSTRAINT_DISABLE 0x4
#define CONSTRAINT_ACTIVE 0x10
#define CONSTRAINT_SPACEONCE 0x40
#define CONSTRAINT_PROXY_LOCAL 0x100
#define CONSTRAINT_OFF 0x200

/* bConstraint.ownspace, tarspace; bConstraintTarget.space */
#define CONSTRAINT_SPACE_WORLD 0
#define CONSTRAINT_SPACE_LOCAL 1
#define CONSTRAINT_SPACE_POSE 2
#define CONSTRAINT_SPACE_PARLOCAL 3
