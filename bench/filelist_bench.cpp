/* Reading, typing and name-sorting a folder of 100,000 files in the file browser's list, beside
 * coreutils `ls -lv` (which stats, formats and version-sorts the same folder) run as a program
 * with its output thrown away. The folder is generated once under /tmp and removed at exit. */
#include "filelist.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Times an in-process listing against a child process over one shared folder. Each benchmark calls
// bench_folder() before its timing loop, so creating the files is not measured; an iteration then
// covers either a FileList's whole life, from create to free, or a spawn of ls up to its exit.
extern char **environ;

namespace {

constexpr int file_count = 100000;

const std::string &bench_folder()
{
  static std::string folder;
  if (folder.empty()) {
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/qv_filelist_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    folder = std::string(pattern) + "/";
    const char *exts[] = {".png", ".jpg", ".quorv", ".txt", ".py", ".wav", ".mov", ""};
    for (int i = 0; i < file_count; i++) {
      // The extensions rotate: i = 9 gives frame9.jpg, i = 7 gives frame7 with none, and each kind
      // gets 12,500 files.
      const std::string path = folder + "frame" + std::to_string(i) + exts[i % 8];
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
      if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
      }
      // Closing at once keeps the loop within the process's descriptor limit.
      close(fd);
    }
    // Registered after the static string is constructed, so this runs before its destructor and
    // the path is still valid.
    std::atexit([] { std::filesystem::remove_all(folder); });
  }
  return folder;
}

void BM_filelist_read_type_sort(benchmark::State &state)
{
  const std::string &folder = bench_folder();
  for (auto _ : state) {
    FileList *list = filelist_create(FILE_BROWSE_FOLDER_DEFAULT);
    filelist_set_dir(list, folder.c_str());
    filelist_read(list);
    filelist_set_hide_dot(list, 1);
    filelist_order_by(list, FILE_SORT_ALPHA);
    benchmark::DoNotOptimize(list->visible_count);
    filelist_free(list);
  }
  state.SetItemsProcessed(state.iterations() * file_count);
}
BENCHMARK(BM_filelist_read_type_sort)->Unit(benchmark::kMillisecond);

void BM_ls_lv(benchmark::State &state)
{
  const std::string &folder = bench_folder();
  std::vector<char *> argv = {const_cast<char *>("/bin/ls"), const_cast<char *>("-lv"),
                              const_cast<char *>(folder.c_str()), nullptr};
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the child's standard output is redirected; its errors still show.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      state.SkipWithError("cannot run /bin/ls");
      return;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waiting puts the child's full run inside the iteration and reaps it.
    waitpid(pid, &status, 0);
  }
  state.SetItemsProcessed(state.iterations() * file_count);
}
BENCHMARK(BM_ls_lv)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
