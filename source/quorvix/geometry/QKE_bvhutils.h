/* Bounding-volume trees over the vertices, faces or edges of a derived mesh, and the per-leaf
 * callbacks that turn the tree's nearest and ray-cast searches into exact answers on the mesh.
 *
 * Use:
 *   BVHTreeFromMesh data;
 *   if (QKE_bvh_build_from_dm_faces(&data, dm, 0.0f, 4, 6)) {
 *     BVHRayResult hit = {-1, {}, {}, max_dist};
 *     QVI_bvhtree_raycast(data.tree, origin, dir, 0.0f, &hit, data.raycast_callback, &data);
 *   }
 *   QKE_bvh_mesh_data_free(&data);
 *
 * Every tree built here belongs to the derived mesh's cache (one per kind: faces, vertices,
 * edges, and build parameters); the mesh's release frees it, so a record must not outlive its
 * mesh. A later build of the same kind, epsilon, tree kind and axis count returns the cached
 * tree.
 * The cache is not locked: one thread at a time per derived mesh. */
#pragma once

#include "QVI_kdopbvh.h"

struct DerivedMesh;
struct LinkNode;
struct MEdge;
struct MFace;
struct MVert;

struct BVHTreeFromMesh {
  BVHTree *tree; /* null when none could be built */
  BVHNearestCallback nearest_callback; /* null for vertex trees */
  /* Faces only. Pass the record it came in as its userdata: a thin-ray tree of triangles makes
   * this callback's test on its corner copy itself (QVI_bvhtree_set_leaf_triangles). */
  BVHRayCastCallback raycast_callback;
  DerivedMesh *mesh;
  MVert *vert;
  MEdge *edge;
  MFace *face;
  /* The build's epsilon; face ray casts sweep a sphere of this radius when it is not 0. */
  float sphere_radius;
  int cached; /* 1: the tree is the mesh's and is not freed with the record */
  /* Face trees: the corner positions of every face as the tree was built from them, one record
   * per face: face_corner_count (3, or 4 when the mesh has quads) corners, and with four a last
   * float, 1 for a quad and 0 for a triangle. The records follow the tree's leaf order (the tree
   * knows them as its leaf records), so face_corner_slots gives each face's record. Null: the
   * callbacks read vert and face instead. Owned by the cache item. */
  const float *face_corners;
  const int *face_corner_slots;
  int face_corner_count;
};

enum {
  QKE_BVH_CACHE_FACES = 0,
  QKE_BVH_CACHE_VERTICES = 1,
  QKE_BVH_CACHE_EDGES = 2,
};

/* Cache items of a derived mesh's bvhCache list, newest first. */
struct BVHCacheItem {
  int kind; /* QKE_BVH_CACHE_* */
  float epsilon; /* the build's parameters, which a later build must ask for to share it */
  int tree_type, axis;
  BVHTree *tree;
  float *face_corners; /* face trees: see BVHTreeFromMesh */
  int *face_corner_slots;
  int face_corner_count;
};

/* Each fills data and returns its tree, or null (data then holds nothing) when the mesh lacks
 * the arrays the kind needs or the tree cannot be created. A face tree keeps the positions the
 * vertices had when it was built: a mesh whose positions change needs a new cache. tree_type is the branching factor,
 * axis the k of the k-DOP (QVI_bvhtree_create). Vertex trees have no callbacks and store the
 * face array too; face trees have nearest and ray-cast callbacks; edge trees a nearest one. */
BVHTree *QKE_bvh_build_from_dm_verts(BVHTreeFromMesh *data, DerivedMesh *dm, float epsilon,
                                     int tree_type, int axis);
BVHTree *QKE_bvh_build_from_dm_faces(BVHTreeFromMesh *data, DerivedMesh *dm, float epsilon,
                                     int tree_type, int axis);
BVHTree *QKE_bvh_build_from_dm_edges(BVHTreeFromMesh *data, DerivedMesh *dm, float epsilon,
                                     int tree_type, int axis);

/* Frees the tree unless it is cached and clears the tree pointer; the record can be built again. */
void QKE_bvh_mesh_data_free(BVHTreeFromMesh *data);

/* Frees every item of a derived mesh's cache with its tree; *cache ends null. */
void QKE_bvh_cache_free(LinkNode **cache);

/* Closest point of triangle (a, b, c) to p; returns the squared distance (values below
 * 1.1920929e-7 as 0). Degenerate triangles are handled (all corners equal gives the corner). */
float QKE_bvh_tri_nearest_point(float r_co[3], const float p[3], const float a[3],
                                const float b[3], const float c[3]);

/* The callbacks handed out in the record (userdata = the record). Quads are the triangles
 * (v1, v2, v3) then (v1, v3, v4); the first keeps a tie. Nearest results hold squared
 * distances, matching the tree's pruning. */
void QKE_bvh_faces_nearest(void *userdata, int index, const float co[3],
                           BVHNearestResult *nearest);
void QKE_bvh_faces_raycast(void *userdata, int index, const BVHRay *ray, BVHRayResult *hit);
void QKE_bvh_edges_nearest(void *userdata, int index, const float co[3],
                           BVHNearestResult *nearest);
