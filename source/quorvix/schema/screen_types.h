/* Window layout (code "SR"): a screen divides a window into areas through vertices and edges;
 * an area shows an editor (its first space data) in regions such as the header and the main
 * region; regions hold panels. The `type` pointers and the handler and interface-block lists
 * are runtime state that the window manager fills. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"
#include "rect_types.h"

struct ARegionType;
struct PanelType;
struct Scene;
struct SpaceType;
struct wmTimer;

struct ScrVert {
  struct ScrVert *next, *prev, *newv;
  short vec[2];
  short flag;
  short editflag;
};

struct ScrEdge {
  struct ScrEdge *next, *prev;
  struct ScrVert *v1, *v2;
  short border; /* 1 on the window border */
  short flag;
  int pad;
};

/* The 2D view of a region: the data extents, the visible part and the scrollers. */
struct View2D {
  struct rctf tot, cur;  /* all data, visible data */
  struct rcti vert, hor; /* scroller rectangles */
  struct rcti mask;
  float min[2], max[2]; /* extents of cur */
  float minzoom, maxzoom;
  short scroll, scroll_ui;
  short keeptot, keepzoom;
  short keepofs, flag;
  short align, winx, winy;
  short oldwinx, oldwiny;
  short around;
  float *tab_offset; /* tab_num entries, owned */
  int tab_num;
  int tab_cur;
};

struct Panel {
  struct Panel *next, *prev;
  struct PanelType *type; /* runtime */
  void *layout;           /* runtime */
  char panelname[64], tabname[64];
  char drawname[64];
  short ofsx, ofsy, sizex, sizey;
  short labelofs, pad;
  short flag, runtime_flag;
  short control, snap;
  int sortorder;
  struct Panel *paneltab; /* the panel this one is tabbed into, in the same region */
  void *activedata;       /* runtime */
  /* A list shown in the panel: its first row shown, the rows shown, its length at the last
   * draw and the rows the user chose (0: not chosen). */
  int list_scroll, list_size, list_last_len, list_grip_size;
};

struct ARegion {
  struct ARegion *next, *prev;
  struct View2D v2d;
  struct rcti winrct;
  struct rcti drawrct; /* runtime */
  short winx, winy;
  short swinid;     /* runtime: the sub-window */
  short regiontype; /* RGN_TYPE_* */
  short alignment;
  short flag;
  float fsize;
  short do_draw; /* runtime */
  short swap;    /* runtime */
  short sizex, sizey; /* set by the user; 0: the region type's preferred size */
  struct ARegionType *type; /* runtime */
  ListBase uiblocks;        /* runtime */
  ListBase panels;          /* Panel */
  ListBase handlers;        /* runtime */
  char *headerstr;          /* runtime */
  void *regiondata;         /* owned by the region type, e.g. RegionView3D */
};

/* ARegion.regiontype */
#define RGN_TYPE_WINDOW 0
#define RGN_TYPE_HEADER 1
#define RGN_TYPE_CHANNELS 2
#define RGN_TYPE_TEMPORARY 3
#define RGN_TYPE_UI 4
#define RGN_TYPE_TOOLS 5
#define RGN_TYPE_TOOL_PROPS 6
#define RGN_TYPE_PREVIEW 7

struct ScrArea {
  struct ScrArea *next, *prev;
  struct ScrVert *v1, *v2, *v3, *v4;
  struct bScreen *full; /* the screen this area is maximised from */
  struct rcti totrct;
  struct rcti headrct;
  struct rcti winrct;
  short winx, winy;
  char spacetype; /* SPACE_* of the first space data */
  char butspacetype;
  short headertype;
  short do_refresh;
  short cursor;
  short flag;
  short pad;
  struct SpaceType *type; /* runtime */
  ListBase spacedata;     /* SpaceLink records, the active one first */
  ListBase regionbase;    /* ARegion */
  ListBase handlers;      /* runtime */
  ListBase actionzones;   /* runtime */
};

struct bScreen {
  ID id;
  ListBase vertbase;   /* ScrVert */
  ListBase edgebase;   /* ScrEdge */
  ListBase areabase;   /* ScrArea */
  ListBase regionbase; /* screen-level regions (menus, popups) */
  struct Scene *scene;
  struct Scene *newscene; /* runtime: switched to by the window manager */
  short full;
  short winid;
  short do_draw, do_refresh;
  short do_draw_gesture, do_draw_paintcursor;
  short do_draw_drag, pad_drag[3];
  short swap, state;
  short mainwin;      /* runtime */
  short subwinactive; /* runtime */
  short handler[8];
  int redraws_flag;
  struct wmTimer *animtimer; /* runtime */
  void *context;             /* runtime: the screen's context provider */
};

static_assert(sizeof(ScrVert) == 32, "ScrVert is laid out without implicit padding");
static_assert(sizeof(Panel) % 8 == 0, "Panel holds pointers: its size is a multiple of 8");
static_assert(sizeof(ARegion) % 8 == 0, "ARegion holds pointers: its size is a multiple of 8");
static_assert(sizeof(ScrArea) % 8 == 0, "ScrArea holds pointers: its size is a multiple of 8");
static_assert(sizeof(bScreen) % 8 == 0, "bScreen holds pointers: its size is a multiple of 8");

/* bScreen.full */
#define SCREEN_TEMPORARY 3 /* the screen of a temporary window */
