#pragma once

/* Shared by the ray structures: query set-up and the object builder. */

#include "RE_raytrace.h"

/* dir_length, inv_dir and box_index from dir. */
void ray_query_setup(RayQuery *query);

float box_surface_area(const float box[6]);
int box_contains(const float outer[6], const float inner[6]);

struct RTBuilderEntry {
  RayAccelObject *handle;
  float cost;
  float bb[6];
  int selected;
};

struct RTBuilder {
  RTBuilderEntry *objects_begin, *objects_end;
  int capacity;
  RTBuilderEntry **axis_sorted[3], **axis_sorted_end[3];
  int split_offsets[33];
  float bb[6];
};

RTBuilder *RTBuilder_create(int size);
void RTBuilder_release(RTBuilder *builder);
void RTBuilder_insert(RTBuilder *builder, RayAccelObject *handle);
/* Sorts the three axis arrays; a break before an axis leaves the rest unsorted. */
void RTBuilder_close(RTBuilder *builder, const RayAccelControl *control);
int RTBuilder_count(const RTBuilder *builder);
RayAccelObject *RTBuilder_handle_at(const RTBuilder *builder, int index);
void RTBuilder_child_view(RTBuilder *builder, int child, RTBuilder *out);
void RTBuilder_widen_bounds(RTBuilder *builder, float min[3], float max[3]);
/* Surface-area split into (at most) children parts; returns how many. */
int RTBuilder_split(RTBuilder *builder, int children);

/* Shape of a built tree for checks: whether the root is a leaf and how many children it has;
 * -1 when there is no root. */
int vbvh_root_children(RayAccelObject *object, int *r_is_leaf);
/* Number of nodes chained in a cell of a built octree (0 for an empty cell). */
int octree_chain_length(RayAccelObject *object, int x, int y, int z);
