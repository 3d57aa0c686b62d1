/* Action actuators on an armature: how the frame moves over time for each play type, mixing
 * into the previous pose, and the script checks. */

#include "QV_ActionActuator.h"

#include "DV_DravelEngine.h"
#include "script_eval.h"
#include "skinned_mesh_fixture.h"

#include <gtest/gtest.h>

namespace
{

struct ActionFixture : SkinnedMeshFixture {
  void SetUp() override
  {
    SkinnedMeshFixture::SetUp();
    DV_DravelEngine::SetAnimFrameRate(25.0);
  }
  QV_ActionActuator *Make(short play_type, float start, float end, short blendin = 0)
  {
    return new QV_ActionActuator(armature, "", "", start, end, nullptr, play_type, blendin, 0,
                                 false, 0.0f);
  }
};

TEST_F(ActionFixture, PlayReachesTheEndFrameAndStops)
{
  QV_ActionActuator *act = Make(QV_ActionActuator::PLAY, 1, 20);
  act->PostEvent(true);
  EXPECT_TRUE(act->Step(0.0, true));
  EXPECT_FLOAT_EQ(act->LocalTime(), 1.0f);
  EXPECT_TRUE(act->Step(0.4, true));
  EXPECT_FLOAT_EQ(act->LocalTime(), 11.0f);
  EXPECT_TRUE(act->Step(0.76, true));
  EXPECT_NEAR(act->LocalTime(), 20.0f, 1e-4);
  EXPECT_FALSE(act->Step(0.8, true));
  EXPECT_FLOAT_EQ(act->LocalTime(), 20.0f);
  /* A new press plays it again from the start. */
  act->PostEvent(true);
  EXPECT_TRUE(act->Step(1.0, true));
  EXPECT_FLOAT_EQ(act->LocalTime(), 1.0f);
  act->ReleaseReference();
}

TEST_F(ActionFixture, FlipperRunsBackToTheStartOnRelease)
{
  QV_ActionActuator *act = Make(QV_ActionActuator::FLIPPER, 1, 20);
  act->PostEvent(true);
  act->Step(0.0, true);
  act->Step(0.4, true);
  EXPECT_FLOAT_EQ(act->LocalTime(), 11.0f);
  act->PostEvent(false);
  EXPECT_TRUE(act->Step(0.4, true));
  EXPECT_FLOAT_EQ(act->LocalTime(), 11.0f);
  EXPECT_TRUE(act->Step(0.6, true));
  EXPECT_NEAR(act->LocalTime(), 6.0f, 1e-4);
  EXPECT_FALSE(act->Step(0.9, true));
  EXPECT_FLOAT_EQ(act->LocalTime(), 1.0f);
  act->ReleaseReference();
}

TEST_F(ActionFixture, StartEqualToEndAlwaysShowsThatFrame)
{
  QV_ActionActuator *act = Make(QV_ActionActuator::LOOPSTOP, 7, 7);
  act->PostEvent(true);
  for (double t : {0.0, 0.3, 2.0}) {
    act->Step(t, true);
    EXPECT_FLOAT_EQ(act->LocalTime(), 7.0f) << t;
  }
  act->ReleaseReference();
}

/* blendin 10 at 25 frames per second: the previous pose is gone 0.4 s after the mix began
 * (the first frame with a mix pose that has moved on). */
TEST_F(ActionFixture, BlendInFadesOverItsLength)
{
  QV_ActionActuator *act = Make(QV_ActionActuator::PLAY, 1, 100, 10);
  act->PostEvent(true);
  act->Step(0.0, true);
  act->Step(0.04, true);
  EXPECT_NEAR(act->MixProgress(), 0.0f, 1e-4);
  act->Step(0.24, true);
  EXPECT_NEAR(act->MixProgress(), 5.0f, 1e-4);
  act->Step(0.44, true);
  EXPECT_NEAR(act->MixProgress(), 10.0f, 1e-4);
  act->Step(0.6, true);
  EXPECT_NEAR(act->MixProgress(), 10.0f, 1e-4);
  act->ReleaseReference();
}

TEST_F(ActionFixture, ModeRefusesPlayTypesItDoesNotKnow)
{
  QV_ActionActuator *act = Make(QV_ActionActuator::LOOPEND, 1, 20);
  PyObject *proxy = act->SharedProxy();
  EXPECT_EQ(script_eval("a.mode = 1", proxy, "a"),
            "error: ValueError: Action Actuator, invalid play type supplied");
  EXPECT_EQ(script_eval("result = a.mode", proxy, "a"), "4");
  EXPECT_EQ(script_eval("a.mode = 2", proxy, "a"), "");
  EXPECT_EQ(script_eval("result = a.mode", proxy, "a"), "2");
  Py_DECREF(proxy);
  act->ReleaseReference();
}

} // namespace
