/* Keylists: the distinct keyed frames of an F-curve, group, action, object, scene, grease-pencil
 * layer or the editor's whole summary, as a sorted tree of columns, and their drawing as a row
 * of diamonds. Rebuilt for every row on every redraw. Main thread. */
#pragma once

#include "QVI_dlrbtree.h"

struct AnimData;
struct AnimFilterContext;
struct FCurve;
struct Object;
struct Scene;
struct View2D;
struct bAction;
struct bActionGroup;
struct bDopeSheet;
struct bGPDlayer;

/* One keyed frame (guarded "ActKeyColumn"). Keys share a column only at exactly equal frames. */
struct ActKeyColumn {
  ActKeyColumn *next, *prev;
  ActKeyColumn *left, *right;
  ActKeyColumn *parent;
  char tree_col;
  char key_type; /* 0 when any key here is a plain keyframe, else the first key's type */
  short sel;     /* any point of any key here selected */
  float cfra;
  short modified; /* keys the curve being added put here */
  short totcurve; /* curves with a key here */
};

/* A hold between keys (guarded "ActKeyBlock"); drawn when present, not built yet. */
struct ActKeyHold {
  ActKeyHold *next, *prev;
  ActKeyHold *left, *right;
  ActKeyHold *parent;
  char tree_col;
  char sel;
  short totcurve;
  float start, end;
};

/* Either tree may be null. The F-curve is mapped through adt's NLA mapping while it is read. */
short ANIM_fcurve_to_keylist(AnimData *adt, FCurve *fcu, DLRBT_Tree *keys, DLRBT_Tree *blocks);
void ANIM_group_to_keylist(AnimData *adt, bActionGroup *agrp, DLRBT_Tree *keys,
                           DLRBT_Tree *blocks);
void ANIM_action_to_keylist(AnimData *adt, bAction *act, DLRBT_Tree *keys, DLRBT_Tree *blocks);
/* Without a dopesheet every kind of data is included. */
void ANIM_object_to_keylist(bDopeSheet *ads, Object *ob, DLRBT_Tree *keys, DLRBT_Tree *blocks);
void ANIM_scene_to_keylist(bDopeSheet *ads, Scene *sce, DLRBT_Tree *keys, DLRBT_Tree *blocks);
void ANIM_summary_to_keylist(AnimFilterContext *ac, DLRBT_Tree *keys, DLRBT_Tree *blocks);
void ANIM_gplayer_to_keylist(bDopeSheet *ads, bGPDlayer *gpl, DLRBT_Tree *keys,
                             DLRBT_Tree *blocks);

/* The column at exactly frame, after relinking; null when none. */
ActKeyColumn *ANIM_keylist_column_at(DLRBT_Tree *keys, float frame);
/* Whether a key at frame falls in the view's visible frames (edges included). */
bool ANIM_keylist_frame_in_view(const View2D *v2d, float frame);

/* Rows at height y in the view's coordinates; the region's GL context is current. */
void ANIM_fcurve_keys_draw(View2D *v2d, AnimData *adt, FCurve *fcu, float y);
void ANIM_group_keys_draw(View2D *v2d, AnimData *adt, bActionGroup *agrp, float y);
void ANIM_action_keys_draw(View2D *v2d, AnimData *adt, bAction *act, float y);
void ANIM_object_keys_draw(View2D *v2d, bDopeSheet *ads, Object *ob, float y);
void ANIM_scene_keys_draw(View2D *v2d, bDopeSheet *ads, Scene *sce, float y);
void ANIM_summary_keys_draw(View2D *v2d, AnimFilterContext *ac, float y);
void ANIM_gplayer_keys_draw(View2D *v2d, bDopeSheet *ads, bGPDlayer *gpl, float y);

/* Modes of the shape. */
enum { KEYFRAME_SHAPE_FRAME = 0, KEYFRAME_SHAPE_INSIDE = 1, KEYFRAME_SHAPE_BOTH = 2 };
void ANIM_keyframe_shape_draw(float x, float y, float xscale, float hsize, short sel,
                              short key_type, short mode);

/* The scene's and the object's (either may be null) nearest keyed frame after (next) or before
 * frame; false when there is none. */
bool ANIM_keyframe_column_find(Scene *scene, Object *ob, float frame, bool next, float *r_frame);
