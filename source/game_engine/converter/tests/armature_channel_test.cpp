/* The armature's pose channels as scripts see them. */

#include "QV_ArmatureChannel.h"
#include "QV_ArmatureActuator.h"
#include "QV_ArmatureConstraint.h"
#include "DV_GameTypes.h"
#include "DV_QuorvixSceneConverter.h"
#include "QV_GameTypes.h"

#include "QKE_constraint.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"

#include "constraint_settings_types.h"

#include "constraint_types.h"

#include "DV_ActiveScene.h"
#include "engine_test_services.h"
#include "script_eval.h"
#include "skinned_mesh_fixture.h"

#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <string>

namespace
{

TEST_F(SkinnedMeshFixture, ChannelsListThePoseChannels)
{
  PyObject *proxy = armature->SharedProxy();
  // The fixture's armature has a single bone, so each list of channels here has exactly one entry.
  EXPECT_EQ(script_eval("result = [c.name for c in a.channels]", proxy, "a"), "['Bone']");
  /* A view of the armature's own list, not a copy: by position from either end and by name. */
  EXPECT_EQ(script_eval("s = a.channels\nresult = (type(s).__name__, len(s), s[-1] is s['Bone'], "
                        "'Bone' in s, len(a.constraints))",
                        proxy, "a"),
            "('DV_PythonSeq', 1, True, True, 0)");
  // Position 1 is one past the single channel, and the lookup answers with null.
  EXPECT_EQ(armature->FindChannel(1), nullptr);
  EXPECT_NE(armature->FindChannel("Bone"), nullptr);
  Py_DECREF(proxy);
}

/* update() starts a new action frame at the running engine's time; without a game there is no
 * time to move to. */
TEST_F(SkinnedMeshFixture, UpdateTakesTheEnginesCurrentTime)
{
  EngineUnderTest game;
  // The clock is set before the loop starts, so 2.5 is the time the engine row must find.
  game.clock.now = 2.5;
  game.engine.StartGameLoop(true);
  PyObject *proxy = armature->SharedProxy();
  const struct {
    const char *name;
    DV_DravelEngine *engine;
    double time;
  } rows[] = {
      {"no engine", nullptr, 0.0},
      {"a running engine", &game.engine, 2.5},
  };
  // The row without an engine runs first, while the armature's time has not yet been moved to 2.5.
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    DV_SetActiveEngine(row.engine);
    EXPECT_EQ(script_eval("result = a.update()", proxy, "a"), "None");
    EXPECT_EQ(armature->LastActionTime(), row.time);
  }
  // The active engine is global and game is local to this test, so the pointer must be cleared
  // before game goes out of scope.
  DV_SetActiveEngine(nullptr);
  Dispose(armature);
  // The test has disposed of the armature itself, so the fixture must not be left with a pointer
  // to it.
  armature = nullptr;
  EXPECT_EQ(script_eval("a.update()", proxy, "a"),
            "error: SystemError: QV_ArmatureObject.update() - " SCRIPT_FREED_TEXT);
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
  // The clamp applies to the stored value, not just to what the script reads back: 20 was written
  // and the pose channel holds 10.
  EXPECT_FLOAT_EQ(QKE_pose_channel_lookup(armature->GamePose(), "Bone")->eul[0], 10.0f);
  Py_DECREF(proxy);
}

} // namespace

namespace
{

// "Limit" is left out for its kind. "Broken" has the same kind as "Copy", so its absence can come
// only from the disabled flag.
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
    // The flag is added with |= to keep whatever bits the new constraint was created with.
    con->flag |= row.flag;
  }
  // The list is built from the pose's constraints as they stand at this call, so they must all be
  // added before it.
  armature->BuildConstraintList(nullptr);
  PyObject *proxy = armature->SharedProxy();
  EXPECT_EQ(script_eval("result = [c.name for c in a.constraints]", proxy, "a"),
            "['Track', 'Copy']");
  // Index 1 counts in the filtered list, where "Copy" is second; among the pose's own constraints
  // it is fourth.
  EXPECT_EQ(script_eval("c = a.constraints[1]\nc.active = False\nresult = c.active", proxy, "a"),
            "False");
  // "Copy" was switched off by the script just above, yet it is still found: the disabled flag is
  // checked when the list is built, and a later change does not remove the entry.
  EXPECT_NE(armature->FindConstraint("Bone", "Copy"), nullptr);
  EXPECT_EQ(armature->FindConstraint("Bone", "Limit"), nullptr);
  Py_DECREF(proxy);
}

/* All axes free and half a turn about y: the axis-angle form of the turn. */
TEST_F(SkinnedMeshFixture, JointRotationOfAHalfTurnAboutY)
{
  bPoseChannel *pchan = QKE_pose_channel_lookup(armature->GamePose(), "Bone");
  const float y[3] = {0, 1, 0};
  // Half a turn about y is the quaternion (cos 90, 0, sin 90, 0) = (0, 0, 1, 0) in degrees. As
  // axis times angle it is (0, pi, 0), which rounds to the 3.1416 expected below.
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
  // The document places the target at the origin while the game object goes to x = 5, so the
  // bone's position tells which of the two matrices was used.
  QVI_m4_identity(target_ob.obmat);
  DV_GameObject *target = new DV_EmptyObject(nullptr, SG_CallbackSet{});
  target->SetDocumentObject(&target_ob);
  target->SetLocalLocation(MT_Point3(5, 0, 0));
  // Setting the local location is not enough by itself; the world transform has to be brought up
  // to date before the constraint can follow it.
  target->UpdateWorldNow(0.0);
  DV_QuorvixSceneConverter converter(QKE_globals.main, nullptr);
  // This links the document object to its game object. BuildConstraintList gets the converter and
  // can so turn the constraint's tar into a game target.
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
    // Sets or clears the one bit and leaves the other flags alone.
    con->flag = row.active ? (con->flag & ~CONSTRAINT_OFF) : (con->flag | CONSTRAINT_OFF);
    // Every row gets an action time of its own, 2 and then 3, so neither is taken for a frame
    // already done.
    armature->ClaimActionFrame(nullptr, 0, time += 1.0);
    armature->PushGamePose();
    // Read between push and pop, while the game's pose is in place. An active constraint brings
    // the bone to the game object's x of 5; an inactive one leaves it at 0.
    EXPECT_NEAR(pchan->pose_head[0], row.head_x, 1e-4);
    armature->PopGamePose();
    /* Afterwards the document keeps its own matrix. */
    EXPECT_FLOAT_EQ(target_ob.obmat[3][0], 0.0f);
  }
  // The node is fetched first because target may be gone after the release, and it is deleted
  // separately.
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
  // The rows act on one constraint in turn, so "enable" starts from the state that "disable" left.
  // RUN does not change the flag and is the one type that asks to be stepped again.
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
    // The actuator finds its constraint by bone and constraint name at construction, so the
    // armature's list has to be built by then.
    EXPECT_EQ(act->GetConstraint(), armature->FindConstraint("Bone", "Copy"));
    act->PostEvent(true);
    EXPECT_EQ(act->Step(time += 1.0, true), row.stays_active);
    EXPECT_EQ((con->flag & CONSTRAINT_OFF) != 0, row.off_after);
    act->ReleaseReference();
  }
  // Three steps from 1.0 end at 4.0, and the armature must carry the time of the last one.
  EXPECT_DOUBLE_EQ(armature->LastActionTime(), time);
}

} // namespace

namespace
{

// Both registration calls come before the first import of GameTypes in this test, so the
// converter's types are there to be listed. dir() sorts its names, which fixes the order of the
// expected list.
TEST(ConverterGameTypes, TheArmatureAndActionTypesJoinGameTypes)
{
  QV_RegisterGameTypes();
  DV_InitGameTypes();
  EXPECT_EQ(script_eval("import GameTypes\n"
                        "result = [n for n in dir(GameTypes) if n.startswith('QV_')], "
                        "GameTypes.QV_ArmatureObject.__base__.__name__"),
            "(['QV_ActionActuator', 'QV_ArmatureActuator', 'QV_ArmatureBone', 'QV_ArmatureChannel', "
            "'QV_ArmatureConstraint', 'QV_ArmatureObject', 'QV_Shader', 'QV_ShapeActionActuator'], "
            "'DV_GameObject')");
  /* with the converter's types GameTypes holds the engine's whole list */
  EXPECT_EQ(script_eval("import GameTypes\n"
                        "result = len([n for n in dir(GameTypes) if not n.startswith('__')])"),
            "69");
}

/* An armature whose bone has a COPY_LOCATION constraint on a game object "First" and an IK
 * constraint, with a second game object "Second" to retarget to. */
struct TargetFixture : SkinnedMeshFixture {
  Object first_ob{}, second_ob{};
  DV_GameObject *first = nullptr, *second = nullptr;
  DV_QuorvixSceneConverter *converter = nullptr;
  bPoseChannel *pchan = nullptr;

  // The order is binding: Target registers its object with the converter, so the converter is made
  // first, and the constraint list is built last, when "First" is registered and both constraints
  // exist.
  void SetUp() override
  {
    SkinnedMeshFixture::SetUp();
    converter = new DV_QuorvixSceneConverter(QKE_globals.main, nullptr);
    first = Target(first_ob, "OBFirst");
    second = Target(second_ob, "OBSecond");
    pchan = QKE_pose_channel_lookup(armature->GamePose(), "Bone");
    bConstraint *copy = QKE_constraint_add_to_list(&pchan->constraints, "Copy", 9);
    static_cast<bLocateLikeConstraint *>(copy->data)->tar = &first_ob;
    QKE_constraint_add_to_list(&pchan->constraints, "IK", CONSTRAINT_TYPE_KINEMATIC);
    armature->BuildConstraintList(converter);
  }
  // A test that disposes of a target sets its pointer to null, and the loop then skips it. The
  // game objects go before the converter they were registered with.
  void TearDown() override
  {
    for (DV_GameObject *object : {first, second}) {
      if (object != nullptr) {
        Dispose(object);
      }
    }
    delete converter;
    SkinnedMeshFixture::TearDown();
  }
  // The two-letter "OB" prefix belongs to the document name only, so "OBFirst" gives a game object
  // called "First".
  DV_GameObject *Target(Object &ob, const char *name)
  {
    QVI_str_copy_bounded(ob.id.name, name, sizeof(ob.id.name));
    QVI_m4_identity(ob.obmat);
    DV_GameObject *object = new DV_EmptyObject(nullptr, SG_CallbackSet{});
    object->SetDocumentObject(&ob);
    object->SetValueName(name + 2);
    converter->RegisterGameObject(object, &ob);
    return object;
  }
};

TEST_F(TargetFixture, ConstraintAttributesReadAndCheckTheirValues)
{
  PyObject *armature_proxy = armature->SharedProxy();
  PyObject *second_proxy = second->SharedProxy();
  // The script gets a single value, so both proxies travel in a tuple that each row unpacks.
  // PyTuple_Pack takes references of its own, which is why the proxies are released separately at
  // the end.
  PyObject *pair = PyTuple_Pack(2, armature_proxy, second_proxy);
  struct Row {
    const char *name;
    const char *code;
    const char *result;
  };
  // Constraint 0 is the COPY_LOCATION one and constraint 1 the IK one, so the ik_ attributes are
  // tried on both kinds. The rows share state: "target" must run before "retarget" changes it to
  // "Second". Writing a subtarget to a constraint made without one raises no error and still reads
  // as None.
  const Row rows[] = {
      {"target", "result = a.constraints[0].target.name", "First"},
      {"no subtarget", "result = a.constraints[0].subtarget", "None"},
      {"headtail", "c = a.constraints[0]\nc.headtail = 0.25\nresult = c.headtail", "0.25"},
      {"headtail range", "a.constraints[0].headtail = 2",
       "error: AttributeError: constraint.headtail = float: QV_ArmatureConstraint, expected a "
       "float between 0 and 1"},
      {"errors", "result = (a.constraints[0].lin_error, a.constraints[0].rot_error)",
       "(0.0, 0.0)"},
      {"IK only", "a.constraints[0].ik_weight",
       "error: AttributeError: constraint is not of IK type"},
      {"ik weight", "c = a.constraints[1]\nc.ik_weight = 0.5\nresult = c.ik_weight", "0.5"},
      {"ik weight range", "a.constraints[1].ik_weight = -1",
       "error: AttributeError: constraint.weight = float: QV_ArmatureConstraint, expected a float "
       "between 0 and 1"},
      {"ik dist", "a.constraints[1].ik_dist = -1",
       "error: AttributeError: constraint.ik_dist = float: QV_ArmatureConstraint, expected a "
       "positive float"},
      {"ik mode", "c = a.constraints[1]\nc.ik_mode = 2\nresult = (c.ik_mode, c.ik_type)", "(2, 0)"},
      {"ik mode sign", "a.constraints[1].ik_mode = -2",
       "error: AttributeError: constraint.ik_mode = integer: QV_ArmatureConstraint, expected a "
       "positive integer"},
      {"retarget", "c = a.constraints[0]\nc.target = second\nresult = c.target.name", "Second"},
      {"bad target", "a.constraints[0].target = 3",
       "error: TypeError: constraint.target = value: QV_ArmatureConstraint, expect a "
       "DV_GameObject, a string or None"},
      {"made without subtarget", "c = a.constraints[0]\nc.subtarget = second\n"
                                 "result = c.subtarget",
       "None"},
      {"unknown", "a.constraints[0].colour", "error: AttributeError: 'QV_ArmatureConstraint' "
                                              "object has no attribute 'colour'"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(script_eval(std::string("a, second = pair\n") + row.code, pair, "pair"),
              row.result);
  }
  Py_DECREF(pair);
  Py_DECREF(second_proxy);
  Py_DECREF(armature_proxy);
}

/* A constraint answers the common proxy attributes, and a script holding it learns when its
 * armature is gone. */
TEST_F(TargetFixture, ConstraintsAndChannelsTurnInvalidWithTheirArmature)
{
  const char *lists[] = {"constraints", "channels"};
  std::vector<PyObject *> held;
  PyObject *armature_proxy = armature->SharedProxy();
  for (const char *list : lists) {
    SCOPED_TRACE(list);
    PyObject *items = PyObject_GetAttrString(armature_proxy, list);
    ASSERT_NE(items, nullptr);
    PyObject *first_index = PyLong_FromLong(0);
    // PyObject_GetItem returns a new reference, which held keeps until the end. The list and the
    // armature's proxy are released before the armature goes, so nothing but the item itself is
    // left to the script.
    PyObject *item = PyObject_GetItem(items, first_index);
    Py_DECREF(first_index);
    Py_DECREF(items);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(script_eval("result = c.invalid", item, "c"), "False");
    held.push_back(item);
  }
  Py_DECREF(armature_proxy);
  Dispose(armature);
  armature = nullptr;
  for (size_t i = 0; i < held.size(); i++) {
    SCOPED_TRACE(lists[i]);
    // Asking for invalid has to work on a dead proxy, while any real attribute such as name raises
    // the error.
    EXPECT_EQ(script_eval("result = c.invalid", held[i], "c"), "True");
    EXPECT_EQ(script_eval("result = c.name", held[i], "c"), "error: SystemError: " SCRIPT_FREED_TEXT);
    Py_DECREF(held[i]);
  }
}

/* A removed target leaves the constraint without it instead of pointing at freed memory. */
TEST_F(TargetFixture, RemovedTargetIsForgotten)
{
  QV_ArmatureConstraint *copy = armature->FindConstraint("Bone", "Copy");
  ASSERT_EQ(copy->GetTarget(), first);
  Dispose(first);
  // Null tells TearDown that this object is already gone.
  first = nullptr;
  EXPECT_EQ(copy->GetTarget(), nullptr);
  armature->ClaimActionFrame(nullptr, 0, 2.0);
  // Nothing is compared after this: the step evaluates the pose with the target missing, which
  // would read freed memory if the constraint still pointed to it.
  armature->PushGamePose();
  armature->PopGamePose();
}

/* A replica armature's constraints act on its own pose, keep the targets (relinked to their
 * replicas when those were made with it) and forget a removed target too. */
TEST_F(TargetFixture, ReplicaConstraintsActOnTheReplicasPose)
{
  auto *replica = static_cast<QV_ArmatureObject *>(armature->MakeReplica());
  ASSERT_EQ(replica->GetConstraintNumber(), 2);
  QV_ArmatureConstraint *copy = replica->FindConstraint("Bone", "Copy");
  ASSERT_NE(copy, nullptr);
  // The replica must have a constraint of its own in its own pose; with a shared one, switching it
  // on the replica would switch the original too. "Copy" was added first, so it heads the
  // replica's list.
  EXPECT_NE(copy->GetConstraint(), armature->FindConstraint("Bone", "Copy")->GetConstraint());
  EXPECT_EQ(copy->GetConstraint(),
            QKE_pose_channel_lookup(replica->GamePose(), "Bone")->constraints.first);
  EXPECT_EQ(copy->GetTarget(), first);

  // The map stands for a scene in which first was replicated as second, so the replica's
  // constraint has to move over to second.
  replica->RelinkLogic({{first, second}});
  EXPECT_EQ(copy->GetTarget(), second);
  Dispose(second);
  second = nullptr;
  EXPECT_EQ(copy->GetTarget(), nullptr);
  // Neither the relink nor the removal may reach the original armature, which still follows first.
  EXPECT_EQ(armature->FindConstraint("Bone", "Copy")->GetTarget(), first);
  // The fixture knows only the original armature, so the replica is disposed of here.
  Dispose(replica);
}

TEST_F(TargetFixture, SetTargetActuatorRetargetsItsConstraint)
{
  QV_ArmatureActuator *act = new QV_ArmatureActuator(armature, QV_ArmatureActuator::SETTARGET,
                                                     "Bone", "Copy", second, nullptr, 2.0f);
  act->PostEvent(true);
  // Retargeting is done in one step, hence the false result.
  EXPECT_FALSE(act->Step(1.0, true));
  QV_ArmatureConstraint *copy = armature->FindConstraint("Bone", "Copy");
  EXPECT_EQ(copy->GetTarget(), second);
  PyObject *proxy = act->SharedProxy();
  EXPECT_EQ(script_eval("result = (a.constraint is not None, a.target.name, a.subtarget)",
                        proxy, "a"),
            "(True, 'Second', None)");
  // Weights are held to at most 1, so the 3 written here reads back as 1.0.
  EXPECT_EQ(script_eval("a.weight = 3\nresult = a.weight", proxy, "a"), "1.0");
  // Clearing the target through the script also shows on the C++ side, where GetTarget returns
  // null.
  EXPECT_EQ(script_eval("a.target = None\nresult = a.target", proxy, "a"), "None");
  EXPECT_EQ(act->GetTarget(), nullptr);
  Py_DECREF(proxy);
  act->ReleaseReference();
}

TEST_F(SkinnedMeshFixture, ChannelAttributesShowThePoseChannelAndItsBone)
{
  bPoseChannel *pchan = QKE_pose_channel_lookup(armature->GamePose(), "Bone");
  // Bit 1 locks x, so ik_dof_x reads 0 while y, whose bit is not set, reads 1. Bit 8 limits x, so
  // ik_limit_x reads 1.
  pchan->ikflag = 1 | 8; /* x locked and limited */
  pchan->limitmax[2] = 0.5f;
  PyObject *proxy = armature->SharedProxy();
  struct Row {
    const char *name;
    const char *code;
    const char *result;
  };
  // The posed tail at (0, 1, 0) agrees with a bone of length 1 that starts at the origin and
  // points along y.
  const Row rows[] = {
      {"free axes", "c = a.channels[0]\nresult = (c.ik_dof_x, c.ik_dof_y, c.ik_limit_x, c.has_ik)",
       "(0, 1, 1, 0)"},
      {"limits", "result = a.channels[0].ik_max_z", "0.5"},
      {"matrices", "c = a.channels[0]\nresult = (len(c.pose_matrix), len(c.channel_matrix))",
       "(4, 4)"},
      {"posed tail", "result = tuple(round(v, 3) for v in a.channels[0].pose_tail)",
       "(0.0, 1.0, 0.0)"},
      {"no parent", "result = a.channels[0].parent", "None"},
      {"bone", "b = a.channels[0].bone\nresult = (b.name, round(b.length, 3), b.parent, "
               "b.children, b.connected)",
       "('Bone', 1.0, None, [], 0)"},
      {"read only", "a.channels[0].pose_head = (1, 2, 3)",
       "error: AttributeError: attribute 'pose_head' of 'QV_ArmatureChannel' objects is not "
       "writable"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(script_eval(row.code, proxy, "a"), row.result);
  }
  Py_DECREF(proxy);
}

/* Writing a joint rotation keeps only the free axes and stores it in the channel's own
 * rotation mode. */
TEST_F(SkinnedMeshFixture, JointRotationWritesTheFreeAxes)
{
  bPoseChannel *pchan = QKE_pose_channel_lookup(armature->GamePose(), "Bone");
  PyObject *proxy = armature->SharedProxy();
  struct Row {
    const char *name;
    short ikflag;
    short rotmode;
    const char *value;
    float quat[4];
    float eul[3];
  };
  const float s = std::sqrt(0.5f);
  // Flags 1, 2 and 4 lock x, y and z. A quarter turn about y has a half angle of 45 degrees, so w
  // and y are both sqrt(0.5) = 0.7071. With 2 | 4 the value (0.5, 0.7, 0.2) shrinks to (0.5, 0, 0)
  // and goes to eul, leaving quat alone. With all three locked nothing remains but the identity.
  const Row rows[] = {
      {"all free, quaternion", 0, 0, "(0, 1.5707963, 0)", {s, 0, s, 0}, {0, 0, 0}},
      {"only x free, Euler", 2 | 4, 1, "(0.5, 0.7, 0.2)", {1, 0, 0, 0}, {0.5f, 0, 0}},
      {"none free", 1 | 2 | 4, 0, "(1, 2, 3)", {1, 0, 0, 0}, {0, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    pchan->ikflag = row.ikflag;
    pchan->rotmode = row.rotmode;
    // Both forms are reset, so a value left by the previous row cannot pass for this row's result.
    QVI_quat_identity(pchan->quat);
    QVI_v3_zero(pchan->eul);
    EXPECT_EQ(script_eval(std::string("a.channels[0].joint_rotation = ") + row.value, proxy, "a"),
              "");
    for (int i = 0; i < 4; i++) {
      EXPECT_NEAR(pchan->quat[i], row.quat[i], 1e-5) << i;
    }
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(pchan->eul[i], row.eul[i], 1e-5) << i;
    }
  }
  // Two numbers are refused; the setter needs all three axes even when some are locked.
  EXPECT_EQ(script_eval("a.channels[0].joint_rotation = (1, 2)", proxy, "a"),
            "error: AttributeError: expected a sequence of [3] floats");
  Py_DECREF(proxy);
}

} // namespace
