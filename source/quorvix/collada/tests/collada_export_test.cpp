/* COLLADA export: document order and identifiers, the node tree and geometry. */
#include "collada_export_fixture.h"

#include "object_types.h"

#include "QVI_fileops.h"
#include "qv_test_file_size_limit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static std::string read_file(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}


TEST_F(ColladaExportTest, EmptySceneWritesTheAssetEightLibrariesAndTheScene)
{
  ASSERT_TRUE(export_scene());
  EXPECT_EQ(one("/c:COLLADA/@version"), "1.4.1");
  EXPECT_EQ(one("//c:asset/c:unit/@name"), "decimetre");
  EXPECT_EQ(std::stod(one("//c:asset/c:unit/@meter")), 0.1);
  EXPECT_EQ(one("//c:asset/c:up_axis"), "Z_UP");
  EXPECT_EQ(count("//c:authoring_tool"), 0u);
  const std::vector<std::string> order = {
      "library_cameras",   "library_lights",     "library_images",      "library_effects",
      "library_materials", "library_geometries", "library_animations", "library_controllers",
      "library_visual_scenes", "scene"};
  std::vector<std::string> names;
  for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && std::strcmp((const char *)n->name, "asset") != 0) {
      names.push_back((const char *)n->name);
    }
  }
  EXPECT_EQ(names, order);
  EXPECT_EQ(count("/c:COLLADA/*[starts-with(local-name(), 'library_')]/*"), 1u);
  EXPECT_EQ(one("//c:visual_scene/@id"), "Scene");
  EXPECT_EQ(count("//c:visual_scene/*"), 0u);
  EXPECT_EQ(one("//c:scene/c:instance_visual_scene/@url"), "#Scene");
}

TEST_F(ColladaExportTest, IdentifiersComeFromObjectNamesMadeSafe)
{
  Object *ob = add(OB_MESH, "Cube.001");
  QKE_id_rename(static_cast<ID *>(ob->data), "SomeMesh");
  quad_strip(ob, 1);
  add(OB_EMPTY, "a b:c");
  ASSERT_TRUE(export_scene());
  EXPECT_EQ(count("//c:node[@id='Cube_001']"), 1u);
  EXPECT_EQ(one("//c:geometry/@id"), "Cube_001-mesh");
  EXPECT_EQ(one("//c:node[@id='Cube_001']/c:instance_geometry/@url"), "#Cube_001-mesh");
  EXPECT_EQ(count("//c:node[@id='a_b_c']"), 1u);
}

/* Names go into attributes as text and ids stay UTF-8: "<", "&" and quotes in a name, or a
 * letter beyond ASCII, used to make a document no reader could parse. */
TEST_F(ColladaExportTest, NamesWithMarkupAndAccentsKeepTheDocumentReadable)
{
  Object *ob = add(OB_MESH, "caf\xc3\xa9 a<b>");
  Mesh *me = fill_mesh(ob, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 0}});
  add_uv_layer(me, "UV \"<&>\"");
  QKE_object_material_assign(ob, QKE_material_add("Salt & \"Pepper\""), 1);
  Object *lamp = add(OB_LAMP, "L");
  QKE_id_rename(static_cast<ID *>(lamp->data), "Key <light>");
  ASSERT_TRUE(export_scene()) << messages;
  EXPECT_EQ(count("//c:node[@id='caf\xc3\xa9_a_b_']"), 1u);
  EXPECT_EQ(one("//c:material/@name"), "Salt & \"Pepper\"");
  EXPECT_EQ(one("//c:light/@name"), "Key <light>");
  EXPECT_EQ(one("//c:instance_material/c:bind_vertex_input/@semantic"), "UV \"<&>\"");
}

/* A name shortened inside a character, or read from another encoding, is no UTF-8; each byte
 * that starts no well-formed character is written as "_" wherever the name goes, so the
 * document stays one an XML reader takes. */
TEST_F(ColladaExportTest, NamesThatAreNoUtf8StillGiveAWellFormedDocument)
{
  const struct {
    const char *bytes, *written;
  } rows[] = {
      {"a\xc3" "b", "a_b"},
      {"a\xff" "d", "a_d"},
      {"a\xc0\xaf" "b", "a__b"},
      {"a\xed\xa0\x80", "a___"},
      {"a\x01" "c", "a_c"},
  };
  std::vector<std::string> written;
  for (const auto &row : rows) {
    Object *ob = add(OB_MESH, row.bytes);
    Mesh *me = fill_mesh(ob, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 0}});
    add_uv_layer(me, row.bytes);
    QKE_object_material_assign(ob, QKE_material_add(row.bytes), 1);
    written.push_back(row.written);
  }
  ASSERT_TRUE(export_scene()) << messages;
  std::sort(written.begin(), written.end());
  for (const char *xpath : {"//c:visual_scene/c:node/@id", "//c:material/@name",
                            "//c:instance_material/c:bind_vertex_input/@semantic"}) {
    SCOPED_TRACE(xpath);
    std::vector<std::string> got = all(xpath);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, written);
  }
}

/* Names that differ only in bytes made safe used to share one id, so both nodes drew the first
 * mesh and both slots the first material. */
TEST_F(ColladaExportTest, NamesAlikeOnceMadeSafeKeepIdsOfTheirOwn)
{
  Object *tri = add(OB_MESH, "a<b");
  fill_mesh(tri, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 0}});
  QKE_object_material_assign(tri, QKE_material_add("m<"), 1);
  Object *quad = add(OB_MESH, "a>b");
  quad_strip(quad, 1);
  QKE_object_material_assign(quad, QKE_material_add("m>"), 1);
  ASSERT_TRUE(export_scene()) << messages;

  std::vector<std::string> nodes = all("//c:visual_scene/c:node/@id");
  std::sort(nodes.begin(), nodes.end());
  ASSERT_EQ(nodes, (std::vector<std::string>{"a_b", "a_b_1"}));
  /* Each node's mesh (by its position count) and material. */
  std::vector<std::pair<std::string, std::string>> drawn;
  for (const std::string &id : nodes) {
    const std::string node = "//c:node[@id='" + id + "']";
    const std::string geometry = one(node + "/c:instance_geometry/@url").substr(1);
    const std::string material = one(node + "//c:instance_material/@target").substr(1);
    const std::string positions = "//c:geometry[@id='" + geometry + "']//c:source[1]";
    drawn.emplace_back(one(positions + "/c:float_array/@count"),
                       one("//c:material[@id='" + material + "']/@name"));
  }
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, (std::vector<std::pair<std::string, std::string>>{{"12", "m>"}, {"9", "m<"}}));
}

TEST_F(ColladaExportTest, NodeTreeFollowsParentsAndLeavesOutOtherKinds)
{
  Object *arm = add(OB_ARMATURE, "Arm");
  Object *lamp = add(OB_LAMP, "Lamp");
  lamp->parent = arm;
  Object *mesh = add(OB_MESH, "Body");
  quad_strip(mesh, 1);
  Object *curve = add(OB_CURVE, "Curve");
  curve->parent = mesh;
  Object *below_curve = add(OB_EMPTY, "BelowCurve");
  below_curve->parent = curve;
  Object *child = add(OB_EMPTY, "Child");
  child->parent = mesh;
  Object *quat = add(OB_EMPTY, "Quat");
  quat->rotmode = 0;
  quat->rot[2] = float(M_PI / 2);
  ASSERT_TRUE(export_scene());

  /* The armature's node is closed before its children: the lamp follows it as a sibling. */
  EXPECT_EQ(count("//c:visual_scene/c:node[@id='Arm']/c:node[@id='Lamp']"), 0u);
  EXPECT_EQ(count("//c:visual_scene/c:node[@id='Arm']/following-sibling::c:node[1][@id='Lamp']"),
            1u);
  EXPECT_EQ(one("//c:node[@id='Lamp']/c:instance_light/@url"), "#Lamp-light");
  EXPECT_EQ(count("//c:node[@id='Curve']"), 0u);
  EXPECT_EQ(count("//c:node[@id='BelowCurve']"), 0u);
  EXPECT_EQ(count("//c:node[@id='Body']/c:node[@id='Child']"), 1u);
  EXPECT_NEAR(numbers("//c:node[@id='Quat']/c:rotate[@sid='rotationZ']")[3], 90.0, 1e-4);
  EXPECT_EQ(all("//c:node[@id='Quat']/*/@sid"),
            (std::vector<std::string>{"location", "rotationZ", "rotationY", "rotationX", "scale"}));
}

TEST_F(ColladaExportTest, ParentedObjectTakesPlaceFromMatricesAndKeepsItsScale)
{
  Object *parent = add(OB_EMPTY, "P");
  Object *child = add(OB_EMPTY, "C");
  child->parent = parent;
  /* Parent moved to (1, 0, 0) after parenting: the parent inverse undoes nothing here. */
  parent->obmat[3][0] = 1.0f;
  child->loc[1] = 2.0f;
  child->size[0] = 3.0f;
  child->parentinv[0][0] = 5.0f;
  /* A second child whose parent inverse turns it -90 degrees about Z: its angles come from
   * L . parentinv, not from its own (zero) rotation channels. */
  Object *turned = add(OB_EMPTY, "T");
  turned->parent = parent;
  turned->parentinv[0][0] = turned->parentinv[1][1] = 0.0f;
  turned->parentinv[0][1] = -1.0f;
  turned->parentinv[1][0] = 1.0f;
  ASSERT_TRUE(export_scene());
  const Numbers loc = numbers("//c:node[@id='C']/c:translate");
  EXPECT_NEAR(loc[1], 2.0, 1e-6);
  EXPECT_EQ(numbers("//c:node[@id='C']/c:scale"), (Numbers{3, 1, 1}));
  EXPECT_FLOAT_EQ(child->size[0], 3.0f);
  EXPECT_NEAR(numbers("//c:node[@id='T']/c:rotate[@sid='rotationZ']")[3], -90.0, 1e-4);
  EXPECT_EQ(numbers("//c:node[@id='T']/c:scale"), (Numbers{1, 1, 1}));
}

TEST_F(ColladaExportTest, UnopenableOutputIsAFailureWithTheReason)
{
  add(OB_EMPTY, "E");
  exported = dir + "/missing/folder/out.dae";
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(collada_write_document(scene, exported.c_str()));
  messages = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find(exported + ": cannot write the COLLADA document: "), std::string::npos)
      << messages;
  EXPECT_NE(messages.find("No such file or directory"), std::string::npos) << messages;
}

/* A document the user may not write is refused with that reason and left as it was: the
 * writer was handed a temporary file with the old document's read-only mode, failed to open it
 * with a message of its own and leaked its buffer. */
TEST_F(ColladaExportTest, ReadOnlyDocumentIsRefusedAndKept)
{
  const passwd *nobody = getpwnam("nobody");
  if (getuid() != 0 || nobody == nullptr) {
    GTEST_SKIP() << "needs root to write as nobody";
  }
  add(OB_EMPTY, "E");
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  exported = dir + "/read_only.dae";
  std::ofstream(exported) << "old";
  ASSERT_EQ(chown(exported.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(chmod(exported.c_str(), 0444), 0);
  std::fflush(nullptr);
  const std::string said = dir + "/said.txt";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0 ||
        !std::freopen(said.c_str(), "w", stderr)) {
      _exit(3);
    }
    const bool written = collada_write_document(scene, exported.c_str());
    std::fflush(stderr);
    _exit(written ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the export is refused";
  EXPECT_EQ(read_file(said),
            exported + ": cannot write the COLLADA document: " + std::strerror(EACCES) + "\n");
  EXPECT_EQ(read_file(exported), "old");
  EXPECT_FALSE(QVI_path_exists((exported + "@").c_str())) << "no temporary is left";
}

/* A write cut short (a full disk, here a file size limit) fails with the reason, leaves the
 * document already at the path as it was, and leaves no temporary beside it. */
TEST_F(ColladaExportTest, WriteCutShortFailsAndKeepsTheExistingDocument)
{
  quad_strip(add(OB_MESH, "Strip"), 4000);
  ASSERT_TRUE(export_scene("old.dae")) << messages;
  const std::string whole = read_file(exported);
  ASSERT_GT(whole.size(), size_t(64 * 1024));

  add(OB_EMPTY, "Added");
  bool ok = false;
  {
    const QV_FileSizeLimit limit(32 * 1024);
    ok = export_scene("old.dae");
  }

  EXPECT_FALSE(ok);
  EXPECT_NE(messages.find(exported + ": cannot write the COLLADA document: " +
                          std::strerror(EFBIG)),
            std::string::npos)
      << messages;
  EXPECT_TRUE(read_file(exported) == whole) << "the document at the path changed";
  EXPECT_FALSE(QVI_path_exists((exported + "@").c_str()));
}

/* A document written over keeps its permissions: a private one does not become readable to
 * all through the new file put in its place. */
TEST_F(ColladaExportTest, ExportOverADocumentKeepsItsPermissions)
{
  add(OB_EMPTY, "E");
  ASSERT_TRUE(export_scene("private.dae")) << messages;
  ASSERT_EQ(::chmod(exported.c_str(), 0600), 0);
  add(OB_EMPTY, "Second");
  ASSERT_TRUE(export_scene("private.dae")) << messages;
  struct stat st;
  ASSERT_EQ(::stat(exported.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(read_file(exported).find("Second"), std::string::npos);
}

/* The finished document replaces the file a link names, keeping the link; a target that is no
 * file (here a pipe nobody reads) is refused, neither waited on nor replaced. */
TEST_F(ColladaExportTest, ExportFollowsLinksAndRefusesWhatIsNoFile)
{
  add(OB_EMPTY, "E");
  ASSERT_TRUE(export_scene("real.dae")) << messages;
  const std::string real = exported;
  ASSERT_EQ(::symlink(real.c_str(), (dir + "/link.dae").c_str()), 0);
  add(OB_EMPTY, "Second");
  ASSERT_TRUE(export_scene("link.dae")) << messages;
  struct stat st;
  ASSERT_EQ(::lstat(exported.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(read_file(real).find("Second"), std::string::npos);

  const std::string pipe = dir + "/pipe.dae";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(export_scene("pipe.dae"));
  EXPECT_NE(messages.find(pipe + ": cannot write the COLLADA document: not a regular file"),
            std::string::npos)
      << messages;
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

/* ---- Geometry ---- */

TEST_F(ColladaExportTest, FlatFacesGetOneNormalEachSmoothVerticesOneInFirstUseOrder)
{
  Object *flat = add(OB_MESH, "Flat");
  quad_strip(flat, 2);
  Object *smooth = add(OB_MESH, "Smooth");
  /* Faces use vertices 5, 4, 0, 1 first: normals follow that order. */
  Mesh *me = fill_mesh(smooth, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {9, 9, 9}},
                       {{5, 4, 0, 1}, {0, 1, 2, 3}}, true);
  for (int i = 0; i < me->totvert; i++) {
    me->mvert[i].no[0] = short(i * 100);
  }
  ASSERT_TRUE(export_scene());
  EXPECT_EQ(one("//c:source[@id='Flat-mesh-normals']//c:accessor/@count"), "2");
  EXPECT_EQ(numbers("//c:source[@id='Flat-mesh-normals']/c:float_array"),
            (Numbers{0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(one("//c:source[@id='Smooth-mesh-normals']//c:accessor/@count"), "6");
  const Numbers n = numbers("//c:source[@id='Smooth-mesh-normals']/c:float_array");
  ASSERT_EQ(n.size(), 18u);
  const int order[6] = {5, 4, 0, 1, 2, 3};
  for (int k = 0; k < 6; k++) {
    EXPECT_NEAR(n[size_t(k) * 3], order[k] * 100 / 32767.0, 1e-6) << k;
  }
  /* p: vertex, normal per corner. */
  EXPECT_EQ(numbers("//c:geometry[@id='Smooth-mesh']//c:polylist/c:p"),
            (Numbers{5, 0, 4, 1, 0, 2, 1, 3, 0, 2, 1, 3, 2, 4, 3, 5}));
}

TEST_F(ColladaExportTest, MaterialSlotsGivePolylistsWithRunningCornerIndices)
{
  Object *ob = add(OB_MESH, "M");
  /* Faces 0 and 2 are triangles in slot 0, face 1 a quad in slot 1. */
  Mesh *me = fill_mesh(ob, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                       {{0, 1, 2, 0}, {0, 1, 2, 3}, {0, 2, 3, 0}});
  me->mface[1].mat_nr = 1;
  add_uv_layer(me, "UVMap");
  Material *red = QKE_material_add("Red");
  QKE_object_material_assign(ob, red, 1);
  QKE_object_material_assign(ob, nullptr, 2);
  ASSERT_EQ(ob->totcol, 2);
  ASSERT_TRUE(export_scene());

  ASSERT_EQ(count("//c:polylist"), 2u);
  EXPECT_EQ(one("(//c:polylist)[1]/@material"), "Red");
  EXPECT_EQ(one("(//c:polylist)[1]/@count"), "2");
  EXPECT_EQ(numbers("(//c:polylist)[1]/c:vcount"), (Numbers{3, 3}));
  /* The second triangle's UV index starts after the quad's four corners (3 + 4 = 7). */
  EXPECT_EQ(numbers("(//c:polylist)[1]/c:p"),
            (Numbers{0, 0, 0, 1, 0, 1, 2, 0, 2, 0, 2, 7, 2, 2, 8, 3, 2, 9}));
  /* The empty slot holds every face again, without a material. */
  EXPECT_EQ(count("(//c:polylist)[2]/@material"), 0u);
  EXPECT_EQ(one("(//c:polylist)[2]/@count"), "3");
  EXPECT_EQ(one("//c:instance_material/@symbol"), "Red");
  EXPECT_EQ(one("//c:instance_material/@target"), "#Red");
  EXPECT_EQ(one("//c:instance_material/c:bind_vertex_input/@semantic"), "UVMap");
}

TEST_F(ColladaExportTest, UvLayersAndColoursBecomeSourcesAndInputs)
{
  Object *ob = add(OB_MESH, "M");
  Mesh *me = quad_strip(ob, 1);
  MTFace *first = add_uv_layer(me, "A");
  MTFace *second = add_uv_layer(me, "B");
  first[0].uv[2][0] = 0.5f;
  second[0].uv[3][1] = 0.25f;
  MCol *col = static_cast<MCol *>(
      CustomData_add_layer_of_type(&me->fdata, CDMCol, CD_ZEROED, nullptr, me->totface));
  QKE_mesh_refresh_layer_pointers(me);
  col[1] = MCol{255, 255, 0, 0};
  ASSERT_TRUE(export_scene());

  EXPECT_EQ(numbers("//c:source[@id='M-mesh-map-0']/c:float_array"),
            (Numbers{0, 0, 0, 0, 0.5, 0, 0, 0}));
  EXPECT_EQ(numbers("//c:source[@id='M-mesh-map-1']/c:float_array"),
            (Numbers{0, 0, 0, 0, 0, 0, 0, 0.25}));
  EXPECT_EQ(all("//c:polylist/c:input[@semantic='TEXCOORD']/@set"),
            (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(all("//c:polylist/c:input[@semantic='TEXCOORD']/@offset"),
            (std::vector<std::string>{"2", "2"}));
  EXPECT_EQ(one("//c:polylist/c:input[@semantic='COLOR']/@offset"), "3");
  EXPECT_EQ(numbers("//c:source[@id='M-mesh-colors']/c:float_array"),
            (Numbers{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
  /* Vertex, normal, one UV index for both sets, colour index. */
  EXPECT_EQ(numbers("//c:polylist/c:p"), (Numbers{0, 0, 0, 0, 2, 0, 1, 1, 3, 0, 2, 2, 1, 0, 3, 3}));
}
