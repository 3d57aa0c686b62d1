/*
 * Checks how output type numbers and file type words map to one another, what extension and frame
 * number a path receives, and how a buffer is written to disk. The early tests walk a local table
 * of rows, call one kernel function per row and name the row in the trace, so a failure shows its
 * case. The write tests save into a temporary folder and load the result again, because a right
 * type word alone does not prove that the file has that format. The document path and the TIFF
 * library flag are globals that the kernel reads; the tests here that set them clear them at the
 * end.
 */
#include "image_fixture.h"

#include "QKE_global.h"
#include "QKE_image_format.h"
#include "QKE_image_stamp.h"

#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_sysdirs.h"

#include "scene_types.h"

#include <cstring>
#include <string>

// Low bits of a word carry options: 0x5A, 0x64 and 0x0A are the JPEG qualities 90, 100 and 10, and
// the three words must all give type 4. Raw Targa is the case where a low bit does change the
// answer, 14 in place of 0. A word without a known format bit, 0x40, falls back to 4.
TEST(ImageFormat, FileTypeWordsToOutputTypes)
{
  struct Row {
    const char *name;
    int ftype;
    int expected;
  };
  const Row rows[] = {
      {"zero is Targa", 0, 0},
      {"Targa", 0x10000000, 0},
      {"raw Targa", 0x10000001, 14},
      {"JPEG quality 90", 0x0800005A, 4},
      {"JPEG quality 100", 0x08000064, 4},
      {"JPEG quality 10", 0x0800000A, 4},
      {"iris", 0x1DA, 1},
      {"PNG", 0x40000000, 17},
      {"BMP", 0x04000000, 20},
      {"Radiance", 0x01000000, 21},
      {"TIFF 16 bit", 0x00800100, 22},
      {"OpenEXR half with codec", 0x00400103, 23},
      {"Cineon", 0x00200000, 26},
      {"DPX", 0x00100000, 27},
      {"DDS", 0x00080000, 29},
      {"unknown", 0x00000040, 4},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QKE_ftype_to_imtype(row.ftype), row.expected);
  }
}

// Types without a word of their own, such as 7, 16 and the unknown 99, get the JPEG word with
// quality 90 (0x5A), so a caller still ends up with a format that can be written.
TEST(ImageFormat, OutputTypesToFileTypeWords)
{
  struct Row {
    int imtype;
    int expected;
  };
  const Row rows[] = {
      {0, 0x10000000},  {1, 0x1DA},       {4, 0x0800005A},  {7, 0x0800005A},  {14, 0x10000001},
      {16, 0x0800005A}, {17, 0x40000000}, {20, 0x04000000}, {21, 0x01000000}, {22, 0x00800000},
      {23, 0x00400000}, {24, 0x0800005A}, {26, 0x00200000}, {27, 0x00100000}, {28, 0x00400000},
      {29, 0x00080000}, {31, 0x0800005A}, {99, 0x0800005A},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.imtype);
    EXPECT_EQ(QKE_imtype_to_ftype(row.imtype), row.expected);
  }
  /* Every still type maps back to itself except the JPEG-like ones. */
  for (int imtype : {0, 1, 14, 17, 20, 21, 22, 23, 26, 27, 29}) {
    SCOPED_TRACE(imtype);
    // Type 28 is not in the list because it shares the word 0x00400000 with 23, and so would come
    // back as 23.
    EXPECT_EQ(QKE_ftype_to_imtype(QKE_imtype_to_ftype(imtype)), imtype);
  }
}

// The loop starts at -1 and runs past the highest movie type, so numbers that name no type must
// answer 0 too. The answer is compared with exactly 1, not just with nonzero.
TEST(ImageFormat, MovieTypes)
{
  for (int imtype = -1; imtype < 40; imtype++) {
    SCOPED_TRACE(imtype);
    const bool movie = imtype == 15 || imtype == 16 || imtype == 18 || imtype == 19 ||
                       imtype == 24 || imtype == 25 || imtype == 31 || imtype == 32 || imtype == 33;
    EXPECT_EQ(QKE_imtype_is_movie(imtype), movie ? 1 : 0);
  }
}

// An extension that already suits the type is kept whatever its case, so a.JPG stays as it is for
// type 4. One that belongs to another format is treated as part of the name: a.png becomes
// a.png.jpg.
TEST(ImageFormat, ExtensionsAreAddedOnce)
{
  struct Row {
    const char *name;
    const char *path;
    int imtype;
    int have_tiff;
    const char *expected;
  };
  const Row rows[] = {
      {"JPEG gains .jpg", "/out/a", 4, 0, "/out/a.jpg"},
      {"upper-case JPG kept", "/out/a.JPG", 4, 0, "/out/a.JPG"},
      {".jpeg kept", "/out/a.jpeg", 4, 0, "/out/a.jpeg"},
      {"iris", "/out/a", 1, 0, "/out/a.rgb"},
      {"iris with Z", "/out/a.RGB", 7, 0, "/out/a.RGB"},
      {"PNG", "/out/a", 17, 0, "/out/a.png"},
      {"movie frames as PNG", "/out/a", 24, 0, "/out/a.png"},
      {"Targa", "/out/a.tga", 0, 0, "/out/a.tga"},
      {"raw Targa", "/out/a", 14, 0, "/out/a.tga"},
      {"OpenEXR", "/out/a", 23, 0, "/out/a.exr"},
      {"multilayer", "/out/a", 28, 0, "/out/a.exr"},
      {"Cineon", "/out/a", 26, 0, "/out/a.cin"},
      {"DPX", "/out/a", 27, 0, "/out/a.dpx"},
      {"DDS", "/out/a", 29, 0, "/out/a.dds"},
      {"BMP", "/out/a", 20, 0, "/out/a.bmp"},
      {"Radiance", "/out/a", 21, 0, "/out/a.hdr"},
      {"TIFF without the library", "/out/a", 22, 0, "/out/a.jpg"},
      {"TIFF", "/out/a", 22, 1, "/out/a.tif"},
      {".tiff kept", "/out/a.tiff", 22, 1, "/out/a.tiff"},
      {"AVI as JPEG", "/out/a", 16, 0, "/out/a.jpg"},
      {"another extension stays", "/out/a.png", 4, 0, "/out/a.png.jpg"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Type 22 depends on this flag: with 0 the path gains .jpg, with 1 it gains .tif. It is set
    // for each row so that no row inherits the value of the one before.
    QKE_globals.have_image_lib = row.have_tiff;
    char path[240];
    // The extension is appended in place, so the literal of the row has to be copied into a
    // writable buffer first.
    std::strcpy(path, row.path);
    QKE_image_path_add_extension(path, row.imtype);
    EXPECT_STREQ(path, row.expected);
  }
  QKE_globals.have_image_lib = 0;
}

// The 237 characters, the 4 of ".png" and the terminator need 242 bytes, more than the 240 of the
// buffer. The call passes no size, and the path has to come back whole, without part of an
// extension.
TEST(ImageFormat, ExtensionThatDoesNotFitIsLeftOut)
{
  char path[240];
  std::memset(path, 'a', 237);
  path[237] = '\0';
  QKE_image_path_add_extension(path, 17);
  EXPECT_EQ(std::strlen(path), 237u);
}

// The frame number goes to the end of the path with four digits, unless a run of # gives its place
// and width: shot_###_v2 at frame 7 becomes shot_007_v2. A leading // stands for the folder of the
// document.
TEST(ImageFormat, FramePaths)
{
  struct Row {
    const char *name;
    const char *base;
    int frame;
    int imtype;
    int use_extension;
    const char *expected;
  };
  const Row rows[] = {
      {"folder output", "/tmp/render/", 7, 17, 1, "/tmp/render/0007.png"},
      {"file stem", "/tmp/render/shot_", 12, 4, 1, "/tmp/render/shot_0012.jpg"},
      {"hash run", "/tmp/render/shot_###_v2", 7, 17, 1, "/tmp/render/shot_007_v2.png"},
      {"no extension", "/tmp/render/shot_", 3, 17, 0, "/tmp/render/shot_0003"},
      {"relative to the document", "//render/", 250, 23, 1, "/proj/render/0250.exr"},
  };
  // Needed by the // row: with this document, //render/ at frame 250 must become
  // /proj/render/0250.exr.
  std::strcpy(QKE_globals.document_path, "/proj/scene.quorv");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char out[240];
    QKE_image_path_make_frame(out, row.base, row.frame, row.imtype, row.use_extension);
    EXPECT_STREQ(out, row.expected);
  }
  // A null output must be accepted; there is nothing to compare, the call just has to return.
  QKE_image_path_make_frame(nullptr, "/tmp/x", 1, 17, 1);
  QKE_globals.document_path[0] = '\0';
}

/* A document in the root (a home of "/") or none at all must not send relative or empty
 * outputs into the root or the current folder: they go to the temporary folder. */
TEST(ImageFormat, RelativeOutputsOfRootDocumentsGoToTheTemporaryFolder)
{
  char temp[QVI_PATH_MAX];
  // The expected paths are built from the folder the library reports. Names are joined to it
  // without a slash, so the rows rely on it ending in one.
  QVI_dir_temp(temp, 1);
  struct Row {
    const char *document;
    const char *base;
    std::string expected;
  };
  // The last two rows are the counterpart: an absolute base keeps its place even with a document
  // in the root, and an empty base beside a document in /proj goes to /proj.
  const Row rows[] = {
      {"/untitled.quorv", "", std::string(temp) + "0001.tga"},
      {"/untitled.quorv", "//shot_", std::string(temp) + "shot_0001.tga"},
      {"", "", std::string(temp) + "0001.tga"},
      {"/untitled.quorv", "/tmp/abs_", "/tmp/abs_0001.tga"},
      {"/proj/scene.quorv", "", "/proj/0001.tga"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.document) + " | " + row.base);
    std::strcpy(QKE_globals.document_path, row.document);
    char out[240];
    QKE_image_path_make_frame(out, row.base, 1, 0, 1);
    EXPECT_EQ(std::string(out), row.expected);
  }
  QKE_globals.document_path[0] = '\0';
}

using ImageWriteTest = ImageFixture;

/* Each output type gets its type word and is written as a real file of that format. */
TEST_F(ImageWriteTest, FileTypeWordFollowsTheOutputType)
{
  ImageTempDir dir;
  struct Row {
    const char *name;
    int imtype, subimtype, quality, have_tiff;
    int expected_ftype;
    int expected_planes;
    int reads_as;
    bool keeps_z;
  };
  // What quality means depends on the type. For JPEG it fills the low byte, 75 giving 0x4B, and
  // for OpenEXR it picks the codec: 12 is binary 1100 and gives 4, so its top bit is dropped.
  // Subtype 1 adds the half bit 0x100 for OpenEXR, as 0x10 does for 16 bit TIFF, while subtype 2
  // asks for z.
  const Row rows[] = {
      {"Targa keeps the word", 0, 0, 0, 0, 0x10000000, 32, IMBUF_FTYPE_TGA, false},
      {"JPEG with its quality", 4, 0, 75, 0, 0x0800004B, 24, IMBUF_FTYPE_JPG, false},
      {"JPEG quality below 10 is 90", 4, 0, 3, 0, 0x0800005A, 24, IMBUF_FTYPE_JPG, false},
      {"PNG", 17, 0, 0, 0, 0x40000000, 32, IMBUF_FTYPE_PNG, false},
      {"movie frames as PNG", 31, 0, 0, 0, 0x40000000, 32, IMBUF_FTYPE_PNG, false},
      {"OpenEXR half with codec 3", 23, 1, 3, 0, 0x00400103, 32, IMBUF_FTYPE_OPENEXR, false},
      {"OpenEXR codec from the low bits", 28, 0, 12, 0, 0x00400004, 32, IMBUF_FTYPE_OPENEXR,
       false},
      {"OpenEXR with its z", 23, 2, 0, 0, 0x00400000, 32, IMBUF_FTYPE_OPENEXR, true},
      {"TIFF 16 bit", 22, 0x10, 0, 1, 0x00800100, 32, IMBUF_FTYPE_TIFF, false},
      {"TIFF without the library", 22, 0x10, 0, 0, 0x0800005A, 24, IMBUF_FTYPE_JPG, false},
      {"raw Targa", 14, 0, 0, 0, 0x10000001, 32, IMBUF_FTYPE_TGA, false},
  };
  IMB_library_init(); /* the run-time TIFF library */
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QKE_globals.have_image_lib = row.have_tiff;
    // The buffer has a z channel in all rows, so a file without one shows that z was left out on
    // purpose and not that there was none to write.
    ImBuf *ibuf = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS | IMBUF_FLOAT_Z);
    // The name gives no hint of a format, so the type has to come from the arguments when writing
    // and from the file itself when reading. The folder "out" does not exist before the first row.
    const std::string path = dir.path + "/out/frame.img";
    EXPECT_EQ(
        QKE_image_buffer_write(nullptr, ibuf, path.c_str(), row.imtype, row.subimtype, row.quality),
        1);
    EXPECT_EQ(ibuf->file_type, row.expected_ftype);
    EXPECT_EQ(ibuf->planes, row.expected_planes);
    EXPECT_TRUE(QVI_path_is_dir((dir.path + "/out").c_str())) << "folders are created";
    IMB_imbuf_release(ibuf);

    ImBuf *back = IMB_imbuf_load_file(path.c_str(), IMBUF_BYTE_PIXELS);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 2);
    // Just the format bits are compared, since the loaded word may carry option bits as well.
    EXPECT_EQ(back->file_type & row.reads_as, row.reads_as);
    if (row.reads_as == IMBUF_FTYPE_OPENEXR) {
      EXPECT_EQ(back->z_float != nullptr, row.keeps_z) << "z only when asked";
    }
    IMB_imbuf_release(back);
    // All rows use the same path. Without the removal, a row that wrote nothing could load the
    // file of the row before and pass.
    ASSERT_EQ(std::remove(path.c_str()), 0);
  }
  QKE_globals.have_image_lib = 0;
  IMB_library_exit();
}

/* A folder that cannot be made, and no buffer: nothing is written, with the reason on
 * standard error for the first. */
TEST_F(ImageWriteTest, FailuresAreReturned)
{
  ImageTempDir dir;
  // A regular file takes the name, so no folder "plain" can be made and the write below it has to
  // fail.
  dir.touch("plain");
  ImBuf *ibuf = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS);
  const std::string path = dir.path + "/plain/frame.png";
  testing::internal::CaptureStderr();
  EXPECT_EQ(QKE_image_buffer_write(nullptr, ibuf, path.c_str(), 17, 0, 90), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  // The message must contain the full path, so that a user can tell which output was lost.
  EXPECT_NE(err.find(path), std::string::npos) << err;
  EXPECT_EQ(QKE_image_buffer_write(nullptr, nullptr, (dir.path + "/f.png").c_str(), 17, 0, 90),
            0);
  EXPECT_FALSE(QVI_path_exists((dir.path + "/f.png").c_str()));
  IMB_imbuf_release(ibuf);
}

TEST_F(ImageWriteTest, StampGoesIntoTheMetadata)
{
  ImageTempDir dir;
  Scene *scene = reinterpret_cast<Scene *>(add_bare_block(list(ID_SC), ID_SC, "Shot"));
  scene->r.stamp = QKE_STAMP_FRAME | QKE_STAMP_SCENE;
  scene->r.cfra = 7;
  scene->r.efra = 250;
  ImBuf *ibuf = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS);
  ASSERT_EQ(QKE_image_buffer_write(scene, ibuf, (dir.path + "/f.png").c_str(), 17, 0, 90), 1);
  ImBuf *back = IMB_imbuf_load_file((dir.path + "/f.png").c_str(),
                                    IMBUF_BYTE_PIXELS | IMBUF_METADATA);
  ASSERT_NE(back, nullptr);
  char value[64];
  ASSERT_EQ(IMB_metadata_get(back, "Frame", value, sizeof(value)), 1) << "in the file";
  // Frame 7 is padded to the three digits of the end frame 250, and the value has no "Frame" label
  // because the key already says it.
  EXPECT_STREQ(value, "007");
  ASSERT_EQ(IMB_metadata_get(back, "Scene", value, sizeof(value)), 1);
  EXPECT_STREQ(value, "Shot");
  EXPECT_EQ(IMB_metadata_get(back, "Camera", value, sizeof(value)), 0) << "fields that are off";
  IMB_imbuf_release(back);

  scene->r.stamp = QKE_STAMP_DRAW;
  ImBuf *plain = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS);
  QKE_image_buffer_write(scene, plain, (dir.path + "/g.png").c_str(), 17, 0, 90);
  EXPECT_EQ(plain->meta_list, nullptr) << "drawing alone stores nothing";
  IMB_imbuf_release(ibuf);
  IMB_imbuf_release(plain);
}
