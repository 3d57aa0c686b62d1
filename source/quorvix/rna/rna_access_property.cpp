/* Property access: description, ranges, values by kind, enum items, reset and copy,
 * editability and the update step. A value lives in a backing IDProperty, else behind the
 * property's callbacks, else in its default; every operation resolves the handle first. */
#include "notifier_codes.h"
#include "RNA_access.h"

#include "rna_internal.h"
#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_idprop.h"
#include "QKE_idtype.h"

#include "id_types.h"

#include <cctype>
#include <cstdarg>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>

/* Element operations work on the whole array in this many local elements, else on the heap. */
static constexpr int RNA_STACK_ARRAY = 32;

// Copies the float's bits into val. A plain assignment would convert the number to val's own type
// and lose the fraction.
static void idp_float_store(IDProperty *idprop, float value)
{
  std::memcpy(&idprop->data.val, &value, sizeof(value));
}

// The bytes of a double start at val, but the address is formed from the enclosing data record, so
// the copy is not tied to the extent of the val member alone.
static void idp_double_store(IDProperty *idprop, double value)
{
  std::memcpy(reinterpret_cast<char *>(&idprop->data) + offsetof(IDPropertyData, val), &value,
              sizeof(value));
}

/* Description. */

const char *RNA_property_identifier_get(PropertyRNA *prop)
{
  return rna_ensure_property_identifier(prop);
}

// A magic other than -1 marks the handle as an IDProperty passed under a PropertyRNA pointer. This
// test must come before a field of prop is used, because the two records are laid out differently.
const char *RNA_property_ui_label(PropertyRNA *prop)
{
  if (prop->magic != -1) {
    return reinterpret_cast<IDProperty *>(prop)->name;
  }
  return prop->name;
}

// For an ID property the text comes from the description entry of its UI settings. When the
// settings, the entry or its text is missing, or the entry is no string, the property's name
// stands in. The result is borrowed and must not be freed.
const char *RNA_property_ui_description(PropertyRNA *prop)
{
  if (prop->magic != -1) {
    IDProperty *idprop = reinterpret_cast<IDProperty *>(prop);
    IDProperty *ui = rna_idprop_ui_settings_find(idprop);
    IDProperty *item = ui ? IDP_group_find_by_name(ui, "description") : nullptr;
    if (item && item->type == IDP_STRING && item->data.pointer) {
      return static_cast<const char *>(item->data.pointer);
    }
    return idprop->name;
  }
  return prop->description;
}

int RNA_property_ui_icon(PropertyRNA *prop)
{
  return rna_ensure_property(prop)->icon;
}

PropertyType RNA_property_value_type(PropertyRNA *prop)
{
  return static_cast<PropertyType>(rna_ensure_property(prop)->type);
}

int RNA_property_value_subtype(PropertyRNA *prop)
{
  return rna_ensure_property(prop)->subtype;
}

int RNA_property_flags_get(PropertyRNA *prop)
{
  return rna_ensure_property(prop)->flag;
}

// Gives 0 for a property that is not an array, which callers use to choose the scalar path.
// Buffers for the array reads are sized by this count.
int RNA_property_array_count(PointerRNA *ptr, PropertyRNA *prop)
{
  if (prop->magic != -1) {
    IDProperty *idprop = reinterpret_cast<IDProperty *>(prop);
    return idprop->type == IDP_ARRAY ? idprop->len : 0;
  }
  // A length callback needs real data to look at. Without data the static total stands in, so a
  // description can still be asked for its size.
  if (prop->getlength && ptr->data) {
    int length[RNA_MAX_ARRAY_DIMENSION] = {0, 0, 0};
    return prop->getlength(ptr, length);
  }
  return prop->totarraylength;
}

// A property with a length callback is an array even when its current count is 0. Testing the
// count would confuse an empty dynamic array with a plain value.
int RNA_property_is_array(PropertyRNA *prop)
{
  if (prop->magic != -1) {
    return reinterpret_cast<IDProperty *>(prop)->type == IDP_ARRAY;
  }
  return prop->getlength != nullptr || prop->totarraylength > 0;
}

// An ID property array has one dimension, so only length[0] is written. A caller that reads the
// other entries must zero them first.
static void rna_property_dimension_lengths(PointerRNA *ptr, PropertyRNA *prop, int length[3])
{
  if (prop->magic != -1) {
    IDProperty *idprop = reinterpret_cast<IDProperty *>(prop);
    length[0] = idprop->type == IDP_ARRAY ? idprop->len : 0;
    return;
  }
  if (prop->getlength && ptr->data) {
    prop->getlength(ptr, length);
    return;
  }
  std::memcpy(length, prop->arraylength, sizeof(prop->arraylength));
}

// Returns the number of dimensions. length may be null, and it is filled only for two or more
// dimensions; for a flat array the caller uses RNA_property_array_count.
int RNA_property_array_dims(PointerRNA *ptr, PropertyRNA *prop, int length[3])
{
  PropertyRNA *rprop = rna_ensure_property(prop);
  if (length && rprop->arraydimension > 1) {
    rna_property_dimension_lengths(ptr, prop, length);
  }
  return rprop->arraydimension;
}

int RNA_property_dimension_length_at(PointerRNA *ptr, PropertyRNA *prop, int dimension)
{
  // Zeroed because an ID property fills only the first entry: asking for its dimension 1 then
  // gives 0 and not an unset number.
  int length[RNA_MAX_ARRAY_DIMENSION] = {0, 0, 0};
  if (dimension < 0 || dimension >= RNA_MAX_ARRAY_DIMENSION) {
    return 0;
  }
  rna_property_dimension_lengths(ptr, prop, length);
  return length[dimension];
}

// Four letters by position for the subtype, or null when its elements have no letter names. W
// comes first for quaternions and axis-angle values and last for the vector kinds. Both letter
// lookups rely on the strings being four characters long.
static const char *rna_property_item_letters(PropertyRNA *prop)
{
  switch (rna_ensure_property(prop)->subtype) {
    case PROP_COLOR:
    case PROP_COLOR_GAMMA:
      return "RGBA";
    case PROP_TRANSLATION:
    case PROP_DIRECTION:
    case PROP_VELOCITY:
    case PROP_ACCELERATION:
    case PROP_EULER:
    case PROP_XYZ:
      return "XYZW";
    case PROP_QUATERNION:
    case PROP_AXISANGLE:
      return "WXYZ";
  }
  return nullptr;
}

// Index 3 of a colour gives A and index 0 of a quaternion gives W. The result is 0, the null
// character, when there is no letter.
char RNA_property_array_item_letter(PropertyRNA *prop, int index)
{
  const char *letters = rna_property_item_letters(prop);
  if (!letters || index < 0 || index > 3) {
    return 0;
  }
  return letters[index];
}

// The reverse lookup, in either case: g gives 1 for a colour. The array's real length is not
// looked at, so w on a vector of three elements gives 3 and the caller must check it against the
// count, as path resolution does.
int RNA_property_array_item_from_letter(PropertyRNA *prop, char letter)
{
  const char *letters = rna_property_item_letters(prop);
  if (!letters) {
    return -1;
  }
  // toupper is defined for unsigned char values and EOF, so a negative char has to be converted
  // first.
  char upper = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
  for (int i = 0; i < 4; i++) {
    if (letters[i] == upper) {
      return i;
    }
  }
  return -1;
}

// A pointer's callback can choose the type for this ptr and goes before the fixed type. A pointer
// or collection without a type, and a property of another kind, ends at the unknown type and not
// at null.
StructRNA *RNA_property_target_struct(PointerRNA *ptr, PropertyRNA *prop)
{
  prop = rna_ensure_property(prop);
  if (prop->type == PROP_POINTER) {
    PointerPropertyRNA *pprop = reinterpret_cast<PointerPropertyRNA *>(prop);
    if (pprop->typef) {
      return pprop->typef(ptr);
    }
    if (pprop->type) {
      return pprop->type;
    }
  }
  else if (prop->type == PROP_COLLECTION) {
    CollectionPropertyRNA *cprop = reinterpret_cast<CollectionPropertyRNA *>(prop);
    if (cprop->item_type) {
      return cprop->item_type;
    }
  }
  return rna_known_types.unknown;
}

// The cast is valid only for a string property; the caller must have checked the kind.
int RNA_property_string_max_length(PropertyRNA *prop)
{
  return reinterpret_cast<StringPropertyRNA *>(rna_ensure_property(prop))->maxlength;
}

/* Paths are refused by their users when too long (the window manager refuses to run an
 * operator holding one), never cut. */
bool RNA_property_string_is_path(PropertyRNA *prop)
{
  // A subtype carries its unit as an added part. Taking it off leaves the bare kind, so a path
  // kind is recognised whatever unit is added.
  const int subtype = rna_ensure_property(prop)->subtype;
  const int kind = subtype - RNA_SUBTYPE_UNIT(subtype);
  return kind == PROP_FILEPATH || kind == PROP_DIRPATH || kind == PROP_FILENAME;
}

/* Ranges. */

/* The UI settings of an ID-property handle, or null. */
static IDProperty *rna_handle_ui_settings(PropertyRNA *prop)
{
  if (prop->magic == -1) {
    return nullptr;
  }
  return rna_idprop_ui_settings_find(reinterpret_cast<IDProperty *>(prop));
}

// Reads one number from the UI settings, whichever of the three numeric types it was stored in. A
// missing entry or one of another type gives fallback, so settings may be partial.
static double rna_ui_number(IDProperty *ui, const char *name, double fallback)
{
  IDProperty *item = IDP_group_find_by_name(ui, name);
  if (!item) {
    return fallback;
  }
  switch (item->type) {
    case IDP_INT:
      return IDP_int_get(item);
    case IDP_FLOAT:
      return IDP_float_get(item);
    case IDP_DOUBLE:
      return IDP_double_get(item);
  }
  return fallback;
}

// Three sources in order: the UI settings of an ID property, the range callback when there is
// data, then the static limits. An ID property without settings goes on with the definition
// rna_ensure_property returns for it. Settings that lack min or max leave that side at the limit
// of int.
void RNA_property_int_hard_range(PointerRNA *ptr, PropertyRNA *prop, int *r_min, int *r_max)
{
  if (IDProperty *ui = rna_handle_ui_settings(prop)) {
    *r_min = static_cast<int>(rna_ui_number(ui, "min", INT_MIN));
    *r_max = static_cast<int>(rna_ui_number(ui, "max", INT_MAX));
    return;
  }
  IntPropertyRNA *iprop = reinterpret_cast<IntPropertyRNA *>(rna_ensure_property(prop));
  if (iprop->range && ptr->data) {
    iprop->range(ptr, r_min, r_max);
    return;
  }
  *r_min = iprop->hardmin;
  *r_max = iprop->hardmax;
}

void RNA_property_int_soft_range(PointerRNA *ptr, PropertyRNA *prop, int *r_softmin,
                                 int *r_softmax, int *r_step)
{
  if (IDProperty *ui = rna_handle_ui_settings(prop)) {
    *r_softmin = static_cast<int>(rna_ui_number(ui, "soft_min", INT_MIN));
    *r_softmax = static_cast<int>(rna_ui_number(ui, "soft_max", INT_MAX));
    *r_step = static_cast<int>(rna_ui_number(ui, "step", 1));
    return;
  }
  IntPropertyRNA *iprop = reinterpret_cast<IntPropertyRNA *>(rna_ensure_property(prop));
  *r_softmin = iprop->softmin;
  *r_softmax = iprop->softmax;
  // The soft range is cut to what the callback allows now. Soft limits 0 to 100 with a range of 10
  // to 50 become 10 to 50, while a range of -5 to 200 leaves them alone. The locals start at the
  // full int range, so a callback that sets one side does not narrow the other.
  if (iprop->range && ptr->data) {
    int hardmin = INT_MIN, hardmax = INT_MAX;
    iprop->range(ptr, &hardmin, &hardmax);
    *r_softmin = hardmin > *r_softmin ? hardmin : *r_softmin;
    *r_softmax = hardmax < *r_softmax ? hardmax : *r_softmax;
  }
  *r_step = iprop->step;
}

// Changes value in place and tells which side was cut: with a range of 0 to 10, 15 becomes 10 and
// returns 1, -2 becomes 0 and returns -1, and 7 stays and returns 0.
int RNA_property_int_clamp_to_range(PointerRNA *ptr, PropertyRNA *prop, int *value)
{
  int min, max;
  RNA_property_int_hard_range(ptr, prop, &min, &max);
  if (*value < min) {
    *value = min;
    return -1;
  }
  if (*value > max) {
    *value = max;
    return 1;
  }
  return 0;
}

void RNA_property_float_hard_range(PointerRNA *ptr, PropertyRNA *prop, float *r_min,
                                   float *r_max)
{
  if (IDProperty *ui = rna_handle_ui_settings(prop)) {
    *r_min = static_cast<float>(rna_ui_number(ui, "min", FLT_MIN));
    *r_max = static_cast<float>(rna_ui_number(ui, "max", FLT_MAX));
    return;
  }
  FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(rna_ensure_property(prop));
  // As for ints, the callback needs data; without it the static limits answer.
  if (fprop->range && ptr->data) {
    fprop->range(ptr, r_min, r_max);
    return;
  }
  *r_min = fprop->hardmin;
  *r_max = fprop->hardmax;
}

void RNA_property_float_soft_range(PointerRNA *ptr, PropertyRNA *prop, float *r_softmin,
                                   float *r_softmax, float *r_step, float *r_precision)
{
  if (IDProperty *ui = rna_handle_ui_settings(prop)) {
    *r_softmin = static_cast<float>(rna_ui_number(ui, "soft_min", FLT_MIN));
    *r_softmax = static_cast<float>(rna_ui_number(ui, "soft_max", FLT_MAX));
    *r_step = static_cast<float>(rna_ui_number(ui, "step", 1.0));
    *r_precision = static_cast<float>(rna_ui_number(ui, "precision", 3.0));
    return;
  }
  FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(rna_ensure_property(prop));
  *r_softmin = fprop->softmin;
  *r_softmax = fprop->softmax;
  // Narrows the soft range to the callback's present limits, taking the larger minimum and the
  // smaller maximum. Starting from -FLT_MAX and FLT_MAX leaves a side the callback does not set
  // without effect.
  if (fprop->range && ptr->data) {
    float hardmin = -FLT_MAX, hardmax = FLT_MAX;
    fprop->range(ptr, &hardmin, &hardmax);
    *r_softmin = hardmin > *r_softmin ? hardmin : *r_softmin;
    *r_softmax = hardmax < *r_softmax ? hardmax : *r_softmax;
  }
  *r_step = fprop->step;
  *r_precision = static_cast<float>(fprop->precision);
}

// The same contract as the int version: -1 when raised to the minimum, 1 when lowered to the
// maximum, 0 when unchanged.
int RNA_property_float_clamp_to_range(PointerRNA *ptr, PropertyRNA *prop, float *value)
{
  float min, max;
  RNA_property_float_hard_range(ptr, prop, &min, &max);
  if (*value < min) {
    *value = min;
    return -1;
  }
  if (*value > max) {
    *value = max;
    return 1;
  }
  return 0;
}

/* Values: booleans and ints share the int storage of arrays and ID properties. */

/* A new IDP_ARRAY of length elements of element kind, or null. */
static IDProperty *rna_idp_array_new(const char *name, int element, int length)
{
  IDPropertyTemplate value = {};
  value.array.type = static_cast<short>(element);
  value.array.len = static_cast<short>(length);
  return IDP_create(IDP_ARRAY, value, name);
}

// prop must be a real definition here and not an ID property handle, as totarraylength is read
// from it. A length callback may report more elements than there are defaults: with 5 elements and
// 3 defaults, the last two become 0.
static void rna_int_array_from_default(PointerRNA *ptr, PropertyRNA *prop, const int *defaults,
                                       int *values)
{
  int length = RNA_property_array_count(ptr, prop);
  int stored = defaults ? prop->totarraylength : 0;
  for (int i = 0; i < length; i++) {
    values[i] = i < stored ? defaults[i] : 0;
  }
}

int RNA_property_boolean_read(PointerRNA *ptr, PropertyRNA *prop)
{
  // The check may replace prop with the definition behind the handle, so the cast to the typed
  // record has to come after it. The other accessors keep the same order.
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  BooleanPropertyRNA *bprop = reinterpret_cast<BooleanPropertyRNA *>(prop);
  if (idprop) {
    // A backing value of another type reads as 0; it is not converted, and the getter and default
    // are not tried.
    return idprop->type == IDP_INT ? IDP_int_get(idprop) : 0;
  }
  if (bprop->get && ptr->data) {
    return bprop->get(ptr);
  }
  return bprop->defaultvalue;
}

void RNA_property_boolean_write(PointerRNA *ptr, PropertyRNA *prop, int value)
{
  // Any nonzero input becomes 1 before it reaches the backing value, the callback or a new ID
  // property: 4 is stored as 1.
  value = value != 0;
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  BooleanPropertyRNA *bprop = reinterpret_cast<BooleanPropertyRNA *>(prop);
  if (idprop) {
    if (idprop->type == IDP_INT) {
      idprop->data.val = value;
    }
    return;
  }
  // With a setter but no data the value is dropped. It must not fall through, or a property that
  // lives behind callbacks would gain an ID property as well.
  if (bprop->set) {
    if (ptr->data) {
      bprop->set(ptr, value);
    }
    return;
  }
  // No backing entry and no setter: the first write creates the ID property under the definition's
  // identifier, and later reads find it there. A property that is not editable is left alone.
  if (prop->flag & PF_EDITABLE) {
    IDPropertyTemplate tmpl = {};
    tmpl.i = value;
    rna_idproperty_store(ptr, IDP_create(IDP_INT, tmpl, prop->identifier));
  }
}

/* The int-stored kinds' array read: the backing, else getarray, else the defaults. */
static void rna_int_array_read(PointerRNA *ptr, PropertyRNA *handle, int *values, bool boolean)
{
  // Both int kinds come through here; boolean only decides which record and which getter apply. A
  // copy of the handle is resolved, and values needs room for the count RNA_property_array_count
  // gives.
  PropertyRNA *prop = handle;
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  if (idprop) {
    if (idprop->type == IDP_ARRAY) {
      if (idprop->len > 0 && idprop->data.pointer) {
        std::memcpy(values, idprop->data.pointer, sizeof(int) * idprop->len);
      }
    }
    else {
      // A scalar ID property fills only the first element, with 0 if it does not hold an int.
      values[0] = idprop->type == IDP_INT ? IDP_int_get(idprop) : 0;
    }
    return;
  }
  // An array read of a plain property is passed to the scalar read and fills one element.
  if (!RNA_property_is_array(prop)) {
    values[0] = boolean ? RNA_property_boolean_read(ptr, prop) : RNA_property_int_read(ptr, prop);
    return;
  }
  if (boolean) {
    BooleanPropertyRNA *bprop = reinterpret_cast<BooleanPropertyRNA *>(prop);
    if (bprop->getarray && ptr->data) {
      bprop->getarray(ptr, values);
      return;
    }
    rna_int_array_from_default(ptr, prop, bprop->defaultarray, values);
    return;
  }
  IntPropertyRNA *iprop = reinterpret_cast<IntPropertyRNA *>(prop);
  if (iprop->getarray && ptr->data) {
    iprop->getarray(ptr, values);
    return;
  }
  rna_int_array_from_default(ptr, prop, iprop->defaultarray, values);
}

// Mirrors the array read: backing entry, scalar write for a plain property, setter, then a new ID
// property. The input is copied as it is, with the backing array's own length, so a write does not
// resize an existing entry.
static void rna_int_array_write(PointerRNA *ptr, PropertyRNA *handle, const int *values,
                                bool boolean)
{
  PropertyRNA *prop = handle;
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  if (idprop) {
    if (idprop->type == IDP_ARRAY) {
      if (idprop->len > 0 && idprop->data.pointer) {
        std::memcpy(idprop->data.pointer, values, sizeof(int) * idprop->len);
      }
    }
    else if (idprop->type == IDP_INT) {
      idprop->data.val = values[0];
    }
    return;
  }
  // For a plain property only values[0] is used. The boolean scalar write also brings it to 0 or
  // 1.
  if (!RNA_property_is_array(prop)) {
    if (boolean) {
      RNA_property_boolean_write(ptr, prop, values[0]);
    }
    else {
      RNA_property_int_write(ptr, prop, values[0]);
    }
    return;
  }
  if (boolean) {
    BooleanPropertyRNA *bprop = reinterpret_cast<BooleanPropertyRNA *>(prop);
    if (bprop->setarray) {
      if (ptr->data) {
        bprop->setarray(ptr, values);
      }
      return;
    }
  }
  else {
    IntPropertyRNA *iprop = reinterpret_cast<IntPropertyRNA *>(prop);
    if (iprop->setarray) {
      if (ptr->data) {
        iprop->setarray(ptr, values);
      }
      return;
    }
  }
  // Reached when there is neither an entry nor an array setter. The new entry takes its size from
  // the definition's static total, and the elements are copied in before it is handed to the
  // owner.
  if (prop->flag & PF_EDITABLE) {
    IDProperty *created = rna_idp_array_new(prop->identifier, IDP_INT, prop->totarraylength);
    // Creation may give null, and an empty array has no elements to copy.
    if (created && created->len > 0) {
      std::memcpy(created->data.pointer, values, sizeof(int) * created->len);
    }
    rna_idproperty_store(ptr, created);
  }
}

void RNA_property_boolean_read_array(PointerRNA *ptr, PropertyRNA *prop, int *values)
{
  rna_int_array_read(ptr, prop, values, true);
}

void RNA_property_boolean_write_array(PointerRNA *ptr, PropertyRNA *prop, const int *values)
{
  rna_int_array_write(ptr, prop, values, true);
}

/* The element operations: the whole array in a local buffer of 32, or one heap buffer. */
template <typename T> struct RNAElementBuffer {
  // Left unset when in use, unlike the zeroed heap block, so the element operations fill the
  // buffer before they look at an element.
  T local[RNA_STACK_ARRAY];
  T *data;
  int length;
  RNAElementBuffer(int len, const char *tag) : data(local), length(len)
  {
    // 32 elements still fit the local array; 33 go to the heap, where a 4 x 4 matrix of 16 does
    // not.
    if (len > RNA_STACK_ARRAY) {
      data = static_cast<T *>(MEM_alloc_block_zeroed(sizeof(T) * len, tag));
    }
  }
  ~RNAElementBuffer()
  {
    if (data != local) {
      MEM_free_block(data);
    }
  }
  // data may point at this object's own local array. A copied buffer would point into the source,
  // or free the same heap block twice.
  RNAElementBuffer(const RNAElementBuffer &) = delete;
  RNAElementBuffer &operator=(const RNAElementBuffer &) = delete;
};

// Such a handle has an array count of 0, so the bounds test would refuse each index. The element
// operations therefore treat it as a plain value and ignore the index.
static bool rna_is_scalar_idprop(PropertyRNA *prop)
{
  return prop->magic != -1 && reinterpret_cast<IDProperty *>(prop)->type != IDP_ARRAY;
}

// There is no getter for one element, so the whole array is read and one element picked. An index
// outside the array gives 0, and so does a defined property that is not an array, since its count
// is 0.
int RNA_property_boolean_get_index(PointerRNA *ptr, PropertyRNA *prop, int index)
{
  if (rna_is_scalar_idprop(prop)) {
    return RNA_property_boolean_read(ptr, prop);
  }
  RNAElementBuffer<int> buf(RNA_property_array_count(ptr, prop), "RNA_property_boolean_get_index");
  if (index < 0 || index >= buf.length) {
    return 0;
  }
  RNA_property_boolean_read_array(ptr, prop, buf.data);
  return buf.data[index];
}

void RNA_property_boolean_write_index(PointerRNA *ptr, PropertyRNA *prop, int index, int value)
{
  if (rna_is_scalar_idprop(prop)) {
    RNA_property_boolean_write(ptr, prop, value);
    return;
  }
  RNAElementBuffer<int> buf(RNA_property_array_count(ptr, prop), "RNA_property_boolean_get_index");
  if (index < 0 || index >= buf.length) {
    return;
  }
  // Read, change, write back: the setter takes the full array, so the other elements must first
  // hold their present values. The setter sees one write of the whole array, not of one element.
  RNA_property_boolean_read_array(ptr, prop, buf.data);
  buf.data[index] = value;
  RNA_property_boolean_write_array(ptr, prop, buf.data);
}

int RNA_property_boolean_default_read(PointerRNA * /*ptr*/, PropertyRNA *prop)
{
  return reinterpret_cast<BooleanPropertyRNA *>(rna_ensure_property(prop))->defaultvalue;
}

// The plain case tests prop, the original handle, while the defaults come from the definition
// behind it.
void RNA_property_boolean_default_array_read(PointerRNA *ptr, PropertyRNA *prop, int *values)
{
  BooleanPropertyRNA *bprop = reinterpret_cast<BooleanPropertyRNA *>(rna_ensure_property(prop));
  if (!RNA_property_is_array(prop)) {
    values[0] = bprop->defaultvalue;
    return;
  }
  rna_int_array_from_default(ptr, &bprop->property, bprop->defaultarray, values);
}

int RNA_property_boolean_get_default_index(PointerRNA *ptr, PropertyRNA *prop, int index)
{
  RNAElementBuffer<int> buf(RNA_property_array_count(ptr, prop),
                            "RNA_property_boolean_get_default_index");
  // A plain property has no elements, so its scalar default answers for whatever index is given.
  if (buf.length == 0) {
    return RNA_property_boolean_default_read(ptr, prop);
  }
  if (index < 0 || index >= buf.length) {
    return 0;
  }
  RNA_property_boolean_default_array_read(ptr, prop, buf.data);
  return buf.data[index];
}

int RNA_property_int_read(PointerRNA *ptr, PropertyRNA *prop)
{
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  if (idprop) {
    return idprop->type == IDP_INT ? IDP_int_get(idprop) : 0;
  }
  /* Enum values are ints (an int write sets them too), but their getter and default live in
   * another record. */
  if (prop->type == PROP_ENUM) {
    return RNA_property_enum_read(ptr, prop);
  }
  IntPropertyRNA *iprop = reinterpret_cast<IntPropertyRNA *>(prop);
  if (iprop->get && ptr->data) {
    return iprop->get(ptr);
  }
  return iprop->defaultvalue;
}

// Serves ints and enums. As with booleans, an existing entry wins, then a setter, and only an
// editable property without either gets a new entry. The value is not clamped here; a caller that
// wants the range applied uses RNA_property_int_clamp_to_range first.
void RNA_property_int_write(PointerRNA *ptr, PropertyRNA *prop, int value)
{
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  if (idprop) {
    // An entry of another type is left unchanged, and no new entry is made in its place.
    if (idprop->type == IDP_INT) {
      idprop->data.val = value;
    }
    return;
  }
  /* Enums share this write; their set callback has the same shape. */
  PropIntSetFunc set = prop->type == PROP_ENUM ? reinterpret_cast<EnumPropertyRNA *>(prop)->set
                                               : reinterpret_cast<IntPropertyRNA *>(prop)->set;
  if (set) {
    if (ptr->data) {
      set(ptr, value);
    }
    return;
  }
  if (prop->flag & PF_EDITABLE) {
    IDPropertyTemplate tmpl = {};
    tmpl.i = value;
    rna_idproperty_store(ptr, IDP_create(IDP_INT, tmpl, prop->identifier));
  }
}

void RNA_property_int_read_array(PointerRNA *ptr, PropertyRNA *prop, int *values)
{
  rna_int_array_read(ptr, prop, values, false);
}

void RNA_property_int_write_array(PointerRNA *ptr, PropertyRNA *prop, const int *values)
{
  rna_int_array_write(ptr, prop, values, false);
}

int RNA_property_int_get_index(PointerRNA *ptr, PropertyRNA *prop, int index)
{
  // A scalar entry answers for whatever index is asked; the rest follows the boolean version, with
  // 0 for an index out of range.
  if (rna_is_scalar_idprop(prop)) {
    return RNA_property_int_read(ptr, prop);
  }
  RNAElementBuffer<int> buf(RNA_property_array_count(ptr, prop), "RNA_property_int_get_index");
  if (index < 0 || index >= buf.length) {
    return 0;
  }
  RNA_property_int_read_array(ptr, prop, buf.data);
  return buf.data[index];
}

void RNA_property_int_write_index(PointerRNA *ptr, PropertyRNA *prop, int index, int value)
{
  if (rna_is_scalar_idprop(prop)) {
    RNA_property_int_write(ptr, prop, value);
    return;
  }
  RNAElementBuffer<int> buf(RNA_property_array_count(ptr, prop), "RNA_property_int_get_index");
  if (index < 0 || index >= buf.length) {
    return;
  }
  // The present array is loaded first so that writing element 1 of 4, 5, 6 as 9 hands 4, 9, 6 to
  // the setter.
  RNA_property_int_read_array(ptr, prop, buf.data);
  buf.data[index] = value;
  RNA_property_int_write_array(ptr, prop, buf.data);
}

int RNA_property_int_default_read(PointerRNA * /*ptr*/, PropertyRNA *prop)
{
  // Takes the default from the definition without looking at stored data or callbacks. The cast
  // requires an int property.
  return reinterpret_cast<IntPropertyRNA *>(rna_ensure_property(prop))->defaultvalue;
}

void RNA_property_int_default_array_read(PointerRNA *ptr, PropertyRNA *prop, int *values)
{
  IntPropertyRNA *iprop = reinterpret_cast<IntPropertyRNA *>(rna_ensure_property(prop));
  if (!RNA_property_is_array(prop)) {
    values[0] = iprop->defaultvalue;
    return;
  }
  rna_int_array_from_default(ptr, &iprop->property, iprop->defaultarray, values);
}

int RNA_property_int_get_default_index(PointerRNA *ptr, PropertyRNA *prop, int index)
{
  RNAElementBuffer<int> buf(RNA_property_array_count(ptr, prop),
                            "RNA_property_int_get_default_index");
  // The heap block or local array is released by the buffer's destructor on each return, so the
  // early exits need no cleanup.
  if (buf.length == 0) {
    return RNA_property_int_default_read(ptr, prop);
  }
  if (index < 0 || index >= buf.length) {
    return 0;
  }
  RNA_property_int_default_array_read(ptr, prop, buf.data);
  return buf.data[index];
}

/* Floats. */

static float rna_idp_float_value(IDProperty *idprop)
{
  // Float properties may be backed by a float or a double entry; a double is narrowed. An int
  // entry reads as 0, not as its number.
  if (idprop->type == IDP_FLOAT) {
    return IDP_float_get(idprop);
  }
  if (idprop->type == IDP_DOUBLE) {
    return static_cast<float>(IDP_double_get(idprop));
  }
  return 0.0f;
}

// Elements past the stored defaults become 0, as do all of them when the definition has no default
// array.
static void rna_float_array_from_default(PointerRNA *ptr, PropertyRNA *prop,
                                         const float *defaults, float *values)
{
  int length = RNA_property_array_count(ptr, prop);
  int stored = defaults ? prop->totarraylength : 0;
  for (int i = 0; i < length; i++) {
    values[i] = i < stored ? defaults[i] : 0.0f;
  }
}

float RNA_property_float_read(PointerRNA *ptr, PropertyRNA *prop)
{
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
  if (idprop) {
    return rna_idp_float_value(idprop);
  }
  if (fprop->get && ptr->data) {
    return fprop->get(ptr);
  }
  return fprop->defaultvalue;
}

// Writes into an entry in the type it already has, so a double entry stays a double. A new entry
// is made as a float. No clamping takes place here.
void RNA_property_float_write(PointerRNA *ptr, PropertyRNA *prop, float value)
{
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
  if (idprop) {
    if (idprop->type == IDP_FLOAT) {
      idp_float_store(idprop, value);
    }
    else if (idprop->type == IDP_DOUBLE) {
      idp_double_store(idprop, value);
    }
    return;
  }
  if (fprop->set) {
    if (ptr->data) {
      fprop->set(ptr, value);
    }
    return;
  }
  if (prop->flag & PF_EDITABLE) {
    IDPropertyTemplate tmpl = {};
    tmpl.f = value;
    rna_idproperty_store(ptr, IDP_create(IDP_FLOAT, tmpl, prop->identifier));
  }
}

void RNA_property_float_read_array(PointerRNA *ptr, PropertyRNA *prop, float *values)
{
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
  if (idprop) {
    if (idprop->type == IDP_ARRAY) {
      // Double elements have another size, so they are converted one by one; a float array has the
      // same layout as values and can be copied as a block.
      if (idprop->subtype == IDP_DOUBLE) {
        const double *elements = static_cast<const double *>(idprop->data.pointer);
        for (int i = 0; i < idprop->len; i++) {
          values[i] = static_cast<float>(elements[i]);
        }
      }
      else if (idprop->len > 0 && idprop->data.pointer) {
        std::memcpy(values, idprop->data.pointer, sizeof(float) * idprop->len);
      }
    }
    else {
      values[0] = rna_idp_float_value(idprop);
    }
    return;
  }
  if (!RNA_property_is_array(prop)) {
    values[0] = RNA_property_float_read(ptr, prop);
    return;
  }
  if (fprop->getarray && ptr->data) {
    fprop->getarray(ptr, values);
    return;
  }
  rna_float_array_from_default(ptr, prop, fprop->defaultarray, values);
}

// values[0] alone is used for a scalar entry or a plain property. For an array the entry's own
// length and element type decide how much is copied and whether the elements are widened.
void RNA_property_float_write_array(PointerRNA *ptr, PropertyRNA *prop, const float *values)
{
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
  if (idprop) {
    if (idprop->type == IDP_ARRAY) {
      if (idprop->subtype == IDP_DOUBLE) {
        double *elements = static_cast<double *>(idprop->data.pointer);
        for (int i = 0; i < idprop->len; i++) {
          elements[i] = values[i];
        }
      }
      else if (idprop->len > 0 && idprop->data.pointer) {
        std::memcpy(idprop->data.pointer, values, sizeof(float) * idprop->len);
      }
    }
    else if (idprop->type == IDP_FLOAT) {
      idp_float_store(idprop, values[0]);
    }
    else if (idprop->type == IDP_DOUBLE) {
      idp_double_store(idprop, values[0]);
    }
    return;
  }
  if (!RNA_property_is_array(prop)) {
    RNA_property_float_write(ptr, prop, values[0]);
    return;
  }
  // A setter without data ends the write here, so no ID property is created beside a value that
  // belongs to callbacks.
  if (fprop->setarray) {
    if (ptr->data) {
      fprop->setarray(ptr, values);
    }
    return;
  }
  if (prop->flag & PF_EDITABLE) {
    // The new array holds floats and has the static total as its length; it is filled before it is
    // stored.
    IDProperty *created = rna_idp_array_new(prop->identifier, IDP_FLOAT, prop->totarraylength);
    if (created && created->len > 0) {
      std::memcpy(created->data.pointer, values, sizeof(float) * created->len);
    }
    rna_idproperty_store(ptr, created);
  }
}

float RNA_property_float_get_index(PointerRNA *ptr, PropertyRNA *prop, int index)
{
  if (rna_is_scalar_idprop(prop)) {
    return RNA_property_float_read(ptr, prop);
  }
  RNAElementBuffer<float> buf(RNA_property_array_count(ptr, prop), "RNA_property_float_get_index");
  if (index < 0 || index >= buf.length) {
    return 0.0f;
  }
  RNA_property_float_read_array(ptr, prop, buf.data);
  return buf.data[index];
}

// One element is changed by rewriting the whole array. An index out of range leaves the property
// alone and does not call the setter.
void RNA_property_float_write_index(PointerRNA *ptr, PropertyRNA *prop, int index, float value)
{
  if (rna_is_scalar_idprop(prop)) {
    RNA_property_float_write(ptr, prop, value);
    return;
  }
  RNAElementBuffer<float> buf(RNA_property_array_count(ptr, prop), "RNA_property_float_get_index");
  if (index < 0 || index >= buf.length) {
    return;
  }
  RNA_property_float_read_array(ptr, prop, buf.data);
  buf.data[index] = value;
  RNA_property_float_write_array(ptr, prop, buf.data);
}

float RNA_property_float_default_read(PointerRNA * /*ptr*/, PropertyRNA *prop)
{
  return reinterpret_cast<FloatPropertyRNA *>(rna_ensure_property(prop))->defaultvalue;
}

void RNA_property_float_default_array_read(PointerRNA *ptr, PropertyRNA *prop, float *values)
{
  FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(rna_ensure_property(prop));
  if (!RNA_property_is_array(prop)) {
    values[0] = fprop->defaultvalue;
    return;
  }
  rna_float_array_from_default(ptr, &fprop->property, fprop->defaultarray, values);
}

float RNA_property_float_get_default_index(PointerRNA *ptr, PropertyRNA *prop, int index)
{
  RNAElementBuffer<float> buf(RNA_property_array_count(ptr, prop),
                              "RNA_property_float_get_default_index");
  // Tested before the index, so a plain property gives its default even for an index such as -1.
  if (buf.length == 0) {
    return RNA_property_float_default_read(ptr, prop);
  }
  if (index < 0 || index >= buf.length) {
    return 0.0f;
  }
  RNA_property_float_default_array_read(ptr, prop, buf.data);
  return buf.data[index];
}

/* Strings. */

static const char *rna_idp_string(IDProperty *idprop)
{
  // Gives an empty text for a missing pointer or another type, so callers can measure and copy
  // without a null test. The result points into the ID property and lasts only until that is
  // changed.
  if (idprop->type != IDP_STRING || !idprop->data.pointer) {
    return "";
  }
  return static_cast<const char *>(idprop->data.pointer);
}

/* The bytes of text that fit a buffer of maxlength with its terminator, not splitting a UTF-8
 * sequence. */
static size_t rna_string_cut_length(const char *text, int maxlength)
{
  // One byte is kept for the terminator, so maxlength must be above 0; with 0 the unsigned
  // subtraction would wrap round. The callers test this first.
  const size_t room = size_t(maxlength) - 1;
  // Looking one byte past room is enough to tell a text that fits from one that does not, without
  // measuring all of a long text.
  size_t length = strnlen(text, room + 1);
  if (length <= room) {
    return length;
  }
  length = room;
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut steps back to the byte that
  // starts it. For a, b and the two bytes C3 A9 with maxlength 4, the cut begins at 3, sees A9,
  // moves to 2 and keeps ab.
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
    length--;
  }
  return length;
}


/* A bounded property keeps no more than its readers' buffers hold. */
static void rna_idp_string_bound(IDProperty *idprop, PropertyRNA *prop, int maxlength)
{
  if (!idprop || idprop->type != IDP_STRING || !idprop->data.pointer || maxlength <= 0 ||
      RNA_property_string_is_path(prop)) {
    return;
  }
  char *text = static_cast<char *>(idprop->data.pointer);
  const size_t length = rna_string_cut_length(text, maxlength);
  // Something other than the terminator here means that the text was too long. It is ended first
  // and then shrunk, with one more element than the length for the terminator.
  if (text[length] != '\0') {
    text[length] = '\0';
    IDP_ResizeArray(idprop, int(length) + 1);
  }
}

// The length without its terminator, as it would be read. For an entry with maxlength 64, 100
// plain characters count as 63, but a path counts as 100, because paths are not cut.
int RNA_property_string_length_get(PointerRNA *ptr, PropertyRNA *prop)
{
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  StringPropertyRNA *sprop = reinterpret_cast<StringPropertyRNA *>(prop);
  if (idprop) {
    const char *text = rna_idp_string(idprop);
    return static_cast<int>(sprop->maxlength > 0 && !RNA_property_string_is_path(prop)
                                ? rna_string_cut_length(text, sprop->maxlength)
                                : strlen(text));
  }
  // The callback's length must agree with what its getter writes, since
  // RNA_property_string_read_alloc sizes its buffer by it.
  if (sprop->length && ptr->data) {
    return sprop->length(ptr);
  }
  return sprop->defaultvalue ? static_cast<int>(strlen(sprop->defaultvalue)) : 0;
}

void RNA_property_string_read(PointerRNA *ptr, PropertyRNA *prop, char *value)
{
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  StringPropertyRNA *sprop = reinterpret_cast<StringPropertyRNA *>(prop);
  if (idprop) {
    /* Callers size their buffer by the maximum length; a longer text stored another way
     * (a document, a script's own ID property) is cut. */
    const char *text = rna_idp_string(idprop);
    // A maximum of 0 or less means unbounded, and then the buffer must hold the whole text. This
    // read cuts paths too, as it cannot know of a larger buffer; RNA_property_string_read_alloc
    // gives them whole.
    const size_t length = sprop->maxlength > 0 ? rna_string_cut_length(text, sprop->maxlength)
                                               : strlen(text);
    memcpy(value, text, length);
    value[length] = '\0';
    return;
  }
  if (sprop->get && ptr->data) {
    sprop->get(ptr, value);
    return;
  }
  strcpy(value, sprop->defaultvalue ? sprop->defaultvalue : "");
}

// Returns fixedbuf when the text fits, else a heap block. The caller compares the result with
// fixedbuf and frees it with MEM_free_block only when they differ; with a null fixedbuf it is
// always to be freed.
char *RNA_property_string_read_alloc(PointerRNA *ptr, PropertyRNA *prop, char *fixedbuf,
                                     int fixedlen)
{
  int length = RNA_property_string_length_get(ptr, prop);
  char *buf = fixedbuf;
  // Keeps one byte spare: 8 characters use a fixed buffer of 10, while 9 characters, which need 10
  // with the terminator, already go to the heap.
  if (!fixedbuf || length + 1 >= fixedlen) {
    buf = static_cast<char *>(MEM_alloc_block_zeroed(length + 1, "RNA_string_get_alloc"));
  }
  // A copy, because the check may change the handle and the read below should get the one the
  // caller gave.
  PropertyRNA *checked = prop;
  if (IDProperty *idprop = rna_idproperty_check(&checked, ptr)) {
    /* Sized by the length, so a path too long for fixed buffers comes whole for its check. */
    memcpy(buf, rna_idp_string(idprop), size_t(length));
    buf[length] = '\0';
    return buf;
  }
  RNA_property_string_read(ptr, prop, buf);
  return buf;
}

// The same ownership rule as RNA_property_string_read_alloc. The default is copied even though it
// is constant, so the caller may change or free its result.
char *RNA_property_string_default_read_alloc(PointerRNA * /*ptr*/, PropertyRNA *prop,
                                             char *fixedbuf, int fixedlen)
{
  StringPropertyRNA *sprop = reinterpret_cast<StringPropertyRNA *>(rna_ensure_property(prop));
  const char *text = sprop->defaultvalue ? sprop->defaultvalue : "";
  int length = static_cast<int>(strlen(text));
  char *buf = fixedbuf;
  if (!fixedbuf || length + 1 >= fixedlen) {
    buf = static_cast<char *>(MEM_alloc_block_zeroed(length + 1, "RNA_string_get_alloc"));
  }
  // length + 1 takes the terminator along, and a missing default gives an empty string and not
  // null.
  memcpy(buf, text, length + 1);
  return buf;
}

/* One reason at a time: properties are written on the main thread, and the writer takes the
 * reason right after the setter returned. */
static char rna_refusal[256];

// Called by a setter that turns a value down. A later reason replaces an earlier one, and text
// beyond 255 bytes is cut by vsnprintf.
void RNA_property_refuse(const char *format, ...)
{
  va_list args;
  va_start(args, format);
  std::vsnprintf(rna_refusal, sizeof(rna_refusal), format, args);
  va_end(args);
}

bool RNA_property_refusal_take(char *r_reason, int size)
{
  // An empty buffer means that nothing was refused, so a reason that formats to an empty text is
  // not seen. r_reason is not written in that case.
  if (!rna_refusal[0]) {
    return false;
  }
  std::snprintf(r_reason, size_t(size), "%s", rna_refusal);
  // Clearing it makes each reason count once; otherwise the next successful write would seem to be
  // refused too.
  rna_refusal[0] = '\0';
  return true;
}

void RNA_property_string_write(PointerRNA *ptr, PropertyRNA *prop, const char *value)
{
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  StringPropertyRNA *sprop = reinterpret_cast<StringPropertyRNA *>(prop);
  if (idprop) {
    // The whole text is assigned first and then cut in place to the property's maximum, so a later
    // read into a buffer of that size gets the same text.
    IDP_string_assign(idprop, value);
    rna_idp_string_bound(idprop, prop, sprop->maxlength);
    return;
  }
  // The setter gets the text uncut; keeping to its own storage size is the setter's task.
  if (sprop->set) {
    if (ptr->data) {
      sprop->set(ptr, value);
    }
    return;
  }
  if (prop->flag & PF_EDITABLE) {
    IDPropertyTemplate tmpl = {};
    tmpl.str = value;
    IDProperty *created = IDP_create(IDP_STRING, tmpl, prop->identifier);
    // Cut before it is stored, so the owner does not see an overlong entry.
    rna_idp_string_bound(created, prop, sprop->maxlength);
    rna_idproperty_store(ptr, created);
  }
}

/* Enums. */

int RNA_property_enum_read(PointerRNA *ptr, PropertyRNA *prop)
{
  // Reads like the other kinds: entry, callback, default. The number is not checked against the
  // item list, so a caller that wants a name must allow for a value without an item.
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  EnumPropertyRNA *eprop = reinterpret_cast<EnumPropertyRNA *>(prop);
  if (idprop) {
    return idprop->type == IDP_INT ? IDP_int_get(idprop) : 0;
  }
  if (eprop->get && ptr->data) {
    return eprop->get(ptr);
  }
  return eprop->defaultvalue;
}

// Enum values are stored as ints and the int write chooses the enum's setter, so nothing more is
// needed here.
void RNA_property_enum_write(PointerRNA *ptr, PropertyRNA *prop, int value)
{
  RNA_property_int_write(ptr, prop, value);
}

int RNA_property_enum_default_read(PointerRNA * /*ptr*/, PropertyRNA *prop)
{
  return reinterpret_cast<EnumPropertyRNA *>(rna_ensure_property(prop))->defaultvalue;
}

// Gives the items and says through r_free whether the caller owns the array. r_count may be null.
// With r_free set, the array must be released once its items are no longer needed.
void RNA_property_enum_item_list(bContext *C, PointerRNA *ptr, PropertyRNA *prop,
                                 const EnumPropertyItem **r_items, int *r_count, int *r_free)
{
  EnumPropertyRNA *eprop = reinterpret_cast<EnumPropertyRNA *>(rna_ensure_property(prop));
  *r_free = 0;
  // The item callback is used only with a context or for a PF_NEVER_NONE property, and the latter
  // gets a null context even when C is given. In other cases the static items answer.
  if (eprop->itemf && (C || (eprop->property.flag & PF_NEVER_NONE))) {
    bContext *context = (eprop->property.flag & PF_NEVER_NONE) ? nullptr : C;
    const EnumPropertyItem *items = eprop->itemf(context, ptr, r_free);
    *r_items = items;
    if (r_count) {
      int count = 0;
      // A null identifier ends the list. Entries with an empty identifier are counted as well, so
      // the count may exceed the number of values to choose from.
      for (const EnumPropertyItem *item = items; item && item->identifier; item++) {
        count++;
      }
      *r_count = count;
    }
    return;
  }
  *r_items = eprop->item;
  if (r_count) {
    *r_count = eprop->totitem;
  }
}

// The callback hands the array out as const, so the const is taken off for the free. A list not
// marked for freeing belongs to its definition or callback and is left alone.
static void rna_enum_items_free(const EnumPropertyItem *items, int free)
{
  if (free && items) {
    MEM_free_block(const_cast<EnumPropertyItem *>(items));
  }
}

// Returns 1 and the value, or 0 with r_value untouched. The value is copied out before the list
// may be freed.
int RNA_property_enum_value_by_identifier(bContext *C, PointerRNA *ptr, PropertyRNA *prop,
                                          const char *identifier, int *r_value)
{
  const EnumPropertyItem *items = nullptr;
  int free = 0;
  RNA_property_enum_item_list(C, ptr, prop, &items, nullptr, &free);
  int found = 0;
  for (const EnumPropertyItem *item = items; item && item->identifier; item++) {
    // An empty identifier marks an entry that is no value, so a search for an empty text finds
    // nothing.
    if (item->identifier[0] && strcmp(item->identifier, identifier) == 0) {
      *r_value = item->value;
      found = 1;
      break;
    }
  }
  rna_enum_items_free(items, free);
  return found;
}

// Returns the first entry with this value and a nonempty identifier. r_identifier borrows the
// item's text and stays as it was when nothing matches.
int RNA_enum_items_find_identifier(const EnumPropertyItem *items, int value,
                                   const char **r_identifier)
{
  for (const EnumPropertyItem *item = items; item && item->identifier; item++) {
    if (item->identifier[0] && item->value == value) {
      *r_identifier = item->identifier;
      return 1;
    }
  }
  return 0;
}

// Returns the display name where RNA_enum_items_find_identifier returns the identifier; the
// matching is the same.
int RNA_enum_items_find_name(const EnumPropertyItem *items, int value, const char **r_name)
{
  for (const EnumPropertyItem *item = items; item && item->identifier; item++) {
    if (item->identifier[0] && item->value == value) {
      *r_name = item->name;
      return 1;
    }
  }
  return 0;
}

// Lists the flags set in value. With items of 1, 2 and 4, the value 5 gives the first and third
// identifiers, a null and the count 2. The array must have room for the possible matches and the
// closing null.
int RNA_enum_items_bit_identifiers(const EnumPropertyItem *items, int value,
                                   const char **r_identifiers)
{
  int count = 0;
  for (const EnumPropertyItem *item = items; item && item->identifier; item++) {
    // One shared bit is enough for a match, so an item that combines several bits is listed when
    // just one is set, and an item of value 0 is not listed.
    if (item->identifier[0] && (item->value & value)) {
      r_identifiers[count++] = item->identifier;
    }
  }
  r_identifiers[count] = nullptr;
  return count;
}

// Compares each identifier in the list, without the test for empty ones that
// RNA_property_enum_value_by_identifier makes.
int RNA_enum_items_find_value(const EnumPropertyItem *items, const char *identifier,
                              int *r_value)
{
  for (const EnumPropertyItem *item = items; item && item->identifier; item++) {
    if (strcmp(item->identifier, identifier) == 0) {
      *r_value = item->value;
      return 1;
    }
  }
  return 0;
}

// Takes the first entry with the value, even one with an empty identifier;
// RNA_enum_items_find_identifier passes over those.
int RNA_enum_items_identifier_for_value(const EnumPropertyItem *items, int value,
                                        const char **r_identifier)
{
  for (const EnumPropertyItem *item = items; item && item->identifier; item++) {
    if (item->value == value) {
      *r_identifier = item->identifier;
      return 1;
    }
  }
  return 0;
}

int RNA_property_enum_identifier_of(bContext *C, PointerRNA *ptr, PropertyRNA *prop, int value,
                                    const char **r_identifier)
{
  const EnumPropertyItem *items = nullptr;
  int free = 0;
  RNA_property_enum_item_list(C, ptr, prop, &items, nullptr, &free);
  int found = RNA_enum_items_find_identifier(items, value, r_identifier);
  // Only the array of items is released. r_identifier still points at the item's text, so an item
  // callback must supply texts that outlive its array.
  rna_enum_items_free(items, free);
  return found;
}

// As for identifiers, the name outlives the item array, and r_name is left alone when the value
// has no item.
int RNA_property_enum_name_of(bContext *C, PointerRNA *ptr, PropertyRNA *prop, int value,
                              const char **r_name)
{
  const EnumPropertyItem *items = nullptr;
  int free = 0;
  RNA_property_enum_item_list(C, ptr, prop, &items, nullptr, &free);
  int found = RNA_enum_items_find_name(items, value, r_name);
  rna_enum_items_free(items, free);
  return found;
}

int RNA_property_enum_bit_identifiers(bContext *C, PointerRNA *ptr, PropertyRNA *prop, int value,
                                      const char **r_identifiers)
{
  const EnumPropertyItem *items = nullptr;
  int free = 0;
  RNA_property_enum_item_list(C, ptr, prop, &items, nullptr, &free);
  // Fills r_identifiers before the list is released; the caller provides the array, and it gets
  // its closing null even when no bit matches.
  int count = RNA_enum_items_bit_identifiers(items, value, r_identifiers);
  rna_enum_items_free(items, free);
  return count;
}

/* Pointers. */

PointerRNA RNA_property_pointer_read(PointerRNA *ptr, PropertyRNA *prop)
{
  // The original handle is kept because the check may replace prop, and adding the group below
  // resolves it anew.
  PropertyRNA *handle = prop;
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  PointerPropertyRNA *pprop = reinterpret_cast<PointerPropertyRNA *>(prop);
  if (idprop) {
    if (idprop->type != IDP_GROUP) {
      return PointerRNA_NULL;
    }
    // A group without a declared type is presented as a generic ID property group, so it can still
    // be browsed.
    StructRNA *type = pprop->type ? pprop->type : rna_known_types.idpropertygroup;
    return rna_pointer_derive_child(ptr, type, idprop);
  }
  if (pprop->get) {
    return ptr->data ? pprop->get(ptr) : PointerRNA_NULL;
  }
  // Reading can create data: a group that does not exist yet is added, so that the caller gets
  // something it can write into. The check is then repeated to fetch the new entry, and a null
  // pointer results if there still is none.
  if (prop->flag & PF_ID_PROPERTY_BACKED) {
    RNA_property_pointer_add(ptr, handle);
    PropertyRNA *again = handle;
    idprop = rna_idproperty_check(&again, ptr);
    if (idprop && idprop->type == IDP_GROUP) {
      StructRNA *type = pprop->type ? pprop->type : rna_known_types.idpropertygroup;
      return rna_pointer_derive_child(ptr, type, idprop);
    }
  }
  return PointerRNA_NULL;
}

void RNA_property_pointer_write(PointerRNA *ptr, PropertyRNA *prop, PointerRNA value)
{
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  PointerPropertyRNA *pprop = reinterpret_cast<PointerPropertyRNA *>(prop);
  // An entry that is an ID property group belongs to its owner and cannot be pointed elsewhere, so
  // the write is ignored, as it is without a setter or data.
  if (idprop || !pprop->set || !ptr->data) {
    return;
  }
  if ((prop->flag & PF_NEVER_NONE) && !value.data) {
    return;
  }
  // Compares data blocks, not structs: a pointer into the owner's own data block is refused too. A
  // value without an owner passes.
  if ((prop->flag & PF_NOT_SELF) && value.owner_id && value.owner_id == ptr->owner_id) {
    return;
  }
  pprop->set(ptr, value);
}

void RNA_property_pointer_add(PointerRNA *ptr, PropertyRNA *prop)
{
  // An existing entry is kept with its contents, so adding twice is harmless.
  if (rna_idproperty_check(&prop, ptr)) {
    return;
  }
  if (!(prop->flag & PF_ID_PROPERTY_BACKED)) {
    printf("RNA_property_pointer_add %s.%s: only supported for id properties.\n",
           ptr->type ? ptr->type->identifier : "", prop->identifier);
    return;
  }
  IDPropertyTemplate tmpl = {};
  rna_idproperty_store(ptr, IDP_create(IDP_GROUP, tmpl, prop->identifier));
}

/* Reset and copy. */

int RNA_property_reset_to_default(PointerRNA *ptr, PropertyRNA *prop, int index)
{
  // Returns 1 for the kinds that have a default and 0 for pointers, collections and the rest. For
  // arrays an index of -1 resets the whole; another index resets one element, and one out of range
  // changes nothing.
  int length = RNA_property_array_count(ptr, prop);
  switch (RNA_property_value_type(prop)) {
    case PROP_BOOLEAN:
      if (length == 0) {
        RNA_property_boolean_write(ptr, prop, RNA_property_boolean_default_read(ptr, prop));
      }
      else if (index == -1) {
        // The array is collected in a heap block of its full length and written once, so a setter
        // runs one time and not once for each element.
        int *values = static_cast<int *>(
            MEM_alloc_block_zeroed(sizeof(int) * length, "reset_defaults - boolean"));
        RNA_property_boolean_default_array_read(ptr, prop, values);
        RNA_property_boolean_write_array(ptr, prop, values);
        MEM_free_block(values);
      }
      else {
        RNA_property_boolean_write_index(ptr, prop, index,
                                         RNA_property_boolean_get_default_index(ptr, prop, index));
      }
      return 1;
    case PROP_INT:
      if (length == 0) {
        RNA_property_int_write(ptr, prop, RNA_property_int_default_read(ptr, prop));
      }
      else if (index == -1) {
        int *values = static_cast<int *>(
            MEM_alloc_block_zeroed(sizeof(int) * length, "reset_defaults - int"));
        RNA_property_int_default_array_read(ptr, prop, values);
        RNA_property_int_write_array(ptr, prop, values);
        MEM_free_block(values);
      }
      else {
        RNA_property_int_write_index(ptr, prop, index,
                                     RNA_property_int_get_default_index(ptr, prop, index));
      }
      return 1;
    case PROP_FLOAT:
      if (length == 0) {
        RNA_property_float_write(ptr, prop, RNA_property_float_default_read(ptr, prop));
      }
      else if (index == -1) {
        float *values = static_cast<float *>(
            MEM_alloc_block_zeroed(sizeof(float) * length, "reset_defaults - float"));
        RNA_property_float_default_array_read(ptr, prop, values);
        RNA_property_float_write_array(ptr, prop, values);
        MEM_free_block(values);
      }
      else {
        RNA_property_float_write_index(ptr, prop, index,
                                       RNA_property_float_get_default_index(ptr, prop, index));
      }
      return 1;
    case PROP_STRING: {
      // A null fixed buffer forces a heap copy, so the free below needs no test. index has no
      // meaning for strings and enums.
      char *text = RNA_property_string_default_read_alloc(ptr, prop, nullptr, 0);
      RNA_property_string_write(ptr, prop, text);
      MEM_free_block(text);
      return 1;
    }
    case PROP_ENUM:
      RNA_property_enum_write(ptr, prop, RNA_property_enum_default_read(ptr, prop));
      return 1;
    default:
      return 0;
  }
}

// Copies through the public reads and writes, so callbacks and backing entries work on both sides.
// The result 1 says that the kind can be copied; a setter may still have ignored the value.
int RNA_property_copy_value(PointerRNA *to, PointerRNA *from, PropertyRNA *prop, int index)
{
  int length = RNA_property_array_count(to, prop);
  // Arrays of different length are refused before anything is written, since the temporary array
  // is sized once and used for both sides.
  if (length != RNA_property_array_count(from, prop)) {
    return 0;
  }
  switch (RNA_property_value_type(prop)) {
    case PROP_BOOLEAN:
      if (length == 0) {
        RNA_property_boolean_write(to, prop, RNA_property_boolean_read(from, prop));
      }
      else if (index == -1) {
        int *values = static_cast<int *>(
            MEM_alloc_block_zeroed(sizeof(int) * length, "copy - boolean"));
        RNA_property_boolean_read_array(from, prop, values);
        RNA_property_boolean_write_array(to, prop, values);
        MEM_free_block(values);
      }
      else {
        // One element is read from the source and put into the destination, whose other elements
        // keep their values.
        RNA_property_boolean_write_index(to, prop, index,
                                         RNA_property_boolean_get_index(from, prop, index));
      }
      return 1;
    case PROP_INT:
      if (length == 0) {
        RNA_property_int_write(to, prop, RNA_property_int_read(from, prop));
      }
      else if (index == -1) {
        int *values = static_cast<int *>(
            MEM_alloc_block_zeroed(sizeof(int) * length, "copy - int"));
        RNA_property_int_read_array(from, prop, values);
        RNA_property_int_write_array(to, prop, values);
        MEM_free_block(values);
      }
      else {
        RNA_property_int_write_index(to, prop, index,
                                     RNA_property_int_get_index(from, prop, index));
      }
      return 1;
    case PROP_FLOAT:
      if (length == 0) {
        RNA_property_float_write(to, prop, RNA_property_float_read(from, prop));
      }
      else if (index == -1) {
        float *values = static_cast<float *>(
            MEM_alloc_block_zeroed(sizeof(float) * length, "copy - float"));
        RNA_property_float_read_array(from, prop, values);
        RNA_property_float_write_array(to, prop, values);
        MEM_free_block(values);
      }
      else {
        RNA_property_float_write_index(to, prop, index,
                                       RNA_property_float_get_index(from, prop, index));
      }
      return 1;
    case PROP_STRING: {
      char *text = RNA_property_string_read_alloc(from, prop, nullptr, 0);
      RNA_property_string_write(to, prop, text);
      MEM_free_block(text);
      return 1;
    }
    case PROP_ENUM:
      RNA_property_enum_write(to, prop, RNA_property_enum_read(from, prop));
      return 1;
    case PROP_POINTER:
      // Copies the reference, not the data behind it, under the limits of the pointer write: an ID
      // property group, a forbidden null or a forbidden self reference leaves the destination as
      // it was.
      RNA_property_pointer_write(to, prop, RNA_property_pointer_read(from, prop));
      return 1;
    default:
      return 0;
  }
}

/* Editability and update. */

static int rna_property_editable_flags(PointerRNA *ptr, PropertyRNA *prop)
{
  // The callback's flags replace the static ones as a whole, so the same property can be editable
  // on one struct and locked on another. Without data the static flags count.
  if (prop->editable && ptr->data) {
    return prop->editable(ptr);
  }
  return prop->flag;
}

int RNA_property_is_editable(PointerRNA *ptr, PropertyRNA *prop)
{
  prop = rna_ensure_property(prop);
  int flag = rna_property_editable_flags(ptr, prop);
  if (!(flag & PF_EDITABLE)) {
    return 0;
  }
  // Data linked from a library is read-only unless the definition says otherwise. That exception
  // is read from the static flags, not from the callback's. A pointer without an owner has no
  // library to respect.
  return !ptr->owner_id || !ptr->owner_id->lib || (prop->flag & PF_EDITABLE_IN_LIBRARY);
}

// Answers for the property alone, without the library test, for callers that need to tell a locked
// property from linked data.
int RNA_property_editable_flag(PointerRNA *ptr, PropertyRNA *prop)
{
  prop = rna_ensure_property(prop);
  return (rna_property_editable_flags(ptr, prop) & PF_EDITABLE) != 0;
}

int RNA_property_can_animate(PointerRNA *ptr, PropertyRNA *prop)
{
  ID *id = ptr->owner_id;
  // The first two characters of an ID's name are its type code, which tells whether this type of
  // data block can carry animation at all.
  if (!id || !QKE_idtype_has_animdata(ID_CODE(id->name[0], id->name[1]))) {
    return 0;
  }
  prop = rna_ensure_property(prop);
  // Both flags are read from the definition; the editable callback is not asked, so the answer
  // does not vary with the present state of the data.
  return (prop->flag & PF_ANIMATABLE) && (prop->flag & PF_EDITABLE);
}

static void rna_property_update(bContext *C, Main *main, Scene *scene, PointerRNA *ptr,
                                PropertyRNA *prop)
{
  // An ID property has no update callback or notifier of its own, so the owner is tagged for
  // re-evaluation and windows are told in general terms.
  if (prop->magic != -1) {
    if (ptr->owner_id) {
      DAG_tag_id_and_flush(ptr->owner_id, 7);
    }
    rna_notifier_add_global(NOTIFY_WINDOW, nullptr);
    return;
  }
  if (prop->update) {
    if (prop->flag & PF_UPDATE_WITH_CONTEXT) {
      // A callback that needs a context is left out when there is none, as after
      // RNA_property_update_with_main. The notifier below is sent all the same.
      if (C) {
        /* The slot holds the context form for these properties. */
        reinterpret_cast<ContextUpdateFunc>(reinterpret_cast<void (*)(void)>(prop->update))(C,
                                                                                         ptr);
      }
    }
    else {
      prop->update(main, scene, ptr);
    }
  }
  // Sent after the callback, so the notice follows the changes the callback made.
  if (prop->noteflag) {
    rna_notifier_add_global(static_cast<unsigned int>(prop->noteflag), ptr->owner_id);
  }
}

// C must be valid here, as the main data and scene are taken from it. Writing a value does not run
// this step; the caller does so afterwards.
void RNA_property_update_in_context(bContext *C, PointerRNA *ptr, PropertyRNA *prop)
{
  rna_property_update(C, CTX_get_main(C), CTX_get_scene(C), ptr, prop);
}

// For callers without a context. Plain update callbacks run with the given main and scene, while
// those that need a context are passed over.
void RNA_property_update_with_main(Main *main, Scene *scene, PointerRNA *ptr, PropertyRNA *prop)
{
  rna_property_update(nullptr, main, scene, ptr, prop);
}
