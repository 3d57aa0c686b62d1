/* The logic gates and the expression controller. */
#include "FloatValue.h"
#include "IntValue.h"
#include "SCA_ExpressionController.h"
#include "SCA_LogicGates.h"
#include "logic_test_bricks.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

/* The event a gate sends for the given sensor readings. */
struct GateRig {
  // The links are made before the object enters its state, so the gate goes live with its sensors
  // and actuator already in place. An empty readings list is allowed and gives a gate without
  // sensors.
  GateRig(LogicScene &scene, const std::function<SCA_IController *(SCA_IObject *)> &make,
          const std::vector<bool> &readings)
  {
    object = scene.Object("Cube");
    controller = scene.Add(object, make(object));
    actuator = scene.Add(object, new NotingActuator(object, "a"));
    // Mask 1 has to share a bit with the state set at the end of this constructor; otherwise the
    // gate would never become active.
    controller->AssignStateMask(1);
    for (size_t i = 0; i < readings.size(); i++) {
      SwitchSensor *s = scene.Add(object, new SwitchSensor(object, scene.basic, "s"));
      scene.manager.ConnectSensor(controller, s);
      // Setting the reading evaluates nothing by itself: the sensor takes it over in the next
      // logic frame, so the tests run one before they judge the gate.
      s->reading = readings[i];
      sensors.push_back(s);
    }
    scene.manager.ConnectActuator(controller, actuator);
    object->ChangeState(1);
  }
  SCA_IObject *object;
  SCA_IController *controller;
  NotingActuator *actuator;
  std::vector<SwitchSensor *> sensors;
};

// Each instantiation is a plain function with the same signature, which lets the table below hold
// different gate classes in one column. The new gate carries its creation reference, which
// LogicScene::Add drops after the object has taken the brick.
template <typename T> SCA_IController *make_gate(SCA_IObject *owner)
{
  return new T(owner);
}

TEST(LogicGates, ResultsOverTheSensorStates)
{
  struct Row {
    const char *name;
    std::function<SCA_IController *(SCA_IObject *)> make;
    std::vector<bool> readings;
    bool positive;
  };
  // The rows without sensors fix the result for empty input: AND and XNOR are positive, OR and
  // NAND negative. Three positive sensors make XOR negative, so it means exactly one positive and
  // not an odd number, which would have let three pass.
  const Row rows[] = {
      {"AND both", make_gate<SCA_ANDController>, {true, true}, true},
      {"AND one", make_gate<SCA_ANDController>, {true, false}, false},
      {"AND none linked", make_gate<SCA_ANDController>, {}, true},
      {"OR one", make_gate<SCA_ORController>, {false, true}, true},
      {"OR none linked", make_gate<SCA_ORController>, {}, false},
      {"NAND both", make_gate<SCA_NANDController>, {true, true}, false},
      {"NAND none linked", make_gate<SCA_NANDController>, {}, false},
      {"NOR none positive", make_gate<SCA_NORController>, {false, false}, true},
      {"XOR three positive", make_gate<SCA_XORController>, {true, true, true}, false},
      {"XOR one positive", make_gate<SCA_XORController>, {false, true, false}, true},
      {"XNOR one positive", make_gate<SCA_XNORController>, {true, false}, false},
      {"XNOR none linked", make_gate<SCA_XNORController>, {}, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LogicScene scene;
    GateRig rig(scene, row.make, row.readings);
    /* The states the gate reads are those of the last evaluation. */
    scene.manager.StartLogicFrame(0.0, 1.0 / 60.0);
    for (SwitchSensor *s : rig.sensors) {
      ASSERT_EQ(s->State(), s->reading);
    }
    // The frame above may already have run the gate and left events behind. They are cleared so
    // that the checks see what the direct run below sends. That run is needed for the rows without
    // sensors, as no sensor can trigger those gates.
    rig.actuator->SetActive(true);
    rig.actuator->ClearEvents();
    SCA_LogicManager *manager = &scene.manager;
    rig.controller->RunController(manager);
    EXPECT_EQ(rig.actuator->HasPositiveEvent(), row.positive);
    // Together with the line before, this demands exactly one of the two events: a gate that sent
    // both or neither would fail.
    EXPECT_EQ(rig.actuator->HasNegativeEvent(), !row.positive);
  }
}

TEST(LogicGates, AndSendsNegativeWhenOneSensorTurnsNegative)
{
  LogicScene scene;
  GateRig rig(scene, make_gate<SCA_ANDController>, {true, true});
  scene.manager.StartLogicFrame(0.0, 1.0 / 60.0);
  EXPECT_TRUE(rig.actuator->HasPositiveEvent());
  // The step consumes the positive event, since NotingActuator clears its events there, and leaves
  // the actuator running. Without it the old positive event could still be present at the last
  // check.
  scene.manager.StepActuators(0.0, true);
  // One changed reading is enough to trigger the gate again; the first sensor stays positive and
  // reports no change.
  rig.sensors[1]->reading = false;
  scene.manager.StartLogicFrame(0.0, 1.0 / 60.0);
  EXPECT_TRUE(rig.actuator->HasNegativeEvent());
  EXPECT_FALSE(rig.actuator->HasPositiveEvent());
}

TEST(ExpressionController, ReadsSensorsAndPropertiesAndCutsAtTinyNumbers)
{
  struct Row {
    const char *name;
    const char *text;
    bool positive;
    const char *printed;
  };
  // The first two rows lie on either side of the limit under which a number counts as false.
  // Health is 50 in each row, so "> 10" holds and "> 100" fails. An unknown name prints a line and
  // gives a negative result.
  const Row rows[] = {
      {"1e-11 is false", "0.00000000001", false, ""},
      {"0.001 is true", "0.001", true, ""},
      {"sensor and property", "Near AND health > 10", true, ""},
      {"property fails", "Near AND health > 100", false, ""},
      {"unknown identifier", "ghost", false, "[ghost not found]\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LogicScene scene;
    SCA_IObject *object = scene.Object("Cube");
    CValue *health = new CIntValue(50);
    object->StoreProperty("health", health);
    // The object's property keeps the value alive from here on, so the test gives up its own
    // reference.
    health->ReleaseReference();
    SCA_IController *controller =
        scene.Add(object, new SCA_ExpressionController(object, TextString(row.text)));
    NotingActuator *actuator = scene.Add(object, new NotingActuator(object, "a"));
    // The sensor's name is the identifier that the expression text uses, so the two must match.
    SwitchSensor *near = scene.Add(object, new SwitchSensor(object, scene.basic, "Near"));
    controller->AssignStateMask(1);
    scene.manager.ConnectSensor(controller, near);
    scene.manager.ConnectActuator(controller, actuator);
    object->ChangeState(1);
    // The change from false to true triggers the controller, also in the rows whose text doesn't
    // mention the sensor.
    near->reading = true;
    // Capturing starts just before the frame, so an empty expected text means that the evaluation
    // printed nothing.
    testing::internal::CaptureStdout();
    scene.manager.StartLogicFrame(0.0, 1.0 / 60.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
    EXPECT_EQ(actuator->HasPositiveEvent(), row.positive);
    EXPECT_EQ(actuator->HasNegativeEvent(), !row.positive);
    scene.manager.StepActuators(0.0, true);
  }
}

}  // namespace
