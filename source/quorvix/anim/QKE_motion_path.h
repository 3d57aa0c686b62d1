/* Motion paths: the world-space trajectory of an object, or of the heads or tails of a pose's
 * bones, sampled frame by frame over a range so that the viewport can draw it; the visualisation
 * settings objects and poses carry, and the bake that steps the scene through the range. Main
 * thread only: the bake changes the scene's current frame and puts it back. */
#pragma once

#include "listbase_types.h"

struct Object;
struct Scene;
struct bAnimVizSettings;
struct bMotionPath;
struct bPoseChannel;

/* bAnimVizSettings.recalc */
#define ANIMVIZ_RECALC_PATHS 0x1
/* bAnimVizSettings.path_bakeflag */
#define MOTIONPATH_BAKE_HEADS 0x2
#define MOTIONPATH_BAKE_HAS_PATHS 0x4
/* bMotionPath.flag */
#define MOTIONPATH_FLAG_BHEAD 0x1

/* One path to fill in a bake: an object's (pchan null) or a bone's ("MPathTarget Ob",
 * "MPathTarget PoseBone"); the list is freed with QVI_list_free_links. */
struct MPathTarget {
  MPathTarget *next, *prev;
  bMotionPath *mpath;
  Object *ob;
  bPoseChannel *pchan;
};

/* The defaults of a new object's or pose's settings; null does nothing. */
void QKE_animviz_defaults_set(bAnimVizSettings *avs);
/* Frees the points and the record (null does nothing); the owner clears its own pointer. */
void QKE_motionpath_destroy(bMotionPath *mpath);
/* The path of ob (pchan null) or of its channel pchan, made for the settings' range when it has
 * none or holds no points; null without scene or object. */
bMotionPath *QKE_motionpath_ensure(Scene *scene, Object *ob, bPoseChannel *pchan);
/* Appends a target for ob's path and for each bone path on a visible layer, when their settings
 * ask for recalculation. */
void QKE_motionpath_gather_targets(Object *ob, ListBase *targets);
/* Steps the scene through every frame the targets cover (and the current one), samples them, and
 * brings the scene back to its frame. */
void QKE_motionpath_bake(Scene *scene, ListBase *targets);
