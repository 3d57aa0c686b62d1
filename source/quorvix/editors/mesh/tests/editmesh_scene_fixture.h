/* A scene in a fresh main database with mesh objects built from vertex and face lists, for the
 * edit-mesh conversion and undo tests. */
#pragma once

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

/* A mesh object of scene whose mesh holds the vertices and faces (v4 = 0: triangle) and the
 * edges of the faces. */
inline Object *scene_mesh_object(Scene *scene, const std::vector<std::array<float, 3>> &cos,
                                 const std::vector<std::array<int, 4>> &faces)
{
  Object *ob = QKE_object_add_of_type(scene, OB_MESH);
  EXPECT_NE(ob, nullptr);
  Mesh *me = static_cast<Mesh *>(ob->data);
  CustomData_release_set(&me->vdata, me->totvert);
  CustomData_release_set(&me->edata, me->totedge);
  CustomData_release_set(&me->fdata, me->totface);
  me->totvert = int(cos.size());
  me->totedge = 0;
  me->totface = int(faces.size());
  auto *mv = static_cast<MVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
  for (size_t i = 0; i < cos.size(); i++) {
    for (int c = 0; c < 3; c++) {
      mv[i].co[c] = cos[i][size_t(c)];
    }
  }
  CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ZEROED, nullptr, 0);
  auto *mf = static_cast<MFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
  for (size_t i = 0; i < faces.size(); i++) {
    mf[i].v1 = faces[i][0];
    mf[i].v2 = faces[i][1];
    mf[i].v3 = faces[i][2];
    mf[i].v4 = faces[i][3];
  }
  QKE_mesh_refresh_layer_pointers(me);
  if (me->totface) {
    QKE_mesh_build_edges(me, 0);
  }
  QKE_mesh_refresh_layer_pointers(me);
  return ob;
}

class EditMeshSceneTest : public ::testing::Test
{
protected:
  Scene *scene = nullptr;

  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->toolsettings, nullptr);
    scene->toolsettings->selectmode = SCE_SELECT_VERTEX;
  }
  void TearDown() override
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }

  /* A mesh object whose mesh holds the vertices and faces (v4 = 0: triangle) and the edges of
   * the faces. */
  Object *mesh_object(const std::vector<std::array<float, 3>> &cos,
                      const std::vector<std::array<int, 4>> &faces)
  {
    return scene_mesh_object(scene, cos, faces);
  }

  /* Appends a stored edge a-b. */
  static void add_loose_edge(Mesh *me, int a, int b)
  {
    CustomData grown{};
    CustomData_copy_set(&me->edata, &grown, CD_MASK_MESH, CD_DEFAULT, me->totedge + 1);
    CustomData_copy_elements(&me->edata, &grown, 0, 0, me->totedge);
    CustomData_release_set(&me->edata, me->totedge);
    me->edata = grown;
    me->totedge++;
    QKE_mesh_refresh_layer_pointers(me);
    me->medge[me->totedge - 1] = MEdge{a, b, 0, 0, short(ME_EDGE_DRAW | ME_EDGE_RENDER)};
  }

  static void edit_mesh_free(Object *ob)
  {
    Mesh *me = static_cast<Mesh *>(ob->data);
    if (me->edit_mesh) {
      EM_editmesh_free(me->edit_mesh);
      MEM_free_block(me->edit_mesh);
      me->edit_mesh = nullptr;
    }
  }
};
