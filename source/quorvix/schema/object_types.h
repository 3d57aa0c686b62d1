/* Object data blocks (code "OB"): place a data block in a scene with a transform.
 *
 * The fields below are those the kernel relies on today, in their stored order; the kernel's
 * object module completes the record (game-engine state words, the evaluated-mesh data mask and
 * the remaining settings) and may insert fields between them. Pads are explicit so the record
 * has no implicit padding on 64-bit builds. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"
#include "motionpath_types.h"

struct AnimData;
struct BoundBox;
struct BulletSoftBody;
struct DerivedMesh;
struct FluidsimSettings;
struct Group;
struct Material;
struct PartDeflect;
struct Path;
struct SculptSession;
struct SoftBody;
struct bAction;
struct bGPdata;
struct bMotionPath;
struct bPose;

struct Object {
  ID id;
  struct AnimData *adt;
  struct SculptSession *sculpt; /* runtime */

  short type;           /* OB_* */
  short partype;        /* parent kind in the low 4 bits, 0x10 slow parent */
  int par1, par2, par3; /* vertex-parent indices */
  char parsubstr[32];   /* bone name of a bone parent */

  struct Object *parent, *track;
  struct Object *proxy, *proxy_group, *proxy_from;
  struct Path *path; /* runtime curve-path cache */
  struct BoundBox *bb;
  struct bAction *poselib;
  struct bPose *pose;
  void *data; /* the object data block */
  struct bGPdata *gpd;

  bAnimVizSettings avs;
  struct bMotionPath *mpath;

  ListBase disp;      /* display lists */
  ListBase defbase;   /* vertex groups */
  ListBase modifiers; /* ModifierData */

  int mode; /* interaction mode bits; 0 object mode */
  int _pad0;

  struct Material **mat; /* totcol entries */
  char *matbits;         /* totcol entries */
  int totcol, actcol;

  float loc[3], dloc[3], orig[3];
  float size[3], dsize[3];
  float rot[3], drot[3];
  float quat[4], dquat[4]; /* w first */
  float rotAxis[3], drotAxis[3];
  float rotAngle, drotAngle;
  float obmat[4][4];     /* world matrix */
  float parentinv[4][4]; /* inverse of the parent at parenting time */
  float constinv[4][4];
  float imat[4][4]; /* scratch inverse */

  int lay; /* scene layer bits */
  short flag, colbits, transflag, protectflag, trackflag, upflag, ipoflag;
  short _pad1;

  int dupon, dupoff, dupsta, dupend;
  float sf;    /* time offset in frames */
  float ctime; /* time of the last evaluation */

  float mass, damping, inertia, formfactor, rdamping, sizefac, margin;
  float max_vel, min_vel;
  float m_contactProcessingThreshold;

  short rotmode; /* 0 quaternion, 1..6 Euler orders, -1 axis-angle */
  char dt, empty_drawtype;
  float empty_drawsize, dupfacesca;
  int _pad2;

  ListBase prop, sensors, controllers, actuators;

  float col[4];
  int gameflag;
  int _pad3;
  struct BulletSoftBody *bsoft;
  short recalc; /* 1 transform, 2 data, 4 time */
  short _pad4;
  float anisotropicFriction[3];

  ListBase constraints;
  ListBase particlesystem;
  struct PartDeflect *pd;
  struct SoftBody *soft;
  struct Group *dup_group;

  short fluidsimFlag;
  short _pad5;
  int _pad6;
  struct FluidsimSettings *fluidsimSettings;

  struct DerivedMesh *derivedDeform, *derivedFinal; /* runtime */
  ListBase gpulamp;                                 /* runtime */
  ListBase pc_ids;
};

static_assert(sizeof(Object) % 8 == 0, "Object holds pointers: its size is a multiple of 8");

/* Object.type */
#define OB_EMPTY 0
#define OB_MESH 1
#define OB_CURVE 2
#define OB_SURFACE 3
#define OB_TEXT 4
#define OB_META 5
#define OB_LAMP 10
#define OB_CAMERA 11
#define OB_WAVE 21
#define OB_LATTICE 22
#define OB_ARMATURE 25
