/*
 * Checks the functions that take paths apart, join them and rewrite them in fixed-size character
 * buffers. A leading "//" marks a path relative to the folder of the document given as base, and
 * much of the code converts between that form and absolute paths. Most tests walk a table: they
 * copy a row's text into a PathBuf, call one function on it, and compare both the return value and
 * the text left behind. Separate tests use long_path to reach the buffer limits, where a function
 * has to report failure rather than cut the text: a path edited in place stays as it was, and a
 * separate output becomes empty.
 */
#include "QVI_path.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

/* A path buffer of the size every operation assumes, filled from text. */
struct PathBuf {
  char text[QVI_PATH_MAX];
  explicit PathBuf(const std::string &s)
  {
    // This check does not stop the constructor. Text that is too long is reported and then cut by
    // strncpy, which leaves the last byte of the cleared buffer as terminator.
    EXPECT_LT(s.size(), sizeof(text));
    std::memset(text, 0, sizeof(text));
    std::strncpy(text, s.c_str(), sizeof(text) - 1);
  }
};

/* A path of exactly len characters below "/long/". */
static std::string long_path(size_t len)
{
  std::string s = "/long/";
  // len must be at least 6, the length of "/long/"; below that the unsigned subtraction wraps
  // round to a huge count.
  s += std::string(len - s.size(), 'n');
  return s;
}

TEST(PathSeparators, FindAddRemoveAndMakeNative)
{
  const char *path = "C:\\dir/sub\\file";
  // Both kinds of separator count: the last one here is the backslash at index 10, after the slash
  // at index 6.
  EXPECT_EQ(QVI_path_last_separator(path), path + 10);
  EXPECT_EQ(QVI_path_last_separator("file"), nullptr);

  PathBuf empty("");
  // The return value is the new length, so an empty text that becomes "/" gives 1.
  EXPECT_EQ(QVI_path_add_separator(empty.text), 1);
  EXPECT_STREQ(empty.text, "/");
  PathBuf dir("/a");
  EXPECT_EQ(QVI_path_add_separator(dir.text), 3);
  // A second call finds the separator already there and adds nothing.
  EXPECT_EQ(QVI_path_add_separator(dir.text), 3);
  EXPECT_STREQ(dir.text, "/a/");
  // These 239 characters and their terminator fill the buffer, so one more separator cannot fit.
  // The result is -1 and the text keeps its length.
  PathBuf full(long_path(QVI_PATH_MAX - 1));
  EXPECT_EQ(QVI_path_add_separator(full.text), -1);
  EXPECT_EQ(std::strlen(full.text), size_t(QVI_PATH_MAX - 1));

  PathBuf trailing("/a///");
  // Removes the whole run of trailing separators and returns the length that remains.
  EXPECT_EQ(QVI_path_remove_separators(trailing.text), 2);
  EXPECT_STREQ(trailing.text, "/a");

  PathBuf windows("//tex\\sub\\a.png");
  QVI_path_native_separators(windows.text);
  // Only the kind of separator changes; the leading "//" has to survive as the relative marker.
  EXPECT_STREQ(windows.text, "//tex/sub/a.png");

  char root[4];
  get_default_root(root);
  EXPECT_STREQ(root, "/");
}

TEST(PathCleanup, RemovesDotsAndDoubledSeparators)
{
  struct Row {
    const char *name;
    const char *path, *expected;
  };
  // A ".." removes the nearest folder name still standing before it. In "a/../../x" the first one
  // cancels a and the second finds nothing, so "../x" is left. A "." is no folder name and cannot
  // be cancelled, which is why "./../x" stays as it is.
  const Row rows[] = {
      {"relative marker alone", "//", "//"},
      {"parent folder", "/a/b/../c/", "/a/c"},
      {"current folder", "/a/./b", "/a/b"},
      {"doubled separator", "/a//b", "/a/b"},
      {"dot is the root", ".", "/"},
      {"root stays", "/", "/"},
      {"relative keeps its marker", "//tex//a.png", "//tex/a.png"},
      {"relative parent at the start", "//a/../b.png", "//b.png"},
      {"nothing above the root", "/../x", "/../x"},
      {"leading parents stay", "../../x", "../../x"},
      {"parents cancel one by one", "/a/b/c/../../d", "/a/d"},
      {"parent after doubled separator", "/a/b//../c", "/a/c"},
      {"rootless folder cancels", "a/../../x", "../x"},
      {"current folder does not cancel", "./../x", "./../x"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PathBuf path(row.path);
    // Without a base there is no folder to resolve against, so relative paths must keep their
    // "//".
    EXPECT_TRUE(QVI_path_cleanup_file(nullptr, path.text));
    EXPECT_STREQ(path.text, row.expected);
  }
}

TEST(PathCleanup, WithBaseResolvesFirstAndDirAddsSeparator)
{
  PathBuf path("//tex/../a.png");
  // The base is applied first: "//tex/../a.png" becomes "/docs/tex/../a.png", and the cleanup then
  // drops "tex/..".
  EXPECT_TRUE(QVI_path_cleanup_file("/docs/x.quorv", path.text));
  EXPECT_STREQ(path.text, "/docs/a.png");

  PathBuf dir("/a/./b");
  EXPECT_TRUE(QVI_path_cleanup_dir(nullptr, dir.text));
  EXPECT_STREQ(dir.text, "/a/b/");
}

TEST(PathMakeAbsolute, ResolvesAgainstTheDocumentFolder)
{
  struct Row {
    const char *name;
    const char *path, *base, *expected;
    // 1 if the path was relative and has been resolved, 0 if it was not. An empty path gives 0
    // although its text becomes "/".
    int result;
  };
  // The base names a document, so only its folder part is used: "/docs/sub/x.quorv" contributes
  // "/docs/sub/", and "../up.png" then leads to "/docs/up.png". A base without a folder
  // contributes nothing, which leaves "a.png" without a root.
  const Row rows[] = {
      {"relative texture", "//tex/a.png", "/docs/x.quorv", "/docs/tex/a.png", 1},
      {"absolute left alone", "/b.png", "/docs/x.quorv", "/b.png", 0},
      {"written on Windows", "//tex\\a.png", "/docs/x.quorv", "/docs/tex/a.png", 1},
      {"parent of the document folder", "//../up.png", "/docs/sub/x.quorv", "/docs/up.png", 1},
      {"folder keeps its separator", "//tex/", "/docs/x.quorv", "/docs/tex/", 1},
      {"base without folder", "//a.png", "x.quorv", "a.png", 1},
      {"unclean base", "//a.png", "/docs//sub/../x.quorv", "/docs/a.png", 1},
      {"extra separator after the marker", "///b.png", "/docs/x.quorv", "/docs/b.png", 1},
      {"empty path is the root", "", "/docs/x.quorv", "/", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PathBuf path(row.path);
    EXPECT_EQ(QVI_path_make_absolute(path.text, row.base), row.result);
    EXPECT_STREQ(path.text, row.expected);
  }
}

TEST(PathMakeAbsolute, FailsInsteadOfCutting)
{
  // The folder part has 201 characters and the path adds 64 after its marker. The 265 together
  // exceed the 239 that a buffer can hold.
  const std::string base = long_path(200) + "/doc.quorv";
  PathBuf path("//" + std::string(60, 't') + ".png");
  const std::string before = path.text;
  EXPECT_EQ(QVI_path_make_absolute(path.text, base.c_str()), -1);
  // The caller's path must survive the failure, so the result cannot be built directly over it.
  EXPECT_EQ(before, path.text);
}

TEST(PathMakeRelative, CountsFoldersUpToTheCommonPart)
{
  struct Row {
    const char *name;
    const char *path, *base, *expected;
  };
  // Folders are compared by whole names. "/docs/texture/a" and "/docs/tex/x.quorv" share the text
  // "/docs/tex" but only the folder "/docs/", so one "../" is needed. Each base folder below the
  // common part costs one "../", which gives four for "/a/b/c/d/". Paths that cannot or need not
  // be converted stay unchanged, and the call still succeeds.
  const Row rows[] = {
      {"below the document", "/docs/tex/wood.png", "/docs/scene.quorv", "//tex/wood.png"},
      {"beside the document", "/maps/wood.png", "/docs/scene.quorv", "//../maps/wood.png"},
      {"shared name prefix", "/docs/texture/a", "/docs/tex/x.quorv", "//../texture/a"},
      {"base folder is a prefix", "/docs/tex/a", "/docs/texture/x.quorv", "//../tex/a"},
      {"deep base", "/e.png", "/a/b/c/d/x.quorv", "//../../../../e.png"},
      {"the document itself", "/docs/scene.quorv", "/docs/scene.quorv", "//scene.quorv"},
      {"already relative", "//a.png", "/docs/scene.quorv", "//a.png"},
      {"empty base", "/docs/a.png", "", "/docs/a.png"},
      {"rootless path", "tex/a.png", "/docs/scene.quorv", "tex/a.png"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PathBuf path(row.path);
    EXPECT_TRUE(QVI_path_make_relative(path.text, row.base));
    EXPECT_STREQ(path.text, row.expected);
  }
}

TEST(PathMakeRelative, RoundTripsThroughMakeAbsolute)
{
  const char *base = "/home/user/projects/scene.quorv";
  // "/home/userdata/b.png" shares the beginning of a name with "/home/user" but not the folder. It
  // must become "//../../userdata/b.png" to find its way back.
  const char *paths[] = {
      "/home/user/projects/tex/wood.png",
      "/home/user/other/a.png",
      "/home/userdata/b.png",
      "/c.png",
      "/home/user/projects/a/b/c/d.png",
  };
  for (const char *original : paths) {
    SCOPED_TRACE(original);
    PathBuf path(original);
    ASSERT_TRUE(QVI_path_make_relative(path.text, base));
    // Without the marker QVI_path_make_absolute would take the path as already absolute and return
    // 0.
    EXPECT_EQ(std::strncmp(path.text, "//", 2), 0);
    EXPECT_EQ(QVI_path_make_absolute(path.text, base), 1);
    EXPECT_STREQ(path.text, original);
  }
}

TEST(PathMakeRelative, FailsInsteadOfCutting)
{
  std::string base;
  // Both inputs fit their buffers, but the result does not: 70 times "../" is 210 characters, and
  // the marker and the 100-character name bring it to 312.
  for (int i = 0; i < 70; i++) {
    base += "/d";
  }
  base += "/x.quorv";
  PathBuf path("/" + std::string(100, 'p'));
  const std::string before = path.text;
  EXPECT_FALSE(QVI_path_make_relative(path.text, base.c_str()));
  EXPECT_EQ(before, path.text);
}

TEST(PathParentDir, StepsUpUntilNothingIsLeft)
{
  struct Row {
    const char *name;
    const char *path, *expected;
    // 0 means that there is no folder above, and the text is left as it was. Callers can step up
    // in a loop until they see it.
    int result;
  };
  const Row rows[] = {
      {"folder with separator", "/a/b/", "/a/", 1},
      {"folder without separator", "/a/b", "/a/", 1},
      {"up to the root", "/a/", "/", 1},
      {"root has no parent", "/", "/", 0},
      {"relative subfolder", "//a/", "//", 1},
      {"document folder itself", "//", "//", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PathBuf path(row.path);
    EXPECT_EQ(QVI_path_parent_dir(path.text), row.result);
    EXPECT_STREQ(path.text, row.expected);
  }
  /* A full 239 characters leave no room for "/../" in the buffer, but the parent is shorter. */
  PathBuf full(long_path(QVI_PATH_MAX - 3) + "/f");
  // Taking away the "f" leaves 238 characters, so the result fits even though the input filled the
  // buffer.
  EXPECT_EQ(QVI_path_parent_dir(full.text), 1);
  EXPECT_EQ(std::string(full.text), long_path(QVI_PATH_MAX - 3) + "/");
}

TEST(PathHasParent, CountsSeparatorsAfterAddingOne)
{
  struct Row {
    const char *name;
    const char *path;
    int expected;
  };
  // A path has a parent when it holds at least two separators once a closing one has been added.
  // "/a" becomes "/a/" and passes, while "/" keeps its single separator and "a" becomes "a/", so
  // both give 0.
  const Row rows[] = {
      {"folder", "/a/", 1},           {"file", "/a", 1}, {"root", "/", 0}, {"bare name", "a", 0},
      {"windows folder", "C:\\a", 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PathBuf path(row.path);
    EXPECT_EQ(QVI_path_has_parent(path.text), row.expected);
  }
}

TEST(PathSplit, DirFileAndFileOff)
{
  struct Row {
    const char *name;
    const char *path, *dir, *file;
  };
  // The folder part keeps its closing separator, so folder and file written one after the other
  // give the path again. A missing part becomes an empty string.
  const Row rows[] = {
      {"folder and file", "/docs/tex/a.png", "/docs/tex/", "a.png"},
      {"file alone", "a.png", "", "a.png"},
      {"folder alone", "/docs/", "/docs/", ""},
      {"windows separators", "C:\\x\\y.png", "C:\\x\\", "y.png"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char dir[QVI_DIR_MAX], file[QVI_FILE_MAX];
    EXPECT_TRUE(QVI_path_split_dir_file(row.path, dir, file));
    EXPECT_STREQ(dir, row.dir);
    EXPECT_STREQ(file, row.file);

    // This variant cuts the path itself down to its folder and copies the file name out, so it
    // must agree with the split above on every row.
    PathBuf path(row.path);
    char off[QVI_FILE_MAX];
    EXPECT_TRUE(QVI_path_split_file_off(path.text, off));
    EXPECT_STREQ(path.text, row.dir);
    EXPECT_STREQ(off, row.file);
  }
}

TEST(PathSplit, PartsThatDoNotFitFail)
{
  char dir[QVI_DIR_MAX], file[QVI_FILE_MAX];
  // 79 characters and the terminator fill the file buffer exactly; the 80 characters further down
  // are one too many.
  const std::string name79 = "/d/" + std::string(QVI_FILE_MAX - 1, 'f');
  EXPECT_TRUE(QVI_path_split_dir_file(name79.c_str(), dir, file));
  EXPECT_EQ(std::strlen(file), size_t(QVI_FILE_MAX - 1));

  const std::string name80 = "/d/" + std::string(QVI_FILE_MAX, 'f');
  EXPECT_FALSE(QVI_path_split_dir_file(name80.c_str(), dir, file));
  // One part that does not fit empties both outputs, so a caller cannot go on with half a path.
  EXPECT_STREQ(dir, "");
  EXPECT_STREQ(file, "");
  /* Only the requested part has to fit. */
  EXPECT_TRUE(QVI_path_split_dir_file(name80.c_str(), dir, nullptr));
  EXPECT_STREQ(dir, "/d/");

  // The folder counts with its closing separator: 159 + 1 = 160 characters, which need 161 bytes.
  const std::string folder160 = long_path(QVI_DIR_MAX - 1) + "/a.png";
  EXPECT_FALSE(QVI_path_split_dir_file(folder160.c_str(), dir, file));

  PathBuf path(name80);
  char off[QVI_FILE_MAX];
  EXPECT_FALSE(QVI_path_split_file_off(path.text, off));
  // When the file name does not fit, the path must not be cut either, or the name would be lost.
  EXPECT_EQ(name80, path.text);
  EXPECT_STREQ(off, "");
}

TEST(PathLastDirName, TakesWhatFollowsTheNextToLastSeparator)
{
  char out[QVI_PATH_MAX];
  // The separator that closes a folder path is the last one, so the text after the one before it
  // is "c/". With fewer than two separators, as in "a/b", the whole path is returned.
  EXPECT_TRUE(QVI_path_last_dir_name("/a/b/c/", out, sizeof(out)));
  EXPECT_STREQ(out, "c/");
  EXPECT_TRUE(QVI_path_last_dir_name("/a/b/c.png", out, sizeof(out)));
  EXPECT_STREQ(out, "b/c.png");
  EXPECT_TRUE(QVI_path_last_dir_name("a/b", out, sizeof(out)));
  EXPECT_STREQ(out, "a/b");
  // "long_name/" needs 11 bytes and only 5 are offered.
  EXPECT_FALSE(QVI_path_last_dir_name("/a/long_name/", out, 5));
  EXPECT_STREQ(out, "");
}

TEST(PathJoinDirFile, AddsOneSeparatorAndChecksRoom)
{
  struct Row {
    const char *name;
    const char *dir, *file, *expected;
  };
  const Row rows[] = {
      {"without separator", "/docs", "a.png", "/docs/a.png"},
      {"with separator", "/docs/", "a.png", "/docs/a.png"},
      {"empty folder", "", "a.png", "a.png"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char out[QVI_PATH_MAX];
    EXPECT_TRUE(QVI_path_join_dir_file(out, row.dir, row.file));
    EXPECT_STREQ(out, row.expected);
    PathBuf in_place(row.dir);
    // The output may be the same buffer as the folder.
    EXPECT_TRUE(QVI_path_join_dir_file(in_place.text, in_place.text, row.file));
    EXPECT_STREQ(in_place.text, row.expected);
  }

  PathBuf dir(long_path(200));
  const std::string before = dir.text;
  // 200 + 1 + 50 = 251 characters do not fit. As the output is also the folder here, it has to
  // stay unchanged; the separate output below is emptied instead.
  EXPECT_FALSE(QVI_path_join_dir_file(dir.text, dir.text, std::string(50, 'f').c_str()));
  EXPECT_EQ(before, dir.text);
  char out[QVI_PATH_MAX];
  EXPECT_FALSE(QVI_path_join_dir_file(out, before.c_str(), std::string(50, 'f').c_str()));
  EXPECT_STREQ(out, "");
}

TEST(PathCompose, HangsTheFolderFromBaseOrRoot)
{
  struct Row {
    const char *name;
    const char *base, *dir, *file, *expected;
  };
  // A folder that starts with "//" hangs from the base document's folder, and any other hangs from
  // the root, even when it is written without a separator. Separators where folder and file meet
  // are reduced to one.
  const Row rows[] = {
      {"relative folder", "/docs/x.quorv", "//tex/", "a.png", "/docs/tex/a.png"},
      {"separators trimmed", nullptr, "/imgs//", "/a.png", "/imgs/a.png"},
      {"rootless folder", nullptr, "imgs", "a.png", "/imgs/a.png"},
      {"absolute folder ignores base", "/docs/x.quorv", "/abs", "f", "/abs/f"},
      {"windows-written parts", "/docs/x.quorv", "//tex\\", "a.png", "/docs/tex/a.png"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char out[QVI_PATH_MAX];
    EXPECT_TRUE(QVI_path_compose(row.base, out, row.dir, row.file));
    EXPECT_STREQ(out, row.expected);
  }
  char out[QVI_PATH_MAX];
  // A missing output buffer is reported as failure.
  EXPECT_FALSE(QVI_path_compose(nullptr, nullptr, "/a", "b"));
  // 200 characters of folder, a separator and 60 of file name make 261, more than the buffer
  // holds.
  EXPECT_FALSE(
      QVI_path_compose(nullptr, out, long_path(200).c_str(), std::string(60, 'f').c_str()));
  EXPECT_STREQ(out, "");
}

TEST(PathReplaceExtension, ReplacesOrAppends)
{
  struct Row {
    const char *name;
    const char *path, *ext;
    // The limit passed to the function, terminator included. The real buffer is larger, so small
    // limits can be tried without overrunning it.
    size_t capacity;
    const char *expected;
    int result;
  };
  // An extension begins at the last dot after the last separator, so the dot in "/dir.v2/" does
  // not count and the new one is appended. "ab.png" has 6 characters and so needs a capacity of 7.
  const Row rows[] = {
      {"replaces", "scene.quorv", ".png", QVI_PATH_MAX, "scene.png", 1},
      {"dot only in folder", "/dir.v2/file", ".png", QVI_PATH_MAX, "/dir.v2/file.png", 1},
      {"folder path appends", "/folder/", ".png", QVI_PATH_MAX, "/folder/.png", 1},
      {"exact fit", "ab.c", ".png", 7, "ab.png", 1},
      {"no room", "ab.c", ".png", 6, "ab.c", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PathBuf path(row.path);
    EXPECT_EQ(QVI_path_replace_extension(path.text, row.capacity, row.ext), row.result);
    EXPECT_STREQ(path.text, row.expected);
  }
}

TEST(PathFrameNumber, ReplacesTheLastHashRunOfTheFilePart)
{
  struct Row {
    const char *name;
    const char *path;
    // digits is the width of the number appended when the file name holds no run of hashes; 0 or
    // less appends nothing.
    int frame, digits;
    const char *expected;
    int result;
  };
  // The length of the run is a minimum width: "##" turns 12345 into all five digits. The sign
  // comes on top of it, so -5 in "####" is written "-0005".
  const Row rows[] = {
      {"four hashes", "render_####.png", 42, 0, "render_0042.png", 1},
      {"digits appended", "render.png", 42, 4, "render.png0042", 1},
      {"no run and no digits", "render.png", 42, 0, "render.png", 0},
      {"last run wins", "r_##_v_###.png", 7, 0, "r_##_v_007.png", 1},
      {"run in the folder does not count", "/out_###/r.png", 5, 0, "/out_###/r.png", 0},
      {"digits ignored when a run exists", "r_##.png", 3, 4, "r_03.png", 1},
      {"negative frame keeps its sign", "f_####", -5, 0, "f_-0005", 1},
      {"wider number is not cut", "f_##", 12345, 0, "f_12345", 1},
      {"negative digits ignored", "r.png", 1, -3, "r.png", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PathBuf path(row.path);
    EXPECT_EQ(QVI_path_frame_number_insert(path.text, row.frame, row.digits), row.result);
    EXPECT_STREQ(path.text, row.expected);
  }

  PathBuf range("/out/r_####.png");
  // Both numbers take the width of the single run and are joined by an underscore in its place.
  EXPECT_EQ(QVI_path_frame_range_insert(range.text, 1, 250, 0), 1);
  EXPECT_STREQ(range.text, "/out/r_0001_0250.png");
}

TEST(PathFrameNumber, FailsInsteadOfCutting)
{
  // 237 characters and two hashes make 239. Putting five digits in place of the two hashes would
  // take 242.
  PathBuf wide(long_path(QVI_PATH_MAX - 3) + "##");
  const std::string before = wide.text;
  EXPECT_EQ(QVI_path_frame_number_insert(wide.text, 12345, 0), -1);
  EXPECT_EQ(before, wide.text);

  PathBuf no_room(long_path(QVI_PATH_MAX - 3));
  EXPECT_EQ(QVI_path_frame_number_insert(no_room.text, 1, 4), -1);
  // Four more characters after 237 do not fit, and no hashes may be left behind by the failed
  // attempt.
  EXPECT_EQ(std::strchr(no_room.text, '#'), nullptr);

  // The range replaces four hashes with nine characters, "0001_0002", so 238 characters would grow
  // to 243.
  PathBuf range(long_path(QVI_PATH_MAX - 6) + "####");
  EXPECT_EQ(QVI_path_frame_range_insert(range.text, 1, 2, 0), -1);
}

TEST(PathNumber, SplitsHeadNumberAndTail)
{
  struct Row {
    const char *name;
    const char *path, *head, *tail;
    // digits is the width as written, leading zeros included, so "0099" gives 4 with number 99. A
    // width of 0 tells a name without a number from one that holds the number 0.
    int digits, number;
  };
  // Only the last run of digits directly before the extension counts, and only in the file name. A
  // run too large for an int is treated as text: it stays in the head, with digits and number both
  // 0.
  const Row rows[] = {
      {"sequence image", "img_0099.png", "img_", ".png", 4, 99},
      {"no padding", "frame10.png", "frame", ".png", 2, 10},
      {"last run before the extension", "a1b2.png", "a1b", ".png", 1, 2},
      {"no extension", "noext12", "noext", "", 2, 12},
      {"no number", "img.png", "img", ".png", 0, 0},
      {"folder digits do not count", "/v2.d/file.png", "/v2.d/file", ".png", 0, 0},
      {"number only", "/dir/12.png", "/dir/", ".png", 2, 12},
      {"number above int counts as none", "IMG_20230101123456.jpg", "IMG_20230101123456", ".jpg", 0,
       0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char head[QVI_PATH_MAX], tail[QVI_PATH_MAX];
    // Starts at a value that no row expects, so a call that fails to set it is noticed.
    int digits = -1;
    EXPECT_EQ(QVI_path_split_number(row.path, head, tail, &digits), row.number);
    EXPECT_STREQ(head, row.head);
    EXPECT_STREQ(tail, row.tail);
    EXPECT_EQ(digits, row.digits);

    /* Joining the parts again gives the name back. */
    char joined[QVI_PATH_MAX];
    // A width of 0 together with number 0 must write no number at all, or "img.png" would come
    // back as "img0.png".
    EXPECT_TRUE(QVI_path_join_number(joined, head, tail, digits, row.number));
    EXPECT_STREQ(joined, row.path);
  }
  // Each output may be null when only the number is wanted.
  EXPECT_EQ(QVI_path_split_number("img_0099.png", nullptr, nullptr, nullptr), 99);
}

TEST(PathNumber, JoinPadsAndClampsNegatives)
{
  char out[QVI_PATH_MAX];
  EXPECT_TRUE(QVI_path_join_number(out, "img_", ".png", 4, 7));
  EXPECT_STREQ(out, "img_0007.png");
  // A negative number becomes 0 and is then padded to the width, which gives "000".
  EXPECT_TRUE(QVI_path_join_number(out, "x", "", 3, -5));
  EXPECT_STREQ(out, "x000");
  // 238 characters, one digit and ".png" make 243, too many for the buffer, so the output is
  // emptied.
  EXPECT_FALSE(QVI_path_join_number(out, long_path(QVI_PATH_MAX - 2).c_str(), ".png", 1, 1));
  EXPECT_STREQ(out, "");
}

TEST(PathNumber, NextKeepsTheWidth)
{
  struct Row {
    const char *name;
    const char *path;
    int step;
    const char *expected;
    bool ok;
  };
  // The written width is kept where it carries padding: 0099 goes to 0100, and 0000 stays at four
  // zeros because the number stops at 0. Stepping from 10 to 9 or from 100 to 99 drops a digit
  // instead. An oversized number has to be refused, since treating it as no number would append a
  // 1 to its digits.
  const Row rows[] = {
      {"carry into the padding", "img_0099.png", 1, "img_0100.png", true},
      {"two digits lose one", "frame10.png", -1, "frame9.png", true},
      {"three digits lose one", "f100.png", -1, "f99.png", true},
      {"four digits stop at zero", "f0000.png", -1, "f0000.png", true},
      {"no number gains one", "img.png", 1, "img1.png", true},
      {"grows past the width", "img_99.png", 1, "img_100.png", true},
      {"int overflow refused", "f2147483647.png", 1, "f2147483647.png", false},
      {"huge number refused", "IMG_20230101123456.jpg", 1, "IMG_20230101123456.jpg", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PathBuf path(row.path);
    EXPECT_EQ(QVI_path_next_number(path.text, row.step), row.ok);
    EXPECT_STREQ(path.text, row.expected);
  }
}

TEST(PathRebase, KeepsThePlaceBelowTheDocumentFolder)
{
  struct Row {
    const char *name;
    // abs is the new full path, and rel is the same place seen from the target folder, without a
    // marker.
    const char *source, *target, *abs, *rel;
    // 1 for a new place, 2 when the target is where the source already lies, and 0 for an empty
    // source.
    int result;
  };
  const char *base = "/docs/scene.quorv";
  const Row rows[] = {
      {"sub-folder kept", "//tex/a.png", "/out/", "/out/tex/a.png", "tex/a.png", 1},
      {"document folder", "//a.png", "/out/", "/out/a.png", "a.png", 1},
      {"absolute below document", "/docs/tex/a.png", "/out", "/out/tex/a.png", "tex/a.png", 1},
      {"elsewhere keeps only the name", "/elsewhere/b.png", "/out/", "/out/b.png", "b.png", 1},
      {"same place", "//a.png", "/docs/", "/docs/a.png", "a.png", 2},
      {"empty source", "", "/out/", "", "", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Filled beforehand so that the row with an empty source shows the outputs being cleared
    // rather than left alone.
    char abs[QVI_PATH_MAX] = "stale", rel[QVI_PATH_MAX] = "stale";
    EXPECT_EQ(QVI_path_rebase(abs, sizeof(abs), rel, sizeof(rel), base, row.source, row.target),
              row.result);
    EXPECT_STREQ(abs, row.abs);
    EXPECT_STREQ(rel, row.rel);
  }

  char abs[8], rel[QVI_PATH_MAX];
  // "/out/a.png" needs 11 bytes and abs has 8. rel would have fitted, yet both are emptied.
  EXPECT_EQ(QVI_path_rebase(abs, sizeof(abs), rel, sizeof(rel), base, "//a.png", "/out/"), -1);
  EXPECT_STREQ(abs, "");
  EXPECT_STREQ(rel, "");
  // A null abs with size 0 asks for the relative part alone.
  EXPECT_EQ(QVI_path_rebase(nullptr, 0, rel, sizeof(rel), base, "//a.png", "/out/"), 1);
  EXPECT_STREQ(rel, "a.png");
}
