/* Document commands: save names and errors, numbered backups and a failed write, the recent
 * files written on save, and the autosave postponed by a running modal operator. */

#include "WM_api.h"
#include "WM_document_api.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_path.h"

#include "id_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include "wm_test_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

TEST(SaveName, ExtensionAddedUnlessPresentOrTheNameIsLong)
{
  // 235 characters and the six of ".quorv" would make 241, a length the save refuses as too long
  // in a later test. The name is passed through unchanged instead.
  const std::string long_name(235, 'n');
  struct Case {
    std::string path, written;
  } cases[] = {
      {"/d/a", "/d/a.quorv"},           {"/d/A.QUORV", "/d/A.QUORV"},
      {"/d/b.quo", "/d/b.quo"},         {"/d/c.quorv.gz", "/d/c.quorv.gz"},
      {"/d/e.txt", "/d/e.txt.quorv"},   {long_name, long_name},
  };
  for (const Case &c : cases) {
    char out[QVI_PATH_MAX];
    wm_document_save_name(c.path.c_str(), out);
    EXPECT_EQ(std::string(out), c.written) << c.path;
  }
}

// Tells files apart by identity instead of content: a rename keeps the inode, so a test can follow
// one save from name to name. A missing file gives 0.
ino_t inode_of(const fs::path &p)
{
  struct stat st = {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A file that cannot be opened gives no lines, the same as an empty one.
std::vector<std::string> lines_of(const fs::path &p)
{
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Each test works in a home folder of its own, with a context on the global document data and a
// list that collects the reports.
struct Documents : testing::Test {
  WmTestHome test_home;
  fs::path home;
  bContext *C = nullptr;
  ReportList reports = {};

  void SetUp() override
  {
    test_home.enter("qv_document_");
    home = test_home.home;
    C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
    // RPT_STORE keeps the messages in the list, where first_report can read them.
    QKE_report_list_init(&reports, RPT_STORE);
  }
  void TearDown() override
  {
    QKE_report_list_clear(&reports);
    // The context refers to the document data, so it is freed before the data is destroyed.
    CTX_free(C);
    QKE_main_destroy(QKE_globals.main);
    // The global would otherwise go on pointing at destroyed data after the test.
    QKE_globals.main = nullptr;
    wm_recent_files_free();
    test_home.leave();
  }
  // Gives the oldest report still in the list, or an empty string when there is none. A test that
  // expects a second message has to clear the list first.
  std::string first_report()
  {
    auto *r = static_cast<Report *>(reports.list.first);
    return r ? r->message : "";
  }
};

TEST_F(Documents, EmptyOrLongPathIsReported)
{
  EXPECT_EQ(WM_document_save(C, "", 0, &reports), -1);
  EXPECT_EQ(first_report(), "Path is empty, cannot save");
  QKE_report_list_clear(&reports);
  // The slash makes this 241 characters.
  const std::string too_long = "/" + std::string(240, 'x');
  EXPECT_EQ(WM_document_save(C, too_long.c_str(), 0, &reports), -1);
  EXPECT_EQ(first_report(), "Path too long, cannot save");
}

/* A library the document links from is never written over, whatever name the save gives it;
 * a file beside it is written. */
TEST_F(Documents, UsedLibraryIsNotWrittenOverUnderAnyName)
{
  const fs::path library = home / "lib.quorv";
  std::ofstream(library) << "the library";
  fs::create_directories(home / "sub");
  // The link's target is relative and so is resolved from the folder the link is in, which leads
  // to the library.
  fs::create_symlink("lib.quorv", home / "link.quorv");
  auto *lib = reinterpret_cast<Library *>(
      QKE_id_create_in_list(&QKE_globals.main->libraries, ID_LI, "lib.quorv"));
  ASSERT_NE(lib, nullptr);
  // The save is compared with this path, not with the short name the record was created under.
  std::snprintf(lib->filename, sizeof(lib->filename), "%s", library.c_str());
  // All five lead to the one file by different spellings, so comparing the strings as given would
  // catch only the first.
  const std::string names[] = {
      library.string(),
      (home / "." / "lib.quorv").string(),
      (home / "sub" / ".." / "lib.quorv").string(),
      (home / "link.quorv").string(),
      (home / "lib").string(), /* the save adds the extension */
  };
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    QKE_report_list_clear(&reports);
    EXPECT_EQ(WM_document_save(C, name.c_str(), 0, &reports), -1);
    EXPECT_EQ(first_report(), "Cannot overwrite used library");
  }
  std::ifstream in(library);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the library");

  QKE_report_list_clear(&reports);
  // With the library still in the list, a save to another file has to succeed: the refusal is for
  // the library's file alone.
  EXPECT_EQ(WM_document_save(C, (home / "other.quorv").c_str(), 0, &reports), 0);
}

TEST_F(Documents, TwoVersionsKeepThePreviousTwoSaves)
{
  QKE_userdef.versions = 2;
  const fs::path doc = home / "doc.quorv";
  ino_t saves[3];
  // Each save makes a new file and shifts the older ones. After the third, the document is
  // saves[2], "1" is saves[1] and "2" is saves[0].
  for (ino_t &save : saves) {
    ASSERT_EQ(WM_document_save(C, doc.c_str(), 0, &reports), 0) << first_report();
    save = inode_of(doc);
  }
  EXPECT_EQ(inode_of(doc.string() + "1"), saves[1]);
  EXPECT_EQ(inode_of(doc.string() + "2"), saves[0]);
  // With two versions kept, nothing is ever pushed on to a third backup.
  EXPECT_FALSE(fs::exists(doc.string() + "3"));
  EXPECT_STREQ(QKE_globals.document_path, doc.c_str());

  /* A write that fails moves no backup. */
  fs::create_directory(doc.string() + "@");
  // The folder now standing under the name with "@" makes the next write fail. The capture only
  // keeps the failure's output off the test log.
  testing::internal::CaptureStderr();
  EXPECT_EQ(WM_document_save(C, doc.c_str(), 0, &reports), -1);
  testing::internal::GetCapturedStderr();
  // All three inodes are as before, so the backups are shifted only once the new document has been
  // written.
  EXPECT_EQ(inode_of(doc), saves[2]);
  EXPECT_EQ(inode_of(doc.string() + "1"), saves[1]);
  EXPECT_EQ(inode_of(doc.string() + "2"), saves[0]);
}

/* Edit data that cannot be written back (short of memory) would be missing from the document:
 * the save is refused with a report, before the document or its backups are touched. */
TEST_F(Documents, RefusedEditDataFlushRefusesTheSave)
{
  const fs::path doc = home / "doc.quorv";
  ASSERT_EQ(WM_document_save(C, doc.c_str(), 0, &reports), 0) << first_report();
  const ino_t saved = inode_of(doc);
  // The hook is global: it is kept here and put back straight after the one save that needs it to
  // fail.
  bool (*const installed)(bContext *) = WM_document_hooks.edit_data_flush;
  WM_document_hooks.edit_data_flush = [](bContext *) { return false; };
  EXPECT_EQ(WM_document_save(C, doc.c_str(), 0, &reports), -1);
  WM_document_hooks.edit_data_flush = installed;
  EXPECT_EQ(first_report(), "Out of memory for writing the edit mode changes back, \"" +
                                doc.string() + "\" was not saved");
  // The same inode means that the document was not even replaced by an equal copy.
  EXPECT_EQ(inode_of(doc), saved);
  EXPECT_FALSE(fs::exists(doc.string() + "1"));
}

/* The backups are moved only when they are documents: a folder the user has under the document's
 * name, or under a backup's, stays where it is. */
TEST_F(Documents, BackupsNeverMoveAFolder)
{
  QKE_userdef.versions = 2;
  const fs::path folder = home / "folder.quorv";
  fs::create_directory(folder);
  std::ofstream(folder / "inside") << "kept";
  EXPECT_EQ(WM_document_save(C, folder.c_str(), 0, &reports), -1);
  EXPECT_EQ(first_report(),
            "Unable to open file for writing: " + folder.string() + ": is a folder");
  // One refusal gives one report; the backup step must not add a complaint of its own.
  EXPECT_EQ(QVI_list_count(&reports.list), 1);
  EXPECT_EQ(lines_of(folder / "inside"), std::vector<std::string>{"kept"});
  // Neither a backup nor the file with "@" may be left behind by the refused save.
  for (const char *suffix : {"1", "2", "@"}) {
    EXPECT_FALSE(fs::exists(folder.string() + suffix)) << suffix;
  }
  QKE_report_list_clear(&reports);

  const fs::path doc = home / "doc.quorv";
  ASSERT_EQ(WM_document_save(C, doc.c_str(), 0, &reports), 0) << first_report();
  const fs::path backup = doc.string() + "1";
  fs::create_directory(backup);
  std::ofstream(backup / "inside") << "kept";
  // A backup that cannot be made does not fail the save: the result is still 0, and the trouble is
  // only reported.
  EXPECT_EQ(WM_document_save(C, doc.c_str(), 0, &reports), 0);
  EXPECT_EQ(first_report(), "Unable to make version backup");
  EXPECT_EQ(lines_of(backup / "inside"), std::vector<std::string>{"kept"});
  // The folder under "1" was not pushed on to "2" to make room.
  EXPECT_FALSE(fs::exists(doc.string() + "2"));
}

TEST_F(Documents, RecentFilesDropDeletedPathsAndSkipARepeatedFirst)
{
  const fs::path qlog = home / WM_RECENT_FILES_NAME;
  const fs::path kept = home / "kept.quorv";
  std::ofstream(kept) << "x";
  // One of the two listed paths has no file behind it.
  std::ofstream(qlog) << kept.string() << "\n" << (home / "deleted.quorv").string() << "\n";
  wm_recent_files_load();
  const fs::path doc = home / "new.quorv";
  ASSERT_EQ(WM_document_save(C, doc.c_str(), 0, &reports), 0) << first_report();
  // The newest save comes first, the existing path follows, and the path without a file is dropped
  // when the list is written.
  EXPECT_EQ(lines_of(qlog), (std::vector<std::string>{doc.string(), kept.string()}));

  // Rewriting the list would give the file a new inode, so an equal one shows that it was not
  // written again.
  const ino_t before = inode_of(qlog);
  ASSERT_EQ(WM_document_save(C, doc.c_str(), 0, &reports), 0);
  EXPECT_EQ(inode_of(qlog), before) << "saving under the first path leaves .Qlog alone";
  EXPECT_EQ(QVI_list_count(&QKE_globals.recent_files), 2);
}

/* A document whose name holds a line break is saved but left out of the recent files, which
 * would have read it back as two other paths. */
TEST_F(Documents, NameWithALineBreakStaysOutOfTheRecentFiles)
{
  const fs::path qlog = home / WM_RECENT_FILES_NAME;
  const fs::path kept = home / "kept.quorv";
  // This ordinary save fills the list with one known entry, which the odd names below must leave
  // as it is.
  ASSERT_EQ(WM_document_save(C, kept.c_str(), 0, &reports), 0) << first_report();
  for (const char *odd : {"two\nlines.quorv", "carriage\rreturn.quorv"}) {
    SCOPED_TRACE(odd);
    const fs::path doc = home / odd;
    // Captured anew in each turn, so the whole text can be compared with the one message expected.
    testing::internal::CaptureStderr();
    ASSERT_EQ(WM_document_save(C, doc.c_str(), 0, &reports), 0) << first_report();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              doc.string() + ": not kept among the recent files: its name holds a line break\n");
    EXPECT_TRUE(fs::exists(doc));
    EXPECT_EQ(lines_of(qlog), std::vector<std::string>{kept.string()});
  }
}

TEST_F(Documents, AutosaveWaitsWhileAModalOperatorRuns)
{
  wmWindowManager wm = {};
  wmWindow win = {};
  QVI_list_push_back(&wm.windows, &win);
  wmOperator op = {};
  wmHandlerEntry handler = {};
  // A modal handler with an operator set is what the timer takes for a running modal operator.
  handler.run_operator = &op;
  QVI_list_push_back(&win.modalhandlers, &handler);
  QKE_userdef.flag |= 0x1;
  // The time is in minutes and the timer counts seconds: 2 gives the interval of 120 below.
  QKE_userdef.savetime = 2;
  wm_autosave_timer_start(&wm);
  ASSERT_NE(wm.autosavetimer, nullptr);
  EXPECT_EQ(wm.autosavetimer->interval, 120.0);
  wm_autosave_timer_fire(C, &wm, wm.autosavetimer);
  // Firing may replace the timer, so it is read from the manager again each time instead of being
  // kept in a local.
  ASSERT_NE(wm.autosavetimer, nullptr);
  // The postponed autosave tries again after 10 seconds and does not wait out another 120.
  EXPECT_EQ(wm.autosavetimer->interval, 10.0);
  char path[QVI_PATH_MAX];
  ASSERT_TRUE(wm_autosave_path_make(path));
  EXPECT_FALSE(fs::exists(path));

  // With the handler gone the next firing writes the file and goes back to the full interval.
  QVI_list_unlink(&win.modalhandlers, &handler);
  wm_autosave_timer_fire(C, &wm, wm.autosavetimer);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(wm.autosavetimer->interval, 120.0);
  struct stat folder = {};
  ASSERT_EQ(::stat(fs::path(path).parent_path().c_str(), &folder), 0);
  // Only the owner may enter the autosave folder, since it holds copies of the user's documents.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  fs::remove(path);
  wm_autosave_timer_stop(&wm);
  EXPECT_EQ(wm.autosavetimer, nullptr);
}

} // namespace
