/* The video sequencer's strips and the sequence editor of a scene (Scene.ed): strips of media,
 * meta strips holding other strips and effects computed from other strips, with the media
 * records a strip shares (Strip) and the settings of each effect kind.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding on 64-bit
 * builds. Fields marked runtime are cleared or rebuilt when a document is read. */
#pragma once

#include "listbase_types.h"

struct ImBuf;
struct Ipo;
struct Object;
struct Scene;
struct bSound;
struct anim;

/* One file name of a strip's media, inside the Strip's dir (80 bytes: writers count the
 * elements of an allocation by dividing its length by 80). */
struct StripElem {
  char name[80];
};

/* One frame-cache slot of a strip (runtime arrays). */
struct TStripElem {
  struct ImBuf *ibuf;                 /* the strip's own image at this frame, preprocessed */
  struct ImBuf *ibuf_comp;            /* this strip over everything below it */
  struct TStripElem *se1, *se2, *se3; /* the input slots an effect used */
  short ok;                           /* 1 may be loaded, 0 loading failed */
  short flag;
  int nr; /* content frame the slot stands for */
};

/* Pixels cut from each side of a strip's images. */
struct StripCrop {
  int top;
  int bottom;
  int left;
  int right;
};

/* Offset of the cropped image inside the output. */
struct StripTransform {
  int xofs;
  int yofs;
};

struct StripColorBalance {
  float lift[3];
  float gamma[3];
  float gain[3];
  int flag; /* SEQ_COLOR_BALANCE_INVERSE_* */
  int pad;
  float exposure;
  float saturation;
};

/* StripColorBalance.flag */
#define SEQ_COLOR_BALANCE_INVERSE_GAIN 1
#define SEQ_COLOR_BALANCE_INVERSE_GAMMA 2
#define SEQ_COLOR_BALANCE_INVERSE_LIFT 4

/* Reduced-size proxy frames of a strip. */
struct StripProxy {
  char dir[160];     /* custom directory */
  char file[80];     /* custom proxy movie */
  struct anim *anim; /* runtime: reader of the custom proxy movie */
  short size;
  short quality;
  int pad;
};

/* The media side of a strip, shared by the strips that duplicate it; us counts them. */
struct Strip {
  struct Strip *next, *prev; /* not used */
  int rt;
  int len; /* entries of tstripdata */
  int us;
  int done; /* writer's mark: the record and its sub-records are written once */
  int startstill, endstill;
  struct StripElem *stripdata; /* image strips: one per content frame; movie, sound: the file */
  char dir[160];               /* with a trailing separator; "//" is document-relative */
  int orx, ory;                /* size of the last frame loaded */
  struct StripProxy *proxy;
  struct StripCrop *crop;
  struct StripTransform *transform;
  struct StripColorBalance *color_balance;
  struct TStripElem *tstripdata;            /* runtime */
  struct TStripElem *tstripdata_startstill; /* runtime */
  struct TStripElem *tstripdata_endstill;   /* runtime */
  struct ImBuf *ibuf_startstill;            /* runtime */
  struct ImBuf *ibuf_endstill;              /* runtime */
};

/* A plug-in effect: its library and the values of its variables. */
struct PluginSeq {
  char name[256]; /* library path */
  void *handle;   /* runtime: the loaded library */
  char *pname;    /* runtime: the plug-in's name */
  int vars;
  int version;
  void *varstr; /* runtime: the variable descriptions */
  float *cfra;  /* runtime: the plug-in's current frame */
  float data[32];
  void *instance_private_data; /* runtime */
  void **current_private_data; /* runtime */
  int (*doit)();               /* runtime: per-frame entry */
  void (*callback)();
};

/* Effect settings, one record per effect strip of that kind (Sequence.effectdata). */
struct WipeVars {
  float edgeWidth;
  float angle;
  short forward;
  short wipetype;
};

struct GlowVars {
  float fMini;
  float fClamp;
  float fBoost;
  float dDist;
  int dQuality;
  int bNoComp;
};

struct TransformVars {
  float ScalexIni;
  float ScaleyIni;
  float ScalexFin;
  float ScaleyFin;
  float xIni;
  float xFin;
  float yIni;
  float yFin;
  float rotIni;
  float rotFin;
  int percent;
  int interpolation;
  int uniform_scale;
};

struct SolidColorVars {
  float col[3];
  float pad;
};

struct SpeedControlVars {
  float *frameMap; /* runtime: length entries */
  float globalSpeed;
  int flags;
  int length;
  int lastValidFrame;
};

/* One strip. */
struct Sequence {
  struct Sequence *next, *prev;
  void *tmp;     /* runtime scratch */
  void *lib;     /* stored, not used */
  char name[24]; /* "SQ" and the visible name */
  int flag;      /* SEQ_* */
  int type;      /* SEQ_TYPE_* */
  int len;       /* content length in frames */
  int start;
  int startofs, endofs;
  int startstill, endstill;
  int machine;            /* channel, 1 at the bottom */
  int depth;              /* nesting level, set whenever the strip array is built */
  int startdisp, enddisp; /* shown range [startdisp, enddisp) */
  float mul;
  float handsize;
  int sfra;
  int anim_preseek;
  struct Strip *strip;
  struct Ipo *ipo;             /* legacy curves, stored only */
  struct Scene *scene;         /* source of a scene strip */
  struct Object *scene_camera; /* camera override of a scene strip, or null */
  struct anim *anim;           /* runtime: open movie reader */
  float effect_fader;
  float speed_fader;
  struct PluginSeq *plugin;
  struct Sequence *seq1, *seq2, *seq3; /* effect inputs */
  ListBase seqbase;                    /* the strips inside a meta strip */
  struct bSound *sound;
  void *scene_sound; /* runtime: the strip's clip in the scene's audio */
  float volume;
  float level, pan;
  int scenenr;
  int multicam_source;
  float strobe;
  void *effectdata; /* WipeVars ... SpeedControlVars by type */
  int anim_startofs, anim_endofs;
  int blend_mode;
  float blend_opacity;
};

/* Sequence.type; a strip is an effect exactly when bit SEQ_TYPE_EFFECT is set. */
#define SEQ_TYPE_IMAGE 0
#define SEQ_TYPE_META 1
#define SEQ_TYPE_SCENE 2
#define SEQ_TYPE_MOVIE 3
#define SEQ_TYPE_SOUND 4
#define SEQ_TYPE_SOUND_LEGACY 5 /* read from old documents only */
#define SEQ_TYPE_EFFECT 8
#define SEQ_TYPE_CROSS 8
#define SEQ_TYPE_ADD 9
#define SEQ_TYPE_SUB 10
#define SEQ_TYPE_ALPHAOVER 11
#define SEQ_TYPE_ALPHAUNDER 12
#define SEQ_TYPE_GAMCROSS 13
#define SEQ_TYPE_MUL 14
#define SEQ_TYPE_OVERDROP 15
#define SEQ_TYPE_PLUGIN 24
#define SEQ_TYPE_WIPE 25
#define SEQ_TYPE_GLOW 26
#define SEQ_TYPE_TRANSFORM 27
#define SEQ_TYPE_COLOR 28
#define SEQ_TYPE_SPEED 29
#define SEQ_TYPE_MULTICAM 30

/* Sequence.flag */
#define SEQ_SELECT 0x1
#define SEQ_LEFTSEL 0x2
#define SEQ_RIGHTSEL 0x4
#define SEQ_OVERLAP 0x8
#define SEQ_DEINTERLACE 0x10
#define SEQ_MUTE 0x20
#define SEQ_MAKE_PREMUL 0x40
#define SEQ_REVERSE_FRAMES 0x80
#define SEQ_FRAME_LOCKED 0x100
#define SEQ_EFFECT_NOT_LOADED 0x200
#define SEQ_FLAG_DELETE 0x400 /* editor's temporary mark, never stored set */
#define SEQ_FLIPX 0x800
#define SEQ_FLIPY 0x1000
#define SEQ_MAKE_FLOAT 0x2000
#define SEQ_LOCK 0x4000
#define SEQ_USE_PROXY 0x8000
#define SEQ_USE_TRANSFORM 0x10000
#define SEQ_USE_CROP 0x20000
#define SEQ_USE_COLOR_BALANCE 0x40000
#define SEQ_USE_PROXY_CUSTOM_DIR 0x80000
#define SEQ_USE_PROXY_CUSTOM_FILE 0x200000
#define SEQ_USE_EFFECT_DEFAULT_FADE 0x400000

/* Sequence.blend_mode: SEQ_BLEND_REPLACE or one of the types CROSS to OVERDROP. */
#define SEQ_BLEND_REPLACE 0

/* SpeedControlVars.flags */
#define SEQ_SPEED_INTEGRATE 1
#define SEQ_SPEED_BLEND 2
#define SEQ_SPEED_COMPRESS_IPO_Y 4

/* A meta strip entered for editing. */
struct MetaStack {
  struct MetaStack *next, *prev;
  ListBase *oldbasep;      /* the strip list shown before it was entered */
  struct Sequence *parseq; /* the meta strip */
};

/* The sequence editor of a scene (Scene.ed). */
struct Editing {
  ListBase *seqbasep; /* the strip list shown: seqbase or that of an open meta strip */
  ListBase seqbase;   /* top-level strips */
  ListBase metastack; /* MetaStack, innermost last */
  struct Sequence *act_seq;
  char act_imagedir[256];
  char act_sounddir[256];
};

static_assert(sizeof(StripElem) == 80, "StripElem is 80 bytes: writers count elements by it");
static_assert(sizeof(TStripElem) == 48, "TStripElem is laid out without implicit padding");
static_assert(sizeof(StripProxy) == 256, "StripProxy is laid out without implicit padding");
static_assert(sizeof(Strip) == 288, "Strip is laid out without implicit padding");
static_assert(sizeof(PluginSeq) == 456, "PluginSeq is laid out without implicit padding");
static_assert(sizeof(SpeedControlVars) == 24, "SpeedControlVars has no implicit padding");
static_assert(sizeof(Sequence) == 280, "Sequence is laid out without implicit padding");
static_assert(sizeof(MetaStack) == 32, "MetaStack is laid out without implicit padding");
static_assert(sizeof(Editing) == 560, "Editing is laid out without implicit padding");
