/* COLLADA import beside assimp's COLLADA loader (ReadFile without post-processing), one run:
 * documents that assimp writes from models of Debian's glmark2-data and prusa-slicer, and a
 * generated document of 1M triangles. Our side builds the meshes and objects in a fresh main
 * database and scene each time. The "loader" rows run OpenCOLLADA alone, with a writer that
 * keeps nothing: the floor our import cannot go below. */

#include "COLLADA_import.h"

#include "QKE_context.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_scene.h"

#include "MEM_guardedalloc.h"

#include <iostream> /* the loader's headers use std::cerr without it */

#include "COLLADAFWIWriter.h"
#include "COLLADAFWRoot.h"
#include "COLLADASaxFWLLoader.h"

#include "qv_test_debian_package.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int GRID = 708; /* 707 x 707 quads: 999698 triangles */

// The name ends up in the row names, as in "ours/bunny_obj". The path is a temporary document that
// main removes once all the rows have run.
struct BenchFile {
  std::string name, path;
};

// The process id in the name keeps two runs at the same time from overwriting each other's
// documents. An empty TMPDIR counts as unset, so the files then go to /tmp.
std::string temp_path(const std::string &name)
{
  const char *tmp = std::getenv("TMPDIR");
  return std::string(tmp && tmp[0] ? tmp : "/tmp") + "/qv_collada_bench_" +
         std::to_string(getpid()) + "_" + name;
}

/* A wavy grid of shared vertices, as one triangles primitive. */
std::string write_generated()
{
  // An empty return value means that the file could not be created; main then registers no rows
  // for the generated document.
  const std::string path = temp_path("generated.dae");
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) {
    return "";
  }
  // Both totals are needed before the data, because they go into count attributes written ahead of
  // it: 708 * 708 = 501264 vertices, so 1503792 floats.
  const int verts = GRID * GRID;
  const int tris = 2 * (GRID - 1) * (GRID - 1);
  std::fprintf(f,
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA "
               "xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
               "<library_geometries><geometry id=\"Grid\"><mesh><source id=\"Grid-pos\">"
               "<float_array id=\"Grid-pos-a\" count=\"%d\">",
               verts * 3);
  // Rows of y outside, x inside: vertex (x, y) gets index y * GRID + x, which the triangle loop
  // below relies on.
  for (int y = 0; y < GRID; y++) {
    for (int x = 0; x < GRID; x++) {
      std::fprintf(f, "%d %d %.4f ", x, y, std::sin(x * 0.01) * std::cos(y * 0.01));
    }
  }
  std::fprintf(f,
               "</float_array><technique_common><accessor source=\"#Grid-pos-a\" count=\"%d\" "
               "stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
               "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>"
               "<vertices id=\"Grid-v\"><input semantic=\"POSITION\" source=\"#Grid-pos\"/>"
               "</vertices><triangles count=\"%d\"><input semantic=\"VERTEX\" "
               "source=\"#Grid-v\" offset=\"0\"/><p>",
               verts, tris);
  for (int y = 0; y + 1 < GRID; y++) {
    for (int x = 0; x + 1 < GRID; x++) {
      // Corners in order round the quad, cut along the diagonal a-c so that both triangles wind
      // the same way. For x = y = 0 they are 0, 1, 709 and 708, giving triangles 0 1 709 and 0 709
      // 708.
      const int a = y * GRID + x, b = a + 1, c = a + GRID + 1, d = a + GRID;
      std::fprintf(f, "%d %d %d %d %d %d ", a, b, c, a, c, d);
    }
  }
  // The node instances the geometry and the scene instances the visual scene, so the document
  // describes a placed object and not just a mesh in a library.
  std::fprintf(f, "</p></triangles></mesh></geometry></library_geometries>\n"
                  "<library_visual_scenes><visual_scene id=\"Scene\"><node id=\"Grid\">"
                  "<instance_geometry url=\"#Grid\"/></node></visual_scene>"
                  "</library_visual_scenes><scene><instance_visual_scene url=\"#Scene\"/>"
                  "</scene></COLLADA>\n");
  std::fclose(f);
  return path;
}

// Returns only the documents that could be made. Without the assimp tool the list is empty, and a
// model whose package or export fails is left out, so the other rows still run.
std::vector<BenchFile> exported_models()
{
  std::vector<BenchFile> files;
  if (std::system("command -v assimp >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "assimp (package assimp-utils) is not installed\n");
    return files;
  }
  const struct {
    const char *name, *package, *path;
  } models[] = {
      {"bunny_obj", "glmark2-data", "/usr/share/glmark2/models/bunny.obj"},
      {"cat_3ds", "glmark2-data", "/usr/share/glmark2/models/cat.3ds"},
      {"torus_stl", "prusa-slicer", "/usr/share/PrusaSlicer/shapes/torus.stl"},
  };
  for (const auto &m : models) {
    std::string why;
    // An empty root means that the package's files are not at hand; the reason comes back in why.
    // Otherwise the root goes straight in front of m.path, which starts with its own slash.
    const std::string root = qv_test::debian_package_root(QV_BENCH_CACHE, m.package, &why);
    if (root.empty()) {
      std::fprintf(stderr, "%s\n", why.c_str());
      continue;
    }
    const std::string out = temp_path(std::string(m.name) + ".dae");
    const std::string command =
        "assimp export '" + root + m.path + "' '" + out + "' >/dev/null 2>&1";
    // Only an exit status of 0 adds the document, so no row is registered for a model that assimp
    // failed to export.
    if (std::system(command.c_str()) == 0) {
      files.push_back({m.name, out});
    }
  }
  return files;
}

// Replaces the whole database, so that an import never meets the data of the one before. The new
// Main is in QKE_globals before the scene is added, because QKE_scene_add is given no database.
// The context is then pointed at both, as it would otherwise keep the destroyed ones.
void fresh_document(bContext *C)
{
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = MEM_calloc_struct<Main>("bench main");
  CTX_set_main(C, QKE_globals.main);
  CTX_set_scene(C, QKE_scene_add("Scene"));
}

void bm_ours(benchmark::State &state, std::string path)
{
  bContext *C = CTX_create();
  for (auto _ : state) {
    // The clock stands still while the previous pass's import is destroyed and an empty scene is
    // made, so that only collada_read_document is timed.
    state.PauseTiming();
    fresh_document(C);
    state.ResumeTiming();
    if (!collada_read_document(C, path.c_str())) {
      state.SkipWithError("the document was not read");
      // SkipWithError only marks the run as failed; the loop has to be left by hand.
      break;
    }
  }
  // Drops the last import outside the timed loop and leaves an empty database in QKE_globals.main,
  // for the next row or for the end of main to destroy.
  fresh_document(C);
  CTX_free(C);
}

// Each write method answers true, which reports the element as written, so the loader carries on
// through the document as it would for a real importer.
class KeepNothing : public COLLADAFW::IWriter
{
public:
  void cancel(const COLLADAFW::String &) override {}
  void start() override {}
  void finish() override {}
  bool writeGlobalAsset(const COLLADAFW::FileInfo *) override { return true; }
  bool writeScene(const COLLADAFW::Scene *) override { return true; }
  bool writeVisualScene(const COLLADAFW::VisualScene *) override { return true; }
  bool writeLibraryNodes(const COLLADAFW::LibraryNodes *) override { return true; }
  bool writeGeometry(const COLLADAFW::Geometry *) override { return true; }
  bool writeMaterial(const COLLADAFW::Material *) override { return true; }
  bool writeEffect(const COLLADAFW::Effect *) override { return true; }
  bool writeCamera(const COLLADAFW::Camera *) override { return true; }
  bool writeImage(const COLLADAFW::Image *) override { return true; }
  bool writeLight(const COLLADAFW::Light *) override { return true; }
  bool writeAnimation(const COLLADAFW::Animation *) override { return true; }
  bool writeAnimationList(const COLLADAFW::AnimationList *) override { return true; }
  bool writeSkinControllerData(const COLLADAFW::SkinControllerData *) override { return true; }
  bool writeController(const COLLADAFW::Controller *) override { return true; }
  bool writeFormulas(const COLLADAFW::Formulas *) override { return true; }
  bool writeKinematicsScene(const COLLADAFW::KinematicsScene *) override { return true; }
};

void bm_loader(benchmark::State &state, std::string path)
{
  for (auto _ : state) {
    // All three are made anew for each pass and are part of the time. The root holds pointers to
    // the loader and the writer, so it is declared last and destroyed first.
    KeepNothing writer;
    COLLADASaxFWL::Loader loader;
    COLLADAFW::Root root(&loader, &writer);
    if (!root.loadDocument(path)) {
      state.SkipWithError("the loader cannot read the document");
      break;
    }
  }
}

void bm_assimp(benchmark::State &state, std::string path)
{
  for (auto _ : state) {
    Assimp::Importer importer;
    // The importer owns the scene, so the pointer is valid only within this pass. The scene is
    // freed with the importer at the end of the pass, inside the timed span.
    const aiScene *scene = importer.ReadFile(path, 0);
    if (!scene) {
      state.SkipWithError("assimp cannot read the file");
      break;
    }
    benchmark::DoNotOptimize(scene->mNumMeshes);
  }
}

} // namespace

int main(int argc, char **argv)
{
  // This has to come before any bm_ours row, since fresh_document starts by destroying what
  // QKE_globals.main holds.
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();

  // The documents are written before registration, because the rows depend on which of them could
  // be made.
  std::vector<BenchFile> files = exported_models();
  const std::string generated = write_generated();
  if (!generated.empty()) {
    files.push_back({"generated_1M_triangles", generated});
  }
  for (const BenchFile &file : files) {
    // Three rows for each document, registered side by side so that the results for one file stand
    // together. The path is handed to the function as its extra argument.
    benchmark::RegisterBenchmark(("ours/" + file.name).c_str(), bm_ours, file.path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("loader/" + file.name).c_str(), bm_loader, file.path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("assimp/" + file.name).c_str(), bm_assimp, file.path)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Only now can the documents go: the rows open them by path in every pass.
  for (const BenchFile &file : files) {
    std::remove(file.path.c_str());
  }
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  return 0;
}
