/* Actuators of objects ("Actuator"), refined by type into one struct type per kind whose settings
 * live in the record the brick's data points at; a type change replaces that record. The kinds
 * offered depend on the object: actions and armatures for armatures, shape actions for meshes. */
#include "rna_internal.h"
#include "rna_logic_define.h"

#include "logic_types.h"

/* In menu order; the item callback offers them by object kind. */
static const EnumPropertyItem rna_actuator_type_items[] = {
    {ACT_ACTION, "ACTION", 0, "Action", ""},
    {ACT_ARMATURE, "ARMATURE", 0, "Armature", ""},
    {ACT_CAMERA, "CAMERA", 0, "Camera", ""},
    {ACT_CONSTRAINT, "CONSTRAINT", 0, "Constraint", ""},
    {ACT_EDIT_OBJECT, "EDIT_OBJECT", 0, "Edit Object", ""},
    {ACT_IPO, "F-Curve", 0, "F-Curve", ""},
    {ACT_2DFILTER, "FILTER_2D", 0, "Filter 2D", ""},
    {ACT_GAME, "GAME", 0, "Game", ""},
    {ACT_MESSAGE, "MESSAGE", 0, "Message", ""},
    {ACT_OBJECT, "OBJECT", 0, "Motion", ""},
    {ACT_PARENT, "PARENT", 0, "Parent", ""},
    {ACT_PROPERTY, "PROPERTY", 0, "Property", ""},
    {ACT_RANDOM, "RANDOM", 0, "Random", ""},
    {ACT_SCENE, "SCENE", 0, "Scene", ""},
    {ACT_SHAPEACTION, "SHAPE_ACTION", 0, "Shape Action", ""},
    {ACT_SOUND, "SOUND", 0, "Sound", ""},
    {ACT_STATE, "STATE", 0, "State", ""},
    {ACT_VISIBILITY, "VISIBILITY", 0, "Visibility", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

#ifdef RNA_RUNTIME

#include "rna_logic_intern.h"

#include "QKE_sca.h"

#include "object_types.h"

// Refine callback, registered by name in both def_actuator and def_actuator_type, so the base
// struct and each refined struct resolve through the same switch. It reads only the brick's type
// and never touches the settings record. A new kind needs a case here, an item in
// rna_actuator_type_items and a def_* function whose identifier matches the returned RNA_ symbol.
static StructRNA *actuator_struct_for_type(PointerRNA *ptr)
{
  switch (static_cast<bActuator *>(ptr->data)->type) {
  case ACT_OBJECT:
    return &RNA_ObjectActuator;
  case ACT_IPO:
    return &RNA_FcurveActuator;
  case ACT_CAMERA:
    return &RNA_CameraActuator;
  case ACT_SOUND:
    return &RNA_SoundActuator;
  case ACT_PROPERTY:
    return &RNA_PropertyActuator;
  case ACT_CONSTRAINT:
    return &RNA_ConstraintActuator;
  case ACT_EDIT_OBJECT:
    return &RNA_EditObjectActuator;
  case ACT_SCENE:
    return &RNA_SceneActuator;
  case ACT_RANDOM:
    return &RNA_RandomActuator;
  case ACT_MESSAGE:
    return &RNA_MessageActuator;
  case ACT_ACTION:
    return &RNA_ActionActuator;
  case ACT_GAME:
    return &RNA_GameActuator;
  case ACT_VISIBILITY:
    return &RNA_VisibilityActuator;
  case ACT_2DFILTER:
    return &RNA_Filter2DActuator;
  case ACT_PARENT:
    return &RNA_ParentActuator;
  case ACT_SHAPEACTION:
    return &RNA_ShapeActionActuator;
  case ACT_STATE:
    return &RNA_StateActuator;
  case ACT_ARMATURE:
    return &RNA_ArmatureActuator;
  // A type without a case resolves to the base struct, which exposes only name, type and expanded.
  // The settings record is then not read through the fields of some other kind.
  default:
    return &RNA_Actuator;
  }
}

// Setter behind the type property. Refinement trusts type to describe the record in data, so both
// have to change together here; storing type alone would leave a struct whose properties read the
// old kind's record.
static void actuator_type_set(PointerRNA *ptr, int value)
{
  bActuator *act = static_cast<bActuator *>(ptr->data);
  // Writing the type the brick already has does nothing, so the existing settings survive. Without
  // this test, choosing the same menu entry again would replace them.
  if (value != act->type) {
    // The type is stored before the init call because that call is given only the brick, which
    // makes act->type its sole source for the new kind.
    act->type = short(value);
    QKE_actuator_init_data(act);
  }
}

// Builds the type menu for the object that owns the brick. Of the 18 kinds in the table an
// armature is offered 17 (no shape action), a mesh 16 (no action, no armature), and another
// object, or none found, 15.
static EnumPropertyItem *actuator_type_items(bContext *C, PointerRNA *ptr, int *free)
{
  const Object *ob = rna_logic_brick_object(C, ptr);
  // The owner may be null, so both tests check it first. A missing owner counts as neither
  // armature nor mesh, which hides the three kinds tied to an object type.
  const bool armature = ob && ob->type == OB_ARMATURE;
  const bool mesh = ob && ob->type == OB_MESH;
  EnumPropertyItem *items = nullptr;
  int total = 0;
  // The scan stops at the null identifier of the closing entry, not at a zero value, and filters
  // without reordering, so the menu keeps the order of the table.
  for (const EnumPropertyItem *item = rna_actuator_type_items; item->identifier; item++) {
    if (((item->value == ACT_ACTION || item->value == ACT_ARMATURE) && !armature) ||
        (item->value == ACT_SHAPEACTION && !mesh)) {
      continue;
    }
    // The item is looked up in the table by its value, so values in rna_actuator_type_items have
    // to stay unique for the right entry to be copied.
    RNA_enum_item_append_by_value(&items, &total, rna_actuator_type_items, item->value);
  }
  // The array is built anew on each call, so it needs its own closing entry before it is returned.
  // Setting free to 1 hands it to the caller to release; the static table itself is never
  // returned.
  RNA_enum_item_terminate(&items, &total);
  *free = 1;
  return items;
}

// Update callback of the armature actuator's bone and constraint properties. A change to either
// name passes both to the shared check, since they are judged together and a new bone can make the
// stored constraint name stale.
static void armature_actuator_check(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  bActuator *act = static_cast<bActuator *>(ptr->data);
  // A brick without a settings record has no names to check, so the update ends quietly.
  if (bArmatureActuator *aa = static_cast<bArmatureActuator *>(act->data)) {
    rna_logic_armature_names_check(ptr, aa->posechannel, aa->constraint);
  }
}

// Returns the brick's settings record as T without checking the type. The caller must pick the T
// that belongs to the refined struct its accessor is registered on. A brick with no record yields
// null, which the accessors below test before using it.
template <typename T> static T *rna_actuator_settings(PointerRNA *ptr)
{
  return static_cast<T *>(static_cast<bActuator *>(ptr->data)->data);
}

/* The element of minloc (maxloc) or minrot (maxrot) the constraint's limit flag names. */
static float *rna_constraint_actuator_limit(bConstraintActuator *ca, bool maximum)
{
  // The same flag picks an element in the minimum or the maximum arrays, so limit_min and
  // limit_max always address the same axis. For example, flag 0x4 gives minloc[2] for the minimum
  // and maxloc[2] for the maximum.
  float *loc = maximum ? ca->maxloc : ca->minloc;
  float *rot = maximum ? ca->maxrot : ca->minrot;
  // Bits are tested one by one, lowest first, instead of comparing the whole flag, because the
  // field also carries options from 0x40 upward. Flag 0x42, for instance, still selects element 1
  // of the location array. If several axis bits are set, the lowest wins.
  if (ca->flag & 0x1) {
    return &loc[0];
  }
  if (ca->flag & 0x2) {
    return &loc[1];
  }
  if (ca->flag & 0x4) {
    return &loc[2];
  }
  if (ca->flag & 0x8) {
    return &rot[0];
  }
  if (ca->flag & 0x10) {
    return &rot[1];
  }
  // Reached when none of the five tested bits is set, including a flag of 0, so a limit of NONE
  // still resolves to a valid address. The result is therefore never null.
  return &rot[2];
}

/* The element of v the direction names: X for +X and -X, Y for +Y and -Y, else Z. */
static float *rna_constraint_actuator_direction(bConstraintActuator *ca, float *v)
{
  // The masks pair each positive direction with its negative: 0x1 and 0x8 are DIRPX and DIRNX in
  // the direction items, 0x2 and 0x10 are DIRPY and DIRNY. A mode of 8 thus gives element 0.
  if (ca->mode & (0x1 | 0x8)) {
    return &v[0];
  }
  if (ca->mode & (0x2 | 0x10)) {
    return &v[1];
  }
  // Takes DIRPZ (4), DIRNZ (32) and also NONE (0), so a record with no direction chosen still
  // reads and writes a real element.
  return &v[2];
}

// Generates a getter and setter pair for a float whose place in the record is worked out on each
// access. The element argument is an expression pasted into both bodies, so it must use the local
// name ca and yield a pointer. Without a record the getter returns 0 and the setter drops the
// value. The generated names are repeated as strings in def_constraint_actuator and must match
// them.
#define CONSTRAINT_ACTUATOR_ELEMENT(name, element)                                             \
  static float rna_ConstraintActuator_##name##_get(PointerRNA *ptr)                           \
  {                                                                                            \
    bConstraintActuator *ca = rna_actuator_settings<bConstraintActuator>(ptr);                \
    return ca ? *(element) : 0.0f;                                                             \
  }                                                                                            \
  static void rna_ConstraintActuator_##name##_set(PointerRNA *ptr, float value)               \
  {                                                                                            \
    if (bConstraintActuator *ca = rna_actuator_settings<bConstraintActuator>(ptr)) {          \
      *(element) = value;                                                                      \
    }                                                                                          \
  }

// Several pairs land on the same storage: distance and fh_height both use minloc, range and spring
// both use maxloc. With direction DIRNX (8), writing distance stores minloc[0], which fh_height
// then reads back. Changing the direction moves all four to another element without copying the
// value along.
CONSTRAINT_ACTUATOR_ELEMENT(limit_min, rna_constraint_actuator_limit(ca, false))
CONSTRAINT_ACTUATOR_ELEMENT(limit_max, rna_constraint_actuator_limit(ca, true))
CONSTRAINT_ACTUATOR_ELEMENT(distance, rna_constraint_actuator_direction(ca, ca->minloc))
CONSTRAINT_ACTUATOR_ELEMENT(fh_height, rna_constraint_actuator_direction(ca, ca->minloc))
CONSTRAINT_ACTUATOR_ELEMENT(range, rna_constraint_actuator_direction(ca, ca->maxloc))
CONSTRAINT_ACTUATOR_ELEMENT(spring, rna_constraint_actuator_direction(ca, ca->maxloc))

/* Force and add exclude each other: turning one on turns the other off. */
static void rna_FcurveActuator_mode_bit_set(PointerRNA *ptr, int value, short bit, short other)
{
  // Shared by the force and add setters; bit is the option being written and other is its rival.
  // The remaining flag bits, such as child (0x10) and local (0x4), pass through unchanged.
  if (bIpoActuator *ia = rna_actuator_settings<bIpoActuator>(ptr)) {
    if (value) {
      // Sets one bit and clears the rival in a single store. Turning force on with flag 0x30 (add
      // and child) gives (0x30 | 0x1) & ~0x20 = 0x11, so child is kept and add is gone.
      ia->flag = short((ia->flag | bit) & ~other);
    }
    else {
      // Switching an option off leaves its rival alone, so both can be off at once; only both
      // being on is ruled out.
      ia->flag = short(ia->flag & ~bit);
    }
  }
}

// The two constants must be the bits given in the force and add rows of
// def_fcurve_and_filter_actuators, where the default getters read them. The add setter passes the
// same pair swapped.
static void rna_FcurveActuator_force_set(PointerRNA *ptr, int value)
{
  rna_FcurveActuator_mode_bit_set(ptr, value, 0x1, 0x20);
}

static void rna_FcurveActuator_add_set(PointerRNA *ptr, int value)
{
  rna_FcurveActuator_mode_bit_set(ptr, value, 0x20, 0x1);
}

/* The servo's proportional coefficient follows its integral one, 60 to 1. */
static void rna_ObjectActuator_integral_coefficient_set(PointerRNA *ptr, float value)
{
  // The link runs one way. Writing 0.5 here stores 0.5 in forcerot[1] and 30 in forcerot[0], while
  // proportional_coefficient writes forcerot[0] alone. To keep a custom proportional value, set it
  // after the integral one. The derivate coefficient in forcerot[2] is not touched.
  if (bObjectActuator *oa = rna_actuator_settings<bObjectActuator>(ptr)) {
    oa->forcerot[1] = value;
    oa->forcerot[0] = 60.0f * value;
  }
}

/* An actuator never clears every state: such a write is ignored. */
static void state_actuator_state_set(PointerRNA *ptr, const int *values)
{
  // The count of 30 has to equal the array length declared for the state property, since values
  // holds one int per element and the helper is told to handle that many.
  if (bStateActuator *sa = rna_actuator_settings<bStateActuator>(ptr)) {
    rna_bit_array_write_keep_one(&sa->mask, values, 30);
  }
}

#else

// Registers one refined struct on top of "Actuator", bound to the settings record named by record.
// The code from here on runs when RNA_RUNTIME is not defined, so it can refer to the callbacks
// above only by string; renaming a callback means changing the string too.
static StructRNA *def_actuator_type(QuorvixRNA *root, const char *identifier, const char *record,
                                    const char *ui_name, const char *description)
{
  return rna_def_logic_type_struct(root, identifier, "Actuator", record, ui_name, description,
                                   "actuator_struct_for_type");
}

// Defines the base struct, whose properties sit in the brick itself and not in the settings
// record. They are therefore available for every kind, even when the record is null.
static void def_actuator(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Actuator", nullptr);
  RNA_def_struct_sdna(srna, "bActuator");
  RNA_def_struct_ui_text_set(srna, "Actuator", "Actuator to apply actions in the game engine");
  // With this callback a pointer to a plain Actuator resolves to the struct of its kind, which is
  // how the kind's own properties become reachable.
  RNA_def_struct_refine_func(srna, "actuator_struct_for_type");

  PropertyRNA *prop = rna_def_logic_row(srna, {'s', "name", "name", "Name"});
  RNA_def_property_update(prop, 0, nullptr);
  // Marks name as the property that identifies an actuator, the one used when a collection is
  // searched by string.
  RNA_def_struct_name_property(srna, prop);
  prop = rna_def_logic_enum(srna, "type", "type", rna_actuator_type_items, "Type");
  // The null getter leaves reading to the default on the type field. Writing must pass through
  // actuator_type_set so that the record is rebuilt with the type, and the item callback narrows
  // the full table to what the object can use.
  RNA_def_property_enum_funcs(prop, nullptr, "actuator_type_set", "actuator_type_items");
  // A type change discards the settings record, so the property must not be keyed: playback would
  // otherwise be able to swap records under the settings.
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_update(prop, 0, nullptr);
  // This flag belongs to the brick and is a different field from the flag inside the settings
  // records, so its bit 0x1 does not clash with the 0x1 used by many kinds below.
  prop = rna_def_logic_row(srna, {'b', "expanded", "flag", "Expanded", 0, 0, 0x1});
  RNA_def_property_add_flag(prop, PF_ICON_PER_VALUE);
  RNA_def_property_update(prop, 0, nullptr);
}

/* Action and shape action actuators share their record. */
static void def_action_actuators(QuorvixRNA *root)
{
  // The values are stored in the record's type field and are not consecutive: 1 and 5 are unused.
  // Reordering the entries is harmless, renumbering them changes the meaning of saved data.
  static const EnumPropertyItem mode_items[] = {
      {0, "PLAY", 0, "Play", ""},         {2, "FLIPPER", 0, "Flipper", ""},
      {3, "LOOPSTOP", 0, "Loop Stop", ""}, {4, "LOOPEND", 0, "Loop End", ""},
      {6, "PROPERTY", 0, "Property", ""},  {0, nullptr, 0, nullptr, nullptr},
  };
  const LogicRow rows[] = {
      {'i', "blendin", "blendin", "Blendin", 0, 32767},
      {'b', "continue_last_frame", "end_reset", "Continue", 0, 0, 0x1},
      {'i', "frame_end", "end", "End frame", 0, 300000},
      {'s', "frame_property", "frameProp", "Frame Property"},
      {'i', "priority", "priority", "Priority", 0, 100},
      {'s', "property", "name", "Property"},
      {'i', "frame_start", "sta", "Start frame", 0, 300000},
  };
  const struct {
    const char *identifier, *ui_name, *description;
  } kinds[] = {
      {"ActionActuator", "Action Actuator", "Actuator to control the object movement"},
      {"ShapeActionActuator", "Shape Action Actuator", "Actuator to control shape key animations"},
  };
  // Both structs get the same properties on bActionActuator, so a row added above appears on both.
  // They differ only in identifier and texts, and refinement tells them apart by the brick's type.
  for (const auto &kind : kinds) {
    StructRNA *srna = def_actuator_type(root, kind.identifier, "bActionActuator", kind.ui_name,
                                        kind.description);
    rna_def_logic_pointer(srna, "action", "act", "Action", "Action", true);
    rna_def_logic_enum(srna, "mode", "type", mode_items, "Action type");
    rna_def_logic_rows(srna, LOGIC_ROWS(rows));
  }
}

static void def_armature_and_camera_actuators(QuorvixRNA *root)
{
  StructRNA *srna = def_actuator_type(root, "ArmatureActuator", "bArmatureActuator",
                                      "Armature Actuator", "Actuator to ..");
  static const EnumPropertyItem armature_items[] = {
      {0, "RUN", 0, "Run Armature", ""},     {1, "ENABLE", 0, "Enable", ""},
      {2, "DISABLE", 0, "Disable", ""},      {3, "SETTARGET", 0, "Set Target", ""},
      {4, "SETWEIGHT", 0, "Set Weight", ""}, {0, nullptr, 0, nullptr, nullptr},
  };
  // Bone and constraint are registered one by one because each needs the returned property to
  // attach the name check. The update names armature_actuator_check by string, and either edit
  // sends both names to it.
  PropertyRNA *prop = rna_def_logic_row(srna, {'s', "bone", "posechannel", "Bone"});
  RNA_def_property_update(prop, int(NOTIFY_LOGIC), "armature_actuator_check");
  prop = rna_def_logic_row(srna, {'s', "constraint", "constraint", "Constraint"});
  RNA_def_property_update(prop, int(NOTIFY_LOGIC), "armature_actuator_check");
  rna_def_logic_enum(srna, "mode", "type", armature_items, "Constraint Type");
  rna_def_logic_pointer(srna, "secondary_target", "subtarget", "Object", "Secondary Target",
                        false);
  rna_def_logic_pointer(srna, "target", "target", "Object", "Target", false);
  rna_def_logic_row(srna, {'f', "weight", "weight", "Weight", 0, 1});

  srna = def_actuator_type(root, "CameraActuator", "bCameraActuator", "Camera Actuator",
                           "Actuator to ..");
  static const EnumPropertyItem axis_items[] = {
      {'x', "X", 0, "X", ""},
      {'y', "Y", 0, "Y", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The axis is stored as a character code, so x is held as 120 and y as 121. Zero matches no
  // item, which is why the default is given explicitly on the next line.
  prop = rna_def_logic_enum(srna, "axis", "axis", axis_items, "Axis");
  RNA_def_property_enum_default(prop, 'x');
  rna_def_logic_pointer(srna, "object", "ob", "Object", "Camera Object", false);
  const LogicRow rows[] = {
      {'f', "height", "height", "Height", 0, LOGIC_UNBOUNDED, 0, 0, 20},
      {'f', "max", "max", "Max", 0, LOGIC_UNBOUNDED, 0, 0, 20},
      {'f', "min", "min", "Min", 0, LOGIC_UNBOUNDED, 0, 0, 20},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(rows));
}

// All constraint modes share one record, and its arrays are reused from mode to mode. Plain rows
// cover the fields with a fixed place; values whose element depends on the limit or the direction
// are defined at the end with their own getters and setters.
static void def_constraint_actuator(QuorvixRNA *root)
{
  StructRNA *srna = def_actuator_type(root, "ConstraintActuator", "bConstraintActuator",
                                      "Constraint Actuator", "Actuator to handle Constraints");
  static const EnumPropertyItem mode_items[] = {
      {0, "LOC", 0, "Location Constraint", ""},
      {1, "DIST", 0, "Distance Constraint", ""},
      {2, "ORI", 0, "Orientation Constraint", ""},
      {3, "FH", 0, "Force Field Constraint", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // These values are the bits tested by rna_constraint_actuator_direction, so renumbering an entry
  // here means changing the masks there. NONE is allowed and falls through to the Z element.
  static const EnumPropertyItem direction_items[] = {
      {0, "NONE", 0, "None", ""},       {1, "DIRPX", 0, "X axis", ""},
      {2, "DIRPY", 0, "Y axis", ""},    {4, "DIRPZ", 0, "Z axis", ""},
      {8, "DIRNX", 0, "-X axis", ""},   {16, "DIRNY", 0, "-Y axis", ""},
      {32, "DIRNZ", 0, "-Z axis", ""},  {0, nullptr, 0, nullptr, nullptr},
  };
  /* The limit is the whole flag: choosing one clears the other options kept there. */
  static const EnumPropertyItem limit_items[] = {
      {0, "NONE", 0, "None", ""},  {1, "LOCX", 0, "Loc X", ""}, {2, "LOCY", 0, "Loc Y", ""},
      {4, "LOCZ", 0, "Loc Z", ""}, {0, nullptr, 0, nullptr, nullptr},
  };
  // Property and field names cross here: the property mode is stored in the field type, while the
  // field mode holds the direction. Code working on the record directly has to use the field
  // names.
  rna_def_logic_enum(srna, "mode", "type", mode_items, "Constraints Mode");
  // The two direction properties use the same field and the same items, so writing one changes
  // what the other reads.
  rna_def_logic_enum(srna, "direction", "mode", direction_items, "Direction");
  rna_def_logic_enum(srna, "direction_axis", "mode", direction_items, "Direction");
  rna_def_logic_enum(srna, "limit", "flag", limit_items, "Limit");

  // Many rows are views of shared storage. fh_damping is the first element of max_rotation,
  // min_angle and max_angle are the X elements that distance and range use for an X direction,
  // normal and fh_normal are the one bit 0x40, and material and property edit the same string. A
  // write through one name shows up under the other.
  const LogicRow rows[] = {
      {'f', "fh_damping", "maxrot[0]", "Damping", 0, LOGIC_UNBOUNDED, 0, 0, 1},
      {'i', "damping", "damp", "Damping", 0, 32767, 0, 0, 100, "", PROP_PERCENTAGE},
      {'b', "force_distance", "flag", "Force Distance", 0, 0, 0x200},
      {'b', "local", "flag", "L", 0, 0, 0x400},
      {'b', "detect_material", "flag", "M/P", 0, 0, 0x80},
      {'s', "material", "matprop", "Material"},
      {'f', "max_angle", "maxloc[0]", "Max Angle", 0, LOGIC_UNBOUNDED, 0, 0, 180},
      {'f', "min_angle", "minloc[0]", "Min Angle", 0, LOGIC_UNBOUNDED, 0, 0, 180},
      {'b', "normal", "flag", "N", 0, 0, 0x40},
      {'b', "fh_normal", "flag", "N", 0, 0, 0x40},
      {'b', "persistent", "flag", "PER", 0, 0, 0x100},
      {'s', "property", "matprop", "Property"},
      {'v', "max_rotation", "maxrot", "Reference Direction", 0, LOGIC_UNBOUNDED, 0, -2000, 2000},
      {'b', "fh_paralel_axis", "flag", "Rot Fh", 0, 0, 0x800},
      {'i', "time", "time", "Time", -32768, 32767, 0, 0, 1000},
      {'i', "damping_rotation", "rotdamp", "rotDamp", 0, 32767, 0, 0, 100, "", PROP_PERCENTAGE},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(rows));

  /* Elements chosen by the limit or the direction. */
  const struct {
    const char *identifier, *ui_name;
    double soft_min, soft_max;
    const char *get, *set;
  } chosen[] = {
      {"fh_height", "Distance", 0.01, 2000, "rna_ConstraintActuator_fh_height_get",
       "rna_ConstraintActuator_fh_height_set"},
      {"distance", "Distance", -2000, 2000, "rna_ConstraintActuator_distance_get",
       "rna_ConstraintActuator_distance_set"},
      {"spring", "Fh", 0, 1, "rna_ConstraintActuator_spring_get",
       "rna_ConstraintActuator_spring_set"},
      {"limit_max", "Max", -2000, 2000, "rna_ConstraintActuator_limit_max_get",
       "rna_ConstraintActuator_limit_max_set"},
      {"limit_min", "Min", -2000, 2000, "rna_ConstraintActuator_limit_min_get",
       "rna_ConstraintActuator_limit_min_set"},
      {"range", "Range", 0, 2000, "rna_ConstraintActuator_range_get",
       "rna_ConstraintActuator_range_set"},
  };
  for (const auto &c : chosen) {
    PropertyRNA *prop = RNA_def_property(srna, c.identifier, PROP_FLOAT, PROP_NONE);
    RNA_def_property_float_funcs(prop, c.get, c.set, nullptr);
    // The hard range is the whole float range, so the narrower limits in the table guide the
    // interface but do not reject values. A distance of 5000 can be stored although its soft
    // maximum is 2000.
    RNA_def_property_range(prop, -FLT_MAX, FLT_MAX);
    RNA_def_property_ui_range(prop, c.soft_min, c.soft_max, 10, 3);
    RNA_def_property_ui_text_set(prop, c.ui_name, "");
    RNA_def_property_update(prop, int(NOTIFY_LOGIC), nullptr);
  }
}

// The record has two selectors: mode, kept in type, picks the kind of edit, and dynamic_operation,
// kept in dyn_operation, picks the action for the dynamics mode. Both are registered for every
// mode, so setting one leaves the other as it was.
static void def_edit_object_actuator(QuorvixRNA *root)
{
  StructRNA *srna = def_actuator_type(root, "EditObjectActuator", "bEditObjectActuator",
                                      "Edit Object Actuator", "Actuator used to edit objects");
  static const EnumPropertyItem dynamic_items[] = {
      {0, "RESTOREDYN", 0, "Restore Dynamics", ""},
      {1, "SUSPENDDYN", 0, "Suspend Dynamics", ""},
      {2, "ENABLERIGIDBODY", 0, "Enable Rigid Body", ""},
      {3, "DISABLERIGIDBODY", 0, "Disable Rigid Body", ""},
      {4, "SETMASS", 0, "Set Mass", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem mode_items[] = {
      {0, "ADDOBJECT", 0, "Add Object", ""},     {1, "ENDOBJECT", 0, "End Object", ""},
      {2, "REPLACEMESH", 0, "Replace Mesh", ""}, {3, "TRACKTO", 0, "Track to", ""},
      {4, "DYNAMICS", 0, "Dynamics", ""},        {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_logic_enum(srna, "dynamic_operation", "dyn_operation", dynamic_items,
                     "Dynamic Operation");
  rna_def_logic_enum(srna, "mode", "type", mode_items, "Edit Object");
  // The switches are spread over two fields, flag and localflag, that reuse the same bit numbers.
  // Bit 0x2 is replace_display_mesh in flag but local_linear_velocity in localflag, so the field
  // matters as much as the bit.
  const LogicRow rows[] = {
      {'b', "enable_3d_tracking", "flag", "3D", 0, 0, 0x1},
      {'v', "angular_velocity", "angVelocity", "Angular Velocity", 0, LOGIC_UNBOUNDED, 0, -10000,
       10000},
      {'b', "replace_display_mesh", "flag", "Gfx", 0, 0, 0x2},
      {'b', "local_angular_velocity", "localflag", "L", 0, 0, 0x4},
      {'b', "local_linear_velocity", "localflag", "L", 0, 0, 0x2},
      {'v', "linear_velocity", "linVelocity", "Linear Velocity", 0, LOGIC_UNBOUNDED, 0, -100,
       100},
      {'f', "mass", "mass", "Mass", 0, LOGIC_UNBOUNDED, 0, 0, 10000},
      {'b', "replace_physics_mesh", "flag", "Phys", 0, 0, 0x4},
      {'i', "time", "time", "Time", 0, LOGIC_UNBOUNDED, 0, 0, 2000},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(rows));
  rna_def_logic_pointer(srna, "mesh", "me", "Mesh", "Mesh", true);
  // Both properties point at the one ob field, so the object to add and the object to track cannot
  // be kept side by side.
  rna_def_logic_pointer(srna, "track_object", "ob", "Object", "Object", false);
  rna_def_logic_pointer(srna, "object", "ob", "Object", "Object", false);
}

static void def_fcurve_and_filter_actuators(QuorvixRNA *root)
{
  StructRNA *srna = def_actuator_type(root, "FcurveActuator", "bIpoActuator", "F-Curve Actuator",
                                      "Actuator to animate the object");
  // Value 5 is unused, and the numbering differs from that of the action actuators: 3 is STOP and
  // 1 is PINGPONG, which has no counterpart there. The values of the two tables share their field
  // name only.
  static const EnumPropertyItem play_items[] = {
      {0, "PLAY", 0, "Play", ""},         {1, "PINGPONG", 0, "Ping Pong", ""},
      {2, "FLIPPER", 0, "Flipper", ""},   {3, "STOP", 0, "Loop Stop", ""},
      {4, "END", 0, "Loop End", ""},      {6, "PROP", 0, "Property", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  const LogicRow rows[] = {
      {'b', "child", "flag", "Child", 0, 0, 0x10},
      {'i', "frame_end", "end", "End Frame", 0, LOGIC_UNBOUNDED, 0, 1, 300000},
      {'b', "local", "flag", "L", 0, 0, 0x4},
      {'s', "property", "name", "Property"},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(rows));
  rna_def_logic_enum(srna, "play_type", "type", play_items, "F-Curve Type");
  // Add and force are kept out of the row table because each needs the returned property to attach
  // its setter. The getters stay default and read bits 0x20 and 0x1, the same constants the
  // setters use to keep the two apart.
  PropertyRNA *prop = rna_def_logic_row(srna, {'b', "add", "flag", "Add", 0, 0, 0x20});
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_FcurveActuator_add_set");
  prop = rna_def_logic_row(srna, {'b', "force", "flag", "Force", 0, 0, 0x1});
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_FcurveActuator_force_set");
  prop = rna_def_logic_row(srna, {'s', "frame_property", "frameProp", "Frame Property"});
  RNA_def_property_update(prop, 0, nullptr);
  prop = rna_def_logic_row(
      srna, {'i', "frame_start", "sta", "Start Frame", 0, LOGIC_UNBOUNDED, 0, 1, 300000});
  // The start frame notifies the scene and not the logic, unlike the properties that pass
  // NOTIFY_LOGIC explicitly elsewhere.
  RNA_def_property_update(prop, int(NOTIFY_SCENE), nullptr);

  srna = def_actuator_type(root, "Filter2DActuator", "bTwoDFilterActuator", "2D Filter Actuator",
                           "Actuator to ..");
  // Zero is a real choice here (REMOVE), so the table ends at the null identifier and not at the
  // zero value. Two entries are negative, which requires the type field to be signed.
  static const EnumPropertyItem filter_items[] = {
      {-2, "ENABLE", 0, "Enable Filter", ""},
      {-1, "DISABLE", 0, "Disable Filter", ""},
      {0, "REMOVE", 0, "Remove Filter", ""},
      {1, "MOTIONBLUR", 0, "Motion Blur", ""},
      {2, "BLUR", 0, "Blur", ""},
      {3, "SHARPEN", 0, "Sharpen", ""},
      {4, "DILATION", 0, "Dilation", ""},
      {5, "EROSION", 0, "Erosion", ""},
      {6, "LAPLACIAN", 0, "Laplacian", ""},
      {7, "SOBEL", 0, "Sobel", ""},
      {8, "PREWITT", 0, "Prewitt", ""},
      {9, "GRAYSCALE", 0, "Gray Scale", ""},
      {10, "SEPIA", 0, "Sepia", ""},
      {11, "INVERT", 0, "Invert", ""},
      {12, "CUSTOMFILTER", 0, "Custom Filter", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_logic_enum(srna, "mode", "type", filter_items, "2D Filter Type");
  // The 'n' kind shows the bit inverted: enable_motion_blur is true while flag bit 0x1 is clear,
  // and turning it off sets the bit. The other two rows use general argument fields, int_arg and
  // float_arg.
  const LogicRow filter[] = {
      {'n', "enable_motion_blur", "flag", "Enable", 0, 0, 0x1},
      {'i', "filter_pass", "int_arg", "Pass Number", 0, 99},
      {'f', "motion_blur_value", "float_arg", "Value", 0, 1},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(filter));
  rna_def_logic_pointer(srna, "glsl_shader", "text", "Text", "Script", false);
}

static void def_game_message_and_parent_actuators(QuorvixRNA *root)
{
  StructRNA *srna = def_actuator_type(root, "GameActuator", "bGameActuator", "Game Actuator", "");
  // Value 1 is unused, so RESTART is 2 and the entries cannot be numbered by position.
  static const EnumPropertyItem game_items[] = {
      {0, "START", 0, "Start new game", ""},
      {2, "RESTART", 0, "Restart this game", ""},
      {3, "QUIT", 0, "Quit this game", ""},
      {4, "SAVECFG", 0, "Save GameLogic.globalDict", ""},
      {5, "LOADCFG", 0, "Load GameLogic.globalDict", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_logic_row(srna, {'s', "filename", "filename", "File", 0, 0, 0, 0, 0, "", PROP_FILEPATH});
  rna_def_logic_enum(srna, "mode", "type", game_items, "Game");

  srna = def_actuator_type(root, "MessageActuator", "bMessageActuator", "Message Actuator",
                           "Actuator to ..");
  static const EnumPropertyItem body_items[] = {
      {0, "TEXT", 0, "Text", ""},
      {1, "PROPERTY", 0, "Property", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Message text and property name are the same body string seen under two names; body_type,
  // stored in bodyType, records which of the two it is. Switching the type does not clear the
  // string.
  const LogicRow message[] = {
      {'s', "body_message", "body", "Body"},
      {'s', "body_property", "body", "Propname"},
      {'s', "subject", "subject", "Subject"},
      {'s', "to_property", "toPropName", "To"},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(message));
  // Registered through the single call because its update is then set to no notifier and no
  // callback, which the row table offers no place for.
  PropertyRNA *prop = rna_def_logic_enum(srna, "body_type", "bodyType", body_items, "Body");
  RNA_def_property_update(prop, 0, nullptr);

  srna = def_actuator_type(root, "ParentActuator", "bParentActuator", "Parent Actuator", "");
  static const EnumPropertyItem parent_items[] = {
      {0, "SETPARENT", 0, "Set Parent", ""},
      {1, "REMOVEPARENT", 0, "Remove Parent", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  const LogicRow parent[] = {
      {'b', "compound", "flag", "Compound", 0, 0, 0x1},
      {'b', "ghost", "flag", "Ghost", 0, 0, 0x2},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(parent));
  rna_def_logic_pointer(srna, "object", "ob", "Object", "Parent Object", false);
  rna_def_logic_enum(srna, "mode", "type", parent_items, "Scene");
}

static void def_object_actuator(QuorvixRNA *root)
{
  StructRNA *srna = def_actuator_type(root, "ObjectActuator", "bObjectActuator",
                                      "Motion Actuator", "Actuator to control the object movement");
  static const EnumPropertyItem mode_items[] = {
      {0, "OBJECT_NORMAL", 0, "Simple Motion", ""},
      {1, "OBJECT_SERVO", 0, "Servo Control", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  constexpr double U = LOGIC_UNBOUNDED;
  /* The servo limits share the bits of the local torque, location and rotation switches. */
  const LogicRow rows[] = {
      {'b', "add_linear_velocity", "flag", "Add", 0, 0, 0x40},
      {'v', "angular_velocity", "angularvelocity", "Angular Velocity", 0, U, 0, -10000, 10000},
      {'i', "damping", "damping", "Damping Frames", -32768, 32767, 0, 0, 1000},
      {'f', "derivate_coefficient", "forcerot[2]", "Derivate Coefficient", 0, U, 0, -100, 100},
      {'v', "force", "forceloc", "Force", 0, U, 0, -10000, 10000},
      {'b', "local_location", "flag", "L", 0, 0, 0x4},
      {'b', "local_rotation", "flag", "L", 0, 0, 0x8},
      {'b', "local_angular_velocity", "flag", "L", 0, 0, 0x20},
      {'b', "local_torque", "flag", "L", 0, 0, 0x2},
      {'b', "local_force", "flag", "L", 0, 0, 0x1},
      {'b', "local_linear_velocity", "flag", "L", 0, 0, 0x10},
      {'v', "linear_velocity", "linearvelocity", "Linear Velocity", 0, U, 0, -10000, 10000},
      {'v', "loc", "dloc", "Loc", 0, U, 0, -10000, 10000},
      {'f', "force_max_x", "dloc[0]", "Max", 0, U, 0, -100, 100},
      {'f', "force_max_y", "dloc[1]", "Max", 0, U, 0, -100, 100},
      {'f', "force_max_z", "dloc[2]", "Max", 0, U, 0, -100, 100},
      {'f', "force_min_x", "drot[0]", "Min", 0, U, 0, -100, 100},
      {'f', "force_min_z", "drot[2]", "Min", 0, U, 0, -100, 100},
      {'f', "force_min_y", "drot[1]", "Min", 0, U, 0, -100, 100},
      {'f', "proportional_coefficient", "forcerot[0]", "Proportional Coefficient", 0, U, 0, 0,
       200},
      {'v', "rot", "drot", "Rot", 0, U, 0, -10000, 10000},
      {'v', "torque", "forcerot", "Torque", 0, U, 0, -10000, 10000},
      {'b', "servo_limit_x", "flag", "X", 0, 0, 0x2},
      {'b', "servo_limit_y", "flag", "Y", 0, 0, 0x4},
      {'b', "servo_limit_z", "flag", "Z", 0, 0, 0x8},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(rows));
  // Kept out of the rows so that its setter can be attached. Reading takes forcerot[1] directly;
  // writing also updates forcerot[0], so this property changes what proportional_coefficient
  // returns.
  PropertyRNA *prop = rna_def_logic_row(srna, {'f', "integral_coefficient", "forcerot[1]",
                                                "Integral Coefficient", 0, U, 0, 0, 3});
  RNA_def_property_float_funcs(prop, nullptr, "rna_ObjectActuator_integral_coefficient_set",
                               nullptr);
  rna_def_logic_enum(srna, "mode", "type", mode_items, "Motion Type");
  rna_def_logic_pointer(srna, "reference_object", "reference", "Object", "Reference Object",
                        false);
}

static void def_property_and_random_actuators(QuorvixRNA *root)
{
  StructRNA *srna = def_actuator_type(root, "PropertyActuator", "bPropertyActuator",
                                      "Property Actuator", "Actuator to handle properties");
  static const EnumPropertyItem mode_items[] = {
      {0, "ASSIGN", 0, "Assign", ""}, {1, "ADD", 0, "Add", ""},
      {2, "COPY", 0, "Copy", ""},     {3, "TOGGLE", 0, "Toggle", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_logic_enum(srna, "mode", "type", mode_items, "Mode");
  rna_def_logic_pointer(srna, "object", "ob", "Object", "Object", false);
  // The string field value is registered twice: as object_property it names a property on the
  // chosen object, as value it is the text to use. The last write through either name is what both
  // return.
  const LogicRow property[] = {
      {'s', "property", "name", "Property"},
      {'s', "object_property", "value", "Property Name"},
      {'s', "value", "value", "Value"},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(property));

  srna = def_actuator_type(root, "RandomActuator", "bRandomActuator", "Random Actuator",
                           "Actuator to ..");
  /* Each distribution names itself; documents store the values. */
  static const EnumPropertyItem distribution_items[] = {
      {0, "BOOL_CONSTANT", 0, "Bool Constant", ""},
      {1, "BOOL_UNIFORM", 0, "Bool Uniform", ""},
      {2, "BOOL_BERNOULLI", 0, "Bool Bernoulli", ""},
      {3, "INT_CONSTANT", 0, "Int Constant", ""},
      {4, "INT_UNIFORM", 0, "Int Uniform", ""},
      {5, "INT_POISSON", 0, "Int Poisson", ""},
      {6, "FLOAT_CONSTANT", 0, "Float Constant", ""},
      {7, "FLOAT_UNIFORM", 0, "Float Uniform", ""},
      {8, "FLOAT_NORMAL", 0, "Float Normal", ""},
      {9, "FLOAT_NEGATIVE_EXPONENTIAL", 0, "Float Neg. Exp.", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_logic_enum(srna, "distribution", "distribution", distribution_items, "Distribution");
  // The distributions share four argument fields, so these rows are overlapping views. int_arg_1
  // is int_min, int_value and, through bit 0x1, always_true: an int_value of 7 makes always_true
  // read as true. float_arg_1 serves chance, half_life_time, both means, float_min and
  // float_value, while float_arg_2 serves float_max and standard_derivation. Each view has its own
  // range, and changing the distribution does not reset the arguments.
  const LogicRow random[] = {
      {'b', "always_true", "int_arg_1", "Always true", 0, 0, 0x1},
      {'f', "chance", "float_arg_1", "Chance", 0, 1, 0, 0, 0, "", PROP_PERCENTAGE},
      {'f', "half_life_time", "float_arg_1", "Half-life time", -1000, 1000},
      {'f', "float_max", "float_arg_2", "Max", -1000, 1000},
      {'i', "int_max", "int_arg_2", "Max", -1000, 1000},
      {'f', "float_mean", "float_arg_1", "Mean", -1000, 1000},
      {'f', "int_mean", "float_arg_1", "Mean", 0.01, 100},
      {'i', "int_min", "int_arg_1", "Min", -1000, 1000},
      {'f', "float_min", "float_arg_1", "Min", -1000, 1000},
      {'s', "property", "propname", "Property"},
      {'f', "standard_derivation", "float_arg_2", "SD", -1000, 1000},
      {'i', "seed", "seed", "Seed", 0, 300000},
      {'i', "int_value", "int_arg_1", "Value", 0, LOGIC_UNBOUNDED, 0, -1000, 1000},
      {'f', "float_value", "float_arg_1", "Value", 0, 1},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(random));
}

static void def_scene_and_sound_actuators(QuorvixRNA *root)
{
  StructRNA *srna = def_actuator_type(root, "SceneActuator", "bSceneActuator", "Scene Actuator",
                                      "Actuator to ..");
  // Each entry is stored in type. Camera and scene are separate pointers registered for all modes,
  // so changing the mode keeps both.
  static const EnumPropertyItem scene_items[] = {
      {0, "RESTART", 0, "Restart", ""},
      {1, "SET", 0, "Set Scene", ""},
      {2, "CAMERA", 0, "Set Camera", ""},
      {3, "ADDFRONT", 0, "Add OverlayScene", ""},
      {4, "ADDBACK", 0, "Add BackgroundScene", ""},
      {5, "REMOVE", 0, "Remove Scene", ""},
      {6, "SUSPEND", 0, "Suspend Scene", ""},
      {7, "RESUME", 0, "Resume Scene", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_logic_pointer(srna, "camera", "camera", "Object", "Camera Object", false);
  rna_def_logic_pointer(srna, "scene", "scene", "Scene", "Scene", false);
  rna_def_logic_enum(srna, "mode", "type", scene_items, "Scene");

  srna = def_actuator_type(root, "SoundActuator", "bSoundActuator", "Sound", "Sound file");
  static const EnumPropertyItem play_items[] = {
      {0, "PLAYSTOP", 0, "Play Stop", ""},
      {1, "PLAYEND", 0, "Play End", ""},
      {2, "LOOPSTOP", 0, "Loop Stop", ""},
      {3, "LOOPEND", 0, "Loop End", ""},
      {4, "LOOPBIDIRECTIONAL", 0, "Loop Bidirectional", ""},
      {5, "LOOPBIDIRECTIONALSTOP", 0, "Loop Bidirectional Stop", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  constexpr double U = LOGIC_UNBOUNDED;
  // Dotted names reach into the sound3D struct nested in the record. The 3D settings are
  // registered whatever the state of bit 0x1, so their values are kept while 3D sound is off. A
  // soft maximum of FLT_MAX leaves the two distances without a practical upper limit in the
  // interface.
  const LogicRow rows[] = {
      {'b', "enable_sound_3d", "flag", "3D Sound", 0, 0, 0x1},
      {'f', "cone_inner_angle_3d", "sound3D.cone_inner_angle", "Cone Inner Angle", 0, U, 0, 0,
       360},
      {'f', "cone_outer_angle_3d", "sound3D.cone_outer_angle", "Cone Outer Angle", 0, U, 0, 0,
       360},
      {'f', "cone_outer_gain_3d", "sound3D.cone_outer_gain", "Cone Outer Gain", 0, U, 0, 0, 1},
      {'f', "max_distance_3d", "sound3D.max_distance", "Maximum Distance", 0, U, 0, 0, FLT_MAX},
      {'f', "maximum_gain_3d", "sound3D.max_gain", "Maximum Gain", 0, U, 0, 0, 1},
      {'f', "minimum_gain_3d", "sound3D.min_gain", "Minimum Gain", 0, U, 0, 0, 1},
      {'f', "pitch", "pitch", "Pitch", 0, U, 0, -12, 12},
      {'f', "reference_distance_3d", "sound3D.reference_distance", "Reference Distance", 0, U, 0,
       0, FLT_MAX},
      {'f', "rolloff_factor_3d", "sound3D.rolloff_factor", "Rolloff", 0, U, 0, 0, 5},
      {'f', "volume", "volume", "Volume", 0, 2},
  };
  rna_def_logic_rows(srna, LOGIC_ROWS(rows));
  rna_def_logic_enum(srna, "mode", "type", play_items, "Play Mode");
  rna_def_logic_pointer(srna, "sound", "sound", "Sound", "sound", true);
}

static void def_state_and_visibility_actuators(QuorvixRNA *root)
{
  StructRNA *srna = def_actuator_type(root, "StateActuator", "bStateActuator", "State Actuator",
                                      "Actuator to handle states");
  static const EnumPropertyItem operation_items[] = {
      {0, "SET", 0, "Set State", ""},
      {1, "ADD", 0, "Add State", ""},
      {2, "REMOVE", 0, "Remove State", ""},
      {3, "CHANGE", 0, "Change State", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_logic_enum(srna, "operation", "type", operation_items, "Operation");
  // Defined by hand because the states are an array of booleans over one integer, which the
  // single-bit rows do not describe.
  PropertyRNA *prop = RNA_def_property(srna, "state", PROP_BOOLEAN, PROP_LAYER_MEMBERSHIP);
  // The bit given is that of the first element and each further element takes the next one:
  // element 0 is 0x1, element 4 is 0x10 and element 29 is 0x20000000. The two highest bits of a
  // 32-bit mask stay outside the array.
  RNA_def_property_boolean_sdna(prop, nullptr, "mask", 1);
  RNA_def_property_array(prop, 30);
  // Reads use the mask directly; only writes need the callback, which refuses to leave the mask
  // empty. The length of 30 above and the count in that callback have to change together.
  RNA_def_property_boolean_funcs(prop, nullptr, "state_actuator_state_set");
  RNA_def_property_ui_text_set(prop, "State", "");

  srna = def_actuator_type(root, "VisibilityActuator", "bVisibilityActuator",
                           "Visibility Actuator",
                           "Actuator to set visibility and occlusion of the object");
  /* Bit 0x1 marks the object invisible. */
  const LogicRow rows[] = {
      {'b', "children", "flag", "Children", 0, 0, 0x2},
      {'b', "occlusion", "flag", "Occlusion", 0, 0, 0x4},
      {'n', "visible", "flag", "Visible", 0, 0, 0x1},
  };
  // Visible is an 'n' row, so it is the inverse of its bit: a flag of 0 means visible, and
  // clearing the property sets 0x1. Children and occlusion read their bits as they are.
  rna_def_logic_rows(srna, LOGIC_ROWS(rows));
}

// Entry point for the definitions. The base struct must come first, because def_actuator_type
// names "Actuator" as the parent of each later struct. The functions after it do not refer to each
// other, so their order is free.
void RNA_def_actuator(QuorvixRNA *root)
{
  def_actuator(root);
  def_action_actuators(root);
  def_armature_and_camera_actuators(root);
  def_constraint_actuator(root);
  def_edit_object_actuator(root);
  def_fcurve_and_filter_actuators(root);
  def_game_message_and_parent_actuators(root);
  def_object_actuator(root);
  def_property_and_random_actuators(root);
  def_scene_and_sound_actuators(root);
  def_state_and_visibility_actuators(root);
}

#endif
