/* The records a texture kind owns ("EnvironmentMap", "PointDensity", "VoxelData") and the
 * texture mapping record ("TexMapping"). */
#include "rna_internal.h"
#include "rna_shading_intern.h"

#include "texture_types.h"

#include <cfloat>
#include <climits>

#ifdef RNA_RUNTIME

#include "QKE_texture.h"
#include "QVI_listbase.h"

#include "object_types.h"
#include "particle_types.h"

// The images are freed before the notification, so whatever the notification triggers no longer
// finds images made under the old source. A texture without an environment map skips the freeing
// but still notifies.
static void rna_envmap_source_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  Tex *tex = reinterpret_cast<Tex *>(ptr->owner_id);
  if (tex && tex->env) {
    QKE_envmap_free_images(tex->env);
  }
  rna_texture_recalc_notify(main, scene, ptr);
}

// Turns the stored number into a pointer on demand. pd->psys counts from one and 0 means no system
// chosen, so the value 3 fetches the link at index 2. An empty PointerRNA comes back when there is
// no object, no choice, or no link at that position.
static PointerRNA rna_pointdensity_psys_read(PointerRNA *ptr)
{
  PointDensity *pd = static_cast<PointDensity *>(ptr->data);
  PointerRNA value = {};
  if (!pd->object || pd->psys == 0) {
    return value;
  }
  // The number is a position in the object's list, not an identity, so reordering or removing
  // systems changes which one it selects. The null test below covers a number the list can no
  // longer satisfy.
  void *psys = QVI_list_link_at(&pd->object->particlesystem, pd->psys - 1);
  if (psys) {
    // The owner is set to the particle object rather than the texture, because the system lives in
    // that object's data. The write callback relies on this when it compares owners.
    RNA_pointer_make(&pd->object->id, RNA_struct_find("ParticleSystem"), psys, &value);
  }
  return value;
}

// Reverses rna_pointdensity_psys_read, storing a position instead of the pointer. A value owned by
// something other than the current object is ignored and the old number stays, because an index is
// only meaningful within that object's own list.
static void rna_pointdensity_psys_write(PointerRNA *ptr, PointerRNA value)
{
  PointDensity *pd = static_cast<PointDensity *>(ptr->data);
  if (!pd->object || value.owner_id != &pd->object->id) {
    return;
  }
  // The added one keeps 0 free for "none": the first system has index 0 and is stored as 1, which
  // the read callback turns back into 0.
  pd->psys = QVI_list_index_of(&pd->object->particlesystem, value.data) + 1;
}

#else

#include "rna_define_fields.h"

// Callbacks are passed by name as strings, so the compiler does not tie this text to the function.
// Renaming a callback means changing its string here as well.
static const char *const recalc = "rna_texture_recalc_notify";

// The public identifier and the stored struct's name are separate arguments because they can
// differ: "EnvironmentMap" is backed by "EnvMap". The null base means these records inherit no
// properties.
static StructRNA *def_record(QuorvixRNA *root, const char *identifier, const char *schema,
                             const char *ui_name, const char *description)
{
  StructRNA *srna = RNA_def_struct(root, identifier, nullptr);
  RNA_def_struct_sdna(srna, schema);
  RNA_def_struct_ui_text_set(srna, ui_name, description);
  return srna;
}

// The pointer is always read from a field called "object", whatever the public identifier is, so
// "viewpoint_object" and "domain_object" both map to it. The editable flag is added explicitly so
// that users can assign the pointer.
static PropertyRNA *def_object(StructRNA *srna, const char *identifier, const char *ui_name)
{
  PropertyRNA *prop = rna_def_field_pointer(srna, identifier, "object", "Object", ui_name);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, 0, recalc);
  return prop;
}

static void rna_def_environment_map(QuorvixRNA *root)
{
  StructRNA *srna = def_record(root, "EnvironmentMap", "EnvMap", "EnvironmentMap",
                               "Environment map created by the renderer and cached for "
                               "subsequent renders");
  // A row gives the value kind, identifier, stored field, subtype, hard limits, flag bit and
  // label, optionally followed by the interface range, step and precision. Clip End, for example,
  // accepts anything from 0.01 up, while its interface range is 0.1 to 20000.
  static const SettingRow rows[] = {
      {'f', "clip_end", "clipend", PROP_NONE, 0.01, FLT_MAX, 0, "Clip End", 0.1, 20000, 100, 2},
      {'f', "clip_start", "clipsta", PROP_NONE, 0.01, FLT_MAX, 0, "Clip Start", 0.01, 50, 100, 2},
      {'i', "depth", "depth", PROP_UNSIGNED, 0, 5, 0, "Depth"},
      {'i', "resolution", "cuberes", PROP_UNSIGNED, 50, 4096, 0, "Resolution"},
      {'f', "zoom", "viewscale", PROP_NONE, 0.1, 5, 0, "Zoom", 0.5, 1.5, 1, 2},
  };
  rna_def_field_rows(srna, ROWS(rows), recalc);

  PropertyRNA *prop = RNA_def_property(srna, "ignore_layers", PROP_BOOLEAN,
                                       PROP_LAYER_MEMBERSHIP);
  // The stored mask is negative: a set entry excludes its layer, so an all-clear mask leaves
  // nothing out.
  RNA_def_property_boolean_sdna(prop, nullptr, "notlay", 1);
  RNA_def_property_array(prop, 20);
  RNA_def_property_ui_text_set(prop, "Ignore Layers",
                               "Layers left out of the environment map when it is rendered");
  RNA_def_property_update(prop, 0, recalc);

  static const EnumPropertyItem mapping_items[] = {
      {0, "CUBE", 0, "Cube", ""},
      {1, "PLANE", 0, "Plane", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "mapping", "type", mapping_items, "Mapping", recalc);
  static const EnumPropertyItem source_items[] = {
      {0, "STATIC", 0, "Static", ""},
      {1, "ANIMATED", 0, "Animated", ""},
      {2, "IMAGE_FILE", 0, "Image File", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // This is the one property of the record that uses rna_envmap_source_update instead of the
  // common callback, since switching the source must also drop the images already held.
  rna_def_field_enum(srna, "source", "stype", source_items, "Source", "rna_envmap_source_update");
  def_object(srna, "viewpoint_object", "Viewpoint Object");
}

// Kept outside the function's local tables because both the particle cache and the vertices cache
// use it. A change to an item or its number therefore affects two stored fields, psys_cache_space
// and ob_cache_space.
static const EnumPropertyItem particle_cache_items[] = {
    {0, "OBJECT_LOCATION", 0, "Emit Object Location", ""},
    {1, "OBJECT_SPACE", 0, "Emit Object Space", ""},
    {2, "WORLD_SPACE", 0, "Global Space", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static void rna_def_point_density(QuorvixRNA *root)
{
  StructRNA *srna =
      def_record(root, "PointDensity", "PointDensity", "PointDensity", "Point density settings");
  PropertyRNA *prop =
      rna_def_field_pointer(srna, "color_ramp", "coba", "ColorRamp", "Color Ramp");
  RNA_def_property_update(prop, 0, recalc);

  static const EnumPropertyItem color_source_items[] = {
      {0, "CONSTANT", 0, "Constant", ""},
      {1, "PARTICLE_AGE", 0, "Particle Age", ""},
      {2, "PARTICLE_SPEED", 0, "Particle Speed", ""},
      {3, "PARTICLE_VELOCITY", 0, "Particle Velocity", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem falloff_items[] = {
      {0, "STANDARD", 0, "Standard", ""}, {1, "SMOOTH", 0, "Smooth", ""},
      {2, "SOFT", 0, "Soft", ""},         {3, "CONSTANT", 0, "Constant", ""},
      {4, "ROOT", 0, "Root", ""},         {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem point_source_items[] = {
      {0, "PARTICLE_SYSTEM", 0, "Particle System", ""},
      {1, "OBJECT", 0, "Object Vertices", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // This list resembles the color source list but numbers its entries differently: 1 is Particle
  // Velocity here and Particle Age there. The two cannot be merged without changing the meaning of
  // stored values.
  static const EnumPropertyItem influence_items[] = {
      {0, "STATIC", 0, "Static", ""},
      {1, "PARTICLE_VELOCITY", 0, "Particle Velocity", ""},
      {2, "PARTICLE_AGE", 0, "Particle Age", ""},
      {3, "GLOBAL_TIME", 0, "Global Time", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The item arrays are static and outlive this call, whereas this table of pointers to them is
  // only needed for the loop below.
  const struct {
    const char *identifier, *field;
    const EnumPropertyItem *items;
    const char *ui_name;
  } enums[] = {
      {"color_source", "color_source", color_source_items, "Color Source"},
      {"falloff", "falloff_type", falloff_items, "Falloff"},
      {"noise_basis", "noise_basis", rna_noise_basis_items, "Noise Basis"},
      {"particle_cache", "psys_cache_space", particle_cache_items, "Particle Cache"},
      {"point_source", "source", point_source_items, "Point Source"},
      {"turbulence_influence", "noise_influence", influence_items, "Turbulence Influence"},
      {"vertices_cache", "ob_cache_space", particle_cache_items, "Vertices Cache"},
  };
  for (const auto &e : enums) {
    rna_def_field_enum(srna, e.identifier, e.field, e.items, e.ui_name, recalc);
  }

  // The positive minimums on softness, radius, scale, size and strength keep those values from
  // reaching zero. Turbulence is a flag row: its limits are left at 0 and the 0x1 selects its bit
  // in "flag".
  static const SettingRow rows[] = {
      {'f', "falloff_softness", "falloff_softness", PROP_NONE, 0.01, FLT_MAX, 0, "Softness"},
      {'f', "radius", "radius", PROP_NONE, 0.001, FLT_MAX, 0, "Radius"},
      {'f', "speed_scale", "speed_scale", PROP_NONE, 0.001, 100, 0, "Scale"},
      {'b', "turbulence", "flag", 0, 0, 0, 0x1, "Turbulence"},
      {'i', "turbulence_depth", "noise_depth", PROP_NONE, 0, SHRT_MAX, 0, "Depth"},
      {'f', "turbulence_size", "noise_size", PROP_NONE, 0.01, FLT_MAX, 0, "Size"},
      {'f', "turbulence_strength", "noise_fac", PROP_NONE, 0.01, FLT_MAX, 0, "Strength"},
  };
  rna_def_field_rows(srna, ROWS(rows), recalc);

  def_object(srna, "object", "Object");
  // No stored field is named, because the record holds a number rather than a pointer. Both
  // directions go through the callbacks, which translate between that number and a system on the
  // chosen object.
  prop = rna_def_field_pointer(srna, "particle_system", nullptr, "ParticleSystem",
                               "Particle System");
  RNA_def_property_pointer_funcs(prop, "rna_pointdensity_psys_read",
                                 "rna_pointdensity_psys_write", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, 0, recalc);
}

static void rna_def_voxel_data(QuorvixRNA *root)
{
  StructRNA *srna =
      def_record(root, "VoxelData", "VoxelData", "VoxelData", "Voxel data settings");
  def_object(srna, "domain_object", "Domain Object");

  // Numbering starts at 1, so a field left at zero matches no item. That is why the default is set
  // to 1, Extend, explicitly below.
  static const EnumPropertyItem extension_items[] = {
      {1, "EXTEND", 0, "Extend", ""},
      {2, "CLIP", 0, "Clip", ""},
      {3, "REPEAT", 0, "Repeat", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  PropertyRNA *prop =
      rna_def_field_enum(srna, "extension", "extend", extension_items, "Extension", recalc);
  RNA_def_property_enum_default(prop, 1);
  // The value 2 is not used, so an item's position is not its stored number: Image Sequence is the
  // third entry but is stored as 3. Keep the numbers when adding or reordering items.
  static const EnumPropertyItem format_items[] = {
      {0, "QUORVIX_VOXEL", 0, "Quorvix Voxel", ""},
      {1, "RAW_8BIT", 0, "8 bit RAW", ""},
      {3, "IMAGE_SEQUENCE", 0, "Image Sequence", ""},
      {4, "SMOKE", 0, "Smoke", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "file_format", "file_format", format_items, "File Format", recalc);
  static const EnumPropertyItem interpolation_items[] = {
      {0, "NEREASTNEIGHBOR", 0, "Nearest Neighbor", ""},
      {1, "TRILINEAR", 0, "Linear", ""},
      {2, "QUADRATIC", 0, "Quadratic", ""},
      {3, "TRICUBIC_CATROM", 0, "Cubic Catmull-Rom", ""},
      {4, "TRICUBIC_BSPLINE", 0, "Cubic B-Spline", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "interpolation", "interp_type", interpolation_items, "Interpolation",
                     recalc);
  static const EnumPropertyItem smoke_items[] = {
      {0, "SMOKEDENSITY", 0, "Density", ""},
      {1, "SMOKEHEAT", 0, "Heat", ""},
      {2, "SMOKEVEL", 0, "Velocity", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "smoke_data_type", "smoked_type", smoke_items, "Source", recalc);

  static const SettingRow rows[] = {
      {'f', "intensity", "int_multiplier", PROP_NONE, 0.01, FLT_MAX, 0, "Intensity"},
      {'b', "still", "flag", 0, 0, 0, 0x1, "Still Frame Only"},
      {'i', "still_frame_number", "still_frame", PROP_NONE, -300000, 300000, 0,
       "Still Frame Number"},
  };
  rna_def_field_rows(srna, ROWS(rows), recalc);

  prop = rna_def_field_int(srna, "resolution", PROP_NONE, "resol", INT_MIN, INT_MAX, "Resolution",
                           recalc);
  // One stored field serves three components. The hard limits span the whole int range, and the
  // narrower range of 10000 either way applies to the interface only.
  RNA_def_property_array(prop, 3);
  RNA_def_property_ui_range(prop, -10000, 10000, 1, 0);

  prop = RNA_def_property(srna, "source_path", PROP_STRING, PROP_FILEPATH);
  RNA_def_property_string_sdna(prop, nullptr, "source_path");
  // The limit has to agree with the size of the stored path field, so change the two together. The
  // path is also taken out of animation on the next line.
  RNA_def_property_string_maxlength(prop, 240);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Source Path", "The external source data file to use");
  RNA_def_property_update(prop, 0, recalc);
}

static void rna_def_texture_mapping(QuorvixRNA *root)
{
  StructRNA *srna =
      def_record(root, "TexMapping", "TexMapping", "Texture Mapping", "Mapping settings");
  // Despite its name this holds a property subtype, not a measurement. It marks the location row
  // as a translation, while the other vector rows use the XYZ or Euler subtypes.
  const int length = int(PROP_TRANSLATION);
  // The limits and their switches are stored apart: bit 0x1 of "flag" turns the minimum on and 0x2
  // the maximum. Both on gives 0x3, and clearing a switch does not touch the stored vector.
  static const SettingRow rows[] = {
      {'b', "has_maximum", "flag", 0, 0, 0, 0x2, "Has Maximum"},
      {'b', "has_minimum", "flag", 0, 0, 0, 0x1, "Has Minimum"},
      {'c', "location", "loc", length, -FLT_MAX, FLT_MAX, 0, "Location", -10000, 10000, 1},
      {'c', "maximum", "max", PROP_XYZ, -FLT_MAX, FLT_MAX, 0, "Maximum", -10000, 10000, 1},
      {'c', "minimum", "min", PROP_XYZ, -FLT_MAX, FLT_MAX, 0, "Minimum", -10000, 10000, 1},
      {'c', "rotation", "rot", PROP_EULER, -FLT_MAX, FLT_MAX, 0, "Rotation", -10000, 10000, 1},
      {'c', "scale", "size", PROP_XYZ, -FLT_MAX, FLT_MAX, 0, "Scale", -10000, 10000, 1},
  };
  rna_def_field_rows(srna, ROWS(rows), recalc);
}

// The four records have no base struct and do not derive from one another, so inheritance imposes
// no order on these calls.
void RNA_def_texture_data(QuorvixRNA *root)
{
  rna_def_environment_map(root);
  rna_def_point_density(root);
  rna_def_voxel_data(root);
  rna_def_texture_mapping(root);
}

#endif
