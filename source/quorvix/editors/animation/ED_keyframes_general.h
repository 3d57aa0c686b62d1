/* Tools on the keys of one F-curve that the dopesheet and the graph editor share, and the
 * process-wide keyframe copy/paste buffer. Every tool leaves the key array sorted by frame; the
 * callers refresh the channels afterwards. Main thread. */
#pragma once

#include "listbase_types.h"

struct AnimFilterContext;
struct FCurve;

/* BezTriple.hide holds the keyframe type. */
enum { BEZT_KEYTYPE_KEYFRAME = 0, BEZT_KEYTYPE_EXTREME = 1, BEZT_KEYTYPE_BREAKDOWN = 2 };

/* Removes every key whose key point is selected; the array goes when no key is left. */
void ANIM_fcurve_selected_keys_delete(FCurve *fcu);
/* A selected copy right after each selected key; the source keys are deselected. */
void ANIM_fcurve_selected_keys_duplicate(FCurve *fcu);
/* Drops keys that repeat their neighbours' values within threshold. */
void ANIM_fcurve_clean(FCurve *fcu, float threshold);
/* Flattens the handles of the selected keys and, with more than two, evens out their values. */
void ANIM_fcurve_smooth(FCurve *fcu);
/* Breakdown keys on every whole frame between consecutive selected keys. */
void ANIM_fcurve_sample(FCurve *fcu);

/* One buffered curve (guarded "AnimCopybufItem"). */
struct AnimCopybufItem {
  AnimCopybufItem *next, *prev;
  struct ID *id;
  struct bActionGroup *grp;
  char *rna_path;
  int array_index;
  int totvert;
  struct BezTriple *bezt; /* "copybuf beztriple" */
  int bezt_capacity;      /* keys bezt has room for */
  int _pad;
};

/* Empties the buffer; called at exit too. */
void ANIM_keyframe_copybuf_free(void);
/* The selected keys of every curve in channels (key_data): 0 when the buffer holds some, else
 * -1. The old contents go first. */
int ANIM_keyframes_copy(AnimFilterContext *ac, ListBase *channels);
/* Pastes into every curve of channels (data) at the scene's frame: -1 on an empty buffer. */
int ANIM_keyframes_paste(AnimFilterContext *ac, ListBase *channels);
struct ReportList;
/* The selected keys of channels into the emptied buffer; without any, the error report "No
 * keyframes copied to keyframes copy/paste buffer" and false. */
bool ANIM_keyframes_copy_reporting(AnimFilterContext *ac, ListBase *channels,
                                   ReportList *reports);
/* The buffer into channels; on an empty buffer the error report "No keyframes to paste" and
 * false. */
bool ANIM_keyframes_paste_reporting(AnimFilterContext *ac, ListBase *channels,
                                    ReportList *reports);

/* The "type" items of the editors' extrapolation and interpolation operators. */
struct EnumPropertyItem;
extern const EnumPropertyItem ANIM_extrapolation_type_items[];
extern const EnumPropertyItem ANIM_interpolation_type_items[];

/* The buffer, for inspection: its items and the first buffered frame (1e9 when empty). */
const ListBase *ANIM_keyframe_copybuf_items(void);
float ANIM_keyframe_copybuf_first_frame(void);
