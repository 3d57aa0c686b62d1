/* In-place renaming, name completion of the two fields, and the side panels' rows, on a
 * browser showing a temporary folder. */
#include "file_browser_test_space.h"
#include "file_intern.h"
#include "file_layout.h"
#include "file_operators.h"
#include "file_panels.h"
#include "file_params.h"
#include "filelist.h"
#include "fsmenu.h"

#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "style_types.h"
#include "windowmanager_types.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Base for the rename and completion tests and, through FilePanelsTest, for the panels. A test
// makes its files, calls refresh() to list them and then calls the field callbacks directly,
// without any window or events.
class FileEditFieldsTest : public FileBrowserSpaceTest
{
protected:
  void SetUp() override
  {
    FileBrowserSpaceTest::SetUp();
    // The base fixture sets up a main region; the side panels belong to the channels region.
    region.regiontype = RGN_TYPE_CHANNELS;
    // Global state, cleared so that a path left by another test cannot reach this one.
    QKE_globals.document_path[0] = '\0';
  }
  void TearDown() override
  {
    // The buttons go first, while the context and the space they were built with still exist.
    uiBlocksFree(C, &region.uiblocks);
    FileBrowserSpaceTest::TearDown();
  }
  /* Types new_name into the rename field of name and applies it. */
  void rename(const char *name, const char *new_name)
  {
    BrowseEntry *e = entry(name);
    ASSERT_NE(e, nullptr) << name;
    // The callback acts only on an entry marked as being edited, which drawing the field would
    // normally rely on. The new name travels in the shared rename buffer, the old one as the
    // argument.
    e->flags |= FILE_ENTRY_EDITING;
    std::snprintf(file_rename_buffer(), FILE_RENAME_MAX, "%s", new_name);
    // A copy, because the callback takes a mutable string.
    std::string old = name;
    file_rename_done(C, nullptr, old.data());
  }
  // A missing file reads as an empty string, so comparing with non-empty text also proves that the
  // file exists.
  static std::string contents(const std::string &path)
  {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

} // namespace

TEST_F(FileEditFieldsTest, RenameOntoAnExistingNameKeepsBothFiles)
{
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // folder is read.
  std::ofstream(dir + "take1.png") << "one";
  std::ofstream(dir + "take2.png") << "two";
  refresh();
  rename("take1.png", "take2.png");
  // Different contents tell the two files apart: a plain rename on disk would replace take2.png
  // silently, leaving "one" under its name.
  EXPECT_EQ(contents(dir + "take1.png"), "one");
  EXPECT_EQ(contents(dir + "take2.png"), "two");
  ASSERT_NE(entry("take1.png"), nullptr) << "the entry keeps its old name";
  EXPECT_FALSE(entry("take1.png")->flags & FILE_ENTRY_EDITING);

  /* Leaving the folder is refused the same way. */
  rename("take1.png", "../escaped.png");
  EXPECT_TRUE(std::filesystem::exists(dir + "take1.png"));
  EXPECT_FALSE(std::filesystem::exists(dir + "../escaped.png"));

  /* The same name: nothing happens, the list stays. */
  rename("take1.png", "take1.png");
  // A rename that goes through empties the list, so a filled one shows that none was carried out.
  EXPECT_FALSE(filelist_is_empty(space.files));

  rename("take1.png", "final.png");
  EXPECT_EQ(contents(dir + "final.png"), "one");
  EXPECT_FALSE(std::filesystem::exists(dir + "take1.png"));
  EXPECT_TRUE(filelist_is_empty(space.files)) << "the list is read again";
  // Needed before looking up the new name, since the successful rename left no entries to search.
  refresh();
  EXPECT_NE(entry("final.png"), nullptr);
}

TEST_F(FileEditFieldsTest, RenameWithoutAnEntryBeingEditedDoesNothing)
{
  make_file("a.txt");
  refresh();
  // The buffer holds a new name but no entry carries the editing flag, as when the callback comes
  // late. The buffer alone must not cause a rename.
  std::snprintf(file_rename_buffer(), FILE_RENAME_MAX, "b.txt");
  char old[] = "a.txt";
  file_rename_done(C, nullptr, old);
  EXPECT_TRUE(std::filesystem::exists(dir + "a.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir + "b.txt"));
}

TEST_F(FileEditFieldsTest, FoldersAndFilesComplete)
{
  make_dir("sub1");
  make_dir("sub2");
  make_dir("other");
  make_file("super.txt");
  make_file("shot1.png");
  make_file("shot2.png");
  make_dir("shade");
  refresh();

  // The folder cases go through the path field's completion with whole paths, the others through
  // the name field's with bare names.
  struct Case {
    bool folder;
    std::string typed, completed;
  };
  // Several matches complete to their common start: sub1 and sub2 give "sub", shot1.png and
  // shot2.png give "shot". A single match is completed in full.
  const Case cases[] = {
      {true, dir + "su", dir + "sub"},        /* the file super.txt is not offered */
      {true, dir + "ot", dir + "other/"},     /* one match that exists gets its separator */
      {true, dir + "zz", dir + "zz"},         /* nothing matches */
      {false, "sh", "shot"},                  /* the folder "shade" is not offered */
      {false, "shot1", "shot1.png"},
      {false, "q", "q"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    char text[FILE_LIST_DIR_MAX];
    std::snprintf(text, sizeof(text), "%s", c.typed.c_str());
    if (c.folder) {
      file_complete_folder(C, text, sizeof(text));
    }
    else {
      file_complete_file(C, text, 80);
    }
    EXPECT_EQ(std::string(text), c.completed);
  }
  /* A completion that fills the field exactly is cut, never written past it. */
  char tight[6] = "sh";
  file_complete_file(C, tight, sizeof(tight));
  EXPECT_EQ(std::string(tight), "shot");
  char empty[8] = "";
  file_complete_file(C, empty, sizeof(empty));
  EXPECT_EQ(std::string(empty), "");
}

TEST(FilePanelRowLabel, LastFolderNameOrTheWholePath)
{
  // A trailing separator does not count: "/home/ann/docs/" and "/tmp" both give their last name.
  // The root has no name to take, so its whole path is the label.
  const struct {
    const char *path, *label;
  } rows[] = {{"/home/ann/docs/", "docs"}, {"/tmp", "tmp"}, {"/", "/"}, {"/a/b c/", "b c"}};
  for (const auto &row : rows) {
    char label[64];
    file_panel_row_label(row.path, label, sizeof(label));
    EXPECT_EQ(std::string(label), row.label) << row.path;
  }
}

namespace
{

// Draws panels without a window. SetUp registers the operators and panel types and fills the
// process-wide folder menu; draw() builds one panel into a block, and buttons() and row_labels()
// turn that block into plain values to compare.
class FilePanelsTest : public FileEditFieldsTest
{
protected:
  ARegionType art = {};
  uiStyle style = {};
  uiBlock *block = nullptr;
  ReportList reports = {};
  FolderMenu *menu = nullptr;

  void SetUp() override
  {
    FileEditFieldsTest::SetUp();
    // Comes before the operator types, which define their properties through it. TearDown goes the
    // other way round.
    RNA_init();
    file_operator_types();
    file_panel_types_register(&art);
    menu = folder_menu_get();
    folder_menu_insert(menu, FS_CATEGORY_SYSTEM, "/", true, false);
    // The two bookmarks differ in the last argument: docs/ is unsaved like a built-in default,
    // mine/ is saved and may be deleted. Neither exists on disk, as inserting does not require it.
    folder_menu_insert(menu, FS_CATEGORY_BOOKMARKS, (dir + "docs/").c_str(), true, false);
    folder_menu_insert(menu, FS_CATEGORY_BOOKMARKS, (dir + "mine/").c_str(), false, true);
    // Inserted oldest first, so r3 is the newest.
    for (const char *recent : {"r1/", "r2/", "r3/"}) {
      folder_menu_insert(menu, FS_CATEGORY_RECENT, (dir + recent).c_str(), false, true);
    }
  }
  void TearDown() override
  {
    // An operator a test left waiting is released while its type still exists.
    if (space.op) {
      WM_operator_release(space.op);
      space.op = nullptr;
    }
    // The menu is shared by the whole process; freeing it lets the next test start with an empty
    // one.
    folder_menu_free(menu);
    // Buttons point at operator types, so they go before WM_operatortypes_free_all.
    uiBlocksFree(C, &region.uiblocks);
    QVI_list_free_links(&art.paneltypes);
    WM_operatortypes_free_all();
    RNA_shutdown();
    FileEditFieldsTest::TearDown();
  }
  // Null when no panel type of that name was registered; draw() turns this into a failure.
  PanelType *type(const char *idname)
  {
    for (auto *pt = static_cast<PanelType *>(art.paneltypes.first); pt; pt = pt->next) {
      if (std::string(pt->idname) == idname) {
        return pt;
      }
    }
    return nullptr;
  }
  /* The panel drawn into a fresh block; its header text in panel_title. */
  std::string panel_title;
  // Does not ask the panel's poll, so a test that cares calls it itself. The old blocks are freed
  // first, which makes pointers from an earlier draw invalid.
  void draw(const char *idname)
  {
    uiBlocksFree(C, &region.uiblocks);
    PanelType *pt = type(idname);
    ASSERT_NE(pt, nullptr) << idname;
    block = uiBlockCreate(C, &region, idname, EMBOSS_NORMAL);
    Panel panel = {};
    panel.type = pt;
    // Starts with the type's fixed label, which draw_header may overwrite, as the operator panel
    // does with the operator's name.
    std::snprintf(panel.drawname, sizeof(panel.drawname), "%s", pt->label);
    if (pt->draw_header) {
      pt->draw_header(C, &panel);
    }
    panel_title = panel.drawname;
    panel.layout = uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 0, 0, 200, 20, &style);
    pt->draw(C, &panel);
    int x = 0, y = 0;
    uiBlockPlaceLayouts(block, &x, &y);
  }
  struct Row {
    std::string label;
    int type;
    std::string tip;
  };
  std::vector<Row> buttons() const
  {
    std::vector<Row> out;
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      // The mask strips the extra bits kept in the type, so rows compare with plain type values.
      // Null labels and tips become empty strings.
      out.push_back({but->label ? but->label : "", but->type & BTYPE_MASK, but->tip ? but->tip : ""});
    }
    return out;
  }
  std::vector<std::string> row_labels() const
  {
    std::vector<std::string> out;
    for (const Row &row : buttons()) {
      if (row.type == BTYPE_LISTROW) {
        out.push_back(row.label);
      }
    }
    return out;
  }
};

// Has one property of each kind the operator panel must tell apart: the three path ones and the
// hidden one are left out, and only "compress" remains to be shown.
void define_test_save(wmOperatorType *ot)
{
  ot->idname = "TEST_OT_export";
  ot->ui_name = "Export Test";
  // The cast makes the lambda return a plain int, as the callback's type requires.
  ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
  for (const char *name : {"path", "directory", "filename"}) {
    RNA_def_string_prop(ot->props_struct, name, "", 240, name, "");
  }
  RNA_def_boolean_prop(ot->props_struct, "compress", 0, "Compress", "");
  PropertyRNA *hidden = RNA_def_boolean_prop(ot->props_struct, "internal", 0, "Internal", "");
  RNA_def_property_add_flag(hidden, PF_HIDDEN);
}

// Its only property is the path, so the panel has nothing left to show.
void define_test_open(wmOperatorType *ot)
{
  ot->idname = "TEST_OT_open";
  ot->ui_name = "Open Test";
  ot->on_exec = [](bContext *, wmOperator *) { return int(OPERATOR_FINISHED); };
  RNA_def_string_prop(ot->props_struct, "path", "", 240, "Path", "");
}

} // namespace

TEST_F(FilePanelsTest, RecentIsNewestFirstAndMarksTheShownFolder)
{
  // Setting the folder is enough: drawing compares it with the menu's paths, so no refresh is
  // needed and r2/ need not exist.
  std::strcpy(space.params->dir, (dir + "r2/").c_str());
  draw("FILE_PT_recent");
  EXPECT_EQ(row_labels(), (std::vector<std::string>{"r3", "r2", "r1"}));
  EXPECT_EQ(space.recentnr, 1) << "position of r2 in the recent list";
  for (const Row &row : buttons()) {
    // The recent folders were inserted as saved, so the missing buttons are the panel's choice and
    // do not follow from the flag.
    EXPECT_NE(row.type, BTYPE_PUSH) << "no delete buttons for recent folders";
  }
  draw("FILE_PT_system");
  EXPECT_EQ(row_labels(), (std::vector<std::string>{"/"}));
  // The shown folder is r2/, not the root, so no system row is marked.
  EXPECT_EQ(space.systemnr, -1);
}

TEST_F(FilePanelsTest, BookmarksHaveAddAndDeleteOnlyForSavedOnes)
{
  std::strcpy(space.params->dir, (dir + "docs/").c_str());
  draw("FILE_PT_bookmarks");
  // The labels follow the menu's order, so docs has index 0 and mine index 1; the checks on the
  // marked row and on the delete button below use these positions.
  EXPECT_EQ(row_labels(), (std::vector<std::string>{"docs", "mine"}));
  EXPECT_EQ(space.bookmarknr, 0);
  std::vector<std::string> pushes;
  std::vector<int> delete_indices;
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if ((but->type & BTYPE_MASK) == BTYPE_LISTROW) {
      // Comparing with both flags, not with zero, requires both to be set.
      EXPECT_EQ(but->flag & (BUT_TEXT_LEFT | BUT_ICON_LEFT), BUT_TEXT_LEFT | BUT_ICON_LEFT);
      EXPECT_EQ(but->icon, ICON_BOOKMARKS);
    }
    if (but->op_type && std::string(but->op_type->idname) == "FILE_OT_delete_bookmark") {
      // The index handed to the operator must be the position within the category, since that is
      // what folder_menu_remove takes.
      delete_indices.push_back(RNA_int_get(uiButOperatorPtrGet(but), "index"));
      EXPECT_EQ(but->icon, ICON_X);
    }
    if (but->op_type && std::string(but->op_type->idname) == "FILE_OT_bookmark_add") {
      pushes.push_back(but->label ? but->label : "");
    }
  }
  EXPECT_EQ(pushes, (std::vector<std::string>{"Add"}));
  EXPECT_EQ(delete_indices, (std::vector<int>{1})) << "the built-in documents folder stays";
}

TEST_F(FilePanelsTest, OperatorPanelShowsTheWaitingOperatorsOwnSettings)
{
  PanelType *pt = type("FILE_PT_operator");
  ASSERT_NE(pt, nullptr);
  EXPECT_FALSE(pt->poll(C, pt)) << "no operator waits";

  WM_operatortype_register(define_test_save);
  WM_operatortype_register(define_test_open);
  space.op = wm_operator_instance_create(&wm, WM_operatortype_lookup_silent("TEST_OT_export"),
                                         nullptr, &reports);
  ASSERT_TRUE(pt->poll(C, pt));
  draw("FILE_PT_operator");
  EXPECT_EQ(panel_title, "Export Test");
  bool compress = false;
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    // Buttons not tied to a property get an empty id and pass; any named property other than
    // "compress" fails.
    const std::string id = but->prop_ref ? RNA_property_identifier_get(but->prop_ref) : "";
    EXPECT_TRUE(id.empty() || id == "compress") << id << " should not be shown";
    compress = compress || id == "compress";
  }
  EXPECT_TRUE(compress);

  // The space holds one waiting operator, so the first is released before its pointer is replaced.
  WM_operator_release(space.op);
  space.op = wm_operator_instance_create(&wm, WM_operatortype_lookup_silent("TEST_OT_open"),
                                         nullptr, &reports);
  draw("FILE_PT_operator");
  std::vector<std::string> labels;
  for (const Row &row : buttons()) {
    labels.push_back(row.label);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"No properties."}));
}

TEST_F(FilePanelsTest, ButtonsRegionDropsExecuteAndNumberButtonsWhenNarrow)
{
  std::strcpy(space.params->title, "Save As");
  // One row for each state: too narrow for the operator buttons, wide enough, and wide with the
  // side region hidden, where the fields start at 26 instead of 10, 16 further right.
  struct Case {
    int width;
    bool hidden_channels;
    std::vector<std::string> operators;
    int fields_x;
  };
  const Case cases[] = {
      {100, false, {}, 10},
      {600, false, {"FILE_OT_filenum", "FILE_OT_filenum", "FILE_OT_execute", "FILE_OT_cancel"}, 10},
      {600, true, {"FILE_OT_filenum", "FILE_OT_filenum", "FILE_OT_execute", "FILE_OT_cancel"}, 26},
  };
  // The buttons code looks for the side region in the area, so one has to be linked there for its
  // hidden flag to count.
  ARegion channels = {};
  channels.regiontype = RGN_TYPE_CHANNELS;
  QVI_list_push_back(&area.regionbase, &channels);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    uiBlocksFree(C, &region.uiblocks);
    channels.flag = c.hidden_channels ? RGN_FLAG_HIDDEN : 0;
    region.winx = short(c.width);
    block = file_buttons_block(C, &region, &space);
    std::vector<std::string> operators;
    std::vector<int> increments;
    int fields = 0;
    float folder_right = 0, name_right = 0, minus_left = 0;
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if ((but->type & BTYPE_MASK) == BTYPE_TEXT) {
        fields++;
        EXPECT_EQ(int(but->x1), c.fields_x);
        EXPECT_NE(but->complete_func, nullptr) << "fields complete names";
        (fields == 1 ? folder_right : name_right) = but->x2;
      }
      if (but->op_type) {
        operators.push_back(but->op_type->idname);
        if (std::string(but->op_type->idname) == "FILE_OT_filenum") {
          increments.push_back(RNA_int_get(uiButOperatorPtrGet(but), "increment"));
          if (increments.size() == 1) {
            minus_left = but->x1;
          }
        }
      }
    }
    EXPECT_EQ(fields, 2);
    EXPECT_EQ(operators, c.operators);
    // Skipped at width 100, where no number buttons exist. Otherwise the name field ends 44 before
    // the folder field; the minus button starts 4 after it, leaving 40 for the pair.
    if (!increments.empty()) {
      EXPECT_EQ(increments, (std::vector<int>{-1, 1}));
      EXPECT_EQ(folder_right - name_right, 44.0f) << "the name field makes room for them";
      EXPECT_EQ(minus_left, name_right + 4);
    }
  }
  uiBlocksFree(C, &region.uiblocks);
  // The region is a local variable while the area lives on until TearDown, so it must not stay
  // linked.
  QVI_list_unlink(&area.regionbase, &channels);
}
