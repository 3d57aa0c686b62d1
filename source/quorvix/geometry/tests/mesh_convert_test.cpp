/*
 * Tests conversions between display lists, meshes and curves, and the triangle export for fluids.
 * The display-list tests build small lists with DispLists, convert them through MeshData and
 * compare element counts and corner indices. The object tests go further and convert a whole
 * object in place, so they also check its type, its data pointer and the contents of the main
 * database. Expected counts follow from the grid sizes and the edges that neighbouring faces
 * share.
 */
#include "QKE_mesh_convert.h"

#include "QKE_DerivedMesh.h"
#include "QKE_curve.h"
#include "QKE_displist.h"
#include "QKE_modifier_stack.h"
#include "QKE_object.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "curve_types.h"
#include "object_types.h"

#include "mesh_fixture.h"

#include <cstring>
#include <vector>

namespace
{

/* Display lists over caller-owned arrays, freed by the fixture's list only (not the arrays). */
struct DispLists {
  ListBase list = {nullptr, nullptr};
  // The display lists point into the inner vectors. When the outer vector grows, the inner ones
  // are moved and keep their buffers, so pointers taken earlier stay valid.
  std::vector<std::vector<float>> verts;
  std::vector<std::vector<int>> index;

  // Appends a list that borrows the given arrays and returns it for further changes. Without
  // indices dl->index stays null. The list must not be used after this object is gone.
  DisplayList *add(short type, int parts, int points, std::vector<float> co,
                   std::vector<int> idx = {})
  {
    DisplayList *dl = MEM_calloc_struct<DisplayList>("test displist");
    dl->type = type;
    dl->parts = parts;
    dl->points = points;
    verts.push_back(std::move(co));
    dl->verts = verts.back().data();
    if (!idx.empty()) {
      index.push_back(std::move(idx));
      dl->index = index.back().data();
    }
    QVI_list_push_back(&list, dl);
    return dl;
  }
  ~DispLists() { QVI_list_free_links(&list); }
};

// Row by row, with x as the column and y as the row, in the order in which a surface of rows parts
// and cols points is read.
std::vector<float> grid(int rows, int cols)
{
  std::vector<float> co;
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < cols; c++) {
      co.insert(co.end(), {float(c), float(r), 0.0f});
    }
  }
  return co;
}

// Owns the arrays that a conversion hands out and frees those that are set. Use one instance per
// successful conversion, since a second one would overwrite the pointers.
struct MeshData {
  MVert *verts = nullptr;
  MEdge *edges = nullptr;
  MFace *faces = nullptr;
  int totvert = 0, totedge = 0, totface = 0;
  int convert(ListBase *list)
  {
    return QKE_displist_to_mesh_data(nullptr, list, &verts, &totvert, &edges, &totedge, &faces,
                                     &totface);
  }
  ~MeshData()
  {
    for (void *block : {static_cast<void *>(verts), static_cast<void *>(edges),
                        static_cast<void *>(faces)}) {
      if (block) {
        MEM_free_block(block);
      }
    }
  }
};

} // namespace

TEST(MeshConvert, DisplayListsGiveVerticesEdgesAndFaces)
{
  struct Row {
    const char *what;
    short type, flag;
    int parts, points;
    int verts, edges, faces, quads;
  };
  // An open 3 x 3 grid has 6 + 6 = 12 edges and 4 faces. Closing it one way adds 3 edges and 2
  // faces, giving 15 and 6; closing the other way as well gives 18 and 9.
  const Row rows[] = {
      {"closed polygon of 4 points", DL_POLYGON, 0, 1, 4, 4, 4, 0, 0},
      {"open segment of 4 points", DL_SEGMENT, 0, 1, 4, 4, 3, 0, 0},
      {"3 x 3 surface", DL_SURFACE, 0, 3, 3, 9, 12, 4, 4},
      {"3 x 3 surface cyclic along rows", DL_SURFACE, DL_CYCLIC_U, 3, 3, 9, 15, 6, 6},
      {"3 x 3 surface cyclic both ways", DL_SURFACE, DL_CYCLIC_U | DL_CYCLIC_V, 3, 3, 9, 18, 9, 9},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    DispLists dls;
    dls.add(row.type, row.parts, row.points, grid(row.parts, row.points))->flag = row.flag;
    MeshData md;
    ASSERT_EQ(md.convert(&dls.list), 0);
    EXPECT_EQ(md.totvert, row.verts);
    EXPECT_EQ(md.totedge, row.edges);
    EXPECT_EQ(md.totface, row.faces);
    int quads = 0;
    for (int i = 0; i < md.totface; i++) {
      // A zero v4 marks a triangle, so a quad must never have vertex 0 as its last corner.
      quads += md.faces[i].v4 != 0;
      EXPECT_NE(md.faces[i].v3, 0) << "no two-vertex face is left";
    }
    EXPECT_EQ(quads, row.quads);
  }
}

TEST(MeshConvert, ListsAreAppendedWithTheirOffsetsAndSmoothBit)
{
  DispLists dls;
  dls.add(DL_POLYGON, 1, 3, grid(1, 3));
  DisplayList *tris = dls.add(DL_TRIANGLES, 1, 3, grid(1, 3), {0, 1, 2});
  // Marks the list as smooth along its rows; its faces have to come out with the smooth flag.
  tris->renderFlags = 0x1;
  MeshData md;
  ASSERT_EQ(md.convert(&dls.list), 0);
  EXPECT_EQ(md.totvert, 6);
  ASSERT_EQ(md.totface, 1);
  /* (i0, i2, i1) offset by the 3 points before; vertex 0 never comes last, so no rotation. */
  EXPECT_EQ(md.faces[0].v1, 3);
  EXPECT_EQ(md.faces[0].v2, 5);
  EXPECT_EQ(md.faces[0].v3, 4);
  EXPECT_EQ(md.faces[0].flag & ME_FACE_SMOOTH, ME_FACE_SMOOTH);
  // Three edges from the polygon and three from the triangle; nothing is shared, as the lists have
  // separate vertices.
  EXPECT_EQ(md.totedge, 6);
}

TEST(MeshConvert, EmptyListsGiveNothing)
{
  DispLists dls;
  MeshData md;
  EXPECT_EQ(md.convert(&dls.list), -1);
  dls.add(DL_QUADS, 1, 4, grid(1, 4), {0, 1, 2, 3}); /* not converted here */
  EXPECT_EQ(md.convert(&dls.list), -1);
  EXPECT_EQ(md.verts, nullptr);

  // A list that yields nothing still gives a valid derived mesh with zero vertices, which the
  // caller has to release.
  DerivedMesh *dm = QKE_cddm_from_curve_displist(nullptr, &dls.list);
  EXPECT_EQ(dm->vertCount(dm), 0);
  dm->release(dm);
}

TEST(MeshConvert, TriangleIndicesOutsideTheListAreNotFollowed)
{
  DispLists dls;
  // The second triangle refers to point 7 of a list with only three points, so no corner of a
  // resulting face may reach 3.
  dls.add(DL_TRIANGLES, 2, 3, grid(1, 3), {0, 1, 2, 0, 7, 2});
  MeshData md;
  ASSERT_EQ(md.convert(&dls.list), 0);
  for (int i = 0; i < md.totface; i++) {
    EXPECT_LT(md.faces[i].v1, 3);
    EXPECT_LT(md.faces[i].v2, 3);
    EXPECT_LT(md.faces[i].v3, 3);
  }
}

TEST_F(MeshTest, IndexedQuadListFillsAMeshWithQuadsAndTriangles)
{
  DispLists dls;
  std::vector<float> co = grid(2, 3);
  // Two quads over six points. The indices avoid 0, so a zero v4 can only mean a triangle.
  DisplayList *dl = dls.add(DL_QUADS, 2, 6, co, {1, 2, 5, 4, 1, 4, 3, 3});
  std::vector<float> normals(18, 0.0f);
  for (int i = 0; i < 6; i++) {
    normals[size_t(3 * i + 2)] = 1.0f;
  }
  dl->normals = normals.data();
  Mesh *me = QKE_mesh_create("Mesh");
  QKE_mesh_from_index_displist(&dls.list, me);
  EXPECT_EQ(me->flag, 0x2);
  ASSERT_EQ(me->totvert, 6);
  ASSERT_EQ(me->totface, 2);
  // Normals are stored as shorts, in which 1.0 becomes 32767.
  EXPECT_EQ(me->mvert[4].no[2], 32767);
  EXPECT_NE(me->mface[0].v4, 0);
  /* (a, b, c, c) becomes the triangle (a, b, c). */
  EXPECT_EQ(me->mface[1].v4, 0);
  EXPECT_EQ(me->mface[1].v3, 3);
  EXPECT_EQ(me->mface[1].flag & ME_FACE_SMOOTH, ME_FACE_SMOOTH);
  // The quad has four edges and the triangle three, and they share the edge 1-4: 4 + 3 - 1 = 6.
  EXPECT_EQ(me->totedge, 6);
}

namespace
{

/* A mesh object of me (the fixture's mesh of faces) with its face edges and extra loose ones. */
Object *mesh_object(Mesh *me, const std::vector<std::array<int, 2>> &loose)
{
  // The face edges are built first and the loose ones appended after them, so the order given in
  // loose is kept in the mesh.
  QKE_mesh_build_edges(me, 0);
  const int face_edges = me->totedge;
  MEdge *old = me->medge;
  MEdge *edges = MEM_calloc_array<MEdge>(size_t(face_edges) + loose.size(), "test edges");
  if (face_edges) {
    // Copied before the old layer is removed, because that layer holds the array being read.
    std::memcpy(edges, old, sizeof(MEdge) * size_t(face_edges));
  }
  for (size_t i = 0; i < loose.size(); i++) {
    edges[size_t(face_edges) + i].v1 = loose[i][0];
    edges[size_t(face_edges) + i].v2 = loose[i][1];
  }
  // Removal needs the old edge count, so totedge is raised only afterwards. The new array is then
  // assigned to the layer without a copy, and the refresh makes me->medge point to it.
  CustomData_remove_all_of_type(&me->edata, CDMEdge, me->totedge);
  me->totedge = face_edges + int(loose.size());
  CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ASSIGN, edges, me->totedge);
  QKE_mesh_refresh_layer_pointers(me);

  Object *ob = static_cast<Object *>(MEM_calloc_struct<Object>("test object"));
  std::strcpy(ob->id.name, "OBWire");
  ob->type = OB_MESH;
  ob->data = me;
  // The zeroed object has an all-zero matrix, which would collapse every point to the origin.
  QVI_m4_identity(ob->obmat);
  return ob;
}

// The object was allocated directly and is not in the main database, so its cached meshes have to
// be cleared by hand before the block is freed.
void free_object(Object *ob)
{
  QKE_mesh_caches_clear(ob);
  MEM_free_block(ob);
}

} // namespace

TEST_F(MeshTest, LooseEdgesBecomePolyCurves)
{
  QKE_curve_register_types();
  /* A triangle face beside a closed loose square (edges out of order) and an open loose
   * path. */
  Object *ob = mesh_object(make_mesh({{0, 0, 0},
                            {1, 0, 0},
                            {1, 1, 0},
                            {0, 1, 0},
                            {5, 0, 0},
                            {6, 0, 0},
                            {7, 0, 0},
                            {9, 9, 9},
                            {9, 8, 9},
                            {8, 9, 9}},
                                     {{7, 8, 9, 0}}),
                           {{0, 1}, {2, 3}, {1, 2}, {3, 0}, {4, 5}, {5, 6}});
  Mesh *me = static_cast<Mesh *>(ob->data);
  QKE_mesh_object_to_curve(nullptr, ob);
  ASSERT_EQ(ob->type, OB_CURVE);
  Curve *cu = static_cast<Curve *>(ob->data);
  ASSERT_NE(cu, static_cast<void *>(me));
  EXPECT_EQ(cu->flag & 0x1, 0x1);
  EXPECT_STREQ(cu->id.name + 2, "Wire");
  EXPECT_EQ(ob->derivedFinal, nullptr);
  ASSERT_EQ(QVI_list_count(&cu->nurb), 2);
  const Nurb *path = static_cast<const Nurb *>(cu->nurb.first);
  const Nurb *square = path->next;
  /* The last loose edge starts the first chain. */
  EXPECT_EQ(path->pntsu, 3);
  EXPECT_EQ(path->flagu, 0x2);
  EXPECT_EQ(square->pntsu, 4);
  // The open path has 0x2 and the closed square 0x3, so the low bit marks a spline that closes on
  // itself.
  EXPECT_EQ(square->flagu, 0x3);
  EXPECT_EQ(square->type, 0);
  EXPECT_EQ(square->orderu, 4);
  EXPECT_EQ(square->resolu, 12);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(square->bp[i].f1, 1);
    EXPECT_FLOAT_EQ(square->bp[i].weight, 1.0f);
    EXPECT_FLOAT_EQ(square->bp[i].radius, 1.0f);
    // The square's points have x of 0 or 1 and the path's 5 to 7, so a chain that mixed the two
    // would fail here.
    EXPECT_LE(square->bp[i].vec[0], 1.0f);
  }
  free_object(ob);
}

TEST_F(MeshTest, MeshWithoutLooseEdgesStaysAMesh)
{
  Object *ob = mesh_object(make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 0}}), {});
  Mesh *me = static_cast<Mesh *>(ob->data);
  QKE_mesh_object_to_curve(nullptr, ob);
  EXPECT_EQ(ob->type, OB_MESH);
  EXPECT_EQ(ob->data, me);
  // No curve may be left in the database when there was nothing to convert.
  EXPECT_EQ(QKE_globals.main->curves.first, nullptr);
  free_object(ob);
}

TEST_F(MeshTest, FluidExportSplitsQuads)
{
  Object *ob =
      mesh_object(make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}), {});
  // Moves the object by 5 in z. Only the global export applies the matrix; the local one keeps z
  // at 0.
  ob->obmat[3][2] = 5.0f;
  for (int global : {0, 1}) {
    SCOPED_TRACE(global);
    int nverts = -1, ntris = -1;
    float *verts = nullptr;
    int *tris = nullptr;
    QKE_fluid_mesh_export(nullptr, ob, &nverts, &verts, &ntris, &tris, global, -1);
    ASSERT_EQ(nverts, 4);
    ASSERT_EQ(ntris, 2);
    // The quad (0, 1, 2, 3) is split along the diagonal 0-2, and both halves keep its winding.
    EXPECT_EQ(std::vector<int>(tris, tris + 6), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_FLOAT_EQ(verts[2], global ? 5.0f : 0.0f);
    MEM_free_block(verts);
    MEM_free_block(tris);
  }
  free_object(ob);
}

TEST_F(MeshTest, CurveObjectsBecomeMeshObjectsWithTheCurvesMaterials)
{
  QKE_curve_register_types();
  Curve *cu = QKE_curve_create("Curve", OB_CURVE);
  ASSERT_NE(cu, nullptr);
  DisplayList *dl = MEM_calloc_struct<DisplayList>("test displist");
  dl->type = DL_SURFACE;
  dl->parts = 2;
  dl->points = 2;
  // Allocated like the list itself, because the curve takes over both, unlike the borrowed arrays
  // in DispLists.
  dl->verts = MEM_calloc_array<float>(12, "test displist verts");
  const float co[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  std::memcpy(dl->verts, co, sizeof(co));
  QVI_list_push_back(&cu->disp, dl);
  cu->totcol = 1;
  // One slot that holds a null material, so the later check on me->mat is about the array and not
  // about a material in it.
  cu->mat = MEM_calloc_array<Material *>(1, "test curve mats");

  Object *ob = QKE_object_create_bare(OB_CURVE, "Ob");
  // A second user of the same curve. Converting the first object has to switch this one to the new
  // mesh too, which then counts two users.
  Object *other = QKE_object_create_bare(OB_CURVE, "Other");
  ASSERT_NE(ob, nullptr);
  ob->data = cu;
  other->data = cu;
  QKE_curve_object_to_mesh(ob);
  ASSERT_EQ(ob->type, OB_MESH);
  const Mesh *me = static_cast<const Mesh *>(ob->data);
  EXPECT_EQ(other->type, OB_MESH);
  EXPECT_EQ(other->data, me);
  EXPECT_EQ(me->id.us, 2);
  // The 2 x 2 surface gives four vertices, four edges and a single quad.
  EXPECT_EQ(me->totvert, 4);
  EXPECT_EQ(me->totface, 1);
  EXPECT_EQ(me->totedge, 4);
  EXPECT_EQ(me->totcol, 1);
  EXPECT_NE(me->mat, nullptr);
  /* The curve data block is gone from the main database. */
  EXPECT_EQ(QKE_globals.main->curves.first, nullptr);
}
