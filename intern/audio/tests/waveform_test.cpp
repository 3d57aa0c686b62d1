/* Waveform summaries of in-memory sounds and control values baked from a real sound file. */
#include "AUD_StreamBufferFactory.h"
#include "AUD_Waveform.h"
#include "audio_test_sources.h"
#include "qv_test_debian_package.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace aud_test;

TEST(AudioWaveform, SummarisesEqualSlicesOfTheMonoMix)
{
  const struct {
    int frames, channels, pairs, written;
    std::vector<float> want;
  } cases[] = {
      /* w = 2.5: slices of 2, 3, 2 and 3 frames. */
      {10, 1, 4, 4, {0, 1, 2, 4, 5, 6, 7, 9}},
      /* w = 0.6: the first slice has no frame. */
      {3, 1, 5, 0, {}},
      /* One-frame slices; stereo is averaged (f and f + 1 give f + 0.5). */
      {3, 2, 3, 3, {0.5f, 0.5f, 1.5f, 1.5f, 2.5f, 2.5f}},
  };
  for (const auto &c : cases) {
    GeneratedFactory source({44100, c.channels}, c.frames,
                            [](long long f, int ch) { return float(f + ch); });
    AUD_StreamBufferFactory sound(&source);
    std::vector<float> pairs(size_t(2 * c.pairs), -99.0f);
    EXPECT_EQ(AUD_sound_read_waveform(&sound, pairs.data(), c.pairs), c.written);
    pairs.resize(size_t(2 * c.written));
    EXPECT_EQ(pairs, c.want) << c.frames << " frames into " << c.pairs << " pairs";
  }

  GeneratedFactory stream({44100, 1}, {1, 2, 3});
  float pairs[4];
  EXPECT_EQ(AUD_sound_read_waveform(&stream, pairs, 2), -1);
  EXPECT_EQ(AUD_sound_read_waveform(nullptr, pairs, 2), -1);
}

TEST(AudioBakeSamples, ChainsFilterEnvelopeResampleAndAccumulation)
{
  int untouched = -7;
  EXPECT_EQ(AUD_file_bake_samples("/nonexistent/quorvix-sound.wav", 0, 20000, 0.005f, 0.2f,
                                  0, false, false, false, 0.1f, 25, &untouched),
            nullptr);
  EXPECT_EQ(untouched, -7);

  std::string why;
  const std::string root =
      qv_test::debian_package_root(QV_AUDIO_TEST_CACHE, "lbreakout2-data", &why);
  if (root.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string path = root + "/usr/share/games/lbreakout2/sounds/damn.wav";
  auto bake = [&](bool accumulate, bool additive) {
    int n = 0;
    float *values = AUD_file_bake_samples(path.c_str(), 50, 5000, 0.005f, 0.2f, 0, accumulate,
                                          additive, false, 0.1f, 100, &n);
    EXPECT_NE(values, nullptr);
    std::vector<float> out(values, values + (values ? n : 0));
    MEM_free_block(values);
    return out;
  };
  const std::vector<float> plain = bake(false, false);
  /* 8469 frames at 22050 Hz are 0.384 s: 38 values at 100 Hz. */
  EXPECT_NEAR(double(plain.size()), 38.0, 1.0);
  float peak = 0;
  for (float v : plain) {
    EXPECT_GE(v, 0.0f);
    peak = std::max(peak, v);
  }
  EXPECT_GT(peak, 0.01f);

  /* Accumulation and sums follow from the plain values. */
  std::vector<float> sum, rises, rises_additive;
  float s = 0, r = 0, previous = 0;
  for (float v : plain) {
    s += v;
    if (v > previous) {
      r += v - previous;
    }
    previous = v;
    sum.push_back(s);
    rises.push_back(r);
    rises_additive.push_back(r + v);
  }
  const struct {
    bool accumulate, additive;
    const std::vector<float> *want;
  } cases[] = {{false, true, &sum}, {true, false, &rises}, {true, true, &rises_additive}};
  for (const auto &c : cases) {
    const std::vector<float> got = bake(c.accumulate, c.additive);
    ASSERT_EQ(got.size(), c.want->size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_NEAR(got[i], (*c.want)[i], 1e-4f) << "accumulate " << c.accumulate << " additive "
                                               << c.additive << " value " << i;
    }
  }
}

/* Baking a 490-byte WAV that claims 1.7 GHz down to 25 values a second: the resampler asks for
 * 68 million source frames an output frame, and the file reader used to reserve them all (a
 * 6.8 GB block) before finding 223. */
TEST(AudioBakeSamples, ReadsNoMoreThanTheFileHolds)
{
  const std::string path = testing::TempDir() + "aud_bake_fast_rate.wav";
  {
    const std::vector<unsigned char> bytes = wav_bytes(1700000000, 223, 5);
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
  const size_t before = MEM_bytes_in_use();
  MEM_reset_peak_bytes();
  int length = -1;
  float *values = AUD_file_bake_samples(path.c_str(), 20, 2000, 0.005f, 0.2f, 0.1f, false, false,
                                        false, 0.1f, 25, &length);
  EXPECT_LT(MEM_peak_bytes() - before, size_t(8) << 20);
  ASSERT_NE(values, nullptr);
  EXPECT_GE(length, 0);
  MEM_free_block(values);
  std::remove(path.c_str());
}
