/* The define files of the layer's own records: ID properties and the meta-structs that describe
 * types, properties and methods. */
#include "makesrna.h"

#include "rna_internal.h"

const std::vector<makesrna::DefineFile> &makesrna::define_files()
{
  static const std::vector<DefineFile> files = {
      {"rna_idprop.cc", RNA_def_idprop},
      {"rna_rna.cc", RNA_def_rna},
  };
  return files;
}

const std::vector<const char *> &makesrna::forward_types()
{
  static const std::vector<const char *> names;
  return names;
}
