/*
 * Feeds small hand-built schema blobs to SDNA_from_blob and checks what the resulting catalogue
 * says, or how a damaged blob is refused. sample_schema() is the starting point for the tests that
 * parse. Its order of insertion fixes the type, name and struct indexes that many expectations
 * spell out as numbers, so adding or reordering anything there shifts them. Damage goes either
 * into the TestSchema tables before blob() encodes them or into the encoded bytes afterwards. The
 * lookup and name tests then query a parsed catalogue, largely through tables of cases.
 */
#include "SDNA.h"

#include "sdna_test_schema.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{

/* Link, ListBase and one record with a pointer, an array and a nested struct. */
TestSchema sample_schema(int pointer_size = 8, bool big_endian = false)
{
  TestSchema schema(pointer_size, big_endian);
  schema.add_struct("rcti", {{"int", "xmin"}, {"int", "xmax"}, {"int", "ymin"}, {"int", "ymax"}});
  // Types 0 to 9 are the basic ones, then Link is 10, ListBase 11, rcti 12 and Thing 13; the
  // structs are 0 to 3 in that same order. rcti must be added before Thing, because add_struct
  // sums the lengths known at that moment and would count rect as 0 bytes otherwise. Thing reuses
  // *next and *prev from Link, so the name table has 14 entries, not 16.
  schema.add_struct("Thing", {{"Thing", "*next"},
                              {"Thing", "*prev"},
                              {"char", "name[24]"},
                              {"short", "blocktype"},
                              {"short", "flag"},
                              {"float", "mat[4][4]"},
                              {"rcti", "rect"},
                              {"void", "(*doit)()"}});
  return schema;
}

TEST(SchemaParse, ReadsCatalogue)
{
  std::string error;
  SdnaPtr sdna = sample_schema().parse(&error);
  ASSERT_NE(sdna, nullptr) << error;
  EXPECT_EQ(sdna->pointer_size, 8);
  EXPECT_EQ(sdna->struct_count, 4);
  EXPECT_STREQ(sdna->type_names[10], "Link");

  const int thing = SDNA_struct_index(sdna.get(), "Thing");
  ASSERT_EQ(thing, 3);
  /* 2 pointers + 24 + 2 + 2 + 64 + 16 + 1 pointer, worked by hand. */
  EXPECT_EQ(SDNA_struct_length(sdna.get(), thing), 16 + 24 + 4 + 64 + 16 + 8);
  EXPECT_EQ(SDNA_field_offset(sdna.get(), "Thing", "char", "name[]"), 16);
  // 16 + 24 + 2 + 2 + 64 = 108, and the 16 bytes of rect then put the function pointer at 124.
  EXPECT_EQ(SDNA_field_offset(sdna.get(), "Thing", "rcti", "rect"), 108);
  EXPECT_EQ(SDNA_field_offset(sdna.get(), "Thing", "void", "(*doit)()"), 124);
}

TEST(SchemaParse, PointerSizeComesFromListBase)
{
  for (int pointer_size : {4, 8}) {
    SCOPED_TRACE(pointer_size);
    SdnaPtr sdna = sample_schema(pointer_size).parse();
    ASSERT_NE(sdna, nullptr);
    EXPECT_EQ(sdna->pointer_size, pointer_size);
    // Struct 1 is ListBase, which is just two pointers: 8 bytes in the first round and 16 in the
    // second.
    EXPECT_EQ(SDNA_struct_length(sdna.get(), 1), 2 * pointer_size);
  }
}

TEST(SchemaParse, OtherByteOrderGivesTheSameCatalogue)
{
  SdnaPtr little = sample_schema(4, false).parse();
  SdnaPtr big = sample_schema(4, true).parse();
  ASSERT_NE(little, nullptr);
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(big->type_count, little->type_count);
  ASSERT_EQ(big->struct_count, little->struct_count);
  ASSERT_EQ(big->name_count, little->name_count);
  for (int t = 0; t < little->type_count; t++) {
    EXPECT_STREQ(big->type_names[t], little->type_names[t]);
    EXPECT_EQ(big->type_lengths[t], little->type_lengths[t]) << little->type_names[t];
  }
  for (int s = 0; s < little->struct_count; s++) {
    const short *a = little->struct_table[s];
    const short *b = big->struct_table[s];
    // The loop below takes its bound from a alone, so the counts must agree before b is read that
    // far.
    ASSERT_EQ(a[1], b[1]);
    // An entry is a type index, a field count and then a type and name pair per field, so Thing
    // with 8 fields has 2 + 2 * 8 = 18 values.
    for (int k = 0; k < 2 + 2 * a[1]; k++) {
      EXPECT_EQ(a[k], b[k]) << "struct " << s << " value " << k;
    }
  }
}

TEST(SchemaParse, EveryTruncationIsRefused)
{
  const std::vector<unsigned char> blob = sample_schema().blob();
  // The full size is left out because the whole blob parses. blob() adds no padding after the last
  // struct entry, so even one byte less cuts into the final field of Thing.
  for (size_t length = 0; length < blob.size(); length++) {
    SCOPED_TRACE(length);
    /* A copy of exactly that many bytes, so the sanitizer sees any read past the end. */
    std::vector<unsigned char> cut(blob.begin(), blob.begin() + long(length));
    char error[256];
    SDNA *sdna = SDNA_from_blob(cut.data(), int(length), false, error, sizeof(error));
    EXPECT_EQ(sdna, nullptr);
    SDNA_free(sdna);
  }
}

// One way to damage the sample. Byte damage serves the section magics, which blob() writes the
// same way whatever the tables hold. A row uses one kind of damage and passes a do-nothing
// function for the other, because the test calls both and an empty std::function throws when
// called.
struct HostileCase {
  const char *name;
  std::function<void(TestSchema &)> damage_schema;
  std::function<void(std::vector<unsigned char> &)> damage_bytes;
  // Only has to occur somewhere in the message; it shows which check refused the blob.
  const char *expected;
};

void no_schema_damage(TestSchema &) {}
void no_byte_damage(std::vector<unsigned char> &) {}

/* A struct whose stored length cannot be the sum of its fields; the length is left 0. */
void add_huge(TestSchema &schema, const char *type, const char *name)
{
  schema.add_struct("Huge", {{type, name}});
  // The real sum is of no use here: add_struct has narrowed it to an int, and blob() stores only
  // 16 bits of a length. The size overflow therefore has to be reported ahead of the length
  // mismatch.
  schema.lengths[size_t(schema.type("Huge"))] = 0;
}

/* Breaks the first occurrence of a section magic. */
void retag(std::vector<unsigned char> &blob, const char *magic)
{
  // Adding 4 to i, instead of subtracting it from the size, keeps the unsigned arithmetic from
  // wrapping for a blob shorter than four bytes.
  for (size_t i = 0; i + 4 <= blob.size(); i++) {
    if (std::memcmp(blob.data() + i, magic, 4) == 0) {
      blob[i] = '?';
      return;
    }
  }
}

// Finds a struct by the name of its type and returns -1 if there is none. The callers below cast
// the result straight to an index, which holds for ListBase because the TestSchema constructor
// adds it.
int struct_of(const TestSchema &schema, const char *type)
{
  for (size_t s = 0; s < schema.structs.size(); s++) {
    if (schema.types[size_t(schema.structs[s][0])] == type) {
      return int(s);
    }
  }
  return -1;
}

// Numbers in the expected texts follow from the sample: 14 names - 1000 = -986, and 4 structs +
// 5000 = 5004. One extra struct passes the count check and fails later as struct 4, counted from
// 0. With three extra names, the two padding zeros after the name strings read as empty names and
// the third swallows the TYPE tag up to the first zero byte of its count, so that tag is no longer
// found.
const HostileCase hostile_cases[] = {
    {"wrong magic", no_schema_damage, [](std::vector<unsigned char> &b) { b[0] = 'X'; },
     "does not begin with \"SDNA\""},
    {"no NAME section", no_schema_damage, [](std::vector<unsigned char> &b) { b[4] = 'X'; },
     "NAME error in SDNA file"},
    {"negative name count", [](TestSchema &s) { s.name_count_delta = -1000; }, no_byte_damage,
     "NAME count -986 does not fit"},
    {"name count past the blob", [](TestSchema &s) { s.name_count_delta = 1000000; },
     no_byte_damage, "does not fit"},
    {"names counted past their end run into the types",
     [](TestSchema &s) { s.name_count_delta = 3; }, no_byte_damage, "TYPE error in SDNA file"},
    {"type count past the blob", [](TestSchema &s) { s.type_count_delta = 1 << 30; },
     no_byte_damage, "TYPE count"},
    {"no TLEN section", no_schema_damage, [](std::vector<unsigned char> &b) { retag(b, "TLEN"); },
     "TLEN error in SDNA file"},
    {"no STRC section", no_schema_damage, [](std::vector<unsigned char> &b) { retag(b, "STRC"); },
     "STRC error in SDNA file"},
    {"struct count past the blob", [](TestSchema &s) { s.struct_count_delta = 5000; },
     no_byte_damage, "STRC count 5004 does not fit"},
    {"struct cut off", [](TestSchema &s) { s.struct_count_delta = 1; }, no_byte_damage,
     "struct 4 of 5"},
    {"negative field count", [](TestSchema &s) { s.structs[3][1] = -3; }, no_byte_damage,
     "negative field count -3"},
    {"field count past the blob", [](TestSchema &s) { s.structs[3][1] = 30000; }, no_byte_damage,
     "with 30000 fields runs past"},
    {"field type index out of range", [](TestSchema &s) { s.structs[3][2] = 500; }, no_byte_damage,
     "type index 500, outside 0..13"},
    {"negative field type index", [](TestSchema &s) { s.structs[3][2] = -1; }, no_byte_damage,
     "type index -1"},
    {"field name index out of range", [](TestSchema &s) { s.structs[3][3] = 77; }, no_byte_damage,
     "name index 77"},
    {"struct of a basic type", [](TestSchema &s) { s.structs[3][0] = 4; }, no_byte_damage,
     "struct 3 has type index 4"},
    {"struct type index out of range", [](TestSchema &s) { s.structs[3][0] = 99; }, no_byte_damage,
     "struct 3 has type index 99"},
    {"two structs describe one type", [](TestSchema &s) { s.structs[3][0] = s.structs[2][0]; },
     no_byte_damage, "both describe type \"rcti\""},
    {"negative type length", [](TestSchema &s) { s.lengths[s.type("Unused")] = -4; },
     no_byte_damage, "negative length -4"},
    {"struct longer than its fields", [](TestSchema &s) { s.lengths[s.type("rcti")] = 20; },
     no_byte_damage, "\"rcti\" is 20 bytes but its fields add up to 16"},
    {"basic types out of order", [](TestSchema &s) { std::swap(s.types[2], s.types[3]); },
     no_byte_damage, "type 2 is \"ushort\", expected the basic type \"short\""},
    {"wrong basic length", [](TestSchema &s) { s.lengths[7] = 8; }, no_byte_damage,
     "basic type \"float\" is 8 bytes"},
    {"too few types",
     [](TestSchema &s) {
       // Types and lengths shrink together so that the sections still match, and the structs go
       // because their indexes would point past the five types left.
       s.types.resize(5);
       s.lengths.resize(5);
       s.structs.clear();
     },
     no_byte_damage, "fewer than the 10 basic types"},
    {"type name twice",
     [](TestSchema &s) {
       // type() would return the existing entry, so the duplicate is pushed by hand, along with a
       // length to keep both tables the same size.
       s.types.push_back("rcti");
       s.lengths.push_back(0);
     },
     no_byte_damage, "\"rcti\" appears twice"},
    {"scalar alias of the wrong length",
     [](TestSchema &s) { s.lengths[s.type("unsigned char")] = 4; }, no_byte_damage,
     "\"unsigned char\" is 4 bytes, expected 1"},
    {"missing ListBase", [](TestSchema &s) { s.types[s.type("ListBase")] = "ListBose"; },
     no_byte_damage, "ListBase struct error"},
    {"ListBase of three fields",
     [](TestSchema &s) {
       // The reference stays valid below because type() and name() grow other vectors, not
       // structs.
       std::vector<int> &entry = s.structs[size_t(struct_of(s, "ListBase"))];
       entry[1] = 3;
       entry.push_back(s.type("int"));
       entry.push_back(s.name("count"));
       // Growing from 16 to 20 bytes matches the added int, so the length check passes and only
       // the number of fields is wrong.
       s.lengths[s.type("ListBase")] += 4;
     },
     no_byte_damage, "ListBase struct error"},
    {"pointer size 6",
     [](TestSchema &s) {
       std::vector<int> &entry = s.structs[size_t(struct_of(s, "ListBase"))];
       // a[3] takes 3 * 4 = 12 bytes and b[0] none. ListBase keeps two fields and a length equal
       // to their sum, but half of 12 is 6, which is no pointer size.
       entry[2] = entry[4] = s.type("int");
       entry[3] = s.name("a[3]");
       entry[5] = s.name("b[0]");
       s.lengths[s.type("ListBase")] = 12;
     },
     no_byte_damage, "ListBase struct error"},
    {"array product past 2^31", [](TestSchema &s) { add_huge(s, "char", "a[65536][65536]"); },
     no_byte_damage, "\"Huge\" field \"a[65536][65536]\" has an array size past 2^31"},
    {"array number past 2^31", [](TestSchema &s) { add_huge(s, "char", "a[99999999999]"); },
     no_byte_damage, "array size past 2^31"},
    {"struct past 2^31 bytes", [](TestSchema &s) { add_huge(s, "double", "a[1000000000]"); },
     no_byte_damage, "\"Huge\" grows past 2^31 bytes"},
    {"struct embeds itself",
     [](TestSchema &s) {
       // again[0] adds 0 bytes, so Loop is the 4 bytes of x and its length agrees with its fields.
       // Only the embedding is left to refuse.
       s.add_struct("Loop", {{"int", "x"}, {"Loop", "again[0]"}});
     },
     no_byte_damage, "\"Loop\" embeds itself by value (through field \"again[0]\" of \"Loop\")"},
    {"structs embed each other",
     [](TestSchema &s) {
       // B is unknown at this point, so type() registers it with length 0 and A becomes 0 bytes
       // long. B then sums pad[0] and A to 0 as well, so both lengths agree and the cycle is the
       // only fault.
       s.add_struct("A", {{"B", "b"}});
       s.add_struct("B", {{"int", "pad[0]"}, {"A", "a"}});
     },
     no_byte_damage, "embeds itself by value"},
};

TEST(SchemaParse, HostileBlobsAreRefused)
{
  for (const HostileCase &row : hostile_cases) {
    SCOPED_TRACE(row.name);
    TestSchema schema = sample_schema();
    row.damage_schema(schema);
    std::vector<unsigned char> blob = schema.blob();
    row.damage_bytes(blob);
    // No expected text occurs in this word, so a refusal that leaves the buffer unwritten fails
    // the search below.
    char error[256] = "untouched";
    SDNA *sdna = SDNA_from_blob(blob.data(), int(blob.size()), false, error, sizeof(error));
    EXPECT_EQ(sdna, nullptr);
    EXPECT_NE(std::string(error).find(row.expected), std::string::npos) << error;
    SDNA_free(sdna);
  }
}

TEST(SchemaParse, EmbeddingByPointerIsNoLoop)
{
  TestSchema schema = sample_schema();
  // Both fields hold pointers, so the length is 8 + 2 * 8 = 24 without needing the size of Tree
  // itself.
  schema.add_struct("Tree", {{"Tree", "*parent"}, {"Tree", "*children[2]"}});
  std::string error;
  EXPECT_NE(schema.parse(&error), nullptr) << error;
}

TEST(SchemaParse, NoErrorBufferIsFine)
{
  std::vector<unsigned char> blob = sample_schema().blob();
  blob[0] = 'X';
  EXPECT_EQ(SDNA_from_blob(blob.data(), int(blob.size()), false, nullptr, 0), nullptr);
  EXPECT_EQ(SDNA_from_blob(nullptr, 0, false, nullptr, 0), nullptr);
}

TEST(SchemaParse, RepairsGravityOfOldClothSettings)
{
  TestSchema schema = sample_schema();
  // The fourth field is stored with brackets but no name in front of them. The length comes to 32
  // bytes with mass counted as a float, and parsing has to succeed even though mass ends up as
  // void, which has length 0.
  schema.add_struct("ClothSimSettings", {{"float", "mingoal"},
                                         {"float", "Cdis"},
                                         {"float", "Cvi"},
                                         {"float", "[3]"},
                                         {"float", "mass"},
                                         {"float", "after"}});
  std::string error;
  SdnaPtr sdna = schema.parse(&error);
  ASSERT_NE(sdna, nullptr) << error;
  const short *entry = SDNA_struct_entry(sdna.get(), "ClothSimSettings");
  ASSERT_NE(entry, nullptr);
  // Field f, counted from 0, has its type at 2 + 2 * f and its name one place later. In the basic
  // order type 7 is float and 9 is void.
  EXPECT_STREQ(sdna->name_table[entry[2 + 2 * 3 + 1]], "gravity[3]");
  EXPECT_EQ(entry[2 + 2 * 4], 9) << "the fifth field is made void";
  EXPECT_EQ(entry[2 + 2 * 3], 7) << "other fields keep their types";
}

TEST(SchemaLookup, ByName)
{
  TestSchema schema = sample_schema();
  schema.add_struct("bScreen", {{"int", "winid"}, {"int", "pad"}});
  SdnaPtr sdna = schema.parse();
  ASSERT_NE(sdna, nullptr);

  EXPECT_EQ(SDNA_struct_index(sdna.get(), "Screen"), 4) << "bScreen is found as Screen";
  EXPECT_EQ(SDNA_struct_index(sdna.get(), "bScreen"), -1);
  EXPECT_EQ(SDNA_struct_index(sdna.get(), "thing"), -1) << "names are case-sensitive";
  EXPECT_EQ(SDNA_struct_index(sdna.get(), "rcti"), 2);
  // A lookup leaves its hit in last_found. The next one asks for another struct, so reusing the
  // remembered index without comparing names would wrongly give 2.
  EXPECT_EQ(sdna->last_found, 2);
  EXPECT_EQ(SDNA_struct_index(sdna.get(), "Link"), 0);
  EXPECT_EQ(SDNA_struct_entry(sdna.get(), "Missing"), nullptr);
  EXPECT_EQ(SDNA_struct_entry(sdna.get(), "Thing"), sdna->struct_table[3]);
  EXPECT_EQ(SDNA_struct_length(sdna.get(), 4), 8);
  // Five structs end at index 4, so 5 is the first index past the end.
  EXPECT_EQ(SDNA_struct_length(sdna.get(), 5), -1);
  EXPECT_EQ(SDNA_struct_length(sdna.get(), -1), -1);
}

struct OffsetCase {
  const char *name;
  const char *struct_name;
  const char *type;
  const char *field;
  int expected;
};

// The text inside the brackets is not compared, but the bracket itself has to be there, so
// name[32] finds name[24] and plain name does not. The offset of flag is 16 + 24 + 2 = 42.
const OffsetCase offset_cases[] = {
    {"array part ignored", "Thing", "char", "name[]", 16},
    {"array of other size", "Thing", "char", "name[32]", 16},
    {"plain name does not match an array", "Thing", "char", "name", -1},
    {"wrong type stops the search", "Thing", "int", "name[24]", -1},
    {"later field", "Thing", "short", "flag", 42},
    {"first field", "Thing", "Thing", "*next", 0},
    {"absent field", "Thing", "int", "missing", -1},
    {"absent struct", "Nothing", "int", "x", -1},
};

TEST(SchemaLookup, FieldOffset)
{
  SdnaPtr sdna = sample_schema().parse();
  ASSERT_NE(sdna, nullptr);
  for (const OffsetCase &row : offset_cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SDNA_field_offset(sdna.get(), row.struct_name, row.type, row.field), row.expected);
  }
}

struct ArrayCase {
  const char *name;
  int expected;
};

// Dimensions multiply, and a name without brackets counts as 1 while empty brackets give 0. 65536
// * 32768 is exactly 2^31, one more than an int can hold, hence -1.
const ArrayCase array_cases[] = {
    {"name", 1},      {"name[24]", 24}, {"mat[4][4]", 16},  {"*mats[3]", 3},
    {"(*doit)()", 1}, {"name[]", 0},    {"a[2][3][4]", 24}, {"big[65536][32768]", -1},
};

TEST(SchemaNames, ElementCount)
{
  for (const ArrayCase &row : array_cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SDNA_name_array_length(row.name), row.expected);
  }
}

TEST(SchemaNames, FieldSize)
{
  SdnaPtr sdna = sample_schema(4).parse();
  ASSERT_NE(sdna, nullptr);
  const short *thing = SDNA_struct_entry(sdna.get(), "Thing");
  ASSERT_NE(thing, nullptr);
  // With 4-byte pointers *next takes 4 bytes although its type, Thing, is 120 bytes long: the star
  // in the name decides, not the type.
  const int expected[] = {4, 4, 24, 2, 2, 64, 16, 4};
  ASSERT_EQ(thing[1], 8);
  for (int f = 0; f < 8; f++) {
    SCOPED_TRACE(sdna->name_table[thing[3 + 2 * f]]);
    // The name index is passed first and the type index second, the reverse of their order in the
    // entry.
    EXPECT_EQ(SDNA_field_size(sdna.get(), thing[3 + 2 * f], thing[2 + 2 * f]), expected[f]);
  }
  // A name index below the range and a type index one past its end both give 0.
  EXPECT_EQ(SDNA_field_size(sdna.get(), -1, 0), 0);
  EXPECT_EQ(SDNA_field_size(sdna.get(), 0, sdna->type_count), 0);
}

} // namespace
