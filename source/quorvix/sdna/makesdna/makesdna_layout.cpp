#include "makesdna.h"

#include <algorithm>

/* Laying the structs out and building the catalogue.
 *
 * A schema struct's length is the plain sum of its field sizes, which is what every reader of a
 * document assumes. That only equals the compiler's layout when no field needs padding before
 * it and the struct needs none at its end. So each struct is laid out as a sum, and a field is
 * refused when its offset is not a multiple of its natural alignment (char 1, short 2, int and
 * float 4, double 8, a pointer its own size, a struct the largest alignment of its fields), and
 * a struct when its length is not a multiple of 4 and of its alignment. Both pointer sizes are
 * checked, because documents are read by builds of either: a struct that is only right with
 * 8-byte pointers still needs its pads for 4-byte builds and the other way round. */

namespace makesdna
{
namespace
{

struct BasicType {
  const char *name;
  int length;
};

/* The stored format fixes these ten, in this order, as type indices 0 to 9. */
const BasicType basic_types[] = {{"char", 1},   {"uchar", 1}, {"short", 2}, {"ushort", 2},
                                 {"int", 4},    {"long", 4},  {"ulong", 4}, {"float", 4},
                                 {"double", 8}, {"void", 0}};

int basic_length(const std::string &type)
{
  for (const BasicType &basic : basic_types) {
    if (type == basic.name) {
      return basic.length;
    }
  }
  return -1;
}

std::string where(const Struct &record, int line)
{
  return record.file + ":" + std::to_string(line) + ": error: ";
}

struct Layouter {
  const Headers &headers;
  const std::map<std::string, int> &index_of;
  int pointer_size;
  Layout layout;
  std::vector<int> state; /* 0 not done, 1 in progress, 2 done, 3 failed */
  std::vector<std::string> &errors;
  std::set<std::string> &seen; /* messages already given under the other pointer size */

  void report(const std::string &message)
  {
    if (seen.insert(message).second) {
      errors.push_back(message + " (with " + std::to_string(pointer_size) + "-byte pointers)");
    }
  }

  /* Lays out struct i (and everything it embeds) once; false when it cannot be laid out. */
  bool lay_out(int i, std::vector<int> &chain)
  {
    if (state[i] == 2) {
      return true;
    }
    if (state[i] == 3) {
      return false;
    }
    const Struct &record = headers.structs[i];
    if (state[i] == 1) {
      std::string path;
      bool in_cycle = false;
      for (int member : chain) {
        in_cycle = in_cycle || member == i;
        if (in_cycle) {
          path += headers.structs[member].name + " -> ";
        }
      }
      report(where(record, record.line) + "struct '" + record.name + "' embeds itself by value (" +
             path + record.name + ")");
      return false;
    }
    state[i] = 1;
    chain.push_back(i);

    long long offset = 0;
    int alignment = 1;
    bool ok = true;
    std::vector<int> &offsets = layout.offsets[i];
    offsets.assign(record.fields.size(), 0);
    for (size_t f = 0; f < record.fields.size(); f++) {
      const Field &field = record.fields[f];
      long long element = 0;
      int field_alignment = 1;
      if (field.pointer) {
        element = pointer_size;
        field_alignment = pointer_size;
      } else if (basic_length(field.type) >= 0) {
        element = basic_length(field.type);
        field_alignment = int(element);
      } else {
        auto found = index_of.find(field.type);
        if (found == index_of.end()) {
          report(where(record, field.line) + "field '" + field.identifier + "' of struct '" +
                 record.name + "' holds '" + field.type +
                 "' by value, which is no schema struct (define it in a listed header, or make "
                 "the field a pointer)");
          ok = false;
          continue;
        }
        if (!lay_out(found->second, chain)) {
          ok = false;
          continue;
        }
        element = layout.lengths[found->second];
        field_alignment = layout.alignments[found->second];
      }
      if (offset % field_alignment != 0) {
        const long long pad = field_alignment - offset % field_alignment;
        report(where(record, field.line) + "struct '" + record.name + "': field '" +
               field.identifier + "' starts at byte " + std::to_string(offset) +
               ", not a multiple of its alignment " + std::to_string(field_alignment) + ": add " +
               std::to_string(pad) + " bytes of pad fields before it");
        ok = false;
      }
      alignment = std::max(alignment, field_alignment);
      offsets[f] = int(offset);
      offset += element * field.count;
      if (offset > 32767) {
        report(where(record, field.line) + "struct '" + record.name +
               "' grows past 32767 bytes at field '" + field.identifier +
               "': the stored length is a 16-bit number");
        ok = false;
        break;
      }
    }
    chain.pop_back();
    if (ok && offset % 4 != 0) {
      report(where(record, record.line) + "struct '" + record.name + "' is " +
             std::to_string(offset) + " bytes, not a multiple of 4: add " +
             std::to_string(4 - offset % 4) + " bytes of pad fields at its end");
      ok = false;
    } else if (ok && offset % alignment != 0) {
      report(where(record, record.line) + "struct '" + record.name + "' is " +
             std::to_string(offset) + " bytes, not a multiple of its alignment " +
             std::to_string(alignment) + " (the compiler would add " +
             std::to_string(alignment - offset % alignment) + " bytes at its end): add pad fields");
      ok = false;
    }
    layout.lengths[i] = int(offset);
    layout.alignments[i] = alignment;
    state[i] = ok ? 2 : 3;
    return ok;
  }

  bool run()
  {
    const size_t n = headers.structs.size();
    layout.lengths.assign(n, 0);
    layout.alignments.assign(n, 1);
    layout.offsets.assign(n, {});
    state.assign(n, 0);
    bool ok = true;
    std::vector<int> chain;
    for (size_t i = 0; i < n; i++) {
      ok = lay_out(int(i), chain) && ok;
    }
    return ok;
  }
};

int index_in(std::vector<std::string> &list, const std::string &name)
{
  for (size_t i = 0; i < list.size(); i++) {
    if (list[i] == name) {
      return int(i);
    }
  }
  list.push_back(name);
  return int(list.size() - 1);
}

} // namespace

bool build_catalogue(const Headers &headers, int pointer_size, Catalogue &catalogue,
                     std::vector<std::string> &errors)
{
  const size_t errors_before = errors.size();
  std::map<std::string, int> index_of;
  for (size_t i = 0; i < headers.structs.size(); i++) {
    const Struct &record = headers.structs[i];
    if (basic_length(record.name) >= 0) {
      errors.push_back(where(record, record.line) + "struct '" + record.name +
                       "' has the name of a basic schema type");
      continue;
    }
    auto inserted = index_of.emplace(record.name, int(i));
    if (!inserted.second) {
      const Struct &first = headers.structs[inserted.first->second];
      errors.push_back(where(record, record.line) + "struct '" + record.name +
                       "' is defined twice (first at " + first.file + ":" +
                       std::to_string(first.line) + ")");
    }
  }
  if (headers.structs.empty() || headers.structs[0].name != "Link") {
    errors.push_back("error: the first schema struct must be 'Link' (list listbase_types.h "
                     "first in schema_headers.txt): readers take the first struct's type as "
                     "the boundary between basic types and structs");
  }
  auto list_base = index_of.find("ListBase");
  if (list_base == index_of.end()) {
    errors.push_back("error: no 'ListBase' struct: readers derive the pointer size from it");
  } else {
    const Struct &record = headers.structs[list_base->second];
    if (record.fields.size() != 2 || !record.fields[0].pointer || !record.fields[1].pointer ||
        record.fields[0].count != 1 || record.fields[1].count != 1) {
      errors.push_back(where(record, record.line) +
                       "'ListBase' must be exactly two plain pointers: readers derive the "
                       "pointer size from its length");
    }
  }
  if (errors.size() != errors_before) {
    return false;
  }

  /* The 8-byte layout first: most pad mistakes show there, and the 4-byte pass then reports
   * only what is new. */
  std::set<std::string> seen;
  Layouter wide{headers, index_of, 8, {}, {}, errors, seen};
  Layouter narrow{headers, index_of, 4, {}, {}, errors, seen};
  const bool wide_ok = wide.run();
  const bool narrow_ok = narrow.run();
  if (!wide_ok || !narrow_ok) {
    return false;
  }

  catalogue = Catalogue();
  catalogue.layout = pointer_size == 4 ? narrow.layout : wide.layout;
  for (const BasicType &basic : basic_types) {
    catalogue.types.push_back(basic.name);
  }
  for (const std::string &type : headers.type_order) {
    index_in(catalogue.types, type);
  }
  catalogue.type_lengths.assign(catalogue.types.size(), 0);
  for (size_t t = 0; t < catalogue.types.size(); t++) {
    const int basic = basic_length(catalogue.types[t]);
    if (basic >= 0) {
      catalogue.type_lengths[t] = basic;
      continue;
    }
    auto found = index_of.find(catalogue.types[t]);
    if (found != index_of.end()) {
      catalogue.type_lengths[t] = catalogue.layout.lengths[found->second];
    }
  }
  for (const Struct &record : headers.structs) {
    std::vector<short> entry;
    entry.push_back(short(index_in(catalogue.types, record.name)));
    entry.push_back(short(record.fields.size()));
    for (const Field &field : record.fields) {
      entry.push_back(short(index_in(catalogue.types, field.type)));
      entry.push_back(short(index_in(catalogue.names, field.name)));
    }
    catalogue.structs.push_back(entry);
  }
  if (catalogue.types.size() > 32767 || catalogue.names.size() > 32767) {
    errors.push_back("error: " + std::to_string(catalogue.types.size()) + " types and " +
                     std::to_string(catalogue.names.size()) +
                     " names: struct entries hold 16-bit indices");
    return false;
  }
  return true;
}

} // namespace makesdna
