/* Writes the seeds of the DXF reader's fuzz target into a folder: one drawing of every entity
 * kind with a block and its insert, and the smaller drawings of Debian's librecad-data. */
#include "fuzz_seeds.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  std::ofstream(folder + "/entities.dxf")
      << "999\nseed\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nb\n3\nb\n0\n3DFACE\n10\n0\n11\n1\n12\n1\n"
         "22\n1\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\n4\n62\n3\n10\n1\n"
         "0\nLINE\n10\n0\n11\n1\n0\nLINE\n10\n1\n11\n2\n0\nCIRCLE\n40\n2\n230\n-1\n0\nARC\n40\n1\n"
         "50\n0\n51\n90\n0\nELLIPSE\n11\n2\n40\n0.5\n41\n0\n42\n3\n0\nPOLYLINE\n70\n8\n0\nVERTEX\n"
         "10\n1\n0\nVERTEX\n20\n2\n0\nSEQEND\n0\nPOLYLINE\n70\n64\n0\nVERTEX\n70\n192\n0\nVERTEX\n"
         "10\n1\n70\n192\n0\nVERTEX\n20\n1\n70\n192\n0\nVERTEX\n70\n128\n71\n1\n72\n2\n73\n3\n"
         "0\nSEQEND\n0\nLWPOLYLINE\n90\n3\n70\n1\n10\n0\n20\n0\n10\n1\n20\n0\n10\n1\n20\n1\n"
         "0\nINSERT\n2\nb\n10\n5\n41\n2\n50\n30\n0\nENDSEC\n0\nEOF\n";
  const int written = 1 + fuzz_copy_package_seeds("librecad-data", folder, 1, [](const std::filesystem::path &path) {
    return path.extension() == ".dxf";
  });
  std::printf("%d seeds\n", written);
  return 0;
}
