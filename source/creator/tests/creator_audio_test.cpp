/* The kernel's table of sound calls as start-up fills it from the audio library: the table's
 * contract (unreadable sources are null, positions are numbers, no waveform is 0 pairs) over
 * the library's, and the sequencer's muting slot reaching the scene's clips. */
#include "creator_intern.h"

#include "AUD_SequencerFactory.h"
#include "audio_test_sources.h"
#include "qv_test_wait.h"
#include "QKE_sound.h"
#include "QKE_sound_audio.h"

#include "scene_types.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// The tests call the sound table QKE_audio the way the kernel does, after creator_audio_install()
// has filled it. The fixture writes a small wave file under a name of its own, and the tests open
// it through the table, wrap the sound or place it in a sequencer. The table is one global shared
// by the whole process, so TearDown puts the silent library's entries back. Sounds made through
// the table belong to the test that made them, which deletes them before it ends.
class CreatorAudio : public testing::Test
{
protected:
  void SetUp() override
  {
    creator_audio_install();
    // The process id keeps test processes running at the same time from writing or removing one
    // another's file.
    path = "/tmp/creator_audio_" + std::to_string(getpid()) + ".wav";
    const std::vector<unsigned char> bytes = aud_test::wav_bytes(8000, 800, 32);
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before a test opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  }
  void TearDown() override
  {
    // The device is closed through the installed table, so this has to come before the next line
    // overwrites that entry with the silent library's.
    QKE_audio.AUD_device_exit();
    QKE_audio = *QKE_audio_silent_library();
    std::remove(path.c_str());
  }
  std::string path;
};

} // namespace

TEST_F(CreatorAudio, SourcesFollowTheKernelsContract)
{
  EXPECT_EQ(QKE_audio.AUD_factory_from_file, creator_audio_library_get()->AUD_factory_from_file);
  EXPECT_EQ(QKE_audio.AUD_factory_from_file("/nonexistent/missing.wav"), nullptr)
      << "a file that cannot be read gives no source";
  EXPECT_EQ(QKE_audio.AUD_factory_from_file(""), nullptr);
  /* Neither a pipe nobody writes to (refused without waiting for a writer) nor a device. */
  const std::string pipe = path + ".pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string &odd : {pipe, std::string("/dev/zero")}) {
    SCOPED_TRACE(odd);
    AUD_Sound *source = nullptr;
    testing::internal::CaptureStderr();
    // The lambda stores the result in source, because the helper's own return value tells whether
    // the call came back without a writer on the pipe.
    EXPECT_TRUE(QV_returns_without_pipe_writer(
        pipe, [&] { source = QKE_audio.AUD_factory_from_file(odd.c_str()); }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), odd + ": not a regular file\n");
    EXPECT_EQ(source, nullptr);
    QKE_audio.AUD_factory_delete(source);
  }
  std::remove(pipe.c_str());
  const char garbage[] = "not a sound file at all";
  EXPECT_EQ(QKE_audio.AUD_factory_from_buffer(garbage, int(sizeof(garbage))), nullptr);
  EXPECT_EQ(QKE_audio.AUD_factory_from_buffer(garbage, 0), nullptr);

  AUD_Sound *file = QKE_audio.AUD_factory_from_file(path.c_str());
  ASSERT_NE(file, nullptr);
  const std::vector<unsigned char> bytes = aud_test::wav_bytes(8000, 800, 32);
  AUD_Sound *packed = QKE_audio.AUD_factory_from_buffer(bytes.data(), int(bytes.size()));
  ASSERT_NE(packed, nullptr);
  AUD_Sound *cache = QKE_audio.AUD_factory_buffered(packed);
  ASSERT_NE(cache, nullptr);
  float pairs[4];
  EXPECT_EQ(QKE_audio.AUD_sound_read_waveform(cache, pairs, 2), 2);
  // The second number of the second pair is the peak at the end of the ramp: sample 799 times the
  // step 32 is 25568, and over 32768 that is about 0.78.
  EXPECT_FLOAT_EQ(pairs[3], 799.0f * 32.0f / 32768.0f);
  AUD_Sound *looped = QKE_audio.AUD_factory_looped(file);
  ASSERT_NE(looped, nullptr);
  EXPECT_EQ(QKE_audio.AUD_sound_read_waveform(looped, pairs, 2), 0)
      << "a stream has no waveform: no pairs, not -1";
  EXPECT_EQ(QKE_audio.AUD_factory_looped(nullptr), nullptr);
  // Wrappers go before the sounds they were made from: looped was made from file, and cache from
  // packed.
  for (AUD_Sound *sound : {looped, cache, packed, file}) {
    QKE_audio.AUD_factory_delete(sound);
  }
  QKE_audio.AUD_factory_delete(nullptr);
}

TEST_F(CreatorAudio, DevicesAndHandles)
{
  EXPECT_EQ(QKE_audio.AUD_device_init(3, 18, 44100, 2, 1024), 0) << "no JACK";
  ASSERT_EQ(QKE_audio.AUD_device_init(0, 18, 44100, 2, 1024), 1);
  AUD_Sound *file = QKE_audio.AUD_factory_from_file(path.c_str());
  EXPECT_EQ(QKE_audio.AUD_handle_play(file, 1), nullptr) << "the silent device plays nothing";
  // NaN compares unequal to everything, itself included, so this equality would fail if the
  // device's value came through.
  EXPECT_EQ(QKE_audio.AUD_handle_position(nullptr), 0.0f) << "a number, not the device's NaN";
  // A sound is passed where a handle belongs; nothing is playing, so it matches no running handle
  // and the calls answer "invalid" and 0.
  EXPECT_EQ(QKE_audio.AUD_handle_status(file), AUD_STATUS_INVALID);
  EXPECT_EQ(QKE_audio.AUD_handle_stop(file), 0);
  EXPECT_EQ(QKE_audio.AUD_handle_set_loop(nullptr, -1, -1.0f), 0);
  EXPECT_EQ(QKE_audio.AUD_sequencer_playing(), -1);
  QKE_audio.AUD_device_lock();
  QKE_audio.AUD_device_unlock();
  QKE_audio.AUD_factory_delete(file);
}

TEST_F(CreatorAudio, SequencerEntriesAndMuting)
{
  Scene scene = {};
  scene.sound_scene = QKE_audio.AUD_sequencer_create(&scene, nullptr);
  ASSERT_NE(scene.sound_scene, nullptr);
  AUD_Sound *slot = QKE_audio.AUD_factory_from_file(path.c_str());
  // The entry is given the address of slot, so the variable has to stay in place while the entry
  // exists; hence the entry is removed below before slot is deleted.
  AUD_SequencerEntry *entry =
      QKE_audio.AUD_sequencer_add(scene.sound_scene, &slot, 0.0f, 1.0f, 0.0f, nullptr);
  ASSERT_NE(entry, nullptr);
  // The entry handed out is the library's clip itself, which lets the test read muted, begin and
  // skip directly.
  AUD_SequencerClip *clip = static_cast<AUD_SequencerClip *>(entry);
  QKE_sound_mute_strip(&scene, entry, 1);
  EXPECT_TRUE(clip->muted);
  QKE_sound_mute_strip(&scene, entry, 0);
  EXPECT_FALSE(clip->muted);
  QKE_audio.AUD_sequencer_move(scene.sound_scene, entry, 0.5f, 1.5f, 0.25f);
  EXPECT_EQ(clip->begin, 0.5f);
  EXPECT_EQ(clip->skip, 0.25f);
  QKE_audio.AUD_sequencer_remove(scene.sound_scene, entry);
  QKE_audio.AUD_factory_delete(scene.sound_scene);
  QKE_audio.AUD_factory_delete(slot);
}
