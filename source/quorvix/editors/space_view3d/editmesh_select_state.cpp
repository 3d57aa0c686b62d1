/* The 3D view's selection calls, answered by the mesh editor through its hooks. */
#include "ED_editmesh_index.h"

// With an empty slot this leaves the edge as it was and reports nothing, as do the other setters
// here.
void view3d_em_edge_select_set(EditMeshEdge *eed, int select)
{
  if (EM_mesh_edit_hooks.edge_select_set) {
    EM_mesh_edit_hooks.edge_select_set(eed, select);
  }
}

void view3d_em_face_select_set(EditMesh *em, EditMeshFace *efa, int select)
{
  if (EM_mesh_edit_hooks.face_select_set) {
    EM_mesh_edit_hooks.face_select_set(em, efa, select);
  }
}

void view3d_em_deselect_all(EditMesh *em)
{
  if (EM_mesh_edit_hooks.deselect_all) {
    EM_mesh_edit_hooks.deselect_all(em);
  }
}

void view3d_em_select_flush(EditMesh *em)
{
  if (EM_mesh_edit_hooks.select_flush) {
    EM_mesh_edit_hooks.select_flush(em);
  }
}

int view3d_em_active_element_get(EditMesh *em, EditMeshSelection *r_element)
{
  // The 0 of an empty slot comes with r_element unwritten, so read it only after a nonzero result.
  return EM_mesh_edit_hooks.active_element_get
             ? EM_mesh_edit_hooks.active_element_get(em, r_element)
             : 0;
}

void view3d_em_element_center(float r_point[3], const EditMeshSelection *element)
{
  // With an empty slot r_point keeps its earlier contents, so callers should set it beforehand.
  if (EM_mesh_edit_hooks.element_center) {
    EM_mesh_edit_hooks.element_center(r_point, element);
  }
}
