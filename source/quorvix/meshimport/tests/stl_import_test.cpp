/*
 * Exercises the STL import with small files written on the spot, from the decision whether a file
 * is foreign at all to the mesh that results. Builder functions turn lists of nine-float triangles
 * into binary or text STL, which the tests pass to QKE_read_foreign_file or straight to
 * stl_read_ascii and stl_read_binary. Results are read back from the global object list and from
 * captured console text. Objects pile up in that list during a test, so tests that build several
 * meshes look at the last object.
 */
#include "import_fixture.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

namespace
{

using Triangle = std::array<float, 9>;

// The count is separate from the triangles so that a test can write a header that disagrees with
// the data. The file is 80 header bytes, 4 count bytes and 50 bytes for each triangle, so one
// triangle makes 134 bytes.
std::string binary_stl(const std::vector<Triangle> &triangles, uint32_t count)
{
  std::string bytes(80, ' ');
  // The count goes out lowest byte first whatever the host's byte order: 3 becomes 03 00 00 00.
  for (int i = 0; i < 4; i++) {
    bytes.push_back(char((count >> (8 * i)) & 0xff));
  }
  for (const Triangle &t : triangles) {
    // The stored facet normal is left zero, so the normals that the tests expect have to come from
    // the corners.
    bytes.append(12, '\0');
    bytes.append(reinterpret_cast<const char *>(t.data()), sizeof(float) * 9);
    bytes.append(2, '\0');
  }
  return bytes;
}

std::string binary_stl(const std::vector<Triangle> &triangles)
{
  return binary_stl(triangles, uint32_t(triangles.size()));
}

// Writes exactly seven lines, a number that the line counts in TextFailuresNameTheLine depend on.
// %g keeps six significant digits, enough for the small whole numbers used here.
std::string text_facet(const Triangle &t)
{
  char buffer[512];
  std::snprintf(buffer, sizeof(buffer),
                "  facet normal 0 0 1\n    outer loop\n      vertex %g %g %g\n"
                "      vertex %g %g %g\n      vertex %g %g %g\n    endloop\n  endfacet\n",
                double(t[0]), double(t[1]), double(t[2]), double(t[3]), double(t[4]), double(t[5]),
                double(t[6]), double(t[7]), double(t[8]));
  return buffer;
}

std::string text_stl(const std::vector<Triangle> &triangles)
{
  std::string text = "solid test\n";
  for (const Triangle &t : triangles) {
    text += text_facet(t);
  }
  return text + "endsolid test\n";
}

// The two triangles share the corners (0,0,0) and (1,0,0) but face different ways, so a test can
// tell them apart and see whether shared corners were merged.
const Triangle up = {0, 0, 0, 1, 0, 0, 0, 1, 0};   /* normal +z */
const Triangle side = {0, 0, 0, 0, 0, 1, 1, 0, 0}; /* normal +y */

} // namespace

TEST_F(ImportTest, DetectionLeavesDocumentsAndFoldersAlone)
{
  const std::string gz_path = dir + "/doc.bin";
  gzFile gz = gzopen(gz_path.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  // The 28 bytes are the whole text without its closing null. The document mark can be seen only
  // after decompression.
  gzwrite(gz, "QUOR-v250 rest of a document", 28);
  gzclose(gz);

  struct Case {
    std::string path;
    int result;
  };
  // Neither name nor content is enough alone: "image.stl" has the name but foreign content,
  // "notes.txt" starts with "solid" but has the wrong name, and "any.QUORV.GZ" is left alone
  // although it holds valid STL text. A path that does not exist gives -1, while a folder gives 0.
  const Case cases[] = {
      {dir + "/", 0},
      {dir + "\\", 0},
      {gz_path, 0},
      {write_file("plain.quorv", "QUOR-v250"), 0},
      {write_file("any.QUORV.GZ", text_stl({up})), 0},
      {write_file("image.stl", "FORM0000ILBM"), 0},
      {write_file("binary.iv", "#Inventor V1.0 binary\n"), 0},
      {write_file("notes.txt", "solid but not an stl name\n"), 0},
      {dir + "/missing.stl", -1},
      {dir, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(QKE_read_foreign_file(nullptr, c.path.c_str()), c.result) << c.path;
  }
  EXPECT_EQ(object_count(), 0);

  /* A pipe nobody writes to held the detection at its open (and each open after it), a device
   * read on: both are left to the document reader, which says why they are no documents. Run
   * in a child that an alarm ends, so that a wait fails the test instead of holding it. */
  const std::string pipe = dir + "/pipe.stl";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string &odd : {pipe, std::string("/dev/zero")}) {
    SCOPED_TRACE(odd);
    // Empties the output buffers before the fork, so the child does not inherit pending text that
    // could be printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // If the read blocks or never ends, SIGALRM kills the child after ten seconds; WIFEXITED is
      // then false and the parent's check fails.
      alarm(10);
      // _exit leaves without running the exit handlers and static destructors the child inherited
      // from the test program.
      _exit(QKE_read_foreign_file(nullptr, odd.c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

TEST_F(ImportTest, InventorAndVrmlGoToTheirReader)
{
  /* Headers alone: the reader runs and finds nothing to build. */
  const std::string iv = write_file("a.iv", "#Inventor V1.0 ascii\n");
  const std::string wrl = write_file("b.wrl", "#VRML V1.0 ascii\n");
  // 1 says that a reader took the file, even though nothing is built. The binary Inventor header
  // in the detection test gives 0 instead.
  EXPECT_EQ(QKE_read_foreign_file(nullptr, iv.c_str()), 1);
  EXPECT_EQ(QKE_read_foreign_file(nullptr, wrl.c_str()), 1);
  EXPECT_EQ(object_count(), 0);
}

TEST_F(ImportTest, StlTests)
{
  struct NameCase {
    const char *name;
    int result;
  };
  // The last three letters decide, in either case and with no dot needed: "meshstl" and plain
  // "stl" pass. "tl" is too short, and "a.stla" has the letters but not at its end.
  for (const NameCase &c : std::initializer_list<NameCase>{{"a.stl", 1},
                                                           {"A.STL", 1},
                                                           {"a.StL", 1},
                                                           {"meshstl", 1},
                                                           {"stl", 1},
                                                           {"tl", 0},
                                                           {"a.stla", 0},
                                                           {"a.st", 0}}) {
    EXPECT_EQ(stl_name_has_extension(c.name), c.result) << c.name;
  }

  std::string high = text_stl({up});
  // Index 20 is the "o" of "normal" in the second line, so the start of the file still looks like
  // text and a single byte above 127 has to turn the answer.
  high[20] = char(0x80);
  struct TextCase {
    std::string content;
    int result;
  };
  // The first word counts in all lower or all upper case; the mixed "Solid" is refused. An empty
  // file is not text either.
  const TextCase cases[] = {
      {text_stl({up}), 1},
      {"SOLID X\nENDSOLID\n", 1},
      {high, 0},
      {"Solid x\nendsolid\n", 0},
      {"", 0},
      {binary_stl({up}), 0},
  };
  int i = 0;
  for (const TextCase &c : cases) {
    const std::string path = write_file(std::to_string(i++) + ".STL", c.content);
    EXPECT_EQ(stl_file_is_ascii(path.c_str()), c.result) << c.content.substr(0, 20);
  }
  // A file that cannot be opened reads as "not text", with no separate error value.
  EXPECT_EQ(stl_file_is_ascii((dir + "/missing.stl").c_str()), 0);
}

TEST_F(ImportTest, BinaryTrianglesGetVerticesOfTheirOwn)
{
  const std::string path = write_file("two.stl", binary_stl({up, side}));
  EXPECT_EQ(QKE_read_foreign_file(nullptr, path.c_str()), 1);
  ASSERT_EQ(object_count(), 1);
  Mesh *me = first_mesh();
  ASSERT_NE(me, nullptr);
  // Six vertices although two corners coincide: corners are not merged between triangles.
  ASSERT_EQ(me->totvert, 6);
  ASSERT_EQ(me->totface, 2);
  // The second face starts at vertex 3, right after the three of the first. The fourth index stays
  // 0 for a triangle.
  const int expected_faces[2][4] = {{0, 1, 2, 0}, {3, 4, 5, 0}};
  for (int f = 0; f < 2; f++) {
    const MFace &face = me->mface[f];
    EXPECT_EQ(face.v1, expected_faces[f][0]);
    EXPECT_EQ(face.v2, expected_faces[f][1]);
    EXPECT_EQ(face.v3, expected_faces[f][2]);
    EXPECT_EQ(face.v4, expected_faces[f][3]);
    EXPECT_EQ(face.edcode, 3);
  }
  // c runs through the nine floats of a triangle: c / 3 is the corner and c % 3 the axis, so c = 5
  // is the z of corner 1.
  for (int c = 0; c < 9; c++) {
    EXPECT_EQ(me->mvert[c / 3].co[c % 3], up[size_t(c)]);
    EXPECT_EQ(me->mvert[3 + c / 3].co[c % 3], side[size_t(c)]);
  }
  for (int v = 0; v < 3; v++) {
    EXPECT_EQ(me->mvert[v].no[0], 0);
    EXPECT_EQ(me->mvert[v].no[1], 0);
    // 32767 is the largest short and stands for a component of 1.0.
    EXPECT_EQ(me->mvert[v].no[2], 32767);
    EXPECT_EQ(me->mvert[3 + v].no[1], 32767);
  }
  // Three edges for each triangle and none shared, since the triangles have no vertex in common.
  EXPECT_EQ(me->totedge, 6);
}

TEST_F(ImportTest, BinaryCountIsCheckedAgainstTheFile)
{
  // Header and a count of zero, 84 bytes: a valid file that is taken without building an object.
  const std::string empty = write_file("empty.stl", binary_stl({}));
  EXPECT_EQ(QKE_read_foreign_file(nullptr, empty.c_str()), 1);
  EXPECT_EQ(object_count(), 0);

  struct Case {
    const char *name;
    std::string bytes;
    const char *report;
  };
  // The size needed is 84 + 50 * count: 3 triangles give 234 bytes where the file has 134. The
  // largest count gives 214748364834, which does not fit 32 bits, so the sum has to be done in a
  // wider type. The last file stops after two of the four count bytes.
  const Case cases[] = {
      {"short.stl", binary_stl({up}, 3), "3 triangles need 234 bytes"},
      {"huge.stl", binary_stl({up}, 0xffffffffu), "4294967295 triangles need 214748364834 bytes"},
      {"nocount.stl", std::string(82, ' '), "Failed reading file: premature end of file."},
  };
  for (const Case &c : cases) {
    const std::string path = write_file(c.name, c.bytes);
    const std::string console = console_of([&] { stl_read_binary(nullptr, path.c_str()); });
    EXPECT_NE(console.find(c.report), std::string::npos) << console;
    EXPECT_NE(console.find("Error: "), std::string::npos) << console;
  }
  EXPECT_EQ(object_count(), 0);

  // Calls the reader directly, because QKE_read_foreign_file already answers -1 for a missing
  // file.
  const std::string console =
      console_of([&] { stl_read_binary(nullptr, (dir + "/missing.stl").c_str()); });
  EXPECT_NE(console.find("Can't read file: No such file or directory."), std::string::npos);
}

TEST_F(ImportTest, TextFacetsBecomeOneMesh)
{
  std::string text = text_stl({up, side});
  for (char &c : text) {
    // The cast matters because toupper is undefined for negative values other than EOF, which a
    // plain char can hold.
    c = char(std::toupper(static_cast<unsigned char>(c)));
  }
  const std::string path = write_file("UPPER.STL", text);
  EXPECT_EQ(QKE_read_foreign_file(nullptr, path.c_str()), 1);
  ASSERT_EQ(object_count(), 1);
  Mesh *me = first_mesh();
  ASSERT_EQ(me->totvert, 6);
  ASSERT_EQ(me->totface, 2);
  EXPECT_EQ(me->mface[1].v1, 3);
  EXPECT_EQ(me->mface[1].v3, 5);
  // Vertices 3 to 5 belong to the second facet: vertex 5 is (1,0,0) and vertex 4 is (0,0,1). The
  // first triangle has 0 in the same places, so facets in the wrong order would fail here.
  EXPECT_EQ(me->mvert[5].co[0], 1.0f);
  EXPECT_EQ(me->mvert[4].co[2], 1.0f);
  EXPECT_EQ(me->mvert[0].no[2], 32767);
}

TEST_F(ImportTest, TextRoomBoundary)
{
  for (int n : {10000, 10001}) {
    std::vector<Triangle> triangles(size_t(n), up);
    // Only the last triangle differs: its final corner has x = 1 where the others have 0, so a
    // lost or overwritten last facet is noticed.
    triangles.back() = side;
    const std::string path = write_file("many.stl", text_stl(triangles));
    stl_read_ascii(nullptr, path.c_str());
    // The second round still has the first round's object in the list, so the new mesh is taken
    // from the end.
    Object *ob = static_cast<Object *>(QKE_globals.main->objects.last);
    ASSERT_NE(ob, nullptr);
    Mesh *me = static_cast<Mesh *>(ob->data);
    EXPECT_EQ(me->totface, n);
    EXPECT_EQ(me->mvert[3 * n - 1].co[0], 1.0f);
  }
}

/* Lines longer than any first guess at a buffer (padding, a long solid name, numbers written
 * with many digits) are read whole rather than split into lines that fail. */
TEST_F(ImportTest, TextLinesOfAnyLengthReadWhole)
{
  for (size_t pad : {size_t(2040), size_t(2047), size_t(5000), size_t(70000)}) {
    SCOPED_TRACE(pad);
    const std::string spaces(pad, ' ');
    // The padding goes into the solid name, behind the normal, in front of a number and into the
    // digits of one. The extra zeros after "1.0" do not change its value, so the facet must still
    // come out as the plain triangle.
    const std::string text = "solid " + std::string(pad, 'n') + "\n" +
                             "facet normal 0 0 1" + spaces + "\n" + "outer loop\n" +
                             "vertex 0 0 0\n" + "vertex " + spaces + "1 0 0\n" +
                             "vertex 0 1.0" + std::string(pad, '0') + " 0\n" + "endloop\n" +
                             "endfacet\n" + "endsolid\n";
    const std::string path = write_file("long.stl", text);
    const std::string console = console_of([&] { stl_read_ascii(nullptr, path.c_str()); });
    // An empty console proves that no piece of a long line was taken for a line of its own and
    // reported.
    EXPECT_EQ(console, "");
    Object *ob = static_cast<Object *>(QKE_globals.main->objects.last);
    ASSERT_NE(ob, nullptr);
    Mesh *me = static_cast<Mesh *>(ob->data);
    ASSERT_EQ(me->totface, 1);
    EXPECT_EQ(me->mvert[1].co[0], 1.0f);
    EXPECT_EQ(me->mvert[2].co[1], 1.0f);
  }
}

TEST_F(ImportTest, TextFailuresNameTheLine)
{
  const std::string facet = text_facet(up);
  struct Case {
    const char *what;
    std::string text;
    const char *report;
  };
  // Lines count from 1, and the number is that of the line that failed. Both words of the normal
  // line must be there in order, but its numbers may be missing: the later cases get past a bare
  // "facet normal". A vertex line with two numbers fails.
  const Case cases[] = {
      /* 1 + 7 lines, no "endsolid": line 9 cannot be read. */
      {"no endsolid", "solid x\n" + facet, "Line 9: Can't read line!"},
      {"empty", "", "Line 1: Can't read line!"},
      {"header only", "solid x\n", "Line 2: Can't read line!"},
      {"mixed case", "solid x\nFacet Normal 0 0 1\n", "Line 2: Bad normal line!"},
      {"no normal", "solid x\nfacet\n", "Line 2: Bad normal line!"},
      {"normal before facet", "solid x\nnormal facet\n", "Line 2: Bad normal line!"},
      {"outer", "solid x\nfacet normal\nouter\n", "Line 3: Bad outer loop!"},
      {"two numbers", "solid x\nfacet normal\nouter loop\nvertex 1 2\n", "Line 4: Bad vertex!"},
      {"no vertex", "solid x\nfacet normal\nouter loop\nvertex 1 2 3\nvert 1 2 3\n",
       "Line 5: Bad vertex!"},
      {"endloop",
       "solid x\nfacet normal\nouter loop\nvertex 1 2 3\nvertex 1 2 3\nvertex 1 2 3\nend\n",
       "Line 7: Bad endloop!"},
      {"endfacet",
       "solid x\nfacet normal\nouter loop\nvertex 1 2 3\nvertex 1 2 3\nvertex 1 2 3\nendloop\n"
       "endloop\n",
       "Line 8: Bad endfacet!"},
  };
  for (const Case &c : cases) {
    const std::string path = write_file("bad.stl", c.text);
    const std::string console = console_of([&] { stl_read_ascii(nullptr, path.c_str()); });
    EXPECT_NE(console.find(c.report), std::string::npos) << c.what << ": " << console;
  }
  // No failure leaves an object behind, not even "no endsolid", where a complete facet came before
  // the error.
  EXPECT_EQ(object_count(), 0);
}

TEST_F(ImportTest, VertexNormalsFoldInFaceOrder)
{
  short no[3] = {0, 0, 0};
  const short first[3] = {0, 0, 32767};
  const short second[3] = {0, 32767, 0};
  import_mix_vertex_normal(no, first);
  // The expected values fit a zero normal that takes the first one whole, then keeps two thirds
  // and adds one third of the next: 32767 * 2 / 3 = 21844 and 32767 / 3 = 10922, fractions
  // dropped. The order counts, as swapping the two normals would swap the results.
  import_mix_vertex_normal(no, second);
  EXPECT_EQ(no[0], 0);
  EXPECT_EQ(no[1], 10922);
  EXPECT_EQ(no[2], 21844);

  /* Coordinates that are not finite give a zero normal. */
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::string path = write_file(
      "nan.stl", binary_stl({{0, 0, 0, 1, 0, 0, 0, nan, 0}, {0, 0, 0, inf, 0, 0, 0, 1, 0}}));
  stl_read_binary(nullptr, path.c_str());
  Mesh *me = first_mesh();
  ASSERT_NE(me, nullptr);
  // Bad coordinates do not reject the file: both triangles are kept, and just their normals become
  // zero.
  ASSERT_EQ(me->totvert, 6);
  for (int v = 0; v < 6; v++) {
    EXPECT_EQ(me->mvert[v].no[0], 0);
    EXPECT_EQ(me->mvert[v].no[1], 0);
    EXPECT_EQ(me->mvert[v].no[2], 0);
  }

  const short negative[3] = {-32767, 0, 0};
  short mixed[3] = {0, 0, 1};
  import_mix_vertex_normal(mixed, negative);
  // Fractions are cut towards zero for negative values as well: -32767 / 3 gives -10922, not
  // -10923, and two thirds of 1 gives 0.
  EXPECT_EQ(mixed[0], -10922);
  EXPECT_EQ(mixed[2], 0);
}

/* Text coordinates read exactly as strtof reads them, whether the fast path or the full parser
 * takes them. */
TEST_F(ImportTest, TextCoordinatesMatchStrtof)
{
  // Picked for edge cases: 16777217 is 2^24 + 1 and has no exact float, 1e-45 rounds to the
  // smallest subnormal, "-0" must keep its sign, and others use hexadecimal, a bare point, leading
  // zeros in the exponent or a trailing tab.
  const char *numbers[] = {"-1.750000e+02", "0.1",        "3.4028235e38", "1e-45",    "16777217",
                           "16777216",      "1.5E3",      "+2",           "0x1p3",    "-0",
                           "123456.789",    "7.",         ".5",           "1e10",     "1e-10",
                           "9999999e-10",   "0.00000001", "1.17549435e-38", "2e+0005", "-7.25e-3",
                           "100000000000000000000", "4.2\t"};
  const int n = int(sizeof(numbers) / sizeof(numbers[0]));
  std::string text = "solid numbers\n";
  for (int i = 0; i < n; i += 3) {
    text += "  facet normal 0 0 1\n    outer loop\n";
    for (int k = 0; k < 3; k++) {
      // A facet needs three vertices but there are 22 numbers, so the eighth facet repeats the
      // last one: i = 21 with k = 1 and 2 is held at index 21.
      const char *value = numbers[std::min(i + k, n - 1)];
      text += std::string("      vertex ") + value + " " + value + " " + value + "\n";
    }
    text += "    endloop\n  endfacet\n";
  }
  text += "endsolid numbers\n";
  const std::string path = write_file("numbers.stl", text);
  const std::string console = console_of([&] { stl_read_ascii(nullptr, path.c_str()); });
  ASSERT_EQ(console, "");
  Mesh *me = first_mesh();
  ASSERT_NE(me, nullptr);
  for (int v = 0; v < me->totvert; v++) {
    // The same limit as in the writing loop, so vertices 22 and 23 are compared with the last
    // number again.
    const char *value = numbers[std::min(v, n - 1)];
    SCOPED_TRACE(value);
    const float expected = std::strtof(value, nullptr);
    for (int c = 0; c < 3; c++) {
      uint32_t got_bits, expected_bits;
      // Comparing bits is stricter than ==, which would accept 0 for -0. memcpy reads them without
      // breaking the aliasing rules.
      std::memcpy(&got_bits, &me->mvert[v].co[c], 4);
      std::memcpy(&expected_bits, &expected, 4);
      EXPECT_EQ(got_bits, expected_bits);
    }
  }
}
