/* Inventor 1.0 and VRML 1.0 files written in the test: shapes, merging, colours, grids, NURBS
 * surfaces, the point limit of one mesh, and the reader's failures. */
#include "import_fixture.h"

#include "inventor_intern.h"

#include "QKE_curve.h"
#include "QKE_material.h"
#include "curve_types.h"
#include "material_types.h"

#include <algorithm>
#include <array>
#include <string>

namespace
{

const char *IV_HEADER = "#Inventor V1.0 ascii\n\n";

// Point i lies at x = i, y = i % 7, so point 8 is at 8 1 0. No two points coincide, because x
// keeps rising.
std::string points_text(int count)
{
  std::string text = "Coordinate3 { point [ ";
  for (int i = 0; i < count; i++) {
    text += std::to_string(i) + " " + std::to_string(i % 7) + " 0,\n";
  }
  return text + "] }\n";
}

// Its bounds run from 0 to 1 in x and y, which puts their middle at 0.5 0.5 0.
const char *TRIANGLE = "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n";

} // namespace

// Adds the curve types and helpers that read a piece of Inventor text and list what came of it.
class InventorTest : public ImportTest
{
protected:
  // The base set-up has to come first, as it initialises the globals and the kernel before any
  // types are registered.
  void SetUp() override
  {
    ImportTest::SetUp();
    QKE_curve_register_types();
  }

  /* Reads the body under an Inventor 1.0 header; returns the console text. */
  std::string read(const std::string &body)
  {
    // Each call writes over the same file. The reader must return 1 even for a body that builds no
    // object, as several tests below rely on.
    const std::string path = write_file("shape.iv", IV_HEADER + body);
    return console_of([&] { EXPECT_EQ(QKE_read_foreign_file(nullptr, path.c_str()), 1); });
  }

  // Walks the list through the ID at the start of each Object, in list order.
  static std::vector<Object *> objects()
  {
    std::vector<Object *> out;
    for (ID *id = static_cast<ID *>(QKE_globals.main->objects.first); id; id = static_cast<ID *>(id->next)) {
      out.push_back(reinterpret_cast<Object *>(id));
    }
    return out;
  }

  // The four corner indices of each face in stored order; a triangle has 0 as its fourth.
  static std::vector<std::array<int, 4>> faces(const Mesh *me)
  {
    std::vector<std::array<int, 4>> out;
    for (int f = 0; f < me->totface; f++) {
      const MFace &mf = me->mface[f];
      out.push_back({mf.v1, mf.v2, mf.v3, mf.v4});
    }
    return out;
  }
};

TEST_F(InventorTest, FaceSetInAGroupBecomesAMeshAtItsCentre)
{
  const std::string console =
      read(std::string("Separator { Group {\n") + TRIANGLE +
           "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n} }\n");
  ASSERT_EQ(object_count(), 1);
  Object *ob = objects()[0];
  // The object sits at the middle of the bounds, (0 + 1) / 2 = 0.5, not at the mean of the three
  // corners, which would be 1/3. The second vertex, written at x = 1, is therefore stored as 1 -
  // 0.5 = 0.5.
  EXPECT_FLOAT_EQ(ob->loc[0], 0.5f);
  EXPECT_FLOAT_EQ(ob->loc[1], 0.5f);
  EXPECT_FLOAT_EQ(ob->loc[2], 0.0f);
  Mesh *me = first_mesh();
  EXPECT_EQ(me->totvert, 3);
  EXPECT_EQ(me->totface, 1);
  EXPECT_EQ(me->totcol, 0);
  EXPECT_FLOAT_EQ(me->mvert[1].co[0], 0.5f); /* relative to the object */
  EXPECT_NE(console.find("Import: 3 vertices 1 faces"), std::string::npos);
}

TEST_F(InventorTest, ShapeKinds)
{
  struct Row {
    const char *name;
    std::string body;
    int verts, faces, edges;
    std::vector<std::array<int, 4>> corners; /* when checked */
  };
  // Edge counts include the diagonals: a quadrilateral split in two has 4 sides + 1 = 5. The line
  // set has pairs 0-1, 1-2 and 2-0, each with two vertices of its own, so 6 vertices. The 3 by 3
  // grid has 3 * 2 edges each way, 12 in all, and the 2 by 3 NURBS grid has 3 + 4 = 7.
  const Row rows[] = {
      {"quadrilateral fans from its first index",
       "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
       "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n",
       4, 2, 5, {{0, 1, 2, 0}, {0, 2, 3, 0}}},
      {"two face sets after one coordinate node merge",
       "Coordinate3 { point [0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
       "IndexedFaceSet { coordIndex [0, 1, 2, -1 ] }\n"
       "IndexedFaceSet { coordIndex [ 0, 2, 3, -1 ] }\n",
       4, 2, 5, {{0, 1, 2, 0}, {0, 2, 3, 0}}},
      {"triangle mesh keeps the written order",
       "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
       "IndexedTriangleStripSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n",
       4, 2, 5, {{0, 1, 2, 0}, {1, 2, 3, 0}}},
      {"line set: one edge per pair of indices",
       std::string(TRIANGLE) + "IndexedLineSet { coordIndex [ 0, 1, 2, -1, 2, 0 ] }\n",
       6, 0, 3, {}},
      {"face set of packed triples", "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1, 1 0 1, 0 1 1 ] }\n"
       "FaceSet { numVertices [ 3, 3 ] }\n",
       6, 2, 6, {}},
      {"triangle strip", "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }\n"
       "TriangleStripSet { numVertices [ 4 ] }\n",
       4, 2, 5, {{0, 1, 2, 0}, {1, 2, 3, 0}}},
      {"quad mesh of 3 by 3", "Coordinate3 { point [ 0 0 0, 1 0 0, 2 0 0, 0 1 0, 1 1 0, 2 1 0, "
       "0 2 0, 1 2 0, 2 2 0 ] }\nQuadMesh { verticesPerColumn 3\n verticesPerRow 3 }\n",
       9, 4, 12, {}},
      {"Inventor 2.1 face set with its own vertices",
       "IndexedFaceSet { vertexProperty VertexProperty { vertex [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
       " coordIndex [ 0, 1, 2, 3, -1 ] }\n",
       4, 2, 5, {{0, 1, 2, 0}, {0, 2, 3, 0}}},
      {"own vertices win over an earlier coordinate node and are not merged",
       std::string(TRIANGLE) +
           "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n"
           "IndexedFaceSet { vertexProperty VertexProperty {\n vertex [ 5 0 0, 6 0 0, 6 1 0 ]\n"
           " orderedRGBA [ 0xff0000ff ] }\n coordIndex [ 0, 1, 2, -1 ] }\n",
       6, 2, 6, {}},
      {"Inventor 2.1 triangle strips with their own vertices",
       "TriangleStripSet { vertexProperty VertexProperty { vertex [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }"
       " numVertices [ 4 ] }\n",
       4, 2, 5, {{0, 1, 2, 0}, {1, 2, 3, 0}}},
      {"small NURBS surface becomes a grid", "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0, "
       "0 2 0, 1 2 0 ] }\nNurbsSurface { numUControlPoints 2\n numVControlPoints 3\n"
       "uKnotVector [ 0, 0, 1, 1 ]\n vKnotVector [ 0, 0, 0, 1, 1, 1 ] }\n",
       6, 2, 7, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs an empty database, or the object count would include the rows before it. The
    // loop ends after a SetUp, which leaves the framework's own TearDown something to destroy.
    TearDown();
    SetUp();
    read(row.body);
    // A failed ASSERT leaves the whole test, not just this row, which protects the use of the mesh
    // below.
    ASSERT_EQ(object_count(), 1);
    Mesh *me = first_mesh();
    EXPECT_EQ(me->totvert, row.verts);
    EXPECT_EQ(me->totface, row.faces);
    EXPECT_EQ(me->totedge, row.edges);
    // An empty list means that only the counts are checked for this row.
    if (!row.corners.empty()) {
      EXPECT_EQ(faces(me), row.corners);
    }
  }
}

TEST_F(InventorTest, LargeNurbsSurfaceBecomesASurfaceObject)
{
  // A grid of 4 by 4 rational points of weight 2. The written x runs over 0, 2, 4, 6, so the real
  // positions are 0 to 3.
  std::string points = "Coordinate4 { point [ ";
  for (int i = 0; i < 16; i++) {
    points += std::to_string(2 * (i % 4)) + " " + std::to_string(2 * (i / 4)) + " 0 2,\n";
  }
  points += "] }\n";
  // Each direction has 8 knots for 4 points, and 8 - 4 gives the order 4 expected below.
  read(points + "NurbsSurface { numUControlPoints 4\n numVControlPoints 4\n"
                "uKnotVector [ 0, 0, 0, 0, 1, 1, 1, 1 ]\n vKnotVector [ 0, 0, 0, 0, 1, 1, 1, 1 ] }\n");
  ASSERT_EQ(object_count(), 1);
  Object *ob = objects()[0];
  ASSERT_EQ(ob->type, OB_SURFACE);
  ASSERT_NE(ob->data, nullptr);
  const Nurb *nu = static_cast<const Nurb *>(static_cast<Curve *>(ob->data)->nurb.first);
  ASSERT_NE(nu, nullptr);
  EXPECT_EQ(nu->type, CU_NURBS);
  EXPECT_EQ(nu->resolu, 8);
  EXPECT_EQ(nu->resolv, 8);
  EXPECT_EQ(nu->orderu, 4);
  EXPECT_EQ(nu->orderv, 4);
  /* Rational points keep their weight and are divided by it. */
  for (int p = 0; p < 16; p++) {
    EXPECT_FLOAT_EQ(nu->bp[p].vec[3], 2.0f);
    // The largest written x is 6, and 6 / 2 = 3. Without the division by the weight the last
    // column would break this bound.
    EXPECT_LE(nu->bp[p].vec[0], 3.0f);
  }
}

TEST_F(InventorTest, ColourNodesGiveMaterials)
{
  struct Row {
    const char *name, *colour;
    bool has_colour;
    float rgb[3];
  };
  // Of several packed colours the first one counts, here red. A single packed value outside
  // brackets gives no colour, and neither does an ambient colour alone. Rows without a colour
  // leave rgb unused.
  const Row rows[] = {
      {"base colour", "BaseColor { rgb 1 0 0 }\n", true, {1, 0, 0}},
      {"diffuse colour", "Material { diffuseColor 0 1 0 }\n", true, {0, 1, 0}},
      {"ambient colour only", "Material { ambientColor 0 1 0 }\n", false, {}},
      {"packed colours", "PackedColor { rgba [ 0xff0000ff, 0xff00ff, 0xffff ] }\n", true, {1, 0, 0}},
      {"one packed colour", "PackedColor { rgba 0xff0000ff }\n", false, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    /* Two shapes of separate coordinate nodes share the one colour. */
    read(std::string(row.colour) + TRIANGLE + "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n" +
         TRIANGLE + "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n");
    ASSERT_EQ(object_count(), 1);
    Mesh *me = first_mesh();
    // The two shapes are joined in one mesh, but their equal points are not: 3 + 3 vertices.
    EXPECT_EQ(me->totvert, 6);
    if (!row.has_colour) {
      EXPECT_EQ(me->totcol, 0);
      EXPECT_EQ(QVI_list_count(&QKE_globals.main->materials), 0);
      continue;
    }
    ASSERT_EQ(me->totcol, 1);
    EXPECT_EQ(objects()[0]->totcol, 1);
    EXPECT_EQ(QVI_list_count(&QKE_globals.main->materials), 1);
    Material *ma = me->mat[0];
    ASSERT_NE(ma, nullptr);
    // Exact comparison works because the rows use only 0 and 1, which a float holds without
    // rounding.
    EXPECT_EQ(ma->r, row.rgb[0]);
    EXPECT_EQ(ma->g, row.rgb[1]);
    EXPECT_EQ(ma->b, row.rgb[2]);
    EXPECT_STRNE(ma->id.name + 2, "ext"); /* named after its colour */
    EXPECT_EQ(me->mface[0].mat_nr, 0);
    EXPECT_EQ(me->mface[1].mat_nr, 0);
  }
}

/* Each shape takes the colour of the last colour node before it, however far back; shapes
 * before any colour node take none. Face sets of one coordinate node merge in the order written
 * across colour nodes, and a coordinate node starts a new run. */
TEST_F(InventorTest, ColoursCarryForwardAndRunsMerge)
{
  // The first triangle comes before any colour node. The three added in the loop each bring their
  // own coordinate node and all take the red before them.
  std::string body = std::string(TRIANGLE) + "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n" +
                     "BaseColor { rgb 1 0 0 }\n";
  for (int i = 0; i < 3; i++) {
    body += std::string(TRIANGLE) + "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n";
  }
  // Blue is the current colour when the last run's first face set is read. Green comes in the
  // middle of that run, where the later sets have already joined the first, so it reaches no mesh
  // material and the total stays at two.
  body += "BaseColor { rgb 0 0 1 }\n"
          "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
          "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n"
          "Material { diffuseColor 0 1 0 }\n"
          "IndexedFaceSet { coordIndex [ 0, 2, 3, -1 ] }\n"
          "IndexedFaceSet { coordIndex [ 3, 2, 1, -1 ] }\n";
  read(body);
  ASSERT_EQ(object_count(), 1);
  Mesh *me = first_mesh();
  /* 5 triangles' worth of coordinates, the last run's 4 points once. */
  EXPECT_EQ(me->totvert, 4 * 3 + 4);
  ASSERT_EQ(me->totface, 4 + 3);
  ASSERT_EQ(me->totcol, 2);
  EXPECT_EQ(me->mat[0]->r, 1.0f);
  EXPECT_EQ(me->mat[1]->b, 1.0f);
  /* The last run merged into its first set, which saw blue before the green material. */
  const std::array<int, 4> merged[] = {{0, 1, 2, 0}, {0, 2, 3, 0}, {3, 2, 1, 0}};
  std::vector<std::array<int, 4>> last;
  // Faces 0 to 3 are the four single triangles, and 4 to 6 are the merged run in the order
  // written.
  for (int f = 4; f < 7; f++) {
    const MFace &mf = me->mface[f];
    // The run's 4 points are the last of the 16 vertices, so taking off 12 turns mesh indices back
    // into those of the file, for example 14 into 2. The fourth corner is not compared; a plain 0
    // stands in its place.
    last.push_back({mf.v1 - (me->totvert - 4), mf.v2 - (me->totvert - 4), mf.v3 - (me->totvert - 4),
                    0});
    EXPECT_EQ(mf.mat_nr, 1);
  }
  EXPECT_EQ(last, (std::vector<std::array<int, 4>>(std::begin(merged), std::end(merged))));
}

TEST_F(InventorTest, AnExistingMaterialOfTheColourIsReused)
{
  // The name has nothing to do with the colour, so finding this material again shows that the
  // match is made on r, g and b.
  Material *red = QKE_material_add("Mine");
  red->r = 1.0f;
  red->g = red->b = 0.0f;
  // Taken before the read, so that the check below counts only the user added by the new mesh.
  const int users = red->id.us;
  read(std::string("BaseColor { rgb 1 0 0 }\n") + TRIANGLE +
       "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n");
  ASSERT_EQ(first_mesh()->totcol, 1);
  EXPECT_EQ(first_mesh()->mat[0], red);
  EXPECT_EQ(red->id.us, users + 1);
}

TEST_F(InventorTest, ManyPointsSplitIntoMeshesWithoutMaterials)
{
  // Six shapes of 8000 points make 48000 in all. Four of them fill one mesh with 32000 and the
  // other two make a second with 16000. Both lose their material, although a colour node comes
  // before every shape.
  std::string six = "BaseColor { rgb 1 0 0 }\n";
  for (int s = 0; s < 6; s++) {
    six += points_text(8000) + "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n";
  }
  read(six);
  std::vector<Object *> obs = objects();
  ASSERT_EQ(obs.size(), 2u);
  std::vector<int> verts;
  for (Object *ob : obs) {
    const Mesh *me = static_cast<Mesh *>(ob->data);
    verts.push_back(me->totvert);
    EXPECT_EQ(me->totcol, 0);
    // Every shape has one face, so a mesh has as many faces as it has blocks of 8000 points: 4 and
    // 2.
    EXPECT_EQ(me->totface, me->totvert / 8000);
  }
  // Sorted so that the check does not depend on which of the two objects comes first in the
  // database.
  std::sort(verts.begin(), verts.end());
  EXPECT_EQ(verts, (std::vector<int>{16000, 32000}));

  TearDown();
  SetUp();
  // The split falls between shapes, never inside one: a single shape of 40000 points stays whole,
  // though it is larger than either mesh above.
  read(points_text(40000) + "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n");
  ASSERT_EQ(object_count(), 1);
  EXPECT_EQ(first_mesh()->totvert, 40000);
}

TEST_F(InventorTest, CommentsOpenNoNodes)
{
  struct Row {
    const char *name, *line;
    int objects;
  };
  // The hash hides the rest of its line, including the node name and its opening brace. The line
  // break after it matters, since coordIndex then stands in the Separator and no face set exists
  // to use it.
  const Row rows[] = {
      {"plain", "IndexedFaceSet {\n coordIndex [ 0, 1, 2, -1 ] }\n", 1},
      {"after a hash", "Separator { # IndexedFaceSet {\n coordIndex [ 0, 1, 2, -1 ] }\n", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    read(std::string(TRIANGLE) + row.line);
    EXPECT_EQ(object_count(), row.objects);
  }
}

TEST_F(InventorTest, IndicesOutsideTheCoordinatesAreSkippedAndReported)
{
  // With 3 points the valid indices are 0 to 2, so the faces holding 7 and -5 are dropped and the
  // first is kept. Only -1 ends a face; -5 is a bad index. The line set is measured against the
  // newer node of 2 points: 0-1 stays and 1-9 goes.
  const std::string console = read(std::string(TRIANGLE) +
                                   "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 1, 7, -1, "
                                   "-5, 1, 2, -1 ] }\n"
                                   "Coordinate3 { point [ 0 0 0, 1 0 0 ] }\n"
                                   "IndexedLineSet { coordIndex [ 0, 1, 9 ] }\n");
  EXPECT_NE(console.find("IndexedFaceSet: 2 elements skipped, their indices are outside the 3 points"),
            std::string::npos)
      << console;
  EXPECT_NE(console.find("IndexedLineSet: 1 elements skipped"), std::string::npos) << console;
  ASSERT_EQ(object_count(), 1);
  EXPECT_EQ(first_mesh()->totface, 1);
  EXPECT_EQ(first_mesh()->totedge, 4); /* the triangle's three and the line's one */
}

TEST_F(InventorTest, GridsAskingForMorePointsThanThereAreBuildNothing)
{
  // The grid needs 3 * 3 = 9 points and has 3. The whole shape is dropped rather than built in
  // part, and the read itself still counts as done.
  const std::string console =
      read(std::string(TRIANGLE) + "QuadMesh { verticesPerColumn 3\n verticesPerRow 3 }\n");
  EXPECT_EQ(object_count(), 0);
  EXPECT_NE(console.find("QuadMesh: a grid of 3 by 3 points, the coordinates hold 3"),
            std::string::npos)
      << console;
}

TEST_F(InventorTest, SharedVertexPropertyIsReportedAsNotSupported)
{
  const std::string console =
      read("DEF V VertexProperty { vertex [ 0 0 0, 1 0 0, 1 1 0 ] }\n"
           "IndexedFaceSet { vertexProperty USE V\n coordIndex [ 0, 1, 2, -1 ] }\n");
  EXPECT_NE(console.find("IndexedFaceSet: vertexProperty other than an inline VertexProperty is "
                         "not supported"),
            std::string::npos)
      << console;
  // There is no coordinate node to fall back on, so the face set has no points and makes no
  // object.
  EXPECT_EQ(object_count(), 0);
}

TEST_F(InventorTest, HeadersAndFailures)
{
  /* VRML 1.0 takes the same reader. */
  std::string path = write_file("shape.wrl", std::string("#VRML V1.0 ascii\n\nSeparator {\n") +
                                                 TRIANGLE + "IndexedFaceSet { coordIndex [ 0, 1, 2 ] }\n}\n");
  // The index list in this file has no closing -1, so the object also shows that the end of the
  // list ends the last face.
  console_of([&] { EXPECT_EQ(QKE_read_foreign_file(nullptr, path.c_str()), 1); });
  EXPECT_EQ(object_count(), 1);

  // The reader is called directly from here on, with an empty list, so that its output can be
  // checked before any mesh is made. The second call uses the same list, which the check after the
  // first has shown to be still empty.
  ListBase dlist = {nullptr, nullptr};
  Object *surface = nullptr;
  const std::string missing = dir + "/missing.iv";
  std::string console = console_of([&] { leesInventor(missing.c_str(), nullptr, &dlist, &surface); });
  EXPECT_NE(console.find("Can't read file: No such file or directory."), std::string::npos) << console;
  EXPECT_EQ(dlist.first, nullptr);

  path = write_file("empty.iv", "");
  console = console_of([&] { leesInventor(path.c_str(), nullptr, &dlist, &surface); });
  // An empty file is passed over in silence: no message and no display list.
  EXPECT_EQ(console, "");
  EXPECT_EQ(dlist.first, nullptr);
}

TEST_F(InventorTest, AFieldOfTooManyNumbersKeepsTheFirstThreeMillion)
{
  std::string text = IV_HEADER;
  text += "Coordinate3 { point [ ";
  // Each number takes two characters, a digit and a space; reserving them up front avoids repeated
  // growing of a string of six million characters.
  text.reserve(text.size() + 2 * 3000003 + 100);
  for (int i = 0; i < 3000003; i++) {
    text += "1 ";
  }
  text += "] }\nIndexedLineSet { coordIndex [ 0, 999999, -1, 1000000, 0 ] }\n";
  const std::string path = write_file("big.iv", text);
  const std::string console = console_of([&] { QKE_read_foreign_file(nullptr, path.c_str()); });
  /* Reported once, naming the list, although the reader meets the cut once per field. */
  const std::string cut = "Inventor: the point list of Coordinate3 is cut at 3000000 numbers";
  ASSERT_NE(console.find(cut), std::string::npos) << console.substr(0, 400);
  // Searches again from one character past the first match, so a second report anywhere later in
  // the text would be found.
  EXPECT_EQ(console.find(cut, console.find(cut) + 1), std::string::npos);
  EXPECT_NE(console.find("IndexedLineSet: 1 elements skipped, their indices are outside the 1000000 points"),
            std::string::npos)
      << console.substr(0, 400);
  ASSERT_EQ(object_count(), 1);
  // Only the two ends of the remaining line become vertices, not the million points of the list.
  // They stay two although both lie at 1 1 1.
  EXPECT_EQ(first_mesh()->totvert, 2);
}
