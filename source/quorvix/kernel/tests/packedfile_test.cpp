/*
 * Checks packing files into memory and writing them out again, using real files in a temporary
 * folder. PackedFileTest makes that folder the home of the open document, so "//" paths resolve
 * inside it, and collects errors in a ReportList whose texts the tests compare. The first tests
 * take a single PackedFile through reading, comparing and writing; the later ones go through
 * images, fonts and sounds, up to packing and unpacking everything in bmain(). Tests free the
 * packed files they hold themselves, while one attached to an image goes with the image.
 */
#include "image_fixture.h"

#include "QKE_global.h"
#include "QKE_packedfile.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_fileops.h"
#include "QVI_listbase.h"
#include "qv_test_wait.h"

#include "packedfile_types.h"
#include "sound_types.h"
#include "vfont_types.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Replaces an existing file but creates no folders: if the parent is missing, the stream fails
// quietly and nothing is written. Binary mode keeps the bytes exactly as given.
static void write_file(const std::string &path, const std::string &bytes)
{
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A file that can't be opened gives an empty string, the same as an empty file. The unpack test
// uses this to check that a file was not created.
static std::string read_file(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Allocates at least one byte, so an empty packed file still has a data pointer. The block passes
// to the PackedFile and must not be freed separately.
static PackedFile *pack_bytes(const std::string &bytes)
{
  void *data = MEM_alloc_block(bytes.size() ? bytes.size() : 1, "test packed");
  std::memcpy(data, bytes.data(), bytes.size());
  return QKE_packedfile_new_from_memory(data, int(bytes.size()));
}

// Copies the messages in list order, so they remain usable after the reports are cleared.
static std::vector<std::string> report_texts(const ReportList &reports)
{
  std::vector<std::string> texts;
  for (const Report *r = static_cast<const Report *>(reports.list.first); r; r = r->next) {
    texts.push_back(r->message);
  }
  return texts;
}

// Gives each test its own folder, an empty report list and a document path inside that folder.
struct PackedFileTest : ImageFixture {
  ImageTempDir tmp;
  ReportList reports = {};
  std::string doc;

  void SetUp() override
  {
    ImageFixture::SetUp();
    QKE_report_list_init(&reports, RPT_STORE);
    // With an empty path, at("x") would become "/x" in the root of the file system, so the test
    // must not go on without its folder.
    ASSERT_FALSE(tmp.path.empty());
    // Nothing creates this file. Only its folder matters, as the base for "//" paths.
    doc = tmp.path + "/doc.quorv";
    std::snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s", doc.c_str());
  }
  void TearDown() override
  {
    QKE_report_list_clear(&reports);
    ImageFixture::TearDown();
  }
  std::string at(const std::string &name) const { return tmp.path + "/" + name; }
};

TEST_F(PackedFileTest, PackingReadsTheWholeFile)
{
  write_file(at("empty.bin"), "");
  // The explicit length keeps the zero byte and what follows; without it the string would end
  // after "ab". Reading all 5 bytes back shows that the content isn't handled as text.
  write_file(at("data.bin"), std::string("ab\0cd", 5));

  PackedFile *empty = QKE_packedfile_new(&reports, at("empty.bin").c_str());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->size, 0);
  EXPECT_EQ(empty->seek, 0);
  // Size 0 still comes with a block, so an empty file can be told from a failed read.
  ASSERT_NE(empty->data, nullptr);
  freePackedFile(empty);

  /* "//" resolves against the document folder. */
  PackedFile *pf = QKE_packedfile_new(&reports, "//data.bin");
  ASSERT_NE(pf, nullptr);
  ASSERT_EQ(pf->size, 5);
  EXPECT_EQ(std::memcmp(pf->data, "ab\0cd", 5), 0);
  freePackedFile(pf);
  EXPECT_TRUE(report_texts(reports).empty());
}

TEST_F(PackedFileTest, PackingFailures)
{
  // An empty or null path counts as nothing to pack: the result is null, but no error is reported.
  EXPECT_EQ(QKE_packedfile_new(&reports, ""), nullptr);
  EXPECT_EQ(QKE_packedfile_new(&reports, nullptr), nullptr);
  EXPECT_TRUE(report_texts(reports).empty());

  EXPECT_EQ(QKE_packedfile_new(&reports, "//missing.png"), nullptr);
  // The message names the resolved path, not the "//" form that was passed in.
  const std::vector<std::string> expected = {"Unable to pack file, source path not found: \"" +
                                             at("missing.png") + "\""};
  EXPECT_EQ(report_texts(reports), expected);
  ASSERT_NE(reports.list.first, nullptr);
  EXPECT_EQ(static_cast<Report *>(reports.list.first)->type, RPT_ERROR);
}

TEST_F(PackedFileTest, FilesThatCannotBeReadWholeFailWithTheReason)
{
  /* A folder, a pipe nobody writes to (refused without waiting) and an endless device are no
   * files to pack; a system file claims a page and holds a line. */
  struct Row {
    std::string path, reason;
  };
  const std::string pipe = at("pipe.wav");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::vector<Row> rows = {{tmp.path, "Is a directory"},
                           {pipe, "not a regular file"},
                           {"/dev/zero", "not a regular file"}};
  const char *claims_more = "/sys/devices/system/cpu/online";
  // The row is used only where the system reports 4096 bytes for this file; elsewhere it is
  // missing or doesn't show the mismatch.
  if (QVI_file_size(claims_more) == 4096) {
    rows.push_back({claims_more, "the file ended after "});
  }
  for (const Row &row : rows) {
    SCOPED_TRACE(row.path);
    // Each row must add exactly one report, so the previous row's has to go.
    QKE_report_list_clear(&reports);
    PackedFile *pf = nullptr;
    // Opening a pipe for reading normally blocks until a writer appears. Running the call through
    // this helper turns such a wait into a failed check instead of a hanging test run.
    EXPECT_TRUE(QV_returns_without_pipe_writer(
        pipe, [&] { pf = QKE_packedfile_new(&reports, row.path.c_str()); }));
    EXPECT_EQ(pf, nullptr);
    const std::vector<std::string> texts = report_texts(reports);
    ASSERT_EQ(texts.size(), 1u);
    // Looks for a part of the text only, because the number of bytes read before the end depends
    // on the machine.
    EXPECT_NE(texts[0].find(row.reason), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("\"" + row.path + "\""), std::string::npos) << texts[0];
  }
  /* Without a list the line goes to standard error. */
  testing::internal::CaptureStderr();
  EXPECT_EQ(QKE_packedfile_new(nullptr, tmp.path.c_str()), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            tmp.path + ": unable to pack file: Is a directory\n");
}

TEST_F(PackedFileTest, AnImageFreesThePackedFileItCarries)
{
  PackedFile *pf = pack_bytes("xyz");
  ASSERT_EQ(pf->size, 3);
  EXPECT_EQ(std::memcmp(pf->data, "xyz", 3), 0);
  Image *ima = QKE_image_alloc("Pic", IMA_SRC_FILE, IMA_TYPE_IMAGE);
  // The image owns the packed file from here on and frees it along with itself. Freeing it in the
  // test as well would release it twice.
  ima->packedfile = pf;
}

TEST_F(PackedFileTest, CompareWithDisk)
{
  std::string big(10000, 'q');
  for (size_t i = 0; i < big.size(); i++) {
    // The letters repeat every 23 bytes, which does not divide 4096, so each piece starts on a
    // different letter: the first on 'a', the second on 'c', since 4096 % 23 is 2. Comparing
    // against the wrong piece would therefore show up.
    big[i] = char('a' + i % 23);
  }
  std::string big_tail = big;
  // Flipping one bit is sure to change the byte and keeps the size, so only a comparison of
  // contents can notice it.
  big_tail[9999] ^= 1; /* in the last, 1808-byte piece */
  std::string big_second = big;
  big_second[4096] ^= 1; /* first byte of the second piece */
  // Each row gives the file on disk, the packed bytes and the expected verdict. The sizes of 10000
  // bytes make the comparison cross from one piece to the next.
  struct Row {
    const char *name;
    std::string disk; /* written unless missing */
    bool missing;
    std::string packed;
    int expected;
  } rows[] = {
      {"equal", "hello", false, "hello", PF_EQUAL},
      {"same size, other bytes", "hellp", false, "hello", PF_DIFFERS},
      {"other size", "hello!", false, "hello", PF_DIFFERS},
      {"missing", "", true, "hello", PF_NOFILE},
      {"both empty", "", false, "", PF_EQUAL},
      {"10000 bytes equal", big, false, big, PF_EQUAL},
      {"10000 bytes, last differs", big_tail, false, big, PF_DIFFERS},
      {"10000 bytes, second piece differs", big_second, false, big, PF_DIFFERS},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = at("cmp.bin");
    // All rows use the same path, so the file of the row before must be gone for the "missing" row
    // to mean anything.
    unlink(path.c_str());
    if (!row.missing) {
      write_file(path, row.disk);
    }
    PackedFile *pf = pack_bytes(row.packed);
    EXPECT_EQ(QKE_packedfile_compare("//cmp.bin", pf), row.expected);
    freePackedFile(pf);
  }
}

TEST_F(PackedFileTest, CompareCallsAPipeOrDeviceDifferentWithoutWaiting)
{
  /* Both say size 0, like an empty packed file; the pipe has no writer. */
  const std::string pipe = at("pipe.bin");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  PackedFile *empty = pack_bytes("");
  for (const std::string &path : {pipe, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    // Starts with the wrong answer, so the check below can't pass unless the call really delivers
    // a result.
    int result = PF_EQUAL;
    EXPECT_TRUE(QV_returns_without_pipe_writer(
        pipe, [&] { result = QKE_packedfile_compare(path.c_str(), empty); }));
    // The sizes agree at 0, so comparing sizes alone would say equal; the kind of file has to be
    // checked too.
    EXPECT_EQ(result, PF_DIFFERS);
  }
  freePackedFile(empty);
}

TEST_F(PackedFileTest, WriteMovesTheOldFileAsideAndRemovesIt)
{
  const std::string target = at("pic.png");
  write_file(target, "old");
  // Occupies the first three names the old file could be moved to, each holding its own suffix so
  // that an overwrite would show. The number goes after the full name, as in "pic.png.001_".
  for (const char *suffix : {".001_", ".002_", ".003_"}) {
    write_file(target + suffix, suffix);
  }
  /* Dangling links do not "exist": .004_ is free, and using it replaces the link, so the link
   * vanishing shows which name was taken. */
  ASSERT_EQ(symlink("nowhere-4", (target + ".004_").c_str()), 0);
  ASSERT_EQ(symlink("nowhere-5", (target + ".005_").c_str()), 0);

  PackedFile *pf = pack_bytes("new bytes");
  // The old file should move to .004_, the first free name, replacing the link there, and be
  // deleted once the new bytes are written. A result of 0 means success.
  EXPECT_EQ(QKE_packedfile_write(&reports, "//pic.png", pf, 0), 0);
  freePackedFile(pf);

  EXPECT_EQ(read_file(target), "new bytes");
  for (const char *suffix : {".001_", ".002_", ".003_"}) {
    EXPECT_EQ(read_file(target + suffix), suffix);
  }
  char link[64];
  // A negative result means no link is there any more. Only the sign is used, as readlink does not
  // terminate the text it stores.
  EXPECT_LT(readlink((target + ".004_").c_str(), link, sizeof(link)), 0);
  // Still a link, so the search stopped at the first free name.
  EXPECT_GT(readlink((target + ".005_").c_str(), link, sizeof(link)), 0);
  EXPECT_TRUE(report_texts(reports).empty());
}

TEST_F(PackedFileTest, WriteCreatesFoldersAndReportsFailure)
{
  PackedFile *pf = pack_bytes("abc");
  // Neither "deep" nor "deep/er" exists, so both levels must be created on the way.
  EXPECT_EQ(QKE_packedfile_write(&reports, "//deep/er/x.bin", pf, 0), 0);
  EXPECT_EQ(read_file(at("deep/er/x.bin")), "abc");

  /* A regular file standing where a folder is needed. */
  write_file(at("plain"), "p");
  // "plain" is a file and can't serve as a folder, so the write returns 1 and reports the resolved
  // path.
  EXPECT_EQ(QKE_packedfile_write(&reports, "//plain/x.bin", pf, 0), 1);
  const std::vector<std::string> expected = {"Error creating file: " + at("plain/x.bin")};
  EXPECT_EQ(report_texts(reports), expected);
  freePackedFile(pf);
}

TEST_F(PackedFileTest, UnpackByEachMethod)
{
  // Names one of the two places. Each row uses it twice, because the path handed back and the file
  // written to can differ: using an existing file returns its path and writes nothing.
  enum Where { NONE, ORIG, LOCAL };
  struct Row {
    const char *name;
    int how;
    bool orig_exists, local_exists;
    Where result;
    Where written; /* the file that gets the packed bytes */
  } rows[] = {
      {"write original over existing", PF_WRITE_ORIGINAL, true, false, ORIG, ORIG},
      {"write local over existing", PF_WRITE_LOCAL, false, true, LOCAL, LOCAL},
      {"use local existing", PF_USE_LOCAL, false, true, LOCAL, NONE},
      {"use local missing", PF_USE_LOCAL, false, false, LOCAL, LOCAL},
      {"use original existing", PF_USE_ORIGINAL, true, false, ORIG, NONE},
      {"use original missing", PF_USE_ORIGINAL, false, false, ORIG, ORIG},
      {"keep", PF_KEEP, false, false, NONE, NONE},
      {"cancel", PF_CANCEL, false, false, NONE, NONE},
      {"original without writing", PF_NOOP, false, false, ORIG, NONE},
      {"unknown", 99, false, false, NONE, NONE},
  };
  const std::string orig = at("orig/a.png");
  const std::string local_rel = "//textures/a.png";
  const std::string local = at("textures/a.png");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Clears both folders so that files from the row before can't pass for this row's result.
    QVI_file_delete(at("orig").c_str(), 0, 1);
    QVI_file_delete(at("textures").c_str(), 0, 1);
    if (row.orig_exists) {
      QVI_path_ensure_parent_dir(orig.c_str());
      write_file(orig, "disk");
    }
    if (row.local_exists) {
      QVI_path_ensure_parent_dir(local.c_str());
      write_file(local, "disk");
    }
    PackedFile *pf = pack_bytes("packed");
    char *result = unpackFile(&reports, orig.c_str(), local_rel.c_str(), pf, row.how);
    // The local path comes back in its "//" form, as it was passed in, not resolved to the
    // temporary folder.
    const char *expected = row.result == ORIG    ? orig.c_str()
                           : row.result == LOCAL ? local_rel.c_str()
                                                 : nullptr;
    if (expected) {
      ASSERT_NE(result, nullptr);
      EXPECT_STREQ(result, expected);
      // The returned path is a new block that belongs to the caller; the packed file stays with
      // the test and is freed separately.
      MEM_free_block(result);
    } else {
      EXPECT_EQ(result, nullptr);
    }
    // "disk" means an existing file was left alone, and an empty string that no file was created.
    EXPECT_EQ(read_file(orig), row.written == ORIG ? "packed" : row.orig_exists ? "disk" : "");
    EXPECT_EQ(read_file(local), row.written == LOCAL ? "packed" : row.local_exists ? "disk" : "");
    freePackedFile(pf);
  }
  // Without a packed file the result is null, even for the method that otherwise only returns a
  // path.
  EXPECT_EQ(unpackFile(&reports, orig.c_str(), local_rel.c_str(), nullptr, PF_NOOP), nullptr);
  EXPECT_TRUE(report_texts(reports).empty());
}

TEST_F(PackedFileTest, ImageUnpackReplacesThePath)
{
  Image *ima = QKE_image_alloc("Pic", IMA_SRC_FILE, IMA_TYPE_IMAGE);
  // This folder does not exist; only the last part of the path, "pic.png", is carried over to the
  // local name.
  std::snprintf(ima->name, sizeof(ima->name), "/nowhere/else/pic.png");
  ima->packedfile = pack_bytes("pixels");

  // Keeping counts as not unpacked: the result is 1, and both the packed data and the path stay as
  // they were.
  EXPECT_EQ(QKE_image_unpack(&reports, ima, PF_KEEP), 1);
  EXPECT_NE(ima->packedfile, nullptr);
  EXPECT_STREQ(ima->name, "/nowhere/else/pic.png");

  // On success the image drops its packed data and refers to the written file, so the two can't
  // drift apart.
  EXPECT_EQ(QKE_image_unpack(&reports, ima, PF_WRITE_LOCAL), 0);
  EXPECT_EQ(ima->packedfile, nullptr);
  EXPECT_STREQ(ima->name, "//textures/pic.png");
  EXPECT_EQ(read_file(at("textures/pic.png")), "pixels");

  EXPECT_EQ(QKE_image_unpack(&reports, nullptr, PF_WRITE_LOCAL), 1);
  EXPECT_EQ(QKE_image_unpack(&reports, ima, PF_WRITE_LOCAL), 1); /* nothing packed */
}

TEST_F(PackedFileTest, PackAllAndUnpackAll)
{
  write_file(at("a.png"), "aaa");
  write_file(at("b.png"), "bb");
  struct Row {
    const char *name;
    short source;
    const char *path;
    bool linked;
    bool packed_after;
  } rows[] = {
      {"File", IMA_SRC_FILE, "//a.png", false, true},
      {"Seq", IMA_SRC_SEQUENCE, "//b.png", false, true},
      {"Generated", IMA_SRC_GENERATED, "//a.png", false, false},
      {"Viewer", IMA_SRC_VIEWER, "//a.png", false, false},
      {"Linked", IMA_SRC_FILE, "//a.png", true, false},
      {"Missing", IMA_SRC_FILE, "//gone.png", false, false},
  };
  Library lib_stub = {};
  std::vector<Image *> images;
  for (const Row &row : rows) {
    Image *ima = QKE_image_alloc(row.name, row.source, IMA_TYPE_IMAGE);
    std::snprintf(ima->name, sizeof(ima->name), "%s", row.path);
    ima->id.lib = row.linked ? &lib_stub : nullptr;
    images.push_back(ima);
  }
  QKE_pack_all(bmain(), &reports);
  for (size_t i = 0; i < images.size(); i++) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(images[i]->packedfile != nullptr, rows[i].packed_after);
    // lib_stub lives on this stack, so the images must not refer to it after the test.
    images[i]->id.lib = nullptr;
  }
  EXPECT_EQ(QKE_packedfile_count(bmain()), 2);
  // Only the missing file is an error; generated, viewer and linked images are passed over
  // silently.
  EXPECT_EQ(report_texts(reports).size(), 1u); /* the missing file */

  // The images that were not packed don't matter here: the two that were get new files in
  // "//textures/" and the count returns to 0.
  QKE_unpack_all(bmain(), &reports, PF_WRITE_LOCAL);
  EXPECT_EQ(QKE_packedfile_count(bmain()), 0);
  EXPECT_STREQ(images[0]->name, "//textures/a.png");
  EXPECT_STREQ(images[1]->name, "//textures/b.png");
  EXPECT_EQ(read_file(at("textures/a.png")), "aaa");
  EXPECT_EQ(read_file(at("textures/b.png")), "bb");
}

/* The built-in font has no file: packing everything leaves it as it is, without an error, and
 * packs the fonts that have files. */
TEST_F(PackedFileTest, PackAllLeavesTheBuiltInFont)
{
  write_file(at("f.ttf"), "font");
  VFont *builtin = reinterpret_cast<VFont *>(add_bare_block(list(ID_VF), ID_VF, "Builtin"));
  VFont *font = reinterpret_cast<VFont *>(add_bare_block(list(ID_VF), ID_VF, "Font"));
  // Not a path that could be read. Trying to pack it like one would leave an error in the reports,
  // which must stay empty.
  std::snprintf(builtin->name, sizeof(builtin->name), "<builtin>");
  std::snprintf(font->name, sizeof(font->name), "//f.ttf");
  QKE_pack_all(bmain(), &reports);
  EXPECT_EQ(report_texts(reports), std::vector<std::string>{});
  EXPECT_EQ(builtin->packedfile, nullptr);
  ASSERT_NE(font->packedfile, nullptr);
  // Freed by hand because nothing in this test unpacks it; clearing the pointer keeps it from
  // being freed again.
  freePackedFile(font->packedfile);
  font->packedfile = nullptr;
}

/* A font record as its module would lay it out, reached through the type hooks. */
TEST_F(PackedFileTest, FontsAndSoundsArePackedAndUnpackedIntoTheirFolders)
{
  auto saved_reload = QKE_sound_reload_hook;
  // A lambda without captures can be used as the hook and still reach a static variable. It keeps
  // its value between runs in the same process, hence the reset.
  static int reloads;
  reloads = 0;
  QKE_sound_reload_hook = [](ID *) { reloads++; };

  write_file(at("f.ttf"), "font");
  VFont *font = reinterpret_cast<VFont *>(add_bare_block(list(ID_VF), ID_VF, "Font"));
  bSound *sound = reinterpret_cast<bSound *>(add_bare_block(list(ID_SO), ID_SO, "Sound"));
  std::snprintf(font->name, sizeof(font->name), "//f.ttf");
  // Font and sound share one source file, yet each packs its own copy and lands in its own folder.
  std::snprintf(sound->name, sizeof(sound->name), "//f.ttf");

  QKE_pack_all(bmain(), &reports);
  EXPECT_EQ(QKE_packedfile_count(bmain()), 2);
  QKE_unpack_all(bmain(), &reports, PF_WRITE_LOCAL);
  EXPECT_EQ(QKE_packedfile_count(bmain()), 0);
  EXPECT_STREQ(font->name, "//fonts/f.ttf");
  EXPECT_STREQ(sound->name, "//sounds/f.ttf");
  EXPECT_EQ(read_file(at("sounds/f.ttf")), "font");
  // Counted over packing and unpacking together: the sound is reloaded once, and the font does not
  // trigger the hook.
  EXPECT_EQ(reloads, 1);

  // The checks above are all non-fatal, so this line is reached even when one fails, and later
  // tests get the old hook back.
  QKE_sound_reload_hook = saved_reload;
}
