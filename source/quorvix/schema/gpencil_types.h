/* Grease-pencil data blocks (code "GD"): layers of frames keyed to scene frame numbers, frames
 * of strokes, strokes of points with pressure. A block owns its layers, a layer its frames, a
 * frame its strokes and a stroke its point array. The stroke buffer of the drawing tool is
 * runtime only.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

struct bGPDspoint {
  float x, y, z;
  float pressure;
};

struct bGPDstroke {
  struct bGPDstroke *next, *prev;
  struct bGPDspoint *points; /* totpoints entries, owned */
  int totpoints;
  short thickness, flag;
};

struct bGPDframe {
  struct bGPDframe *next, *prev;
  ListBase strokes; /* bGPDstroke */
  int framenum;     /* 1 or more */
  int flag;         /* GP_FRAME_* */
};

struct bGPDlayer {
  struct bGPDlayer *next, *prev;
  ListBase frames;             /* bGPDframe, ascending framenum, no two equal */
  struct bGPDframe *actframe;  /* one of frames, or null */
  int flag;                    /* GP_LAYER_* */
  short thickness, gstep;
  float color[4]; /* RGBA */
  char info[128]; /* the name, unique within the block */
};

struct bGPdata {
  ID id;
  ListBase layers; /* bGPDlayer */
  int flag;        /* GP_DATA_*: bits 0x70 the draw mode */
  short sbuffer_size, sbuffer_sflag;
  void *sbuffer; /* runtime: the points of the stroke being drawn */
};

/* bGPDstroke.flag: the space the points are in; with none of the first three, percent of the
 * region's width and height. */
#define GP_STROKE_3DSPACE 0x1
#define GP_STROKE_2DSPACE 0x2
#define GP_STROKE_2DIMAGE 0x4
#define GP_STROKE_ERASER 0x8000
/* bGPDframe.flag */
#define GP_FRAME_PAINT 0x1
#define GP_FRAME_SELECT 0x2
/* bGPDlayer.flag */
#define GP_LAYER_HIDE 0x1
#define GP_LAYER_LOCKED 0x2
#define GP_LAYER_ACTIVE 0x4
#define GP_LAYER_DRAWDEBUG 0x8
#define GP_LAYER_ONIONSKIN 0x10
#define GP_LAYER_NO_XRAY 0x20
#define GP_LAYER_FRAMELOCK 0x40
/* bGPdata.flag */
#define GP_DATA_DISPINFO 0x2
#define GP_DATA_EXPAND 0x4
#define GP_DATA_VIEWALIGN 0x10
#define GP_DATA_DEPTH_VIEW 0x20
#define GP_DATA_DEPTH_STROKE 0x40
#define GP_DATA_DEPTH_STROKE_ENDPOINTS 0x80

static_assert(sizeof(bGPDspoint) == 16, "bGPDspoint has no implicit padding");
static_assert(sizeof(bGPDstroke) % 8 == 0, "bGPDstroke holds pointers");
static_assert(sizeof(bGPDframe) % 8 == 0, "bGPDframe holds pointers");
static_assert(sizeof(bGPDlayer) % 8 == 0, "bGPDlayer holds pointers");
static_assert(sizeof(bGPdata) % 8 == 0, "bGPdata holds pointers");
