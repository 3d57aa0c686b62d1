/* Writes the seeds of the vector font reader's fuzz target into a folder: the smaller TrueType,
 * OpenType and Type 1 fonts of Debian's ttf-bitstream-vera and fonts-urw-base35. */
#include "qv_test_debian_package.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  int written = 0;
  for (const char *package : {"ttf-bitstream-vera", "fonts-urw-base35"}) {
    std::string why;
    const std::string root = qv_test::debian_package_root(QV_KERNEL_TEST_CACHE, package, &why);
    if (root.empty()) {
      std::fprintf(stderr, "%s\n", why.c_str());
      continue;
    }
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root + "/usr/share")) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || entry.file_size() > 81920 ||
          (extension != ".ttf" && extension != ".otf" && extension != ".t1")) {
        continue;
      }
      std::error_code error;
      std::filesystem::copy_file(entry.path(),
                                 folder + "/" + std::to_string(written) + "_" +
                                     entry.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing, error);
      if (!error) {
        written++;
      }
    }
  }
  std::printf("%d seeds\n", written);
  /* No font at all leaves nothing worth fuzzing from. */
  return written > 0 ? 0 : 1;
}
