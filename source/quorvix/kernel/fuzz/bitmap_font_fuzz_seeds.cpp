/* Writes the seeds of the bitmap-font fuzz target into a folder: pictures of each width and
 * plane count the target picks, with a table of a few glyphs ("BFNT", version 0, big-endian
 * fields, 12 bytes a glyph) in one colour channel of the top rows, and one whose glyph count
 * claims more rows than the picture has. */
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

/* The table of count glyphs (codes from ' ' on), claiming claimed glyphs. */
static std::vector<unsigned char> table(int count, int claimed)
{
  std::vector<unsigned char> out = {'B', 'F', 'N', 'T', 0, 0};
  out.push_back(static_cast<unsigned char>(claimed >> 8));
  out.push_back(static_cast<unsigned char>(claimed));
  out.insert(out.end(), {0, 16, 0, 16});
  for (int i = 0; i < count; i++) {
    const int code = ' ' + i;
    out.insert(out.end(), {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code),
                           0, static_cast<unsigned char>(4 * i), 0, 8, 1,
                           static_cast<unsigned char>(-1), 6, 8, 7, 0});
  }
  return out;
}

/* The target's input: the choice byte, then width x height pixels with the table in channel. */
static std::string picture(int width_code, bool planes24, int height, int channel,
                           const std::vector<unsigned char> &stream)
{
  const int width = 8 << width_code;
  std::string pixels(size_t(width) * size_t(height) * 4, char(0x40));
  for (size_t k = 0; k < stream.size(); k++) {
    const int row = height - 1 - int(k) / width;
    if (row < 0) {
      break;
    }
    pixels[(size_t(row) * size_t(width) + k % size_t(width)) * 4 + size_t(channel)] =
        char(stream[k]);
  }
  return std::string(1, char(width_code | (planes24 ? 4 : 0))) + pixels;
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const struct {
    const char *name;
    std::string bytes;
  } seeds[] = {
      {"w8_red", picture(0, false, 16, 0, table(3, 3))},
      {"w16_green_24bit", picture(1, true, 8, 1, table(6, 6))},
      {"w32_blue", picture(2, false, 4, 2, table(8, 8))},
      {"w64_alpha", picture(3, false, 4, 3, table(20, 20))},
      {"count_beyond_rows", picture(0, false, 4, 0, table(2, 500))},
  };
  int written = 0;
  for (const auto &seed : seeds) {
    std::ofstream out(folder + seed.name, std::ios::binary);
    out << seed.bytes;
    written += out.good() ? 1 : 0;
  }
  std::printf("%d seeds\n", written);
  return written == int(sizeof(seeds) / sizeof(seeds[0])) ? 0 : 1;
}
