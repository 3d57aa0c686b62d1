/* The sound actuator on the SDL disk device: what a negative event does in each mode, no restart
 * while playing, resuming a paused sound, the 3D settings. */
#include "engine_test_services.h"

#include "DV_SoundActuator.h"

#include "AUD_Interface.h"
#include "audio_test_sources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

namespace
{

struct SoundActuator : ::testing::Test {
  // Runs once before the suite's first test. The variables must be in the environment before SetUp
  // opens the SDL device, since SDL reads them while opening it.
  static void SetUpTestSuite()
  {
    // The process id keeps test processes that run at the same time from writing to one file.
    disk = std::string(QV_CORE_TEST_CACHE) + "/sound_actuator_" + std::to_string(getpid()) +
           ".raw";
    std::system(("mkdir -p '" + std::string(QV_CORE_TEST_CACHE) + "'").c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", disk.c_str(), 1);
    // The disk driver waits this many milliseconds between buffers. A buffer of 1024 frames lasts
    // about 23 ms at 44100 Hz, so sounds pass faster than in real time.
    setenv("SDL_DISKAUDIODELAY", "1", 1);
  }
  static void TearDownTestSuite() { std::remove(disk.c_str()); }
  void SetUp() override
  {
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    // A failure here skips the test body but not TearDown, which then finds no actuators and a
    // null scene.
    ASSERT_TRUE(AUD_device_init(AUD_DEVICE_SDL, {AUD_SAMPLE_S16, 44100, 2}, 1024));
    scene = new DV_Scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
    owner = add_listed_object(scene, "Speaker", MT_Point3(0, 0, 0));
    /* ping-pong needs a sound it can read backwards: a buffered one */
    tone.kind = AUD_READER_BUFFER;
  }
  void TearDown() override
  {
    // The actuators go first, while the scene with their owner and the device with their handles
    // still exist. The tone is a member of the fixture and outlives all three.
    for (DV_SoundActuator *a : actuators) {
      a->ReleaseReference();
    }
    delete scene;
    AUD_device_exit();
  }
  // The list keeps the reference that new created, and TearDown releases it; callers must not. The
  // last setting, 0.5, is the outer cone gain.
  DV_SoundActuator *make(int mode, bool is3d = false)
  {
    const float settings[DV_SoundActuator::SETTING_COUNT] = {0, 1, 1, 100, 1, 360, 360, 0.5f};
    actuators.push_back(new DV_SoundActuator(owner, &tone, 1.0f, 1.0f, is3d, settings, mode));
    return actuators.back();
  }
  // Event 0 posts nothing and just steps; +1 posts a positive and -1 a negative event first. The
  // result is the actuator's own answer whether it goes on.
  static bool step(DV_SoundActuator *a, int event = 0)
  {
    if (event != 0) {
      a->PostEvent(event > 0);
    }
    return a->Step(0.0, true);
  }
  /* Steps until the actuator answers false; false when it still plays after 10 s. */
  static bool ends(DV_SoundActuator *a)
  {
    // The deadline turns a sound that never ends into a failed check instead of a hanging test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (!step(a)) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  static std::string disk;
  /* A tenth of a second of 440 Hz. */
  aud_test::GeneratedFactory tone{{44100, 1}, 4410, [](long long frame, int) {
                                    // 4410 frames hold exactly 44 periods of 440 Hz, so a loop
                                    // joins its end to its start without a jump.
                                    return 0.5f * std::sin(2.0 * M_PI * 440.0 * frame / 44100.0);
                                  }};
  DV_Scene *scene = nullptr;
  DV_GameObject *owner = nullptr;
  std::vector<DV_SoundActuator *> actuators;
};
std::string SoundActuator::disk;

TEST_F(SoundActuator, NegativeEventsByMode)
{
  const struct {
    const char *name;
    int mode;
    bool stops_at_once;
  } rows[] = {
      {"play-stop", DV_SoundActuator::DV_SOUNDACT_PLAYSTOP, true},
      {"play-end lets it finish", DV_SoundActuator::DV_SOUNDACT_PLAYEND, false},
      {"loop-stop", DV_SoundActuator::DV_SOUNDACT_LOOPSTOP, true},
      {"loop-end ends after this pass", DV_SoundActuator::DV_SOUNDACT_LOOPEND, false},
      {"ping-pong loop ends after this pass", DV_SoundActuator::DV_SOUNDACT_LOOPBIDIRECTIONAL,
       false},
      {"ping-pong loop stops", DV_SoundActuator::DV_SOUNDACT_LOOPBIDIRECTIONAL_STOP, true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    DV_SoundActuator *a = make(row.mode);
    ASSERT_TRUE(step(a, +1));
    EXPECT_TRUE(a->IsPlaying());
    AUD_DeviceHandle *handle = a->Handle();
    ASSERT_NE(handle, nullptr);
    const bool still = step(a, -1);
    // IsPlaying turns false in every mode, even while the device finishes the sound. In the end
    // modes the handle and the step's answer show that it is still heard.
    EXPECT_FALSE(a->IsPlaying());
    if (row.stops_at_once) {
      EXPECT_FALSE(still);
      EXPECT_EQ(a->Handle(), nullptr);
    }
    else {
      EXPECT_TRUE(still) << "the device still plays it";
      EXPECT_EQ(a->Handle(), handle);
      // Steps without a new event until the current pass runs out; a loop that ignored the
      // negative event would reach the deadline.
      EXPECT_TRUE(ends(a));
    }
  }
}

TEST_F(SoundActuator, LoopsPlayOnUntilTold)
{
  DV_SoundActuator *a = make(DV_SoundActuator::DV_SOUNDACT_LOOPEND);
  ASSERT_TRUE(step(a, +1));
  /* several passes of the tone at the disk device's speed */
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The tone lasts 100 ms, so after 200 ms a sound that was not looping would be over even at
  // real-time speed.
  EXPECT_TRUE(step(a));
  EXPECT_EQ(AUD_handle_get_status(a->Handle()), AUD_HANDLE_PLAYING);
}

TEST_F(SoundActuator, NoRestartWhilePlayingAndStartSoundResumes)
{
  DV_SoundActuator *a = make(DV_SoundActuator::DV_SOUNDACT_LOOPSTOP);
  ASSERT_TRUE(step(a, +1));
  // The handle serves as the identity of the playback: a restart would be seen as another pointer.
  AUD_DeviceHandle *first = a->Handle();
  ASSERT_TRUE(step(a, +1));
  EXPECT_EQ(a->Handle(), first) << "a second positive event does not start over";
  a->PauseSound();
  EXPECT_EQ(AUD_handle_get_status(first), AUD_HANDLE_PAUSED);
  a->StartSound();
  EXPECT_EQ(a->Handle(), first) << "resumed, not played again";
  EXPECT_EQ(AUD_handle_get_status(first), AUD_HANDLE_PLAYING);
  a->StartSound();
  EXPECT_EQ(a->Handle(), first) << "playing: nothing happens";
  a->StopSound();
  EXPECT_EQ(a->Handle(), nullptr);
  // With the handle gone and no event posted, a step has nothing left to wait for.
  EXPECT_FALSE(step(a));
}

TEST_F(SoundActuator, SettingOneThreeDValueChangesOnlyThatOne)
{
  DV_SoundActuator *a = make(DV_SoundActuator::DV_SOUNDACT_PLAYSTOP, true);
  a->SetSetting(DV_SoundActuator::CONE_OUTER_GAIN, 0.25f);
  // The values make() passes, with the last one changed from 0.5 to 0.25.
  const float expected[DV_SoundActuator::SETTING_COUNT] = {0, 1, 1, 100, 1, 360, 360, 0.25f};
  for (int i = 0; i < DV_SoundActuator::SETTING_COUNT; i++) {
    EXPECT_EQ(a->Setting(i), expected[i]) << i;
  }
}

TEST_F(SoundActuator, WithoutASoundItIsSilent)
{
  const float settings[DV_SoundActuator::SETTING_COUNT] = {};
  DV_SoundActuator *a = new DV_SoundActuator(owner, nullptr, 1, 1, false, settings, 1);
  actuators.push_back(a);
  // Even a positive event answers false, so the actuator does not stay active waiting for a sound
  // it lacks.
  EXPECT_FALSE(step(a, +1));
  EXPECT_EQ(a->Handle(), nullptr);
}

}  // namespace
