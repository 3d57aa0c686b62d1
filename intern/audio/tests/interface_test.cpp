/* The flat interface: one current device, failures as null, false or zero. OpenAL Soft reads
 * its configuration once per process; here it is pointed at a driver that does not exist, so
 * OpenAL has no device on any machine. */
#include "AUD_IFactory.h"
#include "AUD_I3DDevice.h"
#include "AUD_Interface.h"
#include "AUD_Waveform.h"
#include "audio_test_sources.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace aud_test;

namespace
{

// The environment is set once, before the first test opens a device. SDL writes to a file through
// its disk driver, so no sound hardware is needed. TearDown() closes the device after each test,
// so the next one starts with none.
class AudioInterface : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    std::system(("mkdir -p '" + std::string(QV_AUDIO_TEST_CACHE) + "'").c_str());
    // The process id keeps the files of test runs going on at the same time apart.
    const std::string base = std::string(QV_AUDIO_TEST_CACHE) + "/interface_" +
                             std::to_string(getpid());
    conf = base + ".conf";
    disk = base + ".raw";
    std::ofstream(conf) << "[general]\ndrivers = no-such-driver\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", disk.c_str(), 1);
    // One millisecond per block lets the disk driver run much faster than playback, since 512
    // frames at 44100 Hz last about 11.6 ms.
    setenv("SDL_DISKAUDIODELAY", "1", 1);
  }
  static void TearDownTestSuite()
  {
    std::remove(conf.c_str());
    std::remove(disk.c_str());
  }
  void TearDown() override
  {
    AUD_device_exit();
  }
  static std::string conf;
  static std::string disk;
};
std::string AudioInterface::conf;
std::string AudioInterface::disk;

const AUD_OutputSpecs cd_specs = {AUD_SAMPLE_S16, 44100, 2};
const AUD_3DState origin = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0, 0, 0, -1, 0, 1, 0}};

} // namespace

/* First in this file: nothing has opened a device yet. */
TEST_F(AudioInterface, BeforeAnyDeviceEverythingFails)
{
  GeneratedFactory sound({44100, 1}, 100, [](long long, int) { return 0.0f; });
  // This is no handle at all, only a non-null address. The calls below must give up for want of a
  // device before they look behind it.
  AUD_DeviceHandle *fake = reinterpret_cast<AUD_DeviceHandle *>(&sound);
  EXPECT_FALSE(AUD_handle_stop(fake));
  EXPECT_FALSE(AUD_handle_stop(nullptr));
  EXPECT_EQ(AUD_sound_play(&sound, false), nullptr);
  EXPECT_EQ(AUD_handle_get_status(fake), AUD_HANDLE_INVALID);
  EXPECT_EQ(AUD_handle_get_position(fake), 0.0f);
  // Neither call returns anything to check; the point is that both come back without a device.
  AUD_device_lock();
  AUD_device_unlock();
}

TEST_F(AudioInterface, DeviceKinds)
{
  EXPECT_TRUE(AUD_device_init(AUD_DEVICE_SILENT, cd_specs, 1024));
  // For a null handle the silent device answers NaN while no device at all answers 0, so this
  // query tells the two states apart throughout the test.
  EXPECT_TRUE(std::isnan(AUD_handle_get_position(nullptr))) << "the silent device is current";
  EXPECT_FALSE(AUD_device_init(3, cd_specs, 1024));
  EXPECT_EQ(AUD_handle_get_position(nullptr), 0.0f) << "kind 3 leaves no device, not the old one";
  EXPECT_FALSE(AUD_device_init(-1, cd_specs, 1024));

  /* OpenAL has no device here: false, and the silent fallback plays nothing. */
  EXPECT_FALSE(AUD_device_init(AUD_DEVICE_OPENAL, cd_specs, 1024));
  // A failed init leaves no device, so the silent one has to be asked for explicitly.
  EXPECT_TRUE(AUD_device_init(AUD_DEVICE_SILENT, cd_specs, 1024));
  GeneratedFactory sound({44100, 1}, 100, [](long long, int) { return 0.0f; });
  EXPECT_EQ(AUD_sound_play(&sound, false), nullptr);
  EXPECT_EQ(AUD_sound_play_3d(&sound, false), nullptr);
  EXPECT_TRUE(std::isnan(AUD_handle_get_position(nullptr)));
  EXPECT_FALSE(AUD_listener_update(&origin)) << "the silent device has no 3D view";
  EXPECT_FALSE(AUD_device_set_3d_setting(AUD_LISTENER_DOPPLER_FACTOR, 1.0f));

  // SDL opens even when the caller leaves all the specs at zero.
  EXPECT_TRUE(AUD_device_init(AUD_DEVICE_SDL, {0, 0, 0}, 512));
  EXPECT_FALSE(AUD_listener_update(&origin)) << "nor has SDL";
  AUD_device_exit();
  EXPECT_EQ(AUD_handle_get_position(nullptr), 0.0f);
}

TEST_F(AudioInterface, HandlesOnADevice)
{
  ASSERT_TRUE(AUD_device_init(AUD_DEVICE_SDL, cd_specs, 512));
  GeneratedFactory sound({44100, 2}, 441000, [](long long, int) { return 0.0f; });
  AUD_IFactory *looped = AUD_sound_loop(&sound);
  ASSERT_NE(looped, nullptr);
  // Holding the lock keeps the device thread from mixing between the calls. Without it the
  // position could move on after the seek and no longer be exactly 2 seconds.
  AUD_device_lock();
  AUD_DeviceHandle *h = AUD_sound_play(looped, true);
  AUD_sound_free(looped);
  ASSERT_NE(h, nullptr) << "the reader lives on without the loop sound";
  EXPECT_EQ(AUD_handle_get_status(h), AUD_HANDLE_PLAYING);
  // A count of -1 asks for endless looping, so the ten-second sound (441000 frames at 44100 Hz)
  // does not run out while the test works on its handle.
  EXPECT_TRUE(AUD_handle_set_loop(h, -1, -1.0f));
  EXPECT_TRUE(AUD_handle_set_volume(h, 0.5f));
  EXPECT_FALSE(AUD_handle_set_pitch(h, 2.0f)) << "SDL has no per-handle pitch";
  EXPECT_FALSE(AUD_handle_update_3d(h, &origin));
  EXPECT_TRUE(AUD_handle_seek(h, 2.0f));
  EXPECT_EQ(AUD_handle_seek_synced(h, 2.0f), 1);
  EXPECT_FLOAT_EQ(AUD_handle_get_position(h), 2.0f);
  EXPECT_TRUE(AUD_handle_pause(h));
  // Pausing reports true only when it changes something, so a second pause is false.
  EXPECT_FALSE(AUD_handle_pause(h));
  EXPECT_EQ(AUD_handle_get_status(h), AUD_HANDLE_PAUSED);
  EXPECT_TRUE(AUD_handle_resume(h));
  AUD_device_unlock();

  /* Null handles never reach the device. */
  EXPECT_FALSE(AUD_handle_set_loop(nullptr, 1, 1.0f));
  EXPECT_FALSE(AUD_handle_set_volume(nullptr, 1.0f));
  EXPECT_FALSE(AUD_handle_set_pitch(nullptr, 1.0f));
  EXPECT_FALSE(AUD_handle_update_3d(nullptr, &origin));
  EXPECT_FALSE(AUD_handle_set_3d_setting(nullptr, AUD_SOURCE_MIN_GAIN, 1.0f));

  EXPECT_TRUE(AUD_handle_stop(h));
  // Stopping ends the handle's life: the same pointer is afterwards refused and reported as
  // invalid.
  EXPECT_FALSE(AUD_handle_stop(h));
  EXPECT_EQ(AUD_handle_get_status(h), AUD_HANDLE_INVALID);
  EXPECT_EQ(AUD_sound_play(nullptr, false), nullptr) << "no reader: null, not an exception";
}

TEST_F(AudioInterface, SoundsAndTheirDescriptions)
{
  const std::vector<unsigned char> bytes = wav_bytes(8000, 800, 8);
  AUD_IFactory *file = AUD_sound_load_memory(bytes.data(), bytes.size());
  ASSERT_NE(file, nullptr);
  AUD_SoundDescription d = AUD_sound_get_description(file);
  EXPECT_EQ(d.specs.rate, 8000);
  EXPECT_EQ(d.specs.channels, 1);
  // 800 frames at 8000 Hz last 0.1 s.
  EXPECT_FLOAT_EQ(d.length, 0.1f);

  AUD_IFactory *buffered = AUD_sound_buffer(file);
  ASSERT_NE(buffered, nullptr);
  AUD_sound_free(file);
  d = AUD_sound_get_description(buffered);
  EXPECT_FLOAT_EQ(d.length, 0.1f) << "the buffered copy no longer needs the file sound";
  AUD_IFactory *pingpong = AUD_sound_pingpong(buffered);
  // Ping-pong plays the 0.1 s forwards and then backwards.
  EXPECT_FLOAT_EQ(AUD_sound_get_description(pingpong).length, 0.2f);
  AUD_IFactory *loop = AUD_sound_loop(buffered);
  EXPECT_EQ(AUD_sound_get_description(loop).specs.rate, 8000);
  float pairs[8];
  EXPECT_EQ(AUD_sound_read_waveform(buffered, pairs, 4), 4);
  // Four pairs fill the eight floats, and the last float is the maximum of the last quarter. The
  // ramp rises by 8 per frame, so that is the final sample, 799 * 8 = 6392, scaled by 32768.
  EXPECT_FLOAT_EQ(pairs[7], 799.0f * 8.0f / 32768.0f);
  EXPECT_EQ(AUD_sound_read_waveform(loop, pairs, 4), -1) << "a stream gives no waveform";
  AUD_sound_free(loop);
  AUD_sound_free(pingpong);
  AUD_sound_free(buffered);

  AUD_IFactory *missing = AUD_sound_load_file("/nonexistent/sound.wav");
  ASSERT_NE(missing, nullptr) << "a file sound keeps its path";
  // The missing file is noticed only when a reader is needed, and the description then comes back
  // all zero.
  d = AUD_sound_get_description(missing);
  EXPECT_EQ(d.specs.rate, 0);
  EXPECT_EQ(d.specs.channels, 0);
  EXPECT_EQ(d.length, 0.0f);
  EXPECT_EQ(AUD_sound_buffer(missing), nullptr);
  AUD_sound_free(missing);
  // Freeing null is allowed and does nothing.
  AUD_sound_free(nullptr);
}

TEST_F(AudioInterface, SequencerClips)
{
  AUD_IFactory *sequencer = AUD_sequencer_create(nullptr, nullptr);
  ASSERT_NE(sequencer, nullptr);
  const AUD_SoundDescription d = AUD_sound_get_description(sequencer);
  EXPECT_EQ(d.specs.rate, 44100);
  EXPECT_EQ(d.specs.channels, 2);
  // A negative length means that the sequencer states no fixed end.
  EXPECT_LT(d.length, 0.0f);

  GeneratedFactory sound({44100, 1}, 44100, [](long long, int) { return 0.5f; });
  // The clip is given the address of this pointer, not the sound itself, so the pointer must stay
  // in place while the clip exists.
  AUD_IFactory *slot = &sound;
  ASSERT_TRUE(AUD_device_init(AUD_DEVICE_SILENT, cd_specs, 1024));
  AUD_SequencerClip *clip = AUD_sequencer_add(sequencer, &slot, 0.0f, 1.0f, 0.0f, nullptr);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(AUD_sequencer_add(&sound, &slot, 0.0f, 1.0f, 0.0f, nullptr), nullptr)
      << "not a sequencer";
  std::unique_ptr<AUD_IReader> reader(sequencer->create_reader());
  EXPECT_EQ(reader->get_specs().rate, 44100) << "whatever the device or the clips";
  int n = 10;
  sample_t *data;
  reader->read(n, data);
  // Samples are interleaved in stereo, so indices 4 and 5 are the two channels of frame 2.
  EXPECT_EQ(data[4], 0.5f);
  EXPECT_EQ(data[5], 0.5f) << "mono on both channels";
  AUD_sequencer_mute(sequencer, clip, 7);
  // read() overwrites n with the frames granted, so it is set again before each request.
  n = 10;
  reader->read(n, data);
  EXPECT_EQ(data[4], 0.0f) << "any non-zero mutes";
  AUD_sequencer_mute(sequencer, clip, 0);
  // The clip now runs from second 1 to 2, while the next block covers only frames 20 to 29, less
  // than a millisecond in.
  AUD_sequencer_move(sequencer, clip, 1.0f, 2.0f, 0.0f);
  n = 10;
  reader->read(n, data);
  EXPECT_EQ(data[4], 0.0f) << "moved past this block";
  AUD_sequencer_remove(sequencer, clip);
  // The reader goes before the sequencer it was made from.
  reader.reset();
  AUD_sound_free(sequencer);
}
