/* STL import beside assimp's STL loader, one run: binary and text files, the largest of each
 * kind among the STL files of Debian's prusa-slicer and openscad-testing-data and a generated
 * 1M-triangle file of each kind. Our side builds a mesh object (vertices, faces, normals, edges)
 * in a fresh main database; assimp reads the same file into its scene without post-processing.
 * Each file's vertex count is checked against assimp's once. */

#include "QKE_foreign_import.h"

#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"

#include "MEM_guardedalloc.h"

#include "debian_package.h"

#include "mesh_types.h"
#include "object_types.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// This count goes into the binary header and also drives the write loop, so the header and the
// number of records agree.
constexpr int GENERATED_TRIANGLES = 1000000;

// One input to measure: the name becomes the last part of the benchmark's name, and the path is
// what both loaders open.
struct BenchFile {
  std::string name, path;
};

// The process id in the name keeps two runs at the same time from writing over each other's files.
// A TMPDIR that is set but empty counts as unset and gives /tmp.
std::string temp_path(const std::string &name)
{
  const char *tmp = std::getenv("TMPDIR");
  return std::string(tmp && tmp[0] ? tmp : "/tmp") + "/qv_stl_bench_" + std::to_string(getpid()) +
         "_" + name;
}

/* A wavy strip of triangles: every triangle has its own three corners, as STL files do. */
void triangle_corners(int t, float corners[3][3])
{
  // Two triangles make one quad, and 1000 quads make one row. Triangle 2001 gives column 1000 and
  // row 1, so its quad starts at x = 0, y = 1. A million triangles fill 500 rows.
  const int column = t / 2, row = column / 1000;
  const float x = float(column % 1000), y = float(row);
  // Height depends on x alone, and x + 1 of one quad is exactly the x of the next, so neighbouring
  // quads repeat the same corner coordinates.
  const float quad[4][3] = {{x, y, std::sin(x * 0.01f)},
                            {x + 1, y, std::sin((x + 1) * 0.01f)},
                            {x + 1, y + 1, std::sin((x + 1) * 0.01f)},
                            {x, y + 1, std::sin(x * 0.01f)}};
  // Even triangles take corners 0, 1, 2 and odd ones 0, 2, 3, so both share the diagonal 0-2 and
  // have the same winding.
  const int pick[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int c = 0; c < 3; c++) {
    for (int k = 0; k < 3; k++) {
      corners[c][k] = quad[pick[t % 2][c]][k];
    }
  }
}

// Returns the path of the finished file, or an empty string when it cannot be opened for writing.
// The caller deletes the file.
std::string write_generated(bool binary)
{
  const std::string path = temp_path(binary ? "generated_binary.stl" : "generated_text.stl");
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) {
    return "";
  }
  if (binary) {
    char header[80] = "generated";
    // Binary STL has a fixed 80-byte header, then a 4-byte triangle count. The initializer fills
    // the rest of the array with zeros, so all 80 bytes are defined.
    std::fwrite(header, 1, 80, file);
    const uint32_t count = GENERATED_TRIANGLES;
    std::fwrite(&count, 4, 1, file);
  }
  else {
    std::fputs("solid generated\n", file);
  }
  for (int t = 0; t < GENERATED_TRIANGLES; t++) {
    float corners[3][3];
    triangle_corners(t, corners);
    if (binary) {
      const float normal[3] = {0, 0, 1};
      std::fwrite(normal, 4, 3, file);
      // The corners lie in memory as nine consecutive floats, so one call writes all of them. A
      // record is 12 + 36 + 2 = 50 bytes, written field by field to avoid struct padding, and the
      // whole file has 84 + 50,000,000 bytes.
      std::fwrite(corners, 4, 9, file);
      const uint16_t attribute = 0;
      std::fwrite(&attribute, 2, 1, file);
    }
    else {
      std::fputs(" facet normal 0 0 1\n  outer loop\n", file);
      for (const auto &c : corners) {
        // %g keeps six significant digits, so the text file can differ slightly from the binary
        // one, but equal coordinates still print as equal text.
        std::fprintf(file, "   vertex %g %g %g\n", double(c[0]), double(c[1]), double(c[2]));
      }
      std::fputs("  endloop\n endfacet\n", file);
    }
  }
  if (!binary) {
    std::fputs("endsolid generated\n", file);
  }
  std::fclose(file);
  return path;
}

/* The largest binary and the largest text STL of the two packages (empty when none). */
std::vector<BenchFile> largest_fetched()
{
  // Slot 0 holds the binary candidate and slot 1 the text one. The result of stl_file_is_ascii is
  // the index, so it has to be 0 or 1.
  std::string best[2];
  uintmax_t best_size[2] = {0, 0};
  for (const char *package : {"prusa-slicer", "openscad-testing-data"}) {
    std::string why;
    const std::string root = imb_test::debian_package_root(QV_BENCH_CACHE, package, &why);
    // A package that cannot be had is reported and passed over, so the run goes on with the other
    // files.
    if (root.empty()) {
      std::fprintf(stderr, "%s\n", why.c_str());
      continue;
    }
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root + "/usr/share")) {
      const std::string path = entry.path().string();
      if (!entry.is_regular_file() || !stl_name_has_extension(path.c_str())) {
        continue;
      }
      const int text = stl_file_is_ascii(path.c_str());
      // The strict comparison against a start of 0 means an empty file is never chosen, and among
      // files of equal size the first one visited stays.
      if (entry.file_size() > best_size[text]) {
        best_size[text] = entry.file_size();
        best[text] = path;
      }
    }
  }
  std::vector<BenchFile> files;
  if (!best[0].empty()) {
    files.push_back({"fetched_binary", best[0]});
  }
  if (!best[1].empty()) {
    files.push_back({"fetched_text", best[1]});
  }
  return files;
}

// Counts the vertices our importer makes. The main database is replaced first, so the sum covers
// only this file's objects, and the cast relies on each of them being a mesh object.
long our_vertices(const std::string &path)
{
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = MEM_calloc_struct<Main>("bench main");
  QKE_read_foreign_file(nullptr, path.c_str());
  long verts = 0;
  for (Object *ob = static_cast<Object *>(QKE_globals.main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    verts += static_cast<Mesh *>(ob->data)->totvert;
  }
  return verts;
}

// Freeing the previous import happens inside the timed loop, so an iteration pays for one teardown
// and one import. The assimp side pays likewise, as its importer is destroyed at the end of each
// pass.
void bm_ours(benchmark::State &state, std::string path)
{
  for (auto _ : state) {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = MEM_calloc_struct<Main>("bench main");
    benchmark::DoNotOptimize(QKE_read_foreign_file(nullptr, path.c_str()));
  }
  // Drops the last import, so its memory is not held while the following benchmarks run, and
  // leaves a fresh database for the next user.
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = MEM_calloc_struct<Main>("bench main");
}

void bm_assimp(benchmark::State &state, std::string path)
{
  for (auto _ : state) {
    Assimp::Importer importer;
    // The scene belongs to the importer and is valid only while the importer lives.
    const aiScene *scene = importer.ReadFile(path, 0);
    if (!scene) {
      state.SkipWithError("assimp cannot read the file");
      // SkipWithError only marks the run as failed, so the loop has to be left by hand.
      break;
    }
    benchmark::DoNotOptimize(scene->mNumMeshes);
  }
}

// Returns -1 when assimp cannot read the file, a value no real count has, so the comparison in
// main fails.
long assimp_vertices(const std::string &path)
{
  Assimp::Importer importer;
  const aiScene *scene = importer.ReadFile(path, 0);
  if (!scene) {
    return -1;
  }
  long verts = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; m++) {
    verts += scene->mMeshes[m]->mNumVertices;
  }
  return verts;
}

} // namespace

int main(int argc, char **argv)
{
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();

  std::vector<BenchFile> files = largest_fetched();
  const std::string generated_binary = write_generated(true);
  const std::string generated_text = write_generated(false);
  files.push_back({"generated_1M_binary", generated_binary});
  files.push_back({"generated_1M_text", generated_text});

  int status = 0;
  for (const BenchFile &file : files) {
    // Both counts are taken before anything is timed.
    const long ours = our_vertices(file.path), theirs = assimp_vertices(file.path);
    std::printf("%s: %s, %ld vertices (assimp %ld)\n", file.name.c_str(), file.path.c_str(), ours,
                theirs);
    // A mismatch does not stop the run: the timings are still made, and the exit status tells of
    // it at the end.
    if (ours != theirs) {
      std::fprintf(stderr, "%s: the vertex counts differ\n", file.name.c_str());
      status = 1;
    }
    benchmark::RegisterBenchmark(("StlImport/ours/" + file.name).c_str(), bm_ours, file.path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("StlImport/assimp/" + file.name).c_str(), bm_assimp, file.path)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  // The generated files are read again on every iteration, so they can go only after the
  // benchmarks have run.
  std::remove(generated_binary.c_str());
  std::remove(generated_text.c_str());
  return status;
}
