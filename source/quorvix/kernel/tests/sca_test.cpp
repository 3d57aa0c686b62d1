/*
 * Exercises the sensor, controller and actuator bricks that hang on an object's three lists: their
 * defaults, type changes, links, copying, pointer clearing and freeing. A test makes bricks, wires
 * them with link() where needed, runs one kernel call and then reads back links, totlinks, mynew
 * or the number of memory blocks in use. Links run one way, from sensor to controller and from
 * controller to actuator, so removing a brick means editing the arrays of the bricks before it.
 * Copying takes three steps in a fixed order: duplicate, set the new pointers, clear the marks.
 */
#include "QKE_sca.h"

#include "QKE_kernel.h"
#include "QKE_object.h"
#include "QKE_object_hooks.h"
#include "main_fixture.h"

#include "object_types.h"

#include <cfloat>

namespace
{

struct LogicTest : MainFixture {
  void SetUp() override
  {
    MainFixture::SetUp();
    QKE_kernel_init();
  }

  // The bricks belong to the object's lists once they are pushed. AND controllers carry no
  // settings block, while ACT_OBJECT actuators do, which the copy test needs for its reference
  // pointer.
  static Object *object_with_bricks(int sensors, int controllers, int actuators)
  {
    Object *ob = QKE_object_add_of_type(nullptr, OB_EMPTY);
    for (int a = 0; a < sensors; a++) {
      QVI_list_push_back(&ob->sensors, QKE_sensor_new(SENS_KEYBOARD));
    }
    for (int a = 0; a < controllers; a++) {
      QVI_list_push_back(&ob->controllers, QKE_controller_new(CONT_LOGIC_AND));
    }
    for (int a = 0; a < actuators; a++) {
      QVI_list_push_back(&ob->actuators, QKE_actuator_new(ACT_OBJECT));
    }
    return ob;
  }

  /* Links brick from to the targets (sensor to controllers, controller to actuators). */
  template <typename From, typename To> static void link(From *from, std::vector<To *> targets)
  {
    // The brick must have no links yet, because an earlier array would be overwritten here without
    // being freed. The array comes from the kernel allocator since the unlink calls free it when
    // it runs empty.
    from->links = MEM_calloc_array<To *>(targets.size(), "links");
    for (size_t a = 0; a < targets.size(); a++) {
      from->links[a] = targets[a];
    }
    from->totlinks = short(targets.size());
  }

  template <typename T> static T *nth(ListBase *list, int n)
  {
    // The list is untyped, so the caller has to name the type that matches it: bSensor for
    // sensors, bController for controllers, bActuator for actuators.
    return static_cast<T *>(QVI_list_link_at(list, n));
  }
};

// The settings in data depend on the type, so they are cast to the struct of the type that was
// asked for. A type without settings is expected to leave data null.
TEST_F(LogicTest, NewBricksCarryTheirTypesDefaults)
{
  bSensor *near = QKE_sensor_new(SENS_NEAR);
  EXPECT_STREQ(near->name, "sensor");
  EXPECT_EQ(near->flag, SENS_SHOW);
  EXPECT_EQ(static_cast<bNearSensor *>(near->data)->dist, 1.0f);
  EXPECT_EQ(static_cast<bNearSensor *>(near->data)->resetdist, 2.0f);
  bSensor *joystick = QKE_sensor_new(SENS_JOYSTICK);
  EXPECT_EQ(static_cast<bJoystickSensor *>(joystick->data)->hatf, 1);
  // The block may be larger than the struct but must not be smaller, or reading its last fields
  // would run past the end.
  EXPECT_EQ(MEM_block_length(joystick->data) >= sizeof(bJoystickSensor), true);

  bActuator *camera = QKE_actuator_new(ACT_CAMERA);
  EXPECT_STREQ(camera->name, "act");
  EXPECT_EQ(static_cast<bCameraActuator *>(camera->data)->axis, 'x');
  bActuator *sound = QKE_actuator_new(ACT_SOUND);
  const bSoundActuator *sa = static_cast<bSoundActuator *>(sound->data);
  EXPECT_EQ(sa->volume, 1.0f);
  EXPECT_EQ(sa->sound3D.max_distance, FLT_MAX);
  EXPECT_EQ(sa->sound3D.cone_outer_angle, 360.0f);
  EXPECT_EQ(sa->sound3D.min_gain, 0.0f);
  bActuator *object = QKE_actuator_new(ACT_OBJECT);
  EXPECT_EQ(static_cast<bObjectActuator *>(object->data)->flag, 15);
  bActuator *unknown = QKE_actuator_new(ACT_ADD_OBJECT);
  EXPECT_EQ(unknown->data, nullptr);

  bController *expression = QKE_controller_new(CONT_EXPRESSION);
  EXPECT_STREQ(expression->name, "cont");
  EXPECT_NE(expression->data, nullptr);
  bController *logic_and = QKE_controller_new(CONT_LOGIC_AND);
  EXPECT_EQ(logic_and->data, nullptr);

  // These bricks were never put on an object's list, so the test has to free each one itself.
  for (bSensor *s : {near, joystick}) {
    QKE_sensor_free(s);
  }
  for (bActuator *a : {camera, sound, object, unknown}) {
    QKE_actuator_free(a);
  }
  QKE_controller_free(expression);
  QKE_controller_free(logic_and);
}

// QKE_sensor_init_data and QKE_actuator_init_data read the type stored in the brick, so the new
// type has to be assigned before the call.
TEST_F(LogicTest, ChangingTheTypeReplacesTheSettings)
{
  bSensor *sens = QKE_sensor_new(SENS_RAY);
  sens->pulse = 5;
  sens->type = SENS_ALWAYS;
  QKE_sensor_init_data(sens);
  EXPECT_EQ(sens->data, nullptr);
  // pulse lives in the sensor record and not in its settings, yet it is reset too: the 5 set above
  // is back to 0.
  EXPECT_EQ(sens->pulse, 0);
  sens->type = SENS_MOUSE;
  QKE_sensor_init_data(sens);
  EXPECT_EQ(static_cast<bMouseSensor *>(sens->data)->type, 1);
  QKE_sensor_free(sens);

  bActuator *act = QKE_actuator_new(ACT_GAME);
  act->type = ACT_RANDOM;
  QKE_actuator_init_data(act);
  EXPECT_FLOAT_EQ(static_cast<bRandomActuator *>(act->data)->float_arg_1, 0.1f);
  QKE_actuator_free(act);
}

// Sensor first links to controllers 0, 1 and 2, sensor only to controller 1, and controller 0 to
// all three actuators.
TEST_F(LogicTest, UnlinkingKeepsTheOrderAndFreesEmptyLinks)
{
  Object *ob = object_with_bricks(2, 3, 3);
  bSensor *first = nth<bSensor>(&ob->sensors, 0), *only = nth<bSensor>(&ob->sensors, 1);
  std::vector<bController *> conts = {nth<bController>(&ob->controllers, 0),
                                      nth<bController>(&ob->controllers, 1),
                                      nth<bController>(&ob->controllers, 2)};
  link(first, conts);
  link(only, std::vector<bController *>{conts[1]});
  std::vector<bActuator *> acts = {nth<bActuator>(&ob->actuators, 0), nth<bActuator>(&ob->actuators, 1),
                                   nth<bActuator>(&ob->actuators, 2)};
  link(conts[0], acts);

  // Taking out controller 1 turns first's links from 0, 1, 2 into 0, 2 and leaves only with
  // nothing, so its array is freed and the pointer set to null.
  QKE_controller_unlink(conts[1]);
  // A wrong count stops the test here, before the entries below are read from an array that may be
  // shorter or gone.
  ASSERT_EQ(first->totlinks, 2);
  EXPECT_EQ(first->links[0], conts[0]);
  EXPECT_EQ(first->links[1], conts[2]);
  EXPECT_EQ(only->totlinks, 0);
  EXPECT_EQ(only->links, nullptr);

  // Actuator 0 was first in the array, so the other two move up and actuator 1 lands at index 0.
  QKE_actuator_unlink(acts[0]);
  ASSERT_EQ(conts[0]->totlinks, 2);
  EXPECT_EQ(conts[0]->links[0], acts[1]);
  /* Every actuator of the list. */
  QKE_actuators_unlink(&ob->actuators);
  // Actuators 1 and 2 were still linked, so unlinking the whole list empties the array and frees
  // it.
  EXPECT_EQ(conts[0]->links, nullptr);
}

// A copied brick first gets its own links array with the old targets in it. Only when all bricks
// are copied can the targets be swapped for their copies through mynew, which is why remapping is
// a separate step.
TEST_F(LogicTest, CopiedLinksReachTheCopiesOnlyAfterTheNewPointersAreSet)
{
  Object *ob = object_with_bricks(1, 1, 1);
  Object *target = QKE_object_add_of_type(nullptr, OB_EMPTY);
  bSensor *sens = nth<bSensor>(&ob->sensors, 0);
  bController *cont = nth<bController>(&ob->controllers, 0);
  bActuator *act = nth<bActuator>(&ob->actuators, 0);
  link(sens, std::vector<bController *>{cont});
  link(cont, std::vector<bActuator *>{act});
  static_cast<bObjectActuator *>(act->data)->reference = target;

  Object *copy = QKE_object_duplicate(ob);
  Object *target_copy = QKE_object_duplicate(target);
  // Object references in settings are remapped through newid. The test sets it by hand so that the
  // copied actuator's reference can move from target to target_copy.
  target->id.newid = &target_copy->id;
  ASSERT_NE(copy, nullptr);
  bSensor *sens_copy = nth<bSensor>(&copy->sensors, 0);
  bController *cont_copy = nth<bController>(&copy->controllers, 0);
  bActuator *act_copy = nth<bActuator>(&copy->actuators, 0);
  ASSERT_NE(sens_copy, nullptr);
  ASSERT_NE(cont_copy, nullptr);
  ASSERT_NE(act_copy, nullptr);
  EXPECT_NE(sens_copy->data, sens->data);
  EXPECT_NE(sens_copy->links, sens->links);
  // The source brick's mynew leads to its copy, and the remapping below relies on it.
  EXPECT_EQ(cont->mynew, cont_copy);
  EXPECT_EQ(cont_copy->slinks, nullptr);

  /* Before: the copies still point at the source's bricks. */
  EXPECT_EQ(sens_copy->links[0], cont);
  EXPECT_EQ(cont_copy->links[0], act);
  QKE_logic_set_new_pointers();
  EXPECT_EQ(sens_copy->links[0], cont_copy);
  EXPECT_EQ(cont_copy->links[0], act_copy);
  EXPECT_EQ(static_cast<bObjectActuator *>(act_copy->data)->reference, target_copy);
  /* The source's bricks are not marked new and keep their links. */
  EXPECT_EQ(sens->links[0], cont);
  EXPECT_EQ(static_cast<bObjectActuator *>(act->data)->reference, target);

  // Clearing has to come after the remapping, since it drops both the mynew pointers of the
  // sources and the new flags of the copies.
  QKE_logic_clear_new_pointers();
  EXPECT_EQ(cont->mynew, nullptr);
  EXPECT_EQ(act->mynew, nullptr);
  EXPECT_EQ(sens_copy->flag & SENS_NEW, 0);
  EXPECT_EQ(cont_copy->flag & CONT_NEW, 0);
  EXPECT_EQ(act_copy->flag & ACT_NEW, 0);
  // This pointer was set by the test itself, so the test also takes it back.
  target->id.newid = nullptr;
}

// Three settings structs keep their object pointers under different field names, and the call has
// to reach each of them through the bricks on ob's lists.
TEST_F(LogicTest, PointersToARemovedObjectAreCleared)
{
  Object *ob = QKE_object_add_of_type(nullptr, OB_EMPTY);
  Object *removed = QKE_object_add_of_type(nullptr, OB_EMPTY);
  Object *kept = QKE_object_add_of_type(nullptr, OB_EMPTY);
  bSensor *message = QKE_sensor_new(SENS_MESSAGE);
  static_cast<bMessageSensor *>(message->data)->fromObject = removed;
  QVI_list_push_back(&ob->sensors, message);
  bActuator *armature = QKE_actuator_new(ACT_ARMATURE);
  static_cast<bArmatureActuator *>(armature->data)->target = removed;
  static_cast<bArmatureActuator *>(armature->data)->subtarget = kept;
  QVI_list_push_back(&ob->actuators, armature);
  bActuator *parent = QKE_actuator_new(ACT_PARENT);
  static_cast<bParentActuator *>(parent->data)->ob = removed;
  QVI_list_push_back(&ob->actuators, parent);

  QKE_logic_remove_object_pointer(ob, removed);
  EXPECT_EQ(static_cast<bMessageSensor *>(message->data)->fromObject, nullptr);
  EXPECT_EQ(static_cast<bArmatureActuator *>(armature->data)->target, nullptr);
  // The armature actuator holds two objects, and only the pointer that matches the removed one may
  // be cleared.
  EXPECT_EQ(static_cast<bArmatureActuator *>(armature->data)->subtarget, kept);
  EXPECT_EQ(static_cast<bParentActuator *>(parent->data)->ob, nullptr);
}

TEST_F(LogicTest, ListsAreFreedWithTheirLinks)
{
  // A list on the stack is enough, as freeing needs no object around it.
  ListBase controllers = {nullptr, nullptr};
  bController *cont = QKE_controller_new(CONT_PYTHON);
  // The two entries stay null. What counts is that the array is a block of its own which the
  // controller owns.
  cont->slinks = MEM_calloc_array<bSensor *>(2, "slinks");
  cont->totslinks = 2;
  QVI_list_push_back(&controllers, cont);
  // Counted after the last allocation, so the difference below comes from the freeing alone.
  const size_t blocks = MEM_blocks_in_use();
  QKE_controllers_free(&controllers);
  EXPECT_EQ(controllers.first, nullptr);
  EXPECT_EQ(MEM_blocks_in_use(), blocks - 3); /* record, settings and sensor links */
}

} // namespace
