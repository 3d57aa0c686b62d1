/* makesdna: the build-time generator of the program's structure schema.
 *
 * It reads the schema headers in the order of schema_headers.txt, checks every persistent
 * struct against the layout rules (no implicit padding, fields at their natural alignment and
 * lengths a multiple of 4, under both 4-byte and 8-byte pointers), and writes the schema blob
 * as a C++ source plus a source of static_asserts that hold the compiler to the same layout.
 * Build-time only: never linked into the program, so it uses the standard library freely. */
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace makesdna
{

struct Field {
  std::string type;       /* schema type name: "char", "uchar", ... "void", or a struct name */
  std::string name;       /* declarator as stored: "*next", "mat[4][4]", "(*doit)()" */
  std::string identifier; /* the member name, for offsetof */
  int line = 0;
  bool pointer = false;
  long long count = 1; /* product of the array dimensions */
};

struct Struct {
  std::string name;
  std::string file;
  int line = 0;
  std::vector<Field> fields;
};

struct Headers {
  std::vector<std::string> files;           /* the listed headers, in list order */
  std::set<std::string> listed;             /* their names, for the include check */
  std::vector<Struct> structs;              /* in definition order */
  std::vector<std::string> type_order;      /* struct and field types in order of first use */
  std::map<std::string, long long> defines; /* "#define NAME <integer>", usable as array sizes */
};

/* Appends the structs of one header. Returns false and appends "file:line: error: ..." messages
 * for anything it cannot parse or that the schema rules forbid. */
bool parse_header(const std::string &file, const std::string &text, Headers &headers,
                  std::vector<std::string> &errors);

/* Field offsets and struct lengths under one pointer size. */
struct Layout {
  std::vector<int> lengths;              /* per struct */
  std::vector<int> alignments;           /* per struct */
  std::vector<std::vector<int>> offsets; /* per struct, per field */
};

struct Catalogue {
  std::vector<std::string> names;
  std::vector<std::string> types;
  std::vector<int> type_lengths;
  std::vector<std::vector<short>> structs; /* type index, field count, (type, name) pairs */
  Layout layout;                           /* under the target pointer size */
};

/* Lays the structs out under 4-byte and under 8-byte pointers, checks both and fills the
 * catalogue for pointer_size (4 or 8). Returns false with messages on any rule broken. */
bool build_catalogue(const Headers &headers, int pointer_size, Catalogue &catalogue,
                     std::vector<std::string> &errors);

/* The blob in the stored format: "SDNA", "NAME", "TYPE", "TLEN", "STRC" sections. */
std::vector<unsigned char> encode_blob(const Catalogue &catalogue, bool big_endian);

/* C++ source defining SDNA_program_blob and SDNA_program_blob_length. */
std::string blob_source(const std::vector<unsigned char> &blob);

/* C++ source of static_asserts: sizeof and every field offset equal the catalogue's. */
std::string checks_source(const Headers &headers, const Catalogue &catalogue, int pointer_size,
                          bool big_endian);

} // namespace makesdna
