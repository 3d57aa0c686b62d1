/* Definitions of the toy schema's types, one property per kind of binding. */
#include "rna_internal.h"

#include <cfloat>
#include <climits>

#ifdef RNA_RUNTIME

#include "QKE_report.h"

/* Moves the matrix's translation by offset times count and points the record at target, so that
 * a test sees every argument arrive; the report says whether the context did. */
static int rna_Toy_probe(Toy *toy, bContext *C, ReportList *reports, int count, float *offset,
                         Toy *target)
{
  // Row 3 of the matrix holds the translation. With a count of 4 and an offset of {1, -2, 0.5} it
  // moves by {4, -8, 2}.
  for (int i = 0; i < 3; i++) {
    toy->mat[3][i] += offset[i] * static_cast<float>(count);
  }
  // Stored even when null, so a call without a target clears the old one.
  toy->other = target;
  QKE_report_list_add_formatted(reports, RPT_INFO, "probe %d %s context", count,
                                C ? "with" : "without");
  // Packs two arguments into one number: count 4 with a target gives 41, count 5 without one gives
  // 50.
  return count * 10 + (target ? 1 : 0);
}

/* Items with a negative index are hidden. */
static int rna_ToyItem_hidden_skip(CollectionIterator * /*iter*/, void *data)
{
  // Nonzero means skip. Index 0 stays visible, so zeroed items are not hidden.
  return static_cast<ToyItem *>(data)->index < 0;
}

#else

// The values are bits of the flag field, not positions in the list, and the entry with a null
// identifier ends it.
static const EnumPropertyItem toy_mode_items[] = {
    {0x100, "WIDE", 0, "Wide", ""},
    {0x200, "TALL", 0, "Tall", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// A property binds to the field of its own name unless an _sdna call names another field, a mask
// or a count.
void RNA_def_toy(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ToyItem", nullptr);
  RNA_def_property(srna, "co", PROP_FLOAT, PROP_XYZ);
  RNA_def_property(srna, "index", PROP_INT, PROP_NONE);
  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  // Lookups by name in a collection of these items compare this property.
  RNA_def_struct_name_property(srna, prop);

  srna = RNA_def_struct(root, "Toy", nullptr);
  prop = RNA_def_property(srna, "use_pair", PROP_BOOLEAN, PROP_NONE);
  // Two bits behind one boolean: either of them reads as true, and a write sets or clears both.
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", 0x3);
  prop = RNA_def_property(srna, "show", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_negative_sdna(prop, nullptr, "flag", 0x4);
  prop = RNA_def_property(srna, "layers", PROP_BOOLEAN, PROP_LAYER_MEMBERSHIP);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", 0x10);
  // The given mask belongs to the first element and each further one takes the next bit up: 0x10,
  // 0x20, 0x40, 0x80.
  RNA_def_property_array(prop, 4);
  RNA_def_property(srna, "small", PROP_INT, PROP_NONE);
  prop = RNA_def_property(srna, "small_factor", PROP_INT, PROP_FACTOR);
  // A second view of the same field; the factor subtype raises its lower limit to 0 while "small"
  // keeps negative values.
  RNA_def_property_int_sdna(prop, nullptr, "small");
  prop = RNA_def_property(srna, "level", PROP_INT, PROP_NONE);
  RNA_def_property_range(prop, 0, 32767);
  RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  prop = RNA_def_property(srna, "path", PROP_STRING, PROP_FILEPATH);
  // Shorter than the field on purpose, so that the definition sets the limit and not the field.
  RNA_def_property_string_maxlength(prop, 21);
  prop = RNA_def_property(srna, "matrix", PROP_FLOAT, PROP_MATRIX);
  RNA_def_property_float_sdna(prop, nullptr, "mat");
  RNA_def_property(srna, "factor", PROP_FLOAT, PROP_FACTOR);
  prop = RNA_def_property(srna, "items", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "ToyItem");
  prop = RNA_def_property(srna, "array", PROP_COLLECTION, PROP_NONE);
  // An array needs the name of its count field; a linked list, as in "visible_items" below, passes
  // null.
  RNA_def_property_collection_sdna(prop, nullptr, "array", "totarray");
  RNA_def_property_struct_type(prop, "ToyItem");
  prop = RNA_def_property(srna, "visible_items", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "items", nullptr);
  RNA_def_property_struct_type(prop, "ToyItem");
  // Given by name, because the callback is compiled only in the RNA_RUNTIME half above.
  RNA_def_property_collection_skip(prop, "rna_ToyItem_hidden_skip");
  prop = RNA_def_property(srna, "visible_array", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "array", "totarray");
  RNA_def_property_struct_type(prop, "ToyItem");
  RNA_def_property_collection_skip(prop, "rna_ToyItem_hidden_skip");
  prop = RNA_def_property(srna, "other", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Toy");
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_NOT_SELF);
  // The field is a function pointer, so this property ends up without accessors.
  RNA_def_property(srna, "callback", PROP_INT, PROP_NONE);
  prop = RNA_def_property(srna, "marked", PROP_BOOLEAN, PROP_NONE);
  // A mask of 0 binds the whole field, so a level of 3 reads as 3.
  RNA_def_property_boolean_sdna(prop, nullptr, "level", 0);
  prop = RNA_def_property(srna, "mode", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, toy_mode_items);
  // Reads and writes are limited to the bits of the items, 0x300 together, which leaves the rest
  // of flag to the booleans above.
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "flag");
  RNA_def_property_update(prop, 0x11000000, "rna_id_recalc_geometry");

  // The parameters below must follow the order of the C function's arguments after the record,
  // context and reports.
  MethodRNA *func = RNA_def_function(srna, "probe", "rna_Toy_probe",
                                     MF_USE_CONTEXT | MF_USE_REPORTS);
  RNA_def_int_prop(func, "count", 5, 0, 100, "Count", "", 0, 100);
  RNA_def_float_xyz_prop(func, "offset", 3, nullptr, -FLT_MAX, FLT_MAX, "Offset", "", -10.0f,
                         10.0f);
  prop = RNA_def_property(func, "target", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Toy");
  prop = RNA_def_int_prop(func, "result", 0, INT_MIN, INT_MAX, "Result", "", -10000, 10000);
  // Marks the parameter as the return value, so it gets a slot in the list but no argument.
  RNA_def_function_return(func, prop);

  srna = RNA_def_struct(root, "ToyBlock", nullptr);
  prop = RNA_def_property(srna, "link", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "ToyBlock");
  // Assigning this pointer also moves user counts between the old target and the new one.
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS | PF_NOT_SELF);
}

#endif
