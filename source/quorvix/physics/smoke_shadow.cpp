/* Smoke shadow volume. Each walk records the transmittance of every cell it crosses, so most
 * cells are filled as a side effect of earlier walks and only a few are walked to. */
#include "QKE_smoke_shadow.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "QKE_smoke_sources.h"
#include "QVI_math_geom.h"
#include "smoke_API.h"

#include "lamp_types.h"
#include "object_types.h"
#include "scene_types.h"

// Gives the world position, row 3 of the object matrix, of the first local lamp in scene order.
// With no such lamp it returns 0 and leaves r_location unwritten.
int smokeModifier_find_point_lamp(Scene *scene, float r_location[3])
{
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (ob && ob->type == OB_LAMP && ob->data && static_cast<Lamp *>(ob->data)->type == LA_LOCAL) {
      for (int a = 0; a < 3; a++) {
        r_location[a] = ob->obmat[3][a];
      }
      return 1;
    }
  }
  return 0;
}

// Multiplies the light left on this walk by exp(density * factor), so factor must be negative to
// darken. Density 0.5 with factor -2 takes 1.0 to about 0.37. A cell filled by an earlier walk
// keeps its value, but still dims the light going on.
float smokeModifier_attenuate_cell(float *shadow, const float *density, const int res[3],
                                   const int cell[3], float *transmittance, float factor)
{
  const int i = smoke_cell_index(cell[0], res[0], cell[1], res[1], cell[2]);
  *transmittance = float(std::exp(density[i] * factor) * *transmittance);
  if (shadow[i] < 0.0f) {
    shadow[i] = *transmittance;
  }
  return *transmittance;
}

// Integer line walk along the longest axis m; ep and eq say when the other two axes step. From
// (0,0,0) to (4,2,0) ep starts at 0 and the cells are (0,0,0), (1,0,0), (2,1,0), (3,1,0), (4,2,0).
void smokeModifier_walk_line(const int start[3], const int end[3], float *transmittance,
                             SmokeShadowCellFn fn, float *shadow, const float *density,
                             const int res[3], float factor)
{
  int cell[3] = {start[0], start[1], start[2]};
  int step[3], len[3], len2[3];
  for (int a = 0; a < 3; a++) {
    const int d = end[a] - start[a];
    step[a] = d >= 0 ? 1 : -1;
    len[a] = std::abs(d);
    len2[a] = 2 * len[a];
  }
  int m, p, q;
  if (len[0] >= len[1] && len[0] >= len[2]) {
    m = 0, p = 1, q = 2;
  }
  else if (len[1] >= len[2]) {
    m = 1, p = 0, q = 2;
  }
  else {
    m = 2, p = 0, q = 1;
  }
  int ep = len2[p] - len[m], eq = len2[q] - len[m];
  for (int n = 0; n < len[m]; n++) {
    if (fn(shadow, density, res, cell, transmittance, factor) <= FLT_EPSILON) {
      break;
    }
    if (ep > 0) {
      cell[p] += step[p];
      ep -= len2[m];
    }
    if (eq > 0) {
      cell[q] += step[q];
      eq -= len2[m];
    }
    ep += len2[p];
    eq += len2[q];
    cell[m] += step[m];
  }
  // Visits the end cell, which the loop stops short of; when start equals end this is the sole
  // visit.
  fn(shadow, density, res, cell, transmittance, factor);
}

void smokeModifier_compute_shadow(const int res[3], float *shadow, const float *density,
                                  const float p0[3], const float p1[3], float dx,
                                  const float lamp[3], SmokeShadowCellFn fn, float factor)
{
  const float box[6] = {p0[0], p1[0], p0[1], p1[1], p0[2], p1[2]};
  const int cells = res[0] * res[1] * res[2];
  // A transmittance cannot be negative, so -1 marks a cell no walk has reached.
  for (int i = 0; i < cells; i++) {
    shadow[i] = -1.0f;
  }
  for (int z = 0; z < res[2]; z++) {
    for (int y = 0; y < res[1]; y++) {
      for (int x = 0; x < res[0]; x++) {
        const int i = smoke_cell_index(x, res[0], y, res[1], z);
        if (shadow[i] >= 0.0f) {
          continue;
        }
        const float centre[3] = {p0[0] + dx * float(x) + dx * 0.5f,
                                 p0[1] + dx * float(y) + dx * 0.5f,
                                 p0[2] + dx * float(z) + dx * 0.5f};
        float entry[3];
        const float dist = QVI_ray_box_entry(box, lamp, centre, entry);
        /* A miss can only come from rounding: the target lies in the box. */
        const float *from = (dist > FLT_EPSILON && dist < FLT_MAX) ? entry : lamp;
        int start[3];
        // Clamping matters here: an entry point on the far face gives index res, one past the last
        // cell.
        smokeModifier_cell_of_point(from, p0, res, dx, 1, start);
        const int end[3] = {x, y, z};
        float t = 1.0f;
        smokeModifier_walk_line(start, end, &t, fn, shadow, density, res, factor);
        // Needed when the walk went dark early and stopped before its target, which would
        // otherwise stay at -1.
        shadow[i] = t;
      }
    }
  }
}
