/* Game properties and logic bricks of objects: written, read back and linked, and read from
 * damaged documents. */

#include "pose_fixture.h"

using namespace qvo_posetest;

namespace
{

// Keeps the written document in doc, so that a test can change single stored records between
// writing and reading. The objects of the test stay alive meanwhile, because their addresses are
// the keys by which their records are found in doc.
struct LogicIO : PoseLogicFixture {
  Document doc;

  // Parses the undo writer's bytes into blocks. Build the objects before this call: later changes
  // to them do not reach doc.
  void write() { doc = parse_document(write_undo()); }
  // Serializes doc anew on each call, so edits made through stored() reach the reader. With no
  // edits in between it is a plain round trip, which several tests below use.
  Main *read_damaged() { return read(serialize(doc)); }
  // Looks up the block written for a record still in memory and views its bytes as T. The result
  // points into doc, so assigning through it damages the document and leaves the original object
  // alone.
  template <typename T> T *stored(const void *address)
  {
    return record_of<T>(block_of(doc, address));
  }
};

// Builds a property the way the game holds it: a string has a separate buffer of GPROP_STRING_LEN
// bytes, every other type keeps its value in the record.
bProperty *add_property(Object *ob, const char *name, short type)
{
  bProperty *prop = append<bProperty>(&ob->prop, name);
  prop->type = type;
  if (type == GPROP_STRING) {
    prop->poin = MEM_alloc_block_zeroed(GPROP_STRING_LEN, "property string");
  } else {
    // The record points into itself, so it must not be copied or moved after this; a copy would
    // still point at the data of the first record.
    prop->poin = &prop->data;
  }
  return prop;
}

// Type and struct name are not checked against each other. The tests rely on this to give a sensor
// a record that its type does not use, or none at all.
bSensor *add_sensor(Object *ob, short type, const char *struct_name)
{
  bSensor *sens = append<bSensor>(&ob->sensors, "sensor");
  sens->type = type;
  sens->data = struct_name ? make_record(struct_name) : nullptr;
  return sens;
}

bController *add_controller(Object *ob, short type, const char *struct_name)
{
  bController *cont = append<bController>(&ob->controllers, "cont");
  cont->type = type;
  // A mask of 0 would be changed by the reader, as the state test below shows, so controllers
  // start in the first state.
  cont->state_mask = 1;
  cont->data = struct_name ? make_record(struct_name) : nullptr;
  return cont;
}

bActuator *add_actuator(Object *ob, short type, const char *struct_name)
{
  bActuator *act = append<bActuator>(&ob->actuators, "act");
  act->type = type;
  act->data = struct_name ? make_record(struct_name) : nullptr;
  return act;
}

// Entries are untyped so that a test can link a brick to one of the wrong kind, or to null. The
// count is taken from the list, and the array replaces the links pointer without releasing an
// earlier one, so call this once for each brick.
template <typename T> void set_links(T *brick, std::initializer_list<void *> targets)
{
  brick->totlinks = short(targets.size());
  void **links = MEM_calloc_array<void *>(targets.size(), "test links");
  int i = 0;
  for (void *target : targets) {
    links[i++] = target;
  }
  brick->links = reinterpret_cast<decltype(brick->links)>(links);
}

/* Settings struct of each brick type, as the game logic lays out its types. */
struct BrickRow {
  short type;
  const char *struct_name; /* null: the type has no settings */
};

// The rows are used by position: row r makes the r-th sensor of the object and is compared with
// the r-th sensor read back. Types 0 and 15 must come back without settings, even though the test
// gives them a record.
const BrickRow sensor_rows[] = {
    {0, nullptr},
    {1, "bTouchSensor"},
    {2, "bNearSensor"},
    {3, "bKeyboardSensor"},
    {4, "bPropertySensor"},
    {5, "bMouseSensor"},
    {6, "bCollisionSensor"},
    {7, "bRadarSensor"},
    {8, "bRandomSensor"},
    {9, "bRaySensor"},
    {10, "bMessageSensor"},
    {11, "bJoystickSensor"},
    {12, "bActuatorSensor"},
    {13, "bDelaySensor"},
    {14, "bArmatureSensor"},
    {15, nullptr},
};

// Only types 2 and 3 have settings; the other rows check that a record attached to such a
// controller is neither written nor read.
const BrickRow controller_rows[] = {
    {0, nullptr}, {1, nullptr}, {2, "bExpressionCont"}, {3, "bPythonCont"},
    {4, nullptr}, {5, nullptr}, {6, nullptr},           {7, nullptr},
};

// Unlike in the other two tables, type 0 has settings here. Types 15 and 21 share one struct, so a
// struct name does not identify a type, and there is no row for type 7.
const BrickRow actuator_rows[] = {
    {0, "bObjectActuator"},
    {1, "bIpoActuator"},
    {2, nullptr},
    {3, "bCameraActuator"},
    {4, nullptr},
    {5, "bSoundActuator"},
    {6, "bPropertyActuator"},
    {8, nullptr},
    {9, "bConstraintActuator"},
    {10, "bEditObjectActuator"},
    {11, "bSceneActuator"},
    {12, "bGroupActuator"},
    {13, "bRandomActuator"},
    {14, "bMessageActuator"},
    {15, "bActionActuator"},
    {16, nullptr},
    {17, "bGameActuator"},
    {18, "bVisibilityActuator"},
    {19, "bTwoDFilterActuator"},
    {20, "bParentActuator"},
    {21, "bActionActuator"},
    {22, "bStateActuator"},
    {23, "bArmatureActuator"},
    {24, nullptr},
};

/* Whatever the type, a brick is made with some settings record; only the type's own is kept. */
const char *const any_settings = "bDelaySensor";

// Checks the document and the object read from it separately, so a record that is written
// needlessly is noticed even if the reader drops it. A sensor of type 15, made with a
// bDelaySensor, must have no block and null data; one of type 4 must have a bPropertySensor block
// and a record as long as the original.
template <typename Brick>
void expect_settings(const Document &doc, const Brick *written, const Brick *back,
                     const char *expected)
{
  const Block *block = nullptr;
  for (const Block &b : doc.blocks) {
    // The address the record had when it was written is its identity in the document, so written
    // must still hold the same data pointer.
    if (b.head.old == uint64_t(uintptr_t(written->data))) {
      block = &b;
    }
  }
  if (!expected) {
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(back->data, nullptr);
    return;
  }
  // A fatal check leaves only this helper; the caller's loop goes on with the next type.
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block_struct(*block), expected);
  ASSERT_NE(back->data, nullptr);
  EXPECT_EQ(MEM_block_length(back->data), MEM_block_length(written->data));
}

} // namespace

TEST_F(LogicIO, GamePropertyValuesLiveInTheRecordOrInTheirOwnBlock)
{
  Object *ob = add<Object>(ID_OB, "Object");
  bProperty *count = add_property(ob, "count", GPROP_INT);
  count->data = 42;
  bProperty *speed = add_property(ob, "speed", GPROP_FLOAT);
  const float value = 2.5f;
  // Copies the bits of the float. Assigning it to the integer field would convert 2.5 to 2.
  std::memcpy(&speed->data, &value, sizeof(value));
  bProperty *label = add_property(ob, "label", GPROP_STRING);
  // Only six bytes are used here, but the whole buffer is expected in the document, as the size
  // check below shows.
  std::strcpy(static_cast<char *>(label->poin), "hello");
  write();

  /* A value inside the record has no block of its own; a string has one, whole. */
  EXPECT_EQ(block_of(doc, &count->data), nullptr);
  EXPECT_EQ(block_of(doc, &speed->data), nullptr);
  const Block *text = block_of(doc, label->poin);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->data.size(), size_t(GPROP_STRING_LEN));

  Object *back = read_object(read_damaged());
  // Must be fatal: props has three slots, and the loop below fills one for each property without
  // checking the index.
  ASSERT_EQ(QVI_list_count(&back->prop), 3);
  const bProperty *props[3] = {};
  int i = 0;
  for (const bProperty *prop = static_cast<const bProperty *>(back->prop.first); prop;
       prop = prop->next) {
    props[i++] = prop;
  }
  EXPECT_STREQ(props[0]->name, "count");
  // The pointer must lead into the new record. The address from the document would still be that
  // of the original's data.
  EXPECT_EQ(props[0]->poin, &props[0]->data);
  EXPECT_EQ(props[0]->data, 42);
  EXPECT_EQ(props[1]->poin, &props[1]->data);
  EXPECT_EQ(*static_cast<const float *>(props[1]->poin), 2.5f);
  ASSERT_NE(props[2]->poin, nullptr);
  // The string must not be taken for an inline value: its pointer leads to a buffer outside the
  // record.
  EXPECT_NE(props[2]->poin, &props[2]->data);
  EXPECT_STREQ(static_cast<const char *>(props[2]->poin), "hello");
}

// Makes one sensor for each row in a single object, so one round trip covers all the types of the
// table.
TEST_F(LogicIO, SensorSettingsFollowTheSensorType)
{
  Object *ob = add<Object>(ID_OB, "Object");
  std::vector<bSensor *> sensors;
  for (const BrickRow &row : sensor_rows) {
    // Types without settings get a record too. Without it, the null expected after reading would
    // prove nothing, as there would have been nothing to drop.
    sensors.push_back(add_sensor(ob, row.type, row.struct_name ? row.struct_name : any_settings));
  }
  write();
  Object *back = read_object(read_damaged());
  // The loop below steps through the list and the table together, so a list that is too short
  // would lead it to a null sensor.
  ASSERT_EQ(QVI_list_count(&back->sensors), int(std::size(sensor_rows)));
  const bSensor *sens = static_cast<const bSensor *>(back->sensors.first);
  // Row r, sensors[r] and the r-th sensor read back belong together because the list keeps the
  // order of appending.
  for (size_t r = 0; r < std::size(sensor_rows); r++, sens = sens->next) {
    SCOPED_TRACE("sensor type " + std::to_string(sensor_rows[r].type));
    EXPECT_EQ(sens->type, sensor_rows[r].type);
    expect_settings(doc, sensors[r], sens, sensor_rows[r].struct_name);
  }
}

// Follows the same scheme as the sensor test, with controller_rows deciding which records survive.
TEST_F(LogicIO, ControllerSettingsFollowTheControllerType)
{
  Object *ob = add<Object>(ID_OB, "Object");
  std::vector<bController *> controllers;
  for (const BrickRow &row : controller_rows) {
    controllers.push_back(
        add_controller(ob, row.type, row.struct_name ? row.struct_name : any_settings));
  }
  write();
  Object *back = read_object(read_damaged());
  // Equal counts also show that a controller stays in the list when its settings are dropped.
  ASSERT_EQ(QVI_list_count(&back->controllers), int(std::size(controller_rows)));
  const bController *cont = static_cast<const bController *>(back->controllers.first);
  for (size_t r = 0; r < std::size(controller_rows); r++, cont = cont->next) {
    SCOPED_TRACE("controller type " + std::to_string(controller_rows[r].type));
    expect_settings(doc, controllers[r], cont, controller_rows[r].struct_name);
  }
}

// Follows the same scheme with actuator_rows, where the two types that share bActionActuator must
// both keep their record.
TEST_F(LogicIO, ActuatorSettingsFollowTheActuatorType)
{
  Object *ob = add<Object>(ID_OB, "Object");
  std::vector<bActuator *> actuators;
  for (const BrickRow &row : actuator_rows) {
    actuators.push_back(
        add_actuator(ob, row.type, row.struct_name ? row.struct_name : any_settings));
  }
  write();
  Object *back = read_object(read_damaged());
  ASSERT_EQ(QVI_list_count(&back->actuators), int(std::size(actuator_rows)));
  const bActuator *act = static_cast<const bActuator *>(back->actuators.first);
  // The pointer advances with the row index, and the fatal count check above keeps it from running
  // out first.
  for (size_t r = 0; r < std::size(actuator_rows); r++, act = act->next) {
    SCOPED_TRACE("actuator type " + std::to_string(actuator_rows[r].type));
    expect_settings(doc, actuators[r], act, actuator_rows[r].struct_name);
  }
}

// The links run both ways between the objects: A's sensor and controller name bricks of B, and B's
// name bricks of A. Whichever object is read first, some targets belong to the other one, so links
// can be resolved only once the bricks of both are known.
TEST_F(LogicIO, LinksFindBricksOfOtherObjects)
{
  Object *a = add<Object>(ID_OB, "A");
  Object *b = add<Object>(ID_OB, "B");
  bSensor *sens_a = add_sensor(a, SENS_ALWAYS, nullptr);
  bController *cont_a = add_controller(a, CONT_LOGIC_AND, nullptr);
  bActuator *act_a = add_actuator(a, ACT_VISIBILITY, "bVisibilityActuator");
  bSensor *sens_b = add_sensor(b, SENS_ALWAYS, nullptr);
  bController *cont_b = add_controller(b, CONT_LOGIC_OR, nullptr);
  bActuator *act_b = add_actuator(b, ACT_STATE, "bStateActuator");
  // The order matters: index 0 is the brick of the same object and index 1 the one of the other,
  // and both positions are checked after reading.
  set_links(sens_a, {cont_a, cont_b});
  set_links(sens_b, {cont_a});
  set_links(cont_a, {act_a, act_b});
  set_links(cont_b, {act_a});
  // Set to a real brick so that the null expected after reading shows the field being cleared and
  // not just left empty.
  cont_a->mynew = cont_b; /* run-time only */

  Main *read = round_trip();
  const Object *ra = read_object(read, 0);
  const Object *rb = read_object(read, 1);
  const bSensor *rsens_a = static_cast<const bSensor *>(ra->sensors.first);
  const bSensor *rsens_b = static_cast<const bSensor *>(rb->sensors.first);
  bController *rcont_a = static_cast<bController *>(ra->controllers.first);
  bController *rcont_b = static_cast<bController *>(rb->controllers.first);
  bActuator *ract_a = static_cast<bActuator *>(ra->actuators.first);
  bActuator *ract_b = static_cast<bActuator *>(rb->actuators.first);

  // The counts are checked fatally before indexing, because the array holds no more entries than
  // the count says.
  ASSERT_EQ(rsens_a->totlinks, 2);
  EXPECT_EQ(rsens_a->links[0], rcont_a);
  EXPECT_EQ(rsens_a->links[1], rcont_b);
  ASSERT_EQ(rsens_b->totlinks, 1);
  EXPECT_EQ(rsens_b->links[0], rcont_a);
  ASSERT_EQ(rcont_a->totlinks, 2);
  EXPECT_EQ(rcont_a->links[0], ract_a);
  EXPECT_EQ(rcont_a->links[1], ract_b);
  ASSERT_EQ(rcont_b->totlinks, 1);
  EXPECT_EQ(rcont_b->links[0], ract_a);
  EXPECT_EQ(rcont_a->mynew, nullptr);
  EXPECT_EQ(rcont_a->slinks, nullptr);
  EXPECT_EQ(rcont_a->totslinks, 0);
}

// Reading settles the active state of an object and makes sure that each controller belongs to
// some state.
TEST_F(LogicIO, ControllersAndObjectsBelongToAState)
{
  // With an initial state of 4 and a state of 2 the object reads back 4; with 0 and 0 it gets 1;
  // with 0 and 6 it keeps 6, both bits included.
  const struct {
    const char *name;
    int init_state, state, expected_state;
  } rows[] = {
      {"initial state wins", 4, 2, 4},
      {"no state becomes the first", 0, 0, 1},
      {"state kept without an initial one", 0, 6, 6},
  };
  for (const auto &row : rows) {
    Object *ob = add<Object>(ID_OB, row.name);
    ob->init_state = row.init_state;
    ob->state = row.state;
  }
  Object *first = nth<Object>(main, ID_OB, 0);
  // An empty mask is expected to become 1, while the 8 of the next controller must come through
  // unchanged.
  add_controller(first, CONT_LOGIC_AND, nullptr)->state_mask = 0;
  add_controller(first, CONT_LOGIC_AND, nullptr)->state_mask = 8;

  Main *read = round_trip();
  for (size_t r = 0; r < std::size(rows); r++) {
    SCOPED_TRACE(rows[r].name);
    // Objects are read back in the order in which they were added, so the row index also picks the
    // object.
    EXPECT_EQ(read_object(read, int(r))->state, rows[r].expected_state);
  }
  const bController *cont = static_cast<const bController *>(read_object(read)->controllers.first);
  ASSERT_NE(cont, nullptr);
  EXPECT_EQ(cont->state_mask, 1);
  EXPECT_EQ(cont->next->state_mask, 8);
}

// Covers pointers from settings records to other data blocks. Each must lead to the block in the
// new main, and plain fields beside them, such as subject and time, must keep their values.
TEST_F(LogicIO, SettingsResolveTheirDataBlocks)
{
  Object *ob = add<Object>(ID_OB, "Object");
  Object *other = add<Object>(ID_OB, "Other");
  Material *ma = add<Material>(ID_MA, "Material");
  // No brick names this material, so its user count is the measure for the one that the touch
  // sensor names.
  add<Material>(ID_MA, "Unused");
  Text *text = add<Text>(ID_TX, "Text");
  Mesh *me = add<Mesh>(ID_ME, "Mesh");

  static_cast<bTouchSensor *>(add_sensor(ob, SENS_TOUCH, "bTouchSensor")->data)->ma = ma;
  bMessageSensor *message =
      static_cast<bMessageSensor *>(add_sensor(ob, SENS_MESSAGE, "bMessageSensor")->data);
  message->fromObject = other;
  std::strcpy(message->subject, "ping");
  static_cast<bPythonCont *>(add_controller(ob, CONT_PYTHON, "bPythonCont")->data)->text = text;
  static_cast<bCameraActuator *>(add_actuator(ob, ACT_CAMERA, "bCameraActuator")->data)->ob = other;
  bEditObjectActuator *edit = static_cast<bEditObjectActuator *>(
      add_actuator(ob, ACT_EDIT_OBJECT, "bEditObjectActuator")->data);
  edit->ob = other;
  edit->me = me;
  edit->time = 30;
  bArmatureActuator *arm =
      static_cast<bArmatureActuator *>(add_actuator(ob, ACT_ARMATURE, "bArmatureActuator")->data);
  // The target is the object that owns the actuator, so a block must also be able to refer to
  // itself.
  arm->target = ob;
  arm->subtarget = other;
  /* A field of one code never resolves to a block of another. */
  static_cast<bTwoDFilterActuator *>(add_actuator(ob, ACT_2DFILTER, "bTwoDFilterActuator")->data)
      ->text = reinterpret_cast<Text *>(ma);

  Main *read = round_trip();
  Object *back = read_object(read, 0);
  Object *other_back = read_object(read, 1);
  Material *ma_back = nth<Material>(read, ID_MA);
  // Bricks are found by position: the touch sensor comes first and the message sensor second, as
  // they were added.
  const bSensor *sens = static_cast<const bSensor *>(back->sensors.first);
  EXPECT_EQ(static_cast<const bTouchSensor *>(sens->data)->ma, ma_back);
  const bMessageSensor *message_back = static_cast<const bMessageSensor *>(sens->next->data);
  EXPECT_EQ(message_back->fromObject, other_back);
  EXPECT_STREQ(message_back->subject, "ping");
  const bController *cont = static_cast<const bController *>(back->controllers.first);
  EXPECT_EQ(static_cast<const bPythonCont *>(cont->data)->text, nth<Text>(read, ID_TX));
  // The actuators follow in the order camera, edit object, armature and filter; adding one in
  // between would shift every cast below.
  const bActuator *act = static_cast<const bActuator *>(back->actuators.first);
  EXPECT_EQ(static_cast<const bCameraActuator *>(act->data)->ob, other_back);
  const bEditObjectActuator *edit_back = static_cast<const bEditObjectActuator *>(act->next->data);
  EXPECT_EQ(edit_back->ob, other_back);
  EXPECT_EQ(edit_back->me, nth<Mesh>(read, ID_ME));
  EXPECT_EQ(edit_back->time, 30);
  const bArmatureActuator *arm_back = static_cast<const bArmatureActuator *>(act->next->next->data);
  EXPECT_EQ(arm_back->target, back);
  EXPECT_EQ(arm_back->subtarget, other_back);
  // Only the pointer is dropped. The filter's settings record itself must survive, or this line
  // would read through null.
  EXPECT_EQ(static_cast<const bTwoDFilterActuator *>(act->next->next->next->data)->text, nullptr);
  /* Bricks count no users of what they name. */
  EXPECT_EQ(ma_back->id.us, nth<Material>(read, ID_MA, 1)->id.us);
}

/* ---------------------------------------------------------------------- */
/* Damaged documents                                                       */

TEST_F(LogicIO, LinkCountsAreCutToTheLinksStoredAndLinksToOtherRecordsDropped)
{
  // The bricks are linked and written intact first; only the counts are then changed in the
  // document.
  Object *ob = add<Object>(ID_OB, "Object");
  bController *c0 = add_controller(ob, CONT_LOGIC_AND, nullptr);
  bController *c1 = add_controller(ob, CONT_LOGIC_OR, nullptr);
  bActuator *a0 = add_actuator(ob, ACT_STATE, "bStateActuator");
  bSensor *many = add_sensor(ob, SENS_ALWAYS, nullptr);
  set_links(many, {c0, c1});
  bSensor *mixed = add_sensor(ob, SENS_ALWAYS, nullptr);
  // Just one of the three entries is a controller, which is what a sensor may link to. The
  // survivor must move from index 1 to index 0, as the count drops to 1.
  set_links(mixed, {a0, c1, nullptr});
  // These links are stored as well, so the count of 0 expected later comes from the damaged count
  // and not from an empty array.
  set_links(c0, {a0, c1});
  write();

  // Two links are stored, so a count of 1000 must be cut to 2; trusting it would read far past the
  // array.
  stored<bSensor>(many)->totlinks = 1000;
  // A negative count must become 0 even though two links are stored.
  stored<bController>(c0)->totlinks = -3;

  Object *back = read_object(read_damaged());
  const bSensor *rmany = static_cast<const bSensor *>(back->sensors.first);
  const bSensor *rmixed = rmany->next;
  const bController *rc0 = static_cast<const bController *>(back->controllers.first);
  // The count is cut and not reset: both stored links are still good and must resolve.
  ASSERT_EQ(rmany->totlinks, 2);
  EXPECT_EQ(rmany->links[0], rc0);
  EXPECT_EQ(rmany->links[1], rc0->next);
  /* An actuator and a null entry are no controllers: only the controller stays. */
  ASSERT_EQ(rmixed->totlinks, 1);
  EXPECT_EQ(rmixed->links[0], rc0->next);
  EXPECT_EQ(rc0->totlinks, 0);
}

// Damages the type and leaves the settings in place. A record is taken only if its struct is the
// one that the brick's type calls for, since later code casts data by type alone.
TEST_F(LogicIO, SettingsOfAnotherTypeOrAnUnknownTypeAreNotTaken)
{
  Object *ob = add<Object>(ID_OB, "Object");
  bSensor *touch = add_sensor(ob, SENS_TOUCH, "bTouchSensor");
  bSensor *near = add_sensor(ob, SENS_NEAR, "bNearSensor");
  bActuator *camera = add_actuator(ob, ACT_CAMERA, "bCameraActuator");
  bActuator *property = add_actuator(ob, ACT_PROPERTY, "bPropertyActuator");
  write();

  // No table above lists type 99, so no struct can match it.
  stored<bSensor>(touch)->type = 99;
  stored<bSensor>(near)->type = SENS_RAY; /* holds a bNearSensor, not a bRaySensor */
  stored<bActuator>(camera)->type = 99;
  // The stored record is still a bPropertyActuator, which does not fit the new type.
  stored<bActuator>(property)->type = ACT_SOUND;

  Object *back = read_object(read_damaged());
  const bSensor *rtouch = static_cast<const bSensor *>(back->sensors.first);
  // The brick and its odd type value are kept; only the settings are dropped.
  EXPECT_EQ(rtouch->type, 99);
  EXPECT_EQ(rtouch->data, nullptr);
  EXPECT_EQ(rtouch->next->data, nullptr);
  const bActuator *rcamera = static_cast<const bActuator *>(back->actuators.first);
  EXPECT_EQ(rcamera->data, nullptr);
  EXPECT_EQ(rcamera->next->data, nullptr);
}

// Lost settings are handled by type: object and edit object actuators get a fresh record, while
// the camera actuator and the touch sensor are left without one. Lost property values get a
// buffer, or point back into their record.
TEST_F(LogicIO, MissingSettingsAndValuesAreReplacedOrLeftOut)
{
  Object *ob = add<Object>(ID_OB, "Object");
  bActuator *motion = add_actuator(ob, ACT_OBJECT, "bObjectActuator");
  bActuator *edit = add_actuator(ob, ACT_EDIT_OBJECT, "bEditObjectActuator");
  bActuator *camera = add_actuator(ob, ACT_CAMERA, "bCameraActuator");
  bSensor *touch = add_sensor(ob, SENS_TOUCH, "bTouchSensor");
  bProperty *count = add_property(ob, "count", GPROP_INT);
  count->data = 7;
  bProperty *lost_text = add_property(ob, "lost", GPROP_STRING);
  bProperty *short_text = add_property(ob, "short", GPROP_STRING);
  // The full buffer is replaced by one of eight bytes with no room for a terminator, so the reader
  // must both enlarge and terminate it.
  MEM_free_block(short_text->poin);
  short_text->poin = MEM_alloc_block_zeroed(8, "short string");
  std::memcpy(short_text->poin, "abcdefgh", 8); /* no terminator */
  bProperty *lost_value = add_property(ob, "separate", GPROP_INT);
  // An integer normally lives in its record; this one points to a separate block to show what
  // happens when such a block cannot be found.
  lost_value->poin = MEM_alloc_block_zeroed(sizeof(int), "separate value");
  write();

  // An address under which no block is stored, so looking it up finds nothing.
  const uint64_t nowhere = 0x7777;
  for (const void *record : {static_cast<const void *>(motion), static_cast<const void *>(edit),
                             static_cast<const void *>(camera)}) {
    // Copies eight raw bytes over the stored pointer, so that no pointer with an invalid value has
    // to be formed in the test.
    std::memcpy(&stored<bActuator>(record)->data, &nowhere, sizeof(nowhere));
  }
  std::memcpy(&stored<bSensor>(touch)->data, &nowhere, sizeof(nowhere));
  std::memcpy(&stored<bProperty>(lost_text)->poin, &nowhere, sizeof(nowhere));
  std::memcpy(&stored<bProperty>(lost_value)->poin, &nowhere, sizeof(nowhere));

  Object *back = read_object(read_damaged());
  const bActuator *rmotion = static_cast<const bActuator *>(back->actuators.first);
  /* The kernel's defaults: local location, rotation, force and torque; an edit actuator's
   * settings record (any of its fields read back). */
  ASSERT_NE(rmotion->data, nullptr);
  // The length shows that the replacement is a whole record of the right struct and not a small
  // placeholder.
  EXPECT_EQ(MEM_block_length(rmotion->data), sizeof(bObjectActuator));
  EXPECT_EQ(static_cast<const bObjectActuator *>(rmotion->data)->flag, 0xf);
  ASSERT_NE(rmotion->next->data, nullptr);
  EXPECT_EQ(MEM_block_length(rmotion->next->data), sizeof(bEditObjectActuator));
  // There is no default for a camera actuator, so a null pointer is the expected result and code
  // that uses it must check for null.
  EXPECT_EQ(rmotion->next->next->data, nullptr);
  EXPECT_EQ(static_cast<const bSensor *>(back->sensors.first)->data, nullptr);

  const bProperty *rcount = static_cast<const bProperty *>(back->prop.first);
  // This property was not damaged and serves as the control: its pointer and value must be as
  // usual.
  EXPECT_EQ(rcount->poin, &rcount->data);
  EXPECT_EQ(rcount->data, 7);
  /* A string gets the full buffer every string operation reads, terminated. */
  const bProperty *rlost = rcount->next;
  ASSERT_NE(rlost->poin, nullptr);
  EXPECT_EQ(MEM_block_length(rlost->poin), size_t(GPROP_STRING_LEN));
  // The text is lost, but the buffer must still hold a valid empty string.
  EXPECT_STREQ(static_cast<const char *>(rlost->poin), "");
  const bProperty *rshort = rlost->next;
  ASSERT_NE(rshort->poin, nullptr);
  EXPECT_EQ(MEM_block_length(rshort->poin), size_t(GPROP_STRING_LEN));
  // All eight characters are kept, and the terminator goes behind them in the longer buffer.
  EXPECT_STREQ(static_cast<const char *>(rshort->poin), "abcdefgh");
  const bProperty *rseparate = rshort->next;
  // With the separate block gone, the property falls back to the value field of its own record.
  EXPECT_EQ(rseparate->poin, &rseparate->data);
}

// Each text field is filled to its last byte in the document, so no zero is left to end it.
// Reading must end it inside its array, at the cost of the last character.
TEST_F(LogicIO, NamesInBricksAndSettingsAreTerminated)
{
  Object *ob = add<Object>(ID_OB, "Object");
  bSensor *sens = add_sensor(ob, SENS_PROPERTY, "bPropertySensor");
  bActuator *act = add_actuator(ob, ACT_MESSAGE, "bMessageActuator");
  bProperty *prop = add_property(ob, "p", GPROP_BOOL);
  write();
  bSensor *s = stored<bSensor>(sens);
  std::memset(s->name, 'x', sizeof(s->name));
  // Settings are blocks of their own, found by the address in sens->data and not through the
  // sensor's record.
  bPropertySensor *ps = stored<bPropertySensor>(sens->data);
  std::memset(ps->value, 'v', sizeof(ps->value));
  std::memset(ps->maxvalue, 'm', sizeof(ps->maxvalue));
  bMessageActuator *ma = stored<bMessageActuator>(act->data);
  std::memset(ma->toPropName, 't', sizeof(ma->toPropName));
  std::memset(ma->body, 'b', sizeof(ma->body));
  std::memset(stored<bProperty>(prop)->name, 'p', sizeof(prop->name));

  Object *back = read_object(read_damaged());
  const bSensor *rs = static_cast<const bSensor *>(back->sensors.first);
  // A length of exactly one less than the array shows that only the last byte was replaced; a
  // shorter text would mean that more was lost.
  EXPECT_EQ(std::strlen(rs->name), sizeof(rs->name) - 1);
  const bPropertySensor *rps = static_cast<const bPropertySensor *>(rs->data);
  EXPECT_EQ(std::strlen(rps->value), sizeof(rps->value) - 1);
  EXPECT_EQ(std::strlen(rps->maxvalue), sizeof(rps->maxvalue) - 1);
  const bMessageActuator *rma = static_cast<const bMessageActuator *>(
      static_cast<const bActuator *>(back->actuators.first)->data);
  EXPECT_EQ(std::strlen(rma->toPropName), sizeof(rma->toPropName) - 1);
  EXPECT_EQ(std::strlen(rma->body), sizeof(rma->body) - 1);
  const bProperty *rprop = static_cast<const bProperty *>(back->prop.first);
  EXPECT_EQ(std::strlen(rprop->name), sizeof(rprop->name) - 1);
}
