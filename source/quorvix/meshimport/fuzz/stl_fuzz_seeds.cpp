/* Writes the seeds of the foreign mesh readers' fuzz target into a folder: the STL files of
 * OpenSCAD's test data (text, binary, empty and broken ones) and a small binary STL. */
#include "fuzz_seeds.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  int written = 0;

  // A binary STL is an 80-byte header, a 32-bit triangle count, then 50 bytes per triangle: normal
  // and three corners as twelve floats, and two attribute bytes. Two triangles make 84 + 2 * 50 =
  // 184 bytes.
  std::string bytes(80, ' ');
  const uint32_t count = 2;
  bytes.append(reinterpret_cast<const char *>(&count), 4);
  const float tri[2][12] = {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0},
                            {0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}};
  for (const auto &t : tri) {
    bytes.append(reinterpret_cast<const char *>(t), sizeof(t));
    bytes.append(2, '\0');
  }
  std::ofstream(folder + "/two_binary.stl", std::ios::binary) << bytes;
  written++;

  std::string why;
  const std::string root =
      imb_test::debian_package_root(QV_IMPORT_TEST_CACHE, "openscad-testing-data", &why);
  // A missing package is no failure: the generated seed is enough to start from, so the exit code
  // stays 0.
  if (root.empty()) {
    std::fprintf(stderr, "%s; only the generated seed is written\n", why.c_str());
    return 0;
  }
  for (const auto &entry : std::filesystem::recursive_directory_iterator(root + "/usr/share")) {
    const std::string name = entry.path().filename().string();
    // The length test comes first because size() - 4 would wrap round for a shorter name.
    if (!entry.is_regular_file() || name.size() < 4 ||
        name.compare(name.size() - 4, 4, ".stl") != 0 || entry.file_size() > 131072) {
      continue;
    }
    std::error_code error;
    // The running number keeps files of one name from different folders apart; it grows only after
    // a successful copy.
    std::filesystem::copy_file(entry.path(), folder + "/" + std::to_string(written) + "_" + name,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (!error) {
      written++;
    }
  }
  std::printf("%d seeds\n", written);
  return 0;
}
