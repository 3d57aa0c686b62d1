/* DXF import of drawings of 2,500 / 5,000 / 10,000 / 20,000 circles into a scene, as the
 * program reads them. Every circle becomes an object of its own with a base in the scene, so the
 * reader's time also holds the naming of each new object and mesh and the selection of its base;
 * it should grow linearly with the count. (assimp's DXF loader, the usual peer, has no
 * circles, so there is nothing to compare it with on these drawings.) */

#include "QKE_foreign_import.h"

#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_scene.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

const int COUNTS[] = {2500, 5000, 10000, 20000};

std::string write_drawing(const char *kind, int count)
{
  const char *tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/qv_dxf_bench_" +
                           std::to_string(getpid()) + "_" + kind + std::to_string(count) + ".dxf";
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) {
    return "";
  }
  std::fputs("0\nSECTION\n2\nENTITIES\n", file);
  for (int i = 0; i < count; i++) {
    std::fprintf(file, "0\nCIRCLE\n8\n0\n10\n%d.0\n20\n%d.0\n30\n0.0\n40\n0.5\n", i % 200,
                 i / 200);
  }
  std::fputs("0\nENDSEC\n0\nEOF\n", file);
  std::fclose(file);
  return path;
}

void fresh_main()
{
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = MEM_calloc_struct<Main>("bench main");
}

void bm_ours(benchmark::State &state, std::string path)
{
  for (auto _ : state) {
    state.PauseTiming();
    fresh_main();
    Scene *scene = QKE_scene_add("Scene");
    state.ResumeTiming();
    benchmark::DoNotOptimize(QKE_read_foreign_file(scene, path.c_str()));
  }
  state.counters["objects"] = double(QVI_list_count(&QKE_globals.main->objects));
  if (Scene *scene = static_cast<Scene *>(QKE_globals.main->scenes.first)) {
    state.counters["bases"] = double(QVI_list_count(&scene->base));
  }
  fresh_main();
}

} // namespace

int main(int argc, char **argv)
{
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();

  std::vector<std::string> paths;
  for (int count : COUNTS) {
    const std::string path = write_drawing("circles", count);
    paths.push_back(path);
    benchmark::RegisterBenchmark(("DxfImport/" + std::to_string(count) + "_circles").c_str(),
                                 bm_ours, path)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  for (const std::string &path : paths) {
    std::remove(path.c_str());
  }
  return 0;
}
