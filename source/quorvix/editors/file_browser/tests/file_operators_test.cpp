/* The navigation, file management and bookmark operators on a browser showing a temporary
 * folder, run through their poll and exec as the window manager would. */
#include "file_operators.h"
#include "file_browser_test_folder.h"
#include "file_params.h"
#include "filelist.h"
#include "folderlist.h"
#include "fsmenu.h"

#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Builds just enough of a window, screen and file area for the operators to find their browser
// through the context. These structs are members of the fixture, so SetUp links them by address
// and TearDown frees only what hangs off them. Operators made by a test stay in ops until
// TearDown, and their messages collect in reports.
class FileOperatorsTest : public FileBrowserFolderTest
{
protected:
  bContext *C = nullptr;
  CTX_ServiceHooks saved{};
  wmWindowManager wm{};
  wmWindow win{};
  bScreen screen{};
  ScrArea area{};
  SpaceFile space{};
  ReportList reports{};
  std::vector<wmOperator *> ops;
  std::string saved_home;

  void SetUp() override
  {
    FileBrowserFolderTest::SetUp();
    RNA_init();
    QKE_report_list_init(&reports, RPT_STORE);
    file_navigation_operatortypes();
    saved = CTX_hooks;
    C = CTX_create();
    win.screen = &screen;
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    space.spacetype = SPACE_FILE;
    area.spacetype = SPACE_FILE;
    QVI_list_push_back(&area.spacedata, &space);
    CTX_set_area(C, &area);
    // With a document path set, the params would start from that document's folder and file name.
    // The test folder is written into dir right after.
    QKE_globals.document_path[0] = '\0';
    ED_file_params_get(&space);
    std::strcpy(space.params->dir, dir.c_str());
    space.files = filelist_create(FILE_BROWSE_FOLDER_DEFAULT);
    filelist_set_dir(space.files, dir.c_str());
    if (const char *home = std::getenv("HOME")) {
      saved_home = home;
    }
    // Bookmarks are saved under HOME, so it points into the temporary folder during a test and the
    // user's own bookmark file stays untouched.
    make_dir("home");
    setenv("HOME", (dir + "home").c_str(), 1);
  }
  void TearDown() override
  {
    // Instances point at their type, so they are released before the types are freed.
    for (wmOperator *op : ops) {
      WM_operator_release(op);
    }
    // The menu is not part of the fixture, so bookmarks left in it would be counted by the next
    // test.
    folder_menu_free(folder_menu_get());
    folderlist_free(space.folders_prev);
    folderlist_free(space.folders_next);
    filelist_free(space.files);
    MEM_free_block(space.params);
    // Only the side region made by the bookmark toggle is freed here; the other regions are locals
    // that their test unlinks itself. The next pointer is read before the block goes.
    for (ARegion *region = static_cast<ARegion *>(area.regionbase.first); region;) {
      ARegion *next = region->next;
      if (region->regiontype == RGN_TYPE_CHANNELS) {
        QVI_list_unlink(&area.regionbase, region);
        MEM_free_block(region);
      }
      region = next;
    }
    QKE_report_list_clear(&reports);
    WM_operatortypes_free_all();
    RNA_shutdown();
    CTX_set_area(C, nullptr);
    CTX_free(C);
    CTX_hooks = saved;
    setenv("HOME", saved_home.c_str(), 1);
    FileBrowserFolderTest::TearDown();
  }
  // Fatal gtest assertions need a void function, so an unknown name is recorded as a failure and
  // comes back as nullptr, which exec turns into 0.
  wmOperator *op(const char *idname)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr) << idname;
    if (!ot) {
      return nullptr;
    }
    wmOperator *made = wm_operator_instance_create(&wm, ot, nullptr, &reports);
    ops.push_back(made);
    return made;
  }
  // An unregistered name reads the same as a refusal.
  bool poll(const char *idname)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    return ot && ot->on_poll(C);
  }
  // Calls on_exec directly without asking the poll, so a test can check that exec refuses on its
  // own.
  int exec(wmOperator *o) { return o ? o->type->on_exec(C, o) : 0; }
  int run(const char *idname) { return exec(op(idname)); }
  /* Reads the shown folder as the refresh would, and makes name the active entry. */
  void read_and_activate(const char *name)
  {
    // Tests change params->dir alone, so the list is pointed at it first. The index counts visible
    // entries, so the lookup comes after reading and filtering.
    filelist_set_dir(space.files, space.params->dir);
    filelist_read(space.files);
    filelist_filter_apply(space.files);
    space.params->active_file = filelist_find_visible(space.files, name);
    ASSERT_GE(space.params->active_file, 0) << name;
  }
  std::string last_report()
  {
    const Report *report = static_cast<const Report *>(reports.list.last);
    return report ? report->message : "";
  }
};

} // namespace

TEST_F(FileOperatorsTest, BackForwardAndANewBranchDropsForward)
{
  make_dir("one");
  make_dir("two");
  make_dir("three");
  make_dir("four");
  const std::string one = dir + "one/", two = dir + "two/", three = dir + "three/";
  // file_browser_enter_dir takes its target from params->dir, so the folder is written there
  // before each call.
  for (const std::string &folder : {one, two, three}) {
    std::strcpy(space.params->dir, folder.c_str());
    file_browser_enter_dir(C, &space, true);
  }
  ASSERT_EQ(run("FILE_OT_previous"), OPERATOR_FINISHED);
  EXPECT_EQ(std::string(space.params->dir), two);
  EXPECT_EQ(std::string(space.files->dir), two);
  ASSERT_EQ(run("FILE_OT_next"), OPERATOR_FINISHED);
  EXPECT_EQ(std::string(space.params->dir), three);

  ASSERT_EQ(run("FILE_OT_previous"), OPERATOR_FINISHED);
  // Stepping back left "three" ahead. Without this check the null at the end would not show that
  // anything was dropped.
  ASSERT_NE(space.folders_next, nullptr);
  std::strcpy(space.params->dir, (dir + "four/").c_str());
  file_browser_enter_dir(C, &space, true);
  EXPECT_EQ(space.folders_next, nullptr) << "entering a folder from the middle drops forward";
}

TEST_F(FileOperatorsTest, EnteringAMissingFolderWithCheckKeepsTheListsFolder)
{
  // This folder is never made, so the field goes back to the one the list was given in SetUp.
  std::strcpy(space.params->dir, (dir + "vanished/").c_str());
  file_browser_enter_dir(C, &space, true);
  EXPECT_EQ(std::string(space.params->dir), dir);
}

TEST_F(FileOperatorsTest, ParentRefreshAndHideDot)
{
  make_dir("sub");
  std::strcpy(space.params->dir, (dir + "sub/").c_str());
  ASSERT_EQ(run("FILE_OT_parent"), OPERATOR_FINISHED);
  EXPECT_EQ(std::string(space.params->dir), dir);

  std::strcpy(space.params->dir, "/");
  ASSERT_EQ(run("FILE_OT_parent"), OPERATOR_FINISHED);
  EXPECT_STREQ(space.params->dir, "/") << "the root has no parent";

  std::strcpy(space.params->dir, dir.c_str());
  make_file("a.txt");
  read_and_activate("a.txt");
  ASSERT_EQ(run("FILE_OT_refresh"), OPERATOR_FINISHED);
  EXPECT_TRUE(filelist_is_empty(space.files)) << "cleared for the next refresh to read";
  // The index pointed into the list that was just cleared, so it has to go with it.
  EXPECT_EQ(space.params->active_file, -1);

  const short before = space.params->flag;
  ASSERT_EQ(run("FILE_OT_hidedot"), OPERATOR_FINISHED);
  // The xor leaves just the bits that changed, so this holds whichever way the flag started and
  // fails if another bit moves.
  EXPECT_EQ(space.params->flag ^ before, FILE_PARAMS_HIDE_DOT);
}

TEST_F(FileOperatorsTest, FileNumberStepsByTheKeymapIncrements)
{
  const struct {
    const char *name;
    int increment;
    const char *result;
  } cases[] = {
      {"render_0100.png", -100, "render_0000.png"},
      {"shot100", -1, "shot99"},
      {"shot100", 0, "shot100"},
      {"take9.png", 10, "take19.png"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::strcpy(space.params->file, c.name);
    // Each case needs its own increment, and run offers no chance to set a property between
    // creating the operator and running it.
    wmOperator *o = op("FILE_OT_filenum");
    RNA_int_set(o->ptr, "increment", c.increment);
    ASSERT_EQ(exec(o), OPERATOR_FINISHED);
    EXPECT_STREQ(space.params->file, c.result);
  }
}

TEST_F(FileOperatorsTest, NewFolderTakesTheNextNameAndOpensForNaming)
{
  make_dir("New Folder");
  make_dir("New Folder(1)");
  // Starts away from zero so that the operator's reset can be seen.
  space.scroll_offset = 40;
  ASSERT_EQ(run("FILE_OT_directory_new"), OPERATOR_FINISHED);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "New Folder(2)"));
  EXPECT_STREQ(space.params->renamefile, "New Folder(2)");
  EXPECT_EQ(space.scroll_offset, 0);

  // The block is freed before the pointer is cleared, and clearing it keeps TearDown from freeing
  // the same block again.
  MEM_free_block(space.params);
  space.params = nullptr;
  EXPECT_EQ(run("FILE_OT_directory_new"), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "No parent directory given.");
}

TEST_F(FileOperatorsTest, NewFolderInAnUnwritableFolderReportsIt)
{
  // Root is not held back by the missing write permission, so the folder would be created and the
  // expectations below would fail.
  if (geteuid() == 0) {
    GTEST_SKIP() << "root writes anywhere";
  }
  make_dir("locked");
  // 0555 leaves reading and entering the folder but takes writing away from everyone.
  chmod((dir + "locked").c_str(), 0555);
  std::strcpy(space.params->dir, (dir + "locked/").c_str());
  EXPECT_EQ(run("FILE_OT_directory_new"), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Couldn't create new folder.");
}

TEST_F(FileOperatorsTest, DeleteRemovesOnlyAFileOfTheShownFolder)
{
  make_file("doomed.png");
  make_dir("keep");
  read_and_activate("doomed.png");
  EXPECT_TRUE(poll("FILE_OT_delete"));
  ASSERT_EQ(run("FILE_OT_delete"), OPERATOR_FINISHED);
  EXPECT_FALSE(std::filesystem::exists(dir + "doomed.png"));
  EXPECT_TRUE(filelist_is_empty(space.files));

  // Neither a folder nor the parent entry may be deleted. The delete above emptied the list, so
  // read_and_activate fills it again for each name.
  for (const char *name : {"keep", ".."}) {
    SCOPED_TRACE(name);
    // The params and the list each hold their own hide setting. Both are switched off so that ".."
    // can be found among the visible entries.
    space.params->flag &= ~FILE_PARAMS_HIDE_DOT;
    filelist_set_hide_dot(space.files, 0);
    read_and_activate(name);
    EXPECT_FALSE(poll("FILE_OT_delete"));
    EXPECT_EQ(run("FILE_OT_delete"), OPERATOR_CANCELLED) << "exec refuses it without the poll";
    EXPECT_TRUE(std::filesystem::exists(dir + "keep"));
  }
  // -1 means no active entry, which leaves nothing to delete or rename.
  space.params->active_file = -1;
  EXPECT_FALSE(poll("FILE_OT_delete"));
  EXPECT_FALSE(poll("FILE_OT_rename"));
}

TEST_F(FileOperatorsTest, RenamePutsTheActiveEntryIntoEditing)
{
  make_file("a.png");
  read_and_activate("a.png");
  ASSERT_TRUE(poll("FILE_OT_rename"));
  ASSERT_EQ(run("FILE_OT_rename"), OPERATOR_FINISHED);
  EXPECT_TRUE(filelist_entry_at(space.files, space.params->active_file)->flags &
              FILE_ENTRY_EDITING);
  // The same entry is still active, so the refusal comes from the editor type alone.
  area.spacetype = SPACE_TEXT;
  space.spacetype = SPACE_TEXT;
  EXPECT_FALSE(poll("FILE_OT_rename")) << "only in a file browser";
  space.spacetype = SPACE_FILE;
}

TEST_F(FileOperatorsTest, BookmarksAddTwiceKeepOneDeleteAndSelect)
{
  make_dir("marked");
  std::strcpy(space.params->dir, (dir + "marked/").c_str());
  ASSERT_EQ(run("FILE_OT_bookmark_add"), OPERATOR_FINISHED);
  ASSERT_EQ(run("FILE_OT_bookmark_add"), OPERATOR_FINISHED);
  FolderMenu *menu = folder_menu_get();
  ASSERT_EQ(folder_menu_count(menu, FS_CATEGORY_BOOKMARKS), 1);
  // Adding a bookmark also saves the menu, here under the replaced HOME.
  std::ifstream written(dir + "home/.Qfs");
  std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(dir + "marked/"), std::string::npos) << text;

  // Leaves the marked folder first, so that selecting the bookmark has a change to make.
  std::strcpy(space.params->dir, dir.c_str());
  wmOperator *select = op("FILE_OT_select_bookmark");
  RNA_string_set(select->ptr, "dir", folder_menu_path(menu, FS_CATEGORY_BOOKMARKS, 0));
  ASSERT_EQ(exec(select), OPERATOR_FINISHED);
  EXPECT_EQ(std::string(space.params->dir), dir + "marked/");

  wmOperator *remove = op("FILE_OT_delete_bookmark");
  // With one bookmark the only valid index is 0. An index of 5 still finishes, and the same
  // instance is then reused with 0.
  RNA_int_set(remove->ptr, "index", 5);
  ASSERT_EQ(exec(remove), OPERATOR_FINISHED);
  EXPECT_EQ(folder_menu_count(menu, FS_CATEGORY_BOOKMARKS), 1) << "out of range: nothing";
  RNA_int_set(remove->ptr, "index", 0);
  ASSERT_EQ(exec(remove), OPERATOR_FINISHED);
  EXPECT_EQ(folder_menu_count(menu, FS_CATEGORY_BOOKMARKS), 0);
}

TEST_F(FileOperatorsTest, BookmarkToggleMakesTheSideRegionAfterTheHeader)
{
  CTX_set_window(C, nullptr); /* no window to lay the area out in */
  CTX_set_area(C, &area);
  // The side region is placed after the header, so without a header the operator finishes but adds
  // nothing.
  EXPECT_EQ(run("FILE_OT_bookmark_toggle"), OPERATOR_FINISHED);
  EXPECT_EQ(area.regionbase.first, nullptr) << "no header, no side region";

  ARegion header{}, main{};
  header.regiontype = RGN_TYPE_HEADER;
  main.regiontype = RGN_TYPE_WINDOW;
  QVI_list_push_back(&area.regionbase, &header);
  QVI_list_push_back(&area.regionbase, &main);
  ASSERT_EQ(run("FILE_OT_bookmark_toggle"), OPERATOR_FINISHED);
  ARegion *channels = header.next;
  // If no region had been inserted, header.next would still be main.
  ASSERT_NE(channels, &main);
  EXPECT_EQ(channels->regiontype, RGN_TYPE_CHANNELS);
  EXPECT_FALSE(channels->flag & RGN_FLAG_HIDDEN) << "made hidden, then shown by the toggle";
  ASSERT_EQ(run("FILE_OT_bookmark_toggle"), OPERATOR_FINISHED);
  EXPECT_TRUE(channels->flag & RGN_FLAG_HIDDEN);
  // Both regions are locals that end with the test body, so they must leave the list before
  // TearDown walks it.
  QVI_list_unlink(&area.regionbase, &header);
  QVI_list_unlink(&area.regionbase, &main);
}
