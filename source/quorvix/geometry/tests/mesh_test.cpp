/*
 * Checks the mesh functions against small hand-made meshes whose results can be worked out on
 * paper, from the corner order of one face to whole data blocks. Table-driven tests walk an array
 * of cases and name the failing row through SCOPED_TRACE. Plain tests work on bare arrays and free
 * the blocks that the calls hand back, while fixture tests create data blocks in the main
 * database, which the fixture's teardown destroys. Where a test links data by writing a pointer
 * directly, it also sets the user count by hand, since the later count checks depend on it. Layers
 * added after a mesh was built are followed by a pointer refresh before the mesh's direct layer
 * pointers are read.
 */
#include "QKE_mesh.h"

#include "QKE_customdata.h"
#include "QKE_key.h"

#include "QKE_id.h"
#include "QKE_material.h"
#include "QKE_object.h"
#include "QKE_object_bounds.h"
#include "image_types.h"
#include "key_types.h"
#include "material_types.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "mesh_fixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

/* ---- The face corner rule ---- */

struct ReorderCase {
  const char *name;
  std::array<int, 4> face;
  // Corner count passed in, 3 or 4. It has to be given separately because a 0 in the fourth place
  // can mean either "triangle" or vertex 0.
  int nr;
  std::array<int, 4> expected;
  int expected_nr;
  // Tells where the UVs and colours of each corner must come from. Only the first expected_nr
  // entries are compared, so the fourth is filler for a triangle.
  std::array<int, 4> corner_source; /* new corner j holds old corner corner_source[j] */
};

// A zero in the last used corner would read as a shorter face, so the function reorders until
// vertex 0 is out of the way. Triangle (5, 7, 0) rotates to (7, 0, 5), and quad (3, 4, 0, 6) swaps
// halves to (0, 6, 3, 4); both keep the winding. A repeated corner turns a quad into a triangle
// instead. In that case the vertex numbers close up but the layers stay: vertex 9 moves from
// corner 3 to corner 2, while corner 2 keeps its own UV.
const ReorderCase reorder_cases[] = {
    {"vertex 0 last in a triangle rotates", {5, 7, 0, 0}, 3, {7, 0, 5, 0}, 3, {1, 2, 0, 3}},
    {"repeated third corner of a quad", {0, 4, 4, 9}, 4, {0, 4, 9, 0}, 3, {0, 1, 2, 3}},
    {"vertex 0 last in a quad swaps halves", {3, 4, 5, 0}, 4, {5, 0, 3, 4}, 4, {2, 3, 0, 1}},
    {"vertex 0 third in a quad swaps halves", {3, 4, 0, 6}, 4, {0, 6, 3, 4}, 4, {2, 3, 0, 1}},
    {"repeated last corner", {1, 2, 3, 3}, 4, {1, 2, 3, 0}, 3, {0, 1, 2, 3}},
    {"repeated first corner", {2, 2, 3, 4}, 4, {2, 3, 4, 0}, 3, {0, 1, 2, 3}},
    {"valid triangle unchanged", {1, 2, 3, 0}, 3, {1, 2, 3, 0}, 3, {0, 1, 2, 3}},
    {"valid quad with vertex 0 first unchanged", {0, 1, 2, 3}, 4, {0, 1, 2, 3}, 4, {0, 1, 2, 3}},
};

TEST(MeshReorderFace, CornerRuleAndLayerPermutation)
{
  for (const ReorderCase &row : reorder_cases) {
    SCOPED_TRACE(row.name);
    CustomData fdata = {};
    MTFace *tf = static_cast<MTFace *>(
        CustomData_add_layer_of_type(&fdata, CDMTFace, CD_ZEROED, nullptr, 1));
    MCol *col =
        static_cast<MCol *>(CustomData_add_layer_of_type(&fdata, CDMCol, CD_ZEROED, nullptr, 1));
    ASSERT_NE(tf, nullptr);
    ASSERT_NE(col, nullptr);
    // Tag each corner with its own number, in the UV as j and in the red channel as 10 + j, so
    // that a permutation can be read back from the layers afterwards.
    for (int j = 0; j < 4; j++) {
      tf->uv[j][0] = float(j);
      col[j].r = static_cast<unsigned char>(10 + j);
    }

    MFace mf = {};
    mf.v1 = row.face[0];
    mf.v2 = row.face[1];
    mf.v3 = row.face[2];
    mf.v4 = row.face[3];
    EXPECT_EQ(QKE_mesh_reorder_face_indices(&mf, &fdata, 0, row.nr), row.expected_nr);
    EXPECT_EQ(mf.v1, row.expected[0]);
    EXPECT_EQ(mf.v2, row.expected[1]);
    EXPECT_EQ(mf.v3, row.expected[2]);
    EXPECT_EQ(mf.v4, row.expected[3]);
    // Layers of the unused fourth corner of a triangle are left unchecked, as no vertex belongs to
    // them.
    for (int j = 0; j < row.expected_nr; j++) {
      EXPECT_EQ(tf->uv[j][0], float(row.corner_source[size_t(j)])) << "UV corner " << j;
      EXPECT_EQ(col[j].r, 10 + row.corner_source[size_t(j)]) << "colour corner " << j;
    }
    // The set is a local outside any mesh, so its layers must be released here for each row; the 1
    // is the element count they were made with.
    CustomData_release_set(&fdata, 1);
  }
}

/* ---- Edges from faces ---- */

MFace face_of(int v1, int v2, int v3, int v4, int edcode = 0)
{
  // Zeroing first leaves the material number and the flags at 0, so a case differs from another
  // only in its corners and edcode. Pass v4 = 0 for a triangle, and v3 = v4 = 0 for a two-vertex
  // face.
  MFace mf = {};
  mf.v1 = v1;
  mf.v2 = v2;
  mf.v3 = v3;
  mf.v4 = v4;
  mf.edcode = char(edcode);
  return mf;
}

struct EdgeExpect {
  // The order of v1 and v2 matters, as the tests compare both ends exactly. In the rows below flag
  // is 0x22 for a drawn edge and 0 for an undrawn one, with 0x80 added when the edge comes from a
  // two-vertex face.
  int v1, v2, flag;
};

struct EdgesCase {
  const char *name;
  std::vector<MFace> faces;
  // Nonzero makes the edcode bits of the faces decide which sides are drawn; with 0 each side is
  // drawn whatever edcode says.
  int old;
  std::vector<EdgeExpect> edges; /* in output order */
};

// Edges come out sorted by lower vertex, then by higher one. Consecutive vertices are stored low
// to high, as in (1, 2), and others high to low, as in (2, 0) or (3, 1). The last pair with old
// set is an exception: it is drawn without an edcode bit and stays low to high, so face (0, 1, 3)
// ends in (1, 3, 0x22) rather than (3, 1, 0). A side shared by two faces gives one edge, drawn if
// either face draws it.
const EdgesCase edges_cases[] = {
    {"two triangles, shared side drawn by the first face",
     {face_of(0, 1, 2, 0, ME_FACE_V2V3), face_of(1, 3, 2, 0)},
     1,
     {{0, 1, 0}, {2, 0, 0}, {1, 2, 0x22}, {3, 1, 0}, {2, 3, 0x22}}},
    {"two triangles, shared side drawn by the second face",
     {face_of(0, 1, 2, 0), face_of(1, 3, 2, 0, ME_FACE_V3V4)},
     1,
     {{0, 1, 0}, {2, 0, 0}, {1, 2, 0x22}, {3, 1, 0}, {2, 3, 0x22}}},
    {"new faces draw every edge",
     {face_of(0, 1, 2, 0), face_of(1, 3, 2, 0)},
     0,
     {{0, 1, 0x22}, {2, 0, 0x22}, {1, 2, 0x22}, {3, 1, 0x22}, {2, 3, 0x22}}},
    {"last pair of an old file is drawn and keeps its order",
     {face_of(0, 1, 3, 0)},
     1,
     {{0, 1, 0}, {3, 0, 0}, {1, 3, 0x22}}},
    {"two-vertex face gives a loose edge",
     {face_of(4, 2, 0, 0, ME_FACE_V1V2), face_of(0, 1, 2, 0)},
     1,
     {{0, 1, 0}, {2, 0, 0}, {1, 2, 0}, {2, 4, 0xa2}}},
    {"quad sides",
     {face_of(0, 1, 2, 3, ME_FACE_V1V2 | ME_FACE_V4V1)},
     1,
     {{0, 1, 0x22}, {3, 0, 0x22}, {1, 2, 0}, {2, 3, 0x22}}},
    {"damaged face with a negative vertex",
     {face_of(-1, 0, 1, 0)},
     0,
     {{-1, 0, 0x22}, {1, -1, 0x22}, {0, 1, 0x22}}},
};

TEST(MeshEdgesFromFaces, DistinctSidesWithDrawFlags)
{
  for (const EdgesCase &row : edges_cases) {
    SCOPED_TRACE(row.name);
    MEdge *edges = nullptr;
    // Starts at an impossible count, so a call that leaves the output untouched fails the size
    // check.
    int count = -1;
    QKE_edges_from_faces(int(row.faces.size()), row.faces.data(), row.old, &edges, &count);
    // Both checks are fatal because the loop below indexes the edge array and the expected edges
    // with the same count.
    ASSERT_NE(edges, nullptr);
    ASSERT_EQ(count, int(row.edges.size()));
    for (int i = 0; i < count; i++) {
      EXPECT_EQ(edges[i].v1, row.edges[size_t(i)].v1) << "edge " << i;
      EXPECT_EQ(edges[i].v2, row.edges[size_t(i)].v2) << "edge " << i;
      EXPECT_EQ(edges[i].flag, row.edges[size_t(i)].flag) << "edge " << i;
    }
    MEM_free_block(edges);
  }
}

/* A vertex of many sides: its sides still come out ordered by their other vertex. */
TEST(MeshEdgesFromFaces, FanAroundOneVertex)
{
  std::vector<MFace> faces;
  // Faces are added from the highest vertex down, so the order of the input cannot pass for the
  // order of the output.
  for (int i = 40; i >= 1; i--) {
    faces.push_back(face_of(0, i + 1, i, 0));
  }
  MEdge *edges = nullptr;
  int count = -1;
  QKE_edges_from_faces(int(faces.size()), faces.data(), 0, &edges, &count);
  // 41 spokes from vertex 0 to vertices 1 to 41, plus 40 rim sides from i to i + 1; each inner
  // spoke is shared by two triangles and must be counted once.
  ASSERT_EQ(count, 81);
  for (int i = 1; i <= 41; i++) {
    SCOPED_TRACE(i);
    /* (0, i), pointing backwards unless i is 1. */
    EXPECT_EQ(edges[i - 1].v1, i == 1 ? 0 : i);
    EXPECT_EQ(edges[i - 1].v2, i == 1 ? 1 : 0);
  }
  // Rim sides follow the 41 spokes, so the side starting at vertex i sits at index 40 + i. They
  // join consecutive vertices and therefore keep the low to high direction.
  for (int i = 1; i <= 40; i++) {
    EXPECT_EQ(edges[40 + i].v1, i);
    EXPECT_EQ(edges[40 + i].v2, i + 1);
  }
  MEM_free_block(edges);
}

/* Triangles and quads sharing no vertices, numbered in order (what triangle-soup files give),
 * take a shortcut past the sort: they must get the edges the sort gives. Shifting every vertex by
 * one keeps the order and the orientation rules but sends the faces through the sort. */
TEST(MeshEdgesFromFaces, VertexDisjointFacesMatchTheSortedEdges)
{
  std::vector<MFace> soup;
  int next = 0;
  for (int i = 0; i < 200; i++) {
    // True for every third face starting with the first, which mixes quads into the triangles. The
    // edcode below steps by 5 modulo 16, so it runs through all 16 combinations of side bits.
    const bool quad = (i * 7) % 3 == 0;
    soup.push_back(face_of(next, next + 1, next + 2, quad ? next + 3 : 0, (i * 5) % 16));
    next += quad ? 4 : 3;
  }
  std::vector<MFace> shifted = soup;
  for (MFace &f : shifted) {
    f.v1++;
    f.v2++;
    f.v3++;
    // A zero here marks a triangle and must stay zero; adding one to it would turn the triangle
    // into a quad with a corner at vertex 1.
    f.v4 = f.v4 ? f.v4 + 1 : 0;
  }
  // Both modes are compared because old changes the draw flags and the treatment of the last pair.
  for (int old : {0, 1}) {
    SCOPED_TRACE(old);
    MEdge *fast = nullptr, *sorted = nullptr;
    // The two start values differ, so the counts cannot agree by both being left unset.
    int fast_count = -1, sorted_count = -2;
    QKE_edges_from_faces(int(soup.size()), soup.data(), old, &fast, &fast_count);
    QKE_edges_from_faces(int(shifted.size()), shifted.data(), old, &sorted, &sorted_count);
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(sorted, nullptr);
    ASSERT_EQ(fast_count, sorted_count);
    for (int i = 0; i < fast_count; i++) {
      // Undo the shift of one vertex before comparing; flags do not depend on vertex numbers and
      // are compared as they are.
      EXPECT_EQ(fast[i].v1 + 1, sorted[i].v1) << "edge " << i;
      EXPECT_EQ(fast[i].v2 + 1, sorted[i].v2) << "edge " << i;
      EXPECT_EQ(fast[i].flag, sorted[i].flag) << "edge " << i;
      // The fast result must also have these two fields cleared, which a comparison of vertices
      // and flags would not show.
      EXPECT_EQ(fast[i].crease | fast[i].bweight, 0) << "edge " << i;
    }
    MEM_free_block(fast);
    MEM_free_block(sorted);
  }
}

TEST(MeshEdgesFromFaces, NoFacesGiveAnEmptyArray)
{
  MEdge *edges = nullptr;
  int count = -1;
  QKE_edges_from_faces(0, nullptr, 0, &edges, &count);
  EXPECT_EQ(count, 0);
  // Even with no edges the caller receives a block and has to free it, unlike a mesh, whose edge
  // pointer stays null in the same situation.
  ASSERT_NE(edges, nullptr);
  MEM_free_block(edges);
}

/* ---- Data block ---- */

TEST_F(MeshTest, CreateSetsDefaults)
{
  Mesh *me = QKE_mesh_create("Thing");
  ASSERT_NE(me, nullptr);
  // The first two characters of an ID name are its type code, here ME; the name passed in follows
  // them.
  EXPECT_STREQ(me->id.name, "METhing");
  // A new mesh starts with one user. The user counts expected in later tests are built on this.
  EXPECT_EQ(me->id.us, 1);
  EXPECT_EQ(me->size[0], 1.0f);
  EXPECT_EQ(me->size[2], 1.0f);
  EXPECT_EQ(me->smoothresh, 30);
  EXPECT_EQ(me->texflag, ME_TEXSPACE_AUTO);
  EXPECT_EQ(me->flag, ME_TWOSIDED);
  EXPECT_EQ(me->drawflag, 0x43);
  ASSERT_NE(me->bb, nullptr);
  EXPECT_EQ(me->bb->vec[6][2], -1.0f);
}

TEST_F(MeshTest, EmptyMeshHasUnitBoundBox)
{
  Mesh *me = QKE_mesh_create("Empty");
  float loc[3], size[3];
  // With no vertices to measure, the range -1 to 1 is used on each axis, which gives centre 0 and
  // half size 1.
  QKE_mesh_bound_box_compute(me, loc, size);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(loc[i], 0.0f);
    EXPECT_EQ(size[i], 1.0f);
  }
  EXPECT_EQ(me->bb->vec[0][0], -1.0f);
  EXPECT_EQ(me->bb->vec[0][1], -1.0f);
  EXPECT_EQ(me->bb->vec[0][2], -1.0f);
  EXPECT_EQ(me->bb->vec[6][0], 1.0f);
  EXPECT_EQ(me->bb->vec[6][1], 1.0f);
  EXPECT_EQ(me->bb->vec[6][2], 1.0f);
}

TEST_F(MeshTest, BoundBoxCornersFollowTheNumbering)
{
  Mesh *me = make_mesh({{-2, 0, 1}, {4, 3, 5}}, {});
  // Drop the box made on creation, so the call has to allocate a new one as well as fill it.
  MEM_free_block(me->bb);
  me->bb = nullptr;
  float loc[3], size[3];
  QKE_mesh_bound_box_compute(me, loc, size);
  ASSERT_NE(me->bb, nullptr);
  // loc is the centre and size half the extent: x runs from -2 to 4, so the centre is 1, and y
  // from 0 to 3, so the half size is 1.5.
  EXPECT_EQ(loc[0], 1.0f);
  EXPECT_EQ(size[1], 1.5f);
  /* Corners 0-3 x = min, 0, 1, 4, 5 y = min, 0, 3, 4, 7 z = min. */
  const float expected[8][3] = {{-2, 0, 1}, {-2, 0, 5}, {-2, 3, 5}, {-2, 3, 1},
                                {4, 0, 1},  {4, 0, 5},  {4, 3, 5},  {4, 3, 1}};
  for (int c = 0; c < 8; c++) {
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(me->bb->vec[c][i], expected[c][i]) << "corner " << c << " axis " << i;
    }
  }
}

TEST_F(MeshTest, AutomaticTextureSpaceKeepsSizesAwayFromZero)
{
  // The extents are 2, 4 and 0, giving half sizes 1, 2 and 0; a size of exactly 0 is replaced by
  // 1. The third vertex lies inside the range and changes nothing.
  Mesh *me = make_mesh({{0, 0, 0}, {2, 4, 0}, {1, 0.00001f, 0}}, {});
  QKE_mesh_texture_space_auto(me);
  EXPECT_EQ(me->loc[0], 1.0f);
  EXPECT_EQ(me->loc[1], 2.0f);
  EXPECT_EQ(me->size[0], 1.0f);
  EXPECT_EQ(me->size[1], 2.0f);
  EXPECT_EQ(me->size[2], 1.0f) << "a flat mesh gets size 1 across";

  Mesh *thin = make_mesh({{0, 0, 0}, {1, 1, 0.00001f}}, {});
  QKE_mesh_texture_space_auto(thin);
  // Half of the 0.00001 extent is 0.000005, which is raised to the smallest size of 0.00001. Only
  // an extent of zero becomes 1.
  EXPECT_EQ(thin->size[2], 0.00001f);

  Mesh *manual = make_mesh({{0, 0, 0}, {2, 2, 2}}, {});
  // Clearing the flags turns the automatic mode off, so the hand-set location must survive the
  // call.
  manual->texflag = 0;
  manual->loc[0] = 7.0f;
  QKE_mesh_texture_space_auto(manual);
  EXPECT_EQ(manual->loc[0], 7.0f) << "a manual texture space stays";
}

TEST_F(MeshTest, ObjectBoundBoxComputesTheMeshBoxWhenMissing)
{
  Mesh *me = make_mesh({{0, 0, 0}, {2, 2, 2}}, {});
  MEM_free_block(me->bb);
  me->bb = nullptr;
  Object *ob = QKE_object_create_bare(OB_MESH, "Ob");
  QKE_object_mesh_assign(ob, me);
  BoundBox *bb = QKE_object_bound_box(ob);
  // The object hands out the mesh's own box rather than a copy, so objects sharing a mesh share
  // the box too.
  ASSERT_EQ(bb, me->bb);
  EXPECT_EQ(bb->vec[6][0], 2.0f);
  EXPECT_EQ(me->size[0], 1.0f);
}

TEST_F(MeshTest, DuplicateOwnsItsLayersAndAddsUsers)
{
  Mesh *me = make_two_triangles();
  Material *ma = QKE_material_add("Mat");
  me->mat = MEM_calloc_array<Material *>(1, "matarray");
  me->mat[0] = ma;
  me->totcol = 1;
  // The slot was filled by writing the pointer, so the user it stands for is added by hand.
  QKE_id_user_increment(&ma->id);
  Key *key = QKE_key_create_for_id(&me->id);
  me->key = key;
  me->pv = MEM_calloc_struct<PartialVisibility>("PartialVisibility");
  me->pv->vert_map = MEM_calloc_array<int>(4, "pv map");
  me->pv->totvert = 4;
  me->pv->totface = 2;
  // Needs a block of its own: the saved faces and the face layer are owned separately and both get
  // freed.
  me->pv->old_faces = static_cast<MFace *>(MEM_duplicate_block(me->mface));

  // Read after the slot's own user was added, so the difference checked below is only what
  // duplicating adds.
  const short material_users = ma->id.us;
  Mesh *copy = QKE_mesh_duplicate(me);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->mvert, me->mvert);
  EXPECT_NE(copy->mface, me->mface);
  EXPECT_EQ(copy->mface[1].v2, 3);
  EXPECT_EQ(copy->mvert[3].co[0], 1.0f);
  EXPECT_EQ(ma->id.us, material_users + 1);
  ASSERT_NE(copy->key, nullptr);
  EXPECT_NE(copy->key, key);
  // The copied shape key must point back at the copy; pointing at the source would tie it to the
  // wrong mesh.
  EXPECT_EQ(copy->key->from, &copy->id);
  ASSERT_NE(copy->pv, nullptr);
  EXPECT_NE(copy->pv, me->pv);
  EXPECT_NE(copy->pv->old_faces, me->pv->old_faces);
  EXPECT_NE(copy->bb, me->bb);
  /* Freeing both through the main database must not free anything twice. */
}

TEST_F(MeshTest, UnlinkDropsEveryUserItHolds)
{
  Mesh *me = make_two_triangles();
  Mesh *texmesh = make_two_triangles();
  Material *ma = QKE_material_add("Mat");
  me->mat = MEM_calloc_array<Material *>(1, "matarray");
  me->mat[0] = ma;
  me->totcol = 1;
  QKE_id_user_increment(&ma->id);
  me->key = QKE_key_create_for_id(&me->id);
  // Kept aside because unlinking clears me->key, and the count of the key is still to be checked.
  Key *key = me->key;
  me->texcomesh = texmesh;
  QKE_id_user_increment(&texmesh->id);

  QKE_mesh_unlink(me);
  EXPECT_EQ(me->mat[0], nullptr);
  // Creation gave the material one user and the slot a second; unlinking takes back only the
  // slot's. The texture mesh goes from 2 to 1 in the same way, while the key had the mesh as its
  // sole user and drops to 0.
  EXPECT_EQ(ma->id.us, 1);
  EXPECT_EQ(me->key, nullptr);
  EXPECT_EQ(key->id.us, 0);
  EXPECT_EQ(me->texcomesh, nullptr);
  EXPECT_EQ(texmesh->id.us, 1);
  // A null mesh is accepted and ignored.
  QKE_mesh_unlink(nullptr);
}

// Provides a mesh that belongs to a library, plus a helper that adds local or library objects
// using it. Whether the mesh becomes local, stays or is copied depends on that mix of users, so
// each test below sets up one mix.
class MeshMakeLocalTest : public MeshTest
{
protected:
  Library *lib = nullptr;
  Mesh *me = nullptr;

  void SetUp() override
  {
    // Must come first, as the library and the mesh are created in the main database it sets up.
    MeshTest::SetUp();
    lib = reinterpret_cast<Library *>(
        QKE_id_create_in_list(&QKE_globals.main->libraries, ID_LI, "lib"));
    me = make_two_triangles();
    me->id.lib = lib;
    // Drops the user that creation gives, so the count equals the number of objects added through
    // user().
    me->id.us = 0;
  }

  // Adds one object using the mesh, marked as coming from the same library if asked. The data
  // pointer is written directly, so the count is raised here to match; a wrong count would change
  // how the mesh's users are judged.
  Object *user(bool from_library)
  {
    Object *ob = QKE_object_create_bare(OB_MESH, "Ob");
    ob->data = me;
    me->id.us++;
    if (from_library) {
      ob->id.lib = lib;
    }
    return ob;
  }
};

TEST_F(MeshMakeLocalTest, SingleUserBecomesLocal)
{
  user(false);
  QKE_mesh_make_local(me);
  EXPECT_EQ(me->id.lib, nullptr);
  EXPECT_EQ(me->id.flag, 0);
}

TEST_F(MeshMakeLocalTest, LocalUsersOnlyMakeItLocal)
{
  user(false);
  user(false);
  QKE_mesh_make_local(me);
  EXPECT_EQ(me->id.lib, nullptr);
}

TEST_F(MeshMakeLocalTest, LibraryUsersOnlyLeaveIt)
{
  user(true);
  user(true);
  QKE_mesh_make_local(me);
  // No local object needs the mesh, so it keeps its library and no copy is called for.
  EXPECT_EQ(me->id.lib, lib);
}

TEST_F(MeshMakeLocalTest, MixedUsersGiveLocalObjectsACopy)
{
  Object *local = user(false);
  Object *linked = user(true);
  QKE_mesh_make_local(me);
  // The library object keeps the original, and the local one is moved to a copy without a library.
  // The two users are split between them, leaving one on each mesh.
  EXPECT_EQ(me->id.lib, lib);
  EXPECT_EQ(linked->data, me);
  Mesh *copy = static_cast<Mesh *>(local->data);
  ASSERT_NE(copy, me);
  EXPECT_EQ(copy->id.lib, nullptr);
  EXPECT_EQ(copy->id.us, 1);
  EXPECT_EQ(me->id.us, 1);
}

TEST_F(MeshTest, ImagesOfUvFacesBecomeLocal)
{
  Mesh *me = make_two_triangles();
  MTFace *tf = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
  Image *ima =
      reinterpret_cast<Image *>(QKE_id_create_in_list(&QKE_globals.main->images, ID_IM, "Tex"));
  Library *lib = reinterpret_cast<Library *>(
      QKE_id_create_in_list(&QKE_globals.main->libraries, ID_LI, "lib"));
  ima->id.lib = lib;
  ima->id.flag = ID_FLAG_EXTERN;
  // Only the second face has an image, so the walk over the faces also meets a null image pointer.
  tf[1].tpage = ima;
  QKE_mesh_refresh_layer_pointers(me);
  QKE_mesh_images_make_local(me);
  EXPECT_EQ(ima->id.lib, nullptr);
  EXPECT_EQ(ima->id.flag, 0);
}

TEST_F(MeshTest, AssignMovesUsersBetweenMeshes)
{
  Mesh *a = make_two_triangles();
  Mesh *b = make_two_triangles();
  Object *ob = QKE_object_create_bare(OB_MESH, "Ob");
  QKE_object_mesh_assign(ob, a);
  // One user from creation and one from the object. Assigning another mesh must release this user
  // and add one to the new mesh.
  EXPECT_EQ(a->id.us, 2);
  QKE_object_mesh_assign(ob, b);
  EXPECT_EQ(a->id.us, 1);
  EXPECT_EQ(b->id.us, 2);
  EXPECT_EQ(QKE_object_mesh_data(ob), b);
  // The data pointer is still set, but an object of another type must not hand it out as a mesh.
  ob->type = OB_EMPTY;
  EXPECT_EQ(QKE_object_mesh_data(ob), nullptr);
  QKE_object_mesh_assign(nullptr, a);
  // The type is put back so that the last assignment acts on a mesh object again; assigning null
  // releases the user on b.
  ob->type = OB_MESH;
  QKE_object_mesh_assign(ob, nullptr);
  EXPECT_EQ(b->id.us, 1);
}

/* ---- Geometry edits ---- */

TEST_F(MeshTest, BuildEdgesReplacesEdgesAndStripsLooseFaces)
{
  Mesh *me = make_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                       {{0, 1, 2, 0}, {3, 1, 0, 0}, {1, 3, 2, 0}});
  MTFace *tf = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
  for (int f = 0; f < 3; f++) {
    // Number the UV faces, so the test can tell which of them survive when the two-vertex face in
    // the middle is removed.
    tf[f].uv[0][0] = float(f);
  }
  QKE_mesh_build_edges(me, 0);
  // Sides 0-1, 0-2, 1-2, 1-3 and 2-3. Edges are gathered before the loose face goes, but its side
  // adds no sixth one.
  EXPECT_EQ(me->totedge, 5) << "the loose face's side 1-3 is also a side of the last face";
  ASSERT_NE(me->medge, nullptr);
  EXPECT_EQ(me->totface, 2);
  EXPECT_EQ(me->mface[1].v2, 3);
  QKE_mesh_refresh_layer_pointers(me);
  EXPECT_EQ(me->mtface[1].uv[0][0], 2.0f) << "UV faces move with their faces";

  Mesh *bare = make_mesh({{0, 0, 0}}, {});
  QKE_mesh_build_edges(bare, 0);
  EXPECT_EQ(bare->totedge, 0);
  // A mesh without faces ends up with no edge layer at all.
  EXPECT_EQ(bare->medge, nullptr);
}

TEST(MeshFacesStripLoose, KeepsOrder)
{
  // Faces with v3 = 0 count as loose and are dropped. The remaining ones close up inside the same
  // array, so the quad moves from index 2 to 1 and the count falls from 4 to 2.
  MFace faces[4] = {face_of(0, 1, 2, 0), face_of(3, 4, 0, 0), face_of(5, 6, 7, 8),
                    face_of(1, 2, 0, 0)};
  int count = 4;
  QKE_faces_strip_loose(faces, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(faces[0].v1, 0);
  EXPECT_EQ(faces[1].v4, 8);
}

struct NormalCase {
  const char *name;
  std::vector<std::array<float, 3>> cos;
  std::vector<std::array<int, 4>> faces;
  // Index of the one vertex whose normal is compared.
  int vertex;
  // Normal stored as shorts, where 32767 stands for a length of 1.
  std::array<short, 3> expected;
};

// When the face normals at a vertex add up to zero, or no face uses it, its normalized position is
// taken instead. For (3, 0, 4) with length 5 that is (0.6, 0, 0.8), and times 32767 it gives
// 19660.2 and 26213.6, cut to 19660 and 26213. A vertex at the origin has no direction and gets
// zero.
const NormalCase normal_cases[] = {
    {"flat quad points up",
     {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
     {{0, 1, 2, 3}},
     2,
     {0, 0, 32767}},
    {"opposite faces give the vertex its position",
     {{0, 0, 0}, {3, 0, 4}, {0, 1, 0}},
     {{1, 2, 0, 0}, {2, 1, 0, 0}},
     1,
     {19660, 0, 26213}},
    {"opposite faces at the origin give zero",
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
     {{1, 2, 0, 0}, {2, 1, 0, 0}},
     0,
     {0, 0, 0}},
    {"vertex used by no face",
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}},
     {{1, 2, 0, 0}},
     3,
     {0, 0, 32767}},
};

TEST(MeshComputeNormals, UnweightedSumWithPositionFallback)
{
  for (const NormalCase &row : normal_cases) {
    SCOPED_TRACE(row.name);
    std::vector<MVert> verts(row.cos.size());
    for (size_t i = 0; i < verts.size(); i++) {
      for (int c = 0; c < 3; c++) {
        verts[i].co[c] = row.cos[i][size_t(c)];
      }
    }
    std::vector<MFace> faces;
    for (const auto &f : row.faces) {
      faces.push_back(face_of(f[0], f[1], f[2], f[3]));
    }
    // Passed as null, so the call allocates the face normals and this test frees them.
    float(*fnors)[3] = nullptr;
    QKE_mesh_compute_normals(verts.data(), int(verts.size()), faces.data(), int(faces.size()),
                             &fnors);
    ASSERT_NE(fnors, nullptr);
    for (int c = 0; c < 3; c++) {
      EXPECT_EQ(verts[size_t(row.vertex)].no[c], row.expected[size_t(c)]) << "component " << c;
    }
    MEM_free_block(fnors);
  }
}

TEST(MeshVertFaceMap, ListsFacesPerVertexInOrder)
{
  const MFace faces[2] = {face_of(0, 1, 2, 0), face_of(2, 1, 3, 4)};
  ListBase *map = nullptr;
  IndexNode *mem = nullptr;
  // Vertex count 5 comes before face count 2. The lists, one per vertex, are in one block and
  // their nodes in another, so two frees release everything and nodes must not be freed singly.
  QKE_vert_face_map_create(&map, &mem, faces, 5, 2);
  ASSERT_NE(map, nullptr);
  std::vector<int> at1;
  for (IndexNode *n = static_cast<IndexNode *>(map[1].first); n; n = n->next) {
    at1.push_back(n->index);
  }
  EXPECT_EQ(at1, (std::vector<int>{0, 1}));
  EXPECT_EQ(QVI_list_count(&map[4]), 1);
  EXPECT_EQ(QVI_list_count(&map[0]), 1);
  MEM_free_block(map);
  MEM_free_block(mem);
}

TEST(MeshUvVertMap, SeamVertexSplitsIntoTwoGroups)
{
  /* Vertex 1 is shared by both triangles; the second face maps it elsewhere in UV space. */
  const MFace faces[2] = {face_of(0, 1, 2, 0), face_of(1, 3, 2, 0)};
  MTFace tfaces[2] = {};
  // Rows follow the corners of the face, not the vertex numbers. Vertex 1 is corner 1 of the first
  // face at (1, 0) but corner 0 of the second at (0.5, 0.5); vertex 2 is corner 2 of both at (0,
  // 1).
  const float uv_a[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  const float uv_b[3][2] = {{0.5f, 0.5f}, {1, 1}, {0, 1}};
  std::memcpy(tfaces[0].uv, uv_a, sizeof(uv_a));
  std::memcpy(tfaces[1].uv, uv_b, sizeof(uv_b));
  // Largest UV difference per axis at which two corners still count as the same point.
  const float limit[2] = {0.0001f, 0.0001f};
  UvVertMap *vmap = QKE_uv_vert_map_create(faces, tfaces, 2, 4, 0, limit);
  ASSERT_NE(vmap, nullptr);

  auto groups_at = [&](int v) {
    int groups = 0, nodes = 0;
    for (UvMapVert *n = QKE_uv_vert_map_entries(vmap, v); n; n = n->next) {
      // Only the first node of a group has separate set, so the sum over the list is the number of
      // groups.
      groups += n->separate;
      nodes++;
    }
    EXPECT_EQ(QKE_uv_vert_map_entries(vmap, v)->separate, 1) << "a list starts a group";
    return std::pair<int, int>(groups, nodes);
  };
  EXPECT_EQ(groups_at(1), (std::pair<int, int>(2, 2))) << "seam vertex";
  EXPECT_EQ(groups_at(2), (std::pair<int, int>(1, 2))) << "both faces agree at vertex 2";
  QKE_uv_vert_map_free(vmap);

  MFace unselected[2] = {faces[0], faces[1]};
  // The first face is not selected and the second is selected but hidden. With the selection
  // argument at 1 neither qualifies, and an empty map is reported as null.
  unselected[1].flag = ME_FACE_SEL | ME_FACE_HIDE;
  EXPECT_EQ(QKE_uv_vert_map_create(unselected, tfaces, 2, 4, 1, limit), nullptr)
      << "no visible selected face";
}

struct MaterialRemoveCase {
  const char *name;
  int index;
  std::array<short, 4> before, after;
};

// Faces using the removed slot or a higher one move down by one, but never below 0. Removing slot
// 1 turns 0, 1, 2, 3 into 0, 0, 1, 2, and so does removing slot 0, because index 0 has nowhere
// lower to go.
const MaterialRemoveCase material_remove_cases[] = {
    {"remove slot 1", 1, {0, 1, 2, 3}, {0, 0, 1, 2}},
    {"remove slot 2", 2, {0, 1, 2, 3}, {0, 1, 1, 2}},
    {"remove slot 0 keeps index 0", 0, {0, 1, 2, 3}, {0, 0, 1, 2}},
};

TEST_F(MeshTest, MaterialIndexRemoveMovesFacesDown)
{
  for (const MaterialRemoveCase &row : material_remove_cases) {
    SCOPED_TRACE(row.name);
    // A new mesh per row, since the call changes the indices in place. The four faces are the same
    // triangle because only their material numbers matter here.
    Mesh *me = make_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                         {{0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 0}});
    for (int f = 0; f < 4; f++) {
      me->mface[f].mat_nr = row.before[size_t(f)];
    }
    QKE_mesh_material_index_remove(me, row.index);
    for (int f = 0; f < 4; f++) {
      EXPECT_EQ(me->mface[f].mat_nr, row.after[size_t(f)]) << "face " << f;
    }
  }
}

TEST_F(MeshTest, SetSmoothTogglesEveryFace)
{
  Mesh *me = make_two_triangles();
  Object *ob = QKE_object_create_bare(OB_MESH, "Ob");
  QKE_object_mesh_assign(ob, me);
  QKE_mesh_set_smooth(ob, 1);
  // Masked, so other bits in the face flag do not affect the result.
  EXPECT_EQ(me->mface[0].flag & ME_FACE_SMOOTH, ME_FACE_SMOOTH);
  EXPECT_EQ(me->mface[1].flag & ME_FACE_SMOOTH, ME_FACE_SMOOTH);
  QKE_mesh_set_smooth(ob, 0);
  EXPECT_EQ(me->mface[1].flag & ME_FACE_SMOOTH, 0);
}

TEST_F(MeshTest, OrcoComesFromTheTextureMesh)
{
  // Three vertices against two in the texture mesh, so the array made for this mesh is longer than
  // its source and its last entry stays unfilled.
  Mesh *me = make_mesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {});
  Mesh *texmesh = make_mesh({{5, 5, 5}, {6, 6, 6}}, {});
  me->texcomesh = texmesh;
  texmesh->id.us++;
  MEM_free_block(texmesh->bb);
  texmesh->bb = nullptr; /* the texture space is computed on first use */
  Object *ob = QKE_object_create_bare(OB_MESH, "Ob");
  QKE_object_mesh_assign(ob, me);

  float(*orco)[3] = QKE_mesh_orco_array(ob);
  ASSERT_NE(orco, nullptr);
  EXPECT_EQ(orco[1][0], 6.0f);
  EXPECT_EQ(orco[2][0], 0.0f) << "vertices beyond the texture mesh stay zero";

  /* Texture space of the texture mesh: centre (5.5, 5.5, 5.5), half size 0.5. */
  QKE_mesh_orco_transform(me, orco, 2, 0);
  // Mode 0 maps into texture space as (co - loc) / size: (5 - 5.5) / 0.5 is -1 and (6 - 5.5) / 0.5
  // is 1. Mode 1 goes back, so 1 * 0.5 + 5.5 gives 6 again.
  EXPECT_FLOAT_EQ(orco[0][0], -1.0f);
  EXPECT_FLOAT_EQ(orco[1][2], 1.0f);
  QKE_mesh_orco_transform(me, orco, 2, 1);
  EXPECT_FLOAT_EQ(orco[1][1], 6.0f);
  MEM_free_block(orco);
}

TEST(MeshDeformVerts, CopyOwnsItsWeights)
{
  MDeformVert *source = MEM_calloc_array<MDeformVert>(2, "dverts");
  source[1].dw = MEM_calloc_array<MDeformWeight>(1, "dw");
  source[1].dw[0].weight = 0.5f;
  source[1].totweight = 1;
  // The caller provides the destination array; the copy allocates only the weight arrays inside
  // it. An entry without weights keeps a null pointer.
  MDeformVert *dest = MEM_calloc_array<MDeformVert>(2, "dverts");
  QKE_deform_verts_copy(dest, source, 2);
  ASSERT_NE(dest[1].dw, nullptr);
  EXPECT_NE(dest[1].dw, source[1].dw);
  EXPECT_EQ(dest[1].dw[0].weight, 0.5f);
  EXPECT_EQ(dest[0].dw, nullptr);
  // Frees the weight arrays and the array holding them, and accepts null. Shared weight pointers
  // would be freed twice here.
  QKE_deform_verts_free(source, 2);
  QKE_deform_verts_free(dest, 2);
  QKE_deform_verts_free(nullptr, 2);
}

/* ---- Partial visibility ---- */

/* A triangle strip of 4 vertices whose vertex 0 is hidden: the visible part is vertices 1..3
 * (stored first, in the order 3, 1, 2) and the face (1, 3, 2). */
Mesh *make_partly_hidden(MeshTest *)
{
  Mesh *me = QKE_mesh_create("Hidden");
  // The counts cover the shown part only, while the vertex layer below has room for all 4. Code
  // that needs the hidden vertex has to take the full count from pv.
  me->totvert = 3;
  me->totface = 1;
  me->totedge = 0;
  MVert *mv = static_cast<MVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, 4));
  const float xs[4] = {3, 1, 2, 0}; /* array order: visible 3, 1, 2 then hidden 0 */
  for (int i = 0; i < 4; i++) {
    mv[i].co[0] = xs[i];
  }
  MFace *mf = static_cast<MFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, 1));
  // Corners are positions in the reordered array: positions 1, 0, 2 hold the original vertices 1,
  // 3, 2.
  mf[0] = face_of(1, 0, 2, 0);
  PartialVisibility *pv = MEM_calloc_struct<PartialVisibility>("PartialVisibility");
  pv->totvert = 4;
  pv->totface = 2;
  pv->totedge = 0;
  // Entry i is the original number of the vertex stored at position i, so position 0 goes back to
  // vertex 3. The x coordinates follow the same numbers, which lets a test check the restored
  // order by x alone.
  pv->vert_map = MEM_calloc_array<int>(4, "pv vert map");
  const int map[4] = {3, 1, 2, 0};
  std::memcpy(pv->vert_map, map, sizeof(map));
  pv->old_faces = MEM_calloc_array<MFace>(2, "pv old faces");
  // Saved faces use the original vertex numbers and include the hidden one, so they can be put
  // back without remapping.
  pv->old_faces[0] = face_of(0, 1, 2, 0);
  pv->old_faces[1] = face_of(1, 3, 2, 0);
  me->pv = pv;
  QKE_mesh_refresh_layer_pointers(me);
  return me;
}

TEST_F(MeshTest, PartialVisibilityRevertRestoresTheFullMesh)
{
  Mesh *me = make_partly_hidden(this);
  Object *ob = QKE_object_create_bare(OB_MESH, "Ob");
  QKE_object_mesh_assign(ob, me);
  QKE_mesh_partial_visibility_clear(ob, me);
  EXPECT_EQ(me->pv, nullptr);
  ASSERT_EQ(me->totvert, 4);
  ASSERT_EQ(me->totface, 2);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(me->mvert[i].co[0], float(i)) << "full vertex " << i;
  }
  // The second face again names vertex 3 by its original number, not by position 0.
  EXPECT_EQ(me->mface[1].v2, 3);
}

TEST_F(MeshTest, FreeDataRestoresFullCountsOfAPartlyHiddenMesh)
{
  // Taken after the fixture has set up, so only blocks made by this test can change the count.
  const size_t blocks_before = MEM_blocks_in_use();
  Mesh *me = make_partly_hidden(this);
  MDeformVert *dv = static_cast<MDeformVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMDeformVert, CD_ZEROED, nullptr, 4));
  // Position 3 is the hidden vertex. Freeing with the visible count of 3 would miss its weights
  // and leave one block too many.
  dv[3].dw = MEM_calloc_array<MDeformWeight>(1, "dw");
  dv[3].totweight = 1;
  /* The hidden vertex's weights lie beyond the visible count and must be freed too. */
  QKE_id_free_from_list(&QKE_globals.main->meshes, &me->id);
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before);
}

/* ---- Corners naming no vertex ---- */

/* Corners naming no vertex fall back to the first vertex; the elements, their layers and the
 * sound corners stay as they are. */
TEST_F(MeshTest, CornersBoundSendsCornersNamingNoVertexToTheFirst)
{
  Mesh *me = make_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                       {{0, 1, 2, 0}, {1, 9, 2, 0}, {1, 3, 2, 0}, {-4, 1, 2, 0}});
  MTFace *tf = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
  for (int f = 0; f < 4; f++) {
    tf[f].uv[0][0] = float(f);
  }
  // Edges are added by hand: the first names vertex 4, one past the last valid index 3, and the
  // second is sound.
  me->totedge = 2;
  MEdge *med = static_cast<MEdge *>(
      CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ZEROED, nullptr, 2));
  med[0].v1 = 4;
  med[0].v2 = 0;
  med[1].v1 = 2;
  med[1].v2 = 3;
  QKE_mesh_refresh_layer_pointers(me);

  MeshCornerFault first = {};
  // One edge and two faces are faulty. The edge is the one reported as first, although faces are
  // damaged too.
  EXPECT_EQ(QKE_mesh_corners_bound(me, &first), 3);
  EXPECT_STREQ(first.element, "edge");
  EXPECT_EQ(first.index, 0);
  EXPECT_EQ(first.vertex, 4);
  ASSERT_EQ(me->totface, 4);
  // One bad corner brings the whole face down to vertex 0, so (1, 9, 2) is expected as (0, 0, 0).
  // Keeping the collapsed face in place keeps the face count and the UV faces lined up.
  const int want[4][4] = {{0, 1, 2, 0}, {0, 0, 0, 0}, {1, 3, 2, 0}, {0, 0, 0, 0}};
  for (int f = 0; f < 4; f++) {
    const MFace &mf = me->mface[f];
    EXPECT_EQ(std::vector<int>({mf.v1, mf.v2, mf.v3, mf.v4}),
              std::vector<int>(want[f], want[f] + 4))
        << "face " << f;
    EXPECT_EQ(me->mtface[f].uv[0][0], float(f)) << "face " << f;
  }
  ASSERT_EQ(me->totedge, 2);
  EXPECT_EQ(me->medge[0].v1, 0);
  EXPECT_EQ(me->medge[0].v2, 0);
  EXPECT_EQ(me->medge[1].v1, 2);
  EXPECT_EQ(me->medge[1].v2, 3);

  // The second pass finds nothing left to change; the fault argument may be null.
  EXPECT_EQ(QKE_mesh_corners_bound(me, nullptr), 0) << "a sound mesh is left alone";
}

/* A hidden face is only the mesh's once put back; from then on the bound holds it too. */
TEST_F(MeshTest, CornersBoundHoldsAHiddenFaceOncePutBack)
{
  Mesh *me = make_partly_hidden(this);
  // Vertex 7 does not exist among the 4 original vertices, but the fault sits in the saved faces
  // and not in the face layer.
  me->pv->old_faces[1].v3 = 7;
  EXPECT_EQ(QKE_mesh_corners_bound(me, nullptr), 0) << "the shown part is sound";
  Object *ob = QKE_object_create_bare(OB_MESH, "Ob");
  QKE_object_mesh_assign(ob, me);
  QKE_mesh_partial_visibility_clear(ob, me);
  ASSERT_EQ(me->totvert, 4);
  ASSERT_EQ(me->totface, 2);
  MeshCornerFault first = {};
  // The saved faces have now become the face layer, so the same check finds the fault in face 1.
  EXPECT_EQ(QKE_mesh_corners_bound(me, &first), 1);
  EXPECT_EQ(first.index, 1);
  EXPECT_EQ(first.vertex, 7);
  EXPECT_EQ(me->mface[1].v3, 0);
}

TEST_F(MeshTest, CornersBoundEmptiesFacesOfAMeshWithoutVertices)
{
  Mesh *me = make_mesh({}, {{0, 0, 0, 0}});
  EXPECT_EQ(QKE_mesh_corners_bound(me, nullptr), 1);
  // With no vertex at all there is no first one to fall back to, so the faces are removed, though
  // the call still counts a fault.
  EXPECT_EQ(me->totface, 0);
  EXPECT_EQ(me->mface, nullptr);
}

TEST_F(MeshTest, KernelHooksReachMeshData)
{
  Mesh *me = static_cast<Mesh *>(add_obdata_from_type(OB_MESH));
  ASSERT_NE(me, nullptr);
  // Type code ME followed by the default name Mesh.
  EXPECT_STREQ(me->id.name, "MEMesh");
  Object *ob = QKE_object_create_bare(OB_MESH, "Ob");
  ob->data = me;
  short *texflag = nullptr;
  float *loc = nullptr, *size = nullptr, *rot = nullptr;
  ASSERT_EQ(QKE_object_data_texture_space(ob, &texflag, &loc, &size, &rot), 1);
  // The pointers lead into the mesh itself, so writing through them changes its texture space.
  EXPECT_EQ(texflag, &me->texflag);
  EXPECT_EQ(size, me->size);
  EXPECT_EQ(QKE_object_bound_box_get(ob), me->bb);
}

TEST_F(MeshTest, TypeDispatchCopiesAndFrees)
{
  Mesh *me = make_two_triangles();
  ID *copy = nullptr;
  ASSERT_EQ(QKE_id_copy(&me->id, &copy, 0), 1);
  ASSERT_NE(copy, nullptr);
  // The cast relies on the ID being the first member of Mesh.
  EXPECT_EQ(reinterpret_cast<Mesh *>(copy)->totface, 2);
  // Only the copy is freed here; the original is left to the teardown and must not depend on
  // anything the copy owned.
  QKE_id_free_from_list(&QKE_globals.main->meshes, copy);
}

} // namespace
