/* The whole program rendering frame 1 of the start-up document (480 x 270, 8 sub-samples) beside
 * POV-Ray rendering bench/pov/cube.pov, the same scene, with anti-aliasing on every pixel
 * (+A0.0 +AM1 +R3), at 1, 8 and 15 threads. Each iteration is one process from start to exit;
 * mean_luma is the mean Rec. 709 luminance (0..1) of the image the last run wrote.
 *
 * Variants of the document are written once by the bench through the document reader and
 * writer: the point lamp with ray shadows, the material with ray mirror 0.5, and the lamp made a
 * spot aimed at the cube with buffered or with ray shadows. POV-Ray, which always traces its
 * shadows, renders cube.pov (point lamp), cube_mirror.pov (reflection 0.5) and cube_spot.pov. */
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"
#include "lamp_types.h"
#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

namespace fs = std::filesystem;

enum class Variant { Plain, RayShadow, Mirror, SpotBuffer, SpotRay };

const char *variant_file(Variant v)
{
  switch (v) {
  case Variant::Plain:
    return "cube.quorv";
  case Variant::RayShadow:
    return "cube_rayshadow.quorv";
  case Variant::Mirror:
    return "cube_mirror.quorv";
  case Variant::SpotBuffer:
    return "cube_spot_buffer.quorv";
  case Variant::SpotRay:
    return "cube_spot_ray.quorv";
  }
  return "";
}

/* Turns the lamp object into a spot whose -Z axis points at the origin (rotation X, then Z). */
void aim_spot(Object *ob, Lamp *la)
{
  float d[3] = {-ob->loc[0], -ob->loc[1], -ob->loc[2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (float &c : d) {
    c /= len;
  }
  ob->rot[0] = std::acos(-d[2]);
  ob->rot[1] = 0.0f;
  ob->rot[2] = std::atan2(-d[0], d[1]);
  la->type = LA_SPOT;
  la->spotsize = 45.0f;
  la->spotblend = 0.15f;
}

void make_variant(Main *main, Variant v)
{
  for (Scene *sce = static_cast<Scene *>(main->scenes.first); sce;
       sce = static_cast<Scene *>(sce->id.next)) {
    sce->r.mode |= R_SHADOW;
    if (v != Variant::SpotBuffer) {
      sce->r.mode |= R_RAYTRACE;
    }
  }
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (ob->type != OB_LAMP || !ob->data) {
      continue;
    }
    Lamp *la = static_cast<Lamp *>(ob->data);
    la->mode &= ~(LA_SHAD_BUF | LA_SHAD_RAY);
    if (v == Variant::SpotBuffer || v == Variant::SpotRay) {
      aim_spot(ob, la);
    }
    la->mode |= (v == Variant::SpotBuffer) ? LA_SHAD_BUF : LA_SHAD_RAY;
  }
  if (v == Variant::Mirror) {
    for (Material *ma = static_cast<Material *>(main->materials.first); ma;
         ma = static_cast<Material *>(ma->id.next)) {
      ma->mode |= MA_RAYMIRROR;
      ma->ray_mirror = 0.5f;
      ma->ray_depth = std::max<short>(ma->ray_depth, 2);
    }
  }
}

/* A folder of its own with the start-up document as cube.quorv and its variants beside it. */
const fs::path &work_folder()
{
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "qv_povray_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror(pattern.c_str());
      std::exit(1);
    }
    const fs::path dir(pattern);
    fs::copy_file(QV_STARTUP_DOC, dir / "cube.quorv");
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    QVO_register_datablock_types();
    for (Variant v : {Variant::RayShadow, Variant::Mirror, Variant::SpotBuffer, Variant::SpotRay}) {
      ReportList reports;
      QKE_report_list_init(&reports, RPT_PRINT);
      QuorvFileData *bfd = QVO_read_document_file(QV_STARTUP_DOC, &reports);
      if (!bfd) {
        std::fprintf(stderr, "%s: the start-up document could not be read\n", QV_STARTUP_DOC);
        std::exit(1);
      }
      make_variant(bfd->main, v);
      const std::string path = (dir / variant_file(v)).string();
      if (!QVO_write_file(bfd->main, path.c_str(), 0, &reports)) {
        std::fprintf(stderr, "%s: could not be written\n", path.c_str());
        std::exit(1);
      }
      QVO_free_document_data(bfd);
      QKE_report_list_clear(&reports);
    }
    return dir;
  }();
  return folder;
}

/* Runs argv with its output thrown away; true on exit status 0. */
bool run_quiet(const std::vector<std::string> &args)
{
  std::vector<char *> argv;
  for (const std::string &a : args) {
    argv.push_back(const_cast<char *>(a.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    return false;
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double mean_luma(const fs::path &png)
{
  IMB_library_init();
  ImBuf *ibuf = IMB_imbuf_load_file(png.c_str(), 0);
  double sum = 0.0;
  size_t count = 0;
  if (ibuf && ibuf->byte_pixels) {
    count = size_t(ibuf->width) * size_t(ibuf->height);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
    for (size_t i = 0; i < count; i++, p += 4) {
      sum += (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
    }
  }
  if (ibuf) {
    IMB_imbuf_release(ibuf);
  }
  IMB_library_exit();
  return count ? sum / double(count) : -1.0;
}

void render_loop(benchmark::State &state, const std::vector<std::string> &args,
                 const fs::path &output)
{
  for (auto _ : state) {
    if (!run_quiet(args)) {
      state.SkipWithError(("failed: " + args[0]).c_str());
      return;
    }
  }
  state.counters["mean_luma"] = mean_luma(output);
}

void quorvix_render(benchmark::State &state, Variant v)
{
  const std::string threads = std::to_string(state.range(0));
  const fs::path &dir = work_folder();
  const std::string stem = fs::path(variant_file(v)).stem().string() + "_t" + threads + "_";
  render_loop(state,
              {QV_QUORVIX_EXE, "-b", (dir / variant_file(v)).string(), "-o", (dir / stem).string(),
               "-F", "PNG", "-t", threads, "-f", "1"},
              dir / (stem + "0001.png"));
}

void povray_render(benchmark::State &state, const char *scene)
{
  if (access(QV_POVRAY_EXE, X_OK) != 0) {
    state.SkipWithError("povray is not installed (Debian povray)");
    return;
  }
  const std::string threads = std::to_string(state.range(0));
  const fs::path &dir = work_folder();
  const fs::path output =
      dir / ("povray_" + fs::path(scene).stem().string() + "_t" + threads + ".png");
  render_loop(state,
              {QV_POVRAY_EXE, "+I" + (fs::path(QV_POVRAY_SCENES) / scene).string(),
               "+O" + output.string(), "+FN", "+W480", "+H270", "+A0.0", "+AM1", "+R3", "-D",
               "+WT" + threads},
              output);
}

void BM_Quorvix(benchmark::State &state) { quorvix_render(state, Variant::Plain); }
void BM_QuorvixRayShadow(benchmark::State &state) { quorvix_render(state, Variant::RayShadow); }
void BM_QuorvixRayMirror05(benchmark::State &state) { quorvix_render(state, Variant::Mirror); }
void BM_QuorvixSpotBufferShadow(benchmark::State &state)
{
  quorvix_render(state, Variant::SpotBuffer);
}
void BM_QuorvixSpotRayShadow(benchmark::State &state) { quorvix_render(state, Variant::SpotRay); }
void BM_Povray(benchmark::State &state) { povray_render(state, "cube.pov"); }
void BM_PovrayMirror05(benchmark::State &state) { povray_render(state, "cube_mirror.pov"); }
void BM_PovraySpot(benchmark::State &state) { povray_render(state, "cube_spot.pov"); }

#define QV_THREADS(b) BENCHMARK(b)->Arg(1)->Arg(8)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond)
QV_THREADS(BM_Quorvix);
QV_THREADS(BM_QuorvixRayShadow);
QV_THREADS(BM_QuorvixRayMirror05);
QV_THREADS(BM_QuorvixSpotBufferShadow);
QV_THREADS(BM_QuorvixSpotRayShadow);
QV_THREADS(BM_Povray);
QV_THREADS(BM_PovrayMirror05);
QV_THREADS(BM_PovraySpot);

} // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(work_folder(), ec);
  return 0;
}
