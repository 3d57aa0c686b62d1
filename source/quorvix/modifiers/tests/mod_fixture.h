/* Small meshes as custom-data derived meshes, a work object and the registered types. */
#pragma once

#include "MOD_modifiertypes.h"
#include "QKE_DerivedMesh.h"
#include "QKE_curve.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"
#include "QKE_object.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "modifier_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <tuple>
#include <vector>

using Co = std::array<float, 3>;
using Face = std::array<int, 4>;

class ModifierTest : public ::testing::Test
{
public:
  struct Counts {
    int verts, edges, faces;
    bool operator==(const Counts &) const = default;
  };

protected:
  Object ob_ = {};

  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_register_types();
    QKE_mesh_register_types();
    QKE_curve_register_types(); /* lattices made by a test are freed with the main */
    QKE_modifier_types_fill();
    QKE_object_reset_work_record(&ob_);
    ob_.type = OB_MESH;
    QVI_m4_identity(ob_.obmat);
  }

  void TearDown() override
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }

public:

  /* A mesh of the positions and faces (v4 = 0: triangle); edges from the face sides when none
   * are given. Normals computed. */
  static DerivedMesh *make_dm(const std::vector<Co> &cos, const std::vector<Face> &faces,
                              const std::vector<std::array<int, 2>> &edges = {})
  {
    DerivedMesh *dm = CDDM_new(int(cos.size()), int(edges.size()), int(faces.size()));
    for (size_t i = 0; i < cos.size(); i++) {
      MVert *mv = CDDM_vert_at(dm, int(i));
      for (int c = 0; c < 3; c++) {
        mv->co[c] = cos[i][size_t(c)];
      }
    }
    for (size_t i = 0; i < edges.size(); i++) {
      MEdge *me = CDDM_edge_at(dm, int(i));
      me->v1 = edges[i][0];
      me->v2 = edges[i][1];
      me->flag = ME_EDGE_DRAW | 0x20;
    }
    for (size_t i = 0; i < faces.size(); i++) {
      MFace *mf = CDDM_face_at(dm, int(i));
      mf->v1 = faces[i][0];
      mf->v2 = faces[i][1];
      mf->v3 = faces[i][2];
      mf->v4 = faces[i][3];
    }
    if (edges.empty() && !faces.empty()) {
      CDDM_calc_edges(dm);
    }
    CDDM_calc_normals(dm);
    return dm;
  }

  /* The unit cube around the origin: 8 vertices, 12 edges, 6 outward quads. */
  static DerivedMesh *make_cube(float half = 1.0f)
  {
    const float h = half;
    return make_dm({{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                    {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}},
                   {{1, 0, 3, 2}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6},
                    {3, 0, 4, 7}});
  }

  /* The enclosed volume of a closed mesh with outward faces. */
  static double volume(DerivedMesh *dm)
  {
    double v = 0.0;
    const MFace *faces = dm->faceArray(dm);
    for (int i = 0; i < dm->faceCount(dm); i++) {
      const int c[4] = {faces[i].v1, faces[i].v2, faces[i].v3, faces[i].v4};
      const int n = faces[i].v4 ? 4 : 3;
      float p0[3];
      dm->vertCo(dm, c[0], p0);
      for (int k = 1; k + 1 < n; k++) {
        float p1[3], p2[3];
        dm->vertCo(dm, c[k], p1);
        dm->vertCo(dm, c[k + 1], p2);
        v += (double(p0[0]) * (double(p1[1]) * p2[2] - double(p1[2]) * p2[1]) +
              double(p0[1]) * (double(p1[2]) * p2[0] - double(p1[0]) * p2[2]) +
              double(p0[2]) * (double(p1[0]) * p2[1] - double(p1[1]) * p2[0])) /
             6.0;
      }
    }
    return v;
  }

  static void release(DerivedMesh *dm)
  {
    if (dm) {
      dm->release(dm);
    }
  }

  static Counts counts(DerivedMesh *dm)
  {
    return {dm->vertCount(dm), dm->edgeCount(dm), dm->faceCount(dm)};
  }

  template<typename T> static T *create(int type)
  {
    return reinterpret_cast<T *>(QKE_modifier_create(type));
  }

  /* Runs md's apply on dm with ob_; the caller releases a result that is not dm. */
  DerivedMesh *apply(ModifierData *md, DerivedMesh *dm, int render = 0)
  {
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
    return mti->apply(md, &ob_, dm, render, 0);
  }
};

inline std::ostream &operator<<(std::ostream &out, const ModifierTest::Counts &c)
{
  return out << c.verts << " vertices, " << c.edges << " edges, " << c.faces << " faces";
}
