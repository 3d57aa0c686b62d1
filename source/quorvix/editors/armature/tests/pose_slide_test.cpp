/* Pose sliding: the keyed neighbours, push, relax and breakdown of locations and quaternions,
 * the modal cancel, and the pose library's free frame. */
#include "armature_fixture.h"
#include "armature_intern.h"

#include "QKE_animsys.h"
#include "QKE_fcurve.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"

#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"

#include <cmath>

#include <algorithm>

namespace
{

// The tests run the slide operators on a single selected bone whose action holds hand-made curves.
// SetUp() links the action to the object, key() then adds curves to it, and this must happen
// before an operator starts, since the operators take neighbours and values from those curves.
// run() executes with given frames, while invoke() finds the frames itself and goes modal. A modal
// run has to end in drop_modal(), after which the operator pointer is dead.
class PoseSlideTest : public ArmatureFixture
{
protected:
  /* Closes the modal handler, which owns and frees the running operator. */
  void drop_modal(wmOperator *o)
  {
    WM_handlers_release(C, &win.modalhandlers);
    // Only the address is compared here, as the operator is already freed. Taking it out of ops
    // keeps the fixture from using it again.
    ops.erase(std::remove(ops.begin(), ops.end(), o), ops.end());
  }
  Object *ob = nullptr;
  bAction *act = nullptr;

  void SetUp() override
  {
    ArmatureFixture::SetUp();
    ob = armature({{"Bone", {0, 0, 0}, {0, 1, 0}, -1, false, BONE_SELECTED}});
    ob->mode |= OB_MODE_POSE;
    act = QKE_action_create("Action");
    QKE_animdata_ensure(&ob->id)->action = act;
  }
  bPoseChannel *chan() { return QKE_pose_channel_lookup(ob->pose, "Bone"); }

  /* Linear keys (frame, value) on the channel's property element. */
  void key(const char *prop, int index, const std::vector<std::pair<float, float>> &keys)
  {
    FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
    std::string path = std::string("pose.bones[\"Bone\"].") + prop;
    fcu->rna_path = QVI_str_dup(path.c_str());
    fcu->array_index = index;
    fcu->bezt = MEM_calloc_array<BezTriple>(keys.size(), "BezTriples");
    // An empty key list still adds a curve, with totvert 0, which is how the error for missing
    // keyframes is reached.
    fcu->totvert = int(keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
      for (int k = 0; k < 3; k++) {
        // The three points are left handle, key and right handle, one frame apart at the same
        // value: key (5, 2) gives (4, 2), (5, 2) and (6, 2).
        fcu->bezt[i].vec[k][0] = keys[i].first + float(k - 1);
        fcu->bezt[i].vec[k][1] = keys[i].second;
      }
      fcu->bezt[i].ipo = BEZT_IPO_LIN;
    }
    QVI_list_push_back(&act->curves, fcu);
  }
  int run(const char *idname, float percentage, int prev, int next)
  {
    wmOperator *o = op(idname);
    RNA_float_set(o->ptr, "percentage", percentage);
    RNA_int_set(o->ptr, "prev_frame", prev);
    RNA_int_set(o->ptr, "next_frame", next);
    return exec(o);
  }
};

TEST_F(PoseSlideTest, InvokeTakesTheNeighbouringKeys)
{
  key("location", 0, {{1, 0}, {5, 0}, {9, 0}});
  const struct {
    int cfra, prev, next;
  } rows[] = {{5, 1, 9}, {4, 1, 5}, {0, -1, 1}, {12, 9, 13}, {1, 0, 5}};
  // A key on the current frame is not its own neighbour: frame 5 gives 1 and 9. Where a side has
  // no key, the frame next to the current one stands in, so 0 gives -1 before it and 12 gives 13
  // after it.
  for (const auto &row : rows) {
    scene->r.cfra = row.cfra;
    wmOperator *o = op("POSE_OT_relax");
    ASSERT_EQ(invoke(o), OPERATOR_RUNNING_MODAL) << row.cfra;
    EXPECT_EQ(RNA_int_get(o->ptr, "prev_frame"), row.prev) << row.cfra;
    EXPECT_EQ(RNA_int_get(o->ptr, "next_frame"), row.next) << row.cfra;
    o->type->on_cancel(C, o);
    drop_modal(o);
  }
}

TEST_F(PoseSlideTest, NoKeyframesIsAnError)
{
  key("location", 0, {});
  EXPECT_EQ(invoke(op("POSE_OT_push")), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "No keyframes to slide between.");
}

TEST_F(PoseSlideTest, PushAndRelaxIterateByTenthsOfThePercentage)
{
  key("location", 0, {{0, 0}, {10, 10}});
  scene->r.cfra = 5;
  // Frame 5 lies midway between the values 0 and 10, so the reference is 5. A push step moves 3
  // away from it, to 2.6, and a relax step towards it, to about 3.33. A percentage of 0 takes no
  // step.
  const struct {
    const char *op;
    float percentage, expected;
  } rows[] = {
      {"POSE_OT_push", 0.0f, 3.0f},
      {"POSE_OT_relax", 0.0f, 3.0f},
      /* s = 5: one step each */
      {"POSE_OT_push", 0.05f, (6.0f * 3.0f - 5.0f) / 5.0f},
      {"POSE_OT_relax", 0.05f, (5.0f * 3.0f + 5.0f) / 6.0f},
  };
  for (const auto &row : rows) {
    chan()->loc[0] = 3.0f;
    ASSERT_EQ(run(row.op, row.percentage, 0, 10), OPERATOR_FINISHED);
    EXPECT_FLOAT_EQ(chan()->loc[0], row.expected) << row.op << " " << row.percentage;
  }
}

TEST_F(PoseSlideTest, BreakdownHalfwayOfZeroAndTenIsFiveAtAnyFrame)
{
  key("location", 1, {{0, 0}, {10, 10}});
  for (int cfra : {2, 7}) {
    scene->r.cfra = cfra;
    // Neither this start value nor the frame may enter the result, which is 0.5 * 0 + 0.5 * 10.
    chan()->loc[1] = -4.0f;
    ASSERT_EQ(run("POSE_OT_breakdown", 0.5f, 0, 10), OPERATOR_FINISHED);
    EXPECT_FLOAT_EQ(chan()->loc[1], 5.0f) << cfra;
  }
}

TEST_F(PoseSlideTest, QuaternionNeedsAllFourCurves)
{
  chan()->rotmode = 0;
  for (int k = 0; k < 3; k++) {
    key("rotation_quaternion", k, {{0, k == 0 ? 1.0f : 0.0f}, {10, 0.5f}});
  }
  const float before[4] = {0.8f, 0.6f, 0, 0};
  QVI_v4_copy(chan()->quat, before);
  scene->r.cfra = 5;
  ASSERT_EQ(run("POSE_OT_breakdown", 0.5f, 0, 10), OPERATOR_FINISHED);
  for (int k = 0; k < 4; k++) {
    // Exact comparison is right here: with one curve missing, the operator finishes without
    // writing the quaternion at all.
    EXPECT_EQ(chan()->quat[k], before[k]);
  }
  key("rotation_quaternion", 3, {{0, 0}, {10, 0.5f}});
  ASSERT_EQ(run("POSE_OT_breakdown", 0.0f, 0, 10), OPERATOR_FINISHED);
  EXPECT_NEAR(chan()->quat[0], 1.0f, 1e-6f) << "breakdown 0 is the previous key";
}

TEST_F(PoseSlideTest, EscapeRestoresTheChannels)
{
  key("location", 2, {{0, 0}, {10, 10}});
  scene->r.cfra = 5;
  // The value must differ from 5, the in-between value at this frame, because a push from there
  // would move nothing and the check after the invoke would fail.
  chan()->loc[2] = 2.0f;
  wmOperator *o = op("POSE_OT_push");
  ASSERT_EQ(invoke(o), OPERATOR_RUNNING_MODAL);
  EXPECT_NE(chan()->loc[2], 2.0f) << "applied once at the start";
  wmEvent esc = {};
  esc.kind = ESC;
  EXPECT_EQ(o->type->on_modal(C, o, &esc), OPERATOR_CANCELLED);
  EXPECT_EQ(chan()->loc[2], 2.0f);
  drop_modal(o);
}

TEST(PoseLibFreeFrame, LowestFreeFrameBelowTheLastPose)
{
  const struct {
    std::vector<int> frames;
    int free;
  } rows[] = {{{}, 1}, {{1, 2, 3}, 4}, {{1, 3}, 2}, {{5}, 1}, {{2, 1}, 2}};
  for (const auto &row : rows) {
    bAction act = {};
    // The list links the vector's own elements, so the vector gets its full size first; growing it
    // later would move them and leave the links dangling.
    std::vector<TimeMarker> markers(row.frames.size());
    for (size_t i = 0; i < markers.size(); i++) {
      markers[i].frame = row.frames[i];
      QVI_list_push_back(&act.markers, &markers[i]);
    }
    EXPECT_EQ(poselib_free_frame(&act), row.free) << testing::PrintToString(row.frames);
  }
  // A null action counts as one without poses.
  EXPECT_EQ(poselib_free_frame(nullptr), 1);
}

} // namespace
