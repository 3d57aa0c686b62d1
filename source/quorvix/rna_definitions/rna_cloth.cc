/* Cloth simulation settings ("ClothSettings") and cloth collision settings
 * ("ClothCollisionSettings") of a cloth modifier; hair dynamics use the same records. */
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <initializer_list>

#ifdef RNA_RUNTIME

#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_key.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "group_types.h"
#include "key_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"

// Connects the cloth modifier's simulation and collision records to the property system, in one of
// two halves chosen by RNA_RUNTIME. The runtime half holds callbacks that build paths, turn stored
// indices into names or shape keys, and keep limits and user counts right on write. The other half
// declares the two structs, mostly from tables, and refers to those callbacks by name as text, so
// renaming a callback means changing its string or table entry too. Edits mostly end in the common
// physics update; pre-roll raises a reset flag first.
static char *rna_ClothSettings_path(PointerRNA *ptr)
{
  return rna_object_modifier_settings_path(ptr, MODIFIER_TYPE_CLOTH, "settings");
}

static char *rna_ClothCollisionSettings_path(PointerRNA *ptr)
{
  return rna_object_modifier_settings_path(ptr, MODIFIER_TYPE_CLOTH,
                                           "collision_settings");
}

// The cast is unchecked, so ptr must point at a ClothSettings record; a collision settings pointer
// would be read with the wrong layout.
static ClothSimSettings *rna_cloth(PointerRNA *ptr)
{
  return static_cast<ClothSimSettings *>(ptr->data);
}

// The reset flag is raised before the common physics update runs, so code reached through that
// update already finds it set.
static void rna_ClothSettings_update_preroll(Main *main, Scene *scene, PointerRNA *ptr)
{
  rna_cloth(ptr)->reset = 1;
  rna_physics_update_data(main, scene, ptr);
}

/* The maxima never fall below the stiffness they bound; the declared top is not applied. */
static void rna_ClothSettings_bending_stiffness_max_set(PointerRNA *ptr, float value)
{
  ClothSimSettings *settings = rna_cloth(ptr);
  // With bending at 15, writing 10 stores 15 and writing 40 stores 40. A NaN fails the comparison
  // and also stores the current stiffness.
  settings->max_bend = value > settings->bending ? value : settings->bending;
}

// Same rule as for bending, but bound to structural: with structural at 80, writing 50 stores 80.
static void rna_ClothSettings_structural_stiffness_max_set(PointerRNA *ptr, float value)
{
  ClothSimSettings *settings = rna_cloth(ptr);
  settings->max_struct = value > settings->structural ? value : settings->structural;
}

// The record keeps a vertex group as an index while the property is a string, so each use
// generates get, length and set callbacks that translate between them. The first two pass the
// index by value; set passes its address so that the helper can write it.
#define CLOTH_VERTEX_GROUP(name, field)                                                        \
  static void rna_ClothSettings_##name##_get(PointerRNA *ptr, char *value)                     \
  {                                                                                            \
    rna_object_deform_group_name_from_index(ptr, value, rna_cloth(ptr)->field);                \
  }                                                                                            \
  static int rna_ClothSettings_##name##_length(PointerRNA *ptr)                                \
  {                                                                                            \
    return rna_object_deform_group_name_length_from_index(ptr, rna_cloth(ptr)->field);         \
  }                                                                                            \
  static void rna_ClothSettings_##name##_set(PointerRNA *ptr, const char *value)               \
  {                                                                                            \
    rna_object_deform_group_index_from_name(ptr, value, &rna_cloth(ptr)->field);               \
  }

// The first argument becomes part of the function names, for example
// rna_ClothSettings_bending_vertex_group_get, and must match an identifier in the groups table of
// rna_def_cloth_settings, from which the same names are built as text.
CLOTH_VERTEX_GROUP(bending_vertex_group, vgroup_bend)
CLOTH_VERTEX_GROUP(mass_vertex_group, vgroup_mass)
CLOTH_VERTEX_GROUP(structural_stiffness_vertex_group, vgroup_struct)

static ListBase *rna_cloth_shape_keys(PointerRNA *ptr)
{
  // The owner is taken to be an object without a check of its type. A missing owner or an object
  // without shape keys gives null, which both rest key callbacks test for.
  Object *ob = reinterpret_cast<Object *>(ptr->owner_id);
  Key *key = ob ? QKE_object_shape_key(ob) : nullptr;
  return key ? &key->block : nullptr;
}

static PointerRNA rna_ClothSettings_rest_shape_key_get(PointerRNA *ptr)
{
  ListBase *blocks = rna_cloth_shape_keys(ptr);
  // shapekey_rest is a position in the key list, not a pointer, so the key it refers to depends on
  // the order of that list. Without a list the result wraps a null key.
  KeyBlock *kb =
      blocks ? static_cast<KeyBlock *>(QVI_list_link_at(blocks, rna_cloth(ptr)->shapekey_rest))
             : nullptr;
  return rna_pointer_derive_child(ptr, &RNA_ShapeKey, kb);
}

static void rna_ClothSettings_rest_shape_key_set(PointerRNA *ptr, PointerRNA value)
{
  ListBase *blocks = rna_cloth_shape_keys(ptr);
  // The index is -1 when there is no list or no key was passed. The stored position is then left
  // alone, so assigning nothing keeps the earlier rest key.
  const int index = blocks && value.data ? QVI_list_index_of(blocks, value.data) : -1;
  if (index >= 0) {
    rna_cloth(ptr)->shapekey_rest = short(index);
  }
}

// Replaces a counted reference to a group. It has external linkage, unlike the other callbacks
// here, and does not check that value holds a Group.
void rna_group_pointer_store(Group **slot, PointerRNA value)
{
  // The old group gives up its user before the slot is overwritten, since the slot is the only way
  // to reach it here. Storing the same group again lowers its count by one and raises it back.
  if (*slot) {
    QKE_id_user_decrement(&(*slot)->id);
  }
  *slot = static_cast<Group *>(value.data);
  // A null value empties the slot, and then there is no user to add.
  if (*slot) {
    QKE_id_user_increment(&(*slot)->id);
  }
}

// Assignment goes through rna_group_pointer_store because a plain pointer write would leave the
// user counts of the old and new group wrong.
static void rna_ClothCollisionSettings_group_set(PointerRNA *ptr, PointerRNA value)
{
  rna_group_pointer_store(&static_cast<ClothCollSettings *>(ptr->data)->group, value);
}

#else

static const char *const CLOTH_UPDATE_DATA = "rna_physics_update_data";

static void rna_def_cloth_settings(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ClothSettings", nullptr);
  RNA_def_struct_ui_text_set(srna, "Cloth Settings", "Cloth simulation settings for an object");
  RNA_def_struct_sdna(srna, "ClothSimSettings");
  RNA_def_struct_path_func(srna, "rna_ClothSettings_path");

  // The columns are kind, identifier, record field, subtype, minimum, maximum, bit mask and label;
  // the mask matters for the 'b' rows, which share the field flags through separate bits. Two rows
  // may name one field: goal_spring and pin_stiffness both use goalspring, so a write through one
  // shows in the other, though 30 lies within the range of pin_stiffness and above the 0.999 of
  // goal_spring.
  static const SettingRow rows[] = {
      {'f', "air_damping", "Cvi", PROP_NONE, 0, 10, 0, "Air Damping"},
      {'f', "bending_stiffness", "bending", PROP_NONE, 0, 10000, 0, "Bending Stiffness"},
      {'f', "collider_friction", "collider_friction", PROP_NONE, 0, 1, 0, "Collider Friction"},
      {'f', "goal_default", "defgoal", PROP_NONE, 0, 1, 0, "Goal Default"},
      {'f', "goal_friction", "goalfrict", PROP_NONE, 0, 50, 0, "Goal Damping"},
      {'f', "goal_max", "maxgoal", PROP_NONE, 0, 1, 0, "Goal Maximum"},
      {'f', "goal_min", "mingoal", PROP_NONE, 0, 1, 0, "Goal Minimum"},
      {'f', "goal_spring", "goalspring", PROP_NONE, 0, 0.999, 0, "Goal Stiffness"},
      {'c', "gravity", "gravity", PROP_ACCELERATION, -100, 100, 0, "Gravity"},
      {'f', "internal_friction", "velocity_smooth", PROP_NONE, 0, 1, 0, "Internal Friction"},
      {'f', "mass", "mass", PROP_NONE, 0, 10, 0, "Mass"},
      {'b', "pin_cloth", "flags", PROP_NONE, 0, 0, 0x8, "Pin Cloth"},
      {'f', "pin_stiffness", "goalspring", PROP_NONE, 0, 50, 0, "Pin Stiffness"},
      {'i', "quality", "stepsPerFrame", PROP_NONE, 4, 80, 0, "Quality"},
      {'f', "spring_damping", "Cdis", PROP_NONE, 0, 50, 0, "Spring Damping"},
      {'b', "stiffness_scaling", "flags", PROP_NONE, 0, 0, 0x100, "Stiffness Scaling"},
      {'f', "structural_stiffness", "structural", PROP_NONE, 0, 10000, 0,
       "Structural Stiffness"},
  };
  rna_def_field_rows(srna, ROWS(rows), CLOTH_UPDATE_DATA);

  // These two are kept out of the rows because each needs its own set callback to hold the maximum
  // at or above its stiffness.
  const struct {
    const char *identifier, *field, *ui_name, *set;
  } maxima[] = {
      {"bending_stiffness_max", "max_bend", "Bending Stiffness Maximum",
       "rna_ClothSettings_bending_stiffness_max_set"},
      {"structural_stiffness_max", "max_struct", "Structural Stiffness Maximum",
       "rna_ClothSettings_structural_stiffness_max_set"},
  };
  for (const auto &m : maxima) {
    PropertyRNA *prop = rna_def_field_float(srna, m.identifier, PROP_NONE, m.field, 0, 10000,
                                            m.ui_name, CLOTH_UPDATE_DATA);
    RNA_def_property_float_funcs(prop, nullptr, m.set, nullptr);
  }

  const struct {
    const char *identifier, *ui_name;
  } groups[] = {
      {"bending_vertex_group", "Bending Stiffness Vertex Group"},
      {"mass_vertex_group", "Mass Vertex Group"},
      {"structural_stiffness_vertex_group", "Structural Stiffness Vertex Group"},
  };
  for (const auto &g : groups) {
    PropertyRNA *prop = RNA_def_property(srna, g.identifier, PROP_STRING, PROP_NONE);
    // No record field is named for these strings, since the field holds an index; all access goes
    // through the three callbacks generated by CLOTH_VERTEX_GROUP.
    RNA_def_property_string_funcs(prop,
                                  rna_kept_callback_name("rna_ClothSettings", g.identifier, "get"),
                                  rna_kept_callback_name("rna_ClothSettings", g.identifier,
                                                         "length"),
                                  rna_kept_callback_name("rna_ClothSettings", g.identifier, "set"));
    RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
    RNA_def_property_ui_text_set(prop, g.ui_name, "");
    RNA_def_property_update(prop, 0, CLOTH_UPDATE_DATA);
  }

  // No update is passed here because the next call attaches the one that also raises reset.
  PropertyRNA *prop =
      rna_def_field_int(srna, "pre_roll", PROP_NONE, "preroll", 0, 200, "Pre Roll", nullptr);
  RNA_def_property_update(prop, 0, "rna_ClothSettings_update_preroll");

  rna_def_effector_weights_pointer(srna);

  prop = RNA_def_property(srna, "rest_shape_key", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "ShapeKey");
  // The pointer is computed from the stored list position, so it needs both callbacks; there is no
  // pointer field in the record to read.
  RNA_def_property_pointer_funcs(prop, "rna_ClothSettings_rest_shape_key_get",
                                 "rna_ClothSettings_rest_shape_key_set", nullptr);
  // The pointer can be assigned but not animated.
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Rest Shade Key", "");
  RNA_def_property_update(prop, 0, CLOTH_UPDATE_DATA);
}

static void rna_def_cloth_collision_settings(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ClothCollisionSettings", nullptr);
  RNA_def_struct_ui_text_set(
      srna, "Cloth Collision Settings",
      "Cloth simulation settings for self collision and collision with other objects");
  RNA_def_struct_sdna(srna, "ClothCollSettings");
  RNA_def_struct_path_func(srna, "rna_ClothCollisionSettings_path");

  // Both switches live in flags, at bits 0x2 and 0x4, so a new switch on that field needs a bit of
  // its own. The minimum distance starts at 0.001, which keeps zero out of its declared range.
  static const SettingRow rows[] = {
      {'i', "collision_quality", "loop_count", PROP_NONE, 1, 20, 0, "Collision Quality"},
      {'b', "enable_collision", "flags", PROP_NONE, 0, 0, 0x2, "Enable Collision"},
      {'b', "enable_self_collision", "flags", PROP_NONE, 0, 0, 0x4, "Enable Self Collision"},
      {'f', "friction", "friction", PROP_NONE, 0, 80, 0, "Friction"},
      {'f', "min_distance", "epsilon", PROP_NONE, 0.001, 1, 0, "Minimum Distance"},
      {'i', "self_collision_quality", "self_loop_count", PROP_NONE, 1, 10, 0,
       "Self Collision Quality"},
      {'f', "self_friction", "self_friction", PROP_NONE, 0, 80, 0, "Self Friction"},
  };
  rna_def_field_rows(srna, ROWS(rows), CLOTH_UPDATE_DATA);

  PropertyRNA *prop = rna_def_field_float(srna, "self_min_distance", PROP_NONE, "selfepsilon",
                                          0.5f, 1.0f, "Self Minimum Distance", CLOTH_UPDATE_DATA);
  // The label is repeated because this call sets label and description together, and the
  // description explains the unusual 0.5 to 1.0 range.
  RNA_def_property_ui_text_set(prop, "Self Minimum Distance",
                               "0.5 means no distance at all, 1.0 is maximum distance");

  prop = rna_def_field_pointer(srna, "group", "group", "Group", "Collision Group");
  // Reading uses the group field directly; only writing is redirected, so that user counts follow
  // the assignment.
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_ClothCollisionSettings_group_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_update(prop, 0, CLOTH_UPDATE_DATA);
}

void RNA_def_cloth(QuorvixRNA *root)
{
  rna_def_cloth_settings(root);
  rna_def_cloth_collision_settings(root);
}

#endif
