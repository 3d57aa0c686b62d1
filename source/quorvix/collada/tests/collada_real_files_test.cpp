/* COLLADA documents that assimp writes from the models of Debian packages, imported and
 * compared with assimp's own reading of the same documents: triangles, mesh object names and
 * world bounds, in the frame of assimp's root node (no up-axis conversion on either side).
 * The imported scenes are exported again and checked against the 1.4.1 schema, assimp's reading
 * and a second import. */
#include "collada_export_fixture.h"

#include "qv_test_debian_package.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cfloat>

namespace
{

struct Model {
  const char *package;
  const char *path;
};

struct Reading {
  long triangles = 0;
  std::vector<std::string> names;
  // The box starts inside out, so the first point passed to extend replaces both ends; a reading
  // without vertices keeps it that way.
  float min[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float max[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};

  void extend(float x, float y, float z)
  {
    const float p[3] = {x, y, z};
    for (int i = 0; i < 3; i++) {
      min[i] = std::min(min[i], p[i]);
      max[i] = std::max(max[i], p[i]);
    }
  }
};

// Adds node and everything below it to out, depth first. A mesh is counted once for every node
// that refers to it, placed by that node's transform, just as two objects sharing one Mesh count
// twice in read_main.
void walk(const aiScene *scene, const aiNode *node, const aiMatrix4x4 &parent, Reading &out)
{
  // assimp's matrices act on column vectors, so the parent goes on the left and the node's own
  // transform is applied first.
  const aiMatrix4x4 world = parent * node->mTransformation;
  // One name per node, however many meshes it holds: assimp splits a mesh by material, while the
  // import is expected to make a single object of the node.
  if (node->mNumMeshes > 0) {
    out.names.emplace_back(node->mName.C_Str());
  }
  for (unsigned m = 0; m < node->mNumMeshes; m++) {
    const aiMesh *mesh = scene->mMeshes[node->mMeshes[m]];
    for (unsigned f = 0; f < mesh->mNumFaces; f++) {
      // A polygon with n corners is n - 2 triangles: a triangle gives 1, a quad 2. Without the
      // test a single point would count as -1.
      if (mesh->mFaces[f].mNumIndices >= 3) {
        out.triangles += long(mesh->mFaces[f].mNumIndices) - 2;
      }
    }
    for (unsigned v = 0; v < mesh->mNumVertices; v++) {
      const aiVector3D p = world * mesh->mVertices[v];
      out.extend(p.x, p.y, p.z);
    }
  }
  for (unsigned c = 0; c < node->mNumChildren; c++) {
    walk(scene, node->mChildren[c], world, out);
  }
}

/* Object names hold at most 21 characters. */
std::string id_name(const std::string &name) { return name.substr(0, 21); }

/* The mesh objects of the main database: triangles, names and world bounds. */
Reading read_main()
{
  Reading got;
  for (ID *id = static_cast<ID *>(QKE_globals.main->objects.first); id;
       id = static_cast<ID *>(id->next)) {
    Object *ob = reinterpret_cast<Object *>(id);
    if (ob->type != OB_MESH) {
      continue;
    }
    got.names.emplace_back(id->name + 2);
    const Mesh *me = static_cast<const Mesh *>(ob->data);
    for (int f = 0; f < me->totface; f++) {
      // A zero fourth index marks a triangle; a quad counts as 2, the same as walk's corners minus
      // two.
      got.triangles += me->mface[f].v4 ? 2 : 1;
    }
    for (int v = 0; v < me->totvert; v++) {
      const float *co = me->mvert[v].co;
      float p[3];
      for (int j = 0; j < 3; j++) {
        // obmat holds its axes in rows and the translation in row 3, the transpose of assimp's
        // layout, so co is multiplied from the left. A vertex at the origin lands on obmat[3].
        p[j] = co[0] * ob->obmat[0][j] + co[1] * ob->obmat[1][j] + co[2] * ob->obmat[2][j] +
               ob->obmat[3][j];
      }
      got.extend(p[0], p[1], p[2]);
    }
  }
  return got;
}

Reading read_with_assimp(const std::string &path, std::vector<std::string> *materials, std::string *error)
{
  // The scene belongs to importer and is freed with it on return, so the names and figures are
  // copied into out and materials.
  Assimp::Importer importer;
  importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_IGNORE_UP_DIRECTION, true);
  Reading out;
  // Without post-processing flags the polygons stay as the document has them, which is why walk
  // counts corners instead of expecting triangles.
  const aiScene *ai = importer.ReadFile(path, 0);
  if (!ai) {
    *error = importer.GetErrorString();
    return out;
  }
  // Starting at the root's children with an identity matrix keeps the root's own transform and
  // name out of the reading.
  for (unsigned c = 0; c < ai->mRootNode->mNumChildren; c++) {
    walk(ai, ai->mRootNode->mChildren[c], aiMatrix4x4(), out);
  }
  for (unsigned m = 0; materials && m < ai->mNumMaterials; m++) {
    aiString name;
    ai->mMaterials[m]->Get(AI_MATKEY_NAME, name);
    materials->emplace_back(name.C_Str());
  }
  return out;
}

/* (vertices, faces) of every mesh object, sorted. */
std::vector<std::pair<int, int>> mesh_sizes(const char *suffix)
{
  // A null suffix picks the mesh objects whose names do not end in .001, a non-null one those
  // whose names do.
  std::vector<std::pair<int, int>> out;
  for (ID *id = static_cast<ID *>(QKE_globals.main->objects.first); id;
       id = static_cast<ID *>(id->next)) {
    Object *ob = reinterpret_cast<Object *>(id);
    const std::string name = id->name + 2;
    // With "Cube.001" the last four of eight characters match; a name that is just ".001" has
    // nothing in front and does not count as a copy.
    const bool again = name.size() > 4 && name.compare(name.size() - 4, 4, ".001") == 0;
    if (ob->type == OB_MESH && again == (suffix != nullptr)) {
      const Mesh *me = static_cast<const Mesh *>(ob->data);
      out.emplace_back(me->totvert, me->totface);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

/* The model written by assimp as dir/model.dae, or "" with the reason; *broken when the package
 * was there but assimp could not write the document. */
std::string model_document(const Model &model, const std::string &dir, std::string *why,
                           bool *broken)
{
  *broken = false;
  // Failure here leaves *broken false, so that document skips the test; the failures further down
  // set it and fail the test.
  const std::string root = qv_test::debian_package_root(QV_COLLADA_TEST_CACHE, model.package, why);
  if (root.empty()) {
    return "";
  }
  const std::string source = root + model.path;
  const std::string dae = dir + "/model.dae";
  const std::string command = "assimp export '" + source + "' '" + dae + "' >/dev/null 2>&1";
  if (!qv_test::path_exists(source) || std::system(command.c_str()) != 0) {
    *why = "assimp cannot write " + source;
    *broken = true;
    return "";
  }
  return dae;
}

class ColladaRealFiles : public ColladaExportTest, public ::testing::WithParamInterface<Model>
{
protected:
  /* The parameter's model written by assimp into dae; left empty after skipping or failing
   * the test. */
  void document(std::string &dae)
  {
    if (std::system("command -v assimp >/dev/null 2>&1") != 0) {
      // GTEST_SKIP returns from document alone, not from the test, so a test has to check dae and
      // return by itself when it is empty.
      GTEST_SKIP() << "assimp (package assimp-utils) is not installed";
    }
    std::string why;
    bool broken;
    dae = model_document(GetParam(), dir, &why, &broken);
    if (broken) {
      ADD_FAILURE() << why;
    }
    else if (dae.empty()) {
      GTEST_SKIP() << why;
    }
  }
};

class ColladaExportReference : public ColladaExportTest
{
};

/* xmllint's verdict on a document against the OpenCOLLADA tools' 1.4.1 schema: "" when it is
 * valid. The schema imports the XML namespace's schema from the web; a local one declaring the
 * same three attributes stands in for it. */
std::string schema_errors(const std::string &dir, const std::string &document, std::string *skip)
{
  std::string xsd = "/usr/lib/opencollada/collada_schema_1_4_1.xsd";
  if (!qv_test::path_exists(xsd)) {
    const std::string root = qv_test::debian_package_root(QV_COLLADA_TEST_CACHE,
                                                          "opencollada-tools", skip);
    // An empty string is returned both for a valid document and when no check could be made; a
    // caller tells them apart by *skip.
    if (root.empty()) {
      return "";
    }
    xsd = root + xsd;
  }
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
    *skip = "xmllint (package libxml2-utils) is not installed";
    return "";
  }
  const std::string local = dir + "/collada_schema_1_4_1.xsd";
  const std::string command =
      "sed 's|schemaLocation=\"http://www.w3.org/2001/03/xml.xsd\"|schemaLocation=\"xml.xsd\"|' '" +
      xsd + "' > '" + local + "'";
  if (std::system(command.c_str()) != 0) {
    return "cannot copy " + xsd;
  }
  FILE *f = std::fopen((dir + "/xml.xsd").c_str(), "w");
  if (!f) {
    return "cannot write xml.xsd";
  }
  std::fputs("<?xml version=\"1.0\"?>\n"
             "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
             "targetNamespace=\"http://www.w3.org/XML/1998/namespace\">\n"
             "<xs:attribute name=\"base\" type=\"xs:anyURI\"/>\n"
             "<xs:attribute name=\"lang\" type=\"xs:language\"/>\n"
             "<xs:attribute name=\"space\"><xs:simpleType><xs:restriction base=\"xs:NCName\">"
             "<xs:enumeration value=\"default\"/><xs:enumeration value=\"preserve\"/>"
             "</xs:restriction></xs:simpleType></xs:attribute>\n"
             "</xs:schema>\n",
             f);
  std::fclose(f);
  const std::string log = dir + "/xmllint.log";
  // With --nonet a schema import still pointing at the web fails instead of being fetched. The
  // exit status gives the verdict; the log is read for its text when that is not 0.
  const std::string check = "xmllint --nonet --noout --schema '" + local + "' '" + document +
                            "' >'" + log + "' 2>&1";
  if (std::system(check.c_str()) == 0) {
    return "";
  }
  std::string text;
  if (FILE *in = std::fopen(log.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), in)) > 0) {
      text.append(buffer, n);
    }
    std::fclose(in);
  }
  // An empty log must not be passed on, since an empty string would read as a valid document.
  return text.empty() ? "xmllint failed" : text;
}

} // namespace

TEST_P(ColladaRealFiles, ImportMatchesAssimpsReading)
{
  std::string dae;
  document(dae);
  if (dae.empty()) {
    return;
  }

  std::string error;
  const Reading expected = read_with_assimp(dae, nullptr, &error);
  ASSERT_EQ(error, "");
  // Two empty readings would agree with each other, so the document has to hold something.
  ASSERT_GT(expected.triangles, 0);

  ASSERT_TRUE(import_path(dae)) << messages;
  Reading got = read_main();
  EXPECT_EQ(got.triangles, expected.triangles);
  std::vector<std::string> want;
  // The expected names are cut to the length an object name can hold; a 25-character name is
  // compared by its first 21.
  for (const std::string &n : expected.names) {
    want.push_back(id_name(n));
  }
  std::sort(want.begin(), want.end());
  std::sort(got.names.begin(), got.names.end());
  EXPECT_EQ(got.names, want);
  for (int i = 0; i < 3; i++) {
    // The tolerance grows with the extent on each axis: a model 200 units wide may differ by 0.02,
    // one narrower than 1 unit by 0.0001.
    const float tol = 1e-4f * std::max(1.0f, expected.max[i] - expected.min[i]);
    EXPECT_NEAR(got.min[i], expected.min[i], tol) << i;
    EXPECT_NEAR(got.max[i], expected.max[i], tol) << i;
  }
}

TEST_F(ColladaExportReference, SceneOfEveryKindMatchesTheSchema)
{
  add_one_of_each();
  ASSERT_TRUE(export_scene()) << messages;
  // Checked before the schema, so an empty library element is caught even where xmllint or the
  // schema is not available.
  ASSERT_EQ(count("/c:COLLADA/*[starts-with(local-name(), 'library_')][not(*)]"), 0u);
  std::string skip;
  const std::string errors = schema_errors(dir, exported, &skip);
  if (!skip.empty()) {
    GTEST_SKIP() << skip;
  }
  EXPECT_EQ(errors, "");
}

TEST_P(ColladaRealFiles, ExportMatchesTheSchemaAndReadsBack)
{
  std::string dae;
  document(dae);
  if (dae.empty()) {
    return;
  }
  ASSERT_TRUE(import_path(dae)) << messages;
  /* Every library gets something, so that the whole document can meet the schema. */
  add_one_of_each();
  // Taken before the export and the second import, which adds its objects to the same database and
  // would change the figures.
  const Reading ours = read_main();
  const std::vector<std::pair<int, int>> sizes = mesh_sizes(nullptr);
  ASSERT_TRUE(export_scene("again.dae")) << messages;

  std::string skip;
  const std::string errors = schema_errors(dir, exported, &skip);
  // When the schema check could not run, errors is empty and the comparisons below still go ahead.
  EXPECT_EQ(errors, "") << skip;

  std::vector<std::string> materials, want;
  std::string error;
  const Reading back = read_with_assimp(exported, &materials, &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(back.triangles, ours.triangles);
  for (ID *id = static_cast<ID *>(QKE_globals.main->materials.first); id;
       id = static_cast<ID *>(id->next)) {
    if (id->us > 0) {
      want.emplace_back(id->name + 2);
    }
  }
  /* assimp adds its default material for meshes without one; the models' own material may
   * carry that name as well. */
  for (auto *names : {&materials, &want}) {
    names->erase(std::remove(names->begin(), names->end(), AI_DEFAULT_MATERIAL_NAME),
                 names->end());
    std::sort(names->begin(), names->end());
  }
  EXPECT_EQ(materials, want);
  for (int i = 0; i < 3; i++) {
    const float tol = 1e-4f * std::max(1.0f, ours.max[i] - ours.min[i]);
    EXPECT_NEAR(back.min[i], ours.min[i], tol) << i;
    EXPECT_NEAR(back.max[i], ours.max[i], tol) << i;
  }

  /* Read by our own import, every mesh comes back as it was ("Name.001" beside "Name"). */
  ASSERT_TRUE(import_path(exported)) << messages;
  EXPECT_EQ(mesh_sizes(".001"), sizes);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, ColladaRealFiles,
    ::testing::Values(Model{"prusa-slicer", "/usr/share/PrusaSlicer/shapes/torus.stl"},
                      Model{"prusa-slicer", "/usr/share/PrusaSlicer/shapes/M3_hex_nut.stl"},
                      Model{"prusa-slicer", "/usr/share/PrusaSlicer/profiles/Creality/ender3_bed.stl"},
                      Model{"openscad-testing-data",
                            "/usr/share/openscad/testdata/stl/adns2610_dev_circuit_inv.stl"},
                      Model{"glmark2-data", "/usr/share/glmark2/models/cube.3ds"},
                      Model{"glmark2-data", "/usr/share/glmark2/models/cat.3ds"},
                      Model{"glmark2-data", "/usr/share/glmark2/models/horse.3ds"},
                      Model{"glmark2-data", "/usr/share/glmark2/models/bunny.obj"}),
    [](const ::testing::TestParamInfo<Model> &info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, and the names
      // must differ. The package "glmark2-data" with its cat.3ds becomes
      // "glmark2_data__usr_share_glmark2_models_cat_3ds".
      std::string name = std::string(info.param.package) + "_" + info.param.path;
      name = name.substr(0, name.rfind('.')) + "_" + name.substr(name.rfind('.') + 1);
      for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
          c = '_';
        }
      }
      return name;
    });
