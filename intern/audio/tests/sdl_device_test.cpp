/* The SDL device through SDL's disk driver: the written file is matched with the mix. */
#include "AUD_SDLDevice.h"
#include "audio_test_sources.h"
#include "audio_thread_probe.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>

using namespace aud_test;

// Every test sets up the disk driver and gets its own device; the file is removed after each test.
class AudioSDLDevice : public testing::Test
{
protected:
  void SetUp() override
  {
    path = std::string(QV_AUDIO_TEST_CACHE) + "/sdl_disk_" + std::to_string(getpid()) + ".raw";
    // These variables have to be set before a device is constructed, because SDL looks them up
    // when it opens the audio output.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    // The driver waits this many milliseconds after each buffer. A buffer of 512 frames would
    // otherwise last about 11.6, so the tests run faster than real time.
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    std::system(("mkdir -p '" + std::string(QV_AUDIO_TEST_CACHE) + "'").c_str());
  }
  void TearDown() override { std::remove(path.c_str()); }
  std::vector<int16_t> written()
  {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // The file is raw samples without a header. The integer division drops an odd last byte, and
    // the copy below uses the reduced size.
    std::vector<int16_t> out(bytes.size() / 2);
    memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
  }
  // Status 0 stands for a handle that is no longer valid; callers pass 2 for a sound kept at its
  // end. After 2000 polls it returns without an error, so callers check again.
  static void wait_until_ended(AUD_IDevice &device, AUD_DeviceHandle *handle, int status = 0)
  {
    for (int i = 0; i < 2000 && device.get_status(handle) != status; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::string path;
};

// Zero specs let the device choose its defaults, and the rest of the test depends on them: 16-bit
// samples, 44100 Hz and stereo.
TEST_F(AudioSDLDevice, MixesTwoSoundsAndClipsIntoTheOutput)
{
  std::vector<int16_t> out;
  {
    AUD_SDLDevice device({0, 0, 0}, 512);
    const AUD_OutputSpecs specs = device.get_specs();
    EXPECT_EQ(specs.format, AUD_SAMPLE_S16);
    EXPECT_EQ(specs.rate, 44100);
    EXPECT_EQ(specs.channels, 2);
    EXPECT_TRUE(device.has_capability(AUD_CAPABILITY_SOFTWARE));

    GeneratedFactory loud({44100, 2}, 1000, [](long long, int) { return 0.8f; });
    GeneratedFactory mono({44100, 1}, 2000, [](long long, int) { return 0.25f; });
    // With the lock held, a, b and d enter the mix at the same frame, and c is stopped before any
    // of it is mixed.
    device.lock();
    AUD_DeviceHandle *a = device.play(&loud);
    AUD_DeviceHandle *b = device.play(&mono);
    AUD_DeviceHandle *c = device.play(&loud);
    AUD_HandleValue volume = {c, 1.5f};
    EXPECT_TRUE(device.set_capability(AUD_CAPABILITY_HANDLE_VOLUME, &volume));
    volume.value = 0;
    EXPECT_TRUE(device.get_capability(AUD_CAPABILITY_HANDLE_VOLUME, &volume));
    // The volume of 1.5 comes back as 1.0, so values above 1 are limited when they are set.
    EXPECT_EQ(volume.value, 1.0f);
    EXPECT_TRUE(device.stop(c));
    AUD_DeviceHandle *d = device.play(&loud);
    device.unlock();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Waiting for b is enough: it has 2000 frames, while a and d have 1000 and end before it.
    wait_until_ended(device, b);
    EXPECT_EQ(device.get_status(a), 0);
    EXPECT_EQ(device.get_status(d), 0);
    EXPECT_EQ(device.get_position(a), 0.0f) << "unknown handles are at 0";
  }
  out = written();
  /* The device plays from its start, so silence may come before the sounds (the driver can
   * take a buffer before the first play). Then frames 0..999: 0.8 + 0.8 + 0.25 clips; then
   * 0.25 alone; then silence. */
  size_t start = 0;
  while (start < out.size() && out[start] == 0) {
    start++;
  }
  ASSERT_EQ(start % 2, 0u) << "the sounds start on a frame";
  ASSERT_GE(out.size(), start + 2u * 2000);
  // The loops count samples, two to a frame: the 1000 clipped frames are 2000 samples, and the
  // mono sound alone fills 2000 more at 0.25 * 32767, truncated to 8191.
  for (size_t i = start; i < start + 2000; i++) {
    ASSERT_EQ(out[i], 32767) << "sample " << i;
  }
  for (size_t i = start + 2000; i < start + 4000; i++) {
    ASSERT_EQ(out[i], int16_t(0.25f * 32767)) << "sample " << i;
  }
  for (size_t i = start + 4000; i < out.size(); i++) {
    ASSERT_EQ(out[i], 0) << "sample " << i;
  }
}

TEST_F(AudioSDLDevice, KeptSoundsPauseAtTheirEndAndStreamsRestartOnResume)
{
  {
    AUD_SDLDevice device({0, 0, 0}, 512);
    GeneratedFactory sound({44100, 2}, 300, [](long long f, int) { return float(f) / 1000; });
    AUD_DeviceHandle *h = device.play(&sound, true);
    wait_until_ended(device, h, 2);
    ASSERT_EQ(device.get_status(h), 2);
    // A kept sound stays at its end, so the position is its full length: 300 frames, about 6.8
    // milliseconds.
    EXPECT_FLOAT_EQ(device.get_position(h), 300.0f / 44100);
    float master = 2.0f;
    EXPECT_TRUE(device.set_capability(AUD_CAPABILITY_MASTER_VOLUME, &master));
    EXPECT_TRUE(device.get_capability(AUD_CAPABILITY_MASTER_VOLUME, &master));
    // The master volume is limited to 1 as well, which keeps the second run at the level of the
    // first. The count at the end needs this.
    EXPECT_EQ(master, 1.0f);
    /* The source is a stream: resuming plays it again from the start. */
    EXPECT_TRUE(device.resume(h));
    wait_until_ended(device, h, 2);
    EXPECT_EQ(device.get_status(h), 2);
    EXPECT_FLOAT_EQ(device.get_position(h), 300.0f / 44100);
    EXPECT_TRUE(device.stop(h));
    EXPECT_FALSE(device.stop(h));
    EXPECT_EQ(device.get_status(h), 0);

    GeneratedFactory none({44100, 10}, 10, [](long long, int) { return 0.0f; });
    EXPECT_EQ(device.play(&none), nullptr) << "ten channels cannot be mapped";
    EXPECT_THROW(device.play(nullptr), AUD_Exception);
  }
  /* The last frame of the ramp went out twice, in both channels. */
  const int16_t last = int16_t(0.299f * 32767);
  int seen = 0;
  for (int16_t v : written()) {
    seen += v == last;
  }
  EXPECT_EQ(seen, 4);
}

TEST_F(AudioSDLDevice, TheMixingThreadAllocatesOnlyInAnAnnouncedRun)
{
  /* Mono into stereo: the mix thread maps channels into a guarded buffer and frees the reader
   * of a sound that ran out. */
  GeneratedFactory mono({44100, 1}, 2000, [](long long, int) { return 0.25f; });
  // So many frames last for months at 44100 Hz, so this sound can end only through stop.
  GeneratedFactory endless({44100, 1}, 1LL << 40, [](long long, int) { return 0.25f; });
  ThreadProbe probe;
  {
    AUD_SDLDevice device({0, 0, 0}, 512);
    AUD_DeviceHandle *h = device.play(&mono);
    wait_until_ended(device, h);
    ASSERT_EQ(device.get_status(h), 0);
    // The callback cannot end the run from its own thread, so a status query made here, after the
    // sound has run out, does it.
    EXPECT_EQ(probe.runs, 0) << "the callback paused the device itself: the next call ends the run";

    h = device.play(&endless);
    EXPECT_EQ(probe.runs, 1) << "a start begins a new run";
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(device.stop(h));
    EXPECT_EQ(probe.runs, 0) << "a stop from this thread ends the run";

    // This sound also runs out by itself, and the device is destroyed right after it. Its
    // destruction has to close a run that is still open, while the probe, declared earlier, is
    // still there to count it.
    h = device.play(&mono);
    wait_until_ended(device, h);
  }
  EXPECT_EQ(probe.runs, 0) << "the run the callback left ends at the latest with the device";
  EXPECT_EQ(probe.ends_off_owner, 0);
  EXPECT_GT(probe.announced, 0) << "the probe saw the mixing thread allocate";
  EXPECT_EQ(probe.unannounced, 0);
}
