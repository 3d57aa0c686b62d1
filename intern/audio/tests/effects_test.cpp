/* Playback effects (reverse, ping-pong, loop) and the sample-shaping effects of baking. */
#include "AUD_BakeEffects.h"
#include "AUD_DoubleReader.h"
#include "AUD_PlaybackEffects.h"
#include "AUD_StreamBufferFactory.h"
#include "audio_test_sources.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace aud_test;

// The source can be a local because the buffer factory's constructor decodes all of it; readers
// made later use the decoded copy only. Those readers are of the buffer kind, which the
// backward-playing effects need.
static std::unique_ptr<AUD_StreamBufferFactory> buffered(std::vector<float> samples,
                                                         int channels = 1, int rate = 44100)
{
  GeneratedFactory source({rate, channels}, std::move(samples));
  return std::make_unique<AUD_StreamBufferFactory>(&source);
}

TEST(AudioPingPong, ReadsForwardThenBackward)
{
  auto sound = buffered({1, 2, 3});
  AUD_PingPongFactory pingpong(sound.get());
  std::unique_ptr<AUD_IReader> reader(pingpong.create_reader());
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->get_length(), 6);
  // Both halves play the turning frame, so 3 comes twice. Asking for 100 frames gets a short read
  // of 6, which ends read_all().
  EXPECT_EQ(read_all(reader.get(), 100), std::vector<float>({1, 2, 3, 3, 2, 1}));
  int n = 10;
  sample_t *data;
  reader->read(n, data);
  EXPECT_EQ(n, 0);
  // The backward half starts at position 3, so position 4 is its second frame and only 2 and 1 are
  // left.
  reader->seek(4);
  EXPECT_EQ(read_all(reader.get(), 100), std::vector<float>({2, 1}));

  /* A stream cannot be read backwards. */
  GeneratedFactory stream({44100, 1}, {1, 2, 3});
  AUD_PingPongFactory no(&stream);
  EXPECT_EQ(no.create_reader(), nullptr);
}

TEST(AudioDoubleReader, RefusesMismatchedOrMissingReaders)
{
  auto mono = buffered({1, 2});
  // Two samples over two channels make one stereo frame. The rates are equal, so the channel count
  // alone causes the first refusal; the other rows put a null reader in each place.
  auto stereo = buffered({1, 2}, 2);
  const struct {
    AUD_IFactory *first, *second;
  } cases[] = {{mono.get(), stereo.get()}, {mono.get(), nullptr}, {nullptr, mono.get()}};
  for (const auto &c : cases) {
    try {
      AUD_DoubleReader reader(c.first ? c.first->create_reader() : nullptr,
                              c.second ? c.second->create_reader() : nullptr);
      ADD_FAILURE() << "no exception";
    }
    catch (const AUD_Exception &e) {
      EXPECT_EQ(e.error, AUD_FAIL_READER);
    }
  }
}

TEST(AudioReverse, ReadsFramesBackwardsKeepingChannelOrder)
{
  std::vector<float> samples;
  for (int f = 0; f < 10; f++) {
    // Frame f holds the pair (f, -f), so swapped channels would show up as flipped signs.
    samples.push_back(float(f));
    samples.push_back(float(-f));
  }
  auto sound = buffered(samples, 2);
  AUD_ReverseFactory reverse(sound.get());
  std::unique_ptr<AUD_IReader> reader(reverse.create_reader());
  // Position 8 of 10 leaves two frames, source frames 1 and 0, so the request for 5 is cut to 2.
  reader->seek(8);
  int n = 5;
  sample_t *data;
  reader->read(n, data);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(std::vector<float>(data, data + 4), std::vector<float>({1, -1, 0, 0}));
  n = 5;
  reader->read(n, data);
  EXPECT_EQ(n, 0);

  GeneratedFactory stream({44100, 1}, {1});
  AUD_ReverseFactory no(&stream);
  // Unlike ping-pong, which returns null for a stream, reverse throws.
  EXPECT_THROW(delete no.create_reader(), AUD_Exception);
}

TEST(AudioLoop, RepeatsTheSourceAsCountedOrTimed)
{
  auto sound = buffered({1, 2, 3, 4});
  const struct {
    // The count is the number of repeats after the first pass: 2 gives 3 * 4 = 12 frames and 0
    // gives 4. A count of 1 has 8 to give, enough for the 6 asked for, and -1 fills any request.
    int loop, request, granted;
  } cases[] = {{2, 100, 12}, {0, 100, 4}, {1, 6, 6}, {-1, 1000, 1000}};
  for (const auto &c : cases) {
    AUD_LoopFactory loop(sound.get(), c.loop);
    std::unique_ptr<AUD_IReader> reader(loop.create_reader());
    int n = c.request;
    sample_t *data;
    reader->read(n, data);
    EXPECT_EQ(n, c.granted) << "loop count " << c.loop;
    if (n > 4) {
      EXPECT_EQ(data[4], 1.0f) << "a loop starts again at the first frame";
      // The last value follows from the wrapped position: for 6 frames, 5 % 4 + 1 = 2.
      EXPECT_EQ(data[n - 1], float((n - 1) % 4 + 1));
    }
    EXPECT_EQ(reader->get_kind(), c.loop < 0 ? AUD_READER_STREAM : AUD_READER_BUFFER);
  }

  /* Half a second at 44100 Hz, then the endless loop ends. */
  AUD_LoopFactory endless(sound.get(), -1);
  std::unique_ptr<AUD_IReader> reader(endless.create_reader());
  // The time limit wins over the endless count, even in the middle of a pass: 0.5 * 44100 = 22050
  // frames is not a multiple of 4.
  AUD_ReaderMessage message = {AUD_MESSAGE_LOOP, -1, 0.5f};
  EXPECT_TRUE(reader->notify(message));
  EXPECT_EQ(read_all(reader.get(), 1000).size(), 22050u);
  AUD_ReaderMessage other = {7, 0, 0.0f};
  EXPECT_FALSE(reader->notify(other));
}

// Takes an rvalue so that a test can pass a temporary factory, which lives until the call's full
// expression ends and so outlasts the reader. A null reader gives an empty vector.
static std::vector<float> through(AUD_EffectFactory &&effect, int step = 4096)
{
  std::unique_ptr<AUD_IReader> reader(effect.create_reader());
  return reader ? read_all(reader.get(), step) : std::vector<float>();
}

TEST(AudioBakeEffects, ShapeSamplesPerChannel)
{
  GeneratedFactory rises({44100, 1}, {0, 1, 0.5f, 2});
  // Only rises are added up: +1, nothing for the fall to 0.5, then +1.5, which makes 2.5.
  EXPECT_EQ(through(AUD_AccumulatorFactory(&rises, false)), std::vector<float>({0, 1, 1, 2.5f}));
  // With the flag set, the current sample is added to that total: 1 + 1 = 2, 1 + 0.5 = 1.5, 2.5 +
  // 2 = 4.5.
  EXPECT_EQ(through(AUD_AccumulatorFactory(&rises, true)),
            std::vector<float>({0, 2, 1.5f, 4.5f}));
  // One frame per read shows that the running total carries over between reads.
  EXPECT_EQ(through(AUD_SumFactory(&rises), 1), std::vector<float>({0, 1, 1.5f, 3.5f}));

  GeneratedFactory edges({44100, 1}, {0.5f, -0.5f, 0.49f, -0.49f, 2});
  // A sample exactly at plus or minus the threshold already counts as full scale.
  EXPECT_EQ(through(AUD_SquareFactory(&edges, 0.5f)), std::vector<float>({1, -1, 0, 0, 1}));

  /* Channels never mix: a stereo sum is two mono sums. */
  GeneratedFactory stereo({44100, 2}, {1, 10, 2, 20, 3, 30});
  EXPECT_EQ(through(AUD_SumFactory(&stereo)), std::vector<float>({1, 10, 3, 30, 6, 60}));

  EXPECT_EQ(AUD_SumFactory(nullptr).create_reader(), nullptr);
}

TEST(AudioEnvelope, FollowsLevelsAboveTheThreshold)
{
  GeneratedFactory quiet({100, 1}, std::vector<float>(50, -0.1f));
  for (float v : through(AUD_EnvelopeFactory(&quiet, 0.1f, 0.1f, 0.2f, 0.1f))) {
    EXPECT_EQ(v, 0.0f);
  }
  /* After the attack time (10 frames at 100 Hz) the gap has shrunk to the settling ratio. */
  GeneratedFactory loud({100, 1}, std::vector<float>(50, -1.0f));
  // The input is -1, so a rising positive result shows that the envelope follows the magnitude.
  // With a ratio of 0.1 the gap left at the tenth frame is 0.1, hence 0.9.
  const std::vector<float> env = through(AUD_EnvelopeFactory(&loud, 0.1f, 0.5f, 0.2f, 0.1f));
  EXPECT_NEAR(env[9], 0.9f, 1e-4f);
  EXPECT_GT(env[49], env[9]);
}

TEST(AudioFilters, SettleAndKeepEachChannelApart)
{
  GeneratedFactory ones({44100, 1}, 4000, [](long long, int) { return 1.0f; });
  const std::vector<float> high = through(AUD_HighpassFactory(&ones, 1000, 0.5f));
  const std::vector<float> low = through(AUD_LowpassFactory(&ones, 1000, 0.5f));
  // A constant signal has no high frequencies, so the highpass dies away to 0 and the lowpass
  // settles at 1. The highpass still lets the initial jump from silence through.
  EXPECT_NEAR(high.back(), 0.0f, 1e-4f);
  EXPECT_NEAR(low.back(), 1.0f, 1e-4f);
  EXPECT_GT(std::fabs(high[0]), 0.5f);

  /* A stereo filter matches a mono filter of each channel, in any read sizes. */
  auto signal = [](long long f, int c) { return float(std::sin(f * (c ? 0.3 : 0.05)) * (c ? 0.5 : 1)); };
  GeneratedFactory stereo({44100, 2}, 3000, signal);
  GeneratedFactory left({44100, 1}, 3000, [&](long long f, int) { return signal(f, 0); });
  GeneratedFactory right({44100, 1}, 3000, [&](long long f, int) { return signal(f, 1); });
  // Reads of 37 frames split the signal at other places than the mono reads do, so the results
  // match only if the filter history survives each read.
  const std::vector<float> both = through(AUD_LowpassFactory(&stereo, 2000, 0.7f), 37);
  const std::vector<float> l = through(AUD_LowpassFactory(&left, 2000, 0.7f));
  const std::vector<float> r = through(AUD_LowpassFactory(&right, 2000, 0.7f));
  ASSERT_EQ(both.size(), 6000u);
  for (size_t j = 0; j < 3000; j++) {
    ASSERT_FLOAT_EQ(both[2 * j], l[j]) << "frame " << j;
    ASSERT_FLOAT_EQ(both[2 * j + 1], r[j]) << "frame " << j;
  }
}
