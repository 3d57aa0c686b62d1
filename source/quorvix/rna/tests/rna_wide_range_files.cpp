/* The define files of the generator run that must fail: the layer's own and one definition
 * wider than its field. */
#include "makesrna.h"

#include "rna_internal.h"

void RNA_def_wide_range(QuorvixRNA *root);

const std::vector<makesrna::DefineFile> &makesrna::define_files()
{
  static const std::vector<DefineFile> files = {
      {"rna_idprop.cc", RNA_def_idprop},
      {"rna_rna.cc", RNA_def_rna},
      {"rna_wide_range.cc", RNA_def_wide_range},
  };
  return files;
}

const std::vector<const char *> &makesrna::forward_types()
{
  static const std::vector<const char *> names;
  return names;
}
