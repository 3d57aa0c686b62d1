/* A kernel scene in a fresh main database, for tests of tools that work on the scene's objects
 * and their edit data without a window. */
#pragma once

#include "ED_mesh.h"
#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"

#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

class SceneFixture : public ::testing::Test
{
protected:
  Scene *scene = nullptr;

  void SetUp() override
  {
    QKE_globals_init();
    ED_mesh_hooks_install();
    QKE_kernel_init();
    QKE_geometry_init();
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->toolsettings, nullptr);
  }
  void TearDown() override
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }
  /* A new object of type whose origin is at (x, y, z), evaluated. */
  Object *object_at(float x, float y = 0.0f, float z = 0.0f, int type = OB_EMPTY)
  {
    Object *ob = QKE_object_add_of_type(scene, type);
    EXPECT_NE(ob, nullptr);
    if (!ob) {
      return nullptr;
    }
    ob->loc[0] = x;
    ob->loc[1] = y;
    ob->loc[2] = z;
    QKE_object_evaluate_transform(scene, ob);
    return ob;
  }
  /* An empty edit mesh of the mesh object ob. */
  static EditMesh *edit_mesh_begin(Object *ob)
  {
    EditMesh *em = MEM_calloc_struct<EditMesh>("test edit mesh");
    static_cast<Mesh *>(ob->data)->edit_mesh = em;
    return em;
  }
  /* Frees what edit_mesh_begin made, with the cached meshes the screen walks left on it. */
  static void edit_mesh_end(Object *ob)
  {
    EditMesh *em = static_cast<Mesh *>(ob->data)->edit_mesh;
    if (!em) {
      return;
    }
    for (DerivedMesh *cached :
         {em->derived_cage, em->derived_final == em->derived_cage ? nullptr : em->derived_final}) {
      if (cached) {
        cached->freeOnRelease = 1;
        cached->release(cached);
      }
    }
    QVI_list_free_links(&em->verts);
    QVI_list_free_links(&em->edges);
    QVI_list_free_links(&em->faces);
    QVI_list_free_links(&em->selected);
    static_cast<Mesh *>(ob->data)->edit_mesh = nullptr;
    MEM_free_block(em);
  }
};
