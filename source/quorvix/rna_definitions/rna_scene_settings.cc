/* The settings records a scene holds: editing tools ("ToolSettings"), display units
 * ("UnitSettings"), render layers ("SceneRenderLayer") and the game engine ("SceneGameData"). */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#include "scene_types.h"

#include <cfloat>
#include <climits>

#ifdef RNA_RUNTIME

#include "EM_editmesh.h"
#include "QKE_node.h"
#include "RNA_notifier.h"

#include "QKE_global.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"

#include "mesh_types.h"
#include "node_types.h"
#include "object_types.h"

#include <cstring>

// Compared with node->type when a layer is renamed, so it has to stay equal to the type number
// that Render Layers nodes carry. With any other value the rename would skip those nodes without
// an error.
#define CMP_NODE_R_LAYERS 221

/* The scene owning a settings record, found from the pointer's owner. */
static Scene *rna_owner_scene(PointerRNA *ptr)
{
  // The two-letter code at the start of an ID name tells its type, and "SC" marks a scene. The
  // cast is valid only after that test. A pointer with no owner, or one owned by another kind of
  // datablock, gives null, so callers have to handle null.
  ID *id = ptr->owner_id;
  return id && id->name[0] == 'S' && id->name[1] == 'C' ? reinterpret_cast<Scene *>(id) : nullptr;
}

/* ---- Tool settings ---- */

static ToolSettings *rna_tool_settings(PointerRNA *ptr)
{
  return static_cast<ToolSettings *>(ptr->data);
}

// Spreads the bits of selectmode over three booleans in the fixed order vertex, edge, face. The
// setter reads the array in the same order, so the two have to change together. A mode holding the
// vertex and face bits reads as 1, 0, 1.
static void rna_ToolSettings_mesh_selection_mode_get(PointerRNA *ptr, int *values)
{
  const short mode = rna_tool_settings(ptr)->selectmode;
  values[0] = (mode & SCE_SELECT_VERTEX) != 0;
  values[1] = (mode & SCE_SELECT_EDGE) != 0;
  values[2] = (mode & SCE_SELECT_FACE) != 0;
}

/* The active object when it is a mesh in edit mode, with its edit mesh. */
static EditMesh *rna_scene_edit_mesh(Scene *scene)
{
  // Uses the active base of the scene, not the selected objects. A null scene is accepted, so the
  // result of rna_owner_scene can be passed straight in.
  Object *ob = scene && scene->basact ? scene->basact->object : nullptr;
  // The type test has to come before the cast below, because data points to a Mesh only for mesh
  // objects. Any failed test gives null, which callers read as "no mesh is being edited".
  if (!ob || ob->type != OB_MESH || !(ob->mode & OB_MODE_EDIT) || !ob->data) {
    return nullptr;
  }
  return static_cast<Mesh *>(ob->data)->edit_mesh;
}

// Rebuilds the mode from the three booleans, stores it in the tool settings, then passes it to the
// mesh being edited, if there is one. Without the second step the open edit mesh would not be told
// of the new mode.
static void rna_ToolSettings_mesh_selection_mode_set(PointerRNA *ptr, const int *values)
{
  const int mode = (values[0] ? SCE_SELECT_VERTEX : 0) | (values[1] ? SCE_SELECT_EDGE : 0) |
                   (values[2] ? SCE_SELECT_FACE : 0);
  // At least one element type has to stay on. Input of 0, 0, 0 is dropped and the old mode kept,
  // so switching off the last active mode has no effect.
  if (!mode) {
    return;
  }
  rna_tool_settings(ptr)->selectmode = short(mode);
  EditMesh *em = rna_scene_edit_mesh(rna_owner_scene(ptr));
  if (em) {
    EM_selectmode_set(em, mode);
  }
}

// Update callback of mesh_selection_mode. It finds the scene from the pointer's owner and ignores
// the scene argument, so the edit mesh it reports is looked up the same way as in the setter. It
// sends two notifiers, one for the geometry selection and one for the tool settings.
static void rna_ToolSettings_select_mode_update(Main * /*main*/, Scene * /*scene*/,
                                                PointerRNA *ptr)
{
  rna_notifier_add_global(NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, rna_scene_edit_mesh(rna_owner_scene(ptr)));
  rna_notifier_add_global(NOTIFY_SCENE | NDATA_TOOL_SETTINGS, nullptr);
}

static void rna_ToolSettings_etch_template_set(PointerRNA *ptr, PointerRNA value)
{
  Object *ob = static_cast<Object *>(value.data);
  // Only armature objects are accepted as a template. Anything else, including an empty value,
  // stores null, so picking a mesh object clears an earlier template instead of leaving it in
  // place.
  rna_tool_settings(ptr)->skgen_template = ob && ob->type == OB_ARMATURE ? ob : nullptr;
}

// The paint settings are embedded in ToolSettings, not pointed to, so the getter wraps the address
// of the member in a new pointer derived from the parent. The result is therefore usable only as
// long as the ToolSettings record exists.
static PointerRNA rna_ToolSettings_image_paint_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, RNA_struct_find("ImagePaint"),
                                  &rna_tool_settings(ptr)->imapaint);
}

// Same scheme as image_paint: the particle settings are a member of ToolSettings, and their
// address is handed out.
static PointerRNA rna_ToolSettings_particle_edit_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, RNA_struct_find("ParticleEdit"),
                                  &rna_tool_settings(ptr)->particle);
}

/* ---- Render layers ---- */

static SceneRenderLayer *rna_render_layer(PointerRNA *ptr)
{
  return static_cast<SceneRenderLayer *>(ptr->data);
}

/* Render Layers nodes that show this scene's layer at the renamed layer's position follow the
 * name, whether they name this scene or no scene; nodes reading another scene keep theirs. */
static void rna_SceneRenderLayer_name_set(PointerRNA *ptr, const char *value)
{
  SceneRenderLayer *srl = rna_render_layer(ptr);
  // The copy is limited to the size of the name buffer, so a long name is cut. The loop below
  // copies from srl->name, not from value, so nodes get the name as it was actually stored.
  QVI_str_copy_bounded_utf8(srl->name, value, sizeof(srl->name));
  Scene *scene = rna_owner_scene(ptr);
  // The layer is already renamed at this point. Without an owning scene or a node tree there are
  // no nodes to bring in line, so stopping here is a normal outcome.
  if (!scene || !scene->nodetree) {
    return;
  }
  // Nodes refer to a layer by its position in the list, held in custom1, not by pointer. Renaming
  // the layer at index 2 therefore touches nodes whose custom1 is 2. Code that reorders or removes
  // layers has to keep this link in mind.
  const int index = QVI_list_index_of(&scene->r.layers, srl);
  for (bNode *node = static_cast<bNode *>(scene->nodetree->nodes.first); node;
       node = node->next) {
    // A node with no scene set is treated as reading the scene that owns the tree.
    const bool this_scene = node->id == nullptr || node->id == &scene->id;
    if (node->type == CMP_NODE_R_LAYERS && this_scene && node->custom1 == index) {
      QVI_str_copy_bounded_utf8(node->name, srl->name, sizeof(node->name));
    }
  }
}

static void rna_SceneRenderLayer_visible_layers_set(PointerRNA *ptr, const int *values)
{
  // Goes through the keep-one helper, unlike the Z-mask setter below, which accepts an empty set.
  // The 20 matches the array length given to the property.
  rna_bit_array_write_keep_one(&rna_render_layer(ptr)->lay, values, 20);
}

static void rna_SceneRenderLayer_zmask_layers_set(PointerRNA *ptr, const int *values)
{
  int *word = &rna_render_layer(ptr)->lay_zmask;
  // Sets or clears bits 0 to 19 one by one and leaves the higher bits of the word as they were.
  // With a word of 0x3 and only values[1] on, bit 0 is cleared and bit 1 kept, giving 0x2. All 20
  // values may be off, which leaves no Z-mask layer.
  for (int i = 0; i < 20; i++) {
    *word = values[i] ? (*word | (1 << i)) : (*word & ~(1 << i));
  }
}

// Runs after a change to a pass, a pass exclusion or an override, so that the node tree's hidden
// passes are worked out again for the scene. It does nothing when the scene has no node tree.
static void rna_SceneRenderLayer_passes_update(Main * /*main*/, Scene * /*scene*/,
                                               PointerRNA *ptr)
{
  Scene *scene = rna_owner_scene(ptr);
  if (scene && scene->nodetree) {
    QKE_node_tree_force_hidden_passes(scene->nodetree, scene);
  }
}

/* ---- Game data ---- */

#define FILE_AUTOPLAY 0x4

// The pointer is unused because the setting is one bit in the global file flags, not a member of
// GameData. It reads the same whichever scene it is asked through.
static int rna_SceneGameData_auto_start_get(PointerRNA * /*ptr*/)
{
  // The comparison turns the masked value 0x4 into 1, so the caller gets a plain 0 or 1.
  return (QKE_globals.file_flags & FILE_AUTOPLAY) != 0;
}

static void rna_SceneGameData_auto_start_set(PointerRNA * /*ptr*/, int value)
{
  // Changes only the autoplay bit and keeps the other file flags. Flags of 0x3 become 0x7 when
  // switched on and return to 0x3 when switched off.
  QKE_globals.file_flags = value ? (QKE_globals.file_flags | FILE_AUTOPLAY)
                                 : (QKE_globals.file_flags & ~FILE_AUTOPLAY);
}

// The resolution is stored as a short but offered as a float, so this getter and its setter
// convert between the two.
static float rna_SceneGameData_occlusion_culling_resolution_get(PointerRNA *ptr)
{
  return float(static_cast<GameData *>(ptr->data)->occlusionRes);
}

static void rna_SceneGameData_occlusion_culling_resolution_set(PointerRNA *ptr, float value)
{
  // Clamping has to come before the cast: 1024 fits in a short, while an unchecked large float
  // might not. The cast then drops the fraction, so 200.9 is stored as 200, 50 as 128 and 5000 as
  // 1024.
  value = value < 128.0f ? 128.0f : (value > 1024.0f ? 1024.0f : value);
  static_cast<GameData *>(ptr->data)->occlusionRes = short(value);
}

#else

// This half is compiled when RNA_RUNTIME is not defined, while the callbacks above exist only when
// it is. Callbacks are therefore named by strings, and renaming a function means changing its
// string here too, as the compiler cannot match them in this half.
static void rna_def_tool_settings(QuorvixRNA *root)
{
  // Both values contain bit 0x1, the bit that use_auto_keying exposes from the same field: 3 is
  // 0x1 with 0x2, and 5 is 0x1 with 0x4. The entry with a null identifier ends the list, as in the
  // other item lists.
  static const EnumPropertyItem autokey_items[] = {
      {3, "ADD_REPLACE_KEYS", 0, "Add & Replace", ""},
      {5, "REPLACE_KEYS", 0, "Replace", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem edge_path_items[] = {
      {0, "SELECT", 0, "Select", ""},     {1, "SEAM", 0, "Tag Seam", ""},
      {2, "SHARP", 0, "Tag Sharp", ""},   {3, "CREASE", 0, "Tag Crease", ""},
      {4, "BEVEL", 0, "Tag Bevel", ""},   {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem proportional_items[] = {
      {0, "DISABLED", 0, "Disable", ""},
      {1, "ENABLED", 0, "Enable", ""},
      {2, "CONNECTED", 0, "Connected", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem falloff_items[] = {
      {0, "SMOOTH", 0, "Smooth", ""},   {1, "SPHERE", 0, "Sphere", ""},
      {2, "ROOT", 0, "Root", ""},       {3, "SHARP", 0, "Sharp", ""},
      {4, "LINEAR", 0, "Linear", ""},   {5, "CONSTANT", 0, "Constant", ""},
      {6, "RANDOM", 0, "Random", ""},   {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem roll_items[] = {
      {0, "NONE", 0, "None", ""},
      {1, "VIEW", 0, "View", ""},
      {2, "JOINT", 0, "Joint", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem convert_items[] = {
      {0, "FIXED", 0, "Fixed", ""},       {1, "LENGTH", 0, "Length", ""},
      {2, "ADAPTIVE", 0, "Adaptive", ""}, {3, "RETARGET", 0, "Retarget", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem snap_element_items[] = {
      {0, "INCREMENT", 0, "Increment", ""}, {1, "VERTEX", 0, "Vertex", ""},
      {2, "EDGE", 0, "Edge", ""},           {3, "FACE", 0, "Face", ""},
      {4, "VOLUME", 0, "Volume", ""},       {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem snap_target_items[] = {
      {0, "CLOSEST", 0, "Closest", ""}, {1, "CENTER", 0, "Center", ""},
      {2, "MEDIAN", 0, "Median", ""},   {3, "ACTIVE", 0, "Active", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The values are separate bits, not a running count, so a further item would need a value of its
  // own such as 16.
  static const EnumPropertyItem uv_select_items[] = {
      {1, "VERTEX", 0, "Vertex", ""}, {2, "EDGE", 0, "Edge", ""},
      {4, "FACE", 0, "Face", ""},     {8, "ISLAND", 0, "Island", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };

  StructRNA *srna = RNA_def_struct(root, "ToolSettings", nullptr);
  RNA_def_struct_sdna(srna, "ToolSettings");
  RNA_def_struct_ui_text_set(srna, "Tool Settings", "");

  // The fifth column is the notifier sent on change, with 0 for none. The sixth equals the value
  // of the first item in the row's list, which matters for lists without a zero item: 3 for
  // autokey_mode and 1 for uv_selection_mode.
  static const EnumRow enums[] = {
      {"autokey_mode", "autokey_mode", autokey_items, 0, 0, 3, "Auto-Keying Mode"},
      {"edge_path_mode", "edge_mode", edge_path_items, 0, 0, 0, "Edge Path Mode"},
      {"etch_convert_mode", "bone_sketching_convert", convert_items, 1, NOTIFY_SPACE | NDATA_SPACE_VIEW3D, 0,
       "Stroke conversion method"},
      {"etch_roll_mode", "skgen_retarget_roll", roll_items, 1, 0, 0, "Retarget roll mode"},
      {"proportional_editing", "proportional", proportional_items, 0, NOTIFY_SCENE | NDATA_TOOL_SETTINGS, 0,
       "Proportional Editing"},
      {"proportional_editing_falloff", "prop_mode", falloff_items, 0, NOTIFY_SCENE | NDATA_TOOL_SETTINGS, 0,
       "Proportional Editing Falloff"},
      {"snap_element", "snap_mode", snap_element_items, 0, NOTIFY_SCENE | NDATA_TOOL_SETTINGS, 0, "Snap Element"},
      {"snap_target", "snap_target", snap_target_items, 0, NOTIFY_SCENE | NDATA_TOOL_SETTINGS, 0, "Snap Target"},
      {"uv_selection_mode", "uv_selectmode", uv_select_items, 0, NOTIFY_SPACE | NDATA_SPACE_IMAGE, 1,
       "UV Selection Mode"},
  };
  rna_def_field_enum_rows(srna, ROWS(enums));

  // In 'b' rows the seventh column is the bit mask within the field. In 'f' and 'i' rows the
  // subtype and the limits come first and the mask stays 0. Several rows can share a field:
  // bone_sketching holds the enable bit 0x1, quick 0x2 and overdraw 0x4.
  static const SettingRow rows[] = {
      {'b', "auto_normalize", "auto_normalize", 0, 0, 0, 0x1, "WPaint Auto-Normalize"},
      {'b', "bone_sketching", "bone_sketching", 0, 0, 0, 0x1, "Use Bone Sketching"},
      {'b', "etch_autoname", "skgen_retarget_options", 0, 0, 0, 0x1, "Autoname"},
      {'b', "etch_overdraw", "bone_sketching", 0, 0, 0, 0x4, "Overdraw Sketching"},
      {'b', "etch_quick", "bone_sketching", 0, 0, 0, 0x2, "Quick Sketching"},
      {'b', "record_with_nla", "autokey_flag", 0, 0, 0, 0x400, "Layered"},
      {'b', "use_auto_keying", "autokey_mode", 0, 0, 0, 0x1, "Auto Keying"},
      {'f', "vertex_group_weight", "vgroup_weight", PROP_FACTOR, 0, 1, 0, "Vertex Group Weight"},
  };
  rna_def_field_rows(srna, ROWS(rows), nullptr);

  // The four trailing numbers are the interface range, step and precision, narrower than the hard
  // limits before them. etch_length_limit accepts 0.00001 to 100000, but the interface range is
  // 0.001 to 100.
  static const SettingRow etch_rows[] = {
      {'f', "etch_adaptive_limit", "skgen_correlation_limit", PROP_FACTOR, 0.00001, 1, 0,
       "Limit", 0.01, 1, 0.01, 3},
      {'f', "etch_length_limit", "skgen_length_limit", PROP_DISTANCE, 0.00001, 100000, 0,
       "Length", 0.001, 100, 0.1, 3},
      {'i', "etch_subdivision_number", "skgen_subdivision_number", PROP_NONE, 1, 10000, 0,
       "Subdivisions"},
  };
  // The notifier belongs to the whole call, which is why the rows are split over several tables.
  // Moving a row to another table changes which editors are told about its changes.
  rna_def_field_rows(srna, ROWS(etch_rows), nullptr, NOTIFY_SPACE | NDATA_SPACE_VIEW3D);

  static const SettingRow snap_rows[] = {
      {'b', "snap", "snap_flag", 0, 0, 0, 0x1, "Snap"},
      {'b', "snap_align_rotation", "snap_flag", 0, 0, 0, 0x2, "Snap Align Rotation"},
      {'b', "snap_peel_object", "snap_flag", 0, 0, 0, 0x4, "Snap Peel Object"},
      {'b', "snap_project", "snap_flag", 0, 0, 0, 0x8, "Project Individual Elements"},
  };
  rna_def_field_rows(srna, ROWS(snap_rows), nullptr, NOTIFY_SCENE | NDATA_TOOL_SETTINGS);

  static const SettingRow uv_rows[] = {
      {'b', "uv_local_view", "uv_flag", 0, 0, 0, 0x2, "UV Local View"},
      {'b', "uv_sync_selection", "uv_flag", 0, 0, 0, 0x1, "UV Sync Selection"},
  };
  rna_def_field_rows(srna, ROWS(uv_rows), nullptr, NOTIFY_SPACE | NDATA_SPACE_IMAGE);

  PropertyRNA *prop = rna_def_field_float(srna, "normal_size", PROP_DISTANCE, "normalsize",
                                          0.00001f, 1000, "Normal Size", nullptr);
  RNA_def_property_ui_range(prop, 0.01, 10, 10, 2);
  RNA_def_property_update(prop, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, nullptr);

  prop = RNA_def_property(srna, "automerge_editing", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "automerge", 0);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "AutoMerge Editing", "");

  static const char *const etch_texts[] = {"etch_number", "etch_side"};
  for (const char *identifier : etch_texts) {
    prop = RNA_def_property(srna, identifier, PROP_STRING, PROP_NONE);
    RNA_def_property_string_sdna(prop, nullptr, "skgen_num_string");
    // "etch_" is five characters long, so index 5 is the first letter after the prefix. 'n' gives
    // "Number" and any other letter gives "Side", so a further name in the list would need its own
    // case here.
    RNA_def_property_ui_text_set(prop, identifier[5] == 'n' ? "Number" : "Side", "");
  }

  prop = rna_def_field_pointer(srna, "etch_template", "skgen_template", "Object", "Template");
  // The custom setter restricts the property to armatures, since the declared type "Object" alone
  // would admit other kinds of object.
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_ToolSettings_etch_template_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);

  prop = RNA_def_property(srna, "mesh_selection_mode", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "selectmode", 1);
  // The length has to match the three values that the get and set callbacks index, because they do
  // no bounds check of their own.
  RNA_def_property_array(prop, 3);
  RNA_def_property_boolean_funcs(prop, "rna_ToolSettings_mesh_selection_mode_get",
                                 "rna_ToolSettings_mesh_selection_mode_set");
  RNA_def_property_ui_text_set(prop, "Mesh Selection Mode", "Which mesh elements selection works on");
  // No notifier is given here because the callback sends both of its notifiers itself.
  RNA_def_property_update(prop, 0, "rna_ToolSettings_select_mode_update");

  rna_def_field_pointer(srna, "sculpt", "sculpt", "Sculpt", "Sculpt");
  rna_def_field_pointer(srna, "vertex_paint", "vpaint", "VertexPaint", "Vertex Paint");
  // Weight paint reuses the VertexPaint type but reads its own field, wpaint, so the two modes
  // keep separate settings.
  rna_def_field_pointer(srna, "weight_paint", "wpaint", "VertexPaint", "Weight Paint");
  // No field name is given because the getter supplies the address of the embedded struct. The
  // same holds for particle_edit below.
  prop = rna_def_field_pointer(srna, "image_paint", nullptr, "ImagePaint", "Image Paint");
  RNA_def_property_pointer_funcs(prop, "rna_ToolSettings_image_paint_get", nullptr, nullptr);
  prop = rna_def_field_pointer(srna, "particle_edit", nullptr, "ParticleEdit", "Particle Edit");
  RNA_def_property_pointer_funcs(prop, "rna_ToolSettings_particle_edit_get", nullptr, nullptr);
}

static void rna_def_unit_settings(QuorvixRNA *root)
{
  static const EnumPropertyItem system_items[] = {
      {0, "NONE", 0, "None", ""},
      {1, "METRIC", 0, "Metric", ""},
      {2, "IMPERIAL", 0, "Imperial", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // RADIANS is 2, not 1, because the field is shared: bit 0x1 of flag belongs to use_separate. A
  // flag of 3 means radians with separate units switched on.
  static const EnumPropertyItem rotation_items[] = {
      {0, "DEGREES", 0, "Degrees", ""},
      {2, "RADIANS", 0, "Radians", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  StructRNA *srna = RNA_def_struct(root, "UnitSettings", nullptr);
  RNA_def_struct_sdna(srna, "UnitSettings");
  RNA_def_struct_nested(root, srna, "Scene");
  RNA_def_struct_ui_text_set(srna, "Unit Settings", "");

  PropertyRNA *prop = rna_def_field_enum(srna, "system", "system", system_items, "Unit System",
                                         nullptr);
  RNA_def_property_update(prop, NOTIFY_WINDOW, nullptr);
  prop = RNA_def_property(srna, "rotation_units", PROP_ENUM, PROP_NONE);
  // Defined as a bit-flag enum, since a plain enum would treat the whole field as its value and
  // clash with the use_separate bit.
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "flag");
  RNA_def_property_enum_items(prop, rotation_items);
  RNA_def_property_ui_text_set(prop, "Rotation Units", "Unit to use for displaying/editing rotation values");
  RNA_def_property_update(prop, NOTIFY_WINDOW, nullptr);

  prop = rna_def_field_flag(srna, "use_separate", "flag", 0x1, "Separate Units", nullptr);
  // Repeats the name in order to add the description, which the helper call above does not take.
  RNA_def_property_ui_text_set(prop, "Separate Units", "Display units in pairs");
  RNA_def_property_update(prop, NOTIFY_WINDOW, nullptr);

  prop = rna_def_field_float(srna, "scale_length", PROP_UNSIGNED, "scale_length", 0.00001f,
                             100000, "Unit Scale", nullptr);
  // The interface range is narrower than the hard limits of 0.00001 to 100000 set above, so very
  // small or large scales can still be stored. The lower limit keeps the scale above zero.
  RNA_def_property_ui_range(prop, 0.001, 100, 0.1, 3);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_update(prop, NOTIFY_WINDOW, nullptr);
}

static void rna_def_scene_render_layer(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "SceneRenderLayer", nullptr);
  RNA_def_struct_sdna(srna, "SceneRenderLayer");
  RNA_def_struct_ui_text_set(srna, "Scene Render Layer", "Render layer");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_string_funcs(prop, nullptr, nullptr, "rna_SceneRenderLayer_name_set");
  RNA_def_property_ui_text_set(prop, "Name", "Render layer name");
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_RENDER_OPTIONS, nullptr);
  // Marks "name" as the property that identifies a layer, so it has to be defined before this
  // call.
  RNA_def_struct_name_property(srna, prop);

  const char *const passes = "rna_SceneRenderLayer_passes_update";
  // Each row feeds up to two properties that use the same bit in different fields: the pass itself
  // in passflag and, where an exclude name is given, its exclusion in pass_xor. The bits are
  // written out because they are not consecutive: after 0x4000 the next one used is 0x10000.
  const struct {
    const char *identifier;
    int bit;
    const char *exclude, *ui_name;
  } pass_rows[] = {
      {"pass_combined", 0x1, nullptr, "Combined"},
      {"pass_z", 0x2, nullptr, "Z"},
      {"pass_color", 0x4, nullptr, "Color"},
      {"pass_diffuse", 0x8, nullptr, "Diffuse"},
      {"pass_specular", 0x10, "pass_specular_exclude", "Specular"},
      {"pass_shadow", 0x20, "pass_shadow_exclude", "Shadow"},
      {"pass_ao", 0x40, "pass_ao_exclude", "AO"},
      {"pass_reflection", 0x80, "pass_reflection_exclude", "Reflection"},
      {"pass_normal", 0x100, nullptr, "Normal"},
      {"pass_vector", 0x200, nullptr, "Vector"},
      {"pass_refraction", 0x400, "pass_refraction_exclude", "Refraction"},
      {"pass_object_index", 0x800, nullptr, "Object Index"},
      {"pass_uv", 0x1000, nullptr, "UV"},
      {"pass_indirect", 0x2000, "pass_indirect_exclude", "Indirect"},
      {"pass_mist", 0x4000, nullptr, "Mist"},
      {"pass_emit", 0x10000, "pass_emit_exclude", "Emit"},
      {"pass_environment", 0x20000, "pass_environment_exclude", "Environment"},
  };
  for (const auto &p : pass_rows) {
    prop = rna_def_field_flag(srna, p.identifier, "passflag", p.bit, p.ui_name, passes);
    // The helper above takes only the callback. This call adds the notifier and names the callback
    // again, because notifier and callback are set together.
    RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_RENDER_OPTIONS, passes);
    // Passes with a null exclude name get no exclusion property, so pass_shadow has a partner
    // using 0x20 in pass_xor while pass_z has none.
    if (p.exclude) {
      prop = rna_def_field_flag(srna, p.exclude, "pass_xor", p.bit, p.ui_name, passes);
      RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_RENDER_OPTIONS, passes);
    }
  }

  // These bits share layflag with "enabled" below, which uses 0x20000. A new row has to avoid that
  // bit as well as those listed here.
  static const SettingRow flags[] = {
      {'b', "all_z", "layflag", 0, 0, 0, 0x8000, "All Z"},
      {'b', "edge", "layflag", 0, 0, 0, 0x8, "Edge"},
      {'b', "halo", "layflag", 0, 0, 0, 0x4, "Halo"},
      {'b', "sky", "layflag", 0, 0, 0, 0x10, "Sky"},
      {'b', "solid", "layflag", 0, 0, 0, 0x1, "Solid"},
      {'b', "strand", "layflag", 0, 0, 0, 0x20, "Strand"},
      {'b', "zmask", "layflag", 0, 0, 0, 0x40000, "Zmask"},
      {'b', "zmask_negate", "layflag", 0, 0, 0, 0x80000, "Zmask Negate"},
      {'b', "ztransp", "layflag", 0, 0, 0, 0x2, "ZTransp"},
  };
  rna_def_field_rows(srna, ROWS(flags), nullptr, NOTIFY_SCENE | NDATA_RENDER_OPTIONS);

  prop = RNA_def_property(srna, "enabled", PROP_BOOLEAN, PROP_NONE);
  // The stored bit means "disabled", so the property reads inverted and a layflag without 0x20000
  // is an enabled layer. A value of 0x20001 reads as enabled off and solid on.
  RNA_def_property_boolean_negative_sdna(prop, nullptr, "layflag", 0x20000);
  RNA_def_property_ui_text_set(prop, "Enabled", "Disable or enable the render layer");
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_RENDER_OPTIONS, nullptr);

  prop = rna_def_field_pointer(srna, "light_override", "light_override", "Group",
                               "Light Override");
  // The override can be changed by the user and counts as a user of the group it points to. The
  // material override below follows the same rule.
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
  // Overrides run the same callback as the pass switches, so changing one also refreshes the
  // hidden passes in the node tree.
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_RENDER_OPTIONS, passes);
  prop = rna_def_field_pointer(srna, "material_override", "mat_override", "Material",
                               "Material Override");
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
  RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_RENDER_OPTIONS, passes);

  const struct {
    const char *identifier, *field, *set, *ui_name;
  } layer_sets[] = {
      {"visible_layers", "lay", "rna_SceneRenderLayer_visible_layers_set", "Visible Layers"},
      {"zmask_layers", "lay_zmask", "rna_SceneRenderLayer_zmask_layers_set", "Zmask Layers"},
  };
  for (const auto &l : layer_sets) {
    prop = RNA_def_property(srna, l.identifier, PROP_BOOLEAN, PROP_LAYER);
    RNA_def_property_boolean_sdna(prop, nullptr, l.field, 1);
    // The length matches the 20 used in both setters. Changing the number of layers means changing
    // all three places.
    RNA_def_property_array(prop, 20);
    // Only the setter is custom. Reading needs none, because the property is defined on the bits
    // of the field, starting at mask 1.
    RNA_def_property_boolean_funcs(prop, nullptr, l.set);
    RNA_def_property_ui_text_set(prop, l.ui_name, "");
    RNA_def_property_update(prop, NOTIFY_SCENE | NDATA_RENDER_OPTIONS, nullptr);
  }
}

static void rna_def_scene_game_data(QuorvixRNA *root)
{
  static const EnumPropertyItem stereo_items[] = {
      {1, "NONE", 0, "None", "Disable Stereo and Dome environments"},
      {2, "STEREO", 0, "Stereo", "Enable Stereo environment"},
      {3, "DOME", 0, "Dome", "Enable Dome environment"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The values start at 2, so 0 and 1 match no item. The row for stereo_mode in the enum table
  // gives 2 for this reason.
  static const EnumPropertyItem stereo_mode_items[] = {
      {2, "QUADBUFFERED", 0, "Quad-Buffer", ""}, {3, "ABOVEBELOW", 0, "Above-Below", ""},
      {4, "INTERLACED", 0, "Interlaced", ""},    {5, "ANAGLYPH", 0, "Anaglyph", ""},
      {6, "SIDEBYSIDE", 0, "Side-by-side", ""},  {7, "VINTERLACE", 0, "Vinterlace", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem dome_items[] = {
      {1, "FISHEYE", 0, "Fisheye", ""},
      {2, "TRUNCATED_FRONT", 0, "Front-Truncated", ""},
      {3, "TRUNCATED_REAR", 0, "Rear-Truncated", ""},
      {4, "ENVMAP", 0, "Cube Map", ""},
      {5, "PANORAM_SPH", 0, "Spherical Panoramic", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem framing_items[] = {
      {0, "LETTERBOX", 0, "Letterbox", ""},
      {1, "EXTEND", 0, "Extend", ""},
      {2, "SCALE", 0, "Scale", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem material_items[] = {
      {0, "TEXTURE_FACE", 0, "Texture Face", ""},
      {1, "MULTITEXTURE", 0, "Multitexture", ""},
      {2, "GLSL", 0, "GLSL", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem physics_items[] = {
      {0, "NONE", 0, "None", ""},
      {5, "BULLET", 0, "Bullet", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };

  StructRNA *srna = RNA_def_struct(root, "SceneGameData", nullptr);
  // The exposed name differs from the stored struct, which is GameData. Dotted field names below,
  // such as "dome.mode" and "framing.type", reach into structs nested inside it.
  RNA_def_struct_sdna(srna, "GameData");
  RNA_def_struct_nested(root, srna, "Scene");
  RNA_def_struct_ui_text_set(srna, "Game Data", "Game data for a Scene datablock");

  static const EnumRow enums[] = {
      {"stereo", "stereoflag", stereo_items, 0, NOTIFY_SCENE, 1, "Stereo Options"},
      {"stereo_mode", "stereomode", stereo_mode_items, 0, NOTIFY_SCENE, 2, "Stereo Mode"},
      {"dome_mode", "dome.mode", dome_items, 0, NOTIFY_SCENE, 1, "Dome Mode"},
      {"framing_type", "framing.type", framing_items, 0, NOTIFY_SCENE, 0, "Framing Types"},
      {"material_mode", "matmode", material_items, 0, NOTIFY_SCENE | NOTIFY_ACTION_EDITED, 0, "Material Mode"},
      {"physics_engine", "physicsEngine", physics_items, 0, NOTIFY_SCENE, 0, "Physics Engine"},
  };
  rna_def_field_enum_rows(srna, ROWS(enums));

  // For the dome integers the hard limits are the full range of a short and the trailing numbers
  // give the useful range. dome_angle can hold -32768 to 32767, but the interface offers 90 to
  // 250.
  static const SettingRow noted[] = {
      {'i', "depth", "depth", PROP_UNSIGNED, 8, 32, 0, "Bits"},
      {'i', "dome_angle", "dome.angle", PROP_NONE, -32768, 32767, 0, "Angle", 90, 250, 1, 0},
      {'f', "dome_buffer_resolution", "dome.resbuf", PROP_NONE, -FLT_MAX, FLT_MAX, 0,
       "Buffer Resolution", 0.1, 1, 0.1, 3},
      {'i', "dome_tesselation", "dome.res", PROP_NONE, -32768, 32767, 0, "Tesselation", 1, 8,
       1, 0},
      {'i', "dome_tilt", "dome.tilt", PROP_NONE, -32768, 32767, 0, "Tilt", -180, 180, 1, 0},
      {'f', "eye_separation", "eyeseparation", PROP_NONE, 0.01, 5, 0, "Eye Separation"},
      {'i', "fps", "ticrate", PROP_NONE, 1, 250, 0, "Frames Per Second"},
      {'i', "frequency", "freqplay", PROP_NONE, 4, 2000, 0, "Freq"},
      {'b', "fullscreen", "fullscreen", 0, 0, 0, 0x1, "Fullscreen"},
      {'i', "logic_step_max", "maxlogicstep", PROP_NONE, 1, 5, 0, "Max Logic Steps"},
      {'f', "physics_gravity", "gravity", PROP_ACCELERATION, 0, 25, 0, "Physics Gravity"},
      {'i', "physics_step_max", "maxphystep", PROP_NONE, 1, 5, 0, "Max Physics Steps"},
      {'i', "physics_step_sub", "physubstep", PROP_NONE, 1, 5, 0, "Physics Sub Steps"},
      {'i', "resolution_x", "xplay", PROP_NONE, 4, 10000, 0, "Resolution X"},
      {'i', "resolution_y", "yplay", PROP_NONE, 4, 10000, 0, "Resolution Y"},
  };
  rna_def_field_rows(srna, ROWS(noted), nullptr, NOTIFY_SCENE);

  // These rows are kept apart because they are registered without a notifier. The field column
  // matters here: 0x8 is activity culling in mode but the framerate display in flag, and 0x20 is
  // likewise used in both.
  static const SettingRow plain[] = {
      {'b', "activity_culling", "mode", 0, 0, 0, 0x8, "Activity Culling"},
      {'f', "activity_culling_box_radius", "activityBoxRadius", PROP_NONE, 0, 1000, 0,
       "box radius"},
      {'b', "show_debug_properties", "flag", 0, 0, 0, 0x4, "Show Debug Properties"},
      {'b', "show_framerate_profile", "flag", 0, 0, 0, 0x8, "Show Framerate and Profile"},
      {'b', "show_physics_visualization", "flag", 0, 0, 0, 0x10, "Show Physics Visualization"},
      {'b', "use_animation_record", "flag", 0, 0, 0, 0x2000, "Record Animation"},
      {'b', "use_display_lists", "flag", 0, 0, 0, 0x20, "Display Lists"},
      {'b', "use_occlusion_culling", "mode", 0, 0, 0, 0x20, "Occlusion Culling"},
  };
  rna_def_field_rows(srna, ROWS(plain), nullptr);

  // Properties whose stored bit means "off". With flag at 0 they all read as on, and setting 0x40
  // makes glsl_lights read as off. They share flag with the rows of the table above, so a new bit
  // has to be free in both tables.
  const struct {
    const char *identifier;
    int bit, notifier;
    const char *ui_name;
  } negated[] = {
      {"glsl_extra_textures", 0x800, NOTIFY_SCENE | NOTIFY_ACTION_EDITED, "GLSL Extra Textures"},
      {"glsl_lights", 0x40, NOTIFY_SCENE | NOTIFY_ACTION_EDITED, "GLSL Lights"},
      {"glsl_nodes", 0x400, NOTIFY_SCENE | NOTIFY_ACTION_EDITED, "GLSL Nodes"},
      {"glsl_ramps", 0x200, NOTIFY_SCENE | NOTIFY_ACTION_EDITED, "GLSL Ramps"},
      {"glsl_shaders", 0x80, NOTIFY_SCENE | NOTIFY_ACTION_EDITED, "GLSL Shaders"},
      {"glsl_shadows", 0x100, NOTIFY_SCENE | NOTIFY_ACTION_EDITED, "GLSL Shadows"},
      {"use_deprecation_warnings", 0x1000, 0, "Deprecation Warnings"},
      {"use_frame_rate", 0x2, 0, "Use Frame Rate"},
  };
  for (const auto &n : negated) {
    PropertyRNA *prop = RNA_def_property(srna, n.identifier, PROP_BOOLEAN, PROP_NONE);
    RNA_def_property_boolean_negative_sdna(prop, nullptr, "flag", n.bit);
    RNA_def_property_ui_text_set(prop, n.ui_name, "");
    // The last two rows carry 0 and are left without an update. The GLSL rows also send
    // NOTIFY_ACTION_EDITED, as material_mode does.
    if (n.notifier) {
      RNA_def_property_update(prop, n.notifier, nullptr);
    }
  }

  PropertyRNA *prop = RNA_def_property(srna, "framing_color", PROP_FLOAT, PROP_COLOR);
  RNA_def_property_float_sdna(prop, nullptr, "framing.col");
  RNA_def_property_add_flag(prop, PF_RAW_ARRAY);
  RNA_def_property_ui_range(prop, 0, 1, 1, 3);
  RNA_def_property_ui_text_set(prop, "Framing Color", "Set colour of the bars");
  RNA_def_property_update(prop, NOTIFY_SCENE, nullptr);

  prop = rna_def_field_pointer(srna, "dome_text", "dome.warptext", "Text", "Warp Data");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, NOTIFY_SCENE, nullptr);

  prop = RNA_def_property(srna, "occlusion_culling_resolution", PROP_FLOAT, PROP_NONE);
  // No stored field is named, so both callbacks are needed to read and write the value.
  RNA_def_property_float_funcs(prop, "rna_SceneGameData_occlusion_culling_resolution_get",
                               "rna_SceneGameData_occlusion_culling_resolution_set", nullptr);
  // The same limits are written into the setter's clamp, so both places have to change together.
  RNA_def_property_range(prop, 128, 1024);
  RNA_def_property_ui_text_set(prop, "Occlusion Resolution",
                               "The size of the occlusion buffer in pixel, use higher value for "
                               "better precision (slower)");
  RNA_def_property_update(prop, NOTIFY_SCENE, nullptr);

  prop = RNA_def_property(srna, "auto_start", PROP_BOOLEAN, PROP_NONE);
  // Like the occlusion resolution, this has callbacks and no field, because the value lives in the
  // global file flags. Setting it through one scene changes it for every scene.
  RNA_def_property_boolean_funcs(prop, "rna_SceneGameData_auto_start_get",
                                 "rna_SceneGameData_auto_start_set");
  RNA_def_property_ui_text_set(prop, "Auto Start", "Automatically start game at load time");
}

// Entry point of this half, registering the four structs on the given root. A new settings struct
// needs its own call here, since the functions that define them are static.
void RNA_def_scene_settings(QuorvixRNA *root)
{
  rna_def_tool_settings(root);
  rna_def_unit_settings(root);
  rna_def_scene_render_layer(root);
  rna_def_scene_game_data(root);
}

#endif
