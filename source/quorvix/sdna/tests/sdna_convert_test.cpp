/*
 * Tests how records written under one schema are turned into the layout of another: comparing two
 * schemas, rebuilding records field by field and reversing byte order. A test describes a stored
 * and a current schema, and the Schemas helper parses both and computes one compare flag per
 * stored struct. Records are then written byte by byte at offsets worked out by hand, converted,
 * and read back at the offsets of the current layout. For data of the other byte order the switch
 * must come before the conversion, which reads values in the order of the running machine.
 */
#include "SDNA.h"

#include "sdna_test_schema.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace
{

// Frees blocks through the allocator they come from. Both the flag array and the rebuilt records
// are released this way; the default delete of unique_ptr would not match MEM_free_block().
struct FlagsFree {
  void operator()(void *block) const { MEM_free_block(block); }
};
using BlockPtr = std::unique_ptr<unsigned char, FlagsFree>;

/* A stored and a current schema, parsed, with their compare flags. */
struct Schemas {
  SdnaPtr stored;
  SdnaPtr current;
  BlockPtr flags;

  // Uses EXPECT because gtest's ASSERT macros return from the function, which a constructor does
  // not allow. A failed parse therefore leaves flags null, and the tests assert that flags is set
  // before going on.
  Schemas(const TestSchema &stored_schema, const TestSchema &current_schema)
  {
    std::string error;
    stored = stored_schema.parse(&error);
    EXPECT_NE(stored, nullptr) << error;
    current = current_schema.parse(&error);
    EXPECT_NE(current, nullptr) << error;
    if (stored != nullptr && current != nullptr) {
      flags.reset(SDNA_compare_flags(stored.get(), current.get()));
    }
  }

  // The flag array is indexed by the struct's position in the stored schema, not the current one.
  // An unknown name fails the test and gives -1 instead of reading in front of the array.
  int flag(const char *type) const
  {
    const int index = SDNA_struct_index(stored.get(), type);
    EXPECT_NE(index, -1) << type;
    return index == -1 ? -1 : flags.get()[index];
  }

  /* Reconstructs one stored record of struct type; null when refused. */
  BlockPtr convert(const char *type, const std::vector<unsigned char> &record, int count = 1) const
  {
    // The index is again that of the stored schema. A name not found there gives -1, which is
    // passed on for SDNA_reconstruct() to refuse. The record's real size goes along, so a count
    // that needs more bytes than the record holds can be refused too.
    const int index = SDNA_struct_index(stored.get(), type);
    return BlockPtr(static_cast<unsigned char *>(SDNA_reconstruct(
        current.get(), stored.get(), flags.get(), index, count, record.data(), record.size())));
  }
};

/* Element codes of the rows below, with sizes. */
int scalar_size(const std::string &type)
{
  // Sizes are those of the stored format, not of the compiler's types. Names not listed, such as
  // int and float, take the final 4.
  if (type == "char" || type == "uchar") {
    return 1;
  }
  if (type == "short" || type == "ushort") {
    return 2;
  }
  return type == "double" ? 8 : 4;
}

// Writes value at a byte offset in the machine's own byte order, narrowed to the field's type. A
// name matching no branch is written as a double, so a new type in the tables needs a branch here
// as well as in get_scalar() and scalar_size().
void put_scalar(std::vector<unsigned char> &record, size_t offset, const std::string &type,
                double value)
{
  if (type == "char" || type == "uchar") {
    test_put<unsigned char>(record, offset, (unsigned char)value);
  } else if (type == "short") {
    test_put<int16_t>(record, offset, int16_t(value));
  } else if (type == "ushort") {
    test_put<uint16_t>(record, offset, uint16_t(value));
  } else if (type == "int") {
    test_put<int32_t>(record, offset, int32_t(value));
  } else if (type == "float") {
    test_put<float>(record, offset, float(value));
  } else {
    test_put<double>(record, offset, value);
  }
}

double get_scalar(const void *record, size_t offset, const std::string &type)
{
  // char is read as unsigned like uchar, so a stored byte 255 compares as 255 and not -1. double
  // holds the values of the other types exactly, which lets one return type serve them all.
  if (type == "char" || type == "uchar") {
    return test_get<unsigned char>(record, offset);
  }
  if (type == "short") {
    return test_get<int16_t>(record, offset);
  }
  if (type == "ushort") {
    return test_get<uint16_t>(record, offset);
  }
  if (type == "int") {
    return test_get<int32_t>(record, offset);
  }
  if (type == "float") {
    return test_get<float>(record, offset);
  }
  return test_get<double>(record, offset);
}

// One field as stored and as wanted now, with a value per array element on each side. The counts
// of the two value lists must match the array sizes in the names, since the record sizes are
// computed from them.
struct FieldCase {
  const char *name;
  TestField stored;
  std::vector<double> stored_values;
  TestField current;
  std::vector<double> expected;
};

/* Expected values worked by hand from the conversion rules: integer targets truncate toward
 * zero and keep the low bits; a stored byte read into a float is divided by 255. */
const FieldCase field_cases[] = {
    {"float[4] to float[3] keeps three",
     {"float", "v[4]"},
     {1.5, 2.5, 3.5, 4.5},
     {"float", "v[3]"},
     {1.5, 2.5, 3.5}},
    {"float[3] to float[4] leaves the fourth zero",
     {"float", "v[3]"},
     {1.5, 2.5, 3.5},
     {"float", "v[4]"},
     {1.5, 2.5, 3.5, 0}},
    {"int[2] to float[3]", {"int", "v[2]"}, {-3, 7}, {"float", "v[3]"}, {-3, 7, 0}},
    {"char 255 to float 1.0", {"char", "c"}, {255}, {"float", "c"}, {1.0}},
    {"uchar 51 to double 0.2", {"uchar", "c"}, {51}, {"double", "c"}, {0.2}},
    {"float -1.7 to short -1", {"float", "f"}, {-1.7}, {"short", "f"}, {-1}},
    {"float 2.9 to int 2", {"float", "f"}, {2.9}, {"int", "f"}, {2}},
    {"int 70000 to short keeps the low 16 bits", {"int", "i"}, {70000}, {"short", "i"}, {4464}},
    {"short -2 to ushort 65534", {"short", "s"}, {-2}, {"ushort", "s"}, {65534}},
    {"int 300 to char keeps the low byte", {"int", "i"}, {300}, {"char", "i"}, {44}},
    {"short to int keeps the sign", {"short", "s"}, {-32768}, {"int", "s"}, {-32768}},
    {"double to float", {"double", "d"}, {0.25}, {"float", "d"}, {0.25}},
    {"NaN into an int is zero", {"float", "f"}, {NAN}, {"int", "f"}, {0}},
    {"equal types are copied", {"int", "i"}, {123456}, {"int", "i"}, {123456}},
    {"renamed field stays zero", {"float", "old"}, {9}, {"float", "new"}, {0}},
    {"plain field is not matched by an array", {"float", "x"}, {9}, {"float", "x[2]"}, {0, 0}},
    {"array is not matched by a plain field", {"float", "x[2]"}, {9, 8}, {"float", "x"}, {0}},
};

/* Both records are {int head; <field>; int tail;}: the tail shows that the fields after a
 * converted one still land at their own offsets. */
TEST(Reconstruct, ConvertsScalarFields)
{
  for (const FieldCase &row : field_cases) {
    SCOPED_TRACE(row.name);
    TestSchema stored_schema;
    stored_schema.add_struct("Rec", {{"int", "head"}, row.stored, {"int", "tail"}});
    TestSchema current_schema;
    current_schema.add_struct("Rec", {{"int", "head"}, row.current, {"int", "tail"}});
    Schemas s(stored_schema, current_schema);
    ASSERT_NE(s.flags, nullptr);
    // A struct with the same field types and names in the same order is EQUAL; a change in either
    // makes it CHANGED. Only the middle field differs between the two schemas.
    const bool same = row.stored.type == row.current.type && row.stored.name == row.current.name;
    EXPECT_EQ(s.flag("Rec"), same ? SDNA_STRUCT_EQUAL : SDNA_STRUCT_CHANGED);

    const size_t stored_size = size_t(scalar_size(row.stored.type)) * row.stored_values.size();
    // The 8 bytes are head and tail. The field starts at 4 whatever its type, so a double lies at
    // an offset that is no multiple of 8.
    std::vector<unsigned char> record(8 + stored_size, 0);
    test_put<int32_t>(record, 0, 11);
    for (size_t k = 0; k < row.stored_values.size(); k++) {
      put_scalar(record, 4 + k * size_t(scalar_size(row.stored.type)), row.stored.type,
                 row.stored_values[k]);
    }
    test_put<int32_t>(record, 4 + stored_size, 22);

    BlockPtr out = s.convert("Rec", record);
    ASSERT_NE(out, nullptr);
    const size_t element = size_t(scalar_size(row.current.type));
    // The block length is the struct length rounded up to a multiple of 4. For a short field it is
    // 8 + 2 = 10, which becomes 12.
    EXPECT_EQ(MEM_block_length(out.get()), (8 + element * row.expected.size() + 3) & ~size_t(3));
    EXPECT_EQ(test_get<int32_t>(out.get(), 0), 11);
    for (size_t k = 0; k < row.expected.size(); k++) {
      // The tolerance is for values such as 0.2 that binary floating point cannot hold exactly;
      // the integer rows would pass an exact comparison.
      EXPECT_NEAR(get_scalar(out.get(), 4 + k * element, row.current.type), row.expected[k], 1e-6)
          << "element " << k;
    }
    EXPECT_EQ(test_get<int32_t>(out.get(), 4 + element * row.expected.size()), 22);
  }
}

// One address value and the pointer sizes it is converted between. Values of 4-byte pointers are
// given in the low half of the 64-bit numbers.
struct PointerCase {
  const char *name;
  int stored_pointer;
  int current_pointer;
  uint64_t stored;
  uint64_t expected;
};

// Going from 8 to 4 bytes shifts right by 3 and keeps the low 32 bits: 256 becomes 32, and
// 0x1234567890 becomes 0x2468ACF12, cut to 0x468ACF12. Addresses that are multiples of 8 and below
// 2^35 stay distinct this way. Going from 4 to 8 bytes has no shift back, only a sign extension.
const PointerCase pointer_cases[] = {
    {"8-byte address into 4 bytes is shifted right by 3", 8, 4, 256, 32},
    {"8-byte address above 2^35 loses its high bits", 8, 4, 0x1234567890ull, 0x468ACF12ull},
    {"8-byte negative address shifts arithmetically", 8, 4, 0xFFFFFFFFFFFFFFF8ull, 0xFFFFFFFFull},
    {"4-byte address with its top bit set is sign-extended", 4, 8, 0x80000010ull,
     0xFFFFFFFF80000010ull},
    {"4-byte address without the top bit", 4, 8, 0x7FFFFFF0ull, 0x7FFFFFF0ull},
    {"equal sizes copy", 8, 8, 0x123456789ABCull, 0x123456789ABCull},
};

// For 4 bytes the cast keeps the low half of the value, the part the 4-byte rows use.
void put_address(std::vector<unsigned char> &record, size_t offset, int size, uint64_t value)
{
  if (size == 8) {
    test_put<uint64_t>(record, offset, value);
  } else {
    test_put<uint32_t>(record, offset, uint32_t(value));
  }
}

// A 4-byte address comes back zero-extended, so the expected value 0xFFFFFFFF matches without its
// upper half set.
uint64_t get_address(const void *record, size_t offset, int size)
{
  return size == 8 ? test_get<uint64_t>(record, offset) : test_get<uint32_t>(record, offset);
}

/* Node {void *data; int flag; int pad; void *pair[2];} */
TEST(Reconstruct, ConvertsAddressesBetweenPointerSizes)
{
  for (const PointerCase &row : pointer_cases) {
    SCOPED_TRACE(row.name);
    // The same field list serves both schemas, so the pointer size is the only difference between
    // them. The array pair[2] checks that the elements of a pointer array are converted one by one
    // with the right step on both sides.
    const std::vector<TestField> fields = {
        {"void", "*data"}, {"int", "flag"}, {"int", "pad"}, {"Node", "*pair[2]"}};
    TestSchema stored_schema(row.stored_pointer);
    stored_schema.add_struct("Node", fields);
    TestSchema current_schema(row.current_pointer);
    current_schema.add_struct("Node", fields);
    Schemas s(stored_schema, current_schema);
    ASSERT_NE(s.flags, nullptr);
    EXPECT_EQ(s.flag("Node"),
              row.stored_pointer == row.current_pointer ? SDNA_STRUCT_EQUAL : SDNA_STRUCT_CHANGED);

    const size_t sp = size_t(row.stored_pointer);
    // Three pointers and two ints: data at 0, flag at sp, pad at sp + 4, then the pair at sp + 8
    // and 2 * sp + 8. That is 32 bytes with 8-byte pointers and 20 with 4-byte ones.
    std::vector<unsigned char> record(3 * sp + 8, 0);
    put_address(record, 0, row.stored_pointer, row.stored);
    test_put<int32_t>(record, sp, -5);
    put_address(record, sp + 8, row.stored_pointer, row.stored);
    put_address(record, 2 * sp + 8, row.stored_pointer, row.stored);

    BlockPtr out = s.convert("Node", record);
    ASSERT_NE(out, nullptr);
    const size_t cp = size_t(row.current_pointer);
    EXPECT_EQ(get_address(out.get(), 0, row.current_pointer), row.expected);
    // flag stands right behind a pointer whose size changed, so a wrong step over the pointer on
    // either side would show here.
    EXPECT_EQ(test_get<int32_t>(out.get(), cp), -5);
    EXPECT_EQ(get_address(out.get(), cp + 8, row.current_pointer), row.expected);
    EXPECT_EQ(get_address(out.get(), 2 * cp + 8, row.current_pointer), row.expected);
  }
}

/* Vec {float x, y}; Rec {Vec v[n]; int tail;} */
TEST(Reconstruct, NestedArrayThatGrew)
{
  TestSchema stored_schema;
  stored_schema.add_struct("Vec", {{"float", "x"}, {"float", "y"}});
  stored_schema.add_struct("Rec", {{"Vec", "v[2]"}, {"int", "tail"}});
  TestSchema current_schema;
  current_schema.add_struct("Vec", {{"float", "x"}, {"float", "y"}});
  current_schema.add_struct("Rec", {{"Vec", "v[4]"}, {"int", "tail"}});
  Schemas s(stored_schema, current_schema);
  ASSERT_NE(s.flags, nullptr);
  EXPECT_EQ(s.flag("Vec"), SDNA_STRUCT_EQUAL);
  EXPECT_EQ(s.flag("Rec"), SDNA_STRUCT_CHANGED);

  // v[2] takes 16 bytes and tail the next 4. In the current layout v[4] takes 32, which moves tail
  // from 16 to 32.
  std::vector<unsigned char> record(20, 0);
  const float stored_values[4] = {1, 2, 3, 4};
  for (int k = 0; k < 4; k++) {
    test_put<float>(record, size_t(4 * k), stored_values[k]);
  }
  test_put<int32_t>(record, 16, 99);
  BlockPtr out = s.convert("Rec", record);
  ASSERT_NE(out, nullptr);
  const float expected[8] = {1, 2, 3, 4, 0, 0, 0, 0};
  for (int k = 0; k < 8; k++) {
    EXPECT_EQ(test_get<float>(out.get(), size_t(4 * k)), expected[k]) << k;
  }
  EXPECT_EQ(test_get<int32_t>(out.get(), 32), 99);
}

/* The nested struct itself changed (fields reordered, one added): each element is rebuilt. */
TEST(Reconstruct, NestedStructThatChanged)
{
  TestSchema stored_schema;
  stored_schema.add_struct("Vec", {{"float", "x"}, {"float", "y"}});
  stored_schema.add_struct("Rec", {{"int", "head"}, {"Vec", "v[2]"}});
  TestSchema current_schema;
  current_schema.add_struct("Vec", {{"float", "z"}, {"float", "y"}, {"float", "x"}});
  current_schema.add_struct("Rec", {{"int", "head"}, {"Vec", "v[2]"}});
  Schemas s(stored_schema, current_schema);
  ASSERT_NE(s.flags, nullptr);
  // The fields of Rec are identical in both schemas; the flag comes from Vec alone. Were Rec
  // marked equal, a raw copy would put 8-byte elements where 12-byte ones belong.
  EXPECT_EQ(s.flag("Rec"), SDNA_STRUCT_CHANGED) << "embeds a changed struct";

  std::vector<unsigned char> record(20, 0);
  test_put<int32_t>(record, 0, 7);
  const float stored_values[4] = {1, 2, 3, 4}; /* x0 y0 x1 y1 */
  for (int k = 0; k < 4; k++) {
    test_put<float>(record, size_t(4 + 4 * k), stored_values[k]);
  }
  BlockPtr out = s.convert("Rec", record);
  ASSERT_NE(out, nullptr);
  // x and y are found by name at their new places, and z has no stored value and stays zero. The
  // second element is read from byte 12 of the record and written at byte 16, so source and target
  // steps must differ.
  const float expected[6] = {0, 2, 1, 0, 4, 3}; /* z0 y0 x0 z1 y1 x1 */
  EXPECT_EQ(test_get<int32_t>(out.get(), 0), 7);
  for (int k = 0; k < 6; k++) {
    EXPECT_EQ(test_get<float>(out.get(), size_t(4 + 4 * k)), expected[k]) << k;
  }
}

// A stored record takes 4 bytes and a current one 8, so source and target advance by different
// amounts. For i = 1 the stored pair at byte 4 is a = 11, b = -12, and it lands at byte 8 as b =
// -12, a = 11.
TEST(Reconstruct, SeveralRecords)
{
  TestSchema stored_schema;
  stored_schema.add_struct("Rec", {{"short", "a"}, {"short", "b"}});
  TestSchema current_schema;
  current_schema.add_struct("Rec", {{"int", "b"}, {"int", "a"}});
  Schemas s(stored_schema, current_schema);
  ASSERT_NE(s.flags, nullptr);
  std::vector<unsigned char> records(12, 0);
  for (int i = 0; i < 3; i++) {
    test_put<int16_t>(records, size_t(4 * i), int16_t(10 * i + 1));
    test_put<int16_t>(records, size_t(4 * i + 2), int16_t(-(10 * i + 2)));
  }
  // One call converts the three records into a single block, laid out one behind the other.
  BlockPtr out = s.convert("Rec", records, 3);
  ASSERT_NE(out, nullptr);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(test_get<int32_t>(out.get(), size_t(8 * i)), -(10 * i + 2));
    EXPECT_EQ(test_get<int32_t>(out.get(), size_t(8 * i + 4)), 10 * i + 1);
  }
}

// Refusal means a null result. The cases cover a struct without a current counterpart, a current
// length of 0, too few bytes for the count, a count of 0, and struct indices outside the table on
// both sides.
TEST(Reconstruct, RefusesWhatItCannotConvert)
{
  TestSchema stored_schema;
  stored_schema.add_struct("Rec", {{"int", "a"}});
  stored_schema.add_struct("Gone", {{"int", "a"}});
  stored_schema.add_struct("Empty", {{"int", "a"}});
  TestSchema current_schema;
  current_schema.add_struct("Rec", {{"int", "a"}, {"int", "b"}});
  current_schema.add_struct("Empty", {{"void", "nothing"}});
  Schemas s(stored_schema, current_schema);
  ASSERT_NE(s.flags, nullptr);
  // A stored Rec is a single int of 4 bytes, so these 8 bytes hold exactly 2 records. The call
  // with count 2 must succeed, which shows that the refusal at 3 is due to the size.
  const std::vector<unsigned char> record(8, 0);
  const int rec = SDNA_struct_index(s.stored.get(), "Rec");

  EXPECT_EQ(s.convert("Gone", record), nullptr) << "absent from the current schema";
  EXPECT_EQ(s.convert("Empty", record), nullptr) << "length 0 in the current schema";
  EXPECT_EQ(s.convert("Rec", record, 3), nullptr) << "8 bytes hold 2 records, not 3";
  EXPECT_NE(s.convert("Rec", record, 2), nullptr);
  EXPECT_EQ(s.convert("Rec", record, 0), nullptr);
  EXPECT_EQ(SDNA_reconstruct(s.current.get(), s.stored.get(), s.flags.get(), 99, 1, record.data(),
                             record.size()),
            nullptr);
  EXPECT_EQ(SDNA_reconstruct(s.current.get(), s.stored.get(), s.flags.get(), -1, 1, record.data(),
                             record.size()),
            nullptr);
  // Shows that Rec was found, so the null results for Rec above are not caused by an unknown
  // index.
  EXPECT_NE(rec, -1);
}

/* Stored: Inner changed; Middle embeds Inner, Outer embeds Middle, Pointing only points to
 * Inner; Plain is unrelated; Gone is absent from the current schema. */
TEST(CompareFlags, ChangedEmbeddedStructMarksEveryEmbedder)
{
  // Both schemas share these lists, so Middle and Outer have the same fields on both sides and can
  // be marked changed only through what they embed.
  const std::vector<TestField> middle = {{"Inner", "inner"}, {"int", "m"}};
  const std::vector<TestField> outer = {{"int", "o"}, {"Middle", "mids[2]"}};
  const std::vector<TestField> pointing = {{"Inner", "*inner"}, {"int", "q"}, {"int", "pad"}};
  /* Outer comes first in the stored table, so marking must not depend on struct order; its
   * length is set once Middle's is known. */
  TestSchema stored_schema;
  stored_schema.add_struct("Outer", outer);
  stored_schema.add_struct("Inner", {{"int", "a"}});
  stored_schema.add_struct("Middle", middle);
  // Outer was added before Middle existed, so its length is filled in by hand: the int o takes 4
  // bytes, and each of the two Middles takes 8, a stored Inner of 4 plus the int m. The total is
  // 20.
  stored_schema.lengths[size_t(stored_schema.type("Outer"))] = 4 + 2 * 8;
  stored_schema.add_struct("Pointing", pointing);
  stored_schema.add_struct("Plain", {{"int", "u"}});
  stored_schema.add_struct("Gone", {{"int", "g"}});

  TestSchema current_schema;
  current_schema.add_struct("Inner", {{"int", "a"}, {"int", "b"}});
  current_schema.add_struct("Middle", middle);
  current_schema.add_struct("Outer", outer);
  current_schema.add_struct("Pointing", pointing);
  current_schema.add_struct("Plain", {{"int", "u"}});

  Schemas s(stored_schema, current_schema);
  ASSERT_NE(s.flags, nullptr);
  EXPECT_EQ(s.flag("Inner"), SDNA_STRUCT_CHANGED);
  EXPECT_EQ(s.flag("Middle"), SDNA_STRUCT_CHANGED) << "embeds Inner";
  EXPECT_EQ(s.flag("Outer"), SDNA_STRUCT_CHANGED) << "embeds Middle, which embeds Inner";
  EXPECT_EQ(s.flag("Pointing"), SDNA_STRUCT_EQUAL) << "a pointer is no embedding";
  EXPECT_EQ(s.flag("Plain"), SDNA_STRUCT_EQUAL);
  EXPECT_EQ(s.flag("Gone"), SDNA_STRUCT_ABSENT);
  // No test code adds ListBase; TestSchema brings it along, and it is the same in both schemas.
  EXPECT_EQ(s.flag("ListBase"), SDNA_STRUCT_EQUAL);
}

struct FlagCase {
  const char *name;
  std::vector<TestField> stored;
  std::vector<TestField> current;
  int expected;
};

// Cases that a comparison of struct lengths alone would miss: a renamed field, an int in place of
// a float, and two swapped ints keep the length but still need a conversion.
const FlagCase flag_cases[] = {
    {"identical",
     {{"int", "a"}, {"float", "b"}},
     {{"int", "a"}, {"float", "b"}},
     SDNA_STRUCT_EQUAL},
    {"field renamed",
     {{"int", "a"}, {"float", "b"}},
     {{"int", "a"}, {"float", "c"}},
     SDNA_STRUCT_CHANGED},
    {"type changed, same length",
     {{"int", "a"}, {"float", "b"}},
     {{"int", "a"}, {"int", "b"}},
     SDNA_STRUCT_CHANGED},
    {"fields swapped",
     {{"int", "a"}, {"int", "b"}},
     {{"int", "b"}, {"int", "a"}},
     SDNA_STRUCT_CHANGED},
    {"array resized", {{"char", "name[24]"}}, {{"char", "name[32]"}}, SDNA_STRUCT_CHANGED},
    {"field added", {{"int", "a"}}, {{"int", "a"}, {"int", "b"}}, SDNA_STRUCT_CHANGED},
};

TEST(CompareFlags, FieldByField)
{
  for (const FlagCase &row : flag_cases) {
    SCOPED_TRACE(row.name);
    TestSchema stored_schema;
    stored_schema.add_struct("Rec", row.stored);
    TestSchema current_schema;
    current_schema.add_struct("Rec", row.current);
    Schemas s(stored_schema, current_schema);
    ASSERT_NE(s.flags, nullptr);
    EXPECT_EQ(s.flag("Rec"), row.expected);
  }
}

/* The first struct is taken as equal by tradition; with another pointer size its length
 * differs, and a raw copy would leave 4-byte keys in 8-byte fields. */
TEST(CompareFlags, FirstStructIsConvertedWhenItsLengthDiffers)
{
  // Neither schema adds a struct, so only the built-in ones are compared. Link, the first, has two
  // pointers: 8 bytes in narrow and 16 in wide.
  TestSchema narrow(4);
  TestSchema wide(8);
  Schemas s(narrow, wide);
  ASSERT_NE(s.flags, nullptr);
  EXPECT_EQ(s.flag("Link"), SDNA_STRUCT_CHANGED);
  std::vector<unsigned char> record(8, 0);
  test_put<uint32_t>(record, 0, 0x80000000u);
  test_put<uint32_t>(record, 4, 0x10u);
  BlockPtr out = s.convert("Link", record);
  ASSERT_NE(out, nullptr);
  // The top bit of 0x80000000 is set, so the key is sign-extended; 0x10 is not affected. This is
  // the rule of the pointer table above.
  EXPECT_EQ(test_get<uint64_t>(out.get(), 0), 0xFFFFFFFF80000000ull);
  EXPECT_EQ(test_get<uint64_t>(out.get(), 8), 0x10ull);

  TestSchema renamed(8);
  // The name is changed directly in the name table, which leaves the length of Link at 16. A
  // struct other than the first would be CHANGED by such a rename.
  renamed.names[0] = "*succ"; /* Link's "*next" */
  Schemas same_length(renamed, wide);
  ASSERT_NE(same_length.flags, nullptr);
  EXPECT_EQ(same_length.flag("Link"), SDNA_STRUCT_EQUAL) << "equal length: taken as equal";
}

/* Big-endian record of Swap {short blocktype; short s; int i; float f; double d; void *p;
 * Inner in[2]; uchar c[4]; short ipowin;} with Inner {int v;}. */
TEST(SwitchByteOrder, ReversesScalarsPointersAndNestedStructs)
{
  for (int pointer_size : {4, 8}) {
    SCOPED_TRACE(pointer_size);
    TestSchema schema(pointer_size, true);
    schema.add_struct("Inner", {{"int", "v"}});
    schema.add_struct("Swap", {{"short", "blocktype"},
                               {"short", "s"},
                               {"int", "i"},
                               {"float", "f"},
                               {"double", "d"},
                               {"void", "*p"},
                               {"Inner", "in[2]"},
                               {"uchar", "c[4]"},
                               {"short", "ipowin"},
                               {"short", "pad"}});
    std::string error;
    SdnaPtr sdna = schema.parse(&error);
    ASSERT_NE(sdna, nullptr) << error;
    const int index = SDNA_struct_index(sdna.get(), "Swap");
    const size_t p = size_t(pointer_size);
    // The fields up to d take 2 + 2 + 4 + 4 + 8 = 20 bytes, then come the pointer, two Inner of 4
    // bytes each, the 4 bytes of c, and ipowin with pad.
    const size_t length = 20 + p + 8 + 4 + 4;
    ASSERT_EQ(SDNA_struct_length(sdna.get(), index), int(length));

    /* Big-endian bytes of: blocktype "OB", s 0x0102, i 0x01020304, f 1.0f (0x3F800000),
     * d 1.0 (0x3FF0000000000000), p 0x0102030405060708 (or 0x01020304), in 5 and 6,
     * c {1,2,3,4}, ipowin "IP". */
    std::vector<unsigned char> record = {'O', 'B', 1,    2,    1, 2, 3, 4, 0x3F, 0x80,
                                         0,   0,   0x3F, 0xF0, 0, 0, 0, 0, 0,    0};
    for (size_t k = 0; k < p; k++) {
      record.push_back((unsigned char)(k + 1));
    }
    const unsigned char tail[] = {0, 0, 0, 5, 0, 0, 0, 6, 1, 2, 3, 4, 'I', 'P', 0, 7};
    record.insert(record.end(), tail, tail + sizeof(tail));
    ASSERT_EQ(record.size(), length);
    // The copy is needed because the switch works in place; it shows that the refused call changed
    // nothing, not even the fields that would have fitted.
    const std::vector<unsigned char> original = record;

    EXPECT_FALSE(SDNA_switch_byte_order(sdna.get(), index, record.data(), length - 1));
    EXPECT_EQ(record, original) << "a short record is left alone";
    EXPECT_FALSE(SDNA_switch_byte_order(sdna.get(), 99, record.data(), length));
    // The two refusals above must leave the record as it was, because a second pass over fields
    // already reversed would turn them back.
    ASSERT_TRUE(SDNA_switch_byte_order(sdna.get(), index, record.data(), length));

    EXPECT_EQ(record[0], 'O') << "blocktype holds letters and stays";
    EXPECT_EQ(record[1], 'B');
    EXPECT_EQ(test_get<int16_t>(record.data(), 2), 0x0102);
    EXPECT_EQ(test_get<int32_t>(record.data(), 4), 0x01020304);
    EXPECT_EQ(test_get<float>(record.data(), 8), 1.0f);
    EXPECT_EQ(test_get<double>(record.data(), 12), 1.0);
    if (pointer_size == 8) {
      // The stored bytes 01 to 08 are reversed to 08 to 01, which this little-endian reading gives
      // as 0x0102030405060708.
      EXPECT_EQ(test_get<uint64_t>(record.data(), 20), 0x0102030405060708ull);
    } else {
      EXPECT_EQ(test_get<uint32_t>(record.data(), 20), 0x04030201u)
          << "4-byte addresses are keys and stay as stored";
    }
    EXPECT_EQ(test_get<int32_t>(record.data(), 20 + p), 5);
    EXPECT_EQ(test_get<int32_t>(record.data(), 24 + p), 6);
    EXPECT_EQ(record[28 + p], 1) << "bytes stay";
    EXPECT_EQ(record[31 + p], 4);
    EXPECT_EQ(record[32 + p], 'I') << "ipowin holds letters and stays";
    EXPECT_EQ(record[33 + p], 'P');
    EXPECT_EQ(test_get<int16_t>(record.data(), 34 + p), 7);
  }
}

/* A big-endian document with 4-byte pointers read by this build: switch, then reconstruct. */
TEST(SwitchByteOrder, ThenReconstructIntoTheCurrentLayout)
{
  TestSchema stored_schema(4, true);
  stored_schema.add_struct(
      "Rec", {{"Rec", "*next"}, {"short", "flag"}, {"short", "pad"}, {"float", "co[3]"}});
  TestSchema current_schema(8, false);
  current_schema.add_struct("Rec", {{"Rec", "*next"},
                                    {"short", "flag"},
                                    {"short", "pad"},
                                    {"int", "extra"},
                                    {"float", "co[3]"},
                                    {"int", "pad2"}});
  Schemas s(stored_schema, current_schema);
  ASSERT_NE(s.flags, nullptr);
  const int index = SDNA_struct_index(s.stored.get(), "Rec");
  // next takes 4 bytes, flag holds 3, pad 0, and the three floats are 0x3F800000, 0x40000000 and
  // 0xC0400000, that is 1, 2 and -3, in big-endian order. With 4 + 2 + 2 + 12 the record is 20
  // bytes long.
  std::vector<unsigned char> record = {0x80, 0, 0,    0x10, 0, 3, 0,    0,    0x3F, 0x80,
                                       0,    0, 0x40, 0,    0, 0, 0xC0, 0x40, 0,    0};
  // The switch uses the stored schema, as the record still has that layout. Without this step the
  // conversion would read flag as 0x0300 and the floats with their bytes reversed.
  ASSERT_TRUE(SDNA_switch_byte_order(s.stored.get(), index, record.data(), record.size()));
  BlockPtr out = s.convert("Rec", record);
  ASSERT_NE(out, nullptr);
  /* The stored key bytes 80 00 00 10 are not reversed; read as little-endian 0x10000080. */
  EXPECT_EQ(test_get<uint64_t>(out.get(), 0), 0x10000080ull);
  // The wider pointer moves flag from 4 to 8. The new field extra at 12 has no stored value and
  // stays zero, and the floats move from 8 to 16.
  EXPECT_EQ(test_get<int16_t>(out.get(), 8), 3);
  EXPECT_EQ(test_get<int32_t>(out.get(), 12), 0);
  EXPECT_EQ(test_get<float>(out.get(), 16), 1.0f);
  EXPECT_EQ(test_get<float>(out.get(), 20), 2.0f);
  EXPECT_EQ(test_get<float>(out.get(), 24), -3.0f);
}

} // namespace
