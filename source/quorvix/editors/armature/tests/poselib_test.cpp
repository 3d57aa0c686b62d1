/* The pose library: adding, naming, removing and browsing poses kept as action markers. */
#include "armature_fixture.h"
#include "armature_intern.h"

#include "QKE_action.h"
#include "QVI_string.h"
#include "transform_services.h"

#include "action_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "scene_types.h"

#include <algorithm>

namespace
{

// The hooks installed in SetUp capture nothing, so what they record goes into static members.
// Statics outlive a test, which is why SetUp clears both lists.
struct KeyingLog {
  static inline std::vector<std::pair<bAction *, float>> applied;
  // The integer is the key's index within its curve, not the frame it stands on.
  static inline std::vector<std::pair<FCurve *, int>> deleted;
};

class PoseLibTest : public ArmatureFixture
{
protected:
  /* Closes the modal handler, which owns and frees the running operator. */
  void drop_modal(wmOperator *o)
  {
    WM_handlers_release(C, &win.modalhandlers);
    // The handler has already freed the operator, so the fixture's list must forget the pointer
    // too. std::remove only compares addresses and doesn't read through it.
    ops.erase(std::remove(ops.begin(), ops.end(), o), ops.end());
  }
  Object *ob = nullptr;
  TransServiceHooks saved_{};

  void SetUp() override
  {
    ArmatureFixture::SetUp();
    // The hook table is global: copying it before the assignments below lets TearDown put it back,
    // so the logging hooks don't reach other tests.
    saved_ = TRANS_service_hooks;
    // Only the address matters, as the apply hook below ignores its keying set. Static storage
    // lets the lambda return it without a capture.
    static KeyingSet *builtin = reinterpret_cast<KeyingSet *>(&KeyingLog::applied);
    TRANS_service_hooks.anim_builtin_keyingset_by_name = [](KeyingSet *, const char *) {
      return builtin;
    };
    // Nothing is written to the action here, so library() has to build the keys itself.
    TRANS_service_hooks.anim_keyingset_apply = [](bContext *, ListBase *, bAction *act,
                                                  KeyingSet *, int, float frame) {
      KeyingLog::applied.emplace_back(act, frame);
      return 1;
    };
    TRANS_service_hooks.anim_fcurve_key_delete_at = [](FCurve *fcu, int index, int) {
      KeyingLog::deleted.emplace_back(fcu, index);
    };
    KeyingLog::applied.clear();
    KeyingLog::deleted.clear();
    ob = armature({{"Bone", {0, 0, 0}, {0, 1, 0}, -1, false, 0}});
    ob->mode |= OB_MODE_POSE;
  }
  void TearDown() override
  {
    TRANS_service_hooks = saved_;
    ArmatureFixture::TearDown();
  }
  bPoseChannel *chan() { return QKE_pose_channel_lookup(ob->pose, "Bone"); }

  int add(int frame, const char *name = nullptr)
  {
    wmOperator *o = op("POSELIB_OT_pose_add");
    RNA_int_set(o->ptr, "frame", frame);
    if (name) {
      RNA_string_set(o->ptr, "name", name);
    }
    return exec(o);
  }
  std::vector<std::string> poses()
  {
    std::vector<std::string> out;
    for (auto *m = static_cast<TimeMarker *>(ob->poselib->markers.first); m; m = m->next) {
      out.push_back(std::string(m->name) + "@" + std::to_string(m->frame));
    }
    return out;
  }
  /* A library keying the bone's x location to each pose's index + 1 at its frame. */
  void library(const std::vector<std::pair<const char *, int>> &entries)
  {
    // The poses come first because adding one creates ob->poselib, which the code after the loop
    // needs. A failed ASSERT_EQ leaves only this helper, not the test that called it.
    for (const auto &entry : entries) {
      ASSERT_EQ(add(entry.second, entry.first), OPERATOR_FINISHED);
    }
    bAction *act = ob->poselib;
    FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
    fcu->rna_path = QVI_str_dup("pose.bones[\"Bone\"].location");
    fcu->bezt = MEM_calloc_array<BezTriple>(entries.size(), "BezTriples");
    fcu->totvert = int(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
      for (int k = 0; k < 3; k++) {
        // The three points of a key are its left handle, the key itself and its right handle, one
        // frame apart at the same height. For {"B", 5} at index 1 they are (4, 2), (5, 2) and (6,
        // 2).
        fcu->bezt[i].vec[k][0] = float(entries[i].second + k - 1);
        fcu->bezt[i].vec[k][1] = float(i + 1);
      }
      fcu->bezt[i].ipo = BEZT_IPO_LIN;
    }
    QKE_action_group_insert_fcurve(act, QKE_action_group_create(act, "Bone"), fcu);
  }
  int modal(wmOperator *o, int kind)
  {
    wmEvent e = {};
    e.kind = short(kind);
    e.state = WM_EVENT_PRESS;
    return o->type->on_modal(C, o, &e);
  }
};

TEST_F(PoseLibTest, AddingNamesUniquelyAndAtAPoseFrameRenamesAndRekeys)
{
  ASSERT_EQ(add(poselib_free_frame(nullptr)), OPERATOR_FINISHED);
  ASSERT_NE(ob->poselib, nullptr);
  EXPECT_STREQ(ob->poselib->id.name + 2, "PoseLib");
  ASSERT_EQ(add(poselib_free_frame(ob->poselib)), OPERATOR_FINISHED);
  EXPECT_EQ(poses(), (std::vector<std::string>{"Pose@1", "Pose.001@2"}));
  // active_marker counts from 1, so 2 is the second pose; 0 means that none is active.
  EXPECT_EQ(ob->poselib->active_marker, 2);

  // Frame 1 already holds a pose, so no marker is added: the list keeps two entries while the
  // keying log grows to three.
  ASSERT_EQ(add(1, "Wave"), OPERATOR_FINISHED);
  EXPECT_EQ(poses(), (std::vector<std::string>{"Wave@1", "Pose.001@2"}));
  ASSERT_EQ(KeyingLog::applied.size(), 3u);
  EXPECT_EQ(KeyingLog::applied[2], std::make_pair(ob->poselib, 1.0f)) << "re-keyed at its frame";
}

TEST_F(PoseLibTest, RemovingNeedsALibraryAndAPoseAndDeletesOneKeyPerCurve)
{
  wmOperator *remove = op("POSELIB_OT_pose_remove");
  EXPECT_EQ(exec(remove), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Object doesn't have PoseLib data");
  library({{"A", 1}, {"B", 5}});
  RNA_enum_set(remove->ptr, "pose", 7);
  EXPECT_EQ(exec(remove), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Invalid index for Pose");
  // The enum counts from 0, so 1 is B. Its key is the second of the curve, hence the logged index
  // 1 and not frame 5.
  RNA_enum_set(remove->ptr, "pose", 1);
  EXPECT_EQ(exec(remove), OPERATOR_FINISHED);
  EXPECT_EQ(poses(), (std::vector<std::string>{"A@1"}));
  ASSERT_EQ(KeyingLog::deleted.size(), 1u);
  EXPECT_EQ(KeyingLog::deleted[0].second, 1) << "the key at the pose's frame";
  EXPECT_EQ(ob->poselib->active_marker, 0);
}

TEST_F(PoseLibTest, BrowsingWithoutPosesIsAnError)
{
  wmOperator *browse = op("POSELIB_OT_browse_interactive");
  EXPECT_EQ(invoke(browse), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Object doesn't have a valid PoseLib");
  ob->poselib = QKE_action_create("PoseLib");
  EXPECT_EQ(invoke(browse), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "PoseLib has no poses to preview/apply");
}

TEST_F(PoseLibTest, PagingWrapsAndEscapeRestoresThePose)
{
  library({{"A", 1}, {"B", 2}, {"C", 3}});
  // No pose in the library gives -7, so finding it again at the end can only mean that the
  // original was restored.
  chan()->loc[0] = -7.0f;
  wmOperator *browse = op("POSELIB_OT_browse_interactive");
  ASSERT_EQ(invoke(browse), OPERATOR_RUNNING_MODAL);
  EXPECT_FLOAT_EQ(chan()->loc[0], 3.0f) << "the active pose, the last one added";
  modal(browse, PAGE_DOWN);
  EXPECT_FLOAT_EQ(chan()->loc[0], 1.0f) << "past the last wraps to the first";
  modal(browse, PAGE_UP);
  EXPECT_FLOAT_EQ(chan()->loc[0], 3.0f);
  // Escape only marks the browse as cancelled; the operator restores the pose and returns its
  // result on the next event, whatever that is.
  EXPECT_EQ(modal(browse, ESC), OPERATOR_RUNNING_MODAL);
  EXPECT_EQ(modal(browse, MOUSEMOVE), OPERATOR_CANCELLED);
  EXPECT_FLOAT_EQ(chan()->loc[0], -7.0f);
  drop_modal(browse);
}

TEST_F(PoseLibTest, FilterWithoutMatchesLeavesThePose)
{
  library({{"Smile", 1}, {"Frown", 2}});
  wmOperator *browse = op("POSELIB_OT_browse_interactive");
  RNA_int_set(browse->ptr, "pose_index", 0);
  ASSERT_EQ(invoke(browse), OPERATOR_RUNNING_MODAL);
  EXPECT_FLOAT_EQ(chan()->loc[0], 1.0f);
  wmEvent typed = {};
  // The event is written out because modal() leaves char_code at zero. Neither "Smile" nor "Frown"
  // contains a q, so the filter matches nothing.
  typed.kind = Q;
  typed.state = WM_EVENT_PRESS;
  typed.char_code = 'q';
  browse->type->on_modal(C, browse, &typed);
  EXPECT_EQ(RNA_int_get(browse->ptr, "pose_index"), -1) << "no current pose";
  EXPECT_FLOAT_EQ(chan()->loc[0], 0.0f) << "the original pose, with nothing applied";
  // Erasing the only filter character brings the poses back, so that Return has one to confirm.
  modal(browse, BACK_SPACE);
  modal(browse, RET);
  EXPECT_EQ(modal(browse, MOUSEMOVE), OPERATOR_FINISHED);
  drop_modal(browse);
}

TEST_F(PoseLibTest, ExecAppliesTheChosenPoseAndMakesItActive)
{
  library({{"A", 1}, {"B", 4}});
  wmOperator *browse = op("POSELIB_OT_browse_interactive");
  // pose_index counts from 0 and active_marker from 1: index 1 is B, whose key value is 2, and it
  // becomes marker 2.
  RNA_int_set(browse->ptr, "pose_index", 1);
  EXPECT_EQ(exec(browse), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(chan()->loc[0], 2.0f);
  EXPECT_EQ(ob->poselib->active_marker, 2);
}

} // namespace
