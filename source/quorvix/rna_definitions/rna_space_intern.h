/* Definition helpers shared by the editor space define files (preprocess only): tables of
 * field properties, enums, read-only pointers and the space types over their schema record. */
#pragma once

#include "rna_define_fields.h"

/* A property of an editor space: 'b' a bit, 'n' a negated bit, 'r' a read-only bit, 'w' a
 * boolean kept in a whole field, 'i' an integer in min..max, 'f' a float with the soft range
 * min..max, 'F' a float clamped to min..max. */
struct SpaceRow {
  char kind;
  const char *identifier, *field;
  double bit_or_min, max;
  const char *ui_name;
  bool notifies = true;
  const char *description = "";
  int subtype = PROP_NONE;
};

inline void def_space_rows(StructRNA *srna, const SpaceRow *rows, int count, int noteflag)
{
  for (int i = 0; i < count; i++) {
    const SpaceRow &r = rows[i];
    PropertyRNA *prop = nullptr;
    switch (r.kind) {
      case 'b':
      case 'n':
      case 'r':
      case 'w':
        prop = RNA_def_property(srna, r.identifier, PROP_BOOLEAN, r.subtype);
        if (r.kind == 'n') {
          RNA_def_property_boolean_negative_sdna(prop, nullptr, r.field, int(r.bit_or_min));
        }
        else {
          RNA_def_property_boolean_sdna(prop, nullptr, r.field,
                                        r.kind == 'w' ? 0 : int(r.bit_or_min));
        }
        if (r.kind == 'r') {
          RNA_def_property_remove_flag(prop, PF_EDITABLE);
        }
        break;
      case 'i':
        prop = RNA_def_property(srna, r.identifier, PROP_INT, r.subtype);
        RNA_def_property_int_sdna(prop, nullptr, r.field);
        RNA_def_property_range(prop, r.bit_or_min, r.max);
        break;
      case 'F':
        prop = RNA_def_property(srna, r.identifier, PROP_FLOAT, r.subtype);
        RNA_def_property_float_sdna(prop, nullptr, r.field);
        RNA_def_property_range(prop, r.bit_or_min, r.max);
        break;
      default:
        prop = RNA_def_property(srna, r.identifier, PROP_FLOAT, r.subtype);
        RNA_def_property_float_sdna(prop, nullptr, r.field);
        RNA_def_property_ui_range(prop, r.bit_or_min, r.max, 1.0, 3);
        break;
    }
    RNA_def_property_ui_text_set(prop, r.ui_name, r.description);
    if (r.notifies) {
      RNA_def_property_update(prop, noteflag, nullptr);
    }
  }
}

inline PropertyRNA *def_space_enum(StructRNA *srna, const char *identifier, const char *field,
                                   const EnumPropertyItem *items, const char *ui_name,
                                   int noteflag)
{
  PropertyRNA *prop = rna_def_field_enum(srna, identifier, field, items, ui_name, nullptr);
  if (noteflag) {
    RNA_def_property_update(prop, noteflag, nullptr);
  }
  return prop;
}

/* Read-only pointer; field names either an embedded record or a pointer field. */
inline PropertyRNA *def_space_pointer(StructRNA *srna, const char *identifier, const char *field,
                                      const char *type, const char *ui_name,
                                      const char *description)
{
  PropertyRNA *prop = rna_def_field_pointer(srna, identifier, field, type, ui_name);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  return prop;
}

/* A space type over sdna; base "Space", or null for a second view of a space record. */
inline StructRNA *def_space_struct(QuorvixRNA *root, const char *identifier, const char *sdna,
                                   const char *ui_name, const char *description,
                                   const char *base = "Space")
{
  StructRNA *srna = RNA_def_struct(root, identifier, base);
  RNA_def_struct_sdna(srna, sdna);
  RNA_def_struct_ui_text_set(srna, ui_name, description);
  return srna;
}
