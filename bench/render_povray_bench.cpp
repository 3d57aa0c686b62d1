/* The whole program rendering frame 1 of the start-up document (480 x 270, 8 sub-samples) beside
 * POV-Ray rendering bench/pov/cube.pov, the same scene, with anti-aliasing on every pixel
 * (+A0.0 +AM1 +R3), at 1, 8 and 15 threads. Each iteration is one process from start to exit;
 * mean_luma is the mean Rec. 709 luminance (0..1) of the image the last run wrote. */
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include <benchmark/benchmark.h>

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

/* A folder of its own with the start-up document as cube.quorv. */
const fs::path &work_folder()
{
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "qv_povray_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror(pattern.c_str());
      std::exit(1);
    }
    fs::copy_file(QV_STARTUP_DOC, fs::path(pattern) / "cube.quorv");
    return fs::path(pattern);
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

void BM_Quorvix(benchmark::State &state)
{
  const std::string threads = std::to_string(state.range(0));
  const fs::path &dir = work_folder();
  render_loop(state,
              {QV_QUORVIX_EXE, "-b", (dir / "cube.quorv").string(), "-o",
               (dir / ("quorvix_t" + threads + "_")).string(), "-F", "PNG", "-t", threads, "-f",
               "1"},
              dir / ("quorvix_t" + threads + "_0001.png"));
}

void BM_Povray(benchmark::State &state)
{
  if (access(QV_POVRAY_EXE, X_OK) != 0) {
    state.SkipWithError("povray is not installed (Debian povray)");
    return;
  }
  const std::string threads = std::to_string(state.range(0));
  const fs::path &dir = work_folder();
  const fs::path output = dir / ("povray_t" + threads + ".png");
  render_loop(state,
              {QV_POVRAY_EXE, std::string("+I") + QV_POVRAY_SCENE, "+O" + output.string(), "+FN",
               "+W480", "+H270", "+A0.0", "+AM1", "+R3", "-D", "+WT" + threads},
              output);
}

BENCHMARK(BM_Quorvix)->Arg(1)->Arg(8)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Povray)->Arg(1)->Arg(8)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);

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
