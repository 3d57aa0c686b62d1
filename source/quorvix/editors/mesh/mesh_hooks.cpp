/* Where the mesh editor meets the modules below it: they hold hook tables that are filled here
 * at start-up, so none of them links against this module. */

#include "ED_mesh.h"
#include "ED_particle.h"
#include "HOOK_registry.h"
#include "ED_scene_stats.h"

#include "ED_editmesh_index.h"
#include "ED_space_api.h"
#include "ED_view3d.h"
#include "view3d_select_area.h"
#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "QKE_mesh.h"
#include "mesh_types.h"

// Fills hook slots of the editor, mesh, statistics, particle and 3D view modules with this
// editor's functions, so that those modules reach them through a table. ED_mesh_hooks_install is
// the one entry point and has to run before code that calls through these slots. The static
// functions above it are adapters, for slots whose arguments or duties differ from those of the
// function that does the work; the other slots take that function directly.
static void deselect_all(EditMesh *em)
{
  EM_flag_clear_all(em, EM_SELECT);
}

/* The 3D view's border selection of a face-masked painted mesh. */
static void paint_face_select_rect(bContext *C, Object *ob, const rcti *rect, int select,
                                   int extend)
{
  ViewContext3D vc;
  ED_view3d_context_fill(C, &vc);
  // Set after the fill, so that the border selection works on the object the caller passed in,
  // whichever one the context yielded.
  vc.active_object = ob;
  ED_facesel_border_select(&vc, rect, select, extend);
}

static void mesh_edit_mesh_free(Mesh *me)
{
  if (me->edit_mesh) {
    // The contents go first, while the struct that holds them still exists, then its own block. A
    // mesh with a null edit_mesh is left alone.
    EM_editmesh_free(me->edit_mesh);
    MEM_free_block(me->edit_mesh);
  }
}

static void selection_counts(EditMesh *em, int *r_verts, int *r_edges, int *r_faces)
{
  *r_verts = EM_count_selected_verts(em);
  *r_edges = EM_count_selected_edges(em);
  *r_faces = EM_count_selected_faces(em);
}

void ED_mesh_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, editmesh_free, mesh_edit_mesh_free);
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_MESH], ED_mesh_operatortypes_register);
  HOOK_SET(ED_editor_hooks, macros[ED_MACRO_MESH], ED_mesh_operator_macros_define);
  HOOK_SET(ED_editor_hooks, keymaps[ED_KM_MESH], ED_mesh_keymap_define);
  // This slot takes the EditMesh and not the Mesh, and frees what is inside it; the block itself
  // stays with the caller, unlike in mesh_edit_mesh_free.
  HOOK_SET(QKE_mesh_hooks, editmesh_free_contents, EM_editmesh_free);

  HOOK_SET(ED_scene_stats_hooks, edit_mesh_selected,
           [](const EditMesh *em, int *r_verts, int *r_edges, int *r_faces) {
             // The slot passes a const edit mesh while selection_counts takes a non-const one,
             // hence the cast.
             selection_counts(const_cast<EditMesh *>(em), r_verts, r_edges, r_faces);
           });

  // A reference, not a copy: the slots below are written into the global table itself.
  EM_MeshEditHooks &view = EM_mesh_edit_hooks;
  HOOK_SET(view, index_arrays_build, EM_index_arrays_build);
  HOOK_SET(view, index_arrays_release, EM_index_arrays_release);
  HOOK_SET(view, vert_at_index, EM_vert_at_index);
  HOOK_SET(view, edge_at_index, EM_edge_at_index);
  HOOK_SET(view, face_at_index, EM_face_at_index);
  HOOK_SET(view, normals_recompute, EM_normals_recompute);
  HOOK_SET(view, mirror_vert_get, ED_editmesh_mirror_vert);
  HOOK_SET(ED_editor_hooks, mesh_mirror_end, ED_mesh_mirror_end);
  HOOK_SET(PE_hooks, mirror_faces_x, ED_mesh_mirror_faces);
  HOOK_SET(view, edge_select_set, EM_edge_select_flag_set);
  HOOK_SET(view, face_select_set, EM_face_select_with_fgon);
  HOOK_SET(view, deselect_all, deselect_all);
  HOOK_SET(view, select_flush, EM_selectmode_flush);
  HOOK_SET(view, select_mode_apply, EM_selectmode_apply);
  HOOK_SET(view, select_mode_convert, EM_selection_convert);
  HOOK_SET(view, active_element_get, EM_active_element_get);
  HOOK_SET(view, element_center, EM_selection_center);
  HOOK_SET(view, select_pick, EM_mouse_select);
  HOOK_SET(view, backbuf_init_border, EM_backbuf_init_border);
  HOOK_SET(view, backbuf_init_lasso, EM_backbuf_init_lasso);
  HOOK_SET(view, backbuf_init_circle, EM_backbuf_init_circle);
  HOOK_SET(view, backbuf_check, EM_backbuf_check);
  HOOK_SET(view, backbuf_free, EM_backbuf_free);
  HOOK_SET(view, paint_face_select_pick, ED_facesel_pick_select);
  HOOK_SET(ED_view3d_area_select_hooks, paint_face_select_rect, paint_face_select_rect);
  HOOK_SET(ED_view3d_hooks, paint_face_min_max, ED_facesel_minmax);
}
