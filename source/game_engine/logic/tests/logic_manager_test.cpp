/* The logic manager's frame steps and its tables. */
#include "HashedPtrMap.h"
#include "logic_test_bricks.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

TEST(LogicManager, AnActuatorLeftWithoutLiveControllerStopsOnItsNextStep)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  SwitchSensor *sensor = scene.Add(object, new SwitchSensor(object, scene.basic, "s"));
  NotingController *controller = scene.Add(object, new NotingController(object, "c", nullptr));
  NotingActuator *actuator = scene.Add(object, new NotingActuator(object, "a"));
  controller->AssignStateMask(1);
  scene.manager.ConnectSensor(controller, sensor);
  scene.manager.ConnectActuator(controller, actuator);
  object->ChangeState(1);
  sensor->reading = true;
  scene.Frame();
  // After the first frame the actuator has taken one step with the positive event and stays
  // running.
  ASSERT_TRUE(actuator->IsActive());

  /* The controller leaves the state while the actuator runs: that frame's step posts the
   * negative event at its end. */
  object->ChangeState(2);
  scene.Frame();
  // This second step saw no event and so kept running; the negative event is still waiting because
  // it came after the step.
  EXPECT_EQ(actuator->steps, 2);
  EXPECT_TRUE(actuator->HasNegativeEvent());
  EXPECT_TRUE(actuator->IsActive());
  scene.Frame();
  EXPECT_EQ(actuator->steps, 3);
  // The third step finds the negative event alone and returns false, which takes the actuator off
  // the active list. Stopping therefore takes one frame more than leaving the state.
  EXPECT_TRUE(actuator->saw_negative_only);
  EXPECT_FALSE(actuator->IsActive());
  EXPECT_TRUE(scene.manager.ActiveActuatorList().Empty());
}

TEST(LogicManager, ASensorTriggersControllersOfTwoObjectsInTriggerOrder)
{
  LogicScene scene;
  std::vector<std::string> log;
  SCA_IObject *a = scene.Object("A");
  SCA_IObject *b = scene.Object("B");
  SwitchSensor *sensor = scene.Add(b, new SwitchSensor(b, scene.basic, "s"));
  NotingController *cb = scene.Add(b, new NotingController(b, "cb", &log));
  NotingController *ca = scene.Add(a, new NotingController(a, "ca", &log));
  // The links are made in the order cb, ca, while object A enters its state before B. The log must
  // follow the links, not the order in which the objects became live.
  for (NotingController *c : {cb, ca}) {
    c->AssignStateMask(1);
    scene.manager.ConnectSensor(c, sensor);
  }
  a->ChangeState(1);
  b->ChangeState(1);
  sensor->reading = true;
  scene.Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"cb", "ca"}));
}

TEST(LogicManager, TablesFindChainedNamesAndUnmapOnlyTheirOwnObject)
{
  LogicScene scene;
  SCA_IObject *cube = scene.Object("Cube");
  SCA_IObject *lamp = scene.Object("Lamp");
  /* 100 buckets: enough names that some share one. */
  std::vector<std::string> names;
  // Odd numbers map to the cube and even ones to the lamp: OB0 is the lamp, OB1 the cube. A lookup
  // that took a neighbour from the same bucket could then return the wrong object.
  for (int i = 0; i < 300; i++) {
    names.push_back("OB" + std::to_string(i));
    scene.manager.MapObjectName(TextString(names.back().c_str()), i % 2 ? cube : lamp);
  }
  // Looking up starts after all names are in, so entries added later to a bucket must not hide
  // earlier ones.
  for (int i = 0; i < 300; i++) {
    EXPECT_EQ(scene.manager.ObjectByName(TextString(names[i].c_str())), i % 2 ? cube : lamp);
  }
  EXPECT_EQ(scene.manager.ObjectByName(TextString("missing")), nullptr);
  // The scene has just its basic event manager, so asking for the joystick kind gives null.
  EXPECT_EQ(scene.manager.EventManagerOfKind(SCA_EventManager::JOY_EVENTMGR), nullptr);

  // Its address serves as a key; the content doesn't matter.
  int document_object = 0;
  scene.manager.MapDocumentObject(&document_object, cube);
  // The key is mapped to the cube, so unmapping it for the lamp must change nothing. This keeps
  // one object from removing an entry that now belongs to another.
  scene.manager.UnmapDocumentObject(&document_object, lamp);
  EXPECT_EQ(scene.manager.ObjectForDocumentObject(&document_object), cube);
  scene.manager.UnmapDocumentObject(&document_object, cube);
  EXPECT_EQ(scene.manager.ObjectForDocumentObject(&document_object), nullptr);
}

TEST(HashedPtr, HashesAndComparesTheWholePointer)
{
  // Both pointers share the low 32 bits and differ in the upper half, 1 against 2. A hash or
  // comparison cut to 32 bits would take them for the same. This needs 64-bit pointers.
  const uintptr_t low = 0x12345678u;
  const void *p1 = reinterpret_cast<const void *>(low | (uintptr_t(1) << 32));
  const void *p2 = reinterpret_cast<const void *>(low | (uintptr_t(2) << 32));
  EXPECT_NE(HashedPtr(p1).Hash(), HashedPtr(p2).Hash());
  EXPECT_FALSE(HashedPtr(p1) == HashedPtr(p2));

  // Inserting the second pointer must add an entry and not overwrite the first.
  HashedPtrMap<int> map(100);
  map.Insert(p1, 1);
  map.Insert(p2, 2);
  ASSERT_NE(map.Find(p1), nullptr);
  ASSERT_NE(map.Find(p2), nullptr);
  EXPECT_EQ(*map.Find(p1), 1);
  EXPECT_EQ(*map.Find(p2), 2);
}

}  // namespace
