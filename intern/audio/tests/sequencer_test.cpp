/* The sequencer: clips placed on the timeline, mixed block by block. */
#include "AUD_SequencerFactory.h"
#include "audio_test_sources.h"

#include <gtest/gtest.h>

using namespace aud_test;

namespace
{

struct VolumeLog {
  std::vector<float> times;
  float volume = 1.0f;
};

float logged_volume(void *data, void *, float time)
{
  VolumeLog *log = static_cast<VolumeLog *>(data);
  log->times.push_back(time);
  return log->volume;
}

/* A stereo sound whose samples are their own frame number (left) and its negative (right). */
GeneratedFactory *counting_sound(long long frames = 441000)
{
  return new GeneratedFactory({44100, 2}, frames,
                              [](long long f, int c) { return c == 0 ? float(f) : -float(f); });
}

std::vector<float> read_block(AUD_IReader *reader, int n)
{
  int granted = n;
  sample_t *data;
  reader->read(granted, data);
  EXPECT_EQ(granted, n) << "a sequencer always grants the whole block";
  return std::vector<float>(data, data + size_t(granted) * 2);
}

class AudioSequencer : public testing::Test
{
protected:
  void SetUp() override
  {
    sequencer = std::make_unique<AUD_SequencerFactory>(AUD_StreamSpecs{44100, 2}, &volumes,
                                                       logged_volume);
    sound.reset(counting_sound());
    slot = sound.get();
  }
  VolumeLog volumes;
  std::unique_ptr<AUD_SequencerFactory> sequencer;
  std::unique_ptr<GeneratedFactory> sound;
  AUD_IFactory *slot = nullptr;
};

} // namespace

TEST_F(AudioSequencer, ClipStartsAndStopsInsideItsBlocks)
{
  sequencer->add_clip(&slot, 1.0f, 2.0f, 0.0f, nullptr);
  volumes.volume = 0.5f;
  std::unique_ptr<AUD_IReader> reader(sequencer->create_reader());
  EXPECT_EQ(reader->get_length(), -1);
  EXPECT_EQ(reader->get_kind(), AUD_READER_STREAM);
  std::vector<float> block;
  int position = 0;
  for (; position + 1024 <= 44032; position += 1024) {
    block = read_block(reader.get(), 1024);
    for (float v : block) {
      ASSERT_EQ(v, 0.0f) << "before the clip, block at " << position;
    }
  }
  EXPECT_TRUE(sound->log.requests.empty()) << "the clip's sound is not read before it starts";
  ASSERT_EQ(position, 44032);
  block = read_block(reader.get(), 1024);
  ASSERT_EQ(sound->log.requests, std::vector<int>{956});
  for (int f = 0; f < 68; f++) {
    ASSERT_EQ(block[2 * f], 0.0f) << "lead frame " << f;
  }
  for (int f = 68; f < 1024; f++) {
    ASSERT_EQ(block[2 * f], 0.5f * float(f - 68)) << "frame " << f;
    ASSERT_EQ(block[2 * f + 1], -0.5f * float(f - 68));
  }
  EXPECT_EQ(volumes.times.back(), 44032.0f / 44100.0f);
  position += 1024;
  for (; position + 1024 <= 88064; position += 1024) {
    read_block(reader.get(), 1024);
  }
  /* The block holding frame 88200 stops the clip there. */
  block = read_block(reader.get(), 1024);
  EXPECT_EQ(sound->log.requests.back(), 88200 - 88064);
  EXPECT_EQ(block[2 * 135], 0.5f * float(88199 - 44100));
  for (int f = 136; f < 1024; f++) {
    ASSERT_EQ(block[2 * f], 0.0f) << "after the clip, frame " << f;
  }
  /* Past every clip: whole blocks of silence. */
  for (int i = 0; i < 3; i++) {
    for (float v : read_block(reader.get(), 4096)) {
      ASSERT_EQ(v, 0.0f);
    }
  }
  EXPECT_EQ(reader->get_position(), 88064 + 1024 + 3 * 4096);
}

TEST_F(AudioSequencer, SkipAndSeekReadTheSoundFromTheOffset)
{
  sequencer->add_clip(&slot, 1.0f, 3.0f, 0.5f, nullptr);
  std::unique_ptr<AUD_IReader> reader(sequencer->create_reader());
  reader->seek(44100);
  std::vector<float> block = read_block(reader.get(), 10);
  EXPECT_EQ(block[0], 22050.0f);
  EXPECT_EQ(block[18], 22059.0f);
  /* A seek back into the clip makes the sound seek too. */
  reader->seek(44100 + 1000);
  block = read_block(reader.get(), 10);
  EXPECT_EQ(block[0], 23050.0f);
  /* Continuing needs no seek: the sound is already there. */
  block = read_block(reader.get(), 10);
  EXPECT_EQ(block[0], 23060.0f);
}

/* Clips far from the start (a scene at one frame per second, strips a day away) have sample
 * positions past the int range: the part within it still plays, or stays silent, as placed. */
TEST_F(AudioSequencer, ClipsReachingPastTheSampleRangeKeepTheirPlace)
{
  const struct {
    float begin, end, skip;
    float want; /* the sample at position 100 */
  } cases[] = {
      {0.0f, 1.0e6f, 0.0f, 100.0f},     /* ends past the range: plays from its start */
      {-1.0e6f, 10.0f, 0.0f, 0.0f},     /* began so long ago that its sound is over */
      {0.0f, 10.0f, 1.0e6f, 0.0f},      /* skips past its sound */
      {-1.0e-3f, 1.0e6f, 0.0f, 145.0f}, /* from 44.1 frames early (frame -45) past the range */
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.begin) + ".." + std::to_string(c.end) + " skip " +
                 std::to_string(c.skip));
    AUD_SequencerClip *clip = sequencer->add_clip(&slot, c.begin, c.end, c.skip, nullptr);
    std::unique_ptr<AUD_IReader> reader(sequencer->create_reader());
    reader->seek(100);
    const std::vector<float> block = read_block(reader.get(), 4);
    EXPECT_EQ(block[0], c.want);
    reader.reset();
    sequencer->remove_clip(clip);
  }
}

TEST_F(AudioSequencer, MutedClipsAndChangedSlots)
{
  AUD_SequencerClip *clip = sequencer->add_clip(&slot, 0.0f, 1.0f, 0.0f, nullptr);
  std::unique_ptr<AUD_IReader> reader(sequencer->create_reader());
  sequencer->mute_clip(clip, true);
  for (float v : read_block(reader.get(), 100)) {
    ASSERT_EQ(v, 0.0f);
  }
  EXPECT_TRUE(sound->log.requests.empty()) << "a muted clip's reader is not advanced";
  sequencer->mute_clip(clip, false);
  EXPECT_EQ(read_block(reader.get(), 100)[0], 100.0f);

  /* A new sound in the slot: the next block reads a fresh reader of it. */
  GeneratedFactory other({44100, 2}, 44100, [](long long, int) { return 0.25f; });
  slot = &other;
  EXPECT_EQ(read_block(reader.get(), 100)[0], 0.25f);
  EXPECT_EQ(other.log.requests, std::vector<int>{100});
  /* An emptied slot plays nothing. */
  slot = nullptr;
  for (float v : read_block(reader.get(), 100)) {
    ASSERT_EQ(v, 0.0f);
  }
}

TEST_F(AudioSequencer, ClipsAddedMovedAndRemovedWhileReadersLive)
{
  std::unique_ptr<AUD_IReader> reader(sequencer->create_reader());
  AUD_SequencerClip *clip = sequencer->add_clip(&slot, 0.0f, 1.0f, 0.0f, nullptr);
  EXPECT_EQ(read_block(reader.get(), 10)[2], 1.0f);
  sequencer->move_clip(clip, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(read_block(reader.get(), 10)[0], 44110.0f);
  /* A second clip over the same time adds up. */
  GeneratedFactory quarter({22050, 1}, 44100, [](long long, int) { return 0.25f; });
  AUD_IFactory *quarter_slot = &quarter;
  AUD_SequencerClip *second = sequencer->add_clip(&quarter_slot, 0.0f, 1.0f, 0.0f, nullptr);
  std::vector<float> block = read_block(reader.get(), 10);
  EXPECT_FLOAT_EQ(block[0], 44120.25f);
  EXPECT_FLOAT_EQ(block[1], -44120.0f + 0.25f) << "mono mapped onto both channels";
  sequencer->remove_clip(second);
  EXPECT_EQ(read_block(reader.get(), 10)[0], 44130.0f);
  sequencer->remove_clip(clip);
  EXPECT_EQ(read_block(reader.get(), 10)[0], 0.0f);
}

TEST_F(AudioSequencer, ReaderOutlivingItsFactoryPlaysSilence)
{
  sequencer->add_clip(&slot, 0.0f, 10.0f, 0.0f, nullptr);
  std::unique_ptr<AUD_IReader> reader(sequencer->create_reader());
  std::unique_ptr<AUD_IReader> second(sequencer->create_reader());
  second.reset();
  EXPECT_EQ(read_block(reader.get(), 10)[2], 1.0f);
  sequencer.reset();
  for (float v : read_block(reader.get(), 100)) {
    ASSERT_EQ(v, 0.0f);
  }
}
