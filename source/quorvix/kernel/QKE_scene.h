/* Scenes: creation with the defaults, the four copy modes, freeing and unlinking; bases and the
 * walks over a scene with its background sets; timeline markers and camera switching; the
 * per-frame and tagged updates; making a scene current; render simplification.
 *
 * Functions without a Main use the current main database (QKE_globals.main). Main thread only;
 * the metaball object walk keeps process-wide state. */
#pragma once

#include "scene_types.h"

struct Group;
struct Main;
struct Object;

/* Calls into the modules that own a scene's animation, nodes and other parts; each module
 * installs its slots at start-up. While a slot is empty its part of the operation is skipped. */
struct QKE_SceneHooks {
  /* Sequencer: frees scene->ed with its strips; clears strips of other scenes showing scene. */
  void (*seq_free_editing)(Scene *scene);
  void (*seq_clear_scene_strips)(Scene *scene);
  /* Animation kernel: frees a block's animation data and clears the pointer; frees a list of
   * keying sets; fills dst with copies of the keying sets of src. */
  void (*animdata_release)(ID *id);
  void (*keyingsets_free)(ListBase *keyingsets);
  void (*keyingsets_copy)(ListBase *dst, const ListBase *src);
  /* Animation kernel: evaluates all animation of main at time; evaluates one block's. */
  void (*animsys_evaluate_all)(Main *main, float time);
  void (*animsys_eval_animdata)(ID *id, AnimData *adt, float time, int recalc);
  /* Animation kernel: the dupli list of ob (a ListBase of DupliObject, QKE_duplilist.h) and
   * its release (restores the objects, frees the list). */
  ListBase *(*object_make_duplilist)(Scene *scene, Object *ob);
  void (*object_release_duplilist)(ListBase *duplilist);
  /* Node library: frees what a tree owns (not the record); a full unlisted copy; clears
   * render-layer nodes of other scenes' compositing trees that show scene. */
  void (*nodetree_free)(bNodeTree *tree);
  bNodeTree *(*nodetree_copy)(bNodeTree *tree);
  void (*ntree_composite_clear_scene)(Main *main, Scene *scene);
  /* Point caches: advances the quick cache of every point cache of the scene. */
  void (*ptcache_quick_cache_all)(Scene *scene);
};

extern QKE_SceneHooks QKE_scene_hooks;

/* Installs the scene's data-block free in the per-type dispatch; call once at start-up. */
void QKE_scene_idtype_init(void);

/* Creation, copy, destruction. */

/* A new scene with every default, one user and a unique name in the current main database;
 * null on no memory or without a current main database. */
Scene *QKE_scene_add(const char *name);
/* A copy in mode SCE_COPY_* in the current main database (main is not used); null on failure.
 * Any mode but SCE_COPY_EMPTY links the objects; the data modes also take copied cameras. */
Scene *QKE_scene_copy(Main *main, Scene *scene, int mode);
/* Frees everything the scene owns and drops the users it holds; the record stays. Null: no-op. */
void QKE_scene_free(Scene *scene);
/* Removes scene from main, re-pointing screens to replacement (may be null), then frees it. */
void QKE_scene_unlink(Main *main, Scene *scene, Scene *replacement);
/* Appends a render layer "RenderLayer" (made unique); null on no memory. */
SceneRenderLayer *QKE_scene_add_render_layer(Scene *scene);
/* Frees the codec buffers and zeroes them with their sizes; the record stays. Null: no-op. */
void QKE_avicodecdata_free_contents(AviCodecData *acd);

/* Bases. */

/* A new base for ob at the head of the scene's bases; null on no memory. */
Base *QKE_scene_add_base(Scene *scene, Object *ob);
/* The scene's first base holding ob, or null. */
Base *QKE_scene_find_base(Object *ob, Scene *scene);
/* The object of the first base that is a camera, or null. */
Object *QKE_scene_find_any_camera(Scene *scene);
void QKE_scene_deselect_all_bases(Scene *scene);
/* Selects base alone and makes it the active base. */
void QKE_scene_select_base(Scene *scene, Base *base);
/* The base after previous (null: the first) walking the scene, then its set chain; *scene is
 * moved to the scene the result belongs to. Null at the end. A set cycle makes the walk endless:
 * QKE_scene_check_set_cycle breaks cycles when a scene is made current. */
Base *QKE_scene_next_base_with_sets(Scene **scene, Base *previous);
/* The object walk over scene and its direct set that expands duplis. mode 0 resets (returns 0,
 * or -1 with a message when called during a walk); otherwise fills *base and *ob and returns
 * the phase (1 scene, 2 set, 3 dupli) or 0 at the end. *base must hold what the previous call
 * gave. One walk at a time (process-wide state). */
int QKE_scene_next_object(Scene *scene, int mode, Base **base, Object **ob);

/* Markers and camera. */

/* The camera of the last marker at or before the render frame, or null. */
Object *QKE_scene_camera_from_markers(Scene *scene);
/* Makes the marker camera the scene camera; 1 when one was found, else 0. */
int QKE_scene_switch_camera_by_markers(Scene *scene);
/* The name of a marker at frame (searched from both ends), or null. */
const char *QKE_scene_marker_name_at_frame(Scene *scene, int frame);
/* The name of the first marker at frame, else of the nearest one before it; null when none. */
const char *QKE_scene_marker_name_at_or_before_frame(Scene *scene, int frame);
/* Moves by delta every marker whose flag holds all bits of mask; the number moved. */
int QKE_scene_markers_shift(Scene *scene, int delta, int mask);
/* The same for side 'L' (frames below frame) or 'R' (at or above); other sides move nothing. */
int QKE_scene_markers_shift_side(Scene *scene, int delta, int mask, int frame, char side);

/* Evaluation and the current scene. */

/* Brings the scene and its sets to the render frame: animation, then every object. */
void QKE_scene_evaluate_frame(Scene *scene, int layers);
/* Runs the update of every object of the scene and its sets (the update clears their tags). */
void QKE_scene_update_tagged(Scene *scene);
/* Readies scene to be the current one: set cycles broken, flags and graph refreshed. */
void QKE_scene_prepare_as_current(Scene *scene);
/* Prepares the first scene of the current main database named name; nothing when none. */
void QKE_scene_prepare_by_name(const char *name);
/* 1 when the set chain ends; on a cycle clears scene->set and returns 0. */
int QKE_scene_check_set_cycle(Scene *scene);

/* Render simplification: each returns its input unless R_SIMPLIFY is set in r->mode. */
int QKE_render_simplify_subsurf_level(const RenderData *r, int level);
int QKE_render_simplify_child_particles(const RenderData *r, int count);
int QKE_render_simplify_shadow_samples(const RenderData *r, int samples);
float QKE_render_simplify_ao_sss_error(const RenderData *r, float error);
