/* Test documents built byte by byte, in any of the four header forms: 4-byte ('_') or 8-byte
 * ('-') addresses, little-endian ('v') or big-endian ('V'). The schema holds only the structs a
 * test declares (field types and declarator names as the format stores them), with lengths
 * summed for the document's pointer size, so records can be laid out differently from the
 * program's and must be converted.
 *
 * Everything here follows the format notes, not the reader: it is the writer of some other
 * build. */
#pragma once

#include "QVO_format.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qvo_test
{

using Bytes = std::vector<uint8_t>;

struct DocField {
  std::string type;
  std::string name; /* with its declarator: "*next", "name[24]" */
};

struct DocStructDef {
  std::string name;
  std::vector<DocField> fields;
};

class DocSchema
{
public:
  DocSchema(int pointer_size, bool big_endian)
      : pointer_size_(pointer_size), big_endian_(big_endian)
  {
    const char *basic[] = {"char", "uchar", "short", "ushort", "int",
                           "long", "ulong", "float", "double", "void"};
    const int lengths[] = {1, 1, 2, 2, 4, 4, 4, 4, 8, 0};
    for (int i = 0; i < 10; i++) {
      types_.push_back(basic[i]);
      lengths_.push_back(lengths[i]);
    }
    add({"Link", {{"Link", "*next"}, {"Link", "*prev"}}});
    add({"ListBase", {{"void", "*first"}, {"void", "*last"}}});
  }

  int pointer_size() const { return pointer_size_; }
  bool big_endian() const { return big_endian_; }

  /* Adds a struct (its nested structs must be added before it); returns its index. */
  int add(const DocStructDef &def)
  {
    const int type = type_index(def.name);
    std::vector<int> entry = {type, int(def.fields.size())};
    int length = 0;
    for (const DocField &field : def.fields) {
      entry.push_back(type_index(field.type));
      entry.push_back(name_index(field.name));
      length += field_size(field);
    }
    lengths_[size_t(type)] = length;
    structs_.push_back(entry);
    defs_.push_back(def);
    return int(structs_.size() - 1);
  }

  int index_of(const std::string &name) const
  {
    for (size_t i = 0; i < defs_.size(); i++) {
      if (defs_[i].name == name) {
        return int(i);
      }
    }
    throw std::runtime_error("no struct " + name);
  }
  const DocStructDef &def(int index) const { return defs_[size_t(index)]; }
  int length_of(const std::string &name) const { return lengths_[size_t(find_type(name))]; }

  static bool is_pointer(const std::string &name)
  {
    return name[0] == '*' || name.rfind("(*", 0) == 0;
  }
  static int element_count(const std::string &name)
  {
    int count = 1, number = 0;
    for (char c : name) {
      if (c == '[') {
        number = 0;
      } else if (c == ']') {
        count *= number;
      } else if (c >= '0' && c <= '9') {
        number = number * 10 + (c - '0');
      }
    }
    return count;
  }
  /* The identifier of a declarator: "*next" -> "next", "name[24]" -> "name". */
  static std::string identifier(const std::string &name)
  {
    std::string out;
    for (char c : name) {
      if (c == '[') {
        break;
      }
      if (c != '*' && c != '(' && c != ')') {
        out += c;
      }
    }
    return out;
  }
  int field_size(const DocField &field) const
  {
    const int count = element_count(field.name);
    if (is_pointer(field.name)) {
      return pointer_size_ * count;
    }
    return lengths_[size_t(find_type(field.type))] * count;
  }
  int basic_length(const std::string &type) const { return lengths_[size_t(find_type(type))]; }
  bool is_struct(const std::string &type) const
  {
    for (const DocStructDef &d : defs_) {
      if (d.name == type) {
        return true;
      }
    }
    return false;
  }

  Bytes blob() const
  {
    Bytes out;
    tag(out, "SDNA");
    tag(out, "NAME");
    put32(out, int(names_.size()));
    strings(out, names_);
    tag(out, "TYPE");
    put32(out, int(types_.size()));
    strings(out, types_);
    tag(out, "TLEN");
    for (int length : lengths_) {
      put16(out, length);
    }
    if (lengths_.size() % 2) {
      put16(out, 0);
    }
    tag(out, "STRC");
    put32(out, int(structs_.size()));
    for (const std::vector<int> &entry : structs_) {
      for (int v : entry) {
        put16(out, v);
      }
    }
    return out;
  }

  void put16(Bytes &out, int value) const { put(out, uint64_t(value), 2); }
  void put32(Bytes &out, int value) const { put(out, uint64_t(uint32_t(value)), 4); }
  /* width bytes of value in the document's byte order. */
  void put(Bytes &out, uint64_t value, int width) const
  {
    for (int i = 0; i < width; i++) {
      const int shift = big_endian_ ? 8 * (width - 1 - i) : 8 * i;
      out.push_back(uint8_t(value >> shift));
    }
  }
  void store(uint8_t *at, uint64_t value, int width) const
  {
    Bytes tmp;
    put(tmp, value, width);
    std::memcpy(at, tmp.data(), size_t(width));
  }

private:
  int find_type(const std::string &name) const
  {
    for (size_t i = 0; i < types_.size(); i++) {
      if (types_[i] == name) {
        return int(i);
      }
    }
    throw std::runtime_error("no type " + name);
  }
  int type_index(const std::string &name)
  {
    for (size_t i = 0; i < types_.size(); i++) {
      if (types_[i] == name) {
        return int(i);
      }
    }
    types_.push_back(name);
    lengths_.push_back(0);
    return int(types_.size() - 1);
  }
  int name_index(const std::string &name)
  {
    for (size_t i = 0; i < names_.size(); i++) {
      if (names_[i] == name) {
        return int(i);
      }
    }
    names_.push_back(name);
    return int(names_.size() - 1);
  }
  static void tag(Bytes &out, const char *magic) { out.insert(out.end(), magic, magic + 4); }
  static void strings(Bytes &out, const std::vector<std::string> &list)
  {
    for (const std::string &s : list) {
      out.insert(out.end(), s.begin(), s.end());
      out.push_back(0);
    }
    while (out.size() % 4) {
      out.push_back(0);
    }
  }

  int pointer_size_;
  bool big_endian_;
  std::vector<std::string> names_, types_;
  std::vector<int> lengths_;
  std::vector<std::vector<int>> structs_;
  std::vector<DocStructDef> defs_;
};

/* One record of a schema struct, zero-filled; fields are set by path ("id.name", "data.val"). */
class DocRecord
{
public:
  DocRecord(const DocSchema &schema, const std::string &struct_name)
      : schema_(&schema), struct_(schema.index_of(struct_name)),
        bytes_(size_t(schema.length_of(struct_name)), 0)
  {
  }

  DocRecord &set_int(const std::string &path, int64_t value, int element = 0)
  {
    const Slot slot = find(path);
    const int width = slot.pointer ? schema_->pointer_size() : schema_->basic_length(slot.type);
    if (slot.type == "float" || slot.type == "double") {
      return set_float(path, double(value), element);
    }
    schema_->store(at(slot, width, element), uint64_t(value), width);
    return *this;
  }
  DocRecord &set_float(const std::string &path, double value, int element = 0)
  {
    const Slot slot = find(path);
    if (slot.type == "double") {
      uint64_t bits;
      std::memcpy(&bits, &value, 8);
      schema_->store(at(slot, 8, element), bits, 8);
    } else {
      const float f = float(value);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      schema_->store(at(slot, 4, element), bits, 4);
    }
    return *this;
  }
  /* An old address, stored as the writing build stores pointers: its own byte order. */
  DocRecord &set_pointer(const std::string &path, uint64_t key, int element = 0)
  {
    const Slot slot = find(path);
    schema_->store(at(slot, schema_->pointer_size(), element), key, schema_->pointer_size());
    return *this;
  }
  /* Characters as they are (no terminator added), at most the field's size. */
  DocRecord &set_chars(const std::string &path, const std::string &text)
  {
    const Slot slot = find(path);
    const size_t n = std::min(text.size(), size_t(slot.size));
    std::memcpy(bytes_.data() + slot.offset, text.data(), n);
    return *this;
  }
  /* Raw bytes at a field, for values whose layout the test gives itself. */
  DocRecord &set_raw(const std::string &path, const void *data, size_t length)
  {
    const Slot slot = find(path);
    std::memcpy(bytes_.data() + slot.offset, data, std::min(length, size_t(slot.size)));
    return *this;
  }
  const Bytes &bytes() const { return bytes_; }
  int struct_index() const { return struct_; }

private:
  struct Slot {
    size_t offset;
    int size;
    std::string type;
    bool pointer;
  };
  uint8_t *at(const Slot &slot, int width, int element)
  {
    if (size_t(width) * size_t(element + 1) > size_t(slot.size)) {
      throw std::runtime_error("element out of field");
    }
    return bytes_.data() + slot.offset + size_t(width) * size_t(element);
  }
  Slot find(const std::string &path) const
  {
    int struct_index = struct_;
    size_t base = 0;
    std::string rest = path;
    while (true) {
      const size_t dot = rest.find('.');
      const std::string head = rest.substr(0, dot);
      size_t offset = 0;
      const DocField *found = nullptr;
      for (const DocField &field : schema_->def(struct_index).fields) {
        if (DocSchema::identifier(field.name) == head) {
          found = &field;
          break;
        }
        offset += size_t(schema_->field_size(field));
      }
      if (!found) {
        throw std::runtime_error("no field " + path);
      }
      if (dot == std::string::npos) {
        return {base + offset, schema_->field_size(*found), found->type,
                DocSchema::is_pointer(found->name)};
      }
      base += offset;
      struct_index = schema_->index_of(found->type);
      rest = rest.substr(dot + 1);
    }
  }

  const DocSchema *schema_;
  int struct_;
  Bytes bytes_;
};

/* A document: header, then blocks in the order they are added. */
class DocWriter
{
public:
  DocSchema schema;

  DocWriter(int pointer_size, bool big_endian, int version = QVO_FILE_VERSION)
      : schema(pointer_size, big_endian)
  {
    char header[16];
    std::snprintf(header, sizeof(header), QVO_HEADER_FORMAT,
                  pointer_size == 4 ? QVO_HEADER_POINTER_4 : QVO_HEADER_POINTER_8,
                  big_endian ? QVO_HEADER_BIG_ENDIAN : QVO_HEADER_LITTLE_ENDIAN, version);
    bytes_.assign(header, header + QVO_HEADER_LENGTH);
  }

  DocRecord record(const std::string &struct_name) const { return DocRecord(schema, struct_name); }

  /* A block with a code given as text: four letters, or two for a data-block code. */
  static constexpr int64_t DATA_LENGTH = INT64_MIN;
  /* claimed_length: the length the header states, when not the data's. */
  void block(const std::string &code, uint64_t old, int sdna_nr, int nr, const Bytes &data,
             int64_t claimed_length = DATA_LENGTH)
  {
    put_code(code);
    schema.put32(bytes_,
                 int(claimed_length != DATA_LENGTH ? claimed_length : int64_t(data.size())));
    schema.put(bytes_, old, schema.pointer_size());
    schema.put32(bytes_, sdna_nr);
    schema.put32(bytes_, nr);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }
  void struct_block(const std::string &code, uint64_t old, const std::vector<DocRecord> &records)
  {
    Bytes data;
    for (const DocRecord &r : records) {
      data.insert(data.end(), r.bytes().begin(), r.bytes().end());
    }
    block(code, old, records.front().struct_index(), int(records.size()), data);
  }
  void struct_block(const std::string &code, uint64_t old, const DocRecord &record)
  {
    struct_block(code, old, std::vector<DocRecord>{record});
  }
  /* Raw data rounded up to 4 bytes with zeros. */
  void raw_block(const std::string &code, uint64_t old, Bytes data)
  {
    while (data.size() % 4) {
      data.push_back(0);
    }
    block(code, old, 0, 1, data);
  }
  void dna1() { block("DNA1", 0x7777, 0, 1, schema.blob()); }
  void endb()
  {
    put_code("ENDB");
    const Bytes zeros(size_t(12 + schema.pointer_size() - 4), 0);
    bytes_.insert(bytes_.end(), zeros.begin(), zeros.end());
  }
  void append(const Bytes &raw) { bytes_.insert(bytes_.end(), raw.begin(), raw.end()); }

  /* The key the reader makes of an old address: 4-byte addresses are kept as stored (their
   * bytes in the writer's order) and sign-extended; 8-byte ones are the value. */
  uint64_t key(uint64_t old) const
  {
    if (schema.pointer_size() == 8) {
      return old;
    }
    Bytes stored;
    schema.put(stored, old, 4);
    int32_t v;
    std::memcpy(&v, stored.data(), 4);
    return uint64_t(int64_t(v));
  }

  const Bytes &bytes() const { return bytes_; }

private:
  void put_code(const std::string &code)
  {
    uint8_t c[4] = {0, 0, 0, 0};
    if (code.size() == 4) {
      std::memcpy(c, code.data(), 4);
    } else if (schema.big_endian()) {
      /* A big-endian build stores the 16-bit code (first letter high) widened: 00 00 'O' 'B'. */
      c[2] = uint8_t(code[0]);
      c[3] = uint8_t(code[1]);
    } else {
      c[0] = uint8_t(code[0]);
      c[1] = uint8_t(code[1]);
    }
    bytes_.insert(bytes_.end(), c, c + 4);
  }

  Bytes bytes_;
};

/* The header of every data block, as the program lays it out. */
inline DocStructDef id_def()
{
  return {"ID",
          {{"void", "*next"},
           {"void", "*prev"},
           {"ID", "*newid"},
           {"Library", "*lib"},
           {"char", "name[24]"},
           {"short", "us"},
           {"short", "flag"},
           {"int", "icon_id"},
           {"IDProperty", "*properties"}}};
}

/* Declares ID, the ID-property records, FileGlobal and the stored forms of the data blocks the
 * tests use. Camera is laid out unlike the program's (fields reordered, clipsta a double,
 * several fields missing), so its records must be reconstructed in every header form. */
inline void add_test_structs(DocSchema &schema)
{
  schema.add(id_def());
  schema.add({"IDPropertyData",
              {{"void", "*pointer"}, {"ListBase", "group"}, {"int", "val"}, {"int", "val2"}}});
  schema.add({"IDProperty",
              {{"IDProperty", "*next"},
               {"IDProperty", "*prev"},
               {"char", "type"},
               {"char", "subtype"},
               {"short", "flag"},
               {"char", "name[32]"},
               {"int", "saved"},
               {"IDPropertyData", "data"},
               {"int", "len"},
               {"int", "totallen"}}});
  schema.add({"FileGlobal",
              {{"char", "subvstr[4]"},
               {"short", "subversion"},
               {"short", "pads"},
               {"short", "minversion"},
               {"short", "minsubversion"},
               {"short", "displaymode"},
               {"short", "winpos"},
               {"bScreen", "*curscreen"},
               {"Scene", "*curscene"},
               {"int", "fileflags"},
               {"int", "globalf"},
               {"char", "filename[240]"}}});
  schema.add({"Camera",
              {{"ID", "id"},
               {"AnimData", "*adt"},
               {"float", "lens"},
               {"short", "type"},
               {"short", "flag"},
               {"double", "clipsta"},
               {"float", "clipend"},
               {"Ipo", "*ipo"},
               {"Object", "*dof_ob"}}});
  schema.add({"Library",
              {{"ID", "id"},
               {"ID", "*idblock"},
               {"FileData", "*filedata"},
               {"char", "name[240]"},
               {"char", "filename[240]"},
               {"int", "tot"},
               {"int", "pad"},
               {"Library", "*parent"}}});
  schema.add(
      {"bScreen", {{"ID", "id"}, {"Scene", "*scene"}, {"short", "full"}, {"short", "winid"}}});
  schema.add({"Scene", {{"ID", "id"}, {"Object", "*camera"}}});
  schema.add({"Object", {{"ID", "id"}, {"void", "*data"}, {"short", "type"}, {"short", "pad"}}});
  schema.add({"UserDef", {{"int", "flag"}, {"int", "uiflag"}, {"int", "savetime"}}});
}

/* A data-block record of struct with the two-letter code and name in its ID header. */
inline DocRecord datablock(const DocWriter &doc, const std::string &struct_name,
                           const std::string &id_name)
{
  DocRecord r = doc.record(struct_name);
  r.set_chars("id.name", id_name);
  return r;
}

} // namespace qvo_test
