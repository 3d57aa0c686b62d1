#include "ED_mesh.h"
#include "EM_editmesh.h"

#include "editmesh_test_fixture.h"

#include "QKE_customdata.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <unordered_map>

namespace
{

/* An object in edit mode whose mesh already holds a row of three quads with UVs (the first
 * two one face group, the last wound against the others), a loose vertex where the UV sphere's
 * pole lands and everything selected. */
struct MeshInEditMode {
  static constexpr int own_verts = 9;
  EditMeshFixture m;
  Mesh me{};
  Object ob{};

  explicit MeshInEditMode(int selectmode)
  {
    ob.type = OB_MESH;
    ob.data = &me;
    ob.mode = 1;
    me.edit_mesh = m.em;
    m.em->selectmode = short(selectmode);
    EditMeshVert *row[2][4];
    for (int y = 0; y < 2; y++) {
      for (int x = 0; x < 4; x++) {
        row[y][x] = m.vert(3.0f + float(x), float(y), 0.0f);
      }
    }
    EM_face_create(m.em, row[0][0], row[0][1], row[1][1], row[1][0], nullptr, nullptr);
    EM_face_create(m.em, row[0][1], row[0][2], row[1][2], row[1][1], nullptr, nullptr);
    EM_face_create(m.em, row[1][3], row[1][2], row[0][2], row[0][3], nullptr, nullptr);
    m.vert(0.0f, 0.0f, 1.0f);
    EM_data_layer_add(m.em, &m.em->fdata, CDMTFace);
    int f = 0;
    for (auto *efa = static_cast<EditMeshFace *>(m.em->faces.first); efa; efa = efa->next, f++) {
      auto *tf =
          static_cast<MTFace *>(CustomData_block_active_element(&m.em->fdata, efa->data, CDMTFace));
      for (int c = 0; c < 4; c++) {
        tf->uv[c][0] = 0.125f * float(f + c);
        tf->uv[c][1] = 0.25f * float(c);
      }
    }
    EditMeshEdge *inner = EM_edge_lookup(m.em, row[0][1], row[1][1]);
    inner->fgon_index = 1;
    inner->hide = EM_EDGE_FGON;
    EM_flag_set_all(m.em, EM_SELECT);
  }
};

/* Everything the primitive's build leaves for later tools to see, in list order: positions,
 * selection, edge directions, face corners (the winding), groups and UVs; the first own_verts
 * vertices are the mesh's own. */
uint64_t mesh_digest(const EditMesh *em, int own_verts)
{
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](int64_t v) {
    for (int i = 0; i < 8; i++) {
      h = (h ^ uint64_t((v >> (8 * i)) & 0xff)) * 1099511628211ull;
    }
  };
  auto q = [](float v) { return int64_t(std::lround(double(v) * 10000.0)); };
  std::unordered_map<const void *, int64_t> index;
  int64_t n = 0;
  for (auto *eve = static_cast<const EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    index[eve] = n++;
    mix(q(eve->co[0]));
    mix(q(eve->co[1]));
    mix(q(eve->co[2]));
    mix(eve->select);
  }
  for (auto *eed = static_cast<const EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    /* An edge of the mesh's own keeps the ends' order a face gave it (v1 and dir alone follow
     * the records' addresses); the weld re-ends some of a primitive's edges in address order, so
     * those count as pairs. */
    int64_t a = index.at(eed->dir ? eed->v2 : eed->v1), b = index.at(eed->dir ? eed->v1 : eed->v2);
    if ((a >= own_verts || b >= own_verts) && b < a) {
      std::swap(a, b);
    }
    mix(a);
    mix(b);
    mix(eed->select);
    mix(eed->fgon_index);
    mix(eed->hide);
  }
  for (auto *efa = static_cast<const EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    const EditMeshVert *corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    for (const EditMeshVert *v : corners) {
      mix(v ? index.at(v) : -1);
    }
    mix(efa->select);
    mix(efa->mat_nr);
    if (const auto *tf = static_cast<const MTFace *>(
            CustomData_block_active_element(&em->fdata, efa->data, CDMTFace))) {
      for (int c = 0; c < 4; c++) {
        mix(q(tf->uv[c][0]));
        mix(q(tf->uv[c][1]));
      }
    }
  }
  for (int count :
       {em->totvert, em->totedge, em->totface, em->totvertsel, em->totedgesel, em->totfacesel}) {
    mix(count);
  }
  return h;
}

/* Each primitive built into the mesh above in each selection mode; the digests are of the
 * meshes the builds made before the builds stopped walking the whole mesh once per row. */
TEST(PrimitiveBuild, AddedToAMeshInEditModeLeavesTheSameMesh)
{
  struct Case {
    const char *name;
    int type, selectmode, tot, seg, subdiv;
    float dia, depth;
    int ext, fill;
    int verts, edges, faces;
    uint64_t digest;
  };
  const int V = SCE_SELECT_VERTEX, E = SCE_SELECT_EDGE, F = SCE_SELECT_FACE;
  /* One build in a given selection mode, whose digest it leaves. */
  auto in_mode = [](Case build, const char *name, int selectmode, uint64_t digest) {
    build.name = name;
    build.selectmode = selectmode;
    build.digest = digest;
    return build;
  };
  const Case grid = {"", PRIM_GRID, 0, 4, 3, 0, 1.0f, 0.0f, 0, 1, 21, 27, 9, 0};
  const Case uv_sphere = {"", PRIM_UVSPHERE, 0, 5, 6, 0, 1.0f, 0.0f, 0, 0, 35, 64, 33, 0};
  const Case cases[] = {
      in_mode(grid, "grid, vertex mode", V, 0x20e5e1aa1893cb9full),
      in_mode(grid, "grid, edge mode", E, 0xfb368a49799bc81full),
      in_mode(grid, "grid, face mode", F, 0xcbfe617c7b189017ull),
      in_mode(grid, "grid, vertex and face mode", V | F, 0xcbfe617c7b189017ull),
      in_mode(uv_sphere, "uv sphere, vertex mode", V, 0xc1afad57fd1950ddull),
      in_mode(uv_sphere, "uv sphere, edge mode", E, 0xd447a36ca4c51b5dull),
      in_mode(uv_sphere, "uv sphere, face mode", F, 0x349e2c8a9eb80565ull),
      {"plane", PRIM_PLANE, V, 4, 0, 0, float(M_SQRT2), 0.0f, 0, 1, 13, 14, 4,
       0xf307caaf7c3668e1ull},
      {"cube", PRIM_CUBE, V, 4, 0, 0, float(M_SQRT2), 1.0f, 1, 1, 17, 22, 9, 0x1d92cfddbb938c25ull},
      {"circle", PRIM_CIRCLE, V, 8, 0, 0, 1.0f, 0.0f, 0, 0, 17, 18, 3, 0x2bb5c1eb33bf83feull},
      {"tube", PRIM_TUBE, V, 8, 0, 0, 1.0f, 1.0f, 1, 1, 27, 50, 27, 0x790f7ef740223511ull},
      {"cone", PRIM_CONE, V, 8, 0, 0, 1.0f, 1.0f, 0, 1, 19, 34, 19, 0x8970e361428d0bf6ull},
      {"monkey", PRIM_MONKEY, V, 0, 0, 2, 0.0f, 0.0f, 0, 0, 516, 1010, 503, 0xf0042cf5410bef53ull},
  };
  /* Turned a little about z and moved, so that the matrix shows in every coordinate. */
  float mat[4][4];
  QVI_m4_identity(mat);
  const float angle = 0.5f;
  mat[0][0] = mat[1][1] = std::cos(angle);
  mat[0][1] = std::sin(angle);
  mat[1][0] = -std::sin(angle);
  mat[3][0] = 0.25f;
  mat[3][2] = -0.5f;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MeshInEditMode e(c.selectmode);
    EM_primitive_build(&e.ob, c.type, mat, c.tot, c.seg, c.subdiv, c.dia, c.depth, c.ext, c.fill);
    EXPECT_EQ(QVI_list_count(&e.m.em->verts), c.verts);
    EXPECT_EQ(QVI_list_count(&e.m.em->edges), c.edges);
    EXPECT_EQ(QVI_list_count(&e.m.em->faces), c.faces);
    EXPECT_EQ(mesh_digest(e.m.em, MeshInEditMode::own_verts), c.digest);
    int unfound = 0;
    for (auto *eed = static_cast<EditMeshEdge *>(e.m.em->edges.first); eed; eed = eed->next) {
      unfound += EM_edge_lookup(e.m.em, eed->v1, eed->v2) != eed;
    }
    EXPECT_EQ(unfound, 0) << "every edge, old or new, is found by its ends";
  }
}

} // namespace
