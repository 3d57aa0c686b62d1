/* The mesh editor's hook table and the view's calls through it. */
#include "ED_editmesh_index.h"
#include "HOOK_registry.h"

#include "rect_types.h"

// As a global it starts zeroed, so its slots are null until they are filled. The wrappers in this
// file test a slot before calling through it.
EM_MeshEditHooks EM_mesh_edit_hooks;
HOOK_TABLE_BEGIN(EM_MeshEditHooks, EM_mesh_edit_hooks)
  HOOK_SLOT(select_pick)
  HOOK_SLOT(paint_face_select_pick)
  HOOK_SLOT(index_arrays_build)
  HOOK_SLOT(index_arrays_release)
  HOOK_SLOT(vert_at_index)
  HOOK_SLOT(edge_at_index)
  HOOK_SLOT(face_at_index)
  HOOK_SLOT(normals_recompute)
  HOOK_SLOT(mirror_vert_get)
  HOOK_SLOT(edge_select_set)
  HOOK_SLOT(face_select_set)
  HOOK_SLOT(deselect_all)
  HOOK_SLOT(select_flush)
  HOOK_SLOT(select_mode_apply)
  HOOK_SLOT(select_mode_convert)
  HOOK_SLOT(active_element_get)
  HOOK_SLOT(element_center)
  HOOK_SLOT(backbuf_init_border)
  HOOK_SLOT(backbuf_init_lasso)
  HOOK_SLOT(backbuf_init_circle)
  HOOK_SLOT(backbuf_check)
  HOOK_SLOT(backbuf_free)
HOOK_TABLE_END(EM_mesh_edit_hooks)

/* ---- Index arrays ---- */

void view3d_em_index_arrays_build(EditMesh *em, int verts, int edges, int faces)
{
  // With an empty slot nothing is built and the caller gets no sign of it; the lookups by index
  // below then depend on their own slots.
  if (EM_mesh_edit_hooks.index_arrays_build) {
    EM_mesh_edit_hooks.index_arrays_build(em, verts, edges, faces);
  }
}

void view3d_em_index_arrays_release(void)
{
  if (EM_mesh_edit_hooks.index_arrays_release) {
    EM_mesh_edit_hooks.index_arrays_release();
  }
}

EditMeshVert *view3d_em_vert_at_index(int index)
{
  // Null has two sources that the caller cannot tell apart: the slot is empty, or the hook itself
  // returned null. The edge and face lookups behave the same way.
  return EM_mesh_edit_hooks.vert_at_index ? EM_mesh_edit_hooks.vert_at_index(index) : nullptr;
}

EditMeshEdge *view3d_em_edge_at_index(int index)
{
  return EM_mesh_edit_hooks.edge_at_index ? EM_mesh_edit_hooks.edge_at_index(index) : nullptr;
}

EditMeshFace *view3d_em_face_at_index(int index)
{
  return EM_mesh_edit_hooks.face_at_index ? EM_mesh_edit_hooks.face_at_index(index) : nullptr;
}

/* ---- Back-buffer hit sets ---- */

int view3d_em_backbuf_init_border(ViewContext3D *vc, int xmin, int ymin, int xmax, int ymax)
{
  auto init = EM_mesh_edit_hooks.backbuf_init_border;
  // An empty slot gives 0, the same for border, lasso and circle.
  return init ? init(vc, xmin, ymin, xmax, ymax) : 0;
}

int view3d_em_backbuf_init_lasso(ViewContext3D *vc, const short (*points)[2], int count,
                                 const rcti *bounds)
{
  auto init = EM_mesh_edit_hooks.backbuf_init_lasso;
  // The hook takes four plain ints, so the rectangle is unpacked here. bounds is read only when
  // the hook is present.
  return init ? init(vc, points, count, bounds->xmin, bounds->ymin, bounds->xmax, bounds->ymax)
              : 0;
}

int view3d_em_backbuf_init_circle(ViewContext3D *vc, int x, int y, int radius)
{
  auto init = EM_mesh_edit_hooks.backbuf_init_circle;
  return init ? init(vc, x, y, radius) : 0;
}

int view3d_em_backbuf_check(unsigned int index)
{
  // The fallback is 1, not 0 as in the init wrappers: without a hook each index counts as a hit,
  // so checking index 57 gives 1.
  return EM_mesh_edit_hooks.backbuf_check ? EM_mesh_edit_hooks.backbuf_check(index) : 1;
}

void view3d_em_backbuf_free(void)
{
  if (EM_mesh_edit_hooks.backbuf_free) {
    EM_mesh_edit_hooks.backbuf_free();
  }
}
