/* "NlaStrip": so far the two properties a strip's own F-curves animate, "influence" and
 * "strip_time", read and written straight at their fields. */
#include "rna_internal.h"

#ifndef RNA_RUNTIME

void RNA_def_nla(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "NlaStrip", nullptr);
  RNA_def_struct_ui_text_set(srna, "NLA Strip", "A container referencing an existing Action");

  PropertyRNA *prop = RNA_def_property(srna, "influence", PROP_FLOAT, PROP_NONE);
  RNA_def_property_range(prop, 0.0, 1.0);
  RNA_def_property_ui_text_set(prop, "Influence", "");

  prop = RNA_def_property(srna, "strip_time", PROP_FLOAT, PROP_TIME);
  RNA_def_property_ui_text_set(prop, "Strip Time", "");
}

#endif
