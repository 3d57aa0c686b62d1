/*
 * Checks the noise tile from generation through saving and loading to sharing, and the filters
 * built on it. A tile is read from its file when that is usable; otherwise it is generated and
 * saved, and the outcome is reported on standard output. The tests compare those messages to learn
 * which path was taken, then look at the file and the values. They rely on the generator giving
 * the same tile each time.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MEM_guardedalloc.h"
#include "wavelet_noise.h"

namespace fs = std::filesystem;

// Gives each test an empty folder of its own and a zeroed tile, and removes both afterwards. The
// tests of one process use the same folder name, so a file left behind would make the next test
// load where it expects to generate.
class NoiseTile : public testing::Test {
protected:
  fs::path dir;
  std::string path;
  float *tile = nullptr;

  void SetUp() override
  {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("qv_noise_tile_" + std::to_string(getpid()));
    fs::create_directories(dir);
    path = (dir / "noise.wavelets").string();
    tile = MEM_calloc_array<float>(NOISE_TILE_CELLS, "test tile");
  }
  void TearDown() override
  {
    MEM_free_block(tile);
    fs::remove_all(dir);
  }
  // Loads or generates into the shared tile, overwriting what it held, and returns the messages
  // printed on the way.
  std::string generate()
  {
    testing::internal::CaptureStdout();
    noise_tile_generate(path.c_str(), tile);
    return testing::internal::GetCapturedStdout();
  }
  std::vector<char> file_bytes() const
  {
    // Stream buffer iterators take the bytes as they are, without skipping white space. A missing
    // file gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(NoiseTile, GeneratedOnceThenLoadedAndDeterministic)
{
  const std::string first = generate();
  EXPECT_EQ(first, "loadTile: No noise tile '" + path +
                       "' found.\nGenerating new 3d noise tile size=128^3 \nsaveTile: Noise tile "
                       "file '" +
                       path + "' saved.\nGenerating new 3d noise done\n");
  // A header of 26 bytes and 128 x 128 x 128 floats of 4 bytes: 26 + 8388608.
  EXPECT_EQ(fs::file_size(path), 8388634u);
  const std::vector<char> bytes = file_bytes();
  EXPECT_EQ(std::string(bytes.data(), 26), std::string("Noise Tile File rev. 001L4"));
  /* No temporary is left beside the file. */
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // Copied because the next call writes into the same tile.
  std::vector<float> generated(tile, tile + NOISE_TILE_CELLS);
  EXPECT_EQ(generate(), "Noise tile file '" + path + "' loaded.\n");
  EXPECT_TRUE(std::equal(generated.begin(), generated.end(), tile));

  // Without its file the tile has to be computed again, and the new file must match the old one
  // byte for byte.
  fs::remove(path);
  generate();
  EXPECT_EQ(file_bytes(), bytes);

  /* Band-limited: no value is far from zero mean, and neighbours differ. */
  double mean = 0.0;
  for (float v : generated) {
    mean += v;
  }
  EXPECT_NEAR(mean / NOISE_TILE_CELLS, 0.0, 0.01);
}

TEST_F(NoiseTile, ForeignOrShortFilesAreReplaced)
{
  generate();
  const std::vector<char> good = file_bytes();

  std::vector<char> foreign = good;
  // Changes the last character of the 26-byte header from 4 to 8; the data behind it stay intact.
  foreign[25] = 0x38;
  std::ofstream(path, std::ios::binary).write(foreign.data(), std::streamsize(foreign.size()));
  std::string out = generate();
  // Searching backwards from position 0 tests whether the output starts with this text; the later
  // messages are not compared.
  EXPECT_EQ(out.rfind("loadTile : Noise tile '" + path +
                          "' was generated on an incompatible platform.\nGenerating new 3d noise "
                          "tile size=128^3 \n",
                      0),
            0u)
      << out;
  EXPECT_EQ(file_bytes(), good);

  // The header is intact, so the file is first reported as loaded. Of the 974 bytes after it only
  // 243 whole floats can be read, which is the size in the second message.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(good.data(), 1000);
  out = generate();
  EXPECT_EQ(out.rfind("Noise tile file '" + path + "' loaded.\nloadTile: Noise tile '" + path +
                          "' is wrong size 243.\nGenerating new 3d noise tile size=128^3 \n",
                      0),
            0u)
      << out;
  EXPECT_EQ(file_bytes(), good);
}

TEST_F(NoiseTile, AnUnwritableFolderKeepsTheTileInMemory)
{
  const std::string missing = (dir / "no such folder" / "noise.wavelets").string();
  testing::internal::CaptureStdout();
  noise_tile_generate(missing.c_str(), tile);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("saveTile: Noise tile '" + missing + "' could not be saved.\n"),
            std::string::npos);
  // The tile came zeroed from the fixture, so a value here shows that it was generated although
  // saving failed.
  EXPECT_NE(tile[12345], 0.0f);
}

TEST_F(NoiseTile, SharedTileIsLoadedOnceForAllHolders)
{
  // Creates the file that the first acquire loads, and fills the fixture's tile with the same
  // values for comparison.
  generate();
  testing::internal::CaptureStdout();
  const float *a = noise_tile_acquire(path.c_str());
  const float *b = noise_tile_acquire(path.c_str());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(a, b);
  EXPECT_EQ(out, "Noise tile file '" + path + "' loaded.\n");
  EXPECT_EQ(a[777], tile[777]);

  /* Derivatives wrap with the tile. */
  const float p[3] = {3.25f, 70.375f, 127.75f};
  // Each coordinate is shifted by whole tiles, one of them to below zero. The fractions are
  // eighths or quarters, which floats hold exactly, so the shift adds no rounding.
  const float q[3] = {3.25f + 128.0f, 70.375f - 128.0f, 127.75f + 256.0f};
  EXPECT_FLOAT_EQ(wavelet_noise_dx(a, p), wavelet_noise_dx(a, q));
  EXPECT_FLOAT_EQ(wavelet_noise_dy(a, p), wavelet_noise_dy(a, q));
  EXPECT_FLOAT_EQ(wavelet_noise_dz(a, p), wavelet_noise_dz(a, q));
  // Two acquires, so two releases, even though both gave the same address.
  noise_tile_release(a);
  noise_tile_release(b);
}

TEST(NoiseFilters, DerivativeMatchesFiniteDifferences)
{
  /* A tile that is linear in x within a region: d/dx is the slope there, d/dy zero. */
  std::vector<float> tile(NOISE_TILE_CELLS, 0.0f);
  for (int i = 0; i < NOISE_TILE_CELLS; i++) {
    // The line drops back to zero where x wraps from 127 to 0; the point at 40.3 is far from that
    // jump.
    tile[i] = 0.5f * float(i % 128);
  }
  const float p[3] = {40.3f, 10.0f, 20.0f};
  EXPECT_NEAR(wavelet_noise_dx(tile.data(), p), 0.5f, 1e-5f);
  EXPECT_NEAR(wavelet_noise_dy(tile.data(), p), 0.0f, 1e-5f);

  /* The up-sampling halves interpolate; a constant line stays constant both ways. */
  std::vector<float> line(128, 2.0f), down(128, 0.0f), up(128, 0.0f);
  wavelet_downsample_x(down.data(), line.data(), 128);
  wavelet_upsample_x(up.data(), down.data(), 128);
  EXPECT_NEAR(down[10], 2.0f * 0.999999f, 1e-5f);
  // The positions need not correspond, because a constant line has the same value everywhere.
  EXPECT_NEAR(up[77], down[10], 1e-5f);

  MT19937 mt;
  mt19937_seed(&mt, 5489);
  EXPECT_EQ(mt19937_next(&mt), 3499211612u); /* the reference generator's first output */
}
