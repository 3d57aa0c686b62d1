/* The space data of the editors other than the 3D view (view3d_types.h) and the outliner
 * (outliner_types.h): the settings each editor keeps per area, stored with the screens. Every
 * record begins like SpaceLink (space_types.h), so the kernel can walk and free any of them.
 * Fields marked runtime belong to the editor while it runs and mean nothing in a file. */
#pragma once

#include "colortools_types.h"
#include "id_types.h"
#include "image_types.h"
#include "listbase_types.h"
#include "rect_types.h"
#include "screen_types.h"

struct CurveMapping;
struct FileLayout;
struct FileList;
struct FileSelectParams;
struct Group;
struct Image;
struct Scene;
struct Script;
struct Text;
struct bAction;
struct bGPdata;
struct bNodeTree;
struct bScreen;
struct bSound;
struct wmOperator;
struct wmTimer;

/* The channel filter of the animation editors. */
struct bDopeSheet {
  struct ID *source;        /* the data block whose animation is shown (the scene) */
  ListBase chanbase;        /* runtime */
  struct Group *filter_grp; /* only objects of this group, when set */
  int filterflag;
  int flag;
};

/* Graph editor (space type 2). */
struct SpaceIpo {
  struct SpaceIpo *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  struct View2D v2d;
  struct bDopeSheet *ads; /* owned */
  ListBase ghostCurves;   /* F-curves drawn as background references; never stored */
  short mode;             /* 0 F-curves, 1 drivers */
  short autosnap;
  int flag;
  float cursorVal;
  int around;
};

/* Properties editor (space type 4). */
struct SpaceButs {
  struct SpaceButs *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  void *ri; /* runtime: preview render */
  struct View2D v2d;
  short mainb, mainbo, mainbuser; /* tab shown, shown at the last draw, chosen by the user */
  short re_align, align, preview;
  char flag;
  char pad[3];
  void *path; /* runtime: the context path */
  int pathflag;
  int dataicon;
  struct ID *pinid; /* the pinned data block */
};

/* The file browser's persistent settings ("fileselparams"), owned by SpaceFile.params. */
struct FileSelectParams {
  char title[24]; /* the UI name of the operator that asked for a file */
  char dir[240];  /* the folder shown, absolute, ending with a separator */
  char file[80];
  char renamefile[80]; /* put into editing on the next refresh */
  short type;          /* browse mode */
  short flag;          /* 0x4 link, 0x8 hide dot files, 0x10 select after linking, 0x20 link into
                        * the active layer, 0x100 filter by type */
  short sort;          /* 0 none, 1 alphabetic, 2 extension, 3 time, 4 size */
  short display;       /* 1 short list, 2 long list, 3 thumbnails */
  short filter;        /* file-type bits */
  short active_bookmark;
  int active_file; /* visible position under the pointer, -1 for none */
  int selstate;
  short f_fp, pad;
  char fp_str[8];
};

/* File browser (space type 5). */
struct SpaceFile {
  struct SpaceFile *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  struct FileSelectParams *params;    /* runtime */
  struct FileList *files;             /* runtime */
  ListBase *folders_prev;             /* runtime */
  ListBase *folders_next;             /* runtime */
  struct wmOperator *op;              /* runtime: the operator that asked for a file */
  struct wmTimer *smoothscroll_timer; /* runtime */
  struct FileLayout *layout;          /* runtime */
  short recentnr, bookmarknr, systemnr;
  short scroll_offset;
};

/* Image editor (space type 6). */
struct SpaceImage {
  struct SpaceImage *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  struct Image *image; /* no user */
  struct ImageUser iuser;
  struct CurveMapping *cumap; /* owned */
  short curtile;
  short pad0;
  int flag;
  short imtypenr, lock, pin;
  char dt_uv, sticky, dt_uvstretch, around;
  short pad1;
  float cursor[2]; /* 2D cursor in 0..1 image units */
  float xof, yof;
  float zoom;
  struct bGPdata *gpd;
  struct Scopes scopes;
  struct Histogram sample_line_hist;
};

/* Sequencer (space type 8). */
struct SpaceSeq {
  struct SpaceSeq *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  struct View2D v2d;
  float xof, yof;
  short mainb, render_size, chanshown, zebra;
  int flag;
  float zoom;
  int view;
  int pad;
  struct bGPdata *gpd;
};

/* Text editor (space type 9). */
struct SpaceText {
  struct SpaceText *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  struct Text *text; /* no user */
  int top, viewlines;
  short flags, menunr;
  short lheight;
  char cwidth, linenrs_tot;
  int left;
  int showlinenrs;
  int tabnumber;
  int showsyntax;
  short overwrite, live_edit;
  float pix_per_line;
  struct rcti txtscroll, txtbar;
  int wordwrap, doplugins;
  char findstr[256];
  char replacestr[256];
};

/* The legacy image browser (space type 10); only read from old documents. */
struct SpaceImaSel {
  struct SpaceImaSel *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  struct View2D v2d;
  void *files;                /* runtime */
  void (*returnfunc)(char *); /* runtime */
  char *menup;                /* runtime */
  char *pupmenu;              /* runtime */
  void *img;                  /* runtime */
  short prv_w, prv_h;         /* preview size in pixels */
  short flag;
  short _pad0;
  char dir[160]; /* the folder shown */
  char file[80];
  char title[24];
};

/* Audio window (space type 11). */
struct SpaceSound {
  struct SpaceSound *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  struct ScrArea *area;
  struct View2D v2d;
  struct bSound *sound;
  short mode, sndnr;
  float xof, yof;
  short flag;
  char lock, pad2;
};

/* Dopesheet and action editor (space type 12). */
struct SpaceAction {
  struct SpaceAction *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  struct View2D v2d; /* old documents' view; the main region holds it now */
  struct bAction *action;
  struct bDopeSheet ads; /* embedded */
  int flag;
  short autosnap;
  short mode; /* 0 action, 1 shape key, 2 grease pencil, 3 dopesheet */
  float timeslide;
  int pad;
};

/* NLA editor (space type 13). */
struct SpaceNla {
  struct SpaceNla *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  struct View2D v2d;
  struct bDopeSheet *ads; /* owned */
  short autosnap;
  short flag;
  int pad;
};

/* Scripts window (space type 14). */
struct SpaceScript {
  struct SpaceScript *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  struct Script *script;
  short flags, menunr;
  int pad1;
  void *but_refs; /* runtime: the scripting layer's button references */
};

/* Timeline (space type 15). */
struct SpaceTime {
  struct SpaceTime *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  struct View2D v2d;
  int flag;
  int redraws; /* the editors redrawn during playback */
};

/* Node editor (space type 16). */
struct SpaceNode {
  struct SpaceNode *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  struct View2D v2d;
  struct ID *id;   /* the data block whose tree is shown: a material, scene or texture */
  struct ID *from; /* where id was found */
  short flag, menunr;
  float aspect;
  void *curfont;
  float xof, yof, zoom, padf;
  float mx, my;
  struct bNodeTree *nodetree; /* id's tree */
  struct bNodeTree *edittree; /* the tree being edited */
  int treetype;               /* 0 shader, 1 compositing, 2 texture */
  short texfrom;
  short pad;
  struct bGPdata *gpd;
};

/* Logic editor (space type 17). */
struct SpaceLogic {
  struct SpaceLogic *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  short flag;
  short scaflag; /* filter bits of the brick columns */
  int pad;
  struct bGPdata *gpd;
};

/* One line of the console's output or input history. */
struct ConsoleLine {
  struct ConsoleLine *next, *prev;
  int len_alloc; /* capacity of line without its terminator */
  int len;
  char *line; /* owned, terminated */
  int cursor;
  int type; /* 0 output, 1 input, 2 info, 3 error */
};

/* Console (space type 18). */
struct SpaceConsole {
  struct SpaceConsole *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  int type; /* 0 script, 1 reports */
  int rpt_mask;
  int flag;
  int lheight;
  ListBase scrollback; /* ConsoleLine, oldest first; never stored */
  ListBase history;    /* ConsoleLine, oldest first; the last is the input line */
  char prompt[256];
  char language[32];
  int sel_start, sel_end;
};

/* User preferences (space type 19). */
struct SpaceUserPref {
  struct SpaceUserPref *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  char filter[64];
};

/* Info area (space type 7); documents never store it, a read makes one for an area left without
 * editors. */
struct SpaceInfo {
  struct SpaceInfo *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  struct bScreen *screen; /* not used */
  struct Scene *scene;    /* not used */
};

static_assert(sizeof(bDopeSheet) == 40, "bDopeSheet is laid out without implicit padding");
static_assert(sizeof(ConsoleLine) == 40, "ConsoleLine is laid out without implicit padding");
static_assert(sizeof(SpaceIpo) % 8 == 0, "SpaceIpo: size a multiple of 8");
static_assert(sizeof(SpaceButs) % 8 == 0, "SpaceButs: size a multiple of 8");
static_assert(sizeof(FileSelectParams) == 456, "FileSelectParams is laid out without padding");
static_assert(sizeof(SpaceFile) % 8 == 0, "SpaceFile: size a multiple of 8");
static_assert(sizeof(SpaceImage) % 8 == 0, "SpaceImage: size a multiple of 8");
static_assert(sizeof(SpaceSeq) % 8 == 0, "SpaceSeq: size a multiple of 8");
static_assert(sizeof(SpaceText) % 8 == 0, "SpaceText: size a multiple of 8");
static_assert(sizeof(SpaceImaSel) % 8 == 0, "SpaceImaSel: size a multiple of 8");
static_assert(sizeof(SpaceSound) % 8 == 0, "SpaceSound: size a multiple of 8");
static_assert(sizeof(SpaceAction) % 8 == 0, "SpaceAction: size a multiple of 8");
static_assert(sizeof(SpaceNla) % 8 == 0, "SpaceNla: size a multiple of 8");
static_assert(sizeof(SpaceScript) % 8 == 0, "SpaceScript: size a multiple of 8");
static_assert(sizeof(SpaceTime) % 8 == 0, "SpaceTime: size a multiple of 8");
static_assert(sizeof(SpaceNode) % 8 == 0, "SpaceNode: size a multiple of 8");
static_assert(sizeof(SpaceLogic) % 8 == 0, "SpaceLogic: size a multiple of 8");
static_assert(sizeof(SpaceConsole) % 8 == 0, "SpaceConsole: size a multiple of 8");
static_assert(sizeof(SpaceUserPref) % 8 == 0, "SpaceUserPref: size a multiple of 8");
static_assert(sizeof(SpaceInfo) % 8 == 0, "SpaceInfo: size a multiple of 8");
