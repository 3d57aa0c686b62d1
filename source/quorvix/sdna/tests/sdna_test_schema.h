/* Small schema blobs for tests, built byte by byte in the stored format: the ten basic types,
 * Link and ListBase first, then the structs a test adds, each with its length summed from its
 * fields. Tables stay public so a test can break exactly one thing before encoding. */
#pragma once

#include "SDNA.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct TestField {
  std::string type;
  std::string name;
};

struct SdnaFree {
  void operator()(SDNA *sdna) const { SDNA_free(sdna); }
};
using SdnaPtr = std::unique_ptr<SDNA, SdnaFree>;

struct TestSchema {
  int pointer_size;
  bool big_endian;
  std::vector<std::string> names;
  std::vector<std::string> types;
  std::vector<int> lengths;
  std::vector<std::vector<int>> structs; /* type, field count, (type, name) pairs */
  /* Added to the stored counts, to lie about them. */
  int name_count_delta = 0;
  int type_count_delta = 0;
  int struct_count_delta = 0;

  explicit TestSchema(int pointer_size_ = 8, bool big_endian_ = false)
      : pointer_size(pointer_size_), big_endian(big_endian_)
  {
    const char *basic[] = {"char", "uchar", "short", "ushort", "int",
                           "long", "ulong", "float", "double", "void"};
    const int basic_lengths[] = {1, 1, 2, 2, 4, 4, 4, 4, 8, 0};
    for (int i = 0; i < 10; i++) {
      types.push_back(basic[i]);
      lengths.push_back(basic_lengths[i]);
    }
    add_struct("Link", {{"Link", "*next"}, {"Link", "*prev"}});
    add_struct("ListBase", {{"void", "*first"}, {"void", "*last"}});
  }

  int type(const std::string &name)
  {
    for (size_t i = 0; i < types.size(); i++) {
      if (types[i] == name) {
        return int(i);
      }
    }
    types.push_back(name);
    lengths.push_back(0);
    return int(types.size() - 1);
  }

  int name(const std::string &field_name)
  {
    for (size_t i = 0; i < names.size(); i++) {
      if (names[i] == field_name) {
        return int(i);
      }
    }
    names.push_back(field_name);
    return int(names.size() - 1);
  }

  static long long element_count(const std::string &field_name)
  {
    long long count = 1;
    long long number = 0;
    for (char c : field_name) {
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

  /* Adds a struct; its length is the sum of its field sizes at the time of the call. */
  int add_struct(const std::string &type_name, const std::vector<TestField> &fields)
  {
    const int t = type(type_name);
    std::vector<int> entry = {t, int(fields.size())};
    long long length = 0;
    for (const TestField &field : fields) {
      const int ft = type(field.type);
      const bool pointer = field.name[0] == '*' || field.name.rfind("(*", 0) == 0;
      length += (pointer ? pointer_size : lengths[ft]) * element_count(field.name);
      entry.push_back(ft);
      entry.push_back(name(field.name));
    }
    lengths[t] = int(length);
    structs.push_back(entry);
    return int(structs.size() - 1);
  }

  void put16(std::vector<unsigned char> &out, int value) const
  {
    const unsigned v = unsigned(value) & 0xFFFF;
    out.push_back((unsigned char)(big_endian ? v >> 8 : v));
    out.push_back((unsigned char)(big_endian ? v : v >> 8));
  }

  void put32(std::vector<unsigned char> &out, int value) const
  {
    const unsigned v = unsigned(value);
    for (int i = 0; i < 4; i++) {
      out.push_back((unsigned char)(v >> (big_endian ? 24 - 8 * i : 8 * i)));
    }
  }

  static void tag(std::vector<unsigned char> &out, const char *magic)
  {
    out.insert(out.end(), magic, magic + 4);
  }

  static void strings(std::vector<unsigned char> &out, const std::vector<std::string> &list)
  {
    for (const std::string &s : list) {
      out.insert(out.end(), s.begin(), s.end());
      out.push_back(0);
    }
    while (out.size() % 4 != 0) {
      out.push_back(0);
    }
  }

  std::vector<unsigned char> blob() const
  {
    std::vector<unsigned char> out;
    tag(out, "SDNA");
    tag(out, "NAME");
    put32(out, int(names.size()) + name_count_delta);
    strings(out, names);
    tag(out, "TYPE");
    put32(out, int(types.size()) + type_count_delta);
    strings(out, types);
    tag(out, "TLEN");
    for (int length : lengths) {
      put16(out, length);
    }
    if (lengths.size() % 2 != 0) {
      put16(out, 0);
    }
    tag(out, "STRC");
    put32(out, int(structs.size()) + struct_count_delta);
    for (const std::vector<int> &entry : structs) {
      for (int value : entry) {
        put16(out, value);
      }
    }
    return out;
  }

  /* Parses the encoded blob (switching when it is big-endian); null with error filled when
   * refused. */
  SdnaPtr parse(std::string *error = nullptr) const
  {
    const std::vector<unsigned char> bytes = blob();
    char message[256];
    SDNA *sdna =
        SDNA_from_blob(bytes.data(), int(bytes.size()), big_endian, message, sizeof(message));
    if (error != nullptr) {
      *error = message;
    }
    return SdnaPtr(sdna);
  }
};

/* Byte helpers for building and checking records in either byte order. */
template <typename T> inline void test_put(std::vector<unsigned char> &record, size_t offset, T v)
{
  std::memcpy(record.data() + offset, &v, sizeof(T));
}

template <typename T> inline T test_get(const void *record, size_t offset)
{
  T v;
  std::memcpy(&v, static_cast<const unsigned char *>(record) + offset, sizeof(T));
  return v;
}
