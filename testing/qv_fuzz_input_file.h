/* Fuzz targets of readers that take a file name: the input is written to a file of this
 * process, below TMPDIR (or /tmp), before each run. */
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace qv_fuzz
{

/* "<TMPDIR or /tmp>/<stem>_<process id><extension>". */
inline std::string input_file_path(const char *stem, const char *extension)
{
  const char *base = std::getenv("TMPDIR");
  return std::string(base && base[0] ? base : "/tmp") + "/" + stem + "_" +
         std::to_string(getpid()) + extension;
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
