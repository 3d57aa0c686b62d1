/* The import driver and the mesh import on small hand-written documents. */
#include "collada_fixture.h"

#include "QKE_customdata.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QKE_object.h"

#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"

#include "QVI_math_matrix.h"
#include "qv_test_wait.h"

#include <cmath>
#include <sys/stat.h>

/* The loader never frees the part loaders of elements it is inside when it stops, and hands
 * them to no one: on some lesser complaints inside an effect (the comma colours below), and when
 * libxml2 stops on a break inside an otherwise whole document (mismatch.dae, inside the asset).
 * Documents cut short and the element the loader throws on are refused before it starts. */
extern "C" const char *__lsan_default_suppressions()
{
  // LeakSanitizer calls this function itself and reads one rule per line. Text after "leak:" is
  // matched against the functions in the stack of an allocation, so leaks from other places are
  // still reported.
  return "leak:COLLADASaxFWL::LibraryEffectsLoader::begin__effect\n"
         "leak:COLLADASaxFWL::LibraryEffectsLoader::begin__profile_COMMON\n"
         "leak:COLLADASaxFWL::AssetLoader::AssetLoader\n";
}

namespace
{

// Corners of the unit square in the plane z = 0, counter-clockwise: 0 at (0, 0), 1 at (1, 0), 2 at
// (1, 1) and 3 at (0, 1). Tests that index into it have positions 0 to 3.
const char *const QUAD = "0 0 0 1 0 0 1 1 0 0 1 0";

// With one input at offset 0, the p element holds one index per corner, so indices must have 3 *
// count entries. The source "-v" is the vertices element that geometry writes for the same id. An
// empty material leaves the attribute out altogether.
std::string triangles_of(const std::string &id, const std::string &indices, int count,
                         const std::string &material = "")
{
  return "<triangles count=\"" + std::to_string(count) + "\"" +
         (material.empty() ? "" : " material=\"" + material + "\"") +
         "><input semantic=\"VERTEX\" source=\"#" + id + "-v\" offset=\"0\"/><p>" + indices +
         "</p></triangles>";
}

// Here vcount gives the corners of each face and must have count entries, whose sum is the number
// of indices: "4 5 5" goes with 14 of them.
std::string polylist_of(const std::string &id, const std::string &vcount,
                        const std::string &indices, int count)
{
  return "<polylist count=\"" + std::to_string(count) + "\"><input semantic=\"VERTEX\" source=\"#" +
         id + "-v\" offset=\"0\"/><vcount>" + vcount + "</vcount><p>" + indices +
         "</p></polylist>";
}

std::string geometries(const std::string &inner)
{
  return "<library_geometries>" + inner + "</library_geometries>\n";
}

// Id and name are the same, so tests can look the imported object up with object_named by the id
// they gave the node.
std::string node(const std::string &id, const std::string &inner)
{
  return "<node id=\"" + id + "\" name=\"" + id + "\">" + inner + "</node>";
}

// Bindings are the instance_material elements. Without them the whole bind_material block is left
// out instead of being written empty.
std::string instance_geometry(const std::string &id, const std::string &bindings = "")
{
  if (bindings.empty()) {
    return "<instance_geometry url=\"#" + id + "\"/>";
  }
  return "<instance_geometry url=\"#" + id + "\"><bind_material><technique_common>" + bindings +
         "</technique_common></bind_material></instance_geometry>";
}

/* A triangle geometry "G" used by most node tests. */
std::string one_triangle()
{
  return geometries(geometry("G", "0 0 0 1 0 0 0 1 0", 3, triangles_of("G", "0 1 2", 1)));
}

// Gives null for a missing object as well as for one of another type, so a result can be checked
// in one step.
Mesh *mesh_of(Object *ob)
{
  return ob && ob->type == OB_MESH ? static_cast<Mesh *>(ob->data) : nullptr;
}

// Treats the point as a row vector: the axes are the first three rows of the matrix and the
// translation is m[3]. The array out must not be p, because p is read again for each component.
void transform_point(const float m[4][4], const float p[3], float out[3])
{
  for (int j = 0; j < 3; j++) {
    out[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
  }
}

} // namespace

TEST_F(ColladaTest, DocumentTheLoaderCannotParseIsAFailure)
{
  const std::string head =
      "<?xml version=\"1.0\"?>\n"
      "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n";
  const struct {
    const char *name;
    std::string bytes;
    const char *reason;
  } cases[] = {
      {"mismatch.dae", head + "<asset>\n</nope></COLLADA>",
       "line 4: Opening and ending tag mismatch"},
      {"truncated.dae", head + "<library_geometries>", "Premature end of data"},
      {"junk_after.dae", head + "<asset/></COLLADA><more/>", "Extra content"},
      /* A break inside a node the loader has begun: libxml2 then freed an error record it never
       * allocated. */
      {"break_in_node.dae",
       head + visual_scene("<node id=\"N\"><scale>2 2 2</scal<node/></node>") + "</COLLADA>",
       "line 3: expected '>'"},
      {"undefined_entity.dae",
       head +
           visual_scene("<node id=\"N\" name=\"a&lt;b&#62;\"/><node id=\"M\" name=\"&c;\"/>") +
           "</COLLADA>",
       "Entity 'c' not defined"},
      /* Without the namespace the loader would read nothing and say nothing. */
      {"no_namespace.dae", "<COLLADA version=\"1.4.1\"><asset/></COLLADA>",
       "not COLLADA in the 1.4 or 1.5 namespace"},
      {"no_namespace_broken.dae", "<COLLADA><asset></nope></COLLADA>", "not COLLADA"},
      {"other_root.dae", "<?xml version=\"1.0\"?><svg/>", "not COLLADA"},
      {"empty.dae", "", "cannot read the COLLADA document"},
  };
  for (const auto &c : cases) {
    EXPECT_FALSE(import_path(write_file(c.name, c.bytes))) << c.name;
    // The message has to name the file. The reason is searched for separately, since a line number
    // or other text may stand before it.
    EXPECT_NE(messages.find(std::string(c.name) + ": cannot read the COLLADA document: "),
              std::string::npos)
        << messages;
    EXPECT_NE(messages.find(c.reason), std::string::npos) << c.name << ": " << messages;
  }
  /* Files the document cannot be: said so at once, a pipe nobody writes to without waiting. */
  const std::string pipe = dir + "/pipe.dae";
  // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody does
  // here. An import that opened it the plain way would hang.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    std::string path;
    const char *reason;
  } unreadable[] = {
      {dir + "/missing.dae", "No such file"},
      {dir, "Is a directory"},
      {pipe, "not a regular file"},
      {"/dev/zero", "not a regular file"},
  };
  for (const auto &c : unreadable) {
    // Starts out true so that the check for a refusal fails if the call below never gets as far as
    // storing a result.
    bool imported = true;
    EXPECT_TRUE(QV_returns_without_pipe_writer(pipe, [&] { imported = import_path(c.path); }));
    EXPECT_FALSE(imported) << c.path;
    // Stricter than the cases above: the reason must follow the prefix directly.
    EXPECT_NE(messages.find(c.path + ": cannot read the COLLADA document: " + c.reason),
              std::string::npos)
        << messages;
  }
}

/* Colours with commas for decimal points (what one FBX exporter wrote) and a texture naming an
 * image instead of a sampler: the loader then stops inside the first effect and still says it
 * succeeded. It used to import the materials and nothing else, without a word. */
TEST_F(ColladaTest, ADocumentTheLoaderStopsInIsRefusedNamingIt)
{
  const std::string dae =
      std::string(QV_COLLADA_TEST_DATA) + "/comma_decimal_colours_texture_names_image.dae";
  // Taken before the import, so the last check compares with what was there and does not depend on
  // how many materials a new database holds.
  const int materials = count_of(QKE_globals.main->materials);
  EXPECT_FALSE(import_path(dae));
  EXPECT_NE(messages.find(dae + ": cannot read the COLLADA document: the loader stopped after: "),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find("ERROR_TEXTDATA_PARSING_FAILED Element: color, Line: 26"),
            std::string::npos)
      << "the first complaint: its colours have commas for decimal points\n"
      << messages;
  EXPECT_EQ(count_of(QKE_globals.main->objects), 0);
  EXPECT_EQ(count_of(QKE_globals.main->materials), materials);
}

/* The loader hands over the meshes and materials it read before the break: none of them stays,
 * and what the database held before does. */
TEST_F(ColladaTest, BrokenDocumentLeavesNothingBehind)
{
  // These two stand for data the user already had. Cleaning up after the failed import must remove
  // what that import made and leave them alone.
  ASSERT_NE(QKE_mesh_create("Before"), nullptr);
  ASSERT_NE(QKE_material_add("BeforeMaterial"), nullptr);
  const std::string library =
      "<library_effects><effect id=\"E\"><profile_COMMON><technique sid=\"t\"><lambert/>"
      "</technique></profile_COMMON></effect></library_effects>\n"
      "<library_materials><material id=\"M\"><instance_effect url=\"#E\"/></material>"
      "</library_materials>\n" +
      one_triangle();
  // The document is left open after its visual scene so that both variants share the same text:
  // one is cut in the middle of a tag, the other gets a proper end.
  const std::string doc =
      "<?xml version=\"1.0\"?>\n"
      "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n" +
      library + visual_scene(node("N", instance_geometry("G")));
  EXPECT_FALSE(import_path(write_file("cut.dae", doc + "<scene><instance_visual_scene")));
  EXPECT_NE(messages.find("cut.dae: cannot read the COLLADA document: line "), std::string::npos)
      << messages;
  EXPECT_EQ(count_of(QKE_globals.main->objects), 0);
  // One mesh means that "G", read well before the cut, is gone again. The name check makes sure
  // that the survivor is the older one and not "G" itself.
  ASSERT_EQ(count_of(QKE_globals.main->meshes), 1);
  EXPECT_STREQ(static_cast<ID *>(QKE_globals.main->meshes.first)->name + 2, "Before");
  ASSERT_EQ(count_of(QKE_globals.main->materials), 1);
  EXPECT_STREQ(static_cast<ID *>(QKE_globals.main->materials.first)->name + 2, "BeforeMaterial");
  /* Whole, the same document imports; its mesh gets its own name back. */
  ASSERT_TRUE(import_path(write_file(
      "whole.dae", doc + "<scene><instance_visual_scene url=\"#Scene\"/></scene></COLLADA>")));
  EXPECT_EQ(count_of(QKE_globals.main->objects), 1);
  // BeforeMaterial and the M of this document. A leftover from the cut import would make it three.
  EXPECT_EQ(count_of(QKE_globals.main->materials), 2);
  EXPECT_NE(mesh_of(object_named("N")), nullptr);
  EXPECT_STREQ(mesh_of(object_named("N"))->id.name + 2, "G");
}

/* The loader takes the file name for a URI: a "#" cut it short to a file that is not there, and
 * "%20" named another file. */
TEST_F(ColladaTest, FileNamesWithUriCharactersAreRead)
{
  // The node name differs per row, so finding it proves that this very file was read. The database
  // is not reset between rows, and a shared name would be found from an earlier one.
  const struct {
    const char *file, *node;
  } rows[] = {
      {"take #1.dae", "Hash"},
      {"what?.dae", "Question"},
      {"a%20b.dae", "Percent"},
      {"caf\xc3\xa9 space.dae", "Accent"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.file);
    EXPECT_TRUE(import_body(visual_scene(node(row.node, "")), row.file)) << messages;
    EXPECT_NE(object_named(row.node), nullptr);
  }
}

// A node gives one object even if it holds several instances: "Both" has a mesh and a camera and
// becomes a mesh. A node that instantiates a library node gives no object, and neither does the
// child below it.
TEST_F(ColladaTest, NodeInstancesMakeOneObjectOfTheFirstKind)
{
  const std::string cameras =
      "<library_cameras><camera id=\"Cam\"><optics><technique_common><perspective>"
      "<yfov>45</yfov><znear>0.5</znear><zfar>50</zfar></perspective></technique_common>"
      "</optics></camera></library_cameras>\n";
  const std::string library_nodes =
      "<library_nodes><node id=\"Lib\">" + instance_geometry("G") + "</node></library_nodes>\n";
  ASSERT_TRUE(import_body(
      cameras + one_triangle() + library_nodes +
      visual_scene(node("Both", instance_geometry("G") + "<instance_camera url=\"#Cam\"/>") +
                   node("Empty", "") +
                   node("Ref", "<instance_node url=\"#Lib\"/>" +
                                   node("UnderRef", instance_geometry("G"))) +
                   node("OnlyCam", "<instance_camera url=\"#Cam\"/>"))));
  Object *both = object_named("Both");
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->type, OB_MESH);
  ASSERT_NE(object_named("Empty"), nullptr);
  EXPECT_EQ(object_named("Empty")->type, OB_EMPTY);
  EXPECT_EQ(object_named("Ref"), nullptr);
  EXPECT_EQ(object_named("UnderRef"), nullptr);
  /* Both, Empty and the camera object, which keeps its default name. */
  EXPECT_EQ(count_of(QKE_globals.main->objects), 3);
  int cameras_seen = 0;
  // The camera object does not carry the name of its node, so object_named cannot find it and the
  // list is searched by type. The name "Cam" is on its camera data.
  for (ID *id = static_cast<ID *>(QKE_globals.main->objects.first); id;
       id = static_cast<ID *>(id->next)) {
    Object *ob = reinterpret_cast<Object *>(id);
    if (ob->type == OB_CAMERA) {
      cameras_seen++;
      EXPECT_STREQ(static_cast<ID *>(ob->data)->name + 2, "Cam");
    }
  }
  EXPECT_EQ(cameras_seen, 1);
  /* The default camera that came with the object was freed. */
  EXPECT_EQ(count_of(QKE_globals.main->cameras), 1);
}

/* Each object the import adds is selected alone and made active, as the kernel's object add
 * does, whether it holds a mesh, a camera or nothing: only the last one ends selected, and what
 * was selected before is not. */
TEST_F(ColladaTest, OnlyTheLastAddedObjectEndsSelectedAndActive)
{
  // Added by the kernel before the import, so it starts out selected. The import has to take that
  // selection away.
  Object *before = QKE_object_add_of_type(scene, OB_EMPTY);
  ASSERT_NE(before, nullptr);
  const std::string cameras =
      "<library_cameras><camera id=\"Cam\"><optics><technique_common><perspective>"
      "<yfov>45</yfov><znear>0.5</znear><zfar>50</zfar></perspective></technique_common>"
      "</optics></camera></library_cameras>\n";
  ASSERT_TRUE(import_body(
      cameras + one_triangle() +
      visual_scene(node("M1", instance_geometry("G")) + node("E1", "") +
                   node("M2", instance_geometry("G")) +
                   node("C1", "<instance_camera url=\"#Cam\"/>") + node("Last", ""))));
  // The object from before plus the five nodes M1, E1, M2, C1 and Last.
  EXPECT_EQ(count_of(QKE_globals.main->objects), 6);
  int selected = 0;
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    selected += (base->flag & BA_SELECT) ? 1 : 0;
    // The selection is kept twice, on the scene's base and on the object, and the two must agree
    // for selected and unselected objects alike.
    EXPECT_EQ(base->object->flag & BA_SELECT, base->flag & BA_SELECT) << base->object->id.name;
  }
  EXPECT_EQ(selected, 1);
  ASSERT_NE(scene->basact, nullptr);
  EXPECT_EQ(scene->basact->object, object_named("Last"));
  EXPECT_TRUE(scene->basact->flag & BA_SELECT);
}

// The geometry holds nothing but lines and is refused. Its node then makes no object, and "Child",
// which would be an empty on its own, goes with it. The import as a whole still counts as a
// success.
TEST_F(ColladaTest, RefusedGeometryMakesNothingBelowItsNode)
{
  const std::string lines =
      geometries(geometry("L", QUAD, 4,
                          "<lines count=\"1\"><input semantic=\"VERTEX\" source=\"#L-v\" "
                          "offset=\"0\"/><p>0 1</p></lines>"));
  ASSERT_TRUE(import_body(
      lines + visual_scene(node("Refused", instance_geometry("L") + node("Child", "")))));
  EXPECT_EQ(count_of(QKE_globals.main->objects), 0);
  EXPECT_NE(messages.find("Primitive type LINES is not supported.\n"), std::string::npos);
}

// A reference to an id that is not in the document is reported and its node makes no object, but
// the import goes on and returns true.
TEST_F(ColladaTest, MissingCameraAndLampAreReported)
{
  ASSERT_TRUE(import_body(visual_scene(node("C", "<instance_camera url=\"#Nope\"/>") +
                                       node("L", "<instance_light url=\"#Nope2\"/>"))));
  EXPECT_NE(messages.find("Couldn't find camera by UID. \n"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Couldn't find lamp by UID. \n"), std::string::npos) << messages;
  EXPECT_EQ(count_of(QKE_globals.main->objects), 0);
}

TEST_F(ColladaTest, NodeMatricesComposeLastTransformFirstAndChainToParents)
{
  ASSERT_TRUE(import_body(visual_scene(
      node("Parent", "<translate>1 0 0</translate>" +
                         node("Child", "<rotate>0 0 1 90</rotate>")) +
      node("Both", "<translate>0 0 1</translate><rotate>0 0 1 90</rotate>") +
      node("Odd", "<lookat>0 0 0 1 0 0 0 0 1</lookat><translate>2 0 0</translate>"))));
  Object *child = object_named("Child");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->parent, object_named("Parent"));
  // The parent's translation reaches the child unturned, since the child's own rotation applies
  // before it. In the opposite order the quarter turn would carry (1, 0, 0) to (0, 1, 0).
  EXPECT_NEAR(child->obmat[3][0], 1.0f, 1e-5f);
  EXPECT_NEAR(child->obmat[3][1], 0.0f, 1e-5f);
  /* X turns to Y: a quarter turn about Z. */
  EXPECT_NEAR(child->obmat[0][0], 0.0f, 1e-5f);
  EXPECT_NEAR(child->obmat[0][1], 1.0f, 1e-5f);
  EXPECT_NEAR(child->rot[2], float(M_PI / 2), 1e-5f);

  // Traced: the rotation, written last, turns (1, 0, 0) to (0, 1, 0), and the translation then
  // lifts it to (0, 1, 1).
  const float p[3] = {1, 0, 0};
  float q[3];
  transform_point(object_named("Both")->obmat, p, q);
  EXPECT_NEAR(q[0], 0.0f, 1e-5f);
  EXPECT_NEAR(q[1], 1.0f, 1e-5f);
  EXPECT_NEAR(q[2], 1.0f, 1e-5f);

  EXPECT_NE(messages.find("LOOKAT and SKEW transformations are not supported yet.\n"),
            std::string::npos);
  // The lookat is reported and skipped, while the translation beside it still takes effect.
  EXPECT_NEAR(object_named("Odd")->obmat[3][0], 2.0f, 1e-5f);
}

TEST_F(ColladaTest, PolygonsOfMoreThanFourCornersAreTriangulated)
{
  /* A quad, a convex pentagon and a concave pentagon (a notch at vertex 7). */
  const std::string pos = std::string(QUAD) + " 2 0 0 3 0 0 3 1 0 2.5 0.3 0 2 1 0";
  // The positions are 4 + 5 + 5 = 14, and each face uses its own run of them: 0 to 3, 4 to 8 and 9
  // to 13. No vertex is shared between faces.
  ASSERT_TRUE(import_body(
      geometries(geometry("P", pos + " 4 0 0 5 0 0 5 1 0 4.5 1.5 0 4 1 0", 14,
                          polylist_of("P", "4 5 5", "0 1 2 3 4 5 6 7 8 9 10 11 12 13", 3))) +
      visual_scene(node("Poly", instance_geometry("P")))));
  Mesh *me = mesh_of(object_named("Poly"));
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(me->totvert, 14);
  // A polygon of n corners gives n - 2 triangles, so each pentagon gives 3 and the quad stays one
  // face: 7 in all.
  EXPECT_EQ(me->totface, 1 + 3 + 3);
  // In an MFace, v4 equal to 0 marks a triangle. The quad must therefore have a fourth corner
  // other than 0, and the pieces of the pentagons must have 0 there.
  EXPECT_NE(me->mface[0].v4, 0);
  for (int f = 1; f < me->totface; f++) {
    EXPECT_EQ(me->mface[f].v4, 0) << f;
  }
  // The document lists no edges, so the ones counted here were made during the import.
  EXPECT_GT(me->totedge, 0);
}

TEST_F(ColladaTest, QuadEndingInVertexZeroRotatesWithItsUvs)
{
  const std::string uv_source =
      "<source id=\"Q-uv\"><float_array id=\"Q-uv-a\" count=\"8\">0 0 1 0 1 1 0 1</float_array>"
      "<technique_common><accessor source=\"#Q-uv-a\" count=\"4\" stride=\"2\">"
      "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/></accessor>"
      "</technique_common></source>";
  // The p element holds pairs of vertex and UV index, with the corners in the order 1, 2, 3, 0.
  // Stored as they come, the face would have v4 = 0 and be taken for a triangle, so the import has
  // to turn the corners round.
  const std::string prim =
      "<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#Q-v\" offset=\"0\"/>"
      "<input semantic=\"TEXCOORD\" source=\"#Q-uv\" offset=\"1\" set=\"0\"/>"
      "<vcount>4</vcount><p>1 1 2 2 3 3 0 0</p></polylist>";
  ASSERT_TRUE(import_body(geometries(geometry("Q", QUAD, 4, prim, uv_source)) +
                          visual_scene(node("Quad", instance_geometry("Q")))));
  Mesh *me = mesh_of(object_named("Quad"));
  ASSERT_NE(me, nullptr);
  ASSERT_EQ(me->totface, 1);
  const MFace &f = me->mface[0];
  EXPECT_NE(f.v4, 0);
  ASSERT_EQ(CustomData_count_layers_of_type(&me->fdata, CDMTFace), 1);
  /* Every corner keeps the UV of its vertex: vertex k sits at UV pair k. */
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The UVs are looked up through the vertices the face ended up with, so the test accepts any
  // rotation that avoids a zero v4. It fails if the corners turn and their UVs stay behind.
  const int corners[4] = {f.v1, f.v2, f.v3, f.v4};
  for (int c = 0; c < 4; c++) {
    EXPECT_FLOAT_EQ(me->mtface[0].uv[c][0], uv[corners[c]][0]) << c;
    EXPECT_FLOAT_EQ(me->mtface[0].uv[c][1], uv[corners[c]][1]) << c;
  }
}

TEST_F(ColladaTest, UvSetsBecomeLayersUnlessOneIsEmpty)
{
  struct Case {
    const char *name;
    const char *second_set;
    int layers;
  };
  const Case cases[] = {
      {"two sets", "0 0 1 0 0 1", 2},
      {"empty set", "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The number of UV pairs in the second set. With 0 the source is still written, declaring no
    // values, while the triangle goes on referring to it.
    const int n = std::string(c.second_set).empty() ? 0 : 3;
    auto source = [](const std::string &id, const std::string &values, int count) {
      return "<source id=\"" + id + "\"><float_array id=\"" + id + "-a\" count=\"" +
             std::to_string(count * 2) + "\">" + values +
             "</float_array><technique_common><accessor source=\"#" + id + "-a\" count=\"" +
             std::to_string(count) +
             "\" stride=\"2\"><param name=\"S\" type=\"float\"/><param name=\"T\" "
             "type=\"float\"/></accessor></technique_common></source>";
    };
    const std::string sources = source("T-uv0", "0 0 1 0 0 1", 3) + source("T-uv1", c.second_set, n);
    // Both UV sets are at offset 1 and share one index per corner, so the p element holds pairs:
    // vertex 0 with UV 0, 1 with 1 and 2 with 2.
    const std::string prim =
        "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#T-v\" offset=\"0\"/>"
        "<input semantic=\"TEXCOORD\" source=\"#T-uv0\" offset=\"1\" set=\"0\"/>"
        "<input semantic=\"TEXCOORD\" source=\"#T-uv1\" offset=\"1\" set=\"1\"/>"
        "<p>0 0 1 1 2 2</p></triangles>";
    const std::string body = n ? prim : std::string(prim).replace(prim.find("<p>0 0 1 1 2 2"), 14,
                                                                  "<p>0 0 1 1 2 2");
    ASSERT_TRUE(import_body(geometries(geometry("T", "0 0 0 1 0 0 0 1 0", 3, body, sources)) +
                            visual_scene(node("Tri", instance_geometry("T")))));
    Mesh *me = mesh_of(object_named("Tri"));
    ASSERT_NE(me, nullptr) << messages;
    // One empty set costs the mesh all its layers: the second case expects 0 and not 1, although
    // its first set is complete.
    EXPECT_EQ(CustomData_count_layers_of_type(&me->fdata, CDMTFace), c.layers) << messages;
    // Gives the next case an empty database and a new folder, so that object_named cannot return
    // the "Tri" of the case before. The TearDown that the test framework runs at the end pairs
    // with the last SetUp made here.
    TearDown();
    SetUp();
  }
}

// One primitive the import cannot take is enough to lose the mesh, even next to a valid triangle
// as in the first case. The document itself still imports, with neither a mesh nor an object.
TEST_F(ColladaTest, UnsupportedPrimitivesRefuseTheWholeMesh)
{
  struct Case {
    const char *name;
    std::string primitives;
    const char *message;
  };
  const Case cases[] = {
      {"triangles with lines",
       triangles_of("M", "0 1 2", 1) +
           "<lines count=\"1\"><input semantic=\"VERTEX\" source=\"#M-v\" offset=\"0\"/>"
           "<p>0 1</p></lines>",
       "Primitive type LINES is not supported.\n"},
      {"triangle strips",
       "<tristrips count=\"1\"><input semantic=\"VERTEX\" source=\"#M-v\" offset=\"0\"/>"
       "<p>0 1 2 3</p></tristrips>",
       "Primitive type TRIANGLE_STRIPS is not supported.\n"},
      {"two-corner face", polylist_of("M", "3 2", "0 1 2 2 3", 2),
       "Primitive POLYLIST in Mesh has at least one face with vertex count < 3\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The opening tag that geometry writes has no name, so it is cut off and replaced by one named
    // "Mesh". The message is then seen to use the name and not the id "M".
    ASSERT_TRUE(import_body(
        "<library_geometries><geometry id=\"M\" name=\"Mesh\">" +
        geometry("M", QUAD, 4, c.primitives).substr(std::string("<geometry id=\"M\">").size()) +
        "</library_geometries>" + visual_scene(node("N", instance_geometry("M")))));
    // The two messages are searched for as one string: the reason must come directly before the
    // line that says which mesh is ignored.
    EXPECT_NE(messages.find(std::string(c.message) + "Ignoring mesh Mesh\n"), std::string::npos)
        << messages;
    EXPECT_EQ(count_of(QKE_globals.main->meshes), 0);
    EXPECT_EQ(count_of(QKE_globals.main->objects), 0);
    TearDown();
    SetUp();
  }
}

/* The mesh keeps its other faces; it used to be refused whole. */
TEST_F(ColladaTest, FacesWithIndicesOutsideTheirArraysAreDropped)
{
  // One normal, so 0 is the valid index and the 5 used below lies outside. The UV case reads the
  // same source as its TEXCOORD input.
  const std::string normals =
      "<source id=\"M-n\"><float_array id=\"M-n-a\" count=\"3\">0 0 1</float_array>"
      "<technique_common><accessor source=\"#M-n-a\" count=\"1\" stride=\"3\">"
      "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
      "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>";
  auto with_second_input = [](const char *semantic, const char *indices) {
    return std::string("<triangles count=\"2\"><input semantic=\"VERTEX\" source=\"#M-v\" "
                       "offset=\"0\"/><input semantic=\"") +
           semantic + "\" source=\"#M-n\" offset=\"1\"/><p>" + indices + "</p></triangles>";
  };
  // In each case the first face is whole and the second has one bad index: position 9 or 7 where 0
  // to 3 exist, or 5 in the second input. The pentagon counts as one dropped face, not as the
  // three triangles it would have become, and none of them may stay.
  const struct {
    const char *name;
    std::string primitive;
    const char *kind;
  } cases[] = {
      {"position index", triangles_of("M", "0 1 2 0 2 9", 2), "TRIANGLES"},
      {"normal index", with_second_input("NORMAL", "0 0 1 0 2 0 0 0 2 0 3 5"), "TRIANGLES"},
      {"uv index", with_second_input("TEXCOORD", "0 0 1 0 2 0 0 0 2 0 3 5"), "TRIANGLES"},
      {"polygon corner", polylist_of("M", "4 5", "0 1 2 3 0 1 2 3 7", 2), "POLYLIST"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(import_body(geometries(geometry("M", QUAD, 4, c.primitive, normals)) +
                            visual_scene(node("N", instance_geometry("M")))));
    EXPECT_NE(messages.find("Primitive " + std::string(c.kind) +
                            " in M has 1 faces with indices outside its arrays; they are "
                            "dropped\n"),
              std::string::npos)
        << messages;
    Mesh *me = mesh_of(object_named("N"));
    ASSERT_NE(me, nullptr) << messages;
    // Dropping a face does not touch the vertices: all 4 stay, including vertex 3 that no
    // remaining triangle uses.
    EXPECT_EQ(me->totvert, 4);
    EXPECT_EQ(me->totface, 1);
    TearDown();
    SetUp();
  }
}

/* A coordinate past the float range made a vertex normal of no number, which no short holds
 * (the sanitizer build stops on the conversion). The vertex at the origin, on no face with a
 * normal, keeps none. */
TEST_F(ColladaTest, CoordinatesPastTheFloatRangeGiveNoVertexNormal)
{
  // The largest float is about 3.4e38, so 1e40 does not fit, and the normal of the one face cannot
  // be worked out from it.
  ASSERT_TRUE(import_body(
      geometries(geometry("M", "0 0 0 1e40 0 0 0 1 0", 3, triangles_of("M", "0 1 2", 1))) +
      visual_scene(node("N", instance_geometry("M")))));
  Mesh *me = mesh_of(object_named("N"));
  ASSERT_NE(me, nullptr) << messages;
  // The face itself is kept; what the bad coordinate costs is the normals.
  ASSERT_EQ(me->totface, 1);
  for (int v = 0; v < 2; v++) {
    SCOPED_TRACE(v);
    EXPECT_EQ(me->mvert[v].no[0], 0);
    EXPECT_EQ(me->mvert[v].no[1], 0);
    EXPECT_EQ(me->mvert[v].no[2], 0);
  }
}

TEST_F(ColladaTest, SmoothFlagsFollowTheCornerNormals)
{
  // Two unit normals that differ: index 0 points straight up, index 1 is tilted, with 0.36 + 0.64
  // = 1 for its length.
  const std::string normals =
      "<source id=\"S-n\"><float_array id=\"S-n-a\" count=\"6\">0 0 1 0 0.6 0.8</float_array>"
      "<technique_common><accessor source=\"#S-n-a\" count=\"2\" stride=\"3\">"
      "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
      "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>";
  // Pairs of vertex and normal index. The corners of the first triangle all use normal 0, so it is
  // flat. The second uses 0, 1, 0, and one corner that differs is enough to make it smooth.
  const std::string prim =
      "<triangles count=\"2\"><input semantic=\"VERTEX\" source=\"#S-v\" offset=\"0\"/>"
      "<input semantic=\"NORMAL\" source=\"#S-n\" offset=\"1\"/>"
      "<p>0 0 1 0 2 0 0 0 2 1 3 0</p></triangles>";
  ASSERT_TRUE(import_body(geometries(geometry("S", QUAD, 4, prim, normals)) +
                          visual_scene(node("N", instance_geometry("S")))));
  Mesh *me = mesh_of(object_named("N"));
  ASSERT_NE(me, nullptr);
  ASSERT_EQ(me->totface, 2);
  EXPECT_EQ(me->mface[0].flag & ME_FACE_SMOOTH, 0);
  EXPECT_NE(me->mface[1].flag & ME_FACE_SMOOTH, 0);
}

TEST_F(ColladaTest, MaterialBindingsSetFaceIndicesByPosition)
{
  const std::string materials =
      "<library_effects><effect id=\"E\"><profile_COMMON><technique sid=\"t\"><lambert>"
      "</lambert></technique></profile_COMMON></effect></library_effects>"
      "<library_materials><material id=\"MatA\"><instance_effect url=\"#E\"/></material>"
      "<material id=\"MatB\"><instance_effect url=\"#E\"/></material></library_materials>\n";
  // Three groups of one triangle each, with the symbols a, b and c. The bindings below cover a and
  // b and leave c out on purpose.
  const std::string prims = triangles_of("G", "0 1 2", 1, "a") + triangles_of("G", "0 2 3", 1, "b") +
                            triangles_of("G", "1 2 3", 1, "c");
  const std::string bindings =
      "<instance_material symbol=\"a\" target=\"#MatA\"/><instance_material symbol=\"b\" "
      "target=\"#MatB\"/>";
  ASSERT_TRUE(import_body(materials + geometries(geometry("G", QUAD, 4, prims)) +
                          visual_scene(node("One", instance_geometry("G", bindings)) +
                                       node("Two", instance_geometry("G", bindings)))));
  Object *one = object_named("One");
  Object *two = object_named("Two");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  // Both nodes instantiate the same geometry and share one mesh. The face indices belong to that
  // mesh, so binding the second object must arrive at the same numbers as the first.
  EXPECT_EQ(one->data, two->data);
  Mesh *me = mesh_of(one);
  ASSERT_EQ(me->totface, 3);
  // Symbol a is bound first and gives index 0, b is second and gives 1, and the unbound c falls
  // back to 0. Face indices start at 0 while the slots asked for below start at 1, so face index 1
  // means slot 2, MatB.
  EXPECT_EQ(me->mface[0].mat_nr, 0);
  EXPECT_EQ(me->mface[1].mat_nr, 1);
  EXPECT_EQ(me->mface[2].mat_nr, 0);
  EXPECT_STREQ(QKE_object_material_get(one, 1)->id.name + 2, "MatA");
  EXPECT_STREQ(QKE_object_material_get(one, 2)->id.name + 2, "MatB");
}

TEST_F(ColladaTest, EveryVisualSceneIsImportedAndJointsMakeNoObjects)
{
  const std::string scenes =
      "<library_visual_scenes><visual_scene id=\"Scene\">"
      "<node id=\"Top\"><node id=\"J\" sid=\"J\" type=\"JOINT\"><node id=\"UnderJoint\"/>"
      "</node></node></visual_scene>"
      "<visual_scene id=\"Other\"><node id=\"Elsewhere\"/></visual_scene>"
      "</library_visual_scenes>\n";
  // The scene element that import_body adds refers to "Scene" alone, yet "Elsewhere" from the
  // other visual scene must be imported as well.
  ASSERT_TRUE(import_body(scenes));
  EXPECT_NE(object_named("Top"), nullptr);
  EXPECT_EQ(object_named("J"), nullptr);
  Object *under = object_named("UnderJoint");
  ASSERT_NE(under, nullptr);
  // The joint between them makes no object, so the chain of parents ends there: UnderJoint is not
  // attached to Top, two levels up.
  EXPECT_EQ(under->parent, nullptr);
  EXPECT_NE(object_named("Elsewhere"), nullptr);
}
