/* The armature's pose channels as scripts see them. */

#include "QV_ArmatureChannel.h"

#include "script_eval.h"
#include "skinned_mesh_fixture.h"

#include <gtest/gtest.h>

namespace
{

TEST_F(SkinnedMeshFixture, ChannelsListThePoseChannels)
{
  PyObject *proxy = armature->SharedProxy();
  EXPECT_EQ(script_eval("result = [c.name for c in a.channels]", proxy, "a"), "['Bone']");
  EXPECT_EQ(armature->FindChannel(1), nullptr);
  EXPECT_NE(armature->FindChannel("Bone"), nullptr);
  Py_DECREF(proxy);
}

/* The misspelt name scripts were given also answers under its proper spelling. */
TEST_F(SkinnedMeshFixture, EulerRotationAnswersUnderBothNames)
{
  PyObject *proxy = armature->SharedProxy();
  const struct {
    const char *name;
    const char *code;
    const char *expected;
  } rows[] = {
      {"set misspelt, read proper",
       "c = a.channels[0]\nc.rotaion_euler = (0.1, 0.2, 0.3)\n"
       "result = tuple(round(v, 3) for v in c.rotation_euler)",
       "(0.1, 0.2, 0.3)"},
      {"set proper, read misspelt",
       "c = a.channels[0]\nc.rotation_euler = (0.5, 0.0, -0.5)\n"
       "result = tuple(round(v, 3) for v in c.rotaion_euler)",
       "(0.5, 0.0, -0.5)"},
      {"clamped to 10", "c = a.channels[0]\nc.rotation_euler = (20, 0, 0)\nresult = c.rotation_euler[0]",
       "10.0"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(script_eval(row.code, proxy, "a"), row.expected);
  }
  EXPECT_FLOAT_EQ(QKE_pose_channel_lookup(armature->GamePose(), "Bone")->eul[0], 10.0f);
  Py_DECREF(proxy);
}

} // namespace
