/* Writes the seeds of the Inventor reader's fuzz target into a folder: one small file of every
 * shape kind and the text models of Debian's inventor-data. */
#include "fuzz_seeds.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

// Writes shapes.iv first, so the folder gets one usable seed even when the package adds none. The
// folder must already exist, as nothing here creates it.
int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  // The 4 by 2 control points matter: with fewer than four on both sides the reader would build a
  // plain grid and leave its NURBS path unvisited.
  std::ofstream(folder + "/shapes.iv")
      << "#Inventor V1.0 ascii\n\nSeparator { BaseColor { rgb 1 0 0 }\n"
         "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
         "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n"
         "IndexedLineSet { coordIndex [ 0, 1, 2 ] }\n"
         "FaceSet { numVertices [ 4 ] } TriangleStripSet { numVertices [ 4 ] }\n"
         "PackedColor { rgba [ 0xff0000ff, 0xff00ff, 0xffff ] }\n"
         "QuadMesh { verticesPerColumn 2\n verticesPerRow 2 }\n"
         "Coordinate4 { point [ 0 0 0 1, 1 0 0 1, 2 0 0 1, 3 0 0 1, 0 1 0 1, 1 1 0 1, 2 1 0 1,"
         " 3 1 0 1 ] }\n"
         "NurbsSurface { numUControlPoints 4\n numVControlPoints 2\n"
         "uKnotVector [ 0, 0, 0, 0, 1, 1, 1, 1 ]\n vKnotVector [ 0, 0, 1, 1 ] } }\n";
  const int written = 1 + fuzz_copy_package_seeds("inventor-data", folder, 1, [](const std::filesystem::path &path) {
    // Zeroed, and filled with at most 31 bytes, so the text is terminated for strstr however short
    // the file is.
    char head[32] = {};
    if (FILE *file = std::fopen(path.c_str(), "rb")) {
      if (std::fread(head, 1, 31, file) == 0) {
        head[0] = '\0';
      }
      std::fclose(file);
    }
    // The word ascii keeps out the binary form of the format, which shares the first nine
    // characters.
    return std::strncmp(head, "#Inventor", 9) == 0 && std::strstr(head, "ascii") != nullptr;
  });
  std::printf("%d seeds\n", written);
  return 0;
}
