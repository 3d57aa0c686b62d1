/* Document commands: the path saving proposes, saving at once without the overwrite check,
 * the COLLADA export path, the splash's recent files and where the operator search opens. */

#include "WM_api.h"
#include "WM_builtin_operators.h"
#include "WM_event_types.h"
#include "WM_file_commands_api.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include "RNA_types.h"
#include "wm_test_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Calls the document operators' on_invoke and on_exec directly and checks the returned code, the
// path property, the reports and the files on disk. The fixture adds to WmCommandsTest a saved
// copy of the global hook table, so that a test can replace hooks with lambdas. Those lambdas
// cannot capture, so they pass what they saw through static storage, such as this list for the
// splash. The document path and its saved mark are globals too: a test sets both with
// document_path_set before it invokes an operator.
std::vector<std::string> g_splash;

struct FileCommands : WmCommandsTest {
  WM_FileCommandHooks saved_hooks = {};

  void SetUp() override
  {
    commands_setup("qv_file_commands_");
    // Copied after the common setup has run, so the copy holds the table as the test body finds
    // it.
    saved_hooks = WM_file_command_hooks;
    g_splash.clear();
  }
  void TearDown() override
  {
    commands_teardown();
    QKE_main_destroy(QKE_globals.main);
    // Cleared after the destroy, so that nothing run later reaches the freed main through the
    // global.
    QKE_globals.main = nullptr;
    wm_recent_files_free();
    // Without this a lambda installed by one test would still be called in the next.
    WM_file_command_hooks = saved_hooks;
    // A mark left set would make the next test's document count as already saved.
    QKE_globals.relbase_valid = 0;
    test_home.leave();
  }
  // Puts the document in a given state without touching the disk: the path is cut to the size of
  // the global buffer, and saved says whether the document counts as having a file of its own.
  void document_path_set(const std::string &path, bool saved)
  {
    QVI_str_copy_bounded(QKE_globals.document_path, path.c_str(),
                         sizeof(QKE_globals.document_path));
    QKE_globals.relbase_valid = saved;
  }
};

TEST_F(FileCommands, SavingANeverSavedDocumentOffersItsFolderAndUntitled)
{
  // Without a file of its own a plain save has to act like Save As, so both commands share the
  // expectations. The folder is kept and only the name replaced: scenes/work.quorv becomes
  // scenes/untitled.quorv.
  for (const char *idname : {"WM_OT_save_as_mainfile", "WM_OT_save_mainfile"}) {
    document_path_set((home / "scenes" / "work.quorv").string(), false);
    wmOperator *op = make(idname);
    wmEvent e = {};
    EXPECT_EQ(op->type->on_invoke(C, op, &e), OPERATOR_RUNNING_MODAL);
    EXPECT_EQ(string_of(op, "path"), (home / "scenes" / "untitled.quorv").string()) << idname;
    EXPECT_TRUE(file_browser_opened(op)) << idname;
  }
}

/* Until a file browser fills its slot, asking for a file refuses at once with the reason: the
 * operator ends, nothing waits for an answer that never comes, nothing is written. */
TEST_F(FileCommands, WithoutAFileBrowserAskingForAFileRefusesWithAReason)
{
  WM_handler_hooks.file_browser_call = nullptr;
  const struct {
    const char *idname;
    const char *report;
  } rows[] = {
      {"WM_OT_save_mainfile", "Not saved: the document has never been saved, and choosing its "
                              "file needs the file browser, which is not built yet"},
      {"WM_OT_save_as_mainfile", "Save As Quorvix File: no file browser to choose a file with yet"},
      {"WM_OT_open_mainfile", "Open Quorvix File: no file browser to choose a file with yet"},
      {"WM_OT_collada_import", "Import COLLADA: no file browser to choose a file with yet"},
  };
  for (const auto &row : rows) {
    // The mark is set to never saved on each round, since a plain save asks for a file only in
    // that state.
    document_path_set((home / "work.quorv").string(), false);
    wmOperator *op = make(row.idname);
    wmEvent e = {};
    // The refusal goes to two places, the operator's report and standard error, so the stream is
    // captured around the invoke and both are checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(op->type->on_invoke(C, op, &e), OPERATOR_CANCELLED) << row.idname;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first_report(op), row.report) << row.idname;
    EXPECT_NE(err.find("file browser"), std::string::npos) << row.idname << ": " << err;
    EXPECT_EQ(win->modalhandlers.first, nullptr) << row.idname;
    EXPECT_FALSE(fs::exists(home / "untitled.quorv")) << row.idname;
  }
  /* The save's line on standard error names the file it would have written. */
  document_path_set((home / "work.quorv").string(), false);
  // A fresh operator and an exact comparison: path first, then the reason, then the line end, and
  // nothing else. The loop above looks only for a fragment.
  wmOperator *save = make("WM_OT_save_mainfile");
  wmEvent e = {};
  testing::internal::CaptureStderr();
  save->type->on_invoke(C, save, &e);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            (home / "untitled.quorv").string() +
                ": not saved: the document has never been saved, and choosing its file needs "
                "the file browser, which is not built yet\n");
}

TEST_F(FileCommands, TheBrowserSettingsAreHiddenThePathsShown)
{
  wmOperator *op = make("WM_OT_save_as_mainfile");
  const struct {
    const char *name;
    bool hidden;
  } rows[] = {
      {"path", false},          {"filename", false},      {"directory", false},
      {"check_existing", true}, {"filter_quorvix", true}, {"filter_collada", true},
      {"filter_folder", true},  {"filemode", true},
  };
  for (const auto &row : rows) {
    PropertyRNA *prop = RNA_struct_lookup_property(op->ptr, row.name);
    // Stops the test here, as the next line reads the flags through this pointer.
    ASSERT_NE(prop, nullptr) << row.name;
    // The mask leaves the PF_HIDDEN bit or 0; comparing it with 0 makes a bool that can be
    // compared with the table.
    EXPECT_EQ((RNA_property_flags_get(prop) & PF_HIDDEN) != 0, row.hidden) << row.name;
  }
  // Nothing was set on this operator, so these reads give the defaults: documents and folders are
  // listed, images are not.
  EXPECT_TRUE(RNA_boolean_get(op->ptr, "filter_quorvix"));
  EXPECT_TRUE(RNA_boolean_get(op->ptr, "filter_folder"));
  EXPECT_FALSE(RNA_boolean_get(op->ptr, "filter_image"));
  EXPECT_EQ(RNA_int_get(op->ptr, "filemode"), 8);
}

TEST_F(FileCommands, UntitledPathOnlyForNeverSavedShortPaths)
{
  struct Case {
    std::string path;
    bool saved;
    std::string proposed;
  };
  // 1 + 230 + 8 = 239 characters. At this length the name is not replaced and the path comes back
  // as it is; substr(0, 239) covers the whole string.
  const std::string long_path = "/" + std::string(230, 'd') + "/a.quorv";
  // The second row shows that a saved document keeps its own path, the third that a path without a
  // folder gives the bare name.
  for (const Case &c : {Case{"/d/a.quorv", false, "/d/untitled.quorv"},
                        Case{"/d/a.quorv", true, "/d/a.quorv"},
                        Case{"plain", false, "untitled.quorv"},
                        Case{long_path, false, long_path.substr(0, 239)}}) {
    document_path_set(c.path, c.saved);
    // No size is passed along with the buffer, so it has to be large enough for the longest
    // result.
    char out[256];
    wm_untitled_path(out);
    EXPECT_EQ(std::string(out), c.proposed) << c.path;
  }
}

TEST_F(FileCommands, CheckExistingOffSavesAtOnce)
{
  const fs::path doc = home / "saved.quorv";
  document_path_set(doc.string(), true);
  wmOperator *op = make("WM_OT_save_mainfile");
  // The document counts as saved and the check is off, so the invoke has neither a file to choose
  // nor a question to ask and writes at once.
  RNA_boolean_set(op->ptr, "check_existing", 0);
  wmEvent e = {};
  /* Saved here, so the operator concludes (running on with no handler would leave it alive). */
  EXPECT_EQ(op->type->on_invoke(C, op, &e), OPERATOR_FINISHED);
  EXPECT_TRUE(fs::exists(doc));
  EXPECT_EQ(win->modalhandlers.first, nullptr);
}

TEST_F(FileCommands, AnExistingFileAsksBeforeSaving)
{
  // A lambda without captures can reach a static but not a local. The static keeps its count when
  // the test is repeated in one process, hence the reset below.
  static int asked = 0;
  asked = 0;
  // The replacement only counts the question and gives no answer to it.
  WM_file_command_hooks.overwrite_confirm = [](bContext *, wmOperator *, const char *) {
    asked++;
  };
  const fs::path doc = home / "kept.quorv";
  document_path_set(doc.string(), true);
  wmOperator *first = make("WM_OT_save_mainfile");
  wmEvent e = {};
  // Nothing exists at this path yet, so the first save writes without asking. The file it leaves
  // is what makes the second one ask.
  first->type->on_invoke(C, first, &e);
  EXPECT_EQ(asked, 0);
  ASSERT_TRUE(fs::exists(doc));
  wmOperator *second = make("WM_OT_save_mainfile");
  second->type->on_invoke(C, second, &e);
  EXPECT_EQ(asked, 1);
}

TEST_F(FileCommands, ColladaExportProposesTheDocumentPathWithDae)
{
  // Only a proposal is made, so /work need not exist; the extension is replaced, x.quorv giving
  // x.dae.
  document_path_set("/work/x.quorv", true);
  wmOperator *op = make("WM_OT_collada_export");
  wmEvent e = {};
  EXPECT_EQ(op->type->on_invoke(C, op, &e), OPERATOR_RUNNING_MODAL);
  EXPECT_EQ(string_of(op, "path"), "/work/x.dae");
  EXPECT_TRUE(file_browser_opened(op));

  for (const char *idname : {"WM_OT_collada_export", "WM_OT_collada_import"}) {
    wmOperator *without = make(idname);
    // Exec is called without invoke, so nothing has proposed a path and both commands must refuse
    // by themselves.
    EXPECT_EQ(without->type->on_exec(C, without), OPERATOR_CANCELLED) << idname;
    auto *report = static_cast<Report *>(without->reports->list.first);
    ASSERT_NE(report, nullptr);
    EXPECT_STREQ(report->message, "No filename given");
  }
}

TEST_F(FileCommands, ColladaImportOrExportThatFailsIsReportedAsAnError)
{
  static std::string seen_path;
  // Read when a hook runs, not when it is installed, so one pair of hooks serves the successful
  // and the failing rounds.
  static bool succeed;
  WM_file_command_hooks.collada_import = [](bContext *, const char *path) {
    seen_path = path;
    return succeed;
  };
  WM_file_command_hooks.collada_export = [](Scene *, const char *path) {
    seen_path = path;
    return succeed;
  };
  struct Row {
    const char *command;
    const char *message;
  };
  for (const Row &row : {Row{"WM_OT_collada_import", "Cannot read the COLLADA document"},
                         Row{"WM_OT_collada_export", "Cannot write the COLLADA document"}}) {
    for (bool ok : {true, false}) {
      SCOPED_TRACE(std::string(row.command) + (ok ? " succeeds" : " fails"));
      succeed = ok;
      // Emptied each round, so that the path of the round before cannot pass for a call made in
      // this one.
      seen_path.clear();
      wmOperator *op = make(row.command);
      RNA_string_set(op->ptr, "path", "/work/doc.dae");
      EXPECT_EQ(op->type->on_exec(C, op), ok ? OPERATOR_FINISHED : OPERATOR_CANCELLED);
      EXPECT_EQ(seen_path, "/work/doc.dae");
      auto *report = static_cast<Report *>(op->reports->list.first);
      if (ok) {
        // A success leaves the list empty, so the error message cannot be one that is added
        // regardless of the result.
        EXPECT_EQ(report, nullptr);
      }
      else {
        ASSERT_NE(report, nullptr);
        EXPECT_STREQ(report->message, row.message);
      }
    }
  }
}

TEST_F(FileCommands, TheSplashListsAtMostFiveRecentFiles)
{
  static std::string version;
  static MenuType *menu;
  WM_file_command_hooks.splash_open = [](bContext *, const WM_SplashContents *contents) {
    // The names are copied into strings, so the checks after the call do not depend on the
    // contents still being there.
    g_splash.assign(contents->recent, contents->recent + contents->recent_count);
    version = contents->version;
    menu = contents->menu;
  };
  // Seven entries are appended, so 0 comes first in the list, and 5 and 6 are the two that the
  // splash leaves out.
  for (int i = 0; i < 7; i++) {
    auto *file = MEM_calloc_struct<RecentFile>("RecentFile");
    file->filepath = QVI_str_dup(("/r/" + std::to_string(i) + ".quorv").c_str());
    QVI_list_push_back(&QKE_globals.recent_files, file);
  }
  wmOperator *op = make("WM_OT_splash");
  wmEvent e = {};
  EXPECT_EQ(op->type->on_invoke(C, op, &e), OPERATOR_FINISHED);
  EXPECT_EQ(g_splash, (std::vector<std::string>{"/r/0.quorv", "/r/1.quorv", "/r/2.quorv",
                                                 "/r/3.quorv", "/r/4.quorv"}));
  EXPECT_EQ(version, "2.52.5");
  // No menu type has been registered in this test so far, so the splash opens without one.
  EXPECT_EQ(menu, nullptr);

  /* The splash menu is looked up quietly, and handed over once registered. */
  auto *splash = MEM_calloc_struct<MenuType>("menutype");
  QVI_str_copy_bounded(splash->idname, "USERPREF_MT_splash", sizeof(splash->idname));
  WM_menu_type_add(splash);
  testing::internal::CaptureStdout();
  wmOperator *again = make("WM_OT_splash");
  again->type->on_invoke(C, again, &e);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(menu, splash);
  // Ends the registration made above; splash and menu must not be read after this.
  WM_menu_type_release_all();
}

TEST_F(FileCommands, TheSearchMenuDoesNotOpenInTextEditorsOrConsoles)
{
  wmOperatorType *ot = WM_operatortype_lookup_silent("WM_OT_search_menu");
  ScrArea area = {};
  CTX_set_area(C, &area);
  for (const auto &[space, opens] : {std::pair{SPACE_VIEW3D, true}, std::pair{SPACE_TEXT, false},
                                     std::pair{SPACE_CONSOLE, false}}) {
    area.spacetype = char(space);
    EXPECT_EQ(ot->on_poll(C), opens) << space;
  }
  // area is a local, so the context must not keep its address.
  CTX_set_area(C, nullptr);
  // With the window gone as well the poll must answer false instead of relying on one. The window
  // is put back below for the fixture's teardown.
  CTX_set_window(C, nullptr);
  EXPECT_FALSE(ot->on_poll(C));
  CTX_set_window(C, win);
}

} // namespace
