/* Poses: the per-object state of an armature, one channel per bone with its animated transform,
 * constraints, IK settings and evaluated matrices; the pose's bone groups and the parameters of
 * its IK solver.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding under 4- or
 * 8-byte pointers. "runtime" marks fields that mean nothing in a stored document. */
#pragma once

#include "listbase_types.h"
#include "motionpath_types.h"

struct Bone;
struct DualQuat;
struct IDProperty;
struct Mat4;
struct Object;

/* A bone colour set: solid, selected and active colours (RGBA bytes). */
struct ThemeWireColor {
  unsigned char solid[4];
  unsigned char select[4];
  unsigned char active[4];
  int flag; /* 0x1 show constraint colours */
};

/* A group of F-curves in an action, or a bone group in a pose's agroups. */
struct bActionGroup {
  struct bActionGroup *next, *prev;
  ListBase channels; /* first and last F-curve of the group; the curves stay in the action */
  int flag;          /* 0x1 selected, 0x4 locked, 0x8 expanded, 0x10 muted */
  int customCol;     /* 0 default colours, 1..20 theme colour set, -1 the group's own cs */
  char name[64];
  ThemeWireColor cs;
};

struct bPoseChannel {
  struct bPoseChannel *next, *prev;
  struct IDProperty *prop; /* ID properties */
  ListBase constraints;    /* bConstraint */
  char name[32];           /* the bone's name */

  short flag;       /* 0x1 location, 0x2 rotation, 0x4 scale were keyed or edited */
  short constflag;  /* 0x1 IK, 0x2 other constraint, 0x8 IK without target, 0x20 spline IK */
  short ikflag;     /* 0x1-0x4 lock X-Z, 0x8-0x20 limit X-Z, 0x40 rotation, 0x80 location */
  short selectflag; /* 0x1 selected: the bone's selection bit, kept for linked armatures */
  short protectflag;
  short agrp_index; /* 1-based bone group, 0 none */
  int pathlen, pathsf, pathef;

  struct Bone *bone; /* runtime: found by name in the armature */
  struct bPoseChannel *parent, *child;
  ListBase iktree;                    /* runtime */
  struct Mat4 *b_bone_mats;           /* runtime */
  struct DualQuat *dual_quat;         /* runtime */
  struct DualQuat *b_bone_dual_quats; /* runtime */

  float loc[3], size[3], eul[3];
  float quat[4]; /* w first */
  float rotAxis[3], rotAngle;
  short rotmode; /* 0 quaternion, 1..6 Euler orders, -1 axis-angle */
  short pad;

  float chan_mat[4][4];
  float pose_mat[4][4];
  float constinv[4][4];
  float pose_head[3], pose_tail[3];
  float limitmin[3], limitmax[3]; /* IK angle limits, radians */
  float stiffness[3];
  float ikstretch, ikrotweight, iklinweight;

  float *path; /* runtime */
  struct bMotionPath *mpath;
  struct Object *custom; /* drawn as the bone's shape */
  struct bPoseChannel *custom_tx;
};

struct bPose {
  ListBase chanbase; /* bPoseChannel, parents before children */
  void *chanhash;    /* runtime name hash */
  short flag;        /* 0x1 channels must be rebuilt, 0x8 depends on time */
  short proxy_layer;
  float ctime;
  float stride_offset[3], cyclic_offset[3];
  ListBase agroups; /* bActionGroup: bone groups */
  int active_group; /* 1-based, 0 none */
  int iksolver;     /* 0 legacy, 1 Taskspace */
  void *ikdata;     /* runtime data of the solver */
  void *ikparam;    /* owned: bTaskspace for the Taskspace solver, else none */
  bAnimVizSettings avs;
  char proxy_act_bone[32]; /* active bone of a proxy's armature, kept across linking */
};

/* The part every IK parameter record starts with. */
struct bIKParam {
  int iksolver;
};

/* Parameters of the Taskspace IK solver (iksolver 1). */
struct bTaskspace {
  int iksolver;
  float precision;
  short numiter, numstep;
  float minstep, maxstep;
  short solver; /* 0 SDLS, 1 DLS */
  short flag;   /* 0x1 automatic step, 0x2 and 0x4 reiteration, 0x8 simulation */
  float feedback, maxvel, dampmax, dampeps;
};

static_assert(sizeof(ThemeWireColor) == 16, "ThemeWireColor has no implicit padding");
static_assert(sizeof(bActionGroup) % 8 == 0, "bActionGroup holds pointers");
static_assert(sizeof(bPoseChannel) % 8 == 0, "bPoseChannel holds pointers");
static_assert(sizeof(bPose) % 8 == 0, "bPose holds pointers");
static_assert(sizeof(bTaskspace) == 40, "bTaskspace has no implicit padding");

/* bPose.flag */
#define POSE_RECALC 0x1

/* bPose.iksolver */
#define IKSOLVER_LEGACY 0
#define IKSOLVER_TASKSPACE 1
