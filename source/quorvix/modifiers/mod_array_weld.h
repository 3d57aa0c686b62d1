/* The weld search of the array modifier: a spatial hash over the input vertices with cells of
 * the merge distance, answering "the first vertex in index order strictly within the distance"
 * exactly as a scan from index 0 would. */
#pragma once

#include <cstdint>

struct ArrayWeldGrid {
  const float (*cos)[3]; /* the input positions, borrowed */
  int count;
  float dist;
  double inv_cell; /* 1 / cell size */
  int *heads;   /* per bucket the first vertex of its chain, -1 empty */
  int *next;    /* per vertex the next of its chain, -1 end; chains run in index order */
  int *outside; /* vertices whose cell cannot be computed (huge or not finite), in order */
  int outside_count;
  uint32_t bucket_mask;
};

/* Builds the grid; false on no memory (nothing to free then). */
bool array_weld_grid_build(ArrayWeldGrid *grid, const float (*cos)[3], int count, float dist);
void array_weld_grid_free(ArrayWeldGrid *grid);
/* The lowest index j strictly within the distance of p whose merge entry is -1 (merge may be
 * null: every vertex), or -1. dist must be above 0. */
int array_weld_grid_first(const ArrayWeldGrid *grid, const float p[3], const int *merge);
