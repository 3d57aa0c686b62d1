/* Keyframe-editing loops: a test and an edit callback applied to the keys of an F-curve or of
 * every F-curve under a channel, and the stock callbacks every keyframe tool uses. */
#pragma once

#include "listbase_types.h"

struct AnimData;
struct AnimFilterContext;
struct BezTriple;
struct FCurve;
struct Scene;
struct bAction;
struct bAnimListElem;
struct bDopeSheet;

/* Shared by a loop's callbacks; zeroed by the caller. */
struct KeyframeEditState {
  ListBase list;
  Scene *scene;
  void *data;
  float f1, f2;
  int i1, i2;
  FCurve *fcu;
  int cur_index;
  short cur_flags;
  short iter_flags; /* KEYFRAME_ITER_* */
};
#define KEYFRAME_ITER_INCL_HANDLES 0x1
/* Test results. */
#define KEYFRAME_OK_KEY 0x1
#define KEYFRAME_OK_H1 0x2
#define KEYFRAME_OK_H2 0x4
#define KEYFRAME_OK_ALL 0x7

/* A sorted frame list element (guarded "cfraElem"). */
struct cfraElem {
  cfraElem *next, *prev;
  float cfra;
  int sel;
};

typedef short (*KeyframeEditFunc)(KeyframeEditState *ked, BezTriple *bezt);
typedef void (*FcuEditFunc)(FCurve *fcu);

enum { KEYTEST_FRAME = 1, KEYTEST_FRAME_RANGE, KEYTEST_SELECTED, KEYTEST_VALUE,
       KEYTEST_VALUE_RANGE, KEYTEST_IN_BOX };
enum { SNAP_KEYS_CFRA = 1, SNAP_KEYS_NEAREST_FRAME, SNAP_KEYS_NEAREST_SECOND,
       SNAP_KEYS_NEAREST_MARKER, SNAP_KEYS_HORIZONTAL, SNAP_KEYS_VALUE };
enum { MIRROR_KEYS_CFRA = 1, MIRROR_KEYS_YAXIS, MIRROR_KEYS_XAXIS, MIRROR_KEYS_MARKER,
       MIRROR_KEYS_VALUE };
enum { KEYFRAME_SELECT_REPLACE = 1, KEYFRAME_SELECT_ADD = 2, KEYFRAME_SELECT_SUBTRACT = 4,
       KEYFRAME_SELECT_INVERT = 8 };

short ANIM_fcurve_keyframes_loop(KeyframeEditState *ked, FCurve *fcu, KeyframeEditFunc test,
                                 KeyframeEditFunc edit, FcuEditFunc fcu_cb);
short ANIM_channel_keyframes_loop(KeyframeEditState *ked, bAnimListElem *ale,
                                  KeyframeEditFunc test, KeyframeEditFunc edit,
                                  FcuEditFunc fcu_cb, int filterflag);
short ANIM_channel_data_keyframes_loop(KeyframeEditState *ked, void *data, int keytype,
                                       KeyframeEditFunc test, KeyframeEditFunc edit,
                                       FcuEditFunc fcu_cb, int filterflag);
/* Sorts every F-curve of the context by frame and revalidates its handles. */
void ANIM_keyframes_refresh(AnimFilterContext *ac);

KeyframeEditFunc ANIM_keyframe_test_get(short mode);
KeyframeEditFunc ANIM_keyframe_snap_get(short mode);
KeyframeEditFunc ANIM_keyframe_mirror_get(short mode);
KeyframeEditFunc ANIM_keyframe_handles_get(short mode);
KeyframeEditFunc ANIM_keyframe_interpolation_get(short mode);
KeyframeEditFunc ANIM_keyframe_type_get(short type);
KeyframeEditFunc ANIM_keyframe_select_get(short selectmode);
/* 0 more, 1 less: fills the byte map in ked->data; apply with keyframe_select_map_apply_cb. */
KeyframeEditFunc ANIM_keyframe_select_map_get(short mode);
short keyframe_average_cb(KeyframeEditState *ked, BezTriple *bezt);
short keyframe_frame_list_cb(KeyframeEditState *ked, BezTriple *bezt);
short keyframe_select_map_apply_cb(KeyframeEditState *ked, BezTriple *bezt);
/* The frames of a cfraElem list (scene time) to select keys on, mapped into one animation
 * data's action time and sorted, so that each key is looked up instead of compared with every
 * frame. */
struct FrameColumns {
  const ListBase *list;
  AnimData *adt;
  float *sorted; /* frames that can match a key, in order, without repeats */
  int count;
  bool made;
};
/* Maps and sorts the frames for adt (none: as they are) unless already done for it. */
void ANIM_frame_columns_map(FrameColumns *columns, AnimData *adt);
void ANIM_frame_columns_free(FrameColumns *columns);
/* As KEYTEST_FRAME against each of the columns' frames; ked->data holds the FrameColumns. */
short keyframe_ok_on_frames_cb(KeyframeEditState *ked, BezTriple *bezt);
