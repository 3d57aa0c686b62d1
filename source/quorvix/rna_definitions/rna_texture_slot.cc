/* Texture slots ("TextureSlot") and their kinds by owner: material, world, lamp and brush
 * slots. A slot belongs to the data block that holds it; its path and notifier follow it. */
#include "notifier_codes.h"
#include "rna_internal.h"
#include "rna_shading_intern.h"

#include "texture_types.h"

#include <cfloat>

/* Material slots list these coordinates, filtered by the material's type at run time. */
const EnumPropertyItem rna_material_slot_coords_items[] = {
    {8, "GLOBAL", 0, "Global", ""},
    {32, "OBJECT", 0, "Object", ""},
    {16, "UV", 0, "UV", ""},
    {1, "ORCO", 0, "Generated", ""},
    {8192, "STRAND", 0, "Strand", ""},
    {256, "STICKY", 0, "Sticky", ""},
    {1024, "WINDOW", 0, "Window", ""},
    {4, "NORMAL", 0, "Normal", ""},
    {2, "REFLECTION", 0, "Reflection", ""},
    {16384, "STRESS", 0, "Stress", ""},
    {4096, "TANGENT", 0, "Tangent", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"

#include "QKE_depsgraph.h"
#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#include "material_types.h"
#include "node_types.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

/* A texture tree's output node. */
constexpr int TEX_NODE_OUTPUT = 401;

static MTex *rna_mtex(PointerRNA *ptr)
{
  return static_cast<MTex *>(ptr->data);
}

// Tries the slot's position in its owner first, then the texture's name, then a fixed first-slot
// path. The result is a fresh duplicate each time, because buf is local and would not survive the
// return.
static char *rna_texture_slot_path_build(PointerRNA *ptr)
{
  MTex *mtex = rna_mtex(ptr);
  char buf[128];
  if (ptr->owner_id) {
    PointerRNA owner;
    RNA_pointer_make_for_id(ptr->owner_id, &owner);
    PropertyRNA *prop = RNA_struct_lookup_property(&owner, "texture_slots");
    // An owner without a "texture_slots" collection gives -1, the same as a failed search, so both
    // cases fall through to the name. A slot found at index 3 yields texture_slots[3].
    const int index = prop ? RNA_property_collection_index_of(&owner, prop, ptr) : -1;
    if (index >= 0) {
      snprintf(buf, sizeof(buf), "texture_slots[%d]", index);
      return QVI_str_dup(buf);
    }
  }
  if (mtex->tex) {
    // The first two characters of an ID name are its type code and are skipped, so only the
    // readable name goes between the quotes. snprintf cuts an overlong result to fit buf,
    // terminator included.
    snprintf(buf, sizeof(buf), "texture_slots[\"%s\"]", mtex->tex->id.name + 2);
    return QVI_str_dup(buf);
  }
  return QVI_str_dup("texture_slots[0]");
}

// Slots have no data block of their own, so the change is reported against the owner. The owner is
// tagged for re-evaluation whatever its type, and the notifier sent afterwards depends on its type
// code.
static void rna_texture_slot_changed(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  ID *id = ptr->owner_id;
  if (!id) {
    return;
  }
  DAG_tag_id_and_flush(id, 0);
  const struct {
    const char *code;
    unsigned int notifier;
  } by_code[] = {
      {"MA", (NOTIFY_MATERIAL | NDATA_SHADING)}, {"WO", NOTIFY_WORLD}, {"LA", (NOTIFY_LAMP | NDATA_LIGHTING)}, {"BR", NOTIFY_BRUSH}};
  for (const auto &c : by_code) {
    // Only the two-character code is compared, since the rest of the name is free text. An owner
    // of a type not in the table has been tagged by now but sends no notifier.
    if (strncmp(id->name, c.code, 2) == 0) {
      rna_notifier_add_global(c.notifier, id);
      return;
    }
  }
}

// The slot has no name of its own and borrows its texture's, without the type code. An empty slot
// reads as an empty string.
static void rna_TextureSlot_name_get(PointerRNA *ptr, char *value)
{
  MTex *mtex = rna_mtex(ptr);
  strcpy(value, mtex->tex ? mtex->tex->id.name + 2 : "");
}

// Must mirror rna_TextureSlot_name_get exactly, with the same two-character skip and the same
// empty case, or the reported length and the copied text disagree. The terminator is not counted.
static int rna_TextureSlot_name_length(PointerRNA *ptr)
{
  MTex *mtex = rna_mtex(ptr);
  return mtex->tex ? int(strlen(mtex->tex->id.name + 2)) : 0;
}

// Folds two cases into one null result, an empty slot and a texture without a node tree, so
// callers need a single test.
static bNodeTree *rna_texture_slot_tree(MTex *mtex)
{
  return mtex->tex ? mtex->tex->nodetree : nullptr;
}

// Builds the menu from the texture's current node tree, so it reflects outputs added or renamed
// since the last call. Without a tree the menu holds just the unspecified entry.
static EnumPropertyItem *rna_texture_slot_output_items_build(bContext * /*C*/, PointerRNA *ptr,
                                                             int *free)
{
  EnumPropertyItem *items = nullptr;
  int total = 0;
  // Value 0 stands for no chosen output, and rna_texture_slot_output_validated_read falls back to
  // the same number, so the fallback always has an entry to show.
  const EnumPropertyItem unspecified = {0, "NOT_SPECIFIED", 0, "Not Specified", ""};
  RNA_enum_item_append(&items, &total, &unspecified);
  if (bNodeTree *tree = rna_texture_slot_tree(rna_mtex(ptr))) {
    for (bNode *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
      // The name lives in the node's storage, so a node without storage is passed over before that
      // pointer is used.
      if (node->type != TEX_NODE_OUTPUT || !node->storage) {
        continue;
      }
      const char *name = static_cast<TexNodeOutput *>(node->storage)->name;
      // The node's custom1 becomes the stored value, which is what the validated read later
      // compares with which_output. Identifier and label share the same text from the node, so
      // that text is not duplicated here.
      const EnumPropertyItem item = {node->custom1, name, 0, name, ""};
      RNA_enum_item_append(&items, &total, &item);
    }
  }
  // The terminator has to come last because readers stop at it. Setting free to 1 then tells the
  // caller that this array was allocated for it and must be released.
  RNA_enum_item_terminate(&items, &total);
  *free = 1;
  return items;
}

// Reading can modify the slot. If which_output is 5 and no output node carries 5 in custom1, the
// field is reset to 0 and 0 is returned, so a deleted output does not linger as a stale choice.
static int rna_texture_slot_output_validated_read(PointerRNA *ptr)
{
  MTex *mtex = rna_mtex(ptr);
  if (bNodeTree *tree = rna_texture_slot_tree(mtex)) {
    for (bNode *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
      if (node->type == TEX_NODE_OUTPUT && node->custom1 == mtex->which_output) {
        return mtex->which_output;
      }
    }
  }
  mtex->which_output = 0;
  return 0;
}

// The type code is checked before the cast, because the slot struct is shared with worlds, lamps
// and brushes. Other owners and a missing owner give null, which callers must handle.
static Material *rna_slot_material(PointerRNA *ptr)
{
  ID *id = ptr->owner_id;
  return (id && strncmp(id->name, "MA", 2) == 0) ? reinterpret_cast<Material *>(id) : nullptr;
}

// Volume materials are offered only Global, Object and Generated. Other materials, and slots whose
// owner is not a material, get all eleven entries.
static EnumPropertyItem *rna_material_slot_coords_items_build(bContext * /*C*/, PointerRNA *ptr,
                                                              int *free)
{
  Material *ma = rna_slot_material(ptr);
  EnumPropertyItem *items = nullptr;
  int total = 0;
  // Entries are looked up in the shared table by value, so a number listed here must also exist
  // there. These calls decide the menu order, which differs from the table's: Generated comes
  // third here and fourth there.
  for (int value : {8, 32, 1}) {
    RNA_enum_item_append_by_value(&items, &total, rna_material_slot_coords_items, value);
  }
  if (!ma || ma->material_type != MA_TYPE_VOLUME) {
    for (int value : {16, 8192, 256, 1024, 4, 2, 16384, 4096}) {
      RNA_enum_item_append_by_value(&items, &total, rna_material_slot_coords_items, value);
    }
  }
  RNA_enum_item_terminate(&items, &total);
  *free = 1;
  return items;
}

// The on/off state is kept in the material's septex mask, not in the slot, so the slot's index
// must be found first by comparing pointers. A slot that is not found reads as disabled.
static int rna_material_slot_enabled_read(PointerRNA *ptr)
{
  Material *ma = rna_slot_material(ptr);
  for (int i = 0; ma && i < MAX_MTEX; i++) {
    if (ma->mtex[i] == ptr->data) {
      // A set bit means switched off. With septex equal to 8, slot 3 reads 0 because 1 << 3 is 8,
      // and the other slots read 1.
      return (ma->septex & (1 << i)) ? 0 : 1;
    }
  }
  return 0;
}

// Enabling clears the bit and disabling sets it, matching the inverted sense used by the read
// callback. Without a material owner nothing is written.
static void rna_material_slot_enabled_write(PointerRNA *ptr, int value)
{
  Material *ma = rna_slot_material(ptr);
  for (int i = 0; ma && i < MAX_MTEX; i++) {
    if (ma->mtex[i] != ptr->data) {
      // The loop carries on after a match, so if the same slot pointer sits at several indices,
      // every matching bit is updated.
      continue;
    }
    if (value) {
      ma->septex &= ~(1 << i);
    } else {
      ma->septex |= (1 << i);
    }
  }
}

static void rna_MaterialTextureSlot_uv_layer_get(PointerRNA *ptr, char *value)
{
  QVI_str_copy_bounded(value, rna_mtex(ptr)->uvname, 32);
}

// Stops at 31, one below the 32 used by the copies, which leaves room for the terminator. The
// three numbers depend on the size of uvname and have to change together.
static int rna_MaterialTextureSlot_uv_layer_length(PointerRNA *ptr)
{
  return int(strnlen(rna_mtex(ptr)->uvname, 31));
}

static void rna_MaterialTextureSlot_uv_layer_set(PointerRNA *ptr, const char *value)
{
  QVI_str_copy_bounded(rna_mtex(ptr)->uvname, value, 32);
}

#else

#include "rna_define_fields.h"

#include <cmath>

// The general slot properties and the brush slot use this callback, which picks a notifier by
// owner type. The material, world and lamp kinds name their owner's own recalculation callback for
// most of theirs.
static const char *const slot_changed = "rna_texture_slot_changed";
static const char *const material_recalc = "rna_material_recalc_notify";

// The hard limits stay at the full float range, so the given range guides the interface without
// restricting what may be stored. A factor shown as 0 to 1 can still hold 2.5.
static PropertyRNA *def_soft_float(StructRNA *srna, const char *identifier, const char *field,
                                   double soft_min, double soft_max, const char *ui_name,
                                   const char *update)
{
  PropertyRNA *prop =
      rna_def_field_float(srna, identifier, PROP_NONE, field, -FLT_MAX, FLT_MAX, ui_name, update);
  RNA_def_property_ui_range(prop, soft_min, soft_max, 10, 3);
  return prop;
}

// The owner kinds share the stored field "texco" but not its meaning: 1024 is Window for a
// material and Tube for a world. Each caller therefore passes its own list, and the default must
// be a value from that list.
static PropertyRNA *def_coords(StructRNA *srna, const EnumPropertyItem *items, int default_value,
                               const char *update)
{
  PropertyRNA *prop = rna_def_field_enum(srna, "texture_coordinates", "texco", items,
                                         "Texture Coordinates", update);
  RNA_def_property_enum_default(prop, default_value);
  return prop;
}

// A null update name leaves the property without an update callback, so the caller decides whether
// a change of object triggers anything.
static void def_object(StructRNA *srna, const char *update)
{
  PropertyRNA *prop = rna_def_field_pointer(srna, "object", "object", "Object", "Object");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  if (update) {
    RNA_def_property_update(prop, 0, update);
  }
}

// Defines what every slot kind inherits. The other kinds name "TextureSlot" as their base, and the
// path callback registered here works from the owner, so it is not specific to one kind.
static void rna_def_texture_slot(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "TextureSlot", nullptr);
  RNA_def_struct_sdna(srna, "MTex");
  RNA_def_struct_ui_text_set(srna, "Texture Slot",
                             "Texture slot defining the mapping and influence of a texture");
  RNA_def_struct_path_func(srna, "rna_texture_slot_path_build");

  // The numbers are stored in files and are independent of the menu order: Multiply is 1 but is
  // listed fourth. There is no item for 14, so do not renumber the entries to close the gap.
  static const EnumPropertyItem blend_items[] = {
      {0, "MIX", 0, "Mix", ""},
      {2, "ADD", 0, "Add", ""},
      {3, "SUBTRACT", 0, "Subtract", ""},
      {1, "MULTIPLY", 0, "Multiply", ""},
      {8, "SCREEN", 0, "Screen", ""},
      {9, "OVERLAY", 0, "Overlay", ""},
      {6, "DIFFERENCE", 0, "Difference", ""},
      {4, "DIVIDE", 0, "Divide", ""},
      {5, "DARKEN", 0, "Darken", ""},
      {7, "LIGHTEN", 0, "Lighten", ""},
      {10, "HUE", 0, "Hue", ""},
      {11, "SATURATION", 0, "Saturation", ""},
      {12, "VALUE", 0, "Value", ""},
      {13, "COLOR", 0, "Color", ""},
      {15, "SOFT LIGHT", 0, "Soft Light", ""},
      {16, "LINEAR LIGHT", 0, "Linear Light", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // A placeholder that satisfies the enum definition. The real entries come from
  // rna_texture_slot_output_items_build, attached below, because they depend on the slot's node
  // tree.
  static const EnumPropertyItem output_items[] = {
      {0, "DUMMY", 0, "Dummy", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };

  rna_def_field_enum(srna, "blend_type", "blendtype", blend_items, "Blend Type", slot_changed);
  // The field named is "r", the first color component, and the array length of 3 extends the
  // property from there over the two that follow. Those components must stay adjacent in the
  // struct.
  PropertyRNA *prop =
      rna_def_field_float(srna, "color", PROP_COLOR, "r", -FLT_MAX, FLT_MAX, "Color", slot_changed);
  RNA_def_property_array(prop, 3);
  RNA_def_property_ui_range(prop, 0, 1, 10, 3);
  def_soft_float(srna, "default_value", "def_var", 0, 1, "Default Value", slot_changed);

  prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  // There is no setter, because the name belongs to the texture. Removing the editable flag keeps
  // the interface in step with that.
  RNA_def_property_string_funcs(prop, "rna_TextureSlot_name_get", "rna_TextureSlot_name_length",
                                nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Name", "Texture slot name");
  RNA_def_property_update(prop, 0, slot_changed);
  RNA_def_struct_name_property(srna, prop);

  rna_def_field_flag(srna, "negate", "texflag", 0x4, "Negate", slot_changed);
  // Subtype and unit are combined into one integer, so the offset behaves as a translation and is
  // also shown in length units.
  prop = rna_def_field_float(srna, "offset", int(PROP_TRANSLATION) | int(PROP_UNIT_LENGTH), "ofs",
                             -FLT_MAX, FLT_MAX, "Offset", slot_changed);
  RNA_def_property_array(prop, 3);
  RNA_def_property_ui_range(prop, -10, 10, 10, 2);

  prop = rna_def_field_enum(srna, "output_node", "which_output", output_items, "Output Node",
                            slot_changed);
  // The read callback is attached along with the item callback so that the value shown is one the
  // tree still offers. No write callback is given, hence the null in the middle.
  RNA_def_property_enum_funcs(prop, "rna_texture_slot_output_validated_read", nullptr,
                              "rna_texture_slot_output_items_build");

  rna_def_field_flag(srna, "rgb_to_intensity", "texflag", 0x1, "RGB to Intensity", slot_changed);
  prop =
      rna_def_field_float(srna, "size", PROP_XYZ, "size", -FLT_MAX, FLT_MAX, "Size", slot_changed);
  RNA_def_property_array(prop, 3);
  RNA_def_property_ui_range(prop, -100, 100, 10, 2);
  rna_def_field_flag(srna, "stencil", "texflag", 0x2, "Stencil", slot_changed);

  prop = rna_def_field_pointer(srna, "texture", "tex", "Texture", "Texture");
  // Besides being editable, this pointer is flagged as counting users, since a slot keeps its
  // texture in use. The object pointers on slots carry no such flag.
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
  RNA_def_property_update(prop, 0, slot_changed);
}

static void rna_def_material_texture_slot(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "MaterialTextureSlot", "TextureSlot");
  RNA_def_struct_sdna(srna, "MTex");
  RNA_def_struct_ui_text_set(srna, "Material Texture Slot",
                             "Texture slot for textures in a Material datablock");

  // Several names deliberately sit on one bit of "mapto", one for surfaces and another for
  // volumes. Setting 0x80, for example, makes both map_alpha and map_density read true, so
  // clearing either one clears the other.
  const struct {
    const char *identifier;
    int bit;
    const char *ui_name;
    bool volume_note;
  } map_flags[] = {
      {"map_colordiff", 0x1, "Diffuse Color", false},
      {"map_coloremission", 0x1, "Emission Color", false},
      {"map_normal", 0x2, "Normal", false},
      {"map_colorspec", 0x4, "Specular Color", false},
      {"map_colorreflection", 0x4, "Reflection Color", false},
      {"map_mirror", 0x8, "Mirror", false},
      {"map_colortransmission", 0x8, "Transmission Color", true},
      {"map_diffuse", 0x10, "Diffuse", false},
      {"map_scattering", 0x10, "Scattering", false},
      {"map_specular", 0x20, "Specular", false},
      {"map_reflection", 0x20, "Reflection", true},
      {"map_emit", 0x40, "Emit", false},
      {"map_emission", 0x40, "Emission", false},
      {"map_alpha", 0x80, "Alpha", false},
      {"map_density", 0x80, "Density", false},
      {"map_hardness", 0x100, "Hardness", false},
      {"map_raymir", 0x200, "Ray-Mirror", false},
      {"map_translucency", 0x400, "Translucency", false},
      {"map_ambient", 0x800, "Ambient", false},
      {"map_displacement", 0x1000, "Displacement", false},
      {"map_warp", 0x2000, "Warp", false},
  };
  for (const auto &f : map_flags) {
    PropertyRNA *prop = rna_def_field_flag(srna, f.identifier, "mapto", f.bit, f.ui_name,
                                           f.volume_note ? nullptr : material_recalc);
    // The marked rows were created with a null callback and get a texture notifier instead, so
    // changing them does not call the material recalculation.
    if (f.volume_note) {
      RNA_def_property_update(prop, NOTIFY_TEXTURE, nullptr);
    }
  }

  // The ranges are interface ranges only. Emit Factor and Emission Factor share the field emitfac,
  // so a value of -0.5 entered through the first also shows in the second, outside its 0 to 1
  // range.
  const struct {
    const char *identifier, *field;
    double soft_min, soft_max;
    const char *ui_name;
    bool volume_note;
  } factors[] = {
      {"alpha_factor", "alphafac", -1, 1, "Alpha Factor", false},
      {"ambient_factor", "ambfac", -1, 1, "Ambient Factor", false},
      {"colordiff_factor", "colfac", 0, 1, "Diffuse Color Factor", false},
      {"coloremission_factor", "colemitfac", 0, 1, "Emission Color Factor", false},
      {"colorreflection_factor", "colreflfac", 0, 1, "Reflection Color Factor", false},
      {"colorspec_factor", "colspecfac", 0, 1, "Specular Color Factor", false},
      {"colortransmission_factor", "coltransfac", 0, 1, "Transmission Color Factor", true},
      {"density_factor", "densfac", 0, 1, "Density Factor", false},
      {"diffuse_factor", "difffac", -1, 1, "Diffuse Factor", false},
      {"displacement_factor", "dispfac", -1, 1, "Displacement Factor", false},
      {"emission_factor", "emitfac", 0, 1, "Emission Factor", false},
      {"emit_factor", "emitfac", -1, 1, "Emit Factor", false},
      {"hardness_factor", "hardfac", -1, 1, "Hardness Factor", false},
      {"mirror_factor", "mirrfac", 0, 1, "Mirror Factor", false},
      {"normal_factor", "norfac", -5, 5, "Normal Factor", false},
      {"raymir_factor", "raymirrfac", -1, 1, "Ray Mirror Factor", false},
      {"reflection_factor", "reflfac", 0, 1, "Reflection Factor", false},
      {"scattering_factor", "scatterfac", 0, 1, "Scattering Factor", false},
      {"specular_factor", "specfac", -1, 1, "Specular Factor", false},
      {"translucency_factor", "translfac", -1, 1, "Translucency Factor", false},
      {"warp_factor", "warpfac", 0, 1, "Warp Factor", false},
  };
  for (const auto &f : factors) {
    PropertyRNA *prop = def_soft_float(srna, f.identifier, f.field, f.soft_min, f.soft_max,
                                       f.ui_name, f.volume_note ? nullptr : material_recalc);
    if (f.volume_note) {
      RNA_def_property_update(prop, NOTIFY_TEXTURE, nullptr);
    }
  }

  PropertyRNA *prop = RNA_def_property(srna, "enabled", PROP_BOOLEAN, PROP_NONE);
  // No stored field is named because the state is a bit in the owning material. The two callbacks
  // find the slot's index there and invert the bit.
  RNA_def_property_boolean_funcs(prop, "rna_material_slot_enabled_read",
                                 "rna_material_slot_enabled_write");
  RNA_def_property_ui_text_set(prop, "Enabled", "Enable this material texture slot");
  RNA_def_property_update(prop, 0, material_recalc);

  // These flags share "texflag" with negate, rgb_to_intensity and stencil of the base slot, which
  // take 0x4, 0x1 and 0x2. A new flag on either struct must avoid the bits of both.
  rna_def_field_flag(srna, "from_dupli", "texflag", 0x20, "From Dupli", material_recalc);
  rna_def_field_flag(srna, "from_original", "texflag", 0x40, "From Original", material_recalc);
  rna_def_field_flag(srna, "new_bump", "texflag", 0x80, "New Bump", material_recalc);

  static const EnumPropertyItem mapping_items[] = {
      {0, "FLAT", 0, "Flat", ""},     {1, "CUBE", 0, "Cube", ""},        {2, "TUBE", 0, "Tube", ""},
      {3, "SPHERE", 0, "Sphere", ""}, {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem normal_space_items[] = {
      {0, "CAMERA", 0, "Camera", ""},    {1, "WORLD", 0, "World", ""},
      {2, "OBJECT", 0, "Object", ""},    {3, "TANGENT", 0, "Tangent", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem axis_items[] = {
      {0, "NONE", 0, "None", ""},
      {1, "X", 0, "X", ""},
      {2, "Y", 0, "Y", ""},
      {3, "Z", 0, "Z", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "mapping", "mapping", mapping_items, "Mapping", material_recalc);
  rna_def_field_enum(srna, "normal_map_space", "normapspace", normal_space_items,
                     "Normal Map Space", material_recalc);
  def_object(srna, material_recalc);

  prop = def_coords(srna, rna_material_slot_coords_items, 8, material_recalc);
  // The full table is given to the definition and the item callback narrows it at run time. The
  // default of 8, Global, is one of the three values offered to every material type, volumes
  // included.
  RNA_def_property_enum_funcs(prop, nullptr, nullptr, "rna_material_slot_coords_items_build");

  prop = RNA_def_property(srna, "uv_layer", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "uvname");
  // The callbacks bound the copies to the size of uvname in both directions. The field is still
  // named above, so the property stays linked to its stored data.
  RNA_def_property_string_funcs(prop, "rna_MaterialTextureSlot_uv_layer_get",
                                "rna_MaterialTextureSlot_uv_layer_length",
                                "rna_MaterialTextureSlot_uv_layer_set");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "UV Layer", "");
  RNA_def_property_update(prop, 0, material_recalc);

  // The two arrays are matched by index, so their order must stay the same. All three properties
  // use one axis list, where 0 means no axis and 1 to 3 mean X to Z.
  const char *axes[][2] = {{"x_mapping", "projx"}, {"y_mapping", "projy"}, {"z_mapping", "projz"}};
  const char *axis_names[] = {"X Mapping", "Y Mapping", "Z Mapping"};
  for (int i = 0; i < 3; i++) {
    rna_def_field_enum(srna, axes[i][0], axes[i][1], axis_items, axis_names[i], material_recalc);
  }
}

// World slots reuse fields that materials read differently: "colfac" is the horizon factor here
// and the diffuse color factor there. What the stored data means therefore depends on the owner.
static void rna_def_world_texture_slot(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "WorldTextureSlot", "TextureSlot");
  RNA_def_struct_sdna(srna, "MTex");
  RNA_def_struct_ui_text_set(srna, "World Texture Slot",
                             "Texture slot for textures in a World datablock");
  const char *update = "rna_world_recalc_notify";
  const char *factors[][3] = {{"blend_factor", "blendfac", "Blend Factor"},
                              {"horizon_factor", "colfac", "Horizon Factor"},
                              {"zenith_down_factor", "zendownfac", "Zenith Down Factor"},
                              {"zenith_up_factor", "zenupfac", "Zenith Up Factor"}};
  for (const auto &f : factors) {
    def_soft_float(srna, f[0], f[1], 0, 1, f[2], update);
  }
  // Bits of "mapto" are numbered for worlds alone, so 0x2 is Horizon here but Normal on a material
  // and Shadow on a lamp. The rows are not in bit order: Zenith Down is 0x8 and Zenith Up 0x4.
  const struct {
    const char *identifier;
    int bit;
    const char *ui_name;
  } flags[] = {{"map_blend", 0x1, "Blend"},
               {"map_horizon", 0x2, "Horizon"},
               {"map_zenith_down", 0x8, "Zenith Down"},
               {"map_zenith_up", 0x4, "Zenith Up"}};
  for (const auto &f : flags) {
    rna_def_field_flag(srna, f.identifier, "mapto", f.bit, f.ui_name, update);
  }
  def_object(srna, update);
  static const EnumPropertyItem coords[] = {
      {128, "VIEW", 0, "View", ""},      {8, "GLOBAL", 0, "Global", ""},
      {64, "ANGMAP", 0, "AngMap", ""},   {256, "SPHERE", 0, "Sphere", ""},
      {1024, "TUBE", 0, "Tube", ""},     {32, "OBJECT", 0, "Object", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_coords(srna, coords, 128, update);
}

static void rna_def_lamp_texture_slot(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "LampTextureSlot", "TextureSlot");
  RNA_def_struct_sdna(srna, "MTex");
  RNA_def_struct_ui_text_set(srna, "Lamp Texture Slot",
                             "Texture slot for textures in a Lamp datablock");
  const char *update = "rna_lamp_recalc_notify";
  def_soft_float(srna, "color_factor", "colfac", 0, 1, "Color Factor", update);
  rna_def_field_flag(srna, "map_color", "mapto", 0x1, "Color", update);
  rna_def_field_flag(srna, "map_shadow", "mapto", 0x2, "Shadow", update);
  def_object(srna, nullptr);
  def_soft_float(srna, "shadow_factor", "shadowfac", 0, 1, "Shadow Factor", update);
  // A shorter list than the world's, with the same numbers for the three entries they share. The
  // default differs too: lamps start at 8, Global, and worlds at 128, View.
  static const EnumPropertyItem coords[] = {
      {8, "GLOBAL", 0, "Global", ""},
      {128, "VIEW", 0, "View", ""},
      {32, "OBJECT", 0, "Object", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_coords(srna, coords, 8, nullptr);
}

static void rna_def_brush_texture_slot(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "BrushTextureSlot", "TextureSlot");
  RNA_def_struct_sdna(srna, "MTex");
  RNA_def_struct_ui_text_set(srna, "Brush Texture Slot",
                             "Texture slot for textures in a Brush datablock");
  // Unlike the soft factors, this has hard limits, from 0 to two pi radians, a full turn. The
  // stored field is "rot", and the text set on the next line adds a description to the label.
  PropertyRNA *prop = rna_def_field_float(srna, "angle", PROP_ANGLE, "rot", 0, float(2.0 * M_PI),
                                          "Angle", slot_changed);
  RNA_def_property_ui_text_set(prop, "Angle", "Defines brush texture rotation");
  static const EnumPropertyItem map_mode_items[] = {
      {0, "FIXED", 0, "Fixed", ""},
      {1, "TILED", 0, "Tiled", ""},
      {2, "3D", 0, "3D", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "map_mode", "brush_map_mode", map_mode_items, "Mode", slot_changed);
}

// The base must be defined first, since the four calls after it refer to "TextureSlot" by name.
// Those four do not depend on each other.
void RNA_def_texture_slot(QuorvixRNA *root)
{
  rna_def_texture_slot(root);
  rna_def_material_texture_slot(root);
  rna_def_world_texture_slot(root);
  rna_def_lamp_texture_slot(root);
  rna_def_brush_texture_slot(root);
}

#endif
