/* Motion paths: settings defaults, making paths for a range, gathering what to bake, and the
 * bake over the frames with the scene brought back to its own. */

#include "QKE_motion_path.h"

#include "QKE_armature.h"

#include "armature_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "motionpath_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

std::vector<int> frames_evaluated;
Object *g_mover = nullptr;
Object *g_rig = nullptr;

/* Stands in for the animation of the main database: both objects move to x = frame, the rig's
 * bones to y = frame, and both are tagged, so that the scene's object update places them. */
void animate_to_frame(Main *, float time)
{
  // Repeated evaluations of one frame in a row are logged once, so the log shows the order of
  // frames and not how often a frame was evaluated.
  if (frames_evaluated.empty() || frames_evaluated.back() != int(time)) {
    frames_evaluated.push_back(int(time));
  }
  for (Object *ob : {g_mover, g_rig}) {
    ob->loc[0] = time;
    ob->recalc |= OB_RECALC_OB | OB_RECALC_DATA;
  }
  // With the rig at x = frame and its bones at y = frame, a bone's head at frame 3 ends up at (3,
  // 3, 0) in the scene.
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(g_rig->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    pchan->loc[1] = time;
  }
}

struct MotionPathFixture : ArmatureObjectFixture {
  Scene *sce = nullptr;
  Object *mover = nullptr;
  Object *rig = nullptr;

  void SetUp() override
  {
    ArmatureObjectFixture::SetUp();
    sce = QKE_scene_add("Scene");
    ASSERT_NE(sce, nullptr);
    sce->lay = 0x1;
    // Baking must bring the scene back to this frame, and the bake tests check it afterwards.
    sce->r.cfra = 8;
    mover = QKE_object_create_bare(OB_EMPTY, "Mover");
    rig = QKE_object_create_bare(OB_ARMATURE, "Rig");
    // Both bones have their head at the origin, so an offset seen in a baked head comes from the
    // animation alone.
    const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0};
    add_bone(nullptr, "Shown", o, y1);
    // The bone's layer 0x2 shares no bit with the armature's layer 0x1 set below, which is what
    // hides it from gathering.
    add_bone(nullptr, "Hidden", o, y1)->layer = 0x2;
    arm->layer = 0x1;
    QKE_armature_rest_matrices(arm);
    rig->data = arm;
    QKE_pose_rebuild_channels(rig, arm);
    for (Object *ob : {mover, rig}) {
      ob->lay = 0x1;
      QKE_scene_add_base(sce, ob);
    }
    // The hook dereferences both globals without a check, so they must point at this test's
    // objects before a bake runs.
    g_mover = mover;
    g_rig = rig;
    QKE_scene_hooks.animsys_evaluate_all = animate_to_frame;
    // The log is a global that outlives a test, so what an earlier bake left there has to go.
    frames_evaluated.clear();
  }
  void TearDown() override
  {
    rig->data = nullptr; /* the fixture's armature is released by it */
    ArmatureObjectFixture::TearDown();
  }

  bPoseChannel *rig_channel(const char *name)
  {
    return QKE_pose_channel_lookup(rig->pose, name);
  }
};

TEST_F(MotionPathFixture, NewObjectsAndPosesTakeTheDefaults)
{
  for (const bAnimVizSettings *avs : {&mover->avs, &rig->pose->avs}) {
    EXPECT_EQ(avs->path_sf, 1);
    EXPECT_EQ(avs->path_ef, 250);
    EXPECT_EQ(avs->path_viewflag, 6);
    EXPECT_EQ(avs->ghost_step, 1);
    EXPECT_EQ(avs->path_bc, 10);
  }
  // There is nothing to expect here: the call passes if it returns on null.
  QKE_animviz_defaults_set(nullptr);
}

TEST_F(MotionPathFixture, EnsureMakesTheRangeAndKeepsAValidPath)
{
  EXPECT_EQ(QKE_motionpath_ensure(nullptr, mover, nullptr), nullptr);
  EXPECT_EQ(QKE_motionpath_ensure(sce, nullptr, nullptr), nullptr);

  // Equal start and end give length 0: the record and the bake flag are still made, but no point
  // array.
  mover->avs.path_sf = mover->avs.path_ef = 5;
  bMotionPath *empty = QKE_motionpath_ensure(sce, mover, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->length, 0);
  EXPECT_EQ(empty->points, nullptr);
  EXPECT_TRUE(mover->avs.path_bakeflag & MOTIONPATH_BAKE_HAS_PATHS);

  struct Case {
    int sf, ef;
    int length, start; /* of the path after ensure */
  };
  // The end frame is exclusive: 2..6 gives 6 - 2 = 4 points, for frames 2 to 5. The second row
  // asks for 1..20, yet the path already has points and so stays at 4 from frame 2.
  const Case cases[] = {
      {2, 6, 4, 2},  /* the empty path is made again */
      {1, 20, 4, 2}, /* a valid path keeps its range */
  };
  for (const Case &c : cases) {
    mover->avs.path_sf = c.sf;
    mover->avs.path_ef = c.ef;
    bMotionPath *mpath = QKE_motionpath_ensure(sce, mover, nullptr);
    EXPECT_EQ(mpath, empty) << "the record is reused";
    EXPECT_EQ(mpath->length, c.length) << c.sf << ".." << c.ef;
    EXPECT_EQ(mpath->start_frame, c.start) << c.sf << ".." << c.ef;
    EXPECT_NE(mpath->points, nullptr);
  }

  QKE_motionpath_destroy(mover->mpath);
  // Cleared by hand after the destroy, so that the next ensure starts without a path and not with
  // the released record.
  mover->mpath = nullptr;
  mover->avs.path_sf = 9;
  mover->avs.path_ef = 3;
  bMotionPath *backwards = QKE_motionpath_ensure(sce, mover, nullptr);
  // 3 - 9 would be -6; the length is held at 0.
  EXPECT_EQ(backwards->length, 0) << "a backwards range holds no points";
  EXPECT_EQ(backwards->points, nullptr);

  // Ensure turns this setting of the pose into a flag on the path itself, so it has to be set
  // before the call.
  rig->pose->avs.path_bakeflag = MOTIONPATH_BAKE_HEADS;
  bMotionPath *bone_path = QKE_motionpath_ensure(sce, rig, rig_channel("Shown"));
  ASSERT_NE(bone_path, nullptr);
  EXPECT_EQ(rig_channel("Shown")->mpath, bone_path);
  EXPECT_TRUE(bone_path->flag & MOTIONPATH_FLAG_BHEAD);
  // The pose still has its default range of 1 to 250, and 250 - 1 = 249.
  EXPECT_EQ(bone_path->length, 249) << "the pose's settings";
}

TEST_F(MotionPathFixture, GatherTakesRequestedPathsOnVisibleLayers)
{
  // Bone paths are requested through the pose's settings. The mover has a path too, but its own
  // settings carry no request.
  rig->pose->avs.recalc = ANIMVIZ_RECALC_PATHS;
  for (const char *name : {"Shown", "Hidden"}) {
    QKE_motionpath_ensure(sce, rig, rig_channel(name));
  }
  QKE_motionpath_ensure(sce, mover, nullptr);
  ListBase targets = {nullptr, nullptr};
  QKE_motionpath_gather_targets(mover, &targets);
  EXPECT_EQ(targets.first, nullptr) << "the object's settings ask for nothing";
  QKE_motionpath_gather_targets(rig, &targets);
  // Both bones have a path and share the request, so the layer is what leaves Hidden out.
  ASSERT_EQ(QVI_list_count(&targets), 1);
  const MPathTarget *mpt = static_cast<MPathTarget *>(targets.first);
  EXPECT_EQ(mpt->pchan, rig_channel("Shown"));
  EXPECT_EQ(mpt->mpath, rig_channel("Shown")->mpath);
  EXPECT_EQ(mpt->ob, rig);
  // This releases the target records; the paths they point to stay with their owners.
  QVI_list_free_links(&targets);
}

TEST_F(MotionPathFixture, BakeStepsTheRangeAndRestoresTheFrame)
{
  // The ranges overlap but differ: the mover has points for frames 2, 3 and 4, the rig's bones for
  // 3 and 4. One pass over the frames has to fill both.
  mover->avs.path_sf = 2;
  mover->avs.path_ef = 5;
  mover->avs.recalc = ANIMVIZ_RECALC_PATHS;
  rig->pose->avs.path_sf = 3;
  rig->pose->avs.path_ef = 5;
  rig->pose->avs.recalc = ANIMVIZ_RECALC_PATHS;
  rig->pose->avs.path_bakeflag = MOTIONPATH_BAKE_HEADS;
  QKE_motionpath_ensure(sce, mover, nullptr);
  QKE_motionpath_ensure(sce, rig, rig_channel("Shown"));
  // Cleared between the two calls, so the path of Shown has the head flag and that of Hidden does
  // not.
  rig->pose->avs.path_bakeflag = 0;
  QKE_motionpath_ensure(sce, rig, rig_channel("Hidden"));
  // A marker that the bake would overwrite if it wrote to the hidden bone's path.
  rig_channel("Hidden")->mpath->points[0].co[2] = 42.0f;

  ListBase targets = {nullptr, nullptr};
  QKE_motionpath_gather_targets(mover, &targets);
  QKE_motionpath_gather_targets(rig, &targets);
  QKE_motionpath_bake(sce, &targets);
  QVI_list_free_links(&targets);

  /* From the smallest start through the current frame 8, which lies outside every range. */
  EXPECT_EQ(frames_evaluated, (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(sce->r.cfra, 8);
  EXPECT_EQ(mover->obmat[3][0], 8.0f) << "evaluated again at its own frame";
  const bMotionPath *path = mover->mpath;
  for (int i = 0; i < path->length; i++) {
    // Point i belongs to frame start + i, so x reads 2, 3, 4.
    EXPECT_EQ(path->points[i].co[0], float(2 + i)) << "point " << i;
  }
  const bMotionPath *heads = rig_channel("Shown")->mpath;
  for (int i = 0; i < heads->length; i++) {
    const float *co = heads->points[i].co;
    EXPECT_EQ(co[0], float(3 + i)) << "through the object's matrix";
    // The bone is one unit long along y, so its tail at frame 3 would read 4 here and its head
    // reads 3.
    EXPECT_EQ(co[1], float(3 + i));
    EXPECT_EQ(co[2], 0.0f) << "heads";
  }
  EXPECT_EQ(rig_channel("Hidden")->mpath->points[0].co[2], 42.0f) << "a hidden bone keeps its points";
  // A finished bake takes back the request on the object and on the pose.
  EXPECT_EQ(mover->avs.recalc & ANIMVIZ_RECALC_PATHS, 0);
  EXPECT_EQ(rig->pose->avs.recalc & ANIMVIZ_RECALC_PATHS, 0);
}

TEST_F(MotionPathFixture, BakeOfAnEmptyRangeDoesNothing)
{
  mover->avs.path_sf = mover->avs.path_ef = 8;
  mover->avs.recalc = ANIMVIZ_RECALC_PATHS;
  QKE_motionpath_ensure(sce, mover, nullptr);
  ListBase targets = {nullptr, nullptr};
  // The first bake gets an empty list. The second gets a target whose path has no points. Neither
  // may evaluate a frame.
  QKE_motionpath_bake(sce, &targets);
  QKE_motionpath_gather_targets(mover, &targets);
  ASSERT_NE(targets.first, nullptr);
  QKE_motionpath_bake(sce, &targets);
  QVI_list_free_links(&targets);
  EXPECT_TRUE(frames_evaluated.empty());
  EXPECT_EQ(sce->r.cfra, 8);
  EXPECT_EQ(mover->avs.recalc, ANIMVIZ_RECALC_PATHS) << "nothing computed, nothing cleared";
}

TEST_F(MotionPathFixture, ALoadedPathShorterThanItsRangeIsNotWrittenPastItsEnd)
{
  mover->avs.path_sf = 1;
  mover->avs.path_ef = 4;
  mover->avs.recalc = ANIMVIZ_RECALC_PATHS;
  bMotionPath *mpath = QKE_motionpath_ensure(sce, mover, nullptr);
  mpath->end_frame = 10; /* as a document may hold it: 3 points for 9 frames */
  ListBase targets = {nullptr, nullptr};
  QKE_motionpath_gather_targets(mover, &targets);
  QKE_motionpath_bake(sce, &targets);
  QVI_list_free_links(&targets);
  // Index 2 is frame 3, the last point there is. Frames 4 to 9 fall within the altered range but
  // have no point to go to.
  EXPECT_EQ(mpath->points[2].co[0], 3.0f);
}

} // namespace
