/* The define files of the toy generator: the layer's own and the toy schema's. */
#include "makesrna.h"

#include "rna_internal.h"

void RNA_def_toy(QuorvixRNA *root);

const std::vector<makesrna::DefineFile> &makesrna::define_files()
{
  static const std::vector<DefineFile> files = {
      {"rna_idprop.cc", RNA_def_idprop},
      {"rna_rna.cc", RNA_def_rna},
      {"rna_toy.cc", RNA_def_toy},
  };
  return files;
}

const std::vector<const char *> &makesrna::forward_types()
{
  static const std::vector<const char *> names;
  return names;
}
