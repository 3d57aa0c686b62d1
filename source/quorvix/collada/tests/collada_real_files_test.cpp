/* COLLADA documents that assimp writes from the models of Debian packages, imported and
 * compared with assimp's own reading of the same documents: triangles, mesh object names and
 * world bounds, in the frame of assimp's root node (no up-axis conversion on either side). */
#include "collada_fixture.h"

#include "qv_test_debian_package.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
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

void walk(const aiScene *scene, const aiNode *node, const aiMatrix4x4 &parent, Reading &out)
{
  const aiMatrix4x4 world = parent * node->mTransformation;
  if (node->mNumMeshes > 0) {
    out.names.emplace_back(node->mName.C_Str());
  }
  for (unsigned m = 0; m < node->mNumMeshes; m++) {
    const aiMesh *mesh = scene->mMeshes[node->mMeshes[m]];
    for (unsigned f = 0; f < mesh->mNumFaces; f++) {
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

class ColladaRealFiles : public ColladaTest, public ::testing::WithParamInterface<Model>
{
};

} // namespace

TEST_P(ColladaRealFiles, ImportMatchesAssimpsReading)
{
  const Model model = GetParam();
  if (std::system("command -v assimp >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "assimp (package assimp-utils) is not installed";
  }
  std::string why;
  const std::string root = qv_test::debian_package_root(QV_COLLADA_TEST_CACHE, model.package, &why);
  if (root.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string source = root + model.path;
  ASSERT_TRUE(qv_test::path_exists(source)) << source;
  const std::string dae = dir + "/model.dae";
  const std::string command = "assimp export '" + source + "' '" + dae + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  Assimp::Importer importer;
  importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_IGNORE_UP_DIRECTION, true);
  const aiScene *ai = importer.ReadFile(dae, 0);
  ASSERT_NE(ai, nullptr) << importer.GetErrorString();
  Reading expected;
  for (unsigned c = 0; c < ai->mRootNode->mNumChildren; c++) {
    walk(ai, ai->mRootNode->mChildren[c], aiMatrix4x4(), expected);
  }
  ASSERT_GT(expected.triangles, 0);

  ASSERT_TRUE(import_path(dae)) << messages;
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
      got.triangles += me->mface[f].v4 ? 2 : 1;
    }
    for (int v = 0; v < me->totvert; v++) {
      const float *co = me->mvert[v].co;
      float p[3];
      for (int j = 0; j < 3; j++) {
        p[j] = co[0] * ob->obmat[0][j] + co[1] * ob->obmat[1][j] + co[2] * ob->obmat[2][j] +
               ob->obmat[3][j];
      }
      got.extend(p[0], p[1], p[2]);
    }
  }
  EXPECT_EQ(got.triangles, expected.triangles);
  std::vector<std::string> want;
  for (const std::string &n : expected.names) {
    want.push_back(id_name(n));
  }
  std::sort(want.begin(), want.end());
  std::sort(got.names.begin(), got.names.end());
  EXPECT_EQ(got.names, want);
  for (int i = 0; i < 3; i++) {
    const float tol = 1e-4f * std::max(1.0f, expected.max[i] - expected.min[i]);
    EXPECT_NEAR(got.min[i], expected.min[i], tol) << i;
    EXPECT_NEAR(got.max[i], expected.max[i], tol) << i;
  }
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
      std::string name = std::string(info.param.package) + "_" + info.param.path;
      name = name.substr(0, name.rfind('.')) + "_" + name.substr(name.rfind('.') + 1);
      for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
          c = '_';
        }
      }
      return name;
    });
