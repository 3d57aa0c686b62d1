/* Shrinkwrap: moves an object's vertices onto a target's surface (the nearest surface point, the
 * nearest target vertex, or the first hit along a direction), each by its vertex-group weight,
 * keeping a distance from the surface. The queries run on the target's cached trees
 * (QKE_bvhutils.h) in the target's local space. Single-threaded: trees are cached in the
 * target's derived mesh without a lock. */
#pragma once

#include "QKE_customdata.h"
#include "QVI_kdopbvh.h"

struct DerivedMesh;
struct Object;
struct Scene;
struct ShrinkwrapModifierData;

/* From an object's local coordinates into a target's and back. */
struct WrapSpaceTransform {
  float toTarget[4][4];   /* object local -> world -> target local */
  float fromTarget[4][4]; /* its inverse */
};

/* local and target are the two world matrices. */
void QKE_space_transform_set(WrapSpaceTransform *data, const float local[4][4],
                             const float target[4][4]);
/* Points, in place: toTarget, or fromTarget for the inverse. */
void QKE_space_transform_apply(const WrapSpaceTransform *data, float co[3]);
void QKE_space_transform_invert(const WrapSpaceTransform *data, float co[3]);
/* Directions, in place: the 3x3 part applied, then normalised (zero when degenerate). */
void QKE_space_transform_apply_normal(const WrapSpaceTransform *data, float no[3]);
void QKE_space_transform_invert_normal(const WrapSpaceTransform *data, float no[3]);

/* The object's final derived mesh: the edit-mode final one while its mesh is in edit mode,
 * else the object's cached one. Owned by the cache; give it back with release. */
DerivedMesh *QKE_object_final_derived_any(Scene *scene, Object *ob, CustomDataMask mask);

/* Moves vertexCos (numVerts, the object's local coordinates) by the settings. dm is the mesh
 * being deformed, or null (a lattice). A target or auxiliary target equal to ob is cleared in
 * smd. Without target nothing moves; vertices that find nothing keep their coordinates. */
void QKE_shrinkwrap_deform(ShrinkwrapModifierData *smd, Scene *scene, Object *ob,
                           DerivedMesh *dm, float (*vertexCos)[3], int numVerts);

/* Casts from point along dir (both in local space when transform is given, which then takes
 * them into the tree's space) and, when the hit is nearer than hit->dist and not culled by
 * options (MOD_SHRINKWRAP_OPT_CULL_*), replaces *hit with it in local space: 1. Otherwise 0 and
 * *hit untouched. */
int QKE_shrinkwrap_project_point(int options, const float point[3], const float dir[3],
                                 const WrapSpaceTransform *transform, BVHTree *tree,
                                 BVHRayResult *hit, BVHRayCastCallback callback, void *userdata);
