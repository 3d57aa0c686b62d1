/*
 * Runs small schema headers, written as string literals, through parsing, catalogue building and
 * output, and compares the results with values worked out by hand. The shared path registers the
 * file names, parses the texts in order and builds the catalogue when parsing left no errors.
 * Tests of valid input first assert that there were no errors, because the catalogue they read
 * next is filled only after a clean parse. Tests of refused input search the joined error text for
 * an expected message. The last tests pass the finished catalogue on to the encoder and to the
 * generator of compile-time checks.
 */
#include "makesdna.h"

#include "SDNA.h"

#include <gtest/gtest.h>

namespace
{

// The smallest schema that builds: the catalogue requires Link as its first struct and a ListBase
// somewhere. Prepending this text makes Link struct 0 and ListBase struct 1, so the first struct a
// test adds itself has index 2, which is the index used throughout these tests.
const char listbase_header[] = "struct Link {\n"
                               "  struct Link *next, *prev;\n"
                               "};\n"
                               "struct ListBase {\n"
                               "  void *first, *last;\n"
                               "};\n";

// The name takes part in the test as well as the text: it is the prefix of error messages
// ("bad.h:3: error: ...") and the string an #include is compared with.
struct HeaderFile {
  std::string name;
  std::string text;
};

// Result of one run through generate(). After a parse error the catalogue is still
// default-constructed, so check ok() before indexing into it.
struct Generated {
  makesdna::Headers headers;
  makesdna::Catalogue catalogue;
  std::vector<std::string> errors;

  bool ok() const { return errors.empty(); }
  // Joins the errors with newlines so that one find() covers them whatever their number or order.
  // With no errors the result is an empty string, in which the searched messages are not found.
  std::string messages() const
  {
    std::string all;
    for (const std::string &message : errors) {
      all += message + "\n";
    }
    return all;
  }
};

// Parses the files in the given order, which decides the order of the structs, and then lays them
// out for pointer_size. Errors of both stages collect in the same vector; the caller tells success
// by its being empty.
Generated generate(const std::vector<HeaderFile> &files, int pointer_size = 8)
{
  Generated g;
  for (const HeaderFile &file : files) {
    // The full list of names is in place before the first parse, because parse_header() gets it to
    // judge #include lines. Registering a file just before its own parse would make the result
    // depend on file order.
    g.headers.files.push_back(file.name);
    g.headers.listed.insert(file.name);
  }
  for (const HeaderFile &file : files) {
    makesdna::parse_header(file.name, file.text, g.headers, g.errors);
  }
  // A failed parse can leave structs missing or half read, so layout is skipped. This keeps
  // follow-on layout messages out of the errors a parse test sees.
  if (g.errors.empty()) {
    makesdna::build_catalogue(g.headers, pointer_size, g.catalogue, g.errors);
  }
  return g;
}

// Puts the text under test second, as "bad.h". Its line numbers therefore start at 1, independent
// of the prepended header, and the expected messages below can name lines of the literal itself.
Generated generate_with_listbase(const std::string &text, int pointer_size = 8)
{
  return generate({{"listbase_types.h", listbase_header}, {"bad.h", text}}, pointer_size);
}

// One field for each declarator form the parser accepts: pointers sharing a declaration, a
// two-dimensional array, a pointer to pointer, a function pointer, two-word unsigned types and an
// array sized by a #define. The pad fields make the layout valid for 8-byte and 4-byte pointers
// alike, since the same text is used with both.
const char sample_header[] = "#define COUNT 3\n"
                             "struct Sample {\n"
                             "  struct Link *next, *prev;\n"
                             "  float mat[4][4];\n"
                             "  char **links;\n"
                             "  void (*doit)(struct Sample *sample, int flags);\n"
                             "  unsigned char flag[2];\n"
                             "  unsigned short us;\n"
                             "  int count[COUNT];\n"
                             "  short pad, pad1;\n"
                             "  int pad2;\n"
                             "};\n";

TEST(MakesdnaParse, DeclaratorNamesAndTypes)
{
  Generated g = generate_with_listbase(sample_header);
  ASSERT_TRUE(g.ok()) << g.messages();
  ASSERT_EQ(g.headers.structs.size(), 3u);
  const makesdna::Struct &sample = g.headers.structs[2];
  // Stored names keep the pointer stars and array sizes, with COUNT already replaced by 3, while a
  // function pointer is cut down to "(*doit)()" without its parameters. A declaration with two
  // names gives two entries, so the seven types spread over eleven fields.
  const char *names[] = {"*next", "*prev",    "mat[4][4]", "**links", "(*doit)()", "flag[2]",
                         "us",    "count[3]", "pad",       "pad1",    "pad2"};
  const char *types[] = {"Link",   "Link", "float", "char",  "void", "uchar",
                         "ushort", "int",  "short", "short", "int"};
  ASSERT_EQ(sample.fields.size(), std::size(names));
  for (size_t f = 0; f < std::size(names); f++) {
    SCOPED_TRACE(names[f]);
    EXPECT_EQ(sample.fields[f].name, names[f]);
    EXPECT_EQ(sample.fields[f].type, types[f]);
  }
  EXPECT_EQ(sample.fields[4].identifier, "doit");
  EXPECT_EQ(sample.fields[4].line, 6);
}

TEST(MakesdnaCatalogue, LaysOutForBothPointerSizes)
{
  /* Worked by hand: with 8-byte pointers next 0, prev 8, mat 16, links 80, doit 88, flag 96,
   * us 98, count 100, pad 112, pad1 114, pad2 116, length 120; with 4-byte pointers everything
   * from prev on moves by the pointers' difference. */
  const int wide[] = {0, 8, 16, 80, 88, 96, 98, 100, 112, 114, 116};
  // The two pointers before mat save 8 bytes (16 becomes 8), links saves 4 more (doit 88 becomes
  // 76) and doit another 4 (flag 96 becomes 80). From flag on the difference stays 16, down to the
  // length: 120 becomes 104.
  const int narrow[] = {0, 4, 8, 72, 76, 80, 82, 84, 96, 98, 100};
  for (int pointer_size : {8, 4}) {
    SCOPED_TRACE(pointer_size);
    Generated g = generate_with_listbase(sample_header, pointer_size);
    ASSERT_TRUE(g.ok()) << g.messages();
    const std::vector<int> &offsets = g.catalogue.layout.offsets[2];
    const int *expected = pointer_size == 8 ? wide : narrow;
    for (size_t f = 0; f < offsets.size(); f++) {
      EXPECT_EQ(offsets[f], expected[f]) << g.headers.structs[2].fields[f].name;
    }
    EXPECT_EQ(g.catalogue.layout.lengths[2], pointer_size == 8 ? 120 : 104);
    // Types 0 to 9 are the basic ones, Link is 10 and ListBase 11. ListBase holds two pointers,
    // hence 16 or 8 bytes.
    EXPECT_EQ(g.catalogue.type_lengths[11], 2 * pointer_size) << "ListBase";
  }
}

// Struct records refer to types by their index, so the order of the type table is part of the
// result. Holder takes its index when its definition is reached, before the types of its fields,
// and the forward declaration of FileData does not move it ahead of Holder.
TEST(MakesdnaCatalogue, BasicTypesFirstThenTypesInOrderOfUse)
{
  Generated g = generate_with_listbase("struct FileData;\n"
                                       "struct Holder {\n"
                                       "  struct FileData *fd;\n"
                                       "  ListBase list;\n"
                                       "};\n");
  ASSERT_TRUE(g.ok()) << g.messages();
  const std::vector<std::string> expected = {"char", "uchar",    "short",  "ushort",  "int",
                                             "long", "ulong",    "float",  "double",  "void",
                                             "Link", "ListBase", "Holder", "FileData"};
  EXPECT_EQ(g.catalogue.types, expected);
  // Holder is one 8-byte pointer plus an embedded ListBase of 16 bytes.
  EXPECT_EQ(g.catalogue.type_lengths[12], 24);
  EXPECT_EQ(g.catalogue.type_lengths[13], 0) << "a type only pointed to has no length";
  // A struct is stored as its type index, its field count and then a type and name index for each
  // field. Names 0 to 3 are *next, *prev, *first and *last, so *fd gets 4 and list gets 5: type
  // 12, 2 fields, (13, 4), (11, 5).
  const std::vector<short> holder = {12, 2, 13, 4, 11, 5};
  EXPECT_EQ(g.catalogue.structs[2], holder);
}

// One refused header: the row name shown on failure, the text parsed as bad.h, and a part of the
// message that must appear. The expected text may stop short of the full message.
struct ErrorCase {
  const char *name;
  const char *header;
  const char *expected;
};

// Each header parses as C++ but breaks a layout or naming rule. The arithmetic is in the messages:
// an int followed by an 8-byte pointer puts p at byte 4, so 4 bytes of padding are asked for, and
// a pointer plus an int is 12 bytes where alignment 8 needs 16. The double row is laid out
// correctly for 8-byte pointers and must still fail, because p then d puts d at byte 4 when
// pointers have 4 bytes.
const ErrorCase layout_errors[] = {
    {"pointer after an odd int", "struct Bad {\n  int a;\n  void *p;\n};\n",
     "bad.h:3: error: struct 'Bad': field 'p' starts at byte 4, not a multiple of its alignment "
     "8: add 4 bytes of pad fields before it (with 8-byte pointers)"},
    {"double after a pointer, wrong only with 4-byte pointers",
     "struct Bad {\n  void *p;\n  double d;\n};\n",
     "bad.h:3: error: struct 'Bad': field 'd' starts at byte 4, not a multiple of its alignment "
     "8: add 4 bytes of pad fields before it (with 4-byte pointers)"},
    {"length not a multiple of 4", "struct Bad {\n  short a;\n};\n",
     "bad.h:1: error: struct 'Bad' is 2 bytes, not a multiple of 4: add 2 bytes of pad fields "
     "at its end"},
    {"tail padding with 8-byte pointers", "struct Bad {\n  void *p;\n  int a;\n};\n",
     "bad.h:1: error: struct 'Bad' is 12 bytes, not a multiple of its alignment 8 (the compiler "
     "would add 4 bytes at its end): add pad fields (with 8-byte pointers)"},
    {"embedded struct misaligned",
     "struct Inner {\n  void *p;\n};\nstruct Bad {\n  int a;\n  struct Inner inner;\n};\n",
     "bad.h:6: error: struct 'Bad': field 'inner' starts at byte 4, not a multiple of its "
     "alignment 8"},
    {"struct embeds itself", "struct Bad {\n  int a;\n  struct Bad again;\n};\n",
     "bad.h:1: error: struct 'Bad' embeds itself by value (Bad -> Bad)"},
    {"structs embed each other",
     "struct A {\n  int x;\n  struct B b;\n};\nstruct B {\n  int y;\n  struct A a;\n};\n",
     "bad.h:1: error: struct 'A' embeds itself by value (A -> B -> A)"},
    {"by value, but no schema struct", "struct Bad {\n  struct Missing m;\n};\n",
     "bad.h:2: error: field 'm' of struct 'Bad' holds 'Missing' by value, which is no schema "
     "struct"},
    {"longer than a 16-bit length", "struct Bad {\n  char big[40000];\n};\n",
     "bad.h:2: error: struct 'Bad' grows past 32767 bytes at field 'big'"},
    {"defined twice", "struct Link {\n  struct Link *next, *prev;\n};\n",
     "bad.h:1: error: struct 'Link' is defined twice (first at listbase_types.h:1)"},
    {"named like a basic type", "struct uchar {\n  int a;\n};\n",
     "bad.h:1: error: struct 'uchar' has the name of a basic schema type"},
};

// Runs with the default 8-byte pointers, yet one row expects a message about 4-byte pointers:
// build_catalogue() has to check both sizes whichever one is requested.
TEST(MakesdnaCatalogue, RefusesLayoutErrors)
{
  for (const ErrorCase &row : layout_errors) {
    SCOPED_TRACE(row.name);
    Generated g = generate_with_listbase(row.header);
    ASSERT_FALSE(g.ok());
    EXPECT_NE(g.messages().find(row.expected), std::string::npos) << g.messages();
  }
}

TEST(MakesdnaCatalogue, ReportsEachLayoutErrorOnce)
{
  // A lone short makes 2 bytes with either pointer size, so both layout checks meet the same
  // error. It must come out as one message, not one per size.
  Generated g = generate_with_listbase("struct Bad {\n  short a;\n};\n");
  EXPECT_EQ(g.errors.size(), 1u) << g.messages();
}

TEST(MakesdnaCatalogue, NeedsLinkFirstAndListBase)
{
  // File order is struct order, so A from a.h becomes the first struct although Link and ListBase
  // are both present.
  Generated late = generate({{"a.h", "struct A {\n  int a;\n};\n"}, {"l.h", listbase_header}});
  EXPECT_NE(late.messages().find("the first schema struct must be 'Link'"), std::string::npos)
      << late.messages();

  Generated none = generate({{"l.h", "struct Link {\n  struct Link *next, *prev;\n};\n"}});
  EXPECT_NE(none.messages().find("no 'ListBase' struct"), std::string::npos) << none.messages();
}

// Declarations that are valid or near-valid C++ but lie outside the schema language. The line in a
// message is that of the offending declaration; for a comment or struct that is not closed it is
// the line where it was opened, not the end of the text.
const ErrorCase parse_errors[] = {
    {"long", "struct Bad {\n  long a;\n};\n", "bad.h:2: error: 'long' is not a schema type"},
    {"bool", "struct Bad {\n  bool b;\n};\n", "bad.h:2: error: 'bool' is not a schema type"},
    {"unsigned int", "struct Bad {\n  unsigned int u;\n};\n",
     "bad.h:2: error: 'unsigned int' is not a schema type"},
    {"short int", "struct Bad {\n  short int s;\n};\n",
     "bad.h:2: error: 'short int' is not a schema type"},
    {"const value", "struct Bad {\n  const int a;\n};\n",
     "bad.h:2: error: field 'a' is const; only pointers to const are allowed"},
    {"const after the type", "struct Bad {\n  char const *name;\n};\n",
     "bad.h:2: error: 'const' after the type is not allowed"},
    {"std type", "struct Bad {\n  std::string s;\n};\n",
     "bad.h:2: error: 'std' is not a schema type"},
    {"fixed-width type", "struct Bad {\n  int64_t x;\n};\n",
     "bad.h:2: error: 'int64_t' is not a schema type"},
    {"bit-field", "struct Bad {\n  int flag : 3;\n};\n",
     "bad.h:2: error: bit-field 'flag' is not allowed"},
    {"default value", "struct Bad {\n  int a = 0;\n};\n",
     "bad.h:2: error: field 'a' has a default value"},
    {"member function", "struct Bad {\n  int size();\n};\n",
     "bad.h:2: error: 'size' is a member function"},
    {"enum at the top level", "enum {\n  A = 1\n};\n",
     "bad.h:1: error: enums are not allowed in a schema header"},
    {"enum field", "struct Bad {\n  enum Mode mode;\n};\n",
     "bad.h:2: error: 'enum' is not allowed in a schema struct"},
    {"typedef", "typedef struct Bad {\n  int a;\n} Bad;\n",
     "bad.h:1: error: typedef is not allowed"},
    {"conditional block", "#ifdef DEBUG\nstruct Bad {\n  int a;\n};\n#endif\n",
     "bad.h:1: error: '#ifdef' is not allowed in a schema header"},
    {"comment not closed", "/* open\nstruct Bad {\n  int a;\n};\n",
     "bad.h:1: error: comment is not closed"},
    {"struct defined inside a struct",
     "struct Bad {\n  struct Inner {\n    int a;\n  } inner;\n};\n",
     "bad.h:2: error: struct 'Inner' is defined inside another struct"},
    {"include of an unlisted header", "#include \"other_types.h\"\n",
     "bad.h:1: error: includes \"other_types.h\", which is not listed in schema_headers.txt"},
    {"system include", "#include <cstdint>\n",
     "bad.h:1: error: schema headers include only other schema headers"},
    {"pragma pack", "#pragma pack(1)\n", "bad.h:1: error: '#pragma pack(1)' is not allowed"},
    {"array size expression", "#define MAX 4\nstruct Bad {\n  char name[MAX + 1];\n};\n",
     "bad.h:3: error: array size must be a single number"},
    {"array size of an unknown name", "struct Bad {\n  char name[UNKNOWN];\n};\n",
     "bad.h:2: error: array size must be a number or a #define'd number, found 'UNKNOWN'"},
    {"zero array size", "struct Bad {\n  int a[0];\n};\n",
     "bad.h:2: error: array size 0 is not positive"},
    {"union", "struct Bad {\n  union {\n    int a;\n    float b;\n  };\n};\n",
     "bad.h:2: error: 'union' is not allowed"},
    {"static member", "struct Bad {\n  static int count;\n};\n",
     "bad.h:2: error: 'static' is not allowed"},
    {"array of function pointers", "struct Bad {\n  void (*table[4])();\n};\n",
     "bad.h:2: error: arrays of function pointers are not allowed"},
    {"pointer to an array", "struct Bad {\n  float (*rows)[4];\n};\n",
     "bad.h:2: error: pointers to arrays are not allowed"},
    {"reference", "struct Bad {\n  int &r;\n};\n", "bad.h:2: error: references are not allowed"},
    {"void by value", "struct Bad {\n  void nothing;\n};\n",
     "bad.h:2: error: field 'nothing' has type void"},
    {"struct not closed", "struct Bad {\n  int a;\n", "bad.h:1: error: struct 'Bad' is not closed"},
    {"inheritance", "struct Bad : Link {\n  int a;\n};\n",
     "bad.h:1: error: struct 'Bad' derives from another"},
    {"variable after the definition", "struct Bad {\n  int a;\n} bad;\n",
     "bad.h:3: error: expected ';' after the definition of struct 'Bad'"},
    {"function at the top level", "int helper(void);\n", "bad.h:1: error: cannot parse 'int' here"},
    {"no fields", "struct Bad {\n};\n", "bad.h:1: error: struct 'Bad' has no fields"},
};

// A row passes when its message is found among the errors, so further messages for the same header
// do not fail it.
TEST(MakesdnaParse, RefusesWhatTheSchemaRulesForbid)
{
  for (const ErrorCase &row : parse_errors) {
    SCOPED_TRACE(row.name);
    Generated g = generate_with_listbase(row.header);
    ASSERT_FALSE(g.ok());
    EXPECT_NE(g.messages().find(row.expected), std::string::npos) << g.messages();
  }
}

// The counterpart of the refusals above: preprocessor lines, comments, forward declarations and
// static_asserts that must be passed over without becoming fields or errors. The last two asserts
// put a brace, semicolons and an apostrophe inside string literals, where they must not end the
// statement early or open a character constant.
TEST(MakesdnaParse, SkipsWhatHeadersHold)
{
  Generated g = generate_with_listbase(
      "/* A header as they are written. */\n"
      "#pragma once\n"
      "\n"
      "#include \"listbase_types.h\"\n"
      "\n"
      "struct FileData; // runtime only\n"
      "\n"
      "#define FLAG_A 0x01 /* a flag */\n"
      "#define ID_CODE(a, b) \\\n"
      "  ((short)(((b) << 8) | (a)))\n"
      "#define NAME_LEN (24)\n"
      "\n"
      "struct Sample {\n"
      "  ListBase list; /* embedded */\n"
      "  char name[NAME_LEN];\n"
      "  struct FileData *fd;\n"
      "  const char *label; /* constant text */\n"
      "  static_assert(NAME_LEN % 4 == 0, \"names stay aligned\");\n"
      "};\n"
      "\n"
      "static_assert(sizeof(Sample) == 56, \"Sample; has } and ; in a string\");\n"
      "static_assert(sizeof(Sample) % 8 == 0, \"it's a multiple of 8\");\n");
  ASSERT_TRUE(g.ok()) << g.messages();
  ASSERT_EQ(g.headers.structs.size(), 3u);
  const makesdna::Struct &sample = g.headers.structs[2];
  // list, name, fd and label; the static_assert inside the struct adds no field.
  ASSERT_EQ(sample.fields.size(), 4u);
  EXPECT_EQ(sample.fields[1].name, "name[24]");
  EXPECT_EQ(sample.fields[2].line, 16);
  EXPECT_EQ(sample.fields[3].type, "char") << "const is not part of the stored type";
  EXPECT_EQ(sample.fields[3].name, "*label");
  // list 16, name 24, fd 8 and label 8 bytes.
  EXPECT_EQ(g.catalogue.layout.lengths[2], 56);
}

/* The minimal schema, byte by byte in the stored format. */
TEST(MakesdnaEmit, BlobFollowsTheStoredFormat)
{
  Generated g = generate({{"listbase_types.h", listbase_header}});
  ASSERT_TRUE(g.ok()) << g.messages();
  const std::vector<unsigned char> blob = makesdna::encode_blob(g.catalogue, false);

  // The strings are built with explicit lengths because they contain zero bytes; from a plain
  // literal std::string would stop at the first one. Here the 8 tag letters are followed by the
  // name count 4 as a little-endian 32-bit number.
  std::string expected("SDNANAME\x04\0\0\0", 12);
  // The four names take 25 bytes with their terminators, and 3 zero bytes bring them to 28, so the
  // TYPE tag starts at a multiple of 4.
  expected += std::string("*next\0*prev\0*first\0*last\0", 25) + std::string(3, '\0');
  expected += std::string("TYPE\x0c\0\0\0", 8);
  expected += std::string("char\0uchar\0short\0ushort\0int\0long\0ulong\0float\0double\0void\0"
                          "Link\0ListBase\0",
                          71) +
              std::string(1, '\0');
  expected += "TLEN";
  // Twelve 16-bit lengths in the order of the type table, with no count of their own: 1, 1, 2, 2,
  // 4, 4, 4, 4, 8, 0, 16, 16. The 0 belongs to void.
  const unsigned char lengths[] = {1, 0, 1, 0, 2, 0, 2, 0, 4,  0, 4,  0,
                                   4, 0, 4, 0, 8, 0, 0, 0, 16, 0, 16, 0};
  expected.append(reinterpret_cast<const char *>(lengths), sizeof(lengths));
  expected += std::string("STRC\x02\0\0\0", 8);
  // Link is type 10 with 2 fields, both of type 10 and named 0 and 1. ListBase is type 11 with 2
  // fields of type 9 (void), named 2 and 3.
  const unsigned char structs[] = {10, 0, 2, 0, 10, 0, 0, 0, 10, 0, 1, 0,
                                   11, 0, 2, 0, 9,  0, 2, 0, 9,  0, 3, 0};
  expected.append(reinterpret_cast<const char *>(structs), sizeof(structs));
  // 12 + 28 for names, 8 + 72 for types, 4 + 24 for lengths and 8 + 24 for structs. Checking the
  // sum first separates a mistake in the expected bytes from one in the encoder.
  ASSERT_EQ(expected.size(), 180u);
  EXPECT_EQ(std::string(blob.begin(), blob.end()), expected);
}

// Feeds the encoder's output to the reader, so the two must agree on the format in both byte
// orders.
TEST(MakesdnaEmit, BlobParsesInEitherByteOrder)
{
  for (bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
    Generated g = generate_with_listbase(sample_header, 4);
    ASSERT_TRUE(g.ok()) << g.messages();
    const std::vector<unsigned char> blob = makesdna::encode_blob(g.catalogue, big_endian);
    char error[256];
    SDNA *sdna = SDNA_from_blob(blob.data(), int(blob.size()), big_endian, error, sizeof(error));
    ASSERT_NE(sdna, nullptr) << error;
    // The blob has no entry for the pointer size, so the reader has to work it out from the stored
    // lengths.
    EXPECT_EQ(sdna->pointer_size, 4);
    EXPECT_EQ(SDNA_struct_length(sdna, SDNA_struct_index(sdna, "Sample")), 104);
    // The lookup gives the array name with empty brackets while the schema stores "count[3]". The
    // offsets 84 and 76 are those of the 4-byte layout tested above.
    EXPECT_EQ(SDNA_field_offset(sdna, "Sample", "int", "count[]"), 84);
    EXPECT_EQ(SDNA_field_offset(sdna, "Sample", "void", "(*doit)()"), 76);
    SDNA_free(sdna);
  }
}

// The generated source makes the compiler compare its own sizes and offsets with the catalogue.
// The searches stop after the number, so the wording of the assert messages can change freely.
TEST(MakesdnaEmit, ChecksHoldTheCompilerToTheSchema)
{
  Generated g = generate({{"listbase_types.h", listbase_header}});
  ASSERT_TRUE(g.ok()) << g.messages();
  const std::string checks = makesdna::checks_source(g.headers, g.catalogue, 8, false);
  EXPECT_NE(checks.find("#include \"listbase_types.h\""), std::string::npos);
  EXPECT_NE(checks.find("static_assert(sizeof(void *) == 8"), std::string::npos);
  EXPECT_NE(checks.find("static_assert(sizeof(ListBase) == 16"), std::string::npos);
  EXPECT_NE(checks.find("static_assert(offsetof(Link, prev) == 8"), std::string::npos);
}

} // namespace
