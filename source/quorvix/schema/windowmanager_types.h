/* The window manager data block (code "WM", one per document) and its windows. Documents keep
 * the window layout: which screen each window shows, its position and size. Everything else
 * (OS windows, event queues, handlers, operators, timers, drawing state) is runtime state of the
 * window manager and means nothing in a file. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"
#include "report_types.h"

struct bScreen;
struct wmEvent;
struct wmGesture;
struct wmKeyConfig;
struct wmSubWindow;
struct wmTimer;

/* One top-level window (allocation tag "window"). */
struct wmWindow {
  struct wmWindow *next, *prev;
  void *wsyswin; /* runtime: the OS window */
  int winid;     /* ids start at 1 */
  int grabcursor;
  struct bScreen *screen;    /* the screen shown */
  struct bScreen *newscreen; /* runtime: a screen change requested and not yet done */
  char screenname[32];       /* the screen's name without its two-letter code */
  short posx, posy;          /* lower left corner in display pixels, y up */
  short sizex, sizey;
  short windowstate;
  short monitor;
  short active; /* 1 while the OS window has the focus */
  short cursor, lastcursor;
  short addmousemove;
  int pad;
  struct wmEvent *eventstate;  /* runtime */
  struct wmSubWindow *curswin; /* runtime */
  struct wmGesture *tweak;     /* runtime */
  int drawmethod;              /* -1 until chosen */
  int drawfail;
  void *drawdata;         /* runtime */
  ListBase queue;         /* runtime: wmEvent */
  ListBase handlers;      /* runtime */
  ListBase modalhandlers; /* runtime */
  ListBase subwindows;    /* runtime */
  ListBase gesture;       /* runtime */
};

struct wmWindowManager {
  ID id;
  struct wmWindow *windrawable; /* runtime: the window whose GL context is current */
  struct wmWindow *winactive;   /* runtime */
  ListBase windows;             /* wmWindow */
  int initialized;              /* WM_INIT_* */
  int file_saved;               /* 1 when the document matches its file */
  int op_undo_depth;            /* runtime: nesting while operators run */
  int pad;
  ListBase operators;              /* runtime: the register of executed operators */
  ListBase queue;                  /* runtime: notifiers */
  struct ReportList reports;       /* stored, not printed */
  ListBase jobs;                   /* runtime */
  ListBase paintcursors;           /* runtime */
  ListBase drags;                  /* runtime */
  ListBase keyconfigs;             /* runtime */
  struct wmKeyConfig *defaultconf; /* runtime */
  ListBase timers;                 /* runtime: wmTimer */
  struct wmTimer *autosavetimer;   /* runtime */
};

struct IDProperty;
struct PointerRNA;
struct bContext;

/* One binding of an input event to an operator (allocation tag "keymap entry"). */
struct wmKeyMapItem {
  struct wmKeyMapItem *next, *prev;
  char idname[64];               /* operator identifier */
  struct IDProperty *properties; /* "wmOpItemProp" */
  short propvalue;               /* modal value of a modal item */
  short type;                    /* event code; -1 any, -2 text input */
  short val;                     /* -1 any, 0 nothing, 1 press, 2 release, 3 click, 4 double */
  short shift, ctrl, alt, oskey; /* 0 up, 1 down, 2 second variant, -1 any */
  short keymodifier;             /* a key that must be held, 0 none */
  short flag;                    /* KMI_INACTIVE, KMI_EXPANDED */
  short maptype;
  short id;
  short pad;
  struct PointerRNA *ptr; /* runtime */
};

/* wmKeyMapItem.flag */
#define KMI_INACTIVE 1
#define KMI_EXPANDED 2

/* Key-map items grouped by name, editor and region type (allocation tag "keymap list"). */
struct wmKeyMap {
  struct wmKeyMap *next, *prev;
  ListBase items; /* wmKeyMapItem */
  char idname[64];
  short spaceid, regionid;
  short flag;   /* KEYMAP_* */
  short kmi_id; /* last item id handed out */
  int (*poll)(struct bContext *C); /* runtime: the key map is skipped when it answers 0 */
  const void *modal_items;         /* runtime: the enum items of a modal key map */
};

/* wmKeyMap.flag */
#define KEYMAP_MODAL 1
#define KEYMAP_USER 2
#define KEYMAP_EXPANDED 4
#define KEYMAP_CHILDREN_EXPANDED 8

/* wmKeyMapItem.maptype */
#define KMI_TYPE_KEYBOARD 0
#define KMI_TYPE_MOUSE 1
#define KMI_TYPE_TWEAK 2
#define KMI_TYPE_TEXTINPUT 3
#define KMI_TYPE_TIMER 4

/* A named set of key maps (allocation tag "wmKeyConfig"). */
struct wmKeyConfig {
  struct wmKeyConfig *next, *prev;
  char idname[64];
  char basename[64];
  ListBase keymaps; /* wmKeyMap */
  int actkeymap;
  int flag; /* KEYCONF_USER */
};

/* wmKeyConfig.flag */
#define KEYCONF_USER 2

/* wmWindowManager.initialized */
#define WM_INIT_WINDOW 1 /* windows and screens set up */
#define WM_INIT_KEYMAP 2 /* keymaps filled */

static_assert(sizeof(wmWindow) % 8 == 0, "wmWindow holds pointers: its size is a multiple of 8");
static_assert(sizeof(wmWindowManager) % 8 == 0,
              "wmWindowManager holds pointers: its size is a multiple of 8");
