/* Writes small valid voxel files into a folder, in the fuzz target's input form: headed float
 * grids of one and two frames and byte files read at frames 1 and 2. */
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Returns true only when every byte was written and the close succeeded too: buffered bytes may
// reach the disk only in fclose, so a full disk can first show up there.
static bool write_seed(const std::string &path, const std::vector<uint8_t> &bytes)
{
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

// The first byte is the frame shifted up by one, so bit 0 stays clear and selects the headed
// floats: frame 2 gives 4. The three grid bytes are zero because the header carries the size.
static std::vector<uint8_t> headed(int frame, int32_t x, int32_t y, int32_t z, int frames)
{
  std::vector<uint8_t> out = {uint8_t(frame << 1), 0, 0, 0};
  const int32_t header[4] = {x, y, z, frames};
  const uint8_t *h = reinterpret_cast<const uint8_t *>(header);
  out.insert(out.end(), h, h + sizeof(header));
  for (int i = 0; i < x * y * z * frames; i++) {
    const float v = float(i) * 0.125f;
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&v);
    out.insert(out.end(), b, b + sizeof(v));
  }
  return out;
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = write_seed(dir + "/one_cell", headed(1, 1, 1, 1, 1));
  ok = write_seed(dir + "/two_frames", headed(2, 2, 2, 2, 2)) && ok;
  ok = write_seed(dir + "/flat", headed(1, 4, 3, 1, 1)) && ok;
  // 1 | (2 << 1) is 5: byte format, frame 2. A 2 x 2 x 1 grid takes 4 bytes a frame, so the 8
  // bytes below fill two frames.
  std::vector<uint8_t> bytes = {uint8_t(1 | (2 << 1)), 2, 2, 1};
  for (int i = 0; i < 8; i++) {
    bytes.push_back(uint8_t(i * 32));
  }
  ok = write_seed(dir + "/bytes_frame2", bytes) && ok;
  bytes[0] = 1 | (1 << 1);
  ok = write_seed(dir + "/bytes_frame1", bytes) && ok;
  return ok ? 0 : 1;
}
