#include "ED_uvedit.h"
#include "uvedit_intern.h"

#include "QKE_depsgraph.h"
#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

namespace {

template<typename Fn>
void for_selected_corners(Scene *scene, Image *image, EditMesh *em, Fn fn)
{
  uvedit_foreach_shown_face(scene, image, em, [&](EditMeshFace *efa, MTFace *tf) {
    for (int i = 0; i < (efa->v4 ? 4 : 3); i++) {
      if (uvedit_corner_test(scene, efa, tf, i)) {
        fn(tf, i);
      }
    }
  });
}

}  // namespace

int uvedit_weld_align(Scene *scene, Image *image, Object *obedit, int tool)
{
  EditMesh *em = uvedit_edit_mesh(obedit);
  if (!em) {
    return 0;
  }
  if (tool == 'a') {
    float min[2], max[2];
    ED_uvedit_selection_bounds(scene, image, obedit, min, max);
    /* Align along the axis the UVs already spread least in. */
    tool = (max[1] - min[1]) <= (max[0] - min[0]) ? 'y' : 'x';
  }
  float centre[2] = {1e30f, 1e30f};
  if (!ED_uvedit_selection_centre(scene, image, obedit, centre, 0)) {
    return 0;
  }
  for_selected_corners(scene, image, em, [&](MTFace *tf, int i) {
    if (tool == 'x' || tool == 'w') {
      tf->uv[i][0] = centre[0];
    }
    if (tool == 'y' || tool == 'w') {
      tf->uv[i][1] = centre[1];
    }
  });
  DAG_tag_id_and_flush(&obedit->id, OB_RECALC_DATA);
  return 1;
}

void uvedit_pin_selection(Scene *scene, Image *image, Object *obedit, int clear)
{
  EditMesh *em = uvedit_edit_mesh(obedit);
  if (!em) {
    return;
  }
  for_selected_corners(scene, image, em, [&](MTFace *tf, int i) {
    tf->unwrap = clear ? short(tf->unwrap & ~UV_CORNER_PIN(i)) : short(tf->unwrap | UV_CORNER_PIN(i));
  });
}
