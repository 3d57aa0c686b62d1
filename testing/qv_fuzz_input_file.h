/* Fuzz targets of readers that take a file name: the input is written to a file of this
 * process, below TMPDIR (or /tmp), before each run, or into a folder of its own. */
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace qv_fuzz
{

/* Deletes path (a file, or a folder with all it holds) when the process exits; libFuzzer ends
 * a run of -max_total_time or -runs by exit(). Every fuzz run of the test command left its
 * input file or folder behind, and /tmp kept them all. */
inline void remove_at_exit(const std::string &path)
{
  /* Made before the handler is registered, so destroyed only after it ran. */
  static std::vector<std::string> paths;
  static const bool registered = [] {
    return std::atexit([] {
      for (const std::string &each : paths) {
        std::error_code ignored;
        std::filesystem::remove_all(each, ignored);
      }
    }) == 0;
  }();
  (void)registered;
  paths.push_back(path);
}

/* "<TMPDIR or /tmp>/<stem>_<process id><extension>", deleted at exit. Once a path, not once an
 * input. */
inline std::string input_file_path(const char *stem, const char *extension)
{
  const char *base = std::getenv("TMPDIR");
  std::string path = std::string(base && base[0] ? base : "/tmp") + "/" + stem + "_" +
                     std::to_string(getpid()) + extension;
  remove_at_exit(path);
  return path;
}

/* A fresh folder "<TMPDIR or /tmp>/<stem>_XXXXXX", deleted with all it holds at exit. Aborts
 * when it cannot be made. */
inline std::string scratch_folder(const char *stem)
{
  const char *base = std::getenv("TMPDIR");
  std::string folder = std::string(base && base[0] ? base : "/tmp") + "/" + stem + "_XXXXXX";
  if (!mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  remove_at_exit(folder);
  return folder;
}

/* Writes the input as the whole file at path; false when it cannot be written. */
inline bool write_input_file(const std::string &path, const uint8_t *data, size_t size)
{
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) {
    return false;
  }
  const bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

} // namespace qv_fuzz
