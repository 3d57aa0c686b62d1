/* Animation data of a data block: its active action, its NLA tracks of strips, its drivers and
 * its overrides. Every animatable block holds one optional AnimData in its `adt` field, directly
 * after its ID header.
 *
 * F-curves, F-curve modifiers and actions are the animation kernel's records; here they are only
 * named by pointer or held in lists.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding. */
#pragma once

#include "listbase_types.h"

struct AnimMapper;
struct ID;
struct bAction;

/* One strip of an NLA track: a range of an action (clip), a blend between its neighbours
 * (transition) or a group of member strips (meta). */
struct NlaStrip {
  struct NlaStrip *next, *prev;
  ListBase strips;          /* NlaStrip: the members of a meta strip, owned */
  struct bAction *act;      /* the action played; one user per strip */
  struct AnimMapper *remap; /* carried along, not owned */
  ListBase fcurves;         /* FCurve: animate the strip's influence and strip_time; owned */
  ListBase modifiers;       /* FModifier: applied to all curves of the strip; owned */
  char name[64];
  float influence, strip_time;
  float start, end;       /* extent in scene time */
  float actstart, actend; /* range of the action played */
  float repeat, scale;
  float blendin, blendout; /* fade lengths in frames */
  short blendmode;         /* NLASTRIP_MODE_* */
  short extendmode;        /* NLASTRIP_EXTEND_* */
  short pad1;
  short type; /* NLASTRIP_TYPE_* */
  int flag;
  int pad2;
};

/* NlaStrip.type */
#define NLASTRIP_TYPE_CLIP 0
#define NLASTRIP_TYPE_TRANSITION 1
#define NLASTRIP_TYPE_META 2

/* NlaStrip.blendmode and AnimData.act_blendmode */
#define NLASTRIP_MODE_REPLACE 0
#define NLASTRIP_MODE_ADD 1
#define NLASTRIP_MODE_SUBTRACT 2
#define NLASTRIP_MODE_MULTIPLY 3

/* NlaStrip.extendmode and AnimData.act_extendmode */
#define NLASTRIP_EXTEND_HOLD 0
#define NLASTRIP_EXTEND_HOLD_FORWARD 1
#define NLASTRIP_EXTEND_NOTHING 2

/* One layer of the NLA stack. */
struct NlaTrack {
  struct NlaTrack *next, *prev;
  ListBase strips; /* NlaStrip, sorted by start, owned */
  int flag;
  int index; /* the number of tracks that existed when it was made */
  char name[64];
};

/* A value that always wins over the animation of the same property. */
struct AnimOverride {
  struct AnimOverride *next, *prev;
  char *rna_path; /* owned */
  int array_index;
  float value;
};

struct AnimData {
  struct bAction *action;    /* the active action; one user */
  struct bAction *tmpact;    /* kept while a strip's action is tweaked; one user */
  struct AnimMapper *remap;  /* carried along, not interpreted */
  ListBase nla_tracks;       /* NlaTrack, bottom track first, owned */
  struct NlaStrip *actstrip; /* the active strip, inside nla_tracks */
  ListBase drivers;          /* FCurve, each with a driver, owned */
  ListBase overrides;        /* AnimOverride, owned */
  int flag;
  int recalc;           /* ADT_RECALC_* */
  short act_blendmode;  /* NLASTRIP_MODE_* */
  short act_extendmode; /* NLASTRIP_EXTEND_* */
  float act_influence;
};

/* AnimData.recalc */
#define ADT_RECALC_DRIVERS 1
#define ADT_RECALC_ANIM 2

/* One keyed property of a keying set: a data block and a data path (with an array index). */
struct KS_Path {
  struct KS_Path *next, *prev;
  struct ID *id;   /* the data block keyed */
  char group[64];  /* action group of new F-curves */
  int idtype;      /* two-letter code of id */
  short groupmode; /* KSP_GROUP_* */
  short pad;
  char *rna_path; /* owned */
  int array_index;
  short flag;       /* KSP_FLAG_* */
  short keyingflag; /* INSERTKEY_* */
};

/* KS_Path.groupmode */
#define KSP_GROUP_NAMED 0
#define KSP_GROUP_NONE 1
#define KSP_GROUP_KSNAME 2

/* KS_Path.flag */
#define KSP_FLAG_WHOLE_ARRAY 0x1

/* A set of properties keyed together; an absolute set holds its own paths. */
struct KeyingSet {
  struct KeyingSet *next, *prev;
  ListBase paths; /* KS_Path, owned */
  char name[64];
  char typeinfo[64]; /* identifier of the keying-set type that builds the set */
  short flag;        /* KEYINGSET_* */
  short keyingflag;  /* INSERTKEY_* */
  int active_path;   /* 1-based, 0 for none */
};

/* KeyingSet.flag */
#define KEYINGSET_BUILTIN 0x1
#define KEYINGSET_ABSOLUTE 0x2

/* KeyingSet.keyingflag and KS_Path.keyingflag */
#define INSERTKEY_NEEDED 0x1
#define INSERTKEY_MATRIX 0x2
#define INSERTKEY_XYZ2RGB 0x20

static_assert(sizeof(NlaStrip) == 200, "NlaStrip is laid out without implicit padding");
static_assert(sizeof(NlaTrack) == 104, "NlaTrack is laid out without implicit padding");
static_assert(sizeof(AnimOverride) == 32, "AnimOverride is laid out without implicit padding");
static_assert(sizeof(AnimData) == 96, "AnimData is laid out without implicit padding");
static_assert(sizeof(KS_Path) == 112, "KS_Path is laid out without implicit padding");
static_assert(sizeof(KeyingSet) == 168, "KeyingSet is laid out without implicit padding");

/* AnimData.flag */
#define ADT_NLA_EDIT_ON 0x4 /* an NLA strip's action is being tweaked */

/* NlaStrip.flag */
#define NLASTRIP_FLAG_SELECT 0x2
#define NLASTRIP_FLAG_USR_INFLUENCE 0x20
#define NLASTRIP_FLAG_USR_TIME 0x40
#define NLASTRIP_FLAG_REVERSE 0x800

/* NlaTrack.flag */
#define NLATRACK_MUTED 0x4
#define NLATRACK_SOLO 0x8
#define NLATRACK_DISABLED 0x400
