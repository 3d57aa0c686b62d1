/* The animation-curve actuator's clock: frames from the engine time and the animation frame
 * rate, the play modes' ends, and the frame written into a property. */
#include "engine_test_services.h"

#include "DV_DravelEngine.h"
#include "DV_IpoActuator.h"
#include "FloatValue.h"

#include <cmath>

#include <gtest/gtest.h>

namespace
{

// At 20 animation frames per second one frame lasts 0.05 s, and the expected frames in these tests
// follow from that: start frame plus or minus elapsed seconds times 20.
struct IpoActuator : ::testing::Test {
  void SetUp() override
  {
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    DV_DravelEngine::SetAnimFrameRate(20.0);
    scene = new DV_Scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
    owner = add_listed_object(scene, "Owner", MT_Point3(0, 0, 0));
  }
  void TearDown() override
  {
    // The actuators were built on owner, which lives in the scene, so they are released before the
    // scene is deleted.
    for (DV_IpoActuator *a : actuators) {
      a->ReleaseReference();
    }
    delete scene;
    // The rate is static engine state that outlives the fixture, so it is put back to 25 for the
    // tests that follow.
    DV_DravelEngine::SetAnimFrameRate(25.0);
  }
  // The list keeps the reference from construction; callers use the returned pointer without
  // releasing it.
  DV_IpoActuator *make(int mode, float start, float end, const char *property = "",
                       const char *frame_property = "frame")
  {
    actuators.push_back(new DV_IpoActuator(owner, property, frame_property, start, end, false,
                                           mode, false, false, false));
    return actuators.back();
  }
  // A positive event value posts a positive event, a negative one a negative event, and 0 posts
  // nothing. The event goes in before Step so that the same update handles it. The result tells
  // whether the actuator is still running.
  bool step(DV_IpoActuator *a, double t, int event = 0)
  {
    if (event != 0) {
      a->PostEvent(event > 0);
    }
    return a->Step(t, true);
  }
  double frame_property() { return owner->FindProperty("frame")->AsNumber(); }

  DV_Scene *scene = nullptr;
  DV_GameObject *owner = nullptr;
  std::vector<DV_IpoActuator *> actuators;
};

// Frames 1 to 21 take 20 / 20 = 1 s. The clock starts at the event's own time: at 10.5 the frame
// is 1 + 0.5 * 20 = 11.
TEST_F(IpoActuator, PlayReachesTheEndOneSecondLaterThenStops)
{
  DV_IpoActuator *a = make(DV_IpoActuator::DV_IPOACT_PLAY, 1, 21);
  EXPECT_TRUE(step(a, 10.0, +1));
  EXPECT_FLOAT_EQ(a->LocalTime(), 1.0f);
  EXPECT_TRUE(step(a, 10.5));
  EXPECT_FLOAT_EQ(a->LocalTime(), 11.0f);
  EXPECT_TRUE(step(a, 11.0));
  EXPECT_FLOAT_EQ(a->LocalTime(), 21.0f);
  EXPECT_FALSE(step(a, 11.05)) << "the update after the end";
  EXPECT_FLOAT_EQ(a->LocalTime(), 1.0f) << "back at the start frame";
  EXPECT_DOUBLE_EQ(frame_property(), 1.0) << "the frame property follows after the run too";
}

// With the start above the end the frame counts down: 10 - 0.2 * 20 = 6.
TEST_F(IpoActuator, StartAfterEndPlaysBackwards)
{
  DV_IpoActuator *a = make(DV_IpoActuator::DV_IPOACT_PLAY, 10, 1);
  EXPECT_TRUE(step(a, 0.0, +1));
  EXPECT_TRUE(step(a, 0.2));
  EXPECT_FLOAT_EQ(a->LocalTime(), 6.0f);
  EXPECT_DOUBLE_EQ(frame_property(), 6.0);
}

// At 0.55 s the frame is 11, past the end of 10, and is reported as it is. At 0.6 s the count of
// 12 wraps to 2, and at 0.75 s 15 wraps to 5. After the negative event the loop still runs on to
// frame 10 at 1.0 s.
TEST_F(IpoActuator, LoopEndWrapsAndFinishesTheLoopAfterANegativeEvent)
{
  DV_IpoActuator *a = make(DV_IpoActuator::DV_IPOACT_LOOPEND, 0, 10);
  EXPECT_TRUE(step(a, 0.0, +1));
  EXPECT_TRUE(step(a, 0.55));
  EXPECT_NEAR(a->LocalTime(), 11.0f, 1e-4) << "the update that passes the end is not cut";
  EXPECT_TRUE(step(a, 0.6));
  EXPECT_NEAR(a->LocalTime(), 2.0f, 1e-4) << "the next one wraps";
  EXPECT_TRUE(step(a, 0.75, -1)) << "a negative event mid-loop";
  EXPECT_NEAR(a->LocalTime(), 5.0f, 1e-4);
  EXPECT_TRUE(step(a, 1.0));
  EXPECT_NEAR(a->LocalTime(), 10.0f, 1e-4);
  EXPECT_FALSE(step(a, 1.05)) << "stops at the end frame";
  EXPECT_FLOAT_EQ(a->LocalTime(), 10.0f);
  EXPECT_DOUBLE_EQ(frame_property(), 10.0);
}

TEST_F(IpoActuator, LoopStopPausesAndResumesWhereItStopped)
{
  DV_IpoActuator *a = make(DV_IpoActuator::DV_IPOACT_LOOPSTOP, 0, 100);
  EXPECT_TRUE(step(a, 0.0, +1));
  EXPECT_TRUE(step(a, 0.5));
  EXPECT_FLOAT_EQ(a->LocalTime(), 10.0f);
  EXPECT_FALSE(step(a, 0.6, -1)) << "pauses at the frame of the negative event";
  EXPECT_NEAR(a->LocalTime(), 12.0f, 1e-3);
  EXPECT_TRUE(step(a, 5.0, +1)) << "much later";
  EXPECT_NEAR(a->LocalTime(), 12.0f, 1e-3) << "resumes at the paused frame";
  EXPECT_TRUE(step(a, 5.5));
  EXPECT_NEAR(a->LocalTime(), 22.0f, 1e-3);
}

// In this mode the frame is the property's value, here 33 at time 0, and not a result of the
// clock.
TEST_F(IpoActuator, PropertyModeTakesTheFrameAndAMissingPropertyStopsIt)
{
  DV_IpoActuator *missing = make(DV_IpoActuator::DV_IPOACT_FROM_PROP, 0, 50, "at");
  EXPECT_FALSE(step(missing, 0.0, +1));
  EXPECT_FLOAT_EQ(missing->LocalTime(), 0.0f) << "nothing moved";
  CValue *at = new CFloatValue(33.0f);
  owner->StoreProperty("at", at);
  at->ReleaseReference();
  DV_IpoActuator *a = make(DV_IpoActuator::DV_IPOACT_FROM_PROP, 0, 50, "at");
  EXPECT_TRUE(step(a, 0.0, +1));
  EXPECT_FLOAT_EQ(a->LocalTime(), 33.0f);
  EXPECT_DOUBLE_EQ(frame_property(), 33.0);
}

TEST(AnimationFrameRate, OnlyPositiveFiniteRatesAreTaken)
{
  DV_DravelEngine::SetAnimFrameRate(25.0);
  // A refused rate leaves the previous one in place, so each bad value must still read back as 25.
  for (double bad : {0.0, -5.0, std::nan(""), double(INFINITY)}) {
    DV_DravelEngine::SetAnimFrameRate(bad);
    EXPECT_EQ(DV_DravelEngine::GetAnimFrameRate(), 25.0) << bad;
  }
  DV_DravelEngine::SetAnimFrameRate(30.0);
  EXPECT_EQ(DV_DravelEngine::GetAnimFrameRate(), 30.0);
  DV_DravelEngine::SetAnimFrameRate(25.0);
}

}  // namespace
