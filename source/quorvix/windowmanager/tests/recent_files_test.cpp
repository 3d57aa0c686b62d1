/* The recent-files list read from ".Qlog": which lines are taken, the limit, the current
 * document path it sets. */

#include "WM_api.h"

#include "QKE_global.h"

#include "listbase_types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Checks which lines of the log reach the recent-files list and which path becomes the document
// path. SetUp points HOME at a scratch folder, so the load reads a log the test wrote and not the
// user's own. touch and write_log fill that folder, wm_recent_files_load builds the list in
// QKE_globals, and list copies its paths out for comparison. HOME, the limit and the list are
// process-wide, so TearDown restores or frees them.
struct RecentFiles : testing::Test {
  std::filesystem::path home;
  std::string saved_home;
  bool had_home = false;
  short saved_limit = 0;

  void SetUp() override
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_recent_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name from here
    // on.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    home = pattern;
    const char *h = std::getenv("HOME");
    had_home = h != nullptr;
    saved_home = h ? h : "";
    setenv("HOME", home.c_str(), 1);
    saved_limit = QKE_userdef.recent_files;
    QKE_globals.document_path[0] = '\0';
  }
  void TearDown() override
  {
    wm_recent_files_free();
    QKE_userdef.recent_files = saved_limit;
    // An unset HOME is not the same as an empty one, so had_home decides between setting and
    // unsetting it.
    if (had_home) {
      setenv("HOME", saved_home.c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    if (!home.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(home, ec);
    }
  }
  std::string touch(const std::string &name)
  {
    const std::string path = (home / name).string();
    std::ofstream(path) << "x";
    return path;
  }
  void write_log(const std::vector<std::string> &lines)
  {
    std::ofstream log(home / WM_RECENT_FILES_NAME);
    for (const std::string &line : lines) {
      log << line << "\n";
    }
  }
  std::vector<std::string> list()
  {
    std::vector<std::string> out;
    for (const RecentFile *r = static_cast<const RecentFile *>(QKE_globals.recent_files.first); r;
         r = r->next) {
      out.push_back(r->filepath);
    }
    return out;
  }
};

TEST_F(RecentFiles, ExistingFilesUpToTheLimitFirstBecomesCurrent)
{
  const std::string a = touch("a.quorv"), c = touch("c.quorv"), d = touch("d.quorv");
  // The empty line and the missing file do not use up the limit: with a limit of 2 the result is a
  // and c, although c is the fourth line.
  write_log({a, "", (home / "gone.quorv").string(), c, d});
  const struct {
    const char *name;
    short limit;
    std::vector<std::string> expected;
  } rows[] = {{"room for all", 10, {a, c, d}}, {"limit of two", 2, {a, c}}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    QKE_userdef.recent_files = row.limit;
    // Cleared for each row, so that the second load cannot pass on the path the first one set.
    QKE_globals.document_path[0] = '\0';
    wm_recent_files_load();
    EXPECT_EQ(list(), row.expected);
    EXPECT_EQ(std::string(QKE_globals.document_path), a);
  }
}

TEST_F(RecentFiles, WithoutALogTheDocumentIsUntitled)
{
  QKE_userdef.recent_files = 10;
  wm_recent_files_load();
  EXPECT_TRUE(list().empty());
  EXPECT_EQ(std::string(QKE_globals.document_path), (home / "untitled.quorv").string());
}

} // namespace
