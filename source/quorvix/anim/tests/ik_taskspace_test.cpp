/* The Taskspace IK glue against a recording stand-in of the Taskspace library: the scenes built
 * from IK trees, the callbacks the library calls, and a step with the write-back. */

#include "QKE_ik_taskspace.h"

#include "ik_fixture.h"
#include "taskspace_recorder.h"

#include "QVI_math_rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Names = std::vector<std::string>;

namespace {

// Checks the glue between poses and the Taskspace library by swapping the library's function table
// for a recorder. build raises the rebuild flag and converts the IK trees into scenes, which
// ts_arm and solver_scene then open as recorder objects to show the segments, limits, goals and
// constraint sets they were given. Other tests call the callbacks directly with hand-made value
// records, or run a pose evaluation and look at the recorded updates and the channels. The table
// and the recorder's prepare result are global, so SetUp puts them in a known state for each test.
struct TaskspaceFixture : IKFixture {
  QKE_TaskspaceLibrary saved_library = {};

  void SetUp() override
  {
    IKFixture::SetUp();
    saved_library = QKE_taskspace_library;
    QKE_taskspace_library = recorder::library();
    recorder::Scene::prepare_result() = true;
    recorder::log().calls.clear();
  }
  // The pose data goes first, while the table that made its objects is still installed and the
  // pose still exists. Only then is the saved table put back.
  void TearDown() override
  {
    if (ob.pose) {
      taskspace_remove_pose_data(ob.pose);
    }
    QKE_taskspace_library = saved_library;
    IKFixture::TearDown();
  }

  void rebuild_taskspace()
  {
    rebuild();
    // Set after the rebuild, which creates the pose when there isn't one yet.
    ob.pose->iksolver = IKSOLVER_TASKSPACE;
  }

  /* B0 -> B1 with an IK constraint on B1, and a parameter record of the pose's own. */
  bTaskspace *chain_with_parameters()
  {
    Bone *tip = add_chain(nullptr, "B", 2);
    rebuild_taskspace();
    add_ik(tip->name, 0);
    QKE_pose_ik_parameters_init(ob.pose);
    return static_cast<bTaskspace *>(ob.pose->ikparam);
  }

  /* Builds the scenes as the pose solver's first call does. */
  TaskspaceSolveScene *build()
  {
    // Without this flag an existing scene would be kept, and settings changed since the last build
    // wouldn't show.
    ob.pose->flag |= POSE_WAS_REBUILT;
    QKE_ik_initialize_trees(scene, &ob, 1.0f);
    auto *data = static_cast<TaskspacePoseData *>(ob.pose->ikdata);
    // Null means that no scene was made, which several tests expect. Otherwise this is the first
    // scene, enough for tests whose bones form a single tree. A later build replaces it, so
    // pointers taken from an earlier one must not be used again.
    return data ? data->first : nullptr;
  }

  // The scene stores its library objects untyped. This cast and the one in solver_scene hold only
  // for scenes built while the recorder's table is installed.
  static recorder::Armature &ts_arm(TaskspaceSolveScene *ts)
  {
    return *static_cast<recorder::Armature *>(ts->armature);
  }
  static recorder::Scene &solver_scene(TaskspaceSolveScene *ts)
  {
    return *static_cast<recorder::Scene *>(ts->solver_scene);
  }
};

}  // namespace

// Changes the tip's locks, limits and stretch and checks the joint kind with the segments made for
// it. Names consist of the bone and a joint suffix, so the expected lists also fix the order of
// the segments.
TEST_F(TaskspaceFixture, SegmentsFollowTheFreeAxes)
{
  Bone *tip = add_chain(nullptr, "B", 2);
  rebuild_taskspace();
  bKinematicConstraint *data = nullptr;
  add_ik(tip->name, 0, &data);
  bPoseChannel *pchan = channel(tip->name);

  const short lock_all = BONE_IK_NO_XDOF | BONE_IK_NO_YDOF | BONE_IK_NO_ZDOF;
  struct Case {
    const char *what;
    short ikflag;
    float xmin, xmax, ikstretch;
    short kind;
    Names segments;
  };
  // The free axes choose the joint. X and Z together become one swing segment, while X with Y, or
  // Y with Z, needs two segments in a row, Y last. A limit range of 0..0 counts as a lock, a
  // temporary lock counts like a lasting one, and an X limit on a free bone splits the sphere into
  // swing and twist. Stretch adds a TY segment at the end.
  const Case cases[] = {
      {"free", 0, 0, 0, 0, TS_JOINT_SPHERE, {"B1:SJ"}},
      {"all locked", lock_all, 0, 0, 0, TS_JOINT_FIXED, {"B1:F"}},
      {"stretch only", lock_all, 0, 0, 0.5f, TS_JOINT_STRETCH, {"B1:TY"}},
      {"X limit 0..0", short(BONE_IK_XLIMIT | BONE_IK_NO_YDOF | BONE_IK_NO_ZDOF), 0, 0, 0,
       TS_JOINT_FIXED, {"B1:F"}},
      {"X only", short(BONE_IK_NO_YDOF | BONE_IK_NO_ZDOF), 0, 0, 0, TS_JOINT_RX, {"B1:RX"}},
      {"Y only", short(BONE_IK_NO_XDOF | BONE_IK_NO_ZDOF), 0, 0, 0, TS_JOINT_RY, {"B1:RY"}},
      {"Z locked for now", short(BONE_IK_NO_XDOF | BONE_IK_NO_YDOF_TEMP), 0, 0, 0, TS_JOINT_RZ,
       {"B1:RZ"}},
      {"X and Y", BONE_IK_NO_ZDOF, 0, 0, 0, TS_JOINT_RXY, {"B1:RX", "B1:RY"}},
      {"Y and Z", BONE_IK_NO_XDOF, 0, 0, 0, TS_JOINT_RYZ, {"B1:RZ", "B1:RY"}},
      {"X and Z", BONE_IK_NO_YDOF, 0, 0, 0, TS_JOINT_SWING, {"B1:SW"}},
      {"all with an X limit", BONE_IK_XLIMIT, -0.5f, 0.5f, 0, TS_JOINT_SWING_TWIST,
       {"B1:SW", "B1:RY"}},
      {"free and stretching", 0, 0, 0, 0.5f, TS_JOINT_SPHERE | TS_JOINT_STRETCH,
       {"B1:SJ", "B1:TY"}},
  };
  for (const Case &c : cases) {
    pchan->ikflag = c.ikflag;
    pchan->limitmin[0] = c.xmin;
    pchan->limitmax[0] = c.xmax;
    pchan->ikstretch = c.ikstretch;
    TaskspaceSolveScene *ts = build();
    ASSERT_NE(ts, nullptr) << c.what;
    ASSERT_EQ(ts->channel_count, 2) << c.what;
    EXPECT_EQ(ts->channels[1].joint_kind, c.kind) << c.what;
    /* B0 sits at the origin with the identity rest rotation: no ":H" segment. */
    Names expected = {"B0:SJ"};
    expected.insert(expected.end(), c.segments.begin(), c.segments.end());
    EXPECT_EQ(ts_arm(ts).names(), expected) << c.what;
    // What follows the bone attaches to its last segment, so for a bone of two segments this has
    // to be the second one.
    EXPECT_EQ(ts->channels[1].tail_segment, c.segments.back()) << c.what;
    EXPECT_EQ(ts_arm(ts).segments[1].parent, "B0:SJ") << c.what;
    // One weight per joint value, not per segment: a sphere segment alone brings three.
    EXPECT_EQ(int(ts_arm(ts).weights.size()), ts->joint_count) << c.what;
  }
}

// A bone whose rest frame differs from its parent's end needs a fixed segment to carry the
// difference before its joint.
TEST_F(TaskspaceFixture, HeadSegmentOnlyForOffsetOrTurnedBones)
{
  const float o[3] = {0, 0, 0}, y1[3] = {0, 1, 0}, x1[3] = {1, 0, 0}, up[3] = {0, 0, 1};
  struct Case {
    const char *what;
    const float *head, *tail;
    Names segments;
  };
  const Case cases[] = {
      {"on the parent's tail", o, y1, {"B:SJ"}},
      {"offset head", up, y1, {"B:H", "B:SJ"}},
      {"turned rest", o, x1, {"B:H", "B:SJ"}},
  };
  for (const Case &c : cases) {
    // Bones and pose are made afresh for each case. The pointer is cleared so that the rebuild
    // creates a new pose instead of using the destroyed one.
    QKE_bone_list_release(&arm->bonebase);
    QKE_pose_destroy(ob.pose);
    ob.pose = nullptr;
    add_bone(nullptr, "B", c.head, c.tail);
    rebuild_taskspace();
    add_ik("B", 0);
    TaskspaceSolveScene *ts = build();
    ASSERT_NE(ts, nullptr) << c.what;
    EXPECT_EQ(ts_arm(ts).names(), c.segments) << c.what;
    // Whichever segment comes first hangs on the armature's root; with a head segment, the joint
    // comes after it.
    EXPECT_EQ(ts_arm(ts).segments.front().parent, "root") << c.what;
    // Has to happen before the next round destroys the pose that owns this data.
    taskspace_remove_pose_data(ob.pose);
  }
}

// With Y locked, the X and Z rotations share one swing segment, so limits and weights must be
// matched to values 0 and 1 rather than to axes 0 and 2.
TEST_F(TaskspaceFixture, LimitsRotationControlAndWeights)
{
  Bone *tip = add_chain(nullptr, "B", 1);
  rebuild_taskspace();
  add_ik(tip->name, 0);
  bPoseChannel *pchan = channel(tip->name);
  pchan->ikflag = BONE_IK_NO_YDOF | BONE_IK_XLIMIT | BONE_IK_ZLIMIT | BONE_IK_ROTCTL;
  pchan->limitmin[0] = -0.5f;
  pchan->limitmax[0] = 0.25f;
  pchan->limitmin[2] = -1.0f;
  pchan->limitmax[2] = 1.0f;
  pchan->stiffness[0] = 0.25f;
  pchan->stiffness[2] = 0.5f;

  TaskspaceSolveScene *ts = build();
  ASSERT_NE(ts, nullptr);
  EXPECT_EQ(ts_arm(ts).names(), (Names{"B0:SW"}));
  ASSERT_EQ(ts_arm(ts).limits.size(), 2u);
  EXPECT_EQ(ts_arm(ts).limits[0].value, 0u);
  EXPECT_FLOAT_EQ(float(ts_arm(ts).limits[0].min), -0.5f);
  EXPECT_FLOAT_EQ(float(ts_arm(ts).limits[0].max), 0.25f);
  EXPECT_EQ(ts_arm(ts).limits[1].value, 1u) << "Z is the swing's second value";
  EXPECT_FLOAT_EQ(float(ts_arm(ts).limits[1].max), 1.0f);
  // The segment gets a joint callback because BONE_IK_ROTCTL is set on the channel.
  EXPECT_EQ(ts_arm(ts).callbacks, (Names{"B0:SW"}));
  // Weights are 1 - stiffness: 1 - 0.25 for X and 1 - 0.5 for Z.
  EXPECT_EQ(ts_arm(ts).weights, (std::vector<double>{0.75, 0.5}));

  /* A limit the library refuses makes no scene. */
  pchan->ikflag = BONE_IK_NO_YDOF | BONE_IK_NO_ZDOF | BONE_IK_XLIMIT;
  QKE_taskspace_library.armature_new = []() -> Taskspace::Armature * {
    struct Refusing : recorder::Armature {
      // A negative result is the refusal; the conversion must give up on the scene and not go on
      // without the limit.
      int add_limit(const char *, unsigned, double, double) override { return -1; }
    };
    return new Refusing();
  };
  EXPECT_EQ(build(), nullptr);
}

// Goes through the ways in which no scene comes about, and checks that the pose can still be
// evaluated afterwards.
TEST_F(TaskspaceFixture, SolverChoiceAndMissingLibrary)
{
  bTaskspace *param = chain_with_parameters();

  struct Case {
    short solver;
    bool made;
  };
  // Solver numbers 0 and 1 are known; one above and one below that range are refused. Failures
  // follow successes, so a scene left from an earlier round would be noticed.
  for (const Case &c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{-1, false}}) {
    param->solver = c.solver;
    TaskspaceSolveScene *ts = build();
    EXPECT_EQ(ts != nullptr, c.made) << c.solver;
    if (ts) {
      EXPECT_EQ(static_cast<recorder::Solver *>(ts->solver)->kind, Taskspace::SolverKind(c.solver));
      // POSE_TREE on the root tells the pose solver that a scene will compute this chain. If it
      // stayed set without a scene, nobody would compute the root.
      EXPECT_TRUE(channel("B0")->flag & POSE_TREE);
    }
    else {
      EXPECT_FALSE(channel("B0")->flag & POSE_TREE) << "the pose solver computes the root";
    }
    EXPECT_EQ(channel("B0")->iktree.first, nullptr) << "trees are freed once converted";
  }

  // A valid solver again, so that the null result below can only come from the failing prepare
  // step.
  param->solver = 0;
  recorder::Scene::prepare_result() = false;
  EXPECT_EQ(build(), nullptr) << "an inconsistent scene";
  // Back to success before the table is emptied, which keeps the two causes of failure apart.
  recorder::Scene::prepare_result() = true;

  QKE_taskspace_library = {};
  EXPECT_EQ(build(), nullptr);
  /* Pose solving still computes every channel. */
  QKE_pose_solve(scene, &ob);
  // Two unit bones at rest end at Y = 2.
  EXPECT_FLOAT_EQ(channel("B1")->pose_tail[1], 2.0f);
}

// Walks through the constraint flags and checks which objects, goals and constraint sets come out
// of them, along with the names that tie them together.
TEST_F(TaskspaceFixture, GoalsFramesAndConstraintSets)
{
  Bone *tip = add_chain(nullptr, "B", 2);
  rebuild_taskspace();
  bKinematicConstraint *data = nullptr;
  bConstraint *con = add_ik(tip->name, 0, &data);
  QVI_str_copy_bounded(con->name, "Reach", sizeof(con->name));
  target.obmat[3][1] = 4;

  struct Case {
    const char *what;
    short type, flag;
    unsigned bits; /* 0: no constraint set */
    bool target_first;
  };
  const short pos = CONSTRAINT_IK_TIP | CONSTRAINT_IK_POS;
  // Position takes the bits 1, 2 and 4 for X, Y and Z, so leaving out Y gives 0x5. Rotation about
  // X and Y adds 8 and 16, which makes 0x1f with the full position.
  const Case cases[] = {
      {"position", CONSTRAINT_IK_TYPE_COPYPOSE, pos, 0x7, false},
      {"position without Y", CONSTRAINT_IK_TYPE_COPYPOSE, short(pos | CONSTRAINT_IK_NO_POS_Y),
       0x5, false},
      {"position and rotation without Z", CONSTRAINT_IK_TYPE_COPYPOSE,
       short(pos | CONSTRAINT_IK_ROT | CONSTRAINT_IK_NO_ROT_Z), 0x1f, false},
      {"target axes are the reference", CONSTRAINT_IK_TYPE_COPYPOSE,
       short(pos | CONSTRAINT_IK_REF_TARGET), 0x7, true},
      {"nothing controlled", CONSTRAINT_IK_TYPE_COPYPOSE, CONSTRAINT_IK_TIP, 0, false},
      {"distance", CONSTRAINT_IK_TYPE_DISTANCE, CONSTRAINT_IK_TIP, 0, false},
  };
  for (const Case &c : cases) {
    data->type = c.type;
    data->flag = c.flag;
    data->dist = 1.5f;
    TaskspaceSolveScene *ts = build();
    ASSERT_NE(ts, nullptr) << c.what;
    recorder::Scene &s = solver_scene(ts);
    // Three objects in every case, in a fixed order: the base, the armature placed relative to it,
    // and the target. The set decides only how they are constrained.
    ASSERT_EQ(s.objects.size(), 3u) << c.what;
    EXPECT_EQ(s.objects[0].name, "OBRig:B");
    EXPECT_EQ(s.objects[0].relative_to, "");
    EXPECT_EQ(s.objects[1].name, "OBRig:AR");
    EXPECT_EQ(s.objects[1].relative_to, "OBRig:B");
    EXPECT_EQ(s.objects[2].name, "B1:T:Reach");
    ASSERT_EQ(ts->goal_count, 1);
    TaskspaceGoal *goal = ts->goals[0];
    EXPECT_STREQ(goal->constraint_name, "B1:C:Reach");
    // The end effector sits on the tip's last segment. It is the first one registered, hence index
    // 0 in the set further down.
    EXPECT_EQ(ts_arm(ts).end_effectors, (Names{"B1:SJ"}));
    /* The target frame starts where the target is, in the solver's layout. */
    EXPECT_DOUBLE_EQ(static_cast<recorder::Frame *>(goal->target_frame)->initial.pos.v[1], 4.0);

    // A distance goal gets its own kind of set and error function, and its target isn't mixed with
    // the rest pose.
    if (c.type == CONSTRAINT_IK_TYPE_DISTANCE) {
      ASSERT_EQ(s.sets.size(), 1u);
      auto *set = dynamic_cast<recorder::Distance *>(s.sets[0].set);
      ASSERT_NE(set, nullptr);
      EXPECT_DOUBLE_EQ(set->distance, 1.5);
      EXPECT_TRUE(set->every_substep);
      // The mean of two bones of length 1, not the chain's total length of 2.
      EXPECT_DOUBLE_EQ(set->arm_length, 1.0) << "average bone length";
      EXPECT_EQ(goal->error_callback, taskspace_distance_error);
      EXPECT_FALSE(goal->mix_from_rest);
      continue;
    }
    // Nothing to control means no set, although the goal itself and its target object still exist.
    if (!c.bits) {
      EXPECT_TRUE(s.sets.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(s.sets.size(), 1u) << c.what;
    auto *set = dynamic_cast<recorder::CopyPose *>(s.sets[0].set);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->control, c.bits) << c.what;
    EXPECT_EQ(set->output, c.bits) << c.what;
    EXPECT_EQ(goal->control_kind, short(c.bits)) << c.what;
    EXPECT_DOUBLE_EQ(set->accuracy, 1e-6);
    EXPECT_EQ(set->max_iterations, 100u);
    EXPECT_DOUBLE_EQ(set->position_weight, double(data->weight));
    EXPECT_EQ(s.sets[0].name, "B1:C:Reach");
    // The first object is the reference whose axes are used. CONSTRAINT_IK_REF_TARGET swaps the
    // two names and changes nothing else in the set.
    EXPECT_EQ(s.sets[0].first, c.target_first ? "B1:T:Reach" : "OBRig:AR") << c.what;
    EXPECT_EQ(s.sets[0].second, c.target_first ? "OBRig:AR" : "B1:T:Reach") << c.what;
    EXPECT_EQ(s.sets[0].end_effector, 0);
    EXPECT_TRUE(goal->mix_from_rest);
  }
}

// A0 and C0 branch off the same root R0, so constraints on both end up as two goals of one scene.
TEST_F(TaskspaceFixture, PoleOnlyForASingleTarget)
{
  Bone *mid = add_chain(nullptr, "R", 1);
  add_chain(mid, "A", 1);
  add_chain(mid, "C", 1);
  rebuild_taskspace();
  Object pole{};
  QVI_m4_identity(pole.obmat);
  bKinematicConstraint *da = nullptr, *dc = nullptr;
  bConstraint *con_a = add_ik("A0", 0, &da);
  da->poletar = &pole;

  TaskspaceSolveScene *ts = build();
  ASSERT_NE(ts, nullptr);
  EXPECT_EQ(ts->pole_constraint, con_a);
  // A goal with a pole takes its target as it is, without mixing from the rest tip.
  EXPECT_FALSE(ts->goals[0]->mix_from_rest);

  add_ik("C0", 0, &dc);
  dc->poletar = &pole;
  ts = build();
  ASSERT_NE(ts, nullptr);
  EXPECT_EQ(ts->goal_count, 2);
  // Both constraints name a pole now, yet neither is used: with two goals the scene has none.
  EXPECT_EQ(ts->pole_constraint, nullptr);
}

// Building is done once and the scene is reused over evaluations, until the rebuild flag asks for
// a new one.
TEST_F(TaskspaceFixture, ScenesStayUntilThePoseIsRebuilt)
{
  Bone *tip = add_chain(nullptr, "B", 2);
  rebuild_taskspace();
  add_ik(tip->name, 0);
  TaskspaceSolveScene *ts = build();
  ASSERT_NE(ts, nullptr);

  bPoseChannel *root = channel("B0");
  // Cleared by hand so that the next call has to set it again; without it, the kept scene would
  // never be executed.
  root->flag &= ~POSE_TREE;
  // The flag isn't raised again before this call, so it takes the path that keeps the scene.
  QKE_ik_initialize_trees(scene, &ob, 1.0f);
  EXPECT_EQ(static_cast<TaskspacePoseData *>(ob.pose->ikdata)->first, ts) << "kept";
  EXPECT_TRUE(root->flag & POSE_TREE) << "so that the pose solver executes it";
  // No tree may stay on the channel on the keeping path either.
  EXPECT_EQ(root->iktree.first, nullptr);

  QKE_ik_remove_pose_data(ob.pose);
  EXPECT_EQ(ob.pose->ikdata, nullptr);
}

// Calls the distance callback with prepared values. A limit that is respected gets weight 0, so
// the chain is free to move until it is crossed.
TEST_F(TaskspaceFixture, DistanceCallbackWeighsOnlyViolatedLimits)
{
  Bone *tip = add_chain(nullptr, "B", 1);
  rebuild_taskspace();
  bKinematicConstraint *data = nullptr;
  bConstraint *con = add_ik(tip->name, 0, &data);
  data->type = CONSTRAINT_IK_TYPE_DISTANCE;
  data->dist = 1.0f;
  data->weight = 0.7f;
  TaskspaceSolveScene *ts = build();
  ASSERT_NE(ts, nullptr);
  TaskspaceGoal *goal = ts->goals[0];

  struct Case {
    const char *what;
    short mode;
    double current;
    unsigned step_flag;
    short con_flag;
    double weight, desired;
  };
  // The constraint stores its weight as a float. Widening the same float makes the exact
  // comparison work, which a plain 0.7 would not.
  const double w = double(0.7f);
  // With a distance of 1, an inside limit aims at 0.95 and an outside limit at 1.05, a little past
  // the border on the permitted side. On the surface the aim is 1 itself, and the weight applies
  // whatever the current distance.
  const Case cases[] = {
      {"inside, within", LIMITDIST_INSIDE, 0.5, 0, 0, 0.0, 0.95},
      {"inside, beyond", LIMITDIST_INSIDE, 1.5, 0, 0, w, 0.95},
      {"outside, within", LIMITDIST_OUTSIDE, 1.5, 0, 0, 0.0, 1.05},
      {"outside, beyond", LIMITDIST_OUTSIDE, 0.5, 0, 0, w, 1.05},
      {"on the surface", LIMITDIST_ONSURFACE, 0.5, 0, 0, w, 1.0},
      {"substep keeps the desired value", LIMITDIST_INSIDE, 1.5, Taskspace::TIMESTEP_SUBSTEP, 0,
       w, -3.0},
      {"muted", LIMITDIST_INSIDE, 1.5, 0, CONSTRAINT_OFF, 0.0, -3.0},
  };
  for (const Case &c : cases) {
    data->mode = c.mode;
    con->flag = c.con_flag;
    recorder::Values v;
    v.singles[0][0].current = c.current;
    // A value the callback would never work out here, so finding -3 afterwards proves that the
    // desired distance was left alone, as in a substep or with a muted constraint.
    v.singles[0][0].desired = -3.0;
    v.records[0].value_count = 1;
    const Taskspace::Timestamp step{0.0, 0.04, c.step_flag};
    EXPECT_TRUE(taskspace_distance_callback(step, v.records, 1, goal));
    EXPECT_DOUBLE_EQ(v.records[0].weight, c.weight) << c.what;
    EXPECT_NEAR(v.singles[0][0].desired, c.desired, 1e-6) << c.what;
    // The weight is passed on in every case, zero included; otherwise the solver would keep using
    // an earlier one.
    EXPECT_TRUE(v.records[0].action & Taskspace::ACT_WEIGHT) << c.what;
    // Separates the cases that wrote a new distance from those that kept the -3.
    if (c.desired > 0.0) {
      EXPECT_EQ(v.singles[0][0].action, 0x9u) << c.what;
      EXPECT_DOUBLE_EQ(v.records[0].feedback, 0.8) << "animation mode";
      EXPECT_TRUE(v.records[0].action & Taskspace::ACT_FEEDBACK) << c.what;
    }
  }

  recorder::Values v;
  v.singles[0][0].current = 1.25;
  v.singles[0][0].desired = 0.95;
  taskspace_distance_error(v.records, 1, goal);
  // The error is current minus desired distance: 1.25 - 0.95 = 0.3.
  EXPECT_NEAR(con->lin_error, 0.3f, 1e-6f);
}

// Record 0 stands for position and record 1 for rotation, each with its own weight from the
// constraint.
TEST_F(TaskspaceFixture, CopyPoseCallbackAndErrors)
{
  Bone *tip = add_chain(nullptr, "B", 1);
  rebuild_taskspace();
  bKinematicConstraint *data = nullptr;
  bConstraint *con = add_ik(tip->name, 0, &data);
  data->flag = CONSTRAINT_IK_TIP | CONSTRAINT_IK_POS | CONSTRAINT_IK_ROT;
  data->weight = 0.5f;
  data->orientweight = 0.25f;
  TaskspaceSolveScene *ts = build();
  ASSERT_NE(ts, nullptr);
  TaskspaceGoal *goal = ts->goals[0];
  const Taskspace::Timestamp step{0.0, 0.04, 0};

  recorder::Values v;
  // The goal's own switch picks the feedback: 0.8 in animation mode, the value from the parameters
  // in simulation.
  goal->simulation = 0;
  taskspace_copypose_callback(step, v.records, 2, goal);
  EXPECT_DOUBLE_EQ(v.records[0].weight, 0.5);
  EXPECT_DOUBLE_EQ(v.records[1].weight, 0.25);
  EXPECT_EQ(v.records[0].action, 0x18u);
  EXPECT_DOUBLE_EQ(v.records[0].feedback, 0.8);
  goal->simulation = 1;
  taskspace_copypose_callback(step, v.records, 2, goal);
  EXPECT_DOUBLE_EQ(v.records[1].feedback, 20.0) << "the parameters' feedback";

  // A muted constraint still gives an answer: both weights drop to zero, and the action bits
  // shrink from 0x18 to 0x10.
  con->flag |= CONSTRAINT_OFF;
  taskspace_copypose_callback(step, v.records, 2, goal);
  EXPECT_DOUBLE_EQ(v.records[0].weight, 0.0);
  EXPECT_EQ(v.records[1].action, 0x10u);
  con->flag &= ~CONSTRAINT_OFF;

  // Position differs by 3 along X and 4 along Y, so the linear error is their combined length, 5.
  // Rotation matches on every axis and gives 0.
  for (int i = 0; i < 3; i++) {
    v.singles[0][i].current = i == 0 ? 3.0 : 0.0;
    v.singles[0][i].desired = i == 1 ? 4.0 : 0.0;
    v.singles[1][i].current = 0.5;
    v.singles[1][i].desired = 0.5;
  }
  taskspace_copypose_error(v.records, 2, goal);
  EXPECT_FLOAT_EQ(con->lin_error, 5.0f);
  EXPECT_FLOAT_EQ(con->rot_error, 0.0f);
}

// Runs three full evaluations on one scene: nothing moves, then the tip is stretched, then the
// constraint is muted.
TEST_F(TaskspaceFixture, AnimationStepWritesTheFramesBack)
{
  Bone *tip = add_chain(nullptr, "B", 2);
  rebuild_taskspace();
  bKinematicConstraint *data = nullptr;
  add_ik(tip->name, 0, &data);
  bPoseChannel *ptip = channel(tip->name);
  // With rotation locked and stretch on, the tip has a single value. It comes after the root's
  // three, which makes it index 3 of the four.
  ptip->ikflag = BONE_IK_NO_XDOF | BONE_IK_NO_YDOF | BONE_IK_NO_ZDOF;
  ptip->ikstretch = 0.5f;
  ob.pose->flag |= POSE_WAS_REBUILT;

  QKE_pose_solve(scene, &ob);
  auto *pd = static_cast<TaskspacePoseData *>(ob.pose->ikdata);
  ASSERT_NE(pd, nullptr);
  TaskspaceSolveScene *ts = pd->first;
  ASSERT_NE(ts, nullptr);
  recorder::Scene &s = solver_scene(ts);
  ASSERT_EQ(s.updates.size(), 1u) << "the changes were already below the precision";
  EXPECT_DOUBLE_EQ(s.updates[0].timestep, 1.0);
  EXPECT_EQ(s.updates[0].substeps, 0u);
  EXPECT_FALSE(s.updates[0].interpolate);
  EXPECT_FALSE(s.updates[0].cache) << "animation mode reiterates";
  ASSERT_EQ(ts_arm(ts).values.size(), 4u);
  EXPECT_NEAR(ts_arm(ts).values[3], 1.0, 1e-6) << "the stretch value is the bone's length";

  /* Nothing moved: the channels keep their rest matrices. */
  for (const char *name : {"B0", "B1"}) {
    bPoseChannel *pchan = channel(name);
    EXPECT_TRUE(pchan->flag & POSE_DONE) << name;
    for (int i = 0; i < 4; i++) {
      for (int j = 0; j < 4; j++) {
        EXPECT_NEAR(pchan->pose_mat[i][j], pchan->bone->arm_mat[i][j], 1e-5f) << name;
      }
    }
  }

  /* A translation joint the step leaves at twice its rest value scales the bone by two. */
  ob.pose->flag &= ~POSE_WAS_REBUILT;
  s.updates.clear();
  // Plays the part of the library moving a joint: each recorded update leaves the stretch value at
  // 2.
  s.on_update = [&]() { ts_arm(ts).values[3] = 2.0; };
  QKE_pose_solve(scene, &ob);
  ASSERT_EQ(pd->first, ts) << "the scene was kept";
  EXPECT_EQ(s.updates.size(), 1u);
  // The scale shows in all three axes of the matrix, not only along the bone.
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(QVI_v3_length(ptip->pose_mat[i]), 2.0f, 1e-5f) << i;
  }
  EXPECT_NEAR(ptip->pose_head[1], 1.0f, 1e-5f);
  // The head stays at 1 on the root's tail, and the doubled bone puts the tail at 1 + 2 = 3.
  EXPECT_NEAR(ptip->pose_tail[1], 3.0f, 1e-5f);
  EXPECT_NEAR(ptip->pose_mat[3][1], 1.0f, 1e-5f);

  /* Every goal muted and no limits: not stepped, the channels keep what the pose solver gave. */
  s.updates.clear();
  static_cast<bConstraint *>(ptip->constraints.first)->flag |= CONSTRAINT_OFF;
  QKE_pose_solve(scene, &ob);
  EXPECT_TRUE(s.updates.empty());
  // The hook is still installed and would stretch the bone, so a tail at 2 confirms that no step
  // was taken.
  EXPECT_NEAR(ptip->pose_tail[1], 2.0f, 1e-5f);
}

// Checks how the parameters reach solver, scene and armature in both modes, then how a step is
// timed and stored with the cache.
TEST_F(TaskspaceFixture, ParametersSimulationAndCache)
{
  bTaskspace *param = chain_with_parameters();

  struct Case {
    bool simulation;
    double min_step, max_step, velocity, feedback;
  };
  // Simulation must be the last case: the cache checks after the loop use the scene it leaves, and
  // animation mode makes no cache.
  for (const Case &c : {Case{false, 1.0, 1.0, 0.52, 0.8}, Case{true, 0.01, 0.06, 50.0, 20.0}}) {
    param->flag = short(c.simulation ? TASKSPACE_SIMULATION : 0);
    TaskspaceSolveScene *ts = build();
    ASSERT_NE(ts, nullptr);
    auto *solver = static_cast<recorder::Solver *>(ts->solver);
    // Two unit bones give an arm length of 2, so the maximum damping of 0.5 arrives as 1 and the
    // 0.15 below as 0.3.
    EXPECT_NEAR(solver->params[1], 2.0 * 0.5, 1e-6) << "arm length times maximum damping";
    EXPECT_NEAR(solver->params[2], 2.0 * 0.15, 1e-6);
    EXPECT_NEAR(solver->params[0], c.velocity, 1e-6);
    EXPECT_NEAR(solver_scene(ts).min_step, c.min_step, 1e-6);
    EXPECT_NEAR(solver_scene(ts).max_step, c.max_step, 1e-6);
    EXPECT_NEAR(ts_arm(ts).feedback, c.feedback, 1e-6);
    EXPECT_EQ(ts->cache != nullptr, c.simulation);
    EXPECT_EQ(ts->goals[0]->simulation, c.simulation ? 1 : 0);
  }

  TaskspaceSolveScene *ts = static_cast<TaskspacePoseData *>(ob.pose->ikdata)->first;
  auto *cache = static_cast<recorder::Cache *>(ts->cache);
  QKE_ik_clear_cache(ob.pose);
  EXPECT_EQ(cache->cleared, (std::vector<double>{0.0}));

  /* At frame 10 of 25 per second, a cached state 40 ms back gives that step. */
  const double timestamp = 10.0 * 0.04 + 2147483.648;
  cache->has_item = true;
  // The cache counts whole milliseconds, so the time is rounded by adding a half before the cast.
  // At 2147484048 it no longer fits a signed 32-bit integer, which is why the arithmetic is
  // unsigned.
  cache->item_ms = unsigned(timestamp * 1000.0 + 0.5) - 40u;
  recorder::Scene &s = solver_scene(ts);
  taskspace_execute(scene, &ob, channel("B0"), 10.0f);
  ASSERT_EQ(s.updates.size(), 1u);
  EXPECT_NEAR(s.updates[0].timestamp, timestamp, 1e-6);
  // The step runs from the cached state to the present frame: 40 ms, exactly one frame at 25 per
  // second.
  EXPECT_NEAR(s.updates[0].timestep, 0.04, 1e-9);
  EXPECT_EQ(s.updates[0].substeps, 4u);
  EXPECT_TRUE(s.updates[0].cache);
  EXPECT_TRUE(s.updates[0].interpolate);

  /* Nothing cached yet: the first frame reiterates, then stores the result. */
  s.updates.clear();
  cache->has_item = false;
  // Without a cached state there is nothing to step from. The extra first pass settles the chain
  // and isn't stored; the second one writes the cache.
  param->flag |= TASKSPACE_INITIAL_REITERATION;
  taskspace_execute(scene, &ob, channel("B0"), 10.0f);
  ASSERT_EQ(s.updates.size(), 2u);
  EXPECT_FALSE(s.updates[0].cache);
  EXPECT_TRUE(s.updates[1].reiterate && s.updates[1].cache && s.updates[1].interpolate);

  s.updates.clear();
  // Scenes are looked up by their root channel, so any other channel of the chain does nothing.
  taskspace_execute(scene, &ob, channel("B1"), 10.0f);
  EXPECT_TRUE(s.updates.empty()) << "no scene has B1 as its root";
}

// Tests two readings of the same 0.3 rad turn on a one-axis joint: from the posed matrix and from
// the channel's own rotation settings.
TEST_F(TaskspaceFixture, PoseBecomesJointValues)
{
  Bone *tip = add_chain(nullptr, "B", 1);
  rebuild_taskspace();
  add_ik(tip->name, 0);
  bPoseChannel *pchan = channel(tip->name);
  struct Case {
    short ikflag;
    float axis[3];
  };
  const Case cases[] = {
      {short(BONE_IK_NO_YDOF | BONE_IK_NO_ZDOF), {1, 0, 0}},
      {short(BONE_IK_NO_XDOF | BONE_IK_NO_ZDOF), {0, 1, 0}},
      {short(BONE_IK_NO_XDOF | BONE_IK_NO_YDOF), {0, 0, 1}},
  };
  for (const Case &c : cases) {
    pchan->ikflag = c.ikflag;
    TaskspaceSolveScene *ts = build();
    ASSERT_NE(ts, nullptr);
    ASSERT_EQ(ts->joint_count, 1);
    float rot[3][3];
    QVI_axis_angle_to_m3(rot, c.axis, 0.3f);
    // Set after the build, because the conversion reads the posed matrix at the time it is called.
    QVI_m4_from_m3(pchan->pose_mat, rot);
    taskspace_convert_pose(ts);
    EXPECT_NEAR(ts->joint_values[0], 0.3, 1e-5) << c.ikflag;

    /* The joint reference reads the channel's own rotation. */
    pchan->rotmode = 1;
    QVI_v3_scale(pchan->eul, c.axis, 0.3f);
    pchan->ikrotweight = 0.6f;
    recorder::Values v;
    v.records[0].value_count = 1;
    // Marks the stored values as outdated so that the callback works them out from the channel
    // again.
    ts->channels[0].joint_values_valid = 0;
    const Taskspace::Timestamp step{0.0, 0.04, 0};
    EXPECT_TRUE(taskspace_joint_callback(step, v.records, 1, &ts->channels[0]));
    EXPECT_NEAR(v.singles[0][0].desired, 0.3, 1e-5) << c.ikflag;
    // The weight comes from ikrotweight on the channel, and the feedback from the pose's
    // parameters.
    EXPECT_NEAR(v.records[0].weight, 0.6, 1e-6);
    EXPECT_NEAR(v.records[0].feedback, 20.0, 1e-6);
  }
}

TEST_F(TaskspaceFixture, InfluenceMixesTheTargetWithTheTipsRest)
{
  Bone *tip = add_chain(nullptr, "B", 2);
  rebuild_taskspace();
  bConstraint *con = add_ik(tip->name, 0);
  target.obmat[3][1] = 4;
  // Half influence between the rest tip at Y = 2 and the target at 4 gives 2 + 0.5 * (4 - 2) = 3.
  con->enforce = 0.5f;
  TaskspaceSolveScene *ts = build();
  ASSERT_NE(ts, nullptr);
  KINE::Pose next = recorder::identity_pose();
  const Taskspace::Timestamp step{0.0, 0.04, 0};
  // The same pose serves as input and output, so the result is read from it directly.
  ASSERT_TRUE(taskspace_target_callback(step, next, next, ts->goals[0]));
  EXPECT_NEAR(next.pos.v[1], 3.0, 1e-5) << "halfway from the rest tip at 2";
  // Without mixing the influence has no effect on the target, and the callback gives the full 4.
  ts->goals[0]->mix_from_rest = 0;
  taskspace_target_callback(step, next, next, ts->goals[0]);
  EXPECT_NEAR(next.pos.v[1], 4.0, 1e-5);
}

// In the game engine the scene fits its step to the frame rate and takes its first joint values
// from the current pose instead of from rest.
TEST_F(TaskspaceFixture, GameEngineFixesTheStepAndStartsFromThePose)
{
  bTaskspace *param = chain_with_parameters();
  param->flag = TASKSPACE_SIMULATION;
  param->numstep = 4;
  ob.pose->flag |= POSE_GAME_ENGINE;
  bPoseChannel *root = channel("B0");
  float rot[3][3];
  const float x[3] = {1, 0, 0};
  QVI_axis_angle_to_m3(rot, x, 0.5f);
  QVI_m4_from_m3(root->pose_mat, rot);

  TaskspaceSolveScene *ts = build();
  ASSERT_NE(ts, nullptr);
  // One frame at 25 per second split into 4 steps: 0.04 / 4 = 0.01 s for both bounds, so the step
  // can't vary.
  EXPECT_NEAR(param->minstep, 1.0f / 25.0f / 4.0f, 1e-7f);
  EXPECT_NEAR(param->maxstep, 1.0f / 25.0f / 4.0f, 1e-7f);
  EXPECT_TRUE(param->flag & TASKSPACE_AUTO_STEP);
  EXPECT_EQ(ts->cache, nullptr) << "the game engine keeps no cache";
  /* The root is spherical: its values are the rotation vector of its posed rotation. */
  EXPECT_NEAR(ts_arm(ts).values[0], 0.5, 1e-5);

  // The first build switched the automatic step on, so the second must not work out the bounds
  // again and overwrite this 0.5.
  param->minstep = 0.5f;
  ts = build();
  ASSERT_NE(ts, nullptr);
  EXPECT_FLOAT_EQ(param->minstep, 0.5f) << "an automatic step is left alone";
}

// The library may ask for a single value of a joint by its id; the callback must start at that
// value, not at the first one stored.
TEST_F(TaskspaceFixture, JointReferenceStartsAtTheValueTheRecordNames)
{
  Bone *tip = add_chain(nullptr, "B", 1);
  rebuild_taskspace();
  add_ik(tip->name, 0);
  bPoseChannel *pchan = channel(tip->name);
  pchan->rotmode = 1;
  pchan->ikrotweight = 1.0f;
  struct Case {
    short ikflag;
    float eul[3];
    unsigned id;
    double desired;
  };
  const short limit_x = BONE_IK_XLIMIT;
  // Only the Y angle is set, so 0.25 shows that the id led to Y, and 0 that it led to another
  // axis. Ids don't follow the X, Y, Z order: with X and Y free, id 1 is Y and id 2 is X. In the
  // swing and twist joint, Y has id 3.
  const Case cases[] = {
      {BONE_IK_NO_ZDOF, {0.0f, 0.25f, 0.0f}, 2, 0.0},
      {BONE_IK_NO_ZDOF, {0.0f, 0.25f, 0.0f}, 1, 0.25},
      {BONE_IK_NO_XDOF, {0.0f, 0.25f, 0.0f}, 4, 0.0},
      {BONE_IK_NO_XDOF, {0.0f, 0.25f, 0.0f}, 1, 0.25},
      {limit_x, {0.0f, 0.25f, 0.0f}, 3, 0.25},
      {limit_x, {0.0f, 0.25f, 0.0f}, 1, 0.0},
  };
  for (const Case &c : cases) {
    pchan->ikflag = short(c.ikflag | BONE_IK_ROTCTL);
    // A range wider than zero, since an X limit of 0..0 would count as a lock and change the joint
    // kind.
    pchan->limitmin[0] = -1.0f;
    pchan->limitmax[0] = 1.0f;
    QVI_v3_copy(pchan->eul, c.eul);
    TaskspaceSolveScene *ts = build();
    ASSERT_NE(ts, nullptr);
    recorder::Values v;
    v.records[0].id = c.id;
    v.records[0].value_count = 1;
    const Taskspace::Timestamp step{0.0, 0.04, 0};
    taskspace_joint_callback(step, v.records, 1, &ts->channels[0]);
    EXPECT_NEAR(v.singles[0][0].desired, c.desired, 1e-5)
        << "kind " << ts->channels[0].joint_kind << " id " << c.id;
  }
}
