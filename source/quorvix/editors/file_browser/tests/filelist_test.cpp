/*
 * Checks folder listings against real files made in the fixture's folder. Most tests go through
 * read_list, which runs the whole chain from setting the folder to sorting, and then compare
 * visible names or single entries. The list belongs to the test, which frees it with
 * filelist_free. The failure tests cover folders that cannot be read and a folder name that is too
 * long, where the list must stay empty or keep its old folder.
 */
#include "filelist.h"
#include "file_browser_test_folder.h"

#include "MEM_guardedalloc.h"

#include <pwd.h>
#include <sys/wait.h>
#include <vector>

using FileListTest = FileBrowserFolderTest;

static std::vector<std::string> visible_names(const FileList *list)
{
  std::vector<std::string> names;
  for (int i = 0; i < list->visible_count; i++) {
    names.push_back(filelist_entry_at(list, i)->name);
  }
  return names;
}

// Sets the folder before reading it, then applies hiding, filter and order to the entries just
// read. A failed read does not stop the chain, so the later calls also run on an empty list. The
// caller owns the result.
static FileList *read_list(const std::string &dir, short hide_dot, int filter, int sort)
{
  FileList *list = filelist_create(FILE_BROWSE_FOLDER_DEFAULT);
  EXPECT_TRUE(filelist_set_dir(list, dir.c_str()));
  filelist_read(list);
  filelist_set_hide_dot(list, hide_dot);
  filelist_set_filter(list, filter);
  filelist_order_by(list, sort);
  return list;
}

// Searches entries, not the visible ones, so it also finds names that hiding or a filter leaves
// out. The pointer goes into the list's own storage and must not be used after filelist_free.
static const BrowseEntry *named(const FileList *list, const char *name)
{
  for (int i = 0; i < list->entry_count; i++) {
    if (std::string(list->entries[i].name) == name) {
      return &list->entries[i];
    }
  }
  return nullptr;
}

TEST_F(FileListTest, TypesByExtensionAndFolders)
{
  // Photo.JPG and script.PY show that case is ignored. The folder scenes.quorv counts as a
  // document, while the folder images.png gets no flag: among these folders just the document
  // suffix has an effect.
  const struct {
    const char *name;
    bool folder;
    int flags;
  } cases[] = {
      {"Photo.JPG", false, FILE_TYPE_IMAGE},       {"archive.quorv.gz", false, FILE_TYPE_DOCUMENT},
      {"scenes.quorv", true, FILE_TYPE_DOCUMENT},  {"plain", true, 0},
      {"script.PY", false, FILE_TYPE_SCRIPT},      {"notes.txt", false, FILE_TYPE_TEXT},
      {"font.otf", false, FILE_TYPE_FONT},         {"clip.mkv", false, FILE_TYPE_MOVIE},
      {"voice.flac", false, FILE_TYPE_SOUND},      {"model.dae", false, FILE_TYPE_COLLADA},
      {"old.btx", false, FILE_TYPE_BTX},           {"images.png", true, 0},
      {".png", false, 0} /* the suffix must be shorter than the name */,
      {"readme", false, 0},
  };
  for (const auto &c : cases) {
    if (c.folder) {
      make_dir(c.name);
    } else {
      make_file(c.name);
    }
  }
  FileList *list = read_list(dir, 0, 0, FILE_SORT_ALPHA);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const BrowseEntry *entry = named(list, c.name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->flags, c.flags);
    EXPECT_EQ(S_ISDIR(entry->type), c.folder);
    // The path is the folder plus the name, with no slash added for subfolders.
    EXPECT_EQ(std::string(entry->path), dir + c.name);
  }
  filelist_free(list);
}

TEST_F(FileListTest, HiddenFilesAndTypeFilter)
{
  make_dir("sub");
  make_dir(".config");
  make_file("notes.txt~");
  make_file("shot.png");
  make_file("song.ogg");
  // Hiding also drops notes.txt~, not just names with a leading dot. Filter 0 lets everything
  // through; with a filter set, folders need FILE_TYPE_FOLDER, or even ".." disappears.
  const struct {
    short hide_dot;
    int filter;
    std::vector<std::string> names;
  } cases[] = {
      {1, 0, {"..", "sub", "shot.png", "song.ogg"}},
      {0, 0, {"..", ".config", "sub", "notes.txt~", "shot.png", "song.ogg"}},
      {1, FILE_TYPE_IMAGE, {"shot.png"}},
      {1, FILE_TYPE_IMAGE | FILE_TYPE_FOLDER, {"..", "sub", "shot.png"}},
      {1, FILE_TYPE_SOUND | FILE_TYPE_IMAGE, {"shot.png", "song.ogg"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "hide_dot " << c.hide_dot << " filter " << c.filter);
    FileList *list = read_list(dir, c.hide_dot, c.filter, FILE_SORT_ALPHA);
    EXPECT_EQ(visible_names(list), c.names);
    filelist_free(list);
  }
}

TEST_F(FileListTest, SortKeys)
{
  make_dir("Zeta");
  make_file("frame10.png", 10, 1700000300);
  make_file("frame2.png", 300, 1700000100);
  make_file("Frame3.png", 300, 1700000300);
  make_file("README", 5, 1700000200);
  make_file("a.txt", 20, 1700000000);
  // A pipe is neither a folder nor a regular file. By name it would come before README, so its
  // last place in the cases below shows that such entries are grouped after the files.
  ASSERT_EQ(mkfifo((dir + "pipe").c_str(), 0644), 0);
  // Folders lead under each key. Names compare without case and by number, so 2, 3, 10 rather than
  // 10, 2, 3. Sizes run from large to small: 300, 300, 20, 10, 5, with the two equal ones ordered
  // by name.
  const struct {
    int key;
    std::vector<std::string> names;
  } cases[] = {
      {FILE_SORT_ALPHA, {"..", "Zeta", "a.txt", "frame2.png", "Frame3.png", "frame10.png",
                         "README", "pipe"}},
      /* Newest first; equal times by name. */
      {FILE_SORT_TIME, {"..", "Zeta", "Frame3.png", "frame10.png", "README", "frame2.png",
                        "a.txt", "pipe"}},
      {FILE_SORT_SIZE, {"..", "Zeta", "frame2.png", "Frame3.png", "a.txt", "frame10.png",
                        "README", "pipe"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    FileList *list = read_list(dir, 1, 0, c.key);
    EXPECT_EQ(visible_names(list), c.names);
    filelist_free(list);
  }
  FileList *list = read_list(dir, 1, 0, FILE_SORT_EXTENSION);
  const std::vector<std::string> names = visible_names(list);
  // Two folders, five files and the pipe make 8. The assert guards the fixed indexes below; the
  // order among the three .png names at 3 to 5 is left open.
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names[2], "README") << "names without an extension come first";
  for (size_t i = 3; i < 6; i++) {
    EXPECT_NE(names[i].find(".png"), std::string::npos) << names[i];
  }
  EXPECT_EQ(names[6], "a.txt");
  filelist_free(list);
}

TEST_F(FileListTest, FindVisibleAndClear)
{
  make_file("a.png");
  make_file(".hidden");
  FileList *list = read_list(dir, 1, 0, FILE_SORT_ALPHA);
  // ".." takes index 0, so a.png is at 1 and index 2 is already past the end.
  EXPECT_EQ(filelist_find_visible(list, "a.png"), 1);
  EXPECT_EQ(filelist_find_visible(list, ".hidden"), -1);
  EXPECT_EQ(filelist_find_visible(list, "missing"), -1);
  EXPECT_EQ(filelist_entry_at(list, 2), nullptr);
  EXPECT_EQ(filelist_entry_at(list, -1), nullptr);
  filelist_clear_entries(list);
  EXPECT_TRUE(filelist_is_empty(list));
  EXPECT_EQ(list->visible_count, 0);
  // Clearing resets the hide setting too, which read_list had set to 1.
  EXPECT_EQ(list->hide_dot, 0);
  EXPECT_EQ(filelist_entry_at(list, 0), nullptr);
  filelist_free(list);
  testing::internal::CaptureStdout();
  filelist_free(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Attempting to delete empty filelist.\n");
}

TEST_F(FileListTest, UnreadableFoldersListNothingAndPrintOneLine)
{
  // Three ways to fail: a folder that was removed, a link to nothing, and a pipe named as if it
  // were a folder.
  make_dir("gone");
  ASSERT_EQ(rmdir((dir + "gone").c_str()), 0);
  ASSERT_EQ(symlink((dir + "nowhere").c_str(), (dir + "dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0644), 0);
  char cwd_before[4096], cwd_after[4096];
  ASSERT_NE(getcwd(cwd_before, sizeof(cwd_before)), nullptr);
  for (const char *name : {"gone/", "dangling/", "fifo/"}) {
    SCOPED_TRACE(name);
    testing::internal::CaptureStderr();
    FileList *list = read_list(dir + name, 1, 0, FILE_SORT_ALPHA);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(list->entry_count, 0);
    EXPECT_EQ(list->visible_count, 0);
    EXPECT_EQ(filelist_entry_at(list, 0), nullptr);
    // One line break in total means that filtering and sorting the empty list print nothing
    // further.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(name), std::string::npos) << err;
    filelist_free(list);
  }
  ASSERT_NE(getcwd(cwd_after, sizeof(cwd_after)), nullptr);
  EXPECT_STREQ(cwd_before, cwd_after);
}

TEST_F(FileListTest, FolderWithoutPermissionReadAsNobody)
{
  make_dir("locked");
  make_file("locked/inside.png");
  ASSERT_EQ(chmod((dir + "locked").c_str(), 0), 0);
  // Others must be able to pass through the test folder, so that the refusal comes from "locked"
  // itself.
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  const passwd *nobody = getpwnam("nobody");
  if (getuid() != 0 || nobody == nullptr) {
    GTEST_SKIP() << "needs root to read as nobody";
  }
  // Empties the output buffers before the fork, so the child holds no copy of pending text that it
  // could print again.
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Root would get past the folder's mode, so the child gives up its rights. The group goes
    // first, because after setuid the process may no longer change it. Exit code 3 marks a failure
    // here, apart from 1 for a list that was not empty.
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
      _exit(3);
    }
    FileList *list = read_list(dir + "locked/", 1, 0, FILE_SORT_ALPHA);
    const bool empty = list->entry_count == 0 && filelist_entry_at(list, 0) == nullptr;
    filelist_free(list);
    _exit(empty ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileListTest, OverlongFolderRefused)
{
  FileList *list = filelist_create(FILE_BROWSE_FOLDER_DEFAULT);
  ASSERT_TRUE(filelist_set_dir(list, dir.c_str()));
  // Two slashes around FILE_LIST_DIR_MAX letters give a length of two more than that limit.
  const std::string overlong = "/" + std::string(FILE_LIST_DIR_MAX, 'a') + "/";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(filelist_set_dir(list, overlong.c_str()));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("too long"), std::string::npos);
  EXPECT_EQ(std::string(list->dir), dir) << "the old folder stays, never a cut one";
  filelist_free(list);
}
