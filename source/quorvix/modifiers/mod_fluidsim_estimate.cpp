/*
 * Finds the world-space bounding box of a mesh and turns it into a memory estimate for a fluid
 * simulation. The box is written to the settings' bbStart and bbSize first, and its size then goes
 * to the estimator with the resolution and refinement. Without a mesh, r_text stays empty and the
 * settings are left alone.
 */
#include "MOD_fluidsim.h"

#include "QVI_math_matrix.h"
#include "lbx_simulation_interface.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "physics_types.h"


void QKE_fluidsim_world_bounds(const MVert *verts, int count, const float mat[4][4],
                               float r_start[3], float r_size[3])
{
  // These zeros are the result for no vertices. Otherwise vertex 0 replaces both corners, so the
  // origin is not drawn into the box: x values 2 and 5 give start 2, size 3.
  float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < count && verts; i++) {
    float co[3];
    QVI_m4_transform_point_to(co, mat, verts[i].co);
    for (int k = 0; k < 3; k++) {
      if (i == 0 || co[k] < lo[k]) {
        lo[k] = co[k];
      }
      if (i == 0 || co[k] > hi[k]) {
        hi[k] = co[k];
      }
    }
  }
  for (int k = 0; k < 3; k++) {
    if (r_start) {
      r_start[k] = lo[k];
    }
    if (r_size) {
      r_size[k] = hi[k] - lo[k];
    }
  }
}

void QKE_fluidsim_memory_estimate(Object *ob, FluidsimSettings *fss, char r_text[32])
{
  r_text[0] = '\0';
  if (!ob || !fss || ob->type != OB_MESH || !ob->data) {
    return;
  }
  const Mesh *me = static_cast<const Mesh *>(ob->data);
  QKE_fluidsim_world_bounds(me->mvert, me->totvert, ob->obmat, fss->bbStart, fss->bbSize);
  lbxMemoryEstimate(fss->resolutionxyz, fss->bbSize[0], fss->bbSize[1], fss->bbSize[2],
                    fss->maxRefine, r_text);
}
