/* Definition helpers for properties bound to one schema field of the type being defined, with
 * an empty description and an optional update callback (preprocess only). */
#pragma once

#include "RNA_define.h"

#include <cstdio>

inline PropertyRNA *rna_def_field_flag(StructRNA *srna, const char *identifier, const char *field,
                                       int bit, const char *ui_name, const char *update)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, field, bit);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  if (update) {
    RNA_def_property_update(prop, 0, update);
  }
  return prop;
}

inline PropertyRNA *rna_def_field_float(StructRNA *srna, const char *identifier, int subtype,
                                        const char *field, float min, float max,
                                        const char *ui_name, const char *update)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_FLOAT, subtype);
  RNA_def_property_float_sdna(prop, nullptr, field);
  RNA_def_property_range(prop, min, max);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  if (update) {
    RNA_def_property_update(prop, 0, update);
  }
  return prop;
}

inline PropertyRNA *rna_def_field_int(StructRNA *srna, const char *identifier, int subtype,
                                      const char *field, int min, int max, const char *ui_name,
                                      const char *update)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_INT, subtype);
  RNA_def_property_int_sdna(prop, nullptr, field);
  RNA_def_property_range(prop, min, max);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  if (update) {
    RNA_def_property_update(prop, 0, update);
  }
  return prop;
}

inline PropertyRNA *rna_def_field_enum(StructRNA *srna, const char *identifier, const char *field,
                                       const EnumPropertyItem *items, const char *ui_name,
                                       const char *update)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, field);
  RNA_def_property_enum_items(prop, items);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  if (update) {
    RNA_def_property_update(prop, 0, update);
  }
  return prop;
}

/* field null: a pointer with hand-written accessors. */
inline PropertyRNA *rna_def_field_pointer(StructRNA *srna, const char *identifier,
                                          const char *field, const char *type, const char *ui_name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_POINTER, PROP_NONE);
  if (field) {
    RNA_def_property_pointer_sdna(prop, nullptr, field);
  }
  RNA_def_property_struct_type(prop, type);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  return prop;
}

/* A struct type over the schema struct sdna with its UI texts and, when given, its path
 * callback. */
inline StructRNA *rna_def_schema_struct(QuorvixRNA *root, const char *identifier, const char *base,
                                        const char *sdna, const char *ui_name,
                                        const char *description, const char *path = nullptr)
{
  StructRNA *srna = RNA_def_struct(root, identifier, base);
  RNA_def_struct_ui_text_set(srna, ui_name, description);
  RNA_def_struct_sdna(srna, sdna);
  if (path) {
    RNA_def_struct_path_func(srna, path);
  }
  return srna;
}

/* The read-only "effector_weights" of a simulation's settings, over the field of that name. */
inline PropertyRNA *rna_def_effector_weights_pointer(StructRNA *srna)
{
  PropertyRNA *prop = rna_def_field_pointer(srna, "effector_weights", "effector_weights",
                                            "EffectorWeights", "Effector Weights");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  return prop;
}

/* One row of a table of field properties; kind 'b' bool (bit), 'i' int, 'f' float, 'c' float[3]. */
struct SettingRow {
  char kind;
  const char *identifier, *field;
  int subtype;
  double min, max;
  int bit;
  const char *ui_name;
  /* Soft range, step and precision when they differ from the hard range. */
  double soft_min = 0, soft_max = 0, step = 0;
  int precision = 3;
};

/* Defines a property per row, each running update and queueing noteflag when not 0. */
inline void rna_def_field_rows(StructRNA *srna, const SettingRow *rows, int count,
                               const char *update, int noteflag = 0)
{
  for (int i = 0; i < count; i++) {
    const SettingRow &r = rows[i];
    PropertyRNA *prop = nullptr;
    switch (r.kind) {
    case 'b':
      prop = rna_def_field_flag(srna, r.identifier, r.field, r.bit, r.ui_name, update);
      break;
    case 'i':
      prop = rna_def_field_int(srna, r.identifier, r.subtype, r.field, int(r.min), int(r.max),
                               r.ui_name, update);
      break;
    default:
      prop = rna_def_field_float(srna, r.identifier, r.subtype, r.field, float(r.min), float(r.max),
                                 r.ui_name, update);
      if (r.kind == 'c') {
        RNA_def_property_array(prop, 3);
      }
      break;
    }
    if (r.soft_min != r.soft_max) {
      RNA_def_property_ui_range(prop, r.soft_min, r.soft_max, r.step, r.precision);
    }
    if (noteflag) {
      RNA_def_property_update(prop, noteflag, update);
    }
  }
}

#define ROWS(rows) rows, int(sizeof(rows) / sizeof(rows[0]))

/* One enum of a table; masked stores the items' bits within a wider field. */
struct EnumRow {
  const char *identifier, *field;
  const EnumPropertyItem *items;
  int masked, noteflag, default_value;
  const char *ui_name;
};

inline void rna_def_field_enum_rows(StructRNA *srna, const EnumRow *rows, int count)
{
  for (int i = 0; i < count; i++) {
    const EnumRow &e = rows[i];
    PropertyRNA *prop = RNA_def_property(srna, e.identifier, PROP_ENUM, PROP_NONE);
    if (e.masked) {
      RNA_def_property_enum_bitflag_sdna(prop, nullptr, e.field);
    }
    else {
      RNA_def_property_enum_sdna(prop, nullptr, e.field);
    }
    RNA_def_property_enum_items(prop, e.items);
    RNA_def_property_enum_default(prop, e.default_value);
    RNA_def_property_ui_text_set(prop, e.ui_name, "");
    if (e.noteflag) {
      RNA_def_property_update(prop, e.noteflag, nullptr);
    }
  }
}

/* The pointer a method returns, of struct type type. */
inline PropertyRNA *rna_def_method_result(MethodRNA *func, const char *identifier,
                                          const char *type, const char *description)
{
  PropertyRNA *parm = RNA_def_property(func, identifier, PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, type);
  RNA_def_property_ui_text_set(parm, "", description);
  RNA_def_function_return(func, parm);
  return parm;
}

/* A callback name "<prefix>_<a>_<b>" kept for the generated records, one text per call. */
inline const char *rna_kept_callback_name(const char *prefix, const char *a, const char *b)
{
  static char pool[2048][96];
  static int used = 0;
  char *name = pool[used++ % 2048];
  snprintf(name, sizeof(pool[0]), "%s_%s_%s", prefix, a, b);
  return name;
}

/* A number bound to field: kind 'b' its bit (bit 0: the whole field holds 0 or 1), 'i' an int,
 * 'f' a float, both with the hard range min to max. */
inline PropertyRNA *rna_def_field_number(StructRNA *srna, char kind, const char *identifier,
                                         const char *field, int subtype, double min, double max,
                                         int bit)
{
  PropertyRNA *prop = nullptr;
  switch (kind) {
  case 'b':
    prop = RNA_def_property(srna, identifier, PROP_BOOLEAN, subtype);
    RNA_def_property_boolean_sdna(prop, nullptr, field, bit);
    return prop;
  case 'i':
    prop = RNA_def_property(srna, identifier, PROP_INT, subtype);
    RNA_def_property_int_sdna(prop, nullptr, field);
    break;
  default:
    prop = RNA_def_property(srna, identifier, PROP_FLOAT, subtype);
    RNA_def_property_float_sdna(prop, nullptr, field);
    break;
  }
  RNA_def_property_range(prop, min, max);
  return prop;
}

/* The name of an element that paths name (field "name"), stored by set, not animatable; the
 * struct's name property. */
inline PropertyRNA *rna_def_element_name(StructRNA *srna, const char *set,
                                         const char *description, int noteflag,
                                         const char *update)
{
  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_string_funcs(prop, nullptr, nullptr, set);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Name", description);
  RNA_def_property_update(prop, noteflag, update);
  RNA_def_struct_name_property(srna, prop);
  return prop;
}
