/* "IDProperty": the template properties that ID-property handles resolve to. Their values are
 * always read through the backing IDProperty, so they carry no callbacks; array templates have
 * one dimension whose length the IDProperty gives. */
#include "rna_internal.h"

#ifndef RNA_RUNTIME

static void def_template(StructRNA *srna, const char *identifier, int type, bool array, int flag)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, type, PROP_NONE);
  RNA_def_property_remove_flag(prop, PF_EDITABLE | PF_ANIMATABLE);
  RNA_def_property_add_flag(prop, PF_ID_PROPERTY_BACKED | PF_EXPORTED | flag);
  if (array) {
    RNA_def_property_array(prop, 0);
  }
}

void RNA_def_idprop(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "IDProperty", nullptr);
  RNA_def_struct_ui_text_set(srna, "ID Property",
                             "Property that stores arbitrary, user defined properties");
  const int value = PF_EDITABLE | PF_ANIMATABLE;
  def_template(srna, "string", PROP_STRING, false, PF_EDITABLE);
  def_template(srna, "int", PROP_INT, false, value);
  def_template(srna, "int_array", PROP_INT, true, value);
  def_template(srna, "float", PROP_FLOAT, false, value);
  def_template(srna, "float_array", PROP_FLOAT, true, value);
  def_template(srna, "double", PROP_FLOAT, false, value);
  def_template(srna, "double_array", PROP_FLOAT, true, value);
  def_template(srna, "group", PROP_POINTER, false, 0);
  def_template(srna, "collection", PROP_COLLECTION, false, 0);
}

#endif
