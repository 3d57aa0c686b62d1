/* The game mesh of glmark2's bunny (69,666 triangles, glmark2-data fetched into the tests'
 * package cache) built through AddVertex, which shares corners of one source vertex, beside
 * assimp's aiProcess_JoinIdenticalVertices on the same triangles, one run. Both sides get one
 * position per corner and nothing else (the model has no normals or UVs); ours also gets the
 * source vertex of each corner, as the converter has it from the document mesh. Assimp reads
 * the model without post-processing outside the timing, then joins. */

#include "RAS_IPolyMaterial.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshObject.h"
#include "RAS_Polygon.h"

#include "glmark2_meshes.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct Corner {
  std::array<float, 3> position;
  int source;
};

std::string bunny_text;
std::vector<Corner> bunny_corners;
int bunny_sources = 0;

/* The corners as assimp reads them (its OBJ reader keeps one vertex per corner), the source
 * vertex being the corner's distinct position. */
bool load_bunny(std::string *why)
{
  const std::vector<Glmark2Corner> corners = glmark2_triangles(QV_BENCH_CACHE, "bunny.obj", why);
  if (corners.empty()) {
    return false;
  }
  const std::string root = qv_test::debian_package_root(QV_BENCH_CACHE, "glmark2-data", why);
  std::ifstream file(root + "/usr/share/glmark2/models/bunny.obj", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  bunny_text = text.str();
  std::map<std::array<float, 3>, int> sources;
  for (const Glmark2Corner &c : corners) {
    bunny_corners.push_back(
        {c.position, sources.emplace(c.position, int(sources.size())).first->second});
  }
  bunny_sources = int(sources.size());
  return bunny_corners.size() == 69666u * 3u;
}

void bm_game_mesh(benchmark::State &state)
{
  size_t vertices = 0;
  for (auto _ : state) {
    RAS_IPolyMaterial material;
    RAS_MaterialBucket *bucket = new RAS_MaterialBucket(&material);
    RAS_MeshObject *mesh = new RAS_MeshObject(nullptr);
    mesh->SizeSharedVertexMap(bunny_sources);
    for (size_t t = 0; t < bunny_corners.size(); t += 3) {
      RAS_Polygon *poly = mesh->AddPolygon(bucket, 3);
      poly->SetVisible(true);
      for (int i = 0; i < 3; i++) {
        const Corner &c = bunny_corners[t + size_t(i)];
        mesh->AddVertex(poly, i, MT_Point3(c.position.data()), MT_Vector2{0, 0}, MT_Vector2{0, 0},
                        MT_Vector4(0, 0, 0, 0), 0xFFFFFFFFu, MT_Vector3(0, 0, 0), false, c.source);
      }
    }
    state.PauseTiming();
    vertices = size_t(mesh->GetVertexArrayLength(&material));
    delete mesh;
    delete bucket;
    state.ResumeTiming();
  }
  state.counters["vertices"] = double(vertices);
}

void bm_assimp_join(benchmark::State &state)
{
  size_t vertices = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Assimp::Importer importer;
    importer.ReadFileFromMemory(bunny_text.data(), bunny_text.size(), 0, "obj");
    state.ResumeTiming();
    const aiScene *joined = importer.ApplyPostProcessing(aiProcess_JoinIdenticalVertices);
    benchmark::DoNotOptimize(joined);
    state.PauseTiming();
    vertices = 0;
    for (unsigned m = 0; joined && m < joined->mNumMeshes; m++) {
      vertices += joined->mMeshes[m]->mNumVertices;
    }
    state.ResumeTiming();
  }
  state.counters["vertices"] = double(vertices);
}

} // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  std::string why;
  if (!load_bunny(&why)) {
    std::fprintf(stderr, "game_mesh_bench: %s\n",
                 why.empty() ? "the bunny has not 69,666 triangles" : why.c_str());
    return 1;
  }
  benchmark::RegisterBenchmark("GameMesh/bunny/AddVertex", bm_game_mesh)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("GameMesh/bunny/assimp_JoinIdenticalVertices", bm_assimp_join)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
