/* "GameObjectSettings": the game-engine settings of an object, read and written on the object
 * itself. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include "object_types.h"

#ifdef RNA_RUNTIME

#include "QKE_effect.h"

#include "logic_types.h"

/* gameflag bits. */
enum {
  // The physics type is spelled by a combination of these bits, not by one of them. The definition
  // half of the file is compiled without this enum and repeats the values as plain numbers in its
  // flag table, so a changed bit must change in both places.
  GAME_DYNAMIC = 0x1,
  GAME_ACTOR = 0x4,
  GAME_MATERIAL_PHYSICS = 0x40,
  GAME_ROTATE_FROM_NORMAL = 0x80,
  GAME_ANISOTROPIC_FRICTION = 0x100,
  GAME_GHOST = 0x200,
  GAME_RIGID_BODY = 0x400,
  GAME_USE_BOUNDS = 0x800,
  GAME_NO_SLEEP = 0x1000,
  GAME_COLLISION = 0x10000,
  GAME_SOFT_BODY = 0x20000,
  GAME_OCCLUDER = 0x40000,
  GAME_SENSOR = 0x80000,
};

enum {
  // These numbers must match physics_type_items, because the getter returns them and the setter
  // receives them as the enum value.
  PHYSICS_NO_COLLISION = 0,
  PHYSICS_STATIC = 1,
  PHYSICS_DYNAMIC = 2,
  PHYSICS_RIGID_BODY = 3,
  PHYSICS_SOFT_BODY = 4,
  PHYSICS_OCCLUDE = 5,
  PHYSICS_SENSOR = 6,
};

// A bit of scaflag, registered below as "all_states". GAME_NO_SLEEP has the same value but lives
// in gameflag, so the two do not clash.
static constexpr short SCA_ALL_STATES = 0x1000;
// The bounds numbered below this one (box 0, sphere 1, cylinder 2, cone 3) are the ones a soft
// body does not offer, which is why a plain less-than test finds them.
static constexpr int BOUNDS_TRIANGLE_MESH = 4;

// The settings struct is a second view of the object, so the data pointer is the Object itself and
// not a separate settings block.
static Object *rna_game_object(PointerRNA *ptr)
{
  return static_cast<Object *>(ptr->data);
}

// Creates the soft body settings only when the object has none. The setter does not free them when
// the type changes away, so returning to soft body finds the earlier values.
static void rna_game_soft_body_ensure(Object *ob)
{
  if (!ob->bsoft) {
    ob->bsoft = QKE_bulletsoftbody_new();
  }
}

// Derives the type from the flag bits, testing them in order of precedence. With 0x30005
// (collision, soft body, dynamic, actor) it passes the sensor, static and dynamic tests, finds no
// rigid body bit and ends at soft body. Reading is not free of side effects: it writes body_type
// and may allocate.
static int rna_GameObjectSettings_physics_type_get(PointerRNA *ptr)
{
  Object *ob = rna_game_object(ptr);
  int type;
  if (!(ob->gameflag & GAME_COLLISION)) {
    // Without GAME_COLLISION the dynamic, rigid and soft bits are ignored, so they may stay set on
    // an object that reads as "No Collision" or "Occlude".
    type = (ob->gameflag & GAME_OCCLUDER) ? PHYSICS_OCCLUDE : PHYSICS_NO_COLLISION;
  }
  else if (ob->gameflag & GAME_SENSOR) {
    type = PHYSICS_SENSOR;
  }
  else if (!(ob->gameflag & GAME_DYNAMIC)) {
    type = PHYSICS_STATIC;
  }
  else if (!(ob->gameflag & (GAME_RIGID_BODY | GAME_SOFT_BODY))) {
    type = PHYSICS_DYNAMIC;
  }
  else if (ob->gameflag & GAME_RIGID_BODY) {
    // Rigid body is tested before soft body and wins if both bits are set.
    type = PHYSICS_RIGID_BODY;
  }
  else {
    type = PHYSICS_SOFT_BODY;
    rna_game_soft_body_ensure(ob);
  }
  // Refreshes the copy that the collision bounds item callback reads, since that callback looks at
  // body_type and not at the flags.
  ob->body_type = static_cast<short>(type);
  return type;
}

// Each case first clears the bits that would make the getter answer with another type, then sets
// its own. Static to dynamic, for example, turns 0x10000 into 0x10005, and going on to rigid body
// gives 0x10405. Bits a case does not name keep their value.
static void rna_GameObjectSettings_physics_type_set(PointerRNA *ptr, int value)
{
  Object *ob = rna_game_object(ptr);
  ob->body_type = static_cast<short>(value);
  // A reference, so every case edits the object's flags in place.
  int &flag = ob->gameflag;
  switch (value) {
    case PHYSICS_NO_COLLISION:
      // The rigid and soft body bits can remain, because the getter does not look at them once
      // GAME_COLLISION is off.
      flag &= ~(GAME_DYNAMIC | GAME_COLLISION | GAME_OCCLUDER | GAME_SENSOR);
      break;
    case PHYSICS_STATIC:
      flag &= ~(GAME_DYNAMIC | GAME_RIGID_BODY | GAME_SOFT_BODY | GAME_OCCLUDER | GAME_SENSOR);
      flag |= GAME_COLLISION;
      break;
    case PHYSICS_DYNAMIC:
      flag &= ~(GAME_RIGID_BODY | GAME_SOFT_BODY | GAME_OCCLUDER | GAME_SENSOR);
      flag |= GAME_COLLISION | GAME_DYNAMIC | GAME_ACTOR;
      break;
    case PHYSICS_RIGID_BODY:
      flag &= ~(GAME_SOFT_BODY | GAME_OCCLUDER | GAME_SENSOR);
      flag |= GAME_COLLISION | GAME_RIGID_BODY | GAME_DYNAMIC | GAME_ACTOR;
      break;
    case PHYSICS_OCCLUDE:
      flag &= ~(GAME_DYNAMIC | GAME_COLLISION | GAME_SENSOR);
      flag |= GAME_OCCLUDER;
      break;
    case PHYSICS_SENSOR:
      // A sensor drops the motion and friction options as well as the competing types, so none of
      // them lingers while the object is only a detector.
      flag &= ~(GAME_DYNAMIC | GAME_ACTOR | GAME_MATERIAL_PHYSICS | GAME_ROTATE_FROM_NORMAL |
                GAME_ANISOTROPIC_FRICTION | GAME_RIGID_BODY | GAME_NO_SLEEP | GAME_SOFT_BODY |
                GAME_OCCLUDER);
      flag |= GAME_COLLISION | GAME_SENSOR | GAME_GHOST;
      break;
    default: /* soft body, and any value above the list */
      flag &= ~(GAME_RIGID_BODY | GAME_OCCLUDER | GAME_SENSOR);
      flag |= GAME_COLLISION | GAME_SOFT_BODY | GAME_DYNAMIC | GAME_ACTOR;
      // A soft body offers just triangle mesh and convex hull. A box (0) is therefore raised to 4,
      // while convex hull (5) is kept; without GAME_USE_BOUNDS the stored shape is left as it is.
      if ((flag & GAME_USE_BOUNDS) && ob->boundtype < BOUNDS_TRIANGLE_MESH) {
        ob->boundtype = BOUNDS_TRIANGLE_MESH;
      }
      rna_game_soft_body_ensure(ob);
      break;
  }
}

static EnumPropertyItem *rna_GameObjectSettings_collision_bounds_itemf(bContext * /*C*/,
                                                                       PointerRNA *ptr,
                                                                       int *free)
{
  // Order matters: the two shapes a soft body can use come first, so that a shorter count selects
  // them. There is no terminating entry, so the loop must not run past the six rows.
  static const EnumPropertyItem items[] = {
      {4, "TRIANGLE_MESH", 0, "Triangle Mesh", ""},
      {5, "CONVEX_HULL", 0, "Convex Hull", ""},
      {3, "CONE", 0, "Cone", ""},
      {2, "CYLINDER", 0, "Cylinder", ""},
      {1, "SPHERE", 0, "Sphere", ""},
      {0, "BOX", 0, "Box", ""},
  };
  Object *ob = rna_game_object(ptr);
  EnumPropertyItem *list = nullptr;
  int total = 0;
  const int count = ob->body_type == PHYSICS_SOFT_BODY ? 2 : 6;
  for (int i = 0; i < count; i++) {
    RNA_enum_item_append(&list, &total, &items[i]);
  }
  // The list is built anew on each call and handed over with the free flag set, so it needs its
  // own terminator and the caller releases it.
  RNA_enum_item_terminate(&list, &total);
  *free = 1;
  return list;
}

static void rna_GameObjectSettings_state_get(PointerRNA *ptr, int *values)
{
  Object *ob = rna_game_object(ptr);
  // With "all_states" on, each entry reads as 1 whatever the stored mask holds. The mask itself is
  // not changed, so switching the flag off shows the earlier selection again.
  const int all = (ob->scaflag & SCA_ALL_STATES) ? 1 : 0;
  for (int i = 0; i < 30; i++) {
    // Entry i is bit i of the mask: a state of 0x5 gives 1 for entries 0 and 2.
    values[i] = ((ob->state & (1 << i)) ? 1 : 0) | all;
  }
}

/* An object keeps at least one state. */
static void rna_GameObjectSettings_state_set(PointerRNA *ptr, const int *values)
{
  rna_bit_array_write_keep_one(&rna_game_object(ptr)->state, values, 30);
}

static void rna_GameObjectSettings_used_state_get(PointerRNA *ptr, int *values)
{
  Object *ob = rna_game_object(ptr);
  // The loop over the controllers only ever writes 1, so the array has to be cleared first. An
  // object without controllers reports no used state.
  for (int i = 0; i < 30; i++) {
    values[i] = 0;
  }
  for (bController *cont = static_cast<bController *>(ob->controllers.first); cont;
       cont = cont->next) {
    for (int i = 0; i < 30; i++) {
      // The masks are merged: controllers with 0x1 and 0x6 together mark entries 0, 1 and 2.
      if (cont->state_mask & (1u << i)) {
        values[i] = 1;
      }
    }
  }
}

#else

static const EnumPropertyItem physics_type_items[] = {
    {0, "NO_COLLISION", 0, "No Collision", "Disable collision for this object"},
    {1, "STATIC", 0, "Static", "Stationary object"},
    {2, "DYNAMIC", 0, "Dynamic", "Linear physics"},
    {3, "RIGID_BODY", 0, "Rigid Body", "Linear and angular physics"},
    {4, "SOFT_BODY", 0, "Soft Body", "Soft body"},
    {5, "OCCLUDE", 0, "Occlude", "Occluder for optimizing scene rendering"},
    {6, "SENSOR", 0, "Sensor",
     "Collision Sensor, detects static and dynamic objects but not the other collision sensor "
     "objects"},
    {0, nullptr, 0, nullptr, nullptr},
};

// The full set that is registered with the property; at run time the item callback narrows it for
// soft bodies. The numbers in both lists must agree, as they are what boundtype stores.
static const EnumPropertyItem collision_bounds_items[] = {
    {0, "BOX", 0, "Box", ""},
    {1, "SPHERE", 0, "Sphere", ""},
    {2, "CYLINDER", 0, "Cylinder", ""},
    {3, "CONE", 0, "Cone", ""},
    {5, "CONVEX_HULL", 0, "Convex Hull", ""},
    {4, "TRIANGLE_MESH", 0, "Triangle Mesh", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static PropertyRNA *def_game_bool(StructRNA *srna, const char *identifier, const char *field,
                                  int bit, const char *name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, field, bit);
  RNA_def_property_ui_text_set(prop, name, "");
  return prop;
}

static PropertyRNA *def_game_float(StructRNA *srna, const char *identifier, const char *field,
                                   int subtype, double min, double max, const char *name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_FLOAT, subtype);
  RNA_def_property_float_sdna(prop, nullptr, field);
  RNA_def_property_range(prop, min, max);
  RNA_def_property_ui_text_set(prop, name, "");
  return prop;
}

static PropertyRNA *def_game_list(StructRNA *srna, const char *identifier, const char *field,
                                  const char *type, const char *name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, field, nullptr);
  RNA_def_property_struct_type(prop, type);
  RNA_def_property_ui_text_set(prop, name, "");
  return prop;
}

void RNA_def_object_game(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "GameObjectSettings", nullptr);
  // The field names below are looked up in Object, so this has to be set before the properties are
  // defined.
  RNA_def_struct_sdna(srna, "Object");
  RNA_def_struct_nested(root, srna, "Object");
  RNA_def_struct_ui_text_set(srna, "Game Object Settings",
                             "Game engine related settings for the object");
  RNA_def_struct_ui_icon(srna, 85);

  struct Flag {
    const char *identifier, *field;
    int bit;
    const char *name;
  };
  const Flag flags[] = {
      {"actor", "gameflag", 0x4, "Actor"},
      {"all_states", "scaflag", 0x1000, "All"},
      {"anisotropic_friction", "gameflag", 0x100, "Anisotropic Friction"},
      {"collision_compound", "gameflag", 0x2, "Collision Compound"},
      {"debug_state", "scaflag", 0x4000, "Debug State"},
      {"ghost", "gameflag", 0x200, "Ghost"},
      {"lock_x_axis", "gameflag2", 0x4, "Lock X Axis"},
      {"lock_x_rot_axis", "gameflag2", 0x20, "Lock X Rotation Axis"},
      {"lock_y_axis", "gameflag2", 0x8, "Lock Y Axis"},
      {"lock_y_rot_axis", "gameflag2", 0x40, "Lock Y Rotation Axis"},
      {"lock_z_axis", "gameflag2", 0x10, "Lock Z Axis"},
      {"lock_z_rot_axis", "gameflag2", 0x80, "Lock Z Rotation Axis"},
      {"material_physics", "gameflag", 0x40, "Use Material Physics"},
      {"no_sleeping", "gameflag", 0x1000, "No Sleeping"},
      {"rotate_from_normal", "gameflag", 0x80, "Rotate From Normal"},
      {"show_actuators", "scaflag", 0x80, "Show Actuators"},
      {"show_controllers", "scaflag", 0x800, "Show Controllers"},
      {"show_sensors", "scaflag", 0x40, "Show Sensors"},
      {"show_state_panel", "scaflag", 0x8000, "States"},
      {"use_collision_bounds", "gameflag", 0x800, "Use Collision Bounds"},
  };
  for (const Flag &flag : flags) {
    PropertyRNA *prop = def_game_bool(srna, flag.identifier, flag.field, flag.bit, flag.name);
    // The test looks at the bit alone, not the field. Today only "show_state_panel" uses 0x8000;
    // another row with that value would get the per-value icon too.
    if (flag.bit == 0x8000) {
      RNA_def_property_add_flag(prop, PF_ICON_PER_VALUE);
    }
  }

  PropertyRNA *prop = RNA_def_property(srna, "use_activity_culling", PROP_BOOLEAN, PROP_NONE);
  // Stored inverted: a set bit 0x1 in gameflag2 means culling is off, so zeroed flags read as
  // true.
  RNA_def_property_boolean_negative_sdna(prop, nullptr, "gameflag2", 0x1);
  RNA_def_property_ui_text_set(prop, "Use Activity Culling",
                               "Let the game engine suspend the object when it is out of reach");

  def_game_list(srna, "actuators", "actuators", "Actuator", "Actuators");
  def_game_list(srna, "controllers", "controllers", "Controller", "Controllers");
  def_game_list(srna, "sensors", "sensors", "Sensor", "Sensors");
  def_game_list(srna, "properties", "prop", "GameProperty", "Properties");

  prop = RNA_def_property(srna, "collision_bounds", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, "boundtype");
  RNA_def_property_enum_items(prop, collision_bounds_items);
  RNA_def_property_enum_funcs(prop, nullptr, nullptr,
                              "rna_GameObjectSettings_collision_bounds_itemf");
  RNA_def_property_ui_text_set(prop, "Collision Bounds", "Selects the collision type");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, nullptr);

  def_game_float(srna, "collision_margin", "margin", PROP_DISTANCE, 0.0, 1.0,
                 "Collision Margin");
  def_game_float(srna, "damping", "damping", PROP_NONE, 0.0, 1.0, "Damping");
  def_game_float(srna, "form_factor", "formfactor", PROP_NONE, 0.0, 1.0, "Form Factor");
  prop = def_game_float(srna, "friction_coefficients", "anisotropicFriction", PROP_XYZ, 0.0, 1.0,
                        "Friction Coefficients");
  def_game_float(srna, "mass", "mass", PROP_NONE, 0.01, 10000.0, "Mass");
  def_game_float(srna, "maximum_velocity", "max_vel", PROP_NONE, 0.0, 1000.0, "Velocity Max");
  def_game_float(srna, "minimum_velocity", "min_vel", PROP_NONE, 0.0, 1000.0, "Velocity Min");
  prop = def_game_float(srna, "radius", "inertia", PROP_DISTANCE, 0.01, 10.0, "Radius");
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, nullptr);
  def_game_float(srna, "rotation_damping", "rdamping", PROP_NONE, 0.0, 1.0, "Rotation Damping");

  prop = RNA_def_property(srna, "physics_type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, physics_type_items);
  // The accessors are given by name as strings, so renaming one in the runtime half needs the same
  // change here. No field is bound, because the value is worked out from the flags.
  RNA_def_property_enum_funcs(prop, "rna_GameObjectSettings_physics_type_get",
                              "rna_GameObjectSettings_physics_type_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Physics Type", "Selects the type of physical representation");
  RNA_def_property_update(prop, NOTIFY_LOGIC, nullptr);

  prop = RNA_def_property(srna, "soft_body", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "bsoft");
  RNA_def_property_struct_type(prop, "GameSoftBodySettings");
  RNA_def_property_ui_text_set(prop, "Soft Body Settings", "Settings for Bullet soft body simulation");

  prop = RNA_def_property(srna, "initial_state", PROP_BOOLEAN, PROP_LAYER_MEMBERSHIP);
  RNA_def_property_boolean_sdna(prop, nullptr, "init_state", 1);
  RNA_def_property_array(prop, 30);
  RNA_def_property_ui_text_set(prop, "Initial State", "Initial state when the game starts");

  prop = RNA_def_property(srna, "state", PROP_BOOLEAN, PROP_LAYER_MEMBERSHIP);
  // Thirty entries, the same count that the getter and setter loop over or pass on; the callbacks
  // fill or read exactly that many ints.
  RNA_def_property_array(prop, 30);
  RNA_def_property_boolean_funcs(prop, "rna_GameObjectSettings_state_get",
                                 "rna_GameObjectSettings_state_set");
  RNA_def_property_ui_text_set(prop, "State", "State determining which controllers are displayed");

  prop = RNA_def_property(srna, "used_state", PROP_BOOLEAN, PROP_LAYER_MEMBERSHIP);
  RNA_def_property_array(prop, 30);
  // Computed from the controllers, so it has no setter and must not be editable.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_boolean_funcs(prop, "rna_GameObjectSettings_used_state_get", nullptr);
  RNA_def_property_ui_text_set(prop, "Used State", "States which are being used by controllers");
}

#endif
