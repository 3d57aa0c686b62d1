/* Lamp data blocks ("Lamp") shown by kind: point, sun (with its sky settings), spot, hemi and
 * area lamps. */
#include "notifier_codes.h"
#include "rna_internal.h"
#include "rna_shading_intern.h"

#include "lamp_types.h"

#include <cfloat>

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"

#include "QKE_depsgraph.h"
#include "QKE_texture.h"

#include "texture_types.h"

// Exposes one Lamp record through several RNA structs: a base, five kinds chosen by the record's
// type, and a sky view onto the same memory. The code has two halves that are never compiled
// together. The runtime half supplies accessors, refinement and notifiers; the other half builds
// the property definitions and refers to those functions by string, so renaming a function means
// changing its string as well. A property access goes to the bound Lamp field or to a named
// accessor, and after a write the redraw and sky callbacks tag the owning ID and queue a notifier.
static Lamp *rna_lamp(PointerRNA *ptr)
{
  // The cast is unchecked, so the pointer's data must be a Lamp. That also holds for a
  // LampSkySettings pointer, whose data is the lamp itself.
  return static_cast<Lamp *>(ptr->data);
}

// Picks the most specific struct for a lamp from its stored type, so that generic code sees the
// properties of that kind.
static StructRNA *rna_lamp_refine(PointerRNA *ptr)
{
  // Indexed by Lamp.type, so the order has to match the values in type_items: type 2 gives
  // "SpotLamp", type 4 gives "AreaLamp".
  static const char *const kinds[] = {"PointLamp", "SunLamp", "SpotLamp", "HemiLamp", "AreaLamp"};
  const int type = rna_lamp(ptr)->type;
  // A type outside 0 to 4 would read past the table, so it falls back to the base struct, which
  // carries just the common properties.
  return RNA_struct_find((type >= 0 && type <= 4) ? kinds[type] : "Lamp");
}

// Used for settings that alter how the lamp is drawn. It works from owner_id rather than data, so
// the tag and the notifier both reach the data block that owns the edited pointer.
static void rna_lamp_redraw_notify(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  DAG_tag_id_and_flush(ptr->owner_id, 0);
  rna_notifier_add_global(NOTIFY_LAMP | NDATA_LIGHTING_DRAW, ptr->owner_id);
}

// The same tagging as for a redraw, but with the NDATA_SKY subtype, so listeners can tell sky
// changes from other lamp changes.
static void rna_lamp_sky_notify(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  DAG_tag_id_and_flush(ptr->owner_id, 0);
  rna_notifier_add_global(NOTIFY_LAMP | NDATA_SKY, ptr->owner_id);
}

// The lamp stores the cone angle in degrees while the property is a PROP_ANGLE in radians. A
// stored 45 reads as about 0.7854. The product is formed in higher precision and narrowed to float
// once, at the end.
static float rna_spot_size_read(PointerRNA *ptr)
{
  return float(double(rna_lamp(ptr)->spotsize) * 0.017453292519943295L);
}

// Inverse of rna_spot_size_read: a value of about 1.5708 radians is stored as 90. Both conversions
// must change together, or reading back a written angle gives a different one.
static void rna_spot_size_write(PointerRNA *ptr, float value)
{
  rna_lamp(ptr)->spotsize = float(double(value) * 57.29577951308232);
}

// No Lamp field is bound to this property; the texture is looked up through the active slot on
// each read. The result is derived from the lamp's pointer, which ties it to the lamp as its
// parent.
static PointerRNA rna_Lamp_active_texture_get(PointerRNA *ptr)
{
  Tex *tex = QKE_lamp_active_slot_texture(rna_lamp(ptr));
  return rna_pointer_derive_child(ptr, RNA_struct_find("Texture"), tex);
}

static void rna_Lamp_active_texture_set(PointerRNA *ptr, PointerRNA value)
{
  QKE_lamp_active_slot_texture_set(rna_lamp(ptr), static_cast<Tex *>(value.data));
}

// Returns the lamp's own data under another struct type. No separate sky record exists, so writes
// through the result change the Lamp directly.
static PointerRNA rna_SunLamp_sky_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, RNA_struct_find("LampSkySettings"), ptr->data);
}

#else

#include "rna_define_fields.h"

static const char *const R = "rna_lamp_recalc_notify";
// Update callbacks are attached by name. This one selects rna_lamp_redraw_notify from the runtime
// half.
static const char *const D = "rna_lamp_redraw_notify";

// The numbers are what falloff_type stores in the lamp, so rows may be reordered but not
// renumbered without changing what existing data means. The row with a null identifier ends the
// list.
static const EnumPropertyItem falloff_items[] = {
    {0, "CONSTANT", 0, "Constant", ""},
    {1, "INVERSE_LINEAR", 0, "Inverse Linear", ""},
    {2, "INVERSE_SQUARE", 0, "Inverse Square", ""},
    {3, "CUSTOM_CURVE", 0, "Custom Curve", ""},
    {4, "LINEAR_QUADRATIC_WEIGHTED", 0, "Lin/Quad Weighted", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Shared setup for a lamp kind. The base name "Lamp" gives it the common properties, so that
// struct has to be defined first.
static StructRNA *def_kind(QuorvixRNA *root, const char *identifier, const char *ui_name,
                           const char *description)
{
  StructRNA *srna = RNA_def_struct(root, identifier, "Lamp");
  // The kind's identifier, such as "PointLamp", is not the name of a stored record, so the struct
  // is bound to Lamp explicitly; the field names in later property definitions are looked up
  // there.
  RNA_def_struct_sdna(srna, "Lamp");
  RNA_def_struct_ui_text_set(srna, ui_name, description);
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);
  RNA_def_struct_refine_func(srna, "rna_lamp_refine");
  return srna;
}

// Adds the shadow settings to one kind. The spot flag adds buffer shadows to the method list; the
// area flag drops the single sample count and adds the jittered sampling method.
static void def_shadow(StructRNA *srna, bool spot, bool area)
{
  const int length = int(PROP_DISTANCE) | int(PROP_UNIT_LENGTH);
  // Several booleans here and below are single bits of the same mode field, which also holds the
  // shadow method. A new setting needs a bit that none of them uses.
  static const SettingRow rows[] = {
      {'b', "only_shadow", "mode", 0, 0, 0, 0x20, "Only Shadow"},
      {'f', "shadow_adaptive_threshold", "adapt_thresh", PROP_NONE, 0, 1, 0,
       "Shadow Adaptive Threshold"},
      {'c', "shadow_color", "shdwr", PROP_COLOR, -FLT_MAX, FLT_MAX, 0, "Shadow Color", 0, 1, 10},
      {'b', "shadow_layer", "mode", 0, 0, 0, 0x8000, "Shadow Layer"},
      {'f', "shadow_soft_size", "area_size", length, -FLT_MAX, FLT_MAX, 0, "Shadow Soft Size", 0,
       100, 0.1},
  };
  rna_def_field_rows(srna, ROWS(rows), R);
  // Area lamps get shadow_ray_samples_x on this same ray_samp field, plus a separate Y count, so
  // defining the single count for them would expose one field twice.
  if (!area) {
    rna_def_field_int(srna, "shadow_ray_samples", PROP_NONE, "ray_samp", 1, 64,
                      "Shadow Ray Samples X", R);
  }
  static const EnumPropertyItem method_items[] = {
      {0, "NOSHADOW", 0, "No Shadow", ""},
      {8192, "RAY_SHADOW", 0, "Ray Shadow", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem spot_method_items[] = {
      {0, "NOSHADOW", 0, "No Shadow", ""},
      {1, "BUFFER_SHADOW", 0, "Buffer Shadow", ""},
      {8192, "RAY_SHADOW", 0, "Ray Shadow", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The method occupies bits 1 and 8192 (0x2000) of mode, next to unrelated flags. It is therefore
  // bound as a bit flag: a plain enum would take the whole field as its value, and a lamp with ray
  // shadow and negative (0x2000 | 0x10) would match no item.
  PropertyRNA *prop = RNA_def_property(srna, "shadow_method", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "mode");
  // BUFFER_SHADOW is offered to spot lamps alone, which are also the one kind given the
  // shadow_buffer settings.
  RNA_def_property_enum_items(prop, spot ? spot_method_items : method_items);
  RNA_def_property_ui_text_set(prop, "Shadow Method", "");
  RNA_def_property_update(prop, 0, D);

  static const EnumPropertyItem sampling_items[] = {
      {1, "ADAPTIVE_QMC", 0, "Adaptive QMC", ""},
      {2, "CONSTANT_QMC", 0, "Constant QMC", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem area_sampling_items[] = {
      {1, "ADAPTIVE_QMC", 0, "Adaptive QMC", ""},
      {2, "CONSTANT_QMC", 0, "Constant QMC", ""},
      {0, "CONSTANT_JITTERED", 0, "Constant Jittered", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = rna_def_field_enum(srna, "shadow_ray_sampling_method", "ray_samp_method",
                            area ? area_sampling_items : sampling_items,
                            "Shadow Ray Sampling Method", R);
  // The default is a stored value, not a row position: 1 is ADAPTIVE_QMC in both lists, whereas 0
  // exists just in the area list.
  RNA_def_property_enum_default(prop, 1);
}

// Adds distance falloff settings; point and spot lamps call this, the other kinds do not. Changing
// the curve or the type goes through R, while the attenuation factors and the sphere flag go
// through D.
static void def_falloff(StructRNA *srna)
{
  PropertyRNA *prop =
      rna_def_field_pointer(srna, "falloff_curve", "curfalloff", "CurveMapping", "Falloff Curve");
  RNA_def_property_update(prop, 0, R);
  rna_def_field_enum(srna, "falloff_type", "falloff_type", falloff_items, "Falloff Type", R);
  static const SettingRow rows[] = {
      {'f', "linear_attenuation", "att1", PROP_NONE, 0, 1, 0, "Linear Attenuation"},
      {'f', "quadratic_attenuation", "att2", PROP_NONE, 0, 1, 0, "Quadratic Attenuation"},
      {'b', "sphere", "mode", 0, 0, 0, 0x40, "Sphere"},
  };
  rna_def_field_rows(srna, ROWS(rows), D);
}

// Defines the base struct with everything the kinds have in common. Properties that apply to some
// kinds belong in rna_def_lamp_kinds instead.
static void rna_def_lamp(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Lamp", "ID");
  RNA_def_struct_ui_text_set(srna, "Lamp", "Lamp datablock for lighting a scene");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);
  RNA_def_struct_refine_func(srna, "rna_lamp_refine");

  PropertyRNA *prop =
      rna_def_field_pointer(srna, "active_texture", nullptr, "Texture", "Active Texture");
  // The null field name above means there is no member to read, so both accessors are required for
  // this pointer to work.
  RNA_def_property_pointer_funcs(prop, "rna_Lamp_active_texture_get", "rna_Lamp_active_texture_set",
                                 nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, 0, R);
  rna_def_field_pointer(srna, "animation_data", "adt", "AnimData", "Animation Data");

  static const SettingRow r_rows[] = {
      {'i', "active_texture_index", "texact", PROP_UNSIGNED, 0, 17, 0, "Active Texture Index"},
      {'b', "layer", "mode", 0, 0, 0, 0x4, "Layer"},
      {'b', "negative", "mode", 0, 0, 0, 0x10, "Negative"},
  };
  rna_def_field_rows(srna, ROWS(r_rows), R);
  prop = RNA_def_property(srna, "diffuse", PROP_BOOLEAN, PROP_NONE);
  // The stored bit means "off", so the property shows its inverse. With mode 0x800, diffuse reads
  // false and specular, whose bit is 0x1000, reads true; a mode of 0 leaves both on.
  RNA_def_property_boolean_negative_sdna(prop, nullptr, "mode", 0x800);
  RNA_def_property_ui_text_set(prop, "Diffuse", "");
  RNA_def_property_update(prop, 0, R);
  prop = RNA_def_property(srna, "specular", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_negative_sdna(prop, nullptr, "mode", 0x1000);
  RNA_def_property_ui_text_set(prop, "Specular", "");
  RNA_def_property_update(prop, 0, R);

  const int length = int(PROP_DISTANCE) | int(PROP_UNIT_LENGTH);
  static const SettingRow d_rows[] = {
      {'c', "color", "r", PROP_COLOR, -FLT_MAX, FLT_MAX, 0, "Color", 0, 1, 10},
      {'f', "distance", "dist", length, 0, 2147483648.0, 0, "Distance", 0, 1000, 1},
      {'f', "energy", "energy", PROP_NONE, -FLT_MAX, FLT_MAX, 0, "Energy", 0, 10, 1},
  };
  rna_def_field_rows(srna, ROWS(d_rows), D);

  prop = RNA_def_property(srna, "texture_slots", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "mtex", "");
  RNA_def_property_struct_type(prop, "LampTextureSlot");
  RNA_def_property_ui_text_set(prop, "Textures", "");

  // These values index the table in rna_lamp_refine. A new kind needs a row here, a name there, a
  // wider range check and a struct from def_kind.
  static const EnumPropertyItem type_items[] = {
      {0, "POINT", 0, "Point", ""}, {1, "SUN", 0, "Sun", ""},   {2, "SPOT", 0, "Spot", ""},
      {3, "HEMI", 0, "Hemi", ""},   {4, "AREA", 0, "Area", ""}, {0, nullptr, 0, nullptr, nullptr},
  };
  // Writing the type changes which struct rna_lamp_refine returns. A pointer that was refined
  // earlier still carries its old struct until it is refined again.
  rna_def_field_enum(srna, "type", "type", type_items, "Type", D);
}

// Builds the five kinds by combining the shared helpers with settings of their own. The hemi lamp
// receives neither shadow nor falloff settings.
static void rna_def_lamp_kinds(QuorvixRNA *root)
{
  const int length = int(PROP_DISTANCE) | int(PROP_UNIT_LENGTH);
  StructRNA *srna = def_kind(root, "PointLamp", "Point Lamp", "Omnidirectional point lamp");
  def_shadow(srna, false, false);
  def_falloff(srna);

  srna = def_kind(root, "SunLamp", "Sun Lamp", "Constant direction parallel ray lamp");
  def_shadow(srna, false, false);
  // The pointer names LampSkySettings before that struct is defined, which relies on the type
  // being held by name until all definitions are complete.
  PropertyRNA *prop = rna_def_field_pointer(srna, "sky", nullptr, "LampSkySettings", "Sky");
  RNA_def_property_pointer_funcs(prop, "rna_SunLamp_sky_get", nullptr, nullptr);
  // The getter hands back the lamp's own data, so a valid sun lamp has a sky to show and the
  // pointer can be declared as never none.
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);

  def_kind(root, "HemiLamp", "Hemi Lamp", "180 degree constant lamp");

  srna = def_kind(root, "AreaLamp", "Area Lamp", "Directional area lamp");
  def_shadow(srna, false, true);
  // Dither, jitter and umbra are separate bits of ray_samp_type and can be combined: a value of
  // 0xA means umbra and jitter.
  static const SettingRow area_r[] = {
      {'b', "dither", "ray_samp_type", 0, 0, 0, 0x4, "Dither"},
      {'b', "jitter", "ray_samp_type", 0, 0, 0, 0x8, "Jitter"},
      {'i', "shadow_ray_samples_x", "ray_samp", PROP_NONE, 1, 64, 0, "Shadow Ray Samples"},
      {'i', "shadow_ray_samples_y", "ray_sampy", PROP_NONE, 1, 64, 0, "Shadow Ray Samples Y"},
      {'b', "umbra", "ray_samp_type", 0, 0, 0, 0x2, "Umbra"},
  };
  rna_def_field_rows(srna, ROWS(area_r), R);
  // Here size uses area_size, the field that def_shadow already exposes as shadow_soft_size. On an
  // area lamp the two properties are one value under two names.
  static const SettingRow area_d[] = {
      {'f', "gamma", "k", PROP_NONE, -FLT_MAX, FLT_MAX, 0, "Gamma", 0.001, 2, 0.1},
      {'f', "size", "area_size", length, -FLT_MAX, FLT_MAX, 0, "Size", 0, 100, 0.1},
      {'f', "size_y", "area_sizey", length, -FLT_MAX, FLT_MAX, 0, "Size Y", 0, 100, 0.1},
  };
  rna_def_field_rows(srna, ROWS(area_d), D);
  static const EnumPropertyItem shape_items[] = {
      {0, "SQUARE", 0, "Square", ""},
      {1, "RECTANGLE", 0, "Rectangle", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "shape", "area_shape", shape_items, "Shape", D);

  srna = def_kind(root, "SpotLamp", "Spot Lamp", "Directional cone lamp");
  def_shadow(srna, true, false);
  def_falloff(srna);
  static const SettingRow spot_r[] = {
      {'f', "compression_threshold", "compressthresh", PROP_NONE, 0, 1, 0, "Compress"},
      {'b', "halo", "mode", 0, 0, 0, 0x2, "Halo"},
      {'f', "halo_intensity", "haint", PROP_NONE, -FLT_MAX, FLT_MAX, 0, "Halo Intensity", 0, 5,
       0.1},
      {'i', "halo_step", "shadhalostep", PROP_NONE, 0, 12, 0, "Halo Step"},
      {'f', "shadow_buffer_bias", "bias", PROP_NONE, 0.001, 5, 0, "Shadow Buffer Bias"},
      {'i', "shadow_buffer_samples", "samp", PROP_NONE, 1, 16, 0, "Samples"},
      {'i', "shadow_buffer_size", "bufsize", PROP_NONE, 512, 10240, 0, "Shadow Buffer Size"},
      {'f', "shadow_buffer_soft", "soft", PROP_NONE, 0, 100, 0, "Shadow Buffer Soft"},
  };
  rna_def_field_rows(srna, ROWS(spot_r), R);
  // The clip flags share bufflag as bits 0x1 and 0x2, so a value of 3 turns on both automatic clip
  // ends. They are independent of the cone and square flags, which live in mode.
  static const SettingRow spot_d[] = {
      {'b', "auto_clip_end", "bufflag", 0, 0, 0, 0x2, "Autoclip End"},
      {'b', "auto_clip_start", "bufflag", 0, 0, 0, 0x1, "Autoclip Start"},
      {'f', "shadow_buffer_clip_end", "clipend", length, 0, 9999, 0, "Shadow Buffer Clip End"},
      {'f', "shadow_buffer_clip_start", "clipsta", length, 0, 9999, 0, "Shadow Buffer Clip Start"},
      {'b', "show_cone", "mode", 0, 0, 0, 0x20000, "Show Cone"},
      {'f', "spot_blend", "spotblend", PROP_NONE, 0, 1, 0, "Spot Blend"},
      {'b', "square", "mode", 0, 0, 0, 0x80, "Square"},
  };
  rna_def_field_rows(srna, ROWS(spot_d), D);
  // The limits are in radians because they apply to the property's value, not to the stored one:
  // 0.01745 to 3.14159 corresponds to 1 to 180 degrees in spotsize.
  prop = rna_def_field_float(srna, "spot_size", PROP_ANGLE, "spotsize", 0.017453292f, 3.1415927f,
                             "Spot Size", D);
  RNA_def_property_float_funcs(prop, "rna_spot_size_read", "rna_spot_size_write", nullptr);

  // Rows are in display order, not numeric order: HALFWAY is listed second but stores 2, and
  // IRREGULAR stores 1.
  static const EnumPropertyItem buffer_items[] = {
      {0, "REGULAR", 0, "Classical", ""},   {2, "HALFWAY", 0, "Classic-Halfway", ""},
      {1, "IRREGULAR", 0, "Irregular", ""}, {3, "DEEP", 0, "Deep", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem filter_items[] = {
      {0, "BOX", 0, "Box", ""},
      {1, "TENT", 0, "Tent", ""},
      {2, "GAUSS", 0, "Gauss", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The stored value is the buffer count itself, so just 1, 4 and 9 are valid. Zero is no item
  // here, hence the explicit default of 1 below.
  static const EnumPropertyItem buffers_items[] = {
      {1, "BUFFERS_1", 0, "1", ""},
      {4, "BUFFERS_4", 0, "4", ""},
      {9, "BUFFERS_9", 0, "9", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "shadow_buffer_type", "buftype", buffer_items, "Shadow Buffer Type", R);
  rna_def_field_enum(srna, "shadow_filter_type", "filtertype", filter_items, "Shadow Filter Type",
                     R);
  prop = rna_def_field_enum(srna, "shadow_sample_buffers", "buffers", buffers_items,
                            "Shadow Sample Buffers", R);
  RNA_def_property_enum_default(prop, 1);
}

// Describes the sky fields of a sun lamp as a struct of their own, although they are plain Lamp
// members. It has no ID flags, since it is a view inside a data block and not a block itself.
static void rna_def_lamp_sky(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "LampSkySettings", nullptr);
  // Binding to Lamp is what makes rna_SunLamp_sky_get valid: the field names below are resolved
  // against the very record it returns.
  RNA_def_struct_sdna(srna, "Lamp");
  RNA_def_struct_nested(root, srna, "SunLamp");
  RNA_def_struct_ui_text_set(srna, "Lamp Sky Settings", "Sky related settings for a sun lamp");
  const char *sky = "rna_lamp_sky_notify";
  // Atmosphere and sky are independent bits of sun_effect_type: 1 is sky alone, 2 atmosphere
  // alone, 3 both. The other rows are numeric settings with hard limits.
  static const SettingRow rows[] = {
      {'f', "atmosphere_distance_factor", "atm_distance_factor", PROP_NONE, 0, 500, 0,
       "Atmosphere Distance Factor"},
      {'f', "atmosphere_extinction", "atm_extinction_factor", PROP_NONE, 0, 1, 0,
       "Atmosphere Extinction"},
      {'f', "atmosphere_inscattering", "atm_inscattering_factor", PROP_NONE, 0, 1, 0,
       "Atmosphere Inscatter"},
      {'f', "atmosphere_turbidity", "atm_turbidity", PROP_NONE, 1, 30, 0, "Atmosphere Turbidity"},
      {'f', "backscattered_light", "backscattered_light", PROP_NONE, -1, 1, 0,
       "Backscattered Light"},
      {'f', "horizon_brightness", "horizon_brightness", PROP_NONE, 0, 20, 0, "Horizon Brightness"},
      {'f', "sky_blend", "skyblendfac", PROP_NONE, 0, 2, 0, "Sky Blend"},
      {'f', "sky_exposure", "sky_exposure", PROP_NONE, 0, 20, 0, "Sky Exposure"},
      {'f', "spread", "spread", PROP_NONE, 0, 10, 0, "Horizon Spread"},
      {'f', "sun_brightness", "sun_brightness", PROP_NONE, 0, 10, 0, "Sun Brightness"},
      {'f', "sun_intensity", "sun_intensity", PROP_NONE, 0, 10, 0, "Sun Intensity"},
      {'f', "sun_size", "sun_size", PROP_NONE, 0, 10, 0, "Sun Size"},
      {'b', "use_atmosphere", "sun_effect_type", 0, 0, 0, 0x2, "Atmosphere"},
      {'b', "use_sky", "sun_effect_type", 0, 0, 0, 0x1, "Sky"},
  };
  rna_def_field_rows(srna, ROWS(rows), sky);
  static const EnumPropertyItem blend_items[] = {
      RNA_BLEND_ITEMS_MIX_TO_COLOR
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem space_items[] = {
      {0, "SMPTE", 0, "SMPTE", ""},
      {1, "REC709", 0, "REC709", ""},
      {2, "CIE", 0, "CIE", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "sky_blend_type", "skyblendtype", blend_items, "Sky Blend Mode", sky);
  rna_def_field_enum(srna, "sky_color_space", "sky_colorspace", space_items, "Sky Color Space",
                     sky);
}

void RNA_def_lamp(QuorvixRNA *root)
{
  // The order matters: the kinds derive from "Lamp", and the sky struct is nested in "SunLamp", so
  // each step uses a struct defined by the one before.
  rna_def_lamp(root);
  rna_def_lamp_kinds(root);
  rna_def_lamp_sky(root);
}

#endif
