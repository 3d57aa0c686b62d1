/* Logic bricks and game properties through the data-access layer: refinement by type, a type
 * change that replaces the settings record, the type lists offered by object kind, and the
 * settings whose writes reach other fields. */
#include "rna_data_fixture.h"
#include "rna_struct_lookup.h"

#include "RNA_notifier.h"

#include "QKE_action.h"
#include "QKE_constraint.h"
#include "QKE_context.h"
#include "QKE_material.h"
#include "QKE_object.h"
#include "QKE_property.h"
#include "QKE_sca.h"
#include "QKE_text.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "MEM_guardedalloc.h"

#include "constraint_types.h"
#include "logic_types.h"
#include "material_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "property_types.h"
#include "text_types.h"

#include <algorithm>
#include <string>
#include <vector>

// Exercises sensors, controllers, actuators and game properties on a mesh object and an armature
// object, comparing what the property layer reports with the raw records behind it. A test usually
// makes a brick, links it into a list of its object and wraps it with brick_ptr, which settles the
// struct type from the brick's type at that moment. After a type change the settings record is a
// new one, so tests make the pointer again and fetch the record again before they touch settings
// of the new type. Game properties use the same objects through a derived fixture.
class RNALogicTest : public RNADataTest
{
protected:
  Object *mesh = nullptr;
  Object *armature = nullptr;

  void SetUp() override
  {
    RNADataTest::SetUp();
    mesh = QKE_object_create_bare(OB_MESH, "Mesh");
    armature = QKE_object_create_bare(OB_ARMATURE, "Rig");
    // The pose starts without channels; tests that check bone names add the ones they need.
    armature->pose = MEM_calloc_struct<bPose>("bPose");
  }
  void TearDown() override
  {
    // The pose is freed and its pointer cleared before the base tear-down, so that nothing running
    // there meets a freed pose.
    QKE_pose_destroy(armature->pose);
    armature->pose = nullptr;
    RNADataTest::TearDown();
  }

  // Links the new sensor into the object's list, so that it is a real brick of that object and not
  // a loose struct.
  bSensor *add_sensor(Object *ob, int type)
  {
    bSensor *sens = QKE_sensor_new(type);
    QVI_list_push_back(&ob->sensors, sens);
    return sens;
  }

  // Pass the base struct, such as Sensor; the pointer comes back with the refined type, such as
  // NearSensor. The refinement is made once, so a pointer kept across a type change still has the
  // old type. A null object gives a pointer without an owner.
  static PointerRNA brick_ptr(Object *ob, StructRNA *base, void *brick)
  {
    PointerRNA ptr;
    RNA_pointer_make(ob ? &ob->id : nullptr, base, brick, &ptr);
    return ptr;
  }

  /* The identifiers the type property offers, asked with context C (may be null). */
  static std::vector<std::string> offered(bContext *C, PointerRNA *ptr, const char *property)
  {
    const EnumPropertyItem *items = nullptr;
    int count = 0, free = 0;
    RNA_property_enum_item_list(C, ptr, RNA_struct_lookup_property(ptr, property), &items,
                                &count, &free);
    std::vector<std::string> out;
    // The loop stops at the count or at an entry without identifier, whichever comes first. Names
    // are copied into strings, so the result outlives the item list.
    for (int i = 0; i < count && items[i].identifier; i++) {
      out.push_back(items[i].identifier);
    }
    // The flag tells that the list was allocated for this call and has to be freed by the caller;
    // a static list must not be freed.
    if (free) {
      MEM_free_block(const_cast<EnumPropertyItem *>(items));
    }
    return out;
  }

  // Writes the string and then runs the property's update, which the plain setters in the other
  // tests are not followed by. A failed ASSERT leaves this helper but not the test that called it.
  static void set_and_update(PointerRNA *ptr, const char *property, const char *value)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, property);
    ASSERT_NE(prop, nullptr) << property;
    RNA_property_string_write(ptr, prop, value);
    RNA_property_update_with_main(QKE_globals.main, nullptr, ptr, prop);
  }
};

TEST_F(RNALogicTest, SensorsRefineByTypeWithPlainSensorOutsideTheTable)
{
  // The values 15 and -1 match no sensor kind and have to fall back to the plain Sensor type
  // instead of reading outside the table.
  const struct {
    short type;
    const char *expected;
  } cases[] = {
      {SENS_ALWAYS, "AlwaysSensor"},     {SENS_TOUCH, "TouchSensor"},
      {SENS_NEAR, "NearSensor"},         {SENS_KEYBOARD, "KeyboardSensor"},
      {SENS_PROPERTY, "PropertySensor"}, {SENS_MOUSE, "MouseSensor"},
      {SENS_COLLISION, "CollisionSensor"}, {SENS_RADAR, "RadarSensor"},
      {SENS_RANDOM, "RandomSensor"},     {SENS_RAY, "RaySensor"},
      {SENS_MESSAGE, "MessageSensor"},   {SENS_JOYSTICK, "JoystickSensor"},
      {SENS_ACTUATOR, "ActuatorSensor"}, {SENS_DELAY, "DelaySensor"},
      {SENS_ARMATURE, "ArmatureSensor"}, {15, "Sensor"},
      {-1, "Sensor"},
  };
  for (const auto &c : cases) {
    // The sensor is zeroed and has no settings record, so refinement has to work from the type
    // alone.
    bSensor sens = {};
    sens.type = c.type;
    PointerRNA ptr = brick_ptr(nullptr, rna_struct("Sensor"), &sens);
    EXPECT_STREQ(RNA_struct_identifier_get(ptr.type), c.expected) << c.type;
  }
}

TEST_F(RNALogicTest, SensorTypeChangeGivesAFreshRecordOfTheNewType)
{
  bSensor *sens = add_sensor(mesh, SENS_KEYBOARD);
  // Pulse lies in the sensor itself and not in its settings record. It is set here so that the
  // type change below can be seen to reset it as well.
  sens->pulse = 0x1 | 0x4;
  PointerRNA ptr = brick_ptr(mesh, rna_struct("Sensor"), sens);
  RNA_enum_set_identifier(&ptr, "key", "A");
  RNA_string_set(&ptr, "log", "typed");
  const int key = static_cast<bKeyboardSensor *>(sens->data)->key;
  // If the key were already 0, the later check that it went back to 0 would prove nothing.
  ASSERT_NE(key, 0);

  /* The same type keeps the record and its settings. */
  void *record = sens->data;
  RNA_enum_set_identifier(&ptr, "type", "KEYBOARD");
  EXPECT_EQ(sens->data, record);
  EXPECT_EQ(sens->pulse, 0x1 | 0x4);

  RNA_enum_set_identifier(&ptr, "type", "NEAR");
  // The old pointer still has the keyboard type, so the near settings are read through a new one.
  PointerRNA near = brick_ptr(mesh, rna_struct("Sensor"), sens);
  EXPECT_STREQ(RNA_struct_identifier_get(near.type), "NearSensor");
  EXPECT_EQ(RNA_float_get(&near, "distance"), 1.0f);
  EXPECT_EQ(RNA_float_get(&near, "reset_distance"), 2.0f);
  EXPECT_EQ(sens->pulse, 0);

  // Going back to the first type does not bring the old settings back: the key is 0 and the log
  // name is empty.
  RNA_enum_set_identifier(&near, "type", "KEYBOARD");
  PointerRNA keyboard = brick_ptr(mesh, rna_struct("Sensor"), sens);
  EXPECT_EQ(RNA_enum_get(&keyboard, "key"), 0);
  EXPECT_EQ(static_cast<bKeyboardSensor *>(sens->data)->key, 0);
  char text[64];
  RNA_string_get(&keyboard, "log", text);
  EXPECT_STREQ(text, "");

  /* Defaults of the other kinds with settings of their own; Always has no record. */
  const struct {
    const char *type, *property;
    int value;
  } defaults[] = {{"MOUSE", "mouse_event", 1}, {"JOYSTICK", "hat_direction", 1},
                  {"JOYSTICK", "hat_number", 1}, {"JOYSTICK", "axis_number", 1}};
  for (const auto &d : defaults) {
    RNA_enum_set_identifier(&keyboard, "type", d.type);
    PointerRNA typed = brick_ptr(mesh, rna_struct("Sensor"), sens);
    PropertyRNA *prop = RNA_struct_lookup_property(&typed, d.property);
    ASSERT_NE(prop, nullptr) << d.property;
    // The table mixes enum and integer properties, so the property's own type picks the reader.
    const int value = prop->type == PROP_ENUM ? RNA_property_enum_read(&typed, prop)
                                              : RNA_property_int_read(&typed, prop);
    EXPECT_EQ(value, d.value) << d.type << "." << d.property;
    // Carries the current type into the next round, where the type is written through this
    // pointer.
    keyboard = typed;
  }
  RNA_enum_set_identifier(&keyboard, "type", "RAY");
  EXPECT_FLOAT_EQ(static_cast<bRaySensor *>(sens->data)->range, 0.01f);
  // The pointer still has the joystick type from the loop while the sensor is now a ray sensor.
  // Writing the type works all the same, since that property belongs to the common Sensor part.
  RNA_enum_set_identifier(&keyboard, "type", "ALWAYS");
  EXPECT_EQ(sens->data, nullptr);
}

TEST_F(RNALogicTest, LevelAndTapExcludeEachOther)
{
  bSensor *sens = add_sensor(mesh, SENS_ALWAYS);
  PointerRNA ptr = brick_ptr(mesh, rna_struct("Sensor"), sens);
  RNA_boolean_set(&ptr, "level", true);
  EXPECT_EQ(sens->level, 1);
  // Turning tap on clears level, and turning level on again below clears tap, so the two are not
  // both set after either write.
  RNA_boolean_set(&ptr, "tap", true);
  EXPECT_EQ(sens->tap, 1);
  EXPECT_EQ(sens->level, 0);
  RNA_boolean_set(&ptr, "level", true);
  EXPECT_EQ(sens->tap, 0);
  EXPECT_TRUE(RNA_boolean_get(&ptr, "level"));

  /* Turning one off leaves the other as it was. */
  RNA_boolean_set(&ptr, "tap", false);
  // Tap was already off here, so level stays 1. The lines below do the reverse: with tap on,
  // writing level off does not touch tap.
  EXPECT_EQ(sens->level, 1);
  RNA_boolean_set(&ptr, "tap", true);
  RNA_boolean_set(&ptr, "level", false);
  EXPECT_EQ(sens->tap, 1);
  EXPECT_FALSE(RNA_boolean_get(&ptr, "level"));
}

TEST_F(RNALogicTest, SensorTypesOfferedByTheObjectKind)
{
  // Vectors are compared element by element, so the order in which the types are offered is
  // checked too.
  const std::vector<std::string> all = {"ACTUATOR", "ALWAYS",   "ARMATURE", "COLLISION",
                                        "DELAY",    "JOYSTICK", "KEYBOARD", "MESSAGE",
                                        "MOUSE",    "NEAR",     "PROPERTY", "RADAR",
                                        "RANDOM",   "RAY",      "TOUCH"};
  std::vector<std::string> without_armature = all;
  // Index 2 is ARMATURE; a change to the order of the list above has to move this number with it.
  without_armature.erase(without_armature.begin() + 2);

  // Both sensors have the same type, so a difference in the lists can come only from the owner
  // object.
  bSensor *on_mesh = add_sensor(mesh, SENS_KEYBOARD);
  bSensor *on_rig = add_sensor(armature, SENS_KEYBOARD);
  PointerRNA mesh_ptr = brick_ptr(mesh, rna_struct("Sensor"), on_mesh);
  PointerRNA rig_ptr = brick_ptr(armature, rna_struct("Sensor"), on_rig);
  bContext *C = CTX_create();
  EXPECT_EQ(offered(C, &mesh_ptr, "type"), without_armature);
  EXPECT_EQ(offered(C, &rig_ptr, "type"), all);

  /* A brick's own object counts, whichever object is active. */
  ListBase stores = {nullptr, nullptr};
  PointerRNA active = id_pointer(&mesh->id);
  CTX_set_store(C, CTX_store_add(&stores, "active_object", &active));
  // The mesh is active but the sensor belongs to the armature, and ARMATURE is still offered.
  EXPECT_EQ(offered(C, &rig_ptr, "type"), all);

  /* Without an owner object the active object counts. */
  bSensor loose = {};
  loose.type = SENS_ALWAYS;
  PointerRNA loose_ptr = brick_ptr(nullptr, rna_struct("Sensor"), &loose);
  EXPECT_EQ(offered(C, &loose_ptr, "type"), without_armature);
  // With the armature as active object the same loose sensor is offered the full list.
  active = id_pointer(&armature->id);
  CTX_set_store(C, CTX_store_add(&stores, "active_object", &active));
  EXPECT_EQ(offered(C, &loose_ptr, "type"), all);
  // The context lets go of the store before the list is freed, so it does not keep a pointer to
  // freed memory.
  CTX_set_store(C, nullptr);
  CTX_store_free_list(&stores);
  CTX_free(C);
}

TEST_F(RNALogicTest, SensorSettingsClampAndShareTheirFields)
{
  bSensor *sens = add_sensor(mesh, SENS_RADAR);
  PointerRNA ptr = brick_ptr(mesh, rna_struct("Sensor"), sens);
  // The angle stops short of a half turn: 180 is stored as 179.9.
  RNA_float_set(&ptr, "angle", 180.0f);
  EXPECT_FLOAT_EQ(static_cast<bRadarSensor *>(sens->data)->angle, 179.9f);
  RNA_int_set(&ptr, "frequency", 20000);
  EXPECT_EQ(sens->freq, 10000);

  RNA_enum_set_identifier(&ptr, "type", "PROPERTY");
  ptr = brick_ptr(mesh, rna_struct("Sensor"), sens);
  // In the property sensor value and min_value are two names for one text, so a write to either is
  // read back through the other. The 40 characters written below are cut to 31.
  RNA_string_set(&ptr, "value", "12");
  char text[64];
  RNA_string_get(&ptr, "min_value", text);
  EXPECT_STREQ(text, "12");
  RNA_string_set(&ptr, "min_value", std::string(40, 'm').c_str());
  RNA_string_get(&ptr, "value", text);
  EXPECT_EQ(std::string(text), std::string(31, 'm'));

  /* The ray type is one bit of mode: the x-ray bit stays. */
  RNA_enum_set_identifier(&ptr, "type", "RAY");
  ptr = brick_ptr(mesh, rna_struct("Sensor"), sens);
  bRaySensor *ray = static_cast<bRaySensor *>(sens->data);
  // The x-ray switch is bit 0x2 and the material ray type bit 0x1. Mode goes from 0x2 to 0x3 with
  // MATERIAL and back to 0x2 with PROPERTY.
  RNA_boolean_set(&ptr, "x_ray_mode", true);
  RNA_enum_set_identifier(&ptr, "ray_type", "MATERIAL");
  EXPECT_EQ(ray->mode, 0x1 | 0x2);
  EXPECT_TRUE(RNA_boolean_get(&ptr, "x_ray_mode"));
  RNA_enum_set_identifier(&ptr, "ray_type", "PROPERTY");
  EXPECT_EQ(ray->mode, 0x2);
  // A range of zero is raised to the minimum of 0.01.
  RNA_float_set(&ptr, "range", 0.0f);
  EXPECT_FLOAT_EQ(ray->range, 0.01f);

  /* Rot error above has an identifier of its own for the value 4. */
  RNA_enum_set_identifier(&ptr, "type", "ARMATURE");
  ptr = brick_ptr(mesh, rna_struct("Sensor"), sens);
  RNA_enum_set_identifier(&ptr, "test_type", "ROTERRORABOVE");
  EXPECT_EQ(static_cast<bArmatureSensor *>(sens->data)->type, 4);
  RNA_enum_set_identifier(&ptr, "test_type", "ROTERRORBELOW");
  EXPECT_EQ(static_cast<bArmatureSensor *>(sens->data)->type, 3);

  /* A brick whose record is missing reads zero and ignores writes. */
  MEM_free_block(sens->data);
  // The sensor keeps its armature type, so the pointer still offers the armature settings while
  // there is no record behind them. The getters and setters have to cope with the null.
  sens->data = nullptr;
  RNA_float_set(&ptr, "value", 5.0f);
  EXPECT_EQ(RNA_float_get(&ptr, "value"), 0.0f);
  RNA_string_get(&ptr, "bone", text);
  EXPECT_STREQ(text, "");
}

TEST_F(RNALogicTest, ArmatureSensorNamesFollowThePose)
{
  bPoseChannel *pchan = QKE_pose_channel_verify(armature->pose, "Arm");
  // The constraint hangs on the bone Arm, so its name is valid only together with that bone.
  ASSERT_NE(QKE_constraint_add_to_pose_channel(armature, pchan, "IK", CONSTRAINT_TYPE_LOCLIKE),
            nullptr);
  bSensor *sens = add_sensor(armature, SENS_ARMATURE);
  bArmatureSensor *as = static_cast<bArmatureSensor *>(sens->data);
  PointerRNA ptr = brick_ptr(armature, rna_struct("Sensor"), sens);

  // The bone is set first because a constraint name is looked up in the bone named at that time.
  set_and_update(&ptr, "bone", "Arm");
  set_and_update(&ptr, "constraint", "IK");
  EXPECT_STREQ(as->posechannel, "Arm");
  EXPECT_STREQ(as->constraint, "IK");
  /* A constraint the bone lacks clears that name only; a missing bone clears both. */
  set_and_update(&ptr, "constraint", "Nope");
  EXPECT_STREQ(as->posechannel, "Arm");
  EXPECT_STREQ(as->constraint, "");
  set_and_update(&ptr, "constraint", "IK");
  // The pose has no channel Leg. The constraint IK, valid until now, goes too, since it has no
  // bone left to belong to.
  set_and_update(&ptr, "bone", "Leg");
  EXPECT_STREQ(as->posechannel, "");
  EXPECT_STREQ(as->constraint, "");

  /* On an object that is no armature either name is lost whenever one is set. */
  bSensor *other = add_sensor(mesh, SENS_ARMATURE);
  PointerRNA mesh_ptr = brick_ptr(mesh, rna_struct("Sensor"), other);
  set_and_update(&mesh_ptr, "bone", "Arm");
  EXPECT_STREQ(static_cast<bArmatureSensor *>(other->data)->posechannel, "");
}

TEST_F(RNALogicTest, TouchSensorMaterialMovesOneUser)
{
  Material *a = QKE_material_add("A");
  Material *b = QKE_material_add("B");
  // The counts are taken before the first write, so the checks do not depend on how many users a
  // new material starts with.
  const int users_a = a->id.us, users_b = b->id.us;
  bSensor *sens = add_sensor(mesh, SENS_TOUCH);
  PointerRNA ptr = brick_ptr(mesh, rna_struct("Sensor"), sens);
  PropertyRNA *material = RNA_struct_lookup_property(&ptr, "material");
  RNA_property_pointer_write(&ptr, material, id_pointer(&a->id));
  EXPECT_EQ(a->id.us, users_a + 1);
  // Replacing A by B gives back the user of A and adds one to B.
  RNA_property_pointer_write(&ptr, material, id_pointer(&b->id));
  EXPECT_EQ(a->id.us, users_a);
  EXPECT_EQ(b->id.us, users_b + 1);
  EXPECT_EQ(static_cast<bTouchSensor *>(sens->data)->ma, b);
  // An empty pointer clears the slot and releases the user of B.
  RNA_property_pointer_write(&ptr, material, PointerRNA{});
  EXPECT_EQ(b->id.us, users_b);
}

TEST_F(RNALogicTest, ControllersRefineByTypeAndOfferEightTypesEverywhere)
{
  // The value 8 matches no controller kind and gives the plain Controller type.
  const struct {
    short type;
    const char *expected;
  } cases[] = {
      {CONT_LOGIC_AND, "AndController"},   {CONT_LOGIC_OR, "OrController"},
      {CONT_EXPRESSION, "ExpressionController"}, {CONT_PYTHON, "PythonController"},
      {CONT_LOGIC_NAND, "NandController"}, {CONT_LOGIC_NOR, "NorController"},
      {CONT_LOGIC_XOR, "XorController"},   {CONT_LOGIC_XNOR, "XnorController"},
      {8, "Controller"},
  };
  for (const auto &c : cases) {
    bController cont = {};
    cont.type = c.type;
    PointerRNA ptr = brick_ptr(nullptr, rna_struct("Controller"), &cont);
    EXPECT_STREQ(RNA_struct_identifier_get(ptr.type), c.expected) << c.type;
  }
  const std::vector<std::string> types = {"LOGIC_AND", "LOGIC_OR",   "LOGIC_NAND", "LOGIC_NOR",
                                          "LOGIC_XOR", "LOGIC_XNOR", "EXPRESSION", "PYTHON"};
  bContext *C = CTX_create();
  // Unlike sensors and actuators, controllers get the same list on a mesh and on an armature, in
  // the order given above.
  for (Object *ob : {mesh, armature}) {
    bController *cont = QKE_controller_new(CONT_LOGIC_AND);
    QVI_list_push_back(&ob->controllers, cont);
    PointerRNA ptr = brick_ptr(ob, rna_struct("Controller"), cont);
    EXPECT_EQ(offered(C, &ptr, "type"), types) << ob->id.name;
  }
  CTX_free(C);
}

TEST_F(RNALogicTest, ControllerSettingsLastOnlyWhileTheTypeStays)
{
  bController *cont = QKE_controller_new(CONT_EXPRESSION);
  QVI_list_push_back(&mesh->controllers, cont);
  PointerRNA ptr = brick_ptr(mesh, rna_struct("Controller"), cont);
  // The expression is cut to 126 characters: of the 200 written here the rest is dropped.
  RNA_string_set(&ptr, "expression", std::string(200, 'e').c_str());
  EXPECT_EQ(std::string(static_cast<bExpressionCont *>(cont->data)->str), std::string(126, 'e'));
  RNA_string_set(&ptr, "expression", "a and b");
  // Writing the type the controller already has keeps the record, so the expression survives.
  RNA_enum_set_identifier(&ptr, "type", "EXPRESSION");
  EXPECT_STREQ(static_cast<bExpressionCont *>(cont->data)->str, "a and b");

  // The logic gate has no settings, so its record is null. Coming back to EXPRESSION then starts
  // with an empty text.
  RNA_enum_set_identifier(&ptr, "type", "LOGIC_AND");
  EXPECT_EQ(cont->data, nullptr);
  RNA_enum_set_identifier(&ptr, "type", "EXPRESSION");
  ptr = brick_ptr(mesh, rna_struct("Controller"), cont);
  char text[200];
  RNA_string_get(&ptr, "expression", text);
  EXPECT_STREQ(text, "");

  /* The script controller is named by its module and holds its text without a user. */
  RNA_enum_set_identifier(&ptr, "type", "PYTHON");
  ptr = brick_ptr(mesh, rna_struct("Controller"), cont);
  RNA_string_set(&ptr, "module", "logic.run");
  ASSERT_NE(ptr.type->nameproperty, nullptr);
  EXPECT_STREQ(ptr.type->nameproperty->identifier, "module");
  Text *script = QKE_text_add_empty("Script");
  // The text's user count is kept to show that the assignment below leaves it unchanged, unlike
  // the material of the touch sensor.
  const int users = script->id.us;
  RNA_property_pointer_write(&ptr, RNA_struct_lookup_property(&ptr, "text"),
                             id_pointer(&script->id));
  EXPECT_EQ(static_cast<bPythonCont *>(cont->data)->text, script);
  EXPECT_EQ(script->id.us, users);
}

TEST_F(RNALogicTest, ActuatorsRefineByType)
{
  // ACT_GROUP is a named constant but has no struct of its own; like the unmatched value 2 it
  // gives the plain Actuator type.
  const struct {
    short type;
    const char *expected;
  } cases[] = {
      {ACT_OBJECT, "ObjectActuator"},       {ACT_IPO, "FcurveActuator"},
      {ACT_CAMERA, "CameraActuator"},       {ACT_SOUND, "SoundActuator"},
      {ACT_PROPERTY, "PropertyActuator"},   {ACT_CONSTRAINT, "ConstraintActuator"},
      {ACT_EDIT_OBJECT, "EditObjectActuator"}, {ACT_SCENE, "SceneActuator"},
      {ACT_RANDOM, "RandomActuator"},       {ACT_MESSAGE, "MessageActuator"},
      {ACT_ACTION, "ActionActuator"},       {ACT_GAME, "GameActuator"},
      {ACT_VISIBILITY, "VisibilityActuator"}, {ACT_2DFILTER, "Filter2DActuator"},
      {ACT_PARENT, "ParentActuator"},       {ACT_SHAPEACTION, "ShapeActionActuator"},
      {ACT_STATE, "StateActuator"},         {ACT_ARMATURE, "ArmatureActuator"},
      {ACT_GROUP, "Actuator"},              {2, "Actuator"},
  };
  for (const auto &c : cases) {
    bActuator act = {};
    act.type = c.type;
    PointerRNA ptr = brick_ptr(nullptr, rna_struct("Actuator"), &act);
    EXPECT_STREQ(RNA_struct_identifier_get(ptr.type), c.expected) << c.type;
  }
}

TEST_F(RNALogicTest, ActuatorTypesOfferedByTheObjectKind)
{
  // The full list has 18 identifiers in the order in which they are offered. F-Curve is spelled in
  // mixed case and has to be written exactly so.
  const std::vector<std::string> all = {
      "ACTION",   "ARMATURE", "CAMERA", "CONSTRAINT", "EDIT_OBJECT",  "F-Curve",
      "FILTER_2D", "GAME",    "MESSAGE", "OBJECT",    "PARENT",       "PROPERTY",
      "RANDOM",   "SCENE",    "SHAPE_ACTION", "SOUND", "STATE",       "VISIBILITY"};
  // Copies the full list without the given names and keeps the order, since the comparison below
  // depends on it.
  auto without = [&](std::vector<std::string> left_out) {
    std::vector<std::string> out;
    for (const std::string &id : all) {
      if (std::find(left_out.begin(), left_out.end(), id) == left_out.end()) {
        out.push_back(id);
      }
    }
    return out;
  };
  Object *empty = QKE_object_create_bare(OB_EMPTY, "Empty");
  // A mesh has no ACTION or ARMATURE, an armature no SHAPE_ACTION, and an empty none of the three.
  const struct {
    Object *ob;
    std::vector<std::string> expected;
  } cases[] = {
      {mesh, without({"ACTION", "ARMATURE"})},
      {armature, without({"SHAPE_ACTION"})},
      {empty, without({"ACTION", "ARMATURE", "SHAPE_ACTION"})},
  };
  bContext *C = CTX_create();
  for (const auto &c : cases) {
    bActuator *act = QKE_actuator_new(ACT_OBJECT);
    QVI_list_push_back(&c.ob->actuators, act);
    PointerRNA ptr = brick_ptr(c.ob, rna_struct("Actuator"), act);
    EXPECT_EQ(offered(C, &ptr, "type"), c.expected) << c.ob->id.name;
  }
  // These sizes guard the expected lists themselves: 18 names less two, one and three. A misspelt
  // name in the lambda's argument would remove nothing and show up here.
  EXPECT_EQ(cases[0].expected.size(), 16u);
  EXPECT_EQ(cases[1].expected.size(), 17u);
  EXPECT_EQ(cases[2].expected.size(), 15u);
  CTX_free(C);
}

TEST_F(RNALogicTest, ActuatorTypeChangeGivesAFreshRecordWithDefaults)
{
  bActuator *act = QKE_actuator_new(ACT_SOUND);
  QVI_list_push_back(&mesh->actuators, act);
  PointerRNA ptr = brick_ptr(mesh, rna_struct("Actuator"), act);
  RNA_float_set(&ptr, "volume", 0.25f);
  RNA_float_set(&ptr, "cone_outer_angle_3d", 90.0f);
  // The volume has an upper limit of 2, so 5 is read back as 2.
  RNA_float_set(&ptr, "volume", 5.0f);
  EXPECT_EQ(RNA_float_get(&ptr, "volume"), 2.0f);
  void *record = act->data;
  RNA_enum_set_identifier(&ptr, "type", "SOUND");
  // Choosing the type that is already set must not replace the record, or the settings would be
  // lost.
  EXPECT_EQ(act->data, record);

  RNA_enum_set_identifier(&ptr, "type", "OBJECT");
  // A new object actuator starts with flag 15, the four lowest bits set.
  EXPECT_EQ(static_cast<bObjectActuator *>(act->data)->flag, 15);
  RNA_enum_set_identifier(&ptr, "type", "SOUND");
  ptr = brick_ptr(mesh, rna_struct("Actuator"), act);
  // The volume of 2 and the outer cone angle of 90 set earlier are gone; the new sound record has
  // its defaults again.
  EXPECT_EQ(RNA_float_get(&ptr, "volume"), 1.0f);
  EXPECT_EQ(RNA_float_get(&ptr, "cone_inner_angle_3d"), 360.0f);
  EXPECT_EQ(RNA_float_get(&ptr, "cone_outer_angle_3d"), 360.0f);
  EXPECT_EQ(RNA_float_get(&ptr, "maximum_gain_3d"), 1.0f);
  EXPECT_EQ(RNA_pointer_get(&ptr, "sound").data, nullptr);

  RNA_enum_set_identifier(&ptr, "type", "CAMERA");
  ptr = brick_ptr(mesh, rna_struct("Actuator"), act);
  // The axis is stored as a character code, so the default compares equal to the letter x.
  EXPECT_EQ(RNA_enum_get(&ptr, "axis"), 'x');
  RNA_enum_set_identifier(&ptr, "type", "RANDOM");
  ptr = brick_ptr(mesh, rna_struct("Actuator"), act);
  EXPECT_FLOAT_EQ(RNA_float_get(&ptr, "chance"), 0.1f);
  /* Every distribution has an identifier of its own. */
  const char *distributions[] = {"BOOL_CONSTANT",  "BOOL_UNIFORM",  "BOOL_BERNOULLI",
                                 "INT_CONSTANT",   "INT_UNIFORM",   "INT_POISSON",
                                 "FLOAT_CONSTANT", "FLOAT_UNIFORM", "FLOAT_NORMAL",
                                 "FLOAT_NEGATIVE_EXPONENTIAL"};
  // The position in the array is the number expected in the record, so the order of the names
  // matters: BOOL_UNIFORM is 1, FLOAT_NORMAL is 8.
  for (int value = 0; value < 10; value++) {
    RNA_enum_set_identifier(&ptr, "distribution", distributions[value]);
    EXPECT_EQ(static_cast<bRandomActuator *>(act->data)->distribution, value);
  }
}

TEST_F(RNALogicTest, ConstraintActuatorElementsFollowLimitAndDirection)
{
  bActuator *act = QKE_actuator_new(ACT_CONSTRAINT);
  QVI_list_push_back(&mesh->actuators, act);
  // This record pointer stays good through the test because the actuator's type is not changed.
  bConstraintActuator *ca = static_cast<bConstraintActuator *>(act->data);
  PointerRNA ptr = brick_ptr(mesh, rna_struct("Actuator"), act);

  RNA_boolean_set(&ptr, "force_distance", true);
  RNA_boolean_set(&ptr, "persistent", true);
  RNA_enum_set_identifier(&ptr, "limit", "LOCY");
  // After the limit is written, flag holds 0x2 alone, although two switches were turned on before
  // it.
  EXPECT_EQ(ca->flag, 0x2);
  // The limit picks the array element that limit_min and limit_max work on: with LOCY that is
  // element 1 of the location arrays.
  RNA_float_set(&ptr, "limit_min", 3.0f);
  RNA_float_set(&ptr, "limit_max", 4.0f);
  EXPECT_EQ(ca->minloc[1], 3.0f);
  EXPECT_EQ(ca->maxloc[1], 4.0f);
  RNA_enum_set_identifier(&ptr, "limit", "NONE");
  // Without a limit, limit_min falls to the last rotation element. The value -5000 is kept as
  // written, and the getter picks the same element.
  RNA_float_set(&ptr, "limit_min", -5000.0f);
  EXPECT_EQ(ca->minrot[2], -5000.0f);
  EXPECT_EQ(RNA_float_get(&ptr, "limit_min"), -5000.0f);

  // The axis in the direction's name gives the element, whatever its sign: X is 0, Y is 1 and Z is
  // 2. NONE uses element 2 as well.
  const struct {
    const char *direction;
    int element;
  } directions[] = {{"DIRNY", 1}, {"DIRPX", 0}, {"DIRNX", 0}, {"DIRPZ", 2}, {"NONE", 2}};
  for (const auto &d : directions) {
    RNA_enum_set_identifier(&ptr, "direction", d.direction);
    // Distance goes to minloc and range to maxloc. For DIRNY the element is 1, so minloc[1]
    // becomes 8 and maxloc[1] becomes 10; fh_height reads the same minloc element.
    RNA_float_set(&ptr, "distance", 7.0f + float(d.element));
    RNA_float_set(&ptr, "range", 9.0f + float(d.element));
    EXPECT_EQ(ca->minloc[d.element], 7.0f + float(d.element)) << d.direction;
    EXPECT_EQ(ca->maxloc[d.element], 9.0f + float(d.element)) << d.direction;
    EXPECT_EQ(RNA_float_get(&ptr, "fh_height"), 7.0f + float(d.element)) << d.direction;
  }
}

TEST_F(RNALogicTest, ActuatorSettingsThatReachOtherFields)
{
  bActuator *act = QKE_actuator_new(ACT_OBJECT);
  QVI_list_push_back(&mesh->actuators, act);
  PointerRNA ptr = brick_ptr(mesh, rna_struct("Actuator"), act);
  // Writing the integral coefficient also sets the proportional one: 0.5 gives 30.
  RNA_float_set(&ptr, "integral_coefficient", 0.5f);
  EXPECT_FLOAT_EQ(RNA_float_get(&ptr, "proportional_coefficient"), 30.0f);
  // Both names read one switch, so the servo limit follows the local torque in both states.
  for (bool on : {false, true}) {
    RNA_boolean_set(&ptr, "local_torque", on);
    EXPECT_EQ(RNA_boolean_get(&ptr, "servo_limit_x"), int(on));
  }

  /* Force and add of the F-curve actuator exclude each other. */
  RNA_enum_set_identifier(&ptr, "type", "F-Curve");
  ptr = brick_ptr(mesh, rna_struct("Actuator"), act);
  bIpoActuator *ia = static_cast<bIpoActuator *>(act->data);
  // Add is bit 0x20 and force bit 0x1. Turning force on leaves 0x1 alone, turning add on again
  // leaves 0x20 alone, and turning force off then changes nothing.
  RNA_boolean_set(&ptr, "add", true);
  RNA_boolean_set(&ptr, "force", true);
  EXPECT_EQ(ia->flag & (0x1 | 0x20), 0x1);
  RNA_boolean_set(&ptr, "add", true);
  EXPECT_EQ(ia->flag & (0x1 | 0x20), 0x20);
  RNA_boolean_set(&ptr, "force", false);
  EXPECT_EQ(ia->flag & (0x1 | 0x20), 0x20);

  /* A state actuator never clears every state; the bits above the 30 stay. */
  RNA_enum_set_identifier(&ptr, "type", "STATE");
  ptr = brick_ptr(mesh, rna_struct("Actuator"), act);
  bStateActuator *sa = static_cast<bStateActuator *>(act->data);
  // States 0 and 2 are set, together with bit 30, which lies just above the 30 states the property
  // shows.
  sa->mask = int(0x40000000u | 0x5u);
  int states[30] = {};
  // A write with no state set is ignored as a whole, so the mask keeps its old states.
  RNA_boolean_set_array(&ptr, "state", states);
  EXPECT_EQ(sa->mask, int(0x40000000u | 0x5u));
  // State 3 is bit 0x8. It replaces the old 0x5, while bit 30 is carried over.
  states[3] = 1;
  RNA_boolean_set_array(&ptr, "state", states);
  EXPECT_EQ(sa->mask, int(0x40000000u | 0x8u));
  RNA_boolean_get_array(&ptr, "state", states);
  EXPECT_EQ(states[3], 1);
  EXPECT_EQ(states[0], 0);

  /* Bit 0x1 of the visibility record marks the object invisible. */
  RNA_enum_set_identifier(&ptr, "type", "VISIBILITY");
  ptr = brick_ptr(mesh, rna_struct("Actuator"), act);
  // A new record reads as visible, since the property is the inverse of the stored bit.
  EXPECT_TRUE(RNA_boolean_get(&ptr, "visible"));
  RNA_boolean_set(&ptr, "visible", false);
  EXPECT_EQ(static_cast<bVisibilityActuator *>(act->data)->flag, 0x1);
}

TEST_F(RNALogicTest, ArmatureActuatorNamesFollowThePose)
{
  bPoseChannel *pchan = QKE_pose_channel_verify(armature->pose, "Arm");
  ASSERT_NE(QKE_constraint_add_to_pose_channel(armature, pchan, "IK", CONSTRAINT_TYPE_LOCLIKE),
            nullptr);
  bActuator *act = QKE_actuator_new(ACT_ARMATURE);
  QVI_list_push_back(&armature->actuators, act);
  bArmatureActuator *aa = static_cast<bArmatureActuator *>(act->data);
  PointerRNA ptr = brick_ptr(armature, rna_struct("Actuator"), act);
  // As with the armature sensor, the bone has to be in place before a constraint name can hold.
  set_and_update(&ptr, "bone", "Arm");
  set_and_update(&ptr, "constraint", "IK");
  EXPECT_STREQ(aa->constraint, "IK");
  // Arm has no constraint of this name, so that name is cleared and the bone stays.
  set_and_update(&ptr, "constraint", "Other");
  EXPECT_STREQ(aa->posechannel, "Arm");
  EXPECT_STREQ(aa->constraint, "");
  set_and_update(&ptr, "bone", "Leg");
  EXPECT_STREQ(aa->posechannel, "");
}

TEST_F(RNALogicTest, ChangesNotifyTheLogicEditorWithTheNamedExceptions)
{
  bSensor *sens = add_sensor(mesh, SENS_NEAR);
  bController *cont = QKE_controller_new(CONT_EXPRESSION);
  QVI_list_push_back(&mesh->controllers, cont);
  bActuator *fcurve = QKE_actuator_new(ACT_IPO);
  bActuator *message = QKE_actuator_new(ACT_MESSAGE);
  bActuator *state = QKE_actuator_new(ACT_STATE);
  for (bActuator *act : {fcurve, message, state}) {
    QVI_list_push_back(&mesh->actuators, act);
  }
  // A float game property is linked into the mesh too, as the last row of the table checks that
  // its value notifies in the same way.
  bProperty *gprop = QKE_property_new(GPROP_FLOAT);
  QVI_list_push_back(&mesh->prop, gprop);
  PointerRNA game_prop;
  RNA_pointer_make(&mesh->id, rna_struct("GameProperty"), gprop, &game_prop);
  // The pointers are made before the loop, which is fine because the loop runs updates but writes
  // no value, so no brick changes its type. Two properties of one actuator can differ: frame_end
  // and frame_start of the F-curve actuator send different notifiers.
  const struct {
    PointerRNA ptr;
    const char *property;
    unsigned int notifier; /* 0: none */
  } cases[] = {
      {brick_ptr(mesh, rna_struct("Sensor"), sens), "distance", 0x13000000u},
      {brick_ptr(mesh, rna_struct("Sensor"), sens), "type", 0x13000000u},
      {brick_ptr(mesh, rna_struct("Controller"), cont), "expression", 0x13000000u},
      {brick_ptr(mesh, rna_struct("Actuator"), fcurve), "name", 0},
      {brick_ptr(mesh, rna_struct("Actuator"), fcurve), "type", 0},
      {brick_ptr(mesh, rna_struct("Actuator"), fcurve), "frame_end", 0x13000000u},
      {brick_ptr(mesh, rna_struct("Actuator"), fcurve), "frame_start", 0x04000000u},
      {brick_ptr(mesh, rna_struct("Actuator"), fcurve), "frame_property", 0},
      {brick_ptr(mesh, rna_struct("Actuator"), message), "body_type", 0},
      {brick_ptr(mesh, rna_struct("Actuator"), message), "subject", 0x13000000u},
      {brick_ptr(mesh, rna_struct("Actuator"), state), "state", 0},
      {game_prop, "value", 0x13000000u},
  };
  for (const auto &c : cases) {
    // The update takes a pointer it may change, and the table is const, so it works on a copy.
    PointerRNA ptr = c.ptr;
    PropertyRNA *prop = RNA_struct_lookup_property(&ptr, c.property);
    ASSERT_NE(prop, nullptr) << c.property;
    // Emptying the record first makes the count below belong to this one update.
    RNA_notifier_record_clear();
    RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr, prop);
    if (c.notifier) {
      // Checked with ASSERT, because the lines below read entry 0 and need it to exist.
      ASSERT_EQ(RNA_notifier_record_count(), 1) << c.property;
      EXPECT_EQ(RNA_notifier_record_at(0)->type, c.notifier) << c.property;
      EXPECT_EQ(RNA_notifier_record_at(0)->reference, &mesh->id) << c.property;
    }
    else {
      EXPECT_EQ(RNA_notifier_record_count(), 0) << c.property;
    }
  }
  // Leaves no entries behind that refer to this test's mesh.
  RNA_notifier_record_clear();
}

// Adds game properties to the mesh of the logic fixture, whose list they share with whatever the
// test puts there.
class RNAGamePropertyTest : public RNALogicTest
{
protected:
  bProperty *add(const char *name, int type)
  {
    bProperty *prop = QKE_property_new(type);
    // The name is copied straight into the struct, cut to the field's size. This goes around the
    // name setter, so setting up a list does not rename anything.
    QVI_str_copy_bounded(prop->name, name, sizeof(prop->name));
    QVI_list_push_back(&mesh->prop, prop);
    return prop;
  }
  // The type is refined from the property's value type at the time of the call, so it is called
  // again after a type change.
  PointerRNA ptr_of(bProperty *prop)
  {
    PointerRNA ptr;
    RNA_pointer_make(&mesh->id, rna_struct("GameProperty"), prop, &ptr);
    return ptr;
  }
};

TEST_F(RNAGamePropertyTest, RefinesByValueType)
{
  // The value 4 matches no value type and stays a plain GameProperty.
  const struct {
    short type;
    const char *expected;
  } cases[] = {{GPROP_BOOL, "GameBooleanProperty"}, {GPROP_INT, "GameIntProperty"},
               {GPROP_FLOAT, "GameFloatProperty"},  {GPROP_STRING, "GameStringProperty"},
               {GPROP_TIMER, "GameTimerProperty"},  {4, "GameProperty"}};
  for (const auto &c : cases) {
    bProperty prop = {};
    prop.type = c.type;
    PointerRNA ptr;
    RNA_pointer_make(nullptr, rna_struct("GameProperty"), &prop, &ptr);
    EXPECT_STREQ(RNA_struct_identifier_get(ptr.type), c.expected) << c.type;
  }
}

TEST_F(RNAGamePropertyTest, NamingAfterAnotherRenamesTheOther)
{
  /* The property named last (the last one) keeps the name; a clashing one loses its trailing
   * digits and takes the first free number. */
  const struct {
    std::vector<std::string> names;
    std::string new_name;
    std::vector<std::string> expected;
  } cases[] = {
      {{"speed", "other"}, "speed", {"speed0", "speed"}},
      {{"speed2", "other"}, "speed2", {"speed0", "speed2"}},
      {{"speed2", "speed0", "other"}, "speed2", {"speed1", "speed0", "speed2"}},
      {{"speed", "other"}, "free", {"speed", "free"}},
      {{std::string(31, 'a'), "other"}, std::string(31, 'a'),
       {std::string(30, 'a') + "0", std::string(31, 'a')}},
  };
  for (const auto &c : cases) {
    // The list is emptied for each case, so names from the case before cannot clash.
    QKE_properties_free(&mesh->prop);
    for (const std::string &name : c.names) {
      add(name.c_str(), GPROP_INT);
    }
    // The last property in the list is the one renamed; the names are then collected in list
    // order, which the rename must keep.
    PointerRNA ptr = ptr_of(static_cast<bProperty *>(mesh->prop.last));
    RNA_string_set(&ptr, "name", c.new_name.c_str());
    std::vector<std::string> names;
    for (bProperty *prop = static_cast<bProperty *>(mesh->prop.first); prop; prop = prop->next) {
      names.push_back(prop->name);
    }
    EXPECT_EQ(names, c.expected) << c.new_name;
  }
  /* Names keep 31 characters. */
  PointerRNA ptr = ptr_of(static_cast<bProperty *>(mesh->prop.first));
  RNA_string_set(&ptr, "name", std::string(40, 'n').c_str());
  EXPECT_EQ(std::string(static_cast<bProperty *>(mesh->prop.first)->name), std::string(31, 'n'));
}

TEST_F(RNAGamePropertyTest, TypeChangeResetsTheValue)
{
  bProperty *prop = add("value", GPROP_STRING);
  PointerRNA ptr = ptr_of(prop);
  // Text values keep 127 characters, so 200 are cut. Writing the type STRING again below leaves
  // the text as it is.
  RNA_string_set(&ptr, "value", std::string(200, 's').c_str());
  char text[GPROP_STRING_LEN];
  RNA_string_get(&ptr, "value", text);
  EXPECT_EQ(std::string(text), std::string(127, 's'));
  RNA_enum_set_identifier(&ptr, "type", "STRING");
  RNA_string_get(&ptr, "value", text);
  EXPECT_EQ(std::string(text), std::string(127, 's'));

  RNA_enum_set_identifier(&ptr, "type", "INT");
  // The value property differs from type to type, so the pointer is made again before the value is
  // read as an integer.
  ptr = ptr_of(prop);
  EXPECT_EQ(RNA_int_get(&ptr, "value"), 0);
  // A number is stored inside the property itself: poin refers to its own data field and no longer
  // to a text buffer.
  EXPECT_EQ(prop->poin, &prop->data);
  RNA_enum_set_identifier(&ptr, "type", "STRING");
  ptr = ptr_of(prop);
  RNA_string_get(&ptr, "value", text);
  EXPECT_STREQ(text, "");

  RNA_enum_set_identifier(&ptr, "type", "FLOAT");
  ptr = ptr_of(prop);
  // Float values are clamped to 10000, and the integer below to -10000 in the same way.
  RNA_float_set(&ptr, "value", 20000.0f);
  EXPECT_EQ(RNA_float_get(&ptr, "value"), 10000.0f);
  RNA_float_set(&ptr, "value", -2.5f);
  // Same type again, so the -2.5 stays; the change to INT after it resets the value to 0.
  RNA_enum_set_identifier(&ptr, "type", "FLOAT");
  EXPECT_EQ(RNA_float_get(&ptr, "value"), -2.5f);
  RNA_enum_set_identifier(&ptr, "type", "INT");
  ptr = ptr_of(prop);
  EXPECT_EQ(RNA_int_get(&ptr, "value"), 0);
  RNA_int_set(&ptr, "value", -20000);
  EXPECT_EQ(prop->data, -10000);

  RNA_enum_set_identifier(&ptr, "type", "TIMER");
  ptr = ptr_of(prop);
  RNA_float_set(&ptr, "value", 1.5f);
  EXPECT_EQ(RNA_float_get(&ptr, "value"), 1.5f);
  RNA_enum_set_identifier(&ptr, "type", "BOOL");
  ptr = ptr_of(prop);
  // A boolean is stored as 1 in the same data field that held the integer.
  RNA_boolean_set(&ptr, "value", true);
  EXPECT_EQ(prop->data, 1);
}
