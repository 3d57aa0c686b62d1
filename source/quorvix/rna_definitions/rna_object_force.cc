/* Force-field settings ("FieldSettings") of an object or of particle settings, the weights of
 * force-field kinds per simulation ("EffectorWeights") and an object's collision settings
 * ("CollisionSettings"). The updates keep the owner object's surface and collision modifiers in
 * step with the settings. */
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cfloat>
#include <initializer_list>

#ifdef RNA_RUNTIME

#include "ED_object_data.h"
#include "RNA_notifier.h"

#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_modifier.h"
#include "QVI_string.h"

#include "id_types.h"
#include "modifier_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "texture_types.h"

#include <cstdio>

/* Field kinds and shapes the updates tell apart. */
enum {
  FIELD_VORTEX = 2,
  FIELD_GUIDE = 5,
  FIELD_TEXTURE = 6,
  FIELD_SHAPE_SURFACE = 2,
};

static const unsigned int NOTE_FIELD = NOTIFY_OBJECT | NDATA_DRAW;

static bool rna_owner_is(PointerRNA *ptr, short code)
{
  return ptr->owner_id && QKE_id_code(ptr->owner_id) == code;
}

static Object *rna_owner_object(PointerRNA *ptr)
{
  return rna_owner_is(ptr, ID_OB) ? reinterpret_cast<Object *>(ptr->owner_id) : nullptr;
}

static ParticleSettings *rna_owner_particle_settings(PointerRNA *ptr)
{
  return rna_owner_is(ptr, ID_PA) ? reinterpret_cast<ParticleSettings *>(ptr->owner_id) : nullptr;
}

/* ---- Field settings ---- */

static char *rna_FieldSettings_path(PointerRNA *ptr)
{
  if (ParticleSettings *part = rna_owner_particle_settings(ptr)) {
    if (ptr->data == part->pd) {
      return QVI_str_dup("force_field_1");
    }
    if (ptr->data == part->pd2) {
      return QVI_str_dup("force_field_2");
    }
    return nullptr;
  }
  Object *ob = rna_owner_object(ptr);
  return ob && ptr->data == ob->pd ? QVI_str_dup("field") : nullptr;
}

/* Only texture fields keep a texture: any other kind lets go of the one it still holds. */
static void rna_field_release_texture(PartDeflect *pd)
{
  if (pd && pd->forcefield != FIELD_TEXTURE && pd->tex) {
    QKE_id_user_decrement(&pd->tex->id);
    pd->tex = nullptr;
  }
}

static void rna_field_update_settings(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  if (ParticleSettings *part = rna_owner_particle_settings(ptr)) {
    rna_field_release_texture(part->pd);
    rna_field_release_texture(part->pd2);
    DAG_tag_id_and_flush(&part->id, 23);
    rna_notifier_add_global(NOTE_FIELD, nullptr);
    return;
  }
  if (Object *ob = rna_owner_object(ptr)) {
    rna_field_release_texture(ob->pd);
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_OB);
    rna_notifier_add_global(NOTE_FIELD, ob);
  }
}

static bool rna_object_takes_surface_field(const Object *ob)
{
  return ob->type == OB_MESH || ob->type == OB_CURVE || ob->type == OB_SURFACE ||
         ob->type == OB_TEXT;
}

/* A surface-shaped field acts from the object's surface, which the surface modifier provides. */
static void rna_field_surface_modifier_sync(Scene *scene, Object *ob)
{
  const PartDeflect *pd = ob->pd;
  if (ModifierData *md = QKE_modifier_find_of_type(ob, MODIFIER_TYPE_SURFACE)) {
    if (!pd || pd->shape != FIELD_SHAPE_SURFACE) {
      ED_object_modifier_delete(nullptr, scene, ob, md);
    }
    return;
  }
  if (pd && pd->shape == FIELD_SHAPE_SURFACE && pd->forcefield != FIELD_GUIDE &&
      pd->forcefield != FIELD_TEXTURE && rna_object_takes_surface_field(ob)) {
    ED_object_modifier_create(nullptr, scene, ob, nullptr, MODIFIER_TYPE_SURFACE);
  }
}

static void rna_field_update_shape(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  Object *ob = rna_owner_object(ptr);
  if (!ob) {
    return;
  }
  rna_field_surface_modifier_sync(scene, ob);
  rna_notifier_add_global(NOTE_FIELD, ob);
}

static void rna_field_update_type(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  if (ParticleSettings *part = rna_owner_particle_settings(ptr)) {
    DAG_tag_id_and_flush(&part->id, 23);
    return;
  }
  Object *ob = rna_owner_object(ptr);
  if (!ob) {
    return;
  }
  rna_field_surface_modifier_sync(scene, ob);
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
  /* A curve guide follows the curve's path, which the curve's data recalculation makes. */
  const bool guide = ob->type == OB_CURVE && ob->pd && ob->pd->forcefield == FIELD_GUIDE;
  DAG_tag_id_and_flush(&ob->id, guide ? OB_RECALC_ALL : OB_RECALC_OB);
  rna_notifier_add_global(NOTE_FIELD, ob);
}

static void rna_FieldSettings_texture_set(PointerRNA *ptr, PointerRNA value)
{
  PartDeflect *pd = static_cast<PartDeflect *>(ptr->data);
  Tex *tex = static_cast<Tex *>(value.data);
  if (pd->tex) {
    QKE_id_user_decrement(&pd->tex->id);
  }
  pd->tex = tex;
  if (tex) {
    QKE_id_user_increment(&tex->id);
  }
}

static const EnumPropertyItem rna_field_shape_particle_items[] = {
    {0, "POINT", 0, "Point", ""},
    {1, "PLANE", 0, "Plane", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem rna_field_shape_curve_items[] = {
    {0, "POINT", 0, "Point", ""},
    {1, "PLANE", 0, "Plane", ""},
    {2, "SURFACE", 0, "Curve", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem rna_field_shape_curve_vortex_items[] = {
    {0, "POINT", 0, "Point", ""},
    {1, "PLANE", 0, "Plane", ""},
    {2, "SURFACE", 0, "Curve (New)", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem rna_field_shape_surface_items[] = {
    {0, "POINT", 0, "Point", ""},      {1, "PLANE", 0, "Plane", ""},
    {2, "SURFACE", 0, "Surface", ""},  {3, "POINTS", 0, "Every Point", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem rna_field_shape_surface_vortex_items[] = {
    {0, "POINT", 0, "Point", ""},
    {1, "PLANE", 0, "Plane", ""},
    {2, "SURFACE", 0, "Surface falloff (New)", ""},
    {3, "POINTS", 0, "Every Point (New)", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static EnumPropertyItem *rna_FieldSettings_shape_itemf(bContext * /*C*/, PointerRNA *ptr, int *free)
{
  *free = 0;
  const EnumPropertyItem *items = rna_field_shape_particle_items;
  const Object *ob = rna_owner_object(ptr);
  const bool vortex = static_cast<PartDeflect *>(ptr->data)->forcefield == FIELD_VORTEX;
  if (ob && ob->type == OB_CURVE) {
    items = vortex ? rna_field_shape_curve_vortex_items : rna_field_shape_curve_items;
  } else if (ob && rna_object_takes_surface_field(ob)) {
    items = vortex ? rna_field_shape_surface_vortex_items : rna_field_shape_surface_items;
  }
  return const_cast<EnumPropertyItem *>(items);
}

/* ---- Effector weights ---- */

static char *rna_effector_weights_modifier_path(const ModifierData *md)
{
  char buf[112];
  snprintf(buf, sizeof(buf), "modifiers[\"%s\"].settings.effector_weights", md->name);
  return QVI_str_dup(buf);
}

/* The simulation of the object that holds weights: its soft body, its first cloth modifier or
 * its first smoke domain, in that order; null when none does. */
static const ModifierData *rna_effector_weights_modifier(Object *ob, const EffectorWeights *ew)
{
  const ModifierData *softbody = QKE_modifier_find_of_type(ob, MODIFIER_TYPE_SOFTBODY);
  if (softbody && ob->soft && ob->soft->effector_weights == ew) {
    return softbody;
  }
  const auto *cloth = reinterpret_cast<const ClothModifierData *>(
      QKE_modifier_find_of_type(ob, MODIFIER_TYPE_CLOTH));
  if (cloth && cloth->sim_parms && cloth->sim_parms->effector_weights == ew) {
    return &cloth->modifier;
  }
  const auto *smoke = reinterpret_cast<const SmokeModifierData *>(
      QKE_modifier_find_of_type(ob, MODIFIER_TYPE_SMOKE));
  if (smoke && smoke->domain && smoke->domain->effector_weights == ew) {
    return &smoke->modifier;
  }
  return nullptr;
}

static char *rna_EffectorWeights_path(PointerRNA *ptr)
{
  const EffectorWeights *ew = static_cast<const EffectorWeights *>(ptr->data);
  if (ParticleSettings *part = rna_owner_particle_settings(ptr)) {
    return part->effector_weights == ew ? QVI_str_dup("effector_weights") : nullptr;
  }
  Object *ob = rna_owner_object(ptr);
  const ModifierData *md = ob ? rna_effector_weights_modifier(ob, ew) : nullptr;
  return md ? rna_effector_weights_modifier_path(md) : nullptr;
}

static void rna_effector_weights_changed(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, 18);
  }
  rna_notifier_add_global(NOTE_FIELD, nullptr);
}

static void rna_effector_weights_group_changed(Main *main, Scene *scene, PointerRNA *ptr)
{
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
  rna_effector_weights_changed(main, scene, ptr);
}

#define EFFECTOR_WEIGHT(name, index)                                                               \
  static float rna_EffectorWeights_##name##_get(PointerRNA *ptr)                                   \
  {                                                                                                \
    return static_cast<EffectorWeights *>(ptr->data)->weight[index];                               \
  }                                                                                                \
  static void rna_EffectorWeights_##name##_set(PointerRNA *ptr, float value)                       \
  {                                                                                                \
    static_cast<EffectorWeights *>(ptr->data)->weight[index] =                                     \
        value < -200.0f ? -200.0f : (value > 200.0f ? 200.0f : value);                             \
  }

EFFECTOR_WEIGHT(all, 0)
EFFECTOR_WEIGHT(force, 1)
EFFECTOR_WEIGHT(vortex, 2)
EFFECTOR_WEIGHT(magnetic, 3)
EFFECTOR_WEIGHT(wind, 4)
EFFECTOR_WEIGHT(curveguide, 5)
EFFECTOR_WEIGHT(texture, 6)
EFFECTOR_WEIGHT(harmonic, 7)
EFFECTOR_WEIGHT(charge, 8)
EFFECTOR_WEIGHT(lennardjones, 9)
EFFECTOR_WEIGHT(boid, 10)
EFFECTOR_WEIGHT(turbulence, 11)
EFFECTOR_WEIGHT(drag, 12)

/* ---- Collision settings ---- */

static char *rna_CollisionSettings_path(PointerRNA *ptr)
{
  return rna_owner_object(ptr)
             ? rna_object_modifier_settings_path(ptr, MODIFIER_TYPE_COLLISION, "settings")
             : nullptr;
}

static void rna_collision_enabled_changed(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  Object *ob = rna_owner_object(ptr);
  if (!ob) {
    return;
  }
  ModifierData *md = QKE_modifier_find_of_type(ob, MODIFIER_TYPE_COLLISION);
  const bool deflect = ob->pd && ob->pd->deflect;
  if (deflect && !md) {
    ED_object_modifier_create(nullptr, scene, ob, nullptr, MODIFIER_TYPE_COLLISION);
  } else if (!deflect && md) {
    ED_object_modifier_delete(nullptr, scene, ob, md);
  }
  rna_notifier_add_global(NOTE_FIELD, ob);
}

static void rna_collision_settings_changed(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  if (Object *ob = rna_owner_object(ptr)) {
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_ALL);
    rna_notifier_add_global(NOTE_FIELD, ob);
  }
}

#else

static const char *const FIELD_UPDATE = "rna_field_update_settings";
static const char *const WEIGHTS_UPDATE = "rna_effector_weights_changed";
static const char *const COLLISION_UPDATE = "rna_collision_settings_changed";

static const EnumPropertyItem field_type_items[] = {
    {0, "NONE", 0, "None", ""},       {1, "FORCE", 0, "Force", ""},
    {4, "WIND", 0, "Wind", ""},       {2, "VORTEX", 0, "Vortex", ""},
    {3, "MAGNET", 0, "Magnetic", ""}, {7, "HARMONIC", 0, "Harmonic", ""},
    {8, "CHARGE", 0, "Charge", ""},   {9, "LENNARDJ", 0, "Lennard-Jones", ""},
    {6, "TEXTURE", 0, "Texture", ""}, {5, "GUIDE", 0, "Curve Guide", ""},
    {10, "BOID", 0, "Boid", ""},      {11, "TURBULENCE", 0, "Turbulence", ""},
    {12, "DRAG", 0, "Drag", ""},      {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem field_shape_items[] = {
    {0, "POINT", 0, "Point", ""},      {1, "PLANE", 0, "Plane", ""},
    {2, "SURFACE", 0, "Surface", ""},  {3, "POINTS", 0, "Every Point", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem field_falloff_items[] = {
    {0, "SPHERE", 0, "Sphere", ""},
    {1, "TUBE", 0, "Tube", ""},
    {2, "CONE", 0, "Cone", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem field_kink_items[] = {
    {0, "NONE", 0, "Nothing", ""},  {1, "CURL", 0, "Curl", ""},
    {2, "RADIAL", 0, "Radial", ""}, {3, "WAVE", 0, "Wave", ""},
    {4, "BRAID", 0, "Braid", ""},   {5, "ROTATION", 0, "Rotation", ""},
    {6, "ROLL", 0, "Roll", ""},     {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem field_axis_items[] = {
    {0, "X", 0, "X", ""},
    {1, "Y", 0, "Y", ""},
    {2, "Z", 0, "Z", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem field_texture_mode_items[] = {
    {0, "RGB", 0, "RGB", ""},
    {1, "GRADIENT", 0, "Gradient", ""},
    {2, "CURL", 0, "Curl", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem field_zdir_items[] = {
    {0, "BOTH", 0, "Both Z", ""},
    {1, "POSITIVE", 0, "+Z", ""},
    {2, "NEGATIVE", 0, "-Z", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static void rna_def_field(QuorvixRNA *root)
{
  StructRNA *srna = rna_def_schema_struct(
      root, "FieldSettings", nullptr, "PartDeflect", "Field Settings",
      "Field settings for an object in physics simulation", "rna_FieldSettings_path");

  /* Several rows share one field: the field type decides which of them the interface shows. */
  static const SettingRow rows[] = {
      {'b', "do_absorption", "flag", PROP_NONE, 0, 0, 0x2000, "Absorption"},
      {'b', "do_location", "flag", PROP_NONE, 0, 0, 0x4000, "Location"},
      {'b', "do_rotation", "flag", PROP_NONE, 0, 0, 0x8000, "Rotation"},
      {'f', "flow", "f_flow", PROP_NONE, 0, 10, 0, "Flow"},
      {'b', "global_coordinates", "flag", PROP_NONE, 0, 0, 0x40, "Use Global Coordinates"},
      {'f', "guide_clump_amount", "clump_fac", PROP_NONE, -1, 1, 0, "Amount"},
      {'f', "guide_clump_shape", "clump_pow", PROP_NONE, -0.999, 0.999, 0, "Shape"},
      {'f', "guide_free", "free_end", PROP_NONE, 0, 0.99, 0, "Free"},
      {'f', "guide_kink_amplitude", "kink_amp", PROP_NONE, 0, 10, 0, "Amplitude"},
      {'f', "guide_kink_frequency", "kink_freq", PROP_NONE, 0, 10, 0, "Frequency"},
      {'f', "guide_kink_shape", "kink_shape", PROP_NONE, -0.999, 0.999, 0, "Shape"},
      {'f', "guide_minimum", "f_strength", PROP_NONE, 0, 1000, 0, "Minimum Distance"},
      {'b', "guide_path_add", "flag", PROP_NONE, 0, 0, 0x4, "Additive"},
      {'f', "harmonic_damping", "f_damp", PROP_NONE, 0, 10, 0, "Harmonic Damping"},
      {'f', "inflow", "f_flow", PROP_NONE, -10, 10, 0, "Inflow"},
      {'f', "linear_drag", "f_strength", PROP_NONE, -2, 2, 0, "Linear Drag"},
      {'f', "maximum_distance", "maxdist", PROP_NONE, 0, 1000, 0, "Maximum Distance"},
      {'f', "minimum_distance", "mindist", PROP_NONE, 0, 1000, 0, "Minimum Distance"},
      {'b', "multiple_springs", "flag", PROP_NONE, 0, 0, 0x80, "Multiple Springs"},
      {'f', "noise", "f_noise", PROP_NONE, 0, 10, 0, "Noise"},
      {'f', "quadratic_drag", "f_damp", PROP_NONE, -2, 2, 0, "Quadratic Drag"},
      {'f', "radial_maximum", "maxrad", PROP_NONE, 0, 1000, 0, "Maximum Radial Distance"},
      {'f', "radial_minimum", "minrad", PROP_NONE, 0, 1000, 0, "Minimum Radial Distance"},
      {'f', "rest_length", "f_size", PROP_NONE, 0, 1000, 0, "Rest Length"},
      {'b', "root_coordinates", "flag", PROP_NONE, 0, 0, 0x800, "Root Texture Coordinates"},
      {'i', "seed", "seed", PROP_UNSIGNED, 1, 128, 0, "Seed"},
      {'f', "size", "f_size", PROP_NONE, 0, 10, 0, "Size"},
      {'f', "strength", "f_strength", PROP_NONE, -1000, 1000, 0, "Strength"},
      {'f', "texture_nabla", "tex_nabla", PROP_NONE, 0.0001, 1, 0, "Nabla"},
      {'b', "use_coordinates", "flag", PROP_NONE, 0, 0, 0x40, "Use Coordinates"},
      {'b', "use_guide_path_weight", "flag", PROP_NONE, 0, 0, 0x10000, "Weights"},
      {'b', "use_max_distance", "flag", PROP_NONE, 0, 0, 0x1, "Use Max"},
      {'b', "use_min_distance", "flag", PROP_NONE, 0, 0, 0x100, "Use Min"},
      {'b', "use_radial_max", "flag", PROP_NONE, 0, 0, 0x200, "Use Max"},
      {'b', "use_radial_min", "flag", PROP_NONE, 0, 0, 0x400, "Use Min"},
  };
  rna_def_field_rows(srna, ROWS(rows), FIELD_UPDATE);

  /* Rows whose description states a meaning. */
  const struct {
    const char *identifier, *field, *ui_name, *description;
  } described[] = {
      {"falloff_power", "f_power", "Falloff Power",
       "Falloff power (real gravitational falloff = 2)"},
      {"radial_falloff", "f_power_r", "Radial Falloff Power",
       "Radial falloff power (real gravitational falloff = 2)"},
  };
  for (const auto &d : described) {
    PropertyRNA *prop =
        rna_def_field_float(srna, d.identifier, PROP_NONE, d.field, 0, 10, d.ui_name, FIELD_UPDATE);
    RNA_def_property_ui_text_set(prop, d.ui_name, d.description);
  }
  PropertyRNA *prop = rna_def_field_flag(srna, "force_2d", "flag", 0x80, "2D", FIELD_UPDATE);
  RNA_def_property_ui_text_set(prop, "2D", "Apply force only in 2d");

  const struct {
    const char *identifier, *field, *ui_name;
    const EnumPropertyItem *items;
  } enums[] = {
      {"falloff_type", "falloff", "Fall-Off", field_falloff_items},
      {"guide_kink_axis", "kink_axis", "Axis", field_axis_items},
      {"guide_kink_type", "kink", "Kink", field_kink_items},
      {"z_direction", "zdir", "Z Direction", field_zdir_items},
  };
  for (const auto &e : enums) {
    prop = rna_def_field_enum(srna, e.identifier, e.field, e.items, e.ui_name, FIELD_UPDATE);
  }
  prop = rna_def_field_enum(srna, "texture_mode", "tex_mode", field_texture_mode_items,
                            "Texture Mode", FIELD_UPDATE);
  RNA_def_property_ui_text_set(
      prop, "Texture Mode",
      "How the texture effect is calculated (RGB & Curl need a RGB texture else Gradient will "
      "be used instead)");

  prop = rna_def_field_enum(srna, "shape", "shape", field_shape_items, "Shape",
                            "rna_field_update_shape");
  RNA_def_property_enum_funcs(prop, nullptr, nullptr, "rna_FieldSettings_shape_itemf");

  rna_def_field_enum(srna, "type", "forcefield", field_type_items, "Type", "rna_field_update_type");

  prop = rna_def_field_pointer(srna, "texture", "tex", "Texture", "Texture");
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_FieldSettings_texture_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_update(prop, 0, FIELD_UPDATE);
}

static void rna_def_effector_weights(QuorvixRNA *root)
{
  StructRNA *srna =
      rna_def_schema_struct(root, "EffectorWeights", nullptr, "EffectorWeights", "Effector Weights",
                            "Effector weights for physics simulation", "rna_EffectorWeights_path");

  const struct {
    const char *identifier, *ui_name;
  } weights[] = {
      {"all", "All"},
      {"boid", "Boid"},
      {"charge", "Charge"},
      {"curveguide", "Curve Guide"},
      {"drag", "Drag"},
      {"force", "Force"},
      {"harmonic", "Harmonic"},
      {"lennardjones", "Lennard-Jones"},
      {"magnetic", "Magnetic"},
      {"texture", "Texture"},
      {"turbulence", "Turbulence"},
      {"vortex", "Vortex"},
      {"wind", "Wind"},
  };
  for (const auto &w : weights) {
    PropertyRNA *prop = RNA_def_property(srna, w.identifier, PROP_FLOAT, PROP_NONE);
    RNA_def_property_float_funcs(
        prop, rna_kept_callback_name("rna_EffectorWeights", w.identifier, "get"),
        rna_kept_callback_name("rna_EffectorWeights", w.identifier, "set"), nullptr);
    RNA_def_property_range(prop, -200.0, 200.0);
    RNA_def_property_ui_range(prop, 0.0, 1.0, 0.1, 3);
    RNA_def_property_ui_text_set(prop, w.ui_name, "");
    RNA_def_property_update(prop, 0, WEIGHTS_UPDATE);
  }

  PropertyRNA *prop = rna_def_field_float(srna, "gravity", PROP_NONE, "global_gravity", -200, 200,
                                          "Gravity", WEIGHTS_UPDATE);
  RNA_def_property_ui_range(prop, 0.0, 1.0, 0.1, 3);
  rna_def_field_flag(srna, "do_growing_hair", "flag", 0x1, "Use For Growing Hair", WEIGHTS_UPDATE);

  prop = rna_def_field_pointer(srna, "group", "group", "Group", "Effector Group");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_update(prop, 0, "rna_effector_weights_group_changed");
}

static void rna_def_collision(QuorvixRNA *root)
{
  StructRNA *srna = rna_def_schema_struct(
      root, "CollisionSettings", nullptr, "PartDeflect", "Collision Settings",
      "Collision settings for object in physics simulation", "rna_CollisionSettings_path");

  static const SettingRow rows[] = {
      {'f', "damping", "pdef_sbdamp", PROP_NONE, 0, 1, 0, "Damping"},
      {'f', "damping_factor", "pdef_damp", PROP_NONE, 0, 1, 0, "Damping Factor"},
      {'f', "friction_factor", "pdef_frict", PROP_NONE, 0, 1, 0, "Friction Factor"},
      {'f', "inner_thickness", "pdef_sbift", PROP_NONE, 0.001, 1, 0, "Inner Thickness"},
      {'b', "kill_particles", "flag", PROP_NONE, 0, 0, 0x10, "Kill Particles"},
      {'f', "outer_thickness", "pdef_sboft", PROP_NONE, 0.001, 1, 0, "Outer Thickness"},
      {'f', "permeability", "pdef_perm", PROP_NONE, 0, 1, 0, "Permeability"},
      {'f', "random_damping", "pdef_rdamp", PROP_NONE, 0, 1, 0, "Random Damping"},
      {'f', "random_friction", "pdef_rfrict", PROP_NONE, 0, 1, 0, "Random Friction"},
      {'f', "stickness", "pdef_stickness", PROP_NONE, 0, 10, 0, "Stickness"},
  };
  rna_def_field_rows(srna, ROWS(rows), COLLISION_UPDATE);
  PropertyRNA *prop = rna_def_field_float(srna, "absorption", PROP_FACTOR, "absorption", 0, 1,
                                          "Absorption", COLLISION_UPDATE);
  RNA_def_property_ui_text_set(
      prop, "Absorption",
      "How much of effector force gets lost during collision with this object (in percent)");

  rna_def_field_flag(srna, "enabled", "deflect", 0x1, "Enabled", "rna_collision_enabled_changed");
}

void RNA_def_object_force(QuorvixRNA *root)
{
  rna_def_field(root);
  rna_def_effector_weights(root);
  rna_def_collision(root);
}

#endif
