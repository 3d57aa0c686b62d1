/* Each tic hands the active camera to the audio library's listener in its Y-up frame, read back
 * from OpenAL Soft (its wave writer, so no sound card is needed); a suspended scene still does. */
#include "engine_test_services.h"

#include "AUD_Interface.h"
#include "CcdPhysicsEnvironment.h"
#include "DV_Camera.h"
#include "DV_ConvertPhysicsObject.h"
#include "DV_PhysicsObjectSettings.h"
#include "PHY_BodySettings.h"
#include "PHY_SurfaceSettings.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

struct AudioListener : testing::Test {
  static void SetUpTestSuite()
  {
    std::system(("mkdir -p '" + std::string(QV_CORE_TEST_CACHE) + "'").c_str());
    const std::string base = std::string(QV_CORE_TEST_CACHE) + "/listener_" +
                             std::to_string(getpid());
    conf = base + ".conf";
    wave = base + ".wav";
    std::ofstream out(conf);
    out << "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\n[wave]\nfile = "
        << wave << "\n";
    out.close();
    setenv("ALSOFT_CONF", conf.c_str(), 1);
  }
  static void TearDownTestSuite()
  {
    std::remove(conf.c_str());
    std::remove(wave.c_str());
  }
  void SetUp() override
  {
    if (!AUD_device_init(AUD_DEVICE_OPENAL, {AUD_SAMPLE_S16, 44100, 2}, 1024)) {
      GTEST_SKIP() << "OpenAL Soft's wave writer did not open";
    }
  }
  void TearDown() override { AUD_device_exit(); }
  static std::string conf;
  static std::string wave;
};
std::string AudioListener::conf;
std::string AudioListener::wave;

TEST_F(AudioListener, FollowsTheActiveCameraInYUpAxes)
{
  struct Case {
    const char *name;
    bool suspended;
  };
  const Case cases[] = {{"running scene", false}, {"suspended scene", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EngineUnderTest game;
    DV_Scene *scene = game.engine.GetScenes().front();
    DV_Camera *camera = scene->GetActiveCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetLocalLocation(MT_Point3(1, 2, 3));
    /* 90 degrees about z: the camera's x axis points along world y. */
    camera->SetLocalRotationMatrix(MT_Mat3(0, -1, 0, 1, 0, 0, 0, 0, 1));
    camera->UpdateWorldNow(0.0);
    if (c.suspended) {
      game.engine.PauseScene("Main");
    }
    game.clock.now = 1.0 / 60.0;
    game.engine.StepLogicFrames();
    float position[3] = {0, 0, 0};
    alGetListenerfv(AL_POSITION, position);
    EXPECT_FLOAT_EQ(position[0], 1.0f);
    EXPECT_FLOAT_EQ(position[1], 3.0f);
    EXPECT_FLOAT_EQ(position[2], -2.0f);
    float orientation[6] = {0, 0, 0, 0, 0, 0};
    alGetListenerfv(AL_ORIENTATION, orientation);
    /* Looking along its -z (world -z, Y-up -y), up along its y (world -x). */
    const float expected[6] = {0, -1, 0, -1, 0, 0};
    for (int i = 0; i < 6; i++) {
      EXPECT_NEAR(orientation[i], expected[i], 1e-6) << i;
    }
  }
}

/* A camera with a body lends the listener its velocity. */
TEST_F(AudioListener, TakesTheVelocityOfTheCamerasBody)
{
  EngineUnderTest game;
  DV_Scene *scene = game.engine.GetScenes().front();
  DV_Camera *camera = scene->GetActiveCamera();
  ASSERT_NE(camera, nullptr);
  CcdPhysicsEnvironment *env = new CcdPhysicsEnvironment();
  env->setGravity(0, 0, 0);
  /* The scene owns the environment it had. */
  delete scene->GetPhysicsEnvironment();
  scene->AttachPhysics(env);
  PHY_BodySettings body;
  body.m_lin_drag = body.m_ang_drag = 1.0; /* no damping */
  PHY_SurfaceSettings surface;
  DV_PhysicsObjectSettings objprop;
  objprop.m_dyna = true;
  DV_ConvertPhysicsObject(camera, nullptr, nullptr, scene, &body, &surface, &objprop);
  ASSERT_NE(camera->GetPhysicsController(), nullptr);
  camera->SetLinearVelocity(MT_Vector3(1, 2, 3), false);
  game.clock.now = 1.0 / 60.0;
  game.engine.StepLogicFrames();
  float velocity[3] = {0, 0, 0};
  alGetListenerfv(AL_VELOCITY, velocity);
  EXPECT_NEAR(velocity[0], 1.0f, 1e-4f);
  EXPECT_NEAR(velocity[1], 3.0f, 1e-4f);
  EXPECT_NEAR(velocity[2], -2.0f, 1e-4f);
}

} // namespace
