#pragma once

/* Shared by the ray structures: query set-up and the object builder. */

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

/* Inline: the split sweep asks it for every entry on every axis. */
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
/* Whether outer holds inner on every axis (false when a bound is not a number). */
inline int box_contains(const float outer[6], const float inner[6])
{
  for (int a = 0; a < 3; a++) {
    if (!(outer[a] <= inner[a] && inner[a + 3] <= outer[a + 3])) {
      return 0;
    }
  }
  return 1;
}

/* box_contains with all six comparisons taken in two vector compares, no branch on any: the
 * reorganise pass asks it for every node it passes on every search, with outcomes no predictor
 * guesses. */
inline int box_contains_lanes(const float outer[6], const float inner[6])
{
  typedef float F4 __attribute__((vector_size(16)));
  typedef int I4 __attribute__((vector_size(16)));
  F4 outer_lo, inner_lo, outer_hi, inner_hi;
  __builtin_memcpy(&outer_lo, outer, 16);
  __builtin_memcpy(&inner_lo, inner, 16);
  __builtin_memcpy(&outer_hi, outer + 2, 16);
  __builtin_memcpy(&inner_hi, inner + 2, 16);
  /* Lanes 0-2 of the first: the lower bounds; lanes 1-3 of the second: the upper ones. */
  const I4 lo = outer_lo <= inner_lo, hi = inner_hi <= outer_hi;
  const int lo_bits = __builtin_ia32_movmskps(reinterpret_cast<F4>(lo));
  const int hi_bits = __builtin_ia32_movmskps(reinterpret_cast<F4>(hi));
  return (lo_bits & 7) == 7 && (hi_bits & 14) == 14;
}

struct RTBuilderEntry {
  RayAccelObject *handle;
  float cost;
  float bb[6];
};

/* An entry as the sweeps and partitions read it: copied by value into each axis array so that
 * they stream through memory rather than follow a pointer per entry. */
struct RTBuilderItem {
  float bb[6];
  float cost;
  /* Index of the entry. */
  int id;
};

struct RTBuilder {
  RTBuilderEntry *objects_begin, *objects_end;
  int capacity;
  RTBuilderItem *axis_sorted[3], *axis_sorted_end[3];
  int split_offsets[33];
  float bb[6];
  /* log(i) for i < the entry count, shared with the child views: the sweep's cost terms. */
  float *log_count;
  /* Room for the split's sweep and partition of up to the entry count, shared with the child
   * views: one allocation per build rather than per split (null before closing). */
  void *scratch;
  /* The split's side of each entry by index, shared with the child views. */
  unsigned char *selected;
  /* Per axis the array made at creation and a second one as large (null before closing): a
   * split partitions a range from the one into the same range of the other, so no part is
   * copied back; axis_sorted says which one holds a view's range. */
  RTBuilderItem *sorted_base[3], *sorted_spare[3];
  /* The one block all the arrays above live in (null in child views): a build touches its
   * pages once, and the tree's later passes work in it rather than in fresh memory. */
  void *room;
  size_t room_bytes;
};

RTBuilder *RTBuilder_create(int size);
void RTBuilder_release(RTBuilder *builder);
/* Hands the builder's block to the caller, who frees it; the builder must not be used after,
 * other than released. */
void *RTBuilder_take_room(RTBuilder *builder, size_t *r_bytes);
void RTBuilder_insert(RTBuilder *builder, RayAccelObject *handle);
/* Sorts the three axis arrays; a break before an axis leaves the rest unsorted. */
void RTBuilder_close(RTBuilder *builder, const RayAccelControl *control);
int RTBuilder_count(const RTBuilder *builder);
RayAccelObject *RTBuilder_handle_at(const RTBuilder *builder, int index);
inline RayAccelObject *RTBuilder_item_handle(const RTBuilder *builder, const RTBuilderItem &item)
{
  return builder->objects_begin[item.id].handle;
}
void RTBuilder_child_view(RTBuilder *builder, int child, RTBuilder *out);
void RTBuilder_widen_bounds(RTBuilder *builder, float min[3], float max[3]);
/* Surface-area split into (at most) children parts; returns how many. */
int RTBuilder_split(RTBuilder *builder, int children);

/* Shape of a built tree for checks: whether the root is a leaf and how many children it has;
 * -1 when there is no root. */
int vbvh_root_children(RayAccelObject *object, int *r_is_leaf);
/* The wide tree's test of a block of child boxes, with the entry-distance check of the pop: 1
 * in r_hits for each box the ray passes within its distance, by either way of pushing. */
void vbvh_lanes_box_hits(const RayQuery *query, const float (*boxes)[6], int count, int *r_hits,
                         bool branchless);
/* Number of nodes chained in a cell of a built octree (0 for an empty cell). */
int octree_chain_length(RayAccelObject *object, int x, int y, int z);
