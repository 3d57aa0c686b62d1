/* Helpers shared by the curve and lattice files of the geometry kernel. */
#pragma once

struct DerivedMesh;
struct MDeformVert;
struct Object;

/* The deform weights that weight a deformation of ob's points: the derived mesh's layer, or the
 * mesh's own when there is no derived mesh. *use_groups is 1 only for a mesh object whose weights
 * may be used (no derived mesh, or one with a weight layer). */
const MDeformVert *QKE_deform_target_weights(Object *ob, DerivedMesh *dm, bool *use_groups);

/* Vertices of a display list: points for triangles and quads records, parts * points else. */
int QKE_displist_vertex_count(const struct DisplayList *dl);

#include "MEM_guardedalloc.h"

/* Frees a guarded block that may be null (the allocator reports freeing null). */
inline void curve_mem_free(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

struct Curve;

/* Most points one spline is evaluated into. Resolutions and counts of stored curves are clamped
 * one by one; their products can still ask for arrays beyond memory, so a spline past this is
 * skipped with one line on stderr naming the curve. */
#define CURVE_MAX_EVAL_POINTS (1 << 24)
bool curve_eval_count_fits(const Curve *cu, long long count);
