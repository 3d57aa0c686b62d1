/* The armature sensor on a stand-in armature whose kept pose the test writes by hand, as the
 * armature's inverse-kinematics evaluation would: switching and error tests pulse on changes. */
#include "engine_test_services.h"

#include "DV_ArmatureSensor.h"
#include "DV_GameObject.h"
#include "DV_Scene.h"
#include "SCA_EventManager.h"
#include "SCA_LogicManager.h"
#include "StringValue.h"
#include "SystemParameters.h"

#include "constraint_types.h"
#include "pose_types.h"

#include <gtest/gtest.h>

#include <Python.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

/* An armature with one pose: channel "Arm" holding constraints "IK" and "Off" (disabled), and
 * a second channel of the same name holding "Late". */
struct StandInArmature : DV_GameObject {
  // Links the pose by hand. The zeroing has to come first: null next and prev pointers end the
  // lists, and zero flags leave IK and Late enabled.
  StandInArmature(DV_Scene *scene) : DV_GameObject(scene, scene->GetNodeCallbacks())
  {
    std::memset(&pose, 0, sizeof(pose));
    std::memset(channels, 0, sizeof(channels));
    std::memset(constraints, 0, sizeof(constraints));
    for (bPoseChannel &channel : channels) {
      std::strcpy(channel.name, "Arm");
    }
    pose.chanbase.first = &channels[0];
    pose.chanbase.last = &channels[1];
    channels[0].next = &channels[1];
    channels[1].prev = &channels[0];
    std::strcpy(constraints[0].name, "IK");
    std::strcpy(constraints[1].name, "Off");
    constraints[1].flag = CONSTRAINT_DISABLE;
    std::strcpy(constraints[2].name, "Late");
    channels[0].constraints.first = &constraints[0];
    channels[0].constraints.last = &constraints[1];
    constraints[0].next = &constraints[1];
    constraints[1].prev = &constraints[0];
    channels[1].constraints.first = channels[1].constraints.last = &constraints[2];
    // Takes the place of the constraint's script object; its text is what a script reads, which
    // tells it from None.
    script = new CStringValue("the IK constraint", "IK");
  }
  ~StandInArmature() override { script->ReleaseReference(); }
  int GameObjectKind() override { return 0; }
  bPose *StoredDocumentPose() override { return &pose; }
  // Answers for Arm and IK alone, the one pair that the sensor is expected to find.
  PyObjectPlus *ArmatureConstraintScript(const char *channel, const char *constraint) override
  {
    return std::strcmp(channel, "Arm") == 0 && std::strcmp(constraint, "IK") == 0 ? script :
                                                                                     nullptr;
  }

  // The pose points into the two arrays below, so all three live and end with the object and none
  // is freed by hand.
  bPose pose;
  bPoseChannel channels[2];
  bConstraint constraints[3];
  CStringValue *script;
};

struct ArmatureSensor : ::testing::Test {
  void SetUp() override
  {
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    scene = new DV_Scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
    armature = new StandInArmature(scene);
    armature->SetValueName("Rig");
    // Two lists hold the armature: the object list has the added reference, the root list the one
    // from new.
    scene->GetObjectList()->Append(armature->AddReference());
    scene->GetRootParentList()->Append(armature);
    plain = add_listed_object(scene, "Plain", MT_Point3(0, 0, 0));
  }
  void TearDown() override
  {
    // Sensors go before the scene, whose logic manager supplied their event manager.
    for (SCA_ISensor *s : sensors) {
      s->ReleaseReference();
    }
    delete scene;
  }
  // Makes a sensor for channel Arm and records it, so that TearDown releases it even when an
  // expectation fails. The tests evaluate it by hand instead of running logic frames.
  DV_ArmatureSensor *sensor(SCA_IObject *owner, const char *constraint, int test, float value)
  {
    auto *s = new DV_ArmatureSensor(
        scene->GetLogicManager()->EventManagerOfKind(SCA_EventManager::BASIC_EVENTMGR), owner,
        "Arm", constraint, test, value);
    sensors.push_back(s);
    return s;
  }
  /* repr of the sensor's attribute as a script reads it. */
  static std::string read(DV_ArmatureSensor *s, const char *attribute)
  {
    PyObject *proxy = s->SharedProxy();
    PyObject *value = PyObject_GetAttrString(proxy, attribute);
    // The value has a reference of its own, so the proxy can go before the error check.
    Py_DECREF(proxy);
    if (value == nullptr) {
      // PyErr_Print also clears the exception, so it cannot disturb the next Python call; the
      // returned word then fails the comparison.
      PyErr_Print();
      return "error";
    }
    PyObject *text = PyObject_Repr(value);
    // out copies the characters, since the UTF-8 buffer belongs to text and ends with it.
    std::string out = PyUnicode_AsUTF8(text);
    Py_DECREF(text);
    Py_DECREF(value);
    return out;
  }

  DV_Scene *scene = nullptr;
  StandInArmature *armature = nullptr;
  DV_GameObject *plain = nullptr;
  std::vector<SCA_ISensor *> sensors;
};

TEST_F(ArmatureSensor, FindsOnlyEnabledConstraintsOfTheFirstChannelOfAnArmature)
{
  struct Row {
    const char *name;
    bool on_armature;
    const char *constraint;
    bool found;
  };
  // Late is enabled but sits on the second Arm channel, so its row shows that the search stops at
  // the first channel of that name. "None" in the last row is just a name that no constraint has.
  const Row rows[] = {
      {"enabled on an armature", true, "IK", true},
      {"same names on a plain object", false, "IK", false},
      {"disabled", true, "Off", false},
      {"only in the second channel of that name", true, "Late", false},
      {"no such constraint", true, "None", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_ArmatureSensor *s = sensor(row.on_armature ? static_cast<DV_GameObject *>(armature) : plain,
                                  row.constraint, DV_ArmatureSensor::DV_ARMSENSOR_STATE_CHANGED,
                                  0.0f);
    EXPECT_EQ(s->Constraint() != nullptr, row.found);
    // The reading starts out false. An enabled constraint turns it true, which is a change and
    // gives the one pulse; with no constraint found it stays false and nothing pulses.
    EXPECT_EQ(s->EvaluateSensor(), row.found) << "test 0 pulses on its first evaluation";
    EXPECT_FALSE(s->EvaluateSensor()) << "and not again while nothing changes";
    EXPECT_EQ(s->ReadsPositive(), row.found);
  }
}

TEST_F(ArmatureSensor, PulsesWhenTheLinearErrorCrossesTheValue)
{
  // A reference, so each error written below is what the sensor reads on its next evaluation.
  bConstraint &ik = armature->constraints[0];
  ik.lin_error = 0.5f;
  DV_ArmatureSensor *s = sensor(armature, "IK", DV_ArmatureSensor::DV_ARMSENSOR_LIN_ERROR_BELOW,
                                0.1f);
  struct Step {
    float error;
    bool pulse;
    bool positive;
  };
  // The value is 0.1. Errors 0.5 and 0.2 are not below it and match the starting false; 0.05 turns
  // the reading true and pulses, 0.01 keeps it, 0.3 turns it false and pulses again, and 0.4
  // changes nothing.
  const Step steps[] = {{0.5f, false, false}, {0.2f, false, false}, {0.05f, true, true},
                        {0.01f, false, true}, {0.3f, true, false}, {0.4f, false, false}};
  for (const Step &step : steps) {
    SCOPED_TRACE(step.error);
    ik.lin_error = step.error;
    EXPECT_EQ(s->EvaluateSensor(), step.pulse);
    EXPECT_EQ(s->ReadsPositive(), step.positive);
  }
  // Unlike CONSTRAINT_DISABLE in the lookup test, this flag is toggled while one sensor watches,
  // so the sensor has to read it anew on each evaluation.
  ik.flag |= CONSTRAINT_OFF;
  DV_ArmatureSensor *state = sensor(armature, "IK", DV_ArmatureSensor::DV_ARMSENSOR_STATE_CHANGED,
                                    0.0f);
  EXPECT_FALSE(state->EvaluateSensor()) << "a switched-off constraint reads false from the start";
  ik.flag &= ~CONSTRAINT_OFF;
  EXPECT_TRUE(state->EvaluateSensor()) << "switching it on is a change";
}

TEST_F(ArmatureSensor, ScriptsSeeTheConstraintOnlyOnAnArmature)
{
  DV_ArmatureSensor *on_plain = sensor(plain, "IK", 1, 0.1f);
  DV_ArmatureSensor *on_rig = sensor(armature, "IK", 1, 0.1f);
  EXPECT_EQ(read(on_plain, "constraint"), "None");
  EXPECT_EQ(read(on_rig, "constraint"), "the IK constraint");
  EXPECT_EQ(read(on_rig, "type"), "1");
  PyObject *proxy = on_rig->SharedProxy();
  PyObject *seven = PyLong_FromLong(7);
  // -1 means that an exception was raised; it is cleared before the Python calls that follow.
  EXPECT_EQ(PyObject_SetAttrString(proxy, "type", seven), -1) << "out of range, not clamped";
  PyErr_Clear();
  Py_DECREF(seven);
  Py_DECREF(proxy);

  // The sensor keeps its channel and constraint names, so moving it from the plain object to the
  // armature is enough to find IK.
  on_plain->AssignOwner(armature);
  EXPECT_NE(on_plain->Constraint(), nullptr) << "a new owner is searched again";
}

} // namespace
