/*
 * Welds or aligns the selected UV corners to their centre, and sets or clears their pin bits;
 * without an edit mesh both do nothing.
 */
#include "ED_uvedit.h"
#include "uvedit_intern.h"

#include "QKE_depsgraph.h"
#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

int uvedit_weld_align(Scene *scene, Image *image, Object *obedit, int tool)
{
  EditMesh *em = uvedit_edit_mesh(obedit);
  if (!em) {
    return 0;
  }
  // Resolves to one axis: a selection 0.8 wide and 0.1 high becomes 'y', so V is flattened to the
  // centre; equal spreads also give 'y'.
  if (tool == 'a') {
    float min[2], max[2];
    ED_uvedit_selection_bounds(scene, image, obedit, min, max);
    /* Align along the axis the UVs already spread least in. */
    tool = (max[1] - min[1]) <= (max[0] - min[0]) ? 'y' : 'x';
  }
  float centre[2] = {1e30f, 1e30f};
  // Failing here leaves the UVs unwritten and the object untagged.
  if (!ED_uvedit_selection_centre(scene, image, obedit, centre, 0)) {
    return 0;
  }
  uvedit_foreach_selected_corner(scene, image, em, [&](EditMeshFace *, MTFace *tf, int i) {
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
  uvedit_foreach_selected_corner(scene, image, em, [&](EditMeshFace *, MTFace *tf, int i) {
    // Changes corner i's pin bits and keeps the rest of unwrap.
    tf->unwrap = clear ? short(tf->unwrap & ~UV_CORNER_PIN(i)) : short(tf->unwrap | UV_CORNER_PIN(i));
  });
}
