/* Writes the seeds of the fluid surface fuzz target into a folder: surface files as the fluid
 * bake writes them (little-endian counts, vertices, normals and triangles), gzip-compressed and
 * plain, with and without faces, and one whose face names a vertex it does not have. */
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

/* A surface of verts vertices on the unit sphere's axes and the given triangles. */
static std::string surface(int verts, const std::vector<std::array<int, 3>> &faces)
{
  std::string bytes;
  auto word = [&](uint32_t v) {
    for (int k = 0; k < 4; k++) {
      bytes.push_back(char(v >> (8 * k) & 0xFF));
    }
  };
  auto real = [&](float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    word(v);
  };
  for (int pass = 0; pass < 2; pass++) {
    word(uint32_t(verts));
    for (int i = 0; i < verts; i++) {
      real(i % 3 == 0 ? 1.0f : 0.0f);
      real(i % 3 == 1 ? 1.0f : 0.0f);
      real(i % 3 == 2 ? 1.0f : -0.5f);
    }
  }
  word(uint32_t(faces.size()));
  for (const auto &face : faces) {
    for (int corner : face) {
      word(uint32_t(corner));
    }
  }
  return bytes;
}

static bool write_gzip(const std::string &path, const std::string &bytes)
{
  gzFile gz = gzopen(path.c_str(), "wb");
  if (!gz) {
    return false;
  }
  const bool ok = bytes.empty() || gzwrite(gz, bytes.data(), unsigned(bytes.size())) > 0;
  return gzclose(gz) == Z_OK && ok;
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const std::string tetrahedron = surface(4, {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}});
  bool ok = write_gzip(folder + "tetrahedron.bobj.gz", tetrahedron);
  ok &= write_gzip(folder + "corner_zero_last.bobj.gz", surface(3, {{1, 2, 0}}));
  ok &= write_gzip(folder + "no_faces.bobj.gz", surface(3, {}));
  ok &= write_gzip(folder + "index_out_of_range.bobj.gz", surface(3, {{0, 1, 3}}));
  std::ofstream(folder + "tetrahedron_plain.bobj", std::ios::binary) << tetrahedron;
  std::printf("5 seeds\n");
  return ok ? 0 : 1;
}
