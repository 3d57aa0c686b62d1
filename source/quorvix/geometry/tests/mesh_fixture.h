/* Small meshes for the mesh and derived-mesh tests, built in a fresh main database. */
#pragma once

#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_mesh.h"

#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "mesh_types.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

/* Each test gets a new main database with the mesh and shape-key types registered. */
class MeshTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_register_types();
    QKE_mesh_register_types();
  }

  void TearDown() override
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }

  /* A mesh in the main database holding the given vertices and faces (v4 = 0: triangle), with
   * vertex, edge-less and face layers. */
  static Mesh *make_mesh(const std::vector<std::array<float, 3>> &cos,
                         const std::vector<std::array<int, 4>> &faces)
  {
    Mesh *me = QKE_mesh_create("Mesh");
    me->totvert = int(cos.size());
    me->totface = int(faces.size());
    MVert *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    for (size_t i = 0; i < cos.size(); i++) {
      for (int c = 0; c < 3; c++) {
        mv[i].co[c] = cos[i][size_t(c)];
      }
    }
    MFace *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    for (size_t i = 0; i < faces.size(); i++) {
      mf[i].v1 = faces[i][0];
      mf[i].v2 = faces[i][1];
      mf[i].v3 = faces[i][2];
      mf[i].v4 = faces[i][3];
    }
    QKE_mesh_refresh_layer_pointers(me);
    return me;
  }

  /* Two triangles (0, 1, 2) and (1, 3, 2) sharing the side 1-2, in the z = 0 plane. */
  static Mesh *make_two_triangles()
  {
    return make_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2, 0}, {1, 3, 2, 0}});
  }
};
