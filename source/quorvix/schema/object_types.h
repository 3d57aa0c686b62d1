/* Object data blocks (code "OB"): place one data block (mesh, curve, lamp, camera ...) in a
 * scene with a transform, a parent, constraints, modifiers, particle systems, logic bricks and
 * game settings; and the bounding box that objects and their data keep.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding under 4- or
 * 8-byte pointers. "runtime" marks fields that mean nothing in a stored document. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"
#include "motionpath_types.h"

struct AnimData;
struct BulletSoftBody;
struct DerivedMesh;
struct FluidsimSettings;
struct Group;
struct Ipo;
struct Material;
struct PartDeflect;
struct Path;
struct SculptSession;
struct SoftBody;
struct bAction;
struct bGPdata;
struct bMotionPath;
struct bPose;

/* Eight corners of a box; boxes built from a minimum and a maximum number them as
 * QKE_boundbox_fill_min_max does: x is min for corners 0-3, y is max for 2, 3, 6, 7 and z is
 * max for 1, 2, 5, 6. */
struct BoundBox {
  float vec[8][3];
  int flag;
};

struct Object {
  ID id;
  struct AnimData *adt;
  struct SculptSession *sculpt; /* runtime */

  short type;           /* OB_* */
  short partype;        /* parent kind in the low 4 bits (PARTYPE), PARSLOW */
  int par1, par2, par3; /* vertex-parent indices */
  char parsubstr[32];   /* bone name of a bone parent */

  struct Object *parent, *track;
  struct Object *proxy, *proxy_group, *proxy_from;
  struct Path *path; /* runtime curve-path cache */
  struct BoundBox *bb;
  struct bAction *poselib;
  struct bAction *action; /* legacy action, replaced while a group's NLA strips stand in */
  struct bPose *pose;
  void *data; /* the object data block */
  struct bGPdata *gpd;

  bAnimVizSettings avs;
  struct bMotionPath *mpath;

  ListBase disp;      /* display lists */
  ListBase defbase;   /* vertex groups */
  ListBase modifiers; /* ModifierData */

  int mode; /* interaction mode bits; 0 object mode */
  int restore_mode; /* the modes to return to */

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

  short rotmode; /* ROT_MODE_* */
  char dt, empty_drawtype;
  float empty_drawsize, dupfacesca;
  float smoothresh; /* runtime: the renderer's smoothing threshold of ray-traced shadows */

  ListBase prop, sensors, controllers, actuators;

  float col[4];
  int gameflag;
  int state, init_state; /* game-engine state bits, current and at start */
  int gameflag2;         /* further game physics bits: activity culling, axis locks */
  struct BulletSoftBody *bsoft;
  short recalc;    /* OB_RECALC_* */
  short body_type; /* the game physics type as last read or written */
  float anisotropicFriction[3];

  ListBase constraints;
  ListBase nlastrips; /* legacy NLA strips */
  ListBase particlesystem;
  struct PartDeflect *pd;
  struct SoftBody *soft;
  struct Group *dup_group;

  short fluidsimFlag;
  short restrictflag; /* OB_RESTRICT_* */
  short shapeflag;    /* OB_SHAPE_* */
  short nlaflag;      /* OB_NLA_* */
  struct FluidsimSettings *fluidsimSettings;

  struct DerivedMesh *derivedDeform, *derivedFinal; /* runtime */
  ListBase gpulamp;                                 /* runtime */
  ListBase pc_ids; /* LinkData whose data word is a point-cache index */

  /* Legacy records of old documents: reading turns effects and hooks into modifiers, version
   * patching converts the animation curves, particle effects and constraint channels. */
  struct Ipo *ipo;
  ListBase effect;             /* Effect, PartEff, WaveEff, BuildEff */
  ListBase hooks;              /* ObHook */
  ListBase constraintChannels; /* bConstraintChannel */

  struct ListBase *duplilist; /* runtime: the dupli list while one is made */
  short softflag;             /* soft-body switches */
  short scaflag;              /* logic-brick display bits */
  short ipowin;               /* legacy: the ID code the curve editor showed */
  short shapenr;              /* active shape-key block + 1 */
  short actdef;               /* active vertex group + 1 */
  short index;                /* pass index */
  short boundtype;            /* bounds drawn and used for game collision */
  char dtx;                   /* draw extras */
  char _pad5;
  int lastDataMask; /* runtime: the custom-data mask derivedDeform/derivedFinal were built for */
  short scavisflag; /* runtime: which brick columns of the logic editor show the object */
  short _pad6;
};

static_assert(sizeof(BoundBox) == 100, "BoundBox is laid out without implicit padding");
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

/* Object.partype */
#define PARTYPE 15 /* mask of the parent kind */
#define PAROBJECT 0
#define PARCURVE 1
#define PARKEY 2
#define PARSKEL 4 /* armature or lattice deform parent */
#define PARVERT1 5
#define PARVERT3 6
#define PARBONE 7
#define PARSLOW 0x10

/* Object.recalc */
#define OB_RECALC_OB 1
#define OB_RECALC_DATA 2
#define OB_RECALC_TIME 4
#define OB_RECALC_ALL 7

/* Object.flag; the low bits mirror the base flags (BA_*, scene_types.h). */
#define OB_FROMGROUP 0x1000
#define OB_NO_CONSTRAINTS 0x2000

/* Object.transflag */
#define OB_NEG_SCALE 0x4
#define OB_DUPLIFRAMES 0x8
#define OB_DUPLIVERTS 0x10
#define OB_DUPLIROT 0x20
#define OB_DUPLINOSPEED 0x40 /* set while "use_dupli_frames_speed" is off */
#define OB_DUPLIGROUP 0x100
#define OB_DUPLIFACES 0x200
#define OB_DUPLIFACES_SCALE 0x400
#define OB_DUPLIPARTS 0x800
#define OB_DUPLI (OB_DUPLIFRAMES | OB_DUPLIVERTS | OB_DUPLIGROUP | OB_DUPLIFACES | OB_DUPLIPARTS)

/* Object.ipoflag */
#define OB_TIMEOFFS_EDIT 0x4         /* "time_offset_edit" */
#define OB_TIMEOFFS_PARENT 0x40      /* the time offset is relative to the parent */
#define OB_TIMEOFFS_PARTICLE 0x80    /* "time_offset_particle" */
#define OB_PATH_DISABLED 0x400       /* no curve-path evaluation */
#define OB_TIMEOFFS_ADD_PARENT 0x800 /* the parent's time offset is added */

/* Object.restrictflag */
#define OB_RESTRICT_VIEW 0x1
#define OB_RESTRICT_SELECT 0x2
#define OB_RESTRICT_RENDER 0x4

/* Object.mode: the interaction modes; 0 is object mode. */
#define OB_MODE_EDIT 0x1
#define OB_MODE_SCULPT 0x2
#define OB_MODE_VERTEX_PAINT 0x4
#define OB_MODE_WEIGHT_PAINT 0x8
#define OB_MODE_TEXTURE_PAINT 0x10
#define OB_MODE_PARTICLE_EDIT 0x20
#define OB_MODE_POSE 0x40

/* Object.dtx: draw extras. */
#define OB_DRAWBOUNDOX 0x01
#define OB_AXIS 0x02
#define OB_TEXSPACE 0x04
#define OB_DRAWNAME 0x08
#define OB_DRAWWIRE 0x20
#define OB_DRAWXRAY 0x40
#define OB_DRAWTRANSP 0x80

/* Object.shapeflag */
#define OB_SHAPE_LOCK 0x1 /* the shape key is shown alone, not mixed */

/* Object.nlaflag */
#define OB_NLA_OVERRIDE 0x1 /* the strips of an instancing parent stand in for the object's */

/* Object.protectflag */
#define OB_LOCK_ROT4D 1024 /* rotation locks work on four components */

/* Object.trackflag (track axis) and Object.upflag (up axis) */
#define OB_POSX 0
#define OB_POSY 1
#define OB_POSZ 2
#define OB_NEGX 3
#define OB_NEGY 4
#define OB_NEGZ 5
#define OB_UP_X 0
#define OB_UP_Y 1
#define OB_UP_Z 2

/* Object.rotmode; 1 to 6 are the Euler orders of QVI_math_rotation.h. */
#define ROT_MODE_QUAT 0
#define ROT_MODE_EUL 1 /* XYZ Euler, the default */
#define ROT_MODE_XYZ 1
#define ROT_MODE_XZY 2
#define ROT_MODE_YXZ 3
#define ROT_MODE_YZX 4
#define ROT_MODE_ZXY 5
#define ROT_MODE_ZYX 6
#define ROT_MODE_AXISANGLE -1

/* Object.dt (draw type) and Object.empty_drawtype */
#define OB_BOUNDBOX 1
#define OB_WIRE 2
#define OB_SOLID 3
#define OB_SHADED 4
#define OB_TEXTURE 5
#define OB_ARROWS 1

/* Object.gameflag of a new object. */
#define OB_GAMEFLAG_DEFAULT 0x14000
