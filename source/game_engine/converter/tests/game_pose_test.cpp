/* Game poses and the armature's action frame: copies, mixing, and which priority's pose is
 * left at the end of a frame. */

#include "QV_BlendedActuator.h"
#include "QV_GamePose.h"

#include "skinned_mesh_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

// The tests cover copying a pose, two actuators competing for one frame of an armature, and mixing
// two hand-built poses. This actuator does nothing itself: it gives ClaimActionFrame a claimant,
// and the test writes to the pose channel whenever a claim returns true.
struct RecordingActuator : QV_BlendedActuator {
  RecordingActuator() : QV_BlendedActuator(nullptr, 14, "", "", 0, 0, nullptr, 0, 0, 0, 0) {}
  CValue *MakeReplica() override { return nullptr; }
  bool ApplyFrame(double, bool &) override { return true; }
  const char *Label() const override { return "Recording"; }
};

TEST_F(SkinnedMeshFixture, CopyingAPoseOntoItselfLeavesNothing)
{
  bPose *pose = armature->GamePose();
  testing::internal::CaptureStdout();
  // Source and target are the same pose here. Only the local pointer becomes null; the armature
  // keeps its pose, which is copied again below.
  game_copy_pose(&pose, armature->GamePose(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "copy_pose source and target are the same\n");
  EXPECT_EQ(pose, nullptr);

  bPose *copy = nullptr;
  game_copy_pose(&copy, armature->GamePose(), 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->flag & GAME_POSE);
  EXPECT_NE(QKE_pose_channel_lookup(copy, "Bone"), nullptr);
  EXPECT_NE(QKE_pose_channel_lookup(copy, "Bone"),
            QKE_pose_channel_lookup(armature->GamePose(), "Bone"));
  // The copy belongs to the test, with channels of its own, so it is discarded here.
  game_discard_pose(copy);
}

/* Each actuator writes its own location after claiming the frame, as an action would. */
TEST_F(SkinnedMeshFixture, HigherPriorityWinsTheFrameEqualOnesAccumulate)
{
  struct Case {
    const char *name;
    short first_priority;
    float first_adds;
    short second_priority;
    float second_adds;
    float location; /* x of the channel after both */
  };
  // The lower number wins. In the second row the later claim must also drop the 2 already written,
  // giving 1 and not 3; equal priorities keep both, 1 + 2 = 3.
  const Case cases[] = {
      {"priority 1 then 2", 1, 1.0f, 2, 2.0f, 1.0f},
      {"priority 2 then 1", 2, 2.0f, 1, 1.0f, 1.0f},
      {"equal priorities", 1, 1.0f, 1, 2.0f, 3.0f},
  };
  double time = 1.0;
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    // A new time for each row makes it a new frame, apart from the claims of the row before.
    time += 1.0;
    QKE_pose_channel_lookup(armature->GamePose(), "Bone")->loc[0] = 0.0f;
    RecordingActuator a, b;
    if (armature->ClaimActionFrame(&a, row.first_priority, time)) {
      QKE_pose_channel_lookup(armature->GamePose(), "Bone")->loc[0] += row.first_adds;
    }
    if (armature->ClaimActionFrame(&b, row.second_priority, time)) {
      QKE_pose_channel_lookup(armature->GamePose(), "Bone")->loc[0] += row.second_adds;
    }
    EXPECT_FLOAT_EQ(QKE_pose_channel_lookup(armature->GamePose(), "Bone")->loc[0], row.location);
  }
}

TEST(GamePose, InterpolationMixesLocationAndScaleAsOffsets)
{
  bPose dst{}, src{};
  bPoseChannel d{}, s{};
  QVI_list_push_back(&dst.chanbase, &d);
  QVI_list_push_back(&src.chanbase, &s);
  // An Euler rotation mode on both channels, so eul is what gets mixed.
  d.rotmode = s.rotmode = 1;
  d.loc[0] = 0.0f;
  s.loc[0] = 4.0f;
  d.size[0] = 1.0f;
  s.size[0] = 3.0f;
  s.eul[1] = 2.0f;
  src.ctime = 7.0f;
  // At weight 0.25, location goes from 0 to 1 of 4, and scale to 1 + (3 - 1) * 0.25 = 1.5. The
  // time is taken whole from the source: 7, not a quarter of it.
  game_interpolate_poses(&dst, &src, 0.25f);
  EXPECT_FLOAT_EQ(d.loc[0], 1.0f);
  EXPECT_FLOAT_EQ(d.size[0], 1.5f);
  EXPECT_FLOAT_EQ(d.eul[1], 0.5f);
  EXPECT_FLOAT_EQ(dst.ctime, 7.0f);
}

} // namespace
