/* qv_makerna: the build-time generator of the static data-access records.
 *
 * It runs every define function with the definition interface in preprocess mode over the
 * structure schema and writes, per define file, "rna_<name>_gen.cc" (the define file again with
 * RNA_RUNTIME for its hand-written callbacks, the generated accessors of every schema-bound
 * property and the static records), "rna_prototypes_gen.h" (every record, extern) and
 * "rna_root_gen.cc" (the root list in identifier order) or, for a module above the data-access
 * layer, "rna_register_gen.cc" (a function that links its records into that root at start-up).
 * Outputs are replaced only when their text changes. Build-time only: it uses the standard library freely. */
#pragma once

#include <string>
#include <vector>

struct QuorvixRNA;
struct SDNA;

namespace makesrna
{

struct DefineFile {
  const char *filename; /* "rna_rna.cc" */
  void (*define)(QuorvixRNA *root);
  /* The file's records are compiled into a lower module: it is defined for the names the other
   * files use, and nothing of it is written. */
  bool records_elsewhere = false;
};

/* The define files this executable links, in definition order. */
const std::vector<DefineFile> &define_files();

/* Struct types that properties and parameters may name before a later define file defines
 * them: their records are referenced weakly (null until defined), the data of parameters of
 * such a type is the schema struct of that name when the schema has one. Any other unknown
 * name is an error. */
const std::vector<const char *> &forward_types();

struct Options {
  std::string outdir;
  std::vector<std::string> schema_headers; /* included by the generated sources */
  std::string only;                        /* write the source of this define file only */
  /* When set, rna_register_gen.cc defines a function of this name instead of the root. */
  std::string registration;
};

/* The whole file, or false after a line on standard error. */
bool read_file(const std::string &path, std::string &text);

/* A schema built from the given headers by the structure-schema generator's parser, or null
 * after messages on standard error. */
SDNA *schema_from_headers(const std::vector<std::string> &paths);

/* Takes over schema. 0 on success; 1 when a definition failed (messages on standard error). */
int generate(SDNA *schema, const Options &options);

} // namespace makesrna
