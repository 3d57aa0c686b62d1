/* Particle edit mode's data as the other editors see it: the editable mirror of a hair system or
 * a baked point cache (points with runs of keys), the lookup of an object's current one, the
 * fade window and the refresh the 3D view runs before drawing.
 *
 * Main thread only. */
#pragma once

#include "listbase_types.h"

struct KDTree;
struct Object;
struct ParticleCacheKey;
struct ParticleEditSettings;
struct ParticleSystem;
struct PointCache;
struct PTCacheEditUndoStep;
struct Scene;

/* PTCacheEditKey.flag */
#define EDIT_KEY_SELECTED 0x1
#define EDIT_KEY_TAGGED 0x2
#define EDIT_KEY_HIDDEN 0x4 /* outside the fade window */
#define EDIT_KEY_WORLD 0x8  /* world_position is what is drawn, picked and brushed */

struct PTCacheEditKey {
  float *position; /* in the system's own storage */
  float *velocity; /* null: none */
  float *rotation; /* null: none */
  float *time;
  float world_position[3];
  float own_time; /* the target of time for point-cache keys */
  float length;   /* to the next key */
  short flag;     /* EDIT_KEY_* */
  short pad;
};

/* PTCacheEditPoint.flag */
#define EDIT_POINT_TAGGED 0x1
#define EDIT_POINT_RECALC 0x2
#define EDIT_POINT_HIDDEN 0x8

struct PTCacheEditPoint {
  PTCacheEditKey *keys; /* key_count, owned */
  int key_count;
  short flag; /* EDIT_POINT_* */
  short pad;
};

/* The part of the physics kernel's cache identifier that edit data keeps: owner, cache and the
 * flag word (bit 0x1: velocities are stored per second). */
struct PTCacheEditCacheId {
  Object *owner;
  PointCache *cache;
  int type; /* 0 soft body, 1 particles, 2 cloth, 3 smoke, 4 smoke high resolution */
  int flag;
};

struct PTCacheEdit {
  ListBase undo_steps; /* PTCacheEditUndoStep */
  PTCacheEditUndoStep *current_undo;
  PTCacheEditPoint *points; /* point_count, owned */
  PTCacheEditCacheId cache_id;
  ParticleSystem *system; /* hair edits; null for a point-cache edit */
  KDTree *emitter_tree;
  float *emitter_faces; /* 6 floats a face: centre, unit normal */
  int *mirror_partners;
  ParticleCacheKey **paths; /* one path a point, built by the physics kernel */
  ListBase path_buffers;
  int cached_path_count;
  int point_count;
  int edited;
  unsigned char select_colour[3], plain_colour[3];
};

/* ParticleEditSettings.flag */
#define PE_KEEP_LENGTHS 0x1
#define PE_KEEP_ROOT 0x2
#define PE_EMITTER_DEFLECT 0x4
#define PE_ADD_INTERPOLATE 0x8
#define PE_DRAW_PARTICLES 0x10
#define PE_FADE_TIME 0x80
#define PE_AUTO_VELOCITY 0x100
/* ParticleEditSettings.selectmode */
#define PE_SELECT_PATH 1
#define PE_SELECT_POINT 2
#define PE_SELECT_TIP 4
/* ParticleEditSettings.edittype */
#define PE_TYPE_PARTICLES 0
#define PE_TYPE_SOFTBODY 1
#define PE_TYPE_CLOTH 2

/* What particle edit needs of the physics kernel and of its own tools that are not built yet; an
 * unset slot does nothing. */
struct PEHooks {
  /* Rebuilds the edit's drawing paths at the frame (only the points flagged EDIT_POINT_RECALC
   * once built). */
  void (*edit_path_cache)(Scene *scene, Object *ob, PTCacheEdit *edit, float frame);
  /* The shaping steps of the update pass (lengths, emitter deflection, mirror, world positions,
   * velocities) over the points flagged EDIT_POINT_RECALC. */
  void (*update_shape)(Scene *scene, Object *ob, PTCacheEdit *edit);
};
extern PEHooks PE_hooks;

/* Fills the slots the data-access layer keeps for particle edit mode (start-up). */
void ED_physics_hooks_install(void);

/* The scene's particle edit settings, or null. */
ParticleEditSettings *PE_settings_get(Scene *scene);
/* The edit data of the object's current particle system or cache, or null (none is created).
 * Writes the scene and the object into the settings. */
PTCacheEdit *PE_edit_current(Scene *scene, Object *ob);
/* With fade time on in point select mode, hides the keys whose |frame - time| is not below the
 * fade frames and shows the others; otherwise shows every key. */
void PE_keys_hide_by_time(Scene *scene, PTCacheEdit *edit, float frame);
/* The update pass over the object's current edit: every point first when only_flagged is 0. */
void PE_object_update(Scene *scene, Object *ob, int only_flagged);
