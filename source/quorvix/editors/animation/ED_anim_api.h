/* The animation editors' view of the document: the editor context, the channel list element and
 * the channel filter that every animation editor, its operators and the transform system build
 * a fresh list with. The filter never changes data. Main thread. */
#pragma once

#include "listbase_types.h"

struct ARegion;
struct AnimData;
struct ID;
struct Key;
struct Object;
struct ScrArea;
struct Scene;
struct bContext;
struct bDopeSheet;

/* AnimFilterContext.datatype */
enum {
  ANIMCONTEXT_NONE = 0,
  ANIMCONTEXT_ACTION = 1,
  ANIMCONTEXT_SHAPEKEY = 2,
  ANIMCONTEXT_GPENCIL = 3,
  ANIMCONTEXT_DOPESHEET = 4,
  ANIMCONTEXT_FCURVES = 5,
  ANIMCONTEXT_DRIVERS = 6,
  ANIMCONTEXT_NLA = 7,
};

/* What an editor currently shows; filled per call on the caller's stack. */
struct AnimFilterContext {
  void *data;
  short datatype; /* ANIMCONTEXT_* */
  short mode;     /* the editor's own mode */
  short spacetype;
  short regiontype;
  ScrArea *area;
  ARegion *region;
  Scene *scene;
  Object *obact;
  ListBase *markers;
};

/* bAnimListElem.type */
enum {
  ANIMCHAN_NONE = 0,
  ANIMCHAN_ANIMDATA = 1,
  ANIMCHAN_SUMMARY = 3,
  ANIMCHAN_SCENE = 4,
  ANIMCHAN_OBJECT = 5,
  ANIMCHAN_GROUP = 6,
  ANIMCHAN_FCURVE = 7,
  ANIMCHAN_FILLACTION = 8,
  ANIMCHAN_FILLDRIVERS = 9,
  ANIMCHAN_FILLMATERIALS = 10,
  ANIMCHAN_FILLPARTICLES = 11,
  ANIMCHAN_FILLTEXTURES = 12,
  ANIMCHAN_MATERIAL = 13,
  ANIMCHAN_LAMP = 14,
  ANIMCHAN_CAMERA = 15,
  ANIMCHAN_CURVE = 16,
  ANIMCHAN_SHAPEKEYS = 17,
  ANIMCHAN_WORLD = 18,
  ANIMCHAN_NODETREE = 19,
  ANIMCHAN_PARTICLES = 20,
  ANIMCHAN_METABALL = 21,
  ANIMCHAN_ARMATURE = 22,
  ANIMCHAN_MESH = 23,
  ANIMCHAN_TEXTURE = 24,
  ANIMCHAN_SHAPEKEY = 25,
  ANIMCHAN_GPDATA = 26,
  ANIMCHAN_GPLAYER = 27,
  ANIMCHAN_NLATRACK = 28,
  ANIMCHAN_NLAACTION = 29,
};

/* bAnimListElem.datatype: what key_data is. */
enum {
  ANIMKEY_NONE = 0,
  ANIMKEY_FCURVE = 1,
  ANIMKEY_GPFRAMES = 2,
  ANIMKEY_NLASTRIPS = 3,
  ANIMKEY_ALL = 4,
  ANIMKEY_SCENE = 5,
  ANIMKEY_OBJECT = 6,
  ANIMKEY_ACTION = 7,
  ANIMKEY_GROUP = 8,
};

/* One channel of a filtered list (guarded "bAnimListElem"); points into the document, owns
 * nothing. */
struct bAnimListElem {
  bAnimListElem *next, *prev;
  void *data;
  int type; /* ANIMCHAN_* */
  int flag; /* the data's flag bits at filter time */
  int index;
  void *key_data;
  short datatype; /* ANIMKEY_* */
  ID *id;
  AnimData *adt;
  void *owner;
  short ownertype; /* ANIMCHAN_* of owner, 0 none */
};

/* The filter argument. */
enum {
  ANIMFILTER_VISIBLE = 0x1,
  ANIMFILTER_SELECTED = 0x2,
  ANIMFILTER_UNSELECTED = 0x4,
  ANIMFILTER_EDITABLE = 0x8,
  ANIMFILTER_CURVES_ONLY = 0x10,
  ANIMFILTER_LIST_CHANNELS = 0x20,
  ANIMFILTER_ACTIVE_GROUP = 0x40,
  ANIMFILTER_CURVE_VISIBLE = 0x80,
  ANIMFILTER_ACTIVE = 0x100,
  ANIMFILTER_ANIMDATA = 0x200,
  ANIMFILTER_NO_HEADERS = 0x400,
  ANIMFILTER_SELECTED_EDIT = 0x800,
  ANIMFILTER_NO_DUPLICATES = 0x1000,
};

/* bDopeSheet.filterflag */
enum {
  ADS_FILTER_ONLYSEL = 0x1,
  ADS_FILTER_ONLYDRIVERS = 0x2,
  ADS_FILTER_ONLYNLA = 0x4,
  ADS_FILTER_SELEDIT = 0x8,
  ADS_FILTER_SUMMARY = 0x10,
  ADS_FILTER_ONLYOBGROUP = 0x20,
  ADS_FILTER_NOSHAPEKEYS = 0x40,
  ADS_FILTER_NOMESH = 0x80,
  ADS_FILTER_NOOBJ = 0x100,
  ADS_FILTER_NOCAM = 0x400,
  ADS_FILTER_NOMAT = 0x800,
  ADS_FILTER_NOLAM = 0x1000,
  ADS_FILTER_NOCUR = 0x2000,
  ADS_FILTER_NOWOR = 0x4000,
  ADS_FILTER_NOSCE = 0x8000,
  ADS_FILTER_NOPART = 0x10000,
  ADS_FILTER_NOMBA = 0x20000,
  ADS_FILTER_NOARM = 0x40000,
  ADS_FILTER_NONTREE = 0x80000,
  ADS_FILTER_NOTEX = 0x100000,
  ADS_FILTER_NLA_NOACT = 0x2000000,
};
/* bDopeSheet.flag */
#define ADS_FLAG_SUMMARY_COLLAPSED 0x1

/* Flag bits the filter reads. */
#define AGRP_SELECTED 0x1
#define AGRP_ACTIVE 0x2
#define AGRP_PROTECTED 0x4
#define AGRP_EXPANDED 0x8
#define AGRP_MUTED 0x10
#define AGRP_NOTVISIBLE 0x20
#define AGRP_EXPANDED_G 0x40
#define ADT_DRIVERS_COLLAPSED 0x400
#define ADT_UI_SELECTED 0x4000
#define ADT_UI_ACTIVE 0x8000
#define ADT_CURVES_NOT_VISIBLE 0x10000
#define NLATRACK_ACTIVE 0x1
#define NLATRACK_SELECTED 0x2
#define NLATRACK_PROTECTED 0x10
#define KEYBLOCK_SEL_FLAG 0x2
#define KEYBLOCK_LOCKED_FLAG 0x4
/* A new action (flag 0) shows its channels. */
#define ACTION_COLLAPSED 0x1
#define SCE_DS_SELECTED 0x1
#define SCE_DS_COLLAPSED 0x2
#define OB_ADS_COLLAPSED 0x400
#define OB_ADS_SHOWMATS 0x2000
#define OB_ADS_SHOWPARTS 0x4000

/* Fills ac from the context; false without ac or when the editor shows no data. */
bool ANIM_filter_context_get(bContext *C, AnimFilterContext *ac);
/* The editor's data from ac's area (also after the transform system changed the context). */
bool anim_filter_context_data_get(AnimFilterContext *ac);
/* Appends the channels that pass filter to list; the number list holds afterwards. The caller
 * frees the list with QVI_list_free_all. */
int ANIM_animdata_filter(AnimFilterContext *ac, ListBase *list, int filter, void *data,
                         int datatype);
/* A channel element, or null for null data. */
bAnimListElem *anim_list_elem_make(void *data, int type, void *owner, short ownertype, ID *id);
/* The relative shape key of the active object's data, or null. */
Key *actedit_shapekey_get(AnimFilterContext *ac);
