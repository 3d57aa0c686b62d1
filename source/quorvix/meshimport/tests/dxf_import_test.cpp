/* DXF drawings written in the test: entities, merging by layer, layers and colours, blocks and
 * inserts, polylines, and the reader's failures. */
#include "import_fixture.h"

#include "import_intern.h"

#include "QKE_id.h"
#include "QKE_object.h"
#include "QKE_scene.h"

#include "material_types.h"
#include "scene_types.h"

#include <array>
#include <cmath>
#include <string>

namespace
{

/* One group per pair of arguments. */
std::string groups(std::initializer_list<std::pair<int, const char *>> list)
{
  // Each pair becomes two lines of text, {0, "LINE"} giving "  0" and then "LINE". The line
  // numbers expected in the failure messages follow from this.
  std::string text;
  for (const auto &[code, value] : list) {
    text += "  " + std::to_string(code) + "\n" + value + "\n";
  }
  return text;
}

// A segment on the x axis from x0 to x1. Its eight groups take 16 lines of text.
std::string line(const char *layer, const char *x0, const char *x1)
{
  return groups({{0, "LINE"}, {8, layer}, {10, x0}, {20, "0"}, {30, "0"}, {11, x1}, {21, "0"}, {31, "0"}});
}

// Closes the section and the file behind the body, so a test that wants a broken ending has to
// build its text without this or cut the result.
std::string entities(const std::string &body)
{
  return groups({{0, "SECTION"}, {2, "ENTITIES"}}) + body + groups({{0, "ENDSEC"}, {0, "EOF"}});
}

} // namespace

class DxfTest : public ImportTest
{
protected:
  // Belongs to the current SetUp. Tests that read several drawings call TearDown and SetUp in
  // between, and must then fetch objects and meshes anew, as earlier pointers belong to the
  // previous state.
  Scene *scene = nullptr;

  // The fixture comes first because the scene is added to the state it prepares. The layer value 1
  // is what objects are expected to take when their drawing names no usable layer number.
  void SetUp() override
  {
    ImportTest::SetUp();
    scene = QKE_scene_add("Scene");
    scene->lay = 1;
  }

  // Goes through the general entry point, so the drawing also has to be recognised as one of the
  // supported formats. The result must be 1 even for drawings that break off with an error; what
  // went wrong shows only in the returned console text.
  std::string read(const std::string &text)
  {
    const std::string path = write_file("drawing.dxf", text);
    return console_of([&] { EXPECT_EQ(QKE_read_foreign_file(scene, path.c_str()), 1); });
  }

  // Follows the order of the main object list, which is separate from the scene's list of bases,
  // where the newest comes first. The cast relies on the ID being the first member of Object.
  static std::vector<Object *> objects()
  {
    std::vector<Object *> out;
    for (ID *id = static_cast<ID *>(QKE_globals.main->objects.first); id; id = static_cast<ID *>(id->next)) {
      out.push_back(reinterpret_cast<Object *>(id));
    }
    return out;
  }

  // Does not check the type, so it is only for objects whose data is a mesh, not for an empty.
  static Mesh *mesh_of(Object *ob) { return static_cast<Mesh *>(ob->data); }

  /* World position of vertex v of ob (no rotation or scale in these drawings). */
  static std::array<float, 3> world(Object *ob, int v)
  {
    const float *co = mesh_of(ob)->mvert[v].co;
    return {ob->loc[0] + co[0], ob->loc[1] + co[1], ob->loc[2] + co[2]};
  }
};

TEST_F(DxfTest, OneLineIsAGreyMeshObjectOnTheScenesLayers)
{
  read(entities(line("0", "0", "1")));
  ASSERT_EQ(object_count(), 1);
  Object *ob = objects()[0];
  EXPECT_EQ(ob->lay, 1);
  // The object sits at the start of the line, here the origin, so the local x of vertex 1 equals
  // its drawn x of 1.
  EXPECT_FLOAT_EQ(ob->loc[0], 0.0f);
  Mesh *me = mesh_of(ob);
  EXPECT_EQ(me->totvert, 2);
  EXPECT_EQ(me->totedge, 1);
  EXPECT_EQ(me->totface, 0);
  EXPECT_FLOAT_EQ(me->mvert[1].co[0], 1.0f);
  // The drawing gives no colour, yet one material is expected on the mesh, with the object
  // counting the same single slot.
  ASSERT_EQ(me->totcol, 1);
  EXPECT_FLOAT_EQ(me->mat[0]->r, 0.8f);
  EXPECT_FLOAT_EQ(me->mat[0]->b, 0.8f);
  EXPECT_EQ(ob->totcol, 1);
  EXPECT_EQ(ob->matbits[0], 0);
  EXPECT_NE(QKE_scene_find_base(ob, scene), nullptr);
}

/* Each object a read adds is selected alone and made active, as the kernel's object add does:
 * what was selected before, and every earlier object of the read, ends deselected. Two reads in
 * a row, and a base selected between them, keep to it. */
TEST_F(DxfTest, EachNewObjectIsSelectedAloneAndActive)
{
  // An object from before the import, selected or not, has to lose its selection. It also counts
  // in the totals below: 1 + 3 circles make 4, and two more make 6.
  Object *before = QKE_object_add_of_type(scene, OB_EMPTY);
  ASSERT_NE(before, nullptr);
  Base *before_base = QKE_scene_find_base(before, scene);
  ASSERT_NE(before_base, nullptr);
  // Unlike lines, circles on one layer stay separate objects, so count is also the number of
  // objects added. The string x is a named variable because groups receives only a pointer to its
  // characters.
  auto circles = [](int count) {
    std::string body;
    for (int i = 0; i < count; i++) {
      const std::string x = std::to_string(i * 3);
      body += groups({{0, "CIRCLE"}, {8, "c"}, {10, x.c_str()}, {20, "0"}, {30, "0"}, {40, "1"}});
    }
    return entities(body);
  };
  // A failed ASSERT in here leaves only this lambda, and the test goes on after the call.
  auto check = [&](int expected_objects) {
    ASSERT_EQ(object_count(), expected_objects);
    int selected = 0;
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      selected += (base->flag & BA_SELECT) ? 1 : 0;
      // Selection is kept twice, on the base and on the object, and the two have to agree.
      EXPECT_EQ(base->object->flag & BA_SELECT, base->flag & BA_SELECT) << base->object->id.name;
    }
    EXPECT_EQ(selected, 1);
    ASSERT_NE(scene->basact, nullptr);
    EXPECT_TRUE(scene->basact->flag & BA_SELECT);
    /* The newest base is the first of the scene. */
    EXPECT_EQ(scene->basact, scene->base.first);
  };
  read(circles(3));
  check(4);
  EXPECT_FALSE(before_base->flag & BA_SELECT);

  /* Selected by hand between two reads: the next read deselects it too. */
  before_base->flag |= BA_SELECT;
  // Both flags are set by hand, so that base and object agree before the next read clears them.
  before->flag |= BA_SELECT;
  read(circles(2));
  check(6);
  EXPECT_FALSE(before_base->flag & BA_SELECT);
}

TEST_F(DxfTest, RunsOfLinesOnOneLayerMerge)
{
  struct Row {
    const char *name;
    std::string body;
    int objects;
    int verts; /* of the first object */
  };
  // Only an unbroken run merges: going back to layer "a" after a line on "b", or after a point on
  // "a" itself, starts a new object. In the last row the first face gives four corners and the
  // second three, hence 7 vertices in one mesh.
  const Row rows[] = {
      {"same layer", line("a", "0", "1") + line("a", "2", "3"), 1, 4},
      {"another layer between", line("a", "0", "1") + line("b", "2", "3") + line("a", "4", "5"), 3, 2},
      {"a point between", line("a", "0", "1") + groups({{0, "POINT"}, {8, "a"}}) + line("a", "4", "5"), 3, 2},
      {"faces merge too",
       groups({{0, "3DFACE"}, {8, "a"}, {10, "0"}, {11, "1"}, {12, "1"}, {22, "1"}, {13, "1"}, {23, "1"},
               {0, "3DFACE"}, {8, "a"}, {10, "0"}, {11, "1"}, {12, "1"}, {22, "1"}}),
       1, 7},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    read(entities(row.body));
    ASSERT_EQ(object_count(), row.objects);
    EXPECT_EQ(mesh_of(objects()[0])->totvert, row.verts);
  }
  /* Merged lines keep vertices of their own and are stored relative to the first line's start. */
  TearDown();
  SetUp();
  read(entities(line("a", "1", "2") + line("a", "2", "3")));
  Mesh *me = first_mesh();
  EXPECT_EQ(me->totedge, 2);
  // Vertex 2 is the start of the second line, drawn at x = 2 and stored as 2 - 1 = 1. The point
  // that both lines touch is therefore present twice, as vertices 1 and 2.
  EXPECT_FLOAT_EQ(me->mvert[2].co[0], 1.0f);
}

TEST_F(DxfTest, CirclesAndArcsAre33PointChains)
{
  read(entities(groups({{0, "CIRCLE"}, {8, "c"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "2"}})));
  ASSERT_EQ(object_count(), 1);
  Object *ob = objects()[0];
  // The object lies at the first point of the chain, the top of the circle at (0, 2), and not at
  // the centre.
  EXPECT_FLOAT_EQ(ob->loc[0], 0.0f);
  EXPECT_FLOAT_EQ(ob->loc[1], 2.0f);
  Mesh *me = mesh_of(ob);
  EXPECT_EQ(me->totvert, 33);
  EXPECT_EQ(me->totedge, 32);
  // The chain closes by repeating its first point, so 33 vertices need just 32 edges and both ends
  // are at the local origin.
  for (int v : {0, 32}) {
    EXPECT_NEAR(me->mvert[v].co[0], 0.0f, 1e-5f);
    EXPECT_NEAR(me->mvert[v].co[1], 0.0f, 1e-5f);
  }
  // Vertex 8 is a quarter of the 32 steps. Counterclockwise from the top that is the leftmost
  // point, (-2, 0).
  EXPECT_NEAR(world(ob, 8)[0], -2.0f, 1e-5f);

  TearDown();
  SetUp();
  read(entities(groups({{0, "ARC"}, {10, "1"}, {20, "1"}, {40, "3"}, {50, "0"}, {51, "90"}})));
  ob = objects()[0];
  // All 33 points are spread over the drawn part. With centre (1, 1) and radius 3, the arc runs
  // from (4, 1) at 0 degrees to (1, 4) at 90.
  EXPECT_NEAR(world(ob, 0)[0], 4.0f, 1e-5f);
  EXPECT_NEAR(world(ob, 0)[1], 1.0f, 1e-5f);
  EXPECT_NEAR(world(ob, 32)[0], 1.0f, 1e-5f);
  EXPECT_NEAR(world(ob, 32)[1], 4.0f, 1e-5f);

  TearDown();
  SetUp();
  const std::string console = read(entities(
      groups({{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "2"}, {21, "0"}, {40, "0.5"}})));
  ob = objects()[0];
  EXPECT_EQ(mesh_of(ob)->totvert, 33);
  // The long half-axis is 2 along x and the ratio 0.5 makes the short one 1. The chain starts at
  // the top, (0, 1), and three quarters of a turn later, at vertex 24, reaches (2, 0).
  EXPECT_NEAR(world(ob, 0)[0], 0.0f, 1e-5f);
  EXPECT_NEAR(world(ob, 0)[1], 1.0f, 1e-5f);
  EXPECT_NEAR(world(ob, 24)[0], 2.0f, 1e-5f);
  EXPECT_NE(console.find("vertex and face buffers allocated\n"), std::string::npos);
}

TEST_F(DxfTest, ThreeDFaceWithARepeatedCornerIsAQuad)
{
  // Corners three and four are both (1, 1). Because the fourth is written out, the face must keep
  // four vertices and a non-zero v4 instead of shrinking to a triangle.
  read(entities(groups({{0, "3DFACE"}, {10, "0"}, {11, "1"}, {12, "1"}, {22, "1"}, {13, "1"}, {23, "1"}})));
  Mesh *me = first_mesh();
  EXPECT_EQ(me->totvert, 4);
  ASSERT_EQ(me->totface, 1);
  EXPECT_NE(me->mface[0].v4, 0);
}

TEST_F(DxfTest, LayerNamesAndColours)
{
  struct Row {
    const char *name, *layer, *colour;
    int lay;
    float rgb[3];
  };
  // A numeric layer name is taken as the layer bits themselves, so "4" gives lay 4. Zero and
  // 1048576, which is 2 to the 20th, fall back to the scene's value, as does a name that is no
  // number. A null colour leaves group 62 out.
  const Row rows[] = {
      {"numeric layer", "4", nullptr, 4, {0.8f, 0.8f, 0.8f}},
      {"too large a layer", "1048576", nullptr, 1, {0.8f, 0.8f, 0.8f}},
      {"layer zero", "0", nullptr, 1, {0.8f, 0.8f, 0.8f}},
      {"named layer", "walls", "5", 1, {0, 0, 1}},
      {"colour 0 is clamped to red", "a", "0", 1, {1, 0, 0}},
      {"colour 300 is clamped to white", "a", "300", 1, {1, 1, 1}},
      {"grey", "a", "252", 1, {0.4f, 0.4f, 0.4f}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    std::string body = groups({{0, "POINT"}, {8, row.layer}});
    if (row.colour) {
      body += groups({{62, row.colour}});
    }
    read(entities(body));
    ASSERT_EQ(object_count(), 1);
    Object *ob = objects()[0];
    EXPECT_EQ(ob->lay, row.lay);
    EXPECT_EQ(QKE_scene_find_base(ob, scene)->lay, row.lay);
    // The first two characters of an ID name are its type code, so the layer name starts behind
    // them.
    EXPECT_STREQ(ob->id.name + 2, row.layer);
    const Material *ma = mesh_of(ob)->mat[0];
    EXPECT_NEAR(ma->r, row.rgb[0], 1e-6f);
    EXPECT_NEAR(ma->g, row.rgb[1], 1e-6f);
    EXPECT_NEAR(ma->b, row.rgb[2], 1e-6f);
    EXPECT_EQ(mesh_of(ob)->totvert, 1);
  }
}

TEST_F(DxfTest, BlockInsertedAtAPositionAndScale)
{
  // One block holding a single quad, inserted once at x = 5 with scale 2. The second INSERT names
  // a block that does not exist and must add nothing, which is why one object is expected.
  const std::string text =
      groups({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {2, "b"}, {70, "0"}, {3, "b"},
              {0, "3DFACE"}, {10, "0"}, {11, "1"}, {12, "1"}, {22, "1"}, {13, "1"}, {23, "1"},
              {0, "ENDBLK"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"},
              {2, "b"}, {10, "5"}, {20, "0"}, {30, "0"}, {41, "2"}, {42, "2"}, {43, "2"},
              {0, "INSERT"}, {2, "unknown"}, {0, "ENDSEC"}, {0, "EOF"}});
  read(text);
  Mesh *block = reinterpret_cast<Mesh *>(QKE_main_find_id("ME", "b"));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->totvert, 4);
  EXPECT_EQ(block->totedge, 4);
  ASSERT_EQ(object_count(), 1);
  Object *ob = objects()[0];
  EXPECT_STREQ(ob->id.name + 2, "b");
  EXPECT_EQ(ob->data, block);
  // The object is the only user; the block's definition does not count as one.
  EXPECT_EQ(block->id.us, 1);
  EXPECT_FLOAT_EQ(ob->loc[0], 5.0f);
  EXPECT_FLOAT_EQ(ob->size[1], 2.0f);
  EXPECT_EQ(ob->totcol, 1);
  EXPECT_EQ(static_cast<Base *>(scene->base.first)->object, ob);
}

TEST_F(DxfTest, Polylines)
{
  // The second vertex gives only x and the third only y, so the points are (1, 2, 3), (4, 2, 3)
  // and (4, 6, 3).
  const std::string vertex3d = groups({{0, "VERTEX"}, {10, "1"}, {20, "2"}, {30, "3"}}) +
                               groups({{0, "VERTEX"}, {10, "4"}}) + groups({{0, "VERTEX"}, {20, "6"}});
  read(entities(groups({{0, "POLYLINE"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "8"}}) + vertex3d +
                groups({{0, "SEQEND"}}) + line("x", "0", "1")));
  // The line after SEQEND becomes the second object, which shows that reading carries on properly
  // behind the polyline.
  ASSERT_EQ(object_count(), 2);
  Mesh *me = mesh_of(objects()[0]);
  ASSERT_EQ(me->totvert, 3);
  EXPECT_EQ(me->totedge, 2);
  /* Coordinates not given repeat the previous vertex's. */
  EXPECT_FLOAT_EQ(me->mvert[2].co[0], 4.0f);
  EXPECT_FLOAT_EQ(me->mvert[2].co[1], 6.0f);
  EXPECT_FLOAT_EQ(me->mvert[2].co[2], 3.0f);

  TearDown();
  SetUp();
  // Flag 64 marks a polyface mesh. Vertices flagged 192 are positions, and those flagged 128 are
  // faces whose groups 71 to 74 hold vertex numbers counted from 1. A minus sign only hides an
  // edge, so -3 still means vertex 3, while 9 is outside the four and costs that face.
  std::string polyface = groups({{0, "POLYLINE"}, {70, "64"}});
  for (const char *x : {"0", "1", "1", "0"}) {
    polyface += groups({{0, "VERTEX"}, {10, x}, {70, "192"}});
  }
  polyface += groups({{0, "VERTEX"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "-3"}, {74, "4"}});
  polyface += groups({{0, "VERTEX"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "9"}});
  polyface += groups({{0, "SEQEND"}});
  const std::string console = read(entities(polyface));
  EXPECT_NE(console.find("POLYLINE: 1 faces skipped, their vertex numbers are outside the 4 vertices"),
            std::string::npos)
      << console;
  me = first_mesh();
  EXPECT_EQ(me->totvert, 4);
  ASSERT_EQ(me->totface, 1);
  EXPECT_NE(me->mface[0].v4, 0);

  /* Vertex numbers past the int range: held to it, and -INT_MIN (no int) is outside too. */
  TearDown();
  SetUp();
  polyface = groups({{0, "POLYLINE"}, {70, "64"}});
  for (const char *x : {"0", "1", "1", "0"}) {
    polyface += groups({{0, "VERTEX"}, {10, x}, {70, "192"}});
  }
  polyface += groups({{0, "VERTEX"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "-2147483648"}});
  polyface += groups({{0, "VERTEX"}, {70, "128"}, {71, "1"}, {72, "-99999999999"}, {73, "3"}});
  polyface += groups({{0, "VERTEX"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "3"}});
  polyface += groups({{0, "SEQEND"}});
  const std::string huge = read(entities(polyface));
  EXPECT_NE(huge.find("POLYLINE: 2 faces skipped, their vertex numbers are outside the 4 vertices"),
            std::string::npos)
      << huge;
  // Of the three faces only the last, 1 2 3, has all its numbers within the four vertices.
  ASSERT_EQ(first_mesh()->totface, 1);

  TearDown();
  SetUp();
  // Group 38 is the height shared by all points, and flag 1 closes the outline, so three points
  // give three edges instead of two.
  const std::string lw = read(entities(groups({{0, "LWPOLYLINE"}, {90, "3"}, {38, "7"}, {70, "1"},
                                               {10, "0"}, {20, "0"}, {10, "1"}, {20, "0"}, {10, "1"},
                                               {20, "1"}})));
  EXPECT_NE(lw.find("nverts 3\n"), std::string::npos);
  me = first_mesh();
  EXPECT_EQ(me->totvert, 3);
  EXPECT_EQ(me->totedge, 3);
  EXPECT_FLOAT_EQ(me->mvert[2].co[2], 7.0f);
}

TEST_F(DxfTest, DetectionAndFailures)
{
  struct Detect {
    const char *name, *text;
    int dxf;
  };
  // A drawing is known by its first group, either the start of a section or a 999 comment. An
  // entity in that place is not enough.
  const Detect detects[] = {
      {"section", "  0\nSECTION\n", 1},
      {"comment", "999\nmade by hand\n", 1},
      {"entity first", "  0\nLINE\n", 0},
      {"text", "solid cube\n", 0},
  };
  for (const Detect &row : detects) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(dxf_test_file(write_file("d.dxf", row.text).c_str()), row.dxf);
  }
  EXPECT_EQ(dxf_test_file((dir + "/missing.dxf").c_str()), 0);

  struct Failure {
    const char *name;
    std::string text;
    const char *console;
    int objects;
    int edges; /* of the first mesh, when there is one */
  };
  const Failure failures[] = {
      {"structure", groups({{0, "SECTION"}, {2, "HEADER"}, {0, "ENDSEC"}, {5, "x"}}),
       "Error parsing dxf, near line 8", 0, 0},
      /* The first line is made when the second begins; it keeps no edges. */
      {"end of file inside entities",
       groups({{0, "SECTION"}, {2, "ENTITIES"}}) + line("a", "0", "1") + line("b", "0", "1"),
       "Error inputting dxf, near line 36", 1, 0},
      {"bad code line", groups({{0, "SECTION"}, {2, "ENTITIES"}}) + "LINE\n0\n",
       "Error reading dxf, near line 4", 0, 0},
      {"last line without a line break",
       entities(line("a", "0", "1")).substr(0, entities(line("a", "0", "1")).size() - 1), "", 1, 1},
      {"face of two corners ends the import",
       entities(groups({{0, "3DFACE"}, {10, "0"}, {11, "1"}}) + line("a", "0", "1")), "", 0, 0},
  };
  for (const Failure &row : failures) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    EXPECT_EQ(read(row.text), row.console);
    EXPECT_EQ(object_count(), row.objects);
    // Without an object there is no mesh to look at, and the edges entry of the row is not used.
    if (row.objects > 0) {
      EXPECT_EQ(first_mesh()->totedge, row.edges);
    }
  }
}
