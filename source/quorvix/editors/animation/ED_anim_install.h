/* Start-up and exit of the animation layer, and the shared editors' operators, keymaps, markers
 * and time helpers. Main thread. */
#pragma once

#include "listbase_types.h"

struct AnimData;
struct AnimFilterContext;
struct TransAnimContext;
struct FCurve;
struct ID;
struct Scene;
struct TimeMarker;
struct wmKeyConfig;

/* Fills the editors' registry and the slots of the modules below. */
void ED_animation_hooks_install(void);
/* At exit: the keying-set kinds and the built-in sets. */
void ED_animation_exit(void);
/* Runs ED_animation_exit after the scripts' classes are released at exit. */
void ED_animation_exit_install(void);

/* Every operator the time-based editors share, in registration order. */
void ED_anim_operatortypes(void);
/* The frame, preview-range and time-toggle operators. */
void ED_anim_common_operatortypes(void);
void ED_anim_keymap_define(wmKeyConfig *keyconf);
void ED_markers_operatortypes(void);
void ED_markers_keymap_define(wmKeyConfig *keyconf);
/* The transform system's channel slots over the channel filter. */
void ED_anim_transform_channels_install(void);
/* The channel filter's context for the transform system's one. */
void ANIM_filter_context_from_transform(const TransAnimContext *tac, AnimFilterContext *r_ac);

/* ---- Markers ---- */

TimeMarker *ED_markers_find_nearest(ListBase *markers, float x);
float ED_markers_find_nearest_frame(ListBase *markers, float x);
void ED_markers_frame_range(ListBase *markers, bool selected_only, int *r_first, int *r_last);
/* Sorted cfraElem list of the markers' frames. */
void ED_markers_frame_list_make(ListBase *markers, ListBase *frames, bool selected_only);

/* ---- Drawing (GL context current, view projection applied) ---- */

struct View2D;
struct bContext;
#define ANIM_FRAME_LINE_NUMBER 0x1
#define ANIM_FRAME_LINE_SECONDS 0x2
#define ANIM_FRAME_LINE_OFFSET 0x4
void ANIM_frame_line_draw(const bContext *C, View2D *v2d, short flag);
void ANIM_preview_range_draw(const bContext *C, View2D *v2d);
#define DRAW_MARKERS_LINES 0x1
#define DRAW_MARKERS_LOCAL 0x2
/* Unselected markers first, then selected ones. */
void ED_markers_draw(const bContext *C, int flag);

/* ---- Time ---- */

/* Writes the time value (seconds with timecode, else frames) into buf of len bytes. */
void ANIM_time_string_format(char *buf, int len, const Scene *scene, int power, bool timecode,
                             float value);
/* The display factor of fcu's values: 180/pi for rotations shown in degrees (its inverse with
 * restore), else 1. */
float ANIM_unit_map_factor(Scene *scene, ID *id, FCurve *fcu, bool restore);
/* ANIM_UNITCONV_* flags. */
#define ANIM_UNITCONV_RESTORE 0x1
#define ANIM_UNITCONV_ONLYKEYS 0x2
#define ANIM_UNITCONV_ONLYSEL 0x4
#define ANIM_UNITCONV_SELVERTS 0x8
void ANIM_fcurve_unit_map(Scene *scene, ID *id, FCurve *fcu, short flags);
struct AnimFilterContext;
struct bAnimListElem;
/* The animation data whose NLA mapping applies to the element's keys: its adt, or null. */
AnimData *ANIM_channel_nla_mapping(AnimFilterContext *ac, bAnimListElem *ale);
/* Maps fcu's keys (and handles unless only_keys) from action to scene time (restore: back). */
short ANIM_fcurve_nla_map(AnimData *adt, FCurve *fcu, short restore, short only_keys);

struct FCurve;
struct ID;
/* After keys of id moved: its animation re-evaluates and everything tagged flushes. */
void ANIM_id_tag_anim_update(Scene *scene, ID *id);
/* After keys of a channel moved: a curve's property runs its own update (nothing when its path
 * does not resolve); other channels tag their owner id. Null id: nothing. */
void ANIM_channel_tag_update(Scene *scene, ID *id, FCurve *fcu);
