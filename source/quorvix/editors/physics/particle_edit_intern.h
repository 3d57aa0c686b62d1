/* Particle edit mode's steps shared between its files (and its tests). */
#pragma once

#include "ED_particle.h"

struct DerivedMesh;
struct ParticleData;
struct PTCacheMem;

/* The X-mirror partner distance in texture space. */
#define PE_MIRROR_DISTANCE 0.0002f

/* One undo step: a full copy of the points and keys with the data they point into. */
struct PTCacheEditUndoStep {
  PTCacheEditUndoStep *next, *prev;
  PTCacheEditPoint *points;  /* point_count, each with a copy of its keys */
  ParticleData *particles;   /* hair edits: point_count, each with a copy of its hair keys */
  int system_flag;           /* hair edits: the system's flag word */
  int point_count;
  ListBase frames;           /* point-cache edits: copies of the cached frames (PTCacheMem) */
  char name[64];
};

/* The emitter mesh of a hair system's modifier, or null. */
DerivedMesh *pe_emitter_mesh(Object *ob, ParticleSystem *psys);
/* Face centres (0.25 of the sum on quads, 0.3333 on triangles), unit normals and their tree. */
void pe_build_emitter_field(Object *ob, ParticleSystem *psys);
/* Hair to world space of one point of a hair edit; identity for point caches and global hair. */
void pe_point_world_matrix(Object *ob, PTCacheEdit *edit, int point, float mat[4][4]);

/* The update pass's steps. */
void pe_store_lengths(PTCacheEdit *edit);
void pe_update_world_positions(Object *ob, PTCacheEdit *edit);
void pe_relax_lengths(Scene *scene, PTCacheEdit *edit);
void pe_keep_off_emitter(Scene *scene, Object *ob, PTCacheEdit *edit);
void pe_restore_lengths(Scene *scene, PTCacheEdit *edit);
void pe_compute_velocities(Scene *scene, PTCacheEdit *edit);

/* X-mirror. */
void pe_build_mirror_table(ParticleSystem *psys, Object *ob);
/* Copies the source hair onto partner_pa (null: its table partner); the partner's point or null. */
PTCacheEditPoint *pe_mirror_hair(ParticleData *partner_pa, Object *ob, DerivedMesh *dm,
                                 ParticleSystem *psys, ParticleData *pa);
void pe_apply_mirror(Object *ob, ParticleSystem *psys);
/* Gives the selected visible hairs without a partner (tagged set: the hairs tagged
 * EDIT_POINT_TAGGED) twins on the mirror faces of their faces; selected hairs with a partner are
 * mirrored onto it. Clears EDIT_POINT_TAGGED everywhere. */
void pe_mirror_hairs_x(Scene *scene, Object *ob, int tagged);
/* Grows the system's particles and the edit's points by extra (old contents carried over, the
 * new ones zeroed) and drops the mirror table; false on no memory, with nothing changed. */
bool pe_grow_hair_arrays(PTCacheEdit *edit, int extra, const char *particles_tag,
                         const char *points_tag);

/* Removing hairs and keys tagged EDIT_POINT_TAGGED / EDIT_KEY_TAGGED (with their mirror partners
 * when mirror is set); a hair left with fewer than two keys goes whole. */
struct ParticleEditToolData;
/* Rekeys point p to the record's rekey count; subdividing inserts a key between neighbouring
 * selected keys and returns the new key count. */
void pe_resample_hair(ParticleEditToolData *data, int p);
int pe_subdivide_hair(ParticleEditToolData *data, int p);
int pe_remove_tagged_points(ParticleSystem *psys, Object *ob, int mirror);
void pe_remove_tagged_keys(Object *ob, ParticleSystem *psys);

/* Brushes. Cut returns the hairs removed, add the hairs added. */
void pe_brush_cut_cb(ParticleEditToolData *data, int p);
int pe_brush_cut(ParticleEditToolData *data, float strength);
/* Resamples hair p to end at relative path time c (key times unchanged). */
void pe_resample_hair_to_time(Object *ob, Scene *scene, int p, float c);
int pe_brush_add_hairs(ParticleEditToolData *data, int count);

/* Undo. */
int pe_undo_move(Scene *scene, int direction);
void pe_undo_step_store(PTCacheEdit *edit, PTCacheEditUndoStep *step);
void pe_undo_step_restore(PTCacheEdit *edit, PTCacheEditUndoStep *step);
void pe_undo_step_free(PTCacheEditUndoStep *step);
