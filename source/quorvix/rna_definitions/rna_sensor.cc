/* Sensors of objects ("Sensor"), refined by type into one struct type per kind whose settings
 * live in the record the brick's data points at. Changing the type replaces that record. */
#include "rna_internal.h"
#include "rna_logic_define.h"

#include "logic_types.h"

/* In menu order; the item callback offers them by object kind. */
static const EnumPropertyItem rna_sensor_type_items[] = {
    {SENS_ACTUATOR, "ACTUATOR", 0, "Actuator", ""},
    {SENS_ALWAYS, "ALWAYS", 0, "Always", ""},
    {SENS_ARMATURE, "ARMATURE", 0, "Armature", ""},
    {SENS_COLLISION, "COLLISION", 0, "Collision", ""},
    {SENS_DELAY, "DELAY", 0, "Delay", ""},
    {SENS_JOYSTICK, "JOYSTICK", 0, "Joystick", ""},
    {SENS_KEYBOARD, "KEYBOARD", 0, "Keyboard", ""},
    {SENS_MESSAGE, "MESSAGE", 0, "Message", ""},
    {SENS_MOUSE, "MOUSE", 0, "Mouse", ""},
    {SENS_NEAR, "NEAR", 0, "Near", ""},
    {SENS_PROPERTY, "PROPERTY", 0, "Property", ""},
    {SENS_RADAR, "RADAR", 0, "Radar", ""},
    {SENS_RANDOM, "RANDOM", 0, "Random", ""},
    {SENS_RAY, "RAY", 0, "Ray", ""},
    {SENS_TOUCH, "TOUCH", 0, "Touch", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

#ifdef RNA_RUNTIME

#include "rna_logic_intern.h"

#include "QKE_context.h"
#include "QKE_id.h"
#include "QKE_sca.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <cstddef>
#include <cstring>

static StructRNA *sensor_struct_for_type(PointerRNA *ptr)
{
  switch (static_cast<bSensor *>(ptr->data)->type) {
  case SENS_ALWAYS:
    return &RNA_AlwaysSensor;
  case SENS_TOUCH:
    return &RNA_TouchSensor;
  case SENS_NEAR:
    return &RNA_NearSensor;
  case SENS_KEYBOARD:
    return &RNA_KeyboardSensor;
  case SENS_PROPERTY:
    return &RNA_PropertySensor;
  case SENS_MOUSE:
    return &RNA_MouseSensor;
  case SENS_COLLISION:
    return &RNA_CollisionSensor;
  case SENS_RADAR:
    return &RNA_RadarSensor;
  case SENS_RANDOM:
    return &RNA_RandomSensor;
  case SENS_RAY:
    return &RNA_RaySensor;
  case SENS_MESSAGE:
    return &RNA_MessageSensor;
  case SENS_JOYSTICK:
    return &RNA_JoystickSensor;
  case SENS_ACTUATOR:
    return &RNA_ActuatorSensor;
  case SENS_DELAY:
    return &RNA_DelaySensor;
  case SENS_ARMATURE:
    return &RNA_ArmatureSensor;
  default:
    return &RNA_Sensor;
  }
}

static void sensor_type_set(PointerRNA *ptr, int value)
{
  bSensor *sens = static_cast<bSensor *>(ptr->data);
  if (value != sens->type) {
    sens->type = short(value);
    QKE_sensor_init_data(sens);
  }
}

/* The brick's own object, or else the context's active object. */
Object *rna_logic_brick_object(bContext *C, PointerRNA *ptr)
{
  if (ptr->owner_id && QKE_id_code(ptr->owner_id) == ID_OB) {
    return reinterpret_cast<Object *>(ptr->owner_id);
  }
  return C ? CTX_get_active_object(C) : nullptr;
}

static EnumPropertyItem *sensor_type_items(bContext *C, PointerRNA *ptr, int *free)
{
  const Object *ob = rna_logic_brick_object(C, ptr);
  EnumPropertyItem *items = nullptr;
  int total = 0;
  for (const EnumPropertyItem *item = rna_sensor_type_items; item->identifier; item++) {
    if (item->value == SENS_ARMATURE && !(ob && ob->type == OB_ARMATURE)) {
      continue;
    }
    RNA_enum_item_append_by_value(&items, &total, rna_sensor_type_items, item->value);
  }
  RNA_enum_item_terminate(&items, &total);
  *free = 1;
  return items;
}

/* Level and tap exclude each other: turning one on turns the other off. */
static void sensor_level_set(PointerRNA *ptr, int value)
{
  bSensor *sens = static_cast<bSensor *>(ptr->data);
  sens->level = short(value ? 1 : 0);
  if (value) {
    sens->tap = 0;
  }
}

static void sensor_tap_set(PointerRNA *ptr, int value)
{
  bSensor *sens = static_cast<bSensor *>(ptr->data);
  sens->tap = short(value ? 1 : 0);
  if (value) {
    sens->level = 0;
  }
}

/* Keeps a bone name only while the owner armature's pose has that channel, and a constraint
 * name only while the channel has that constraint. */
void rna_logic_armature_names_check(PointerRNA *ptr, char *posechannel, char *constraint)
{
  const Object *ob = ptr->owner_id && QKE_id_code(ptr->owner_id) == ID_OB
                         ? reinterpret_cast<const Object *>(ptr->owner_id)
                         : nullptr;
  const bPoseChannel *pchan = nullptr;
  if (ob && ob->type == OB_ARMATURE && ob->pose) {
    pchan = static_cast<const bPoseChannel *>(QVI_list_find_name_at(
        &ob->pose->chanbase, posechannel, int(offsetof(bPoseChannel, name))));
  }
  if (!pchan) {
    posechannel[0] = '\0';
    constraint[0] = '\0';
    return;
  }
  if (!QVI_list_find_name_at(&pchan->constraints, constraint, int(offsetof(bConstraint, name)))) {
    constraint[0] = '\0';
  }
}

static void armature_sensor_check(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  bSensor *sens = static_cast<bSensor *>(ptr->data);
  if (bArmatureSensor *as = static_cast<bArmatureSensor *>(sens->data)) {
    rna_logic_armature_names_check(ptr, as->posechannel, as->constraint);
  }
}

#else

/* The axes of radar and ray sensors. */
static const EnumPropertyItem sensor_axis_items[] = {
    {1, "XAXIS", 0, "+X axis", ""},    {0, "YAXIS", 0, "+Y axis", ""},
    {2, "ZAXIS", 0, "+Z axis", ""},    {3, "NEGXAXIS", 0, "-X axis", ""},
    {4, "NEGYAXIS", 0, "-Y axis", ""}, {5, "NEGZAXIS", 0, "-Z axis", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static StructRNA *def_sensor_type(QuorvixRNA *root, const char *identifier, const char *record,
                                  const char *ui_name, const char *description)
{
  return rna_def_logic_type_struct(root, identifier, "Sensor", record, ui_name, description,
                                   "sensor_struct_for_type");
}

static void def_sensor(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Sensor", nullptr);
  RNA_def_struct_sdna(srna, "bSensor");
  RNA_def_struct_ui_text_set(srna, "Sensor", "Game engine logic brick to detect events");
  RNA_def_struct_refine_func(srna, "sensor_struct_for_type");

  PropertyRNA *prop = rna_def_logic_row(srna, {'s', "name", "name", "Name"});
  RNA_def_struct_name_property(srna, prop);

  prop = rna_def_logic_enum(srna, "type", "type", rna_sensor_type_items, "Type");
  RNA_def_property_enum_funcs(prop, nullptr, "sensor_type_set", "sensor_type_items");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);

  prop = rna_def_logic_row(srna, {'b', "expanded", "flag", "Expanded", 0, 0, 0x1});
  RNA_def_property_add_flag(prop, PF_ICON_PER_VALUE);

  const LogicRow rows[] = {
      {'i', "frequency", "freq", "Frequency", 0, 10000, 0, 0, 0,
       "Delay between repeated pulses(in logic tics, 0=no delay)"},
      {'b', "invert", "invert", "Invert Output"},
      {'b', "pulse_false_level", "pulse", "Pulse False Level", 0, 0, 0x4},
      {'b', "pulse_true_level", "pulse", "Pulse True Level", 0, 0, 0x1},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(rows));

  prop = rna_def_logic_row(srna, {'b', "level", "level", "Level"});
  RNA_def_property_boolean_funcs(prop, nullptr, "sensor_level_set");
  prop = rna_def_logic_row(srna, {'b', "tap", "tap", "Tap", 0, 0, 0x1});
  RNA_def_property_boolean_funcs(prop, nullptr, "sensor_tap_set");
}

static void def_armature_sensor(QuorvixRNA *root)
{
  StructRNA *srna = def_sensor_type(
      root, "ArmatureSensor", "bArmatureSensor", "Armature Sensor",
      "Sensor to detect values and changes in values of IK solver");
  /* Rot error above needs its own identifier, as the line-error pair has. */
  static const EnumPropertyItem test_items[] = {
      {0, "STATECHG", 0, "State Changed", ""},
      {1, "LINERRORBELOW", 0, "Lin error below", ""},
      {2, "LINERRORABOVE", 0, "Lin error above", ""},
      {3, "ROTERRORBELOW", 0, "Rot error below", ""},
      {4, "ROTERRORABOVE", 0, "Rot error above", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_logic_enum(srna, "test_type", "type", test_items, "Test Type");
  PropertyRNA *prop = rna_def_logic_row(srna, {'s', "bone", "posechannel", "Bone name"});
  RNA_def_property_update(prop, int(NOTIFY_LOGIC), "armature_sensor_check");
  prop = rna_def_logic_row(srna, {'s', "constraint", "constraint", "Constraint name"});
  RNA_def_property_update(prop, int(NOTIFY_LOGIC), "armature_sensor_check");
  rna_def_logic_row(srna, {'f', "value", "value", "Compare Value", 0, LOGIC_UNBOUNDED, 0, -10000,
                           10000});
}

static void def_joystick_sensor(QuorvixRNA *root)
{
  StructRNA *srna = def_sensor_type(root, "JoystickSensor", "bJoystickSensor", "Joystick Sensor",
                                    "Sensor to detect joystick events");
  static const EnumPropertyItem event_items[] = {
      {0, "BUTTON", 0, "Button", ""},
      {1, "AXIS", 0, "Axis", ""},
      {2, "HAT", 0, "Hat", ""},
      {3, "AXIS_SINGLE", 0, "Single Axis", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem axis_items[] = {
      {0, "RIGHTAXIS", 0, "Right Axis", ""},
      {1, "UPAXIS", 0, "Up Axis", ""},
      {2, "LEFTAXIS", 0, "Left Axis", ""},
      {3, "DOWNAXIS", 0, "Down Axis", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem hat_items[] = {
      {1, "UP", 0, "Up", ""},
      {4, "DOWN", 0, "Down", ""},
      {8, "LEFT", 0, "Left", ""},
      {2, "RIGHT", 0, "Right", ""},
      {3, "UPRIGHT", 0, "Up/Right", ""},
      {12, "DOWNLEFT", 0, "Down/Left", ""},
      {9, "UPLEFT", 0, "Up/Left", ""},
      {6, "DOWNRIGHT", 0, "Down/Right", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  const LogicRow rows[] = {
      {'b', "all_events", "flag", "All Events", 0, 0, 0x1},
      {'i', "single_axis_number", "axis_single", "Axis Number", 1, 16},
      {'i', "axis_number", "axis", "Axis Number", 1, 2},
      {'i', "axis_threshold", "precision", "Axis Threshold", 0, 32768},
      {'i', "button_number", "button", "Button Number", 0, 18},
      {'i', "hat_number", "hat", "Hat Number", 1, 2},
      {'i', "joystick_index", "joyindex", "Index", 0, 7},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(rows));
  rna_def_logic_enum(srna, "axis_direction", "axisf", axis_items, "Axis Direction");
  rna_def_logic_enum(srna, "event_type", "type", event_items, "Event Type");
  PropertyRNA *prop = rna_def_logic_enum(srna, "hat_direction", "hatf", hat_items,
                                         "Hat Direction");
  RNA_def_property_enum_default(prop, 1);
}

static void def_keyboard_sensor(QuorvixRNA *root)
{
  StructRNA *srna = def_sensor_type(root, "KeyboardSensor", "bKeyboardSensor", "Keyboard Sensor",
                                    "Sensor to detect keyboard events");
  const LogicRow rows[] = {
      {'b', "all_keys", "type", "All Keys", 0, 0, 0x1},
      {'s', "log", "toggleName", "Log Toggle"},
      {'s', "target", "targetName", "Target"},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(rows));
  rna_def_logic_enum(srna, "key", "key", rna_event_type_items, "Key");
  rna_def_logic_enum(srna, "modifier_key", "qual", rna_event_type_items, "Modifier Key");
  rna_def_logic_enum(srna, "second_modifier_key", "qual2", rna_event_type_items,
                     "Second Modifier Key");
}

static void def_mouse_sensor(QuorvixRNA *root)
{
  StructRNA *srna = def_sensor_type(root, "MouseSensor", "bMouseSensor", "Mouse Sensor",
                                    "Sensor to detect mouse events");
  static const EnumPropertyItem event_items[] = {
      {1, "LEFTCLICK", 0, "Left Button", ""},
      {2, "MIDDLECLICK", 0, "Middle Button", ""},
      {4, "RIGHTCLICK", 0, "Right Button", ""},
      {5, "WHEELUP", 0, "Wheel Up", ""},
      {6, "WHEELDOWN", 0, "Wheel Down", ""},
      {8, "MOVEMENT", 0, "Movement", ""},
      {16, "MOUSEOVER", 0, "Mouse Over", ""},
      {32, "MOUSEOVERANY", 0, "Mouse Over Any", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  PropertyRNA *prop = rna_def_logic_enum(srna, "mouse_event", "type", event_items, "Mouse Event");
  RNA_def_property_enum_default(prop, 1);
}

static void def_property_sensor(QuorvixRNA *root)
{
  StructRNA *srna = def_sensor_type(
      root, "PropertySensor", "bPropertySensor", "Property Sensor",
      "Sensor to detect values and changes in values of properties");
  static const EnumPropertyItem evaluation_items[] = {
      {0, "PROPEQUAL", 0, "Equal", ""},
      {1, "PROPNEQUAL", 0, "Not Equal", ""},
      {2, "PROPINTERVAL", 0, "Interval", ""},
      {3, "PROPCHANGED", 0, "Changed", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_logic_enum(srna, "evaluation_type", "type", evaluation_items, "Evaluation Type");
  /* value and min_value are one field. */
  const LogicRow rows[] = {
      {'s', "max_value", "maxvalue", "Maximum Value"},
      {'s', "min_value", "value", "Minimum Value"},
      {'s', "property", "name", "Property"},
      {'s', "value", "value", "Value"},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(rows));
}

static void def_radar_and_ray_sensors(QuorvixRNA *root)
{
  StructRNA *srna = def_sensor_type(
      root, "RadarSensor", "bRadarSensor", "Radar Sensor",
      "Sensor to detect objects in a cone shaped radar emanating from the current object");
  const LogicRow radar[] = {
      {'f', "angle", "angle", "Angle", 0, 179.9},
      {'f', "distance", "range", "Distance", 0, 10000},
      {'s', "property", "name", "Property"},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(radar));
  rna_def_logic_enum(srna, "axis", "axis", sensor_axis_items, "Axis");

  srna = def_sensor_type(
      root, "RaySensor", "bRaySensor", "Ray Sensor",
      "Sensor to detect intersections with a ray emanating from the current object");
  static const EnumPropertyItem ray_items[] = {
      {0, "PROPERTY", 0, "Property", ""},
      {1, "MATERIAL", 0, "Material", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  const LogicRow ray[] = {
      {'s', "material", "matname", "Material"},
      {'s', "property", "propname", "Property"},
      {'f', "range", "range", "Range", 0.01, 10000},
      {'b', "x_ray_mode", "mode", "X-Ray Mode", 0, 0, 0x2},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(ray));
  rna_def_logic_enum(srna, "axis", "axisflag", sensor_axis_items, "Axis");
  /* The ray type is the lowest bit of mode; the x-ray bit beside it stays. */
  PropertyRNA *prop = RNA_def_property(srna, "ray_type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "mode");
  RNA_def_property_enum_items(prop, ray_items);
  RNA_def_property_ui_text_set(prop, "Ray Type", "");
  RNA_def_property_update(prop, int(NOTIFY_LOGIC), nullptr);
}

static void def_simple_sensors(QuorvixRNA *root)
{
  StructRNA *srna = def_sensor_type(root, "AlwaysSensor", nullptr, "Always Sensor",
                                    "Sensor to generate continuous pulses");

  srna = def_sensor_type(root, "ActuatorSensor", "bActuatorSensor", "Actuator Sensor",
                         "Sensor to detect state modifications of actuators");
  rna_def_logic_row(srna, {'s', "actuator", "name", "Actuator"});

  srna = def_sensor_type(
      root, "CollisionSensor", "bCollisionSensor", "Collision Sensor",
      "Sensor to detect objects colliding with the current object, with more settings than the "
      "Touch sensor");
  const LogicRow collision[] = {
      {'b', "collision_type", "mode", "M/P", 0, 0, 0x1},
      {'s', "material", "materialName", "Material"},
      {'s', "property", "name", "Property"},
      {'b', "pulse", "mode", "Pulse", 0, 0, 0x2},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(collision));

  srna = def_sensor_type(root, "DelaySensor", "bDelaySensor", "Delay Sensor",
                         "Sensor to send delayed events");
  const LogicRow delay[] = {
      {'i', "delay", "delay", "Delay", 0, 5000},
      {'i', "duration", "duration", "Duration", 0, 5000},
      {'b', "repeat", "flag", "Repeat", 0, 0, 0x1},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(delay));

  srna = def_sensor_type(root, "MessageSensor", "bMessageSensor", "Message Sensor",
                         "Sensor to detect incoming messages");
  rna_def_logic_row(srna, {'s', "subject", "subject", "Subject"});

  srna = def_sensor_type(root, "NearSensor", "bNearSensor", "Near Sensor",
                         "Sensor to detect nearby objects");
  const LogicRow near[] = {
      {'f', "distance", "dist", "Distance", 0, 10000},
      {'s', "property", "name", "Property"},
      {'f', "reset_distance", "resetdist", "Reset Distance", 0, 10000},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(near));

  srna = def_sensor_type(root, "RandomSensor", "bRandomSensor", "Random Sensor",
                         "Sensor to send random events");
  rna_def_logic_row(srna, {'i', "seed", "seed", "Seed", 0, 1000});

  srna = def_sensor_type(root, "TouchSensor", "bTouchSensor", "Touch Sensor",
                         "Sensor to detect objects colliding with the current object");
  rna_def_logic_pointer(srna, "material", "ma", "Material", "Material", true);
}

void RNA_def_sensor(QuorvixRNA *root)
{
  def_sensor(root);
  def_simple_sensors(root);
  def_armature_sensor(root);
  def_joystick_sensor(root);
  def_keyboard_sensor(root);
  def_mouse_sensor(root);
  def_property_sensor(root);
  def_radar_and_ray_sensors(root);
}

#endif
