/* Real sound files from Debian packages: WAVs of lbreakout2-data and Ogg Vorbis sounds of
 * sound-theme-freedesktop, decoded from their paths and from their bytes in memory. */
#include "AUD_FileFactory.h"
#include "AUD_StreamBufferFactory.h"
#include "audio_test_sources.h"
#include "qv_test_debian_package.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

using namespace aud_test;

// Returns an empty string when the package cannot be found, so callers test for that before using
// the path; the reason left in why is dropped.
static std::string package_file(const char *package, const char *path)
{
  std::string why;
  const std::string root = qv_test::debian_package_root(QV_AUDIO_TEST_CACHE, package, &why);
  return root.empty() ? std::string() : root + path;
}

static std::vector<unsigned char> file_bytes(const std::string &path)
{
  // Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty vector,
  // which the test asserts against.
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

TEST(AudioSoundFile, DecodesFromPathAndMemoryAlike)
{
  const struct {
    const char *package, *path;
    int rate, channels, frames; /* frames 0: only checked against the decoded count */
  } cases[] = {
      {"lbreakout2-data", "/usr/share/games/lbreakout2/sounds/damn.wav", 22050, 1, 8469},
      {"lbreakout2-data", "/usr/share/games/lbreakout2/gui_theme/click.wav", 0, 0, 0},
      {"sound-theme-freedesktop", "/usr/share/sounds/freedesktop/stereo/bell.oga", 0, 0, 0},
      {"sound-theme-freedesktop", "/usr/share/sounds/freedesktop/stereo/complete.oga", 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = package_file(c.package, c.path);
    // The skip returns from the whole test, so one absent package also leaves the later rows
    // unchecked.
    if (path.empty()) {
      GTEST_SKIP() << "the Debian package " << c.package << " is not available";
    }
    AUD_FileFactory from_path(path.c_str());
    const std::vector<unsigned char> bytes = file_bytes(path);
    ASSERT_FALSE(bytes.empty());
    AUD_FileFactory from_memory(bytes.data(), bytes.size());

    std::unique_ptr<AUD_IReader> a(from_path.create_reader());
    std::unique_ptr<AUD_IReader> b(from_memory.create_reader());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const AUD_StreamSpecs specs = a->get_specs();
    // A zero rate turns off all three exact checks, not just the frame count.
    if (c.rate) {
      EXPECT_EQ(specs.rate, c.rate);
      EXPECT_EQ(specs.channels, c.channels);
      EXPECT_EQ(a->get_length(), c.frames);
    }
    EXPECT_GT(specs.rate, 0);
    EXPECT_EQ(b->get_specs().rate, specs.rate);
    EXPECT_EQ(b->get_specs().channels, specs.channels);

    // The two readers are drained in blocks of different sizes, so equality also shows that the
    // samples do not depend on where reads are split.
    const std::vector<float> pa = read_all(a.get(), 1000);
    const std::vector<float> pb = read_all(b.get(), 777);
    EXPECT_EQ(pa, pb);
    ASSERT_GT(pa.size(), 0u);
    // The vector holds interleaved samples, hence the division: 8469 mono samples are 8469 frames,
    // while 2000 stereo samples would be 1000.
    EXPECT_EQ(int(pa.size()) / specs.channels, a->get_length());
    float peak = 0.0f;
    for (float v : pa) {
      peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_LE(peak, 1.01f);

    /* Buffering decodes the same frames; seeking the file reader lands on them. */
    AUD_StreamBufferFactory buffered(&from_memory);
    std::unique_ptr<AUD_IReader> r(buffered.create_reader());
    EXPECT_EQ(read_all(r.get()), pa);
    // This reader has already been drained, so the seek goes backwards from the end. Frame 100
    // begins at sample 100 times the channel count, 200 in stereo.
    a->seek(100);
    EXPECT_EQ(a->get_position(), 100);
    // In and out: the frames wanted, then the frames granted.
    int n = 1;
    sample_t *data;
    a->read(n, data);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(data[0], pa[100 * specs.channels]);
  }
}
