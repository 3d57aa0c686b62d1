/* Saving files: the temporary "@" files, compression, replacing the target and every way a
 * save can fail without touching a good file. */

#include "doc_blocks.h"
#include "qv_test_file_size_limit.h"
#include "qv_test_fsync.h"

#include "QKE_report.h"
#include "QVI_listbase.h"
#include "image_types.h"
#include "QVI_path.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{

void write_text(const fs::path &path, const std::string &text)
{
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string read_text(const fs::path &path)
{
  const Bytes bytes = read_raw(path);
  return std::string(bytes.begin(), bytes.end());
}

/* A data block writer whose only block is one large array of bytes, making the document larger
 * than a file size limit. */
std::vector<uint8_t> noise;
void write_noise(WriteData *wd, ListBase *list)
{
  if (list->first) {
    qvo_write_raw(wd, QVO_CODE_DATA, noise.size(), noise.data());
  }
}

} // namespace

struct SaveFile : WriterFixture {
  TempDir dir;
  std::string target;
  ReportList reports = {};

  void SetUp() override
  {
    WriterFixture::SetUp();
    QKE_report_list_init(&reports, RPT_STORE);
    target = (dir / "scene.quorv").string();
    add_block(&bmain()->meshes, ID_ME, "Mesh");
  }
  void TearDown() override
  {
    QKE_report_list_clear(&reports);
    noise.clear();
    WriterFixture::TearDown();
  }

  int save(const std::string &path, int flags)
  {
    return QVO_write_file(bmain(), path.c_str(), flags, &reports);
  }

  /* The document an undo write makes of the same main database: a file holds the same bytes
   * when there is no window layout and no user preferences to store. */
  Bytes expected_document(int save_flags = 0)
  {
    MemFile mf = {};
    const Bytes bytes = write_undo_bytes(nullptr, &mf, save_flags);
    QVO_memfile_free(&mf);
    return bytes;
  }

  void make_noise(size_t bytes)
  {
    noise.resize(bytes);
    uint32_t x = 2463534242u; /* xorshift32 */
    for (uint8_t &b : noise) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      b = uint8_t(x >> 24);
    }
    *qvo_id_writer_slot(ID_ME) = write_noise;
  }

  /* The stored reports, all of which must be errors; the list is emptied. */
  std::vector<std::string> messages()
  {
    std::vector<std::string> out;
    for (const Report *r = static_cast<const Report *>(reports.list.first); r; r = r->next) {
      EXPECT_EQ(r->type, RPT_ERROR) << r->message;
      out.emplace_back(r->message);
    }
    QKE_report_list_clear(&reports);
    return out;
  }
};

TEST_F(SaveFile, PlainAndCompressedOverAnExistingFile)
{
  struct Row {
    const char *name;
    int flags;
    bool gzip;
  };
  for (const Row &row : {Row{"plain", 0, false}, Row{"compressed", QVO_SAVE_COMPRESS, true}}) {
    SCOPED_TRACE(row.name);
    write_text(target, "the previous version");
    ASSERT_EQ(save(target, row.flags), 1);
    EXPECT_EQ(is_gzip(target), row.gzip);
    EXPECT_EQ(read_document_file(target), expected_document(row.flags));
    EXPECT_FALSE(fs::exists(target + "@"));
    EXPECT_FALSE(fs::exists(target + "@.gz"));
    EXPECT_TRUE(messages().empty());
  }
}

/* A file takes a long array in one write where an undo step cuts it into 32,768-byte pieces;
 * both must hold the same bytes, including the zero padding of a length that is not a multiple
 * of 4. */
TEST_F(SaveFile, LongArraysGoToTheFileAsTheyGoIntoUndoSteps)
{
  struct Row {
    const char *name;
    size_t length;
  };
  const Row rows[] = {
      {"buffered: exactly one piece", 32768},
      {"direct: one piece and one byte", 32769},
      {"direct: padded tail", 100003},
      {"direct: many pieces", 3 * 1024 * 1024 + 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    make_noise(row.length);
    ASSERT_EQ(save(target, 0), 1);
    const Bytes saved = read_raw(target);
    EXPECT_EQ(saved, expected_document());

    const Document doc = parse_document(saved);
    EXPECT_TRUE(doc.ended);
    const Block *array = doc.find("DATA");
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->data.size(), (row.length + 3) & ~size_t(3));
    EXPECT_TRUE(std::equal(noise.begin(), noise.end(), array->data.begin()));
    EXPECT_TRUE(std::all_of(array->data.begin() + long(row.length), array->data.end(),
                            [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(messages().empty());
  }
}

/* Makes the target a folder between the write and the rename, as another program could. */
void plant_folder(const char *target, void *)
{
  fs::create_directory(target);
  write_text(fs::path(target) / "inside", "kept");
}

TEST_F(SaveFile, TargetThatCannotBeReplacedKeepsTheDocumentUnderTheTemporaryName)
{
  struct Row {
    const char *name;
    int flags;
    const char *message;
    const char *kept; /* the complete document's name */
  };
  const Row rows[] = {
      {"plain", 0, "Can't change old file. File saved with @", "@"},
      {"compressed", QVO_SAVE_COMPRESS, "Can't change old file. File saved with @.", "@.gz"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    /* rename(2) cannot put a file in a folder's place. */
    const fs::path blocked = dir / (std::string("blocked_") + row.name);

    EXPECT_EQ(
        QVO_write_file_then(bmain(), blocked.c_str(), row.flags, &reports, plant_folder, nullptr),
        0);
    EXPECT_EQ(messages(), std::vector<std::string>{row.message});
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_EQ(read_text(blocked / "inside"), "kept");
    const Document kept = parse_document(read_document_file(blocked.string() + row.kept));
    EXPECT_TRUE(kept.ended);
    EXPECT_EQ(read_document_file(blocked.string() + row.kept), expected_document(row.flags));
  }
}

TEST_F(SaveFile, FailedWriteNeverReplacesAGoodFile)
{
  make_noise(256 * 1024);
  write_text(target, "the good version");
  {
    QV_FileSizeLimit limit(64 * 1024);
    EXPECT_EQ(save(target, 0), 0);
  }
  EXPECT_EQ(messages(), std::vector<std::string>{std::strerror(EFBIG)});
  EXPECT_EQ(read_text(target), "the good version");
  EXPECT_FALSE(fs::exists(target + "@"));
}

TEST_F(SaveFile, FailedCompressionNeverReplacesAGoodFile)
{
  write_text(target, "the good version");
  /* A folder where the compressed copy would go cannot be removed or opened as a file. */
  fs::create_directory(target + "@.gz");
  write_text(target + "@.gz/inside", "kept");

  EXPECT_EQ(save(target, QVO_SAVE_COMPRESS), 0);
  EXPECT_EQ(messages(), std::vector<std::string>{"Failed opening .gz file."});
  EXPECT_EQ(read_text(target), "the good version");
  EXPECT_EQ(read_text(target + "@.gz/inside"), "kept");
  EXPECT_FALSE(fs::exists(target + "@"));
}

TEST_F(SaveFile, FilesAreSyncedBeforeAndTheFolderAfterTheRename)
{
  const std::string folder = fs::canonical(dir.path).string();
  for (const int flags : {0, int(QVO_SAVE_COMPRESS)}) {
    SCOPED_TRACE(flags ? "compressed" : "plain");
    write_text(target, "the previous version");
    qv_test::syncs().clear();
    qv_test::sync_probe() = [this] {
      return std::string(read_text(target) == "the previous version" ? "old" : "new") +
             (fs::exists(target + "@.gz") ? " @.gz" : "");
    };
    ASSERT_EQ(save(target, flags), 1);
    qv_test::sync_probe() = nullptr;
    ASSERT_EQ(qv_test::folder_syncs().size(), 1u);
    EXPECT_EQ(qv_test::folder_syncs()[0].path, folder);
    EXPECT_EQ(qv_test::folder_syncs()[0].probe, "new");
    /* Each temporary file is on disk before it replaces anything. */
    std::vector<std::string> files;
    for (const qv_test::Sync &sync : qv_test::syncs()) {
      if (!sync.folder) {
        files.push_back(sync.path + " " + sync.probe);
      }
    }
    const std::string saved = folder + "/scene.quorv";
    /* The plain copy a compressed save is made from never replaces anything. */
    const std::vector<std::string> expected = {flags ? saved + "@.gz old @.gz" : saved + "@ old"};
    EXPECT_EQ(files, expected);
  }
}

TEST_F(SaveFile, SavingKeepsPermissionsAndGroup)
{
  /* A group other than the file's own that this user may give it, when there is one. */
  gid_t groups[64];
  const int group_count = getgroups(64, groups);
  gid_t other_group = getegid();
  for (int i = 0; i < group_count; i++) {
    if (groups[i] != getegid()) {
      other_group = groups[i];
    }
  }
  if (geteuid() == 0 && other_group == getegid()) {
    other_group = getegid() + 1;
  }
  struct Row {
    const char *name;
    int flags;
    mode_t mode;
  };
  for (const Row &row : {Row{"plain", 0, 0600}, Row{"compressed", QVO_SAVE_COMPRESS, 0600},
                         Row{"plain, group-readable", 0, 0640},
                         Row{"compressed, world-readable", QVO_SAVE_COMPRESS, 0644}}) {
    SCOPED_TRACE(row.name);
    write_text(target, "the previous version");
    ASSERT_EQ(chmod(target.c_str(), row.mode), 0);
    const bool group_settable = chown(target.c_str(), uid_t(-1), other_group) == 0;
    ASSERT_EQ(save(target, row.flags), 1);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, row.mode);
    if (group_settable) {
      EXPECT_EQ(st.st_gid, other_group);
    }
    EXPECT_EQ(read_document_file(target), expected_document(row.flags));
    EXPECT_TRUE(messages().empty());
  }
}

TEST_F(SaveFile, TemporaryFilesAreNeverWrittenThroughALink)
{
  struct Row {
    const char *name;
    const char *link_suffix;
    int flags;
  };
  const Row rows[] = {
      {"link at the plain temporary name", "@", 0},
      {"link at the compressed temporary name", "@.gz", QVO_SAVE_COMPRESS},
      {"stale regular file", "@", QVO_SAVE_COMPRESS},
  };
  const fs::path victim = dir / "victim";
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    write_text(victim, "must stay");
    const fs::path planted = target + row.link_suffix;
    fs::remove(planted);
    if (std::strcmp(row.name, "stale regular file") == 0) {
      write_text(planted, "stale bytes from a crashed save");
    } else {
      fs::create_symlink(victim, planted);
    }
    ASSERT_EQ(save(target, row.flags), 1);
    EXPECT_EQ(read_text(victim), "must stay");
    EXPECT_EQ(read_document_file(target), expected_document(row.flags));
    EXPECT_FALSE(fs::exists(fs::symlink_status(target + "@")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(target + "@.gz")));
  }
}

/* A document saved through a link goes where the link points and the link stays; a pipe at the
 * path is refused with its name and never replaced by a file. */
/* Refused before anything is written or moved, so a caller's backups never move them either. */
void fail_if_called(const char *target, void *)
{
  ADD_FAILURE() << "replacing " << target;
}

TEST_F(SaveFile, LinksAreFollowedAndOtherThanFilesRefused)
{
  const fs::path real = dir / "real.quorv";
  write_text(real, "old");
  const fs::path link = dir / "link.quorv";
  fs::create_symlink(real, link);
  ASSERT_EQ(save(link.string(), 0), 1) << testing::PrintToString(messages());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_document_file(real.string()), expected_document());

  const fs::path pipe = dir / "pipe.quorv";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const fs::path folder = dir / "folder.quorv";
  fs::create_directory(folder);
  write_text(folder / "inside", "kept");
  const fs::path folder_link = dir / "folder_link.quorv";
  fs::create_directory_symlink(folder, folder_link);
  struct Row {
    const char *name;
    fs::path path;
    const char *reason;
  };
  const Row rows[] = {
      {"pipe", pipe, "not a regular file"},
      {"folder", folder, "is a folder"},
      {"link to a folder", folder_link, "is a folder"},
  };
  for (const Row &row : rows) {
    for (const int flags : {0, int(QVO_SAVE_COMPRESS)}) {
      SCOPED_TRACE(std::string(row.name) + (flags ? " compressed" : ""));
      EXPECT_EQ(
          QVO_write_file_then(bmain(), row.path.c_str(), flags, &reports, fail_if_called, nullptr),
          0);
      EXPECT_EQ(messages(), std::vector<std::string>{"Unable to open file for writing: " +
                                                     row.path.string() + ": " + row.reason});
      for (const char *suffix : {"@", "@.gz"}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(row.path.string() + suffix)));
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder.string() + suffix)));
      }
    }
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(fs::is_symlink(folder_link));
  EXPECT_EQ(read_text(folder / "inside"), "kept");
}

/* Each refusal names the file and the reason. The unwritable places are unwritable for root
 * too: a folder that does not exist and one under a regular file. */
TEST_F(SaveFile, UnusablePaths)
{
  struct Row {
    const char *name;
    std::string path;
    std::string message;
  };
  const std::string regular = (dir / "regular").string();
  std::ofstream(regular) << "a file, no folder\n";
  const std::string missing = (dir / "no_such_folder" / "a.quorv").string();
  const std::string too_long = "/tmp/" + std::string(236, 'x');
  const Row rows[] = {
      {"missing folder", missing,
       "Unable to open file for writing. " + missing + "@: No such file or directory"},
      {"under a regular file", regular + "/a.quorv",
       "Unable to open file for writing. " + regular + "/a.quorv@: Not a directory"},
      {"too long for its temporary name", too_long,
       "Unable to open file for writing: path of " + std::to_string(too_long.size()) +
           " characters (1 to " + std::to_string(QVI_PATH_MAX - 1) + " allowed)."},
      {"empty", "",
       "Unable to open file for writing: path of 0 characters (1 to " +
           std::to_string(QVI_PATH_MAX - 1) + " allowed)."},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(save(row.path, 0), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{row.message});
  }
  EXPECT_FALSE(fs::exists(too_long + "@"));
}

namespace
{
std::string settings_folder;
} // namespace

TEST_F(SaveFile, UserPreferencesOnlyInTheStartupDocument)
{
  settings_folder = dir.path.string();
  QVO_settings_folder_set(settings_folder.c_str());
  const std::string startup = (dir / QVO_STARTUP_FILE).string();
  const std::string other = (dir / "elsewhere.quorv").string();

  ASSERT_EQ(save(startup, 0), 1);
  ASSERT_EQ(save(other, 0), 1);
  const Document with_user = parse_document(read_document_file(startup));
  EXPECT_EQ(with_user.codes(), (std::vector<std::string>{"GLOB", "USER", "DNA1", "ENDB"}));
  const Block *user = with_user.find("USER");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->head.old, uint64_t(uintptr_t(&QKE_userdef)));
  EXPECT_EQ(user->head.len, int(sizeof(UserDef)));
  EXPECT_EQ(parse_document(read_document_file(other)).count("USER"), 0);

  MemFile mf = {};
  EXPECT_EQ(parse_document(write_undo_bytes(nullptr, &mf)).count("USER"), 0);
  QVO_memfile_free(&mf);
}

TEST_F(SaveFile, KeyMapItemsFollowEachKeyMapOfThePreferences)
{
  settings_folder = dir.path.string();
  QVO_settings_folder_set(settings_folder.c_str());
  /* Whole records: the writer stores as many bytes as the schema's records have. */
  wmKeyMap keymaps[2] = {};
  wmKeyMapItem items[3] = {};
  std::strcpy(keymaps[0].idname, "View");
  std::strcpy(keymaps[1].idname, "Edit");
  std::strcpy(items[0].idname, "VIEW3D_OT_zoom");
  std::strcpy(items[1].idname, "VIEW3D_OT_rotate");
  std::strcpy(items[2].idname, "MESH_OT_delete");
  QVI_list_push_back(&keymaps[0].items, &items[0]);
  QVI_list_push_back(&keymaps[0].items, &items[1]);
  QVI_list_push_back(&keymaps[1].items, &items[2]);
  QVI_list_push_back(&QKE_userdef.keymaps, &keymaps[0]);
  QVI_list_push_back(&QKE_userdef.keymaps, &keymaps[1]);

  const std::string startup = (dir / QVO_STARTUP_FILE).string();
  ASSERT_EQ(save(startup, 0), 1);
  const Document doc = parse_document(read_document_file(startup));
  std::vector<std::string> after_user;
  bool in_user = false;
  for (const Block &b : doc.blocks) {
    in_user = (in_user || b.code == "USER") && b.code != "DNA1";
    if (!in_user || b.code != "DATA") {
      continue;
    }
    /* Each block names the record it was written from. */
    for (const wmKeyMap &km : keymaps) {
      if (b.head.old == uint64_t(uintptr_t(&km))) {
        after_user.emplace_back(km.idname);
      }
    }
    for (const wmKeyMapItem &kmi : items) {
      if (b.head.old == uint64_t(uintptr_t(&kmi))) {
        after_user.emplace_back(kmi.idname);
      }
    }
  }
  EXPECT_EQ(after_user, (std::vector<std::string>{"View", "VIEW3D_OT_zoom", "VIEW3D_OT_rotate",
                                                  "Edit", "MESH_OT_delete"}));
  QKE_userdef.keymaps = {nullptr, nullptr};
}

TEST_F(SaveFile, RelativePathsFollowTheDocumentToAnotherFolder)
{
  fs::create_directory(dir / "other");
  const std::string old_doc = (dir / "old.quorv").string();
  std::snprintf(bmain()->name, sizeof(bmain()->name), "%s", old_doc.c_str());
  std::snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s",
                old_doc.c_str());
  /* The path walk reads every block as its type: the fixture's bare mesh gives way to an image
   * read from a file next to the document. */
  ID *mesh = static_cast<ID *>(bmain()->meshes.first);
  QVI_list_unlink(&bmain()->meshes, mesh);
  MEM_free_block(mesh);
  Image *ima = MEM_calloc_struct<Image>("test image");
  std::strcpy(ima->id.name, "IMTex");
  ima->id.us = 1;
  ima->source = IMA_SRC_FILE;
  QVI_list_push_back(&bmain()->images, ima);

  struct Row {
    const char *name;
    std::string path;
    int flags;
    const char *image_path;
    int stored_flags;
  };
  const std::string moved = (dir / "other" / "new.quorv").string();
  const Row rows[] = {
      {"same folder: nothing changes", (dir / "new.quorv").string(), QVO_SAVE_REMAP_RELATIVE,
       "//tex.png", 0},
      {"another folder", moved, QVO_SAVE_REMAP_RELATIVE, "//../tex.png", QVO_SAVE_REMAP_RELATIVE},
      {"no remapping asked", moved, 0, "//tex.png", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::strcpy(ima->name, "//tex.png");
    ASSERT_EQ(save(row.path, row.flags), 1);
    EXPECT_STREQ(ima->name, row.image_path);
    const Document doc = parse_document(read_document_file(row.path));
    const Block *glob = doc.find("GLOB");
    ASSERT_NE(glob, nullptr);
    FileGlobal fg;
    std::memcpy(&fg, glob->data.data(), sizeof(fg));
    EXPECT_EQ(fg.fileflags, row.stored_flags);
  }
}
