/* Foreign mesh readers on files of 2,500 / 5,000 / 10,000 / 20,000 entities, read into a scene
 * as the program reads them; each reader's time should grow linearly with the count.
 * - DXF circles: every circle becomes an object of its own with a base in the scene, so the time
 *   also holds the naming of each new object and mesh and the selection of its base.
 * - Inventor shapes: each a colour, its own coordinates and a face set, so the reader looks up
 *   the current colour and ends a run of face sets per shape.
 * (assimp's DXF loader, the usual peer, has no circles, and no peer reads Inventor 1.0 text, so
 * there is nothing to compare with on these files.) */

#include "QKE_foreign_import.h"

#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_scene.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "scene_types.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace
{

const int COUNTS[] = {2500, 5000, 10000, 20000};

struct Format {
  const char *name;      /* of the series */
  const char *entities;  /* what the count counts */
  const char *extension; /* of the file */
  void (*write)(FILE *file, int count);
};

void write_dxf_circles(FILE *file, int count)
{
  std::fputs("0\nSECTION\n2\nENTITIES\n", file);
  for (int i = 0; i < count; i++) {
    std::fprintf(file, "0\nCIRCLE\n8\n0\n10\n%d.0\n20\n%d.0\n30\n0.0\n40\n0.5\n", i % 200,
                 i / 200);
  }
  std::fputs("0\nENDSEC\n0\nEOF\n", file);
}

void write_inventor_shapes(FILE *file, int count)
{
  std::fputs("#Inventor V1.0 ascii\n\nSeparator {\n", file);
  for (int i = 0; i < count; i++) {
    std::fprintf(file,
                 " Material { diffuseColor %g 0.5 0.5 }\n"
                 " Coordinate3 { point [ %d 0 0, %d 0 0, %d 1 0 ] }\n"
                 " IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n",
                 double(i % 7) / 7.0, i, i + 1, i);
  }
  std::fputs("}\n", file);
}

const Format FORMATS[] = {
    {"DxfImport", "circles", ".dxf", write_dxf_circles},
    {"InventorImport", "shapes", ".iv", write_inventor_shapes},
};

std::string write_file(const Format &format, int count)
{
  const char *tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/qv_import_bench_" +
                           std::to_string(getpid()) + "_" + format.entities +
                           std::to_string(count) + format.extension;
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) {
    return "";
  }
  format.write(file, count);
  std::fclose(file);
  return path;
}

void fresh_main()
{
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = MEM_calloc_struct<Main>("bench main");
}

/* The readers print a line per mesh: kept off the benchmark's own output. */
struct QuietStdout {
  int saved = -1;
  QuietStdout()
  {
    std::fflush(stdout);
    saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      close(null);
    }
  }
  ~QuietStdout()
  {
    std::fflush(stdout);
    if (saved >= 0) {
      dup2(saved, STDOUT_FILENO);
      close(saved);
    }
  }
};

void bm_read(benchmark::State &state, std::string path)
{
  size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fresh_main();
    Scene *scene = QKE_scene_add("Scene");
    const size_t before = MEM_bytes_in_use();
    MEM_reset_peak_bytes();
    {
      QuietStdout quiet;
      state.ResumeTiming();
      benchmark::DoNotOptimize(QKE_read_foreign_file(scene, path.c_str()));
      state.PauseTiming();
    }
    peak = std::max(peak, MEM_peak_bytes() - before);
    state.ResumeTiming();
  }
  /* What the read held at most in guarded blocks (the name index is beside them). */
  state.counters["peak_MB"] = double(peak) / double(1 << 20);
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
  for (const Format &format : FORMATS) {
    for (int count : COUNTS) {
      const std::string path = write_file(format, count);
      if (path.empty()) {
        std::fprintf(stderr, "cannot write the %s file of %d %s\n", format.name, count,
                     format.entities);
        return 1;
      }
      paths.push_back(path);
      const std::string name =
          std::string(format.name) + "/" + std::to_string(count) + "_" + format.entities;
      benchmark::RegisterBenchmark(name.c_str(), bm_read, path)->Unit(benchmark::kMillisecond);
    }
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
