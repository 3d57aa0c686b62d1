/*
 * Checks how folders and program paths are found from environment variables, the working
 * directory, the file system and the inputs kept by the setters. All of these belong to the whole
 * process, so the fixture saves the variables and the working directory before each test and puts
 * them back afterwards. Each test builds what it needs in a fresh folder below /tmp, points
 * variables or setters at it, and compares the answers with paths built from that folder. Reported
 * errors pass through a callback into a shared list that is emptied before each test.
 */
#include "QVI_sysdirs.h"

#include "QVI_error.h"
#include "QVI_path.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Lives outside the fixture because the callback is a lambda without captures and cannot reach a
// member.
std::vector<std::string> reported;

/* A fresh folder per test; the environment variables the lookups read and the kept inputs are
 * put back afterwards. */
class SysDirs : public testing::Test
{
protected:
  // Has no trailing separator, so expected paths add their own.
  std::string dir;
  // An empty optional means the variable was not set, which differs from being set to an empty
  // text.
  std::map<std::string, std::optional<std::string>> saved_env;
  std::string saved_cwd;

  void SetUp() override
  {
    // A test that changes a variable not named here would leave the change behind for later tests.
    for (const char *name : {"PWD", "HOME", "TEMP", "TMPDIR", "PATH", "PATHEXT"}) {
      const char *value = std::getenv(name);
      saved_env[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    saved_cwd = fs::current_path().string();
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qvi_sysdirs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Resolving links makes this the name the system itself reports for the folder; with a linked
    // /tmp, comparing it with the current directory would fail otherwise.
    dir = fs::canonical(pattern).string();
    reported.clear();
    QVI_set_error_callback([](const char *message) { reported.push_back(message); });
  }

  void TearDown() override
  {
    // Tests may have moved into the folder or removed the one they stood in, so the process leaves
    // before the tree is deleted.
    fs::current_path(saved_cwd);
    for (const auto &[name, value] : saved_env) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // The kept inputs outlast a test, so each is given null here to stop one test's folders from
    // steering the next.
    QVI_sysdirs_set_program_path(nullptr);
    QVI_sysdirs_set_system_data_folder(nullptr);
    QVI_sysdirs_set_temp_preference(nullptr);
    QVI_set_error_callback(nullptr);
    fs::remove_all(dir);
  }

  std::string make_dir(const std::string &relative)
  {
    const std::string path = dir + "/" + relative;
    fs::create_directories(path);
    return path;
  }

  // Missing parent folders are created too. The stream is a temporary that closes at the end of
  // its statement, so the content is on disk before the path is returned. No execute permission is
  // set, so the search tests find plain files.
  std::string make_file(const std::string &relative)
  {
    const std::string path = dir + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    return path;
  }
};

TEST_F(SysDirs, CutToExisting)
{
  make_dir("a/b");
  struct Case {
    const char *name;
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {"an existing folder stays", dir + "/a/b", dir + "/a/b"},
      {"missing parts are cut", dir + "/a/missing/deeper/file.txt", dir + "/a/"},
      {"a trailing separator counts with its part", dir + "/a/b/gone/", dir + "/a/b/"},
      {"backslashes become separators", dir + "\\a\\gone\\x", dir + "/a/"},
      {"nothing exists below the root", "/qvi_no_such_root_folder/x/y", "/"},
      {"no separator gives the default root", "qvi_no_such_relative_name", "/"},
      {"empty gives the default root", "", "/"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    char path[QVI_PATH_MAX];
    std::snprintf(path, sizeof(path), "%s", row.path.c_str());
    QVI_path_cut_to_existing(path);
    EXPECT_EQ(std::string(path), row.expected);
  }
}

TEST_F(SysDirs, CurrentFolderPrefersPwd)
{
  fs::current_path(dir);
  char buffer[QVI_DIR_MAX];

  // PWD wins even though the process really stands in dir, so its value is not compared with the
  // true working directory.
  setenv("PWD", "/some/where/else", 1);
  EXPECT_EQ(QVI_dir_current(buffer), buffer);
  EXPECT_STREQ(buffer, "/some/where/else");

  unsetenv("PWD");
  EXPECT_EQ(QVI_dir_current(buffer), buffer);
  EXPECT_EQ(std::string(buffer), dir);

  // The slash and QVI_DIR_MAX letters are too long for the buffer, so the system's answer must be
  // used in place of a shortened PWD.
  setenv("PWD", ("/" + std::string(QVI_DIR_MAX, 'p')).c_str(), 1);
  EXPECT_EQ(QVI_dir_current(buffer), buffer);
  EXPECT_EQ(std::string(buffer), dir) << "a PWD that does not fit is not cut";

  EXPECT_EQ(QVI_dir_current(nullptr), nullptr);
}

TEST_F(SysDirs, MakeAbsoluteAgainstTheWorkingFolder)
{
  setenv("PWD", "/work/here", 1);
  struct Case {
    const char *name;
    const char *path;
    int result;
    const char *expected;
  };
  const Case cases[] = {
      {"absolute stays", "/x/y.txt", 0, "/x/y.txt"},
      {"a name joins the folder", "notes.txt", 1, "/work/here/notes.txt"},
      {"a relative path joins the folder", "sub/notes.txt", 1, "/work/here/sub/notes.txt"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    char path[QVI_PATH_MAX];
    std::snprintf(path, sizeof(path), "%s", row.path);
    // The result tells whether the path was relative, not whether joining worked: 0 means it was
    // already absolute. The next test gets 1 with the path unchanged.
    EXPECT_EQ(QVI_path_make_absolute_cwd(path), row.result);
    EXPECT_STREQ(path, row.expected);
  }
}

TEST_F(SysDirs, MakeAbsoluteWithoutAWorkingFolder)
{
  /* A removed working folder has no name the system can give. */
  const std::string gone = make_dir("gone");
  // The process has to enter the folder before it is removed, so that asking the system for its
  // name fails.
  fs::current_path(gone);
  fs::remove(gone);
  // With PWD still set, the lookup would succeed without asking the system.
  unsetenv("PWD");
  char path[QVI_PATH_MAX] = "notes.txt";
  // This message goes to the standard error stream and not to the error callback, so it has to be
  // captured there.
  testing::internal::CaptureStderr();
  EXPECT_EQ(QVI_path_make_absolute_cwd(path), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Could not get the current working directory - $PWD for an unknown reason: No such "
            "file or directory.\n");
  EXPECT_STREQ(path, "notes.txt");
}

TEST_F(SysDirs, TheProgramFindsItself)
{
  char folder[QVI_PATH_MAX];
  ASSERT_TRUE(QVI_dir_program(folder));
  // Callers add their own separator, so the folder must not end in one. The ASSERT before this
  // keeps a failed lookup from being indexed.
  EXPECT_NE(folder[std::strlen(folder) - 1], '/');
  // The name must match the built test executable; renaming that target breaks this test.
  EXPECT_TRUE(fs::is_regular_file(std::string(folder) + "/qvilib_sysdirs_test"));

  char path[QVI_PATH_MAX];
  // The argument names no real program, so a correct path shows that it did not come from there.
  // The return value is the length of the path.
  const int len = QVI_program_path_find(path, "ignored-when-the-system-knows");
  EXPECT_EQ(len, int(std::strlen(path)));
  EXPECT_EQ(std::string(path), std::string(folder) + "/qvilib_sysdirs_test");
}

TEST_F(SysDirs, SearchingForTheProgram)
{
  const std::string bin = make_dir("bin");
  make_file("bin/tool");
  make_file("bin/script.run");
  make_dir("bin/folder");
  make_file("work/local");
  // Only PWD points at work, as the process does not move there. The rows starting with a dot
  // therefore show that PWD is the base for relative names.
  setenv("PWD", (dir + "/work").c_str(), 1);
  // The search must get past a folder that does not exist and an empty entry between two colons
  // before it reaches bin.
  setenv("PATH", ("/qvi_missing_folder::" + bin).c_str(), 1);
  // Entries are separated by semicolons here, unlike the colons in PATH. For "script" the .exe
  // name does not exist, so .run completes it.
  setenv("PATHEXT", ".exe;.run", 1);

  const std::string tool = dir + "/bin/tool";
  struct Case {
    const char *name;
    const char *argument;
    int found;
    std::string path;
  };
  const Case cases[] = {
      {"empty", "", 0, ""},
      {"null", nullptr, 0, ""},
      {"dot-slash joins the working folder", "./local", 1, dir + "/work/local"},
      {"dot-dot joins the working folder", "../bin/tool", 1, dir + "/work/../bin/tool"},
      {"a separator is taken as it is", tool.c_str(), 1, tool},
      {"a bare name is looked up in PATH", "tool", 1, bin + "/tool"},
      {"an extension from PATHEXT completes it", "script", 1, bin + "/script.run"},
      {"a folder is no program", "folder", 0, ""},
      {"not anywhere", "qvi_nowhere", 0, ""},
      {"a missing name with a separator stays unverified", "/qvi/none", 0, "/qvi/none"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    char out[QVI_PATH_MAX];
    // The buffer is written on failure too: usually an empty text, but "/qvi/none" comes back with
    // a result of 0. A caller must test the result, not the text. Dot-dot parts are joined without
    // being resolved.
    EXPECT_EQ(QVI_program_path_search(out, row.argument), row.found);
    EXPECT_EQ(std::string(out), row.path);
  }

  unsetenv("PATHEXT");
  char out[QVI_PATH_MAX];
  EXPECT_EQ(QVI_program_path_search(out, "script"), 0) << "without PATHEXT nothing completes";
}

TEST_F(SysDirs, HomeFolder)
{
  const std::string home = make_dir("home");
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(std::string(QVI_dir_home()), home);

  const struct passwd *entry = getpwuid(getuid());
  // The expected home depends on the account running the test, with /tmp when it has no usable
  // folder. It is copied into a string at once because getpwuid returns storage that a later call
  // may overwrite.
  const std::string database_home =
      (entry && entry->pw_dir && fs::is_directory(entry->pw_dir)) ? entry->pw_dir : "/tmp";
  unsetenv("HOME");
  EXPECT_EQ(std::string(QVI_dir_home()), database_home);
  setenv("HOME", (dir + "/missing").c_str(), 1);
  EXPECT_EQ(std::string(QVI_dir_home()), database_home) << "HOME must name a folder";
}

TEST_F(SysDirs, TemporaryFolder)
{
  const std::string preference = make_dir("pref");
  const std::string temp = make_dir("temp");
  const std::string tmpdir = make_dir("tmpdir");
  struct Case {
    const char *name;
    const char *preference;
    int use_preference;
    const char *temp;
    const char *tmpdir;
    std::string expected;
  };
  const std::string missing = dir + "/missing";
  // Named so that it outlives the table, which keeps only pointers to the characters; c_str() of a
  // temporary would dangle.
  const std::string temp_slash = temp + "/";
  const Case cases[] = {
      {"the preference when asked", preference.c_str(), 1, temp.c_str(), nullptr, preference + "/"},
      {"the preference only when asked", preference.c_str(), 0, temp.c_str(), nullptr, temp + "/"},
      {"a missing preference falls back", missing.c_str(), 1, temp.c_str(), nullptr, temp + "/"},
      {"TEMP with its separator", nullptr, 1, temp_slash.c_str(), nullptr, temp + "/"},
      {"a missing TEMP falls back to TMPDIR", nullptr, 0, missing.c_str(), tmpdir.c_str(),
       tmpdir + "/"},
      {"neither preference nor TEMP", nullptr, 0, nullptr, nullptr, "/tmp/"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    QVI_sysdirs_set_temp_preference(row.preference);
    // Null stands for an unset variable, not an empty one.
    row.temp ? setenv("TEMP", row.temp, 1) : unsetenv("TEMP");
    row.tmpdir ? setenv("TMPDIR", row.tmpdir, 1) : unsetenv("TMPDIR");
    char out[QVI_PATH_MAX];
    // The order is the preference if asked for, then TEMP, TMPDIR and /tmp, passing over folders
    // that do not exist. The result ends in one separator, so a TEMP that already has it must not
    // get a second.
    QVI_dir_temp(out, row.use_preference);
    EXPECT_EQ(std::string(out), row.expected);
  }
}

TEST_F(SysDirs, DataFolderSearchOrder)
{
  /* Each place holds "scripts"; removing them one by one walks the order. */
  const std::string work = make_dir("work");
  const std::string work_release = make_dir("work/release/scripts");
  make_file("prog/quorvix");
  const std::string prog_release = make_dir("prog/release/scripts");
  const std::string prog_dot = make_dir("prog/.quorvix/scripts");
  const std::string system = make_dir("system/scripts");
  const std::string home = make_dir("home");
  const std::string user = make_dir("home/.quorvix/scripts");
  setenv("PWD", work.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  // Only the folder part counts for the search: prog/quorvix leads to prog/release and
  // prog/.quorvix.
  ASSERT_TRUE(QVI_sysdirs_set_program_path((dir + "/prog/quorvix").c_str()));
  ASSERT_TRUE(QVI_sysdirs_set_system_data_folder((dir + "/system").c_str()));
  const int all = QVI_FOLDER_LOCAL | QVI_FOLDER_SYSTEM | QVI_FOLDER_USER;

  // Turns null into a readable text, as a std::string must not be built from null, and copies each
  // result before the next lookup.
  auto find = [](const char *name, int flags) {
    const char *found = QVI_dir_find_folder(name, flags);
    return found ? std::string(found) : std::string("(none)");
  };
  // The flags choose the places to search, so zero searches none even though all five exist.
  EXPECT_EQ(find("scripts", 0), "(none)");
  EXPECT_EQ(find("scripts", QVI_FOLDER_SYSTEM), system);
  EXPECT_EQ(find("scripts", QVI_FOLDER_USER), user);
  EXPECT_EQ(find("scripts", QVI_FOLDER_SYSTEM | QVI_FOLDER_USER), system);

  // Listed in order of priority: the three local places, then system, then user. Each must win
  // while the later ones still exist, and removing it lets the next one show.
  for (const std::string &expected : {work_release, prog_release, prog_dot, system, user}) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(find("scripts", all), expected);
    fs::remove_all(expected);
  }
  EXPECT_EQ(find("scripts", all), "(none)");

  // The loop removed system/scripts, so this creates it again along with the subfolder. The
  // variable system already ends in /scripts, hence the short suffix in the expected path.
  make_dir("system/scripts/modules");
  EXPECT_EQ(find("scripts/modules", all), system + "/modules");
  QVI_sysdirs_set_system_data_folder(nullptr);
  EXPECT_EQ(find("scripts/modules", all), "(none)") << "without QUORVIXPATH no system place";
}

TEST_F(SysDirs, KeptInputsMustFit)
{
  // QVI_PATH_MAX characters leave no room for the terminator, so the setters refuse them instead
  // of cutting. Dropping one character below gives the longest path that fits.
  const std::string long_path(QVI_PATH_MAX, 'x');
  EXPECT_FALSE(QVI_sysdirs_set_program_path(long_path.c_str()));
  EXPECT_FALSE(QVI_sysdirs_set_system_data_folder(long_path.c_str()));
  EXPECT_FALSE(QVI_sysdirs_set_temp_preference(long_path.c_str()));
  EXPECT_TRUE(QVI_sysdirs_set_program_path(long_path.substr(1).c_str()));
}

TEST_F(SysDirs, RegisteringTheExtensionIsNotSupported)
{
  EXPECT_EQ(QVI_register_document_extension("/usr/bin/quorvix"), 0);
  // Must be an ASSERT, since reading the first entry of an empty list is undefined. The count also
  // shows that the message arrived before the call returned, and just once.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("not supported"), std::string::npos) << reported[0];
}

} // namespace
