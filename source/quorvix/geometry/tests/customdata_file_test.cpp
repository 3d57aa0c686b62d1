/*
 * Checks reading and writing of layer files through CDataFile, down to the exact bytes on disk.
 * Files for the reading tests are composed by hand from a FileSpec, so the reader is not tested
 * against its own writer. A file is a 20-byte header, a header for its kind, a table of 88-byte
 * records and then the data of the layers in record order. Writing has a fixed order: add the
 * records, open, write each layer, close. Until the close succeeds the new bytes sit in a side
 * file named after the target with "@" added, and the target is untouched.
 */
#include "QKE_customdata_file.h"

#include "tempdir.h"

#include "QVI_fileops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

/* Builds layer files byte by byte in either byte order, as another writer would. */
struct FileBuilder {
  bool big_endian;
  std::vector<unsigned char> bytes;

  // Takes the byte to store down to the lowest place and lets the cast drop the rest. The value 88
  // becomes 88, 0, 0, 0 in little-endian order and 0, 0, 0, 88 in big-endian order.
  void u32(uint32_t v)
  {
    for (int i = 0; i < 4; i++) {
      const int shift = big_endian ? 8 * (3 - i) : 8 * i;
      bytes.push_back(static_cast<unsigned char>(v >> shift));
    }
  }
  void u64(uint64_t v)
  {
    for (int i = 0; i < 8; i++) {
      const int shift = big_endian ? 8 * (7 - i) : 8 * i;
      bytes.push_back(static_cast<unsigned char>(v >> shift));
    }
  }
  void f32(float f)
  {
    uint32_t v;
    // Copies the bit pattern, so that a float goes through the same byte ordering as an integer.
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  // Copies exactly n bytes without byte swapping, zeros included, so the text must have at least n
  // bytes behind it.
  void raw(const char *text, size_t n)
  {
    for (size_t i = 0; i < n; i++) {
      bytes.push_back(static_cast<unsigned char>(text[i]));
    }
  }
  void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

/* A mesh-kind file with one layer (type 19, "disps") of two floats, 1.5 and -2; each field can
 * be spoiled. */
struct FileSpec {
  // The defaults describe a readable little-endian file of 20 + 4 + 88 + 8 = 120 bytes.
  bool big_endian = false;
  const char *magic = "QCDF";
  int version = 0;
  int header_size = 20;
  int kind = CDF_TYPE_MESH;
  int kind_size = 4;
  int totlayer = 1;
  int datatype = CDF_DATA_FLOAT;
  int record_size = 88;
  uint64_t datasize = 8;
  size_t cut = 0; /* bytes taken off the end */
};

// Size and count fields are written as the spec claims them, while padding is added only when a
// size is larger than normal. A header size of 8 therefore still comes with a full 20-byte header,
// and the reader has to notice the wrong claim.
std::vector<unsigned char> build_file(const FileSpec &spec)
{
  FileBuilder b{spec.big_endian, {}};
  b.raw(spec.magic, 4);
  // The byte order is a single byte, so it can be read before the order of the other numbers is
  // known.
  b.bytes.push_back(spec.big_endian ? CDF_ENDIAN_BIG : CDF_ENDIAN_LITTLE);
  b.bytes.push_back(static_cast<unsigned char>(spec.version));
  // Fills the header to 8 bytes; the three numbers after it bring it to 20.
  b.zeros(2);
  b.u32(uint32_t(spec.header_size));
  b.u32(uint32_t(spec.kind));
  b.u32(uint32_t(spec.totlayer));
  if (spec.header_size > 20) {
    b.zeros(size_t(spec.header_size - 20));
  }
  if (spec.kind == CDF_TYPE_IMAGE) {
    // An image header has four numbers and begins, like the mesh one, with its own size: 4 * 4 =
    // 16 bytes.
    b.u32(16);
    b.u32(4);
    b.u32(4);
    b.u32(64);
  } else {
    b.u32(uint32_t(spec.kind_size));
    if (spec.kind_size > 4) {
      b.zeros(size_t(spec.kind_size - 4));
    }
  }
  // The record adds up to 88 bytes: 4 + 4 + 8 + 4 for the numbers, 64 for the name and 4 of
  // padding.
  b.u32(uint32_t(spec.record_size));
  b.u32(uint32_t(spec.datatype));
  b.u64(spec.datasize);
  b.u32(19);
  // The rest of the array is zero, so the full 64 bytes can be written as the name field.
  char name[64] = "disps";
  b.raw(name, sizeof(name));
  b.zeros(4);
  if (spec.record_size > 88) {
    b.zeros(size_t(spec.record_size - 88));
  }
  // Both floats are written whatever datasize claims, so a spoiled datasize disagrees with the
  // real length of the file.
  b.f32(1.5f);
  b.f32(-2.0f);
  // The cut must not exceed the bytes built so far, or the unsigned subtraction would wrap.
  b.bytes.resize(b.bytes.size() - spec.cut);
  return b.bytes;
}

struct FileFixture : testing::Test {
  TempDir dir;
  CDataFile *cdf = nullptr;

  void SetUp() override
  {
    ASSERT_FALSE(dir.path.empty());
    cdf = CDataFile_create(CDF_TYPE_MESH);
    ASSERT_NE(cdf, nullptr);
  }
  // One test releases the handle itself and sets it to null, so this can be called with a null
  // pointer.
  void TearDown() override { CDataFile_release(cdf); }

  // True only if opening, finding the layer, seeking and reading 8 bytes all succeed, so a spoiled
  // file may be refused at any of these steps. The handle is left as it is, and a caller that
  // loops must close it before the next spec.
  bool read_spec(const FileSpec &spec, float values[2])
  {
    const std::string path = dir.file("layers.qcdf");
    write_bytes(path, build_file(spec));
    if (!CDataFile_open_read(cdf, path.c_str())) {
      return false;
    }
    CDataFileLayer *layer = CDataFile_find_layer(cdf, 19, "disps");
    return layer && CDataFile_seek_layer(cdf, layer) &&
           CDataFile_read_data(cdf, 2 * sizeof(float), values);
  }
};

TEST_F(FileFixture, ReadsEitherByteOrder)
{
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian writer" : "little-endian writer");
    FileSpec spec;
    spec.big_endian = big;
    float values[2] = {};
    ASSERT_TRUE(read_spec(spec, values));
    EXPECT_EQ(values[0], 1.5f);
    EXPECT_EQ(values[1], -2.0f);
    // The numbers are swapped while reading and the header is marked to match, so this value holds
    // on a little-endian machine.
    EXPECT_EQ(cdf->header.endian, CDF_ENDIAN_LITTLE); /* our own order after reading */
    EXPECT_EQ(cdf->layer[0].datasize, 8u);
    EXPECT_EQ(cdf->btype.mesh.structbytes, 4);
    CDataFile_close_read(cdf);
  }
}

struct SpoiledCase {
  const char *name;
  FileSpec spec;
  bool readable;
};

// Takes a plain function pointer, to which a lambda without captures converts; each table row can
// then state just the field it changes.
FileSpec spoiled(void (*change)(FileSpec &))
{
  FileSpec spec;
  change(spec);
  return spec;
}

// The cuts are counted from the end of the 120-byte file. Taking off 8 + 88 + 4 + 10 leaves 10
// bytes, half a header; 8 + 40 leaves 48 bytes of the 88-byte record; 4 leaves one float of two.
// The largest 64-bit data size, added to the data offset 112, would wrap to 111 and pass a plain
// comparison with the file length.
const SpoiledCase spoiled_cases[] = {
    {"intact", FileSpec{}, true},
    {"longer header of a newer writer", spoiled([](FileSpec &s) { s.header_size = 24; }), true},
    {"longer records of a newer writer", spoiled([](FileSpec &s) { s.record_size = 96; }), true},
    {"longer kind header", spoiled([](FileSpec &s) { s.kind_size = 12; }), true},
    {"wrong magic", spoiled([](FileSpec &s) { s.magic = "QCDX"; }), false},
    {"newer version", spoiled([](FileSpec &s) { s.version = 1; }), false},
    {"version byte 255", spoiled([](FileSpec &s) { s.version = 255; }), false},
    {"data type 1", spoiled([](FileSpec &s) { s.datatype = 1; }), false},
    {"unknown kind", spoiled([](FileSpec &s) { s.kind = 7; }), false},
    {"image kind for a mesh handle", spoiled([](FileSpec &s) { s.kind = CDF_TYPE_IMAGE; }), false},
    {"header size below the header", spoiled([](FileSpec &s) { s.header_size = 8; }), false},
    {"kind header size 0", spoiled([](FileSpec &s) { s.kind_size = 0; }), false},
    {"record size below a record", spoiled([](FileSpec &s) { s.record_size = 40; }), false},
    {"record size 0", spoiled([](FileSpec &s) { s.record_size = 0; }), false},
    {"more layers than the file holds", spoiled([](FileSpec &s) { s.totlayer = 1000000; }), false},
    {"negative layer count", spoiled([](FileSpec &s) { s.totlayer = -1; }), false},
    {"header cut short", spoiled([](FileSpec &s) { s.cut = 8 + 88 + 4 + 10; }), false},
    {"table cut short", spoiled([](FileSpec &s) { s.cut = 8 + 40; }), false},
    {"data cut short", spoiled([](FileSpec &s) { s.cut = 4; }), false},
    {"data size past the file", spoiled([](FileSpec &s) { s.datasize = 1u << 20; }), false},
    {"data size wrapping 64 bits", spoiled([](FileSpec &s) { s.datasize = ~uint64_t(0); }), false},
};

TEST_F(FileFixture, FieldsAreCheckedAgainstTheFile)
{
  for (const SpoiledCase &row : spoiled_cases) {
    SCOPED_TRACE(row.name);
    float values[2] = {};
    EXPECT_EQ(read_spec(row.spec, values), row.readable);
    if (row.readable) {
      EXPECT_EQ(values[1], -2.0f);
    }
    // Also called after a refused open, so that the same handle can take the next row.
    CDataFile_close_read(cdf);
  }
}

TEST_F(FileFixture, WrittenFileReadsBackLayerByLayer)
{
  const std::string path = dir.file("mesh.qcdf");
  // Only the first sizes[i] bytes of a row are written; the zeros just fill the array.
  const float data[3][3] = {{1, 2, 3}, {4, 5, 0}, {6, 0, 0}};
  const uint64_t sizes[3] = {12, 8, 4};
  // Longer than the 64-byte name field, so the stored name has to be cut.
  const std::string long_name(70, 'n');
  ASSERT_NE(CDataFile_add_layer(cdf, 19, "a", sizes[0]), nullptr);
  ASSERT_NE(CDataFile_add_layer(cdf, 19, long_name.c_str(), sizes[1]), nullptr);
  ASSERT_NE(CDataFile_add_layer(cdf, 7, "c", sizes[2]), nullptr);
  ASSERT_EQ(CDataFile_open_write(cdf, path.c_str()), 1);
  for (int i = 0; i < 3; i++) {
    // Layers are written in the order of their records, each one announced before its data.
    ASSERT_EQ(CDataFile_write_layer(cdf, &cdf->layer[i]), 1);
    ASSERT_EQ(CDataFile_write_data(cdf, sizes[i], data[i]), 1);
  }
  ASSERT_EQ(CDataFile_close_write(cdf), 1);
  EXPECT_FALSE(QVI_path_exists((path + "@").c_str()));
  EXPECT_EQ(read_bytes(path).size(), size_t(20 + 4 + 3 * 88 + 24));

  CDataFile *reader = CDataFile_create(CDF_TYPE_MESH);
  ASSERT_EQ(CDataFile_open_read(reader, path.c_str()), 1);
  EXPECT_EQ(reader->totlayer, 3);
  EXPECT_EQ(reader->dataoffset, uint64_t(20 + 4 + 3 * 88));

  /* Names are stored cut to 63 characters and found only by the cut name. */
  EXPECT_EQ(CDataFile_find_layer(reader, 19, long_name.c_str()), nullptr);
  EXPECT_NE(CDataFile_find_layer(reader, 19, long_name.substr(0, 63).c_str()), nullptr);
  EXPECT_EQ(CDataFile_find_layer(reader, 19, "c"), nullptr); /* "c" is of type 7 */

  CDataFileLayer *third = CDataFile_find_layer(reader, 7, "c");
  ASSERT_NE(third, nullptr);
  ASSERT_EQ(CDataFile_seek_layer(reader, third), 1);
  // The third layer begins after the 12 and 8 bytes of the two before it, at 288 + 20 = 308.
  EXPECT_EQ(ftello(reader->readf), off_t(reader->dataoffset + 12 + 8));
  float value[2] = {};
  // A refused read uses up nothing: the 4-byte read that follows still gets the whole layer.
  EXPECT_EQ(CDataFile_read_data(reader, 8, value), 0); /* the layer holds 4 bytes */
  ASSERT_EQ(CDataFile_read_data(reader, 4, value), 1);
  EXPECT_EQ(value[0], 6.0f);
  EXPECT_EQ(CDataFile_read_data(reader, 4, value), 0); /* nothing of it is left */

  CDataFileLayer *first = CDataFile_find_layer(reader, 19, "a");
  ASSERT_EQ(CDataFile_seek_layer(reader, first), 1);
  float three[3] = {};
  ASSERT_EQ(CDataFile_read_data(reader, 12, three), 1);
  EXPECT_EQ(three[2], 3.0f);

  // A copy with equal fields is refused, because seeking accepts only records that lie in the
  // reader's own array.
  CDataFileLayer stranger = *first;
  EXPECT_EQ(CDataFile_seek_layer(reader, &stranger), 0);
  CDataFile_release(reader);
}

TEST_F(FileFixture, NeverOverwritesAFileThatIsNotALayerFile)
{
  const std::string path = dir.file("notes.txt");
  const std::vector<unsigned char> text = {'k', 'e', 'e', 'p', '\n'};
  write_bytes(path, text);
  CDataFile_add_layer(cdf, 19, "a", 0);
  EXPECT_EQ(CDataFile_open_write(cdf, path.c_str()), 0);
  EXPECT_EQ(read_bytes(path), text);
  EXPECT_FALSE(QVI_path_exists((path + "@").c_str()));
  EXPECT_EQ(CDataFile_open_write(cdf, dir.path.c_str()), 0); /* a folder */
}

TEST_F(FileFixture, UnfinishedWriteLeavesTheOldFile)
{
  const std::string path = dir.file("mesh.qcdf");
  // The old content has to be a real layer file, or opening for writing would refuse to replace
  // it.
  const std::vector<unsigned char> old_file = build_file(FileSpec{});
  write_bytes(path, old_file);

  CDataFile_add_layer(cdf, 19, "a", 4);
  ASSERT_EQ(CDataFile_open_write(cdf, path.c_str()), 1); /* a layer file may be replaced */
  EXPECT_TRUE(QVI_path_exists((path + "@").c_str()));
  const float v = 1.0f;
  CDataFile_write_data(cdf, 4, &v);
  CDataFile_release(cdf); /* released before closing: the save failed */
  cdf = nullptr;
  EXPECT_EQ(read_bytes(path), old_file);
  EXPECT_FALSE(QVI_path_exists((path + "@").c_str()));
}

TEST_F(FileFixture, RecordsAreAddedOnlyBeforeWriting)
{
  CDataFile_add_layer(cdf, 19, "a", 0);
  ASSERT_EQ(CDataFile_open_write(cdf, dir.file("x.qcdf").c_str()), 1);
  EXPECT_EQ(CDataFile_add_layer(cdf, 19, "b", 0), nullptr);
  EXPECT_EQ(CDataFile_close_write(cdf), 1);
  // The first close ended the write, so there is nothing left to finish and the call reports 0.
  EXPECT_EQ(CDataFile_close_write(cdf), 0);
}

TEST(CDataFileOpen, MissingFileFails)
{
  CDataFile *cdf = CDataFile_create(CDF_TYPE_MESH);
  EXPECT_EQ(CDataFile_open_read(cdf, "/nonexistent/dir/file.qcdf"), 0);
  EXPECT_EQ(cdf->readf, nullptr);
  CDataFile_release(cdf);
}

} // namespace
