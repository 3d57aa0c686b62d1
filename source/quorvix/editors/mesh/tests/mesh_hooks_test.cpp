/* The hook slots the mesh editor fills for the window manager, the geometry kernel and the 3D
 * view reach its edit meshes. */

#include "ED_mesh.h"

#include "ED_editmesh_index.h"
#include "ED_space_api.h"
#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QKE_mesh.h"
#include "editmesh_test_fixture.h"
#include "mesh_types.h"

#include <gtest/gtest.h>

namespace
{

EditMesh *edit_mesh_with_quad()
{
  auto *em = static_cast<EditMesh *>(MEM_alloc_block_zeroed(sizeof(EditMesh), "editmesh"));
  EditMeshVert *v[4];
  for (int i = 0; i < 4; i++) {
    const float co[3] = {float(i & 1), float(i >> 1), 0};
    v[i] = EM_vert_create(em, co, nullptr);
  }
  EM_face_create(em, v[0], v[1], v[3], v[2], nullptr, nullptr);
  EM_selection_history_add(em, v[0], EDITVERT);
  return em;
}

/* The leak check of the test runner fails the run when either free leaves a block. */
TEST(MeshHooks, EditMeshesAreFreedThroughTheLowerModules)
{
  ED_mesh_hooks_install();
  ASSERT_NE(ED_editor_hooks.editmesh_free, nullptr);
  Mesh me{};
  me.edit_mesh = edit_mesh_with_quad();
  ED_editor_hooks.editmesh_free(&me);
  me.edit_mesh = nullptr;
  ED_editor_hooks.editmesh_free(&me);

  ASSERT_NE(QKE_mesh_hooks.editmesh_free_contents, nullptr);
  EditMesh *em = edit_mesh_with_quad();
  QKE_mesh_hooks.editmesh_free_contents(em);
  EXPECT_EQ(em->verts.first, nullptr);
  MEM_free_block(em);
}

TEST(MeshHooks, TheViewSelectsAndFindsTheActiveElement)
{
  ED_mesh_hooks_install();
  EditMeshFixture m;
  m.em->selectmode = SCE_SELECT_VERTEX;
  EditMeshFace *efa = m.quad(0);
  view3d_em_edge_select_set(efa->e1, 1);
  view3d_em_edge_select_set(efa->e3, 1);
  view3d_em_select_flush(m.em);
  EXPECT_EQ(efa->select & EM_SELECT, EM_SELECT);
  EM_selection_history_add(m.em, efa->e1, EDITEDGE);
  EditMeshSelection active;
  ASSERT_EQ(view3d_em_active_element_get(m.em, &active), 1);
  float centre[3];
  view3d_em_element_center(centre, &active);
  EXPECT_FLOAT_EQ(centre[0], 0.5f);
  view3d_em_deselect_all(m.em);
  EXPECT_EQ(m.em->selected.first, nullptr);
  EXPECT_EQ(EM_count_selected_verts(m.em), 0);
  view3d_em_index_arrays_build(m.em, 0, 0, 1);
  EXPECT_EQ(view3d_em_face_at_index(0), efa);
  view3d_em_index_arrays_release();
}

} // namespace

/* What the data-access definitions ask of an edit mesh: its selection counts, a new face layer
 * on every face, and the lenient active UV face. */
TEST(MeshEditing, CountsFaceLayersAndTheLenientActiveUVFace)
{
  EditMeshFixture m;
  EditMeshFace *efa = m.quad(0);
  efa->v1->select = efa->v2->select = EM_SELECT;
  efa->e1->select = EM_SELECT;
  EXPECT_EQ(EM_count_selected_verts(m.em), 2);
  EXPECT_EQ(EM_count_selected_edges(m.em), 1);
  EXPECT_EQ(EM_count_selected_faces(m.em), 0);

  EM_data_layer_add(m.em, &m.em->fdata, CDMTFace);
  EXPECT_EQ(CustomData_count_layers_of_type(&m.em->fdata, CDMTFace), 1);
  EXPECT_NE(CustomData_block_active_element(&m.em->fdata, efa->data, CDMTFace), nullptr);

  /* No face is active: the lenient lookup falls back to the first selected face. */
  EXPECT_EQ(EM_active_uv_face_get(m.em, nullptr, nullptr, 1), nullptr) << "none selected";
  EM_face_select_flag_set(efa, 1);
  EXPECT_EQ(EM_active_uv_face_get(m.em, nullptr, nullptr, 1),
            CustomData_block_active_element(&m.em->fdata, efa->data, CDMTFace));
}
