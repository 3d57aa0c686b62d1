/* The user preferences: one record for the running program, stored in the user's start-up
 * document ("USER" block), and the solid-drawing lights it holds.
 *
 * Fields are in stored order with explicit pads, so the record has no implicit padding with
 * pointers of either size. Documents convert the record by field name, so fields may be added
 * anywhere. Folder texts are 160 bytes and program paths 240, each terminated within its field
 * when written through the preferences; a read record may hold anything. */
#pragma once

#include "listbase_types.h"
#include "texture_types.h" /* ColorBand */

/* One of the three lights of the solid drawing mode. */
struct SolidLight {
  int flag; /* bit 0: enabled */
  int pad;
  float col[4], spec[4], vec[4]; /* diffuse and specular colour, direction; the 4th unused */
};

/* A script add-on the preferences load at start-up ("bAddon"). */
struct bAddon {
  struct bAddon *next, *prev;
  char module[64];
};

struct UserDef {
  int flag;          /* option bits (0x10000 keep large previews, 0x20000 weight colours) */
  int uiflag;        /* interface bits, USER_* below */
  int savetime;      /* minutes between automatic saves */
  short undosteps;   /* most global undo steps kept */
  short undomemory;  /* global undo memory budget in megabytes, 0 for none */
  ListBase themes;   /* bTheme; drawing uses the first */
  ListBase uifonts;  /* uiFont; not stored */
  ListBase uistyles; /* uiStyle; not stored */
  ListBase keymaps;  /* wmKeyMap: the user-edited key maps */
  ListBase addons;   /* bAddon */

  /* Folders and programs. */
  char textudir[160];   /* default folder of texture images */
  char tempdir[160];    /* temporary files; empty for the system's */
  char fontdir[160];    /* fonts */
  char renderdir[160];  /* render output; a new scene's output path */
  char plugtexdir[160]; /* texture plug-ins */
  char plugseqdir[160]; /* sequence plug-ins */
  char pythondir[160];  /* scripts */
  char sounddir[160];   /* sounds */
  char image_editor[240];
  char anim_player[240];
  char keyconfigstr[64]; /* name of the active key configuration */

  /* The audio output (opened by the kernel's sound module). */
  int audiodevice;   /* 0 silent, 1 SDL, 2 OpenAL, 3 JACK */
  int audioformat;   /* sample format (18: 16-bit signed) */
  int audiorate;     /* samples per second */
  int audiochannels; /* output channels */
  int mixbufsize;    /* samples per mixing buffer */
  int image_pixel_limit; /* megapixels one loaded picture or movie frame may hold; 0 default */

  int dupflag;         /* what duplicating an object copies: 0x1 mesh ... 0x800 particles */
  int gameflags;       /* 0x4 no mipmaps, 0x8 no vertex buffers */
  int wheellinescroll; /* lines per wheel step */
  int language;        /* interface language, 0 English */
  int dpi;             /* interface resolution */
  int scrollback;      /* console lines kept */
  int memcachelimit;   /* megabytes of the sequencer's frame cache */
  int prefetchframes;  /* frames the sequencer reads ahead */
  int wmdrawmethod;    /* 0 triple buffer, 1 overlap, 2 full, 3 automatic, 4 overlap flip */
  float glalphaclip;   /* alpha-test threshold of textured drawing */

  short userpref; /* section shown by the preferences editor */
  short anim_player_preset;
  short v2d_min_gridsize; /* pixels between 2D grid lines, at least */
  short timecode_style;   /* 0 minimal, 1 SMPTE compact, 2 SMPTE, 3 milliseconds, 4 seconds */
  short versions;         /* backup copies kept on save */
  short recent_files;     /* entries of the recent-files list */
  short dbl_click_time;   /* milliseconds */
  short transopts;        /* translation bits */
  short menuthreshold1, menuthreshold2; /* menu open delays, tenths of a second */
  short tb_leftmouse, tb_rightmouse;    /* toolbox hold delays, tenths of a second */
  short tw_flag;                        /* bit 0: manipulator shown */
  short tw_hotspot;                     /* pixels */
  short tw_handlesize;                  /* percent of the radius */
  short tw_size;                        /* in 10-pixel units */
  short textimeout;     /* seconds an image's textures may stay unused, 0 keeps them */
  short texcollectrate; /* seconds between texture collections */
  short viewzoom;       /* 0 continue, 1 scale, 2 dolly */
  short autokey_mode;   /* bit 0 on; 3 add/replace, 5 replace; a new scene's tool setting */
  short autokey_flag;   /* keyframe insertion bits */
  short ipo_new;        /* interpolation of new keys: 0 constant, 1 linear, 2 Bezier */
  short keyhandles_new; /* handles of new keys: 0 free, 1 auto, 2 vector, 3 aligned */
  short gp_manhattendist, gp_euclideandist; /* grease-pencil stroke spacing, pixels */
  short gp_eraser;                          /* grease-pencil eraser radius, pixels */
  short gp_settings;                        /* bit 0 smooth, bit 1 simplify strokes */
  short pad_rot_angle;                      /* degrees of one view rotation step */
  short obcenter_dia;                       /* object origin size, pixels */
  short rvisize, rvibright;                 /* mini axis size and brightness */
  short smooth_viewtx;                      /* milliseconds of smooth view changes, 0 off */
  short glreslimit;                         /* largest texture size, 0 none */
  short curssize;                           /* non-zero for large cursors */
  short color_picker_type;                  /* 0 circle, 1 square SV, 2 square HS, 3 square HV */
  short frameserverport;
  short scrcastfps, scrcastwait; /* screencast frames per second and wait in milliseconds */
  short propwidth;               /* properties width check, pixels */
  short ndof_pan, ndof_rotate;   /* 3D mouse speeds, percent */
  short pad[3];

  struct SolidLight light[3];
  struct ColorBand coba_weight; /* weight colours, used when flag has 0x20000 */
};

static_assert(sizeof(UserDef) == (sizeof(void *) == 8 ? 3016 : 2976),
              "UserDef is laid out without implicit padding");

/* UserDef.uiflag */
#define USER_AUTO_PERSPECTIVE 0x800
#define USER_AUTO_DEPTH 0x8000
#define USER_SHOW_FPS 0x200000
#define USER_MMB_PASTE 0x400000 /* middle mouse pastes the selection in text editors */
#define USER_CONTINUOUS_MOUSE 0x1000000
#define USER_GLOBALUNDO 0x2000
#define USER_HIDE_DOT 0x10000 /* hide data blocks whose name begins with '.' in browse menus */
