/* Action actuators on an armature: how the frame moves over time for each play type, mixing
 * into the previous pose, and the script checks. */

#include "QV_ActionActuator.h"

#include "DV_DravelEngine.h"
#include "QKE_action.h"
#include "pose_types.h"
#include "script_eval.h"
#include "skinned_mesh_fixture.h"

#include <gtest/gtest.h>

namespace
{

struct ActionFixture : SkinnedMeshFixture {
  void SetUp() override
  {
    SkinnedMeshFixture::SetUp();
    // At 25 frames per second one frame lasts 0.04 s; the expected frames in the tests below are
    // worked out from this rate.
    DV_DravelEngine::SetAnimFrameRate(25.0);
  }
  // The actuator has no action and no property names, so the tests look at timing alone. The
  // caller must release the returned reference.
  QV_ActionActuator *Make(short play_type, float start, float end, short blendin = 0)
  {
    return new QV_ActionActuator(armature, "", "", start, end, nullptr, play_type, blendin, 0,
                                 false, 0.0f);
  }
};

// After 0.4 s the frame is 1 + 0.4 * 25 = 11, and 0.76 s gives exactly 20. At 0.8 s the sum would
// be 21, so the frame is held at 20 and Step returns false.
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

// The way back is timed from the release: 0.2 s later the frame is 11 - 5 = 6. After 0.5 s it
// would be 11 - 12.5 = -1.5, so it is held at the start frame and Step returns false.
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

// The loop has a length of zero frames here, so no elapsed time may move it off frame 7.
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
  // The mix counts from the step at 0.04 s, so 0.24 s gives 0.2 * 25 = 5 frames and 0.44 s gives
  // 10. At 0.6 s the count would be 14 but stays at the blend length.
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

// A refused value must leave the old mode in place: it still reads 4, the LOOPEND it was made
// with. An accepted assignment yields an empty string, as the script sets no result.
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

TEST_F(ActionFixture, ChannelsReadAndSetThroughScripts)
{
  QV_ActionActuator *act = Make(QV_ActionActuator::PLAY, 1, 20);
  PyObject *proxy = act->SharedProxy();
  struct Row {
    const char *name;
    const char *code;
    const char *result;
  };
  // The rows share one actuator and their order matters. The channel list is empty at first and
  // holds 'Bone' after getChannel has read that channel, and the last row reads what the row
  // before it has set.
  const Row rows[] = {
      {"no pose yet", "result = a.channelNames", "[]"},
      {"not a name", "a.getChannel(3)", "error: TypeError: expected a single string"},
      {"missing channel", "a.getChannel('Nope')", "error: ValueError: channel doesnt exist"},
      {"rest values", "result = a.getChannel('Bone')",
       "([0.0, 0.0, 0.0], [1.0, 1.0, 1.0], [1.0, 0.0, 0.0, 0.0])"},
      {"names once posed", "result = a.channelNames", "['Bone']"},
      {"wrong count", "a.setChannel('Bone')",
       "error: ValueError: Expected a string and a 4x4 matrix (2 args) or a string and "
       "loc/size/quat sequences (4 args)"},
      {"not a matrix", "a.setChannel('Bone', 5)",
       "error: TypeError: could not be converted to a matrix (sequence of sequences)"},
      {"unknown channel", "a.setChannel('Nope', (1, 2, 3), (1, 1, 1), (1, 0, 0, 0))",
       "error: ValueError: Channel could not be found, use the 'channelNames' attribute to get "
       "a list of valid channels"},
      {"set by parts", "result = a.setChannel('Bone', (1, 2, 3), (1, 1, 1), (1, 0, 0, 0))",
       "None"},
      {"the user pose answers first", "result = a.getChannel('Bone')[0]", "[1.0, 2.0, 3.0]"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(script_eval(row.code, proxy, "a"), row.result);
  }
  /* The next applied frame shows the set channel on the armature and drops the user pose. */
  act->PostEvent(true);
  act->Step(0.0, true);
  const bPoseChannel *bone = QKE_pose_channel_lookup(armature->GamePose(), "Bone");
  // Index 1 is y, the 2 of the (1, 2, 3) set by the script.
  EXPECT_FLOAT_EQ(bone->loc[1], 2.0f);
  EXPECT_EQ(act->UserPose(), nullptr);

  /* A matrix gives its translation, axis lengths and rotation. */
  EXPECT_EQ(script_eval("a.setChannel('Bone', ((2, 0, 0, 0), (0, 2, 0, 0), (0, 0, 2, 0), "
                        "(4, 5, 6, 1)))\nresult = a.getChannel('Bone')",
                        proxy, "a"),
            "([4.0, 5.0, 6.0], [2.0, 2.0, 2.0], [1.0, 0.0, 0.0, 0.0])");

  // The proxy is still held here, so this shows that it does not keep the actuator alive: a later
  // call reports an error instead of reaching freed data.
  act->ReleaseReference();
  EXPECT_EQ(script_eval("a.getChannel('Bone')", proxy, "a"),
            "error: SystemError: QV_ActionActuator.GetChannel(value) - Quorvix Game Engine data "
            "has been freed, cannot use this python variable");
  Py_DECREF(proxy);
}

} // namespace
