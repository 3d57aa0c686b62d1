/* The smaller object operations: bounding boxes and their corner numbering, world-space extents
 * of an object and of its duplicates, dimensions, a ray test against a box, the texture space of
 * the object's data, shape-key insertion, point-cache indices, the transform backup and the
 * copying of base flags to objects. Main thread only. */
#pragma once

#include "object_types.h"

struct KeyBlock;
struct Scene;

/* The transform fields of an object, saved and put back around temporary changes. */
struct ObTfmBack {
  float loc[3], dloc[3], orig[3];
  float size[3], dsize[3];
  float rot[3], drot[3];
  float quat[4], dquat[4];
  float rotAxis[3], drotAxis[3];
  float rotAngle, drotAngle;
  float obmat[4][4];
  float parentinv[4][4];
  float constinv[4][4];
  float imat[4][4];
};

/* Shape keys and caches. */

/* Appends a shape-key block named name to the key of the object's mesh, lattice, curve or
 * surface (through the geometry kernel); null for other types or without that kernel. */
KeyBlock *QKE_object_add_shape_key_block(Scene *scene, Object *ob, const char *name, int from_mix);
/* The lowest index not yet in ob->pc_ids, recorded there (the list is kept sorted); -1 on no
 * memory. */
int QKE_object_claim_point_cache_index(Object *ob);

/* Bounds and extents. */

/* A new box (guarded, "bb") with all eight corners at (-1, -1, -1); the caller frees it. Null on
 * no memory. */
BoundBox *QKE_boundbox_alloc_default(void);
/* Sets the eight corners from min and max in the fixed numbering of BoundBox. */
void QKE_boundbox_fill_min_max(BoundBox *bb, const float min[3], const float max[3]);
/* The box of a mesh, curve, surface, text or metaball object, or null (owned by the object or
 * its data). */
BoundBox *QKE_object_bound_box_get(Object *ob);
/* Sets (set non-zero) or clears bits in the flag of the object's box; nothing without one. */
void QKE_object_bound_box_set_flag(Object *ob, int bits, int set);
/* The box's extent per axis scaled by the scale of obmat; (0, 0, 0) without a box. */
void QKE_object_extent_get(Object *ob, float out[3]);
/* Sets size so that each axis with a positive box extent spans value; nothing without a box. */
void QKE_object_extent_set(Object *ob, const float value[3]);
/* Widens min and max by the object's world-space extent. */
void QKE_object_expand_min_max(Object *ob, float min[3], float max[3]);
/* Widens min and max by the boxes of the object's duplicates; 1 when any was used, else 0. */
int QKE_object_expand_min_max_of_duplicates(Scene *scene, Object *ob, float min[3], float max[3]);
/* 1 when the ray from start along direction hits one of the box's twelve triangles. */
int QKE_boundbox_ray_test(const BoundBox *bb, const float start[3], const float direction[3]);
/* For mesh, curve and metaball data: the addresses of its texflag, loc, size and rot in the
 * given out-parameters (each may be null) and 1; 0 without data, for other data or without the
 * geometry kernel. */
int QKE_object_data_texture_space(Object *ob, short **texflag, float **loc, float **size,
                                  float **rot);

/* Transform backup. */

/* A new backup of ob's transform (guarded, "ObTfmBack"); the caller frees it. Null on no
 * memory. */
ObTfmBack *QKE_object_save_transform(const Object *ob);
/* Copies a backup's fields back into ob; the backup stays the caller's. */
void QKE_object_load_transform(Object *ob, const ObTfmBack *backup);

/* Base flags. */

/* Every object of a base in scene->base gets the base's flag. */
void QKE_scene_push_base_flags_to_objects(Scene *scene);
