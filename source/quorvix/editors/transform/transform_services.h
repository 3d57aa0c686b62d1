/* What the transform run calls in subsystems that are not built yet: the image and UV editors,
 * physics, the armature editor, the animation editors, particle edit, the video sequencer, the
 * mesh editor's merge after a transform, and the per-kind write-back of transform elements that
 * the remaining converters provide. Every slot is filled once at start-up by its owner; a null
 * slot skips that step (said at each slot). Main thread only. */
#pragma once

#include "listbase_types.h"

struct ARegion;
struct AnimData;
struct EditBone;
struct EditMeshFace;
struct FCurve;
struct ID;
struct Image;
struct KeyingSet;
struct MTFace;
struct Object;
struct PTCacheEdit;
struct ParticleEditSettings;
struct ParticleSystem;
struct ScrArea;
struct Scene;
struct SpaceImage;
struct StructRNA;
struct TransInfo;
struct bAction;
struct bContext;

/* ---- The animation editors' context and channel records ---- */

/* TransAnimContext.datatype: what the editor shows. */
#define TRANS_ANIMCONT_NONE 0
#define TRANS_ANIMCONT_ACTION 1
#define TRANS_ANIMCONT_SHAPEKEY 2
#define TRANS_ANIMCONT_GPENCIL 3
#define TRANS_ANIMCONT_DOPESHEET 4
#define TRANS_ANIMCONT_FCURVES 5
#define TRANS_ANIMCONT_DRIVERS 6
#define TRANS_ANIMCONT_NLA 7

/* TransAnimChannel.type: what the channel's data and key data are. */
#define TRANS_ANIMTYPE_NONE 0
#define TRANS_ANIMTYPE_FCURVE 1   /* key_data: the FCurve */
#define TRANS_ANIMTYPE_NLATRACK 28 /* data: the NlaTrack */
#define TRANS_ANIMTYPE_OTHER 3    /* a channel the transform system does not read */

/* An animation editor's context: the editor's data and where it is shown. */
struct TransAnimContext {
  void *data;   /* bAction, Key, bDopeSheet ... by datatype */
  int datatype; /* TRANS_ANIMCONT_* */
  short spacetype;
  short regiontype;
  void *space;
  ScrArea *area;
  ARegion *region;
  Scene *scene;
  Object *active_object;
};

/* One channel of a filtered channel list; the filter that made the list frees it. */
struct TransAnimChannel {
  TransAnimChannel *next, *prev;
  int type; /* TRANS_ANIMTYPE_* */
  int pad;
  void *data;
  void *key_data;
  ID *id; /* the data block that owns the channel */
};

/* The channel filters the transform system asks for, by use. */
#define TRANS_ANIMFILTER_RECALC_KEYS 513    /* dopesheet channels to update during a run */
#define TRANS_ANIMFILTER_RECALC_CURVES 153  /* graph editor curves during a run */
#define TRANS_ANIMFILTER_KEYS_EDIT 0x19     /* dopesheet channels whose keys are edited */
#define TRANS_ANIMFILTER_GPENCIL_EDIT 0x9   /* grease-pencil dopesheet channels */
#define TRANS_ANIMFILTER_CURVES_EDIT 0x99   /* graph editor curves whose keys are edited */
#define TRANS_ANIMFILTER_NLA_TRACKS 0x409   /* NLA track channels */

/* TransServiceHooks.anim_unit_mapping_apply_fcurve flags */
#define TRANS_ANIM_UNITCONV_RESTORE 0x1
#define TRANS_ANIM_UNITCONV_ONLYSEL 0x4
#define TRANS_ANIM_UNITCONV_SELVERTS 0x8

struct TransServiceHooks {
  /* ---- Image and UV editors; null: the aspect counts as 1 and the size as unknown ---- */
  /* The shown image's size in pixels. */
  void (*image_size)(SpaceImage *sima, int *r_width, int *r_height);
  /* The image's aspect scaled by its size over 256. */
  void (*image_uv_aspect)(SpaceImage *sima, float *r_x, float *r_y);
  /* Ends live unwrapping, restoring when cancel is 1; null: nothing to end. */
  void (*live_unwrap_end)(int cancel);
  /* Solves the running live unwrap again; null: skipped. */
  void (*live_unwrap_re_solve)(void);
  /* Starts live unwrapping of the edit object; null: no live unwrap. */
  void (*live_unwrap_begin)(Scene *scene, Object *obedit);
  /* 1 when the face shows in the UV editor for image; null: no face shows, so no UV moves. */
  int (*uv_face_visible)(Scene *scene, Image *image, EditMeshFace *efa, MTFace *tf);
  /* 1 when UV corner (0 to 3) of the face is selected; null: no face shows either. */
  int (*uv_corner_selected)(Scene *scene, EditMeshFace *efa, MTFace *tf, int corner);

  /* ---- Armature editing; null: skipped ---- */
  /* Updates the mirrored edit bones of an armature with X-mirror editing. */
  void (*armature_mirror_update)(Object *obedit);
  /* The roll that aligns the bone's Z axis with up; null: the roll is left as it is. */
  float (*armature_roll_to_vector)(EditBone *bone, const float up[3]);

  /* ---- Animation editors; null: the step that needs it is skipped ---- */
  /* Fills ac from its area, region, scene and active object (set by the caller); 1 when the
   * editor has animation data to show. Null: no context, so the editor's step stops. */
  int (*anim_context_from_editor)(TransAnimContext *ac);
  /* Fills list with the channels that pass filter (TransAnimChannel); the count. */
  int (*anim_filter_channels)(TransAnimContext *ac, ListBase *list, int filter, void *data,
                              int datatype);
  /* Frees a list filled by anim_filter_channels. Must be set with it. */
  void (*anim_channels_free)(ListBase *list);
  /* Whether automatic keying may key the block at the scene frame; null: it may not. */
  int (*anim_autokey_allowed)(Scene *scene, ID *id);
  /* A built-in keying set by name ("Location", "Rotation", "Scale", "LocRotScale"). */
  KeyingSet *(*anim_builtin_keyingset_by_name)(KeyingSet *after, const char *name);
  /* Tags a block's animation for re-evaluation (object, data and time). */
  void (*anim_id_update)(Scene *scene, ID *id);
  /* Tags the channel's owner for re-evaluation. */
  void (*anim_channel_update)(Scene *scene, TransAnimChannel *channel);
  /* Deletes the key at index (negative from the end; past the end nothing), recalculating the
   * handles when recalc is 1. Null: keys are not cleaned. */
  void (*anim_fcurve_key_delete_at)(FCurve *fcu, int index, int recalc);
  /* Refreshes keys after editing. */
  void (*anim_editkeyframes_refresh)(TransAnimContext *ac);
  /* Inserts a key at frame for path and index, making the F-curve when needed; 1 when it
   * inserted. */
  int (*anim_keyframe_insert_path)(ID *id, bAction *act, const char *group, const char *path,
                                   int index, float frame, int flags);
  /* Key insertion flags from the preferences (INSERTKEY_*); null: 0. */
  int (*anim_keyframing_flags)(Scene *scene, int use_autokey);
  /* Inserts (mode 0) keys for every path of the keying set over the data sources; the number
   * of keys inserted. */
  int (*anim_keyingset_apply)(bContext *C, ListBase *sources, bAction *act, KeyingSet *ks,
                              int mode, float frame);
  /* The frame of the marker nearest time, or floor(time + 0.5) without markers; null: the
   * marker snap is skipped. */
  float (*anim_markers_nearest_frame)(ListBase *markers, float time);
  /* Refreshes NLA tracks after an operation. */
  void (*anim_nla_after_operation_refresh)(TransAnimContext *ac);
  /* Maps key times (and handles) between action and scene time. */
  void (*anim_nla_mapping_apply_fcurve)(AnimData *adt, FCurve *fcu, int restore, int only_keys);
  /* The animation data whose NLA mapping applies to the channel, or none. */
  AnimData *(*anim_nla_mapping_of_channel)(TransAnimContext *ac, TransAnimChannel *channel);
  /* Recalculates a pose's motion paths. */
  void (*anim_pose_motion_paths_recalc)(bContext *C, Scene *scene, Object *ob);
  /* Appends a data source for relative keying sets (owned by the list; freed by
   * anim_keyingset_sources_free). */
  void (*anim_relative_keyingset_source_add)(ListBase *sources, ID *id, StructRNA *type,
                                             void *data);
  /* Frees the sources appended by anim_relative_keyingset_source_add. Must be set with it. */
  void (*anim_keyingset_sources_free)(ListBase *sources);
  /* The active keying set or none. */
  KeyingSet *(*anim_scene_active_keyingset)(Scene *scene);
  /* Scales values by the display unit (TRANS_ANIM_UNITCONV_*). */
  void (*anim_unit_mapping_apply_fcurve)(Scene *scene, ID *id, FCurve *fcu, int flags);

  /* ---- Particle edit ---- */
  /* The matrix from the hair space of point's particle of psys (emitter ob) to global space.
   * Null: hair of systems without global hair cannot be transformed (said on stderr). */
  void (*particle_hair_to_global_matrix)(Scene *scene, Object *ob, ParticleSystem *psys,
                                         int point, float r_mat[4][4]);

  /* ---- The remaining converters' write-back of elements; null: nothing is written back ---- */

  /* ---- UV editor: snapping in the image editor; null: no UV vertex is ever hit ---- */
  /* 1 with the UV point of the edit mesh's faces showing image nearest to co. */
  int (*uv_nearest)(Scene *scene, Object *obedit, Image *image, const float co[2],
                    float r_uv[2]);
};
extern TransServiceHooks TRANS_service_hooks;
