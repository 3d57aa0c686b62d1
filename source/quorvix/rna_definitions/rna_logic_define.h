/* Definition helpers shared by the logic bricks and game properties: rows of settings bound to
 * one field each, every one queueing the logic notifier after a change (preprocess only). */
#pragma once

#include "RNA_define.h"
#include "notifier_codes.h"

#include <cfloat>
#include <climits>

/* No hard limit: the generated setter still keeps the value within what the field holds. */
constexpr double LOGIC_UNBOUNDED = DBL_MAX;

/* kind: 'b' a bit (bit 0: the whole field holds 0 or 1), 'n' a negated bit, 'i' an int, 'f' a
 * float, 'v' a float[3] (translation), 's' a string keeping at most the field's size minus one
 * characters (max, when given, the smaller size including the terminator). A float or int with
 * max LOGIC_UNBOUNDED has no hard range; soft_min..soft_max apply when they differ. */
struct LogicRow {
  char kind;
  const char *identifier, *field, *ui_name;
  double min = 0, max = 0;
  int bit = 0;
  double soft_min = 0, soft_max = 0;
  const char *description = "";
  int subtype = PROP_NONE;
};

inline PropertyRNA *rna_def_logic_row(StructRNA *srna, const LogicRow &r)
{
  PropertyRNA *prop = nullptr;
  switch (r.kind) {
  case 'b':
  case 'n':
    prop = RNA_def_property(srna, r.identifier, PROP_BOOLEAN, r.subtype);
    if (r.kind == 'n') {
      RNA_def_property_boolean_negative_sdna(prop, nullptr, r.field, r.bit);
    }
    else {
      RNA_def_property_boolean_sdna(prop, nullptr, r.field, r.bit);
    }
    break;
  case 's':
    prop = RNA_def_property(srna, r.identifier, PROP_STRING, r.subtype);
    RNA_def_property_string_sdna(prop, nullptr, r.field);
    if (r.max > 0) {
      RNA_def_property_string_maxlength(prop, int(r.max));
    }
    break;
  case 'i':
    prop = RNA_def_property(srna, r.identifier, PROP_INT, r.subtype);
    RNA_def_property_int_sdna(prop, nullptr, r.field);
    if (r.max == LOGIC_UNBOUNDED) {
      RNA_def_property_range(prop, INT_MIN, INT_MAX);
    }
    else {
      RNA_def_property_range(prop, r.min, r.max);
    }
    if (r.soft_min != r.soft_max) {
      RNA_def_property_ui_range(prop, r.soft_min, r.soft_max, 1, 0);
    }
    break;
  default:
    prop = RNA_def_property(srna, r.identifier, PROP_FLOAT,
                            r.kind == 'v' ? int(PROP_TRANSLATION) : r.subtype);
    RNA_def_property_float_sdna(prop, nullptr, r.field);
    if (r.kind == 'v') {
      RNA_def_property_array(prop, 3);
    }
    if (r.max == LOGIC_UNBOUNDED) {
      RNA_def_property_range(prop, -FLT_MAX, FLT_MAX);
    }
    else {
      RNA_def_property_range(prop, r.min, r.max);
    }
    if (r.soft_min != r.soft_max) {
      RNA_def_property_ui_range(prop, r.soft_min, r.soft_max, 10, 3);
    }
    break;
  }
  RNA_def_property_ui_text_set(prop, r.ui_name, r.description);
  RNA_def_property_update(prop, int(NOTIFY_LOGIC), nullptr);
  return prop;
}

inline void rna_def_logic_rows(StructRNA *srna, const LogicRow *rows, int count)
{
  for (int i = 0; i < count; i++) {
    rna_def_logic_row(srna, rows[i]);
  }
}

#define LOGIC_ROWS(rows) rows, int(sizeof(rows) / sizeof(rows[0]))

/* An enum over field storing the value unchanged. */
inline PropertyRNA *rna_def_logic_enum(StructRNA *srna, const char *identifier, const char *field,
                                       const EnumPropertyItem *items, const char *ui_name,
                                       const char *description = "")
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, field);
  RNA_def_property_enum_items(prop, items);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  RNA_def_property_update(prop, int(NOTIFY_LOGIC), nullptr);
  return prop;
}

/* An editable data-block pointer; counts_users moves one user from the old block to the new. */
inline PropertyRNA *rna_def_logic_pointer(StructRNA *srna, const char *identifier,
                                          const char *field, const char *type,
                                          const char *ui_name, bool counts_users)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, field);
  RNA_def_property_struct_type(prop, type);
  RNA_def_property_add_flag(prop, PF_EDITABLE | (counts_users ? PF_COUNTS_USERS : 0));
  RNA_def_property_ui_text_set(prop, ui_name, "");
  RNA_def_property_update(prop, int(NOTIFY_LOGIC), nullptr);
  return prop;
}

/* A type struct of a brick: its settings record (or none) behind the brick's data pointer. */
inline StructRNA *rna_def_logic_type_struct(QuorvixRNA *root, const char *identifier,
                                            const char *base, const char *record,
                                            const char *ui_name, const char *description,
                                            const char *refine)
{
  StructRNA *srna = RNA_def_struct(root, identifier, base);
  if (record) {
    RNA_def_struct_sdna_from(srna, record, "data");
  }
  RNA_def_struct_ui_text_set(srna, ui_name, description);
  RNA_def_struct_refine_func(srna, refine);
  return srna;
}
