/* The define files of the program's static records. */
#include "makesrna.h"

#include "rna_internal.h"

const std::vector<makesrna::DefineFile> &makesrna::define_files()
{
  static const std::vector<DefineFile> files = {
      {"rna_idprop.cc", RNA_def_idprop},
      {"rna_rna.cc", RNA_def_rna},
      {"rna_nla.cc", RNA_def_nla},
  };
  return files;
}
