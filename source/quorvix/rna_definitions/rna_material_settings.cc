/* The nested views of a material's settings: halo, strand, subsurface scattering, ray-traced
 * mirror and transparency, volume and game physics. All but the volume address the material
 * record itself; updates go to the owning material. */
#include "rna_internal.h"
#include "rna_shading_intern.h"

#include "material_types.h"

#include <cfloat>

#ifdef RNA_RUNTIME

#include "QVI_string.h"

#include <cstring>

// Tests one bit of the owner's mode field. It reads owner_id rather than data, so the owner must
// be a Material. The conversion to bool turns any non-zero result into true, so bit 30 is not lost
// on the way out.
static bool rna_strand_quorvix_units(PointerRNA *ptr)
{
  return reinterpret_cast<Material *>(ptr->owner_id)->mode & 0x40000000;
}

// Range callback for root_size, attached by name in rna_def_material_strand. The bounds follow the
// quorvix_units flag at the time of the call: 0.0001 to 2 with the flag set, 0.25 to 20 without
// it. It only reports limits; the stored strand_sta is left alone, so flipping the flag does not
// convert a size already entered.
static void rna_strand_root_size_range(PointerRNA *ptr, float *min, float *max)
{
  const bool units = rna_strand_quorvix_units(ptr);
  *min = units ? 0.0001f : 0.25f;
  *max = units ? 2.0f : 20.0f;
}

// Counterpart for tip_size. The lower bounds equal those of the root, while the upper ones are
// half as large: 1 instead of 2, and 10 instead of 20.
static void rna_strand_tip_size_range(PointerRNA *ptr, float *min, float *max)
{
  const bool units = rna_strand_quorvix_units(ptr);
  *min = units ? 0.0001f : 0.25f;
  *max = units ? 1.0f : 10.0f;
}

// No buffer size comes with value, so the bound is the 32 bytes of the name field. The same 32 is
// used by the setter, and the length callback must stay in step with it.
static void rna_MaterialStrand_uv_layer_get(PointerRNA *ptr, char *value)
{
  QVI_str_copy_bounded(value, static_cast<Material *>(ptr->data)->strand_uvname, 32);
}

// Length without the terminator, for example 5 for "UVMap". The scan stops at 31, so a field with
// no terminator in its first 31 bytes reports 31 instead of reading on into the members behind it.
static int rna_MaterialStrand_uv_layer_length(PointerRNA *ptr)
{
  return int(strnlen(static_cast<Material *>(ptr->data)->strand_uvname, 31));
}

// Stores the name in the material itself, bounded to the same 32 bytes. The text is taken as
// given: no lookup here checks that a UV layer of that name exists.
static void rna_MaterialStrand_uv_layer_set(PointerRNA *ptr, const char *value)
{
  QVI_str_copy_bounded(static_cast<Material *>(ptr->data)->strand_uvname, value, 32);
}

#else

#include "rna_define_fields.h"

// Callbacks are handed over as names, not pointers, because this branch is compiled without
// RNA_RUNTIME and the runtime functions do not exist in it. The compiler therefore cannot catch a
// misspelled name here; the string has to match the function exactly.
static const char *const material_recalc = "rna_material_recalc_notify";
// Used only for the three volume colors; the other properties that notify at all go through
// material_recalc.
static const char *const material_redraw = "rna_material_redraw_notify";

// Shared setup for each settings struct. The sdna name is set before the rows are added, since the
// third column of a row names a member of that record. The new struct is returned so that callers
// can add properties that do not fit a table. A null update is passed straight through, as the
// physics settings do.
static StructRNA *def_settings(QuorvixRNA *root, const char *identifier, const char *sdna,
                               const char *ui_name, const char *description, const SettingRow *rows,
                               int count, const char *update)
{
  StructRNA *srna = RNA_def_struct(root, identifier, nullptr);
  RNA_def_struct_sdna(srna, sdna);
  RNA_def_struct_nested(root, srna, "Material");
  RNA_def_struct_ui_text_set(srna, ui_name, description);
  rna_def_field_rows(srna, rows, count, update);
  return srna;
}

static void rna_def_material_halo(QuorvixRNA *root)
{
  // Columns are kind, identifier, record member, subtype, minimum, maximum, bit mask and label,
  // with optional soft minimum, soft maximum and step at the end. A 'b' row uses the mask and
  // leaves the range at zero. Many flags share the member "mode" and differ only by mask, so two
  // of them must not use the same bit. Note that "rings" is a count held in ringc, while "ring" is
  // the flag 0x100.
  static const SettingRow rows[] = {
      {'f', "add", "add", PROP_FACTOR, 0, 1, 0, "Add"},
      {'b', "xalpha", "mode", 0, 0, 0, 0x400, "Extreme Alpha"},
      {'b', "flare_mode", "mode", 0, 0, 0, 0x8000, "Flare"},
      {'f', "flare_boost", "flareboost", PROP_NONE, 0.1, 10, 0, "Flare Boost"},
      {'i', "flare_seed", "seed2", PROP_NONE, 0, 255, 0, "Flare Seed"},
      {'f', "flare_size", "flaresize", PROP_NONE, 0.1, 25, 0, "Flare Size"},
      {'f', "flare_subsize", "subsize", PROP_NONE, 0.1, 25, 0, "Flare Subsize"},
      {'i', "flares_sub", "flarec", PROP_NONE, 1, 32, 0, "Flares Sub"},
      {'i', "hardness", "har", PROP_NONE, 0, 127, 0, "Hardness"},
      {'i', "line_number", "linec", PROP_NONE, 0, 250, 0, "Line Number"},
      {'b', "lines", "mode", 0, 0, 0, 0x200, "Lines"},
      {'i', "rings", "ringc", PROP_NONE, 0, 24, 0, "Rings"},
      {'b', "ring", "mode", 0, 0, 0, 0x100, "Rings"},
      {'i', "seed", "seed1", PROP_NONE, 0, 255, 0, "Seed"},
      {'b', "shaded", "mode", 0, 0, 0, 0x4000, "Shaded"},
      {'f', "size", "hasize", PROP_NONE, 0, 100, 0, "Size"},
      {'b', "soft", "mode", 0, 0, 0, 0x10, "Soft"},
      {'b', "star", "mode", 0, 0, 0, 0x800, "Star"},
      {'i', "star_tips", "starc", PROP_NONE, 3, 50, 0, "Star Tips"},
      {'b', "texture", "mode", 0, 0, 0, 0x1000, "Texture"},
      {'b', "vertex_normal", "mode", 0, 0, 0, 0x2000, "Vertex Normal"},
  };
  def_settings(root, "MaterialHalo", "Material", "Material Halo",
               "Halo particle effect settings for a Material datablock", ROWS(rows),
               material_recalc);
}

static void rna_def_material_strand(QuorvixRNA *root)
{
  // The mask 0x80000000 does not fit a positive int, and a braced initializer rejects the
  // narrowing, hence the explicit cast; the result is negative with just the top bit set. Subtype
  // and unit are likewise cast to int so that they can be combined in one column.
  static const SettingRow rows[] = {
      {'f', "blend_distance", "strand_surfnor", int(PROP_DISTANCE) | int(PROP_UNIT_LENGTH), 0, 10,
       0, "Blend Distance"},
      {'b', "quorvix_units", "mode", 0, 0, 0, 0x40000000, "Quorvix Units"},
      {'f', "min_size", "strand_min", PROP_UNSIGNED, 0.001, 10, 0, "Minimum Size"},
      {'f', "shape", "strand_ease", PROP_NONE, -0.9, 0.9, 0, "Shape"},
      {'b', "surface_diffuse", "mode", 0, 0, 0, int(0x80000000u), "Surface Diffuse"},
      {'b', "tangent_shading", "mode", 0, 0, 0, 0x1000000, "Tangent Shading"},
      {'f', "width_fade", "strand_widthfade", PROP_NONE, 0, 2, 0, "Width Fade"},
  };
  StructRNA *srna =
      def_settings(root, "MaterialStrand", "Material", "Material Strand",
                   "Strand settings for a Material datablock", ROWS(rows), material_recalc);

  // Each entry holds identifier, record member, label and range callback. These two sizes stay out
  // of the table above because a row has no column for a callback.
  const char *sizes[][4] = {{"root_size", "strand_sta", "Root Size", "rna_strand_root_size_range"},
                            {"tip_size", "strand_end", "Tip Size", "rna_strand_tip_size_range"}};
  for (const auto &s : sizes) {
    // The range 0 to FLT_MAX is only the static one; the callback attached next supplies the
    // limits that depend on the unit flag.
    PropertyRNA *prop =
        rna_def_field_float(srna, s[0], PROP_UNSIGNED, s[1], 0, FLT_MAX, s[2], material_recalc);
    RNA_def_property_float_funcs(prop, nullptr, nullptr, s[3]);
    // The last argument gives five decimals, enough to show the smallest permitted size of 0.0001.
    RNA_def_property_ui_range(prop, 0, 10, 10, 5);
  }

  // Built by hand because it is a string with its own accessors. Getter, length and setter belong
  // together: all three work on strand_uvname with the same size limit.
  PropertyRNA *prop = RNA_def_property(srna, "uv_layer", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "strand_uvname");
  RNA_def_property_string_funcs(prop, "rna_MaterialStrand_uv_layer_get",
                                "rna_MaterialStrand_uv_layer_length",
                                "rna_MaterialStrand_uv_layer_set");
  // The value is a layer name, so it is kept out of animation.
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "UV Layer", "");
  RNA_def_property_update(prop, 0, material_recalc);
}

static void rna_def_material_sss(QuorvixRNA *root)
{
  // Where hard limits are -FLT_MAX to FLT_MAX, the trailing columns give the narrower interface
  // range: color is offered as 0 to 1 but may hold values outside it. Radius is different, with a
  // hard floor of 0.001 that keeps it above zero. The enabled flag lives in sss_flag, not in mode.
  static const SettingRow rows[] = {
      {'f', "back", "sss_back", PROP_NONE, 0, 10, 0, "Back"},
      {'c', "color", "sss_col", PROP_COLOR, -FLT_MAX, FLT_MAX, 0, "Color", 0, 1, 10},
      {'f', "color_factor", "sss_colfac", PROP_FACTOR, 0, 1, 0, "Color Factor"},
      {'b', "enabled", "sss_flag", 0, 0, 0, 0x1, "Enabled"},
      {'f', "error_tolerance", "sss_error", PROP_NONE, -FLT_MAX, FLT_MAX, 0, "Error Tolerance",
       0.0001, 10, 1},
      {'f', "front", "sss_front", PROP_NONE, 0, 2, 0, "Front"},
      {'f', "ior", "sss_ior", PROP_NONE, -FLT_MAX, FLT_MAX, 0, "IOR", 0.1, 2, 1},
      {'c', "radius", "sss_radius", int(PROP_COLOR) | int(PROP_UNIT_LENGTH), 0.001, FLT_MAX, 0,
       "Radius", 0.001, 10000, 1},
      {'f', "scale", "sss_scale", PROP_NONE, -FLT_MAX, FLT_MAX, 0, "Scale", 0.001, 1000, 1},
      {'f', "texture_factor", "sss_texfac", PROP_FACTOR, 0, 1, 0, "Texture Factor"},
  };
  def_settings(root, "MaterialSubsurfaceScattering", "Material", "Material Subsurface Scattering",
               "Diffuse subsurface scattering settings for a Material datablock", ROWS(rows),
               material_recalc);
}

static void rna_def_material_raytrace(QuorvixRNA *root)
{
  static const SettingRow mirror_rows[] = {
      {'i', "depth", "ray_depth", PROP_UNSIGNED, 0, 10, 0, "Depth"},
      {'f', "distance", "dist_mir", int(PROP_DISTANCE) | int(PROP_UNIT_LENGTH), 0, 10000, 0,
       "Maximum Distance"},
      {'b', "enabled", "mode", 0, 0, 0, 0x40000, "Enabled"},
      {'f', "fresnel", "fresnel_mir", PROP_NONE, 0, 5, 0, "Fresnel"},
      {'f', "fresnel_factor", "fresnel_mir_i", PROP_FACTOR, 0, 5, 0, "Fresnel Factor"},
      {'f', "gloss_anisotropic", "aniso_gloss_mir", PROP_FACTOR, 0, 1, 0, "Gloss Anisotropy"},
      {'f', "gloss_factor", "gloss_mir", PROP_FACTOR, 0, 1, 0, "Gloss Amount"},
      {'i', "gloss_samples", "samp_gloss_mir", PROP_NONE, 0, 1024, 0, "Gloss Samples"},
      {'f', "gloss_threshold", "adapt_thresh_mir", PROP_FACTOR, 0, 1, 0, "Gloss Threshold"},
      {'f', "reflect_factor", "ray_mirror", PROP_FACTOR, 0, 1, 0, "Reflectivity"},
  };
  StructRNA *srna = def_settings(
      root, "MaterialRaytraceMirror", "Material", "Material Raytrace Mirror",
      "Raytraced reflection settings for a Material datablock", ROWS(mirror_rows), material_recalc);
  // The list ends at the null identifier, not at the value 0, which is also the valid value of
  // FADE_TO_SKY.
  static const EnumPropertyItem fade_items[] = {
      {0, "FADE_TO_SKY", 0, "Sky", ""},
      {1, "FADE_TO_MATERIAL", 0, "Material", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "fade_to", "fadeto_mir", fade_items, "Fade-out Color", material_recalc);

  // Many identifiers repeat those of the mirror table but address other members, such as gloss_tra
  // instead of gloss_mir. They do not clash because each table goes into its own struct.
  static const SettingRow transparency_rows[] = {
      {'i', "depth", "ray_depth_tra", PROP_UNSIGNED, 0, 10, 0, "Depth"},
      {'f', "falloff", "tx_falloff", PROP_NONE, 0.1, 10, 0, "Falloff"},
      {'f', "filter", "filter", PROP_FACTOR, 0, 1, 0, "Filter"},
      {'f', "fresnel", "fresnel_tra", PROP_NONE, 0, 5, 0, "Fresnel"},
      {'f', "fresnel_factor", "fresnel_tra_i", PROP_FACTOR, 1, 5, 0, "Fresnel Factor"},
      {'f', "gloss_factor", "gloss_tra", PROP_FACTOR, 0, 1, 0, "Gloss Amount"},
      {'i', "gloss_samples", "samp_gloss_tra", PROP_NONE, 0, 1024, 0, "Gloss Samples"},
      {'f', "gloss_threshold", "adapt_thresh_tra", PROP_FACTOR, 0, 1, 0, "Gloss Threshold"},
      {'f', "ior", "ang", PROP_NONE, 1, 3, 0, "IOR"},
      {'f', "limit", "tx_limit", int(PROP_DISTANCE) | int(PROP_UNIT_LENGTH), 0, 100, 0, "Limit"},
  };
  def_settings(root, "MaterialRaytraceTransparency", "Material", "Material Raytrace Transparency",
               "Raytraced refraction settings for a Material datablock", ROWS(transparency_rows),
               material_recalc);
}

static void rna_def_material_volume(QuorvixRNA *root)
{
  static const SettingRow rows[] = {
      {'f', "asymmetry", "asymmetry", PROP_NONE, -1, 1, 0, "Asymmetry"},
      {'i', "cache_resolution", "precache_resolution", PROP_NONE, 0, 1024, 0, "Resolution"},
      {'f', "density", "density", PROP_FACTOR, 0, 1, 0, "Density"},
      {'f', "density_scale", "density_scale", PROP_NONE, 0, FLT_MAX, 0, "Density Scale", 0, 10, 1},
      {'f', "depth_cutoff", "depth_cutoff", PROP_NONE, 0, 1, 0, "Depth Cutoff"},
      {'f', "emission", "emission", PROP_NONE, 0, FLT_MAX, 0, "Emission", 0, 10, 1},
      {'b', "external_shadows", "shadeflag", 0, 0, 0, 0x1, "External Shadows"},
      {'b', "light_cache", "shadeflag", 0, 0, 0, 0x8, "Light Cache"},
      {'f', "ms_diffusion", "ms_diff", PROP_NONE, 0, FLT_MAX, 0, "Diffusion"},
      {'f', "ms_intensity", "ms_intensity", PROP_NONE, 0, FLT_MAX, 0, "Intensity"},
      {'f', "ms_spread", "ms_spread", PROP_NONE, 0, FLT_MAX, 0, "Spread", 0, 1, 1},
      {'f', "reflection", "reflection", PROP_NONE, 0, FLT_MAX, 0, "Reflection", 0, 100, 1},
      {'f', "scattering", "scattering", PROP_NONE, 0, FLT_MAX, 0, "Scattering", 0, 10, 1},
      {'f', "step_size", "stepsize", PROP_NONE, 0, FLT_MAX, 0, "Step Size", 0.001, 1, 1},
  };
  // Bound to VolumeSettings, so the members named in these tables belong to that record and not to
  // Material.
  StructRNA *srna = def_settings(root, "MaterialVolume", "VolumeSettings", "Material Volume",
                                 "Volume rendering settings for a Material datablock", ROWS(rows),
                                 material_recalc);
  // Kept apart from the rows above because def_settings applies one update callback to its whole
  // table, and these colors use material_redraw.
  static const SettingRow colors[] = {
      {'c', "emission_color", "emission_col", PROP_COLOR, -FLT_MAX, FLT_MAX, 0, "Emission Color", 0,
       1, 10},
      {'c', "reflection_color", "reflection_col", PROP_COLOR, -FLT_MAX, FLT_MAX, 0,
       "Reflection Color", 0, 1, 10},
      {'c', "transmission_color", "transmission_col", PROP_COLOR, -FLT_MAX, FLT_MAX, 0,
       "Transmission Color", 0, 1, 10},
  };
  for (const SettingRow &c : colors) {
    PropertyRNA *prop = rna_def_field_float(srna, c.identifier, c.subtype, c.field, float(c.min),
                                            float(c.max), c.ui_name, material_redraw);
    // Turns the float property into three components, so the member must hold three consecutive
    // floats.
    RNA_def_property_array(prop, 3);
    RNA_def_property_ui_range(prop, c.soft_min, c.soft_max, c.step, 3);
  }
  // List order and stored value differ on purpose of display: SHADOWED is 2 yet precedes SHADED,
  // which is 1. Reorder entries freely, but keep the numbers, since they are what shade_type
  // holds.
  static const EnumPropertyItem lighting_items[] = {
      {0, "SHADELESS", 0, "Shadeless", ""},
      {2, "SHADOWED", 0, "Shadowed", ""},
      {1, "SHADED", 0, "Shaded", ""},
      {3, "MULTIPLE_SCATTERING", 0, "Multiple Scattering", ""},
      {4, "SHADED_PLUS_MULTIPLE_SCATTERING", 0, "Shaded + Multiple Scattering", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem step_items[] = {
      {0, "RANDOMIZED", 0, "Randomized", ""},
      {1, "CONSTANT", 0, "Constant", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "lighting_mode", "shade_type", lighting_items, "Lighting Mode",
                     material_recalc);
  rna_def_field_enum(srna, "step_calculation", "stepsize_type", step_items, "Step Calculation",
                     material_recalc);
}

static void rna_def_material_physics(QuorvixRNA *root)
{
  static const SettingRow rows[] = {
      {'b', "align_to_normal", "dynamode", 0, 0, 0, 0x2, "Align to Normal"},
      {'f', "damp", "xyfrict", PROP_NONE, 0, 1, 0, "Damping"},
      {'f', "distance", "fhdist", PROP_NONE, 0, 20, 0, "Distance"},
      {'f', "elasticity", "reflect", PROP_NONE, 0, 1, 0, "Elasticity"},
      {'f', "force", "fh", PROP_NONE, 0, 1, 0, "Force"},
      {'f', "friction", "friction", PROP_NONE, 0, 100, 0, "Friction"},
  };
  // The null update means that the rows are defined without a notify callback, unlike the other
  // settings in this file.
  def_settings(root, "MaterialPhysics", "Material", "Material Physics",
               "Physics settings for a Material datablock", ROWS(rows), nullptr);
}

// Entry point of the definition branch. The six helpers register seven structs, as the raytrace
// one defines both mirror and transparency.
void RNA_def_material_settings(QuorvixRNA *root)
{
  rna_def_material_halo(root);
  rna_def_material_strand(root);
  rna_def_material_sss(root);
  rna_def_material_raytrace(root);
  rna_def_material_volume(root);
  rna_def_material_physics(root);
}

#endif
