/* Collision objects: the face tree of a collision modifier, placing a collider within a frame
 * step, the scene's collider array and list, and the triangle helpers of contact response.
 *
 * Lists are built per simulation step and freed by the caller; main thread only. */
#pragma once

struct BVHTree;
struct CollisionModifierData;
struct Group;
struct ListBase;
struct MFace;
struct MVert;
struct Object;
struct Scene;

struct ColliderCache {
  ColliderCache *next, *prev;
  Object *object;
  CollisionModifierData *collision_modifier;
};

/* A face tree (4-ary, 26 axes) over faces; null when the tree cannot be made. */
BVHTree *QKE_collision_bvh_build(const MFace *faces, int face_count, const MVert *verts,
                                 int vert_count, float epsilon);
/* Refits the leaves to positions, swept to positions_moving when moving and it is given. */
void QKE_collision_bvh_update(BVHTree *tree, const MFace *faces, int face_count,
                              const MVert *positions, const MVert *positions_moving,
                              int vert_count, int moving);
/* Places the collider between the fractions prev_step and step of the frame. */
void QKE_collision_move_object(CollisionModifierData *collmd, float step, float prev_step);
/* Colliders offered by the group, or the scene's bases sharing a layer with self (never null;
 * free with MEM_free_block). */
Object **QKE_collision_objects_get(Scene *scene, Object *self, Group *group, int *r_count);
/* Colliders with a face tree, each placed over the whole frame; null when there are none. */
ListBase *QKE_collider_cache_get(Scene *scene, Object *self, Group *group);
void QKE_collider_cache_free(ListBase **colliders);

void collision_barycentric(const float p[3], const float p1[3], const float p2[3],
                           const float p3[3], float *w1, float *w2, float *w3);
void collision_interpolate_on_triangle(float out[3], const float a[3], const float b[3],
                                       const float c[3], double w1, double w2, double w3);
