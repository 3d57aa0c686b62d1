#include "mod_array_weld.h"

#include "MEM_guardedalloc.h"
#include "mod_intern.h"

#include <cmath>

/* Cells are twice the merge distance, so rounding in the cell of a point never hides a vertex
 * within the distance from the 27 cells around it; cells beyond this index go to the outside
 * list, where the double products lose that margin. */
constexpr double WELD_CELL_LIMIT = 1.0e12;

static bool weld_cell_of(const ArrayWeldGrid *grid, const float co[3], int64_t cell[3])
{
  for (int a = 0; a < 3; a++) {
    const double c = std::floor(double(co[a]) * grid->inv_cell);
    if (!(std::fabs(c) < WELD_CELL_LIMIT)) {
      return false;
    }
    cell[a] = int64_t(c);
  }
  return true;
}

static uint32_t weld_bucket(const ArrayWeldGrid *grid, const int64_t cell[3])
{
  const uint64_t h = uint64_t(cell[0]) * 73856093ull ^ uint64_t(cell[1]) * 19349663ull ^
                     uint64_t(cell[2]) * 83492791ull;
  return uint32_t(h ^ (h >> 32)) & grid->bucket_mask;
}

bool array_weld_grid_build(ArrayWeldGrid *grid, const float (*cos)[3], int count, float dist)
{
  *grid = {};
  grid->cos = cos;
  grid->count = count;
  grid->dist = dist;
  grid->inv_cell = 1.0 / (2.0 * double(dist));
  uint32_t buckets = 16;
  while (buckets < 2u * uint32_t(count) && buckets < (1u << 30)) {
    buckets <<= 1;
  }
  grid->bucket_mask = buckets - 1;
  grid->heads = static_cast<int *>(MEM_alloc_block(sizeof(int) * buckets, "array weld heads"));
  grid->next = static_cast<int *>(MEM_alloc_block(sizeof(int) * size_t(count + 1), "array weld chain"));
  grid->outside = static_cast<int *>(MEM_alloc_block(sizeof(int) * size_t(count + 1), "array weld outside"));
  if (!grid->heads || !grid->next || !grid->outside) {
    array_weld_grid_free(grid);
    return false;
  }
  for (uint32_t b = 0; b < buckets; b++) {
    grid->heads[b] = -1;
  }
  /* Inserting from the last vertex down leaves every chain in ascending index order. */
  for (int v = count - 1; v >= 0; v--) {
    int64_t cell[3];
    grid->next[v] = -1;
    if (!weld_cell_of(grid, cos[v], cell)) {
      continue;
    }
    const uint32_t b = weld_bucket(grid, cell);
    grid->next[v] = grid->heads[b];
    grid->heads[b] = v;
  }
  for (int v = 0; v < count; v++) {
    int64_t cell[3];
    if (!weld_cell_of(grid, cos[v], cell)) {
      grid->outside[grid->outside_count++] = v;
    }
  }
  return true;
}

void array_weld_grid_free(ArrayWeldGrid *grid)
{
  mod_free(grid->heads);
  mod_free(grid->next);
  mod_free(grid->outside);
  grid->heads = grid->next = grid->outside = nullptr;
}

static bool weld_hit(const ArrayWeldGrid *grid, int j, const float p[3], const int *merge)
{
  if (merge && merge[j] != -1) {
    return false;
  }
  const float *co = grid->cos[j];
  const float dx = co[0] - p[0], dy = co[1] - p[1], dz = co[2] - p[2];
  return dx * dx + dy * dy + dz * dz < grid->dist * grid->dist;
}

int array_weld_grid_first(const ArrayWeldGrid *grid, const float p[3], const int *merge)
{
  int best = -1;
  for (int i = 0; i < grid->outside_count; i++) {
    if (weld_hit(grid, grid->outside[i], p, merge)) {
      best = grid->outside[i];
      break;
    }
  }
  int64_t cell[3];
  if (!weld_cell_of(grid, p, cell)) {
    /* The query's own cell is unknown: only a full scan answers it. */
    for (int j = 0; j < grid->count && (best < 0 || j < best); j++) {
      if (weld_hit(grid, j, p, merge)) {
        return j;
      }
    }
    return best;
  }
  /* Every point within one cell size lies in the 27 cells around the query's. Neighbouring
   * cells may share a bucket; a vertex seen twice is harmless. */
  for (int dz = -1; dz <= 1; dz++) {
    for (int dy = -1; dy <= 1; dy++) {
      for (int dx = -1; dx <= 1; dx++) {
        const int64_t c[3] = {cell[0] + dx, cell[1] + dy, cell[2] + dz};
        for (int j = grid->heads[weld_bucket(grid, c)]; j >= 0; j = grid->next[j]) {
          if (best >= 0 && j >= best) {
            break;
          }
          if (weld_hit(grid, j, p, merge)) {
            best = j;
            break;
          }
        }
      }
    }
  }
  return best;
}
