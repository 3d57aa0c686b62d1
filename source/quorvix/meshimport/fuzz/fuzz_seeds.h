/* Seeds of the foreign readers' fuzz targets: files of a Debian package (fetched into the test
 * cache) that a filter accepts, copied into the seed folder under numbered names. */
#pragma once

#include "debian_package.h"

#include <cstdio>
#include <filesystem>
#include <string>

/* Copies the accepted files of package below 128 KiB; returns the number written, starting the
 * names at first. Prints why when the package cannot be had. */
template <typename Accept>
int fuzz_copy_package_seeds(const char *package, const std::string &folder, int first, Accept accept)
{
  std::string why;
  const std::string root = imb_test::debian_package_root(QV_IMPORT_TEST_CACHE, package, &why);
  if (root.empty()) {
    std::fprintf(stderr, "%s; only the generated seeds are written\n", why.c_str());
    return 0;
  }
  int written = 0;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(root + "/usr/share")) {
    if (!entry.is_regular_file() || entry.file_size() > 131072 || !accept(entry.path())) {
      continue;
    }
    std::error_code error;
    std::filesystem::copy_file(entry.path(),
                               folder + "/" + std::to_string(first + written) + "_" +
                                   entry.path().filename().string(),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (!error) {
      written++;
    }
  }
  return written;
}
