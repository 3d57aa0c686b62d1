/* The software mixer's adaptation and summing, and the silent device. */
#include "AUD_NULLDevice.h"
#include "AUD_SoftwareMixer.h"
#include "audio_test_sources.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>

using namespace aud_test;

// Input a covers frames 0 and 1, and b is added at frame 1 only. The right sample there is -0.8 +
// 0.1 = -0.7. Conversion truncates toward zero: 0.8 * 32767 = 26213.6 becomes 26213.
TEST(AudioSoftwareMixer, SumsInputsAndClipsOnlyAtConversion)
{
  AUD_SoftwareMixer mixer;
  mixer.setup({AUD_SAMPLE_S16, 44100, 2});
  const float a[] = {0.8f, 0.8f, 0.8f, -0.8f};
  const float b[] = {0.8f, 0.1f};
  mixer.add(a, 0, 2, 1.0f);
  mixer.add(b, 1, 1, 1.0f);
  // The array is left uninitialised, so superpose must write every sample, including frame 2,
  // which no input reaches.
  int16_t out[6];
  mixer.superpose(reinterpret_cast<unsigned char *>(out), 3, 1.0f);
  /* 0.8 + 0.8 is 1.6 in the mix and 32767 once converted; frames after the inputs are silent. */
  const int16_t want[] = {26213, 26213, 32767, int16_t(-0.7f * 32767), 0, 0};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(out[i], want[i]) << "sample " << i;
  }

  /* Volumes multiply; the queue is empty after each superpose. */
  mixer.add(a, 0, 2, 0.5f);
  // The input's volume and the master volume both apply: 0.8 * 0.5 * 0.5 = 0.2.
  mixer.superpose(reinterpret_cast<unsigned char *>(out), 2, 0.5f);
  EXPECT_EQ(out[0], int16_t(0.2f * 32767));
  mixer.superpose(reinterpret_cast<unsigned char *>(out), 2, 1.0f);
  EXPECT_EQ(out[0], 0);
}

// A reader that already fits comes back as the same pointer; otherwise the result wraps it for
// rate, channels or both, as {48000, 1} needs. The caller deletes only what prepare returns.
TEST(AudioSoftwareMixer, PreparesReadersForTheOutput)
{
  AUD_SoftwareMixer mixer;
  mixer.setup({AUD_SAMPLE_FLOAT32, 44100, 2});
  const struct {
    int rate, channels;
    bool same;
  } cases[] = {{44100, 2, true}, {44100, 1, false}, {22050, 2, false}, {48000, 1, false}};
  for (const auto &c : cases) {
    GeneratedFactory source({c.rate, c.channels}, 1000, [](long long, int) { return 0.5f; });
    AUD_IReader *reader = source.create_reader();
    std::unique_ptr<AUD_IReader> prepared(mixer.prepare(reader));
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(prepared.get() == reader, c.same);
    EXPECT_EQ(prepared->get_specs().rate, 44100);
    EXPECT_EQ(prepared->get_specs().channels, 2);
  }
  GeneratedFactory ten({44100, 10}, 10, [](long long, int) { return 0.0f; });
  // A reader that cannot be adapted gives null, and so does a null reader, so callers need one
  // check for both.
  EXPECT_EQ(mixer.prepare(ten.create_reader()), nullptr);
  EXPECT_EQ(mixer.prepare(nullptr), nullptr);
}

TEST(AudioNULLDevice, AcceptsEverythingAndPlaysNothing)
{
  AUD_NULLDevice device;
  GeneratedFactory sound({44100, 1}, {1});
  AUD_ReaderMessage message = {AUD_MESSAGE_LOOP, 1, 0.0f};
  float volume = 1.0f;
  const AUD_OutputSpecs specs = device.get_specs();
  EXPECT_EQ(specs.format + specs.rate + specs.channels, 0);
  EXPECT_EQ(device.play(&sound, true), nullptr);
  // The chain is false only if every call returns false; the first true one would end it and fail
  // the test.
  EXPECT_FALSE(device.pause(nullptr) || device.resume(nullptr) || device.stop(nullptr) ||
               device.set_keep(nullptr, true) || device.notify(nullptr, message) ||
               device.seek(nullptr, 1.0f) || device.has_capability(AUD_CAPABILITY_SOFTWARE) ||
               device.set_capability(AUD_CAPABILITY_MASTER_VOLUME, &volume) ||
               device.get_capability(AUD_CAPABILITY_MASTER_VOLUME, &volume));
  EXPECT_TRUE(std::isnan(device.get_position(nullptr)));
  EXPECT_EQ(device.get_status(nullptr), AUD_STATUS_INVALID);
}
