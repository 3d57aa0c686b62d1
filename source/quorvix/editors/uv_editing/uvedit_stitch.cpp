/*
 * Moves selected UVs that share a mesh vertex onto their mean, closing seams between faces.
 * uvedit_stitch picks one of two ways: with a limit, only corners that the vertex map groups as
 * coinciding are joined; without one, all selected corners of a vertex are. Both make two passes,
 * summing first and writing second, so that every corner gets the same mean. The object is tagged
 * for recalculation only when the chosen way succeeds.
 */
#include "ED_uvedit.h"
#include "uvedit_intern.h"

#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "QKE_depsgraph.h"
#include "QKE_mesh.h"
#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

namespace {

/* Every run of coinciding UVs of every vertex: the run's selected corners of shown faces take
 * their mean (summed in double, so UVs near the float limit keep a finite mean). */
bool stitch_runs(Scene *scene, Image *image, EditMesh *em, float limit)
{
  const float limits[2] = {limit, limit};
  // EM_face_at_index below needs the face table, which therefore stays built until the map is done
  // with and is released on both ways out.
  EM_index_arrays_build(em, 0, 0, 1);
  UvVertMap *vmap = EM_uv_vert_map_build(em, 1, 0, limits);
  if (!vmap) {
    EM_index_arrays_release();
    return false;
  }
  for (int v = 0; v < em->totvert; v++) {
    UvMapVert *run = EM_uv_vert_map_get(vmap, v);
    while (run) {
      // A set separate flag starts a new run, and end is the first entry past the current one.
      // Entries A, B, C, D with C flagged give the runs A B and C D.
      UvMapVert *end = run->next;
      while (end && !end->separate) {
        end = end->next;
      }
      double sum[2] = {0.0, 0.0};
      int count = 0;
      for (int pass = 0; pass < 2; pass++) {
        for (UvMapVert *it = run; it != end; it = it->next) {
          EditMeshFace *efa = EM_face_at_index(it->face);
          MTFace *tf = ED_uvedit_face_uv(em, efa);
          if (!uvedit_face_shown(scene, image, efa, tf) ||
              !uvedit_corner_test(scene, efa, tf, it->corner)) {
            continue;
          }
          if (pass == 0) {
            sum[0] += tf->uv[it->corner][0];
            sum[1] += tf->uv[it->corner][1];
            // Counting makes a lone selected corner recognisable; it keeps its exact UV. Two at
            // 0.25 and 0.75 both move to 0.5.
            count++;
          } else if (count >= 2) {
            tf->uv[it->corner][0] = float(sum[0] / count);
            tf->uv[it->corner][1] = float(sum[1] / count);
          }
        }
      }
      run = end;
    }
  }
  EM_uv_vert_map_free(vmap);
  EM_index_arrays_release();
  return true;
}

struct StitchSum {
  double u, v;
  int count;
};

bool stitch_vertices(Scene *scene, Image *image, EditMesh *em)
{
  // One sum per vertex, zeroed; the extra element keeps the request above zero bytes for a mesh
  // without vertices.
  StitchSum *sums = MEM_calloc_array<StitchSum>(size_t(em->totvert) + 1, "Stitch");
  if (!sums) {
    return false;
  }
  // Numbers the vertices in list order, overwriting whatever tmp held, so that a corner finds its
  // sum through its vertex.
  intptr_t index = 0;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->tmp.l = index++;
  }
  for (int pass = 0; pass < 2; pass++) {
    uvedit_foreach_selected_corner(scene, image, em, [&](EditMeshFace *efa, MTFace *tf, int i) {
      StitchSum &s = sums[em_face_vert(efa, i)->tmp.l];
      if (pass == 0) {
        s.u += tf->uv[i][0];
        s.v += tf->uv[i][1];
        s.count++;
      } else {
        // The count cannot be zero here: the second pass visits the same corners that the first
        // one counted.
        tf->uv[i][0] = float(s.u / s.count);
        tf->uv[i][1] = float(s.v / s.count);
      }
    });
  }
  MEM_free_block(sums);
  return true;
}

}  // namespace

int uvedit_stitch(Scene *scene, Image *image, Object *obedit, int use_limit, float limit)
{
  EditMesh *em = uvedit_edit_mesh(obedit);
  if (!em) {
    return 0;
  }
  if (use_limit) {
    if (!stitch_runs(scene, image, em, limit)) {
      return 0;
    }
  } else if (!stitch_vertices(scene, image, em)) {
    return 0;
  }
  DAG_tag_id_and_flush(&obedit->id, OB_RECALC_DATA);
  return 1;
}
