/* The data-access layer described by itself: "QuorvixRNA", "Struct", "Property" with its seven
 * kind types, "Function" and "EnumPropertyItem". Compiled into qv_makerna for the definitions
 * and again, with RNA_RUNTIME, inside the generated source for the callbacks. Every property is
 * read-only; values come from the described records. */
#include "rna_internal.h"

#include <cstring>

// Names for the values rna_Property_type_get returns. It sits outside the RNA_RUNTIME switch
// because the definitions below refer to it. A further kind would need a row here, a case in
// rna_Property_refine and a type in rna_def_property_kinds. The row with a null identifier ends
// the table.
static const EnumPropertyItem property_type_items[] = {
    {PROP_BOOLEAN, "BOOLEAN", 0, "Boolean", ""},
    {PROP_INT, "INT", 0, "Integer", ""},
    {PROP_FLOAT, "FLOAT", 0, "Float", ""},
    {PROP_STRING, "STRING", 0, "String", ""},
    {PROP_ENUM, "ENUM", 0, "Enumeration", ""},
    {PROP_POINTER, "POINTER", 0, "Pointer", ""},
    {PROP_COLLECTION, "COLLECTION", 0, "Collection", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Names for the results of RNA_SUBTYPE_UNIT, which rna_Property_unit_get returns without any
// mapping, so the values must be the PROP_UNIT_ constants themselves.
static const EnumPropertyItem property_unit_items[] = {
    {PROP_UNIT_NONE, "NONE", 0, "None", ""},
    {PROP_UNIT_LENGTH, "LENGTH", 0, "Length", ""},
    {PROP_UNIT_AREA, "AREA", 0, "Area", ""},
    {PROP_UNIT_VOLUME, "VOLUME", 0, "Volume", ""},
    {PROP_UNIT_ROTATION, "ROTATION", 0, "Rotation", ""},
    {PROP_UNIT_TIME, "TIME", 0, "Time", ""},
    {PROP_UNIT_VELOCITY, "VELOCITY", 0, "Velocity", ""},
    {PROP_UNIT_ACCELERATION, "ACCELERATION", 0, "Acceleration", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Names for the raw subtype that rna_Property_subtype_get returns; a subtype without a row here
// would be a value with no matching item. Identifiers do not always follow the constant:
// PROP_DIRPATH is listed as "DIRECTORY_PATH".
static const EnumPropertyItem property_subtype_items[] = {
    {PROP_NONE, "NONE", 0, "None", ""},
    {PROP_FILEPATH, "FILE_PATH", 0, "File Path", ""},
    {PROP_DIRPATH, "DIRECTORY_PATH", 0, "Directory Path", ""},
    {PROP_FILENAME, "FILENAME", 0, "File Name", ""},
    {PROP_UNSIGNED, "UNSIGNED", 0, "Unsigned", ""},
    {PROP_PERCENTAGE, "PERCENTAGE", 0, "Percentage", ""},
    {PROP_FACTOR, "FACTOR", 0, "Factor", ""},
    {PROP_ANGLE, "ANGLE", 0, "Angle", ""},
    {PROP_TIME, "TIME", 0, "Time", ""},
    {PROP_DISTANCE, "DISTANCE", 0, "Distance", ""},
    {PROP_COLOR, "COLOR", 0, "Color", ""},
    {PROP_TRANSLATION, "TRANSLATION", 0, "Translation", ""},
    {PROP_DIRECTION, "DIRECTION", 0, "Direction", ""},
    {PROP_VELOCITY, "VELOCITY", 0, "Velocity", ""},
    {PROP_ACCELERATION, "ACCELERATION", 0, "Acceleration", ""},
    {PROP_MATRIX, "MATRIX", 0, "Matrix", ""},
    {PROP_EULER, "EULER", 0, "Euler", ""},
    {PROP_QUATERNION, "QUATERNION", 0, "Quaternion", ""},
    {PROP_AXISANGLE, "AXISANGLE", 0, "Axis Angle", ""},
    {PROP_XYZ, "XYZ", 0, "XYZ", ""},
    {PROP_COLOR_GAMMA, "COLOR_GAMMA", 0, "Gamma Corrected Color", ""},
    {PROP_LAYER, "LAYER", 0, "Layer", ""},
    {PROP_LAYER_MEMBERSHIP, "LAYER_MEMBERSHIP", 0, "Layer Membership", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

#ifdef RNA_RUNTIME

#include "MEM_guardedalloc.h"

// Turns a null text into an empty one, since strcpy and strlen below must not be given null. Each
// getter and its length function go through it, so both treat a missing text as length 0.
static const char *rna_text(const char *text)
{
  return text ? text : "";
}

// Two levels meet in these pointers: ptr->type is the describing type, such as RNA_Struct, while
// ptr->data is the StructRNA being described.
static StructRNA *rna_described_struct(PointerRNA *ptr)
{
  return static_cast<StructRNA *>(ptr->data);
}

// The result may be an ID-property handle and not a full PropertyRNA, so its fields are read
// through rna_described or an RNA_property_ accessor, not directly.
static PropertyRNA *rna_described_property(PointerRNA *ptr)
{
  return static_cast<PropertyRNA *>(ptr->data);
}

/* The template behind an ID-property handle, for the kind-specific fields. */
template <typename T> static T *rna_described(PointerRNA *ptr)
{
  // The cast checks nothing: T must fit the property's kind, and it relies on the common
  // PropertyRNA standing at the start of each kind's record. Getters of a kind type meet this
  // because rna_Property_refine chose that type from the property's own type field.
  return reinterpret_cast<T *>(rna_ensure_property(rna_described_property(ptr)));
}

// Wraps a property as a pointer of its kind's type. It is first typed as plain RNA_Property, then
// refined, so a PROP_INT property comes out as RNA_IntProperty and offers hard_min and the like.
// The null check has to come first, because refining reads the property.
static PointerRNA rna_property_pointer(PointerRNA *ptr, PropertyRNA *prop)
{
  if (!prop) {
    return PointerRNA_NULL;
  }
  PointerRNA result = {ptr->owner_id, &RNA_Property, prop};
  result.type = rna_Property_refine(&result);
  return result;
}

/* QuorvixRNA */

static PointerRNA rna_QuorvixRNA_structs_get(CollectionIterator *iter)
{
  // Derives the child from iter->parent, so the begin function must have stored the parent before
  // this is called.
  return rna_pointer_derive_child(&iter->parent, &RNA_Struct, rna_iterator_listbase_get(iter));
}

static void rna_QuorvixRNA_structs_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  // No skip callback is given, so each struct of the list is visited. That keeps the iteration in
  // step with the length and index callbacks below, which count each link too.
  rna_iterator_listbase_start(iter, &static_cast<QuorvixRNA *>(ptr->data)->structs, nullptr);
  // Must precede the get below, which reads iter->parent.
  iter->parent = *ptr;
  if (iter->valid) {
    iter->ptr = rna_QuorvixRNA_structs_get(iter);
  }
}

static void rna_QuorvixRNA_structs_next(CollectionIterator *iter)
{
  rna_iterator_listbase_next(iter);
  // Past the last struct iter->ptr is not refreshed, so callers have to test iter->valid before
  // using it.
  if (iter->valid) {
    iter->ptr = rna_QuorvixRNA_structs_get(iter);
  }
}

static int rna_QuorvixRNA_structs_length(PointerRNA *ptr)
{
  int count = 0;
  // Walks the whole list on each call, so the cost grows with the number of structs. Only the next
  // links are needed, hence the view of each entry as a plain Link.
  for (Link *link = static_cast<Link *>(static_cast<QuorvixRNA *>(ptr->data)->structs.first);
       link; link = link->next) {
    count++;
  }
  return count;
}

static PointerRNA rna_QuorvixRNA_structs_lookup_int(PointerRNA *ptr, int index)
{
  // Without this check a negative index would skip the loop below and return the first struct.
  if (index < 0) {
    return PointerRNA_NULL;
  }
  Link *link = static_cast<Link *>(static_cast<QuorvixRNA *>(ptr->data)->structs.first);
  // Counts the index down while following links: index 2 takes two steps and stops on the third
  // struct. An index past the end leaves link null, and that null is passed on as the child's
  // data.
  for (; link && index > 0; index--) {
    link = link->next;
  }
  return rna_pointer_derive_child(ptr, &RNA_Struct, link);
}

static PointerRNA rna_QuorvixRNA_structs_lookup_string(PointerRNA *ptr, const char *key)
{
  // A linear search in which the first match wins. The list links live in the embedded cont, so
  // the next struct is reached through cont.next and cast back.
  for (StructRNA *srna = static_cast<StructRNA *>(static_cast<QuorvixRNA *>(ptr->data)->structs.first);
       srna; srna = static_cast<StructRNA *>(srna->cont.next)) {
    // Comparing the first characters spares a strcmp call for most non-matching structs, and the
    // null test before it keeps unnamed structs from being read.
    if (srna->identifier && srna->identifier[0] == key[0] && strcmp(srna->identifier, key) == 0) {
      return rna_pointer_derive_child(ptr, &RNA_Struct, srna);
    }
  }
  return PointerRNA_NULL;
}

/* Struct */

static void rna_Struct_identifier_get(PointerRNA *ptr, char *value)
{
  // The copy takes no size, so value must have room for the matching length plus the terminator:
  // "Struct" has length 6 and needs 7 bytes.
  strcpy(value, rna_text(rna_described_struct(ptr)->identifier));
}

static int rna_Struct_identifier_length(PointerRNA *ptr)
{
  // Must measure the very text that the getter copies, as it tells the caller how large a buffer
  // to provide; the terminator is not counted.
  return static_cast<int>(strlen(rna_text(rna_described_struct(ptr)->identifier)));
}

static void rna_Struct_name_get(PointerRNA *ptr, char *value)
{
  // The human-readable name, which is separate from the identifier used for lookups. A struct
  // without one yields an empty string.
  strcpy(value, rna_text(rna_described_struct(ptr)->name));
}

static int rna_Struct_name_length(PointerRNA *ptr)
{
  return static_cast<int>(strlen(rna_text(rna_described_struct(ptr)->name)));
}

static void rna_Struct_description_get(PointerRNA *ptr, char *value)
{
  strcpy(value, rna_text(rna_described_struct(ptr)->description));
}

static int rna_Struct_description_length(PointerRNA *ptr)
{
  return static_cast<int>(strlen(rna_text(rna_described_struct(ptr)->description)));
}

static PointerRNA rna_Struct_base_get(PointerRNA *ptr)
{
  // A struct without a base passes null data to rna_pointer_derive_child. The nested getter below
  // treats a missing outer struct the same way.
  return rna_pointer_derive_child(ptr, &RNA_Struct, rna_described_struct(ptr)->base);
}

static PointerRNA rna_Struct_nested_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, &RNA_Struct, rna_described_struct(ptr)->nested);
}

static PointerRNA rna_Struct_name_property_get(PointerRNA *ptr)
{
  // Goes through rna_property_pointer and not rna_pointer_derive_child, so the result carries the
  // kind's type, and a struct without a name property gives PointerRNA_NULL.
  return rna_property_pointer(ptr, rna_described_struct(ptr)->nameproperty);
}

/* The listing runs on a pointer of the described type without data: no ID properties. */
static void rna_Struct_properties_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  // The described struct becomes the type of this temporary pointer. Passing ptr itself would list
  // the properties of RNA_Struct, not those of the struct it describes.
  PointerRNA described = {nullptr, rna_described_struct(ptr), nullptr};
  rna_builtin_properties_begin(iter, &described);
  // Stored after the begin call, which was given the temporary: from here on the iterator's parent
  // is the Struct pointer, not a local that goes away on return.
  iter->parent = *ptr;
}

static PointerRNA rna_Struct_properties_lookup_string(PointerRNA *ptr, const char *key)
{
  // Uses the same kind of temporary as the listing, so the key is searched among the described
  // struct's properties and not among those of RNA_Struct.
  PointerRNA described = {nullptr, rna_described_struct(ptr), nullptr};
  return rna_builtin_properties_lookup_string(&described, key);
}

static void rna_Struct_functions_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  // Follows the scheme of rna_Struct_properties_begin, with methods in place of properties: a
  // temporary typed as the described struct, then the real parent restored.
  PointerRNA described = {nullptr, rna_described_struct(ptr), nullptr};
  rna_builtin_methods_begin(iter, &described);
  iter->parent = *ptr;
}

/* Property */

StructRNA *rna_Property_refine(PointerRNA *ptr)
{
  // Serves both as the refine callback registered for "Property" and as a direct call from
  // rna_property_pointer. rna_ensure_property comes first because an ID-property handle has to be
  // resolved to its template before type can be read.
  switch (rna_ensure_property(rna_described_property(ptr))->type) {
    case PROP_BOOLEAN:
      return &RNA_BooleanProperty;
    case PROP_INT:
      return &RNA_IntProperty;
    case PROP_FLOAT:
      return &RNA_FloatProperty;
    case PROP_STRING:
      return &RNA_StringProperty;
    case PROP_ENUM:
      return &RNA_EnumProperty;
    case PROP_POINTER:
      return &RNA_PointerProperty;
    case PROP_COLLECTION:
      return &RNA_CollectionProperty;
  }
  // Reached only for a type value that has no case above; such a property keeps the general type
  // and shows just the common fields.
  return &RNA_Property;
}

static void rna_Property_identifier_get(PointerRNA *ptr, char *value)
{
  // Asks the accessor and does not read the field, since the described property may be an
  // ID-property handle. The length function has to use the same accessor, or the size and the
  // copied text could differ.
  strcpy(value, rna_text(RNA_property_identifier_get(rna_described_property(ptr))));
}

static int rna_Property_identifier_length(PointerRNA *ptr)
{
  return static_cast<int>(strlen(rna_text(RNA_property_identifier_get(rna_described_property(ptr)))));
}

static void rna_Property_name_get(PointerRNA *ptr, char *value)
{
  // The reported name is the label from RNA_property_ui_label, not the identifier, so it is meant
  // for display and not as a lookup key.
  strcpy(value, rna_text(RNA_property_ui_label(rna_described_property(ptr))));
}

static int rna_Property_name_length(PointerRNA *ptr)
{
  return static_cast<int>(strlen(rna_text(RNA_property_ui_label(rna_described_property(ptr)))));
}

static void rna_Property_description_get(PointerRNA *ptr, char *value)
{
  strcpy(value, rna_text(RNA_property_ui_description(rna_described_property(ptr))));
}

static int rna_Property_description_length(PointerRNA *ptr)
{
  return static_cast<int>(
      strlen(rna_text(RNA_property_ui_description(rna_described_property(ptr)))));
}

static PointerRNA rna_Property_srna_get(PointerRNA *ptr)
{
  // Reads the srna field of the resolved record and presents it as a Struct pointer; a null field
  // goes on as null data.
  return rna_pointer_derive_child(ptr, &RNA_Struct, rna_described<PropertyRNA>(ptr)->srna);
}

static int rna_Property_type_get(PointerRNA *ptr)
{
  // Returns the stored constant unchanged; property_type_items supplies its identifier, so
  // PROP_FLOAT reads as "FLOAT".
  return rna_described<PropertyRNA>(ptr)->type;
}

static int rna_Property_subtype_get(PointerRNA *ptr)
{
  return rna_described<PropertyRNA>(ptr)->subtype;
}

static int rna_Property_unit_get(PointerRNA *ptr)
{
  // A unit has no field of its own. It is extracted from the subtype, so two properties with one
  // subtype always report one unit.
  return RNA_SUBTYPE_UNIT(rna_described<PropertyRNA>(ptr)->subtype);
}

// Common source for the flag getters below. They compare the masked bits with 0 to answer exactly
// 0 or 1, whatever the bit's position.
static int rna_Property_flag(PointerRNA *ptr)
{
  return rna_described<PropertyRNA>(ptr)->flag;
}

static int rna_Property_is_readonly_get(PointerRNA *ptr)
{
  // The one inverted test among these getters: a property is read-only when PF_EDITABLE is
  // missing. Those made by def_string, def_bool, def_int and def_float have that flag removed and
  // so report 1.
  return (rna_Property_flag(ptr) & PF_EDITABLE) == 0;
}

static int rna_Property_is_never_none_get(PointerRNA *ptr)
{
  return (rna_Property_flag(ptr) & PF_NEVER_NONE) != 0;
}

static int rna_Property_is_required_get(PointerRNA *ptr)
{
  return (rna_Property_flag(ptr) & PF_REQUIRED) != 0;
}

static int rna_Property_use_output_get(PointerRNA *ptr)
{
  return (rna_Property_flag(ptr) & PF_OUTPUT) != 0;
}

static int rna_Property_registered_get(PointerRNA *ptr)
{
  return (rna_Property_flag(ptr) & PF_REGISTERED) != 0;
}

static int rna_Property_registered_optional_get(PointerRNA *ptr)
{
  // Either bit is enough, so a property with PF_REGISTERED alone answers 1 here as well as in
  // rna_Property_registered_get.
  return (rna_Property_flag(ptr) & (PF_REGISTERED | PF_REGISTERED_OPTIONAL)) != 0;
}

/* BooleanProperty, IntProperty, FloatProperty */

static int rna_Property_array_length_get(PointerRNA *ptr)
{
  // One getter serves the boolean, int and float types, because the length is kept in the common
  // PropertyRNA part.
  return rna_described<PropertyRNA>(ptr)->totarraylength;
}

static int rna_Property_default_array_length(PointerRNA *ptr, int length[3])
{
  // Gives "default_array" its actual size per described property. Only the first dimension is
  // filled in, and the same number is returned as the total. It must equal the loop bound of the
  // default array getters: for a length of 3 they write values[0] to values[2].
  length[0] = rna_described<PropertyRNA>(ptr)->totarraylength;
  return length[0];
}

static int rna_BooleanProperty_default_get(PointerRNA *ptr)
{
  // The single default, which the array getter below also uses for each element when there is no
  // default array.
  return rna_described<BooleanPropertyRNA>(ptr)->defaultvalue;
}

static void rna_BooleanProperty_default_array_get(PointerRNA *ptr, int *values)
{
  BooleanPropertyRNA *bprop = rna_described<BooleanPropertyRNA>(ptr);
  for (int i = 0; i < bprop->property.totarraylength; i++) {
    // Without a default array the single default is repeated: length 3 and default 1 give 1, 1, 1.
    // A length of 0 writes nothing.
    values[i] = bprop->defaultarray ? bprop->defaultarray[i] : bprop->defaultvalue;
  }
}

static int rna_IntProperty_default_get(PointerRNA *ptr)
{
  return rna_described<IntPropertyRNA>(ptr)->defaultvalue;
}

static void rna_IntProperty_default_array_get(PointerRNA *ptr, int *values)
{
  IntPropertyRNA *iprop = rna_described<IntPropertyRNA>(ptr);
  for (int i = 0; i < iprop->property.totarraylength; i++) {
    // As for booleans, a missing array falls back to the single default: length 2 and default 5
    // give 5, 5. values must have room for totarraylength numbers.
    values[i] = iprop->defaultarray ? iprop->defaultarray[i] : iprop->defaultvalue;
  }
}

static int rna_IntProperty_hard_min_get(PointerRNA *ptr)
{
  // The hard and soft limits come straight from the described record. They are the fixed numbers
  // of the definition; no callback of the described property is run to adjust them.
  return rna_described<IntPropertyRNA>(ptr)->hardmin;
}

static int rna_IntProperty_hard_max_get(PointerRNA *ptr)
{
  return rna_described<IntPropertyRNA>(ptr)->hardmax;
}

static int rna_IntProperty_soft_min_get(PointerRNA *ptr)
{
  return rna_described<IntPropertyRNA>(ptr)->softmin;
}

static int rna_IntProperty_soft_max_get(PointerRNA *ptr)
{
  return rna_described<IntPropertyRNA>(ptr)->softmax;
}

static int rna_IntProperty_step_get(PointerRNA *ptr)
{
  return rna_described<IntPropertyRNA>(ptr)->step;
}

static float rna_FloatProperty_default_get(PointerRNA *ptr)
{
  return rna_described<FloatPropertyRNA>(ptr)->defaultvalue;
}

static void rna_FloatProperty_default_array_get(PointerRNA *ptr, float *values)
{
  FloatPropertyRNA *fprop = rna_described<FloatPropertyRNA>(ptr);
  for (int i = 0; i < fprop->property.totarraylength; i++) {
    // Same fallback as the boolean and int versions, chosen per element though the answer is the
    // same for the whole array.
    values[i] = fprop->defaultarray ? fprop->defaultarray[i] : fprop->defaultvalue;
  }
}

static float rna_FloatProperty_hard_min_get(PointerRNA *ptr)
{
  return rna_described<FloatPropertyRNA>(ptr)->hardmin;
}

static float rna_FloatProperty_hard_max_get(PointerRNA *ptr)
{
  return rna_described<FloatPropertyRNA>(ptr)->hardmax;
}

static float rna_FloatProperty_soft_min_get(PointerRNA *ptr)
{
  // Soft limits are stored apart from the hard ones and returned as they are, without being
  // checked against them here.
  return rna_described<FloatPropertyRNA>(ptr)->softmin;
}

static float rna_FloatProperty_soft_max_get(PointerRNA *ptr)
{
  return rna_described<FloatPropertyRNA>(ptr)->softmax;
}

static float rna_FloatProperty_step_get(PointerRNA *ptr)
{
  return rna_described<FloatPropertyRNA>(ptr)->step;
}

static int rna_FloatProperty_precision_get(PointerRNA *ptr)
{
  // An int among float getters, because it counts digits; the definition therefore uses def_int
  // for it.
  return rna_described<FloatPropertyRNA>(ptr)->precision;
}

/* StringProperty */

static void rna_StringProperty_default_get(PointerRNA *ptr, char *value)
{
  // value needs room for the default's length plus the terminator. A string property without a
  // stored default gives an empty string, not an error.
  strcpy(value, rna_text(rna_described<StringPropertyRNA>(ptr)->defaultvalue));
}

static int rna_StringProperty_default_length(PointerRNA *ptr)
{
  return static_cast<int>(strlen(rna_text(rna_described<StringPropertyRNA>(ptr)->defaultvalue)));
}

static int rna_StringProperty_max_length_get(PointerRNA *ptr)
{
  return rna_described<StringPropertyRNA>(ptr)->maxlength;
}

/* EnumProperty */

static int rna_EnumProperty_default_get(PointerRNA *ptr)
{
  // The raw enum value. It only gains a name through rna_EnumProperty_default_itemf, which
  // supplies the items belonging to the same described property.
  return rna_described<EnumPropertyRNA>(ptr)->defaultvalue;
}

static EnumPropertyItem *rna_EnumProperty_default_itemf(bContext * /*C*/, PointerRNA *ptr,
                                                         int *free)
{
  *free = 0;
  // The "default" property has no items of its own, so it borrows those of the described enum and
  // the value can be matched to an identifier. The list belongs to the definition: *free is 0 so
  // that the caller leaves it alone, and the const_cast only satisfies the callback's signature,
  // not a wish to write.
  return const_cast<EnumPropertyItem *>(rna_described<EnumPropertyRNA>(ptr)->item);
}

static int rna_enum_item_separator_skip(CollectionIterator * /*iter*/, void *data)
{
  // Nonzero means skip: an empty identifier marks a separator, which is no choice. The identifier
  // is read without a null check, so the null row that ends a table must stay outside the count
  // given to the iterator.
  return static_cast<EnumPropertyItem *>(data)->identifier[0] == '\0';
}

static PointerRNA rna_EnumProperty_items_get(CollectionIterator *iter)
{
  // Each item is handed out in place, as a pointer into the definition's array; iter->parent must
  // be set by then.
  return rna_pointer_derive_child(&iter->parent, &RNA_EnumPropertyItem,
                                  rna_iterator_array_get(iter));
}

/* A definition has no instance to build items for, so it lists its static items: an item
 * function handed the definition's pointer would read it as its own data. */
static void rna_EnumProperty_items_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  const EnumPropertyRNA *eprop = rna_described<EnumPropertyRNA>(ptr);
  iter->parent = *ptr;
  // A definition without static items gets a count of 0, so the iterator starts out invalid and
  // totitem is not relied on. The element size lets the iterator step through the array, and the
  // callback passes over separators.
  rna_iterator_array_start(iter, const_cast<EnumPropertyItem *>(eprop->item),
                           sizeof(EnumPropertyItem), eprop->item ? eprop->totitem : 0, 0,
                           rna_enum_item_separator_skip);
  if (iter->valid) {
    iter->ptr = rna_EnumProperty_items_get(iter);
  }
}

static void rna_EnumProperty_items_next(CollectionIterator *iter)
{
  // The separator callback given at the start applies here too, so the item fetched next is a real
  // choice.
  rna_iterator_array_next(iter);
  if (iter->valid) {
    iter->ptr = rna_EnumProperty_items_get(iter);
  }
}

/* PointerProperty, CollectionProperty */

static PointerRNA rna_PointerProperty_fixed_type_get(PointerRNA *ptr)
{
  // The type a pointer property was defined with. It may be null, which the property's description
  // presents as a variable type.
  return rna_pointer_derive_child(ptr, &RNA_Struct, rna_described<PointerPropertyRNA>(ptr)->type);
}

static PointerRNA rna_CollectionProperty_fixed_type_get(PointerRNA *ptr)
{
  // Collections keep their element type in item_type, not in type as pointers do, hence a getter
  // of its own under the same property name.
  return rna_pointer_derive_child(ptr, &RNA_Struct,
                                  rna_described<CollectionPropertyRNA>(ptr)->item_type);
}

/* Function */

static MethodRNA *rna_described_method(PointerRNA *ptr)
{
  // The data of a Function pointer is the MethodRNA itself. Unlike properties it needs no
  // resolving step before its fields are read.
  return static_cast<MethodRNA *>(ptr->data);
}

static void rna_Function_identifier_get(PointerRNA *ptr, char *value)
{
  // As with structs, this copy and the length function below must use the same text, and value
  // must hold one byte more than that length.
  strcpy(value, rna_text(rna_described_method(ptr)->identifier));
}

static int rna_Function_identifier_length(PointerRNA *ptr)
{
  return static_cast<int>(strlen(rna_text(rna_described_method(ptr)->identifier)));
}

static void rna_Function_description_get(PointerRNA *ptr, char *value)
{
  strcpy(value, rna_text(rna_described_method(ptr)->description));
}

static int rna_Function_description_length(PointerRNA *ptr)
{
  return static_cast<int>(strlen(rna_text(rna_described_method(ptr)->description)));
}

static PointerRNA rna_Function_parameters_get(CollectionIterator *iter)
{
  // Refines each parameter to its kind, so an integer parameter shows up as an IntProperty with
  // its limits and default.
  return rna_property_pointer(&iter->parent,
                              static_cast<PropertyRNA *>(rna_iterator_listbase_get(iter)));
}

static void rna_Function_parameters_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  // Parameters are kept in the method's property list. The skip callback leaves built-in
  // properties out, which the listing of structs has no need for.
  rna_iterator_listbase_start(iter, &rna_described_method(ptr)->cont.properties,
                              rna_property_builtin_skip);
  // Stored before the first get, which takes the owner from iter->parent.
  iter->parent = *ptr;
  if (iter->valid) {
    iter->ptr = rna_Function_parameters_get(iter);
  }
}

static void rna_Function_parameters_next(CollectionIterator *iter)
{
  // Moves on past built-in entries as well, since the iterator was started with the skip callback.
  rna_iterator_listbase_next(iter);
  if (iter->valid) {
    iter->ptr = rna_Function_parameters_get(iter);
  }
}

static int rna_Function_registered_get(PointerRNA *ptr)
{
  // Methods have flags of their own, so this tests MF_REGISTERED and not the PF_ bit used for
  // properties.
  return (rna_described_method(ptr)->flag & MF_REGISTERED) != 0;
}

static int rna_Function_registered_optional_get(PointerRNA *ptr)
{
  // Mirrors the property version: either flag gives 1, so a method with MF_REGISTERED alone
  // reports 1 here too.
  return (rna_described_method(ptr)->flag & (MF_REGISTERED | MF_REGISTERED_OPTIONAL)) != 0;
}

/* EnumPropertyItem */

static EnumPropertyItem *rna_described_item(PointerRNA *ptr)
{
  // Data is the address of a row in an enum's item array, as handed out by
  // rna_EnumProperty_items_get, so it is usable only as long as that array exists.
  return static_cast<EnumPropertyItem *>(ptr->data);
}

static void rna_EnumPropertyItem_identifier_get(PointerRNA *ptr, char *value)
{
  strcpy(value, rna_text(rna_described_item(ptr)->identifier));
}

static int rna_EnumPropertyItem_identifier_length(PointerRNA *ptr)
{
  return static_cast<int>(strlen(rna_text(rna_described_item(ptr)->identifier)));
}

static void rna_EnumPropertyItem_name_get(PointerRNA *ptr, char *value)
{
  // Rows may leave the name null; rna_text then makes this an empty string, and the length
  // function below gives 0 to match.
  strcpy(value, rna_text(rna_described_item(ptr)->name));
}

static int rna_EnumPropertyItem_name_length(PointerRNA *ptr)
{
  return static_cast<int>(strlen(rna_text(rna_described_item(ptr)->name)));
}

static void rna_EnumPropertyItem_description_get(PointerRNA *ptr, char *value)
{
  strcpy(value, rna_text(rna_described_item(ptr)->description));
}

static int rna_EnumPropertyItem_description_length(PointerRNA *ptr)
{
  return static_cast<int>(strlen(rna_text(rna_described_item(ptr)->description)));
}

static int rna_EnumPropertyItem_value_get(PointerRNA *ptr)
{
  // The number behind the identifier, as stored in the row. It is not the row's position in the
  // array.
  return rna_described_item(ptr)->value;
}

#else

#include <string>

/* Definition helpers: every property here is read-only and named by its getters. */

static PropertyRNA *def_string(StructRNA *srna, const char *identifier, const char *ui_name,
                               const char *description, const std::string &getter)
{
  // getter is a prefix, not a function name: the two callbacks a string property needs are derived
  // from it below. There is no setter, so null is passed in its place.
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_STRING, PROP_NONE);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  /* The generator keeps the names: they must outlive the definition. */
  static std::string names[256];
  // Each call takes two slots, so 256 slots serve 128 string properties; one run of RNA_def_rna
  // makes 12 calls and uses 24. A fixed array also never moves its strings, so the c_str()
  // pointers handed out earlier stay valid as more are added.
  static int used = 0;
  std::string &get = names[used++];
  std::string &length = names[used++];
  // "rna_Struct_name" becomes "rna_Struct_name_get" and "rna_Struct_name_length". Callbacks are
  // given as text, so the compiler does not compare them with the functions in the RNA_RUNTIME
  // branch: renaming one there means changing the string here.
  get = getter + "_get";
  length = getter + "_length";
  RNA_def_property_string_funcs(prop, get.c_str(), length.c_str(), nullptr);
  return prop;
}

// Unlike def_string this takes the full getter name, and passes it on as given. The pointer is not
// copied here, so callers hand in string literals, which last for the whole run.
static PropertyRNA *def_bool(StructRNA *srna, const char *identifier, const char *ui_name,
                             const char *description, const char *getter)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  RNA_def_property_boolean_funcs(prop, getter, nullptr);
  return prop;
}

// The subtype is the caller's choice: lengths and counts pass PROP_UNSIGNED, while limits and
// defaults, which may be negative, pass PROP_NONE.
static PropertyRNA *def_int(StructRNA *srna, const char *identifier, int subtype,
                            const char *ui_name, const char *description, const char *getter)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_INT, subtype);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  RNA_def_property_int_funcs(prop, getter, nullptr, nullptr);
  return prop;
}

// The float counterpart of def_int; the getter named here must return float, as
// rna_FloatProperty_step_get does.
static PropertyRNA *def_float(StructRNA *srna, const char *identifier, int subtype,
                              const char *ui_name, const char *description, const char *getter)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_FLOAT, subtype);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  RNA_def_property_float_funcs(prop, getter, nullptr, nullptr);
  return prop;
}

// The target type is given by name, so it can be mentioned ahead of its own definition:
// "name_property" names "StringProperty" before rna_def_property_kinds has run. Only a getter is
// passed on.
static PropertyRNA *def_pointer(StructRNA *srna, const char *identifier, const char *type,
                                const char *ui_name, const char *description, const char *getter)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, type);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  RNA_def_property_pointer_funcs(prop, getter, nullptr, nullptr);
  return prop;
}

// Shared start of each type in this description. A null base makes a type that derives from
// nothing, as for "Struct"; the property kinds pass "Property". The returned struct is what the
// following def_ calls add to.
static StructRNA *def_type(QuorvixRNA *root, const char *identifier, const char *base,
                           const char *ui_name, const char *description)
{
  StructRNA *srna = RNA_def_struct(root, identifier, base);
  RNA_def_struct_ui_text_set(srna, ui_name, description);
  RNA_def_struct_ui_icon(srna, 206);
  return srna;
}

// Defines the seven types rna_Property_refine can choose. Each names "Property" as its base, so
// RNA_def_rna calls this after defining that type, and the common fields need not be repeated
// here.
static void rna_def_property_kinds(QuorvixRNA *root)
{
  StructRNA *srna = def_type(root, "BooleanProperty", "Property", "Boolean Definition",
                             "RNA boolean property definition");
  def_int(srna, "array_length", PROP_UNSIGNED, "Array Length",
          "Maximum length of the array, 0 means unlimited", "rna_Property_array_length_get");
  def_bool(srna, "default", "Default Value", "Default value for this number",
           "rna_BooleanProperty_default_get");
  // Written out because def_bool makes single values only: an array needs its size and a length
  // callback as well.
  PropertyRNA *prop = RNA_def_property(srna, "default_array", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  // Declares the largest size; the real one differs per described property and comes from the
  // length callback set below.
  RNA_def_property_array(prop, RNA_MAX_ARRAY_LENGTH);
  RNA_def_property_ui_text_set(prop, "Default Array", "Default value for this array");
  // For an array the getter fills a buffer and does not return a value, so this has to name the
  // array version and not rna_BooleanProperty_default_get.
  RNA_def_property_boolean_funcs(prop, "rna_BooleanProperty_default_array_get", nullptr);
  RNA_def_property_dynamic_array_funcs(prop, "rna_Property_default_array_length");

  srna = def_type(root, "IntProperty", "Property", "Int Definition",
                  "RNA integer number property definition");
  def_int(srna, "array_length", PROP_UNSIGNED, "Array Length",
          "Maximum length of the array, 0 means unlimited", "rna_Property_array_length_get");
  def_int(srna, "default", PROP_NONE, "Default Value", "Default value for this number",
          "rna_IntProperty_default_get");
  // Built like the boolean array above, with the int getter. All three number types share one
  // length callback, since the length lies in the common record.
  prop = RNA_def_property(srna, "default_array", PROP_INT, PROP_NONE);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_array(prop, RNA_MAX_ARRAY_LENGTH);
  RNA_def_property_ui_text_set(prop, "Default Array", "Default value for this array");
  RNA_def_property_int_funcs(prop, "rna_IntProperty_default_array_get", nullptr, nullptr);
  RNA_def_property_dynamic_array_funcs(prop, "rna_Property_default_array_length");
  def_int(srna, "hard_min", PROP_NONE, "Hard Minimum", "Minimum value used by buttons",
          "rna_IntProperty_hard_min_get");
  def_int(srna, "hard_max", PROP_NONE, "Hard Maximum", "Maximum value used by buttons",
          "rna_IntProperty_hard_max_get");
  def_int(srna, "soft_min", PROP_NONE, "Soft Minimum", "Minimum value used by buttons",
          "rna_IntProperty_soft_min_get");
  def_int(srna, "soft_max", PROP_NONE, "Soft Maximum", "Maximum value used by buttons",
          "rna_IntProperty_soft_max_get");
  def_int(srna, "step", PROP_UNSIGNED, "Step", "Step size used by number buttons, for floats 1/100th of the step size",
          "rna_IntProperty_step_get");

  srna = def_type(root, "FloatProperty", "Property", "Float Definition",
                  "RNA floating pointer number property definition");
  def_int(srna, "array_length", PROP_UNSIGNED, "Array Length",
          "Maximum length of the array, 0 means unlimited", "rna_Property_array_length_get");
  def_float(srna, "default", PROP_NONE, "Default Value", "Default value for this number",
            "rna_FloatProperty_default_get");
  // The same steps with the float getter. The maximum size and the length callback belong
  // together: without the latter the array would keep the declared size for each described
  // property.
  prop = RNA_def_property(srna, "default_array", PROP_FLOAT, PROP_NONE);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_array(prop, RNA_MAX_ARRAY_LENGTH);
  RNA_def_property_ui_text_set(prop, "Default Array", "Default value for this array");
  RNA_def_property_float_funcs(prop, "rna_FloatProperty_default_array_get", nullptr, nullptr);
  RNA_def_property_dynamic_array_funcs(prop, "rna_Property_default_array_length");
  def_float(srna, "hard_min", PROP_NONE, "Hard Minimum", "Minimum value used by buttons",
            "rna_FloatProperty_hard_min_get");
  def_float(srna, "hard_max", PROP_NONE, "Hard Maximum", "Maximum value used by buttons",
            "rna_FloatProperty_hard_max_get");
  def_float(srna, "soft_min", PROP_NONE, "Soft Minimum", "Minimum value used by buttons",
            "rna_FloatProperty_soft_min_get");
  def_float(srna, "soft_max", PROP_NONE, "Soft Maximum", "Maximum value used by buttons",
            "rna_FloatProperty_soft_max_get");
  def_float(srna, "step", PROP_UNSIGNED, "Step", "Step size used by number buttons, for floats 1/100th of the step size",
            "rna_FloatProperty_step_get");
  // Defined with def_int inside the float type, as its getter returns int.
  def_int(srna, "precision", PROP_UNSIGNED, "Precision",
          "Number of digits after the dot used by buttons", "rna_FloatProperty_precision_get");

  srna = def_type(root, "StringProperty", "Property", "String Definition",
                  "RNA text string property definition");
  // Passes the prefix only; def_string completes it to the _get and _length functions.
  def_string(srna, "default", "Default", "string default value", "rna_StringProperty_default");
  def_int(srna, "max_length", PROP_UNSIGNED, "Maximum Length",
          "Maximum length of the string, 0 means unlimited", "rna_StringProperty_max_length_get");

  srna = def_type(root, "EnumProperty", "Property", "Enum Definition",
                  "RNA enumeration property definition, to choose from a number of predefined "
                  "options");
  // No item table is set for this enum, because its choices depend on which property is being
  // described; the item callback below provides them.
  prop = RNA_def_property(srna, "default", PROP_ENUM, PROP_NONE);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  RNA_def_property_ui_text_set(prop, "Default", "Default value for this enum");
  RNA_def_property_enum_funcs(prop, "rna_EnumProperty_default_get", nullptr,
                              "rna_EnumProperty_default_itemf");
  prop = RNA_def_property(srna, "items", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "EnumPropertyItem");
  RNA_def_property_ui_text_set(prop, "Items", "Possible values for the property");
  // The three nulls stand for the length, index lookup and string lookup callbacks, in the order
  // used for "structs" at the end, so items have none of their own.
  RNA_def_property_collection_funcs(prop, "rna_EnumProperty_items_begin",
                                    "rna_EnumProperty_items_next", "rna_iterator_array_end",
                                    "rna_EnumProperty_items_get", nullptr, nullptr, nullptr);

  srna = def_type(root, "PointerProperty", "Property", "Pointer Definition",
                  "RNA pointer property to point to another RNA struct");
  def_pointer(srna, "fixed_type", "Struct", "Pointer Type", "Fixed pointer type, empty if variable type",
              "rna_PointerProperty_fixed_type_get");

  srna = def_type(root, "CollectionProperty", "Property", "Collection Definition",
                  "RNA collection property to define lists, arrays and mappings");
  // Same identifier as in PointerProperty but a different getter, because the two records store
  // the type in different fields.
  def_pointer(srna, "fixed_type", "Struct", "Pointer Type", "Fixed pointer type, empty if variable type",
              "rna_CollectionProperty_fixed_type_get");
}

// Defines the describing types in an order where "Property" comes before the kinds derived from
// it. References between types go by name, so "Struct" can already mention "Property" and
// "Function". Each callback name must match a function of the RNA_RUNTIME branch or a shared rna_
// helper.
void RNA_def_rna(QuorvixRNA *root)
{
  StructRNA *srna = def_type(root, "Struct", nullptr, "Struct Definition",
                             "RNA structure definition");
  PropertyRNA *prop = def_string(srna, "name", "Name", "Human readable name", "rna_Struct_name");
  prop = def_string(srna, "identifier", "Identifier", "Unique name used in the code and scripting",
                    "rna_Struct_identifier");
  // The identifier, not the readable name, serves as the struct's name. This agrees with
  // rna_QuorvixRNA_structs_lookup_string, which compares keys with identifiers.
  RNA_def_struct_name_property(srna, prop);
  def_string(srna, "description", "Description", "Description of the Struct's purpose",
             "rna_Struct_description");
  def_pointer(srna, "base", "Struct", "Base", "Struct definition this is derived from",
              "rna_Struct_base_get");
  def_pointer(srna, "nested", "Struct", "Nested",
              "Struct in which this struct is always nested, and to which it logically belongs",
              "rna_Struct_nested_get");
  def_pointer(srna, "name_property", "StringProperty", "Name Property",
              "Property that gives the name of the struct", "rna_Struct_name_property_get");
  prop = RNA_def_property(srna, "properties", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "Property");
  RNA_def_property_ui_text_set(prop, "Properties", "Properties in the struct");
  // Only the start and the string lookup are specific to Struct, since they redirect to the
  // described type; once begun, the iteration runs on the shared built-in callbacks.
  RNA_def_property_collection_funcs(prop, "rna_Struct_properties_begin",
                                    "rna_builtin_properties_next", "rna_iterator_listbase_end",
                                    "rna_builtin_properties_get", nullptr, nullptr,
                                    "rna_Struct_properties_lookup_string");
  prop = RNA_def_property(srna, "functions", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "Function");
  RNA_def_property_ui_text_set(prop, "Functions", "");
  // The begin function starts a built-in method iteration, so the next, end and get callbacks have
  // to come from the same family.
  RNA_def_property_collection_funcs(prop, "rna_Struct_functions_begin",
                                    "rna_builtin_methods_next", "rna_builtin_methods_end",
                                    "rna_builtin_methods_get", nullptr, nullptr, nullptr);

  srna = def_type(root, "Property", nullptr, "Property Definition", "RNA property definition");
  // Lets a pointer typed as plain Property be narrowed to its kind, for example to
  // BooleanProperty.
  RNA_def_struct_refine_func(srna, "rna_Property_refine");
  def_string(srna, "name", "Name", "Human readable name", "rna_Property_name");
  prop = def_string(srna, "identifier", "Identifier", "Unique name used in the code and scripting",
                    "rna_Property_identifier");
  RNA_def_struct_name_property(srna, prop);
  def_string(srna, "description", "Description", "Description of the property for tooltips",
             "rna_Property_description");
  prop = RNA_def_property(srna, "type", PROP_ENUM, PROP_NONE);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  // The table gives the getter's number its identifier; the getter and the table must use the same
  // PROP_ constants.
  RNA_def_property_enum_items(prop, property_type_items);
  RNA_def_property_ui_text_set(prop, "Type", "Data type of the property");
  RNA_def_property_enum_funcs(prop, "rna_Property_type_get", nullptr, nullptr);
  prop = RNA_def_property(srna, "subtype", PROP_ENUM, PROP_NONE);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_enum_items(prop, property_subtype_items);
  RNA_def_property_ui_text_set(prop, "Subtype", "Semantic interpretation of the property");
  RNA_def_property_enum_funcs(prop, "rna_Property_subtype_get", nullptr, nullptr);
  def_pointer(srna, "srna", "Struct", "Base",
              "Struct definition used for properties assigned to this item",
              "rna_Property_srna_get");
  // A separate property although it is computed from the subtype, so a reader need not know how
  // units are packed into subtypes.
  prop = RNA_def_property(srna, "unit", PROP_ENUM, PROP_NONE);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_enum_items(prop, property_unit_items);
  RNA_def_property_ui_text_set(prop, "Unit", "Type of units for this property");
  RNA_def_property_enum_funcs(prop, "rna_Property_unit_get", nullptr, nullptr);
  def_bool(srna, "is_readonly", "Read Only", "Property is editable through RNA",
           "rna_Property_is_readonly_get");
  def_bool(srna, "is_never_none", "Never None", "True when this value can't be set to None",
           "rna_Property_is_never_none_get");
  def_bool(srna, "is_required", "Required", "False when this property is an optional argument in an RNA function",
           "rna_Property_is_required_get");
  def_bool(srna, "use_output", "Return", "True when this property is an output value from an RNA function",
           "rna_Property_use_output_get");
  def_bool(srna, "registered", "Registered", "Property is registered as part of type registration",
           "rna_Property_registered_get");
  def_bool(srna, "registered_optional", "Registered Optionally",
           "Property is optionally registered as part of type registration",
           "rna_Property_registered_optional_get");

  // Has to follow the definition of "Property" above, which is the base of each type made in
  // there.
  rna_def_property_kinds(root);

  srna = def_type(root, "Function", nullptr, "Function Definition", "RNA function definition");
  prop = def_string(srna, "identifier", "Identifier", "Unique name used in the code and scripting",
                    "rna_Function_identifier");
  RNA_def_struct_name_property(srna, prop);
  def_string(srna, "description", "Description", "Description of the Function's purpose",
             "rna_Function_description");
  // Parameters are described with the same "Property" type as struct members, so they share its
  // getters and refinement.
  prop = RNA_def_property(srna, "parameters", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "Property");
  RNA_def_property_ui_text_set(prop, "Parameters", "Parameters for the function");
  RNA_def_property_collection_funcs(prop, "rna_Function_parameters_begin",
                                    "rna_Function_parameters_next", "rna_iterator_listbase_end",
                                    "rna_Function_parameters_get", nullptr, nullptr, nullptr);
  def_bool(srna, "registered", "Registered", "Function is registered as callback as part of type registration",
           "rna_Function_registered_get");
  def_bool(srna, "registered_optional", "Registered Optionally",
           "Function is optionally registered as callback part of type registration",
           "rna_Function_registered_optional_get");

  srna = def_type(root, "EnumPropertyItem", nullptr, "Enum Item Definition",
                  "Definition of a choice in an RNA enum property");
  def_string(srna, "name", "Name", "Human readable name", "rna_EnumPropertyItem_name");
  def_string(srna, "description", "Description", "Description of the item's purpose",
             "rna_EnumPropertyItem_description");
  prop = def_string(srna, "identifier", "Identifier", "Unique name used in the code and scripting",
                    "rna_EnumPropertyItem_identifier");
  // Makes the identifier the item's name, as for structs, properties and functions; prop still
  // holds it because it was the last string defined.
  RNA_def_struct_name_property(srna, prop);
  def_int(srna, "value", PROP_UNSIGNED, "Value", "Value of the item",
          "rna_EnumPropertyItem_value_get");

  // The root type, whose data is the QuorvixRNA holding the list of structs. Its "structs"
  // collection is the only one here with length and index callbacks, so it can be counted and
  // indexed without running the iterator.
  srna = def_type(root, "QuorvixRNA", nullptr, "Quorvix RNA", "Quorvix RNA structure definitions");
  prop = RNA_def_property(srna, "structs", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "Struct");
  RNA_def_property_ui_text_set(prop, "Structs", "");
  RNA_def_property_collection_funcs(prop, "rna_QuorvixRNA_structs_begin",
                                    "rna_QuorvixRNA_structs_next", "rna_iterator_listbase_end",
                                    "rna_QuorvixRNA_structs_get", "rna_QuorvixRNA_structs_length",
                                    "rna_QuorvixRNA_structs_lookup_int",
                                    "rna_QuorvixRNA_structs_lookup_string");
}

#endif
