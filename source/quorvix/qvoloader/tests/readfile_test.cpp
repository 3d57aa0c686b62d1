/* The reader core: opening and its errors, the four header forms, block conversion, damaged and
 * hostile blocks, data blocks and their ID headers, the file-global record, memory files, the
 * per-type slots and the writer's own output. */

#include "readfile_fixture.h"
#include "qv_test_wait.h"

#include "QVO_writefile.h"

#include "QKE_global.h"
#include "QKE_idprop.h"

#include "MEM_guardedalloc.h"

#include "camera_types.h"
#include "fileglobal_types.h"
#include "id_types.h"
#include "idprop_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"

#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qvo_test;

namespace
{

/* These tests look at the bare block layout, read without data-block readers on purpose. */
struct BareLayoutReads : testing::Environment {
  // Holds for the whole test program, not only this file: googletest sets an environment up before
  // the first test and tears it down after the last. A test that changes the setting has to put it
  // back to true.
  void SetUp() override { QVO_read_without_block_readers_on_purpose(true); }
  void TearDown() override { QVO_read_without_block_readers_on_purpose(false); }
};
// Registered while globals are initialised, which is before the tests are run. Googletest takes
// ownership of the object, so nothing here may delete it.
testing::Environment *const bare_layout_reads =
    testing::AddGlobalTestEnvironment(new BareLayoutReads);

struct Form {
  const char *name;
  int pointer_size;
  bool big_endian;
};

// Some tests pick a form by index, so the order matters: forms[1] differs from this build in both
// address size and byte order, forms[2] in byte order only, and forms[3] is the build's own form.
const Form forms[] = {
    {"4-byte addresses, little-endian", 4, false},
    {"4-byte addresses, big-endian", 4, true},
    {"8-byte addresses, big-endian", 8, true},
    {"8-byte addresses, little-endian", 8, false},
};

/* A temporary folder removed with everything in it. */
struct TempFolder {
  std::filesystem::path path;
  TempFolder()
  {
    // mkdtemp() writes the final name over the X characters, so it needs a string it can modify
    // and not a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "qvo_read_XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempFolder()
  {
    std::error_code ec;
    // The overload with an error code does not throw for file system errors, which matters in a
    // destructor.
    std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string &name, const Bytes &bytes, bool gzip = false) const
  {
    const std::string p = (path / name).string();
    // Both branches store the same document bytes and differ only in the container, so a test can
    // expect equal results from either.
    if (gzip) {
      gzFile gz = gzopen(p.c_str(), "wb");
      gzwrite(gz, bytes.data(), unsigned(bytes.size()));
      gzclose(gz);
    } else {
      std::ofstream out(p, std::ios::binary);
      out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    return p;
  }
};

/* A document's 8 bytes of a double as the writing build holds it in memory. */
Bytes double_bytes(const DocSchema &schema, double value)
{
  uint64_t bits;
  // Copying the bits lets put() write them in the document's byte order without changing the
  // value.
  std::memcpy(&bits, &value, 8);
  Bytes out;
  schema.put(out, bits, 8);
  return out;
}

DocRecord idprop(const DocWriter &doc, int type, const std::string &name)
{
  DocRecord r = doc.record("IDProperty");
  r.set_int("type", type);
  r.set_chars("name", name);
  return r;
}

DocRecord file_global(const DocWriter &doc)
{
  DocRecord fg = doc.record("FileGlobal");
  // The subversion is stored twice, as four characters padded with spaces and as a number. The
  // values set here are the ones expect_camera_document() looks for, so change them together.
  fg.set_chars("subvstr", "   5");
  fg.set_int("subversion", 5);
  fg.set_int("minversion", 250);
  fg.set_int("minsubversion", 1);
  fg.set_int("displaymode", 2);
  fg.set_int("winpos", 3);
  fg.set_int("fileflags", 0x4);
  fg.set_int("globalf", 0x20);
  fg.set_chars("filename", "/docs/cams.quorv");
  return fg;
}

/* "GLOB"; a camera "CAcam" with a property group {d: 1/3, s: "hello", a: [1, 2, -3]} and
 * pointers to nothing in the document; "DNA1" after the data blocks; "ENDB". */
Bytes camera_document(const Form &form)
{
  DocWriter doc(form.pointer_size, form.big_endian);
  add_test_structs(doc.schema);
  doc.struct_block("GLOB", 0x100, file_global(doc));

  DocRecord cam = datablock(doc, "Camera", "CAcam");
  cam.set_float("lens", 35.0).set_int("type", CAM_ORTHO).set_int("flag", 0x5);
  cam.set_float("clipsta", 0.25).set_float("clipend", 80.0);
  // None of these three addresses belongs to a block in the document. They stand for pointers that
  // have to come back as null instead of as stale numbers.
  cam.set_pointer("ipo", 0x5550).set_pointer("adt", 0x5560).set_pointer("dof_ob", 0x5570);
  // The stored user count of 9 must not survive the read, while the flag bits 0x0C00 lie in the
  // high byte, which is kept.
  cam.set_int("id.us", 9).set_int("id.flag", 0x0C00).set_pointer("id.properties", 0x3000);
  cam.set_pointer("id.next", 0x7010).set_pointer("id.newid", 0x7020);
  doc.struct_block("CA", 0x2000, cam);

  DocRecord root = idprop(doc, IDP_GROUP, "root");
  // The group holds its children as a list from 0x3100 over 0x3200 to 0x3300, linked by the next
  // and prev pointers set below. len repeats the number of children.
  root.set_pointer("data.group.first", 0x3100).set_pointer("data.group.last", 0x3300);
  root.set_int("len", 3);
  DocRecord d = idprop(doc, IDP_DOUBLE, "d");
  // 1/3 has the bits 0x3FD5555555555555, whose two halves differ, so halves joined in the wrong
  // order give another number.
  const Bytes third = double_bytes(doc.schema, 1.0 / 3.0);
  // The double lies across two 4-byte integers. In a big-endian document, switching each integer
  // alone leaves 0x3FD55555 in val and 0x55555555 in val2, but a little-endian double needs the
  // low half first. The reader therefore has to exchange the halves as well.
  d.set_raw("data.val", third.data(), 4).set_raw("data.val2", third.data() + 4, 4);
  d.set_pointer("next", 0x3200);
  DocRecord s = idprop(doc, IDP_STRING, "s");
  // The length of 6 is the five letters of "hello" and the terminator.
  s.set_pointer("data.pointer", 0x4000).set_int("len", 6).set_pointer("next", 0x3300);
  s.set_pointer("prev", 0x3100);
  DocRecord a = idprop(doc, IDP_ARRAY, "a");
  a.set_int("subtype", IDP_INT).set_pointer("data.pointer", 0x4100).set_int("len", 3);
  a.set_pointer("prev", 0x3200);
  doc.struct_block("DATA", 0x3000, root);
  doc.struct_block("DATA", 0x3100, d);
  doc.struct_block("DATA", 0x3200, s);
  doc.struct_block("DATA", 0x3300, a);
  doc.raw_block("DATA", 0x4000, Bytes{'h', 'e', 'l', 'l', 'o', 0});
  Bytes ints;
  // A raw block has no struct to describe it, so these integers can be put in the right byte order
  // only through the subtype of the property that points at them.
  for (int v : {1, 2, -3}) {
    doc.schema.put32(ints, v);
  }
  doc.raw_block("DATA", 0x4100, ints);

  // With the schema behind the data, the reader has to look ahead for it before it can convert the
  // first record.
  doc.dna1();
  doc.endb();
  return doc.bytes();
}

void expect_camera_document(const QuorvFileData *qfd)
{
  // A failed ASSERT_ returns from this helper only, and the calling test goes on with its next
  // line.
  ASSERT_NE(qfd, nullptr);
  const Main *main = qfd->main;
  // The version comes from the document's header, while the subversion and minimum versions below
  // come from "GLOB".
  EXPECT_EQ(main->versionfile, 252);
  EXPECT_EQ(main->subversionfile, 5);
  EXPECT_EQ(main->minversionfile, 250);
  EXPECT_EQ(main->minsubversionfile, 1);
  EXPECT_EQ(qfd->fileflags, 0x4);
  EXPECT_EQ(qfd->globalf, 0x20);
  EXPECT_EQ(qfd->displaymode, 2);
  EXPECT_EQ(qfd->winpos, 3);
  EXPECT_STREQ(qfd->filename, "/docs/cams.quorv");
  EXPECT_EQ(qfd->type, QVO_FILEDATA_TYPE_DOCUMENT);

  ASSERT_EQ(QVI_list_count(&main->cameras), 1);
  const Camera *cam = nth<Camera>(main->cameras, 0);
  EXPECT_STREQ(cam->id.name, "CAcam");
  EXPECT_EQ(cam->lens, 35.0f);
  EXPECT_EQ(cam->type, CAM_ORTHO);
  EXPECT_EQ(cam->flag, 0x5);
  EXPECT_EQ(cam->clipsta, 0.25f); /* stored as a double */
  EXPECT_EQ(cam->clipend, 80.0f);
  EXPECT_EQ(cam->passepartalpha, 0.0f); /* not stored */
  /* No linker for cameras here: nothing may keep an old address. */
  EXPECT_EQ(cam->ipo, nullptr);
  EXPECT_EQ(cam->adt, nullptr);
  EXPECT_EQ(cam->dof_ob, nullptr);
  EXPECT_EQ(cam->id.newid, nullptr);
  EXPECT_EQ(cam->id.next, nullptr);
  EXPECT_EQ(cam->id.lib, nullptr);
  // The count stored was 9. Reading starts it again from zero, and nothing here uses the camera.
  EXPECT_EQ(cam->id.us, 0);
  EXPECT_EQ(cam->id.flag, 0x0C00);

  const IDProperty *root = cam->id.properties;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->type, IDP_GROUP);
  ASSERT_EQ(QVI_list_count(&root->data.group), 3);
  const IDProperty *d = nth<IDProperty>(root->data.group, 0);
  const IDProperty *s = nth<IDProperty>(root->data.group, 1);
  const IDProperty *a = nth<IDProperty>(root->data.group, 2);
  EXPECT_STREQ(d->name, "d");
  // Compared exactly, as the value was stored bit for bit and one wrong bit would be an error.
  EXPECT_EQ(IDP_double_get(d), 1.0 / 3.0);
  EXPECT_STREQ(s->name, "s");
  EXPECT_STREQ(static_cast<const char *>(s->data.pointer), "hello");
  EXPECT_EQ(s->len, 6);
  EXPECT_STREQ(a->name, "a");
  ASSERT_EQ(a->len, 3);
  const int *values = static_cast<const int *>(a->data.pointer);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 2);
  EXPECT_EQ(values[2], -3);
  // The end of the list and the back link are checked too, since a walk along next alone would not
  // notice them wrong.
  EXPECT_EQ(root->data.group.last, a);
  EXPECT_EQ(a->prev, s);
}

} // namespace

/* ---------------------------------------------------------------------- */
/* Opening                                                                 */

TEST(ReaderOpen, FailuresReportTheirReason)
{
  TempFolder folder;
  DocWriter header_only(8, false);
  // The reader stops at "ENDB", so a schema placed behind it is never found and the document
  // counts as incomplete.
  DocWriter end_first(8, false);
  add_test_structs(end_first.schema);
  end_first.endb();
  end_first.dna1();
  DocWriter bad_schema(8, false);
  // The four 9 bytes are the NAME count: 0x09090909 = 151587081, the same number in either byte
  // order. No names follow, hence the "0 bytes left" in the expected message.
  bad_schema.block("DNA1", 0x10, 0, 1, Bytes{'S', 'D', 'N', 'A', 'N', 'A', 'M', 'E', 9, 9, 9, 9});

  enum Source { MEMORY, FILE_PLAIN, FILE_GZIP };
  struct Row {
    const char *name;
    Source source;
    Bytes bytes;
    const char *expected;
  };
  // Both iterators have to come from one vector, so this relies on bytes() returning a reference
  // and not a copy.
  const Bytes eleven(header_only.bytes().begin(), header_only.bytes().begin() + 11);
  // Too few bytes give another message for a file than for memory: a short file is reported as not
  // being a document, a short buffer as unreadable.
  const Row rows[] = {
      {"file shorter than a header", FILE_PLAIN, eleven, "File is not a Quorvix file"},
      {"empty file", FILE_PLAIN, {}, "File is not a Quorvix file"},
      {"memory of 11 bytes", MEMORY, eleven, "Unable to read"},
      {"memory of 0 bytes", MEMORY, {}, "Unable to read"},
      {"wrong magic", MEMORY, Bytes(40, 'Q'), "File is not a Quorvix file"},
      {"header only, memory", MEMORY, header_only.bytes(), "File incomplete"},
      {"header only, file", FILE_PLAIN, header_only.bytes(), "File incomplete"},
      {"header only, gzip file", FILE_GZIP, header_only.bytes(), "File incomplete"},
      {"end block before the schema", MEMORY, end_first.bytes(), "File incomplete"},
      {"schema that does not parse", MEMORY, bad_schema.bytes(),
       "File has a damaged structure schema: NAME count 151587081 does not fit the 0 bytes left"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ReportList reports;
    QKE_report_list_init(&reports, RPT_STORE);
    FileData *fd;
    if (row.source == MEMORY) {
      /* An empty vector may have no storage; the buffer must not be null here. */
      const uint8_t dummy = 0;
      fd = qvo_open_memory(row.bytes.empty() ? &dummy : row.bytes.data(), int64_t(row.bytes.size()),
                           &reports);
    } else {
      fd = qvo_open_file(folder.file("doc.quorv", row.bytes, row.source == FILE_GZIP).c_str(),
                         &reports);
    }
    EXPECT_EQ(fd, nullptr);
    // fd is null when the row passes. The call frees a reader that was opened against expectation,
    // so that one wrong row does not leak into the next.
    qvo_filedata_free(fd);
    // The whole list is compared, so a second message for the same failure would fail the row as
    // well.
    EXPECT_EQ(take_messages(&reports), std::vector<std::string>{row.expected});
  }
}

/* In background mode a fixed-text report is only printed: a caller that keeps its reports gets
 * the reason stored instead, to say it once with the file's name. Without a list the reason is
 * still printed, as one whole line. */
TEST(ReaderOpen, InBackgroundTheReasonIsStoredForACallerThatKeepsReports)
{
  DocWriter header_only(8, false);
  const Bytes bytes = header_only.bytes();
  // The setting is global, so it is kept here and put back at the end. The checks in between are
  // EXPECT_ ones, which do not leave the test early.
  const short background = QKE_globals.background;
  QKE_globals.background = 1;

  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  testing::internal::CaptureStdout();
  EXPECT_EQ(qvo_open_memory(bytes.data(), int64_t(bytes.size()), &reports), nullptr);
  // With a list to fill, nothing may be printed, or the user would see the reason twice once the
  // caller reports it.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(take_messages(&reports), std::vector<std::string>{"File incomplete"});

  testing::internal::CaptureStdout();
  // The same failure without a list: the reason now goes to standard output, with its "Error: "
  // prefix and a line end.
  EXPECT_EQ(qvo_open_memory(bytes.data(), int64_t(bytes.size()), nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: File incomplete\n");

  QKE_globals.background = background;
}

/* A folder is refused with the reason; a pipe nobody writes to is read (and refused) at once
 * rather than holding the open until a writer comes. */
TEST(ReaderOpen, FoldersAndPipesWithoutWriterAreRefusedAtOnce)
{
  char pattern[] = "/tmp/qv_reader_open_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string pipe = dir + "/pipe.quorv";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  EXPECT_EQ(qvo_open_file(dir.c_str(), &reports), nullptr);
  EXPECT_EQ(take_messages(&reports), std::vector<std::string>{"Unable to open (Is a directory)"});

  FileData *opened = nullptr;
  // The open runs inside a helper that tells whether it came back with no writer on the pipe. A
  // plain call would hang the whole test program if opening the pipe blocked.
  const bool returned = QV_returns_without_pipe_writer(
      pipe, [&] { opened = qvo_open_file(pipe.c_str(), &reports); });
  EXPECT_TRUE(returned) << "the open waited for a writer";
  EXPECT_EQ(opened, nullptr);
  // A pipe without a writer gives end of file at once, so it is reported just like an empty file.
  EXPECT_EQ(take_messages(&reports), std::vector<std::string>{"File is not a Quorvix file"});
  std::filesystem::remove_all(dir);
}

TEST(ReaderOpen, MissingSourcesCannotBeOpened)
{
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  // The length of 100 shows that the null pointer itself is refused, whatever size is claimed.
  EXPECT_EQ(qvo_open_memory(nullptr, 100, &reports), nullptr);
  EXPECT_EQ(qvo_open_memfile(nullptr, &reports), nullptr);
  EXPECT_EQ(qvo_open_file("/nonexistent/folder/doc.quorv", &reports), nullptr);
  // The parentheses keep the commas of the braced list from splitting the macro's arguments.
  EXPECT_EQ(take_messages(&reports),
            (std::vector<std::string>{"Unable to open", "Unable to open", "Unable to open"}));
}

TEST(ReaderOpen, HeaderSetsPointerSizeByteOrderAndVersion)
{
  struct Row {
    const char *name;
    int pointer_size;
    bool big_endian;
    int version;
    int flags; /* of switch, 4-byte file, size differs (this build has 8-byte pointers) */
  };
  const Row rows[] = {
      {"'_' 'v'", 4, false, 252, QVO_FD_FILE_POINTER_4 | QVO_FD_POINTER_DIFFERS},
      {"'_' 'V'", 4, true, 249,
       QVO_FD_SWITCH_ENDIAN | QVO_FD_FILE_POINTER_4 | QVO_FD_POINTER_DIFFERS},
      {"'-' 'V'", 8, true, 100, QVO_FD_SWITCH_ENDIAN},
      {"'-' 'v'", 8, false, 252, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DocWriter doc(row.pointer_size, row.big_endian, row.version);
    add_test_structs(doc.schema);
    // A schema and an end block are enough to open: the flags, version and name offset checked
    // below are set before any data is read.
    doc.dna1();
    doc.endb();
    FileData *fd = qvo_open_memory(doc.bytes().data(), int64_t(doc.bytes().size()), nullptr);
    ASSERT_NE(fd, nullptr);
    // Masked to the three flags that describe the header form, so other bits in fd->flags do not
    // matter here.
    EXPECT_EQ(fd->flags & (QVO_FD_SWITCH_ENDIAN | QVO_FD_FILE_POINTER_4 | QVO_FD_POINTER_DIFFERS),
              row.flags);
    EXPECT_TRUE(fd->flags & QVO_FD_HEADER_OK);
    // Each form is paired with a fixed version, and 249 and 100 show that the number is read from
    // the header and is not a default.
    EXPECT_EQ(fd->fileversion, row.version);
    /* ID.name follows four pointers in the stored ID. */
    EXPECT_EQ(fd->id_name_offs, 4 * row.pointer_size);
    qvo_filedata_free(fd);
  }
}

/* ---------------------------------------------------------------------- */
/* Header forms and conversion                                             */

TEST(ReaderForms, EveryFormReadsBackTheSameDocument)
{
  for (const Form &form : forms) {
    SCOPED_TRACE(form.name);
    std::vector<std::string> errors;
    QuorvFileData *qfd = read_memory(camera_document(form), &errors);
    // Conversion between forms is normal reading, so it must not leave a single report.
    EXPECT_TRUE(errors.empty());
    expect_camera_document(qfd);
    free_result(qfd);
  }
}

TEST(ReaderForms, FileAndGzipFileReadLikeMemory)
{
  TempFolder folder;
  for (bool gzip : {false, true}) {
    SCOPED_TRACE(gzip ? "gzip" : "plain");
    // forms[1] needs addresses widened and bytes switched, so the file path goes through both
    // conversions.
    const std::string path = folder.file("cams.quorv", camera_document(forms[1]), gzip);
    FileData *fd = qvo_open_file(path.c_str(), nullptr);
    ASSERT_NE(fd, nullptr);
    EXPECT_STREQ(fd->relabase, path.c_str());
    QuorvFileData *qfd = qvo_read_document(fd, path.c_str());
    // The reader is freed before the result is looked at, which shows that the result owns its
    // memory and keeps nothing of fd.
    qvo_filedata_free(fd);
    expect_camera_document(qfd);
    // The main is named after the path passed to qvo_read_document().
    EXPECT_STREQ(qfd->main->name, path.c_str());
    free_result(qfd);
  }
}

TEST(ReaderForms, MemoryFileInChunksReadsLikeMemory)
{
  const Bytes bytes = camera_document(forms[2]);
  struct Row {
    const char *name;
    std::vector<int> chunks;
  };
  // The sizes ignore block borders, so the reader has to join a header or record from several
  // chunks. One-byte chunks are the extreme case, where every field longer than a byte is split.
  const Row rows[] = {
      {"one chunk", {}},
      {"chunks cutting headers and records", {5, 7, 1, 13, 64, 3, 100, 2}},
      {"one-byte chunks", std::vector<int>(bytes.size(), 1)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MemFile mf = {};
    fill_memfile(&mf, bytes, row.chunks);
    FileData *fd = qvo_open_memfile(&mf, nullptr);
    ASSERT_NE(fd, nullptr);
    QuorvFileData *qfd = qvo_read_document(fd, "");
    qvo_filedata_free(fd);
    expect_camera_document(qfd);
    free_result(qfd);
    // Freed after the reader, which takes its bytes from the chunks, and after the result has been
    // checked without the reader.
    QVO_memfile_free(&mf);
  }
}

TEST(ReaderForms, MemoryFileEndingInsideABlockKeepsWhatCameBefore)
{
  /* Cut inside the "DNA1" block: the schema is never complete, so nothing opens; cut inside the
   * end block's header: everything before it is there. */
  const Bytes bytes = camera_document(forms[3]);
  struct Row {
    const char *name;
    size_t keep;
    bool opens;
  };
  // "DNA1" is the last block before "ENDB" here. Leaving off 10 bytes stays within the end block,
  // while leaving off 40 reaches back into the schema.
  const Row rows[] = {
      {"cut in the schema", bytes.size() - 40, false},
      {"cut in the end block", bytes.size() - 10, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MemFile mf = {};
    fill_memfile(&mf, Bytes(bytes.begin(), bytes.begin() + long(row.keep)), {100});
    FileData *fd = qvo_open_memfile(&mf, nullptr);
    // Compared as a yes or no, so that a row that wrongly opens is still read and freed below.
    EXPECT_EQ(fd != nullptr, row.opens);
    if (fd) {
      QuorvFileData *qfd = qvo_read_document(fd, "");
      expect_camera_document(qfd);
      free_result(qfd);
    }
    qvo_filedata_free(fd);
    QVO_memfile_free(&mf);
  }
}

/* ---------------------------------------------------------------------- */
/* Truncated and damaged documents                                         */

namespace
{

/* Schema, "GLOB", then cameras named "CAc0", "CAc1" ..., each at 0x2000 + 0x100 * i. */
DocWriter cameras_document(int count, int pointer_size = 8, bool big_endian = false)
{
  DocWriter doc(pointer_size, big_endian);
  add_test_structs(doc.schema);
  // The schema comes first here, unlike in camera_document(), so cutting the end of such a
  // document never costs the schema. No end block is written: callers add their own blocks and
  // then endb().
  doc.dna1();
  doc.struct_block("GLOB", 0x100, file_global(doc));
  for (int i = 0; i < count; i++) {
    DocRecord cam = datablock(doc, "Camera", "CAc" + std::to_string(i));
    cam.set_float("lens", 10.0 + i);
    doc.struct_block("CA", 0x2000 + 0x100 * uint64_t(i), cam);
  }
  return doc;
}

std::vector<std::string> camera_names(const QuorvFileData *qfd)
{
  // A null result gives an empty list, so a failed read shows up as a plain mismatch of names.
  std::vector<std::string> names;
  if (qfd) {
    for (const ID *id = static_cast<const ID *>(qfd->main->cameras.first); id;
         id = static_cast<const ID *>(id->next)) {
      // Skips the two-letter code, so "CAc0" is listed as "c0".
      names.push_back(id->name + 2);
    }
  }
  return names;
}

} // namespace

TEST(ReaderTruncated, ShortLastBlockIsDroppedAndTheRestOpens)
{
  DocWriter complete = cameras_document(2);
  complete.endb();
  const Bytes two = cameras_document(2).bytes();
  // The shorter document has the same bytes up to the second camera, so its size is the offset
  // where that camera's header begins. Ten bytes more cut inside the header.
  const Bytes one = cameras_document(1).bytes();
  DocWriter short_end = cameras_document(1);
  // Only the four letters, without the rest of a block header. Reading must end there as it does
  // at the end of the source.
  short_end.append(Bytes{'E', 'N', 'D', 'B'});

  struct Row {
    const char *name;
    Bytes bytes;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"complete", complete.bytes(), {"c0", "c1"}},
      {"no end block", two, {"c0", "c1"}},
      {"last block's data cut", Bytes(two.begin(), two.end() - 9), {"c0"}},
      {"last block's header cut", Bytes(two.begin(), two.begin() + long(one.size()) + 10), {"c0"}},
      {"end block of 4 bytes", short_end.bytes(), {"c0"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QuorvFileData *qfd = read_memory(row.bytes);
    EXPECT_EQ(camera_names(qfd), row.expected);
    free_result(qfd);
  }
}

TEST(ReaderTruncated, LengthBeyondTheSourceAllocatesNothing)
{
  /* A header claiming 1 GB behind it, in memory and in a gzip file. */
  DocWriter doc = cameras_document(1);
  // The header claims 2^30 bytes while 64 follow.
  doc.block("DATA", 0x9000, 0, 1, Bytes(64, 0), int64_t(1) << 30);
  TempFolder folder;
  // A gzip stream does not tell its unpacked size at the start, so here the claimed length cannot
  // simply be held against a known size.
  const std::string path = folder.file("big.quorv", doc.bytes(), true);
  for (bool file : {false, true}) {
    SCOPED_TRACE(file ? "gzip file" : "memory");
    // The peak is reset before the open, so the limit covers opening and reading together.
    MEM_reset_peak_bytes();
    const size_t before = MEM_bytes_in_use();
    FileData *fd = file ? qvo_open_file(path.c_str(), nullptr)
                        : qvo_open_memory(doc.bytes().data(), int64_t(doc.bytes().size()), nullptr);
    ASSERT_NE(fd, nullptr);
    QuorvFileData *qfd = qvo_read_document(fd, "");
    // 16 MB leaves ample room for the schema and one camera, but is far below the 1 GB a trusting
    // allocation would need.
    EXPECT_LT(MEM_peak_bytes() - before, size_t(16) << 20);
    EXPECT_EQ(camera_names(qfd), std::vector<std::string>{"c0"});
    free_result(qfd);
    qvo_filedata_free(fd);
  }
}

TEST(ReaderDamaged, BadBlocksAreSkipped)
{
  struct Row {
    const char *name;
    // A plain function pointer is enough because the lambdas capture nothing; each gets the
    // document to add its block to.
    void (*add)(DocWriter &doc);
    std::vector<std::string> expected;
  };
  // In most rows "good" must follow "c0": the bad block is dropped but its length still leads to
  // the next header. With a negative length there is no next position to go to, so the last row
  // expects "c0" alone.
  const Row rows[] = {
      {"struct index past the schema",
       [](DocWriter &d) { d.block("CA", 0x50, 999, 1, datablock(d, "Camera", "CAbad").bytes()); },
       {"c0", "good"}},
      {"negative struct index",
       [](DocWriter &d) { d.block("CA", 0x50, -1, 1, datablock(d, "Camera", "CAbad").bytes()); },
       {"c0", "good"}},
      {"count 0",
       [](DocWriter &d) {
         d.block("CA", 0x50, d.schema.index_of("Camera"), 0,
                 datablock(d, "Camera", "CAbad").bytes());
       },
       {"c0", "good"}},
      {"negative count",
       [](DocWriter &d) {
         d.block("CA", 0x50, d.schema.index_of("Camera"), -4,
                 datablock(d, "Camera", "CAbad").bytes());
       },
       {"c0", "good"}},
      {"count larger than the data",
       [](DocWriter &d) {
         // Two records are claimed but the data holds one, so reading the second would run past
         // the block.
         d.block("CA", 0x50, d.schema.index_of("Camera"), 2,
                 datablock(d, "Camera", "CAbad").bytes());
       },
       {"c0", "good"}},
      {"count whose byte size overflows 32 bits",
       [](DocWriter &d) {
         // For a record size S that is a multiple of 4, 0x40000001 * S is S modulo 2^32. A 32-bit
         // product would thus equal the real data length and look right, so the size has to be
         // worked out in more bits.
         d.block("CA", 0x50, d.schema.index_of("Camera"), 0x40000001,
                 datablock(d, "Camera", "CAbad").bytes());
       },
       {"c0", "good"}},
      {"struct that is not the code's",
       [](DocWriter &d) { d.struct_block("CA", 0x50, datablock(d, "Library", "CAbad")); },
       {"c0", "good"}},
      {"raw data under a data-block code",
       [](DocWriter &d) { d.raw_block("CA", 0x50, datablock(d, "Camera", "CAbad").bytes()); },
       {"c0", "good"}},
      {"unknown two-letter code",
       [](DocWriter &d) { d.struct_block("QQ", 0x50, datablock(d, "Camera", "CAbad")); },
       {"c0", "good"}},
      {"unknown word code",
       [](DocWriter &d) { d.struct_block("ABCD", 0x50, datablock(d, "Camera", "CAbad")); },
       {"c0", "good"}},
      {"placeholder without a library before it",
       [](DocWriter &d) { d.struct_block("ID", 0x50, d.record("ID").set_chars("name", "CAbad")); },
       {"c0", "good"}},
      {"empty block",
       [](DocWriter &d) { d.block("CA", 0x50, d.schema.index_of("Camera"), 1, {}); },
       {"c0", "good"}},
      {"negative length ends the reading",
       [](DocWriter &d) { d.block("CA", 0x50, d.schema.index_of("Camera"), 1, {}, -8); },
       {"c0"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DocWriter doc = cameras_document(1);
    // The bad block sits between two sound cameras, so a row shows both that earlier data is kept
    // and whether reading goes on behind it.
    row.add(doc);
    doc.struct_block("CA", 0x60, datablock(doc, "Camera", "CAgood"));
    doc.endb();
    QuorvFileData *qfd = read_memory(doc.bytes());
    EXPECT_EQ(camera_names(qfd), row.expected);
    free_result(qfd);
  }
}

TEST(ReaderDamaged, CharacterArraysAreTerminated)
{
  DocWriter doc(4, true);
  add_test_structs(doc.schema);
  doc.dna1();
  DocRecord fg = file_global(doc);
  // 240 characters fill the field completely and leave no room for a terminator. The reader gives
  // up the last one, which leaves 239.
  fg.set_chars("filename", std::string(240, 'f'));
  doc.struct_block("GLOB", 0x100, fg);
  // The code and 22 letters make 24 characters, again the full field. 23 of them remain: the code
  // and 21 letters.
  DocRecord cam = datablock(doc, "Camera", "CA" + std::string(22, 'n'));
  // The property record has to be reachable from the camera, otherwise it would be freed as
  // unclaimed and its name could not be checked.
  cam.set_pointer("id.properties", 0x300);
  doc.struct_block("CA", 0x200, cam);
  DocRecord group = idprop(doc, IDP_GROUP, std::string(32, 'p'));
  doc.struct_block("DATA", 0x300, group);
  doc.endb();

  QuorvFileData *qfd = read_memory(doc.bytes());
  ASSERT_NE(qfd, nullptr);
  EXPECT_EQ(std::strlen(qfd->filename), 239u);
  const Camera *c = nth<Camera>(qfd->main->cameras, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(std::string(c->id.name), "CA" + std::string(21, 'n'));
  ASSERT_NE(c->id.properties, nullptr);
  EXPECT_EQ(std::string(c->id.properties->name), std::string(31, 'p'));
  free_result(qfd);
}

/* ---------------------------------------------------------------------- */
/* Data blocks                                                             */

TEST(ReaderDatablocks, FakeUserMeansOneUser)
{
  struct Row {
    const char *name;
    int stored_flag;
    int stored_users;
    int users;
    int flag; /* after the read: the stored high byte, nothing of the low one */
  };
  // The stored counts 5, 7, 0 and 3 have no effect: the fake user flag alone decides between 1 and
  // 0. In the third row the bit 0x1 is dropped and 0x0400 kept, as only the high byte of the flag
  // survives.
  const Row rows[] = {
      {"fake user", ID_FLAG_FAKEUSER, 5, 1, ID_FLAG_FAKEUSER},
      {"no fake user", 0, 7, 0, 0},
      {"fake user among other bits", ID_FLAG_FAKEUSER | 0x0400 | 0x1, 0, 1,
       ID_FLAG_FAKEUSER | 0x0400},
      {"low byte only", 0x00FF, 3, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DocWriter doc = cameras_document(0);
    DocRecord cam = datablock(doc, "Camera", "CAuser");
    cam.set_int("id.flag", row.stored_flag).set_int("id.us", row.stored_users);
    doc.struct_block("CA", 0x200, cam);
    doc.endb();
    QuorvFileData *qfd = read_memory(doc.bytes());
    ASSERT_NE(qfd, nullptr);
    const Camera *c = nth<Camera>(qfd->main->cameras, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id.us, row.users);
    EXPECT_EQ(c->id.flag, row.flag);
    free_result(qfd);
  }
}

TEST(ReaderDatablocks, BlockCodeDecidesTheNameCode)
{
  DocWriter doc = cameras_document(0);
  // The block says camera and the name says object. The block code wins, as it also chose the
  // struct and the list; a name left as "OB" would disagree with the list the camera is in.
  doc.struct_block("CA", 0x200, datablock(doc, "Camera", "OBnot_an_object"));
  doc.endb();
  QuorvFileData *qfd = read_memory(doc.bytes());
  ASSERT_NE(qfd, nullptr);
  ASSERT_EQ(QVI_list_count(&qfd->main->cameras), 1);
  EXPECT_STREQ(nth<ID>(qfd->main->cameras, 0)->name, "CAnot_an_object");
  free_result(qfd);
}

TEST(ReaderDatablocks, ScreenBlocksAreReadAsScreensAndLinkTheFileGlobals)
{
  struct Row {
    const char *name;
    uint64_t curscreen, curscene;
    bool screen_found, scene_found;
  };
  /* Screen at 0x400, scene at 0x500. */
  const Row rows[] = {
      {"both stored", 0x400, 0x500, true, true},
      {"scene not stored", 0x400, 0, true, false},
      {"screen pointing at the scene", 0x500, 0x500, false, true},
      {"scene pointing at the screen", 0x400, 0x400, true, false},
      {"addresses not in the document", 0x999, 0x998, false, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DocWriter doc = cameras_document(0);
    // Screens are stored under the block code "SN", while in memory their names begin with "SR",
    // so the reader changes the code in the name too.
    doc.struct_block("SN", 0x400,
                     datablock(doc, "bScreen", "SNlayout").set_pointer("scene", 0x500));
    doc.struct_block("SC", 0x500, datablock(doc, "Scene", "SCscene"));
    DocRecord fg = file_global(doc);
    fg.set_pointer("curscreen", row.curscreen).set_pointer("curscene", row.curscene);
    // cameras_document() has already written a "GLOB" without these pointers. This second one,
    // with its own address, supplies them.
    doc.struct_block("GLOB", 0x101, fg);
    doc.endb();
    QuorvFileData *qfd = read_memory(doc.bytes());
    ASSERT_NE(qfd, nullptr);
    ASSERT_EQ(QVI_list_count(&qfd->main->screens), 1);
    bScreen *screen = nth<bScreen>(qfd->main->screens, 0);
    EXPECT_STREQ(screen->id.name, "SRlayout");
    EXPECT_EQ(screen->scene, nullptr); /* no screen linker yet */
    // The screen and scene are read before this "GLOB", and the pointers must still resolve by
    // type as well as by address.
    EXPECT_EQ(qfd->curscreen, row.screen_found ? screen : nullptr);
    EXPECT_EQ(qfd->curscene, row.scene_found ? nth<Scene>(qfd->main->scenes, 0) : nullptr);
    free_result(qfd);
  }
}

TEST(ReaderDatablocks, SubblocksWithOneAddressFirstWins)
{
  DocWriter doc = cameras_document(0);
  doc.struct_block("CA", 0x200,
                   datablock(doc, "Camera", "CAdup").set_pointer("id.properties", 0x300));
  doc.struct_block("DATA", 0x300, idprop(doc, IDP_INT, "first").set_int("data.val", 1));
  // Both records claim address 0x300. The lookup has to give the first one, and its name and value
  // must come from the same record.
  doc.struct_block("DATA", 0x300, idprop(doc, IDP_INT, "second").set_int("data.val", 2));
  doc.endb();
  QuorvFileData *qfd = read_memory(doc.bytes());
  ASSERT_NE(qfd, nullptr);
  const IDProperty *prop = nth<Camera>(qfd->main->cameras, 0)->id.properties;
  ASSERT_NE(prop, nullptr);
  EXPECT_STREQ(prop->name, "first");
  EXPECT_EQ(IDP_int_get(prop), 1);
  free_result(qfd); /* the second record was freed with its data block: no leak */
}

TEST(ReaderDatablocks, PropertyDataIsHeldToWhatWasStored)
{
  struct Row {
    const char *name;
    int type, subtype, len;
    Bytes data; /* the raw block the property points at, none when empty */
    int expected_len;
  };
  // Lengths are cut to what is stored: a string of 50 in a 4-byte record becomes 4, and five
  // integers in 8 bytes become two. Where no elements can be made out, the length becomes 0, so
  // later code has nothing to index.
  const Row rows[] = {
      {"string longer than its record", IDP_STRING, 0, 50, {'a', 'b', 'c', 0}, 4},
      {"string without a terminator",
       IDP_STRING,
       0,
       8,
       {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'},
       8},
      /* Keeps the elements its record holds; the damage is reported (a damage test checks). */
      {"array longer than its record", IDP_ARRAY, IDP_INT, 5, Bytes(8, 0), 2},
      {"array of an unknown kind", IDP_ARRAY, 3, 1, Bytes(8, 0), 0},
      {"array without data", IDP_ARRAY, IDP_FLOAT, 2, {}, 0},
      {"property array without records", IDP_IDPARRAY, 0, 2, Bytes(8, 0), 0},
      {"group array pointing at raw bytes", IDP_ARRAY, IDP_GROUP, 1, Bytes(8, 0x7F), 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DocWriter doc = cameras_document(0);
    doc.struct_block("CA", 0x200,
                     datablock(doc, "Camera", "CAp").set_pointer("id.properties", 0x300));
    DocRecord prop = idprop(doc, row.type, "p").set_int("subtype", row.subtype);
    // The address is set in all rows. Where data is empty no block is written for it, so the
    // pointer leads nowhere.
    prop.set_int("len", row.len).set_pointer("data.pointer", 0x400);
    doc.struct_block("DATA", 0x300, prop);
    if (!row.data.empty()) {
      doc.raw_block("DATA", 0x400, row.data);
    }
    doc.endb();
    QuorvFileData *qfd = read_memory(doc.bytes());
    ASSERT_NE(qfd, nullptr);
    const IDProperty *p = nth<Camera>(qfd->main->cameras, 0)->id.properties;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->len, row.expected_len);
    if (row.type == IDP_STRING) {
      // len counts the terminator. For the eight letters without one the last letter is replaced,
      // so strlen gives 7 and len stays 8.
      EXPECT_EQ(std::strlen(static_cast<const char *>(p->data.pointer)) + 1,
                size_t(row.expected_len));
    }
    if (row.type == IDP_ARRAY && row.subtype == IDP_GROUP) {
      /* The element address resolves to nothing: a null element, not the raw bytes. */
      EXPECT_EQ(static_cast<IDProperty **>(p->data.pointer)[0], nullptr);
    }
    free_result(qfd);
  }
}

/* ---------------------------------------------------------------------- */
/* Per-type slots                                                          */

namespace
{

// The slots are plain functions with no context argument, so the calls are collected in a global.
// It keeps its content between tests and has to be cleared before use.
std::vector<std::string> slot_calls;

void record_direct_link(FileData *, Main *, ID *id)
{
  slot_calls.push_back(std::string("direct ") + id->name);
}

/* A camera linker that leaves dof_ob for library linking. */
void camera_lib_link(FileData *fd, Main *, ID *id)
{
  Camera *cam = reinterpret_cast<Camera *>(id);
  slot_calls.push_back(std::string("lib ") + id->name);
  // dof_ob still holds the old address at this point. The lookup turns it into the object, or into
  // null when the address is unknown or belongs to another type.
  cam->dof_ob = reinterpret_cast<Object *>(qvo_new_lib_address(fd, id->lib, cam->dof_ob, ID_OB));
}

void object_lib_link(FileData *, Main *, ID *id)
{
  slot_calls.push_back(std::string("lib ") + id->name);
}

} // namespace

TEST(ReaderSlots, LinkersSeeTheirBlocksAndResolveOnlyBlocksOfTheirCode)
{
  // The read calls through these slots, so the guards have to stay in scope until it is done.
  SlotGuard camera(ID_CA), object(ID_OB);
  camera.slots() = {record_direct_link, camera_lib_link, nullptr};
  object.slots() = {record_direct_link, object_lib_link, nullptr};
  slot_calls.clear();

  DocWriter doc = cameras_document(0);
  // The camera comes before the object it points at. That works because library linking starts
  // only after all blocks have been read and entered.
  doc.struct_block("CA", 0x200, datablock(doc, "Camera", "CAfocus").set_pointer("dof_ob", 0x600));
  // Points at its own address, 0x300. The block exists, but it is a camera, and the linker asks
  // for ID_OB.
  doc.struct_block("CA", 0x300, datablock(doc, "Camera", "CAself").set_pointer("dof_ob", 0x300));
  doc.struct_block("CA", 0x400, datablock(doc, "Camera", "CAgone").set_pointer("dof_ob", 0x999));
  doc.struct_block("OB", 0x600, datablock(doc, "Object", "OBtarget"));
  doc.struct_block("LI", 0x700, datablock(doc, "Library", "LIlib"));
  doc.endb();
  QuorvFileData *qfd = read_memory(doc.bytes());
  ASSERT_NE(qfd, nullptr);
  const Main *main = qfd->main;
  const Object *target = nth<Object>(main->objects, 0);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(nth<Camera>(main->cameras, 0)->dof_ob, target);
  EXPECT_EQ(nth<Camera>(main->cameras, 1)->dof_ob, nullptr); /* a camera, not an object */
  EXPECT_EQ(nth<Camera>(main->cameras, 2)->dof_ob, nullptr); /* not in the document */
  /* Objects are resolved before cameras. */
  EXPECT_EQ(slot_calls, (std::vector<std::string>{
                            "direct CAfocus", "direct CAself", "direct CAgone", "direct OBtarget",
                            "lib OBtarget", "lib CAfocus", "lib CAself", "lib CAgone"}));
  // The read marks blocks that still need library linking. A mark left behind would mean that a
  // block was passed over, with old addresses still in its fields.
  for (const ListBase *list : {&main->cameras, &main->objects}) {
    for (const ID *id = static_cast<const ID *>(list->first); id;
         id = static_cast<const ID *>(id->next)) {
      EXPECT_FALSE(id->flag & QVO_ID_FLAG_NEED_LINK) << id->name;
    }
  }
  const Library *lib = nth<Library>(main->libraries, 0);
  ASSERT_NE(lib, nullptr);
  // A library read from the document is given one user by the reader.
  EXPECT_EQ(lib->id.us, 1);
  EXPECT_EQ(lib->filedata, nullptr); /* no library linker: its pointers were cleared */
  free_result(qfd);
}

namespace
{

/* What library reading does with an "LI" block: a main for the placeholders after it. */
void library_main_direct_link(FileData *fd, Main *, ID *id)
{
  Main *libmain = MEM_calloc_struct<Main>("directlink");
  // The cast relies on the ID being the first member of Library, as it is in the other data-block
  // structs.
  libmain->curlib = reinterpret_cast<Library *>(id);
  // Once in fd->mainlist, the new main belongs to the reader, so the test does not free it.
  QVI_list_push_back(&fd->mainlist, libmain);
}

} // namespace

/* A read that found no data-block reader installed at all kept only the blocks' list links and
 * said nothing: it reports that, unless the caller reads the bare layout on purpose or some type
 * has a reader (a type without one is read that way by design). */
TEST(ReaderSlots, ReadsWithoutAnyBlockReaderSaySo)
{
  struct Row {
    const char *name;
    bool on_purpose;
    bool camera_reader;
    std::vector<std::string> errors;
  };
  // The 2 in the message is the number of cameras written below. The text is compared in full, so
  // a change of wording has to be made here too.
  const Row rows[] = {
      {"none installed", false, false,
       {"document in memory: no data-block readers are installed; 2 data blocks were read with "
        "their links cleared"}},
      {"none installed, on purpose", true, false, {}},
      {"one type with a reader", false, true, {}},
  };
  SlotGuard camera(ID_CA);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    camera.slots().direct_link = row.camera_reader ? record_direct_link : nullptr;
    DocWriter doc = cameras_document(2);
    doc.endb();
    QVO_read_without_block_readers_on_purpose(row.on_purpose);
    std::vector<std::string> errors;
    QuorvFileData *qfd = read_memory(doc.bytes(), &errors);
    // Back to the setting the whole program runs with. It stands before the ASSERT_, which could
    // leave the test and let a false setting reach the tests after it.
    QVO_read_without_block_readers_on_purpose(true);
    ASSERT_NE(qfd, nullptr);
    // The cameras are read in all three rows; only the report differs.
    EXPECT_EQ(camera_names(qfd), (std::vector<std::string>{"c0", "c1"}));
    EXPECT_EQ(errors, row.errors);
    free_result(qfd);
  }
}

TEST(ReaderSlots, PlaceholdersNeverOutliveTheRead)
{
  SlotGuard library(ID_LI);
  for (bool with_library_main : {false, true}) {
    SCOPED_TRACE(with_library_main ? "library main" : "no library main");
    // Without the slot function there is no main to put the placeholder in, and with it there is
    // one. The outcome must be the same in both cases.
    library.slots().direct_link = with_library_main ? library_main_direct_link : nullptr;
    DocWriter doc = cameras_document(0);
    doc.struct_block("LI", 0x700, datablock(doc, "Library", "LIlib"));
    doc.struct_block("ID", 0x800, doc.record("ID").set_chars("name", "OBlinked"));
    doc.struct_block("CA", 0x900, datablock(doc, "Camera", "CAuser").set_pointer("dof_ob", 0x800));
    doc.endb();

    // Opened by hand, because the reader's library map is asked after the read, before fd is
    // freed.
    FileData *fd = qvo_open_memory(doc.bytes().data(), int64_t(doc.bytes().size()), nullptr);
    ASSERT_NE(fd, nullptr);
    QuorvFileData *qfd = qvo_read_document(fd, "");
    ASSERT_NE(qfd, nullptr);
    EXPECT_EQ(QVI_list_count(&qfd->main->objects), 0);
    EXPECT_EQ(QVI_list_count(&qfd->main->libraries), 1);
    // Code 0 accepts a block of any type, so null here means that the old address no longer leads
    // to anything, and not just that the type was wrong.
    EXPECT_EQ(qvo_new_lib_address(fd, nullptr, reinterpret_cast<const void *>(0x800), 0), nullptr);
    qvo_filedata_free(fd);
    free_result(qfd);
  }
}

TEST(ReaderSlots, UndoReadsSkipLibraryBlocks)
{
  DocWriter doc = cameras_document(1);
  doc.struct_block("LI", 0x700, datablock(doc, "Library", "LIlib"));
  doc.endb();
  for (bool undo : {false, true}) {
    SCOPED_TRACE(undo ? "undo memory file" : "memory");
    MemFile mf = {};
    // Filled in both passes so that the clean-up at the end is the same, though only the undo pass
    // reads from it.
    fill_memfile(&mf, doc.bytes(), {});
    FileData *fd = undo ? qvo_open_memfile(&mf, nullptr)
                        : qvo_open_memory(doc.bytes().data(), int64_t(doc.bytes().size()), nullptr);
    ASSERT_NE(fd, nullptr);
    QuorvFileData *qfd = qvo_read_document(fd, "");
    qvo_filedata_free(fd);
    ASSERT_NE(qfd, nullptr);
    // An undo step leaves libraries to the data already in memory, so reading the block again
    // would make a second copy of it.
    EXPECT_EQ(QVI_list_count(&qfd->main->libraries), undo ? 0 : 1);
    EXPECT_EQ(camera_names(qfd), std::vector<std::string>{"c0"});
    free_result(qfd);
    QVO_memfile_free(&mf);
  }
}

/* ---------------------------------------------------------------------- */
/* Block walk                                                              */

TEST(ReaderBlocks, WalkFindAndIdNames)
{
  for (const Form &form : forms) {
    SCOPED_TRACE(form.name);
    DocWriter doc = cameras_document(3, form.pointer_size, form.big_endian);
    doc.endb();
    FileData *fd = qvo_open_memory(doc.bytes().data(), int64_t(doc.bytes().size()), nullptr);
    ASSERT_NE(fd, nullptr);
    /* The schema search read up to "DNA1" only. */
    EXPECT_EQ(QVI_list_count(&fd->listbase), 1);

    // key() gives the address as the reader holds it for the form at hand, which need not be the
    // number written here.
    BHead *found = qvo_bhead_find_old(fd, reinterpret_cast<const void *>(doc.key(0x2100)));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->code, QVO_idcode_block_code(ID_CA));
    char name[24];
    // The name is taken straight from the stored block, before any conversion, which is why the
    // reader has to know its offset in the document's own layout.
    EXPECT_TRUE(qvo_bhead_id_name(fd, found, name));
    EXPECT_STREQ(name, "CAc1");
    BHead *before = qvo_bhead_prev(fd, found);
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(qvo_bhead_id_name(fd, before, name));
    EXPECT_STREQ(name, "CAc0");
    // 0x2180 lies between the cameras at 0x2100 and 0x2200. Only an exact block address counts,
    // never the nearest one below.
    EXPECT_EQ(qvo_bhead_find_old(fd, reinterpret_cast<const void *>(doc.key(0x2180))), nullptr);
    EXPECT_EQ(qvo_bhead_find_old(fd, nullptr), nullptr);
    /* GLOB, then "DNA1" before it: the first block. */
    EXPECT_EQ(qvo_bhead_first(fd)->code, QVO_CODE_DNA1);
    // The walk backwards ends with null at the first block, so a loop over it has a natural end.
    EXPECT_EQ(qvo_bhead_prev(fd, qvo_bhead_first(fd)), nullptr);

    Main *main = MEM_calloc_struct<Main>("main");
    // The versions are read here without reading the document as a whole, into a main that serves
    // only as their holder.
    qvo_read_file_versions(fd, main);
    EXPECT_EQ(main->subversionfile, 5);
    EXPECT_EQ(main->minversionfile, 250);
    /* A second pass over the same blocks reads them as they are (no second byte switch). */
    qvo_read_file_versions(fd, main);
    EXPECT_EQ(main->subversionfile, 5);
    MEM_free_block(main);
    qvo_filedata_free(fd);
  }
}

/* ---------------------------------------------------------------------- */
/* User preferences                                                        */

TEST(ReaderUser, FirstUserBlockIsTheResult)
{
  DocWriter doc = cameras_document(0);
  doc.struct_block("USER", 0x200, doc.record("UserDef").set_int("flag", 11).set_int("savetime", 2));
  // Belongs to the first "USER" block. It sits between the two so that the reader has to pass over
  // following data to reach the second one, which it then ignores.
  doc.raw_block("DATA", 0x210, Bytes(16, 1));
  doc.struct_block("USER", 0x300, doc.record("UserDef").set_int("flag", 22));
  doc.endb();
  QuorvFileData *qfd = read_memory(doc.bytes());
  ASSERT_NE(qfd, nullptr);
  ASSERT_NE(qfd->user, nullptr);
  EXPECT_EQ(qfd->user->flag, 11);
  EXPECT_EQ(qfd->user->savetime, 2);
  // Lists the document does not fill have to come back empty, with no old address left in them.
  EXPECT_EQ(qfd->user->themes.first, nullptr);
  EXPECT_EQ(qfd->user->keymaps.first, nullptr);
  free_result(qfd);
}

/* ---------------------------------------------------------------------- */
/* The writer's output                                                     */

TEST(ReaderWriterOutput, EmptyMainReadsBack)
{
  QKE_globals_init();
  TempFolder folder;
  const std::string plain = (folder.path / "empty.quorv").string();
  const std::string compressed = (folder.path / "empty_gz.quorv").string();
  ASSERT_EQ(QVO_write_file(QKE_globals.main, plain.c_str(), 0, nullptr), 1);
  ASSERT_EQ(QVO_write_file(QKE_globals.main, compressed.c_str(), QVO_SAVE_COMPRESS, nullptr), 1);
  // The undo file has to outlive the reader opened on it below, so it is freed only after the
  // loop.
  MemFile mf = {};
  ASSERT_EQ(QVO_write_undo(QKE_globals.main, nullptr, &mf, 0), 1);

  struct Row {
    const char *name;
    FileData *fd;
  };
  // All three sources are opened up front, and each reader is freed in its own row after the
  // document has been read.
  const Row rows[] = {
      {"undo memory file", qvo_open_memfile(&mf, nullptr)},
      {"file", qvo_open_file(plain.c_str(), nullptr)},
      {"compressed file", qvo_open_file(compressed.c_str(), nullptr)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.fd, nullptr);
    // What this build writes is already in its own form, so neither bytes nor address sizes need
    // converting.
    EXPECT_EQ(row.fd->flags & (QVO_FD_SWITCH_ENDIAN | QVO_FD_POINTER_DIFFERS), 0);
    QuorvFileData *qfd = qvo_read_document(row.fd, "/somewhere/empty.quorv");
    ASSERT_NE(qfd, nullptr);
    const Main *main = qfd->main;
    EXPECT_EQ(main->versionfile, QVO_FILE_VERSION);
    EXPECT_EQ(main->subversionfile, QVO_FILE_SUBVERSION);
    EXPECT_EQ(main->minversionfile, QVO_FILE_MINVERSION);
    // The name comes from the argument, which is deliberately none of the paths written above.
    EXPECT_STREQ(main->name, "/somewhere/empty.quorv");
    ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
    const int count = QKE_main_list_array(qfd->main, lists);
    // Goes through all lists of the main, so a block that turned up under any type would be
    // noticed.
    for (int a = 0; a < count; a++) {
      EXPECT_EQ(lists[a]->first, nullptr);
    }
    EXPECT_EQ(qfd->curscreen, nullptr);
    EXPECT_EQ(qfd->curscene, nullptr);
    EXPECT_EQ(qfd->user, nullptr);
    qvo_filedata_free(row.fd);
    free_result(qfd);
  }
  QVO_memfile_free(&mf);
  QKE_main_destroy(QKE_globals.main);
  // The main has just been destroyed, and a later test must not find the old pointer in the
  // globals.
  QKE_globals.main = nullptr;
}

/* ---------------------------------------------------------------------- */
/* File names                                                              */

TEST(ReaderNames, DocumentExtensions)
{
  struct Row {
    const char *name;
    bool expected;
  };
  // Case does not matter, and ".gz" counts only behind a document extension. The extension has to
  // end the name, so a further character or a slash makes it fail.
  const Row rows[] = {
      {"a.quorv", true},    {"a.QUORV", true},   {"a.quo", true}, {"a.quorv.gz", true},
      {"a.Quorv.GZ", true}, {"a.quorv1", false}, {"a.gz", false}, {"quorv", false},
      {"", false},          {"a.quorv/", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QVO_has_document_extension(row.name), row.expected);
  }
  EXPECT_FALSE(QVO_has_document_extension(nullptr));
}

TEST(ReaderNames, LibraryPaths)
{
  struct Row {
    const char *path;
    int recognised;
    const char *dir;
    const char *group;
  };
  // A path must end in a separator and have a folder before the document, and both kinds of slash
  // are accepted. "Screen" is no group that can be linked from, so that row is recognised but its
  // group comes back empty.
  const Row rows[] = {
      {"dir/lib.quorv/Object/", 1, "dir/lib.quorv", "Object"},
      {"dir/lib.quorv/", 1, "dir/lib.quorv", ""},
      {"dir/lib.quorv/Screen/", 1, "dir/lib.quorv", ""},
      {"C:\\d\\lib.quorv\\Mesh\\", 1, "C:\\d\\lib.quorv", "Mesh"},
      {"dir/notes.txt/Object/", 0, nullptr, nullptr},
      {"dir/lib.quorv/Object", 0, nullptr, nullptr},
      {"a.quo/", 0, nullptr, nullptr}, /* 6 characters */
      {"lib.quorv/Object/", 0, nullptr, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.path);
    // Starts with other text, so an expected empty group proves that the call wrote it. dir is
    // left unset and is read only when the path was recognised.
    char dir[240], group[32] = "unchanged";
    EXPECT_EQ(QVO_split_library_path(row.path, dir, group), row.recognised);
    if (row.recognised) {
      EXPECT_STREQ(dir, row.dir);
      EXPECT_STREQ(group, row.group);
    }
  }
  char dir[240], group[32];
  // 60 letters do not fit the 32 bytes of group. The path still counts as recognised, and 31
  // letters and the terminator are stored.
  const std::string long_group = "dir/lib.quorv/" + std::string(60, 'g') + "/";
  EXPECT_EQ(QVO_split_library_path(long_group.c_str(), dir, group), 1);
  EXPECT_EQ(std::string(group), std::string(31, 'g'));
}
