#include "EM_editmesh.h"

#include "editmesh_records_fixture.h"

#include "ED_editmesh_index.h"
#include "ED_mesh.h"
#include "ED_space_api.h"
#include "QVI_listbase.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

/* A mesh object whose stored vertices, edges and faces the test gives; the tables are dropped
 * after every test so none outlives the mesh it was built for. */
struct StoredMesh {
  Mesh me{};
  Object ob{};
  std::vector<MVert> mvert;
  std::vector<MEdge> medge;
  std::vector<MFace> mface;

  StoredMesh()
  {
    ob.type = OB_MESH;
    ob.data = &me;
  }
  ~StoredMesh() { ED_mesh_mirror_end(); }
  int vert(float x, float y, float z)
  {
    MVert v{};
    v.co[0] = x;
    v.co[1] = y;
    v.co[2] = z;
    mvert.push_back(v);
    sync();
    return int(mvert.size()) - 1;
  }
  void edge(int a, int b)
  {
    MEdge e{};
    e.v1 = a;
    e.v2 = b;
    medge.push_back(e);
    sync();
  }
  void face(int a, int b, int c, int d = 0)
  {
    MFace f{};
    f.v1 = a;
    f.v2 = b;
    f.v3 = c;
    f.v4 = d;
    mface.push_back(f);
    sync();
  }
  void sync()
  {
    me.mvert = mvert.data();
    me.totvert = int(mvert.size());
    me.medge = medge.data();
    me.totedge = int(medge.size());
    me.mface = mface.data();
    me.totface = int(mface.size());
  }
};

/* An object whose mesh is in edit mode with the given edit mesh. */
struct EditObject {
  EditMeshRecords m;
  Mesh me{};
  Object ob{};
  EditObject()
  {
    ob.type = OB_MESH;
    ob.data = &me;
    ob.mode = 1;
    me.edit_mesh = &m.em;
  }
  ~EditObject() { ED_mesh_mirror_end(); }
};

static intptr_t lookup(StoredMesh &s, float x, float y, float z)
{
  const float co[3] = {x, y, z};
  return ED_mesh_mirror_spatial_table(&s.ob, nullptr, co, 'u');
}

TEST(MirrorSpatial, PartnersMatchWithinTheTolerance)
{
  struct Case {
    const char *name;
    float other[3];
    int partner;
  };
  const Case cases[] = {
      {"0.00001 off in y pairs", {-0.5f, 0.00001f, 0.0f}, 1},
      {"0.00003 off in y does not", {-0.5f, 0.00003f, 0.0f}, -1},
      {"0.00003 off in z does not", {-0.5f, 0.0f, -0.00003f}, -1},
      {"0.00001 off in x pairs", {-0.50001f, 0.0f, 0.0f}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StoredMesh s;
    s.vert(0.5f, 0.0f, 0.0f);
    s.vert(c.other[0], c.other[1], c.other[2]);
    s.vert(3.0f, 2.0f, 1.0f);
    EXPECT_EQ(ED_mesh_mirror_vertex_index(&s.ob, 0), c.partner);
    EXPECT_EQ(ED_mesh_mirror_vertex_index(&s.ob, 1), c.partner == -1 ? -1 : 0);
    EXPECT_EQ(ED_mesh_mirror_vertex_index(&s.ob, 2), -1);
    EXPECT_EQ(ED_mesh_mirror_vertex_index(&s.ob, 3), -1) << "past the vertices";
  }
}

TEST(MirrorSpatial, EditVerticesPairThroughTheirRecords)
{
  EditObject e;
  EditMeshVert *right = e.m.vert(0.5f, 0.0f, 0.0f);
  EditMeshVert *left = e.m.vert(-0.5f, 0.00001f, 0.0f);
  EditMeshVert *far = e.m.vert(-0.5f, 0.00003f, 1.0f);
  EditMeshVert *plane = e.m.vert(0.0f, 1.0f, 0.0f);
  ED_mesh_hooks_install();
  ASSERT_NE(EM_mesh_edit_hooks.mirror_vert_get, nullptr);
  EXPECT_EQ(EM_mesh_edit_hooks.mirror_vert_get(&e.ob, &e.m.em, right, right->co, 0), left)
      << "the 3D view's way in";
  EXPECT_EQ(ED_editmesh_mirror_vert(&e.ob, &e.m.em, right, right->co, 0), left);
  EXPECT_EQ(ED_editmesh_mirror_vert(&e.ob, &e.m.em, left, left->co, 1), right);
  EXPECT_EQ(ED_editmesh_mirror_vert(&e.ob, &e.m.em, far, far->co, 2), nullptr);
  EXPECT_EQ(ED_editmesh_mirror_vert(&e.ob, &e.m.em, plane, plane->co, 3), plane);
  const float inf[3] = {std::numeric_limits<float>::infinity(), 0, 0};
  EXPECT_EQ(editmesh_mirror_vert_spatial(inf, &e.ob, &e.m.em), nullptr);
}

/* The grid keeps vertex addresses: a released partner must never be handed back (or read). */
TEST(MirrorSpatial, ReleasingAVertexDropsTheTables)
{
  EditObject e;
  EditMeshVert *right = e.m.vert(0.5f, 0.0f, 0.0f);
  EditMeshVert *left = e.m.vert(-0.5f, 0.0f, 0.0f);
  ASSERT_EQ(ED_editmesh_mirror_vert(&e.ob, &e.m.em, right, right->co, 0), left);
  QVI_list_unlink(&e.m.em.verts, left);
  EM_vert_release(&e.m.em, left);
  EXPECT_EQ(ED_editmesh_mirror_vert(&e.ob, &e.m.em, right, right->co, 0), nullptr);
}

TEST(MirrorSpatial, AGridOfTheOtherKindOfSourceFindsNothing)
{
  EditObject e;
  e.m.vert(0.5f, 0.0f, 0.0f);
  EditMeshVert *left = e.m.vert(-0.5f, 0.0f, 0.0f);
  std::vector<MVert> stored(1);
  stored[0].co[0] = 0.5f;
  e.me.mvert = stored.data();
  e.me.totvert = 1;
  const float query[3] = {-0.5f, 0.0f, 0.0f};
  ED_mesh_mirror_spatial_table(&e.ob, nullptr, nullptr, 's');
  EXPECT_EQ(ED_mesh_mirror_spatial_table(&e.ob, &e.m.em, query, 'u'), -1)
      << "built from stored vertices, looked up as edit vertices";
  ED_mesh_mirror_spatial_table(&e.ob, &e.m.em, nullptr, 's');
  EXPECT_EQ(ED_mesh_mirror_spatial_table(&e.ob, &e.m.em, query, 'u'),
            reinterpret_cast<intptr_t>(left));
  EXPECT_EQ(ED_mesh_mirror_spatial_table(&e.ob, nullptr, query, 'u'), -1);
}

TEST(MirrorSpatial, NonFiniteVerticesAreNeverFiled)
{
  StoredMesh s;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  s.vert(1.0f, 0.0f, 0.0f);
  s.vert(nan, 0.0f, 0.0f);
  s.vert(-1.0f, 0.0f, 0.0f);
  s.vert(0.0f, std::numeric_limits<float>::infinity(), 0.0f);
  EXPECT_EQ(ED_mesh_mirror_vertex_index(&s.ob, 0), 2) << "the grid still spans the finite ones";
  EXPECT_EQ(ED_mesh_mirror_vertex_index(&s.ob, 1), -1);
  EXPECT_EQ(ED_mesh_mirror_vertex_index(&s.ob, 3), -1);
}

TEST(MirrorSpatial, HugeCoordinatesWhoseSpanOverflowsPair)
{
  StoredMesh s;
  s.vert(3e38f, 1e38f, 0.0f);
  s.vert(-3e38f, 1e38f, 0.0f);
  s.vert(0.0f, -3e38f, 3e38f);
  s.vert(1.0f, 1.0f, 1.0f);
  EXPECT_EQ(ED_mesh_mirror_vertex_index(&s.ob, 0), 1);
  EXPECT_EQ(ED_mesh_mirror_vertex_index(&s.ob, 1), 0);
  EXPECT_EQ(ED_mesh_mirror_vertex_index(&s.ob, 2), 2) << "on the plane";
  EXPECT_EQ(ED_mesh_mirror_vertex_index(&s.ob, 3), -1);
}

/* Corners (-1, -1, -1) and (1, 1, 1) make every cell 2.00004 / 8 wide, starting at -1.00002. A
 * vertex a hair below or above each inner cell face, along each axis, is found from query
 * points on both sides of that face. */
TEST(MirrorSpatial, AVertexOnACellFaceIsFoundFromEitherSide)
{
  const float offset = -1.0f - 0.00002f;
  const float cell = (2.0f + 0.00004f) / 8.0f;
  for (int axis = 0; axis < 3; axis++) {
    for (int face = 1; face < 8; face++) {
      for (const float hair : {-0.000005f, 0.000005f}) {
        SCOPED_TRACE(testing::Message() << "axis " << axis << ", face " << face << ", "
                                        << (hair < 0 ? "below" : "above"));
        StoredMesh s;
        s.vert(-1, -1, -1);
        s.vert(1, 1, 1);
        float p[3] = {0.3f, 0.3f, 0.3f};
        p[axis] = offset + (float(face) + hair) * cell;
        const int v = s.vert(p[0], p[1], p[2]);
        for (const float side : {-0.00001f, 0.00001f}) {
          float q[3] = {p[0], p[1], p[2]};
          q[axis] = offset + float(face) * cell + side;
          EXPECT_EQ(lookup(s, q[0], q[1], q[2]), v) << "query " << side;
        }
      }
    }
  }
}

TEST(MirrorSpatial, FlatMeshZCellIsTheToleranceSpanOverEight)
{
  /* All z are 0: the z cells are 0.00004 / 8 wide from -0.00002, so z = 0 lies on the face
   * between cells 3 and 4 and cell 4 ends at z = 0.000005. */
  struct Case {
    const char *name;
    float z;
    bool found;
  };
  const Case cases[] = {
      {"on the vertex", 0.0f, true},
      {"inside cell 4", 0.0000045f, true},
      {"inside cell 3", -0.0000045f, true},
      {"past cell 4, within the tolerance", 0.0000055f, false},
      {"below cell 3, within the tolerance", -0.0000055f, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StoredMesh s;
    s.vert(-1, -1, 0);
    s.vert(1, 1, 0);
    const int v = s.vert(0.3f, 0.3f, 0);
    EXPECT_EQ(lookup(s, 0.3f, 0.3f, c.z), c.found ? v : -1);
  }
}

/* Several vertices within the tolerance of the query: the one filed first answers, wherever
 * the others lie. The corners make the cells 0.250005 wide from -1.00002 in x and y and
 * 0.312505 in z, so the query lies well inside one cell; z = 0 has candidates on both signs. */
TEST(MirrorSpatial, AmongSeveralMatchesTheFirstFiledAnswers)
{
  struct Case {
    const char *name;
    std::vector<std::array<float, 3>> candidates; /* filed in this order after the corners */
    int answer;                                   /* index into candidates, -1 none */
  };
  const Case cases[] = {
      {"two at the same place", {{-0.6f, 0.1f, 0.0f}, {-0.6f, 0.1f, 0.0f}}, 0},
      {"the later one lower in z", {{-0.6f, 0.1f, 0.000015f}, {-0.6f, 0.1f, -0.000015f}}, 0},
      {"the later one higher in z", {{-0.6f, 0.1f, -0.000015f}, {-0.6f, 0.1f, 0.000015f}}, 0},
      {"the later one lower in x", {{-0.599985f, 0.1f, 0.0f}, {-0.600015f, 0.1f, 0.0f}}, 0},
      {"the later one exact", {{-0.6f, 0.100015f, -0.000015f}, {-0.6f, 0.1f, 0.0f}}, 0},
      {"the first too far", {{-0.6f, 0.1f, -0.00003f}, {-0.6f, 0.099985f, 0.000015f}}, 1},
      {"three, lowest last",
       {{-0.6f, 0.1f, 0.000015f}, {-0.6f, 0.1f, 0.0f}, {-0.6f, 0.1f, -0.000015f}},
       0},
      {"all too far", {{-0.60003f, 0.1f, 0.0f}, {-0.6f, 0.1f, 0.00003f}}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StoredMesh s;
    s.vert(-1, -1, -1);
    s.vert(1, 1, 1.5f);
    for (const auto &p : c.candidates) {
      s.vert(p[0], p[1], p[2]);
    }
    EXPECT_EQ(lookup(s, -0.6f, 0.1f, 0.0f), c.answer == -1 ? -1 : 2 + c.answer);
    ED_mesh_mirror_end();
  }
}

/* Clumps of vertices a few hundred-thousandths apart, one near the middle of each of a spread
 * of cells (so no cell face is near), queried around their centres: every query finds the
 * first vertex within the tolerance of it on all three axes. */
TEST(MirrorSpatial, ClumpsCloserThanTheToleranceAnswerTheFirstFiledMatch)
{
  StoredMesh s;
  s.vert(-1, -1, -1);
  s.vert(1, 1, 1);
  const float offset = -1.00002f, cell = 0.250005f, step = 0.00001f;
  unsigned int seed = 12345u;
  auto jitter = [&seed, step]() {
    seed = seed * 1103515245u + 12345u;
    return float(int((seed >> 16) % 7u) - 3) * step; /* -0.00003 .. 0.00003 */
  };
  std::vector<std::array<float, 3>> centres;
  for (int i = 0; i < 16; i++) {
    const int cells[3] = {i % 8, (i * 3) % 8, (i * 5) % 8};
    std::array<float, 3> c{};
    for (int k = 0; k < 3; k++) {
      c[size_t(k)] = offset + (float(cells[k]) + 0.5f) * cell;
    }
    centres.push_back(c);
  }
  for (int round = 0; round < 4; round++) {
    for (const auto &c : centres) {
      s.vert(c[0] + jitter(), c[1] + jitter(), c[2] + jitter());
    }
  }
  for (const auto &c : centres) {
    for (int q = 0; q < 8; q++) {
      const float query[3] = {c[0] + jitter(), c[1] + jitter(), c[2] + jitter()};
      int expected = -1;
      for (int v = 0; v < int(s.mvert.size()) && expected == -1; v++) {
        const float *co = s.mvert[size_t(v)].co;
        if (std::fabs(co[0] - query[0]) < 0.00002f && std::fabs(co[1] - query[1]) < 0.00002f &&
            std::fabs(co[2] - query[2]) < 0.00002f)
        {
          expected = v;
        }
      }
      EXPECT_EQ(lookup(s, query[0], query[1], query[2]), expected)
          << query[0] << " " << query[1] << " " << query[2];
    }
  }
}

TEST(MirrorSpatial, EndingTheLookupsDropsTheGridOfTheLastMesh)
{
  ED_mesh_hooks_install();
  ASSERT_NE(ED_editor_hooks.mesh_mirror_end, nullptr);
  StoredMesh a, b;
  a.vert(1, 0, 0);
  a.vert(-1, 0, 0);
  b.vert(7, 0, 0);
  b.vert(3, 0, 0);
  b.vert(-7, 0, 0);
  EXPECT_EQ(ED_mesh_mirror_vertex_index(&a.ob, 0), 1);
  EXPECT_EQ(ED_mesh_mirror_vertex_index(&b.ob, 0), -1) << "the grid still holds a";
  ED_editor_hooks.mesh_mirror_end();
  EXPECT_EQ(ED_mesh_mirror_vertex_index(&b.ob, 0), 2);
}

/* A path a - b - c - d: the ends share a signature, so do the middle vertices. */
/* A path: its ends share a signature, and so does each pair of vertices as far from them; the
 * middle vertex of an odd path shares its own with none. On the long paths the sums pass 32 bits
 * and the distinct signatures keep rising for about half the length of passes. */
TEST(MirrorTopology, SignaturesSharedByExactlyTwoPair)
{
  for (const int length : {4, 61, 200}) {
    SCOPED_TRACE(length);
    StoredMesh s;
    s.me.editflag = ME_EDIT_MIRROR_TOPO;
    for (int i = 0; i < length; i++) {
      s.vert(float(i), float(i * i), 0);
    }
    for (int i = 0; i + 1 < length; i++) {
      s.edge(i, i + 1);
    }
    for (int i = 0; i < length; i++) {
      const int mirror = length - 1 - i;
      EXPECT_EQ(ED_mesh_mirror_vertex_index(&s.ob, i), mirror == i ? -1 : mirror) << i;
    }
    ED_mesh_mirror_end();
  }
}

TEST(MirrorTopology, CubeCornersShareOneSignatureAndPairNone)
{
  StoredMesh s;
  s.me.editflag = ME_EDIT_MIRROR_TOPO;
  for (int i = 0; i < 8; i++) {
    s.vert(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
  }
  for (int i = 0; i < 8; i++) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      if (!(i & bit)) {
        s.edge(i, i | bit);
      }
    }
  }
  s.edge(0, 9) /* an edge naming a vertex past the mesh is left out */;
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(ED_mesh_mirror_vertex_index(&s.ob, i), -1) << i;
  }
  StoredMesh empty;
  EXPECT_EQ(ED_mesh_mirror_topology_table(&empty.ob, 's'), -1) << "no vertices, no table";
}

TEST(MirrorTopology, EditMeshPartnersAndTheirTmpWordsSurvive)
{
  EditObject e;
  e.me.editflag = ME_EDIT_MIRROR_TOPO;
  EditMeshVert *v[4];
  for (int i = 0; i < 4; i++) {
    v[i] = e.m.vert(float(i), float(i * i), 0);
    v[i]->tmp.l = 100 + i;
  }
  e.m.edge(v[0], v[1]);
  e.m.edge(v[1], v[2]);
  e.m.edge(v[2], v[3]);
  EXPECT_EQ(ED_editmesh_mirror_vert(&e.ob, &e.m.em, v[0], v[0]->co, 0), v[3]);
  EXPECT_EQ(ED_editmesh_mirror_vert(&e.ob, &e.m.em, v[2], v[2]->co, 2), v[1]);
  EXPECT_EQ(ED_editmesh_mirror_vert(&e.ob, &e.m.em, v[2], v[2]->co, -1), nullptr);
  EXPECT_EQ(ED_editmesh_mirror_vert(&e.ob, &e.m.em, v[0], v[0]->co, 2), v[3])
      << "an index that is not the vertex's position: the position is counted";
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(v[i]->tmp.l, 100 + i);
  }
  e.me.totvert = 4;
  EXPECT_EQ(ED_mesh_mirror_vertex_index(&e.ob, 0), -1) << "the table holds edit vertices";
}

TEST(MirrorTopology, UseRebuildsWhenTheCountOrModeChanges)
{
  EditObject e;
  e.me.editflag = ME_EDIT_MIRROR_TOPO;
  EditMeshVert *v[5];
  for (int i = 0; i < 4; i++) {
    v[i] = e.m.vert(float(i), 0, 0);
  }
  e.m.edge(v[0], v[1]);
  e.m.edge(v[1], v[2]);
  e.m.edge(v[2], v[3]);
  EXPECT_EQ(ED_editmesh_mirror_vert(&e.ob, &e.m.em, v[1], nullptr, 1), v[2]) << "a path";
  /* With 0 - 2 joined, 0 and 1 look alike. */
  e.m.edge(v[0], v[2]);
  EXPECT_EQ(ED_editmesh_mirror_vert(&e.ob, &e.m.em, v[1], nullptr, 1), v[2])
      << "same count and mode: the cached table";
  e.ob.mode = 0;
  EXPECT_EQ(ED_editmesh_mirror_vert(&e.ob, &e.m.em, v[1], nullptr, 1), v[0]) << "mode changed";
  /* A leaf on 1 makes 1 and 2 alike again. */
  v[4] = e.m.vert(9, 0, 0);
  e.m.edge(v[1], v[4]);
  EXPECT_EQ(ED_editmesh_mirror_vert(&e.ob, &e.m.em, v[1], nullptr, 1), v[2]) << "count changed";
}

TEST(MirrorFaces, MirroredFacesAndTheirRotations)
{
  StoredMesh s;
  /* Left quad 0..3 and right quad 4..7 are mirrors: i and i + 4. */
  for (const float x : {-1.0f, 1.0f}) {
    s.vert(x, 0, 0);
    s.vert(x, 1, 0);
    s.vert(2 * x, 1, 0);
    s.vert(2 * x, 0, 0);
  }
  s.face(0, 3, 2, 1);
  s.face(5, 6, 7, 4); /* mirrored it ends in vertex 0, so it is looked up turned */
  const int l = s.vert(-1, 5, 0), r = s.vert(1, 5, 0), t = s.vert(0, 6, 0);
  s.face(l, r, t);
  s.face(2, 3, 9); /* no mirror */
  int *mirror = ED_mesh_mirror_faces(&s.ob, nullptr);
  ASSERT_NE(mirror, nullptr);
  struct Row {
    int face, index, rotation;
  };
  const Row rows[] = {{0, 1, 1}, {1, 0, 3}, {2, 2, 2}, {3, -1, 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.face);
    EXPECT_EQ(mirror[row.face * 2], row.index);
    if (row.index != -1) {
      EXPECT_EQ(mirror[row.face * 2 + 1], row.rotation);
    }
  }
  MEM_free_block(mirror);
}

struct MirrorSelect : testing::Test {
  EditObject e;
  EditMeshVert *right, *left, *plane, *lone;
  void SetUp() override
  {
    right = e.m.vert(1, 0, 0);
    left = e.m.vert(-1, 0, 0);
    plane = e.m.vert(0, 1, 0);
    lone = e.m.vert(2, 2, 0);
  }
};

TEST_F(MirrorSelect, PairsPointAtEachOther)
{
  lone->tmp.v = right;
  EM_mirror_pairs_build(&e.ob, &e.m.em);
  EXPECT_EQ(right->tmp.v, left);
  EXPECT_EQ(left->tmp.v, right);
  EXPECT_EQ(plane->tmp.v, plane);
  EXPECT_EQ(lone->tmp.v, nullptr);
}

TEST_F(MirrorSelect, SelectionMovesOrExtendsAcrossThePlane)
{
  struct Case {
    const char *name;
    int extend;
    unsigned char right, left, plane;
  };
  const Case cases[] = {
      {"moved", 0, 0, EM_SELECT, EM_SELECT},
      {"extended", 1, EM_SELECT, EM_SELECT, EM_SELECT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    right->select = plane->select = EM_SELECT;
    left->select = 0;
    EM_select_mirrored(&e.ob, &e.m.em, c.extend);
    EXPECT_EQ(right->select, c.right);
    EXPECT_EQ(left->select, c.left);
    EXPECT_EQ(plane->select, c.plane) << "a vertex on the plane stays selected";
    EXPECT_EQ(lone->select, 0);
  }
}
