/* COLLADA export beside assimp's Exporter::Export to "collada", one run: a smooth mesh of 1M
 * quads (1001 x 1001 vertices) with a UV layer and a colour layer. assimp keeps UVs and colours
 * per vertex, so its copy of the mesh carries them per vertex; ours per corner, as stored. Both
 * write to a temporary file. */

#include "COLLADA_export.h"

#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_scene.h"

#include "customdata_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

// Must stay one more than the quads per side: the builders divide by SIDE - 1 to bring the UVs to
// exactly 0 to 1, and size the faces as (SIDE - 1) squared. 1001 gives 1,002,001 vertices and
// 1,000,000 faces.
constexpr int SIDE = 1001; /* vertices per side: 1000 x 1000 quads */

// An empty TMPDIR counts as unset. The process id keeps two runs at the same time from writing
// over each other's file.
std::string temp_path(const std::string &name)
{
  const char *tmp = std::getenv("TMPDIR");
  return std::string(tmp && tmp[0] ? tmp : "/tmp") + "/qv_collada_export_bench_" +
         std::to_string(getpid()) + "_" + name;
}

// Both builders call this, so the two meshes have the same surface. The slope is at most 0.01 per
// grid step, which is why both can use one straight-up normal everywhere.
float height(int x, int y)
{
  return float(std::sin(x * 0.01) * std::cos(y * 0.01));
}

// Row by row numbering, shared by both builders: vertex(0, 1) is 1001 and the last, vertex(1000,
// 1000), is 1,002,000.
unsigned vertex(int x, int y)
{
  return unsigned(y * SIDE + x);
}

Scene *make_scene()
{
  Scene *scene = QKE_scene_add("Scene");
  Object *ob = QKE_object_add_of_type(scene, OB_MESH);
  QKE_id_rename(&ob->id, "Grid");
  Mesh *me = static_cast<Mesh *>(ob->data);
  // The counts come first because they size the layers added below.
  me->totvert = SIDE * SIDE;
  me->totface = (SIDE - 1) * (SIDE - 1);
  CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert);
  CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface);
  MTFace *uv = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
  MCol *col = static_cast<MCol *>(
      CustomData_add_layer_of_type(&me->fdata, CDMCol, CD_ZEROED, nullptr, me->totface));
  // The loops below write through me->mvert and me->mface, so this has to follow the last layer
  // added; uv and col use the pointers returned above.
  QKE_mesh_refresh_layer_pointers(me);
  for (int y = 0; y < SIDE; y++) {
    for (int x = 0; x < SIDE; x++) {
      MVert &v = me->mvert[vertex(x, y)];
      v.co[0] = float(x);
      v.co[1] = float(y);
      v.co[2] = height(x, y);
      v.no[2] = 32767;
    }
  }
  int f = 0;
  for (int y = 0; y + 1 < SIDE; y++) {
    for (int x = 0; x + 1 < SIDE; x++, f++) {
      // Corners run around the quad: face 0 takes vertices 0, 1, 1002, 1001. Corner values depend
      // only on the grid position, so faces that meet at a vertex agree there, and the per-vertex
      // copy loses nothing.
      const int cx[4] = {x, x + 1, x + 1, x}, cy[4] = {y, y, y + 1, y + 1};
      MFace &face = me->mface[f];
      face.v1 = vertex(cx[0], cy[0]);
      face.v2 = vertex(cx[1], cy[1]);
      face.v3 = vertex(cx[2], cy[2]);
      face.v4 = vertex(cx[3], cy[3]);
      face.flag = 1;
      for (int j = 0; j < 4; j++) {
        uv[f].uv[j][0] = float(cx[j]) / float(SIDE - 1);
        uv[f].uv[j][1] = float(cy[j]) / float(SIDE - 1);
        // Four colours per face in one flat array: corner 1 of face 2 is entry 9. The casts keep
        // the low byte, so 300 becomes 44, the same wrap as & 255 in the other builder.
        col[size_t(f) * 4 + size_t(j)] = MCol{255, (unsigned char)cx[j], (unsigned char)cy[j], 128};
      }
    }
  }
  return scene;
}

// Everything hangs off the returned aiScene through plain new, as its destructor deletes the
// nodes, meshes, materials and arrays; the caller deletes only the scene.
aiScene *make_ai_scene()
{
  aiScene *scene = new aiScene();
  scene->mRootNode = new aiNode("Root");
  aiNode *node = new aiNode("Grid");
  node->mParent = scene->mRootNode;
  scene->mRootNode->addChildren(1, &node);
  node->mNumMeshes = 1;
  // The node refers to its mesh by index into scene->mMeshes, here 0.
  node->mMeshes = new unsigned[1]{0};
  scene->mNumMaterials = 1;
  scene->mMaterials = new aiMaterial *[1] { new aiMaterial() };
  scene->mNumMeshes = 1;
  aiMesh *mesh = new aiMesh();
  scene->mMeshes = new aiMesh *[1] { mesh };
  mesh->mPrimitiveTypes = aiPrimitiveType_POLYGON;
  mesh->mNumVertices = SIDE * SIDE;
  mesh->mVertices = new aiVector3D[mesh->mNumVertices];
  mesh->mNormals = new aiVector3D[mesh->mNumVertices];
  mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
  // Two components mark the coordinates as UV, so the third value written below is only filler.
  mesh->mNumUVComponents[0] = 2;
  mesh->mColors[0] = new aiColor4D[mesh->mNumVertices];
  for (int y = 0; y < SIDE; y++) {
    for (int x = 0; x < SIDE; x++) {
      const unsigned v = vertex(x, y);
      mesh->mVertices[v] = aiVector3D(float(x), float(y), height(x, y));
      mesh->mNormals[v] = aiVector3D(0, 0, 1);
      mesh->mTextureCoords[0][v] = aiVector3D(float(x) / (SIDE - 1), float(y) / (SIDE - 1), 0);
      mesh->mColors[0][v] = aiColor4D(0.5f, float(y & 255) / 255, float(x & 255) / 255, 1);
    }
  }
  mesh->mNumFaces = (SIDE - 1) * (SIDE - 1);
  mesh->mFaces = new aiFace[mesh->mNumFaces];
  unsigned f = 0;
  for (int y = 0; y + 1 < SIDE; y++) {
    for (int x = 0; x + 1 < SIDE; x++, f++) {
      aiFace &face = mesh->mFaces[f];
      face.mNumIndices = 4;
      face.mIndices = new unsigned[4]{vertex(x, y), vertex(x + 1, y), vertex(x + 1, y + 1),
                                      vertex(x, y + 1)};
    }
  }
  return scene;
}

// Each pass overwrites the same file, so the time includes writing it. The scene is built
// beforehand and the file removed after the loop, both untimed; a failed write breaks out and
// still reaches the removal.
void bm_ours(benchmark::State &state, Scene *scene)
{
  const std::string path = temp_path("ours.dae");
  for (auto _ : state) {
    if (!collada_write_document(scene, path.c_str())) {
      state.SkipWithError("the document was not written");
      break;
    }
  }
  std::remove(path.c_str());
}

void bm_assimp(benchmark::State &state, const aiScene *scene)
{
  const std::string path = temp_path("assimp.dae");
  // Built once outside the loop, so setting up the exporter is not timed.
  Assimp::Exporter exporter;
  for (auto _ : state) {
    if (exporter.Export(scene, "collada", path) != aiReturn_SUCCESS) {
      state.SkipWithError(exporter.GetErrorString());
      break;
    }
  }
  std::remove(path.c_str());
}

} // namespace

// Registration only stores the scene pointers; the benchmarks run inside RunSpecifiedBenchmarks,
// so both scenes must live until it returns. Both are built even when a command-line filter picks
// one side.
int main(int argc, char **argv)
{
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();
  Scene *scene = make_scene();
  aiScene *ai = make_ai_scene();
  benchmark::RegisterBenchmark("ours/1M_quads_uv_colour", bm_ours, scene)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("assimp/1M_quads_uv_colour", bm_assimp, ai)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete ai;
  QKE_main_destroy(QKE_globals.main);
  // Cleared so that the global does not keep pointing at the destroyed main.
  QKE_globals.main = nullptr;
  return 0;
}
