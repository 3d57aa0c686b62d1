/* qv_makerna <outdir> (--schema-list <schema_headers.txt> | --schema-header <header>)
 *            [--only <define file>] [--registration <function>]
 *
 * With --schema-list the schema is the program's own (compiled in from the listed headers);
 * with --schema-header (repeated) it is built from those headers alone, for tools and tests that bind a
 * schema of their own. --registration names the start-up function that links the written records
 * into the data-access root, for define files of a module above that layer. */
#include "makesrna.h"

#include "SDNA.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

static std::string directory_of(const std::string &path)
{
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

int main(int argc, char **argv)
{
  makesrna::Options options;
  std::string schema_list;
  std::vector<std::string> schema_headers;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--schema-list" && i + 1 < argc) {
      schema_list = argv[++i];
    }
    else if (arg == "--schema-header" && i + 1 < argc) {
      schema_headers.push_back(argv[++i]);
    }
    else if (arg == "--only" && i + 1 < argc) {
      options.only = argv[++i];
    }
    else if (arg == "--registration" && i + 1 < argc) {
      options.registration = argv[++i];
    }
    else if (options.outdir.empty()) {
      options.outdir = arg;
    }
    else {
      fprintf(stderr, "qv_makerna: unknown argument %s\n", arg.c_str());
      return 1;
    }
  }
  if (options.outdir.empty() || schema_list.empty() == schema_headers.empty()) {
    fprintf(stderr,
            "usage: qv_makerna <outdir> (--schema-list <list> | --schema-header <header>) "
            "[--only <define file>] [--registration <function>]\n");
    return 1;
  }

  SDNA *sdna = nullptr;
  if (!schema_list.empty()) {
    std::string text;
    if (!makesrna::read_file(schema_list, text)) {
      return 1;
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      size_t start = line.find_first_not_of(" \t\r");
      if (start == std::string::npos || line[start] == '#') {
        continue;
      }
      size_t end = line.find_last_not_of(" \t\r");
      options.schema_headers.push_back(directory_of(schema_list) + "/" +
                                       line.substr(start, end - start + 1));
    }
    sdna = SDNA_from_program_blob();
  }
  else {
    options.schema_headers = schema_headers;
    sdna = makesrna::schema_from_headers(schema_headers);
  }
  if (!sdna) {
    return 1;
  }
  return makesrna::generate(sdna, options);
}
