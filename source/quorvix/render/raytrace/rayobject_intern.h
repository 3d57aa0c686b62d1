#pragma once

/* Shared by the ray structures: query set-up and the box tests. */

#include "RE_raytrace.h"

/* dir_length, inv_dir and box_index from dir. */
void ray_query_setup(RayQuery *query);

/* Entry (t1) and exit (t2) distances of the ray into the box's x, y and z slabs. */
struct RaySlabs {
  float t1x, t2x, t1y, t2y, t1z, t2z;
};

inline RaySlabs ray_box_slabs(const RayQuery *q, const float box[6])
{
  return {(box[q->box_index[0]] - q->start[0]) * q->inv_dir[0],
          (box[q->box_index[1]] - q->start[0]) * q->inv_dir[0],
          (box[q->box_index[2]] - q->start[1]) * q->inv_dir[1],
          (box[q->box_index[3]] - q->start[1]) * q->inv_dir[1],
          (box[q->box_index[4]] - q->start[2]) * q->inv_dir[2],
          (box[q->box_index[5]] - q->start[2]) * q->inv_dir[2]};
}

/* ray_box_test's body, inline so that the tree walks pay no call per box. */
inline int ray_box_hit(const RayQuery *q, const float box[6])
{
  const auto [t1x, t2x, t1y, t2y, t1z, t2z] = ray_box_slabs(q, box);
  if (t1x > t2y || t1y > t2x || t1x > t2z || t2x < t1z || t1y > t2z || t2y < t1z) {
    return 0;
  }
  if (t2x < 0.0f || t2y < 0.0f || t2z < 0.0f) {
    return 0;
  }
  if (t1x > q->dist || t1y > q->dist || t1z > q->dist) {
    return 0;
  }
  return 1;
}

/* Branchless: the twelve comparisons of ray_box_hit all taken and or-ed, the same answer. Cheaper
 * for incoherent rays (occlusion rays over a hemisphere), whose boxes pass and fail at random; a
 * coherent bundle of camera rays predicts ray_box_hit's early exits well and is faster with it. */
inline int ray_box_hit_branchless(const RayQuery *q, const float box[6])
{
  const auto [t1x, t2x, t1y, t2y, t1z, t2z] = ray_box_slabs(q, box);
  const float dist = q->dist;
  const bool miss = (t1x > t2y) | (t1y > t2x) | (t1x > t2z) | (t2x < t1z) | (t1y > t2z) |
                    (t2y < t1z) | (t2x < 0.0f) | (t2y < 0.0f) | (t2z < 0.0f) | (t1x > dist) |
                    (t1y > dist) | (t1z > dist);
  return miss ? 0 : 1;
}

/* A box copied with a fixed length: std::copy over six floats becomes a library call. */
inline void box_copy(float to[6], const float from[6])
{
  __builtin_memcpy(to, from, 6 * sizeof(float));
}
inline float box_surface_area(const float box[6])
{
  const float dx = box[3] - box[0], dy = box[4] - box[1], dz = box[5] - box[2];
  const float area = 2.0f * (dx * dy + dx * dz + dy * dz);
  return area < 0.0f ? 0.0f : area;
}
/* Whether the wide tree walks with its AVX2 copy where the processor has AVX2 (for checks that
 * both copies hit alike). */
extern bool vbvh_walk_use_avx2;
/* Number of nodes chained in a cell of a built octree (0 for an empty cell). */
int octree_chain_length(RayAccelObject *object, int x, int y, int z);
