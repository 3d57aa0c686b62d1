/* The mesh decimation library: reduces a triangle mesh by collapsing edges in order of least
 * quadric error, one collapse per call, writing every change straight back into the caller's
 * arrays. Call order: LOD_mesh_load, LOD_mesh_prepare, any number of LOD_collapse_next,
 * LOD_data_free. One thread per record; records are independent. No exception leaves a call. */
#pragma once

struct LOD_DecimationInfo {
  float *positions;   /* three per vertex */
  float *normals;     /* three per vertex, unit length */
  int *triangles;     /* three vertex indices per triangle */
  int vertex_total;   /* vertices in use; shrinks as vertices are deleted */
  int triangle_total; /* triangles in use; shrinks as triangles are deleted */
  void *handle;       /* the library's state; null when none */
};

/* Builds the library's mesh of the caller's arrays and stores it in handle. 0, handle null and
 * the arrays untouched when an array is missing, a count is negative or beyond 16,777,215, a
 * triangle index lies outside 0..vertex_total-1, an edge is shared by three or more triangles
 * (non-manifold), or memory runs out. */
int LOD_mesh_load(LOD_DecimationInfo *info);
/* Face normals, error quadrics and the edge heap. 1, or 0 when not loaded or out of memory (the
 * caller then calls LOD_data_free). */
int LOD_mesh_prepare(LOD_DecimationInfo *info);
/* Collapses (or parks for good) the edge of least error. 1 when an edge was processed, 0 when
 * none can be, when not prepared, or when the mesh was found inconsistent: then the arrays and
 * counts keep the last complete step and every later call returns 0. */
int LOD_collapse_next(LOD_DecimationInfo *info);
/* Destroys the library's state and clears handle. 1, or 0 when there was none. The caller's
 * arrays are never freed by the library. */
int LOD_data_free(LOD_DecimationInfo *info);
