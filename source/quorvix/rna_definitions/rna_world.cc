/* World data blocks ("World") and the views of their lighting, mist and stars settings. */
#include "notifier_codes.h"
#include "rna_internal.h"
#include "rna_shading_intern.h"

#include "world_types.h"

#include <cfloat>
#include <climits>

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"

#include "QKE_depsgraph.h"
#include "QKE_texture.h"

#include "texture_types.h"

// Exposes a World to the RNA system, and is compiled in one of two ways depending on RNA_RUNTIME.
// With it, the file supplies the callbacks that run when properties are read or changed; without
// it, it registers the structs, their properties and the names of those callbacks. Lighting, mist
// and stars are separate RNA types laid over the same World data, so a write through a view
// changes the World itself. The two halves are joined only by callback names held in strings, so
// renaming a function means changing its string too.
static void rna_world_mist_stars_notify(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  DAG_tag_id_and_flush(ptr->owner_id, 0);
  rna_notifier_add_global(NOTIFY_WORLD | NDATA_WORLD_DRAW, ptr->owner_id);
}

// Wraps the texture found for the active slot in a pointer of RNA type Texture, derived from the
// incoming pointer. The cast is unchecked, so ptr must refer to a World.
static PointerRNA rna_World_active_texture_get(PointerRNA *ptr)
{
  Tex *tex = QKE_world_active_slot_texture(static_cast<World *>(ptr->data));
  return rna_pointer_derive_child(ptr, RNA_struct_find("Texture"), tex);
}

static void rna_World_active_texture_set(PointerRNA *ptr, PointerRNA value)
{
  QKE_world_active_slot_texture_set(static_cast<World *>(ptr->data),
                                    static_cast<Tex *>(value.data));
}

// Builds a lighting, mist or stars pointer by changing only the RNA type: ptr->data is passed on
// unchanged, with no allocation or copy. The result is therefore valid only as long as the World
// is, and type must be the exact name of a registered struct.
static PointerRNA rna_world_view(PointerRNA *ptr, const char *type)
{
  return rna_pointer_derive_child(ptr, RNA_struct_find(type), ptr->data);
}
static PointerRNA rna_World_lighting_get(PointerRNA *ptr)
{
  return rna_world_view(ptr, "WorldLighting");
}
static PointerRNA rna_World_mist_get(PointerRNA *ptr)
{
  return rna_world_view(ptr, "WorldMistSettings");
}
static PointerRNA rna_World_stars_get(PointerRNA *ptr)
{
  return rna_world_view(ptr, "WorldStarsSettings");
}

#else

#include "rna_define_fields.h"

// Callbacks are given by name because the functions themselves are not compiled in this branch.
// The compiler cannot catch a misspelling here.
static const char *const recalc = "rna_world_recalc_notify";
static const char *const mist_update = "rna_world_mist_stars_notify";

// Registers a struct whose fields are looked up in World, so a row such as "misthi" refers to a
// World member although its RNA struct is WorldMistSettings. World is also named as the enclosing
// struct, which is why it is registered before the views.
static StructRNA *def_view(QuorvixRNA *root, const char *identifier, const char *ui_name,
                           const char *description)
{
  StructRNA *srna = RNA_def_struct(root, identifier, nullptr);
  RNA_def_struct_sdna(srna, "World");
  RNA_def_struct_nested(root, srna, "World");
  RNA_def_struct_ui_text_set(srna, ui_name, description);
  return srna;
}

static void rna_def_world_lighting(QuorvixRNA *root)
{
  StructRNA *srna = def_view(root, "WorldLighting", "Lighting", "Lighting for a World datablock");
  // The casts let subtype and unit be combined as plain integers, giving one value for the row's
  // type column.
  const int length = int(PROP_DISTANCE) | int(PROP_UNIT_LENGTH);
  // The numbers before the label are the lower limit, upper limit and bit mask; a second pair
  // after the label gives another range, so ao_factor accepts 0 to 2147483648 but has 0 to 1 as
  // its second range. Boolean rows leave the limits at 0 and select one bit of a shared field. The
  // mode field is also used by the mist (0x1) and stars (0x2) tables, so a new flag needs a bit
  // free in all of them: 0x53 means mist, stars, environment lighting and ambient occlusion are
  // on.
  static const SettingRow rows[] = {
      {'f', "adapt_to_speed", "ao_adapt_speed_fac", PROP_NONE, 0, 1, 0, "Adapt To Speed"},
      {'f', "ao_factor", "aoenergy", PROP_FACTOR, 0, 2147483648.0, 0, "Factor", 0, 1, 0.1, 2},
      {'f', "bias", "aobias", PROP_NONE, 0, 0.5, 0, "Bias"},
      {'f', "correction", "ao_approx_correction", PROP_NONE, 0, 1, 0, "Correction", 0, 1, 0.1, 2},
      {'f', "distance", "aodist", length, -FLT_MAX, FLT_MAX, 0, "Distance", -10000, 10000, 10},
      {'f', "environment_energy", "ao_env_energy", PROP_NONE, -FLT_MAX, FLT_MAX, 0,
       "Environment Energy", 0, FLT_MAX, 0.1, 2},
      {'f', "error_tolerance", "ao_approx_error", PROP_NONE, 0.0001, 10, 0, "Error Tolerance"},
      {'b', "falloff", "aomode", 0, 0, 0, 0x1, "Falloff"},
      {'f', "falloff_strength", "aodistfac", PROP_NONE, -FLT_MAX, FLT_MAX, 0, "Strength", -10000,
       10000, 10},
      {'i', "indirect_bounces", "ao_indirect_bounces", PROP_UNSIGNED, 1, SHRT_MAX, 0, "Bounces"},
      {'f', "indirect_factor", "ao_indirect_energy", PROP_FACTOR, 0, 2147483648.0, 0,
       "Indirect Factor", 0, 1, 0.1, 2},
      {'i', "passes", "ao_approx_passes", PROP_NONE, 0, 10, 0, "Passes"},
      {'b', "pixel_cache", "aomode", 0, 0, 0, 0x4, "Pixel Cache"},
      {'i', "samples", "aosamp", PROP_NONE, 1, 32, 0, "Samples"},
      {'f', "threshold", "ao_adapt_thresh", PROP_NONE, 0, 1, 0, "Threshold"},
      {'b', "use_ambient_occlusion", "mode", 0, 0, 0, 0x40, "Use Ambient Occlusion"},
      {'b', "use_environment_lighting", "mode", 0, 0, 0, 0x10, "Use Environment Lighting"},
      {'b', "use_indirect_lighting", "mode", 0, 0, 0, 0x80, "Use Indirect Lighting"},
  };
  rna_def_field_rows(srna, ROWS(rows), recalc);

  // The first number is the value stored in aomix, so reordering entries is harmless but
  // renumbering changes the meaning of existing data. The list ends at the null identifier, not at
  // value 0, which ADD uses.
  static const EnumPropertyItem blend_items[] = {
      {3, "MULTIPLY", 0, "Multiply", ""},
      {0, "ADD", 0, "Add", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem color_items[] = {
      {0, "PLAIN", 0, "White", ""},
      {1, "SKY_COLOR", 0, "Sky Color", ""},
      {2, "SKY_TEXTURE", 0, "Sky Texture", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem gather_items[] = {
      {0, "RAYTRACE", 0, "Raytrace", ""},
      {1, "APPROXIMATE", 0, "Approximate", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem sample_items[] = {
      {0, "CONSTANT_JITTERED", 0, "Constant Jittered", ""},
      {1, "ADAPTIVE_QMC", 0, "Adaptive QMC", ""},
      {2, "CONSTANT_QMC", 0, "Constant QMC", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "ao_blend_mode", "aomix", blend_items, "Blend Mode", recalc);
  rna_def_field_enum(srna, "environment_color", "aocolor", color_items, "Environment Color",
                     recalc);
  rna_def_field_enum(srna, "gather_method", "ao_gather_method", gather_items, "Gather Method",
                     recalc);
  rna_def_field_enum(srna, "sample_method", "ao_samp_method", sample_items, "Sample Method",
                     recalc);
}

static void rna_def_world_mist_stars(QuorvixRNA *root)
{
  const int length = int(PROP_DISTANCE) | int(PROP_UNIT_LENGTH);
  StructRNA *srna =
      def_view(root, "WorldMistSettings", "World Mist", "Mist settings for a World data-block");
  static const SettingRow mist_rows[] = {
      {'f', "height", "misthi", length, 0, 100, 0, "Height"},
      {'f', "intensity", "misi", PROP_NONE, 0, 1, 0, "Intensity"},
  };
  rna_def_field_rows(srna, ROWS(mist_rows), recalc);
  // Kept apart from the previous table because a whole table shares one update callback. These
  // rows use the one that tags the World and sends a world draw notifier.
  static const SettingRow mist_update_rows[] = {
      {'f', "depth", "mistdist", length, 0, FLT_MAX, 0, "Depth", 0, 10000, 10, 2},
      {'f', "start", "miststa", length, 0, FLT_MAX, 0, "Start", 0, 10000, 10, 2},
      {'b', "use_mist", "mode", 0, 0, 0, 0x1, "Use Mist"},
  };
  rna_def_field_rows(srna, ROWS(mist_update_rows), mist_update);
  static const EnumPropertyItem falloff_items[] = {
      {0, "QUADRATIC", 0, "Quadratic", ""},
      {1, "LINEAR", 0, "Linear", ""},
      {2, "INVERSE_QUADRATIC", 0, "Inverse Quadratic", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "falloff", "mistype", falloff_items, "Falloff", recalc);

  // From here srna refers to the stars struct, so mist properties must be registered above this
  // point.
  srna =
      def_view(root, "WorldStarsSettings", "World Stars", "Stars setting for a World data-block");
  static const SettingRow star_rows[] = {
      {'f', "color_randomization", "starcolnoise", PROP_NONE, 0, 1, 0, "Color Randomization"},
      {'f', "min_distance", "starmindist", length, 0, 1000, 0, "Minimum Distance"},
      {'f', "size", "starsize", PROP_NONE, 0, 10, 0, "Size"},
  };
  rna_def_field_rows(srna, ROWS(star_rows), recalc);
  static const SettingRow star_update_rows[] = {
      {'f', "average_separation", "stardist", PROP_NONE, 2, 1000, 0, "Average Separation"},
      {'b', "use_stars", "mode", 0, 0, 0, 0x2, "Use Stars"},
  };
  rna_def_field_rows(srna, ROWS(star_update_rows), mist_update);
}

static void rna_def_world(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "World", "ID");
  RNA_def_struct_ui_text_set(
      srna, "World", "World datablock describing the environment and ambient lighting of a scene");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);

  // No World field is named, since the value comes from the accessor pair set below.
  PropertyRNA *prop =
      rna_def_field_pointer(srna, "active_texture", nullptr, "Texture", "Active Texture");
  RNA_def_property_pointer_funcs(prop, "rna_World_active_texture_get",
                                 "rna_World_active_texture_set", nullptr);
  // Makes the pointer assignable, to match its setter; the view pointers further down have
  // neither.
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, 0, recalc);

  // The three sky options are separate bits of skytype and can be combined: 0x5 is blend plus
  // paper without real sky.
  static const SettingRow rows[] = {
      {'i', "active_texture_index", "texact", PROP_UNSIGNED, 0, 17, 0, "Active Texture Index"},
      {'c', "ambient_color", "ambr", PROP_COLOR, -FLT_MAX, FLT_MAX, 0, "Ambient Color", 0, 1, 10},
      {'b', "blend_sky", "skytype", 0, 0, 0, 0x1, "Blend Sky"},
      {'f', "exposure", "exp", PROP_NONE, 0, 1, 0, "Exposure"},
      {'c', "horizon_color", "horr", PROP_COLOR, -FLT_MAX, FLT_MAX, 0, "Horizon Color", 0, 1, 10},
      {'b', "paper_sky", "skytype", 0, 0, 0, 0x4, "Paper Sky"},
      {'f', "range", "range", PROP_NONE, 0.2, 5, 0, "Range"},
      {'b', "real_sky", "skytype", 0, 0, 0, 0x2, "Real Sky"},
      {'c', "zenith_color", "zenr", PROP_COLOR, -FLT_MAX, FLT_MAX, 0, "Zenith Color", 0, 1, 10},
  };
  rna_def_field_rows(srna, ROWS(rows), recalc);
  rna_def_field_pointer(srna, "animation_data", "adt", "AnimData", "Animation Data");

  const char *views[][3] = {{"lighting", "WorldLighting", "Lighting"},
                            {"mist", "WorldMistSettings", "Mist"},
                            {"stars", "WorldStarsSettings", "Stars"}};
  // Matched to views by index, so both arrays must keep the same order. At i = 1, "mist" has type
  // WorldMistSettings and gets rna_World_mist_get; a swapped getter would return a pointer of the
  // wrong type. A fourth view needs an entry in both arrays and a higher loop bound.
  const char *getters[] = {"rna_World_lighting_get", "rna_World_mist_get", "rna_World_stars_get"};
  for (int i = 0; i < 3; i++) {
    prop = rna_def_field_pointer(srna, views[i][0], nullptr, views[i][1], views[i][2]);
    RNA_def_property_pointer_funcs(prop, getters[i], nullptr, nullptr);
    // A view points at the World's own data, so it exists whenever the World does and is never
    // empty.
    RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  }

  prop = RNA_def_property(srna, "texture_slots", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "mtex", "");
  RNA_def_property_struct_type(prop, "WorldTextureSlot");
  RNA_def_property_ui_text_set(prop, "Textures", "");
}

// World comes first because the later structs are nested in it by name. Its own pointers to those
// structs can precede them, as they too are given as names.
void RNA_def_world(QuorvixRNA *root)
{
  rna_def_world(root);
  rna_def_world_lighting(root);
  rna_def_world_mist_stars(root);
}

#endif
