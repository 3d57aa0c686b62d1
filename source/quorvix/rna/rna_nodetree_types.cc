/* The per-type node structs of the compositor, shader and texture families: each maps its
 * settings onto the node's own fields (custom1, custom2, custom3, custom4, id) or onto the
 * fields of the node's storage record. */
#include "rna_define_fields.h"
#include "rna_internal.h"
#include "rna_nodetree_intern.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#ifdef RNA_RUNTIME

#include "QVI_math_transform.h"
#include "QVI_string.h"

#include "node_types.h"
#include "texture_types.h"

#include <cmath>

// Reads the node's untyped storage as T. The cast checks nothing, so T must be the record that
// this node type really keeps; the result is null when the node has no storage, and callers test
// for that.
template <typename T> static T *rna_node_storage(PointerRNA *ptr)
{
  return static_cast<T *>(static_cast<bNode *>(ptr->data)->storage);
}

/* The mapping's matrix follows its location, rotation (degrees) and scale at once. */
static void rna_Mapping_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  // Without a record there is no matrix to rebuild, but the general node update below still runs.
  if (TexMapping *map = rna_node_storage<TexMapping>(ptr)) {
    float rot[3];
    for (int i = 0; i < 3; i++) {
      // The record keeps degrees, while the matrix builder is given radians in a local copy, so
      // the stored value stays as the user typed it. A stored 90 becomes about 1.5708 here.
      rot[i] = map->rot[i] * float(M_PI / 180.0);
    }
    // The matrix is derived from loc, rot and size alone. Code that changes one of these three
    // without coming through this callback leaves map->mat out of step with them.
    QVI_m4_from_loc_euler_size(map->mat, map->loc, rot, map->size);
  }
  // Called last, so that whatever the node update triggers already finds the new matrix.
  rna_Node_update(main, scene, ptr);
}

/* Float arrays of a storage record; a node without its record reads zeros and ignores sets. */
#define NODE_STORAGE_FLOATS(name, T, field, length)                                            \
  static void rna_NodeStorage_##name##_get(PointerRNA *ptr, float *values)                     \
  {                                                                                            \
    const T *d = rna_node_storage<T>(ptr);                                                     \
    for (int i = 0; i < (length); i++) {                                                       \
      values[i] = d ? d->field[i] : 0.0f;                                                      \
    }                                                                                          \
  }                                                                                            \
  static void rna_NodeStorage_##name##_set(PointerRNA *ptr, const float *values)               \
  {                                                                                            \
    if (T *d = rna_node_storage<T>(ptr)) {                                                     \
      for (int i = 0; i < (length); i++) {                                                     \
        d->field[i] = values[i];                                                               \
      }                                                                                        \
    }                                                                                          \
  }

// The first argument becomes part of the function names: this line yields
// rna_NodeStorage_Mapping_location_get and _set. The accessor text "Mapping_location" in the
// definition half must match it letter for letter, and the length must equal the one given in that
// row.
NODE_STORAGE_FLOATS(Mapping_location, TexMapping, loc, 3)
NODE_STORAGE_FLOATS(Mapping_rotation, TexMapping, rot, 3)
NODE_STORAGE_FLOATS(Mapping_scale, TexMapping, size, 3)
NODE_STORAGE_FLOATS(Mapping_minimum, TexMapping, min, 3)
NODE_STORAGE_FLOATS(Mapping_maximum, TexMapping, max, 3)

#define NODE_STORAGE_BIT(name, T, field, bit)                                                  \
  static int rna_NodeStorage_##name##_get(PointerRNA *ptr)                                     \
  {                                                                                            \
    const T *d = rna_node_storage<T>(ptr);                                                     \
    return d && (d->field & (bit)) ? 1 : 0;                                                    \
  }                                                                                            \
  static void rna_NodeStorage_##name##_set(PointerRNA *ptr, int value)                         \
  {                                                                                            \
    if (T *d = rna_node_storage<T>(ptr)) {                                                     \
      d->field = value ? (d->field | (bit)) : (d->field & ~(bit));                             \
    }                                                                                          \
  }

NODE_STORAGE_BIT(Mapping_clamp_minimum, TexMapping, flag, 0x1)
NODE_STORAGE_BIT(Mapping_clamp_maximum, TexMapping, flag, 0x2)

#define NODE_STORAGE_STRING(name, T, field)                                                    \
  static void rna_NodeStorage_##name##_get(PointerRNA *ptr, char *value)                       \
  {                                                                                            \
    const T *d = rna_node_storage<T>(ptr);                                                     \
    QVI_str_copy_bounded(value, d ? d->field : "", sizeof(d->field));                          \
  }                                                                                            \
  static int rna_NodeStorage_##name##_length(PointerRNA *ptr)                                  \
  {                                                                                            \
    const T *d = rna_node_storage<T>(ptr);                                                     \
    return d ? int(strlen(d->field)) : 0;                                                      \
  }                                                                                            \
  static void rna_NodeStorage_##name##_set(PointerRNA *ptr, const char *value)                 \
  {                                                                                            \
    if (T *d = rna_node_storage<T>(ptr)) {                                                     \
      QVI_str_copy_bounded(d->field, value, sizeof(d->field));                                 \
    }                                                                                          \
  }

NODE_STORAGE_STRING(Geometry_uv_layer, NodeGeometry, uvname)
NODE_STORAGE_STRING(Geometry_color_layer, NodeGeometry, colname)
NODE_STORAGE_STRING(TexOutput_output_name, TexNodeOutput, name)

/* The curve-mapping and colour-ramp records of a node are its storage. */
static PointerRNA rna_Node_mapping_get(PointerRNA *ptr)
{
  // The child pointer refers to the node's own storage and not to a copy, so edits made through it
  // change the node directly. The storage must really be a curve mapping, which holds only for the
  // node types registered with this getter.
  return rna_pointer_derive_child(ptr, &RNA_CurveMapping, static_cast<bNode *>(ptr->data)->storage);
}

// Counterpart of rna_Node_mapping_get for nodes whose storage is a colour ramp; the two getters
// differ only in the struct type they attach to the same storage field.
static PointerRNA rna_Node_color_ramp_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, &RNA_ColorRamp, static_cast<bNode *>(ptr->data)->storage);
}

#else

// The callbacks are compiled only with RNA_RUNTIME defined and this half only without it, so
// callbacks are referred to by name here and never by address. A misspelt name is therefore not
// caught when this half is compiled.
static const char *const NODE_UPDATE = "rna_Node_update";
// Given to each property made by def_node_rows, together with its update callback. The pointers
// made by def_node_storage_pointer set neither.
static constexpr int NOTE_NODE_EDITED = int(0x11000001u);

/* Callback names are kept for the generated records; one text per name. */
static const char *node_callback(const char *name, const char *what)
{
  // Static, because the returned text must outlive the call: the property definitions are handed
  // the pointer.
  static char pool[256][80];
  static int used = 0;
  // Slots are handed out in turn and the index wraps, so the 257th call would overwrite the first
  // text. The rows below make 23 calls: two for each 'B' or 'V' row and three for each 'S' row.
  char *text = pool[used++ % 256];
  // For "Mapping_scale" and "get" this gives rna_NodeStorage_Mapping_scale_get. A result is cut at
  // 79 characters, and a cut name would no longer match its function.
  snprintf(text, sizeof(pool[0]), "rna_NodeStorage_%s_%s", name, what);
  return text;
}

/* One setting: on the node 'b' bit of field, 'i' int, 'f' float, 'e' enum, 'p' data-block
 * pointer moving users (struct type in type); in the storage (accessors named
 * rna_NodeStorage_<accessor>_*) 'B' bit, 'V' float array of length, 'S' string. */
struct NodeRow {
  // Selects the case in def_node_rows and thereby which of the members below are read; the others
  // are ignored for that kind. Rows are written positionally, so the order of the members must not
  // change without changing the rows.
  char kind;
  // For 'b', 'i', 'f' and 'e', field names the member of the node that holds the value. Storage
  // rows leave it null because their accessors already know the member, and 'p' rows do not read
  // it.
  const char *identifier, *ui_name, *field;
  // Hard limits, read only for 'i' and 'f'. Array rows leave them at 0 and give just a soft range.
  double min = 0, max = 0;
  // Has two meanings: the mask for a 'b' row and the array length for a 'V' row, so the 3 in the
  // "location" row means three floats and not a mask.
  int bit = 0;
  const EnumPropertyItem *items = nullptr;
  const char *type = nullptr;
  // Middle part of the callback names for 'B', 'V' and 'S' rows; it must equal the name given to
  // the matching NODE_STORAGE_ macro.
  const char *accessor = nullptr;
  // Read for 'i', 'f' and 'V' rows only.
  int subtype = PROP_NONE;
  // Null selects NODE_UPDATE. A replacement should do that work too, as rna_Mapping_update does by
  // ending in rna_Node_update.
  const char *update = nullptr;
  // Equal values, such as the default zeros, mean that no soft range is set.
  double soft_min = 0, soft_max = 0;
};

// Turns each row into one property on srna. The switch creates the property and ties it to a field
// or to accessors; the steps after it are common to all kinds, so each case must leave prop set.
static void def_node_rows(StructRNA *srna, std::initializer_list<NodeRow> rows)
{
  for (const NodeRow &r : rows) {
    PropertyRNA *prop = nullptr;
    switch (r.kind) {
    case 'b':
      prop = RNA_def_property(srna, r.identifier, PROP_BOOLEAN, PROP_NONE);
      // Several 'b' rows may share one field as long as their masks do not overlap.
      RNA_def_property_boolean_sdna(prop, nullptr, r.field, r.bit);
      break;
    case 'i':
      prop = RNA_def_property(srna, r.identifier, PROP_INT, r.subtype);
      RNA_def_property_int_sdna(prop, nullptr, r.field);
      RNA_def_property_range(prop, r.min, r.max);
      break;
    case 'f':
      prop = RNA_def_property(srna, r.identifier, PROP_FLOAT, r.subtype);
      RNA_def_property_float_sdna(prop, nullptr, r.field);
      RNA_def_property_range(prop, r.min, r.max);
      break;
    case 'e':
      prop = RNA_def_property(srna, r.identifier, PROP_ENUM, PROP_NONE);
      RNA_def_property_enum_sdna(prop, nullptr, r.field);
      RNA_def_property_enum_items(prop, r.items);
      break;
    case 'p':
      prop = RNA_def_property(srna, r.identifier, PROP_POINTER, PROP_NONE);
      // The field is fixed to "id", whatever the row says, so a node can offer only one data-block
      // pointer this way.
      RNA_def_property_pointer_sdna(prop, nullptr, "id");
      RNA_def_property_struct_type(prop, r.type);
      // PF_COUNTS_USERS makes an assignment move the user count from the old data-block to the new
      // one; without it the counts would drift from the real references.
      RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
      break;
    case 'B':
      prop = RNA_def_property(srna, r.identifier, PROP_BOOLEAN, PROP_NONE);
      // The value lives in the storage record and not in the node, so it is reached through the
      // generated accessors, which cope with a node that has no record.
      RNA_def_property_boolean_funcs(prop, node_callback(r.accessor, "get"),
                                     node_callback(r.accessor, "set"));
      break;
    case 'V':
      prop = RNA_def_property(srna, r.identifier, PROP_FLOAT, r.subtype);
      // Here r.bit is the array length. The accessors copy as many floats as their macro's length
      // says, so the two numbers have to agree.
      RNA_def_property_array(prop, r.bit);
      RNA_def_property_float_funcs(prop, node_callback(r.accessor, "get"),
                                   node_callback(r.accessor, "set"), nullptr);
      break;
    // A kind letter with no case of its own also ends up here and is treated as a string, so a new
    // kind needs its own case above.
    default: /* 'S' */
      prop = RNA_def_property(srna, r.identifier, PROP_STRING, PROP_NONE);
      RNA_def_property_string_funcs(prop, node_callback(r.accessor, "get"),
                                    node_callback(r.accessor, "length"),
                                    node_callback(r.accessor, "set"));
      // One fixed limit for all string rows. The set accessor separately bounds its copy by the
      // size of the record's own array.
      RNA_def_property_string_maxlength(prop, 32);
      break;
    }
    // The soft range guides the interface only and does not replace the hard limits. The mapping
    // rotation passes -360 and 360 and gets one; a row that omits both values compares 0 with 0
    // and gets none.
    if (r.soft_min != r.soft_max) {
      RNA_def_property_ui_range(prop, r.soft_min, r.soft_max, 10, 3);
    }
    RNA_def_property_ui_text_set(prop, r.ui_name, "");
    RNA_def_property_update(prop, NOTE_NODE_EDITED, r.update ? r.update : NODE_UPDATE);
  }
}

/* The read-only pointer to the curve mapping or colour ramp the node keeps as storage. */
static void def_node_storage_pointer(StructRNA *srna, const char *identifier, const char *type,
                                     const char *ui_name, const char *get)
{
  // No field is named, since the storage pointer is untyped; the getter supplies the struct type
  // instead.
  PropertyRNA *prop = rna_def_field_pointer(srna, identifier, nullptr, type, ui_name);
  // Only a getter is given. With no setter the curve or ramp can be edited in place, but another
  // one cannot be assigned.
  RNA_def_property_pointer_funcs(prop, get, nullptr, nullptr);
  // Promises readers a non-null pointer. The getters do not check this, so the promise holds only
  // for node types that always carry their storage record.
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
}

// The numbers are what is stored in custom1, so existing nodes depend on them: entries may be
// reordered or renamed in the interface, but renumbering would change the operation of nodes
// already made.
static const EnumPropertyItem math_operation_items[] = {
    {0, "ADD", 0, "Add", ""},
    {1, "SUBTRACT", 0, "Subtract", ""},
    {2, "MULTIPLY", 0, "Multiply", ""},
    {3, "DIVIDE", 0, "Divide", ""},
    {4, "SINE", 0, "Sine", ""},
    {5, "COSINE", 0, "Cosine", ""},
    {6, "TANGENT", 0, "Tangent", ""},
    {7, "ARCSINE", 0, "Arcsine", ""},
    {8, "ARCCOSINE", 0, "Arccosine", ""},
    {9, "ARCTANGENT", 0, "Arctangent", ""},
    {10, "POWER", 0, "Power", ""},
    {11, "LOGARITHM", 0, "Logarithm", ""},
    {12, "MINIMUM", 0, "Minimum", ""},
    {13, "MAXIMUM", 0, "Maximum", ""},
    {14, "ROUND", 0, "Round", ""},
    {15, "LESS_THAN", 0, "Less Than", ""},
    {16, "GREATER_THAN", 0, "Greater Than", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// List order is only display order and differs from the stored numbers. Subtract is third in the
// list but stores 3, Multiply follows it and stores 2, and Overlay, sixth, stores 9. Do not
// renumber the entries to follow their position.
static const EnumPropertyItem blend_type_items[] = {
    {0, "MIX", 0, "Mix", ""},
    {1, "ADD", 0, "Add", ""},
    {3, "SUBTRACT", 0, "Subtract", ""},
    {2, "MULTIPLY", 0, "Multiply", ""},
    {4, "SCREEN", 0, "Screen", ""},
    {9, "OVERLAY", 0, "Overlay", ""},
    {5, "DIVIDE", 0, "Divide", ""},
    {6, "DIFFERENCE", 0, "Difference", ""},
    {7, "DARKEN", 0, "Darken", ""},
    {8, "LIGHTEN", 0, "Lighten", ""},
    {10, "DODGE", 0, "Dodge", ""},
    {11, "BURN", 0, "Burn", ""},
    {15, "COLOR", 0, "Color", ""},
    {14, "VALUE", 0, "Value", ""},
    {13, "SATURATION", 0, "Saturation", ""},
    {12, "HUE", 0, "Hue", ""},
    {16, "SOFT_LIGHT", 0, "Soft Light", ""},
    {17, "LINEAR_LIGHT", 0, "Linear Light", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Uses the same "operation" property and custom1 field as the scalar math node but with its own
// numbering: 2 is Average here and Multiply there.
static const EnumPropertyItem vector_math_items[] = {
    {0, "ADD", 0, "Add", ""},
    {1, "SUBTRACT", 0, "Subtract", ""},
    {2, "AVERAGE", 0, "Average", ""},
    {3, "DOT_PRODUCT", 0, "Dot Product", ""},
    {4, "CROSS_PRODUCT", 0, "Cross Product", ""},
    {5, "NORMALIZE", 0, "Normalize", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Shared by the shader, texture and compositor families, so a change to a row or item table
// reaches all three. The alpha bit sits in custom2 because the blend type takes up the whole of
// custom1.
static void def_mix_and_math(StructRNA *mix, StructRNA *math)
{
  def_node_rows(mix, {
                         {'b', "alpha", "Alpha", "custom2", 0, 0, 0x1},
                         {'e', "blend_type", "Blend Type", "custom1", 0, 0, 0, blend_type_items},
                     });
  def_node_rows(math,
                {{'e', "operation", "Operation", "custom1", 0, 0, 0, math_operation_items}});
}

// The three switches share custom1 as separate bits: 0x1 diffuse, 0x2 specular, 0x4 invert normal.
// A value of 5 thus means diffuse on, specular off and normal inverted.
static void def_material_node(StructRNA *srna)
{
  def_node_rows(srna, {
                          {'b', "diffuse", "Diffuse", "custom1", 0, 0, 0x1},
                          {'b', "invert_normal", "Invert Normal", "custom1", 0, 0, 0x4},
                          {'p', "material", "Material", "id", 0, 0, 0, nullptr, "Material"},
                          {'b', "specular", "Specular", "custom1", 0, 0, 0x2},
                      });
}

static void def_texture_node(StructRNA *srna)
{
  // The range is that of a signed 16-bit integer; it does not depend on how many outputs the
  // chosen texture has.
  def_node_rows(srna, {
                          {'i', "node_output", "Node Output", "custom1", -32768, 32767},
                          {'p', "texture", "Texture", "id", 0, 0, 0, nullptr, "Texture"},
                      });
}

// Looks up structs that already exist and adds properties to them. Each identifier must be listed
// in rna_node_structs, because find returns null for an unknown name and the result is used
// directly.
static void def_shader_node_types(StructRNA *(*find)(const char *))
{
  def_material_node(find("ShaderNodeExtendedMaterial"));
  def_material_node(find("ShaderNodeMaterial"));
  def_node_rows(find("ShaderNodeGeometry"),
                {
                    {'S', "uv_layer", "UV Layer", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Geometry_uv_layer"},
                    {'S', "color_layer", "Vertex Color Layer", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Geometry_color_layer"},
                });
  // Only location, rotation and scale name rna_Mapping_update, since the matrix is built from
  // them. The minimum, the maximum and the two clamp flags do not enter the matrix and use the
  // default update.
  def_node_rows(find("ShaderNodeMapping"),
                {
                    {'B', "clamp_maximum", "Clamp Maximum", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Mapping_clamp_maximum"},
                    {'B', "clamp_minimum", "Clamp Minimum", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Mapping_clamp_minimum"},
                    {'V', "location", "Location", nullptr, 0, 0, 3, nullptr, nullptr,
                     "Mapping_location", PROP_TRANSLATION, "rna_Mapping_update", -10, 10},
                    {'V', "maximum", "Maximum", nullptr, 0, 0, 3, nullptr, nullptr,
                     "Mapping_maximum", PROP_XYZ, nullptr, -10, 10},
                    {'V', "minimum", "Minimum", nullptr, 0, 0, 3, nullptr, nullptr,
                     "Mapping_minimum", PROP_XYZ, nullptr, -10, 10},
                    {'V', "rotation", "Rotation", nullptr, 0, 0, 3, nullptr, nullptr,
                     "Mapping_rotation", PROP_EULER, "rna_Mapping_update", -360, 360},
                    {'V', "scale", "Scale", nullptr, 0, 0, 3, nullptr, nullptr, "Mapping_scale",
                     PROP_XYZ, "rna_Mapping_update", -10, 10},
                });
  def_mix_and_math(find("ShaderNodeMixRGB"), find("ShaderNodeMath"));
  def_node_storage_pointer(find("ShaderNodeRGBCurve"), "mapping", "CurveMapping", "Mapping",
                           "rna_Node_mapping_get");
  def_texture_node(find("ShaderNodeTexture"));
  def_node_storage_pointer(find("ShaderNodeValToRGB"), "color_ramp", "ColorRamp", "Color Ramp",
                           "rna_Node_color_ramp_get");
  def_node_storage_pointer(find("ShaderNodeVectorCurve"), "mapping", "CurveMapping", "Mapping",
                           "rna_Node_mapping_get");
  def_node_rows(find("ShaderNodeVectorMath"),
                {{'e', "operation", "Operation", "custom1", 0, 0, 0, vector_math_items}});
}

static void def_texture_node_types(StructRNA *(*find)(const char *))
{
  // Uses all four custom fields: the whole-number frequencies in custom1 and custom2, the
  // fractional amounts in custom3 and custom4. The frequencies start at 2, so 0 and 1 cannot be
  // set through these properties.
  def_node_rows(find("TextureNodeBricks"),
                {
                    {'f', "offset", "Offset Amount", "custom3", 0, 1},
                    {'i', "offset_frequency", "Offset Frequency", "custom1", 2, 99},
                    {'f', "squash", "Squash Amount", "custom4", 0, 99},
                    {'i', "squash_frequency", "Squash Frequency", "custom2", 2, 99},
                });
  def_node_storage_pointer(find("TextureNodeCurveRGB"), "mapping", "CurveMapping", "Mapping",
                           "rna_Node_mapping_get");
  // Kept in a variable because this node gets both a storage pointer and rows of its own fields.
  StructRNA *srna = find("TextureNodeCurveTime");
  def_node_storage_pointer(srna, "curve", "CurveMapping", "Curve", "rna_Node_mapping_get");
  // The start frame is in custom1 and the end frame in custom2, the reverse of the listing order.
  // The ranges are independent, so an end before the start is accepted.
  def_node_rows(srna, {
                          {'i', "end", "End Frame", "custom2", -32768, 32767},
                          {'i', "start", "Start Frame", "custom1", -32768, 32767},
                      });
  def_node_rows(find("TextureNodeImage"),
                {{'p', "image", "Image", "id", 0, 0, 0, nullptr, "Image"}});
  def_mix_and_math(find("TextureNodeMixRGB"), find("TextureNodeMath"));
  def_node_rows(find("TextureNodeOutput"), {{'S', "output_name", "Output Name", nullptr, 0, 0, 0,
                                             nullptr, nullptr, "TexOutput_output_name"}});
  def_texture_node(find("TextureNodeTexture"));
  def_node_storage_pointer(find("TextureNodeValToRGB"), "color_ramp", "ColorRamp", "Color Ramp",
                           "rna_Node_color_ramp_get");
}


/* The compositor nodes whose settings are the node's own fields or a record it always has. */
static void def_compositor_node_types(StructRNA *(*find)(const char *))
{
  def_node_storage_pointer(find("CompositorNodeValToRGB"), "color_ramp", "ColorRamp",
                           "Color Ramp", "rna_Node_color_ramp_get");
  // These three nodes differ in name only as far as their properties go: each keeps one curve
  // mapping as its storage.
  for (const char *curves : {"CompositorNodeCurveRGB", "CompositorNodeCurveVec",
                             "CompositorNodeHueCorrect"}) {
    def_node_storage_pointer(find(curves), "mapping", "CurveMapping", "Mapping",
                             "rna_Node_mapping_get");
  }
  StructRNA *srna = find("CompositorNodeTime");
  def_node_storage_pointer(srna, "curve", "CurveMapping", "Curve", "rna_Node_mapping_get");
  def_node_rows(srna, {
                          {'i', "end", "End Frame", "custom2", -32768, 32767},
                          {'i', "start", "Start Frame", "custom1", -32768, 32767},
                      });
  def_mix_and_math(find("CompositorNodeMixRGB"), find("CompositorNodeMath"));
  def_texture_node(find("CompositorNodeTexture"));

  // Static, so the table still exists after this function returns, while the property that was
  // given its address is in use. The same holds for the other item tables in this function.
  static const EnumPropertyItem filter_items[] = {
      {0, "SOFTEN", 0, "Soften", ""},   {1, "SHARPEN", 0, "Sharpen", ""},
      {2, "LAPLACE", 0, "Laplace", ""}, {3, "SOBEL", 0, "Sobel", ""},
      {4, "PREWITT", 0, "Prewitt", ""}, {5, "KIRSCH", 0, "Kirsch", ""},
      {6, "SHADOW", 0, "Shadow", ""},   {0, nullptr, 0, nullptr, nullptr},
  };
  def_node_rows(find("CompositorNodeFilter"),
                {{'e', "filter_type", "Filter Type", "custom1", 0, 0, 0, filter_items}});
  // The numbers are choices and not bits: flipping both axes is 2, not 1 | 2.
  static const EnumPropertyItem flip_items[] = {
      {0, "X", 0, "Flip X", ""},
      {1, "Y", 0, "Flip Y", ""},
      {2, "XY", 0, "Flip X & Y", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_node_rows(find("CompositorNodeFlip"),
                {{'e', "axis", "Axis", "custom1", 0, 0, 0, flip_items}});
  // Kept in custom2, unlike most single settings here, and allowed to be negative.
  def_node_rows(find("CompositorNodeDilateErode"),
                {{'i', "distance", "Distance", "custom2", -100, 100}});
  def_node_rows(find("CompositorNodeIDMask"), {{'i', "index", "Index", "custom1", 0, 10000}});
  // Both switches are bits of custom1, so 3 inverts colour and alpha, and 1 colour alone.
  def_node_rows(find("CompositorNodeInvert"), {
                                                  {'b', "alpha", "Alpha", "custom1", 0, 0, 0x2},
                                                  {'b', "rgb", "RGB", "custom1", 0, 0, 0x1},
                                              });
  // Numbering starts at 1, so a custom1 of 0 matches no channel; a new node has to be given a
  // valid value elsewhere.
  static const EnumPropertyItem levels_items[] = {
      {1, "COMBINED_RGB", 0, "C", ""}, {2, "RED", 0, "R", ""},
      {3, "GREEN", 0, "G", ""},        {4, "BLUE", 0, "B", ""},
      {5, "LUMINANCE", 0, "L", ""},    {0, nullptr, 0, nullptr, nullptr},
  };
  def_node_rows(find("CompositorNodeLevels"),
                {{'e', "channel", "Channel", "custom1", 0, 0, 0, levels_items}});
  // The nulls only fill the positions before the subtype. PROP_FACTOR is used on an integer from 0
  // to 100, not on a fraction from 0 to 1.
  def_node_rows(find("CompositorNodeMapUV"),
                {{'i', "alpha", "Alpha", "custom1", 0, 100, 0, nullptr, nullptr, nullptr,
                  PROP_FACTOR}});
  static const EnumPropertyItem premul_items[] = {
      {0, "KEY_TO_PREMUL", 0, "Key to Premul", ""},
      {1, "PREMUL_TO_KEY", 0, "Premul to Key", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_node_rows(find("CompositorNodePremulKey"),
                {{'e', "mapping", "Mapping", "custom1", 0, 0, 0, premul_items}});
  static const EnumPropertyItem rotate_items[] = {
      {0, "NEAREST", 0, "Nearest", ""},
      {1, "BILINEAR", 0, "Bilinear", ""},
      {2, "BICUBIC", 0, "Bicubic", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_node_rows(find("CompositorNodeRotate"),
                {{'e', "filter", "Filter", "custom1", 0, 0, 0, rotate_items}});
  static const EnumPropertyItem space_items[] = {
      {0, "RELATIVE", 0, "Relative", ""},
      {1, "ABSOLUTE", 0, "Absolute", ""},
      {2, "SCENE_SIZE", 0, "Scene Size", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_node_rows(find("CompositorNodeScale"),
                {{'e', "space", "Space", "custom1", 0, 0, 0, space_items}});
  static const EnumPropertyItem split_items[] = {
      {0, "X", 0, "X", ""},
      {1, "Y", 0, "Y", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The axis is in custom2 here, because custom1 holds the factor; the flip node keeps its axis in
  // custom1.
  def_node_rows(find("CompositorNodeSplitViewer"),
                {
                    {'e', "axis", "Axis", "custom2", 0, 0, 0, split_items},
                    {'i', "factor", "Factor", "custom1", 0, 100, 0, nullptr, nullptr, nullptr,
                     PROP_FACTOR},
                });
}

// Runs parallel to rna_node_structs: slot i holds the struct made from entry i. The table may
// therefore have at most 128 entries before its terminator.
static StructRNA *node_types_defined[128];

// Searches the table by name and returns the struct at the same index. The result is null for an
// unknown name, and also for an entry whose struct has not been created yet.
static StructRNA *find_node_struct(const char *identifier)
{
  for (int i = 0; rna_node_structs[i].identifier; i++) {
    if (strcmp(rna_node_structs[i].identifier, identifier) == 0) {
      return node_types_defined[i];
    }
  }
  return nullptr;
}

void RNA_def_nodetree_types(QuorvixRNA *root)
{
  // Creates all the structs first, because the three functions below find them by name through
  // node_types_defined. The loop ends at the entry with a null identifier.
  for (int i = 0; rna_node_structs[i].identifier; i++) {
    const RNANodeStructInfo &info = rna_node_structs[i];
    StructRNA *srna = RNA_def_struct(root, info.identifier, info.base);
    RNA_def_struct_ui_text_set(srna, info.ui_name, "");
    // Ties the struct to bNode, the record whose custom1 to custom4 and id fields the rows name.
    // This comes before any property is added.
    RNA_def_struct_sdna(srna, "bNode");
    node_types_defined[i] = srna;
  }
  // The family functions are independent of each other, but all of them need the loop above to
  // have finished.
  def_shader_node_types(find_node_struct);
  def_texture_node_types(find_node_struct);
  def_compositor_node_types(find_node_struct);
}

#endif
