/* The convenience definitions that set kind, subtype, default, ranges and texts in one call,
 * and the enum item lists that item callbacks build at run time. */
#include "RNA_define.h"

#include "rna_internal.h"

#include "MEM_guardedalloc.h"

#include <cstdio>
#include <cstring>

/* Convenience definitions. */

static void rna_def_number_ranges(PropertyRNA *prop, double hardmin, double hardmax,
                                  double softmin, double softmax)
{
  // Equal hard limits mean "no hard range": with 0 and 0 the range call is left out and the
  // property keeps whatever limits it was created with. A range that admits exactly one value
  // therefore can't be set through this helper.
  if (hardmin != hardmax) {
    RNA_def_property_range(prop, hardmin, hardmax);
  }
  // The soft range has no such test and is set even when both ends are equal. Int callers share
  // this path, since a 32-bit int converts to double without loss.
  RNA_def_property_ui_range(prop, softmin, softmax, 1, 3);
}

// Takes no subtype and no length; boolean arrays go through rna_def_boolean_array instead.
PropertyRNA *RNA_def_boolean_prop(void *container, const char *identifier, int default_value,
                                  const char *ui_name, const char *description)
{
  PropertyRNA *prop = RNA_def_property(container, identifier, PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_default(prop, default_value);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  return prop;
}

// Shared body of the boolean array definitions, which differ in nothing but the subtype they pass
// in. The length is set before the default array, so the property already has its size when the
// defaults arrive.
static PropertyRNA *rna_def_boolean_array(void *container, const char *identifier, int subtype,
                                          int len, const int *default_value, const char *ui_name,
                                          const char *description)
{
  PropertyRNA *prop = RNA_def_property(container, identifier, PROP_BOOLEAN, subtype);
  // A len of 0 skips the array call and leaves the property as RNA_def_property made it.
  if (len != 0) {
    RNA_def_property_array(prop, len);
  }
  // Null means the caller gives no defaults. The call below carries no length, so the caller has
  // to keep default_value in step with len.
  if (default_value) {
    RNA_def_property_boolean_default_array(prop, default_value);
  }
  RNA_def_property_ui_text_set(prop, ui_name, description);
  return prop;
}

PropertyRNA *RNA_def_boolean_layer_membership_prop(void *container, const char *identifier,
                                                   int len, const int *default_value,
                                                   const char *ui_name, const char *description)
{
  // The result is the property itself, so a caller can go on refining it with further
  // RNA_def_property calls.
  return rna_def_boolean_array(container, identifier, PROP_LAYER_MEMBERSHIP, len, default_value,
                               ui_name, description);
}

PropertyRNA *RNA_def_boolean_xyz_prop(void *container, const char *identifier, int len,
                                      const int *default_value, const char *ui_name,
                                      const char *description)
{
  return rna_def_boolean_array(container, identifier, PROP_XYZ, len, default_value, ui_name,
                               description);
}

// The soft limits come last in the parameter list, after the texts, while the hard limits come
// before them. All four are plain ints, so the compiler won't notice if they are swapped.
PropertyRNA *RNA_def_int_prop(void *container, const char *identifier, int default_value,
                              int hardmin, int hardmax, const char *ui_name,
                              const char *description, int softmin, int softmax)
{
  PropertyRNA *prop = RNA_def_property(container, identifier, PROP_INT, PROP_NONE);
  RNA_def_property_int_default(prop, default_value);
  // With hardmin 0, hardmax 0, softmin 0 and softmax 10, just the soft range 0 to 10 is set; with
  // hardmin 0 and hardmax 100, the hard range is set as well.
  rna_def_number_ranges(prop, hardmin, hardmax, softmin, softmax);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  return prop;
}

// Int counterpart of rna_def_float_array with the subtype fixed to PROP_XYZ. One pair of hard
// limits and one pair of soft limits serve the whole array; there are no limits per element.
PropertyRNA *RNA_def_int_xyz_prop(void *container, const char *identifier, int len,
                                  const int *default_value, int hardmin, int hardmax,
                                  const char *ui_name, const char *description, int softmin,
                                  int softmax)
{
  PropertyRNA *prop = RNA_def_property(container, identifier, PROP_INT, PROP_XYZ);
  if (len != 0) {
    RNA_def_property_array(prop, len);
  }
  // Null leaves the defaults untouched, which is not the same as passing an array of zeros, where
  // the default call is still made.
  if (default_value) {
    RNA_def_property_int_default_array(prop, default_value);
  }
  rna_def_number_ranges(prop, hardmin, hardmax, softmin, softmax);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  return prop;
}

// Shared body of the string definitions. The subtype tells plain text, file path, directory and
// file name apart; the steps are the same for all four.
static PropertyRNA *rna_def_string(void *container, const char *identifier, int subtype,
                                   const char *default_value, int maxlen, const char *ui_name,
                                   const char *description)
{
  PropertyRNA *prop = RNA_def_property(container, identifier, PROP_STRING, subtype);
  // Here 0 stands for "no maximum given", so the length call is skipped rather than made with a
  // limit of 0.
  if (maxlen != 0) {
    RNA_def_property_string_maxlength(prop, maxlen);
  }
  // Only a null pointer skips the default. An empty string is not null, so it is still handed on
  // as an explicit default.
  if (default_value) {
    RNA_def_property_string_default(prop, default_value);
  }
  RNA_def_property_ui_text_set(prop, ui_name, description);
  return prop;
}

PropertyRNA *RNA_def_string_prop(void *container, const char *identifier,
                                 const char *default_value, int maxlen, const char *ui_name,
                                 const char *description)
{
  return rna_def_string(container, identifier, PROP_NONE, default_value, maxlen, ui_name,
                        description);
}

PropertyRNA *RNA_def_string_file_path_prop(void *container, const char *identifier,
                                           const char *default_value, int maxlen,
                                           const char *ui_name, const char *description)
{
  return rna_def_string(container, identifier, PROP_FILEPATH, default_value, maxlen, ui_name,
                        description);
}

PropertyRNA *RNA_def_string_directory_path_prop(void *container, const char *identifier,
                                                const char *default_value, int maxlen,
                                                const char *ui_name, const char *description)
{
  return rna_def_string(container, identifier, PROP_DIRPATH, default_value, maxlen, ui_name,
                        description);
}

PropertyRNA *RNA_def_string_filename_prop(void *container, const char *identifier,
                                          const char *default_value, int maxlen,
                                          const char *ui_name, const char *description)
{
  return rna_def_string(container, identifier, PROP_FILENAME, default_value, maxlen, ui_name,
                        description);
}

// The list must end with an item whose identifier is null, the form RNA_enum_item_terminate
// produces, because no count is passed along with it.
PropertyRNA *RNA_def_enum(void *container, const char *identifier, const EnumPropertyItem *items,
                          int default_value, const char *ui_name, const char *description)
{
  // This test comes before RNA_def_property, so a null list leaves the container without a
  // half-defined property. The caller gets null back and must check for it before using the
  // result.
  if (!items) {
    printf("RNA_def_enum: items not allowed to be NULL.\n");
    return nullptr;
  }
  PropertyRNA *prop = RNA_def_property(container, identifier, PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, items);
  RNA_def_property_enum_default(prop, default_value);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  return prop;
}

// Shared body of the single-value float definitions. The default is set unconditionally, because a
// plain float has no null state to mean "not given".
static PropertyRNA *rna_def_float_scalar(void *container, const char *identifier, int subtype,
                                         float default_value, float hardmin, float hardmax,
                                         const char *ui_name, const char *description,
                                         float softmin, float softmax)
{
  PropertyRNA *prop = RNA_def_property(container, identifier, PROP_FLOAT, subtype);
  RNA_def_property_float_default(prop, default_value);
  rna_def_number_ranges(prop, hardmin, hardmax, softmin, softmax);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  return prop;
}

// Shared body of the float vector definitions, with the same conventions as the boolean one: a len
// of 0 skips the array size and a null default_value skips the defaults.
static PropertyRNA *rna_def_float_array(void *container, const char *identifier, int subtype,
                                        int len, const float *default_value, float hardmin,
                                        float hardmax, const char *ui_name,
                                        const char *description, float softmin, float softmax)
{
  PropertyRNA *prop = RNA_def_property(container, identifier, PROP_FLOAT, subtype);
  if (len != 0) {
    RNA_def_property_array(prop, len);
  }
  if (default_value) {
    RNA_def_property_float_default_array(prop, default_value);
  }
  rna_def_number_ranges(prop, hardmin, hardmax, softmin, softmax);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  return prop;
}

PropertyRNA *RNA_def_float_prop(void *container, const char *identifier, float default_value,
                                float hardmin, float hardmax, const char *ui_name,
                                const char *description, float softmin, float softmax)
{
  return rna_def_float_scalar(container, identifier, PROP_NONE, default_value, hardmin, hardmax,
                              ui_name, description, softmin, softmax);
}

PropertyRNA *RNA_def_float_xyz_prop(void *container, const char *identifier, int len,
                                    const float *default_value, float hardmin, float hardmax,
                                    const char *ui_name, const char *description, float softmin,
                                    float softmax)
{
  return rna_def_float_array(container, identifier, PROP_XYZ, len, default_value, hardmin,
                             hardmax, ui_name, description, softmin, softmax);
}

// Nothing here limits the channels to 0 to 1; the caller has to pass the limits it wants, and
// equal hard limits set none.
PropertyRNA *RNA_def_float_color_prop(void *container, const char *identifier, int len,
                                      const float *default_value, float hardmin, float hardmax,
                                      const char *ui_name, const char *description,
                                      float softmin, float softmax)
{
  return rna_def_float_array(container, identifier, PROP_COLOR, len, default_value, hardmin,
                             hardmax, ui_name, description, softmin, softmax);
}

PropertyRNA *RNA_def_float_euler_prop(void *container, const char *identifier, int len,
                                      const float *default_value, float hardmin, float hardmax,
                                      const char *ui_name, const char *description,
                                      float softmin, float softmax)
{
  return rna_def_float_array(container, identifier, PROP_EULER, len, default_value, hardmin,
                             hardmax, ui_name, description, softmin, softmax);
}

// Values are passed on without scaling. A default of 50 with limits 0 and 100 reaches the property
// as exactly those numbers.
PropertyRNA *RNA_def_float_percentage_prop(void *container, const char *identifier,
                                           float default_value, float hardmin, float hardmax,
                                           const char *ui_name, const char *description,
                                           float softmin, float softmax)
{
  return rna_def_float_scalar(container, identifier, PROP_PERCENTAGE, default_value, hardmin,
                              hardmax, ui_name, description, softmin, softmax);
}

// Takes the same path as the percentage variant and differs in the subtype alone, so the caller
// chooses limits that suit a factor.
PropertyRNA *RNA_def_float_factor_prop(void *container, const char *identifier,
                                       float default_value, float hardmin, float hardmax,
                                       const char *ui_name, const char *description,
                                       float softmin, float softmax)
{
  return rna_def_float_scalar(container, identifier, PROP_FACTOR, default_value, hardmin,
                              hardmax, ui_name, description, softmin, softmax);
}

PropertyRNA *RNA_def_pointer_runtime_prop(void *container, const char *identifier,
                                          StructRNA *type, const char *ui_name,
                                          const char *description)
{
  PropertyRNA *prop = RNA_def_property(container, identifier, PROP_POINTER, PROP_NONE);
  // The target type is given as a StructRNA pointer, so that struct has to exist before the
  // property is defined.
  RNA_def_property_struct_runtime(prop, type);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  return prop;
}

// Same steps as the pointer variant; PROP_COLLECTION is the one difference, and type describes the
// items held.
PropertyRNA *RNA_def_collection_runtime_prop(void *container, const char *identifier,
                                             StructRNA *type, const char *ui_name,
                                             const char *description)
{
  PropertyRNA *prop = RNA_def_property(container, identifier, PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_runtime(prop, type);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  return prop;
}

/* Enum item lists built at run time. */

void RNA_enum_item_append(EnumPropertyItem **items, int *totitem, const EnumPropertyItem *item)
{
  // The count must be 0 before the first append. At 0 the old value of *items is overwritten
  // without being read, so it may start uninitialised, but a block it already owned would be lost.
  int tot = *totitem;
  // No capacity is stored; it follows from the count. Blocks hold 8, 16, 32 and so on, so a block
  // is full exactly when the count is a power of two from 8 up. The lower bound keeps counts 1, 2
  // and 4 from reallocating. Changing the first size of 8 means changing this test too.
  if (tot == 0) {
    *items = static_cast<EnumPropertyItem *>(
        MEM_alloc_block_zeroed(sizeof(EnumPropertyItem) * 8, "RNA_enum_items_add"));
  }
  else if (tot >= 8 && (tot & (tot - 1)) == 0) {
    // At a count of 8 this allocates 16 slots, at 16 it allocates 32. Doubling keeps the number of
    // copies low as the list grows.
    EnumPropertyItem *grown = static_cast<EnumPropertyItem *>(
        MEM_alloc_block_zeroed(sizeof(EnumPropertyItem) * tot * 2, "RNA_enum_items_add"));
    // Items are copied as plain structs, so their text pointers are shared with the source. Those
    // strings must outlive the list.
    memcpy(grown, *items, sizeof(EnumPropertyItem) * tot);
    // The old block goes away before the new item is read below, so item must not point into the
    // list being extended. Pointers a caller kept to earlier entries are also invalid after
    // growth.
    MEM_free_block(*items);
    *items = grown;
  }
  (*items)[tot] = *item;
  *totitem = tot + 1;
}

void RNA_enum_item_append_separator(EnumPropertyItem **items, int *totitem)
{
  // The identifier is an empty string rather than null, so loops that stop at a null identifier
  // carry on past a separator.
  static const EnumPropertyItem separator = {0, "", 0, nullptr, nullptr};
  RNA_enum_item_append(items, totitem, &separator);
}

void RNA_enum_item_append_by_value(EnumPropertyItem **items, int *totitem,
                                   const EnumPropertyItem *list, int value)
{
  // Accepts a null list and otherwise relies on its null-identifier terminator to stop.
  for (const EnumPropertyItem *item = list; item && item->identifier; item++) {
    if (item->value == value) {
      RNA_enum_item_append(items, totitem, item);
      // The first match ends the search, so a value listed twice is added once. If nothing
      // matches, the list and the count stay as they were and the caller isn't told.
      return;
    }
  }
}

// Call this once, after the last append. Items added later would sit behind the terminator, where
// a loop such as the one in RNA_enum_item_append_by_value never reaches them.
void RNA_enum_item_terminate(EnumPropertyItem **items, int *totitem)
{
  static const EnumPropertyItem terminator = {0, nullptr, 0, nullptr, nullptr};
  // The terminator is counted too: 8 items give a count of 9 and make the block grow to 16. Spare
  // slots are zeroed, but a full block has none, so the list can't rely on them to mark its end.
  // The block stays allocated and its ownership rests with the caller.
  RNA_enum_item_append(items, totitem, &terminator);
}

