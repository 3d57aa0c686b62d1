/* A definition whose declared range its field cannot hold: the generator must refuse it. */
#include "rna_internal.h"

#include <climits>

#ifndef RNA_RUNTIME

void RNA_def_wide_range(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Toy", nullptr);
  RNA_def_struct_sdna(srna, "Toy");
  PropertyRNA *prop = RNA_def_property(srna, "small", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "small");
  RNA_def_property_range(prop, 1, INT_MAX);
}

#endif
