/* Material data blocks ("Material"): their flags, shading models, ramps, colours, pointers to
 * the nested settings and texture slots, and the script method add_texture. */
#include "notifier_codes.h"
#include "rna_internal.h"
#include "rna_shading_intern.h"

#include "material_types.h"

#include <cfloat>

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"
#include "ED_node.h"
#include "QKE_id.h"
#include "QKE_node.h"

#include "QKE_colorband.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_material.h"
#include "QKE_texture.h"

#include "scene_types.h"
#include "texture_types.h"

// Connects the Material struct to the property system, again split by RNA_RUNTIME into callbacks
// and the definitions that name them. Most properties map straight onto struct fields through
// tables; callbacks step in where a write must do more, such as creating a ramp or a node tree, or
// where the stored form differs from the shown one. After an edit, the update callback named in
// the definition tags the material in the dependency graph and sends a notifier. The nested
// settings types are views of the same Material, apart from the volume settings, which have a
// struct of their own inside it.
static Material *rna_material(PointerRNA *ptr)
{
  return static_cast<Material *>(ptr->data);
}

// Works from owner_id and not from data, since data may point at a nested part such as the volume
// settings. The tag comes before the notifier, so listeners find the material already marked. A
// matmode of 2 in the scene selects the drawing notifier; other modes, or no scene, get the plain
// shading one.
void rna_material_recalc_notify(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  Material *ma = reinterpret_cast<Material *>(ptr->owner_id);
  DAG_tag_id_and_flush(ptr->owner_id, 0);
  const bool glsl = scene && scene->gm.matmode == 2;
  rna_notifier_add_global(glsl ? (NOTIFY_MATERIAL | NDATA_SHADING_DRAW) : (NOTIFY_MATERIAL | NDATA_SHADING), ma);
}

// Does the same tagging but sends the drawing notifier whatever the scene's mode. Properties with
// a directly visible effect, such as the diffuse colour, name this one.
void rna_material_redraw_notify(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  DAG_tag_id_and_flush(ptr->owner_id, 0);
  rna_notifier_add_global(NOTIFY_MATERIAL | NDATA_SHADING_DRAW, ptr->owner_id);
}

static void rna_Material_type_set(PointerRNA *ptr, int value)
{
  Material *ma = rna_material(ptr);
  // Leaving halo clears bits 0x100 to 0x800 of mode, which the flag table shows as invert_z,
  // use_sky, only_shadow and face_texture. A mode of 0xB06 becomes 0x006. A change between two
  // other types, or from halo to halo, keeps them.
  if (ma->material_type == MA_TYPE_HALO && value != MA_TYPE_HALO) {
    ma->mode &= ~0xF00;
  }
  ma->material_type = short(value);
}

// Shared by the diffuse and specular switches; the pointer to the ramp field lets it fill in
// either one.
static void rna_material_ramp_set(Material *ma, int bit, ColorBand **ramp, int value)
{
  if (value) {
    ma->mode |= bit;
  } else {
    ma->mode &= ~bit;
  }
  // The band is created when the ramp is first switched on. Switching it off clears the bit but
  // keeps the band, so the user's colours are there again the next time.
  if ((ma->mode & bit) && !*ramp) {
    *ramp = QKE_colorband_create(0);
  }
}

static void rna_Material_use_diffuse_ramp_set(PointerRNA *ptr, int value)
{
  Material *ma = rna_material(ptr);
  rna_material_ramp_set(ma, MA_RAMP_COL, &ma->ramp_col, value);
}

static void rna_Material_use_specular_ramp_set(PointerRNA *ptr, int value)
{
  Material *ma = rna_material(ptr);
  rna_material_ramp_set(ma, MA_RAMP_SPEC, &ma->ramp_spec, value);
}

// Reports the lowest bit alone, whatever else the byte holds.
static int rna_Material_use_nodes_get(PointerRNA *ptr)
{
  return rna_material(ptr)->use_nodes & 0x1;
}

static void rna_Material_use_nodes_set(PointerRNA *ptr, int value)
{
  Material *ma = rna_material(ptr);
  // Overwrites the whole byte with 0 or 1 instead of changing a single bit.
  ma->use_nodes = char(value ? 1 : 0);
  // The first switch to nodes gives the material a default tree. An existing tree is kept, also
  // while nodes are off, so toggling loses no work.
  if (ma->use_nodes && !ma->nodetree) {
    ED_node_tree_create_default_shader(ma);
  }
}

// The field septex marks slots that are switched off, so the values are inverted. With septex 5,
// slots 0 and 2 read as off and the rest as on. The array must hold MAX_MTEX entries.
static void rna_Material_use_textures_get(PointerRNA *ptr, int *values)
{
  const Material *ma = rna_material(ptr);
  for (int i = 0; i < MAX_MTEX; i++) {
    values[i] = (ma->septex & (1 << i)) ? 0 : 1;
  }
}

// The reverse of the getter: a true value clears the slot's bit and a false one sets it. Bits from
// MAX_MTEX upwards are left alone.
static void rna_Material_use_textures_set(PointerRNA *ptr, const int *values)
{
  Material *ma = rna_material(ptr);
  for (int i = 0; i < MAX_MTEX; i++) {
    if (values[i]) {
      ma->septex &= ~(1 << i);
    } else {
      ma->septex |= (1 << i);
    }
  }
}

// Looks up the texture through the active slot, so the answer changes with active_texture_index.
static PointerRNA rna_Material_active_texture_get(PointerRNA *ptr)
{
  Tex *tex = QKE_material_active_slot_texture(rna_material(ptr));
  return rna_pointer_derive_child(ptr, RNA_struct_find("Texture"), tex);
}

// Passes on the bare texture, or null when the script assigns None.
static void rna_Material_active_texture_set(PointerRNA *ptr, PointerRNA value)
{
  QKE_material_active_slot_texture_set(rna_material(ptr), static_cast<Tex *>(value.data));
}

static PointerRNA rna_Material_active_node_material_get(PointerRNA *ptr)
{
  Material *ma = rna_material(ptr);
  // Needs both the switch and a tree: with nodes turned off the result is null, even if the kept
  // tree has an active material node.
  Material *node_ma =
      (ma->use_nodes && ma->nodetree) ? QKE_material_active_node_material(ma) : nullptr;
  return rna_pointer_derive_child(ptr, RNA_struct_find("Material"), node_ma);
}

static void rna_Material_active_node_material_set(PointerRNA *ptr, PointerRNA value)
{
  Material *ma = rna_material(ptr);
  // Nothing is stored in the material itself; the ID is handed to its node tree as the active one.
  // Null, or a material without a tree, is ignored. The getter also asks for use_nodes, so a
  // choice made while nodes are off reads back as null until they are on.
  if (ma->nodetree && value.data) {
    ID *id = static_cast<ID *>(value.data);
    QKE_node_set_active_id(ma->nodetree, QKE_id_code(id), id);
  }
}

// Hands out the same Material address under another type. Nothing is allocated, and an edit made
// through the nested type lands in the material's own fields.
static PointerRNA rna_material_nested(PointerRNA *ptr, const char *type)
{
  return rna_pointer_derive_child(ptr, RNA_struct_find(type), ptr->data);
}

static PointerRNA rna_Material_halo_get(PointerRNA *ptr)
{
  return rna_material_nested(ptr, "MaterialHalo");
}
static PointerRNA rna_Material_physics_get(PointerRNA *ptr)
{
  return rna_material_nested(ptr, "MaterialPhysics");
}
static PointerRNA rna_Material_raytrace_mirror_get(PointerRNA *ptr)
{
  return rna_material_nested(ptr, "MaterialRaytraceMirror");
}
static PointerRNA rna_Material_raytrace_transparency_get(PointerRNA *ptr)
{
  return rna_material_nested(ptr, "MaterialRaytraceTransparency");
}
static PointerRNA rna_Material_strand_get(PointerRNA *ptr)
{
  return rna_material_nested(ptr, "MaterialStrand");
}
static PointerRNA rna_Material_subsurface_scattering_get(PointerRNA *ptr)
{
  return rna_material_nested(ptr, "MaterialSubsurfaceScattering");
}
// The volume settings are a struct of their own within the material, so their address is passed
// instead of the material's. Code that receives such a pointer must reach the material through
// owner_id, not through rna_material.
static PointerRNA rna_Material_volume_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, RNA_struct_find("MaterialVolume"), &rna_material(ptr)->vol);
}

/* The texture arrives untyped until the texture type binds its record. */
void rna_material_add_texture(Material *ma, void *texture, int texco, int mapto)
{
  Tex *tex = static_cast<Tex *>(texture);
  int slot = 0;
  // Takes the first empty slot: with slots 0 and 1 filled and 2 empty, it stops at 2, even if
  // later ones are in use.
  while (slot < MAX_MTEX && ma->mtex[slot]) {
    slot++;
  }
  // When all slots are taken, slot 0 is reused and its texture replaced.
  if (slot == MAX_MTEX) {
    slot = 0;
  }
  MTex *mtex = ma->mtex[slot];
  // An existing slot turns up here only when all were full. Its old texture gives up the user that
  // this slot held, while the slot struct itself is kept.
  if (mtex) {
    if (mtex->tex) {
      QKE_id_user_decrement(&mtex->tex->id);
    }
  } else {
    mtex = add_mtex();
    // Leaves before any user count or slot has changed, so a failed allocation has no effect on
    // the material.
    if (!mtex) {
      return;
    }
    ma->mtex[slot] = mtex;
  }
  mtex->tex = tex;
  // The slot counts as a user of its texture. Putting the same texture back into a full slot 0
  // balances out, one user down above and one up here. A null texture leaves the slot without one.
  if (tex) {
    QKE_id_user_increment(&tex->id);
  }
  // Only the texture, the coordinates and the mapping are written; a reused slot keeps its other
  // settings. The largest mapping value offered is 8192, which fits a short.
  mtex->texco = short(texco);
  mtex->mapto = short(mapto);
}

#else

#include "rna_define_fields.h"

/* Shared with the ramps of other types. */
const EnumPropertyItem rna_ramp_blend_items[] = {
    RNA_BLEND_ITEMS_MIX_TO_COLOR
    {16, "SOFT LIGHT", 0, "Soft Light", ""},
    {17, "LINEAR LIGHT", 0, "Linear Light", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// The numbers are what rampin_col and rampin_spec store, as both ramps use this list.
const EnumPropertyItem rna_ramp_input_items[] = {
    {0, "SHADER", 0, "Shader", ""},    {1, "ENERGY", 0, "Energy", ""},
    {2, "NORMAL", 0, "Normal", ""},    {3, "RESULT", 0, "Result", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Callbacks are given to the definitions as text, so these strings must match the function names
// in the run-time half exactly. Renaming a function means changing its string here as well.
static const char *const material_recalc = "rna_material_recalc_notify";
static const char *const material_redraw = "rna_material_redraw_notify";

// Plain on/off properties that need no callback besides the update, defined from one table.
static void rna_def_material_flags(StructRNA *srna)
{
  // The field matters as much as the bit, for two flag words are in use: 0x4 is cast_approximate
  // in shade_flag but shadeless in mode.
  const struct {
    const char *identifier, *field;
    int bit;
    const char *ui_name;
  } flags[] = {
      {"cast_approximate", "shade_flag", 0x4, "Cast Approximate"},
      {"cast_buffer_shadows", "mode", 0x2000000, "Cast Buffer Shadows"},
      {"cast_shadows_only", "mode", 0x2000, "Cast Shadows Only"},
      {"cubic", "shade_flag", 0x1, "Cubic Interpolation"},
      {"exclude_mist", "mode", 0x4000, "Exclude Mist"},
      {"face_texture", "mode", 0x800, "Face Textures"},
      {"face_texture_alpha", "mode", 0x20000000, "Face Textures Alpha"},
      {"full_oversampling", "mode", 0x800000, "Full Oversampling"},
      {"invert_z", "mode", 0x100, "Invert Z Depth"},
      {"light_group_exclusive", "mode", 0x10000000, "Light Group Exclusive"},
      {"object_color", "shade_flag", 0x2, "Object Color"},
      {"only_shadow", "mode", 0x400, "Only Shadow"},
      {"ray_shadow_bias", "mode", 0x400000, "Ray Shadow Bias"},
      {"receive_transparent_shadows", "mode", 0x80000, "Receive Transparent Shadows"},
      {"shadeless", "mode", 0x4, "Shadeless"},
      {"shadows", "mode", 0x2, "Shadows"},
      {"use_sky", "mode", 0x200, "Sky"},
      {"tangent_shading", "mode", 0x4000000, "Tangent Shading"},
      {"traceable", "mode", 0x1, "Traceable"},
      {"transparency", "mode", 0x10000, "Transparency"},
      {"vertex_color_light", "mode", 0x10, "Vertex Color Light"},
      {"vertex_color_paint", "mode", 0x80, "Vertex Color Paint"},
  };
  for (const auto &f : flags) {
    rna_def_field_flag(srna, f.identifier, f.field, f.bit, f.ui_name, material_recalc);
  }

  // The two ramp switches are kept out of the table because they need setters that create the
  // colour band. Reading has no callback and takes the bit from mode directly.
  PropertyRNA *prop = RNA_def_property(srna, "use_diffuse_ramp", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "mode", MA_RAMP_COL);
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_Material_use_diffuse_ramp_set");
  RNA_def_property_ui_text_set(prop, "Use Diffuse Ramp", "");
  RNA_def_property_update(prop, 0, material_recalc);

  prop = RNA_def_property(srna, "use_specular_ramp", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "mode", MA_RAMP_SPEC);
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_Material_use_specular_ramp_set");
  RNA_def_property_ui_text_set(prop, "Use Specular Ramp", "");
  RNA_def_property_update(prop, 0, material_recalc);

  prop = RNA_def_property(srna, "use_nodes", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "use_nodes", 0x1);
  RNA_def_property_boolean_funcs(prop, "rna_Material_use_nodes_get", "rna_Material_use_nodes_set");
  RNA_def_property_ui_text_set(prop, "Use Nodes", "");
  RNA_def_property_update(prop, 0, material_recalc);

  // Has no struct field attached, because septex stores the opposite of what is shown. The
  // callback pair does the inversion for all MAX_MTEX entries.
  prop = RNA_def_property(srna, "use_textures", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_array(prop, MAX_MTEX);
  RNA_def_property_boolean_funcs(prop, "rna_Material_use_textures_get",
                                 "rna_Material_use_textures_set");
  RNA_def_property_ui_text_set(prop, "Use Textures", "");
  RNA_def_property_update(prop, 0, material_recalc);
}

static void rna_def_material_enums(StructRNA *srna)
{
  static const EnumPropertyItem diff_shader_items[] = {
      {0, "LAMBERT", 0, "Lambert", ""}, {1, "OREN_NAYAR", 0, "Oren-Nayar", ""},
      {2, "TOON", 0, "Toon", ""},       {3, "MINNAERT", 0, "Minnaert", ""},
      {4, "FRESNEL", 0, "Fresnel", ""}, {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem spec_shader_items[] = {
      {0, "COOKTORR", 0, "CookTorr", ""}, {1, "PHONG", 0, "Phong", ""},
      {2, "BLINN", 0, "Blinn", ""},       {3, "TOON", 0, "Toon", ""},
      {4, "WARDISO", 0, "WardIso", ""},   {0, nullptr, 0, nullptr, nullptr},
  };
  // The numbers are the stored values and the rows give the order of the list, so HAIR with 10 can
  // stand before SPHERE_A with 4. Rows may be moved, but a changed number would alter the meaning
  // of stored materials.
  static const EnumPropertyItem preview_items[] = {
      {0, "FLAT", 0, "Flat", ""},        {1, "SPHERE", 0, "Sphere", ""},
      {2, "CUBE", 0, "Cube", ""},        {3, "MONKEY", 0, "Monkey", ""},
      {10, "HAIR", 0, "Hair", ""},       {4, "SPHERE_A", 0, "World Sphere", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // These are bits of mode, not consecutive numbers: 64 is 0x40 and 131072 is 0x20000. Neither bit
  // appears in the flag table, so the choice does not collide with a switch there.
  static const EnumPropertyItem transparency_items[] = {
      {64, "Z_TRANSPARENCY", 0, "Z Transparency", ""},
      {131072, "RAYTRACE", 0, "Raytrace", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // HALO is listed last but keeps the value 1. The setter rna_Material_type_set compares against
  // this value to notice when a material stops being a halo.
  static const EnumPropertyItem type_items[] = {
      {0, "SURFACE", 0, "Surface", ""},  {3, "WIRE", 0, "Wire", ""},
      {2, "VOLUME", 0, "Volume", ""},    {1, "HALO", 0, "Halo", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };

  rna_def_field_enum(srna, "diffuse_ramp_blend", "rampblend_col", rna_ramp_blend_items,
                     "Diffuse Ramp Blend", material_recalc);
  rna_def_field_enum(srna, "diffuse_ramp_input", "rampin_col", rna_ramp_input_items,
                     "Diffuse Ramp Input", material_recalc);
  rna_def_field_enum(srna, "diffuse_shader", "diff_shader", diff_shader_items,
                     "Diffuse Shader Model", material_recalc);
  rna_def_field_enum(srna, "preview_render_type", "pr_type", preview_items, "Preview render type",
                     material_recalc);
  rna_def_field_enum(srna, "specular_ramp_blend", "rampblend_spec", rna_ramp_blend_items,
                     "Specular Ramp Blend", material_recalc);
  rna_def_field_enum(srna, "specular_ramp_input", "rampin_spec", rna_ramp_input_items,
                     "Specular Ramp Input", material_recalc);
  rna_def_field_enum(srna, "specular_shader", "spec_shader", spec_shader_items,
                     "Specular Shader Model", material_recalc);

  PropertyRNA *prop = RNA_def_property(srna, "transparency_method", PROP_ENUM, PROP_NONE);
  // The enum shares the mode word with many switches, so it is defined as a bit flag: a new choice
  // must change its own bits and leave the others alone.
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "mode");
  RNA_def_property_enum_items(prop, transparency_items);
  RNA_def_property_enum_default(prop, 64);
  RNA_def_property_ui_text_set(prop, "Transparency Method", "");
  RNA_def_property_update(prop, 0, material_recalc);

  prop = RNA_def_property(srna, "type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, "material_type");
  RNA_def_property_enum_items(prop, type_items);
  // Goes through the setter instead of a plain field write, so the bits that are dropped on
  // leaving halo are cleaned up with the change.
  RNA_def_property_enum_funcs(prop, nullptr, "rna_Material_type_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Type", "");
  RNA_def_property_update(prop, 0, material_redraw);
}

static void rna_def_material_numbers(StructRNA *srna)
{
  // The upper limit is the last slot, MAX_MTEX - 1, so the index stays inside the slot array.
  rna_def_field_int(srna, "active_texture_index", PROP_UNSIGNED, "texact", 0, MAX_MTEX - 1,
                    "Active Texture Index", material_recalc);
  PropertyRNA *prop;

  // The shader models share the param array. Diffuse_fresnel_factor and diffuse_toon_size are both
  // param[0], and diffuse_fresnel and diffuse_toon_smooth are both param[1], so setting one
  // changes the other. The limits differ as well: a Fresnel factor of 4 lies above the toon size
  // limit of 3.14.
  const struct {
    const char *identifier, *field;
    int subtype;
    float min, max;
    const char *ui_name, *update;
  } floats[] = {
      {"alpha", "alpha", PROP_FACTOR, 0, 1, "Alpha", material_redraw},
      {"ambient", "amb", PROP_FACTOR, 0, 1, "Ambient", material_recalc},
      {"darkness", "darkness", PROP_NONE, 0, 2, "Darkness", material_recalc},
      {"diffuse_fresnel", "param[1]", PROP_NONE, 0, 5, "Diffuse Fresnel", material_recalc},
      {"diffuse_fresnel_factor", "param[0]", PROP_NONE, 0, 5, "Diffuse Fresnel Factor",
       material_recalc},
      {"diffuse_intensity", "ref", PROP_FACTOR, 0, 1, "Diffuse Intensity", material_redraw},
      {"diffuse_ramp_factor", "rampfac_col", PROP_FACTOR, 0, 1, "Diffuse Ramp Factor",
       material_recalc},
      {"diffuse_toon_size", "param[0]", PROP_NONE, 0, 3.14f, "Diffuse Toon Size", material_recalc},
      {"diffuse_toon_smooth", "param[1]", PROP_FACTOR, 0, 1, "Diffuse Toon Smooth",
       material_recalc},
      {"roughness", "roughness", PROP_NONE, 0, 3.14f, "Roughness", material_recalc},
      {"shadow_buffer_bias", "lbias", PROP_NONE, 0, 10, "Shadow Buffer Bias", nullptr},
      {"shadow_casting_alpha", "shad_alpha", PROP_FACTOR, 0.001f, 1, "Shadow Casting Alpha",
       material_recalc},
      {"shadow_ray_bias", "sbias", PROP_NONE, 0, 0.25f, "Shadow Ray Bias", nullptr},
      {"specular_alpha", "spectra", PROP_FACTOR, 0, 1, "Specular Alpha", material_recalc},
      {"specular_intensity", "spec", PROP_FACTOR, 0, 1, "Specular Intensity", material_recalc},
      {"specular_ior", "refrac", PROP_NONE, 1, 10, "Specular IOR", material_recalc},
      {"specular_ramp_factor", "rampfac_spec", PROP_FACTOR, 0, 1, "Specular Ramp Factor",
       material_recalc},
      {"specular_slope", "rms", PROP_NONE, 0, 0.4f, "Specular Slope", material_recalc},
      {"specular_toon_size", "param[2]", PROP_NONE, 0, 1.53f, "Specular Toon Size",
       material_recalc},
      {"specular_toon_smooth", "param[3]", PROP_FACTOR, 0, 1, "Specular Toon Smooth",
       material_recalc},
      {"translucency", "translucency", PROP_FACTOR, 0, 1, "Translucency", material_recalc},
  };
  // The two shadow bias rows carry a null update, so editing them names no callback, and neither
  // the tagging nor the notifier above takes place.
  for (const auto &f : floats) {
    rna_def_field_float(srna, f.identifier, f.subtype, f.field, f.min, f.max, f.ui_name, f.update);
  }

  // The hard range has no practical upper end, while the interface range stops at 2; typed or
  // scripted values may go beyond it.
  prop = rna_def_field_float(srna, "emit", PROP_NONE, "emit", 0, FLT_MAX, "Emit", material_recalc);
  RNA_def_property_ui_range(prop, 0, 2.0f, 1, 2);
  // Defined apart from the table because it needs a separate interface range: any float is
  // accepted, but the interface works between -10000 and 10000.
  prop = rna_def_field_float(srna, "z_offset", PROP_NONE, "zoffs", -FLT_MAX, FLT_MAX, "Z Offset",
                             material_recalc);
  RNA_def_property_ui_range(prop, -10000.0f, 10000.0f, 10, 3);

  // The field is where the colour starts; with the array length of 3 set below, the property spans
  // three floats from there.
  const struct {
    const char *identifier, *field, *ui_name, *update;
  } colors[] = {
      {"diffuse_color", "r", "Diffuse Color", material_redraw},
      {"mirror_color", "mirr", "Mirror Color", material_recalc},
      {"specular_color", "specr", "Specular Color", material_redraw},
  };
  for (const auto &c : colors) {
    prop = rna_def_field_float(srna, c.identifier, PROP_COLOR, c.field, -FLT_MAX, FLT_MAX,
                               c.ui_name, c.update);
    RNA_def_property_array(prop, 3);
    // Interface limits only. The hard range is that of a float, so a script can set components
    // above 1 or below 0.
    RNA_def_property_ui_range(prop, 0, 1, 10, 3);
  }

  rna_def_field_int(srna, "specular_hardness", PROP_NONE, "har", 1, 511, "Specular Hardness",
                    material_recalc);
}

static void rna_def_material_pointers(StructRNA *srna)
{
  // No struct field is given, as the value exists only through the callback pair, which works on
  // the node tree.
  PropertyRNA *prop =
      rna_def_field_pointer(srna, "active_node_material", nullptr, "Material", "Material");
  RNA_def_property_pointer_funcs(prop, "rna_Material_active_node_material_get",
                                 "rna_Material_active_node_material_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  // Sends a notifier but names no update callback, so choosing another active node does not tag
  // the material for recalculation.
  RNA_def_property_update(prop, NOTIFY_MATERIAL, nullptr);

  // Also without a field of its own: the callbacks work on whichever slot is active. Assigning a
  // texture changes the shading, hence the recalculation.
  prop = rna_def_field_pointer(srna, "active_texture", nullptr, "Texture", "Active Texture");
  RNA_def_property_pointer_funcs(prop, "rna_Material_active_texture_get",
                                 "rna_Material_active_texture_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, 0, material_recalc);

  rna_def_field_pointer(srna, "animation_data", "adt", "AnimData", "Animation Data");
  // Null until use_diffuse_ramp has been switched on once, since that setter creates the band. The
  // specular ramp behaves alike.
  prop = rna_def_field_pointer(srna, "diffuse_ramp", "ramp_col", "ColorRamp", "Diffuse Ramp");
  RNA_def_property_update(prop, 0, material_recalc);
  prop = rna_def_field_pointer(srna, "specular_ramp", "ramp_spec", "ColorRamp", "Specular Ramp");
  RNA_def_property_update(prop, 0, material_recalc);
  prop = rna_def_field_pointer(srna, "light_group", "group", "Group", "Light Group");
  // The group may be reassigned from scripts, and the user-counting flag makes such an assignment
  // move the user from the old group to the new one.
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
  RNA_def_property_update(prop, 0, material_recalc);
  rna_def_field_pointer(srna, "node_tree", "nodetree", "NodeTree", "Node Tree");

  // Views for the nested settings. The names of the getters must match the run-time functions, and
  // there are no setters because these parts cannot be replaced, only edited.
  const struct {
    const char *identifier, *type, *ui_name, *get;
  } nested[] = {
      {"halo", "MaterialHalo", "Halo", "rna_Material_halo_get"},
      {"physics", "MaterialPhysics", "Physics", "rna_Material_physics_get"},
      {"raytrace_mirror", "MaterialRaytraceMirror", "Raytrace Mirror",
       "rna_Material_raytrace_mirror_get"},
      {"raytrace_transparency", "MaterialRaytraceTransparency", "Raytrace Transparency",
       "rna_Material_raytrace_transparency_get"},
      {"strand", "MaterialStrand", "Strand", "rna_Material_strand_get"},
      {"subsurface_scattering", "MaterialSubsurfaceScattering", "Subsurface Scattering",
       "rna_Material_subsurface_scattering_get"},
      {"volume", "MaterialVolume", "Volume", "rna_Material_volume_get"},
  };
  for (const auto &n : nested) {
    prop = rna_def_field_pointer(srna, n.identifier, nullptr, n.type, n.ui_name);
    RNA_def_property_pointer_funcs(prop, n.get, nullptr, nullptr);
    // Holds because the getters return the address of the material or of its embedded volume
    // struct, neither of which is null for an existing material.
    RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  }

  // Exposes the mtex array that rna_material_add_texture fills. Its entries can be null, since a
  // slot struct is created only when one is needed.
  prop = RNA_def_property(srna, "texture_slots", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "mtex", "");
  RNA_def_property_struct_type(prop, "MaterialTextureSlot");
  RNA_def_property_ui_text_set(prop, "Textures", "");
}

static void rna_def_material_methods(StructRNA *srna)
{
  // Each value is a separate bit, doubling from 1 to 8192, and is stored as it stands in the mapto
  // field of the slot.
  static const EnumPropertyItem mapto_items[] = {
      {1, "COLOR", 0, "Color", ""},
      {2, "NORMAL", 0, "Normal", ""},
      {4, "SPECULAR_COLOR", 0, "Specular Color", ""},
      {8, "MIRROR", 0, "Mirror", ""},
      {16, "REFLECTION", 0, "Reflection", ""},
      {32, "SPECULARITY", 0, "Specularity", ""},
      {64, "EMIT", 0, "Emit", ""},
      {128, "ALPHA", 0, "Alpha", ""},
      {256, "HARDNESS", 0, "Hardness", ""},
      {512, "RAY_MIRROR", 0, "Ray-Mirror", ""},
      {1024, "TRANSLUCENCY", 0, "Translucency", ""},
      {2048, "AMBIENT", 0, "Ambient", ""},
      {4096, "DISPLACEMENT", 0, "Displacement", ""},
      {8192, "WARP", 0, "Warp", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The flags are 0, so the function gets the material and the three parameters but no report
  // list; a failed allocation passes without a message.
  MethodRNA *func = RNA_def_function(srna, "add_texture", "rna_material_add_texture", 0);
  func->description = "Add a texture to material's free texture slot.";
  // The parameters follow the order of the C++ arguments: texture, coordinates, mapping. The
  // texture must be passed, while the other two have defaults and may be left out.
  PropertyRNA *parm = RNA_def_property(func, "texture", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Texture");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  RNA_def_property_ui_text_set(parm, "", "Texture to add.");
  RNA_def_enum(func, "texture_coordinates", rna_material_slot_coords_items, 16, "",
               "Source of texture coordinate information.");
  // The default of 1 maps the texture to colour.
  RNA_def_enum(func, "map_to", mapto_items, 1, "", "");
}

static void rna_def_material(QuorvixRNA *root)
{
  // Built on the "ID" type, so the name and the other common data-block properties come from there
  // and are not defined again.
  StructRNA *srna = RNA_def_struct(root, "Material", "ID");
  RNA_def_struct_ui_text_set(
      srna, "Material",
      "Material datablock to defined the appearance of geometric objects for rendering");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);

  rna_def_material_flags(srna);
  rna_def_material_enums(srna);
  rna_def_material_numbers(srna);
  rna_def_material_pointers(srna);
  rna_def_material_methods(srna);
}

// Entry point for this type; it runs in the definition half, before the callbacks named above can
// be called.
void RNA_def_material(QuorvixRNA *root)
{
  rna_def_material(root);
}

#endif
