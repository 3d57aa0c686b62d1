/* The 3D view editor (space type 1) and the view state of each of its main regions. */
#pragma once

#include "image_types.h"
#include "listbase_types.h"

struct BoundBox;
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
  float camzoom, twdrawflag;
  float ofs[3];
  short camdx, camdy;
  short rflag; /* RV3D_* region flags, written by quad view */
  short persp; /* RV3D_ORTHO 0, RV3D_PERSP 1, RV3D_CAMOB 2 */
  short view;
  short viewlock;
  float clip[6][4];
  struct BoundBox *clipbb;
  struct RegionView3D *localvd; /* the view before local view */
  void *ri;                     /* runtime: preview render */
  void *retopo_view_data;       /* runtime */
  void *depths;                 /* runtime */
  void *sms;                    /* runtime: smooth view */
  void *smooth_timer;           /* runtime */
};

/* RegionView3D.persp */
#define RV3D_ORTHO 0
#define RV3D_PERSP 1
#define RV3D_CAMOB 2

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
};

static_assert(sizeof(BGpic) % 8 == 0, "BGpic holds pointers: its size is a multiple of 8");
static_assert(sizeof(RegionView3D) % 8 == 0, "RegionView3D: size a multiple of 8");
static_assert(sizeof(View3D) % 8 == 0, "View3D holds pointers: its size is a multiple of 8");
