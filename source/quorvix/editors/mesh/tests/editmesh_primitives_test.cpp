#include "ED_mesh.h"
#include "EM_editmesh.h"

#include "editmesh_test_fixture.h"
#include "heap_layout_fixture.h"

#include "QKE_customdata.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <unordered_map>
#include <vector>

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
     * the order the ends were made in); the weld re-ends some of a primitive's edges in the order
     * of their old ends, which the builds these digests come from took by address, so those
     * count as pairs. */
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

/* The same things whatever order the elements come in: each vertex stands for its position, a
 * face's corners start at the least of theirs (the winding and the UVs turned along) and the
 * records of each kind are sorted. */
uint64_t shape_digest(const EditMesh *em, int own_verts)
{
  using Record = std::vector<int64_t>;
  auto q = [](float v) { return int64_t(std::lround(double(v) * 10000.0)); };
  std::unordered_map<const void *, Record> key;
  std::unordered_map<const void *, int> index;
  std::vector<Record> verts, edges, faces;
  for (auto *eve = static_cast<const EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    index[eve] = int(verts.size());
    key[eve] = {q(eve->co[0]), q(eve->co[1]), q(eve->co[2])};
    verts.push_back(key[eve]);
    verts.back().push_back(eve->select);
  }
  for (auto *eed = static_cast<const EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    const EditMeshVert *a = eed->dir ? eed->v2 : eed->v1, *b = eed->dir ? eed->v1 : eed->v2;
    if ((index.at(a) >= own_verts || index.at(b) >= own_verts) && key.at(b) < key.at(a)) {
      std::swap(a, b);
    }
    Record r = key.at(a);
    r.insert(r.end(), key.at(b).begin(), key.at(b).end());
    r.insert(r.end(), {eed->select, eed->fgon_index, eed->hide});
    edges.push_back(r);
  }
  for (auto *efa = static_cast<const EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    const EditMeshVert *corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    const int n = efa->v4 ? 4 : 3;
    int start = 0;
    for (int c = 1; c < n; c++) {
      start = key.at(corners[c]) < key.at(corners[start]) ? c : start;
    }
    const auto *tf = static_cast<const MTFace *>(
        CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
    Record r;
    for (int i = 0; i < n; i++) {
      const int c = (start + i) % n;
      r.insert(r.end(), key.at(corners[c]).begin(), key.at(corners[c]).end());
      if (tf) {
        r.insert(r.end(), {q(tf->uv[c][0]), q(tf->uv[c][1])});
      }
    }
    r.insert(r.end(), {efa->select, efa->mat_nr});
    faces.push_back(r);
  }
  uint64_t h = 1469598103934665603ull;
  for (std::vector<Record> *records : {&verts, &edges, &faces}) {
    std::sort(records->begin(), records->end());
    for (const Record &r : *records) {
      for (int64_t v : r) {
        for (int i = 0; i < 8; i++) {
          h = (h ^ uint64_t((v >> (8 * i)) & 0xff)) * 1099511628211ull;
        }
      }
      h = (h ^ 0xff) * 1099511628211ull;
    }
  }
  return h;
}

/* Each primitive built into the mesh above in each selection mode; the digests are of the
 * meshes the builds made before they stopped walking the whole mesh once per row or level. The
 * ico sphere's element order followed the records' addresses then: its digests are of the order
 * it has now, its shapes those of the old builds' meshes. */
TEST(PrimitiveBuild, AddedToAMeshInEditModeLeavesTheSameMesh)
{
  struct Case {
    const char *name;
    int type, selectmode, tot, seg, subdiv;
    float dia, depth;
    int ext, fill;
    int verts, edges, faces;
    uint64_t digest;
    uint64_t shape = 0; /* the shape digest, where the order is not the old builds' */
  };
  const int V = SCE_SELECT_VERTEX, E = SCE_SELECT_EDGE, F = SCE_SELECT_FACE;
  /* One build in a given selection mode, whose digest it leaves. */
  auto in_mode = [](Case build, const char *name, int selectmode, uint64_t digest,
                    uint64_t shape = 0) {
    build.name = name;
    build.selectmode = selectmode;
    build.digest = digest;
    build.shape = shape;
    return build;
  };
  const Case grid = {"", PRIM_GRID, 0, 4, 3, 0, 1.0f, 0.0f, 0, 1, 21, 27, 9, 0};
  const Case uv_sphere = {"", PRIM_UVSPHERE, 0, 5, 6, 0, 1.0f, 0.0f, 0, 0, 35, 64, 33, 0};
  const Case ico_sphere = {"", PRIM_ICOSPHERE, 0, 0, 0, 3, 1.0f, 0.0f, 0, 0, 171, 490, 323, 0};
  const Case cases[] = {
      in_mode(grid, "grid, vertex mode", V, 0x20e5e1aa1893cb9full),
      in_mode(grid, "grid, edge mode", E, 0xfb368a49799bc81full),
      in_mode(grid, "grid, face mode", F, 0xcbfe617c7b189017ull),
      in_mode(grid, "grid, vertex and face mode", V | F, 0xcbfe617c7b189017ull),
      in_mode(uv_sphere, "uv sphere, vertex mode", V, 0xc1afad57fd1950ddull),
      in_mode(uv_sphere, "uv sphere, edge mode", E, 0xd447a36ca4c51b5dull),
      in_mode(uv_sphere, "uv sphere, face mode", F, 0x349e2c8a9eb80565ull),
      {"ico sphere, no subdivision", PRIM_ICOSPHERE, V, 0, 0, 1, 1.0f, 0.0f, 0, 0, 21, 40, 23,
       0x2bb058b8e5560f2cull},
      in_mode(ico_sphere, "ico sphere, vertex mode", V, 0x2e0ef1f34cf6043aull,
              0x196070bccfe180b8ull),
      in_mode(ico_sphere, "ico sphere, edge mode", E, 0x2e0ef1f34cf6043aull, 0x196070bccfe180b8ull),
      in_mode(ico_sphere, "ico sphere, face mode", F, 0x2a097d555c618542ull, 0x196070bccfe180b8ull),
      in_mode(ico_sphere, "ico sphere, vertex and face mode", V | F, 0x2a097d555c618542ull,
              0x196070bccfe180b8ull),
      {"ico sphere, three passes", PRIM_ICOSPHERE, V, 0, 0, 4, 1.0f, 0.0f, 0, 0, 651, 1930, 1283,
       0xee2dbfc7769d3b88ull, 0x2a66ce556651cb50ull},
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
    if (c.shape) {
      EXPECT_EQ(shape_digest(e.m.em, MeshInEditMode::own_verts), c.shape);
    }
    int unfound = 0;
    for (auto *eed = static_cast<EditMeshEdge *>(e.m.em->edges.first); eed; eed = eed->next) {
      unfound += EM_edge_lookup(e.m.em, eed->v1, eed->v2) != eed;
    }
    EXPECT_EQ(unfound, 0) << "every edge, old or new, is found by its ends";
  }
}

/* A mesh whose edge table was dropped (as tools do before making it again) gets one holding
 * every edge, its own and the primitive's, from a build that sets its elements aside. */
TEST(PrimitiveBuild, IntoAMeshWithoutAnEdgeTableFindsEveryEdge)
{
  for (int type : {PRIM_GRID, PRIM_ICOSPHERE}) {
    SCOPED_TRACE(type);
    MeshInEditMode e(SCE_SELECT_VERTEX);
    em_edge_hash_drop(e.m.em);
    float mat[4][4];
    QVI_m4_identity(mat);
    EM_primitive_build(&e.ob, type, mat, 4, 3, 3, 1.0f, 0.0f, 0, 1);
    int edges = 0, unfound = 0;
    for (auto *eed = static_cast<EditMeshEdge *>(e.m.em->edges.first); eed; eed = eed->next) {
      edges++;
      unfound += EM_edge_lookup(e.m.em, eed->v1, eed->v2) != eed;
    }
    EXPECT_GT(edges, 10);
    EXPECT_EQ(unfound, 0);
  }
}

/* A subdivision of the sphere brings the hidden state of the mesh's own edges in step with their
 * faces, as it always did: an edge only a visible face uses is shown, the edges of a hidden face
 * are hidden. A sphere without subdivision leaves them. */
TEST(PrimitiveBuild, IcoSphereSubdivisionPutsHiddenEdgesInStepWithTheirFaces)
{
  for (int subdiv : {1, 2}) {
    SCOPED_TRACE(subdiv);
    MeshInEditMode e(SCE_SELECT_VERTEX);
    auto *shown = static_cast<EditMeshFace *>(e.m.em->faces.first);
    auto *hidden = static_cast<EditMeshFace *>(e.m.em->faces.last);
    shown->e1->hide |= EM_EDGE_HIDDEN;
    hidden->hide = 1;
    float mat[4][4];
    QVI_m4_identity(mat);
    EM_primitive_build(&e.ob, PRIM_ICOSPHERE, mat, 0, 0, subdiv, 1.0f, 0.0f, 0, 0);
    EXPECT_EQ(shown->e1->hide & EM_EDGE_HIDDEN, subdiv > 1 ? 0 : EM_EDGE_HIDDEN);
    EXPECT_EQ(hidden->e1->hide & EM_EDGE_HIDDEN, subdiv > 1 ? EM_EDGE_HIDDEN : 0);
  }
}

/* An ico sphere's elements in list order: each vertex's exact position and selection, each
 * edge's ends in the order it was made (the records keep the end made first first) and each
 * face's corners, with their selection. */
struct ElementOrder {
  std::vector<std::array<float, 4>> verts;
  std::vector<std::array<int, 3>> edges;
  std::vector<std::array<int, 5>> faces;

  explicit ElementOrder(const EditMesh *em)
  {
    std::unordered_map<const void *, int> index;
    for (auto *eve = static_cast<const EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      index[eve] = int(verts.size());
      verts.push_back({eve->co[0], eve->co[1], eve->co[2], float(eve->select)});
    }
    for (auto *eed = static_cast<const EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      edges.push_back({index.at(eed->dir ? eed->v2 : eed->v1),
                       index.at(eed->dir ? eed->v1 : eed->v2), eed->select});
    }
    for (auto *efa = static_cast<const EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
      faces.push_back({index.at(efa->v1), index.at(efa->v2), index.at(efa->v3),
                       efa->v4 ? index.at(efa->v4) : -1, efa->select});
    }
  }
};

ElementOrder ico_sphere_order(int subdiv)
{
  MeshInEditMode e(SCE_SELECT_VERTEX);
  float mat[4][4];
  QVI_m4_identity(mat);
  EM_primitive_build(&e.ob, PRIM_ICOSPHERE, mat, 0, 0, subdiv, 1.0f, 0.0f, 0, 0);
  return ElementOrder(e.m.em);
}

/* The same sphere, element for element, in other memory states of the same process. */
TEST(PrimitiveBuild, IcoSphereElementOrderFollowsOnlyItsInputs)
{
  for (int subdiv : {2, 3, 4}) {
    const ElementOrder first = ico_sphere_order(subdiv);
    for (FreeOrder order :
         {FreeOrder::LOWEST_FIRST, FreeOrder::HIGHEST_FIRST, FreeOrder::SHUFFLED}) {
      SCOPED_TRACE(testing::Message()
                   << "subdivisions " << subdiv << ", freed " << free_order_name(order));
      const HeapLaidOut layout(sizeof(EditMeshVert), order, unsigned(subdiv));
      const ElementOrder again = ico_sphere_order(subdiv);
      EXPECT_TRUE(again.verts == first.verts) << "vertices in another order";
      EXPECT_TRUE(again.edges == first.edges) << "edges in another order";
      EXPECT_TRUE(again.faces == first.faces) << "faces in another order";
    }
  }
}

} // namespace
