/* Particle edit mode's records as the physics kernel reads them: the editable mirror of a hair
 * system or a baked point cache, whose drawing paths the kernel builds. Particle editing owns
 * and fills them. */
#pragma once

#include "listbase_types.h"

struct KDTree;
struct ParticleCacheKey;
struct ParticleSystem;
struct PointCache;
struct Object;
struct PTCacheEditUndoStep;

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

