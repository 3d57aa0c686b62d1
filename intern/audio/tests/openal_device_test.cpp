/* The OpenAL device through OpenAL Soft's wave writer: the written file is matched with the mix
 * the test computes. OpenAL Soft reads its configuration once per process, so every test here
 * writes to the one file named below and reads back what its own sounds added. */
#include "AUD_EffectReader.h"
#include "AUD_OpenALDevice.h"
#include "audio_test_sources.h"
#include "audio_thread_probe.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <unistd.h>

using namespace aud_test;

namespace
{

// The process id keeps test processes that run at the same time from sharing a file.
std::string cache_path(const std::string &name)
{
  return std::string(QV_AUDIO_TEST_CACHE) + "/" + name + "_" + std::to_string(getpid());
}

/* Float stereo frames of the data chunk of a WAV file (the wave writer's float format). */
std::vector<float> wav_samples(const std::string &path)
{
  // A file that cannot be opened leaves bytes empty, and the function then returns no samples, as
  // it does when there is no data chunk.
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<float> out;
  // The first 12 bytes are the RIFF tag, the total size and the WAVE tag. Chunks follow, each with
  // a 4-byte name and a 4-byte size before its contents.
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size;
    // The size is copied out because a chunk may start at an address that is not aligned for a
    // uint32_t.
    memcpy(&size, bytes.data() + at + 4, 4);
    if (memcmp(bytes.data() + at, "data", 4) == 0) {
      /* The writer fixes the size at close; before that it is what has been written. */
      const size_t count = std::min<size_t>(size, bytes.size() - at - 8) / 4;
      out.resize(count);
      memcpy(out.data(), bytes.data() + at + 8, count * 4);
      return out;
    }
    // Other chunks, such as the format, are stepped over by their 8 header bytes and their
    // contents.
    at += 8 + size;
  }
  return out;
}

// Holds the configuration and output paths for the whole suite, and the helpers that find and
// compare frames in the written file. The paths are static because the suite's setup runs before
// any fixture object exists.
class AudioOpenALDevice : public testing::Test
{
protected:
  // Runs before the first device of the suite is opened, which is the last moment at which the
  // configuration can still take effect.
  static void SetUpTestSuite()
  {
    std::system(("mkdir -p '" + std::string(QV_AUDIO_TEST_CACHE) + "'").c_str());
    conf = cache_path("alsoft") + ".conf";
    wave = cache_path("alsoft") + ".wav";
    std::ofstream out(conf);
    // Float samples without dither or limiter let the output be compared with the computed mix to
    // within 1e-6. The stereo float layout is also what wav_samples and the frame helpers assume.
    out << "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\n"
           "sample-type = float32\ndither = false\noutput-limiter = false\n"
           "[wave]\nfile = "
        << wave << "\n";
    // Closing flushes the text to disk, so the library finds a complete file when it reads the
    // configuration.
    out.close();
    setenv("ALSOFT_CONF", conf.c_str(), 1);
  }
  static void TearDownTestSuite()
  {
    std::remove(conf.c_str());
    std::remove(wave.c_str());
  }
  static void wait_for_status(AUD_IDevice &device, AUD_DeviceHandle *handle, int status)
  {
    // Gives up after 3000 polls, at least 3 seconds, without reporting it. Callers therefore check
    // the status again themselves.
    for (int i = 0; i < 3000 && device.get_status(handle) != status; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  /* Index of the first frame that is not silent, or -1. */
  static long first_sound(const std::vector<float> &out, size_t from = 0)
  {
    // from counts frames, and the doubling turns it into a sample index. The test on i + 1 ignores
    // half a frame at the end of a file.
    for (size_t i = from * 2; i + 1 < out.size(); i += 2) {
      if (out[i] != 0.0f || out[i + 1] != 0.0f) {
        return long(i / 2);
      }
    }
    return -1;
  }
  /* Frames [at, at + expected/2) of the output match `expected` (interleaved stereo). */
  static void expect_frames(const std::vector<float> &out, long at,
                            const std::vector<float> &expected)
  {
    // Catches the -1 that first_sound returns for pure silence, before the cast to size_t turns it
    // into a huge index. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_GE(at, 0);
    ASSERT_LE(size_t(at) * 2 + expected.size(), out.size());
    for (size_t i = 0; i < expected.size(); i++) {
      ASSERT_NEAR(out[size_t(at) * 2 + i], expected[i], 1e-6) << "frame " << at + long(i / 2);
    }
  }
  static std::string conf;
  static std::string wave;
};

/* Counts the readers alive, so a refused sound can be seen to free its reader. */
struct CountingFactory : GeneratedFactory {
  using GeneratedFactory::GeneratedFactory;
  // The count rises in the constructor and falls in the destructor, so the factory must outlive
  // its readers.
  struct Reader : AUD_EffectReader {
    Reader(CountingFactory *owner, AUD_IReader *inner) : AUD_EffectReader(inner), owner(owner)
    {
      owner->alive++;
    }
    ~Reader() override
    {
      owner->alive--;
    }
    CountingFactory *owner;
  };
  AUD_IReader *create_reader() override
  {
    // The qualified call gets the plain generated reader; an unqualified one would call this
    // override again without end.
    return new Reader(this, GeneratedFactory::create_reader());
  }
  int alive = 0;
};
std::string AudioOpenALDevice::conf;
std::string AudioOpenALDevice::wave;

} // namespace

// Three buffers of 2048 frames hold 6144, fewer than the 10000 of each sound, so refilling has to
// happen while both play.
TEST_F(AudioOpenALDevice, StreamsSoundsThroughThreeBuffers)
{
  /* Longer than the three buffers, so the thread must refill them in order; buffers long
   * enough that a busy machine does not starve the source. */
  const int frames = 10000;
  GeneratedFactory flat({44100, 2}, frames, [](long long, int c) { return c ? 0.25f : 0.5f; });
  GeneratedFactory ramp({44100, 2}, frames,
                        [](long long f, int c) { return c ? 0.0f : float(f) / 32768.0f; });
  std::vector<float> out;
  {
    // The requested format and channel count are not what the device reports: it runs in float
    // stereo whatever was asked for here.
    AUD_OpenALDevice device({AUD_SAMPLE_U8, 44100, 5}, 2048);
    const AUD_OutputSpecs specs = device.get_specs();
    EXPECT_EQ(specs.format, AUD_SAMPLE_FLOAT32) << "OpenAL Soft has AL_EXT_FLOAT32";
    EXPECT_EQ(specs.rate, 44100);
    EXPECT_EQ(specs.channels, 2);
    // The lock is held until both sounds are started and the volume is set. They then begin on the
    // same output frame, which the sum computed below depends on.
    device.lock();
    AUD_DeviceHandle *a = device.play(&flat);
    AUD_DeviceHandle *b = device.play(&ramp);
    AUD_HandleValue half = {b, 0.5f};
    EXPECT_TRUE(device.set_capability(AUD_CAPABILITY_HANDLE_VOLUME, &half));
    // Cleared first, so that the check of 0.5 proves the getter wrote the value.
    half.value = 0.0f;
    EXPECT_TRUE(device.get_capability(AUD_CAPABILITY_HANDLE_VOLUME, &half));
    EXPECT_EQ(half.value, 0.5f);
    device.unlock();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(device.get_status(a), AUD_STATUS_PLAYING);
    wait_for_status(device, a, AUD_STATUS_INVALID);
    wait_for_status(device, b, AUD_STATUS_INVALID);
    EXPECT_EQ(device.get_status(b), AUD_STATUS_INVALID) << "ended without keep: freed";
    EXPECT_EQ(device.get_position(b), 0.0f);
    EXPECT_FALSE(device.stop(b));
  }
  // The file is read only after the block has destroyed the device, when all output has been
  // written and the header is final.
  out = wav_samples(wave);
  const long start = first_sound(out);
  std::vector<float> expected;
  for (int f = 0; f < frames; f++) {
    // The left channel is the constant plus the ramp at half volume: at frame 8192 it is 0.5 + 0.5
    // * 0.25 = 0.625. Frame 0 is already 0.5, so first_sound finds the true start.
    expected.push_back(0.5f + 0.5f * float(f) / 32768.0f);
    expected.push_back(0.25f);
  }
  expect_frames(out, start, expected);
  EXPECT_EQ(first_sound(out, size_t(start + frames)), -1) << "silence after both ended";
}

// With buffers of 512 frames the 700 frames fill one buffer and 188 frames of a second. The ramp
// starts at 1 / 1024 and not at 0, so that its first frame can be told from silence.
TEST_F(AudioOpenALDevice, KeptSoundPausesAtItsEndAndResumeRestartsIt)
{
  /* Shorter than three buffers: the spare ones carry nothing. */
  const int frames = 700;
  GeneratedFactory ramp({44100, 1}, frames,
                        [](long long f, int) { return float(f + 1) / 1024.0f; });
  std::vector<float> out;
  {
    AUD_OpenALDevice device({0, 44100, 0}, 512);
    AUD_DeviceHandle *h = device.play(&ramp, true);
    ASSERT_NE(h, nullptr);
    wait_for_status(device, h, AUD_STATUS_PAUSED);
    ASSERT_EQ(device.get_status(h), AUD_STATUS_PAUSED) << "kept at its end";
    // The pause lets the device write silence between the two runs; the check that second lies
    // beyond first + frames needs that gap.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(device.resume(h));
    EXPECT_EQ(device.get_status(h), AUD_STATUS_PLAYING);
    wait_for_status(device, h, AUD_STATUS_PAUSED);
    EXPECT_EQ(device.get_status(h), AUD_STATUS_PAUSED) << "played again and kept again";
    EXPECT_TRUE(device.stop(h));
  }
  out = wav_samples(wave);
  /* A centred mono source reaches both channels with the same gain; the ratio of the first
   * frames gives it, and the rest of the ramp must follow it. */
  const long first = first_sound(out);
  // Must come before the gain is computed, since a start of -1 would index outside the vector.
  ASSERT_GE(first, 0);
  const float gain = out[size_t(first) * 2] / (1.0f / 1024.0f);
  // A gain near zero would shrink the expected ramp until almost any output matched, so a lower
  // bound is required.
  EXPECT_GT(gain, 0.3f);
  std::vector<float> expected;
  for (int f = 0; f < frames; f++) {
    expected.push_back(gain * float(f + 1) / 1024.0f);
    expected.push_back(gain * float(f + 1) / 1024.0f);
  }
  expect_frames(out, first, expected);
  const long second = first_sound(out, size_t(first + frames));
  ASSERT_GT(second, first + frames) << "resume of an ended stream plays it from its start";
  expect_frames(out, second, expected);
}

// Refusal takes three forms here: play returns null for a channel count it cannot use, throws when
// there is no sound at all, and the other calls report failure through their return values.
TEST_F(AudioOpenALDevice, RefusesWhatOpenALCannotPlay)
{
  AUD_OpenALDevice device({AUD_SAMPLE_S16, 0, 2}, 256);
  CountingFactory three({44100, 3}, 100, [](long long, int) { return 0.0f; });
  EXPECT_EQ(device.play(&three), nullptr);
  EXPECT_EQ(three.alive, 0) << "the refused sound's reader is freed";
  GeneratedFactory six({44100, 6}, 100, [](long long, int) { return 0.0f; });
  AUD_DeviceHandle *h = device.play(&six);
  EXPECT_NE(h, nullptr) << "six channels through AL_EXT_MCFORMATS";
  EXPECT_TRUE(device.stop(h));

  GeneratedFactory empty({44100, 1}, 0, nullptr);
  // The channel count is cleared after construction, so the reader is created from specs with no
  // channels.
  empty.specs.channels = 0;
  EXPECT_EQ(device.play(&empty), nullptr) << "no channels";
  try {
    device.play(nullptr);
    ADD_FAILURE() << "no reader must throw";
  }
  catch (const AUD_Exception &e) {
    EXPECT_EQ(e.error, AUD_FAIL_READER);
  }

  for (int capability : {1, 257, 4097, 4098, 8193}) {
    EXPECT_TRUE(device.has_capability(capability)) << capability;
  }
  EXPECT_FALSE(device.has_capability(AUD_CAPABILITY_SOFTWARE));
  // The device's own address serves as a handle that is not null but was never returned by play.
  // The device has to compare it with the handles it knows and must not read through it.
  AUD_HandleValue unknown = {reinterpret_cast<AUD_DeviceHandle *>(&device), 1.0f};
  EXPECT_FALSE(device.set_capability(AUD_CAPABILITY_HANDLE_PITCH, &unknown));
  // An unknown handle gives NaN for a source setting but 0 for a position, so a position of 0
  // alone does not prove that a handle is valid.
  EXPECT_TRUE(std::isnan(device.get_source_setting(unknown.handle, AUD_SOURCE_MIN_GAIN)));
  EXPECT_EQ(device.get_position(unknown.handle), 0.0f);
  EXPECT_FALSE(device.pause(unknown.handle));
  EXPECT_FALSE(device.resume(unknown.handle));
  EXPECT_FALSE(device.seek(unknown.handle, 1.0f));
}

// Settings are written and read back for the listener, for a source and for the device. All values
// used are exact in binary floating point, so they can be compared for equality.
TEST_F(AudioOpenALDevice, ListenerAndSourceSettings)
{
  AUD_OpenALDevice device({AUD_SAMPLE_S16, 44100, 2}, 256);
  struct Case {
    int setting;
    float value;
    bool accepted;
  };
  // The distance model travels as a float but must be a whole number in range: 2 and 6 are taken,
  // 2.5 and 7 are refused. Setting 4 is not known at all.
  const Case cases[] = {
      {AUD_LISTENER_SPEED_OF_SOUND, 300.0f, true},
      {AUD_LISTENER_DOPPLER_FACTOR, 0.5f, true},
      {AUD_LISTENER_DISTANCE_MODEL, 2.0f, true},
      {AUD_LISTENER_DISTANCE_MODEL, 6.0f, true},
      {AUD_LISTENER_DISTANCE_MODEL, 2.5f, false},
      {AUD_LISTENER_DISTANCE_MODEL, 7.0f, false},
      {4, 1.0f, false},
  };
  for (const Case &c : cases) {
    // Read before the change, so that a refused value can be shown to leave the old one in place.
    const float before = device.get_3d_setting(c.setting);
    EXPECT_EQ(device.set_3d_setting(c.setting, c.value), c.accepted)
        << c.setting << " = " << c.value;
    if (c.accepted) {
      EXPECT_EQ(device.get_3d_setting(c.setting), c.value);
    }
    else if (!std::isnan(before)) {
      EXPECT_EQ(device.get_3d_setting(c.setting), before) << "a refused value changes nothing";
    }
  }
  EXPECT_TRUE(std::isnan(device.get_3d_setting(4)));

  AUD_3DState state = {{1, 2, 3}, {0, 0, 0}, {1, 0, 0, 0, 0, -1, 0, 1, 0}};
  EXPECT_TRUE(device.update_listener(state));
  // One second of silence, long enough for both handles to stay valid while their settings are
  // tried.
  GeneratedFactory sound({44100, 1}, 44100, [](long long, int) { return 0.0f; });
  AUD_DeviceHandle *flat = device.play(&sound);
  AUD_DeviceHandle *placed = device.play_3d(&sound);
  ASSERT_NE(placed, nullptr);
  // A sound started with play is relative to the listener and so unaffected by the listener's
  // position; play_3d places it in the world.
  EXPECT_EQ(device.get_source_setting(flat, AUD_SOURCE_RELATIVE), 1.0f);
  EXPECT_EQ(device.get_source_setting(placed, AUD_SOURCE_RELATIVE), 0.0f);
  // The loop relies on the source settings being consecutive numbers. Cone angles are given in
  // degrees, the others get 0.5, which every one of them accepts.
  for (int setting = AUD_SOURCE_MIN_GAIN; setting <= AUD_SOURCE_CONE_OUTER_GAIN; setting++) {
    const float value = setting == AUD_SOURCE_CONE_INNER_ANGLE ||
                                setting == AUD_SOURCE_CONE_OUTER_ANGLE ?
                            90.0f :
                            0.5f;
    EXPECT_TRUE(device.set_source_setting(placed, setting, value)) << setting;
    EXPECT_EQ(device.get_source_setting(placed, setting), value) << setting;
  }
  EXPECT_FALSE(device.set_source_setting(placed, 10, 1.0f));
  EXPECT_TRUE(std::isnan(device.get_source_setting(placed, 10)));
  EXPECT_TRUE(device.update_source(placed, state));
  EXPECT_FALSE(device.update_source(nullptr, state));
  AUD_HandleValue pitch = {placed, 2.0f};
  EXPECT_TRUE(device.set_capability(AUD_CAPABILITY_HANDLE_PITCH, &pitch));
  pitch.value = 0.0f;
  EXPECT_TRUE(device.get_capability(AUD_CAPABILITY_HANDLE_PITCH, &pitch));
  EXPECT_EQ(pitch.value, 2.0f);
  float master = 0.5f;
  EXPECT_TRUE(device.set_capability(AUD_CAPABILITY_MASTER_VOLUME, &master));
  master = 0.0f;
  EXPECT_TRUE(device.get_capability(AUD_CAPABILITY_MASTER_VOLUME, &master));
  EXPECT_EQ(master, 0.5f);
}

// The left channel is a constant 0.125, so the first frame is found although the right channel
// starts at 0.
TEST_F(AudioOpenALDevice, DeviceBuffersPlayOneDecodedCopy)
{
  const int frames = 2000;
  GeneratedFactory sound({44100, 2}, frames,
                         [](long long f, int c) { return c ? -float(f) / 4096.0f : 0.125f; });
  // Marks the source's readers as buffer readers, the kind the device agrees to hold; stream below
  // lacks this and is refused.
  sound.kind = AUD_READER_BUFFER;
  std::vector<float> out;
  {
    AUD_OpenALDevice device({AUD_SAMPLE_S16, 44100, 2}, 256);
    EXPECT_TRUE(device.set_capability(AUD_CAPABILITY_DEVICE_BUFFER, &sound));
    EXPECT_TRUE(device.set_capability(AUD_CAPABILITY_DEVICE_BUFFER, &sound));
    // The log holds the size of each read: a single entry of 2000 means the whole sound was
    // fetched once, although it was buffered twice.
    EXPECT_EQ(sound.log.requests, std::vector<int>{frames})
        << "decoded once, in one request; the second buffering keeps the first buffer";
    GeneratedFactory stream({44100, 2}, frames, [](long long, int) { return 0.0f; });
    EXPECT_FALSE(device.set_capability(AUD_CAPABILITY_DEVICE_BUFFER, &stream))
        << "only buffer readers are held by the device";

    AUD_DeviceHandle *h = device.play(&sound, true);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(sound.log.requests.size(), 1u) << "played from the device buffer";
    AUD_ReaderMessage loop = {AUD_MESSAGE_LOOP, 2, -1.0f};
    EXPECT_FALSE(device.notify(h, loop)) << "buffered sounds take no messages";
    wait_for_status(device, h, AUD_STATUS_PAUSED);
    ASSERT_EQ(device.get_status(h), AUD_STATUS_PAUSED);
    // Leaves silence in the file between the two runs, so that the second can be found separately.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    /* A kept buffered sound that ended plays again on resume. */
    EXPECT_TRUE(device.resume(h));
    wait_for_status(device, h, AUD_STATUS_PAUSED);
    EXPECT_EQ(device.get_status(h), AUD_STATUS_PAUSED);
    EXPECT_TRUE(device.stop(h));
    h = device.play(&sound, true);
    EXPECT_TRUE(device.pause(h));
    /* Unbuffering takes paused buffered sounds down too: their source holds the buffer. */
    EXPECT_TRUE(device.set_capability(AUD_CAPABILITY_DEVICE_BUFFER, nullptr));
    EXPECT_EQ(device.get_status(h), AUD_STATUS_INVALID);
    AUD_DeviceHandle *again = device.play(&sound);
    EXPECT_GT(sound.log.requests.size(), 1u) << "streamed once the buffer is gone";
    EXPECT_TRUE(device.stop(again));
  }
  out = wav_samples(wave);
  std::vector<float> expected;
  for (int f = 0; f < frames; f++) {
    expected.push_back(0.125f);
    expected.push_back(-float(f) / 4096.0f);
  }
  // The first two runs are the ones checked: the first play and the resume. Whatever the later
  // plays leave in the file comes after them.
  const long first = first_sound(out);
  expect_frames(out, first, expected);
  const long second = first_sound(out, size_t(first + frames));
  ASSERT_GT(second, first + frames);
  expect_frames(out, second, expected);
}

// play has already queued frames from the start of the ramp when seek is called. If those were not
// thrown away, the output would begin near 0 and not at 22050 / 65536, about 0.336.
TEST_F(AudioOpenALDevice, SeekRefillsAStoppedStreamFromTheNewPosition)
{
  GeneratedFactory ramp({44100, 2}, 44100,
                        [](long long f, int c) { return c ? 0.0f : float(f) / 65536.0f; });
  std::vector<float> out;
  {
    AUD_OpenALDevice device({AUD_SAMPLE_S16, 44100, 2}, 1024);
    // Holding the lock from play to resume keeps the old start of the sound from being heard
    // before the pause takes effect.
    device.lock();
    AUD_DeviceHandle *h = device.play(&ramp, true);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(device.pause(h));
    EXPECT_TRUE(device.seek(h, 0.5f));
    EXPECT_NEAR(device.get_position(h), 0.5f, 1e-6) << "nothing of the new buffers played yet";
    EXPECT_TRUE(device.resume(h));
    device.unlock();
    // 100 milliseconds are about 4410 frames at 44100 Hz, well above the 2000 that are compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(device.stop(h));
  }
  out = wav_samples(wave);
  const long first = first_sound(out);
  std::vector<float> expected;
  // Half a second is frame 22050, where the output has to begin.
  for (int f = 22050; f < 22050 + 2000; f++) {
    expected.push_back(float(f) / 65536.0f);
    expected.push_back(0.0f);
  }
  expect_frames(out, first, expected);
}

TEST_F(AudioOpenALDevice, TheStreamThreadAllocatesOnlyInAnAnnouncedRun)
{
  /* A mono stream longer than three buffers: the thread refills them through the converter's
   * guarded buffer and frees the reader when the stream ends. */
  GeneratedFactory ramp({44100, 1}, 10000, [](long long f, int) { return float(f) / 32768.0f; });
  // Declared before the device, so that it still watches while the device is destroyed and can be
  // read afterwards.
  ThreadProbe probe;
  {
    AUD_OpenALDevice device({AUD_SAMPLE_U8, 44100, 5}, 2048);
    // The second pass plays on the same device and must not open another run: the count stays 1
    // for as long as the stream thread lives.
    for (int pass = 0; pass < 2; pass++) {
      AUD_DeviceHandle *h = device.play(&ramp);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(probe.runs, 1) << "pass " << pass << ": one run per thread";
      wait_for_status(device, h, AUD_STATUS_INVALID);
      ASSERT_EQ(device.get_status(h), AUD_STATUS_INVALID) << "pass " << pass;
    }
  }
  EXPECT_EQ(probe.runs, 0) << "the device's end joins the thread and ends its run";
  EXPECT_EQ(probe.ends_off_owner, 0);
  // Without this check the last one could pass simply because no allocation was observed.
  EXPECT_GT(probe.announced, 0) << "the probe saw the stream thread allocate";
  EXPECT_EQ(probe.unannounced, 0);
}
