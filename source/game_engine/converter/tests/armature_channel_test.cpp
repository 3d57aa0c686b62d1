/* The armature's pose channels as scripts see them. */

#include "QV_ArmatureChannel.h"
#include "QV_ArmatureActuator.h"
#include "QV_ArmatureConstraint.h"
#include "DV_GameTypes.h"
#include "DV_QuorvixSceneConverter.h"
#include "QV_GameTypes.h"

#include "QKE_constraint.h"

#include "constraint_types.h"

#include "script_eval.h"
#include "skinned_mesh_fixture.h"

#include <gtest/gtest.h>

namespace
{

TEST_F(SkinnedMeshFixture, ChannelsListThePoseChannels)
{
  PyObject *proxy = armature->SharedProxy();
  EXPECT_EQ(script_eval("result = [c.name for c in a.channels]", proxy, "a"), "['Bone']");
  /* A view of the armature's own list, not a copy: by position from either end and by name. */
  EXPECT_EQ(script_eval("s = a.channels\nresult = (type(s).__name__, len(s), s[-1] is s['Bone'], "
                        "'Bone' in s, len(a.constraints))",
                        proxy, "a"),
            "('DV_PythonSeq', 1, True, True, 0)");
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

namespace
{

TEST_F(SkinnedMeshFixture, ConstraintsLeaveOutKindsTheGameSkipsAndDisabledOnes)
{
  bPoseChannel *pchan = QKE_pose_channel_lookup(armature->GamePose(), "Bone");
  struct Case {
    const char *name;
    short type;
    short flag;
  };
  const Case cases[] = {
      {"Track", 2 /* TRACK_TO */, 0},
      {"Limit", 5 /* LIMIT_ROTATION */, 0},
      {"Broken", 9 /* COPY_LOCATION */, 0x4 /* disabled */},
      {"Copy", 9, 0},
  };
  for (const Case &row : cases) {
    bConstraint *con = QKE_constraint_add_to_list(&pchan->constraints, row.name, row.type);
    ASSERT_NE(con, nullptr) << row.name;
    con->flag |= row.flag;
  }
  armature->BuildConstraintList(nullptr);
  PyObject *proxy = armature->SharedProxy();
  EXPECT_EQ(script_eval("result = [c.name for c in a.constraints]", proxy, "a"),
            "['Track', 'Copy']");
  EXPECT_EQ(script_eval("c = a.constraints[1]\nc.active = False\nresult = c.active", proxy, "a"),
            "False");
  EXPECT_NE(armature->FindConstraint("Bone", "Copy"), nullptr);
  EXPECT_EQ(armature->FindConstraint("Bone", "Limit"), nullptr);
  Py_DECREF(proxy);
}

/* All axes free and half a turn about y: the axis-angle form of the turn. */
TEST_F(SkinnedMeshFixture, JointRotationOfAHalfTurnAboutY)
{
  bPoseChannel *pchan = QKE_pose_channel_lookup(armature->GamePose(), "Bone");
  const float y[3] = {0, 1, 0};
  QVI_axis_angle_to_quat(pchan->quat, y, float(M_PI));
  armature->ClaimActionFrame(nullptr, 0, 1.0);
  armature->PushGamePose();
  armature->PopGamePose();
  PyObject *proxy = armature->SharedProxy();
  EXPECT_EQ(script_eval("result = tuple(round(v, 4) for v in a.channels[0].joint_rotation)",
                        proxy, "a"),
            "(0.0, 3.1416, 0.0)");
  Py_DECREF(proxy);
}

} // namespace

namespace
{

/* The pose is evaluated with the target where the game put it; an inactive constraint leaves
 * the target's document matrix alone. */
TEST_F(SkinnedMeshFixture, ConstraintTargetsFollowTheirGameObjectsWhileActive)
{
  Object target_ob{};
  QVI_str_copy_bounded(target_ob.id.name, "OBTarget", sizeof(target_ob.id.name));
  QVI_m4_identity(target_ob.obmat);
  DV_GameObject *target = new DV_EmptyObject(nullptr, SG_CallbackSet{});
  target->SetDocumentObject(&target_ob);
  target->SetLocalLocation(MT_Point3(5, 0, 0));
  target->UpdateWorldNow(0.0);
  DV_QuorvixSceneConverter converter(QKE_globals.main, nullptr);
  converter.RegisterGameObject(target, &target_ob);

  bPoseChannel *pchan = QKE_pose_channel_lookup(armature->GamePose(), "Bone");
  bConstraint *con = QKE_constraint_add_to_list(&pchan->constraints, "Copy", 9);
  ASSERT_NE(con, nullptr);
  static_cast<bLocateLikeConstraint *>(con->data)->tar = &target_ob;
  static_cast<bLocateLikeConstraint *>(con->data)->flag = 0x7;
  armature->BuildConstraintList(&converter);
  ASSERT_EQ(armature->GetConstraintNumber(), 1);
  EXPECT_EQ(armature->FindConstraint(0)->GetTarget(), target);

  struct Case {
    const char *name;
    bool active;
    float head_x; /* where the copied location puts the bone */
  };
  const Case cases[] = {{"active", true, 5.0f}, {"inactive", false, 0.0f}};
  double time = 1.0;
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    con->flag = row.active ? (con->flag & ~CONSTRAINT_OFF) : (con->flag | CONSTRAINT_OFF);
    armature->ClaimActionFrame(nullptr, 0, time += 1.0);
    armature->PushGamePose();
    EXPECT_NEAR(pchan->pose_head[0], row.head_x, 1e-4);
    armature->PopGamePose();
    /* Afterwards the document keeps its own matrix. */
    EXPECT_FLOAT_EQ(target_ob.obmat[3][0], 0.0f);
  }
  SG_Node *node = target->GetNode();
  target->ReleaseReference();
  delete node;
}

} // namespace

namespace
{

TEST_F(SkinnedMeshFixture, ArmatureActuatorSwitchesItsConstraint)
{
  bPoseChannel *pchan = QKE_pose_channel_lookup(armature->GamePose(), "Bone");
  QKE_constraint_add_to_list(&pchan->constraints, "Copy", 9);
  armature->BuildConstraintList(nullptr);
  bConstraint *con = armature->FindConstraint("Bone", "Copy")->GetConstraint();
  struct Case {
    const char *name;
    int type;
    bool stays_active;
    bool off_after;
  };
  const Case cases[] = {
      {"disable", QV_ArmatureActuator::DISABLE, false, true},
      {"enable", QV_ArmatureActuator::ENABLE, false, false},
      {"run", QV_ArmatureActuator::RUN, true, false},
  };
  double time = 1.0;
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    QV_ArmatureActuator *act =
        new QV_ArmatureActuator(armature, row.type, "Bone", "Copy", nullptr, nullptr, 0.5f);
    EXPECT_EQ(act->GetConstraint(), armature->FindConstraint("Bone", "Copy"));
    act->PostEvent(true);
    EXPECT_EQ(act->Step(time += 1.0, true), row.stays_active);
    EXPECT_EQ((con->flag & CONSTRAINT_OFF) != 0, row.off_after);
    act->ReleaseReference();
  }
  EXPECT_DOUBLE_EQ(armature->LastActionTime(), time);
}

} // namespace

namespace
{

TEST(ConverterGameTypes, TheArmatureAndActionTypesJoinGameTypes)
{
  QV_RegisterGameTypes();
  DV_InitGameTypes();
  EXPECT_EQ(script_eval("import GameTypes\n"
                        "result = [n for n in dir(GameTypes) if n.startswith('QV_')], "
                        "GameTypes.QV_ArmatureObject.__base__.__name__"),
            "(['QV_ActionActuator', 'QV_ArmatureChannel', 'QV_ArmatureConstraint', "
            "'QV_ArmatureObject'], 'DV_GameObject')");
}

} // namespace
