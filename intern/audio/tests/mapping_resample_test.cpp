/* Channel mapping, linear resampling and libsamplerate resampling. */
#include "AUD_ChannelMapperFactory.h"
#include "AUD_FileFactory.h"
#include "AUD_LinearResampleFactory.h"
#include "AUD_SRCResampleFactory.h"
#include "audio_test_sources.h"
#include "qv_test_debian_package.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace aud_test;

// The expected values fix the mixing weights: two channels into one are averaged, (0.5 + 0.25) / 2
// = 0.375, and one into two is copied at full level. From four to two, channels three and four are
// dropped, and an output with no input to match stays 0.
TEST(AudioChannelMapper, MixesByNormalisedRows)
{
  // Both vectors hold interleaved samples, so {1, 0, 0.5, 0.25} with two input channels is two
  // frames and gives two mono samples.
  const struct {
    int in_channels, out_channels;
    std::vector<float> in, want;
  } cases[] = {
      {2, 1, {1, 0, 0.5f, 0.25f}, {0.5f, 0.375f}},
      {1, 2, {0.5f, -1}, {0.5f, 0.5f, -1, -1}},
      {4, 2, {1, 2, 3, 4}, {1, 2}},
      {2, 3, {1, 2}, {1, 2, 0}},
      {5, 5, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {9, 1, {9, 9, 9, 9, 9, 9, 9, 9, 9}, {9}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.in_channels) + " to " + std::to_string(c.out_channels));
    GeneratedFactory source({44100, c.in_channels}, c.in);
    AUD_ChannelMapperFactory mapper(&source, AUD_OutputSpecs{AUD_SAMPLE_FLOAT32, 44100,
                                                             c.out_channels});
    std::unique_ptr<AUD_IReader> reader(mapper.create_reader());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->get_specs().channels, c.out_channels);
    const std::vector<float> got = read_all(reader.get());
    // The sizes must agree before the loop, which indexes c.want by positions in got.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_FLOAT_EQ(got[i], c.want[i]) << "sample " << i;
    }
  }
}

// Nine input channels are the most that map, as the last row above shows. A tenth is reported by a
// null reader and not by an exception, so callers have to check the result.
TEST(AudioChannelMapper, TenChannelsHaveNoMapping)
{
  /* The source reader is deleted: the leak check of the test run shows it. */
  GeneratedFactory source({44100, 10}, std::vector<float>(10, 1.0f));
  AUD_ChannelMapperFactory mapper(&source, AUD_OutputSpecs{AUD_SAMPLE_FLOAT32, 44100, 2});
  EXPECT_EQ(mapper.create_reader(), nullptr);
  EXPECT_EQ(mapper.get_mapping(0), nullptr);
  EXPECT_NE(mapper.get_mapping(9), nullptr);
}

// Both factories are built without a source and get their reader through set_reader. With equal
// specs create_reader must hand back that very pointer, not a wrapper around it.
TEST(AudioResample, SourcesAtTheTargetRatePassUntouched)
{
  GeneratedFactory source({44100, 1}, {1, 2, 3});
  AUD_LinearResampleFactory linear(AUD_OutputSpecs{AUD_SAMPLE_FLOAT32, 44100, 1});
  AUD_SRCResampleFactory src(AUD_OutputSpecs{AUD_SAMPLE_FLOAT32, 44100, 1});
  AUD_MixerFactory *factories[] = {&linear, &src};
  for (AUD_MixerFactory *factory : factories) {
    // Each factory needs a fresh reader, because the one given to the factory before it has been
    // deleted through got.
    AUD_IReader *reader = source.create_reader();
    factory->set_reader(reader);
    AUD_IReader *got = factory->create_reader();
    EXPECT_EQ(got, reader);
    delete got;
  }
}

// The rate doubles, so output frame n lies at source position n / 2: frame 3 is at 1.5 and blends
// 1 and 2 into 1.5.
TEST(AudioLinearResample, InterpolatesAndStopsAtTheLastSourceFrame)
{
  GeneratedFactory ramp({22050, 1}, {0, 1, 2, 3});
  AUD_LinearResampleFactory factory(&ramp, AUD_OutputSpecs{AUD_SAMPLE_FLOAT32, 44100, 1});
  std::unique_ptr<AUD_IReader> reader(factory.create_reader());
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->get_specs().rate, 44100);
  // The length is only the scaled source length, 4 * 2 = 8. The read below yields 6 frames,
  // because frame 6 would sit on the last source frame, which has no successor to interpolate
  // with.
  EXPECT_EQ(reader->get_length(), 8);
  int n = 100;
  sample_t *data;
  reader->read(n, data);
  ASSERT_EQ(n, 6);
  const float want[] = {0, 0.5f, 1, 1.5f, 2, 2.5f};
  for (int i = 0; i < 6; i++) {
    EXPECT_FLOAT_EQ(data[i], want[i]) << "frame " << i;
  }
  // The first read overwrote n with the count it delivered, so the request has to be set again.
  n = 100;
  reader->read(n, data);
  EXPECT_EQ(n, 0);
}

// The 1000 source frames become about 2177 at 48000 Hz, so a request of 100000 covers them at once
// while requests of 7 cross many borders. The second channel is the negated first, which would
// expose swapped channels.
TEST(AudioLinearResample, SmallReadsMatchOneLargeRead)
{
  /* Frames that straddle two reads come from the cache of the last source frames. */
  GeneratedFactory source({22050, 2}, 1000, [](long long f, int c) { return float(f) * (c ? -1 : 1); });
  AUD_LinearResampleFactory factory(&source, AUD_OutputSpecs{AUD_SAMPLE_FLOAT32, 48000, 2});
  // Two readers are needed because each keeps its own position in the source.
  std::unique_ptr<AUD_IReader> whole(factory.create_reader());
  std::unique_ptr<AUD_IReader> pieces(factory.create_reader());
  const std::vector<float> a = read_all(whole.get(), 100000);
  const std::vector<float> b = read_all(pieces.get(), 7);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) {
    ASSERT_NEAR(a[i], b[i], 1e-3f) << "sample " << i;
  }
  // Sample 200 is the left channel of frame 100, at source position 100 * 22050 / 48000 = 45.9375.
  // The ramp's value equals its position.
  EXPECT_NEAR(a[200], 100 * 22050.0f / 48000.0f, 1e-3f);
}

// An odd target is chosen on purpose: 44101 / 2 = 22050.5 falls between two source frames, so the
// seek must keep the fraction as well as move the source.
TEST(AudioLinearResample, SeekMovesTheSourceByTheFactor)
{
  GeneratedFactory source({22050, 1}, 100000, [](long long f, int) { return float(f); });
  AUD_LinearResampleFactory factory(&source, AUD_OutputSpecs{AUD_SAMPLE_FLOAT32, 44100, 1});
  std::unique_ptr<AUD_IReader> reader(factory.create_reader());
  reader->seek(44101);
  EXPECT_EQ(reader->get_position(), 44101);
  int n = 1;
  sample_t *data;
  reader->read(n, data);
  EXPECT_FLOAT_EQ(data[0], 22050.5f);
}

TEST(AudioSRCResample, ResamplesARealSound)
{
  std::string why;
  const std::string root =
      qv_test::debian_package_root(QV_AUDIO_TEST_CACHE, "lbreakout2-data", &why);
  if (root.empty()) {
    GTEST_SKIP() << why;
  }
  AUD_FileFactory file((root + "/usr/share/games/lbreakout2/sounds/damn.wav").c_str());
  AUD_SRCResampleFactory factory(&file, AUD_OutputSpecs{AUD_SAMPLE_FLOAT32, 44100, 1});
  std::unique_ptr<AUD_IReader> reader(factory.create_reader());
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->get_specs().rate, 44100);
  EXPECT_EQ(reader->get_length(), 16938);
  const std::vector<float> out = read_all(reader.get(), 1000);
  // The converter may deliver slightly more or less than the predicted length, hence a margin of
  // 64 frames.
  EXPECT_NEAR(double(out.size()), 16938.0, 64.0);
  // The position counts frames and out.size() counts samples, so they are equal only because the
  // sound is mono.
  EXPECT_EQ(reader->get_position(), int(out.size()));

  /* The resampled sound keeps the original's level. */
  std::unique_ptr<AUD_IReader> original(file.create_reader());
  const std::vector<float> in = read_all(original.get());
  auto rms = [](const std::vector<float> &v) {
    double sum = 0;
    for (float x : v) {
      sum += double(x) * x;
    }
    return std::sqrt(sum / double(v.size()));
  };
  // Samples of different rates do not line up one to one, so the levels are compared. The root
  // mean square does not depend on the number of samples.
  EXPECT_NEAR(rms(out), rms(in), 0.05 * rms(in));

  // Rewinding must also bring the converter back to its starting state, or the second pass could
  // differ in length.
  reader->seek(0);
  EXPECT_EQ(reader->get_position(), 0);
  EXPECT_EQ(read_all(reader.get(), 1000).size(), out.size());
}

// The source has no channels. Its rate differs from the target, so the factory cannot take the
// pass-through path and has to build a converter.
TEST(AudioSRCResample, RefusesSourcesItCannotConvert)
{
  /* The source reader is deleted once when the constructor throws (the run's leak check). */
  GeneratedFactory source({22050, 0}, 0, [](long long, int) { return 0.0f; });
  AUD_SRCResampleFactory factory(&source, AUD_OutputSpecs{AUD_SAMPLE_FLOAT32, 44100, 1});
  try {
    delete factory.create_reader();
    ADD_FAILURE() << "no exception";
  }
  catch (const AUD_Exception &e) {
    EXPECT_EQ(e.error, AUD_FAIL_READER);
  }
}
