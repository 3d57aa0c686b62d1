/* Writes the seeds of the font readers' fuzz targets into a folder: a small bitmap font (BDF)
 * and the smaller TrueType, OpenType and Type 1 fonts of Debian's ttf-bitstream-vera and
 * fonts-urw-base35. */
#include "qv_test_debian_package.h"

#include <cstdio>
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
  /* Two glyphs without outlines: a font the outline reader refuses and the interface takes. */
  std::ofstream(folder + "/bitmap.bdf")
      << "STARTFONT 2.1\nFONT -seed-fixed-medium-r-normal--8-80-75-75-c-60-iso10646-1\n"
         "SIZE 8 75 75\nFONTBOUNDINGBOX 6 8 0 -1\nSTARTPROPERTIES 2\nFONT_ASCENT 7\n"
         "FONT_DESCENT 1\nENDPROPERTIES\nCHARS 2\nSTARTCHAR A\nENCODING 65\nSWIDTH 750 0\n"
         "DWIDTH 6 0\nBBX 5 7 0 0\nBITMAP\n20\n50\n88\nF8\n88\n88\n88\nENDCHAR\n"
         "STARTCHAR space\nENCODING 32\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 1 1 0 0\nBITMAP\n00\n"
         "ENDCHAR\nENDFONT\n";
  int written = 1;
  for (const char *package : {"ttf-bitstream-vera", "fonts-urw-base35"}) {
    std::string why;
    const std::string root = qv_test::debian_package_root(QV_KERNEL_TEST_CACHE, package, &why);
    if (root.empty()) {
      std::fprintf(stderr, "%s; its fonts are not among the seeds\n", why.c_str());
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
  return 0;
}
