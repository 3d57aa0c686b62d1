/* The 3D view editor (space type 1) and the view state of each of its main regions. */
#pragma once

#include "image_types.h"
#include "listbase_types.h"

struct BoundBox;
struct ViewDepths;
struct Image;
struct Object;
struct bGPdata;

/* View state of one main region of a 3D view (the region's regiondata). */
struct RegionView3D {
  float winmat[4][4];
  float viewmat[4][4];
  float viewinv[4][4];
  float persmat[4][4];
  float persinv[4][4];
  float viewquat[4];
  float dist, zfac;
  float camzoom;
  short twdrawflag; /* the manipulator's handles to draw (MANIP_* bits) */
  short pad_tw;
  float ofs[3];
  float camdx, camdy; /* camera-frame pan in frames, -1..1 */
  short rflag;        /* RV3D_* region flags, written by quad view */
  short persp;        /* RV3D_ORTHO 0, RV3D_PERSP 1, RV3D_CAMOB 2 */
  short view;
  short viewlock;
  int pad_cam;
  float clip[6][4];
  struct BoundBox *clipbb;
  struct RegionView3D *localvd; /* the view before local view */
  void *ri;                     /* runtime: preview render */
  void *retopo_view_data;       /* runtime */
  struct ViewDepths *depths;    /* runtime: the captured depth buffer */
  void *sms;                    /* runtime: smooth view */
  void *smooth_timer;           /* runtime */

  /* The same products as viewmat and persmat for the object being drawn. */
  float viewmatob[4][4];
  float persmatob[4][4];
  float clip_local[6][4]; /* clip in the local space of the object being drawn */
  float pixsize;          /* world size of one pixel at unit distance */
  float gridview;         /* the grid spacing drawn at the present zoom */
  float lviewquat[4];     /* the view before camera view, restored when it is left */
  short lview, lpersp;
  int pad_lview;
  /* The manipulator: axes scaled to its drawing size, origin in the translation row; the angle
   * of each axis to the view in degrees, 0..90. */
  float twmat[4][4];
  float twangle[3];
  int pad_twangle;
};


/* RegionView3D.rflag */
#define RV3D_FLAG_NAV_CORNERS 0x2
#define RV3D_FLAG_CLIPPING 0x4
#define RV3D_FLAG_NAVIGATING 0x8
#define RV3D_FLAG_GPULIGHT_UPDATE 0x10

/* RegionView3D.persp */
#define RV3D_ORTHO 0
#define RV3D_PERSP 1
#define RV3D_CAMOB 2
#define RV3D_PERSP_CAMERA 2 /* RegionView3D.persp: through the camera */

/* A background image of a 3D view. */
struct BGpic {
  struct BGpic *next, *prev;
  struct Image *ima;
  struct ImageUser iuser;
  float xof, yof, size, blend;
  short view;
  short flag;
  int pad;
};

struct View3D {
  struct View3D *next, *prev;
  ListBase regionbase; /* as SpaceLink */
  int spacetype;
  float blockscale;
  short blockhandler[8];

  float viewquat[4];
  float dist;
  float ofs[3];
  short persp, view;
  int pad0;

  struct Object *camera;
  struct Object *ob_centre; /* the view centres on this object when set */
  struct View3D *localvd;   /* the view before local view; null when not in local view */
  struct BGpic *bgpic;      /* legacy single background image */
  ListBase bgpicbase;       /* BGpic */
  struct bGPdata *gpd;

  int lay;       /* visible layers */
  int layact;    /* the active layer, one bit */
  int scenelock; /* non-zero: layers and camera follow the scene */
  short flag;
  short flag2;
  short drawtype;
  short twtype;
  short around;
  short gridlines;
  short gridsubdiv; /* grid lines between two lines of the next coarser grid */
  short gridflag;   /* 0x1 floor, 0x2 X axis, 0x4 Y axis, 0x8 Z axis */
  short pad1[2];
  float grid, gridview;
  float lens, near, far;
  float cursor[3];

  ListBase afterdraw;       /* runtime */
  void *properties_storage; /* runtime */

  char ob_centre_bone[32]; /* with ob_centre an armature: the pose channel the view centres on */
  int lay_used;            /* the union of the layers of the scene's bases, rebuilt each draw */
  int customdata_mask;     /* the custom-data layers the drawing needs, rebuilt each draw */
  short zbuf;              /* 1 while a pass draws with depth testing */
  short transp, xray;      /* 1 while the transparent or x-ray pass runs */
  short keyflags;          /* keyframe filter of the object information text */
  short twmode, twflag;
  short modeselect; /* the mode shown in the header's mode menu */
  short pad2;
};

/* View3D.flag */
#define V3D_DISPBGPICS 0x2
#define V3D_ALIGN 0x400 /* object rotation and scale stay untouched */
#define V3D_HIDE_HELPLINES 0x4
#define V3D_FLAG_BACKBUF_DIRTY 0x8
#define V3D_SELECT_OUTLINE 0x800
#define V3D_ZBUF_SELECT 0x1000
#define V3D_GLOBAL_STATS 0x2000 /* measurements and values in global coordinates */
#define V3D_DRAW_CENTERS 0x8000
/* View3D.flag2 */
#define V3D_RENDER_OVERRIDE 0x4
#define V3D_SOLID_TEX 0x8
/* View3D.gridflag */
#define V3D_SHOW_FLOOR 0x1
#define V3D_SHOW_X 0x2
#define V3D_SHOW_Y 0x4
#define V3D_SHOW_Z 0x8

static_assert(sizeof(BGpic) % 8 == 0, "BGpic holds pointers: its size is a multiple of 8");
static_assert(sizeof(RegionView3D) % 8 == 0, "RegionView3D: size a multiple of 8");
static_assert(sizeof(View3D) % 8 == 0, "View3D holds pointers: its size is a multiple of 8");

/* View3D.around: the pivot of rotations and scalings */
#define V3D_AROUND_MEDIAN 3
