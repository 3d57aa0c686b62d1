/* Texture data blocks ("Texture") and the kinds a texture is shown as by its type: each kind
 * lists only its own settings. */
#include "notifier_codes.h"
#include "rna_internal.h"
#include "rna_shading_intern.h"

#include "texture_types.h"

#include <cfloat>
#include <climits>

// The numbers are stored in texture data, and they jump from 8 to 14, so a position in this table
// cannot be used as a value. The table lies outside the RNA_RUNTIME condition and is compiled into
// both halves.
const EnumPropertyItem rna_noise_basis_items[] = {
    {0, "QUORVIX_ORIGINAL", 0, "Quorvix Original", ""},
    {1, "ORIGINAL_PERLIN", 0, "Original Perlin", ""},
    {2, "IMPROVED_PERLIN", 0, "Improved Perlin", ""},
    {3, "VORONOI_F1", 0, "Voronoi F1", ""},
    {4, "VORONOI_F2", 0, "Voronoi F2", ""},
    {5, "VORONOI_F3", 0, "Voronoi F3", ""},
    {6, "VORONOI_F4", 0, "Voronoi F4", ""},
    {7, "VORONOI_F2_F1", 0, "Voronoi F2-F1", ""},
    {8, "VORONOI_CRACKLE", 0, "Voronoi Crackle", ""},
    {14, "CELL_NOISE", 0, "Cell Noise", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"
#include "ED_node.h"

#include "QKE_colorband.h"
#include "QKE_depsgraph.h"
#include "QKE_texture.h"

// Shared cast for the callbacks here; it expects a pointer whose data is a texture and does not
// check for null.
static Tex *rna_tex(PointerRNA *ptr)
{
  return static_cast<Tex *>(ptr->data);
}

// Picks the struct a texture is shown as from its type number, so one Tex record appears with
// different settings as the type changes.
static StructRNA *rna_texture_refine(PointerRNA *ptr)
{
  // Indexed by the type value, so the order must follow the numbers of the "type" enum: 1 is
  // clouds, 8 is image, 15 is voxel data. Entry 0 is the general struct.
  static const char *const kinds[] = {
      "Texture",        "CloudsTexture",         "WoodTexture",           "MarbleTexture",
      "MagicTexture",   "BlendTexture",          "StucciTexture",         "NoiseTexture",
      "ImageTexture",   "PluginTexture",         "EnvironmentMapTexture", "MusgraveTexture",
      "VoronoiTexture", "DistortedNoiseTexture", "PointDensityTexture",   "VoxelDataTexture",
  };
  const int type = rna_tex(ptr)->type;
  // A type outside 1 to 15 falls back to the general "Texture" instead of reading past the table.
  // A new type needs a name in the table, a wider limit here and a struct defined under that name.
  return RNA_struct_find(kinds[(type >= 1 && type <= 15) ? type : 0]);
}

// Used where a change affects more than the texture's own values, such as its type or node setup:
// it tags the data block for re-evaluation and sends a notifier that also covers node data.
static void rna_texture_type_notify(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  DAG_tag_id_and_flush(ptr->owner_id, 0);
  rna_notifier_add_global(NOTIFY_TEXTURE | NDATA_NODES, ptr->owner_id);
}

// Three types keep their settings in a separate record, which is created the first time such a
// type is chosen. An existing record is reused, and none is freed on leaving the type, so
// switching away and back keeps the settings.
static void rna_texture_type_write(PointerRNA *ptr, int value)
{
  Tex *tex = rna_tex(ptr);
  if (value == TEX_ENVMAP && !tex->env) {
    tex->env = QKE_envmap_create();
  } else if (value == TEX_POINTDENSITY && !tex->pd) {
    tex->pd = QKE_pointdensity_create();
  } else if (value == TEX_VOXELDATA && !tex->vd) {
    tex->vd = QKE_voxeldata_create();
  }
  // Stored last, so by the time the type names one of these kinds its creation call has already
  // been made.
  tex->type = short(value);
}

// Switching the ramp on creates one if the texture has none. Switching it off only clears the
// flag, so an edited ramp comes back unchanged the next time.
static void rna_Texture_use_color_ramp_set(PointerRNA *ptr, int value)
{
  Tex *tex = rna_tex(ptr);
  if (value) {
    tex->flag |= TEX_COLORBAND;
  } else {
    tex->flag &= ~TEX_COLORBAND;
  }
  if ((tex->flag & TEX_COLORBAND) && !tex->coba) {
    tex->coba = QKE_colorband_create(0);
  }
}

// Only the lowest bit counts, matching the 0 or 1 that the setter stores.
static int rna_Texture_use_nodes_get(PointerRNA *ptr)
{
  return rna_tex(ptr)->use_nodes & 0x1;
}

static void rna_Texture_use_nodes_set(PointerRNA *ptr, int value)
{
  Tex *tex = rna_tex(ptr);
  tex->use_nodes = char(value ? 1 : 0);
  // The type is cleared in both directions, so turning nodes off does not bring back the type
  // chosen earlier.
  tex->type = TEX_TYPE_NONE;
  // The default tree is made once. A later switch finds the existing tree and leaves it alone,
  // which keeps the user's nodes.
  if (value && !tex->nodetree) {
    ED_node_tree_create_default_texture(tex);
  }
}

// Turning mipmaps on also selects filter 1, EWA in the filter list, replacing whatever was chosen.
// Turning them off clears just the flag and leaves the filter as it is.
static void rna_texture_mipmap_write(PointerRNA *ptr, int value)
{
  Tex *tex = rna_tex(ptr);
  if (value) {
    tex->imaflag |= 0x4;
    tex->texfilter = 1;
  } else {
    tex->imaflag &= ~0x4;
  }
}

#else

#include "rna_define_fields.h"

// The two update callbacks used throughout this half: "recalc" for plain value changes,
// "kind_update" for changes that must also reach the node data. Both are names, resolved outside
// this half.
static const char *const recalc = "rna_texture_recalc_notify";
static const char *const kind_update = "rna_texture_type_notify";

static const EnumPropertyItem noise_type_items[] = {
    {0, "SOFT_NOISE", 0, "Soft", ""},
    {1, "HARD_NOISE", 0, "Hard", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
static const EnumPropertyItem wave_basis_items[] = {
    {0, "SIN", 0, "Sin", ""},
    {1, "SAW", 0, "Saw", ""},
    {2, "TRI", 0, "Tri", ""},
    {0, nullptr, 0, nullptr, nullptr},
};
static const EnumPropertyItem filter_items[] = {
    {0, "BOX", 0, "Box", ""},   {1, "EWA", 0, "EWA", ""},          {2, "FELINE", 0, "FELINE", ""},
    {3, "AREA", 0, "Area", ""}, {0, nullptr, 0, nullptr, nullptr},
};

// Separates the hard limits, which bound the stored value, from the soft ones, which bound what
// the interface offers. The update is fixed to recalc, so a setting that needs kind_update cannot
// be made with this.
static PropertyRNA *def_ranged_float(StructRNA *srna, const char *identifier, const char *field,
                                     double min, double max, double soft_min, double soft_max,
                                     double step, int precision, const char *ui_name)
{
  PropertyRNA *prop = rna_def_field_float(srna, identifier, PROP_NONE, field, float(min),
                                          float(max), ui_name, recalc);
  RNA_def_property_ui_range(prop, soft_min, soft_max, step, precision);
  return prop;
}

/* The common noise settings; which ones a kind has is given by its letters: n nabla, s noise
 * size, t turbulence, d noise depth. */
static void def_noise_settings(StructRNA *srna, const char *which)
{
  // Each letter adds one property, in the order given: "nsd" adds nabla, noise size and noise
  // depth. Letters other than these four are skipped, and a repeated letter would define the same
  // property twice.
  for (const char *c = which; *c; c++) {
    switch (*c) {
    case 'n':
      def_ranged_float(srna, "nabla", "nabla", 0.001, 0.1, 0.001, 0.1, 1, 2, "Nabla");
      break;
    case 's':
      // The lower limit keeps the size above zero. There is no practical upper limit, yet the
      // interface stops at 2; turbulence works the same way with 200.
      def_ranged_float(srna, "noise_size", "noisesize", 0.0001, FLT_MAX, 0.0001, 2, 10, 2,
                       "Noise Size");
      break;
    case 't':
      def_ranged_float(srna, "turbulence", "turbul", 0.0001, FLT_MAX, 0.0001, 200, 10, 2,
                       "Turbulence");
      break;
    case 'd': {
      // The noise depth is the one setting here that runs kind_update; the other three use recalc.
      // Its hard limit is SHRT_MAX, while the interface offers 0 to 6.
      PropertyRNA *prop = rna_def_field_int(srna, "noise_depth", PROP_NONE, "noisedepth", 0,
                                            SHRT_MAX, "Noise Depth", kind_update);
      RNA_def_property_ui_range(prop, 0, 6, 1, 0);
      break;
    }
    }
  }
}

// Creates a struct derived from "Texture" over the same Tex record. A kind therefore has no
// storage of its own: it only decides which fields are shown. The caller adds the properties to
// the returned struct.
static StructRNA *def_kind(QuorvixRNA *root, const char *identifier, const char *ui_name,
                           const char *description)
{
  StructRNA *srna = RNA_def_struct(root, identifier, "Texture");
  RNA_def_struct_sdna(srna, "Tex");
  RNA_def_struct_ui_text_set(srna, ui_name, description);
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);
  // Every kind gets the same refine callback as the base, so the struct is chosen from the current
  // type even when starting from a kind.
  RNA_def_struct_refine_func(srna, "rna_texture_refine");
  return srna;
}

static void rna_def_texture(QuorvixRNA *root)
{
  // Holds what is common to textures of any type; the kinds derived from it add the rest.
  StructRNA *srna = RNA_def_struct(root, "Texture", "ID");
  RNA_def_struct_sdna(srna, "Tex");
  RNA_def_struct_ui_text_set(srna, "Texture",
                             "Texture datablock used by materials, lamps, worlds and brushes");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);
  RNA_def_struct_refine_func(srna, "rna_texture_refine");

  rna_def_field_pointer(srna, "animation_data", "adt", "AnimData", "Animation Data");
  const char *factors[][3] = {{"brightness", "bright", "Brightness"},
                              {"factor_blue", "bfac", "Factor Blue"},
                              {"factor_green", "gfac", "Factor Green"},
                              {"factor_red", "rfac", "Factor Red"}};
  // Brightness and the three colour factors share the range 0 to 2. Contrast is defined apart
  // because it must stay above 0, with a minimum of 0.01.
  for (const auto &f : factors) {
    rna_def_field_float(srna, f[0], PROP_NONE, f[1], 0, 2, f[2], recalc);
  }
  rna_def_field_float(srna, "contrast", PROP_NONE, "contrast", 0.01f, 5, "Contrast", recalc);
  PropertyRNA *prop = rna_def_field_pointer(srna, "color_ramp", "coba", "ColorRamp", "Color Ramp");
  RNA_def_property_update(prop, 0, recalc);
  prop = rna_def_field_pointer(srna, "node_tree", "nodetree", "NodeTree", "Node Tree");
  // A change of node tree runs kind_update, unlike the ramp above, because the node data has to be
  // told.
  RNA_def_property_update(prop, 0, kind_update);

  // Listed by label, with None first, so the numbers look scattered. They must agree with the
  // order of the name table in rna_texture_refine: 13 here is "DistortedNoiseTexture" there.
  static const EnumPropertyItem type_items[] = {
      {0, "NONE", 0, "None", ""},
      {5, "BLEND", 0, "Blend", ""},
      {1, "CLOUDS", 0, "Clouds", ""},
      {13, "DISTORTED_NOISE", 0, "Distorted Noise", ""},
      {10, "ENVIRONMENT_MAP", 0, "Environment Map", ""},
      {8, "IMAGE", 0, "Image or Movie", ""},
      {4, "MAGIC", 0, "Magic", ""},
      {3, "MARBLE", 0, "Marble", ""},
      {11, "MUSGRAVE", 0, "Musgrave", ""},
      {7, "NOISE", 0, "Noise", ""},
      {9, "PLUGIN", 0, "Plugin", ""},
      {14, "POINT_DENSITY", 0, "Point Density", ""},
      {6, "STUCCI", 0, "Stucci", ""},
      {12, "VORONOI", 0, "Voronoi", ""},
      {15, "VOXEL_DATA", 0, "Voxel Data", ""},
      {2, "WOOD", 0, "Wood", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = rna_def_field_enum(srna, "type", "type", type_items, "Type", kind_update);
  // The setter is needed because some types require a record of their own, which it creates before
  // storing the number.
  RNA_def_property_enum_funcs(prop, nullptr, "rna_texture_type_write", nullptr);

  prop =
      rna_def_field_flag(srna, "use_color_ramp", "flag", TEX_COLORBAND, "Use Color Ramp", recalc);
  // Only the setter is replaced: the flag is read directly, but switching it on may have to create
  // the ramp.
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_Texture_use_color_ramp_set");
  prop = rna_def_field_flag(srna, "use_nodes", "use_nodes", 0x1, "Use Nodes", kind_update);
  RNA_def_property_boolean_funcs(prop, "rna_Texture_use_nodes_get", "rna_Texture_use_nodes_set");
  rna_def_field_flag(srna, "use_preview_alpha", "flag", TEX_PRV_ALPHA, "Show Alpha", recalc);
}

// The last argument picks the update: true also reaches the node data through kind_update, false
// only recalculates.
static void def_enum_kind(StructRNA *srna, const char *identifier, const char *field,
                          const EnumPropertyItem *items, const char *ui_name, bool kind)
{
  rna_def_field_enum(srna, identifier, field, items, ui_name, kind ? kind_update : recalc);
}

/* The image settings that image and environment-map textures share. */
static void def_image_settings(StructRNA *srna)
{
  PropertyRNA *prop =
      rna_def_field_enum(srna, "filter", "texfilter", filter_items, "Filter", recalc);
  const char *afmax[][2] = {{"filter_eccentricity", "Filter Eccentricity"},
                            {"filter_probes", "Filter Probes"}};
  // Both names refer to the same field, afmax, so setting one changes what the other reads. They
  // are two labels for one limit of 1 to 256.
  for (const auto &a : afmax) {
    rna_def_field_int(srna, a[0], PROP_NONE, "afmax", 1, 256, a[1], recalc);
  }
  def_ranged_float(srna, "filter_size", "filtersize", 0.1, 50, 0.1, 50, 1, 0, "Filter Size");
  rna_def_field_flag(srna, "filter_size_minimum", "imaflag", 0x2000, "Minimum Filter Size", recalc);
  prop = rna_def_field_flag(srna, "mipmap", "imaflag", 0x4, "MIP Map", recalc);
  // Goes through a setter because switching mipmaps on changes the filter as well.
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_texture_mipmap_write");
  rna_def_field_flag(srna, "mipmap_gauss", "imaflag", 0x1000, "MIP Map Gaussian filter", recalc);
}

// Kept apart from the filter settings because voxel data textures need the image but not the
// filters.
static void def_image_pointers(StructRNA *srna)
{
  PropertyRNA *prop = rna_def_field_pointer(srna, "image", "ima", "Image", "Image");
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
  RNA_def_property_update(prop, 0, recalc);
  prop = rna_def_field_pointer(srna, "image_user", "iuser", "ImageUser", "Image User");
  // Tells users of the property that the pointer is always set, in contrast to the image above,
  // which may be none.
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  RNA_def_property_update(prop, 0, recalc);
}

// For the settings records of single types. rna_texture_type_write creates them when the type is
// chosen, so one may still be null on a texture that has not had that type.
static void def_record_pointer(StructRNA *srna, const char *identifier, const char *field,
                               const char *type, const char *ui_name)
{
  PropertyRNA *prop = rna_def_field_pointer(srna, identifier, field, type, ui_name);
  RNA_def_property_update(prop, 0, recalc);
}

static void rna_def_texture_kinds(QuorvixRNA *root)
{
  const char *noise = "Procedural noise texture";

  StructRNA *srna =
      def_kind(root, "BlendTexture", "Blend Texture", "Procedural color blending texture");
  static const EnumPropertyItem flip_items[] = {
      {0, "HORIZONTAL", 0, "Horizontal", ""},
      {2, "VERTICAL", 0, "Vertical", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  PropertyRNA *prop = RNA_def_property(srna, "flip_axis", PROP_ENUM, PROP_NONE);
  // Bound as a bit inside "flag", not as a whole field: Vertical sets 0x2, Horizontal clears it,
  // and the other bits of the field stay untouched.
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "flag");
  RNA_def_property_enum_items(prop, flip_items);
  RNA_def_property_ui_text_set(prop, "Flip Axis", "");
  RNA_def_property_update(prop, 0, kind_update);
  static const EnumPropertyItem progression_items[] = {
      {0, "LINEAR", 0, "Linear", ""},       {1, "QUADRATIC", 0, "Quadratic", ""},
      {2, "EASING", 0, "Easing", ""},       {3, "DIAGONAL", 0, "Diagonal", ""},
      {4, "SPHERICAL", 0, "Spherical", ""}, {5, "QUADRATIC_SPHERE", 0, "Quadratic sphere", ""},
      {6, "RADIAL", 0, "Radial", ""},       {0, nullptr, 0, nullptr, nullptr},
  };
  // Six kinds store their pattern in the one stype field, each with its own meaning: 1 is
  // Quadratic here, Color for clouds and Sharp for marble. Changing the texture type does not
  // reset it.
  def_enum_kind(srna, "progression", "stype", progression_items, "Progression", true);

  srna = def_kind(root, "CloudsTexture", "Clouds Texture", noise);
  static const EnumPropertyItem clouds_items[] = {
      {0, "GREYSCALE", 0, "Greyscale", ""},
      {1, "COLOR", 0, "Color", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_enum_kind(srna, "stype", "stype", clouds_items, "Color", true);
  def_noise_settings(srna, "nsd");
  def_enum_kind(srna, "noise_basis", "noisebasis", rna_noise_basis_items, "Noise Basis", true);
  def_enum_kind(srna, "noise_type", "noisetype", noise_type_items, "Noise Type", true);

  srna = def_kind(root, "DistortedNoiseTexture", "Distorted Noise",
                  "Procedural distorted noise texture");
  rna_def_field_float(srna, "distortion", PROP_NONE, "dist_amount", 0, 10, "Distortion Amount",
                      recalc);
  def_noise_settings(srna, "ns");
  // The fields are the other way round from the other kinds: the noise basis is kept in
  // noisebasis2 here, and noisebasis holds the distortion.
  def_enum_kind(srna, "noise_basis", "noisebasis2", rna_noise_basis_items, "Noise Basis", true);
  def_enum_kind(srna, "noise_distortion", "noisebasis", rna_noise_basis_items, "Noise Distortion",
                true);

  srna = def_kind(root, "EnvironmentMapTexture", "Environment Map", "Environment map texture");
  def_record_pointer(srna, "environment_map", "env", "EnvironmentMap", "Environment Map");
  // The same two helpers serve environment maps and image textures, so a setting added to either
  // of them appears in both.
  def_image_settings(srna);
  def_image_pointers(srna);

  srna = def_kind(root, "ImageTexture", "Image Texture", "");
  def_image_settings(srna);
  def_image_pointers(srna);
  // The rows are spread over two fields, so equal bits do not clash: checker_even is 0x10 in
  // "flag", while flip_axis is 0x10 in "imaflag". That flip_axis is a plain switch, unlike the
  // enum of the same name on blend textures.
  const struct {
    const char *identifier, *field;
    int bit;
    const char *ui_name;
  } image_flags[] = {
      {"calculate_alpha", "imaflag", 0x20, "Calculate Alpha"},
      {"checker_even", "flag", 0x10, "Checker Even"},
      {"checker_odd", "flag", 0x8, "Checker Odd"},
      {"flip_axis", "imaflag", 0x10, "Flip Axis"},
      {"interpolation", "imaflag", 0x1, "Interpolation"},
      {"invert_alpha", "flag", 0x4, "Invert Alpha"},
      {"mirror_x", "flag", 0x80, "Mirror X"},
      {"mirror_y", "flag", 0x100, "Mirror Y"},
      {"normal_map", "imaflag", 0x800, "Normal Map"},
      {"use_alpha", "imaflag", 0x2, "Use Alpha"},
  };
  for (const auto &f : image_flags) {
    rna_def_field_flag(srna, f.identifier, f.field, f.bit, f.ui_name, recalc);
  }
  static const EnumPropertyItem normal_space_items[] = {
      {0, "CAMERA", 0, "Camera", ""},
      {1, "WORLD", 0, "World", ""},
      {2, "OBJECT", 0, "Object", ""},
      {3, "TANGENT", 0, "Tangent", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "normal_space", "normal_space", normal_space_items, "Normal Space",
                     recalc);
  def_ranged_float(srna, "checker_distance", "checkerdist", 0, 0.99, 0, 0.99, 0.1, 0,
                   "Checker Distance");
  const char *crops[][3] = {{"crop_max_x", "cropxmax", "Crop Maximum X"},
                            {"crop_max_y", "cropymax", "Crop Maximum Y"},
                            {"crop_min_x", "cropxmin", "Crop Minimum X"},
                            {"crop_min_y", "cropymin", "Crop Minimum Y"}};
  // Crop limits may lie outside 0 to 1, down to -10 and up to 10. Each is bounded alone; nothing
  // here ties a minimum to its maximum.
  for (const auto &c : crops) {
    def_ranged_float(srna, c[0], c[1], -10, 10, -10, 10, 1, 0, c[2]);
  }
  static const EnumPropertyItem extension_items[] = {
      {1, "EXTEND", 0, "Extend", ""},       {2, "CLIP", 0, "Clip", ""},
      {4, "CLIP_CUBE", 0, "Clip Cube", ""}, {3, "REPEAT", 0, "Repeat", ""},
      {5, "CHECKER", 0, "Checker", ""},     {0, nullptr, 0, nullptr, nullptr},
  };
  prop = rna_def_field_enum(srna, "extension", "extend", extension_items, "Extension", recalc);
  // The extension values run from 1 to 5, so 0 would match no item and the default is set to
  // Extend.
  RNA_def_property_enum_default(prop, 1);
  rna_def_field_int(srna, "repeat_x", PROP_NONE, "xrepeat", 1, 512, "Repeat X", recalc);
  rna_def_field_int(srna, "repeat_y", PROP_NONE, "yrepeat", 1, 512, "Repeat Y", recalc);

  srna = def_kind(root, "MagicTexture", "Magic Texture", noise);
  // Magic takes only depth and turbulence; it has no noise size, basis or nabla.
  def_noise_settings(srna, "dt");

  srna = def_kind(root, "MarbleTexture", "Marble Texture", noise);
  def_noise_settings(srna, "ndst");
  def_enum_kind(srna, "noise_basis", "noisebasis", rna_noise_basis_items, "Noise Basis", true);
  // For marble and wood, noisebasis2 holds a wave shape, not a noise basis, hence the separate
  // item list: 1 means Saw here but Original Perlin in a distorted noise texture.
  def_enum_kind(srna, "noisebasis2", "noisebasis2", wave_basis_items, "Noise Basis 2", true);
  def_enum_kind(srna, "noise_type", "noisetype", noise_type_items, "Noise Type", true);
  static const EnumPropertyItem marble_items[] = {
      {0, "SOFT", 0, "Soft", ""},
      {1, "SHARP", 0, "Sharp", ""},
      {2, "SHARPER", 0, "Sharper", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_enum_kind(srna, "stype", "stype", marble_items, "Pattern", true);

  srna = def_kind(root, "MusgraveTexture", "Musgrave", "Procedural musgrave texture");
  // Plain float fields with differing limits. Only the highest dimension is kept above 0; the
  // others may be exactly 0.
  const struct {
    const char *identifier, *field;
    float min, max;
    const char *ui_name;
  } musgrave[] = {
      {"gain", "mg_gain", 0, 6, "Gain"},
      {"highest_dimension", "mg_H", 0.0001f, 2, "Highest Dimension"},
      {"lacunarity", "mg_lacunarity", 0, 6, "Lacunarity"},
      {"noise_intensity", "ns_outscale", 0, 10, "Noise Intensity"},
      {"octaves", "mg_octaves", 0, 8, "Octaves"},
      {"offset", "mg_offset", 0, 6, "Offset"},
  };
  for (const auto &m : musgrave) {
    rna_def_field_float(srna, m.identifier, PROP_NONE, m.field, m.min, m.max, m.ui_name, recalc);
  }
  static const EnumPropertyItem musgrave_items[] = {
      {0, "MULTIFRACTAL", 0, "Multifractal", ""},
      {1, "RIDGED_MULTIFRACTAL", 0, "Ridged Multifractal", ""},
      {2, "HYBRID_MULTIFRACTAL", 0, "Hybrid Multifractal", ""},
      {3, "FBM", 0, "fBM", ""},
      {4, "HETERO_TERRAIN", 0, "Hetero Terrain", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The musgrave, stucci and voronoi enums pass false and so only recalculate, whereas those of
  // blend, clouds, distorted noise, marble and wood also notify the node data.
  def_enum_kind(srna, "musgrave_type", "stype", musgrave_items, "Type", false);
  def_noise_settings(srna, "ns");
  def_enum_kind(srna, "noise_basis", "noisebasis", rna_noise_basis_items, "Noise Basis", false);

  // Noise and plugin textures add no properties, but their structs must exist because
  // rna_texture_refine looks them up by name.
  def_kind(root, "NoiseTexture", "Noise Texture", noise);
  def_kind(root, "PluginTexture", "Plugin", "External plugin texture");

  srna = def_kind(root, "PointDensityTexture", "Point Density",
                  "Settings for the Point Density texture");
  def_record_pointer(srna, "pointdensity", "pd", "PointDensity", "Point Density");

  srna = def_kind(root, "StucciTexture", "Stucci Texture", noise);
  def_enum_kind(srna, "noise_basis", "noisebasis", rna_noise_basis_items, "Noise Basis", false);
  def_noise_settings(srna, "st");
  def_enum_kind(srna, "noise_type", "noisetype", noise_type_items, "Noise Type", false);
  static const EnumPropertyItem stucci_items[] = {
      {0, "PLASTIC", 0, "Plastic", ""},
      {1, "WALL_IN", 0, "Wall in", ""},
      {2, "WALL_OUT", 0, "Wall out", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_enum_kind(srna, "stype", "stype", stucci_items, "Pattern", false);

  srna = def_kind(root, "VoronoiTexture", "Voronoi", "Procedural voronoi texture");
  static const EnumPropertyItem coloring_items[] = {
      {0, "INTENSITY", 0, "Intensity", ""},
      {1, "POSITION", 0, "Position", ""},
      {2, "POSITION_OUTLINE", 0, "Position and Outline", ""},
      {3, "POSITION_OUTLINE_INTENSITY", 0, "Position, Outline, and Intensity", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem metric_items[] = {
      {0, "DISTANCE", 0, "Actual Distance", ""},
      {1, "DISTANCE_SQUARED", 0, "Distance Squared", ""},
      {2, "MANHATTAN", 0, "Manhattan", ""},
      {3, "CHEBYCHEV", 0, "Chebychev", ""},
      {4, "MINKOVSKY_HALF", 0, "Minkovsky 1/2", ""},
      {5, "MINKOVSKY_FOUR", 0, "Minkovsky 4", ""},
      {6, "MINKOVSKY", 0, "Minkovsky", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Coloring and metric have fields of their own, so unlike the patterns in stype they keep their
  // meaning when the texture type changes.
  def_enum_kind(srna, "coloring", "vn_coltype", coloring_items, "Coloring", false);
  def_enum_kind(srna, "distance_metric", "vn_distm", metric_items, "Distance Metric", false);
  rna_def_field_float(srna, "minkovsky_exponent", PROP_NONE, "vn_mexp", 0.01f, 10,
                      "Minkovsky Exponent", recalc);
  def_noise_settings(srna, "ns");
  // Shares ns_outscale with the musgrave setting of the same name, but the minimum is 0.01 here
  // and 0 there.
  rna_def_field_float(srna, "noise_intensity", PROP_NONE, "ns_outscale", 0.01f, 10,
                      "Noise Intensity", recalc);
  const char *weights[][3] = {{"weight_1", "vn_w1", "Weight 1"},
                              {"weight_2", "vn_w2", "Weight 2"},
                              {"weight_3", "vn_w3", "Weight 3"},
                              {"weight_4", "vn_w4", "Weight 4"}};
  // The weights may be negative, from -2 to 2, so a distance can also be subtracted.
  for (const auto &w : weights) {
    rna_def_field_float(srna, w[0], PROP_NONE, w[1], -2, 2, w[2], recalc);
  }

  srna = def_kind(root, "VoxelDataTexture", "Voxel Data", "Settings for the Voxel Data texture");
  def_image_pointers(srna);
  def_record_pointer(srna, "voxeldata", "vd", "VoxelData", "Voxel Data");

  srna = def_kind(root, "WoodTexture", "Wood Texture", noise);
  // Wood has the same settings as marble except for the noise depth, which is the missing 'd'.
  def_noise_settings(srna, "nst");
  def_enum_kind(srna, "noise_basis", "noisebasis", rna_noise_basis_items, "Noise Basis", true);
  def_enum_kind(srna, "noisebasis2", "noisebasis2", wave_basis_items, "Noise Basis 2", true);
  def_enum_kind(srna, "noise_type", "noisetype", noise_type_items, "Noise Type", true);
  static const EnumPropertyItem wood_items[] = {
      {0, "BANDS", 0, "Bands", ""},          {1, "RINGS", 0, "Rings", ""},
      {2, "BANDNOISE", 0, "Band Noise", ""}, {3, "RINGNOISE", 0, "Ring Noise", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_enum_kind(srna, "stype", "stype", wood_items, "Pattern", true);
}

// The base comes first because every kind names "Texture" as the struct it derives from.
void RNA_def_texture(QuorvixRNA *root)
{
  rna_def_texture(root);
  rna_def_texture_kinds(root);
}

#endif
